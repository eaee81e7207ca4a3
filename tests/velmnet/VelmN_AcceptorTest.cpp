// The listening handles as connecting programs meet them: the tunnel acceptor takes connections
// up to four tunnels beyond its limit and closes the next; an accept the process cannot take (no
// descriptor left) or a tunnel that cannot be made is logged and the acceptor keeps listening; an
// incoming tunnel whose first frame is not a HELLO is ended, its log line naming the frame's type.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "VelmN_Messages.h"
#include "esl/ESL_String.h"
#include "velmnet/SSL_Socket.h"
#include "velmnet/Sockets.h"
#include "velmnet/VelmN_Frame.h"
#include "velmnet/VelmN_Handle.h"
#include "velmnet/VelmN_Server.h"
#include "velmnet/VelmN_Tunnel.h"
#include "LogCapture.h"
#include "TunnelTestPeer.h"

namespace {

using namespace tunnel_test;
using namespace log_capture;
constexpr std::uint32_t LOOPBACK = 0x7F000001u;

const auto* const env = ::testing::AddGlobalTestEnvironment(new Capture_Environment);

class AcceptorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(ssl_socket_init(), nullptr);
    clear_log();
  }
  void TearDown() override {
    ssl_socket_init();
    velmn_notify_shutdown();
    EXPECT_EQ(VelmN_Handle_ID_Factory::instance().in_use(), 0u);
  }
};

std::unique_ptr<VelmN_Server> system_server() {
  auto s = std::make_unique<VelmN_Server>("velm:0", 100, nullptr, nullptr, 60000, 250000);
  s->set_bind_address(LOOPBACK);
  return s;
}

int tcp_socket() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  timeval tv{30, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}
bool connect_to(int fd, std::uint16_t port) {
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = htonl(LOOPBACK);
  sin.sin_port = htons(port);
  return ::connect(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin) == 0;
}
int connect_loopback(std::uint16_t port) {
  int fd = tcp_socket();
  if (!connect_to(fd, port)) {
    ::close(fd);
    return -1;
  }
  return fd;
}
// The other side closed the connection (end of stream or reset) within the receive limit.
bool closed_by_peer(int fd) {
  char b[64];
  for (;;) {
    ssize_t n = ::recv(fd, b, sizeof b, 0);
    if (n == 0) return true;
    if (n < 0) return errno == ECONNRESET;
  }
}

// While it lives, the process cannot open another descriptor: the lowest free number is its
// limit.
struct Descriptor_Limit {
  rlimit old{};
  Descriptor_Limit() {
    ::getrlimit(RLIMIT_NOFILE, &old);
    int probe = ::dup(0);
    ::close(probe);
    rlimit low = old;
    low.rlim_cur = static_cast<rlim_t>(probe);
    ::setrlimit(RLIMIT_NOFILE, &low);
  }
  ~Descriptor_Limit() { ::setrlimit(RLIMIT_NOFILE, &old); }
};

// A TLS client of an acceptor: it drives its handshake while it writes, and reads what the
// acceptor's side sends.
struct Tls_Client {
  int fd = -1;
  std::unique_ptr<SSL_Socket> tls;
  explicit Tls_Client(std::uint16_t port) {
    fd = connect_loopback(port);
    if (fd >= 0) tls = std::make_unique<SSL_Socket>(fd, false);
  }
  bool wait_input(int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
  }
  bool write_all(const std::vector<unsigned char>& bytes) {
    std::size_t done = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (done < bytes.size() && std::chrono::steady_clock::now() < deadline) {
      int r = tls->write(bytes.data() + done, static_cast<std::uint32_t>(bytes.size() - done));
      if (r > 0) {
        done += static_cast<std::size_t>(r);
        continue;
      }
      if (r != -11) return false;
      unsigned char b[4096];
      int k = tls->read(b, sizeof b);  // the acceptor's handshake records (and its HELLO)
      if (k == -11) wait_input(1000);
      else if (k <= 0) return false;
    }
    return done == bytes.size();
  }
  // Reads until the acceptor's side ends the connection (bounded).
  bool ended() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      unsigned char b[4096];
      int r = tls->read(b, sizeof b);
      if (r == -11) wait_input(1000);
      else if (r <= 0) return true;
    }
    return false;
  }
};

// ---- the limit ----------------------------------------------------------------------------------

// With limit N the acceptor still takes a connection while its server holds N + 3 tunnels, so it
// holds N + 4, and closes the next one; once a tunnel has gone, a new connection is taken again.
TEST_F(AcceptorTest, TunnelAcceptorTakesFourTunnelsBeyondItsLimitAndClosesTheNext) {
  for (int limit : {0, 2}) {
    SCOPED_TRACE(limit);
    clear_log();
    auto sys = system_server();
    std::uint16_t port = 0;
    ASSERT_GE(sys->new_VelmN_tunnel_acceptor_safe(0, limit, &port), 0);
    std::vector<int> taken;
    for (int i = 0; i < limit + 4; ++i) {
      int fd = connect_loopback(port);
      ASSERT_GE(fd, 0);
      taken.push_back(fd);
      ASSERT_TRUE(wait_for([&] { return sys->stats()->tunnels.load() == i + 1; }));
    }
    int refused = connect_loopback(port);
    ASSERT_GE(refused, 0);
    EXPECT_TRUE(closed_by_peer(refused));
    EXPECT_TRUE(logged("VelmN_tunnel_acceptor, too many connections, rejecting...\n")) << log_text();
    EXPECT_EQ(sys->stats()->tunnels.load(), limit + 4);
    ::close(refused);

    // The closed connection of one taken tunnel ends that tunnel; the next connection is taken.
    ::close(taken.back());
    taken.pop_back();
    ASSERT_TRUE(wait_for([&] { return sys->stats()->tunnels.load() == limit + 3; }));
    clear_log();
    int again = connect_loopback(port);
    ASSERT_GE(again, 0);
    taken.push_back(again);
    EXPECT_TRUE(wait_for([&] { return sys->stats()->tunnels.load() == limit + 4; }));
    EXPECT_FALSE(has("too many connections")) << log_text();
    for (int fd : taken) ::close(fd);
    sys.reset();
  }
}

