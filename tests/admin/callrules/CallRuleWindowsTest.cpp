// The call-handling rule windows against velmsim (127.0.182.1): a user's rule made through the
// windows' UI-test wrappers, stored with the user's changes and read back by a second
// administrator; the editor's checks; and the windows' pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QComboBox>
#include <QMenu>
#include <QToolButton>

#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/MessageDlg.h"
#include "core/VelmProfiles.h"
#include "core/VelmUsers.h"
#include "forms/callrules/CallRuleWrappers.h"
#include "forms/callrules/CallRulesForms.h"
#include "forms/callrules/CallRuleDialogs.h"
#include "forms/callrules/DestinationDialogs.h"
#include "core/ResidentDevices.h"
#include "core/UserDevAssocs.h"
#include "qtvcl/DialogRunner.h"
#include "sim/Sim_Fixture.h"
#include "../../sim/SimTestSupport.h"
#include "../central/CentralTestSupport.h"
#include "CallRuleWindowsSupport.h"
#include "../core/HelpProbe.h"
#include "kdb/KDBUtils.h"
#include "kdb/VelmGroups.h"
#include "uilib/dbmgr/DMC_Exports.h"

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

// The command buttons share one width, the widest caption plus a button's height, and stand at
// the left of their panel 4 pixels apart; the panel is as wide as they need.
TEST(CallRuleList, CommandButtonsShareOneWidthStackedAtTheLeft) {
  RuleLocationsProvider() = [] { return std::vector<TRuleLocation>{}; };
  const DB_ID owner{0, 9};
  auto list = std::make_unique<TVelmAdminCallRuleList>(owner, true, DB_ID{0, 1});
  list->FDoNotLoad = true;
  list->Add(CreateUnconditionalRule(owner));
  TfrmCallRules w;
  w.SetList(std::move(list));
  w.OwnerID = owner;
  w.OwnerUser = true;
  w.PrepareData();
  w.resize(600, 400);
  w.show();
  QCoreApplication::processEvents();
  std::vector<QPushButton*> buttons;
  for (const char* name : {"btNew", "btEdit", "btDelete", "btUp", "btDown"}) {
    auto* b = w.findChild<QPushButton*>(QLatin1String(name));
    ASSERT_NE(b, nullptr) << name;
    buttons.push_back(b);
  }
  const QFontMetrics fm(buttons.front()->font());
  int caption = 0;
  for (QPushButton* b : buttons) caption = std::max(caption, fm.horizontalAdvance(QString(b->text()).remove(QLatin1Char('&'))));
  const int expected = caption + buttons.front()->height();
  QWidget* panel = buttons.front()->parentWidget();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    SCOPED_TRACE(buttons[i]->objectName().toStdString());
    EXPECT_EQ(buttons[i]->width(), expected);
    EXPECT_EQ(buttons[i]->x(), 0);
    if (i > 0) EXPECT_EQ(buttons[i]->y() - buttons[i - 1]->geometry().bottom() - 1, 4);
  }
  EXPECT_GE(panel->width(), expected);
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

