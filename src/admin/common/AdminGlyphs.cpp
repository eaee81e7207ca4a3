/*
 * Paints small status, circuit, LED and button pictures in code, keeps them in image lists and
 * hands them to grids, labels, lists and painters. The TGlyphsDM constructor fills the lists once,
 * in enumerator order, so an enumerator serves directly as a picture index. The free functions
 * reach the store through GlyphsDM, which makes one when none is registered. Each list has one
 * changeable background colour that shows through transparent parts, and drawing sets it from the
 * painter's brush. Circuit pictures are recoloured in advance by exact pixel match, so their
 * drawing and ReplaceColor depend on each other.
 */
#include "AdminGlyphs.h"
#include "grid/VedavoGrid.h"

#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QTableWidgetItem>
#include <QPainterPath>

#include <memory>

namespace {
// Refers to the store without owning it. A TGlyphsDM constructed while this is null registers
// itself here, and its destructor clears the pointer again.
TGlyphsDM* g_glyphsDM = nullptr;

constexpr int kGlyphSize = 16;
// Background of the circuit pictures; their ink is white.
const QColor kCircuitBackground(64, 64, 64);

QImage blank(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined contents; without the fill, pixels no glyph paints would show
  // whatever was in memory.
  img.fill(Qt::transparent);
  return img;
}

void tick(QPainter& p, const QColor& c, qreal width) {
  p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF({QPointF(4, 8), QPointF(7, 11), QPointF(12, 4.5)}));
}

// The half-pixel offsets centre the one-pixel outline on whole pixels: a line at 1.5 covers
// exactly 1 to 2 and stays sharp under antialiasing.
void flatBox(QPainter& p, const QColor& fill) {
  p.setPen(QPen(QColor(128, 128, 128), 1));
  p.setBrush(fill);
  p.drawRect(QRectF(1.5, 1.5, 12, 12));
}

QImage commonGlyph(TCommonGlyphKind kind) {
  QImage img = blank(kGlyphSize, kGlyphSize);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  switch (kind) {
    case cgkError:
      p.setPen(QPen(QColor(128, 0, 0), 1));
      p.setBrush(QColor(220, 0, 0));
      p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
      p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(5, 5), QPointF(11, 11));
      p.drawLine(QPointF(11, 5), QPointF(5, 11));
      break;
    case cgkWarning: {
      p.setPen(QPen(QColor(128, 96, 0), 1));
      p.setBrush(QColor(255, 210, 0));
      p.drawPolygon(QPolygonF({QPointF(8, 0.5), QPointF(15.5, 15), QPointF(0.5, 15)}));
      p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap));
      p.drawLine(QPointF(8, 5), QPointF(8, 10));
      p.drawPoint(QPointF(8, 12.5));
      break;
    }
    case cgkConnectionLost:
      p.setPen(QPen(QColor(96, 96, 96), 2, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(1, 8), QPointF(6, 8));
      p.drawLine(QPointF(10, 8), QPointF(15, 8));
      p.setPen(QPen(QColor(220, 0, 0), 2, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(5, 13), QPointF(11, 3));
      break;
    case cgkFlatUnChecked:
      flatBox(p, Qt::white);
      break;
    case cgkFlatChecked:
      flatBox(p, Qt::white);
      tick(p, Qt::black, 1.8);
      break;
    case cgkSuccess:
      p.setPen(QPen(QColor(0, 96, 0), 1));
      p.setBrush(QColor(0, 170, 0));
      p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
      tick(p, Qt::white, 2);
      break;
    case cgkLocked:
      p.setPen(QPen(QColor(96, 96, 96), 2));
      p.setBrush(Qt::NoBrush);
      // drawArc counts in sixteenths of a degree, counterclockwise from three o'clock, so 180 * 16
      // is the upper half of the ellipse. It ends at y = 6, the rectangle's middle, where the two
      // straight legs take over.
      p.drawArc(QRectF(4, 1.5, 8, 9), 0, 180 * 16);
      p.drawLine(QPointF(4, 6), QPointF(4, 8));
      p.drawLine(QPointF(12, 6), QPointF(12, 8));
      p.setPen(QPen(QColor(128, 96, 0), 1));
      p.setBrush(QColor(230, 180, 40));
      // Painted last so that the body, whose top is at 7.5, covers the ends of the legs at y = 8.
      p.drawRect(QRectF(2.5, 7.5, 11, 7.5));
      break;
    case cgkFlatUnknown:
      flatBox(p, Qt::white);
      p.fillRect(QRect(4, 4, 8, 8), QColor(160, 160, 160));
      break;
    case cgkNoGlyph:
      break;
  }
  return img;
}

