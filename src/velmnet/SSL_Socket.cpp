#include "velmnet/SSL_Socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "esl/ESL_Assert.h"
#include "esl/ESL_String.h"
#include "velmnet/VelmN_Clock.h"
#include "velmnet/VelmN_Debug.h"
#include "velmnet/Sockets.h"
#include "velmnet/VelmN_Errors.h"

namespace {

constexpr char kTunnelSuite[] = "ADH-AES256-SHA";

std::mutex g_ctx_lock;
SSL_CTX* g_ctx = nullptr;
std::string g_ctx_error;  // why the last ssl_socket_init could not make the context
BIO_METHOD* g_bio_method = nullptr;

// ---- socket BIO that never raises SIGPIPE -------------------------------------------------------

int bio_fd(BIO* b) { return static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(b))); }

bool retryable(int e) { return e == EAGAIN || e == EWOULDBLOCK || e == EINTR; }

int bio_write(BIO* b, const char* data, int n) {
  BIO_clear_retry_flags(b);
  ssize_t r = ::send(bio_fd(b), data, static_cast<size_t>(n), MSG_NOSIGNAL);
  if (r < 0 && retryable(errno)) BIO_set_retry_write(b);
  return static_cast<int>(r);
}

int bio_read(BIO* b, char* data, int n) {
  BIO_clear_retry_flags(b);
  ssize_t r = ::recv(bio_fd(b), data, static_cast<size_t>(n), 0);
  if (r < 0 && retryable(errno)) BIO_set_retry_read(b);
  return static_cast<int>(r);
}

int bio_puts(BIO* b, const char* s) { return bio_write(b, s, static_cast<int>(std::strlen(s))); }

long bio_ctrl(BIO* b, int cmd, long num, void* ptr) {
  switch (cmd) {
    case BIO_CTRL_FLUSH:
      return 1;
    case BIO_C_GET_FD:
      if (ptr) *static_cast<int*>(ptr) = bio_fd(b);
      return bio_fd(b);
    default:
      return 0;
  }
}

int bio_create(BIO* b) {
  BIO_set_init(b, 1);
  return 1;
}

BIO_METHOD* bio_method() {
  if (!g_bio_method) {
    g_bio_method = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "velmn socket");
    BIO_meth_set_write(g_bio_method, bio_write);
    BIO_meth_set_read(g_bio_method, bio_read);
    BIO_meth_set_puts(g_bio_method, bio_puts);
    BIO_meth_set_ctrl(g_bio_method, bio_ctrl);
    BIO_meth_set_create(g_bio_method, bio_create);
  }
  return g_bio_method;
}

// ---- logging ------------------------------------------------------------------------------------

unsigned long log_ssl_errors(unsigned long first = 0, const char* prefix = nullptr) {
  unsigned long result = first;
  unsigned long e = first ? first : ERR_get_error();
  if (!result) result = e;
  char buf[1024];
  while (e) {
    ERR_error_string_n(e, buf, sizeof buf);
    VELMN_LOG(velmn_dbg_ssl(), 0, "%s error: %s\n", prefix ? prefix : "", buf);
    e = ERR_get_error();
  }
  return result;
}

void ssl_info_callback(const SSL* ssl, int where, int ret) {
  if (!velmn_dbg_ssl().enabled(2)) return;
  const char* role = (where & SSL_ST_CONNECT) ? "SSL_connect"
                     : (where & SSL_ST_ACCEPT) ? "SSL_accept"
                                               : "undefined";
  if (where & SSL_CB_LOOP) {
    velmn_dbg_ssl().print(2, "%s:%s\n", role, SSL_state_string_long(ssl));
  } else if (where & SSL_CB_ALERT) {
    velmn_dbg_ssl().print(2, "SSL3 alert %s:%s:%s\n", (where & SSL_CB_READ) ? "read" : "write",
                          SSL_alert_type_string_long(ret), SSL_alert_desc_string_long(ret));
  } else if (where & SSL_CB_EXIT) {
    if (ret == 0)
      velmn_dbg_ssl().print(2, "%s:failed in %s\n", role, SSL_state_string_long(ssl));
    else if (ret < 0)
      velmn_dbg_ssl().print(2, "%s:error in %s\n", role, SSL_state_string_long(ssl));
  }
}

