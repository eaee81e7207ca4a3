// Column order lists: records and their visible sub-list, the users list's edit marks, the stored
// value in the settings file and the exchange with the users tree grid.
#include "TestMediator.h"
#include "VelmSortedGrid.h"
#include "common/ColumnOrder.h"
#include "common/VelmIni.h"
#include "common/VelmTypes.h"

#include <QTemporaryDir>

#include "ScopedEnv.h"

using namespace gridtest;
using VelmGrid::TColumnSorting;

namespace {

// Checks column lists along the paths their data takes: to text in the settings file and back, to
// the users tree grid and back, and through the frame where columns are ordered and checked. Lists
// are filled with AddColumn, sent along one path and compared at the far end. The visible columns
// form a second list beside the records, so tests that move records call RefreshVisibleItems
// before they rely on its order. This fixture gives each test its own settings directory and a
// grid whose object name is part of the key that get and put use.
class ColumnOrderState : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  std::optional<ScopedEnv> env;
  std::unique_ptr<QWidget> form = std::make_unique<QWidget>();
  // The form is the parent and deletes the grid, so the raw pointer needs no delete.
  VelmGrid::TVelmStringGrid* grid = new VelmGrid::TVelmStringGrid(form.get());
  void SetUp() override {
    // The settings path must be redirected before a test reads or writes a value, otherwise the
    // tests would share the user's own settings.
    env.emplace("XDG_CONFIG_HOME", dir.filePath("config").toStdString());
    grid->setObjectName("sgUsers");
  }
  void TearDown() override { env.reset(); }
  static QString get() { return SafeReadStringSetting("QWidget", "sgUsers_ColumnOrder"); }
  static void put(const QString& v) { SafeWriteStringSetting("QWidget", "sgUsers_ColumnOrder", v); }
};

TEST_F(ColumnOrderState, StoredValueHasFourItemsPerColumn) {
  TColList list(true);
  list.AddColumn("Phone", true, NullDB_ID);
  list.GetCol(0)->Width = 80;
  list.GetCol(0)->SortOrder = TColumnSorting::csAsc;
  list.AddColumn("Last Name", true, NullDB_ID);
  list.GetCol(1)->Width = 120;
  // The ID is wider than 32 bits: cut to its low half it would become 2, and the IsEqual check
  // after reading would fail.
  const DB_ID id = Int64ToDB_ID(0x100000002LL);
  list.AddColumn("custom", false, id);
  list.GetCol(2)->Width = 50;
  WriteOrderedVelmGridState(grid, list, false);
  // Each column gives name, state, sort order and width. Phone is visible, ascending and 80 wide,
  // hence 1,1,80. The hidden custom column stores its ID in place of the name and has state 2,
  // which lets the reader tell it from a plain hidden column, stored as 0.
  EXPECT_EQ(get(), QString("\"Phone\",1,1,80,\"Last Name\",1,0,120,%1,2,0,50").arg(DB_IDToStr(id)));

  TUserColumnOrderList users;
  ReadOrderedVelmGridState(grid, users);
  ASSERT_EQ(users.Count(), 3);
  EXPECT_EQ(users.ColumnRecs(1)->Name, "Last Name");
  EXPECT_EQ(users.ColumnRecs(0)->SortOrder, TColumnSorting::csAsc);
  EXPECT_EQ(users.ColumnRecs(0)->RecType, TUserColRecType::ucrtManProp);
  EXPECT_EQ(users.ColumnRecs(2)->RecType, TUserColRecType::ucrtCustProp);
  EXPECT_TRUE(IsEqual(users.ColumnRecs(2)->PropertyID, id));
  EXPECT_FALSE(users.ColumnRecs(2)->Visible());
  EXPECT_EQ(users.VisibleColCount(), 2);
}

TEST_F(ColumnOrderState, DamagedValueKeepsRecordsBeforeTheDamage) {
  struct Case {
    // Reading stops at the first bad item. A record whose state was read stays and keeps the
    // default width of 100, while a bad state, as in "A",x, adds no record at all.
    QString stored;
    int count;
    int lastWidth;
  } cases[] = {{"\"A\",1,0,70,\"B\",0", 2, 100}, {"", 0, 0}, {"\"A\",x,0,70", 0, 0}, {"\"A\",1,0,70,\"B\",1,2,w", 2, 100},
               {"\"a \"\"q\"\", b\",1,0,9", 1, 9}};
  for (const auto& c : cases) {
    put(c.stored);
    TColList list(true);
    ReadOrderedComponentState(grid, list);
    ASSERT_EQ(list.Count(), c.count) << c.stored.toStdString();
    // With no records the index would be -1, for which GetCol returns null, so the width is only
    // looked at when a record exists.
    if (c.count) {
      EXPECT_EQ(list.GetCol(c.count - 1)->Width, c.lastWidth) << c.stored.toStdString();
    }
  }
  TColList list(true);
  // A name with both quotes and a comma must survive the round trip, since the comma also
  // separates items and the quotes also enclose names.
  list.AddColumn("a \"q\", b", true, NullDB_ID);
  QString text;
  GetPropertiesAsString(text, list, nullptr, false);
  put(text);
  TColList back(true);
  ReadOrderedComponentState(grid, back);
  ASSERT_EQ(back.Count(), 1);
  EXPECT_EQ(back.GetCol(0)->Name, "a \"q\", b");
}