// Down: a triangle pointing down; up: one pointing up; white on a dark square, no smoothing so
// the ink is exactly white.
QImage circuitPicture(TCircuitGlyphKind kind) {
  QImage img(kGlyphSize, kGlyphSize, QImage::Format_ARGB32_Premultiplied);
  // An opaque start means the later conversion to 24 bits has no transparency to lose, and a
  // background that is not white is left alone when ReplaceColor exchanges the ink.
  img.fill(kCircuitBackground);
  QPainter p(&img);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  if (kind == cgkUp)
    p.drawPolygon(QPolygon({QPoint(8, 3), QPoint(14, 12), QPoint(2, 12)}));
  else
    p.drawPolygon(QPolygon({QPoint(2, 4), QPoint(14, 4), QPoint(8, 13)}));
  return img;
}

QImage ledPicture(TLedColor color) {
  // Indexed directly by TLedColor, so the order must follow the enumerators: orange, red, green,
  // clear.
  static const QColor kColors[LedColorCount] = {QColor(255, 140, 0), QColor(230, 0, 0), QColor(0, 200, 0),
                                                QColor(235, 235, 235)};
  QImage img = blank(kGlyphSize, kGlyphSize);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QRadialGradient g(QPointF(6, 6), 8);
  g.setColorAt(0, kColors[color].lighter(150));
  g.setColorAt(1, kColors[color]);
  p.setPen(QPen(QColor(80, 80, 80), 1));
  p.setBrush(g);
  p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
  return img;
}

// Device pedigree buttons: numbered tiles, the last two (overlays) a plus and a cross badge.
QImage devPedPicture(int index) {
  QImage img = blank(kGlyphSize, kGlyphSize);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  // The overlay badges fill only the lower right corner and leave the rest transparent, so they
  // can lie over another button's picture.
  if (index == 18 || index == 19) {
    p.setPen(Qt::NoPen);
    p.setBrush(index == 18 ? QColor(0, 150, 0) : QColor(200, 0, 0));
    p.drawEllipse(QRectF(9, 9, 7, 7));
    p.setPen(QPen(Qt::white, 1.5));
    if (index == 18) {
      p.drawLine(QPointF(12.5, 10.5), QPointF(12.5, 14.5));
      p.drawLine(QPointF(10.5, 12.5), QPointF(14.5, 12.5));
    } else {
      p.drawLine(QPointF(11, 11), QPointF(14, 14));
      p.drawLine(QPointF(14, 11), QPointF(11, 14));
    }
    return img;
  }
  p.setPen(QPen(QColor(60, 60, 90), 1));
  // The hue advances 37 degrees per index and wraps at 360: index 7 gives 259, index 10 gives 370
  // and so 10.
  p.setBrush(QColor::fromHsv((index * 37) % 360, 90, 230));
  p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 60, 90));
  // The remainder by 5 sets the number of bars and the quotient their height, so each index below
  // 18 looks different. Index 7 gives three bars from y = 9 with height 3; the foot stays at y =
  // 12 whatever the quotient.
  for (int i = 0; i <= index % 5; ++i) p.drawRect(QRectF(4 + i * 2, 11 - (index / 5) * 2, 1, 1 + (index / 5) * 2));
  return img;
}

// Works on Format_ARGB32 because its colour values are not multiplied by alpha; a half-transparent
// edge pixel is therefore greyed from its true colour and keeps its alpha.
QImage greyed(const QImage& src) {
  QImage img = src.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      // One third of the pixel's grey plus two thirds of 192 gives a pale, low-contrast picture:
      // black becomes 128 and white 213.
      const int g = (qGray(row[x]) + 2 * 192) / 3;
      row[x] = qRgba(g, g, g, qAlpha(row[x]));
    }
  }
  return img;
}

// Sets the list's background to the painter's brush colour for one drawing.
class BkColorScope {
 public:
  // A painter without a brush still reports a colour, so the style is tested first; transparent
  // then means that no background is filled.
  BkColorScope(TImageList* list, const QPainter& canvas) : FList(list), FOld(list->BkColor()) {
    list->SetBkColor(canvas.brush().style() == Qt::NoBrush ? QColor(Qt::transparent) : canvas.brush().color());
  }
  // Puts the old colour back on every way out of the scope, since the list is shared and later
  // drawing would otherwise inherit this brush.
  ~BkColorScope() { FList->SetBkColor(FOld); }

 private:
  TImageList* FList;
  QColor FOld;
};

// As an int: a kind read from outside may hold any value, not only the enumerators'.
bool valid(TCommonGlyphKind kind) {
  const int k = static_cast<int>(kind);
  return k >= 0 && k < CommonGlyphCount;
}
}  // namespace

