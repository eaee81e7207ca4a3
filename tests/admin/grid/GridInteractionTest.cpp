// Offscreen keyboard and mouse scripts: navigation, selection with Shift and Ctrl, column sizing,
// expand buttons, and a rendered screenshot of a populated grid.
#include "TestMediator.h"

#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <functional>
#include <QDir>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QImage>

using namespace gridtest;

namespace {

// Holds a shown grid of 100 root rows. The scripts send keys to the grid and mouse events to its
// viewport, then read the state back. Two row counts are in play: DataRow, SelectionList and
// GetRowData count data rows from 0, while CellRect, Row and TopRow count the header as row 0, so
// data row n is grid row n + 1.
class Interaction : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    // Names are padded to three digits, so they sort as text in the same order as their numbers.
    // Rows 0, 3, 6 and so on carry a true flag, which the check box column shows.
    for (int i = 0; i < 100; ++i) med.Add(nullptr, QString("row %1").arg(i, 3, 10, QChar('0')), i, i % 3 == 0);
    grid->SetMediator(&med);
    Show();
  }
  // Takes a data row and adds 1 for the header row: CellCenter(0, 0) is the first data cell, not
  // the caption.
  QPoint CellCenter(int col, int dataRow) { return grid->CellRect(col, dataRow + 1).center(); }
  void Click(int col, int dataRow, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, CellCenter(col, dataRow));
  }
};

// Starts at data row 0, column 0. End and Home move within the row. With Ctrl, an arrow scrolls
// without moving the current cell, and End goes to the last row.
TEST_F(Interaction, ArrowsHomeEndAndCtrlScroll) {
  QTest::keyClick(grid, Qt::Key_Down);
  QTest::keyClick(grid, Qt::Key_Down);
  EXPECT_EQ(grid->DataRow(), 2);
  QTest::keyClick(grid, Qt::Key_Right);
  QTest::keyClick(grid, Qt::Key_End);
  EXPECT_EQ(grid->Col(), 2);
  QTest::keyClick(grid, Qt::Key_Home);
  EXPECT_EQ(grid->Col(), 0);
  int top = grid->TopRow();
  QTest::keyClick(grid, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(grid->TopRow(), top + 1);
  EXPECT_EQ(grid->DataRow(), 2);  // the current cell stays
  QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
  EXPECT_EQ(grid->DataRow(), 99);
  EXPECT_GT(grid->TopRow(), 50);
}

// A page is one row less than the visible rows, so the last row seen before the jump stays in view
// after it.
TEST_F(Interaction, PageDownMovesByVisibleRows) {
  int page = grid->VisibleRowCount() - 1;
  // With a smaller page the jump could hardly be told from a few arrow presses.
  ASSERT_GT(page, 3);
  QTest::keyClick(grid, Qt::Key_PageDown);
  EXPECT_EQ(grid->DataRow(), page);
  // TopRow counts the header, so scrolling down to data row page gives 1 + page.
  EXPECT_EQ(grid->TopRow(), 1 + page);
}

TEST_F(Interaction, ShiftTabWrapsToPreviousRowLastColumn) {
  grid->SetOptionOn(pvgTabs, true);
  grid->GoToDataCellAt(0, 4, false);
  // Qt reports Shift+Tab as Key_Backtab with Shift held. From column 0 of data row 4 it steps back
  // to column 2 of row 3.
  QTest::keyClick(grid, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(grid->DataRow(), 3);
  EXPECT_EQ(grid->Col(), 2);
  // Anchor and Row are both grid row numbers. If Shift were taken as "extend", the anchor would
  // stay behind on the row of data row 4.
  EXPECT_EQ(grid->Anchor().Y, grid->Row());  // Shift did not extend
}

// Ctrl toggles one row and makes it the start of the next Shift range. Ctrl on 3 cuts 2..5 into
// 2..2 and 4..5. Since row 3 is now off, Shift+Ctrl on 7 switches the range 3..7 off: 4 and 5 go,
// 6 and 7 are not added, and 2 is left.
TEST_F(Interaction, MultiRowMouseSelection) {
  grid->SetSelectionType(TSelectionType::stMultRows);
  Click(0, 2);
  Click(0, 5, Qt::ShiftModifier);
  EXPECT_EQ(grid->SelectionList()->AsString(), "2..5");
  Click(0, 3, Qt::ControlModifier);
  EXPECT_EQ(grid->SelectionList()->AsString(), "2..2, 4..5");
  Click(0, 7, Qt::ShiftModifier | Qt::ControlModifier);
  EXPECT_EQ(grid->SelectionList()->AsString(), "2..2");
}

// A press on a row that is already selected must not drop the others at once; the reduction to the
// pressed row waits for the button to come up. The press and release are sent separately to see
// the state in between.
TEST_F(Interaction, PlainClickOnSelectedRowReducesOnRelease) {
  grid->SetSelectionType(TSelectionType::stMultRows);
  Click(0, 2);
  Click(0, 4, Qt::ShiftModifier);
  ASSERT_EQ(grid->SelectionList()->AsString(), "2..4");
  QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, CellCenter(0, 3));
  EXPECT_EQ(grid->SelectionList()->AsString(), "2..4");  // decided on release
  QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, CellCenter(0, 3));
  EXPECT_EQ(grid->SelectionList()->AsString(), "3..3");
}

