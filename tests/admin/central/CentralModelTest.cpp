// The central lists' model without a server: change classification, reserved logins, the link
// action queue, the user list's order, user and profile conflicts, and the CDR settings.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <memory>

#include "common/VelmIni.h"
#include "core/CDRSecret.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/Globals.h"
#include "core/UserDevAssocs.h"
#include "core/VelmExceptions.h"
#include "core/VelmProfiles.h"
#include "core/VelmUsers.h"
#include "core/CustomProperties.h"
#include "qtvcl/MessageBus.h"
#include "core/InternMessages.h"
#include "qtvcl/IniFile.h"
#include "../core/CoreTestEnvironment.h"

namespace {

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

DB_ID id(int n) { return DB_ID{0, n}; }

// ---- change classification ---------------------------------------------------------------------

struct Notification {
  TAdminUINotification n;
  std::vector<RecDB_ID> ids{Rec(id(7))};
  std::vector<DBDataKind> events;
  Notification() { std::memset(static_cast<void*>(&n), 0, sizeof n); }
  void events_of(std::initializer_list<int> e) {
    for (int v : e) events.push_back(DBDataKind(v));
    n.change_Events.List.len = xrpc_uint32_t(events.size());
    n.change_Events.List.val = events.data();
  }
};

TEST(ChangeClassification, EachNotificationListMapsToItsKind) {
  struct Case {
    DB_IDList TAdminUINotification::*list;
    TDBChangeKindSet expected;
  } cases[] = {
      {&TAdminUINotification::del_Users, ChangeBit(echkUser)},
      {&TAdminUINotification::del_UserProfiles, ChangeBit(echkUserProfile)},
      {&TAdminUINotification::del_SystemServices, ChangeBit(echkSystemService)},
      {&TAdminUINotification::del_SIPDevice_Profiles, ChangeBit(echkDeviceProfile)},
      {&TAdminUINotification::del_CallRecProfiles, ChangeBit(echkCallRecProfiles)},
      {&TAdminUINotification::del_CustomFields, TDBChangeKindSet(ChangeBit(echkCustomFields) | ChangeBit(echkUser))},
      {&TAdminUINotification::upd_CustomCodeLists, ChangeBit(echkCustomCodeList)},
      {&TAdminUINotification::add_CADTemplates, ChangeBit(echkCADTemplate)},
  };
  for (const Case& c : cases) {
    Notification n;
    (n.n.*c.list).List.len = 1;
    (n.n.*c.list).List.val = n.ids.data();
    EXPECT_EQ(GetExternalChangeTypeSet(&n.n).DBChanges, c.expected);
  }
  Notification devices;
  devices.n.del_ResidentDevices.List.len = 1;
  devices.n.del_ResidentDevices.List.val = devices.ids.data();
  EXPECT_EQ(GetExternalChangeTypeSet(&devices.n).DBChanges, ChangeBit(echkDevice));
  EXPECT_EQ(GetExternalChangeTypeSet(nullptr).DBChanges, 0);
}

TEST(ChangeClassification, ConfigurationKindsAboveThirtyOneAreIgnored) {
  Notification n;
  n.events_of({0, 7, 16, 40});
  const TExternalChangeDescr d = GetExternalChangeTypeSet(&n.n);
  EXPECT_EQ(d.KDBChanges, (1u << 0) | (1u << 7) | (1u << 16));
  EXPECT_EQ(d.DBChanges, 0);
}

// ---- reserved logins and rights ------------------------------------------------------------------

TEST(ReservedLogins, AliasesArePrefixesAndServiceNamesWholeWords) {
  const std::pair<const char*, bool> cases[] = {
      {"VoiceMail7", true}, {"Park", true},   {"CALLPARK", true},       {"default", true},
      {"parking", false},   {"my.voicemail", false}, {"voice.mixer2", true}, {"Bind.Server", true},
      {"mailboxes", true},  {"john", false},
      // Past ASCII the login is lowered as a whole: the Kelvin sign lowers to k, the long s stays.
      {"callpar\u212A", true}, {"bind.\u017Ferver", false}, {"\u00C9mile", false}, {"VOICEMAIL\u00E9", true}};
  for (auto [login, reserved] : cases) EXPECT_EQ(AliasConflict(QString::fromUtf8(login)), reserved) << login;
}

TEST(ChangeResults, ModifiedAloneIsNotACollision) {
  TExternalChangeResult r;
  r.Modified = true;
  EXPECT_FALSE(ChangeResNonEmpty(r));
  r.CascadeDeleted = 1;
  EXPECT_TRUE(ChangeResNonEmpty(r));
}

// ---- link action queue -------------------------------------------------------------------------

using Kind = IPC_DBMgr::UserDeviceAssocActionKind;
constexpr Kind A = IPC_DBMgr::udakAssign;
constexpr Kind U = IPC_DBMgr::udakUnAssign;

TEST(LinkQueue, CleanUpDropsPairsThatUndoEachOther) {
  struct Action {
    int user, device;
    Kind kind;
  };
  struct Case {
    std::vector<Action> in, out;
  } cases[] = {
      {{{1, 1, A}, {2, 1, A}, {1, 1, U}}, {{2, 1, A}}},
      {{{1, 1, A}, {1, 1, U}, {1, 1, A}}, {{1, 1, A}}},
      {{{1, 1, U}, {1, 2, A}, {1, 1, A}, {1, 2, U}}, {}},
      {{{1, 1, A}, {1, 1, A}}, {{1, 1, A}, {1, 1, A}}},
  };
  for (const Case& c : cases) {
    TVelmUserDevAssActionQueue q;
    for (const Action& a : c.in) q.Push(id(a.user), id(a.device), a.kind);
    q.CleanUp();
    ASSERT_EQ(q.Count(), int(c.out.size()));
    for (int i = 0; i < q.Count(); ++i) {
      EXPECT_EQ(int(q[i].UserId.dbID), c.out[size_t(i)].user);
      EXPECT_EQ(int(q[i].DeviceID.dbID), c.out[size_t(i)].device);
      EXPECT_EQ(q[i].Action, c.out[size_t(i)].kind);
    }
  }
}

TEST(LinkQueue, EditingOperationsQueueWhatTheyChange) {
  TVelmUserDevAssList l;
  EXPECT_EQ(l.AddAssociation(id(1), id(9), true), 0);
  EXPECT_EQ(l.AddAssociation(id(1), id(9), true), -1);  // already linked: nothing queued
  l.AddAssociation(id(2), id(9), true);
  l.AddAssociation(id(3), id(9), true);
  ASSERT_EQ(l.ChangesCount(), 3);
  EXPECT_TRUE(l.DeleteAssociation(id(9)));
  ASSERT_EQ(l.ChangesCount(), 6);
  EXPECT_EQ(int(l.Actions()[3].UserId.dbID), 3);  // last link first
  EXPECT_EQ(int(l.Actions()[5].UserId.dbID), 1);
  EXPECT_EQ(l.Actions()[5].Action, U);
  l.CleanUp();
  EXPECT_EQ(l.ChangesCount(), 0);
  EXPECT_EQ(l.Count(), 0);
}

TEST(LinkQueue, RemovingAUsersLinksDropsItsQueuedActions) {
  TVelmUserDevAssList l;
  l.AddAssociation(id(1), id(5), false);
  l.AddAssociation(id(1), id(6), false);
  l.AddAssociation(id(2), id(6), false);
  l.DeleteAssociation(id(1), id(5), true);
  l.AddAssociation(id(1), id(7), true);
  l.AddAssociation(id(2), id(7), true);
  EXPECT_EQ(l.RemoveUsrAssociations(id(1)), 2);
  ASSERT_EQ(l.ChangesCount(), 1);
  EXPECT_EQ(int(l.Actions()[0].UserId.dbID), 2);
  l.UpdateUserId(id(2), id(20));
  EXPECT_EQ(int(l.Actions()[0].UserId.dbID), 20);
  EXPECT_EQ(l.GetDevIdsByUserID(id(20)).size(), 2u);
}

TEST(LinkQueue, MergingOtherWindowsActionsFailsOnAClash) {
  TVelmUserDevAssList l;
  l.AddAssociation(id(1), id(1), false);
  EXPECT_TRUE(l.MergeWithActionList({{{id(2), id(1)}, A}, {{id(1), id(1)}, U}}));
  EXPECT_FALSE(l.IsAssociationExists(id(1), id(1)));
  EXPECT_TRUE(l.IsAssociationExists(id(2), id(1)));
  EXPECT_FALSE(l.MergeWithActionList({{{id(5), id(5)}, U}}));
  EXPECT_FALSE(l.MergeWithActionList({{{id(2), id(1)}, A}}));
}

// ---- users -------------------------------------------------------------------------------------

TVelmUser* user(TVelmUserList& l, int n, const QString& ext, const QString& login, qint32 home = 0) {
  auto* u = new TVelmUser(&l);
  u->UserId = id(n);
  u->SetExtension(ext);
  u->Login = login;
  u->UniqueID = login;
  u->FirstName = QStringLiteral("First");
  u->LastName = QStringLiteral("Last");
  u->HomeSystem = home;
  l.InsertVelmUser(u);
  return u;
}

TEST(UserList, KeepsRecordIdOrderAndFindsOutOfOrderUsers) {
  TVelmUserList l;
  for (int n : {5, 2, 9}) user(l, n, QString::number(100 + n), QStringLiteral("u%1").arg(n));
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(int(l.VelmUsers(0)->UserId.dbID), 2);
  EXPECT_EQ(int(l.VelmUsers(1)->UserId.dbID), 5);
  EXPECT_EQ(int(l.VelmUsers(2)->UserId.dbID), 9);
  user(l, 9, QStringLiteral("200"), QStringLiteral("again"));
  EXPECT_EQ(l.VelmUsers(3)->Login, QStringLiteral("again"));
  auto* stray = new TVelmUser(&l);
  stray->UserId = id(1);
  l.Add(stray);  // appended out of order
  EXPECT_EQ(l.GetVelmUserByUserId(id(1)), stray);
  EXPECT_EQ(l.GetVelmUserIndexByUserId(id(42)), -1);
}

// A window of the message bus that keeps the check-list notices it was sent.
class CheckListProbe : public QObject {
 public:
  CheckListProbe() { qtvcl::MessageBus::RegisterWindow(this); }
  bool event(QEvent* e) override {
    if (e->type() == qtvcl::BusMessageEvent::EventType()) {
      const auto& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
      if (m.Msg == VELM_CHECKLIST_UPDATE) seen << QPair<qintptr, qintptr>(m.WParam, m.LParam);
    }
    return QObject::event(e);
  }
  QList<QPair<qintptr, qintptr>> seen;
};

TEST(UserList, AnInsertTellsTheCheckListThatUsersExist) {
  CheckListProbe probe;
  TVelmUserList l;
  user(l, 7, QStringLiteral("107"), QStringLiteral("u7"));
  QCoreApplication::processEvents();
  EXPECT_EQ(probe.seen, (QList<QPair<qintptr, qintptr>>{{1, 1}, {2, 1}}));
}

// A property list that records the notifications it is handed.
class RecordingProps : public TVelmCustomProperties {
 public:
  void ProcessExternalChanges(const TExternalChangeDescr* n, TExternalChangeResult& r) override {
    handed << n;
    TVelmCustomProperties::ProcessExternalChanges(n, r);
  }
  QList<const TExternalChangeDescr*> handed;
};

TEST(UserList, ExternalChangesReachTheLinkedPropertyList) {
  RecordingProps props;
  TVelmUserList l;
  l.SetLinkedCustomProps(&props);
  user(l, 3, QStringLiteral("103"), QStringLiteral("u3"));
  TAdminUINotification n;
  std::memset(static_cast<void*>(&n), 0, sizeof n);
  TExternalChangeDescr c = GetExternalChangeTypeSet(&n);
  TExternalChangeResult r;
  l.ProcessExternalChanges(&c, r);
  EXPECT_EQ(props.handed, (QList<const TExternalChangeDescr*>{&c}));
  // The property list's own result does not count as a change of the users.
  EXPECT_FALSE(r.Modified);
  l.SetLinkedCustomProps(nullptr);
  props.SetLinkedUsers(nullptr);
}

TEST(UserObject, ExtensionKeepsEightCharactersAndItsDigits) {
  TVelmUser u;
  u.SetExtension(QStringLiteral("(987) 65-43"));
  EXPECT_EQ(u.Extension(), QStringLiteral("(987) 65"));
  EXPECT_EQ(u.StrippedExtension(), QStringLiteral("98765"));
  u.FirstName = QStringLiteral("Ann");
  EXPECT_EQ(u.FullName(), QStringLiteral("Ann "));
  EXPECT_EQ(u.Title(), QStringLiteral("Ann"));
}

TEST(UserObject, RecordRoundTripListsNoDifferenceAndCustomValuesByName) {
  TVelmCustomProperties props;
  props.Add(id(11), QStringLiteral("Dept"));
  props.Add(id(12), QStringLiteral("Room"));
  TVelmUserList l;
  l.SetLinkedCustomProps(&props);
  TVelmUser* u = user(l, 3, QStringLiteral("301"), QStringLiteral("ann"));
  u->DID = QStringLiteral("+1 555 0101");
  u->Password = QStringLiteral("secret-1");
  u->SetCustomFieldByName(QStringLiteral("Room"), QStringLiteral("B12"));
  VelmUser r;
  std::vector<QByteArray> keep;
  u->InitVelmUserStructure(r, keep);
  const unsigned count = r._customFieldList.len;  // packed fields are read by value
  const int second = r._customFieldList.val[1]._id.dbID;
  ASSERT_EQ(count, 2u);
  EXPECT_EQ(second, 12);
  QStringList names;
  u->GetUsersDiff(r, names);
  EXPECT_TRUE(names.isEmpty()) << names.join(',').toStdString();

  TVelmUser other(&l);
  other.GetFromSCCStruct(r);
  EXPECT_EQ(other.CustomFieldByName(QStringLiteral("Room")), QStringLiteral("B12"));
  other.SetCustomFieldByName(QStringLiteral("Dept"), QStringLiteral("Sales"));
  names.clear();
  other.GetUsersDiff(r, names);
  EXPECT_EQ(names, QStringList{QStringLiteral("Dept")});
  EXPECT_THROW(other.CustomFieldByName(QStringLiteral("Nope")), EVelmUserError);
  EXPECT_THROW(other.SetCustomField(2, QString()), EVelmUserError);
}

TEST(UserObject, MoreValuesThanLinkedPropertiesCannotBeSent) {
  TVelmCustomProperties props;
  props.Add(id(11), QStringLiteral("Dept"));
  TVelmUserList l;
  l.SetLinkedCustomProps(&props);
  TVelmUser* u = user(l, 3, QStringLiteral("301"), QStringLiteral("ann"));
  u->SetCustomFieldCount(3);
  VelmUser r;
  std::vector<QByteArray> keep;
  try {
    u->InitVelmUserStructure(r, keep);
    FAIL() << "sent";
  } catch (const EVelmUserError& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("(1 instead of 3)"))) << e.Message().toStdString();
  }
}

