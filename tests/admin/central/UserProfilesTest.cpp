// User profiles against velmsim (127.0.155.2): what a profile reads from and sends to its record
// (password period, allowed services, the one right, restrictions, voice-mail limits), the
// default profile, call rules stored with the profile (deferred for a new one), and another
// administrator's changes patched into a working copy.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QCoreApplication>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

#include "core/CallRuleList.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/OwnTransaction.h"
#include "core/VelmExceptions.h"
#include "core/StartupHooks.h"
#include "core/VelmProfiles.h"
#include "core/VelmUsers.h"
#include "sim/Sim_Fixture.h"
#include "../../sim/SimTestSupport.h"
#include "../core/CoreTestEnvironment.h"
#include "CentralTestSupport.h"

using namespace central_test;

namespace {

// The simulator is started with this password through options(), and the logins below send the
// same one, so both sides change together.
constexpr const char* kPassword = "Profile-Test-Pw1";

// Each notification the program receives, handed to the running test.
std::function<void(const TAdminUINotification*)> g_notified;

// Runs once for the whole test program. The base SetUp comes first, then the notification hook and
// the central lists that the tests reach through CentralLists().
class ProfileEnvironment : public CoreTestEnvironment {
 public:
  void SetUp() override {
    CoreTestEnvironment::SetUp();
    // The hook looks at g_notified on each call, so a test subscribes by assigning it. The check
    // is needed because calling an empty std::function throws std::bad_function_call, and
    // notifications also arrive while no test has subscribed.
    StartupHooks().DispatchGlobalClassChanges = [](const TAdminUINotification* n) {
      if (g_notified) g_notified(n);
    };
    InstallCentralLists();
  }
};

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new ProfileEnvironment);

Velmsim_Options options() { return sim_options(155, 2, kPassword); }

// Fields of packed records, read by value.
qint32 route(const UserRestriction& r) { return r.DPRouteID; }
// gtest's comparison macros take their operands by const reference, which cannot bind to a field
// of a packed record. Returning the field by value gives them an ordinary temporary instead.
int rightId(const UserRight& r) { return r.RightId; }
int rightValue(const UserRight& r) { return int(r._UserRightType); }
int number(const CallHandlingRule& r) { return r.Number; }

// A profile record as another administrator stores it.
struct ProfileRow {
  std::string name;
  // -1 stands for a record still to be added: other_admin returns the id it was given. An update
  // passes the existing id here.
  std::int32_t id = -1;
  // May be negative: the -5 used for Sales checks that such a period is read as 0.
  qint16 expiry = 0;
  // Comma text as the record holds it: a name with a space is quoted, as in Operator,"Voice Mail".
  std::string services;
  // 0 makes a profile of this system; another number, such as 5 for Remote, makes it a profile of
  // another system, which the name checks treat differently.
  std::int32_t homeSystem = 0;
  // Route ids; profileRow stores each of them as a blocked route, in this order.
  std::vector<qint32> restrictedRoutes;
};

// Builds the record around memory owned by local objects, encodes it, and takes the borrowed
// pointers out again before the record is freed. The row's own id, key and owner repeat values
// that are also inside the encoded record.
Sim_DataManager::Row profileRow(const ProfileRow& p) {
  UserProfile u;
  UserProfile_Construct(&u);
  // Profile_Name needs a writable char pointer and p is const, so the name is copied. The copy has
  // to live until sim_xdr_encode has run.
  std::string name = p.name;
  u.Profile_ID = RecDB_ID{0, p.id};
  u.info.Profile_Name = name.data();
  u.info.Password_Exp_Period = p.expiry;
  u.info.HomeSystem = p.homeSystem;
  // Copies at most one character less than the field holds, so the last byte keeps what
  // UserProfile_Construct left there.
  std::strncpy(u.info.Allowed_Services, p.services.c_str(), sizeof u.info.Allowed_Services - 1);
  std::vector<UserRestriction> r;
  for (qint32 route : p.restrictedRoutes) r.push_back(UserRestriction{route, true, false});
  // The record borrows the vector's storage, so nothing may be added to r between here and the
  // encoding.
  u.info.UserRestrictions.len = xrpc_uint32_t(r.size());
  u.info.UserRestrictions.val = r.data();
  Sim_DataManager::Row row;
  row.id = p.id;
  row.key1 = p.name;
  row.owner = p.homeSystem;
  row.value = sim_xdr_encode(&xdr_UserProfile, &u);
  // The name and the restrictions belong to the local string and vector. UserProfile_Free would
  // otherwise try to release them as the record's own memory, and their destructors would then
  // release them a second time.
  u.info.Profile_Name = nullptr;
  u.info.UserRestrictions = {0, nullptr};
  UserProfile_Free(&u);
  return row;
}

// Makes the voice-mail limits entry that belongs to a profile. The profile's id is needed for the
// record, the key and the reference, so the profile must have been added before.
Sim_DataManager::Row limitsRow(const std::string& name, std::int32_t profile) {
  VmSettings v;
  // Starts from all zeros, so whatever is not set below is encoded as zero. Name only borrows the
  // local string, which is why this function has no free at its end.
  std::memset(static_cast<void*>(&v), 0, sizeof v);
  std::string n = name;
  v.Name = n.data();
  v.isUserProfile = true;
  v.userProfileID = RecDB_ID{0, profile};
  v.messageCountLimit = 42;
  Sim_DataManager::Row row;
  // For a profile with id 12 the key is "profile:12", and ref1 holds 12 as well.
  row.key1 = "profile:" + std::to_string(profile);
  row.ref1 = profile;
  row.value = sim_xdr_encode(&xdr_VmSettings, &v);
  return row;
}

