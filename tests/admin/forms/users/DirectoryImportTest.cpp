// Import sources and mapping formulas, without a screen.
#include "ImportSources.h"
#include "VelmMapping.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Holds a CSV file on disk for one test. The temporary directory is removed when this object is
// destroyed, so it must outlive each source that reads from path.
class CsvFile {
public:
  explicit CsvFile(const QByteArray& bytes) {
    path = dir.filePath(QStringLiteral("in.csv"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // The write may sit in QFile's buffer until f is destroyed at the end of the constructor,
    // which flushes and closes it. Tests therefore find the whole content on disk.
    f.write(bytes);
  }
  QTemporaryDir dir;
  QString path;
};

// Takes the headers first, then pulls rows until EOS. EOS is already true while the source stands
// on its last row, so checking it before each GetNextRow yields every row once, and a header-only
// file yields no rows at all.
QList<QStringList> ReadAll(TCSVImportSource& s, QStringList& headers) {
  QList<QStringList> rows;
  s.GetHeaders(headers);
  while (!s.EOS()) {
    QStringList r;
    s.GetNextRow(r);
    rows.append(r);
  }
  return rows;
}

// One readable file with the headers and rows it must give. The name becomes part of the gtest
// name, so it must be unique and hold only letters, digits and underscores.
struct ReadCase {
  const char* name;
  QByteArray bytes;
  QStringList headers;
  QList<QStringList> rows;
};

class CsvRead : public ::testing::TestWithParam<ReadCase> {};

// RowCount is checked straight after opening, before a row is pulled, so the count cannot depend
// on reading having reached the end. It leaves out the header line.
TEST_P(CsvRead, GivesHeadersAndRows) {
  const ReadCase& c = GetParam();
  CsvFile f(c.bytes);
  TCSVImportSource s(f.path);
  ASSERT_TRUE(s.OpenSource()) << s.LastErrorText().toStdString();
  EXPECT_EQ(s.RowCount(), c.rows.size());
  QStringList headers;
  const QList<QStringList> rows = ReadAll(s, headers);
  EXPECT_EQ(headers, c.headers);
  EXPECT_EQ(rows, c.rows);
}

const QString kBom = QString(QChar(0xFEFF));

// A quote only opens a quoted field as its first character: "ab"cd gives abcd, while a space
// before "q" keeps the quotes as text. CR LF inside quotes comes back as a bare CR. Short rows are
// padded to the header width, but longer rows keep their extra fields, so 1,2,3,4 under three
// headers stays four fields. A blank line ended by CR LF is a row of empty fields; one ended by LF
// alone vanishes.
INSTANTIATE_TEST_SUITE_P(
    Format, CsvRead,
    ::testing::Values(
        ReadCase{"CrLf", "a,b\r\n1,2\r\n", {"a", "b"}, {{"1", "2"}}},
        ReadCase{"HeaderOnly", "a,b\r\n", {"a", "b"}, {}},
        ReadCase{"Empty", "", {}, {}},
        ReadCase{"QuotedCommaAndQuote", "a,b,c\n1,\"x, \"\"y\"\"\",3\n", {"a", "b", "c"}, {{"1", "x, \"y\"", "3"}}},
        ReadCase{"QuotedThenPlain", "a,b\n\"ab\"cd, \"q\"\n", {"a", "b"}, {{"abcd", " \"q\""}}},
        ReadCase{"LineEndInQuotes", "a\r\n\"x\r\ny\"\r\n", {"a"}, {{QStringLiteral("x\ry")}}},
        ReadCase{"TrailingCommaPads", "a,b,c\n1,2,\n1,2,3,4\n", {"a", "b", "c"}, {{"1", "2", ""}, {"1", "2", "3", "4"}}},
        ReadCase{"BlankLineCrLf", "a,b\r\n\r\n1,2\r\n", {"a", "b"}, {{"", ""}, {"1", "2"}}},
        ReadCase{"BlankLineLfVanishes", "a,b\n\n1,2\n", {"a", "b"}, {{"1", "2"}}},
        ReadCase{"NoFinalLineEnd", "a,b\n1,2", {"a", "b"}, {{"1", "2"}}},
        // A byte-order mark is dropped, not made part of the first column name.
        ReadCase{"Utf8Bom", "\xEF\xBB\xBFName,City\r\nJos\xC3\xA9,K\xC3\xB6ln\r\n", {"Name", "City"},
                 {{QStringLiteral("José"), QStringLiteral("Köln")}}},
        // Not UTF-8: the whole file is read as Windows-1252.
        ReadCase{"Windows1252", "Name,Price\r\nJos\xE9,\x80 5\r\n", {"Name", "Price"},
                 {{QStringLiteral("José"), QStringLiteral("€ 5")}}},
        // The comma is the only separator: a semicolon is text.
        ReadCase{"SemicolonIsText", "a;b\r\n\"1;5\";2,5\r\n", {"a;b"}, {{"1;5;2", "5"}}},
        ReadCase{"SemicolonBesideComma", "a,b;c\n1,2;3\n", {"a", "b;c"}, {{"1", "2;3"}}}),
    [](const ::testing::TestParamInfo<ReadCase>& i) { return std::string(i.param.name); });

// One file that must not open. The message is only the part after the fixed "Unable to read file"
// prefix, since the path differs on each run.
struct BadCase {
  const char* name;
  QByteArray bytes;
  const char* message;
};

class CsvRefused : public ::testing::TestWithParam<BadCase> {};

// The limits are set before OpenSource and made tiny, so that files of a few dozen bytes can break
// them. The error text is compared after both OpenSource and CheckSource have refused.
TEST_P(CsvRefused, DoesNotOpenAndSaysWhy) {
  const BadCase& c = GetParam();
  CsvFile f(c.bytes);
  TCSVImportSource s(f.path);
  s.Limits.MaxFieldBytes = 16;
  s.Limits.MaxRowBytes = 40;
  s.Limits.MaxFields = 6;
  EXPECT_FALSE(s.OpenSource());
  EXPECT_FALSE(s.CheckSource());
  EXPECT_EQ(s.LastErrorText(), QStringLiteral("Unable to read file \"%1\": %2").arg(f.path, QLatin1String(c.message)));
}

INSTANTIATE_TEST_SUITE_P(
    Malformed, CsvRefused,
    ::testing::Values(BadCase{"UnterminatedQuote", "a,b\n1,\"2\n3,4\n5,6\n", "The quoted field starting in line 2 has no closing quote"},
                      BadCase{"LongField", "a,b\n1,01234567890123456789\n", "A field in line 2 is longer than 16 bytes"},
                      BadCase{"LongRow", "a,b\n0123456789,0123456789,0123456789,0123456789\n", "Line 2 is longer than 40 bytes"},
                      BadCase{"TooManyFields", "a\n1,2,3,4,5,6,7,8\n", "Line 2 has more than 6 fields"}),
    [](const ::testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

// Three ways to fail before any content is parsed, each with its own text: no such file, a path
// that exists but cannot be opened, and a file over the size limit.
TEST(CsvSource, MissingAndOversizedFiles) {
  TCSVImportSource missing(QStringLiteral("/nonexistent/x.csv"));
  EXPECT_FALSE(missing.CheckSource());
  EXPECT_EQ(missing.LastErrorText(), QStringLiteral("File \"/nonexistent/x.csv\" does not exist"));

  // A directory passes for an existing path, so it gets the "Unable to open" message rather than
  // "does not exist".
  QTemporaryDir dir;
  TCSVImportSource folder(dir.path());
  EXPECT_FALSE(folder.OpenSource());
  EXPECT_EQ(folder.LastErrorText(), QStringLiteral("Unable to open file \"%1\"").arg(dir.path()));

  // 3 << 20 is 3 MiB of data against a limit of 2 << 20. The message gives the limit in MB, not
  // the size of the file.
  CsvFile big(QByteArray(3 << 20, 'x'));
  TCSVImportSource s(big.path);
  s.Limits.MaxFileBytes = 2 << 20;
  EXPECT_FALSE(s.OpenSource());
  EXPECT_EQ(s.LastErrorText(), QStringLiteral("File \"%1\" is larger than 2 MB").arg(big.path));
}

// Row numbers start at 1 and do not count the header. From row 1, two Next calls land on row 3 of
// 3, where EOS is already true although that row can still be read and Prev can step back from it.
TEST(CsvSource, NavigationAndEndOfSource) {
  CsvFile f("h1,h2\r\nr1,x\r\nr2,y\r\nr3,z\r\n");
  TCSVImportSource s(f.path);
  ASSERT_TRUE(s.OpenSource());
  EXPECT_EQ(s.RowCount(), 3);
  QStringList row;
  s.First();
  EXPECT_EQ(s.RowNo(), 1);
  s.GetCurrentRow(row);
  EXPECT_EQ(row, QStringList({"r1", "x"}));
  s.Next();
  s.Next();
  EXPECT_EQ(s.RowNo(), 3);
  EXPECT_TRUE(s.EOS());
  s.Prev();
  s.GetCurrentRow(row);
  EXPECT_EQ(row, QStringList({"r2", "y"}));
  s.Last();
  s.GetCurrentRow(row);
  EXPECT_EQ(row, QStringList({"r3", "z"}));
  // Header only: the current row after First is the header row.
  CsvFile h("a,b\r\n");
  TCSVImportSource hs(h.path);
  ASSERT_TRUE(hs.OpenSource());
  hs.First();
  hs.GetCurrentRow(row);
  EXPECT_EQ(row, QStringList({"a", "b"}));
  EXPECT_TRUE(hs.EOS());
}

// Reading a source that failed to open, or was never opened, is an error, not a crash.
TEST(CsvSource, ReadingAClosedSourceIsRefused) {
  TCSVImportSource missing(QStringLiteral("/nonexistent/x.csv"));
  EXPECT_FALSE(missing.OpenSource());
  QStringList row;
  // Each call is wrapped in a lambda so that one loop can test them all and print the name of the
  // one that failed to throw. The lambdas hold references to missing and row, which must stay
  // alive until the loop ends.
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"EOS", [&] { missing.EOS(); }},           {"First", [&] { missing.First(); }},
      {"Next", [&] { missing.Next(); }},         {"Prev", [&] { missing.Prev(); }},
      {"Last", [&] { missing.Last(); }},         {"RowCount", [&] { missing.RowCount(); }},
      {"RowNo", [&] { missing.RowNo(); }},       {"GetHeaders", [&] { missing.GetHeaders(row); }},
      {"GetNextRow", [&] { missing.GetNextRow(row); }}};
  for (const auto& [name, call] : calls) EXPECT_THROW(call(), std::logic_error) << name;
}

// Each of the 100 rows holds two control bytes among its six, enough to raise the warning. A
// warning does not stop the file from opening, so callers have to ask LastWarning themselves.
TEST(CsvSource, BinaryContentWarnsAndStillReads) {
  QByteArray bytes("a,b\n");
  for (int i = 0; i < 100; ++i) bytes.append("\x01\x02x,y\n");
  CsvFile f(bytes);
  TCSVImportSource s(f.path);
  ASSERT_TRUE(s.OpenSource());
  EXPECT_EQ(s.LastWarning(), iwSuspiciousFormat);
  EXPECT_EQ(s.RowCount(), 100);
  s.CloseSource();
  // The warning lasts across re-openings until cleared.
  ASSERT_TRUE(s.OpenSource());
  EXPECT_EQ(s.LastWarning(), iwSuspiciousFormat);
  s.ClearWarnings();
  EXPECT_EQ(s.LastWarning(), iwNone);

  // An empty file opens and counts as neither an error nor suspicious content.
  CsvFile empty("");
  TCSVImportSource e(empty.path);
  ASSERT_TRUE(e.OpenSource());
  EXPECT_EQ(e.LastWarning(), iwNone);
}

// ---- mapping formulas ----------------------------------------------------------------------------

struct FormulaCase {
  const char* formula;
  const char* value;  // null: an error
  // The complete expected message, compared for equality; used only when value is null.
  const char* error = nullptr;
  // Chooses the exception class expected: true for EVelmParserError, false for EVelmMappingError.
  // The cases that set it to false are those where a field missing from the source is reached
  // directly or through _Upper.
  bool parserError = true;
};

class Formula : public ::testing::TestWithParam<FormulaCase> {};

// SetHeader and SetSource are matched by position, so "N" has the value "2" and can serve as a
// numeric argument: _Left(abc,<N>) gives "ab". The phone has 11 digits among other characters, for
// the functions that look at digits only.
TEST_P(Formula, Evaluates) {
  const FormulaCase& c = GetParam();
  TMappingInterpreter m;
  m.SetHeader({"First Name", "Last Name", "Phone", "X", "N"});
  m.SetSource({"Ann", "Lee", "+1 (408) 555-0100", "a,b", "2"});
  const QString formula = QString::fromUtf8(c.formula);
  // A case with a value ends here. An exception in it is not caught below, so gtest reports it as
  // a failure.
  if (c.value) {
    EXPECT_EQ(m.InterpretFormula(formula), QString::fromUtf8(c.value)) << c.formula;
    return;
  }
  // The class of the exception and its text are both checked, so the right message thrown as the
  // wrong type still fails.
  try {
    m.InterpretFormula(formula);
    ADD_FAILURE() << "no error for " << c.formula;
  } catch (const EVelmParserError& e) {
    EXPECT_TRUE(c.parserError) << c.formula;
    EXPECT_EQ(e.Message(), QString::fromUtf8(c.error)) << c.formula;
  } catch (const EVelmMappingError& e) {
    EXPECT_FALSE(c.parserError) << c.formula;
    EXPECT_EQ(e.Message(), QString::fromUtf8(c.error)) << c.formula;
  }
}

// Given when <Nope> stands alone or inside _Upper. Inside _Left the same missing field gives the
// "Must be: _Left(text,num_chars)" text instead.
const char* const kMissingNope = "Field \"Nope\" does not exist in Data Source";
// A trailing empty argument is not counted: _Left(abc,2,) has two arguments and works, while
// _Left(abc,) has one and gets this message. A single space does count, and then fails as a
// number.
const char* const kLeftArgs = "Wrong function syntax. Function _Left takes 2 arguments";

// Positions start at 1 and 0 is taken as 1: _Mid(abcdef,3,2) is "cd". The N functions first reduce
// the text to digits, so _MidN of 14085550100 from 2 for 3 is "408". When the separator is not
// found, _Before returns the whole text and _After nothing. A backslash makes the next character
// plain, but _Left reads its text twice: a\<b becomes a<b and then lacks a closing bracket, so
// three backslashes are needed there, while _Upper needs one.
INSTANTIATE_TEST_SUITE_P(
    Language, Formula,
    ::testing::Values(
        FormulaCase{"<First Name>.<Last Name>", "Ann.Lee"}, FormulaCase{"_Lower(_Left(<First Name>,1)<Last Name>)", "alee"},
        FormulaCase{"<first name>", "Ann"}, FormulaCase{"", ""},
        FormulaCase{"_Left(<Last Name>,0)", ""}, FormulaCase{"_Right(<Last Name>,10)", "Lee"},
        FormulaCase{"_Right(<Last Name>,2)", "ee"}, FormulaCase{"_Mid(<Last Name>,0,2)", "Le"},
        FormulaCase{"_Mid(abcdef,3,2)", "cd"}, FormulaCase{"_Mid(abc,9,2)", ""},
        FormulaCase{"_RightN(<Phone>,4)", "0100"}, FormulaCase{"_LeftN(<Phone>,1)", "1"},
        FormulaCase{"_MidN(<Phone>,2,3)", "408"},
        FormulaCase{"_Before(<X>,\\,)", "a"}, FormulaCase{"_After(<X>,z)", ""}, FormulaCase{"_Before(<X>,z)", "a,b"},
        FormulaCase{"_After(<X>,\\,)", "b"},
        FormulaCase{"_Proper(mARY o'neil-SMITH)", "Mary O'neil-smith"}, FormulaCase{"_UPPER(x)", "X"},
        FormulaCase{"_Trim(  x  )", "x"}, FormulaCase{"_Left(abc,<N>)", "ab"},
        FormulaCase{"first\\_name", "first_name"}, FormulaCase{"a\\<b>", "a<b>"},
        FormulaCase{"first_name", nullptr, "Function starting from symbol \"_\" has no arguments"},
        FormulaCase{"_left (x)", nullptr, "Function _left  is not supported"},
        FormulaCase{"_foo(x)", nullptr, "Function _foo is not supported"},
        FormulaCase{"<Nope", nullptr, "Field closing bracket \">\" missing"},
        FormulaCase{"_Upper(x", nullptr, "Closing bracket \")\" missing"},
        FormulaCase{"_Left(<Nope>,2)", nullptr, "Wrong function syntax. Must be: _Left(text,num_chars)"},
        FormulaCase{"_Upper(<Nope>)", nullptr, kMissingNope, false}, FormulaCase{"<Nope>", nullptr, kMissingNope, false},
        FormulaCase{"_Left(abc)", nullptr, kLeftArgs}, FormulaCase{"_Left(abc,2,3)", nullptr, kLeftArgs},
        FormulaCase{"_Left(abc,2,)", "ab"},
        FormulaCase{"_Mid(abc,2)", nullptr, "Wrong function syntax. Function _Mid takes 3 arguments"},
        FormulaCase{"_Left(abc,x)", nullptr, "Wrong function syntax. Second argument of _Left must be Integer"},
        FormulaCase{"_Left(abc,)", nullptr, kLeftArgs}, FormulaCase{"_Left(abc, )", nullptr, "Wrong function syntax. Second argument of _Left must be Integer"},
        FormulaCase{"_MidN(abc,1,x)", nullptr, "Wrong function syntax. Second and third arguments of _MidN must be Integer"},
        FormulaCase{"_Left(a\\<b,2)", nullptr, "Field closing bracket \">\" missing"},
        FormulaCase{"_Left(a\\\\\\<b,2)", "a<"}, FormulaCase{"_Upper(a\\<b)", "A<B"},
        FormulaCase{"_Left(_Trim( x\\,y ),3)", "x,y"}));

// The loop puts kMaxDepth - 1 calls around "x", which is the deepest formula accepted. One more
// call around it must throw instead of recursing further.
TEST(Formula, NestingIsBounded) {
  TMappingInterpreter m;
  QString deep = QStringLiteral("x");
  for (int i = 0; i < TMappingInterpreter::kMaxDepth - 1; ++i) deep = QStringLiteral("_Upper(%1)").arg(deep);
  EXPECT_EQ(m.InterpretFormula(deep), QStringLiteral("X"));
  deep = QStringLiteral("_Upper(%1)").arg(deep);
  EXPECT_THROW(m.InterpretFormula(deep), EVelmParserError);
  // Ten thousand levels fail cleanly, without exhausting the stack.
  QString huge = QString(QStringLiteral("_Trim(")).repeated(10000) + QStringLiteral("x") + QString(QLatin1Char(')')).repeated(10000);
  EXPECT_THROW(m.InterpretFormula(huge), EVelmParserError);
}

// Destination and Mapping are matched by index. ValidateMapping fills an empty formula when a
// source column has the destination's name in any letter case, and writes it as the destination
// spells it: "Name" gives <name>. A plain <Fax> with no such column is cleared, but a function
// using <Fax> is left for CheckMapping to refuse.
TEST(MappingEnv, ValidatesAndChecksFormulas) {
  TMappingEnv env;
  env.Source() = QStringList{"Name", "Phone"};
  env.Destination() = QStringList{"name", "Phone", "Fax", "FaxNumber"};
  env.Mapping() = QStringList{"", "", "<Fax>", "_Left(<Fax>,3)"};
  env.ValidateMapping();
  EXPECT_EQ(env.Mapping(), QStringList({"<name>", "<Phone>", "", "_Left(<Fax>,3)"}));
  // CheckMapping reports the fault as EVelmMappingError and puts the formula in front of the
  // interpreter's own text, so the user can tell which of many mappings is meant.
  try {
    env.CheckMapping();
    ADD_FAILURE() << "no error";
  } catch (const EVelmMappingError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Syntax error in the source expression\r\nfor \"_Left(<Fax>,3)\" : "
                                          "Wrong function syntax. Must be: _Left(text,num_chars)"));
  }
}

