// INI readers, string lists and INI files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "esl/ESL_Ini.h"
#include "esl/ESL_Object_Manager.h"

namespace {

// Holds the object manager up for the whole run: googletest calls SetUp before the first test and
// TearDown after the last, so the tests here can build library strings without starting anything
// themselves.
class Library_Environment : public ::testing::Environment {
 public:
  void SetUp() override { ESL_Object_Manager::startup(); }
  void TearDown() override { ESL_Object_Manager::shutdown(); }
};
// Registered during static initialisation, before the tests are run. googletest takes ownership of
// the pointer and deletes it, so nothing here may; the variable exists just to have the call made.
[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new Library_Environment);

// The strings of a multi-string block of n bytes (without its closing zero).
std::vector<std::string> block(const char* buf, std::size_t n) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < n) {
    // Reads up to the next zero byte, and the step below skips that zero. For "k=v\0kk=vv\0" with
    // n = 10, i goes 0, 4, 10 and two strings result.
    out.emplace_back(buf + i);
    i += out.back().size() + 1;
  }
  // The returned count leaves out the closing zero, so it must sit exactly at buf[n]. This also
  // holds for an empty result, where buf[0] has to be zero.
  EXPECT_EQ(buf[n], '\0') << "closing zero";
  return out;
}

using Strings = std::vector<std::string>;

// One text with the awkward cases together: a CR LF line, blanks around a key, a line without "=",
// a second header differing just in case, an empty header and one without its closing bracket.
const char kSample[] =
    "a=1\r\n"
    "[S1]\n"
    " k1 = one two \n"
    "junk\n"
    "[s1]\n"
    "k2=x\n"
    "[]\n"
    "[S2\n";

struct Mem {
  // buf points into text, so text has to be declared, and thereby initialised, first. For the same
  // reason a Mem must not be copied or moved while buf is in use.
  explicit Mem(const std::string& t) : text(t), buf{text.data(), text.data() + text.size()} {}
  std::string text;
  ESL_Ini_Memory_Buffer buf;
};

Strings names_of(const std::string& text, std::size_t size = 256) {
  Mem m(text);
  // One byte more than the reader is told about. The '#' in it must survive, which shows a write
  // one past the given size.
  std::vector<char> out(size + 1, '#');
  const std::size_t n = ESL_ini_get_section_names(&m.buf, out.data(), size);
  EXPECT_EQ(out[size], '#') << "wrote past the buffer";
  return block(out.data(), n);
}

// Lookup by name with the same guard byte as names_of. A missing section and a section without
// entries both come back as an empty list.
Strings section_of(const std::string& text, const char* name, std::size_t size = 256) {
  Mem m(text);
  std::vector<char> out(size + 1, '#');
  const std::size_t n = ESL_ini_get_section(&m.buf, name, out.data(), size);
  EXPECT_EQ(out[size], '#') << "wrote past the buffer";
  return block(out.data(), n);
}

// Returns the entries above the first header, which belong to no section.
Strings entries_of(const std::string& text, std::size_t size = 256) {
  Mem m(text);
  std::vector<char> out(size + 1, '#');
  const std::size_t n = ESL_ini_get_entries(&m.buf, out.data(), size);
  EXPECT_EQ(out[size], '#') << "wrote past the buffer";
  return block(out.data(), n);
}

std::string temp_path(const char* tag) {
  // The tag keeps the tests of one process apart, the process id keeps parallel runs apart.
  return std::string(::testing::TempDir()) + "ini_" + tag + "_" + std::to_string(::getpid());
}

void write_file(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // A fatal assertion in a helper leaves just the helper; the calling test is marked as failed but
  // goes on.
  ASSERT_NE(f, nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

std::string read_file(const std::string& path) {
  std::string out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  // A file that can't be opened reads as "", the same as an empty one.
  if (!f) return out;
  char buf[512];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) out.append(buf, n);
  std::fclose(f);
  return out;
}

Strings list_of(const ESL_String_Vector& v) {
  Strings out;
  for (std::size_t i = 0; i < v.size(); ++i) out.emplace_back(v.at(i).c_str());
  return out;
}

}  // namespace

// ---- block readers ----------------------------------------------------------------------------

