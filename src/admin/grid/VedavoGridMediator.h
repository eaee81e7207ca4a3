// The contract between the tree grid and the object that supplies its rows, values, looks,
// editors and sort order.
#pragma once

#include "VedavoGridCellAttributes.h"

#include <QVariant>

class QWidget;

namespace VelmGrid {

class TVedavoGrid;
class TVedavoGridColumn;
class TSortingColumnsList;
class TVedavoGridInCellEditor;

using TRowData = void*;

enum class TVedavoGridMediatorDataState : quint8 { pvdsInvalid = 0, pvdsValid = 1 };
enum class THasChildren : quint8 { chNo = 0, chYes = 1, chMayBe = 2 };
// The purpose lets one cell give different values, for example a raw one for sorting and a
// formatted one for display; CompareRowsByColumn asks with gvForSort.
enum class TGetCellValuePurpose : quint8 { gvForDisplay = 0, gvForEdit = 1, gvForSort = 2, gvForExport = 3 };

// Bit flags that combine in one quint8: a selected cell in the current column has 2 | 4 = 6. Six
// of the eight bits are taken, so a third further flag would need a wider
// TVedavoGridCellDrawState.
enum TVedavoGridCellDrawStateFlag : quint8 {
  pvsFixedCol = 1 << 0,
  pvsSelected = 1 << 1,
  pvsCurCol = 1 << 2,
  pvsCurDataRow = 1 << 3,
  pvsCalcWidth = 1 << 4,
  pvsCalcHeight = 1 << 5,
};
using TVedavoGridCellDrawState = quint8;

// The defaults describe a visible, collapsed row with no children and no indent, so a mediator
// that gets a fresh one sets just what differs.
struct TVedavoGridRowInfo {
  TRowData Data = nullptr;
  THasChildren HasChildren = THasChildren::chNo;
  bool Visible = true;
  bool Expanded = false;
  int Indent = 0;
};

struct TCellDrawAttributes {
  // The rectangle carries four separate margins, so its width() and height() have no meaning here.
  QRect MarginsRect;  // left, top, right, bottom margins as x1, y1, x2, y2
  TAlignment Alignment = TAlignment::taLeftJustify;
  TDrawTextStyle DrawTextStyle = TDrawTextStyle::dtEndEllipsis;
};

enum class TEditType : quint8 {
  etNone = 0,
  etCustom = 1,
  etDefaultEdit = 2,
  etCustomEdit = 3,
  etComboBox = 4,
  etCheckBox = 5,
  etSpinEdit = 6,
  etVelmSpinEdit = 7,
  etDatePicker = 8,
  etTimePicker = 9,
  etMemo = 10,
  etDialog = 11,
};

inline TEditType IfThen(bool condition, TEditType a, TEditType b) { return condition ? a : b; }

struct TSortingColumnInfo {
  int ColTag = -1;
  bool SortDescending = false;
  bool SortCaseSensitive = false;
};

// Creates an in-cell editor for a grid: the class reference of an editor kind.
using TVedavoGridInCellEditorClass = TVedavoGridInCellEditor* (*)(TVedavoGrid*);

// A subclass has to supply just the root count and the root rows; the other hooks have defaults
// that give a flat list of empty cells, ignore edits and sort by text.
class VELM_ADMINKIT_EXPORT TVedavoGridMediator {
 public:
  TVedavoGridMediator() = default;
  virtual ~TVedavoGridMediator() = default;

  TVedavoGridMediatorDataState DataState() const { return FDataState; }
  void SetDataState(TVedavoGridMediatorDataState v) { FDataState = v; }

