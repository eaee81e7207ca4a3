// The per-user files of the program and of its library: the library's values file and the
// program's hand-over records share one settings folder, whichever comes first, and a values
// file left at the folder's path by an older build moves into the folder with its values.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <string>

#include "core/CredentialHandOver.h"
#include "uilib/LogServMgr.h"
#include "uilib/UserRegistry.h"

namespace {

// A fresh $XDG_CONFIG_HOME for one case; the previous value comes back afterwards.
class ConfigHome {
 public:
  ConfigHome() : before_(qgetenv("XDG_CONFIG_HOME")), had_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.path()));
  }
  ~ConfigHome() {
    if (had_) qputenv("XDG_CONFIG_HOME", before_);
    else qunsetenv("XDG_CONFIG_HOME");
  }
  QString path(const QString& rel) const { return dir_.filePath(rel); }

 private:
  QTemporaryDir dir_;
  QByteArray before_;
  bool had_;
};

const QString kProgramFolder = QStringLiteral("Vedavo/VelmAdmin");
const char* const kKey = LogServMgr::kRegistryKey;
const QString kRecord = PathToKeyName(QStringLiteral("/opt/velm/bin/VelmAdmin"));

bool handOverWorks() {
  if (!WriteSUPToRegistry(kRecord, QStringLiteral("10.1.2.3"), QStringLiteral("admin"), QStringLiteral("pw")))
    return false;
  QString a, u, p;
  int instance = 0;
  bool utc = false;
  QDateTime t;
  return ReadSUPFromRegistry(kRecord, a, u, instance, utc, t, p) && a == QStringLiteral("10.1.2.3") &&
         p == QStringLiteral("pw");
}

std::uint32_t readValue(const char* name) {
  std::uint32_t v = 0;
  return UserRegistry(kKey).read_dword(name, &v) ? v : 0xFFFFFFFFu;
}

mode_t modeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

}  // namespace

TEST(PerUserFiles, LibraryValuesAndHandOverRecordsLiveSideBySideInEitherOrder) {
  for (bool valuesFirst : {true, false}) {
    SCOPED_TRACE(valuesFirst ? "library values first" : "hand-over record first");
    ConfigHome home;
    if (valuesFirst) ASSERT_TRUE(UserRegistry(kKey).write_dword("last_syslog_message_id_10.1.2.3", 17));
    EXPECT_TRUE(handOverWorks());
    if (!valuesFirst) EXPECT_TRUE(UserRegistry(kKey).write_dword("last_syslog_message_id_10.1.2.3", 17));
    EXPECT_EQ(readValue("last_syslog_message_id_10.1.2.3"), 17u);
    EXPECT_TRUE(handOverWorks());
    const QFileInfo folder(home.path(kProgramFolder));
    EXPECT_TRUE(folder.isDir());
    EXPECT_EQ(modeOf(folder.filePath()), 0700u);
    EXPECT_EQ(modeOf(QFile::decodeName(UserRegistry(kKey).path().c_str())), 0600u);
    EXPECT_EQ(QFileInfo(QFile::decodeName(UserRegistry(kKey).path().c_str())).absolutePath().toStdString(),
              folder.absoluteFilePath().toStdString());
  }
}

// The values file of an older build sits where the folder belongs; whoever comes first moves it.
TEST(PerUserFiles, AnOlderBuildsValuesFileMovesIntoTheFolderWithItsValues) {
  for (bool libraryFirst : {true, false}) {
    SCOPED_TRACE(libraryFirst ? "library first" : "hand-over first");
    ConfigHome home;
    ASSERT_TRUE(QDir().mkpath(home.path(QStringLiteral("Vedavo"))));
    {
      QFile old(home.path(kProgramFolder));
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("last_syslog_message_id_10.0.0.1=42\nlast_syslog_message_id_10.0.0.2=7\n");
    }
    if (libraryFirst) {
      EXPECT_EQ(readValue("last_syslog_message_id_10.0.0.1"), 42u);
      EXPECT_TRUE(handOverWorks());
    } else {
      EXPECT_TRUE(handOverWorks());
      EXPECT_EQ(readValue("last_syslog_message_id_10.0.0.1"), 42u);
    }
    EXPECT_EQ(readValue("last_syslog_message_id_10.0.0.2"), 7u);
    EXPECT_TRUE(QFileInfo(home.path(kProgramFolder)).isDir());
    EXPECT_EQ(modeOf(QFile::decodeName(UserRegistry(kKey).path().c_str())), 0600u);
    ASSERT_TRUE(UserRegistry(kKey).write_dword("last_syslog_message_id_10.0.0.1", 43));
    EXPECT_EQ(readValue("last_syslog_message_id_10.0.0.1"), 43u);
    EXPECT_EQ(readValue("last_syslog_message_id_10.0.0.2"), 7u);
    // Nothing is left beside the folder.
    EXPECT_EQ(QDir(home.path(QStringLiteral("Vedavo"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("VelmAdmin")});
  }
}