TEST(IniReader, SampleTextNamesSectionAndTopLevelEntries) {
  // Names are listed as found, without merging "S1" and "s1". "[]" and the unclosed "[S2" yield no
  // name.
  EXPECT_EQ(names_of(kSample), (Strings{"S1", "s1"}));
  // Blanks at the line's start and around "=" go, but the one at the end of the value stays.
  // "junk" has no "=" and is dropped.
  EXPECT_EQ(section_of(kSample, "S1"), (Strings{"k1=one two "}));
  EXPECT_EQ(section_of(kSample, "s1"), (Strings{"k1=one two "})) << "first matching section only";
  EXPECT_EQ(entries_of(kSample), (Strings{"a=1"}));
}

// Two bytes match when they are equal apart from the bit worth 32, letters or not: '@' is 64 and
// '`' is 96, so they match. Everything else must agree, so a blank inside the brackets or a
// shorter or longer name fails.
TEST(IniReader, HeaderMatchingIsByteBlindButExact) {
  struct Case {
    const char* text;
    const char* wanted;
    bool found;
  } cases[] = {
      {"[Net]\nq=1\n", "Net", true},  {"[Net]\nq=1\n", "NET", true},
      {"[Net]\nq=1\n", "net", true},  {"[Net ]\nq=1\n", "Net", false},
      {"[Net]\nq=1\n", "Ne", false},  {"[Net]\nq=1\n", "Nets", false},
      {"[Net\nq=1\n", "Net", false},  {"[@]\nq=1\n", "`", true},  // differ by exactly 32
  };
  for (const Case& c : cases)
    EXPECT_EQ(section_of(c.text, c.wanted).size(), c.found ? 1u : 0u) << c.text << " / " << c.wanted;
}

TEST(IniReader, EntryLineSyntax) {
  const std::string text =
      "[x]\n"
      "  key \t=\t value = more \t\n"  // blanks around the first "=" removed, rest kept
      "=novalue\n"                     // no key
      "   =blank key\n"
      "nokey\n"
      ";x=1\n"                         // no comment syntax
      "\"q\"=\\n\n"                    // no quoting
      "e=\n"
      "\r\n\r\n"
      "last=1";
  // Five of the lines survive. Those with an empty or blank key, without "=" or with no text are
  // dropped, while "e=" stays with an empty value and "last=1" counts although no line break
  // follows it.
  EXPECT_EQ(section_of(text, "x"),
            (Strings{"key=value = more \t", ";x=1", "\"q\"=\\n", "e=", "last=1"}));
}

// A line starting with "[" closes the section even when it is no valid header, so "k=2" after "[b"
// or "[]" must not be added to "a".
TEST(IniReader, SectionEndsAtAnyBracketLine) {
  EXPECT_EQ(section_of("[a]\nk=1\n[b\nk=2\n", "a"), (Strings{"k=1"}));
  EXPECT_EQ(section_of("[a]\nk=1\n[]\nk=2\n", "a"), (Strings{"k=1"}));
  EXPECT_TRUE(section_of("[a]\nk=1\n", "b").empty());
}

TEST(IniReader, OverlongEntriesAreDroppedNotCut) {
  const std::string text = "[s]\nlongkey=longvalue\nk=v\nkk=vv\n";
  // 12 bytes: room for "k=v\0" and "kk=vv\0" (10) plus the closing zero; the first is too long.
  EXPECT_EQ(section_of(text, "s", 12), (Strings{"k=v", "kk=vv"}));
  // Exactly enough: "k=v" takes 4 bytes with its zero, plus 1 for the closing zero. One byte less,
  // as in the next check, leaves no room for any entry.
  EXPECT_EQ(section_of(text, "s", 5), (Strings{"k=v"}));
  EXPECT_TRUE(section_of(text, "s", 4).empty());
  // A single byte holds just the closing zero, which must still be written.
  EXPECT_TRUE(section_of(text, "s", 1).empty());
}

TEST(IniReader, OverlongNamesAreDroppedNotCut) {
  // "ab" needs 2 + 1 + 1 = 4 of the 5 bytes. "abcd", in the next check, would need 6 and is left
  // out whole.
  EXPECT_EQ(names_of("[verylongname]\n[ab]\n", 5), (Strings{"ab"}));
  EXPECT_TRUE(names_of("[abcd]\n", 5).empty());
}

// Byte 0xFF held in a signed char equals -1, the usual value of EOF. A reader that mixes up the
// two would stop early here.
TEST(IniReader, HighBytesAreOrdinary) {
  const std::string text = "[\xff]\nk=\xff\xfe\n";
  EXPECT_EQ(names_of(text), (Strings{"\xff"}));
  EXPECT_EQ(section_of(text, "\xff"), (Strings{"k=\xff\xfe"}));
}

