// The device list against velmsim (127.0.161.1) with DP_TarnM and the host's test plug-in loaded:
// profiles and devices of device types disabled in the program stay out of the loaded lists, and
// a device commit lets the plug-in write or delete the device's provisioning file in the TFTP
// area, none when the server refused a change.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <array>
#include <cstring>
#include <map>
#include <string>

#include "common/DebugOutput.h"
#include "common/Tools.h"
#include "common/VelmVersionNote.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/DeviceTypeFeatures.h"
#include "core/FileIO.h"
#include "core/ResidentDevices.h"
#include "core/UserDevAssocs.h"
#include "core/VelmExceptions.h"
#include "sim/Sim_Fixture.h"
#include "../../sim/SimTestSupport.h"
#include "../core/CoreTestEnvironment.h"
#include "CentralTestSupport.h"

VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0");

using namespace central_test;

namespace {

constexpr const char* kPassword = "Device-List-Pw1";
constexpr std::int32_t kTFTP = 14;

class DeviceListEnvironment : public CoreTestEnvironment {
 public:
  void SetUp() override {
    CoreTestEnvironment::SetUp();
    static QTemporaryDir folder;
    QFile::copy(QStringLiteral(DP_TARNM_FILE), folder.filePath(QStringLiteral("DP_TarnM.plg")));
    // Its "Test Debug", "Test Model" and "Test Analog" modules are disabled outside debug mode
    // on a system without analog circuits.
    QFile::copy(QStringLiteral(DP_TEST_FILE), folder.filePath(QStringLiteral("DP_Test_good.plg")));
    // Its "Test Files" devices name the files the host applies.
    QFile::copy(QStringLiteral(DP_FILES_FILE), folder.filePath(QStringLiteral("DP_Test_files.plg")));
    LoadDevicePlugins(folder.path());
    // The factory passwords of the phones' files come from the program's settings.
    static QTemporaryDir settings;
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    QSettings s;
    s.setValue(QStringLiteral("DP_TarnM/DefaultUserPassword"), QStringLiteral("usrpw"));
    s.setValue(QStringLiteral("DP_TarnM/DefaultAdminPassword"), QStringLiteral("admpw"));
  }
};

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new DeviceListEnvironment);

Velmsim_Options options() { return sim_options(161, 1, kPassword); }

Sim_DataManager::Row profileRow(const char* name, const char* type, const char* custom = nullptr) {
  SIPDevice_Profile p;
  std::memset(static_cast<void*>(&p), 0, sizeof p);
  std::strncpy(p.Name, name, sizeof p.Name - 1);
  std::strncpy(p.Device_Type, type, sizeof p.Device_Type - 1);
  p.SendsSIPRegister = true;
  p.SIP_Cfg_Update_Support = true;
  std::string text = custom ? custom : "";
  p.Custom = text.data();
  Sim_DataManager::Row r;
  r.key1 = name;
  r.value = sim_xdr_encode(&xdr_SIPDevice_Profile, &p);
  return r;
}

class DeviceList : public ::testing::Test {
 protected:
  void SetUp() override { InstallCentralLists(); }
  void TearDown() override {
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  void login() { ASSERT_TRUE(login_and_load(QStringLiteral("127.0.161.1"), QLatin1String(kPassword))); }
  Sim_DataManager& dm() { return system.sim->datamanager(); }
  TCentralLists& g() { return CentralLists(); }
  std::int32_t addProfile(const char* name, const char* type, const char* custom = nullptr) {
    return other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile, profileRow(name, type, custom));
  }

