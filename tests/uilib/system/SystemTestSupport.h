// A velmsim of the system tests' block with the library connected to it, and the reports the
// library hands to the host's exception callback.
#pragma once

#include "TempFolder.h"
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AdminLoginSupport.h"
#include "HostReports.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_System_Store.h"
#include "sim/Velmsim.h"
#include "uilib/Connection.h"
#include "uilib/VelmUILibA.h"
#include "uilib/system/SystemExports.h"
#include "WaitFor.h"

namespace system_test {

using Report = Host_Report;

// The library for the whole program, with a private per-user folder for its registry file.
class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string t_template = TempTemplate("system-exports-XXXXXX");
    char* t = t_template.data();
    dir_ = ::mkdtemp(t);
    ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    ADLL_Init();
    ADLL_SetExceptionCallback(&record_report);
  }
  void TearDown() override {
    ADLL_DelExceptionCallback();
    ADLL_Fini();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  std::string dir_;
};

// velmsim on 127.0.133.<host> and a connection of the library to it.
class Connected : public ::testing::Test {
 protected:
  explicit Connected(unsigned host) : host_(host) {}
  void SetUp() override {
    Velmsim_Options o;
    o.address = 0x7F008500u | host_;  // 127.0.133.<host>
    o.system_type = 1;
    system_ = std::make_unique<Sim_Fixture>(o);
    reconnect();
    take_reports();
  }
  void TearDown() override {
    disconnect();
    system_.reset();
  }
  void disconnect() { conn_.reset(); }
  void reconnect() {
    disconnect();
    conn_ = std::make_unique<Admin_Connection>(system_->address());
    ASSERT_TRUE(conn_->ok());
  }
  Velmsim& sim() { return *system_->sim; }
  Sim_System_Store& store() { return system_->sim->system_store(); }

  std::unique_ptr<Sim_Fixture> system_;
  std::unique_ptr<Admin_Connection> conn_;

 private:
  unsigned host_;
};

// The report texts carry the source position: compare their start.
inline bool starts_with(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

}  // namespace system_test
