#include "sim/Sim_Queries_Net.h"

#include <ldap.h>
#include <netdb.h>
#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

namespace {

// email_result_code values.
constexpr int kErcSuccess = 0, kErcNetwork = 1, kErcLogin = 2, kErcProtocol = 3;

bool has_line_break(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

class Smtp_Session {
 public:
  explicit Smtp_Session(int timeout_ms) : timeout_ms_(timeout_ms) {}
  ~Smtp_Session() {
    if (ssl_) SSL_free(ssl_);
    if (ctx_) SSL_CTX_free(ctx_);
    if (fd_ >= 0) ::close(fd_);
  }

  // TLS over the connection, the server's certificate checked against the system's trusted
  // certificates (SSL_CERT_FILE / SSL_CERT_DIR) and the server's name or address. False with
  // `error` set when the handshake or the check failed.
  bool start_tls(const std::string& host, std::string& error) {
    buffer_.clear();  // nothing sent in the clear before the handshake counts after it
    ctx_ = SSL_CTX_new(TLS_client_method());
    if (!ctx_) {
      error = "TLS is not available";
      return false;
    }
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    SSL_CTX_set_default_verify_paths(ctx_);
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    ssl_ = SSL_new(ctx_);
    if (!ssl_ || SSL_set_fd(ssl_, fd_) != 1) {
      error = "TLS is not available";
      return false;
    }
    in_addr ip{};
    if (::inet_pton(AF_INET, host.c_str(), &ip) == 1) {
      X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), host.c_str());
    } else {
      SSL_set1_host(ssl_, host.c_str());
      SSL_set_tlsext_host_name(ssl_, host.c_str());
    }
    for (;;) {
      ERR_clear_error();
      const int r = SSL_connect(ssl_);
      if (r == 1) return true;
      const int e = SSL_get_error(ssl_, r);
      if ((e == SSL_ERROR_WANT_READ && wait(POLLIN)) || (e == SSL_ERROR_WANT_WRITE && wait(POLLOUT))) continue;
      const long verify = SSL_get_verify_result(ssl_);
      if (verify != X509_V_OK)
        error = std::string("The mail server's certificate is not trusted: ") + X509_verify_cert_error_string(verify);
      else
        error = "TLS handshake with the mail server failed";
      return false;
    }
  }