struct Conflict {
  bool found;
  TObjectConflictType type;
  int sub;
  QString details;
};

Conflict check(TVelmUser* u) {
  TConflictDetails d;
  const bool f = u->HasSelfConflict(d, QVariant());
  return {f, d.ConfType(), d.SubType(), d.Details()};
}

TEST(UserConflicts, DuplicatesByPopulation) {
  TVelmUserList l;
  TVelmUser* a = user(l, 1, QStringLiteral("100"), QStringLiteral("a"));
  TVelmUser* b = user(l, 2, QStringLiteral("100"), QStringLiteral("b"));
  TVelmUser* alien = user(l, 3, QStringLiteral("200"), QStringLiteral("c"), 4);
  TVelmUser* alien2 = user(l, 4, QStringLiteral("200"), QStringLiteral("d"), 4);
  TVelmUser* alien3 = user(l, 5, QStringLiteral("300"), QStringLiteral("a"), 4);
  TVelmUser* native = user(l, 6, QStringLiteral("300"), QStringLiteral("e"));
  l.ReBuildIndexes();
  for (TVelmUser* u : {a, b}) {
    const Conflict c = check(u);
    EXPECT_TRUE(c.found);
    EXPECT_EQ(c.type, octError);
    EXPECT_EQ(c.sub, velmuctDupExt);
  }
  for (TVelmUser* u : {alien, alien2}) {
    const Conflict c = check(u);
    EXPECT_EQ(c.type, octWarning);
    EXPECT_EQ(c.sub, velmuctDupExt);
  }
  // Across the populations: warnings (extension first, then login).
  EXPECT_EQ(check(native).type, octWarning);
  EXPECT_EQ(check(native).sub, velmuctDupExt);
  EXPECT_EQ(check(alien3).type, octWarning);
  EXPECT_EQ(check(alien3).sub, velmuctDupExt);
}

