/*
 * Paints a columned combo box, a captioned divider with an etched line, and a label that acts as a
 * hyperlink. The combo keeps whole items as text and cuts them into columns at the separator, both
 * to measure widths and to draw; the popup delegate and the closed box share DrawItem. The divider
 * owns a child label, and its setters either reposition that label or just repaint, with the line
 * computed from the label's current size at each paint. The link label derives what it shows from
 * hover state, wrapping and available width, and refreshes its automatic tooltip on resize and
 * after each paint.
 */
#include "DisplayControls.h"

#include <QAbstractItemView>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStyleOption>
#include <QStylePainter>

#include <stdexcept>

namespace VelmGrid {

namespace {
[[noreturn]] void IndexError(int index) {
  throw std::out_of_range(QStringLiteral("List index out of bounds (%1)").arg(index).toStdString());
}

// Paints popup rows through the combo's own DrawItem, so the list and the closed box cut columns
// alike. The combo is also the delegate's parent, which keeps FCombo valid for the delegate's
// lifetime.
class ColumnsDelegate : public QStyledItemDelegate {
 public:
  explicit ColumnsDelegate(TColumnsComboBox* combo) : QStyledItemDelegate(combo), FCombo(combo) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    p->save();
    p->fillRect(option.rect, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
    p->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    FCombo->DrawItem(*p, index.row(), option.rect);
    p->restore();
  }

