// The mediator-driven virtual tree grid: rows, values, looks, editors and sort order come from a
// mediator the window attaches; the grid keeps the row tree, columns, selection and editing.
#pragma once

#include "IntervalsList.h"
#include "StringTableExport.h"
#include "VedavoGridColumns.h"
#include "VedavoModified_Grids.h"

#include <QDateTime>
#include <QHash>
#include <QPixmap>

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class QHelpEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;

namespace VelmGrid {

class TVedavoGrid;

// Each value is a separate bit, so one State byte can hold them together: 1 | 4 = 5 means children
// loaded and expanded, but not visible. A further flag needs the next power of two.
enum TVedavoGridRowStateFlag : quint8 { rsChildrenLoaded = 1, rsVisible = 2, rsExpanded = 4 };

// Row is a plain pointer into the tree and does not keep the row alive, so a collected change is
// usable only while that row exists. NewInfo is held by value. Both orders start at -1, which no
// list position can have, so an unset order is not mistaken for position 0.
struct TVedavoGridRowChange {
  class TVedavoGridRow* Row = nullptr;
  TVedavoGridRowInfo NewInfo;
  int OldOrder = -1;
  int NewOrder = -1;
};
using TVedavoGridRowChanges = std::vector<TVedavoGridRowChange>;

// One node of the row tree. A node owns its children, so destroying it destroys the whole subtree,
// and plain pointers to those rows held elsewhere are left dangling. Drop or rebuild such pointers
// whenever rows are removed.
class VELM_ADMINKIT_EXPORT TVedavoGridRow {
 public:
  explicit TVedavoGridRow(TVedavoGridRow* parent);
  TVedavoGridRow(TVedavoGridRow* parent, const TVedavoGridRowInfo& info, int order);
  ~TVedavoGridRow();
  // Children point back at their parent by address, so a copied node would hold children that
  // still name the old one. With copying deleted and a destructor declared, there is no implicit
  // move either: a row stays at one address for its whole life.
  TVedavoGridRow(const TVedavoGridRow&) = delete;
  TVedavoGridRow& operator=(const TVedavoGridRow&) = delete;

  TRowData Data() const { return FData; }
  int LoadedOrder() const { return FLoadedOrder; }
  void Clear();
  // The root is recognised only by its null Parent, so a row created with a null parent counts as
  // a root too.
  bool IsRoot() const { return !Parent; }
  int Level() const;
  int ChildrenCount() const { return static_cast<int>(FChildren.size()); }
  // Bounds are checked here: with three children, Child(3) and Child(-1) both give null instead of
  // reading outside the vector. The row keeps ownership of the result, so the caller must not
  // delete it.
  TVedavoGridRow* Child(int i) const { return i >= 0 && i < ChildrenCount() ? FChildren[i].get() : nullptr; }
  bool FindChildByData(TRowData data, int& index, int startWith) const;
  // Looks at the HasChildren mark and not at FChildren, so a row can be expandable while
  // ChildrenCount() is still 0 because its children have not been loaded. Do not use the count as
  // a test for an expand button.
  bool CanExpand() const { return HasChildren != THasChildren::chNo; }
  int TotalIndent() const;
  int LoadChildren(TVedavoGrid* grid);
  bool CheckChildrenDataChanges(TVedavoGrid* grid, TVedavoGridRowChanges& changes);
  bool ReplaceDataInChildren(TRowData oldData, TRowData newData);
  // Masks one bit out of State: 5 & 4 gives 4, hence true, while 3 & 4 gives 0, hence false. The
  // visible bit is separate and does not affect the answer.
  bool Expanded() const { return State & rsExpanded; }

  // Not owned; ownership runs only from parent to child, which avoids a cycle. IsRoot() depends on
  // it, so a node that is moved under another parent needs this pointer changed as well.
  TVedavoGridRow* Parent = nullptr;
  // Starts at -1, so a row that has not been given an index cannot be confused with the one at
  // index 0.
  int GridIndex = -1;
  THasChildren HasChildren = THasChildren::chNo;
  int Indent = 0;
  int ChildrenExpandButtonWidth = 0;
  int ExpandButtonLeft = 0;
  // A set of TVedavoGridRowStateFlag bits. Set and clear them with masks, since assigning a single
  // flag would wipe the others.
  quint8 State = 0;