  virtual int GetRootChildrenCount(TVedavoGrid* grid) = 0;
  virtual void GetRootChild(TVedavoGrid* grid, int childIndex, TVedavoGridRowInfo& info) = 0;
  // Zero children makes the tree flat. An override needs GetNodeChild as well, because its default
  // leaves info as the caller passed it.
  virtual int GetNodeChildrenCount(TVedavoGrid* grid, TRowData node) { return 0; }
  virtual void GetNodeChild(TVedavoGrid* grid, TRowData node, int childIndex, TVedavoGridRowInfo& info) {}
  virtual QVariant GetCellValue(TVedavoGrid* grid, int colTag, TRowData row, TGetCellValuePurpose purpose) {
    return QString();
  }
  virtual void SetCellValue(TVedavoGrid* grid, int colTag, TRowData row, const QVariant& value) {}
  // Font, brush and attributes come in by reference, so an override changes just the parts it
  // cares about and an empty one leaves the caller's settings.
  virtual void SetHeaderCellDrawAttributes(TVedavoGrid* grid, int colTag, TVedavoGridCellDrawState state,
                                           TFont& font, TBrush& brush, TCellDrawAttributes& attr) {}
  virtual void SetDataCellDrawAttributes(TVedavoGrid* grid, int colTag, TRowData row,
                                         TVedavoGridCellDrawState state, TFont& font, TBrush& brush,
                                         TCellDrawAttributes& attr) {}
  virtual void CustomDrawDataCell(TVedavoGrid* grid, int colTag, TRowData row, TVedavoGridCellDrawState state,
                                  QRect& rect) {}
  // Width and drawing belong together: both defaults test SortOrder == 0, so the mark is drawn for
  // the columns that reserve 18 pixels for it. Override them as a pair.
  virtual int GetColumnSortMarkWidth(TVedavoGrid* grid, TVedavoGridColumn* column);
  virtual void DrawColumnSortMark(TVedavoGrid* grid, TVedavoGridColumn* column, const QRect& rect,
                                  TCellAttributes* cellAttr);
  virtual int GetChildrenExpandButtonWidth(TVedavoGrid* grid, TRowData row);
  virtual void DrawExpandButton(TVedavoGrid* grid, int colTag, TRowData row, bool expanded, const QRect& rect,
                                TVedavoGridCellDrawState state, TColor fg, TColor bg, TColor line);
  virtual void SetCellEditType(TVedavoGrid* grid, int colTag, TRowData row, TEditType& editType) {}
  virtual void SetCellEditControl(TVedavoGrid* grid, int colTag, TRowData row, TEditType editType,
                                  QWidget*& editControl) {}
  virtual void ChangeEditorClass(TVedavoGrid* grid, TEditType editType, TVedavoGridInCellEditorClass& cls) {}
  virtual void GetCustomEditorCellValue(TVedavoGrid* grid, QWidget* editor, int colTag, TRowData row,
                                        QWidget*& controlToSetFocus) {}
  virtual void SetCustomEditorCellValue(TVedavoGrid* grid, QWidget* editor, int colTag, TRowData row) {}
  virtual void DoEditing(TVedavoGrid* grid, int colTag, TRowData row) {}
  // Negative puts row1 first, positive puts row2 first, and 0 means that no sorting column tells
  // them apart. The sort direction is already worked into the sign.
  virtual int CompareRows(TVedavoGrid* grid, const TSortingColumnsList& sorting, TRowData row1, TRowData row2);
  virtual int CompareRowsByColumn(TVedavoGrid* grid, int colTag, bool caseSensitive, TRowData row1,
                                  TRowData row2);
  virtual void ShowHeaderCellHint(TVedavoGrid* grid, int colTag, bool& canShow, THintInfo& hint) {}
  virtual void ShowDataCellHint(TVedavoGrid* grid, int colTag, TRowData row, bool& canShow, THintInfo& hint) {}

  // Packs an integer into a row pointer without producing null, at the price of one value that
  // cannot be stored: passing forbiddenValue throws EGridAssertion.
  static TRowData IntToRowData(int value, int forbiddenValue);
  // Throws on null, and reads back the right number only with the forbiddenValue used for packing.
  static int RowDataToInt(TRowData rowData, int forbiddenValue);

 private:
  TVedavoGridMediatorDataState FDataState = TVedavoGridMediatorDataState::pvdsValid;
};

}  // namespace VelmGrid