// The stream's position is the reader's only memory between calls. Searching for "b" runs past
// "a", so "a" can't be found again until the caller rewinds.
TEST(IniReader, FileReaderContinuesWhereTheLastReadStopped) {
  const std::string path = temp_path("cont");
  write_file(path, "[a]\nx=1\n[b]\ny=2\n");
  std::FILE* f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char buf[64];
  std::size_t n = ESL_ini_get_section(f, "b", buf, sizeof(buf));
  EXPECT_EQ(block(buf, n), (Strings{"y=2"}));
  n = ESL_ini_get_section(f, "a", buf, sizeof(buf));  // already passed
  EXPECT_EQ(n, 0u);
  std::rewind(f);
  n = ESL_ini_get_section(f, "a", buf, sizeof(buf));
  EXPECT_EQ(block(buf, n), (Strings{"x=1"}));
  std::fclose(f);
  std::remove(path.c_str());
}

// ---- string lists -----------------------------------------------------------------------------

TEST(StringVector, BasicOperations) {
  ESL_String_Vector v;
  v.push_back("a");
  v.push_back(ESL_String("b"));
  v.push_back("a");
  // "a" is stored at 0 and 2; find gives the lowest index, and -1 when there is no match.
  EXPECT_EQ(v.find("a"), 0);
  EXPECT_EQ(v.find("b"), 1);
  EXPECT_EQ(v.find("c"), -1);
  ESL_String_Vector copy(v);
  EXPECT_TRUE(copy == v);
  copy.remove_at(0);
  EXPECT_EQ(list_of(copy), (Strings{"b", "a"}));
  EXPECT_FALSE(copy == v);
  EXPECT_EQ(list_of(v), (Strings{"a", "b", "a"})) << "the copy is independent";
  v.clear();
  EXPECT_EQ(v.size(), 0u);
}

// A CR LF follows each line, the last one included, so an empty list gives "" and not a lone line
// break.
TEST(StringVector, JoinLines) {
  ESL_String_Vector v;
  v.push_back("x");
  v.push_back("y");
  EXPECT_STREQ(v.join_lines().c_str(), "x\r\ny\r\n");
  EXPECT_STREQ(ESL_String_Vector().join_lines().c_str(), "");
}

// CR LF, LF and CR each count as one break. In "a\n\rb" the LF ends "a" and the CR then ends an
// empty line, giving three lines.
TEST(StringVector, LoadLinesSplitting) {
  struct Case {
    std::string text;
    Strings lines;
  } cases[] = {
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\n\rb", {"a", "", "b"}},  // LF CR: an extra empty line
      {"a\n", {"a"}},              // a final break adds no line
      {"a\n\n", {"a", ""}},
      {"", {}},
  };
  const std::string path = temp_path("lines");
  for (const Case& c : cases) {
    write_file(path, c.text);
    ESL_String_Vector v;
    // An entry from before, to show that a successful load replaces the list and doesn't append to
    // it.
    v.push_back("old");
    EXPECT_TRUE(v.load_lines(path.c_str()));
    EXPECT_EQ(list_of(v), c.lines);
  }
  std::remove(path.c_str());
  // The file was just removed, so this load fails, and a failed load must leave the old lines in
  // place.
  ESL_String_Vector v;
  v.push_back("kept");
  EXPECT_FALSE(v.load_lines(path.c_str()));
  EXPECT_EQ(list_of(v), (Strings{"kept"}));
}

TEST(StringVector, MultiSz) {
  ESL_String_Vector v;
  // The second zero in a row is an empty string and ends the block, so "b" behind it isn't read
  // even though the given size covers it.
  const char stop[] = {'a', 0, 0, 'b', 0};
  v.assign_multi_sz(stop, sizeof(stop));
  EXPECT_EQ(list_of(v), (Strings{"a"}));

  // "bc" has no zero within the given size. It is dropped rather than read past the end.
  const char unterminated[] = {'a', 0, 'b', 'c'};
  v.assign_multi_sz(unterminated, sizeof(unterminated));
  EXPECT_EQ(list_of(v), (Strings{"a"}));

  v.clear();
  v.push_back("abc");
  v.push_back("");
  v.push_back("de");
  // "abc" takes 4 bytes, "de" 3 and the closing zero 1. The empty string adds nothing, since its
  // lone zero would read as the end of the block.
  EXPECT_EQ(v.multi_sz_size(), 4u + 3u + 1u);
}

