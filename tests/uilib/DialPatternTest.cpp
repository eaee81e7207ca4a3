// Dial patterns: syntax and errors, normal form, matching, samples and the overlap checker.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <cctype>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "esl/ESL_Debug.h"
#include "esl/ESL_Object_Manager.h"
#include "platform/Platform.h"
#include "IPC_AdminUI.h"
#include "uilib/dialplan/DPOverlap.h"
#include "uilib/dialplan/DialPlanHelper.h"
#include "uilib/dialplan/DialPlanExports.h"
#include "uilib/dialplan/PatternImage.h"

namespace {

class ObjectManagerEnv : public testing::Environment {
  std::unique_ptr<ESL_Object_Manager_Scope> om_;
  void SetUp() override { om_ = std::make_unique<ESL_Object_Manager_Scope>(); }
  void TearDown() override { om_.reset(); }
};
const auto* const env = testing::AddGlobalTestEnvironment(new ObjectManagerEnv);

std::string normal(const PatternImage& image, bool skipPlus = false) {
  char buf[600];
  image.writeNormal(buf, sizeof buf, skipPlus);
  return buf;
}

struct ParseCase {
  const char* text;
  int code;         // 0: valid
  int position;     // of the error
  const char* out;  // normal form of a valid pattern
  unsigned width;
  bool tailed;
};

TEST(DialPatternSyntax, ValidAndInvalidPatterns) {
  const ParseCase cases[] = {
      {"9XXXXXXX", 0, 0, "9XXXXXXX", 8, false},
      {"X@", 0, 0, "X@", 1, true},
      {"@", 0, 0, "@", 0, true},
      {"+1XXX", 0, 0, "+1XXX", 5, false},
      {"*#12", 0, 0, "*#12", 4, false},
      {"1[200-249]X", 0, 0, "1[200-249]X", 5, false},
      {"[3,1,2,5-7,6]", 0, 0, "[1-3,5-7]", 1, false},
      {"[12-15,13-19]", 0, 0, "[12-19]", 2, false},
      {"[1,2,3]", 0, 0, "[1-3]", 1, false},
      {"[1-3,2]", 0, 0, "[1-3]", 1, false},
      {"[19,20]", 0, 0, "[19-20]", 2, false},
      {"[98,99]", 0, 0, "[98-99]", 2, false},
      {"[*1,*1]", 0, 0, "[*1,*1]", 2, false},
      {"[#,1,2]", 0, 0, "[#,1-2]", 1, false},
      {"[99,00]", 0, 0, "[00,99]", 2, false},  // nines do not run on into zeros
      {"[1-2,4]", 0, 0, "[1-2,4]", 1, false},
      {"[10-19,2-3]X", 5, 7, "", 0, false},
      {"@1", 2, 1, "", 0, false},
      {"x12", 8, 0, "", 0, false},
      {"12 34", 8, 2, "", 0, false},
      {"[1,2", 7, 4, "", 0, false},
      {"[5-3]", 3, 4, "", 0, false},
      {"[5-5]", 3, 4, "", 0, false},
      {"[1#-3]", 11, 3, "", 0, false},
      {"[+1]", 10, 1, "", 0, false},
      {"[1-3*]", 9, 4, "", 0, false},
      {"[1-+]", 9, 3, "", 0, false},
      {"[]", 1, 1, "", 0, false},
      {"[1,]", 1, 3, "", 0, false},
      {"", 6, 0, "", 0, false},
      {"[1,23]", 5, 3, "", 0, false},
      {"[1-10]", 5, 1, "", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      PatternImage image(c.text);
      EXPECT_EQ(c.code, 0);
      EXPECT_EQ(normal(image), c.out);
      EXPECT_EQ(image.width(), c.width);
      EXPECT_EQ(image.isTailed(), c.tailed);
    } catch (const PatternException& e) {
      EXPECT_EQ(e.code(), c.code) << e.what();
      EXPECT_EQ(e.position(), c.position) << e.what();
    }
  }
}

TEST(DialPatternSyntax, MessagesNameTheFault) {
  auto message = [](const char* text) {
    try {
      PatternImage image(text);
    } catch (const PatternException& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  EXPECT_EQ(message(""), "Nil string to pars");
  EXPECT_EQ(message("9X X"), "Symbol 'X', '@', '#', '*', '+', '[' or digit is expected");
  EXPECT_EQ(message("1@2"), "String has continuation after '@'");
  EXPECT_EQ(message("[5-3]"), "Left digit is grater or equal right");
  EXPECT_EQ(message("[1,2"), "Symbol ']' or ',' is expected");
  EXPECT_EQ(message("[1-3*]"), "Symbol '*' or '#' can not be part of variable range");
  EXPECT_EQ(message("[+1]"), "Symbol '+' can not be part of range");
  EXPECT_EQ(message("[1#-3]"), "Range may be digits only");
  EXPECT_EQ(message("[,1]"), "Digital Symbol expected");
}

TEST(DialPatternSyntax, OverlongTextIsRefused) {
  const std::string longest(PatternImage::kMaxText, 'X');
  EXPECT_EQ(PatternImage(longest.c_str()).width(), PatternImage::kMaxText);
  const std::string over = longest + "X";
  try {
    PatternImage image(over.c_str());
    ADD_FAILURE() << "accepted";
  } catch (const PatternException& e) {
    EXPECT_EQ(e.code(), 12);
  }
}

TEST(DialPatternImage, MatchesNumbers) {
  struct {
    const char* pattern;
    const char* number;
    bool match;
  } cases[] = {
      {"1[20-29]X", "1255", true},  {"1[20-29]X", "1305", false}, {"1[20-29]X", "125", false},
      {"1[20-29]X", "12555", false}, {"11X@", "115", true},       {"11X@", "115678", true},
      {"11X@", "11", false},        {"X", "+", false},            {"X", "#", true},
      {"+1X", "+15", true},         {"X1X", "+15", false},        {"[1-3,5-7]", "4", false},
      {"[1-3,5-7]", "6", true},     {"[*1,#1]", "#1", true},      {"12", "1", false},
      {"@", "", true},              {"[100-250]", "250", true},   {"[100-250]", "251", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.number);
    EXPECT_EQ(PatternImage(c.pattern).match(c.number), c.match);
  }
}

TEST(DialPatternImage, SampleAndPlusFreeText) {
  PatternImage image("+1[20-29]X@");
  char sample[32];
  image.writeSample(sample);
  EXPECT_STREQ(sample, "+00000");
  char text[100];
  image.writeText(text);
  EXPECT_STREQ(text, "1[20-29]X@");
  // The plus-free normal form is cut to 99 characters.
  PatternImage wide(std::string(150, 'X').c_str());
  wide.writeText(text);
  EXPECT_EQ(std::strlen(text), 99u);
}

TEST(DialPatternImage, CopiesOwnTheirText) {
  auto* original = new PatternImage("1[20-29,31]X");
  PatternImage copy(*original);
  PatternImage assigned;
  assigned = *original;
  delete original;  // the copies must not refer to its text
  EXPECT_EQ(normal(copy), "1[20-29,31]X");
  EXPECT_TRUE(assigned.match("1315"));
  EXPECT_FALSE(assigned.match("1305"));
  assigned.reparse("5X");
  EXPECT_EQ(assigned.width(), 2u);
  EXPECT_TRUE(copy.match("1225"));
}

struct OverlapCase {
  const char* first;
  const char* second;
  int result;
};

TEST(DialPatternOverlap, TableOfPairs) {
  using namespace DPOverlap;
  const OverlapCase cases[] = {
      {"1XX", "12X", kSecondInside},
      {"12X", "1XX", kFirstInside},
      {"1[0-4]X", "1[3-9]X", kPartial},
      {"12", "13", kNoOverlap},
      {"1XX", "1XX", kEqual},
      {"1X", "1X@", kNoOverlap},
      {"12@", "12678", kSecondInside},
      {"12@", "1278@", kSecondInside},
      {"1278@", "12@", kFirstInside},
      {"12@", "12@", kEqual},
      {"XX", "+1", kNoOverlap},
      {"X", "#", kSecondInside},
      {"[100-250]", "2[5-9]X", kPartial},
      {"[100-250]", "1[0-9][0-9]", kSecondInside},
      {"[100-250]", "1XX", kPartial},
      {"[1-3,5-7]", "[1-7]", kFirstInside},
      {"[1-3,5-7]", "[1-3,5-7]", kEqual},
      {"[15-27]", "[1-2][0-9]", kFirstInside},
      {"[15-27]", "[2-3]X", kPartial},
      {"[15-27]", "[0-1]X", kPartial},
      {"[15-17,25-27]", "[2-3][5-7]", kPartial},
      {"9XXX", "9[000-999]", kSecondInside},
      {"12 3", "123", kNoOverlap},
      {"123", "", kNoOverlap},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " / " + c.second);
    EXPECT_EQ(checkTexts(c.first, c.second), c.result);
    if (!*c.first || !*c.second || std::strchr(c.first, ' ')) continue;  // texts that do not parse
    // The compiled forms answer as automata rebuilt for the pair, both ways round and again
    // after the forms are cached.
    const PatternImage a(c.first), b(c.second);
    EXPECT_EQ(checkRebuilding(a, b), c.result);
    EXPECT_EQ(check(a, b), c.result);
    EXPECT_EQ(check(b, a), checkRebuilding(b, a));
    EXPECT_EQ(check(a, b), c.result);
  }
}

TEST(DialPatternOverlap, ImagesExportAnswersAsTextsExport) {
  const char* const patterns[] = {"1XX", "12X", "1[0-4]X", "1[3-9]X", "12@", "12678", "[100-250]",
                                  "2[5-9]X", "X", "#", "+1", "9[000-999]", "1X@", "[15-17,25-27]"};
  std::vector<TP_PatternHandle> images;
  for (const char* p : patterns) {
    TP_PatternHandle h = nullptr;
    ASSERT_NE(TP_UpdatePatternImage(&h, p), nullptr) << p;
    images.push_back(h);
  }
  for (std::size_t i = 0; i < images.size(); ++i)
    for (std::size_t j = 0; j < images.size(); ++j) {
      SCOPED_TRACE(std::string(patterns[i]) + " / " + patterns[j]);
      EXPECT_EQ(TP_PatternOverlapImages(images[i], images[j]), TP_PatternOverlap(patterns[i], patterns[j]));
    }
  EXPECT_EQ(TP_PatternOverlapImages(nullptr, images[0]), 0);
  EXPECT_EQ(TP_PatternOverlapImages(images[0], nullptr), 0);
  // A reparsed image drops its compiled form: "12X" no longer hides inside "1XX" once it reads "2XX".
  EXPECT_EQ(TP_PatternOverlapImages(images[1], images[0]), 2);
  ASSERT_NE(TP_UpdatePatternImage(&images[1], "2XX"), nullptr);
  EXPECT_EQ(TP_PatternOverlapImages(images[1], images[0]), 0);
  for (TP_PatternHandle h : images) TP_FreePatternImage(h);
}

TEST(DialPatternOverlap, UnparsableTextIsNamed) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(DPOverlap::checkTexts("1X", "1 2"), DPOverlap::kNoOverlap);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR: pattern1 \"1 2\" is worng: Symbol 'X', '@', '#', '*', '+', '[' or digit is "
            "expected\n");
}

