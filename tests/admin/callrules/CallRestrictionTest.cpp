// The call-restriction frame and the account-code dialog offscreen, through the dialog's UI-test
// wrapper, with their pictures.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "forms/callrules/AccountCodesForm.h"
#include "forms/callrules/CallRuleWrappers.h"
#include "kdb/modules/CallRouting.h"
#include "CallRuleWindowsSupport.h"
#include "GridInput.h"

using namespace callrules_test;
using namespace KDB_CallRouting;

namespace {

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment([] {
  prepareLook();
  RegisterCallRuleWrappers();
  RegisterCallRoutingClasses();
}));

std::unique_ptr<TAccounting> settings(int len, std::initializer_list<std::pair<const char*, const char*>> codes) {
  auto a = std::make_unique<TAccounting>(nullptr);
  a->acc_codes->code_len = len;
  a->acc_codes->policy = TAccountCodePolicy::acpList;
  a->auth_promtp_type = TCodePromptType::cptBeeps;
  a->code_promtp_type = TCodePromptType::cptBeeps;
  int id = 0;
  for (const auto& [name, code] : codes) {
    auto* c = new TAccountingCode(a->acc_codes);
    c->id = id++;
    c->name = QLatin1String(name);
    c->code = QLatin1String(code);
    a->acc_codes->codes->Add(c);
  }
  return a;
}

// A name typed into the grid is kept when Add, Delete or OK ends the edit.
TEST(AccountCodesDialog, TypedTextSurvivesAddAndOk) {
  auto a = settings(4, {{"Sales", "0101"}});
  TfrmAccountCodes d(a.get(), true);
  d.resize(640, 420);  // every column in view
  d.show();
  VelmGrid::TVedavoGrid* g = d.Grid();
  const VelmGrid::TRowData sales = g->GetRowData(0);
  grid_input::Click(g, 1, sales);
  grid_input::Key(g, Qt::Key_F2);
  ASSERT_TRUE(g->EditorMode());
  g->InplaceEditor()->selectAll();
  QTest::keyClicks(g->InplaceEditor(), "Travel");
  d.findChild<QPushButton*>(QStringLiteral("btAdd"))->click();
  EXPECT_EQ(static_cast<TAccountingCode*>(sales)->name, QStringLiteral("Travel"));
  EXPECT_EQ(g->DataRowCount(), 2);
  // The new row filled in (Enter stores each cell), then a name typed and OK pressed.
  const VelmGrid::TRowData added = g->GetRowData(1);
  auto type = [&](int column, VelmGrid::TRowData row, const char* text, bool enter) {
    grid_input::Click(g, column, row);
    grid_input::Key(g, Qt::Key_F2);
    ASSERT_TRUE(g->EditorMode());
    // The code column has its own editor.
    QLineEdit* editor = column == 2 ? d.findChild<QLineEdit*>(QStringLiteral("edContractCode")) : g->InplaceEditor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    if (enter) QTest::keyClick(editor, Qt::Key_Return);
  };
  type(2, added, "0102", true);
  type(1, added, "Support", true);
  auto* ok = d.findChild<QPushButton*>(QStringLiteral("btOK"));
  ASSERT_TRUE(ok->isEnabled()) << d.ErrorText().toStdString() << " / " << static_cast<TAccountingCode*>(added)->name.toStdString() << " / " << static_cast<TAccountingCode*>(added)->code.toStdString();
  type(2, added, "0103", false);  // a code typed without Enter, then a click elsewhere
  const int rows = g->DataRowCount();
  EXPECT_EQ(static_cast<TAccountingCode*>(added)->code, QStringLiteral("0102"));  // still being typed
  grid_input::Click(g, 1, sales);
  EXPECT_EQ(static_cast<TAccountingCode*>(added)->code, QStringLiteral("0103"));  // leaving the cell keeps it
  EXPECT_EQ(g->DataRowCount(), rows);
  type(1, sales, "Trip", false);
  ok->click();
  EXPECT_EQ(static_cast<TAccountingCode*>(sales)->name, QStringLiteral("Trip"));
  EXPECT_EQ(d.result(), int(QDialog::Accepted));
}

