// Cell attributes inheritance, columns, width constraints, stretching and scaling.
#include "TestMediator.h"

using namespace gridtest;

namespace {

// Checks how a column's attributes and width are worked out from several sources: the column's own
// value, the grid's defaults, its width limits, the screen scale and the client width. The
// attribute tests change a value at the grid or root level and then read it through a column, so
// each shows whether the column still inherits or has its own value. The column tests cover tags,
// hiding and stretching, with expected widths computed from the resized grid. The closing test
// destroys grid and column owner in both orders.
class Attributes : public GridFixture {};

TEST_F(Attributes, ColoursFollowGridUntilAssigned) {
  auto* c = grid->Columns()->AllItems(0);
  EXPECT_EQ(c->DataAttributes()->Color(), grid->Color());
  EXPECT_EQ(c->HeaderAttributes()->Color(), grid->FixedColor());
  grid->SetColor(0xFF112233);
  EXPECT_EQ(c->DataAttributes()->Color(), 0xFF112233u);
  grid->CellsDefaults()->Data()->SetColor(0xFF445566);  // root: sets the grid colour
  EXPECT_EQ(grid->Color(), 0xFF445566u);
  grid->CellsDefaults()->Header()->SetColor(0xFF778899);
  EXPECT_EQ(grid->FixedColor(), 0xFF778899u);
  // From here the column has a colour of its own, so the grid's next colour change must no longer
  // reach it.
  c->DataAttributes()->SetColor(0xFF000001);
  grid->SetColor(0xFF000002);
  EXPECT_EQ(c->DataAttributes()->Color(), 0xFF000001u);
  EXPECT_EQ(grid->CellsDefaults()->Data()->DisabledColor(), grid->Color());
}

TEST_F(Attributes, InheritedValueSetAgainStaysUnassigned) {
  auto* a = grid->Columns()->AllItems(0)->DataAttributes();
  // The value equals the inherited one, so nothing is stored and the assigned bit stays clear.
  // That is why the change to the root alignment below still shows through the column.
  a->SetAlignment(TAlignment::taLeftJustify);
  EXPECT_FALSE(a->AssignedValues() & caAlignment);
  grid->CellsDefaults()->Data()->SetAlignment(TAlignment::taCenter);
  EXPECT_EQ(a->Alignment(), TAlignment::taCenter);
  // Only AutoCalcWidth is set here, yet WordWrap reads true afterwards and both bits count as
  // assigned, so one setter fixes two values.
  a->SetAutoCalcWidth(false);
  EXPECT_TRUE(a->WordWrap());
  EXPECT_TRUE(a->AssignedValues() & caAutoCalcWidth);
  EXPECT_TRUE(a->AssignedValues() & caWordWrap);
}

TEST_F(Attributes, RootMarginsAreTwoAndUnassigned) {
  auto* m = grid->CellsDefaults()->Data()->TextMargins();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(m->GetBound(i), 2);
    EXPECT_FALSE(m->IsBoundStored(i));
  }
  auto* cm = grid->Columns()->AllItems(1)->DataAttributes()->TextMargins();
  // Overriding one bound leaves the others inherited: the left margin becomes 7 while the right
  // one still reads the root's 2.
  cm->SetBound(0, 7);
  EXPECT_EQ(cm->Left(), 7);
  EXPECT_EQ(cm->Right(), 2);
}

TEST_F(Attributes, FontStyleFlagsInheritPerFlag) {
  QFont f = grid->font();
  f.setItalic(true);
  grid->setFont(f);
  auto* h = grid->Columns()->AllItems(0)->HeaderAttributes();
  // GetStyle returns the merged style, so italic from the grid's font is written back along with
  // the new bold flag. Both must survive into the resolved font, while the header of column 1
  // stays without bold.
  h->Font()->SetStyle(h->Font()->GetStyle() | fsBold);
  EXPECT_EQ(h->Font()->GetStyle(), fsBold | fsItalic);
  TFont r = h->ResolvedFont();
  EXPECT_TRUE(r.Font.bold());
  EXPECT_TRUE(r.Font.italic());
  EXPECT_FALSE(grid->Columns()->AllItems(1)->HeaderAttributes()->ResolvedFont().Font.bold());
}

