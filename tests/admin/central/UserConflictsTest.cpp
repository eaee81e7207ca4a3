// The user check against velmsim (127.0.155.3): each rule a row of a table with its text and
// severity, committed through the users' save: an error sends nothing, a warning is saved. The
// conference settings come from the configuration module as the program joins it.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QCoreApplication>

#include <cstring>
#include <functional>

#include "core/CallRuleList.h"
#include "kdb/modules/CallRouting.h"
#include "core/CentralLists.h"
#include "core/ConfServers.h"
#include "core/DBMgrConnection.h"
#include "core/ResidentDevices.h"
#include "core/StartupHooks.h"
#include "core/UserDevAssocs.h"
#include "core/VelmProfiles.h"
#include "core/VelmUsers.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Model.h"
#include "../../sim/SimTestSupport.h"
#include "../core/CoreTestEnvironment.h"
#include "CentralTestSupport.h"
#include "ServiceTestConfig.h"

using namespace central_test;

namespace {

// Used twice, by the simulator's options and by the login in SetUp, so both sides always agree on
// it.
constexpr const char* kPassword = "Conflict-Test-Pw1";

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

Velmsim_Options options() { return sim_options(155, 3, kPassword); }

// A device profile whose phones answer intercom calls by themselves.
Sim_DataManager::Row intercomProfileRow() {
  SIPDevice_Profile p;
  // The whole structure is encoded below, so every field not set here has to be zero rather than
  // stack garbage. The zeroed arrays also give the strncpy calls, which stop one byte short, their
  // terminating null.
  std::memset(static_cast<void*>(&p), 0, sizeof p);
  std::strncpy(p.Name, "Intercom", sizeof p.Name - 1);
  std::strncpy(p.Device_Type, "TarnM Alder", sizeof p.Device_Type - 1);
  p.SendsSIPRegister = true;
  p.SIPProfileOptions.list[0].tag = POT_AutoAnswerIntercomCalls;
  p.SIPProfileOptions.list[0].value = 1;
  // Has to agree with the number of entries filled in above, here only list[0].
  p.SIPProfileOptions.len = 1;
  Sim_DataManager::Row r;
  r.key1 = "Intercom";
  r.value = sim_xdr_encode(&xdr_SIPDevice_Profile, &p);
  return r;
}

// GoogleTest builds a new fixture for each test, so each one has its own simulator. The central
// lists and the conference settings source are global and outlive the fixture, which is why
// TearDown has to put them back.
class UserChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallCentralLists();
    // The profile, devices and user are stored before login_and_load, so that the first load
    // already finds them. The ID that other_admin returns for the profile is what ties the "door"
    // device to it.
    const std::int32_t profile =
        other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile, intercomProfileRow());
    intercomPhone = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDevice, device_row("door", profile));
    // The inner call runs first: it stores the "Desk" profile and hands its ID to the device row.
    // "desk" is also the device ID that the login rows collide with later.
    plainPhone = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDevice,
                             device_row("desk", other_admin(dm(), Sim_DataManager::kAdd,
                                                            Sim_DataManager::kDeviceProfile,
                                                            device_profile_row("Desk"))));
    // The user that new ones can collide with: "2-01" in the rule table is reported as a duplicate
    // of this 201.
    other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kUser, user_row("201", "anna"));
    // A fatal failure here makes GoogleTest skip the test body, but TearDown still runs.
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.155.3"), QLatin1String(kPassword)));
    // The dial plan's internal extensions and an emergency number.
    service_test::RegisterModules();
    // The patterns keep the test extensions inside the plan, so that the rule under test is the
    // one reported: 270 and 260 meet 2XX, the generated 3xx numbers meet 3XX, and 42 and 43 meet
    // 4X.
    for (const char* pattern : {"2XX", "3XX", "4X"}) service_test::StoreInternalDialPlan(QLatin1String(pattern));
    service_test::StoreEmergencyNumber(QStringLiteral("911"));
    // The conference server's main numbers and one voice-mixer slot.
    service_test::StoreConfServers(QStringLiteral("270"), QStringLiteral("5556000"),
                                   {{QStringLiteral("260"), QStringLiteral("5559000")}});
    // velmsim states no conference constants: the system's number of slots is given here.
    ConfServerSettingsSource().SlotCount = [] { return 1; };
  }
  void TearDown() override {
    // The lambda set in SetUp would otherwise stay in the global source for later tests. The
    // simulator is a member of the fixture and is destroyed only after TearDown, so it is still
    // there for the disconnect.
    ConfServerSettingsSource() = savedConfSource;
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  Sim_DataManager& dm() { return system.sim->datamanager(); }
  // The count runs on for the simulator's whole life, so tests compare a value taken before a step
  // with one taken after it.
  std::uint64_t calls(std::uint32_t call) { return system.sim->model().calls(call); }
  TCentralLists& g() { return CentralLists(); }

  // Builds a user that breaks no rule by itself, given a free extension and login, so a conflict
  // found later comes from what the test changed. The user is already in the list when it is
  // returned, so a caller that edits it has to rebuild the list's indexes.
  TVelmUser* newUser(TVelmUserList& l, const QString& ext, const QString& login) {
    auto* u = new TVelmUser(&l);
    // The server has given no ID yet, but the device links need one to refer to the user, so the
    // list supplies a temporary one that is unique within it.
    u->UserId = l.GetUniqFakeId();
    u->SetExtension(ext);
    u->Login = login;
    u->UniqueID = login;
    u->FirstName = QStringLiteral("New");
    u->MSExchangeID = login;
    u->LastName = QStringLiteral("User");
    u->ProfileID = id(Sim_DataManager::kDefaultUserProfile);
    // The state tells the commit that this user is to be added; the rule table then expects
    // exactly one AddUser call for it.
    u->SetInternalObjectState(iosNew);
    l.Add(u);
    return u;
  }

  Sim_Fixture system{options()};
  std::int32_t intercomPhone = -1, plainPhone = -1;
  // Copied while the fixture is constructed, which is before SetUp replaces SlotCount, so it holds
  // the settings as they were.
  const TConfServerSettingsSource savedConfSource = ConfServerSettingsSource();
};