// The press at row 1 fixes one end of the range and the release at row 4 the other. SelectionList
// is compared after the release; during the drag the test asks Selected instead.
TEST_F(Interaction, DragSelectsRangeOnRelease) {
  grid->SetSelectionType(TSelectionType::stMultRows);
  QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, CellCenter(0, 1));
  QTest::mouseMove(grid->viewport(), CellCenter(0, 2));
  QTest::mouseMove(grid->viewport(), CellCenter(0, 4));
  EXPECT_TRUE(grid->Selected(0, 3));  // shown while dragging
  QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, CellCenter(0, 4));
  EXPECT_EQ(grid->SelectionList()->AsString(), "1..4");
}

// Row 3 stays the fixed end while Shift moves the other: down twice gives 3..5, up once 3..4. The
// current row is then 4, so a plain Down goes to 5 and replaces the selection with that row alone.
TEST_F(Interaction, ShiftArrowsExtendAndShrink) {
  grid->SetSelectionType(TSelectionType::stMultRows);
  Click(0, 3);
  QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
  QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(grid->SelectionList()->AsString(), "3..5");
  QTest::keyClick(grid, Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(grid->SelectionList()->AsString(), "3..4");
  QTest::keyClick(grid, Qt::Key_Down);
  EXPECT_EQ(grid->SelectionList()->AsString(), "5..5");
}

TEST_F(Interaction, ShiftClickExtendsRectangle) {
  grid->SetSelectionType(TSelectionType::stRectangle);
  Click(0, 1);
  Click(2, 3, Qt::ShiftModifier);
  // The rectangle is left, top, right, bottom in data rows, both ends included: columns 0 to 2 by
  // rows 1 to 3 makes the 9 cells counted next.
  EXPECT_EQ(grid->DataSelection(), (TGridRect{0, 1, 2, 3}));
  EXPECT_EQ(grid->CountSelected(), 9);
}

TEST_F(Interaction, ColumnSizingByDragAndFitByDoubleClick) {
  QRect h = grid->CellRect(0, 0);
  // QRect::right() is the last pixel inside the cell, so one more is the first pixel past it,
  // where the sizing zone can be gripped.
  QPoint edge(h.right() + 1, h.center().y());
  QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, edge);
  // The press alone enters the sizing state; no movement is needed.
  EXPECT_EQ(grid->GridState(), TGridState::gsColSizing);
  QTest::mouseMove(grid->viewport(), edge + QPoint(40, 0));
  QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, edge + QPoint(40, 0));
  EXPECT_EQ(grid->GridState(), TGridState::gsNormal);
  // The new width is the old one plus the distance dragged: 100 + 40.
  EXPECT_EQ(grid->Columns()->AllItems(0)->Width(), 140);
  // A release leaving a size of 1 or less changes nothing.
  h = grid->CellRect(1, 0);
  // The edge is worked out again from a fresh CellRect because widening column 0 has shifted
  // column 1 by 40 pixels.
  edge = QPoint(h.right() + 1, h.center().y());
  QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, edge);
  // Dragging from the right edge back to the cell's left edge leaves no width, which falls under
  // the limit, so the column keeps its 100 pixels.
  QTest::mouseMove(grid->viewport(), QPoint(h.left(), edge.y()));
  QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, QPoint(h.left(), edge.y()));
  EXPECT_EQ(grid->Columns()->AllItems(1)->Width(), 100);
  // Double click on the edge fits the column to its widest text.
  h = grid->CellRect(0, 0);
  edge = QPoint(h.right() + 1, h.center().y());
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, edge);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, edge);
  int w = grid->Columns()->AllItems(0)->Width();
  EXPECT_LT(w, 140);
  // The fitted width must hold the text plus 4 pixels. It is a lower bound because the exact
  // margins are not checked here.
  EXPECT_GE(w, QFontMetrics(grid->font()).horizontalAdvance("row 099") + 4);
}