TEST_F(Attributes, OwnerErrors) {
  QObject plain;
  try {
    TCellAttributes a(&plain);
    // Reached only if the constructor did not throw; without it a missing exception would let the
    // test pass.
    FAIL();
  } catch (const EVedavoGridError& e) {
    // The comparison is exact, so the class name of the rejected owner and the double space after
    // "class" both matter.
    EXPECT_STREQ(e.what(), "Instance of QObject class  is not a valid Owner for TCellAttributes");
  }
  try {
    TCellAttributes a(nullptr);
    FAIL();
  } catch (const EVedavoGridError& e) {
    EXPECT_STREQ(e.what(), "nil is not a valid Owner for TCellAttributes");
  }
}

TEST_F(Attributes, HeaderHeightLimits) {
  auto* d = grid->CellsDefaults();
  EXPECT_EQ(grid->HeaderRowHeight(), grid->DefaultRowHeight());
  d->SetMinHeaderRowHeight(30);
  EXPECT_EQ(grid->HeaderRowHeight(), 30);
  grid->SetHeaderRowHeight(10);
  EXPECT_EQ(grid->HeaderRowHeight(), 30);
  d->SetMaxHeaderRowHeight(20);  // below the minimum: becomes the minimum
  EXPECT_EQ(d->MaxHeaderRowHeight(), 30);
  d->SetMaxHeaderRowHeight(0);
  d->SetMaxHeaderRowHeight(40);
  d->SetMinHeaderRowHeight(50);  // above the maximum: becomes the maximum
  EXPECT_EQ(d->MinHeaderRowHeight(), 40);
}

TEST_F(Attributes, TreeSettingsDefaults) {
  EXPECT_EQ(grid->TreeSettings()->DefaultIndent(), 24);
  EXPECT_EQ(grid->TreeSettings()->LineColor(), clGray);
  EXPECT_TRUE(grid->TreeSettings()->OptionOn(pvtShowExpandButtons));
}

class Columns : public GridFixture {};

TEST_F(Columns, LookupsAndTags) {
  auto* cols = grid->Columns();
  EXPECT_EQ(cols->FindByPersistentTag(""), nullptr);
  EXPECT_EQ(cols->FindByPersistentTag("num"), cols->AllItems(1));
  EXPECT_EQ(cols->FindBySortOrder(-1), nullptr);
  try {
    // Another column already uses tag 0, so the setter throws. The check after the catch shows
    // that the refused change left the old tag 1 in place.
    cols->AllItems(1)->SetTag(0);
    FAIL();
  } catch (const EVedavoGridError& e) {
    EXPECT_STREQ(e.what(), "Duplicate column tag.");
  }
  EXPECT_EQ(cols->AllItems(1)->Tag(), 1);
  EXPECT_EQ(cols->AllItems(1)->objectName(), "Grid_Column1");
}

TEST_F(Columns, DefaultTagFollowsPositions) {
  auto* c = new TVedavoGridColumn(form.get());
  c->SetGrid(grid);
  // The fourth column gets its position, 3, as its tag while the existing tags match their
  // positions. Once column 1 carries 7 instead of 1 that no longer holds, and the next new column
  // gets -1.
  EXPECT_EQ(c->Tag(), 3);
  grid->Columns()->AllItems(1)->SetTag(7);
  auto* d = new TVedavoGridColumn(form.get());
  d->SetGrid(grid);
  EXPECT_EQ(d->Tag(), -1);
}

TEST_F(Columns, HidingRules) {
  auto* cols = grid->Columns();
  cols->AllItems(1)->SetVisible(false);
  EXPECT_EQ(grid->ColCount(), 2);
  // Visible indexes close up over a hidden column while AllItems keeps its numbering, so visible
  // index 1 now means item 2. Showing the column again puts it back in its old place.
  EXPECT_EQ(cols->GetVisibleColumn(1), cols->AllItems(2));
  cols->AllItems(1)->SetVisible(true);
  EXPECT_EQ(grid->ColCount(), 3);
  EXPECT_EQ(cols->GetVisibleColumn(1), cols->AllItems(1));
  grid->SetFixedCols(1);
  cols->AllItems(0)->SetVisible(false);  // fixed: nothing
  EXPECT_TRUE(cols->AllItems(0)->Visible());
  grid->SetFixedCols(0);
  cols->AllItems(0)->SetVisible(false);
  cols->AllItems(1)->SetVisible(false);
  cols->AllItems(2)->SetVisible(false);  // the last shown column stays
  EXPECT_TRUE(cols->AllItems(2)->Visible());
  EXPECT_EQ(grid->ColCount(), 1);
}

