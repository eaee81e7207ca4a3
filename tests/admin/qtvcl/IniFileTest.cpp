/*
 * Compares what IniFile reads and writes with the exact bytes on disk. Every test has a temporary
 * directory of its own; writeRaw and readRaw go around IniFile, so that line order, spelling and
 * line ends can be checked. Sections and keys are matched without regard to letter case, a write
 * touches only the lines concerned, and a refused write throws EIniFileException. The last test
 * lets two helper processes write to one file at the same time.
 */
#include "qtvcl/IniFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

using qtvcl::EIniFileException;
using qtvcl::IniFile;

namespace {
class IniFileTest : public ::testing::Test {
protected:
  QTemporaryDir dir;
  QString path() const { return dir.filePath(QStringLiteral("velmadmin.ini")); }
  // A failed ASSERT leaves only this helper, not the test that called it.
  void writeRaw(const QByteArray& text) {
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  // A file that cannot be opened gives the same empty result as an empty file, so tests for
  // absence use QFile::exists instead.
  QByteArray readRaw() {
    QFile f(path());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};
}  // namespace

TEST_F(IniFileTest, ReadingRulesTable) {
  writeRaw("[Options]\r\nName=Velm\r\nSpaced = a, \"b\" ;c \r\nHex=$1F\r\nHex2=0x10\r\nBad=12x\r\n"
           "True=true\r\nMinus=-1\r\nZero=0\r\nEmpty=\r\n;Comment=1\r\n[Other]\r\nName=Other\r\n");
  IniFile ini(path());
  struct Case {
    const char* section;
    const char* key;
    QString expected;
  } strings[] = {
      {"Options", "Name", "Velm"},      {"OPTIONS", "name", "Velm"},    {"options", "Spaced", " a, \"b\" ;c "},
      {"Options", "Empty", ""},         {"Options", "Missing", "def"},  {"Nowhere", "Name", "def"},
      {"Other", "Name", "Other"},       {"Options", ";Comment", "def"},
  };
  // In "Spaced = a" the blank before the sign is not part of the key, while the value keeps its
  // blanks, quotes and semicolon. An empty value counts as present and yields "", not the default,
  // and a line that starts with a semicolon is no key.
  for (const auto& c : strings)
    EXPECT_EQ(ini.ReadString(QString::fromLatin1(c.section), QString::fromLatin1(c.key), QStringLiteral("def")), c.expected)
        << c.section << "/" << c.key;
  struct IntCase {
    const char* key;
    int expected;
  } ints[] = {{"Hex", 31}, {"Hex2", 16}, {"Bad", -5}, {"Minus", -1}, {"Empty", -5}, {"Missing", -5}, {"True", -5}};
  // A $ or 0x prefix means hexadecimal: $1F is 16 + 15 = 31. Text that is not a number as a whole,
  // such as 12x or an empty value, gives the default -5.
  for (const auto& c : ints) EXPECT_EQ(ini.ReadInteger(QStringLiteral("Options"), QString::fromLatin1(c.key), -5), c.expected) << c.key;
  struct BoolCase {
    const char* key;
    bool def;
    bool expected;
  } bools[] = {{"Minus", false, true},  {"Zero", true, false},   {"Missing", true, true},
               {"Missing", false, false}, {"Bad", true, true},  {"True", false, false}};
  // Booleans are read as numbers: -1 is true and 0 is false. The word "true" is not a number, so
  // the default false comes back.
  for (const auto& c : bools) EXPECT_EQ(ini.ReadBool(QStringLiteral("Options"), QString::fromLatin1(c.key), c.def), c.expected) << c.key;
  EXPECT_EQ(ini.ReadSections(), (QStringList{"Options", "Other"}));
  EXPECT_TRUE(ini.ValueExists(QStringLiteral("options"), QStringLiteral("EMPTY")));
  EXPECT_FALSE(ini.ValueExists(QStringLiteral("options"), QStringLiteral("Comment")));
}

TEST_F(IniFileTest, MissingFileGivesDefaultsAndFirstWriteCreatesIt) {
  IniFile ini(path());
  EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("x")), QStringLiteral("x"));
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("B"), -1), -1);
  EXPECT_TRUE(ini.ReadSections().isEmpty());
  EXPECT_FALSE(QFile::exists(path()));
  // Erasing from a file that does not exist is silently accepted and must not create it.
  ini.EraseSection(QStringLiteral("A"));
  ini.DeleteKey(QStringLiteral("A"), QStringLiteral("B"));
  EXPECT_FALSE(QFile::exists(path()));
  ini.WriteInteger(QStringLiteral("A"), QStringLiteral("B"), 7);
  EXPECT_EQ(readRaw(), QByteArray("[A]\nB=7\n"));
}

