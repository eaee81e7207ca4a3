// Release of records, result holders, the memory stream, bit helpers and the deep copy.
#include <gtest/gtest.h>

#include "XrpcTestSupport.h"
#include "platform/Platform.h"
#include "xrpc/XRPC_Def.h"

using namespace xrpc_test;

namespace {

void throwing_routine(XDR_Stream*, void*) { throw_invalid_size("throwing_routine", 1, 0); }
// Throws an int, which no handler for the library's error classes matches, so it reaches the
// branch for unknown exceptions.
void foreign_throwing_routine(XDR_Stream*, void*) { throw 42; }

}  // namespace

TEST(XdrFree, NullRecordUnchangedAndSecondCallFreesNothing) {
  t_all a;
  std::memset(&a, 0, sizeof a);
  t_all before = a;
  XDR_Free(&a, xdr_t_all);
  EXPECT_EQ(0, std::memcmp(&a, &before, sizeof a));
  fill_all(a);
  XDR_Free(&a, xdr_t_all);
  // The first call sets the pointers to null as it frees them, so this one finds nothing. Without
  // that it would free the same blocks twice.
  XDR_Free(&a, xdr_t_all);
  char* s = a.str;
  EXPECT_EQ(nullptr, s);
}

TEST(XdrFree, SafeFormLogsOnceAndReturns) {
  int dummy = 0;
  clear_log();
  // The exception must not come out of the safe form; if it did, this test would end here.
  XDR_Free_Safe(&dummy, throwing_routine);
  EXPECT_EQ(1, log_count("XRPC exception during XDR_Free: 'invalid_size'\n"));
  clear_log();
  XDR_Free_Safe(&dummy, foreign_throwing_routine);
  EXPECT_EQ(1, log_count("Unknown exception during XDR_Free\n"));
}

TEST(XrpcHolder, FreesOwnedDataUnlessTold) {
  t_all keep;
  {
    XRPC_Holder<t_all, xdr_t_all> h;
    char* s = h->str;
    EXPECT_EQ(nullptr, s);  // default-constructed
    fill_all(*h);
  }  // released here (ASan reports a leak otherwise)
  {
    XRPC_Holder<t_all, xdr_t_all> h;
    fill_all(*h);
    // The next line copies only the pointers. With freeing switched off, keep becomes the one
    // owner and is released by hand at the end.
    h.set_free(false);
    keep = *h;
  }
  char* s = keep.str;
  EXPECT_STREQ("hello", s);
  XDR_Free(&keep, xdr_t_all);
}

TEST(XrpcMemoryStream, ReadingBoundsAndRewind) {
  Bytes b = cat(words({0x01020304}), Bytes{5, 6});
  // Six bytes hold one whole word and two spare bytes, so both the second word and a read of three
  // bytes run past the end.
  XRPC_Memory_Stream::Input in(b.data(), b.size());
  EXPECT_EQ(0x01020304, in.get_int32());
  try {
    in.get_int32();
    FAIL();
  } catch (const XRPC_XDR_Error& e) {
    EXPECT_STREQ("no_more_data", e.what());
    EXPECT_STREQ("XRPC_Memory_Stream::get_int32", e.where());
  }
  unsigned char three[3];
  EXPECT_THROW(in.get_bytes(three, 3), XRPC_XDR_Error);
  EXPECT_EQ(4u, in.position());  // a failing read transfers nothing
  // On a memory stream this goes back to the start, so the first word is read again.
  in.next_record();
  EXPECT_EQ(0x01020304, in.get_int32());
}

TEST(XrpcMemoryStream, WritingBoundsAndSize) {
  unsigned char buf[8];
  // The buffer holds exactly two words. The third word and even a single byte are refused, and the
  // size stays at 8.
  XRPC_Memory_Stream::Output out(buf, sizeof buf);
  out.put_int32(1);
  out.put_int32(2);
  try {
    out.put_int32(3);
    FAIL();
  } catch (const XRPC_XDR_Error& e) {
    EXPECT_STREQ("stream overflow", e.what());
  }
  EXPECT_THROW(out.put_bytes("x", 1), XRPC_XDR_Error);
  EXPECT_EQ(8u, out.size());
  EXPECT_EQ(words({1, 2}), Bytes(buf, buf + 8));
}