const char* alert_text(int d) {
  switch (d) {
    case 0: return " close_notify";
    case 10: return " unexpected_message";
    case 20: return " bad_record_mac";
    case 21: return " decryption_failed";
    case 22: return " record_overflow";
    case 30: return " decompression_failure";
    case 40: return " handshake_failure";
    case 42: return " bad_certificate";
    case 43: return " unsupported_certificate";
    case 44: return " certificate_revoked";
    case 45: return " certificate_expired";
    case 46: return " certificate_unknown";
    case 47: return " illegal_parameter";
    case 48: return " unknown_ca";
    case 49: return " access_denied";
    case 50: return " decode_error";
    case 51: return " decrypt_error";
    case 60: return " export_restriction";
    case 70: return " protocol_version";
    case 71: return " insufficient_security";
    case 80: return " internal_error";
    case 90: return " user_canceled";
    case 100: return " no_renegotiation";
    default: return " ???";
  }
}

const char* handshake_text(int t) {
  switch (t) {
    case 0: return ", HelloRequest";
    case 1: return ", ClientHello";
    case 2: return ", ServerHello";
    case 11: return ", Certificate";
    case 12: return ", ServerKeyExchange";
    case 13: return ", CertificateRequest";
    case 14: return ", ServerHelloDone";
    case 15: return ", CertificateVerify";
    case 16: return ", ClientKeyExchange";
    case 20: return ", Finished";
    default: return "???";
  }
}

const char* ssl2_error_text(const unsigned char* p, size_t len) {
  if (len < 3) return " ???";
  switch ((p[1] << 8) | p[2]) {
    case 1: return " NO-CIPHER-ERROR";
    case 2: return " NO-CERTIFICATE-ERROR";
    case 4: return " BAD-CERTIFICATE-ERROR";
    case 6: return " UNSUPPORTED-CERTIFICATE-TYPE-ERROR";
    default: return " ???";
  }
}

const char* ssl2_message_text(int t) {
  switch (t) {
    case 0: return ", ERROR:";
    case 1: return ", CLIENT-HELLO";
    case 2: return ", CLIENT-MASTER-KEY";
    case 3: return ", CLIENT-FINISHED";
    case 4: return ", SERVER-HELLO";
    case 5: return ", SERVER-VERIFY";
    case 6: return ", SERVER-FINISHED";
    case 7: return ", REQUEST-CERTIFICATE";
    case 8: return ", CLIENT-CERTIFICATE";
    default: return "???";
  }
}

}  // namespace

std::string ssl_msg_text(int write_p, int version, int content_type, const void* buf, size_t len) {
  const unsigned char* p = static_cast<const unsigned char*>(buf);
  const char* ver = version == 2       ? "SSL 2.0"
                    : version == 0x300 ? "SSL 3.0 "
                    : version == 0x301 ? "TLS 1.0 "
                                       : "???";
  const char* type = "";
  const char* d1 = "";
  const char* d2 = "";
  if (version == 2) {
    d1 = len > 0 ? ssl2_message_text(p[0]) : "???";
    if (len > 0 && p[0] == 0) d2 = ssl2_error_text(p, len);
  } else if (version == 0x300 || version == 0x301) {
    if (content_type == 20) {
      type = "ChangeCipherSpec";
    } else if (content_type == 21) {
      type = "Alert";
      if (len == 2) {
        d1 = p[0] == 1 ? ", warning" : p[0] == 2 ? ", fatal" : ", ???";
        d2 = alert_text(p[1]);
      } else {
        d1 = ", ???";
      }
    } else if (content_type == 22) {
      type = "Handshake";
      d1 = len > 0 ? handshake_text(p[0]) : "???";
    }
  }
  char line[160];
  std::snprintf(line, sizeof line, "%s %s%s [length %04lx]%s%s\n", write_p ? ">>>" : "<<<", ver, type,
                static_cast<unsigned long>(len), d1, d2);
  return line;
}

