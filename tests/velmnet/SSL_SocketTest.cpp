// The TLS socket's results when the peer's TCP connection goes away or closes TLS, its writes
// that TLS asks to repeat, its suite and cipher line, and what it says and logs when the TLS
// library lacks the suite: real TLS on loopback.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "../support/WaitFor.h"
#include "LogCapture.h"
#include "esl/ESL_String.h"
#include "velmnet/SSL_Socket.h"
#include "velmnet/VelmN_Debug.h"

namespace {

const auto* const env = ::testing::AddGlobalTestEnvironment(new log_capture::Capture_Environment);

// The TLS group's lines up to `level` while it lives.
struct Ssl_Log_Level {
  ESL_Debug_Settings before = velmn_dbg_ssl().settings();
  explicit Ssl_Log_Level(int level) {
    ESL_Debug_Settings s = before;
    s.max_level = level;
    velmn_dbg_ssl().set_settings(s);
    log_capture::clear_log();
  }
  ~Ssl_Log_Level() { velmn_dbg_ssl().set_settings(before); }
};

std::size_t occurrences(const std::string& text, const std::string& line) {
  std::size_t n = 0;
  for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

// Bytes waiting to be read on a socket.
int queued_input(int fd) {
  int n = 0;
  ::ioctl(fd, FIONREAD, &n);
  return n;
}

// A connected pair of loopback TCP sockets: {client, server}.
std::pair<int, int> tcp_pair() {
  int lfd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::bind(lfd, reinterpret_cast<sockaddr*>(&sin), sizeof sin), 0);
  socklen_t len = sizeof sin;
  ::getsockname(lfd, reinterpret_cast<sockaddr*>(&sin), &len);
  EXPECT_EQ(::listen(lfd, 1), 0);
  int cfd = ::socket(AF_INET, SOCK_STREAM, 0);
  EXPECT_EQ(::connect(cfd, reinterpret_cast<sockaddr*>(&sin), sizeof sin), 0);
  int sfd = ::accept(lfd, nullptr, nullptr);
  ::close(lfd);
  return {cfd, sfd};
}

// A connected pair of TLS sockets on 127.0.0.1 with the handshake done and one byte passed.
struct TlsPair {
  std::unique_ptr<SSL_Socket> client, server;
  int server_fd = -1;

  TlsPair() {
    auto [cfd, sfd] = tcp_pair();
    server_fd = sfd;
    client = std::make_unique<SSL_Socket>(cfd, false);
    server = std::make_unique<SSL_Socket>(server_fd, true);
  }

  // Drives both ends until the server has read the client's byte.
  bool exchange() {
    char c = 'x', got = 0;
    bool sent = false;
    return wait_for([&] {
      if (!sent) sent = client->write(&c, 1) == 1;
      else client->read(&got, 1);  // lets the client take the server's last handshake records
      return server->read(&got, 1) == 1 && got == 'x';
    });
  }

