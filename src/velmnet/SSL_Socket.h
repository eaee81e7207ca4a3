// The TLS layer of a tunnel: a non-blocking TCP socket with a TLS 1.0 connection on top, using
// anonymous Diffie-Hellman, in the client or the server role.
//
// All connections share one TLS context owned by this module, created by ssl_socket_init and
// freed by ssl_socket_fini. The context is the tunnel's own: what it allows (TLS 1.0, security
// level 0, the anonymous cipher the peer speaks) applies to nothing else in the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

struct VelmN_Peer_Address {
  std::uint32_t address = 0;  // IPv4, host order
  std::uint16_t port = 0;
};

// Creates the shared context (idempotent; a second call after ssl_socket_fini creates it
// again). Returns it; throws ESL_Exception when it cannot be made, with one line saying what the
// TLS library lacks ("the TLS library offers no anonymous Diffie-Hellman suite (...)").
SSL_CTX* ssl_socket_init();
// For tests of a library that lacks a suite: replaces the shared context with one for `suite` (a
// library that lacks it leaves none, and ssl_socket_init_error() says why, as ssl_socket_init does).
SSL_CTX* ssl_socket_init_suite(const char* suite);
// A new context of the tunnel's kind (TLS 1.0, security level 0, the ffdhe2048 group) for
// `suite`; throws as ssl_socket_init does ("the TLS library cannot make a TLS context: ..." when
// the library makes none at all). The caller frees it.
SSL_CTX* ssl_socket_make_ctx(const char* suite);
// Why the last ssl_socket_init could not make the shared context; empty while it exists.
std::string ssl_socket_init_error();
// Frees the shared context.
int ssl_socket_fini();
// The shared context or null.
SSL_CTX* ssl_socket_ctx();
// The debug line the TLS message callback writes for one protocol message (sent or received).
std::string ssl_msg_text(int write_p, int version, int content_type, const void* buf, std::size_t len);
// What a failed TLS call answers when the library's error queue holds `e` (a system call's
// failure without an error in the queue answers from errno instead): minus the error, a system
// error as the socket layer's number, -11 for the retryable ones.
int ssl_queued_error_result(unsigned long e);

class SSL_Socket {
 public:
  // Takes over the connected socket fd (closed by the destructor). Throws ESL_Exception
  // "Failed to create SSL obj" when the connection object cannot be made, or the reason the
  // shared context could not be made when there is none.
  SSL_Socket(int fd, bool server_role);
  ~SSL_Socket();
  SSL_Socket(const SSL_Socket&) = delete;
  SSL_Socket& operator=(const SSL_Socket&) = delete;

  // Byte count, 0 when the peer closed TLS, -11 when it would block, -10057 when the
  // connection is gone, another negative number for other failures.
  int read(void* buffer, std::uint32_t size);
  // Byte count (possibly fewer than asked), -11, -10057 or another negative number. After -11
  // the caller offers the same bytes again (possibly with more behind them).
  int write(const void* buffer, std::uint32_t size);

  bool read_wants_write() const { return read_wants_write_; }
  bool write_wants_read() const { return write_wants_read_; }
  // Bytes that TLS holds (decrypted, or read ahead and not yet decrypted) and the socket will
  // not report again; non-zero while any are left.
  int pending() const;
  bool handshake_done() const;
  // Drives the handshake without blocking: 1 once it is done, -11 while it waits for the
  // peer (for output when read_wants_write()), another negative number when it failed.
  int handshake();
  // Name of the negotiated cipher ("" before the handshake ends).
  std::string cipher_name() const;

  int fd() const { return fd_; }
  VelmN_Peer_Address peer() const;
  VelmN_Peer_Address local() const;
  // Shuts the TCP connection down in both directions.
  void shutdown();
  // Ends this side's output only: the peer reads what was written, then the end of the
  // stream; reading goes on.
  void shutdown_output();

 private:
  void log_cipher();
  int fd_;
  SSL* ssl_ = nullptr;
  bool read_wants_write_ = false;
  bool write_wants_read_ = false;
  std::uint32_t write_retry_size_ = 0;
  bool cipher_logged_ = false;
};

// Sets FIONBIO, TCP_NODELAY and SO_KEEPALIVE on a TCP socket.
void velmn_prepare_socket(int fd);
// "a.b.c.d:port".
std::string velmn_format_endpoint(const VelmN_Peer_Address& a);