TEST(DialPatternOverlap, ExportMapsEqualToHidden) {
  EXPECT_EQ(TP_PatternOverlap("1XX", "1XX"), 3);
  EXPECT_EQ(TP_PatternOverlap("12X", "1XX"), 2);
  EXPECT_EQ(TP_PatternOverlap("1[0-4]X", "1[3-9]X"), 1);
  EXPECT_EQ(TP_PatternOverlap("[", "1"), 0);
  EXPECT_EQ(TP_PatternOverlap(nullptr, "1"), 0);
}

// Random patterns over the symbols 0-2 (groups in 0-2 too): every other symbol then behaves
// like `#`, so numbers over {0,1,2,#} stand for all numbers of their length.
std::string randomPattern(std::mt19937& rng, unsigned maxWidth) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto digits = [&](unsigned w) {
    std::string s;
    for (unsigned i = 0; i < w; ++i) s += static_cast<char>('0' + pick(3));
    return s;
  };
  std::string out;
  unsigned width = 0;
  while (width < maxWidth) {
    const unsigned w = 1 + static_cast<unsigned>(pick(static_cast<int>(std::min(2u, maxWidth - width))));
    switch (pick(3)) {
      case 0:
        out += std::string(w, 'X');
        break;
      case 1:
        out += digits(w);
        break;
      default: {
        out += '[';
        const int n = 1 + pick(3);
        for (int i = 0; i < n; ++i) {
          if (i) out += ',';
          std::string lo = digits(w), hi = digits(w);
          if (lo > hi) std::swap(lo, hi);
          out += lo;
          if (lo != hi && pick(2)) out += '-' + hi;
        }
        out += ']';
      }
    }
    width += w;
    if (pick(3) == 0) break;
  }
  if (pick(3) == 0) out += '@';
  return out;
}