// A wrapped header caption of an auto-height header row takes its lines again when the user
// drags its column narrower or wider.
TEST_F(Interaction, DraggingAColumnEdgeRemeasuresAWrappedHeader) {
  auto* c = grid->Columns()->AllItems(0);
  c->HeaderAttributes()->SetWordWrap(true);
  // Without automatic height the header row would keep its height however the caption wraps.
  c->HeaderAttributes()->SetAutoCalcHeight(true);
  c->SetHeaderCaption(QStringLiteral("A caption of several words"));
  const int oneLine = grid->HeaderRowHeight();
  // Reads the cell rectangle on each call, since the edge moves with the column: the first drag
  // starts from a width of 100, the second from 40.
  auto drag = [this](int by) {
    const QRect h = grid->CellRect(0, 0);
    const QPoint edge(h.right() + 1, h.center().y());
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, edge);
    QTest::mouseMove(grid->viewport(), edge + QPoint(by, 0));
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, edge + QPoint(by, 0));
  };
  drag(-60);
  ASSERT_EQ(c->Width(), 40);
  const int narrow = grid->HeaderRowHeight();
  EXPECT_GT(narrow, oneLine);
  // The row height must equal what the column itself measures at its new width, not just be larger
  // than before.
  EXPECT_EQ(narrow, c->CalcHeaderCellHeight());
  drag(160);
  // 40 + 160. At this width the caption needs fewer lines, so the row must shrink again, not only
  // grow.
  EXPECT_EQ(c->Width(), 200);
  EXPECT_LT(grid->HeaderRowHeight(), narrow);
}

// A header click sorts by the column and marks it with a 7 x 4 triangle at the cell's right end,
// half-way down, outlined in black and filled in the header's font colour: pointing up for
// ascending, down after a second click.
TEST_F(Interaction, TheSortMarkPointsTheSortDirection) {
  auto* c = grid->Columns()->AllItems(1);
  c->SetSortable(true);
  // Opaque pure red, so that the fill can be told from the black outline by an exact pixel match.
  c->HeaderAttributes()->Font()->SetColor(0xFFFF0000);
  struct Mark {
    QRect box;         // the triangle's ink
    int topInk = 0;    // ink pixels in its top row
    int bottomInk = 0; // and in its bottom row
    bool red = false;  // filled in the font colour
  };
  // Clicks the header, takes a picture and measures the mark in it. Each call also changes the
  // sort, so the first call must be the ascending look and the second the descending one.
  auto clickAndLook = [&] {
    const QRect h = grid->CellRect(1, 0);
    // A quarter of the width left of the centre, well away from the edges, where a press would
    // start sizing.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, h.center() - QPoint(h.width() / 4, 0));
    const QImage img = grid->viewport()->grab().toImage();
    Mark m;
    // The caption ends 18 pixels short of the right edge: only the mark is inked beyond it.
    for (int y = h.top() + 2; y < h.bottom() - 1; ++y)
      for (int x = h.right() - 14; x < h.right() - 2; ++x) {
        const QRgb px = img.pixel(x, y);
        if (px == 0xFFFF0000) m.red = true;
        // Uniting one-pixel rectangles grows the box to the bounds of the ink; uniting with the
        // empty starting box gives just the first pixel.
        if (px == 0xFFFF0000 || qGray(px) < 100) m.box |= QRect(x, y, 1, 1);
      }
    for (int x = m.box.left(); x <= m.box.right(); ++x) {
      // The pixel two to the left of the box, in the same row, stands for the header background.
      // Anything different counts as ink, so a half-blended pixel at the tip counts too; hence the
      // tip checks allow 2.
      m.topInk += img.pixel(x, m.box.top()) != img.pixel(m.box.left() - 2, m.box.top()) ? 1 : 0;
      m.bottomInk += img.pixel(x, m.box.bottom()) != img.pixel(m.box.left() - 2, m.box.bottom()) ? 1 : 0;
    }
    EXPECT_EQ(m.box.size(), QSize(7, 4));
    // The mark begins 12 pixels before the right end and is 7 wide, so its last pixel lies 12 - 6
    // = 6 before that end.
    EXPECT_NEAR(m.box.right(), h.left() + h.width() - 6, 1) << "12 pixels from the cell's right end";
    EXPECT_NEAR(m.box.top(), h.top() + (h.height() - 3) / 2, 1) << "half-way down";
    EXPECT_TRUE(m.red) << "filled in the header's font colour";
    return m;
  };
  const Mark up = clickAndLook();
  ASSERT_EQ(c->SortOrder, 0);
  ASSERT_FALSE(c->SortDescending);
  EXPECT_EQ(up.bottomInk, 7) << "the base below";
  EXPECT_LE(up.topInk, 2) << "the tip above";
  const Mark down = clickAndLook();
  ASSERT_TRUE(c->SortDescending);
  EXPECT_EQ(down.topInk, 7) << "the base above";
  EXPECT_LE(down.bottomInk, 2) << "the tip below";
}

