// The speed-dial list against velmsim (127.0.0.240): a full list stored and read back, reordered
// rows keeping their numbers unique, a refused change abandoning the whole apply, and the checks
// and row moves of the window.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QApplication>

#include <functional>

#include "SpeedDialDef.h"
#include "SpeedDialForm.h"
#include "PopUpMenu.h"
#include "ScreenPicture.h"
#include "core/Globals.h"
#include "core/WindowRegistry.h"
#include "utc/UTCWrapper.h"
#include "grid/DialogPanel.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QPushButton>
#include "grid/VelmSortedGrid.h"
#include "grid/kstrgrid.h"
#include "core/CentralLists.h"
#include "core/MessageDlg.h"
#include "core/ConnectionLost.h"
#include "sim/Sim_Fixture.h"
#include "../../../sim/SimTestSupport.h"
#include "../../central/CentralTestSupport.h"
#include "../../core/CoreTestEnvironment.h"

using namespace central_test;

namespace {

constexpr const char* kPassword = "Speed-Dial-Pw-240";

::testing::Environment* const features_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment([] {
  QApplication::setStyle(QStringLiteral("Fusion"));
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(12);
  f.setHintingPreference(QFont::PreferFullHinting);
  QApplication::setFont(f);
}));

std::unique_ptr<TSpeedDialRec> entry(const QString& name, const QString& phone, const QString& sip = QString()) {
  auto r = std::make_unique<TSpeedDialRec>();
  r->Name = name;
  r->Phone = phone;
  r->SIP_Address = sip;
  r->SetIsNew(true);
  return r;
}

QStringList names(const TSpeedDialList& l) {
  QStringList out;
  for (int i = 0; i < l.Count(); ++i) out << l.Records(i)->Name;
  return out;
}

class SpeedDials : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(login_and_load(QStringLiteral("127.0.0.240"), QLatin1String(kPassword))); }
  void TearDown() override {
    system.sim->configure("dm_fail", "0");
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  TSpeedDialList server() {
    TSpeedDialList l;
    EXPECT_TRUE(l.Velm_GetSpeedDialList());
    return l;
  }
  QString lastMessage() { return SuppressedMessages().isEmpty() ? QString() : SuppressedMessages().last(); }

  Sim_Fixture system{sim_options(0, 240, kPassword)};
};

TEST_F(SpeedDials, AFullListIsStoredAndReadBackInOrder) {
  TSpeedDialList list, deleted;
  for (int i = 0; i < kMaxSpeedDials; ++i)
    list.Add(entry(QStringLiteral("Entry %1").arg(i), QStringLiteral("555-%1").arg(i, 4, 10, QLatin1Char('0')),
                   i % 3 == 0 ? QStringLiteral("sip:u%1@example.com:5060").arg(i) : QString()));
  list.Records(7)->Name = QString(40, QLatin1Char('n'));  // stored as its first 31
  list.UpdateNums();
  ASSERT_TRUE(Velm_SetSpeedDialLists(deleted, list));
  for (int i = 0; i < list.Count(); ++i) {
    ASSERT_FALSE(list.Records(i)->IsNew());
    ASSERT_GE(list.Records(i)->ID.dbID, 0);
  }
  TSpeedDialList back = server();
  ASSERT_EQ(back.Count(), kMaxSpeedDials);
  EXPECT_EQ(back.Records(7)->Name, QString(31, QLatin1Char('n')));
  for (int i = 0; i < back.Count(); ++i) {
    ASSERT_EQ(back.Records(i)->Num, i);
    ASSERT_EQ(back.Records(i)->Phone, list.Records(i)->Phone);
    ASSERT_EQ(back.Records(i)->SIP_Address, list.Records(i)->SIP_Address);
  }
}

