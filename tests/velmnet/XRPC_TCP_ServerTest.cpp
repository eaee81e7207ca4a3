#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Probe_Interface.h"
#include "VelmnetTestEnv.h"
#include "velmnet/XRPC_LX_TCP_Client_Connection.h"
#include "velmnet/XRPC_TCP_Server.h"

using namespace probe;

namespace {

std::unique_ptr<XRPC_LX_TCP_Client_Connection> connect_to(std::uint16_t port,
                                                          std::uint32_t timeout = 5000) {
  return std::make_unique<XRPC_LX_TCP_Client_Connection>(t_ip_endpoint(LOOPBACK, port), 0, 0,
                                                         timeout);
}

t_all_kinds sample(std::int32_t seed) {
  t_all_kinds a;
  std::memset(static_cast<void*>(&a), 0, sizeof a);
  a.c = -5;
  a.uc = 250;
  a.s = -30000;
  a.us = 65000;
  a.i = seed;
  a.ui = 0;
  a.h = -(std::int64_t(1) << 40) - seed;
  a.uh = (std::uint64_t(1) << 32) + 2;
  a.b = true;
  a.color = BLUE;
  a.text = const_cast<char*>("hello, remote world");
  std::memcpy(a.fixed, "abcdefg", 8);
  static unsigned char blob[7] = {0, 1, 2, 0xFE, 0xFF, 9, 8};
  a.blob.len = sizeof blob;
  a.blob.val = blob;
  std::memcpy(a.opaque, "\x01\x02\x03\x04\x05", 5);
  static t_item items[3] = {{1, const_cast<char*>("one")}, {2, nullptr}, {3, const_cast<char*>("")}};
  a.items.len = 3;
  a.items.val = items;
  a.vec[0] = 10;
  a.vec[1] = -20;
  a.vec[2] = seed;
  return a;
}

void expect_same(const t_all_kinds& in, const t_all_kinds& out) {
  EXPECT_EQ(out.c, in.c);
  EXPECT_EQ(out.uc, in.uc);
  EXPECT_EQ(out.s, in.s);
  EXPECT_EQ(out.us, in.us);
  EXPECT_EQ(out.i, in.i);
  EXPECT_EQ(out.h, in.h);
  EXPECT_EQ(out.uh, in.uh);
  EXPECT_EQ(out.b, in.b);
  EXPECT_EQ(out.color, in.color);
  ASSERT_NE(out.text, nullptr);
  EXPECT_STREQ(out.text, in.text);
  EXPECT_STREQ(out.fixed, in.fixed);
  ASSERT_EQ(out.blob.len, in.blob.len);
  EXPECT_EQ(std::memcmp(out.blob.val, in.blob.val, in.blob.len), 0);
  EXPECT_EQ(std::memcmp(out.opaque, in.opaque, sizeof in.opaque), 0);
  ASSERT_EQ(out.items.len, in.items.len);
  EXPECT_EQ(out.items.val[0].id, 1);
  EXPECT_STREQ(out.items.val[0].name, "one");
  EXPECT_STREQ(out.items.val[1].name, "");  // a null text arrives empty
  EXPECT_STREQ(out.items.val[2].name, "");
  EXPECT_EQ(out.vec[0], in.vec[0]);
  EXPECT_EQ(out.vec[1], in.vec[1]);
  EXPECT_EQ(out.vec[2], in.vec[2]);
}

template <class E, class F>
E expect_throw(F f) {
  try {
    f();
  } catch (const E& e) {
    return e;
  } catch (const std::exception& e) {
    ADD_FAILURE() << "other exception " << e.what();
  }
  ADD_FAILURE() << "nothing thrown";
  throw std::runtime_error("no exception");
}

std::int32_t selector_status(Client& c, std::uint32_t id, std::uint32_t hash) {
  try {
    c.raw(id, hash);
  } catch (const XRPC_Selector_Error& e) {
    return e.status();
  }
  return 0;
}

class Server_Test : public ::testing::Test {
 protected:
  void SetUp() override { server = std::make_unique<XRPC_TCP_Server>(std::uint16_t(0), &module); }
  void TearDown() override { server.reset(); }
  std::unique_ptr<XRPC_TCP_Server> server;
};

}  // namespace

TEST_F(Server_Test, ListensOnAPortTheSystemChose) { EXPECT_NE(server->port(), 0); }

TEST_F(Server_Test, EchoCarriesEveryXdrKind) {
  auto conn = connect_to(server->port());
  Client c(conn.get());
  t_all_kinds in = sample(42);
  XRPC_Holder<t_all_kinds, xdr_t_all_kinds> out;
  std::memset(static_cast<void*>(out.get()), 0, sizeof(t_all_kinds));
  c.echo(&in, out.get());
  expect_same(in, *out);
  EXPECT_EQ(out->ui, 1u);  // the servant's first call
}

TEST_F(Server_Test, OneMebibyteArgumentArrivesWhole) {
  auto conn = connect_to(server->port());
  Client c(conn.get());
  std::vector<unsigned char> data(1 << 20);
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < data.size(); ++i) {
    data[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
    sum = sum * 31 + data[i];
  }
  t_blob blob{std::uint32_t(data.size()), data.data()};
  const t_digest d = c.digest(&blob);
  EXPECT_EQ(d.length, data.size());
  EXPECT_EQ(d.sum, sum);
}