TEST_F(Interaction, NotResizeableColumnOffersNoSizing) {
  // Takes away the sizing zone at the right edge of the header, the same point at which a column
  // is otherwise gripped.
  grid->Columns()->AllItems(0)->SetResizeable(false);
  QRect h = grid->CellRect(0, 0);
  EXPECT_FALSE(grid->Sizing(h.right() + 1, h.center().y()));
  EXPECT_FALSE(grid->Sizing(h.right() + 1, CellCenter(0, 1).y()));  // never in data rows
}

TEST_F(Interaction, ExpandButtonTogglesRow) {
  auto* parent = med.roots[1];
  med.Add(parent, "child a");
  med.Add(parent, "child b");
  grid->Columns()->AllItems(0)->SetShowTree(true);
  // The children were added after the grid had read its rows, so it has to read them again before
  // the row can expand.
  grid->UpdateRowCount();
  // ExpandButtonLeft is set while painting; without this repaint the click would aim at a stale
  // position.
  grid->viewport()->repaint();  // records the button positions
  auto* row = grid->GetRow(1);
  ASSERT_TRUE(row->CanExpand());
  QPoint p(row->ExpandButtonLeft + 3, CellCenter(0, 1).y());
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, p);
  EXPECT_EQ(static_cast<Node*>(grid->GetRowData(2))->name, "child a");
  grid->viewport()->repaint();
  // The same point still hits the button, because the children open below row 1 and leave that row
  // where it was. The second click closes it, and "row 002" is back at data row 2.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, p);
  EXPECT_EQ(static_cast<Node*>(grid->GetRowData(2))->name, "row 002");
}

// Counts how often the grid asks for a hint. It answers for data cells with the row's name and
// refuses for headers, so a count can rise without a hint being shown.
class HintMediator : public TestMediator {
 public:
  int dataHints = 0, headerHints = 0;
  void ShowDataCellHint(TVedavoGrid*, int tag, TRowData row, bool&, THintInfo& h) override {
    ++dataHints;
    h.HintStr = static_cast<Node*>(row)->name;
  }
  void ShowHeaderCellHint(TVedavoGrid*, int, bool& can, THintInfo&) override {
    ++headerHints;
    can = false;
  }
};

