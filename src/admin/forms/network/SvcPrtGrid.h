// The grid of the service-protection windows: a typed string grid whose cells hold a state (drawn
// as a picture) as their per-cell object, with the windows' handlers for the mouse buttons (after
// the grid's own handling, the double click told apart) and for typed characters (before it).
#pragma once

#include "grid/VelmSortedGrid.h"

#include <QRect>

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

class TSvcPrtGrid : public VelmGrid::TVelmStringGrid {
public:
  using TVelmStringGrid::TVelmStringGrid;
  std::function<void(Qt::MouseButton button, bool doubleClick, int x, int y)> OnMouseDownCell;
  std::function<void(Qt::MouseButton button, int x, int y)> OnMouseUpCell;
  std::function<void(QChar& key)> OnKeyPressCell;
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override {
    const bool dbl = FDoubleClickPending;
    TVelmStringGrid::MouseDown(button, shift, x, y);
    if (OnMouseDownCell) OnMouseDownCell(button, dbl, x, y);
  }
  void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override {
    TVelmStringGrid::MouseUp(button, shift, x, y);
    if (OnMouseUpCell) OnMouseUpCell(button, x, y);
  }
  void KeyPress(QChar& key) override {
    if (OnKeyPressCell) OnKeyPressCell(key);
    if (key.isNull()) return;
    TVelmStringGrid::KeyPress(key);
  }
};