// ---- failures of an acceptor --------------------------------------------------------------------

// A connection that arrives while the process has no descriptor left cannot be accepted: the
// acceptor logs the failure and keeps listening, and takes the connection once a descriptor is
// free again.
TEST_F(AcceptorTest, AnAcceptWithoutAFreeDescriptorIsLoggedAndTheAcceptorListensOn) {
  struct Case {
    const char* name;
    bool tunnel;  // the tunnel acceptor, else the local programs' acceptor
  };
  for (const Case& c : {Case{"tunnel acceptor", true}, Case{"local acceptor", false}}) {
    SCOPED_TRACE(c.name);
    clear_log();
    auto sys = system_server();
    std::uint16_t port = 0;
    int id = c.tunnel ? sys->new_VelmN_tunnel_acceptor_safe(0, 100, &port)
                      : sys->new_VelmN_local_acceptor_safe(0, &port);
    ASSERT_GE(id, 0);
    const std::string line = c.tunnel
        ? "VelmN_tunnel_acceptor::handle_input, error = 10024 (WSAEMFILE)\n"
        : "LA." + std::to_string(id) + ", failed with 'TCP, accept failed, error 10024 (WSAEMFILE)'\n";
    auto taken = [&] {
      return c.tunnel ? sys->stats()->tunnels.load() == 1 : sys->stats()->tcp_handles.load() == 1;
    };
    int fd = tcp_socket();
    {
      Descriptor_Limit no_more;
      ASSERT_TRUE(connect_to(fd, port));
      EXPECT_TRUE(logged(line)) << log_text();
      EXPECT_FALSE(taken());
    }
    EXPECT_TRUE(wait_for(taken));
    ::close(fd);
    sys.reset();
  }
}

// A tunnel that cannot be made (no TLS context) is logged with the reason, its connection is
// closed, and the acceptor takes the next connection once tunnels can be made again.
TEST_F(AcceptorTest, ATunnelThatCannotBeMadeClosesItsConnection) {
  auto sys = system_server();
  std::uint16_t port = 0;
  ASSERT_GE(sys->new_VelmN_tunnel_acceptor_safe(0, 100, &port), 0);
  std::string reason;
  try {
    ssl_socket_init_suite("ADH-NO-SUCH");
  } catch (const ESL_Exception& e) {
    reason = e.what();
  }
  ASSERT_FALSE(reason.empty());
  int fd = connect_loopback(port);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(closed_by_peer(fd));
  ::close(fd);
  EXPECT_TRUE(logged("VelmN_tunnel_acceptor, failed with '" + reason + "'\n")) << log_text();
  EXPECT_TRUE(logged("VelmN_tunnel_acceptor, failed to create VelmN_tunnel...\n")) << log_text();
  EXPECT_EQ(sys->stats()->tunnels.load(), 0);

  ASSERT_NE(ssl_socket_init(), nullptr);
  fd = connect_loopback(port);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(wait_for([&] { return sys->stats()->tunnels.load() == 1; }));
  ::close(fd);
  sys.reset();
}

// ---- the first frame of an incoming tunnel ------------------------------------------------------

TEST_F(AcceptorTest, AFrameBeforeTheHelloEndsAnIncomingTunnel) {
  struct Case {
    int type;
    std::vector<unsigned char> frame;
  };
  std::vector<unsigned char> open(VELMN_FRAME_MAX);
  t_msg_channel_open in{9, 32768, 4128, const_cast<char*>("app:AT_DATAMANAGER")};
  open.resize(velmn_encode_frame(open.data(), TL_MSG_CHANNEL_OPEN, xdr_t_msg_channel_open, &in));
  std::vector<unsigned char> data(8 + 4);
  velmn_encode_data_header(data.data(), 1, 4);
  const Case cases[] = {{TL_MSG_CHANNEL_OPEN, open}, {TL_MSG_CHANNEL_DATA, data}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    clear_log();
    auto sys = system_server();
    std::uint16_t port = 0;
    ASSERT_GE(sys->new_VelmN_tunnel_acceptor_safe(0, 100, &port), 0);
    Tls_Client client(port);
    ASSERT_TRUE(client.tls);
    ASSERT_TRUE(client.write_all(c.frame));
    EXPECT_TRUE(client.ended());
    EXPECT_TRUE(logged(", process_incoming, Msg type: " + std::to_string(c.type) +
                       " prior to HELLO - terminating tunnel\n"))
        << log_text();
    EXPECT_TRUE(wait_for([&] { return sys->stats()->tunnels.load() == 0; }));
    client.tls.reset();
    sys.reset();
  }
}

}  // namespace
