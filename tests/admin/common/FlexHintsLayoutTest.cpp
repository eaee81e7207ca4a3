// Hint windows: where a shown hint lies for each kind of preferred rectangle, where its text sits
// for each vertical alignment, the top-most flag as set before showing, and label texts cut at
// word ends over several lines.
#include "common/FlexHintsUtils.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>

#include <memory>

namespace {

std::unique_ptr<TFlexibleHintWindow> Shown(const QRect& preferred, const QString& text,
                                           TVAlign valign = TVAlign::valTop) {
  std::unique_ptr<TFlexibleHintWindow> h(TFlexibleHintWindow::CreatePersistent());
  h->Hint = text;
  h->PreferredRect = preferred;
  h->VAlign = valign;
  h->SetDisplaying(true);
  return h;
}

// A side of the preferred rectangle that is 0 leaves that side to the text; a positive side stands.
TEST(FlexHintsLayout, PreferredRectangleSidesAndTheTextsExtent) {
  const QString text = QStringLiteral("several words of a hint");
  std::unique_ptr<TFlexibleHintWindow> probe(TFlexibleHintWindow::CreatePersistent());
  const int textWidth = probe->fontMetrics().horizontalAdvance(text);
  const int lineHeight = probe->fontMetrics().height();
  const struct {
    const char* name;
    QRect preferred;
    int left, top;      // expected top-left of the window
    int width, height;  // expected size, -1: the text's own
  } cases[] = {
      {"none", QRect(), -1, -1, -1, -1},
      {"a point", QRect(50, 60, 0, 0), 49, 60, -1, -1},
      {"height only", QRect(50, 60, 0, 40), 49, 61, -1, 36},
      {"width only", QRect(50, 60, 300, 0), 50, 60, 300, -1},
      {"both", QRect(50, 60, 300, 40), 50, 61, 300, 36},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto h = Shown(c.preferred, text);
    ASSERT_TRUE(h->Displaying());
    const QRect g = h->geometry();
    if (c.left >= 0) EXPECT_EQ(g.left(), c.left);
    if (c.top >= 0) EXPECT_EQ(g.top(), c.top);
    if (c.width >= 0) {
      EXPECT_EQ(g.width(), c.width);
    } else {
      // One line, as wide as the text with its margins and little more.
      EXPECT_GE(g.width(), textWidth);
      EXPECT_LE(g.width(), textWidth + 12);
    }
    if (c.height >= 0) {
      EXPECT_EQ(g.height(), c.height);
    } else {
      EXPECT_GE(g.height(), lineHeight - 4);
      EXPECT_LT(g.height(), 2 * lineHeight);
    }
  }
}

// Rows of the hint's picture that hold text pixels.
std::pair<int, int> TextRows(TFlexibleHintWindow* h) {
  const QImage shot = h->grab().toImage();
  int first = -1, last = -1;
  for (int y = 2; y < shot.height() - 2; ++y)
    for (int x = 2; x < shot.width() - 2; ++x)
      if (shot.pixelColor(x, y).lightness() < 128) {
        if (first < 0) first = y;
        last = y;
        break;
      }
  return {first, last};
}

TEST(FlexHintsLayout, VerticalAlignmentPlacesTheTextInATallHint) {
  const struct {
    TVAlign align;
    const char* name;
  } cases[] = {{TVAlign::valTop, "top"}, {TVAlign::valMiddle, "middle"}, {TVAlign::valBottom, "bottom"}};
  const int height = 120;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto h = Shown(QRect(40, 40, 200, height + 4), QStringLiteral("Xg"), c.align);
    h->Background = Qt::white;
    h->TextColor = Qt::black;
    h->BorderColor = Qt::white;
    ASSERT_EQ(h->height(), height);
    const auto [first, last] = TextRows(h.get());
    ASSERT_GE(first, 0);
    const int lineHeight = h->fontMetrics().height();
    switch (c.align) {
      case TVAlign::valTop: EXPECT_LT(first, lineHeight); break;
      case TVAlign::valMiddle:
        EXPECT_LT(std::abs((first + last) / 2 - height / 2), lineHeight / 2 + 2) << first << ".." << last;
        break;
      case TVAlign::valBottom: EXPECT_GT(last, height - lineHeight - 2) << first << ".." << last; break;
    }
  }
}

TEST(FlexHintsLayout, TopMostAsSetBeforeTheHintIsShown) {
  for (const bool topmost : {true, false}) {
    SCOPED_TRACE(topmost ? "top-most" : "not top-most");
    std::unique_ptr<TFlexibleHintWindow> h(TFlexibleHintWindow::CreatePersistent());
    h->ForceTopmost = topmost;
    h->Hint = QStringLiteral("hint");
    h->SetDisplaying(true);
    EXPECT_TRUE(h->isVisible());
    EXPECT_EQ(h->windowFlags().testFlag(Qt::WindowStaysOnTopHint), topmost);
  }
}

// A label of two lines wraps its text between words, as it draws it: a word that does not fit the
// first line starts the second, so the second line overflows and takes the ellipsis.
TEST(FlexHintsLayout, CutTextWrapsBetweenWords) {
  const QString ell = QString(QChar(0x2026));
  QLabel label;
  const QFontMetrics fm(label.font());
  const int width = fm.horizontalAdvance(QStringLiteral("xxxx xxxxxx xxx"));
  const QMargins m = label.contentsMargins();
  label.resize(width + m.left() + m.right(), 2 * fm.lineSpacing() + 1 + m.top() + m.bottom());
  const QString text = QStringLiteral("xxxx xxxxxx xxxxxx xxxxxxxx");
  const struct {
    bool keepTailSpaces;
    QString result;
  } cases[] = {
      {false, QStringLiteral("xxxx xxxxxx xxxxxx") + ell},
      {true, QStringLiteral("xxxx xxxxxx xxxxxx ") + ell},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keepTailSpaces ? "tail spaces kept" : "tail spaces dropped");
    int left = -1;
    EXPECT_EQ(GetCuttedText(&label, text, true, &left, c.keepTailSpaces), c.result);
    EXPECT_GE(left, 0);
  }
  // A text whose words fit the two lines is not cut.
  EXPECT_EQ(GetCuttedText(&label, QStringLiteral("xxxx xxxxxx xxx"), true), QStringLiteral("xxxx xxxxxx xxx"));
}

}  // namespace
