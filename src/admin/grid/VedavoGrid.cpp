/*
 * Drives a tree-shaped grid whose rows and cell values come from a mediator object. UpdateRowCount
 * asks the mediator for the node tree, LoadChildren matches it against the row objects already
 * held, and the shown rows are flattened into FExpandedRowsList, whose positions are the data row
 * numbers used by selection, search, painting and export. A grid row is such a number plus the
 * header row count. Since numbers shift when the tree changes, the current row and the selection
 * are remembered as row data and looked up again afterwards. Editing follows FCurrent:
 * UpdateCurCellInfo picks the editor, ShowEditor opens it, HideEditor closes it.
 */
#include "VedavoGrid.h"

#include "VedavoGridEditors.h"

#include <QApplication>
#include <QBitmap>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QFontInfo>
#include <QHelpEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <utility>

namespace VelmGrid {

// =============================================================================================
// Row tree

TVedavoGridRow::TVedavoGridRow(TVedavoGridRow* parent) : Parent(parent) {}

// Null data is refused, because lookups such as GetRowData use null to mean that there is no row.
// Both order fields start as the mediator's position. The row starts visible, is expanded only if
// the mediator asked for it, and has no children loaded yet.
TVedavoGridRow::TVedavoGridRow(TVedavoGridRow* parent, const TVedavoGridRowInfo& info, int order)
    : Parent(parent), HasChildren(info.HasChildren), Indent(info.Indent) {
  if (!info.Data) throw EVedavoGridError("Row data can not be nil.");
  FData = info.Data;
  FLoadedOrder = order;
  FLastOrder = order;
  State = rsVisible | (info.Expanded ? rsExpanded : 0);
}

TVedavoGridRow::~TVedavoGridRow() { Clear(); }

// Destroys the whole subtree, as each row owns its children. With the loaded flag gone, ExpandRow
// will ask the mediator again. FExpandedRowsList holds plain pointers to rows, so it must not list
// any of these rows any more when they are destroyed.
void TVedavoGridRow::Clear() {
  FChildren.clear();
  State &= ~rsChildrenLoaded;
}

// Counts the ancestors: 0 for the root, 1 for a top-level row, 2 for its children.
int TVedavoGridRow::Level() const {
  int n = 0;
  for (auto* p = Parent; p; p = p->Parent) ++n;
  return n;
}

// Looks at direct children only, from startWith on, a negative start counting as 0. When nothing
// matches, index keeps the value it came with. To find a further match, call again with the found
// index plus one.
bool TVedavoGridRow::FindChildByData(TRowData data, int& index, int startWith) const {
  for (int i = std::max(0, startWith); i < ChildrenCount(); ++i)
    if (FChildren[i]->FData == data) {
      index = i;
      return true;
    }
  return false;
}

// A row adds its Indent only while its parent is flagged visible, and the walk stops at the first
// parent that is not. If the root is not flagged visible, a level 3 row with indents of 16 gets
// 32, because the level 1 row adds nothing.
int TVedavoGridRow::TotalIndent() const {
  int t = 0;
  const TVedavoGridRow* r = this;
  while (r && r->Parent && (r->Parent->State & rsVisible)) {
    t += r->Indent;
    r = r->Parent;
  }
  return t;
}

// Compares the held children with what the mediator reports now, without touching a row. The first
// entries of changes line up one to one with FChildren; entries after them are new rows with
// OldOrder -1. An old entry whose NewOrder stays negative is a row that has vanished. With
// children A, B, C and a mediator reporting C, A, D, the result is A to 1, B vanished, C to 0, and
// D appended for position 2.
bool TVedavoGridRow::CheckChildrenDataChanges(TVedavoGrid* grid, TVedavoGridRowChanges& changes) {
  int newCount = IsRoot() ? grid->MediatorGetRootChildrenCount() : grid->MediatorGetNodeChildrenCount(FData);
  // The count test is what catches a plain removal: the matching loop below visits only rows the
  // mediator still reports. When the counts are equal, a vanished row comes with a new one, which
  // the loop does notice.
  bool changed = ChildrenCount() != newCount;
  std::vector<TVedavoGridRowInfo> infos(std::max(0, newCount));
  const int indent = grid->TreeSettings()->DefaultIndent();
  for (int i = 0; i < newCount; ++i) {
    // The default indent is put in before the mediator is asked, so a mediator that sets no indent
    // leaves this one in place.
    infos[i].Indent = indent;
    if (IsRoot())
      grid->MediatorGetRootChild(i, infos[i]);
    else
      grid->MediatorGetNodeChild(FData, i, infos[i]);
  }
  changes.clear();
  changes.reserve(FChildren.size() + infos.size());
  for (auto& c : FChildren) {
    TVedavoGridRowChange e;
    e.Row = c.get();
    e.NewInfo.Data = c->FData;
    e.OldOrder = c->FLastOrder;
    changes.push_back(e);
  }
  // Matching by row data: the position guess holds for an unchanged, unsorted node; a hash index
  // of the children is built only on the first miss.
  std::unordered_map<TRowData, int> index;
  bool indexBuilt = false;
  const int current = ChildrenCount();
  // Going from the last position to the first means new rows are appended in descending order.
  // LoadChildren therefore places them by NewOrder in an unsorted grid and must not rely on their
  // sequence in the list.
  for (int i = newCount - 1; i >= 0; --i) {
    const TVedavoGridRowInfo& info = infos[i];
    int found = -1;
    if (i < current && FChildren[i]->FData == info.Data) {
      found = i;
    } else {
      if (!indexBuilt) {
        index.reserve(current * 2);
        for (int k = current - 1; k >= 0; --k) index[FChildren[k]->FData] = k;  // first child wins
        indexBuilt = true;
      }
      auto it = index.find(info.Data);
      if (it != index.end()) found = it->second;
    }
    TVedavoGridRowChange* e;
    if (found < 0) {
      changes.push_back(TVedavoGridRowChange{});
      e = &changes.back();
      e->OldOrder = -1;
      changed = true;
    } else {
      e = &changes[found];
      if (FChildren[found]->HasChildren != info.HasChildren) changed = true;
    }
    e->NewInfo = info;
    e->NewOrder = i;
    // OldOrder is the position the mediator gave last time, not the place in FChildren. In a
    // sorted grid the two differ, and comparing places would report a change on every call.
    if (i != e->OldOrder) changed = true;
  }
  return changed;
}

// Brings the children up to date and returns how many rows are shown below this node. A root with
// three children, one of them expanded with two leaves, gives 5. Row objects that still match are
// kept, with their expanded state and loaded subtrees. When nothing changed at this node its
// children stay as they are, but expanded children are still checked in turn.
int TVedavoGridRow::LoadChildren(TVedavoGrid* grid) {
  if (!grid || !grid->IsMediatorReady()) {
    Clear();
    return 0;
  }
  TVedavoGridRowChanges changes;
  if (CheckChildrenDataChanges(grid, changes)) {
    // This has to come before any row is destroyed, because the flat list, the selection and the
    // cached current cell still refer to the old rows. ExpandRow switches it off through
    // FNoTreeReset, since it only inserts the children of one row into a list that stays valid.
    if (!grid->FNoTreeReset) grid->BeforeRowsTreeChange();
    const int oldCount = ChildrenCount();
    // The new rows first: a row without data raises before any child is touched, so the node
    // keeps every row it had.
    std::vector<std::unique_ptr<TVedavoGridRow>> added;
    // The subtraction can not go below zero, as changes has one entry for each existing child
    // before any new ones.
    added.reserve(changes.size() - size_t(oldCount));
    for (size_t i = oldCount; i < changes.size(); ++i)
      added.push_back(std::make_unique<TVedavoGridRow>(this, changes[i].NewInfo, changes[i].NewOrder));
    std::vector<std::unique_ptr<TVedavoGridRow>> kept;
    kept.reserve(changes.size());
    std::vector<int> keptOrder;
    keptOrder.reserve(changes.size());
    for (int i = 0; i < oldCount; ++i) {
      auto& e = changes[i];
      // A negative new order marks a row the mediator no longer reports; it goes together with its
      // subtree.
      if (e.NewOrder < 0) {
        FChildren[i].reset();
        continue;
      }
      auto& row = FChildren[i];
      // A kept row that can no longer have children drops those it had loaded. Other kept rows
      // retain their children, so a refresh does not close branches the user opened.
      if ((row->State & rsChildrenLoaded) && e.NewInfo.HasChildren == THasChildren::chNo) row->Clear();
      row->HasChildren = e.NewInfo.HasChildren;
      row->FLastOrder = e.NewOrder;
      kept.push_back(std::move(row));
      keptOrder.push_back(e.NewOrder);
    }
    for (size_t i = oldCount; i < changes.size(); ++i) {
      kept.push_back(std::move(added[i - size_t(oldCount)]));
      keptOrder.push_back(changes[i].NewOrder);
    }
    // Unsorted, each row goes to the position the mediator gave it. Sorted, the surviving rows
    // keep their present sequence with the new ones behind them, and the caller sorts the node
    // afterwards.
    if (!grid->IsSorted()) {
      std::vector<std::unique_ptr<TVedavoGridRow>> ordered(kept.size());
      for (size_t i = 0; i < kept.size(); ++i) ordered[keptOrder[i]] = std::move(kept[i]);
      FChildren = std::move(ordered);
    } else {
      FChildren = std::move(kept);
    }
    // Reached only when something changed, so a node that had no children and still has none is
    // not marked as loaded. The button width is also asked for only here and is shared by all
    // children of the node.
    State |= rsChildrenLoaded;
    ChildrenExpandButtonWidth =
        IsRoot() ? grid->GetExpandButtonWidth() : grid->MediatorGetChildrenExpandButtonWidth(FData);
  }
  // Only expanded children are descended into. Collapsed ones cost no mediator calls, and their
  // children are fetched by ExpandRow when they are first opened.
  int result = ChildrenCount();
  for (auto& c : FChildren)
    if (c->CanExpand() && (c->State & rsExpanded)) result += c->LoadChildren(grid);
  return result;
}

// Replaces the first match only and reports whether there was one. Direct children are tried
// before deeper levels, and loaded rows under collapsed nodes are searched too.
bool TVedavoGridRow::ReplaceDataInChildren(TRowData oldData, TRowData newData) {
  for (auto& c : FChildren)
    if (c->FData == oldData) {
      c->FData = newData;
      return true;
    }
  for (auto& c : FChildren)
    if (c->ReplaceDataInChildren(oldData, newData)) return true;
  return false;
}

// =============================================================================================
// Construction

namespace {
// Returns its argument so that it can run inside the initializer of FRoot. Whatever is initialized
// after FRoot with the grid as its argument already finds the property set.
QObject* MarkGrid(QObject* o) {
  o->setProperty("velmGridOwnerKind", QStringLiteral("grid"));
  return o;
}
// Widths of the lines between columns and between rows as the base lays the cells out: none on
// an axis without lines.
int VertLineWidth(const TVedavoGrid& g) {
  return (g.Options() & (pvgFixedVertLine | pvgVertLine)) ? g.GridLineWidth() : 0;
}
int HorzLineWidth(const TVedavoGrid& g) {
  return (g.Options() & (pvgFixedHorzLine | pvgHorzLine)) ? g.GridLineWidth() : 0;
}
}  // namespace

TVedavoGrid::TVedavoGrid(QWidget* parent)
    : TCustomGrid_ModifiedByVedavo(parent),
      FRoot((MarkGrid(this), std::make_unique<TVedavoGridRow>(nullptr))),
      FColumns(this),
      FCellsDefaults(this),
      FTreeSettings(this) {
  FSelectionList.OnChange = [this](TIntervalsList* l) { SelectionListChanged(l); };
  // The setters of the base can call back into this class. While FLoading is set, SelectCell
  // accepts the cell, selection events stay quiet and columns are not fitted, so a half-built grid
  // does not act on those calls.
  FLoading = true;
  // One header row and one blank row below it. The blank row stays whenever there is no data, so
  // the grid has a row to stand on.
  SetRowCount(2);
  SetFixedRows(1);
  SetFixedCols(0);
  FLoading = false;
  auto* placeholder = new TVedavoGridColumn(this);
  placeholder->FAutoCreated = true;
  placeholder->SetGrid(this);
  SetOptions(pvgFixedVertLine | pvgFixedHorzLine | pvgVertLine | pvgHorzLine | pvgColSizing | pvgDrawFocusRect |
             pvgKeepCurrentVisible);
  UpdateRowCount();
}

TVedavoGrid::~TVedavoGrid() {
  WatchEditorFocus(false);  // the focus leaves a dying grid while QWidget's destructor runs
  // From here on UpdateRowCount, column fitting and the selection event return at once, which
  // matters because deleting columns can call back into the grid. The list callback captures this
  // and is dropped as well. The editor cache goes before the columns, as the current editor may
  // belong to one of them.
  FDestroying = true;
  FSelectionList.OnChange = nullptr;
  ClearEditorCache();
  // The mediator is only let go here, not deleted; deleting it takes a call of FreeMediator.
  FMediator = nullptr;
  // Columns go first, while the attributes they inherit from still exist.
  while (FColumns.Count() > 0) delete FColumns.AllItems(FColumns.Count() - 1);
  FRoot.reset();
  FExpandedRowsList.clear();
}

// =============================================================================================
// Mediator

void TVedavoGrid::SetMediator(TVedavoGridMediator* m) {
  // Setting the same mediator again does nothing, so the selection and the current cell survive.
  // For another one the selection is cleared first, since its numbers stand for rows of the old
  // mediator.
  if (m == FMediator) return;
  FSelectionList.Clear();
  FMediator = m;
  UpdateRowCount();
  // With data present the first data cell becomes current and also the anchor for later Shift
  // selecting. Row and column types additionally need it in FSelectionList, because for them the
  // list and not the current cell decides what is selected.
  if (!FDestroying && DataRowCount() > 0) {
    MoveCurrent(FixedCols(), HeaderRowCount(), true, false);
    SetTopRow(HeaderRowCount());
    FMouseDownCell = FCurrent;
    if (IsRowType())
      FSelectionList.Add(DataRow());
    else if (IsColType())
      FSelectionList.Add(Col());
  }
  RefreshCurrentCellInfo();
  if (FMediator && !FDestroying) AutoResizeHeaderRow();
}

// The member is cleared before the object is deleted, so code run by the mediator's destructor
// does not find a half-destroyed object through this grid.
void TVedavoGrid::FreeMediator() {
  TVedavoGridMediator* m = FMediator;
  FMediator = nullptr;
  delete m;
  UpdateRowCount();
}

// This wrapper and the ones below give a neutral answer while no mediator is ready or no row is
// given: a count or width of 0, an untouched info, an empty text, the grid's own button width, or
// equal rows. Callers can use them without testing first.
int TVedavoGrid::MediatorGetRootChildrenCount() {
  return IsMediatorReady() ? FMediator->GetRootChildrenCount(this) : 0;
}
void TVedavoGrid::MediatorGetRootChild(int index, TVedavoGridRowInfo& info) {
  if (IsMediatorReady()) FMediator->GetRootChild(this, index, info);
}
int TVedavoGrid::MediatorGetNodeChildrenCount(TRowData node) {
  return IsMediatorReady() && node ? FMediator->GetNodeChildrenCount(this, node) : 0;
}
void TVedavoGrid::MediatorGetNodeChild(TRowData node, int index, TVedavoGridRowInfo& info) {
  if (IsMediatorReady() && node) FMediator->GetNodeChild(this, node, index, info);
}
QVariant TVedavoGrid::MediatorGetCellValue(int colTag, TRowData row, TGetCellValuePurpose purpose) {
  if (!IsMediatorReady() || !row) return QString();
  return FMediator->GetCellValue(this, colTag, row, purpose);
}
void TVedavoGrid::MediatorSetCellValue(int colTag, TRowData row, const QVariant& value) {
  if (IsMediatorReady() && row) FMediator->SetCellValue(this, colTag, row, value);
}
int TVedavoGrid::MediatorGetColumnSortMarkWidth(TVedavoGridColumn* c) {
  return IsMediatorReady() ? FMediator->GetColumnSortMarkWidth(this, c) : 0;
}
int TVedavoGrid::MediatorGetChildrenExpandButtonWidth(TRowData row) {
  if (!IsMediatorReady() || !row) return GetExpandButtonWidth();
  return FMediator->GetChildrenExpandButtonWidth(this, row);
}
// Rows without data compare as equal, so the sort leaves them where they are relative to each
// other. FSortingColumnsList goes along as the sort order, so RebuildSortingList must have run
// since the columns last changed.
int TVedavoGrid::MediatorCompareRows(TRowData a, TRowData b) {
  if (!IsMediatorReady() || !a || !b) return 0;
  return FMediator->CompareRows(this, FSortingColumnsList, a, b);
}
void TVedavoGrid::MediatorDoEditing(int colTag, TRowData row) {
  if (IsMediatorReady() && row) FMediator->DoEditing(this, colTag, row);
}

// =============================================================================================
// Rows

void TVedavoGrid::AppendShown(TVedavoGridRow* node, std::vector<TVedavoGridRow*>& out) {
  // Each row is followed directly by its shown descendants, and node itself is not added. With A
  // expanded over A1 and A2 and a sibling B, the result is A, A1, A2, B. CollapseRow relies on a
  // subtree being one unbroken run.
  for (auto& c : node->FChildren) {
    out.push_back(c.get());
    if ((c->State & rsExpanded) && c->CanExpand()) AppendShown(c.get(), out);
  }
}

// Makes GridIndex equal to the place in the list again from the given position on. Rows before it
// have not moved and are skipped. The lookup by data stores places too, so it is dropped as a
// whole.
void TVedavoGrid::Renumber(int from) {
  for (int i = std::max(0, from); i < static_cast<int>(FExpandedRowsList.size()); ++i)
    FExpandedRowsList[i]->GridIndex = i;
  InvalidateIndex();
}

// The old rows are reset to -1 first, because a row that falls out of the list must not keep its
// former index: ExpandRow and CollapseRow read a negative GridIndex as not shown. This writes
// through the old pointers, so the list may only hold living rows when it is called.
void TVedavoGrid::UpdateExpandedList() {
  for (auto* r : FExpandedRowsList) r->GridIndex = -1;
  FExpandedRowsList.clear();
  AppendShown(FRoot.get(), FExpandedRowsList);
  Renumber(0);
}

void TVedavoGrid::SetGridRowCountFromList() {
  // At least one row stays below the header, even with an empty list. That blank row has no data,
  // which is why the row methods test DataRowCount first.
  int n = HeaderRowCount() + std::max(1, static_cast<int>(FExpandedRowsList.size()));
  SetRowCount(n);
}

// Lets go of everything that refers to row objects or row numbers before the tree is altered.
// FRowsTreeChanged makes it run once per change, however many nodes turn out to differ. Editing is
// cancelled first, while the current row object still exists.
void TVedavoGrid::BeforeRowsTreeChange() {
  if (FRowsTreeChanged) return;
  if (EditorMode()) CancelEdit();
  if (IsRowType()) {
    // The callback is taken out while clearing, so listeners do not see the empty list in between.
    // UpdateRowCount fills the selection again from the remembered row data.
    auto cb = std::move(FSelectionList.OnChange);
    FSelectionList.Clear();
    FSelectionList.OnChange = std::move(cb);
  }
  for (auto* r : FExpandedRowsList) r->GridIndex = -1;
  FExpandedRowsList.clear();
  InvalidateIndex();
  // With the list empty GetRow finds nothing, so this resets the cached current cell, which would
  // otherwise keep pointing to a row about to be destroyed.
  RefreshCurrentCellInfo();
  FRowsTreeChanged = true;
}

// Reloads the tree from the mediator and then restores the current row and the selection by row
// data. When no node reports a change, the list, the row count and the selection stay as they are
// and the grid is only repainted.
void TVedavoGrid::UpdateRowCount() {
  if (FDestroying) return;
  // FRowsTreeChanged serves as the result of this call, so it is cleared before loading. The
  // earlier value is merged back at the end, so that an outer caller such as KeyDown still sees a
  // change made before.
  bool remembered = FRowsTreeChanged;
  ++FReplaceRowDataLock;
  // A guard object, so that the lock is released and the grid repainted on each way out, also when
  // a row without data raises an exception. While the lock is held ReplaceRowData refuses to work,
  // as the row data collected below would go stale.
  struct Unlock {
    TVedavoGrid* g;
    ~Unlock() {
      --g->FReplaceRowDataLock;
      g->InvalidateGrid();
    }
  } unlock{this};
  std::vector<TRowData> selected;
  if (IsRowType()) GetSelectedRowsData(&selected);
  TRowData current = GetRowData(DataRow());
  if (!IsMediatorReady()) {
    FRowsTreeChanged = remembered;
    return;
  }
  FRowsTreeChanged = false;
  int shown = FRoot->LoadChildren(this);
  FRoot->State |= rsExpanded;
  if (FRowsTreeChanged) {
    if (FRoot->ChildrenCount() > 0 && FIsSorted)
      SortInternal();
    else
      UpdateExpandedList();
    // The count returned by LoadChildren decides the number of grid rows, with one blank row when
    // nothing is shown.
    int n = HeaderRowCount() + (shown > 0 ? shown : 1);
    if (n != RowCount()) {
      // The columns are refitted for the new rows without a horizontal bar in the prediction.
      const TScrollStyle sb = ScrollBars();
      SetScrollBars(sb == TScrollStyle::ssVertical || sb == TScrollStyle::ssBoth ? TScrollStyle::ssVertical
                                                                                  : TScrollStyle::ssNone);
      struct Restore {
        TVedavoGrid* g;
        TScrollStyle sb;
        ~Restore() { g->SetScrollBars(sb); }
      } restore{this, sb};
      SetRowCount(n);
      ColumnsFillClientWidth();
    }
    // When the remembered row is still shown, the current cell moves to its new place, keeping the
    // column. When it is gone or hidden, the current position stays as a plain grid coordinate.
    int dr = FindDataRow(current);
    if (dr >= 0) MoveCurrent(Col(), DataRowToGridRow(dr), true, false);
    RefreshCurrentCellInfo();
    if (IsRowType()) RestoreSelectedRowsData(selected);
    FMouseDownCell = FCurrent;
    // A Y of -1 says that no mouse sweep is in progress. Selected tests it before it treats the
    // rows between press and mouse as selected.
    FLastMouseMoveCell = {FCurrent.X, -1};
  }
  FRowsTreeChanged = FRowsTreeChanged || remembered;
}

// The range check for data rows: callers may pass -1 or a number past the end and get null.
TVedavoGridRow* TVedavoGrid::GetRow(int dataRow) const {
  if (!IsMediatorReady() || dataRow < 0 || dataRow >= static_cast<int>(FExpandedRowsList.size())) return nullptr;
  return FExpandedRowsList[dataRow];
}

TRowData TVedavoGrid::GetRowData(int dataRow) const {
  auto* r = GetRow(dataRow);
  return r ? r->Data() : nullptr;
}

TRowData TVedavoGrid::CurrentRowData() const {
  if (!IsMediatorReady() || !FCurDataCell.Row) return nullptr;
  return FCurDataCell.Row->Data();
}

// The lookup by data is built on the first call after a change and reused until InvalidateIndex,
// which keeps restoring large selections from scanning the list for each row. Only shown rows are
// found; a row under a collapsed node gives -1. If the same data is shown twice, the first place
// is returned.
int TVedavoGrid::FindDataRow(TRowData data) const {
  if (!data || !IsMediatorReady()) return -1;
  if (!FDataRowIndexValid) {
    FDataRowIndex.clear();
    FDataRowIndex.reserve(FExpandedRowsList.size() * 2);
    for (int i = 0; i < static_cast<int>(FExpandedRowsList.size()); ++i)
      FDataRowIndex.emplace(FExpandedRowsList[i]->Data(), i);  // keeps the first
    FDataRowIndexValid = true;
  }
  auto it = FDataRowIndex.find(data);
  return it == FDataRowIndex.end() ? -1 : it->second;
}

// Works only for a node that is shown itself, as it goes through the flat list; otherwise the
// answer is null.
TRowData TVedavoGrid::GetParentNodeData(TRowData nodeData) const {
  int dr = FindDataRow(nodeData);
  if (dr < 0) return nullptr;
  auto* p = FExpandedRowsList[dr]->Parent;
  return p ? p->Data() : nullptr;
}

// Refused with an exception while a reload, a sort or an export holds row data in local lists,
// because those would keep the old value. The lookup is keyed by data, so it is dropped after a
// successful replacement.
void TVedavoGrid::ReplaceRowData(TRowData oldData, TRowData newData) {
  if (FReplaceRowDataLock) throw EVedavoGridError("Can not replace RowData at this time");
  if (FRoot->ReplaceDataInChildren(oldData, newData)) InvalidateIndex();
}

int TVedavoGrid::DataRowCount() const {
  return IsMediatorReady() ? static_cast<int>(FExpandedRowsList.size()) : 0;
}

int TVedavoGrid::DataRow() const { return DataRowCount() == 0 ? -1 : GridRowToDataRow(Row()); }

// Without data the blank row below the header becomes current. With data a negative number is
// ignored.
void TVedavoGrid::SetDataRow(int v) {
  if (DataRowCount() == 0) {
    SetRow(FixedRows());
  } else if (v >= 0) {
    SetRow(DataRowToGridRow(v));
  }
}

int TVedavoGrid::TopDataRow() const { return DataRowCount() == 0 ? -1 : GridRowToDataRow(TopRow()); }

void TVedavoGrid::SetTopDataRow(int v) {
  if (DataRowCount() == 0)
    SetTopRow(FixedRows());
  else if (v >= 0)
    SetTopRow(DataRowToGridRow(v));
}

// With one header row, grid row 1 is data row 0 and the header itself gives -1. The result is not
// limited at the upper end, so it has to pass GetRow before it is used as an index. Without data
// both directions give -1.
int TVedavoGrid::GridRowToDataRow(int gridRow) const {
  return DataRowCount() == 0 ? -1 : gridRow - HeaderRowCount();
}

int TVedavoGrid::DataRowToGridRow(int dataRow) const {
  return DataRowCount() == 0 ? -1 : dataRow + HeaderRowCount();
}

// There is either one header row or none, so any positive count means one. The number of other
// rows is taken before the change and kept: 11 grid rows with a header become 10 without it.
void TVedavoGrid::SetHeaderRowCount(int v) {
  int rows = RowCount() - HeaderRowCount();
  int h = v > 0 ? 1 : 0;
  if (h == HeaderRowCount()) return;
  SetRowCount(rows + h);
  SetFixedRows(h);
}

// Opens a row in place instead of rebuilding the flat list. Children are fetched from the mediator
// the first time only; after a collapse the row objects are still there and are shown again.
void TVedavoGrid::ExpandRow(TVedavoGridRow* row) {
  if (!row || row->Expanded() || !row->CanExpand()) return;
  if (!(row->State & rsChildrenLoaded)) {
    // Loading new children destroys no listed row, so the reset of the whole list is held off. The
    // guard lowers the flag again even if the mediator or a row without data raises an exception.
    FNoTreeReset = true;
    struct R {
      bool& f;
      ~R() { f = false; }
    } reset{FNoTreeReset};
    row->LoadChildren(this);
  }
  // The flag has to be set before sorting, as SortNode passes over nodes that are not expanded.
  row->State |= rsExpanded;
  // Children of collapsed nodes are left out of a grid sort, so they are put in order here. The
  // sorting list is rebuilt first because the columns may have changed since.
  if (row->ChildrenCount() > 0 && FIsSorted) {
    ++FReplaceRowDataLock;
    RebuildSortingList();
    SortNode(row);
    --FReplaceRowDataLock;
  }
  if (row->GridIndex < 0 && !row->IsRoot()) {
    // not shown: the flag is enough
    InvalidateGrid();
    return;
  }
  std::vector<TVedavoGridRow*> add;
  AppendShown(row, add);
  // The new rows go in directly behind their parent. A row at index 4 with three shown descendants
  // puts them at 5 to 7, and the row that was at 5 moves to 8. Descendants that were expanded
  // before come back with their own children.
  int pos = row->IsRoot() ? 0 : row->GridIndex + 1;
  FExpandedRowsList.insert(FExpandedRowsList.begin() + pos, add.begin(), add.end());
  Renumber(pos);
  SetGridRowCountFromList();
  SyncCurrentCellCache();
  InvalidateGrid();
}

void TVedavoGrid::SyncCurrentCellCache() {
  // The current grid row may now show another row object than the cache describes.
  if (FCurDataCell.Row && FCurDataCell.Row != GetRow(DataRow())) RefreshCurrentCellInfo();
}

// Takes the shown descendants out of the flat list but keeps the row objects and their expanded
// flags, so that opening the row again restores the same picture. The root can not be collapsed.
void TVedavoGrid::CollapseRow(TVedavoGridRow* row) {
  if (!row || row->IsRoot() || !row->Expanded()) return;
  if (row->GridIndex >= 0) {
    int pos = row->GridIndex + 1;
    int end = pos;
    auto descends = [row](TVedavoGridRow* r) {
      for (auto* p = r->Parent; p; p = p->Parent)
        if (p == row) return true;
      return false;
    };
    // All shown descendants follow their ancestor without a gap, so the first row that does not
    // descend from it ends the run. Each one gets GridIndex -1, marking it as not shown.
    while (end < static_cast<int>(FExpandedRowsList.size()) && descends(FExpandedRowsList[end])) {
      FExpandedRowsList[end]->GridIndex = -1;
      ++end;
    }
    FExpandedRowsList.erase(FExpandedRowsList.begin() + pos, FExpandedRowsList.begin() + end);
    Renumber(pos);
    SetGridRowCountFromList();
  }
  row->State &= ~rsExpanded;
  SyncCurrentCellCache();
  InvalidateGrid();
}

// =============================================================================================
// Columns and layout

void TVedavoGrid::SetColumnsCount(int n) {
  // A negative count is taken as 0. Surplus columns are deleted from the end, so the indexes of
  // the remaining ones do not change.
  n = std::max(0, n);
  while (FColumns.Count() > n) delete FColumns.AllItems(FColumns.Count() - 1);
  while (FColumns.Count() < n) AddColumn();
}

TVedavoGridColumn* TVedavoGrid::AddColumn() {
  auto* c = new TVedavoGridColumn(parent() ? parent() : this);
  c->SetGrid(this);
  return c;
}

// The index counts all columns, hidden ones included, unlike GetColAndRowData, which counts
// visible ones. A column or row out of range gives an empty text.
QVariant TVedavoGrid::Cells(int colIndex, int dataRow) {
  if (colIndex < 0 || colIndex >= FColumns.Count()) return QString();
  return MediatorGetCellValue(FColumns.AllItems(colIndex)->Tag(), GetRowData(dataRow),
                              TGetCellValuePurpose::gvForDisplay);
}

// A negative col asks for the row alone and succeeds with a null Column, which is why callers that
// need the column test it as well. The cell is written even when the result is false.
bool TVedavoGrid::GetColAndRowData(int col, int dataRow, TVedavoGridDataCell& cell) const {
  cell.Row = GetRow(dataRow);
  cell.Column = col < 0 ? nullptr : FColumns.GetVisibleColumn(col);
  return cell.Row && (col < 0 || cell.Column);
}

bool TVedavoGrid::IsCellInHeaderArea(int col, int row) const {
  return col >= 0 && col < ColCount() && row >= 0 && row < HeaderRowCount();
}

// Also true for the blank row that is kept when there is no data, so being in this area does not
// prove that a row object exists.
bool TVedavoGrid::IsCellInDataArea(int col, int row) const {
  return col >= 0 && col < ColCount() && row >= HeaderRowCount() && row < RowCount();
}

// Column widths are stored unscaled and turned into pixels for the screen's resolution here. An
// index without a visible column gives -1.
int TVedavoGrid::GetColWidths(int index) const {
  auto* c = FColumns.GetVisibleColumn(index);
  if (!c) return -1;
  return GridPixelsPerInch::Scale(c->Width());
}

int TVedavoGrid::GetRowHeights(int index) const {
  if (index < HeaderRowCount()) return GridPixelsPerInch::Scale(HeaderRowHeight());
  return GridPixelsPerInch::Scale(DefaultRowHeight());
}

// The new width is stored in the column, passed on to the base and then taken as the new stretch
// base, so a width set by hand becomes the share used when columns are fitted later.
void TVedavoGrid::SetColWidths(int index, int value) {
  auto* c = FColumns.GetVisibleColumn(index);
  if (!c) return;
  ResizeCol(index, c->Width(), value);
  c->SetWidth(value);
  TCustomGrid_ModifiedByVedavo::SetColWidths(index, value);
  SetColumnsWidthsToStrechBase();
}

void TVedavoGrid::SetRowHeights(int index, int value) {
  if (index < HeaderRowCount())
    SetHeaderRowHeight(value);
  else
    SetDefaultRowHeight(value);
}

// A negative stored height means that the header follows the default row height.
int TVedavoGrid::HeaderRowHeight() const { return FHeaderRowHeight < 0 ? DefaultRowHeight() : FHeaderRowHeight; }

// A maximum of 0 means no upper limit. The minimum is applied last, so it wins if the two
// contradict each other.
void TVedavoGrid::SetHeaderRowHeight(int h) {
  int mx = FCellsDefaults.MaxHeaderRowHeight();
  if (mx != 0 && h > mx) h = mx;
  if (h < FCellsDefaults.MinHeaderRowHeight()) h = FCellsDefaults.MinHeaderRowHeight();
  if (h == FHeaderRowHeight) return;
  FHeaderRowHeight = h;
  RowHeightsChanged();
  InvalidateGrid();
}

void TVedavoGrid::AutoResizeAllDataRows() {
  for (int i = 0; i < DataRowCount(); ++i) AutoResizeDataRow(GetRowData(i));
}

bool TVedavoGrid::CanFocus() const {
  return isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus && !EditorMode();
}

// Takes the tallest header among the visible columns that ask for an automatic height. If none
// does, best stays -1 and the present height is kept.
void TVedavoGrid::AutoResizeHeaderRow() {
  int best = -1;
  for (auto* c : FColumns.Visible())
    if (c->HeaderAttributes()->AutoCalcHeight()) best = std::max(best, c->CalcHeaderCellHeight());
  if (best >= 0) SetHeaderRowHeight(best);
}

// During loading the wanted number is remembered even if there are not enough columns yet, and it
// goes to the base only when it is below the column count.
void TVedavoGrid::SetFixedCols(int v) {
  if (FLoading) {
    FSavedFixedCols = v;
    if (v >= ColCount()) return;
  }
  TCustomGrid_ModifiedByVedavo::SetFixedCols(v);
}

int TVedavoGrid::GetExpandButtonWidth() const {
  QFontMetrics fm(font());
  int a = fm.ascent();
  if (a <= 0) a = 11;
  return a + ((a / 2) == 0 ? 1 : 0);
}

bool TVedavoGrid::OutermostLinesAreVisible() const { return Ctl3D() || BorderStyle() != TBorderStyle::bsSingle; }

// The old name is read before it is overwritten, because the columns need it for their own
// renaming.
void TVedavoGrid::SetName(const QString& name) {
  QString old = objectName();
  setObjectName(name);
  FColumns.AutoRenameAll(old);
}

void TVedavoGrid::SetOptions(TVedavoGridOptions o) {
  if (o == FOptions) return;
  // Columns are fitted only when the fill option is switched on by this call, not each time
  // another option changes.
  bool fillOn = (o & pvgColumnsFillClientArea) && !(FOptions & pvgColumnsFillClientArea);
  FOptions = o;
  TGridOptions b = GridOptions();
  auto map = [&](TVedavoGridOption v, TGridOptionFlag g) {
    if (o & v)
      b |= g;
    else
      b &= ~g;
  };
  map(pvgFixedVertLine, goFixedVertLine);
  map(pvgFixedHorzLine, goFixedHorzLine);
  map(pvgVertLine, goVertLine);
  map(pvgHorzLine, goHorzLine);
  map(pvgRowSizing, goRowSizing);
  map(pvgColSizing, goColSizing);
  map(pvgRowMoving, goRowMoving);
  map(pvgColMoving, goColMoving);
  map(pvgEditing, goEditing);
  map(pvgTabs, goTabs);
  map(pvgThumbTracking, goThumbTracking);
  b |= goDrawFocusSelected;
  // Range selecting in the base depends on the selection type and not on an option given here.
  // SetSelectionType therefore has to run this method again after the type changes.
  if (FSelectionType == TSelectionType::stOneCell)
    b &= ~goRangeSelect;
  else
    b |= goRangeSelect;
  SetGridOptions(b);
  if (fillOn) ColumnsFillClientWidth();
}

void TVedavoGrid::ColumnsFillClientWidth() {
  if (FLoading || FDestroying) return;
  AdjustColumnWidths(nullptr);
}

void TVedavoGrid::SetColumnsWidthsToStrechBase() {
  // While AdjustColumnWidths sets widths it holds this lock. Without it each fitted width would
  // become the new base and the original proportions would be lost with every resize.
  if (FColumnsStrechBasesLock) return;
  for (auto* c : FColumns.Visible())
    if (!c->IsFixed() && c->WidthConstraints()->AutoStretch()) c->WidthConstraints()->SetStretchBase(c->Width());
}

// Shares the client width among the stretching columns in proportion to their stretch bases, after
// taking off the widths of the others. Columns up to and including after keep their widths. It
// works in steps: sort the columns into accepting and others, predict the scroll bars, then
// distribute what is left.
void TVedavoGrid::AdjustColumnWidths(TVedavoGridColumn* after) {
  // Setting a width can lead back here, so a running call turns further ones away. The guard below
  // clears the mark and the lock on each return.
  if (FColumnsAutoSizingInProgress || !(FOptions & pvgColumnsFillClientArea) || FLoading || FDestroying) return;
  FColumnsAutoSizingInProgress = true;
  ++FColumnsStrechBasesLock;
  struct Done {
    TVedavoGrid* g;
    ~Done() {
      g->FColumnsAutoSizingInProgress = false;
      --g->FColumnsStrechBasesLock;
    }
  } done{this};
  const int lw = (FOptions & (pvgFixedVertLine | pvgVertLine)) ? GridLineWidth() : 0;
  const int start = after ? after->Index() + 1 : 0;
  std::vector<TVedavoGridColumn*> accepting, others;
  double totalBase = 0;
  for (int i = 0; i < FColumns.Count(); ++i) {
    auto* c = FColumns.AllItems(i);
    if (!c->Visible()) continue;
    auto* wc = c->WidthConstraints();
    // A base below 1 is not accepted, as it would give the column no share and could leave a total
    // of 0 to divide by.
    if (wc->AutoStretch() && !c->IsFixed() && i >= start && wc->StretchBase() >= 1) {
      accepting.push_back(c);
      totalBase += wc->StretchBase();
    } else {
      others.push_back(c);
    }
  }
  // If no column may stretch, the last visible one that is not fixed takes all the slack. It has
  // to leave others as well, or its old width would be taken off the space it is about to receive.
  if (accepting.empty()) {
    for (int i = FColumns.Count() - 1; i >= 0; --i) {
      auto* c = FColumns.AllItems(i);
      if (c->Visible() && !c->IsFixed()) {
        accepting.push_back(c);
        others.erase(std::remove(others.begin(), others.end(), c), others.end());
        totalBase = std::max(1, c->WidthConstraints()->StretchBase());
        break;
      }
    }
  }
  if (accepting.empty()) return;
  int minTotal = 0;
  for (auto* c : accepting) minTotal += c->WidthConstraints()->MinWidth() + lw;
  for (auto* c : others) minTotal += c->Width() + lw;
  const int sbw = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  int cw = viewport()->width(), ch = viewport()->height();
  // Bars that are showing now are added back to get the full client size, and the bars predicted
  // below are then taken off. With a bar of 17 pixels and a viewport of 283 the start is 300, and
  // it returns to 283 only if the vertical bar will still be needed.
  if (verticalScrollBar()->isVisible() && verticalScrollBar()->maximum() > 0) cw += sbw;
  if (horizontalScrollBar()->isVisible() && horizontalScrollBar()->maximum() > 0) ch += sbw;
  if (ScrollBars() == TScrollStyle::ssVertical || ScrollBars() == TScrollStyle::ssBoth) {
    bool hbar = ScrollBars() == TScrollStyle::ssBoth && cw < minTotal;
    if (hbar) ch -= sbw;
    // A vertical bar is expected when the grid is scrolled down or when the rows do not all fit.
    // Heights are added up row by row with their lines and the loop stops at the first row that
    // passes the client height. If the outermost line is not shown, one line width is credited at
    // the start.
    bool vbar = TopRow() != FixedRows();
    if (!vbar) {
      const int hl = (FOptions & (pvgFixedHorzLine | pvgHorzLine)) ? GridLineWidth() : 0;
      int y = OutermostLinesAreVisible() ? 0 : -hl;
      int r = 0;
      for (; r < RowCount(); ++r) {
        y += GetRowHeights(r) + hl;
        if (y > ch) break;
      }
      vbar = r < RowCount();
    }
    if (vbar) cw -= sbw;
  }
  int toDistribute = cw;
  for (auto* c : others) toDistribute -= c->Width() + lw;
  // The line behind the last column lies outside the client area in this case, so its width can be
  // given to the columns.
  if (!OutermostLinesAreVisible()) toDistribute += lw;
  // With one accepting column there is nothing to share out. It takes the whole rest, unless that
  // is below its minimum, in which case its width stays as it was.
  if (accepting.size() == 1) {
    auto* c = accepting[0];
    int w = toDistribute - lw;
    if (w >= c->WidthConstraints()->MinWidth()) c->SetWidth(w);
  } else {
    toDistribute -= static_cast<int>(accepting.size()) * lw;
    double portion = 0;
    bool removed;
    // A column whose share breaks its limits is fixed at the limit and removed, and the rest is
    // shared again. Take 300 pixels without lines and bases 100, 100 and 200, the first limited to
    // 50: the first round asks for 75, 75 and 150, so the first column gets 50. The second round
    // shares 250 over a base of 300, giving 83 and 167.
    do {
      removed = false;
      portion = toDistribute / totalBase;
      for (int i = static_cast<int>(accepting.size()) - 1; i >= 0; --i) {
        auto* c = accepting[i];
        int required = static_cast<int>(std::nearbyint(c->WidthConstraints()->StretchBase() * portion));
        int w = c->WidthConstraints()->ConstrainedWidth(required);
        if (w != required) {
          c->SetWidth(w);
          toDistribute -= w;
          totalBase -= c->WidthConstraints()->StretchBase();
          accepting.erase(accepting.begin() + i);
          removed = true;
        }
      }
    } while (removed && toDistribute > 0 && totalBase > 0);
    if (toDistribute > 0 && totalBase > 0 && !accepting.empty()) {
      portion = toDistribute / totalBase;
      // All but the last column get a rounded share and the last one takes what remains, so
      // rounding leaves no gap: 100 pixels over three equal bases become 33, 33 and 34.
      for (size_t i = 0; i + 1 < accepting.size(); ++i) {
        int w = static_cast<int>(std::nearbyint(accepting[i]->WidthConstraints()->StretchBase() * portion));
        accepting[i]->SetWidth(w);
        toDistribute -= w;
      }
      accepting.back()->SetWidth(toDistribute);
    }
  }
  ColWidthsChanged();
}

void TVedavoGrid::CalcSizingState(int x, int y, TGridState& state, int& index, int& sizingPos, int& sizingOfs,
                                  TGridDrawInfo& info) {
  TCustomGrid_ModifiedByVedavo::CalcSizingState(x, y, state, index, sizingPos, sizingOfs, info);
  if (state == TGridState::gsColSizing) {
    auto* c = FColumns.GetVisibleColumn(index);
    // Over the edge of a column that may not be resized the state goes back to normal, so no
    // sizing starts there.
    if (c && !c->Resizeable()) state = TGridState::gsNormal;
  }
}

// An editor open in the current column is closed before the column goes. Afterwards the current
// column and the anchor are pulled back to the last column if they now lie beyond it.
void TVedavoGrid::DeleteColumn(int col) {
  if (col == Col() && EditorMode()) HideEditor();
  int cur = Col();
  TCustomGrid_ModifiedByVedavo::DeleteColumn(col);
  if (cur >= ColCount()) FCurrent.X = ColCount() - 1;
  FAnchor.X = std::min(FAnchor.X, ColCount() - 1);
}

// The base counts visible columns, while FColumns also holds hidden ones, so both positions are
// translated. When moving to the right, hidden columns directly behind the target are passed over
// as well: moving A onto B in A, B, hidden, C gives B, hidden, A, C.
void TVedavoGrid::ColumnMoved(int from, int to) {
  if (FInternalLayoutChanging) return;
  auto* moving = FColumns.GetVisibleColumn(from);
  auto* target = FColumns.GetVisibleColumn(to);
  if (!moving || !target) return;
  int dest = target->Index();
  if (to > from) {
    while (dest + 1 < FColumns.Count() && !FColumns.AllItems(dest + 1)->Visible()) ++dest;
  }
  FColumns.Move(moving->Index(), dest);
  RefreshCurrentCellInfo();
}

void TVedavoGrid::resizeEvent(QResizeEvent* e) {
  const int lw = (FOptions & (pvgFixedVertLine | pvgVertLine)) ? GridLineWidth() : 0;
  int extra = (!OutermostLinesAreVisible() && lw) ? lw : 0;
  int oldW = viewport()->width() + extra;
  TCustomGrid_ModifiedByVedavo::resizeEvent(e);
  int newW = viewport()->width() + extra;
  // With columns 500 wide in total, a change from 480 to 520 crosses the total and fits them
  // again, while one from 520 to 560 leaves them alone.
  int total = FColumns.TotalWidth();
  // Stretched only when the client width crosses the columns' total width.
  if ((total >= oldW && total < newW) || (oldW >= total && newW < total)) AdjustColumnWidths(nullptr);
  // If the current row has slipped below the last fully visible one, the grid scrolls just far
  // enough to show it; if it lies above the top row, it becomes the top row.
  if ((FOptions & pvgKeepCurrentVisible) && DataRowCount() > 0) {
    TGridDrawInfo info;
    CalcDrawInfo(info);
    if (Row() > info.Vert.LastFullVisibleCell) {
      TGridCoord m = CalcMaxTopLeft(FCurrent, info);
      SetTopRow(std::max(FixedRows(), m.Y));
    } else if (Row() < TopRow() && Row() >= FixedRows()) {
      SetTopRow(Row());
    }
    InvalidateRow(Row());
  }
}

void TVedavoGrid::showEvent(QShowEvent* e) {
  TCustomGrid_ModifiedByVedavo::showEvent(e);
  // Fitting reads whether the scroll bars are visible, and widgets inside a hidden parent are not,
  // so it is done again once the grid is on the screen.
  ColumnsFillClientWidth();
  UpdateScrollRange();
}

// =============================================================================================
// Selection

bool TVedavoGrid::IsRowType() const {
  return FSelectionType == TSelectionType::stOneRow || FSelectionType == TSelectionType::stMultRows;
}
bool TVedavoGrid::IsColType() const {
  return FSelectionType == TSelectionType::stOneCol || FSelectionType == TSelectionType::stMultCols;
}
bool TVedavoGrid::IsMultiType() const {
  return FSelectionType == TSelectionType::stMultRows || FSelectionType == TSelectionType::stMultCols;
}

void TVedavoGrid::SelectionListChanged(TIntervalsList* l) {
  if (OnSelectionListChanged) OnSelectionListChanged(l);
  InvalidateGrid();
}

void TVedavoGrid::DoSelectionChanged() {
  if (FLoading || FDestroying) return;
  // The event is raised for row selection types only, and only while there is data.
  if (IsRowType() && OnSelectionChanged && DataRowCount() > 0) OnSelectionChanged(this);
}

// Going from one row to many rows, or from one column to many, keeps the selection. Other changes
// clear it and start from the current cell: row and column types add its number to the list, cell
// types pull the anchor to it.
void TVedavoGrid::SetSelectionType(TSelectionType t) {
  if (t == FSelectionType) return;
  TSelectionType old = FSelectionType;
  bool keep = (old == TSelectionType::stOneRow && t == TSelectionType::stMultRows) ||
              (old == TSelectionType::stOneCol && t == TSelectionType::stMultCols);
  if (!keep) FSelectionList.Clear();
  FSelectionType = t;
  if (IsRowType()) {
    if (old != TSelectionType::stOneRow && DataRow() >= 0) FSelectionList.Add(DataRow());
  } else if (IsColType()) {
    if (old != TSelectionType::stOneCol && Col() >= 0) FSelectionList.Add(Col());
  } else {
    TGridRect old2 = Selection();
    FAnchor = FCurrent;
    SelectionMoved(old2);
  }
  TVedavoGridOptions o = FOptions;
  // SetOptions returns early when nothing differs, so the stored options are replaced by their
  // complement first. That makes it map the base options afresh, including range selecting, and if
  // the fill option is on it also fits the columns again.
  FOptions = static_cast<TVedavoGridOptions>(~o);  // force re-mapping of the base options
  SetOptions(o);
  InvalidateGrid();
  DoSelectionChanged();
}

TGridRect TVedavoGrid::DataSelection() const {
  if (DataRowCount() == 0) return {-1, -1, -1, -1};
  TGridRect s = Selection();
  s.Top -= HeaderRowCount();
  s.Bottom -= HeaderRowCount();
  return s;
}

// Takes data row numbers and adds the header rows. Setting the rectangle that is already selected
// raises no event, and without data the call is ignored.
void TVedavoGrid::SetDataSelection(const TGridRect& r) {
  if (DataRowCount() == 0) return;
  TGridRect g{r.Left, r.Top + HeaderRowCount(), r.Right, r.Bottom + HeaderRowCount()};
  if (g == Selection()) return;
  SetSelection(g);
  DoSelectionChanged();
}

// Cell types answer from the rectangle of the base, row and column types from FSelectionList,
// where only the row or only the column number counts.
bool TVedavoGrid::Selected(int col, int dataRow) const {
  if (!IsMediatorReady()) return false;
  switch (FSelectionType) {
    case TSelectionType::stOneCell:
    case TSelectionType::stRectangle: {
      TGridRect s = DataSelection();
      return PointInGridRect(col, dataRow, s);
    }
    default: break;
  }
  const bool rows = IsRowType();
  const int n = rows ? dataRow : col;
  // While the mouse sweeps, the list is not changed yet, so the numbers between press and mouse
  // answer as the pressed one does. With a press on row 2 and the mouse on row 5, rows 3, 4 and 5
  // show the state of row 2. MouseUp writes the same range into the list.
  if (IsMultiType() && FLastMouseMoveCell.Y != -1 && FMouseDownCell.Y >= 0) {
    int anchor = rows ? FMouseDownCell.Y - HeaderRowCount() : FMouseDownCell.X;
    int reached = rows ? FLastMouseMoveCell.Y - HeaderRowCount() : FLastMouseMoveCell.X;
    if ((reached > anchor && n > anchor && n <= reached) || (reached < anchor && n < anchor && n >= reached))
      return FSelectionList.IsIncluded(anchor);
  }
  return FSelectionList.IsIncluded(n);
}

long long TVedavoGrid::CountSelected() const {
  if (FSelectionType == TSelectionType::stRectangle) {
    TGridRect s = DataSelection();
    // Both ends count, so columns 1 to 3 and rows 2 to 5 make 12 cells. The widening to long long
    // comes before the multiplication, so a large product does not overflow int.
    return static_cast<long long>(s.Right - s.Left + 1) * (s.Bottom - s.Top + 1);
  }
  if (IsMultiType()) return FSelectionList.NumbersCount();
  return 1;
}

int TVedavoGrid::FirstSelected() const {
  if (!IsRowType() && !IsColType()) throw EVedavoGridError("Invalid Selection Type");
  return FSelectionList.FirstNumber();
}

int TVedavoGrid::LastSelected() const {
  if (!IsRowType() && !IsColType()) throw EVedavoGridError("Invalid Selection Type");
  return FSelectionList.LastNumber();
}

// Walks the selection upwards and gives -1 at the end. The position from Search counts interval
// bounds, two per interval, so half of it is the interval. With 2 to 4 and 8 to 9 selected, 3
// leads to 4, 4 to 8 and 9 to -1. Asking from a number that is not selected raises an exception.
int TVedavoGrid::NextSelected(int n) const {
  if (!IsMultiType()) throw EVedavoGridError("Invalid Selection Type");
  int i;
  if (!FSelectionList.Search(n, i)) throw EVedavoGridError("Column or row is not selected");
  int k = i / 2;
  if (n < FSelectionList.Intervals(k, TIntervalBound::ibEnd)) return n + 1;
  if (k + 1 < FSelectionList.IntervalsCount()) return FSelectionList.Intervals(k + 1, TIntervalBound::ibBegin);
  return -1;
}

// The mirror of NextSelected: with 2 to 4 and 8 to 9 selected, 8 leads to 4 and 2 leads to -1.
int TVedavoGrid::PrevSelected(int n) const {
  if (!IsMultiType()) throw EVedavoGridError("Invalid Selection Type");
  int i;
  if (!FSelectionList.Search(n, i)) throw EVedavoGridError("Column or row is not selected");
  int k = i / 2;
  if (n > FSelectionList.Intervals(k, TIntervalBound::ibBegin)) return n - 1;
  if (k > 0) return FSelectionList.Intervals(k - 1, TIntervalBound::ibEnd);
  return -1;
}

// A selection type without rows is a caller's error and raises an exception, whereas a missing
// mediator only makes the call do nothing.
void TVedavoGrid::SelectDataRow(int dataRow, bool selected) {
  if (!IsRowType()) throw EVedavoGridError("Invalid Selection Type");
  if (!IsMediatorReady()) return;
  SelectColOrDataRow(dataRow, selected);
}

void TVedavoGrid::SelectCol(int col, bool selected) {
  if (!IsColType()) throw EVedavoGridError("Invalid Selection Type");
  SelectColOrDataRow(col, selected);
}

void TVedavoGrid::SelectColOrDataRow(int n, bool selected) {
  if (!IsRowType() && !IsColType()) return;
  bool changed;
  if (selected) {
    bool cleared = false;
    // Single types drop the old selection before the new number is checked. Selecting a number out
    // of range therefore empties the selection, and that is reported as a change if anything was
    // selected.
    if (FSelectionType == TSelectionType::stOneRow || FSelectionType == TSelectionType::stOneCol) {
      cleared = FSelectionList.IntervalsCount() > 0;
      if (cleared) FSelectionList.Clear();
    }
    bool valid = IsRowType() ? (n >= 0 && n < DataRowCount()) : (n >= FixedCols() && n < FColumns.VisibleCount());
    if (valid) {
      changed = !FSelectionList.IsIncluded(n);
      FSelectionList.Add(n);
    } else {
      changed = cleared;
    }
  } else {
    changed = FSelectionList.IsIncluded(n);
    FSelectionList.Delete(n);
  }
  if (changed) DoSelectionChanged();
}

void TVedavoGrid::SelectAll() {
  if (!IsMediatorReady()) return;
  if (FSelectionType == TSelectionType::stRectangle) {
    FSelectionList.Clear();
    SetDataSelection({FixedCols(), 0, ColCount() - FixedCols() - 1, DataRowCount() - 1});
  } else if (FSelectionType == TSelectionType::stMultRows) {
    FSelectionList.Clear();
    FSelectionList.AddInterval(0, DataRowCount() - 1);
  } else if (FSelectionType == TSelectionType::stMultCols) {
    FSelectionList.Clear();
    FSelectionList.AddInterval(FixedCols(), ColCount() - FixedCols() - 1);
  } else {
    return;
  }
  DoSelectionChanged();
}

void TVedavoGrid::ClearSelection() {
  if (!IsMultiType()) return;
  FSelectionList.Clear();
  DoSelectionChanged();
}

// Appends to the list without clearing it, in ascending row order. The intervals are limited to
// the rows shown now, so numbers left over from a longer list are skipped. Types other than row
// types raise an exception.
void TVedavoGrid::GetSelectedRowsData(std::vector<TRowData>* list) const {
  if (!IsRowType()) throw EVedavoGridError("Invalid Selection Type");
  if (!list || !IsMediatorReady()) return;
  for (int k = 0; k < FSelectionList.IntervalsCount(); ++k) {
    int b = FSelectionList.Intervals(k, TIntervalBound::ibBegin);
    int e = FSelectionList.Intervals(k, TIntervalBound::ibEnd);
    for (int n = std::max(0, b); n <= e && n < static_cast<int>(FExpandedRowsList.size()); ++n)
      list->push_back(FExpandedRowsList[n]->Data());
  }
}

void TVedavoGrid::SetSelectedRowsData(const std::vector<TRowData>* list, bool forceEvent) {
  if (!IsRowType()) throw EVedavoGridError("Invalid Selection Type");
  if (!list || !IsMediatorReady()) return;
  // The event is raised when some of the given data is not shown, so that the caller learns that
  // the selection differs from the one asked for, or when the caller forces it.
  if (RestoreSelectedRowsData(*list) || forceEvent) DoSelectionChanged();
}

// Translates row data into current row numbers and replaces the selection with them. True means
// that at least one item was not found. It raises no selection event itself, so a reload can use
// it without reporting a user's change.
bool TVedavoGrid::RestoreSelectedRowsData(const std::vector<TRowData>& data) {
  const std::vector<TRowData>* list = &data;
  bool force = false;
  std::vector<int> rows;
  rows.reserve(list->size());
  for (TRowData d : *list) {
    int dr = FindDataRow(d);
    if (dr < 0) {
      force = true;
      continue;
    }
    rows.push_back(dr);
  }
  // A single-row type keeps the last item of the given list, so this has to come before sorting:
  // data at rows 7 and 2, in that sequence, selects row 2. Sorting is needed because AssignSorted
  // expects ascending numbers.
  if (FSelectionType == TSelectionType::stOneRow && !rows.empty()) rows = {rows.back()};
  std::sort(rows.begin(), rows.end());
  FSelectionList.AssignSorted(rows);
  InvalidateGrid();
  return force;
}

void TVedavoGrid::SetSelectionAndCurrentCell(int col, int dataRow) {
  if (!IsMediatorReady() || col < 0 || col >= ColCount() || dataRow < 0 || dataRow >= DataRowCount()) return;
  FocusCell(col, DataRowToGridRow(dataRow), true);
  // The cell also becomes the anchor, so a later Shift key or Shift click extends from here and
  // not from an older press.
  FMouseDownCell = FCurrent;
  if (IsRowType()) {
    FSelectionList.AssignSorted({dataRow});
  } else if (IsColType()) {
    FSelectionList.AssignSorted({col});
  } else {
    SetSelection({col, DataRowToGridRow(dataRow), col, DataRowToGridRow(dataRow)});
  }
  DoSelectionChanged();
}

// Both ends belong to the range and may come in either order. Deselecting goes number by number
// and passes over those that are not selected.
void TVedavoGrid::SetRange(int from, int to, bool value) {
  if (from > to) std::swap(from, to);
  if (value) {
    FSelectionList.AddInterval(from, to);
  } else {
    for (int n = from; n <= to; ++n)
      if (FSelectionList.IsIncluded(n)) FSelectionList.Delete(n);
  }
}

// =============================================================================================
// Sorting, quick search and export

void TVedavoGrid::RebuildSortingList() {
  FSortingColumnsList.SetCapacity(0);
  FSortingColumnsList.SetCapacity(FColumns.Count());
  for (int i = 0; i < FColumns.Count(); ++i) FSortingColumnsList.Add(FColumns.AllItems(i));
}

// Equal data answers 0 without asking the mediator. The pivot of the quick sort is thus equal to
// itself whatever the mediator would say.
int TVedavoGrid::CompareRowObjects(TVedavoGridRow* a, TVedavoGridRow* b) {
  if (a->Data() == b->Data()) return 0;
  return MediatorCompareRows(a->Data(), b->Data());
}

// Sorts the children from l to r in place. The pivot is held as a pointer to the row object;
// swapping moves only the owning pointers, so it stays valid when its slot changes. The left part
// is sorted by recursion and the right part by the outer loop. Rows that compare as equal may end
// up in another sequence than before.
void TVedavoGrid::ChildrenQuickSort(TVedavoGridRow* node, int l, int r) {
  auto& ch = node->FChildren;
  int i, j;
  do {
    i = l;
    j = r;
    TVedavoGridRow* p = ch[(l + r) / 2].get();
    do {
      while (CompareRowObjects(ch[i].get(), p) < 0) ++i;
      while (CompareRowObjects(ch[j].get(), p) > 0) --j;
      if (i <= j) {
        // Equal rows are not swapped, and the tree counts as changed only when two rows really
        // trade places.
        if (i < j && CompareRowObjects(ch[i].get(), ch[j].get()) != 0) {
          std::swap(ch[i], ch[j]);
          FRowsTreeChanged = true;
        }
        ++i;
        --j;
      }
    } while (i <= j);
    if (l < j) ChildrenQuickSort(node, l, j);
    l = i;
  } while (i < r);
}

// Collapsed nodes are passed over together with everything below them; ExpandRow sorts such a node
// when it is opened.
void TVedavoGrid::SortNode(TVedavoGridRow* node) {
  if (!IsMediatorReady() || !(node->State & rsChildrenLoaded) || !(node->State & rsExpanded)) return;
  if (node->ChildrenCount() > 1) ChildrenQuickSort(node, 0, node->ChildrenCount() - 1);
  for (auto& c : node->FChildren) SortNode(c.get());
}

// Sorts the expanded part of the tree and rebuilds the flat list. Row numbers lose their meaning
// on the way, so the selection and the current row are read as data first and found again at the
// end.
void TVedavoGrid::SortInternal() {
  RebuildSortingList();
  std::vector<TRowData> selected;
  if (IsRowType() && FSelectionList.IntervalsCount() > 0) GetSelectedRowsData(&selected);
  TRowData current = GetRowData(DataRow());
  // The list is emptied before sorting, so that a lookup by row number made while rows are
  // compared finds nothing instead of a row at an outdated place.
  for (auto* r : FExpandedRowsList) r->GridIndex = -1;
  FExpandedRowsList.clear();
  InvalidateIndex();
  SortNode(FRoot.get());
  UpdateExpandedList();
  int dr = FindDataRow(current);
  if (dr >= 0 && dr < RowCount() - HeaderRowCount()) MoveCurrent(Col(), DataRowToGridRow(dr), true, false);
  if (!selected.empty()) RestoreSelectedRowsData(selected);
  ResetQuickSearchColumn();
}

void TVedavoGrid::Sort() {
  if (!IsMediatorReady()) return;
  if (FRoot->ChildrenCount() > 0) {
    ++FReplaceRowDataLock;
    struct U {
      int& l;
      ~U() { --l; }
    } u{FReplaceRowDataLock};
    // SortNode skips nodes that lack either of these flags, so the root must have both or nothing
    // would be sorted.
    FRoot->State |= rsExpanded | rsChildrenLoaded;
    SortInternal();
  }
  // Set even when there are no rows yet, so that rows loaded later by UpdateRowCount are sorted as
  // they arrive.
  FIsSorted = true;
  InvalidateGrid();
}

void TVedavoGrid::HeaderClick(TVedavoGridColumn* c) {
  if (!IsMediatorReady() || !c->Sortable()) return;
  // A click on another column makes it the first sort column in its default direction and moves
  // those before it one place back. A click on the first one again only turns its direction. With
  // A at 0, B at 1 and C unsorted among three columns, clicking C gives it 3 for a moment, moves A
  // to 1 and B to 2, and then sets C to 0.
  if (!FIsSorted || c->SortOrder != 0) {
    if (c->SortOrder < 0) c->SortOrder = FColumns.Count();
    int limit = c->SortOrder;
    for (int i = 0; i < FColumns.Count(); ++i) {
      auto* o = FColumns.AllItems(i);
      if (o != c && o->SortOrder >= 0 && o->SortOrder < limit) ++o->SortOrder;
    }
    c->SortOrder = 0;
    c->SortDescending = c->DefSortDescending;
  } else {
    c->SortDescending = !c->SortDescending;
  }
  // Orders past the column count (a column that had none) are closed up into a gap-free run.
  std::vector<TVedavoGridColumn*> sorted;
  for (int i = 0; i < FColumns.Count(); ++i)
    if (FColumns.AllItems(i)->SortOrder >= 0) sorted.push_back(FColumns.AllItems(i));
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](auto* a, auto* b) { return a->SortOrder < b->SortOrder; });
  for (size_t i = 0; i < sorted.size(); ++i) sorted[i]->SortOrder = static_cast<int>(i);
  Sort();
}