  // The files of the TFTP area's root.
  QStringList tftpFiles() {
    QStringList files;
    VelmTFTPRootGetFileList(files, kTFTP);
    files.sort();
    return files;
  }
  QByteArray tftpFile(const QString& name) {
    QTemporaryDir local;
    VelmTFTPGetFile(local.path(), QString(), name, kTFTP);
    QFile f(local.filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  // A TarnM Birch phone of the working copy, new.
  TResidentDevice* newPhone(TResidentDeviceList& work, const QString& uniqueId, const QString& mac, std::int32_t profile) {
    auto* d = new TResidentDevice;
    d->SetDeviceId(work.GetUniqFakeId());
    d->SetUniqueId(uniqueId);
    d->SetMACAddress(mac);
    d->SetProtocol(SIP);
    d->SetProfileId(id(profile));
    d->ParentList = &work;
    d->SetInternalObjectState(iosNew);
    work.Add(d);
    return d;
  }
  // Stores a working copy as the devices window does: one transaction around the merge.
  void commit(TResidentDeviceList& work) {
    TVelmUserDevAssList links;
    g().UserDevAssocs->Clone(links);
    StartTransaction();
    try {
      g().ResidentDevices->MergeWithClone(work, &links);
      links.Velm_SubmittChanges();
      CommitTransaction();
    } catch (...) {
      AbandonTransaction();
      throw;
    }
  }

  Sim_Fixture system{options()};
};

constexpr const char* kBirchCustom = "Model = TarnMBirch, CustomVersion = 1";

TEST_F(DeviceList, DisabledProfilesAndDeviceTypesStayOutOfTheLoadedLists) {
  struct Case {
    const char* device;
    const char* profileName;
    const char* type;
    bool loads;
  };
  const Case cases[] = {
      {"birch-1", "Birch", "TarnM Birch", true},
      {"generic-1", "Generic", "Generic SIP", true},  // no plug-in serves it, but it is not disabled
      {"debug-1", "Debugging", "Test Debug", false},
      {"model-1", "Test bench", "Test Model", false},
      {"analog-1", "Analog line", "Test Analog", false},
      {"birch-2", "Birch", "TarnM Birch", true},
  };
  std::map<std::string, std::int32_t> profiles;
  for (const Case& c : cases) {
    if (!profiles.count(c.profileName)) profiles[c.profileName] = addProfile(c.profileName, c.type);
    ASSERT_GT(profiles[c.profileName], 0) << c.device;
    ASSERT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDevice,
                          device_row(c.device, profiles[c.profileName])), 0);
  }
  login();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    EXPECT_EQ(g().ResidentDevices->HasUniqueId(QLatin1String(c.device)), c.loads);
    const DB_ID profile = id(profiles[c.profileName]);
    EXPECT_EQ(g().ResidentDeviceProfiles->ById(profile) != nullptr, c.loads);
    EXPECT_EQ(g().ResidentDeviceProfiles->ProfileIsDisabled(profile), !c.loads);
  }
  // The server keeps them all.
  EXPECT_EQ(dm().list("", Sim_DataManager::kDevice).size(), std::size(cases));

  // A record the caller supplies is filtered the same way.
  TResidentDeviceList fromRecord;
  fromRecord.Profiles = g().ResidentDeviceProfiles;
  Managed_DeviceList l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  GetManagedDeviceList(l);
  QStringList trace;
  SetDebugPrintSink([&](const QByteArray& group, int level, const QByteArray& text) {
    if (group == "DevicePlugins" && text.startsWith("TResidentDeviceList.__Velm"))
      trace << QString::number(level) + QLatin1Char(' ') + QString::fromLatin1(text);
  });
  fromRecord.FillFrom(l);
  // The global list reloaded names itself in the trace.
  g().ResidentDevices->Velm_GetResidentDeviceList();
  SetDebugPrintSink(nullptr);
  Managed_DeviceList_Free(&l);
  EXPECT_EQ(fromRecord.Count(), g().ResidentDevices->Count());
  EXPECT_FALSE(fromRecord.HasUniqueId(QStringLiteral("debug-1")));
  EXPECT_EQ(trace, (QStringList{
                       "2 TResidentDeviceList.__Velm_GetResidentDeviceList() BEGIN (local reference)",
                       "2 TResidentDeviceList.__Velm_GetResidentDeviceList() END - 3 devices loaded",
                       "2 TResidentDeviceList.__Velm_GetResidentDeviceList() BEGIN (ResidentDevices reference)",
                       "2 TResidentDeviceList.__Velm_GetResidentDeviceList() END - 3 devices loaded",
                   }));
}

