// Any file as a WAV file: the chunk walk to the format and to the samples, the check of the
// system's format and the reading of the data chunk. Refusals are expected; anything else (a
// crash, a read past a buffer, a hang) is a finding.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "esl/ESL_Debug.h"
#include "esl/ESL_Object_Manager.h"
#include "esl/ESL_String.h"
#include "uilib/wav/WavFile.h"

// The base library is up, as in the program: refusals are exceptions whose texts it allocates.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ESL_Debug_Manager::set_autoload(false);
  ESL_Object_Manager::startup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = ::memfd_create("wav", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (size && ::write(fd, data, size) != ssize_t(size)) {
    ::close(fd);
    return 0;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  try {
    WavFile wav(path.c_str());
    wav.SeekData();
  } catch (const ESL_Exception&) {
  }
  try {
    WavFile wav(path.c_str());
    (void)WavNeedsConversion(wav.format());
    (void)WavConversionRefusal(wav.format());
    wav.FindData();
    std::uint8_t block[4096];
    std::size_t total = 0;
    while (std::size_t n = wav.Read(block, sizeof block)) total += n;
    if (total > size) __builtin_trap();
  } catch (const ESL_Exception&) {
  }
  ::close(fd);
  return 0;
}