TEST_F(ColumnOrderState, TakeFromGridUsesTheGridColumns) {
  for (int i = 0; i < 2; ++i) {
    auto* c = grid->Columns()->Add();
    c->SetName(QString("c%1").arg(i));
    c->SetWidth(40 + i);
  }
  grid->Columns()->Items(1)->SetSortOrder(TColumnSorting::csDsc);
  TColList list(true);
  list.AddColumn("x", true, NullDB_ID);
  list.AddColumn("y", false, NullDB_ID);
  // With true as the last argument, widths and sort orders come from the grid columns by position:
  // x gets 40 from c0, and y gets 41 and descending (2) from c1. Names and visibility still come
  // from the list.
  WriteOrderedVelmGridState(grid, list, true);
  EXPECT_EQ(get(), "\"x\",1,0,40,\"y\",0,2,41");
  EXPECT_EQ(SafeReadStringSetting("QWidget", "sgUsers_ColumnSortSequence"), "1");
}

TEST(ColumnOrderList, VisibleSubListFollowsRecords) {
  TColList list(true);
  list.AddColumn("a", true, NullDB_ID);
  list.AddColumn("b", false, NullDB_ID);
  list.AddColumn("c", true, NullDB_ID);
  EXPECT_EQ(list.VisibleColCount(), 2);
  // A record made visible joins the end of the visible list, not its place among the records: the
  // order is now a, c, b.
  list.GetCol(1)->SetVisible(true);
  EXPECT_EQ(list.VisibleCols(2)->Name, "b");
  list.GetCol(0)->SetVisible(false);
  EXPECT_EQ(list.VisibleCols(0)->Name, "c");
  // The records become c, a, b. The refresh rebuilds the visible list in record order, skipping
  // the hidden a, which gives c, b.
  list.Move(2, 0);
  list.RefreshVisibleItems();
  EXPECT_EQ(list.VisibleCols(0)->Name, "c");
  // An index of -1, which IndexByName returns for an unknown name, gives null, while an index past
  // the end throws.
  EXPECT_EQ(list.GetCol(-1), nullptr);
  EXPECT_THROW(list.GetCol(7), std::out_of_range);
  EXPECT_EQ(list.IndexByName("C"), -1);  // exact name
  EXPECT_EQ(list.IndexByName("c"), 0);
  list.SetRecVisibleByName("a", true);
  EXPECT_TRUE(list.GetRecVisibleByName("a"));
  EXPECT_FALSE(list.GetRecVisibleByName("zz"));
  list.Delete(0);
  EXPECT_EQ(list.Count(), 2);
}

TEST(ColumnOrderList, UserListEditMarks) {
  TUserColumnOrderList list;
  list.AddColumn("First", true, NullDB_ID);
  list.AddColumn("Second", true, NullDB_ID);
  list.AddColumn("New", true, NullDB_ID);
  // A new record in this list type starts 50 wide, unlike the 100 seen for TColList above.
  EXPECT_EQ(list.ColumnRecs(0)->Width, 50);
  list.ColumnRecs(0)->OldName = "Orig";
  list.ColumnRecs(0)->Name = "Renamed";
  list.ColumnRecs(1)->Deleted = true;
  list.ColumnRecs(2)->Added = true;
  TUserColumnOrderList copy;
  // The copy is taken while all marks are set, so undoing the edits on one list and accepting them
  // on the other start from the same state. The copy has its own records: restoring names in the
  // first list leaves it unchanged.
  list.Clone(&copy);
  list.RestoreDeleted();
  EXPECT_EQ(list.ColumnRecs(0)->Name, "Orig");
  EXPECT_FALSE(list.ColumnRecs(1)->Deleted);
  list.DeleteAdded();
  EXPECT_EQ(list.Count(), 2);
  // Accepting the edits drops the deleted Second, keeps the new name and clears the marks, leaving
  // Renamed and New.
  copy.CleanUp();
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.ColumnRecs(0)->Name, "Renamed");
  EXPECT_TRUE(copy.ColumnRecs(0)->OldName.isEmpty());
  EXPECT_FALSE(copy.ColumnRecs(1)->Added);
  // This lookup ignores case, unlike IndexByName, and only matches records of the given type.
  EXPECT_EQ(copy.GetIndexByName("renamed", TUserColRecType::ucrtManProp), 0);
  EXPECT_EQ(copy.GetIndexByName("renamed", TUserColRecType::ucrtCustProp), -1);
  EXPECT_EQ(copy.LocateColRec(copy.ColumnRecs(1)), 1);
}

