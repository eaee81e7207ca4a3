// The central lists against velmsim (127.0.142.1) through the library with the program's error
// callback: loading every list, edits committed in transactions, conflicts that keep anything
// from being sent, errors the system injects, other administrators' changes, and the batches of
// a large users merge counted on velmsim's side.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <cstring>
#include <functional>

#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/DllMessageReceiver.h"
#include "core/VelmConnection.h"
#include "kdb/modules/CallRouting.h"
#include "uilib/VelmUILibA.h"
#include "core/InternMessages.h"
#include "core/SystemController.h"
#include "core/VelmGroupsAll.h"
#include "kdb/modules/ConfigurationModules.h"
#include "qtvcl/MessageBus.h"
#include "core/ResidentDevices.h"
#include "core/UserDevAssocs.h"
#include "core/VelmExceptions.h"
#include "core/VelmProfiles.h"
#include "core/VelmUsers.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Model.h"
#include "sim/Sim_Login_Upcalls.h"
#include "sim/Sim_Objects.h"
#include "core/ConnectionLost.h"
#include "IPC_DBDataKind.h"
#include "sim/Velmsim.h"
#include "../../sim/SimTestSupport.h"
#include "../core/CoreTestEnvironment.h"
#include "CentralTestSupport.h"

using namespace central_test;

namespace {

// Given to the simulated system and to the login in SetUp, which must agree.
constexpr const char* kPassword = "Central-Test-Pw1";

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

Velmsim_Options options() { return sim_options(142, 1, kPassword); }

// Each test gets its own fixture object and so its own simulated system. The tests can change
// users, devices and links without affecting one another.
class Central : public ::testing::Test {
 protected:
  // The rows are stored through another administrator before the login, so the first load already
  // contains them. Many tests count on this exact start: three users, three devices, one device
  // profile and two links.
  void SetUp() override {
    InstallCentralLists();
    // The device rows below refer to this id, so the profile has to be stored first.
    deviceProfile = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile, device_profile_row("Phones"));
    ASSERT_GT(deviceProfile, 0);
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      // Gives user0 to user2 the extensions 201 to 203. The ids are kept in the order of creation,
      // which the loading test compares with the order of the list.
      users.push_back(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kUser,
                                  user_row(std::to_string(201 + i), "user" + std::to_string(i))));
      devices.push_back(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDevice,
                                    device_row("dev" + std::to_string(i), deviceProfile)));
    }
    // user0 gets dev0 and dev1, while dev2 stays without a user. Tests rely on both: one links
    // dev2 to a new user, others remove dev1 or its link.
    other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kAssignment, link_row(users[0], devices[0]));
    other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kAssignment, link_row(users[0], devices[1]));
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.142.1"), QLatin1String(kPassword)));
  }
  // Frees the lists before the connection goes. The simulated system is a member, so it outlives
  // this call.
  void TearDown() override {
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  Sim_DataManager& dm() { return system.sim->datamanager(); }
  Sim_Model& model() { return system.sim->model(); }
  // Number of calls of one kind that the system has counted. Tests take the value before and after
  // a step and use the difference, because SetUp's own calls are included.
  std::uint64_t calls(std::uint32_t id) { return model().calls(id); }
  TCentralLists& g() { return CentralLists(); }
  // A fresh copy of what the system holds.
  std::unique_ptr<TVelmUserList> serverUsers() {
    // Reads into a separate list, so a test can tell what was really stored from what the global
    // list claims.
    auto l = std::make_unique<TVelmUserList>();
    l->Velm_GetUserList();
    return l;
  }
  // Adds a user to a working list only; nothing is sent until that list is committed. The login
  // doubles as the unique id, so use a different login for each user unless a duplicate is wanted.
  TVelmUser* newUser(TVelmUserList& l, const QString& ext, const QString& login) {
    auto* u = new TVelmUser(&l);
    // A provisional id that is replaced by the system's own on commit. Links made before the
    // commit can already refer to it.
    u->UserId = l.GetUniqFakeId();
    u->SetExtension(ext);
    u->Login = login;
    u->UniqueID = login;
    u->FirstName = QStringLiteral("New");
    u->LastName = QStringLiteral("User");
    u->ProfileID = id(Sim_DataManager::kDefaultUserProfile);
    // The state is what tells the merge to add this user to the system.
    u->SetInternalObjectState(iosNew);
    l.Add(u);
    return u;
  }

  // Declared first, so it is built before the id vectors and destroyed after them.
  Sim_Fixture system{options()};
  std::vector<std::int32_t> users, devices;
  std::int32_t deviceProfile = -1;
};

// ---- loading -----------------------------------------------------------------------------------

