// The dial-plan frame in a test host against velmsim (127.0.184.2): rows per route, edits through
// the grid's mediator, delete, move and find, and the edited plan saved in the host's transaction.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QListWidget>
#include <QKeyEvent>

#include "core/ServerRecords.h"
#include "GridInput.h"

#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/MessageDlg.h"
#include "kdb/KDBUtils.h"
#include "forms/callrules/AccountCodesForm.h"
#include "forms/callrules/DialPlanFrame.h"
#include "forms/callrules/ExternalDialPlanFrame.h"
#include "grid/VelmSortedGrid.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QTabWidget>

#include <QRadioButton>
#include <QAction>
#include <QComboBox>
#include <QTest>
#include <QPushButton>
#include <QSpinBox>
#include "sim/Sim_Fixture.h"
#include "../../sim/SimTestSupport.h"
#include "../central/CentralTestSupport.h"
#include "CallRuleWindowsSupport.h"

using namespace callrules_test;
using namespace central_test;
using namespace KDB_CallRouting;

namespace {

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment([] { prepareLook(); }));

constexpr const char* kPassword = "DialPlan-Test-Pw1";

TDialPlanEntry* addEntry(TDialPlan& plan, const char* name, const char* pattern, int routes) {
  TDialPlanEntry* e = plan.AddEntry();
  e->name = QLatin1String(name);
  e->SetPattern(QLatin1String(pattern));
  e->Source()->Set_type(TRouteType::rtInternal);
  for (int i = 0; i < routes; ++i) e->AddRoute()->transform = QStringLiteral("~");
  return e;
}

class DialPlanFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.184.2"), QLatin1String(kPassword)));
    plan.reset(CallRoutingModule().Clone_dial_plan());
    plan->Plans()->Clear();
    addEntry(*plan, "Staff", "5XXX", 3);
    addEntry(*plan, "Outside", "9X.", 1);
    addEntry(*plan, "Operator", "0", 1);
  }
  void TearDown() override {
    plan.reset();
    disconnect_from_velm();
    FreeGlobalClasses();
  }
  Sim_Fixture system{sim_options(184, 2, kPassword)};
  std::unique_ptr<TDialPlan> plan;
};

