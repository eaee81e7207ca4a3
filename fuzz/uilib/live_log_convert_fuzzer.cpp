// Polled live-log blocks converted in place: any block, of any length, is walked without a read
// or write outside it, and the answer never exceeds its length.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "uilib/queries/LiveLogConvert.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1u << 20) return 0;
  // Exact-size copies, so that any access past the end is caught.
  std::vector<std::uint8_t> sip(data, data + size), script(data, data + size);
  auto n = static_cast<std::uint32_t>(size);
  if (sip2ui_convert_block(sip.empty() ? nullptr : sip.data(), n) > n) __builtin_trap();
  std::uint32_t done = ivs2ui_convert_block(script.empty() ? nullptr : script.data(), n);
  if (done > n || done % 980 != 0) __builtin_trap();
  return 0;
}
