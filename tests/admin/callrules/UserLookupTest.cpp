// The user lookup's book: entries of users and call groups, contact values, the filter, and where
// the users come from.
#include <gtest/gtest.h>

#include "core/CentralLists.h"
#include "core/SystemServices.h"
#include "core/VelmUsers.h"
#include "forms/callrules/UserLookupBook.h"
#include "forms/callrules/UserLookupForm.h"
#include "forms/callrules/CallRuleDialogs.h"
#include "core/MessageDlg.h"

#include <QLineEdit>
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QTimer>
#include <QFontMetrics>
#include <QEnterEvent>
#include <QLabel>
#include <QAction>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include <memory>
#include "CallRuleWindowsSupport.h"

namespace {

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment([] { callrules_test::prepareLook(); }));

// The id is taken from the count before the user is added, so the first user gets 1. The login is
// the first name in lower case and later forms the SIP address, so two users with the same first
// name would share one. An empty cell number means that the user has no mobile contact.
TVelmUser* addUser(TVelmUserList& l, const char* first, const char* last, const char* ext, const char* cell = "") {
  auto* u = new TVelmUser(&l);
  u->FirstName = QLatin1String(first);
  u->LastName = QLatin1String(last);
  u->Login = QString::fromLatin1(first).toLower();
  u->SetExtension(QLatin1String(ext));
  u->CellPhone = QLatin1String(cell);
  u->UserId = DB_ID{0, l.Count() + 1};
  l.Add(u);
  return u;
}

TEST(UserLookup, StandardProperties) {
  EXPECT_EQ(GetStdPropCount(), 14);
  EXPECT_EQ(GetStdPropName(6), QStringLiteral("Mobile Phone"));
  // Looking up a property by name ignores case, while the lookup by display text below does not:
  // "business" finds nothing there. An unknown name gives -1 or an empty string, depending on the
  // function.
  EXPECT_EQ(GetStdPropIndex(QStringLiteral("home phone")), 7);
  EXPECT_EQ(GetStdPropIndex(QStringLiteral("Pager")), -1);
  EXPECT_EQ(GetStdPropDisplay(QStringLiteral("SIP Address")), QStringLiteral("SIP"));
  EXPECT_EQ(GetStdPropDisplay(QStringLiteral("Pager")), QString());
  EXPECT_EQ(GetStdPropNameByDisplay(QStringLiteral("Business")), QStringLiteral("Business Phone"));
  EXPECT_EQ(GetStdPropNameByDisplay(QStringLiteral("business")), QString());
}