// The result is a 1-based position just after the token under the given x. At 10 px a character, x
// = 5 falls in "ab" (0 to 20), giving 3; x = 50 falls in <Name> (20 to 80), giving 9; beyond the
// 17 characters it is 18. A negative width gives 0, and a formula that cannot be parsed throws.
TEST(MappingEnv, FindsTokenBoundaries) {
  const auto width = [](const QString& s) { return int(s.size()) * 10; };  // 10 px a character
  const QString f = QStringLiteral("ab<Name>_Upper(x)");
  EXPECT_EQ(TMappingEnv::FindNearestToken(f, 5, width), 3);    // inside "ab"
  EXPECT_EQ(TMappingEnv::FindNearestToken(f, 50, width), 9);   // inside "<Name>"
  EXPECT_EQ(TMappingEnv::FindNearestToken(f, 500, width), 18); // beyond the end
  EXPECT_EQ(TMappingEnv::FindNearestToken(f, 5, [](const QString&) { return -1; }), 0);
  EXPECT_THROW(TMappingEnv::FindNearestToken(QStringLiteral("a<b"), 500, width), EVelmParserError);
}

}  // namespace

// ---- the directory import into editing copies ----------------------------------------------------

#include "DirectoryImport.h"
#include "core/CentralServices.h"
#include "core/CallRecProfiles.h"
#include "core/CustomProperties.h"
#include "core/PagingGroups.h"
#include "core/VelmProfiles.h"