std::vector<bool> numbersOf(const PatternImage& image, unsigned length) {
  static const char alphabet[] = "012#";
  unsigned total = 1;
  for (unsigned i = 0; i < length; ++i) total *= 4;
  std::vector<bool> in(total);
  std::string number(length, '0');
  for (unsigned n = 0; n < total; ++n) {
    for (unsigned i = 0, v = n; i < length; ++i, v /= 4) number[i] = alphabet[v % 4];
    in[n] = image.match(number.c_str());
  }
  return in;
}

// The answer by enumeration: the numbers of exactly the longer effective length, where a tail
// stands for one or more symbols; a tailed pattern also covers the longer numbers.
int bruteForce(const PatternImage& a, const PatternImage& b) {
  const unsigned l1 = a.width() + a.isTailed(), l2 = b.width() + b.isTailed();
  if ((l1 < l2 && !a.isTailed()) || (l2 < l1 && !b.isTailed())) return DPOverlap::kNoOverlap;
  const unsigned n = std::max(l1, l2);
  const auto s1 = numbersOf(a, n), s2 = numbersOf(b, n);
  bool common = false;
  int flags = 0;
  for (std::size_t i = 0; i < s1.size(); ++i) {
    common |= s1[i] && s2[i];
    if (s1[i] && !s2[i]) flags |= 1;
    if (s2[i] && !s1[i]) flags |= 2;
  }
  if (!common) return DPOverlap::kNoOverlap;
  if (a.isTailed() && (!b.isTailed() || l1 < l2)) flags |= 1;
  if (b.isTailed() && (!a.isTailed() || l2 < l1)) flags |= 2;
  static const int byFlags[] = {DPOverlap::kEqual, DPOverlap::kSecondInside,
                                DPOverlap::kFirstInside, DPOverlap::kPartial};
  return byFlags[flags];
}

