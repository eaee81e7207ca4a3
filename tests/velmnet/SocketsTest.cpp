#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "VelmnetTestEnv.h"
#include "esl/ESL_Thread.h"
#include "velmnet/Sockets.h"

namespace {

// A connected pair over loopback: client and the accepted server side.
struct Tcp_Pair {
  WS_TCP listener{std::uint16_t(0), nullptr};
  WS_TCP client;
  std::unique_ptr<WS_TCP> server;

  Tcp_Pair() {
    listener.listen();
    client.open(LOOPBACK, listener.local_endpoint().port, 2000);
    server.reset(listener.accept(2000));
  }
};

std::uint16_t closed_port() {
  WS_TCP probe;  // bound, never listening: connects are refused
  return probe.local_endpoint().port;
}

template <class F>
Socket_Error expect_socket_error(F f) {
  try {
    f();
  } catch (const Socket_Error& e) {
    return e;
  }
  ADD_FAILURE() << "no Socket_Error";
  return Socket_Error(0u, "none");
}

}  // namespace

// ---- error domain -------------------------------------------------------------------------------

TEST(SocketErrors, NamesFollowTheTable) {
  const struct {
    std::uint32_t code;
    const char* name;
  } cases[] = {
      {10004, "WSAEINTR"},         {10035, "WSAEWOULDBLOCK"},  {10054, "WSAECONNRESET"},
      {10057, "WSAENOTCONN"},      {10060, "WSAETIMEDOUT"},    {10061, "WSAECONNREFUSED"},
      {10071, "WSAEREMOTE"},       {10093, "WSANOTINITIALISED"}, {10110, "WSA_E_NO_MORE"},
      {10111, "WSA_E_CANCELLED"},  {10112, "WSAEREFUSED"},     {0, "UNKNOWN"},
      {10005, "UNKNOWN"},          {10072, "UNKNOWN"},         {10100, "UNKNOWN"},
      {10113, "UNKNOWN"},          {997, "UNKNOWN"},
  };
  for (const auto& c : cases) EXPECT_STREQ(ws_error_name(c.code), c.name) << c.code;
}

TEST(SocketErrors, ErrnoMapsToTheLibraryNumbers) {
  const struct {
    int err;
    std::uint32_t code;
  } cases[] = {
      {ECONNRESET, 10054}, {EPIPE, 10054},        {ETIMEDOUT, 10060}, {ENOTCONN, 10057},
      {ECONNREFUSED, 10061}, {EAGAIN, 10035},     {EADDRINUSE, 10048}, {EINVAL, 10022},
      {ECONNABORTED, 10053}, {EHOSTUNREACH, 10065},
  };
  for (const auto& c : cases) EXPECT_EQ(ws_error_from_errno(c.err), c.code) << c.err;
}

TEST(SocketErrors, MessageCarriesTextCodeAndName) {
  Socket_Error e(10061u, "TCP, %s failed", "open");
  EXPECT_EQ(e.error(), 10061u);
  EXPECT_STREQ(e.what(), "TCP, open failed, error 10061 (WSAECONNREFUSED)");
  errno = ETIMEDOUT;
  Socket_Error last("TCP, recv timed out");
  EXPECT_EQ(last.error(), 10060u);
  EXPECT_STREQ(last.what(), "TCP, recv timed out, error 10060 (WSAETIMEDOUT)");
}

// ---- construction, connect, accept --------------------------------------------------------------

TEST(WsTcp, AnyPortStillBindsAndReadsLocalInfo) {
  WS_TCP s;
  EXPECT_NE(s.handle(), INVALID_SOCKET);
  EXPECT_EQ(s.local_endpoint().addr.version, 4u);
  EXPECT_NE(s.local_endpoint().port, 0);
  EXPECT_EQ(s.local_endpoint().addr.v4(), 0u);
}

TEST(WsTcp, BindToTakenPortThrowsBindFailed) {
  WS_TCP first;
  first.listen();
  t_ip_address lo(LOOPBACK);
  // SO_REUSEADDR does not allow a second bind to a listening port.
  Socket_Error e = expect_socket_error([&] { WS_TCP second(first.local_endpoint().port, &lo); });
  EXPECT_EQ(e.error(), 10048u);
  EXPECT_STREQ(e.what(), "TCP, bind failed, error 10048 (WSAEADDRINUSE)");
}

