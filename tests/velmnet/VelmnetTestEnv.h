// Base library and socket layer running for the whole test program.
#pragma once

#include <gtest/gtest.h>

#include "esl/ESL_Object_Manager.h"
#include "velmnet/Sockets.h"

class Velmnet_Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    ESL_Object_Manager::startup();
    ASSERT_TRUE(winsock_startup());
  }
  void TearDown() override {
    winsock_shutdown();
    ESL_Object_Manager::shutdown();
  }
};

inline ::testing::Environment* const velmnet_environment =
    ::testing::AddGlobalTestEnvironment(new Velmnet_Environment);

inline constexpr std::uint32_t LOOPBACK = 0x7F000001u;
