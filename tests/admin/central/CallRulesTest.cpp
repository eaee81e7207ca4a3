// Call-rule lists against velmsim (127.0.163.1): loading a user's and a profile's rules (the
// unconditional rule, privileged records, wrong versions), storing them renumbered, and storing
// that stops at the first refusal.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <cstring>
#include <string>

#include "common/VelmTypes.h"
#include "core/CallRuleList.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/MessageDlg.h"
#include "sim/Sim_Fixture.h"
#include "../../sim/SimTestSupport.h"
#include "../core/CoreTestEnvironment.h"
#include "CentralTestSupport.h"

using namespace central_test;

namespace {

constexpr const char* kPassword = "Rules-Test-Pw1";

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

const char* const kVoiceMail = "(Version 2) (Triggers (NoAnswer 20)) (Conditions (WeekDays 62)) (Actions (ForwardToVM 2))";
const char* const kReject = "(Version 2) (Triggers (Busy)) (Conditions) (Actions (Reject))";

// A rule record as stored on the system.
struct Stored {
  std::string name;
  int number;
  std::string text;
  std::string address;
  int command;
  int ownerType;
};

class CallRules : public ::testing::Test {
 protected:
  void SetUp() override {
    RuleLocationsProvider() = [] { return std::vector<TRuleLocation>{}; };
    user = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kUser, user_row("201", "anna"));
    ASSERT_GT(user, 0);
    ASSERT_TRUE(login_to(QStringLiteral("127.0.163.1"), QLatin1String(kPassword)));
  }
  void TearDown() override { disconnect_from_velm(); }
  Sim_DataManager& dm() { return system.sim->datamanager(); }
  DB_ID profile() const { return id(Sim_DataManager::kDefaultUserProfile); }

  // Adds a rule record as another administrator would; its id.
  DB_ID addRecord(bool ownerIsUser, const DB_ID& owner, const char* name, qint16 number, const char* text) {
    CallHandlingRuleInfo info;
    std::memset(static_cast<void*>(&info), 0, sizeof info);
    QByteArray n(name), t(text), empty("");
    info.OwnerType = ownerIsUser ? chrOwnerUser : chrOwnerProfile;
    info.VelmU_User_ID = Rec(owner);
    info.Number = number;
    info.Rule_Name = n.data();
    info.Text_Rule = t.data();
    info.Address = empty.data();
    info.Script = empty.data();
    info.Enabled = true;
    DB_Add_Result added;
    std::memset(static_cast<void*>(&added), 0, sizeof added);
    StartTransaction();
    DMC_AdminAddCallHandlingRule(&added, &info);
    CommitTransaction();
    EXPECT_EQ(int(added.Type), 0);
    return Id(added.ID);
  }
  std::vector<Stored> stored(bool ownerIsUser, const DB_ID& owner) {
    CallHandlingRuleList l;
    std::memset(static_cast<void*>(&l), 0, sizeof l);
    RecDB_ID o = Rec(owner);
    if (ownerIsUser) DMC_AdminGetUserCallHandlingRuleList(&l, &o);
    else DMC_AdminGetProfileCallHandlingRuleList(&l, &o);
    std::vector<Stored> out;
    for (xrpc_uint32_t i = 0; i < l.List.len; ++i) {
      const CallHandlingRule& r = l.List.val[i];
      out.push_back({r.Rule_Name, r.Number, r.Text_Rule ? r.Text_Rule : "", r.Address ? r.Address : "",
                     int(r.Command), int(r.OwnerType)});
    }
    CallHandlingRuleList_Free(&l);
    std::sort(out.begin(), out.end(), [](const Stored& a, const Stored& b) { return a.number < b.number; });
    return out;
  }
  std::unique_ptr<TCallRule> newRule(bool ownerIsUser, const char* name, qint32 action) {
    auto r = std::make_unique<TCallRule>(ownerIsUser ? id(user) : DB_ID{0, -1}, ownerIsUser);
    r->FName = QLatin1String(name);
    r->FEnabled = true;
    r->FNew = true;
    r->CallConditions().FillList();
    r->CallConditions().GetAction()->FActionType = action;
    return r;
  }

  Sim_Fixture system{sim_options(163, 1, kPassword)};
  std::int32_t user = -1;
};

