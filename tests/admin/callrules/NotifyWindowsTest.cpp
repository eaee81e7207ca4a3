// The voice-mail notification windows against velmsim (127.0.183.1), through their UI-test
// wrappers: a user's rule made and stored, read back by a second administrator; a refused store
// keeps the window open; the editor's aggregation and media rules; read-only windows; pictures.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include "core/MessageDlg.h"
#include "forms/callrules/CallRuleWrappers.h"
#include "forms/callrules/NotifyDialogs.h"
#include "forms/callrules/NotifyForms.h"
#include "forms/callrules/RuleDescription.h"
#include "forms/callrules/RuleRowDelegate.h"

#include <QComboBox>
#include "sim/Sim_Fixture.h"
#include "../../sim/SimTestSupport.h"
#include "../central/CentralTestSupport.h"
#include "CallRuleWindowsSupport.h"
#include "../core/HelpProbe.h"

using namespace callrules_test;
using namespace central_test;

namespace {

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment([] {
  prepareLook();
  RegisterCallRuleWrappers();
}));

// The simulator is started with this password and SetUp logs in with the same one, so both uses
// must go through this constant.
constexpr const char* kPassword = "Notify-Win-Pw1";

// A modal dialog blocks its caller in a nested event loop, so `fn` has to be armed before the
// action that opens the dialog. The timer then fires inside that loop every 10 ms until the active
// modal window is visible and of class `cls`. The class check lets a wait for an inner dialog and
// one for its host be pending together.
void whenModal(const char* cls, std::function<void(QWidget*)> fn) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, cls, fn] {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible() || !WidgetIsOfClass(w, QLatin1String(cls))) return;
    // Stopped before `fn` runs: `fn` may open a further dialog, whose event loop would otherwise
    // fire this timer again and run `fn` twice. deleteLater rather than delete, because the
    // running lambda and its captured `fn` belong to the timer's connection.
    timer->stop();
    timer->deleteLater();
    fn(w);
  });
  timer->start();
}

// Runs `fn` on the next pop-up menu once it is open.
void whenPopup(std::function<void(QMenu*)> fn) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, fn] {
    // The active pop-up need not be a menu; the cast gives null for another kind of widget and the
    // wait goes on.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu || !menu->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    fn(menu);
  });
  timer->start();
}

// Chooses the menu's item of that text with a click.
void chooseItem(QMenu* menu, const QString& text) {
  // Clicks the item's own rectangle instead of triggering the action, so the menu closes and
  // reports the choice as it does for a user.
  for (QAction* a : menu->actions())
    if (a->text() == text) {
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
      return;
    }
  ADD_FAILURE() << "no menu item " << text.toStdString();
  // Without this the menu would stay open and the code that opened it would not return, so a
  // missing item would hang the test instead of failing it.
  menu->close();
}

// Clicks the text spot of the element's sentence in a description.
void clickSpot(TBaseRuleDescription* frame, const TBaseRuleElement* element, int spot) {
  // repaint() draws at once, where update() would wait for the event loop, so the rows and spot
  // borders are read after the present text was drawn.
  frame->List()->repaint();
  int row = -1;
  // There is no break, so the last row wins when an element takes several rows; -1 remains when
  // the element is not shown at all.
  for (size_t r = 0; r < frame->Rows().size(); ++r)
    if (frame->Rows()[r].Element == element) row = int(r);
  // A failed ASSERT leaves this helper, not the calling test, which goes on without the click;
  // callers therefore check the effect of the click themselves.
  ASSERT_GE(row, 0);
  const TTextSpotInfo& at = element->TextSpots.at(size_t(spot));
  ASSERT_TRUE(at.Clickable);
  ASSERT_GT(at.RightBorder, at.LeftBorder);
  // The vertical middle of the row, with rows of equal height counted from the top: row 2 at
  // height 20 gives 2 * 20 + 10 = 50.
  const int y = row * frame->List()->RowHeight() + frame->List()->RowHeight() / 2;
  QTest::mouseClick(frame->List(), Qt::LeftButton, {}, QPoint((at.LeftBorder + at.RightBorder) / 2, y));
}

TEST(NotifyChecks, DestinationLists) {
  // `result` is the cleaned list when `ok` is true and the error message otherwise. Blanks round
  // entries and one trailing comma are dropped. The number of entries is checked before empty
  // ones: "a,b,,,,,c" splits into seven entries and gets the "too many" message, while "a, ,b" has
  // three and gets the "empty" one.
  const struct {
    const char* text;
    bool email, ok;
    const char* result;
  } cases[] = {
      {"a@example.com, b@example.com,", true, true, "a@example.com,b@example.com"},
      {"  ", true, false, "The E-Mail address is empty"},
      {"a@x.com,b@x.com,c@x.com,d@x.com,e@x.com,f@x.com,g@x.com", true, false,
       "You have entered too many E-Mail addresses.\r\nYou can enter up to 6 comma separated addresses."},
      {"a@x.com, ,b@x.com", true, false, "The E-Mail address is empty"},  // an empty entry between commas
      {"a@x.com,b@x.com,,,,,c@x.com", true, false,
       "You have entered too many E-Mail addresses.\r\nYou can enter up to 6 comma separated addresses."},
      {"100, 200 ,", false, true, "100,200"},
      {"", false, false, "The phone number could not be empty"},
      {"1,2,3,4,5,6,7", false, false,
       "You have entered too many phone numbers.\r\nYou can enter up to 6 comma separated phone numbers."},
  };
  for (const auto& c : cases) {
    // The check functions rewrite `text` in place, so each case needs its own modifiable copy.
    QString text = QLatin1String(c.text), error;
    const bool ok = c.email ? CheckNotifyEMails(text, error) : CheckNotifyPhones(text, error);
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(ok ? text : error, QString::fromUtf8(c.result)) << c.text;
  }
  // For a malformed address the test asks for some message but does not fix its wording.
  QString bad = QStringLiteral("a@example.com,not an address"), error;
  EXPECT_FALSE(CheckNotifyEMails(bad, error));
  EXPECT_FALSE(error.isEmpty());
}

