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

// The value is worked out from the text each time it is asked for. Numbers outside the limits are
// clamped, even those too large for an int. Text that cannot be read goes to a limit as well: a
// lone minus gives the minimum and 4x the maximum. Only empty text gives 0.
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
  // Empty text reads as 0 even though the minimum is 5. Only Check brings the limit in and writes
  // it into the field.
  EXPECT_EQ(s.GetValue(), 0);
  s.Edit()->Check();
  EXPECT_EQ(s.Text(), "5");
}

TEST(VelmSpin, LimitsMoveValue) {
  TVelmSpinEdit s;
  s.SetMaxValue(2000000000);
  // A very large maximum is not kept as given: 2000000000 reads back as 1215752192.
  EXPECT_EQ(s.MaxValue(), 1215752192);
  s.SetValue(50);
  s.SetMaxValue(20);
  EXPECT_EQ(s.GetValue(), 20);
  // The new minimum lies above the maximum of 20 set before, and the value still follows it up to
  // 30.
  s.SetMinValue(30);
  EXPECT_EQ(s.GetValue(), 30);
}

// A minus is taken only if the minimum is below zero, and then only where it would be the first
// character: in an empty field or over a selection.
TEST(VelmSpin, MinusAcceptedOnlyWithNegativeMinimum) {
  TVelmSpinEdit s;
  s.SetText("");
  QTest::keyClick(s.Edit(), Qt::Key_Minus);
  EXPECT_EQ(s.Text(), "");
  s.SetMinValue(-10);
  QTest::keyClick(s.Edit(), Qt::Key_Minus);
  EXPECT_EQ(s.Text(), "-");
  s.SetText("3");
  // Puts the caret at the end without selecting, so that the minus cannot replace the 3.
  s.Edit()->end(false);
  QTest::keyClick(s.Edit(), Qt::Key_Minus);  // not empty and nothing selected
  EXPECT_EQ(s.Text(), "3");
  QTest::keyClick(s.Edit(), Qt::Key_A);
  EXPECT_EQ(s.Text(), "3");
}

TEST(VelmSpin, ChangingHandlerReplacesOrVetoes) {
  TVelmSpinEdit s;
  s.SetValue(1);
  // The handler gets the proposed value by reference. The step from 1 proposes 2, the handler
  // writes 10, and 10 is what the edit takes.
  s.OnChanging = [](QObject*, bool&, int& v, TUpDownDirection d) {
    if (d == TUpDownDirection::updUp) v = 10;
  };
  s.UpDown()->Step(1);
  EXPECT_EQ(s.GetValue(), 10);
  // The veto holds for steps and for SetValue alike, and the text stays in line with the old
  // value.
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
  // Turning the editor off locks typing only; the arrows go on working. Read-only stops both.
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
  // OnClick is told about steps made with the keyboard too, so the three key presses leave three
  // entries.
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
  // Without the veto this step would take 7 down to 4.
  QTest::keyClick(s.Edit(), Qt::Key_Down);
  EXPECT_EQ(s.GetValue(), 7);
  s.OnChanging = nullptr;
  s.SetReadOnly(true);
  QTest::keyClick(s.Edit(), Qt::Key_Down);
  EXPECT_EQ(s.GetValue(), 7);
}

// At a limit the handler is told the step goes nowhere (updNone) and may still send it elsewhere.
TEST(VelmSpin, StepBeyondLimitHasNoDirection) {
  TVelmSpinEdit s;
  s.SetMinMax(0, 10);
  s.show();
  std::vector<std::pair<int, TUpDownDirection>> seen;
  s.OnChanging = [&](QObject*, bool&, int& v, TUpDownDirection d) { seen.emplace_back(v, d); };
  struct Case {
    int start;
    Qt::Key key;
    int proposed;
    TUpDownDirection dir;
    int lands;
  } cases[] = {{10, Qt::Key_Up, 11, TUpDownDirection::updNone, 10},
               {0, Qt::Key_Down, -1, TUpDownDirection::updNone, 0},
               {5, Qt::Key_Up, 6, TUpDownDirection::updUp, 6},
               {5, Qt::Key_Down, 4, TUpDownDirection::updDown, 4}};
  for (const Case& c : cases) {
    s.SetValue(c.start);
    // SetValue calls OnChanging as well, so its entry is removed to leave only what the key press
    // reports.
    seen.clear();
    QTest::keyClick(s.Edit(), c.key);
    ASSERT_FALSE(seen.empty()) << c.start;
    // The handler sees the value before it is clamped: from 10 it is offered 11 with no direction,
    // and only afterwards does the edit settle at 10.
    EXPECT_EQ(seen.back().first, c.proposed) << c.start;
    EXPECT_EQ(seen.back().second, c.dir) << c.start;
    EXPECT_EQ(s.Text(), QString::number(c.lands)) << c.start;
  }
  // Wrapping turns a step beyond the maximum into the minimum.
  s.OnChanging = nullptr;
  s.SetWrap(true);
  s.SetValue(10);
  QTest::mouseClick(s.UpDown()->UpButton(), Qt::LeftButton);
  EXPECT_EQ(s.GetValue(), 0);
}

