// Tree grid rules: the data-row resize hooks, no focus while the editor is open, and column
// stretching only when the client width crosses the columns' total width.
#include "TestMediator.h"

using namespace gridtest;

namespace {

class CountingGrid : public TVedavoGrid {
 public:
  using TVedavoGrid::TVedavoGrid;
  std::vector<TRowData> resized;
  void AutoResizeDataRow(TRowData rowData) override { resized.push_back(rowData); }
};

class Gaps : public GridFixture {};

TEST_F(Gaps, AutoResizeAllDataRowsVisitsEveryShownRow) {
  CountingGrid counting(form.get());
  auto* c = new TVedavoGridColumn(form.get());
  c->SetGrid(&counting);
  for (int i = 0; i < 5; ++i) med.Add(nullptr, QString("row %1").arg(i), i, false);
  counting.SetMediator(&med);
  counting.AutoResizeAllDataRows();
  ASSERT_EQ(counting.resized.size(), 5u);
  EXPECT_EQ(counting.resized[0], counting.GetRowData(0));
  EXPECT_EQ(counting.resized[4], counting.GetRowData(4));
  // The base hook keeps the common height.
  const int h = grid->DefaultRowHeight();
  grid->AutoResizeDataRow(nullptr);
  EXPECT_EQ(grid->DefaultRowHeight(), h);
  counting.SetMediator(nullptr);
}

TEST_F(Gaps, NoFocusWhileTheEditorIsOpen) {
  for (int i = 0; i < 3; ++i) med.Add(nullptr, QString("row %1").arg(i), i, false);
  grid->SetMediator(&med);
  Show();
  EXPECT_TRUE(grid->CanFocus());
  grid->SetOptionOn(pvgEditing, true);
  QTest::keyClick(grid, Qt::Key_X);
  ASSERT_TRUE(grid->EditorMode());
  EXPECT_FALSE(grid->CanFocus());
  grid->SetEditorMode(false);
  EXPECT_TRUE(grid->CanFocus());
  grid->setEnabled(false);
  EXPECT_FALSE(grid->CanFocus());
  grid->SetMediator(nullptr);
}

TEST_F(Gaps, ColumnsStretchOnlyWhenTheClientWidthCrossesTheirTotal) {
  Show();
  grid->SetBorderStyle(TBorderStyle::bsNone);
  grid->resize(500, 300);
  auto* stretch = grid->Columns()->AllItems(2);
  stretch->WidthConstraints()->SetAutoStretch(true);
  stretch->WidthConstraints()->SetMax(150);
  grid->SetOptionOn(pvgColumnsFillClientArea, true);
  EXPECT_EQ(stretch->Width(), 150);
  stretch->WidthConstraints()->SetMax(1000);  // no stretch of its own: the total stays 350
  ASSERT_EQ(stretch->Width(), 150);
  grid->resize(600, 300);  // 500 -> 600 does not cross 350
  EXPECT_EQ(stretch->Width(), 150);
}

}  // namespace
