// Code-list files: splitting lines at the delimiter and at blanks, reading files saved by a real
// spreadsheet program (fixtures/make_fixtures.sh), refusing vanished and oversized files without
// touching the list, and exporting UTF-8 with quoting and neutralised formula cells.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/ServerRecords.h"
#include "CADCodeListImport.h"
#include "core/CADTemplates.h"

using namespace CADCodeListFiles;

namespace {

// The test environment is CallGroupsDialogsTest.cpp's.

const QString kCodeFixtures = QStringLiteral(VELM_CALLGROUPS_FIXTURES);

using Rows = std::vector<std::pair<QString, QString>>;

// Builds the settings from plain arguments and collects the rows in the order ParseText hands them
// over. The default for maxRows is INT_MAX, so a test that names no bound gets the rows of the
// whole text. The count ParseText returns and its cut flag are dropped here; the line-limit test
// calls ParseText itself to see them.
Rows parse(const QString& text, QChar delimiter = QLatin1Char(','), QChar qualifier = QLatin1Char('"'), int startAt = 0,
           int maxRows = INT_MAX) {
  Rows rows;
  TImportSettings s;
  s.Delimiter = delimiter;
  s.TextQualifier = qualifier;
  s.StartAt = startAt;
  s.MaxRows = maxRows;
  ParseText(text, s, [&](const QString& c, const QString& d) { rows.emplace_back(c, d); });
  return rows;
}

// Reads both literals as UTF-8, so expected values such as "Grüße €" can be written directly in
// the source.
std::pair<QString, QString> row(const char* c, const char* d) { return {QString::fromUtf8(c), QString::fromUtf8(d)}; }

// An unquoted field ends at the first blank as well as at the delimiter: "A01, First code" skips
// the blank after the comma, takes "First" and drops "code". Quoting keeps blanks and delimiters,
// and a doubled qualifier stands for one, so "A""1" reads as A"1. Fields after the second are
// ignored.
TEST(CADCodeListParse, LinesSplitAtTheDelimiterAndAtBlanks) {
  struct Case {
    const char* text;
    // A null QChar as the qualifier turns quoting off, so the quotes become part of the value and
    // a blank inside them ends the field.
    QChar delimiter, qualifier;
    // A line whose code is empty gives no row, while an empty description is kept. Tabs count as
    // blanks: unquoted "A<tab>01" splits into A and 01, and inside quotes the tab is dropped,
    // giving A01. A quote left open takes the rest of the line, so the delimiter in "open,x is
    // part of the code.
    Rows rows;
  } cases[] = {
      {"A01, First code", QLatin1Char(','), QLatin1Char('"'), {row("A01", "First")}},
      {"A01,\"First, code\",ignored", QLatin1Char(','), QLatin1Char('"'), {row("A01", "First, code")}},
      {"\"A\"\"1\",x", QLatin1Char(','), QLatin1Char('"'), {row("A\"1", "x")}},
      {"\"A01,x", QLatin1Char(','), QChar(), {row("\"A01", "x")}},
      {"'A;1';'d'", QLatin1Char(';'), QLatin1Char('\''), {row("A;1", "d")}},
      {"A\tB\tC", QLatin1Char('\t'), QLatin1Char('"'), {row("A", "B")}},
      {"A01 First code", QLatin1Char(' '), QLatin1Char('"'), {row("A01", "First")}},
      {"A01,First code", QLatin1Char(','), QLatin1Char('"'), {row("A01", "First")}},
      {"A01,\"First code\"", QLatin1Char(','), QLatin1Char('"'), {row("A01", "First code")}},
      {"\"A01\",\"First code\"", QLatin1Char(','), QChar(), {row("\"A01\"", "\"First")}},
      {"a,,b", QLatin1Char(','), QLatin1Char('"'), {row("a", "")}},
      {"  A01 ,  B  ", QLatin1Char(','), QLatin1Char('"'), {row("A01", "B")}},
      {"A\t01;de\tsc", QLatin1Char(';'), QLatin1Char('"'), {row("A", "01")}},
      {"\"A\t01\";\"de\tsc\"", QLatin1Char(';'), QLatin1Char('"'), {row("A01", "desc")}},
      {",no code\n  ,blank code\nE05", QLatin1Char(','), QLatin1Char('"'), {row("E05", "")}},
      {"a,1\r\nb,2\rc,3\n\nd,4", QLatin1Char(','), QLatin1Char('"'), {row("a", "1"), row("b", "2"), row("c", "3"), row("d", "4")}},
      {"\"open,x", QLatin1Char(','), QLatin1Char('"'), {row("open,x", "")}},
  };
  // The input text is added to the message because the cases share one assertion.
  for (const Case& c : cases)
    EXPECT_EQ(parse(QString::fromUtf8(c.text), c.delimiter, c.qualifier), c.rows) << c.text;
}

TEST(CADCodeListParse, StartRowAndPreviewBound) {
  QString text = QStringLiteral("Code,Description\n");
  // 1500 codes and the header make 1501 lines, well past the bound of 1000 used below. The line
  // end after the last code adds no row.
  for (int i = 0; i < 1500; ++i) text += QStringLiteral("C%1,d\n").arg(i);
  EXPECT_EQ(parse(text).size(), 1501u);
  // StartAt is the number of lines to skip, so 1 drops the header and C0 becomes the first row.
  const Rows skipped = parse(text, QLatin1Char(','), QLatin1Char('"'), 1);
  ASSERT_EQ(skipped.size(), 1500u);
  EXPECT_EQ(skipped.front().first, QStringLiteral("C0"));
  // The bound counts from the start row, not from the top of the text: with one line skipped there
  // are still 1000 rows.
  EXPECT_EQ(parse(text, QLatin1Char(','), QLatin1Char('"'), 1, 1000).size(), 1000u) << "lines 1 to 1000";
}

// A file with more lines than an import reads is refused with a message, not imported in part.
TEST(CADCodeListParse, FilesBeyondTheImportLineLimitAreRefused) {
  QString text;
  text.reserve(kMaxImportLines * 4);
  for (int i = 0; i < kMaxImportLines + 10; ++i) text += QStringLiteral("c\n");
  bool cut = false;
  // Without a row callback ParseText just counts. The text is ten lines over the limit, and the
  // count stops at the limit with the cut flag set.
  EXPECT_EQ(ParseText(text, TImportSettings(), nullptr, &cut), kMaxImportLines);
  EXPECT_TRUE(cut);
  TImportSettings preview;
  preview.MaxRows = 1000;
  // The flag is still true from the call before, so the false below also shows that ParseText
  // resets it on each of these calls.
  ParseText(text, preview, nullptr, &cut);
  EXPECT_FALSE(cut) << "the preview's own bound is no cut";

  QTemporaryDir dir;
  TImportSettings s;
  s.FileName = dir.filePath(QStringLiteral("long.csv"));
  // The two sides of the boundary: a file of exactly kMaxImportLines lines is read in full, and
  // one more line refuses it.
  for (const auto& [lines, refused] : {std::pair{kMaxImportLines, false}, std::pair{kMaxImportLines + 1, true}}) {
    // Opening for writing truncates the file, so the second round replaces the first round's lines
    // instead of adding to them.
    QFile f(s.FileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("c\r\n").repeated(lines));
    // Closing flushes the buffered bytes; ParseFile opens the file by its name and has to see all
    // of them.
    f.close();
    int given = 0;
    QString error;
    const TReadResult r = ParseFile(s, [&given](const QString&, const QString&) { ++given; }, error);
    EXPECT_EQ(r, refused ? TReadResult::TooLarge : TReadResult::Ok) << lines;
    // A refused file hands over no row at all, so a caller that fills a list from the callback is
    // not left with part of a file.
    EXPECT_EQ(given, refused ? 0 : lines);
    EXPECT_EQ(error.contains(QStringLiteral("too many lines")), refused) << error.toStdString();
  }
}

// The byte order mark decides first and is not part of the text. Without one the bytes are taken
// as UTF-8 if they are valid, and otherwise as Windows-1252.
TEST(CADCodeListParse, TextEncodings) {
  EXPECT_EQ(DecodeText(QByteArray("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F")), QStringLiteral("Grüß"));
  EXPECT_EQ(DecodeText(QByteArray("Gr\xC3\xBC\xC3\x9F")), QStringLiteral("Grüß"));
  // The byte 0x80 tells Windows-1252, where it is the euro sign, from Latin-1, where it is a
  // control character.
  EXPECT_EQ(DecodeText(QByteArray("Gr\xFC\xDF \x80")), QStringLiteral("Grüß €")) << "not UTF-8: Windows-1252";
  // UTF-16 little endian. The length 6 is given because the data holds zero bytes, and the literal
  // is split so that the "A" is not read as another digit of \xFE.
  EXPECT_EQ(DecodeText(QByteArray("\xFF\xFE" "A\0\xFC\0", 6)), QStringLiteral("Aü"));
}

TEST(CADCodeListParse, FilesSavedByASpreadsheetProgram) {
  // Both fixtures hold the same codes, so one expectation serves both delimiters. The rows cover a
  // delimiter and quotes inside a value, characters beyond ASCII and an empty description.
  const Rows expected = {row("A01", "First code"), row("B02", "Comma, inside"), row("C03", "Quote \"here\""),
                         row("D04", "Grüße €"), row("E05", "")};
  struct Case {
    const char* file;
    QChar delimiter;
  } cases[] = {{"codes-gnumeric-comma.csv", QLatin1Char(',')}, {"codes-gnumeric-semicolon.csv", QLatin1Char(';')}};
  for (const Case& c : cases) {
    TImportSettings s;
    s.FileName = kCodeFixtures + QLatin1Char('/') + QLatin1String(c.file);
    s.Delimiter = c.delimiter;
    // The first line of the fixtures is a header.
    s.StartAt = 1;
    Rows rows;
    QString error;
    ASSERT_EQ(ParseFile(s, [&](const QString& a, const QString& b) { rows.emplace_back(a, b); }, error), TReadResult::Ok)
        << error.toStdString();
    EXPECT_EQ(rows, expected) << c.file;
  }
}

// Gives each test a temporary folder and a list that already holds one code, so that a test can
// tell a list that was replaced from one that was left alone.
class CADCodeListImportTest : public ::testing::Test {
protected:
  void SetUp() override {
    list.Add(QStringLiteral("KEEP"), QStringLiteral("kept"));
  }
  // Writes a file into the temporary folder and returns its path. The QFile closes when the
  // function returns, so the bytes are on disk before the caller imports them. EXPECT_TRUE is used
  // because ASSERT_TRUE cannot stand in a function that returns a value.
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  QTemporaryDir dir;
  TCADCodeList list;
};

TEST_F(CADCodeListImportTest, ReplacesTheCodesOfTheList) {
  TImportSettings s;
  s.FileName = write(QStringLiteral("c.csv"), "A,1\nB,2\nA,3\n");
  QString error;
  ASSERT_TRUE(ImportCodeList(list, s, error));
  // Three codes, not four: KEEP is gone. The second A is imported too, in file order, and left for
  // the list to flag.
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Items(0)->Code(), QStringLiteral("A"));
  EXPECT_EQ(list.Items(2)->Description(), QStringLiteral("3"));
  EXPECT_TRUE(list.HasErrors()) << "the duplicate code is flagged";
}

