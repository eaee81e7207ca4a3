#include "velmnet/Sockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <new>

#include "platform/Platform.h"
#include "esl/ESL_Thread_Manager.h"

namespace {

ESL_Debug_Group* wsock() { return ESL_Singleton<__ESL_wsock_debug_group>::instance(); }

using velm::platform::monotonic_ms;
using velm::platform::poll_timeout_ms;

sockaddr_in to_sockaddr(std::uint32_t address, std::uint16_t port) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(address);
  sa.sin_port = htons(port);
  return sa;
}

void from_sockaddr(const sockaddr_in& sa, t_ip_endpoint& ep) {
  ep.addr.set_v4(ntohl(sa.sin_addr.s_addr));
  ep.port = ntohs(sa.sin_port);
}

// Stores local or peer information; never throws.
void read_info(SOCKET s, const char* word, bool peer, t_ip_endpoint& ep) {
  ESL_ASSERT(s != INVALID_SOCKET);
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  const int rc = peer ? ::getpeername(s, reinterpret_cast<sockaddr*>(&sa), &len)
                      : ::getsockname(s, reinterpret_cast<sockaddr*>(&sa), &len);
  if (rc == 0 && sa.sin_family == AF_INET) {
    from_sockaddr(sa, ep);
  } else {
    const std::uint32_t code = rc == 0 ? WSAEAFNOSUPPORT : ws_last_error();
    wsock()->print(0, "%s.0x%x, %s failed, error %d (%s)\n", word, unsigned(s),
                   peer ? "getpeername" : "getsockname", int(code), ws_error_name(code));
  }
  char ip[16];
  wsock()->print(2, "%s.0x%x, %s info: ip = %s, port = %d\n", word, unsigned(s),
                 peer ? "peer" : "local", ip_v4_text(ep.addr.ip4, ip), int(ep.port));
}

// Every write of this layer carries a whole message piece (a record fragment, a frame), so
// holding small segments back for coalescing only adds a delayed-acknowledgement stall.
void set_nodelay(SOCKET s) {
  int one = 1;
  ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void set_nonblocking(SOCKET s) {
  const int flags = ::fcntl(s, F_GETFL, 0);
  if (flags >= 0 && !(flags & O_NONBLOCK)) ::fcntl(s, F_SETFL, flags | O_NONBLOCK);
}

struct Name {
  std::uint32_t code;
  const char* name;
};

const Name names[] = {
    {10004, "WSAEINTR"},           {10009, "WSAEBADF"},
    {10013, "WSAEACCES"},          {10014, "WSAEFAULT"},
    {10022, "WSAEINVAL"},          {10024, "WSAEMFILE"},
    {10035, "WSAEWOULDBLOCK"},     {10036, "WSAEINPROGRESS"},
    {10037, "WSAEALREADY"},        {10038, "WSAENOTSOCK"},
    {10039, "WSAEDESTADDRREQ"},    {10040, "WSAEMSGSIZE"},
    {10041, "WSAEPROTOTYPE"},      {10042, "WSAENOPROTOOPT"},
    {10043, "WSAEPROTONOSUPPORT"}, {10044, "WSAESOCKTNOSUPPORT"},
    {10045, "WSAEOPNOTSUPP"},      {10046, "WSAEPFNOSUPPORT"},
    {10047, "WSAEAFNOSUPPORT"},    {10048, "WSAEADDRINUSE"},
    {10049, "WSAEADDRNOTAVAIL"},   {10050, "WSAENETDOWN"},
    {10051, "WSAENETUNREACH"},     {10052, "WSAENETRESET"},
    {10053, "WSAECONNABORTED"},    {10054, "WSAECONNRESET"},
    {10055, "WSAENOBUFS"},         {10056, "WSAEISCONN"},
    {10057, "WSAENOTCONN"},        {10058, "WSAESHUTDOWN"},
    {10059, "WSAETOOMANYREFS"},    {10060, "WSAETIMEDOUT"},
    {10061, "WSAECONNREFUSED"},    {10062, "WSAELOOP"},
    {10063, "WSAENAMETOOLONG"},    {10064, "WSAEHOSTDOWN"},
    {10065, "WSAEHOSTUNREACH"},    {10066, "WSAENOTEMPTY"},
    {10067, "WSAEPROCLIM"},        {10068, "WSAEUSERS"},
    {10069, "WSAEDQUOT"},          {10070, "WSAESTALE"},
    {10071, "WSAEREMOTE"},         {10091, "WSASYSNOTREADY"},
    {10092, "WSAVERNOTSUPPORTED"}, {10093, "WSANOTINITIALISED"},
    {10101, "WSAEDISCON"},         {10102, "WSAENOMORE"},
    {10103, "WSAECANCELLED"},      {10104, "WSAEINVALIDPROCTABLE"},
    {10105, "WSAEINVALIDPROVIDER"}, {10106, "WSAEPROVIDERFAILEDINIT"},
    {10107, "WSASYSCALLFAILURE"},  {10108, "WSASERVICE_NOT_FOUND"},
    {10109, "WSATYPE_NOT_FOUND"},  {10110, "WSA_E_NO_MORE"},
    {10111, "WSA_E_CANCELLED"},    {10112, "WSAEREFUSED"},
};

// Connect failures that the socket reports when the connection attempt ends.
bool is_connect_outcome(int err) {
  return err == ECONNREFUSED || err == ETIMEDOUT || err == ENETUNREACH ||
         err == EHOSTUNREACH || err == ECONNRESET;
}

}  // namespace

