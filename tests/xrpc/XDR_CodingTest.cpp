// XDR coding: golden bytes of every primitive, decoding, limits, hostile lengths and release.
#include <gtest/gtest.h>

#include "XrpcTestSupport.h"

using namespace xrpc_test;

namespace {

template <class T>
Bytes enc(xdrproc_t r, T v) {
  return encode(r, &v);
}

struct Str16 {
  char* s;
};
void xdr_str16(XDR_Stream* x, void* v) { x->XDR_string(&static_cast<Str16*>(v)->s, 16); }

struct Fixed8 {
  char a[8];
};
void xdr_fixed8(XDR_Stream* x, void* v) { x->XDR_fixedstring(static_cast<Fixed8*>(v)->a, 8); }

struct Opaque5 {
  unsigned char a[5];
};
void xdr_opaque5(XDR_Stream* x, void* v) { x->XDR_opaque(static_cast<Opaque5*>(v)->a, 5); }

struct Blob {
  xrpc_uint32_t len;
  unsigned char* val;
};
struct IntArr {
  xrpc_uint32_t len;
  xrpc_int32_t* val;
};
void xdr_blob4(XDR_Stream* x, void* v) {
  Blob* b = static_cast<Blob*>(v);
  x->XDR_bytes(&b->val, &b->len, 4);
}
void xdr_blob_unlimited(XDR_Stream* x, void* v) {
  Blob* b = static_cast<Blob*>(v);
  x->XDR_bytes(&b->val, &b->len, XDR_UNLIMITED);
}
void xdr_int_arr(XDR_Stream* x, void* v) {
  IntArr* a = static_cast<IntArr*>(v);
  x->XDR_array(reinterpret_cast<void**>(&a->val), &a->len, 4, sizeof(xrpc_int32_t), xdr_int);
}

void decode_bytes(xdrproc_t r, void* v, const Bytes& b) {
  XRPC_Memory_Stream::Input in(b.data(), b.size());
  r(in.xdr(), v);
}

}  // namespace

TEST(XdrPrimitives, EncodeGoldenBytes) {
  EXPECT_EQ(words({0xFFFFFFFD}), enc<char>(xdr_char, char(-3)));
  EXPECT_EQ(words({0xFA}), enc<unsigned char>(xdr_u_char, 250));
  EXPECT_EQ(words({0xFFFFFB2E}), enc<std::int16_t>(xdr_short, -1234));
  EXPECT_EQ(words({0xFDE8}), enc<std::uint16_t>(xdr_u_short, 65000));
  EXPECT_EQ(words({0xFFFFFFF9}), enc<xrpc_int32_t>(xdr_int, -7));
  EXPECT_EQ(words({0xDEADBEEF}), enc<xrpc_uint32_t>(xdr_u_int, 0xDEADBEEF));
  EXPECT_EQ(words({5}), enc<xrpc_int32_t>(xdr_enum, 5));
  // 2^32 + 2: high word first.
  EXPECT_EQ(words({1, 2}), enc<xrpc_uint64_t>(xdr_u_hyper, (xrpc_uint64_t(1) << 32) + 2));
  EXPECT_EQ(words({0xFFFFFFFF, 0xFFFFFFFE}), enc<xrpc_int64_t>(xdr_hyper, -2));
  EXPECT_EQ(words({1}), enc<bool>(xdr_bool, true));
  EXPECT_EQ(words({0}), enc<bool>(xdr_bool, false));
  EXPECT_EQ(Bytes{}, enc<int>(xdr_void, 0));
}

TEST(XdrPrimitives, BoolByteOfTwoGoesOutAsTwoAndComesBackAsOne) {
  unsigned char raw = 2;
  bool b;
  std::memcpy(&b, &raw, 1);
  Bytes wire = encode(xdr_bool, &b);
  EXPECT_EQ(words({2}), wire);
  bool back = false;
  decode_bytes(xdr_bool, &back, wire);
  unsigned char stored;
  std::memcpy(&stored, &back, 1);
  EXPECT_EQ(1, stored);
}

TEST(XdrPrimitives, DecodeTakesLowBitsWithoutRangeCheck) {
  char c = 0;
  decode_bytes(xdr_char, &c, words({0x12345681}));
  EXPECT_EQ(char(0x81), c);
  unsigned char uc = 0;
  decode_bytes(xdr_u_char, &uc, words({0xFFFFFF7F}));
  EXPECT_EQ(0x7F, uc);
  std::int16_t s = 0;
  decode_bytes(xdr_short, &s, words({0x0001FFFE}));
  EXPECT_EQ(-2, s);
  std::uint16_t us = 0;
  decode_bytes(xdr_u_short, &us, words({0xABCD1234}));
  EXPECT_EQ(0x1234, us);
  xrpc_uint64_t h = 0;
  decode_bytes(xdr_u_hyper, &h, words({1, 2}));
  EXPECT_EQ((xrpc_uint64_t(1) << 32) + 2, h);
}