TEST_F(Interaction, HintsOnlyForColumnsThatShowThem) {
  HintMediator hm;
  hm.Add(nullptr, "only");
  grid->SetMediator(&hm);
  // Sends the tooltip event directly, so the grid handles it before the call returns and no hover
  // delay has to pass.
  auto hint = [&](QPoint p) {
    QHelpEvent e(QEvent::ToolTip, p, grid->viewport()->mapToGlobal(p));
    QApplication::sendEvent(grid->viewport(), &e);
  };
  hint(CellCenter(0, 0));
  EXPECT_EQ(hm.dataHints, 1);
  grid->Columns()->AllItems(0)->DataAttributes()->SetShowCellHints(false);
  hint(CellCenter(0, 0));
  // Still 1: with cell hints off the mediator is not even asked.
  EXPECT_EQ(hm.dataHints, 1);
  grid->Columns()->AllItems(1)->HeaderAttributes()->SetShowCellHints(false);
  hint(grid->CellRect(1, 0).center());
  EXPECT_EQ(hm.headerHints, 0);
  hint(grid->CellRect(2, 0).center());
  EXPECT_EQ(hm.headerHints, 1);
  // hm is local to this test, so the grid must go back to med before hm is destroyed.
  grid->SetMediator(&med);
}

// A cell hint starts as the grid's own hint: the mediator may replace it or refuse it.
TEST_F(Interaction, ACellHintIsTheGridsHintUnlessTheMediatorChangesIt) {
  // Passes each question to onHint, which lets one mediator play the different answers in the
  // table below.
  struct CaseMediator : TestMediator {
    std::function<void(bool&, THintInfo&)> onHint;
    void ShowDataCellHint(TVedavoGrid*, int, TRowData, bool& can, THintInfo& h) override { onHint(can, h); }
  } hm;
  hm.Add(nullptr, "only");
  grid->SetMediator(&hm);
  grid->setToolTip(QStringLiteral("Grid hint"));
  struct Case {
    const char* name;
    std::function<void(bool&, THintInfo&)> mediator;
    const char* shown;  // null: no hint
  };
  const Case cases[] = {
      {"left alone", [](bool&, THintInfo&) {}, "Grid hint"},
      {"replaced", [](bool&, THintInfo& h) { h.HintStr = QStringLiteral("Cell hint"); }, "Cell hint"},
      {"refused", [](bool& can, THintInfo&) { can = false; }, nullptr},
      {"emptied", [](bool&, THintInfo& h) { h.HintStr.clear(); }, nullptr},
  };
  // Leaving the hint alone shows the grid's tooltip. Refusing through the flag and clearing the
  // text both end with no tip, so an empty text counts as a refusal even while the flag stays
  // true.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QToolTip::hideText();
    // Qt hides a tooltip after a short delay. Without the wait, the tip of the case before could
    // pass for the answer to this one.
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
    hm.onHint = c.mediator;
    const QPoint p = CellCenter(0, 0);
    QHelpEvent e(QEvent::ToolTip, p, grid->viewport()->mapToGlobal(p));
    QApplication::sendEvent(grid->viewport(), &e);
    if (c.shown) {
      EXPECT_TRUE(QToolTip::isVisible());
      EXPECT_EQ(QToolTip::text(), QString::fromLatin1(c.shown));
    } else {
      EXPECT_FALSE(QToolTip::isVisible());
    }
  }
  QToolTip::hideText();
  grid->setToolTip(QString());
  grid->SetMediator(&med);
}

TEST_F(Interaction, DoubleClickOnDataCell) {
  // Stays empty if the handler is not called, so the one comparison covers the call, the column's
  // tag and the row.
  std::string got;
  grid->OnDblClickDataCell = [&](TVedavoGrid*, int tag, TRowData r, int, int) {
    got = std::to_string(tag) + " " + static_cast<Node*>(r)->name.toStdString();
  };
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, CellCenter(1, 2));
  EXPECT_EQ(got, "1 row 002");
}

TEST_F(Interaction, ColumnMovedByDraggingItsHeader) {
  grid->SetOptionOn(pvgColMoving, true);
  QPoint from = grid->CellRect(0, 0).center();
  QPoint to = grid->CellRect(2, 0).center();
  QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, from);
  // The press on the caption enters the moving state at once, before the mouse has moved.
  EXPECT_EQ(grid->GridState(), TGridState::gsColMoving);
  QTest::mouseMove(grid->viewport(), to);
  QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, to);
  EXPECT_EQ(grid->GridState(), TGridState::gsNormal);
  // Moving column 0 to place 2 shifts the others one to the left: the number column becomes first
  // and the name column last. Its Index follows the new place.
  EXPECT_EQ(grid->Columns()->GetVisibleColumn(2)->Tag(), kName);
  EXPECT_EQ(grid->Columns()->GetVisibleColumn(0)->Tag(), kNum);
  EXPECT_EQ(grid->Columns()->FindByTag(kName)->Index(), 2);
}