TEST_F(CADCodeListImportTest, RefusedFilesKeepTheList) {
  TImportSettings s;
  QString error;
  s.FileName = dir.filePath(QStringLiteral("vanished.csv"));
  EXPECT_FALSE(ImportCodeList(list, s, error));
  EXPECT_TRUE(error.contains(QStringLiteral("does not exist")));
  // A folder exists, so this refusal is a different case from the vanished file above.
  s.FileName = dir.path();
  EXPECT_FALSE(ImportCodeList(list, s, error)) << "a folder";
  // One byte over the size limit.
  s.FileName = write(QStringLiteral("big.csv"), QByteArray(int(kMaxImportBytes) + 1, 'x'));
  EXPECT_FALSE(ImportCodeList(list, s, error));
  EXPECT_TRUE(error.contains(QStringLiteral("too large")));
  // Checked after all three refusals: none of them cleared the list or added to it.
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Items(0)->Code(), QStringLiteral("KEEP"));

  // This file is readable and within the limits, so the import succeeds; it merely yields no rows,
  // and replacing the codes with nothing leaves the list empty.
  s.FileName = write(QStringLiteral("empty.csv"), ",a\n,b\n");
  EXPECT_TRUE(ImportCodeList(list, s, error));
  EXPECT_EQ(list.Count(), 0) << "rows without codes empty the list";
}

