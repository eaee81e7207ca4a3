// The client call: request bytes, one-way calls, reply matching and reply errors.
#include <gtest/gtest.h>

#include "XrpcTestSupport.h"

using namespace xrpc_test;

namespace {

constexpr xrpc_uint32_t kCall = 0x00030007;
constexpr xrpc_uint32_t kHash = 0xCFE6FE28;

Bytes reply(xrpc_uint32_t xid, xrpc_int32_t status, const Bytes& body = {}) {
  return record(cat(words({xid, 1, xrpc_uint32_t(status)}), body));
}

}  // namespace

TEST(ClientCall, TwoWayRequestBytesAndDecodedResult) {
  // A new connection numbers its first call 1, so a reply scripted in advance has to carry that
  // xid.
  Script_Socket sock(reply(1, SUCCESS, words({42})));
  XRPC_TCP_Client_Connection conn(&sock);
  xrpc_int32_t arg = -5, result = 0;
  conn.call(kCall, kHash, &result, xdr_int, &arg, xdr_int, 0);
  EXPECT_EQ(42, result);
  // The argument -5 travels as the two's complement word 0xFFFFFFFB, after the xid, message type,
  // call id and hash.
  EXPECT_EQ(record(words({1, REQUEST_WITH_HASH, kCall, kHash, 0xFFFFFFFB})), sock.output);
  EXPECT_EQ(1u, conn.xid());
}

TEST(ClientCall, OneWayReturnsAfterWritingAndCountsTheXid) {
  Script_Socket sock;  // nothing to read: reading would fail
  XRPC_TCP_Client_Connection conn(&sock);
  // The last argument is what stops the client from waiting; the bit in the call id is merely sent
  // along. The next test passes the flag alone and gets a one-way call as well.
  conn.call(kCall | XRPC_CALL_ONEWAY, kHash, nullptr, xdr_void, nullptr, xdr_void, XRPC_CALL_FLAG_ONEWAY);
  EXPECT_EQ(record(words({1, REQUEST_WITH_HASH, kCall | XRPC_CALL_ONEWAY, kHash})), sock.output);
  EXPECT_EQ(0, sock.reads);
  EXPECT_EQ(1u, conn.xid());
}

TEST(ClientCall, StaleReplyIsSkippedWithOneLogLine) {
  // The first call's reply arrives late, ahead of the second call's; a three-fragment stale
  // record is skipped whole.
  Bytes stale = cat(words({4, 1}), words({4, 1}));
  // Joined, the fragments read xid 1, type 1, status 0, result 99. Dropping only the first
  // fragment would make the client take the rest for a new reply.
  stale = cat(stale, words({8 | RM_LAST_FRAGMENT, 0, 99}));
  Script_Socket sock(cat(stale, reply(2, SUCCESS, words({7}))));
  XRPC_TCP_Client_Connection conn(&sock);
  // Make the first call one-way so that the next xid is 2 without reading.
  conn.call(kCall, kHash, nullptr, xdr_void, nullptr, xdr_void, XRPC_CALL_FLAG_ONEWAY);
  clear_log();
  xrpc_int32_t result = 0;
  conn.call(kCall, kHash, &result, xdr_int, nullptr, xdr_void, 0);
  EXPECT_EQ(7, result);
  EXPECT_EQ(1, log_count("invalid xid 0x1 received, expected 0x2\n")) << log();
}

TEST(ClientCall, ReplyStatusesBecomeSelectorErrors) {
  struct Case {
    xrpc_int32_t status;
    const char* text;
  };
  // Statuses 1 to 5 have their own texts. 9 has none and gets the general one, yet the exception
  // still carries 9.
  std::vector<Case> cases = {
      {1, "XRPC reply error: Invalid module"},   {2, "XRPC reply error: Invalid interface"},
      {3, "XRPC reply error: Invalid member"},   {4, "XRPC reply error: Invalid hash"},
      {5, "XRPC reply error: Garbage argument"}, {9, "XRPC reply error: Invalid status in response"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.status);
    Script_Socket sock(reply(1, c.status));
    XRPC_TCP_Client_Connection conn(&sock);
    clear_log();
    // A value no reply contains, so that any write to the result would show.
    xrpc_int32_t result = 123;
    try {
      conn.call(kCall, kHash, &result, xdr_int, nullptr, xdr_void, 0);
      FAIL();
    } catch (const XRPC_Selector_Error& e) {
      EXPECT_EQ(c.status, e.status());
      EXPECT_STREQ("selector_error", e.what());
      EXPECT_STREQ("XRPC_TCP_Client_Connection::call", e.where());
    }
    EXPECT_EQ(123, result);  // nothing decoded
    EXPECT_EQ(1, log_count(std::string(c.text) + " (" + std::to_string(c.status) + "), call_id 0x30007, hash 0xcfe6fe28\n"))
        << log();
  }
}

