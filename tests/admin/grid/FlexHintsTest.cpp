// Hint windows: closing rules per event and resist modes, the shared event hook, automatic and
// manual hints, list item hints and word-boundary cutting.
#include "common/FlexHintsUtils.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <cstdlib>

namespace {

TFlexibleHintWindow* ShownAt(const QRect& r, THintHideMode mode = THintHideMode::hhmAuto) {
  TFlexibleHintWindow* h = TFlexibleHintWindow::CreatePersistent();
  h->HintHideMode = mode;
  h->Hint = "hint";
  h->PreferredRect = r;
  h->SetDisplaying(true);
  return h;
}

TEST(FlexHints, ClosingRulesByEventAndResist) {
  std::unique_ptr<TFlexibleHintWindow> h(TFlexibleHintWindow::CreatePersistent());
  h->setGeometry(100, 100, 50, 20);
  const QPoint in(110, 110), out(10, 10);
  using M = THintMsg;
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
    h->Resist = c.resist;
    EXPECT_EQ(h->IsHintMsg(c.msg, c.at), c.closes) << int(c.resist) << " " << int(c.msg);
  }
}

TEST(FlexHints, SecondAutoHintClosesFirstManualStaysAndHookIsShared) {
  THintMessageQueue* q = HintMessageQueue();
  ASSERT_EQ(q->Count(), 0);
  EXPECT_FALSE(q->HookInstalled());
  std::unique_ptr<TFlexibleHintWindow> manual(ShownAt(QRect(0, 0, 40, 20), THintHideMode::hhmManual));
  std::unique_ptr<TFlexibleHintWindow> a(ShownAt(QRect(50, 0, 40, 20)));
  EXPECT_TRUE(q->HookInstalled());
  EXPECT_EQ(q->Count(), 2);
  std::unique_ptr<TFlexibleHintWindow> b(ShownAt(QRect(100, 0, 40, 20)));
  EXPECT_FALSE(a->Displaying());
  EXPECT_TRUE(b->Displaying());
  EXPECT_TRUE(manual->Displaying());
  EXPECT_EQ(GetHint(nullptr, false), b.get());
  // A key press closes the automatic hint, not the manual one.
  QWidget target;
  target.show();
  QTest::keyClick(&target, Qt::Key_A);
  EXPECT_FALSE(b->Displaying());
  EXPECT_TRUE(manual->Displaying());
  EXPECT_TRUE(q->HookInstalled());
  manual->SetDisplaying(false);
  EXPECT_EQ(q->Count(), 0);
  EXPECT_FALSE(q->HookInstalled());
}

TEST(FlexHints, NormalHintFreesItselfWhenHidden) {
  QPointer<TFlexibleHintWindow> h = TFlexibleHintWindow::CreateNormal();
  int activated = 0, cancelled = 0;
  h->OnFlexHintActivate = [&](TFlexibleHintWindow*) { ++activated; };
  h->OnFlexHintCancel = [&](TFlexibleHintWindow*) { ++cancelled; };
  h->Hint = "x";
  h->SetDisplaying(true);
  EXPECT_EQ(activated, 1);
  bool allowCancel = false;
  h->OnFlexHintCanCancel = [&](TFlexibleHintWindow*, bool& allow) { allow = allowCancel; };
  h->CancelHint();
  EXPECT_TRUE(h->Displaying());
  allowCancel = true;
  h->CancelHint();
  EXPECT_EQ(cancelled, 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(h.isNull());
}

// When the program's event loop ends, every window still shown that has no owner is freed, the
// persistent ones too; one with an owner goes with its owner.
TEST(FlexHintsAtExit, WindowsStillShownAreFreedWhenTheProgramEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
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
  EXPECT_EQ(h->PreferredRect, MarginRect(ControlBounds(&label), 3, 2));
  EXPECT_EQ(h->Resist, hrmLeave);
  EXPECT_EQ(GetHintForControl(&label, "again", true, false), h);  // the same window, set up anew
  EXPECT_EQ(h->Resist, 0);
  HideHint(&label, false);
  EXPECT_FALSE(HintPresents(&label, true));
}

// Without a border colour the hint has the platform's tool-tip frame; with one, a frame of it.
TEST(FlexHints, TheFrameIsThePlatformsUnlessABorderColourIsGiven) {
  for (const QColor border : {QColor(), QColor(Qt::red)}) {
    SCOPED_TRACE(border.isValid() ? "red border" : "platform frame");
    TStdHintWindow* h = TStdHintWindow::CreatePersistent();
    h->Hint = " ";
    h->BorderColor = border;
    h->PreferredRect = QRect(40, 40, 80, 30);
    h->SetDisplaying(true);
    const QImage shot = h->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const QColor inside = shot.pixelColor(shot.width() / 2, shot.height() / 2);
    EXPECT_EQ(inside, h->Background);
    for (const QPoint edge : {QPoint(0, shot.height() / 2), QPoint(shot.width() / 2, 0),
                              QPoint(shot.width() - 1, shot.height() / 2), QPoint(shot.width() / 2, shot.height() - 1)}) {
      const QColor c = shot.pixelColor(edge);
      EXPECT_NE(c, h->Background) << edge.x() << "," << edge.y();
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
  TFlexibleHintWindow* hint = nullptr;
  const QPoint onLong = list.visualItemRect(list.item(1)).center();
  const QPoint onShort = list.visualItemRect(list.item(0)).center();
  ShowHintForListboxItem(&list, onLong, hint);
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->Displaying());
  EXPECT_EQ(hint->Hint, list.item(1)->text());
  EXPECT_EQ(hint->property("tag").toInt(), 1);
  ShowHintForListboxItem(&list, onShort, hint);
  EXPECT_FALSE(hint->Displaying());
  EXPECT_EQ(hint->property("tag").toInt(), -1);
  delete hint;
}

TEST(FlexHints, BreakByWordsMovesTheCutToAWordEnd) {
  const QString ell = QString(QChar(0x2026));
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
  EXPECT_EQ(SameStringUpTo("abcd", "abxd"), 2);
  QLabel label;
  label.resize(60, 20);
  int left = -1;
  const QString cut = GetCuttedText(&label, "a very long label text", false, &left);
  EXPECT_TRUE(cut.endsWith(ell));
  EXPECT_GE(left, 0);
}

// A label is cut as it draws its text: with a buddy the ampersands are accelerator marks ("&&" one
// ampersand, "&x" an underlined x), without one they are shown and measured as they stand.
TEST(FlexHints, CutLabelTextMeasuresAmpersandsAsTheLabelShowsThem) {
  const QString ell = QString(QChar(0x2026));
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
    if (c.hasBuddy) label.setBuddy(&buddy);
    const QFontMetrics fm(label.font());
    const int marked = fm.size(Qt::TextShowMnemonic, text).width();
    const int literal = fm.horizontalAdvance(text);
    ASSERT_LT(marked, literal);
    const int slack = c.cut ? 0 : 2;  // the elision rounds its measure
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
      EXPECT_LE(left, 2);
    }
  }
}

}  // namespace
