// IPv4 TCP and UDP sockets.
//
// WS_TCP runs its sockets non-blocking; every waiting operation (open, accept, send, recv) waits
// in poll together with a cancel event and ends after its timeout or when the event is set.
// Failures are Socket_Error carrying a Winsock-style error number (10054 connection reset,
// 10060 timed out, 10111 cancelled ...), the library's own error domain; errno values are
// mapped into it by ws_error_from_errno.
#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>

#include "esl/ESL_Debug.h"
#include "esl/ESL_Singleton.h"
#include "esl/ESL_String.h"
#include "esl/ESL_Sync.h"
#include "esl/ESL_Thread.h"
#include "velmnet/IP_Types.h"

typedef int SOCKET;
inline constexpr SOCKET INVALID_SOCKET = -1;

// The error numbers this layer reports.
enum : std::uint32_t {
  WSAEINTR = 10004,
  WSAEBADF = 10009,
  WSAEACCES = 10013,
  WSAEFAULT = 10014,
  WSAEINVAL = 10022,
  WSAEMFILE = 10024,
  WSAEWOULDBLOCK = 10035,
  WSAEINPROGRESS = 10036,
  WSAEALREADY = 10037,
  WSAENOTSOCK = 10038,
  WSAEDESTADDRREQ = 10039,
  WSAEMSGSIZE = 10040,
  WSAEPROTOTYPE = 10041,
  WSAENOPROTOOPT = 10042,
  WSAEPROTONOSUPPORT = 10043,
  WSAESOCKTNOSUPPORT = 10044,
  WSAEOPNOTSUPP = 10045,
  WSAEPFNOSUPPORT = 10046,
  WSAEAFNOSUPPORT = 10047,
  WSAEADDRINUSE = 10048,
  WSAEADDRNOTAVAIL = 10049,
  WSAENETDOWN = 10050,
  WSAENETUNREACH = 10051,
  WSAENETRESET = 10052,
  WSAECONNABORTED = 10053,
  WSAECONNRESET = 10054,
  WSAENOBUFS = 10055,
  WSAEISCONN = 10056,
  WSAENOTCONN = 10057,
  WSAESHUTDOWN = 10058,
  WSAETOOMANYREFS = 10059,
  WSAETIMEDOUT = 10060,
  WSAECONNREFUSED = 10061,
  WSAELOOP = 10062,
  WSAENAMETOOLONG = 10063,
  WSAEHOSTDOWN = 10064,
  WSAEHOSTUNREACH = 10065,
  WSAENOTEMPTY = 10066,
  WSAEUSERS = 10068,
  WSAEDQUOT = 10069,
  WSAESTALE = 10070,
  WSAEREMOTE = 10071,
  WSANOTINITIALISED = 10093,
  WSA_E_CANCELLED = 10111,
};

// Symbolic name of an error number ("WSAENOTCONN"), "UNKNOWN" for numbers outside the table.
const char* ws_error_name(std::uint32_t code);

// The error number for an errno value (EAGAIN -> 10035, ECONNRESET -> 10054 ...); errno values
// without a counterpart are returned unchanged (and are named "UNKNOWN").
std::uint32_t ws_error_from_errno(int err);

// The calling thread's last socket error, ws_error_from_errno(errno).
std::uint32_t ws_last_error();

// Process start and stop of the socket layer. Start-up makes sure a write to a closed
// connection never raises SIGPIPE for the process (every send uses MSG_NOSIGNAL as well).
bool winsock_startup();
void winsock_shutdown();

ESL_DEFINE_DEBUG_GROUP(wsock);

// Every socket failure. The message is "<text>, error <code> (<name>)".
class Socket_Error : public ESL_Exception {
 public:
  // code = the calling thread's last socket error.
  explicit Socket_Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
  Socket_Error(std::uint32_t code, const char* format, ...) __attribute__((format(printf, 3, 4)));

  std::uint32_t error() const { return code_; }

 private:
  void build(const char* format, va_list args);

  std::uint32_t code_;
};

// Per-thread default timeout of socket operations given the timeout -1.
struct __tcp_socket_tss_data {
  std::uint32_t timeout = 0xFFFFFFFFu;  // ms; -1: wait forever
};

// The calling thread's record (created on first use with -1).
__tcp_socket_tss_data* tcp_socket_tss_data();

// Sets the calling thread's default socket timeout for its lifetime (seconds), restoring the
// previous value at its end.
class Socket_Timeout_Scope {
 public:
  explicit Socket_Timeout_Scope(std::uint32_t seconds);
  ~Socket_Timeout_Scope();
  Socket_Timeout_Scope(const Socket_Timeout_Scope&) = delete;
  Socket_Timeout_Scope& operator=(const Socket_Timeout_Scope&) = delete;

