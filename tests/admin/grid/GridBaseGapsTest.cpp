// Grid base rules: the anchor after a count change, wheel steps per notch, a press that does not
// get the focus, and automatic scrolling one cell per timer tick.
#include "VedavoModified_Grids.h"
#include "qtvcl/ScreenMetrics.h"

#include <QApplication>
#include <QDateTime>
#include <QAction>
#include <QMenu>
#include <QStyleHints>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include <QMap>

using namespace VelmGrid;

namespace {

class PlainGrid : public TCustomGrid_ModifiedByVedavo {
 public:
  void DrawCell(int, int, const QRect& r, TGridDrawState) override { Canvas()->fillRect(r, Qt::white); }
  using TCustomGrid_ModifiedByVedavo::MoveAnchor;
};

class GridGaps : public ::testing::Test {
 protected:
  void SetUp() override {
    form.resize(420, 330);
    grid = new PlainGrid;
    grid->setParent(&form);
    grid->setGeometry(0, 0, 400, 10 * 25 + 2 * grid->frameWidth());
    grid->SetColCount(10);
    grid->SetRowCount(200);
    grid->SetFixedCols(1);
    grid->SetFixedRows(1);
    other = new QLineEdit(&form);
    other->setGeometry(0, 300, 100, 22);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    grid->UpdateScrollRange();
  }
  void TearDown() override { qtvcl::ScreenMetrics::SetWheelScrollsPage(false); }
  void Wheel(int delta) {
    QWheelEvent e(QPointF(50, 50), grid->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta),
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &e);
  }
  QWidget form;
  PlainGrid* grid = nullptr;
  QLineEdit* other = nullptr;
};

}  // namespace

TEST_F(GridGaps, ACountChangeCollapsesTheSelectionToTheCurrentCell) {
  grid->SetRow(3);
  grid->MoveAnchor({4, 6});
  ASSERT_EQ(grid->Anchor(), (TGridCoord{4, 6}));
  ASSERT_EQ(grid->Row(), 3);
  grid->SetRowCount(250);  // the current cell and anchor both stay inside
  EXPECT_EQ(grid->Anchor(), (TGridCoord{grid->Col(), 3}));
}

TEST_F(GridGaps, WheelStepsOncePerNotchAndAPagePerNotchWhenSet) {
  const int lines = QApplication::wheelScrollLines();
  const int top = grid->TopRow();
  Wheel(-3 * 120);  // three notches in one event
  EXPECT_EQ(grid->TopRow(), top + 3 * lines);
  Wheel(-60);  // half a notch: nothing yet
  EXPECT_EQ(grid->TopRow(), top + 3 * lines);
  Wheel(-60);  // the other half
  EXPECT_EQ(grid->TopRow(), top + 4 * lines);
  Wheel(4 * 120);
  EXPECT_EQ(grid->TopRow(), 1);

  qtvcl::ScreenMetrics::SetWheelScrollsPage(true);
  const int page = grid->VisibleRowCount() - 1;
  ASSERT_GT(page, 1);
  Wheel(-120);
  EXPECT_EQ(grid->TopRow(), 1 + page);
  Wheel(-2 * 120);
  EXPECT_EQ(grid->TopRow(), 1 + 3 * page);
}

TEST_F(GridGaps, APressThatDoesNotGetTheFocusDoesNothing) {
  // The window sends the focus straight on to another control (as a validating exit does).
  struct Bounce : QObject {
    QWidget* to;
    explicit Bounce(QWidget* target) : to(target) {}
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::FocusIn) to->setFocus();
      return false;
    }
  } bounce(other);
  other->setFocus();
  grid->installEventFilter(&bounce);
  const TGridCoord before{grid->Col(), grid->Row()};
  const QRect cell = grid->CellRect(3, 5);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(grid->Row(), before.Y);
  EXPECT_EQ(grid->Col(), before.X);
  grid->removeEventFilter(&bounce);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(grid->Row(), 5);
  EXPECT_EQ(grid->Col(), 3);
}

