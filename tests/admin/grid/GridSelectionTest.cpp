// Selection types, interval operations, their errors, and selection across reloads and sorts.
#include "TestMediator.h"

using namespace gridtest;

namespace {

// The fixture loads ten rows, r0 to r9, whose numbers run from 9 down to 0, so sorting by number
// reverses them. The tests choose a selection type, change the selection, and read it back as
// interval text such as "0..3, 5..9" or as row names. Intervals hold data row indexes, while
// reloads and sorts carry the selection over by row data, so the indexes may change and the names
// stay. What a call may do depends on the type: row operations raise an error for a single cell.
class Selection : public GridFixture {
 protected:
  void SetUp() override {
    GridFixture::SetUp();
    for (int i = 0; i < 10; ++i) med.Add(nullptr, QString("r%1").arg(i), 9 - i);
    grid->SetMediator(&med);
  }
};

TEST_F(Selection, OneCellRaisesOnRowOperations) {
  try {
    grid->FirstSelected();
    FAIL();
  } catch (const EVedavoGridError& e) {
    EXPECT_STREQ(e.what(), "Invalid Selection Type");
  }
  EXPECT_THROW(grid->SelectDataRow(1, true), EVedavoGridError);
  EXPECT_THROW(grid->NextSelected(1), EVedavoGridError);
  std::vector<TRowData> d;
  EXPECT_THROW(grid->GetSelectedRowsData(&d), EVedavoGridError);
  // Counting is allowed for this type, unlike the row operations above.
  EXPECT_EQ(grid->CountSelected(), 1);
}

TEST_F(Selection, OneRowFollowsCurrentRow) {
  grid->SetSelectionType(TSelectionType::stOneRow);
  EXPECT_EQ(grid->FirstSelected(), 0);
  grid->SetDataRow(3);
  EXPECT_EQ(grid->SelectionList()->AsString(), "3..3");
  EXPECT_EQ(grid->CountSelected(), 1);
}

TEST_F(Selection, CountSelectedIsOneForOneRowEvenWithoutRows) {
  TVedavoGrid g;
  g.SetSelectionType(TSelectionType::stOneRow);
  EXPECT_EQ(g.CountSelected(), 1);
}

TEST_F(Selection, NextAndPrevSelected) {
  grid->SetSelectionType(TSelectionType::stMultRows);
  // Switching to this type can bring the current row along as selected, so the list is emptied
  // before the intervals are added.
  grid->ClearSelection();
  grid->SelectionList()->AddInterval(1, 3);
  grid->SelectionList()->AddInterval(6, 8);
  // Row 3 ends the interval 1..3, so the search goes on at the next interval, 6..8.
  EXPECT_EQ(grid->NextSelected(3), 6);
  EXPECT_EQ(grid->NextSelected(1), 2);
  EXPECT_EQ(grid->PrevSelected(6), 3);
  EXPECT_EQ(grid->NextSelected(8), -1);
  EXPECT_EQ(grid->PrevSelected(1), -1);
  try {
    // Row 4 lies in the gap between the intervals. The starting row must itself be selected;
    // running out of rows gives -1, but a bad start raises an error.
    grid->NextSelected(4);
    FAIL();
  } catch (const EVedavoGridError& e) {
    EXPECT_STREQ(e.what(), "Column or row is not selected");
  }
}

TEST_F(Selection, SwitchingTypes) {
  struct Case {
    TSelectionType from, to;
    const char* expected;
  } cases[] = {
      {TSelectionType::stOneRow, TSelectionType::stMultRows, "2..2"},
      {TSelectionType::stMultRows, TSelectionType::stOneRow, "2..2"},
      {TSelectionType::stOneCol, TSelectionType::stMultCols, "1..1"},
      {TSelectionType::stOneRow, TSelectionType::stMultCols, "1..1"},
  };
  for (const auto& c : cases) {
    // Goes back to a single cell so that nothing selected in the previous case leaks into this
    // one.
    grid->SetSelectionType(TSelectionType::stOneCell);
    grid->GoToDataCellAt(1, 2, false);
    grid->SetSelectionType(c.from);
    // Rows 2 and 5 are now selected; the change to one row has to keep the current row, 2, and
    // drop 5.
    if (c.from == TSelectionType::stMultRows) grid->SelectDataRow(5, true);
    grid->SetSelectionType(c.to);
    EXPECT_EQ(grid->SelectionList()->AsString(), c.expected);
  }
}

TEST_F(Selection, SelectAllIsOneIntervalAndEventsFire) {
  grid->SetSelectionType(TSelectionType::stMultRows);
  int selEvents = 0, listEvents = 0;
  grid->OnSelectionChanged = [&](TVedavoGrid*) { ++selEvents; };
  grid->OnSelectionListChanged = [&](TIntervalsList*) { ++listEvents; };
  grid->SelectAll();
  EXPECT_EQ(grid->SelectionList()->AsString(), "0..9");
  EXPECT_EQ(grid->CountSelected(), 10);
  EXPECT_EQ(selEvents, 1);
  EXPECT_GE(listEvents, 1);
  // Taking a row from the middle splits the one interval in two.
  grid->SelectDataRow(4, false);
  EXPECT_EQ(grid->SelectionList()->AsString(), "0..3, 5..9");
  EXPECT_EQ(selEvents, 2);
  grid->SelectDataRow(4, false);  // not selected: no change, no event
  EXPECT_EQ(selEvents, 2);
  grid->SelectDataRow(99, true);  // out of range
  EXPECT_EQ(selEvents, 2);
}

TEST_F(Selection, RectangleSelection) {
  grid->SetSelectionType(TSelectionType::stRectangle);
  grid->SetDataSelection({0, 1, 2, 3});
  // The rectangle is given as left, top, right, bottom: columns 0 to 2 by rows 1 to 3 make 9
  // cells.
  EXPECT_EQ(grid->CountSelected(), 9);
  EXPECT_TRUE(grid->Selected(1, 2));
  EXPECT_FALSE(grid->Selected(1, 4));
  grid->SelectAll();
  EXPECT_EQ(grid->DataSelection(), (TGridRect{0, 0, 2, 9}));
}

TEST_F(Selection, SurvivesReloadByRowData) {
  grid->SetSelectionType(TSelectionType::stMultRows);
  grid->ClearSelection();
  grid->SelectDataRow(2, true);
  grid->SelectDataRow(5, true);
  grid->SelectDataRow(7, true);
  int events = 0;
  grid->OnSelectionChanged = [&](TVedavoGrid*) { ++events; };
  // Remove r5 and swap r7 with r8; the current row r0 stays where it is.
  med.roots.erase(med.roots.begin() + 5);
  // r7 ends up at index 5 and must still be selected there; r5 leaves the selection together with
  // its row.
  std::swap(med.roots[5], med.roots[6]);
  grid->UpdateRowCount();
  EXPECT_EQ(SelectedNames(), (Names{"r2", "r7"}));
  EXPECT_EQ(grid->FindDataRow(med.roots[6]), 6);
  // The reload drops a selected row and moves another, yet raises no selection event.
  EXPECT_EQ(events, 0);
}

TEST_F(Selection, SurvivesSortByRowData) {
  grid->SetSelectionType(TSelectionType::stMultRows);
  grid->ClearSelection();
  grid->SelectDataRow(0, true);
  grid->SelectDataRow(1, true);
  grid->SetDataRow(1);
  grid->Columns()->FindByTag(kNum)->SortOrder = 0;
  grid->Sort();
  EXPECT_EQ(Shown().front(), "r9");
  // r0 has number 9 and goes last, with r1 just before it, so the names come in the new row order.
  EXPECT_EQ(SelectedNames(), (Names{"r1", "r0"}));
  EXPECT_EQ(CurrentName(), "r1");
}

TEST_F(Selection, SetSelectedRowsDataOneRowTakesLastFound) {
  grid->SetSelectionType(TSelectionType::stOneRow);
  // One row can be selected, so of the two found, r2 and r6, the later one stays.
  std::vector<TRowData> d{med.roots[2], med.roots[6]};
  int events = 0;
  grid->OnSelectionChanged = [&](TVedavoGrid*) { ++events; };
  grid->SetSelectedRowsData(&d, false);
  EXPECT_EQ(SelectedNames(), (Names{"r6"}));
  EXPECT_EQ(events, 0);
  Node missing;
  std::vector<TRowData> d2{&missing};
  grid->SetSelectedRowsData(&d2, false);  // a row that is not shown forces the event
  EXPECT_EQ(events, 1);
}

}  // namespace
