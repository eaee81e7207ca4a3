// The wrappers' operations on the string grids: the typed string grid (columns by name, cells
// written as the user's edit writes them), the plain string grid and the draw grid, whose texts
// come from its edit-text handler.
#include "utc/UTCWrapper.h"

#include "grid/DrawGrids.h"
#include "grid/VelmSortedGrid.h"
#include "grid/kstrgrid.h"

#include <stdexcept>

using VelmGrid::TCustomDrawGrid;
using VelmGrid::TKGridColumn;
using VelmGrid::TStringGrid;
using VelmGrid::TVelmStringGrid;

namespace {

// Counts visible columns only: with columns A, B (hidden) and C, the name C gives 1 and B gives
// -1. The first of equal names wins, and the caller has to rule out a null grid.
int VisibleIndex(TVelmStringGrid* grid, const QString& name) {
  const auto& visible = grid->VisibleColumns();
  for (int i = 0; i < visible.Count(); ++i)
    if (visible[i]->Name() == name) return i;
  return -1;
}

}  // namespace

int TUTCGenericWrapper::GetVelmColIndByName(TVelmStringGrid* grid, const QString& name) {
  return grid ? VisibleIndex(grid, name) : -1;
}

bool TUTCGenericWrapper::FindInVelmStringGrid(TVelmStringGrid* grid) {
  if (!grid) return false;
  TKGridColumn* column = grid->Columns()->ColumnByName(P2());
  if (!column) return false;
  // The column comes from the full column list, but Cells counts visible columns, so its position
  // is looked up again; a column that is not shown ends the search.
  const int col = grid->VisibleColumns().IndexOf(column);
  if (col < 0) return false;
  const QString text = P3();
  bool found = false;
  for (int row = 0; row < grid->RowCount(); ++row) {
    if (grid->Cells(col, row) != text) continue;
    // The scan does not stop here: matches in rows 2 and 5 call SetRow twice and leave row 5
    // current.
    grid->SetRow(row);
    found = true;
  }
  return found;
}

bool TUTCGenericWrapper::FindInVelmStringGridCol(TVelmStringGrid* grid, int col) {
  if (!grid || col < 0 || col >= grid->VisibleColumns().Count()) return false;
  const QString text = P3();
  for (int row = 0; row < grid->RowCount(); ++row) {
    if (grid->Cells(col, row) != text) continue;
    grid->SetRow(row);
    return true;
  }
  return false;
}

bool TUTCGenericWrapper::FillVelmStringGrid(TVelmStringGrid* grid, int col, int row, const QString& text, bool combo) {
  if (!grid || col < 0 || row < 0 || col >= grid->VisibleColumns().Count() || row >= grid->RowCount()) return false;
  QString value = text;
  if (combo) {
    if (grid->OnComboBoxCloseUp) grid->OnComboBoxCloseUp(grid, col, row, value);
  } else if (grid->OnSetEditTextK) {
    grid->OnSetEditTextK(grid, col, row, value);
  }
  // Written after the handler has run, so the cell gets value as the call left it, including a
  // change by a handler that takes it by reference.
  grid->SetCell(col, row, value);
  grid->viewport()->update();
  return true;
}

bool TUTCGenericWrapper::FindInStringGrid(TStringGrid* grid) {
  if (!grid) return false;
  const int col = ToInteger(P2());
  if (col < 0 || col >= grid->ColCount()) return false;
  const QString text = P3();
  bool found = false;
  for (int row = 0; row < grid->RowCount(); ++row) {
    if (grid->Cells(col, row) != text) continue;
    grid->SetRow(row);
    found = true;
  }
  return found;
}

bool TUTCGenericWrapper::FindInDrawGrid(TCustomDrawGrid* grid, int col) {
  if (!grid || !grid->OnGetEditText) return false;
  // Done before the search, so even one that finds nothing leaves the selection at cell 0,0.
  grid->SetSelection(VelmGrid::TGridRect{0, 0, 0, 0});
  const QByteArray wanted = P3().toLocal8Bit();
  for (int row = 1; row < grid->RowCount(); ++row) {
    QString value;
    grid->OnGetEditText(grid, col, row, value);
    if (value.toLocal8Bit() != wanted) continue;
    grid->SetRow(row);
    return true;
  }
  return false;
}

QString TUTCGenericWrapper::GetFromDrawGrid(TCustomDrawGrid* grid, int col) {
  QString value;
  // Asks for the current row, so after FindInDrawGrid has found a row this reads any column of it.
  // A missing grid or handler gives the same empty text as an empty cell.
  if (grid && grid->OnGetEditText) grid->OnGetEditText(grid, col, grid->Row(), value);
  return value;
}