TEST(NotifyDialogs, ValuesInAndOut) {
  TfrmVMNotificationOlderThanDialog older;
  auto* olderOk = older.findChild<QPushButton*>(QStringLiteral("btOk"));
  // With no time set there is nothing to accept, so OK stays disabled until SetTime supplies a
  // value.
  EXPECT_FALSE(olderOk->isEnabled());
  // Days, hours, minutes and seconds all get different non-zero values, 183845 seconds in total,
  // so a unit that is lost or swapped on the way through the dialog changes the result.
  older.SetTime(2 * 86400 + 3 * 3600 + 4 * 60 + 5);
  EXPECT_TRUE(olderOk->isEnabled());
  EXPECT_EQ(older.GetTime(), 2 * 86400 + 3 * 3600 + 4 * 60 + 5);

  TfrmVMNotifyAggregationDialog interval;
  interval.SetInterval(6);
  EXPECT_EQ(interval.GetInterval(), 6);
  interval.SetInterval(5);  // not offered: the choice stays
  EXPECT_EQ(interval.GetInterval(), 6);
  // With nothing chosen in the box the interval reads as 0.
  interval.Interval()->setCurrentIndex(-1);
  EXPECT_EQ(interval.GetInterval(), 0);
  // The date and the seconds are dropped: 1:00:30 comes back as 3600, the seconds from midnight to
  // 1:00. The time-of-day dialog below counts in minutes instead.
  interval.SetStartFrom(QDateTime(QDate(2024, 1, 1), QTime(1, 0, 30)));
  EXPECT_EQ(interval.GetStartFrom(), 3600);

  TfrmNotifyTimeOfDayDialog day;
  day.SetTimeFrom(QDateTime(QDate(2024, 1, 1), QTime(9, 0)));
  day.SetTimeTo(QDateTime(QDate(2024, 1, 1), QTime(9, 0)));
  day.show();
  // Message boxes are collected in this list during the tests; comparing its size before and after
  // proves that accept() raised exactly one.
  const int before = SuppressedMessages().size();
  day.accept();
  ASSERT_EQ(SuppressedMessages().size(), before + 1);
  EXPECT_TRUE(SuppressedMessages().back().startsWith(QLatin1String("The From and To parameters must be set to different values.")));
  // Once From and To differ the same accept() goes through. 17:30 is 17 * 60 + 30 = 1050 minutes
  // after midnight.
  day.SetTimeTo(QDateTime(QDate(2024, 1, 1), QTime(17, 30)));
  day.accept();
  EXPECT_EQ(day.GetTimeTo(), 1050);
  EXPECT_EQ(day.result(), int(QDialog::Accepted));

  TfrmNotifyMsgClassDialog cls;
  EXPECT_FALSE(cls.findChild<QPushButton*>(QStringLiteral("btOk"))->isEnabled());
  cls.SetMessageClass(5);
  EXPECT_EQ(cls.GetMessageClass(), 5);
  EXPECT_TRUE(cls.findChild<QPushButton*>(QStringLiteral("btOk"))->isEnabled());

  // The pictures show the dialogs as the checks above left them, for example the interval box
  // without a choice and the day dialog at 9:00 to 17:30. Changing those checks changes the
  // pictures.
  const struct {
    QWidget* w;
    const char* name;
    QSize size;
  } shots[] = {{&older, "notify-older-than", {240, 190}}, {&interval, "notify-interval", {260, 120}},
               {&day, "notify-time-of-day", {240, 120}}, {&cls, "notify-message-class", {220, 140}}};
  TfrmNotifyMsgFromDialog from;
  from.SetMsgFrom(QStringLiteral("100"));
  TdlgNotifyStatementPause pause;
  pause.SetValue(15);
  for (const auto& sh : shots) {
    // A fixed size keeps the layout from following the platform's size hints, which would make the
    // picture comparison fail.
    sh.w->setFixedSize(sh.size);
    sh.w->show();
    compareScreen(sh.w, QLatin1String(sh.name));
  }
  from.setFixedSize(240, 90);
  from.show();
  compareScreen(&from, QStringLiteral("notify-message-from"));
  pause.setFixedSize(280, 120);
  pause.show();
  compareScreen(&pause, QStringLiteral("notify-pause"));
}

