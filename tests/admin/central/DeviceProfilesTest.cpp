// The device profile list: its conflict rules alone, then against velmsim (127.0.165.1) with
// DP_TarnM and the "Test Files" plug-in loaded: the commit of an edited copy together with the
// devices that use its new profiles, the profiles' provisioning files, a refused commit, and
// another administrator's changes.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <string>

#include "common/Tools.h"
#include "common/VelmVersionNote.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/DeviceTypeFeatures.h"
#include "core/FileIO.h"
#include "core/ResidentDevices.h"
#include "core/VelmExceptions.h"
#include "sim/Sim_Fixture.h"
#include "../../sim/SimTestSupport.h"
#include "../core/CoreLogin.h"
#include "../core/CoreTestEnvironment.h"
#include "CentralTestSupport.h"

// Exercises the device profile list twice over: in memory, and as the client's central list
// connected to a simulated server. The in-memory tests build lists with addProfile and need no
// login. The DeviceProfiles fixture installs the central lists, and its tests clone them into
// working copies, mark objects with a state, and merge the copies back inside a transaction.
// stored() then reads the server's own list, so a test can compare what the client believes with
// what was saved. The plug-ins are loaded by a global environment before the first test, because
// the conflict rules depend on which device types a plug-in serves.
VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0");

using namespace central_test;

namespace {

// Used both for the simulator's options and for the login, so the two stay in step.
constexpr const char* kPassword = "Device-Profiles-Pw1";
constexpr std::int32_t kTFTP = 14;

// Prepares the plug-in folder once for the whole program, on top of the core environment's own
// set-up.
class ProfilesEnvironment : public CoreTestEnvironment {
 public:
  void SetUp() override {
    CoreTestEnvironment::SetUp();
    // Static, so the folder outlives SetUp: QTemporaryDir deletes its directory when destroyed,
    // and the plug-ins are loaded from there.
    static QTemporaryDir folder;
    QFile::copy(QStringLiteral(DP_TARNM_FILE), folder.filePath(QStringLiteral("DP_TarnM.plg")));
    QFile::copy(QStringLiteral(DP_FILES_FILE), folder.filePath(QStringLiteral("DP_Test_files.plg")));
    // The loader is given just the folder, so both copies must be in place before this call.
    LoadDevicePlugins(folder.path());
  }
};

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new ProfilesEnvironment);

// Builds the plain record behind a profile. Names longer than their field are cut to fit.
SIPDevice_Profile values(const char* name, const char* type) {
  SIPDevice_Profile p;
  // The zero fill also supplies the terminators: strncpy copies at most size - 1 bytes, so the
  // last byte of each field keeps its zero.
  std::memset(static_cast<void*>(&p), 0, sizeof p);
  std::strncpy(p.Name, name, sizeof p.Name - 1);
  std::strncpy(p.Device_Type, type, sizeof p.Device_Type - 1);
  p.SendsSIPRegister = true;
  return p;
}

// A profile of a working list, with a fake id and the given mark.
TDeviceProfile* addProfile(TDeviceProfileList& l, const char* name, const char* type, TInternalObjectState state) {
  // The list holds this same object, not a copy, so tests go on changing the profile through the
  // returned pointer after Add.
  auto* p = new TDeviceProfile(values(name, type));
  // The id comes from the list's own counter, so profiles added to one list get distinct fake ids.
  p->SetProfileId(l.GetUniqFakeId());
  p->SetInternalObjectState(state);
  l.Add(p);
  return p;
}

// ---- conflicts and lookups, without a system --------------------------------------------------