TEST_F(GridGaps, TimedScrollStepsOneCellPerTick) {
  grid->SetTopRow(20);
  grid->SetLeftCol(3);
  grid->SetRow(21);  // one below the top row
  grid->SetCol(4);   // one right of the left column
  grid->TimedScroll(sdUp);
  EXPECT_EQ(grid->Anchor().Y, 20);
  grid->TimedScroll(sdUp);
  EXPECT_EQ(grid->Anchor().Y, 19);
  EXPECT_EQ(grid->TopRow(), 19);
  grid->TimedScroll(sdLeft);
  EXPECT_EQ(grid->Anchor().X, 3);
  grid->TimedScroll(sdLeft | sdUp);
  EXPECT_EQ(grid->Anchor(), (TGridCoord{2, 18}));
  grid->SetRow(1);
  grid->SetCol(1);
  grid->TimedScroll(sdLeft | sdUp);  // at the first scrolling cell: stays
  EXPECT_EQ(grid->Anchor(), (TGridCoord{1, 1}));
  grid->TimedScroll(sdDown | sdRight);
  EXPECT_EQ(grid->Anchor(), (TGridCoord{2, 2}));
}

namespace {
class WideColumnGrid : public PlainGrid {
 public:
  int GetColWidths(int) const override { return 1000; }
};
}  // namespace

TEST(GridBaseScroll, AOneColumnGridScrolledTooFarComesBackWhenWidened) {
  WideColumnGrid g;
  g.SetScrollBars(TScrollStyle::ssBoth);
  g.SetColCount(1);
  g.SetRowCount(5);
  g.SetFixedRows(0);
  g.resize(400 + 2 * g.frameWidth(), 200);
  g.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
  g.UpdateScrollRange();
  g.ModifyScrollBar(Qt::Horizontal, TScrollCode::Bottom, 0);
  const int space = g.viewport()->width();
  ASSERT_EQ(g.CellRect(0, 0).left(), -(1000 - space));
  g.resize(700 + 2 * g.frameWidth(), 200);
  const int wider = g.viewport()->width();
  EXPECT_EQ(g.CellRect(0, 0).left(), -(1000 - wider));
  EXPECT_EQ(g.horizontalScrollBar()->value(), 1000 - wider);
}

// The grid base's own in-place editor: a quick second click on it, and the focus leaving the grid.
namespace {

class TextGrid : public PlainGrid {
 public:
  std::map<std::pair<int, int>, QString> texts;
  int dblClicks = 0;
  int exits = 0;
  int limit = 0;  // -1: the text is read-only
  int GetEditLimit() override { return limit; }
  QString GetEditText(int col, int row) override { return texts[{col, row}]; }
  void SetEditText(int col, int row, const QString& t) override { texts[{col, row}] = t; }
  void DblClick() override { ++dblClicks; }
  void DoExit() override {
    ++exits;
    PlainGrid::DoExit();
  }
};

class BaseEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    form.resize(620, 330);
    grid = new TextGrid;
    grid->setParent(&form);
    grid->setGeometry(0, 0, 600, 250);  // every cell in view
    grid->SetColCount(4);
    grid->SetRowCount(6);
    grid->SetDefaultColWidth(120);
    grid->SetGridOptions(grid->GridOptions() | goEditing);
    grid->texts[{2, 2}] = "alpha beta";
    grid->texts[{1, 3}] = "alpha beta";
    other = new QLineEdit(&form);
    other->setGeometry(0, 300, 100, 22);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    grid->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    oldInterval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
  }
  void TearDown() override { QGuiApplication::styleHints()->setMouseDoubleClickInterval(oldInterval); }
  QPoint Centre(int col, int row) { return grid->CellRect(col, row).center(); }
  // Opens the editor on (2, 2) by clicks: the first makes the cell current, the second edits it.
  void OpenByClicks() {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Centre(2, 2));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Centre(2, 2));
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    ASSERT_TRUE(grid->InplaceEditor()->isVisible());
  }
  QWidget form;
  TextGrid* grid = nullptr;
  QLineEdit* other = nullptr;
  int oldInterval = 400;
};

}  // namespace