TEST(XdrString, EncodingPadsAndNullIsEmpty) {
  Str16 v{const_cast<char*>("hello")};
  EXPECT_EQ(cat(words({5}), Bytes{'h', 'e', 'l', 'l', 'o', 0, 0, 0}), encode(xdr_str16, &v));
  Str16 four{const_cast<char*>("abcd")};
  EXPECT_EQ(cat(words({4}), Bytes{'a', 'b', 'c', 'd'}), encode(xdr_str16, &four));
  Str16 null{nullptr};
  EXPECT_EQ(words({0}), encode(xdr_str16, &null));
}

TEST(XdrString, NullDecodesAsAllocatedEmptyText) {
  Str16 v{nullptr};
  decode_bytes(xdr_str16, &v, words({0}));
  ASSERT_NE(nullptr, v.s);
  EXPECT_STREQ("", v.s);
  XDR_Free(&v, xdr_str16);
  EXPECT_EQ(nullptr, v.s);
}

TEST(XdrString, MaximumLengthPassesOneMoreThrowsBeforeWriting) {
  std::string at_max(16, 'x'), over(17, 'y');
  Str16 ok{at_max.data()};
  EXPECT_EQ(4u + 16u, encode(xdr_str16, &ok).size());

  Str16 bad{over.data()};
  unsigned char buf[64];
  XRPC_Memory_Stream::Output out(buf, sizeof buf);
  try {
    xdr_str16(out.xdr(), &bad);
    FAIL() << "no exception";
  } catch (const XRPC_XDR_Error& e) {
    EXPECT_STREQ("invalid_size", e.what());
    EXPECT_STREQ("XDR_StreamOutput::XDR_string", e.where());
  }
  EXPECT_EQ(0u, out.size());

  Str16 d{nullptr};
  Bytes wire = cat(words({17}), Bytes(20, 'z'));
  try {
    decode_bytes(xdr_str16, &d, wire);
    FAIL() << "no exception";
  } catch (const XRPC_XDR_Error& e) {
    EXPECT_STREQ("invalid_size", e.what());
    EXPECT_STREQ("XDR_StreamInput::XDR_string", e.where());
  }
  EXPECT_EQ(nullptr, d.s);
}

TEST(XdrString, DecodeIntoGivenBufferAddsNoTerminator) {
  char buf[16];
  std::memset(buf, '#', sizeof buf);
  Str16 v{buf};
  decode_bytes(xdr_str16, &v, cat(words({3}), Bytes{'a', 'b', 'c', 0}));
  EXPECT_EQ(buf, v.s);
  EXPECT_EQ(0, std::memcmp(buf, "abc#", 4));
}

TEST(XdrFixedString, FullArrayGoesOutAsCapacityMinusOne) {
  Fixed8 full;
  std::memcpy(full.a, "ABCDEFGH", 8);
  EXPECT_EQ(cat(words({7}), Bytes{'A', 'B', 'C', 'D', 'E', 'F', 'G', 0}), encode(xdr_fixed8, &full));
  Fixed8 shortv{};
  std::strcpy(shortv.a, "ab");
  EXPECT_EQ(cat(words({2}), Bytes{'a', 'b', 0, 0}), encode(xdr_fixed8, &shortv));

  Fixed8 back;
  std::memset(back.a, '#', 8);
  decode_bytes(xdr_fixed8, &back, cat(words({7}), Bytes{'1', '2', '3', '4', '5', '6', '7', 0}));
  EXPECT_STREQ("1234567", back.a);

  try {
    decode_bytes(xdr_fixed8, &back, cat(words({8}), Bytes(8, 'q')));
    FAIL() << "no exception";
  } catch (const XRPC_XDR_Error& e) {
    EXPECT_STREQ("invalid_size", e.what());
    EXPECT_STREQ("XDR_StreamInput::XDR_fixedstring", e.where());
  }
}