// The table is indexed by the enumerator without a range check, so its order must match
// TCircuitGlyphColor and the caller must pass a real enumerator.
QColor CircuitGlyphRGB(TCircuitGlyphColor color) {
  static const QColor kRgb[CircuitGlyphColorCount] = {
      QColor(0, 255, 0),   QColor(255, 0, 0), QColor(255, 255, 0),   QColor(0, 0, 255),
      QColor(255, 128, 0), QColor(0, 0, 0),   QColor(128, 128, 128), QColor(0, 128, 0)};
  return kRgb[color];
}

// ---- TImageList

TImageList::TImageList(int width, int height, QObject* parent) : QObject(parent), FWidth(width), FHeight(height) {}

int TImageList::Add(const QImage& image) {
  QImage img = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  // Scaling ignores the aspect ratio, so a picture that is not proportional to the list's size
  // gets stretched.
  if (img.width() != FWidth || img.height() != FHeight)
    img = img.scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  FImages.push_back(img);
  return Count() - 1;
}

// An index out of range yields a shared null image, never a dangling reference. A reference to a
// stored picture is good only until the next Add, which may move the vector's elements.
const QImage& TImageList::Image(int index) const {
  static const QImage kNone;
  return index >= 0 && index < Count() ? FImages[static_cast<size_t>(index)] : kNone;
}

void TImageList::Draw(QPainter& canvas, int x, int y, int index) const {
  if (index < 0 || index >= Count()) return;
  if (FBkColor.alpha() != 0) canvas.fillRect(QRect(x, y, FWidth, FHeight), FBkColor);
  canvas.drawImage(QPoint(x, y), FImages[static_cast<size_t>(index)]);
}

// The result has no alpha: the picture is blended onto the background colour. An index out of
// range gives a plain background rectangle of the list's size.
QImage TImageList::GetBitmap(int index) const {
  QImage out(FWidth, FHeight, QImage::Format_RGB888);
  out.fill(FBkColor.alpha() != 0 ? FBkColor : QColor(Qt::white));
  if (index >= 0 && index < Count()) {
    QPainter p(&out);
    p.drawImage(QPoint(0, 0), FImages[static_cast<size_t>(index)]);
  }
  return out;
}

void TImageList::Overlay(int index, int overlay) {
  if (overlay < 0) return;
  // Slots skipped over are filled with -1, meaning no picture: setting slot 2 first leaves slots 0
  // and 1 at -1.
  if (static_cast<size_t>(overlay) >= FOverlays.size()) FOverlays.resize(static_cast<size_t>(overlay) + 1, -1);
  FOverlays[static_cast<size_t>(overlay)] = index;
}

int TImageList::OverlayImage(int overlay) const {
  return overlay >= 0 && static_cast<size_t>(overlay) < FOverlays.size() ? FOverlays[static_cast<size_t>(overlay)] : -1;
}

// ---- TImageDirectory

TImageDirectory::TImageDirectory(QObject* parent) : QObject(parent) {}

// ---- TGlyphsDM