namespace {

// The editing copies an import works on, with one custom property and one default user profile.
// The lists member points at the other members of this same object, so it must stay in place and
// outlive the TDirectoryImport built on it.
struct ImportLists {
  TVelmCustomProperties props;
  TVelmUserListEx users;
  TVelmUserProfileList userProfiles;
  TVelmAdminProfiles adminProfiles;
  TVelmPagingProfileList pagingProfiles;
  TVelmCallRecProfileList callRecProfiles;
  TEditedLists lists;
  ImportLists() {
    props.Add(DB_ID{0, 1}, QStringLiteral("Department"));
    // Linking the custom properties to the users is what lets a test read "Department" from an
    // imported user by name.
    users.SetLinkedCustomProps(&props);
    users.UserProfiles = &userProfiles;
    auto* def = new TVelmUserProfile;
    def->SetProfileName(QStringLiteral("Default"));
    // Tests recognise the default profile by dbID 1: a user whose row names no profile must end up
    // with this ID.
    def->SetProfileId(DB_ID{0, 1});
    userProfiles.Add(def);
    lists.EditedVelmUsers = &users;
    lists.EditedCustomProps = &props;
    lists.EditedUserProfiles = &userProfiles;
    lists.EditedAdminProfiles = &adminProfiles;
    lists.EditedPagingProfiles = &pagingProfiles;
    lists.EditedCallRecProfiles = &callRecProfiles;
  }
  // Returns null when no user has the ID, so callers assert on it before use. Users marked as
  // deleted but still in the list are found too.
  TVelmUser* byId(const QString& id) {
    const int at = users.GetVelmUserIndexByUniqueId(id);
    return at >= 0 ? users.VelmUsers(at) : nullptr;
  }
};

// Formulas runs parallel to Properties, so a formula is set through the index of its property. The
// assertion stops a misspelt name from writing at index -1, but it leaves only this helper, not
// the calling test.
void SetFormula(TDirectoryImport& imp, const QString& property, const QString& formula) {
  const qsizetype at = imp.Properties().indexOf(property);
  ASSERT_GE(at, 0) << property.toStdString();
  imp.Formulas[at] = formula;
}

// An unknown property has index -1, for which value() returns an empty string, so a misspelt name
// looks like an unmapped one. From here on the plain name Formula means this function and hides
// the test class above.
QString Formula(const TDirectoryImport& imp, const QString& property) {
  return imp.Formulas.value(imp.Properties().indexOf(property));
}

// Runs the steps in order and stops at the first refusal, so nothing is imported unless both
// checks pass. Duplicate IDs also make it false, even when CheckUniqueIds itself succeeded; a test
// with intended duplicates has to call ImportFromSource directly.
bool RunImport(TDirectoryImport& imp, TImportStatistics& stats, QString* error) {
  std::vector<std::pair<QString, int>> dups;
  return imp.CheckFormulas(error) && imp.CheckUniqueIds(dups, error) && dups.empty() &&
         imp.ImportFromSource(stats, error);
}

class SpreadsheetFile : public ::testing::TestWithParam<const char*> {};

// Files saved by a spreadsheet program, imported through a map file saved beforehand.
TEST_P(SpreadsheetFile, ImportsThroughASavedMap) {
  const QString source = QStringLiteral(VELM_USERS_FIXTURES "/") + QLatin1String(GetParam());
  QTemporaryDir dir;
  const QString map = dir.filePath(QStringLiteral("directory.map"));
  {
    // The first import lives only in this block. What the second one knows about the source and
    // the formulas can therefore come only from the map file.
    ImportLists l;
    TDirectoryImport imp(l.lists);
    QString error;
    ASSERT_TRUE(imp.LoadSourceData(source, &error)) << error.toStdString();
    EXPECT_EQ(imp.SourceColumns.size(), 7);
    // Columns named like properties are mapped as the source spells them.
    EXPECT_EQ(Formula(imp, QStringLiteral("First Name")), QStringLiteral("<First Name>"));
    EXPECT_EQ(Formula(imp, QStringLiteral("E-mail")), QStringLiteral("<E-mail>"));
    EXPECT_EQ(Formula(imp, QStringLiteral("Department")), QStringLiteral("<Department>"));
    // Text between functions and fields is copied as it is, so Jürgen and Müller joined by the dot
    // and lowered give the ID jürgen.müller. Lowering has to work beyond ASCII.
    SetFormula(imp, QStringLiteral("ID"), QStringLiteral("_Lower(<First Name>.<Last Name>)"));
    SetFormula(imp, QStringLiteral("User Name"), QStringLiteral("_Lower(_Left(<First Name>,1)<Extension>)"));
    // One column feeds two properties, to show that they store it differently: "+49 30 1234567" is
    // kept as written for the cell phone, but the DID keeps only its digits, 49301234567.
    SetFormula(imp, QStringLiteral("Voice DID"), QStringLiteral("<Phone>"));
    SetFormula(imp, QStringLiteral("Cell Phone"), QStringLiteral("<Phone>"));
    ASSERT_TRUE(imp.SaveMap(map, &error)) << error.toStdString();
  }
  ImportLists l;
  TDirectoryImport imp(l.lists);
  QString error;
  // LoadMap also opens the source file named in the map, so no LoadSourceData call is needed. A
  // true result covers the map alone; trouble with the source shows up in error, which is why both
  // are checked.
  ASSERT_TRUE(imp.LoadMap(map, &error));
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_EQ(imp.SourceFile, source);
  TImportStatistics stats;
  ASSERT_TRUE(RunImport(imp, stats, &error)) << error.toStdString();
  EXPECT_EQ(imp.SourceRows, 4);
  EXPECT_EQ(stats.GetStatistic(TImportStatistics::Impotrted), 4);
  EXPECT_EQ(l.users.Count(), 4);
  TVelmUser* j = l.byId(QStringLiteral("jürgen.müller"));
  ASSERT_NE(j, nullptr);
  EXPECT_EQ(j->LastName, QStringLiteral("Müller"));
  EXPECT_EQ(j->Login, QStringLiteral("j202"));
  EXPECT_EQ(j->DID, QStringLiteral("49301234567"));
  EXPECT_EQ(j->CellPhone, QStringLiteral("+49 30 1234567"));
  EXPECT_EQ(j->GetCustomFieldByName(QStringLiteral("Department")), QStringLiteral("Entwicklung"));
  EXPECT_EQ(j->InternalObjectState(), iosNew);
  // The comma in this last name comes from inside a quoted field and must reach both the name and
  // the ID without splitting the row.
  TVelmUser* z = l.byId(QStringLiteral("zoë.o'brien, jr"));
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->LastName, QStringLiteral("O'Brien, Jr"));
  TVelmUser* e = l.byId(QStringLiteral("élodie.béranger"));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetCustomFieldByName(QStringLiteral("Department")), QStringLiteral("Ventes; Europe"));
  EXPECT_EQ(e->ProfileID.dbID, 1);  // the default user profile
}