 private:
  TColumnsComboBox* FCombo;
};
}  // namespace

// --- TColumnsComboBox ---

TColumnsComboBox::TColumnsComboBox(QWidget* parent) : QComboBox(parent) {
  setItemDelegate(new ColumnsDelegate(this));
  // New rows can only widen columns, so measuring the inserted range is enough; the rows already
  // there need no second look.
  connect(model(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
    if (!FAutoSizeCols) return;
    for (int i = first; i <= last; ++i) MeasureItem(itemText(i));
    update();
  });
}

// With "ab|cd" and pos 1, the separator is found at offset 2, "ab" is returned and pos becomes 4.
// The next call finds no separator, returns "cd" and sets pos to 6, one past the text's length
// plus nothing left to read, which is the callers' signal to stop.
QString TColumnsComboBox::GetNextColumn(const QString& text, int& pos) const {
  const int start = pos - 1;
  if (start >= text.size()) return {};
  int end = int(text.indexOf(FSeparator, start));
  if (end < 0) {
    pos = int(text.size()) + 1;
    return text.mid(start);
  }
  pos = end + 2;
  return text.mid(start, end - start);
}

// Turns the implicit default widths into stored ones, so that setting one column leaves its
// neighbours at the default.
void TColumnsComboBox::Allocate() {
  if (FColWidths.empty()) FColWidths.assign(size_t(FColCount), FDefColWidth);
}

int TColumnsComboBox::ColWidths(int index) const {
  if (FColWidths.empty()) return FDefColWidth;
  if (index < 0 || index >= FColCount) IndexError(index);
  return FColWidths[size_t(index)];
}

void TColumnsComboBox::SetColWidths(int index, int width) {
  // The check comes before Allocate, so a rejected index leaves the widths as they were, stored or
  // not.
  if (index < 0 || index >= FColCount) IndexError(index);
  Allocate();
  FColWidths[size_t(index)] = width;
  update();
}

void TColumnsComboBox::SetColCount(int count) {
  FColCount = std::max(0, count);
  // Keeps stored widths in step with FColCount, which ColWidths relies on when it indexes after
  // checking against FColCount. Added columns get the default width; an empty array stays empty
  // and goes on meaning "default everywhere".
  if (!FColWidths.empty()) FColWidths.resize(size_t(FColCount), FDefColWidth);
  update();
}

void TColumnsComboBox::SetAutoSizeCols(bool on) {
  FAutoSizeCols = on;
  if (on) MeasureAll();
  update();
}

void TColumnsComboBox::SetSpacing(int spacing) {
  FSpacing = spacing;
  update();
}

void TColumnsComboBox::SetSeparator(QChar c) {
  FSeparator = c;
  if (FAutoSizeCols) MeasureAll();
  update();
}

void TColumnsComboBox::MeasureItem(const QString& text) {
  // Measuring starts from 0 rather than from FDefColWidth, so a column of short texts ends up
  // narrower than the default.
  if (FColWidths.empty()) FColWidths.assign(size_t(FColCount), 0);
  const QFontMetrics fm(font());
  int pos = 1;
  // An item with fewer columns than FColCount leaves the remaining widths untouched, because pos
  // has passed the end of the text.
  for (int k = 0; k < FColCount && pos <= text.size(); ++k) {
    const int w = fm.horizontalAdvance(GetNextColumn(text, pos));
    // The larger value wins, so after several items each width fits the widest text measured so
    // far.
    FColWidths[size_t(k)] = std::max(FColWidths[size_t(k)], w);
  }
}

void TColumnsComboBox::MeasureAll() {
  for (int i = 0; i < count(); ++i) MeasureItem(itemText(i));
}

QStringList TColumnsComboBox::DrawItem(QPainter& p, int index, const QRect& rect) const {
  QStringList drawn;
  // An index outside the list, such as -1 for no current item, gives an empty text; the loop then
  // stops at once and nothing is drawn.
  const QString text = index >= 0 && index < count() ? itemText(index) : QString();
  const QFontMetrics fm(font());
  // Centres the text line vertically; drawText with a point expects the baseline, hence the ascent
  // added below. In a 20 pixel row with a font height of 16 and an ascent of 13, y is 2 and the
  // baseline is at 15.
  const int y = rect.top() + (rect.height() - fm.height()) / 2;
  int x = rect.left() + 2;
  int pos = 1;
  for (int k = 0; k < FColCount; ++k) {
    if (x > rect.right() || pos > text.size()) break;
    const QString column = GetNextColumn(text, pos);
    const int w = ColWidths(k);
    // A long text is clipped to its column, and the last column to the item's rectangle, so it
    // can't run into the next column or out of the row.
    const QRect cell = QRect(x, rect.top(), w, rect.height()).intersected(rect);
    p.save();
    p.setClipRect(cell);
    p.drawText(QPoint(x, y + fm.ascent()), column);
    p.restore();
    drawn << column;
    x += w + FSpacing;
  }
  return drawn;
}

void TColumnsComboBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionComboBox opt;
  initStyleOption(&opt);
  // The style draws only the frame and arrow; the field's text comes from DrawItem below, in the
  // same columns as the popup.
  opt.currentText.clear();
  painter.drawComplexControl(QStyle::CC_ComboBox, opt);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
  DrawItem(painter, currentIndex(), field);
}

// --- TVelmDivider ---

TCaptionLabel::TCaptionLabel(TVelmDivider* divider) : QLabel(divider) {
  setObjectName(QStringLiteral("CaptionLabel"));
  setText(divider->objectName());
}

TVelmDivider::TVelmDivider(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::NoFrame);
  FCaptionLabel = new TCaptionLabel(this);
  // The label can be deleted from outside through CaptionLabel(). The QPointer then reads null,
  // which the other methods check for, and this repaint removes the line.
  connect(FCaptionLabel, &QObject::destroyed, this, [this] { update(); });
  // A caption that still reads as the divider's name follows it when the divider is named.
  connect(this, &QObject::objectNameChanged, this, [this](const QString& name) {
    // FName still holds the previous name here, so the comparison must come before it is updated.
    // A caption "Panel1" on a divider named "Panel1" follows a rename to "General"; a caption set
    // to something else stays.
    if (FCaptionLabel && FCaptionLabel->text().compare(FName, Qt::CaseInsensitive) == 0) SetCaption(name);
    FName = name;
  });
  PlaceCaption();
}

QString TVelmDivider::Caption() const { return FCaptionLabel ? FCaptionLabel->text() : QString(); }

void TVelmDivider::SetCaption(const QString& caption) {
  if (!FCaptionLabel) return;
  FCaptionLabel->setText(caption);
  PlaceCaption();
}

