// Shared fixtures of the base-library tests: a running object manager and recorded assertion
// reports.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "esl/ESL_Object_Manager.h"
#include "platform/Platform.h"

// Records assertion reports (answering "ignore") while it lives.
class Assert_Recorder {
 public:
  Assert_Recorder() { velm::platform::set_assert_handler(&handler, this); }
  ~Assert_Recorder() { velm::platform::set_assert_handler(nullptr, nullptr); }

  std::vector<std::string> reports() const {
    std::lock_guard<std::mutex> g(lock_);
    return reports_;
  }
  std::size_t count() const { return reports().size(); }
  // True when a report shows this condition text.
  bool saw(const std::string& condition) const {
    for (const auto& r : reports())
      if (r.find("Condition: '" + condition + "'") != std::string::npos) return true;
    return false;
  }
  void clear() {
    std::lock_guard<std::mutex> g(lock_);
    reports_.clear();
  }

 private:
  static velm::platform::Assert_Answer handler(const char* report, void* ctx) {
    auto* self = static_cast<Assert_Recorder*>(ctx);
    std::lock_guard<std::mutex> g(self->lock_);
    self->reports_.push_back(report);
    return velm::platform::Assert_Answer::ignore;
  }
  mutable std::mutex lock_;
  std::vector<std::string> reports_;
};

// Runs each test with the object manager up and fails it on any unexpected assertion report.
class Esl_Test : public ::testing::Test {
 protected:
  void SetUp() override { ESL_Object_Manager::startup(); }
  void TearDown() override {
    ESL_Object_Manager::shutdown();
    if (!expect_reports_) {
      EXPECT_EQ(asserts_.count(), 0u) << first_report();
    }
  }
  std::string first_report() const {
    auto r = asserts_.reports();
    return r.empty() ? std::string() : r.front();
  }
  Assert_Recorder asserts_;
  bool expect_reports_ = false;
};