TEST(UserConflicts, FirstFailingRuleDecides) {
  struct Case {
    const char* field;
    const char* value;
    bool found;
    TObjectConflictType type;
    int sub;
    const char* details;
  } cases[] = {
      {"login", "Administrator", true, octError, velmuctNetAdmLogin, ""},
      {"login", "administrator", false, octNone, -1, ""},
      {"login", "jo hn", true, octError, velmuctInvalidLogin, "Invalid character \" \""},
      {"login", "voicemail1", true, octWarning, velmuctSSNameConflict, ""},
      {"login", "park", true, octWarning, velmuctSSNameConflict, ""},
      {"id", "", true, octError, velmuctEmptyId, ""},
      {"id", "..", true, octError, velmuctRecervedUniqueID, ""},
      {"id", "a/b", true, octError, velmuctInvalidUniqueID, "Invalid character \"/\""},
      {"ext", "", true, octError, velmuctEmptyExtension, ""},
      {"did", "12a", true, octError, velmuctInvalidVoiceDID, ""},
      {"first", "", true, octWarning, velmuctEmptyFirstName, ""},
      {"email", "nobody", true, octError, velmuctInvalidEMail, nullptr},
  };
  for (const Case& c : cases) {
    TVelmUserList l;
    TVelmUser* u = user(l, 1, QStringLiteral("100"), QStringLiteral("john"));
    const QString v = QString::fromLatin1(c.value);
    if (!std::strcmp(c.field, "login")) u->Login = v;
    if (!std::strcmp(c.field, "id")) u->UniqueID = v;
    if (!std::strcmp(c.field, "ext")) u->SetExtension(v);
    if (!std::strcmp(c.field, "did")) u->DID = v;
    if (!std::strcmp(c.field, "first")) u->FirstName = v;
    if (!std::strcmp(c.field, "email")) u->EMail = v;
    l.ReBuildIndexes();
    const Conflict got = check(u);
    EXPECT_EQ(got.found, c.found) << c.field << "=" << c.value;
    EXPECT_EQ(got.type, c.type) << c.field << "=" << c.value;
    if (c.found) {
      EXPECT_EQ(got.sub, c.sub) << c.field << "=" << c.value;
    }
    if (c.details && *c.details) {
      EXPECT_EQ(got.details, QString::fromLatin1(c.details));
    }
  }
}

