// Typed string grid: a string grid whose texts live in typed columns (a text and a flag word of
// value type and options per row), with one header row drawn from the column captions, data rows
// numbered from 0 below it, an empty state with a blank placeholder row, row data pointers,
// single or multi-row selection, click-to-sort headers over an ordered list of sort columns,
// type-ahead search, in-place editing with per-type character filters, a "..." cell button, a
// drop-down cell combo and a filler column named "fake".
#pragma once

#include "DrawGrids.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <vector>

class QToolButton;

namespace VelmGrid {

enum class TValueType : quint8 {
  vtString,
  vtInteger,
  vtTransformation,
  vtPattern,
  vtPhone,
  vtSimplePhone,
  vtDialedSymbols,
  vtDigitsAndStar
};
enum TValueOption : quint8 { voList = 1, voButton = 2, voReadOnly = 4, voComboBox = 8 };
using TValueOptions = quint8;
enum class TColumnSorting : quint8 { csNone, csAsc, csDsc };
enum class TKColumnsLoadOptions : quint8 { loUpdate, loAddUpdate, loRenew };

class VELM_ADMINKIT_EXPORT EKGridError : public std::runtime_error {
 public:
  explicit EKGridError(const std::string& msg) : std::runtime_error(msg) {}
};
class VELM_ADMINKIT_EXPORT EKGridColumnsError : public std::runtime_error {
 public:
  explicit EKGridColumnsError(const std::string& msg) : std::runtime_error(msg) {}
};

inline constexpr const char* SKGridWrongColumnIndex = "Wrong column index";
inline constexpr const char* SKGridWrongRowIndex = "Wrong row index";
inline constexpr const char* SKGridColumnListEmpty = "Column list is empty";

// Storage form of a multi-line text: its lines as one comma text (quoted where needed).
VELM_ADMINKIT_EXPORT QString StringToComma(const QString& text);
// The lines of a comma text joined by CR LF.
VELM_ADMINKIT_EXPORT QString CommaToString(const QString& text);
// The comma text's items.
VELM_ADMINKIT_EXPORT QStringList CommaTextItems(const QString& text);
// Value of the longest leading part of s that parses as a decimal integer; 0 when none does.
VELM_ADMINKIT_EXPORT int SafeStrToInt(const QString& s);
// Case-insensitive ordinal comparison with ASCII letters folded.
VELM_ADMINKIT_EXPORT int CompareTextAscii(const QString& a, const QString& b);
// Whether the character may be typed or pasted into a cell of the type (after the upper-casing
// the type asks for).
VELM_ADMINKIT_EXPORT bool ValueTypeAccepts(TValueType type, QChar ch);
VELM_ADMINKIT_EXPORT QChar ValueTypeUpcase(TValueType type, QChar ch);
// The clipboard text cleaned for a cell of the type.
VELM_ADMINKIT_EXPORT QString CleanString(TValueType type, const QString& text);

class TKStringGrid;
class TKGridColumns;

class VELM_ADMINKIT_EXPORT TKGridColumn {
 public:
  explicit TKGridColumn(TKGridColumns* collection);
  ~TKGridColumn();
  TKGridColumn(const TKGridColumn&) = delete;
  TKGridColumn& operator=(const TKGridColumn&) = delete;

  TKStringGrid* Grid() const;
  TKGridColumns* Collection() const { return FCollection; }
  int Index() const;
  void SetIndex(int value);
  QString GetDisplayName() const;
  void Assign(const TKGridColumn& source);