TEST_F(DialPlanFrame, RowsEditsAndCommands) {
  TframeDialPlan f;
  f.resize(720, 300);
  f.Load(plan.get());
  f.show();
  VelmGrid::TVedavoGrid* g = f.Grid();
  ASSERT_EQ(g->DataRowCount(), 5);  // three routes take three rows
  EXPECT_EQ(f.PlanCount(), 3);
  EXPECT_EQ(g->Cells(2, 0).toString(), QStringLiteral("Staff"));
  EXPECT_EQ(g->Cells(2, 1).toString(), QString());  // only the head row shows the entry
  EXPECT_EQ(g->Cells(1, 3).toString(), QStringLiteral("2"));
  EXPECT_EQ(g->Cells(5, 0).toString(), QStringLiteral("Extensions"));
  EXPECT_FALSE(f.DialPlanChanged());

  // Up on the first entry is disabled; on the second route row it swaps the routes.
  g->SetSelectionAndCurrentCell(2, 0);
  EXPECT_FALSE(f.PatternUpOK());
  EXPECT_TRUE(f.PatternDownOK());
  EXPECT_FALSE(f.miUp->isEnabled());
  EXPECT_TRUE(f.miDown->isEnabled());
  EXPECT_TRUE(f.miMoveTo->isEnabled());
  EXPECT_EQ(f.miNewRoute->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Insert));
  // Move to: the same position keeps OK disabled; Cancel changes nothing; 2 moves the entry.
  f.RunPositionDialog = [](TdlgDialPlanEntryPosition& d) {
    EXPECT_FALSE(d.Ok()->isEnabled());
    d.Value()->setValue(2);
    EXPECT_TRUE(d.Ok()->isEnabled());
    return int(QDialog::Rejected);
  };
  f.MoveTo();
  EXPECT_EQ(f.EditedDialPlan()->Plans()->GetItem(0)->name, QStringLiteral("Staff"));
  f.RunPositionDialog = [](TdlgDialPlanEntryPosition& d) {
    d.Value()->setValue(2);
    return int(QDialog::Accepted);
  };
  f.MoveTo();
  EXPECT_EQ(f.EditedDialPlan()->Plans()->GetItem(1)->name, QStringLiteral("Staff"));
  f.RunPositionDialog = [](TdlgDialPlanEntryPosition& d) {
    d.Value()->setValue(1);
    return int(QDialog::Accepted);
  };
  f.MoveTo();
  ASSERT_EQ(f.EditedDialPlan()->Plans()->GetItem(0)->name, QStringLiteral("Staff"));
  g->SetSelectionAndCurrentCell(2, 0);
  g->SetSelectionAndCurrentCell(5, 1);
  EXPECT_TRUE(f.RouteUpOK());
  TDialPlanEntry* staff = f.EditedDialPlan()->Plans()->GetItem(0);
  staff->DPRoute(1)->transform = QStringLiteral("1~");
  f.Up();
  EXPECT_EQ(staff->DPRoute(0)->transform, QStringLiteral("1~"));
  EXPECT_TRUE(f.DialPlanChanged());
  EXPECT_EQ(g->DataRow(), 0);

  // Transform & Continue locks the restricted box; Blocked also the transformation.
  auto* row = static_cast<TDialPlanMediator::TRowContents*>(g->GetRowData(3));
  f.Mediator()->SetCellValue(g, 5, row, QStringLiteral("Transform & Continue"));
  VelmGrid::TEditType t = VelmGrid::TEditType::etDefaultEdit;
  f.Mediator()->SetCellEditType(g, 7, row, t);
  EXPECT_EQ(t, VelmGrid::TEditType::etNone);
  f.Mediator()->SetCellValue(g, 5, row, QStringLiteral("Blocked"));
  EXPECT_EQ(g->Cells(6, 3).toString(), QString());
  t = VelmGrid::TEditType::etDefaultEdit;
  f.Mediator()->SetCellEditType(g, 6, row, t);
  EXPECT_EQ(t, VelmGrid::TEditType::etNone);
  t = VelmGrid::TEditType::etDefaultEdit;
  f.Mediator()->SetCellEditType(g, 2, g->GetRowData(1), t);
  EXPECT_EQ(t, VelmGrid::TEditType::etNone);  // entry cells of a route row

  // Delete on a route row asks about the route; on the head row about the entry and its name.
  g->SetSelectionAndCurrentCell(5, 2);
  int before = SuppressedMessages().size();
  f.Delete();
  ASSERT_EQ(SuppressedMessages().size(), before + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Are you sure you want to delete the route?"));
  EXPECT_EQ(staff->RouteCount(), 2);
  g->SetSelectionAndCurrentCell(2, f.Mediator()->GetAbsuluteEntryIndex(2));
  f.Delete();
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Are you sure you want to delete the dial plan entry \"Operator\"?"));
  EXPECT_EQ(f.PlanCount(), 2);

  // Find by name, then a fruitless search starts over.
  EXPECT_TRUE(f.Find(QStringLiteral("out"), true, false, false));
  EXPECT_EQ(g->DataRow(), f.Mediator()->GetAbsuluteEntryIndex(1));
  before = SuppressedMessages().size();
  EXPECT_FALSE(f.Find(QStringLiteral("out"), true, false, false));
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Cannot find \"out\""));
  EXPECT_TRUE(f.Find(QStringLiteral("Staff"), true, true, true));
  EXPECT_FALSE(f.Find(QStringLiteral("staff"), true, true, true));

  // New and moved entries.
  f.NewPattern();
  EXPECT_EQ(f.PlanCount(), 3);
  g->SetSelectionAndCurrentCell(2, f.Mediator()->GetAbsuluteEntryIndex(2));
  EXPECT_TRUE(f.MoveCurrentEntryTo(0));
  EXPECT_FALSE(f.MoveCurrentEntryTo(0));  // the same position
  EXPECT_EQ(f.EditedDialPlan()->Plans()->GetItem(1)->name, QStringLiteral("Staff"));
  compareScreen(&f, QStringLiteral("dial-plan-frame"));

  // The destination column edits with the route combo, filled with the destination routes.
  const int outsideRow = f.Mediator()->GetAbsuluteEntryIndex(2);
  ASSERT_GE(outsideRow, 0);
  g->setFocus();
  g->SetSelectionAndCurrentCell(5, outsideRow);
  QTest::keyClick(g, Qt::Key_Return);
  QComboBox* combo = f.SourceEditor();
  ASSERT_TRUE(g->EditorMode());
  const int conference = combo->findText(QStringLiteral("Conference"));
  ASSERT_GE(conference, 0);
  EXPECT_LT(combo->findText(QStringLiteral("Internal")), 0);  // a source only
  combo->setCurrentIndex(conference);
  Q_EMIT combo->activated(conference);
  f.ApplyEdit();
  EXPECT_EQ(g->Cells(5, outsideRow).toString(), QStringLiteral("Conference"));
}