const char* ws_error_name(std::uint32_t code) {
  for (const Name& n : names)
    if (n.code == code) return n.name;
  return "UNKNOWN";
}

std::uint32_t ws_error_from_errno(int err) {
  switch (err) {
    case 0: return 0;
    case EINTR: return WSAEINTR;
    case EBADF: return WSAEBADF;
    case EACCES:
    case EPERM: return WSAEACCES;
    case EFAULT: return WSAEFAULT;
    case EINVAL: return WSAEINVAL;
    case EMFILE:
    case ENFILE: return WSAEMFILE;
    case EAGAIN: return WSAEWOULDBLOCK;
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK: return WSAEWOULDBLOCK;
#endif
    case EINPROGRESS: return WSAEINPROGRESS;
    case EALREADY: return WSAEALREADY;
    case ENOTSOCK: return WSAENOTSOCK;
    case EDESTADDRREQ: return WSAEDESTADDRREQ;
    case EMSGSIZE: return WSAEMSGSIZE;
    case EPROTOTYPE: return WSAEPROTOTYPE;
    case ENOPROTOOPT: return WSAENOPROTOOPT;
    case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT: return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP: return WSAEOPNOTSUPP;
    case EPFNOSUPPORT: return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
    case EADDRINUSE: return WSAEADDRINUSE;
    case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
    case ENETDOWN: return WSAENETDOWN;
    case ENETUNREACH: return WSAENETUNREACH;
    case ENETRESET: return WSAENETRESET;
    case ECONNABORTED: return WSAECONNABORTED;
    // A write to a connection the peer has already closed.
    case EPIPE:
    case ECONNRESET: return WSAECONNRESET;
    case ENOMEM:
    case ENOBUFS: return WSAENOBUFS;
    case EISCONN: return WSAEISCONN;
    case ENOTCONN: return WSAENOTCONN;
    case ESHUTDOWN: return WSAESHUTDOWN;
    case ETOOMANYREFS: return WSAETOOMANYREFS;
    case ETIMEDOUT: return WSAETIMEDOUT;
    case ECONNREFUSED: return WSAECONNREFUSED;
    case ELOOP: return WSAELOOP;
    case ENAMETOOLONG: return WSAENAMETOOLONG;
    case EHOSTDOWN: return WSAEHOSTDOWN;
    case EHOSTUNREACH: return WSAEHOSTUNREACH;
    case ENOTEMPTY: return WSAENOTEMPTY;
    case EUSERS: return WSAEUSERS;
    case EDQUOT: return WSAEDQUOT;
    case ESTALE: return WSAESTALE;
    case EREMOTE: return WSAEREMOTE;
    default: return std::uint32_t(err);
  }
}

std::uint32_t ws_last_error() { return ws_error_from_errno(errno); }

bool winsock_startup() {
  // A write to a closed connection must fail with an error, not end the process.
  struct sigaction old {};
  if (::sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) {
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    ::sigaction(SIGPIPE, &ign, nullptr);
  }
  wsock()->print(1, "%s %s, current - %d.%d, highest - %d.%d\n", "BSD sockets", "Running", 2, 0,
                 2, 2);
  return true;
}

void winsock_shutdown() { wsock()->print(1, "Winsock has been shut down\n"); }

// ---- Socket_Error -------------------------------------------------------------------------------

