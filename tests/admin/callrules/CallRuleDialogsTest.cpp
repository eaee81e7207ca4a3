// The call-rule dialogs offscreen, driven through their UI-test wrappers: the days of the week,
// the numeric input box and the action dialog, with their pictures.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "core/CallRuleDef.h"
#include "core/MessageDlg.h"
#include "forms/callrules/CallRuleDialogs.h"
#include "forms/callrules/CallRuleWrappers.h"
#include "CallRuleWindowsSupport.h"

using namespace callrules_test;

namespace {

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment([] {
  prepareLook();
  RegisterCallRuleWrappers();
}));

QString lastMessage() { return SuppressedMessages().isEmpty() ? QString() : SuppressedMessages().back(); }

TEST(CallRuleDialogs, DaysOfTheWeek) {
  TfrmCallRuleDays d;
  auto* ok = d.findChild<QPushButton*>(QStringLiteral("btOk"));
  ASSERT_NE(ok, nullptr);
  EXPECT_FALSE(ok->isEnabled());  // no day checked
  d.SetDays(TWeekDaysSet{Monday, Friday});
  EXPECT_TRUE(ok->isEnabled());
  auto* sunday = d.findChild<QCheckBox*>(QStringLiteral("CheckBox1"));
  auto* saturday = d.findChild<QCheckBox*>(QStringLiteral("CheckBox7"));
  ASSERT_NE(sunday, nullptr);
  EXPECT_EQ(sunday->text(), QLocale().dayName(7));
  EXPECT_EQ(sunday->property("tag").toInt(), 1);
  EXPECT_EQ(saturday->text(), QLocale().dayName(6));
  EXPECT_TRUE(d.findChild<QCheckBox*>(QStringLiteral("CheckBox2"))->isChecked());
  sunday->setChecked(true);
  EXPECT_EQ(d.Days().Bits(), (1u << Sunday) | (1u << Monday) | (1u << Friday));
  for (int i = 1; i <= 7; ++i) d.findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(i))->setChecked(false);
  EXPECT_FALSE(ok->isEnabled());

  // The schedule editor's entry: OK changes the days, Cancel keeps them.
  TWeekDaysSet days{Tuesday};
  QTimer::singleShot(0, [] {
    auto* dlg = qobject_cast<TfrmCallRuleDays*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    dlg->SetDays(TWeekDaysSet{Saturday, Sunday});
    dlg->accept();
  });
  EXPECT_TRUE(TfrmCallRuleDays::Execute(nullptr, days));
  EXPECT_EQ(days.Bits(), (1u << Saturday) | (1u << Sunday));
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  EXPECT_FALSE(TfrmCallRuleDays::Execute(nullptr, days));
  EXPECT_EQ(days.Bits(), (1u << Saturday) | (1u << Sunday));

  TfrmCallRuleDays shot;
  shot.SetDays(TWeekDaysSet{Monday, Tuesday, Wednsday, Thursday, Friday});
  shot.setFixedSize(220, 260);
  shot.show();
  compareScreen(&shot, QStringLiteral("call-rule-days"));
}

TEST(CallRuleDialogs, InputBoxThroughItsWrapper) {
  TfrmCallRuleInputbox box;
  box.Setup(QStringLiteral("No Answer Action"), QStringLiteral("Time out in seconds:"), 0, 60, QStringLiteral("20"));
  box.show();
  Remote remote(&box);
  ASSERT_TRUE(remote.ok());
  const struct {
    const char* value;
    const char* message;
  } refused[] = {{"61", "The value you entered is out of range!\rAllowed values are within 0..60."},
                 {"", "Invalid numeric value!"}};
  for (const auto& r : refused) {
    const int before = SuppressedMessages().size();
    EXPECT_TRUE(remote.set("Timeout", QLatin1String(r.value)));
    remote.command("OK");
    ASSERT_EQ(SuppressedMessages().size(), before + 1) << r.value;
    EXPECT_EQ(lastMessage(), QLatin1String(r.message));
    EXPECT_TRUE(box.isVisible());
  }
  // Only digits can be typed.
  auto* edit = box.findChild<QLineEdit*>(QStringLiteral("edValue"));
  edit->clear();
  QTest::keyClicks(edit, "4x2");
  EXPECT_EQ(edit->text(), QStringLiteral("42"));
  EXPECT_TRUE(remote.set("Timeout", QStringLiteral("30")));
  remote.command("OK");
  EXPECT_EQ(box.result(), int(QDialog::Accepted));
  EXPECT_EQ(box.Value(), QStringLiteral("30"));

  TfrmCallRuleInputbox shot;
  shot.Setup(QStringLiteral("No Answer Action"), QStringLiteral("Time out in seconds:"), 0, 60, QStringLiteral("20"));
  shot.setFixedSize(260, 120);
  shot.show();
  compareScreen(&shot, QStringLiteral("call-rule-input-box"));
}

