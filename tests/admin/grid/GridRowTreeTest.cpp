// Row tree of the tree grid driven by a test mediator: reloads, expansion, lookups and the
// misuse errors.
#include "TestMediator.h"
#include <QScrollBar>

using namespace gridtest;

namespace {

// The tests build a node tree in the mediator, hand it to the grid and compare the flat list of
// shown rows with the names they expect. Once the mediator is set, a change to the nodes reaches
// the grid through UpdateRowCount, or through ExpandRow for children that were not loaded yet. A
// reload matches old and new rows by their row data, so several tests keep row pointers from
// before a reload and check that the same objects come back at their new positions. The error
// tests build their own grids, because they need mediators that leave row data out or call back
// into the grid.
class RowTree : public GridFixture {};

TEST_F(RowTree, EmptyMediatorKeepsOneBlankRow) {
  EXPECT_EQ(grid->DataRowCount(), 0);
  EXPECT_EQ(grid->DataRow(), -1);
  grid->SetMediator(&med);
  EXPECT_EQ(grid->DataRowCount(), 0);
  EXPECT_EQ(grid->DataRow(), -1);
  EXPECT_EQ(grid->RowCount(), 2);  // header and one blank data row
  // Grid row 1 exists with no data behind it, so code that maps a grid row to a data row has to
  // expect -1 even for a row within RowCount.
  EXPECT_EQ(grid->GridRowToDataRow(1), -1);
}

TEST_F(RowTree, NewGridHasPlaceholderColumn) {
  TVedavoGrid g;
  EXPECT_EQ(g.ColumnsCount(), 1);
  EXPECT_TRUE(g.Columns()->AllItems(0)->AutoCreated());
  EXPECT_EQ(g.Columns()->AllItems(0)->Tag(), 0);
  EXPECT_EQ(g.DataRowCount(), 0);
  EXPECT_EQ(g.DataRow(), -1);
  auto* c = new TVedavoGridColumn(&g);
  c->SetGrid(&g);
  EXPECT_EQ(g.ColumnsCount(), 1);  // the placeholder went away
  // The count is 1 before and after, so this flag is what shows that the real column took the
  // place of the automatic one.
  EXPECT_FALSE(g.Columns()->AllItems(0)->AutoCreated());
}

TEST_F(RowTree, ReloadWithSameRowsChangesNothing) {
  med.Add(nullptr, "a");
  med.Add(nullptr, "b");
  grid->SetMediator(&med);
  Show();
  // Kept to compare after the reload: equal pointers mean that the row object was reused, not
  // rebuilt for the same data.
  auto* rowB = grid->GetRow(1);
  grid->SetDataRow(1);
  grid->SetOptionOn(pvgEditing, true);
  grid->SetEditorMode(true);
  // Stops here if the editor did not open, as the check after the reload would then prove nothing.
  ASSERT_TRUE(grid->EditorMode());
  grid->UpdateRowCount();
  EXPECT_TRUE(grid->EditorMode());
  EXPECT_EQ(grid->GetRow(1), rowB);
  EXPECT_EQ(CurrentName(), "b");
}

TEST_F(RowTree, InsertedRowDoesNotMakeLaterReloadsCancelTheEditor) {
  med.Add(nullptr, "a");
  med.Add(nullptr, "b");
  grid->SetMediator(&med);
  Show();
  med.Add(nullptr, "0");
  // Rotating through reverse iterators moves the last element to the front: a, b, 0 becomes 0, a,
  // b.
  std::rotate(med.roots.rbegin(), med.roots.rbegin() + 1, med.roots.rend());  // "0" first
  grid->UpdateRowCount();
  EXPECT_EQ(Shown(), (Names{"0", "a", "b"}));
  grid->SetDataRow(2);
  grid->SetOptionOn(pvgEditing, true);
  grid->SetEditorMode(true);
  ASSERT_TRUE(grid->EditorMode());
  // The comparison has to be with the rows as they stood after the insertion. Measured against the
  // first load (a, b), this reload would still look like a change and close the editor.
  grid->UpdateRowCount();  // nothing changed since the insertion
  EXPECT_TRUE(grid->EditorMode());
}

// LoadedOrder is the row's position when its object was made; later reloads that move the row
// leave it alone.
TEST_F(RowTree, LoadedOrderIsThePositionAtCreation) {
  med.Add(nullptr, "a");
  med.Add(nullptr, "b");
  grid->SetMediator(&med);
  auto* rowA = grid->GetRow(0);
  auto* rowB = grid->GetRow(1);
  ASSERT_EQ(rowA->LoadedOrder(), 0);
  ASSERT_EQ(rowB->LoadedOrder(), 1);
  med.Add(nullptr, "0");
  std::rotate(med.roots.rbegin(), med.roots.rbegin() + 1, med.roots.rend());  // "0" first
  grid->UpdateRowCount();
  ASSERT_EQ(Shown(), (Names{"0", "a", "b"}));
  // The new row was made at position 0 as well, so two rows now share the value 0: LoadedOrder is
  // neither unique nor an index into the shown rows.
  EXPECT_EQ(grid->GetRow(0)->LoadedOrder(), 0);
  EXPECT_EQ(grid->GetRow(1), rowA);
  EXPECT_EQ(rowA->LoadedOrder(), 0);
  EXPECT_EQ(rowB->LoadedOrder(), 1);
  // Moves a to position 2 and b to position 1, while their values stay 0 and 1.
  std::swap(med.roots[1], med.roots[2]);
  grid->UpdateRowCount();
  ASSERT_EQ(Shown(), (Names{"0", "b", "a"}));
  EXPECT_EQ(rowA->LoadedOrder(), 0);
  EXPECT_EQ(rowB->LoadedOrder(), 1);
}

// A reload that changes the row count refits the columns and gives the grid its scroll bars back
// as they were.
TEST_F(RowTree, ReloadChangingTheRowCountKeepsTheScrollBars) {
  for (int i = 0; i < 3; ++i) grid->Columns()->FindByTag(i)->SetWidth(200);  // wider than the grid
  grid->SetOptionOn(pvgColumnsFillClientArea, true);
  grid->SetMediator(&med);
  Show();
  ASSERT_EQ(grid->ScrollBars(), TScrollStyle::ssBoth);
  for (int i = 0; i < 40; ++i) med.Add(nullptr, QString("r%1").arg(i));
  grid->UpdateRowCount();
  ASSERT_EQ(grid->DataRowCount(), 40);
  EXPECT_EQ(grid->ScrollBars(), TScrollStyle::ssBoth);
  // The scroll bar may appear only after pending layout events, so the check waits for it instead
  // of looking once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return grid->horizontalScrollBar()->isVisible(); }));
  EXPECT_TRUE(grid->verticalScrollBar()->isVisible());
  // The second round starts from another setting, so a reload that simply put ssBoth back would be
  // noticed.
  grid->SetScrollBars(TScrollStyle::ssHorizontal);
  // Shortens the list of top-level nodes; the nodes themselves are held by med.storage and stay
  // alive.
  med.roots.resize(10);
  grid->UpdateRowCount();
  ASSERT_EQ(grid->DataRowCount(), 10);
  EXPECT_EQ(grid->ScrollBars(), TScrollStyle::ssHorizontal);
}

TEST_F(RowTree, SwappedRowsKeepObjectsAndCurrentFollowsData) {
  med.Add(nullptr, "a");
  med.Add(nullptr, "b");
  med.Add(nullptr, "c");
  grid->SetMediator(&med);
  auto* rowA = grid->GetRow(0);
  auto* rowC = grid->GetRow(2);
  grid->SetDataRow(0);
  // Index 0 now carries c and index 2 carries a. The current row was set on a, so it has to move
  // from 0 to 2 with its data.
  std::swap(med.roots[0], med.roots[2]);
  grid->UpdateRowCount();
  EXPECT_EQ(Shown(), (Names{"c", "b", "a"}));
  EXPECT_EQ(grid->GetRow(2), rowA);
  EXPECT_EQ(grid->GetRow(0), rowC);
  EXPECT_EQ(CurrentName(), "a");
  EXPECT_EQ(grid->DataRow(), 2);
}

TEST_F(RowTree, ExpansionSurvivesReloadAndNewRowsStartAsMediatorSays) {
  auto* a = med.Add(nullptr, "a");
  med.Add(a, "a1");
  med.Add(a, "a2");
  auto* b = med.Add(nullptr, "b");
  med.Add(b, "b1");
  grid->SetMediator(&med);
  EXPECT_EQ(Shown(), (Names{"a", "b"}));
  grid->ExpandRow(grid->GetRow(0));
  EXPECT_EQ(Shown(), (Names{"a", "a1", "a2", "b"}));
  EXPECT_EQ(grid->GetRow(1)->GridIndex, 1);
  // The mediator says "not expanded" for an existing row: it stays expanded.
  a->expanded = false;
  auto* c = med.Add(nullptr, "c");
  med.Add(c, "c1");
  // Set before the reload that first sees c, so the row is made with the flag already true and c1
  // is shown at once.
  c->expanded = true;
  grid->UpdateRowCount();
  EXPECT_EQ(Shown(), (Names{"a", "a1", "a2", "b", "c", "c1"}));
}

TEST_F(RowTree, RowLosingChildrenDropsThem) {
  auto* a = med.Add(nullptr, "a");
  med.Add(a, "a1");
  med.Add(nullptr, "b");
  grid->SetMediator(&med);
  grid->ExpandRow(grid->GetRow(0));
  ASSERT_EQ(grid->DataRowCount(), 3);
  // The children vanish while a is still expanded, so the reload has to remove the child row and
  // also clear the row's ability to expand.
  a->children.clear();
  grid->UpdateRowCount();
  EXPECT_EQ(Shown(), (Names{"a", "b"}));
  EXPECT_FALSE(grid->GetRow(0)->CanExpand());
  EXPECT_EQ(grid->GetRow(0)->ChildrenCount(), 0);
}

TEST_F(RowTree, CollapseRemovesOnlyDescendants) {
  auto* a = med.Add(nullptr, "a");
  auto* a1 = med.Add(a, "a1");
  med.Add(a1, "a1x");
  auto* a2 = med.Add(a, "a2");
  med.Add(a2, "a2x");
  med.Add(nullptr, "b");
  a->expanded = a1->expanded = a2->expanded = true;
  grid->SetMediator(&med);
  EXPECT_EQ(Shown(), (Names{"a", "a1", "a1x", "a2", "a2x", "b"}));
  grid->CollapseRow(grid->GetRow(3));  // the last child of the second level
  EXPECT_EQ(Shown(), (Names{"a", "a1", "a1x", "a2", "b"}));
  // No sibling follows a2, so its branch ends at b, a row of a higher level. Removing a2x moves b
  // from 5 to 4, and its GridIndex has to follow.
  EXPECT_EQ(grid->GetRow(4)->GridIndex, 4);
  grid->CollapseRow(grid->GetRow(0));
  EXPECT_EQ(Shown(), (Names{"a", "b"}));
  int before = med.rootCountCalls;
  grid->ExpandRow(grid->GetRow(0));  // loaded children come back without asking
  // a1 comes back open and a2 closed: collapsing a parent leaves the state of the rows inside it
  // as it was.
  EXPECT_EQ(Shown(), (Names{"a", "a1", "a1x", "a2", "b"}));
  EXPECT_EQ(med.rootCountCalls, before);
}

TEST_F(RowTree, ExpandNeverLoadedRowAfterKeyPress) {
  auto* a = med.Add(nullptr, "a");
  // Lets the row be expandable while its node has no children yet.
  a->mayHaveChildren = true;
  med.Add(nullptr, "b");
  grid->SetMediator(&med);
  Show();
  QTest::keyClick(grid, Qt::Key_Down);
  QTest::keyClick(grid, Qt::Key_Up);
  // No reload follows, so the expansion itself has to fetch a1 from the mediator.
  med.Add(a, "a1");
  grid->ExpandRow(grid->GetRow(0));
  EXPECT_EQ(Shown(), (Names{"a", "a1", "b"}));
  EXPECT_EQ(CurrentName(), "a");
}

TEST_F(RowTree, LookupsByRowData) {
  auto* a = med.Add(nullptr, "a");
  auto* a1 = med.Add(a, "a1");
  auto* b = med.Add(nullptr, "b");
  auto* hidden = med.Add(b, "b1");
  grid->SetMediator(&med);
  grid->ExpandRow(grid->GetRow(0));
  EXPECT_EQ(grid->GetParentNodeData(a), nullptr);
  EXPECT_EQ(grid->GetParentNodeData(a1), a);
  // The result nullptr has two meanings, a top-level row or data the grid does not show, and a
  // caller can't tell them apart from it.
  EXPECT_EQ(grid->GetParentNodeData(hidden), nullptr);  // inside a collapsed branch
  EXPECT_EQ(grid->FindDataRow(nullptr), -1);
  EXPECT_EQ(grid->FindDataRow(b), 2);
  Node other;
  // Swaps the data the row carries and keeps its position: index 1 is now found through the new
  // pointer and no longer through the old one.
  grid->ReplaceRowData(a1, &other);
  EXPECT_EQ(grid->FindDataRow(&other), 1);
  EXPECT_EQ(grid->FindDataRow(a1), -1);
  grid->ReplaceRowData(a1, &other);  // no row carries it: nothing happens
}

TEST_F(RowTree, InvalidMediatorIsNeverCalledAndShowsNothing) {
  med.Add(nullptr, "a");
  grid->SetMediator(&med);
  med.SetDataState(TVedavoGridMediatorDataState::pvdsInvalid);
  int before = med.rootCountCalls;
  grid->UpdateRowCount();
  // The unchanged counter shows that the reload did not ask for the number of top-level rows; the
  // queries below answer with empty results.
  EXPECT_EQ(med.rootCountCalls, before);
  EXPECT_EQ(grid->DataRowCount(), 0);
  EXPECT_EQ(grid->GetRowData(0), nullptr);
  EXPECT_EQ(grid->CurrentRowData(), nullptr);
  EXPECT_FALSE(grid->Selected(0, 0));
  EXPECT_EQ(grid->RowCount(), 2);  // keeps its row count
}

// Leaves the row data of one top-level row out (none for -1).
class NilRowMediator : public TestMediator {
 public:
  int nilAt = 1;
  void GetRootChild(TVedavoGrid* g, int i, TVedavoGridRowInfo& ri) override {
    // The base class fills the whole record first. In the other order it would put the pointer
    // back.
    TestMediator::GetRootChild(g, i, ri);
    if (i == nilAt) ri.Data = nullptr;
  }
};

// Calls ReplaceRowData from inside a value request, while the export is walking the rows. The
// exception is caught and its text kept here, so the export itself runs on to its end.
class ReplacingMediator : public TestMediator {
 public:
  std::string error;
  QVariant GetCellValue(TVedavoGrid* g, int tag, TRowData row, TGetCellValuePurpose p) override {
    if (p == TGetCellValuePurpose::gvForExport) {
      try {
        // Replacing the data by itself would change nothing, so the refusal comes from the moment
        // of the call and not from its arguments.
        g->ReplaceRowData(row, row);
      } catch (const EVedavoGridError& e) {
        error = e.what();
      }
    }
    return TestMediator::GetCellValue(g, tag, row, p);
  }
};

TEST(RowTreeErrors, ANilRowOnReloadLeavesTheRowsThatWereShown) {
  // These tests run without the fixture, so they set the resolution themselves before a grid is
  // made.
  GridPixelsPerInch::Set(96);
  TVedavoGrid g;
  NilRowMediator m;
  m.nilAt = -1;
  m.Add(nullptr, "a");
  m.Add(nullptr, "b");
  g.SetMediator(&m);
  ASSERT_EQ(g.DataRowCount(), 2);
  m.Add(nullptr, "c");
  // Index 2 is the new row c; the two rows already loaded still get their data.
  m.nilAt = 2;
  EXPECT_THROW(g.UpdateRowCount(), EVedavoGridError);
  // The node kept its rows: once the row has its data the next reload shows all three.
  m.nilAt = -1;
  g.UpdateRowCount();
  ASSERT_EQ(g.DataRowCount(), 3);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(g.GetRowData(r), static_cast<TRowData>(m.roots[size_t(r)])) << r;
}

TEST(RowTreeErrors, MisuseTexts) {
  GridPixelsPerInch::Set(96);
  TVedavoGrid g;
  NilRowMediator nil;
  nil.Add(nullptr, "a");
  // The second row is needed because nilAt is 1 by default; with one row nothing would fail.
  nil.Add(nullptr, "b");
  try {
    g.SetMediator(&nil);
    FAIL() << "no error";
  } catch (const EVedavoGridError& e) {
    EXPECT_STREQ(e.what(), "Row data can not be nil.");
  }
  TVedavoGrid g2;
  ReplacingMediator rep;
  rep.Add(nullptr, "a");
  g2.SetMediator(&rep);
  // Accepts every step, so a false result or an export error could not come from the target.
  struct Sink : IStringTableExport {
    bool BeginExport() override { return true; }
    bool SetColumnIDs(const QStringList&) override { return true; }
    bool BeginRow(const TTableRowInfo&) override { return true; }
    bool SetValue(const TTableRowInfo&, const QString&, const QString&) override { return true; }
    bool EndRow(const TTableRowInfo&) override { return true; }
    bool EndExport() override { return true; }
  } sink;
  EXPECT_TRUE(g2.ExportData(&sink, 0));
  EXPECT_EQ(rep.error, "Can not replace RowData at this time");
}

// Row data must not be null, so 0 needs another code, and the forbidden value, which is not a
// valid input, frees one. With 10 forbidden, 0 to 9 move up by one (0 gives 1, 9 gives 10), while
// 11 and -3 stay as they are. With -1 forbidden, just 0 changes, to -1. Decoding needs the same
// forbidden value as encoding.
TEST(RowData, IntegerEncoding) {
  struct Case {
    int value, forbidden, encoded;
  } cases[] = {{0, -1, -1}, {5, -1, 5}, {-7, -1, -7}, {0, 10, 1}, {9, 10, 10}, {11, 10, 11}, {-3, 10, -3}, {4, 0, 4}};
  for (auto c : cases) {
    TRowData d = TVedavoGridMediator::IntToRowData(c.value, c.forbidden);
    EXPECT_EQ(static_cast<int>(reinterpret_cast<intptr_t>(d)), c.encoded) << c.value << "/" << c.forbidden;
    EXPECT_NE(d, nullptr);
    EXPECT_EQ(TVedavoGridMediator::RowDataToInt(d, c.forbidden), c.value);
  }
  // The forbidden value itself is refused, since its code may already stand for another number;
  // null is no code at all.
  EXPECT_THROW(TVedavoGridMediator::IntToRowData(-1, -1), EGridAssertion);
  EXPECT_THROW(TVedavoGridMediator::IntToRowData(10, 10), EGridAssertion);
  EXPECT_THROW(TVedavoGridMediator::RowDataToInt(nullptr, -1), EGridAssertion);
}

}  // namespace

namespace {

TEST_F(RowTree, CurrentRowDataMatchesShownRowAfterCollapse) {
  auto* a = med.Add(nullptr, "a");
  med.Add(a, "a1");
  med.Add(a, "a2");
  med.Add(nullptr, "b");
  a->expanded = true;
  grid->SetMediator(&med);
  grid->SetDataRow(2);
  ASSERT_EQ(CurrentName(), "a2");
  grid->CollapseRow(grid->GetRow(0));
  ASSERT_EQ(grid->DataRowCount(), 2);
  // The current index 2 no longer exists after the collapse. Whichever row becomes current, the
  // index and the current row data must name the same one.
  EXPECT_EQ(grid->CurrentRowData(), grid->GetRowData(grid->DataRow()));
}

}  // namespace