TEST(XdrOpaque, PaddedToWordAndSkippedOnDecode) {
  Opaque5 v{{1, 2, 3, 4, 5}};
  Bytes wire = encode(xdr_opaque5, &v);
  EXPECT_EQ((Bytes{1, 2, 3, 4, 5, 0, 0, 0}), wire);
  Opaque5 back{};
  xrpc_int32_t after = 0;
  Bytes two = cat(wire, words({42}));
  XRPC_Memory_Stream::Input in(two.data(), two.size());
  xdr_opaque5(in.xdr(), &back);
  xdr_int(in.xdr(), &after);
  EXPECT_EQ(0, std::memcmp(v.a, back.a, 5));
  EXPECT_EQ(42, after);

  unsigned char none[1];
  Bytes empty(8);
  XRPC_Memory_Stream::Output out(empty.data(), empty.size());
  out.xdr()->XDR_opaque(none, 0);
  EXPECT_EQ(0u, out.size());
}

TEST(XdrBytes, LengthWordBytesPaddingAndLimits) {
  unsigned char data[3] = {7, 8, 9};
  Blob b{3, data};
  EXPECT_EQ(cat(words({3}), Bytes{7, 8, 9, 0}), encode(xdr_blob4, &b));
  Blob big{5, data};
  EXPECT_THROW(encode(xdr_blob4, &big), XRPC_XDR_Error);

  Blob d{0, nullptr};
  decode_bytes(xdr_blob4, &d, cat(words({3}), Bytes{7, 8, 9, 0}));
  ASSERT_EQ(3u, d.len);
  EXPECT_EQ(0, std::memcmp(d.val, data, 3));
  XDR_Free(&d, xdr_blob4);
  EXPECT_EQ(nullptr, d.val);
  EXPECT_EQ(3u, d.len);  // the length stays

  Blob zero{0, nullptr};
  decode_bytes(xdr_blob4, &zero, words({0}));
  EXPECT_NE(nullptr, zero.val);  // a block is allocated also for length 0
  XDR_Free(&zero, xdr_blob4);

  Blob over{0, nullptr};
  try {
    decode_bytes(xdr_blob4, &over, cat(words({5}), Bytes(8, 1)));
    FAIL();
  } catch (const XRPC_XDR_Error& e) {
    EXPECT_STREQ("XDR_StreamInput::XDR_bytes", e.where());
  }
  EXPECT_EQ(nullptr, over.val);
}

TEST(XdrArray, CountZeroWritesOnlyTheCountAndLeavesPointerAlone) {
  IntArr a{0, nullptr};
  EXPECT_EQ(words({0}), encode(xdr_int_arr, &a));
  xrpc_int32_t sentinel[1] = {99};
  IntArr d{7, sentinel};
  decode_bytes(xdr_int_arr, &d, words({0}));
  EXPECT_EQ(0u, d.len);
  EXPECT_EQ(sentinel, d.val);
  IntArr none{0, nullptr};
  XDR_Free(&none, xdr_int_arr);  // nothing to release
  EXPECT_EQ(nullptr, none.val);
}

TEST(XdrArray, RoundTripAndMaximumNotCheckedWhenAllocating) {
  xrpc_int32_t v[6] = {1, -2, 3, -4, 5, -6};
  IntArr a{6, v};  // above the maximum of 4: neither coder refuses
  Bytes wire = encode(xdr_int_arr, &a);
  EXPECT_EQ(words({6, 1, 0xFFFFFFFE, 3, 0xFFFFFFFC, 5, 0xFFFFFFFA}), wire);
  IntArr d{0, nullptr};
  decode_bytes(xdr_int_arr, &d, wire);
  ASSERT_EQ(6u, d.len);
  EXPECT_EQ(0, std::memcmp(v, d.val, sizeof v));
  XDR_Free(&d, xdr_int_arr);
  EXPECT_EQ(nullptr, d.val);
}

TEST(XdrArray, GivenBlockIsNotOverrunByALargerCount) {
  xrpc_int32_t block[4] = {};
  IntArr d{0, block};
  EXPECT_THROW(decode_bytes(xdr_int_arr, &d, words({5, 1, 2, 3, 4, 5})), XRPC_XDR_Error);
}

TEST(XdrHostile, LengthsBeyondTheDataAreCleanErrors) {
  struct Case {
    const char* name;
    xdrproc_t routine;
    Bytes wire;
  };
  // Unlimited maxima: only the stream's remaining data can refuse these.
  std::vector<Case> cases = {
      {"string", xdr_wrapstring, words({0xFFFFFFF0})},
      {"bytes", xdr_blob_unlimited, words({0x7FFFFFFF, 0})},
      {"array of records", nullptr, words({0xFFFFFFFF})},
      {"array short data", nullptr, words({3, 1, 2})},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.routine) {
      unsigned char storage[32] = {};
      EXPECT_THROW(decode_bytes(c.routine, storage, c.wire), XRPC_XDR_Error);
    } else {
      t_all a;
      std::memset(&a, 0, sizeof a);
      XRPC_Memory_Stream::Input in(c.wire.data(), c.wire.size());
      EXPECT_THROW(in.xdr()->XDR_array(reinterpret_cast<void**>(&a.items.val), &a.items.len, XDR_UNLIMITED,
                                      sizeof(t_item), xdr_t_item),
                   XRPC_XDR_Error);
      XDR_Free(&a, xdr_t_all);
    }
  }
}