Socket_Error::Socket_Error(const char* format, ...) : code_(ws_last_error()) {
  va_list args;
  va_start(args, format);
  build(format, args);
  va_end(args);
}

Socket_Error::Socket_Error(std::uint32_t code, const char* format, ...) : code_(code) {
  va_list args;
  va_start(args, format);
  build(format, args);
  va_end(args);
}

void Socket_Error::build(const char* format, va_list args) {
  ESL_String text;
  text.vformat(format, args);
  message_.format("%s, error %u (%s)", text.c_str(), code_, ws_error_name(code_));
}

// ---- thread defaults ----------------------------------------------------------------------------

__tcp_socket_tss_data* tcp_socket_tss_data() {
  return ESL_Singleton<ESL_TSS_Adaptor<__tcp_socket_tss_data>>::instance()->get();
}

Socket_Timeout_Scope::Socket_Timeout_Scope(std::uint32_t seconds) {
  __tcp_socket_tss_data* d = tcp_socket_tss_data();
  saved_ = d->timeout;
  d->timeout = seconds * 1000u;
}

Socket_Timeout_Scope::~Socket_Timeout_Scope() { tcp_socket_tss_data()->timeout = saved_; }

ESL_Event* thread_cancel_event() {
  if (!ESL_Thread_Manager::exists()) return nullptr;
  ESL_Thread* t = ESL_Thread_Manager::instance().current_thread();
  return t ? &t->stop_event() : nullptr;
}

// ---- WS_TCP -------------------------------------------------------------------------------------