// Quick search follows the first sort column. When that column changes, the typed text is dropped,
// as it was matched against other values.
void TVedavoGrid::ResetQuickSearchColumn() {
  if (!FQuickSearchMode || FSortingColumnsList.Count() == 0) return;
  const TSortingColumnInfo* e = FSortingColumnsList.Items(0);
  TVedavoGridColumn* c = e ? FColumns.FindByTag(e->ColTag) : nullptr;
  if (c != FQuickSearchColumn) {
    FQuickSearchColumn = c;
    FQuickSearchText.clear();
  }
}

namespace {
// Only the letters a to z are folded; other characters, accented letters among them, have to match
// exactly.
QString UpperAZ(const QString& s) {
  QString r = s;
  for (QChar& c : r)
    if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 32);
  return r;
}
}  // namespace

void TVedavoGrid::KeyPress(QChar& key) {
  ushort u = key.unicode();
  bool qs = FQuickSearchMode && ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'z'));
  if (!qs) {
    TCustomGrid_ModifiedByVedavo::KeyPress(key);
    return;
  }
  // Without a column to search the key is blanked and not passed on, so it does not start editing
  // either.
  if (!FQuickSearchColumn) {
    key = QChar();
    return;
  }
  QDateTime now = Now();
  QString k = UpperAZ(QString(key));
  // Keys typed within the timeout extend the search text, and a longer pause starts a new one.
  if (!FQuickSearchLastKeyPressTime.isValid() ||
      FQuickSearchLastKeyPressTime.msecsTo(now) >= FQuickSearchDelayTimeout)
    FQuickSearchText = k;
  else
    FQuickSearchText += k;
  FQuickSearchLastKeyPressTime = now;
  const int n = DataRowCount();
  const int cur = std::max(0, DataRow());
  const int tag = FQuickSearchColumn->Tag();
  // The search begins at the current row itself, so a longer text can stay on the row already
  // found, and it wraps at the end: with 5 rows and row 3 current it tries 3, 4, 0, 1, 2. If
  // nothing matches, the current cell stays.
  for (int step = 0; step < n; ++step) {
    int dr = (cur + step) % n;
    QString v = UpperAZ(VariantToText(MediatorGetCellValue(tag, GetRowData(dr), TGetCellValuePurpose::gvForDisplay)));
    if (v.startsWith(FQuickSearchText)) {
      SetSelectionAndCurrentCell(Col(), dr);
      break;
    }
  }
  TCustomGrid_ModifiedByVedavo::KeyPress(key);
}