// Each test gets its own simulator with one new user and a logged-in connection. The simulator is
// a member, so it exists before SetUp and is destroyed after TearDown has closed the connection.
class NotifyWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    // The user is created through a different administrator's session, before the login, so the
    // windows under test meet a user their own session did not make.
    user = other_admin(system.sim->datamanager(), Sim_DataManager::kAdd, Sim_DataManager::kUser, user_row("501", "dora"));
    // A failure here keeps the test body from running with the initial id of -1.
    ASSERT_GT(user, 0);
    ASSERT_TRUE(login_to(QStringLiteral("127.0.183.1"), QLatin1String(kPassword)));
  }
  void TearDown() override { disconnect_from_velm(); }
  // Makes one e-mail rule in the editor through its wrapper.
  static void makeRule(QWidget* ed) {
    // The editor is driven by named properties and commands; a command returns 0 when it
    // succeeded. The same steps serve several tests, so the values set here are also the ones the
    // first test expects back from the store.
    Remote e(ed);
    EXPECT_TRUE(e.set("RuleName", QStringLiteral("Office hours")));
    // "1" adds an e-mail statement. It has to come first, because the address and the attachment
    // flag below are set on that statement.
    EXPECT_EQ(e.command("AddNotifyStatement", "1"), 0);
    EXPECT_TRUE(e.set("EmailDestination", QStringLiteral("dora@example.com")));
    EXPECT_TRUE(e.set("EmailAttach", QStringLiteral("1")));
    // Times are given as hours and minutes and read back as minutes after midnight: 8:15:59
    // becomes 8 * 60 + 15 = 495 and 12:00:30 becomes 720.
    EXPECT_TRUE(e.set("TimeOfDay", QStringLiteral("8:15:59,12:00:30")));  // seconds are ignored
    EXPECT_EQ(e.get("TimeOfDay"), QStringLiteral("495,720"));
    EXPECT_TRUE(e.set("TimeOfDay", QStringLiteral("9:00,17:30")));
    EXPECT_EQ(e.get("TimeOfDay"), QStringLiteral("540,1050"));
    // The day set is passed as one number and must come back from the store as the same 62 through
    // GetDaysAsByte().
    EXPECT_TRUE(e.set("DaysOfWeek", QStringLiteral("62")));
    EXPECT_EQ(e.get("NotifyStatementCount"), QStringLiteral("1"));
    // The count can be read but not written, so set() has to report failure.
    EXPECT_FALSE(e.set("NotifyStatementCount", QStringLiteral("3")));
    // Taken before OK, which closes the editor.
    compareScreen(ed, QStringLiteral("notification-rule-editor"));
    EXPECT_EQ(e.command("OK"), 0);
  }
  // The two numbers match the last two parts of the address that SetUp logs in to; change them
  // together.
  Sim_Fixture system{sim_options(183, 1, kPassword)};
  std::int32_t user = -1;
};

TEST_F(NotifyWindows, ARuleMadeInTheWindowsIsStoredAndReadBack) {
  // EditVMNotifications below does not return until its window closes, so the whole session in the
  // window is played from this handler, which has to be armed first.
  whenModal("TfrmVMNotificationBase", [](QWidget* host) {
    Remote h(host);
    // Armed before "New", because that command opens the editor modally and comes back after
    // makeRule has pressed OK.
    whenModal("TfrmNotifyRuleEditor", [](QWidget* ed) {
      compareScreen(ed, QStringLiteral("notification-rule-editor-empty"));
      makeRule(ed);
    });
    h.command("New");
    EXPECT_EQ(h.get("CountRules"), QStringLiteral("1"));
    EXPECT_TRUE(h.tableFind("", "1"));
    EXPECT_FALSE(h.tableFind("", "2"));
    compareScreen(host, QStringLiteral("vm-notifications"));
    EXPECT_EQ(h.command("OK"), 0);
  });
  EditVMNotifications(nullptr, id(user), vmnrot_User, QStringLiteral("VM Notifications"), true);

  // A fresh list filled from the system shows what was really stored, not what the window still
  // holds in memory.
  TNotifyRuleList read;
  read.FUserID = id(user);
  read.FRuleOwner = vmnrot_User;
  read.Velm_GetRules();
  ASSERT_EQ(read.Count(), 1);
  const TNotifyConditionList& l = read.Rules(0).GetNotifyConditions();
  EXPECT_EQ(read.Rules(0).FName, QStringLiteral("Office hours"));
  EXPECT_TRUE(read.Rules(0).FEnabled);
  ASSERT_EQ(l.GetNotifyStatementCount(), 1);
  EXPECT_EQ(l.GetNotifyStatementByIndex(0)->FEMail, QStringLiteral("dora@example.com"));
  EXPECT_EQ(l.GetNotifyStatementByIndex(0)->FAttachMessage, 1);
  // 9:00 was entered, stored as 9 * 60 = 540 minutes.
  EXPECT_EQ(l.GetTimeCond()->FTimeFrom, 540u);
  EXPECT_EQ(l.GetDaysCond()->GetDaysAsByte(), 62);
}

TEST_F(NotifyWindows, ARefusedStoreKeepsTheWindowAndItsEdits) {
  // Shown directly rather than through the blocking EditVMNotifications, so the test can change
  // the simulator between two commands and look at the window afterwards.
  TfrmVMNotificationBase host(nullptr, id(user), vmnrot_User, true);
  host.show();
  Remote h(&host);
  whenModal("TfrmNotifyRuleEditor", [](QWidget* ed) { makeRule(ed); });
  h.command("New");
  // Makes the simulator refuse a store with -5. The refusal is used up by the first OK, as the
  // second OK below succeeds without any further configuration.
  ASSERT_TRUE(system.sim->configure("dm_fail", "-5"));
  h.command("OK");
  EXPECT_TRUE(host.isVisible());
  EXPECT_TRUE(host.VMRulesForm()->IsChanged());
  EXPECT_EQ(host.VMRulesForm()->Rules().Count(), 1);
  // The rule must still count as new after the refusal, since the system does not have it yet and
  // the next OK has to add it.
  EXPECT_TRUE(host.VMRulesForm()->Rules().Rules(0).FNew);
  h.command("OK");
  EXPECT_EQ(host.result(), int(QDialog::Accepted));
  TNotifyRuleList read;
  read.FUserID = id(user);
  read.Velm_GetRules();
  // Exactly one rule: the repeated OK neither lost the rule nor stored it twice.
  EXPECT_EQ(read.Count(), 1);
}

