// The data-manager exports against velmsim's data manager in this process: users, profiles,
// devices, device profiles, assignments and rules added, changed, listed and deleted; the
// refusals with their texts leaving the store as it was; transactions all or nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "DMTestSupport.h"
#include "sim/Sim_Config_Store.h"
#include "sim/Sim_DataManager.h"
#include "sim/Sim_Model.h"
#include "xrpc/XRPC_Server.h"

using namespace dm_test;

namespace {


// Drives the DMC_ exports over a live connection and compares what a call hands back, which
// reports arrived, and what the lists hold afterwards. Reports::take() hands over the reports
// collected so far and empties the collection, so a test calls it after its setup and again after
// the step it checks. The tests on this fixture use sim, conn and dir from Connected, while the
// DataManagerOffline tests have no connection and register the report callback themselves. Tests
// that need answers velmsim does not give install a call hook and remove it before they check the
// reports.
class DataManager : public Connected {
 protected:
  DataManager() : Connected(1) {}
};

using Report = std::pair<int, std::string>;
// One report serves a taken extension, login, profile name or device id, and a commit that meets a
// taken extension. The first part is the kind, dxLogical for a refusal and dxConnection for a
// failed call; the second is the text.
const Report kDuplicate{dxLogical, "Unique ID is in use"};

}  // namespace

// Keys come back as "extension:login" in list order. Ids are compared by size because a new id
// must be larger than those before it, even after a delete.
TEST_F(DataManager, UsersAreAddedUpdatedListedAndDeleted) {
  const std::int32_t ann = add_user("100", "ann");
  const std::int32_t bob = add_user("101", "bob");
  ASSERT_GT(ann, 0);
  ASSERT_GT(bob, ann);
  EXPECT_TRUE(Reports::take().empty());
  EXPECT_EQ(user_keys(), (std::vector<std::string>{"100:ann", "101:bob"}));

  {
    UserList l;
    DMC_AdminGetUserList(l.get());
    // The unary plus hands the macro a plain value instead of a reference to the structure's
    // field. The same form is used for counts, ids, enums and pointers further down.
    ASSERT_EQ(+l->List.len, 2u);
    EXPECT_EQ(+l->List.val[0].User_ID.dbID, ann);
    EXPECT_STREQ(l->List.val[0].First_Name, "First ann");
    // A changed extension and name are kept.
    User u;
    make_user(u, "110", "ann");
    // The id taken from the listing is what makes this an update of ann; the new extension 110 and
    // the unchanged login come from make_user.
    u->User_ID = l->List.val[0].User_ID;
    set_text(u->First_Name, "Annie");
    DMC_AdminUpdateUser(u.get());
  }
  EXPECT_TRUE(Reports::take().empty());
  EXPECT_EQ(user_keys(), (std::vector<std::string>{"110:ann", "101:bob"}));

  DB_ID id = id_of(bob);
  DMC_AdminDeleteUser(&id);
  EXPECT_TRUE(Reports::take().empty());
  EXPECT_EQ(user_keys(), (std::vector<std::string>{"110:ann"}));
  // The freed extension can be taken again.
  EXPECT_GT(add_user("101", "carl"), bob);
}

TEST_F(DataManager, TheStateFileHoldingUsersSecretsIsTheOwnersAlone) {
  struct stat st {};
  ASSERT_EQ(::stat((dir.path + "/state.sqlite").c_str(), &st), 0);
  // st_mode also carries the file type, which the mask removes. 0600 leaves read and write for the
  // owner and nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DataManager, RefusedUserChangesReportTheirTextAndChangeNothing) {
  const std::int32_t ann = add_user("100", "ann");
  ASSERT_GT(ann, 0);
  add_user("101", "bob");
  // Drops what the setup reported, so that the exact comparisons below see the refusals alone.
  Reports::take();
  const std::vector<std::string> before = user_keys();

  struct Case {
    const char* what;
    std::string ext, login;
    std::int32_t profile;
    // Each row has a single thing wrong with it: "dora" is a free login on a taken extension, 200
    // is a free extension with a taken login, and "eve" is free in both but names profile 77.
    Report report;
  } adds[] = {
      {"duplicate extension", "100", "dora", 1, kDuplicate},
      {"duplicate login", "200", "ann", 1, kDuplicate},
      {"unknown profile", "201", "eve", 77, {dxLogical, "Profile is not found"}},
  };
  for (const Case& c : adds) {
    SCOPED_TRACE(c.what);
    User u;
    make_user(u, c.ext, c.login, c.profile);
    // Ids handed out are above zero, so -7 can only still be there if the export did not write to
    // it.
    DB_ID id = id_of(-7);
    DMC_AdminAddUser(&id, u.get());
    EXPECT_EQ(+id.dbID, -7);  // the caller's id is left as it was
    EXPECT_EQ(Reports::take(), std::vector<Report>{c.report});
    EXPECT_EQ(user_keys(), before);
  }

  // An update to another user's extension, and of a user that is not there.
  User u;
  // Ann keeps her own login and moves to bob's extension 101, so the clash is on the extension
  // alone.
  make_user(u, "101", "ann");
  u->User_ID = id_of(ann);
  DMC_AdminUpdateUser(u.get());
  EXPECT_EQ(Reports::take(), std::vector<Report>{kDuplicate});
  u->User_ID = id_of(999);
  // Extension 300 is free, so the refusal can come from the missing user 999 and not from a
  // duplicate.
  set_text(u->Extension, "300");
  DMC_AdminUpdateUser(u.get());
  EXPECT_EQ(Reports::take(), (std::vector<Report>{{dxLogical, "User is not found"}}));
  DB_ID missing = id_of(999);
  DMC_AdminDeleteUser(&missing);
  EXPECT_EQ(Reports::take(), (std::vector<Report>{{dxLogical, "User is not found"}}));
  EXPECT_EQ(user_keys(), before);
}

