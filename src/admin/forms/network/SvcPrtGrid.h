// The grid of the service-protection windows: a typed string grid whose cells hold a state (drawn
// as a picture) as their per-cell object, toggled by a click on the picture or by Space.
#pragma once

#include "grid/VelmSortedGrid.h"

#include <QPainter>
#include <QPen>
#include <QRect>

#include <algorithm>
#include <cstdint>
#include <functional>

// A cell's state as the grid's per-cell object (none: no state).
inline void* SvcPrtStateObject(int state) { return state < 0 ? nullptr : reinterpret_cast<void*>(std::intptr_t(state) + 1); }
inline int SvcPrtObjectState(const void* object) { return object ? int(reinterpret_cast<std::intptr_t>(object) - 1) : -1; }

// Whether x lies in the horizontal band of the cell where its picture is drawn: as wide as the
// picture, centred in the cell.
inline bool InPictureBand(const QRect& cell, int pictureWidth, int x) {
  const int left = cell.left() + (cell.width() - pictureWidth) / 2;
  return x >= left && x < left + pictureWidth;
}

// A left press on a cell's picture band and the release on the same cell (not a double click), or
// Space on the current cell, toggles that cell through OnToggleCell.
// The current cell of the focused grid, framed as the platform's grids frame it (the windows draw
// their cells themselves).
inline void DrawFocusFrame(QPainter* p, const QRect& rect, VelmGrid::TGridDrawState state) {
  if (!(state & VelmGrid::gdFocused)) return;
  p->save();
  p->setPen(QPen(QColor(Qt::black), 1, Qt::DotLine));
  p->setBrush(Qt::NoBrush);
  p->drawRect(rect.adjusted(0, 0, -1, -1));
  p->restore();
}

// A grid's current cell and scroll position, put back after the grid is filled again.
struct TGridPlace {
  int col, row, top, left;
};
inline TGridPlace GridPlace(VelmGrid::TVelmStringGrid& g) { return {g.Col(), g.Row(), g.TopRow(), g.LeftCol()}; }
// Restores the place when its cell still exists among the shown columns and the rows.
inline void RestoreGridPlace(VelmGrid::TVelmStringGrid& g, const TGridPlace& p) {
  const int cols = g.VisibleColumns().Count();
  if (p.row < 0 || p.row >= g.RowCount() || p.col < g.FixedCols() || p.col >= cols) return;
  g.SetCol(p.col);
  g.SetRow(p.row);
  g.SetLeftCol(std::min(std::max(p.left, g.FixedCols()), cols - 1));
  g.SetTopRow(std::min(p.top, g.RowCount() - 1));
}

class TSvcPrtGrid : public VelmGrid::TVelmStringGrid {
public:
  using TVelmStringGrid::TVelmStringGrid;
  std::function<int()> PictureWidth;
  std::function<void(int col, int row)> OnToggleCell;
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override {
    const bool dbl = FDoubleClickPending;
    TVelmStringGrid::MouseDown(button, shift, x, y);
    FPressedCol = FPressedRow = -1;
    if (button != Qt::LeftButton || dbl || !PictureWidth) return;
    const VelmGrid::TGridCoord c = MouseCoord(x, y);
    if (!InGrid(c.X, c.Y) || !InPictureBand(CellRect(c.X, c.Y), PictureWidth(), x)) return;
    FPressedCol = c.X;
    FPressedRow = c.Y;
  }
  void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override {
    TVelmStringGrid::MouseUp(button, shift, x, y);
    if (button != Qt::LeftButton) return;
    const int col = FPressedCol, row = FPressedRow;
    FPressedCol = FPressedRow = -1;
    if (col < 0 || row < 0) return;
    const VelmGrid::TGridCoord c = MouseCoord(x, y);
    if (c.X == col && c.Y == row && OnToggleCell) OnToggleCell(col, row);
  }
  void KeyPress(QChar& key) override {
    if (key == QLatin1Char(' ') && OnToggleCell) {
      OnToggleCell(Col(), Row());
      return;
    }
    TVelmStringGrid::KeyPress(key);
  }

private:
  bool InGrid(int col, int row) const {
    return col >= 0 && row >= 0 && col < VisibleColumns().Count() && row < RowCount();
  }
  int FPressedCol = -1;
  int FPressedRow = -1;
};
