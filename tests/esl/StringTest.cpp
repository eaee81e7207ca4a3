/*
 * Checks the shared string from the outside and through its descriptor: which strings share one,
 * when a write separates them, and how capacities are rounded. Exceptions, small C-string helpers
 * and file loading follow, then the block allocator on its own. Fixture tests that provoke
 * assertions set expect_reports_ first and then look into asserts_. The last two tests use no
 * fixture, because they start and stop the string manager themselves to check its closing
 * statistics.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "EslCoreTestSupport.h"
#include "esl/ESL_String.h"

namespace {

class StringTest : public Esl_Test {};

// Number of strings that share this text; 1 means a write can be done in place.
int ref_count(const ESL_String& s) { return s.descriptor()->ref_count_.load(); }

std::string temp_path(const char* name) {
  return std::string(::testing::TempDir()) + "/eslcore_" + std::to_string(::getpid()) + "_" + name;
}

}  // namespace

TEST_F(StringTest, EmptyStringsShareTheNullDescriptor) {
  // Other strings may already hold the null descriptor, so the test compares with this starting
  // count and not with a fixed number.
  const int before = ESL_String::null_descriptor()->ref_count_.load();
  {
    ESL_String a;
    ESL_String b("");
    ESL_String c(static_cast<const char*>(nullptr));
    ESL_String d("text");
    d = "";
    ESL_String e("x");
    e = static_cast<const char*>(nullptr);
    for (const ESL_String* s : {&a, &b, &c, &d, &e}) {
      EXPECT_EQ(s->descriptor(), ESL_String::null_descriptor());
      EXPECT_STREQ(s->c_str(), "");
      EXPECT_EQ(s->length(), 0u);
      EXPECT_TRUE(s->empty());
    }
    // All five hold it, whether they were built empty or became empty by assignment, and all five
    // give it back at the end of the block.
    EXPECT_EQ(ESL_String::null_descriptor()->ref_count_.load(), before + 5);
  }
  EXPECT_EQ(ESL_String::null_descriptor()->ref_count_.load(), before);
}

TEST_F(StringTest, CopiesShareUntilWritten) {
  ESL_String a("hello");
  ESL_String b(a);
  EXPECT_EQ(a.descriptor(), b.descriptor());
  EXPECT_EQ(ref_count(a), 2);
  // The write gives b its own text first. The shared count of 2 then falls to 1, and the new
  // descriptor starts at 1.
  b += " world";
  EXPECT_STREQ(a.c_str(), "hello");
  EXPECT_STREQ(b.c_str(), "hello world");
  EXPECT_NE(a.descriptor(), b.descriptor());
  EXPECT_EQ(ref_count(a), 1);
  EXPECT_EQ(ref_count(b), 1);

  ESL_String c(a);
  // The non-const index operator has to separate c from a before it hands out a reference, as it
  // can't see whether a write follows.
  c[0] = 'J';
  EXPECT_STREQ(a.c_str(), "hello");
  EXPECT_STREQ(c.c_str(), "Jello");
}

TEST_F(StringTest, SelfAssignmentKeepsTheText) {
  ESL_String a("same");
  ESL_String& alias = a;
  a = alias;
  EXPECT_STREQ(a.c_str(), "same");
  EXPECT_EQ(ref_count(a), 1);
  // The source lies inside the buffer being overwritten, so the copy must cope with overlap and
  // must not free the old text first.
  a = a.c_str() + 1;  // assigning a piece of its own text
  EXPECT_STREQ(a.c_str(), "ame");
  ESL_String b(a);
  b = b.c_str() + 1;  // shared: replaced by a new descriptor made from the old text
  EXPECT_STREQ(b.c_str(), "me");
  a += a;
  EXPECT_STREQ(a.c_str(), "ameame");
  // Growing may move the text while the argument still points into the old buffer, which therefore
  // has to live until the copy is done.
  a.append(a.c_str(), 3);
  EXPECT_STREQ(a.c_str(), "ameameame");
}

// The capacity is the larger of length and request with its low three bits set: 5 gives 7, 8 gives
// 15, 9 gives 15 and 40 gives 47.
TEST_F(StringTest, CapacitiesHaveTheLowThreeBitsSet) {
  struct Case {
    std::size_t length, capacity_asked, capacity;
  };
  for (const Case& c : {Case{5, 0, 7}, Case{8, 0, 15}, Case{0, 9, 15}, Case{3, 40, 47}}) {
    std::string text(c.length, 'a');
    ESL_String s(text.c_str(), c.capacity_asked);
    EXPECT_EQ(s.capacity(), c.capacity) << c.length << "/" << c.capacity_asked;
  }
  ESL_String zero(0u);
  EXPECT_EQ(zero.capacity(), 7u);
  // An explicit capacity, even 0, gives the string a buffer of its own instead of the shared empty
  // one.
  EXPECT_NE(zero.descriptor(), ESL_String::null_descriptor());
  zero.reserve(8);
  EXPECT_EQ(zero.capacity(), 15u);
  // A shared string keeps at least its old capacity when reserve unshares it.
  ESL_String big(100u);
  ESL_String copy(big);
  copy.reserve(1);
  // 100 with the low bits set is 103. The request for 1 doesn't shrink it, yet the copy is still
  // separated from big.
  EXPECT_EQ(copy.capacity(), 103u);
  EXPECT_NE(copy.descriptor(), big.descriptor());
}

// Formatting starts with room for 63 characters and goes to 127, 255 and 511 until the text fits.
// 100 characters stop at 127; 300 don't fit 255 and end at 511.
TEST_F(StringTest, FormatGrowsByDoubling) {
  ESL_String s;
  s.format("%s", "");
  EXPECT_EQ(s.capacity(), 63u);
  s.format("%s", std::string(100, 'x').c_str());
  EXPECT_EQ(s.capacity(), 127u);
  EXPECT_EQ(s.length(), 100u);
  ESL_String t;
  t.format("%0300d", 7);
  EXPECT_EQ(t.capacity(), 511u);
  EXPECT_EQ(t.length(), 300u);
  EXPECT_EQ(t.c_str()[299], '7');
  EXPECT_STREQ(ESL_format("%d-%s", 12, "ab").c_str(), "12-ab");
  // A shared string formats into a new buffer; the other holder keeps its text.
  ESL_String u("keep me");
  ESL_String v(u);
  v.format("%d", 5);
  EXPECT_STREQ(u.c_str(), "keep me");
  EXPECT_STREQ(v.c_str(), "5");
}

TEST_F(StringTest, ClearKeepsOrRenewsTheBuffer) {
  ESL_String a(40u);
  a = "some text";
  const ESL_String_Descriptor* d = a.descriptor();
  a.clear();
  // Sole owner, so the same descriptor and its room for 47 characters stay in use after clear.
  EXPECT_EQ(a.descriptor(), d);
  EXPECT_EQ(a.capacity(), 47u);
  EXPECT_STREQ(a.c_str(), "");

  ESL_String b("shared text");
  ESL_String c(b);
  c.clear();
  EXPECT_STREQ(b.c_str(), "shared text");
  EXPECT_STREQ(c.c_str(), "");
  EXPECT_NE(c.descriptor(), b.descriptor());
  // Clearing a shared string can't touch the common text; it gets a new buffer of equal capacity.
  // Only reset goes back to the null descriptor.
  EXPECT_EQ(c.capacity(), b.capacity());

  c.reset();
  EXPECT_EQ(c.descriptor(), ESL_String::null_descriptor());
}

TEST_F(StringTest, TrimTruncateAndKeepTail) {
  struct Case {
    const char* in;
    const char* out;
  };
  // "ab\xE9" ends in a byte above 127, which is negative where char is signed. It must not be
  // taken for a blank or passed on as a negative number to a character test.
  for (const Case& c : {Case{"  a b \r\n", "a b"}, Case{" \t ", ""}, Case{"ab\xE9", "ab\xE9"},
                        Case{"x", "x"}, Case{"", ""}}) {
    ESL_String s(c.in);
    s.trim();
    EXPECT_STREQ(s.c_str(), c.out) << c.in;
    EXPECT_EQ(s.length(), std::strlen(c.out));
    // The same input once more with a second holder, whose text must not be trimmed along.
    ESL_String shared(c.in);
    ESL_String other(shared);
    other.trim();
    EXPECT_STREQ(other.c_str(), c.out);
    EXPECT_STREQ(shared.c_str(), c.in);
  }

  ESL_String s("abc");
  s.truncate(5);
  EXPECT_STREQ(s.c_str(), "abc");
  // keep_tail(0) leaves the text as it is, whereas truncate(0) below empties it.
  s.keep_tail(0);
  EXPECT_STREQ(s.c_str(), "abc");
  s.keep_tail(2);
  EXPECT_STREQ(s.c_str(), "bc");
  s.truncate(0);
  EXPECT_STREQ(s.c_str(), "");
  EXPECT_EQ(s.length(), 0u);

  ESL_String t("hello");
  ESL_String u(t);
  u.keep_tail(3);
  t.truncate(2);
  EXPECT_STREQ(t.c_str(), "he");
  EXPECT_STREQ(u.c_str(), "llo");
}

TEST_F(StringTest, CaseConversionAndComparison) {
  // Only the letters A to Z and a to z change; 0xC4 stays the same in both directions.
  ESL_String a("MiXed 1\xC4");
  ESL_String b(a);
  b.make_lower();
  EXPECT_STREQ(b.c_str(), "mixed 1\xC4");
  a.make_upper();
  EXPECT_STREQ(a.c_str(), "MIXED 1\xC4");
  EXPECT_TRUE(b == "mixed 1\xC4");
  // The whole length is converted, past an embedded zero byte too.
  ESL_String z("Ab\0Cd", 5, 5);
  z.make_lower();
  EXPECT_EQ(std::string(z.c_str(), z.length()), std::string("ab\0cd", 5));
  z.make_upper();
  EXPECT_EQ(std::string(z.c_str(), z.length()), std::string("AB\0CD", 5));
  // Only the sign of a comparison is defined (bytes compare unsigned; null counts as "").
  struct Order {
    const char* a;
    const char* b;
    int sign;
  } orders[] = {{"abc", nullptr, 1}, {"", nullptr, 0},    {"abc", "abd", -1}, {"abd", "abc", 1},
                {"ab", "abc", -1},   {"abc", "abc", 0},   {"\xC4", "z", 1},  {"z", "\xC4", -1}};
  for (const Order& o : orders) {
    const int c = ESL_String(o.a).compare(o.b);
    // Reduces the result to -1, 0 or 1, so the test doesn't depend on its size. 0xC4 is 196 and
    // sorts after 'z', 122, only when bytes are compared unsigned.
    EXPECT_EQ((c > 0) - (c < 0), o.sign) << o.a << " / " << (o.b ? o.b : "(null)");
  }
  EXPECT_TRUE(ESL_String() == static_cast<const char*>(nullptr));
  EXPECT_TRUE(ESL_String("abc") == ESL_String("abc"));
  EXPECT_FALSE(ESL_String("abc") == ESL_String("abd"));
  // Lengths differ, the texts up to the first zero byte agree.
  EXPECT_FALSE(ESL_String("ab\0c", 4, 0) == ESL_String("ab"));
  EXPECT_STREQ((ESL_String("ab") + "cd").c_str(), "abcd");
  ESL_String c;
  c += 'x';
  c.append('y');
  c += "";
  c += ESL_String();
  EXPECT_STREQ(c.c_str(), "xy");
}

TEST_F(StringTest, LoadFileStopsAtTheFirstZeroByte) {
  const std::string path = temp_path("load.bin");
  {
    std::ofstream f(path, std::ios::binary);
    f.write("ab\0cd", 5);
  }
  ESL_String s("previous");
  EXPECT_TRUE(s.load_file(path.c_str()));
  EXPECT_STREQ(s.c_str(), "ab");
  EXPECT_EQ(s.length(), 2u);
  std::remove(path.c_str());

  ESL_String missing("previous");
  // A failed load empties the string, unlike the string list above, which keeps its old lines.
  EXPECT_FALSE(missing.load_file(path.c_str()));
  EXPECT_STREQ(missing.c_str(), "");
  EXPECT_EQ(missing.length(), 0u);

  // A file whose size cannot be seen (a pipe) is read up to 4096 bytes.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Five bytes fit into the pipe, so the write doesn't block. The write end is closed next, so the
  // reader meets the end of the data instead of waiting for more.
  ASSERT_EQ(::write(fds[1], "piped", 5), 5);
  ::close(fds[1]);
  ESL_String p;
  EXPECT_TRUE(p.load_file(("/proc/self/fd/" + std::to_string(fds[0])).c_str()));
  EXPECT_STREQ(p.c_str(), "piped");
  ::close(fds[0]);
}

TEST_F(StringTest, ExceptionsCarryTheirMessage) {
  try {
    throw ESL_Exception("failed %d times: %s", 3, "boom");
  } catch (const ESL_Exception& e) {
    EXPECT_STREQ(e.what(), "failed 3 times: boom");
  }
  try {
    // Caught through the base type, with an empty message rather than a null one.
    throw ESL_Out_Of_Memory();
  } catch (const ESL_Exception& e) {
    EXPECT_STREQ(e.what(), "");
  }
  ESL_Exception a("shared");
  ESL_Exception b(a);
  // Copying an exception just adds a reference to the message, with no new text to allocate.
  EXPECT_EQ(a.message().descriptor(), b.message().descriptor());
}

TEST_F(StringTest, SystemErrorAppendsCodeAndText) {
  // The constructor picks up errno, so it has to be set directly before, with no call in between
  // that could change it.
  errno = EACCES;
  ESL_Win32_Error e("Failed to open");
  EXPECT_EQ(e.error_code(), EACCES);
  const std::string expected = "Failed to open, " + std::to_string(EACCES) + " - " + std::strerror(EACCES);
  EXPECT_STREQ(e.what(), expected.c_str());
  try {
    errno = ENOENT;
    throw ESL_Win32_Error("open %s", "x");
  } catch (const ESL_Exception& ex) {
    // rfind with start position 0 can match only at the front, which makes it a test for the
    // beginning of the text.
    EXPECT_EQ(std::string(ex.what()).rfind("open x, " + std::to_string(ENOENT) + " - ", 0), 0u);
  }
}

TEST_F(StringTest, CStringHelpers) {
  char buf[6];
  std::memset(buf, 'z', sizeof buf);
  EXPECT_EQ(ESL_strncpy(buf, "abcdefgh", sizeof buf), buf);
  // Unlike the standard strncpy, the result is always terminated: 5 characters and a zero in 6
  // bytes.
  EXPECT_STREQ(buf, "abcde");
  ESL_strncpy(buf, "ab", sizeof buf);
  // The rest is filled with zeros; otherwise "de" from the first call would still follow the
  // terminator.
  EXPECT_EQ(std::memcmp(buf, "ab\0\0\0\0", 6), 0);

  char out[4];
  // Copies the smaller of the given length and the room less one: 6 and 4 give 3 characters, 2 and
  // 4 give 2.
  ESL_bounded_copy(out, "abcdef", 6, sizeof out);
  EXPECT_STREQ(out, "abc");
  ESL_bounded_copy(out, "abcdef", 2, sizeof out);
  EXPECT_STREQ(out, "ab");
}

TEST_F(StringTest, MisuseIsReported) {
  expect_reports_ = true;
  ESL_String s("abc");
  (void)s[3];
  // The text has 3 characters, so 3 is the first index refused, although the terminating zero lies
  // there.
  EXPECT_TRUE(asserts_.saw("idx < data_->length_"));
  char buf[1];
  ESL_bounded_copy(buf, "x", 1, 0);
  EXPECT_TRUE(asserts_.saw("max_size"));
  ESL_String f;
  f.format(nullptr);
  EXPECT_TRUE(asserts_.saw("format_string"));
}

TEST_F(StringTest, CopiesMayLiveOnOtherThreads) {
  ESL_String base("shared between threads");
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    // base is captured by value, so the threads hold their own strings on one common descriptor,
    // and its count is raised and lowered from four threads at once.
    threads.emplace_back([base, i] {
      for (int n = 0; n < 2000; ++n) {
        ESL_String copy(base);
        ESL_String other = copy;
        other += "!";
        EXPECT_EQ(other.length(), copy.length() + 1);
        ESL_String own;
        own.format("%d:%d", i, n);
      }
    });
  }
  for (auto& t : threads) t.join();
  // Once the threads and their copies are gone, a lost or doubled count would show as something
  // other than 1.
  EXPECT_EQ(ref_count(base), 1);
}

// ---- string manager -----------------------------------------------------------------------------

namespace {

// The hook is a plain function without a context, so the list is reached through a static pointer.
// As the tests use it, event 0 is a small allocation, 1 its return, 2 a big allocation and 3 its
// return. The list has no lock, so it serves one thread.
struct Hook_Log {
  static inline std::vector<std::pair<int, std::size_t>>* events = nullptr;
  static void hook(int event, void*, std::size_t size) {
    if (events) events->push_back({event, size});
  }
  static void throwing_hook(int, void*, std::size_t) { throw 1; }
};

}  // namespace

TEST_F(StringTest, SmallBlocksReturnToTheirListBigOnesToTheHeap) {
  std::vector<std::pair<int, std::size_t>> events;
  Hook_Log::events = &events;
  ESL_String_Manager::set_hook(&Hook_Log::hook);
  for (std::size_t size : {std::size_t(8), std::size_t(16), std::size_t(312), std::size_t(320)}) {
    events.clear();
    void* a = ESL_String_Manager::allocate(size);
    ESL_String_Manager::deallocate(a, size);
    void* b = ESL_String_Manager::allocate(size);
    ESL_String_Manager::deallocate(b, size);
    if (size < 320) {
      EXPECT_EQ(a, b) << size;
      // The first small request may cause further events when the manager fetches memory, so just
      // the last two are checked. Big blocks give exactly one event per call.
      ASSERT_GE(events.size(), 3u);
      EXPECT_EQ(events[events.size() - 2], (std::pair<int, std::size_t>{0, size}));
      EXPECT_EQ(events.back(), (std::pair<int, std::size_t>{1, size}));
    } else {
      EXPECT_EQ(events, (std::vector<std::pair<int, std::size_t>>{{2, 320}, {3, 320}, {2, 320}, {3, 320}}));
    }
  }
  // The hook goes before the list, which is local to this test.
  ESL_String_Manager::set_hook(nullptr);
  Hook_Log::events = nullptr;
}

TEST_F(StringTest, GuardAndSizeDamageAreReported) {
  expect_reports_ = true;
  char* p = static_cast<char*>(ESL_String_Manager::allocate(16));
  // The size is stored in front of the block and doesn't match 24. The call is refused after one
  // report and the block stays allocated, so it can be returned correctly below.
  ESL_String_Manager::deallocate(p, 24);
  EXPECT_TRUE(asserts_.saw("*(ESL_UINT32*)(p - sizeof(ESL_UINT32)) == (ESL_UINT32)size"));
  EXPECT_EQ(asserts_.count(), 1u);
  ESL_String_Manager::deallocate(p, 16);  // refused above; the right size takes it back
  EXPECT_EQ(asserts_.count(), 1u);
  asserts_.clear();
  char* q = static_cast<char*>(ESL_String_Manager::allocate(16));
  // Turns the first guard byte from 0x78 into 0x41. Writing 'x', which is 0x78, would go
  // unnoticed.
  q[16] = 'A';  // one byte past the end (on the guard word)
  ESL_String_Manager::deallocate(q, 16);
  EXPECT_TRUE(asserts_.saw("*(ESL_UINT32*)(p + size) == 0x78787878"));
  asserts_.clear();
  // 12 is no multiple of 8; after the report the block is rounded up to 16 and has to be returned
  // with that size.
  void* r = ESL_String_Manager::allocate(12);
  EXPECT_TRUE(asserts_.saw("!(size & ALIGNMENT_MASK)"));
  ESL_String_Manager::deallocate(r, 16);
  // q and the rounded-up 12-byte block are in the cache or lost; the cache is flushed at stop.
}

TEST_F(StringTest, HookExceptionsAreReportedAndTheOperationGoesOn) {
  expect_reports_ = true;
  ESL_String_Manager::set_hook(&Hook_Log::throwing_hook);
  ESL_String s("still works");
  // Removed before s is destroyed, so giving back its block doesn't throw into the hook handling
  // again.
  ESL_String_Manager::set_hook(nullptr);
  EXPECT_STREQ(s.c_str(), "still works");
  EXPECT_TRUE(asserts_.saw("0"));
}

TEST(StringManager, StatisticsArePrintedAtStop) {
  velm::platform::Debug_Output_Capture out;
  ESL_String_Manager::start();
  std::vector<void*> blocks;
  for (int i = 0; i < 4; ++i) blocks.push_back(ESL_String_Manager::allocate(8));
  for (void* b : blocks) ESL_String_Manager::deallocate(b, 8);
  blocks.clear();
  for (int i = 0; i < 4; ++i) blocks.push_back(ESL_String_Manager::allocate(8));  // 4 hits
  blocks.push_back(ESL_String_Manager::allocate(16));
  void* big = ESL_String_Manager::allocate(400);
  // The last block is the one of 16 bytes and the others have 8, so the size is 8 + 8 for it and 8
  // + 0 for the rest.
  for (void* b : blocks) ESL_String_Manager::deallocate(b, 8 + (b == blocks.back() ? 8 : 0));
  ESL_String_Manager::deallocate(big, 400);
  ESL_String_Manager::stop();
  // 4 + 4 + 1 + 1 = 10 allocations, of which the second group of four reuses the blocks just
  // returned: 4 of 10 is 40%.
  EXPECT_TRUE(out.contains("String manager statistics:\n total allocations: 10\n big allocations:   1\n"
                           " cache hits:        4 (40%)\n"))
      << out.text();
  EXPECT_FALSE(ESL_String_Manager::active());
}

TEST(StringManager, StatisticsWithoutAllocations) {
  velm::platform::Debug_Output_Capture out;
  ESL_String_Manager::start();
  ESL_String_Manager::stop();
  // With no allocation the share would be 0 divided by 0; it has to be printed as 0%.
  EXPECT_TRUE(out.contains(" cache hits:        0 (0%)\n"));
}