TGlyphsDM::TGlyphsDM(QObject* parent) : QObject(parent) {
  // Each list and directory has the store as its QObject parent and is deleted with it, so callers
  // must not delete them or keep them longer. The file type and action lists stay empty in this
  // constructor.
  ImageList = new TImageList(kGlyphSize, kGlyphSize, this);
  ilCircuits = new TImageList(kGlyphSize, kGlyphSize, this);
  ilLed = new TImageList(kGlyphSize, kGlyphSize, this);
  ilDevPedButtons = new TImageList(kGlyphSize, kGlyphSize, this);
  imgFileTypes = new TImageList(kGlyphSize, kGlyphSize, this);
  imgActions = new TImageList(kGlyphSize, kGlyphSize, this);
  imgActionsDis = new TImageList(kGlyphSize, kGlyphSize, this);
  ImageListDis = new TImageList(kGlyphSize, kGlyphSize, this);

  // Both lists are filled in the same pass, so an index means the same glyph in ImageList and in
  // its grey counterpart. The loop starts at 0 and so never asks for cgkNoGlyph.
  for (int k = 0; k < CommonGlyphCount; ++k) {
    const QImage img = commonGlyph(static_cast<TCommonGlyphKind>(k));
    ImageList->Add(img);
    ImageListDis->Add(greyed(img));
  }
  // Down must come first, because the enumerators cgkDown = 0 and cgkUp = 1 are used as indexes
  // into this list below.
  ilCircuits->Add(circuitPicture(cgkDown));
  ilCircuits->Add(circuitPicture(cgkUp));
  for (int c = 0; c < LedColorCount; ++c) ilLed->Add(ledPicture(static_cast<TLedColor>(c)));
  for (int i = 0; i < 20; ++i) ilDevPedButtons->Add(devPedPicture(i));
  // The plus badge, picture 18, becomes overlay 0 and the cross badge, picture 19, overlay 1; both
  // must already stand at those indexes.
  ilDevPedButtons->Overlay(18, 0);
  ilDevPedButtons->Overlay(19, 1);

  ImageDirectory = new TImageDirectory(this);
  ImageDirectory->SetImages(ImageList);
  idDevPedButtons = new TImageDirectory(this);
  idDevPedButtons->SetImages(ilDevPedButtons);

  for (int k = 0; k < CircuitGlyphKindCount; ++k) {
    for (int c = 0; c < CircuitGlyphColorCount; ++c) {
      // Taken from the white original for each colour, as a picture already recoloured would have
      // no white left to replace. ReplaceColor accepts nothing but Format_RGB888, hence the
      // conversion. The result is 2 * 8 finished bitmaps.
      QImage bmp = ilCircuits->Image(k).convertToFormat(QImage::Format_RGB888);
      ReplaceColor(bmp, QColor(255, 255, 255), CircuitGlyphRGB(static_cast<TCircuitGlyphColor>(c)));
      FCircuitGlyphs[k][c] = bmp;
    }
  }
  // The store registered first stays in use; one made while another is registered does not
  // displace it.
  if (!g_glyphsDM) g_glyphsDM = this;
}

TGlyphsDM::~TGlyphsDM() {
  // A store that was never the registered one must not unregister the one in use.
  if (g_glyphsDM == this) g_glyphsDM = nullptr;
}

// Right alignment wins when both flags are given. A picture of 16 in a rect 24 high starts 4 below
// its top; in a smaller rect the offset is negative and the picture overhangs, as nothing is
// clipped here.
void TGlyphsDM::DrawBitmap(int index, QPainter& canvas, const QRect& rect, Qt::Alignment alignment) const {
  const int w = ImageList->Width(), h = ImageList->Height();
  const int top = rect.top() + (rect.height() - h) / 2;
  int left = rect.left();
  if (alignment & Qt::AlignRight)
    left = rect.left() + rect.width() - w;
  else if (alignment & Qt::AlignHCenter)
    left = rect.left() + (rect.width() - w) / 2;
  BkColorScope scope(ImageList, canvas);
  ImageList->Draw(canvas, left, top, index);
}