// "add more contacts" in the editor activates the next "Try" step, up to four; then it warns and
// changes nothing.
TEST_F(CallRuleWindows, AddMoreContactsStopsAfterTheFourthTry) {
  TCallRuleConditions list(id(user));
  list.FillList();
  list.GetConditionByClassType<TAnyCallEvent>()->SetActive(true);
  TCallHandlingAction* a = list.GetAction();
  a->FActionType = chraFindMe;
  a->FUndefined = false;
  a->ActivateFindMe();
  TfrmCallRulesEditor editor;
  editor.SetConditionList(&list);
  editor.NameEdit()->setText(QStringLiteral("Find me"));
  editor.show();
  settle(50);
  Remote e(&editor);
  auto activeTries = [&] {
    int n = 0;
    for (int i = 0; i < list.Count(); ++i)
      if (auto* t = dynamic_cast<TTryDestination*>(list.GetRule(i)); t && t->FActive) ++n;
    return n;
  };
  ASSERT_EQ(activeTries(), 1);
  for (int n = 2; n <= 4; ++n) {
    EXPECT_EQ(e.command("FindMeAddMoreContatcts"), 0);
    EXPECT_EQ(activeTries(), n);
  }
  const QStringList rows = editor.Description()->RowTexts();
  const int before = SuppressedMessages().size();
  EXPECT_EQ(e.command("FindMeAddMoreContatcts"), 0);
  ASSERT_EQ(SuppressedMessages().size(), before + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("No more \"Try\" statement is available."));
  EXPECT_EQ(activeTries(), 4);
  EXPECT_EQ(editor.Description()->RowTexts(), rows);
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

namespace {

// Picks the item of that text from the next pop-up menu, once it shows; what it listed goes to
// `listed`.
void pickFromPopup(const QString& text, QStringList* listed) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, text, listed] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    timer->stop();
    timer->deleteLater();
    QAction* pick = nullptr;
    for (QAction* a : menu->actions()) {
      if (listed) *listed << (a->isSeparator() ? QStringLiteral("-") : a->text());
      if (a->text() == text) pick = a;
    }
    if (pick) menu->setActiveAction(pick);
    QTest::keyClick(menu, pick ? Qt::Key_Return : Qt::Key_Escape);
  });
  timer->start();
}

}  // namespace

// A find-me line: a typed phone number, the owner's phones from the menu, "Other..." through the
// device dialog pre-set with the line's phone id, and the delete button only on defined lines.
TEST_F(CallRuleWindows, FindMeLinesTakeATypedNumberAndTheOwnersPhones) {
  Sim_DataManager& dm = system.sim->datamanager();
  const std::int32_t desk = other_admin(dm, Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile, device_profile_row("Desk"));
  ASSERT_GT(desk, 0);
  const std::int32_t mine = other_admin(dm, Sim_DataManager::kAdd, Sim_DataManager::kDevice, device_row("SEP-A", desk));
  const std::int32_t other = other_admin(dm, Sim_DataManager::kAdd, Sim_DataManager::kDevice, device_row("SEP-B", desk));
  ASSERT_GT(mine, 0);
  ASSERT_GT(other, 0);
  ASSERT_GT(other_admin(dm, Sim_DataManager::kAdd, Sim_DataManager::kAssignment, link_row(user, mine)), 0);
  CentralLists().ResidentDeviceProfiles->Clear();
  CentralLists().ResidentDeviceProfiles->Velm_GetDeviceProfileList();
  CentralLists().ResidentDevices->Velm_GetResidentDeviceList();
  CentralLists().UserDevAssocs->Velm_GetUserDevAssList();

  TfrmCallRuleDestination d(nullptr, id(user), QString());
  d.show();
  auto* ok = d.findChild<QPushButton*>(QStringLiteral("btnOK"));
  TCallRuleSelectDestination* first = d.Line(0);
  EXPECT_EQ(first->OwnerDevices(), QStringList{QStringLiteral("SEP-A")});
  EXPECT_TRUE(first->pnlEmpty->isVisible());
  EXPECT_FALSE(first->sbDelete->isVisible());
  EXPECT_FALSE(d.Line(1)->isVisible());
  EXPECT_FALSE(ok->isEnabled());

  // "Phone #", then the number typed.
  QTest::mouseClick(first->stSelectPhoneNumber, Qt::LeftButton);
  EXPECT_TRUE(first->edPhoneNumber->isVisible());
  EXPECT_FALSE(first->pnlEmpty->isVisible());
  EXPECT_FALSE(ok->isEnabled());  // no number yet
  QTest::keyClicks(first->edPhoneNumber, QStringLiteral("200"));
  EXPECT_EQ(d.List().Line(0).Data.DType, chrdtPhoneNumber);
  EXPECT_TRUE(ok->isEnabled());
  EXPECT_TRUE(first->sbDelete->isVisible());
  ASSERT_TRUE(d.Line(1)->isVisible());  // an empty line is offered below

  // "Phone ID": the owner's phone, then "Other...".
  TCallRuleSelectDestination* second = d.Line(1);
  QStringList listed;
  pickFromPopup(QStringLiteral("SEP-A"), &listed);
  QTest::mouseClick(second->stSelectPhoneID, Qt::LeftButton);
  EXPECT_EQ(listed, (QStringList{QStringLiteral("SEP-A"), QStringLiteral("-"), QStringLiteral("Other...")}));
  EXPECT_EQ(d.FormattedContacts(), QStringLiteral("\"#200\",\"$SEP-A\""));
  EXPECT_TRUE(second->stPhoneID->isVisible());
  EXPECT_EQ(second->stPhoneID->text(), QStringLiteral("SEP-A"));
  QString preset;
  qtvcl::DialogRunner::PushScript([&preset](QDialog* dlg) {
    auto* combo = dlg->findChild<QComboBox*>(QStringLiteral("cbPhoneID"));
    preset = combo->currentText();
    combo->setCurrentText(QStringLiteral("SEP-B"));
    return int(QDialog::Accepted);
  });
  pickFromPopup(QStringLiteral("Other..."), nullptr);
  QTest::mouseClick(second->stPhoneID, Qt::LeftButton);
  EXPECT_EQ(preset, QStringLiteral("SEP-A"));
  EXPECT_EQ(d.FormattedContacts(), QStringLiteral("\"#200\",\"$SEP-B\""));

  // The delete button empties its line; OK takes the rest.
  QTest::mouseClick(first->sbDelete, Qt::LeftButton);
  EXPECT_TRUE(first->pnlEmpty->isVisible());
  EXPECT_FALSE(first->sbDelete->isVisible());
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_EQ(d.result(), int(QDialog::Accepted));
  EXPECT_EQ(d.FormattedContacts(), QStringLiteral("\"$SEP-B\""));

  // An owner without phones goes straight to the device dialog.
  TfrmCallRuleDestination none(nullptr, DB_ID{0, -1}, QString());
  none.show();
  bool asked = false;
  qtvcl::DialogRunner::PushScript([&asked](QDialog* dlg) {
    asked = dlg->objectName() == QStringLiteral("frmCallRuleDevice");
    return int(QDialog::Rejected);
  });
  QTest::mouseClick(none.Line(0)->stSelectPhoneID, Qt::LeftButton);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(none.Line(0)->pnlEmpty->isVisible());

  // The device dialog reads the system's phones when none have been read yet.
  CentralLists().ResidentDevices->Clear();
  TfrmCallRuleDevice device;
  auto* combo = device.findChild<QComboBox*>(QStringLiteral("cbPhoneID"));
  ASSERT_NE(combo, nullptr);
  QStringList offered;
  for (int i = 0; i < combo->count(); ++i) offered << combo->itemText(i);
  EXPECT_EQ(offered, (QStringList{QStringLiteral("SEP-A"), QStringLiteral("SEP-B")}));
}