  QString Caption() const { return FCaption; }
  void SetCaption(const QString& v);
  int Width() const { return FWidth; }
  void SetWidth(int v);
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int v) { FMaxLength = v; }
  const TFont& Font() const { return FFont; }
  void SetFont(const TFont& f);
  const TFont& HeaderFont() const { return FHeaderFont; }
  void SetHeaderFont(const TFont& f);
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool v);
  bool ParentHeaderFont() const { return FParentHeaderFont; }
  void SetParentHeaderFont(bool v);
  TColor Color() const { return FColor; }
  void SetColor(TColor c);
  TColor HeaderColor() const { return FHeaderColor; }
  void SetHeaderColor(TColor c);
  int GridIndex() const { return FGridIndex; }
  void SetGridIndex(int v);
  QString Name() const { return FName; }
  void SetName(const QString& v);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool v) { FReadOnly = v; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool v);
  TColumnSorting SortOrder() const { return FSortOrder; }
  void SetSortOrder(TColumnSorting v);
  QString ImeName() const { return FImeName; }
  void SetImeName(const QString& v) { FImeName = v; }
  int ImeMode() const { return FImeMode; }
  void SetImeMode(int v) { FImeMode = v; }
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment a);
  void* Data = nullptr;
  bool Fixed() const;

  // Values per data row.
  int ValueCount() const { return static_cast<int>(FValues.size()); }
  QString Values(int row) const { return GetValue(row); }
  QString GetValue(int row) const;
  void SetValue(int row, const QString& text);
  QString StoredText(int row) const;
  TValueOptions ValueOptions(int row) const;
  void SetValueOptions(int row, TValueOptions options);
  TValueType ValueType(int row) const;
  void SetValueType(int row, TValueType type);
  int FindRowForQuickSearchText(const QString& text) const;

 private:
  friend class TKGridColumns;
  friend class TKGridColumnList;
  friend class TKStringGrid;
  struct Value {
    QString Text;
    quint32 Flags = 0;
  };
  const Value& At(int row) const;
  Value& At(int row);
  void Repaint() const;

  TKGridColumns* FCollection;
  QString FCaption;
  int FWidth = 64;
  int FMaxLength = 0;
  TFont FFont;
  TColor FColor = clNone;
  TColor FHeaderColor = clNone;
  TFont FHeaderFont;
  int FGridIndex = -1;
  QString FName;
  bool FReadOnly = false;
  std::vector<Value> FValues;
  bool FVisible = true;
  TColumnSorting FSortOrder = TColumnSorting::csNone;
  QString FImeName;
  int FImeMode = 0;
  TAlignment FAlignment = TAlignment::taLeftJustify;
  bool FParentFont = true;
  bool FParentHeaderFont = true;
};

// Plain ordered list of columns it does not own.
class VELM_ADMINKIT_EXPORT TKGridColumnList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  TKGridColumn* Items(int i) const { return FItems.at(static_cast<size_t>(i)); }
  TKGridColumn* operator[](int i) const { return Items(i); }
  // Inserts by GridIndex (a column without one gets the list's length); returns the position.
  int Add(TKGridColumn* column);
  void Append(TKGridColumn* column) { FItems.push_back(column); }
  void Move(int from, int to);
  void RefreshIndexes();
  int IndexOf(const TKGridColumn* column) const;
  void Remove(const TKGridColumn* column);
  void Clear() { FItems.clear(); }
  void Assign(const TKGridColumnList& other) { FItems = other.FItems; }

 private:
  std::vector<TKGridColumn*> FItems;
};

class VELM_ADMINKIT_EXPORT TKGridColumns {
 public:
  explicit TKGridColumns(TKStringGrid* grid);
  ~TKGridColumns();
  TKStringGrid* Grid() const { return FGrid; }
  int Count() const { return static_cast<int>(FItems.size()); }
  TKGridColumn* Items(int i) const { return FItems.at(static_cast<size_t>(i)).get(); }
  TKGridColumn* operator[](int i) const { return Items(i); }
  TKGridColumn* Add();
  void Delete(int index);
  void Clear();
  int IndexOf(const TKGridColumn* column) const;
  void Move(int from, int to);
  TKGridColumn* ColumnByName(const QString& name) const;
  void Assign(const TKGridColumns& source);
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();

  void InsertEmptyRow(int index);
  void AddRows(int count);
  void DeleteRows(int first, int last);
  void ClearValues();

  void SaveToStrings(QStringList& strings) const;
  void LoadFromRegistry(const QString& regKey, TKColumnsLoadOptions options);

 private:
  friend class TKStringGrid;
  friend class TKGridColumn;
  TKStringGrid* FGrid;
  std::vector<std::unique_ptr<TKGridColumn>> FItems;
  int FUpdateCount = 0;
};

struct TKCellProperties {
  TFont* Font = nullptr;
  TColor Color = clWindow;
  TAlignment Alignment = TAlignment::taLeftJustify;
};

struct TKPaintInfo {
  int MouseInCol = -1;
  bool ColPressed = false;
  int ColPressedIdx = -1;
  bool ColSizing = false;
  bool ColMoving = false;
};

class TKSGInplaceEdit;
class TCellComboBox;