// Must run whenever the text, font or left or top margin changes: the line's position and the
// contents margin both depend on the label's size.
void TVelmDivider::PlaceCaption() {
  if (!FCaptionLabel) return;
  FCaptionLabel->adjustSize();
  FCaptionLabel->move(FLeftMargin, FTopMargin);
  AdjustClientRect();
  update();
}

void TVelmDivider::SetLeftMargin(int v) {
  FLeftMargin = std::max(0, v);
  PlaceCaption();
}
void TVelmDivider::SetTopMargin(int v) {
  FTopMargin = std::max(0, v);
  PlaceCaption();
}
void TVelmDivider::SetRightMargin(int v) {
  FRightMargin = std::max(1, v);
  update();
}
void TVelmDivider::SetLabelLineSpacing(int v) {
  FLabelLineSpacing = std::max(1, v);
  update();
}
void TVelmDivider::SetLineHeight(int v) {
  FLineHeight = std::max(1, v);
  update();
}
void TVelmDivider::SetLineStyle(TLineStyle s) {
  FLineStyle = s;
  update();
}

void TVelmDivider::SetLineMarginType(TLineMarginType t) {
  // Returning early matters, since converting the spacing a second time would shift the line.
  if (t == FLineMarginType) return;
  const int labelWidth = FCaptionLabel ? FCaptionLabel->width() : 0;
  // The spacing is converted so the line stays where it is. With a label 40 wide and a spacing of
  // 10 after its end, the spacing from its beginning becomes 50; switching back gives 10 again.
  // The minimum of 1 can move the line when the spacing was smaller than the label.
  if (t == TLineMarginType::lmtFromLabelBegin)
    FLabelLineSpacing += labelWidth;
  else
    FLabelLineSpacing = std::max(1, FLabelLineSpacing - labelWidth);
  FLineMarginType = t;
  update();
}

void TVelmDivider::SetShrinkClientRect(bool on) {
  FShrinkClientRect = on;
  AdjustClientRect();
}

void TVelmDivider::AdjustClientRect() {
  // Reserves the caption's height with the top margin above and below it: a margin of 10 and a
  // label 16 high reserve 36 pixels. Without a caption nothing is reserved.
  const int top = FShrinkClientRect && FCaptionLabel ? 2 * FTopMargin + FCaptionLabel->height() : 0;
  setContentsMargins(0, top, 0, 0);
}

QRect TVelmDivider::LineRect() const {
  if (!FCaptionLabel) return {};
  int left = FLeftMargin + FLabelLineSpacing;
  // With both margins and the spacing at 10, a label 40 wide and a divider 200 wide, the line runs
  // from x 60 to 190.
  if (FLineMarginType == TLineMarginType::lmtFromLabelEnd) left += FCaptionLabel->width();
  const int right = width() - FRightMargin;
  if (left >= right) return {};
  const QFontMetrics fm(FCaptionLabel->font());
  // Centres the line on the caption's first text line. The rectangle's bottom is top plus
  // FLineHeight, so a height of 1 still spans two pixel rows, one for each colour of the etched
  // effect.
  const int top = FTopMargin + (fm.height() - FLineHeight) / 2;
  return QRect(QPoint(left, top), QPoint(right, top + FLineHeight));
}

void TVelmDivider::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  const QRect line = LineRect();
  if (line.isNull()) return;
  QPainter p(this);
  const QColor shadow = palette().color(QPalette::Dark);
  const QColor light = palette().color(QPalette::Light);
  const QColor c1 = FLineStyle == TLineStyle::Lowered ? shadow : light;
  const QColor c2 = FLineStyle == TLineStyle::Lowered ? light : shadow;
  const int left = line.left(), right = line.right(), top = line.top(), bottom = line.bottom();
  p.setPen(QPen(c1, 1));
  // At height 1 the two sides would only be stubs, so the left one is omitted and the effect comes
  // from one line in each colour.
  if (FLineHeight == 1) {
    p.drawLine(left, top, right, top);
  } else {
    p.drawLine(left, bottom, left, top);
    p.drawLine(left, top, right, top);
  }
  p.setPen(QPen(c2, 1));
  p.drawLine(right, top, right, bottom);
  p.drawLine(right, bottom, FLineHeight == 1 ? left - 1 : left, bottom);
}

