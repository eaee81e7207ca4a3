// Pixels of a painted tree grid: the focus rectangle of row and column grids, the raised edges
// of header cells, where the expand button sits, and cells of grids without lines on an axis.
#include "TestMediator.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>

using namespace gridtest;

namespace {

constexpr TVedavoGridOptions kAllLines = pvgFixedVertLine | pvgFixedHorzLine | pvgVertLine | pvgHorzLine;

// Cells without text or check boxes, so that black pixels are the focus rectangle's.
class BlankMediator : public TestMediator {
 public:
  QVariant GetCellValue(TVedavoGrid*, int, TRowData, TGetCellValuePurpose) override { return QString(); }
};

class Painting : public GridFixture {
 protected:
  void Fill(TestMediator& m, int rows) {
    for (int i = 0; i < rows; ++i) m.Add(nullptr, QString("row %1").arg(i, 3, 10, QChar('0')), i, i % 2 == 0);
  }
  void SetLines(TVedavoGridOptions lines) { grid->SetOptions((grid->Options() & ~kAllLines) | lines); }
  QImage Picture() { return grid->viewport()->grab().toImage(); }
  // Bounding box of the pixels of one colour in an area.
  static QRect Box(const QImage& img, QRect area, QRgb colour) {
    QRect box;
    area &= img.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (img.pixel(x, y) == colour) box |= QRect(x, y, 1, 1);
    return box;
  }
};

// The dotted rectangle of a row or column grid runs from the fixed boundary to the last cell
// (not over the line after it), and over the places of lines the grid leaves out.
struct FocusCase {
  const char* name;
  TSelectionType type;
  TVedavoGridOptions lines;
  int rows;
  int columnWidth;
  int widened;     // pixels beyond the cell's right side
  int lengthened;  // pixels below the cell's bottom
  bool toViewportEnd;  // the grid is cut by the window: the rectangle goes to its end
};

class FocusRectangle : public Painting, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(FocusRectangle, FramesTheCurrentRowOrColumn) {
  const FocusCase& k = GetParam();
  BlankMediator blank;
  Fill(blank, k.rows);
  for (int i = 0; i < 3; ++i) grid->Columns()->AllItems(i)->SetWidth(k.columnWidth);
  grid->SetSelectionType(k.type);
  SetLines(k.lines);
  grid->SetMediator(&blank);
  Show();
  const bool rowType = k.type == TSelectionType::stOneRow;
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(1, 1 + 1).center());
  ASSERT_EQ(grid->Col(), 1);
  ASSERT_EQ(grid->DataRow(), 1);
  ASSERT_TRUE(grid->hasFocus());
  // The rectangle's dots: black pixels that go when the grid loses the focus.
  const QImage focused = Picture();
  grid->clearFocus();
  QApplication::processEvents();
  ASSERT_FALSE(grid->hasFocus());
  const QImage unfocused = Picture();
  QRect dots;
  for (int y = 0; y < focused.height(); ++y)
    for (int x = 0; x < focused.width(); ++x)
      if (focused.pixel(x, y) != unfocused.pixel(x, y))
        dots |= QRect(x, y, 1, 1);
  QRect want;
  if (rowType) {
    const QRect first = grid->CellRect(0, 2), last = grid->CellRect(2, 2);
    want = QRect(QPoint(first.left(), first.top()), QPoint(last.right(), last.bottom()));
  } else {
    const QRect first = grid->CellRect(1, 1);
    want = QRect(first.left(), first.top(), first.width(), 1);
    if (!k.toViewportEnd) want.setBottom(grid->CellRect(1, k.rows).bottom());
  }
  want.adjust(0, 0, k.widened, k.lengthened);
  if (k.toViewportEnd) {
    if (rowType)
      want.setRight(grid->viewport()->width() - 1);
    else
      want.setBottom(grid->viewport()->height() - 1);
  }
  EXPECT_EQ(dots, want) << k.name;
}

INSTANTIATE_TEST_SUITE_P(
    Grids, FocusRectangle,
    ::testing::Values(
        FocusCase{"row, all lines", TSelectionType::stOneRow, kAllLines, 20, 100, 0, 0, false},
        FocusCase{"row, fixed lines only", TSelectionType::stOneRow, pvgFixedVertLine | pvgFixedHorzLine, 20, 100, 1,
                  1, false},
        FocusCase{"row, no lines", TSelectionType::stOneRow, 0, 20, 100, 0, 0, false},
        FocusCase{"row, cut by the window", TSelectionType::stOneRow, kAllLines, 20, 180, 0, 0, true},
        FocusCase{"column, all lines", TSelectionType::stOneCol, kAllLines, 4, 100, 0, 0, false},
        FocusCase{"column, fixed lines only", TSelectionType::stOneCol, pvgFixedVertLine | pvgFixedHorzLine, 4, 100,
                  1, 1, false},
        FocusCase{"column, cut by the window", TSelectionType::stOneCol, kAllLines, 40, 100, 0, 0, true}),
    [](const ::testing::TestParamInfo<FocusCase>& i) {
      std::string s = i.param.name;
      for (char& c : s)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return s;
    });

