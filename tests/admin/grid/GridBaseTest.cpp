// Grid base on its own: counts, fixed counts, current cell, scroll bar positions and line drawing.
#include "VedavoModified_Grids.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace VelmGrid;

namespace {

// Exercises the grid base through a minimal descendant that only fills its cells, so counts,
// scrolling and line drawing are tested without any column objects. Tests that depend on the
// visible area show the grid and wait for exposure before they measure or grab it. Fixed cells get
// a colour of their own, which lets the drawing test tell them from grid lines.
class PlainGrid : public TCustomGrid_ModifiedByVedavo {
 public:
  void DrawCell(int col, int row, const QRect& r, TGridDrawState st) override {
    Canvas()->fillRect(r, (st & gdFixed) ? QColor(200, 200, 255) : QColor(Qt::white));
  }
};

TEST(GridBase, CountsAndFixedCounts) {
  PlainGrid g;
  // Zero is raised to one row, and a single row leaves no room for a fixed one.
  g.SetRowCount(0);
  EXPECT_EQ(g.RowCount(), 1);
  EXPECT_EQ(g.FixedRows(), 0);
  g.SetRowCount(10);
  g.SetFixedRows(1);
  g.SetRow(9);
  // The current row 9 no longer exists, so it is pulled back to the last row, 4.
  g.SetRowCount(5);
  EXPECT_EQ(g.Row(), 4);
  try {
    g.SetFixedCols(5);
    FAIL();
  } catch (const EInvalidGridOperation& e) {
    EXPECT_STREQ(e.what(), SFixedColTooBig);
  }
  EXPECT_THROW(g.SetFixedRows(-1), EInvalidGridOperation);
  EXPECT_THROW(g.MoveColRow(10, 1, true, true), EInvalidGridOperation);
}

TEST(GridBase, VerticalScrollPositionRule) {
  PlainGrid g;
  g.SetScrollBars(TScrollStyle::ssVertical);
  g.SetRowCount(101);
  g.SetColCount(2);
  // Room for the fixed row and 50 scrolling rows of 25 pixels each. The last row is 100, so the
  // furthest top row is 100 - 50 + 1 = 51.
  g.resize(200, 50 * 25 + 25 + 2 * g.frameWidth());
  g.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
  g.UpdateScrollRange();
  TGridDrawInfo info;
  g.CalcDrawInfo(info);
  ASSERT_EQ(g.CalcMaxTopLeft({1, 100}, info).Y, 51);
  g.SetTopRow(26);
  // Top rows run from 1 to 51, 50 steps spread over positions 0 to 127. Row 26 is 25 steps in: 25
  // * 127 / 50 = 63.5, rounded to 64.
  EXPECT_EQ(g.verticalScrollBar()->value(), 64);
  g.ModifyScrollBar(Qt::Vertical, TScrollCode::ThumbTrack, 127);  // no thumb tracking: unchanged
  EXPECT_EQ(g.TopRow(), 26);
  g.ModifyScrollBar(Qt::Vertical, TScrollCode::ThumbPosition, 127);
  EXPECT_EQ(g.TopRow(), 51);
}

TEST(GridBase, FixedRowsShowNoBaseLinesAndSilverBecomesGray) {
  PlainGrid g;
  g.SetColor(clSilver);
  g.resize(300, 200);
  g.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
  QImage img = g.viewport()->grab().toImage();
  // The boundary between columns 1 and 2 in the scrolling rows: 2 * 65 - 1 = 129.
  EXPECT_EQ(img.pixel(129, 24 + 1 + 10), clGray);
  // In the fixed row the descendant's cell colour fills the boundary line.
  EXPECT_NE(img.pixel(129, 10), clGray);
}

TEST(GridBase, CellRectOfScrolledOutCellIsEmpty) {
  PlainGrid g;
  g.SetRowCount(50);
  g.resize(300, 200);
  g.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
  g.SetTopRow(10);
  EXPECT_TRUE(g.CellRect(1, 3).isEmpty());
  EXPECT_FALSE(g.CellRect(1, 10).isEmpty());
  // The x of 335 lies past the last column, which ends at 5 * 65 = 325, so no cell is hit.
  EXPECT_EQ(g.MouseCoord(5 * 65 + 10, 30).X, -1);
}

}  // namespace
