// The host's side of the system-control export tests: the reports the library passes to the host
// callback, and one velmsim with a logged-in library connection for the whole test program.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AdminLoginSupport.h"
#include "sim/Sim_Fixture.h"
#include "uilib/Connection.h"
#include "uilib/ExceptionDll.h"

namespace sysctl_test {

struct Report {
  std::int32_t cls;
  std::string text;
  bool operator==(const Report& o) const { return cls == o.cls && text == o.text; }
};

inline std::mutex& report_lock() {
  static std::mutex m;
  return m;
}
inline std::vector<Report>& reports() {
  static std::vector<Report> r;
  return r;
}
inline void record_report(std::int32_t cls, const char* text, void*) {
  std::lock_guard<std::mutex> g(report_lock());
  reports().push_back({cls, text ? text : ""});
}
// The reports since the last take.
inline std::vector<Report> take_reports() {
  std::lock_guard<std::mutex> g(report_lock());
  std::vector<Report> r;
  r.swap(reports());
  return r;
}

// The text of a report made with file and line: "<text> [<file> :<line>]" without the tail.
inline std::string bare(const std::string& text) {
  std::size_t at = text.rfind(" [");
  return at == std::string::npos ? text : text.substr(0, at);
}

template <class F>
bool wait_for(F f, int ms = 10000) {
  for (int i = 0; i < ms / 5; ++i) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return f();
}

constexpr const char* kPassword = "SysCtl-Pw-7";

// velmsim at `address` with the library connected and logged in; reports go to record_report.
class Connected_System {
 public:
  explicit Connected_System(std::uint32_t address) {
    Velmsim_Options o;
    o.address = address;
    o.admin_password = kPassword;
    o.system_type = 7;
    sys = std::make_unique<Sim_Fixture>(o);
    ADLL_SetExceptionCallback(&record_report);
    handle_ = connect_to_system(sys->address());
    ok = handle_ && admin_login("admin", kPassword);
    take_reports();
  }
  ~Connected_System() {
    if (handle_) ADM_ConnectionDestroy(handle_);
    ADLL_DelExceptionCallback();
  }
  Connected_System(const Connected_System&) = delete;
  Connected_System& operator=(const Connected_System&) = delete;

  Velmsim& sim() { return *sys->sim; }
  std::unique_ptr<Sim_Fixture> sys;
  bool ok = false;

 private:
  void* handle_ = nullptr;
};

// Test suites sharing one connected system at `Address`; each test starts without reports.
template <std::uint32_t Address>
class Connected_Suite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { system_ = new Connected_System(Address); }
  static void TearDownTestSuite() {
    delete system_;
    system_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(system_->ok);
    take_reports();
  }
  Velmsim& sim() { return system_->sim(); }
  static inline Connected_System* system_ = nullptr;
};

}  // namespace sysctl_test
