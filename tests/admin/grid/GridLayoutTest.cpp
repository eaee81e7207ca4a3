// Layout arithmetic of the grid base: axes, hit testing, top-left limits, rectangles, sizing zones.
#include "GridLayout.h"

#include <gtest/gtest.h>

using namespace VelmGrid;

namespace {

TGridAxisDrawInfo Axis(int lineWidth, int fixed, int first, int count, int extent, int cell = 64) {
  TGridAxisDrawInfo a;
  a.EffectiveLineWidth = lineWidth;
  a.FixedCellCount = fixed;
  a.FirstGridCell = first;
  a.GridCellCount = count;
  a.GridExtent = extent;
  a.GetExtent = [cell](int) { return cell; };
  CalcFixedAxis(a);
  CalcAxis(a);
  return a;
}

TEST(GridLayout, BoundariesFollowLineWidth) {
  // 64-pixel columns with 1-pixel lines: boundaries every 65 pixels; without lines every 64.
  auto a = Axis(1, 1, 1, 10, 300);
  EXPECT_EQ(a.FixedBoundary, 65);
  EXPECT_EQ(CalcCoordFromPointAxis(a, 64), 0);
  EXPECT_EQ(CalcCoordFromPointAxis(a, 65), 1);
  EXPECT_EQ(CalcCoordFromPointAxis(a, 129), 1);
  EXPECT_EQ(CalcCoordFromPointAxis(a, 130), 2);
  auto b = Axis(0, 1, 1, 10, 300);
  EXPECT_EQ(b.FixedBoundary, 64);
  EXPECT_EQ(CalcCoordFromPointAxis(b, 128), 2);
}

TEST(GridLayout, CellHiddenOnlyByItsLineIsFullyVisible) {
  // fixed 65 + 3 cells of 65 = 260; extent 259 cuts only the last line.
  auto a = Axis(1, 1, 1, 10, 259);
  EXPECT_EQ(a.LastFullVisibleCell, 3);
  auto b = Axis(1, 1, 1, 10, 258);
  EXPECT_EQ(b.LastFullVisibleCell, 2);
}

TEST(GridLayout, PointPastLastCellIsNoCell) {
  auto a = Axis(1, 1, 1, 3, 400);
  EXPECT_EQ(CalcCoordFromPointAxis(a, 3 * 65 + 10), -1);
}

TEST(GridLayout, MaxTopLeftShowsLastCellWhole) {
  // 101 rows of 24 + line 1 in a 625-pixel client with one fixed row: 24 rows fit beside it.
  auto a = Axis(1, 1, 1, 101, 625, 24);
  EXPECT_EQ(CalcMaxCellAxis(a, 100), 77);
  EXPECT_EQ(CalcMaxCellAxis(a, 0), 0);
}

TEST(GridLayout, ScreenRectOfCellsAndScrolledOutCells) {
  TGridDrawInfo info;
  info.Horz = Axis(1, 1, 3, 10, 300);
  info.Vert = Axis(1, 1, 1, 10, 300, 24);
  QRect r = GridRectToScreenRect(info, {3, 1, 3, 1}, false);
  EXPECT_EQ(r, QRect(65, 25, 64, 24));
  EXPECT_TRUE(GridRectToScreenRect(info, {1, 1, 2, 1}, false).isEmpty());  // scrolled out to the left
  EXPECT_TRUE(GridRectToScreenRect(info, {4, 2, 3, 2}, false).isEmpty());  // inverted
  QRect withLine = GridRectToScreenRect(info, {3, 1, 3, 1}, true);
  EXPECT_EQ(withLine.width(), 65);
}

struct SizingCase {
  int lineWidth;
  int pos;
  bool hit;
};

class SizingZone : public ::testing::TestWithParam<SizingCase> {};

TEST_P(SizingZone, AroundBoundaryAt100) {
  // Fixed boundary 0, first cell 100 wide: its end (before its line) is at x = 100.
  TGridAxisDrawInfo a;
  a.EffectiveLineWidth = GetParam().lineWidth;
  a.FixedCellCount = 0;
  a.FirstGridCell = 0;
  a.GridCellCount = 3;
  a.GridExtent = 1000;
  a.GetExtent = [](int) { return 100; };
  CalcFixedAxis(a);
  CalcAxis(a);
  auto h = CalcSizingAxis(a, GetParam().pos);
  EXPECT_EQ(h.Hit && h.Index == 0, GetParam().hit) << "pos " << GetParam().pos;
}

INSTANTIATE_TEST_SUITE_P(Zones, SizingZone,
                         ::testing::Values(SizingCase{1, 96, false}, SizingCase{1, 97, true}, SizingCase{1, 104, true},
                                           SizingCase{1, 105, false}, SizingCase{9, 99, false},
                                           SizingCase{9, 100, true}, SizingCase{9, 109, true},
                                           SizingCase{9, 110, false}));

TEST(GridLayout, MulDivRoundsHalfAway) {
  EXPECT_EQ(GridPixelsPerInch::MulDiv(100, 144, 96), 150);
  EXPECT_EQ(GridPixelsPerInch::MulDiv(25, 127, 50), 64);  // 63.5
  EXPECT_EQ(GridPixelsPerInch::MulDiv(-25, 127, 50), -64);
}

}  // namespace
