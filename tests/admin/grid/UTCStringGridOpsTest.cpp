// The UI-test wrappers' operations on the string grids: the typed string grid's columns by name,
// finding rows and writing cells through its edit handlers; the plain string grid; the draw
// grid's texts from its edit-text handler; and the extended combo box's text.
#include "DrawGrids.h"
#include "common/AdminGlyphs.h"
#include "PatchedControls.h"
#include "VelmSortedGrid.h"
#include "utc/UTCWrapper.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace VelmGrid;

namespace {

// The request is a member so that it lives as long as the wrapper pointing to it; the destructor
// takes the pointer back first. The two texts are stored in the local 8-bit encoding, and the
// tests here use plain ASCII.
struct Wrapper : TUTCGenericWrapper {
  TUTCRequest request;
  explicit Wrapper(const QString& p2, const QString& p3 = QString()) {
    request.p2 = p2.toLocal8Bit();
    request.p3 = p3.toLocal8Bit();
    SetParams(&request);
  }
  ~Wrapper() override { SetParams(nullptr); }
};

struct TypedGrid : ::testing::Test {
  std::unique_ptr<TVelmStringGrid> grid = std::make_unique<TVelmStringGrid>();
  void SetUp() override {
    for (const char* name : {"Name", "Hidden", "Ext"}) grid->Columns()->Add()->SetName(QLatin1String(name));
    // With the middle column hidden, Ext becomes the second shown column. Column 1 in the rows
    // below therefore means Ext, and Hidden has no number by which it could be addressed.
    grid->Columns()->ColumnByName(QStringLiteral("Hidden"))->SetVisible(false);
    const QStringList rows[] = {{"ann", "100"}, {"bob", "200"}, {"ann", "300"}, {"Ann", "400"}};
    grid->SetRowCount(4);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 2; ++c) grid->SetCell(c, r, rows[r][c]);
    // Starting from row 1 makes a move to row 0 or 2 visible, and a failed search can be seen to
    // leave the row alone.
    grid->SetRow(1);
  }
};

}  // namespace

TEST_F(TypedGrid, ColumnsByNameAmongTheVisibleOnes) {
  EXPECT_EQ(TUTCGenericWrapper::GetVelmColIndByName(grid.get(), "Name"), 0);
  EXPECT_EQ(TUTCGenericWrapper::GetVelmColIndByName(grid.get(), "Ext"), 1);
  EXPECT_EQ(TUTCGenericWrapper::GetVelmColIndByName(grid.get(), "Hidden"), -1);
  EXPECT_EQ(TUTCGenericWrapper::GetVelmColIndByName(grid.get(), "name"), -1);  // exact
}

TEST_F(TypedGrid, FindByNameLeavesTheLastMatchAndFindInColumnTheFirst) {
  struct Case {
    const char* column;
    const char* text;
    bool found;
    int row;  // current row afterwards
  } cases[] = {
      {"Name", "ann", true, 2},     // the last of two matches; "Ann" differs in case
      {"Ext", "200", true, 1},
      {"Name", "carl", false, 1},   // nothing moves
      {"Hidden", "", false, 1},     // not shown: not addressable
      {"Nope", "ann", false, 1},
  };
  for (const Case& c : cases) {
    // Every case starts from the same row, so the expected row does not depend on the case before
    // it.
    grid->SetRow(1);
    Wrapper w(QLatin1String(c.column), QLatin1String(c.text));
    EXPECT_EQ(w.FindInVelmStringGrid(grid.get()), c.found) << c.column << " " << c.text;
    EXPECT_EQ(grid->Row(), c.row) << c.column << " " << c.text;
  }
  grid->SetRow(3);
  Wrapper w(QString(), QStringLiteral("ann"));
  EXPECT_TRUE(w.FindInVelmStringGridCol(grid.get(), 0));
  // The same text in the same column ends on row 0 here, whereas the search by name above ends on
  // row 2.
  EXPECT_EQ(grid->Row(), 0);
  // Only columns 0 and 1 are shown; a number beyond them answers false.
  EXPECT_FALSE(w.FindInVelmStringGridCol(grid.get(), 5));
}

