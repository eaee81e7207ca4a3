// velmsim's tunnel-silence fault against the library's connection: heartbeats keep a quiet
// tunnel alive, a held answer goes out once the fault is cleared, and a system that stays
// silent is dropped by the 30 s silence rule and reported. The tunnel layer runs on a test
// clock that the test moves forward.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "IPC_SC.h"
#include "SimTestSupport.h"
#include "sim/Velmsim.h"
#include "velmnet/VelmN_Clock.h"
#include "velmnet/VelmN_Server.h"
#include "velmnet/WinVelmNConnection.h"
#include "xrpc/XRPC_Error.h"

namespace {

std::atomic<std::uint32_t> g_offset{0};
std::uint32_t test_clock() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch())
                .count();
  return static_cast<std::uint32_t>(ms) + g_offset.load();
}

std::mutex g_lock;
std::vector<std::int32_t> g_disconnected;
void on_disconnect(std::int32_t id) {
  std::lock_guard<std::mutex> g(g_lock);
  g_disconnected.push_back(id);
}
bool disconnected(std::int32_t id) {
  std::lock_guard<std::mutex> g(g_lock);
  for (auto i : g_disconnected)
    if (i == id) return true;
  return false;
}

constexpr int kSystemType = 7;

int system_type(WinVelmN_ConnectionManager& m) {
  IPC_SC::System_Management_client_stub s(m.get_connection(AT_SC));
  return int(s.GetSystemType(-1));
}

// Moves the clock on by 12 s at a time: more than the 5 s after which a side that wrote
// nothing sends a heartbeat, less than the 30 s silence limit. Each step leaves both servers
// time for their keep-alive passes (at least one a second).
void quiet_steps(int n) {
  for (int i = 0; i < n; ++i) {
    g_offset += 12000;
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  }
}

class TunnelSilenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_offset = 0;
    velmn_set_tick_source(test_clock);
    Velmsim_Options o;
    o.address = loopback(57);
    o.system_type = kSystemType;
    o.state_file = dir.path + "/state.sqlite";
    sim = std::make_unique<Velmsim>(o);
    sim->start();
    server = std::make_unique<VelmN_Server>("adminui:unknown_user", 100, nullptr, nullptr, 60000, 250000);
    mgr = std::make_unique<WinVelmN_ConnectionManager>(VelmN_Peer_Address{sim->address(), 0}, false);
  }
  void TearDown() override {
    mgr.reset();
    server.reset();
    sim.reset();
    velmn_set_tick_source(nullptr);
    EXPECT_EQ(VelmN_Handle_ID_Factory::instance().in_use(), 0u);
  }
  Temp_Dir dir;
  std::unique_ptr<Velmsim> sim;
  std::unique_ptr<VelmN_Server> server;
  std::unique_ptr<WinVelmN_ConnectionManager> mgr;
};

TEST_F(TunnelSilenceTest, SilentSystemIsDroppedAndReported) {
  mgr->make_connection(on_disconnect);
  ASSERT_TRUE(mgr->is_connected());
  std::int32_t tunnel = mgr->tunnel_id();
  ASSERT_EQ(system_type(*mgr), kSystemType);

  // Without the fault, 36 s without calls: heartbeats keep the tunnel.
  quiet_steps(3);
  EXPECT_FALSE(disconnected(tunnel));
  ASSERT_EQ(system_type(*mgr), kSystemType);

  // Silence that ends in time: the held answer arrives once the fault is cleared.
  const std::uint64_t before = sim->model().calls(IPC_SC::System_Management::call_GetSystemType);
  ASSERT_TRUE(sim->configure("faults", "tunnel-silence"));
  EXPECT_TRUE(sim->model().tunnel_silent.load());
  std::atomic<int> answer{-100};
  std::thread caller([&] {
    try {
      answer = system_type(*mgr);
    } catch (const XRPC_Communication_Error&) {
      answer = -1;
    }
  });
  ASSERT_TRUE(wait_for([&] {
    return sim->model().calls(IPC_SC::System_Management::call_GetSystemType) == before + 1;
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(answer.load(), -100);  // served, but nothing is sent
  ASSERT_TRUE(sim->configure("faults", ""));
  EXPECT_TRUE(wait_for([&] { return answer.load() != -100; }));
  caller.join();
  EXPECT_EQ(answer.load(), kSystemType);
  EXPECT_FALSE(disconnected(tunnel));

  // Silence that lasts: more than 30 s without a word drops the tunnel; a call waiting for
  // its answer fails and the loss is reported.
  sim->model().add_fault({0, SF_TUNNEL_SILENCE, 0});
  answer = -100;
  std::thread waiting([&] {
    try {
      answer = system_type(*mgr);
    } catch (const XRPC_Communication_Error&) {
      answer = -1;
    }
  });
  ASSERT_TRUE(wait_for([&] {
    return sim->model().calls(IPC_SC::System_Management::call_GetSystemType) == before + 2;
  }));
  quiet_steps(3);
  EXPECT_TRUE(wait_for([&] { return disconnected(tunnel); }));
  EXPECT_TRUE(wait_for([&] { return answer.load() != -100; }));
  waiting.join();
  EXPECT_EQ(answer.load(), -1);
  EXPECT_TRUE(wait_for([&] { return !mgr->is_connected(); }));

  // The system speaks again: a new connection works.
  sim->model().clear_faults();
  EXPECT_FALSE(sim->model().tunnel_silent.load());
  mgr->reconnect(on_disconnect);
  ASSERT_TRUE(mgr->is_connected());
  EXPECT_NE(mgr->tunnel_id(), tunnel);
  EXPECT_EQ(system_type(*mgr), kSystemType);
}

}  // namespace
