// Integer spin edit: value derived from the text, limits, typing filter and change veto.
#include "VelmSpin.h"

#include <QTest>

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

}  // namespace
