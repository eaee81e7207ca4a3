// The user object's and user list's look-ups without a server: properties by name, custom values
// by index, name and id, the rights lists, filters, counts, DID and extension look-ups, index
// helpers and default-role clean-up; then the notifying insert, update and delete against
// velmsim (127.0.166.1).
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QList>

#include <cstring>
#include <memory>
#include <tuple>

#include "core/CentralLists.h"
#include "core/CustomProperties.h"
#include "core/DBMgrConnection.h"
#include "core/Login.h"
#include "core/ResidentDevices.h"
#include "core/UserDevAssocs.h"
#include "core/VelmExceptions.h"
#include "core/VelmProfiles.h"
#include "core/VelmUsers.h"
#include "qtvcl/MessageBus.h"
#include "sim/Sim_Fixture.h"
#include "../../sim/SimTestSupport.h"
#include "../../support/WaitFor.h"
#include "../core/CoreTestEnvironment.h"
#include "CentralTestSupport.h"

using namespace central_test;

namespace {

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

// A user list linked to the properties AA, CallGroup and Dept (ids 11, 12, 13).
struct Users {
  // Declared before the list so that it is destroyed after it: members go in reverse order, and
  // the list holds a pointer to these properties.
  TVelmCustomProperties props;
  TVelmUserList list;
  // The order of the Add calls fixes the value indexes the tests use: AA is 0, CallGroup is 1 and
  // Dept is 2.
  Users() {
    props.Add(id(11), QStringLiteral("AA"));
    props.Add(id(12), QStringLiteral("CallGroup"));
    props.Add(id(13), QStringLiteral("Dept"));
    list.SetLinkedCustomProps(&props);
  }
  // Sets every key before the insert, so the list takes in a complete user. Leaving home at 0
  // makes the user count as native; a number such as 7 makes it belong to that other system.
  TVelmUser* add(int n, const QString& ext, const QString& login, qint32 home = 0) {
    auto* u = new TVelmUser(&list);
    u->UserId = id(n);
    u->SetExtension(ext);
    u->Login = login;
    u->HomeSystem = home;
    return list.InsertVelmUser(u);
  }
};

// Turns an EVelmError into its message so that a test can compare the exact text. The marker
// returned when f finishes normally keeps "no exception" apart from an empty message; any other
// exception type passes through and fails the test.
QString thrown(const std::function<void()>& f) {
  try {
    f();
  } catch (const EVelmError& e) {
    return e.Message();
  }
  return QStringLiteral("<nothing>");
}

// ---- properties by name ------------------------------------------------------------------------

TEST(UserProperties, NamesReadAndWriteTheirFields) {
  Users s;
  TVelmUser* u = s.add(1, QStringLiteral("200"), QStringLiteral("ann"));
  // Longer than the 31 characters First Name keeps, while User Name must hold all 40.
  const QString long40(40, QLatin1Char('x'));
  // The rows run in order on one user, so a later row sees what an earlier one left. LDAP Contract
  // Id first takes "7"; the next row writes "seven" and must read "0", which shows that text that
  // is not a number replaces the old value instead of leaving 7 in place.
  struct Case {
    const char* name;
    QString value;
    QString readBack;
  } cases[] = {
      {"ID", QStringLiteral("U-1"), QStringLiteral("U-1")},
      {"First Name", long40, long40.left(31)},
      {"Last Name", QStringLiteral("Lee"), QStringLiteral("Lee")},
      {"Pseudonym", QStringLiteral("al"), QStringLiteral("al")},
      {"Extension", QStringLiteral("(987) 65-43"), QStringLiteral("(987) 65")},
      {"User Name", long40, long40},
      {"Voice DID", QStringLiteral("5551000"), QStringLiteral("5551000")},
      {"Fax DID", QStringLiteral("5551001"), QStringLiteral("5551001")},
      {"Caller ID", QStringLiteral("5551002"), QStringLiteral("5551002")},
      {"ID for MS Exchange", QStringLiteral("ann@x"), QStringLiteral("ann@x")},
      {"Password", QStringLiteral("pw"), QStringLiteral("pw")},
      {"Home Phone", QStringLiteral("1"), QStringLiteral("1")},
      {"Cell Phone", QStringLiteral("2"), QStringLiteral("2")},
      {"Fax Number", QStringLiteral("3"), QStringLiteral("3")},
      {"E-mail", QStringLiteral("a@b"), QStringLiteral("a@b")},
      {"Alternate E-mail", QStringLiteral("c@d"), QStringLiteral("c@d")},
      {"Use CID for internal calls", QStringLiteral("True"), QStringLiteral("-1")},
      {"Use CID for external calls", QStringLiteral("0"), QStringLiteral("0")},
      {"Blocking", QStringLiteral("4294967295"), QStringLiteral("4294967295")},
      {"PIN", QStringLiteral("1234"), QStringLiteral("1234")},
      {"DevicePsw", QStringLiteral("dp"), QStringLiteral("dp")},
      {"LDAP User Id", QStringLiteral("uid=ann"), QStringLiteral("uid=ann")},
      {"LDAP Authentication", QStringLiteral("yes"), QStringLiteral("0")},
      {"LDAP Contract Id", QStringLiteral("7"), QStringLiteral("7")},
      {"LDAP Contract Id", QStringLiteral("seven"), QStringLiteral("0")},
      // Read-only and unknown names are ignored.
      {"Home Velm", QStringLiteral("elsewhere"), QString()},
      {"Assigned Device(s)", QStringLiteral("x"), QString()},
      {"first name", QStringLiteral("x"), QString()},
  };
  for (const Case& c : cases) {
    const QString name = QLatin1String(c.name);
    u->SetMandatoryFieldByName(name, c.value);
    EXPECT_EQ(u->GetMandatoryFieldByName(name), c.readBack) << c.name;
  }
  // The extension is cut to 8 characters as entered and stripped afterwards: "(987) 65-43" becomes
  // "(987) 65", then 98765. Stripping first would have given 9876543.
  EXPECT_EQ(u->StrippedExtension(), QStringLiteral("98765"));
  EXPECT_EQ(u->FirstName, long40.left(31));  // the lower-case name changed nothing
  EXPECT_TRUE(u->UseMyCID4Int2Ext);
  // The largest unsigned 32-bit value has to survive the text round trip without being clipped to
  // the signed range.
  EXPECT_EQ(u->Blocking, 0xFFFFFFFFu);
  // No role id was assigned to this user, and the property still shows a role name rather than an
  // empty text.
  EXPECT_EQ(u->GetMandatoryFieldByName(QStringLiteral("Default Role")), QStringLiteral("User"));
}

TEST(UserProperties, FlagsAndNumbersThatDoNotParseRaiseAndKeepTheValue) {
  Users s;
  TVelmUser* u = s.add(1, QStringLiteral("200"), QStringLiteral("ann"));
  // Both fields start away from their defaults, so a failed conversion that reset them to false or
  // 0 would show up in the last two checks.
  u->UseMyCID4Int2Ext = true;
  u->Blocking = 5;
  // The empty text counts as a failure too, not as false. -4294967296 is minus 2 to the power 32,
  // whose low 32 bits are all zero; a conversion that just truncated would accept it and store 0.
  for (auto [name, value] : {std::tuple{"Use CID for internal calls", "yes"}, std::tuple{"Use CID for external calls", ""},
                             std::tuple{"Blocking", "12a"}, std::tuple{"Blocking", "-4294967296"}}) {
    EXPECT_THROW(u->SetMandatoryFieldByName(QLatin1String(name), QLatin1String(value)), EConvertError) << name;
  }
  EXPECT_TRUE(u->UseMyCID4Int2Ext);
  EXPECT_EQ(u->Blocking, 5u);
}

TEST(UserProperties, TablesAndClassification) {
  // The sizes are asserted, not just expected, because the at() calls below need indexes 13, 21
  // and 22 to exist.
  ASSERT_EQ(constMandatoryProperties.size(), 23);
  ASSERT_EQ(constMandatoryPropertiesImport.size(), 23);
  EXPECT_EQ(constMandatoryProperties.at(13), QStringLiteral("Pseudonym"));
  EXPECT_EQ(constMandatoryPropertiesImport.at(13), QStringLiteral("Password"));
  EXPECT_EQ(constMandatoryPropertiesImport.at(21), QStringLiteral("PIN"));
  EXPECT_EQ(constMandatoryPropertiesImport.at(22), QStringLiteral("LDAP Authentication"));

  // Shows that the groups overlap: "User Profile" is in both tables and is a profile name as well,
  // while "recording profile" is a profile name found in neither table. Custom names are matched
  // with their case, so "Dept" is one and "dept" is not.
  struct Case {
    const char* name;
    bool mandatory, import, profile, custom;
  } cases[] = {
      {"Pseudonym", true, false, false, false},  {"Password", false, true, false, false},
      {"Default Role", true, false, false, false}, {"PIN", false, true, false, false},
      {"User Profile", true, true, true, false}, {"recording profile", false, false, true, false},
      {"Dept", false, false, false, true},       {"dept", false, false, false, false},
      {"extension", false, false, false, false},
  };
  Users s;
  TVelmUser* u = s.add(1, QStringLiteral("200"), QStringLiteral("ann"));
  // A user without a parent list has no way to reach the linked properties, so even "Dept" is not
  // custom for it.
  TVelmUser orphan;
  for (const Case& c : cases) {
    const QString n = QLatin1String(c.name);
    EXPECT_EQ(TVelmUser::IsMandatoryProperty(n), c.mandatory) << c.name;
    EXPECT_EQ(TVelmUser::IsMandatoryPropertyImport(n), c.import) << c.name;
    EXPECT_EQ(TVelmUser::IsProfileProperty(n), c.profile) << c.name;
    EXPECT_EQ(u->IsCustomProperty(n), c.custom) << c.name;
    EXPECT_FALSE(orphan.IsCustomProperty(n)) << c.name;
  }
}

TEST(UserProperties, AssignByNameGoesToImportNamesThenCustomValues) {
  Users s;
  TVelmUser* u = s.add(1, QStringLiteral("200"), QStringLiteral("ann"));
  u->AssignPropertyByName(QStringLiteral("Password"), QStringLiteral("secret"));
  u->AssignPropertyByName(QStringLiteral("Dept"), QStringLiteral("Sales"));
  // Pseudonym is in the mandatory table, but assignment by name looks at the import names and then
  // the custom ones. It is in neither, so the value is dropped without an error.
  u->AssignPropertyByName(QStringLiteral("Pseudonym"), QStringLiteral("nick"));  // not an import name
  u->AssignPropertyByName(QStringLiteral("Nowhere"), QStringLiteral("x"));
  EXPECT_EQ(u->Password, QStringLiteral("secret"));
  EXPECT_EQ(u->CustomField(2), QStringLiteral("Sales"));
  EXPECT_TRUE(u->Pseudonym.isEmpty());
  // The unknown name "Nowhere" must not have added a value: the count stays equal to the number of
  // linked properties.
  EXPECT_EQ(u->CustomFieldCount(), 3);
}

TEST(UserProperties, ProfileNamesComeFromTheGlobalLists) {
  // The profile name is looked up in the global lists, not in the user's own list, so these must
  // exist before the profile is added and the name is read.
  InitGlobalClasses();
  TCentralLists& g = CentralLists();
  auto* p = new TVelmUserProfile;
  p->SetProfileName(QStringLiteral("Sales staff"));
  p->SetProfileId(id(40));
  g.VelmUserProfiles->Add(p);
  Users s;
  TVelmUser* u = s.add(1, QStringLiteral("200"), QStringLiteral("ann"));
  u->ProfileID = id(40);
  EXPECT_EQ(u->GetMandatoryFieldByName(QStringLiteral("User Profile")), QStringLiteral("Sales staff"));
  // This user has no admin profile id, which gives an empty name and no error.
  EXPECT_TRUE(u->GetMandatoryFieldByName(QStringLiteral("Admin Profile")).isEmpty());
  // The name is derived from ProfileID, so writing it is ignored; otherwise the id 40 would have
  // changed or been cleared.
  u->SetMandatoryFieldByName(QStringLiteral("User Profile"), QStringLiteral("Other"));
  EXPECT_EQ(DB_IDCmp(u->ProfileID, id(40)), 0);
  // The lists are global state and would otherwise carry the "Sales staff" profile over into later
  // tests in this process.
  FreeGlobalClasses();
}

TEST(UserProperties, FilterMatchesShownValuesAndCustomValuesIgnoringCase) {
  Users s;
  TVelmUser* u = s.add(1, QStringLiteral("(200)"), QStringLiteral("ann"));
  u->LastName = QStringLiteral("McAllister");
  u->Password = QStringLiteral("Hidden");
  u->SetCustomField(2, QStringLiteral("Marketing"));
  // The keyword may sit anywhere inside a value: "keting" is found in the custom value Marketing,
  // and "(20" in the extension as entered, brackets included. "hidden" would match the password
  // ignoring case, but the password takes no part in the filter.
  struct Case {
    const char* keyword;
    bool match;
  } cases[] = {{"mcall", true}, {"(20", true}, {"ANN", true}, {"keting", true}, {"User", true},  // default role
               {"hidden", false}, {"zzz", false}};
  for (const Case& c : cases) EXPECT_EQ(u->MatchFilter(QLatin1String(c.keyword)), c.match) << c.keyword;
}

TEST(UserProperties, GroupMemberNamesThroughTheLookup) {
  Users s;
  TVelmUser* u = s.add(1, QStringLiteral("200"), QStringLiteral("ann"), 3);
  u->CurrentSystem = 4;
  EXPECT_TRUE(u->HomeSystemName().isEmpty());
  // Knows system 3 alone. The user's home system is 3, so it gets a name; its current system is 4,
  // for which found is false and the name stays empty.
  TGeneralProfileList::MemberNameLookup() = [](qint32 system, bool& found) {
    found = system == 3;
    return found ? QStringLiteral("Branch") : QString();
  };
  EXPECT_EQ(u->GetMandatoryFieldByName(QStringLiteral("Home Velm")), QStringLiteral("Branch"));
  EXPECT_TRUE(u->CurrentSystemName().isEmpty());
  // The look-up is shared by the whole process, so it is removed again; later tests that expect an
  // empty "Home Velm" depend on that. The checks above are EXPECTs, so a failing one still reaches
  // this line.
  TGeneralProfileList::MemberNameLookup() = nullptr;
}

// ---- custom values -----------------------------------------------------------------------------

TEST(UserCustomValues, ByIndexNameAndIdWithTheirErrors) {
  Users s;
  TVelmUser* u = s.add(1, QStringLiteral("200"), QStringLiteral("ann"));
  // The three values exist, one per linked property, before any has been set.
  ASSERT_EQ(u->GetCustomFieldCount(), 3);
  u->SetCustomFieldByName(QStringLiteral("Dept"), QStringLiteral("R&D"));
  EXPECT_EQ(u->GetCustomField(2), QStringLiteral("R&D"));
  EXPECT_EQ(u->GetCustomFieldByName(QStringLiteral("Dept")), QStringLiteral("R&D"));
  EXPECT_EQ(u->GetCustomFieldById(id(13)), QStringLiteral("R&D"));
  // Both look-ups return the same object, not equal copies. An unknown id or a name in the wrong
  // case gives a null pointer, unlike the user's own accessors below, which raise.
  EXPECT_EQ(s.props.CustomPropById(id(13)), s.props.CustomPropByName(QStringLiteral("Dept")));
  EXPECT_EQ(s.props.CustomPropById(id(99)), nullptr);
  EXPECT_EQ(s.props.CustomPropByName(QStringLiteral("dept")), nullptr);

  // An unknown id is first turned into index -1, and the bounds check then raises, which is why
  // the message speaks of an index and not of id 99.
  EXPECT_EQ(thrown([&] { u->GetCustomFieldById(id(99)); }), QStringLiteral("Custom property index -1 is out of bounds."));
  // Three values give the valid indexes 0 to 2, so 3 is the first one past the end.
  EXPECT_EQ(thrown([&] { u->GetCustomField(3); }), QStringLiteral("Custom property index 3 is out of bounds."));
  EXPECT_EQ(thrown([&] { u->EnsureCustomPropIndex(-1); }), QStringLiteral("Custom property index -1 is out of bounds."));
  EXPECT_EQ(thrown([&] { u->EnsureCustomPropName(QStringLiteral("dept")); }),
            QStringLiteral("Custom property dept does not exist"));
  EXPECT_EQ(thrown([&] { u->EnsureCustomPropIndex(2); }), QStringLiteral("<nothing>"));

  TVelmUser orphan;
  // Reading by id without a parent list gives an empty text, while the explicit link check on the
  // next line raises for the same user.
  EXPECT_TRUE(orphan.GetCustomFieldById(id(13)).isEmpty());
  EXPECT_EQ(thrown([&] { orphan.EnsureCustomPropsLinked(); }), QStringLiteral("TVelmUser: no parent list assigned"));
  // Here the user has a parent, but the list has no properties linked, so the error comes from the
  // list and carries a different text from the one for a missing parent.
  TVelmUserList unlinked;
  TVelmUser child(&unlinked);
  EXPECT_EQ(thrown([&] { child.EnsureCustomPropName(QStringLiteral("AA")); }),
            QStringLiteral("TVelmUserList: no custom fields list assigned"));
}

TEST(UserCustomValues, ListSwapsAndDeletesEveryUsersValues) {
  Users s;
  TVelmUser* a = s.add(1, QStringLiteral("200"), QStringLiteral("a"));
  TVelmUser* b = s.add(2, QStringLiteral("201"), QStringLiteral("b"));
  // Each value names its user and its first index, such as "a2", so the checks below can tell
  // where a value has moved from.
  for (TVelmUser* u : {a, b})
    for (int i = 0; i < 3; ++i) u->SetCustomField(i, u->Login + QString::number(i));
  EXPECT_EQ(s.list.VelmUsersCustomFieldCount(), 3);
  // Turns a0, a1, a2 into a2, a1, a0 for user a, and does the same for b; the two checks look at
  // one end of each user.
  s.list.SwapVelmUsersCustomFields(0, 2);
  EXPECT_EQ(a->CustomField(0), QStringLiteral("a2"));
  EXPECT_EQ(b->CustomField(2), QStringLiteral("b0"));
  // Swapping an index with itself must leave the value alone rather than lose it.
  s.list.SwapVelmUsersCustomFields(1, 1);
  EXPECT_EQ(a->CustomField(1), QStringLiteral("a1"));
  // Removing the middle value closes the gap: b goes from b2, b1, b0 to b2, b0, so b0 is now at
  // index 1.
  s.list.DeleteVelmUserCustomProperty(1);
  ASSERT_EQ(b->CustomFieldCount(), 2);
  EXPECT_EQ(b->CustomField(1), QStringLiteral("b0"));
  // An index past the end is ignored, with no exception and no value lost.
  s.list.DeleteVelmUserCustomProperty(5);
  EXPECT_EQ(a->CustomFieldCount(), 2);
}

TEST(UserCustomValues, RightsListsReadTheAAAndCallGroupValues) {
  Users s;
  TVelmUser* u = s.add(1, QStringLiteral("200"), QStringLiteral("ann"));
  // The AA property exists here but its value is still empty, which counts as not enabled.
  EXPECT_FALSE(u->IsEnabledAA());
  u->SetCustomFieldByName(QStringLiteral("AA"), QStringLiteral("Main;Sales"));
  u->SetCustomFieldByName(QStringLiteral("CallGroup"), QStringLiteral("Support"));
  // The stored text is a list separated by semicolons, and whole entries are compared ignoring
  // case. "SALES" matches, "Sal" does not although it begins an entry, and an empty name matches
  // nothing.
  struct Case {
    const char* name;
    bool aa, groups;
  } cases[] = {{"main", true, false}, {"SALES", true, false}, {"Support", false, true}, {"Sal", false, false},
               {"", false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(u->IsInAAList(QLatin1String(c.name)), c.aa) << c.name;
    EXPECT_EQ(u->IsInGroupsList(QLatin1String(c.name)), c.groups) << c.name;
  }
  EXPECT_TRUE(u->IsEnabledAA());
  EXPECT_TRUE(u->IsEnabledGroups());

  // Without the properties every answer is false, never an exception.
  TVelmCustomProperties none;
  TVelmUserList other;
  other.SetLinkedCustomProps(&none);
  TVelmUser bare(&other);
  TVelmUser orphan;
  // Two ways of lacking the property: bare has a list whose property set is empty, orphan has no
  // list at all.
  for (TVelmUser* x : {&bare, &orphan}) {
    EXPECT_FALSE(x->IsEnabledAA());
    EXPECT_FALSE(x->IsEnabledGroups());
    EXPECT_FALSE(x->IsInAAList(QStringLiteral("Main")));
    EXPECT_FALSE(x->IsInGroupsList(QStringLiteral("Support")));
  }
}

// ---- assigned devices --------------------------------------------------------------------------

TEST(UserDevices, AssignedDevicesShowNothingOneTypeOrACount) {
  Users s;
  TResidentDeviceList devices;
  TVelmUserDevAssList links;
  s.list.ResidentDevices = &devices;
  s.list.DevAssocs = &links;
  auto* d = new TResidentDevice;
  d->SetDeviceId(id(70));
  devices.Add(d);
  TVelmUser* u = s.add(1, QStringLiteral("200"), QStringLiteral("ann"));
  // The device is known to the list, but nothing links it to the user yet, so the text is empty.
  EXPECT_TRUE(u->GetAssignedDevices().isEmpty());
  // With exactly one link, and its device found in the device list, the text is that device's
  // type.
  links.AddAssociation(id(1), id(70), false);
  EXPECT_EQ(u->GetMandatoryFieldByName(QStringLiteral("Assigned Device(s)")), d->DeviceType());
  links.DeleteAssociation(id(1), id(70), false);
  // Device 71 is linked but is not in the device list, so a placeholder is shown instead of an
  // empty text, which would read as "no device".
  links.AddAssociation(id(1), id(71), false);
  EXPECT_EQ(u->GetAssignedDevices(), QStringLiteral("<unkown>"));
  // The number counts links, not devices that were found: 70 is known, 71 is not, and the result
  // is still 2.
  links.AddAssociation(id(1), id(70), false);
  EXPECT_EQ(u->GetAssignedDevices(), QStringLiteral("Multiple: 2"));
}

// ---- the list's look-ups and counts ------------------------------------------------------------

TEST(UserListLookups, CountsByPopulationAndState) {
  Users s;
  s.add(1, QStringLiteral("200"), QStringLiteral("a"));
  s.add(2, QStringLiteral("201"), QStringLiteral("b"));
  s.add(3, QStringLiteral("300"), QStringLiteral("c"), 7);
  s.add(4, QStringLiteral("301"), QStringLiteral("d"), 7);
  // One user of each population is marked deleted but stays in the list: the second has home
  // system 0, the fourth has home system 7.
  s.list.VelmUsers(1)->SetInternalObjectState(iosDeleted);
  s.list.VelmUsers(3)->SetInternalObjectState(iosDeleted);
  // This count still includes the deleted native user and gives 2. The counts that follow leave
  // deleted users out: 1 native, 1 for system 7, and 2 over both populations.
  EXPECT_EQ(s.list.GetNativeCount(), 2);
  EXPECT_EQ(s.list.UnCommitedNativeUserCount(), 1);
  EXPECT_EQ(s.list.UserCountByHomeSystem(7), 1);
  EXPECT_EQ(s.list.UserCountByHomeSystem(8), 0);
  EXPECT_EQ(s.list.UnCommitedCount(), 2);
}

TEST(UserListLookups, ExtensionsByPopulation) {
  Users s;
  s.add(1, QStringLiteral("2-00"), QStringLiteral("a"));
  s.add(2, QStringLiteral("300"), QStringLiteral("b"), 7);
  // Stored extensions are compared in stripped form, so "2-00" is found as "200". The text
  // searched for is not stripped, which is why asking for "2-00" finds nobody.
  struct Case {
    const char* ext;
    bool native, alien;
  } cases[] = {{"200", true, false}, {"300", false, true}, {"2-00", false, false}, {"400", false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(s.list.HasNativeUserWithExtension(QLatin1String(c.ext)), c.native) << c.ext;
    EXPECT_EQ(s.list.HasAlienUserWithExtension(QLatin1String(c.ext)), c.alien) << c.ext;
  }
}

TEST(UserListLookups, DIDsCompareByTheirTails) {
  Users s;
  s.add(1, QStringLiteral("200"), QStringLiteral("a"))->DID = QStringLiteral("+1 (555) 123-4567");
  s.add(2, QStringLiteral("201"), QStringLiteral("b"))->FaxDID = QStringLiteral("4568");
  // The stored voice number reduces to 15551234567. The sign of tail tells how the lengths differ:
  // 0 when both are equal, positive when the stored number is longer ("4567"), negative when the
  // searched one is longer ("99915551234567"). "4568" exists as a fax number, so a voice search
  // misses it, and an empty number matches nobody.
  struct Case {
    TDIDType kind;
    const char* did;
    bool found;
    int tail;
  } cases[] = {{didtVoice, "15551234567", true, 0}, {didtVoice, "4567", true, 1},
               {didtVoice, "99915551234567", true, -1}, {didtVoice, "4568", false, 0},
               {didtFax, "5554568", true, -1}, {didtFax, "", false, 0}, {didtVoice, "", false, 0}};
  for (const Case& c : cases) {
    int tail = 0;
    EXPECT_EQ(s.list.HasAnyUserWithDID(c.kind, QLatin1String(c.did), tail), c.found) << c.did;
    // tail has a meaning to check just when a user was found, and then its sign alone is compared,
    // not its size.
    if (c.found) {
      EXPECT_EQ(tail > 0 ? 1 : tail < 0 ? -1 : 0, c.tail) << c.did;
    }
  }
}

TEST(UserListLookups, DeleteByIdRemovesOnlyThatUser) {
  Users s;
  // The ids are out of order on purpose for the checks below: after 5 is gone, 2 and 9 must keep
  // the order in which they were inserted.
  for (int n : {5, 2, 9}) s.add(n, QString::number(200 + n), QString::number(n));
  s.list.DeleteVelmUserByUserId(id(5));
  // No user has id 6, so this call must leave the list as it is.
  s.list.DeleteVelmUserByUserId(id(6));
  ASSERT_EQ(s.list.Count(), 2);
  EXPECT_EQ(s.list.VelmUsers(0)->UserId.dbID, 2);
  EXPECT_EQ(s.list.VelmUsers(1)->UserId.dbID, 9);
}

// ---- indexes -----------------------------------------------------------------------------------

TEST(UserIndexes, MoveIndexesRefilesEveryKey) {
  Users s;
  TVelmUser* u = s.add(1, QStringLiteral("20-0"), QStringLiteral("ann"));
  u->UniqueID = QStringLiteral("U1");
  u->DID = QStringLiteral("5551000");
  // UniqueID and DID were written straight into the user after its insert, so the indexes are
  // rebuilt to hold the old keys that the move has to take out.
  s.list.ReBuildIndexes();
  u->MoveIndexes(QStringLiteral("30-1"), QStringLiteral("U2"), QStringLiteral("ann@x"), QStringLiteral("5552001"),
                 QStringLiteral("5552000"), QStringLiteral("anna"));
  EXPECT_EQ(u->Extension(), QStringLiteral("30-1"));
  EXPECT_EQ(u->Login, QStringLiteral("anna"));
  // The extension index is keyed by the stripped form: "20-0" was filed as 200 and "30-1" is now
  // filed as 301, while Extension() above keeps the dash.
  EXPECT_EQ(s.list.LocalIndex.Extension.GetCount(QStringLiteral("200")), 0);
  EXPECT_EQ(s.list.LocalIndex.Extension.GetCount(QStringLiteral("301")), 1);
  EXPECT_EQ(s.list.LocalIndex.Login.GetCount(QStringLiteral("ann")), 0);
  // The login was given as "anna"; finding it as "ANNA" shows that this index ignores case.
  EXPECT_EQ(s.list.LocalIndex.Login.GetCount(QStringLiteral("ANNA")), 1);
  EXPECT_EQ(s.list.LocalIndex.UniqueId.GetCount(QStringLiteral("U2")), 1);
  EXPECT_EQ(s.list.LocalIndex.MSExchangeID.GetCount(QStringLiteral("ann@x")), 1);
  EXPECT_EQ(s.list.DIDIndex.GetCount(QStringLiteral("5551000")), 0);
  EXPECT_EQ(s.list.DIDIndex.GetCount(QStringLiteral("5552001")), 1);
}

TEST(UserIndexes, CollectIndexesToSkipsDeletedUsersAndNullIndexes) {
  Users s;
  s.add(1, QStringLiteral("2-00"), QStringLiteral("a"))->DID = QStringLiteral("5551000");
  TVelmUser* gone = s.add(2, QStringLiteral("201"), QStringLiteral("b"));
  gone->DID = QStringLiteral("5551001");
  gone->SetInternalObjectState(iosDeleted);
  TUniqueStringIndex ext;
  TDIDIndex did;
  s.list.CollectIndexesTo(&ext, &did);
  // This differs from the list's own extension index, which files the stripped form.
  EXPECT_EQ(ext.GetCount(QStringLiteral("2-00")), 1);  // as entered
  EXPECT_EQ(ext.GetCount(QStringLiteral("201")), 0);
  EXPECT_EQ(did.GetCount(QStringLiteral("5551000")), 1);
  EXPECT_EQ(did.GetCount(QStringLiteral("5551001")), 0);
  TDIDIndex only;
  // A null pointer skips that index, and the other one is still filled.
  s.list.CollectIndexesTo(nullptr, &only);
  EXPECT_EQ(only.GetCount(QStringLiteral("5551000")), 1);
}

// ---- default roles -----------------------------------------------------------------------------

TEST(UserDefaultRoles, RolesWithoutAnAgentAssignmentAreCleared) {
  Users s;
  // Users 1 and 2 share role 50, but a row for service 50 exists for user 1 and not for user 2. A
  // check by service alone would wrongly keep the role of user 2.
  s.add(1, QStringLiteral("200"), QStringLiteral("a"))->DefaultRoleID = id(50);
  s.add(2, QStringLiteral("201"), QStringLiteral("b"))->DefaultRoleID = id(50);
  s.add(3, QStringLiteral("202"), QStringLiteral("c"))->DefaultRoleID = id(51);
  std::vector<AgentAssignment> rows(2);
  // Each row is constructed before its fields are filled in, so the fields not set here have
  // defined contents.
  for (auto& r : rows) AgentAssignment_Construct(&r);
  rows[0].UserID = Rec(id(1));
  rows[0].SystemServiceID = Rec(id(50));
  rows[1].UserID = Rec(id(3));  // assigned, but to another service than its role
  rows[1].SystemServiceID = Rec(id(50));
  AgentAssignmentList l;
  // Zeroed first, so that whatever is not set below is zero or null. The list then borrows the
  // storage of rows, which has to outlive the call and must not be resized in between.
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  l.List.len = xrpc_uint32_t(rows.size());
  l.List.val = rows.data();
  s.list.CheckDefaultRoleReferentialItegrity(l);
  // A role survives when one row matches both user and service. User 1 has (1, 50) and keeps its
  // role; user 2 has no row; user 3 has (3, 50) but role 51, so both of these are cleared.
  EXPECT_EQ(DB_IDCmp(s.list.VelmUsers(0)->DefaultRoleID, id(50)), 0);
  EXPECT_TRUE(IsNull(s.list.VelmUsers(1)->DefaultRoleID));
  EXPECT_TRUE(IsNull(s.list.VelmUsers(2)->DefaultRoleID));
}

// ---- notifying changes against velmsim ---------------------------------------------------------

constexpr const char* kPassword = "User-Api-Pw1";

// VELM_USER_CHANGE as the windows receive it: the kind and the id it points to.
class UserChangeProbe : public QObject {
 public:
  // Registering makes this object one of the bus's receivers, so its event() sees what a real
  // window would.
  UserChangeProbe() { qtvcl::MessageBus::RegisterWindow(this); }
  bool event(QEvent* e) override {
    if (e->type() == qtvcl::BusMessageEvent::EventType()) {
      const auto& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
      // WParam carries the address of an id, not the id itself. The number is copied out while the
      // message is being handled, because the id may belong to a user that is about to be deleted.
      if (m.Msg == VELM_USER_CHANGE)
        seen << std::pair{int(m.LParam), reinterpret_cast<const DB_ID*>(m.WParam)->dbID};
    }
    return QObject::event(e);
  }
  QList<std::pair<int, int>> seen;
};

class UserNotifications : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallCentralLists();
    // The user is created on the server through another admin before this client logs in, so that
    // loading the lists can already bring it along.
    user = other_admin(system.sim->datamanager(), Sim_DataManager::kAdd, Sim_DataManager::kUser,
                       user_row("201", "user1"));
    ASSERT_GT(user, 0);
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.166.1"), QLatin1String(kPassword)));
  }
  // Runs even when an assertion in SetUp has failed, so it may meet a login that did not complete.
  void TearDown() override {
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  // As a member, the simulator is up before SetUp and goes down after TearDown, so the disconnect
  // still has a server. The numbers 166 and 1 and the password must agree with the address and
  // password used for the login.
  Sim_Fixture system{sim_options(166, 1, kPassword)};
  std::int32_t user = -1;
};

TEST_F(UserNotifications, UpdateStoresTheUserAndTellsTheWindows) {
  TVelmUserList& users = *CentralLists().VelmUsers;
  // Loads the users from the server if the login has left the list empty.
  if (users.Count() == 0) users.Velm_GetUserList();
  const int at = users.GetVelmUserIndexByUserId(id(user));
  ASSERT_GE(at, 0);
  // Created after the loading, so messages sent by the load itself are not recorded.
  UserChangeProbe probe;
  users.VelmUsers(at)->FirstName = QStringLiteral("Renamed");
  StartTransaction();
  users.UpdateVelmUserWithNotification(at);
  CommitTransaction();
  // Checked straight after the call with no event loop run in between, so the message has to be
  // delivered during the update. Other messages may accompany it; this one just has to be among
  // them.
  EXPECT_TRUE(probe.seen.contains(std::pair{int(uckModify), user}));

  // A second list filled from the server proves that the name was stored there and not merely
  // changed in the local object.
  TVelmUserList fresh;
  fresh.Velm_GetUserList();
  const TVelmUser* stored = fresh.GetVelmUserByUserId(id(user));
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->FirstName, QStringLiteral("Renamed"));
}

TEST_F(UserNotifications, InsertAndDeleteChangeTheListOnlyAndTellTheWindows) {
  TVelmUserList& users = *CentralLists().VelmUsers;
  if (users.Count() == 0) users.Velm_GetUserList();
  const int before = users.Count();
  UserChangeProbe probe;
  auto* u = new TVelmUser(&users);
  // An id different from that of the user created in SetUp, so the delete below cannot hit that
  // one.
  u->UserId = id(user + 100);
  users.InsertVelmUserWithNotification(u);
  EXPECT_EQ(users.Count(), before + 1);
  users.DeleteVelmUserByUserIdWithNotification(u->UserId);  // the id lives in the user it deletes
  EXPECT_EQ(users.Count(), before);
  // An exact comparison, unlike the update test: one message for each change, insert first, and
  // both with the right id although the user is gone by now.
  EXPECT_EQ(probe.seen, (QList<std::pair<int, int>>{{int(uckNew), user + 100}, {int(uckDelete), user + 100}}));

  TVelmUserList fresh;
  fresh.Velm_GetUserList();
  EXPECT_EQ(fresh.Count(), before);  // no server call
}

}  // namespace
