// Shared pieces of the velmsim tests: process-wide start-up, temporary folders, bounded waits.
#pragma once

#include "TempFolder.h"
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "esl/ESL_Object_Manager.h"
#include "velmnet/SSL_Socket.h"
#include "velmnet/Sockets.h"
#include "velmnet/VelmN_Tunnel.h"
#include "WaitFor.h"

class Sim_Test_Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    ESL_Object_Manager::startup();
    ASSERT_TRUE(winsock_startup());
    ssl_socket_init();
    // Thread-specific values created before any worker thread starts.
    (void)tcp_socket_tss_data();
  }
  void TearDown() override {
    velmn_notify_shutdown();
    ssl_socket_fini();
    winsock_shutdown();
    ESL_Object_Manager::shutdown();
  }
};

inline ::testing::Environment* const sim_test_environment =
    ::testing::AddGlobalTestEnvironment(new Sim_Test_Environment);

// A fresh folder removed with the object.
struct Temp_Dir {
  std::string path;
  Temp_Dir() {
    std::string t_template = TempTemplate("velmsim-test-XXXXXX");
    char* t = t_template.data();
    path = ::mkdtemp(t);
  }
  ~Temp_Dir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

inline std::uint32_t loopback(unsigned n) { return 0x7F000000u | n; }
