/*
 * Carries out remote calls over a record stream, one at a time. A call encodes a header and its
 * arguments as one record; a two-way call then reads records until one bears its own xid, and
 * decodes the result or throws by status. The lock covers both halves, because the xid counter and
 * the stream's encoding and decoding state belong to the call in progress.
 */
#include "xrpc/XRPC_Client.h"

#include "xrpc/XRPC_Log.h"

XRPC_TCP_Client_Connection::XRPC_TCP_Client_Connection(XRPC_TCP_Socket* socket) : stream_(socket) {}

XRPC_TCP_Client_Connection::~XRPC_TCP_Client_Connection() = default;

void XRPC_TCP_Client_Connection::call(xrpc_uint32_t call_id, xrpc_uint32_t hash, void* result,
                                      xdrproc_t result_routine, void* args, xdrproc_t args_routine,
                                      std::int32_t flags) {
  static const char* const where = "XRPC_TCP_Client_Connection::call";
  ESL_Guard guard(lock_);

  // Incremented under the lock, so two threads cannot send the same xid. The first call sends 1.
  const xrpc_uint32_t xid = ++xid_;
  xrpc_header header;
  header.xid = xid;
  header.msg_type = REQUEST_WITH_HASH;
  header.call_id = call_id;
  header.hash = hash;

  stream_.start_encoding();
  XDR_Stream* out = stream_.out_xdr();
  xdr_xrpc_header(out, &header);
  (args_routine ? args_routine : xdr_void)(out, args);
  stream_.end_record();

  if (flags & XRPC_CALL_FLAG_ONEWAY) return;

  stream_.start_decoding();
  XDR_Stream* in = stream_.in_xdr();
  xrpc_header reply;
  for (;;) {
    stream_.next_record();
    // A fresh header for each record, so that nothing decoded from a skipped one carries over into
    // the reply that is finally examined.
    reply = xrpc_header();
    xdr_xrpc_header(in, &reply);
    // The loop ends only on a match or an exception. After a mismatch just the header has been
    // decoded, and the next pass asks for another record.
    if (reply.xid == xid) break;
    XRPC_LOG(1, "TCPC.0x%x, invalid xid 0x%x received, expected 0x%x\n", xrpc_tag(this), reply.xid, xid);
  }

  if (reply.msg_type != REPLY) throw_logical_error(where, "invalid XRPC packet type");

  const char* text;
  switch (reply.reply_status) {
    case SUCCESS:
      (result_routine ? result_routine : xdr_void)(in, result);
      return;
    case INVALID_MODULE: text = "XRPC reply error: Invalid module"; break;
    case INVALID_INTERFACE: text = "XRPC reply error: Invalid interface"; break;
    case INVALID_MEMBER: text = "XRPC reply error: Invalid member"; break;
    case INVALID_HASH: text = "XRPC reply error: Invalid hash"; break;
    case GARBAGE_ARG: text = "XRPC reply error: Garbage argument"; break;
    default: text = "XRPC reply error: Invalid status in response"; break;
  }
  XRPC_LOG(0, "TCPC.0x%x, %s (%d), call_id 0x%x, hash 0x%x\n", xrpc_tag(this), text, reply.reply_status,
           call_id, hash);
  throw_selector_error(where, text, reply.reply_status);
}