using TKGridColRowEvent = std::function<void(QObject* sender, int col, int row)>;
using TKGridEditEvent = std::function<void(QObject* sender, int col, int row, QString& value)>;
using TKGridCancelEditEvent = std::function<void(QObject* sender, int col, int row, const QString& value)>;
using TKGridComboItemsEvent = std::function<void(int col, int row, QStringList& items)>;
using TKGridCellPropsEvent = std::function<void(QObject* sender, int col, int row, TKCellProperties& props)>;
using TKGridDrawHeaderEvent = std::function<void(QObject* sender, int col, const QRect& rect, TGridDrawState state)>;
using TKGridHeaderClickEvent = std::function<void(QObject* sender, int col)>;
using TKGridContextPopupEvent = std::function<void(QObject* sender, int x, int y)>;
using TKGridActiveColEvent = std::function<void(QObject* sender, TKGridColumn* oldCol, TKGridColumn* newCol)>;
using TKGridCompareRowsEvent = std::function<void(const TKGridColumnList& sorted, int index1, int index2, int& result)>;
using TKGridWidthEvent = std::function<void(QObject* sender, int col)>;

class VELM_ADMINKIT_EXPORT TKStringGrid : public TStringGrid {
  Q_OBJECT
 public:
  explicit TKStringGrid(QWidget* parent = nullptr);
  ~TKStringGrid() override;

  TKGridColumns* Columns() const { return FColumns.get(); }
  void SetColumns(const TKGridColumns& columns) { FColumns->Assign(columns); }
  const TKGridColumnList& VisibleColumns() const { return FVisibleColumns; }
  TKGridColumn* ActiveCol() const { return FActiveCol; }

  // Cells, by visible column and data row.
  QString Cells(int col, int row) const { return GetCell(col, row); }
  QString GetCell(int col, int row) const;
  void SetCell(int col, int row, const QString& value);
  TValueOptions CellOptions(int col, int row) const;
  void SetCellOptions(int col, int row, TValueOptions options);
  TValueType CellType(int col, int row) const;
  void SetCellType(int col, int row, TValueType type);
  void* RowData(int row) const;
  void SetRowData(int row, void* data);
  int IndexOfRowData(const void* data) const;
  // The second per-row pointer windows keep with a row.
  void* RowObject(int row) const { return Objects(0, row); }
  void SetRowObject(int row, void* object) { SetObjects(0, row, object); }

  // Rows.
  int RowCount() const;
  void SetRowCount(int n);
  void AddRows(int count);
  void AddRow() { AddRows(1); }
  void InsertRow(int index);
  void DeleteRows(int first, int last);
  virtual void DeleteRow(int index) override { DeleteRows(index, index); }
  void DeleteSelectedRows();
  void ExchangeRows(int a, int b);
  void MoveRow(int from, int to);
  void ClearAll();
  bool EmptyRows() const { return FEmptyRows; }
  bool EmptyCols() const { return FVisibleColumns.Count() == 0; }
  bool Empty() const { return FEmptyRows || EmptyCols(); }

  // Current cell and view.
  int FixedCols() const { return FFixedColsOwn; }
  void SetFixedCols(int v) override;
  int Col() const;
  void SetCol(int v);
  int Row() const;
  void SetRow(int v);
  int TopRow() const { return TStringGrid::TopRow() - 1; }
  void SetTopRow(int v) { TStringGrid::SetTopRow(v + 1); }
  TGridRect Selection() const;
  void SetSelection(const TGridRect& r);
  QRect CellRect(int col, int row) { return TStringGrid::CellRect(col, row + 1); }
  TGridCoord MouseCoord(int x, int y);
  void InvalidateRow(int gridRow);
  void InvalidateCol(int col);
  void BeginUpdate() { FUpdateStarted = true; }
  void EndUpdate();
  bool Updating() const { return FUpdateStarted; }

  // Multi-row selection.
  bool MultiRowSelect() const { return FMultiRowSelect; }
  void SetMultiRowSelect(bool v);
  void SelectRow(int row, bool selected) { SetSelectRow(row + 1, selected, false); }
  void SelectAll();
  void DeSelectAll();
  bool IsRowSelected(int row) const;
  int SelectedRowCount() const { return static_cast<int>(FSelectedRows.size()); }
  int SelectedRows(int i) const { return FSelectedRows.at(static_cast<size_t>(i)) - 1; }