TEST_F(SpeedDials, MovedAndDeletedRowsAreStoredUnderTheirNewNumbers) {
  TSpeedDialList list, deleted;
  for (const char* n : {"A", "B", "C", "D", "E"}) list.Add(entry(QLatin1String(n), QStringLiteral("1")));
  list.UpdateNums();
  ASSERT_TRUE(Velm_SetSpeedDialLists(deleted, list));

  TSpeedDialList edit = server();
  // Rows 2 and 3 up by one: they land on 1 and 2 and stay selected.
  EXPECT_EQ(MoveSpeedDialRows(edit, {2, 3}, -1), std::vector<int>({1, 2}));
  EXPECT_EQ(names(edit), QStringList({"A", "C", "D", "B", "E"}));
  // Row 0 cannot move up; the last row cannot move down.
  EXPECT_EQ(MoveSpeedDialRows(edit, {0}, -1), std::vector<int>());
  EXPECT_EQ(MoveSpeedDialRows(edit, {4}, 1), std::vector<int>());
  // "A" deleted; a record added and deleted before Apply causes no call.
  TSpeedDialList removed;
  std::unique_ptr<TSpeedDialRec> a = edit.Extract(0);
  a->SetIsDeleted(true);
  removed.Add(std::move(a));
  auto ghost = entry(QStringLiteral("Ghost"), QStringLiteral("2"));
  ghost->SetIsDeleted(true);
  removed.Add(std::move(ghost));
  edit.UpdateNums();
  ASSERT_TRUE(Velm_SetSpeedDialLists(removed, edit)) << lastMessage().toStdString();
  EXPECT_EQ(removed.Count(), 0);
  TSpeedDialList back = server();
  EXPECT_EQ(names(back), QStringList({"C", "D", "B", "E"}));
  for (int i = 0; i < back.Count(); ++i) EXPECT_EQ(back.Records(i)->Num, i);
}

TEST_F(SpeedDials, ARefusedChangeAbandonsTheWholeApply) {
  TSpeedDialList list, deleted;
  for (const char* n : {"One", "Two"}) list.Add(entry(QLatin1String(n), QStringLiteral("1")));
  list.UpdateNums();
  ASSERT_TRUE(Velm_SetSpeedDialLists(deleted, list));

  TSpeedDialList edit = server();
  edit.Records(0)->Name = QStringLiteral("One changed");
  edit.Add(entry(QStringLiteral("Three"), QStringLiteral("3")));
  edit.Add(entry(QStringLiteral("Four"), QStringLiteral("4")));
  edit.UpdateNums();
  // The first two changes pass, the third (adding "Three") is refused.
  ASSERT_TRUE(system.sim->configure("dm_fail", "-5@2"));
  EXPECT_FALSE(Velm_SetSpeedDialLists(deleted, edit));
  EXPECT_EQ(lastMessage(), QStringLiteral("Could not add record \"Three\""));
  // Nothing of the apply is stored, and the new records stay new for the next try.
  EXPECT_EQ(names(server()), QStringList({"One", "Two"}));
  EXPECT_TRUE(edit.Records(2)->IsNew());
  EXPECT_EQ(edit.Records(2)->ID.dbID, NullDB_ID.dbID);
  ASSERT_TRUE(Velm_SetSpeedDialLists(deleted, edit)) << lastMessage().toStdString();
  EXPECT_EQ(names(server()), QStringList({"One changed", "Two", "Three", "Four"}));
}

// Runs a wrapper request on a window.
struct Request {
  explicit Request(QWidget* w) : wr(WrapperManager()->GetWrapper(w)) {}
  TUTCGenericWrapper* operator()(const char* cmd, const QString& p2 = QString(), const QString& p3 = QString()) {
    r = TUTCRequest{};
    r.name = cmd;
    r.p2 = p2.toUtf8();
    r.p3 = p3.toUtf8();
    wr->SetParams(&r);
    return wr.get();
  }
  std::unique_ptr<TUTCGenericWrapper> wr;
  TUTCRequest r;
};

// Stores three entries as another session would have.
void seed(const QStringList& names) {
  TSpeedDialList list, deleted;
  for (const QString& n : names) list.Add(entry(n, QStringLiteral("100")));
  list.UpdateNums();
  ASSERT_TRUE(Velm_SetSpeedDialLists(deleted, list));
}

// Types a text into a cell of the window's grid as the administrator does: a click on the cell,
// F2, the text over the old one, Enter.
void typeInto(TfrmSpeedDial& w, int col, int row, const QString& text) {
  VelmGrid::TVelmStringGrid* g = w.sgSpeedDial;
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(col, row).center());
  QTest::keyClick(g, Qt::Key_F2);
  QWidget* editor = g->InplaceEditor();
  ASSERT_TRUE(editor && editor->isVisible()) << "no editor in column " << col << " row " << row;
  QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(editor, text);
  QTest::keyClick(editor, Qt::Key_Return);
}

