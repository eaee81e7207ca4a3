// Dragging rows out of a tree grid in the automatic drag mode, and a grid as the target of a drag:
// its drag-over handler decides, its drop handler acts once the drag is over. The offscreen
// platform ends every drag at once without a drop, so the drop side is reached by the drag
// events a platform delivers to the target's viewport.
#include "TestMediator.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>

using namespace gridtest;

namespace {

// The drags a widget starts: every QDrag is created as a child of its source.
class DragWatch : public QObject {
 public:
  explicit DragWatch(QWidget* source) { source->installEventFilter(this); }
  std::vector<QPointer<QObject>> created;
  QDrag* Last() const { return created.empty() ? nullptr : qobject_cast<QDrag*>(created.back().data()); }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::ChildAdded) created.emplace_back(static_cast<QChildEvent*>(e)->child());
    return false;
  }
};

class Drag : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    for (int i = 0; i < 20; ++i) med.Add(nullptr, QString("row %1").arg(i), i);
    grid->SetMediator(&med);
    grid->SetSelectionType(TSelectionType::stMultRows);
    Show();
  }
  QPoint CellCenter(int col, int dataRow) { return grid->CellRect(col, dataRow + 1).center(); }
  void Click(int dataRow, Qt::KeyboardModifiers mods = {}) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, mods, CellCenter(0, dataRow));
  }
  int Drags(const DragWatch& w) const {
    int n = 0;
    for (const auto& c : w.created) n += qobject_cast<QDrag*>(c.data()) != nullptr;
    return n;
  }
};

TEST_F(Drag, AutomaticModeStartsADragPastTheStartDistanceAndKeepsTheSelection) {
  grid->SetDragMode(TDragMode::dmAutomatic);
  Click(2);
  Click(4, Qt::ShiftModifier);
  ASSERT_EQ(grid->SelectionList()->AsString(), "2..4");
  DragWatch watch(grid);
  const QPoint from = CellCenter(0, 3);
  const int d = QApplication::startDragDistance();
  QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, from);
  QTest::mouseMove(grid->viewport(), from + QPoint(d - 1, 0));
  EXPECT_EQ(Drags(watch), 0) << "within the start distance the press is still a click";
  QTest::mouseMove(grid->viewport(), from + QPoint(d + 1, 0));
  ASSERT_EQ(Drags(watch), 1);
  QDrag* drag = watch.Last();
  ASSERT_TRUE(drag);
  EXPECT_EQ(drag->source(), grid);
  ASSERT_TRUE(drag->mimeData());
  EXPECT_TRUE(drag->mimeData()->hasFormat(TVedavoGrid::DragMimeType()));
  // Further moves start nothing more; the dragged selection stays when the button comes up.
  QTest::mouseMove(grid->viewport(), CellCenter(0, 8));
  QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, CellCenter(0, 8));
  EXPECT_EQ(Drags(watch), 1);
  EXPECT_EQ(grid->SelectionList()->AsString(), "2..4");
  EXPECT_EQ(grid->GridState(), TGridState::gsNormal);
  // A new press on an unselected row selects it and drags it.
  QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, CellCenter(0, 10));
  QTest::mouseMove(grid->viewport(), CellCenter(0, 12));
  QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, CellCenter(0, 12));
  EXPECT_EQ(Drags(watch), 2);
  EXPECT_EQ(grid->SelectionList()->AsString(), "10..10");
}

// Names without an editor, the other columns as the test mediator has them.
struct ReadOnlyNames : TestMediator {
  void SetCellEditType(TVedavoGrid*, int tag, TRowData, TEditType& t) override {
    if (tag == kName) t = TEditType::etNone;
  }
};

// In an editing grid a press on the current cell starts no selecting; one without an editor
// drags all the same.
TEST_F(Drag, AnEditingGridDragsFromItsCurrentCell) {
  ReadOnlyNames ro;
  for (int i = 0; i < 20; ++i) ro.Add(nullptr, QString("row %1").arg(i), i);
  grid->SetMediator(&ro);
  struct Back {
    TVedavoGrid* g;
    TestMediator* m;
    ~Back() { g->SetMediator(m); }
  } back{grid, &med};
  grid->SetDragMode(TDragMode::dmAutomatic);
  grid->SetOptionOn(pvgEditing, true);
  Click(5);
  ASSERT_EQ(grid->DataRow(), 5);
  DragWatch watch(grid);
  QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, CellCenter(0, 5));
  QTest::mouseMove(grid->viewport(), CellCenter(0, 7));
  QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, CellCenter(0, 7));
  EXPECT_EQ(Drags(watch), 1);
  EXPECT_FALSE(grid->EditorMode());
  EXPECT_EQ(grid->SelectionList()->AsString(), "5..5");
}