// Adds nothing of its own; the mediator, form and grid come from GridFixture.
class UsersGrid : public GridFixture {};

TEST_F(UsersGrid, WidthsAndSortPositionsFollowTheListOrder) {
  for (int i = 0; i < 4; ++i) med.Add(nullptr, QString("r%1").arg(i), i);
  grid->SetMediator(&med);
  auto* extra = new TVedavoGridColumn(form.get());
  extra->SetGrid(grid);
  extra->SetTag(3);
  ASSERT_EQ(grid->Columns()->Count(), 4);
  TUserColumnOrderList list;
  const TColumnSorting orders[] = {TColumnSorting::csNone, TColumnSorting::csDsc, TColumnSorting::csAsc};
  for (int k = 0; k < 3; ++k) {
    list.AddColumn(QString("c%1").arg(k), true, NullDB_ID);
    list.ColumnRecs(k)->SortOrder = orders[k];
    list.ColumnRecs(k)->Width = 60 + k;
  }
  list.SetUsersGridWidthSort(grid);
  // Record k belongs to grid column k + 1. Sort positions count only the sorted records, in list
  // order: c0 is unsorted and gets -1, c1 gets 0 and c2 gets 1.
  EXPECT_EQ(grid->Columns()->AllItems(1)->SortOrder, -1);
  EXPECT_EQ(grid->Columns()->AllItems(2)->SortOrder, 0);
  EXPECT_TRUE(grid->Columns()->AllItems(2)->SortDescending);
  EXPECT_EQ(grid->Columns()->AllItems(3)->SortOrder, 1);
  EXPECT_FALSE(grid->Columns()->AllItems(3)->SortDescending);
  EXPECT_EQ(grid->Columns()->AllItems(3)->Width(), 62);
  grid->Columns()->AllItems(1)->SetWidth(99);
  grid->Columns()->AllItems(3)->SortOrder = -1;
  // The way back turns a position of -1 into csNone, while the untouched column 2 still reads as
  // descending.
  list.GetUsersGridWidthSort(grid);
  EXPECT_EQ(list.ColumnRecs(0)->Width, 99);
  EXPECT_EQ(list.ColumnRecs(2)->SortOrder, TColumnSorting::csNone);
  EXPECT_EQ(list.ColumnRecs(1)->SortOrder, TColumnSorting::csDsc);
}

}  // namespace

#include "FrameColumns.h"

#include <QAction>
#include <QHeaderView>
#include <QLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QTest>