TEST(UserLookup, EntriesAndFilter) {
  TVelmUserList users;
  // The names are picked for the search "lee": it is the start of a word in "Ann Lee" and "Lee
  // Ann", but only the end of one in "Ashlee".
  addUser(users, "Ann", "Lee", "100");
  addUser(users, "Lee", "Ann", "101", "555-1");
  addUser(users, "Bob", "Ashlee", "102");
  TUserLookupEnitities book;
  book.AddUsers(users, QStringLiteral("example.com"));
  TVelmSystemService group;
  group.ServiceType = stHuntGroup;
  group.PlanName = QStringLiteral("Lee Support");
  group.Extension = QStringLiteral("700");
  book.AddGroup(group);
  // The entries keep the order in which they were added, users first, so the group is at index 3.
  // The checks below index the book and need this count.
  ASSERT_EQ(book.Count(), 4);
  EXPECT_EQ(book[0].Title, QStringLiteral("Ann Lee"));
  EXPECT_EQ(book[0].SIPAddress, QStringLiteral("ann@example.com"));
  EXPECT_EQ(Prop(book[0], QStringLiteral("Business Phone")), QStringLiteral("100"));
  // Two things at once: the property name is found in spite of its lower case, and a user without
  // a cell number gives an empty value, not an error.
  EXPECT_EQ(Prop(book[0], QStringLiteral("mobile phone")), QString());
  EXPECT_EQ(Prop(book[1], QStringLiteral("Mobile Phone")), QStringLiteral("555-1"));
  EXPECT_EQ(book[3].EntityType, uletGroup);
  EXPECT_EQ(book[3].GetContact(), QStringLiteral("700"));
  EXPECT_EQ(book.FindByTitle(QStringLiteral("Lee Ann")), 1);
  EXPECT_EQ(book.FindByTitle(QStringLiteral("lee ann")), -1);

  // The lambda sees the book by reference and keeps its order. The foreign-user and voice mail
  // options are fixed to the ones that let everybody through, so only the text and the modes
  // decide.
  auto shown = [&](const char* search, TUserLookupFormModesSet modes) {
    QStringList titles;
    for (int i = 0; i < book.Count(); ++i)
      if (UserLookupEntryMatches(book[i], QLatin1String(search), modes, fupForeignUsersAllowed, uvmAllUsers))
        titles << book[i].Title;
    return titles;
  };
  const TUserLookupFormModesSet ruleDialogs = uslSingleSelect | uslContacts | usShowCallGroups;
  // The search matches at the start of a word, without regard to case, so "Bob Ashlee" is left
  // out. The group appears only because usShowCallGroups is among the modes.
  EXPECT_EQ(shown("lee", ruleDialogs), (QStringList{QStringLiteral("Ann Lee"), QStringLiteral("Lee Ann"), QStringLiteral("Lee Support")}));
  EXPECT_EQ(shown("lee", uslSingleSelect | uslContacts), (QStringList{QStringLiteral("Ann Lee"), QStringLiteral("Lee Ann")}));
  // A search of blanks counts as no search and shows all three users. The group stays hidden, as
  // its mode is missing.
  EXPECT_EQ(shown("  ", uslSingleSelect).size(), 3);
  EXPECT_TRUE(shown("zed", ruleDialogs).isEmpty());
  EXPECT_FALSE(UserLookupEntryMatches(book[0], QString(), 0, fupForeignUsersAllowed, uvmUsersWithVMOnly));
  book[0].IsAlien = true;
  EXPECT_FALSE(UserLookupEntryMatches(book[0], QString(), 0, fupForeignUsersNotAllowed, uvmAllUsers));

  TUserLookupEnitities copy;
  // Only this entry has a contact of its own. Assign stores what GetContact returns, so Ann's copy
  // receives her extension 100, while here the contact that was set wins over the extension 101.
  book[1].FContact = QStringLiteral("555-1");
  copy.Assign(book);
  EXPECT_EQ(copy[0].FContact, QStringLiteral("100"));  // the contact through GetContact
  EXPECT_EQ(copy[1].FContact, QStringLiteral("555-1"));
}

TEST(UserLookup, TheUsersWindowsListStandsInForTheCentralOne) {
  TVelmUserList edited;
  addUser(edited, "Edited", "User", "300");
  // The provider is asked at the time of the lookup and hands out the address of a local list. It
  // therefore has to be reset before the test returns, as the last line does.
  SetUserLookupUsersProvider([&] { return &edited; });
  TUserLookupEnitities book;
  FillUserLookupBook(book);
  ASSERT_GE(book.Count(), 1);
  EXPECT_EQ(book[0].Title, QStringLiteral("Edited User"));
  // A provider without a list (the window closed) falls back to the central list.
  SetUserLookupUsersProvider([] { return static_cast<const TVelmUserList*>(nullptr); });
  EXPECT_EQ(UserLookupUsers(), CentralLists().VelmUsers);
  SetUserLookupUsersProvider({});
}

// Sends one key press for each character, carrying the text but no key code, directly to the
// widget. A handler that looks at key codes does not recognise these events, and the keyboard
// focus plays no part in where they go.
void TypeKeys(QWidget* w, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
  }
}