// One rule: edit spoils an otherwise valid new user or its device links, and the other fields say
// what the check has to report. With octNone, subType, text and details are not compared.
struct Row {
  const char* name;
  std::function<void(TVelmUser&, TVelmUserDevAssList&)> edit;
  TObjectConflictType type;
  int subType;
  const char* text;
  const char* details = "";
};

TEST_F(UserChecks, EachRuleWithItsTextAndSeverity) {
  const std::vector<Row> rows = {
      {"the reserved administrator login", [](TVelmUser& u, auto&) { u.Login = QStringLiteral("Administrator"); },
       octError, velmuctNetAdmLogin, "User Name Administrator is reserved"},
      {"a login like a voice-mail service", [](TVelmUser& u, auto&) { u.Login = QStringLiteral("VoiceMail7"); },
       octWarning, velmuctSSNameConflict, "User Name is duplicate with System Service"},
      {"the park service's name", [](TVelmUser& u, auto&) { u.Login = QStringLiteral("Park"); }, octWarning,
       velmuctSSNameConflict, "User Name is duplicate with System Service"},
      {"another user's extension", [](TVelmUser& u, auto&) { u.SetExtension(QStringLiteral("2-01")); }, octError,
       velmuctDupExt, "Duplicate Extension"},
      {"a two-digit extension on a phone that answers intercom calls",
       [this](TVelmUser& u, TVelmUserDevAssList& links) {
         // 42 meets the 4X pattern, so the extension is in the plan and only its length, together
         // with the phone's profile, can raise the warning.
         u.SetExtension(QStringLiteral("42"));
         links.AddAssociation(u.UserId, id(intercomPhone), true);
       },
       octWarning, velmuctInvalidExtForIntercom,
       "Intercom feature is not available for extensions less than 3 digits long"},
      {"a two-digit extension on a phone that does not",
       [this](TVelmUser& u, TVelmUserDevAssList& links) {
         // The counterpart of the row above: again two digits within 4X, but linked to the phone
         // whose profile lacks the auto-answer option, so nothing may be reported.
         u.SetExtension(QStringLiteral("43"));
         links.AddAssociation(u.UserId, id(plainPhone), true);
       },
       octNone, -1, ""},
      {"an emergency number", [](TVelmUser& u, auto&) { u.SetExtension(QStringLiteral("911")); }, octError,
       velmuctEmergencyNumberConflict, "Extension is duplicate with Emergency Plan number"},
      {"an extension no internal plan has", [](TVelmUser& u, auto&) { u.SetExtension(QStringLiteral("5123")); },
       octWarning, velmuctExtNotMatchDP, "Extension Does Not Match Any Internal Plans"},
      // The conference server and its voice mixer, by extension and by voice or fax DID (a
      // number that is the other's last digits, equal, or ends with the other).
      {"the conference server's extension", [](TVelmUser& u, auto&) { u.SetExtension(QStringLiteral("270")); },
       octError, velmuctConfServerConflict, "Extension is duplicate with Conference Server"},
      {"a voice-mixer slot's extension", [](TVelmUser& u, auto&) { u.SetExtension(QStringLiteral("260")); },
       octError, velmuctVoiceMixer, "Extension is duplicate with Voice Mixer"},
      {"the conference server's DID as voice DID", [](TVelmUser& u, auto&) { u.DID = QStringLiteral("5556000"); },
       octError, velmuctDupDID_v_ConfServ, "Voice DID Duplicates Conference Server DID"},
      {"the conference server DID's last digits as voice DID",
       [](TVelmUser& u, auto&) { u.DID = QStringLiteral("6000"); }, octError, 47,
       "Voice DID matches the last digits of Conference Server DID"},
      {"a voice DID ending with the conference server's DID",
       [](TVelmUser& u, auto&) { u.DID = QStringLiteral("15556000"); }, octError, 48,
       "Conference Server DID matches the last digits of this Voice DID"},
      {"the conference server's DID as fax DID", [](TVelmUser& u, auto&) { u.FaxDID = QStringLiteral("5556000"); },
       octError, velmuctDupDID_f_ConfServ, "Fax DID Duplicates Conference Server DID"},
      {"a slot's DID as voice DID", [](TVelmUser& u, auto&) { u.DID = QStringLiteral("5559000"); }, octError,
       velmuctDupDID_v_VoiceMixer, "Voice DID Duplicates one of the Voice Mixer DID"},
      {"a slot DID's last digits as voice DID", [](TVelmUser& u, auto&) { u.DID = QStringLiteral("59000"); },
       octError, 41, "Voice DID matches the last digits of one of the Voice Mixer DID"},
      {"a slot's DID as fax DID", [](TVelmUser& u, auto&) { u.FaxDID = QStringLiteral("5559000"); }, octError,
       velmuctDupDID_f_VoiceMixer, "Fax DID Duplicates one of the Voice Mixer DID"},
      {"a fax DID ending with a slot's DID", [](TVelmUser& u, auto&) { u.FaxDID = QStringLiteral("1-5559000"); },
       octError, 45, "One of the Voice Mixer DID matches the last digits of this Fax DID"},
      {"the login of a managed device",
       [this](TVelmUser& u, auto&) {
         // The device ID alone is not the whole set-up: the row also lets the profile register
         // unmanaged devices, which is what the expected details speak of. The flag is set in the
         // global profile list, the one the work list points to.
         u.Login = QStringLiteral("desk");
         g().VelmUserProfiles->ById(id(Sim_DataManager::kDefaultUserProfile))->CanRegUnmanDev = true;
       },
       octWarning, velmuctDupLoginWithDeviceId, "The user name is the same as the Device ID of a managed device",
       "This user will not be able to register unmanaged devices as desk"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Read again for each row, so that a profile changed in memory by one row does not carry over
    // to the next.
    g().VelmUserProfiles->Velm_GetUserProfileList();
    // The row edits copies; the global lists stay as they are until the commit, so a refused row
    // leaves nothing behind for the next one.
    TVelmUserList work;
    g().VelmUsers->Clone(work);
    TVelmUserDevAssList links;
    g().UserDevAssocs->Clone(links);
    // Points the check at the row's own links, so that it sees a phone linked a moment ago and not
    // yet saved.
    work.DevAssocs = &links;
    work.UserProfiles = g().VelmUserProfiles;
    // Rows that are saved make the user list grow, so the next row gets a new number: with 1 user
    // it is "301" and "user301", with 2 it is "302". A refused row adds nobody, so its number is
    // still free. The numbers meet the 3XX pattern while there are fewer than 100 users.
    const QString n = QString::number(300 + work.Count());
    TVelmUser* u = newUser(work, n, QStringLiteral("user") + n);
    r.edit(*u, links);
    // The edit wrote the login, extension or DID straight into a user already in the list, so the
    // indexes have to be rebuilt before duplicates are looked up.
    work.ReBuildIndexes();
    TConflictDetails d;
    const bool error = u->HasSelfConflict(d, QVariant());
    EXPECT_EQ(d.ConfType(), r.type);
    if (r.type == octNone) {
      EXPECT_FALSE(error);
    } else {
      EXPECT_EQ(d.SubType(), r.subType);
      EXPECT_EQ(u->GetConflictSubTypeName(d.SubType()), QString::fromUtf8(r.text));
      EXPECT_EQ(d.Details(), QString::fromUtf8(r.details));
      EXPECT_TRUE(error);  // a warning is a conflict found too
    }
    // Saved unless it is an error; an error sends nothing.
    const std::uint64_t starts = calls(IPC_DBMgr::Admin::call_StartTransaction);
    // Both counters are read before the commit, because earlier rows have already raised them.
    const std::uint64_t adds = calls(IPC_DBMgr::Admin::call_AddUser);
    TUserEditConflicts conflicts;
    // The commit makes its own check of the whole list; the HasSelfConflict call above only looked
    // at the one user.
    const bool saved = CommitUserEdits(nullptr, work, &links, conflicts);
    EXPECT_EQ(saved, r.type != octError);
    if (r.type == octError) {
      // Not even a transaction was opened, so the refusal came before any change was sent.
      EXPECT_EQ(calls(IPC_DBMgr::Admin::call_StartTransaction), starts);
      EXPECT_EQ(calls(IPC_DBMgr::Admin::call_AddUser), adds);
    } else {
      // Exactly one more: the existing users cloned into the work list must not be added again.
      EXPECT_EQ(calls(IPC_DBMgr::Admin::call_AddUser), adds + 1);
      // The saved user must also have reached the global list, not just the server. The lookup
      // gives an index, which is 0 or more when the login is found.
      EXPECT_GE(g().VelmUsers->GetVelmUserByLogin(u->Login), 0);
    }
  }
}

// After a reconnect the global device list is empty until something reads it again: the users'
// check reads it, so a login or extension that is a managed device's ID is still reported.
TEST_F(UserChecks, DeviceIdWarningsReadTheDeviceListAReconnectEmptied) {
  const std::int32_t lobby =
      other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile, device_profile_row("Lobby"));
  // "355" is chosen to meet the 3XX pattern and to have three digits, so as an extension it breaks
  // neither the plan rule nor the intercom rule and only the device ID is left to report.
  ASSERT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDevice, device_row("355", lobby)), 0);
  struct Case {
    const char* name;
    const char* extension;
    const char* login;
    int subType;
    const char* details;
  };
  // Each case collides in one field only: 356 is no device's ID while "desk" is, and "carl" is
  // none while 355 is. The expected subtype therefore shows which field was recognised.
  const Case cases[] = {
      {"a login that is a device ID", "356", "desk", velmuctDupLoginWithDeviceId,
       "This user will not be able to register unmanaged devices as desk"},
      {"an extension that is a device ID", "355", "carl", velmuctDupExtWithDeviceId,
       "This user will not be able to register unmanaged devices as 355"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearGlobalClasses();  // what the program does when the connection comes back
    // Proves the starting point: with the list empty here, the device IDs found below can only
    // come from a later read.
    ASSERT_EQ(g().ResidentDevices->Count(), 0);
    // The users window reads its users and profiles again.
    g().VelmUsers->Velm_GetUserList();
    g().VelmUserProfiles->Velm_GetUserProfileList();
    // Has to follow the reload, which brings the profiles in afresh.
    g().VelmUserProfiles->ById(id(Sim_DataManager::kDefaultUserProfile))->CanRegUnmanDev = true;
    TVelmUserList work;
    g().VelmUsers->Clone(work);
    TVelmUserDevAssList links;
    work.DevAssocs = &links;
    work.UserProfiles = g().VelmUserProfiles;
    TVelmUser* u = newUser(work, QLatin1String(c.extension), QLatin1String(c.login));
    TUserEditConflicts conflicts;
    EXPECT_TRUE(CommitUserEdits(nullptr, work, &links, conflicts));  // warnings only
    const TConflictContainer* found = nullptr;
    // Other users may have entries of their own, so the new user's is found by comparing object
    // pointers. The pointer kept leads into conflicts.Users and is good only as long as that list
    // is unchanged.
    for (int i = 0; i < conflicts.Users.Count(); ++i)
      if (conflicts.Users[i].ConflictObject == u) found = &conflicts.Users[i];
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->ConflictDetails.ConfType(), octWarning);
    EXPECT_EQ(found->ConflictDetails.SubType(), c.subType);
    EXPECT_EQ(found->ConflictDetails.Details(), QLatin1String(c.details));
    // The list that was empty before the commit now knows the device, so the check itself had it
    // read.
    EXPECT_TRUE(g().ResidentDevices->HasUniqueId(QStringLiteral("355")));
  }
}

