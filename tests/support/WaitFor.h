// A bounded wait for a condition that another thread or process makes true.
#pragma once

#include <chrono>
#include <thread>

// Polls `f` every few milliseconds until it holds or `ms` have passed; the last answer of `f`.
template <class F>
bool wait_for(F f, int ms = 10000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return f();
}
