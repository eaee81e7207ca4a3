// Record marking over a byte socket: fragment golden bytes, reassembly, record skipping.
#include <gtest/gtest.h>

#include "XrpcTestSupport.h"

using namespace xrpc_test;

namespace {

Bytes pattern(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 7 + 1);
  return b;
}

}  // namespace

TEST(RecordMarkingSend, TenThousandBytesGoOutAs4092_4092_1816) {
  Script_Socket sock;
  {
    XRPC_TCP_Stream s(&sock);
    Bytes payload = pattern(10000);
    s.put_bytes(payload.data(), payload.size());
    s.end_record();
    ASSERT_EQ((std::vector<std::size_t>{4096, 4096, 1820}), sock.write_sizes);  // one write per fragment
    EXPECT_EQ(4092u, be32_at(sock.output, 0));
    EXPECT_EQ(4092u, be32_at(sock.output, 4096));
    EXPECT_EQ(1816u | RM_LAST_FRAGMENT, be32_at(sock.output, 8192));
    Bytes joined;
    joined.insert(joined.end(), sock.output.begin() + 4, sock.output.begin() + 4096);
    joined.insert(joined.end(), sock.output.begin() + 4100, sock.output.begin() + 8192);
    joined.insert(joined.end(), sock.output.begin() + 8196, sock.output.end());
    EXPECT_EQ(payload, joined);
  }
  EXPECT_EQ(1, sock.released);  // released, not deleted
}

TEST(RecordMarkingSend, WordsAndEmptyRecord) {
  Script_Socket sock;
  XRPC_TCP_Stream s(&sock);
  s.end_record();  // nothing buffered: nothing sent
  EXPECT_TRUE(sock.output.empty());
  for (int i = 0; i < 1024; ++i) s.put_int32(i);  // 4096 payload bytes
  s.end_record();
  ASSERT_EQ(2u, sock.write_sizes.size());
  EXPECT_EQ(4092u, be32_at(sock.output, 0));
  EXPECT_EQ(4u | RM_LAST_FRAGMENT, be32_at(sock.output, 4096));
  EXPECT_EQ(1023u, be32_at(sock.output, 4100));
}

TEST(RecordMarkingReceive, FragmentsReassembleIncludingEmptyOnes) {
  struct Case {
    const char* name;
    Bytes wire;
    std::size_t max_read;
  };
  Bytes body = words({1, 2, 3});
  std::vector<Case> cases = {
      {"single", record(body), 1 << 20},
      {"byte by byte", record(body), 1},
      {"8 + 4", cat(cat(words({8}), words({1, 2})), cat(words({4 | RM_LAST_FRAGMENT}), words({3}))), 1 << 20},
      {"empty fragment first", cat(words({0}), record(body)), 1 << 20},
      {"empty fragments between", cat(cat(words({4, 1, 0, 0}), words({8 | RM_LAST_FRAGMENT, 2, 3})), Bytes{}), 3},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Script_Socket sock(c.wire, c.max_read);
    XRPC_TCP_Stream s(&sock);
    s.next_record();  // fresh stream: nothing to skip
    EXPECT_EQ(0u, sock.consumed());
    EXPECT_EQ(1, s.get_int32());
    EXPECT_EQ(2, s.get_int32());
    EXPECT_EQ(3, s.get_int32());
  }
}

TEST(RecordMarkingReceive, NextRecordMidRecordSkipsAllFragmentsAndNothingMore) {
  Bytes wire = cat(words({8, 1, 2}), words({8, 3, 4}));
  wire = cat(wire, words({4 | RM_LAST_FRAGMENT, 5}));
  wire = cat(wire, record(words({0xABCD})));
  Script_Socket sock(wire, 5);
  XRPC_TCP_Stream s(&sock);
  EXPECT_EQ(1, s.get_int32());
  s.next_record();
  EXPECT_EQ(0xABCD, s.get_int32());
}

TEST(RecordMarkingReceive, ReadingPastTheLastFragmentIsAnUnderflowNotAWaitForTheNextRecord) {
  // A reply cut short must fail at once; reading on would block for a record that never comes
  // (or eat the next one).
  Bytes wire = cat(record(words({1})), record(words({2, 3})));
  Script_Socket sock(wire, 1 << 20);
  XRPC_TCP_Stream s(&sock);
  s.next_record();
  EXPECT_EQ(1, s.get_int32());
  EXPECT_THROW(s.get_int32(), XRPC_XDR_Error);
  EXPECT_EQ(8u, sock.consumed());
  s.next_record();
  EXPECT_EQ(2, s.get_int32());
  EXPECT_EQ(3, s.get_int32());
  EXPECT_THROW(s.get_int32(), XRPC_XDR_Error);
}

TEST(RecordMarkingReceive, LargeRecordAcrossBuffersRoundTrips) {
  Script_Socket out;
  XRPC_TCP_Stream w(&out);
  Bytes payload = pattern(10000);
  w.put_bytes(payload.data(), payload.size());
  w.end_record();
  Script_Socket in(out.output, 1000);
  XRPC_TCP_Stream r(&in);
  Bytes got(10000);
  r.get_bytes(got.data(), got.size());
  EXPECT_EQ(payload, got);
}