namespace {

void ssl_msg_callback(int write_p, int version, int content_type, const void* buf, size_t len,
                      SSL*, void*) {
  if (!velmn_dbg_ssl().enabled(2)) return;
  velmn_dbg_ssl().print(2, "%s", ssl_msg_text(write_p, version, content_type, buf, len).c_str());
}

int no_passphrase_callback(char*, int, int, void*) {
  VELMN_LOG(velmn_dbg_ssl(), 4, "no_passphrase_callback\n");
  return -1;
}

// Why a context cannot be made, in one line: what the library lacks, the step that failed, the
// library's version and the first error that step queued. Every queued error is logged and the
// queue is left empty.
std::string refused(const std::string& lacking, const char* step) {
  const unsigned long e = log_ssl_errors();
  char reason[256] = "no error queued";
  if (e) ERR_error_string_n(e, reason, sizeof reason);
  return lacking + ": " + step + " (" + OpenSSL_version(OPENSSL_VERSION) + ": " + reason + ")";
}

std::string suite_refused(const char* suite, const char* step) {
  return refused(std::string("the TLS library offers no anonymous Diffie-Hellman suite (") + suite + ", TLS 1.0)",
                 step);
}

std::string context_refused(const char* step) { return refused("the TLS library cannot make a TLS context", step); }

// The tunnel's copy of the library never reads the machine's OpenSSL configuration (its default
// suites, groups and signature algorithms are the machine programs' policy). This runs before the
// program's first use of the library, whichever part of the program makes it.
const bool g_no_config = OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr) == 1;

}  // namespace

SSL_CTX* ssl_socket_make_ctx(const char* suite) {
  ERR_clear_error();  // a step's error is its own, never one left by an earlier call
  SSL_CTX* ctx = SSL_CTX_new(TLS_method());
  if (!ctx) throw ESL_Exception("%s", context_refused("SSL_CTX_new failed").c_str());
  try {
    // The peer speaks TLS 1.0 with anonymous DH only; this context serves the tunnel alone.
    if (!SSL_CTX_set_min_proto_version(ctx, TLS1_VERSION) ||
        !SSL_CTX_set_max_proto_version(ctx, TLS1_VERSION)) {
      throw ESL_Exception("%s", suite_refused(suite, "SSL_CTX_set_min_proto_version failed").c_str());
    }
    SSL_CTX_set_security_level(ctx, 0);
    SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE);
    // A write that would block is offered again with the same bytes, not always from the same
    // buffer (the tunnel gathers frames that span its queue's blocks).
    SSL_CTX_set_mode(ctx, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_CTX_set_default_passwd_cb(ctx, no_passphrase_callback);
    SSL_CTX_set_info_callback(ctx, ssl_info_callback);
    static const unsigned char sid_ctx[7] = {'V', 'E', 'D', 'A', 'V', 'O', 0};
    if (!SSL_CTX_set_session_id_context(ctx, sid_ctx, sizeof sid_ctx)) {
      throw ESL_Exception("%s", context_refused("SSL_CTX_set_session_id_context failed").c_str());
    }
    if (!SSL_CTX_set_cipher_list(ctx, suite)) {
      throw ESL_Exception("%s", suite_refused(suite, "SSL_CTX_set_cipher_list failed").c_str());
    }
    SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
    // The standard 2048-bit group (RFC 7919 ffdhe2048) for the server role.
    EVP_PKEY* params = nullptr;
    EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr);
    bool ok = pctx && EVP_PKEY_paramgen_init(pctx) > 0 &&
              EVP_PKEY_CTX_set_group_name(pctx, "ffdhe2048") > 0 &&
              EVP_PKEY_paramgen(pctx, &params) > 0;
    EVP_PKEY_CTX_free(pctx);
    if (!ok || !SSL_CTX_set0_tmp_dh_pkey(ctx, params)) {
      EVP_PKEY_free(params);
      throw ESL_Exception("%s", suite_refused(suite, "Couldn't set DH parameters").c_str());
    }
  } catch (const ESL_Exception& e) {
    VELMN_LOG(velmn_dbg_ssl(), 0, "create_CTX_inst: %s\n", e.what());
    SSL_CTX_free(ctx);
    throw;
  }
  return ctx;
}

namespace {

// Makes the shared context for `suite`; the caller holds g_ctx_lock and there is none.
SSL_CTX* init_locked(const char* suite) {
  (void)g_no_config;
  OPENSSL_init_ssl(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS,
                   nullptr);
  bio_method();
  try {
    g_ctx = ssl_socket_make_ctx(suite);
    g_ctx_error.clear();
  } catch (const ESL_Exception& e) {
    g_ctx_error = e.what();
    throw;
  }
  return g_ctx;
}

}  // namespace

SSL_CTX* ssl_socket_init() {
  std::lock_guard<std::mutex> guard(g_ctx_lock);
  return g_ctx ? g_ctx : init_locked(kTunnelSuite);
}