TEST(WsTcp, ConnectAcceptAndEndpointsAgree) {
  Tcp_Pair p;
  EXPECT_EQ(p.client.peer_endpoint(), t_ip_endpoint(LOOPBACK, p.listener.local_endpoint().port));
  EXPECT_EQ(p.server->peer_endpoint(), p.client.local_endpoint());
  EXPECT_EQ(p.server->local_endpoint(), p.client.peer_endpoint());
}

TEST(WsTcp, AcceptIntoCallerStorage) {
  WS_TCP listener;
  listener.listen();
  WS_TCP client;
  client.open(LOOPBACK, listener.local_endpoint().port, 2000);
  alignas(WS_TCP) unsigned char storage[sizeof(WS_TCP)];
  WS_TCP* s = listener.accept(2000, storage, sizeof storage);
  EXPECT_EQ(static_cast<void*>(s), static_cast<void*>(storage));
  client.send("hi", 2, 2000);
  char buf[2];
  s->recv_exact(buf, 2, 2000);
  EXPECT_EQ(std::string(buf, 2), "hi");
  s->~WS_TCP();
}

TEST(WsTcp, OpenRefusedKeepsSocketOpen) {
  WS_TCP s;
  Socket_Error e = expect_socket_error([&] { s.open(LOOPBACK, closed_port(), 2000); });
  EXPECT_EQ(e.error(), 10061u);
  EXPECT_STREQ(e.what(), "TCP, open failed, error 10061 (WSAECONNREFUSED)");
  EXPECT_NE(s.handle(), INVALID_SOCKET);
}

// An address that did not resolve is the empty one: it must reach nobody, not a listener of this
// machine (which is where Linux sends a connect to 0.0.0.0).
TEST(WsTcp, OpenToTheEmptyAddressReachesNobody) {
  WS_TCP listener;  // on every local address, as a system's listener is
  listener.listen();
  WS_TCP s;
  Socket_Error e = expect_socket_error([&] { s.open(0u, listener.local_endpoint().port, 2000); });
  EXPECT_EQ(e.error(), 10049u);
  EXPECT_STREQ(e.what(), "TCP, open failed, error 10049 (WSAEADDRNOTAVAIL)");
  EXPECT_NE(s.handle(), INVALID_SOCKET);
  // The listener still serves a real address.
  WS_TCP c;
  c.open(LOOPBACK, listener.local_endpoint().port, 2000);
  std::unique_ptr<WS_TCP> accepted(listener.accept(2000));
  EXPECT_EQ(accepted->peer_endpoint(), c.local_endpoint());
}

TEST(WsTcp, AcceptTimeoutClosesListener) {
  WS_TCP listener;
  listener.listen();
  Socket_Error e = expect_socket_error([&] { delete listener.accept(30); });
  EXPECT_EQ(e.error(), 10060u);
  EXPECT_STREQ(e.what(), "TCP, accept timed out, error 10060 (WSAETIMEDOUT)");
  EXPECT_EQ(listener.handle(), INVALID_SOCKET);
}

namespace {

class Accepting_Thread : public ESL_Thread {
 public:
  explicit Accepting_Thread(WS_TCP& l) : ESL_Thread("acceptor"), listener_(l) {}
  ~Accepting_Thread() override { stop_and_wait(); }
  std::atomic<std::uint32_t> code{0};
  std::string text;
  std::atomic<bool> waiting{false};

 protected:
  void execute() override {
    try {
      waiting = true;
      delete listener_.accept(WS_INFINITE);  // no cancel event given: the thread's own
    } catch (const Socket_Error& e) {
      text = e.what();
      code = e.error();
    }
  }

 private:
  WS_TCP& listener_;
};

}  // namespace

TEST(WsTcp, StoppingTheThreadCancelsItsAccept) {
  WS_TCP listener;
  listener.listen();
  Accepting_Thread t(listener);
  t.start();
  while (!t.waiting) std::this_thread::yield();
  t.stop_and_wait();
  EXPECT_EQ(t.code.load(), 10111u);
  EXPECT_EQ(t.text, "TCP, accept canceled, error 10111 (WSA_E_CANCELLED)");
  EXPECT_EQ(listener.handle(), INVALID_SOCKET);
}

// ---- transfers ----------------------------------------------------------------------------------

