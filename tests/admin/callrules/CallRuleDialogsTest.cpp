// The call-rule dialogs offscreen, driven through their UI-test wrappers: the days of the week,
// the numeric input box and the action dialog, with their pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QMenu>

#include "core/CallRuleDef.h"
#include "core/MessageDlg.h"
#include "forms/callrules/CallRuleDialogs.h"
#include "forms/callrules/CallRuleValueDialogs.h"
#include "forms/callrules/DestinationDialogs.h"
#include "qtvcl/DialogRunner.h"
#include "forms/callrules/RuleDescription.h"

#include <QDialogButtonBox>
#include "kdb/modules/CallRouting.h"

#include <QDateEdit>
#include <QListWidget>
#include <QTimeEdit>
#include "forms/callrules/CallRuleWrappers.h"
#include "CallRuleWindowsSupport.h"

using namespace callrules_test;

namespace {

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment([] {
  // This initialiser runs before main, so the set-up work is not done here but handed to the
  // environment as a lambda.
  prepareLook();
  RegisterCallRuleWrappers();
}));

// back() must not be called on an empty list, hence the test for emptiness. The result may also be
// an old message, so callers first compare the message count before and after the step they check.
QString lastMessage() { return SuppressedMessages().isEmpty() ? QString() : SuppressedMessages().back(); }

TEST(CallRuleDialogs, DaysOfTheWeek) {
  // The dialog is never shown in this first part; isEnabled and isChecked give the right answer
  // without that.
  TfrmCallRuleDays d;
  auto* ok = d.findChild<QPushButton*>(QStringLiteral("btOk"));
  ASSERT_NE(ok, nullptr);
  EXPECT_FALSE(ok->isEnabled());  // no day checked
  d.SetDays(TWeekDaysSet{Monday, Friday});
  EXPECT_TRUE(ok->isEnabled());
  auto* sunday = d.findChild<QCheckBox*>(QStringLiteral("CheckBox1"));
  auto* saturday = d.findChild<QCheckBox*>(QStringLiteral("CheckBox7"));
  ASSERT_NE(sunday, nullptr);
  // The boxes count from Sunday, while QLocale::dayName counts Monday as 1 and Sunday as 7. So
  // CheckBox1 must read dayName(7) and CheckBox7 dayName(6), while the tag keeps the box's own
  // number, 1 for Sunday.
  EXPECT_EQ(sunday->text(), QLocale().dayName(7));
  EXPECT_EQ(sunday->property("tag").toInt(), 1);
  EXPECT_EQ(saturday->text(), QLocale().dayName(6));
  EXPECT_TRUE(d.findChild<QCheckBox*>(QStringLiteral("CheckBox2"))->isChecked());
  sunday->setChecked(true);
  // Bits() holds one bit per day, at the position of the day's enumerator. Monday and Friday are
  // still set from SetDays above, and checking the box adds Sunday to them.
  EXPECT_EQ(d.Days().Bits(), (1u << Sunday) | (1u << Monday) | (1u << Friday));
  for (int i = 1; i <= 7; ++i) d.findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(i))->setChecked(false);
  EXPECT_FALSE(ok->isEnabled());

  // The schedule editor's entry: OK changes the days, Cancel keeps them.
  TWeekDaysSet days{Tuesday};
  // Execute blocks in its own event loop until the dialog closes, so the step that answers the
  // dialog has to be queued first. The timer then fires inside that loop. A failed ASSERT here
  // leaves only the lambda, not the test.
  QTimer::singleShot(0, [] {
    auto* dlg = qobject_cast<TfrmCallRuleDays*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    // Sets a choice without Tuesday, so the result shows that OK replaces the caller's set instead
    // of adding to it.
    dlg->SetDays(TWeekDaysSet{Saturday, Sunday});
    dlg->accept();
  });
  EXPECT_TRUE(TfrmCallRuleDays::Execute(nullptr, days));
  EXPECT_EQ(days.Bits(), (1u << Saturday) | (1u << Sunday));
  // Closing a QDialog rejects it. The days must then still be those the accepted run before left,
  // Saturday and Sunday.
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  EXPECT_FALSE(TfrmCallRuleDays::Execute(nullptr, days));
  EXPECT_EQ(days.Bits(), (1u << Saturday) | (1u << Sunday));

  // The picture comes from a fresh dialog of a fixed size, so the steps above and the natural size
  // of the layout have no part in it.
  TfrmCallRuleDays shot;
  shot.SetDays(TWeekDaysSet{Monday, Tuesday, Wednsday, Thursday, Friday});
  shot.setFixedSize(220, 260);
  shot.show();
  compareScreen(&shot, QStringLiteral("call-rule-days"));
}