TEST(UserConflicts, PasswordRulesOfTheProfile) {
  TVelmUserProfileList profiles;
  auto* p = new TVelmUserProfile;
  p->SetProfileId(id(1));
  p->Pwd_NoRepeatedDigits = true;
  p->MinimunLength = 4;
  profiles.Add(p);
  TVelmUserList l;
  l.UserProfiles = &profiles;
  TVelmUser* u = user(l, 1, QStringLiteral("100"), QStringLiteral("john"));
  u->ProfileID = id(1);
  u->Password = QStringLiteral("1123");
  l.ReBuildIndexes();
  Conflict c = check(u);
  EXPECT_EQ(c.sub, velmuctInvalidPassword);
  EXPECT_EQ(c.details, QStringLiteral("Password contains repeating digits"));
  u->Password = QStringLiteral("12");
  c = check(u);
  EXPECT_EQ(c.details, QStringLiteral("Password is shorter than the specified minimum length 4 in User Profile"));
  u->Password = QStringLiteral("1234");
  c = check(u);  // the profile asks for an MS Exchange id the user lacks
  EXPECT_EQ(c.type, octWarning);
  EXPECT_EQ(c.sub, velmuctEmptyMSExchangeID);
  u->MSExchangeID = QStringLiteral("john@example.org");
  EXPECT_FALSE(check(u).found);
}