void showActive(QWidget& w) {
  w.show();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

TEST_F(SpeedDials, TheWindowEditsMovesAndStoresTheList) {
  seed({QStringLiteral("Alice"), QStringLiteral("Bob"), QStringLiteral("Carol")});
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  EXPECT_TRUE(TWindowRegistry::IsRegistered(QStringLiteral("TfrmSpeedDial")));
  TfrmSpeedDial w;
  w.resize(560, 360);
  showActive(w);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Speed Dial"));
  ASSERT_EQ(w.sgSpeedDial->RowCount(), 3);
  EXPECT_FALSE(w.btnApply->isEnabled());
  // A cell edit through the grid marks the window modified.
  typeInto(w, 2, 1, QStringLiteral("(555) 12-34"));
  EXPECT_EQ(w.SpeedDialList().Records(1)->Phone, QStringLiteral("(555) 12-34"));
  EXPECT_TRUE(w.IsModified());
  EXPECT_TRUE(w.btnApply->isEnabled());
  // Row 0 clicked: Up disabled; rows 1 and 2 (a click and a Ctrl+click) up by one.
  VelmGrid::TVelmStringGrid* g = w.sgSpeedDial;
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(0, 0).center());
  QApplication::processEvents();  // the posted refresh of the actions
  EXPECT_EQ(w.SelectedRows(), std::vector<int>({0}));
  EXPECT_FALSE(w.aUp->isEnabled());
  // The number column opens no editor.
  QTest::keyClick(g, Qt::Key_F2);
  EXPECT_FALSE(g->InplaceEditor() && g->InplaceEditor()->isVisible());
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, 1).center());
  QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::ControlModifier, g->CellRect(1, 2).center());
  QApplication::processEvents();
  EXPECT_EQ(w.SelectedRows(), std::vector<int>({1, 2}));
  EXPECT_TRUE(w.aUp->isEnabled());
  EXPECT_FALSE(w.aDown->isEnabled());
  w.btUp->click();
  EXPECT_EQ(w.SelectedRows(), std::vector<int>({0, 1}));
  screenpicture::Settle(100);
  screenpicture::Compare(w.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("SpeedDial"));
  // A bad phone number stops Apply with its message and selects the row.
  typeInto(w, 2, 2, QStringLiteral("12x"));
  EXPECT_FALSE(w.Apply());
  EXPECT_EQ(lastMessage(), QStringLiteral("Invalid symbol \"x\" in the phone number!"));
  EXPECT_EQ(w.SelectedRows(), std::vector<int>({2}));
  typeInto(w, 2, 2, QStringLiteral("12"));
  // Through the UI-test wrapper: find Carol and delete her (the question answers Yes), then Apply.
  Request q(&w);
  ASSERT_TRUE(q.wr);
  EXPECT_FALSE(q("", QStringLiteral("Name"), QStringLiteral("Nobody"))->UTCTableFind());
  ASSERT_TRUE(q("", QStringLiteral("Name"), QStringLiteral("Carol"))->UTCTableFind());
  EXPECT_EQ(w.SelectedRows(), std::vector<int>({1}));
  EXPECT_EQ(q("Down")->UTCCommand(), 0);
  EXPECT_EQ(w.SelectedRows(), std::vector<int>({2}));
  EXPECT_EQ(q("Apply")->UTCCommand(), 0);
  EXPECT_FALSE(w.IsModified());
  EXPECT_EQ(names(server()), QStringList({"Bob", "Alice", "Carol"}));
  // Delete through the wrapper (the question answers Yes) and Apply.
  ASSERT_TRUE(q("", QStringLiteral("Name"), QStringLiteral("Alice"))->UTCTableFind());
  EXPECT_EQ(q("Delete")->UTCCommand(), 0);
  EXPECT_EQ(q("Apply")->UTCCommand(), 0);
  EXPECT_EQ(names(server()), QStringList({"Bob", "Carol"}));
  EXPECT_EQ(server().Records(0)->Phone, QStringLiteral("(555) 12-34"));
  // The dialog panel's second button: "&Close" while unchanged; after an edit "&Cancel", which
  // asks and reloads the stored list.
  QPushButton* second = w.DialogPanel->btClose();
  EXPECT_EQ(second->text(), QStringLiteral("&Close"));
  EXPECT_EQ(q("Cancel")->UTCCommand(), -1);
  typeInto(w, 1, 0, QStringLiteral("Robert"));
  EXPECT_EQ(second->text(), QStringLiteral("&Cancel"));
  EXPECT_EQ(q("Close")->UTCCommand(), -1);
  QTest::mouseClick(second, Qt::LeftButton);
  EXPECT_FALSE(w.IsModified());
  EXPECT_EQ(w.sgSpeedDial->Cells(1, 0), QStringLiteral("Bob"));
  EXPECT_EQ(second->text(), QStringLiteral("&Close"));
  EXPECT_FALSE(w.btnApply->isEnabled());
}