TEST(XrpcHelpers, StrncpyStrsetAndBits) {
  char buf[4];
  // Room for 4 means three characters and the terminator: the text is cut but always ended.
  XRPC_Strncpy(buf, "abcdef", sizeof buf);
  EXPECT_STREQ("abc", buf);
  char* field = XRPC_Strdup("old");
  XRPC_Strset(&field, "new");
  EXPECT_STREQ("new", field);
  // The new text is the old one here, so the copy has to be made before the old block is freed.
  XRPC_Strset(&field, field);  // its own text
  EXPECT_STREQ("new", field);
  // Setting null drops the old text and leaves nothing to free afterwards.
  XRPC_Strset(&field, nullptr);
  EXPECT_EQ(nullptr, field);

  std::uint32_t bits[2] = {0, 0};
  // Bit 35 is bit 3 of word 1, since 35 - 32 = 3, and 1 << 3 gives the 8 expected below. The last
  // argument is the number of valid bits.
  XRPC_Bit_Set(bits, 35, 40);
  EXPECT_EQ(8u, bits[1]);
  EXPECT_TRUE(XRPC_Bit_Test(bits, 35, 40));
  EXPECT_TRUE(XRPC_Bits_Any(bits, 40));
  // The count is exclusive: 35 covers bits 0 to 34 and misses the one that is set, while 40 finds
  // it.
  EXPECT_FALSE(XRPC_Bits_Any(bits, 35));
  XRPC_Bit_Set(bits, 40, 40);  // at the count: ignored
  EXPECT_FALSE(XRPC_Bit_Test(bits, 40, 40));
  XRPC_Bit_Clear(bits, 35, 40);
  EXPECT_FALSE(XRPC_Bits_Any(bits, 64));
  EXPECT_TRUE(XRPC_Word_Bits_Any(0x10, 5));
  EXPECT_FALSE(XRPC_Word_Bits_Any(0x10, 4));
  // A count of 32 covers the whole word. It needs care in a mask, because shifting a 32-bit value
  // by 32 is undefined in C++.
  EXPECT_TRUE(XRPC_Word_Bits_Any(0x80000000u, 32));
}

// ---------------------------------------------------------------- deep copy

namespace {

#pragma pack(push, 1)
// Packed to one byte, so name follows n at offset 4 and may be misaligned for a pointer.
struct Inner {
  xrpc_int32_t n;
  char* name;
};
struct Outer {
  std::int16_t s;
  char* text;
  char fixed[4];
  // Packing puts val exactly 4 bytes after len. xdr_outer() relies on this when it adds 4 to the
  // offset of blob and of inners.
  struct {
    xrpc_uint32_t len;
    unsigned char* val;
  } blob;
  struct {
    xrpc_uint32_t len;
    Inner* val;
  } inners;
  xrpc_int32_t ints[3];
};
struct Choice {
  xrpc_int32_t which;
  xrpc_int32_t value;
};
#pragma pack(pop)

const XRPC_Type_Desc t_int = {XRPC_KIND_INT, 4, "int", nullptr};
const XRPC_Type_Desc t_short = {XRPC_KIND_SHORT, 2, "short", nullptr};
const XRPC_Type_Desc t_char = {XRPC_KIND_CHAR, 1, "char", nullptr};
const XRPC_Type_Desc t_string = {XRPC_KIND_STRING, sizeof(char*), "string", nullptr};
const XRPC_Type_Desc t_bytes = {XRPC_KIND_BYTES, 1, "bytes", nullptr};
// The entry with a null type ends the table, so it must stay last.
const XRPC_Member_Desc inner_members[] = {
    {&t_int, offsetof(Inner, n), 0, "n", 0},
    {&t_string, offsetof(Inner, name), 0, "name", 0},
    {nullptr, 0, 0, nullptr, 0},
};
const XRPC_Type_Desc t_inner = {XRPC_KIND_STRUCT, sizeof(Inner), "Inner", inner_members};
// The last number is a limit when the member is variable and an exact count when it is not: text
// may have up to 8 characters, ints always has 3 elements.
const XRPC_Member_Desc outer_members[] = {
    {&t_short, offsetof(Outer, s), 0, "s", 0},
    {&t_string, offsetof(Outer, text), XRPC_MEMBER_ARRAY | XRPC_MEMBER_VARIABLE, "text", 8},
    {&t_char, offsetof(Outer, fixed), XRPC_MEMBER_ARRAY, "fixed", 4},
    {&t_bytes, offsetof(Outer, blob), XRPC_MEMBER_ARRAY | XRPC_MEMBER_VARIABLE, "blob", 16},
    {&t_inner, offsetof(Outer, inners), XRPC_MEMBER_ARRAY | XRPC_MEMBER_VARIABLE, "inners", 4},
    {&t_int, offsetof(Outer, ints), XRPC_MEMBER_ARRAY, "ints", 3},
    {nullptr, 0, 0, nullptr, 0},
};
const XRPC_Type_Desc t_outer = {XRPC_KIND_STRUCT, sizeof(Outer), "Outer", outer_members};

void xdr_inner(XDR_Stream* x, void* v) {
  Inner* p = static_cast<Inner*>(v);
  xdr_int(x, &p->n);
  x->XDR_string(reinterpret_cast<char**>(reinterpret_cast<unsigned char*>(p) + offsetof(Inner, name)), XDR_UNLIMITED);
}
// Only the members that own memory are visited. That is enough for XDR_Free(), its one use here,
// but s, fixed and ints would be missing from an encoded record.
void xdr_outer(XDR_Stream* x, void* v) {
  unsigned char* b = static_cast<unsigned char*>(v);
  x->XDR_string(reinterpret_cast<char**>(b + offsetof(Outer, text)), 8);
  x->XDR_bytes(reinterpret_cast<unsigned char**>(b + offsetof(Outer, blob) + 4),
               reinterpret_cast<xrpc_uint32_t*>(b + offsetof(Outer, blob)), 16);
  x->XDR_array(reinterpret_cast<void**>(b + offsetof(Outer, inners) + 4),
               reinterpret_cast<xrpc_uint32_t*>(b + offsetof(Outer, inners)), 4, sizeof(Inner), xdr_inner);
}

}  // namespace