// The window's Help button asks for its topic and leaves the window open.
TEST_F(NotifyWindows, HelpIsOfferedAndKeepsTheWindowOpen) {
  HelpProbe main;  // made before the window, as the program's main window is
  TfrmVMNotificationBase host(nullptr, id(user), vmnrot_User, true);
  host.show();
  auto* help = host.findChild<QPushButton*>(QStringLiteral("btnHelp"));
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->text(), QStringLiteral("Help"));
  QTest::mouseClick(help, Qt::LeftButton);
  // The request is waited for with the event loop running, up to ten seconds, as it need not have
  // arrived when the click returns.
  EXPECT_TRUE(QTest::qWaitFor([&] { return main.requested.size() == 1; }, 10000));
  EXPECT_TRUE(host.isVisible());
}

// The list's pop-up menu (opened with the menu key) offers the five commands and deletes through
// them; "Save Changes" stores without closing, read back from the system after each save.
TEST_F(NotifyWindows, PopupMenuAndSaveChanges) {
  TfrmVMNotificationBase host(nullptr, id(user), vmnrot_User, true);
  host.show();
  Remote h(&host);
  whenModal("TfrmNotifyRuleEditor", [](QWidget* ed) { makeRule(ed); });
  h.command("New");
  TfrmNotifyRules* rules = host.VMRulesForm();
  // Counts the user's rules as the system has them. A new list is used on each call, so nothing
  // from an earlier read is counted.
  auto stored = [this] {
    TNotifyRuleList read;
    read.FUserID = id(user);
    read.FRuleOwner = vmnrot_User;
    read.Velm_GetRules();
    return read.Count();
  };
  // After a save the window has no pending changes but remains open, unlike with OK.
  rules->aSaveChanges->trigger();
  EXPECT_FALSE(rules->IsChanged());
  EXPECT_EQ(stored(), 1);
  EXPECT_TRUE(host.isVisible());

  QListWidget* list = rules->RulesList();
  list->setCurrentRow(0);
  QStringList offered;
  // The pop-up blocks sendEvent below in its own event loop, so this shot is set first and fires
  // while the menu is open. Capturing locals by reference works because sendEvent does not return
  // before the menu has closed.
  QTimer::singleShot(50, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* del = nullptr;
    for (QAction* a : menu->actions()) {
      offered << a->text();
      if (a->text() == QLatin1String("&Delete")) del = a;
    }
    ASSERT_NE(del, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(del).center());
  });
  // A keyboard context-menu event carries its position itself, once in local and once in screen
  // coordinates; both point to the middle of the first rule.
  const QPoint at = list->visualItemRect(list->item(0)).center();
  QContextMenuEvent key(QContextMenuEvent::Keyboard, at, list->viewport()->mapToGlobal(at));
  QApplication::sendEvent(list, &key);
  EXPECT_EQ(offered, (QStringList{QStringLiteral("&New..."), QStringLiteral("&Modify..."), QStringLiteral("&Delete"),
                                  QStringLiteral("&Up"), QStringLiteral("&Down")}));
  // Deleting removes the rule from the window's list alone. The system still has it until the save
  // that follows, hence the change flag here and the count of 0 after that save.
  EXPECT_EQ(list->count(), 0);
  EXPECT_TRUE(rules->IsChanged());
  rules->aSaveChanges->trigger();
  EXPECT_EQ(stored(), 0);
  h.command("Cancel");
}

// The phone-number dialog of a call statement, opened by a click on the statement's number in the
// description, drops typed characters outside digits, blank and "#()*+,-.".
TEST_F(NotifyWindows, PhoneNumbersDialogFiltersTypedCharacters) {
  // The editor is handed pointers to this rule and its conditions, so the rule is declared first
  // and outlives the editor.
  TNotifyRule rule(id(user), true);
  TfrmNotifyRuleEditor editor;
  editor.SetRule(&rule);
  editor.SetConditions(&rule.GetNotifyConditions());
  editor.resize(700, 520);
  editor.show();
  settle(50);
  Remote e(&editor);
  // "2" adds a statement that sends by a phone call, against "1" for e-mail.
  ASSERT_EQ(e.command("AddNotifyStatement", "2"), 0);
  TNotifyStatement* statement = rule.GetNotifyConditions().GetNotifyStatementByIndex(0);
  ASSERT_NE(statement, nullptr);
  auto* frame = editor.findChild<TBaseRuleDescription*>(QStringLiteral("RuleDescFrame"));
  ASSERT_NE(frame, nullptr);
  frame->List()->repaint();
  int row = -1;
  for (size_t r = 0; r < frame->Rows().size(); ++r)
    if (frame->Rows()[r].Element == statement) row = int(r);
  ASSERT_GE(row, 0);
  // Spot 1 of the statement's sentence is its destination, here the phone number. Its borders must
  // span some width, or the click in the middle would hit nothing.
  const TTextSpotInfo& number = statement->TextSpots.at(1);
  ASSERT_TRUE(number.Clickable);
  ASSERT_GT(number.RightBorder, number.LeftBorder);
  QString typed;
  bool seen = false;
  // The editor owns this timer, so it goes away with the editor even when the dialog never opens.
  auto* timer = new QTimer(&editor);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [&, timer] {
    QWidget* d = QApplication::activeModalWidget();
    if (!d || !WidgetIsOfClass(d, QStringLiteral("TfrmNotifyPhoneDialog"))) return;
    timer->stop();
    seen = true;
    auto* edit = d->findChild<QLineEdit*>(QStringLiteral("edPhones"));
    if (edit) {
      edit->clear();
      // Typed key by key, because setText() would put the string in without passing the checks
      // made on typed input. From "12a3#,x7;*" the characters a, x and ; are dropped, which leaves
      // "123#,7*".
      QTest::keyClicks(edit, QStringLiteral("+1 (555) 12a3#,x7;*"));
      typed = edit->text();
    }
    // Outside the `if`, so the dialog closes and the click below returns even when the edit field
    // was not found.
    QTest::keyClick(d, Qt::Key_Escape);
  });
  timer->start();
  const int y = row * frame->List()->RowHeight() + frame->List()->RowHeight() / 2;
  QTest::mouseClick(frame->List(), Qt::LeftButton, {}, QPoint((number.LeftBorder + number.RightBorder) / 2, y));
  // Tells a dialog that never opened apart from one that rejected every character.
  EXPECT_TRUE(seen);
  EXPECT_EQ(typed, QStringLiteral("+1 (555) 123#,7*"));
}

