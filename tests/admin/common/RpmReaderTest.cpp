// The package reader on packages built here with rpmbuild, checked against rpm's own queries,
// and on a table of truncated and corrupted copies of them.
#include "common/RpmReader.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstring>
#include <functional>

namespace {

// Runs a tool to its end and returns its standard output. A tool that does not start, exceeds 120
// seconds, crashes or exits with a nonzero code yields a text beginning with "<failed", which
// Build tests for and which makes a comparison against Query fail with the tool's own error text
// visible.
QString RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    return QStringLiteral("<failed: %1>").arg(QString::fromLocal8Bit(p.readAllStandardError()));
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Builds two packages once for the whole suite and shares them between the tests. Tests must leave
// these files as they are; damaged variants are made from copies in memory and written under
// another name.
class RpmReader : public ::testing::Test {
 protected:
  static inline QTemporaryDir* dir = nullptr;
  // Empty when the build failed, so a test has to check the path or the bytes read from it before
  // going on.
  static inline QString noarchPackage, archPackage;

  // Writes the spec, builds a binary package from it and returns the package's path, or an empty
  // string on failure. Both the build tree and the rpm database path point into the temporary
  // folder, so the build does not depend on the machine's own database.
  static QString Build(const QString& specName, const QString& spec) {
    const QString top = dir->filePath(QStringLiteral("top"));
    QFile f(dir->filePath(specName));
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(spec.toUtf8());
    // Closing flushes the spec to disk before rpmbuild opens it.
    f.close();
    const QString out = RunTool(QStringLiteral("rpmbuild"),
                            {QStringLiteral("-bb"), QStringLiteral("--quiet"), QStringLiteral("--define"),
                             QStringLiteral("_topdir ") + top, QStringLiteral("--define"),
                             QStringLiteral("_dbpath ") + top, QStringLiteral("--define"),
                             QStringLiteral("_build_id_links none"), f.fileName()});
    // This runs in suite setup, so the failure is recorded here and the empty path stops the tests
    // that need the package.
    if (out.startsWith(QStringLiteral("<failed"))) {
      ADD_FAILURE() << out.toStdString();
      return {};
    }
    QStringList found;
    // rpmbuild sorts its results into one subfolder per architecture, and the architecture of the
    // second package depends on the machine, so every subfolder is searched.
    for (const QString& sub : QDir(top + QStringLiteral("/RPMS")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
      for (const QString& file : QDir(top + QStringLiteral("/RPMS/") + sub).entryList({QStringLiteral("*.rpm")}))
        found << top + QStringLiteral("/RPMS/") + sub + QLatin1Char('/') + file;
    // Both builds share the tree, so the second search also finds the first package. The spec name
    // up to its first dot plus a dash tells them apart: "velm-lang.spec" gives "velm-lang-", which
    // matches velm-lang-2.5.29600-7.noarch.rpm but not the velm-update package.
    for (const QString& path : found)
      if (QFileInfo(path).fileName().startsWith(specName.section(QLatin1Char('.'), 0, 0) + QLatin1Char('-')))
        return path;
    return {};
  }

  static void SetUpTestSuite() {
    dir = new QTemporaryDir;
    // This spec fills the optional tags, has a description with an empty line in it, and spreads
    // three files over three folders. The file section names the files alone, so the folders do
    // not appear in the package's file list.
    noarchPackage = Build(QStringLiteral("velm-lang.spec"), QStringLiteral(R"(Name: velm-lang
Version: 2.5.29600
Release: 7
Summary: Language pack
License: Proprietary
Group: Applications/System
Vendor: Velm Test
Packager: Build Robot
Distribution: Velm
BuildArch: noarch
%description
First line
second line

after a blank line
%install
mkdir -p %{buildroot}/opt/velm/lang/de %{buildroot}/opt/velm/lang/fr
echo de > %{buildroot}/opt/velm/lang/de/texts.txt
echo fr > %{buildroot}/opt/velm/lang/fr/texts.txt
echo x > %{buildroot}/opt/velm/lang/index
%files
/opt/velm/lang/de/texts.txt
/opt/velm/lang/fr/texts.txt
/opt/velm/lang/index
)"));
    // No vendor, packager or distribution here, which lets a test see what the reader does with
    // absent tags. Naming the folder in the file section packs the folder itself and its contents,
    // 1 + 40 = 41 entries.
    archPackage = Build(QStringLiteral("velm-update.spec"), QStringLiteral(R"(Name: velm-update
Version: 3.0
Release: 1.el
Summary: System update
License: Proprietary
Group: System
%global debug_package %{nil}
%description
Update
%install
mkdir -p %{buildroot}/opt/velm/bin
for i in $(seq 1 40); do echo $i > %{buildroot}/opt/velm/bin/tool$i; done
%files
/opt/velm/bin
)"));
  }
  static void TearDownTestSuite() {
    // Deleting the object also removes the folder with the build tree and every file the tests
    // wrote there.
    delete dir;
    dir = nullptr;
  }

  // An unreadable file gives an empty array, which the size check in the corruption test turns
  // into a failure.
  static QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The format is printed without a trailing line feed, so the result can be compared as a whole.
  static QString Query(const QString& path, const QString& format) {
    return RunTool(QStringLiteral("rpm"), {QStringLiteral("-qp"), QStringLiteral("--nosignature"), QStringLiteral("--nodigest"),
                                       QStringLiteral("--qf"), format, path});
  }
  static std::vector<std::string> QueryFiles(const QString& path) {
    std::vector<std::string> out;
    const QString list = RunTool(QStringLiteral("rpm"), {QStringLiteral("-qpl"), QStringLiteral("--nosignature"),
                                                     QStringLiteral("--nodigest"), path});
    // Output ends in a line feed, and skipping empty parts keeps that from adding an empty file
    // name.
    for (const QString& line : list.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) out.push_back(line.toStdString());
    return out;
  }
};

// Reads a big-endian number, the byte order of RPM headers. Going through uint8_t matters where
// char is signed: a byte 0x80 would otherwise widen to 0xFFFFFF80 and spoil the higher bytes. The
// caller must ensure that four bytes exist at the position.
uint32_t Get32(const QByteArray& b, qsizetype at) {
  return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) | (uint32_t(uint8_t(b[at + 2])) << 8) |
         uint32_t(uint8_t(b[at + 3]));
}
void Put32(QByteArray& b, qsizetype at, uint32_t v) {
  b[at] = char(v >> 24);
  b[at + 1] = char(v >> 16);
  b[at + 2] = char(v >> 8);
  b[at + 3] = char(v);
}

// Where the parts of a package lie, found by walking its structures the plain way.
struct Layout {
  // The signature follows the fixed 96-byte lead. All positions count from the start of the
  // package.
  qsizetype sigPos = 96, headerPos = 0, headerIndex = 0, headerStore = 0, headerEnd = 0;
  uint32_t headerCount = 0, headerDataSize = 0;
  // Returns the position of a tag's 16-byte index entry, or -1 if the tag is absent. An entry
  // holds four 32-bit numbers: tag at +0, type at +4, offset into the store at +8 and count at
  // +12. The edits further down rely on these offsets.
  qsizetype EntryOf(const QByteArray& b, uint32_t tag) const {
    for (uint32_t i = 0; i < headerCount; ++i)
      if (Get32(b, headerIndex + 16 * i) == tag) return headerIndex + 16 * i;
    return -1;
  }
};
// Does no bounds checks of its own, so it is meant for an intact package only. The test calls it
// on the good bytes before any edit.
Layout LayoutOf(const QByteArray& b) {
  Layout l;
  const uint32_t sigCount = Get32(b, l.sigPos + 8), sigData = Get32(b, l.sigPos + 12);
  // The signature is padded so that the package header starts on a multiple of 8. With 7 entries
  // and 5001 data bytes it ends at 96 + 16 + 112 + 5001 = 5225, and the header starts at 5232.
  l.headerPos = (l.sigPos + 16 + 16 * qsizetype(sigCount) + sigData + 7) & ~qsizetype(7);
  l.headerCount = Get32(b, l.headerPos + 8);
  l.headerDataSize = Get32(b, l.headerPos + 12);
  l.headerIndex = l.headerPos + 16;
  l.headerStore = l.headerIndex + 16 * qsizetype(l.headerCount);
  l.headerEnd = l.headerStore + l.headerDataSize;
  return l;
}

}  // namespace

TEST_F(RpmReader, RealPackagesMatchRpmsOwnQueries) {
  for (const QString& path : {noarchPackage, archPackage}) {
    ASSERT_FALSE(path.isEmpty());
    // A new record for each package, so a value left from the first cannot hide one that was not
    // read from the second.
    TRPM_InfoRec info;
    ASSERT_TRUE(GetRPMInfo(path.toStdString(), info));
    SCOPED_TRACE(path.toStdString());
    EXPECT_EQ(QString::fromStdString(info.name), Query(path, "%{NAME}"));
    EXPECT_EQ(QString::fromStdString(info.version), Query(path, "%{VERSION}"));
    EXPECT_EQ(QString::fromStdString(info.release), Query(path, "%{RELEASE}"));
    EXPECT_EQ(QString::fromStdString(info.arch), Query(path, "%{ARCH}"));
    EXPECT_EQ(QString::fromStdString(info.os), Query(path, "%{OS}"));
    EXPECT_EQ(QString::fromStdString(info.summary), Query(path, "%{SUMMARY}"));
    EXPECT_EQ(QString::fromStdString(info.group), Query(path, "%{GROUP}"));
    EXPECT_EQ(QString::fromStdString(info.license), Query(path, "%{LICENSE}"));
    EXPECT_EQ(QString::fromStdString(info.sourcerpm), Query(path, "%{SOURCERPM}"));
    EXPECT_EQ(QString::number(info.buildtime), Query(path, "%{BUILDTIME}"));
    // Compares the order of the files as well as their names.
    EXPECT_EQ(info.files, QueryFiles(path));
  }
  // Unlike in the loop, this one record is used for both packages on purpose, to show that a tag
  // the second lacks leaves the earlier value in place.
  TRPM_InfoRec info;
  ASSERT_TRUE(GetRPMInfo(noarchPackage.toStdString(), info));
  EXPECT_EQ(info.name, "velm-lang");
  EXPECT_EQ(info.arch, "noarch");
  EXPECT_EQ(info.vendor, "Velm Test");
  EXPECT_EQ(info.packager, "Build Robot");
  EXPECT_EQ(info.distribution, "Velm");
  // The description's line feeds come back as CR LF pairs.
  EXPECT_EQ(info.description, "First line\r\nsecond line\r\n\r\nafter a blank line");
  EXPECT_EQ(info.files.size(), 3u);

  ASSERT_TRUE(GetRPMInfo(archPackage.toStdString(), info));
  EXPECT_EQ(info.name, "velm-update");
  EXPECT_EQ(info.release, "1.el");
  EXPECT_EQ(info.vendor, "Velm Test");  // absent in this package: kept from before
  EXPECT_EQ(info.files.size(), 41u);    // the folder and its 40 files
}

// A file that does not exist is an ordinary false result, while something that exists but is no
// package raises the format error, and that includes a folder.
TEST_F(RpmReader, MissingFileIsFalseAndPlainTextIsRefused) {
  TRPM_InfoRec info;
  EXPECT_FALSE(GetRPMInfo(dir->filePath("absent.rpm").toStdString(), info));
  QFile text(dir->filePath("notes.rpm"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  // Four repeats make nearly 300 bytes, well over the 96 of a lead, so the refusal comes from the
  // content and not from the length.
  text.write(QByteArray("This is not a package, just some text that is long enough to fill a lead.\n").repeated(4));
  text.close();
  EXPECT_THROW(GetRPMInfo(text.fileName().toStdString(), info), ERPMFormatError);
  EXPECT_THROW(GetRPMInfo(dir->path().toStdString(), info), ERPMFormatError);
}

// Every kind of line break becomes one CR LF. A CR and LF next to each other, in either order,
// count as a single break, while two LFs stay two breaks. Text that already has CR LF comes out
// unchanged.
TEST(RpmText, CRtoCRLF) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},           {"a\nb", "a\r\nb"},   {"a\rb", "a\r\nb"},     {"a\r\nb", "a\r\nb"},
      {"a\n\rb", "a\r\nb"}, {"\n\n", "\r\n\r\n"}, {"a\r", "a\r\n"},      {"x\n\r\n", "x\r\n\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(CRtoCRLF(c.in), c.out) << c.in;
}

TEST_F(RpmReader, TruncatedAndCorruptedCopiesAreRefused) {
  const QByteArray good = ReadAll(noarchPackage);
  ASSERT_GT(good.size(), 200);
  const Layout l = LayoutOf(good);
  // The truncation cases use these positions, so the computed layout must lie within the file
  // first.
  ASSERT_LE(l.headerEnd, good.size());
  // A missing tag gives -1 here, and the checks below stop the test before an edit could write at
  // a wrong position.
  const qsizetype nameEntry = l.EntryOf(good, 1000);
  const qsizetype dirIndexEntry = l.EntryOf(good, 1116);
  const qsizetype baseNamesEntry = l.EntryOf(good, 1117);
  ASSERT_GT(nameEntry, 0);
  ASSERT_GT(dirIndexEntry, 0);
  ASSERT_GT(baseNamesEntry, 0);

  using Edit = std::function<void(QByteArray&)>;
  // The length is captured by value because the edit runs long after this call has returned.
  auto truncate = [](qsizetype n) { return Edit([n](QByteArray& b) { b.truncate(n); }); };
  // Each row breaks one thing. The sizes are picked to defeat careless arithmetic: a count of
  // 0xFFFFFFFF times 16 bytes wraps to 0xFFFFFFF0 in 32 bits. Others miss narrowly: three folder
  // indexes need 12 bytes, but an offset of the store size less 2 leaves only 2. Folder index 1000
  // points far beyond the three folders, and a single index cannot serve three names.
  const struct {
    const char* what;
    Edit edit;
  } cases[] = {
      {"empty file", truncate(0)},
      {"half a lead", truncate(50)},
      {"lead only", truncate(96)},
      {"signature header cut", truncate(100)},
      {"signature index cut", truncate(96 + 16 + 8)},
      {"package header cut", truncate(l.headerPos + 10)},
      {"package index cut", truncate(l.headerIndex + 16 * qsizetype(l.headerCount) / 2)},
      {"package store one byte short", truncate(l.headerEnd - 1)},
      {"lead magic", [](QByteArray& b) { b[3] = 0; }},
      {"signature type", [](QByteArray& b) { b[79] = 1; }},
      {"signature count huge", [](QByteArray& b) { Put32(b, 96 + 8, 0xFFFFFFFFu); }},
      {"signature store past the end", [](QByteArray& b) { Put32(b, 96 + 12, 0x0FFFFFFFu); }},
      {"header count past the end", [&](QByteArray& b) { Put32(b, l.headerPos + 8, 60000); }},
      {"header store size huge", [&](QByteArray& b) { Put32(b, l.headerPos + 12, 0xFFFFFFF0u); }},
      {"name offset outside the store", [&](QByteArray& b) { Put32(b, nameEntry + 8, l.headerDataSize + 1); }},
      {"name text not terminated in the store",
       [&](QByteArray& b) {
         // The name is pointed at the last byte of the store, and that byte is made nonzero, so
         // the text has no terminator before the store ends.
         b[l.headerEnd - 1] = 'X';
         Put32(b, nameEntry + 8, l.headerDataSize - 1);
       }},
      {"file name count larger than the store", [&](QByteArray& b) { Put32(b, baseNamesEntry + 12, 0x7FFFFFFFu); }},
      {"file name count runs past the store", [&](QByteArray& b) { Put32(b, baseNamesEntry + 12, l.headerDataSize - 1); }},
      {"folder indexes past the store",
       [&](QByteArray& b) { Put32(b, dirIndexEntry + 8, l.headerDataSize - 2); }},
      {"folder index out of range",
       [&](QByteArray& b) { Put32(b, l.headerStore + Get32(b, dirIndexEntry + 8), 1000); }},
      {"fewer folder indexes than names", [&](QByteArray& b) { Put32(b, dirIndexEntry + 12, 1); }},
  };
  const QString path = dir->filePath("bad.rpm");
  for (const auto& c : cases) {
    // Every case starts from the intact bytes, so damage does not add up from row to row.
    QByteArray bytes = good;
    c.edit(bytes);
    // In memory: exactly the bytes there are, so a read past them is caught by the sanitizer.
    std::vector<uint8_t> exact(bytes.begin(), bytes.end());
    RpmMemorySource memory(exact.data(), exact.size());
    TRPM_InfoRec info;
    // A marker value: a refused package must not change the caller's record, even if the fault
    // lies behind fields that could be read.
    info.name = "kept";
    EXPECT_THROW(RPM_ReadPackage(memory, info), ERPMFormatError) << c.what;
    EXPECT_EQ(info.name, "kept") << c.what;
    // And the same through the file.
    QFile f(path);
    // The same file serves all cases, and without truncation a short copy would keep the tail of a
    // longer one before it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    EXPECT_THROW(GetRPMInfo(path.toStdString(), info), ERPMFormatError) << c.what;
  }

  // Cut right after the header: the payload is never read, so the information is all there.
  QByteArray headerOnly = good.left(l.headerEnd);
  std::vector<uint8_t> exact(headerOnly.begin(), headerOnly.end());
  RpmMemorySource memory(exact.data(), exact.size());
  TRPM_InfoRec info;
  RPM_ReadPackage(memory, info);
  EXPECT_EQ(info.name, "velm-lang");
  // A listed tag of another type is skipped, not refused.
  QByteArray retyped = good;
  // Offset 4 in the entry is the type. In the RPM format 4 means a 32-bit integer, while the name
  // is stored as a string.
  Put32(retyped, nameEntry + 4, 4);
  std::vector<uint8_t> retypedBytes(retyped.begin(), retyped.end());
  RpmMemorySource retypedSource(retypedBytes.data(), retypedBytes.size());
  // The record still holds "velm-lang" from the read above. Since an unread tag keeps its old
  // value, the empty name expected below would otherwise not appear.
  info = {};
  RPM_ReadPackage(retypedSource, info);
  EXPECT_EQ(info.name, "");
  // The entries after the skipped one are still read.
  EXPECT_EQ(info.version, "2.5.29600");
}