  // Sorting and quick search.
  void Sort();
  const TKGridColumnList& SortedColumns() const { return FSortedColumns; }
  TKGridColumnList& SortedColumnsRef() { return FSortedColumns; }
  void SetSortedColumns(const TKGridColumnList& list) { FSortedColumns.Assign(list); }
  bool AutoSort() const { return FAutoSort; }
  void SetAutoSort(bool v);
  virtual int CompareRows(int a, int b);
  int DefaultCompareRows(int a, int b) const;
  bool QuickSearch() const { return FQuickSearch; }
  void SetQuickSearch(bool v) { FQuickSearch = v; }
  int QuickSearchDelayTimeout() const { return FQuickSearchDelayTimeout; }
  void SetQuickSearchDelayTimeout(int v) { FQuickSearchDelayTimeout = v; }
  TKGridColumn* QuickSearchColumn() const;
  bool QuickSearchMode() const;
  QString QuickSearchText() const { return FQuickSearchText; }
  void ResetQuickSearch();

  // Look.
  bool HeaderClickable() const { return FHeaderClickable; }
  void SetHeaderClickable(bool v) { FHeaderClickable = v; }
  bool AllowSizeFixedCols() const { return FAllowSizeFixedCols; }
  void SetAllowSizeFixedCols(bool v) { FAllowSizeFixedCols = v; }
  bool DefaultLook() const { return FDefaultLook; }
  void SetDefaultLook(bool v);
  // Header cells drawn through the style (hot and pressed looks) instead of filled.
  bool UseThemes() const { return FUseThemes; }
  void SetUseThemes(bool v);
  TColor HeaderColor() const { return FHeaderColor; }
  void SetHeaderColor(TColor c);
  const TFont& HeaderFontDef() const { return FHeaderFont; }
  void SetHeaderFont(const TFont& f);
  TColor FixedColorOwn() const { return FFixedColorOwn; }
  void SetFixedColorOwn(TColor c);
  const TFont& FixedFont() const { return FFixedFont; }
  void SetFixedFont(const TFont& f);
  TColor ActiveFixedColor() const { return FActiveFixedColor; }
  void SetActiveFixedColor(TColor c);
  const TFont& ActiveFixedFont() const { return FActiveFixedFont; }
  void SetActiveFixedFont(const TFont& f);
  TColor ActiveColColor() const { return FActiveColColor; }
  void SetActiveColColor(TColor c);
  TColor ActiveRowColor() const { return FActiveRowColor; }
  void SetActiveRowColor(TColor c);
  TColor ActiveRowFontColor() const { return FActiveRowFontColor; }
  void SetActiveRowFontColor(TColor c);
  TColor SelectedColor() const { return FSelectedColor; }
  void SetSelectedColor(TColor c);
  TColor SelectedFontColor() const { return FSelectedFontColor; }
  void SetSelectedFontColor(TColor c);
  TColor ActiveHeaderColor() const { return FActiveHeaderColor; }
  void SetActiveHeaderColor(TColor c);
  const TFont& ActiveHeaderFont() const { return FActiveHeaderFont; }
  void SetActiveHeaderFont(const TFont& f);
  // The grid's own data font (columns with ParentFont follow it).
  TFont GridFont() const;

  // Filler column.
  void AddFakeColumn();
  TKGridColumn* FakeColumn() const;
  TKGridColumn* GetFakeColumn() const { return FakeColumn(); }
  void AjustFakeColumn();

  // Editing.
  bool MultilineCell() const;
  TKSGInplaceEdit* KInplaceEditor() const;
  bool NeedShowButton(int col, int row) const;
  bool NeedShowComboBox(int col, int row) const;
  void UpdateCellButton(int col, int row);
  void HideCellButton();
  void UpdateCellCombo(int col, int row);
  void HideCellCombo();
  QToolButton* CellButton() const { return FCellButton; }
  TCellComboBox* CellCombo() const { return FCellCombo; }
  bool NoUpdateData() const { return FNoUpdateData; }

  // Events (rows are data rows, columns visible-column indexes). The inherited OnSelectCell,
  // OnDrawCell, OnColumnMoved and OnRowMoved also report data rows here.
  TKGridActiveColEvent OnActiveColChanged;
  TKGridEditEvent OnGetEditTextK;
  TKGridEditEvent OnSetEditTextK;
  TKGridCancelEditEvent OnCancelEdit;
  TNotifyEvent OnButtonClick;
  TKGridComboItemsEvent OnAssignComboItems;
  TKGridCancelEditEvent OnComboBoxCloseUp;
  TNotifyEvent OnSelChange;
  TKGridCellPropsEvent OnGetCellProps;
  TKGridDrawHeaderEvent OnDrawHeader;
  TKGridHeaderClickEvent OnHeaderClick;
  TKGridContextPopupEvent OnContextPopup;
  TKGridWidthEvent OnColumnWidthChanged;
  TKGridCompareRowsEvent OnCompareRows;
  TNotifyEvent OnBeforeSort;
  TNotifyEvent AfterSort;

