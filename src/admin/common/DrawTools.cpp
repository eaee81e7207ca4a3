/*
 * Lays out rows and columns of buttons, reads widget captions, draws text, recolours images and
 * supplies the check-box size. The button functions share one precondition on their list, and the
 * width the measuring function returns suits the width parameter of the two aligners. The only
 * state kept between calls is the cached check-box size, measured on first request.
 */
#include "DrawTools.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QTextEdit>

namespace {
int g_checkWidth = -1;
int g_checkHeight = -1;

void assertButtons(const TButtonArray& buttons, const char* where) {
  Q_ASSERT_X(!buttons.empty() && buttons.front(), where, "the button list is empty or starts with a missing button");
  (void)buttons;
  (void)where;
}

// Q_ASSERT_X disappears in release builds, so callers test again here and leave without touching a
// bad list.
bool usable(const TButtonArray& buttons) { return !buttons.empty() && buttons.front(); }
}  // namespace

int GetButtonsWidths(const QFont& font, const TButtonArray& buttons) {
  assertButtons(buttons, "GetButtonsWidths");
  if (!usable(buttons)) return 0;
  const QFontMetrics fm(font);
  int maxCaption = 0, maxHeight = 0;
  for (QAbstractButton* b : buttons) {
    if (!b) continue;
    QString caption = b->text();
    // A doubled ampersand is a literal one and a single ampersand marks the shortcut key. The
    // doubles are parked as \x01 while the singles go, so "Save && E&xit" is measured as "Save &
    // Exit".
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&')).replace(QLatin1Char('\x01'), QLatin1Char('&'));
    int w = fm.horizontalAdvance(caption);
    if (!b->icon().isNull()) w += b->iconSize().width() + b->iconSize().height() / 2;
    maxCaption = qMax(maxCaption, w);
    maxHeight = qMax(maxHeight, b->height());
  }
  return maxCaption + maxHeight;
}

void AlignButtonsHorz(TAlignButtonsType alignment, int border, int distance, const TButtonArray& buttons, int width) {
  assertButtons(buttons, "AlignButtonsHorz");
  if (!usable(buttons)) return;
  int x = border;
  if (alignment == balLeft) {
    for (QAbstractButton* b : buttons) {
      if (!b) continue;
      if (b->width() < width) b->resize(width, b->height());
      b->move(x, b->y());
      x += b->width() + distance;
    }
  } else {
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
      QAbstractButton* b = *it;
      if (!b) continue;
      if (b->width() < width) b->resize(width, b->height());
      // Steps left by the button's own width before placing it. With border 300, distance 8 and
      // two buttons 80 wide, the last lands at 220 and the one before it at 132.
      x -= b->width();
      b->move(x, b->y());
      x -= distance;
    }
  }
}

void AlignButtonsVert(TAlignButtonsType alignment, int border, int width, const TButtonArray& buttons) {
  assertButtons(buttons, "AlignButtonsVert");
  for (QAbstractButton* b : buttons) {
    if (!b) continue;
    b->setGeometry(alignment == balLeft ? border : border - width, b->y(), width, b->height());
  }
}

QString GetControlText(const QWidget* control) {
  if (!control) return QString();
  if (auto* b = qobject_cast<const QAbstractButton*>(control)) return b->text();
  if (auto* l = qobject_cast<const QLabel*>(control)) return l->text();
  if (auto* e = qobject_cast<const QLineEdit*>(control)) return e->text();
  if (auto* c = qobject_cast<const QComboBox*>(control)) return c->currentText();
  if (auto* t = qobject_cast<const QTextEdit*>(control)) return t->toPlainText();
  return control->windowTitle();
}

QColor ShadeColor(const QColor& color, int grade) {
  // Clamping keeps each channel in range: grade 40 turns (200, 30, 100) into (160, 0, 60). The
  // result is opaque, as alpha is not carried over.
  auto ch = [grade](int v) { return qBound(0, v - grade, 255); };
  return QColor(ch(color.red()), ch(color.green()), ch(color.blue()));
}

void StdTextOut(QPainter& canvas, const QString& text, const QRect& rect, int flags) {
  // Line breaks become spaces first, so the ellipsis is computed for the single line that is
  // drawn.
  const QString line = canvas.fontMetrics().elidedText(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                                       Qt::ElideRight, rect.width());
  if (!(flags & Qt::AlignHorizontal_Mask)) flags |= Qt::AlignLeft;
  canvas.drawText(rect, (flags & ~Qt::AlignVertical_Mask) | Qt::AlignVCenter | Qt::TextSingleLine, line);
}

void DrawTextVCenter(QPainter& canvas, const QString& text, const QRect& rect, int flags) {
  QRect r = rect;
  const QRect need = canvas.fontMetrics().boundingRect(rect, flags, text);
  const int free = rect.height() - need.height();
  // The bottom edge stays put: 16 pixels of text in a height of 40 leave 24 free, so the top drops
  // by 12. Text taller than rect keeps the full rect.
  if (free > 0) r.setTop(r.top() + free / 2);
  canvas.drawText(r, flags, text);
}

void ChangeColor(QImage& bitmap, const QColor& oldColor, const QColor& newColor) {
  if (bitmap.isNull()) return;
  const QRgb o = oldColor.rgb() & 0xFFFFFF;
  for (int y = 0; y < bitmap.height(); ++y)
    for (int x = 0; x < bitmap.width(); ++x) {
      const QColor c = bitmap.pixelColor(x, y);
      if ((c.rgb() & 0xFFFFFF) == o) {
        QColor n = newColor;
        // Keeps each pixel's own transparency, so soft edges survive the recolouring.
        n.setAlpha(c.alpha());
        bitmap.setPixelColor(x, y, n);
      }
    }
}

void GetSystemCheckSize() {
  if (QStyle* s = qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::style() : nullptr) {
    g_checkWidth = s->pixelMetric(QStyle::PM_IndicatorWidth);
    g_checkHeight = s->pixelMetric(QStyle::PM_IndicatorHeight);
  } else {
    // Without a QApplication there is no style to ask, so a fixed size is stored.
    g_checkWidth = g_checkHeight = 13;
  }
}

int SystemCheckWidth() {
  if (g_checkWidth < 0) GetSystemCheckSize();
  return g_checkWidth;
}

int SystemCheckHeight() {
  if (g_checkHeight < 0) GetSystemCheckSize();
  return g_checkHeight;
}