// Profiles another administrator adds while the list is loaded are filtered as a load filters
// them: one of a disabled device type is never offered, and its id counts as disabled.
TEST_F(DeviceList, AProfileOfADisabledTypeAddedElsewhereStaysOutOfTheLoadedList) {
  ASSERT_GT(addProfile("Birch", "TarnM Birch"), 0);
  login();
  const int loaded = g().ResidentDeviceProfiles->Count();
  ASSERT_GE(loaded, 1);
  const std::int32_t debugging = addProfile("Debugging", "Test Debug");
  const std::int32_t lobby = addProfile("Lobby", "TarnM Birch");  // its notice comes after the other's
  ASSERT_GT(debugging, 0);
  ASSERT_GT(lobby, 0);
  ASSERT_TRUE(WaitUntil([&] { return g().ResidentDeviceProfiles->ById(id(lobby)) != nullptr; }));
  EXPECT_EQ(g().ResidentDeviceProfiles->ById(id(debugging)), nullptr);
  EXPECT_TRUE(g().ResidentDeviceProfiles->ProfileIsDisabled(id(debugging)));
  EXPECT_FALSE(g().ResidentDeviceProfiles->ProfileIsDisabled(id(lobby)));
  TDeviceProfileList offered;
  g().ResidentDeviceProfiles->GetProfilesForType(QStringLiteral("Test Debug"), offered);
  EXPECT_EQ(offered.Count(), 0);
  EXPECT_EQ(g().ResidentDeviceProfiles->Count(), loaded + 1);
}

TEST_F(DeviceList, ACommitWritesAndDeletesTheProvisioningFiles) {
  const std::int32_t birch = addProfile("Birch", "TarnM Birch", kBirchCustom);
  const std::int32_t generic = addProfile("Generic", "Generic SIP");
  login();
  ASSERT_TRUE(tftpFiles().isEmpty());

  // New: the plug-in of the type writes the phone's file, named after its MAC; a device whose
  // type no plug-in serves gets none.
  TResidentDeviceList work;
  g().ResidentDevices->Clone(work);
  newPhone(work, QStringLiteral("front"), QStringLiteral("024F1D0A0B0C"), birch);
  newPhone(work, QStringLiteral("other"), QStringLiteral("001122334455"), generic);
  commit(work);
  EXPECT_EQ(tftpFiles(), QStringList{QStringLiteral("024f1d0a0b0c.cfg")});
  const QByteArray first = tftpFile(QStringLiteral("024f1d0a0b0c.cfg"));
  EXPECT_FALSE(first.isEmpty());
  ASSERT_EQ(g().ResidentDevices->Count(), 2);

  // Changed: the file follows the device.
  g().ResidentDevices->Clone(work);
  TResidentDevice* front = work.Devices(work.GetDeviceIndexByUniqueId(QStringLiteral("front")));
  front->SetUniqueId(QStringLiteral("lobby"));
  front->SetInternalObjectState(iosModified);
  commit(work);
  EXPECT_EQ(tftpFiles(), QStringList{QStringLiteral("024f1d0a0b0c.cfg")});
  const QByteArray changed = tftpFile(QStringLiteral("024f1d0a0b0c.cfg"));
  EXPECT_NE(changed, first);
  EXPECT_TRUE(changed.contains("lobby"));

  // Deleted: the file goes with it; deleting the other (no file) is no error.
  g().ResidentDevices->Clone(work);
  for (int i = 0; i < work.Count(); ++i) work.Devices(i)->SetInternalObjectState(iosDeleted);
  commit(work);
  EXPECT_TRUE(tftpFiles().isEmpty());
  EXPECT_EQ(g().ResidentDevices->Count(), 0);
}