// The same expectations hold for both files, so a byte-order mark must change nothing in the
// result.
INSTANTIATE_TEST_SUITE_P(Saved, SpreadsheetFile,
                         ::testing::Values("directory_comma.csv", "directory_comma_bom.csv"));

// A file saved with semicolons between its fields is one column of text: nothing is mapped.
TEST(DirectoryImport, ASemicolonFileIsOneColumn) {
  // The byte-order mark is dropped here as well: in both files the single column name starts
  // directly with "First Name;". As that is not the name of any property, no formula is filled in.
  for (const char* name : {"directory_semicolon.csv", "directory_semicolon_bom.csv"}) {
    ImportLists l;
    TDirectoryImport imp(l.lists);
    QString error;
    ASSERT_TRUE(imp.LoadSourceData(QStringLiteral(VELM_USERS_FIXTURES "/") + QLatin1String(name), &error)) << error.toStdString();
    ASSERT_EQ(imp.SourceColumns.size(), 1) << name;
    EXPECT_TRUE(imp.SourceColumns[0].startsWith(QLatin1String("First Name;"))) << imp.SourceColumns[0].toStdString();
    EXPECT_TRUE(Formula(imp, QStringLiteral("First Name")).isEmpty()) << name;
  }
}

// A map naming a data type that has no source: the type is taken, the previous file, columns and
// sample are dropped, the map's formulas are kept, and every check refuses before reading.
TEST(DirectoryImport, AMapOfAnotherDataTypeDropsThePreviousSource) {
  ImportLists l;
  TDirectoryImport imp(l.lists);
  QString error;
  const QString csv = QStringLiteral(VELM_USERS_FIXTURES "/directory_comma.csv");
  // A working source is loaded first, so that the checks below can tell a source that was dropped
  // from one that was never there.
  ASSERT_TRUE(imp.LoadSourceData(csv, &error)) << error.toStdString();
  ASSERT_EQ(imp.SourceColumns.size(), 7);
  QTemporaryDir dir;
  const QString map = dir.filePath(QStringLiteral("odbc.map"));
  {
    QFile f(map);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[MapMain]\r\nVersion=1\r\nSourceType=1\r\nSource=dsn=people\r\n\r\n[Map]\r\nID=<Extension>\r\nPIN=1234\r\n");
  }
  // LoadMap returns true although the source type is refused: the map itself was read, and the
  // refusal is passed only through error.
  ASSERT_TRUE(imp.LoadMap(map, &error));
  const QString refused = QStringLiteral("Import from this source is not available in current version");
  EXPECT_EQ(error, refused);
  EXPECT_EQ(imp.SourceType, 1);
  EXPECT_EQ(imp.SourceFile, QStringLiteral("dsn=people"));
  EXPECT_TRUE(imp.SourceColumns.isEmpty());
  EXPECT_TRUE(imp.Sample.empty());
  EXPECT_EQ(Formula(imp, QStringLiteral("ID")), QStringLiteral("<Extension>"));
  std::vector<std::pair<QString, int>> dups;
  TImportStatistics stats;
  for (const auto& check : std::vector<std::function<bool(QString*)>>{
           [&](QString* e) { return imp.CheckFormulas(e); }, [&](QString* e) { return imp.CheckUniqueIds(dups, e); },
           [&](QString* e) { return imp.ImportFromSource(stats, e); }}) {
    // Cleared before each check, so that the text compared below was set by this check and not
    // left over from the one before.
    error.clear();
    EXPECT_FALSE(check(&error));
    EXPECT_EQ(error, refused);
  }
  EXPECT_EQ(l.users.Count(), 0);
  // Saved again, the map keeps its type.
  const QString again = dir.filePath(QStringLiteral("again.map"));
  ASSERT_TRUE(imp.SaveMap(again, &error)) << error.toStdString();
  QFile saved(again);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // The source text is written back unchanged although it is not a file that could be opened, so
  // saving the map does not lose the setting.
  EXPECT_TRUE(saved.readAll().contains("\r\nSourceType=1\r\nSource=dsn=people\r\n"));
  // A CSV map afterwards brings the type back.
  const QString back = dir.filePath(QStringLiteral("csv.map"));
  {
    QFile f(back);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[MapMain]\r\nSourceType=0\r\nSource=" + csv.toUtf8() + "\r\n");
  }
  // The columns return without a call to LoadSourceData, because LoadMap reads the CSV file named
  // in the map. Clearing error first shows that this load reported nothing.
  error.clear();
  ASSERT_TRUE(imp.LoadMap(back, &error));
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_EQ(imp.SourceType, 0);
  EXPECT_EQ(imp.SourceColumns.size(), 7);
}

