// Columns of the tree grid, their width constraints, the column list and the sorting-columns list.
#pragma once

#include "VedavoGridMediator.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

namespace VelmGrid {

class TVedavoGridColumn;
class TVedavoGridRow;

// Limits on the width of one column. Its setters keep the minimum from exceeding a set maximum,
// and resize the column when its present width no longer fits.
class VELM_ADMINKIT_EXPORT TVedavoGridColumnWidthConstraints {
 public:
  explicit TVedavoGridColumnWidthConstraints(TVedavoGridColumn* column) : FColumn(column) {}
  int ConstrainedWidth(int w) const;
  int MinWidth() const { return FMin; }
  int MaxWidth() const { return FMax; }
  int StretchBase() const { return FStretch; }
  bool AutoStretch() const { return FAutoStretch; }
  void SetMin(int v);
  void SetMax(int v);
  void SetStretchBase(int v) { FStretch = std::max(0, v); }
  void SetAutoStretch(bool v);
  void Assign(const TVedavoGridColumnWidthConstraints* source);

 private:
  // May be null; the setters then change only the numbers.
  TVedavoGridColumn* FColumn;
  // 0 stands for no maximum.
  int FMax = 0;
  int FMin = 0;
  // 0 means that no base has been set, in which case SetAutoStretch fills in the current width.
  int FStretch = 0;
  bool FAutoStretch = false;
};

// Bit flags for the values set explicitly on a column. A cleared cvWidth makes Width() fall back
// to the grid's default.
enum TVedavoColumnAttribute : quint8 { cvWidth = 1, cvHeaderCaption = 2 };

// One column of the grid, with its caption, cell attributes, width, sorting state and in-cell
// editor. Its QObject parent and its grid are separate things: the parent decides which object
// names are taken, while SetGrid decides where the column is shown.
class VELM_ADMINKIT_EXPORT TVedavoGridColumn : public QObject {
  Q_OBJECT
 public:
  explicit TVedavoGridColumn(QObject* owner = nullptr);
  ~TVedavoGridColumn() override;

  TVedavoGrid* Grid() const { return FGrid; }
  void SetGrid(TVedavoGrid* grid);
  QString HeaderCaption() const { return FHeaderCaption; }
  virtual void SetHeaderCaption(const QString& v);
  TCellAttributes* HeaderAttributes() { return &FHeaderAttr; }
  TSelectableCellAttributes* DataAttributes() { return &FDataAttr; }
  TVedavoGridColumnWidthConstraints* WidthConstraints() { return &FWidthConstraints; }
  int Tag() const { return FTag; }
  void SetTag(int tag);
  void SetDefaultTag();
  int Width() const;
  int DefaultWidth() const;
  // Compares values and ignores the assigned flag, so a width explicitly set to the default does
  // not count as stored.
  bool IsWidthStored() const { return FWidth != DefaultWidth(); }
  virtual void SetWidth(int v);
  quint8 AssignedValues() const { return FAssignedValues; }
  int SortOrder = -1;  // 0 primary, -1 not sorting
  bool Visible() const { return FVisible; }
  void SetVisible(bool v);
  bool Resizeable() const { return FResizeable; }
  void SetResizeable(bool v) { FResizeable = v; }
  bool Sortable() const { return FSortable; }
  void SetSortable(bool v) { FSortable = v; }
  bool SortDescending = false;
  bool DefSortDescending = false;
  bool SortCaseSensitive = false;
  TEditType EditType() const { return FEditType; }
  void SetEditType(TEditType t);
  TVedavoGridInCellEditor* Editor() const { return FEditor.get(); }
  QWidget* EditorControl() const;
  void SetEditorControl(QWidget* control);
  bool AutoCreated() const { return FAutoCreated; }
  bool ShowTree() const { return FShowTree; }
  void SetShowTree(bool v);
  // May stay empty; FindByPersistentTag never matches an empty tag.
  QString PersistentTag;

  int Index() const;
  void SetIndex(int i);
  int VisibleIndex() const;
  bool IsFixed() const;
  void RestoreDefaults();
  void CalculateWidth(bool considerHeader, bool considerData);
  int CalcHeaderCellWidth();
  int CalcHeaderCellHeight();
  int CalcDataCellWidth(TVedavoGridRow* row);
  int CalcMaxDataCellWidth();
  void CellSizeDeterminingAttributeChanged(bool isDataAttr);
  QString ChooseNewName() const;
  void AutoRename(const QString& oldGridName, int oldTag);