WS_TCP::WS_TCP(std::uint16_t port, const t_ip_address* local_ip) {
  socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (socket_ == INVALID_SOCKET) throw_last_error("socket");
  if (port != 0 || local_ip) {
    int one = 1;
    if (::setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0) {
      const std::uint32_t code = ws_last_error();
      wsock()->print(0, "TCP.0x%x, setsockopt failed, error %d (%s)\n", unsigned(socket_),
                     int(code), ws_error_name(code));
    }
  }
  set_nodelay(socket_);
  ESL_ASSERT(!local_ip || local_ip->version == 4);
  const sockaddr_in sa = to_sockaddr(local_ip ? local_ip->ip4 : INADDR_ANY, port);
  if (::bind(socket_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    const std::uint32_t code = ws_last_error();
    wsock()->print(0, "TCP.0x%x, bind failed, error %d (%s)\n", unsigned(socket_), int(code),
                   ws_error_name(code));
    ::close(socket_);
    socket_ = INVALID_SOCKET;
    throw Socket_Error(code, "TCP, bind failed");
  }
  read_local_info();
  wsock()->print(2, "TCP.0x%x, created\n", unsigned(socket_));
}

WS_TCP::WS_TCP(SOCKET s) : socket_(s) {
  ESL_ASSERT(s != INVALID_SOCKET);
  if (s != INVALID_SOCKET) {
    set_nonblocking(s);
    set_nodelay(s);
    read_local_info();
    read_peer_info();
  }
  wsock()->print(2, "TCP.0x%x, created (2)\n", unsigned(s));
}

WS_TCP::~WS_TCP() {
  const SOCKET had = socket_;
  close();
  const SOCKET retired = retired_.exchange(INVALID_SOCKET);
  if (retired != INVALID_SOCKET) ::close(retired);
  wsock()->print(2, "TCP.0x%x, destroyed\n", unsigned(had));
}

WS_TCP::Wait_Result WS_TCP::wait(SOCKET s, short events, std::uint32_t timeout, ESL_Event* cancel,
                                 std::uint64_t* deadline) {
  if (!cancel) cancel = thread_cancel_event();
  if (*deadline == 0) {
    if (timeout == WS_INFINITE) timeout = tcp_socket_tss_data()->timeout;
    *deadline = timeout == WS_INFINITE ? UINT64_MAX : monotonic_ms() + timeout;
  }
  for (;;) {
    pollfd fds[2] = {{s, events, 0}, {cancel ? cancel->handle() : -1, POLLIN, 0}};
    const int rc = ::poll(fds, cancel ? 2 : 1, poll_timeout_ms(*deadline));
    if (rc < 0) {
      const int err = errno;
      if (err == EINTR) continue;
      ESL_ASSERT_TEXT(false, "poll");
      throw_error(s, err, "poll");
    }
    // The operation's readiness first: a finished transfer wins over a simultaneous cancel.
    if (fds[0].revents) return wait_ready;
    if (cancel && (fds[1].revents & POLLIN)) {
      if (cancel->take_signal()) return wait_cancelled;
      continue;
    }
    if (rc == 0 && poll_timeout_ms(*deadline) == 0) return wait_timed_out;
  }
}

void WS_TCP::throw_error(SOCKET s, int err, const char* operation) {
  const std::uint32_t code = ws_error_from_errno(err);
  wsock()->print(0, "TCP.0x%x, %s failed with error %d (%s)\n", unsigned(s),
                 operation, int(code), ws_error_name(code));
  throw Socket_Error(code, "TCP, %s failed", operation);
}

void WS_TCP::throw_last_error(const char* operation) {
  const int err = errno;
  throw_error(socket_.load(), err, operation);
}

void WS_TCP::open(const t_ip_endpoint& endpoint, std::uint32_t timeout, ESL_Event* cancel) {
  ESL_Guard rg(read_lock_);
  ESL_Guard wg(write_lock_);
  const SOCKET s = socket_;
  ESL_ASSERT_TEXT(s != INVALID_SOCKET, "socket_ != INVALID_SOCKET");
  ESL_ASSERT(endpoint.addr.version == 4);
  char ip[16];
  wsock()->print(2, "TCP.0x%x, open(%s:%d, %u, 0x%x)\n", unsigned(s),
                 ip_v4_text(endpoint.addr.ip4, ip), int(endpoint.port), timeout,
                 unsigned(reinterpret_cast<std::uintptr_t>(cancel)));
  // The empty address names no peer. Linux would take it for this machine, so an address
  // that did not resolve would reach whatever listens here; refuse it as the peer address.
  if (endpoint.addr.ip4 == 0) {
    wsock()->print(0, "TCP.0x%x, open failed, error %d (%s)\n", unsigned(s), int(WSAEADDRNOTAVAIL),
                   ws_error_name(WSAEADDRNOTAVAIL));
    throw Socket_Error(WSAEADDRNOTAVAIL, "TCP, open failed");
  }
  const sockaddr_in sa = to_sockaddr(endpoint.addr.ip4, endpoint.port);
  int err = 0;
  if (::connect(s, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    err = errno;
    if (err != EINPROGRESS && err != EINTR && !is_connect_outcome(err))
      throw_error(s, err, "connect");
    if (err == EINPROGRESS || err == EINTR) {
      std::uint64_t deadline = 0;
      switch (wait(s, POLLOUT, timeout, cancel, &deadline)) {
        case wait_ready: {
          socklen_t len = sizeof err;
          if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
          break;
        }
        case wait_cancelled:
          wsock()->print(0, "TCP.0x%x, open canceled\n", unsigned(s));
          reset();
          throw Socket_Error(WSA_E_CANCELLED, "TCP, open canceled");
        case wait_timed_out:
          wsock()->print(0, "TCP.0x%x, open timed out\n", unsigned(s));
          reset();
          throw Socket_Error(WSAETIMEDOUT, "TCP, open timed out");
      }
    }
  }
  if (err != 0) {
    const std::uint32_t code = ws_error_from_errno(err);
    wsock()->print(0, "TCP.0x%x, open failed, error %d (%s)\n", unsigned(s), int(code),
                   ws_error_name(code));
    throw Socket_Error(code, "TCP, open failed");
  }
  read_local_info();
  read_peer_info();
}

void WS_TCP::open(std::uint32_t address, std::uint16_t port, std::uint32_t timeout,
                  ESL_Event* cancel) {
  open(t_ip_endpoint(address, port), timeout, cancel);
}

void WS_TCP::listen() {
  ESL_Guard rg(read_lock_);
  ESL_Guard wg(write_lock_);
  const SOCKET s = socket_;
  ESL_ASSERT_TEXT(s != INVALID_SOCKET, "socket_ != INVALID_SOCKET");
  wsock()->print(3, "TCP.0x%x, listen()\n", unsigned(s));
  if (::listen(s, INT_MAX) != 0) throw_last_error("listen");
}

WS_TCP* WS_TCP::accept(std::uint32_t timeout, void* storage, std::size_t storage_size,
                       ESL_Event* cancel) {
  ESL_Guard rg(read_lock_);
  ESL_Guard wg(write_lock_);
  const SOCKET s = socket_;
  ESL_ASSERT_TEXT(s != INVALID_SOCKET, "socket_ != INVALID_SOCKET");
  wsock()->print(3, "TCP.0x%x, accept(%u, 0x%x, %u, 0x%x)\n", unsigned(s), timeout,
                 unsigned(reinterpret_cast<std::uintptr_t>(storage)), unsigned(storage_size),
                 unsigned(reinterpret_cast<std::uintptr_t>(cancel)));
  if (storage) {
    ESL_ASSERT(storage_size == sizeof(WS_TCP));
    if (storage_size != sizeof(WS_TCP)) throw Socket_Error(WSAEFAULT, "TCP, accept failed");
  }
  std::uint64_t deadline = 0;
  SOCKET n;
  for (;;) {
    n = ::accept4(s, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (n != INVALID_SOCKET) break;
    const int err = errno;
    // A connection aborted before it was taken is not the listener's failure.
    if (err == EINTR || err == ECONNABORTED) continue;
    if (err != EAGAIN && err != EWOULDBLOCK) throw_error(s, err, "accept");
    switch (wait(s, POLLIN, timeout, cancel, &deadline)) {
      case wait_ready: {
        int serr = 0;
        socklen_t len = sizeof serr;
        if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &serr, &len) == 0 && serr != 0) {
          const std::uint32_t code = ws_error_from_errno(serr);
          wsock()->print(0, "TCP.0x%x, accept failed, error %d (%s)\n", unsigned(s), int(code),
                         ws_error_name(code));
          throw Socket_Error(code, "TCP, accept failed");
        }
        break;
      }
      case wait_cancelled:
        wsock()->print(0, "TCP.0x%x, accept canceled\n", unsigned(s));
        reset();
        throw Socket_Error(WSA_E_CANCELLED, "TCP, accept canceled");
      case wait_timed_out:
        wsock()->print(0, "TCP.0x%x, accept timed out\n", unsigned(s));
        reset();
        throw Socket_Error(WSAETIMEDOUT, "TCP, accept timed out");
    }
  }
  if (storage) return new (storage) WS_TCP(n);
  return new WS_TCP(n);
}

void WS_TCP::send(const void* buffer, std::uint32_t size, std::uint32_t timeout,
                  ESL_Event* cancel) {
  ESL_Guard wg(write_lock_);
  const SOCKET s = socket_;
  ESL_ASSERT_TEXT(s != INVALID_SOCKET, "socket_ != INVALID_SOCKET");
  wsock()->print(4, "TCP.0x%x, send(0x%x, %u, %u, 0x%x)\n", unsigned(s),
                 unsigned(reinterpret_cast<std::uintptr_t>(buffer)), size, timeout,
                 unsigned(reinterpret_cast<std::uintptr_t>(cancel)));
  const char* p = static_cast<const char*>(buffer);
  std::uint32_t sent = 0;
  std::uint64_t deadline = 0;
  while (sent < size) {
    const ssize_t n = ::send(s, p + sent, size - sent, MSG_NOSIGNAL);
    if (n >= 0) {
      sent += std::uint32_t(n);
      continue;
    }
    const int err = errno;
    if (err == EINTR) continue;
    if (err != EAGAIN && err != EWOULDBLOCK) throw_error(s, err, "send");
    switch (wait(s, POLLOUT, timeout, cancel, &deadline)) {
      case wait_ready:
        break;
      case wait_cancelled:
        wsock()->print(0, "TCP.0x%x, send canceled\n", unsigned(s));
        reset();
        throw Socket_Error(WSA_E_CANCELLED, "TCP, send canceled");
      case wait_timed_out:
        wsock()->print(0, "TCP.0x%x, send timed out\n", unsigned(s));
        reset();
        throw Socket_Error(WSAETIMEDOUT, "TCP, send timed out");
    }
  }
}

std::uint32_t WS_TCP::recv(void* buffer, std::uint32_t size, std::uint32_t timeout,
                           ESL_Event* cancel) {
  ESL_Guard rg(read_lock_);
  const SOCKET s = socket_;
  ESL_ASSERT_TEXT(s != INVALID_SOCKET, "socket_ != INVALID_SOCKET");
  wsock()->print(4, "TCP.0x%x, recv(0x%x, %u, %u, 0x%x)\n", unsigned(s),
                 unsigned(reinterpret_cast<std::uintptr_t>(buffer)), size, timeout,
                 unsigned(reinterpret_cast<std::uintptr_t>(cancel)));
  std::uint64_t deadline = 0;
  ssize_t n;
  for (;;) {
    n = ::recv(s, buffer, size, 0);
    if (n >= 0) break;
    const int err = errno;
    if (err == EINTR) continue;
    if (err != EAGAIN && err != EWOULDBLOCK) throw_error(s, err, "recv");
    switch (wait(s, POLLIN, timeout, cancel, &deadline)) {
      case wait_ready:
        break;
      case wait_cancelled:
        wsock()->print(0, "TCP.0x%x, recv canceled\n", unsigned(s));
        reset();
        throw Socket_Error(WSA_E_CANCELLED, "TCP, recv canceled");
      case wait_timed_out:
        wsock()->print(0, "TCP.0x%x, recv timed out\n", unsigned(s));
        reset();
        throw Socket_Error(WSAETIMEDOUT, "TCP, recv timed out");
    }
  }
  wsock()->print(4, "TCP.0x%x, recv -> %u bytes\n", unsigned(s), unsigned(n));
  if (n == 0) {
    wsock()->print(1, "TCP.0x%x, recv, connection has been closed\n", unsigned(s));
    throw Socket_Error(WSAENOTCONN, "TCP, recv, connection has been closed");
  }
  return std::uint32_t(n);
}

void WS_TCP::recv_exact(void* buffer, std::uint32_t size, std::uint32_t timeout,
                        ESL_Event* cancel) {
  ESL_Guard rg(read_lock_);
  const SOCKET s = socket_;
  ESL_ASSERT_TEXT(s != INVALID_SOCKET, "socket_ != INVALID_SOCKET");
  wsock()->print(4, "TCP.0x%x, recv_exact(0x%x, %u, %u, 0x%x)\n", unsigned(s),
                 unsigned(reinterpret_cast<std::uintptr_t>(buffer)), size, timeout,
                 unsigned(reinterpret_cast<std::uintptr_t>(cancel)));
  char* p = static_cast<char*>(buffer);
  while (size > 0) {
    const std::uint32_t n = recv(p, size, timeout, cancel);
    p += n;
    size -= n;
  }
}

void WS_TCP::close() {
  const SOCKET s = socket_.exchange(INVALID_SOCKET);
  if (s == INVALID_SOCKET) return;
  wsock()->print(2, "TCP.0x%x, closed\n", unsigned(s));
  // The other direction may be inside a system call on this descriptor (a cancelled receive
  // while a send waits): wake it, and keep the descriptor until destruction so that its
  // number cannot be reused under that call.
  bool other_busy = false;
  if (read_lock_.try_acquire()) {
    if (write_lock_.try_acquire()) {
      write_lock_.release();
    } else {
      other_busy = true;
    }
    read_lock_.release();
  } else {
    other_busy = true;
  }
  if (other_busy) {
    ::shutdown(s, SHUT_RDWR);
    const SOCKET old = retired_.exchange(s);
    if (old != INVALID_SOCKET) ::close(old);
  } else {
    ::close(s);
  }
}

SOCKET WS_TCP::release() {
  const SOCKET s = socket_.exchange(INVALID_SOCKET);
  if (s != INVALID_SOCKET) wsock()->print(2, "TCP.0x%x, release\n", unsigned(s));
  return s;
}

int WS_TCP::shutdown() {
  const SOCKET s = socket_;
  return ::shutdown(s, SHUT_RDWR);
}

void WS_TCP::reset() { close(); }

void WS_TCP::read_local_info() { read_info(socket_, "TCP", false, local_); }

void WS_TCP::read_peer_info() { read_info(socket_, "TCP", true, peer_); }

// ---- WS_UDP -------------------------------------------------------------------------------------

WS_UDP::WS_UDP(bool broadcast, std::uint16_t port, const t_ip_address* local_ip)
    : socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP)), broadcast_(broadcast) {
  if (socket_ == INVALID_SOCKET) {
    const std::uint32_t code = ws_last_error();
    wsock()->print(0, "WS_UDP, socket() failed, error %d (%s)\n", int(code), ws_error_name(code));
    return;
  }
  if (broadcast_) {
    int one = 1;
    ESL_ASSERT(::setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) == 0);
  }
  set_nodelay(socket_);
  ESL_ASSERT(!local_ip || local_ip->version == 4);
  const sockaddr_in sa = to_sockaddr(local_ip ? local_ip->ip4 : INADDR_ANY, port);
  if (::bind(socket_, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
    const std::uint32_t code = ws_last_error();
    wsock()->print(0, "WS_UDP, bind() failed, error %d (%s)\n", int(code), ws_error_name(code));
  }
  read_info(socket_, "UDP", false, local_);
}