// The code is typed as a phone number no longer than the list's code length; the mark column
// never becomes current; the dialog has its Help button.
TEST(AccountCodesDialog, CodeEditorAndTheMarkColumn) {
  auto a = settings(4, {{"Sales", "0101"}});
  TfrmAccountCodes d(a.get(), true);
  d.resize(640, 420);
  d.show();
  VelmGrid::TVedavoGrid* g = d.Grid();
  const VelmGrid::TRowData sales = g->GetRowData(0);
  grid_input::Click(g, 2, sales);
  grid_input::Key(g, Qt::Key_F2);
  ASSERT_TRUE(g->EditorMode());
  auto* editor = d.findChild<QLineEdit*>(QStringLiteral("edContractCode"));
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->isVisible());
  editor->selectAll();
  QTest::keyClicks(editor, "9a8b7c6d5");
  EXPECT_EQ(editor->text(), QStringLiteral("9876"));
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(static_cast<TAccountingCode*>(sales)->code, QStringLiteral("9876"));
  // A click on the mark column leaves the current cell where it was.
  grid_input::Click(g, 1, sales);
  const int column = g->Col();
  grid_input::Click(g, 0, sales);
  EXPECT_EQ(g->Col(), column);
  ASSERT_NE(g->CurrentColumn(), nullptr);
  EXPECT_NE(g->CurrentColumn()->Tag(), 0);
  EXPECT_NE(d.findChild<QPushButton*>(QStringLiteral("btnHelp")), nullptr);
}

TEST(AccountCodesDialog, EditedThroughItsWrapper) {
  auto a = settings(4, {{"Sales", "0101"}, {"Support", "0102"}});
  TfrmAccountCodes d(a.get(), true);
  d.show();
  Remote remote(&d);
  ASSERT_TRUE(remote.ok());
  auto* ok = d.findChild<QPushButton*>(QStringLiteral("btOK"));
  EXPECT_FALSE(ok->isEnabled());  // until the first change
  EXPECT_FALSE(d.HasErrors());

  EXPECT_EQ(remote.command("Add"), 0);
  EXPECT_EQ(d.Grid()->DataRow(), 2);
  EXPECT_TRUE(d.HasErrors());
  EXPECT_EQ(d.ErrorText(), QStringLiteral("Empty name."));
  // The set moves to its column without the grid's current-cell event.
  d.Grid()->SetSelectionAndCurrentCell(2, 2);
  int moves = 0;
  auto changed = d.Grid()->OnCurrentCellChanged;
  d.Grid()->OnCurrentCellChanged = [&moves, changed](VelmGrid::TVedavoGrid* g) {
    ++moves;
    if (changed) changed(g);
  };
  EXPECT_TRUE(remote.tableSet("Name", QStringLiteral("sales")));
  EXPECT_EQ(moves, 0);
  EXPECT_EQ(d.Grid()->DataRow(), 2);
  EXPECT_EQ(d.Grid()->Col(), 1);
  EXPECT_EQ(d.ErrorText(), QStringLiteral("Duplicate name \"Sales\""));
  EXPECT_TRUE(remote.tableSet("Name", QStringLiteral("Travel")));
  EXPECT_EQ(d.ErrorText(), QStringLiteral("All account codes must be of length 4!"));
  EXPECT_TRUE(remote.tableSet("Code", QStringLiteral("123")));
  EXPECT_EQ(d.ErrorText(), QStringLiteral("All account codes must be of length 4!"));
  // The row's stop glyph: drawn, not written; its text still sorts.
  EXPECT_EQ(d.Grid()->Cells(0, 2).toString(), QString());
  EXPECT_EQ(d.Grid()->MediatorGetCellValue(0, d.Grid()->GetRowData(2), VelmGrid::TGetCellValuePurpose::gvForSort).toString(),
            QStringLiteral("!"));
  {
    if (d.Grid()->FixedCols() == 0) d.Grid()->SetLeftCol(0);  // the mark column in view
    const QImage cell = d.Grid()->viewport()->grab(d.Grid()->CellRect(0, d.Grid()->DataRowToGridRow(2))).toImage();
    const QRgb background = cell.pixel(0, 0);
    bool drawn = false;
    for (int y = 0; y < cell.height() && !drawn; ++y)
      for (int x = 0; x < cell.width() && !drawn; ++x) drawn = qRed(cell.pixel(x, y)) > 150 && qGreen(cell.pixel(x, y)) < 90 && cell.pixel(x, y) != background;
    EXPECT_TRUE(drawn);
  }
  EXPECT_TRUE(remote.tableSet("Code", QStringLiteral("0101")));
  EXPECT_EQ(d.ErrorText(), QStringLiteral("Duplicate code \"0101\""));
  EXPECT_FALSE(ok->isEnabled());
  remote.command("OK");
  EXPECT_TRUE(d.isVisible());  // errors keep it open
  EXPECT_TRUE(remote.tableSet("Code", QStringLiteral("0103")));
  EXPECT_FALSE(d.HasErrors());
  EXPECT_TRUE(ok->isEnabled());
  EXPECT_FALSE(remote.tableSet("Nothing", QStringLiteral("x")));
  EXPECT_TRUE(remote.tableFind("Name", "Support"));
  EXPECT_EQ(d.Grid()->DataRow(), 1);
  remote.command("OK");
  EXPECT_EQ(d.result(), int(QDialog::Accepted));
  ASSERT_EQ(a->acc_codes->codes->Count(), 3);
  EXPECT_EQ(a->acc_codes->codes->GetItem(2)->id, 2);  // numbered on OK
  EXPECT_EQ(a->acc_codes->codes->GetItem(2)->code, QStringLiteral("0103"));
}

