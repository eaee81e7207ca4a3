// velmsim on a loopback address of the proxies tests' block and a library connected to it; a call
// hook, when given, sees every call velmsim receives while the test runs.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "ProxyKit.h"
#include "SimTestSupport.h"
#include "sim/Sim_Model.h"
#include "sim/Velmsim.h"

namespace proxies_test {

class Connected_Sim : public ::testing::Test {
 protected:
  explicit Connected_Sim(unsigned host, Sim_Call_Hook hook = nullptr) : host_(host), hook_(hook) {}
  void SetUp() override {
    Velmsim_Options o;
    o.address = loopback(116 << 8 | host_);
    o.system_type = 7;
    o.state_file = dir.path + "/state.sqlite";
    sim = std::make_unique<Velmsim>(o);
    sim->start();
    lib = std::make_unique<Library>(sim->address());
    lib->mgr->make_connection(nullptr);
    ASSERT_TRUE(lib->mgr->is_connected());
    if (hook_) sim_set_call_hook(hook_);
  }
  void TearDown() override {
    if (hook_) sim_set_call_hook(nullptr);
    lib.reset();
    sim.reset();
  }
  Temp_Dir dir;
  std::unique_ptr<Velmsim> sim;
  std::unique_ptr<Library> lib;

 private:
  unsigned host_;
  Sim_Call_Hook hook_;
};

}  // namespace proxies_test