// On a system in a network group the rules window offers its location filter; moving a rule
// across a rule the filter hides warns, and "All Locations" then shows the order that results.
TEST_F(CallRuleWindows, TheLocationFilterWarnsOfMovesAcrossHiddenRules) {
  KDB_VelmGroups::RegisterVelmGroupsClasses();  // as the program's start-up does
  auto& groups = KDB_VelmGroups::TVelmGroupsModule::Instance();
  std::unique_ptr<KDB_VelmGroups::TVelmGroupLocalData> local(groups.Clone_local());
  ASSERT_NE(local, nullptr);
  local->my_role = KDB_VelmGroups::TVelmGroupRole::VELMGRP_MASTER;
  local->my_id = 1;
  TransactionDescription t{};
  DMC_AdminStartTransaction(&t);
  ASSERT_EQ(t.ValType, trid_VALID);
  groups.QueueForUpdate(t, {local.get()});
  DMC_AdminCommitTransaction();
  TKDBModulesList::Get().RefreshChanged();
  ASSERT_TRUE(QTest::qWaitFor([&] {
    return groups.local() && groups.local()->my_role == KDB_VelmGroups::TVelmGroupRole::VELMGRP_MASTER;
  }, 10000));
  RuleLocationsProvider() = [] {
    return std::vector<TRuleLocation>{{QStringLiteral("Boston"), 7}, {QStringLiteral("Denver"), 8}, {QStringLiteral("Chicago"), 9}};
  };

  const DB_ID owner = id(user);
  auto list = std::make_unique<TVelmAdminCallRuleList>(owner, false, DB_ID{0, 1});
  list->FDoNotLoad = true;
  const struct {
    const char* name;
    int location;  // 0: no location condition
  } made[] = {{"Boston calls", 7}, {"Denver calls", 8}, {"Everywhere", 0}};
  for (const auto& m : made) {
    auto r = std::make_unique<TCallRule>(owner, true);
    r->CallConditions().FillList();
    r->FName = QLatin1String(m.name);
    r->FEnabled = true;
    r->SetNumber(list->Count());
    if (m.location) {
      auto* where = r->CallConditions().GetConditionByClassType<TLocationRule>();
      where->FLocationID = m.location;
      where->FUndefined = false;
      where->SetActive(true);
    }
    list->Add(std::move(r));
  }
  TfrmCallRules w;
  w.SetList(std::move(list));
  w.OwnerID = owner;
  w.OwnerUser = true;
  w.PrepareData();
  w.show();
  QListWidget* rules = w.Rules();
  auto rows = [&] {
    QStringList n;
    for (int row = 0; row < rules->count(); ++row) n << w.RuleOfRow(row)->FName;
    return n;
  };
  auto* locations = w.findChild<QComboBox*>(QStringLiteral("cmLocations"));
  ASSERT_NE(locations, nullptr);
  ASSERT_TRUE(locations->isVisible());
  QStringList offered;
  for (int i = 0; i < locations->count(); ++i) offered << locations->itemText(i);
  EXPECT_EQ(offered, (QStringList{QStringLiteral("All Locations"), QStringLiteral("Boston"), QStringLiteral("Denver"),
                                  QStringLiteral("Chicago")}));

  locations->setCurrentIndex(1);  // Boston: the Denver rule is hidden
  EXPECT_EQ(rows(), (QStringList{QStringLiteral("Boston calls"), QStringLiteral("Everywhere")}));
  rules->setCurrentRow(1);
  const int before = SuppressedMessages().size();
  QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btUp")), Qt::LeftButton);
  ASSERT_EQ(SuppressedMessages().size(), before + 1);
  EXPECT_EQ(SuppressedMessages().back(),
            QStringLiteral("You just changed order of rules that are currently hidden with location filter.\rPlease check "
                           "changes in \"All Locations\" mode!"));
  EXPECT_EQ(rows(), (QStringList{QStringLiteral("Everywhere"), QStringLiteral("Boston calls")}));
  EXPECT_TRUE(w.IsChanged());

  locations->setCurrentIndex(0);
  EXPECT_EQ(rows(), (QStringList{QStringLiteral("Everywhere"), QStringLiteral("Denver calls"), QStringLiteral("Boston calls")}));
  // Neighbours in the rule list move without a warning.
  rules->setCurrentRow(1);
  QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btUp")), Qt::LeftButton);
  EXPECT_EQ(SuppressedMessages().size(), before + 1);
  EXPECT_EQ(rows(), (QStringList{QStringLiteral("Denver calls"), QStringLiteral("Everywhere"), QStringLiteral("Boston calls")}));

  // With the unconditional rule on top, its separator shows only while a row follows it under the
  // chosen location.
  w.List()->Add(CreateUnconditionalRule(owner));
  for (int i = w.List()->Count() - 1; i > 0; --i) w.List()->Exchange(i, i - 1);
  rules->setCurrentRow(1);
  QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("btDelete")), Qt::LeftButton);  // Everywhere
  auto shown = [&] {
    QStringList n;
    for (int row = 0; row < rules->count(); ++row) n << (w.RuleOfRow(row) ? w.RuleOfRow(row)->FName : QStringLiteral("-"));
    return n;
  };
  EXPECT_EQ(shown(), (QStringList{QStringLiteral("Call Forwarding"), QStringLiteral("-"), QStringLiteral("Denver calls"),
                                  QStringLiteral("Boston calls")}));
  locations->setCurrentIndex(3);  // Chicago: no rule of its own
  EXPECT_EQ(shown(), QStringList{QStringLiteral("Call Forwarding")});
  locations->setCurrentIndex(2);  // Denver
  EXPECT_EQ(shown(), (QStringList{QStringLiteral("Call Forwarding"), QStringLiteral("-"), QStringLiteral("Denver calls")}));
}

