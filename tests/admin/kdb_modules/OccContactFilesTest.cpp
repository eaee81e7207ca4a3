// Contact files of outbound dialer campaigns: import through a schema, export through a schema,
// and the round trip between them, on real files.
#include "TempFolder.h"
#include "OccContactFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

using namespace occfile;
namespace fs = std::filesystem;

namespace {

const fs::path kData = fs::path(VELM_TEST_DATA);

// The braces follow the member order of the column rule: type, column id, mandatory.
TOccImportColumn ByName(std::string name, bool mandatory = false) {
  return {cmt_occ_name, std::move(name), mandatory};
}
// Column numbers travel as text in the same member as names, so ByNumber(2) yields the id "2".
// Counting starts at 1; "0" is refused as not a column number.
TOccImportColumn ByNumber(int n, bool mandatory = false) {
  return {cmt_occ_number, std::to_string(n), mandatory};
}

// The schema of contacts_named.csv.
TOccImportSchema NamedSchema() {
  // The column is written "phone" in lower case on purpose of the lookup, which ignores case when
  // it compares names with the header.
  TOccImportSchema s;
  s.name = "Named";
  s.coltype = cmt_occ_name;
  s.cnr = {{0, ByName("phone", true)}, {1, ByName("Mobile")}};
  s.cf = {{1, ByName("Name", true)}, {2, ByName("Note")}};
  s.sf = {{sf_occ_calltime, ByName("Call at")}, {sf_occ_priority, ByName("Prio")}};
  s.mincnrlen = 3;
  s.maxcnrlen = 20;
  return s;
}

// With columns found by number the file has no header, so its first line is already a contact. The
// length limits stay at their defaults.
TOccImportSchema NumberedSchema() {
  TOccImportSchema s;
  s.coltype = cmt_occ_number;
  s.cnr = {{0, ByNumber(1, true)}};
  s.cf = {{7, ByNumber(2)}};
  s.sf = {{sf_occ_priority, ByNumber(3)}};
  return s;
}

// Owns a fresh folder for one test. The destructor deletes it with its contents, also when a
// failed ASSERT leaves the test early.
class TempDir {
 public:
  TempDir() {
    // mkdtemp writes the final name into this buffer, which must therefore be writable and outlive
    // the call.
    std::string tmpl_template = TempTemplate("occfilesXXXXXX");
    char* tmpl = tmpl_template.data();
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path_); }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string ReadAll(const fs::path& p) {
  // Binary mode keeps line ends as they are in the file, so comparisons see the real bytes.
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Replaces any earlier content, which lets a loop reuse one path for each of its cases.
void WriteAll(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

}  // namespace

// ---- Reading

TEST(OccImport, NamedSampleFile) {
  const auto r = OccReadContactFile(NamedSchema(), kData / "contacts_named.csv");
  ASSERT_TRUE(r.ok) << r.line << ": " << r.reason;
  ASSERT_EQ(r.contacts.size(), 3u);

  const auto& a = r.contacts[0];
  EXPECT_EQ(a.line, 2);
  EXPECT_EQ(a.numbers, (std::vector<std::string>{"+4930123456", "01701234567"}));
  EXPECT_EQ(a.custom.at(1), "Müller, Anna");
  EXPECT_EQ(a.custom.at(2), "");
  ASSERT_TRUE(a.calltime);
  EXPECT_EQ(OccFormatTime(*a.calltime), "2026-12-01 09:30:00");
  EXPECT_EQ(a.priority, 5);

  // A quoted value spans two lines and keeps its doubled quotes as one.
  const auto& b = r.contacts[1];
  EXPECT_EQ(b.line, 3);
  // A number without a value keeps its place as an empty string, so the position in the list stays
  // equal to the contact number.
  EXPECT_EQ(b.numbers, (std::vector<std::string>{"030998877", ""}));
  EXPECT_EQ(b.custom.at(2), "said \"call later\"\r\nafter lunch");
  // An empty cell of a standard field gives no value at all, unlike an empty custom field, which
  // is kept as an empty string.
  EXPECT_FALSE(b.calltime);
  EXPECT_FALSE(b.priority);

  // Blanks around an unquoted value are dropped; the record after a two-line one counts lines right.
  const auto& c = r.contacts[2];
  EXPECT_EQ(c.line, 5);
  EXPECT_EQ(c.numbers[0], "5551234");
  EXPECT_EQ(OccFormatTime(*c.calltime), "2026-12-02 14:00:00");
  EXPECT_EQ(c.priority, -1);
}

TEST(OccImport, NumberedSampleFileHasNoHeaderAndShortLines) {
  const auto r = OccReadContactFile(NumberedSchema(), kData / "contacts_numbered.csv");
  ASSERT_TRUE(r.ok) << r.line << ": " << r.reason;
  ASSERT_EQ(r.contacts.size(), 3u);
  EXPECT_EQ(r.contacts[0].numbers[0], "5550001");
  EXPECT_EQ(r.contacts[0].custom.at(7), "x");
  EXPECT_FALSE(r.contacts[0].priority);  // column 3 absent from a two-value line
  EXPECT_EQ(r.contacts[1].priority, 3);
  EXPECT_EQ(r.contacts[2].custom.at(7), "Eve");
}

TEST(OccImport, ColumnsAreFoundByTheRulesOwnTypeAndWithoutRegardToCase) {
  TOccImportSchema s = NamedSchema();
  s.cnr = {{0, ByName("PHONE")}};
  // Column 3 of the sample is the one headed "Name", so the result must equal that of the lookup
  // by name.
  s.cf = {{1, ByNumber(3)}};  // a rule by number inside a named schema
  s.sf.clear();
  const auto r = OccReadContactFile(s, kData / "contacts_named.csv");
  ASSERT_TRUE(r.ok) << r.reason;
  EXPECT_EQ(r.contacts[0].custom.at(1), "Müller, Anna");
  // A rule whose own type is unset takes the schema's.
  s.cnr = {{0, {0, "Phone", true}}};
  EXPECT_TRUE(OccReadContactFile(s, kData / "contacts_named.csv").ok);
}

// Every bad file or schema is refused whole, with the line and a reason naming the fault.
TEST(OccImport, BadFilesAreRefusedWithLineAndReason) {
  // The line is where the fault must be reported, and the reason is a fragment that the message
  // has to contain.
  struct Case {
    const char* what;
    std::string text;
    int line;
    const char* reason;
  };
  const std::string head = "Phone,Name\n";
  const Case cases[] = {
      {"empty file", "", 1, "no header line"},
      {"mandatory column missing", "Tel,Name\n123,a\n", 1, "mandatory column \"Phone\" is missing"},
      {"column twice", "Phone,Name,phone\n1,2,3\n", 1, "appears more than once"},
      {"too few values", head + "5551234,a\n5551235\n", 3, "has 1 values, the header 2"},
      {"too many values", head + "5551234,a,b\n", 2, "has 3 values"},
      {"unclosed quote", head + "5551234,\"open\nmore\n", 2, "not closed"},
      {"text after quote", head + "5551234,\"a\"b\n", 2, "follows a closing quote"},
      {"quote in value", head + "555\"1234,a\n", 2, "quote stands inside"},
      {"NUL", head + std::string("5551234,a\0b\n", 12), 2, "NUL"},
      {"not UTF-8", head + "5551234,a\n5551235,\xC3\x28\n", 3, "not UTF-8"},
      {"overlong UTF-8", head + "5551234,\xC0\xAF\n", 2, "not UTF-8"},
      {"empty main number", head + "5551234,a\n  ,b\n", 3, "main contact number is empty"},
      {"letters in number", head + "555-1234,a\n", 2, "holds \"-\""},
      {"plus inside number", head + "555+1234,a\n", 2, "holds \"+\""},
      {"number too short", head + "55,a\n", 2, "shorter than 3"},
      {"number too long", head + "123456789012345678901,a\n", 2, "longer than 20"},
      {"custom value too long", head + "5551234," + std::string(257, 'x') + "\n", 2,
       "longer than 256 bytes"},
  };
  TOccImportSchema s;
  s.coltype = cmt_occ_name;
  s.cnr = {{0, ByName("Phone", true)}};
  s.cf = {{1, ByName("Name")}};
  // With limits of 3 and 20, the cases "55" and the 21-digit number each miss by just one
  // character.
  s.mincnrlen = 3;
  s.maxcnrlen = 20;
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto path = dir / "bad.csv";
    WriteAll(path, c.text);
    const auto r = OccReadContactFile(s, path);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.contacts.empty());
    EXPECT_EQ(r.line, c.line);
    EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
  }
}