TEST(XrpcDeepCopy, StructWithStringsBlocksAndArrays) {
  Outer src;
  std::memset(&src, 0, sizeof src);
  src.s = -9;
  src.text = XRPC_Strdup("abc");
  std::memcpy(src.fixed, "xyz", 4);
  src.blob.len = 2;
  src.blob.val = static_cast<unsigned char*>(XRPC_Alloc(2));
  src.blob.val[0] = 1;
  src.blob.val[1] = 2;
  src.inners.len = 2;
  src.inners.val = static_cast<Inner*>(XRPC_Alloc(2 * sizeof(Inner)));
  src.inners.val[0].n = 5;
  src.inners.val[0].name = XRPC_Strdup("five");
  src.inners.val[1].n = 6;
  src.inners.val[1].name = nullptr;
  src.ints[0] = 1;
  src.ints[1] = 2;
  src.ints[2] = 3;

  Outer dst;
  // The copy replaces what the target owns, so its pointers must be null or valid before the call.
  std::memset(&dst, 0, sizeof dst);
  X2X_copy(&dst, &src, &t_outer);
  EXPECT_EQ(-9, cp(dst.s));
  // Pointers are copied to locals first because the test macros take references, and a member of a
  // packed struct may be misaligned.
  char* text = dst.text;
  EXPECT_STREQ("abc", text);
  // Equal text at another address shows that the string itself was copied.
  EXPECT_NE(cp(src.text), text);
  EXPECT_STREQ("xyz", dst.fixed);
  ASSERT_EQ(2u, cp(dst.blob.len));
  EXPECT_EQ(2, cp(dst.blob.val)[1]);
  ASSERT_EQ(2u, cp(dst.inners.len));
  Inner* inners = dst.inners.val;
  char* n0 = inners[0].name;
  char* n1 = inners[1].name;
  EXPECT_STREQ("five", n0);
  EXPECT_EQ(nullptr, n1);
  EXPECT_EQ(3, cp(dst.ints[2]));

  // Both records are freed in full; a pointer shared between them would be freed twice here.
  XDR_Free(&src, xdr_outer);
  XDR_Free(&dst, xdr_outer);
}