// The pattern and transformation editors filter what is typed; Apply's end of editing keeps the text.
// Delete with several rows selected (a click, then a Shift+click) asks about the count and deletes
// every selected row.
TEST_F(DialPlanFrame, DeleteOfSeveralSelectedRows) {
  TframeDialPlan f;
  f.resize(720, 300);
  f.Load(plan.get());
  f.show();
  VelmGrid::TVedavoGrid* g = f.Grid();
  TDialPlanEntry* staff = f.EditedDialPlan()->Plans()->GetItem(0);
  ASSERT_EQ(staff->RouteCount(), 3);
  grid_input::Click(g, 5, g->GetRowData(2));                     // the last route of "Staff"
  grid_input::Click(g, 5, g->GetRowData(3), Qt::ShiftModifier);  // to the head of "Outside"
  f.miDelete->trigger();
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Are you sure you want to delete 2 items?"));
  EXPECT_EQ(f.PlanCount(), 2);
  EXPECT_EQ(staff->RouteCount(), 2);
  EXPECT_EQ(g->DataRowCount(), 3);
  EXPECT_TRUE(f.DialPlanChanged());
  // No row is selected now: Del asks nothing and deletes nothing.
  const int shown = SuppressedMessages().size();
  ASSERT_NE(f.Grid()->CurrentRowData(), nullptr);
  grid_input::Key(g, Qt::Key_Delete);
  EXPECT_EQ(SuppressedMessages().size(), shown);
  EXPECT_EQ(f.PlanCount(), 2);
  EXPECT_EQ(g->DataRowCount(), 3);
  // A row moved to with the arrow keys is the selected one: Del asks about that row.
  ASSERT_EQ(g->DataRow(), 2);
  grid_input::Key(g, Qt::Key_Up);
  grid_input::Key(g, Qt::Key_Down);
  ASSERT_EQ(g->DataRow(), 2);
  EXPECT_EQ(g->CountSelected(), 1);
  grid_input::Key(g, Qt::Key_Delete);
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Are you sure you want to delete the dial plan entry \"Operator\"?"));
  EXPECT_EQ(f.PlanCount(), 1);
}

// The menu's keys on the grid: Ins adds an entry, "&Insert Pattern" puts one before the current
// entry, Ctrl+Ins adds routes up to the limit, whose message the frame shows; a by-name route
// disables "New &Route".
TEST_F(DialPlanFrame, KeysInsertsAndTheListLimits) {
  TframeDialPlan f;
  f.resize(720, 300);
  f.Load(plan.get());
  f.show();
  VelmGrid::TVedavoGrid* g = f.Grid();
  grid_input::Click(g, 2, g->GetRowData(0));
  grid_input::Key(g, Qt::Key_Insert);
  ASSERT_EQ(f.PlanCount(), 4);
  EXPECT_EQ(f.EditedDialPlan()->Plans()->GetItem(3)->name, QStringLiteral("New Pattern"));
  EXPECT_EQ(f.EditedDialPlan()->Plans()->GetItem(3)->RouteCount(), 1);

  // "&Insert Pattern" on the second entry, its pattern cell current.
  grid_input::Click(g, 4, g->GetRowData(f.Mediator()->GetAbsuluteEntryIndex(1)));
  f.miInsertPattern->trigger();
  ASSERT_EQ(f.PlanCount(), 5);
  EXPECT_EQ(f.EditedDialPlan()->Plans()->GetItem(1)->name, QStringLiteral("New Pattern 2"));
  EXPECT_EQ(f.EditedDialPlan()->Plans()->GetItem(2)->name, QStringLiteral("Outside"));
  EXPECT_EQ(g->DataRow(), f.Mediator()->GetAbsuluteEntryIndex(1));
  EXPECT_EQ(g->CurrentColumn()->Tag(), 4);

  // Ctrl+Ins on "Staff" (three routes): the fourth is the last one it may have.
  TDialPlanEntry* staff = f.EditedDialPlan()->Plans()->GetItem(0);
  grid_input::Click(g, 5, g->GetRowData(0));
  grid_input::Key(g, Qt::Key_Insert, Qt::ControlModifier);
  ASSERT_EQ(staff->RouteCount(), 4);
  int shown = SuppressedMessages().size();
  grid_input::Key(g, Qt::Key_Insert, Qt::ControlModifier);
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("The dial plan entry cannot have more than 4 routes."));
  EXPECT_EQ(staff->RouteCount(), 4);

  // A by-name route: "New &Route" is disabled and Ctrl+Ins adds nothing.
  TDialPlanEntry* outside = f.EditedDialPlan()->Plans()->GetItem(2);
  auto* byName = new TRouteByName(outside->DPRoute(0)->route());
  byName->name = QStringLiteral("partners");
  byName->sub_type = TRouteType::rtDPContinue;
  outside->DPRoute(0)->route()->Setby_name(byName);
  f.CheckErrors();
  grid_input::Click(g, 5, g->GetRowData(f.Mediator()->GetAbsuluteEntryIndex(2)));
  EXPECT_FALSE(f.miNewRoute->isEnabled());
  grid_input::Key(g, Qt::Key_Insert, Qt::ControlModifier);
  EXPECT_EQ(outside->RouteCount(), 1);
  grid_input::Click(g, 5, g->GetRowData(f.Mediator()->GetAbsuluteEntryIndex(3)));
  EXPECT_TRUE(f.miNewRoute->isEnabled());
}