TEST_F(DeviceList, TheFilesAPluginReturnsAreAppliedInTheTFTPArea) {
  const std::int32_t files = addProfile("Files", "Test Files");
  login();
  {
    QTemporaryDir local;
    QFile old(local.filePath(QStringLiteral("old.cfg")));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("stale");
    old.close();
    VelmTFTPSendFile(old.fileName(), QStringLiteral("old.cfg"), kTFTP);
  }
  ASSERT_EQ(tftpFiles(), QStringList{QStringLiteral("old.cfg")});

  // An upload into a folder, a removal, an upload whose content is blank (nothing) and names
  // outside the area (refused).
  TResidentDeviceList work;
  g().ResidentDevices->Clone(work);
  TResidentDevice* d = newPhone(work, QStringLiteral("files-1"), QString(), files);
  d->SetGreeting(QStringLiteral("up:cfg/a.cfg=hello|rm:old.cfg|up:blank.cfg=  |up:../evil.cfg=x|up:/abs.cfg=x"));
  commit(work);
  EXPECT_TRUE(tftpFiles().isEmpty());
  QStringList inFolder;
  VelmTFTPGetFileList(QStringLiteral("cfg"), inFolder, kTFTP);
  EXPECT_EQ(inFolder, QStringList{QStringLiteral("a.cfg")});
  // The local copy the upload went through is gone.
  EXPECT_FALSE(QFileInfo::exists(GetVelmLocalAppTempFolder() + QStringLiteral("a.cfg")));
  {
    QTemporaryDir local;
    VelmTFTPGetFile(local.path(), QStringLiteral("cfg"), QStringLiteral("a.cfg"), kTFTP);
    QFile got(local.filePath(QStringLiteral("a.cfg")));
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(got.readAll(), QByteArray("hello"));
  }

  // Deleting the device deletes the files its plug-in names; one that is not there is no error.
  g().ResidentDevices->Clone(work);
  work.Devices(work.GetDeviceIndexByUniqueId(QStringLiteral("files-1")))->SetInternalObjectState(iosDeleted);
  EXPECT_NO_THROW(commit(work));
  inFolder.clear();
  VelmTFTPGetFileList(QStringLiteral("cfg"), inFolder, kTFTP);
  EXPECT_TRUE(inFolder.isEmpty());
  EXPECT_EQ(g().ResidentDevices->Count(), 0);
}

TEST_F(DeviceList, ARefusedChangeLeavesNoFilesAndNoHalfState) {
  const std::int32_t birch = addProfile("Birch", "TarnM Birch", kBirchCustom);
  ASSERT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDevice, device_row("kept", birch)), 0);
  login();
  ASSERT_EQ(g().ResidentDevices->Count(), 1);

  TResidentDeviceList work;
  g().ResidentDevices->Clone(work);
  newPhone(work, QStringLiteral("first"), QStringLiteral("024F1D000001"), birch);
  newPhone(work, QStringLiteral("second"), QStringLiteral("024F1D000002"), birch);
  // The first addition goes through, the second is refused.
  ASSERT_TRUE(system.sim->configure("dm_fail", "-5@1"));
  EXPECT_THROW(commit(work), EVelmDllException);
  ASSERT_TRUE(system.sim->configure("dm_fail", "0"));
  EXPECT_TRUE(tftpFiles().isEmpty());
  EXPECT_EQ(g().ResidentDevices->Count(), 1);
  EXPECT_FALSE(g().ResidentDevices->HasUniqueId(QStringLiteral("first")));
  TResidentDeviceList server;
  server.Profiles = g().ResidentDeviceProfiles;
  server.Velm_GetResidentDeviceList();
  EXPECT_EQ(server.Count(), 1);
}

// ---- without a system ---------------------------------------------------------------------------