bool TVedavoGrid::ExportData(IStringTableExport* dest, TVedavoGridExportDataOptions options) {
  return ExportData(dest, options, {});
}

// Writes the visible columns, less those with a tag in skipTags, to dest. False is returned only
// when no mediator is ready; any step that dest refuses raises an exception with its own code, and
// EndExport is then not called.
bool TVedavoGrid::ExportData(IStringTableExport* dest, TVedavoGridExportDataOptions options,
                             const std::vector<int>& skipTags) {
  if (!IsMediatorReady()) return false;
  std::vector<TVedavoGridColumn*> cols;
  for (auto* c : FColumns.Visible())
    if (std::find(skipTags.begin(), skipTags.end(), c->Tag()) == skipTags.end()) cols.push_back(c);
  if (cols.empty()) throw EVedavoGridDataExportError(TDataExportError::deNoColsToExport);
  auto check = [](bool ok, TDataExportError code) {
    if (!ok) throw EVedavoGridDataExportError(code);
  };
  check(dest->BeginExport(), TDataExportError::deBeginExportFailed);
  QStringList ids;
  for (auto* c : cols) ids << c->PersistentTag;
  check(dest->SetColumnIDs(ids), TDataExportError::deSetColumnsFailed);
  if (options & pvedIncludeHeader) {
    TTableRowInfo h{TTableRowType::rtHeader, nullptr};
    check(dest->BeginRow(h), TDataExportError::deBeginRowFailed);
    for (auto* c : cols) check(dest->SetValue(h, c->PersistentTag, c->HeaderCaption()), TDataExportError::deSetValueFailed);
    check(dest->EndRow(h), TDataExportError::deEndRowFailed);
  }
  {
    // The row data is copied into a local list, so replacing data is locked until the rows are
    // written. The guard frees the lock when a step raises.
    ++FReplaceRowDataLock;
    struct U {
      int& l;
      ~U() { --l; }
    } u{FReplaceRowDataLock};
    std::vector<TRowData> rows;
    // Exporting the selection needs a row selection type, as GetSelectedRowsData raises for
    // others. Otherwise the rows shown now are written, without those under collapsed nodes.
    if (options & pvedSelectionOnly) {
      GetSelectedRowsData(&rows);
    } else {
      rows.reserve(FExpandedRowsList.size());
      for (auto* r : FExpandedRowsList) rows.push_back(r->Data());
    }
    for (TRowData d : rows) {
      TTableRowInfo ri{TTableRowType::rtData, d};
      check(dest->BeginRow(ri), TDataExportError::deBeginRowFailed);
      for (auto* c : cols)
        check(dest->SetValue(ri, c->PersistentTag,
                             VariantToText(MediatorGetCellValue(c->Tag(), d, TGetCellValuePurpose::gvForExport))),
              TDataExportError::deSetValueFailed);
      check(dest->EndRow(ri), TDataExportError::deEndRowFailed);
    }
  }
  check(dest->EndExport(), TDataExportError::deEndExportFailed);
  return true;
}

