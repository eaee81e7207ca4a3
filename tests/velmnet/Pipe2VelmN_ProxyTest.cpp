// The local socket proxy without a system: where its socket lives, who may use it, clients that
// get no channel, and (against a bare peer that a test drives frame by frame) a channel's end.
#include "TempFolder.h"
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TunnelTestPeer.h"
#include "LogCapture.h"
#include "esl/ESL_Singleton.h"
#include "velmnet/Pipe2VelmN_Proxy.h"
#include "velmnet/VelmN_Server.h"
#include "ScopedEnv.h"

namespace {

const auto* const env = ::testing::AddGlobalTestEnvironment(new log_capture::Capture_Environment);

class PipeProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string t_template = TempTemplate("velm-pipe-test-XXXXXX");
    char* t = t_template.data();
    dir_ = ::mkdtemp(t);
    env_.emplace("XDG_RUNTIME_DIR", dir_);
  }
  void TearDown() override {
    env_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string dir_;
  std::optional<ScopedEnv> env_;
};

int connect_to(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  std::strncpy(sa.sun_path, path.c_str(), sizeof sa.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool closed_within(int fd, int ms) {
  for (int i = 0; i < ms / 10; ++i) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10) <= 0) continue;
    char b[16];
    if (::recv(fd, b, sizeof b, 0) <= 0) return true;
  }
  return false;
}