// A number meets the internal dial plan when the first entry whose pattern matches it, fax-sourced
// entries passed over, has an internal route.
TEST_F(UserChecks, NumbersAgainstTheInternalDialPlan) {
  // The system's plan holds 1XX (internal), 9XXXX@ and 911 (the provider); the test's set-up
  // adds 2XX, 3XX and 4X (internal). Then: entries routed elsewhere, fax-sourced entries ahead of
  // others, an entry internal by its second route, a range, a tail and a star.
  service_test::StoreDialPlanEntry(QStringLiteral("5XXX"), false, {false});
  // The order of the two 6XX entries matters. The fax-sourced one is internal and comes first, but
  // it is passed over, so 612 gets the second entry's answer, false.
  service_test::StoreDialPlanEntry(QStringLiteral("6XX"), true, {true});
  service_test::StoreDialPlanEntry(QStringLiteral("6XX"), false, {false});
  // The reverse of 6XX: the fax-sourced entry is not internal, and the next one is internal only
  // through its second route. 712 is therefore true only if the first entry is skipped and all
  // routes of the second are looked at.
  service_test::StoreDialPlanEntry(QStringLiteral("7XX"), true, {false});
  service_test::StoreDialPlanEntry(QStringLiteral("7XX"), false, {false, true});
  // The range takes one digit from 1 to 3: 825 meets it, 845 does not.
  service_test::StoreDialPlanEntry(QStringLiteral("8[1-3]X"), false, {true});
  // The tail may be empty, so both "0" and "0123" meet this pattern.
  service_test::StoreDialPlanEntry(QStringLiteral("0@"), false, {true});
  // The star is an ordinary character to be matched, and X still needs a digit after it: "*71"
  // meets the pattern, "*7" is too short.
  service_test::StoreDialPlanEntry(QStringLiteral("*7X"), false, {true});
  struct Case {
    const char* number;
    bool internal;
  };
  // X stands for exactly one digit, so 20 and 2001 both miss 2XX. "2é1" and "20" with a no-break
  // space have the right length for 2XX and fail only because one character is not a digit.
  const Case cases[] = {
      {"105", true},       {"201", true},  {"399", true},        {"41", true},  {"20", false},
      {"2001", false},     {"911", false}, {"95551234", false},  {"5123", false}, {"612", false},
      {"712", true},       {"825", true},  {"845", false},       {"0", true},   {"0123", true},
      {"*71", true},       {"*7", false},  {"", false},          {"2é1", false}, {"1€05", false},
      {"2\u4E2D01", false}, {"20\u00A0", false}, {"4\U0001F6001", false},
  };
  // The literals are decoded as UTF-8, so a character such as é counts as one and not as two
  // bytes.
  for (const Case& c : cases)
    EXPECT_EQ(NumberMeetsInternalDialPlan(QString::fromUtf8(c.number)), c.internal) << c.number;
}