// =============================================================================================
// Editing flow

TVedavoGridInCellEditorClass TVedavoGrid::GetEditorClass(TEditType t) {
  TVedavoGridInCellEditorClass cls = nullptr;
  switch (t) {
    case TEditType::etCustom: cls = &CreateInCellEditor<TVedavoGridInCellCustomControl>; break;
    case TEditType::etCustomEdit: cls = &CreateInCellEditor<TVedavoGridInCellEdit>; break;
    case TEditType::etComboBox: cls = &CreateInCellEditor<TVedavoGridInCellComboBox>; break;
    case TEditType::etCheckBox: cls = &CreateInCellEditor<TVedavoGridInCellCheckBox>; break;
    case TEditType::etSpinEdit: cls = &CreateInCellEditor<TVedavoGridInCellSpinEdit>; break;
    case TEditType::etVelmSpinEdit: cls = &CreateInCellEditor<TVedavoGridInCellVelmSpinEdit>; break;
    case TEditType::etMemo: cls = &CreateInCellEditor<TVedavoGridInCellMemo>; break;
    case TEditType::etDialog: cls = &CreateInCellEditor<TVedavoGridInCellDialog>; break;
    default: break;
  }
  // The mediator has the last word: it can exchange the class or supply one for a type not handled
  // above. The result may be null, and callers have to test it.
  if (FMediator) FMediator->ChangeEditorClass(this, t, cls);
  return cls;
}