// Add and Delete end the cell editing first: a name typed and not yet taken stays with its own
// record when Ctrl+N adds a row, and goes with it when the pop-up deletes that row.
TEST_F(SpeedDials, AddAndDeleteTakeTheNameBeingTyped) {
  seed({QStringLiteral("Alice"), QStringLiteral("Bob"), QStringLiteral("Carol")});
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  TfrmSpeedDial w;
  w.resize(560, 360);
  showActive(w);
  VelmGrid::TVelmStringGrid* g = w.sgSpeedDial;
  const auto typeOpen = [&](int row, const QString& text) -> QWidget* {
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, row).center());
    QTest::keyClick(g, Qt::Key_F2);
    QWidget* editor = g->InplaceEditor();
    if (!editor || !editor->isVisible()) return nullptr;
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    return editor;
  };
  QWidget* editor = typeOpen(2, QStringLiteral("Zed"));
  ASSERT_NE(editor, nullptr);
  QTest::keyClick(editor, Qt::Key_N, Qt::ControlModifier);
  ASSERT_EQ(g->RowCount(), 4);
  EXPECT_FALSE(g->EditorMode());
  EXPECT_EQ(g->Cells(1, 2), QStringLiteral("Zed"));
  EXPECT_EQ(g->Cells(1, 3), QString());

  // The row being edited deleted from the pop-up (the question answers Yes): the new row that
  // takes its place keeps its empty name.
  editor = typeOpen(2, QStringLiteral("Zoe"));
  ASSERT_NE(editor, nullptr);
  const QRect cell = g->CellRect(1, 2);
  EXPECT_EQ(PopUpAndPick(g->viewport(), cell.center(), QStringLiteral("&Delete")),
            QStringList({QStringLiteral("&Add"), QStringLiteral("&Delete")}));
  ASSERT_EQ(g->RowCount(), 3);
  g->SetEditorMode(false);  // any editor still open ends here
  EXPECT_EQ(g->Cells(1, 0), QStringLiteral("Alice"));
  EXPECT_EQ(g->Cells(1, 1), QStringLiteral("Bob"));
  EXPECT_EQ(g->Cells(1, 2), QString());
}