TEST(XrpcDeepCopy, EmptyTextCopiesAsNullAndLimitsThrow) {
  // The target starts with text of its own, which the copy has to release. The empty source then
  // gives null, unlike XRPC_Strdup(""), which gives an empty text.
  char* d = XRPC_Strdup("old");
  X2X_string(&d, "", 10);
  EXPECT_EQ(nullptr, d);
  try {
    X2X_string(&d, "too long", 3);
    FAIL();
  } catch (const XRPC_XDR_Error& e) {
    EXPECT_STREQ("invalid_size", e.what());
  }
  void* p = nullptr;
  std::uint32_t len = 0;
  EXPECT_THROW(X2X_bytes(&p, &len, "abcd", 4, 3), XRPC_XDR_Error);
  // Five elements against a limit of 4. The source is shorter than five ints, so the count has to
  // be checked before anything is read.
  EXPECT_THROW(X2X_var_array(&p, &len, "abcd", 5, 4, &t_int), XRPC_XDR_Error);
}

TEST(XrpcDeepCopy, UnionArmsDefaultAndUnknownDiscriminant) {
  const XRPC_Union_Arm arms[] = {
      {1, {&t_int, offsetof(Choice, value), 0, "one", 0}},
      {0, {nullptr, 0, 0, nullptr, 0}},
  };
  // The members are the discriminant, the arms and the default. A null type in the last one means
  // there is no default arm.
  XRPC_Union_Desc no_default = {{&t_int, 0, 0, "which", 0}, arms, {nullptr, 0, 0, nullptr, 0}};
  Choice src{1, 77}, dst{0, 0};
  X2X_union(&no_default, &dst, &src);
  EXPECT_EQ(1, cp(dst.which));
  EXPECT_EQ(77, cp(dst.value));
  // The value 2 matches no arm. Without a default the copy throws, and where() carries the
  // discriminant's name from the descriptor.
  Choice bad{2, 5};
  try {
    X2X_union(&no_default, &dst, &bad);
    FAIL();
  } catch (const XRPC_XDR_Error& e) {
    EXPECT_STREQ("invalid_union", e.what());
    EXPECT_STREQ("which", e.where());
  }
  XRPC_Union_Desc with_default = no_default;
  // The same discriminant 2 now falls to the default arm, which copies the 5 that was refused
  // above.
  with_default.default_ = {&t_int, offsetof(Choice, value), 0, "other", 0};
  Choice dst2{0, 0};
  X2X_union(&with_default, &dst2, &bad);
  EXPECT_EQ(5, cp(dst2.value));
}

namespace {

// Collects the conditions of assertion reports (answering "ignore") while it lives.
class Assert_Reports {
 public:
  // The previous handler and its context are saved here and put back by the destructor, so the
  // change lasts only as long as the object.
  Assert_Reports() { velm::platform::set_assert_handler(&handler, this, &prev_, &prev_ctx_); }
  ~Assert_Reports() { velm::platform::set_assert_handler(prev_, prev_ctx_); }
  // The closing quote is part of the search, so "xtd" does not match an earlier report about
  // "xtd->a_size_".
  bool saw(const std::string& condition) const {
    for (const std::string& r : reports_)
      if (r.find("Condition: '" + condition + "'") != std::string::npos) return true;
    return false;
  }

 private:
  // A static function because the hook takes a plain pointer; the object comes back through ctx.
  // Answering ignore lets the code run on, so it also has to cope with the fault it reported.
  static velm::platform::Assert_Answer handler(const char* report, void* ctx) {
    static_cast<Assert_Reports*>(ctx)->reports_.emplace_back(report);
    return velm::platform::Assert_Answer::ignore;
  }
  std::vector<std::string> reports_;
  velm::platform::Assert_Handler prev_ = nullptr;
  void* prev_ctx_ = nullptr;
};

}  // namespace

TEST(XrpcDeepCopy, DescriptorFaultsAreReportedByTheirConditions) {
  Assert_Reports asserts;
  // An array member without an element count.
  const XRPC_Member_Desc no_count = {&t_int, 0, XRPC_MEMBER_ARRAY, "none", 0};
  xrpc_int32_t a = 1, b = 2;
  X2X_member(&no_count, &a, &b);
  EXPECT_TRUE(asserts.saw("xtd->a_size_"));
  // A union without its descriptor copies nothing.
  X2X_union(nullptr, &a, &b);
  EXPECT_TRUE(asserts.saw("xtd"));
  // The source holds 2, so a value still at 1 shows that neither faulty descriptor led to a copy.
  EXPECT_EQ(1, a);
}