TEST_F(Central, LoadsEveryListInRecordIdOrderWithItsIndexes) {
  // Checks the stored rows first, so that a failed setup isn't mistaken for a loading error.
  ASSERT_EQ(dm().list("", Sim_DataManager::kDevice).size(), 3u);
  ASSERT_EQ(dm().list("", Sim_DataManager::kAssignment).size(), 2u);
  ASSERT_EQ(g().VelmUsers->Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(int(g().VelmUsers->VelmUsers(i)->UserId.dbID), users[size_t(i)]);
  EXPECT_EQ(g().VelmUsers->VelmUsers(1)->Extension(), QStringLiteral("202"));
  EXPECT_EQ(g().VelmUsers->LocalIndex.Extension.GetCount(QStringLiteral("203")), 1);
  EXPECT_EQ(g().VelmUsers->LocalIndex.Login.GetCount(QStringLiteral("USER1")), 1);  // without case
  EXPECT_EQ(g().ResidentDevices->Count(), 3);
  EXPECT_TRUE(g().ResidentDevices->HasUniqueId(QStringLiteral("dev2")));
  EXPECT_EQ(g().ResidentDeviceProfiles->Count(), 1);
  // Only a lower bound, since SetUp stores no user profile itself and the system brings its own.
  EXPECT_GE(g().VelmUserProfiles->Count(), 1);
  EXPECT_NE(g().VelmUserProfiles->ById(id(Sim_DataManager::kDefaultUserProfile)), nullptr);
  EXPECT_GE(g().VelmAdminProfiles->Count(), 1);
  // One profile read by id matches the list's copy.
  const TVelmAdminProfile* listed = g().VelmAdminProfiles->GetVelmAdminProfile(0);
  TVelmAdminProfile one;
  // Reads a single record over the connection into an object outside the lists, so the comparison
  // covers two separate ways of reading.
  one.Velm_GetAdminProfile(listed->ProfileId());
  EXPECT_EQ(one.ProfileName(), listed->ProfileName());
  EXPECT_EQ(one.Rights, listed->Rights);
  EXPECT_EQ(g().UserDevAssocs->Count(), 2);
  // user0 is the user that SetUp linked to two devices.
  EXPECT_EQ(g().UserDevAssocs->GetDevIdsByUserID(id(users[0])).size(), 2u);
}

// ---- edits in transactions ---------------------------------------------------------------------

TEST_F(Central, UsersProfilesAndLinksEditedInACopyReachTheSystem) {
  // Edits three lists together: a new profile, a new user that needs this profile, and a link that
  // needs this user. The system's ids aren't known until the commit, so the references are made
  // with provisional ids that the commit must translate.
  TVelmUserProfileList profiles;
  g().VelmUserProfiles->CloneTo(profiles);
  auto* sales = new TVelmUserProfile;
  // Taken from the copy's list, where the profile is about to be added.
  sales->SetProfileId(profiles.GetUniqFakeId());
  sales->SetProfileName(QStringLiteral("Sales"));
  sales->SetInternalObjectState(iosNew);
  profiles.Add(sales);

  TVelmUserList work;
  g().VelmUsers->Clone(work);
  TVelmUserDevAssList links;
  g().UserDevAssocs->Clone(links);
  TVelmUser* added = newUser(work, QStringLiteral("301"), QStringLiteral("newbie"));
  added->ProfileID = sales->ProfileId();  // a new profile's fake id is replaced on commit
  // Refers to the new user by its provisional id. The check on serverLinks further down shows that
  // the link was stored under the final one.
  links.AddAssociation(added->UserId, id(devices[2]), true);
  work.VelmUsers(1)->FirstName = QStringLiteral("Renamed");
  // Changing a field isn't enough: the state marks the user as one to be sent.
  work.VelmUsers(1)->SetInternalObjectState(iosModified);
  // The user stays in the working list with a deleted mark. Taking it out of the list would leave
  // the merge no entry to act on.
  work.VelmUsers(2)->SetInternalObjectState(iosDeleted);
  links.DeleteAssociation(id(users[0]), id(devices[1]), true);

  TUserEditConflicts conflicts;
  // CommitUserEdits runs the transaction itself, so no StartTransaction surrounds it, unlike the
  // direct MergeWithClone calls in the next test.
  ASSERT_TRUE(CommitUserEdits(&profiles, work, &links, conflicts));

  auto server = serverUsers();
  // Three users at the start, one added and one deleted, which makes three again. The count alone
  // would prove nothing, so the users are looked up one by one below.
  ASSERT_EQ(server->Count(), 3);
  EXPECT_EQ(server->VelmUsers(1)->FirstName, QStringLiteral("Renamed"));
  EXPECT_EQ(server->GetVelmUserIndexByUserId(id(users[2])), -1);
  // The new user can be found only by login, because its final id was assigned by the system.
  const int at = server->GetVelmUserByLogin(QStringLiteral("newbie"));
  ASSERT_GE(at, 0);
  const DB_ID newId = server->VelmUsers(at)->UserId;
  EXPECT_FALSE(IsFakeDB_ID(newId));
  TVelmUserProfileList reread;
  reread.Velm_GetUserProfileList();
  const int sp = reread.IndexOfName(QStringLiteral("Sales"));
  ASSERT_GE(sp, 0);
  // The user must point to the id under which Sales was stored, not to the provisional one it was
  // given above.
  EXPECT_EQ(DB_IDCmp(server->VelmUsers(at)->ProfileID, reread.Profiles(sp)->ProfileId()), 0);

  // The global lists follow what was committed.
  EXPECT_EQ(g().VelmUsers->Count(), 3);
  // Read without waiting: the global lists must be up to date as soon as the commit returns.
  EXPECT_NE(g().VelmUsers->GetVelmUserByUserId(newId), nullptr);
  EXPECT_EQ(g().VelmUsers->LocalIndex.Extension.GetCount(QStringLiteral("301")), 1);
  // 203 belonged to the deleted user2, so the index has to lose it together with the user.
  EXPECT_EQ(g().VelmUsers->LocalIndex.Extension.GetCount(QStringLiteral("203")), 0);
  EXPECT_GE(g().VelmUserProfiles->IndexOfName(QStringLiteral("Sales")), 0);
  TVelmUserDevAssList serverLinks;
  serverLinks.Velm_GetUserDevAssList();
  EXPECT_TRUE(serverLinks.IsAssociationExists(newId, id(devices[2])));
  EXPECT_FALSE(serverLinks.IsAssociationExists(id(users[0]), id(devices[1])));
  EXPECT_TRUE(g().UserDevAssocs->IsAssociationExists(newId, id(devices[2])));
}

// Merges device and profile lists directly. Here the caller has to open and commit the transaction
// around each merge.
TEST_F(Central, DevicesAndProfilesAreChangedAndDeletedInTransactions) {
  TResidentDeviceList work;
  g().ResidentDevices->Clone(work);
  auto* dev = new TResidentDevice;
  dev->SetDeviceId(work.GetUniqFakeId());
  dev->SetUniqueId(QStringLiteral("dev-new"));
  dev->SetProfileId(id(deviceProfile));
  dev->SetGreeting(QStringLiteral("Hello"));
  dev->SetInternalObjectState(iosNew);
  // Set by hand, because this constructor isn't given the list, whereas newUser passes the list to
  // the user it creates.
  dev->ParentList = &work;
  work.Add(dev);
  work.Devices(0)->SetMACAddress(QStringLiteral("00AABBCCDDEE"));
  work.Devices(0)->SetInternalObjectState(iosModified);
  work.Devices(1)->SetInternalObjectState(iosDeleted);
  TVelmUserDevAssList links;
  g().UserDevAssocs->Clone(links);
  StartTransaction();
  // The links are passed along because dev1, which is being deleted, is still linked to user0. The
  // merge removes that link from this copy, as checked below.
  ASSERT_TRUE(g().ResidentDevices->MergeWithClone(work, &links));
  CommitTransaction();

  TResidentDeviceList server;
  server.Velm_GetResidentDeviceList();
  // Three devices, plus dev-new, minus dev1.
  ASSERT_EQ(server.Count(), 3);
  EXPECT_EQ(server.Devices(0)->MACAddress(), QStringLiteral("00AABBCCDDEE"));
  const int at = server.GetDeviceIndexByUniqueId(QStringLiteral("dev-new"));
  ASSERT_GE(at, 0);
  EXPECT_EQ(server.Devices(at)->Greeting(), QStringLiteral("Hello"));
  EXPECT_EQ(server.GetDeviceIndexByUniqueId(QStringLiteral("dev1")), -1);
  EXPECT_FALSE(links.IsDeviceAssociated(id(devices[1])));
  EXPECT_TRUE(g().ResidentDevices->HasUniqueId(QStringLiteral("dev-new")));
  EXPECT_FALSE(g().ResidentDevices->HasUniqueId(QStringLiteral("dev1")));

  // A profile renamed, then deleted.
  TVelmUserProfileList profiles;
  g().VelmUserProfiles->CloneTo(profiles);
  auto* p = new TVelmUserProfile;
  p->SetProfileId(profiles.GetUniqFakeId());
  p->SetProfileName(QStringLiteral("Temp"));
  p->SetInternalObjectState(iosNew);
  profiles.Add(p);
  StartTransaction();
  g().VelmUserProfiles->MergeWithClone(profiles, nullptr);
  CommitTransaction();
  // Cloned again after the commit, so that the copy carries the id assigned by the system. A
  // rename sent with the provisional id would not name a stored profile.
  g().VelmUserProfiles->CloneTo(profiles);
  const int tp = profiles.IndexOfName(QStringLiteral("Temp"));
  ASSERT_GE(tp, 0);
  profiles.Profiles(tp)->SetProfileName(QStringLiteral("Temp2"));
  profiles.Profiles(tp)->SetInternalObjectState(iosModified);
  StartTransaction();
  g().VelmUserProfiles->MergeWithClone(profiles, nullptr);
  CommitTransaction();
  TVelmUserProfileList reread;
  reread.Velm_GetUserProfileList();
  // Both names are looked up: the old one must be gone and the new one present, which rules out
  // that the rename stored a second profile.
  EXPECT_LT(reread.IndexOfName(QStringLiteral("Temp")), 0);
  const int t2 = reread.IndexOfName(QStringLiteral("Temp2"));
  ASSERT_GE(t2, 0);
  // A fresh copy once more, so the profile is marked as deleted from its committed state and not
  // from the earlier modified one.
  g().VelmUserProfiles->CloneTo(profiles);
  profiles.Profiles(profiles.IndexOfName(QStringLiteral("Temp2")))->SetInternalObjectState(iosDeleted);
  StartTransaction();
  g().VelmUserProfiles->MergeWithClone(profiles, nullptr);
  CommitTransaction();
  // The same list object is read a second time. The load has to replace the old content, or Temp2
  // would still be found.
  reread.Velm_GetUserProfileList();
  EXPECT_LT(reread.IndexOfName(QStringLiteral("Temp2")), 0);
}

// ---- conflicts ---------------------------------------------------------------------------------

TEST_F(Central, AConflictIsReportedAndNothingIsSent) {
  // Both counters are taken before the cases run. If they are unchanged at the end, the conflicts
  // were found without opening a transaction.
  const std::uint64_t starts = calls(IPC_DBMgr::Admin::call_StartTransaction);
  const std::uint64_t adds = calls(IPC_DBMgr::Admin::call_AddUser);
  struct Case {
    const char* what;
    // Makes the single change that causes the conflict, in fresh copies of both lists.
    std::function<void(TVelmUserProfileList&, TVelmUserList&)> edit;
    // Tells which side must report the conflict: true for the profiles, false for the users. The
    // other side must then have no errors.
    bool profileError;
  } cases[] = {
      {"duplicate extension",
       [this](TVelmUserProfileList&, TVelmUserList& w) { newUser(w, QStringLiteral("202"), QStringLiteral("dup")); },
       false},
      {"profile in use",
       [](TVelmUserProfileList& p, TVelmUserList&) {
         // The users created in SetUp have this profile, so it can't be deleted.
         p.ById(id(Sim_DataManager::kDefaultUserProfile))->SetInternalObjectState(iosDeleted);
       },
       true},
  };
  for (const Case& c : cases) {
    // New copies for each case, so the conflict of one can't show up in the next.
    TVelmUserProfileList profiles;
    g().VelmUserProfiles->CloneTo(profiles);
    TVelmUserList work;
    g().VelmUsers->Clone(work);
    c.edit(profiles, work);
    TUserEditConflicts conflicts;
    EXPECT_FALSE(CommitUserEdits(&profiles, work, nullptr, conflicts)) << c.what;
    EXPECT_EQ(conflicts.Profiles.HasErrors(), c.profileError) << c.what;
    EXPECT_EQ(conflicts.Users.HasErrors(), !c.profileError) << c.what;
  }
  EXPECT_EQ(calls(IPC_DBMgr::Admin::call_StartTransaction), starts);
  EXPECT_EQ(calls(IPC_DBMgr::Admin::call_AddUser), adds);
  EXPECT_EQ(serverUsers()->Count(), 3);
}

// ---- injected errors ---------------------------------------------------------------------------

TEST_F(Central, AnErrorOfTheSystemRollsBackAndTheListsStayAsTheyWere) {
  // The number after @ counts the changing calls from zero. With two new users these are add 0,
  // add 1 and commit 2, so -5@1 hits the second add and -41@2 the commit. Without @, the first one
  // fails.
  const struct {
    const char* fault;
  } cases[] = {{"-5@1"}, {"-28"}, {"-41@2"}};  // the second add, the first add, the commit
  // Malformed settings must be refused. Otherwise a mistyped fault would be ignored and a case
  // could run without any error.
  for (const char* malformed : {"5", "-5@", "-5@x", "x"}) EXPECT_FALSE(system.sim->configure("dm_fail", malformed));
  for (const auto& c : cases) {
    TVelmUserList work;
    g().VelmUsers->Clone(work);
    // Two users are needed: when the second add fails, the first has already been accepted and
    // must be rolled back.
    newUser(work, QStringLiteral("401"), QStringLiteral("a401"));
    newUser(work, QStringLiteral("402"), QStringLiteral("a402"));
    ASSERT_TRUE(system.sim->configure("dm_fail", c.fault));
    TUserEditConflicts conflicts;
    EXPECT_THROW(CommitUserEdits(nullptr, work, nullptr, conflicts), EVelmDllLogicalError) << c.fault;
    // Cleared before the next calls, so the fault can't reach the checks or the following round.
    ASSERT_TRUE(system.sim->configure("dm_fail", "0"));
    auto server = serverUsers();
    // Three on the system shows the rollback, and three in the global list shows that the merge
    // did not keep half of the edit.
    EXPECT_EQ(server->Count(), 3) << c.fault;
    EXPECT_EQ(g().VelmUsers->Count(), 3) << c.fault;
    EXPECT_EQ(g().VelmUsers->LocalIndex.Extension.GetCount(QStringLiteral("401")), 0) << c.fault;
  }
  // The next edit goes through.
  TVelmUserList work;
  // The extension and login that failed before are used again, so anything left over from the
  // failed rounds would appear as a conflict.
  g().VelmUsers->Clone(work);
  newUser(work, QStringLiteral("401"), QStringLiteral("a401"));
  TUserEditConflicts conflicts;
  EXPECT_TRUE(CommitUserEdits(nullptr, work, nullptr, conflicts));
  EXPECT_EQ(serverUsers()->Count(), 4);
}

// ---- other administrators ----------------------------------------------------------------------

TEST_F(Central, AnotherAdministratorsChangesUpdateTheListsAndIndexes) {
  const std::int32_t added =
      other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kUser, user_row("250", "visitor"));
  ASSERT_GT(added, 0);
  // The change arrives as a notice some time later, so the test polls for it. The index is then
  // read without another wait, since it must change together with the list.
  ASSERT_TRUE(WaitUntil([&] { return g().VelmUsers->GetVelmUserByUserId(id(added)) != nullptr; }));
  EXPECT_EQ(g().VelmUsers->LocalIndex.Extension.GetCount(QStringLiteral("250")), 1);

  // The row carries an existing id, so this changes user1 from extension 202 to 260. Position 1
  // still holds that user, because the visitor was added with a later id.
  other_admin(dm(), Sim_DataManager::kUpdate, Sim_DataManager::kUser, user_row("260", "user1", users[1]));
  ASSERT_TRUE(WaitUntil([&] { return g().VelmUsers->VelmUsers(1)->Extension() == QStringLiteral("260"); }));
  EXPECT_EQ(g().VelmUsers->LocalIndex.Extension.GetCount(QStringLiteral("202")), 0);
  EXPECT_EQ(g().VelmUsers->LocalIndex.Extension.GetCount(QStringLiteral("260")), 1);

  Sim_DataManager::Row gone;
  // For a deletion the id alone is enough to name the record.
  gone.id = users[0];
  other_admin(dm(), Sim_DataManager::kDelete, Sim_DataManager::kUser, gone);
  ASSERT_TRUE(WaitUntil([&] { return g().VelmUsers->GetVelmUserByUserId(id(users[0])) == nullptr; }));
  EXPECT_EQ(g().VelmUsers->LocalIndex.Extension.GetCount(QStringLiteral("201")), 0);
  // The notice concerned only the user, yet user0's two links must disappear from the link list as
  // well.
  EXPECT_FALSE(g().UserDevAssocs->IsUserAssociated(id(users[0])));

  other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDevice, device_row("dev-other", deviceProfile));
  EXPECT_TRUE(WaitUntil([&] { return g().ResidentDevices->HasUniqueId(QStringLiteral("dev-other")); }));
}

