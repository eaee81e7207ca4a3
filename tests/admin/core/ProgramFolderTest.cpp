// The program folder of the build tree as VelmAdmin finds it: its device plug-ins pass the
// program's own version gate, the program and every plug-in name their build's date and machine
// (what About lists), and the crash reporter lies beside it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "common/FileVersionInfo.h"
#include "dphost/PluginManager.h"

namespace {

TEST(ProgramFolder, ThePluginsBesideTheProgramPassItsVersionGate) {
  const QString program = QStringLiteral(VELMADMIN);
  const QString folder = QFileInfo(program).absolutePath();
  const QString offered = GetFileVersionItem(program, QStringLiteral("Device Plugin Interface"));
  const QString oldest = GetFileVersionItem(program, QStringLiteral("Min DP Interface"));
  ASSERT_FALSE(offered.isEmpty()) << "the program names no plug-in interface";
  ASSERT_FALSE(oldest.isEmpty());
  const QStringList plugins = QDir(folder + QStringLiteral("/DevicePlugins")).entryList({QStringLiteral("DP_*.plg")});
  ASSERT_FALSE(plugins.isEmpty()) << folder.toStdString();

  TDevicePluginManager m(offered.toInt(), oldest.toInt());
  m.LoadFromFolder(folder + QStringLiteral("/DevicePlugins"));
  EXPECT_TRUE(m.LoadingErrors().isEmpty()) << m.LoadingErrors().join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(m.PluginsCount(), int(plugins.size()));
  EXPECT_GT(m.ModulesCount(), 0);
  // About's software rows: each loaded plug-in and the program with the build date and host.
  const QRegularExpression date(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
  QStringList files{program};
  for (int i = 0; i < m.PluginsCount(); ++i) files << m.PluginFilenames(i);
  for (const QString& f : files) {
    EXPECT_TRUE(date.match(FileVersionItem(f, fviBuildDate)).hasMatch()) << f.toStdString() << ": "
                                                                        << FileVersionItem(f, fviBuildDate).toStdString();
    EXPECT_FALSE(FileVersionItem(f, fviBuildHost).isEmpty()) << f.toStdString();
    EXPECT_EQ(GetFileVersionItem(f, QStringLiteral("ProductVersion")), QStringLiteral("14.0.6")) << f.toStdString();
  }
  m.UnloadPlugins();
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/CrashReporter")));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