// One file the import must refuse. Here reason is only a part of the message, unlike BadCase,
// where the text has to match in full.
struct MalformedFile {
  const char* name;
  QByteArray bytes;
  const char* reason;
};

class MalformedImport : public ::testing::TestWithParam<MalformedFile> {};

// Each is refused with its message and nothing is imported.
TEST_P(MalformedImport, IsRefusedAndImportsNothing) {
  const MalformedFile& c = GetParam();
  CsvFile f(c.bytes);
  // CsvFile always writes a file, so the missing-file case deletes it again. The name of the case
  // decides this, so renaming the case would turn it into an empty file.
  if (QLatin1String(c.name) == QLatin1String("MissingFile")) QFile::remove(f.path);
  ImportLists l;
  TDirectoryImport imp(l.lists);
  imp.MaxFieldBytes = 64;
  QString error;
  // The result is ignored on purpose: a file may be refused already at this point, but the test
  // asks that RunImport refuses it as well.
  imp.LoadSourceData(f.path, &error);
  SetFormula(imp, QStringLiteral("ID"), QStringLiteral("<ID>"));
  // Only the BadFormulaValue file has a column N. The other cases still expect their own reason,
  // so trouble with the source, even a lack of rows, is reported before the missing field.
  SetFormula(imp, QStringLiteral("First Name"), QStringLiteral("_Left(<First Name>,<N>)"));
  TImportStatistics stats;
  // Drops the text left by the load, so the reason checked below must come from RunImport.
  error.clear();
  EXPECT_FALSE(RunImport(imp, stats, &error));
  EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
  EXPECT_EQ(l.users.Count(), 0);
  EXPECT_EQ(stats.GetStatistic(TImportStatistics::Impotrted) + stats.GetStatistic(TImportStatistics::Updated), 0);
}