// OK in the editor refuses a rule without a way to send and one with an unfilled value, each with
// its message; Up and Down swap rules; deleting the selected last rule selects the new last one; a
// double click modifies a rule; the order and the change are stored and read back.
TEST_F(NotifyWindows, EditorRefusalsUpAndDeleteOfTheLastRule) {
  TfrmVMNotificationBase host(nullptr, id(user), vmnrot_User, true);
  host.show();
  Remote h(&host);
  QStringList refusals;
  // The editor stays open after each refusal, so one opening serves both refused tries and the
  // final accepted OK, which ends the editor's event loop.
  whenModal("TfrmNotifyRuleEditor", [&refusals](QWidget* ed) {
    Remote e(ed);
    e.command("OK");
    EXPECT_TRUE(ed->isVisible());
    // value() gives an empty string for an index out of range, so if no message was raised the
    // comparison below fails instead of the test crashing.
    refusals << SuppressedMessages().value(SuppressedMessages().size() - 1);
    ASSERT_EQ(e.command("AddNotifyStatement", "1"), 0);  // its address not given yet
    e.command("OK");
    EXPECT_TRUE(ed->isVisible());
    refusals << SuppressedMessages().value(SuppressedMessages().size() - 1);
    EXPECT_TRUE(e.set("RuleName", QStringLiteral("A")));
    EXPECT_TRUE(e.set("EmailDestination", QStringLiteral("a@example.com")));
    e.command("OK");
  });
  h.command("New");
  EXPECT_EQ(refusals, (QStringList{QStringLiteral("Please, specify the way you want to send notification!"),
                                   QStringLiteral("Incomplete Notification Rule specification\rPlease, provide values "
                                                  "for all marked parameters.")}));
  // Three rules are the fewest with which a move in the middle and a deletion at the end can be
  // told apart.
  for (const char* name : {"B", "C"}) {
    whenModal("TfrmNotifyRuleEditor", [name](QWidget* ed) {
      Remote e(ed);
      EXPECT_TRUE(e.set("RuleName", QLatin1String(name)));
      EXPECT_EQ(e.command("AddNotifyStatement", "1"), 0);
      EXPECT_TRUE(e.set("EmailDestination", QStringLiteral("b@example.com")));
      e.command("OK");
    });
    h.command("New");
  }
  TfrmNotifyRules* rules = host.VMRulesForm();
  // Reads the names through the rows, so it checks the order shown and the link from row to rule
  // together.
  auto names = [rules] {
    QStringList out;
    for (int r = 0; r < rules->RulesList()->count(); ++r) out << rules->RuleOfRow(r)->FName;
    return out;
  };
  ASSERT_EQ(names(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
  rules->RulesList()->setCurrentRow(2);
  // C at row 2 changes places with B. The selection follows the moved rule to row 1 rather than
  // staying at row 2.
  QTest::mouseClick(rules->findChild<QPushButton*>(QStringLiteral("btUp")), Qt::LeftButton);
  EXPECT_EQ(names(), (QStringList{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("B")}));
  EXPECT_EQ(rules->RulesList()->currentRow(), 1);
  rules->RulesList()->setCurrentRow(2);
  // Row 2 is gone after B is deleted, so the selection has to fall back to row 1, the new last
  // row.
  QTest::mouseClick(rules->findChild<QPushButton*>(QStringLiteral("btDelete")), Qt::LeftButton);
  EXPECT_EQ(names(), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
  EXPECT_EQ(rules->RulesList()->currentRow(), 1);
  // Down moves the first rule below the second, which is then the last: Down is disabled.
  rules->RulesList()->setCurrentRow(0);
  auto* down = rules->findChild<QPushButton*>(QStringLiteral("btDown"));
  ASSERT_NE(down, nullptr);
  QTest::mouseClick(down, Qt::LeftButton);
  EXPECT_EQ(names(), (QStringList{QStringLiteral("C"), QStringLiteral("A")}));
  EXPECT_EQ(rules->RulesList()->currentRow(), 1);
  EXPECT_FALSE(down->isEnabled());
  // A double click modifies the rule under the mouse in the editor, which shows it.
  QString shown;
  whenModal("TfrmNotifyRuleEditor", [&shown](QWidget* ed) {
    Remote e(ed);
    // Read before the name is overwritten, to prove that the editor opened on the rule under the
    // mouse.
    shown = e.get("RuleName");
    EXPECT_EQ(e.get("EmailDestination"), QStringLiteral("a@example.com"));
    EXPECT_TRUE(e.set("RuleName", QStringLiteral("A2")));
    e.command("OK");
  });
  QListWidget* list = rules->RulesList();
  // After the moves the order is C, A, so row 1 is rule A.
  const QPoint onA = list->visualItemRect(list->item(1)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onA);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, onA);
  EXPECT_EQ(shown, QStringLiteral("A"));
  EXPECT_EQ(names(), (QStringList{QStringLiteral("C"), QStringLiteral("A2")}));
  h.command("OK");
  TNotifyRuleList read;
  read.FUserID = id(user);
  read.FRuleOwner = vmnrot_User;
  read.Velm_GetRules();
  ASSERT_EQ(read.Count(), 2);
  // The order lives in each rule's stored number. Sorting by it makes the check independent of the
  // sequence in which the system returns the rules.
  read.SortByNumber();
  EXPECT_EQ(read.Rules(0).FName, QStringLiteral("C"));
  EXPECT_EQ(read.Rules(1).FName, QStringLiteral("A2"));
  EXPECT_EQ(read.Rules(1).GetNotifyConditions().GetNotifyStatementByIndex(0)->FEMail, QStringLiteral("a@example.com"));
}

// A stored aggregated rule opened with Modify keeps its sentence; a click on the selected
// "aggregated" button keeps the statement; a value edited in the list's own description shows in
// the rule's row at once and is stored.
TEST_F(NotifyWindows, AggregatedRulesKeepTheirValuesAndRowsFollowInPlaceEdits) {
  {
    // This window lives in a block of its own, so the second window below has to load the rule
    // from the system and cannot share any state with it.
    TfrmVMNotificationBase host(nullptr, id(user), vmnrot_User, true);
    host.show();
    Remote h(&host);
    whenModal("TfrmNotifyRuleEditor", [](QWidget* w) {
      // The cast relies on whenModal having matched the window's class name already.
      auto* ed = static_cast<TfrmNotifyRuleEditor*>(w);
      Remote e(ed);
      EXPECT_TRUE(e.set("RuleName", QStringLiteral("Digest")));
      QTest::mouseClick(ed->Aggregated(), Qt::LeftButton);
      ASSERT_TRUE(ed->Conditions()->IsAggregated());
      EXPECT_TRUE(e.set("EmailDestination", QStringLiteral("dora@example.com")));
      EXPECT_TRUE(e.set("EmailAttach", QStringLiteral("1")));
      // Start time and interval in one value: from 8:00, with an interval of 2, which is checked
      // again at the end as FInterval.
      EXPECT_TRUE(e.set("Interval", QStringLiteral("8:00,2")));
      QTest::mouseClick(ed->Aggregated(), Qt::LeftButton);  // already selected
      // Fetched after the second click, so the checks see the statement the conditions hold now,
      // even if the click had put another in its place.
      TNotifyStatement* s = ed->Conditions()->GetNotifyStatementByIndex(0);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->FEMail, QStringLiteral("dora@example.com"));
      EXPECT_EQ(s->FAttachMessage, 1);
      EXPECT_FALSE(s->FUndefined);
      e.command("OK");
      EXPECT_FALSE(ed->isVisible());
    });
    h.command("New");
    // The rule must be stored before the block ends, as the rest of the test starts from what the
    // system returns.
    ASSERT_EQ(h.command("OK"), 0);
  }
  TfrmVMNotificationBase host(nullptr, id(user), vmnrot_User, true);
  host.resize(640, 480);
  host.show();
  TfrmNotifyRules* rules = host.VMRulesForm();
  QListWidget* list = rules->RulesList();
  ASSERT_EQ(list->count(), 1);
  ASSERT_TRUE(rules->RuleOfRow(0)->IsAggregated());
  EXPECT_TRUE(list->item(0)->data(rrSentence).toString().contains(QLatin1String("dora@example.com")));
  QStringList shown;
  whenModal("TfrmNotifyRuleEditor", [&shown](QWidget* w) {
    auto* ed = static_cast<TfrmNotifyRuleEditor*>(w);
    // Copied while the editor is open; the following OK closes it without changes.
    shown = ed->Description()->RowTexts();
    Remote(ed).command("OK");
  });
  const QPoint onRule = list->visualItemRect(list->item(0)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onRule);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, onRule);
  ASSERT_FALSE(shown.isEmpty());
  const QString sentence = shown.join(QLatin1Char('|'));
  EXPECT_TRUE(sentence.contains(QLatin1String("by E-mail at dora@example.com , attach message"))) << sentence.toStdString();
  EXPECT_FALSE(sentence.contains(QLatin1String("Please, specify"))) << sentence.toStdString();
  EXPECT_TRUE(list->item(0)->data(rrSentence).toString().contains(QLatin1String("dora@example.com")));

  // The address changed in the list's description: the row shows it and OK stores it.
  TNotifyStatement* s = rules->RuleOfRow(0)->GetNotifyConditions().GetNotifyStatementByIndex(0);
  ASSERT_NE(s, nullptr);
  whenModal("TfrmNotifyEMailDialog", [](QWidget* d) {
    auto* edit = d->findChild<QLineEdit*>(QStringLiteral("edEmail"));
    ASSERT_NE(edit, nullptr);
    // Selects the old address so that the typed one replaces it instead of being added to it.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("eve@example.com"));
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btOk")), Qt::LeftButton);
  });
  // Spot 1 is the e-mail address. The call returns after the dialog has closed, so the new value
  // can be checked straight away.
  clickSpot(rules->Description(), s, 1);
  EXPECT_EQ(s->FEMail, QStringLiteral("eve@example.com"));
  EXPECT_TRUE(rules->IsChanged());
  EXPECT_TRUE(list->item(0)->data(rrSentence).toString().contains(QLatin1String("eve@example.com")))
      << list->item(0)->data(rrSentence).toString().toStdString();
  // The row carries the sentence twice, under the rrSentence role and as the item's plain text;
  // both must follow the edit.
  EXPECT_TRUE(list->item(0)->text().contains(QLatin1String("eve@example.com")));
  Remote(&host).command("OK");
  TNotifyRuleList read;
  read.FUserID = id(user);
  read.FRuleOwner = vmnrot_User;
  read.Velm_GetRules();
  ASSERT_EQ(read.Count(), 1);
  ASSERT_NE(read.Rules(0).GetNotifyStatement(), nullptr);
  EXPECT_EQ(read.Rules(0).GetNotifyStatement()->FEMail, QStringLiteral("eve@example.com"));
  EXPECT_EQ(read.Rules(0).GetAggregationCondition()->FInterval, 2);
}