 private:
  // The grid may write the private fields directly. Outside code can only read FData and
  // FLoadedOrder and has no access to FLastOrder, so changing the meaning of these fields means
  // checking the grid's methods too.
  friend class TVedavoGrid;
  TRowData FData = nullptr;
  int FLoadedOrder = 0;
  // The row's position in the mediator's list at the last load; the next comparison starts from
  // it, so a reload of an unchanged list finds nothing to do.
  int FLastOrder = 0;
  // Reordering this vector moves the owning pointers and not the rows, so row addresses held
  // elsewhere survive a sort. Erasing an element does free the row and everything below it.
  std::vector<std::unique_ptr<TVedavoGridRow>> FChildren;
};

// Bit values for a 16-bit set. The highest one used is 1 << 13 = 8192, which leaves two bits free
// before TVedavoGridOptions has to be widened.
enum TVedavoGridOption : quint16 {
  pvgFixedVertLine = 1 << 0,
  pvgFixedHorzLine = 1 << 1,
  pvgVertLine = 1 << 2,
  pvgHorzLine = 1 << 3,
  pvgRowSizing = 1 << 4,
  pvgColSizing = 1 << 5,
  pvgRowMoving = 1 << 6,
  pvgColMoving = 1 << 7,
  pvgEditing = 1 << 8,
  pvgTabs = 1 << 9,
  pvgDrawFocusRect = 1 << 10,
  pvgThumbTracking = 1 << 11,
  pvgKeepCurrentVisible = 1 << 12,
  pvgColumnsFillClientArea = 1 << 13,
};
using TVedavoGridOptions = quint16;

enum class TSelectionType : quint8 { stOneCell, stOneRow, stOneCol, stRectangle, stMultRows, stMultCols };

// dmAutomatic: a press on a data row and a move past the platform's start distance start a drag
// whose source is the grid.
enum class TDragMode : quint8 { dmManual, dmAutomatic };

// Bits to be combined: 3 asks for the header and the selection only, 0 for neither.
enum TVedavoGridExportDataOption : quint8 { pvedIncludeHeader = 1, pvedSelectionOnly = 2 };
using TVedavoGridExportDataOptions = quint8;

enum class TDataExportError : quint8 {
  deNoColsToExport,
  deBeginExportFailed,
  deSetColumnsFailed,
  deBeginRowFailed,
  deSetValueFailed,
  deEndRowFailed,
  deEndExportFailed,
};

class VELM_ADMINKIT_EXPORT EVedavoGridDataExportError : public EVedavoGridError {
 public:
  // The message passed to the base is empty, so a handler that shows only the exception text shows
  // nothing useful. The reason is found in ErrorCode().
  explicit EVedavoGridDataExportError(TDataExportError code) : EVedavoGridError(""), FCode(code) {}
  TDataExportError ErrorCode() const { return FCode; }

 private:
  TDataExportError FCode;
};

// A pair of borrowed pointers: the column belongs to the column list and the row to the tree.
// Either may be null, so test both before use, and refresh a stored pair after columns or rows are
// destroyed.
struct TVedavoGridDataCell {
  TVedavoGridColumn* Column = nullptr;
  TVedavoGridRow* Row = nullptr;
};

// Mouse state used in painting, kept between paints as a member of the grid. An index of -1 means
// no column, since 0 is a real one.
struct TPaintInfo {
  int MouseInCol = -1;
  bool ColPressed = false;
  int ColPressedIdx = -1;
  bool ColSizing = false;
  bool ColMoving = false;
};

class VELM_ADMINKIT_EXPORT TVedavoGrid : public TCustomGrid_ModifiedByVedavo {
  Q_OBJECT
  friend class TVedavoGridRow;
  // The column classes and the cell editors can reach the grid's private state as well, so
  // renaming a private member or changing its rules can affect them, not just the grid's own
  // methods.
  friend class TVedavoGridColumn;
  friend class TVedavoGridInCellEditor;
  friend class TVedavoGridInCellControlEditor;
  friend class TVedavoGridColumns;