TEST(XdrHostile, ElementSizeOverflowIsInvalidSize) {
  Bytes wire = words({0xFFFFFFFF});
  XRPC_Memory_Stream::Input in(wire.data(), wire.size());
  void* p = nullptr;
  xrpc_uint32_t n = 0;
  // Count x element size beyond the address space of a size_t on any platform.
  EXPECT_THROW(in.xdr()->XDR_array(&p, &n, XDR_UNLIMITED, 0xFFFFFFFF, xdr_int), XRPC_XDR_Error);
  EXPECT_EQ(nullptr, p);
}

TEST(XdrRecord, EveryKindRoundTripsAndFrees) {
  t_all a;
  fill_all(a);
  Bytes wire = encode(xdr_t_all, &a);
  t_all b;
  std::memset(&b, 0, sizeof b);
  decode_bytes(xdr_t_all, &b, wire);
  expect_same_all(a, b);
  // The null label of the second item decodes as an empty text.
  char* label = b.items.val[1].label;
  ASSERT_NE(nullptr, label);
  EXPECT_STREQ("", label);
  XDR_Free(&a, xdr_t_all);
  XDR_Free(&b, xdr_t_all);
  char* str = b.str;
  t_item* items = b.items.val;
  xrpc_uint32_t len = b.items.len;
  EXPECT_EQ(nullptr, str);
  EXPECT_EQ(nullptr, items);
  EXPECT_EQ(2u, len);
  XDR_Free(&b, xdr_t_all);  // a second release frees nothing
}

TEST(XdrRecord, TruncatedInputAtEveryLengthIsCleanAndReleasable) {
  t_all a;
  fill_all(a);
  Bytes wire = encode(xdr_t_all, &a);
  for (std::size_t n = 0; n < wire.size(); ++n) {
    t_all b;
    std::memset(&b, 0, sizeof b);
    XRPC_Memory_Stream::Input in(wire.data(), n);
    EXPECT_THROW(xdr_t_all(in.xdr(), &b), XRPC_XDR_Error) << n;
    XDR_Free(&b, xdr_t_all);
  }
  XDR_Free(&a, xdr_t_all);
}

TEST(XdrHeader, EachMessageTypeAndUnknownType) {
  xrpc_header h;
  h.xid = 1;
  h.msg_type = REQUEST_WITH_HASH;
  h.call_id = 0x00030007;
  h.hash = 0xCFE6FE28;
  EXPECT_EQ(words({1, 2, 0x00030007, 0xCFE6FE28}), encode(xdr_xrpc_header, &h));
  h.msg_type = REQUEST;
  EXPECT_EQ(words({1, 0, 0x00030007}), encode(xdr_xrpc_header, &h));
  h.msg_type = REQUEST_WITH_TS;
  h.timestamp = 77;
  EXPECT_EQ(words({1, 3, 0x00030007, 0xCFE6FE28}), encode(xdr_xrpc_header, &h));
  EXPECT_EQ(words({1, 3, 0x00030007, 0xCFE6FE28, 77}), encode(xdr_xrpc_header_ts, &h));
  xrpc_header r;
  r.xid = 9;
  r.msg_type = REPLY;
  r.reply_status = INVALID_HASH;
  EXPECT_EQ(words({9, 1, 4}), encode(xdr_xrpc_header, &r));

  xrpc_header d;
  try {
    decode_bytes(xdr_xrpc_header, &d, words({1, 7, 0}));
    FAIL();
  } catch (const XRPC_XDR_Error& e) {
    EXPECT_STREQ("invalid_union", e.what());
    EXPECT_STREQ("xrpc_header", e.where());
  }
}

TEST(XdrHeader, EnumerationTexts) {
  EXPECT_STREQ("REQUEST_WITH_TS", E2S_msg_type(3));
  EXPECT_STREQ("<Unknown:msg_type>", E2S_msg_type(4));
  EXPECT_STREQ("GARBAGE_ARG", E2S_reply_status(5));
  EXPECT_STREQ("<Unknown:reply_status>", E2S_reply_status(-1));
  EXPECT_EQ(0x01020105u, xrpc_call_id(1, 2, 1, 5));
  EXPECT_TRUE(xrpc_call_id(1, 2, 1, 5) & XRPC_CALL_ONEWAY);
}