// Delete and Insert act from any control of the window, not only the grid, and leave an open
// cell editor to edit its text.
TEST_F(SpeedDials, DeleteAndInsertAreTheWindowsKeysOutsideACellEditor) {
  seed({QStringLiteral("Alice"), QStringLiteral("Bob"), QStringLiteral("Carol")});
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  TfrmSpeedDial w;
  w.resize(560, 360);
  showActive(w);
  VelmGrid::TVelmStringGrid* g = w.sgSpeedDial;
  // The grid has the focus: Delete removes the selected row (the question answers Yes).
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, 1).center());
  ASSERT_TRUE(g->hasFocus());
  QTest::keyClick(g, Qt::Key_Delete);
  EXPECT_EQ(lastMessage(), QStringLiteral("Record(s) will be deleted!\r\nAre you sure?"));
  ASSERT_EQ(g->RowCount(), 2);
  EXPECT_EQ(g->Cells(1, 1), QStringLiteral("Carol"));
  EXPECT_TRUE(w.IsModified());
  // The focus on "&Down": Delete still removes the selected row, Insert appends one.
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, 0).center());
  QApplication::processEvents();
  w.btImport->setFocus();
  ASSERT_TRUE(w.btImport->hasFocus());
  QTest::keyClick(w.btImport, Qt::Key_Delete);
  ASSERT_EQ(g->RowCount(), 1);
  EXPECT_EQ(g->Cells(1, 0), QStringLiteral("Carol"));
  QTest::keyClick(w.btImport, Qt::Key_Insert);
  ASSERT_EQ(g->RowCount(), 2);
  EXPECT_EQ(g->Cells(1, 1), QString());
  // With a modifier the keys are not the window's.
  QTest::keyClick(w.btImport, Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(g->RowCount(), 2);
  // An open cell editor keeps both keys: Delete removes a character, Insert adds no row.
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, 0).center());
  QTest::keyClick(g, Qt::Key_F2);
  QWidget* editor = g->InplaceEditor();
  ASSERT_TRUE(editor && editor->isVisible());
  QTest::keyClick(editor, Qt::Key_Home);
  QTest::keyClick(editor, Qt::Key_Delete);
  QTest::keyClick(editor, Qt::Key_Insert);
  EXPECT_EQ(g->RowCount(), 2);
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(w.SpeedDialList().Records(0)->Name, QStringLiteral("arol"));
  EXPECT_EQ(g->RowCount(), 2);
}

// A list the window cannot read shows why and leaves the grid empty. (The library drops the
// connection on the reply error; its restore dialog is not this test's.)
TEST_F(SpeedDials, AFailedReadShowsItsMessage) {
  seed({QStringLiteral("Alice"), QStringLiteral("Bob")});
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  ASSERT_TRUE(system.sim->configure("faults", "error:0x010b0026=3"));  // GetSpeedDialList
  SetIgnoreLostConnection(true);
  struct Restore {
    ~Restore() { SetIgnoreLostConnection(false); }
  } restore;
  TfrmSpeedDial w;
  ASSERT_TRUE(system.sim->configure("faults", ""));
  EXPECT_TRUE(lastMessage().startsWith(QStringLiteral("Could not read Speed Dial list from DB\r\nError: \"")))
      << lastMessage().toStdString();
  EXPECT_TRUE(lastMessage().endsWith(QLatin1Char('"')));
  EXPECT_EQ(w.sgSpeedDial->RowCount(), 0);
}

// A failed save or delete each shows its own message; the window keeps its edits and Apply.
TEST_F(SpeedDials, AFailedSaveOrDeleteShowsItsOwnMessage) {
  seed({QStringLiteral("Alice"), QStringLiteral("Bob")});
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  const struct {
    const char* what;
    std::function<void(TfrmSpeedDial&)> edit;
    const char* message;
  } cases[] = {
      {"save", [](TfrmSpeedDial& w) { typeInto(w, 1, 0, QStringLiteral("Alicia")); }, "Could not save record \"Alicia\""},
      {"delete",
       [](TfrmSpeedDial& w) {
         VelmGrid::TVelmStringGrid* g = w.sgSpeedDial;
         QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->CellRect(1, 1).center());
         QTest::keyClick(g, Qt::Key_Delete);
       },
       "Could not delete record \"Bob\""},
  };
  for (const auto& c : cases) {
    TfrmSpeedDial w;
    w.resize(560, 360);
    showActive(w);
    c.edit(w);
    ASSERT_TRUE(w.IsModified()) << c.what;
    ASSERT_TRUE(system.sim->configure("dm_fail", "-5"));
    QTest::mouseClick(w.btnApply, Qt::LeftButton);
    system.sim->configure("dm_fail", "0");
    EXPECT_EQ(lastMessage(), QLatin1String(c.message)) << c.what;
    EXPECT_TRUE(w.IsModified()) << c.what;
    EXPECT_TRUE(w.btnApply->isEnabled()) << c.what;
    EXPECT_EQ(names(server()), QStringList({"Alice", "Bob"})) << c.what;
  }
}