namespace {

// Left-most column of the row's rectangle, right of `from`, holding a pixel of the text colour.
int FirstTextPixel(QListWidget* list, int row, int from) {
  const QImage img = list->viewport()->grab().toImage();
  const QRect r = list->visualItemRect(list->item(row));
  const QColor text = list->palette().color(QPalette::Text);
  // Going through x in the outer loop makes the first hit the left-most one, whichever pixel row
  // it is in.
  for (int x = from; x < r.right(); ++x)
    for (int y = r.top(); y <= r.bottom(); ++y) {
      const QColor c = img.pixelColor(x, y);
      if (std::abs(c.lightness() - text.lightness()) < 60) return x;
    }
  return -1;
}

// Names stand under the header's name section: dragging the border between the sections moves them.
TEST(FrameColumns, NamesAreDrawnFromTheNameSection) {
  TColList list(true);
  for (const char* n : {"Wwww", "Mmmm"}) list.AddColumn(n, true, NullDB_ID);
  TFrameColumns frame;
  frame.resize(260, 200);
  frame.SetColList(&list);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  QWidget* hv = frame.Header->viewport();
  const int border = frame.Header->sectionSize(0) - 1;
  QTest::mousePress(hv, Qt::LeftButton, {}, QPoint(border, 5));
  // The event is built by hand so that it reports the left button as held; a header view gives up
  // a drag when a move arrives with no button down.
  QMouseEvent move(QEvent::MouseMove, QPointF(90, 5), hv->mapToGlobal(QPointF(90, 5)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(hv, &move);
  QTest::mouseRelease(hv, Qt::LeftButton, {}, QPoint(90, 5));
  ASSERT_GT(frame.Header->sectionSize(0), 60);
  // Both positions are mapped to the frame and subtracted, which gives the section's left edge in
  // the list viewport's coordinates, the ones FirstTextPixel returns.
  const int nameLeft = hv->mapTo(&frame, QPoint(frame.Header->sectionViewportPosition(1), 0)).x() -
                       frame.lbColumns->viewport()->mapTo(&frame, QPoint(0, 0)).x();
  for (int row : {0, 1}) {
    // The scan starts at 24 to pass the check box, whose dark pixels would count as text.
    const int x = FirstTextPixel(frame.lbColumns, row, 24);
    EXPECT_GE(x, nameLeft) << row;
    EXPECT_LT(x, nameLeft + 8) << row;
  }
  // Clicks on the header: the name section sorts by name, the check section flips every check.
  QTest::mouseClick(hv, Qt::LeftButton, {}, QPoint(frame.Header->sectionViewportPosition(1) + 30, 5));
  EXPECT_EQ(frame.lbColumns->item(0)->text(), "Mmmm");
  QTest::mouseClick(hv, Qt::LeftButton, {}, QPoint(30, 5));
  EXPECT_FALSE(frame.IsAnyColumnVisible());
}

// Every user of the frame gets the header: a blank check section, a "Name" section, and a height
// of its own however tall the frame is.
TEST(FrameColumns, HeaderHasCheckAndNameSectionsAndKeepsItsHeight) {
  TFrameColumns frame;
  const QAbstractItemModel* model = frame.Header->model();
  EXPECT_EQ(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QString());
  EXPECT_EQ(model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Name"));
  for (int height : {120, 600}) {
    frame.resize(220, height);
    // The frame is not shown, so the layout has to be run by hand before sizes are read.
    frame.layout()->activate();
    EXPECT_EQ(frame.Header->height(), frame.Header->sizeHint().height()) << height;
    // QRect's bottom is the last row inside the rectangle, so + 1 means the list starts right
    // below the header.
    EXPECT_EQ(frame.lbColumns->geometry().top(), frame.Header->geometry().bottom() + 1) << height;
  }
}

TEST(FrameColumns, CheckHeaderMoveAndSave) {
  TColList list(true);
  for (const char* n : {"charlie", "Alpha", "bravo"}) list.AddColumn(n, true, NullDB_ID);
  TFrameColumns frame;
  frame.SetColList(&list);
  EXPECT_EQ(frame.lbColumns->count(), 3);
  frame.HeaderClicked(0);
  EXPECT_FALSE(frame.IsAnyColumnVisible());
  frame.HeaderClicked(0);
  EXPECT_TRUE(frame.IsAnyColumnVisible());
  EXPECT_EQ(frame.lbColumns->currentRow(), 0);
  EXPECT_FALSE(frame.aMoveUp->isEnabled());
  EXPECT_TRUE(frame.aMoveDown->isEnabled());
  frame.HeaderClicked(1);  // sorted by name, the selected record stays selected
  EXPECT_EQ(frame.lbColumns->item(0)->text(), "Alpha");
  EXPECT_EQ(frame.lbColumns->currentItem()->text(), "charlie");
  // Sorting gave Alpha, bravo, charlie; moving the selected charlie up one row gives Alpha,
  // charlie, bravo, the order saved below.
  frame.aMoveUp->trigger();
  EXPECT_EQ(frame.lbColumns->item(1)->text(), "charlie");
  frame.lbColumns->item(0)->setCheckState(Qt::Unchecked);
  frame.SaveFrame();
  EXPECT_EQ(list.GetCol(0)->Name, "Alpha");
  EXPECT_EQ(list.GetCol(1)->Name, "charlie");
  EXPECT_EQ(list.GetCol(2)->Name, "bravo");
  EXPECT_FALSE(list.GetCol(0)->Visible());
  EXPECT_TRUE(list.OwnsObjects());
  list.RefreshVisibleItems();
  EXPECT_EQ(list.VisibleCols(0)->Name, "charlie");
}

TEST(FrameColumns, SavedOrderKeepsEveryVisibleColumnOnce) {
  TColList list(true);
  for (const char* n : {"A", "B"}) list.AddColumn(n, true, NullDB_ID);
  TFrameColumns frame;
  frame.SetColList(&list);
  frame.lbColumns->setCurrentRow(1);
  frame.aMoveUp->trigger();
  frame.SaveFrame();
  EXPECT_EQ(list.GetCol(0)->Name, "B");
  EXPECT_EQ(list.GetCol(1)->Name, "A");
  // Looked at before the refresh: saving itself must leave two different records in the visible
  // list, not one of them twice.
  ASSERT_EQ(list.VisibleColCount(), 2);
  EXPECT_NE(list.VisibleCols(0), list.VisibleCols(1));
  list.RefreshVisibleItems();
  EXPECT_EQ(list.VisibleCols(0)->Name, "B");
  EXPECT_EQ(list.VisibleCols(1)->Name, "A");
}

}  // namespace