TEST_F(TypedGrid, FillRunsTheEditHandlersBeforeWritingTheCell) {
  QStringList calls;
  // The value comes by reference and the handler runs before the write, so its trimming turns "
  // 301 " into the "301" found in the cell.
  grid->OnSetEditTextK = [&](QObject*, int col, int row, QString& value) {
    calls << QStringLiteral("edit %1 %2 %3").arg(col).arg(row).arg(value);
    value = value.trimmed();
  };
  // This handler gets a constant value: it is told of the choice but cannot change it.
  grid->OnComboBoxCloseUp = [&](QObject*, int col, int row, const QString& value) {
    calls << QStringLiteral("combo %1 %2 %3").arg(col).arg(row).arg(value);
  };
  // The last argument picks the handler: false runs the edit-text one, true the combo box one,
  // never both.
  EXPECT_TRUE(TUTCGenericWrapper::FillVelmStringGrid(grid.get(), 1, 2, QStringLiteral(" 301 "), false));
  EXPECT_EQ(grid->Cells(1, 2), "301");  // the handler's change is kept
  EXPECT_TRUE(TUTCGenericWrapper::FillVelmStringGrid(grid.get(), 0, 3, QStringLiteral("dora"), true));
  EXPECT_EQ(grid->Cells(0, 3), "dora");
  // The double blank is intended, since the first entry is logged before the handler trims the
  // text.
  EXPECT_EQ(calls, (QStringList{"edit 1 2  301 ", "combo 0 3 dora"}));
  // Each pair is just outside the grid on one side: two columns are shown and there are four rows,
  // so 2 and 4 are the first invalid numbers.
  for (auto [col, row] : {std::pair{-1, 0}, {0, -1}, {2, 0}, {0, 4}})
    EXPECT_FALSE(TUTCGenericWrapper::FillVelmStringGrid(grid.get(), col, row, QStringLiteral("x"), false)) << col << row;
  // Still two entries, so the bounds are checked before a handler is called.
  EXPECT_EQ(calls.size(), 2);
}

TEST(UTCStringGrid, FindByColumnNumber) {
  TStringGrid grid;
  grid.SetColCount(2);
  grid.SetRowCount(4);
  // Row 0 holds the headings, which leaves rows 1 to 3 for data.
  grid.SetFixedRows(1);
  const char* cells[4][2] = {{"Name", "No"}, {"ann", "1"}, {"bob", "2"}, {"ann", "3"}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 2; ++c) grid.SetCells(c, r, QLatin1String(cells[r][c]));
  {
    Wrapper w("0", "ann");
    EXPECT_TRUE(w.FindInStringGrid(&grid));
    // "ann" stands in rows 1 and 3, and the last match stays current.
    EXPECT_EQ(grid.Row(), 3);
  }
  {
    Wrapper w("1", "2");
    EXPECT_TRUE(w.FindInStringGrid(&grid));
    EXPECT_EQ(grid.Row(), 2);
  }
  // One number past the last column and one below the first; both are answered with false, unlike
  // text that is no number, which throws.
  for (const char* col : {"2", "-1"}) {
    Wrapper w(QLatin1String(col), "ann");
    EXPECT_FALSE(w.FindInStringGrid(&grid)) << col;
  }
  Wrapper w("first", "ann");
  EXPECT_THROW(w.FindInStringGrid(&grid), std::invalid_argument);
}

TEST(UTCDrawGrid, TextsComeFromTheEditTextHandlerForDataRowsOnly) {
  TCustomDrawGrid grid;
  grid.SetColCount(2);
  grid.SetRowCount(4);
  Wrapper w(QString(), QStringLiteral("row 2"));
  EXPECT_FALSE(w.FindInDrawGrid(&grid, 1));  // no handler
  EXPECT_EQ(TUTCGenericWrapper::GetFromDrawGrid(&grid, 1), QString());
  QList<int> asked;
  grid.OnGetEditText = [&](QObject*, int col, int row, QString& value) {
    asked << row;
    // Multiplying by the column exposes a wrong one: column 1 gives "row 2" for row 2, but column
    // 0 would give "row 0" everywhere.
    value = QStringLiteral("row %1").arg(row * col);
  };
  EXPECT_TRUE(w.FindInDrawGrid(&grid, 1));
  EXPECT_EQ(grid.Row(), 2);
  // The search stops at its first match, so row 3 is not asked for.
  EXPECT_EQ(asked, (QList<int>{1, 2}));  // never the header row
  // Reads the current row, which the search above has set to 2.
  EXPECT_EQ(TUTCGenericWrapper::GetFromDrawGrid(&grid, 1), QStringLiteral("row 2"));
  asked.clear();
  Wrapper none(QString(), QStringLiteral("row 9"));
  EXPECT_FALSE(none.FindInDrawGrid(&grid, 1));
  EXPECT_EQ(asked, (QList<int>{1, 2, 3}));  // and never past the last
}

TEST(UTCComboBoxEx, TheAnswerComparesTheFoundAndSelectedIndexes) {
  TPatchedComboBoxEx combo;
  combo.addItems({"Alpha", "Beta"});
  combo.setCurrentIndex(0);
  EXPECT_TRUE(TUTCGenericWrapper::SetText(&combo, QStringLiteral("beta")));  // found without regard to case
  EXPECT_EQ(combo.currentIndex(), 1);
  // The search gives -1 and the selection becomes -1, so the two agree and the answer is true. It
  // does not mean that an item was chosen.
  EXPECT_TRUE(TUTCGenericWrapper::SetText(&combo, QStringLiteral("Gamma")));  // no item: none selected
  EXPECT_EQ(combo.currentIndex(), -1);
}
