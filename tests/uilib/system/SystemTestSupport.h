// A velmsim of the system tests' block with the library connected to it, and the reports the
// library hands to the host's exception callback.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AdminLoginSupport.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_System_Store.h"
#include "sim/Velmsim.h"
#include "uilib/Connection.h"
#include "uilib/VelmUILibA.h"
#include "uilib/system/SystemExports.h"

namespace system_test {

struct Report {
  int cls;
  std::string text;
};

inline std::mutex g_lock;
inline std::vector<Report> g_reports;

inline void record(std::int32_t cls, const char* message, void*) {
  std::lock_guard<std::mutex> g(g_lock);
  g_reports.push_back({cls, message ? message : ""});
}

inline std::vector<Report> take_reports() {
  std::lock_guard<std::mutex> g(g_lock);
  return std::exchange(g_reports, {});
}

// The library for the whole program, with a private per-user folder for its registry file.
class Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    char t[] = "/tmp/system-exports-XXXXXX";
    dir_ = ::mkdtemp(t);
    ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    ADLL_Init();
    ADLL_SetExceptionCallback(&record);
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
    handle_ = connect_to_system(system_->address());
    ASSERT_NE(handle_, nullptr);
    take_reports();
  }
  void TearDown() override {
    disconnect();
    system_.reset();
  }
  void disconnect() {
    if (handle_) ADM_ConnectionDestroy(handle_);
    handle_ = nullptr;
  }
  void reconnect() {
    disconnect();
    handle_ = connect_to_system(system_->address());
    ASSERT_NE(handle_, nullptr);
  }
  Velmsim& sim() { return *system_->sim; }
  Sim_System_Store& store() { return system_->sim->system_store(); }

  std::unique_ptr<Sim_Fixture> system_;
  void* handle_ = nullptr;

 private:
  unsigned host_;
};

template <class F>
bool wait_for(F f, int ms = 10000) {
  for (int i = 0; i < ms / 5; ++i) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return f();
}

// The report texts carry the source position: compare their start.
inline bool starts_with(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

}  // namespace system_test
