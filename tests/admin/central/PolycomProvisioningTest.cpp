// The Polycom plug-in's files through the program against velmsim (127.0.200.1): the host stores
// a profile's and a device's files in the TFTP provisioning area, a TFTP server serves that area
// (127.0.200.2), and a TFTP client fetches the master file named by the MAC and then every file
// it lists; each one parses. A profile's new phone software converts its devices once, as they
// are stored (velmsim 127.0.0.190).
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>

#include <csignal>

#include <signal.h>
#include <unistd.h>

#include "common/VelmVersionNote.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/DevicePluginCalls.h"
#include "core/DeviceTypeFeatures.h"
#include "core/InternMessages.h"
#include "core/ResidentDevices.h"
#include "sim/Sim_Files.h"
#include "sim/Sim_Fixture.h"
#include "../core/CoreTestEnvironment.h"
#include "CentralTestSupport.h"
#include "UdpListening.h"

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
    QFile::copy(QStringLiteral(DP_POLYCOM_FILE), Folder().filePath(QStringLiteral("DP_VendorPolycom.plg")));
    // The converter beside the plug-in, where it looks for it.
    QFile::copy(QStringLiteral(DP_CFC_FILE), Folder().filePath(QStringLiteral("cfcUtility")));
    LoadDevicePlugins(Folder().path());
  }
  static QTemporaryDir& Folder() {
    static QTemporaryDir folder;
    return folder;
  }
};

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new PolycomEnvironment);
constexpr const char* kConvertPassword = "Polycom-Convert-Pw1";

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
    if (!process.waitForStarted(5000)) return false;
    return WaitUdpListening(QLatin1String(kTftpAddress), kTftpPort,
                            [&] { return !process.waitForFinished(0); });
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
  if (!client.waitForFinished(60000)) {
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

// ---- a profile's new software version, through the central lists ----

// Counts the progress steps the storing sends to the top-level windows.
class ProgressCounter : public QWidget {
 public:
  bool event(QEvent* e) override {
    if (e->type() == qtvcl::BusMessageEvent::EventType() &&
        static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == VELM_PROGRESS_STEP)
      ++steps;
    return QWidget::event(e);
  }
  int steps = 0;
};

class PolycomVersionChange : public ::testing::Test {
 protected:
  void SetUp() override { InstallCentralLists(); }
  void TearDown() override {
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  TCentralLists& g() { return CentralLists(); }
  void commit(TDeviceProfileList& profiles, TResidentDeviceList& devices) {
    StartTransaction();
    try {
      g().ResidentDeviceProfiles->MergeWithClone(profiles, devices);
      g().ResidentDevices->MergeWithClone(devices, nullptr);
      CommitTransaction();
    } catch (...) {
      AbandonTransaction();
      throw;
    }
  }
  QByteArray areaFile(const QString& name) {
    QFile f(QString::fromStdString(system.sim->files().area_folder(Sim_Files::kFileManager, 14)) + QLatin1Char('/') + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // The devices as the server holds them, by unique id.
  QMap<QString, QByteArray> storedCustom() {
    TResidentDeviceList server;
    server.Profiles = g().ResidentDeviceProfiles;
    server.Velm_GetResidentDeviceList();
    QMap<QString, QByteArray> out;
    for (int i = 0; i < server.Count(); ++i) out[server.Devices(i)->UniqueId()] = server.Devices(i)->PluginValues().Custom;
    return out;
  }
  Sim_Fixture system{sim_options(0, 190, kConvertPassword)};
};

TEST_F(PolycomVersionChange, EveryDeviceIsConvertedOnceWithProgressAndStored) {
  ASSERT_TRUE(login_and_load(QStringLiteral("127.0.0.190"), QLatin1String(kConvertPassword)));
  // A profile of the old format and three devices stored as older programs kept them: one with
  // settings of its own in its custom block.
  TDeviceProfileList profiles;
  g().ResidentDeviceProfiles->Clone(profiles);
  TResidentDeviceList devices;
  g().ResidentDevices->Clone(devices);
  devices.Profiles = &profiles;
  SIPDevice_Profile rec;
  std::memset(static_cast<void*>(&rec), 0, sizeof rec);
  std::strncpy(rec.Name, "Desks", sizeof rec.Name - 1);
  std::strncpy(rec.Device_Type, "Polycom", sizeof rec.Device_Type - 1);
  rec.Version = 1;
  auto* profile = new TDeviceProfile(rec);
  profile->SetProfileId(profiles.GetUniqFakeId());
  profile->SetCustom("Model = \"IP 650\", Version = 0");
  profile->SetInternalObjectState(iosNew);
  profiles.Add(profile);
  const char* const ids[] = {"201", "202", "203"};
  for (int n = 0; n < 3; ++n) {
    auto* d = new TResidentDevice;
    d->SetDeviceId(devices.GetUniqFakeId());
    d->SetProtocol(SIP);
    d->SetProfileId(profile->GetObjectId());
    d->ParentList = &devices;
    d->SetInternalObjectState(iosNew);
    TDPDeviceValues v = d->PluginValues();
    v.UniqueID = ids[n];
    v.Mac = {0x00, 0x04, 0xF2, 0x00, 0x00, std::uint8_t(n + 1)};
    v.Custom = QByteArray("<phone1><reg reg.1.address=\"") + ids[n] + "\"/>" +
               (n == 0 ? "<up up.backlight=\"2\"/>" : "") + "</phone1>";
    d->ApplyPluginValues(v);
    devices.Add(d);
  }
  commit(profiles, devices);
  QMap<QString, QByteArray> stored = storedCustom();
  ASSERT_EQ(stored.size(), 3);

  // The profile moves to the new format; the plug-in asks for its devices to be updated.
  g().ResidentDeviceProfiles->Clone(profiles);
  g().ResidentDevices->Clone(devices);
  devices.Profiles = &profiles;
  TDeviceProfile* p = profiles.FindProfileByTypeAndName(QStringLiteral("Polycom"), QStringLiteral("Desks"));
  ASSERT_NE(p, nullptr);
  p->SetCustom("Model = \"IP 650\", Version = 1");
  p->SetUpdateDevicesRequired(true);
  p->SetInternalObjectState(iosModified);
  ProgressCounter progress;
  progress.show();
  commit(profiles, devices);
  // One step for the profile and one per device, each after its files.
  EXPECT_EQ(progress.steps, 4);

  stored = storedCustom();
  ASSERT_EQ(stored.size(), 3);
  for (const QString& id : stored.keys()) {
    EXPECT_TRUE(stored[id].contains("Version = 1")) << id.toStdString() << ": " << stored[id].constData();
    EXPECT_FALSE(stored[id].contains("<phone1>")) << id.toStdString();
  }
  EXPECT_TRUE(stored[QStringLiteral("201")].contains("up.backlight")) << stored[QStringLiteral("201")].constData();
  EXPECT_TRUE(stored[QStringLiteral("201")].contains("polycomConfig"));

  // Stored once: without the converter the files still carry the converted block, and the
  // device is not written again.
  ASSERT_TRUE(QFile::remove(PolycomEnvironment::Folder().filePath(QStringLiteral("cfcUtility"))));
  TResidentDevice* first = nullptr;
  for (int i = 0; i < g().ResidentDevices->Count(); ++i)
    if (g().ResidentDevices->Devices(i)->UniqueId() == QLatin1String("201")) first = g().ResidentDevices->Devices(i);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->Profile(), nullptr);
  const TDPProfileValues pv = first->Profile()->PluginValues();
  TDPServant servant(TDPServantLists{});
  TDPDeviceValues rewritten;
  EXPECT_FALSE(DPMod_UpdateDeviceConfigFiles(first->PluginValues(), &pv, "Polycom", servant, &rewritten));
  const QString custom = QStringLiteral("POLYCOM_CFG/%1.device.polycomConfig.custom.cfg").arg(first->DeviceId().dbID);
  EXPECT_TRUE(areaFile(custom).contains("up.backlight=\"2\"")) << areaFile(custom).constData();
  ASSERT_TRUE(QFile::copy(QStringLiteral(DP_CFC_FILE), PolycomEnvironment::Folder().filePath(QStringLiteral("cfcUtility"))));
}

}  // namespace
