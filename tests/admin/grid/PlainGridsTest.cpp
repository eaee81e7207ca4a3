// Plain table and tree grids refilled row by row keep the cell and rows the user picked with the
// mouse.
#include "PlainGrids.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTest>

#include <set>

using namespace VelmGrid;

namespace {

QStringList Names(std::initializer_list<const char*> names) {
  QStringList out;
  for (const char* n : names) out << QString::fromLatin1(n);
  return out;
}

// Emptying the rows before refilling also throws away the table's current index and selection,
// which the first test counts on when it expects -1 while the guard is still alive. The table
// takes ownership of the items, so the next refill deletes them.
void Fill(QTableWidget& g, const QStringList& names) {
  g.clear();
  g.setRowCount(0);
  g.setColumnCount(2);
  g.setRowCount(int(names.size()));
  for (int r = 0; r < names.size(); ++r) {
    g.setItem(r, 0, new QTableWidgetItem(names[r]));
    g.setItem(r, 1, new QTableWidgetItem(QStringLiteral("x")));
  }
}

// The rectangle is in viewport coordinates, so the event goes to the viewport. The row has to be
// scrolled into view and laid out, otherwise the click lands outside the cell.
void Click(QTableWidget& g, int row, int col, Qt::KeyboardModifiers mods = {}) {
  QTest::mouseClick(g.viewport(), Qt::LeftButton, mods, g.visualRect(g.model()->index(row, col)).center());
}

std::set<int> SelectedRows(const QTableWidget& g) {
  std::set<int> rows;
  for (const QModelIndex& i : g.selectionModel()->selectedRows()) rows.insert(i.row());
  return rows;
}

}  // namespace

// In each case the user clicks row 2, "c". With a key the row is looked up again: in c, a, b, d it
// is found at 0. Without one its place, 2, is kept. If the key has gone, the place decides as
// well, so a, b, d gives 2, now "d". A place past the end falls back to the last row, so a single
// row gives 0.
TEST(KeepGridPosition, TheCurrentRowFollowsItsKeyOrKeepsItsPlace) {
  const QStringList before = Names({"a", "b", "c", "d"});
  const struct {
    const char* name;
    QStringList after;
    bool keyed;
    int row;  // current row after the refill, -1 for none
  } cases[] = {
      {"same rows", before, false, 2},
      {"row moved, by key", Names({"c", "a", "b", "d"}), true, 0},
      {"row moved, no key", Names({"c", "a", "b", "d"}), false, 2},
      {"row gone, by key", Names({"a", "b", "d"}), true, 2},
      {"fewer rows", Names({"a"}), true, 0},
      {"no rows", QStringList(), true, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTableWidget g;
    g.setSelectionBehavior(QAbstractItemView::SelectRows);
    g.resize(300, 200);
    Fill(g, before);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    // Column 1 rather than 0, so the later check on the column cannot pass merely because the grid
    // fell back to its first column.
    Click(g, 2, 1);
    ASSERT_EQ(g.currentRow(), 2);
    {
      // The position is taken on construction and put back on destruction. The guard therefore
      // needs a name and a block of its own, and the result can be checked only after that block
      // ends.
      const TKeepGridPosition keep(&g, c.keyed ? TKeepGridPosition::TRowKey([&g](int r) {
        return g.item(r, 0) ? g.item(r, 0)->text() : QString();
      })
                                               : TKeepGridPosition::TRowKey());
      Fill(g, c.after);
      EXPECT_EQ(g.currentRow(), -1);  // a refill loses it by itself
    }
    EXPECT_EQ(g.currentRow(), c.row);
    if (c.row >= 0) {
      EXPECT_EQ(g.currentColumn(), 1);
      EXPECT_EQ(SelectedRows(g), std::set<int>{c.row});
    }
  }
}

TEST(KeepGridPosition, ARangeOfSelectedRowsStaysSelected) {
  QTableWidget g;
  g.setSelectionBehavior(QAbstractItemView::SelectRows);
  g.setSelectionMode(QAbstractItemView::ExtendedSelection);
  g.resize(300, 200);
  Fill(g, Names({"a", "b", "c", "d", "e"}));
  g.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
  Click(g, 1, 0);
  Click(g, 3, 0, Qt::ShiftModifier);
  ASSERT_EQ(SelectedRows(g), (std::set<int>{1, 2, 3}));
  {
    const TKeepGridPosition keep(&g);
    Fill(g, Names({"a", "b", "c", "d", "e"}));
  }
  EXPECT_EQ(SelectedRows(g), (std::set<int>{1, 2, 3}));
  EXPECT_EQ(g.currentRow(), 3);
}

TEST(KeepGridPosition, TheScrollPositionStaysWhileTheCurrentRowIsShown) {
  QTableWidget g;
  g.resize(300, 120);
  QStringList many;
  for (int i = 0; i < 60; ++i) many << QString::number(i);
  Fill(g, many);
  g.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
  g.verticalScrollBar()->setValue(20);
  // The top row is read back from the grid, so nothing depends on how a scroll bar value maps to
  // rows. The row below it is clicked because it is fully in view and the click itself causes no
  // scrolling.
  const int top = g.rowAt(0);
  Click(g, top + 1, 0);
  {
    const TKeepGridPosition keep(&g);
    Fill(g, many);
  }
  EXPECT_EQ(g.rowAt(0), top);
  EXPECT_EQ(g.currentRow(), top + 1);
}

TEST(KeepGridPosition, AChildRowStaysUnderItsParentInATree) {
  QTreeWidget t;
  t.resize(300, 300);
  auto fill = [&t](const QStringList& tops) {
    t.clear();
    for (const QString& name : tops) {
      auto* top = new QTreeWidgetItem(&t, {name});
      for (int c = 0; c < 3; ++c) new QTreeWidgetItem(top, {name + QString::number(c)});
      top->setExpanded(true);
    }
  };
  fill(Names({"a", "b"}));
  t.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&t));
  QTreeWidgetItem* b1 = t.topLevelItem(1)->child(1);
  QTest::mouseClick(t.viewport(), Qt::LeftButton, {}, t.visualItemRect(b1).center());
  ASSERT_EQ(t.currentItem(), b1);
  {
    const TKeepGridPosition keep(&t, [&t](int r) { return t.topLevelItem(r) ? t.topLevelItem(r)->text(0) : QString(); });
    // Refilling deletes the item b1 points to, so the checks afterwards go by text. The new first
    // row moves "b" from top-level row 1 to 2; the key finds the parent there, and the child is
    // found beneath it.
    fill(Names({"new", "a", "b"}));
  }
  ASSERT_TRUE(t.currentItem());
  EXPECT_EQ(t.currentItem()->text(0), QStringLiteral("b1"));
  EXPECT_EQ(t.selectedItems(), QList<QTreeWidgetItem*>{t.currentItem()});
}