// LongField has 100 bytes against the limit of 64 set in the test. In BadFormulaValue the "x" of
// column N reaches _Left as its number, and the message also names the property being filled.
INSTANTIATE_TEST_SUITE_P(
    Files, MalformedImport,
    ::testing::Values(
        MalformedFile{"UnterminatedQuote", "ID,First Name\r\na1,\"Ann\r\na2,Bob\r\n", "has no closing quote"},
        MalformedFile{"LongField", "ID,First Name\r\na1," + QByteArray(100, 'x') + "\r\n", "longer than 64 bytes"},
        MalformedFile{"HeaderOnly", "ID,First Name\r\n", "There is no user data in the source file."},
        MalformedFile{"Empty", "", "There is no user data in the source file."},
        MalformedFile{"BadFormulaValue", "ID,First Name,N\r\na1,Ann,x\r\n", "for \"First Name\" : Wrong function syntax. Second argument of _Left must be Integer"},
        MalformedFile{"MissingFile", "", "does not exist or can not be opened for reading"}),
    [](const ::testing::TestParamInfo<MalformedFile>& i) { return std::string(i.param.name); });

// Four rows meet two users already in the list: ann and ANN are new, bob exists, and cid exists
// but is marked as deleted. ID and First Name map themselves by column name, so only the profile
// needs a formula.
TEST(DirectoryImport, UpdatesMatchesAndProfiles) {
  CsvFile f("ID,First Name,Profile\r\nann,Ann,Sales\r\nANN,Annie,Sales\r\nbob,Bob,Sales\r\ncid,Cid,\r\n");
  ImportLists l;
  // An existing user (bob) and one deleted in this edit (cid).
  for (const char* id : {"bob", "cid"}) {
    auto* u = new TVelmUser(&l.users);
    u->UniqueID = QString::fromLatin1(id);
    u->FirstName = QStringLiteral("Old");
    // The number is taken before the insertion, so the two users get the distinct IDs 10 and 11.
    u->UserId = DB_ID{0, l.users.Count() + 10};
    l.users.InsertVelmUser(u);
  }
  // Marking as deleted leaves the user in the list, so the import can match the row to it instead
  // of adding a second cid.
  l.byId(QStringLiteral("cid"))->SetInternalObjectState(iosDeleted);
  TDirectoryImport imp(l.lists);
  QString error;
  imp.LoadSourceData(f.path, &error);
  SetFormula(imp, QStringLiteral("User Profile"), QStringLiteral("<Profile>"));
  std::vector<std::pair<QString, int>> dups;
  // Duplicates do not make the check fail; they are returned in dups for the caller to decide.
  // This check ignores letter case, while the import itself does not.
  ASSERT_TRUE(imp.CheckUniqueIds(dups, &error));
  ASSERT_EQ(dups.size(), 1u);  // ann and ANN
  EXPECT_EQ(dups[0].second, 2);
  int asked = 0;
  // Called when a row names a profile that is not in the list. The answer here is to create it but
  // to keep asking, so a second call would mean that the created profile was not found again.
  imp.AskMissingProfile = [&asked](TProfileType kind, const QString& name, bool) {
    ++asked;
    EXPECT_EQ(kind, ptUser);
    EXPECT_EQ(name, QStringLiteral("Sales"));
    return TMissingProfileAnswer{true, false};
  };
  // First name is not updated on existing users.
  imp.FieldFlags[size_t(imp.Properties().indexOf(QStringLiteral("First Name")))] = false;
  TImportStatistics stats;
  // Called directly, because RunImport would stop at the ann and ANN duplicate.
  ASSERT_TRUE(imp.ImportFromSource(stats, &error)) << error.toStdString();
  EXPECT_EQ(asked, 1);  // later rows find the created profile
  EXPECT_EQ(l.userProfiles.Count(), 2);
  EXPECT_EQ(stats.GetStatistic(TImportStatistics::Impotrted), 2);  // ann and ANN (IDs compare exactly)
  EXPECT_EQ(stats.GetStatistic(TImportStatistics::Updated), 2);   // bob, and cid brought back
  EXPECT_EQ(l.byId(QStringLiteral("bob"))->FirstName, QStringLiteral("Old"));
  EXPECT_EQ(l.byId(QStringLiteral("bob"))->InternalObjectState(), iosModified);
  EXPECT_EQ(l.byId(QStringLiteral("cid"))->InternalObjectState(), iosModified);
  EXPECT_EQ(l.byId(QStringLiteral("cid"))->ProfileID.dbID, 1);  // empty profile: the default
  EXPECT_EQ(l.byId(QStringLiteral("ann"))->FirstName, QStringLiteral("Ann"));
  const TVelmUserProfile* sales = l.userProfiles.GetVelmUserProfileByName(QStringLiteral("Sales"));
  ASSERT_NE(sales, nullptr);
  EXPECT_EQ(sales->InternalObjectState(), iosNew);
  // The created profile already has an ID while it is still new, and bob refers to it by that ID.
  // DB_IDCmp gives 0 for equal IDs.
  EXPECT_EQ(DB_IDCmp(l.byId(QStringLiteral("bob"))->ProfileID, sales->ProfileId()), 0);

  // Update only: unknown IDs are skipped.
  ImportLists l2;
  TDirectoryImport only(l2.lists);
  only.LoadSourceData(f.path, &error);
  // The second set of lists has no users, so all four rows are unknown and must be skipped without
  // counting as an error.
  only.ImportNew = false;
  TImportStatistics s2;
  ASSERT_TRUE(only.ImportFromSource(s2, &error));
  EXPECT_EQ(s2.GetStatistic(TImportStatistics::Impotrted), 0);
  EXPECT_EQ(l2.users.Count(), 0);
}

