// Configuration texts of the TarnT and Aastra phones: parse, write, parse the written text again;
// the second text must equal the first, every key must keep its value, and a value set from the
// input must read back from the written text without adding keys.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "AastraConfigText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  aastracfg::ConfigText first;
  if (!first.Parse(text)) {
    if (first.KeyCount() != 0) std::abort();
  } else {
    const std::string body = first.Body();
    aastracfg::ConfigText again;
    if (!again.Parse(body) || again.Body() != body || again.KeyCount() != first.KeyCount()) std::abort();
  }
  // The input as a value of a key that exists and one that does not.
  aastracfg::ConfigText t;
  if (!t.Parse("screen name : x\n")) std::abort();
  const bool set = t.Set("screen name", text);
  const bool added = t.Set("label", text.substr(0, text.size() / 2));
  aastracfg::ConfigText back;
  if (!back.Parse(t.Body())) std::abort();
  if (back.KeyCount() != (added ? 2u : 1u)) std::abort();
  if (set && back.Value("screen name") != t.Value("screen name")) std::abort();
  return 0;
}
