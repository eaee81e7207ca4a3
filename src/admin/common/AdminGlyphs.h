// The shared picture store: status glyphs for grid cells and list items, circuit state pictures
// in eight colours, LED pictures and further lists the windows share. All pictures are drawn by
// this module when the store is made.
#pragma once

#include "AdminKitExport.h"

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QStringList>

#include <stdexcept>
#include <vector>

class QPainter;
class QTableWidgetItem;
class QLabel;
class QListWidget;
namespace VelmGrid {
class TVedavoGrid;
}

enum TCommonGlyphKind {
  cgkNoGlyph = -1,
  cgkError = 0,
  cgkWarning = 1,
  cgkConnectionLost = 2,
  cgkFlatUnChecked = 3,
  cgkFlatChecked = 4,
  cgkSuccess = 5,
  cgkLocked = 6,
  cgkFlatUnknown = 7
};
inline constexpr int CommonGlyphCount = 8;

enum TCircuitGlyphKind { cgkDown = 0, cgkUp = 1 };
inline constexpr int CircuitGlyphKindCount = 2;

enum TCircuitGlyphColor { cgcLime, cgcRed, cgcYellow, cgcBlue, cgcOrange, cgcBlack, cgcGray, cgcGreen };
inline constexpr int CircuitGlyphColorCount = 8;
// The colour a circuit picture of that colour paints.
VELM_ADMINKIT_EXPORT QColor CircuitGlyphRGB(TCircuitGlyphColor color);

enum TLedColor { lc_Orange = 0, lc_Red = 1, lc_Green = 2, lc_Clear = 3 };
inline constexpr int LedColorCount = 4;

// Raised by ReplaceColor for a bitmap that is not 24 bits per pixel.
class VELM_ADMINKIT_EXPORT EGlyphError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A list of equally sized pictures. Pictures keep an alpha channel; when a background colour is
// set, drawing fills the picture's rectangle with it first, so transparent parts show it.
class VELM_ADMINKIT_EXPORT TImageList : public QObject {
  Q_OBJECT
 public:
  TImageList(int width, int height, QObject* parent = nullptr);
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  int Count() const { return static_cast<int>(FImages.size()); }
  // Scaled to the list's size when it differs; returns the new index.
  int Add(const QImage& image);
  const QImage& Image(int index) const;
  // Colour Qt::transparent (the default) means no background.
  QColor BkColor() const { return FBkColor; }
  void SetBkColor(const QColor& c) { FBkColor = c; }
  // Draws picture index with its top-left corner at (x, y); nothing for an index out of range.
  void Draw(QPainter& canvas, int x, int y, int index) const;
  // The picture as a 24-bit bitmap on the background colour (white when none is set).
  QImage GetBitmap(int index) const;
  // Overlay images: overlay slot -> picture index.
  void Overlay(int index, int overlay);
  int OverlayImage(int overlay) const;

 private:
  int FWidth, FHeight;
  QColor FBkColor = Qt::transparent;
  std::vector<QImage> FImages;
  std::vector<int> FOverlays;
};

// Settings that tie an image list to a picture folder and an action list. It only holds them.
class VELM_ADMINKIT_EXPORT TImageDirectory : public QObject {
  Q_OBJECT
 public:
  explicit TImageDirectory(QObject* parent = nullptr);
  QString Directory;
  QString ActionPrefix;
  QString DisabledPostfix = QStringLiteral("_disabled");
  QString HotPostfix = QStringLiteral("_hot");
  // References are cleared when the referenced object is destroyed.
  TImageList* Images() const { return FImages; }
  void SetImages(TImageList* v) { FImages = v; }
  TImageList* DisabledImages() const { return FDisabledImages; }
  void SetDisabledImages(TImageList* v) { FDisabledImages = v; }
  TImageList* HotImages() const { return FHotImages; }
  void SetHotImages(TImageList* v) { FHotImages = v; }
  QObject* ActionList() const { return FActionList; }
  void SetActionList(QObject* v) { FActionList = v; }
  const QStringList& FixedItems() const { return FFixedItems; }
  void SetFixedItems(const QStringList& items) { FFixedItems = items; }

 private:
  QPointer<TImageList> FImages, FDisabledImages, FHotImages;
  QPointer<QObject> FActionList;
  QStringList FFixedItems;
};

// The picture store. Made once at start-up; GlyphsDM refers to it while it lives.
class VELM_ADMINKIT_EXPORT TGlyphsDM : public QObject {
  Q_OBJECT
 public:
  explicit TGlyphsDM(QObject* parent = nullptr);
  ~TGlyphsDM() override;

