// Preloaded into the programs of the run-path pass: a connection or datagram to an address
// outside the loopback network is refused (ENETUNREACH) and written to the file named by
// VELM_LOOPBACK_GUARD_LOG, so the pass can fail on it. Local (Unix) sockets pass.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Judges by address family: a null address and families other than IPv4 and IPv6 count as local.
bool loopback(const sockaddr* sa) {
  if (!sa) return true;
  if (sa->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
    return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
  }
  if (sa->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
    if (IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr)) return true;
    if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr)) return in6->sin6_addr.s6_addr[12] == 127;
    return false;
  }
  return true;  // Unix sockets, and AF_UNSPEC (a disconnect)
}

// Requires a non-null address; the callers come here only after loopback() returned false, which
// it never does for null.
void note(const char* call, const sockaddr* sa) {
  char text[INET6_ADDRSTRLEN] = "?";
  unsigned port = 0;
  if (sa->sa_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
    inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
    port = ntohs(in->sin_port);
  } else if (sa->sa_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
    inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
    port = ntohs(in6->sin6_port);
  }
  char line[256];
  const int n = std::snprintf(line, sizeof line, "loopback guard: %s to %s port %u refused (pid %d)\n", call, text,
                              port, int(getpid()));
  if (n <= 0) return;
  (void)!write(2, line, size_t(n));
  if (const char* path = std::getenv("VELM_LOOPBACK_GUARD_LOG")) {
    // O_APPEND puts each line at the current end, so processes sharing the log do not overwrite
    // each other.
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
      (void)!write(fd, line, size_t(n));
      close(fd);
    }
  }
}

template <class F>
F next(const char* name) {
  // RTLD_NEXT searches the libraries after this one; an ordinary lookup could find the wrapper
  // itself and recurse without end.
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int connect(int fd, const sockaddr* sa, socklen_t len) {
  static auto real = next<int (*)(int, const sockaddr*, socklen_t)>("connect");
  if (!loopback(sa)) {
    note("connect", sa);
    // Set after note(), whose own system calls may change errno.
    errno = ENETUNREACH;
    return -1;
  }
  return real(fd, sa, len);
}

ssize_t sendto(int fd, const void* buf, size_t n, int flags, const sockaddr* sa, socklen_t len) {
  static auto real = next<ssize_t (*)(int, const void*, size_t, int, const sockaddr*, socklen_t)>("sendto");
  // A null address means the socket's connected peer, which connect() above judges.
  if (sa && !loopback(sa)) {
    note("sendto", sa);
    errno = ENETUNREACH;
    return -1;
  }
  return real(fd, buf, n, flags, sa, len);
}

ssize_t sendmsg(int fd, const msghdr* m, int flags) {
  static auto real = next<ssize_t (*)(int, const msghdr*, int)>("sendmsg");
  // A null header goes on to the real call instead of being dereferenced here.
  const auto* sa = m ? static_cast<const sockaddr*>(m->msg_name) : nullptr;
  if (sa && !loopback(sa)) {
    note("sendmsg", sa);
    errno = ENETUNREACH;
    return -1;
  }
  return real(fd, m, flags);
}

}  // extern "C"