  // Internal operations the columns call.
  void RefreshVisibleColumns();
  void RefreshGrid();
  void RecalcFixedCols();
  void ActiveColChanged(TKGridColumn* oldCol, TKGridColumn* newCol);
  void ColumnAdded(TKGridColumn* column);
  void ColumnRemoving(TKGridColumn* column);
  void ColumnWidthSet(TKGridColumn* column);
  void ColumnSortSet(TKGridColumn* column);
  bool BulkLoading() const { return FUpdating; }
  void SetBulkLoading(bool v) { FUpdating = v; }
  void SetSelectRow(int gridRow, bool selected, bool clearOthers);
  void SetSelectRows(int from, int to, bool selected, bool clearOthers);
  const TKPaintInfo& PaintInfo() const { return FPaintInfo; }
  int HeaderColumnAt(int x) const;
  // Height of the header rows as drawn (0 while the header row is hidden).
  int HeaderBand() const;
  bool FixedSizeCursor() const { return FFixedSizeCursor; }
  int LastMouseDownSortIndex() const { return FMDownForSortHeaderIndex; }
  void RequestContextMenu(const QPoint& globalPos, bool fromKeyboard);

  // Grid base hooks.
  void DrawCell(int col, int gridRow, const QRect& rect, TGridDrawState state) override;
  bool SelectCell(int col, int gridRow) override;
  QString GetEditText(int col, int gridRow) override;
  void SetEditText(int col, int gridRow, const QString& text) override;
  bool CanEditShow() override;
  TInplaceEdit_ModifiedByVedavo* CreateEditor() override;
  int GetEditLimit() override;
  bool CanEditAcceptKey(QChar ch) override;
  void ColumnMoved(int from, int to) override;
  void RowMoved(int from, int to) override;
  void ColWidthsChanged() override;
  void TopLeftChanged() override;
  bool BeginColumnDrag(int& origin, int& dest, const QPoint& p) override;
  void CalcSizingState(int x, int y, TGridState& state, int& index, int& sizingPos, int& sizingOfs,
                       TGridDrawInfo& info) override;
  void KeyDown(int& key, Qt::KeyboardModifiers shift) override;
  void KeyPress(QChar& key) override;
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
  void MouseMove(Qt::KeyboardModifiers shift, int x, int y) override;
  void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
  void Paint() override;
  void CancelEdit();
  void UpdateText() override;
  void DoComboCloseUpPublic() { DoComboCloseUp(); }
  void ComboKeyDownPublic(QKeyEvent* e, bool& handled) { ComboKeyDown(e, handled); }

 protected:
  void HandleCharacter(QChar ch) override;
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  bool event(QEvent* e) override;
  bool viewportEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void DoQuickSearch(QChar ch);
  void CellButtonClick();
  void DoAssignComboItems(int col, int row);
  void DoComboCloseUp();
  void DoComboChange();
  void ComboKeyDown(QKeyEvent* e, bool& handled);
  TKGridColumn* CheckedColumn(int col) const;
  void CheckRow(int row) const;
  void SetPlatformRowCount(int n);
  void ExchangeRowsQuiet(int a, int b);
  void QuickSort(int l, int r);
  void DrawSortArrow(QPainter& p, const QRect& rect, TColumnSorting order);