TEST(DeviceProfileConflicts, SelfAndPairRules) {
  // One row per rule. The expected return value is true just for the error rows; a warning fills
  // in the details but returns false.
  struct Case {
    const char* what;
    const char* name;
    const char* type;
    // Stands for what a plug-in reported about the profile; it is put into InternalConflict before
    // the check.
    TConflictDetails internal;
    TObjectConflictType type_expected;
    int sub;
    bool result;
  };
  // Type octNone with sub type -1 is the "no conflict" value, and the details start from it below.
  const TConflictDetails none(octNone, -1, QString());
  const TConflictDetails warning(octWarning, 0, QStringLiteral("check the codecs"));
  const TConflictDetails error(octError, 0, QStringLiteral("no lines"));
  // Together the rows fix the precedence: plug-in error, then empty name, then plug-in warning,
  // then missing plug-in. For example, an empty name with a plug-in warning gives dpctEmptyName,
  // but with a plug-in error it gives sub type 0.
  const Case cases[] = {
      {"clean", "Main", "TarnM Birch", none, octNone, -1, false},
      {"no plug-in serves the type", "Main", "Generic SIP", none, octWarning, dpctNoPluginLoaded, false},
      {"blank name", "  ", "TarnM Birch", none, octError, dpctEmptyName, true},
      {"warning and empty name: the name wins", "", "TarnM Birch", warning, octError, dpctEmptyName, true},
      {"plug-in warning", "Main", "TarnM Birch", warning, octWarning, 0, false},
      {"plug-in warning beats no plug-in", "Main", "Generic SIP", warning, octWarning, 0, false},
      {"plug-in error beats the empty name", "", "TarnM Birch", error, octError, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDeviceProfile p(values(c.name, c.type));
    p.InternalConflict = c.internal;
    TConflictDetails d(octNone, -1, QString());
    EXPECT_EQ(p.HasSelfConflict(d, QVariant()), c.result);
    EXPECT_EQ(d.ConfType(), c.type_expected);
    EXPECT_EQ(d.SubType(), c.sub);
    // Sub type 0 marks the rows where the plug-in's own report wins, so its text must come through
    // unchanged.
    if (c.sub == 0) {
      EXPECT_EQ(d.Details(), c.internal.Details());
    }
  }

  // Pairs: same name and type only; "Main" of two types is no clash.
  TDeviceProfileList l;
  // The four profiles differ from the first in one respect each: b in type, c in state alone, and
  // lower in the case of the name.
  TDeviceProfile* a = addProfile(l, "Main", "TarnM Birch", iosInitial);
  TDeviceProfile* b = addProfile(l, "Main", "TarnM Alder", iosInitial);
  TDeviceProfile* c = addProfile(l, "Main", "TarnM Birch", iosNew);
  TDeviceProfile* lower = addProfile(l, "main", "TarnM Birch", iosNew);
  TConflictDetails d;
  EXPECT_FALSE(a->HasConflictWith(b, d));
  // Profile names are compared with case, so "main" and "Main" can stand side by side.
  EXPECT_FALSE(a->HasConflictWith(lower, d));
  // Asserted, because the type and sub type read next mean something only after a reported
  // conflict.
  ASSERT_TRUE(a->HasConflictWith(c, d));
  EXPECT_EQ(d.ConfType(), octError);
  EXPECT_EQ(d.SubType(), dpctDupName);
  EXPECT_EQ(a->GetConflictSubTypeName(dpctDupName), QStringLiteral("Duplicate profile name"));
  EXPECT_EQ(a->GetConflictSubTypeName(dpctEmptyName), QStringLiteral("Empty profile name"));
  EXPECT_EQ(a->GetConflictSubTypeName(dpctNoPluginLoaded),
            QStringLiteral("There are no plugins loaded to support this profile"));
  // An internal conflict has no fixed title here; the answer is an empty string.
  EXPECT_EQ(a->GetConflictSubTypeName(dpctInternal), QString());
  EXPECT_EQ(a->ExpandName(), QStringLiteral("TarnM Birch Profile\"Main\""));
}

TEST(DeviceProfileList, CopiesAreIndependentAndLookupsSkipDeletedProfiles) {
  TDeviceProfileList l;
  TDeviceProfile* main = addProfile(l, "Main", "TarnM Birch", iosInitial);
  main->InternalConflict = TConflictDetails(octWarning, 0, QStringLiteral("old firmware"));
  // Ids set with id() replace the fake ones on the two live profiles. The ghost merge below
  // depends on it: a deleted profile with such an id is marked, while one with a fake id is
  // dropped.
  addProfile(l, "Main", "TarnM Alder", iosInitial)->SetProfileId(id(2));
  addProfile(l, "Gone", "TarnM Birch", iosDeleted);
  main->SetProfileId(id(1));
  // Two profiles have this type, but "Gone" is marked deleted and does not count.
  EXPECT_EQ(l.GetProfileCountByType(QStringLiteral("TarnM Birch")), 1);
  EXPECT_EQ(l.FindProfileByTypeAndName(QStringLiteral("TarnM Birch"), QStringLiteral("Gone")), nullptr);
  EXPECT_EQ(l.FindProfileByTypeAndName(QStringLiteral("TarnM Alder"), QStringLiteral("Main")), l.Profiles(1));
  // The list holds three entries, 0 to 2, so 3 and -1 lie just outside it; both give null instead
  // of failing.
  EXPECT_EQ(l.DeviceProfiles(3), nullptr);
  EXPECT_EQ(l.DeviceProfiles(-1), nullptr);

  TDeviceProfileList copy;
  l.Clone(copy);
  ASSERT_EQ(copy.Count(), 2);  // the deleted one is left out
  // The counter for fake ids is cloned too, so ids handed out by the copy continue after those
  // already used in the source.
  EXPECT_EQ(DB_IDCmp(copy.FLastFakeId, l.FLastFakeId), 0);
  EXPECT_EQ(copy.Profiles(0)->InternalConflict.Details(), QStringLiteral("old firmware"));
  // Editing either side leaves the other as it was.
  copy.Profiles(0)->SetName(QStringLiteral("Lobby"));
  EXPECT_EQ(main->Name(), QStringLiteral("Main"));
  // Set after cloning, to show that the two records do not share the custom text.
  main->SetCustom("Model = TarnMBirch");
  EXPECT_EQ(QByteArray(copy.Profiles(0)->Record->Custom), QByteArray());
  EXPECT_EQ(QByteArray(main->Record->Custom), QByteArray("Model = TarnMBirch"));

  TDeviceProfileList birch;
  // Of three profiles one qualifies: the second has another type and "Gone" is deleted.
  l.GetProfilesForType(QStringLiteral("TarnM Birch"), birch);
  ASSERT_EQ(birch.Count(), 1);
  EXPECT_EQ(birch.Profiles(0)->Name(), QStringLiteral("Main"));

  // Ghost replay: new appended, modified copied over, deleted marked (or dropped when fake).
  TDeviceProfileList ghost;
  // Cloning leaves "Gone" out, so in both ghost and target index 0 is the Birch profile and index
  // 1 the Alder one.
  l.Clone(ghost);
  ghost.Profiles(0)->SetName(QStringLiteral("Front"));
  ghost.Profiles(0)->SetInternalObjectState(iosModified);
  ghost.Profiles(1)->SetInternalObjectState(iosDeleted);
  addProfile(ghost, "Extra", "TarnM Birch", iosNew);
  addProfile(ghost, "Dropped", "TarnM Birch", iosDeleted);  // new and deleted in the ghost: not here
  TDeviceProfileList target;
  l.Clone(target);
  ASSERT_TRUE(target.MergeWithGhost(ghost));
  // Two cloned profiles plus "Extra" make three. The one marked deleted still counts, and
  // "Dropped" was not taken over.
  ASSERT_EQ(target.Count(), 3);
  EXPECT_EQ(target.Profiles(0)->Name(), QStringLiteral("Front"));
  // The states come across with the data, so a later commit of the target still knows what to
  // store or delete.
  EXPECT_EQ(target.Profiles(0)->InternalObjectState(), iosModified);
  EXPECT_EQ(target.Profiles(1)->InternalObjectState(), iosDeleted);
  EXPECT_EQ(target.Profiles(2)->InternalObjectState(), iosNew);
  EXPECT_EQ(target.Profiles(2)->Name(), QStringLiteral("Extra"));

  // A deleted profile with a fake id is dropped, not marked.
  TDeviceProfileList fresh;
  TDeviceProfile* draft = addProfile(fresh, "Draft", "TarnM Birch", iosNew);
  TDeviceProfileList drop;
  fresh.Clone(drop);
  // Looked up by id because the clone holds separate objects; the fake id is what links the two.
  drop.ById(draft->GetObjectId())->SetInternalObjectState(iosDeleted);
  fresh.MergeWithGhost(drop);
  EXPECT_EQ(fresh.Count(), 0);
  // The ghost gave out two more fake ids than the target knew of. Without moving the counter
  // along, the target's next new profile could receive the id that "Extra" already has.
  EXPECT_EQ(DB_IDCmp(target.FLastFakeId, ghost.FLastFakeId), 0);
  EXPECT_EQ(l.Profiles(0)->Name(), QStringLiteral("Main"));  // the ghost's source is untouched
}

// ---- against velmsim ---------------------------------------------------------------------------

class DeviceProfiles : public ::testing::Test {
 protected:
  // Installed before the login, which loads data into these lists.
  void SetUp() override { InstallCentralLists(); }
  void TearDown() override {
    // The lists are freed while the connection still exists, and the connection is closed after
    // that.
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  // Kept out of SetUp because some tests first add rows on the server that the login has to load.
  void login() { ASSERT_TRUE(login_and_load(QStringLiteral("127.0.165.1"), QLatin1String(kPassword))); }
  Sim_DataManager& dm() { return system.sim->datamanager(); }
  TCentralLists& g() { return CentralLists(); }

  QStringList tftpFiles() {
    QStringList files;
    VelmTFTPRootGetFileList(files, kTFTP);
    // Sorted so that comparisons do not depend on the order in which the server names its files.
    files.sort();
    return files;
  }
  // The profiles as the server holds them.
  TDeviceProfileList& stored() {
    // Every call reads the list again into the same member, so do not keep a pointer from one call
    // across the next.
    serverCopy.Velm_GetDeviceProfileList();
    return serverCopy;
  }
  // Stores working copies as the devices window does: profiles, then devices, in one transaction.
  void commit(TDeviceProfileList& profiles, TResidentDeviceList& devices) {
    StartTransaction();
    try {
      // Profiles go first: this merge receives the devices as well, so that those pointing at a
      // profile's fake id can be given its real one before they are stored.
      g().ResidentDeviceProfiles->MergeWithClone(profiles, devices);
      g().ResidentDevices->MergeWithClone(devices, nullptr);
      CommitTransaction();
    } catch (...) {
      // Undoes what the transaction has done so far, then passes the exception on, so that a test
      // can still check which one was thrown.
      AbandonTransaction();
      throw;
    }
  }
  // Adds an unsaved device to a working list. The profile id may be a fake one from the working
  // profile list.
  TResidentDevice* newDevice(TResidentDeviceList& work, const QString& uniqueId, const DB_ID& profile) {
    auto* d = new TResidentDevice;
    d->SetDeviceId(work.GetUniqFakeId());
    d->SetUniqueId(uniqueId);
    d->SetProtocol(SIP);
    d->SetProfileId(profile);
    d->ParentList = &work;
    d->SetInternalObjectState(iosNew);
    work.Add(d);
    return d;
  }

  // The numbers 165 and 1 match the last two parts of the address in login(); change them
  // together.
  Sim_Fixture system{sim_options(165, 1, kPassword)};
  TDeviceProfileList serverCopy;
};

TEST_F(DeviceProfiles, ANewProfileAndItsNewDevicesAreStoredWithTheRealId) {
  login();
  // Has to exist before the commit, or it would miss the message checked at the end.
  BusProbe probe;
  TDeviceProfileList profiles;
  g().ResidentDeviceProfiles->Clone(profiles);
  TResidentDeviceList devices;
  g().ResidentDevices->Clone(devices);
  // The devices must resolve profile ids in the working copy, since the new profile's fake id is
  // not in the central list.
  devices.Profiles = &profiles;
  TDeviceProfile* p = addProfile(profiles, "Lobby", "Test Files", iosNew);
  const DB_ID fake = p->GetObjectId();
  newDevice(devices, QStringLiteral("lobby-1"), fake);
  newDevice(devices, QStringLiteral("lobby-2"), fake);
  commit(profiles, devices);

  // Searched by type and name, because the commit replaces the fake id the test knew.
  TDeviceProfile* saved = g().ResidentDeviceProfiles->FindProfileByTypeAndName(QStringLiteral("Test Files"), QStringLiteral("Lobby"));
  ASSERT_NE(saved, nullptr);
  EXPECT_FALSE(saved->IdIsFake());
  // After a successful commit the profile counts as unchanged, so another commit would not store
  // it again.
  EXPECT_EQ(saved->InternalObjectState(), iosInitial);
  ASSERT_NE(stored().ById(saved->GetObjectId()), nullptr);
  EXPECT_EQ(stored().ById(saved->GetObjectId())->Name(), QStringLiteral("Lobby"));
  // The devices reached the server with the profile's real id.
  TResidentDeviceList server;
  // Linked to the central profiles before the read, so the devices' ids refer to the list that
  // holds the saved profile.
  server.Profiles = g().ResidentDeviceProfiles;
  server.Velm_GetResidentDeviceList();
  ASSERT_EQ(server.Count(), 2);
  for (int i = 0; i < server.Count(); ++i) EXPECT_EQ(DB_IDCmp(server.Devices(i)->ProfileId(), saved->GetObjectId()), 0);
  EXPECT_TRUE(saved->IsLinkedTo(server));
  // The plug-in wrote the profile's file, and the windows heard of the change.
  EXPECT_EQ(tftpFiles(), QStringList{QStringLiteral("profile-Lobby.cfg")});
  EXPECT_TRUE(probe.seen.contains(VELM_DEVICE_PROFILE_CHANGE));
}

TEST_F(DeviceProfiles, ModifyAndDeleteAreReadBackAndANoChangeCommitSendsNothing) {
  // Added before the login, so the profile arrives with the first load and no change message has
  // to be awaited.
  const std::int32_t lobby = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile,
                                         device_profile_row("Lobby"));
  ASSERT_GT(lobby, 0);
  login();
  ASSERT_NE(g().ResidentDeviceProfiles->ById(id(lobby)), nullptr);

  // Nothing changed: no server call, no message.
  {
    // The probe lives in its own block, so it sees the messages of this commit and not those of
    // the changes further down.
    BusProbe probe;
    TDeviceProfileList profiles;
    g().ResidentDeviceProfiles->Clone(profiles);
    TResidentDeviceList devices;
    g().ResidentDevices->Clone(devices);
    commit(profiles, devices);
    EXPECT_FALSE(probe.seen.contains(VELM_DEVICE_PROFILE_CHANGE));
  }

  // Modified, with its devices to be stored again.
  ASSERT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDevice, device_row("desk", lobby)), 0);
  // Read explicitly, so the test need not wait for news of the added device.
  g().ResidentDevices->Velm_GetResidentDeviceList();
  TDeviceProfileList profiles;
  g().ResidentDeviceProfiles->Clone(profiles);
  TResidentDeviceList devices;
  g().ResidentDevices->Clone(devices);
  TDeviceProfile* p = profiles.ById(id(lobby));
  p->SetName(QStringLiteral("Hall"));
  // Asks for the profile's devices to be stored again too, although nothing in them has been
  // edited.
  p->SetUpdateDevicesRequired(true);
  p->SetInternalObjectState(iosModified);
  // The steps of commit() are written out here, so that the devices can be inspected between the
  // two merges.
  StartTransaction();
  g().ResidentDeviceProfiles->MergeWithClone(profiles, devices);
  // The device is marked for storing and the flag is cleared.
  EXPECT_EQ(devices.Devices(0)->InternalObjectState(), iosModified);
  EXPECT_FALSE(p->UpdateDevicesRequired());
  g().ResidentDevices->MergeWithClone(devices, nullptr);
  CommitTransaction();
  EXPECT_EQ(g().ResidentDeviceProfiles->ById(id(lobby))->Name(), QStringLiteral("Hall"));
  EXPECT_EQ(stored().ById(id(lobby))->Name(), QStringLiteral("Hall"));

  // Deleted (its device first goes).
  g().ResidentDeviceProfiles->Clone(profiles);
  g().ResidentDevices->Clone(devices);
  devices.Devices(0)->SetInternalObjectState(iosDeleted);
  profiles.ById(id(lobby))->SetInternalObjectState(iosDeleted);
  StartTransaction();
  // The reverse of the order in commit(): the device goes before the profile it uses.
  g().ResidentDevices->MergeWithClone(devices, nullptr);
  g().ResidentDeviceProfiles->MergeWithClone(profiles, devices);
  CommitTransaction();
  EXPECT_EQ(g().ResidentDeviceProfiles->ById(id(lobby)), nullptr);
  EXPECT_EQ(stored().ById(id(lobby)), nullptr);
  EXPECT_EQ(stored().Count(), 0);
}

