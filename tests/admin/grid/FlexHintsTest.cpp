// Hint windows: closing rules per event and resist modes, the shared event hook, automatic and
// manual hints, list item hints and word-boundary cutting.
#include "common/FlexHintsUtils.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <memory>

namespace {

// Makes a persistent window, which hiding does not free, so the caller deletes it; the exit test
// leaves that to the end of the program. The mode, text and rectangle are set before the window is
// displayed.
TFlexibleHintWindow* ShownAt(const QRect& r, THintHideMode mode = THintHideMode::hhmAuto) {
  TFlexibleHintWindow* h = TFlexibleHintWindow::CreatePersistent();
  h->HintHideMode = mode;
  h->Hint = "hint";
  h->PreferredRect = r;
  h->SetDisplaying(true);
  return h;
}

// Asks the rule directly through IsHintMsg. The window is never displayed, so neither the event
// hook nor the real mouse plays a part; only Resist, the message and the point count.
TEST(FlexHints, ClosingRulesByEventAndResist) {
  std::unique_ptr<TFlexibleHintWindow> h(TFlexibleHintWindow::CreatePersistent());
  h->setGeometry(100, 100, 50, 20);
  // The hint covers x 100 to 149 and y 100 to 119, so the first point lies inside it and the
  // second well outside.
  const QPoint in(110, 110), out(10, 10);
  using M = THintMsg;
  // Each resist flag holds back one kind of input only. A typed character counts as a key down and
  // a key press, so it takes both hrmKeyPress and hrmKeyDown to survive it. hrmClickIn and
  // hrmClickOut likewise cover one side each: with hrmClickIn alone, a press at (10,10) still
  // closes the hint.
  struct Case {
    THintResistModes resist;
    M msg;
    QPoint at;
    bool closes;
  } cases[] = {
      {hrmLeave, M::MouseMove, out, false},         {0, M::MouseMove, out, true},
      {hrmLeave, M::MouseMove, in, false},          {hrmLeave, M::KeyChar, in, true},
      {hrmLeave | hrmKeyPress, M::KeyChar, in, true},  // the key-down part still closes
      {hrmLeave | hrmKeyPress | hrmKeyDown, M::KeyChar, in, false},
      {hrmLeave | hrmKeyDown, M::KeyDown, in, false}, {hrmLeave, M::KeyUp, in, false},
      {0, M::KeyUp, out, false},                    {0, M::ButtonUp, out, false},
      {hrmLeave, M::ButtonDown, in, true},          {hrmLeave | hrmClickIn, M::ButtonDown, in, false},
      {hrmLeave | hrmClickIn, M::ButtonDown, out, true}, {hrmLeave | hrmClickOut, M::ButtonDown, out, false},
      {hrmLeave, M::NcButtonDown, in, true},        {hrmLeave, M::NcMouseMove, out, false},
      {hrmLeave | hrmDblClickIn, M::ButtonDblClick, in, false}, {hrmLeave, M::Activate, in, true},
  };
  for (const auto& c : cases) {
    // One window serves all cases because the answer follows the current value of Resist.
    h->Resist = c.resist;
    EXPECT_EQ(h->IsHintMsg(c.msg, c.at), c.closes) << int(c.resist) << " " << int(c.msg);
  }
}

TEST(FlexHints, SecondAutoHintClosesFirstManualStaysAndHookIsShared) {
  THintMessageQueue* q = HintMessageQueue();
  // The queue is shared by the whole program, so this holds only if the tests that ran before left
  // no hint displayed.
  ASSERT_EQ(q->Count(), 0);
  EXPECT_FALSE(q->HookInstalled());
  std::unique_ptr<TFlexibleHintWindow> manual(ShownAt(QRect(0, 0, 40, 20), THintHideMode::hhmManual));
  std::unique_ptr<TFlexibleHintWindow> a(ShownAt(QRect(50, 0, 40, 20)));
  EXPECT_TRUE(q->HookInstalled());
  // Both kinds of hint are counted, although only automatic ones displace each other.
  EXPECT_EQ(q->Count(), 2);
  std::unique_ptr<TFlexibleHintWindow> b(ShownAt(QRect(100, 0, 40, 20)));
  // Displaying b has closed a, since two automatic hints are not shown together. The manual hint
  // takes no part in that.
  EXPECT_FALSE(a->Displaying());
  EXPECT_TRUE(b->Displaying());
  EXPECT_TRUE(manual->Displaying());
  EXPECT_EQ(GetHint(nullptr, false), b.get());
  // A key press closes the automatic hint, not the manual one.
  QWidget target;
  target.show();
  // The key goes to an unrelated widget, so the hint can learn of it only through the
  // application's event hook.
  QTest::keyClick(&target, Qt::Key_A);
  EXPECT_FALSE(b->Displaying());
  EXPECT_TRUE(manual->Displaying());
  // The hook stays while any hint is displayed, here the manual one, and is removed when the last
  // one is hidden.
  EXPECT_TRUE(q->HookInstalled());
  manual->SetDisplaying(false);
  EXPECT_EQ(q->Count(), 0);
  EXPECT_FALSE(q->HookInstalled());
}

TEST(FlexHints, NormalHintFreesItselfWhenHidden) {
  // A guarded pointer, because this kind of window deletes itself and must not be deleted by the
  // test.
  QPointer<TFlexibleHintWindow> h = TFlexibleHintWindow::CreateNormal();
  int activated = 0, cancelled = 0;
  h->OnFlexHintActivate = [&](TFlexibleHintWindow*) { ++activated; };
  h->OnFlexHintCancel = [&](TFlexibleHintWindow*) { ++cancelled; };
  h->Hint = "x";
  h->SetDisplaying(true);
  EXPECT_EQ(activated, 1);
  bool allowCancel = false;
  // Installed once and read by reference, so the same callback first refuses and then allows. A
  // refused cancel leaves the window displayed, and the test can try again.
  h->OnFlexHintCanCancel = [&](TFlexibleHintWindow*, bool& allow) { allow = allowCancel; };
  h->CancelHint();
  EXPECT_TRUE(h->Displaying());
  allowCancel = true;
  h->CancelHint();
  EXPECT_EQ(cancelled, 1);
  // The window is released by a deferred deletion, so without this call the pointer would still be
  // set at the next check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(h.isNull());
}

// When the program's event loop ends, every window still shown that has no owner is freed, the
// persistent ones too; one with an owner goes with its owner.
TEST(FlexHintsAtExit, WindowsStillShownAreFreedWhenTheProgramEnds) {
  // In this style the child process starts the test program again instead of merely forking it,
  // which matters for a program that already has a running QApplication.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The body runs in the child, and its exit code carries the verdict: 0 only if both windows
  // without an owner are destroyed once exec() has returned while the owned one still exists. The
  // flags are static so that lambdas without captures can set them. The zero timer ends the loop
  // as soon as it starts, and _Exit leaves without running destructors or exit handlers, which
  // could otherwise change the picture.
  EXPECT_EXIT(
      {
        static bool persistentFreed = false;
        static bool normalFreed = false;
        TFlexibleHintWindow* persistent = ShownAt(QRect(0, 0, 40, 20), THintHideMode::hhmManual);
        QObject::connect(persistent, &QObject::destroyed, [] { persistentFreed = true; });
        TFlexibleHintWindow* normal = TFlexibleHintWindow::CreateNormal();
        normal->HintHideMode = THintHideMode::hhmManual;
        normal->Hint = "x";
        normal->SetDisplaying(true);
        QObject::connect(normal, &QObject::destroyed, [] { normalFreed = true; });
        QWidget owner;
        QPointer<TFlexibleHintWindow> owned = TFlexibleHintWindow::CreatePersistent(&owner);
        owned->HintHideMode = THintHideMode::hhmManual;
        owned->Hint = "y";
        owned->SetDisplaying(true);
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
        std::_Exit(persistentFreed && normalFreed && owned ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(FlexHints, HintForControlCoversItWithBorder) {
  QWidget form;
  form.resize(200, 100);
  QLabel label("text", &form);
  label.setGeometry(20, 20, 80, 20);
  form.show();
  TFlexibleHintWindow* h = ShowHintForControl(&label, "full text", false, false);
  EXPECT_TRUE(h->Displaying());
  EXPECT_EQ(h->Link, &label);
  // The hint is linked to the label and takes its place from the label's bounds with a margin, not
  // from the mouse.
  EXPECT_EQ(h->PreferredRect, MarginRect(ControlBounds(&label), 3, 2));
  EXPECT_EQ(h->Resist, hrmLeave);
  // A control has one hint window at a time. Passing true as the third argument changes Resist
  // from hrmLeave to 0, so the hint then closes when the mouse leaves it.
  EXPECT_EQ(GetHintForControl(&label, "again", true, false), h);  // the same window, set up anew
  EXPECT_EQ(h->Resist, 0);
  HideHint(&label, false);
  EXPECT_FALSE(HintPresents(&label, true));
}

// Without a border colour the hint has the platform's tool-tip frame; with one, a frame of it.
TEST(FlexHints, TheFrameIsThePlatformsUnlessABorderColourIsGiven) {
  // An invalid colour stands for "none given" and selects the platform's frame.
  for (const QColor border : {QColor(), QColor(Qt::red)}) {
    SCOPED_TRACE(border.isValid() ? "red border" : "platform frame");
    TStdHintWindow* h = TStdHintWindow::CreatePersistent();
    // A blank text leaves the middle of the window unpainted, so the pixel sampled there shows the
    // plain background.
    h->Hint = " ";
    h->BorderColor = border;
    h->PreferredRect = QRect(40, 40, 80, 30);
    h->SetDisplaying(true);
    const QImage shot = h->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QColor inside = shot.pixelColor(shot.width() / 2, shot.height() / 2);
    EXPECT_EQ(inside, h->Background);
    // Samples the middle of each side and keeps away from the corners, which a style may round.
    // For an image of 80 by 30 these are (0,15), (40,0), (79,15) and (40,29).
    for (const QPoint edge : {QPoint(0, shot.height() / 2), QPoint(shot.width() / 2, 0),
                              QPoint(shot.width() - 1, shot.height() / 2), QPoint(shot.width() / 2, shot.height() - 1)}) {
      const QColor c = shot.pixelColor(edge);
      EXPECT_NE(c, h->Background) << edge.x() << "," << edge.y();
      // Only a given colour can be compared exactly. The platform's frame depends on the style, so
      // there it is enough that it differs from the background.
      if (border.isValid()) EXPECT_EQ(c, border);
    }
    delete h;
  }
}

TEST(FlexHints, ListItemHintOnlyForCutCaptions) {
  QListWidget list;
  list.resize(120, 100);
  list.addItem("short");
  list.addItem("a caption that is much too long to fit the list");
  list.show();
  // Starts as null: the first call that needs a window creates it and stores it here, and later
  // calls use it again.
  TFlexibleHintWindow* hint = nullptr;
  const QPoint onLong = list.visualItemRect(list.item(1)).center();
  const QPoint onShort = list.visualItemRect(list.item(0)).center();
  ShowHintForListboxItem(&list, onLong, hint);
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->Displaying());
  EXPECT_EQ(hint->Hint, list.item(1)->text());
  // The window remembers the row it was shown for in its "tag" property; -1 means no row.
  EXPECT_EQ(hint->property("tag").toInt(), 1);
  ShowHintForListboxItem(&list, onShort, hint);
  // A caption that fits hides the window but does not free it, so the test still deletes it at the
  // end.
  EXPECT_FALSE(hint->Displaying());
  EXPECT_EQ(hint->property("tag").toInt(), -1);
  delete hint;
}

TEST(FlexHints, BreakByWordsMovesTheCutToAWordEnd) {
  const QString ell = QString(QChar(0x2026));
  // "Hello wo…" stops inside "world", so the cut goes back to the end of "Hello", and keep decides
  // whether the blank before the ellipsis stays. "He…" has no earlier word end to go back to and
  // stays as it is, as does a text without an ellipsis.
  struct Case {
    QString full, cut;
    bool keep;
    QString result;
  } cases[] = {
      {"Hello world", "Hello wo" + ell, false, "Hello" + ell},
      {"Hello world", "Hello wo" + ell, true, "Hello " + ell},
      {"Hello world", "Hello " + ell, false, "Hello" + ell},
      {"Hello world", "Hello " + ell, true, "Hello " + ell},
      {"Hello", "Hello", false, "Hello"},
      {"Hello", "He" + ell, true, "He" + ell},
      {"abc", "x", false, "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(BreakByWords(c.full, c.cut, c.keep), c.result) << c.cut.toStdString();
  // Counts the leading characters the two strings share: "ab" matches and the third differs,
  // giving 2.
  EXPECT_EQ(SameStringUpTo("abcd", "abxd"), 2);
  QLabel label;
  label.resize(60, 20);
  // No valid result is negative, so a value of 0 or more shows that the call has filled it in.
  int left = -1;
  const QString cut = GetCuttedText(&label, "a very long label text", false, &left);
  EXPECT_TRUE(cut.endsWith(ell));
  EXPECT_GE(left, 0);
}

// A label is cut as it draws its text: with a buddy the ampersands are accelerator marks ("&&" one
// ampersand, "&x" an underlined x), without one they are shown and measured as they stand.
TEST(FlexHints, CutLabelTextMeasuresAmpersandsAsTheLabelShowsThem) {
  const QString ell = QString(QChar(0x2026));
  // With a buddy this is drawn as "Save && Exit", 12 characters; without one, all 15 characters
  // are drawn.
  const QString text = QStringLiteral("Save &&&& E&xit");
  QLineEdit buddy;
  const struct {
    bool hasBuddy;
    bool wideAsMarks;  // label as wide as the text with the marks taken out, else as it stands
    bool cut;
  } cases[] = {
      {true, true, false},
      {false, false, false},
      {false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.hasBuddy ? "buddy" : "no buddy") + (c.wideAsMarks ? ", width of the marked text" : ""));
    QLabel label;
    // The buddy is the only difference in the label's set-up, so it alone decides how the
    // ampersands are measured.
    if (c.hasBuddy) label.setBuddy(&buddy);
    const QFontMetrics fm(label.font());
    const int marked = fm.size(Qt::TextShowMnemonic, text).width();
    const int literal = fm.horizontalAdvance(text);
    // The cases rest on the two widths being different. If they were equal, the third label would
    // not be too narrow.
    ASSERT_LT(marked, literal);
    const int slack = c.cut ? 0 : 2;  // the elision rounds its measure
    // The contents margins are added because the text has only the room inside them.
    label.resize((c.wideAsMarks ? marked : literal) + slack + label.contentsMargins().left() +
                     label.contentsMargins().right(),
                 20);
    int left = -1;
    const QString result = GetCuttedText(&label, text, false, &left);
    if (c.cut) {
      EXPECT_TRUE(result.endsWith(ell)) << result.toStdString();
    } else {
      EXPECT_EQ(result, text);
      EXPECT_GE(left, 0);
      // The room left over is no more than the slack of 2 pixels given above, which shows that the
      // text was measured by the same rule that sized the label.
      EXPECT_LE(left, 2);
    }
  }
}


// A shown automatic hint against the user's real input, through the application's event hook:
// key releases and mouse releases never close it, a mouse move closes it only when it lies
// outside and leaving is not resisted, key presses and clicks close it unless resisted.
TEST(FlexHints, RealInputClosesOrKeepsAShownHint) {
  enum class Input { KeyRelease, KeyChar, KeyDown, MoveOver, MoveOutside, ClickOutside, ReleaseOutside, ClickOnHint, DoubleClickOutside };
  struct Case {
    const char* what;
    THintResistModes resist;
    Input input;
    bool closes;
  };
  const Case cases[] = {
      {"a key release", 0, Input::KeyRelease, false},
      {"a mouse release", 0, Input::ReleaseOutside, false},
      {"a move away with leaving resisted", hrmLeave, Input::MoveOutside, false},
      {"a move away", 0, Input::MoveOutside, true},
      {"a move over the hint", 0, Input::MoveOver, false},
      {"a typed letter", hrmLeave, Input::KeyChar, true},
      {"a typed letter with key presses resisted", hrmLeave | hrmKeyPress | hrmKeyDown, Input::KeyChar, false},
      {"a key without a character", hrmLeave, Input::KeyDown, true},
      {"a key without a character, key downs resisted", hrmLeave | hrmKeyDown, Input::KeyDown, false},
      {"a click elsewhere", hrmLeave, Input::ClickOutside, true},
      {"a click elsewhere, resisted", hrmLeave | hrmClickOut, Input::ClickOutside, false},
      {"a click on the hint, outside clicks resisted", hrmLeave | hrmClickOut, Input::ClickOnHint, true},
      {"a click on the hint, resisted", hrmLeave | hrmClickIn, Input::ClickOnHint, false},
      // The press before the double click is resisted, so the double click decides.
      {"a double click elsewhere", hrmLeave | hrmClickOut, Input::DoubleClickOutside, true},
      {"a double click elsewhere, resisted", hrmLeave | hrmClickOut | hrmDblClickOut, Input::DoubleClickOutside, false},
  };
  QWidget target;
  // Placed well away from the hint, which goes to (100,100), so that a point on the target is
  // never also on the hint.
  target.setGeometry(400, 300, 120, 60);
  target.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<TFlexibleHintWindow> h(TFlexibleHintWindow::CreatePersistent());
    h->Resist = hrmLeave;  // shown with the mouse away from it
    h->Hint = "hint";
    h->PreferredRect = QRect(100, 100, 60, 30);
    QCursor::setPos(20, 20);
    h->SetDisplaying(true);
    ASSERT_TRUE(h->Displaying());
    // Set only once the hint is up. With 0 in force from the start, the distant cursor could close
    // it before the tested input arrives.
    h->Resist = c.resist;
    const QPoint onHint = h->rect().center();
    const bool overHint = c.input == Input::MoveOver || c.input == Input::ClickOnHint;
    // Puts the real cursor where the simulated event happens, so that a rule reading the cursor
    // and one reading the event see the same place.
    QCursor::setPos(overHint ? h->mapToGlobal(onHint) : QPoint(20, 20));
    switch (c.input) {
      case Input::KeyRelease: QTest::keyRelease(&target, Qt::Key_A); break;
      case Input::KeyChar: QTest::keyPress(&target, Qt::Key_A); break;
      // Shift produces no character, so only the key-down rule applies. The letter A brings both
      // parts, which is why its resisting case needs two flags.
      case Input::KeyDown: QTest::keyPress(&target, Qt::Key_Shift); break;
      case Input::MoveOver: QTest::mouseMove(h.get(), onHint); break;
      case Input::MoveOutside: QTest::mouseMove(&target, QPoint(10, 10)); break;
      case Input::ClickOutside: QTest::mousePress(&target, Qt::LeftButton, {}, QPoint(10, 10)); break;
      case Input::ReleaseOutside: QTest::mouseRelease(&target, Qt::LeftButton, {}, QPoint(10, 10)); break;
      case Input::ClickOnHint: QTest::mousePress(h.get(), Qt::LeftButton, {}, onHint); break;
      case Input::DoubleClickOutside: QTest::mouseDClick(&target, Qt::LeftButton, {}, QPoint(10, 10)); break;
    }
    // Checks the hint's own state and the widget's visibility separately, since the two must
    // agree.
    EXPECT_EQ(!h->Displaying(), c.closes);
    EXPECT_EQ(!h->isVisible(), c.closes);
    // Lets go of whatever the case pressed, so that no button or key is still held when the next
    // case begins.
    QTest::mouseRelease(&target, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::keyRelease(&target, Qt::Key_A);
  }
  // Some cases leave their hint displayed until its pointer deletes it, so this also shows that a
  // deleted window leaves the queue.
  EXPECT_EQ(HintMessageQueue()->Count(), 0);
}

// Hiding reports itself to OnFlexHintCancel, also for a hint that was not shown (a list item
// whose caption fits hides the list's hint); a refused cancel reports nothing.
TEST(FlexHints, HidingIsReportedUnlessRefused) {
  struct Case {
    const char* what;
    bool shown, allow, reported;
  };
  const Case cases[] = {
      {"shown", true, true, true},
      {"never shown", false, true, true},
      {"refused", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QListWidget list;
    list.resize(200, 100);
    list.addItem(QStringLiteral("fits"));
    // Eighty characters cannot fit in a list 200 pixels wide, so this row is the one that gets a
    // hint.
    list.addItem(QString(80, QLatin1Char('x')));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    TFlexibleHintWindow* hint = nullptr;
    const QPoint fits = list.visualItemRect(list.item(0)).center(), cut = list.visualItemRect(list.item(1)).center();
    if (c.shown) {
      ShowHintForListboxItem(&list, cut, hint);
      ASSERT_TRUE(hint->Displaying());
    } else {
      ShowHintForListboxItem(&list, fits, hint);  // makes the list's window, hidden
    }
    // Takes over the window the list helper made. It is declared after the list and so is
    // destroyed before it.
    std::unique_ptr<TFlexibleHintWindow> owned(hint);
    bool reported = false;
    // Installed after the set-up calls, so only the hiding requested below can be reported.
    hint->OnFlexHintCancel = [&](TFlexibleHintWindow*) { reported = true; };
    hint->OnFlexHintCanCancel = [&](TFlexibleHintWindow*, bool& allow) { allow = c.allow; };
    ShowHintForListboxItem(&list, fits, hint);
    EXPECT_EQ(reported, c.reported);
    // Only the refused case stays up: shown and not allowed. The other two end hidden, one because
    // it was closed and the other because it never appeared.
    EXPECT_EQ(hint->Displaying(), c.shown && !c.allow);
    // The callbacks refer to locals of this pass, and reported is destroyed before the window.
    // Clearing them keeps the window's destruction from calling into a variable that is gone.
    hint->OnFlexHintCanCancel = nullptr;
    hint->OnFlexHintCancel = nullptr;
  }
}

// The cut text is measured with its tabs expanded to the tab stops.
TEST(FlexHints, CutLabelTextExpandsTabs) {
  QLabel label;
  const QFontMetrics fm(label.font());
  const QString text = QStringLiteral("A\tB");
  const int expanded = fm.size(Qt::TextExpandTabs, text).width();
  // The width the text would have if the tab counted as a single blank.
  const int blank = fm.horizontalAdvance(QStringLiteral("A B"));
  // The gap must be far larger than the 2 pixels of slack, or the narrow label might hold the
  // expanded text after all.
  ASSERT_GT(expanded, blank + 2 * fm.horizontalAdvance(QLatin1Char('x')));
  const QMargins m = label.contentsMargins();
  struct Case {
    const char* what;
    int width;
    bool cut;
  };
  // The first label has room for a blank but not for the tab stop, so the text must be cut. The
  // second leaves 2 pixels beyond the expanded text, so it must come back whole.
  const Case cases[] = {
      {"as wide as the text with a blank", blank + 2, true},
      {"as wide as the expanded text", expanded + 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    label.resize(c.width + m.left() + m.right(), 20);
    // Cutting at words must not change how the width is measured, so both settings give the same
    // verdict.
    for (const bool wordBreak : {false, true}) {
      int left = -1;
      const QString result = GetCuttedText(&label, text, wordBreak, &left);
      EXPECT_EQ(result.endsWith(QChar(0x2026)), c.cut) << result.toStdString() << " word break " << wordBreak;
      if (!c.cut) {
        EXPECT_EQ(result, text);
        EXPECT_GE(left, 0);
        EXPECT_LE(left, 2);
      }
    }
  }
}

}  // namespace