// The move and find keys on the grid: Ctrl+U and Ctrl+D move an entry from its number cell and a
// route from its destination cell; Ctrl+F opens the find dialog, F3 repeats its search, starting
// again from the first entry after a fruitless one.
TEST_F(DialPlanFrame, MoveAndFindKeysOnTheGrid) {
  TframeDialPlan f;
  f.resize(720, 300);
  f.Load(plan.get());
  f.show();
  VelmGrid::TVedavoGrid* g = f.Grid();
  TDialPlanEntryList* entries = f.EditedDialPlan()->Plans();
  auto names = [&] {
    QStringList out;
    for (int i = 0; i < entries->Count(); ++i) out << entries->GetItem(i)->name;
    return out.join(QLatin1Char(','));
  };
  grid_input::Click(g, 1, g->GetRowData(f.Mediator()->GetAbsuluteEntryIndex(1)));  // "Outside"
  grid_input::Key(g, Qt::Key_U, Qt::ControlModifier);
  EXPECT_EQ(names(), QStringLiteral("Outside,Staff,Operator"));
  EXPECT_EQ(g->DataRow(), 0);
  EXPECT_TRUE(f.DialPlanChanged());
  grid_input::Key(g, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(names(), QStringLiteral("Staff,Outside,Operator"));
  EXPECT_EQ(g->DataRow(), 3);  // below the three rows of "Staff"
  grid_input::Key(g, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(names(), QStringLiteral("Staff,Operator,Outside"));
  EXPECT_FALSE(f.miDown->isEnabled());  // the last entry
  grid_input::Key(g, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(names(), QStringLiteral("Staff,Operator,Outside"));

  // A route row: Ctrl+D swaps it with the next route, Ctrl+U back.
  TDialPlanEntry* staff = entries->GetItem(0);
  staff->DPRoute(0)->transform = QStringLiteral("1@");
  staff->DPRoute(1)->transform = QStringLiteral("2@");
  grid_input::Click(g, 5, g->GetRowData(0));
  grid_input::Key(g, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(staff->DPRoute(1)->transform, QStringLiteral("1@"));
  EXPECT_EQ(g->DataRow(), 1);
  grid_input::Key(g, Qt::Key_U, Qt::ControlModifier);
  EXPECT_EQ(staff->DPRoute(0)->transform, QStringLiteral("1@"));
  EXPECT_EQ(g->DataRow(), 0);

  // Ctrl+F, a search typed and found; F3 finds no further entry, then starts from the first.
  grid_input::Key(g, Qt::Key_F, Qt::ControlModifier);
  TFindDialog* d = f.FindDialog();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->isVisible());
  QTest::keyClicks(d->edFind, QStringLiteral("oper"));
  d->btFindNext->click();
  EXPECT_EQ(g->DataRow(), f.Mediator()->GetAbsuluteEntryIndex(1));
  EXPECT_EQ(g->CurrentColumn()->Tag(), 2);
  const int shown = SuppressedMessages().size();
  grid_input::Focus(g);
  grid_input::Key(g, Qt::Key_F3);
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Cannot find \"oper\""));
  grid_input::Click(g, 1, g->GetRowData(0));
  grid_input::Key(g, Qt::Key_F3);
  EXPECT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(g->DataRow(), f.Mediator()->GetAbsuluteEntryIndex(1));
}

// A plan at its entry limit: Ins shows the limit's message and adds nothing.
TEST_F(DialPlanFrame, InsAtTheEntryLimit) {
  // Each named at once, so that the next one is "New Pattern" again.
  while (plan->Plans()->Count() < 1024) plan->AddEntry()->name = QStringLiteral("E%1").arg(plan->Plans()->Count());
  TframeDialPlan f;
  f.resize(720, 300);
  f.Load(plan.get());
  f.show();
  VelmGrid::TVedavoGrid* g = f.Grid();
  ASSERT_EQ(f.PlanCount(), 1024);
  grid_input::Click(g, 1, g->GetRowData(0));
  const int shown = SuppressedMessages().size();
  grid_input::Key(g, Qt::Key_Insert);
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("You cannot have more than 1024 dial plan entries."));
  EXPECT_EQ(f.PlanCount(), 1024);
  EXPECT_EQ(f.EditedDialPlan()->Plans()->Count(), 1024);
}