// Forgets the current cell without storing anything. Only the temporary editor is destroyed, since
// the grid owns it; an editor belonging to a column is merely no longer pointed to. The impossible
// last position makes the next UpdateCurCellInfo look everything up again.
void TVedavoGrid::ClearEditorCache() {
  if (FCurCellEditor) {
    if (FTempEditor.get() == FCurCellEditor) FTempEditor.reset();
    FCurCellEditor = nullptr;
  }
  FTempEditor.reset();
  FCurDataCell = {};
  FCurCellEditType = TEditType::etNone;
  FLastCurrent = {-1, -1};
}

// Runs on each move of the current cell and prepares its editor without opening it. The last
// position handled is kept in FLastCurrent, so repeated calls for the same cell cost nothing.
void TVedavoGrid::UpdateCurCellInfo() {
  if (FCurrent == FLastCurrent || !IsMediatorReady()) return;
  // The open editor is closed first, while FCurDataCell still describes the cell being left, so
  // that the value goes to the right row and column.
  HideEditor();
  if (FCurCellEditor) {
    FCurCellEditor->CellUnselected(FLastCurrent.X, GridRowToDataRow(FLastCurrent.Y));
    if (FCurCellEditor->IsTemporary) FTempEditor.reset();
    FCurCellEditor = nullptr;
  }
  if (FDestroying) return;
  FLastCurrent = FCurrent;
  TVedavoGridDataCell cell;
  if (!GetColAndRowData(Col(), DataRow(), cell) || !cell.Column || !cell.Row) {
    FCurDataCell = {};
    FCurCellEditType = TEditType::etNone;
    return;
  }
  FCurDataCell = cell;
  TEditType t = cell.Column->EditType();
  // The mediator may choose another edit type for this one cell. If the type is still the column's
  // own, the column's shared editor is used; otherwise a temporary one is made, which lives until
  // the current cell changes.
  FMediator->SetCellEditType(this, cell.Column->Tag(), cell.Row->Data(), t);
  FCurCellEditType = t;
  if (t == TEditType::etNone || t == TEditType::etDefaultEdit) return;
  if (t == cell.Column->EditType()) {
    FCurCellEditor = cell.Column->Editor();
  } else {
    auto cls = GetEditorClass(t);
    if (!cls) return;
    FTempEditor.reset(cls(this));
    FTempEditor->IsTemporary = true;
    FCurCellEditor = FTempEditor.get();
  }
  if (FCurCellEditor) FCurCellEditor->CellSelected(Col(), DataRow());
}

// For the case that the position is the same but the row behind it may be another: resetting the
// last position defeats the early return of UpdateCurCellInfo.
void TVedavoGrid::RefreshCurrentCellInfo() {
  FLastCurrent = {-1, -1};
  if (!IsMediatorReady()) {
    FCurDataCell = {};
    return;
  }
  UpdateCurCellInfo();
}

void TVedavoGrid::Initialize() {
  FLastCurrent = {-1, -1};
  // This flag rests at true. UpdateEdit and HideEdit do nothing unless ShowEditor or HideEditor
  // has lowered it for the length of its own call, so the base can not open or close an editor on
  // its own.
  FIgnoreShowHideEditor = true;
  TCustomGrid_ModifiedByVedavo::Initialize();
  UpdateCurCellInfo();
}

// Header rows are refused, and a handler may refuse any data cell. Without data only the blank row
// directly below the header is accepted, so that the current cell has a place to be.
bool TVedavoGrid::SelectCell(int col, int row) {
  if (FLoading || FDestroying) return true;
  if (!IsMediatorReady()) return false;
  int dr = GridRowToDataRow(row);
  TVedavoGridDataCell cell;
  if (row >= HeaderRowCount() && GetColAndRowData(col, dr, cell)) {
    bool can = true;
    if (OnCanChangeCurrentCell && cell.Column) OnCanChangeCurrentCell(this, cell.Column->Tag(), cell.Row->Data(), can);
    return can;
  }
  return DataRowCount() == 0 && row == HeaderRowCount();
}

bool TVedavoGrid::CanEditShow() {
  return TCustomGrid_ModifiedByVedavo::CanEditShow() && FCurCellEditType != TEditType::etNone;
}

void TVedavoGrid::ShowEditor() {
  if (FDontShowEditor || DataRowCount() == 0 || !(FOptions & pvgEditing)) return;
  if (FCurCellEditType == TEditType::etNone) return;
  // OnStartEdit is asked only when no editor is open yet, so a repeated call does not ask again.
  // The handler can forbid editing.
  if (!EditorMode()) {
    bool allow = true;
    TRowData rd = CurrentRowData();
    if (OnStartEdit && rd && FCurDataCell.Column) OnStartEdit(this, FCurDataCell.Column->Tag(), rd, allow);
    if (!allow) return;
  }
  FIgnoreShowHideEditor = false;
  struct R {
    bool& f;
    ~R() { f = true; }
  } r{FIgnoreShowHideEditor};
  FEditorMode = true;
  try {
    UpdateEdit();
  } catch (...) {
    // A value the editor cannot load leaves no editor open, so no later close stores anything.
    FEditorMode = false;
    FSaveEditChanges = false;
    throw;
  }
  // Check boxes and dialogs do their work within UpdateEdit and leave no control behind, so the
  // grid must not stay in editor mode for them.
  if (FCurCellEditType != TEditType::etDefaultEdit && !(FCurCellEditor && FCurCellEditor->IsControlEditor()))
    FEditorMode = false;
  WatchEditorFocus(EditorMode());
}

void TVedavoGrid::UpdateEdit() {
  if (FIgnoreShowHideEditor || FCurCellEditType == TEditType::etNone) return;
  if (FCurCellEditType == TEditType::etDefaultEdit) {
    // Closing stores the value by default; CancelEdit, a failed opening or a handler of OnEndEdit
    // can turn that off.
    FSaveEditChanges = true;
    TCustomGrid_ModifiedByVedavo::UpdateEdit();
  } else if (auto* ce = dynamic_cast<TVedavoGridInCellControlEditor*>(FCurCellEditor)) {
    FSaveEditChanges = true;
    ce->Show();
  } else if (auto* cb = dynamic_cast<TVedavoGridInCellCheckBox*>(FCurCellEditor)) {
    cb->DoEditing();
  } else if (auto* dl = dynamic_cast<TVedavoGridInCellDialog*>(FCurCellEditor)) {
    dl->DoEditing();
  }
}

void TVedavoGrid::ShowEditorChar(QChar ch) {
  if (DataRowCount() == 0 || FCurCellEditType == TEditType::etNone) return;
  if (FCurCellEditType == TEditType::etDefaultEdit) {
    if (EditorMode()) return;
    ShowEditor();
    SendCharToEditor(ch);
    return;
  }
  // The character opens the editor and is then its first input, so typing over a cell loses no
  // key. The editor itself decides which characters may start editing.
  if (!FCurCellEditor || FCurCellEditor->CharStartsEditing(ch)) {
    ShowEditor();
    if (FCurCellEditor) FCurCellEditor->ProcessChar(ch);
  }
}