// The counterpart for keys such as Escape and Return: a key code without text. There is no release
// event, so it suits handlers that act on the press.
void PressKey(QWidget* w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

// Typed characters in the entry list select the first title holding them; Escape starts the
// pattern over and leaves the window open; Enter in the typed-contact box adds that contact.
TEST(UserLookup, TypingSearchEscapeAndTypedContact) {
  TVelmUserList users;
  addUser(users, "Ann", "Lee", "100");
  addUser(users, "Bob", "Ashlee", "");
  addUser(users, "Carl", "Best", "102");
  SetUserLookupUsersProvider([&] { return &users; });
  {
    // The inner block destroys the window before the provider is cleared and the users go out of
    // scope.
    TfrmUserLookup d;
    d.SetModes(uslMultipleSelect);
    d.show();
    d.Users()->setFocus();
    TypeKeys(d.Users(), QStringLiteral("ash"));
    ASSERT_NE(d.Users()->currentItem(), nullptr);
    EXPECT_EQ(d.Users()->currentItem()->text(), QStringLiteral("Bob Ashlee"));
    PressKey(d.Users(), Qt::Key_Escape);
    EXPECT_TRUE(d.isVisible());
    // Without the Escape the pattern would have grown to "ashbe", which is in none of the titles,
    // and Bob would have stayed selected.
    TypeKeys(d.Users(), QStringLiteral("be"));
    EXPECT_EQ(d.Users()->currentItem()->text(), QStringLiteral("Carl Best"));
    // The box is found by its object name, so renaming it in the form breaks this lookup, not the
    // build.
    auto* typed = d.findChild<QLineEdit*>(QStringLiteral("eExternalContact"));
    ASSERT_NE(typed, nullptr);
    TypeKeys(typed, QStringLiteral("555-7"));
    PressKey(typed, Qt::Key_Return);
    // Return in this box must add the contact and stop there. If it also reached the dialog's
    // default button, the window would close, which the check on isVisible would show.
    ASSERT_EQ(d.RecipientList().Count(), 1);
    EXPECT_EQ(d.RecipientList()[0].GetContact(), QStringLiteral("555-7"));
    EXPECT_TRUE(d.isVisible());
  }
  SetUserLookupUsersProvider({});
}

TEST(UserLookup, TheWindowChoosesAContact) {
  TVelmUserList users;
  addUser(users, "Ann", "Lee", "100");
  addUser(users, "Lee", "Ann", "101", "555-1");
  addUser(users, "Bob", "Ashlee", "");
  SetUserLookupUsersProvider([&] { return &users; });
  {
    TfrmUserLookup d;
    d.SetModes(uslSingleSelect | uslContacts);
    // The captions are the display texts, not the property names, and their order matters: the
    // first one that has a value becomes the chosen contact.
    d.SetDefContactList({QStringLiteral("Business"), QStringLiteral("Mobile"), QStringLiteral("Home")});
    d.show();
    EXPECT_EQ(d.Users()->count(), 3);
    d.Filter()->setText(QStringLiteral("lee"));
    ASSERT_EQ(d.Users()->count(), 2);
    EXPECT_EQ(d.Users()->item(0)->text(), QStringLiteral("Ann Lee"));
    // The first match is selected by the filter itself. Ann has neither a mobile nor a home
    // number, and captions without a value are not shown.
    EXPECT_EQ(d.ShownContacts(), QStringList{QStringLiteral("Business=100")});
    d.Users()->setCurrentRow(1);
    EXPECT_EQ(d.ShownContacts(), (QStringList{QStringLiteral("Business=101"), QStringLiteral("Mobile=555-1")}));
    // A search text that matches the same entries leaves the list as it is.
    const QListWidgetItem* kept = d.Users()->item(1);
    QTest::keyClick(d.Filter(), Qt::Key_Backspace);  // "le"
    ASSERT_EQ(d.Users()->count(), 2);
    // Comparing the pointer shows that the items were not rebuilt: "le" matches the same two
    // titles as "lee". A rebuilt list would have new items, and the user's selected row could jump
    // back to the first.
    EXPECT_EQ(d.Users()->item(1), kept);
    EXPECT_EQ(d.Users()->currentRow(), 1);
    QTest::keyClick(d.Filter(), Qt::Key_E);  // "lee" again
    // Rows are the text height, its leading and 6 pixels high; titles start one row height in.
    const QFontMetrics fm = d.Users()->fontMetrics();
    // For example, a text height of 15 with no leading gives rows of 21 pixels. The icon is a
    // square of the same size.
    EXPECT_EQ(d.RowHeight(), fm.height() + fm.leading() + 6);
    EXPECT_EQ(d.Users()->visualItemRect(d.Users()->item(0)).height(), d.RowHeight());
    EXPECT_EQ(d.Users()->iconSize(), QSize(d.RowHeight(), d.RowHeight()));
    EXPECT_FALSE(d.Users()->item(0)->icon().isNull());
    // The mouse over a contact value shows it in the highlight colour, until it leaves.
    QLabel* mobile = d.ContactValue(1);
    // The colour is taken before the mouse enters, as it is the value the label has to return to.
    const QColor plain = mobile->palette().color(QPalette::WindowText);
    // The event needs the same point in label, window and screen coordinates. Sending it directly
    // makes the test independent of where the real mouse pointer is.
    QEnterEvent enter(QPointF(2, 2), mobile->mapTo(&d, QPointF(2, 2)), mobile->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(mobile, &enter);
    EXPECT_EQ(mobile->palette().color(QPalette::WindowText), d.palette().color(QPalette::Highlight));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(mobile, &leave);
    EXPECT_EQ(mobile->palette().color(QPalette::WindowText), plain);
    d.OkClick();
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    ASSERT_EQ(d.RecipientList().Count(), 1);
    // Lee Ann has both numbers. Business comes first in the contact list, so the result is 101 and
    // not the mobile number.
    EXPECT_EQ(d.RecipientList()[0].GetContact(), QStringLiteral("101"));
  }
  {
    // A user without any contact value is not chosen; nothing selected, OK does nothing.
    TfrmUserLookup d;
    d.SetModes(uslSingleSelect | uslContacts);
    d.SetDefContactList({QStringLiteral("Mobile")});
    d.show();
    d.Filter()->setText(QStringLiteral("ashlee"));
    // The list of suppressed messages is shared and keeps growing, so the test compares against
    // the size before the click rather than expecting exactly one.
    const int before = SuppressedMessages().size();
    d.OkClick();
    ASSERT_EQ(SuppressedMessages().size(), before + 1);
    EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("This user does not have Mobile!"));
    EXPECT_TRUE(d.isVisible());
    d.Filter()->setText(QStringLiteral("zed"));
    d.OkClick();
    EXPECT_TRUE(d.isVisible());
    // The stored picture can only match at one size, and clearing the filter brings back all three
    // rows for it.
    d.setFixedSize(460, 300);
    d.Filter()->setText(QString());
    callrules_test::compareScreen(&d, QStringLiteral("user-lookup"));
  }
  // SelectContact: Cancel leaves the contact unchanged.
  QString contact = QStringLiteral("unchanged");
  // SelectContact runs a modal dialog and returns only when that closes. The timer has to be
  // queued before the call, and it fires once the dialog's event loop is running.
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  EXPECT_FALSE(SelectContact(nullptr, contact));
  EXPECT_EQ(contact, QStringLiteral("unchanged"));
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<TfrmUserLookup*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    // The search may span the blank between two words. It leaves one entry, which the filter
    // selects, so OkClick has something to choose.
    d->Filter()->setText(QStringLiteral("ann lee"));
    d->OkClick();
  });
  EXPECT_TRUE(SelectContact(nullptr, contact));
  EXPECT_EQ(contact, QStringLiteral("100"));
  SetUserLookupUsersProvider({});
}

}  // namespace