TEST_F(DataManager, ProfilesKeepTheirNamesUniqueAndTheDefaultAndUsedOnesStay) {
  ProfileInfo sales;
  set_text(sales->Profile_Name, "Sales");
  DB_ID id = id_of(-1);
  DMC_AdminAddUserProfile(&id, sales.get());
  // Id 1 belongs to the default profile, as the delete and rename below rely on, so an added
  // profile must get a larger one.
  ASSERT_GT(+id.dbID, 1);
  DB_ID again = id_of(-1);
  DMC_AdminAddUserProfile(&again, sales.get());
  EXPECT_EQ(+again.dbID, -1);
  // The exact match with one report also shows that the first add reported nothing.
  EXPECT_EQ(Reports::take(), std::vector<Report>{kDuplicate});

  // Puts ann on the Sales profile, which is what makes its delete below fail with "Profile is in
  // use".
  ASSERT_GT(add_user("100", "ann", id.dbID), 0);
  struct {
    std::int32_t profile;
    const char* text;
  } deletes[] = {{1, "Default profile can not be deleted"},
                 {id.dbID, "Profile is in use"},
                 {555, "Profile is not found"}};
  for (auto& d : deletes) {
    DB_ID p = id_of(d.profile);
    DMC_AdminDeleteUserProfile(&p);
    EXPECT_EQ(Reports::take(), (std::vector<Report>{{dxLogical, d.text}})) << d.profile;
  }
  Profile renamed;
  // "Renamed" is a name no other profile has, so the refusal is about the default profile and not
  // about a duplicate.
  renamed->Profile_ID = id_of(1);
  set_text(renamed->info.Profile_Name, "Renamed");
  DMC_AdminUpdateUserProfile(renamed.get());
  EXPECT_EQ(Reports::take(), (std::vector<Report>{{dxLogical, "Default profile can not be renamed"}}));

  ProfileList l;
  DMC_AdminGetUserProfileList(l.get());
  // Two entries mean that the second "Sales" was not stored and that none of the refused deletes
  // took a profile away.
  ASSERT_EQ(+l->List.len, 2u);
  EXPECT_STREQ(l->List.val[0].info.Profile_Name, "Default");
  EXPECT_STREQ(l->List.val[1].info.Profile_Name, "Sales");
  EXPECT_EQ(+l->List.val[1].Profile_ID.dbID, +id.dbID);
}

namespace {

// What the device-type callbacks saw.
struct Seen {
  std::vector<std::string> calls;
};
// The callbacks are plain functions with no argument for a test's own data, so they record into
// this global. A test clears it before the step whose calls it wants to compare.
Seen g_seen;

// The length is bounded by the array's size, so a Device_Type that fills its array without a
// terminator is not read past its end. A null profile becomes "null", which tells it apart from a
// profile with an empty type.
std::string type_text(const SIPDevice_Profile* p) {
  return p ? std::string(p->Device_Type, strnlen(p->Device_Type, sizeof p->Device_Type)) : "null";
}
void profile_changed(DB_ID* id, SIPDevice_Profile* p) {
  g_seen.calls.push_back("profile-change " + std::to_string(id->dbID) + " " + type_text(p));
}
void profile_deleted(DB_ID* id, SIPDevice_Profile* p) {
  g_seen.calls.push_back("profile-delete " + std::to_string(id->dbID) + " " + type_text(p));
}
void device_changed(DB_ID* id, Managed_Device* d, SIPDevice_Profile* p) {
  g_seen.calls.push_back("device-change " + std::to_string(id->dbID) + " " +
                         std::string(d->Unique_ID) + " " + type_text(p));
}
void device_deleted(DB_ID* id, Managed_Device*, SIPDevice_Profile* p) {
  g_seen.calls.push_back("device-delete " + std::to_string(id->dbID) + " " + type_text(p));
}
// Registered second for a type that already has callbacks. Its text is missing from the expected
// calls, which shows that the first registration stays in force.
void other_changed(DB_ID*, SIPDevice_Profile*) { g_seen.calls.push_back("second registration"); }

}  // namespace