TEST_F(BaseEditor, AQuickClickOnTheEditorAfterAGridPressIsADoubleClick) {
  QGuiApplication::styleHints()->setMouseDoubleClickInterval(60000);  // a loaded machine is never too slow
  OpenByClicks();
  auto* ed = grid->InplaceEditor();
  // Presses on the grid now record their time (the editor exists): the first moves and closes the
  // edit, the second opens the editor under the mouse.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Centre(1, 3));
  ASSERT_FALSE(ed->isVisible());
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Centre(1, 3));
  ASSERT_TRUE(ed->isVisible());
  ASSERT_EQ(ed->text(), "alpha beta");
  ASSERT_EQ(grid->dblClicks, 0);
  const QPoint onAlpha(ed->width() / 8, ed->height() / 2);
  QTest::mouseClick(ed, Qt::LeftButton, {}, onAlpha);
  EXPECT_EQ(grid->dblClicks, 1);
  EXPECT_EQ(ed->selectedText(), "alpha");  // the editor's own double click: a word
  // The stored time was used up: the next press is a plain one.
  QTest::mouseClick(ed, Qt::LeftButton, {}, onAlpha);
  EXPECT_EQ(grid->dblClicks, 1);
}

TEST_F(BaseEditor, APressOnTheEditorLongAfterTheGridPressIsASingleClick) {
  QGuiApplication::styleHints()->setMouseDoubleClickInterval(1);
  OpenByClicks();
  auto* ed = grid->InplaceEditor();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Centre(1, 3));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Centre(1, 3));
  ASSERT_TRUE(ed->isVisible());
  const qint64 pressed = QDateTime::currentMSecsSinceEpoch();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QDateTime::currentMSecsSinceEpoch() - pressed > 5; }));
  QTest::mouseClick(ed, Qt::LeftButton, {}, QPoint(ed->width() / 8, ed->height() / 2));
  EXPECT_EQ(grid->dblClicks, 0);
}

TEST_F(BaseEditor, LeavingTheGridForAnotherControlClosesTheEditorAndKeepsTheText) {
  OpenByClicks();
  auto* ed = grid->InplaceEditor();
  ASSERT_TRUE(ed->hasFocus());
  QTest::keyClicks(ed, "gamma");
  QTest::mouseClick(other, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
  EXPECT_FALSE(ed->isVisible());
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->exits, 1);
  EXPECT_EQ(grid->texts[std::make_pair(2, 2)], "gamma");
  // Back in the grid the cell is not edited until the user asks.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Centre(1, 1));
  EXPECT_FALSE(ed->isVisible());
  EXPECT_EQ(grid->exits, 1);
}

TEST_F(BaseEditor, TheGridLosingTheFocusHidesTheEditorButAPopUpDoesNot) {
  grid->SetCol(2);
  grid->SetRow(2);
  grid->SetEditorMode(true);
  auto* ed = grid->InplaceEditor();
  ASSERT_NE(ed, nullptr);
  ASSERT_TRUE(ed->isVisible());
  EXPECT_TRUE(ed->hasFocus());  // the editor took the focus from the grid: still shown
  EXPECT_EQ(grid->exits, 0);
  // A pop-up menu over the editor leaves the edit as it is.
  QMenu menu;
  menu.addAction("Copy");
  menu.popup(ed->mapToGlobal(QPoint(2, 2)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible(); }));
  EXPECT_TRUE(ed->isVisible());
  menu.close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !menu.isVisible(); }));
  EXPECT_TRUE(ed->isVisible());
  EXPECT_EQ(grid->exits, 0);
  // The grid itself loses the focus to another control: the editor is hidden.
  grid->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(ed->isVisible());
  QTest::keyClick(grid, Qt::Key_Tab);  // no goTabs: the focus moves on
  ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
  EXPECT_FALSE(ed->isVisible());
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->exits, 1);
}

