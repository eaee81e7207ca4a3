#include "common/FileVersionInfo.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>

namespace {

const QString kFixture = QStringLiteral(VERSION_FIXTURE);

QString write_file(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
  const QString path = dir.filePath(QString::fromLatin1(name));
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  return path;
}

}  // namespace

TEST(FileVersionInfo, ItemsOfAFileWithAVersionNote) {
  struct Case {
    TFileHeaderItem item;
    const char* key;
    const char* value;
  } cases[] = {
      {fviProductVersion, "ProductVersion", "14.0.6"},
      {fvIFileVersion, "FileVersion", "14.0.6.120"},
      {fviDPIntfVersion, "Device Plugin Interface", "8"},
      {fviBuildHost, "Build Host", "ci"},
      {fviCopyright, "LegalCopyright", "N/A"},
      {fviMinDPIntfVersion, "Min DP Interface", "N/A"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileHeaderItemKey(c.item), QString::fromLatin1(c.key));
    EXPECT_EQ(FileVersionItem(kFixture, c.item), QString::fromLatin1(c.value)) << c.key;
  }
  EXPECT_EQ(GetProductVersion2(kFixture), QStringLiteral("14.0.6"));
  EXPECT_EQ(GetFileVersion(kFixture), QStringLiteral("14.0.6.120"));
  EXPECT_EQ(GetFileVersionItem(kFixture, QStringLiteral("productversion")), QStringLiteral("N/A"));
}

TEST(FileVersionInfo, FixedBlockPacksTheVersionParts) {
  const TFixedFileInfo info = GetFixedFileInfo(kFixture);
  EXPECT_EQ(info.dwFileVersionMS, (14u << 16) | 0u);
  EXPECT_EQ(info.dwFileVersionLS, (6u << 16) | 120u);
  EXPECT_EQ(info.dwProductVersionMS, (14u << 16) | 0u);
  EXPECT_EQ(info.dwProductVersionLS, (6u << 16) | 0u);
}

TEST(FileVersionInfo, FilesWithoutUsableVersionNoteGiveNA) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile fixture(kFixture);
  ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
  const QByteArray elf = fixture.readAll();

  QByteArray bad_sections = elf;  // section table pointing past the end of the file
  const quint64 far = 0x7FFFFFFFFFFFull;
  std::memcpy(bad_sections.data() + 0x28, &far, sizeof far);

  const QString paths[] = {
      dir.filePath(QStringLiteral("missing.so")),
      write_file(dir, "empty.so", QByteArray()),
      write_file(dir, "text.so", QByteArray("not an ELF file at all")),
      write_file(dir, "truncated.so", elf.left(elf.size() / 2)),
      write_file(dir, "bad-sections.so", bad_sections),
      QStringLiteral("/proc/self/exe"),  // an ELF file without the note
  };
  for (const QString& p : paths) {
    EXPECT_EQ(GetProductVersion2(p), QStringLiteral("N/A")) << p.toStdString();
    const TFixedFileInfo info = GetFixedFileInfo(p);
    EXPECT_EQ(info.dwFileVersionMS | info.dwFileVersionLS | info.dwProductVersionMS |
                  info.dwProductVersionLS,
              0u)
        << p.toStdString();
  }
}