TEST_F(CallRules, AUsersListGainsTheUnconditionalRuleAndIsStoredRenumbered) {
  addRecord(true, id(user), "Late", 7, kVoiceMail);
  addRecord(true, id(user), "Busy", 3, kReject);

  TVelmAdminCallRuleList l(id(user), true, profile());
  l.GetCallRuleList(true);
  ASSERT_EQ(l.Count(), 3);
  EXPECT_EQ(l.Rules(0).FName, QStringLiteral("Call Forwarding"));
  EXPECT_EQ(l.Rules(0).FNumber, -10);
  EXPECT_TRUE(l.Rules(0).FNew);
  EXPECT_EQ(l.Rules(1).FName, QStringLiteral("Busy"));
  EXPECT_EQ(l.Rules(2).FName, QStringLiteral("Late"));
  EXPECT_EQ(l.Rules(2).RuleText(), QLatin1String(kVoiceMail));
  EXPECT_TRUE(IsEqual(l.Rules(2).CallConditions().FUserID, id(user)));

  StartTransaction();
  l.ApplyCallRules();
  CommitTransaction();
  EXPECT_FALSE(l.Rules(0).FNew);
  const auto s = stored(true, id(user));
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].name, "Call Forwarding");
  EXPECT_EQ(s[0].number, -10);  // a privileged rule keeps its number
  EXPECT_EQ(s[0].text, "(Version 2) (Triggers (AnyCall)) (Conditions) (Actions (ForwardToVM 0))");
  EXPECT_EQ(s[0].address, "0");
  EXPECT_EQ(s[0].command, int(chrForward2VM));
  EXPECT_EQ(s[0].ownerType, int(chrOwnerUser));
  EXPECT_EQ(s[1].name, "Busy");
  EXPECT_EQ(s[1].number, 1);
  EXPECT_EQ(s[2].name, "Late");
  EXPECT_EQ(s[2].number, 2);
  EXPECT_EQ(s[2].text, kVoiceMail);
  EXPECT_EQ(s[2].address, "2");  // the greeting of a voice-mail action

  // Read again: the stored privileged rule stands in for a new one.
  TVelmAdminCallRuleList again(id(user), true, profile());
  again.GetCallRuleList(true);
  ASSERT_EQ(again.Count(), 3);
  EXPECT_FALSE(again.Rules(0).FNew);
  EXPECT_EQ(again.Rules(0).FNumber, -10);
  // Without the flag the privileged record is skipped.
  TVelmAdminCallRuleList plain(id(user), false, profile());
  plain.GetCallRuleList(true);
  ASSERT_EQ(plain.Count(), 2);
  EXPECT_EQ(plain.Rules(0).FName, QStringLiteral("Busy"));
}

TEST_F(CallRules, AProfilesListStoresItsChangesAndDeletions) {
  addRecord(false, profile(), "Privileged", -10, kReject);
  const DB_ID keep = addRecord(false, profile(), "Keep", 0, kReject);
  addRecord(false, profile(), "Drop", 1, kVoiceMail);

  TVelmAdminCallRuleList l(DB_ID{0, -1}, false, profile());
  l.GetCallRuleList(false);
  ASSERT_EQ(l.Count(), 2);  // the privileged record is skipped
  EXPECT_TRUE(IsEqual(l.Rules(0).FRuleID, keep));
  EXPECT_TRUE(IsEqual(l.Rules(0).CallConditions().FUserID, (DB_ID{0, -1})));

  l.Rules(1).FDeleted = true;
  TCallHandlingAction* a = l.Rules(0).CallConditions().GetAction();
  a->FActionType = chraVoiceMail;
  a->FForwardGreeting = 3;
  l.Rules(0).FModified = true;
  auto added = newRule(false, "Added", chraReject);
  l.Add(std::move(added));
  auto gone = newRule(false, "Never stored", chraReject);
  gone->FDeleted = true;  // new and deleted: nothing is sent
  l.Add(std::move(gone));
  auto unstored = newRule(false, "No id", chraReject);
  unstored->FNew = false;
  unstored->FModified = true;  // modified without a rule id: nothing is sent
  l.Add(std::move(unstored));

  StartTransaction();
  l.ApplyCallRules();
  CommitTransaction();
  ASSERT_EQ(l.Count(), 3);  // the deleted rules left the list
  const auto s = stored(false, profile());
  ASSERT_EQ(s.size(), 3u);  // with the privileged record
  EXPECT_EQ(s[0].name, "Privileged");
  EXPECT_EQ(s[1].name, "Keep");
  EXPECT_EQ(s[1].address, "3");
  EXPECT_EQ(s[1].command, int(chrForward2VM));
  EXPECT_EQ(s[1].text, "(Version 2) (Triggers (Busy)) (Conditions) (Actions (ForwardToVM 3))");
  EXPECT_EQ(s[2].name, "Added");
  EXPECT_EQ(s[2].number, 2);  // its position when the list was stored
  EXPECT_EQ(s[2].ownerType, int(chrOwnerProfile));
}

