// The call-handling rule windows against velmsim (127.0.182.1): a user's rule made through the
// windows' UI-test wrappers, stored with the user's changes and read back by a second
// administrator; the editor's checks; and the windows' pictures.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/MessageDlg.h"
#include "core/VelmProfiles.h"
#include "core/VelmUsers.h"
#include "forms/callrules/CallRuleWrappers.h"
#include "forms/callrules/CallRulesForms.h"
#include "sim/Sim_Fixture.h"
#include "../../sim/SimTestSupport.h"
#include "../central/CentralTestSupport.h"
#include "CallRuleWindowsSupport.h"

using namespace callrules_test;
using namespace central_test;

namespace {

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment([] {
  prepareLook();
  RegisterCallRuleWrappers();
}));

constexpr const char* kPassword = "Windows-Test-Pw1";

// Runs `fn` once a modal window of the class is showing.
void whenModal(const char* cls, std::function<void(QWidget*)> fn) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, cls, fn] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible() || !WidgetIsOfClass(w, QLatin1String(cls))) return;
    timer->stop();
    timer->deleteLater();
    fn(w);
  });
  timer->start();
}

// The rule list without a server: the limit of rules, the proposed name, the separator below the
// unconditional rule and what it allows.
TEST(CallRuleList, LimitNamesAndTheUnconditionalRule) {
  RuleLocationsProvider() = [] { return std::vector<TRuleLocation>{}; };
  const DB_ID owner{0, 9};
  auto list = std::make_unique<TVelmAdminCallRuleList>(owner, true, DB_ID{0, 1});
  list->FDoNotLoad = true;
  list->Add(CreateUnconditionalRule(owner));
  for (int i = 0; i < 9; ++i) {
    auto r = std::make_unique<TCallRule>(owner, true);
    r->CallConditions().FillList();
    r->FName = QStringLiteral("Rule %1").arg(i);
    r->SetNumber(i + 1);
    list->Add(std::move(r));
  }
  TfrmCallRules w;
  w.SetList(std::move(list));
  w.OwnerID = owner;
  w.OwnerUser = true;
  w.OwnerName = QStringLiteral("Abcdefghijklmnopqrstuvwxyz1234");  // 30 characters
  w.PrepareData();
  w.show();
  ASSERT_EQ(w.Rules()->count(), 11);  // the separator below the unconditional rule
  EXPECT_EQ(w.RuleOfRow(1), nullptr);
  w.Rules()->setCurrentRow(0);
  EXPECT_FALSE(w.aDelete->isEnabled());
  EXPECT_FALSE(w.aDown->isEnabled());
  w.Rules()->setCurrentRow(2);
  EXPECT_FALSE(w.aUp->isEnabled());  // the row above is the separator
  EXPECT_TRUE(w.aDown->isEnabled());

  // The proposed name: the owner name cut to 25 less the number's length, "rule" and 10.
  QString proposed;
  QTimer::singleShot(0, [&] {
    auto* ed = qobject_cast<TfrmCallRulesEditor*>(QApplication::activeModalWidget());
    ASSERT_NE(ed, nullptr);
    proposed = ed->NameEdit()->text();
    ed->reject();
  });
  w.aNew->trigger();
  EXPECT_EQ(proposed, QStringLiteral("Abcdefghijklmnopqrstuvw rule 10"));

  for (int i = 9; i < kMaxCallRulesPerUser; ++i) {
    auto r = std::make_unique<TCallRule>(owner, true);
    r->CallConditions().FillList();
    w.List()->Add(std::move(r));
  }
  const int before = SuppressedMessages().size();
  w.aNew->trigger();
  ASSERT_EQ(SuppressedMessages().size(), before + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("You exceeded maximum number (16) of Call Handling Rules per user!"));

  // Read only: no buttons, the description says so.
  w.SetReadOnly(true);
  EXPECT_EQ(w.Description()->Title(), QStringLiteral("Rule description (read only):"));
  EXPECT_FALSE(w.aNew->isEnabled());
}

class CallRuleWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    RuleLocationsProvider() = [] { return std::vector<TRuleLocation>{}; };
    user = other_admin(system.sim->datamanager(), Sim_DataManager::kAdd, Sim_DataManager::kUser, user_row("401", "carl"));
    ASSERT_GT(user, 0);
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.182.1"), QLatin1String(kPassword)));
  }
  void TearDown() override {
    disconnect_from_velm();
    FreeGlobalClasses();
  }
  Sim_Fixture system{sim_options(182, 1, kPassword)};
  std::int32_t user = -1;
};