TEST_F(DataManager, DevicesFollowTheirProfilesAndTheCallbacksOfTheirType) {
  DP_RegisterProfileCallbacks("PhoneX", &profile_changed, &profile_deleted);
  DP_RegisterProfileCallbacks("PhoneX", &other_changed, &other_changed);
  DP_RegisterDeviceCallbacks("PhoneX", &device_changed, nullptr);
  // A device read back after its delete is gone: its callbacks are those of the empty type.
  DP_RegisterDeviceCallbacks("", nullptr, &device_deleted);
  g_seen.calls.clear();

  DeviceProfile dp;
  std::strcpy(dp->Device_Type, "PhoneX");
  std::strcpy(dp->Name, "Desk phones");
  DB_ID pid = id_of(-1);
  DMC_AdminAddSIPDeviceProfile(&pid, dp.get());
  ASSERT_GT(+pid.dbID, 0);

  Device d;
  std::strcpy(d->Unique_ID, "dev-1");
  // The profile has to be added first, because the device refers to it by the id that add
  // returned.
  d->Device_Profile_ID = pid;
  d->Normal_Location_ID = id_of(4);
  DB_ID did = id_of(-1);
  DMC_AdminAddManagedDevice(&did, d.get(), dp.get());
  ASSERT_GT(+did.dbID, 0);
  EXPECT_TRUE(Reports::take().empty());
  // The list is compared in order: the profile's callback comes first, then the device's, which is
  // given the device as well as its profile.
  EXPECT_EQ(g_seen.calls, (std::vector<std::string>{
                              "profile-change " + std::to_string(pid.dbID) + " PhoneX",
                              "device-change " + std::to_string(did.dbID) + " dev-1 PhoneX"}));

  // Refusals: an unknown profile, a duplicate unique id, a profile still in use.
  Device bad;
  std::strcpy(bad->Unique_ID, "dev-2");
  // The store holds one device profile here, so an id 50 higher names none.
  bad->Device_Profile_ID = id_of(pid.dbID + 50);
  DB_ID none = id_of(-1);
  DMC_AdminAddManagedDevice(&none, bad.get(), nullptr);
  bad->Device_Profile_ID = pid;
  // The profile is valid this time, which leaves the repeated "dev-1" as the reason for the
  // refusal.
  std::strcpy(bad->Unique_ID, "dev-1");
  DMC_AdminAddManagedDevice(&none, bad.get(), nullptr);
  // Both refused adds used the same variable, so one check covers the two of them.
  EXPECT_EQ(+none.dbID, -1);
  DMC_AdminDeleteSIPDeviceProfile(&pid);
  EXPECT_EQ(Reports::take(), (std::vector<Report>{{dxLogical, "Device Profile is not found"},
                                                  kDuplicate,
                                                  {dxLogical, "Device Profile In Use"}}));
  // Device dev-1 was stored with location 4. The count of 1 here and 0 for location 5 shows that
  // the location is really compared.
  EXPECT_EQ(DMC_AdminCountDevicesAtLocation(&d->Normal_Location_ID), 1);
  DB_ID elsewhere = id_of(5);
  EXPECT_EQ(DMC_AdminCountDevicesAtLocation(&elsewhere), 0);

  // Assignments: to an existing user, and refused when a side is missing.
  const std::int32_t ann = add_user("100", "ann");
  IPC_DBMgr::UserDeviceAssocAction a;
  a.Association.UserId = id_of(ann);
  a.Association.DeviceID = did;
  a.ActionKind = IPC_DBMgr::udakAssign;
  DMC_AdminPerformUserDeviceAssocAction(&a);
  a.Association.UserId = id_of(ann + 40);
  DMC_AdminPerformUserDeviceAssocAction(&a);
  // Two actions ran and one report came back, so the assignment to ann went through quietly and
  // the one to ann + 40 was refused.
  EXPECT_EQ(Reports::take(), (std::vector<Report>{{dxLogical, "Invalid reference in DB"}}));
  {
    AssocList l;
    DMC_AdminGetUserDeviceAssocList(l.get());
    ASSERT_EQ(+l->List.len, 1u);
    EXPECT_EQ(+l->List.val[0].UserId.dbID, ann);
    EXPECT_EQ(+l->List.val[0].DeviceID.dbID, +did.dbID);
  }

  // The delete takes the device's assignment with it.
  g_seen.calls.clear();
  DMC_AdminDeleteManagedDevice(&did);
  EXPECT_TRUE(Reports::take().empty());
  // The text ends in a blank because type_text gave an empty type: the callback got a profile
  // record, not a null pointer, but one with nothing in it.
  EXPECT_EQ(g_seen.calls, (std::vector<std::string>{"device-delete " + std::to_string(did.dbID) + " "}));
  {
    AssocList l;
    DMC_AdminGetUserDeviceAssocList(l.get());
    EXPECT_EQ(+l->List.len, 0u);
    DeviceList dl;
    DMC_AdminGetManagedDeviceList(dl.get());
    EXPECT_EQ(+dl->List.len, 0u);
    DMC_AdminFreeManagedDeviceList(dl.get());
    // Freeing must also reset the pointer, so that the record does not keep the address of
    // released memory.
    EXPECT_EQ(+dl->List.val, nullptr);
  }
  // Now the profile goes; its read after the delete finds nothing, so no callback of PhoneX runs.
  g_seen.calls.clear();
  // The same call was refused as "Device Profile In Use" while dev-1 existed. It succeeds now
  // because the device was deleted first.
  DMC_AdminDeleteSIPDeviceProfile(&pid);
  EXPECT_TRUE(Reports::take().empty());
  EXPECT_TRUE(g_seen.calls.empty());
  DeviceProfileList pl;
  DMC_AdminGetSIPDeviceProfileList(pl.get());
  EXPECT_EQ(+pl->List.len, 0u);
}