TEST_F(Server_Test, OneWayCallsRunWithoutReplies) {
  record().notes.clear();
  auto conn = connect_to(server->port());
  Client c(conn.get());
  for (int i = 0; i < 5; ++i) c.note(100 + i);
  ASSERT_TRUE(record().wait_notes(5, 5000));
  {
    std::lock_guard<std::mutex> g(record().m);
    EXPECT_EQ(record().notes, (std::vector<std::int32_t>{100, 101, 102, 103, 104}));
  }
  // A two-way call afterwards gets its own reply, so nothing was answered before it.
  t_all_kinds in = sample(7);
  XRPC_Holder<t_all_kinds, xdr_t_all_kinds> out;
  std::memset(static_cast<void*>(out.get()), 0, sizeof(t_all_kinds));
  c.echo(&in, out.get());
  EXPECT_EQ(out->i, 7);
}

TEST_F(Server_Test, OneWayCallWritesNothingBack) {
  WS_TCP raw;
  raw.open(LOOPBACK, server->port(), 2000);
  XRPC_TCP_Socket_Adapter adapter(&raw, 2000);
  XRPC_TCP_Client_Connection engine(&adapter);
  Client c(&engine);
  record().notes.clear();
  c.note(1);
  ASSERT_TRUE(record().wait_notes(1, 5000));
  char byte;
  // No reply, not even an error reply: the read runs into its timeout.
  EXPECT_EQ(expect_throw<Socket_Error>([&] { raw.recv(&byte, 1, 200); }).error(), 10060u);
}

TEST_F(Server_Test, DispatcherReplyStatusesReachTheCaller) {
  auto conn = connect_to(server->port());
  Client c(conn.get());
  EXPECT_EQ(selector_status(c, xrpc_call_id(99, 1, 0, 1), HASH), INVALID_MODULE);
  EXPECT_EQ(selector_status(c, xrpc_call_id(MODULE_ID, 3, 0, 1), HASH), INVALID_INTERFACE);
  EXPECT_EQ(selector_status(c, xrpc_call_id(MODULE_ID, 0, 0, 1), HASH), INVALID_INTERFACE);
  EXPECT_EQ(selector_status(c, call_id(5), HASH), INVALID_MEMBER);
  EXPECT_EQ(selector_status(c, call_id(1), HASH ^ 1), INVALID_HASH);
  const XRPC_Selector_Error e =
      expect_throw<XRPC_Selector_Error>([&] { c.short_text("far longer than eight"); });
  EXPECT_EQ(e.status(), GARBAGE_ARG);
  EXPECT_STREQ(e.what(), "selector_error");
  // The connection stays usable after every refused call.
  EXPECT_EQ(c.short_text("eight ch"), 8u);
}

TEST_F(Server_Test, ThreeConcurrentClientsHaveSeparateServants) {
  const int before = record().servants_created;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int k = 0; k < 3; ++k) {
    threads.emplace_back([&, k] {
      try {
        auto conn = connect_to(server->port());
        Client c(conn.get());
        for (int n = 1; n <= 30; ++n) {
          t_all_kinds in = sample(k * 1000 + n);
          XRPC_Holder<t_all_kinds, xdr_t_all_kinds> out;
          std::memset(static_cast<void*>(out.get()), 0, sizeof(t_all_kinds));
          c.echo(&in, out.get());
          // Each connection's servant counts its own calls only.
          if (out->i != k * 1000 + n || out->ui != std::uint32_t(n)) ++failures;
        }
      } catch (...) {
        ++failures;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(record().servants_created - before, 3);
}

TEST_F(Server_Test, ServantExceptionEndsThatConnection) {
  auto conn = connect_to(server->port());
  Client c(conn.get());
  expect_throw<XRPC_Communication_Error>([&] { c.fail(); });
  EXPECT_FALSE(conn->adapter().valid());
  // Other connections are not affected.
  auto other = connect_to(server->port());
  Client c2(other.get());
  EXPECT_EQ(c2.short_text("ok"), 2u);
}

TEST_F(Server_Test, ServantsAreReleasedWhenTheirConnectionEnds) {
  const int released = record().servants_released;
  {
    auto conn = connect_to(server->port());
    Client c(conn.get());
    EXPECT_EQ(c.short_text("x"), 1u);
  }
  server.reset();  // waits for every connection thread
  EXPECT_EQ(record().servants_released - released, 1);
}

TEST_F(Server_Test, DestroyingServerWithConnectedClientEndsBothSides) {
  auto conn = connect_to(server->port());
  Client c(conn.get());
  EXPECT_EQ(c.short_text("abc"), 3u);
  server.reset();  // cancels accept and the connection's receive
  expect_throw<XRPC_Communication_Error>([&] { c.short_text("abc"); });
}

TEST_F(Server_Test, GrabSocketWithUnknownEndpointsGivesNull) {
  XRPC_TCP_Server_Base::endpoints ids;
  ids.peer = t_ip_endpoint(LOOPBACK, 1);
  ids.local = t_ip_endpoint(LOOPBACK, 2);
  EXPECT_EQ(server->grab_socket(ids), nullptr);
}

TEST_F(Server_Test, DisconnectedClientsAreRemovedAtTheNextAccept) {
  for (int i = 0; i < 3; ++i) {
    auto conn = connect_to(server->port());
    Client c(conn.get());
    EXPECT_EQ(c.short_text("a"), 1u);
  }
  // Stopped connections go when a later one is accepted; give their threads time to end.
  std::size_t count = 99;
  for (int attempt = 0; attempt < 50 && count > 1; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto conn = connect_to(server->port());
    Client c(conn.get());
    EXPECT_EQ(c.short_text("b"), 1u);
    count = server->connection_count();
  }
  EXPECT_LE(count, 2u);
}
