// The TLS socket's results when the peer's TCP connection goes away: real TLS on loopback.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include "../support/WaitFor.h"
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

}  // namespace