// An empty list shows "No Description"; a new rule is proposed as "New rule" and the count plus
// one, is selected only when nothing was, and the list takes the window's focus after New, Modify
// and Delete (the offscreen windows stay inactive once a modal dialog closed); the delete choice shows its warning; the pause menu's "Custom..." asks for the minutes;
// the e-mail dialog's OK refuses seven addresses and stays open.
TEST_F(NotifyWindows, ListSelectionWarningsPauseAndAddressLimit) {
  TfrmVMNotificationBase host(nullptr, id(user), vmnrot_User, true);
  host.resize(640, 480);
  host.show();
  TfrmNotifyRules* rules = host.VMRulesForm();
  QListWidget* list = rules->RulesList();
  EXPECT_EQ(rules->Description()->RowTexts(), QStringList{QStringLiteral("No Description")});
  Remote h(&host);
  QStringList proposals;
  for (const char* name : {"A", "B", "C"}) {
    whenModal("TfrmNotifyRuleEditor", [name, &proposals](QWidget* ed) {
      Remote e(ed);
      // The proposed name is read before it is replaced. With no rules yet it is "New rule1", and
      // with two already present "New rule3".
      proposals << e.get("RuleName");
      EXPECT_TRUE(e.set("RuleName", QLatin1String(name)));
      EXPECT_EQ(e.command("AddNotifyStatement", "1"), 0);
      EXPECT_TRUE(e.set("EmailDestination", QStringLiteral("a@example.com")));
      e.command("OK");
    });
    QTest::mouseClick(rules->findChild<QPushButton*>(QStringLiteral("btNew")), Qt::LeftButton);
    EXPECT_EQ(list->currentRow(), 0) << name;  // the first rule; the later ones leave it selected
    // The window's own focus widget is asked, because QApplication::focusWidget() gives null while
    // no window is active.
    EXPECT_EQ(host.focusWidget(), list) << name;
  }
  EXPECT_EQ(proposals, (QStringList{QStringLiteral("New rule1"), QStringLiteral("New rule2"), QStringLiteral("New rule3")}));
  EXPECT_NE(rules->Description()->RowTexts(), QStringList{QStringLiteral("No Description")});
  // Cancel has to leave the three rules as they are, while the proposal already counts on to "New
  // rule4".
  whenModal("TfrmNotifyRuleEditor", [&proposals](QWidget* ed) {
    proposals << Remote(ed).get("RuleName");
    Remote(ed).command("Cancel");
  });
  QTest::mouseClick(rules->findChild<QPushButton*>(QStringLiteral("btNew")), Qt::LeftButton);
  EXPECT_EQ(proposals.value(3), QStringLiteral("New rule4"));
  EXPECT_EQ(list->count(), 3);

  // Modify and Delete leave the focus in the list.
  list->setCurrentRow(1);
  whenModal("TfrmNotifyRuleEditor", [](QWidget* ed) { Remote(ed).command("OK"); });
  QTest::mouseClick(rules->findChild<QPushButton*>(QStringLiteral("btEdit")), Qt::LeftButton);
  EXPECT_EQ(list->currentRow(), 1);
  EXPECT_EQ(host.focusWidget(), list);
  // Deletes the middle rule that Modify has just left selected, so two rules remain and the first
  // can be selected below.
  QTest::mouseClick(rules->findChild<QPushButton*>(QStringLiteral("btDelete")), Qt::LeftButton);
  EXPECT_EQ(list->count(), 2);
  EXPECT_EQ(host.focusWidget(), list);

  // The post-processing value chosen in the list's description: "Delete" shows the warning.
  list->setCurrentRow(0);
  TVMPostProcessingAction* pp = rules->RuleOfRow(0)->GetVMPostProcessingAction();
  ASSERT_NE(pp, nullptr);
  EXPECT_FALSE(rules->Description()->DelWarnShown());
  // 2 first and then 1: the warning starts hidden, must appear with the delete choice and must go
  // away again with the other one.
  for (const int value : {2, 1}) {
    whenPopup([value](QMenu* menu) { chooseItem(menu, VMPostProcTypeStr(value)); });
    clickSpot(rules->Description(), pp, 1);
    EXPECT_EQ(pp->FPostProc, value);
    EXPECT_EQ(rules->Description()->DelWarnShown(), value == 2);
  }

  // In the editor: the pause menu of an e-mail statement, then its "Custom..." choice.
  TNotifyRule rule(id(user), true);
  TfrmNotifyRuleEditor editor;
  editor.SetRule(&rule);
  editor.SetConditions(&rule.GetNotifyConditions());
  editor.resize(700, 520);
  editor.show();
  settle(50);
  ASSERT_EQ(Remote(&editor).command("AddNotifyStatement", "1"), 0);
  TNotifyStatement* s = rule.GetNotifyStatement();
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->FActive);
  QStringList offered;
  int separators = 0;
  // Armed before the menu handler, because choosing "Custom..." there opens this dialog at once.
  // The order is click on the spot, menu, then dialog, and clickSpot returns after all of it.
  whenModal("TdlgNotifyStatementPause", [](QWidget* d) {
    auto* value = d->findChild<QSpinBox*>(QStringLiteral("seValue"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->minimum(), 1);
    EXPECT_EQ(value->maximum(), 240);
    // 15 lies within the allowed 1 to 240 minutes and comes back below both as FPause and in the
    // sentence.
    value->setValue(15);
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btOk")), Qt::LeftButton);
  });
  whenPopup([&](QMenu* menu) {
    for (QAction* a : menu->actions()) {
      // Separators are actions too and have no text to compare, so they are counted apart from the
      // choices.
      if (a->isSeparator()) ++separators;
      else offered << a->text();
    }
    chooseItem(menu, QStringLiteral("Custom..."));
  });
  clickSpot(editor.Description(), s, 5);
  EXPECT_EQ(offered, PauseOptionNames() << QStringLiteral("Custom..."));
  EXPECT_EQ(separators, 1);
  EXPECT_EQ(s->FPause, 15);
  // simplified() reduces each run of blanks to one, so the check does not depend on the spacing
  // between the parts of the sentence.
  EXPECT_TRUE(s->GetFormattedCondition().simplified().contains(QLatin1String("pause for 15 minutes")))
      << s->GetFormattedCondition().toStdString();

  // The address dialog's OK runs its check: seven addresses are refused and the dialog stays.
  bool stayed = false;
  QString refusal;
  whenModal("TfrmNotifyEMailDialog", [&](QWidget* d) {
    auto* edit = d->findChild<QLineEdit*>(QStringLiteral("edEmail"));
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, QStringLiteral("a@x.com,b@x.com,c@x.com,d@x.com,e@x.com,f@x.com,g@x.com"));
    const int before = SuppressedMessages().size();
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btOk")), Qt::LeftButton);
    // Taken only when OK raised exactly one message, so an older message cannot pass for the
    // refusal.
    if (SuppressedMessages().size() == before + 1) refusal = SuppressedMessages().back();
    stayed = d->isVisible();
    // The refused dialog is still open; Escape ends it, and the statement's address must then
    // still be empty.
    QTest::keyClick(d, Qt::Key_Escape);
  });
  clickSpot(editor.Description(), s, 1);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(refusal, QStringLiteral("You have entered too many E-Mail addresses.\r\nYou can enter up to 6 comma separated addresses."));
  EXPECT_TRUE(s->FEMail.isEmpty());
}