// Without the dial-plan right, set after the plan is loaded as the window does, the menu's move
// items are disabled at once and their keys move nothing.
TEST_F(DialPlanFrame, WithoutTheRightNothingMoves) {
  TframeDialPlan f;
  f.resize(720, 300);
  f.Load(plan.get());
  f.show();
  VelmGrid::TVedavoGrid* g = f.Grid();
  grid_input::Click(g, 2, g->GetRowData(0));
  ASSERT_TRUE(f.miMoveTo->isEnabled());
  f.SetEditAllowed(false);
  for (QAction* a : {f.miNewPattern, f.miNewRoute, f.miDelete, f.miUp, f.miDown, f.miTop, f.miBottom, f.miMoveTo})
    EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
  bool asked = false;
  f.RunPositionDialog = [&asked](TdlgDialPlanEntryPosition& d) {
    asked = true;
    d.Value()->setValue(3);
    return int(QDialog::Accepted);
  };
  grid_input::Key(g, Qt::Key_M, Qt::ControlModifier);
  grid_input::Key(g, Qt::Key_D, Qt::ControlModifier);
  f.MoveTo();
  EXPECT_FALSE(asked);
  EXPECT_FALSE(f.MoveCurrentEntryTo(2));
  f.Bottom();
  EXPECT_EQ(f.EditedDialPlan()->Plans()->GetItem(0)->name, QStringLiteral("Staff"));
  EXPECT_FALSE(f.DialPlanChanged());
}

// A clicked row of a valid route highlights only the clicked cell: the row's other cells keep the
// grid's colours. Rows selected together keep their selection colours in every cell.
TEST_F(DialPlanFrame, OneSelectedRowHighlightsOnlyTheCurrentCell) {
  TframeDialPlan f;
  f.resize(720, 300);
  f.Load(plan.get());
  f.show();
  VelmGrid::TVedavoGrid* g = f.Grid();
  ASSERT_TRUE(f.Mediator()->Rows().at(3).DPRoute->IsValid());  // "Outside"
  // The cell's colour near its right border, where no text is drawn.
  auto cellColour = [g](int tag, int dataRow) {
    g->viewport()->repaint();
    const QImage shot = g->viewport()->grab().toImage();
    const VelmGrid::TVedavoGridColumn* c = g->Columns()->FindByTag(tag);
    const QRect r = g->CellRect(c->VisibleIndex(), g->DataRowToGridRow(dataRow));
    return shot.pixelColor(r.right() - 4, r.center().y());
  };
  const QColor window = QColor::fromRgba(g->Color());
  grid_input::Click(g, 4, g->GetRowData(3));  // the pattern of "Outside"
  ASSERT_EQ(g->DataRow(), 3);
  EXPECT_NE(cellColour(4, 3), window);
  for (int tag : {2, 3, 5}) EXPECT_EQ(cellColour(tag, 3), window) << "column " << tag;

  grid_input::Click(g, 4, g->GetRowData(4), Qt::ShiftModifier);  // with "Operator"
  for (int tag : {2, 3, 4, 5, 6}) {
    EXPECT_NE(cellColour(tag, 3), window) << "column " << tag;
    EXPECT_NE(cellColour(tag, 4), window) << "column " << tag;
  }
}

TEST_F(DialPlanFrame, TypedPatternIsFilteredAndKeptByApply) {
  TframeDialPlan f;
  f.resize(720, 300);
  f.Load(plan.get());
  f.show();
  VelmGrid::TVedavoGrid* g = f.Grid();
  const VelmGrid::TRowData head = g->GetRowData(0);
  grid_input::Click(g, 4, head);
  grid_input::Key(g, Qt::Key_F2);
  ASSERT_TRUE(f.PatternEditor()->isVisible());
  f.PatternEditor()->selectAll();
  QTest::keyClicks(f.PatternEditor(), "6xa#");
  EXPECT_EQ(f.PatternEditor()->text(), QStringLiteral("6X#"));
  f.ApplyEdit();
  EXPECT_FALSE(g->EditorMode());
  EXPECT_EQ(f.EditedDialPlan()->Plans()->GetItem(0)->Pattern(), QStringLiteral("6X#"));
  grid_input::Click(g, 6, head);
  grid_input::Key(g, Qt::Key_F2);
  ASSERT_TRUE(f.TransformEditor()->isVisible());
  f.TransformEditor()->selectAll();
  QTest::keyClicks(f.TransformEditor(), "1dxq");
  EXPECT_EQ(f.TransformEditor()->text(), QStringLiteral("1DX"));
  f.ApplyEdit();
  EXPECT_EQ(f.EditedDialPlan()->Plans()->GetItem(0)->DPRoute(0)->transform, QStringLiteral("1DX"));
  EXPECT_TRUE(f.DialPlanChanged());
}