// The rule list's keys (Insert, Enter, Delete) and pop-up menu, the description without a rule,
// and a rule acting on no answer shown last after Modify while the list keeps its order.
TEST(CallRuleList, KeysMenuAndTheNoAnswerRuleShownLast) {
  RuleLocationsProvider() = [] { return std::vector<TRuleLocation>{}; };
  const DB_ID profile{0, 3};
  auto list = std::make_unique<TVelmAdminCallRuleList>(DB_ID{0, -1}, false, profile);
  list->FDoNotLoad = true;
  for (const char* name : {"First", "Second", "Third"}) {
    auto r = std::make_unique<TCallRule>(profile, false);
    r->CallConditions().FillList();
    r->FName = QLatin1String(name);
    r->FEnabled = true;
    r->SetNumber(list->Count());
    list->Add(std::move(r));
  }
  TCallRuleConditions& first = list->Rules(0).CallConditions();
  first.GetConditionByClassType<TNoAnswerEvent>()->SetActive(true);
  for (int i = 0; i < first.Count(); ++i)
    if (first.GetRule(i)->FActive) first.GetRule(i)->FUndefined = false;
  TfrmCallRules w;
  w.SetList(std::move(list));
  w.OwnerID = profile;
  w.OwnerUser = false;
  w.OwnerName = QStringLiteral("Night");
  w.PrepareData();
  w.resize(500, 400);
  w.show();
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  QListWidget* rules = w.Rules();
  // The list has the keyboard in the active window, as after a click in it.
  auto focusList = [&] {
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    rules->setFocus();
  };
  focusList();
  auto names = [&] {
    QStringList n;
    for (int row = 0; row < rules->count(); ++row) n << (w.RuleOfRow(row) ? w.RuleOfRow(row)->FName : QStringLiteral("-"));
    return n;
  };

  // No rule selected: the description says so.
  rules->setCurrentRow(-1);
  EXPECT_EQ(w.Description()->RowTexts(), QStringList{QStringLiteral("No description available")});

  // Insert opens the editor for a new rule.
  rules->setCurrentRow(1);
  QString proposed;
  whenModal("TfrmCallRulesEditor", [&](QWidget* ed) {
    proposed = static_cast<TfrmCallRulesEditor*>(ed)->NameEdit()->text();
    static_cast<QDialog*>(ed)->reject();
  });
  QTest::keyClick(rules, Qt::Key_Insert);
  EXPECT_EQ(proposed, QStringLiteral("Night rule 4"));

  // Enter modifies: the rule acting on no answer goes to the bottom of the rows only.
  rules->setCurrentRow(0);
  focusList();  // back in the list after the editor
  whenModal("TfrmCallRulesEditor", [](QWidget* ed) {
    QTest::mouseClick(ed->findChild<QPushButton*>(QStringLiteral("btOk")), Qt::LeftButton);
  });
  QTest::keyClick(rules, Qt::Key_Return);
  EXPECT_EQ(names(), (QStringList{QStringLiteral("Second"), QStringLiteral("Third"), QStringLiteral("First")}));
  EXPECT_EQ(rules->currentRow(), 2);
  EXPECT_EQ(w.List()->Rules(0).FName, QStringLiteral("First"));
  EXPECT_TRUE(w.IsChanged());

  // Delete removes the selected rule; the pop-up menu offers the same commands.
  focusList();
  QTest::keyClick(rules, Qt::Key_Delete);
  EXPECT_EQ(names(), (QStringList{QStringLiteral("Second"), QStringLiteral("Third")}));
  EXPECT_TRUE(w.List()->Rules(0).FDeleted);
  rules->setCurrentRow(0);
  QStringList listed;
  pickFromPopup(QStringLiteral("&Delete"), &listed);
  const QRect cell = rules->visualItemRect(rules->item(0));
  QContextMenuEvent menu(QContextMenuEvent::Mouse, cell.center(), rules->viewport()->mapToGlobal(cell.center()));
  QApplication::sendEvent(rules->viewport(), &menu);
  EXPECT_EQ(listed, (QStringList{QStringLiteral("&New..."), QStringLiteral("&Modify..."), QStringLiteral("&Delete"),
                                 QStringLiteral("-"), QStringLiteral("&Up"), QStringLiteral("D&own")}));
  EXPECT_EQ(names(), QStringList{QStringLiteral("Third")});

  // Read only: no menu, no keys.
  w.SetReadOnly(true);
  EXPECT_EQ(rules->contextMenuPolicy(), Qt::NoContextMenu);
  QTest::keyClick(rules, Qt::Key_Delete);
  EXPECT_EQ(names(), QStringList{QStringLiteral("Third")});
}

