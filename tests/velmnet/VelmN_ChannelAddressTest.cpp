// Channel addresses as the tunnel server reads them: the hops of a request, the channel a local
// program asks for (directly, or back through the channel its connection came from) and the
// local end a peer's open names; every refusal answers its caller and leaves its one log line.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "velmnet/SSL_Socket.h"
#include "velmnet/Sockets.h"
#include "velmnet/VelmN_Server.h"
#include "velmnet/VelmN_Errors.h"
#include "velmnet/VelmN_Server_Base.h"
#include "LogCapture.h"
#include "TunnelTestPeer.h"

namespace {

using namespace tunnel_test;
constexpr std::uint32_t LOOPBACK = 0x7F000001u;

const auto* const env = ::testing::AddGlobalTestEnvironment(new log_capture::Capture_Environment);
using namespace log_capture;

int listen_loopback(std::uint16_t* port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = htonl(LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
  ::listen(fd, 4);
  socklen_t len = sizeof sin;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&sin), &len);
  *port = ntohs(sin.sin_port);
  return fd;
}
int accept_bounded(int listen_fd) {
  timeval tv{30, 0};
  ::setsockopt(listen_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  int fd = ::accept(listen_fd, nullptr, nullptr);
  if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return fd;
}
std::uint16_t port_of(int fd, bool peer) {
  sockaddr_in sin{};
  socklen_t len = sizeof sin;
  if (peer) ::getpeername(fd, reinterpret_cast<sockaddr*>(&sin), &len);
  else ::getsockname(fd, reinterpret_cast<sockaddr*>(&sin), &len);
  return ntohs(sin.sin_port);
}

// The library's server tunnelled to a system-side server whose upcall server collects the ends
// of the channels the library opens.
struct Pair {
  Collector upcall;
  std::unique_ptr<VelmN_Server> sys;
  std::unique_ptr<VelmN_Server> lib;
  std::int32_t tunnel = -1;

  void start() {
    std::uint16_t port = 0;
    sys = std::make_unique<VelmN_Server>("velm:0", 100, &upcall, nullptr, 60000, 250000);
    sys->set_bind_address(LOOPBACK);
    ASSERT_GE(sys->new_VelmN_tunnel_acceptor_safe(0, 100, &port), 0);
    lib = std::make_unique<VelmN_Server>("adminui:unknown_user", 100, nullptr, nullptr, 60000, 250000);
    tunnel = lib->new_VelmN_tunnel_safe("velm:0", {LOOPBACK, port}, 30000, nullptr);
    ASSERT_GE(tunnel, 0);
    ASSERT_TRUE(wait_for([&] { return lib->pending_count() == 0 && sys->pending_count() == 0; }));
  }
  ~Pair() {
    lib.reset();
    sys.reset();
  }
};

// The two ends of one channel carry a few bytes from `from` to `to`.
void carries(VelmN_socket* from, VelmN_socket* to) {
  from->send("ping", 4);
  char buf[4] = {};
  to->recv_exact(buf, 4);
  EXPECT_EQ(std::string(buf, 4), "ping");
}

class ChannelAddressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ssl_socket_init();
    clear_log();
  }
};