WS_UDP::~WS_UDP() { close(); }

void WS_UDP::close() {
  if (socket_ != INVALID_SOCKET) {
    ::close(socket_);
    socket_ = INVALID_SOCKET;
  }
}

void WS_UDP::setrbuf_size(std::uint32_t size) {
  wsock()->print(2, "UDP.%d, setrbuf_size(%u)\n", socket_, size);
  int value = int(size);
  if (::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &value, sizeof value) != 0) {
    const std::uint32_t code = ws_last_error();
    wsock()->print(0, "UDP.%d, setrbuf_size(%u) failed, error %d (%s)\n", socket_, size,
                   int(code), ws_error_name(code));
  }
  int granted = 0;
  socklen_t len = sizeof granted;
  if (::getsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &granted, &len) != 0) return;
  // The kernel reports twice the usable size (it counts its own bookkeeping).
  const std::uint32_t real = std::uint32_t(granted) / 2;
  wsock()->print(0, "UDP.%d, real rbuf_size = %u\n", socket_, real);
  if (real != size)
    wsock()->print(1, "UDP.%d, real rbuf_size %u != %u, use sysctl to adjust rmem_max\n",
                   socket_, real, size);
}

bool WS_UDP::wait_readable(std::uint32_t ms) {
  const std::uint64_t deadline = ms == WS_INFINITE ? UINT64_MAX : monotonic_ms() + ms;
  for (;;) {
    pollfd fd = {socket_, POLLIN, 0};
    const int rc = ::poll(&fd, 1, poll_timeout_ms(deadline));
    if (rc < 0) {
      if (errno == EINTR) continue;
      const std::uint32_t code = ws_last_error();
      wsock()->print(0, "WS_UDP, select failed, error %d (%s)\n", int(code), ws_error_name(code));
      return false;
    }
    if (rc == 0 && poll_timeout_ms(deadline) != 0) continue;
    return rc == 1;
  }
}