// With 3-D look and fixed lines, a header cell gets a raised edge: highlight on the left and top,
// shadow on the right and bottom, over the lines; a side whose fixed line is off gets none.
struct EdgeCase {
  const char* name;
  bool ctl3d;
  TVedavoGridOptions lines;
  bool left, top, right, bottom;
};

class HeaderEdges : public Painting, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(HeaderEdges, RaisedOnTheSidesOfTheFixedLines) {
  const EdgeCase& k = GetParam();
  Fill(med, 5);
  grid->SetCtl3D(k.ctl3d);
  SetLines(k.lines);
  grid->SetMediator(&med);
  Show();
  const QImage img = Picture();
  const QRect h = grid->CellRect(1, 0);
  const int midX = h.left() + 30, midY = h.center().y();
  auto at = [&](int x, int y) { return img.pixel(x, y); };
  EXPECT_EQ(at(h.left(), midY) == clWhite, k.left) << k.name << " left";
  EXPECT_EQ(at(midX, h.top()) == clWhite, k.top) << k.name << " top";
  EXPECT_EQ(at(h.right() + 1, midY) == clBtnShadow, k.right) << k.name << " right";
  EXPECT_EQ(at(midX, h.bottom() + 1) == clBtnShadow, k.bottom) << k.name << " bottom";
}

INSTANTIATE_TEST_SUITE_P(
    Grids, HeaderEdges,
    ::testing::Values(EdgeCase{"all lines", true, kAllLines, true, true, true, true},
                      EdgeCase{"fixed vertical lines", true, pvgFixedVertLine | pvgVertLine | pvgHorzLine, true,
                               false, true, false},
                      EdgeCase{"fixed horizontal lines", true, pvgFixedHorzLine | pvgVertLine | pvgHorzLine, false,
                               true, false, true},
                      EdgeCase{"no fixed lines", true, pvgVertLine | pvgHorzLine, false, false, false, false},
                      EdgeCase{"flat look", false, kAllLines, false, false, false, false}),
    [](const ::testing::TestParamInfo<EdgeCase>& i) {
      std::string s = i.param.name;
      for (char& c : s)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return s;
    });

// The expand button is a square as wide as the level's button width, from the top of the text
// rectangle, lowered by the font's internal leading less one; not centred in a tall row.
TEST_F(Painting, ExpandButtonHangsFromTheTextTop) {
  Fill(med, 5);
  med.Add(med.roots[1], "child a");
  grid->Columns()->AllItems(0)->SetShowTree(true);
  grid->Columns()->AllItems(0)->DataAttributes()->TextMargins()->SetRect(3, 4, 3, 4);
  grid->TreeSettings()->SetLineColor(0xFF00C000);
  grid->SetDefaultRowHeight(40);
  grid->SetMediator(&med);
  Show();
  grid->viewport()->repaint();
  const QImage img = Picture();
  const QRect cell = grid->CellRect(0, 1 + 1);
  const QRect frame = Box(img, cell, 0xFF00C000);
  const QFontMetrics fm(grid->font());
  const int internalLeading = fm.height() - QFontInfo(grid->font()).pixelSize();
  const int w = grid->GetExpandButtonWidth();
  auto* row = grid->GetRow(1);
  ASSERT_TRUE(row->CanExpand());
  EXPECT_EQ(row->ExpandButtonLeft, cell.left() + 3 + row->TotalIndent());
  EXPECT_EQ(frame, QRect(row->ExpandButtonLeft + 1, cell.top() + 4 + internalLeading, w - 2, w - 2));
  // The plus: both bars in the font colour through the middle.
  const int m = (frame.top() + frame.bottom() + 1) / 2, n = (frame.left() + frame.right() + 1) / 2;
  EXPECT_EQ(img.pixel(frame.left() + 2, m), clBlack);
  EXPECT_EQ(img.pixel(frame.right() - 2, m), clBlack);
  EXPECT_EQ(img.pixel(n, frame.top() + 2), clBlack);
  EXPECT_EQ(img.pixel(n, frame.bottom() - 2), clBlack);
  EXPECT_NE(img.pixel(frame.right() - 1, m), clBlack);
}

// Without lines between columns a cell is as wide as its column: right-aligned text ends its
// margin short of the column's edge however wide the line setting is.
TEST_F(Painting, NoLinesOnAnAxisAddNothingToTheCells) {
  Fill(med, 20);
  auto* c = grid->Columns()->AllItems(1);
  c->DataAttributes()->SetAlignment(TAlignment::taRightJustify);
  c->DataAttributes()->TextMargins()->SetRect(2, 0, 2, 0);
  SetLines(pvgHorzLine | pvgFixedHorzLine);
  grid->SetGridLineWidth(3);
  grid->SetMediator(&med);
  Show();
  const QImage img = Picture();
  const QRect cell = grid->CellRect(1, 8 + 1);  // "8", a row not current
  ASSERT_EQ(grid->CellRect(2, 8 + 1).left(), cell.right() + 1) << "columns touch";
  int inkRight = -1;
  for (int y = cell.top(); y <= cell.bottom(); ++y)
    for (int x = cell.left(); x <= cell.right(); ++x)
      if (qGray(img.pixel(x, y)) < 128) inkRight = std::max(inkRight, x);
  ASSERT_GT(inkRight, cell.right() - 12) << "the number is drawn at the right";
  EXPECT_LE(inkRight, cell.right() - 2);
}

}  // namespace