 public:
  explicit TVedavoGrid(QWidget* parent = nullptr);
  ~TVedavoGrid() override;

  // Mediator.
  TVedavoGridMediator* Mediator() const { return FMediator; }
  virtual void SetMediator(TVedavoGridMediator* m);
  void FreeMediator();
  // An attached mediator is not enough: one in any state other than pvdsValid counts as not ready.
  // The pointer is tested first, so the call is harmless when no mediator is set.
  bool IsMediatorReady() const {
    return FMediator && FMediator->DataState() == TVedavoGridMediatorDataState::pvdsValid;
  }

  // Rows.
  virtual void UpdateRowCount();
  TVedavoGridRow* GetRow(int dataRow) const;
  TRowData GetRowData(int dataRow) const;
  TRowData CurrentRowData() const;
  int FindDataRow(TRowData data) const;
  TRowData GetParentNodeData(TRowData nodeData) const;
  void ReplaceRowData(TRowData oldData, TRowData newData);
  virtual int DataRowCount() const;
  virtual int DataRow() const;
  virtual void SetDataRow(int v);
  virtual int TopDataRow() const;
  virtual void SetTopDataRow(int v);
  // Grid rows include the header rows counted by HeaderRowCount(), while data rows do not. This
  // method and DataRowToGridRow are two directions of one mapping, so an override of one needs a
  // matching override of the other.
  virtual int GridRowToDataRow(int gridRow) const;
  virtual int DataRowToGridRow(int dataRow) const;
  int HeaderRowCount() const { return FixedRows(); }
  void SetHeaderRowCount(int v);
  void ExpandRow(TVedavoGridRow* row);
  void CollapseRow(TVedavoGridRow* row);
  virtual void BeforeRowsTreeChange();
  TVedavoGridRow* Root() const { return FRoot.get(); }
  // Returns the stored flag; nothing is compared or sorted by the call.
  bool IsSorted() const { return FIsSorted; }

  // Columns.
  TVedavoGridColumns* Columns() { return &FColumns; }
  int ColumnsCount() const { return FColumns.Count(); }
  void SetColumnsCount(int n);
  TVedavoGridColumn* AddColumn();
  // Read from the current-cell cache and not worked out anew, so it is only as fresh as the last
  // cache update and is null when no column is cached.
  TVedavoGridColumn* CurrentColumn() const { return FCurDataCell.Column; }
  TVedavoGridDefaultCellsAttributes* CellsDefaults() { return &FCellsDefaults; }
  // The settings are taken over into the grid's own member through Assign, so a pointer obtained
  // earlier from CellsDefaults() still refers to the same object afterwards.
  void SetCellsDefaults(const TVedavoGridDefaultCellsAttributes* d) { FCellsDefaults.Assign(d); }
  TVedavoGridTreeSettings* TreeSettings() { return &FTreeSettings; }
  void SetTreeSettings(const TVedavoGridTreeSettings* t) { FTreeSettings.Assign(t); }
  QVariant Cells(int colIndex, int dataRow);
  bool GetColAndRowData(int col, int dataRow, TVedavoGridDataCell& cell) const;
  bool IsCellInHeaderArea(int col, int row) const;
  bool IsCellInDataArea(int col, int row) const;
  void AdjustColumnWidths(TVedavoGridColumn* afterColumn);
  void ColumnsFillClientWidth();
  void SetColumnsWidthsToStrechBase();
  int HeaderRowHeight() const;
  void SetHeaderRowHeight(int h);
  void AutoResizeHeaderRow();
  // Data rows keep the common height: the hook does nothing here; the all-rows form calls it
  // for every shown row.
  virtual void AutoResizeDataRow(TRowData rowData) { (void)rowData; }
  void AutoResizeAllDataRows();
  // Whether the grid may take the focus: never while its editor is open.
  bool CanFocus() const;
  int GetExpandButtonWidth() const;
  bool OutermostLinesAreVisible() const;
  void SetName(const QString& name);
  QString Name() const { return objectName(); }