// While a header is dragged, a 5-pixel dotted line inverts the grid at the far edge of a target
// after the moved column and at the near edge of one before it; it is gone after the drop.
TEST_F(Interaction, ColumnDragShowsTheMoveLineAtTheTarget) {
  grid->SetOptionOn(pvgColMoving, true);
  // Pixels of the 5-pixel band ending at x (exclusive) that differ between two pictures.
  auto changed = [&](const QImage& a, const QImage& b, int xEnd) {
    int n = 0;
    for (int x = xEnd - 5; x < xEnd; ++x)
      for (int y = 0; y < a.height(); ++y) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
  };
  // Taken before the press, so later differences come from the drag itself.
  const QImage still = grid->viewport()->grab().toImage();
  const QRect first = grid->CellRect(0, 0), last = grid->CellRect(2, 0);
  QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(1, 0).center());
  ASSERT_EQ(grid->GridState(), TGridState::gsColMoving);
  QTest::mouseMove(grid->viewport(), last.center());
  const QImage toRight = grid->viewport()->grab().toImage();
  // The band covers the last 5 pixels of column 2. A solid line would change 5 times the height;
  // half the height is asked for because the line is dotted.
  EXPECT_GT(changed(still, toRight, last.right() + 1), still.height() / 2);  // far edge of column 2
  // The band at the near edge of the same column must be untouched, which shows which side the
  // line is on.
  EXPECT_EQ(changed(still, toRight, last.left() + 5), 0);
  // The same drag goes on to the other side of the moved column 1, so the next picture also shows
  // whether the line at column 2 was erased.
  QTest::mouseMove(grid->viewport(), first.center());
  const QImage toLeft = grid->viewport()->grab().toImage();
  EXPECT_GT(changed(still, toLeft, first.left() + 5), still.height() / 2);  // near edge of column 0
  EXPECT_EQ(changed(still, toLeft, last.right() + 1), 0);
  QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, first.center());
  EXPECT_EQ(grid->Columns()->GetVisibleColumn(0)->Tag(), kNum);
  EXPECT_EQ(grid->GridState(), TGridState::gsNormal);
}

// Dragging a column edge shows a dotted line that inverts the grid under it, from the top to the
// end of the drawn rows.
TEST_F(Interaction, ColumnEdgeDragShowsTheSizingLine) {
  const QImage still = grid->viewport()->grab().toImage();
  const QRect first = grid->CellRect(0, 0);
  const QPoint edge(first.right() + 1, first.center().y());
  QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, edge);
  ASSERT_EQ(grid->GridState(), TGridState::gsColSizing);
  const QPoint moved = edge + QPoint(30, 0);
  QTest::mouseMove(grid->viewport(), moved);
  const QImage sizing = grid->viewport()->grab().toImage();
  int inverted = 0, elsewhere = 0;
  for (int y = 0; y < still.height(); ++y) {
    // The line is looked for at the pointer's own x, 30 pixels past the old edge.
    inverted += still.pixel(moved.x(), y) != sizing.pixel(moved.x(), y);
    // A second strip 10 pixels to the right must not change: the columns keep their places until
    // the release.
    elsewhere += still.pixel(moved.x() + 10, y) != sizing.pixel(moved.x() + 10, y);
  }
  // A quarter of the height is enough, as the line is dotted and ends with the drawn rows.
  EXPECT_GT(inverted, still.height() / 4);
  EXPECT_EQ(elsewhere, 0);
  QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, moved);
  EXPECT_EQ(grid->GridState(), TGridState::gsNormal);
}