// The last byte is kept back for the closing zero. With 7 bytes "abc\0" uses 4, 1 is kept back,
// and the 2 left hold "d" and its zero.
TEST(StringVector, ToMultiSzCutsAndNeverOverruns) {
  ESL_String_Vector v;
  v.push_back("abc");
  v.push_back("de");
  char buf[8];
  std::memset(buf, '#', sizeof(buf));
  v.to_multi_sz(buf, 7);
  // The length is passed on both sides because the text holds zero bytes, at which a plain C
  // string would end.
  EXPECT_EQ(std::string(buf, 7), std::string("abc\0d\0\0", 7));
  EXPECT_EQ(buf[7], '#');

  std::memset(buf, '#', sizeof(buf));
  v.to_multi_sz(buf, 6);  // "de" gets one byte: cut to nothing
  EXPECT_EQ(std::string(buf, 6), std::string("abc\0\0\0", 6));
  EXPECT_EQ(buf[6], '#');

  std::memset(buf, '#', sizeof(buf));
  v.to_multi_sz(buf, 1);
  EXPECT_EQ(buf[0], '\0');
  EXPECT_EQ(buf[1], '#');
}

// Keys are matched without regard to case. set replaces the whole entry at its old position, new
// spelling included, and appends when the key isn't there. A key ends at the first "=", so
// "new=x=y" has the value "x=y"; without "=" the whole entry is the key.
TEST(StringVector, KeyValueOperations) {
  ESL_Key_Value_List kv;
  kv.add("Key", "1");
  kv.add("plain", "");
  kv.push_back("noequals");
  kv.set("KEY", "2");   // replaces, spelled as given
  kv.set("new", "x=y");  // appended
  EXPECT_EQ(list_of(kv), (Strings{"KEY=2", "plain=", "noequals", "new=x=y"}));
  EXPECT_STREQ(kv.key_at(2).c_str(), "noequals");
  EXPECT_STREQ(kv.value_at(2).c_str(), "");
  EXPECT_STREQ(kv.key_at(3).c_str(), "new");
  EXPECT_STREQ(kv.value_at(3).c_str(), "x=y");
}

// The match must cover the key up to its "=": "Ke" is too short for "Key" and "Keyss" too long for
// "Keys". A key that isn't found gives "", just like an empty value.
TEST(StringVector, GetValueNeedsTheWholeKey) {
  ESL_Key_Value_List kv;
  kv.push_back("Key=1");
  kv.push_back("Keys=2");
  EXPECT_STREQ(ESL_ini_get_value(kv, "key").c_str(), "1");
  EXPECT_STREQ(ESL_ini_get_value(kv, "KEY").c_str(), "1");
  EXPECT_STREQ(ESL_ini_get_value(kv, "Ke").c_str(), "");
  EXPECT_STREQ(ESL_ini_get_value(kv, "keys").c_str(), "2");
  EXPECT_STREQ(ESL_ini_get_value(kv, "Keyss").c_str(), "");
}

TEST(StringVector, SortByKey) {
  ESL_Key_Value_List kv;
  for (const char* s : {"b=1", "ab=2", "a=3", "B=4"}) kv.push_back(s);
  kv.sort_by_key();
  // Sorting goes by byte value, unlike the lookups: 'B' is 66 and 'a' is 97, so "B" comes before
  // "a" and apart from "b".
  EXPECT_EQ(list_of(kv), (Strings{"B=4", "a=3", "ab=2", "b=1"}));
}

// ---- INI files --------------------------------------------------------------------------------

namespace {

Strings section_names(ESL_Ini_File& f) {
  ESL_String_Vector names;
  f.get_section_names(names);
  return list_of(names);
}

}  // namespace