// A user's rules dialog: deleting the last rule below the unconditional rule takes the separator
// with it (no separator stands alone at the bottom), a new rule brings it back; Help asks for the
// dialog's topic.
TEST(CallRuleList, TheSeparatorGoesWithTheLastRuleBelowItAndHelpIsOffered) {
  HelpProbe main;  // made before the dialog, as the program's main window is
  RuleLocationsProvider() = [] { return std::vector<TRuleLocation>{}; };
  const DB_ID owner{0, 9};
  auto list = std::make_unique<TVelmAdminCallRuleList>(owner, true, DB_ID{0, 1});
  list->FDoNotLoad = true;
  list->Add(CreateUnconditionalRule(owner));
  auto only = std::make_unique<TCallRule>(owner, true);
  only->CallConditions().FillList();
  only->FName = QStringLiteral("Only");
  only->SetNumber(1);
  list->Add(std::move(only));
  TCallRulesMotherForm host;
  TfrmCallRules& w = *host.CallRulesForm();
  w.SetList(std::move(list));
  w.OwnerID = owner;
  w.OwnerUser = true;
  w.OwnerName = QStringLiteral("Carl");
  host.show();
  host.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
  QListWidget* rules = w.Rules();
  auto rows = [&] {
    QStringList n;
    for (int row = 0; row < rules->count(); ++row) n << (w.RuleOfRow(row) ? w.RuleOfRow(row)->FName : QStringLiteral("-"));
    return n;
  };
  ASSERT_EQ(rows(), (QStringList{QStringLiteral("Call Forwarding"), QStringLiteral("-"), QStringLiteral("Only")}));

  rules->setCurrentRow(2);
  rules->setFocus();
  QTest::keyClick(rules, Qt::Key_Delete);
  EXPECT_EQ(rows(), QStringList{QStringLiteral("Call Forwarding")});
  EXPECT_EQ(rules->currentRow(), 0);
  EXPECT_FALSE(w.aDelete->isEnabled());
  EXPECT_FALSE(w.aDown->isEnabled());
  EXPECT_TRUE(host.findChild<QPushButton*>(QStringLiteral("btnOk"))->isEnabled());

  // A new rule stands below the separator again.
  whenModal("TfrmCallRulesEditor", [](QWidget* ed) {
    auto* editor = static_cast<TfrmCallRulesEditor*>(ed);
    TCallRuleConditions* l = editor->ConditionList();
    for (int i = 0; i < l->Count(); ++i) l->GetRule(i)->SetActive(false);
    l->GetConditionByClassType<TBusyEvent>()->SetActive(true);
    editor->NameEdit()->setText(QStringLiteral("Busy"));
    editor->accept();
  });
  rules->setFocus();
  QTest::keyClick(rules, Qt::Key_Insert);
  EXPECT_EQ(rows(), (QStringList{QStringLiteral("Call Forwarding"), QStringLiteral("-"), QStringLiteral("Busy")}));

  auto* help = host.findChild<QPushButton*>(QStringLiteral("btnHelp"));
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->text(), QStringLiteral("Help"));
  QTest::mouseClick(help, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return main.requested.size() == 1; }, 10000));
  EXPECT_TRUE(host.isVisible());
}