// A pattern typed into its cell editor is stored when the user clicks another control of the
// window, as Enter would store it.
TEST_F(DialPlanFrame, TypedPatternIsKeptWhenTheUserClicksElsewhere) {
  QWidget host;
  auto* f = new TframeDialPlan(&host);
  f->setGeometry(0, 0, 720, 300);
  auto* other = new QLineEdit(&host);
  other->setGeometry(0, 304, 200, 24);
  host.resize(720, 330);
  f->Load(plan.get());
  host.show();
  VelmGrid::TVedavoGrid* g = f->Grid();
  grid_input::Click(g, 4, g->GetRowData(0));
  grid_input::Key(g, Qt::Key_F2);
  ASSERT_TRUE(f->PatternEditor()->isVisible());
  f->PatternEditor()->selectAll();
  QTest::keyClicks(f->PatternEditor(), "7XX");
  QTest::mouseClick(other, Qt::LeftButton);
  EXPECT_FALSE(g->EditorMode());
  EXPECT_TRUE(other->hasFocus());
  EXPECT_EQ(f->EditedDialPlan()->Plans()->GetItem(0)->Pattern(), QStringLiteral("7XX"));
  EXPECT_TRUE(f->DialPlanChanged());
}

// The name is typed into its own editor (32 characters and 32 UTF-8 bytes); several selected rows
// are not edited in place; each conflict line carries its level's glyph.
TEST_F(DialPlanFrame, NameEditorSelectionAndConflictGlyphs) {
  TframeDialPlan f;
  f.resize(720, 300);
  f.Load(plan.get());
  f.show();
  VelmGrid::TVedavoGrid* g = f.Grid();
  const VelmGrid::TRowData head = g->GetRowData(0);
  grid_input::Click(g, 2, head);
  grid_input::Key(g, Qt::Key_F2);
  ASSERT_TRUE(f.NameEditor()->isVisible());
  f.NameEditor()->selectAll();
  QTest::keyClicks(f.NameEditor(), QString(40, QLatin1Char('n')));
  EXPECT_EQ(f.NameEditor()->text().size(), 32);
  f.NameEditor()->selectAll();
  for (int i = 0; i < 20; ++i) {  // two UTF-8 bytes each
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(0x00E9)));
    QApplication::sendEvent(f.NameEditor(), &press);
  }
  EXPECT_EQ(f.NameEditor()->text(), QString(16, QChar(0x00E9)));
  f.ApplyEdit();
  EXPECT_EQ(f.EditedDialPlan()->Plans()->GetItem(0)->name, QString(16, QChar(0x00E9)));
  // Two rows selected: F2 opens no editor.
  grid_input::Click(g, 5, g->GetRowData(1));
  grid_input::Click(g, 5, g->GetRowData(2), Qt::ShiftModifier);
  grid_input::Key(g, Qt::Key_F2);
  EXPECT_FALSE(g->EditorMode());
  grid_input::Click(g, 2, head);
  grid_input::Key(g, Qt::Key_F2);
  EXPECT_TRUE(g->EditorMode());
  f.ApplyEdit();
  // A blank name: its conflict line has the error glyph.
  f.EditedDialPlan()->Plans()->GetItem(0)->name = QString();
  f.CheckErrors();
  auto* conflicts = f.findChild<QListWidget*>(QStringLiteral("lbConflicts"));
  ASSERT_NE(conflicts, nullptr);
  ASSERT_GT(conflicts->count(), 0);
  EXPECT_FALSE(conflicts->item(0)->icon().isNull());
  // Owner-drawn 18-pixel lines on the button face, out of the tab order.
  EXPECT_EQ(conflicts->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(conflicts->visualItemRect(conflicts->item(0)).height(), 18);
  conflicts->viewport()->repaint();
  const QImage shot = conflicts->viewport()->grab().toImage();
  const QRect line = conflicts->visualItemRect(conflicts->item(0));
  EXPECT_EQ(shot.pixelColor(line.right() - 2, line.center().y()), QColor::fromRgba(VelmGrid::clBtnFace));
  bool text = false;  // black text after the glyph
  for (int x = 20; x < line.right() && !text; ++x)
    for (int y = line.top(); y <= line.bottom() && !text; ++y) text = shot.pixelColor(x, y) == QColor(Qt::black);
  EXPECT_TRUE(text);
}

