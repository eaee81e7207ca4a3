// Column widths, visibility and sorting of the tree grid kept in the settings file.
#include "TestMediator.h"
#include "common/VelmIni.h"

#include <QFile>
#include <QTemporaryDir>
#include "ScopedEnv.h"

using namespace gridtest;

namespace {

// Runs the functions that save and read column widths, visibility and sorting against a settings
// file below a temporary directory. The tests set column properties and check the stored strings,
// or store strings of their own, read them and check the columns. Values are comma lists with one
// item per column, in column order. SetUp redirects XDG_CONFIG_HOME before a test touches the
// settings, so each test starts without stored values.
class GridState : public GridFixture {
 protected:
  QTemporaryDir dir;
  std::optional<ScopedEnv> env;
  void SetUp() override {
    GridFixture::SetUp();
    ASSERT_TRUE(dir.isValid());
    env.emplace("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toStdString());
    // The object name becomes the prefix of the width and visibility keys, as in
    // "frmUsers.Grid_ColumnWidths"; the sort keys carry no such prefix.
    form->setObjectName(QStringLiteral("frmUsers"));
    auto* p = med.Add(nullptr, "pear", 3);
    med.Add(p, "zeta", 1);
    // Apple and banana share the number 2, so a sort by number needs a second column to decide
    // between them.
    med.Add(nullptr, "Apple", 2);
    med.Add(nullptr, "banana", 2);
    med.Add(nullptr, "cherry", 1);
    for (int i = 0; i < 3; ++i) col(i)->SetSortable(true);
    grid->SetMediator(&med);
  }
  void TearDown() override { env.reset(); }
  TVedavoGridColumn* col(int i) { return grid->Columns()->AllItems(i); }
  // Settings of the form's section.
  static QString get(const QString& key) { return SafeReadStringSetting(QStringLiteral("QWidget"), key); }
  static void put(const QString& key, const QString& value) { SafeWriteStringSetting(QStringLiteral("QWidget"), key, value); }
};

TEST_F(GridState, SaveWritesTheKeysAndReadRestoresAndSorts) {
  col(0)->SetWidth(120);
  col(2)->SetWidth(80);
  // SortOrder is the column's place in the sort sequence: column 1 sorts first, column 0 breaks
  // ties, and -1 means the column takes no part.
  col(1)->SortOrder = 0;
  col(0)->SortOrder = 1;
  col(0)->SortDescending = true;
  col(0)->SortCaseSensitive = true;
  col(1)->SortCaseSensitive = true;
  SaveGridState(grid);
  EXPECT_EQ(get("frmUsers.Grid_ColumnWidths"), "120,100,80");
  EXPECT_EQ(get("Grid_ColumnSort"), "1,0,-1");
  // An item is 10 for case sensitive plus 1 for descending: column 0 has both (11), column 1 only
  // the first (10), column 2 neither (0).
  EXPECT_EQ(get("Grid_ColumnSortParams"), "11,10,0");

  // Overwrites what was saved, so the values checked below can only have come from the file.
  for (int i = 0; i < 3; ++i) {
    col(i)->SetWidth(50);
    col(i)->SortOrder = -1;
    col(i)->SortDescending = col(i)->SortCaseSensitive = false;
  }
  ReadGridState(grid);
  EXPECT_EQ(col(0)->Width(), 120);
  EXPECT_EQ(col(1)->Width(), 100);
  EXPECT_EQ(col(2)->Width(), 80);
  EXPECT_EQ(col(0)->SortOrder, 1);
  EXPECT_EQ(col(1)->SortOrder, 0);
  EXPECT_EQ(col(2)->SortOrder, -1);
  EXPECT_TRUE(col(0)->SortDescending && col(0)->SortCaseSensitive);
  EXPECT_TRUE(!col(1)->SortDescending && col(1)->SortCaseSensitive);
  EXPECT_TRUE(grid->IsSorted());
  // By number, then by name descending.
  EXPECT_EQ(Shown(), (Names{"cherry", "banana", "Apple", "pear"}));
}

TEST_F(GridState, SortParamsAndPositionsPerItem) {
  struct Case {
    const char* sort;
    const char* params;
    int order;
    bool caseSensitive, descending;
  } cases[] = {
      {"0", "11", 0, true, true},   {"0", "10", 0, true, false}, {"0", "1", 0, false, true},
      {"0", "0", 0, false, false},  {"x", "junk", -1, false, false}, {"", "11", 5, true, true},
  };
  for (const auto& c : cases) {
    // 5 is a marker: finding it after the read shows that the order was left alone, while an
    // unreadable item such as "x" gives -1.
    col(0)->SortOrder = 5;
    col(0)->SortCaseSensitive = col(0)->SortDescending = false;
    put("Grid_ColumnSort", c.sort);
    put("Grid_ColumnSortParams", c.params);
    ReadGridState(grid);
    EXPECT_EQ(col(0)->SortOrder, c.order) << c.sort << "/" << c.params;
    EXPECT_EQ(col(0)->SortCaseSensitive, c.caseSensitive) << c.params;
    EXPECT_EQ(col(0)->SortDescending, c.descending) << c.params;
    EXPECT_EQ(col(2)->SortOrder, -1);
  }
}

TEST_F(GridState, WidthsApplyUpToTheFirstBadItemOrTheListEnd) {
  struct Case {
    const char* stored;
    int w0, w1, w2;
  } cases[] = {
      {"50,60", 50, 60, 100},          // a column added since: it keeps its width
      {"50,x,70", 50, 100, 100},       // stops at the first non-number
      {"51,61,71,81", 51, 61, 71},     // a column removed since
      {"", 100, 100, 100},
  };
  for (const auto& c : cases) {
    // Back to 100 before each case, so a column the read did not reach shows 100: "50,x,70" sets
    // column 0 to 50 and never gets to the 70.
    for (int i = 0; i < 3; ++i) col(i)->SetWidth(100);
    put("frmUsers.Grid_ColumnWidths", c.stored);
    ReadGridColumnWidths(grid);
    EXPECT_EQ(col(0)->Width(), c.w0) << c.stored;
    EXPECT_EQ(col(1)->Width(), c.w1) << c.stored;
    EXPECT_EQ(col(2)->Width(), c.w2) << c.stored;
  }
}

TEST_F(GridState, VisibilityRoundTripAndLenientRead) {
  col(1)->SetVisible(false);
  SaveGridColumnVisibility(grid);
  // A visible column is stored as -1, a hidden one as 0.
  EXPECT_EQ(get("frmUsers.Grid_ColumnVisibility"), "-1,0,-1");
  col(1)->SetVisible(true);
  ReadGridColumnVisibility(grid);
  EXPECT_FALSE(col(1)->Visible());

  struct Case {
    const char* stored;
    bool v0, v1, v2;
  } cases[] = {
      {"0,TRUE,false", false, true, false},
      {"junk,0,2", true, false, true},
      {"0", false, true, true},  // columns past the list keep their state
  };
  for (const auto& c : cases) {
    // With each column visible at first, a false can only come from the list. Unlike with widths,
    // "junk" does not end the reading: the 0 after it still hides column 1.
    for (int i = 0; i < 3; ++i) col(i)->SetVisible(true);
    put("frmUsers.Grid_ColumnVisibility", c.stored);
    ReadGridColumnVisibility(grid);
    EXPECT_EQ(col(0)->Visible(), c.v0) << c.stored;
    EXPECT_EQ(col(1)->Visible(), c.v1) << c.stored;
    EXPECT_EQ(col(2)->Visible(), c.v2) << c.stored;
  }
  EXPECT_EQ(grid->Columns()->VisibleCount(), 2);
}

TEST_F(GridState, SortSequenceStopsAtTheFirstNonNumber) {
  col(2)->SortOrder = 0;
  col(0)->SortOrder = 1;
  SaveGridSortSeq(grid);
  EXPECT_EQ(get("Grid_ColumnSortSequence"), "1,-1,0");
  put("Grid_ColumnSortSequence", "0,x,1");
  // Column 0 goes from 1 to 0, then "x" ends the reading: column 2 keeps its 0 and does not take
  // the stored 1.
  ReadGridSortSeq(grid);
  EXPECT_EQ(col(0)->SortOrder, 0);
  EXPECT_EQ(col(1)->SortOrder, -1);
  EXPECT_EQ(col(2)->SortOrder, 0);
}

TEST_F(GridState, NothingStoredChangesNothing) {
  ASSERT_FALSE(QFile::exists(FullIniFileName()));
  col(0)->SetWidth(77);
  col(1)->SortOrder = 0;
  ReadGridState(grid);
  ReadGridColumnVisibility(grid);
  ReadGridSortSeq(grid);
  EXPECT_EQ(col(0)->Width(), 77);
  EXPECT_EQ(col(1)->SortOrder, 0);
  // Column 1 has a sort place, yet a read that finds nothing stored does not start a sort, nor
  // does it create the file.
  EXPECT_FALSE(grid->IsSorted());
  EXPECT_FALSE(QFile::exists(FullIniFileName()));
}

}  // namespace
