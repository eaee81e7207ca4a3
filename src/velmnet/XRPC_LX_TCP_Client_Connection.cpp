/*
 * Carries remote calls over one blocking TCP socket. The adapter presents the socket to the
 * record-marking engine, splits sizes over 32 bits, picks the wait for each receive and turns
 * socket errors into communication errors. Its lock is held for the whole of a read or write, so
 * operations on one adapter run one at a time. The client connection opens the socket in its
 * constructor and then hands each call to the engine.
 */
#include "velmnet/XRPC_LX_TCP_Client_Connection.h"

#include <chrono>

#include <climits>

#include "esl/ESL_Singleton.h"
#include "xrpc/XRPC_Error.h"

namespace {

ESL_Debug_Group* lxtcp() { return ESL_Singleton<__ESL_lxtcp_debug_group>::instance(); }

std::uint32_t clamp_size(std::size_t n) {
  return n > UINT32_MAX ? UINT32_MAX : std::uint32_t(n);
}

}  // namespace

XRPC_TCP_Socket_Adapter::XRPC_TCP_Socket_Adapter(WS_TCP* socket, std::uint32_t timeout)
    : socket_(socket), timeout_(timeout) {}

bool XRPC_TCP_Socket_Adapter::valid() {
  // Waits for a read or write in progress, since these hold the lock while the socket blocks.
  ESL_Guard g(lock_);
  return valid_;
}

namespace {
std::int64_t steady_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

// Runs with the lock held by the reading method. With a timeout of 30000 ms, a request limit of
// 10000 and 4000 already spent, 6000 is left and becomes the wait; with 500 spent and a timeout of
// 5000, the timeout wins.
std::uint32_t XRPC_TCP_Socket_Adapter::read_timeout() {
  if (!in_request_ && has_wait_timeout_) return wait_timeout_;
  if (request_limit_ == 0 || request_deadline_ == 0) return timeout_;
  const std::int64_t left = request_deadline_ - steady_ms();
  // Must come before the cast below, where a negative remainder would turn into a very long wait.
  if (left <= 0) {
    valid_ = false;
    throw_comm_error("XRPC_TCP_Socket_Adapter::read, request time limit", int(WSAETIMEDOUT));
  }
  return timeout_ == WS_INFINITE || std::int64_t(timeout_) > left ? std::uint32_t(left) : timeout_;
}

void XRPC_TCP_Socket_Adapter::mark_read() {
  in_request_ = true;
  // Set once per request: later reads keep the deadline, so arriving bytes don't extend it.
  if (request_limit_ != 0 && request_deadline_ == 0) request_deadline_ = steady_ms() + request_limit_;
}

std::size_t XRPC_TCP_Socket_Adapter::read(void* buffer, std::size_t n) {
  ESL_Guard g(lock_);
  if (!valid_) throw_comm_error("XRPC_TCP_Socket_Adapter::read, not valid", int(WSAENOTCONN));
  try {
    const std::size_t got = socket_->recv(buffer, clamp_size(n), read_timeout(), nullptr);
    mark_read();
    return got;
  } catch (const Socket_Error& e) {
    valid_ = false;
    throw_comm_error("XRPC_TCP_Socket_Adapter::read", int(e.error()));
  }
}

void XRPC_TCP_Socket_Adapter::read_exact(void* buffer, std::size_t n) {
  ESL_Guard g(lock_);
  if (!valid_)
    throw_comm_error("XRPC_TCP_Socket_Adapter::read_exact, not valid", int(WSAENOTCONN));
  try {
    char* p = static_cast<char*>(buffer);
    // The socket takes 32-bit lengths: 5368709120 bytes go as 4294967295 and then 1073741825. The
    // wait is worked out again for each piece.
    while (n > 0) {
      const std::uint32_t piece = clamp_size(n);
      socket_->recv_exact(p, piece, read_timeout(), nullptr);
      mark_read();
      p += piece;
      n -= piece;
    }
  } catch (const Socket_Error& e) {
    valid_ = false;
    throw_comm_error("XRPC_TCP_Socket_Adapter::read_exact", int(e.error()));
  }
}

void XRPC_TCP_Socket_Adapter::write(const void* buffer, std::size_t n) {
  ESL_Guard g(lock_);
  if (!valid_) throw_comm_error("XRPC_TCP_Socket_Adapter::write, not valid", int(WSAENOTCONN));
  try {
    const char* p = static_cast<const char*>(buffer);
    while (n > 0) {
      const std::uint32_t piece = clamp_size(n);
      // The request limit covers reads only; each piece sent gets the plain timeout.
      socket_->send(p, piece, timeout_, nullptr);
      p += piece;
      n -= piece;
    }
  } catch (const Socket_Error& e) {
    valid_ = false;
    throw_comm_error("XRPC_TCP_Socket_Adapter::write", int(e.error()));
  }
}

XRPC_LX_TCP_Client_Connection::XRPC_LX_TCP_Client_Connection(const t_ip_endpoint& endpoint,
                                                             std::uint32_t, std::uint32_t,
                                                             std::uint32_t timeout)
    : socket_(new WS_TCP()), adapter_(socket_.get(), timeout), engine_(&adapter_) {
  socket_->open(endpoint, timeout, nullptr);
}

// Members are destroyed in reverse order of declaration, so the engine goes before the adapter it
// points to, and the adapter before its socket.
XRPC_LX_TCP_Client_Connection::~XRPC_LX_TCP_Client_Connection() = default;

void XRPC_LX_TCP_Client_Connection::call(xrpc_uint32_t call_id, xrpc_uint32_t hash, void* result,
                                         xdrproc_t result_routine, void* args,
                                         xdrproc_t args_routine, std::int32_t flags) {
  lxtcp()->print(2, "call(0x%x, hash 0x%x)\n", call_id, hash);
  engine_.call(call_id, hash, result, result_routine, args, args_routine, flags);
}