TEST(WsTcp, RecvReturnsWhatIsThereAndRecvExactWaitsForAll) {
  Tcp_Pair p;
  std::thread writer([&] {
    for (int i = 0; i < 4; ++i) {
      const char piece[3] = {char('a' + i), char('a' + i), char('a' + i)};
      p.client.send(piece, 3, 2000);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  char buf[12];
  p.server->recv_exact(buf, 0, 2000);  // nothing to read, returns at once
  p.server->recv_exact(buf, 12, 2000);
  writer.join();
  EXPECT_EQ(std::string(buf, 12), "aaabbbcccddd");
  p.client.send("xyz", 3, 2000);
  char one[8];
  const std::uint32_t n = p.server->recv(one, sizeof one, 2000);
  EXPECT_GE(n, 1u);
  EXPECT_LE(n, 3u);
}

TEST(WsTcp, RecvOnClosedConnectionThrowsNotConnected) {
  Tcp_Pair p;
  p.client.send("ab", 2, 2000);
  p.client.close();
  char buf[8];
  EXPECT_EQ(p.server->recv(buf, sizeof buf, 2000), 2u);  // data before the close still arrive
  Socket_Error e = expect_socket_error([&] { p.server->recv(buf, sizeof buf, 2000); });
  EXPECT_EQ(e.error(), 10057u);
  EXPECT_STREQ(e.what(), "TCP, recv, connection has been closed, error 10057 (WSAENOTCONN)");
  EXPECT_NE(p.server->handle(), INVALID_SOCKET);  // not a cancel or timeout: still open
}

TEST(WsTcp, RecvExactCutByCloseThrowsNotConnected) {
  Tcp_Pair p;
  p.client.send("abc", 3, 2000);
  p.client.close();
  char buf[8];
  EXPECT_EQ(expect_socket_error([&] { p.server->recv_exact(buf, 8, 2000); }).error(), 10057u);
}

TEST(WsTcp, RecvTimeoutThrowsAndClosesTheSocket) {
  Tcp_Pair p;
  char buf[4];
  Socket_Error e = expect_socket_error([&] { p.server->recv(buf, 4, 30); });
  EXPECT_EQ(e.error(), 10060u);
  EXPECT_STREQ(e.what(), "TCP, recv timed out, error 10060 (WSAETIMEDOUT)");
  EXPECT_EQ(p.server->handle(), INVALID_SOCKET);
}

TEST(WsTcp, ThreadDefaultTimeoutAppliesToMinusOne) {
  EXPECT_EQ(tcp_socket_tss_data()->timeout, 0xFFFFFFFFu);
  Tcp_Pair p;
  {
    Socket_Timeout_Scope scope(1);
    EXPECT_EQ(tcp_socket_tss_data()->timeout, 1000u);
    char buf[4];
    EXPECT_EQ(expect_socket_error([&] { p.server->recv(buf, 4, WS_INFINITE); }).error(), 10060u);
  }
  EXPECT_EQ(tcp_socket_tss_data()->timeout, 0xFFFFFFFFu);
}

TEST(WsTcp, CancelEventEndsRecvAndClosesSocket) {
  Tcp_Pair p;
  ESL_Event cancel(true);
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    cancel.set();
  });
  char buf[4];
  Socket_Error e = expect_socket_error([&] { p.server->recv(buf, 4, 5000, &cancel); });
  canceller.join();
  EXPECT_EQ(e.error(), 10111u);
  EXPECT_STREQ(e.what(), "TCP, recv canceled, error 10111 (WSA_E_CANCELLED)");
  EXPECT_EQ(p.server->handle(), INVALID_SOCKET);
}

TEST(WsTcp, DataWinOverSimultaneousCancel) {
  Tcp_Pair p;
  ESL_Event cancel(true);
  cancel.set();
  // The receive has to wait first so that both are seen together.
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    p.client.send("z", 1, 2000);
  });
  char c = 0;
  // Data already buffered are taken even though the cancel event is set.
  writer.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(p.server->recv(&c, 1, 2000, &cancel), 1u);
  EXPECT_EQ(c, 'z');
}

TEST(WsTcp, SendToSilentPeerTimesOut) {
  Tcp_Pair p;
  std::vector<char> block(1 << 20, 'x');
  Socket_Error e = expect_socket_error([&] {
    for (int i = 0; i < 256; ++i) p.client.send(block.data(), std::uint32_t(block.size()), 100);
  });
  EXPECT_EQ(e.error(), 10060u);
  EXPECT_STREQ(e.what(), "TCP, send timed out, error 10060 (WSAETIMEDOUT)");
  EXPECT_EQ(p.client.handle(), INVALID_SOCKET);
}