TEST(CallRuleDialogs, InputBoxThroughItsWrapper) {
  TfrmCallRuleInputbox box;
  // The two numbers are the limits of the accepted range, both of which the refusal message below
  // names; the last argument is the text the box starts with.
  box.Setup(QStringLiteral("No Answer Action"), QStringLiteral("Time out in seconds:"), 0, 60, QStringLiteral("20"));
  box.show();
  Remote remote(&box);
  ASSERT_TRUE(remote.ok());
  // 61 is the first value above the upper limit. An empty text is no number at all and must get
  // its own message, not the one about the range.
  const struct {
    const char* value;
    const char* message;
  } refused[] = {{"61", "The value you entered is out of range!\rAllowed values are within 0..60."},
                 {"", "Invalid numeric value!"}};
  for (const auto& r : refused) {
    // The count is taken anew for each row, so one refused OK must bring exactly one message.
    // Without it, the text left by the row before could pass for a new one.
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
  // Sent key by key, so the edit can drop single characters: 4 stays, x is dropped, 2 stays, which
  // gives 42.
  QTest::keyClicks(edit, "4x2");
  EXPECT_EQ(edit->text(), QStringLiteral("42"));
  // The same box has refused twice by now; a good value must still get through, so a refusal may
  // leave nothing behind that blocks OK.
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

// Pairs of the text shown and the greeting's id. The ids are not list positions: "Active Greeting"
// is third but has id 0, so a mix-up of index and id shows in the tests that use this list.
std::vector<std::pair<QString, int>> greetings() {
  return {{QStringLiteral("No Greeting"), -3}, {QStringLiteral("System Greeting"), -2},
          {QStringLiteral("Active Greeting"), 0}, {QStringLiteral("Greeting 1"), 1}, {QStringLiteral("Greeting 2"), 2}};
}

TEST(CallRuleDialogs, ActionDialogThroughItsWrapper) {
  TfrmCallRuleAction d(chamAction);
  d.SetGreetings(greetings());
  // The type is set without a destination, which is the state in which OK has to be disabled.
  d.SetActionType(chraForward);
  d.show();
  Remote remote(&d);
  ASSERT_TRUE(remote.ok());
  auto* ok = d.findChild<QPushButton*>(QStringLiteral("btOk"));
  EXPECT_FALSE(ok->isEnabled());  // forward without a destination
  // A phone number may hold a plus sign, spaces and brackets, but not the letter x. A user ID may
  // hold neither a space nor a quote.
  const struct {
    const char* destination;
    bool accepted;
  } destinations[] = {{"555-0100 (x)", false}, {"ann@bad host", false}, {"+1 (555) 0100", true},
                      {"a\"b@example.com", false}};
  // Each row gets its own dialog, because result() of an accepted dialog would otherwise carry
  // over to the next row.
  for (const auto& c : destinations) {
    TfrmCallRuleAction one(chamAction);
    one.show();
    Remote r(&one);
    EXPECT_TRUE(r.set("Forward", QLatin1String(c.destination)));
    r.command("OK");
    // Comparing two booleans lets one line cover both outcomes: a refused destination must leave
    // the result at something other than Accepted.
    EXPECT_EQ(one.result() == QDialog::Accepted, c.accepted) << c.destination;
  }
  // In this test command answers -1 for a command the dialog does not carry out and 0 for one it
  // does, as with ForwardToVM and Reject below.
  EXPECT_EQ(remote.command("PlayGreeting"), -1);
  EXPECT_FALSE(remote.set("Greeting", QStringLiteral("1")));
  // Choosing the voice mail forward moves the input from one editor to the other: its combo box
  // becomes enabled and the destination edit disabled.
  EXPECT_EQ(remote.command("ForwardToVM"), 0);
  EXPECT_TRUE(d.findChild<QComboBox*>(QStringLiteral("cbVMForward"))->isEnabled());
  EXPECT_FALSE(d.findChild<QLineEdit*>(QStringLiteral("edDestination"))->isEnabled());
  // The wrapper takes the greeting by its shown text, while ForwardGreeting returns the id from
  // the pair, here 2.
  EXPECT_TRUE(remote.set("ForwardToVMGreeting", QStringLiteral("Greeting 2")));
  EXPECT_EQ(d.ForwardGreeting(), 2);
  // A greeting the list does not hold is not taken: false, and the choice stays.
  EXPECT_FALSE(remote.set("ForwardToVMGreeting", QStringLiteral("No such greeting")));
  EXPECT_EQ(d.ForwardGreeting(), 2);
  d.SetForwardGreeting(9);  // an unknown id selects the active greeting
  EXPECT_EQ(d.ForwardGreeting(), 0);
  d.SetEnableNoRecording(false);
  EXPECT_FALSE(d.findChild<QCheckBox*>(QStringLiteral("chbDisconnectAfterGreeting"))->isEnabled());

  // Reject warns in the rule's own action, not in find me's fallback.
  EXPECT_EQ(remote.command("Reject"), 0);
  // Counted right before OK, so that messages from the steps above do not matter. The warning only
  // informs: the dialog is accepted all the same.
  int before = SuppressedMessages().size();
  remote.command("OK");
  EXPECT_EQ(d.result(), int(QDialog::Accepted));
  ASSERT_EQ(SuppressedMessages().size(), before + 1);
  EXPECT_TRUE(lastMessage().startsWith(QLatin1String("You are setting up a call handling rule which will reject calls.")));
  TfrmCallRuleAction fallback(chamFindMeIfUnsucc);
  fallback.show();
  // isVisible is false for any child of a window that is not shown. The dialog therefore has to be
  // shown first, or this check would pass without proving anything.
  EXPECT_FALSE(fallback.findChild<QRadioButton*>(QStringLiteral("rbFindMe"))->isVisible());
  Remote fr(&fallback);
  EXPECT_EQ(fr.command("Reject"), 0);
  before = SuppressedMessages().size();
  fr.command("OK");
  EXPECT_EQ(fallback.result(), int(QDialog::Accepted));
  // The same command and the same OK as above, but in this mode the count must not move, so the
  // warning depends on the mode given to the constructor.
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

TEST(CallRuleValueDialogs, CallerEntriesAndTheirList) {
  TfrmCallRuleFrom list;
  list.show();
  auto* ok = list.findChild<QPushButton*>(QStringLiteral("btOk"));
  EXPECT_FALSE(ok->isEnabled());  // no entry yet
  // Add with Any Internal Source stores the word Internal; editing it shows that choice.
  list.RunEntryDialog = [](TfrmCallFromSource& d) {
    d.findChild<QRadioButton*>(QStringLiteral("rbInternal"))->setChecked(true);
    d.accept();
    return d.result();
  };
  list.Add();
  EXPECT_EQ(list.Entries(), QStringList{QStringLiteral("Internal")});
  EXPECT_TRUE(ok->isEnabled());
  // The checks inside see the dialog as Modify filled it from the stored word, before the callback
  // changes anything. With Internal chosen there is no number to type, so its edit is disabled.
  list.RunEntryDialog = [](TfrmCallFromSource& d) {
    EXPECT_TRUE(d.findChild<QRadioButton*>(QStringLiteral("rbInternal"))->isChecked());
    EXPECT_FALSE(d.Number()->isEnabled());
    d.findChild<QRadioButton*>(QStringLiteral("rbPhone"))->setChecked(true);
    d.Number()->setText(QStringLiteral("100"));
    d.accept();
    return d.result();
  };
  // No row is picked between Add and Modify: the entry just added is the one that is edited.
  list.Modify();
  // The stored text carries the kind of caller: a phone number gets a leading "#", while the word
  // Internal and a user ID stand as they are.
  EXPECT_EQ(list.Entries(), QStringList{QStringLiteral("#100")});
  EXPECT_EQ(list.List()->item(0)->text(), QStringLiteral("100"));  // shown without its "#"

  // The entry dialog's checks keep it open; quotes and commas cannot be typed.
  TfrmCallFromSource entry;
  entry.setFixedSize(300, 170);
  entry.show();
  compareScreen(&entry, QStringLiteral("call-from-source"));
  // Of the six keys typed, the double quote, the comma and the apostrophe are dropped, which
  // leaves 1, 0 and 0.
  QTest::keyClicks(entry.Number(), "1\"0,0'");
  EXPECT_EQ(entry.Number()->text(), QStringLiteral("100"));
  // setText does not go through the keyboard, so it can bring in a text that only the check in
  // accept will stop.
  entry.Number()->setText(QStringLiteral("1a"));
  int before = SuppressedMessages().size();
  entry.accept();
  ASSERT_EQ(SuppressedMessages().size(), before + 1);
  EXPECT_EQ(lastMessage(), QStringLiteral("\"1a\" is invalid Phone Number or User ID"));
  EXPECT_NE(entry.result(), int(QDialog::Accepted));
  // A number from the address book is checked as well: a comma would split the entry in two.
  SetSelectContactFunc([](QWidget*, QString& contact) {
    // Stands in for the address book: the chosen contact goes back through the reference, and true
    // says that one was chosen.
    contact = QStringLiteral("555,1234");
    return true;
  });
  QTest::mouseClick(entry.findChild<QPushButton*>(QStringLiteral("btPhoneBook")), Qt::LeftButton);
  // The function is set for the whole program, not for this dialog, so it is taken out again as
  // soon as the click has used it.
  SetSelectContactFunc(nullptr);
  EXPECT_EQ(entry.Number()->text(), QStringLiteral("555,1234"));
  before = SuppressedMessages().size();
  // Clicks the button instead of calling accept, so the path from OK to the check is covered too.
  QTest::mouseClick(entry.findChild<QPushButton*>(QStringLiteral("btOk")), Qt::LeftButton);
  ASSERT_EQ(SuppressedMessages().size(), before + 1);
  EXPECT_EQ(lastMessage(), QStringLiteral("\"555,1234\" is invalid Phone Number or User ID"));
  EXPECT_TRUE(entry.isVisible());
  // The dialog works out the kind of contact from the text: this one is a user ID and is therefore
  // stored without "#".
  entry.Number()->setText(QStringLiteral("ann@example.com"));
  entry.accept();
  EXPECT_EQ(entry.Entry(), QStringLiteral("ann@example.com"));
  EXPECT_EQ(entry.ContactType(), ctUserID);
  // Removing the last entry must also disable OK again, the same state as before the first Add.
  list.Delete();
  EXPECT_TRUE(list.Entries().isEmpty());
  EXPECT_FALSE(ok->isEnabled());

  // The list's pop-up menu: a right click selects the row under the mouse and offers the three
  // commands; Delete from it removes that row. Phone numbers and other callers differ in picture.
  TfrmCallRuleFrom menuList;
  menuList.SetEntries({QStringLiteral("#100"), QStringLiteral("ann@example.com"), QStringLiteral("Internal")});
  menuList.show();
  QListWidget* rows = menuList.List();
  EXPECT_EQ(rows->contextMenuPolicy(), Qt::CustomContextMenu);
  // QIcon has no comparison of its own, so both icons are drawn at 16 by 16 and their pixels
  // compared.
  EXPECT_NE(rows->item(0)->icon().pixmap(16, 16).toImage(), rows->item(1)->icon().pixmap(16, 16).toImage());
  EXPECT_EQ(rows->item(1)->icon().pixmap(16, 16).toImage(), rows->item(2)->icon().pixmap(16, 16).toImage());
  QStringList offered;
  // The menu holds the event loop until it closes, so the step that reads and answers it is queued
  // before the right click. Capturing offered by reference works because the lambda runs while
  // sendEvent below is still on the stack.
  QTimer::singleShot(0, [&offered] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction* a : menu->actions()) {
      offered << a->text();
      // Return triggers the menu's active action, so Delete has to be made active before the key
      // is sent.
      if (a->text() == QLatin1String("&Delete")) menu->setActiveAction(a);
    }
    QTest::keyClick(menu, Qt::Key_Return);
  });
  // visualItemRect gives viewport coordinates. The event must therefore go to the viewport and not
  // to the list, and the menu's screen position is mapped from the viewport as well.
  const QPoint onSecond = rows->visualItemRect(rows->item(1)).center();
  QContextMenuEvent right(QContextMenuEvent::Mouse, onSecond, rows->viewport()->mapToGlobal(onSecond));
  QCoreApplication::sendEvent(rows->viewport(), &right);
  EXPECT_EQ(offered, (QStringList{QStringLiteral("&Add..."), QStringLiteral("&Modify..."), QStringLiteral("&Delete")}));
  // No row was selected beforehand. That the second entry is the one missing shows that the right
  // click itself chose the row Delete worked on.
  EXPECT_EQ(menuList.Entries(), (QStringList{QStringLiteral("#100"), QStringLiteral("Internal")}));

  TfrmCallRuleFrom shot;
  shot.SetEntries({QStringLiteral("#100"), QStringLiteral("ann@example.com"), QStringLiteral("External")});
  shot.setFixedSize(360, 200);
  shot.show();
  compareScreen(&shot, QStringLiteral("call-rule-from"));
}

TEST(CallRuleValueDialogs, DateSpanAndTimeFrames) {
  // The dialog works on the caller's list through this pointer. Declaring the list before the
  // dialog keeps it alive until the dialog is destroyed.
  TDateSpanList spans;
  TfrmCallRuleDateSpan d;
  d.SetList(&spans);
  ASSERT_EQ(spans.Count(), 1);  // an empty list gets one span of today
  d.show();
  // 10 March lies after 1 March, so accept must refuse the span.
  d.From()->setDate(QDate(2024, 3, 10));
  d.To()->setDate(QDate(2024, 3, 1));
  int before = SuppressedMessages().size();
  d.accept();
  ASSERT_EQ(SuppressedMessages().size(), before + 1);
  EXPECT_EQ(lastMessage(), QStringLiteral("The \"date from\" can not be later than the \"date to\"!"));
  // Without an end date there is nothing to compare, so the same two dates that were refused above
  // now pass.
  d.ToBox()->setChecked(false);
  d.accept();
  EXPECT_EQ(d.result(), int(QDialog::Accepted));
  EXPECT_FALSE(spans.Items[0].FToChecked);
  EXPECT_EQ(spans.Items[0].FDateFrom.date(), QDate(2024, 3, 10));
  // The end date is already off. Switching off the start as well leaves a span without any limit,
  // which OK must not allow.
  d.FromBox()->setChecked(false);
  EXPECT_FALSE(d.findChild<QPushButton*>(QStringLiteral("btOk"))->isEnabled());
  TDateSpanList shotSpans;
  shotSpans.Items = {{QDateTime(QDate(2024, 12, 20), QTime(0, 0)), QDateTime(QDate(2025, 1, 5), QTime(0, 0)), true, true}};
  TfrmCallRuleDateSpan spanShot;
  spanShot.SetList(&shotSpans);
  spanShot.setFixedSize(280, 120);
  spanShot.show();
  compareScreen(&spanShot, QStringLiteral("call-rule-date-span"));

  TTimeFrameList frames;
  TfrmCallRuleTimeFrame t;
  // An empty list still shows one frame, and Less is disabled there because one is the fewest.
  t.SetList(&frames);
  t.show();
  EXPECT_EQ(t.VisibleFrames(), 1);
  EXPECT_FALSE(t.Less()->isEnabled());
  // There are three panels in all: two clicks go from 1 to 2 to 3, where More has to be disabled.
  t.More()->click();
  t.More()->click();
  EXPECT_EQ(t.VisibleFrames(), 3);
  EXPECT_FALSE(t.More()->isEnabled());
  t.Less()->click();
  // Panels count from 0, so after Less this is the second and last of the two still shown. 18:00
  // to 8:00 is refused, as a frame may not run past midnight.
  t.FromEdit(1)->setTime(QTime(18, 0));
  t.ToEdit(1)->setTime(QTime(8, 0));
  before = SuppressedMessages().size();
  t.accept();
  ASSERT_EQ(SuppressedMessages().size(), before + 1);
  EXPECT_TRUE(lastMessage().startsWith(QLatin1String("\"Time From\"")));
  t.ToEdit(1)->setTime(QTime(18, 0));  // equal times are accepted
  t.accept();
  EXPECT_EQ(t.result(), int(QDialog::Accepted));
  // OK writes all three slots, not just the two on show; the hidden third one is stored as
  // inactive.
  ASSERT_EQ(frames.Count(), 3);
  EXPECT_TRUE(frames.Items[1].FActive);
  EXPECT_FALSE(frames.Items[2].FActive);
  // A time is stored as hour times 256 plus minute: 18:00 gives 4608, and 15:30 gives 3840 + 30 =
  // 3870.
  EXPECT_EQ(frames.Items[1].FTimeFrom, 18 * 256);

  // Frames 1 and 3 active: their own panels show them, and OK keeps frame 3 where it was.
  TTimeFrameList gap;
  // The frames are 8:00 to 12:00, 13:00 to 14:00 switched off, and 15:30 to 17:00.
  gap.Items = {{8 * 256, 12 * 256, true}, {13 * 256, 14 * 256, false}, {15 * 256 + 30, 17 * 256, true}};
  TfrmCallRuleTimeFrame g;
  g.SetList(&gap);
  g.show();
  // VisibleFrames counts the panels shown and is not the index of the last one: here it is 2
  // although the panel with index 2 is showing.
  EXPECT_EQ(g.VisibleFrames(), 2);
  EXPECT_TRUE(g.FrameShown(0));
  EXPECT_FALSE(g.FrameShown(1));
  EXPECT_TRUE(g.FrameShown(2));
  EXPECT_EQ(g.FromEdit(2)->time(), QTime(15, 30));
  QTest::mouseClick(g.findChild<QPushButton*>(QStringLiteral("btOk")), Qt::LeftButton);
  EXPECT_EQ(g.result(), int(QDialog::Accepted));
  EXPECT_TRUE(gap.Items[0].FActive);
  EXPECT_FALSE(gap.Items[1].FActive);
  EXPECT_TRUE(gap.Items[2].FActive);
  // Were the active frames moved together on OK, 15:30 would end up in slot 1. It must come back
  // from slot 2 with both of its times unchanged.
  EXPECT_EQ(gap.Items[2].FTimeFrom, 15 * 256 + 30);
  EXPECT_EQ(gap.Items[2].FTimeTo, 17 * 256);
  // More shows the hidden middle panel; Less then hides the last one.
  TfrmCallRuleTimeFrame m;
  m.SetList(&gap);
  m.show();
  QTest::mouseClick(m.More(), Qt::LeftButton);
  EXPECT_TRUE(m.FrameShown(1));
  EXPECT_FALSE(m.More()->isEnabled());
  // Less works from the end, not in reverse order of More: the middle panel opened last stays, and
  // the third one goes.
  QTest::mouseClick(m.Less(), Qt::LeftButton);
  EXPECT_FALSE(m.FrameShown(2));
  EXPECT_EQ(m.VisibleFrames(), 2);

  TTimeFrameList shown;
  TfrmCallRuleTimeFrame shot;
  shot.SetList(&shown);
  shot.More()->click();
  shot.setFixedSize(300, 200);
  shot.show();
  compareScreen(&shot, QStringLiteral("call-rule-time-frame"));
}

TEST(FindMeDialogs, TryDestinationForwardAndPhoneId) {
  const QString home = KDB_CallRouting::HomeMetaDeviceID();
  TfrmCallRuleDestination d(nullptr, DB_ID{0, -1}, QStringLiteral("\"#200\",\"$%1\"").arg(home));
  d.show();
  EXPECT_EQ(d.List().Line(0).Data.DType, chrdtPhoneNumber);
  // With an empty id the second entry would be a bare "$", and the check of its type would be
  // about something else.
  ASSERT_FALSE(home.isEmpty());
  EXPECT_EQ(d.List().Line(1).Data.DType, chrdtMetaDevice);
  EXPECT_TRUE(d.List().Line(2).Active);
  auto* ok = d.findChild<QPushButton*>(QStringLiteral("btnOK"));
  EXPECT_TRUE(ok->isEnabled());
  QTest::mouseClick(d.Line(2)->stSelectAllPhones, Qt::LeftButton);
  EXPECT_FALSE(d.List().Line(3).AllMyPhonesEnabled);
  EXPECT_FALSE(d.Line(3)->stSelectAllPhones->isEnabled());
  EXPECT_TRUE(d.FormattedContacts().endsWith(QLatin1String(",\"*\"")));
  d.Line(0)->edPhoneNumber->clear();
  // Unlike the numeric box, this edit lets a letter be typed, since user IDs are allowed; the text
  // is judged when the dialog is accepted.
  QTest::keyClicks(d.Line(0)->edPhoneNumber, QStringLiteral("2x"));
  const int before = SuppressedMessages().size();
  d.accept();
  ASSERT_EQ(SuppressedMessages().size(), before + 1);
  EXPECT_EQ(lastMessage(), QStringLiteral("\"2x\" is invalid Phone Number or User ID"));
  EXPECT_NE(d.result(), int(QDialog::Accepted));
  // Clearing leaves no destination, so OK is disabled, and the lines after the first are hidden
  // again.
  QTest::mouseClick(d.findChild<QLabel*>(QStringLiteral("stClearAll")), Qt::LeftButton);
  EXPECT_FALSE(ok->isEnabled());
  EXPECT_FALSE(d.Line(1)->isVisible());
  // The script answers the next dialog that is run through DialogRunner and returns its result, so
  // it must be pushed before the click that opens the dialog.
  qtvcl::DialogRunner::PushScript([](QDialog* dlg) {
    dlg->findChild<QComboBox*>(QStringLiteral("cbPhoneID"))->setCurrentText(QStringLiteral("SEP-01"));
    return int(QDialog::Accepted);
  });
  QTest::mouseClick(d.Line(0)->stSelectPhoneID, Qt::LeftButton);  // no owner: the device dialog
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_EQ(d.result(), int(QDialog::Accepted));
  // FormattedContacts gives the form that is stored, with quotes and the "$" mark, while Contacts
  // gives the bare text for display.
  EXPECT_EQ(d.FormattedContacts(), QStringLiteral("\"$SEP-01\""));
  EXPECT_EQ(d.Contacts(), QStringLiteral("SEP-01"));

  TfrmCallRuleDevice device;
  auto* deviceOk = device.findChild<QPushButton*>(QStringLiteral("btnOK"));
  EXPECT_FALSE(deviceOk->isEnabled());
  // The tilde must come back unchanged: the dialog neither rejects it nor converts it.
  device.SetPhoneID(QStringLiteral("SEP~01"));
  EXPECT_TRUE(deviceOk->isEnabled());
  EXPECT_EQ(device.PhoneID(), QStringLiteral("SEP~01"));

  device.setFixedSize(260, 110);
  device.show();
  compareScreen(&device, QStringLiteral("call-rule-device"));

  TCallRuleForwardDlg forward;
  auto* forwardOk = forward.findChild<QPushButton*>(QStringLiteral("btnOK"));
  EXPECT_FALSE(forwardOk->isEnabled());
  forward.SetDestination(QStringLiteral("100"));
  EXPECT_TRUE(forwardOk->isEnabled());
  forward.setFixedSize(300, 110);
  forward.show();
  compareScreen(&forward, QStringLiteral("call-rule-forward"));

  TfrmCallRuleDestination shot(nullptr, DB_ID{0, -1}, QStringLiteral("\"#200\",\"*\""));
  shot.setFixedSize(380, 190);
  shot.show();
  compareScreen(&shot, QStringLiteral("try-destination"));
}

// The bottom panel holds "Clear All" at its left and OK and Cancel at its right, on one row.
TEST(FindMeDialogs, ClearAllSharesTheBottomPanelWithOkAndCancel) {
  TfrmCallRuleDestination d(nullptr, DB_ID{0, -1}, QStringLiteral("\"#200\""));
  d.resize(420, 220);
  d.show();
  // Lets the layout settle after the resize and show; the positions read below would otherwise not
  // be final.
  QCoreApplication::processEvents();
  auto* bottom = d.findChild<QWidget*>(QStringLiteral("pnlBottom"));
  ASSERT_NE(bottom, nullptr);
  auto* clear = bottom->findChild<QLabel*>(QStringLiteral("stClearAll"));
  auto* ok = bottom->findChild<QPushButton*>(QStringLiteral("btnOK"));
  auto* cancel = bottom->findChild<QPushButton*>(QStringLiteral("btnCancel"));
  ASSERT_NE(clear, nullptr);
  ASSERT_NE(ok, nullptr);
  ASSERT_NE(cancel, nullptr);
  // mapTo gives positions relative to the bottom panel however deeply a widget is nested. pos()
  // would be relative to its direct parent, and the three could not be compared.
  const QRect c = QRect(clear->mapTo(bottom, QPoint(0, 0)), clear->size());
  const QRect o = QRect(ok->mapTo(bottom, QPoint(0, 0)), ok->size());
  const QRect x = QRect(cancel->mapTo(bottom, QPoint(0, 0)), cancel->size());
  EXPECT_LT(c.right(), o.left());
  EXPECT_LT(c.right(), x.left());
  EXPECT_LE(c.left(), 2);
  // The larger right edge is used, so the order of OK and Cancel does not matter. In a panel 400
  // wide, the outer button has to reach at least 388.
  EXPECT_GE(std::max(o.right(), x.right()), bottom->width() - 12);
  // One row: the label's middle lies within the buttons' height.
  EXPECT_GE(c.center().y(), o.top());
  EXPECT_LE(c.center().y(), o.bottom());
  // Below the lines.
  auto* client = d.findChild<QWidget*>(QStringLiteral("pnlClient"));
  ASSERT_NE(client, nullptr);
  // QRect::bottom() is the last row inside the rectangle, top plus height minus one. A client
  // panel from 0 with height 180 ends at 179, so a bottom panel starting right below it at 180
  // passes.
  EXPECT_GE(bottom->y(), client->geometry().bottom());
  // OK must be enabled first, or finding it disabled after the click would prove nothing.
  ASSERT_TRUE(ok->isEnabled());
  QTest::mouseClick(clear, Qt::LeftButton);
  EXPECT_FALSE(ok->isEnabled());
  EXPECT_TRUE(d.Line(0)->isVisible());
  EXPECT_FALSE(d.Line(1)->isVisible());
}

// What a click on a value opens: the presence and location dialogs, the input box; Cancel changes
// nothing.
TEST(RuleElementEditors, PresenceLocationAndTimeout) {
  TCallRuleConditions l(DB_ID{0, 1});
  l.FillList();
  auto* presence = l.GetConditionByClassType<TPresenceRule>();
  // EditRuleElement opens a modal dialog and returns only once that closes, so the answer is
  // queued before the call.
  QTimer::singleShot(0, [] {
    auto* d = QApplication::activeModalWidget();
    ASSERT_NE(d, nullptr);
    auto* list = d->findChild<QListWidget*>(QStringLiteral("lbPresences"));
    ASSERT_NE(list, nullptr);
    EXPECT_STREQ(d->metaObject()->className(), "TfrmCallRulePresence");
    EXPECT_EQ(list->count(), 9);  // every presence but Wrap Up and Active
    auto* ok = d->findChild<QPushButton*>(QStringLiteral("btOk"));
    ASSERT_NE(ok, nullptr);
    EXPECT_FALSE(ok->isEnabled());
    // Looks the presence up by its text, so the test does not depend on the order of the list.
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->text() == QLatin1String("Busy")) list->item(i)->setCheckState(Qt::Checked);
    EXPECT_TRUE(ok->isEnabled());
    d->setFixedSize(260, 300);
    // The picture has to be taken before the click on OK, which closes the dialog.
    compareScreen(d, QStringLiteral("call-rule-presence"));
    QTest::mouseClick(ok, Qt::LeftButton);
  });
  bool others = false;
  // The result is 1 when the value was changed and 2 when the dialog was cancelled. The second
  // argument tells which value of the element was clicked; a try below uses 3 for its time-out and
  // 5 for its confirmation.
  EXPECT_EQ(EditRuleElement(presence, 1, others, nullptr), 1);
  // Presences are kept as a bit mask. One checked item sets one bit, here bit 3, so the value is
  // 8.
  EXPECT_EQ(presence->FPresences, 1u << 3);
  EXPECT_FALSE(presence->FUndefined);

  // The call returns a reference to the stored function, so assigning to it replaces the source of
  // the locations the dialog lists.
  RuleLocationsProvider() = [] { return std::vector<TRuleLocation>{{QStringLiteral("Boston"), 7}, {QStringLiteral("Oslo"), 9}}; };
  auto* location = l.GetConditionByClassType<TLocationRule>();
  QTimer::singleShot(0, [] {
    auto* d = QApplication::activeModalWidget();
    auto* combo = d->findChild<QComboBox*>(QStringLiteral("cmLocation"));
    ASSERT_NE(combo, nullptr);
    EXPECT_STREQ(d->metaObject()->className(), "TfrmCallRuleLocation");
    auto* label = d->findChild<QLabel*>(QStringLiteral("lblLocation"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Office Location"));
    EXPECT_EQ(label->buddy(), combo);
    EXPECT_EQ(combo->currentIndex(), -1);  // the current id names none
    EXPECT_FALSE(d->findChild<QPushButton*>(QStringLiteral("btOk"))->isEnabled());
    combo->setCurrentIndex(1);
    d->setFixedSize(260, 90);
    compareScreen(d, QStringLiteral("call-rule-location"));
    QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btOk")), Qt::LeftButton);
  });
  EXPECT_EQ(EditRuleElement(location, 1, others, nullptr), 1);
  // The second item has index 1 but id 9; storing 9 shows that the id is kept and not the
  // position.
  EXPECT_EQ(location->FLocationID, 9);
  EXPECT_EQ(location->FLocationName, QStringLiteral("Oslo"));

  auto* noAnswer = l.GetConditionByClassType<TNoAnswerEvent>();
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  EXPECT_EQ(EditRuleElement(noAnswer, 1, others, nullptr), 2);  // cancelled
  // A cancelled edit must leave the condition marked as not yet filled in.
  EXPECT_TRUE(noAnswer->FUndefined);
  QTimer::singleShot(0, [] {
    Remote box(QApplication::activeModalWidget());
    EXPECT_TRUE(box.set("Timeout", QStringLiteral("45")));
    box.command("OK");
  });
  EXPECT_EQ(EditRuleElement(noAnswer, 1, others, nullptr), 1);
  EXPECT_EQ(noAnswer->FRingsLong, 45);
  EXPECT_EQ(noAnswer->MiddleStr(), QStringLiteral("after 45 second(s)"));
}

// A try's time-out and confirmation chosen from their menus, or typed after "Custom...", become
// the defaults of the next try.
TEST(RuleElementEditors, TryTimeoutAndConfirmationBecomeTheDefaults) {
  // The defaults belong to the whole program. They are first set to values that none of the picks
  // below uses, so each change can be seen, and are set again at the end for the tests that
  // follow.
  SetDefaultTryTimeout(25);
  SetDefaultTryConfirmation(0);
  TCallRuleConditions l(DB_ID{0, 1});
  l.FillList();
  auto* t = l.GetConditionByClassType<TTryDestination>();
  ASSERT_NE(t, nullptr);
  // Picks the menu entry of that text once the pop-up shows.
  auto pick = [](const QString& text) {
    // The text is captured by value, because the timer fires after pick has returned.
    QTimer::singleShot(0, [text] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr);
      for (QAction* a : menu->actions())
        if (a->text() == text) menu->setActiveAction(a);
      QTest::keyClick(menu, Qt::Key_Return);
    });
  };
  bool others = false;
  pick(QStringLiteral("20 seconds"));
  EXPECT_EQ(EditRuleElement(t, 3, others, nullptr), 1);
  EXPECT_EQ(t->FTimeout, 20);
  EXPECT_EQ(DefaultTryTimeout(), 20);
  pick(QStringLiteral("Custom..."));
  // Two steps are queued for one edit: pick answers the menu at once, and this one waits 50 ms so
  // that the input box opened by "Custom..." is there. With no delay it could run while the menu
  // is still open.
  QTimer::singleShot(50, [] {
    Remote box(QApplication::activeModalWidget());
    EXPECT_TRUE(box.set("Timeout", QStringLiteral("33")));
    box.command("OK");
  });
  EXPECT_EQ(EditRuleElement(t, 3, others, nullptr), 1);
  EXPECT_EQ(t->FTimeout, 33);
  EXPECT_EQ(DefaultTryTimeout(), 33);
  pick(QStringLiteral("ask before connect"));
  EXPECT_EQ(EditRuleElement(t, 5, others, nullptr), 1);
  EXPECT_EQ(DefaultTryConfirmation(), 1);
  // Built after the defaults have changed, so its try starts with 33 and 1 although it was never
  // edited.
  TCallRuleConditions next(DB_ID{0, 1});
  next.FillList();
  EXPECT_EQ(next.GetConditionByClassType<TTryDestination>()->FTimeout, 33);
  EXPECT_EQ(next.GetConditionByClassType<TTryDestination>()->FConfirmation, 1);
  SetDefaultTryConfirmation(0);
  SetDefaultTryTimeout(15);
}

