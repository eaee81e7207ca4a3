// Remote calls over a TCP connection of their own (no tunnel).
#pragma once

#include <cstdint>
#include <memory>

#include "esl/ESL_Debug.h"
#include "esl/ESL_Sync.h"
#include "velmnet/Sockets.h"
#include "xrpc/XRPC_Client.h"
#include "xrpc/XRPC_Stream.h"

ESL_DEFINE_DEBUG_GROUP(lxtcp);

// The byte socket of record marking over a WS_TCP (not owned). The first socket failure makes
// it invalid for good: every later operation fails with a communication error (10057) without
// touching the socket.
class XRPC_TCP_Socket_Adapter : public XRPC_TCP_Socket {
 public:
  // timeout: ms for every socket operation; -1: the calling thread's default.
  XRPC_TCP_Socket_Adapter(WS_TCP* socket, std::uint32_t timeout);
  ~XRPC_TCP_Socket_Adapter() override = default;

  void release() override {}
  std::size_t read(void* buffer, std::size_t n) override;
  void read_exact(void* buffer, std::size_t n) override;
  void write(const void* buffer, std::size_t n) override;

  bool valid();

  // A request, once its first byte has arrived, must arrive whole within ms (0: no limit), however
  // slowly its bytes trickle in; begin_request() starts the next request's clock afresh.
  void set_request_limit(std::uint32_t ms) { request_limit_ = ms; }
  void begin_request() {
    request_deadline_ = 0;
    in_request_ = false;
  }
  // The wait for a request's first byte, in place of the timeout (WS_INFINITE: no limit).
  void set_wait_timeout(std::uint32_t ms) {
    wait_timeout_ = ms;
    has_wait_timeout_ = true;
  }

 private:
  std::uint32_t read_timeout();
  void mark_read();

  ESL_Critical_Section lock_;
  WS_TCP* socket_;
  std::uint32_t timeout_;
  bool valid_ = true;
  std::uint32_t request_limit_ = 0;
  std::int64_t request_deadline_ = 0;  // steady-clock ms; 0 until the request's first byte
  bool in_request_ = false;            // the request's first byte has arrived
  bool has_wait_timeout_ = false;
  std::uint32_t wait_timeout_ = 0;
};

// A client connection to a server application's own TCP port. Connected from the end of its
// constructor to its destruction; there is no reconnect.
class XRPC_LX_TCP_Client_Connection : public XRPC_Client_Connection {
 public:
  // Connects to endpoint; throws Socket_Error when that fails (nothing is left open).
  // arg1 and arg2 are not used.
  XRPC_LX_TCP_Client_Connection(const t_ip_endpoint& endpoint, std::uint32_t arg1,
                                std::uint32_t arg2, std::uint32_t timeout);
  ~XRPC_LX_TCP_Client_Connection() override;

  void release() override {}
  void call(xrpc_uint32_t call_id, xrpc_uint32_t hash, void* result, xdrproc_t result_routine,
            void* args, xdrproc_t args_routine, std::int32_t flags) override;

  WS_TCP& socket() { return *socket_; }
  XRPC_TCP_Socket_Adapter& adapter() { return adapter_; }

 private:
  std::unique_ptr<WS_TCP> socket_;
  XRPC_TCP_Socket_Adapter adapter_;
  XRPC_TCP_Client_Connection engine_;
};