  // Waits until the client's socket reports input or a failure.
  bool client_readable() {
    pollfd p{client->fd(), POLLIN, 0};
    return ::poll(&p, 1, 10000) == 1;
  }
};

struct DropCase {
  const char* name;
  bool reset;  // the peer aborts (RST) instead of closing in order (FIN)
  int expected;
};

class TlsPeerDrop : public ::testing::TestWithParam<DropCase> {
 protected:
  void SetUp() override { ssl_socket_init(); }
};

TEST_P(TlsPeerDrop, ReadAnswersANegatedWinsockCode) {
  TlsPair p;
  ASSERT_TRUE(p.exchange());
  if (GetParam().reset) {
    linger l{1, 0};
    ASSERT_EQ(::setsockopt(p.server_fd, SOL_SOCKET, SO_LINGER, &l, sizeof l), 0);
  }
  p.server.reset();  // no TLS close alert: the TCP connection just goes
  ASSERT_TRUE(p.client_readable());
  char buf[16];
  int r = -11;
  ASSERT_TRUE(wait_for([&] { return (r = p.client->read(buf, sizeof buf)) != -11; }));
  EXPECT_EQ(r, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Drops, TlsPeerDrop,
    ::testing::Values(DropCase{"OrderlyTcpClose", false, -10057},  // WSAENOTCONN: gone
                      DropCase{"Reset", true, -10054}),           // WSAECONNRESET, not -ECONNRESET
    [](const ::testing::TestParamInfo<DropCase>& i) { return std::string(i.param.name); });

// A failed call whose error queue holds an error answers minus that error: a system error by the
// socket layer's number (retryable ones -11), a TLS library error by its own code.
TEST(TlsQueuedError, AnswersMinusTheQueuedError) {
  // The errors as the library queues them.
  const auto queued = [](int lib, int reason) {
    ERR_clear_error();
    ERR_raise(lib, reason);
    return ERR_get_error();
  };
  EXPECT_EQ(ssl_queued_error_result(queued(ERR_LIB_SYS, ECONNRESET)), -10054);
  EXPECT_EQ(ssl_queued_error_result(queued(ERR_LIB_SYS, EPIPE)), -10054);
  EXPECT_EQ(ssl_queued_error_result(queued(ERR_LIB_SYS, EAGAIN)), -11);
  EXPECT_EQ(ssl_queued_error_result(queued(ERR_LIB_SYS, EINTR)), -11);
  const unsigned long tls = queued(ERR_LIB_SSL, SSL_R_WRONG_VERSION_NUMBER);
  EXPECT_EQ(ssl_queued_error_result(tls), -int(tls & 0x7FFFFFFFul));
  EXPECT_LT(ssl_queued_error_result(tls), 0);
}

// The connection speaks the one suite and protocol the system speaks.
TEST(TlsSuite, APairAgreesOnTheAnonymousSuiteAtTls10) {
  ASSERT_NE(ssl_socket_init(), nullptr);
  EXPECT_EQ(ssl_socket_init_error(), "");
  TlsPair p;
  ASSERT_TRUE(p.exchange());
  EXPECT_EQ(p.client->cipher_name(), "ADH-AES256-SHA");
  EXPECT_EQ(p.server->cipher_name(), "ADH-AES256-SHA");
}

// A write that started the handshake waits for the peer's records; when a read takes in the
// records that end it, the write no longer waits for input: the tunnel writes its queued frame
// at once instead of waiting for input a peer waiting for that frame never sends.
TEST(TlsHandshake, AReadThatEndsTheHandshakeFreesTheWaitingWrite) {
  ASSERT_NE(ssl_socket_init(), nullptr);
  TlsPair p;
  const char hello[] = "hello";
  char buf[16];
  // The client writes (and so drives its half) until the server has ended its part; the
  // server's last records then wait, unread, for the client.
  ASSERT_TRUE(wait_for([&] {
    EXPECT_EQ(p.client->write(hello, 5), -11);
    EXPECT_EQ(p.server->read(buf, sizeof buf), -11);
    return p.server->handshake_done();
  }));
  EXPECT_TRUE(p.client->write_wants_read());
  ASSERT_TRUE(wait_for([&] {
    EXPECT_EQ(p.client->read(buf, sizeof buf), -11);
    return p.client->handshake_done();
  }));
  EXPECT_FALSE(p.client->write_wants_read());
  EXPECT_EQ(p.client->write(hello, 5), 5);
  int n = -11;
  ASSERT_TRUE(wait_for([&] { return (n = p.server->read(buf, sizeof buf)) != -11; }));
  EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "hello");
}

// The later cases of the binary find the tunnel's context again, whatever a case left.
class TlsSuiteRefused : public ::testing::Test {
 protected:
  void TearDown() override { ssl_socket_init(); }
};

// A library without the suite: one line that names the suite, the protocol and the library's own
// refusal; no context is left, a connection fails with the same line, and the tunnel's suite
// brings the context back.
TEST_F(TlsSuiteRefused, ALibraryWithoutTheSuiteSaysSoInOneLine) {
  const std::string head = "the TLS library offers no anonymous Diffie-Hellman suite (ADH-NO-SUCH, TLS 1.0): ";
  std::string made;
  try {
    SSL_CTX_free(ssl_socket_make_ctx("ADH-NO-SUCH"));
  } catch (const ESL_Exception& e) {
    made = e.what();
  }
  EXPECT_EQ(made.rfind(head, 0), 0u) << made;
  EXPECT_NE(made.find(OpenSSL_version(OPENSSL_VERSION)), std::string::npos) << made;
  EXPECT_EQ(made.rfind(head + "SSL_CTX_set_cipher_list failed (", 0), 0u) << made;
  EXPECT_NE(made.find(": error:"), std::string::npos) << made;
  EXPECT_NE(made.find("no cipher match"), std::string::npos) << made;
  EXPECT_EQ(made.find('\n'), std::string::npos) << made;
  // An error some earlier call left in the queue is not taken for the refusal's.
  ERR_raise(ERR_LIB_SYS, ECONNRESET);
  std::string again;
  try {
    SSL_CTX_free(ssl_socket_make_ctx("ADH-NO-SUCH"));
  } catch (const ESL_Exception& e) {
    again = e.what();
  }
  EXPECT_EQ(again, made);

  // The refusal logs the library's error queue at level 0, then the step's text, and leaves the
  // queue empty.
  {
    Ssl_Log_Level quiet(0);
    EXPECT_THROW(SSL_CTX_free(ssl_socket_make_ctx("ADH-NO-SUCH")), ESL_Exception);
    EXPECT_EQ(ERR_peek_error(), 0ul);
    const std::string text = log_capture::log_text();
    const std::size_t queue = text.find(" error: error:");
    ASSERT_NE(queue, std::string::npos) << text;
    EXPECT_NE(text.find("no cipher match", queue), std::string::npos) << text;
    const std::size_t step = text.find("create_CTX_inst: " + made + "\n");
    EXPECT_NE(step, std::string::npos) << text;
    EXPECT_LT(queue, step) << text;
  }

  EXPECT_THROW(ssl_socket_init_suite("ADH-NO-SUCH"), ESL_Exception);
  EXPECT_EQ(ssl_socket_ctx(), nullptr);
  EXPECT_EQ(ssl_socket_init_error(), made);
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  std::string connecting;
  try {
    SSL_Socket s(sv[0], false);  // closes sv[0] when it fails
  } catch (const ESL_Exception& e) {
    connecting = e.what();
  }
  ::close(sv[1]);
  EXPECT_EQ(connecting, made);

  ASSERT_NE(ssl_socket_init(), nullptr);
  EXPECT_EQ(ssl_socket_init_error(), "");
  TlsPair p;
  EXPECT_TRUE(p.exchange());
}

// Each end logs the negotiated cipher once, when its handshake is over, however many reads and
// writes follow.
TEST(TlsCipherLine, LoggedOncePerConnectionAfterTheHandshake) {
  ASSERT_NE(ssl_socket_init(), nullptr);
  Ssl_Log_Level detailed(2);
  TlsPair p;
  const std::string client_line = "SSL." + std::to_string(p.client->fd()) + ", SSL using ADH-AES256-SHA\n";
  const std::string server_line = "SSL." + std::to_string(p.server_fd) + ", SSL using ADH-AES256-SHA\n";
  char c = 'x';
  EXPECT_EQ(p.client->write(&c, 1), -11);  // the handshake has only begun
  EXPECT_EQ(occurrences(log_capture::log_text(), "SSL using"), 0u);
  ASSERT_TRUE(p.exchange());
  char buf[16];
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(p.client->write("abc", 3), 3);
    int n = -11;
    ASSERT_TRUE(wait_for([&] { return (n = p.server->read(buf, sizeof buf)) != -11; }));
    EXPECT_EQ(n, 3);
    EXPECT_EQ(p.server->write("de", 2), 2);
    ASSERT_TRUE(wait_for([&] { return (n = p.client->read(buf, sizeof buf)) != -11; }));
    EXPECT_EQ(n, 2);
  }
  const std::string text = log_capture::log_text();
  EXPECT_EQ(occurrences(text, client_line), 1u) << text;
  EXPECT_EQ(occurrences(text, server_line), 1u) << text;
}

