// A TarnR Maple gateway profile made in VelmAdmin's device profiles dialog with the real DP_TarnR
// plug-in, committed to velmsim (127.0.0.177) and read back from the system: WAN address, DHCP
// server, two filter rules, a static route and the VPN. A TarnBase profile with VLANs and a device
// of it added in the managed devices window, applied and read back.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "common/VelmVersionNote.h"
#include "core/CentralLists.h"
#include "core/CentralServices.h"
#include "core/DBMgrConnection.h"
#include "core/DPProgramFacts.h"
#include "core/DeviceTypeFeatures.h"
#include "core/Globals.h"
#include "core/MessageDlg.h"
#include "core/ResidentDevices.h"
#include "forms/devices/MDevices.h"
#include "TarnRGatewayDialog.h"
#include "qtvcl/DialogRunner.h"
#include "sim/Sim_Fixture.h"
#include "../../../sim/SimTestSupport.h"
#include "../../central/CentralTestSupport.h"
#include "../../core/CoreLogin.h"
#include "../../core/CoreTestEnvironment.h"

VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0");

using namespace central_test;

namespace {

constexpr const char* kPassword = "TarnR-Pw-190";

class TarnREnvironment : public CoreTestEnvironment {
 public:
  void SetUp() override {
    CoreTestEnvironment::SetUp();
    static QTemporaryDir folder;
    QFile::copy(QStringLiteral(DP_TARNR_FILE), folder.filePath(QStringLiteral("DP_TarnR.plg")));
    LoadDevicePlugins(folder.path());
    InitFeatureLists();
    InstallDPProgramFacts();
  }
};
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new TarnREnvironment);

class TarnRVelmsim : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallCentralLists();
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.0.177"), QLatin1String(kPassword)));
    Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
    qtvcl::DialogRunner::ClearScript();
  }
  void TearDown() override {
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  Sim_Fixture system{sim_options(0, 177, kPassword)};
};

TEST_F(TarnRVelmsim, GatewayProfileIsAppliedAndReadBack) {
  TCentralLists& g = CentralLists();
  TDeviceProfileList profiles;
  TResidentDeviceList devices;
  devices.Profiles = &profiles;
  g.ResidentDeviceProfiles->Clone(profiles);
  g.ResidentDevices->Clone(devices);
  const QString failed = MakeGatewayProfile(profiles, devices);
  ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
  StartTransaction();
  g.ResidentDeviceProfiles->MergeWithClone(profiles, devices);
  g.ResidentDevices->MergeWithClone(devices, nullptr);
  CommitTransaction();

  TDeviceProfileList server;
  server.Velm_GetDeviceProfileList();
  QByteArray custom;
  for (int i = 0; i < server.Count(); ++i)
    if (server.Profiles(i)->Name() == QLatin1String("Branch gateway") && server.Profiles(i)->Record->Custom)
      custom = server.Profiles(i)->Record->Custom;
  ASSERT_FALSE(custom.isEmpty());
  for (const char* v : {"Gateway = 3405803777", "198.51.100.7", "172.16.0.0", "192.168.10.254", "web"})
    EXPECT_TRUE(custom.contains(v)) << v << "\n" << custom.constData();

  // The stored profile opens again from the reloaded central list with its rows.
  TDeviceProfileList again;
  TResidentDeviceList againDevices;
  againDevices.Profiles = &again;
  g.ResidentDeviceProfiles->Clone(again);
  g.ResidentDevices->Clone(againDevices);
  EXPECT_EQ(FindGatewayRows(again, againDevices, QStringLiteral("Branch gateway")), (QList<int>{1, 1, 1}));
}

TEST_F(TarnRVelmsim, TarnBaseDeviceWithVlansIsAppliedAndReadBack) {
  {
    TfrmMDevices w;
    w.Open();
    qtvcl::DialogRunner::PushScript(&TarnBaseVlanProfileScript);
    w.ShowProfiles();
    ASSERT_TRUE(w.ApplyChanges(false));
    qtvcl::DialogRunner::PushScript(&TarnBaseVlanDeviceScript);
    ASSERT_TRUE(w.InsertDevices());
    ASSERT_EQ(w.VisibleRows().size(), 1u);
    ASSERT_TRUE(w.ApplyChanges(false));
  }

  // The system holds the profile's VLANs and the device of that profile.
  TDeviceProfileList server;
  server.Velm_GetDeviceProfileList();
  QByteArray custom;
  for (int i = 0; i < server.Count(); ++i)
    if (server.Profiles(i)->Name() == QLatin1String("VLAN phones")) custom = server.Profiles(i)->PluginValues().Custom;
  ASSERT_FALSE(custom.isEmpty());
  for (const char* v : {"VLAN_CONFIG", "100", "200"}) EXPECT_TRUE(custom.contains(v)) << v << "\n" << custom.constData();

  TfrmMDevices again;
  again.Open();
  ASSERT_EQ(again.VisibleRows().size(), 1u);
  const TMDeviceRow row = again.VisibleRows()[0];
  EXPECT_TRUE(row.Stored);
  EXPECT_EQ(row.DeviceType, QStringLiteral("TarnR Beech"));
  EXPECT_EQ(row.ProfileName, QStringLiteral("VLAN phones"));
  EXPECT_EQ(row.Greeting, QStringLiteral("VLAN lobby"));
  QStringList shown;
  again.SelectRows({0});
  qtvcl::DialogRunner::PushScript([&shown](QDialog* d) {
    shown = TarnBaseDeviceShown(d);
    return int(QDialog::Rejected);
  });
  again.EditSelected();
  EXPECT_EQ(shown, (QStringList{QStringLiteral("VLAN phones"), QStringLiteral("VLAN lobby")}));

  // The profile opens again with its VLAN rows.
  TCentralLists& g = CentralLists();
  TDeviceProfileList profiles;
  TResidentDeviceList devices;
  devices.Profiles = &profiles;
  g.ResidentDeviceProfiles->Clone(profiles);
  g.ResidentDevices->Clone(devices);
  EXPECT_EQ(TarnBaseVlanCells(profiles, devices, QStringLiteral("VLAN phones")),
            (QStringList{"on", "100", "U", "U", "200", "T", "T"}));
}