TEST(OccImport, BadStandardFieldValuesAreRefused) {
  struct Case {
    const char* value;
    const char* reason;
  };
  // Each value breaks one rule: a day that does not exist, month 13, hour 24, another date order,
  // or second 60.
  const Case cases[] = {
      {"2026-02-29 10:00", "call time"},   // not a leap year
      {"2026-13-01 10:00", "call time"},
      {"2026-12-01 24:00", "call time"},
      {"1.12.2026 10:00", "call time"},
      {"2026-12-01 10:00:60", "call time"},
  };
  TOccImportSchema s;
  s.coltype = cmt_occ_number;
  s.cnr = {{0, ByNumber(1)}};
  s.sf = {{sf_occ_calltime, ByNumber(2)}, {sf_occ_priority, ByNumber(3)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const auto r = OccReadContacts(s, std::string("5551234,") + c.value + ",1\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, 1);
    EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
  }
  // The two long numbers lie one above the largest and one below the smallest 32-bit value. The
  // call time cell is left empty so that it cannot be the cause.
  for (const char* prio : {"high", "2147483648", "-2147483649", "1.5"}) {
    SCOPED_TRACE(prio);
    const auto r = OccReadContacts(s, std::string("5551234,,") + prio + "\n");
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.reason.find("priority"), std::string::npos) << r.reason;
  }
  // The accepted counterparts of the cases above: 29 February in a leap year and the smallest
  // 32-bit priority itself.
  const auto leap = OccReadContacts(s, "5551234,2028-02-29 23:59:59,-2147483648\n");
  ASSERT_TRUE(leap.ok) << leap.reason;
  EXPECT_EQ(OccFormatTime(*leap.contacts[0].calltime), "2028-02-29 23:59:59");
  EXPECT_EQ(leap.contacts[0].priority, INT32_MIN);
}

TEST(OccImport, BadSchemasAreRefusedBeforeTheFileIsRead) {
  // Returns a valid schema, so each edit below introduces the single change under test.
  const auto base = [] {
    TOccImportSchema s;
    s.coltype = cmt_occ_number;
    s.cnr = {{0, ByNumber(1)}};
    return s;
  };
  // The edits capture nothing, which is what lets the lambdas convert to plain function pointers.
  struct Case {
    const char* what;
    void (*edit)(TOccImportSchema&);
    const char* reason;
  };
  const Case cases[] = {
      {"fresh schema type 0", [](TOccImportSchema& s) { s.coltype = 0; }, "neither by name"},
      {"undefined type", [](TOccImportSchema& s) { s.coltype = cmt_occ_undefined; }, "neither"},
      {"no main number", [](TOccImportSchema& s) { s.cnr[0].num = 1; }, "no column for the main"},
      {"number 4", [](TOccImportSchema& s) { s.cnr.push_back({4, ByNumber(2)}); }, "not 0 to 3"},
      {"number twice", [](TOccImportSchema& s) { s.cnr.push_back({0, ByNumber(2)}); },
       "has two columns"},
      {"five numbers",
       [](TOccImportSchema& s) {
         // The base already has number 0, so adding 1 to 4 makes five. Number 4 is also out of
         // range, yet the expected reason is the count, so the count has to be checked first.
         for (int k = 1; k <= 4; ++k) s.cnr.push_back({k, ByNumber(k + 1)});
       },
       "more than 4"},
      {"field twice", [](TOccImportSchema& s) { s.cf = {{3, ByNumber(2)}, {3, ByNumber(3)}}; },
       "custom field 3 has two columns"},
      {"unknown standard", [](TOccImportSchema& s) { s.sf = {{sf_occ_last, ByNumber(2)}}; },
       "unknown"},
      {"min over max",
       [](TOccImportSchema& s) {
         s.mincnrlen = 9;
         s.maxcnrlen = 5;
       },
       "below the shortest"},
      {"column 0", [](TOccImportSchema& s) { s.cnr[0].rule.colid = "0"; }, "not a column number"},
      {"column text", [](TOccImportSchema& s) { s.cnr[0].rule.colid = "A"; }, "not a column number"},
      {"no column", [](TOccImportSchema& s) { s.cnr[0].rule.colid = " "; }, "names no column"},
      {"name without header", [](TOccImportSchema& s) { s.cnr[0].rule = ByName("Phone"); },
       "no header line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TOccImportSchema s = base();
    c.edit(s);
    // The line has five values, so every column number used by the edits, up to 5, exists and the
    // schema alone is at fault.
    const auto r = OccReadContacts(s, "5551234,5551235,5551236,5551237,5551238\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.line, 0);
    EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
  }
}

TEST(OccImport, LimitsBoundHostileFiles) {
  TOccImportSchema s = NumberedSchema();
  // The limits are set very small so that short strings can cross them one at a time.
  TOccContactFileLimits lim;
  lim.max_file_bytes = 64;
  lim.max_line_bytes = 32;
  lim.max_columns = 4;
  // One byte over the file limit. The text is also longer than a line may be, so the expected
  // reason shows that the file size is checked first.
  auto r = OccReadContacts(s, std::string(65, '1'), lim);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.reason.find("larger than 64"), std::string::npos);

  // The whole text is 49 bytes, within the file limit of 64, so it is the 40-byte second line that
  // fails.
  r = OccReadContacts(s, "5551234\n" + std::string(40, '1') + "\n", lim);
  EXPECT_EQ(r.line, 2);
  EXPECT_NE(r.reason.find("longer than 32"), std::string::npos);

  // A quoted value cannot carry a line past the limit either.
  r = OccReadContacts(s, "\"" + std::string(40, '1') + "\"\n", lim);
  EXPECT_EQ(r.line, 1);
  EXPECT_NE(r.reason.find("longer than 32"), std::string::npos);

  // Five values against a limit of four; the text is far below both byte limits.
  r = OccReadContacts(s, "1,2,3,4,5\n", lim);
  EXPECT_EQ(r.line, 1);
  EXPECT_NE(r.reason.find("more than 4 columns"), std::string::npos);

  TempDir dir;
  WriteAll(dir / "big.csv", std::string(100, '1'));
  r = OccReadContactFile(s, dir / "big.csv", lim);
  EXPECT_EQ(r.line, 0);
  EXPECT_NE(r.reason.find("larger than"), std::string::npos);
  r = OccReadContactFile(s, dir / "absent.csv");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.reason.find("cannot open"), std::string::npos);
}

// ---- Writing

namespace {

// Three records that differ in category, in how many numbers they have and in their last call, so
// that each filter and each kind of empty cell has a record to show it.
TOccExportSource SampleSource() {
  TOccExportSource src;
  src.campaign_id = 12;
  src.campaign_name = "Winter";
  // This is 2 to the power of 32, one more than an unsigned 32-bit integer can hold; the id is
  // kept as text and must come out unchanged.
  src.calllist_id = "4294967296";
  src.calllist_name = "Leads";
  src.custom_field_names = {{1, "Name"}};
  src.result_names = {{0, "Answered"}, {1, "Busy"}};
  TOccExportRecord a;
  a.id = 1;
  a.category = expcc_occ_finished;
  a.numbers = {{"5551234", 2, 0, true, 3}};
  a.custom = {{1, "Anna, \"Dr.\""}};
  // The call time is in seconds since 1970, so 86400 is exactly one day and is written as
  // 1970-01-02 00:00:00.
  a.last = TOccExportCall{0, "c-1", 86400, 30, 5, 16};
  TOccExportRecord b;
  b.id = 2;
  b.category = expcc_occ_waiting;
  b.numbers = {{"5550000", 0, 0, false, 0}, {"5550001", 0, 0, true, 1}};
  b.custom = {{1, "Bob"}};
  // A call with time 0: the export leaves the time cell empty but still writes the duration as 0.
  b.last = TOccExportCall{1, "c-2", 0, 0, 12, 17};
  TOccExportRecord c;
  // This record has neither a custom field nor a last call, so all columns drawn from them stay
  // empty.
  c.id = 3;
  c.category = expcc_occ_notcalled;
  c.numbers = {{"5559999"}};
  src.records = {a, b, c};
  return src;
}

}  // namespace

TEST(OccExport, WritesHeaderAndQuotedValuesWithCrLf) {
  TOccExportSchema s;
  s.category = expcc_occ_all;
  s.columns = {{"Campaign", expctp_campaign, expcstp_name, 0},
               {"List id", expctp_calllist, expcstp_id, 0},
               {"Record", expctp_clr, expcstp_id, 0},
               {"Number", expctp_contactnumber, expcstp_value, 0},
               {"Alt", expctp_contactnumber, expcstp_value, 1},
               {"Name", expctp_customfield, expcstp_value, 1},
               {"Result", expctp_callresult, expcstp_name, 0},
               {"At", expctp_callresult, expcstp_time, 0},
               {"Talk", expctp_callresult, expcstp_duration_connected, 0}};
  std::string out;
  const auto r = OccWriteExport(s, SampleSource(), out);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.written, 3u);
  // Values with a blank, a comma or a quote are quoted, and inner quotes are doubled; plain ones
  // are written bare. In the last row the result cells are all empty because there was no call,
  // whereas the row above has "Busy" and a duration of 0.
  EXPECT_EQ(out,
            "Campaign,\"List id\",Record,Number,Alt,Name,Result,At,Talk\r\n"
            "Winter,4294967296,1,5551234,,\"Anna, \"\"Dr.\"\"\",Answered,\"1970-01-02 00:00:00\",30\r\n"
            "Winter,4294967296,2,5550000,5550001,Bob,Busy,,0\r\n"
            "Winter,4294967296,3,5559999,,,,,\r\n");
}