TEST_F(SpeedDials, TheWindowRefusesTheEntryAfterTheLimitAndIsReadOnlyWithoutTheRight) {
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
  {
    TfrmSpeedDial w;
    TSpeedDialList many;
    for (int i = 0; i < kMaxSpeedDials + 5; ++i) many.Add(entry(QStringLiteral("N%1").arg(i), QStringLiteral("1")));
    w.ImportRecords(many, false);
    EXPECT_EQ(lastMessage(), QStringLiteral("Number of records in Speed Dial table exceeded 1024. Some records will be lost"));
    EXPECT_EQ(w.sgSpeedDial->RowCount(), kMaxSpeedDials);
    w.aAdd->trigger();
    EXPECT_EQ(lastMessage(), QStringLiteral("You exceeded maximum number of Speed Dial records (1024)!"));
    EXPECT_EQ(w.SpeedDialList().Count(), kMaxSpeedDials);
    // Cancel asks before dropping the edits (UI-test mode answers yes) and reloads.
    w.Cancel();
    EXPECT_EQ(w.sgSpeedDial->RowCount(), 0);
  }
  seed({QStringLiteral("Alice")});
  Globals().CurrLogUsrAdminProfile.Rights.fill(aatView);
  TfrmSpeedDial w;
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Speed Dial (Read Only)"));
  w.SelectRows({0});
  for (QAction* a : {w.aAdd, w.aDelete, w.aUp, w.aDown}) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  EXPECT_FALSE(w.btImport->isEnabled());
  // Without the right F2 opens no editor on a cell.
  w.resize(560, 360);
  showActive(w);
  QTest::mouseClick(w.sgSpeedDial->viewport(), Qt::LeftButton, {}, w.sgSpeedDial->CellRect(1, 0).center());
  QTest::keyClick(w.sgSpeedDial, Qt::Key_F2);
  EXPECT_FALSE(w.sgSpeedDial->InplaceEditor() && w.sgSpeedDial->InplaceEditor()->isVisible());
}

TEST(SpeedDialChecks, SipAddresses) {
  const struct {
    const char* address;
    const char* error;
  } cases[] = {
      {"", ""},
      {"   ", ""},
      {"sip:user@host.example.com:5060", ""},
      {"SIP:user@host.example.com", ""},
      {"user@host.example.com", ""},
      {"10.0.0.1:5060", ""},
      {"@host.example.com", "\"@host.example.com\" is not a well-formed SIP address."},
      {"host.example.com:70000", "Value \"70000\" is not a valid port number!"},
      {"host.example.com:abc", "\"host.example.com:abc\" is not a well-formed SIP address."},
      {"host.example.com:+50", "\"host.example.com:+50\" is not a well-formed SIP address."},
      {"sip:user@host.example.com:", "\"sip:user@host.example.com:\" is not a well-formed SIP address."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckSpeedDialSipAddress(QLatin1String(c.address)), QLatin1String(c.error)) << c.address;
  EXPECT_FALSE(CheckSpeedDialSipAddress(QStringLiteral("bad_host!")).isEmpty());
}

TEST(SpeedDialChecks, TheFirstBadRecordIsNamed) {
  const struct {
    const char *name, *phone, *sip, *error;
  } cases[] = {
      {"Ok", "(0) 12-34 #*", "", ""},
      {"  ", "1", "", "Empty Name is not allowed!"},
      {"Ok", " ", "", "Empty Phone Number is not allowed!"},
      {"Ok", "12a4", "", "Invalid symbol \"a\" in the phone number!"},
      {"Ok", "1", "host.example.com:99999", "Value \"99999\" is not a valid port number!"},
  };
  for (const auto& c : cases) {
    TSpeedDialList l;
    l.Add(entry(QStringLiteral("First"), QStringLiteral("1")));
    l.Add(entry(QLatin1String(c.name), QLatin1String(c.phone), QLatin1String(c.sip)));
    QString error;
    EXPECT_EQ(ValidateSpeedDials(l, error), *c.error ? 1 : -1) << c.phone;
    EXPECT_EQ(error, QLatin1String(c.error));
  }
}

TEST(SpeedDialChecks, MergingStopsAtTheLimit) {
  TSpeedDialList list, imported;
  for (int i = 0; i < 1000; ++i) list.Add(entry(QStringLiteral("Old %1").arg(i), QStringLiteral("1")));
  for (int i = 0; i < 30; ++i) imported.Add(entry(QStringLiteral("New %1").arg(i), QStringLiteral("2")));
  EXPECT_TRUE(MergeSpeedDialLists(list, imported));
  EXPECT_EQ(list.Count(), kMaxSpeedDials);
  EXPECT_EQ(list.Records(kMaxSpeedDials - 1)->Name, QStringLiteral("New 23"));
  TSpeedDialList small, few;
  few.Add(entry(QStringLiteral("X"), QStringLiteral("1")));
  EXPECT_FALSE(MergeSpeedDialLists(small, few));
  EXPECT_EQ(small.Count(), 1);
}

}  // namespace