TEST_F(DialPlanFrame, GlyphColumnAndFindDialog) {
  TframeDialPlan f;
  f.resize(720, 300);
  f.Load(plan.get());
  f.show();
  QApplication::processEvents();
  // The glyph column shows nothing while the plan is clean, the error glyph once an entry has one.
  auto glyphColumn = [&] {
    f.Grid()->viewport()->repaint();
    const QImage shot = f.Grid()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return shot.copy(2, 0, 16, shot.height());
  };
  f.Grid()->SetSelectionAndCurrentCell(2, 0);  // the focus rectangle stays out of the column
  const QImage clean = glyphColumn();
  f.EditedDialPlan()->Plans()->GetItem(2)->name = QString();  // "Name of Dial plan is blank."
  f.CheckErrors();
  EXPECT_TRUE(f.PlanHasErrors());
  EXPECT_NE(glyphColumn(), clean);

  // Find opens the modeless dialog; Find Next repeats its search.
  EXPECT_FALSE(f.miFindNext->isEnabled());
  f.miFind->trigger();
  TFindDialog* d = f.FindDialog();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->isVisible());
  EXPECT_FALSE(d->btFindNext->isEnabled());
  d->edFind->setText(QStringLiteral("o"));
  d->btFindNext->click();
  EXPECT_EQ(f.Grid()->DataRow(), f.Mediator()->GetAbsuluteEntryIndex(1));  // "Outside"; "Operator" lost its name
  EXPECT_TRUE(f.miFindNext->isEnabled());
  const int before = SuppressedMessages().size();
  f.miFindNext->trigger();
  ASSERT_EQ(SuppressedMessages().size(), before + 1);
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Cannot find \"o\""));
  EXPECT_EQ(SuppressedMessageCaptions().back(), QStringLiteral("Dial Plan"));
  // Upwards, case-sensitive and whole words.
  d->rbUp->setChecked(true);
  d->chMatchCase->setChecked(true);
  d->edFind->setText(QStringLiteral("staff"));
  f.miFindNext->trigger();
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Cannot find \"staff\""));
  d->edFind->setText(QStringLiteral("Staff"));
  d->chWholeWord->setChecked(true);
  f.miFindNext->trigger();
  EXPECT_EQ(f.Grid()->DataRow(), 0);
  // The message names the text as typed, blanks and all.
  d->chWholeWord->setChecked(false);
  d->edFind->clear();
  QTest::keyClicks(d->edFind, QStringLiteral(" o "));
  d->btFindNext->click();
  EXPECT_EQ(SuppressedMessages().back(), QStringLiteral("Cannot find \" o \""));
  compareScreen(d, QStringLiteral("dial-plan-find"));
}

TEST_F(DialPlanFrame, SavedInTheHostsTransaction) {
  TframeDialPlan f;
  f.Load(plan.get());
  auto* row = static_cast<TDialPlanMediator::TRowContents*>(f.Grid()->GetRowData(0));
  f.Mediator()->SetCellValue(f.Grid(), 2, row, QStringLiteral("Everyone"));
  ASSERT_TRUE(f.DialPlanChanged());
  const TransactionDescription tx = StartTransaction();
  f.Save(tx);
  CommitTransaction();
  TKDBModulesList::Get().RefreshChanged();  // the window reloads the mirror after its commit
  EXPECT_FALSE(f.DialPlanChanged());
  TframeDialPlan again;
  again.Load();  // the global plan, as the system now has it
  ASSERT_GE(again.PlanCount(), 1);
  EXPECT_EQ(again.EditedDialPlan()->Plans()->GetItem(0)->name, QStringLiteral("Everyone"));
}

// The call-restriction frame's settings saved in the host's transaction, then read back.
TEST_F(DialPlanFrame, CallRestrictionsSavedInTheHostsTransaction) {
  TCallRestrictFrame f;
  f.Load();  // the global settings
  f.findChild<QRadioButton*>(QStringLiteral("rbMultAssLeastResrt"))->click();
  f.findChild<QRadioButton*>(QStringLiteral("rbAccCodesList"))->click();
  f.RunCodesDialog = [](TfrmAccountCodes& d) {
    d.Add();
    TUTCGenericWrapper::PvGridSafeSetText(d.Grid(), 1, d.Grid()->DataRowCount() - 1, QStringLiteral("Sales"));
    TUTCGenericWrapper::PvGridSafeSetText(d.Grid(), 2, d.Grid()->DataRowCount() - 1, QStringLiteral("0101"));
    d.accept();
    return d.result();
  };
  f.findChild<QSpinBox*>(QStringLiteral("seListLength"))->setValue(4);
  f.btnEditListClick();
  ASSERT_TRUE(f.IsChanged());
  const TransactionDescription tx = StartTransaction();
  f.Save(tx);
  CommitTransaction();
  TKDBModulesList::Get().RefreshChanged();
  TCallRestrictFrame again;
  again.Load();
  EXPECT_FALSE(again.IsChanged());
  EXPECT_EQ(again.Accounting().assign_restr, TAssignCallRestrictions::acrLeastRestrictive);
  EXPECT_EQ(again.Accounting().acc_codes->policy, TAccountCodePolicy::acpList);
  EXPECT_EQ(again.Accounting().acc_codes->code_len, 4);
  ASSERT_EQ(again.Accounting().acc_codes->codes->Count(), 1);
  EXPECT_EQ(again.Accounting().acc_codes->codes->GetItem(0)->name, QStringLiteral("Sales"));
  EXPECT_GE(again.Accounting().acc_codes->codes->GetItem(0)->id, 0);
}

