#include "velmnet/VelmN_Clock.h"

#include <atomic>

#include "platform/Platform.h"

namespace {
std::atomic<VelmN_Tick_Source> g_source{nullptr};
}

std::uint32_t velmn_now() {
  VelmN_Tick_Source s = g_source.load(std::memory_order_acquire);
  return s ? s() : velm::platform::tick_count();
}

void velmn_set_tick_source(VelmN_Tick_Source source) {
  g_source.store(source, std::memory_order_release);
}
