// Voice-mail notification rules: the element set and its sentences, the record a rule becomes and
// is read back from, and a user's rules stored on velmsim (127.0.180.1) and read back by a second
// administrator.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include "core/ConnectionLost.h"
#include "core/DBMgrConnection.h"
#include "core/MessageDlg.h"
#include "forms/callrules/MsgNotifyDef.h"
#include "sim/Sim_Fixture.h"
#include "uilib/dbmgr/DMC_Exports.h"
#include "../../sim/SimTestSupport.h"
#include "../central/CentralTestSupport.h"
#include "../core/CoreTestEnvironment.h"

#include <cstdlib>

using namespace central_test;

namespace {

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

constexpr const char* kPassword = "Notify-Test-Pw1";

// Joins the visible parts of an element into the sentence a user would read. Hidden parts are left
// out, which is how the tests notice that a part has been switched off.
QString spots(TBaseRuleElement* e) {
  QStringList parts;
  for (const auto& s : e->TextSpots)
    if (s.Visible) parts << s.Str;
  return parts.join(QString());
}

TEST(NotifyRulesModel, ElementSetAndStatementSentences) {
  TNotifyConditionList l(DB_ID{0, 5});
  l.FillList();
  // Elements are found by position: statements at 0 to 11, the add element at 12, post-processing
  // at 13, and the week days last at 20. Inserting an element shifts those after it and breaks the
  // index checks below.
  ASSERT_EQ(l.Count(), 21);
  for (int i = 0; i < kMaxNotifyStatements; ++i) EXPECT_NE(dynamic_cast<TNotifyStatement*>(l[i]), nullptr) << i;
  EXPECT_NE(dynamic_cast<TAddNotifyStatement*>(l[12]), nullptr);
  EXPECT_NE(dynamic_cast<TVMPostProcessingAction*>(l[13]), nullptr);
  EXPECT_NE(dynamic_cast<TNotifyWeekDaysCondition*>(l[20]), nullptr);

  l.SetRestrictions(false);
  EXPECT_TRUE(l.GetAddStatement()->FActive);
  // Execute puts the new statement in the next free place, so the first one is found at index 0
  // and the e-mail added later at index 1.
  ASSERT_TRUE(l.GetAddStatement()->Execute(vmnt_phonecall));
  TNotifyStatement* call = l.GetNotifyStatementByIndex(0);
  ASSERT_NE(call, nullptr);
  // The two blanks before "do not pause" and "do not repeat" are part of the expected text. The
  // forms with a value, as in "pause for 1 minute", have one blank.
  EXPECT_EQ(spots(call), QStringLiteral("by Call to Please, specify, simultaneously,  do not pause,  do not repeat"));
  call->SetCallDestination(QStringLiteral("100,200"));
  // One is tried apart from larger values because the sentence changes from "1 minute" and "1
  // time" to "30 minutes" and "3 times".
  call->SetPause(1);
  call->SetRepeatCounter(1);
  EXPECT_EQ(spots(call), QStringLiteral("by Call to 100,200, simultaneously, pause for 1 minute, repeat 1 time"));
  call->SetPause(30);
  call->SetRepeatCounter(3);
  call->SetCallMethod(vmnd_sequentially);
  EXPECT_EQ(spots(call), QStringLiteral("by Call to 100,200, sequentially, pause for 30 minutes, repeat 3 times"));
  // The only statement cannot be deleted; with a second one both can.
  EXPECT_FALSE(call->GetCanDelete());
  ASSERT_TRUE(l.GetAddStatement()->Execute(vmnt_email));
  TNotifyStatement* mail = l.GetNotifyStatementByIndex(1);
  // An e-mail statement has an attachment part where a call has its method, and it has no repeat
  // part.
  EXPECT_EQ(spots(mail), QStringLiteral("by E-mail at Please, specify, do not attach message,  do not pause"));
  EXPECT_TRUE(call->GetCanDelete());
  // Aggregated rules show no pause or repeat parts.
  l.SetAggregated(true);
  // The parts are hidden, not removed: the same statement is checked before and after the list
  // becomes aggregated.
  EXPECT_EQ(spots(mail), QStringLiteral("by E-mail at Please, specify, do not attach message"));
  l.SetAggregated(false);

  // Twelve statements at most: the thirteenth is refused with the limit.
  for (int i = 2; i < kMaxNotifyStatements; ++i) ASSERT_TRUE(l.GetAddStatement()->Execute(vmnt_email)) << i;
  // The limit is kept twice: the add element goes inactive at twelve, and Execute itself refuses
  // as well, so a caller that does not look at FActive still cannot add a thirteenth.
  EXPECT_FALSE(l.GetAddStatement()->FActive);
  const int before = SuppressedMessages().size();
  EXPECT_FALSE(l.GetAddStatement()->Execute(vmnt_email));
  ASSERT_EQ(SuppressedMessages().size(), before + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Sorry, you exceeded allowed number (12) of notify statements."));
  EXPECT_EQ(l.GetNotifyStatementCount(), 12);
  // Valid indexes are 0 to 11; one past the end gives null, so callers must check the pointer
  // before using it.
  EXPECT_EQ(l.GetNotifyStatementByIndex(12), nullptr);
}

TEST(NotifyRulesModel, ConditionSentences) {
  TNotifyConditionList l(DB_ID{0, 5});
  l.FillList();
  const struct {
    TNotifyCondition* c;
    // The functions capture the list by reference and run later in the loop, so the list must
    // outlive the table.
    std::function<void()> set;
    // Null means that the finished sentence is not compared. The week days are checked through
    // their set and byte value after the loop instead.
    const char* text;
  } cases[] = {
      {l.GetMediaCond(), [&] { l.GetMediaCond()->FMedia = 2; }, "Message media is fax"},
      {l.GetClassCond(), [&] { l.GetClassCond()->FMsgClass = 5; }, "Message class is normal,private"},
      {l.GetFromCond(), [&] { l.GetFromCond()->FMsgFrom = QStringLiteral("100"); }, "Message from 100"},
      {l.GetOlderCond(), [&] { l.GetOlderCond()->FHowOld = 2 * 86400 + 3 * 3600 + 4 * 60 + 5; },
       "Message older than 2 days, 3 h, 4 min, 5 sec"},
      {l.GetDaysCond(), [&] { l.GetDaysCond()->SetDaysAsByte(65); }, nullptr},
  };
  // Each condition starts with the "Please, specify" placeholder. The value is set first and then
  // marked as defined, after which the sentence shows it; the age of 183845 seconds, for example,
  // is split into 2 days, 3 h, 4 min and 5 sec.
  for (const auto& c : cases) {
    EXPECT_TRUE(spots(c.c).contains(QLatin1String("Please, specify")));
    c.set();
    c.c->MarkDefined();
    if (c.text) EXPECT_EQ(spots(c.c), QLatin1String(c.text));
  }
  // The byte has one bit for each day: 65 is 64 + 1, and those two bits are Saturday and Sunday
  // between them.
  EXPECT_TRUE(l.GetDaysCond()->FDays.Contains(Sunday));
  EXPECT_TRUE(l.GetDaysCond()->FDays.Contains(Saturday));
  EXPECT_EQ(l.GetDaysCond()->GetDaysAsByte(), 65);
  // Seconds within the minute are dropped: 9:30:45 gives 34200, not 34245.
  EXPECT_EQ(DateTimeToSeconds(QDateTime(QDate(2024, 1, 1), QTime(9, 30, 45))), 9 * 3600 + 30 * 60);
  // Minutes since midnight: 17 * 60 + 30 is 1050.
  EXPECT_EQ(DateTimeToMinutes(QDateTime(QDate(2024, 1, 1), QTime(17, 30))), 1050);
}

// A rule becomes the library's record and reads back the same.
TEST(NotifyRulesModel, RecordRoundTrip) {
  // The rule goes through four steps: objects to body, body to library record, record to a second
  // rule, and that rule to a body again. Some conditions are left undefined on purpose, to see
  // that they do not come back as active.
  TNotifyRule rule(DB_ID{0, 5}, true);
  TNotifyConditionList& l = rule.GetNotifyConditions();
  l.FillList();
  l.SetRestrictions(false);
  rule.FEnabled = true;
  ASSERT_TRUE(l.GetAddStatement()->Execute(vmnt_email));
  l.GetNotifyStatementByIndex(0)->SetEmail(QStringLiteral("ann@example.com"));
  l.GetNotifyStatementByIndex(0)->SetAttachMessage(1);
  l.GetNotifyStatementByIndex(0)->SetPause(5);
  ASSERT_TRUE(l.GetAddStatement()->Execute(vmnt_phonecall));
  l.GetNotifyStatementByIndex(1)->SetCallDestination(QStringLiteral("200"));
  l.GetNotifyStatementByIndex(1)->SetRepeatCounter(2);
  l.GetMediaCond()->FMedia = 1;
  l.GetMediaCond()->MarkDefined();
  // Times of day are minutes since midnight, so 540 to 1050 is 9:00 to 17:30.
  l.GetTimeCond()->FTimeFrom = 540;
  l.GetTimeCond()->FTimeTo = 1050;
  l.GetTimeCond()->MarkDefined();
  // 62 is 2 + 4 + 8 + 16 + 32, the five days from Monday to Friday, without the two bits that make
  // up 65.
  l.GetDaysCond()->SetDaysAsByte(62);
  l.GetDaysCond()->MarkDefined();
  l.GetFromCond()->FMsgFrom = QStringLiteral("Boss");
  l.GetFromCond()->MarkDefined();
  l.GetPostProcessAction()->SetActive(true);
  l.GetPostProcessAction()->SetPostProc(vmnppt_MarkSaved);

  const QByteArray body = InitDBBodyStructure(rule);
  ASSERT_FALSE(body.isEmpty());
  t_vm_notify_record rec;
  // The record is cleared before it is parsed into, so a field that the parser does not set reads
  // as zero and not as stack garbage.
  std::memset(static_cast<void*>(&rec), 0, sizeof rec);
  DMC_ParseVMNotifyRule(&rec, body.constData());
  // This rule's list is not filled by the test beforehand; InitConditionsFromDB alone has to bring
  // it to a usable state.
  TNotifyRule back(DB_ID{0, 5}, true);
  InitConditionsFromDB(rec, back);
  // The caller owns the statement array that the parser allocated. It is released once the second
  // rule has been filled, and the checks that follow read from that rule, so they also show that
  // it does not depend on the array.
  std::free(rec.statements.items);
  const TNotifyConditionList& b = back.GetNotifyConditions();
  EXPECT_TRUE(back.FEnabled);
  ASSERT_EQ(b.GetNotifyStatementCount(), 2);
  EXPECT_EQ(b.GetNotifyStatementByIndex(0)->FEMail, QStringLiteral("ann@example.com"));
  EXPECT_EQ(b.GetNotifyStatementByIndex(0)->FAttachMessage, 1);
  EXPECT_EQ(b.GetNotifyStatementByIndex(0)->FPause, 5);
  EXPECT_EQ(b.GetNotifyStatementByIndex(1)->FCallDestination, QStringLiteral("200"));
  EXPECT_EQ(b.GetNotifyStatementByIndex(1)->FRepeatCounter, 2);
  EXPECT_TRUE(b.GetMediaCond()->FActive);
  EXPECT_EQ(b.GetTimeCond()->FTimeTo, 1050u);
  EXPECT_EQ(b.GetDaysCond()->GetDaysAsByte(), 62);
  EXPECT_EQ(b.GetFromCond()->FMsgFrom, QStringLiteral("Boss"));
  // Class and aggregation were never marked as defined, so they must come back inactive and not as
  // active conditions with a zero value.
  EXPECT_FALSE(b.GetClassCond()->FActive);
  EXPECT_FALSE(b.GetAggrCond()->FActive);
  EXPECT_EQ(b.GetPostProcessAction()->FPostProc, int(vmnppt_MarkSaved));
  // Encoding the rule that was read back must give the same bytes. This also covers encoded fields
  // that are not compared one by one above.
  EXPECT_EQ(InitDBBodyStructure(back), body);
  // The rule's typed getters: the first element of each class.
  ASSERT_NE(back.GetNotifyStatement(), nullptr);
  // Pointers are compared here: the getter returns the list's own element, not a copy, so a change
  // made through it changes the rule.
  EXPECT_EQ(back.GetNotifyStatement(), b.GetNotifyStatementByIndex(0));
  EXPECT_EQ(back.GetNotifyStatement()->FEMail, QStringLiteral("ann@example.com"));
  EXPECT_EQ(back.GetMsgFromRule()->FMsgFrom, QStringLiteral("Boss"));
  EXPECT_EQ(back.GetMediaCondition()->FMedia, 1);
  EXPECT_FALSE(back.GetMsgClassCondition()->FActive);
  EXPECT_FALSE(back.GetAggregationCondition()->FActive);
  EXPECT_FALSE(back.GetMsgOlderThanCondition()->FActive);
  EXPECT_EQ(back.GetTimeOfDayCondition()->FTimeFrom, 540u);
  EXPECT_EQ(back.GetWeekDaysCondition()->GetDaysAsByte(), 62);
  EXPECT_EQ(back.GetVMPostProcessingAction()->FPostProc, int(vmnppt_MarkSaved));

  // A record with neither time set shows no time of day; an aggregated one is aggregated.
  t_vm_notify_record plain;
  // With the record zeroed, both times of day are unset. The period of 4 hours is what makes the
  // rule aggregated, and it comes back as the interval.
  std::memset(static_cast<void*>(&plain), 0, sizeof plain);
  plain.periodInHours = 4;
  plain.startInSecs = 3600;
  TNotifyRule aggregated(DB_ID{0, 5}, true);
  InitConditionsFromDB(plain, aggregated);
  EXPECT_FALSE(aggregated.GetNotifyConditions().GetTimeCond()->FActive);
  EXPECT_TRUE(aggregated.IsAggregated());
  EXPECT_EQ(aggregated.GetNotifyConditions().GetAggrCond()->FInterval, 4);
}

class NotifyRules : public ::testing::Test {
 protected:
  // The user is stored directly in the simulated data manager, as if by another administrator,
  // before this client logs in. The rules need the id of a stored owner.
  void SetUp() override {
    user = other_admin(system.sim->datamanager(), Sim_DataManager::kAdd, Sim_DataManager::kUser, user_row("301", "bea"));
    ASSERT_GT(user, 0);
    ASSERT_TRUE(login_to(QStringLiteral("127.0.180.1"), QLatin1String(kPassword)));
  }
  void TearDown() override { disconnect_from_velm(); }
  // Builds a new, enabled rule with one e-mail statement, ready to be added to a list. It carries
  // the test user's id, but the list's FUserID and FRuleOwner decide for whom it is stored, so the
  // service tests can use it too.
  std::unique_ptr<TNotifyRule> mailRule(const char* name, const char* address) {
    auto r = std::make_unique<TNotifyRule>(id(user), true);
    r->GetNotifyConditions().FillList();
    r->GetNotifyConditions().SetRestrictions(false);
    r->FName = QLatin1String(name);
    r->FEnabled = true;
    // The mark tells Velm_SetRules that the rule has still to be added to the system; it is
    // cleared once that has worked.
    r->FNew = true;
    EXPECT_TRUE(r->GetNotifyConditions().GetAddStatement()->Execute(vmnt_email));
    r->GetNotifyConditions().GetNotifyStatementByIndex(0)->SetEmail(QLatin1String(address));
    r->GetNotifyConditions().GetPostProcessAction()->SetActive(true);
    r->GetNotifyConditions().GetPostProcessAction()->SetPostProc(vmnppt_None);
    return r;
  }
  Sim_Fixture system{sim_options(180, 1, kPassword)};
  // Stays at -1 until SetUp has stored the user; a failed store stops the test there.
  std::int32_t user = -1;
};

TEST_F(NotifyRules, StoredAndReadBackInOrder) {
  TNotifyRuleList l;
  l.FUserID = id(user);
  l.FRuleOwner = vmnrot_User;
  // Added in the reverse of their numbers, so that reading "First" back at index 0 proves that the
  // order comes from the number and not from the order of adding.
  l.Add(mailRule("Second", "b@example.com"))->SetNumber(1);
  l.Add(mailRule("First", "a@example.com"))->SetNumber(0);
  ASSERT_EQ(l.Velm_SetRules(), 0);
  EXPECT_FALSE(l.Rules(0).FNew);
  // An id of -1 marks a rule the system does not know. After a successful save the rule in the
  // list has its real id, which later changes need.
  EXPECT_NE(l.Rules(0).FRuleID.dbID, -1);

  TNotifyRuleList read;
  read.FUserID = id(user);
  read.FRuleOwner = vmnrot_User;
  read.Velm_GetRules();
  // The test sorts before it uses indexes and does not rely on the order in which the rules were
  // read.
  read.SortByNumber();
  ASSERT_EQ(read.Count(), 2);
  EXPECT_EQ(read.Rules(0).FName, QStringLiteral("First"));
  EXPECT_EQ(read.Rules(0).GetNotifyConditions().GetNotifyStatementByIndex(0)->FEMail, QStringLiteral("a@example.com"));

  // Modify one, delete the other.
  read.Rules(0).GetNotifyConditions().GetNotifyStatementByIndex(0)->SetEmail(QStringLiteral("c@example.com"));
  // Velm_SetRules works from these marks: a changed rule is sent again and one marked as deleted
  // is removed. The marks are set by the caller here, after the change itself.
  read.Rules(0).FModified = true;
  read.Rules(1).FDeleted = true;
  ASSERT_EQ(read.Velm_SetRules(), 0);
  // A deleted rule stays in the list until the save has succeeded, then leaves it, so indexes
  // after it may shift.
  EXPECT_EQ(read.Count(), 1);
  // A fresh list is read, so the result comes from the system and not from the objects just
  // edited.
  TNotifyRuleList again;
  again.FUserID = id(user);
  again.FRuleOwner = vmnrot_User;
  again.Velm_GetRules();
  ASSERT_EQ(again.Count(), 1);
  EXPECT_EQ(again.Rules(0).GetNotifyConditions().GetNotifyStatementByIndex(0)->FEMail, QStringLiteral("c@example.com"));
}

TEST_F(NotifyRules, ARefusedNewRuleKeepsItsMarkAndIsSentAgain) {
  TNotifyRuleList l;
  l.FUserID = id(user);
  l.FRuleOwner = vmnrot_User;
  l.Add(mailRule("Once", "a@example.com"));
  ASSERT_TRUE(system.sim->configure("dm_fail", "-5"));
  // A refusal by the data manager reaches the caller with its own code, here the -5 that was set
  // up. This differs from the -2 of a library error in the next test.
  EXPECT_EQ(l.Velm_SetRules(), -5);
  ASSERT_TRUE(system.sim->configure("dm_fail", "0"));
  EXPECT_TRUE(l.Rules(0).FNew);
  EXPECT_EQ(l.Velm_SetRules(), 0);
  EXPECT_FALSE(l.Rules(0).FNew);
  // The owner kind is left at its default here, and the user's rule is still found.
  TNotifyRuleList read;
  read.FUserID = id(user);
  read.Velm_GetRules();
  // Exactly one rule: the refused attempt stored nothing, and sending it again did not make a
  // duplicate.
  EXPECT_EQ(read.Count(), 1);
}

// A library error while storing (an error reply, on which the library drops the connection): the
// change returns -2 and the rule keeps its new mark, so that a later save, the connection back,
// stores it. A library error while reading leaves the list as read so far.
TEST_F(NotifyRules, LibraryErrorsKeepTheMarksForALaterSave) {
  SetIgnoreLostConnection(true);  // the library drops the connection on the error reply
  // The destructor sets the flag back even when a failed ASSERT leaves the test early. Otherwise
  // later tests in the process would ignore a lost connection as well.
  struct Restore {
    ~Restore() { SetIgnoreLostConnection(false); }
  } restore;
  TNotifyRuleList l;
  l.FUserID = id(user);
  l.FRuleOwner = vmnrot_User;
  l.Add(mailRule("Once", "a@example.com"));
  ASSERT_TRUE(system.sim->configure("faults", "error:0x080c001c=3"));  // RunVMNotificationRuleChange
  EXPECT_EQ(l.Velm_SetRules(), -2);
  EXPECT_TRUE(l.Rules(0).FNew);
  // The id stays unset along with the mark, so the next save adds the rule instead of trying to
  // change one that does not exist.
  EXPECT_EQ(l.Rules(0).FRuleID.dbID, -1);
  // The fault is cleared before the reconnect. The explicit disconnect then ends the old session,
  // so that the save below runs on a new one.
  ASSERT_TRUE(system.sim->configure("faults", ""));
  disconnect_from_velm();
  ASSERT_TRUE(login_to(QStringLiteral("127.0.180.1"), QLatin1String(kPassword)));
  EXPECT_EQ(l.Velm_SetRules(), 0);
  EXPECT_FALSE(l.Rules(0).FNew);

  ASSERT_TRUE(system.sim->configure("faults", "error:0x080c001a=3"));  // GetVMNotificationRuleList
  TNotifyRuleList read;
  read.FUserID = id(user);
  read.FRuleOwner = vmnrot_User;
  // The read returns 0 although its request failed, so the return value does not tell a caller
  // whether the list is complete.
  EXPECT_EQ(read.Velm_GetRules(), 0);
  EXPECT_EQ(read.Count(), 0);
  ASSERT_TRUE(system.sim->configure("faults", ""));
  disconnect_from_velm();
  ASSERT_TRUE(login_to(QStringLiteral("127.0.180.1"), QLatin1String(kPassword)));
  // The same list object is used again: the failed read left nothing in it that hinders or doubles
  // a later one.
  read.Velm_GetRules();
  ASSERT_EQ(read.Count(), 1);
  EXPECT_EQ(read.Rules(0).FName, QStringLiteral("Once"));
}

// A call group as another administrator stores it; homed on network-group member `home` (0 here).
std::int32_t addService(Sim_DataManager& dm, const std::string& name, const std::string& extension, std::int32_t home = 0) {
  // Returns the new service's id; the tests check that it is above 0 before they use it.
  return other_admin(dm, Sim_DataManager::kAdd, Sim_DataManager::kSystemService, service_row(name, extension, stACD, home));
}

// A system service's rules are its own: a user with the same id number sees none of them.
TEST_F(NotifyRules, AServicesRulesAreKeptApartFromAUsers) {
  const std::int32_t queue = addService(system.sim->datamanager(), "Queue", "702");
  ASSERT_GT(queue, 0);
  TNotifyRuleList service;
  service.FUserID = id(queue);
  service.FRuleOwner = vmnrot_SystemService;
  service.Add(mailRule("Queue", "queue@example.com"));
  ASSERT_EQ(service.Velm_SetRules(), 0);
  // The id is the same and the owner kind differs. An empty result shows that the system looks
  // rules up by both, so a list must have both fields set before it is saved or read.
  TNotifyRuleList asUser;
  asUser.FUserID = id(queue);
  asUser.FRuleOwner = vmnrot_User;
  asUser.Velm_GetRules();
  EXPECT_EQ(asUser.Count(), 0);
  TNotifyRuleList again;
  again.FUserID = id(queue);
  again.FRuleOwner = vmnrot_SystemService;
  again.Velm_GetRules();
  ASSERT_EQ(again.Count(), 1);
  EXPECT_EQ(again.Rules(0).FName, QStringLiteral("Queue"));
}

// Rules go only to a stored service of this system: not to an unknown id (a group never stored)
// nor to a group homed on another system of the network group.
TEST_F(NotifyRules, ServiceRulesNeedAStoredLocalService) {
  // Home 2 is another member of the network group, while the default 0 is this system. The group
  // is therefore known here but not local.
  const std::int32_t foreign = addService(system.sim->datamanager(), "Abroad", "703", 2);
  ASSERT_GT(foreign, 0);
  const struct {
    const char* what;
    std::int32_t owner;
    // The two refusals have different codes, -31 for an id that is not stored and -18 for a group
    // homed elsewhere, so a caller can tell them apart.
    int error;
  } cases[] = {{"unknown id", 987654, -31}, {"foreign group", foreign, -18}};
  for (const auto& c : cases) {
    TNotifyRuleList l;
    l.FUserID = id(c.owner);
    l.FRuleOwner = vmnrot_SystemService;
    l.Add(mailRule("Refused", "x@example.com"));
    EXPECT_EQ(l.Velm_SetRules(), c.error) << c.what;
    // Reading back for the same owner makes sure that the refusal came without anything being
    // stored.
    TNotifyRuleList read;
    read.FUserID = id(c.owner);
    read.FRuleOwner = vmnrot_SystemService;
    read.Velm_GetRules();
    EXPECT_EQ(read.Count(), 0) << c.what;
  }
}

}  // namespace