TEST_F(BaseEditor, TabInTheEditorMovesCellsOnlyWithTheTabsOption) {
  OpenByClicks();
  auto* ed = grid->InplaceEditor();
  grid->SetGridOptions(grid->GridOptions() | goTabs);
  QTest::keyClick(ed, Qt::Key_Tab);
  EXPECT_EQ(grid->Col(), 3);
  EXPECT_EQ(grid->Row(), 2);
  EXPECT_TRUE(grid->hasFocus());  // the move closed the edit; the grid keeps the keyboard
  // Without the option the window's Tab order takes the focus on to the next control.
  grid->SetGridOptions(grid->GridOptions() & ~goTabs);
  QTest::keyClick(grid, Qt::Key_F2);
  ASSERT_TRUE(ed->isVisible());
  QTest::keyClicks(ed, "delta");
  QTest::keyClick(ed, Qt::Key_Tab);
  ASSERT_TRUE(QTest::qWaitFor([&] { return other->hasFocus(); }));
  EXPECT_EQ(grid->Col(), 3);
  EXPECT_FALSE(ed->isVisible());
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->texts[std::make_pair(3, 2)], "delta");
}

TEST_F(BaseEditor, DeleteInTheEditorEditsTheTextAndTriggersNoActionOfTheWindow) {
  int deletes = 0;
  auto* remove = new QAction("Delete row", grid);
  remove->setShortcut(QKeySequence(Qt::Key_Delete));
  grid->addAction(remove);  // a grid's pop-up action, as windows give them
  QObject::connect(remove, &QAction::triggered, [&] { ++deletes; });
  QTest::keyClick(grid, Qt::Key_Delete);  // on the grid itself the action answers
  ASSERT_EQ(deletes, 1);
  OpenByClicks();
  auto* ed = grid->InplaceEditor();
  ed->setCursorPosition(0);
  QTest::keyClick(ed, Qt::Key_Delete);
  EXPECT_EQ(ed->text(), "lpha beta");
  EXPECT_EQ(deletes, 1);
  // A read-only text: Delete changes nothing and still is the editor's.
  grid->limit = -1;
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Centre(1, 3));
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, Centre(1, 3) + QPoint(10, 0));
  ASSERT_TRUE(ed->isVisible());
  ASSERT_FALSE(grid->CanEditModify());
  ed->setCursorPosition(0);
  QTest::keyClick(ed, Qt::Key_Delete);
  EXPECT_EQ(ed->text(), "alpha beta");
  EXPECT_EQ(deletes, 1);
}

// Only typed characters open the editor on a closed cell: Delete (whose key carries the DEL
// character), an Alt chord and a character beyond Latin-1 leave the cell closed. Backspace and
// DEL, which the editor cannot print, once came back to the grid and reopened it without end.
TEST_F(BaseEditor, OnlyATypedCharacterOpensTheEditorOnAClosedCell) {
  grid->SetCol(2);
  grid->SetRow(2);
  struct Case {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    QString text;
    bool opens;
  };
  const Case cases[] = {
      {"Delete", Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7f)), false},
      {"Alt+X", Qt::Key_X, Qt::AltModifier, "x", false},
      {"U+0101", Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x101)), false},
      {"Backspace", Qt::Key_Backspace, Qt::NoModifier, QString(QChar(8)), true},
      {"x", Qt::Key_X, Qt::NoModifier, "x", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    grid->SetEditorMode(false);
    grid->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(grid->hasFocus());
    QKeyEvent press(QEvent::KeyPress, c.key, c.mods, c.text);
    QApplication::sendEvent(grid, &press);
    QKeyEvent release(QEvent::KeyRelease, c.key, c.mods, c.text);
    QApplication::sendEvent(grid, &release);
    auto* ed = grid->InplaceEditor();
    EXPECT_EQ(ed != nullptr && ed->isVisible(), c.opens);
    EXPECT_EQ(grid->EditorMode(), c.opens);
    if (c.key == Qt::Key_Backspace) EXPECT_EQ(ed->text(), "");  // it erased the selected text
  }
  // The letter is the editor's first input, replacing the loaded text.
  EXPECT_EQ(grid->InplaceEditor()->text(), "x");
}

