// The capture-batch reader of the call and protocol monitor: any bytes give whole records or
// stop, and nothing is read outside the batch.
#include "SipCaptureReader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t total = 0;
  for (const TSip2UIRecord& r : ReadSip2UIBatch(data, size)) {
    if (r.Type < 1 || r.Type > 5) __builtin_trap();
    total += std::size_t(r.Data.size()) + 4;
  }
  if (total > size) __builtin_trap();
  return 0;
}