TEST_F(PipeProxyTest, SocketInAPrivateFolderNamedAfterTheSystem) {
  PipeVelmN_Proxy* p = pipe2velmn_proxy_create("velm:0;port:3306", "admproxy10.1.2.3");
  EXPECT_EQ(p->path(), dir_ + "/velm/admproxy10.1.2.3");
  struct stat st{};
  ASSERT_EQ(::stat((dir_ + "/velm").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat(p->path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_uid, ::getuid());
  // A second proxy for the same system replaces the socket left behind.
  pipe2velmn_proxy_close(p);
  EXPECT_NE(::access((dir_ + "/velm/admproxy10.1.2.3").c_str(), F_OK), 0);
  pipe2velmn_proxy_close(nullptr);
}

TEST_F(PipeProxyTest, UnsafeFoldersAndNamesAreRefused) {
  ASSERT_EQ(::mkdir((dir_ + "/velm").c_str(), 0755), 0);
  EXPECT_THROW(pipe2velmn_proxy_create("velm:0;port:3306", "admproxy1"), ESL_Exception);
  ::chmod((dir_ + "/velm").c_str(), 0700);
  // Something that is not a socket at the path is left alone.
  { std::ofstream(dir_ + "/velm/admproxy1") << "keep"; }
  EXPECT_THROW(pipe2velmn_proxy_create("velm:0;port:3306", "admproxy1"), ESL_Exception);
  EXPECT_EQ(std::filesystem::file_size(dir_ + "/velm/admproxy1"), 4u);
  for (const char* name : {"", ".", "..", "a/b", "../admproxy"})
    EXPECT_EQ(pipe2velmn_proxy_try_create("velm:0;port:3306", name), nullptr) << name;
}

// A socket that another running program serves is not taken from it; a stale one is replaced.
TEST_F(PipeProxyTest, ALiveSocketIsKeptAStaleOneReplaced) {
  velmn_pipe_dir();
  {
    std::unique_ptr<PipeVelmN_Proxy> first(pipe2velmn_proxy_create("velm:0;port:3306", "admproxy2"));
    EXPECT_THROW(pipe2velmn_proxy_create("velm:0;port:3306", "admproxy2"), ESL_Exception);
    EXPECT_EQ(pipe2velmn_proxy_try_create("velm:0;port:3306", "admproxy2"), nullptr);
    const int fd = connect_to(first->path());
    EXPECT_GE(fd, 0) << "the first program's socket still answers";
    if (fd >= 0) ::close(fd);
  }
  {
    const int stale = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    const std::string path = dir_ + "/velm/admproxy3";
    std::strncpy(sa.sun_path, path.c_str(), sizeof sa.sun_path - 1);
    ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ::close(stale);  // bound, never listened: what a program that ended leaves behind
    std::unique_ptr<PipeVelmN_Proxy> p(pipe2velmn_proxy_create("velm:0;port:3306", "admproxy3"));
    const int fd = connect_to(p->path());
    EXPECT_GE(fd, 0);
    if (fd >= 0) ::close(fd);
  }
}

// No runtime folder given, or one that does not exist: the replacement in /tmp, private.
TEST_F(PipeProxyTest, FallbackFolderWithoutRuntimeDir) {
  for (const std::string& runtime : {std::string(), dir_ + "/missing"}) {
    env_.emplace("XDG_RUNTIME_DIR", runtime);
    std::string d = velmn_pipe_dir();
    EXPECT_EQ(d, "/tmp/velm-" + std::to_string(::getuid())) << runtime;
    struct stat st{};
    ASSERT_EQ(::lstat(d.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_NE(::access((dir_ + "/missing").c_str(), F_OK), 0) << "no runtime folder is made";
  }
}

// With the tunnel down each client is disconnected at once; the line that says why is of level
// 0 and names the request: the buffering tag, a semicolon and the channel address.
TEST_F(PipeProxyTest, ClientsWithoutATunnelAreDisconnectedAtOnce) {
  ESL_Debug_Group& log = *ESL_Singleton<__ESL_pipe2velmn_debug_group>::instance();
  const ESL_Debug_Settings before = log.settings();
  ESL_Debug_Settings level0 = before;
  level0.max_level = 0;
  log.set_settings(level0);
  log_capture::clear_log();
  VelmN_Server srv("adminui:unknown_user", 10, nullptr, nullptr, 60000, 250000);
  std::unique_ptr<PipeVelmN_Proxy> p(pipe2velmn_proxy_create("velm:0;port:3306", "admproxy127.0.0.9"));
  for (int i = 0; i < 3; ++i) {
    int fd = connect_to(p->path());
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(closed_within(fd, 5000));
    ::close(fd);
  }
  EXPECT_EQ(p->client_count(), 0u);
  log.set_settings(before);
  const std::string text = log_capture::log_text();
  const std::string line = "Failed to establish connection to no-buffer;velm:0;port:3306, error: -";
  const std::size_t at = text.find(line);
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(text[at + line.size()]))) << text.substr(at);
}

// The peer sends the channel's last bytes and its close in one record: the tunnel takes both in
// one pass, so the proxy learns of the close before it has passed on any of the bytes. The client
// still gets every one of them, and then the end of its stream.
TEST_F(PipeProxyTest, BytesTheChannelDeliveredBeforeItClosedReachTheClient) {
  using namespace tunnel_test;
  ssl_socket_init();
  Peer_Tunnel pt{0x7FA80001u};  // 127.0.168.1, this test's own
  pt.start();
  std::unique_ptr<PipeVelmN_Proxy> proxy(pipe2velmn_proxy_create("velm:0;port:3306", "admproxy127.0.168.1"));
  const int fd = connect_to(proxy->path());
  ASSERT_GE(fd, 0);
  std::vector<unsigned char> f;
  do f = pt.peer.frame();
  while (type_of(f) == TL_MSG_GLOBAL_REQUEST);
  ASSERT_EQ(type_of(f), TL_MSG_CHANNEL_OPEN) << "the proxy opened no channel for its client";
  t_msg_channel_open open{};
  velmn_decode_body(f.data() + 4, static_cast<std::uint32_t>(f.size() - 4), xdr_t_msg_channel_open, &open);
  const std::uint32_t local = open.sender_channel;
  EXPECT_STREQ(open.channel_addressee, "port:3306");
  t_msg_channel_open_Free(&open);
  t_msg_channel_open_confirm conf{local, 77, VELMN_WINDOW, 4128};
  pt.peer.send(TL_MSG_CHANNEL_OPEN_CONFIRMATION, xdr_t_msg_channel_open_confirm, &conf);

  std::string payload(12000, '\0');
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = char(i * 7 + i / 251);
  std::vector<unsigned char> record;
  for (std::size_t off = 0; off < payload.size(); off += 4000) {
    unsigned char head[8];
    velmn_encode_data_header(head, local, 4000);
    record.insert(record.end(), head, head + 8);
    record.insert(record.end(), payload.begin() + off, payload.begin() + off + 4000);
  }
  unsigned char close_frame[VELMN_FRAME_MAX];
  t_msg_channel_close close{local};
  const std::uint32_t n = velmn_encode_frame(close_frame, TL_MSG_CHANNEL_CLOSE, xdr_t_msg_channel_close, &close);
  record.insert(record.end(), close_frame, close_frame + n);
  ASSERT_LT(record.size(), std::size_t(VELMN_TLS_RECORD_MAX));
  pt.peer.write(record.data(), record.size());

  std::string got;
  bool ended = false;
  ASSERT_TRUE(wait_for([&] {
    char b[4096];
    for (;;) {
      const ssize_t r = ::recv(fd, b, sizeof b, MSG_DONTWAIT);
      if (r > 0) {
        got.append(b, std::size_t(r));
        continue;
      }
      ended = r == 0;
      return ended;
    }
  }, 60000)) << "the client's stream did not end; it got " << got.size() << " bytes, the proxy has "
              << proxy->client_count() << " clients";
  EXPECT_EQ(got.size(), payload.size());
  EXPECT_TRUE(got == payload);
  EXPECT_TRUE(wait_for([&] { return proxy->client_count() == 0; }, 60000));
  ::close(fd);
}

}  // namespace