SSL_CTX* ssl_socket_init_suite(const char* suite) {
  std::lock_guard<std::mutex> guard(g_ctx_lock);
  SSL_CTX_free(g_ctx);
  g_ctx = nullptr;
  return init_locked(suite);
}

int ssl_socket_fini() {
  std::lock_guard<std::mutex> guard(g_ctx_lock);
  SSL_CTX_free(g_ctx);
  g_ctx = nullptr;
  return 0;
}

SSL_CTX* ssl_socket_ctx() {
  std::lock_guard<std::mutex> guard(g_ctx_lock);
  return g_ctx;
}

std::string ssl_socket_init_error() {
  std::lock_guard<std::mutex> guard(g_ctx_lock);
  return g_ctx ? std::string() : g_ctx_error;
}

void velmn_prepare_socket(int fd) {
  int one = 1;
  ::ioctl(fd, FIONBIO, &one);
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
}

std::string velmn_format_endpoint(const VelmN_Peer_Address& a) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u:%u", (a.address >> 24) & 255, (a.address >> 16) & 255,
                (a.address >> 8) & 255, a.address & 255, unsigned(a.port));
  return buf;
}

// ---- SSL_Socket ---------------------------------------------------------------------------------

SSL_Socket::SSL_Socket(int fd, bool server_role) : fd_(fd) {
  // A reference of its own while the connection object is made: the shared context may be
  // replaced or freed meanwhile (ssl_socket_init_suite, ssl_socket_fini).
  SSL_CTX* ctx = nullptr;
  std::string why;
  {
    std::lock_guard<std::mutex> guard(g_ctx_lock);
    ctx = g_ctx;
    if (ctx) SSL_CTX_up_ref(ctx);
    else why = g_ctx_error;
  }
  const bool had_ctx = ctx != nullptr;
  BIO* bio = BIO_new(bio_method());
  ssl_ = ctx && bio ? SSL_new(ctx) : nullptr;
  SSL_CTX_free(ctx);  // the connection object holds its own
  if (!ssl_) {
    BIO_free(bio);
    ::close(fd_);
    // Without a context the reason it could not be made is the answer, not OpenSSL's queue.
    if (!had_ctx && !why.empty()) throw ESL_Exception("%s", why.c_str());
    log_ssl_errors();
    throw ESL_Exception("Failed to create SSL obj");
  }
  BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
  SSL_clear(ssl_);
  SSL_set_bio(ssl_, bio, bio);
  SSL_set_msg_callback(ssl_, ssl_msg_callback);
  // Whole bursts of records per receive call instead of two calls per record.
  SSL_set_read_ahead(ssl_, 1);
  velmn_prepare_socket(fd_);
  if (server_role)
    SSL_set_accept_state(ssl_);
  else
    SSL_set_connect_state(ssl_);
}

SSL_Socket::~SSL_Socket() {
  SSL_set_shutdown(ssl_, SSL_SENT_SHUTDOWN | SSL_RECEIVED_SHUTDOWN);
  SSL_free(ssl_);
  if (fd_ >= 0) ::close(fd_);
}

int SSL_Socket::pending() const {
  int n = SSL_pending(ssl_);
  return n > 0 ? n : SSL_has_pending(ssl_) ? 1 : 0;
}

bool SSL_Socket::handshake_done() const { return SSL_is_init_finished(ssl_); }

std::string SSL_Socket::cipher_name() const {
  const char* n = handshake_done() ? SSL_get_cipher_name(ssl_) : nullptr;
  return n ? n : "";
}

void SSL_Socket::log_cipher() {
  if (!cipher_logged_ && handshake_done()) {
    VELMN_LOG(velmn_dbg_ssl(), 2, "SSL.%d, SSL using %s\n", fd_, SSL_get_cipher_name(ssl_));
    cipher_logged_ = true;
  }
}

VelmN_Peer_Address SSL_Socket::peer() const {
  VelmN_Peer_Address a;
  sockaddr_in sin{};
  socklen_t len = sizeof sin;
  if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&sin), &len) == 0 && sin.sin_family == AF_INET) {
    a.address = ntohl(sin.sin_addr.s_addr);
    a.port = ntohs(sin.sin_port);
  }
  return a;
}

VelmN_Peer_Address SSL_Socket::local() const {
  VelmN_Peer_Address a;
  sockaddr_in sin{};
  socklen_t len = sizeof sin;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&sin), &len) == 0 && sin.sin_family == AF_INET) {
    a.address = ntohl(sin.sin_addr.s_addr);
    a.port = ntohs(sin.sin_port);
  }
  return a;
}