TEST(GridBaseExtent, GridWidthAndHeightAreTheDrawnCellsAtMostTheClient) {
  QWidget form;
  form.resize(500, 400);
  auto* g = new PlainGrid;
  g->setParent(&form);
  g->setGeometry(0, 0, 480, 380);
  g->SetColCount(3);
  g->SetRowCount(4);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const int lw = g->GridLineWidth();
  EXPECT_EQ(g->GridWidth(), 3 * (g->DefaultColWidth() + lw));
  EXPECT_EQ(g->GridHeight(), 4 * (g->DefaultRowHeight() + lw));
  g->SetColCount(30);
  g->SetRowCount(40);
  EXPECT_EQ(g->GridWidth(), g->viewport()->width());
  EXPECT_EQ(g->GridHeight(), g->viewport()->height());
}

namespace {
// Columns 100 pixels wide that the user may size and drag; what the grid did is recorded.
class SizedGrid : public TCustomGrid_ModifiedByVedavo {
 public:
  SizedGrid() {
    SetColCount(8);
    SetRowCount(6);
    SetGridOptions(GridOptions() | goColSizing | goColMoving);
  }
  void DrawCell(int, int, const QRect& r, TGridDrawState) override { Canvas()->fillRect(r, Qt::white); }
  int GetColWidths(int index) const override { return Widths.value(index, 100); }
  void SetColWidths(int index, int value) override {
    Widths[index] = value;
    TCustomGrid_ModifiedByVedavo::SetColWidths(index, value);
  }
  bool EndColumnDrag(int& origin, int& dest, const QPoint& p) override {
    if (RedirectTo >= 0) dest = RedirectTo;
    return true;
  }
  void ColumnMoved(int from, int to) override { Moves.push_back({from, to}); }
  QMap<int, int> Widths;
  int RedirectTo = -1;
  std::vector<std::pair<int, int>> Moves;
};

class GridMouse : public ::testing::Test {
 protected:
  void SetUp() override {
    form.resize(420, 220);
    grid = new SizedGrid;
    grid->setParent(&form);
    grid->setGeometry(0, 0, 400, 200);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    grid->UpdateScrollRange();
  }
  QWidget form;
  SizedGrid* grid = nullptr;
};
}  // namespace

// The few pixels before the client edge size the column the edge cuts, not the one before it.
TEST_F(GridMouse, TheClientEdgeSizesTheColumnItCuts) {
  TGridDrawInfo info;
  grid->CalcDrawInfo(info);
  const int edge = grid->viewport()->width();
  ASSERT_EQ(info.Horz.GridBoundary, edge);  // a column is cut by the edge
  const int cut = info.Horz.LastFullVisibleCell + 1;
  const int start = grid->CellRect(cut, 0).left();
  ASSERT_GT(edge - start, 10);  // the edge lies well inside the cut column
  const QPoint press(edge - 2, 5);
  EXPECT_TRUE(grid->Sizing(press.x(), press.y()));
  QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, press);
  EXPECT_EQ(grid->GridState(), TGridState::gsColSizing);
  const QPoint release(press.x() + 40, 5);
  QTest::mouseMove(grid->viewport(), release);
  QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, release);
  EXPECT_EQ(grid->GridState(), TGridState::gsNormal);
  // The new width runs from the cut column's start to the line's end (the edge moved by the drag).
  ASSERT_TRUE(grid->Widths.contains(cut)) << grid->Widths.keys().value(0, -1);
  EXPECT_EQ(grid->Widths[cut], edge + 40 - start);
  EXPECT_EQ(grid->Widths.size(), 1);
}

// A drag's end hook may say where the column goes; the grid moves it there.
TEST_F(GridMouse, TheEndOfAColumnDragGoesWhereItsHookSays) {
  const QPoint from = grid->CellRect(3, 0).center();
  const QPoint to = grid->CellRect(2, 0).center();
  for (int redirect : {-1, 1}) {
    SCOPED_TRACE(redirect);
    grid->RedirectTo = redirect;
    grid->Moves.clear();
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, from);
    ASSERT_EQ(grid->GridState(), TGridState::gsColMoving);
    QTest::mouseMove(grid->viewport(), to);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, to);
    ASSERT_EQ(grid->Moves.size(), 1u);
    EXPECT_EQ(grid->Moves[0], std::make_pair(3, redirect < 0 ? 2 : redirect));
  }
}