TEST(DialPatternOverlap, AgreesWithEnumeration) {
  std::mt19937 rng(1707);
  int seen[5] = {};
  for (int i = 0; i < 400; ++i) {
    const unsigned maxWidth = 1 + rng() % 7;  // with a tail: numbers of up to 8 symbols
    const std::string t1 = randomPattern(rng, maxWidth);
    // Half the pairs share the first pattern's width, where the interesting answers lie.
    const std::string t2 = randomPattern(rng, (rng() % 2) ? maxWidth : 1 + rng() % 7);
    SCOPED_TRACE(t1 + " / " + t2);
    const PatternImage a(t1.c_str()), b(t2.c_str());
    const int expected = bruteForce(a, b);
    ASSERT_EQ(DPOverlap::checkRebuilding(a, b), expected);
    ASSERT_EQ(DPOverlap::check(a, b), expected);
    ASSERT_EQ(DPOverlap::check(b, a), DPOverlap::checkRebuilding(b, a));
    ++seen[expected];
  }
  for (int r = 0; r < 5; ++r) EXPECT_GT(seen[r], 0) << "no pair gave " << r;
}

// Compiled forms against automata rebuilt per pair, over digits, '#', '*' and '+' too.
TEST(DialPatternOverlap, CompiledFormsAnswerAsRebuiltAutomata) {
  std::mt19937 rng(3738);
  static const char* const extras[] = {"", "#", "*", "+", "9", "X"};
  std::vector<std::unique_ptr<PatternImage>> images;
  for (int i = 0; i < 120; ++i) {
    std::string t = std::string(extras[rng() % 6]) + randomPattern(rng, 1 + rng() % 6);
    if (t.back() != '@' && rng() % 4 == 0) t += extras[rng() % 6];
    try {
      images.push_back(std::make_unique<PatternImage>(t.c_str()));
    } catch (const PatternException&) {
    }
  }
  ASSERT_GT(images.size(), 100u);
  int seen[5] = {};
  for (const auto& a : images)
    for (const auto& b : images) {
      SCOPED_TRACE(std::string(a->text()) + " / " + b->text());
      const int expected = DPOverlap::checkRebuilding(*a, *b);
      ASSERT_EQ(DPOverlap::check(*a, *b), expected);
      ++seen[expected];
    }
  for (int r = 0; r < 5; ++r) EXPECT_GT(seen[r], 0) << "no pair gave " << r;
}

