// Any file through the WAV check and the conversion to 8 kHz mono µ-law, as the program calls
// them: refusals are reported to the host; a converted file must pass the check itself, its header
// must count exactly the bytes written, and it can never hold more samples than the source frames.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "esl/ESL_Debug.h"
#include "esl/ESL_Object_Manager.h"
#include "uilib/VelmUILibA.h"

namespace {

int g_reports = 0;

void on_report(std::int32_t, const char*, void*) { ++g_reports; }

std::vector<std::uint8_t> contents(int fd) {
  std::vector<std::uint8_t> out;
  std::uint8_t buf[8192];
  ssize_t n;
  off_t at = 0;
  while ((n = ::pread(fd, buf, sizeof buf, at)) > 0) {
    out.insert(out.end(), buf, buf + n);
    at += n;
  }
  return out;
}

std::uint32_t get32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

std::string fd_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ESL_Debug_Manager::set_autoload(false);
  ESL_Object_Manager::startup();
  ESL_Debug_Settings off;
  off.enabled = false;
  ESL_Debug_Manager::instance().set_group_config("wav_checker", off, true);
  ESL_Debug_Manager::instance().set_group_config("ExceptionDll", off, true);
  ADLL_SetExceptionCallback(on_report);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int in = ::memfd_create("in", MFD_CLOEXEC), out = ::memfd_create("out", MFD_CLOEXEC);
  if (in < 0 || out < 0 || (size && ::write(in, data, size) != ssize_t(size))) {
    if (in >= 0) ::close(in);
    if (out >= 0) ::close(out);
    return 0;
  }
  const std::string in_path = fd_path(in), out_path = fd_path(out);
  g_reports = 0;
  AA_CheckWav(in_path.c_str());
  if (g_reports > 1) __builtin_trap();  // one report per call at most
  g_reports = 0;
  const bool converted = AA_ConvertWavFileIfNecessary(in_path.c_str(), out_path.c_str());
  if (g_reports > 1 || (converted && g_reports)) __builtin_trap();
  if (converted) {
    const std::vector<std::uint8_t> o = contents(out);
    if (o.size() <= 58) __builtin_trap();
    const std::uint32_t count = std::uint32_t(o.size() - 58);
    if (get32(o, 46) != count || get32(o, 54) != count || get32(o, 4) != 50 + count) __builtin_trap();
    // At least one byte per sample frame of the source went in; none is made up.
    if (count > size) __builtin_trap();
    g_reports = 0;
    AA_CheckWav(out_path.c_str());
    if (g_reports) __builtin_trap();
  }
  ::close(in);
  ::close(out);
  return 0;
}
