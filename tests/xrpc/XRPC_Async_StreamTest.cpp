// The non-blocking record stream: reading step by step, fragment checks, decoding, encoding
// over the request's chunks, partial writes, and a whole request through the dispatcher.
#include <gtest/gtest.h>

#include <map>

#include "XrpcTestSupport.h"

using namespace xrpc_test;

namespace {

// Input arrives as the test feeds it; reading with nothing there returns `idle` (would block
// by default). Writes take at most `write_limit` bytes per call.
class Mock_IO : public XRPC_Async_IO {
 public:
  // An empty queue returns idle, so a test that sets idle to 0 or to an error code sees it only
  // after the bytes fed so far are used up. Otherwise the result is the least of n, the bytes
  // queued and read_limit.
  int read(void* buffer, int n) override {
    if (input.empty()) return idle;
    int k = std::min<int>(n, int(input.size()));
    k = std::min(k, read_limit);
    std::copy(input.begin(), input.begin() + k, static_cast<unsigned char*>(buffer));
    input.erase(input.begin(), input.begin() + k);
    return k;
  }
  // write_result is a switch and not a count: zero or less is returned as it stands and nothing is
  // stored, while a positive value lets the write through and the result comes from n and
  // write_limit.
  int write(const void* buffer, int n) override {
    if (write_result <= 0) return write_result;
    int k = std::min(n, write_limit);
    const unsigned char* p = static_cast<const unsigned char*>(buffer);
    output.insert(output.end(), p, p + k);
    return k;
  }
  void release() override { ++released; }
  void feed(const Bytes& b) { input.insert(input.end(), b.begin(), b.end()); }

  std::deque<unsigned char> input;
  Bytes output;
  int idle = XRPC_ASYNC_AGAIN;
  int read_limit = 1 << 30;
  int write_limit = 1 << 30;
  int write_result = 1;
  int released = 0;
};

class Mock_Allocator : public XRPC_Async_Stream_Allocator {
 public:
  void* alloc(std::size_t n) override {
    if (refuse) return nullptr;
    void* p = ::operator new(n);
    blocks[p] = n;
    sizes.push_back(n);
    return p;
  }
  // The size given back must equal the size asked for. A block that is not live finds a fresh
  // entry of 0 in the map and so fails the check for a non-zero n.
  void free(void* block, std::size_t n) override {
    EXPECT_EQ(blocks[block], n);
    blocks.erase(block);
    ::operator delete(block);
  }
  void release() override { ++released; }

  // Live blocks by address, with their sizes. An empty map means that everything handed out has
  // come back.
  std::map<void*, std::size_t> blocks;
  std::vector<std::size_t> sizes;
  bool refuse = false;
  int released = 0;
};

// stream is declared last, so it is built after io and alloc and destroyed before them. Its
// destructor still calls release() and free() on both, so this order must stay.
struct Fixture {
  Mock_IO io;
  Mock_Allocator alloc;
  XRPC_Async_Stream stream{&io, &alloc};
  explicit Fixture(std::uint32_t first = 2000) { stream.alloc_chunk(first); }
};

}  // namespace