// The pointers of a debug dump as p1, p2 ... in order of first appearance ("(nil)" stays).
std::string namedPointers(const std::string& dump) {
  std::string out;
  std::vector<std::string> seen;
  for (std::size_t i = 0; i < dump.size();) {
    if (dump.compare(i, 2, "0x") == 0) {
      std::size_t j = i + 2;
      while (j < dump.size() && std::isxdigit(static_cast<unsigned char>(dump[j]))) ++j;
      const std::string p = dump.substr(i, j - i);
      auto it = std::find(seen.begin(), seen.end(), p);
      if (it == seen.end()) it = seen.insert(seen.end(), p);
      out += "p" + std::to_string(it - seen.begin() + 1);
      i = j;
    } else {
      out += dump[i++];
    }
  }
  return out;
}

std::string automatonDump(const char* pattern, unsigned length) {
  const PatternImage image(pattern);
  const DPOverlap::DPOverlapAutomaton a(image, length);
  testing::internal::CaptureStdout();
  a.dump();
  return namedPointers(testing::internal::GetCapturedStdout());
}

TEST(DialPatternOverlap, AutomatonDumpShowsPositionsAndLinks) {
  // A digit, then an `X` position, then one filled up to the length like `X`.
  EXPECT_EQ(automatonDump("1X", 3),
            "====> len 3\n"
            "<<<<<<<<<<< 0 >>>>>>>>>>>\n"
            "==========> concentrator p1\n"
            "======> Concentrator (p1) ===> _requested no\n"
            "==> target n (nil) s p2 sw (nil)\n"
            "==========> targets:\n"
            "======> Digit (p3) 1 ==> target n (nil) s p1 sw (nil)\n"
            "<<<<<<<<<<< 1 >>>>>>>>>>>\n"
            "==========> concentrator p4\n"
            "======> Concentrator (p4) ===> _requested no\n"
            "==> target n (nil) s p5 sw (nil)\n"
            "==========> any p2\n"
            "======> Any (p2) ==> target n (nil) s p4 sw (nil)\n"
            "==========> targets:\n"
            "<<<<<<<<<<< 2 >>>>>>>>>>>\n"
            "==========> concentrator p6\n"
            "======> Concentrator (p6) ===> _requested no\n"
            "==> target n (nil) s (nil) sw (nil)\n"
            "==========> any p5\n"
            "======> Any (p5) ==> target n (nil) s p6 sw (nil)\n"
            "==========> targets:\n");

  // Alternatives sharing a first symbol are siblings; a range of three positions makes a range
  // node, then long ranges whose wings continue each other, and requests any-nodes of digits.
  const std::string group = automatonDump("[12,14]", 2);
  EXPECT_EQ(group,
            "====> len 2\n"
            "<<<<<<<<<<< 0 >>>>>>>>>>>\n"
            "==========> concentrator p1\n"
            "======> Concentrator (p1) ===> _requested no\n"
            "==> target n (nil) s (nil) sw (nil)\n"
            "==========> targets:\n"
            "======> Digit (p2) 1 ==> target n p3 s p4 sw p3\n"
            "======> Digit (p3) 1 ==> target n (nil) s p5 sw (nil)\n"
            "<<<<<<<<<<< 1 >>>>>>>>>>>\n"
            "==========> concentrator p6\n"
            "======> Concentrator (p6) ===> _requested no\n"
            "==> target n (nil) s (nil) sw (nil)\n"
            "==========> targets:\n"
            "======> Digit (p4) 2 ==> target n p5 s p6 sw p5\n"
            "======> Digit (p5) 4 ==> target n (nil) s p6 sw (nil)\n");

  const std::string range = automatonDump("[100-250]", 3);
  EXPECT_NE(range.find("======> Range (p3) [1>>p4::2>>p5] ==> target n (nil) s p1 sw (nil)\n"),
            std::string::npos)
      << range;
  EXPECT_NE(range.find("======> Concentrator (p1) ===> _requested yes\n"), std::string::npos) << range;
  EXPECT_NE(range.find("======> Long Range (p8) ======> low: ======> Low Wing (p4) '0'>>p9 "),
            std::string::npos)
      << range;
  EXPECT_NE(range.find("======> up: ======> Up Wing (p5) '5'>>p10 "), std::string::npos) << range;
  EXPECT_NE(range.find("==========> any p2\n======> Any (p2) "), std::string::npos) << range;
}