TEST_F(Interaction, InvalidMediatorPaintsEmptyDataCells) {
  med.SetDataState(TVedavoGridMediatorDataState::pvdsInvalid);
  grid->UpdateRowCount();
  QImage img = grid->viewport()->grab().toImage();
  QRect header = grid->CellRect(0, 0);
  QRect data = grid->CellRect(0, 1);
  // No text in the data cell, the header caption is still drawn.
  bool dataInk = false, headerInk = false;
  // The 2-pixel inset keeps the cell's border out of the scan. In the data cell a single pixel off
  // the window colour counts as ink; the header has its own background, so there only dark pixels
  // count.
  for (int x = data.left() + 2; x < data.right() - 2; ++x)
    for (int y = data.top() + 2; y < data.bottom() - 2; ++y) dataInk |= img.pixel(x, y) != clWindow;
  for (int x = header.left() + 2; x < header.right() - 2; ++x)
    for (int y = header.top() + 2; y < header.bottom() - 2; ++y)
      headerInk |= qGray(img.pixel(x, y)) < 100;
  EXPECT_FALSE(dataInk);
  EXPECT_TRUE(headerInk);
  // Clicks on data cells do not move the current cell while the mediator is invalid.
  int row = grid->Row();
  Click(1, 3);
  EXPECT_EQ(grid->Row(), row);
}

TEST_F(Interaction, WheelScrolls) {
  int top = grid->TopRow();
  // Qt gives wheel angles in eighths of a degree: -120 is one 15-degree notch downwards, which
  // scrolls by the system's lines-per-notch setting, here taken as rows.
  QWheelEvent e(QPointF(50, 100), grid->viewport()->mapToGlobal(QPointF(50, 100)), QPoint(), QPoint(0, -120),
                Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(grid->viewport(), &e);
  EXPECT_EQ(grid->TopRow(), top + QApplication::wheelScrollLines());
}

TEST_F(Interaction, ScreenshotOfPopulatedGrid) {
  auto* parent = med.roots[0];
  med.Add(parent, "child x", 5, true);
  parent->expanded = true;
  grid->Columns()->AllItems(0)->SetShowTree(true);
  grid->Columns()->AllItems(0)->SetSortable(true);
  grid->Columns()->AllItems(2)->DataAttributes()->SetAlignment(TAlignment::taCenter);
  grid->SetSelectionType(TSelectionType::stMultRows);
  grid->UpdateRowCount();
  grid->ExpandRow(grid->GetRow(0));  // an existing row keeps its state: expand it here
  grid->Columns()->AllItems(0)->SortOrder = 0;
  grid->Sort();
  // Rows are chosen by number, so this comes after the sort, which could put other rows at 3 and
  // 4.
  grid->ClearSelection();
  grid->SelectDataRow(3, true);
  grid->SelectDataRow(4, true);
  QImage img = grid->viewport()->grab().toImage();
  // The folder and the picture are deleted when this object goes out of scope.
  QTemporaryDir shots;
  QString path = shots.filePath(QStringLiteral("grid_screenshot.png"));
  ASSERT_TRUE(img.save(path));
  // Header, selected rows and plain rows carry their colours.
  QRect header = grid->CellRect(1, 0);
  // Data row 4 is selected and data row 7 is not; the + 1 steps over the header.
  QRect selected = grid->CellRect(1, 4 + 1);
  QRect plain = grid->CellRect(1, 7 + 1);
  EXPECT_NE(img.pixel(header.left() + 3, header.top() + 3), clWindow);
  EXPECT_EQ(img.pixel(selected.right() - 3, selected.center().y()), clHighlight);
  EXPECT_EQ(img.pixel(plain.right() - 3, plain.center().y()), clWindow);
  // Check boxes: the ink frame and the tick of a checked box (row 000 is checked).
  QRect flagCell = grid->CellRect(2, grid->FindDataRow(med.roots[5]) + 1);  // "row 005": unchecked
  // Centres a 16-pixel box in the cell less 2 pixels on each side. For a cell from 0 to 99: (0 + 2
  // + 99 - 2 + 1 - 16) / 2 = 42, leaving 42 pixels on both sides.
  int left = (flagCell.left() + 2 + flagCell.right() - 2 + 1 - 16) / 2;
  int top = flagCell.top() + 2;
  EXPECT_EQ(img.pixel(left + 1, top + 1), clBlack);
  // The middle of the box: window colour when unchecked, while the tick of a checked box passes
  // through it in black.
  EXPECT_EQ(img.pixel(left + 8, top + 8), clWindow);
  int checkedRow = grid->FindDataRow(med.roots[0]);
  QRect checkedCell = grid->CellRect(2, checkedRow + 1);
  int cl = (checkedCell.left() + 2 + checkedCell.right() - 2 + 1 - 16) / 2;
  EXPECT_EQ(img.pixel(cl + 8, checkedCell.top() + 2 + 8), clBlack);
  // Grid lines between data cells are silver.
  EXPECT_EQ(img.pixel(plain.right() + 1, plain.center().y()), clSilver);
}

// A grid's own Delete and Insert answer only while that grid has the keyboard: Delete in one grid
// never reaches the actions of another grid of the same window.
// A press in the empty space below the last row selects nothing unless Shift makes it a press on
// the last row.
class ShortGrid : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    // Four rows leave empty space in the viewport under the last one, which the press below needs.
    for (int i = 0; i < 4; ++i) med.Add(nullptr, QString("r%1").arg(i), i);
    grid->SetMediator(&med);
    Show();
  }
};