TEST(UserConflicts, VoiceDidSharedWithAnotherUsersFaxDid) {
  TVelmUserList l;
  TVelmUser* a = user(l, 1, QStringLiteral("100"), QStringLiteral("a"));
  TVelmUser* b = user(l, 2, QStringLiteral("101"), QStringLiteral("b"));
  a->DID = QStringLiteral("5550101");
  b->FaxDID = QStringLiteral("555-0101");
  l.ReBuildIndexes();
  EXPECT_EQ(check(a).sub, velmuctDupDID_vf);
  EXPECT_EQ(check(b).sub, velmuctDupDID_fv);
  b->FaxDID = QStringLiteral("1 555 0101");  // a's number ends b's
  l.ReBuildIndexes();
  EXPECT_EQ(check(a).sub, velmuctDIDIsTail_vf);
  EXPECT_EQ(check(b).sub, velmuctDIDMatchTail_fv);
}

// ---- profiles ----------------------------------------------------------------------------------

TEST(ProfileConflicts, NamesCompareWithCaseAndAlienUserProfilesAreExempt) {
  auto make = [](const char* name, qint32 home) {
    auto p = std::make_unique<TVelmUserProfile>();
    p->SetProfileName(QString::fromLatin1(name));
    p->SetHomeSystem(home);
    return p;
  };
  TConflictDetails d;
  auto sales = make("Sales", 0), lower = make("sales", 0), again = make("Sales", 0), alien = make("Sales", 3);
  EXPECT_FALSE(sales->HasConflictWith(lower.get(), d));
  EXPECT_TRUE(sales->HasConflictWith(again.get(), d));
  EXPECT_EQ(d.ConfType(), octError);
  EXPECT_FALSE(sales->HasConflictWith(alien.get(), d));
  EXPECT_FALSE(alien->HasConflictWith(sales.get(), d));
  auto blank = make("   ", 0), alienBlank = make("", 2);
  EXPECT_TRUE(blank->HasSelfConflict(d, QVariant()));
  EXPECT_FALSE(alienBlank->HasSelfConflict(d, QVariant()));
  TVelmAdminProfile admin;
  admin.SetHomeSystem(2);
  EXPECT_TRUE(admin.HasSelfConflict(d, QVariant()));  // only user and recording profiles are exempt
}

