// Captures what the library logs, for tests that look for its lines: every debug group writes to
// one text, which a test clears, reads and waits on.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "esl/ESL_Debug.h"
#include "esl/ESL_Debug_Device.h"
#include "esl/ESL_Object_Manager.h"
#include "velmnet/Sockets.h"
#include "WaitFor.h"

namespace log_capture {

inline std::mutex g_log_lock;
inline std::string g_log;

class Capture_Device : public ESL_Debug_Device {
 public:
  void lock() override {}
  void unlock() override {}
  void write(const char* format, va_list args) override {
    char buf[4096];
    std::vsnprintf(buf, sizeof buf, format, args);
    std::lock_guard<std::mutex> g(g_log_lock);
    g_log += buf;
  }
  void set_enabled(bool) override {}
  bool is_enabled() override { return true; }
  void flush() override {}
};

inline ESL_Debug_Device* capture_factory(const char*) { return new Capture_Device(); }

// Installs the capture before the object manager starts (the debug manager takes its device
// then) and starts the socket layer.
class Capture_Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    ESL_Debug_Manager::set_device_factory(capture_factory);
    ESL_Object_Manager::startup();
    ASSERT_TRUE(winsock_startup());
  }
  void TearDown() override {
    winsock_shutdown();
    ESL_Object_Manager::shutdown();
  }
};

inline void clear_log() {
  std::lock_guard<std::mutex> g(g_log_lock);
  g_log.clear();
}
// Waits (bounded) until the line has been logged.
inline bool logged(const std::string& line) {
  return wait_for([&] {
    std::lock_guard<std::mutex> g(g_log_lock);
    return g_log.find(line) != std::string::npos;
  });
}
// The line has been logged already.
inline bool has(const std::string& line) {
  std::lock_guard<std::mutex> g(g_log_lock);
  return g_log.find(line) != std::string::npos;
}
inline std::string log_text() {
  std::lock_guard<std::mutex> g(g_log_lock);
  return g_log;
}

}  // namespace log_capture
