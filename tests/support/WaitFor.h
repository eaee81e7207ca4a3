// A bounded wait for a condition that another thread or process makes true.
#pragma once

#include <algorithm>
#include <chrono>
#include <thread>

// Polls `f` until it holds or `ms` have passed; the last answer of `f`. The pause between polls
// starts at 1 ms and doubles up to 20 ms, so that a condition met at once is seen at once and a
// long wait does not keep asking (a poll may be a remote call or a look through the windows).
template <class F>
bool wait_for(F f, int ms = 10000) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  int pause = 1;
  while (std::chrono::steady_clock::now() < until) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    pause = std::min(2 * pause, 20);
  }
  return f();
}
