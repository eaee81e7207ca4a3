// Import sources and mapping formulas, without a screen.
#include "ImportSources.h"
#include "VelmMapping.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class CsvFile {
public:
  explicit CsvFile(const QByteArray& bytes) {
    path = dir.filePath(QStringLiteral("in.csv"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QTemporaryDir dir;
  QString path;
};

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

struct ReadCase {
  const char* name;
  QByteArray bytes;
  QStringList headers;
  QList<QStringList> rows;
};

class CsvRead : public ::testing::TestWithParam<ReadCase> {};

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
        // Semicolons and no commas in the header line: the semicolon separates.
        ReadCase{"Semicolon", "a;b\r\n\"1;5\";2,5\r\n", {"a", "b"}, {{"1;5", "2,5"}}},
        ReadCase{"CommaWinsOverSemicolon", "a,b;c\n1,2;3\n", {"a", "b;c"}, {{"1", "2;3"}}}),
    [](const ::testing::TestParamInfo<ReadCase>& i) { return std::string(i.param.name); });

struct BadCase {
  const char* name;
  QByteArray bytes;
  const char* message;
};

class CsvRefused : public ::testing::TestWithParam<BadCase> {};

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

TEST(CsvSource, MissingAndOversizedFiles) {
  TCSVImportSource missing(QStringLiteral("/nonexistent/x.csv"));
  EXPECT_FALSE(missing.CheckSource());
  EXPECT_EQ(missing.LastErrorText(), QStringLiteral("File \"/nonexistent/x.csv\" does not exist"));

  QTemporaryDir dir;
  TCSVImportSource folder(dir.path());
  EXPECT_FALSE(folder.OpenSource());
  EXPECT_EQ(folder.LastErrorText(), QStringLiteral("Unable to open file \"%1\"").arg(dir.path()));

  CsvFile big(QByteArray(3 << 20, 'x'));
  TCSVImportSource s(big.path);
  s.Limits.MaxFileBytes = 2 << 20;
  EXPECT_FALSE(s.OpenSource());
  EXPECT_EQ(s.LastErrorText(), QStringLiteral("File \"%1\" is larger than 2 MB").arg(big.path));
}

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

  CsvFile empty("");
  TCSVImportSource e(empty.path);
  ASSERT_TRUE(e.OpenSource());
  EXPECT_EQ(e.LastWarning(), iwNone);
}

// ---- mapping formulas ----------------------------------------------------------------------------

struct FormulaCase {
  const char* formula;
  const char* value;  // null: an error
  const char* error = nullptr;
  bool parserError = true;
};

class Formula : public ::testing::TestWithParam<FormulaCase> {};

TEST_P(Formula, Evaluates) {
  const FormulaCase& c = GetParam();
  TMappingInterpreter m;
  m.SetHeader({"First Name", "Last Name", "Phone", "X", "N"});
  m.SetSource({"Ann", "Lee", "+1 (408) 555-0100", "a,b", "2"});
  const QString formula = QString::fromUtf8(c.formula);
  if (c.value) {
    EXPECT_EQ(m.InterpretFormula(formula), QString::fromUtf8(c.value)) << c.formula;
    return;
  }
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

const char* const kMissingNope = "Field \"Nope\" does not exist in Data Source";
const char* const kLeftArgs = "Wrong function syntax. Function _Left takes 2 arguments";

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

TEST(MappingEnv, ValidatesAndChecksFormulas) {
  TMappingEnv env;
  env.Source() = QStringList{"Name", "Phone"};
  env.Destination() = QStringList{"name", "Phone", "Fax", "FaxNumber"};
  env.Mapping() = QStringList{"", "", "<Fax>", "_Left(<Fax>,3)"};
  env.ValidateMapping();
  EXPECT_EQ(env.Mapping(), QStringList({"<name>", "<Phone>", "", "_Left(<Fax>,3)"}));
  try {
    env.CheckMapping();
    ADD_FAILURE() << "no error";
  } catch (const EVelmMappingError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Syntax error in the source expression\r\nfor \"_Left(<Fax>,3)\" : "
                                          "Wrong function syntax. Must be: _Left(text,num_chars)"));
  }
}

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