// The host's address values from the server's records: version 6 takes all sixteen bytes and
// leaves the ip4 value zero, any other version the ip4 value alone.
TEST(DevicePluginAddress, ServerRecordsReadAsTheHostKeepsThem) {
  std::array<std::uint8_t, 16> six{};
  for (std::size_t i = 0; i < six.size(); ++i) six[i] = std::uint8_t(0xA0 + i);
  const std::array<std::uint8_t, 16> none{};
  const struct Case {
    std::int32_t version;
    std::uint32_t ip4;
  } cases[] = {{0, 0}, {4, 0xC0A80001u}, {4, 0xFFFFFFFFu}, {6, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    VelmGen_t_ip_address rec;
    std::memset(static_cast<void*>(&rec), 0, sizeof rec);
    rec.version = c.version;
    if (c.version == 6)
      std::memcpy(rec.ip6, six.data(), six.size());
    else
      rec.ip4 = c.ip4;
    const TDPAddress a = DPAddress(rec);
    EXPECT_EQ(a.Version, c.version);
    EXPECT_EQ(a.IP4, c.ip4);
    EXPECT_EQ(a.IP6, c.version == 6 ? six : none);
  }
}

// The ids a notice deletes leave the list of their own kind: an object edited here counts as a
// deleted change, an id the list lacks is passed over, and neither list reads the other's ids.
TEST(ExternalDeletes, EachListDropsTheIdsOfItsOwnKind) {
  struct Object {
    int n;
    TInternalObjectState state;
  };
  const Object profileObjects[] = {{1, iosModified}, {2, iosInitial}, {3, iosInitial}};
  const Object deviceObjects[] = {{1, iosModified}, {4, iosInitial}, {5, iosModified}};
  TDeviceProfileList profiles;
  for (const auto& [n, state] : profileObjects) {
    SIPDevice_Profile rec;
    std::memset(static_cast<void*>(&rec), 0, sizeof rec);
    std::strncpy(rec.Device_Type, "TarnM Birch", sizeof rec.Device_Type - 1);
    auto* p = new TDeviceProfile(rec);
    p->SetProfileId(id(n));
    p->SetInternalObjectState(state);
    profiles.Add(p);
  }
  TResidentDeviceList devices;
  for (const auto& [n, state] : deviceObjects) {
    auto* d = new TResidentDevice;
    d->SetDeviceId(id(n));
    d->SetProfileId(id(3));
    d->ParentList = &devices;
    d->SetInternalObjectState(state);
    devices.Add(d);
  }
  std::vector<RecDB_ID> goneProfiles{Rec(id(1)), Rec(id(2)), Rec(id(9))};
  std::vector<RecDB_ID> goneDevices{Rec(id(3)), Rec(id(4)), Rec(id(5))};
  TAdminUINotification n;
  std::memset(static_cast<void*>(&n), 0, sizeof n);
  n.del_SIPDevice_Profiles.List.len = xrpc_uint32_t(goneProfiles.size());
  n.del_SIPDevice_Profiles.List.val = goneProfiles.data();
  n.del_ResidentDevices.List.len = xrpc_uint32_t(goneDevices.size());
  n.del_ResidentDevices.List.val = goneDevices.data();
  TExternalChangeDescr change;
  change.Notification = &n;

  TExternalChangeResult r;
  profiles.ProcessExternalChanges(&change, r);
  ASSERT_EQ(profiles.Count(), 1);
  EXPECT_EQ(DB_IDCmp(profiles.Profiles(0)->GetObjectId(), id(3)), 0);
  EXPECT_EQ(r.Deleted, 1);
  EXPECT_TRUE(r.Modified);

  devices.ProcessExternalChanges(&change, r);
  ASSERT_EQ(devices.Count(), 1);
  EXPECT_EQ(DB_IDCmp(devices.Devices(0)->DeviceId(), id(1)), 0);
  EXPECT_EQ(r.Deleted, 1);
  EXPECT_EQ(r.CascadeDeleted, 0);
}

}  // namespace
