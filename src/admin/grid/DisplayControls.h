// Three display controls: a combo box whose items are drawn as columns cut at a separator, a
// panel titled by a caption followed by an etched line, and a static text that behaves like a
// hyperlink (hover font, optional transparency, a hint with the full caption when cut off).
#pragma once

#include "AdminKitExport.h"
#include "GridTypes.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPointer>

#include <vector>

namespace VelmGrid {

class VELM_ADMINKIT_EXPORT TColumnsComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TColumnsComboBox(QWidget* parent = nullptr);
  // The column starting at the 1-based position pos; pos moves past the separator.
  QString GetNextColumn(const QString& text, int& pos) const;
  // DefColWidth for every column while no widths are stored; an index at or beyond ColCount
  // raises std::out_of_range once they are (and always when writing).
  int ColWidths(int index) const;
  void SetColWidths(int index, int width);
  int ColCount() const { return FColCount; }
  void SetColCount(int count);
  bool AutoSizeCols() const { return FAutoSizeCols; }
  void SetAutoSizeCols(bool on);
  int DefColWidth() const { return FDefColWidth; }
  void SetDefColWidth(int width) { FDefColWidth = width; }
  int Spacing() const { return FSpacing; }
  void SetSpacing(int spacing);
  QChar Separator() const { return FSeparator; }
  void SetSeparator(QChar c);
  // Draws item index in rect; the column texts actually drawn are returned (for tests).
  QStringList DrawItem(QPainter& p, int index, const QRect& rect) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void MeasureItem(const QString& text);
  void MeasureAll();
  void Allocate();

  std::vector<int> FColWidths;
  int FColCount = 2;
  bool FAutoSizeCols = true;
  int FDefColWidth = 64;
  int FSpacing = 4;
  QChar FSeparator = QLatin1Char('|');
};

enum class TLineMarginType { lmtFromLabelBegin, lmtFromLabelEnd };
enum class TLineStyle { Lowered, Raised };

class TVelmDivider;

class VELM_ADMINKIT_EXPORT TCaptionLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TCaptionLabel(TVelmDivider* divider);
};

class VELM_ADMINKIT_EXPORT TVelmDivider : public QFrame {
  Q_OBJECT
 public:
  explicit TVelmDivider(QWidget* parent = nullptr);
  TCaptionLabel* CaptionLabel() const { return FCaptionLabel; }
  QString Caption() const;
  void SetCaption(const QString& caption);
  int LeftMargin() const { return FLeftMargin; }
  void SetLeftMargin(int v);
  int TopMargin() const { return FTopMargin; }
  void SetTopMargin(int v);
  int RightMargin() const { return FRightMargin; }
  void SetRightMargin(int v);
  int LabelLineSpacing() const { return FLabelLineSpacing; }
  void SetLabelLineSpacing(int v);
  int LineHeight() const { return FLineHeight; }
  void SetLineHeight(int v);
  TLineStyle LineStyle() const { return FLineStyle; }
  void SetLineStyle(TLineStyle s);
  TLineMarginType LineMarginType() const { return FLineMarginType; }
  void SetLineMarginType(TLineMarginType t);
  bool ShrinkClientRect() const { return FShrinkClientRect; }
  void SetShrinkClientRect(bool on);
  // The line's span (left, right, top, bottom); empty when it is not drawn.
  QRect LineRect() const;
  void PlaceCaption();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void AdjustClientRect();
  QPointer<TCaptionLabel> FCaptionLabel;
  QString FName;  // the name the caption may still carry
  int FLabelLineSpacing = 10, FRightMargin = 10, FTopMargin = 10, FLeftMargin = 10;
  TLineStyle FLineStyle = TLineStyle::Lowered;
  int FLineHeight = 1;
  TLineMarginType FLineMarginType = TLineMarginType::lmtFromLabelEnd;
  bool FShrinkClientRect = false;
};

enum class TInMemoryPaint { mpNone, mpInMemory };
enum class TTextLayout { tlTop, tlCenter, tlBottom };

class VELM_ADMINKIT_EXPORT THyperStaticText : public QLabel {
  Q_OBJECT
 public:
  explicit THyperStaticText(QWidget* parent = nullptr);
  bool HotLink() const { return FHotLink; }
  void SetHotLink(bool on) { FHotLink = on; }
  // Face, size, style and text colour while the mouse is over the label; assigning copies it.
  const TFont& HoverFont() const { return FHoverFont; }
  void SetHoverFont(const TFont& f);
  // mpInMemory: drawn into an off-screen image first, then copied to the screen.
  TInMemoryPaint InMemoryPaint() const { return FInMemPaint; }
  void SetInMemoryPaint(TInMemoryPaint mode);
  // Vertical placement of the caption (horizontal: the label's alignment).
  TTextLayout Layout() const { return FLayout; }
  void SetLayout(TTextLayout layout);
  bool InHover() const { return FInHover; }
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool on);
  bool SmartHint() const { return FSmartHint; }
  void SetSmartHint(bool on);
  // Prefix characters: "&&" draws one ampersand, "&x" underlines x (on by default).
  bool ShowAccelChar() const { return FShowAccelChar; }
  void SetShowAccelChar(bool on) {
    FShowAccelChar = on;
    UpdateSmartHint();
    update();
  }
  bool WordWrapText() const { return FWordWrap; }
  void SetWordWrapText(bool on);
  // The caption as painted (elided when it does not fit on one line).
  QString ShownText() const;

 signals:
  void MouseEnter();
  void MouseLeave();
  // A left click released over the label, or Enter or Space while it has the focus (a window that
  // wants the link reachable by Tab gives it a tab focus policy). Not raised while disabled.
  void Click();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void UpdateSmartHint();
  int TextFlags() const;
  // Flags of the one-line measure: line breaks as blanks; with prefixes, tabs expanded.
  int MeasureFlags() const;
  void DrawCaption(QPainter& p, const QRect& r);
  bool FInHover = false;
  bool FHotLink = true;
  TFont FHoverFont;
  TInMemoryPaint FInMemPaint = TInMemoryPaint::mpNone;
  bool FWordWrap = false;
  TTextLayout FLayout = TTextLayout::tlTop;
  bool FTransparent = false;
  bool FSmartHint = false;
  bool FPressed = false;
  bool FShowAccelChar = true;
  QString FSmartToolTip;  // the tooltip the smart hint gave, null when none
};

}  // namespace VelmGrid
