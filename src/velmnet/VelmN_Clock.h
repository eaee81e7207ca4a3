// Millisecond tick source of the tunnel layer. Tests replace it to drive keep-alive and
// time-outs without waiting; ticks wrap and are compared by their signed difference.
#pragma once

#include <cstdint>

using VelmN_Tick_Source = std::uint32_t (*)();

// The current tick (the platform's monotonic tick unless a source is installed).
std::uint32_t velmn_now();
// Installs a source; null restores the platform tick.
void velmn_set_tick_source(VelmN_Tick_Source source);

// Signed difference a - b of two ticks.
inline std::int32_t velmn_tick_diff(std::uint32_t a, std::uint32_t b) {
  return static_cast<std::int32_t>(a - b);
}