namespace {

// Drops the entries selected in the entry list onto the recipients list, as a drag ends there.
void dropSelectedOnRecipients(TfrmUserLookup& d) {
  QModelIndexList selected = d.Users()->selectionModel()->selectedIndexes();
  // The model hands over a new object that the caller must delete. The events only point to it, so
  // it has to outlive both.
  std::unique_ptr<QMimeData> mime(d.Users()->model()->mimeData(selected));
  // Item views receive drag events on their viewport, not on the list widget itself.
  QWidget* target = d.Recipients()->viewport();
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  // A drop is delivered only after its enter event was accepted, so the helper keeps that order.
  // The assertion leaves only this helper, and the caller goes on to its own check of the
  // recipient count.
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
}

}  // namespace

// Several recipients: OK waits for one, dragged entries are added with their contact ("%s (%s)"),
// Delete removes the selected recipient; Alt and a caption's first letter add that contact.
TEST(UserLookup, RecipientsByDragAltKeysAndRemoveContact) {
  TVelmUserList users;
  // Ann alone has a mobile number, which the Alt+M step below depends on.
  addUser(users, "Ann", "Lee", "100", "555-1");
  addUser(users, "Bob", "Best", "101");
  addUser(users, "Carl", "Cole", "102");
  SetUserLookupUsersProvider([&] { return &users; });
  {
    TfrmUserLookup d;
    d.SetModes(uslMultipleSelect | uslContacts);
    d.SetDefContactList({QStringLiteral("Business"), QStringLiteral("Mobile")});
    d.show();
    d.activateWindow();
    // Focus and key handling need an active window, and activation arrives asynchronously from the
    // window system.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    EXPECT_FALSE(d.OkButton()->isEnabled());  // no recipient yet
    // Ann and Carl dragged over.
    d.Users()->clearSelection();
    d.Users()->item(0)->setSelected(true);
    d.Users()->item(2)->setSelected(true);
    dropSelectedOnRecipients(d);
    ASSERT_EQ(d.RecipientList().Count(), 2);
    EXPECT_TRUE(d.OkButton()->isEnabled());
    QStringList shown;
    for (int i = 0; i < d.Recipients()->count(); ++i) shown << d.Recipients()->item(i)->text();
    // A dragged entry takes its default contact, here Business as the first caption, and shows it
    // in brackets after the title.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Ann Lee (100)"), QStringLiteral("Carl Cole (102)")}));
    // Alt+M adds Ann's mobile number.
    d.Users()->setCurrentRow(0);
    d.Users()->setFocus();
    QTest::keyClick(d.Users(), Qt::Key_M, Qt::AltModifier);
    ASSERT_EQ(d.RecipientList().Count(), 3);
    // Ann is already a recipient with 100 and is added again with another contact: the same person
    // may stand in the list once for each number. The new entry goes to the end of RecipientList.
    EXPECT_EQ(d.RecipientList()[2].GetContact(), QStringLiteral("555-1"));
    // Delete in the recipients list removes the selected line; the selection stays in place.
    d.Recipients()->setFocus();
    d.Recipients()->setCurrentRow(1);
    // The text is copied before the key press, because the item is gone afterwards.
    const QString removed = d.Recipients()->item(1)->text();
    QTest::keyClick(d.Recipients(), Qt::Key_Delete);
    ASSERT_EQ(d.Recipients()->count(), 2);
    for (int i = 0; i < d.Recipients()->count(); ++i) EXPECT_NE(d.Recipients()->item(i)->text(), removed);
    // Of three rows the middle one was removed, so row 1 is now the line that followed it. This
    // lets repeated Delete presses work through the list, as the last step does.
    EXPECT_EQ(d.Recipients()->currentRow(), 1);
    EXPECT_EQ(d.RecipientList().Count(), 2);
    EXPECT_EQ(d.Recipients()->actions(), QList<QAction*>{d.RemoveContactAction()});
    EXPECT_EQ(d.RemoveContactAction()->text(), QStringLiteral("&Remove Contact"));
    // Removing them all closes OK again.
    QTest::keyClick(d.Recipients(), Qt::Key_Delete);
    QTest::keyClick(d.Recipients(), Qt::Key_Delete);
    EXPECT_EQ(d.RecipientList().Count(), 0);
    EXPECT_FALSE(d.OkButton()->isEnabled());
  }
  SetUserLookupUsersProvider({});
}