TEST(DialPatternExports, ImageHandleLifecycle) {
  TP_PatternHandle image = nullptr;
  ASSERT_NE(TP_UpdatePatternImage(&image, "1[20-29]X"), nullptr);
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(TP_MatchPhone(image, "1255"));
  EXPECT_FALSE(TP_MatchPhone(image, "1305"));
  EXPECT_FALSE(TP_MatchPhone(image, nullptr));
  EXPECT_EQ(TP_UpdatePatternImage(&image, "5X"), image);  // reparsed in place
  EXPECT_TRUE(TP_MatchPhone(image, "55"));
  EXPECT_EQ(TP_UpdatePatternImage(&image, "[5-3]"), nullptr);
  EXPECT_EQ(image, nullptr);  // freed and cleared
  EXPECT_FALSE(TP_MatchPhone(nullptr, "1"));
  TP_FreePatternImage(nullptr);
  EXPECT_EQ(TP_UpdatePatternImage(nullptr, "1"), nullptr);
  // A null text keeps an empty image, which matches only the empty number.
  ASSERT_NE(TP_UpdatePatternImage(&image, nullptr), nullptr);
  EXPECT_TRUE(TP_MatchPhone(image, ""));
  EXPECT_FALSE(TP_MatchPhone(image, "1"));
  TP_FreePatternImage(image);
}


TEST(DialPatternExports, PatternLength) {
  EXPECT_EQ(PHL_PatternLength("1XX"), 3);
  EXPECT_EQ(PHL_PatternLength("1XX@"), 4);
  EXPECT_EQ(PHL_PatternLength("@"), 1);
  EXPECT_EQ(PHL_PatternLength("[]"), -1);
  EXPECT_EQ(PHL_PatternLength(""), -1);
  EXPECT_EQ(PHL_PatternLength(nullptr), 0);
}

struct RangeView {
  std::string format;
  long long min, max;
  bool tailed;
};

std::vector<RangeView> rangesOf(PHL_ListHandle list) {
  std::vector<RangeView> out;
  for (int i = 0; i < PHL_GetCount(list); ++i) {
    TSimplePatternData d{};
    EXPECT_TRUE(PHL_GetSimplePattern(list, i, &d));
    out.push_back({reinterpret_cast<const char*>(d.Format), static_cast<long long>(d.min),
                   static_cast<long long>(d.max), d.tailed});
  }
  return out;
}