// gtest builds a new fixture object for each test, so each one gets its own Sim_Fixture and the
// two profiles added in SetUp. Tests edit a clone of the global list, merge it back, and then
// check the simulator's record, a reloaded list, or both.
class UserProfiles : public ::testing::Test {
 protected:
  // The records are put into the simulator before the login, so the list read at the end already
  // contains them. The global classes are set up only once the connection exists.
  void SetUp() override {
    sales = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kUserProfile,
                        profileRow({"Sales", -1, -5, "Operator,\"Voice Mail\"", 0, {3, 7, 9}}));
    ASSERT_GT(sales, 0);
    // Must follow the profile's own add, since the entry is tied to the id returned there.
    ASSERT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kVmSettings, limitsRow("Sales", sales)), 0);
    // Home system 5 makes this a foreign profile. It is stored as Remote; one test renames it to
    // Default in a working copy.
    alienDefault = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kUserProfile,
                               profileRow({"Remote", -1, 0, "", 5, {}}));
    // A failed assertion here ends SetUp and skips the test body, but gtest still runs TearDown.
    ASSERT_TRUE(login_to(QStringLiteral("127.0.155.2"), QLatin1String(kPassword)));
    InitGlobalClasses();
    g().VelmUserProfiles->Velm_GetUserProfileList();
  }
  void TearDown() override {
    // Goes first: a test's handler captures locals of the test body by reference, and those are
    // gone by now. A notification arriving during the steps below must not reach it.
    g_notified = nullptr;
    // The global classes are freed while still connected, the reverse of the order in SetUp.
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  // Direct access to the simulator's data, past the client connection. Changes made this way look
  // to the program like those of someone else.
  Sim_DataManager& dm() { return system.sim->datamanager(); }
  TCentralLists& g() { return CentralLists(); }
  // Gives a pointer into the global list, or null when no profile has the name. The tests ask
  // again after each Velm_GetUserProfileList instead of keeping the old pointer.
  TVelmUserProfile* loaded(const char* name) {
    TVelmUserProfileList& l = *g().VelmUserProfiles;
    const int at = l.IndexOfName(QLatin1String(name));
    return at < 0 ? nullptr : l.UserProfiles(at);
  }
  // The profile as velmsim holds it.
  UserProfile stored(std::int32_t profileId) {
    Sim_DataManager::Row row;
    // An EXPECT and not an ASSERT, because ASSERT macros return without a value and so compile
    // only in void functions. If the row is missing, the test is marked failed but the decoding
    // below still runs.
    EXPECT_TRUE(dm().get("", Sim_DataManager::kUserProfile, profileId, &row));
    UserProfile p;
    UserProfile_Construct(&p);
    sim_xdr_decode(&xdr_UserProfile, row.value, &p);
    // The result carries its decoded pointers along and nothing is freed here, so each caller ends
    // with UserProfile_Free, after its last look at the texts or restrictions.
    return p;
  }
  // Stores the global list's edited copy in one transaction.
  void commit(TVelmUserProfileList& work) {
    // If the merge throws, the transaction stays open, because nothing here catches the exception.
    // A test that expects a refusal therefore writes these steps out and abandons the transaction
    // itself.
    StartTransaction();
    g().VelmUserProfiles->MergeWithClone(work, nullptr);
    CommitTransaction();
  }
  // Asks over the client connection, unlike stored(), so it needs a login. The caller frees the
  // returned list with CallHandlingRuleList_Free.
  CallHandlingRuleList rulesOf(const DB_ID& profile) {
    CallHandlingRuleList l;
    // XDR decoding allocates memory for a null pointer but writes through one that is not null, so
    // the result must start out zeroed.
    std::memset(static_cast<void*>(&l), 0, sizeof l);
    RecDB_ID owner = Rec(profile);
    DMC_AdminGetProfileCallHandlingRuleList(&l, &owner);
    return l;
  }

  Sim_Fixture system{options()};
  // Ids given by the simulator; -1 until SetUp has added the records.
  std::int32_t sales = -1, alienDefault = -1;
};

TEST_F(UserProfiles, ReadFromTheRecord) {
  TVelmUserProfile* p = loaded("Sales");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->PasswordExpPeriod, 0);  // stored as -5
  // The quotes of the comma text are gone: they only keep a name with a space together.
  EXPECT_EQ(p->AllowedServices, (QStringList{QStringLiteral("Operator"), QStringLiteral("Voice Mail")}));
  // Lower case on purpose: the record has "Voice Mail", so the lookup must ignore case.
  EXPECT_TRUE(p->GetIsServiceAllowed(QStringLiteral("voice mail")));
  ASSERT_EQ(p->Restrictions.Count(), 3);
  // The position follows the stored order: of routes 3, 7 and 9, route 7 is at index 1.
  EXPECT_EQ(p->Restrictions.GetRestrictionIndexByRouteId(7), 1);
  EXPECT_TRUE(p->Restrictions.GetRestrictionByRouteId(9)->restr.Is_blocked);
  // The limits entry of the same name is attached; a profile without one has none.
  ASSERT_TRUE(p->VMSettings);
  EXPECT_EQ(p->VMSettings->messageCountLimit, 42);
  // The system's own default profile. SetUp does not add it and gives it no limits entry, so it
  // serves as the profile without limits.
  TVelmUserProfile* def = g().VelmUserProfiles->ById(id(Sim_DataManager::kDefaultUserProfile));
  ASSERT_NE(def, nullptr);
  EXPECT_FALSE(def->VMSettings);
  // A copy shares the limits and copies the rest.
  std::unique_ptr<TGeneralProfile> copy(p->Copy());
  auto* c = static_cast<TVelmUserProfile*>(copy.get());
  // Compares the pointers, not the contents: original and copy must refer to the same limits
  // object.
  EXPECT_EQ(c->VMSettings.get(), p->VMSettings.get());
  EXPECT_EQ(c->Restrictions.Count(), 3);
  EXPECT_EQ(c->AllowedServices, p->AllowedServices);
}