TEST(AdminProfiles, RightsFromRecordsByNameAndLinks) {
  TVelmAdminProfile p;
  p.SetRight(5, IPC_DBMgr::aatYes);
  p.SetRight(80, IPC_DBMgr::aatView);  // the last section is kept, though never sent
  p.SetRight(81, IPC_DBMgr::aatYes);   // outside: ignored
  p.SetRight(-1, IPC_DBMgr::aatYes);
  EXPECT_TRUE(p.CanModify(5));
  EXPECT_TRUE(p.CanView(80));
  EXPECT_FALSE(p.CanModify(80));
  EXPECT_FALSE(p.CanView(81));
  EXPECT_FALSE(p.CanView(-1));

  // A record names sections by id in any order; sections it does not name keep their value.
  IPC_DBMgr::AdminProfile r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  char name[] = "Administrator";
  r.info.ProfileName = name;
  for (int i = 0; i < 80; ++i) {
    r.info.List[i].RightId = IPC_DBMgr::AdminRightType(i == 0 ? 7 : 200);
    r.info.List[i].AccessType = IPC_DBMgr::aatView;
  }
  p.GetFromSCCStruct(r);
  EXPECT_TRUE(p.CanView(7));
  EXPECT_FALSE(p.CanModify(7));
  EXPECT_TRUE(p.CanModify(5));
  EXPECT_TRUE(p.IsDefault());

  TVelmAdminProfiles list;
  auto add = [&](const char* n, std::int32_t db, TInternalObjectState state) {
    auto* a = new TVelmAdminProfile;
    a->SetProfileName(QString::fromLatin1(n));
    a->SetProfileId(DB_ID{0, db});
    a->SetInternalObjectState(state);
    list.Add(a);
    return a;
  };
  add("Administrator", 4, iosDeleted);
  EXPECT_EQ(list.GetNetAdminProfileId().dbID, -1);  // a deleted one does not count
  add("administrator", 5, iosInitial);
  TVelmAdminProfile* admin = add("Administrator", 6, iosInitial);
  EXPECT_EQ(list.GetNetAdminProfileId().dbID, 6);
  EXPECT_EQ(list.GetVelmAdminProfileByName(QStringLiteral("administrator"))->ProfileId().dbID, 5);
  EXPECT_EQ(list.GetVelmAdminProfileById(DB_ID{0, 4})->ProfileName(), QStringLiteral("Administrator"));
  EXPECT_EQ(list.GetVelmAdminProfile(3), nullptr);
  EXPECT_EQ(list.GetVelmAdminProfile(-1), nullptr);

  TVelmUserList users;
  auto* u = new TVelmUser;
  u->AdminProfileID = DB_ID{0, 6};
  users.Add(u);
  EXPECT_TRUE(admin->IsLinkedTo(users));
  u->SetInternalObjectState(iosDeleted);
  EXPECT_FALSE(admin->IsLinkedTo(users));
}