// Storing a list is one transaction: a refusal part-way keeps nothing on the system and leaves
// every rule's edit state as it was, so that storing again sends every change once.
TEST_F(CallRules, StoringIsOneTransaction) {
  TVelmAdminCallRuleList l(id(user), false, profile());
  for (const char* name : {"One", "Two", "Three"}) l.Add(newRule(true, name, chraReject));
  auto gone = newRule(true, "Gone", chraReject);
  gone->FDeleted = true;
  l.Add(std::move(gone));
  ASSERT_TRUE(system.sim->configure("dm_fail", "-5@1"));
  EXPECT_EQ(l.SetCallRuleListInTransaction(), -5);
  ASSERT_TRUE(system.sim->configure("dm_fail", "0"));
  ASSERT_EQ(l.Count(), 4);  // nothing removed
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(l.Rules(i).FNew) << i;
    EXPECT_EQ(l.Rules(i).FRuleID.dbID, -1) << i;
  }
  EXPECT_TRUE(stored(true, id(user)).empty());

  EXPECT_EQ(l.SetCallRuleListInTransaction(), 0);
  EXPECT_EQ(l.Count(), 3);
  EXPECT_FALSE(l.Rules(0).FNew);
  EXPECT_EQ(stored(true, id(user)).size(), 3u);

}

// A value the rule text cannot hold is refused before anything is sent.
TEST_F(CallRules, AValueTheTextCannotHoldIsRefusedBeforeSending) {
  TVelmAdminCallRuleList l(id(user), false, profile());
  l.Add(newRule(true, "Fine", chraReject));
  auto broken = newRule(true, "Broken", chraForward);
  broken->CallConditions().GetAction()->FForwardDestination = QStringLiteral("1\") (Actions (Reject");
  l.Add(std::move(broken));
  const int before = SuppressedMessages().size();
  EXPECT_EQ(l.SetCallRuleListInTransaction(), int(InvalidRequest));
  ASSERT_EQ(SuppressedMessages().size(), before + 1);
  EXPECT_TRUE(SuppressedMessages()[before].startsWith(QLatin1String("Rule \"Broken\" can not be stored.")));
  EXPECT_TRUE(stored(true, id(user)).empty());
  EXPECT_TRUE(l.Rules(0).FNew);
}

TEST_F(CallRules, ARuleOfAnotherVersionIsOfferedForDeletion) {
  addRecord(true, id(user), "Old", 1, "Version 1 (Triggers (Busy))");
  addRecord(true, id(user), "Three", 2, "(Version 3) (Triggers (Busy)) (Conditions) (Actions (Reject))");
  addRecord(true, id(user), "Good", 3, kReject);
  addRecord(true, id(user), "Corrupt", 4, "(Version 2) (Triggers) (Conditions (DateRange( maybe))) (Actions (Reject))");
  TVelmAdminCallRuleList l(id(user), false, profile());
  const int before = SuppressedMessages().size();
  StartTransaction();
  l.GetCallRuleList(true);  // the boxes answer Yes: the rules are deleted
  CommitTransaction();
  ASSERT_EQ(SuppressedMessages().size(), before + 3);
  EXPECT_EQ(SuppressedMessages()[before],
            QStringLiteral("Rule \"Old\" has incorrect version!\rWould you like to drop this rule?"));
  EXPECT_EQ(SuppressedMessages()[before + 2],
            QStringLiteral("Rule \"Corrupt\" can not be restored from DB (corrupted rule format)!\rWould you like to drop "
                           "this rule?"));
  ASSERT_EQ(l.Count(), 1);
  EXPECT_EQ(l.Rules(0).FName, QStringLiteral("Good"));
  const auto s = stored(true, id(user));
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].name, "Good");
}

}  // namespace