// Edits two profiles in a clone, commits them together, checks the records in the simulator and
// then reloads the global list to check the way back.
TEST_F(UserProfiles, SentBackWithServicesRightAndRestrictions) {
  TVelmUserProfileList work;
  g().VelmUserProfiles->CloneTo(work);
  auto* p = work.UserProfiles(work.IndexOfName(QStringLiteral("Sales")));
  p->SetIsServiceAllowed(QStringLiteral("OPERATOR"), false);  // removed ignoring case
  p->SetIsServiceAllowed(QStringLiteral("Park"), true);
  p->SetIsServiceAllowed(QStringLiteral("Park"), true);  // already allowed: nothing
  // Index 0 of Rights is the right whose RightId in the record is 1, so position and id differ by
  // one.
  p->Rights[0] = 1;
  // Takes out route 3, the first of 3, 7 and 9. With 12 added next, the stored order is 7, 9, 12.
  p->Restrictions.Delete(0);
  // A restriction added this way starts out not blocked, unlike the three from the record; the
  // stored entry is checked for that below.
  p->Restrictions.AddDefaultRestriction(12);
  // The profiles committed in these tests are marked modified or new before the merge.
  p->SetInternalObjectState(iosModified);
  // A second profile whose services make a comma text of 70 characters.
  auto* q = work.UserProfiles(work.IndexOfName(QStringLiteral("Remote")));
  // 30 letters, a comma and 39 letters make 70 characters, more than the record's field can take.
  q->AllowedServices = {QString(30, QLatin1Char('a')), QString(39, QLatin1Char('b'))};
  q->SetInternalObjectState(iosModified);
  commit(work);

  UserProfile s = stored(sales);
  // Operator is gone, Voice Mail has its quotes again because of the space, and Park appears once
  // although it was allowed twice.
  EXPECT_STREQ(s.info.Allowed_Services, "\"Voice Mail\",Park");
  EXPECT_EQ(rightId(s.info.UserRights[0]), 1);
  EXPECT_EQ(rightValue(s.info.UserRights[0]), 1);
  ASSERT_EQ(s.info.UserRestrictions.len, 3u);
  EXPECT_EQ(route(s.info.UserRestrictions.val[0]), 7);
  EXPECT_EQ(route(s.info.UserRestrictions.val[2]), 12);
  EXPECT_FALSE(s.info.UserRestrictions.val[2].Is_blocked);
  EXPECT_EQ(s.info.PlanID.dbID, -1);
  UserProfile_Free(&s);
  UserProfile r = stored(alienDefault);
  // 63 characters are left: the 30 a's, the comma and 32 of the 39 b's. The cut goes by length
  // alone, so the second service name is shortened and not dropped.
  EXPECT_EQ(std::strlen(r.info.Allowed_Services), 63u);
  UserProfile_Free(&r);

  g().VelmUserProfiles->Velm_GetUserProfileList();
  EXPECT_EQ(loaded("Sales")->AllowedServices, (QStringList{QStringLiteral("Voice Mail"), QStringLiteral("Park")}));
  EXPECT_EQ(loaded("Sales")->Rights[0], 1);
}