std::vector<std::pair<QString, int>> greetings() {
  return {{QStringLiteral("No Greeting"), -3}, {QStringLiteral("System Greeting"), -2},
          {QStringLiteral("Active Greeting"), 0}, {QStringLiteral("Greeting 1"), 1}, {QStringLiteral("Greeting 2"), 2}};
}

TEST(CallRuleDialogs, ActionDialogThroughItsWrapper) {
  TfrmCallRuleAction d(chamAction);
  d.SetGreetings(greetings());
  d.SetActionType(chraForward);
  d.show();
  Remote remote(&d);
  ASSERT_TRUE(remote.ok());
  auto* ok = d.findChild<QPushButton*>(QStringLiteral("btOk"));
  EXPECT_FALSE(ok->isEnabled());  // forward without a destination
  const struct {
    const char* destination;
    bool accepted;
  } destinations[] = {{"555-0100 (x)", false}, {"ann@bad host", false}, {"+1 (555) 0100", true}};
  for (const auto& c : destinations) {
    TfrmCallRuleAction one(chamAction);
    one.show();
    Remote r(&one);
    EXPECT_TRUE(r.set("Forward", QLatin1String(c.destination)));
    r.command("OK");
    EXPECT_EQ(one.result() == QDialog::Accepted, c.accepted) << c.destination;
  }
  EXPECT_EQ(remote.command("PlayGreeting"), -1);
  EXPECT_FALSE(remote.set("Greeting", QStringLiteral("1")));
  EXPECT_EQ(remote.command("ForwardToVM"), 0);
  EXPECT_TRUE(d.findChild<QComboBox*>(QStringLiteral("cbVMForward"))->isEnabled());
  EXPECT_FALSE(d.findChild<QLineEdit*>(QStringLiteral("edDestination"))->isEnabled());
  EXPECT_TRUE(remote.set("ForwardToVMGreeting", QStringLiteral("Greeting 2")));
  EXPECT_EQ(d.ForwardGreeting(), 2);
  d.SetForwardGreeting(9);  // an unknown id selects the active greeting
  EXPECT_EQ(d.ForwardGreeting(), 0);
  d.SetEnableNoRecording(false);
  EXPECT_FALSE(d.findChild<QCheckBox*>(QStringLiteral("chbDisconnectAfterGreeting"))->isEnabled());

  // Reject warns in the rule's own action, not in find me's fallback.
  EXPECT_EQ(remote.command("Reject"), 0);
  int before = SuppressedMessages().size();
  remote.command("OK");
  EXPECT_EQ(d.result(), int(QDialog::Accepted));
  ASSERT_EQ(SuppressedMessages().size(), before + 1);
  EXPECT_TRUE(lastMessage().startsWith(QLatin1String("You are setting up a call handling rule which will reject calls.")));
  TfrmCallRuleAction fallback(chamFindMeIfUnsucc);
  fallback.show();
  EXPECT_FALSE(fallback.findChild<QRadioButton*>(QStringLiteral("rbFindMe"))->isVisible());
  Remote fr(&fallback);
  EXPECT_EQ(fr.command("Reject"), 0);
  before = SuppressedMessages().size();
  fr.command("OK");
  EXPECT_EQ(fallback.result(), int(QDialog::Accepted));
  EXPECT_EQ(SuppressedMessages().size(), before);
  EXPECT_EQ(fallback.ActionType(), chraReject);

  TfrmCallRuleAction shot(chamAction);
  shot.SetGreetings(greetings());
  shot.SetActionType(chraVoiceMail);
  shot.SetForwardGreeting(1);
  shot.setFixedSize(420, 230);
  shot.show();
  compareScreen(&shot, QStringLiteral("call-rule-action"));
}

}  // namespace