TEST_F(CallRuleWindows, AUsersRuleMadeInTheWindowsIsStoredAndReadBack) {
  TVelmUser* u = static_cast<TVelmUser*>(CentralLists().VelmUsers->GetStatedObjectsById(id(user)));
  ASSERT_NE(u, nullptr);
  TVelmUserProfile* profile = CentralLists().VelmUserProfiles->ById(u->ProfileID);
  ASSERT_NE(profile, nullptr);

  QString countBefore, countAfter;
  int newResult = 0, okResult = 0;
  whenModal("TCallRulesMotherForm", [&](QWidget* host) {
    Remote h(host);
    countBefore = h.get("CountRules");
    whenModal("TfrmCallRulesEditor", [&](QWidget* ed) {
      Remote e(ed);
      EXPECT_TRUE(e.set("RuleName", QStringLiteral("Late calls")));
      EXPECT_EQ(e.get("FindMeTimeout"), QString());  // no find-me destination yet
      EXPECT_EQ(e.command("CheckEvent", "1"), 0);
      EXPECT_EQ(e.command("CheckEvent", "Nothing like it"), -1);
      whenModal("TfrmCallRuleInputbox", [](QWidget* box) {
        Remote b(box);
        EXPECT_TRUE(b.set("Timeout", QStringLiteral("20")));
        EXPECT_EQ(b.command("OK"), 0);
      });
      e.command("AnswerTimeout");
      EXPECT_EQ(e.command("CheckCondition", "0", "Busy,'At Lunch'"), 0);
      EXPECT_EQ(e.command("CheckCondition", "Holidays"), -1);  // checked, but no value to set
      EXPECT_EQ(e.command("UncheckCondition", "Holidays"), 0);
      whenModal("TfrmCallRuleAction", [](QWidget* act) {
        Remote a(act);
        EXPECT_EQ(a.command("ForwardToVM"), 0);
        EXPECT_TRUE(a.set("ForwardToVMGreeting", QStringLiteral("Greeting 2")));
        EXPECT_EQ(a.command("OK"), 0);
      });
      e.command("Action");
      auto* editor = static_cast<TfrmCallRulesEditor*>(ed);
      EXPECT_EQ(editor->Description()->RowTexts(),
                (QStringList{QStringLiteral("Apply this rule"), QStringLiteral("when no answer after 20 second(s)"),
                             QStringLiteral("And when"), QStringLiteral("my presence is Busy or At Lunch"),
                             QStringLiteral("Action"), QStringLiteral("Forward to Voice mail, Greeting 2, Record message")}));
      compareScreen(ed, QStringLiteral("call-rule-editor"));
      EXPECT_EQ(e.command("OK"), 0);
    });
    newResult = h.command("New");
    countAfter = h.get("CountRules");
    EXPECT_TRUE(h.tableFind("", "1"));
    EXPECT_FALSE(h.tableFind("", "99"));
    compareScreen(host, QStringLiteral("call-rules-user-preferences"));
    okResult = h.command("OK");
  });
  ASSERT_TRUE(EditCallRules(nullptr, u, profile, true, true));
  EXPECT_EQ(countAfter.toInt(), countBefore.toInt() + 1);
  EXPECT_EQ(okResult, 0);
  ASSERT_NE(u->CallRules(), nullptr);
  EXPECT_TRUE(u->CallRules()->FDoNotLoad);

  // The user's changes are applied: the rules go with them.
  StartTransaction();
  u->ApplyCallRules();
  CommitTransaction();

  // A second administrator reads them.
  TVelmAdminCallRuleList read(id(user), false, profile->ProfileId());
  read.GetCallRuleList(true);
  const TCallRule* late = nullptr;
  for (int i = 0; i < read.Count(); ++i)
    if (read.Rules(i).FName == QLatin1String("Late calls")) late = &read.Rules(i);
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(late->RuleText(),
            QStringLiteral("(Version 2) (Triggers (NoAnswer 20)) (Conditions (Presence 3 4)) (Actions (ForwardToVM 2))"));
  EXPECT_TRUE(late->FEnabled);
}

TEST_F(CallRuleWindows, TheEditorRefusesIncompleteRules) {
  TCallRuleConditions list(id(user));
  TfrmCallRulesEditor editor;
  editor.SetConditionList(&list);
  editor.NameEdit()->setText(QStringLiteral("Incomplete"));
  editor.show();
  settle(50);
  Remote e(&editor);
  // Any incoming call disables the rows before it.
  EXPECT_EQ(e.command("CheckEvent", "0"), 0);
  EXPECT_EQ(e.command("CheckEvent", "2"), 0);
  EXPECT_FALSE(editor.Events()->item(0)->flags() & Qt::ItemIsEnabled);
  EXPECT_FALSE(list.GetRule(0)->FActive);
  EXPECT_EQ(e.command("UncheckEvent", "2"), 0);
  EXPECT_TRUE(editor.Events()->item(0)->flags() & Qt::ItemIsEnabled);
  EXPECT_TRUE(list.GetRule(0)->FActive);
  // An active condition without its value is marked and keeps the editor open.
  EXPECT_EQ(e.command("CheckCondition", "Date range"), -1);
  int before = SuppressedMessages().size();
  e.command("OK");
  ASSERT_EQ(SuppressedMessages().size(), before + 1);
  EXPECT_EQ(SuppressedMessages().back(),
            QStringLiteral("Incomplete rule specification! \rPlease, provide values for all marked parameters."));
  EXPECT_TRUE(list.GetConditionByClassType<TDateSpanRule>()->FHasWarning);
  EXPECT_TRUE(editor.isVisible());
  EXPECT_EQ(e.command("UncheckCondition", "Date range"), 0);
  EXPECT_EQ(e.command("UncheckEvent", "0"), 0);
  list.GetAction()->FActionType = chraReject;
  list.GetAction()->FUndefined = false;
  before = SuppressedMessages().size();
  e.command("OK");
  ASSERT_EQ(SuppressedMessages().size(), before + 1);
  EXPECT_TRUE(SuppressedMessages().back().startsWith(QLatin1String("The rule description has to have at least one event")));
  EXPECT_EQ(e.command("CheckEvent", "When I am using the phone"), 0);
  e.command("OK");
  EXPECT_EQ(editor.result(), int(QDialog::Accepted));
}

// The host dialog and the rule editor come back where and as large as they were left.
TEST_F(CallRuleWindows, RuleWindowsKeepTheirPlacement) {
  const QSize hostSize(640, 540), editorSize(520, 600);
  {
    TCallRulesMotherForm host;
    host.show();
    host.resize(hostSize);
    settle(20);
  }
  {
    TfrmCallRulesEditor editor;
    editor.show();
    editor.resize(editorSize);
    settle(20);
  }
  TCallRulesMotherForm host;
  EXPECT_EQ(host.size(), hostSize);
  TfrmCallRulesEditor editor;
  EXPECT_EQ(editor.size(), editorSize);
}

}  // namespace