TEST_F(CADCodeListImportTest, ExportQuotesNeutralisesFormulasAndReadsBack) {
  list.Clear();
  list.Add(QStringLiteral("A,1"), QStringLiteral("say \"hi\""));
  list.Add(QStringLiteral("=HYPERLINK(\"x\")"), QStringLiteral("+1"));
  list.Add(QStringLiteral("Plain"), QStringLiteral("Grüße"));
  list.Add(QStringLiteral("@SUM"), QStringLiteral("-2"));
  const QString path = dir.filePath(QStringLiteral("out.csv"));
  QString error;
  ASSERT_TRUE(ExportCodeList(list, path, error)) << error.toStdString();
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  // The file starts with a UTF-8 byte order mark and its lines end in CR LF. A value with a comma
  // or quotes is quoted and its quotes are doubled. A value starting with =, +, - or @ gets an
  // apostrophe in front, inside the quotes where there are any. The literal is split before the
  // last "e" so that it is not read as a hex digit.
  EXPECT_EQ(bytes, QByteArray("\xEF\xBB\xBF\"A,1\",\"say \"\"hi\"\"\"\r\n"
                              "\"'=HYPERLINK(\"\"x\"\")\",'+1\r\n"
                              "Plain,Gr\xC3\xBC\xC3\x9F" "e\r\n"
                              "'@SUM,'-2\r\n"));
  TImportSettings s;
  s.FileName = path;
  TCADCodeList back;
  ASSERT_TRUE(ImportCodeList(back, s, error));
  ASSERT_EQ(back.Count(), 4);
  EXPECT_EQ(back.Items(0)->Code(), QStringLiteral("A,1"));
  EXPECT_EQ(back.Items(0)->Description(), QStringLiteral("say \"hi\""));
  EXPECT_EQ(back.Items(2)->Description(), QStringLiteral("Grüße"));
  // The import takes off exactly the apostrophe the export put in: every value comes back.
  for (int i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(back.Items(i)->Code(), list.Items(i)->Code());
    EXPECT_EQ(back.Items(i)->Description(), list.Items(i)->Description());
  }

  // The export does not create missing folders; it reports failure.
  EXPECT_FALSE(ExportCodeList(list, dir.filePath(QStringLiteral("no/such/folder/x.csv")), error));
}