void TVelmDivider::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  if (event->type() == QEvent::EnabledChange && FCaptionLabel) FCaptionLabel->setEnabled(isEnabled());
  // The caption's size may have changed with the font, so it is measured and placed again.
  if (event->type() == QEvent::FontChange) PlaceCaption();
}

// --- THyperStaticText ---

THyperStaticText::THyperStaticText(QWidget* parent) : QLabel(parent) {
  // Without tracking, move events arrive only while a button is held, and hovering would go
  // unnoticed.
  setMouseTracking(true);
  // The hover font is a copy taken at construction; a later change of the label's own font does
  // not reach it.
  FHoverFont.Font = font();
  FHoverFont.Font.setUnderline(true);
  FHoverFont.Color = qRgb(0, 0, 255);
}

void THyperStaticText::SetHoverFont(const TFont& f) {
  FHoverFont = f;
  update();
}

void THyperStaticText::SetInMemoryPaint(TInMemoryPaint mode) {
  FInMemPaint = mode;
  update();
}

void THyperStaticText::SetLayout(TTextLayout layout) {
  FLayout = layout;
  update();
}

void THyperStaticText::SetTransparent(bool on) {
  FTransparent = on;
  setAttribute(Qt::WA_TranslucentBackground, on);
  setAutoFillBackground(!on);
  update();
}

void THyperStaticText::SetSmartHint(bool on) {
  FSmartHint = on;
  UpdateSmartHint();
}

void THyperStaticText::SetWordWrapText(bool on) {
  FWordWrap = on;
  UpdateSmartHint();
  update();
}

int THyperStaticText::MeasureFlags() const {
  return FShowAccelChar ? int(Qt::TextSingleLine | Qt::TextShowMnemonic | Qt::TextExpandTabs) : int(Qt::TextSingleLine);
}

QString THyperStaticText::ShownText() const {
  if (FWordWrap) return text();
  // One line, cut with an ellipsis at the end, measured as it is drawn.
  const QFontMetrics fm(FInHover ? FHoverFont.Font : font());
  const int width = contentsRect().width();
  const QString caption = text();
  // Uses the same flags as the drawing, so an ampersand that only marks a mnemonic does not count
  // towards the width.
  const auto advance = [&](const QString& s) { return fm.size(MeasureFlags(), s).width(); };
  if (advance(caption) <= width) return caption;
  const QString ellipsis(QChar(0x2026));
  int lo = 0, hi = int(caption.size());  // the longest head that fits with the ellipsis
  while (lo < hi) {
    // Rounding up is what ends the search: with lo 5 and hi 6, rounding down would try 5 again
    // forever. If not even one character fits, lo stays 0 and the ellipsis stands alone.
    const int mid = (lo + hi + 1) / 2;
    if (advance(caption.left(mid) + ellipsis) <= width) lo = mid;
    else hi = mid - 1;
  }
  return caption.left(lo) + ellipsis;
}

void THyperStaticText::UpdateSmartHint() {
  if (!FSmartHint || FWordWrap) {
    // The hint it gave goes with it; one the window set itself stays.
    if (!FSmartToolTip.isNull() && toolTip() == FSmartToolTip) setToolTip(QString());
    FSmartToolTip = QString();
    return;
  }
  // While the hint is active it controls the tooltip: a caption that fits clears it. The width is
  // taken in the normal font, even during hover.
  const bool cut = QFontMetrics(font()).size(MeasureFlags(), text()).width() > contentsRect().width();
  FSmartToolTip = cut ? text() : QString();
  setToolTip(FSmartToolTip);
}