// A write of no bytes answers 0 and sends nothing: before the handshake it does not start it.
TEST(TlsWrite, AWriteOfNoBytesLeavesTlsAlone) {
  ASSERT_NE(ssl_socket_init(), nullptr);
  TlsPair p;
  char c = 'x';
  EXPECT_EQ(p.client->write(&c, 0), 0);
  EXPECT_FALSE(p.client->write_wants_read());
  EXPECT_EQ(queued_input(p.server_fd), 0) << "a zero-length write sent a handshake record";
  EXPECT_EQ(p.client->write(&c, 1), -11);  // a real write starts the handshake
  EXPECT_TRUE(wait_for([&] { return queued_input(p.server_fd) > 0; }));
  ASSERT_TRUE(p.exchange());
  EXPECT_EQ(p.client->write(&c, 0), 0);
}

// A write that TLS refuses because the socket is full is repeated with its length, whatever the
// caller offers next; once it went through, any size may be offered again. The peer receives the
// stream unchanged.
TEST(TlsWrite, ARefusedWriteIsRepeatedWithTheSameLength) {
  ASSERT_NE(ssl_socket_init(), nullptr);
  TlsPair p;
  ASSERT_TRUE(p.exchange());
  std::string stream(32u << 20, '\0');
  for (std::size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  std::string got;
  const auto drain = [&] {
    char buf[65536];
    int n;
    while ((n = p.server->read(buf, sizeof buf)) > 0) got.append(buf, std::size_t(n));
  };
  std::size_t sent = 0;
  constexpr std::uint32_t kBlock = 16384;
  int r = 0;
  // Nobody reads: the socket fills until TLS refuses a write.
  while ((r = p.client->write(stream.data() + sent, kBlock)) > 0) {
    sent += std::size_t(r);
    ASSERT_LT(sent + 2 * kBlock, stream.size()) << "the socket never filled";
  }
  ASSERT_EQ(r, -11);
  // Offered more while it is still blocked: still refused, and no failure.
  EXPECT_EQ(p.client->write(stream.data() + sent, kBlock + 1000), -11);
  // The peer reads; the repeated write goes through with the refused length, not the larger one.
  ASSERT_TRUE(wait_for([&] {
    drain();
    return (r = p.client->write(stream.data() + sent, kBlock + 1000)) != -11;
  }));
  EXPECT_GT(r, 0);
  EXPECT_LE(r, int(kBlock));
  sent += std::size_t(r > 0 ? r : 0);
  // Any size again, smaller ones too.
  for (std::uint32_t size : {5000u, 3u}) {
    ASSERT_TRUE(wait_for([&] {
      drain();
      return (r = p.client->write(stream.data() + sent, size)) != -11;
    }));
    EXPECT_EQ(r, int(size));
    sent += std::size_t(r > 0 ? r : 0);
  }
  ASSERT_TRUE(wait_for([&] {
    drain();
    return got.size() >= sent;
  }));
  EXPECT_TRUE(got == stream.substr(0, sent)) << "the peer's stream differs from what was written";
}

// A peer that closes TLS properly: the read answers 0 and the TCP connection is shut down in both
// directions (the peer sees the end of the stream, this end can no longer send).
TEST(TlsClose, APeerThatClosesTlsEndsTheReadWithZeroAndShutsTcpDown) {
  SSL_CTX* ctx = ssl_socket_init();
  ASSERT_NE(ctx, nullptr);
  auto [cfd, sfd] = tcp_pair();
  SSL_Socket client(cfd, false);
  velmn_prepare_socket(sfd);
  SSL* peer = SSL_new(ctx);
  ASSERT_NE(peer, nullptr);
  SSL_set_fd(peer, sfd);
  SSL_set_accept_state(peer);
  char c = 'x', got = 0;
  bool sent = false;
  ASSERT_TRUE(wait_for([&] {
    if (!sent) sent = client.write(&c, 1) == 1;
    else client.read(&got, 1);
    return SSL_read(peer, &got, 1) == 1;
  }));
  EXPECT_EQ(got, 'x');
  EXPECT_EQ(SSL_shutdown(peer), 0);  // the close alert is sent
  char buf[16];
  int r = -11;
  ASSERT_TRUE(wait_for([&] { return (r = client.read(buf, sizeof buf)) != -11; }));
  EXPECT_EQ(r, 0);
  pollfd pf{sfd, POLLIN, 0};
  ASSERT_EQ(::poll(&pf, 1, 10000), 1);
  EXPECT_EQ(::recv(sfd, buf, sizeof buf, 0), 0) << "the peer did not see the end of the stream";
  errno = 0;
  EXPECT_EQ(::send(client.fd(), "y", 1, MSG_NOSIGNAL), -1);
  EXPECT_EQ(errno, EPIPE);
  SSL_free(peer);
  ::close(sfd);
}

}  // namespace