// OK of the rules dialog hands the edited list to a profile that had none, without reading the
// system's rules again.
TEST(CallRuleList, OkMakesTheMissingListWithoutReadingIt) {
  RuleLocationsProvider() = [] { return std::vector<TRuleLocation>{}; };
  TVelmUserProfile profile;
  profile.SetProfileId(DB_ID{0, 3});
  profile.SetProfileName(QStringLiteral("Night"));
  ASSERT_EQ(profile.CallRules(), nullptr);
  whenModal("TCallRulesMotherForm", [](QWidget* host) {
    whenModal("TfrmCallRulesEditor", [](QWidget* ed) {
      auto* editor = static_cast<TfrmCallRulesEditor*>(ed);
      TCallRuleConditions* l = editor->ConditionList();
      for (int i = 0; i < l->Count(); ++i) l->GetRule(i)->SetActive(false);
      l->GetConditionByClassType<TNoAnswerEvent>()->SetActive(true);
      l->GetConditionByClassType<TNoAnswerEvent>()->FUndefined = false;
      editor->accept();
    });
    auto* rules = host->findChild<QListWidget*>(QStringLiteral("lbRules"));
    // The list's keys answer only while it has the keyboard: the dialog must be the active window.
    host->activateWindow();
    rules->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rules->hasFocus(); }, 5000));
    QTest::keyClick(rules, Qt::Key_Insert);
    QTest::mouseClick(host->findChild<QPushButton*>(QStringLiteral("btnOk")), Qt::LeftButton);
  });
  ASSERT_TRUE(EditCallRules(nullptr, nullptr, &profile, true, false));
  ASSERT_NE(profile.CallRules(), nullptr);
  ASSERT_EQ(profile.CallRules()->Count(), 1);
  EXPECT_EQ(profile.CallRules()->Rules(0).FName, QStringLiteral("Night rule 1"));
  EXPECT_TRUE(profile.CallRules()->Rules(0).FNew);
  EXPECT_TRUE(profile.CallRules()->FDoNotLoad);
}