int THyperStaticText::TextFlags() const {
  int flags = int(alignment() & Qt::AlignHorizontal_Mask);
  switch (FLayout) {
    case TTextLayout::tlTop: flags |= Qt::AlignTop; break;
    case TTextLayout::tlCenter: flags |= Qt::AlignVCenter; break;
    case TTextLayout::tlBottom: flags |= Qt::AlignBottom; break;
  }
  flags |= FWordWrap ? int(Qt::TextWordWrap) : int(Qt::TextSingleLine);
  if (FShowAccelChar) flags |= Qt::TextShowMnemonic | Qt::TextExpandTabs;
  return flags;
}

void THyperStaticText::DrawCaption(QPainter& p, const QRect& r) {
  if (!FTransparent) p.fillRect(r, palette().color(QPalette::Window));
  p.setFont(FInHover ? FHoverFont.Font : font());
  QColor color = palette().color(QPalette::WindowText);
  if (!isEnabled())
    color = palette().color(QPalette::Dark);
  else if (FInHover)
    color = QColor::fromRgba(FHoverFont.Color);
  p.setPen(color);
  p.drawText(r, TextFlags(), ShownText());
}

void THyperStaticText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect r = contentsRect();
  if (FInMemPaint == TInMemoryPaint::mpInMemory) {
    // Off-screen, one pixel larger each way, then copied; transparent: the label's colour lets
    // what lies behind show.
    const QColor back = palette().color(QPalette::Window);
    // ARGB32 stores each pixel as one QRgb, which the scan line loop below depends on.
    QImage image(r.width() + 1, r.height() + 1, QImage::Format_ARGB32);
    image.fill(back);
    {
      // The inner scope ends this painter before the image's pixels are edited.
      QPainter off(&image);
      off.translate(-r.topLeft());
      DrawCaption(off, r);
    }
    if (FTransparent) {
      // In transparent mode DrawCaption leaves the background alone, so untouched pixels still
      // have the fill colour and are turned fully transparent here.
      const QRgb key = back.rgb();
      for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
          if ((line[x] | 0xFF000000u) == key) line[x] = 0;
      }
    }
    p.drawImage(r.topLeft(), image);
  } else {
    DrawCaption(p, r);
  }
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    // Set again because the in-memory path set the font only on the image's painter, and
    // boundingRect measures with this one.
    p.setFont(FInHover ? FHoverFont.Font : font());
    focus.rect = p.boundingRect(r, TextFlags(), ShownText()).adjusted(-1, 0, 1, 0) & rect();
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
  }
  // Changing the text causes a repaint, so the hint catches up with a new caption here.
  UpdateSmartHint();
}

void THyperStaticText::mousePressEvent(QMouseEvent* event) {
  FPressed = event->button() == Qt::LeftButton;
  if (FPressed) event->accept();
  else QLabel::mousePressEvent(event);
}

void THyperStaticText::mouseReleaseEvent(QMouseEvent* event) {
  // A click needs both press and release of the left button on the label; dragging off before
  // releasing cancels it.
  const bool click = FPressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  FPressed = false;
  if (!click) {
    QLabel::mouseReleaseEvent(event);
    return;
  }
  event->accept();
  if (isEnabled()) emit Click();
}

void THyperStaticText::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (event->modifiers() == Qt::NoModifier &&
      (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
    event->accept();
    if (isEnabled()) emit Click();
    return;
  }
  QLabel::keyPressEvent(event);
}

void THyperStaticText::mouseMoveEvent(QMouseEvent*) {
  // The FInHover test makes MouseEnter fire once per visit rather than on every move.
  if (!FHotLink || FInHover) return;
  FInHover = true;
  update();
  emit MouseEnter();
}

void THyperStaticText::leaveEvent(QEvent* event) {
  QLabel::leaveEvent(event);
  if (!FInHover) return;
  // update() only queues the repaint, so it is painted with FInHover already cleared. MouseLeave
  // handlers still see InHover() as true.
  update();
  emit MouseLeave();
  FInHover = false;
}

void THyperStaticText::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  UpdateSmartHint();
}

}  // namespace VelmGrid