namespace {

// Titles are sorted without regard to case, in the entry list and among the recipients; "OK"
// clicked chooses the selected entry. The call-rule dialogs' book lists the call groups and gives
// their extension; the first SelectContact does not list them.
TEST(UserLookup, TitlesSortWithoutCaseAndTheRuleDialogsListCallGroups) {
  TVelmUserList users;
  addUser(users, "Bob", "Best", "101");
  // The lower case "ann" is the test: an ordering by character code would put it after "Carl",
  // since small letters come after capitals.
  addUser(users, "ann", "Lee", "100");
  addUser(users, "Carl", "Cole", "102");
  SetUserLookupUsersProvider([&] { return &users; });
  const auto titles = [](QListWidget* l) {
    QStringList t;
    for (int i = 0; i < l->count(); ++i) t << l->item(i)->text();
    return t;
  };
  {
    TfrmUserLookup d;
    d.SetModes(uslSingleSelect | uslContacts);
    d.SetDefContactList({QStringLiteral("Business")});
    d.show();
    EXPECT_EQ(titles(d.Users()), (QStringList{QStringLiteral("ann Lee"), QStringLiteral("Bob Best"), QStringLiteral("Carl Cole")}));
    d.Users()->setCurrentRow(1);
    QTest::mouseClick(d.OkButton(), Qt::LeftButton);
    EXPECT_EQ(d.result(), int(QDialog::Accepted));
    ASSERT_EQ(d.RecipientList().Count(), 1);
    // Bob was added first but is shown in row 1. The result 101 therefore proves that a shown row
    // is mapped to the right entry of the book.
    EXPECT_EQ(d.RecipientList()[0].GetContact(), QStringLiteral("101"));
  }
  {
    TfrmUserLookup d;
    d.SetModes(uslMultipleSelect | uslContacts);
    d.SetDefContactList({QStringLiteral("Business")});
    d.show();
    d.Users()->clearSelection();
    for (int i = 0; i < d.Users()->count(); ++i) d.Users()->item(i)->setSelected(true);
    dropSelectedOnRecipients(d);
    EXPECT_EQ(titles(d.Recipients()),
              (QStringList{QStringLiteral("ann Lee (100)"), QStringLiteral("Bob Best (101)"), QStringLiteral("Carl Cole (102)")}));
  }
  // A hunt group among the system's services.
  TVelmSystemServiceList services;
  auto* group = new TVelmSystemService;
  group->ServiceType = stHuntGroup;
  group->PlanName = QStringLiteral("Ann Support");
  group->Extension = QStringLiteral("700");
  services.Add(group);
  // The central lists are shared by the whole program, so the pointer is exchanged for the local
  // list and remembered for the way back.
  TVelmSystemServiceList* const saved = CentralLists().SystemServices;
  CentralLists().SystemServices = &services;
  // Puts the pointer back even when an ASSERT leaves the test early. It is declared after the
  // local services, so it is destroyed before them and the central lists do not keep a dangling
  // pointer.
  struct Restore {
    TVelmSystemServiceList* s;
    ~Restore() { CentralLists().SystemServices = s; }
  } restore{saved};
  QStringList listed;
  // Call it directly before the modal function: it queues one visit to the dialog, which types the
  // search, records the shown titles in listed and clicks OK on the first. The search pointer is
  // kept and not copied, which works as the callers pass literals.
  const auto choose = [&listed, &titles](const char* search) {
    QTimer::singleShot(0, [&listed, &titles, search] {
      auto* d = qobject_cast<TfrmUserLookup*>(QApplication::activeModalWidget());
      if (!d) return;
      d->Filter()->setText(QLatin1String(search));
      listed = titles(d->Users());
      if (d->Users()->count() > 0) {
        d->Users()->setCurrentRow(0);
        QTest::mouseClick(d->OkButton(), Qt::LeftButton);
      } else {
        // With nothing to choose, the dialog must still be ended. Otherwise the modal call would
        // never return and the test would hang instead of failing.
        d->reject();
      }
    });
  };
  QString contact;
  choose("support");
  ASSERT_TRUE(CallSelectContact(nullptr, contact));  // the destination selector's "..."
  EXPECT_EQ(listed, QStringList{QStringLiteral("Ann Support")});
  EXPECT_EQ(contact, QStringLiteral("700"));
  choose("ann");
  // Cleared so that the 700 from the first choice cannot be mistaken for a result of the second.
  contact.clear();
  ASSERT_TRUE(SelectContact(nullptr, contact));
  // "ann" would match "Ann Support" as well, and the services still hold that group. It is missing
  // because this function does not ask for call groups.
  EXPECT_EQ(listed, QStringList{QStringLiteral("ann Lee")});
  EXPECT_EQ(contact, QStringLiteral("100"));
  SetUserLookupUsersProvider({});
}

}  // namespace
