// Sorting by header clicks and by code, quick search and data export.
#include "TestMediator.h"

using namespace gridtest;

namespace {

// The fixture shows a small tree: pear, expanded with the children zeta and alpha, then Apple,
// banana and cherry. Sorting is set either through the SortOrder of columns followed by Sort, or
// by clicks on the headers, and it orders siblings while children stay below their parent. Quick
// search relies on this, as it looks in the primary sort column. Export walks the shown rows and
// reports them step by step to a target, which can stop it by returning false.
class SortSearch : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    auto* p = med.Add(nullptr, "pear", 3);
    med.Add(p, "zeta", 1);
    med.Add(p, "alpha", 2);
    p->expanded = true;
    med.Add(nullptr, "Apple", 2);
    med.Add(nullptr, "banana", 2);
    med.Add(nullptr, "cherry", 1);
    // The third column is left out, so the tests can also click a header that does not sort.
    for (auto* c : {grid->Columns()->AllItems(0), grid->Columns()->AllItems(1)}) c->SetSortable(true);
    grid->SetMediator(&med);
  }
  void ClickHeader(int col) {
    QRect r = grid->CellRect(col, 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
  }
};

TEST_F(SortSearch, SortByNameKeepsParentsAndIsCaseInsensitive) {
  grid->Columns()->FindByTag(kName)->SortOrder = 0;
  grid->Sort();
  EXPECT_TRUE(grid->IsSorted());
  EXPECT_EQ(Shown(), (Names{"Apple", "banana", "cherry", "pear", "alpha", "zeta"}));
}

TEST_F(SortSearch, MultiColumnDescendingSecondKey) {
  auto* num = grid->Columns()->FindByTag(kNum);
  auto* name = grid->Columns()->FindByTag(kName);
  num->SortOrder = 0;
  name->SortOrder = 1;
  name->SortDescending = true;
  grid->Sort();
  // Apple and banana both have number 2, so the second key decides, descending: banana first. The
  // children follow the same keys within pear, where zeta has 1 and alpha 2.
  EXPECT_EQ(Shown(), (Names{"cherry", "banana", "Apple", "pear", "zeta", "alpha"}));
}

TEST_F(SortSearch, HeaderClicksSetPrimaryAndFlip) {
  Show();
  ClickHeader(0);  // name
  ClickHeader(1);  // number
  // Number is the primary key at this point, so the click moves name to the front without flipping
  // it, and number drops to second.
  ClickHeader(0);  // name again: primary, number second
  auto* name = grid->Columns()->FindByTag(kName);
  auto* num = grid->Columns()->FindByTag(kNum);
  EXPECT_EQ(name->SortOrder, 0);
  EXPECT_EQ(num->SortOrder, 1);
  EXPECT_FALSE(name->SortDescending);
  EXPECT_EQ(Shown().front(), "Apple");
  // Now name is already primary, so the same click reverses its direction.
  ClickHeader(0);
  EXPECT_TRUE(name->SortDescending);
  EXPECT_EQ(Shown().front(), "pear");
  int clicks = 0;
  grid->OnClickHeader = [&](TVedavoGrid*, int tag, QPoint) { clicks += tag == kFlag; };
  ClickHeader(2);  // not sortable: event only
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(grid->Columns()->FindByTag(kFlag)->SortOrder, -1);
}

TEST_F(SortSearch, ClearSortingForgetsEarlierKeys) {
  grid->Columns()->FindByTag(kName)->SortOrder = 0;
  grid->Sort();
  grid->ClearSorting();
  EXPECT_FALSE(grid->IsSorted());
  grid->Columns()->FindByTag(kNum)->SortOrder = 0;
  grid->Sort();
  const auto& l = grid->SortingColumnsList();
  ASSERT_NE(l.Items(0), nullptr);
  EXPECT_EQ(l.Items(0)->ColTag, kNum);
  // Had the earlier key survived, name would stand here as the second key. A place beyond the last
  // key gives nullptr.
  EXPECT_EQ(l.Items(1), nullptr);
}

TEST_F(SortSearch, SortedGridStaysSortedOnReload) {
  grid->Columns()->FindByTag(kName)->SortOrder = 0;
  grid->Sort();
  // Added at the end of the mediator's list, so its place after Apple comes from the grid's own
  // sorting.
  med.Add(nullptr, "avocado", 1);
  grid->UpdateRowCount();
  EXPECT_EQ(Shown(), (Names{"Apple", "avocado", "banana", "cherry", "pear", "alpha", "zeta"}));
}

TEST_F(SortSearch, QuickSearchWithTimeout) {
  QDateTime t0 = QDateTime::fromMSecsSinceEpoch(1000000);
  QDateTime now = t0;
  // The grid reads the time through this function, so the test can move the clock without waiting.
  grid->Now = [&] { return now; };
  grid->SetQuickSearchMode(true);
  grid->Columns()->FindByTag(kName)->SortOrder = 0;
  grid->Sort();
  ASSERT_EQ(grid->QuickSearchColumn(), grid->Columns()->FindByTag(kName));
  QChar k('b');
  // The key is passed by reference and the grid may clear it, so k is set anew before each further
  // press.
  grid->KeyPress(k);
  EXPECT_EQ(CurrentName(), "banana");
  now = t0.addMSecs(500);
  k = 'a';
  grid->KeyPress(k);
  // 500 ms after the first key the text still grows, and typed letters are kept in upper case.
  EXPECT_EQ(grid->QuickSearchText(), "BA");
  EXPECT_EQ(CurrentName(), "banana");  // the current row already matches
  // This is 1100 ms after the last key and 1600 ms after the first, late enough for the text to
  // start over with the new letter.
  now = t0.addMSecs(1600);
  k = 'c';
  grid->KeyPress(k);
  EXPECT_EQ(grid->QuickSearchText(), "C");
  EXPECT_EQ(CurrentName(), "cherry");
  now = now.addMSecs(2000);
  k = 'a';  // searches on from the current row: the child of pear comes first
  grid->KeyPress(k);
  EXPECT_EQ(CurrentName(), "alpha");
  now = now.addMSecs(2000);
  k = 'b';  // wraps around to the first rows
  grid->KeyPress(k);
  EXPECT_EQ(CurrentName(), "banana");
}