TEST_F(ShortGrid, PressBelowTheLastRowSelectsOnlyWithShift) {
  struct Case {
    TSelectionType type;
    Qt::KeyboardModifiers mods;
    const char* selection;
  } cases[] = {
      {TSelectionType::stMultRows, Qt::NoModifier, "1..1"},
      {TSelectionType::stMultRows, Qt::ControlModifier, "1..1"},
      {TSelectionType::stMultRows, Qt::ShiftModifier, "1..3"},
      {TSelectionType::stOneRow, Qt::NoModifier, "1..1"},
  };
  // Grid row 4 is the last data row, 3; the point lies 40 pixels under it. The next line makes
  // sure it is still inside the viewport.
  const QPoint below(grid->CellRect(0, 1).center().x(), grid->CellRect(0, 4).bottom() + 40);
  ASSERT_LT(below.y(), grid->viewport()->height());
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.type) << " " << c.mods.toInt());
    grid->SetSelectionType(c.type);
    // Each case first selects data row 1, so it does not depend on the one before. Then Shift
    // extends to the last row, giving 1..3, while the other presses leave 1..1.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(0, 2).center());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, c.mods, below);
    EXPECT_EQ(grid->SelectionList()->AsString(), c.selection);
    // Without Shift the current row stays put as well, not just the selection.
    if (!(c.mods & Qt::ShiftModifier)) EXPECT_EQ(grid->DataRow(), 1);
  }
}

// A QAction's shortcut normally works in the whole window. Two Delete actions in one window would
// then be ambiguous and neither would trigger, so counts of exactly 1 show that each answers
// within its own grid.
TEST_F(Interaction, GridActionsAnswerOnlyInTheirGrid) {
  auto* other = new TVedavoGrid(form.get());
  other->setGeometry(0, 300, 400, 20);
  auto* edit = new QLineEdit(form.get());
  edit->setGeometry(0, 300, 100, 20);
  other->show();
  edit->show();
  int firstDeletes = 0, otherDeletes = 0, inserts = 0;
  auto* del1 = new QAction("Delete", form.get());
  del1->setShortcut(Qt::Key_Delete);
  grid->addAction(del1);
  auto* ins1 = new QAction("Insert", form.get());
  ins1->setShortcut(Qt::Key_Insert);
  grid->addAction(ins1);
  auto* del2 = new QAction("Delete", form.get());
  del2->setShortcut(Qt::Key_Delete);
  other->addAction(del2);
  QObject::connect(del1, &QAction::triggered, [&] { ++firstDeletes; });
  QObject::connect(del2, &QAction::triggered, [&] { ++otherDeletes; });
  QObject::connect(ins1, &QAction::triggered, [&] { ++inserts; });
  form->show();
  // Shortcuts need an active window, and focus can only be given inside one.
  QApplication::setActiveWindow(form.get());
  grid->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
  EXPECT_EQ(firstDeletes, 1);
  EXPECT_EQ(inserts, 1);
  EXPECT_EQ(otherDeletes, 0);
  other->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
  EXPECT_EQ(firstDeletes, 1);
  EXPECT_EQ(otherDeletes, 1);
  // The second grid has no Insert action, and the key must not fall through to the first grid's.
  EXPECT_EQ(inserts, 1);
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Delete);
  // Delete pressed in the line edit belongs to the edit: the sum stays at 1 + 1.
  EXPECT_EQ(firstDeletes + otherDeletes, 2);
}

}  // namespace
