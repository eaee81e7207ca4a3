#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "Probe_Interface.h"
#include "VelmnetTestEnv.h"
#include "velmnet/XRPC_LX_TCP_Client_Connection.h"

using namespace probe;

namespace {

// A peer that accepts one connection and then does what the test asks.
class Raw_Peer {
 public:
  Raw_Peer() { listener_.listen(); }
  ~Raw_Peer() {
    if (thread_.joinable()) thread_.join();
  }
  std::uint16_t port() const { return listener_.local_endpoint().port; }

  template <class F>
  void run(F f) {
    thread_ = std::thread([this, f] {
      try {
        std::unique_ptr<WS_TCP> s(listener_.accept(5000));
        f(*s);
      } catch (const Socket_Error&) {
      }
    });
  }

 private:
  WS_TCP listener_;
  std::thread thread_;
};

std::uint16_t closed_port() {
  WS_TCP probe;
  return probe.local_endpoint().port;
}

}  // namespace

TEST(LxTcpClient, ConnectToClosedPortThrowsTheSocketError) {
  try {
    XRPC_LX_TCP_Client_Connection c(t_ip_endpoint(LOOPBACK, closed_port()), 0, 0, 2000);
    FAIL() << "connected";
  } catch (const Socket_Error& e) {
    EXPECT_EQ(e.error(), 10061u);
    EXPECT_STREQ(e.what(), "TCP, open failed, error 10061 (WSAECONNREFUSED)");
  }
}

TEST(LxTcpClient, PeerClosingMidCallFailsThisCallAndEveryLaterOne) {
  Raw_Peer peer;
  std::atomic<bool> got_request{false};
  peer.run([&](WS_TCP& s) {
    char header[4];
    s.recv_exact(header, 4, 5000);  // the request starts to arrive ...
    got_request = true;
    s.close();  // ... and the peer goes away without answering
  });
  XRPC_LX_TCP_Client_Connection conn(t_ip_endpoint(LOOPBACK, peer.port()), 1, 0, 5000);
  Client c(&conn);
  try {
    c.short_text("hello");
    FAIL() << "call returned";
  } catch (const XRPC_Communication_Error& e) {
    EXPECT_STREQ(e.what(), "communication_error");
  }
  EXPECT_TRUE(got_request);
  EXPECT_FALSE(conn.adapter().valid());
  try {
    c.short_text("again");
    FAIL() << "call returned";
  } catch (const XRPC_Communication_Error& e) {
    EXPECT_STREQ(e.where(), "XRPC_TCP_Socket_Adapter::write, not valid");
  }
}

TEST(LxTcpClient, SilentServerEndsTheCallAtTheTimeout) {
  ESL_Event done(true);  // outlives the peer's thread, which waits on it
  Raw_Peer peer;
  peer.run([&](WS_TCP& s) {
    char buf[256];
    for (;;) s.recv(buf, sizeof buf, 5000, &done);  // reads, never answers
  });
  XRPC_LX_TCP_Client_Connection conn(t_ip_endpoint(LOOPBACK, peer.port()), 0, 0, 100);
  Client c(&conn);
  try {
    c.short_text("x");
    FAIL() << "call returned";
  } catch (const XRPC_Communication_Error& e) {
    EXPECT_STREQ(e.where(), "XRPC_TCP_Socket_Adapter::read_exact");
  }
  done.set();
  EXPECT_FALSE(conn.adapter().valid());
  EXPECT_EQ(conn.socket().handle(), INVALID_SOCKET);  // a timeout closes the socket
}

TEST(LxTcpClient, OtherExceptionsLeaveTheAdapterValid) {
  Raw_Peer peer;
  peer.run([](WS_TCP& s) {
    // Answers with a record that is not a reply.
    char buf[64];
    s.recv(buf, sizeof buf, 5000);
    const unsigned char reply[] = {0x80, 0, 0, 12, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    s.send(reply, sizeof reply, 5000);
    s.recv(buf, sizeof buf, 2000);
  });
  XRPC_LX_TCP_Client_Connection conn(t_ip_endpoint(LOOPBACK, peer.port()), 0, 0, 5000);
  Client c(&conn);
  EXPECT_THROW(c.short_text("x"), XRPC_Logical_Error);
  EXPECT_TRUE(conn.adapter().valid());
}
