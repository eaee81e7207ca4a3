// The Apply / Close-or-Cancel panel: button state from the three facts, clicks and layout.
#include "DialogPanel.h"

#include <gtest/gtest.h>

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>

using namespace VelmGrid;

// Checks the panel's buttons as a function of three facts: unsaved changes, edit rights and
// conflicts. Apply needs changes and rights and no conflicts, while the second button reads Cancel
// whenever there are changes and Close otherwise, and calls the matching handler. The remaining
// tests follow clicks to those handlers and measure where the buttons are placed.
TEST(DialogPanel, ButtonsFollowChangesRightsAndConflicts) {
  TDialogPanel panel;
  EXPECT_FALSE(panel.btApply()->isEnabled());
  EXPECT_EQ(panel.btClose()->text(), "&Close");
  const struct {
    bool changed, rights, conflicts, apply;
    const char* second;
  } cases[] = {
      {false, true, false, false, "&Close"}, {true, true, false, true, "&Cancel"},
      {true, true, true, false, "&Cancel"},  {true, false, false, false, "&Cancel"},
      {false, false, true, false, "&Close"}, {true, false, true, false, "&Cancel"},
  };
  // One panel serves all cases, so each case sets all three facts and nothing carries over from
  // the case before.
  for (const auto& c : cases) {
    panel.SetDataChanged(c.changed);
    panel.SetHasEditRights(c.rights);
    panel.SetHasConflicts(c.conflicts);
    EXPECT_EQ(panel.btApply()->isEnabled(), c.apply);
    EXPECT_EQ(panel.CanApply(), c.apply);
    EXPECT_EQ(panel.btClose()->text(), c.second);
  }
}

TEST(DialogPanel, ClicksReachTheWindow) {
  TDialogPanel panel;
  panel.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
  int applied = 0, cancelled = 0, closed = 0, help = 0;
  panel.OnCancel = [&](QObject*) { ++cancelled; };
  panel.OnClose = [&](QObject*) { ++closed; };
  QObject::connect(&panel, &TDialogPanel::HelpClicked, [&] { ++help; });
  QTest::mouseClick(panel.btClose(), Qt::LeftButton);
  panel.SetDataChanged(true);
  QTest::mouseClick(panel.btClose(), Qt::LeftButton);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(cancelled, 1);
  // Without a handler, Apply refreshes the buttons; with one, the window's routine runs.
  panel.Apply();
  EXPECT_EQ(applied, 0);
  // Clearing the change flag inside the handler is what disables Apply again and turns Cancel back
  // into Close.
  panel.SetOnApply([&](QObject* sender) {
    EXPECT_EQ(sender, &panel);
    ++applied;
    panel.SetDataChanged(false);
  });
  // The click only counts on an enabled button. Changes were set above, and edit rights are never
  // set here, so a new panel must start with them.
  QTest::mouseClick(panel.btApply(), Qt::LeftButton);
  EXPECT_EQ(applied, 1);
  EXPECT_FALSE(panel.btApply()->isEnabled());
  EXPECT_EQ(panel.btClose()->text(), "&Close");
  panel.CancelClose();
  EXPECT_EQ(closed, 2);
  QTest::mouseClick(panel.btHelp(), Qt::LeftButton);
  EXPECT_EQ(help, 1);
}

TEST(DialogPanel, Layout) {
  TDialogPanel panel;
  panel.resize(500, 41);
  panel.SetButtonWidth(90);
  panel.SetSpacing(8);
  EXPECT_EQ(panel.btApply()->x(), 8);
  // Spacing, Apply and spacing again: 8 + 90 + 8 = 106. The help panel takes one button and one
  // gap, 98, and ends at the last pixel, 499.
  EXPECT_EQ(panel.btClose()->x(), 106);
  EXPECT_EQ(panel.pnlHelp()->width(), 98);
  EXPECT_EQ(panel.pnlHelp()->geometry().right(), 499);
  EXPECT_EQ(panel.btHelp()->width(), 90);
  const int top = (41 - panel.ButtonHeight()) / 2;
  EXPECT_EQ(panel.btApply()->y(), top);
  EXPECT_EQ(panel.btClose()->y(), top);
  // The help button's y is relative to its own panel, so that panel's y is added before comparing.
  EXPECT_EQ(panel.btHelp()->y() + panel.pnlHelp()->y(), top);
  panel.SetButtonHeight(30);
  EXPECT_EQ(panel.btClose()->height(), 30);
  EXPECT_EQ(panel.btApply()->y(), (41 - 30) / 2);
  panel.SetSplitLine(false);
  // The panel is never shown, so isVisible would be false in any case; isVisibleTo tells whether
  // the line itself was hidden.
  EXPECT_FALSE(panel.bvLine()->isVisibleTo(&panel));
  EXPECT_EQ(panel.btHelp()->y() + panel.pnlHelp()->y(), (41 - 30) / 2);
}

// Laid out beside a plain button in a window's bottom row, the panel keeps room for its three
// buttons: none is cut by the panel's edge, however small the window is made.
TEST(DialogPanel, ALayoutNeverCutsItsButtons) {
  QWidget window;
  auto* row = new QHBoxLayout(&window);
  row->addWidget(new QPushButton(QStringLiteral("Voice Mail and Fax Usage..."), &window));
  auto* panel = new TDialogPanel(&window);
  row->addWidget(panel, 1);
  // Smaller than the row needs: the layout holds the window at its minimum size, which must
  // include the panel's three buttons.
  window.resize(200, 10);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  for (QPushButton* b : {panel->btApply(), panel->btClose(), panel->btHelp()}) {
    const QRect inPanel(b->mapTo(panel, QPoint(0, 0)), b->size());
    EXPECT_TRUE(panel->rect().contains(inPanel)) << b->objectName().toStdString();
  }
  EXPECT_LE(panel->btClose()->geometry().right(), panel->pnlHelp()->geometry().left());
}