// The description's rows of a find-me rule, in the editor and outside it, and the statement
// menu's commands.
TEST(RuleDescription, FindMeRowsAndStatementCommands) {
  TCallRuleConditions l(DB_ID{0, 1});
  l.FillList();
  l.GetConditionByClassType<TAnyCallEvent>()->SetActive(true);
  TCallHandlingAction* a = l.GetAction();
  a->FActionType = chraFindMe;
  a->FUndefined = false;
  a->ActivateFindMe();
  auto* first = l.GetConditionByClassType<TTryDestination>();
  first->SetContacts(QStringLiteral("\"#100\""));
  first->FUndefined = false;
  bool others = false;
  // Clicking the add-more element brings in a second try. This changes rows beyond the clicked
  // one, which is what the flag others reports.
  ASSERT_EQ(EditRuleElement(l.GetConditionByClassType<TTryAddMoreContacts>(), 1, others, nullptr), 1);
  EXPECT_TRUE(others);
  EXPECT_EQ(ActiveTryStatementCount(l), 2);

  // False stands for the rule editor, true for a plain view. It is set before SetConditions, so
  // the rows are built for the editor from the start.
  l.SetRestrictions(false);
  TFrameRuleDescription d;
  d.SetConditions(&l);
  const QStringList rows = d.RowTexts();
  EXPECT_EQ(rows.at(0), QStringLiteral("Apply this rule"));
  EXPECT_TRUE(rows.contains(QStringLiteral("If unsuccessfull")));
  EXPECT_TRUE(rows.contains(QStringLiteral("add more contacts")));
  EXPECT_EQ(d.Rows().size(), size_t(rows.size()));
  // The row is found by its element, since its number depends on which conditions are active.
  int tryRow = -1;
  for (size_t r = 0; r < d.Rows().size(); ++r)
    if (d.Rows()[r].Element == first) tryRow = int(r);
  ASSERT_GE(tryRow, 0);
  EXPECT_EQ(first->FIdent, 2);  // one level deeper than the action
  EXPECT_TRUE(first->GetMenuVisible());

  // Delete the first try: the second moves in front of it.
  int changes = 0;
  d.OnChange = [&] { ++changes; };
  // Command 0 is Delete Statement.
  d.RunStatementCommand(first, 0);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(ActiveTryStatementCount(l), 1);
  // Deleting only switches the try off. The object stays in the list, which is why the pointer can
  // still be read here.
  EXPECT_FALSE(first->FActive);
  // The last try cannot be deleted.
  auto* remaining = l.GetLastActiveConditionByType<TTryDestination>();
  d.RunStatementCommand(remaining, 0);
  EXPECT_EQ(ActiveTryStatementCount(l), 1);
  // A refused command must not report a change, so the counter stays at 1.
  EXPECT_EQ(changes, 1);

  // Outside the editor: no add-more row and no menus.
  l.SetRestrictions(true);
  // The rows on show are not rebuilt by SetRestrictions, so the description is told to update
  // itself.
  d.UpdateDescription();
  EXPECT_FALSE(d.RowTexts().contains(QStringLiteral("add more contacts")));
  EXPECT_FALSE(remaining->GetMenuVisible());
}