// The rule list and the time-out box offer only their own commands: the form's "Close",
// "DefaultButton" and "CancelButton" answer -1 and leave the window open and unchanged.
TEST(CallRuleList, FormCommandsAreNotOffered) {
  RuleLocationsProvider() = [] { return std::vector<TRuleLocation>{}; };
  const DB_ID owner{0, 9};
  auto list = std::make_unique<TVelmAdminCallRuleList>(owner, true, DB_ID{0, 1});
  list->FDoNotLoad = true;
  list->Add(CreateUnconditionalRule(owner));
  TCallRulesMotherForm host;
  host.CallRulesForm()->SetList(std::move(list));
  host.show();
  TfrmCallRuleInputbox box;
  box.Setup(QStringLiteral("No Answer Action"), QStringLiteral("Time out in seconds:"), 0, 60, QStringLiteral("20"));
  box.show();
  const struct {
    QDialog* window;
    const char* name;
  } cases[] = {{&host, "Close"}, {&host, "DefaultButton"}, {&host, "CancelButton"}, {&host, "Help"},
               {&box, "Close"},  {&box, "DefaultButton"},  {&box, "CancelButton"},  {&box, "Cancel"}};
  for (const auto& c : cases) {
    Remote remote(c.window);
    ASSERT_TRUE(remote.ok());
    EXPECT_EQ(remote.command(c.name), -1) << c.window->metaObject()->className() << " " << c.name;
    QCoreApplication::processEvents();
    EXPECT_TRUE(c.window->isVisible()) << c.window->metaObject()->className() << " " << c.name;
    EXPECT_EQ(c.window->result(), 0) << c.window->metaObject()->className() << " " << c.name;
  }
  Remote remote(&box);
  EXPECT_FALSE(remote.set("Value", QStringLiteral("30")));  // only "Timeout" is a field
  EXPECT_EQ(box.findChild<QLineEdit*>(QStringLiteral("edValue"))->text(), QStringLiteral("20"));
}