// A profile named by more characters than a profile name holds is made once, under the first 31,
// and every row naming it gets that one profile (of each kind).
TEST(DirectoryImport, ALongMissingProfileNameMakesOneProfile) {
  // Cut to 31 characters this is "Customer Service Night Shift Te". The lookup has to cut the name
  // in the same way, or no later row would match the stored profile.
  const QByteArray longName = "Customer Service Night Shift Team B";  // 35 characters
  CsvFile f("ID,Profile\r\nann," + longName + "\r\nbob," + longName + "\r\ncid," + longName + "\r\n");
  ImportLists l;
  TDirectoryImport imp(l.lists);
  QString error;
  imp.LoadSourceData(f.path, &error);
  for (const char* property : {"User Profile", "Paging Profile"}) SetFormula(imp, QString::fromLatin1(property), QStringLiteral("<Profile>"));
  int asked = 0;
  imp.AskMissingProfile = [&asked](TProfileType, const QString&, bool) {
    ++asked;
    return TMissingProfileAnswer{true, false};  // create, and ask again next time
  };
  TImportStatistics stats;
  ASSERT_TRUE(RunImport(imp, stats, &error)) << error.toStdString();
  // Three rows with two profile properties make six lookups, and only the first of each kind may
  // ask. Comparing the full name with the stored one would ask all six times.
  EXPECT_EQ(asked, 2);  // once per kind: the later rows find the profiles made
  const QString cut = QString::fromLatin1(longName.left(31));
  // The user profiles already held the default one, so one addition makes two; the paging profiles
  // started empty.
  ASSERT_EQ(l.userProfiles.Count(), 2);
  ASSERT_EQ(l.pagingProfiles.Count(), 1);
  const TVelmUserProfile* made = l.userProfiles.GetVelmUserProfileByName(cut);
  ASSERT_NE(made, nullptr);
  const TGeneralProfile* paging = l.pagingProfiles.Profiles(0);
  EXPECT_EQ(paging->ProfileName(), cut);
  for (const char* id : {"ann", "bob", "cid"}) {
    const TVelmUser* u = l.byId(QString::fromLatin1(id));
    ASSERT_NE(u, nullptr) << id;
    EXPECT_EQ(DB_IDCmp(u->ProfileID, made->ProfileId()), 0) << id;
    EXPECT_EQ(DB_IDCmp(u->PagingProfileID, paging->ProfileId()), 0) << id;
  }
}

