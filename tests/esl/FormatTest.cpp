/*
 * Pins down the library's own printf formatter by comparing its output with exact strings,
 * including the places where it departs from standard C. Most tests go through fmt, which formats
 * into a local buffer. Later ones call the bounded, stream and callback entry points directly, to
 * check return values and what happens when the output space runs out. Extensions registered for
 * %p stay registered after their test, so their letters must not be reused elsewhere as unknown
 * ones.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "EslCoreTestSupport.h"
#include "esl/ESL_Format.h"
#include "esl/ESL_String.h"

namespace {

// Results are limited by the 1024-byte buffer, so longer output needs another route, as in the
// stream test.
std::string fmt(const char* format, ...) {
  char buf[1024];
  va_list args;
  va_start(args, format);
  ESL_vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return buf;
}

}  // namespace

TEST(Format, IntegerPaddingAndSigns) {
  EXPECT_EQ(fmt("[%5d]", -42), "[  -42]");
  EXPECT_EQ(fmt("[%05d]", -42), "[-0042]");
  EXPECT_EQ(fmt("[%-5d]", -42), "[-42  ]");
  EXPECT_EQ(fmt("[%+d|% d|%d]", 5, 5, 0), "[+5| 5|0]");
  EXPECT_EQ(fmt("[%.3d]", 7), "[007]");
  EXPECT_EQ(fmt("[%*d|%-*d]", 4, 1, 3, 2), "[   1|2  ]");
  // A negative width argument means left alignment in the absolute width, and a negative
  // precision, as in the next check, counts as none given.
  EXPECT_EQ(fmt("[%*d]", -4, 1), "[1   ]");
  EXPECT_EQ(fmt("[%.*d]", -2, 5), "[5]");
  EXPECT_EQ(fmt("%u %o %x %X", 4294967295u, 8u, 255u, 255u), "4294967295 10 ff FF");
  EXPECT_EQ(fmt("%#o %#o %#x %#X %#x", 8u, 0u, 255u, 255u, 0u), "010 0 0xff 0XFF 0");
  // "0x" is part of the text: zero fill goes before it, spaces too.
  EXPECT_EQ(fmt("[%#010x|%#10x|%-#8X]", 31u, 31u, 31u), "[0000000x1f|      0x1f|0X1F    ]");
  // Only the low 16 bits are kept: 70000 - 65536 = 4464.
  EXPECT_EQ(fmt("%hd %hu", 70000, 70000), "4464 4464");
  EXPECT_EQ(fmt("%hd", 65535), "-1");
  EXPECT_EQ(fmt("%lld %qd %llu", -9000000000LL, 9000000000LL, 18446744073709551615ULL),
            "-9000000000 9000000000 18446744073709551615");
  EXPECT_EQ(fmt("%ld %lu %zu", -5L, 5UL, std::size_t(1) << 40), "-5 5 1099511627776");
  // Written as a subtraction because 2147483648 does not fit an int. It is also the one int whose
  // negation overflows.
  EXPECT_EQ(fmt("%d", -2147483647 - 1), "-2147483648");
}

TEST(Format, CharactersStringsAndUnknowns) {
  EXPECT_EQ(fmt("%.3s", "abcdef"), "abc");
  EXPECT_EQ(fmt("%s", static_cast<const char*>(nullptr)), "(null)");
  // The zero flag has no effect on strings; they are padded with spaces.
  EXPECT_EQ(fmt("[%5s|%-5s|%05s]", "ab", "ab", "ab"), "[   ab|ab   |   ab]");
  EXPECT_EQ(fmt("[%c%3c%%]", 'a', 'b'), "[a  b%]");
  // An unknown conversion is copied to the output with its percent sign, while a lone percent at
  // the end is dropped.
  EXPECT_EQ(fmt("%y %k|", 1), "%y %k|");
  EXPECT_EQ(fmt("tail %"), "tail ");
  int n = -1;
  short h = -1;
  long long q = -1;
  // %n stores the number of characters produced so far: 3 after "abc" and 6 after "abc de".
  EXPECT_EQ(fmt("abc%n de%hn%lln", &n, &h, &q), "abc de");
  EXPECT_EQ(n, 3);
  EXPECT_EQ(h, 6);
  EXPECT_EQ(q, 6);
}

TEST(Format, FloatingPoint) {
  EXPECT_EQ(fmt("%e", 1.0), "1.000000e+00");
  EXPECT_EQ(fmt("%E", 12345.678), "1.234568E+04");
  EXPECT_EQ(fmt("%.0e|%#.0e", 5.0, 5.0), "5e+00|5.e+00");
  EXPECT_EQ(fmt("%f|%.2f|%f", 0.5, -3.14159, 0.0), "0.500000|-3.14|0.000000");
  EXPECT_EQ(fmt("%08.2f|%+.1f", -3.14159, 2.0), "-0003.14|+2.0");
  // %g is not standard C here: the point stays, the exponent is not padded and a leading zero is
  // left out. C would print 1e+06, and 0.5 instead of .5.
  EXPECT_EQ(fmt("%g", 1000000.0), "1.e+6");
  EXPECT_EQ(fmt("%g", 100.0), "100");
  EXPECT_EQ(fmt("%g", 0.5), ".5");
  EXPECT_EQ(fmt("%g|%g|%g", 0.0001, 0.00001, 1.5), ".0001|1.e-5|1.5");
  EXPECT_EQ(fmt("%G", 1e-10), "1.E-10");
  EXPECT_EQ(fmt("%g|%#g", 0.0, 100.0), "0|100.");
  // Six significant digits are kept and the rest filled with zeros, where C would switch to an
  // exponent.
  EXPECT_EQ(fmt("%g", 123456789.0), "123457000");
  EXPECT_EQ(fmt("%.0g", 2.6e7), "3.e+7");
  EXPECT_EQ(fmt("%g|%g", 1.0 / 0.0, -1.0 / 0.0), "inf|-inf");
  EXPECT_EQ(fmt("%5g|%05g", 1.0 / 0.0, 1.0 / 0.0), "  inf|  inf");
}

TEST(Format, Ipv4Addresses) {
  // %pa takes the address in host byte order and %pA in network order, so htonl makes both print
  // the same.
  EXPECT_EQ(fmt("%pa", 0x0A000001u), "10.0.0.1");
  EXPECT_EQ(fmt("%pA", htonl(0x0A000001u)), "10.0.0.1");
  EXPECT_EQ(fmt("%pa", 0xC0A80001u), "192.168.0.1");
  EXPECT_EQ(fmt("[%16pa]", 0x7F000001u), "[       127.0.0.1]");
  // The precision cuts the finished text, not the number of address parts.
  EXPECT_EQ(fmt("%.4pa", 0xC0A80001u), "192.");
}

TEST(Format, Ipv6Addresses) {
  struct Case {
    unsigned char bytes[16];
    const char* lower;  // %pb
    const char* upper;  // %pB
  };
  // Of two equally long zero runs the first is shortened, and a single zero group is still written
  // as 0. Lower and upper form differ only for IPv4-mapped addresses, where %pb leaves out
  // "::ffff:".
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 10, 1, 2, 3}, "10.1.2.3", "::ffff:10.1.2.3"},
      {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}, "2001:db8::1:0:0:1",
       "2001:db8::1:0:0:1"},
      {{0}, "::", "::"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, "::1", "::1"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 10, 1, 2, 3}, "::10.1.2.3", "::10.1.2.3"},
      {{0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0x02, 0x1a, 0x2b, 0xff, 0xfe, 0x3c, 0x4d, 0x5e},
       "fe80::21a:2bff:fe3c:4d5e", "fe80::21a:2bff:fe3c:4d5e"},
      {{0x20, 0x01, 0x0d, 0xb8, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6}, "2001:db8:1:2:3:4:5:6",
       "2001:db8:1:2:3:4:5:6"},
      {{0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, "2001:db8:0:1:1:1:1:1",
       "2001:db8:0:1:1:1:1:1"},
      {{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "1::", "1::"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fmt("%pb", c.bytes), c.lower);
    EXPECT_EQ(fmt("%pB", c.bytes), c.upper);
  }
}

namespace {
// On entry length holds the size of the buffer; on return it must hold the length of the text.
const char* ext_hex(std::uintptr_t arg, char* buffer, std::size_t* length) {
  *length = static_cast<std::size_t>(std::snprintf(buffer, *length, "<%lx>", static_cast<unsigned long>(arg)));
  return buffer;
}
}  // namespace

TEST(Format, PointerFormsAndExtensions) {
  Assert_Recorder asserts;
  velm::platform::Debug_Output_Capture out;
  EXPECT_EQ(fmt("%pp", reinterpret_cast<void*>(0xabc123)), "abc123");
  // An unknown letter after %p is swallowed and replaced by the marker text.
  EXPECT_EQ(fmt("%pz|", std::uintptr_t(5)), "bogus %p|");
  EXPECT_EQ(fmt("%p!|"), "bogus %p|");
  EXPECT_EQ(fmt("x%p"), "xbogus %p");
  // Success returns the slot of the letter: upper case from 0, lower case from 26, so 'r' gives 26
  // + 17 = 43. A refused registration returns 0 and leaves a message, not an assertion report.
  EXPECT_EQ(ESL_register_vformatter_extension('Q', &ext_hex), 'Q' - 'A');
  EXPECT_EQ(ESL_register_vformatter_extension('Q', &ext_hex), 0);
  EXPECT_TRUE(out.contains("Extension 'Q' already registered\n"));
  EXPECT_EQ(ESL_register_vformatter_extension('1', &ext_hex), 0);
  EXPECT_TRUE(out.contains("Attempt to register bogus 49 vformatter extension\n"));
  // Precision applies to extension text too: three characters of "<beef>" are "<be".
  EXPECT_EQ(fmt("%pQ and %.3pQ", std::uintptr_t(0xbeef), std::uintptr_t(0xbeef)), "<beef> and <be");
  EXPECT_EQ(ESL_register_vformatter_extension('r', &ext_hex), 26 + 'r' - 'a');
  EXPECT_EQ(asserts.count(), 0u);
}

TEST(Format, BoundedBuffers) {
  char buf[4];
  std::memset(buf, 'z', sizeof buf);
  // Cut output returns the buffer size, not the full length of 6 that C reports. Text that just
  // fits returns its own length, so a result equal to the size means it was cut.
  EXPECT_EQ(ESL_snprintf(buf, sizeof buf, "%s", "abcdef"), 4);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(ESL_snprintf(buf, sizeof buf, "%s", "abc"), 3);
  EXPECT_STREQ(buf, "abc");
  // With size 0 nothing is written, not even a terminator, so the old text stays.
  EXPECT_EQ(ESL_snprintf(buf, 0, "%s", "abc"), 0);
  EXPECT_EQ(buf[0], 'a');
  EXPECT_EQ(ESL_snprintf(buf, 1, "%s", "abc"), 1);
  EXPECT_STREQ(buf, "");
}

namespace {
// A five-byte window forces flushes in the middle of short texts. A negative stop_after never
// stops the output.
struct Chunks {
  char window[5];
  std::string collected;
  int flushes = 0;
  int stop_after = -1;
};
int chunk_flush(ESL_Format_Output* out) {
  Chunks* c = static_cast<Chunks*>(out->context);
  // Only the part up to pos is new text. It is collected before the stop check, so the chunk that
  // ends the output is kept too.
  c->collected.append(c->window, out->pos - c->window);
  if (c->stop_after >= 0 && c->flushes >= c->stop_after) return 1;
  ++c->flushes;
  // The callback must make room again by resetting pos and end before it returns 0; any other
  // result ends formatting.
  out->pos = c->window;
  out->end = c->window + sizeof c->window;
  return 0;
}
int run(ESL_Format_Flush flush, ESL_Format_Output* out, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int r = ESL_vformat(flush, out, format, args);
  va_end(args);
  return r;
}
}  // namespace

TEST(Format, FlushCallbackContinuesOrStops) {
  Chunks c;
  ESL_Format_Output out{c.window, c.window + sizeof c.window, &c};
  EXPECT_EQ(run(&chunk_flush, &out, "%s-%d", "abcdefgh", 12345), 14);
  // The formatter does not flush at the end. Of the 14 characters two flushes carry 10, and the
  // last 4 are still in the window.
  c.collected.append(c.window, out.pos - c.window);
  EXPECT_EQ(c.collected, "abcdefgh-12345");
  EXPECT_EQ(c.flushes, 2);

  Chunks d;
  d.stop_after = 1;
  ESL_Format_Output out2{d.window, d.window + sizeof d.window, &d};
  EXPECT_EQ(run(&chunk_flush, &out2, "%s", "0123456789abcdef"), -1);
  // The first flush continues and the second stops, leaving 2 * 5 characters.
  EXPECT_EQ(d.collected, "0123456789");

  char small[3];
  ESL_Format_Output out3{small, small + sizeof small, nullptr};
  // Without a callback, running out of room is an error at once: the fourth character has no
  // place.
  EXPECT_EQ(run(nullptr, &out3, "abcd"), -1);
}

TEST(Format, StreamOutputCrossesTheBuffer) {
  FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  const std::string big(1500, 'q');
  EXPECT_EQ(ESL_fprintf(f, "<%s>%d", big.c_str(), 7), 1503);
  std::rewind(f);
  std::string back(2000, 0);
  // Shrinks to what was really read. The buffer is larger than the expected 1503 bytes, so surplus
  // output would show up in the comparison.
  back.resize(std::fread(back.data(), 1, back.size(), f));
  EXPECT_EQ(back, "<" + big + ">7");
  std::fclose(f);
}