TEST_F(Drag, NoDragInTheManualModeNorFromTheHeaderOrByTheRightButton) {
  DragWatch watch(grid);
  QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, CellCenter(0, 1));
  QTest::mouseMove(grid->viewport(), CellCenter(0, 4));
  QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, CellCenter(0, 4));
  EXPECT_EQ(Drags(watch), 0);
  EXPECT_EQ(grid->SelectionList()->AsString(), "1..4") << "a manual grid selects by the drag";

  grid->SetDragMode(TDragMode::dmAutomatic);
  const QPoint header = grid->CellRect(0, 0).center();
  QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, header);
  QTest::mouseMove(grid->viewport(), header + QPoint(0, 40));
  QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, header + QPoint(0, 40));
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(CellCenter(0, 6)), grid->viewport()->mapToGlobal(QPointF(CellCenter(0, 6))),
                    Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(grid->viewport(), &press);
  QMouseEvent move(QEvent::MouseMove, QPointF(CellCenter(0, 9)), grid->viewport()->mapToGlobal(QPointF(CellCenter(0, 9))),
                   Qt::NoButton, Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(grid->viewport(), &move);
  QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, CellCenter(0, 9));
  EXPECT_EQ(Drags(watch), 0);
}

struct DropCase {
  const char* name;
  bool handler;
  bool accepts;
};

class DropTarget : public Drag, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropTarget, TheDragOverHandlerDecidesAndTheDropHandlerActsAfterTheDrop) {
  const DropCase c = GetParam();
  TestMediator otherMed;
  otherMed.Add(nullptr, "x");
  auto* target = new TVedavoGrid(form.get());
  target->setGeometry(0, 0, 400, 300);
  target->SetMediator(&otherMed);
  target->show();
  std::vector<QObject*> asked;
  std::vector<QPoint> dropped;
  if (c.handler)
    target->SetOnDragOver([&](TVedavoGrid* sender, QObject* source, QPoint) {
      EXPECT_EQ(sender, target);
      asked.push_back(source);
      return c.accepts;
    });
  target->OnDragDrop = [&](TVedavoGrid* sender, QObject*, QPoint pos) {
    EXPECT_EQ(sender, target);
    dropped.push_back(pos);
  };
  EXPECT_EQ(target->viewport()->acceptDrops(), c.handler);

  QMimeData mime;
  mime.setData(TVedavoGrid::DragMimeType(), QByteArray());
  const QPoint at(30, 40);
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target->viewport(), &enter);
  QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target->viewport(), &move);
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target->viewport(), &drop);
  const bool taken = c.handler && c.accepts;
  EXPECT_EQ(enter.isAccepted(), taken);
  EXPECT_EQ(move.isAccepted(), taken);
  EXPECT_EQ(drop.isAccepted(), taken);
  if (taken) EXPECT_EQ(drop.dropAction(), Qt::CopyAction) << "the grid never moves rows itself";
  // Asked at the enter (the platform sends the rest only to a target that took the enter).
  EXPECT_EQ(asked.empty(), !c.handler);
  if (taken) EXPECT_EQ(asked.size(), 3u);
  EXPECT_TRUE(dropped.empty()) << "the drop handler waits until the drag is over";
  QApplication::processEvents();
  ASSERT_EQ(dropped.size(), taken ? 1u : 0u);
  if (taken) EXPECT_EQ(dropped[0], at);
  EXPECT_EQ(otherMed.trace.size(), 0u) << "no cell was written by the drop";
}

INSTANTIATE_TEST_SUITE_P(Cases, DropTarget,
                         ::testing::Values(DropCase{"NoHandler", false, false}, DropCase{"Refused", true, false},
                                           DropCase{"Taken", true, true}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
