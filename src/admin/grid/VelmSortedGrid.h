// The typed string grid as windows place it: column widths as one comma text, a hook before every
// mouse press, right-click selection of a cell, double-click autofit of a column, refitting of the
// filler column after mouse actions, and a tracking panel beside the vertical scroll thumb.
#pragma once

#include "kstrgrid.h"

namespace VelmGrid {

using TVerticalScrollEvent = std::function<void(int row, QString& displayText, QString& displayDate)>;
using TBeforeMouseDownEvent =
    std::function<void(QObject* sender, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;

class VELM_ADMINKIT_EXPORT TVelmStringGrid : public TKStringGrid {
  Q_OBJECT
 public:
  explicit TVelmStringGrid(QWidget* parent = nullptr);

  QString ColumnWidths() const;
  void SetColumnWidths(const QString& text);
  void DoBeforeMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
  void StartStopScrollTracking(bool on);
  // The vertical scroll request as the scroll bar sends it (thumb tracking and end of scrolling
  // drive the tracking panel).
  void VerticalScrollMessage(TScrollCode code, int pos);

  bool Scrolling = false;
  QWidget* ScrollPanel = nullptr;  // not owned; child 0 shows the date text, child 1 the main text
  TVerticalScrollEvent OnVerticalScroll;
  TBeforeMouseDownEvent OnBeforeMouseDown;

  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
  void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;

 private:
  void AutofitAtBorder(int x);
};

}  // namespace VelmGrid
