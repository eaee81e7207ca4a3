// Live-log blocks from the system: the reader either returns whole packets that lie inside the
// block or refuses it with a PacketError; it never reads outside the block.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "uilib/livelog/LiveLogPackets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An exact-size copy, so that any read past the end is caught.
  std::vector<std::uint8_t> block(data, data + size);
  const void* p = block.empty() ? nullptr : block.data();
  try {
    std::size_t total = 0;
    for (const auto& packet : velm_livelog::read_log_block(p, block.size())) total += packet.index();
    (void)total;
  } catch (const velm_livelog::PacketError& e) {
    if (e.offset() > size) __builtin_trap();
  }
  try {
    auto steps = velm_livelog::read_script_block(p, block.size());
    if (steps.size() * velm_livelog::kScriptProgressSize != size) __builtin_trap();
  } catch (const velm_livelog::PacketError& e) {
    if (e.offset() > size) __builtin_trap();
  }
  return 0;
}
