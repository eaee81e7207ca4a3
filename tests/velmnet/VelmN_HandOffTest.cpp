// Hand-offs between the threads of a channel: a channel end's waiting reader or sender is
// woken after the end's lock is released (for a sender, after the tunnel's lock as well). A
// wake-up that went missing would stop a round trip for good: every wait here has a time
// limit, after which the ends are torn down.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "VelmnetTestEnv.h"
#include "velmnet/SSL_Socket.h"
#include "velmnet/Sockets.h"
#include "velmnet/VelmN_Mem_Chunk.h"
#include "velmnet/VelmN_Server.h"
#include "velmnet/VelmN_Socket.h"
#include "velmnet/VelmN_Tunnel.h"
#include "TunnelTestPeer.h"

namespace {

using namespace tunnel_test;
using namespace std::chrono_literals;
constexpr std::uint32_t ADDRESS = 0x7F009C01u;  // 127.0.156.1, this program's own

class HandOffTest : public ::testing::Test {
 protected:
  void SetUp() override { ssl_socket_init(); }
  void TearDown() override {
    velmn_notify_shutdown();
    EXPECT_EQ(mem_chunk_policy::current(), nullptr);
  }
};

// ---- channel ends between two tunnel servers ----------------------------------------------------

struct Tunnel_Pair {
  Collector upcall;
  std::unique_ptr<VelmN_Server> sys, lib;
  VelmN_socket* a = nullptr;  // the library's end
  VelmN_socket* b = nullptr;  // the system's end

  void open() {
    sys = std::make_unique<VelmN_Server>("velm:0", 100, &upcall, nullptr, 60000, 250000);
    sys->set_bind_address(ADDRESS);
    std::uint16_t port = 0;
    ASSERT_GE(sys->new_VelmN_tunnel_acceptor_safe(0, 100, &port), 0);
    lib = std::make_unique<VelmN_Server>("adminui:unknown_user", 100, nullptr, nullptr, 60000, 250000);
    ASSERT_GE(lib->new_VelmN_tunnel_safe("velm:0", {ADDRESS, port}, 30000, nullptr), 0);
    ASSERT_GE(lib->open_velmn_socket_safe("no-buffer;velm:0;app:AT_ADMIN_UI", &a), 0);
    a->send("x", 1);
    b = upcall.take();
    ASSERT_NE(b, nullptr);
    char c;
    b->recv_exact(&c, 1);
  }
  // Closing the ends wakes every thread still blocked on them (they throw).
  void close_ends() {
    if (a) a->close();
    if (b) b->close();
  }
  ~Tunnel_Pair() {
    if (a) a->destroy();
    if (b) b->destroy();
    lib.reset();
    sys.reset();
  }
};

// Round trips of one message each way: every receive waits just as the other side's data
// comes, and window reports cross the data; pauses let the readers fall asleep first.
TEST_F(HandOffTest, RoundTripsNeverLoseAWakeUp) {
  struct Case {
    const char* name;
    std::uint32_t size;              // bytes each way per round
    int rounds;
    std::chrono::microseconds pause; // before each reply
  };
  const Case cases[] = {
      {"one byte, streaming", 1, 3000, 0us},
      {"frames and window reports", 9000, 600, 0us},
      {"short pauses", 64, 400, 45us},
      {"readers asleep", 16, 60, 1500us},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tunnel_Pair tp;
    ASSERT_NO_FATAL_FAILURE(tp.open());
    auto run_side = [&c](VelmN_socket* s, bool first, unsigned char tag) {
      std::vector<unsigned char> out(c.size, tag), in(c.size);
      try {
        for (int i = 0; i < c.rounds; ++i) {
          if (first) s->send(out.data(), c.size);
          s->recv_exact(in.data(), c.size);
          for (unsigned char v : in)
            if (v == tag) return i;  // its own bytes came back: the stream is mixed up
          if (c.pause.count()) std::this_thread::sleep_for(c.pause);
          if (!first) s->send(out.data(), c.size);
        }
        return c.rounds;
      } catch (const Socket_Error&) {
        return -1;
      }
    };
    auto pinger = std::async(std::launch::async, run_side, tp.a, true, 0x11);
    auto ponger = std::async(std::launch::async, run_side, tp.b, false, 0x22);
    bool done = pinger.wait_for(60s) == std::future_status::ready &&
                ponger.wait_for(60s) == std::future_status::ready;
    if (!done) {
      ADD_FAILURE() << "a round trip stopped: a wake-up went missing";
      tp.close_ends();
    }
    EXPECT_EQ(pinger.get(), c.rounds);
    EXPECT_EQ(ponger.get(), c.rounds);
  }
}

// One side streams in bursts beyond the window, separated by pauses, the other reads in pieces
// that do not match the writes: every byte arrives in order, once.
TEST_F(HandOffTest, BurstsAfterPausesArriveWhole) {
  Tunnel_Pair tp;
  ASSERT_NO_FATAL_FAILURE(tp.open());
  constexpr int BURSTS = 12;
  constexpr std::uint32_t BURST = 70000;  // beyond the window: the sender waits for reports
  auto reader = std::async(std::launch::async, [&] {
    std::vector<unsigned char> buf(3000);
    std::uint32_t expected = 0;
    std::size_t total = 0;
    try {
      while (total < std::size_t(BURSTS) * BURST) {
        std::uint32_t n = tp.b->recv(buf.data(), static_cast<std::uint32_t>(buf.size()));
        for (std::uint32_t i = 0; i < n; ++i, ++expected)
          if (buf[i] != static_cast<unsigned char>(expected * 7u)) return false;
        total += n;
      }
    } catch (const Socket_Error&) {
      return false;
    }
    return true;
  });
  auto writer = std::async(std::launch::async, [&] {
    std::vector<unsigned char> data(BURST);
    std::uint32_t next = 0;
    try {
      for (int b = 0; b < BURSTS; ++b) {
        for (auto& v : data) v = static_cast<unsigned char>(next++ * 7u);
        tp.a->send(data.data(), BURST);
        std::this_thread::sleep_for(2ms);
      }
    } catch (const Socket_Error&) {
      return false;
    }
    return true;
  });
  bool done = writer.wait_for(60s) == std::future_status::ready &&
              reader.wait_for(60s) == std::future_status::ready;
  if (!done) {
    ADD_FAILURE() << "the stream stopped: a wake-up went missing";
    tp.close_ends();
  }
  EXPECT_TRUE(writer.get());
  EXPECT_TRUE(reader.get());
}

}  // namespace