// Closes the editor, storing the value only if FSaveEditChanges is still set. OnEndEdit comes
// first and gets the flag as it stands, so a handler can change the outcome while the control
// still exists.
void TVedavoGrid::HideEditor() {
  bool notify = false;
  if (EditorMode() && CurrentRowData()) {
    bool save = FSaveEditChanges;
    QWidget* control = nullptr;
    if (auto* ce = dynamic_cast<TVedavoGridInCellControlEditor*>(FCurCellEditor)) control = ce->CurrentControl();
    // The control is null for the default editor and for editors without one of their own.
    if (OnEndEdit) OnEndEdit(this, FCurDataCell.Column ? FCurDataCell.Column->Tag() : -1, CurrentRowData(), control, save);
    FSaveEditChanges = save;
    notify = save;
  }
  FIgnoreShowHideEditor = false;
  {
    struct R {
      bool& f;
      ~R() { f = true; }
    } r{FIgnoreShowHideEditor};
    TCustomGrid_ModifiedByVedavo::HideEditor();
  }
  WatchEditorFocus(EditorMode());
  // Raised last, when the editor is closed and the value has been handed over, so a handler that
  // reads the cell sees the finished state.
  if (notify && OnValueChanged) OnValueChanged(this);
}

void TVedavoGrid::HideEdit() {
  if (FIgnoreShowHideEditor || FCurCellEditType == TEditType::etNone) return;
  if (FCurCellEditType == TEditType::etDefaultEdit) {
    TCustomGrid_ModifiedByVedavo::HideEdit();
  } else if (auto* ce = dynamic_cast<TVedavoGridInCellControlEditor*>(FCurCellEditor)) {
    ce->Hide(FSaveEditChanges);
  }
}

void TVedavoGrid::UpdateText() {
  // The base's text is passed on only after the editor mode has ended and while saving is wanted,
  // not during typing.
  if (!EditorMode() && FSaveEditChanges) TCustomGrid_ModifiedByVedavo::UpdateText();
}

QString TVedavoGrid::GetEditText(int col, int row) {
  TVedavoGridDataCell cell;
  if (!GetColAndRowData(col, GridRowToDataRow(row), cell) || !cell.Column) return {};
  return VariantToText(MediatorGetCellValue(cell.Column->Tag(), cell.Row->Data(), TGetCellValuePurpose::gvForEdit));
}

void TVedavoGrid::SetEditText(int col, int row, const QString& text) {
  TVedavoGridDataCell cell;
  if (!GetColAndRowData(col, GridRowToDataRow(row), cell) || !cell.Column) return;
  MediatorSetCellValue(cell.Column->Tag(), cell.Row->Data(), QVariant(text));
}

void TVedavoGrid::CancelEdit() {
  if (!EditorMode()) return;
  // The flag has to be lowered before HideEditor, which reads it to decide between storing and
  // dropping.
  FSaveEditChanges = false;
  HideEditor();
}

void TVedavoGrid::TopLeftChanged() {
  if (FCurCellEditor) {
    FCurCellEditor->UpdateCellRect(Col(), DataRow());
    return;
  }
  TCustomGrid_ModifiedByVedavo::TopLeftChanged();
}

void TVedavoGrid::DoExit() {
  if (OnExit) OnExit(this);
}

// Does nothing if the column is hidden or the row is not shown; parents are not expanded to reach
// it.
void TVedavoGrid::GoToDataCell(int colTag, TRowData rowData, bool showEditor) {
  if (!IsMediatorReady()) return;
  auto* c = FColumns.FindByTag(colTag);
  if (!c || !c->Visible()) return;
  int dr = FindDataRow(rowData);
  if (dr < 0) return;
  GoToDataCellAt(c->VisibleIndex(), dr, showEditor);
}

void TVedavoGrid::GoToDataCellAt(int col, int dataRow, bool showEditor) {
  if (!IsMediatorReady()) return;
  MoveCurrent(col, DataRowToGridRow(dataRow), true, true);
  SetEditorMode(showEditor);
}

void TVedavoGrid::SelectionMoved(const TGridRect& oldSel) {
  TCustomGrid_ModifiedByVedavo::SelectionMoved(oldSel);
  // The cell information is renewed before the events, so handlers that ask for the current row or
  // column get the new one.
  UpdateCurCellInfo();
  // The base calls this for changes of the selection as well as of the current cell. Comparing
  // with the last reported position keeps the events to real moves.
  if (FCurrent == FLastNotifiedCurrent) return;
  FLastNotifiedCurrent = FCurrent;
  if (!FLoading && DataRowCount() > 0 && OnCurrentCellChanged) OnCurrentCellChanged(this);
  // Single types always have the current row or column selected. The list is replaced only when it
  // differs, which spares a needless change callback.
  if (FSelectionType == TSelectionType::stOneRow && DataRow() >= 0) {
    if (!(FSelectionList.IntervalsCount() == 1 && FSelectionList.IsIncluded(DataRow())))
      FSelectionList.AssignSorted({DataRow()});
  } else if (FSelectionType == TSelectionType::stOneCol) {
    if (!(FSelectionList.IntervalsCount() == 1 && FSelectionList.IsIncluded(Col())))
      FSelectionList.AssignSorted({Col()});
  }
  if (!FLoading) DoSelectionChanged();
  FCurCelChanged = true;
}

// =============================================================================================
// Keyboard and mouse

void TVedavoGrid::KeyDown(int& key, Qt::KeyboardModifiers shift) {
  const int oldCol = Col();
  const int oldRow = DataRow();
  // Cleared before the base handles the key and tested after it. If a handler rebuilt the tree
  // meanwhile, the old row number no longer fits the new rows, so the selection is left as the
  // reload set it.
  FRowsTreeChanged = false;
  TCustomGrid_ModifiedByVedavo::KeyDown(key, shift);
  if (FRowsTreeChanged) return;
  const bool rowType = IsRowType(), colType = IsColType();
  if (!((rowType && DataRow() != oldRow) || (colType && Col() != oldCol))) return;
  const bool extending =
      (shift & Qt::ShiftModifier) && (FSelectionType == TSelectionType::stRectangle || IsMultiType());
  if (!extending) FAnchor = FCurrent;
  const int oldPos = rowType ? oldRow : oldCol;
  const int newPos = rowType ? DataRow() : Col();
  const int anchor = rowType ? (FMouseDownCell.Y - HeaderRowCount()) : FMouseDownCell.X;
  if (!extending || FMouseDownCell.Y < 0) {
    FSelectionList.AssignSorted({newPos});
    FMouseDownCell = FCurrent;
  } else {
    // Shift with a key adds rows when moving away from the anchor and removes them when coming
    // back. With the anchor at 3, going from 5 to 7 adds 6 and 7, and returning from 7 to 5
    // removes them again.
    bool away = (anchor <= oldPos && oldPos < newPos) || (anchor >= oldPos && oldPos > newPos);
    if (away) {
      if (newPos > oldPos)
        FSelectionList.AddInterval(oldPos + 1, newPos);
      else
        FSelectionList.AddInterval(newPos, oldPos - 1);
    } else {
      if (newPos < oldPos)
        SetRange(newPos + 1, oldPos, false);
      else
        SetRange(oldPos, newPos - 1, false);
    }
  }
  FLastMouseMoveCell = {FCurrent.X, -1};
  DoSelectionChanged();
  InvalidateGrid();
}

// A point past the right or lower end counts as the last column or row, so a sweep can leave the
// cells. Points before the first cell keep their negative coordinate.
TGridCoord TVedavoGrid::ClampedCoord(int x, int y) {
  TGridDrawInfo info;
  CalcDrawInfo(info);
  TGridCoord c = CalcCoordFromPoint(x, y, info);
  if (c.X < 0 && x >= info.Horz.GridBoundary) c.X = ColCount() - 1;
  if (c.Y < 0 && y >= info.Vert.GridBoundary) c.Y = RowCount() - 1;
  return c;
}

// Compares x with the left edge that DrawDataCell recorded when it last painted the row. The width
// comes from the parent, exactly as in painting, so both must be changed together. Only the
// horizontal position within the cell is checked.
bool TVedavoGrid::ExpandButtonHit(const TGridCoord& cell, int x, TVedavoGridRow*& row) {
  row = nullptr;
  if (!FTreeSettings.OptionOn(pvtShowExpandButtons) || !IsCellInDataArea(cell.X, cell.Y)) return false;
  auto* col = FColumns.GetVisibleColumn(cell.X);
  if (!col || !col->ShowTree()) return false;
  auto* r = GetRow(GridRowToDataRow(cell.Y));
  if (!r || !r->CanExpand()) return false;
  int w = r->Parent ? r->Parent->ChildrenExpandButtonWidth : GetExpandButtonWidth();
  if (x >= r->ExpandButtonLeft && x <= r->ExpandButtonLeft + w) {
    row = r;
    return true;
  }
  return false;
}

// Settles what a press means: sizing, a header press, a data cell, a selection change or the start
// of a drag. Some effects wait for later events: dragging begins in MouseMove, and header clicks,
// expand buttons and a delayed selection are handled in MouseUp.
void TVedavoGrid::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
  if (EditorMode()) HideEditor();
  FCurCelChanged = false;
  FDragPending = false;
  const bool dbl = FDoubleClickPending;
  FDoubleClickPending = false;
  // Only a Shift press beyond the last row or column counts as a press on the last one.
  TGridCoord cell = (shift & Qt::ShiftModifier) ? ClampedCoord(x, y) : MouseCoord(x, y);
  bool sizing = Sizing(x, y);
  if (!sizing) {
    FPaintInfo.MouseInCol = -1;
    FPaintInfo.ColPressedIdx = -1;
    FPaintInfo.ColPressed = false;
    if (button == Qt::LeftButton && IsCellInHeaderArea(cell.X, cell.Y)) {
      FPaintInfo.ColPressedIdx = cell.X;
      FPaintInfo.ColPressed = true;
    }
  }
  if (FCell.X >= 0) InvalidateCell(FCell.X, FCell.Y);
  FCell = cell;
  FMouseDownPoint = QPoint(x, y);
  FMouseDownShiftState = shift;
  FMouseStillInClickArea = true;
  FDelaySelectionChange = false;
  if (dbl && button == Qt::LeftButton) {
    FDoubleClick = true;
    if (FGridStateOnLastLeftMouseUp == TGridState::gsColSizing && IsCellInHeaderArea(cell.X, cell.Y)) {
      // A double click on a sizing edge fits the column to its contents.
      TGridDrawInfo info;
      CalcDrawInfo(info);
      TGridState st;
      int idx, pos, ofs;
      TCustomGrid_ModifiedByVedavo::CalcSizingState(x, y, st, idx, pos, ofs, info);
      if (auto* c = FColumns.GetVisibleColumn(idx))
        c->CalculateWidth(c->HeaderAttributes()->AutoCalcWidth(), c->DataAttributes()->AutoCalcWidth());
      FDoubleClick = false;
      return;
    }
  }
  const bool shiftHeld = shift & Qt::ShiftModifier;
  const bool ctrl = shift & Qt::ControlModifier;
  const bool dataCell = !sizing && (button == Qt::LeftButton || button == Qt::RightButton) &&
                        IsCellInDataArea(cell.X, cell.Y) && cell.X >= FixedCols();
  if (!dataCell) {
    TCustomGrid_ModifiedByVedavo::MouseDown(button, shift, x, y);
    if (dbl) FDoubleClick = false;
    InvalidateGrid();
    return;
  }
  // A Shift press keeps the earlier press as the anchor, provided that it was on a data cell. Any
  // other press becomes the new anchor.
  if (!(shiftHeld && IsCellInDataArea(FMouseDownCell.X, FMouseDownCell.Y) && FMouseDownCell.X >= FixedCols()))
    FMouseDownCell = cell;
  FLastMouseMoveCell = cell;
  // A press with Shift or Ctrl is meant for selecting, so the base must not open the editor during
  // its own handling. The guard below lifts this again.
  FDontShowEditor = shiftHeld || ctrl;
  const TGridCoord before = FCurrent;
  {
    struct R {
      bool& f;
      ~R() { f = false; }
    } r{FDontShowEditor};
    // The modifiers are withheld from the base so that it only moves the current cell; extending
    // and toggling the selection is done below.
    TCustomGrid_ModifiedByVedavo::MouseDown(button, Qt::NoModifier, x, y);
  }
  if (EditorMode()) return;
  FDragPending = FDragMode == TDragMode::dmAutomatic && button == Qt::LeftButton && !dbl;
  // One click on a check-box cell toggles it.
  if (!(FCurrent == before) && FCurCellEditType == TEditType::etCheckBox && !(shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) &&
      (FOptions & pvgEditing) && button == Qt::LeftButton)
    ShowEditor();
  const bool rowType = IsRowType(), colType = IsColType();
  if (rowType || colType) {
    if (button == Qt::RightButton && !(FCurrent == cell)) MoveCurrent(cell.X, cell.Y, !shiftHeld, true);
    if (IsMultiType()) {
      const int n = rowType ? GridRowToDataRow(cell.Y) : cell.X;
      const int a = rowType ? GridRowToDataRow(FMouseDownCell.Y) : FMouseDownCell.X;
      const bool pressedSel = FSelectionList.IsIncluded(n);
      if (shiftHeld || ctrl || !pressedSel) {
        // Shift gives the range the state of its anchor, Ctrl turns the pressed row over and a
        // plain press selects it. The value is worked out before the list is cleared, since it
        // depends on what was selected until now.
        bool value = true;
        if (shiftHeld)
          value = FSelectionList.IsIncluded(a);
        else if (ctrl)
          value = !pressedSel;
        // The callback is set aside so that clearing and filling are reported together as one
        // change, after the list is complete.
        auto cb = std::move(FSelectionList.OnChange);
        if (!ctrl) FSelectionList.Clear();
        SetRange(a, n, value);
        FSelectionList.OnChange = std::move(cb);
        SelectionListChanged(&FSelectionList);
        DoSelectionChanged();
      } else if (button == Qt::LeftButton) {
        // A plain press on a row that is already selected changes nothing yet, as it may begin a
        // drag of all selected rows. If it turns out to be a click, MouseUp reduces the selection
        // to this row.
        FDelaySelectionChange = true;
      }
      if (shiftHeld) FAnchor = {FMouseDownCell.X, FMouseDownCell.Y};
    }
  } else if (FSelectionType == TSelectionType::stRectangle && shiftHeld) {
    // The rectangle is put up again from its anchor: first the current cell goes to the pressed
    // cell with the anchor, then to the new cell without it.
    if (!(FMouseDownCell == cell)) MoveCurrent(FMouseDownCell.X, FMouseDownCell.Y, true, false);
    MoveCurrent(cell.X, cell.Y, false, true);
    DoSelectionChanged();
  } else if (button == Qt::RightButton) {
    MoveCurrent(cell.X, cell.Y, true, true);
  }
  if (dbl && button == Qt::LeftButton && OnDblClickDataCell) {
    TVedavoGridDataCell dc;
    if (GetColAndRowData(cell.X, GridRowToDataRow(cell.Y), dc) && dc.Column)
      OnDblClickDataCell(this, dc.Column->Tag(), dc.Row->Data(), x, y);
  }
  FDoubleClick = false;
}

