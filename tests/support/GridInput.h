// Reaching a data cell of a grid the way a user does: a click on it, a key on the grid.
#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

#include "grid/VedavoGrid.h"
#include "grid/VedavoGridEditors.h"
#include "grid/kstrgrid.h"

namespace grid_input {

// Centre of the data cell of the column tagged `tag` in the shown row holding `row`; (-1, -1)
// when the column is hidden or the row is not shown.
inline QPoint CellCenter(VelmGrid::TVedavoGrid* g, int tag, VelmGrid::TRowData row) {
  const VelmGrid::TVedavoGridColumn* c = g->Columns()->FindByTag(tag);
  const int dataRow = g->FindDataRow(row);
  if (!c || !c->Visible() || dataRow < 0) return {-1, -1};
  return g->CellRect(c->VisibleIndex(), g->DataRowToGridRow(dataRow)).center();
}

// Brings the grid's window forward and gives the grid the keyboard, as a user's first click does.
inline void Focus(VelmGrid::TVedavoGrid* g) {
  QWidget* w = g->window();
  if (!w->isVisible()) w->show();
  w->activateWindow();
  QApplication::setActiveWindow(w);
  g->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
}

// The cell must be in view (CellCenter inside the viewport).
inline void Click(VelmGrid::TVedavoGrid* g, int tag, VelmGrid::TRowData row, Qt::KeyboardModifiers mods = {}) {
  Focus(g);
  QTest::mouseClick(g->viewport(), Qt::LeftButton, mods, CellCenter(g, tag, row));
  QApplication::processEvents();
}

inline void Key(VelmGrid::TVedavoGrid* g, int key, Qt::KeyboardModifiers mods = {}) {
  QTest::keyClick(g, Qt::Key(key), mods);
  QApplication::processEvents();
}

// The control of the in-cell editor open on the current cell, when it is a shown T (nil otherwise).
template <class T>
T* OpenControl(VelmGrid::TVedavoGrid* g) {
  auto* e = dynamic_cast<VelmGrid::TVedavoGridInCellControlEditor*>(g->CurrentCellEditor());
  if (!g->EditorMode() || !e) return nullptr;
  T* c = qobject_cast<T*>(e->CurrentControl());
  return c && c->isVisible() ? c : nullptr;
}

// The typed string grid: cells by shown column and data row, the header by shown column.
inline QPoint CellCenter(VelmGrid::TKStringGrid* g, int col, int row) { return g->CellRect(col, row).center(); }

inline void Focus(VelmGrid::TKStringGrid* g) {
  QWidget* w = g->window();
  if (!w->isVisible()) w->show();
  w->activateWindow();
  QApplication::setActiveWindow(w);
  g->setFocus(Qt::MouseFocusReason);
  QApplication::processEvents();
}

inline void Click(VelmGrid::TKStringGrid* g, int col, int row, Qt::KeyboardModifiers mods = {}) {
  Focus(g);
  QTest::mouseClick(g->viewport(), Qt::LeftButton, mods, CellCenter(g, col, row));
  QApplication::processEvents();
}

inline void ClickHeader(VelmGrid::TKStringGrid* g, int col) {
  Focus(g);
  QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->TStringGrid::CellRect(col, 0).center());
  QApplication::processEvents();
}

inline void Key(VelmGrid::TKStringGrid* g, int key, Qt::KeyboardModifiers mods = {}) {
  QTest::keyClick(g, Qt::Key(key), mods);
  QApplication::processEvents();
}

}  // namespace grid_input