TEST_F(DataManager, CallHandlingRulesBelongToUsersAndProfiles) {
  const std::int32_t ann = add_user("100", "ann");
  RuleInfo info;
  info->OwnerType = chrOwnerUser;
  info->VelmU_User_ID = id_of(ann);
  info->Number = 1;
  set_text(info->Rule_Name, "after hours");
  set_text(info->Text_Rule, "forward 200");
  DB_Add_Result added;
  // Starts as an error so that the dbadd_OK checked below must have been written by the export.
  added.Type = dbadd_Err;
  added.Error = OK_DB;
  DMC_AdminAddCallHandlingRule(&added, info.get());
  ASSERT_EQ(+added.Type, dbadd_OK);
  // Copied out because added is used again for the next two adds, while the rule's id is needed
  // until the deletes at the end.
  const std::int32_t rule = added.ID.dbID;

  // One for the default profile, and one for a user that is not there (the answer is the
  // caller's to read: nothing is reported).
  info->OwnerType = chrOwnerProfile;
  // The field holds the owner's id whatever its kind. With chrOwnerProfile the 1 means the default
  // profile, not user 1.
  info->VelmU_User_ID = id_of(1);
  set_text(info->Rule_Name, "profile rule");
  DMC_AdminAddCallHandlingRule(&added, info.get());
  EXPECT_EQ(+added.Type, dbadd_OK);
  info->OwnerType = chrOwnerUser;
  info->VelmU_User_ID = id_of(ann + 9);
  DMC_AdminAddCallHandlingRule(&added, info.get());
  EXPECT_EQ(+added.Type, dbadd_Err);
  EXPECT_EQ(+added.Error, UserNotFound);
  EXPECT_TRUE(Reports::take().empty());

  {
    RuleList l;
    DB_ID user = id_of(ann);
    DMC_AdminGetUserCallHandlingRuleList(l.get(), &user);
    // One entry shows that the profile's rule is kept out of the user's list; the profile's list
    // is checked the same way below.
    ASSERT_EQ(+l->List.len, 1u);
    EXPECT_STREQ(l->List.val[0].Rule_Name, "after hours");
    EXPECT_STREQ(l->List.val[0].Text_Rule, "forward 200");
    EXPECT_EQ(+l->List.val[0].Rule_ID.dbID, rule);
    // A changed text is kept.
    set_text(l->List.val[0].Text_Rule, "forward 300");
    // The row from the list is passed back directly, so it still has the rule id and owner that
    // the update is matched by.
    EXPECT_EQ(DMC_AdminSetCallHandlingRule(&l->List.val[0]), OK_DB);
    RuleList p;
    DB_ID profile = id_of(1);
    DMC_AdminGetProfileCallHandlingRuleList(p.get(), &profile);
    ASSERT_EQ(+p->List.len, 1u);
    EXPECT_STREQ(p->List.val[0].Rule_Name, "profile rule");
  }
  {
    RuleList l;
    DB_ID user = id_of(ann);
    DMC_AdminGetUserCallHandlingRuleList(l.get(), &user);
    ASSERT_EQ(+l->List.len, 1u);
    EXPECT_STREQ(l->List.val[0].Text_Rule, "forward 300");
    // An update naming another owner is refused; the rule stays Ann's as it was.
    const std::int32_t bob = add_user("101", "bob");
    l->List.val[0].VelmU_User_ID = id_of(bob);
    set_text(l->List.val[0].Text_Rule, "forward 400");
    // A rule is found by owner and rule id together. Bob with ann's rule id matches nothing, so
    // the answer is "not found" and the rule does not change hands.
    EXPECT_EQ(DMC_AdminSetCallHandlingRule(&l->List.val[0]), CallHandlingRuleNotFound);
    // Clears what the refused update reported, so that the comparison after the two deletes sees
    // theirs alone.
    Reports::take();
    RuleList again, bobs;
    DMC_AdminGetUserCallHandlingRuleList(again.get(), &user);
    ASSERT_EQ(+again->List.len, 1u);
    EXPECT_STREQ(again->List.val[0].Text_Rule, "forward 300");
    DB_ID other = id_of(bob);
    DMC_AdminGetUserCallHandlingRuleList(bobs.get(), &other);
    EXPECT_EQ(+bobs->List.len, 0u);
  }

  // Deleting also takes the owner and the rule id as a pair. The first delete succeeds quietly;
  // the second finds nothing and accounts for the one report below.
  UserAndCallHandlingRule key{id_of(ann), id_of(rule)};
  EXPECT_EQ(DMC_AdminDeleteCallHandlingRule(&key), OK_DB);
  EXPECT_EQ(DMC_AdminDeleteCallHandlingRule(&key), CallHandlingRuleNotFound);
  EXPECT_EQ(Reports::take(), (std::vector<Report>{{dxLogical, "Call Handling Rule is not found"}}));
}