TEST(ProfileNames, AlienProfilesShowTheirSystem) {
  TVelmUserProfileList l;
  for (auto [name, home] : {std::pair{"Main", 3}, std::pair{"beta", 0}, std::pair{"Alpha", 0}}) {
    auto* p = new TVelmUserProfile;
    p->SetProfileName(QString::fromLatin1(name));
    p->SetHomeSystem(home);
    l.Add(p);
  }
  TGeneralProfileList::MemberNameLookup() = [](qint32 m, bool& found) {
    found = m == 3;
    return QStringLiteral("Branch");
  };
  QStringList names;
  std::vector<TGeneralProfile*> objects;
  l.AssignProfileNames(names, objects, false);
  EXPECT_EQ(names, (QStringList{"Alpha", "beta", "(Branch) Main"}));
  TGeneralProfileList::MemberNameLookup() = nullptr;
  names.clear();
  objects.clear();
  l.AssignProfileNames(names, objects, false);
  EXPECT_EQ(names.last(), QStringLiteral("(<invalid group>) Main"));
  names.clear();
  l.AssignProfileNames(names, objects, true);
  EXPECT_EQ(names.size(), 2);
}

// ---- CDR settings ------------------------------------------------------------------------------

TEST(CDRSettings, StoredSettingsReadBackAndThePasswordIsNeverInClear) {
  Globals().optVelmBoxIPAddress = QStringLiteral("127.0.142.9");
  const QString section = QStringLiteral("cdr-127.0.142.9");
  qtvcl::IniFile(FullIniFileName()).EraseSection(section);
  TCDRConnectionSettings s;
  s.useVelm = false;
  s.driver = QStringLiteral("Other Driver");
  s.server = QStringLiteral("db.example.org");
  s.port = 3307;
  s.dbname = QStringLiteral("calls");
  s.login = QStringLiteral("reader");
  s.password = QStringLiteral("p@ss-Word-42");
  SetCDRConnectionSettings(s);
  QFile f(FullIniFileName());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_FALSE(f.readAll().contains("p@ss-Word-42"));
  EXPECT_TRUE(GetCDRConnectionSettings().Equals(s));
  EXPECT_EQ(QFileInfo(SecretKeyFileName()).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                                           QFile::WriteOther),
            QFile::Permissions());
  EXPECT_EQ(VelmADOCDRConnectionString(s),
            QStringLiteral("DRIVER={Other Driver};DATABASE=calls;SERVER=db.example.org;UID=reader;"
                           "PASSWORD=p@ss-Word-42;PORT=3307;OPTION=3;"));
}

TEST(CDRSettings, DefaultsBlankDriverAndUnreadablePassword) {
  Globals().optVelmBoxIPAddress = QStringLiteral("127.0.142.8");
  const QString section = QStringLiteral("cdr-127.0.142.8");
  qtvcl::IniFile ini(FullIniFileName());
  ini.EraseSection(section);
  ini.WriteBool(section, QStringLiteral("UseVelm"), false);
  ini.WriteString(section, QStringLiteral("Driver"), QStringLiteral("   "));
  ini.WriteString(section, QStringLiteral("password"), QStringLiteral("clear-text"));
  const TCDRConnectionSettings s = GetCDRConnectionSettings();
  EXPECT_EQ(s.driver, QStringLiteral("MySQL ODBC 3.51 Driver"));
  EXPECT_EQ(s.server, QStringLiteral("127.0.142.8"));
  EXPECT_EQ(s.port, 3306);
  EXPECT_EQ(s.dbname, QStringLiteral("cdrdb"));
  EXPECT_EQ(s.password, QStringLiteral("kvm_lotsin"));  // a clear-text value is not taken
  EXPECT_FALSE(OpenSecret(QStringLiteral("v1:AAAA")).has_value());
  const QString sealed = SealSecret(QStringLiteral("x"));
  QString tampered = sealed;
  tampered[tampered.size() - 3] = tampered[tampered.size() - 3] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
  EXPECT_EQ(OpenSecret(sealed), QStringLiteral("x"));
  EXPECT_FALSE(OpenSecret(tampered).has_value());
}

}  // namespace