TEST_F(IniFileTest, WritesKeepOrderSpellingAndOtherLines) {
  writeRaw("; header comment\n[TfrmUsers]\nLeft=1\nTop=2\n\n[Options]\nLang=en\n");
  IniFile ini(path());
  ini.WriteInteger(QStringLiteral("TFRMUSERS"), QStringLiteral("left"), 10);
  // The new key goes directly after the last key of its section, before the blank line. The header
  // keeps the spelling it has in the file, whatever the caller writes.
  ini.WriteInteger(QStringLiteral("tfrmusers"), QStringLiteral("Width"), 300);
  // The value is stored as it stands; backslashes, percent signs, semicolons and quotes get no
  // escaping.
  ini.WriteString(QStringLiteral("New"), QStringLiteral("Path"), QStringLiteral("C:\\x\\%TEMP%;\"q\""));
  ini.WriteBool(QStringLiteral("Options"), QStringLiteral("Flag"), true);
  EXPECT_EQ(readRaw(), QByteArray("; header comment\n[TfrmUsers]\nLeft=10\nTop=2\nWidth=300\n\n[Options]\nLang=en\n"
                                  "Flag=1\n[New]\nPath=C:\\x\\%TEMP%;\"q\"\n"));
  EXPECT_EQ(ini.ReadString(QStringLiteral("new"), QStringLiteral("path"), QString()), QStringLiteral("C:\\x\\%TEMP%;\"q\""));
  EXPECT_EQ(ini.ReadSection(QStringLiteral("TfrmUsers")), (QStringList{"Left", "Top", "Width"}));
  ini.DeleteKey(QStringLiteral("tfrmusers"), QStringLiteral("TOP"));
  // The header goes along with Lang and Flag, but the blank line above it stays.
  ini.EraseSection(QStringLiteral("options"));
  EXPECT_EQ(readRaw(), QByteArray("; header comment\n[TfrmUsers]\nLeft=10\nWidth=300\n\n[New]\nPath=C:\\x\\%TEMP%;\"q\"\n"));
}

TEST_F(IniFileTest, UnicodeValuesRoundTrip) {
  IniFile ini(path());
  const QString v = QStringLiteral("Jürgen Ω 電話");
  ini.WriteString(QStringLiteral("Login History"), QStringLiteral("name0"), v);
  EXPECT_EQ(ini.ReadString(QStringLiteral("login history"), QStringLiteral("NAME0"), QString()), v);
}

TEST_F(IniFileTest, RefusedWriteRaisesAndLeavesFileAlone) {
  IniFile missingDir(dir.filePath(QStringLiteral("no/such/dir/velmadmin.ini")));
  EXPECT_THROW(missingDir.WriteString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")), EIniFileException);
  IniFile ini(path());
  // A line break would split the entry into two lines, and an equals sign in the key would read
  // back as key "x" with value "y=1". Both are refused before the file is created.
  EXPECT_THROW(ini.WriteString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("two\nlines")), EIniFileException);
  EXPECT_THROW(ini.WriteString(QStringLiteral("A"), QStringLiteral("x=y"), QStringLiteral("1")), EIniFileException);
  EXPECT_FALSE(QFile::exists(path()));
  // Root is not bound by these permissions, so the write would succeed.
  if (::geteuid() != 0) {
    ini.WriteString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("1"));
    // Directory and file both lose write permission, so neither replacing the file nor writing in
    // place can succeed.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
    QFile::setPermissions(path(), QFile::ReadOwner);
    EXPECT_THROW(ini.WriteString(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("2")), EIniFileException);
    // The directory has to be writable again for QTemporaryDir to remove its contents.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("B"), QString()), QStringLiteral("1"));
  }
}

TEST_F(IniFileTest, TwoProcessesWritingTheSameFileLoseNothing) {
  constexpr int kCount = 150;
  QProcess a, b;
  const QString helper = QStringLiteral(VELM_INI_WRITER_HELPER);
  // Both processes are started before either is waited for, so that their writes overlap.
  a.start(helper, {path(), QStringLiteral("a"), QString::number(kCount)});
  b.start(helper, {path(), QStringLiteral("b"), QString::number(kCount)});
  ASSERT_TRUE(a.waitForFinished(60000));
  ASSERT_TRUE(b.waitForFinished(60000));
  ASSERT_EQ(a.exitCode(), 0) << a.readAllStandardError().constData();
  ASSERT_EQ(b.exitCode(), 0) << b.readAllStandardError().constData();
  IniFile ini(path());
  const QStringList keys = ini.ReadSection(QStringLiteral("Shared"));
  // Each write reads and rewrites the file. If one process saved a stale copy, keys of the other
  // would vanish and the count would fall below 2 * 150 = 300.
  EXPECT_EQ(keys.size(), 2 * kCount);
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Shared"), QStringLiteral("a_%1").arg(i), -1), i);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Shared"), QStringLiteral("b_%1").arg(i), -1), i);
  }
  // Both processes may find the file without the section, yet it must be created only once.
  EXPECT_EQ(ini.ReadSections(), QStringList{QStringLiteral("Shared")});
}