  TImageList* ImageList;        // one picture per TCommonGlyphKind, in kind order
  TImageList* ilCircuits;       // 0 down, 1 up: white on the background
  TImageList* ilLed;            // one per TLedColor
  TImageList* ilDevPedButtons;  // pictures 18 and 19 are overlays 0 and 1
  TImageList* imgFileTypes;
  TImageList* imgActions;
  TImageList* imgActionsDis;
  TImageList* ImageListDis;     // ImageList in grey
  TImageDirectory* ImageDirectory;
  TImageDirectory* idDevPedButtons;

  int ErrorBmpIndex() const { return 0; }
  int WarningBmpIndex() const { return 1; }

  // Centred vertically; at the left edge, at right - width (Qt::AlignRight) or centred
  // (Qt::AlignHCenter). The list's background is the painter's brush colour while drawing.
  void DrawBitmap(int index, QPainter& canvas, const QRect& rect, Qt::Alignment alignment) const;
  // Glyph at x = 2, text at x = image width + 10 from the painter's left edge, both centred
  // vertically in rect.
  void DrawStringAndBitmap(int index, QPainter& canvas, const QRect& rect, const QString& text) const;
  QImage GetBitmap(int index) const { return ImageList->GetBitmap(index); }
  int GetBitmapIndex(int index) const { return index; }
  // The prepared 24-bit circuit bitmap.
  const QImage& GetCircuitGlyph(TCircuitGlyphKind kind, TCircuitGlyphColor color) const;

 private:
  QImage FCircuitGlyphs[CircuitGlyphKindCount][CircuitGlyphColorCount];
};

// The store in use: the one made at start-up, else one made on first use.
VELM_ADMINKIT_EXPORT TGlyphsDM* GlyphsDM();

VELM_ADMINKIT_EXPORT void GetCommonGlyph(TCommonGlyphKind kind, QImage& bitmap);
VELM_ADMINKIT_EXPORT void DrawCommonGlyph(TCommonGlyphKind kind, QPainter& canvas, const QRect& rect, Qt::Alignment alignment);
// A grid's status cell (from a mediator's cell drawing): the glyph centred in rect; nothing for cgkNoGlyph.
VELM_ADMINKIT_EXPORT void DrawGridCellGlyph(VelmGrid::TVedavoGrid* grid, const QRect& rect, TCommonGlyphKind kind);
// The glyph as an icon (of a tab, a list line, a label); an empty icon for cgkNoGlyph.
VELM_ADMINKIT_EXPORT QIcon CommonGlyphIcon(TCommonGlyphKind kind);
// A glyph label shows the glyph, or nothing for cgkNoGlyph.
VELM_ADMINKIT_EXPORT void SetLabelGlyph(QLabel* label, TCommonGlyphKind kind);
// A list of messages, every line with the glyph.
VELM_ADMINKIT_EXPORT void FillGlyphLines(QListWidget* list, const QStringList& lines, TCommonGlyphKind kind);
// A status cell of a plain table shows the glyph as its item's icon, without text.
VELM_ADMINKIT_EXPORT void SetItemGlyph(QTableWidgetItem* item, TCommonGlyphKind kind);
// The glyph of a conflict level by the usual numbering: 0 error, 1 warning, anything else none.
inline TCommonGlyphKind ConflictGlyph(int level) { return level == 0 ? cgkError : level == 1 ? cgkWarning : cgkNoGlyph; }
// Centred in rect with oldColor replaced by newColor; the common list's background becomes the
// painter's brush colour and stays so.
VELM_ADMINKIT_EXPORT void DrawCommonGlyphColorReplace(TCommonGlyphKind kind, QPainter& canvas, const QRect& rect,
                                                      const QColor& oldColor, const QColor& newColor);
VELM_ADMINKIT_EXPORT void DrawStringAndGlyph(TCommonGlyphKind kind, QPainter& canvas, const QRect& rect, const QString& text);
VELM_ADMINKIT_EXPORT const QImage& GetCircuitGlyph(TCircuitGlyphKind kind, TCircuitGlyphColor color);
VELM_ADMINKIT_EXPORT void GetLedImageBitmap(TLedColor color, QImage& bitmap);
VELM_ADMINKIT_EXPORT int GetGlyphIndex(TCommonGlyphKind kind);
// Replaces every pixel of exactly oldColor in a 24-bit (QImage::Format_RGB888) bitmap;
// any other format raises EGlyphError.
VELM_ADMINKIT_EXPORT void ReplaceColor(QImage& bitmap, const QColor& oldColor, const QColor& newColor);