void TVedavoGrid::MouseMove(Qt::KeyboardModifiers shift, int x, int y) {
  TGridCoord cell = MouseCoord(x, y);
  if (FGridState == TGridState::gsNormal || FGridState == TGridState::gsSelecting) {
    FPaintInfo.MouseInCol = -1;
    // Only the cell left and the header cell entered are repainted, which is enough to move the
    // highlight.
    if (!(cell == FCell)) {
      if (FCell.X >= 0) InvalidateCell(FCell.X, FCell.Y);
      if (IsCellInHeaderArea(cell.X, cell.Y)) {
        FPaintInfo.MouseInCol = cell.X;
        InvalidateCell(cell.X, cell.Y);
      }
      FCell = cell;
    }
  }
  // A press on a data row drags it once the mouse has gone the start distance (also from the
  // current cell of an editing grid, where the press starts no selecting).
  if (FDragPending && !EditorMode()) {
    if ((QPoint(x, y) - FMouseDownPoint).manhattanLength() >= QApplication::startDragDistance()) StartAutoDrag();
    return;
  }
  if (FGridState != TGridState::gsSelecting) {
    TCustomGrid_ModifiedByVedavo::MouseMove(shift, x, y);
    return;
  }
  // Until the mouse leaves the pressed cell or the start distance, the movement counts as part of
  // a click, so a slight tremor does not begin a sweep.
  if (FMouseStillInClickArea) {
    const int d = QApplication::startDragDistance();
    if ((QPoint(x, y) - FMouseDownPoint).manhattanLength() > d || !(cell == FMouseDownCell && FMouseDownCell == ClampedCoord(FMouseDownPoint.x(), FMouseDownPoint.y())))
      FMouseStillInClickArea = false;
    else
      return;
  }
  if (EditorMode()) return;
  TGridCoord reached = ClampedCoord(x, y);
  if (!IsCellInDataArea(reached.X, reached.Y) || !IsCellInDataArea(FMouseDownCell.X, FMouseDownCell.Y)) return;
  reached.X = std::max(reached.X, FixedCols());
  reached.Y = std::max(reached.Y, HeaderRowCount());
  if (reached == FLastMouseMoveCell) return;
  // Multiple types and the rectangle leave the anchor at the press, so the selection grows; the
  // others take it along.
  bool keepAnchor = FSelectionType == TSelectionType::stRectangle || IsMultiType();
  MoveCurrent(reached.X, reached.Y, !keepAnchor, true);
  // FSelectionList is not changed during the sweep. Selected reads this position to show the
  // range, and MouseUp enters it in the list.
  FLastMouseMoveCell = reached;
  InvalidateGrid();
}

// Moves the current cell one step in each given direction and stops at the first and last data
// cell, never entering the header or the fixed columns.
void TVedavoGrid::TimedScroll(TGridScrollDirection dir) {
  TGridCoord c = FCurrent;
  if ((dir & sdLeft) && c.X > FixedCols()) --c.X;
  if ((dir & sdRight) && c.X < ColCount() - 1) ++c.X;
  if ((dir & sdUp) && c.Y > HeaderRowCount()) --c.Y;
  if ((dir & sdDown) && c.Y < RowCount() - 1) ++c.Y;
  if (c == FCurrent) return;
  bool keepAnchor = FSelectionType == TSelectionType::stRectangle || IsMultiType();
  MoveCurrent(c.X, c.Y, !keepAnchor, true);
  FLastMouseMoveCell = c;
}

void TVedavoGrid::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
  if (button == Qt::LeftButton) FDragPending = false;
  const bool wasHeaderPressed = FPaintInfo.ColPressedIdx >= 0;
  // This guard runs on each way out, so no path can leave a header looking pressed. Setting the Y
  // of the last mouse cell to -1 ends the sweep that Selected shows.
  struct End {
    TVedavoGrid* g;
    bool repaint;
    ~End() {
      g->FPaintInfo.ColPressedIdx = -1;
      g->FPaintInfo.ColPressed = false;
      g->FPaintInfo.ColSizing = g->FPaintInfo.ColMoving = false;
      g->FCell = {-1, -1};
      g->FLastMouseMoveCell.Y = -1;
      if (repaint) g->InvalidateGrid();
    }
  } end{this, wasHeaderPressed};
  if (button != Qt::LeftButton || EditorMode()) {
    TCustomGrid_ModifiedByVedavo::MouseUp(button, shift, x, y);
    return;
  }
  const TGridState stateBefore = GridState();
  // Kept for a double click: MouseDown fits the column to its contents only if the release before
  // it ended a column sizing.
  FGridStateOnLastLeftMouseUp = stateBefore;
  TGridCoord cell = MouseCoord(x, y);
  const bool inClick = (QPoint(x, y) - FMouseDownPoint).manhattanLength() <= QApplication::startDragDistance();
  // A header click counts only if press and release are on the same header cell and the mouse
  // hardly moved.
  if (stateBefore == TGridState::gsNormal && wasHeaderPressed && IsCellInHeaderArea(cell.X, cell.Y) &&
      cell.X == FPaintInfo.ColPressedIdx && inClick) {
    TCustomGrid_ModifiedByVedavo::MouseUp(button, shift, x, y);
    auto* c = FColumns.GetVisibleColumn(cell.X);
    if (c) {
      if (OnClickHeader) OnClickHeader(this, c->Tag(), QPoint(x, y));
      if (FHeaderClickable) HeaderClick(c);
    }
    return;
  }
  // The press was on a selected row and no drag or sweep followed, so now the selection shrinks to
  // that row or column.
  if (FDelaySelectionChange && FMouseStillInClickArea && IsMultiType()) {
    FDelaySelectionChange = false;
    TCustomGrid_ModifiedByVedavo::MouseUp(button, Qt::NoModifier, x, y);
    int n = IsRowType() ? GridRowToDataRow(FMouseDownCell.Y) : FMouseDownCell.X;
    FSelectionList.AssignSorted({n});
    DoSelectionChanged();
    return;
  }
  FDelaySelectionChange = false;
  TGridCoord rc = ClampedCoord(x, y);
  const bool bothData = IsCellInDataArea(rc.X, rc.Y) && IsCellInDataArea(FMouseDownCell.X, FMouseDownCell.Y);
  const bool differ = (FSelectionType == TSelectionType::stMultRows && rc.Y != FMouseDownCell.Y) ||
                      (FSelectionType == TSelectionType::stMultCols && rc.X != FMouseDownCell.X);
  // Enters the sweep into the list. The pressed row already has its state, so the range starts
  // next to it: a press on row 2 and a release on row 5 give rows 3 to 5 the state of row 2. The
  // listeners hear of it once.
  if (bothData && differ && stateBefore == TGridState::gsSelecting) {
    TCustomGrid_ModifiedByVedavo::MouseUp(button, Qt::NoModifier, x, y);
    const bool rows = IsRowType();
    int a = rows ? GridRowToDataRow(FMouseDownCell.Y) : FMouseDownCell.X;
    int n = rows ? GridRowToDataRow(rc.Y) : rc.X;
    bool v = FSelectionList.IsIncluded(a);
    auto cb = std::move(FSelectionList.OnChange);
    if (n > a)
      SetRange(a + 1, n, v);
    else if (n < a)
      SetRange(n, a - 1, v);
    FSelectionList.OnChange = std::move(cb);
    SelectionListChanged(&FSelectionList);
    DoSelectionChanged();
    return;
  }
  TVedavoGridRow* row = nullptr;
  // Press and release have to hit the same cell; otherwise a sweep ending on an expand button
  // would open or close that row.
  TGridCoord pressCell = MouseCoord(FMouseDownPoint.x(), FMouseDownPoint.y());
  if (inClick && cell == pressCell && ExpandButtonHit(cell, x, row)) {
    TCustomGrid_ModifiedByVedavo::MouseUp(button, shift, x, y);
    if (row->Expanded())
      CollapseRow(row);
    else
      ExpandRow(row);
    InvalidateGrid();
    return;
  }
  TCustomGrid_ModifiedByVedavo::MouseUp(button, shift, x, y);
}

// Keeps at most one connection to the application's focus signal, and only while an editor is
// open. The stored handle tells whether it exists and is emptied on disconnecting, so calls may
// repeat.
void TVedavoGrid::WatchEditorFocus(bool on) {
  if (on == bool(FFocusWatch)) return;
  if (on)
    FFocusWatch = connect(qApp, &QApplication::focusChanged, this, &TVedavoGrid::EditorFocusChanged);
  else
    disconnect(std::exchange(FFocusWatch, {}));
}

// The open editor stores its value as Enter would when the focus leaves it for another control of
// the same window; the grid itself, the editor's own parts, popups and other windows do not count.
void TVedavoGrid::EditorFocusChanged(QWidget* old, QWidget* now) {
  if (!old || !now || !EditorMode() || FDestroying) return;
  QWidget* control = nullptr;
  if (FCurCellEditType == TEditType::etDefaultEdit)
    control = FInplaceEdit;
  else if (auto* ce = dynamic_cast<TVedavoGridInCellControlEditor*>(FCurCellEditor))
    control = ce->CurrentControl();
  // Only a focus change that starts in the open editor, or in a widget inside it, is of interest.
  if (!control || (old != control && !control->isAncestorOf(old))) return;
  if (now == control || control->isAncestorOf(now) || now == this || isAncestorOf(now) || now->isAncestorOf(this))
    return;
  if (now->window() != window()) return;
  FSaveEditChanges = true;
  HideEditor();
}

void TVedavoGrid::focusOutEvent(QFocusEvent* e) {
  TCustomGrid_ModifiedByVedavo::focusOutEvent(e);
  CancelMode();
}

void TVedavoGrid::StartAutoDrag() {
  FDragPending = false;
  // The press selected what is dragged; the drag ends the selecting by the mouse.
  FDelaySelectionChange = false;
  FMouseStillInClickArea = false;
  CancelMode();
  auto* drag = new QDrag(this);
  auto* data = new QMimeData;
  // The data is empty on purpose of the type alone: it marks the drag as coming from a grid, and
  // the drop side gets the grid itself as the source of the event.
  data->setData(DragMimeType(), QByteArray());
  drag->setMimeData(data);
  // Runs until the drop or the cancelling and returns only then, so the states of the press have
  // to be cleared above. Qt deletes the drag object itself.
  drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
}

void TVedavoGrid::SetOnDragOver(TDragOverEvent handler) {
  FOnDragOver = std::move(handler);
  // Without a handler that can judge a drag the viewport takes no drops at all.
  viewport()->setAcceptDrops(bool(FOnDragOver));
}

bool TVedavoGrid::TakesDrag(QDropEvent* e) {
  const bool take = FOnDragOver && FOnDragOver(this, e->source(), e->position().toPoint());
  if (take) {
    // The grid never moves rows itself: its drop handler acts.
    e->setDropAction(Qt::CopyAction);
    e->accept();
  } else {
    e->ignore();
  }
  return take;
}

void TVedavoGrid::dragEnterEvent(QDragEnterEvent* e) { TakesDrag(e); }

void TVedavoGrid::dragMoveEvent(QDragMoveEvent* e) { TakesDrag(e); }

void TVedavoGrid::dropEvent(QDropEvent* e) {
  if (!TakesDrag(e)) return;
  // The handler runs from the event loop after the drop event has returned. The source may be
  // deleted by then, in which case the guarded pointer is null and the drop is skipped. A drag
  // from another application has no source from the start, which is noted separately so that it is
  // still delivered. If the grid itself goes first, Qt discards the call.
  const QPointer<QObject> source = e->source();
  const bool fromNowhere = !source;
  const QPoint pos = e->position().toPoint();
  QMetaObject::invokeMethod(
      this,
      [this, source, fromNowhere, pos] {
        if ((fromNowhere || source) && OnDragDrop) OnDragDrop(this, source.data(), pos);
      },
      Qt::QueuedConnection);
}

bool TVedavoGrid::viewportEvent(QEvent* e) {
  switch (e->type()) {
    case QEvent::Enter:
      if (OnMouseEnter) OnMouseEnter(this);
      InvalidateGrid();
      break;
    case QEvent::Leave:
      if (FCell.X >= 0) InvalidateCell(FCell.X, FCell.Y);
      FCell = {-1, -1};
      FPaintInfo.MouseInCol = -1;
      FPaintInfo.ColPressedIdx = -1;
      FPaintInfo.ColPressed = false;
      if (OnMouseLeave) OnMouseLeave(this);
      break;
    case QEvent::ToolTip:
      DoHint(static_cast<QHelpEvent*>(e));
      // The hint is handled completely in DoHint, so the default tool tip does not appear in
      // addition.
      return true;
    default: break;
  }
  return TCustomGrid_ModifiedByVedavo::viewportEvent(e);
}

bool TVedavoGrid::event(QEvent* e) {
  if (e->type() == QEvent::ContextMenu) {
    auto* ce = static_cast<QContextMenuEvent*>(e);
    if (ce->reason() == QContextMenuEvent::Keyboard) {
      QRect r = CellRect(Col(), Row());
      // A menu opened from the keyboard has no useful mouse position, so the event is sent on with
      // the top left corner of the current cell.
      QContextMenuEvent moved(QContextMenuEvent::Keyboard, r.topLeft(), viewport()->mapToGlobal(r.topLeft()));
      return TCustomGrid_ModifiedByVedavo::event(&moved);
    }
  }
  return TCustomGrid_ModifiedByVedavo::event(e);
}

void TVedavoGrid::DoHint(QHelpEvent* e) {
  if (!IsMediatorReady()) return;
  TGridCoord c = MouseCoord(e->pos().x(), e->pos().y());
  auto* col = FColumns.GetVisibleColumn(c.X);
  if (!col) return;
  THintInfo hint;
  hint.HintStr = toolTip();  // the grid's own hint, unless the mediator gives another
  hint.CursorPos = e->pos();
  QRect r = CellRect(c.X, c.Y);
  hint.CursorRect = QRect(viewport()->mapToGlobal(r.topLeft()), r.size());
  hint.HintPos = viewport()->mapToGlobal(QPoint(r.left(), r.bottom() + 2));
  // The mediator can forbid the hint, change its text or move it. An empty text shows nothing.
  bool can = true;
  if (IsCellInHeaderArea(c.X, c.Y)) {
    if (!col->HeaderAttributes()->ShowCellHints()) return;
    FMediator->ShowHeaderCellHint(this, col->Tag(), can, hint);
  } else {
    auto* row = GetRow(GridRowToDataRow(c.Y));
    if (!row || !col->DataAttributes()->ShowCellHints()) return;
    FMediator->ShowDataCellHint(this, col->Tag(), row->Data(), can, hint);
  }
  if (can && !hint.HintStr.isEmpty()) QToolTip::showText(hint.HintPos, hint.HintStr, viewport(), r);
}

// =============================================================================================
// Painting

void TVedavoGrid::ApplyFont(const TFont& f) {
  QPainter& p = *Canvas();
  if (!(p.font() == f.Font)) p.setFont(f.Font);
  p.setPen(QColor::fromRgb(f.Color));
}

// Wrapped text starts at the top and ignores the drawing style, while a single line is centred
// vertically. It is shortened only if it is too wide, in the middle for paths and at the end for
// the other styles.
void TVedavoGrid::DrawCellText(const QString& text, const QRect& r, TAlignment align, TDrawTextStyle style,
                               bool wordWrap, bool tabs) {
  if (text.isEmpty() || r.width() <= 0) return;
  QPainter& p = *Canvas();
  int flags = align == TAlignment::taRightJustify ? Qt::AlignRight
              : align == TAlignment::taCenter     ? Qt::AlignHCenter
                                                  : Qt::AlignLeft;
  if (tabs) flags |= Qt::TextExpandTabs;
  if (wordWrap) {
    p.drawText(r, flags | Qt::TextWordWrap | Qt::AlignTop, text);
    return;
  }
  flags |= Qt::AlignVCenter | Qt::TextSingleLine;
  QString t = text;
  if (style != TDrawTextStyle::dtClipping) {
    QFontMetrics fm = p.fontMetrics();
    if (fm.horizontalAdvance(t) > r.width())
      t = fm.elidedText(t, style == TDrawTextStyle::dtPathEllipsis ? Qt::ElideMiddle : Qt::ElideRight, r.width());
  }
  p.drawText(r, flags, t);
}

