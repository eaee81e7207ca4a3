/*
 * Supplies the default looks, row order and row keys that a data source inherits. Sorting runs
 * from CompareRows to CompareRowsByColumn, which fetches both values through GetCellValue, so an
 * override of one step takes effect in the others. Drawing requests go back to the grid.
 * IntToRowData and RowDataToInt pack an integer into a row pointer and need the same forbidden
 * value on both sides.
 */
#include "VedavoGridMediator.h"

#include "VedavoGrid.h"
#include "VedavoGridEditors.h"

#include <QPainter>

#include <cstdint>

namespace VelmGrid {

int TVedavoGridMediator::GetColumnSortMarkWidth(TVedavoGrid* grid, TVedavoGridColumn* column) {
  return column && column->SortOrder == 0 ? 18 : 0;
}

void TVedavoGridMediator::DrawColumnSortMark(TVedavoGrid* grid, TVedavoGridColumn* column, const QRect& rect,
                                             TCellAttributes* cellAttr) {
  if (column && column->SortOrder == 0) grid->DrawSortTriangle(column, rect, cellAttr);
}

int TVedavoGridMediator::GetChildrenExpandButtonWidth(TVedavoGrid* grid, TRowData row) {
  return grid->GetExpandButtonWidth();
}

void TVedavoGridMediator::DrawExpandButton(TVedavoGrid* grid, int colTag, TRowData row, bool expanded,
                                           const QRect& rect, TVedavoGridCellDrawState state, TColor fg, TColor bg,
                                           TColor line) {
  grid->DrawExpandButton(rect, expanded, fg, line);
}

int TVedavoGridMediator::CompareRows(TVedavoGrid* grid, const TSortingColumnsList& sorting, TRowData row1,
                                     TRowData row2) {
  for (int i = 0; i < sorting.Count(); ++i) {
    const TSortingColumnInfo* e = sorting.Items(i);
    if (!e) break;
    int r = CompareRowsByColumn(grid, e->ColTag, e->SortCaseSensitive, row1, row2);
    // The first column that differs decides; the sign is turned for a descending column, so -1
    // becomes 1.
    if (r != 0) return e->SortDescending ? -r : r;
  }
  return 0;
}

int TVedavoGridMediator::CompareRowsByColumn(TVedavoGrid* grid, int colTag, bool caseSensitive, TRowData row1,
                                             TRowData row2) {
  // Values are compared as text, so a number column needs an override if 10 is to follow 9.
  QString a = VariantToText(GetCellValue(grid, colTag, row1, TGetCellValuePurpose::gvForSort));
  QString b = VariantToText(GetCellValue(grid, colTag, row2, TGetCellValuePurpose::gvForSort));
  if (!caseSensitive) {
    a = a.toLower();
    b = b.toLower();
  }
  return QString::localeAwareCompare(a, b);
}

TRowData TVedavoGridMediator::IntToRowData(int value, int forbidden) {
  if (value == forbidden) throw EGridAssertion("IntToRowData: value equals the forbidden value");
  long long v = value;
  // Makes room for 0, which would be a null pointer: with forbidden -1, 0 is stored as -1 and 5
  // stays 5; with forbidden 3, 0 to 2 become 1 to 3.
  if (forbidden < 0) {
    if (forbidden < value && value <= 0) v = value - 1;
  } else if (forbidden > 0) {
    if (0 <= value && value < forbidden) v = value + 1;
  }
  return reinterpret_cast<TRowData>(static_cast<intptr_t>(static_cast<int>(v)));
}

int TVedavoGridMediator::RowDataToInt(TRowData rowData, int forbidden) {
  if (!rowData) throw EGridAssertion("RowDataToInt: nil row data");
  int v = static_cast<int>(reinterpret_cast<intptr_t>(rowData));
  // Undoes the shift: -1 with forbidden -1 reads as 0 again.
  if (forbidden < 0) {
    if (forbidden <= v && v < 0) return v + 1;
  } else if (forbidden > 0) {
    if (0 < v && v <= forbidden) return v - 1;
  }
  return v;
}

}  // namespace VelmGrid