// Follows a rule from record to text, into the store and back to a record. The change result
// carries the kind of change, and the answer is read from the member for that kind: AddResult or
// DeleteResult.
TEST_F(DataManager, VoiceMailNotificationRulesAreAddedChangedAndDeletedByOneExport) {
  const std::int32_t ann = add_user("100", "ann");
  const char* body = nullptr;
  // One statement to one address. Its last number is the pause in minutes, which must come back as
  // 5 after the text is parsed.
  t_VMNotificationStatement tries[1] = {{vmnt_email, "ann@example.org", vmnd_sequentially, 2, true, 5}};
  t_vm_notify_record rec{};
  rec.enabled = true;
  rec.from = "";
  rec.statements = {1, tries};
  DMC_CompileVMNotifyRule(&body, &rec);
  ASSERT_NE(body, nullptr);
  const std::string text = body;

  Rec<TVMNotificationRuleChangeArg, TVMNotificationRuleChangeArg_Construct, TVMNotificationRuleChangeArg_Free> arg;
  // The type is set before the construct call, and the member filled afterwards belongs to it:
  // NewVMNotificationRule for utAdd, DeletedVMNotificationRule for utDelete further down.
  arg->Type = utAdd;
  TVMNotificationRuleChangeArg_Construct(arg.get());
  arg->NewVMNotificationRule.owner_ = vmnrot_User;
  arg->NewVMNotificationRule.User_ID = id_of(ann);
  set_text(arg->NewVMNotificationRule.Rule_Name, "mail me");
  set_text(arg->NewVMNotificationRule.Rule_Body, text);
  TVMNotificationRuleChangeResult result;
  std::memset(static_cast<void*>(&result), 0, sizeof result);
  DMC_RunVMNotificationRuleChange(&result, arg.get());
  ASSERT_EQ(+result.Type, utAdd);
  ASSERT_EQ(+result.AddResult.Type, dbadd_OK);
  // Copied out because the same result variable receives the answers to the deletes below.
  const DB_ID rule = result.AddResult.ID;

  VmRuleList l;
  DB_ID user = id_of(ann);
  DMC_GetVMNotificationRuleList(l.get(), &user);
  ASSERT_EQ(+l->List.len, 1u);
  EXPECT_EQ(+l->List.val[0].Rule_ID.dbID, +rule.dbID);
  EXPECT_EQ(text, +l->List.val[0].Rule_Body);
  // The body read back gives the record that was compiled.
  t_vm_notify_record back{};
  DMC_ParseVMNotifyRule(&back, l->List.val[0].Rule_Body);
  ASSERT_EQ(int(back.statements.count), 1);
  EXPECT_STREQ(back.statements.items[0].destinations, "ann@example.org");
  EXPECT_EQ(int(back.statements.items[0].pauseMins), 5);
  // The parsed statements belong to the caller, so they are released here, after the last check
  // that reads them.
  std::free(back.statements.items);
  VmRuleList none;
  // The rule was stored with vmnrot_User as its owner kind, so asking for a service's rules with
  // the same id must not find it.
  DMC_GetServiceVMNotificationRuleList(none.get(), &user);
  EXPECT_EQ(+none->List.len, 0u);

  // Deleting it twice: the second answer says it is gone.
  Rec<TVMNotificationRuleChangeArg, TVMNotificationRuleChangeArg_Construct, TVMNotificationRuleChangeArg_Free> del;
  del->Type = utDelete;
  TVMNotificationRuleChangeArg_Construct(del.get());
  del->DeletedVMNotificationRule.User_ID = id_of(ann);
  del->DeletedVMNotificationRule.Rule_ID = rule;
  DMC_RunVMNotificationRuleChange(&result, del.get());
  EXPECT_EQ(+result.Type, utDelete);
  EXPECT_EQ(+result.DeleteResult, OK_DB);
  DMC_RunVMNotificationRuleChange(&result, del.get());
  EXPECT_EQ(+result.DeleteResult, NotFound);
  // Even the second delete reports nothing: for this export "not found" is an answer for the
  // caller to read.
  EXPECT_TRUE(Reports::take().empty());
}