TEST_F(DeviceProfiles, ARefusedCommitLeavesTheListAndTheFilesAsTheyWere) {
  login();
  TDeviceProfileList profiles;
  g().ResidentDeviceProfiles->Clone(profiles);
  TResidentDeviceList devices;
  g().ResidentDevices->Clone(devices);
  // Two additions are needed, so that one has already succeeded when the other is refused and
  // there is something to undo.
  addProfile(profiles, "First", "Test Files", iosNew);
  addProfile(profiles, "Second", "Test Files", iosNew);
  // The first addition goes through, the second is refused.
  ASSERT_TRUE(system.sim->configure("dm_fail", "-5@1"));
  EXPECT_THROW(commit(profiles, devices), EVelmDllException);
  // Switched off before the server is read again, so that the checks below see its real contents.
  ASSERT_TRUE(system.sim->configure("dm_fail", "0"));
  // "First" was accepted, yet its file must not appear: files may not run ahead of a transaction
  // that fails.
  EXPECT_TRUE(tftpFiles().isEmpty());
  EXPECT_EQ(g().ResidentDeviceProfiles->Count(), 0);
  // The accepted addition was taken back on the server as well, not just in the client's list.
  EXPECT_EQ(stored().Count(), 0);
}

TEST_F(DeviceProfiles, AnotherAdministratorsChangesReachTheList) {
  const std::int32_t lobby = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile,
                                         device_profile_row("Lobby"));
  const std::int32_t hall = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile,
                                        device_profile_row("Hall"));
  login();
  ASSERT_EQ(g().ResidentDeviceProfiles->Count(), 2);
  TDeviceProfileList& l = *g().ResidentDeviceProfiles;

  // Added.
  const std::int32_t desk = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile,
                                        device_profile_row("Desk"));
  ASSERT_GT(desk, 0);
  // The change arrives as a notification some time after the other administrator's call returns,
  // so the test polls for it.
  ASSERT_TRUE(WaitUntil([&] { return l.ById(id(desk)) != nullptr; }));
  EXPECT_EQ(l.ById(id(desk))->Name(), QStringLiteral("Desk"));
  // Updated.
  Sim_DataManager::Row renamed = device_profile_row("Front");
  // The row keeps the id of "Lobby", which makes this a rename and not a further profile.
  renamed.id = lobby;
  other_admin(dm(), Sim_DataManager::kUpdate, Sim_DataManager::kDeviceProfile, renamed);
  // The null check comes first because the condition is evaluated repeatedly while the list may be
  // changing.
  ASSERT_TRUE(WaitUntil([&] { return l.ById(id(lobby)) && l.ById(id(lobby))->Name() == QStringLiteral("Front"); }));
  // Deleted.
  Sim_DataManager::Row gone;
  // For a deletion the id is the one field the test fills in.
  gone.id = hall;
  other_admin(dm(), Sim_DataManager::kDelete, Sim_DataManager::kDeviceProfile, gone);
  ASSERT_TRUE(WaitUntil([&] { return l.ById(id(hall)) == nullptr; }));
  // Two at login, one added and one deleted leave two; the rename must not have added an entry.
  EXPECT_EQ(l.Count(), 2);
}

}  // namespace