// The form's own commands are not offered: they answer -1 and leave the dialog open. A table set
// writes the cell even when it shows that text already, as the user's edit does.
TEST(AccountCodesDialog, OnlyItsOwnCommandsAndASetAlwaysWrites) {
  auto a = settings(4, {{"Sales", "0101"}});
  TfrmAccountCodes d(a.get(), true);
  d.show();
  Remote remote(&d);
  ASSERT_TRUE(remote.ok());
  for (const char* name : {"Close", "DefaultButton", "CancelButton", "Apply"}) {
    EXPECT_EQ(remote.command(name), -1) << name;
    QCoreApplication::processEvents();
    EXPECT_TRUE(d.isVisible()) << name;
    EXPECT_EQ(d.result(), 0) << name;
  }
  auto* ok = d.findChild<QPushButton*>(QStringLiteral("btOK"));
  ASSERT_FALSE(ok->isEnabled());  // nothing changed yet
  ASSERT_TRUE(remote.tableFind("Name", "Sales"));
  EXPECT_TRUE(remote.tableSet("Name", QStringLiteral("Sales")));
  EXPECT_TRUE(ok->isEnabled());  // the mediator took the text
  EXPECT_EQ(a->acc_codes->codes->GetItem(0)->name, QStringLiteral("Sales"));
}

TEST(AccountCodesDialog, ReadOnlyAndLimits) {
  auto a = settings(4, {{"Sales", "0101"}});
  TfrmAccountCodes d(a.get(), false);
  d.show();
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Account Codes (Read Only)"));
  EXPECT_FALSE(d.findChild<QPushButton*>(QStringLiteral("btAdd"))->isEnabled());
  EXPECT_FALSE(d.findChild<QPushButton*>(QStringLiteral("btDelete"))->isEnabled());
  Remote remote(&d);
  EXPECT_EQ(remote.command("Add"), 0);  // answers 0 with the button disabled
  EXPECT_EQ(a->acc_codes->codes->Count(), 1);

  auto full = settings(5, {});
  for (int i = 0; i < 8192; ++i) {
    auto* c = new TAccountingCode(full->acc_codes);
    c->name = QStringLiteral("C%1").arg(i);
    c->code = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
    full->acc_codes->codes->Add(c);
  }
  TfrmAccountCodes many(full.get(), true);
  EXPECT_FALSE(many.findChild<QPushButton*>(QStringLiteral("btAdd"))->isEnabled());
  many.Add();
  EXPECT_EQ(full->acc_codes->codes->Count(), 8192);
}