TEST(WsTcp, LargeSendArrivesWhole) {
  Tcp_Pair p;
  std::vector<unsigned char> out(8 << 20);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<unsigned char>(i * 7 + 3);
  std::vector<unsigned char> in(out.size());
  std::thread reader([&] { p.server->recv_exact(in.data(), std::uint32_t(in.size()), 5000); });
  p.client.send(out.data(), std::uint32_t(out.size()), 5000);
  reader.join();
  EXPECT_EQ(in, out);
}

TEST(WsTcp, SendAfterPeerResetFailsWithoutSignal) {
  Tcp_Pair p;
  p.server.reset();  // closes the accepted side
  Socket_Error e = expect_socket_error([&] {
    for (int i = 0; i < 1000; ++i) {
      p.client.send("0123456789", 10, 2000);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_EQ(e.error(), 10054u);
  EXPECT_STREQ(e.what(), "TCP, send failed, error 10054 (WSAECONNRESET)");
}

TEST(WsTcp, TimeoutOnOneDirectionWakesTheOther) {
  Tcp_Pair p;
  std::vector<char> block(4 << 20, 'x');
  std::atomic<std::uint32_t> send_code{0};
  std::thread sender([&] {
    try {
      for (int i = 0; i < 64; ++i) p.client.send(block.data(), std::uint32_t(block.size()), 10000);
    } catch (const Socket_Error& e) {
      send_code = e.error();
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  char c;
  EXPECT_EQ(expect_socket_error([&] { p.client.recv(&c, 1, 30); }).error(), 10060u);
  sender.join();  // woken by the close, long before its own timeout
  EXPECT_NE(send_code.load(), 0u);
}

TEST(WsTcp, ReleaseHandsOverWithoutClosing) {
  Tcp_Pair p;
  const SOCKET s = p.client.release();
  EXPECT_NE(s, INVALID_SOCKET);
  EXPECT_EQ(p.client.handle(), INVALID_SOCKET);
  EXPECT_EQ(p.client.release(), INVALID_SOCKET);
  WS_TCP adopted(s);
  EXPECT_EQ(adopted.peer_endpoint(), p.server->local_endpoint());
  adopted.send("k", 1, 2000);
  char c;
  EXPECT_EQ(p.server->recv(&c, 1, 2000), 1u);
  EXPECT_EQ(c, 'k');
}

// ---- UDP ----------------------------------------------------------------------------------------

TEST(WsUdp, DatagramLongerThanBufferIsCutToBufferSize) {
  t_ip_address lo(LOOPBACK);
  WS_UDP rx(false, 0, &lo);
  WS_UDP tx(false, 0, &lo);
  EXPECT_FALSE(rx.wait_readable(0));
  char data[100];
  std::memset(data, 'q', sizeof data);
  EXPECT_EQ(tx.send_to(rx.local_endpoint(), data, sizeof data), 100u);
  ASSERT_TRUE(rx.wait_readable(2000));
  char small[10];
  t_ip_endpoint from{};
  EXPECT_EQ(rx.recv_from(&from, small, sizeof small), 10u);
  EXPECT_EQ(from, tx.local_endpoint());
  EXPECT_FALSE(rx.wait_readable(0));
}

TEST(WsUdp, ReceiveBufferSizeIsSet) {
  t_ip_address lo(LOOPBACK);
  WS_UDP rx(false, 0, &lo);
  rx.setrbuf_size(65536);
  int granted = 0;
  socklen_t len = sizeof granted;
  ASSERT_EQ(getsockopt(rx.handle(), SOL_SOCKET, SO_RCVBUF, &granted, &len), 0);
  EXPECT_GE(granted, 65536);
}

TEST(WsTcp, SegmentsAreSentWithoutCoalescingDelay) {
  Tcp_Pair p;
  for (SOCKET s : {p.client.handle(), p.server->handle()}) {
    int v = 0;
    socklen_t len = sizeof v;
    ASSERT_EQ(getsockopt(s, IPPROTO_TCP, TCP_NODELAY, &v, &len), 0);
    EXPECT_NE(v, 0);
  }
}