// Every setting of the profile pages travels in its own record field and comes back unchanged;
// its texts travel as 8-bit text and are cut to their field.
TEST_F(UserProfiles, PageSettingsStoredAndReadBack) {
  TVelmUserProfileList work;
  g().VelmUserProfiles->CloneTo(work);
  auto* p = work.UserProfiles(work.IndexOfName(QStringLiteral("Sales")));
  // The last letter lies outside ASCII. It must be stored as the single byte E4, where UTF-8 would
  // need two bytes.
  p->DefaultPassword = QStringLiteral("4711\u00E4");
  p->MusicOnHold = QStringLiteral("Caf\u00E9 Jazz");
  p->Language = 2;
  p->VMEnable = false;
  p->EnableVelmIEUsage = true;
  p->Advanced_VelmIE = true;
  p->CanReturnCallsFromVM = true;
  p->DisableIM = true;
  // A negative number, to show that the sign survives the record.
  p->DirectPickupGroup = -7;
  p->CallingNumber_as_DID = true;
  p->CanViewParkedCalls = true;
  p->Allow2SpecifyLocation = true;
  p->CL4VMPrompts = true;
  p->EnableMobileAccess = true;
  p->EnableVelmIEVideo = true;
  p->AllowPresenceControl = true;
  p->CRMUserAccess = true;
  p->DesktopIntegration = true;
  p->UseClientSettings = true;
  p->VelmIELayoutFile = QStringLiteral("d\u00FCsk.layout");
  p->VelmIELayoutFileVersion = 3;
  p->VelmIELayoutLocked = true;
  p->VelmIESettingsFile = QString(40, QChar(0x00E9));  // one byte each: cut to 31 letters
  p->VelmIESettingsFileVersion = 5;
  p->VelmIESettingsLocked = true;
  p->ZidaZerizozServer = QStringLiteral("m\u00EA\u00E9t.example");
  p->ACDNAOnUserActive = true;
  // A set held as bits: 0x24 is 32 + 4, so bits 5 and 2 are set. The record must show the same bit
  // pattern.
  p->ACDNAOnPresenceSet = 0x24;
  p->RingMyPhonesForHuntGroupCallsSet = 2;
  p->UseCID4ExternalCalls = true;
  p->UseCID4InternalCalls = true;
  p->DevicesAccessPolicy.BindingPolicy_ = bp_Nobody;
  p->DevicesAccessPolicy.DeviceLoginPolicy_ = dlp_Profile;
  p->SessionControlInfo.Force = TCC_FSCT_FORCE;
  p->SessionControlInfo.ControlType = sct_ByVelmIE;
  p->CallRestrPolicy = 2;
  p->ExternalMessaging = true;
  p->FailoverNodeId = 17;
  p->FailoverTimeout = 180;
  // The euro sign tells the code pages apart: it is byte 80 in Windows-1252, while Latin-1 has no
  // place for it.
  p->FailoverNodeUrl = QStringLiteral("https://\u00DF.example/\u20AC");
  p->PersonalCHRAllow = true;
  p->PersonalCHRFirst = true;
  p->SoftphoneEnabled = false;
  p->SoftphoneDSCP = 46;
  p->AllowUserAndAgentStatusControl = true;
  p->CADTemplates.inbound = RecDB_ID{0, 4};
  p->CADTemplates.outbound = RecDB_ID{0, 5};
  p->AllowBinding = true;
  p->maxMsgPeriod = 365;
  p->CanMonitor = true;
  p->CanBeMonitored = true;
  p->ConfManager = true;
  p->CanUseConfSystem = true;
  p->MaxConfLen = 120;
  p->MaxConfMembers = 12;
  p->ConfRecord = true;
  p->UseConfDID = false;
  p->SetInternalObjectState(iosModified);
  commit(work);

  UserProfile s = stored(sales);
  // The record is packed: its fields are read by value.
  // Every text but the name is 8-bit (the system's code page).
  const struct {
    // Used only in the failure message, to tell which text differed.
    const char* field;
    const char* stored;
    std::string want;
  } texts[] = {
      {"Default_Password", s.info.Default_Password, "4711\xE4"},
      {"MOH_Playlist", s.info.MOH_Playlist, "Caf\xE9 Jazz"},
      {"VelmIELayoutFile", s.info.VelmIELayoutFile, "d\xFCsk.layout"},
      {"VelmIESettingsFile", s.info.VelmIESettingsFile, std::string(31, '\xE9')},
      {"ZidaZerizozServer", s.info.ZidaZerizozServer, "m\xEA\xE9t.example"},
      {"FailoverVelmNodeURL", s.info.FailoverVelmNodeURL, "https://\xDF.example/\x80"},
  };
  for (const auto& t : texts) EXPECT_EQ(std::string(t.stored ? t.stored : "<none>"), t.want) << t.field;
  const qint32 pickup = s.info.Direct_Pickup_Group, period = s.info.maxMsgPeriod;
  const quint32 presence = s.info.ACDNotAvailOnPresence.__bits;
  const int force = s.info.SessionControlInfo.Force, control = s.info.SessionControlInfo.ControlType;
  EXPECT_EQ(pickup, -7);
  EXPECT_EQ(presence, 0x24u);
  EXPECT_EQ(force, int(TCC_FSCT_FORCE));
  EXPECT_EQ(control, int(sct_ByVelmIE));
  EXPECT_EQ(period, 365);
  // Comes after the loop over texts, whose entries point into this record. The numbers were copied
  // into locals before.
  UserProfile_Free(&s);

  g().VelmUserProfiles->Velm_GetUserProfileList();
  TVelmUserProfile* r = loaded("Sales");
  ASSERT_NE(r, nullptr);
  // Copies just the settings part of the edited profile. The expectation thus comes from what was
  // entered in the working copy, not from the stored record.
  TUserProfileSettings want = *p;
  // The one setting expected to come back changed: 40 letters were entered and 31 fit the field.
  // The other texts are short enough to return whole.
  want.VelmIESettingsFile = QString(31, QChar(0x00E9));
  const TUserProfileSettings& got = *r;
  EXPECT_EQ(got.DefaultPassword, want.DefaultPassword);
  EXPECT_EQ(got.MusicOnHold, want.MusicOnHold);
  EXPECT_EQ(got.VelmIELayoutFile, want.VelmIELayoutFile);
  EXPECT_EQ(got.VelmIESettingsFile, want.VelmIESettingsFile);
  EXPECT_EQ(got.ZidaZerizozServer, want.ZidaZerizozServer);
  EXPECT_EQ(got.FailoverNodeUrl, want.FailoverNodeUrl);
  // Flags, enums and numbers are widened to qint64 so that one table can hold them all. A setting
  // missing from this table is not compared after the reload, so a new one needs its own row.
  const std::vector<std::pair<const char*, std::pair<qint64, qint64>>> values = {
      {"Language", {qint64(got.Language), qint64(want.Language)}},
      {"VMEnable", {qint64(got.VMEnable), qint64(want.VMEnable)}},
      {"EnableVelmIEUsage", {qint64(got.EnableVelmIEUsage), qint64(want.EnableVelmIEUsage)}},
      {"Advanced_VelmIE", {qint64(got.Advanced_VelmIE), qint64(want.Advanced_VelmIE)}},
      {"CanReturnCallsFromVM", {qint64(got.CanReturnCallsFromVM), qint64(want.CanReturnCallsFromVM)}},
      {"DisableIM", {qint64(got.DisableIM), qint64(want.DisableIM)}},
      {"DirectPickupGroup", {qint64(got.DirectPickupGroup), qint64(want.DirectPickupGroup)}},
      {"CallingNumber_as_DID", {qint64(got.CallingNumber_as_DID), qint64(want.CallingNumber_as_DID)}},
      {"CanViewParkedCalls", {qint64(got.CanViewParkedCalls), qint64(want.CanViewParkedCalls)}},
      {"Allow2SpecifyLocation", {qint64(got.Allow2SpecifyLocation), qint64(want.Allow2SpecifyLocation)}},
      {"CL4VMPrompts", {qint64(got.CL4VMPrompts), qint64(want.CL4VMPrompts)}},
      {"EnableMobileAccess", {qint64(got.EnableMobileAccess), qint64(want.EnableMobileAccess)}},
      {"EnableVelmIEVideo", {qint64(got.EnableVelmIEVideo), qint64(want.EnableVelmIEVideo)}},
      {"AllowPresenceControl", {qint64(got.AllowPresenceControl), qint64(want.AllowPresenceControl)}},
      {"CRMUserAccess", {qint64(got.CRMUserAccess), qint64(want.CRMUserAccess)}},
      {"DesktopIntegration", {qint64(got.DesktopIntegration), qint64(want.DesktopIntegration)}},
      {"UseClientSettings", {qint64(got.UseClientSettings), qint64(want.UseClientSettings)}},
      {"VelmIELayoutFileVersion", {qint64(got.VelmIELayoutFileVersion), qint64(want.VelmIELayoutFileVersion)}},
      {"VelmIELayoutLocked", {qint64(got.VelmIELayoutLocked), qint64(want.VelmIELayoutLocked)}},
      {"VelmIESettingsFileVersion", {qint64(got.VelmIESettingsFileVersion), qint64(want.VelmIESettingsFileVersion)}},
      {"VelmIESettingsLocked", {qint64(got.VelmIESettingsLocked), qint64(want.VelmIESettingsLocked)}},
      {"ACDNAOnUserActive", {qint64(got.ACDNAOnUserActive), qint64(want.ACDNAOnUserActive)}},
      {"ACDNAOnPresenceSet", {qint64(got.ACDNAOnPresenceSet), qint64(want.ACDNAOnPresenceSet)}},
      {"RingMyPhones", {qint64(got.RingMyPhonesForHuntGroupCallsSet), qint64(want.RingMyPhonesForHuntGroupCallsSet)}},
      {"UseCID4ExternalCalls", {qint64(got.UseCID4ExternalCalls), qint64(want.UseCID4ExternalCalls)}},
      {"UseCID4InternalCalls", {qint64(got.UseCID4InternalCalls), qint64(want.UseCID4InternalCalls)}},
      {"BindingPolicy", {qint64(got.DevicesAccessPolicy.BindingPolicy_), qint64(want.DevicesAccessPolicy.BindingPolicy_)}},
      {"DeviceLoginPolicy", {qint64(got.DevicesAccessPolicy.DeviceLoginPolicy_), qint64(want.DevicesAccessPolicy.DeviceLoginPolicy_)}},
      {"SessionForce", {qint64(got.SessionControlInfo.Force), qint64(want.SessionControlInfo.Force)}},
      {"SessionControlType", {qint64(got.SessionControlInfo.ControlType), qint64(want.SessionControlInfo.ControlType)}},
      {"CallRestrPolicy", {qint64(got.CallRestrPolicy), qint64(want.CallRestrPolicy)}},
      {"ExternalMessaging", {qint64(got.ExternalMessaging), qint64(want.ExternalMessaging)}},
      {"FailoverNodeId", {qint64(got.FailoverNodeId), qint64(want.FailoverNodeId)}},
      {"FailoverTimeout", {qint64(got.FailoverTimeout), qint64(want.FailoverTimeout)}},
      {"PersonalCHRAllow", {qint64(got.PersonalCHRAllow), qint64(want.PersonalCHRAllow)}},
      {"PersonalCHRFirst", {qint64(got.PersonalCHRFirst), qint64(want.PersonalCHRFirst)}},
      {"SoftphoneEnabled", {qint64(got.SoftphoneEnabled), qint64(want.SoftphoneEnabled)}},
      {"SoftphoneDSCP", {qint64(got.SoftphoneDSCP), qint64(want.SoftphoneDSCP)}},
      {"AllowStatusControl", {qint64(got.AllowUserAndAgentStatusControl), qint64(want.AllowUserAndAgentStatusControl)}},
      {"CADInbound", {qint64(got.CADTemplates.inbound.dbID), qint64(want.CADTemplates.inbound.dbID)}},
      {"CADOutbound", {qint64(got.CADTemplates.outbound.dbID), qint64(want.CADTemplates.outbound.dbID)}},
      {"AllowBinding", {qint64(got.AllowBinding), qint64(want.AllowBinding)}},
      {"maxMsgPeriod", {qint64(got.maxMsgPeriod), qint64(want.maxMsgPeriod)}},
      {"CanMonitor", {qint64(got.CanMonitor), qint64(want.CanMonitor)}},
      {"CanBeMonitored", {qint64(got.CanBeMonitored), qint64(want.CanBeMonitored)}},
      {"ConfManager", {qint64(got.ConfManager), qint64(want.ConfManager)}},
      {"CanUseConfSystem", {qint64(got.CanUseConfSystem), qint64(want.CanUseConfSystem)}},
      {"MaxConfLen", {qint64(got.MaxConfLen), qint64(want.MaxConfLen)}},
      {"MaxConfMembers", {qint64(got.MaxConfMembers), qint64(want.MaxConfMembers)}},
      {"ConfRecord", {qint64(got.ConfRecord), qint64(want.ConfRecord)}},
      {"UseConfDID", {qint64(got.UseConfDID), qint64(want.UseConfDID)}},
  };
  for (const auto& [name, v] : values) EXPECT_EQ(v.first, v.second) << name;
  // A copy carries the settings.
  std::unique_ptr<TGeneralProfile> copy(r->Copy());
  EXPECT_EQ(static_cast<TVelmUserProfile*>(copy.get())->FailoverNodeUrl, want.FailoverNodeUrl);
  EXPECT_EQ(static_cast<TVelmUserProfile*>(copy.get())->MaxConfMembers, 12);
}

