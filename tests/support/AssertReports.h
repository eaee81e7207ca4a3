// Collects the reports of failed run-time checks while it lives (each answered "ignore"), and
// puts the handler it replaced back afterwards. Reports may come from any thread; read them once
// the threads that could report have ended.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/Platform.h"

struct Assert_Reports {
  std::vector<std::string> reports;
  std::mutex lock;
  velm::platform::Assert_Handler previous = nullptr;
  void* previous_context = nullptr;
  Assert_Reports() { velm::platform::set_assert_handler(&handle, this, &previous, &previous_context); }
  ~Assert_Reports() { velm::platform::set_assert_handler(previous, previous_context); }
  Assert_Reports(const Assert_Reports&) = delete;
  Assert_Reports& operator=(const Assert_Reports&) = delete;
  static velm::platform::Assert_Answer handle(const char* report, void* self) {
    auto* r = static_cast<Assert_Reports*>(self);
    std::lock_guard<std::mutex> g(r->lock);
    r->reports.push_back(report);
    return velm::platform::Assert_Answer::ignore;
  }
};