// The three frames in a host as the Dial Plan window holds them: a plan added on the external tab
// becomes a destination of the routing tab, and the host's Apply stores the routing and the
// restriction tabs in one transaction.
TEST_F(DialPlanFrame, TheFramesInATestHost) {
  QTabWidget host;
  auto* routing = new TframeDialPlan;
  auto* restrictions = new TCallRestrictFrame;
  auto* external = new TframeDialPlanExternal;
  host.addTab(routing, QStringLiteral("&Routing"));
  host.addTab(restrictions, QStringLiteral("Call Re&striction"));
  host.addTab(external, QStringLiteral("Externally managed"));
  plan->Plans()->GetItem(0)->DeleteRoutesExceptOne(0);  // a plan without errors
  plan->Plans()->GetItem(1)->SetPattern(QStringLiteral("9XXX"));
  routing->Load(plan.get());
  restrictions->Load();
  external->Load();
  external->EditedDialplan = routing->EditedDialPlan();
  QObject::connect(external, &TframeDialPlanExternal::OnChange, routing, &TframeDialPlan::ExternalDialPlanChange);
  host.resize(760, 360);
  host.show();

  external->RunAddEdit = [](TdlgDialplanExternalAddEdit& d) {
    d.Name()->setText(QStringLiteral("partners"));
    d.Url()->setText(QStringLiteral("http://127.0.184.3/plan"));
    return int(QDialog::Accepted);
  };
  external->aNewExternal->trigger();
  // The routing tab's destination choices now include the new plan.
  VelmGrid::TVedavoGrid* g = routing->Grid();
  g->setFocus();
  g->SetSelectionAndCurrentCell(5, 0);
  QTest::keyClick(g, Qt::Key_Return);
  QComboBox* combo = routing->SourceEditor();
  const int goTo = combo->findText(QStringLiteral("Go To : partners"));
  ASSERT_GE(goTo, 0);
  combo->setCurrentIndex(goTo);
  Q_EMIT combo->activated(goTo);
  routing->ApplyEdit();
  EXPECT_TRUE(routing->DialPlanChanged());
  EXPECT_EQ(g->Cells(5, 0).toString(), QStringLiteral("Go To : partners"));

  // Another plan added while the routing tab holds an edit: the routing frame says the changes
  // will be lost.
  int before = SuppressedMessages().size();
  external->RunAddEdit = [](TdlgDialplanExternalAddEdit& d) {
    d.Name()->setText(QStringLiteral("others"));
    d.Url()->setText(QStringLiteral("http://127.0.184.3/others"));
    return int(QDialog::Accepted);
  };
  external->aNewExternal->trigger();
  ASSERT_GT(SuppressedMessages().size(), before);
  EXPECT_TRUE(SuppressedMessages().mid(before).contains(
      QStringLiteral("Dial Plan has been updated by other Administrator.\r\nThe changes you made will be lost.")));
  ASSERT_EQ(external->Grid()->RowCount(), 2);

  // The plan the edited dial plan routes to is not deleted.
  host.setCurrentWidget(external);
  for (int r = 0; r < external->Grid()->RowCount(); ++r)
    if (external->Grid()->Cells(0, r) == QLatin1String("partners"))
      QTest::mouseClick(external->Grid()->viewport(), Qt::LeftButton, {}, external->Grid()->CellRect(0, r).center());
  ASSERT_EQ(external->Grid()->Cells(0, external->Grid()->Row()), QStringLiteral("partners"));
  before = SuppressedMessages().size();
  external->aDeleteExternal->trigger();
  ASSERT_GE(SuppressedMessages().size(), before + 1);
  EXPECT_EQ(SuppressedMessages().value(before), QStringLiteral("Delete Error: \"partners\" is used in the dial plan."));
  EXPECT_EQ(external->Grid()->RowCount(), 2);

  // Apply: one transaction for both tabs.
  restrictions->findChild<QRadioButton*>(QStringLiteral("rbBindLeastRestr"))->click();
  routing->ApplyEdit();
  std::string all;
  for (int i = 0; i < routing->EditedDialPlan()->Plans()->Count(); ++i) {
    qtvcl::StringList errors;
    routing->EditedDialPlan()->Plans()->GetItem(i)->GetErrors(errors);
    all += errors.Text().toStdString();
  }
  ASSERT_FALSE(routing->PlanHasErrors()) << all;
  const TransactionDescription tx = StartTransaction();
  routing->Save(tx);
  restrictions->Save(tx);
  CommitTransaction();
  TKDBModulesList::Get().RefreshChanged();
  routing->Load();
  restrictions->Load();
  EXPECT_FALSE(routing->DialPlanChanged());
  EXPECT_EQ(routing->Grid()->Cells(5, 0).toString(), QStringLiteral("Go To : partners"));
  EXPECT_EQ(restrictions->Accounting().bind_restr, TBindingCallRestrictions::bcrLeastRestrictive);
}

}  // namespace