  // False with `error` set when no connection could be made.
  bool connect(const std::string& host, int port, std::string& error) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    std::string service = std::to_string(port);
    int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
    if (rc != 0) {
      error = std::string("Cannot resolve mail server: ") + gai_strerror(rc);
      return false;
    }
    std::unique_ptr<addrinfo, void (*)(addrinfo*)> guard(list, freeaddrinfo);
    for (addrinfo* a = list; a; a = a->ai_next) {
      fd_ = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
      if (fd_ < 0) continue;
      if (::connect(fd_, a->ai_addr, a->ai_addrlen) == 0 || errno == EINPROGRESS) {
        pollfd p{fd_, POLLOUT, 0};
        int soerr = 0;
        socklen_t len = sizeof soerr;
        if (::poll(&p, 1, timeout_ms_) == 1 && ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &soerr, &len) == 0 &&
            soerr == 0)
          return true;
        error = soerr ? std::string("Cannot connect to mail server: ") + std::strerror(soerr)
                      : "Cannot connect to mail server: timed out";
      } else {
        error = std::string("Cannot connect to mail server: ") + std::strerror(errno);
      }
      ::close(fd_);
      fd_ = -1;
    }
    if (error.empty()) error = "Cannot connect to mail server";
    return false;
  }

  // One reply (all its lines); its code, or -1 when the connection failed or timed out.
  int reply(std::string& text) {
    text.clear();
    for (;;) {
      std::size_t eol = buffer_.find("\r\n");
      if (eol != std::string::npos) {
        std::string line = buffer_.substr(0, eol);
        buffer_.erase(0, eol + 2);
        text += line + "\n";
        if (line.size() < 3) return -1;
        if (line.size() == 3 || line[3] == ' ') return std::atoi(line.substr(0, 3).c_str());
        continue;
      }
      if (buffer_.size() > 65536) return -1;
      char chunk[4096];
      ssize_t n = receive(chunk, sizeof chunk);
      if (n <= 0) return -1;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  bool send(const std::string& line) {
    std::string out = line + "\r\n";
    std::size_t done = 0;
    while (done < out.size()) {
      ssize_t n = transmit(out.data() + done, out.size() - done);
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Sends a command and reads its reply code (-1 on a broken connection).
  int command(const std::string& line, std::string& text) { return send(line) ? reply(text) : -1; }

 private:
  bool wait(short events) {
    pollfd p{fd_, events, 0};
    return ::poll(&p, 1, timeout_ms_) == 1;
  }
  ssize_t receive(char* data, std::size_t size) {
    if (!ssl_) return wait(POLLIN) ? ::recv(fd_, data, size, 0) : -1;
    for (;;) {
      const int r = SSL_read(ssl_, data, static_cast<int>(size));
      if (r > 0) return r;
      const int e = SSL_get_error(ssl_, r);
      if ((e == SSL_ERROR_WANT_READ && wait(POLLIN)) || (e == SSL_ERROR_WANT_WRITE && wait(POLLOUT))) continue;
      return -1;
    }
  }
  ssize_t transmit(const char* data, std::size_t size) {
    if (!ssl_) return wait(POLLOUT) ? ::send(fd_, data, size, MSG_NOSIGNAL) : -1;
    for (;;) {
      const int r = SSL_write(ssl_, data, static_cast<int>(size));
      if (r > 0) return r;
      const int e = SSL_get_error(ssl_, r);
      if ((e == SSL_ERROR_WANT_READ && wait(POLLIN)) || (e == SSL_ERROR_WANT_WRITE && wait(POLLOUT))) continue;
      return -1;
    }
  }

  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  int fd_ = -1;
  int timeout_ms_;
  std::string buffer_;
};

std::string base64(const std::string& in) {
  std::string out(4 * ((in.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

Sim_Smtp_Result sim_smtp_test(const Sim_Smtp_Test& t) {
  if (has_line_break(t.address) || has_line_break(t.username) || has_line_break(t.password))
    return {kErcProtocol, "Line breaks are not allowed in the mail server settings"};
  if (t.address.empty()) return {kErcNetwork, "No mail server address"};
  if (t.port <= 0 || t.port > 65535) return {kErcNetwork, "Invalid mail server port"};
  if (t.protocol < 0 || t.protocol > 2) return {kErcProtocol, "Unknown mail server protocol"};

  Smtp_Session s(t.timeout_ms > 0 ? t.timeout_ms : 5000);
  std::string error;
  if (!s.connect(t.address, t.port, error)) return {kErcNetwork, error};
  // SMTP over SSL/TLS: the handshake comes first.
  if (t.protocol == 1 && !s.start_tls(t.address, error)) return {kErcProtocol, error};
  std::string text;
  int code = s.reply(text);
  if (code != 220) return {code < 0 ? kErcNetwork : kErcProtocol, "Unexpected greeting: " + first_line(text)};
  code = s.command("EHLO velmsim.localdomain", text);
  if (code != 250) {
    if (t.protocol == 2) return {code < 0 ? kErcNetwork : kErcProtocol, "EHLO refused: " + first_line(text)};
    code = s.command("HELO velmsim.localdomain", text);
    if (code != 250) return {code < 0 ? kErcNetwork : kErcProtocol, "HELO refused: " + first_line(text)};
  }
  if (t.protocol == 2) {
    // SMTP with STARTTLS: the server must offer it; the session starts anew over TLS.
    code = s.command("STARTTLS", text);
    if (code != 220) return {code < 0 ? kErcNetwork : kErcProtocol, "STARTTLS refused: " + first_line(text)};
    if (!s.start_tls(t.address, error)) return {kErcProtocol, error};
    code = s.command("EHLO velmsim.localdomain", text);
    if (code != 250) return {code < 0 ? kErcNetwork : kErcProtocol, "EHLO refused: " + first_line(text)};
  }
  if (t.need_login) {
    std::string plain = std::string(1, '\0') + t.username + std::string(1, '\0') + t.password;
    code = s.command("AUTH PLAIN " + base64(plain), text);
    if (code < 0) return {kErcNetwork, "Connection lost during login"};
    if (code != 235) return {kErcLogin, "Login refused: " + first_line(text)};
  }
  std::string sender = t.need_login && t.username.find('@') != std::string::npos ? t.username : "";
  code = s.command("MAIL FROM:<" + sender + ">", text);
  if (code != 250) return {code < 0 ? kErcNetwork : kErcProtocol, "Sender refused: " + first_line(text)};
  s.command("RSET", text);
  s.command("QUIT", text);
  return {kErcSuccess, "OK"};
}

std::string sim_ldap_escape_filter(const std::string& value) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : value) {
    if (c == '*' || c == '(' || c == ')' || c == '\\' || c == 0) {
      out += '\\';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

namespace {

struct Ldap_Handle {
  LDAP* ld = nullptr;
  ~Ldap_Handle() {
    if (ld) ldap_unbind_ext_s(ld, nullptr, nullptr);
  }
};

Sim_Ldap_Result ldap_failure(int code, const char* what) {
  return {false, code, std::string(what) + ": " + ldap_err2string(code)};
}

int simple_bind(LDAP* ld, const std::string& dn, const std::string& password) {
  berval cred;
  cred.bv_val = const_cast<char*>(password.c_str());
  cred.bv_len = password.size();
  return ldap_sasl_bind_s(ld, dn.empty() ? nullptr : dn.c_str(), LDAP_SASL_SIMPLE, &cred, nullptr, nullptr,
                          nullptr);
}

}  // namespace

Sim_Ldap_Result sim_ldap_test(const Sim_Ldap_Test& t) {
  if (t.host.empty() || t.host.find_first_of("/ \r\n") != std::string::npos)
    return {false, LDAP_PARAM_ERROR, "Invalid directory server address"};
  std::string uri = std::string(t.encryption == 1 ? "ldaps://" : "ldap://") + t.host + ":" +
                    std::to_string(t.port > 0 ? t.port : (t.encryption == 1 ? 636 : 389));
  Ldap_Handle h;
  int rc = ldap_initialize(&h.ld, uri.c_str());
  if (rc != LDAP_SUCCESS) return ldap_failure(rc, "Cannot initialise");
  int version = LDAP_VERSION3;
  ldap_set_option(h.ld, LDAP_OPT_PROTOCOL_VERSION, &version);
  ldap_set_option(h.ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
  timeval tv{std::clamp(t.timeout_s, 1, 30), 0};
  ldap_set_option(h.ld, LDAP_OPT_NETWORK_TIMEOUT, &tv);
  ldap_set_option(h.ld, LDAP_OPT_TIMEOUT, &tv);
  if (t.encryption == 2) {
    rc = ldap_start_tls_s(h.ld, nullptr, nullptr);
    if (rc != LDAP_SUCCESS) return ldap_failure(rc, "StartTLS failed");
  }
  if (t.account.empty()) {
    // A connection test: an anonymous bind.
    rc = simple_bind(h.ld, "", "");
    if (rc != LDAP_SUCCESS) return ldap_failure(rc, "Bind failed");
    return {true, 0, "Success"};
  }
  // An empty password would be an unauthenticated bind, which proves nothing.
  if (t.password.empty()) return {false, LDAP_INVALID_CREDENTIALS, "Bind failed: no password given"};
  std::string dn = t.account;
  if (t.account.find('=') == std::string::npos) {
    rc = simple_bind(h.ld, "", "");
    if (rc != LDAP_SUCCESS) return ldap_failure(rc, "Bind failed");
    std::string v = sim_ldap_escape_filter(t.account);
    std::string filter = "(|(uid=" + v + ")(cn=" + v + "))";
    char* attrs[] = {const_cast<char*>(LDAP_NO_ATTRS), nullptr};
    LDAPMessage* res = nullptr;
    rc = ldap_search_ext_s(h.ld, t.search_base.c_str(), LDAP_SCOPE_SUBTREE, filter.c_str(), attrs, 0, nullptr,
                           nullptr, &tv, 2, &res);
    std::unique_ptr<LDAPMessage, int (*)(LDAPMessage*)> guard(res, ldap_msgfree);
    if (rc != LDAP_SUCCESS && rc != LDAP_SIZELIMIT_EXCEEDED) return ldap_failure(rc, "Search failed");
    if (ldap_count_entries(h.ld, res) != 1)
      return {false, LDAP_INVALID_CREDENTIALS, "Bind failed: account not found or not unique"};
    char* found = ldap_get_dn(h.ld, ldap_first_entry(h.ld, res));
    if (!found) return {false, LDAP_OTHER, "Search failed: no entry name"};
    dn = found;
    ldap_memfree(found);
  }
  rc = simple_bind(h.ld, dn, t.password);
  if (rc != LDAP_SUCCESS) return ldap_failure(rc, "Bind failed");
  return {true, 0, "Success"};
}
