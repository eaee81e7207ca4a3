// Grid base rules: the anchor after a count change, wheel steps per notch, a press that does not
// get the focus, and automatic scrolling one cell per timer tick.
#include "VedavoModified_Grids.h"
#include "qtvcl/ScreenMetrics.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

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