TEST(RecordMarkingReceive, GoldenPrimitivesThroughTheSocket) {
  // Over the byte socket the primitives give the same words as over memory.
  Script_Socket out;
  XRPC_TCP_Stream w(&out);
  t_all a;
  fill_all(a);
  xdr_t_all(w.out_xdr(), &a);
  w.end_record();
  EXPECT_EQ(record(encode(xdr_t_all, &a)), out.output);

  Script_Socket in(out.output, 7);
  XRPC_TCP_Stream r(&in);
  t_all b;
  std::memset(&b, 0, sizeof b);
  xdr_t_all(r.in_xdr(), &b);
  expect_same_all(a, b);
  XDR_Free(&a, xdr_t_all);
  XDR_Free(&b, xdr_t_all);
}

TEST(RecordMarkingReceive, HostileLengthInLastFragmentIsCleanError) {
  // A string announcing far more than the last fragment holds is refused before allocating.
  Script_Socket sock(record(words({0x7FFFFFF0, 0})));
  XRPC_TCP_Stream s(&sock);
  char* p = nullptr;
  EXPECT_THROW(s.in_xdr()->XDR_string(&p, XDR_UNLIMITED), XRPC_XDR_Error);
  EXPECT_EQ(nullptr, p);
}

TEST(RecordMarkingReceive, HostileLengthOverNonLastFragmentsFailsOnTheSocketNotTheHeap) {
  // Unknown bound (non-last fragment): the block grows only with data that actually arrives,
  // so a peer announcing 2 GiB and sending a few bytes ends in the socket's error.
  Script_Socket sock(cat(words({8, 0x7FFFFFF0}), words({0})));
  XRPC_TCP_Stream s(&sock);
  char* p = nullptr;
  EXPECT_THROW(s.in_xdr()->XDR_string(&p, XDR_UNLIMITED), XRPC_Communication_Error);
  EXPECT_EQ(nullptr, p);
}

// A stream with a record limit: records up to it are read; one declaring more, in one fragment or
// across several, ends with a communication error before its bytes are read. The limit holds per
// record, not per stream.
TEST(RecordMarkingReceive, RecordLimit) {
  struct Case {
    const char* name;
    Bytes wire;
    bool refused;
  } cases[] = {
      {"at the limit", record(words({1, 2, 3, 4})), false},
      {"one fragment over", cat(words({20 | RM_LAST_FRAGMENT}), words({1, 2, 3, 4, 5})), true},
      {"last fragment of 16 MiB", cat(words({0xFFFFFF | RM_LAST_FRAGMENT}), words({1})), true},
      {"non-final fragments adding up", cat(cat(words({8, 1, 2}), words({8, 3, 4})), words({4 | RM_LAST_FRAGMENT, 5})), true},
      {"two records at the limit", cat(record(words({1, 2, 3, 4})), record(words({5, 6, 7, 8}))), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Script_Socket sock(c.wire);
    XRPC_TCP_Stream s(&sock);
    s.set_max_record(16);
    s.next_record();
    if (c.refused) {
      EXPECT_THROW(
          {
            for (int i = 0; i < 5; ++i) s.get_int32();
          },
          XRPC_Communication_Error);
      EXPECT_LE(sock.consumed(), c.wire.size() - 4);  // the fragment over the limit is not read
      continue;
    }
    EXPECT_EQ(1, s.get_int32());
    s.next_record();
    if (sock.consumed() < c.wire.size()) EXPECT_EQ(5, s.get_int32());
  }
}

TEST(RecordMarkingReceive, SocketFailurePassesThrough) {
  Script_Socket sock(words({12 | RM_LAST_FRAGMENT, 1}));
  XRPC_TCP_Stream s(&sock);
  EXPECT_EQ(1, s.get_int32());
  try {
    s.get_int32();
    FAIL();
  } catch (const XRPC_Communication_Error& e) {
    EXPECT_STREQ("communication_error", e.what());
  }
}

TEST(RecordMarkingPipe, RecordsOverAnInMemorySocketPair) {
  Socket_Pair pair;
  XRPC_TCP_Stream a(&pair.a), b(&pair.b);
  Bytes payload = pattern(9000);
  a.put_int32(77);
  a.put_bytes(payload.data(), payload.size());
  a.end_record();
  a.put_int32(78);
  a.end_record();
  EXPECT_EQ(77, b.get_int32());
  b.next_record();
  EXPECT_EQ(78, b.get_int32());
}

TEST(RecordMarkingReceive, SocketReadingNothingIsAnErrorNotASpin) {
  struct Zero_Socket : Script_Socket {
    using Script_Socket::Script_Socket;
    std::size_t read(void* b, std::size_t n) override {
      if (consumed() < 4) return Script_Socket::read(b, n);
      return 0;  // a faulty adapter
    }
  };
  Zero_Socket sock(words({8 | RM_LAST_FRAGMENT, 1, 2}));
  XRPC_TCP_Stream s(&sock);
  EXPECT_THROW(s.get_int32(), XRPC_Communication_Error);
}