// A window registered for the program's messages that keeps the change sets of the change
// messages it receives.
class ChangeProbe : public QObject {
 public:
  ChangeProbe() { qtvcl::MessageBus::RegisterWindow(this); }
  QList<TDBChangeKindSet> sets;
  // Change messages that came without a description. They are counted apart, so a test can tell a
  // missing set from a missing message.
  int withoutSet = 0;

 protected:
  // Other events go on to QObject. Bus messages are all reported as handled, but only change
  // notifications are recorded.
  bool event(QEvent* e) override {
    if (e->type() != qtvcl::BusMessageEvent::EventType()) return QObject::event(e);
    const qtvcl::BusMessage& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
    if (m.Msg == VELM_EXT_CHANGE_NOTIFICATION) {
      // LParam carries a pointer to the description. The set is copied out of it, so the test can
      // read it after the message has been delivered.
      if (m.LParam) sets << reinterpret_cast<const TExternalChangeDescr*>(m.LParam)->DBChanges;
      else ++withoutSet;
    }
    return true;
  }
};

TEST_F(Central, EveryWindowIsToldWhatKindsAnotherAdministratorsChangeTouched) {
  // Registered before the change is made, so its message can't be missed.
  ChangeProbe probe;
  ASSERT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kUser, user_row("251", "watcher")), 0);
  // Waits for either kind of message. A notification without a set then fails at the next check at
  // once and not by running out of time.
  ASSERT_TRUE(WaitUntil([&] { return !probe.sets.isEmpty() || probe.withoutSet > 0; }));
  EXPECT_EQ(probe.withoutSet, 0);
  ASSERT_FALSE(probe.sets.isEmpty());
  // Adding a user must set the user bit, and a kind that wasn't touched must stay clear. A set
  // with all bits on would fail here.
  EXPECT_TRUE(probe.sets.first() & ChangeBit(echkUser));
  EXPECT_FALSE(probe.sets.first() & ChangeBit(echkDeviceProfile));
}