// The last constructor argument decides about entries above the first header. 0 adds them as an
// unnamed section at the end, 1 leaves them out, 2 adds them when the last section read is empty
// or there is none, and 3 leaves them out even when there is no section at all.
TEST(IniFile, TopLevelModes) {
  {
    ESL_Ini_File f(kSample, sizeof(kSample) - 1, 0);
    // "S1" and "s1" fold into one section here, though the reader lists both names. The size
    // passed above leaves out the literal's own zero byte.
    EXPECT_EQ(section_names(f), (Strings{"S1", ""}));
    EXPECT_EQ(list_of(f.find_section("s1")->entries), (Strings{"k1=one two "}));
    EXPECT_EQ(list_of(f.section_at(1)->entries), (Strings{"a=1"}));
    // An index past the end gives null rather than a report.
    EXPECT_EQ(f.section_at(2), nullptr);
  }
  {
    ESL_Ini_File f(kSample, sizeof(kSample) - 1, 1);
    EXPECT_EQ(section_names(f), (Strings{"S1"}));
  }
  {
    // The last section read (the duplicate s1, read as the first match S1) has entries.
    ESL_Ini_File f(kSample, sizeof(kSample) - 1, 2);
    EXPECT_EQ(section_names(f), (Strings{"S1"}));
  }
  {
    // "y" is read last and has no entries, so mode 2 adds the unnamed section behind it.
    const std::string text = "a=1\n[x]\nk=1\n[y]\n";
    ESL_Ini_File f(text.data(), text.size(), 2);
    EXPECT_EQ(section_names(f), (Strings{"x", "y", ""}));
    EXPECT_TRUE(f.find_section("y")->entries.empty());
  }
  {
    const std::string text = "a=1\nb=2\n";
    ESL_Ini_File f(text.data(), text.size(), 2);
    EXPECT_EQ(section_names(f), (Strings{""}));
    ESL_Ini_File g(text.data(), text.size(), 3);
    EXPECT_EQ(g.size(), 0u);
  }
}

TEST(IniFile, TinyTextKeepsItsOnlyEntry) {
  // The whole text is one entry without a line break: it must not be lost to the buffer size.
  ESL_Ini_File f("a=1", 3, 0);
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(list_of(f.section_at(0)->entries), (Strings{"a=1"}));

  const std::string path = temp_path("tiny");
  write_file(path, "[s]\nk=v");
  // Same risk through the path constructor: the last entry ends with the file, without a line
  // break.
  ESL_Ini_File g(path.c_str(), 1);
  ASSERT_NE(g.find_section("S"), nullptr);
  EXPECT_EQ(list_of(g.find_section("S")->entries), (Strings{"k=v"}));
  std::remove(path.c_str());
}

// A file that can't be opened gives an empty object, without even an unnamed section, so lookups
// have to be checked for null.
TEST(IniFile, MissingFileIsEmpty) {
  ESL_Ini_File f(temp_path("missing").c_str(), 0);
  EXPECT_EQ(f.size(), 0u);
  EXPECT_EQ(f.find_section(""), nullptr);
}

TEST(IniFile, SetSectionReplacesInPlaceOrAppends) {
  ESL_Ini_File f;
  ESL_Key_Value_List one;
  one.add("k", "1");
  f.set_section("A", one);
  f.set_section("B", one);
  ESL_Key_Value_List two;
  two.add("k", "2");
  f.set_section("a", two);
  // The replaced section keeps its place in front of "B" but takes the spelling of the last call.
  EXPECT_EQ(section_names(f), (Strings{"a", "B"}));
  EXPECT_EQ(list_of(f.find_section("A")->entries), (Strings{"k=2"}));
  two.clear();
  EXPECT_EQ(list_of(f.find_section("A")->entries), (Strings{"k=2"})) << "holds a copy";
}

TEST(IniFile, WriteAndReadBack) {
  const std::string path = temp_path("write");
  ESL_Ini_File f;
  ESL_Key_Value_List e;
  e.add("k", "v = w");
  e.push_back("flag");
  f.set_section("One", e);
  f.set_section("", e);
  ASSERT_TRUE(f.write(path.c_str()));
  // An entry without "=" is written with one, so "flag" comes back as "flag=". With a second
  // section present, the unnamed one needs its "[]" header, or its entries would join "One" on
  // reading.
  EXPECT_EQ(read_file(path), "[One]\nk=v = w\nflag=\n[]\nk=v = w\nflag=\n\n");

  ESL_Ini_File back(path.c_str(), 1);
  EXPECT_EQ(section_names(back), (Strings{"One"}));
  EXPECT_EQ(list_of(back.find_section("one")->entries), (Strings{"k=v = w", "flag="}));

  ESL_Ini_File top;
  top.set_section("", e);
  ASSERT_TRUE(top.write(path.c_str()));
  EXPECT_EQ(read_file(path), "k=v = w\nflag=\n\n") << "a lone unnamed section has no header";
  std::remove(path.c_str());

  // The directory doesn't exist and write doesn't create it, so it has to return false.
  EXPECT_FALSE(top.write((temp_path("nodir") + "/x/y.ini").c_str()));
}
