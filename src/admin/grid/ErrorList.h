// The panel under editing windows that lists the validation messages of the edited object: one
// word-wrapped line per message with an optional glyph, scrolling when the lines do not fit and
// hidden when there is nothing to show. It pulls its lines from its window through OnGetErrors.
#pragma once

#include "AdminKitExport.h"
#include "qtvcl/StringList.h"

#include <QFrame>
#include <QPointer>

#include <functional>
#include <vector>

class QScrollBar;
class TImageList;

namespace VelmGrid {

class VELM_ADMINKIT_EXPORT TErrorList : public QFrame {
  Q_OBJECT
 public:
  using GetErrorsEvent = std::function<void(QObject* sender, qtvcl::StringList& lines)>;
  using GetGlyphIndexEvent = std::function<int(QObject* sender, qintptr lineObject)>;

  explicit TErrorList(QWidget* parent = nullptr);

  // Refills the lines from OnGetErrors, re-measures and shows the panel exactly when it has lines.
  void UpdateList();
  const qtvcl::StringList& Items() const { return FItems; }
  // Copies the lines (no re-measuring); their glyphs are asked for when they are drawn.
  void SetItems(const qtvcl::StringList& items) {
    FItems = items;
    FGlyphs.clear();
  }
  TImageList* Images() const { return FImages; }
  void SetImages(TImageList* images);
  int NoErrorGlyphIndex() const { return FNoErrorGlyphIndex; }
  void SetNoErrorGlyphIndex(int index);
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int width);

  int TotalHeight() const { return FTotalHeight; }
  const std::vector<int>& Heights() const { return FHeights; }
  QScrollBar* ScrollBar() const { return FScrollBar; }
  QWidget* PaintBox() const { return FPaintBox; }
  // The glyph of a line; a fill asks OnGetGlyphIndex once per line, while the lines' objects
  // (the errors) are alive, and keeps the answers for drawing.
  int GetGlyphIndex(int line) const;
  // Lines whose objects are the input errors (TUserInputError) get their level's common glyph.
  void UseErrorLevelGlyphs();

  GetErrorsEvent OnGetErrors;
  GetGlyphIndexEvent OnGetGlyphIndex;

  // As tall as its lines wrapped at the width it is given (borders included), so that a layout
  // gives it room for all of them; one line tall at the least, scrolling below that.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class TErrorListPaintBox;
  int CalcHeight(int width);
  // The height of each line wrapped at a client width, and their sum.
  int MeasureLines(int width, std::vector<int>* heights) const;
  void Remeasure();
  void LayoutChildren();
  void DrawList(QPainter& p);

  QWidget* FPaintBox;
  QScrollBar* FScrollBar;
  QPointer<TImageList> FImages;
  qtvcl::StringList FItems;
  std::vector<int> FHeights;
  std::vector<int> FGlyphs;
  int FTotalHeight = 0;
  int FNoErrorGlyphIndex = -1;
  bool FNoErrors = true;
  int FBorderWidth = 8;
};

}  // namespace VelmGrid