// The properties no page shows travel in their own fields too: changed on a copy, they are what
// the system stores (texts as 8-bit text cut to their field) and what a reload reads.
TEST_F(UserProfiles, PropertiesNoPageShowsAreStoredAndReadBack) {
  TVelmUserProfileList work;
  g().VelmUserProfiles->CloneTo(work);
  auto* p = work.UserProfiles(work.IndexOfName(QStringLiteral("Sales")));
  // Read from the record: a new record's defaults.
  EXPECT_EQ(p->maxMsgCount, 30000);
  // Both limits differ from the 900 and 300 set below, so the later checks cannot pass on values
  // that were never stored.
  EXPECT_EQ(p->minMsgCount, 5000);
  EXPECT_TRUE(p->minCountEnabled);
  // 62 characters in all, longer than the field, with a letter outside ASCII near the front.
  p->VMDefaultPassword = QStringLiteral("9\u00E4") + QString(60, QLatin1Char('1'));
  p->VPNEnable = true;
  p->DisableChat = true;
  // 201 characters, beginning with the euro sign, which takes one byte in the system's code page.
  p->imHistoryTruncVal = QStringLiteral("\u20AC") + QString(200, QLatin1Char('x'));
  p->maxMsgCount = 900;
  p->minMsgCount = 300;
  p->minCountEnabled = false;
  p->SetInternalObjectState(iosModified);
  commit(work);

  UserProfile s = stored(sales);
  const std::string vm = s.info.VM_Default_Password ? s.info.VM_Default_Password : "<none>";
  const std::string history = s.info.imHistoryTruncVal ? s.info.imHistoryTruncVal : "<none>";
  // 47 bytes are kept: the 9, the one-byte letter and 45 of the 60 ones.
  EXPECT_EQ(vm, "9\xE4" + std::string(45, '1'));
  // 127 bytes are kept: the euro sign's single byte and 126 of the 200 letters.
  EXPECT_EQ(history, "\x80" + std::string(126, 'x'));
  const bool vpn = s.info.VPN_Enable, chat = s.info.Disable_Chat, minEnabled = s.info.minCountEnabled;
  const qint32 maxCount = s.info.maxMsgCount, minCount = s.info.minMsgCount;
  EXPECT_TRUE(vpn);
  EXPECT_TRUE(chat);
  EXPECT_FALSE(minEnabled);
  EXPECT_EQ(maxCount, 900);
  EXPECT_EQ(minCount, 300);
  UserProfile_Free(&s);

  g().VelmUserProfiles->Velm_GetUserProfileList();
  TVelmUserProfile* r = loaded("Sales");
  ASSERT_NE(r, nullptr);
  std::unique_ptr<TGeneralProfile> copied(r->Copy());
  // Runs the same checks on the reloaded profile and on its copy. The cast is needed because a
  // braced list in a range-for must have elements of one type.
  for (auto* q : {r, static_cast<TVelmUserProfile*>(copied.get())}) {
    // One character per stored byte: 2 + 45 makes the 47 that fitted.
    EXPECT_EQ(q->VMDefaultPassword, QStringLiteral("9\u00E4") + QString(45, QLatin1Char('1')));
    EXPECT_EQ(q->imHistoryTruncVal, QStringLiteral("\u20AC") + QString(126, QLatin1Char('x')));
    EXPECT_TRUE(q->VPNEnable);
    EXPECT_TRUE(q->DisableChat);
    EXPECT_FALSE(q->minCountEnabled);
    EXPECT_EQ(q->maxMsgCount, 900);
    EXPECT_EQ(q->minMsgCount, 300);
  }
}

