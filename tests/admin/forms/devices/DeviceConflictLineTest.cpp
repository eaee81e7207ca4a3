// The conflict line: composed texts by level and kind, the level's look, and a cut text with its
// "more" button and persistent hint.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QKeyEvent>
#include <QToolButton>

#include "common/FlexHints.h"
#include "forms/devices/DeviceConflictLine.h"

#include <memory>

namespace {

// Exercises the conflict line as a shown widget: UpdateConflict composes the text, the label shows
// it whole or cut to the width, and RealConflictMessage keeps the full text either way. A width of
// 220 pixels forces the cut, and the hint is then reached in two ways, through the "more" button,
// which makes it persistent, and through an Enter event on the label. The last test runs deferred
// deletes by hand, so that a hint that closed itself is really gone before the line is used again.
TEST(ConflictLine, ComposesTheTextByLevelAndKind) {
  EXPECT_EQ(TframeConflictLine::ConstructConflictMessage(0, QStringLiteral("x"), 0), QString());
  // Level 1 gives "Warning: " and level 2 "Error: "; a kind of 1 puts "Input " in front, a kind of
  // 0 nothing.
  EXPECT_EQ(TframeConflictLine::ConstructConflictMessage(1, QStringLiteral("Port missing"), 1),
            QStringLiteral("Input Warning: Port missing"));
  EXPECT_EQ(TframeConflictLine::ConstructConflictMessage(2, QStringLiteral("No MAC"), 0), QStringLiteral("Error: No MAC"));

  TframeConflictLine line;
  line.resize(600, 30);
  line.show();
  EXPECT_EQ(line.RealConflictMessage(), QStringLiteral("No conflicts remaining"));
  EXPECT_FALSE(line.lbConflictMessage->font().bold());
  // UpdateConflict takes level and kind first and the message last, unlike
  // ConstructConflictMessage, where the message stands between them.
  line.UpdateConflict(1, 1, QString(), QStringLiteral("Port missing"));
  EXPECT_EQ(line.lbConflictMessage->text(), QStringLiteral("Input Warning: Port missing"));
  EXPECT_TRUE(line.lbConflictMessage->font().bold());
  EXPECT_EQ(line.lbConflictMessage->palette().color(QPalette::WindowText), QColor(Qt::black));
  line.UpdateConflict(2, 0, QString(), QStringLiteral("No MAC"));
  EXPECT_EQ(line.lbConflictMessage->palette().color(QPalette::WindowText), QColor(Qt::red));
  EXPECT_FALSE(line.imgConflictLevel->pixmap().isNull());

  // With composing off the message is shown as given, without a level prefix.
  line.SetComposeConflictMessage(false);
  line.SetConflictMessage(QStringLiteral("No errors"));
  EXPECT_EQ(line.RealConflictMessage(), QStringLiteral("No errors"));
}

TEST(ConflictLine, ALongMessageShowsMoreAndItsHintStaysWhileMoreIsOn) {
  TframeConflictLine line;
  line.resize(220, 30);
  line.show();
  const QString longText = QStringLiteral("the device profile names a registrar that the system does not know about at all");
  line.UpdateConflict(2, 0, QString(), longText);
  EXPECT_TRUE(line.TextIsCutted());
  // isVisibleTo asks about the container's own state within the line.
  EXPECT_TRUE(line.pnMoreContainer->isVisibleTo(&line));
  EXPECT_NE(line.lbConflictMessage->text(), line.RealConflictMessage());
  line.btnMore->click();
  EXPECT_TRUE(line.PersistentHint());
  EXPECT_TRUE(line.ConflictHintVisible());
  // The hint is tall enough for every line of the message.
  QWidget* hint = nullptr;
  // The hint is a window of its own, so it is searched among the application's top-level widgets.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<TFlexibleHintWindow*>(w) && w->isVisible()) hint = w;
  ASSERT_NE(hint, nullptr);
  // The wrapped text is measured 4 pixels narrower than the hint; the huge height leaves the
  // wrapping unbounded.
  const QRect text = hint->fontMetrics().boundingRect(QRect(0, 0, hint->width() - 4, 100000), Qt::TextWordWrap, longText);
  EXPECT_GE(hint->height(), text.height()) << hint->width() << "x" << hint->height();
  line.btnMore->click();
  EXPECT_FALSE(line.PersistentHint());
  EXPECT_FALSE(line.ConflictHintVisible());
  line.UpdateConflict(0, 0, QString(), QString());
  EXPECT_FALSE(line.TextIsCutted());
  EXPECT_FALSE(line.pnMoreContainer->isVisibleTo(&line));
}

// The hover hint frees itself on a key; the line must neither read nor free it again.
void PressKey(QWidget* to, Qt::Key key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(to, &press);
}

TEST(ConflictLine, AHoverHintThatFreedItselfIsForgotten) {
  auto line = std::make_unique<TframeConflictLine>();
  line->resize(220, 30);
  line->show();
  line->UpdateConflict(2, 0, QString(), QStringLiteral("the device profile names a registrar that the system does not know about"));
  ASSERT_TRUE(line->TextIsCutted());
  QEvent enter(QEvent::Enter);
  QApplication::sendEvent(line->lbConflictMessage, &enter);
  ASSERT_TRUE(line->ConflictHintVisible());
  PressKey(line.get(), Qt::Key_A);
  // No event loop runs here, so a deleteLater takes effect only when its event is sent by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(line->ConflictHintVisible());
  // The next hover makes a new hint; a label update and the destructor meet no freed window.
  QApplication::sendEvent(line->lbConflictMessage, &enter);
  EXPECT_TRUE(line->ConflictHintVisible());
  PressKey(line.get(), Qt::Key_B);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  line->UpdateConflict(1, 0, QString(), QStringLiteral("another message long enough to be cut on this narrow line as well"));
  line.reset();
}

}  // namespace