TEST(OccExport, ConditionSelectsRecords) {
  // Categories are bits and can be combined with |. An empty list of results or of field
  // conditions means no restriction.
  struct Case {
    const char* what;
    int category;
    std::vector<int> lastresults;
    std::vector<TOccExportSchema::FieldCond> cf;
    std::string ids;
  };
  // Patterns ignore case, so "a*" finds "Anna". A field the record lacks counts as empty, which is
  // why the empty pattern selects record 3. All field conditions must hold: "*" accepts each
  // record, but "x" on the unset field 2 accepts none.
  const Case cases[] = {
      {"all", expcc_occ_all, {}, {}, "1,2,3,"},
      {"finished", expcc_occ_finished, {}, {}, "1,"},
      {"waiting or not called", expcc_occ_waiting | expcc_occ_notcalled, {}, {}, "2,3,"},
      {"invalid", expcc_occ_invalid, {}, {}, ""},
      {"busy only", expcc_occ_all, {1}, {}, "2,"},
      {"answered or busy", expcc_occ_all, {0, 1}, {}, "1,2,"},
      {"pattern", expcc_occ_all, {}, {{1, "a*"}}, "1,"},
      {"pattern ?", expcc_occ_all, {}, {{1, "?o?"}}, "2,"},
      {"pattern empty value", expcc_occ_all, {}, {{1, ""}}, "3,"},
      {"two filters", expcc_occ_all, {}, {{1, "*"}, {2, "x"}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TOccExportSchema s;
    s.category = c.category;
    s.lastresults = c.lastresults;
    s.cf = c.cf;
    s.columns = {{"Id", expctp_clr, expcstp_id, 0}};
    std::string out;
    ASSERT_TRUE(OccWriteExport(s, SampleSource(), out).ok);
    std::string ids;
    // Lines end in CR LF and getline removes only the LF, so the loop cuts one more character from
    // each line to leave the bare id.
    std::istringstream lines(out);
    std::string line;
    std::getline(lines, line);  // header
    while (std::getline(lines, line)) ids += line.substr(0, line.size() - 1) + ",";
    EXPECT_EQ(ids, c.ids);
  }
}

TEST(OccExport, BadSchemasWriteNothing) {
  struct Case {
    const char* what;
    int category;
    TOccExportColumn column;
    const char* error;
  };
  const Case cases[] = {
      {"category 0", 0, {"Id", expctp_clr, expcstp_id, 0}, "category 0"},
      {"category 32", 32, {"Id", expctp_clr, expcstp_id, 0}, "category 32"},
      {"campaign duration", expcc_occ_all, {"X", expctp_campaign, expcstp_duration_ringing, 0},
       "has no value"},
      {"unknown type", expcc_occ_all, {"X", 6, expcstp_id, 0}, "type 6"},
      {"number 4", expcc_occ_all, {"N", expctp_contactnumber, expcstp_value, 4}, "not 0 to 3"},
  };
  TempDir dir;
  const auto path = dir / "out.csv";
  // The file exists beforehand with known content, so any write by a refused export would show.
  WriteAll(path, "previous");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TOccExportSchema s;
    s.category = c.category;
    s.columns = {c.column};
    const auto r = OccWriteExportFile(s, SampleSource(), path);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
  }
  // A schema without columns is refused too, even though its category is valid.
  TOccExportSchema none;
  none.category = expcc_occ_all;
  EXPECT_FALSE(OccWriteExportFile(none, SampleSource(), path).ok);
  EXPECT_EQ(ReadAll(path), "previous");
  // A folder that does not exist fails cleanly.
  none.columns = {{"Id", expctp_clr, expcstp_id, 0}};
  // The schema has a column by now and is valid, so the failure comes from the missing folder and
  // not from the schema check.
  const auto r = OccWriteExportFile(none, SampleSource(), dir / "no" / "out.csv");
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("cannot create"), std::string::npos);
  // The only entry left is out.csv, so none of the failed exports left another file in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(OccPattern, Wildcards) {
  struct Case {
    const char* pattern;
    const char* value;
    bool match;
  };
  // A star matches any run of characters, even none, while "?" needs exactly one. "*x*y*z" fits
  // "xaybz" with the stars taking nothing, "a" and "b"; a trailing "q" fails because no star
  // follows the "z".
  const Case cases[] = {
      {"", "", true},          {"", "a", false},       {"*", "", true},
      {"a*c", "abbbc", true},  {"a*c", "abbb", false}, {"A?C", "abc", true},
      {"*b*", "abc", true},    {"a**", "a", true},     {"?", "", false},
      {"*x*y*z", "xaybz", true}, {"*x*y*z", "xaybzq", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OccPatternMatches(c.pattern, c.value), c.match) << c.pattern << " / " << c.value;
  // Many stars against a long value stay quick (no exponential back-tracking).
  EXPECT_FALSE(OccPatternMatches(std::string(30, '*') + "b", std::string(5000, 'a')));
}

// ---- Round trip: what an export writes, an import schema over its header reads back unchanged.

TEST(OccRoundTrip, SampleFileThroughExportAndBack) {
  const auto first = OccReadContactFile(NamedSchema(), kData / "contacts_named.csv");
  ASSERT_TRUE(first.ok) << first.reason;

  TOccExportSource src;
  for (const auto& c : first.contacts) {
    TOccExportRecord r;
    // Only the text of the number is given; the other members of the exported number keep their
    // defaults.
    for (const auto& n : c.numbers) r.numbers.push_back({n});
    r.custom = c.custom;
    // 0 stands for no call time and is exported as an empty cell, so the value is absent again in
    // the second reading.
    r.time = c.calltime.value_or(0);
    r.priority = c.priority.value_or(0);
    src.records.push_back(r);
  }
  TOccExportSchema out;
  out.category = expcc_occ_all;
  // The headings equal the column names in NamedSchema apart from case, so the written file can be
  // read with the same schema. The order of the columns does not matter, since they are found by
  // name.
  out.columns = {{"Phone", expctp_contactnumber, expcstp_value, 0},
                 {"Mobile", expctp_contactnumber, expcstp_value, 1},
                 {"Name", expctp_customfield, expcstp_value, 1},
                 {"Call at", expctp_clr, expcstp_time, 0},
                 {"Prio", expctp_clr, expcstp_priority, 0},
                 {"Note", expctp_customfield, expcstp_value, 2}};
  TempDir dir;
  const auto path = dir / "export.csv";
  const auto w = OccWriteExportFile(out, src, path);
  ASSERT_TRUE(w.ok) << w.error;
  EXPECT_EQ(w.written, 3u);
  struct stat st{};
  // The mask 0044 selects the read permission of the group and of others; either one is enough to
  // pass.
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_NE(st.st_mode & 0044, 0u);  // an ordinary document, not a private temporary file

  const auto second = OccReadContactFile(NamedSchema(), path);
  ASSERT_TRUE(second.ok) << second.line << ": " << second.reason;
  ASSERT_EQ(second.contacts.size(), first.contacts.size());
  for (std::size_t k = 0; k < first.contacts.size(); ++k) {
    // Copies, so that the adjustments below leave both results untouched.
    TOccContact a = first.contacts[k], b = second.contacts[k];
    // The line number tells where a record stood in its own file and is part of the equality, so
    // it is cleared on both sides.
    a.line = b.line = 0;
    // The export writes 0 for an absent priority.
    if (!a.priority) a.priority = 0;
    // Compares the whole contact, so every member that takes part in the equality is checked,
    // including the priority once it is adjusted.
    EXPECT_EQ(a, b) << "contact " << k;
  }
}