TEST(AsyncRead, TwelveByteRecordOneByteAtATime) {
  Fixture f;
  // The wire form has 16 bytes, 4 of record mark and 12 of payload, hence 16 steps and 16 results.
  Bytes wire = record(words({1, 2, 3}));
  std::vector<int> results;
  for (unsigned char b : wire) {
    f.io.feed(Bytes{b});
    results.push_back(f.stream.read_record());
  }
  // Header: 3, 2, 1 missing; then the payload still wanted; then 0.
  std::vector<int> expected = {3, 2, 1, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  // After the header's last byte the step goes on to ask for the payload (would block: 12).
  EXPECT_EQ(expected, results);
  // A result of 0 leaves the stream ready for decoding, with no further call between read_record()
  // and the first get.
  EXPECT_EQ(XRPC_Async_Stream::S_DECODING, f.stream.state());
  EXPECT_EQ(1, f.stream.get_int32());
  EXPECT_EQ(2, f.stream.get_int32());
  EXPECT_EQ(3, f.stream.get_int32());
}

TEST(AsyncRead, IllegalFragmentSizes) {
  // 0x100001 is one above the size accepted at the end of this test, 6 is no multiple of four, 0
  // is empty, and 0x7FFFFFFF fills all the bits below the last-fragment flag.
  for (std::uint32_t size : {0x100001u, 6u, 0u, 0x7FFFFFFFu}) {
    SCOPED_TRACE(size);
    Fixture f;
    f.io.feed(words({size | RM_LAST_FRAGMENT}));
    clear_log();
    EXPECT_EQ(XRPC_ASYNC_INVALID, f.stream.read_record());
    // The logged number is the plain size, without the last-fragment bit that was set on the wire.
    EXPECT_EQ(1, log_count("illegal record size " + std::to_string(size) + "\n")) << log();
  }
  Fixture ok;
  ok.io.feed(record(Bytes(0x100000, 0)));
  EXPECT_EQ(0, ok.stream.read_record());
}

TEST(AsyncRead, TwoFragmentsDecodeAsOneRecord) {
  Fixture f;
  // The first mark is a bare 8, so the record goes on; the second carries the flag with 4 and ends
  // it.
  f.io.feed(cat(words({8, 1, 2}), words({4 | RM_LAST_FRAGMENT, 3})));
  EXPECT_EQ(0, f.stream.read_record());
  // 8 + 4 = 12: the two marks are not part of the size, and decoding runs across the fragment
  // border without seeing them.
  EXPECT_EQ(12u, f.stream.size());
  EXPECT_EQ(1, f.stream.get_int32());
  EXPECT_EQ(2, f.stream.get_int32());
  EXPECT_EQ(3, f.stream.get_int32());
  // Decoding beyond the record: no_more_data.
  try {
    f.stream.get_int32();
    FAIL();
  } catch (const XRPC_XDR_Error& e) {
    EXPECT_STREQ("no_more_data", e.what());
  }
}

TEST(AsyncRead, WordWithTwoBytesLeftThrows) {
  Fixture f;
  f.io.feed(record(words({1, 0x0A0B0000})));
  ASSERT_EQ(0, f.stream.read_record());
  unsigned char two[6];
  // Six of the eight bytes are taken, which leaves two. A word needs four, so the next get has to
  // throw and must not return half a value.
  f.stream.get_bytes(two, 6);
  EXPECT_THROW(f.stream.get_int32(), XRPC_XDR_Error);
}

TEST(AsyncRead, PeerClosedAndIoErrors) {
  Fixture f;
  // A read that returns 0 means the peer has closed, and the stream turns it into its own code.
  // Other failures, such as -104 below, come back unchanged.
  f.io.idle = 0;
  EXPECT_EQ(XRPC_ASYNC_NOT_CONNECTED, f.stream.read_record());
  Fixture g;
  g.io.idle = -104;
  EXPECT_EQ(-104, g.stream.read_record());
  Fixture h;
  // This code counts as "nothing there yet", just as the default idle value does, so the result is
  // the four header bytes still missing.
  h.io.idle = XRPC_ASYNC_WOULD_BLOCK;
  EXPECT_EQ(4, h.stream.read_record());
}

TEST(AsyncRead, LargeRecordSpansChunksAndAllocatorRefusalIsOutOfMemory) {
  // The payload is 400 bytes against a first chunk of 16, so the stream has to add chunks while it
  // reads. At 24 bytes a read, the 404 bytes take at least 17 reads.
  Fixture f(16);
  Bytes body;
  for (std::uint32_t i = 0; i < 100; ++i) put_be32(body, i);
  f.io.feed(record(body));
  f.io.read_limit = 24;
  int r;
  // A positive result asks for another call; 0 or a negative code ends the loop. Spinning like
  // this works only because the whole record has been fed already.
  while ((r = f.stream.read_record()) > 0) {
  }
  ASSERT_EQ(0, r);
  EXPECT_GT(f.stream.chunk_count(), 1u);
  for (std::uint32_t i = 0; i < 100; ++i) EXPECT_EQ(xrpc_int32_t(i), f.stream.get_int32());

  // The fixture allocates its 8-byte chunk before refuse is set, so the refusal strikes when the
  // payload needs more room. It arrives as an exception and not as a result code.
  Fixture g(8);
  g.alloc.refuse = true;
  g.io.feed(record(body));
  EXPECT_THROW(g.stream.read_record(), XRPC_Out_Of_Memory);
}

TEST(AsyncWrite, ReplyOverTheRequestsChunksThenOnlyTheFirstChunkRemains) {
  Fixture f(2000);
  f.io.feed(record(Bytes(100, 1)));
  ASSERT_EQ(0, f.stream.read_record());
  f.stream.start_encoding();
  for (int i = 0; i < 1249; ++i) f.stream.put_int32(i);  // 4996 bytes + the record mark
  f.stream.end_record();
  EXPECT_TRUE(f.stream.is_writing());
  // While writing, size() includes the record mark: 1249 * 4 + 4 = 5000. That fills two chunks of
  // 2000 and half of a third.
  EXPECT_EQ(5000u, f.stream.size());
  EXPECT_EQ(3u, f.stream.chunk_count());  // the first chunk plus 2000-byte chunks
  f.io.write_limit = 1500;
  int r = f.stream.write_record();
  EXPECT_EQ(1500, r);  // a short write returns the count sent
  while ((r = f.stream.write_record()) > 0) {
  }
  ASSERT_EQ(0, r);
  // Finishing the write puts the stream back to reading by itself; restart() is not needed after a
  // reply.
  EXPECT_EQ(XRPC_Async_Stream::S_READING_HEADER, f.stream.state());
  EXPECT_EQ(1u, f.stream.chunk_count());
  ASSERT_EQ(5000u, f.io.output.size());
  EXPECT_EQ(4996u | RM_LAST_FRAGMENT, be32_at(f.io.output, 0));
  for (int i = 0; i < 1249; ++i) ASSERT_EQ(std::uint32_t(i), be32_at(f.io.output, 4 + 4 * i));
}

TEST(AsyncWrite, PartialWritesContinueWhereTheyStopped) {
  Fixture f;
  f.io.feed(record(words({1})));
  ASSERT_EQ(0, f.stream.read_record());
  f.stream.start_encoding();
  Bytes payload(50, 0x5A);
  f.stream.put_bytes(payload.data(), payload.size());
  // put_bytes() adds no padding, so the caller rounds 50 bytes up to 52 to keep the fragment a
  // multiple of four.
  f.stream.put_bytes("\0\0", 2);
  f.stream.end_record();
  f.io.write_limit = 7;
  // The first 7 bytes are the 4-byte mark and 3 bytes of payload, so writing has to resume in the
  // middle of a word.
  EXPECT_EQ(7, f.stream.write_record());
  f.io.write_result = XRPC_ASYNC_WOULD_BLOCK;
  // The result is positive although no byte was taken, so positive results must not be added up as
  // a count of bytes sent.
  EXPECT_GT(f.stream.write_record(), 0);  // nothing moved now: try later
  f.io.write_result = 1;
  int r;
  while ((r = f.stream.write_record()) > 0) {
  }
  EXPECT_EQ(0, r);
  // Comparing the whole output shows that no byte was repeated or lost around the blocked write.
  EXPECT_EQ(record(cat(payload, Bytes{0, 0})), f.io.output);
  f.io.output.clear();
  // Peer gone while writing.
  f.io.feed(record(words({1})));
  ASSERT_EQ(0, f.stream.read_record());
  f.stream.start_encoding();
  f.stream.put_int32(5);
  f.stream.end_record();
  f.io.write_result = 0;
  EXPECT_EQ(XRPC_ASYNC_NOT_CONNECTED, f.stream.write_record());
}

TEST(AsyncStream, DestructorFreesChunksAndReleasesCollaborators) {
  // Both outlive the inner block, so their counters can be read after the stream is gone. They are
  // on the stack: the stream must call release() and never delete them.
  Mock_IO io;
  Mock_Allocator alloc;
  {
    XRPC_Async_Stream s(&io, &alloc);
    s.alloc_chunk(10);  // rounded up to 12
    // 4000 bytes cannot fit in the first chunk, so the destructor has more than one chunk to give
    // back.
    io.feed(record(Bytes(4000, 0)));
    ASSERT_EQ(0, s.read_record());
  }
  EXPECT_TRUE(alloc.blocks.empty());
  EXPECT_EQ(1, io.released);
  EXPECT_EQ(1, alloc.released);
}

TEST(AsyncStream, DispatcherRunsRequestsAndOneWayRestarts) {
  // Static, so that the lambdas in the table can count without a capture and still convert to
  // plain function pointers.
  static int calls = 0;
  struct Servant : XRPC_Interface {
    void release() override { delete this; }
  };
  // Member numbers are indexes into this table. Entry 0 is a blank, Echo is 1 and Note is 2, which
  // is the last argument of xrpc_call_id() in the requests below.
  static const XRPC_Member_Def members[] = {
      {nullptr, 0, nullptr},
      {[](XRPC_Server_Context* c, XRPC_Interface*) {
         t_all a;
         std::memset(&a, 0, sizeof a);
         c->decode_args(&a, xdr_t_all);
         ++calls;
         try {
           c->send_result(&a, xdr_t_all);
         } catch (...) {
           // The decoded arguments own memory, so they are released on the failing path too before
           // the error goes on to the dispatcher.
           XDR_Free(&a, xdr_t_all);
           throw;
         }
         XDR_Free(&a, xdr_t_all);
       },
       0, "Echo"},
      {[](XRPC_Server_Context* c, XRPC_Interface*) {
         xrpc_int32_t v;
         c->decode_args(&v, xdr_int);
         ++calls;
       },
       XRPC_MEMBER_ONEWAY, "Note"},
  };
  static const XRPC_Interface_Def ifs[] = {
      {0, nullptr, nullptr, 0, nullptr},
      {3, [](XRPC_Server_Context*) -> XRPC_Interface* { return new Servant; }, members, 0xABCD, "IF"},
  };
  static const XRPC_Module_Def def = {XRPC_MODULE_DEF_MAGIC, 42, 2, ifs, "Mod"};

  Fixture f;
  XRPC_Server_Dispatcher d(&def);
  t_all a;
  fill_all(a);
  Bytes req = record(cat(words({5, REQUEST_WITH_HASH, xrpc_call_id(42, 1, 0, 1), 0xABCD}), encode(xdr_t_all, &a)));
  f.io.feed(req);
  // 13 is no multiple of four, so reads end inside words and the stream must join the pieces.
  f.io.read_limit = 13;
  int r;
  while ((r = f.stream.read_record()) > 0) {
  }
  ASSERT_EQ(0, r);
  // Dispatching needs a complete record, which is why the read loop runs to 0 first. It only
  // encodes the reply; the bytes leave in write_record().
  d.dispatch(&f.stream);
  ASSERT_TRUE(f.stream.is_writing());
  while ((r = f.stream.write_record()) > 0) {
  }
  ASSERT_EQ(0, r);
  EXPECT_EQ(record(cat(words({5, REPLY, SUCCESS}), encode(xdr_t_all, &a))), f.io.output);

  // One-way: no reply; the owner restarts the stream.
  f.io.output.clear();
  f.io.feed(record(words({6, REQUEST_WITH_HASH, xrpc_call_id(42, 1, 1, 2), 0xABCD, 9})));
  while ((r = f.stream.read_record()) > 0) {
  }
  ASSERT_EQ(0, r);
  d.dispatch(&f.stream);
  EXPECT_FALSE(f.stream.is_writing());
  // No write follows a one-way call, so nothing else would take the stream back to reading the
  // next header.
  f.stream.restart();
  EXPECT_EQ(XRPC_Async_Stream::S_READING_HEADER, f.stream.state());
  EXPECT_TRUE(f.io.output.empty());

  // Arguments beyond the record: GARBAGE_ARG, written as a reply.
  f.io.feed(record(words({7, REQUEST_WITH_HASH, xrpc_call_id(42, 1, 0, 1), 0xABCD, 1})));
  while ((r = f.stream.read_record()) > 0) {
  }
  ASSERT_EQ(0, r);
  d.dispatch(&f.stream);
  while ((r = f.stream.write_record()) > 0) {
  }
  EXPECT_EQ(record(words({7, REPLY, GARBAGE_ARG})), f.io.output);
  // Echo and Note ran once each. The third request failed in decode_args(), before its increment.
  EXPECT_EQ(2, calls);
  XDR_Free(&a, xdr_t_all);
}
