// Stored settings trees of every DP_TarnR and DP_TarnK model: read, checked, written twice; the
// second writing must equal the first.
#include <cstdlib>

#include "TarnTreeRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!tarn_fuzz::RoundTrip(data, size)) std::abort();
  return 0;
}