// A Beech device added on a profile made in the same session and not applied yet: the wizard's
// frame finds the profile (no assertion, no error box), the row names it, and one Apply stores
// both with the device on the profile's new id.
TEST_F(TarnRVelmsim, ADeviceOnAnUnappliedNewProfileIsMadeAndApplied) {
  TfrmMDevices w;
  w.Open();
  qtvcl::DialogRunner::PushScript(&TarnBaseVlanProfileScript);
  w.ShowProfiles();
  ASSERT_TRUE(w.Model().Changed());
  const qsizetype asked = qtvcl::DialogRunner::Asked().size(), errors = SuppressedMessages().size();
  qtvcl::DialogRunner::PushScript(&TarnBaseVlanDeviceScript);
  ASSERT_TRUE(w.InsertDevices());
  for (const QString& a : qtvcl::DialogRunner::Asked().mid(asked))
    EXPECT_FALSE(a.startsWith(QLatin1String("Error:"))) << a.toStdString();
  EXPECT_EQ(SuppressedMessages().size(), errors) << SuppressedMessages().join('|').toStdString();
  ASSERT_EQ(w.VisibleRows().size(), 1u);
  EXPECT_EQ(w.VisibleRows()[0].DeviceType, QStringLiteral("TarnR Beech"));
  EXPECT_EQ(w.VisibleRows()[0].ProfileName, QStringLiteral("VLAN phones"));
  EXPECT_EQ(w.VisibleRows()[0].Greeting, QStringLiteral("VLAN lobby"));
  ASSERT_TRUE(w.ApplyChanges(false));

  TDeviceProfileList server;
  server.Velm_GetDeviceProfileList();
  DB_ID stored{0, -1};
  for (int i = 0; i < server.Count(); ++i)
    if (server.Profiles(i)->Name() == QLatin1String("VLAN phones")) stored = server.Profiles(i)->GetObjectId();
  ASSERT_FALSE(IsFakeDB_ID(stored));
  ASSERT_GE(stored.dbID, 0);
  TResidentDeviceList devices;
  devices.Velm_GetResidentDeviceList();
  ASSERT_EQ(devices.Count(), 1);
  EXPECT_EQ(devices.Devices(0)->ProfileId().dbID, stored.dbID);
  EXPECT_EQ(devices.Devices(0)->ProfileId().boxID, stored.boxID);
}

}  // namespace

namespace {

// A numbered range through the wizard: the plug-in's frame, shown for a range, gives the prefix
// (the template's device id) and the first number; the window makes the devices from the template
// and keeps the prefix for the type.
TEST_F(TarnRVelmsim, ARangeIsDescribedInThePluginsFrame) {
  // Beech phones taken as a type without MAC addresses, so that the wizard offers ranges.
  auto& features = const_cast<TDeviceFeatureLists&>(DeviceFeatureLists());
  const QStringList savedMac = features.WithMAC;
  features.WithMAC.removeAll(QStringLiteral("TarnR Beech"));
  TfrmMDevices w;
  w.Open();
  qtvcl::DialogRunner::PushScript(&TarnBaseVlanProfileScript);
  w.ShowProfiles();
  ASSERT_FALSE(w.Model().ProfilesOfType(QStringLiteral("TarnR Beech")).empty());
  ASSERT_TRUE(w.ApplyChanges(false));
  QString caption;
  qtvcl::DialogRunner::PushScript([&caption](QDialog* d) { return TarnBaseRangeScript(d, caption); });
  ASSERT_TRUE(w.InsertDevices());
  features.WithMAC = savedMac;
  EXPECT_EQ(caption, QStringLiteral("New TarnR Beech Device Range"));
  QStringList ids;
  for (const TMDeviceRow& r : w.VisibleRows()) ids << r.UniqueID;
  ids.sort();
  EXPECT_EQ(ids, (QStringList{"rb5", "rb6", "rb7"}));
  for (const TMDeviceRow& r : w.VisibleRows()) EXPECT_EQ(r.ProfileName, QStringLiteral("VLAN phones")) << r.UniqueID.toStdString();
  EXPECT_EQ(TMDevicesModel::DeviceIdPrefix(QStringLiteral("TarnR Beech")), QStringLiteral("rb"));
  ASSERT_TRUE(w.ApplyChanges(false));
  EXPECT_EQ(w.VisibleRows().size(), 3u);
}

}  // namespace
