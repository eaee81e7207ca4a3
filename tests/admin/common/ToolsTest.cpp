/*
 * Checks the general helpers: version and mask comparison, text and list conversion, durations,
 * temporary files, and enabling or locking whole trees of widgets. Many of the tests walk a table
 * of inputs and expected results, so a new edge case is usually one more row. Helpers that take a
 * string or list by reference change it in place, and the tests look at both the return value and
 * what is left behind. Tests that change the default locale set it again before they end, because
 * it holds for the whole process.
 */
#include "common/Tools.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTime>
#include <QVBoxLayout>
#include "ScopedEnv.h"

TEST(Tools, VersionComparisonTable) {
  // Parts are compared as numbers, which puts 2.10 after 2.9. A missing part counts as 0, so "2.5"
  // equals "2.5.0" and an empty version equals "0". A part that is no number also counts as 0.
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {{"2.5.29600", "2.5.29600", 0}, {"2.4.99999", "2.5.29600", -1}, {"", "0", 0},
               {"2.5", "2.5.0", 0},           {"2.10", "2.9", 1},             {"2.x.1", "2.0.1", 0},
               {"3", "2.99.99", 1},           {"", "2.5.29600", -1}};
  for (const auto& c : cases) {
    const int r = CompareVersion(QString::fromLatin1(c.a), QString::fromLatin1(c.b));
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
  // The part is cut off the string together with its dot, so repeated calls walk through a
  // version.
  QString v = QStringLiteral("12.3");
  EXPECT_EQ(GetNextVerPart(v), 12);
  EXPECT_EQ(v, QStringLiteral("3"));
}

TEST(Tools, TextHelpers) {
  EXPECT_EQ(ReplaceCharacters(QStringLiteral("3,0,1,2"), {','}, QLatin1Char('.')), QStringLiteral("3.0.1.2"));
  // Leading blanks are dropped even when there is no character to replace.
  EXPECT_EQ(ReplaceCharacters(QStringLiteral("  x y"), {}, QLatin1Char('.')), QStringLiteral("x y"));
  // The set holds 8-bit codes: 0x80 is the euro sign in Windows-1252, so that sign is replaced.
  // The Chinese character has no code there and passes unchanged.
  EXPECT_EQ(ReplaceCharacters(QStringLiteral("a\u20ACb\u4E2D"), {0x80}, QLatin1Char('_')), QStringLiteral("a_b\u4E2D"));
  QString t;
  ConcatenateStr(t, QStringLiteral("a"), QLatin1Char(';'));
  EXPECT_EQ(t, QStringLiteral("a"));
  // Adding an empty text adds no separator either; otherwise the result would be "a;;b".
  ConcatenateStr(t, QString(), QLatin1Char(';'));
  ConcatenateStr(t, QStringLiteral("b"), QLatin1Char(';'));
  EXPECT_EQ(t, QStringLiteral("a;b"));
  QString e = QStringLiteral(",,a");
  // With the first flag set, the separators in front are skipped and do not yield empty values, so
  // ",,a" gives "a" at once and leaves nothing.
  EXPECT_EQ(ExtractVal(e, QLatin1Char(','), true, false), QStringLiteral("a"));
  EXPECT_TRUE(e.isEmpty());
  e = QStringLiteral(" x , y");
  // The second flag trims the value that is returned, but the rest of the string keeps its leading
  // blank.
  EXPECT_EQ(ExtractVal(e, QLatin1Char(','), false, true), QStringLiteral("x"));
  EXPECT_EQ(e, QStringLiteral(" y"));
  EXPECT_EQ(IntToStrWithLeadingZeros(42, 5), QStringLiteral("00042"));
  // The width is a minimum: a number with more digits is not cut.
  EXPECT_EQ(IntToStrWithLeadingZeros(123456, 3), QStringLiteral("123456"));
  int counter = 4;
  EXPECT_EQ(PostfixInc(counter), 4);
  EXPECT_EQ(counter, 5);
  // Each UTF-8 byte of the result is held as a character of its own, so one letter becomes two.
  EXPECT_EQ(ConvertToUtf8(QStringLiteral("\u00E4")), QStringLiteral("\u00C3\u00A4"));
  EXPECT_EQ(MStrDup(QStringLiteral("h\u00E9")), QByteArray("h\xE9"));
  EXPECT_EQ(RawByteStringToWideString(QByteArray("\x80")), QStringLiteral("\u20AC"));
  // The year goes together with the separator beside it, whether it stands first or last. A format
  // of nothing but the year ends up empty.
  EXPECT_EQ(GetDateFormatWOYear(QStringLiteral("M/d/yyyy")), QStringLiteral("M/d"));
  EXPECT_EQ(GetDateFormatWOYear(QStringLiteral("yyyy-MM-dd")), QStringLiteral("MM-dd"));
  EXPECT_EQ(GetDateFormatWOYear(QStringLiteral("dd.MM.yyyy")), QStringLiteral("dd.MM"));
  EXPECT_EQ(GetDateFormatWOYear(QStringLiteral("yyyy")), QString());
  EXPECT_EQ(IndexInStringArray({"ABC"}, QStringLiteral("abc")), -1);
  EXPECT_EQ(IndexInStringArrayDef({"ABC", "x"}, QStringLiteral("x"), 9), 1);
  // The Def forms return the caller's own value on a miss, here 9, where the plain form gives -1.
  EXPECT_EQ(IndexInIntegerArrayDef({1, 2}, 3, 9), 9);
}

// The time pickers show a 12-hour locale's times with the AM/PM marker, a 24-hour one's without.
TEST(Tools, TimePickerFormatFollowsTheLocalesClock) {
  const QLocale saved;
  struct Case {
    const char* locale;
    const char* shown;
  } cases[] = {{"en_US", "03:30 PM"}, {"de_DE", "15:30"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    QLocale::setDefault(QLocale(QLatin1String(c.locale)));
    // An afternoon time is used because 15:30 and 03:30 tell the two clocks apart.
    EXPECT_EQ(QTime(15, 30).toString(GetTimeFormatForTimePicker()), QLatin1String(c.shown));
  }
  QLocale::setDefault(saved);
}

TEST(Tools, UnixTextAndLists) {
  qtvcl::StringList l;
  UnixText2Strings(l, QStringLiteral("a\nb"));
  EXPECT_EQ(l.Texts(), (QStringList{"a", "b"}));
  UnixText2Strings(l, QStringLiteral("a\r\nb"));
  EXPECT_EQ(l.Texts(), (QStringList{"a", "", "b"}));  // the carriage return is doubled
  l.SetText(QStringLiteral("x\r\ny"));
  // Each line ends in a line feed, the last one included.
  EXPECT_EQ(Strings2UnixText(l), QStringLiteral("x\ny\n"));
  GetArrayValuesWithIdsRevert({"a", "b", "c"}, l);
  EXPECT_EQ(l.Texts(), (QStringList{"c", "b", "a"}));
  // The number beside a text is its index in the source array, so "c", now first, carries 2.
  EXPECT_EQ(l.Objects(0), 2);
  // The last argument lists the indexes to leave out. What remains keeps its source index: "c"
  // moves to row 1 but still carries 2.
  GetFilteredArrayValuesWithIds({"a", "b", "c"}, l, {1});
  EXPECT_EQ(l.Texts(), (QStringList{"a", "c"}));
  EXPECT_EQ(l.Objects(1), 2);
  GetNameValuePairs({{"x", 7}}, l);
  EXPECT_EQ(l.Objects(0), 7);
  // 694861 is 604800 + 86400 + 3600 + 60 + 1, one of every unit. Units of zero are left out and
  // each unit printed is followed by a blank, so 0 seconds gives an empty text.
  GetArraySecondsValues({90, 3600, 0, 694861}, l);
  EXPECT_EQ(l.Texts(), (QStringList{"1 minute 30 seconds ", "1 hour ", "", "1 week 1 day 1 hour 1 minute 1 second "}));
  QLocale::setDefault(QLocale::c());
  GetArrayMSecValues({1500, 2000}, l, false);
  EXPECT_EQ(l.Texts(), (QStringList{"1.5 seconds", "2 seconds"}));
  GetArrayMSecValues({1500}, l, true);
  EXPECT_EQ(l.Texts(), QStringList{"1500 ms"});
  // This locale would group thousands as "1,500"; the list must show the number without the comma.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  GetArrayMSecValues({1500000}, l, false);
  EXPECT_EQ(l.Texts(), QStringList{"1500 seconds"});
  QLocale::setDefault(QLocale::c());
}

TEST(Tools, NumbersShownWithTheDecimalSeparatorOnly) {
  struct Case {
    QLocale locale;
    const char* text;
  };
  // The value has seven digits before the decimal point, so a group separator that slipped through
  // would be seen. The decimal sign still follows the locale.
  const Case cases[] = {
      {QLocale::c(), "1234567.5"},
      {QLocale(QLocale::English, QLocale::UnitedStates), "1234567.5"},
      {QLocale(QLocale::German, QLocale::Germany), "1234567,5"},
      {QLocale(QLocale::French, QLocale::France), "1234567,5"},
  };
  for (const Case& c : cases) {
    QLocale::setDefault(c.locale);
    const QLocale shown = LocaleWithoutGroupSeparator();
    EXPECT_EQ(shown.toString(1234567.5, 'f', 1), QLatin1String(c.text)) << c.locale.name().toStdString();
    EXPECT_EQ(shown.decimalPoint(), c.locale.decimalPoint());
  }
  QLocale::setDefault(QLocale::c());
}

TEST(Tools, MaskMatchingTable) {
  struct Case {
    const char* text;
    const char* mask;
    bool fileMode;
    bool match;
  } cases[] = {
      {"abc", "a?c", false, true},          {"notes.txt", "*.txt", true, true},  {"abab", "*ab", false, false},
      {"", "", false, true},                {"x", "*", false, true},             {"a.b", "*.*", false, true},
      {"ab", "*.*", false, false},          {"README", "readme", true, true},    {"README", "readme", false, false},
      {"xxabcxx", "abc", false, true},      {"ab", "a?c", false, false},         {"abc", "", false, true},  {"abc", "", true, false},
      {"abcd", "a*d", false, true},         {"abcd", "a*c", false, false},       {"a", "??", false, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StrCompareByMask(QString::fromLatin1(c.text), QString::fromLatin1(c.mask), c.fileMode), c.match)
        << c.text << " / " << c.mask;
}

TEST(Tools, DurationsTable) {
  // A start in UTC keeps daylight saving changes out of the differences.
  const QDateTime start(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC);
  EXPECT_EQ(DurationAsStr(start, start.addSecs(86400 + 2 * 3600 + 3 * 60 + 4), QLatin1Char(':'), false),
            QStringLiteral("1 day 02:03:04"));
  // 307 seconds are 5 * 60 + 7. Zero hours are left out unless the last argument asks for them, as
  // in the next check.
  EXPECT_EQ(DurationAsStr(start, start.addSecs(307), QLatin1Char(':'), false), QStringLiteral("05:07"));
  EXPECT_EQ(DurationAsStr(start, start.addSecs(307), QLatin1Char(':'), true), QStringLiteral("00:05:07"));
  EXPECT_EQ(DurationAsStr(start, start.addDays(3), QLatin1Char(':'), false), QStringLiteral("3 days 00:00"));
  EXPECT_EQ(SecondsToStr(3661, QLatin1Char(':')), QStringLiteral("01:01:01"));
  // Hours are not carried over into days: 90061 = 25 * 3600 + 61 reads 25:01:01.
  EXPECT_EQ(SecondsToStrHMS(90061, QLatin1Char(':')), QStringLiteral("25:01:01"));
  // Each unit is preceded by a blank. When something is left below a full day, both hours and
  // minutes are printed even if one is zero: 1445 = 1440 + 5 gives "0 hour 5 minutes". An exact
  // 1440 shows the day alone, and zero takes the singular.
  struct M {
    quint64 minutes;
    const char* text;
  } minutes[] = {{1500, " 1 day 1 hour 0 minute"}, {65, " 1 hour 5 minutes"}, {1445, " 1 day 0 hour 5 minutes"},
                 {1440, " 1 day"},                 {0, ""},                   {2 * 1440 + 120 + 1, " 2 days 2 hours 1 minute"}};
  for (const auto& m : minutes) EXPECT_EQ(MinutesToFormattedString(m.minutes), QString::fromLatin1(m.text)) << m.minutes;
  quint64 w, d, h, mi, s;
  SplitSecondsDaysWeeks(694861, w, d, h, mi, s);
  EXPECT_EQ(w, 1u);
  EXPECT_EQ(d, 1u);
  EXPECT_EQ(h, 1u);
}

TEST(Tools, IntegerList) {
  TIntegerList l;
  l.AddInteger(3);
  l.AddInteger(1);
  l.AddInteger(2);
  l.SortList();
  EXPECT_EQ(l.IntItems(0), 1);
  EXPECT_EQ(l.IndexOfInteger(3), 2);
  TIntegerList c;
  c.AddInteger(9);
  // The list called on is the source and the argument the target. The 9 it held is replaced, which
  // leaves 3 items and not 4.
  l.Clone(c);
  EXPECT_EQ(c.Count(), 3);
}

TEST(Tools, FilesAndTemp) {
  QTemporaryDir dir;
  std::optional<ScopedEnv> cache;
  // The temporary folder is derived from this variable, so it has to be set before the first call
  // that asks for the folder.
  cache.emplace("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toStdString());
  const QString folder = GetVelmLocalAppTempFolder();
  EXPECT_TRUE(folder.startsWith(dir.path()));
  EXPECT_TRUE(folder.endsWith(QStringLiteral("Vedavo/Velm Administrator/Temp/")));
  EXPECT_TRUE(QDir(folder).exists());
  // The plain name is given while it is free. Once the file is written below, the next call for
  // the same name has to return a different one, formed by adding to the end.
  const QString first = GetLocalTempFileName(QStringLiteral("export.csv"));
  EXPECT_EQ(first, folder + QStringLiteral("export.csv"));
  WriteAllText(QStringLiteral("caf\u00E9"), first);
  QFile f(first);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The text is written in an 8-bit encoding, one byte for the accented letter.
  EXPECT_EQ(f.readAll(), QByteArray("caf\xE9"));
  const QString second = GetLocalTempFileName(QStringLiteral("export.csv"));
  EXPECT_NE(second, first);
  EXPECT_TRUE(second.startsWith(folder + QStringLiteral("export.csv")));
  qtvcl::StringList found;
  EXPECT_TRUE(FindFiles(folder + QStringLiteral("*.csv"), found));
  EXPECT_EQ(found.Count(), 1);
  EXPECT_FALSE(FindFiles(folder + QStringLiteral("*.none"), found));
  // Missing folders are not created for the caller; the failure arrives as an exception.
  EXPECT_THROW(WriteAllText(QStringLiteral("x"), dir.filePath(QStringLiteral("no/such/file"))), EInOutError);
  cache.reset();
}

TEST(Tools, EnablingAndReadOnlyTrees) {
  QWidget form;
  auto* panel = new QWidget(&form);
  auto* edit = new QLineEdit(panel);
  auto* combo = new QComboBox(panel);
  auto* check = new QCheckBox(panel);
  auto* spin = new QSpinBox(panel);
  auto* label = new QLabel(panel);
  EnableWinControl(panel, false);
  EXPECT_FALSE(edit->isEnabled());
  EXPECT_FALSE(label->isEnabled());
  EXPECT_TRUE(IsControlColorAdjustable(edit));
  EXPECT_FALSE(IsControlColorAdjustable(label));
  // A disabled edit takes on the background of its panel, so that it looks switched off.
  EXPECT_EQ(edit->palette().color(QPalette::Base), panel->palette().color(QPalette::Window));
  EnableWinControl(panel, true);
  EXPECT_TRUE(edit->isEnabled());
  // Exclusions are given by class, through the meta object. The edit is not among them and is
  // disabled as before.
  EnableWinControlExcl(panel, false, {&QLabel::staticMetaObject});
  EXPECT_FALSE(edit->isEnabled());
  EnableWinControl(panel, true);
  // Edits and spin boxes have a read-only mode of their own. Combo boxes and check boxes have none
  // in Qt, so they are disabled instead.
  SetReadOnly(&form);
  EXPECT_TRUE(edit->isReadOnly());
  EXPECT_TRUE(spin->isReadOnly());
  EXPECT_FALSE(combo->isEnabled());
  EXPECT_FALSE(check->isEnabled());
  SetReadOnly(&form, false);
  EXPECT_FALSE(edit->isReadOnly());
  EXPECT_TRUE(combo->isEnabled());
  QString text = QStringLiteral("  trimmed ");
  // The flag gives the direction: true writes the text into the control, false reads it back. The
  // blanks at both ends are lost on the round trip.
  SyncControl(edit, text, true);
  SyncControl(edit, text, false);
  EXPECT_EQ(text, QStringLiteral("trimmed"));
  SetHintText(edit, false, QStringLiteral("hint"));
  EXPECT_TRUE(edit->toolTip().isEmpty());
}