TEST_F(UserChecks, ProfileRulesThatCallTheHomeOrCellPhone) {
  // Find-me rules whose first step tries the home or the cell phone.
  auto findMe = [](const QString& metaDevice) {
    // Only %1 is replaced; the dollar sign stays in the rule in front of the device's ID.
    return QStringLiteral("(Version 2) (Triggers (AnyCall)) (Conditions) (Actions (FindMe (Try (To \"$%1\") (For 15) "
                          "(Ask 0)) (Bad (ForwardToVM 0))))")
        .arg(metaDevice)
        .toStdString();
  };
  const std::string tryHome = findMe(KDB_CallRouting::HomeMetaDeviceID());
  const std::string tryCell = findMe(KDB_CallRouting::CellMetaDeviceID());
  const DB_ID def = id(Sim_DataManager::kDefaultUserProfile);
  struct Case {
    std::string rule;
    bool enabled;
    QString home, cell;
    TObjectConflictType type;
    int subType;
  };
  // The third case fills in the home number and still expects a warning, because the rule tries
  // the cell phone: only the number that the rule uses counts.
  const std::vector<Case> cases = {
      {tryHome, true, QString(), QString(), octWarning, velmuctProfileCHRHomePhoneNotDefined},
      {tryHome, true, QStringLiteral("555 1234"), QString(), octNone, -1},
      {tryCell, true, QStringLiteral("555 1234"), QString(), octWarning, velmuctProfileCHRCellPhoneNotDefined},
      {tryCell, false, QString(), QString(), octNone, -1},  // a disabled rule does not count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    // The profile's rules as another administrator stored them.
    CallHandlingRuleInfo info;
    // Clears the fields not set below, so that no stray pointer or number goes out with the call.
    std::memset(static_cast<void*>(&info), 0, sizeof info);
    // The record holds bare char pointers into these arrays, so they have to live until the add
    // call has returned.
    QByteArray name("r"), text(c.rule.c_str()), empty("");
    info.OwnerType = chrOwnerProfile;
    // The owner type above says that the rule belongs to a profile, so this field carries the
    // profile's ID despite its name.
    info.VelmU_User_ID = Rec(def);
    info.Rule_Name = name.data();
    info.Text_Rule = text.data();
    info.Address = empty.data();
    info.Script = empty.data();
    info.Enabled = c.enabled;
    DB_Add_Result added;
    std::memset(static_cast<void*>(&added), 0, sizeof added);
    StartTransaction();
    DMC_AdminAddCallHandlingRule(&added, &info);
    CommitTransaction();
    ASSERT_EQ(int(added.Type), 0);
    g().VelmUserProfiles->Velm_GetUserProfileList();  // rules are read again on the check's demand

    TVelmUserList work;
    g().VelmUsers->Clone(work);
    work.UserProfiles = g().VelmUserProfiles;
    // An existing user is changed, but only in the clone, which is never committed; each case
    // starts again from the stored phone numbers.
    TVelmUser* u = work.VelmUsers(0);
    u->MSExchangeID = QStringLiteral("anna");
    u->HomePhone = c.home;
    u->CellPhone = c.cell;
    work.ReBuildIndexes();
    TConflictDetails d;
    // The return value is not needed, since the type left in d tells a warning from no conflict.
    u->HasSelfConflict(d, QVariant());
    EXPECT_EQ(d.ConfType(), c.type);
    if (c.type != octNone) {
      EXPECT_EQ(d.SubType(), c.subType);
      // The text has to name the missing number, so the phone expected in it follows from the
      // subtype.
      EXPECT_TRUE(u->GetConflictSubTypeName(d.SubType()).contains(c.subType == velmuctProfileCHRHomePhoneNotDefined
                                                                      ? QStringLiteral("\"Home Phone\"")
                                                                      : QStringLiteral("\"Cell Phone\"")));
    }
    // The rule is stored on the server and would outlive its case. If the home rule of the first
    // case stayed, the last case, which has no home number, would get a warning instead of
    // octNone.
    UserAndCallHandlingRule key{info.VelmU_User_ID, added.ID};
    StartTransaction();
    DMC_AdminDeleteCallHandlingRule(&key);
    CommitTransaction();
  }
}

}  // namespace