TEST_F(NotifyWindows, AggregationMediaAndReadOnly) {
  TNotifyRule rule(id(user), true);
  TfrmNotifyRuleEditor editor;
  editor.SetRule(&rule);
  editor.SetConditions(&rule.GetNotifyConditions());
  editor.show();
  settle(50);
  Remote e(&editor);
  EXPECT_EQ(e.command("AddNotifyStatement", "1"), 0);
  // The pause is set before aggregating, so that its part of the sentence has something to lose.
  EXPECT_TRUE(e.set("EmailPause", QStringLiteral("5")));
  EXPECT_EQ(e.command("AddNotifyStatement", "2"), 0);
  EXPECT_EQ(e.get("NotifyStatementCount"), QStringLiteral("2"));
  // Aggregation allows a single e-mail statement: of the two present the call is dropped, and the
  // entry for adding another statement becomes inactive until "EachTime" is chosen.
  EXPECT_EQ(e.command("Aggregate"), 0);
  TNotifyConditionList& l = rule.GetNotifyConditions();
  EXPECT_EQ(l.GetNotifyStatementCount(), 1);
  EXPECT_EQ(l.GetNotifyStatementByIndex(0)->FTransport, int(vmnt_email));
  EXPECT_FALSE(l.GetNotifyStatementByIndex(0)->TextSpots.at(4).Visible);  // no pause part
  EXPECT_FALSE(l.GetAddStatement()->FActive);
  EXPECT_EQ(e.command("EachTime"), 0);
  EXPECT_TRUE(l.GetAddStatement()->FActive);

  // Fax as media disables and unticks the message class.
  int classRow = -1;
  // The row is looked up by its text, so the test does not depend on the order of the conditions.
  for (int r = 0; r < editor.ConditionsList()->count(); ++r)
    if (editor.ConditionsList()->item(r)->text() == QLatin1String("Message class")) classRow = r;
  ASSERT_GE(classRow, 0);
  // The command takes the row number as text. The temporary byte array lives until the end of the
  // whole expression, so the pointer stays valid during the call.
  EXPECT_EQ(e.command("CheckCondition", QByteArray::number(classRow).constData()), 0);
  EXPECT_TRUE(l.GetClassCond()->FActive);
  // "2" selects fax. The class condition was ticked just before, so the change to inactive comes
  // from this line.
  EXPECT_TRUE(e.set("MessageMedia", QStringLiteral("2")));
  EXPECT_FALSE(l.GetClassCond()->FActive);
  EXPECT_FALSE(editor.ConditionsList()->item(classRow)->flags() & Qt::ItemIsEnabled);

  // The last argument, true in the other tests, decides whether the rules can be changed. With
  // false OK is disabled and the panel on the right is hidden, while the description stays
  // readable under a title that says so.
  TfrmVMNotificationBase readOnly(nullptr, id(user), vmnrot_User, false);
  readOnly.show();
  EXPECT_FALSE(readOnly.findChild<QPushButton*>(QStringLiteral("btOK"))->isEnabled());
  EXPECT_FALSE(readOnly.findChild<QWidget*>(QStringLiteral("pnRight"))->isVisible());
  EXPECT_EQ(readOnly.VMRulesForm()->Description()->Title(), QStringLiteral("Rule description (read only):"));
}

}  // namespace