void TVedavoGrid::Paint() {
  TCustomGrid_ModifiedByVedavo::Paint();
  QPainter& p = *Canvas();
  if (!(FOptions & pvgDrawFocusRect) || !hasFocus() || DataRow() < 0) return;
  // Row and column types get one focus frame around the whole row or column here; for cell types
  // DrawDataCell frames the single cell.
  if (!IsRowType() && !IsColType()) return;
  TGridDrawInfo info;
  CalcDrawInfo(info);
  // Up to the grid's end, less the line after the last cell when every cell is shown whole.
  auto extentEnd = [](const TGridAxisDrawInfo& a) {
    return a.GridBoundary == a.FullVisBoundary ? a.GridBoundary - a.EffectiveLineWidth : a.GridBoundary;
  };
  QRect r;
  if (IsRowType()) {
    if (Row() < TopRow() || Row() > info.Vert.LastFullVisibleCell + 1) return;
    QRect c = CellRect(FixedCols() < ColCount() ? LeftCol() : 0, Row());
    r = QRect(info.Horz.FixedBoundary, c.top(), extentEnd(info.Horz) - info.Horz.FixedBoundary, c.height());
  } else {
    if (Col() < LeftCol() || Col() > info.Horz.LastFullVisibleCell + 1) return;
    QRect c = CellRect(Col(), TopRow());
    r = QRect(c.left(), info.Vert.FixedBoundary, c.width(), extentEnd(info.Vert) - info.Vert.FixedBoundary);
  }
  // Over the places of the lines the grid does not draw.
  if (!(FOptions & pvgVertLine)) r.setRight(r.right() + info.Horz.EffectiveLineWidth);
  if (!(FOptions & pvgHorzLine)) r.setBottom(r.bottom() + info.Vert.EffectiveLineWidth);
  if (r.isEmpty()) return;
  QPen pen(QColor::fromRgb(clBlack), 1, Qt::DotLine);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // A frame drawn with a pen of one pixel covers one pixel more than the size of its rectangle,
  // hence the reduction.
  p.drawRect(r.adjusted(0, 0, -1, -1));
}

void TVedavoGrid::DrawCell(int col, int row, const QRect& rect, TGridDrawState state) {
  QPainter& p = *Canvas();
  p.save();
  struct Restore {
    QPainter& p;
    ~Restore() { p.restore(); }
  } restore{p};
  QRect r = rect;
  const bool fixedCell = row < HeaderRowCount() || col < FixedCols();
  const int vl = VertLineWidth(*this), hl = HorzLineWidth(*this);
  if (fixedCell) {
    // Where a line is not drawn, the cell is widened over its place, so no unpainted strip is left
    // between cells.
    if (!(FOptions & pvgFixedVertLine) || (Ctl3D() && row < HeaderRowCount())) r.setRight(r.right() + vl);
    if (!(FOptions & pvgFixedHorzLine)) r.setBottom(r.bottom() + hl);
  } else {
    if (!(FOptions & pvgVertLine)) r.setRight(r.right() + vl);
    if (!(FOptions & pvgHorzLine)) r.setBottom(r.bottom() + hl);
  }
  if (row < HeaderRowCount())
    DrawHeaderCell(col, r);
  else
    DrawDataCell(col, row - HeaderRowCount(), r);
}

void TVedavoGrid::DrawHeaderCell(int col, const QRect& rect) {
  auto* c = FColumns.GetVisibleColumn(col);
  if (!c) return;
  QPainter& p = *Canvas();
  TCellAttributes* ha = c->HeaderAttributes();
  QRect caption = rect;
  QStyleOptionHeader opt;
  opt.initFrom(this);
  opt.rect = rect.adjusted(0, 0, 1, 1);
  opt.state = QStyle::State_Raised | (isEnabled() ? QStyle::State_Enabled : QStyle::State_None);
  if (FHeaderClickable) {
    // The pressed look also shifts the caption by one pixel. Neither it nor the highlight appears
    // when the header does not react to clicks.
    if (FPaintInfo.ColPressedIdx == col) {
      opt.state |= QStyle::State_Sunken;
      caption.adjust(1, 1, -1, -1);
    } else if (FPaintInfo.MouseInCol == col) {
      opt.state |= QStyle::State_MouseOver;
    }
  }
  TFont font = ha->ResolvedFont();
  TBrush brush{ha->Color()};
  if (!isEnabled()) {
    font.Color = ha->DisabledFontColor();
    brush.Color = ha->DisabledColor();
  }
  const TCellMargins* m = ha->TextMargins();
  TCellDrawAttributes a;
  // MarginsRect is not an area; it carries four distances from the cell's edges. A cell 100 wide
  // with 2 on the left and 3 on the right leaves 95 for the text.
  a.MarginsRect = QRect(QPoint(m->Left(), m->Top()), QPoint(m->Right(), m->Bottom()));
  a.Alignment = ha->Alignment();
  a.DrawTextStyle = ha->DrawTextStyle();
  // The mediator is asked after the column's own and the disabled colours are set, so whatever it
  // changes is what gets painted.
  if (IsMediatorReady())
    FMediator->SetHeaderCellDrawAttributes(this, c->Tag(), col == Col() ? pvsCurCol : 0, font, brush, a);
  opt.palette.setColor(QPalette::Button, QColor::fromRgb(brush.Color));
  opt.palette.setColor(QPalette::Window, QColor::fromRgb(brush.Color));
  p.fillRect(rect, QColor::fromRgb(brush.Color));
  style()->drawControl(QStyle::CE_HeaderSection, &opt, &p, this);
  QRect tr(caption.left() + a.MarginsRect.left(), caption.top() + a.MarginsRect.top(),
           caption.width() - a.MarginsRect.left() - a.MarginsRect.right(),
           caption.height() - a.MarginsRect.top() - a.MarginsRect.bottom());
  if (c->SortOrder >= 0) {
    // Room for the sort mark is taken off the right side of the caption, but never so much that
    // the right edge passes the left one.
    int mw = MediatorGetColumnSortMarkWidth(c);
    tr.setRight(std::max(tr.left(), tr.right() - mw));
  }
  ApplyFont(font);
  DrawCellText(c->HeaderCaption(), tr, a.Alignment, a.DrawTextStyle, ha->WordWrap(), true);
  if (c->SortOrder >= 0 && IsMediatorReady()) FMediator->DrawColumnSortMark(this, c, rect, ha);
  if (Ctl3D() && (FOptions & (pvgFixedVertLine | pvgFixedHorzLine))) {
    // A raised inner edge: highlight on the left and top, shadow on the right and bottom, on the
    // sides whose fixed lines are on.
    const bool left = FOptions & pvgFixedVertLine, top = FOptions & pvgFixedHorzLine;
    const bool right = left, bottom = top;
    const int vl = VertLineWidth(*this), hl = HorzLineWidth(*this);
    QRect e = rect;
    if (!right)
      e.setRight(e.right() + vl);
    else if (!bottom)
      e.setBottom(e.bottom() + hl);
    e.setBottom(e.bottom() + hl);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor::fromRgb(clWhite), 1));
    if (left) p.drawLine(e.left(), e.top(), e.left(), e.bottom());
    if (top) p.drawLine(e.left(), e.top(), e.right(), e.top());
    p.setPen(QPen(QColor::fromRgb(clBtnShadow), 1));
    if (right) p.drawLine(e.right(), e.top(), e.right(), e.bottom());
    if (bottom) p.drawLine(e.left(), e.bottom(), e.right(), e.bottom());
    p.restore();
  }
}

void TVedavoGrid::DrawSortTriangle(TVedavoGridColumn* column, const QRect& rect, TCellAttributes* attr) {
  QPainter& p = *Canvas();
  // A 6 x 3 triangle 12 pixels from the cell's right end, half-way down, outlined in black and
  // filled in the header's font colour.
  const int right = rect.left() + rect.width();
  const int x = std::max(rect.left(), right - 12);
  // Half of the height left over: in a cell 23 high the triangle starts 10 pixels below the top.
  // The point faces down for a descending sort and up for an ascending one.
  const int y0 = rect.top() + (rect.height() - 3) / 2;
  QPolygon tri;
  if (column->SortDescending)
    tri << QPoint(x, y0) << QPoint(x + 6, y0) << QPoint(x + 3, y0 + 3);
  else
    tri << QPoint(x, y0 + 3) << QPoint(x + 6, y0 + 3) << QPoint(x + 3, y0);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(Qt::black, 0));
  p.setBrush(QColor::fromRgb(attr ? attr->ResolvedFont().Color : clBlack));
  p.drawPolygon(tri);
  p.restore();
}

void TVedavoGrid::DrawExpandButton(const QRect& rect, bool expanded, TColor fg, TColor line) {
  QPainter& p = *Canvas();
  // A square as wide as the given rectangle, from its top, one pixel in, lowered by the font's
  // internal leading less one.
  QRect r(rect.left(), rect.top(), rect.width(), rect.width());
  r.adjust(1, 1, -1, -1);
  const QFontMetrics fm = p.fontMetrics();
  const int internalLeading = fm.height() - QFontInfo(p.font()).pixelSize();
  r.translate(0, internalLeading - 1);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QColor::fromRgb(line));
  p.setBrush(Qt::NoBrush);
  p.drawRect(r.adjusted(0, 0, -1, -1));
  p.setPen(QColor::fromRgb(fg));
  // The horizontal stroke is always drawn; a collapsed row gets the vertical one too, which makes
  // a plus out of the minus.
  int m = (r.top() + r.bottom() + 1) / 2;
  p.drawLine(r.left() + 2, m, r.right() - 2, m);
  if (!expanded) {
    int n = (r.left() + r.right() + 1) / 2;
    p.drawLine(n, r.top() + 2, n, r.bottom() - 2);
  }
  p.restore();
}

QPixmap TVedavoGrid::CheckBoxPixmap(bool checked, TColor fg, TColor bg) {
  const int ppi = GridPixelsPerInch::Get();
  // State, both colours and resolution all affect the pixels, so all four form the key. Each
  // combination is recoloured and scaled only once.
  QString key = QStringLiteral("%1/%2/%3/%4").arg(checked).arg(fg).arg(bg).arg(ppi);
  auto it = FCheckBoxCache.find(key);
  if (it != FCheckBoxCache.end()) return *it;
  QImage img(checked ? QStringLiteral(":/VEDAVOGRID_CHECKBOX_CHECKED") : QStringLiteral(":/VEDAVOGRID_CHECKBOX_UNCHECKED"));
  // A fixed format of 32 bits per pixel lets the scan lines be read as QRgb values below.
  img = img.convertToFormat(QImage::Format_RGB32);
  auto change = [&img](TColor from, TColor to) {
    for (int y = 0; y < img.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
      for (int x = 0; x < img.width(); ++x)
        if ((line[x] | 0xFF000000u) == (from | 0xFF000000u)) line[x] = to | 0xFF000000u;
    }
  };
  // The image uses magenta for the background and black for the strokes. With a black background
  // the strokes must be recoloured first: if magenta became black before that, the second step
  // would paint the background in the stroke colour too.
  if ((bg & 0xFFFFFF) != 0) {
    change(clMagenta, bg);
    change(clBlack, fg);
  } else {
    change(clBlack, fg);
    change(clMagenta, bg);
  }
  int s = GridPixelsPerInch::Scale(16);
  QPixmap pm = QPixmap::fromImage(img.scaled(s, s));
  FCheckBoxCache.insert(key, pm);
  return pm;
}

void TVedavoGrid::DrawDataCell(int col, int dataRow, const QRect& rect) {
  QPainter& p = *Canvas();
  // Cells without data behind them, such as the blank row, are filled with the grid's own colour
  // only.
  if (FColumns.Count() == 0 || dataRow >= DataRowCount() || !IsMediatorReady()) {
    p.fillRect(rect, QColor::fromRgb(Color()));
    return;
  }
  TVedavoGridDataCell cell;
  if (!GetColAndRowData(col, dataRow, cell) || !cell.Column) return;
  TSelectableCellAttributes* da = cell.Column->DataAttributes();
  TFont font = da->ResolvedFont();
  TVedavoGridCellDrawState ds = col == Col() ? pvsCurCol : (cell.Column->IsFixed() ? pvsFixedCol : 0);
  if (dataRow == DataRow()) ds |= pvsCurDataRow;
  TBrush brush;
  if (!isEnabled()) {
    font.Color = da->DisabledFontColor();
    brush.Color = da->DisabledColor();
  } else if (Selected(col, dataRow)) {
    ds |= pvsSelected;
    font.Color = da->SelectedFontColor();
    brush.Color = da->SelectedColor();
  } else {
    brush.Color = da->Color();
  }
  const TCellMargins* m = da->TextMargins();
  TCellDrawAttributes a;
  a.MarginsRect = QRect(QPoint(m->Left(), m->Top()), QPoint(m->Right(), m->Bottom()));
  a.Alignment = da->Alignment();
  a.DrawTextStyle = da->DrawTextStyle();
  TRowData rd = cell.Row->Data();
  // The mediator sees the finished choice of font, colours and margins and can still change them
  // before anything is painted.
  FMediator->SetDataCellDrawAttributes(this, cell.Column->Tag(), rd, ds, font, brush, a);
  p.fillRect(rect, QColor::fromRgb(brush.Color));
  QRect tr(rect.left() + a.MarginsRect.left(), rect.top() + a.MarginsRect.top(),
           rect.width() - a.MarginsRect.left() - a.MarginsRect.right(),
           rect.height() - a.MarginsRect.top() - a.MarginsRect.bottom());
  ApplyFont(font);
  if (cell.Column->ShowTree()) {
    tr.setLeft(tr.left() + cell.Row->TotalIndent());
    if (FTreeSettings.OptionOn(pvtShowExpandButtons)) {
      int bw = cell.Row->Parent ? cell.Row->Parent->ChildrenExpandButtonWidth : GetExpandButtonWidth();
      if (cell.Row->CanExpand()) {
        QRect br(tr.left(), tr.top(), bw, tr.height());
        // Recorded for ExpandButtonHit, which compares a later click with it.
        cell.Row->ExpandButtonLeft = tr.left();
        FMediator->DrawExpandButton(this, cell.Column->Tag(), rd, cell.Row->Expanded(), br, ds, font.Color,
                                    brush.Color, FTreeSettings.LineColor());
        // Drawing the button may have changed the font or pen of the canvas, so they are set again
        // for the text.
        ApplyFont(font);
      }
      // The space is reserved for rows without a button as well, so the texts of siblings line up.
      tr.setLeft(tr.left() + bw);
    }
  }
  // Comes after the background and before the value, so the value is painted over whatever is
  // drawn here.
  FMediator->CustomDrawDataCell(this, cell.Column->Tag(), rd, ds, tr);
  QVariant v = FMediator->GetCellValue(this, cell.Column->Tag(), rd, TGetCellValuePurpose::gvForDisplay);
  // The type of the value decides: a boolean is shown as a check box and anything else as text.
  if (v.typeId() == QMetaType::Bool) {
    QPixmap pm = CheckBoxPixmap(v.toBool(), font.Color, brush.Color);
    int left = tr.left();
    if (16 < tr.width()) {
      if (a.Alignment == TAlignment::taRightJustify)
        left = tr.right() + 1 - pm.width();
      else if (a.Alignment == TAlignment::taCenter)
        left = (tr.left() + tr.right() + 1 - pm.width()) / 2;
    }
    p.drawPixmap(left, tr.top(), pm);
  } else {
    DrawCellText(VariantToText(v), tr, a.Alignment, a.DrawTextStyle, da->WordWrap(), false);
  }
  if ((FSelectionType == TSelectionType::stOneCell || FSelectionType == TSelectionType::stRectangle) &&
      (FOptions & pvgDrawFocusRect) && col == Col() && dataRow == DataRow()) {
    p.setPen(QPen(QColor::fromRgb(clBlack), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect.adjusted(0, 0, -1, -1));
  }
}

// =============================================================================================

void CloseAllVedavoGridEditors(QObject* component) {
  if (!component) return;
  for (QObject* o : component->children()) {
    if (auto* g = qobject_cast<TVedavoGrid*>(o))
      g->SetEditorMode(false);
    else
      CloseAllVedavoGridEditors(o);
  }
}

}  // namespace VelmGrid
