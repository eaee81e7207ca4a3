// The TLS socket's results when the peer's TCP connection goes away, its suite, and what it says
// when the TLS library lacks the suite: real TLS on loopback.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "../support/WaitFor.h"
#include "esl/ESL_String.h"
#include "velmnet/SSL_Socket.h"

namespace {

// A connected pair of TLS sockets on 127.0.0.1 with the handshake done and one byte passed.
struct TlsPair {
  std::unique_ptr<SSL_Socket> client, server;
  int server_fd = -1;

  TlsPair() {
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
    server_fd = ::accept(lfd, nullptr, nullptr);
    ::close(lfd);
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

}  // namespace