  // Options.
  TVedavoGridOptions Options() const { return FOptions; }
  void SetOptions(TVedavoGridOptions o);
  bool OptionOn(TVedavoGridOption o) const { return FOptions & o; }
  // Builds the complete new set and passes it to SetOptions, so single switches and whole sets
  // take the same path. With pvgEditing (256) set, switching pvgTabs (512) on passes 768, and
  // switching it off again passes 256.
  void SetOptionOn(TVedavoGridOption o, bool on) { SetOptions(on ? (FOptions | o) : (FOptions & ~o)); }
  bool HeaderClickable() const { return FHeaderClickable; }
  TDragMode DragMode() const { return FDragMode; }
  void SetDragMode(TDragMode m) { FDragMode = m; }
  // The format of the grid's own drags (their data is empty: the drop side asks the source).
  static QString DragMimeType() { return QStringLiteral("application/x-velm-grid-rows"); }
  // Whether a drag over the grid from the source is taken; without the handler the grid is no
  // drop target.
  using TDragOverEvent = std::function<bool(TVedavoGrid* sender, QObject* source, QPoint pos)>;
  // Unlike the public event members below, this handler is private and changed through a setter,
  // because its presence decides whether the grid is a drop target at all.
  void SetOnDragOver(TDragOverEvent handler);
  const TDragOverEvent& OnDragOver() const { return FOnDragOver; }
  void SetHeaderClickable(bool v) { FHeaderClickable = v; }

  // Selection.
  TSelectionType SelectionType() const { return FSelectionType; }
  void SetSelectionType(TSelectionType t);
  // Hands out the grid's own list and not a copy, so changes made through the pointer change the
  // selection itself.
  TIntervalsList* SelectionList() { return &FSelectionList; }
  TGridRect DataSelection() const;
  void SetDataSelection(const TGridRect& r);
  bool Selected(int col, int dataRow) const;
  long long CountSelected() const;
  int FirstSelected() const;
  int LastSelected() const;
  int NextSelected(int n) const;
  int PrevSelected(int n) const;
  void SelectDataRow(int dataRow, bool selected);
  void SelectCol(int col, bool selected);
  void SelectColOrDataRow(int n, bool selected);
  void SelectAll();
  void ClearSelection();
  // Delivers row data instead of row numbers. Numbers shift when rows are sorted, expanded or
  // reloaded, so row data is the form to keep across such a change and hand back to
  // SetSelectedRowsData.
  void GetSelectedRowsData(std::vector<TRowData>* list) const;
  void SetSelectedRowsData(const std::vector<TRowData>* list, bool forceEvent);
  void SetSelectionAndCurrentCell(int col, int dataRow);

  // Sorting, quick search, export.
  void Sort();
  void ClearSorting() { FColumns.ClearSorting(); }
  bool QuickSearchMode() const { return FQuickSearchMode; }
  // Changes only the flag; the text, column and last key time gathered so far are left as they
  // are.
  void SetQuickSearchMode(bool v) { FQuickSearchMode = v; }
  int QuickSearchDelayTimeout() const { return FQuickSearchDelayTimeout; }
  void SetQuickSearchDelayTimeout(int ms) { FQuickSearchDelayTimeout = ms; }
  QString QuickSearchText() const { return FQuickSearchText; }
  TVedavoGridColumn* QuickSearchColumn() const { return FQuickSearchColumn; }
  virtual void ResetQuickSearchColumn();
  bool ExportData(IStringTableExport* dest, TVedavoGridExportDataOptions options);
  bool ExportData(IStringTableExport* dest, TVedavoGridExportDataOptions options, const std::vector<int>& skipTags);
  // Clock for quick search; replaceable for tests.
  std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
  const TSortingColumnsList& SortingColumnsList() const { return FSortingColumnsList; }