 private:
  std::uint32_t saved_;
};

// The cancel event of the calling thread: the stop event of its ESL_Thread, null otherwise.
ESL_Event* thread_cancel_event();

inline constexpr std::uint32_t WS_INFINITE = 0xFFFFFFFFu;

// An IPv4 TCP socket. One thread may receive while another sends; open, listen and accept hold
// both directions. A timeout of -1 means the thread's default (tcp_socket_tss_data); a null
// cancel event means the thread's own (thread_cancel_event). A cancel or a timeout closes the
// socket; other failures leave it open.
class WS_TCP {
 public:
  // New socket bound to port (0: any) and local_ip (null: any address). Throws Socket_Error.
  WS_TCP(std::uint16_t port, const t_ip_address* local_ip);
  // Any port, any address.
  WS_TCP() : WS_TCP(std::uint16_t(0), nullptr) {}
  // Adopts a connected socket.
  explicit WS_TCP(SOCKET s);
  ~WS_TCP();

  WS_TCP(const WS_TCP&) = delete;
  WS_TCP& operator=(const WS_TCP&) = delete;

  void open(const t_ip_endpoint& endpoint, std::uint32_t timeout = WS_INFINITE,
            ESL_Event* cancel = nullptr);
  void open(std::uint32_t address, std::uint16_t port, std::uint32_t timeout = WS_INFINITE,
            ESL_Event* cancel = nullptr);
  void listen();
  // The accepted connection, built in storage (exactly sizeof(WS_TCP) bytes) when given,
  // otherwise allocated with new and owned by the caller.
  WS_TCP* accept(std::uint32_t timeout = WS_INFINITE, void* storage = nullptr,
                 std::size_t storage_size = 0, ESL_Event* cancel = nullptr);
  // All size bytes or Socket_Error.
  void send(const void* buffer, std::uint32_t size, std::uint32_t timeout = WS_INFINITE,
            ESL_Event* cancel = nullptr);
  // 1 to size bytes; a closed connection throws 10057, never returns 0.
  std::uint32_t recv(void* buffer, std::uint32_t size, std::uint32_t timeout = WS_INFINITE,
                     ESL_Event* cancel = nullptr);
  // Exactly size bytes; the timeout applies to each piece.
  void recv_exact(void* buffer, std::uint32_t size, std::uint32_t timeout = WS_INFINITE,
                  ESL_Event* cancel = nullptr);

  void close();
  // Hands the socket over without closing it.
  SOCKET release();
  int shutdown();
  void reset();

  void read_local_info();
  void read_peer_info();

  SOCKET handle() const { return socket_.load(); }
  const t_ip_endpoint& local_endpoint() const { return local_; }
  const t_ip_endpoint& peer_endpoint() const { return peer_; }

 private:
  enum Wait_Result { wait_ready, wait_cancelled, wait_timed_out };

  // Waits for poll events on the socket; a finished transfer wins over a simultaneous cancel.
  Wait_Result wait(SOCKET s, short events, std::uint32_t timeout, ESL_Event* cancel,
                   std::uint64_t* deadline);
  [[noreturn]] void throw_last_error(const char* operation);
  [[noreturn]] void throw_error(SOCKET s, int err, const char* operation);
  std::atomic<SOCKET> socket_;
  // A descriptor closed while the other direction was inside a call on it; closed at
  // destruction.
  std::atomic<SOCKET> retired_{INVALID_SOCKET};
  ESL_Critical_Section read_lock_;
  ESL_Critical_Section write_lock_;
  t_ip_endpoint local_{};
  t_ip_endpoint peer_{};
};

// An IPv4 UDP socket for datagrams; failures are logged and reported through results.
class WS_UDP {
 public:
  WS_UDP(bool broadcast, std::uint16_t port, const t_ip_address* local_ip = nullptr);
  ~WS_UDP();

  WS_UDP(const WS_UDP&) = delete;
  WS_UDP& operator=(const WS_UDP&) = delete;

  void close();
  void setrbuf_size(std::uint32_t size);
  // True when a datagram can be read within ms (-1: wait forever).
  bool wait_readable(std::uint32_t ms);
  // The datagram's length (0 on failure); a datagram longer than size is cut to size.
  std::uint32_t recv_from(t_ip_endpoint* from, void* buffer, std::uint32_t size);
  // size (at most 1024) on success, 0 on failure.
  std::uint32_t send_to(const t_ip_endpoint& endpoint, const void* data, std::uint32_t size);
  std::uint32_t broadcast(std::uint16_t port, const void* data, std::uint32_t size);

  SOCKET handle() const { return socket_; }
  const t_ip_endpoint& local_endpoint() const { return local_; }

 private:
  SOCKET socket_;
  bool broadcast_;
  t_ip_endpoint local_{};
};