TEST(PatternPhoneLists, UnfoldIntoSimpleRanges) {
  struct Case {
    const char* pattern;
    std::size_t count;
    const char* firstFormat;
    long long min, max;
    bool tailed;
    const char* lastFormat;
  } cases[] = {
      {"2XX", 1, "2%2.2d", 0, 99, false, "2%2.2d"},
      {"1[00-49]5", 1, "1%2.2d-5", 0, 49, true, "1%2.2d-5"},
      {"1[2,4]XX", 2, "12%2.2d", 0, 99, false, "14%2.2d"},
      {"XX[20-29]", 100, "00%2.2d", 20, 29, false, "99%2.2d"},
      {"X5X", 10, "05%1.1d", 0, 9, false, "95%1.1d"},
      {"X5X5X", 100, "0505%1.1d", 0, 9, false, "9595%1.1d"},
      {"95867", 1, "95867", 0, 0, false, "95867"},
      // The X extends the segment the range opened: 10..39 step as one number.
      {"[1-3]X[5-6]", 30, "10%1.1d", 5, 6, false, "39%1.1d"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    PHL_ListHandle list = PHL_Create(c.pattern, 0, 1000);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(PHL_ProperlyConstructed(list));
    const auto r = rangesOf(list);
    ASSERT_EQ(r.size(), c.count);
    EXPECT_EQ(r.front().format, c.firstFormat);
    EXPECT_EQ(r.front().min, c.min);
    EXPECT_EQ(r.front().max, c.max);
    EXPECT_EQ(r.front().tailed, c.tailed);
    EXPECT_EQ(r.back().format, c.lastFormat);
    PHL_FreeAndNil(&list);
    EXPECT_EQ(list, nullptr);
  }
}

TEST(PatternPhoneLists, MaximumStopsTheWalk) {
  PHL_ListHandle full = PHL_Create("XXX5X", 0, 1000);
  EXPECT_TRUE(PHL_ProperlyConstructed(full));
  EXPECT_EQ(PHL_GetCount(full), 1000);
  PHL_ListHandle over = PHL_Create("XXXX5X", 0, 1000);
  EXPECT_FALSE(PHL_ProperlyConstructed(over));
  EXPECT_EQ(PHL_GetCount(over), 1000);
  EXPECT_TRUE(PHL_ExtensionInPlan(over, "99995-1"));  // the host's fallback still answers
  PHL_FreeAndNil(&full);
  PHL_FreeAndNil(&over);
  // Longer than the enumeration holds: no ranges and not properly constructed.
  const std::string wide = std::string(33, 'X');
  PHL_ListHandle big = PHL_Create(wide.c_str(), 0, 1000);
  ASSERT_NE(big, nullptr);
  EXPECT_FALSE(PHL_ProperlyConstructed(big));
  EXPECT_EQ(PHL_GetCount(big), 0);
  PHL_FreeAndNil(&big);
}

TEST(PatternPhoneLists, NullEmptyAndBadHandles) {
  PHL_ListHandle none = PHL_Create(nullptr, 0, 1000);
  ASSERT_NE(none, nullptr);
  EXPECT_TRUE(PHL_ProperlyConstructed(none));
  EXPECT_EQ(PHL_GetCount(none), 0);
  PHL_FreeAndNil(&none);
  EXPECT_EQ(PHL_Create("", 0, 1000), nullptr);
  EXPECT_EQ(PHL_Create("[5-3]", 0, 1000), nullptr);
  EXPECT_FALSE(PHL_ProperlyConstructed(nullptr));
  EXPECT_EQ(PHL_GetCount(nullptr), 0);
  TSimplePatternData d{};
  EXPECT_FALSE(PHL_GetSimplePattern(nullptr, 0, &d));
  PHL_ListHandle list = PHL_Create("2XX", 0, 1000);
  EXPECT_FALSE(PHL_GetSimplePattern(list, 1, &d));
  EXPECT_FALSE(PHL_GetSimplePattern(list, -1, &d));
  PHL_FreeAndNil(&list);
  PHL_FreeAndNil(nullptr);
}

TEST(PatternPhoneLists, ParseExtension) {
  PHL_ListHandle list = PHL_Create("1[00-49]5", 0, 1000);
  int index = -1;
  std::int64_t value = -1;
  EXPECT_TRUE(PHL_ParseExtension(list, "1-23-5", &index, &value));
  EXPECT_EQ(index, 0);
  EXPECT_EQ(value, 23);
  EXPECT_FALSE(PHL_ParseExtension(list, "1505", &index, &value));
  EXPECT_FALSE(PHL_ParseExtension(list, nullptr, &index, &value));
  PHL_FreeAndNil(&list);
  list = PHL_Create("1[2,4]XX", 0, 1000);
  EXPECT_TRUE(PHL_ParseExtension(list, "1477", &index, &value));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(value, 77);
  EXPECT_TRUE(PHL_ExtensionInPlan(list, "(12) 34"));
  EXPECT_FALSE(PHL_ExtensionInPlan(list, "1334"));
  PHL_FreeAndNil(&list);
}

TEST(DialPlanText, StripSeparators) {
  char out[32];
  stripSeparators(out, "(4) 5-1", sizeof out);
  EXPECT_STREQ(out, "451");
  stripSeparators(out, std::string(40, '7').c_str(), sizeof out);
  EXPECT_EQ(std::strlen(out), 31u);
  EXPECT_TRUE(isPhoneText("+1 (555) 12.34/5"));
  EXPECT_FALSE(isPhoneText(""));
  EXPECT_FALSE(isPhoneText("12a"));
  EXPECT_STREQ(findNonPhoneChar("12a3"), "a3");
}

TEST(DialPlanText, CheckPhonePattern) {
  struct {
    const char* pattern;
    const char* number;
    bool ok;
  } cases[] = {
      {"1-XX", "123", true},   {"1XX", "1-23", false},  {"9@", "9", true},
      {"1[2-4]X", "135", true}, {"1[2-4]X", "155", false}, {"1[2,5]X", "155", true},
      {"+1X", "+15", true},    {"+1X", "15", false},     {"12", "123", false},
      {"1[", "1", false},      {"1X", "", false},        {"1a", "1a", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.number);
    EXPECT_EQ(CheckPhonePattern(c.pattern, c.number), c.ok);
  }
}

TEST(DialPlanText, TransformPhone) {
  char out[32];
  EXPECT_TRUE(TransformPhone(out, 32, "DXXX", "9123"));
  EXPECT_STREQ(out, "123");
  EXPECT_FALSE(TransformPhone(out, 32, "DXX", "9123"));  // a symbol left over
  EXPECT_TRUE(TransformPhone(out, 32, "1@", "555"));
  EXPECT_STREQ(out, "1555");
  EXPECT_TRUE(TransformPhone(out, 0, "~", "123"));
  EXPECT_STREQ(out, "123");
  EXPECT_FALSE(TransformPhone(out, 4, "~", "1234"));
  EXPECT_STREQ(out, "123");
  EXPECT_FALSE(TransformPhone(out, 4, "XXXX", "1234"));  // no room for the fourth
  EXPECT_FALSE(TransformPhone(out, 4, "@", "1234"));
  EXPECT_FALSE(TransformPhone(out, 32, "DX", "1"));
  EXPECT_FALSE(TransformPhone(nullptr, 32, "X", "1"));

  // A symbol of no known kind trips an assertion and is skipped.
  static int asserts = 0;
  asserts = 0;
  velm::platform::set_assert_handler(
      [](const char*, void*) {
        ++asserts;
        return velm::platform::Assert_Answer::ignore;
      },
      nullptr);
  EXPECT_TRUE(TransformPhone(out, 32, "DQXX", "912"));
  velm::platform::set_assert_handler(nullptr, nullptr);
  EXPECT_STREQ(out, "12");
  EXPECT_EQ(asserts, 1);
}

// The routines say on the "DPH" group why a number does not fit.
TEST(DialPlanText, RefusalsSayWhyOnTheLog) {
  const std::string ini = std::string(::testing::TempDir()) + "dph_why_" + std::to_string(::getpid()) + ".ini";
  {
    std::ofstream f(ini);
    f << "[Debug_Manager]\nlog_device=stderr\nenabled=1\n[DPH]\nenabled=1\nmax_level=9\n";
  }
  ESL_Debug_Manager::instance().reload(ini.c_str());
  char out[32];
  const struct {
    const char* name;
    std::function<bool()> run;
    std::string said;
  } cases[] = {
      {"separator in the number", [] { return CheckPhonePattern("1XX", "1-23"); }, "45(-) is not symbol\n"},
      {"digit outside the group", [] { return CheckPhonePattern("1[2-4]X", "155"); }, "wrong check bracket\n"},
      {"other digit", [] { return CheckPhonePattern("12", "13"); }, "pattern 50(2) is not equal 51(3)\n"},
      {"number left over", [&] { return TransformPhone(out, 32, "DXX", "9123"); }, "TransformPhone: finish\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::testing::internal::CaptureStderr();
    const bool ok = c.run();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ok);
    EXPECT_NE(log.find(c.said), std::string::npos) << log;
  }
  {
    std::ofstream f(ini);
    f << "[Debug_Manager]\nenabled=0\n";
  }
  ESL_Debug_Manager::instance().reload(ini.c_str());
  std::filesystem::remove(ini);
}

TEST(DialPlanText, ReadThreeWords) {
  const char* text = "  alpha one\r\n\r\n\tbeta\nlast word";
  std::string a, b, c;
  readThreeWords(a, b, c, text);
  EXPECT_EQ(b, "alpha");
  EXPECT_EQ(c, "beta");
  EXPECT_EQ(a, "last");
}

}  // namespace