  // Editing.
  TEditType CurrentCellEditType() const { return FCurCellEditType; }
  TVedavoGridInCellEditor* CurrentCellEditor() const { return FCurCellEditor; }
  virtual void UpdateCurCellInfo();
  void RefreshCurrentCellInfo();
  void CancelEdit();
  // Addresses the cell by column tag and row data, which do not depend on where either is
  // currently shown. GoToDataCellAt takes positions instead, so the two int arguments are not
  // interchangeable.
  void GoToDataCell(int colTag, TRowData rowData, bool showEditor);
  void GoToDataCellAt(int col, int dataRow, bool showEditor);
  TVedavoGridInCellEditorClass GetEditorClass(TEditType t);
  bool SaveEditChanges() const { return FSaveEditChanges; }
  void SetSaveEditChanges(bool v) { FSaveEditChanges = v; }
  bool IgnoreShowHideEditor() const { return FIgnoreShowHideEditor; }
  void SetIgnoreShowHideEditor(bool v) { FIgnoreShowHideEditor = v; }

  // Mediator wrappers.
  int MediatorGetRootChildrenCount();
  // The root is created without row data, so top-level rows have their own pair of calls. Deeper
  // rows are fetched through MediatorGetNodeChild with the parent's row data. The result is
  // written into info.
  void MediatorGetRootChild(int index, TVedavoGridRowInfo& info);
  int MediatorGetNodeChildrenCount(TRowData node);
  void MediatorGetNodeChild(TRowData node, int index, TVedavoGridRowInfo& info);
  QVariant MediatorGetCellValue(int colTag, TRowData row, TGetCellValuePurpose purpose);
  void MediatorSetCellValue(int colTag, TRowData row, const QVariant& value);
  int MediatorGetColumnSortMarkWidth(TVedavoGridColumn* c);
  int MediatorGetChildrenExpandButtonWidth(TRowData row);
  int MediatorCompareRows(TRowData a, TRowData b);
  void MediatorDoEditing(int colTag, TRowData row);

  // Drawing helpers the default mediator uses.
  void DrawExpandButton(const QRect& rect, bool expanded, TColor fg, TColor line);
  void DrawSortTriangle(TVedavoGridColumn* column, const QRect& rect, TCellAttributes* attr);
  // Returning by value is cheap: QPixmap shares its pixels until one copy is modified, so a cached
  // picture can be handed out without duplicating it.
  QPixmap CheckBoxPixmap(bool checked, TColor fg, TColor bg);

  // Events.
  std::function<void(TVedavoGrid*, int, TRowData, bool&)> OnCanChangeCurrentCell;
  // The events are std::function members that start empty, and calling an empty one throws
  // std::bad_function_call, so test before each call. Assigning a handler replaces the previous
  // one; there is no list of listeners.
  std::function<void(TVedavoGrid*)> OnCurrentCellChanged;
  std::function<void(TVedavoGrid*)> OnSelectionChanged;
  std::function<void(TIntervalsList*)> OnSelectionListChanged;
  // The bool is a reference through which the handler answers. A handler that does not touch it
  // leaves the caller's value standing, so the caller must set a sensible default first.
  std::function<void(TVedavoGrid*, int, TRowData, bool&)> OnStartEdit;
  std::function<void(TVedavoGrid*, int, TRowData, QWidget*, bool&)> OnEndEdit;
  std::function<void(QObject*)> OnValueChanged;
  std::function<void(TVedavoGrid*, int, QPoint)> OnClickHeader;
  std::function<void(TVedavoGrid*, int, TRowData, int, int)> OnDblClickDataCell;
  std::function<void(QObject*)> OnMouseEnter;
  std::function<void(QObject*)> OnMouseLeave;
  std::function<void(QObject*)> OnExit;
  // A taken drop; runs once the drag is over (the handler may ask questions).
  std::function<void(TVedavoGrid* sender, QObject* source, QPoint pos)> OnDragDrop;