#include "CDRLoginDef.h"

namespace {

TEST(CDRChecks, PasswordsAndConnectionValues) {
  const TCDRFormValues good{true, "cdr", "Secret_1-x", "Secret_1-x", true, "db.example.com", "3306", "cdr", "rep", "pw"};
  EXPECT_TRUE(CheckCDRValues(good).empty());
  const struct {
    const char* what;
    void (*edit)(TCDRFormValues&);
    const char* message;
    TCDRTab tab;
  } cases[] = {
      {"17 characters", [](TCDRFormValues& v) { v.password = v.confirm = QString(17, QLatin1Char('a')); },
       "Password cannot have more than 16 characters", TCDRTab::None},
      {"space", [](TCDRFormValues& v) { v.password = v.confirm = QStringLiteral("ab cd"); },
       "Character \" \" is not allowed in password", TCDRTab::None},
      {"bad confirmation", [](TCDRFormValues& v) { v.confirm = QStringLiteral("a;b"); },
       "Character \";\" is not allowed in password", TCDRTab::None},
      {"mismatch", [](TCDRFormValues& v) { v.confirm = QStringLiteral("other"); }, "Passwords do not match", TCDRTab::Access},
      {"blank", [](TCDRFormValues& v) { v.password = v.confirm = QStringLiteral("  "); }, "Password cannot be blank",
       TCDRTab::Access},
      {"blank login", [](TCDRFormValues& v) { v.login = QStringLiteral(" "); }, "Login cannot be blank", TCDRTab::Access},
      {"port 65536", [](TCDRFormValues& v) { v.port = QStringLiteral("65536"); },
       "Incorrect port number. It must be within 0-65535 range.", TCDRTab::Connection},
      {"port text", [](TCDRFormValues& v) { v.port = QStringLiteral("33o6"); },
       "Incorrect port number. It must be within 0-65535 range.", TCDRTab::Connection},
      {"signed port", [](TCDRFormValues& v) { v.port = QStringLiteral("+80"); },
       "Incorrect port number. It must be within 0-65535 range.", TCDRTab::Connection},
      {"server", [](TCDRFormValues& v) { v.server.clear(); }, "Server cannot be blank", TCDRTab::Connection},
      {"db name", [](TCDRFormValues& v) { v.dbname.clear(); }, "Database name cannot be blank", TCDRTab::Connection},
      {"connection password", [](TCDRFormValues& v) { v.connPassword.clear(); }, "Password cannot be blank",
       TCDRTab::Connection},
  };
  for (const auto& c : cases) {
    TCDRFormValues v = good;
    c.edit(v);
    const std::vector<TCDRError> e = CheckCDRValues(v);
    ASSERT_EQ(e.size(), 1u) << c.what;
    EXPECT_EQ(e[0].message, QLatin1String(c.message)) << c.what;
    EXPECT_EQ(e[0].tab, c.tab) << c.what;
  }
  // The connection is checked only for "Custom"; a login of its own only when the account has one.
  TCDRFormValues v = good;
  v.custom = false;
  v.server.clear();
  v.useLogin = false;
  v.login.clear();
  EXPECT_TRUE(CheckCDRValues(v).empty());
  EXPECT_EQ(CDRPortFromText(QStringLiteral("65535")), 65535);
  EXPECT_EQ(CDRPortFromText(QStringLiteral("abc")), kCDRDefaultPort);
  EXPECT_EQ(CDRPortFromText(QString()), kCDRDefaultPort);
}

}  // namespace
