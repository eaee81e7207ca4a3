// The host's side of the system-control export tests: the reports the library passes to the host
// callback, and one velmsim with a logged-in library connection for the whole test program.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AdminLoginSupport.h"
#include "HostReports.h"
#include "sim/Sim_Fixture.h"
#include "uilib/Connection.h"
#include "uilib/ExceptionDll.h"
#include "WaitFor.h"

namespace sysctl_test {

using Report = Host_Report;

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
    conn_ = std::make_unique<Admin_Connection>(sys->address(), kPassword);
    ok = conn_->ok();
    take_reports();
  }
  ~Connected_System() {
    conn_.reset();
    ADLL_DelExceptionCallback();
  }
  Connected_System(const Connected_System&) = delete;
  Connected_System& operator=(const Connected_System&) = delete;

  Velmsim& sim() { return *sys->sim; }
  std::unique_ptr<Sim_Fixture> sys;
  bool ok = false;

 private:
  std::unique_ptr<Admin_Connection> conn_;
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
