// Integer spin edit: value derived from the text, limits, typing filter and change veto.
#include "VelmSpin.h"

#include "GridInput.h"
#include "TestMediator.h"
#include "common/Tools.h"
#include "VelmIPAddress.h"

#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace VelmGrid;

namespace {

TEST(VelmSpin, ValueOfText) {
  TVelmSpinEdit s;
  s.SetMinMax(-10, 100);
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"", 0}, {"42", 42}, {"500", 100}, {"-50", -10}, {"-", -10},
               {"-99999999999", -10}, {"99999999999", 100}, {"4x", 100}};
  for (auto c : cases) {
    s.SetText(c.text);
    EXPECT_EQ(s.GetValue(), c.value) << c.text;
  }
}

TEST(VelmSpin, LeavingFieldRewritesText) {
  TVelmSpinEdit s;
  s.SetMinValue(5);
  s.SetText("");
  EXPECT_EQ(s.GetValue(), 0);
  s.Edit()->Check();
  EXPECT_EQ(s.Text(), "5");
}

TEST(VelmSpin, LimitsMoveValue) {
  TVelmSpinEdit s;
  s.SetMaxValue(2000000000);
  EXPECT_EQ(s.MaxValue(), 1215752192);
  s.SetValue(50);
  s.SetMaxValue(20);
  EXPECT_EQ(s.GetValue(), 20);
  s.SetMinValue(30);
  EXPECT_EQ(s.GetValue(), 30);
}

TEST(VelmSpin, MinusAcceptedOnlyWithNegativeMinimum) {
  TVelmSpinEdit s;
  s.SetText("");
  QTest::keyClick(s.Edit(), Qt::Key_Minus);
  EXPECT_EQ(s.Text(), "");
  s.SetMinValue(-10);
  QTest::keyClick(s.Edit(), Qt::Key_Minus);
  EXPECT_EQ(s.Text(), "-");
  s.SetText("3");
  s.Edit()->end(false);
  QTest::keyClick(s.Edit(), Qt::Key_Minus);  // not empty and nothing selected
  EXPECT_EQ(s.Text(), "3");
  QTest::keyClick(s.Edit(), Qt::Key_A);
  EXPECT_EQ(s.Text(), "3");
}

TEST(VelmSpin, ChangingHandlerReplacesOrVetoes) {
  TVelmSpinEdit s;
  s.SetValue(1);
  s.OnChanging = [](QObject*, bool&, int& v, TUpDownDirection d) {
    if (d == TUpDownDirection::updUp) v = 10;
  };
  s.UpDown()->Step(1);
  EXPECT_EQ(s.GetValue(), 10);
  s.OnChanging = [](QObject*, bool& allow, int&, TUpDownDirection) { allow = false; };
  s.UpDown()->Step(1);
  s.SetValue(3);
  EXPECT_EQ(s.GetValue(), 10);
  EXPECT_EQ(s.Text(), "10");
}

TEST(VelmSpin, ReadOnlyAndEditorEnabled) {
  TVelmSpinEdit s;
  s.SetReadOnly(true);
  EXPECT_FALSE(s.UpDown()->isEnabled());
  EXPECT_TRUE(s.Edit()->isReadOnly());
  s.SetReadOnly(false);
  s.SetEditorEnabled(false);
  EXPECT_TRUE(s.UpDown()->isEnabled());
  EXPECT_TRUE(s.Edit()->isReadOnly());
}

TEST(VelmSpin, ArrowKeysStepLikeTheArrows) {
  TVelmSpinEdit s;
  s.SetMinMax(0, 10);
  s.SetIncrement(3);
  s.SetValue(4);
  std::vector<TUDBtnType> clicks;
  s.OnClick = [&](QObject*, TUDBtnType t) { clicks.push_back(t); };
  QTest::keyClick(s.Edit(), Qt::Key_Up);
  EXPECT_EQ(s.GetValue(), 7);
  QTest::keyClick(s.Edit(), Qt::Key_Up);
  EXPECT_EQ(s.GetValue(), 10);  // held at the maximum
  QTest::keyClick(s.Edit(), Qt::Key_Down);
  EXPECT_EQ(s.GetValue(), 7);
  EXPECT_EQ(clicks, (std::vector<TUDBtnType>{TUDBtnType::btNext, TUDBtnType::btNext, TUDBtnType::btPrev}));
  // A vetoed step changes nothing; a read-only edit does not step at all.
  s.OnChanging = [](QObject*, bool& allow, int&, TUpDownDirection) { allow = false; };
  QTest::keyClick(s.Edit(), Qt::Key_Down);
  EXPECT_EQ(s.GetValue(), 7);
  s.OnChanging = nullptr;
  s.SetReadOnly(true);
  QTest::keyClick(s.Edit(), Qt::Key_Down);
  EXPECT_EQ(s.GetValue(), 7);
}

// The shared read-only tool: spin arrows and keys, the mask's up-down and the grid's editors all stop.
using ReadOnlyTool = gridtest::GridFixture;

TEST_F(ReadOnlyTool, StopsEveryChange) {
  auto* node = med.Add(nullptr, "one", 1, false);
  grid->SetOptionOn(pvgEditing, true);
  grid->SetMediator(&med);
  auto* spin = new TVelmSpinEdit(form.get());
  spin->setGeometry(0, 300, 80, 20);
  spin->SetMinMax(0, 100);
  spin->SetValue(5);
  auto* mask = new TVelmIPMask(form.get());
  mask->move(100, 300);
  mask->SetNML(24);
  auto* display = new TVedavoGrid(form.get());  // a grid that never edits
  display->setGeometry(200, 300, 100, 20);
  Show();
  SetReadOnly(form.get(), true);
  QTest::mouseClick(spin->UpDown()->UpButton(), Qt::LeftButton);
  QTest::keyClick(spin->Edit(), Qt::Key_Up);
  EXPECT_EQ(spin->GetValue(), 5);
  EXPECT_TRUE(spin->Edit()->isReadOnly());
  EXPECT_FALSE(mask->UpDown()->isEnabled());
  EXPECT_TRUE(mask->Edit()->ReadOnly());
  grid_input::Click(grid, gridtest::kName, node);
  grid_input::Key(grid, Qt::Key_F2);
  EXPECT_FALSE(grid->EditorMode());
  // Back to editable: all of them work again.
  SetReadOnly(form.get(), false);
  QTest::keyClick(spin->Edit(), Qt::Key_Up);
  EXPECT_EQ(spin->GetValue(), 6);
  EXPECT_TRUE(mask->UpDown()->isEnabled());
  grid_input::Click(grid, gridtest::kName, node);
  grid_input::Key(grid, Qt::Key_F2);
  EXPECT_TRUE(grid->EditorMode());
  EXPECT_FALSE(display->OptionOn(pvgEditing));
  grid->SetMediator(nullptr);
}

}  // namespace