// A press on a try's menu mark opens its statement menu: Move Statement Down swaps it with the
// next try, Delete Statement removes it; the last try left offers no delete.
TEST(RuleDescription, TheMenuMarkOpensTheStatementMenu) {
  TCallRuleConditions l(DB_ID{0, 1});
  l.FillList();
  l.GetConditionByClassType<TAnyCallEvent>()->SetActive(true);
  TCallHandlingAction* a = l.GetAction();
  a->FActionType = chraFindMe;
  a->FUndefined = false;
  a->ActivateFindMe();
  auto* first = l.GetConditionByClassType<TTryDestination>();
  first->SetContacts(QStringLiteral("\"#100\""));
  first->FUndefined = false;
  bool others = false;
  ASSERT_EQ(EditRuleElement(l.GetConditionByClassType<TTryAddMoreContacts>(), 1, others, nullptr), 1);
  auto* second = l.GetLastActiveConditionByType<TTryDestination>();
  ASSERT_NE(second, first);
  second->SetContacts(QStringLiteral("\"#200\""));
  second->FUndefined = false;
  l.SetRestrictions(false);
  TFrameRuleDescription d;
  d.SetConditions(&l);
  d.resize(520, 400);
  d.show();
  // The click below needs a window that is really on the screen, with its final geometry.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  int changes = 0;
  d.OnChange = [&] { ++changes; };
  // Reads the list anew at each call and skips tries that are switched off, so the result shows
  // both the order and what has been deleted.
  auto tries = [&] {
    QStringList out;
    for (int i = 0; i < l.Count(); ++i)
      if (auto* t = dynamic_cast<TTryDestination*>(l.GetRule(i)); t && t->FActive) out << t->FContacts;
    return out;
  };
  // Presses the menu mark of the element's row and picks `text` from the menu; what it offered.
  auto pressMark = [&](TBaseRuleElement* e, const QString& text) {
    // The row is looked up for every press, because each command rebuilds the rows. EXPECT is used
    // and not ASSERT, since ASSERT cannot stand in a function that returns a value.
    int row = -1;
    for (size_t r = 0; r < d.Rows().size(); ++r)
      if (d.Rows()[r].Element == e) row = int(r);
    EXPECT_GE(row, 0);
    QStringList offered;
    // A repeating timer, not a single shot: it looks every 10 ms until the menu is there. It and
    // offered can be locals because the mouse click below does not return before the menu is
    // closed.
    QTimer wait;  // picks once the menu shows
    wait.setInterval(10);
    QObject::connect(&wait, &QTimer::timeout, [&wait, &offered, text] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu) return;
      // Stopped before the key is sent, so a further tick cannot come while the command runs.
      wait.stop();
      for (QAction* act : menu->actions()) {
        // Writes the whole menu as text: a separator becomes "-" and a disabled command gets "
        // (off)", so one comparison covers names, order and state.
        offered << (act->isSeparator() ? QStringLiteral("-") : act->text() + (act->isEnabled() ? "" : " (off)"));
        if (act->text() == text) menu->setActiveAction(act);
      }
      QTest::keyClick(menu, Qt::Key_Return);
    });
    wait.start();
    // The mark is near the left edge, at the middle of the row's height. With rows 20 high, row 3
    // gives 3 * 20 + 10 = 70.
    const QPoint mark(8, row * d.List()->RowHeight() + d.List()->RowHeight() / 2);
    QTest::mouseMove(d.List(), mark);
    QTest::mouseClick(d.List(), Qt::LeftButton, {}, mark);
    return offered;
  };
  ASSERT_EQ(tries(), (QStringList{QStringLiteral("100"), QStringLiteral("200")}));

  // The first try cannot go further up, so that command is off. Moving it down puts 200 in front
  // and counts as one change.
  EXPECT_EQ(pressMark(first, QStringLiteral("Move Statement Down")),
            (QStringList{QStringLiteral("Delete Statement"), QStringLiteral("-"), QStringLiteral("Move Statement Up (off)"),
                         QStringLiteral("Move Statement Down")}));
  EXPECT_EQ(tries(), (QStringList{QStringLiteral("200"), QStringLiteral("100")}));
  EXPECT_EQ(changes, 1);

  // After the move the second try stands in front, so its menu now has Move Statement Up disabled
  // too.
  EXPECT_EQ(pressMark(second, QStringLiteral("Delete Statement")),
            (QStringList{QStringLiteral("Delete Statement"), QStringLiteral("-"), QStringLiteral("Move Statement Up (off)"),
                         QStringLiteral("Move Statement Down")}));
  EXPECT_EQ(tries(), QStringList{QStringLiteral("100")});
  EXPECT_EQ(changes, 2);

  // The last try can be neither deleted nor moved: it has no menu mark, and a press there changes
  // nothing.
  EXPECT_FALSE(first->GetMenuVisible());
  int row = -1;
  for (size_t r = 0; r < d.Rows().size(); ++r)
    if (d.Rows()[r].Element == first) row = int(r);
  ASSERT_GE(row, 0);
  const QPoint mark(8, row * d.List()->RowHeight() + d.List()->RowHeight() / 2);
  QTest::mouseMove(d.List(), mark);
  QTest::mouseClick(d.List(), Qt::LeftButton, {}, mark);
  EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
  EXPECT_EQ(tries(), QStringList{QStringLiteral("100")});
  EXPECT_EQ(changes, 2);
}