 private:
  // The grid and the column list change private fields directly where the setters would trigger a
  // rename or a repaint.
  friend class TVedavoGrid;
  friend class TVedavoGridColumns;
  TVedavoGrid* FGrid = nullptr;
  QString FHeaderCaption;
  // Must stay declared before FDataAttr. Members are built in this order, and the initializer of
  // this one marks the column as the owner, which has to happen before either attribute object is
  // built.
  TCellAttributes FHeaderAttr;
  TSelectableCellAttributes FDataAttr;
  TVedavoGridColumnWidthConstraints FWidthConstraints;
  // -1 means no tag; other values are unique within the grid when set through SetTag.
  int FTag = -1;
  // Counts only while cvWidth is set in FAssignedValues.
  int FWidth = 64;
  quint8 FAssignedValues = 0;
  bool FVisible = false;
  bool FResizeable = true;
  bool FSortable = false;
  TEditType FEditType = TEditType::etDefaultEdit;
  // Owned by the column, although the grid may hold a plain pointer to it as its current editor.
  // The grid's editor cache must therefore be cleared before this is reset.
  std::unique_ptr<TVedavoGridInCellEditor> FEditor;
  bool FAutoCreated = false;
  bool FShowTree = false;
  // Set at the start of the destructor, so that AutoRename leaves a dying column alone.
  bool FDestroying = false;
};

class VELM_ADMINKIT_EXPORT TVedavoGridColumns {
 public:
  explicit TVedavoGridColumns(TVedavoGrid* grid) : FGrid(grid) {}
  // Deletes the columns from the last to the first. Each one removes itself from FList through
  // SetGrid, and this is what ends the loop.
  ~TVedavoGridColumns();
  TVedavoGrid* Grid() const { return FGrid; }
  // Only appends the pointer. SetGrid sets the column's grid and invalidates the visible cache
  // around this call, so columns should be added through it.
  void Add(TVedavoGridColumn* c) { FList.push_back(c); }
  void Remove(TVedavoGridColumn* c);
  int Count() const { return static_cast<int>(FList.size()); }
  TVedavoGridColumn* AllItems(int i) const;
  TVedavoGridColumn* FindByTag(int tag) const;
  TVedavoGridColumn* FindBySortOrder(int order) const;
  TVedavoGridColumn* FindByPersistentTag(const QString& t) const;
  int VisibleCount() const;
  TVedavoGridColumn* GetVisibleColumn(int index) const;
  TVedavoGridColumn* LastVisible() const;
  TVedavoGridColumn* TreeColumn() const;
  int TotalWidth() const;
  void ClearTags();
  void ClearSorting();
  void RestoreDefaults();
  void AutoRenameAll(const QString& oldGridName);
  int IndexOf(const TVedavoGridColumn* c) const;
  void Move(int from, int to);
  // Visible columns in order; rebuilt lazily after any change of the list or visibility.
  const std::vector<TVedavoGridColumn*>& Visible() const;
  void InvalidateVisible() { FVisibleValid = false; }

 private:
  TVedavoGrid* FGrid;
  // All columns in order, hidden ones included.
  std::vector<TVedavoGridColumn*> FList;
  mutable std::vector<TVedavoGridColumn*> FVisible;
  mutable bool FVisibleValid = false;
};

// A snapshot of the sorted columns, with the primary one at index 0. Call SetCapacity first, then
// Add for each column.
class VELM_ADMINKIT_EXPORT TSortingColumnsList {
 public:
  void Add(const TVedavoGridColumn* c);
  void SetCapacity(int n);
  int Count() const { return static_cast<int>(FList.size()); }
  // Returns null for an index out of range and also for a slot that no column has filled, so
  // callers must check the result.
  const TSortingColumnInfo* Items(int i) const {
    return i >= 0 && i < Count() && FList[i] ? FList[i].get() : nullptr;
  }

 private:
  std::vector<std::unique_ptr<TSortingColumnInfo>> FList;
};

}  // namespace VelmGrid
