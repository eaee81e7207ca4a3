// Collects the reports of failed run-time checks while it lives (each answered "ignore"), and
// puts the handler it replaced back afterwards.
#pragma once

#include <string>
#include <vector>

#include "platform/Platform.h"

struct Assert_Reports {
  std::vector<std::string> reports;
  velm::platform::Assert_Handler previous = nullptr;
  void* previous_context = nullptr;
  Assert_Reports() { velm::platform::set_assert_handler(&handle, this, &previous, &previous_context); }
  ~Assert_Reports() { velm::platform::set_assert_handler(previous, previous_context); }
  Assert_Reports(const Assert_Reports&) = delete;
  Assert_Reports& operator=(const Assert_Reports&) = delete;
  static velm::platform::Assert_Answer handle(const char* report, void* self) {
    static_cast<Assert_Reports*>(self)->reports.push_back(report);
    return velm::platform::Assert_Answer::ignore;
  }
};