// Entering the description with the keyboard selects the first row with a value (never a header);
// Down then moves to the next such row.
TEST(RuleDescription, EnteringSelectsTheFirstRowWithAValue) {
  TCallRuleConditions l(DB_ID{0, 1});
  l.FillList();
  l.GetConditionByClassType<TAnyCallEvent>()->SetActive(true);
  l.GetConditionByClassType<TPresenceRule>()->SetActive(true);
  QWidget host;
  // Tab follows the order in which the widgets are created, so the edit must come before the
  // description. Both belong to host, which deletes them.
  auto* before = new QLineEdit(&host);
  auto* d = new TFrameRuleDescription(&host);
  auto* layout = new QVBoxLayout(&host);
  layout->addWidget(before);
  layout->addWidget(d);
  d->SetConditions(&l);
  host.show();
  // Keyboard focus is given only in an active window; being visible is not enough.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
  before->setFocus();
  EXPECT_EQ(d->CurRow(), -1);
  QTest::keyClick(before, Qt::Key_Tab);
  ASSERT_TRUE(d->List()->hasFocus());
  const int first = d->CurRow();
  ASSERT_GT(first, 0);
  ASSERT_NE(d->Rows()[size_t(first)].Element, nullptr);
  EXPECT_FALSE(d->Rows()[size_t(first)].Element->MiddleStr().isEmpty());
  // Confirms that no row between the header and the selected one has a value, so the selected row
  // really is the first.
  for (int r = 1; r < first; ++r)
    EXPECT_TRUE(!d->Rows()[size_t(r)].Element || d->Rows()[size_t(r)].Element->MiddleStr().isEmpty()) << r;
  // Finds the expected row with the same rule, an element with a value text, so the test needs no
  // fixed row numbers.
  int next = -1;
  for (int r = first + 1; r < int(d->Rows().size()) && next < 0; ++r)
    if (d->Rows()[size_t(r)].Element && !d->Rows()[size_t(r)].Element->MiddleStr().isEmpty()) next = r;
  ASSERT_GT(next, first);
  QTest::keyClick(d->List(), Qt::Key_Down);
  EXPECT_EQ(d->CurRow(), next);
  QTest::keyClick(d->List(), Qt::Key_Up);
  EXPECT_EQ(d->CurRow(), first);
  // After the rows are rebuilt (as after a value's dialog) the list keeps the focus without a
  // current row: Down goes to the first row with a value, Up to the last one; never row 0.
  int last = -1;
  // Searches from the end and stops above row 0, which is the header.
  for (int r = int(d->Rows().size()) - 1; r > 0 && last < 0; --r)
    if (d->Rows()[size_t(r)].Element && !d->Rows()[size_t(r)].Element->MiddleStr().isEmpty()) last = r;
  for (const auto& [key, expected] : {std::pair{Qt::Key_Down, first}, std::pair{Qt::Key_Up, last}}) {
    // The rebuild belongs inside the loop: the first key selects a row again, and the second key
    // must also start without one.
    d->UpdateDescription();
    ASSERT_EQ(d->CurRow(), -1);
    ASSERT_TRUE(d->List()->hasFocus());
    QTest::keyClick(d->List(), key);
    EXPECT_EQ(d->CurRow(), expected) << key;
  }
}

}  // namespace