TEST_F(ChannelAddressTest, HopsSplitAtTheFirstSeparators) {
  struct Case {
    const char* text;
    const char* first, *next, *name, *value;
  } cases[] = {
      {"velm:0;app:AT_DATAMANAGER", "velm:0", "app:AT_DATAMANAGER", "velm", "0"},
      {"reverse:channel:7;", "reverse:channel:7", "", "reverse", "channel:7"},
      {"plain", "plain", "", "", ""},
      {"a:b:c", "a:b:c", "", "a", "b:c"},
      {"x;y;z", "x", "y;z", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(first_hop(c.text), c.first);
    EXPECT_EQ(next_hops(c.text), c.next);
    EXPECT_EQ(hop_name(c.text), c.name);
    EXPECT_EQ(hop_value(c.text), c.value);
  }
}

// Requests the library cannot turn into a channel: the caller is refused and the reason logged.
TEST_F(ChannelAddressTest, RefusedRequestsAnswerTheCallerAndSayWhy) {
  Pair p;
  ASSERT_NO_FATAL_FAILURE(p.start());
  struct Case {
    const char* request;
    const char* line;  // empty: refused without a line of its own
  } cases[] = {
      {"no-buffer;velm:9;app:AT_ADMIN_UI", "new_VelmN_ctx, No tunnel found for 'velm:9;app:AT_ADMIN_UI'\n"},
      {"velm:9;app:AT_SYSMON", "new_VelmN_ctx, No tunnel found for 'velm:9;app:AT_SYSMON'\n"},
      {"buffer;reverse:handle:99999", "new_VelmN_ctx, Cannot find original handle for request 'reverse:handle:99999'\n"},
      {"buffer;reverse:sideways:1", "new_VelmN_ctx, Unsupported request: 'reverse:sideways:1'\n"},
      {"buffer;reverse:endpoint:local:127.0.0.1:1:peer:127.0.0.1:2",
       "new_VelmN_ctx, Cannot find original handle for request 'reverse:endpoint:local:127.0.0.1:1:peer:127.0.0.1:2'\n"},
      {"buffer;reverse:endpoint:local:127.0.0.1:1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    clear_log();
    VelmN_socket* s = nullptr;
    EXPECT_EQ(p.lib->open_velmn_socket_safe(c.request, &s), -10057);
    EXPECT_EQ(s, nullptr);
    EXPECT_TRUE(logged("eec_open_velmn_socket, Failed to create VelmN ctx '" + std::string(c.request) + "'\n"))
        << log_text();
    if (*c.line) EXPECT_TRUE(logged(c.line)) << log_text();
    else EXPECT_EQ(log_text().find("new_VelmN_ctx"), std::string::npos) << log_text();
  }
  // A request without a rule still opens its channel, with the rule undefined.
  clear_log();
  VelmN_socket* c = nullptr;
  ASSERT_GE(p.lib->open_velmn_socket_safe("velm:0;app:AT_ADMIN_UI", &c), 0);
  EXPECT_TRUE(logged("No 'buffering' tag specified\n"));
  VelmN_socket* s = p.upcall.take();
  ASSERT_NE(s, nullptr);
  carries(c, s);
  s->destroy();
  c->destroy();
}

// A caller that keeps no end gets the channel's id back, and the end is let go at once.
TEST_F(ChannelAddressTest, AnOpenWithoutAPlaceForTheEndAnswersItsIdAndLetsTheEndGo) {
  Pair p;
  ASSERT_NO_FATAL_FAILURE(p.start());
  const int id = p.lib->open_velmn_socket_safe("no-buffer;velm:0;app:AT_ADMIN_UI", nullptr);
  EXPECT_GT(id, 0);
  VelmN_socket* s = p.upcall.take();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->id() > 0, true);
  s->destroy();
}

// A channel back through the in-memory end a request names: it reaches the same upcall server
// on the system's side, and once that end lost its channel the request is refused.
TEST_F(ChannelAddressTest, ReverseByHandleOpensAChannelBackUntilTheEndLostItsChannel) {
  Pair p;
  ASSERT_NO_FATAL_FAILURE(p.start());
  VelmN_socket* first = nullptr;
  ASSERT_GE(p.lib->open_velmn_socket_safe("no-buffer;velm:0;app:AT_ADMIN_UI", &first), 0);
  VelmN_socket* first_far = p.upcall.take();
  ASSERT_NE(first_far, nullptr);
  carries(first, first_far);

  const std::string back = "buffer;reverse:handle:" + std::to_string(first->id());
  VelmN_socket* again = nullptr;
  ASSERT_GE(p.lib->open_velmn_socket_safe(back, &again), 0);
  VelmN_socket* again_far = p.upcall.take();
  ASSERT_NE(again_far, nullptr);
  carries(again, again_far);
  carries(again_far, again);

  first_far->destroy();
  char b;
  EXPECT_THROW(first->recv(&b, 1), VelmN_Socket_Error);  // the channel is gone
  clear_log();
  VelmN_socket* none = nullptr;
  EXPECT_EQ(p.lib->open_velmn_socket_safe(back, &none), -10057);
  // The end without a channel is refused, whether it is still a handle of the server or not.
  EXPECT_TRUE(has("new_VelmN_ctx, Cannot find original handle for request '" + next_hops(back) + "'\n") ||
              has("new_VelmN_ctx, '" + next_hops(back) + "' - ctx doesn't exist\n"))
      << log_text();
  again_far->destroy();
  again->destroy();
  first->destroy();
}

// The system opens a channel to a port on the library's machine; the program there asks, by its
// connection's two endpoints, for a channel back through that tunnel. The end this side opened is
// found by what the program sees from its far end; once the channel is gone the request fails.
TEST_F(ChannelAddressTest, ReverseByEndpointFindsTheConnectionThisSideOpened) {
  Pair p;
  ASSERT_NO_FATAL_FAILURE(p.start());
  std::uint16_t sink_port = 0;
  int sink_listen = listen_loopback(&sink_port);
  VelmN_socket* from_sys = nullptr;
  ASSERT_GE(p.sys->open_velmn_socket_safe("no-buffer;adminui:unknown_user;port:" + std::to_string(sink_port), &from_sys), 0);
  int program = accept_bounded(sink_listen);
  ASSERT_GE(program, 0);
  from_sys->send("in", 2);
  char two[2] = {};
  ASSERT_EQ(::recv(program, two, 2, MSG_WAITALL), 2);

  const std::string request = "buffer;reverse:endpoint:local:127.0.0.1:" + std::to_string(port_of(program, false)) +
                              ":peer:127.0.0.1:" + std::to_string(port_of(program, true));
  VelmN_socket* back = nullptr;
  ASSERT_GE(p.lib->open_velmn_socket_safe(request, &back), 0) << log_text();
  VelmN_socket* back_far = p.upcall.take();
  ASSERT_NE(back_far, nullptr);
  carries(back, back_far);
  back_far->destroy();
  back->destroy();

  // The far end of the first channel goes: the connection's channel is closed.
  from_sys->destroy();
  char b;
  EXPECT_EQ(::recv(program, &b, 1, 0), 0);
  clear_log();
  VelmN_socket* none = nullptr;
  const int r = p.lib->open_velmn_socket_safe(request, &none);
  EXPECT_EQ(r, -10057);
  const std::string address = next_hops(request);
  EXPECT_TRUE(has("new_VelmN_ctx, Cannot find original handle for request '" + address + "'\n") ||
              has("new_VelmN_ctx, '" + address + "' - original connection is closed\n"))
      << log_text();
  ::close(program);
  ::close(sink_listen);
}

// What a peer's open names on this side, when it cannot be served: a refusal, and its reason.
TEST_F(ChannelAddressTest, IncomingOpensThatNameNothingServedAreRefused) {
  Peer_Tunnel pt;
  ASSERT_NO_FATAL_FAILURE(pt.start());
  struct Case {
    const char* addressee;
    const char* line;
  } cases[] = {
      {"app:AT_DATAMANAGER", "app2ep() function is not provided\n"},
      {"app:AT_NO_SUCH_APP", "Unsupported local connector requested 'app:AT_NO_SUCH_APP'. Unknown APP\n"},
      {"reverse:channel:77", "new_VelmN_local_req, Invalid requested 'reverse:channel:77'. Unknown channel 77\n"},
      {"printer:1", "Unsupported local connector requested 'printer:1'. Unknown Type\n"},
  };
  std::uint32_t sender = 30;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.addressee);
    clear_log();
    t_msg_channel_open o{++sender, 32768, 4128, const_cast<char*>(c.addressee)};
    pt.peer.send(TL_MSG_CHANNEL_OPEN, xdr_t_msg_channel_open, &o);
    auto f = pt.peer.frame();
    ASSERT_EQ(type_of(f), TL_MSG_CHANNEL_OPEN_FAILURE);
    EXPECT_TRUE(logged(c.line)) << log_text();
  }
  EXPECT_TRUE(pt.lib->handle_exists_safe(pt.id));
  pt.lib.reset();
}

}  // namespace
