/*
 * Turns the messages delivered by OnGetErrors into wrapped, scrollable lines. UpdateList fills the
 * items and caches their glyphs, Remeasure places the children and computes the line heights, and
 * DrawList paints from those heights, shifted by the scroll position. The heights hold only for
 * the current width, font and images, so a change to one of these goes through Remeasure.
 */
#include "ErrorList.h"

#include "common/AdminGlyphs.h"
#include "common/ErrorProneObject.h"

#include <QPainter>
#include <QScrollBar>

namespace VelmGrid {

// Being a child widget of its own, it clips the lines to the area inside the border and beside the
// scroll bar.
class TErrorListPaintBox : public QWidget {
 public:
  explicit TErrorListPaintBox(TErrorList* owner) : QWidget(owner), FOwner(owner) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    FOwner->DrawList(p);
  }

 private:
  TErrorList* FOwner;
};

namespace {
// Shared by measuring and drawing; with different flags the text would wrap differently from the
// heights reserved for it.
constexpr int kWrapFlags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;
}

TErrorList::TErrorList(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::NoFrame);
  FPaintBox = new TErrorListPaintBox(this);
  FPaintBox->setObjectName(QStringLiteral("PaintBox"));
  FScrollBar = new QScrollBar(Qt::Vertical, this);
  FScrollBar->setObjectName(QStringLiteral("ScrollBar"));
  FScrollBar->hide();
  // Scrolling only repaints, since the line heights do not depend on the position.
  connect(FScrollBar, &QScrollBar::valueChanged, FPaintBox, qOverload<>(&QWidget::update));
  hide();
}

void TErrorList::SetImages(TImageList* images) {
  if (images == FImages) return;
  FImages = images;
  Remeasure();
  updateGeometry();
}

void TErrorList::SetNoErrorGlyphIndex(int index) {
  if (index == FNoErrorGlyphIndex) return;
  FNoErrorGlyphIndex = index;
  Remeasure();
}

void TErrorList::SetBorderWidth(int width) {
  FBorderWidth = width;
  LayoutChildren();
  Remeasure();
  updateGeometry();
}

void TErrorList::UpdateList() {
  FItems.Clear();
  if (OnGetErrors) OnGetErrors(this, FItems);
  // Taken before the placeholder line is added, so that GetGlyphIndex can tell it from a real
  // message. With no errors and a glyph index of 3 the panel shows one line; with -1 it has none
  // and hides.
  FNoErrors = FItems.Count() == 0;
  if (FItems.Count() == 0 && FNoErrorGlyphIndex >= 0) FItems.Add(QStringLiteral("No errors found"));
  // The objects may be gone by the time the lines are drawn.
  FGlyphs.clear();
  if (!FNoErrors && OnGetGlyphIndex)
    for (int i = 0; i < FItems.Count(); ++i) FGlyphs.push_back(OnGetGlyphIndex(this, FItems.Objects(i)));
  Remeasure();
  updateGeometry();  // the layout gives the new lines their room
  setVisible(FItems.Count() > 0);
}

int TErrorList::MeasureLines(int width, std::vector<int>* heights) const {
  // The margins must match those in DrawList: with images 16 wide, a width of 200 leaves 172 here,
  // and there the text starts at 26 and stops 2 short of the edge. The minimum of 1 keeps the
  // rectangle valid in a very narrow panel.
  const int textWidth = std::max(1, FImages ? width - (FImages->Width() + 12) : width - 8);
  const QFontMetrics fm(font());
  int total = 0;
  for (int i = 0; i < FItems.Count(); ++i) {
    int h = fm.boundingRect(QRect(0, 0, textWidth, 100000), kWrapFlags, FItems.Strings(i)).height() + 1;
    if (FImages) h = std::max(h, FImages->Height());
    if (heights) heights->push_back(h);
    total += h;
  }
  return total;
}

int TErrorList::CalcHeight(int width) {
  FHeights.clear();
  return MeasureLines(width, &FHeights);
}

// Passes no height vector, so a layout can try out widths without disturbing the heights DrawList
// uses. With a border of 8, a width of 216 measures the lines at 200 and adds 16.
int TErrorList::heightForWidth(int width) const {
  return 2 * FBorderWidth + MeasureLines(std::max(0, width - 2 * FBorderWidth), nullptr);
}