void SSL_Socket::shutdown() { ::shutdown(fd_, SHUT_RDWR); }

void SSL_Socket::shutdown_output() { ::shutdown(fd_, SHUT_WR); }

namespace {
// The peer dropped the TCP connection without a TLS close.
bool unexpected_eof(unsigned long e) {
  return ERR_GET_LIB(e) == ERR_LIB_SSL && ERR_GET_REASON(e) == SSL_R_UNEXPECTED_EOF_WHILE_READING;
}
// Would block: -11; else minus the Winsock-style number of the error (ECONNRESET -> 10054).
int negated_errno_result(int e) {
  return retryable(e) ? -11 : -int(ws_error_from_errno(e ? e : ENOTCONN));
}
}  // namespace

// A failed call with an error in the queue answers minus that error: a system error's number, or
// the library's code kept positive, so that the result stays negative.
int ssl_queued_error_result(unsigned long e) {
  const int code = ERR_SYSTEM_ERROR(e) ? ERR_GET_REASON(e) : static_cast<int>(e & 0x7FFFFFFFul);
  return negated_errno_result(code);
}

namespace {
// A system-call failure of `call` (`op` in the log lines): the queued errors logged, then the end of
// the stream or the error at `level`. `queued` gets the first queued error (0: none).
int syscall_failure(int fd, const char* op, const char* call, int level, int saved_errno,
                    unsigned long& queued) {
  queued = log_ssl_errors(0, call);
  if (queued == 0 && saved_errno == 0) {
    VELMN_LOG(velmn_dbg_ssl(), 2, "SSL.%d, %s() got EOF...\n", fd, op);
    return -10057;
  }
  const int r = queued ? ssl_queued_error_result(queued) : negated_errno_result(saved_errno);
  if (r != -11) VELMN_LOG(velmn_dbg_ssl(), level, "SSL.%d, %s() error: %d '%s'\n", fd, op, -r, velmn_error_name(r));
  return r;
}
}  // namespace

int SSL_Socket::read(void* buffer, std::uint32_t size) {
  VELMN_LOG(velmn_dbg_ssl(), 3, "SSL.%d, read(0x%08lx, %u)\n", fd_,
            (unsigned long)(std::uintptr_t)buffer, size);
  read_wants_write_ = false;
  log_cipher();
  ERR_clear_error();
  errno = 0;
  BIO* rbio = SSL_get_rbio(ssl_);
  const std::uint64_t taken = rbio ? BIO_number_read(rbio) : 0;
  int n = SSL_read(ssl_, buffer, static_cast<int>(size));
  int saved_errno = errno;
  // A write that waited for the peer may have waited for what this read took in (the records
  // that end a handshake the write started): it is worth trying again. Left set, the writer
  // would wait for more input that a peer waiting for this side's first frame never sends.
  if (write_wants_read_ && rbio && BIO_number_read(rbio) != taken) write_wants_read_ = false;
  VELMN_LOG(velmn_dbg_ssl(), 4, "SSL.%d, SSL_read() return %d\n", fd_, n);
  int err = SSL_get_error(ssl_, n);
  switch (err) {
    case SSL_ERROR_NONE:
      VELMN_LOG(velmn_dbg_ssl(), 4, "SSL.%d, read() got %d bytes\n", fd_, n);
      log_cipher();
      return n;
    case SSL_ERROR_WANT_READ:
      VELMN_LOG(velmn_dbg_ssl(), 4, "SSL.%d, read() WANT READ\n", fd_);
      log_cipher();
      return -11;
    case SSL_ERROR_WANT_WRITE:
      VELMN_LOG(velmn_dbg_ssl(), 4, "SSL.%d, read() WANT WRITE\n", fd_);
      read_wants_write_ = true;
      return -11;
    case SSL_ERROR_WANT_X509_LOOKUP:
      VELMN_LOG(velmn_dbg_ssl(), 4, "SSL.%d, read() WANT X.509 lookup\n", fd_);
      return -11;
    case SSL_ERROR_ZERO_RETURN:
      VELMN_LOG(velmn_dbg_ssl(), 2, "SSL.%d, read() connection has been closed by peer\n", fd_);
      shutdown();
      return 0;
    case SSL_ERROR_SYSCALL: {
      unsigned long e = 0;
      return syscall_failure(fd_, "read", "SSL_read", 1, saved_errno, e);
    }
    case SSL_ERROR_SSL: {
      if (retryable(saved_errno)) return -11;
      unsigned long e = ERR_peek_error();
      if (unexpected_eof(e)) {
        ERR_clear_error();
        VELMN_LOG(velmn_dbg_ssl(), 2, "SSL.%d, read() got EOF...\n", fd_);
        return -10057;
      }
      [[fallthrough]];
    }
    default:
      VELMN_LOG(velmn_dbg_ssl(), 1, "SSL.%d, read() error %d (errno?:%d '%s')\n", fd_, err,
                saved_errno, velmn_error_name(saved_errno));
      log_ssl_errors();
      return -err;
  }
}