TEST_F(SortSearch, QuickSearchWithoutColumnSwallowsKey) {
  grid->SetQuickSearchMode(true);
  QChar k('c');
  grid->KeyPress(k);
  // A null character tells the caller that the key was used up, although there was no column to
  // search in.
  EXPECT_TRUE(k.isNull());
  EXPECT_EQ(CurrentName(), "pear");
}

struct Recorder : IStringTableExport {
  std::vector<std::string> log;
  std::string failAt;
  // The step is logged before it is compared, so a failing step is the last entry if the export
  // stops there.
  bool step(const std::string& s) {
    log.push_back(s);
    return s != failAt;
  }
  bool BeginExport() override { return step("Begin"); }
  bool SetColumnIDs(const QStringList& ids) override { return step("Ids " + ids.join(',').toStdString()); }
  bool BeginRow(const TTableRowInfo& r) override {
    return step(r.RowType == TTableRowType::rtHeader ? "Row H" : "Row D");
  }
  bool SetValue(const TTableRowInfo&, const QString& id, const QString& v) override {
    return step((id + "=" + v).toStdString());
  }
  bool EndRow(const TTableRowInfo&) override { return step("EndRow"); }
  bool EndExport() override { return step("End"); }
};

TEST_F(SortSearch, ExportCallOrder) {
  Recorder r;
  // The last argument names the columns to leave out, here the flag column.
  EXPECT_TRUE(grid->ExportData(&r, pvedIncludeHeader, {kFlag}));
  std::vector<std::string> expect{"Begin", "Ids name,num", "Row H", "name=Name", "num=Number", "EndRow"};
  for (auto* n : {"pear", "zeta", "alpha", "Apple", "banana", "cherry"}) {
    expect.push_back("Row D");
    expect.push_back(std::string("name=") + n);
    // Finds the node by name, asks the grid for its row and reads the number through that row's
    // data, so the expected text also depends on the lookup working both ways.
    expect.push_back("num=" + std::to_string(static_cast<Node*>(grid->GetRowData(grid->FindDataRow([&] {
                                                               for (auto& s : med.storage)
                                                                 if (s->name == n) return s.get();
                                                               return (Node*)nullptr;
                                                             }())))->num));
    expect.push_back("EndRow");
  }
  expect.push_back("End");
  EXPECT_EQ(r.log, expect);
}

TEST_F(SortSearch, ExportSelectionOnlyAndErrors) {
  grid->SetSelectionType(TSelectionType::stMultRows);
  grid->ClearSelection();
  // Row 3 is Apple, after pear and its two children.
  grid->SelectDataRow(3, true);
  Recorder r;
  EXPECT_TRUE(grid->ExportData(&r, pvedSelectionOnly, {kNum, kFlag}));
  EXPECT_EQ(r.log, (std::vector<std::string>{"Begin", "Ids name", "Row D", "name=Apple", "EndRow", "End"}));

  struct Case {
    const char* failAt;
    TDataExportError code;
  } cases[] = {{"Begin", TDataExportError::deBeginExportFailed},
               {"Ids name", TDataExportError::deSetColumnsFailed},
               {"Row D", TDataExportError::deBeginRowFailed},
               {"name=Apple", TDataExportError::deSetValueFailed},
               {"EndRow", TDataExportError::deEndRowFailed},
               {"End", TDataExportError::deEndExportFailed}};
  // Makes the export fail at one step after another; each one must give its own error code.
  for (auto c : cases) {
    Recorder f;
    f.failAt = c.failAt;
    try {
      grid->ExportData(&f, pvedSelectionOnly, {kNum, kFlag});
      // Reached if no error was raised; it records the failure and lets the remaining cases run.
      ADD_FAILURE() << c.failAt;
    } catch (const EVedavoGridDataExportError& e) {
      EXPECT_EQ(e.ErrorCode(), c.code);
      // The exception carries no text, so a caller has to go by its code.
      EXPECT_STREQ(e.what(), "");
      EXPECT_EQ(f.log.back(), c.failAt);  // nothing after the failing step
    }
  }
  Recorder none;
  try {
    // With every column left out the export fails before BeginExport, so the log stays empty.
    grid->ExportData(&none, 0, {kName, kNum, kFlag});
    FAIL();
  } catch (const EVedavoGridDataExportError& e) {
    EXPECT_EQ(e.ErrorCode(), TDataExportError::deNoColsToExport);
  }
  EXPECT_TRUE(none.log.empty());
  grid->SetSelectionType(TSelectionType::stOneCell);
  // Exporting the selection needs a type with row selection; a single cell raises the general grid
  // error.
  EXPECT_THROW(grid->ExportData(&none, pvedSelectionOnly), EVedavoGridError);
  med.SetDataState(TVedavoGridMediatorDataState::pvdsInvalid);
  Recorder inv;
  // Invalid data is reported by the result false, not by an exception, and the target isn't
  // called.
  EXPECT_FALSE(grid->ExportData(&inv, 0));
  EXPECT_TRUE(inv.log.empty());
}

}  // namespace