// ---- transactions --------------------------------------------------------------------------------

TEST_F(DataManager, ATransactionHoldsItsChangesUntilTheCommit) {
  TransactionDescription t{};
  DMC_AdminStartTransaction(&t);
  ASSERT_EQ(+t.ValType, trid_VALID);
  const std::int32_t a = add_user("300", "tina");
  const std::int32_t b = add_user("301", "tom");
  // Ids are handed out before the commit, so a caller can use a held user's id straight away.
  ASSERT_GT(a, 0);
  ASSERT_GT(b, a);
  // A refusal inside the transaction is reported at once and not held.
  EXPECT_EQ(add_user("300", "twin"), -1);
  EXPECT_EQ(Reports::take(), std::vector<Report>{kDuplicate});
  // This program sees its own held changes; the store has none of them yet.
  EXPECT_EQ(user_keys(), (std::vector<std::string>{"300:tina", "301:tom"}));
  // This reads the simulator's store directly and not through the connection, which is why it
  // differs from user_keys() until the commit.
  EXPECT_TRUE(sim->datamanager().list("", Sim_DataManager::kUser).empty());
  DMC_AdminCommitTransaction();
  EXPECT_TRUE(Reports::take().empty());
  EXPECT_EQ(sim->datamanager().list("", Sim_DataManager::kUser).size(), 2u);
  EXPECT_EQ(user_keys(), (std::vector<std::string>{"300:tina", "301:tom"}));
  // The transaction is closed: a second commit finds none.
  DMC_AdminCommitTransaction();
  EXPECT_EQ(Reports::take(), (std::vector<Report>{{dxLogical, "Transaction is not found"}}));
}

TEST_F(DataManager, ATransactionAbandonedHalfWayLeavesNothing) {
  // Ann is added before the transaction starts, so she is already in the store and her held delete
  // can be seen to be undone.
  DB_ID ann = id_of(add_user("100", "ann"));
  TransactionDescription t{};
  DMC_AdminStartTransaction(&t);
  add_user("300", "tina");
  DMC_AdminDeleteUser(&ann);
  EXPECT_EQ(user_keys(), (std::vector<std::string>{"300:tina"}));
  // A new transaction takes the place of the open one, whose changes are dropped.
  DMC_AdminStartTransaction(&t);
  EXPECT_EQ(user_keys(), (std::vector<std::string>{"100:ann"}));
  // Commits the second transaction, which holds no changes. Neither tina nor ann's delete may come
  // through with it.
  DMC_AdminCommitTransaction();
  EXPECT_TRUE(Reports::take().empty());
  EXPECT_EQ(user_keys(), (std::vector<std::string>{"100:ann"}));

  // So does a program that goes away with its transaction open.
  DMC_AdminStartTransaction(&t);
  add_user("301", "tom");
  // The old connection must be gone before the new one is made, since its closing is what has to
  // drop the open transaction.
  conn.reset();
  conn = std::make_unique<Admin_Connection>(sim->address_text(), kPassword);
  ASSERT_TRUE(conn->ok());
  Reports::take();
  EXPECT_EQ(user_keys(), (std::vector<std::string>{"100:ann"}));
}

// Extension 301 was free when tom was added and is taken by the time of the commit, so the clash
// can only be found then.
TEST_F(DataManager, ACommitThatNoLongerFitsTheStoreKeepsNoneOfItsChanges) {
  TransactionDescription t{};
  DMC_AdminStartTransaction(&t);
  ASSERT_GT(add_user("300", "tina"), 0);
  ASSERT_GT(add_user("301", "tom"), 0);
  // Another administrator takes extension 301 first.
  Sim_DataManager::Op other{Sim_DataManager::kAdd, Sim_DataManager::kUser, {}};
  other.row.key1 = "301";
  other.row.key2 = "other";
  User u;
  make_user(u, "301", "other");
  other.row.value = sim_xdr_encode(&xdr_VelmUser, u.get());
  ASSERT_EQ(sim->datamanager().change("another session", other), OK_DB);
  DMC_AdminCommitTransaction();
  EXPECT_EQ(Reports::take(), std::vector<Report>{kDuplicate});
  std::vector<Sim_DataManager::Row> rows = sim->datamanager().list("", Sim_DataManager::kUser);
  // Tina's extension 300 would have fitted by itself. One remaining row shows that she was dropped
  // together with tom.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].key2, "other");
}