  // Base hooks.
  void Initialize() override;
  void SelectionMoved(const TGridRect& oldSel) override;
  int GetColWidths(int index) const override;
  int GetRowHeights(int index) const override;
  void SetColWidths(int index, int value) override;
  void SetRowHeights(int index, int value) override;
  void SetFixedCols(int v) override;
  void UpdateEdit() override;
  void UpdateText() override;
  void CalcSizingState(int x, int y, TGridState& state, int& index, int& sizingPos, int& sizingOfs,
                       TGridDrawInfo& info) override;
  bool CanEditShow() override;
  void HideEdit() override;
  void HideEditor() override;
  void ShowEditor() override;
  void ShowEditorChar(QChar ch) override;
  void DrawCell(int col, int row, const QRect& rect, TGridDrawState state) override;
  bool SelectCell(int col, int row) override;
  void DeleteColumn(int col) override;
  void KeyDown(int& key, Qt::KeyboardModifiers shift) override;
  void KeyPress(QChar& key) override;
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
  void MouseMove(Qt::KeyboardModifiers shift, int x, int y) override;
  void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
  void DoExit() override;
  void TopLeftChanged() override;
  void TimedScroll(TGridScrollDirection dir) override;
  void ColumnMoved(int from, int to) override;
  QString GetEditText(int col, int row) override;
  void SetEditText(int col, int row, const QString& text) override;
  void Paint() override;
  // Replaces the base hook and does nothing beyond moving the cell attributes to a new generation;
  // row heights and column widths are not recalculated here.
  void FontChanged() override { BumpCellAttributesGeneration(); }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  // Qt delivers the events of a scroll area's viewport here, tooltip requests among them, and not
  // to event(). That is why both are overridden.
  bool viewportEvent(QEvent* e) override;
  bool event(QEvent* e) override;
  // Qt sends move and drop events only after the enter event has been accepted, so a refusal here
  // ends the matter for that drag until it enters again.
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void StartAutoDrag();
  // Takes the common base class: the enter event derives from the move event and that from the
  // drop event, so a single check can serve all three handlers.
  bool TakesDrag(QDropEvent* e);
  void UpdateExpandedList();
  void SortInternal();
  void SyncCurrentCellCache();
  // Selects the shown rows of the row data again without an event; true when one is not shown.
  bool RestoreSelectedRowsData(const std::vector<TRowData>& data);
  void RebuildSortingList();
  void AppendShown(TVedavoGridRow* node, std::vector<TVedavoGridRow*>& out);
  void EditorFocusChanged(QWidget* old, QWidget* now);
  // The application's focus is watched only while an editor is open.
  void WatchEditorFocus(bool on);
  // The handle of the focus connection, kept so that exactly this connection can be cut again. A
  // default-constructed handle stands for no connection.
  QMetaObject::Connection FFocusWatch;
  void Renumber(int from);
  void SetGridRowCountFromList();
  // Only marks the index as stale; the old entries remain in the map. Call it after any change to
  // which rows are shown or in what order, and check the flag before trusting an entry.
  void InvalidateIndex() { FDataRowIndexValid = false; }
  void SortNode(TVedavoGridRow* node);
  void ChildrenQuickSort(TVedavoGridRow* node, int l, int r);
  int CompareRowObjects(TVedavoGridRow* a, TVedavoGridRow* b);
  void HeaderClick(TVedavoGridColumn* c);
  void DoSelectionChanged();
  void SelectionListChanged(TIntervalsList* l);
  bool IsRowType() const;
  bool IsColType() const;
  bool IsMultiType() const;
  void SetRange(int from, int to, bool value);
  void DrawHeaderCell(int col, const QRect& rect);
  void DrawDataCell(int col, int dataRow, const QRect& rect);
  void DrawCellText(const QString& text, const QRect& r, TAlignment align, TDrawTextStyle style, bool wordWrap,
                    bool tabs);
  void ApplyFont(const TFont& f);
  void ClearEditorCache();
  bool ExpandButtonHit(const TGridCoord& cell, int x, TVedavoGridRow*& row);
  TGridCoord ClampedCoord(int x, int y);
  void DoHint(QHelpEvent* e);