TEST_F(Columns, WidthConstraints) {
  auto* c = grid->Columns()->AllItems(0);
  c->WidthConstraints()->SetMin(50);
  // A maximum below the minimum is raised to it, so both limits become 50. The width is then
  // pinned: it drops to 50 without a SetWidth call, and asking for 500 changes nothing.
  c->WidthConstraints()->SetMax(40);
  EXPECT_EQ(c->WidthConstraints()->MinWidth(), 50);
  EXPECT_EQ(c->WidthConstraints()->MaxWidth(), 50);
  EXPECT_EQ(c->Width(), 50);
  c->SetWidth(500);
  EXPECT_EQ(c->Width(), 50);
}

TEST_F(Columns, ScaledWidthAt144Dpi) {
  GridPixelsPerInch::Set(144);
  // The scaled width is 100 * 144 / 96 = 150. Setting 96 again must give back exactly 100, so the
  // stored width is not altered by scaling.
  EXPECT_EQ(grid->GetColWidths(0), 150);
  GridPixelsPerInch::Set(96);
  EXPECT_EQ(grid->GetColWidths(0), 100);
}

TEST_F(Columns, StretchOneColumnToClient) {
  Show();
  // Without a border the 500 pixels given to resize are all client width, which the expected value
  // counts on.
  grid->SetBorderStyle(TBorderStyle::bsNone);
  grid->resize(500, 300);
  auto* cols = grid->Columns();
  cols->AllItems(2)->WidthConstraints()->SetAutoStretch(true);
  grid->SetOptionOn(pvgColumnsFillClientArea, true);
  // The other two columns take 100 pixels and a one-pixel line each, 202 together, and this
  // column's own line takes one more, leaving 297.
  EXPECT_EQ(cols->AllItems(2)->Width(), 500 - 202 - 1);
}

TEST_F(Columns, StretchByBasesWithMaximum) {
  Show();
  grid->SetBorderStyle(TBorderStyle::bsNone);
  // With the vertical lines off, the columns share the full 400 pixels and the quotas come out as
  // whole numbers.
  grid->SetOptions(grid->Options() & ~(pvgVertLine | pvgFixedVertLine));
  grid->resize(400, 300);
  auto* cols = grid->Columns();
  int bases[] = {1, 1, 2};
  for (int i = 0; i < 3; ++i) {
    cols->AllItems(i)->WidthConstraints()->SetStretchBase(bases[i]);
    cols->AllItems(i)->WidthConstraints()->SetAutoStretch(true);
  }
  grid->SetOptionOn(pvgColumnsFillClientArea, true);
  // The bases add up to 4, so one share is 400 / 4 = 100 pixels and the last column gets two
  // shares.
  EXPECT_EQ(cols->AllItems(0)->Width(), 100);
  EXPECT_EQ(cols->AllItems(1)->Width(), 100);
  EXPECT_EQ(cols->AllItems(2)->Width(), 200);
  cols->AllItems(2)->WidthConstraints()->SetMax(150);
  // The capped column keeps 150 and the remaining 250 pixels are split 1:1 between the other two,
  // 125 each.
  grid->ColumnsFillClientWidth();
  EXPECT_EQ(cols->AllItems(2)->Width(), 150);
  EXPECT_EQ(cols->AllItems(0)->Width(), 125);
  EXPECT_EQ(cols->AllItems(1)->Width(), 125);
}

TEST_F(Columns, ResizeAboveTotalWidthDoesNotStretch) {
  Show();
  auto* c = grid->Columns()->AllItems(2);
  grid->resize(500, 300);
  c->SetWidth(120);
  grid->resize(600, 300);
  EXPECT_EQ(c->Width(), 120);
}

}  // namespace

namespace {

TEST(ColumnLifetime, GridOrOwnerMayGoFirst) {
  {
    auto owner = std::make_unique<QObject>();
    auto* g = new TVedavoGrid;
    auto* c = new TVedavoGridColumn(owner.get());
    c->SetGrid(g);
    delete g;  // frees the columns it still holds
    // Deleting the grid must also take the column out of its QObject owner, or the owner would
    // later delete it a second time.
    EXPECT_TRUE(owner->children().isEmpty());
  }
  {
    TVedavoGrid g;
    auto owner = std::make_unique<QObject>();
    auto* c = new TVedavoGridColumn(owner.get());
    c->SetGrid(&g);
    c->SetTag(5);
    owner.reset();  // the column leaves the grid
    // The column objects are gone, but the base grid still reports at least one column, so
    // ColCount and ColumnsCount differ here.
    EXPECT_EQ(g.ColumnsCount(), 0);
    EXPECT_GE(g.ColCount(), 1);
  }
}

}  // namespace