QSize TErrorList::sizeHint() const {
  // The width it has once laid out; before that, room for a short message.
  const int w = testAttribute(Qt::WA_Resized) ? width() : 2 * FBorderWidth + 40 * fontMetrics().averageCharWidth();
  return {w, heightForWidth(w)};
}

QSize TErrorList::minimumSizeHint() const {
  int line = QFontMetrics(font()).height() + 1;
  if (FImages) line = std::max(line, FImages->Height());
  return {2 * FBorderWidth + FScrollBar->sizeHint().width(), 2 * FBorderWidth + line};
}

void TErrorList::changeEvent(QEvent* event) {
  QFrame::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    Remeasure();
    updateGeometry();
  }
}

void TErrorList::LayoutChildren() {
  const QRect client = rect().adjusted(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth);
  // Asks for visibility relative to the panel, because isVisible would be false while the panel
  // itself is hidden and no room would be kept for the bar.
  const int sb = FScrollBar->isVisibleTo(this) ? FScrollBar->sizeHint().width() : 0;
  FScrollBar->setGeometry(client.right() - sb + 1, client.top(), sb, client.height());
  FPaintBox->setGeometry(client.left(), client.top(), std::max(0, client.width() - sb), client.height());
}

void TErrorList::Remeasure() {
  const int clientWidth = std::max(0, width() - 2 * FBorderWidth);
  // The first pass measures without the bar. If the lines are too tall, the bar is shown and
  // everything is measured again, because the narrower paint box can wrap text into more rows.
  FScrollBar->hide();
  LayoutChildren();
  FTotalHeight = CalcHeight(clientWidth);
  if (FPaintBox->height() < FTotalHeight) {
    FScrollBar->show();
    LayoutChildren();
    FTotalHeight = CalcHeight(FPaintBox->width());
    const int page = FPaintBox->height();
    FScrollBar->setPageStep(page);
    // The position runs so that the last page ends at the total height.
    FScrollBar->setRange(0, std::max(0, FTotalHeight - page + 1));
    FScrollBar->setSingleStep(QFontMetrics(font()).height());
  } else {
    // The next time the bar is needed, the list starts at its top.
    FScrollBar->setValue(0);
  }
  FPaintBox->update();
}

void TErrorList::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  Remeasure();
}

void TErrorList::UseErrorLevelGlyphs() {
  if (TGlyphsDM* glyphs = GlyphsDM()) SetImages(glyphs->ImageList);
  OnGetGlyphIndex = [](QObject*, qintptr line) {
    // The line objects must be TUserInputError pointers or null; null gives no glyph.
    const auto* error = reinterpret_cast<const TUserInputError*>(line);
    return error ? int(ErrorLevelGlyph(error->Level())) : -1;
  };
}

int TErrorList::GetGlyphIndex(int line) const {
  if (FNoErrors) return FNoErrorGlyphIndex;
  // Cached answers come first, so the error objects need not outlive UpdateList. The callback is
  // asked here only for lines outside the cache, as after SetItems.
  if (line >= 0 && line < int(FGlyphs.size())) return FGlyphs[size_t(line)];
  if (OnGetGlyphIndex) return OnGetGlyphIndex(const_cast<TErrorList*>(this), FItems.Objects(line));
  return -1;
}

void TErrorList::DrawList(QPainter& p) {
  p.fillRect(FPaintBox->rect(), palette().color(QPalette::Window));
  p.setPen(palette().color(QPalette::WindowText));
  p.setFont(font());
  const int textStart = FImages ? FImages->Width() + 10 : 6;
  const int textWidth = FPaintBox->width() - textStart - 2;
  int y = FScrollBar->isVisibleTo(this) ? -FScrollBar->value() : 0;
  // Also bounded by the heights, since SetItems replaces the lines without measuring them.
  for (int i = 0; i < FItems.Count() && i < int(FHeights.size()) && y < FPaintBox->height(); ++i) {
    const int h = FHeights[size_t(i)];
    // Lines wholly above the view are skipped: scrolled by 50 with heights of 20, the first two
    // end at -30 and -10, and the third, from -10 to 10, is drawn.
    if (y + h > 0) {
      const int glyph = GetGlyphIndex(i);
      if (glyph != -1 && FImages) FImages->Draw(p, 6, y, glyph);
      p.drawText(QRect(textStart, y, textWidth, h), kWrapFlags, FItems.Strings(i));
    }
    y += h;
  }
}

}  // namespace VelmGrid