// ---- answers velmsim does not give ----------------------------------------------------------------

namespace {

// The answers a test stands in for: what the call carried, and what to answer.
std::mutex g_hook_lock;
std::uint32_t g_sent_call_list = 0;

// Answers four calls itself and returns true for them; false leaves a call unanswered for the
// simulator to handle. Arguments are decoded before the result is sent.
bool stand_in(XRPC_Server_Dispatcher* d) {
  switch (d->request_header().call_id) {
    case 0x010B0094u: {  // GenCallListDB_ID
      xrpc_uint32_t v = 0;
      d->decode_args(&v, &xdr_u_int);
      {
        std::lock_guard<std::mutex> g(g_hook_lock);
        g_sent_call_list = v;
      }
      DB_ID id{0, 4242};
      d->send_result(&id, &xdr_DB_ID);
      return true;
    }
    case 0x010B0090u: {  // SetSimpleIPConfig: refused
      IpDefaults ip;
      d->decode_args(&ip, &xdr_IpDefaults);
      bool no = false;
      d->send_result(&no, &xdr_bool);
      return true;
    }
    case 0x010B0027u: {  // StartTransaction: none given
      TransactionDescription t{};
      // The answer itself arrives normally but names no transaction, so the export has to look at
      // ValType to notice the refusal.
      t.ValType = trid_NULL;
      d->send_result(&t, &xdr_TransactionDescription);
      return true;
    }
    case 0x010B0046u: {  // CountDevicesAtLocation: not found
      DB_ID id;
      d->decode_args(&id, &xdr_DB_ID);
      xrpc_int32_t answer = NotFound;
      d->send_result(&answer, &xdr_int);
      return true;
    }
    default:
      return false;
  }
}

std::uint32_t sent_call_list() {
  std::lock_guard<std::mutex> g(g_hook_lock);
  return g_sent_call_list;
}

}  // namespace

TEST_F(DataManager, AnswersOfTheSystemAreTurnedIntoTheFamilysReports) {
  sim_set_call_hook(&stand_in);
  // A call list's id: parts 1, 0 and the number's low 16 bits; all ones is the invalid id.
  struct {
    // With number 5 the id is 5 * 65536 + 1 = 327681. 0x10005 gives the same, since its low 16
    // bits are also 5, and 0 leaves just the 1. 0xFFFF does not follow the sum and must be sent as
    // all ones.
    std::uint32_t number;
    std::uint32_t sent;
  } lists[] = {{5, 327681u}, {0, 1u}, {0x10005, 327681u}, {0xFFFF, 0xFFFFFFFFu}};
  for (auto& c : lists) {
    DB_ID id = id_of(-1);
    DMC_GenCallListDB_ID(&id, c.number);
    EXPECT_EQ(sent_call_list(), c.sent) << c.number;
    EXPECT_EQ(+id.dbID, 4242);
  }
  IpDefaults ip{};
  DMC_SetSimpleIPConfig(&ip);
  TransactionDescription t{};
  // Set to valid beforehand, so that trid_NULL afterwards shows the export passed on the answer
  // and did not leave the field alone.
  t.ValType = trid_VALID;
  DMC_AdminStartTransaction(&t);
  EXPECT_EQ(+t.ValType, trid_NULL);
  DB_ID location = id_of(3);
  EXPECT_EQ(DMC_AdminCountDevicesAtLocation(&location), NotFound);
  sim_set_call_hook(nullptr);
  // The three reports come in the order of the calls. The call-list ids made before them add none.
  EXPECT_EQ(Reports::take(), (std::vector<Report>{{dxLogical, "Can not set external IP(s)"},
                                                  {dxLogical, "Unable to start transaction"},
                                                  {dxLogical, "Item not found"}}));
}