// One notice of another administrator that adds a system service, gives a user's devices a new
// password and changes the dial plan. The services are reloaded before the passwords are
// patched; when that reload fails, the passwords and the configuration modules are left alone,
// and every window is still told of the notice.
TEST_F(Central, AFailedServiceReloadEndsTheDispatchBeforePasswordsAndModules) {
  RegisterConfigurationModules();
  KDB_CallRouting::CallRoutingModule().RefreshAll();  // created: the dial-plan change reaches it
  // Undoes the fault and the connection setting in its destructor, so this happens even when an
  // ASSERT leaves the test early.
  struct Restore {
    Sim_Model& model;
    ~Restore() {
      model.clear_faults();
      SetIgnoreLostConnection(false);
    }
  } restore{model()};
  SetIgnoreLostConnection(true);
  struct Case {
    const char* name;
    bool serviceReadFails;
    const char* password;
  };
  // The order counts: the first round stores 4711, and the second must find that value still there
  // after 9999 was offered and not applied.
  const Case cases[] = {{"the system answers", false, "4711"}, {"the service list cannot be read", true, "9999"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Makes the reload of the service list fail. The notice itself still arrives.
    if (c.serviceReadFails) model().add_fault({IPC_DBMgr::Admin::call_GetSystemServiceList, SF_ERROR_REPLY, 3});
    const QString before = g().VelmUsers->GetVelmUserByUserId(id(users[0]))->DevicePwd;
    // If the old and the new password were equal, the comparison at the end of the round could not
    // tell whether the patch was applied.
    ASSERT_NE(before, QLatin1String(c.password));
    Sim_Change_Notification note;
    TAdminUINotification& n = note.record;
    // The length and the array of each list in the record have to agree. Here all three lists hold
    // one element.
    n.add_SystemServices.List.len = 1;
    n.add_SystemServices.List.val = sim_alloc_array<SystemService>(1);
    // The element is constructed before the record is posted, as the password pair is below before
    // its fields are set.
    SystemService_Construct(&n.add_SystemServices.List.val[0]);
    n.upd_UserDevPsw.List.len = 1;
    n.upd_UserDevPsw.List.val = sim_alloc_array<TPairIDStr>(1);
    TPairIDStr_Construct(&n.upd_UserDevPsw.List.val[0]);
    n.upd_UserDevPsw.List.val[0].ID.dbID = users[0];
    n.upd_UserDevPsw.List.val[0].Str = XRPC_Strdup(c.password);
    n.change_Events.List.len = 1;
    n.change_Events.List.val = sim_alloc_array<DBDataKind>(1);
    n.change_Events.List.val[0] = dbdk_Dial_Plan;
    ChangeProbe probe;
    ASSERT_GE(velmsim_post_change_notification_from(*system.sim, "another-admin", &n), 1u);
    // In both rounds the windows' message is the sign that the notice has been dealt with. Without
    // it, an unchanged password could just mean that the notice had not arrived yet.
    ASSERT_TRUE(WaitUntil([&] { return !probe.sets.isEmpty(); }));
    EXPECT_TRUE(probe.sets.first() & ChangeBit(echkSystemService));
    EXPECT_TRUE(probe.sets.first() & ChangeBit(echkDevicePwd));
    const QString after = g().VelmUsers->GetVelmUserByUserId(id(users[0]))->DevicePwd;
    // With a failed reload the password must still be the one read before the notice, although the
    // notice carried a new one.
    EXPECT_EQ(after, c.serviceReadFails ? before : QString::fromLatin1(c.password));
  }
}

// The program names the network-group member that owns an alien profile or user.
TEST_F(Central, ProfilesAndUsersOfOtherGroupMembersShowTheMembersName) {
  InstallLibrarySystemControllerCalls();
  RegisterConfigurationModules();
  auto edit = TVelmGroupsAll::Create();
  edit->MakeNewMaster(QStringLiteral("HQ"), QStringLiteral("group-secret"), QStringLiteral("Head office"));
  // Gives the group a member with id 2 named Branch. The home system 2 used further down refers to
  // it.
  edit->Group->AddMember(2, 2, QStringLiteral("127.0.142.7"), QStringLiteral("Branch"));
  edit->Save();
  // The saved group comes back into the global object later, and the names are looked up there, so
  // wait for member 2 first.
  ASSERT_TRUE(WaitUntil([] { return GlobalVelmGroup().Group->MemberByID(2) != nullptr; }));
  TVelmUserProfileList profiles;
  // Three cases of a home system: 2 is a member and gives the prefix (Branch), 9 is unknown and
  // gives (<invalid group>), and 0 is native and leaves Alpha without a prefix.
  for (auto [name, home] : {std::pair{"Main", 2}, std::pair{"Gone", 9}, std::pair{"Alpha", 0}}) {
    auto* p = new TVelmUserProfile;
    p->SetProfileName(QString::fromLatin1(name));
    p->SetHomeSystem(home);
    profiles.Add(p);
  }
  QStringList names;
  std::vector<TGeneralProfile*> objects;
  profiles.AssignProfileNames(names, objects, false);
  EXPECT_TRUE(names.contains(QStringLiteral("(Branch) Main"))) << names.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(names.contains(QStringLiteral("(<invalid group>) Gone"))) << names.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(names.contains(QStringLiteral("Alpha")));
  TVelmUser visitor;
  // For a user, the home and the current system are looked up separately, so both are set and both
  // names are checked.
  visitor.HomeSystem = 2;
  visitor.CurrentSystem = 2;
  EXPECT_EQ(visitor.HomeSystemName(), QStringLiteral("Branch"));
  EXPECT_EQ(visitor.CurrentSystemName(), QStringLiteral("Branch"));
}

// A user profile's failover counts as redundancy only towards another member of this system's
// network group.
TEST_F(Central, UserProfileFailoverIsRedundancyOnlyTowardsAnotherGroupMember) {
  InstallLibrarySystemControllerCalls();
  RegisterConfigurationModules();
  auto edit = TVelmGroupsAll::Create();
  edit->MakeNewMaster(QStringLiteral("HQ"), QStringLiteral("group-secret"), QStringLiteral("Head office"));
  edit->Group->AddMember(2, 2, QStringLiteral("127.0.142.7"), QStringLiteral("Branch"));
  edit->Save();
  // The result depends on this system's own entry in the global group, so the group has to be in
  // place before the cases run.
  ASSERT_TRUE(WaitUntil([] { return GlobalVelmGroup().Group->MemberByID(2) != nullptr; }));
  TVelmUserProfile p;
  const struct {
    qint32 failover;
    // 0 names no node and 1 is this system, so neither counts. 2 is the other member. 9 was not
    // added to the group and is still expected to count.
    bool redundant;
  } cases[] = {{0, false}, {1, false}, {2, true}, {9, true}};
  for (const auto& c : cases) {
    p.FailoverNodeId = c.failover;
    EXPECT_EQ(p.GetIsRedundancyConfigured(), c.redundant) << c.failover;
  }
  // Out of the group this system has no member entry: there is no node to fail over to.
  edit = TVelmGroupsAll::Create();
  edit->MakeNotAMmember();
  edit->Save();
  // Leaving the group also takes effect later. Until MySelf is null, the check below would still
  // see the old group.
  ASSERT_TRUE(WaitUntil([] { return GlobalVelmGroup().MySelf() == nullptr; }));
  // The same value gave true while this system was in the group, so the difference comes from the
  // membership alone.
  p.FailoverNodeId = 2;
  EXPECT_FALSE(p.GetIsRedundancyConfigured());
}

// What the checks only warn of, the system stores: a user of another group member with a native
// user's extension and login, and a device profile named as one of another device type; a native
// duplicate is still refused.
TEST_F(Central, DuplicatesTheChecksOnlyWarnOfAreStored) {
  TVelmUserList work;
  g().VelmUsers->Clone(work);
  TVelmUser* visitor = newUser(work, QStringLiteral("201"), QStringLiteral("user0"));  // user0 has 201
  // Home system 2 makes this a user of another member. Without it, extension 201 and login user0
  // would clash with the native user0.
  visitor->HomeSystem = 2;
  visitor->CurrentSystem = 2;
  TUserEditConflicts conflicts;
  ASSERT_TRUE(CommitUserEdits(nullptr, work, nullptr, conflicts));
  EXPECT_FALSE(conflicts.HasErrors());
  // The index counts 201 once although two users have it, so the visitor isn't indexed. The stored
  // rows are therefore counted directly below.
  EXPECT_EQ(serverUsers()->LocalIndex.Extension.GetCount(QStringLiteral("201")), 1);
  int with201 = 0;
  for (const auto& r : dm().list("", Sim_DataManager::kUser)) with201 += r.key1 == "201" ? 1 : 0;
  EXPECT_EQ(with201, 2);

  auto profile = [](const char* name, const char* type) {
    SIPDevice_Profile p;
    // Clears the whole record first, so fields not set here are zero. Since each copy below leaves
    // out the last byte, the names stay terminated even if they are too long.
    std::memset(static_cast<void*>(&p), 0, sizeof p);
    std::strncpy(p.Name, name, sizeof p.Name - 1);
    std::strncpy(p.Device_Type, type, sizeof p.Device_Type - 1);
    return p;
  };
  SIPDevice_Profile desk = profile("Desk", "Generic SIP");
  SIPDevice_Profile deskOther = profile("Desk", "DP_TarnM");
  SIPDevice_Profile deskAgain = profile("Desk", "Generic SIP");
  EXPECT_NO_THROW(AddSIPDeviceProfile(desk));
  EXPECT_NO_THROW(AddSIPDeviceProfile(deskOther));
  // The name and the type together decide: Desk with another type was accepted, while Desk with
  // the same type a second time is refused.
  EXPECT_THROW(AddSIPDeviceProfile(deskAgain), EVelmDllException);
}

// A connection the library reports back: the configuration modules the program had read are read
// again, so what changed on the system while the link was down (here: the program's copy made to
// differ, as a missed change notice leaves it) is the system's again.
TEST_F(Central, ARestoredConnectionReadsTheLoadedConfigurationModulesAgain) {
  RegisterConfigurationModules();
  auto& routing = KDB_CallRouting::CallRoutingModule();
  // The module must have been read once, since a restored connection reads again only what was
  // loaded before.
  routing.RefreshAll();
  const bool stored = routing.outside()->use_DID_for_voice;
  // Flipped only in the program's copy and not sent, so the system still holds the old value.
  routing.outside()->use_DID_for_voice = !stored;
  // Hands in the library's message directly, with no real interruption. The value is compared
  // right afterwards, so the modules have to be read again within this call.
  TAdminDLLMessageReciever::Instance().Dispatch(ADM_DLL_XRPC_CONNECTION_RESTORED, 0, 0);
  ASSERT_NE(VelmConnection(), nullptr);
  EXPECT_EQ(routing.outside()->use_DID_for_voice, stored);
}

// After a commit the global list takes over the order of the edited copy, and lookups by id must
// still work although the ids no longer ascend.
TEST_F(Central, AMergedCopyBecomesTheListInTheCopysOrder) {
  TVelmUserList work;
  g().VelmUsers->Clone(work);
  ASSERT_GE(work.Count(), 3);
  // The copy holds its users in another order than their ids, as a window may leave it.
  work.Add(work.Extract(0));
  // After the move the order is user1, user2, user0, so this changes user1. One modified user
  // gives the merge something to send.
  work.VelmUsers(0)->FirstName = QStringLiteral("Changed");
  work.VelmUsers(0)->SetInternalObjectState(iosModified);
  // Recorded before the commit, so the expected order comes from the copy and not from the merged
  // result.
  QStringList order;
  for (int i = 0; i < work.Count(); ++i) order << work.VelmUsers(i)->Login;
  TUserEditConflicts conflicts;
  ASSERT_TRUE(CommitUserEdits(nullptr, work, nullptr, conflicts));
  QStringList after;
  for (int i = 0; i < g().VelmUsers->Count(); ++i) after << g().VelmUsers->VelmUsers(i)->Login;
  EXPECT_EQ(after, order);
  // Every user is still found by its id.
  for (int i = 0; i < g().VelmUsers->Count(); ++i)
    EXPECT_EQ(g().VelmUsers->GetVelmUserIndexByUserId(g().VelmUsers->VelmUsers(i)->UserId), i);
}

// ---- batches of a large merge ------------------------------------------------------------------

TEST_F(Central, AThousandUsersMergeInBatchesOfThirtyTwoAddsAndSixteenDeletes) {
  // Counts the calls on the system's side to check how a large merge is split up. The figures
  // follow from batch sizes of 32 for additions and 16 for deletions, so they change if those
  // sizes do.
  TVelmUserList work;
  g().VelmUsers->Clone(work);
  // Uses the extensions 10000 to 10999, which don't meet the 201 to 203 of SetUp.
  for (int i = 0; i < 1000; ++i) newUser(work, QString::number(10000 + i), QStringLiteral("bulk%1").arg(i));
  const std::uint64_t silent = calls(IPC_DBMgr::Admin::call_SilentCommitTransaction);
  const std::uint64_t adds = calls(IPC_DBMgr::Admin::call_AddUser);
  TUserEditConflicts conflicts;
  ASSERT_TRUE(CommitUserEdits(nullptr, work, nullptr, conflicts));
  // Each user is still added by a call of its own; batching affects only how often the silent
  // commit is called.
  EXPECT_EQ(calls(IPC_DBMgr::Admin::call_AddUser) - adds, 1000u);
  // 31 full batches and one of 8.
  EXPECT_EQ(calls(IPC_DBMgr::Admin::call_SilentCommitTransaction) - silent, 32u);
  // The 1000 new users and the three from SetUp.
  EXPECT_EQ(serverUsers()->Count(), 1003);

  // 40 deletions: batches of 16, 16 and 8; the empty modification and addition phases add none.
  g().VelmUsers->Clone(work);
  // The fresh copy taken above holds the ids assigned by the system, which the deletions need.
  // Only users whose login starts with bulk are marked, so the three from SetUp remain.
  int marked = 0;
  for (int i = 0; i < work.Count() && marked < 40; ++i)
    if (work.VelmUsers(i)->Login.startsWith(QStringLiteral("bulk"))) {
      work.VelmUsers(i)->SetInternalObjectState(iosDeleted);
      ++marked;
    }
  const std::uint64_t silent2 = calls(IPC_DBMgr::Admin::call_SilentCommitTransaction);
  const std::uint64_t deletes = calls(IPC_DBMgr::Admin::call_DeleteUser);
  ASSERT_TRUE(CommitUserEdits(nullptr, work, nullptr, conflicts));
  EXPECT_EQ(calls(IPC_DBMgr::Admin::call_DeleteUser) - deletes, 40u);
  // 40 is 16 + 16 + 8, hence three commits. A phase with nothing to do must not send one, or the
  // difference would be larger.
  EXPECT_EQ(calls(IPC_DBMgr::Admin::call_SilentCommitTransaction) - silent2, 3u);
  // 1003 minus 40. The system and the global list must agree on it.
  EXPECT_EQ(serverUsers()->Count(), 963);
  EXPECT_EQ(g().VelmUsers->Count(), 963);
}

}  // namespace