std::uint32_t WS_UDP::recv_from(t_ip_endpoint* from, void* buffer, std::uint32_t size) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  ssize_t n;
  do {
    n = ::recvfrom(socket_, buffer, size, MSG_TRUNC, reinterpret_cast<sockaddr*>(&sa),
                   &len);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    const std::uint32_t code = ws_last_error();
    wsock()->print(0, "WS_UDP, recv_from failed, error %d (%s)\n", int(code), ws_error_name(code));
    return 0;
  }
  if (std::size_t(n) > size) {
    wsock()->print(1, "WS_UDP, recv_from - data truncated\n");
    n = ssize_t(size);
  }
  if (n >= 1) {
    t_ip_endpoint ep{};
    from_sockaddr(sa, ep);
    if (from) *from = ep;
    char ip[16];
    wsock()->print(4, "WS_UDP, recveived %d bytes from %s:%d\n", int(n),
                   ip_v4_text(ep.addr.ip4, ip), int(ep.port));
  }
  return std::uint32_t(n);
}

std::uint32_t WS_UDP::send_to(const t_ip_endpoint& endpoint, const void* data,
                              std::uint32_t size) {
  ESL_ASSERT(size <= 1024);
  char ip[16];
  wsock()->print(3, "WS_UDP, sendto('%s', %d, 0x%x, %d)\n", ip_v4_text(endpoint.addr.ip4, ip),
                 int(endpoint.port), unsigned(reinterpret_cast<std::uintptr_t>(data)), int(size));
  const sockaddr_in sa = to_sockaddr(endpoint.addr.ip4, endpoint.port);
  ssize_t n;
  do {
    n = ::sendto(socket_, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&sa),
                 sizeof sa);
  } while (n < 0 && errno == EINTR);
  if (n < ssize_t(size)) {
    const std::uint32_t code = ws_last_error();
    wsock()->print(0, "WS_UDP, sendto failed (%d), error %d (%s)\n", int(n), int(code),
                   ws_error_name(code));
    return 0;
  }
  return size;
}

std::uint32_t WS_UDP::broadcast(std::uint16_t port, const void* data, std::uint32_t size) {
  ESL_ASSERT(broadcast_);
  return send_to(t_ip_endpoint(0xFFFFFFFFu, port), data, size);
}