void TGlyphsDM::DrawStringAndBitmap(int index, QPainter& canvas, const QRect& rect, const QString& text) const {
  const int w = ImageList->Width(), h = ImageList->Height();
  {
    BkColorScope scope(ImageList, canvas);
    ImageList->Draw(canvas, 2, rect.top() + (rect.height() - h) / 2, index);
  }
  const int textHeight = canvas.fontMetrics().height();
  const int x = w + 10;
  // The rectangle runs from x to the right edge of rect; QRect::right() is the last pixel inside,
  // hence the + 1. The width is held at 0 when rect ends before the text would begin.
  canvas.drawText(QRect(x, rect.top() + (rect.height() - textHeight) / 2, qMax(0, rect.right() + 1 - x), textHeight),
                  Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

// The reference points into the store and lives as long as it does; kind and color index the array
// unchecked.
const QImage& TGlyphsDM::GetCircuitGlyph(TCircuitGlyphKind kind, TCircuitGlyphColor color) const {
  return FCircuitGlyphs[kind][color];
}

TGlyphsDM* GlyphsDM() {
  if (g_glyphsDM) return g_glyphsDM;
  // Made on the first call that finds no registered store and then kept until the program ends.
  // Its constructor paints pixmap-free QImages only.
  static std::unique_ptr<TGlyphsDM> fallback;
  if (!fallback) {
    fallback = std::make_unique<TGlyphsDM>();
    g_glyphsDM = fallback.get();
  }
  return g_glyphsDM;
}

// ---- AdminGlyphs

void GetCommonGlyph(TCommonGlyphKind kind, QImage& bitmap) {
  // For a kind out of range the caller's bitmap stays as it was, so it should hold something
  // sensible beforehand.
  if (!valid(kind)) return;
  bitmap = GlyphsDM()->GetBitmap(kind);
}

void DrawCommonGlyph(TCommonGlyphKind kind, QPainter& canvas, const QRect& rect, Qt::Alignment alignment) {
  if (!valid(kind)) return;
  GlyphsDM()->DrawBitmap(kind, canvas, rect, alignment);
}

void DrawGridCellGlyph(VelmGrid::TVedavoGrid* grid, const QRect& rect, TCommonGlyphKind kind) {
  if (!grid || !valid(kind)) return;
  // Without a current canvas there is nothing to paint on, and the call does nothing.
  if (QPainter* canvas = grid->Canvas()) DrawCommonGlyph(kind, *canvas, rect, Qt::AlignCenter);
}

QIcon CommonGlyphIcon(TCommonGlyphKind kind) {
  if (!valid(kind)) return QIcon();
  QImage bitmap;
  // The picture comes through GetBitmap and is therefore opaque, on the common list's current
  // background or on white.
  GetCommonGlyph(kind, bitmap);
  return QIcon(QPixmap::fromImage(bitmap));
}

void SetLabelGlyph(QLabel* label, TCommonGlyphKind kind) {
  if (!label) return;
  // Clearing matters when a label is reused: otherwise the glyph of its previous state would
  // remain.
  if (!valid(kind)) {
    label->clear();
    return;
  }
  QImage bitmap;
  GetCommonGlyph(kind, bitmap);
  label->setPixmap(QPixmap::fromImage(bitmap));
}

void FillGlyphLines(QListWidget* list, const QStringList& lines, TCommonGlyphKind kind) {
  if (!list) return;
  list->clear();
  const QIcon icon = CommonGlyphIcon(kind);
  // An item constructed with a list as parent adds itself to it and is owned by it, so the pointer
  // need not be kept.
  for (const QString& line : lines) new QListWidgetItem(icon, line, list);
}

void SetItemGlyph(QTableWidgetItem* item, TCommonGlyphKind kind) {
  if (!item) return;
  item->setText(QString());
  // For cgkNoGlyph the icon is empty, which also removes a glyph set earlier.
  item->setIcon(CommonGlyphIcon(kind));
}

void DrawCommonGlyphColorReplace(TCommonGlyphKind kind, QPainter& canvas, const QRect& rect, const QColor& oldColor,
                                 const QColor& newColor) {
  if (!valid(kind)) return;
  TImageList* list = GlyphsDM()->ImageList;
  list->SetBkColor(canvas.brush().style() == Qt::NoBrush ? QColor(Qt::transparent) : canvas.brush().color());
  // The background is blended in before the replacement, so it is recoloured too if the brush has
  // exactly oldColor. Smoothed edge pixels are mixtures and keep their colour.
  QImage bmp = list->GetBitmap(kind);
  ReplaceColor(bmp, oldColor, newColor);
  canvas.drawImage(QPoint(rect.left() + (rect.width() - bmp.width()) / 2, rect.top() + (rect.height() - bmp.height()) / 2),
                   bmp);
}

void DrawStringAndGlyph(TCommonGlyphKind kind, QPainter& canvas, const QRect& rect, const QString& text) {
  if (!valid(kind)) return;
  GlyphsDM()->DrawStringAndBitmap(kind, canvas, rect, text);
}

const QImage& GetCircuitGlyph(TCircuitGlyphKind kind, TCircuitGlyphColor color) {
  return GlyphsDM()->GetCircuitGlyph(kind, color);
}

void GetLedImageBitmap(TLedColor color, QImage& bitmap) { bitmap = GlyphsDM()->ilLed->GetBitmap(color); }

int GetGlyphIndex(TCommonGlyphKind kind) { return GlyphsDM()->GetBitmapIndex(kind); }

// Alpha in either colour is ignored, and a null image is refused as well, its format being
// invalid.
void ReplaceColor(QImage& bitmap, const QColor& oldColor, const QColor& newColor) {
  if (bitmap.format() != QImage::Format_RGB888) throw EGlyphError("Bitmap must be 24-bit fromat");
  const uchar o[3] = {uchar(oldColor.red()), uchar(oldColor.green()), uchar(oldColor.blue())};
  const uchar n[3] = {uchar(newColor.red()), uchar(newColor.green()), uchar(newColor.blue())};
  for (int y = 0; y < bitmap.height(); ++y) {
    // Each row is fetched anew because QImage pads rows to four bytes: at width 5 a row has 15
    // bytes of pixels but takes 16. scanLine also detaches the image, so copies sharing its data
    // stay unchanged.
    uchar* px = bitmap.scanLine(y);
    for (int x = 0; x < bitmap.width(); ++x, px += 3) {
      if (px[0] == o[0] && px[1] == o[1] && px[2] == o[2]) {
        px[0] = n[0];
        px[1] = n[1];
        px[2] = n[2];
      }
    }
  }
}
