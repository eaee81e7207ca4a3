/*
 * Checks conversions between text and numbers, booleans, lists, formatted strings and Windows-1252
 * bytes, largely by tables of input and expected result. The Try functions report success by their
 * return value, and the table loops look at the output argument only after a success. Lists and
 * code page bytes are also converted there and back, to show that nothing is lost.
 */
#include "qtvcl/CodePage1252.h"
#include "qtvcl/TextRules.h"

#include <gtest/gtest.h>

using qtvcl::CodePage1252;
using qtvcl::TextRules;

TEST(TextRules, IntegerConversionTable) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"0", true, 0},          {"42", true, 42},           {"  -7", true, -7},     {"+5", true, 5},
      {"$1F", true, 31},       {"0x10", true, 16},         {"0X10", true, 16},     {"$FFFFFFFF", true, -1},
      {"2147483647", true, 2147483647}, {"-2147483648", true, int(-2147483647 - 1)},
      {"2147483648", false, 0}, {"12 ", false, 0},         {"", false, 0},         {"-", false, 0},
      {"1.5", false, 0},       {"abc", false, 0},          {"0x", false, 0},       {"$1FFFFFFFF", false, 0},
  };
  // Leading blanks are accepted, trailing ones are not. Hexadecimal input may use all 32 bits, so
  // $FFFFFFFF becomes -1, while decimal 2147483648 is one above the largest int and fails.
  for (const auto& c : cases) {
    // No row expects 12345, so a success that leaves the output untouched is noticed.
    int v = 12345;
    EXPECT_EQ(TextRules::TryStrToInt(QString::fromLatin1(c.text), v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
    EXPECT_EQ(TextRules::StrToIntDef(QString::fromLatin1(c.text), -99), c.ok ? c.value : -99) << c.text;
  }
  qint64 big = 0;
  // The negative range reaches one further than the positive one, so the same digits fit with a
  // minus sign and fail without it.
  EXPECT_TRUE(TextRules::TryStrToInt64(QStringLiteral("-9223372036854775808"), big));
  EXPECT_EQ(big, std::numeric_limits<qint64>::min());
  EXPECT_FALSE(TextRules::TryStrToInt64(QStringLiteral("9223372036854775808"), big));
  quint32 u = 0;
  EXPECT_TRUE(TextRules::TryStrToUInt(QStringLiteral("4294967295"), u));
  EXPECT_EQ(u, 4294967295u);
  EXPECT_FALSE(TextRules::TryStrToUInt(QStringLiteral("-1"), u));
}

TEST(TextRules, BooleanConversionTable) {
  struct Case {
    const char* text;
    bool ok;
    bool value;
  } cases[] = {{"1", true, true},     {"0", true, false},    {"-1", true, true},     {"2", true, true},
               {"true", true, true},  {"TRUE", true, true},  {"False", true, false}, {"yes", false, false},
               {"", false, false},    {"0.0", true, false}};
  // Any number is accepted, and nonzero means true; "0.0" shows that fractions are read too. Of
  // the words tried, only true and false count, in either letter case.
  for (const auto& c : cases) {
    // Starts as the opposite of the expected value, so an output that is never set fails the
    // check.
    bool v = !c.value;
    EXPECT_EQ(TextRules::TryStrToBool(QString::fromLatin1(c.text), v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  EXPECT_EQ(TextRules::BoolToStr(true), QStringLiteral("-1"));
  EXPECT_EQ(TextRules::BoolToStr(false, true), QStringLiteral("False"));
}

TEST(TextRules, CompareAndFind) {
  EXPECT_EQ(TextRules::AnsiCompareText(QStringLiteral("abc"), QStringLiteral("ABC")), 0);
  EXPECT_NE(TextRules::AnsiCompareStr(QStringLiteral("abc"), QStringLiteral("ABC")), 0);
  EXPECT_LT(TextRules::AnsiCompareStr(QStringLiteral("a"), QStringLiteral("b")), 0);
  EXPECT_GT(TextRules::CompareText(QStringLiteral("b"), QStringLiteral("A")), 0);
  const QStringList list{QStringLiteral("One"), QStringLiteral("Two")};
  EXPECT_EQ(TextRules::IndexOfText(list, QStringLiteral("two")), 1);
  EXPECT_EQ(TextRules::IndexOfText(list, QStringLiteral("three")), -1);
  // These positions count from 1, with 0 for not found, whereas IndexOfText counts from 0 and uses
  // -1.
  EXPECT_EQ(TextRules::AnsiPos(QStringLiteral("c"), QStringLiteral("abc")), 3);
  EXPECT_EQ(TextRules::AnsiPos(QStringLiteral("C"), QStringLiteral("abc")), 0);
  EXPECT_EQ(TextRules::AnsiPosText(QStringLiteral("C"), QStringLiteral("abc")), 3);
  EXPECT_EQ(TextRules::Trim(QStringLiteral(" \t x y \r\n")), QStringLiteral("x y"));
}

TEST(TextRules, CommaTextRoundTrip) {
  const QStringList items{QStringLiteral("a"), QStringLiteral("b c"), QString(), QStringLiteral("d,e"),
                          QStringLiteral("say \"hi\"")};
  const QString text = TextRules::CommaText(items);
  // Blanks, commas and quotes force an item into quotes, and inner quotes are doubled. The empty
  // item is written as "" so that it survives the way back.
  EXPECT_EQ(text, QStringLiteral("a,\"b c\",\"\",\"d,e\",\"say \"\"hi\"\"\""));
  EXPECT_EQ(TextRules::FromCommaText(text), items);
  EXPECT_EQ(TextRules::FromCommaText(QStringLiteral("1,2,-1")), (QStringList{"1", "2", "-1"}));
  // An unquoted blank separates items just as a comma does, which is why "b c" had to be quoted
  // above.
  EXPECT_EQ(TextRules::FromCommaText(QStringLiteral("a b")), (QStringList{"a", "b"}));
  // Empty text means no items, not one empty item.
  EXPECT_EQ(TextRules::FromCommaText(QString()), QStringList());
  EXPECT_EQ(TextRules::SplitStrict(QStringLiteral("a,,b")), (QStringList{"a", "", "b"}));
}

TEST(TextRules, FormatTable) {
  struct Case {
    QString format;
    QVariantList args;
    QString expected;
  } cases[] = {
      {"%s is %d", {QStringLiteral("x"), 5}, "x is 5"},
      {"%%%.3d", {34}, "%034"},
      {"%.2d:%.2d", {5, 7}, "05:07"},
      {"[%s - %s]", {QStringLiteral("1.2.3.4"), QStringLiteral("5.6.7.8")}, "[1.2.3.4 - 5.6.7.8]"},
      {"%.4x%.4x", {9, 1252}, "000904E4"},
      {"%5s|%-3d|", {QStringLiteral("ab"), 7}, "   ab|7  |"},
      {"%s %s", {QStringLiteral("only")}, "only "},
      {"%u", {QVariant::fromValue<qulonglong>(4294967295u)}, "4294967295"},
      {"%.1f", {1.5}, "1.5"},
  };
  // A precision pads numbers with zeros: after the literal percent sign, 34 with .3 gives 034, and
  // 1252 as .4x gives 04E4. A missing argument is replaced by empty text.
  for (const auto& c : cases) EXPECT_EQ(TextRules::Format(c.format, c.args), c.expected) << c.format.toStdString();
}

TEST(CodePage1252, RoundTripAndUnmappable) {
  QByteArray all;
  // Windows-1252 leaves a few byte values unassigned, but all 256 have to survive the round trip.
  for (int b = 0; b < 256; ++b) all += char(b);
  const QString text = CodePage1252::ToUnicode(all);
  ASSERT_EQ(text.size(), 256);
  EXPECT_EQ(text[0x80], QChar(0x20AC));
  EXPECT_EQ(text[0xE4], QChar(0xE4));
  EXPECT_EQ(CodePage1252::FromUnicode(text), all);
  EXPECT_EQ(CodePage1252::FromUnicode(QStringLiteral("a\u4E2Db")), QByteArray("a?b"));
  // This character takes two UTF-16 units but yields a single question mark.
  EXPECT_EQ(CodePage1252::FromUnicode(QString::fromUcs4(U"\U0001F600")), QByteArray("?"));
  // Lone surrogates are a '?' each; a pair is one.
  const char16_t mixed[] = {u'a', 0xE9, 0x20AC, 0xD800, u'x', 0xDC00, 0xD83D, 0xDE00, u'z'};
  // 0xD800 and 0xDC00 have no partner and give one mark each, while 0xD83D with 0xDE00 is a pair
  // and gives one, so nine units become eight bytes.
  EXPECT_EQ(CodePage1252::FromUnicode(QString(reinterpret_cast<const QChar*>(mixed), 9)),
            QByteArray("a\xE9\x80?x??z"));
  EXPECT_TRUE(CodePage1252::FromUnicode(QString()).isEmpty());
  // Into a caller's buffer: the same bytes, and how many.
  char buffer[16];
  // No unit yields more than one byte, so 16 bytes are enough for nine units. The result is the
  // number of bytes written, and it is needed because the text is taken by length.
  const qsizetype n = CodePage1252::FromUnicode(QStringView(reinterpret_cast<const QChar*>(mixed), 9), buffer);
  EXPECT_EQ(QByteArray(buffer, n), QByteArray("a\xE9\x80?x??z"));
}