int SSL_Socket::handshake() {
  read_wants_write_ = false;
  ERR_clear_error();
  errno = 0;
  int n = SSL_do_handshake(ssl_);
  int saved_errno = errno;
  if (n == 1) {
    log_cipher();
    return 1;
  }
  switch (SSL_get_error(ssl_, n)) {
    case SSL_ERROR_WANT_READ: return -11;
    case SSL_ERROR_WANT_WRITE: read_wants_write_ = true; return -11;
    case SSL_ERROR_SYSCALL:
      if (ERR_peek_error() == 0 && saved_errno != 0) return negated_errno_result(saved_errno);
      ERR_clear_error();
      return -10057;
    default:
      VELMN_LOG(velmn_dbg_ssl(), 2, "SSL.%d, handshake failed\n", fd_);
      ERR_clear_error();
      return -10057;
  }
}

int SSL_Socket::write(const void* buffer, std::uint32_t size) {
  VELMN_LOG(velmn_dbg_ssl(), 3, "SSL.%d, write(0x%08lx, %u)\n", fd_,
            (unsigned long)(std::uintptr_t)buffer, size);
  write_wants_read_ = false;
  log_cipher();
  ERR_clear_error();
  if (size == 0) return 0;
  ESL_ASSERT_TEXT(write_retry_size_ <= size, "write_retry_size_ <= size");
  std::uint32_t len = write_retry_size_ ? std::min(write_retry_size_, size) : size;
  std::uint32_t t0 = velmn_now();
  errno = 0;
  int r = SSL_write(ssl_, buffer, static_cast<int>(len));
  int saved_errno = errno;
  VELMN_LOG(velmn_dbg_ssl(), 4, "SSL.%d, SSL_write() return %d in %u ms\n", fd_, r,
            velmn_now() - t0);
  int err = SSL_get_error(ssl_, r);
  switch (err) {
    case SSL_ERROR_NONE:
      VELMN_LOG(velmn_dbg_ssl(), 4, "SSL.%d, write() written %d bytes\n", fd_, r);
      write_retry_size_ = 0;
      return r;
    case SSL_ERROR_WANT_READ:
      VELMN_LOG(velmn_dbg_ssl(), 4, "SSL.%d, write() WANT READ\n", fd_);
      write_wants_read_ = true;
      if (!write_retry_size_) write_retry_size_ = len;
      return -11;
    case SSL_ERROR_WANT_WRITE:
      VELMN_LOG(velmn_dbg_ssl(), 4, "SSL.%d, write() WANT WRITE\n", fd_);
      if (!write_retry_size_) write_retry_size_ = len;
      return -11;
    case SSL_ERROR_WANT_X509_LOOKUP:
      VELMN_LOG(velmn_dbg_ssl(), 4, "SSL.%d, write() WANT X.509 lookup\n", fd_);
      return -11;
    case SSL_ERROR_SYSCALL: {
      unsigned long e = 0;
      const int rr = syscall_failure(fd_, "write", "SSL_write", 2, saved_errno, e);
      // A reset or broken pipe means the connection is gone.
      if (!e && (saved_errno == EPIPE || saved_errno == ECONNRESET)) return -10057;
      return rr;
    }
    case SSL_ERROR_SSL:
      if (retryable(saved_errno)) return -11;
      [[fallthrough]];
    default:
      VELMN_LOG(velmn_dbg_ssl(), 2, "SSL.%d, write() error %d (errno?:%d '%s')\n", fd_, err,
                saved_errno, velmn_error_name(saved_errno));
      log_ssl_errors();
      return -err;
  }
}