// The section and the keys are matched in any letter case: [map] and "last name" reach the
// property "Last Name". A key that names no property is skipped without failing the load.
TEST(DirectoryImport, MapFilesKeepUnnamedFormulasAndIgnoreUnknownKeys) {
  QTemporaryDir dir;
  const QString map = dir.filePath(QStringLiteral("m.map"));
  {
    QFile f(map);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[MapMain]\r\nVersion=1\r\nSourceType=0\r\nSource=\r\n\r\n[map]\r\nlast name=<Surname>\r\nNoSuchProperty=x\r\n");
  }
  ImportLists l;
  TDirectoryImport imp(l.lists);
  // Set before the load and not named in the file, so it shows that LoadMap replaces only the
  // formulas it finds and does not clear the rest.
  SetFormula(imp, QStringLiteral("First Name"), QStringLiteral("kept"));
  QString error;
  EXPECT_TRUE(imp.LoadMap(map, &error));
  EXPECT_EQ(Formula(imp, QStringLiteral("First Name")), QStringLiteral("kept"));
  EXPECT_EQ(Formula(imp, QStringLiteral("Last Name")), QStringLiteral("<Surname>"));
  EXPECT_FALSE(imp.LoadMap(dir.filePath(QStringLiteral("none.map")), &error));
  // A formula with a line break is not saved.
  SetFormula(imp, QStringLiteral("E-mail"), QStringLiteral("a\nb"));
  // Each formula takes one key=value line of the map file, so a line break inside it could not be
  // read back.
  EXPECT_FALSE(imp.SaveMap(map, &error));
  EXPECT_TRUE(error.contains(QStringLiteral("line break")));
}

// Map files are text in the system's 8-bit code page: one written by an earlier version with
// accented column names loads, and a map saved here is written in it; a formula with a character
// the code page lacks is kept by writing that file in UTF-8.
TEST(DirectoryImport, MapFilesAreTextInTheSystemCodePage) {
  QTemporaryDir dir;
  const QString legacy = dir.filePath(QStringLiteral("legacy.map"));
  {
    QFile f(legacy);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The byte E9 is é in Windows-1252. On its own before a plain letter it is not valid UTF-8, so
    // reading this file as UTF-8 would lose the column names.
    f.write("[MapMain]\r\nVersion=1\r\nSourceType=0\r\nSource=\r\n\r\n[Map]\r\nLast Name=<Soci\xe9t\xe9>\r\n"
            "First Name=_Upper(<Pr\xe9nom>)\r\n");
  }
  ImportLists l;
  TDirectoryImport imp(l.lists);
  QString error;
  ASSERT_TRUE(imp.LoadMap(legacy, &error));
  EXPECT_EQ(Formula(imp, QStringLiteral("Last Name")), QStringLiteral("<Soci\u00e9t\u00e9>"));
  EXPECT_EQ(Formula(imp, QStringLiteral("First Name")), QStringLiteral("_Upper(<Pr\u00e9nom>)"));

  const QString saved = dir.filePath(QStringLiteral("saved.map"));
  ASSERT_TRUE(imp.SaveMap(saved, &error)) << error.toStdString();
  QFile f(saved);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  // Closed before the same path is saved again below, so that the second SaveMap does not meet a
  // file still held open here.
  f.close();
  EXPECT_TRUE(bytes.startsWith("[MapMain]\r\nVersion=1\r\nSourceType=0\r\nSource="));
  // The raw bytes are checked, not the text read back, because a UTF-8 file would also load
  // correctly and hide a wrong encoding.
  EXPECT_TRUE(bytes.contains("\r\nLast Name=<Soci\xe9t\xe9>\r\n")) << bytes.toStdString();

  // Cyrillic is not in the code page: the file is UTF-8 and reads back the same.
  SetFormula(imp, QStringLiteral("Last Name"), QStringLiteral("<\u0424\u0430\u043c\u0438\u043b\u0438\u044f>"));
  ASSERT_TRUE(imp.SaveMap(saved, &error)) << error.toStdString();
  // Fresh lists and a fresh import, so the formulas can come only from the file. The accented
  // First Name is checked too, since the whole file changes its encoding and not just the Cyrillic
  // line.
  ImportLists l2;
  TDirectoryImport back(l2.lists);
  ASSERT_TRUE(back.LoadMap(saved, &error));
  EXPECT_EQ(Formula(back, QStringLiteral("Last Name")), QStringLiteral("<\u0424\u0430\u043c\u0438\u043b\u0438\u044f>"));
  EXPECT_EQ(Formula(back, QStringLiteral("First Name")), QStringLiteral("_Upper(<Pr\u00e9nom>)"));
}

}  // namespace