TEST(CallRestriction, FrameEditsACopy) {
  auto global = settings(3, {{"Sales", "101"}});
  global->acc_codes->policy = TAccountCodePolicy::acpLength;
  global->bind_restr = TBindingCallRestrictions::bcrVelmIEOnly;
  TCallRestrictFrame f;
  f.Load(global.get());
  f.show();
  int changes = 0;
  QObject::connect(&f, &TCallRestrictFrame::OnChange, [&] { ++changes; });
  auto* any = f.findChild<QSpinBox*>(QStringLiteral("seAnyLength"));
  auto* list = f.findChild<QSpinBox*>(QStringLiteral("seListLength"));
  auto* edit = f.findChild<QPushButton*>(QStringLiteral("btnEditList"));
  EXPECT_TRUE(f.findChild<QRadioButton*>(QStringLiteral("rbBindMostRestr"))->isChecked());  // "IE only" shows so
  EXPECT_TRUE(f.findChild<QRadioButton*>(QStringLiteral("rbPromptAuthSpeech"))->isChecked());  // stored: beeps
  EXPECT_FALSE(f.findChild<QGroupBox*>(QStringLiteral("velmdAuthentication"))->isEnabled());
  EXPECT_TRUE(any->isEnabled());
  EXPECT_FALSE(list->isEnabled());
  EXPECT_FALSE(edit->isEnabled());
  EXPECT_FALSE(f.IsChanged());

  f.findChild<QRadioButton*>(QStringLiteral("rbAccCodesList"))->click();
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(any->isEnabled());
  EXPECT_TRUE(list->isEnabled());
  EXPECT_TRUE(edit->isEnabled());
  EXPECT_TRUE(f.IsChanged());
  EXPECT_EQ(f.Accounting().auth_promtp_type, TCodePromptType::cptBeeps);  // saved unchanged

  // A new list length makes the codes of another length invalid at once; Cancel leaves the frame.
  list->setValue(4);
  QString seen;
  f.RunCodesDialog = [&](TfrmAccountCodes& d) {
    seen = d.ErrorText();
    return int(QDialog::Rejected);
  };
  f.btnEditListClick();
  EXPECT_EQ(seen, QStringLiteral("All account codes must be of length 4!"));
  EXPECT_EQ(f.Accounting().acc_codes->codes->GetItem(0)->code, QStringLiteral("101"));
  f.RunCodesDialog = [](TfrmAccountCodes& d) {
    d.Grid()->SetSelectionAndCurrentCell(2, 0);
    VelmGrid::TVedavoGrid* g = d.Grid();
    TUTCGenericWrapper::PvGridSafeSetText(g, 2, 0, QStringLiteral("1010"));
    d.accept();
    return d.result();
  };
  f.btnEditListClick();
  EXPECT_EQ(f.Accounting().acc_codes->codes->GetItem(0)->code, QStringLiteral("1010"));

  f.SetEditAllowed(false);
  EXPECT_FALSE(f.findChild<QGroupBox*>(QStringLiteral("velmdAccCodes"))->isEnabled());
}

// A stored setting that no button of its group stands for is an internal error, not a silent
// choice of some button; the frame stays usable for the next settings.
TEST(CallRestriction, AStoredValueWithoutAButtonIsAnAssertion) {
  struct Case {
    const char* what;
    void (*spoil)(TAccounting&);
  };
  const Case cases[] = {
      {"multiple assignment 2", [](TAccounting& a) { a.assign_restr = TAssignCallRestrictions(2); }},
      {"binding 3", [](TAccounting& a) { a.bind_restr = TBindingCallRestrictions(3); }},
      {"account-code policy 3", [](TAccounting& a) { a.acc_codes->policy = TAccountCodePolicy(3); }},
      {"account-code policy -1", [](TAccounting& a) { a.acc_codes->policy = TAccountCodePolicy(-1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto bad = settings(3, {});
    c.spoil(*bad);
    TCallRestrictFrame f;
    EXPECT_THROW(f.Load(bad.get()), std::logic_error);
    // The edge values of each group load.
    auto good = settings(3, {});
    good->assign_restr = TAssignCallRestrictions::acrLeastRestrictive;
    good->bind_restr = TBindingCallRestrictions::bcrVelmIEOnly;
    good->acc_codes->policy = TAccountCodePolicy::acpNoCodes;
    ASSERT_NO_THROW(f.Load(good.get()));
    EXPECT_TRUE(f.findChild<QRadioButton*>(QStringLiteral("rbMultAssLeastResrt"))->isChecked());
    EXPECT_TRUE(f.findChild<QRadioButton*>(QStringLiteral("rbAccCodesNone"))->isChecked());
    // Clicks count again after the refused load.
    int changes = 0;
    QObject::connect(&f, &TCallRestrictFrame::OnChange, [&] { ++changes; });
    f.show();
    QTest::mouseClick(f.findChild<QRadioButton*>(QStringLiteral("rbAccCodesList")), Qt::LeftButton);
    EXPECT_EQ(changes, 1);
  }
}

TEST(CallRestriction, Pictures) {
  auto a = settings(4, {{"Sales", "0101"}, {"Support", "0102"}, {"Travel", "123"}});
  TfrmAccountCodes d(a.get(), true);
  d.setFixedSize(440, 260);
  d.show();
  compareScreen(&d, QStringLiteral("account-codes"));
  TCallRestrictFrame f;
  f.Load(a.get());
  f.setFixedSize(440, 360);
  f.show();
  compareScreen(&f, QStringLiteral("call-restriction-frame"));
}

}  // namespace
