// The client side of a remote call.
#pragma once

#include <cstdint>
#include "esl/ESL_Sync.h"

#include "xrpc/XRPC_Interface.h"
#include "xrpc/XRPC_Stream.h"
#include "xrpc/XRPC_XDR.h"

// Flag bit 0 of `call`'s flags: a one-way call (no reply is read). Stubs of one-way members
// also set XRPC_CALL_ONEWAY (0x100) in the call id, which is what the server looks at.
inline constexpr std::int32_t XRPC_CALL_FLAG_ONEWAY = 1;

class XRPC_Client_Connection : public XRPC_Interface {
 public:
  // Absent arguments or results: a null pointer with xdr_void. The decoded result belongs to
  // the caller (release it with XDR_Free). Every failure is an XRPC_Error.
  virtual void call(xrpc_uint32_t call_id, xrpc_uint32_t hash, void* result,
                    xdrproc_t result_routine, void* args, xdrproc_t args_routine,
                    std::int32_t flags) = 0;
};

// The engine behind the library's client connections: numbers the call, writes the request
// record and, for a two-way call, reads records until the matching reply arrives.
// The socket is not owned; it must outlive the connection.
class XRPC_TCP_Client_Connection : public XRPC_Client_Connection {
 public:
  explicit XRPC_TCP_Client_Connection(XRPC_TCP_Socket* socket);
  ~XRPC_TCP_Client_Connection() override;

  void call(xrpc_uint32_t call_id, xrpc_uint32_t hash, void* result, xdrproc_t result_routine,
            void* args, xdrproc_t args_routine, std::int32_t flags) override;

  xrpc_uint32_t xid() const { return xid_; }

 private:
  ESL_Critical_Section lock_;  // held for the whole of each call
  XRPC_TCP_Stream stream_;
  xrpc_uint32_t xid_ = 0;
};