  TVedavoGridMediator* FMediator = nullptr;
  QString FQuickSearchText;
  // In milliseconds, so the default is one second.
  int FQuickSearchDelayTimeout = 1000;
  TVedavoGridColumn* FQuickSearchColumn = nullptr;
  QDateTime FQuickSearchLastKeyPressTime;
  bool FQuickSearchMode = false;
  // Plain pointers into the tree owned by FRoot. After rows are destroyed this list must be
  // rebuilt before it is read again.
  std::vector<TVedavoGridRow*> FExpandedRowsList;
  std::unique_ptr<TVedavoGridRow> FRoot;
  TVedavoGridColumns FColumns;
  TVedavoGridDefaultCellsAttributes FCellsDefaults;
  bool FHeaderClickable = true;
  TSortingColumnsList FSortingColumnsList;
  TSelectionType FSelectionType = TSelectionType::stOneCell;
  TIntervalsList FSelectionList;
  QPoint FMouseDownPoint;
  Qt::KeyboardModifiers FMouseDownShiftState;
  // The cell {-1, -1} lies outside the grid and stands for no cell, since {0, 0} is a real one.
  TGridCoord FMouseDownCell{-1, -1};
  TGridCoord FLastMouseMoveCell{-1, -1};
  TGridState FGridStateOnLastLeftMouseUp = TGridState::gsNormal;
  TVedavoGridOptions FOptions = 0;
  TVedavoGridTreeSettings FTreeSettings;
  TPaintInfo FPaintInfo;
  TGridCoord FCell{-1, -1};
  // Internal flags.
  int FColumnsStrechBasesLock = 0;
  // The locks are counters, unlike the flags below, so nested holders can each add and remove one.
  // Every increment needs its decrement on all exits, or the lock stays held.
  int FReplaceRowDataLock = 0;
  bool FIsSorted = false;
  bool FMouseStillInClickArea = false;
  bool FInternalLayoutChanging = false;
  // The one flag in this group that starts as true, so the ignoring is in force until something
  // switches it off.
  bool FIgnoreShowHideEditor = true;
  bool FDontShowEditor = false;
  bool FSaveEditChanges = false;
  bool FRowsTreeChanged = false;
  bool FCurCelChanged = false;
  bool FDoubleClick = false;
  bool FColumnsAutoSizingInProgress = false;
  bool FDelaySelectionChange = false;
  TDragMode FDragMode = TDragMode::dmManual;
  bool FDragPending = false;
  TDragOverEvent FOnDragOver;
  bool FDestroying = false;
  bool FLoading = false;
  bool FNoTreeReset = false;
  // Current-cell cache.
  TVedavoGridDataCell FCurDataCell;
  TEditType FCurCellEditType = TEditType::etNone;
  TVedavoGridInCellEditor* FCurCellEditor = nullptr;
  // This pointer owns its editor, while FCurCellEditor merely refers to one. If both name the same
  // object, clear FCurCellEditor before this one is reset.
  std::unique_ptr<TVedavoGridInCellEditor> FTempEditor;
  TGridCoord FLastCurrent{-1, -1};
  TGridCoord FLastNotifiedCurrent{-1, -1};
  int FSavedFixedCols = 0;
  // -1 cannot be a real height, so it can mark that none has been stored yet.
  int FHeaderRowHeight = -1;
  // Row-data index of the shown rows (first data row per row data).
  mutable std::unordered_map<TRowData, int> FDataRowIndex;
  // The index and this flag are mutable so that const lookups can fill the index on demand.
  mutable bool FDataRowIndexValid = false;
  // Check-box pictures by (checked, ink, background, ppi).
  QHash<QString, QPixmap> FCheckBoxCache;
  // Owns its mediator, whereas FMediator is a plain pointer. Members are destroyed in reverse
  // order of declaration, so this one goes first, before the editor, the columns and the row tree;
  // nothing in their destructors may call a mediator held here.
  std::unique_ptr<TVedavoGridMediator> FOwnedMediatorGuard;
};

// Switches the editor mode off on every tree grid owned, directly or below, by the component.
VELM_ADMINKIT_EXPORT void CloseAllVedavoGridEditors(QObject* component);

}  // namespace VelmGrid
