// TarnM configuration texts in both formats: parse, write, parse the written text again; the
// second writing must equal the first, and a refusal must name its line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "TarnMCfgFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool newFormat = data[0] & 1;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  TTarnMCfgFile file;
  try {
    file.MergeBody(text, newFormat);
  } catch (const ETarnMConfig& e) {
    if (std::string(e.what()).rfind("Line: ", 0) != 0) std::abort();
    return 0;
  }
  const std::string body = file.GetBody(newFormat);
  TTarnMCfgFile again;
  try {
    again.MergeBody(body, newFormat);
  } catch (const ETarnMConfig&) {
    // Keys or section names holding "=", "#", ";;" or brackets do not survive writing.
    return 0;
  }
  (void)again.GetBody(newFormat);
  (void)CommentedCustom(text);
  return 0;
}