// The name of a profile of another system is not this system's: a native profile may take it (the
// checks skip such profiles), while two native profiles of one name are refused.
TEST_F(UserProfiles, ANativeProfileMayShareItsNameWithAnotherSystemsProfile) {
  const struct {
    const char* name;
    // Whether the rename is expected to be stored: Default is held by a native profile, Remote
    // only by one of system 5. The refused case has to come first, because after the accepted one
    // no profile is called Sales any more and the lookup below would fail.
    bool stored;
  } cases[] = {{"Default", false}, {"Remote", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Read again in each round, so the second case does not start from a global list on which a
    // refused merge was tried.
    g().VelmUserProfiles->Velm_GetUserProfileList();
    TVelmUserProfileList work;
    g().VelmUserProfiles->CloneTo(work);
    auto* p = work.UserProfiles(work.IndexOfName(QStringLiteral("Sales")));
    p->SetProfileName(QLatin1String(c.name));
    p->SetInternalObjectState(iosModified);
    if (!c.stored) {
      // Written out instead of calling commit(), which would leave the transaction open when the
      // merge throws.
      StartTransaction();
      EXPECT_THROW(g().VelmUserProfiles->MergeWithClone(work, nullptr), EVelmDllLogicalError);
      AbandonTransaction();
      UserProfile s = stored(sales);
      // Read from the simulator: the refused rename has left the stored name as it was.
      EXPECT_STREQ(s.info.Profile_Name, "Sales");
      UserProfile_Free(&s);
      continue;
    }
    commit(work);
    UserProfile s = stored(sales);
    EXPECT_STREQ(s.info.Profile_Name, c.name);
    UserProfile_Free(&s);
    g().VelmUserProfiles->Velm_GetUserProfileList();
    TVelmUserProfile* native = g().VelmUserProfiles->GetVelmUserProfileByName(QLatin1String(c.name));
    ASSERT_NE(native, nullptr);
    // Two profiles are now called Remote. The id proves that the lookup by name gave the native
    // one and not the one of system 5.
    EXPECT_EQ(native->ProfileId().dbID, sales);
  }
}

TEST_F(UserProfiles, DefaultProfileIsNativeAndRestrictionsFollowTheDialPlan) {
  TVelmUserProfileList& l = *g().VelmUserProfiles;
  ASSERT_NE(l.GetDefaultProfile(), nullptr);
  EXPECT_EQ(l.GetDefaultProfileId().dbID, Sim_DataManager::kDefaultUserProfile);

  TVelmUserProfileList work;
  l.CloneTo(work);
  // Only a profile of another system is named Default: there is no default profile.
  work.GetDefaultProfile()->SetProfileName(QStringLiteral("Renamed"));
  // IndexOfName also finds profiles of other systems, while GetVelmUserProfileByName passes them
  // over. The two checks below rest on that difference.
  work.UserProfiles(work.IndexOfName(QStringLiteral("Remote")))->SetProfileName(QStringLiteral("Default"));
  ASSERT_GE(work.IndexOfName(QStringLiteral("Default")), 0);
  EXPECT_EQ(work.GetVelmUserProfileByName(QStringLiteral("Default")), nullptr);
  // Asking for the id throws when there is no native default, so a caller gets no null id to test
  // for.
  EXPECT_THROW(work.GetDefaultProfileId(), std::logic_error);

  TVelmUserProfile* p = work.GetVelmUserProfileByName(QStringLiteral("Sales"));
  // The function answers whether a route still exists; restrictions on routes for which it returns
  // false are removed. Of 3, 7 and 9, only 7 goes, and the order of the others stays.
  work.CleanUpRestrictions([](qint32 route) { return route != 7; });
  ASSERT_EQ(p->Restrictions.Count(), 2);
  EXPECT_EQ(route(p->Restrictions.Restriction(0).restr), 3);
  EXPECT_EQ(route(p->Restrictions.Restriction(1).restr), 9);
}

TEST_F(UserProfiles, CallRulesOfANewProfileAreStoredAfterTheCommit) {
  TVelmUserProfileList work;
  g().VelmUserProfiles->CloneTo(work);
  auto* p = new TVelmUserProfile;
  // A made-up id, unique within the list, stands in until the commit gives the profile a real one.
  // IsFakeDB_ID tells the two kinds apart.
  p->SetProfileId(work.GetUniqFakeId());
  p->SetProfileName(QStringLiteral("Support"));
  p->SetInternalObjectState(iosNew);
  work.Add(p);
  p->ReadCallRules();  // a new profile has none on the system
  ASSERT_NE(p->CallRules(), nullptr);
  EXPECT_EQ(p->CallRules()->Count(), 0);
  for (const char* name : {"Night", "Busy"}) {
    auto rule = std::make_unique<TCallRule>(DB_ID{0, -1}, false);
    rule->FName = QLatin1String(name);
    rule->FEnabled = true;
    rule->SetNumber(5);  // renumbered by position when stored
    rule->CallConditions().FillList();
    rule->CallConditions().GetAction()->FActionType = chraReject;
    rule->FNew = true;
    // The list takes the rule over and the local pointer is null afterwards, so everything about
    // the rule has to be set before this line.
    p->CallRules()->Add(std::move(rule));
  }
  // The count belongs to the program and not to the fixture, so lists left by an earlier test
  // would upset the numbers expected below.
  ASSERT_EQ(DeferredCallRulesCount(), 0);
  commit(work);
  // In the rest of this test the name stored means this pointer and hides the fixture's function
  // of that name.
  TVelmUserProfile* stored = g().VelmUserProfiles->GetVelmUserProfileByName(QStringLiteral("Support"));
  ASSERT_NE(stored, nullptr);
  // Kept as a value, because the later merges work on the list this profile belongs to.
  const DB_ID newId = stored->ProfileId();
  EXPECT_FALSE(IsFakeDB_ID(newId));
  CallHandlingRuleList before = rulesOf(newId);
  EXPECT_EQ(before.List.len, 0u);  // nothing stored by the commit itself
  CallHandlingRuleList_Free(&before);
  // Counts lists, one per profile, and not rules: the two rules of Support give 1.
  EXPECT_EQ(DeferredCallRulesCount(), 1);

  // ApplyDeferredCallRules is run inside a transaction that the caller opens and commits.
  StartTransaction();
  ApplyDeferredCallRules();
  CommitTransaction();
  EXPECT_EQ(DeferredCallRulesCount(), 0);
  CallHandlingRuleList after = rulesOf(newId);
  ASSERT_EQ(after.List.len, 2u);
  EXPECT_STREQ(after.List.val[0].Rule_Name, "Night");
  // Both rules were given number 5; stored, they have 0 and 1, their positions in the list.
  EXPECT_EQ(number(after.List.val[0]), 0);
  EXPECT_EQ(number(after.List.val[1]), 1);
  EXPECT_EQ(int(after.List.val[1].OwnerType), int(chrOwnerProfile));
  CallHandlingRuleList_Free(&after);

  // A changed profile stores its read and edited rules with its own change.
  TVelmUserProfileList again;
  g().VelmUserProfiles->CloneTo(again);
  TVelmUserProfile* q = again.GetVelmUserProfileByName(QStringLiteral("Support"));
  q->ReadCallRules();
  ASSERT_EQ(q->CallRules()->Count(), 2);
  // The rule is only marked and stays in the list; the commit then removes it from the system,
  // leaving Busy.
  q->CallRules()->Rules(0).FDeleted = true;
  q->SetInternalObjectState(iosModified);
  commit(again);
  EXPECT_EQ(q->CallRules(), nullptr);  // freed once stored
  CallHandlingRuleList last = rulesOf(newId);
  ASSERT_EQ(last.List.len, 1u);
  EXPECT_STREQ(last.List.val[0].Rule_Name, "Busy");
  CallHandlingRuleList_Free(&last);
}

TEST_F(UserProfiles, AFailedApplyOfDeferredCallRulesKeepsTheListsThatDidNotFail) {
  TVelmUserProfileList work;
  g().VelmUserProfiles->CloneTo(work);
  // Night Shift, the one refused later, stands between the other two, so a list before it and a
  // list after it must both survive the failure.
  const char* const names[] = {"Support", "Night Shift", "Weekend"};
  for (const char* name : names) {
    auto* p = new TVelmUserProfile;
    p->SetProfileId(work.GetUniqFakeId());
    p->SetProfileName(QLatin1String(name));
    p->SetInternalObjectState(iosNew);
    work.Add(p);
    // Must come before CallRules() is used: for a new profile it creates the empty list to which
    // the rule is added.
    p->ReadCallRules();
    auto rule = std::make_unique<TCallRule>(DB_ID{0, -1}, false);
    rule->FName = QStringLiteral("Rule of ") + QLatin1String(name);
    rule->FEnabled = true;
    rule->CallConditions().FillList();
    rule->CallConditions().GetAction()->FActionType = chraReject;
    rule->FNew = true;
    p->CallRules()->Add(std::move(rule));
  }
  commit(work);
  ASSERT_EQ(DeferredCallRulesCount(), 3);
  // Looks in the global list and gives NullDB_ID for an unknown name.
  auto storedId = [this](const char* name) {
    TVelmUserProfile* p = g().VelmUserProfiles->GetVelmUserProfileByName(QLatin1String(name));
    return p ? p->ProfileId() : NullDB_ID;
  };
  // Collects the rule names as the system has them now. QString::fromUtf8 copies each text, so the
  // list can be freed before returning.
  auto ruleNames = [this](const DB_ID& profile) {
    QStringList out;
    CallHandlingRuleList rules = rulesOf(profile);
    for (xrpc_uint32_t i = 0; i < rules.List.len; ++i) {
      const char* name = rules.List.val[i].Rule_Name;  // a packed field, read by value
      out << QString::fromUtf8(name);
    }
    CallHandlingRuleList_Free(&rules);
    return out;
  };

  // The connection is lost: nothing was refused, every list stays.
  disconnect_from_velm();
  EXPECT_ANY_THROW(ApplyDeferredCallRules());
  EXPECT_EQ(DeferredCallRulesCount(), 3);
  // A new login is enough to go on: the deferred lists outlive the lost connection.
  ASSERT_TRUE(login_to(QStringLiteral("127.0.155.2"), QLatin1String(kPassword)));

  // Another administrator deletes the second profile: its rules are refused and dropped, the
  // transaction is abandoned, the other two lists stay.
  Sim_DataManager::Row gone;
  gone.id = storedId("Night Shift").dbID;
  // Stops the test if the profile was not found, before an invalid id is used for the delete.
  ASSERT_GT(gone.id, 0);
  ASSERT_EQ(other_admin(dm(), Sim_DataManager::kDelete, Sim_DataManager::kUserProfile, gone), gone.id);
  EXPECT_THROW(InOwnTransaction([] { ApplyDeferredCallRules(); }), EVelmDllException);
  EXPECT_EQ(DeferredCallRulesCount(), 2);
  // Support was not refused, but its rules shared the abandoned transaction: none are stored, and
  // its list is still among the two waiting.
  EXPECT_TRUE(ruleNames(storedId("Support")).isEmpty());

  // Succeeds now, because the refused list was dropped by the failed attempt. Had it stayed, each
  // further attempt would meet the same refusal.
  InOwnTransaction([] { ApplyDeferredCallRules(); });
  EXPECT_EQ(DeferredCallRulesCount(), 0);
  EXPECT_EQ(ruleNames(storedId("Support")), QStringList{QStringLiteral("Rule of Support")});
  EXPECT_EQ(ruleNames(storedId("Weekend")), QStringList{QStringLiteral("Rule of Weekend")});
}

TEST_F(UserProfiles, AnotherAdministratorsChangesPatchAWorkingCopy) {
  TVelmUserProfileList work;
  g().VelmUserProfiles->CloneTo(work);
  TVelmUserProfile* mine = work.GetVelmUserProfileByName(QStringLiteral("Sales"));
  // A local edit that the other administrator's record does not contain, so its loss can be seen
  // when the update arrives.
  mine->MinimunLength = 4;
  mine->SetInternalObjectState(iosModified);
  // Marked without a real edit, because the deletion below is counted only for a profile with
  // local changes.
  work.UserProfiles(work.IndexOfName(QStringLiteral("Remote")))->SetInternalObjectState(iosModified);

  TExternalChangeResult total;
  // Plays the part of an open page: each notification about user profiles is applied to the
  // working copy. It captures work and total by reference, so it must not be called once this test
  // body has ended.
  g_notified = [&](const TAdminUINotification* n) {
    TExternalChangeDescr c = GetExternalChangeTypeSet(n);
    if (!c.Has(echkUserProfile)) return;
    // A fresh result for each notification, added to the totals, so the checks below cover the
    // whole series of changes.
    TExternalChangeResult r;
    work.ProcessExternalChanges(&c, r);
    total.Changed += r.Changed;
    total.Deleted += r.Deleted;
    total.Modified = total.Modified || r.Modified;
  };
  // Updated: the local edit is lost and counted.
  other_admin(dm(), Sim_DataManager::kUpdate, Sim_DataManager::kUserProfile,
              profileRow({"Sales", sales, 30, "Park", 0, {}}));
  // The notification arrives some time after the change, so the test waits for its effect. An
  // ASSERT, since the checks that follow make no sense without it.
  ASSERT_TRUE(WaitUntil([&] { return total.Changed == 1; }));
  // Looked up again and not reused, so the test does not depend on whether patching keeps the old
  // object or replaces it.
  mine = work.GetVelmUserProfileByName(QStringLiteral("Sales"));
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->InternalObjectState(), iosInitial);
  EXPECT_EQ(mine->PasswordExpPeriod, 30);
  EXPECT_EQ(mine->AllowedServices, QStringList{QStringLiteral("Park")});
  // Back from the local 4 to 0, the value in the other administrator's record.
  EXPECT_EQ(mine->MinimunLength, 0);
  // Deleted: a locally modified profile counts.
  Sim_DataManager::Row gone;
  gone.id = alienDefault;
  other_admin(dm(), Sim_DataManager::kDelete, Sim_DataManager::kUserProfile, gone);
  ASSERT_TRUE(WaitUntil([&] { return total.Deleted == 1; }));
  // -1 means the id is no longer in the working copy.
  EXPECT_EQ(work.GetVelmStatedObjectIndexById(id(alienDefault)), -1);
  // Added: appended as read.
  const std::int32_t added = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kUserProfile,
                                         profileRow({"Night Shift", -1, 0, "", 0, {}}));
  // Waits for the profile itself, because an addition raises neither of the two counters.
  ASSERT_TRUE(WaitUntil([&] { return work.ById(id(added)) != nullptr; }));
  EXPECT_EQ(work.ById(id(added))->ProfileName(), QStringLiteral("Night Shift"));
  EXPECT_EQ(work.ById(id(added))->InternalObjectState(), iosInitial);
  EXPECT_TRUE(total.Modified);
  // Still 1 from the update: neither the deletion nor the addition counts as a changed profile.
  EXPECT_EQ(total.Changed, 1);
}

}  // namespace