TEST(ClientCall, RequestWhereReplyExpectedIsLogicalError) {
  // The xid is the expected 1, so it is the message type that is refused and not a stale reply
  // that is skipped.
  Script_Socket sock(record(words({1, REQUEST, kCall})));
  XRPC_TCP_Client_Connection conn(&sock);
  EXPECT_THROW(conn.call(kCall, kHash, nullptr, xdr_void, nullptr, xdr_void, 0), XRPC_Logical_Error);
}

TEST(ClientCall, SocketFailureAndUndecodableResultPassThrough) {
  {
    // With no scripted input the wait for the reply fails, unlike the one-way call, which never
    // reads.
    Script_Socket sock;
    XRPC_TCP_Client_Connection conn(&sock);
    EXPECT_THROW(conn.call(kCall, kHash, nullptr, xdr_void, nullptr, xdr_void, 0), XRPC_Communication_Error);
  }
  {
    // A string result longer than the record: a clean XDR error, the partial result releasable.
    Script_Socket sock(reply(1, SUCCESS, words({1000, 0})));
    // The length word announces 1000 bytes but only 4 follow, so decoding fails and the pointer
    // stays null.
    XRPC_TCP_Client_Connection conn(&sock);
    char* s = nullptr;
    EXPECT_THROW(conn.call(kCall, kHash, &s, xdr_wrapstring, nullptr, xdr_void, 0), XRPC_XDR_Error);
    EXPECT_EQ(nullptr, s);
  }
}

TEST(ClientCall, EveryKindRoundTripsThroughAHolder) {
  t_all a;
  fill_all(a);
  Script_Socket sock(reply(1, SUCCESS, encode(xdr_t_all, &a)));
  XRPC_TCP_Client_Connection conn(&sock);
  // The holder frees the decoded result when it leaves scope; only the argument record has to be
  // freed by hand.
  XRPC_Holder<t_all, xdr_t_all> result;
  conn.call(kCall, kHash, result.get(), xdr_t_all, &a, xdr_t_all, 0);
  expect_same_all(a, *result);
  EXPECT_EQ(record(cat(words({1, REQUEST_WITH_HASH, kCall, kHash}), encode(xdr_t_all, &a))), sock.output);
  XDR_Free(&a, xdr_t_all);
}

TEST(ClientCall, ConcurrentCallersAreSerialised) {
  // A server thread answers each request with its argument + 1; calls from several threads
  // never interleave on the one connection.
  Socket_Pair pair;
  std::thread server([&] {
    XRPC_TCP_Stream s(&pair.b);
    try {
      for (int i = 0; i < 4 * 50; ++i) {
        s.next_record();
        xrpc_header h;
        xdr_xrpc_header(s.in_xdr(), &h);
        xrpc_int32_t v = 0;
        xdr_int(s.in_xdr(), &v);
        xrpc_header r;
        // The xid is echoed because the client skips replies whose xid is not the one it waits
        // for.
        r.xid = h.xid;
        r.msg_type = REPLY;
        r.reply_status = SUCCESS;
        xdr_xrpc_header(s.out_xdr(), &r);
        ++v;
        xdr_int(s.out_xdr(), &v);
        s.end_record();
      }
    } catch (const XRPC_Error&) {
    }
  });
  XRPC_TCP_Client_Connection conn(&pair.a);
  std::vector<std::thread> callers;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t) {
    callers.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        // Arguments differ between threads: thread 3 at step 49 sends 3049 and expects 3050. A
        // reply handed to the wrong caller is therefore noticed.
        xrpc_int32_t arg = t * 1000 + i, res = 0;
        conn.call(kCall, kHash, &res, xdr_int, &arg, xdr_int, 0);
        if (res != arg + 1) ++wrong;
      }
    });
  }
  for (auto& c : callers) c.join();
  // All callers are done by now. Closing this end wakes the server if it still waits for a record,
  // so that join() cannot hang.
  pair.a.close();
  server.join();
  EXPECT_EQ(0, wrong.load());
  // 4 threads with 50 calls each use 200 xids, with none lost or used twice.
  EXPECT_EQ(200u, conn.xid());
}