namespace {

std::uint64_t g_description_asked = 0;

// A refusal that needs the data manager's own description, and that description.
bool needs_description(XRPC_Server_Dispatcher* d) {
  switch (d->request_header().call_id) {
    case 0x010B0011u: {  // DeleteUserProfile
      DB_ID id;
      d->decode_args(&id, &xdr_DB_ID);
      xrpc_int32_t answer = ErrorNeedsDescription;
      d->send_result(&answer, &xdr_int);
      return true;
    }
    case 0x010B0005u: {  // GetErrorMessage
      {
        std::lock_guard<std::mutex> g(g_hook_lock);
        ++g_description_asked;
      }
      IPC_DBMgr::ErrorMessage m;
      // The whole structure is cleared first and the copy stops one byte short of the array, so
      // the text is terminated whatever its length.
      std::memset(&m, 0, sizeof m);
      std::strncpy(m._message, "Profile Sales is the default of location Berlin", sizeof m._message - 1);
      d->send_result(&m, &IPC_DBMgr::xdr_ErrorMessage);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

TEST_F(DataManager, ARefusalThatNeedsADescriptionReportsTheDataManagersOwnText) {
  sim_set_call_hook(&needs_description);
  DB_ID id = id_of(7);
  DMC_AdminDeleteUserProfile(&id);
  sim_set_call_hook(nullptr);
  EXPECT_EQ(Reports::take(),
            (std::vector<Report>{{dxLogical, "Profile Sales is the default of location Berlin"}}));
  std::lock_guard<std::mutex> g(g_hook_lock);
  // One refusal must lead to exactly one request for the description.
  EXPECT_EQ(g_description_asked, 1u);
}

// ---- without a connection ------------------------------------------------------------------------

TEST_F(DataManager, TheSimulatorQuestionGoesToTheIpSwitchOnce) {
  // The counter may already include calls from before this test, so the difference is checked and
  // not the total.
  std::uint64_t before = sim->model().calls(0x00010016u);
  EXPECT_TRUE(Switch_IsSimulator());
  EXPECT_EQ(sim->model().calls(0x00010016u) - before, 1u);
  EXPECT_TRUE(Reports::take().empty());
}

TEST_F(DataManager, TheSimulatorQuestionIsTheIpSwitchsAnswer) {
  // Asking for both values in one connection shows that the answer is neither fixed nor remembered
  // from the first question.
  for (bool simulator : {false, true}) {
    sim->model().simulator = simulator;
    EXPECT_EQ(Switch_IsSimulator(), simulator);
  }
  EXPECT_TRUE(Reports::take().empty());
}

// A failed call is no answer: it is reported as the exports report a failed call, and the answer
// is the cautious yes.
TEST_F(DataManager, AFailedSimulatorQuestionIsReportedNotTakenForAnAnswer) {
  // The switch would answer no, so the yes below can only come from the failed call.
  sim->model().simulator = false;
  sim->model().add_fault(Sim_Fault{0x00010016u, SF_ERROR_REPLY, 3});
  EXPECT_TRUE(Switch_IsSimulator());
  sim->model().clear_faults();
  const std::vector<Report> r = Reports::take();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(+r[0].first, dxConnection);
  EXPECT_FALSE(r[0].second.empty());
}

// Unlike the exports in the next test, this question gives no connection report when there is no
// connection.
TEST(DataManagerOffline, WithoutASystemTheSimulatorQuestionIsAnsweredYesQuietly) {
  ADLL_SetExceptionCallback(&Reports::callback);
  Reports::take();
  EXPECT_TRUE(Switch_IsSimulator());
  EXPECT_TRUE(Reports::take().empty());
  ADLL_DelExceptionCallback();
}

TEST(DataManagerOffline, ExportsWithoutAConnectionReportOnceAndNameTheDataManagerModule) {
  ADLL_SetExceptionCallback(&Reports::callback);
  Reports::take();
  ASSERT_EQ(add_user("100", "ann"), -1);
  auto r = Reports::take();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(+r[0].first, dxConnection);
  // rfind with position 0 checks that the text starts with this prefix. What follows the colon is
  // left open.
  EXPECT_EQ(r[0].second.rfind("No connection, reconnecting... [DBMgr_Connection.cpp :", 0), 0u) << r[0].second;

  // A delete whose answer starts as a connection failure adds that report; its read after the
  // delete reports once more.
  DB_ID id = id_of(3);
  DMC_AdminDeleteSIPDeviceProfile(&id);
  r = Reports::take();
  // In order: the failed delete call, the "Connection failure" its preset answer turns into, and
  // the failed read afterwards.
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(+r[0].first, dxConnection);
  EXPECT_EQ(r[1], (Report{dxLogical, "Connection failure"}));
  EXPECT_EQ(+r[2].first, dxConnection);

  // A count starts at 0 and adds nothing.
  EXPECT_EQ(DMC_AdminCountDevicesAtLocation(&id), 0);
  EXPECT_EQ(Reports::take().size(), 1u);
  IpDefaults ip;
  // Filled with a non-zero pattern, so that the zeros below must have been written by the export
  // even though its call failed.
  std::memset(&ip, 0x5A, sizeof ip);
  DMC_GetSimpleIPConfig(&ip);
  EXPECT_EQ(std::uint32_t(ip.ip), 0u);
  EXPECT_EQ(std::uint32_t(ip.gw), 0u);
  Reports::take();
  ADLL_DelExceptionCallback();
}