// Values a spreadsheet would take for formulas, and values with apostrophes of their own, come
// back from the window's own import as they were exported.
TEST_F(CADCodeListImportTest, ExportedValuesReadBackUnchanged) {
  // A value like '=A cannot be written as it stands, because that is how =A is written and the
  // import would take the apostrophe off. "- 1" has to be quoted too, as its blank would otherwise
  // end the field after the minus sign.
  const QStringList values = {QStringLiteral("-1"), QStringLiteral("+44"), QStringLiteral("=A"), QStringLiteral("@x"),
                              QStringLiteral("'=A"), QStringLiteral("''-1"), QStringLiteral("'plain"), QStringLiteral("it's"),
                              QStringLiteral("-"), QStringLiteral("'"), QStringLiteral("- 1")};
  list.Clear();
  // Each value is used as code and as description, so both columns make the round trip.
  for (const QString& v : values) list.Add(v, v);
  const QString path = dir.filePath(QStringLiteral("round.csv"));
  QString error;
  ASSERT_TRUE(ExportCodeList(list, path, error)) << error.toStdString();
  TImportSettings s;
  s.FileName = path;
  TCADCodeList back;
  ASSERT_TRUE(ImportCodeList(back, s, error)) << error.toStdString();
  ASSERT_EQ(back.Count(), int(values.size()));
  for (int i = 0; i < back.Count(); ++i) {
    EXPECT_EQ(back.Items(i)->Code(), values[i]);
    EXPECT_EQ(back.Items(i)->Description(), values[i]);
  }
  EXPECT_EQ(ExportValue(QStringLiteral("-1")), QStringLiteral("'-1")) << "kept from a spreadsheet's formulas";
  // No formula sign follows this apostrophe, so the export adds none and the import removes none.
  EXPECT_EQ(ExportValue(QStringLiteral("'plain")), QStringLiteral("'plain"));
  EXPECT_EQ(UnguardValue(QStringLiteral("'plain")), QStringLiteral("'plain"));
}