// The arrows stand on the side and in the orientation asked for, and the button the user clicks
// steps the value the way its arrow points.
TEST(VelmSpin, ArrowPlacementAndOrientation) {
  struct Case {
    TUDAlignButton align;
    TUDOrientation orient;
  } cases[] = {{TUDAlignButton::udRight, TUDOrientation::udVertical},
               {TUDAlignButton::udLeft, TUDOrientation::udVertical},
               {TUDAlignButton::udRight, TUDOrientation::udHorizontal},
               {TUDAlignButton::udLeft, TUDOrientation::udHorizontal}};
  for (const Case& c : cases) {
    // Gives each combination its own number from 0 to 3, so that a failure message tells which
    // case it was.
    const int k = int(c.align) * 2 + int(c.orient);
    TVelmSpinEdit s;
    s.resize(145, 20);
    s.SetUDAlign(c.align);
    s.SetUDOrientation(c.orient);
    s.show();
    const QRect edit = s.Edit()->geometry(), arrows = s.UpDown()->geometry();
    EXPECT_EQ(edit.width() + arrows.width(), 145) << k;
    if (c.align == TUDAlignButton::udLeft) {
      EXPECT_EQ(arrows.left(), 0) << k;
      // QRect::right() is the last column inside, so adding 1 means that the edit starts right
      // beside the arrows, with no gap and no overlap.
      EXPECT_EQ(edit.left(), arrows.right() + 1) << k;
    } else {
      EXPECT_EQ(edit.left(), 0) << k;
      EXPECT_EQ(arrows.left(), edit.right() + 1) << k;
    }
    QToolButton* up = s.UpDown()->UpButton();
    QToolButton* down = s.UpDown()->DownButton();
    if (c.orient == TUDOrientation::udVertical) {
      EXPECT_LT(up->geometry().top(), down->geometry().top()) << k;
      EXPECT_EQ(up->arrowType(), Qt::UpArrow) << k;
    } else {
      // Side by side, the button that steps down stands on the left and the one that steps up on
      // the right, whichever side of the edit the arrows are on.
      EXPECT_LT(down->geometry().left(), up->geometry().left()) << k;
      EXPECT_EQ(up->geometry().top(), down->geometry().top()) << k;
      EXPECT_EQ(up->arrowType(), Qt::RightArrow) << k;
      EXPECT_EQ(down->arrowType(), Qt::LeftArrow) << k;
    }
    s.SetValue(5);
    // Click whatever is drawn at the right (or lower) and the left (or upper) end of the arrows.
    auto clickAt = [&s](QPoint p) {
      // Asks the edit which widget really lies at the point, instead of taking the button by name,
      // so swapped buttons would show up as a wrong value. A failed ASSERT leaves only this
      // lambda.
      QWidget* w = s.childAt(p);
      ASSERT_NE(w, nullptr);
      QTest::mouseClick(w, Qt::LeftButton, {}, w->mapFrom(&s, p));
    };
    const bool vertical = c.orient == TUDOrientation::udVertical;
    // The first click goes two pixels inside the top or right end and must take 5 to 6; the
    // second, at the opposite end, must bring it back to 5.
    clickAt(vertical ? QPoint(arrows.center().x(), arrows.top() + 2) : QPoint(arrows.right() - 2, arrows.center().y()));
    EXPECT_EQ(s.GetValue(), 6) << k;
    clickAt(vertical ? QPoint(arrows.center().x(), arrows.bottom() - 2) : QPoint(arrows.left() + 2, arrows.center().y()));
    EXPECT_EQ(s.GetValue(), 5) << k;
  }
}

TEST(VelmSpin, BorderStyleFramesTheEdit) {
  TVelmSpinEdit s;
  EXPECT_EQ(s.BorderStyle(), TBorderStyle::bsSingle);
  EXPECT_TRUE(s.Edit()->hasFrame());
  // The style has to reach the inner edit, since its frame is the one being checked.
  s.SetBorderStyle(TBorderStyle::bsNone);
  EXPECT_FALSE(s.Edit()->hasFrame());
  s.SetBorderStyle(TBorderStyle::bsSingle);
  EXPECT_TRUE(s.Edit()->hasFrame());
}

// A height below what the font needs is raised to it; a bigger font raises the least height.
TEST(VelmSpin, TooLowIsRaisedToTheFontsHeight) {
  TVelmSpinEdit s;
  s.show();
  const int least = s.MinimumEditHeight();
  s.resize(145, 5);
  // Asked for 5, the control takes the least height instead, and the edit and the arrows both fill
  // it.
  EXPECT_EQ(s.height(), least);
  EXPECT_EQ(s.Edit()->height(), least);
  EXPECT_EQ(s.UpDown()->height(), least);
  s.resize(145, least + 10);
  EXPECT_EQ(s.height(), least + 10);
  QFont big = s.font();
  big.setPointSize(big.pointSize() * 3);
  s.setFont(big);
  EXPECT_GT(s.MinimumEditHeight(), least);
  // The height that was enough before is now too low for the larger font, so the same resize is
  // raised to the new least height.
  s.resize(145, least);
  EXPECT_EQ(s.height(), s.MinimumEditHeight());
}

// The shared read-only tool: spin arrows and keys, the mask's up-down and the grid's editors all stop.
using ReadOnlyTool = gridtest::GridFixture;

// One call on the form has to reach three different kinds of control among its children. Each is
// tried while locked and again after unlocking, so that a control that would not have reacted
// anyway cannot pass.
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
  // Unlocking must not give this grid an editing option it never had, which is checked at the end.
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
  // F2 opens the editor on the clicked cell when editing is allowed, as the same two steps show
  // after unlocking.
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
  // Takes the mediator away from the grid before the fixture is torn down, so the grid no longer
  // depends on it while both are being destroyed.
  grid->SetMediator(nullptr);
}

}  // namespace
