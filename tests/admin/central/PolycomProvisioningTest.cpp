// The Polycom plug-in's files through the program against velmsim (127.0.200.1): the host stores
// a profile's and a device's files in the TFTP provisioning area, a TFTP server serves that area
// (127.0.200.2), and a TFTP client fetches the master file named by the MAC and then every file
// it lists; each one parses.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>

#include <signal.h>
#include <unistd.h>

#include "common/VelmVersionNote.h"
#include "core/DevicePluginCalls.h"
#include "core/DeviceTypeFeatures.h"
#include "sim/Sim_Files.h"
#include "sim/Sim_Fixture.h"
#include "../core/CoreTestEnvironment.h"
#include "CentralTestSupport.h"

VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0");

using namespace central_test;

namespace {

constexpr const char* kPassword = "Polycom-Prov-Pw1";
constexpr const char* kTftpAddress = "127.0.200.2";
constexpr int kTftpPort = 16969;

class PolycomEnvironment : public CoreTestEnvironment {
 public:
  void SetUp() override {
    CoreTestEnvironment::SetUp();
    static QTemporaryDir folder;
    QFile::copy(QStringLiteral(DP_POLYCOM_FILE), folder.filePath(QStringLiteral("DP_VendorPolycom.plg")));
    LoadDevicePlugins(folder.path());
  }
};

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new PolycomEnvironment);

// The TFTP programs time out by signals: a child starts with none blocked, whatever the test's
// threads block.
void UnblockSignals(QProcess& p) {
  p.setChildProcessModifier([] {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
  });
}

// A TFTP server over a folder, stopped with the test.
struct TftpServer {
  QProcess process;
  bool Start(const QString& folder) {
    const QString server = QStandardPaths::findExecutable(QStringLiteral("in.tftpd"), {QStringLiteral("/usr/sbin")});
    if (server.isEmpty() || geteuid() != 0) return false;  // its folder change needs root
    UnblockSignals(process);
    process.start(server, {QStringLiteral("--foreground"), QStringLiteral("--listen"), QStringLiteral("--address"),
                           QStringLiteral("%1:%2").arg(QLatin1String(kTftpAddress)).arg(kTftpPort),
                           QStringLiteral("--secure"), QStringLiteral("--permissive"), QStringLiteral("--user"),
                           QStringLiteral("root"), folder});
    return process.waitForStarted(5000);
  }
  ~TftpServer() {
    process.terminate();
    if (!process.waitForFinished(3000)) process.kill();
  }
};

// Fetches one file with the TFTP client; empty when it could not.
QByteArray Fetch(const QString& name, const QDir& into) {
  const QString local = into.filePath(name.section(QLatin1Char('/'), -1));
  QProcess client;
  UnblockSignals(client);
  client.start(QStringLiteral("tftp"), {QStringLiteral("-m"), QStringLiteral("binary"), QLatin1String(kTftpAddress),
                                        QString::number(kTftpPort), QStringLiteral("-c"), QStringLiteral("get"), name, local});
  if (!client.waitForFinished(20000)) {
    client.kill();
    client.waitForFinished(2000);
    return QByteArray();
  }
  QFile f(local);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Parses(const QString& path) {
  QProcess lint;
  lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--nonet"), path});
  return lint.waitForFinished(20000) && lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0;
}

class PolycomProvisioning : public ::testing::Test {
 protected:
  void TearDown() override { disconnect_from_velm(); }
  Sim_Fixture system{sim_options(200, 1, kPassword)};
};

TEST_F(PolycomProvisioning, APhoneFetchesItsMasterAndEveryListedFile) {
  for (const char* tool : {"tftp", "xmllint"})
    if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) GTEST_SKIP() << tool << " is not installed";
  ASSERT_TRUE(login_to(QStringLiteral("127.0.200.1"), QLatin1String(kPassword)));
  const QString area = QString::fromStdString(system.sim->files().area_folder(Sim_Files::kFileManager, 14));
  ASSERT_FALSE(area.isEmpty());
  ASSERT_TRUE(QDir().mkpath(area));  // the server changes into it before anything is stored
  TftpServer server;
  if (!server.Start(area)) GTEST_SKIP() << "no TFTP server (in.tftpd, run as root)";

  for (const char* version : {"0", "1"}) {
    TDPProfileValues profile;
    profile.ProfileID = id(3);
    profile.DeviceType = "Polycom";
    profile.Name = "Desks";
    profile.Version = 1;
    profile.Custom = QByteArray("Model = \"IP 650\", Version = ") + version +
                     ", RegistrarSource1 = 0, RegistrarSource2 = 1, RegServerAddress2 = \"sip.example.org\"";
    TDPDeviceValues device;
    device.DeviceID = id(7);
    device.ProfileID = id(3);
    device.UniqueID = "201";
    device.Mac = {0x00, 0x04, 0xF2, 0xA1, 0xB2, 0xC3};
    device.Custom = "DevceRegAddress1 = \"201\", DeviceLineLabel1 = \"Desk\", DeviceLinePassword1 = \"s3cret\"";
    TDPServant servant(TDPServantLists{});
    DPMod_UpdateProfileConfigFiles(profile, servant);
    DPMod_UpdateDeviceConfigFiles(device, &profile, "Polycom", servant);

    QTemporaryDir phone;
    const QDir into(phone.path());
    const QByteArray master = Fetch(QStringLiteral("0004f2a1b2c3.cfg"), into);
    ASSERT_FALSE(master.isEmpty()) << version;
    ASSERT_TRUE(Parses(into.filePath(QStringLiteral("0004f2a1b2c3.cfg"))));
    const int at = master.indexOf("CONFIG_FILES=\"");
    ASSERT_GE(at, 0) << master.constData();
    const QByteArray list = master.mid(at + 14, master.indexOf('"', at + 14) - at - 14);
    int fetched = 0;
    for (const QByteArray& raw : list.split(',')) {
      const QString name = QString::fromLatin1(raw.trimmed());
      if (name == QLatin1String("sip.cfg") || name == QLatin1String("phone1.cfg")) continue;  // the phone's stock files
      const QByteArray content = Fetch(name, into);
      EXPECT_FALSE(content.isEmpty()) << name.toStdString();
      EXPECT_TRUE(Parses(into.filePath(name.section(QLatin1Char('/'), -1)))) << name.toStdString();
      ++fetched;
    }
    EXPECT_EQ(fetched, 6) << version;
    const QByteArray auto1 = Fetch(version[0] == '0' ? QStringLiteral("POLYCOM_CFG/7.device.phone1.auto.cfg")
                                                     : QStringLiteral("POLYCOM_CFG/7.device.polycomConfig.auto.cfg"),
                                   into);
    EXPECT_TRUE(auto1.contains("reg.1.auth.password=\"s3cret\"")) << auto1.constData();
  }
}

}  // namespace
