// The tunnel against an outside TLS implementation: the openssl command-line server and client
// on loopback, with the tunnel's protocol version and anonymous cipher. The command runs with the
// distribution's libssl3 that scripts/setup unpacks (VELM_PEER_OPENSSL_LIBDIR), else with the
// machine's own library; a machine where neither offers the suite fails the tests.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "TunnelTestPeer.h"
#include "VelmN_Messages.h"
#include "esl/ESL_Object_Manager.h"
#include "velmnet/SSL_Socket.h"
#include "velmnet/VelmN_Frame.h"
#include "velmnet/VelmN_Server.h"
#include "velmnet/VelmN_Tunnel.h"

namespace {

constexpr std::uint32_t LOOPBACK = 0x7F000001;

std::string hello_frame(const char* name) {
  t_msg_global_request m{};
  m.request_type = TL_GREQUEST_HELLO;
  m.my_hop = const_cast<char*>(name);
  unsigned char buf[VELMN_FRAME_MAX];
  std::uint32_t n = velmn_encode_frame(buf, TL_MSG_GLOBAL_REQUEST, xdr_t_msg_global_request, &m);
  return std::string(reinterpret_cast<char*>(buf), n);
}

const char* const kCipher = "ADH-AES256-SHA@SECLEVEL=0";

// Whether `prefix` followed by "openssl" offers the tunnel's suite at TLS 1.0.
bool offers_suite(const std::string& prefix) {
  const std::string probe = prefix + "openssl ciphers -s -tls1 'ADH-AES256-SHA:@SECLEVEL=0' 2>/dev/null | grep -q ADH-AES256-SHA";
  return std::system(probe.c_str()) == 0;
}

// The peer's command line up to "openssl": the unpacked library's folder on that command's
// library path alone, or nothing for the machine's own. Empty with `why` set when neither will do.
struct Peer_Command {
  std::vector<std::string> prefix;
  std::string library;  // where its libssl comes from, for the failure message
  std::string why;
};

Peer_Command peer_command() {
  Peer_Command p;
  if (std::system("command -v openssl >/dev/null 2>&1") != 0) {
    p.why = "no openssl command (package openssl; scripts/setup installs it)";
    return p;
  }
  const char* dir = std::getenv("VELM_PEER_OPENSSL_LIBDIR");
  if (dir && *dir && std::string(dir).find('\'') == std::string::npos) {
    const std::string env = std::string("LD_LIBRARY_PATH=") + dir;
    if (offers_suite("env '" + env + "' ")) {
      p.prefix = {"env", env, "openssl"};
      p.library = dir;
      return p;
    }
  }
  if (offers_suite("")) {
    p.prefix = {"openssl"};
    p.library = "the machine's libssl";
    return p;
  }
  p.why = std::string("neither the machine's openssl nor the one with ") +
          (dir && *dir ? dir : "VELM_PEER_OPENSSL_LIBDIR (unset)") +
          " offers ADH-AES256-SHA at TLS 1.0 (scripts/setup unpacks the distribution's libssl3 there)";
  return p;
}

std::vector<std::string> command(const Peer_Command& peer, std::vector<std::string> args) {
  std::vector<std::string> all{"timeout", "30"};
  all.insert(all.end(), peer.prefix.begin(), peer.prefix.end());
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

class OpensslPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    peer_ = peer_command();
    ASSERT_FALSE(peer_.prefix.empty()) << peer_.why;
    ssl_socket_init();
  }
  Peer_Command peer_;
  void TearDown() override {
    velmn_notify_shutdown();
    EXPECT_EQ(VelmN_Handle_ID_Factory::instance().in_use(), 0u);
  }
};

TEST_F(OpensslPeer, TunnelConnectsToOpensslServer) {
  std::uint16_t port = tunnel_test::free_port();
  tunnel_test::Child server(command(peer_, {"s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-tls1", "-cipher",
                                kCipher, "-nocert", "-groups", "ffdhe2048", "-quiet"}));
  ASSERT_GT(server.pid, 0);
  auto lib = std::make_unique<VelmN_Server>("adminui:unknown_user", 100, nullptr, nullptr, 60000, 250000);
  std::int32_t id = -1;
  for (int i = 0; i < 100 && id < 0; ++i) {
    id = lib->new_VelmN_tunnel_safe("velm:0", {LOOPBACK, port}, 30000, nullptr);
    if (id < 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_GE(id, 0);
  // Our HELLO reaches the server through TLS; the server's HELLO makes the tunnel active.
  EXPECT_TRUE(server.wait_output(hello_frame("adminui:unknown_user")));
  std::string hello = hello_frame("velm:0");
  server.write(hello.data(), hello.size());
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (lib->pending_count() != 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(lib->pending_count(), 0u);
  EXPECT_TRUE(lib->handle_exists_safe(id));
  lib.reset();
}

TEST_F(OpensslPeer, OpensslClientConnectsToAcceptingSide) {
  auto sys = std::make_unique<VelmN_Server>("velm:0", 100, nullptr, nullptr, 60000, 250000);
  sys->set_bind_address(LOOPBACK);
  std::uint16_t port = 0;
  ASSERT_GE(sys->new_VelmN_tunnel_acceptor_safe(0, 100, &port), 0);
  tunnel_test::Child client(command(peer_, {"s_client", "-connect", "127.0.0.1:" + std::to_string(port), "-tls1", "-cipher",
                                kCipher, "-quiet"}));
  ASSERT_GT(client.pid, 0);
  // The accepting side speaks first: its HELLO arrives without the client sending anything.
  EXPECT_TRUE(client.wait_output(hello_frame("velm:0")));
  std::string hello = hello_frame("adminui:unknown_user");
  client.write(hello.data(), hello.size());
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (sys->stats()->tunnels.load() != 1 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(sys->stats()->tunnels.load(), 1);
  sys.reset();
}

class Esl_Environment : public ::testing::Environment {
 public:
  void SetUp() override { ESL_Object_Manager::startup(); }
  void TearDown() override { ESL_Object_Manager::shutdown(); }
};
const auto* const esl_env = ::testing::AddGlobalTestEnvironment(new Esl_Environment);

}  // namespace