// Codes and descriptions longer than the system stores are cut at a whole character, and the
// import says how many were.
TEST_F(CADCodeListImportTest, LongValuesAreShortenedToWhatTheSystemStores) {
  const QString longCode = QString(150, QChar(0x00FC));  // 300 bytes
  // One byte and 85 euro signs of three bytes make 1 + 255 = 256, so the cut falls after the 85th.
  // The code above is cut after 128 characters of two bytes, also 256.
  const QString longDescription = QStringLiteral("a") + QString(100, QChar(0x20AC));  // 301 bytes
  TImportSettings s;
  s.FileName = write(QStringLiteral("long.csv"), (longCode + QLatin1Char(',') + longDescription + QStringLiteral("\nB,short\n")).toUtf8());
  QString error, notice;
  ASSERT_TRUE(ImportCodeList(list, s, error, &notice));
  ASSERT_EQ(list.Count(), 2);
  const QByteArray code = list.Items(0)->Code().toUtf8();
  const QByteArray description = list.Items(0)->Description().toUtf8();
  EXPECT_EQ(code.size(), kMaxCodeBytes);
  EXPECT_EQ(list.Items(0)->Code(), longCode.left(128));
  EXPECT_EQ(description.size(), 1 + 85 * 3) << "whole characters only";
  EXPECT_EQ(QString::fromUtf8(description).toUtf8(), description);
  EXPECT_EQ(list.Items(1)->Description(), QStringLiteral("short"));
  // The notice counts values, not rows: the code and the description of the first row are two.
  EXPECT_EQ(notice, QStringLiteral("2 value(s) longer than 256 bytes were shortened."));
  // The notice still holds the text of the import before, so finding it empty shows that an import
  // with nothing to shorten clears it.
  ASSERT_TRUE(ImportCodeList(list, s = TImportSettings{write(QStringLiteral("s.csv"), "A,b\n")}, error, &notice));
  EXPECT_TRUE(notice.isEmpty());
}

// The second argument is the position of the chosen file filter, counted from 1. An extension is
// added just when the file with that extension exists; a name that already has one stays as typed,
// whatever its case.
TEST(CADCodeListParse, ExtensionOfTheChosenName) {
  QTemporaryDir dir;
  // The temporary QFile creates an empty codes.csv and closes it at the end of the statement.
  QFile(dir.filePath(QStringLiteral("codes.csv"))).open(QIODevice::WriteOnly);
  const QString base = dir.filePath(QStringLiteral("codes"));
  EXPECT_EQ(CheckExtension(base, 1), base + QStringLiteral(".csv"));
  EXPECT_EQ(CheckExtension(base, 2), base) << "no codes.txt";
  EXPECT_EQ(CheckExtension(base, 3), base);
  EXPECT_EQ(CheckExtension(base + QStringLiteral(".CSV"), 1), base + QStringLiteral(".CSV"));
}

}  // namespace