  TKPaintInfo FPaintInfo;
  TGridCoord FCell{-1, -1};
  bool FNoUpdateData = false;
  bool FUpdating = false;
  int FFixedColsOwn = 0;
  std::unique_ptr<TKGridColumns> FColumns;
  TKGridColumnList FVisibleColumns;
  bool FEmptyRows = true;
  std::vector<void*> FRowData;
  TKGridColumn* FActiveCol = nullptr;
  TColor FActiveHeaderColor = clGray;
  TColor FActiveColColor = clNone;
  TColor FActiveRowColor = clInfoBk;
  TColor FActiveRowFontColor = clNone;
  TColor FHeaderColor = clBtnFace;
  TColor FSelectedColor = clHighlight;
  TColor FSelectedFontColor = clHighlightText;
  TFont FActiveHeaderFont;
  TFont FHeaderFont;
  bool FAllowSizeFixedCols = true;
  TColor FActiveFixedColor = clGray;
  TFont FActiveFixedFont;
  TColor FFixedColorOwn = clBtnFace;
  TFont FFixedFont;
  bool FRefreshing = false;
  QToolButton* FCellButton = nullptr;
  TCellComboBox* FCellCombo = nullptr;
  bool FSizingFixed = false;
  bool FFixedSizeCursor = false;
  int FSizedFixedCol = -1;
  int FLastMouseX = 0;
  int FMDownHeaderIndex = -1;
  int FMDownForSortHeaderIndex = -1;
  bool FDefaultLook = false;
  bool FAutoSort = true;
  TKGridColumnList FSortedColumns;
  bool FQuickSearch = true;
  int FQuickSearchDelayTimeout = 1000;
  QString FQuickSearchText;
  qint64 FQuickSearchLastKeyPressMs = 0;
  bool FQuickSearchStarted = false;
  bool FUpdateStarted = false;
  int FLastRow = 1;
  bool FMultiRowSelect = false;
  std::vector<int> FSelectedRows;
  int FMouseDownRow = -1;
  bool FHeaderClickable = true;
  bool FUseThemes = true;
  bool FDestroying = false;
  bool FInSort = false;
  std::vector<std::vector<QString>> FSortKeys;
  QPoint FMDownPoint;
  TGridCoord FMouseDownCoord{-1, -1};
};

class TKSGListEdit;

// In-place editor of the typed string grid: per-type character filters and paste cleaning. In a
// list cell (voList) a multi-line editor stands over it: one line per item, Enter starts a new
// line, Ctrl+Enter ends the edit; the lines go to the cell joined by CR LF.
class VELM_ADMINKIT_EXPORT TKSGInplaceEdit : public TInplaceEdit_ModifiedByVedavo {
  Q_OBJECT
 public:
  explicit TKSGInplaceEdit(TKStringGrid* grid);
  TKStringGrid* KGrid() const { return FKGrid; }
  void UpdateStyle(int col = -1, int gridRow = -1);
  void CheckSelChange();
  void PasteCleaned(const QString& clipboardText);
  int FMSelLength = 0;
  // The multi-line editor (null before the first list cell) and whether it is the one in use.
  TKSGListEdit* ListEditor() const { return FListEdit; }
  bool ListMode() const;
  // The edited text: the multi-line editor's lines joined by CR LF in a list cell.
  QString EditorText() const;
  void SetEditorText(const QString& text);
  // The multi-line editor's place for the cell rectangle r (viewport coordinates).
  QRect ListEditorRect(const QRect& r) const;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  bool event(QEvent* e) override;

 private:
  friend class TKSGListEdit;
  // Whether text arriving in the current cell is cleaned first (every type but plain strings).
  bool CleansInput() const;
  void PlaceListEditor();
  TKStringGrid* FKGrid;
  TKSGListEdit* FListEdit = nullptr;
  bool FListActive = false;
};

// The multi-line editor of list cells; keys it does not keep go to the in-place editor.
class VELM_ADMINKIT_EXPORT TKSGListEdit : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TKSGListEdit(TKSGInplaceEdit* owner);
  QString Lines() const;
  void SetLines(const QString& text);
  // Longest text in characters (a line break counts as two); 0 is no limit.
  int MaxLength = 0;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  // Characters that may still be added in place of the selection.
  int Room() const;
  // Inserts what fits of `text` in place of the selection; false (with a beep) when nothing did.
  bool InsertLimited(const QString& text);
  TKSGInplaceEdit* FOwner;
};

// Drop-down combo of a voComboBox cell.
class VELM_ADMINKIT_EXPORT TCellComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TCellComboBox(TKStringGrid* grid);
  int GridRow() const { return FGridRow; }
  int GridCol() const { return FGridCol; }
  void SetCell(int col, int row) {
    FGridCol = col;
    FGridRow = row;
  }
  bool DroppedDown() const { return FDropped; }
  void SetDroppedDown(bool v);
  void showPopup() override;
  void hidePopup() override;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  TKStringGrid* FGrid;
  int FGridRow = -1;
  int FGridCol = -1;
  bool FDropped = false;
};

}  // namespace VelmGrid
