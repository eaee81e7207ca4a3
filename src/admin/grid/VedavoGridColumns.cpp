/*
 * Implements the columns of the tree grid and the lists that hold them. A column joins or leaves a
 * grid through SetGrid, which also updates the grid's column list, its column count and the
 * parents of the cell attributes. Visibility and width changes go the same way: the column updates
 * its own fields first, then has the grid rebuild its layout and repaint. The list holds the
 * columns in order and caches the visible ones, so a change of order or visibility must invalidate
 * that cache. Tags identify columns to the mediator and also feed the automatic object names.
 */
#include "VedavoGridColumns.h"

#include "VedavoGrid.h"
#include "VedavoGridEditors.h"

#include <QFontMetrics>
#include <QRegularExpression>

namespace VelmGrid {

namespace {
// Marks the owner kind before the attribute objects of the owner are built.
QObject* MarkColumn(QObject* o) {
  o->setProperty("velmGridOwnerKind", QStringLiteral("column"));
  return o;
}
const char* kNotImplemented =
    "This feature is not implemented yet.\r\rNow you can use only etCustom, etDefaultEdit, etCustomEdit, "
    "etComboBox, etCheckBox, etSpinEdit, etVelmSpinEdit or etDialog.\r\rPlease, contact Orvanek for any question";
}  // namespace

// Width constraints ------------------------------------------------------------------------------

int TVedavoGridColumnWidthConstraints::ConstrainedWidth(int w) const {
  // A maximum of 0 means no upper limit. With FMin 20 and FMax 100, a width of 10 becomes 20 and
  // 150 becomes 100; with FMax 0 the 150 stays.
  if (w < FMin) return FMin;
  if (FMax != 0 && w > FMax) return FMax;
  return w;
}

// Keeps FMin at or below a set maximum: with FMax 100, SetMin(150) stores 100. FMin is stored
// before the column is widened, because SetWidth runs the new width through these same limits.
void TVedavoGridColumnWidthConstraints::SetMin(int v) {
  v = std::max(0, v);
  if (FMax != 0 && v > FMax) v = FMax;
  FMin = v;
  if (FColumn && FColumn->Width() < FMin) FColumn->SetWidth(FMin);
}

// Passing 0 lifts the limit and leaves the column's width alone. Any other value below FMin is
// raised to FMin, so with FMin 50 a call of SetMax(30) stores 50.
void TVedavoGridColumnWidthConstraints::SetMax(int v) {
  v = std::max(0, v);
  if (v != 0 && v < FMin) v = FMin;
  FMax = v;
  if (FColumn && v != 0 && FColumn->Width() > v) FColumn->SetWidth(v);
}

// The current width becomes the stretch base only if none has been set yet, so a base chosen
// earlier survives switching the option off and on.
void TVedavoGridColumnWidthConstraints::SetAutoStretch(bool v) {
  FAutoStretch = v;
  if (v && FStretch == 0 && FColumn) FStretch = FColumn->Width();
}

// Copies the numbers without the checks of SetMin and SetMax, since the source's own setters have
// already kept its minimum and maximum consistent.
void TVedavoGridColumnWidthConstraints::Assign(const TVedavoGridColumnWidthConstraints* s) {
  if (!s) throw EConvertError("Cannot assign");
  FMax = s->FMax;
  FMin = s->FMin;
  FStretch = s->FStretch;
}

// Column -----------------------------------------------------------------------------------------

TVedavoGridColumn::TVedavoGridColumn(QObject* owner)
    : QObject(owner),
      FHeaderAttr(MarkColumn(this), false),
      FDataAttr(this),
      FWidthConstraints(this) {
  // There is no grid yet at this point, so SetDefaultTag leaves the tag at -1 and RestoreDefaults
  // takes the fallback width of 64. SetGrid tries again for a tag once the column is in a list.
  SortOrder = -1;
  SetDefaultTag();
  FResizeable = true;
  RestoreDefaults();
  FEditType = TEditType::etDefaultEdit;
}

// Leaving the grid takes the column out of the grid's list, which the list's destructor relies on
// to finish its loop. The editor is freed only afterwards, because SetGrid may first have to make
// the grid drop its cached editor.
TVedavoGridColumn::~TVedavoGridColumn() {
  FDestroying = true;
  if (FGrid) SetGrid(nullptr);
  FEditor.reset();
}

// Moves the column from its present grid, if any, to another one; null only detaches it. The old
// grid is fully cleaned up before the new one is touched.
void TVedavoGridColumn::SetGrid(TVedavoGrid* grid) {
  if (grid == FGrid) return;
  // A column without a grid becomes visible when it is attached, while a hidden column that moves
  // from one grid to another stays hidden.
  bool wanted = FVisible || !FGrid;
  // A grid in destruction gets no layout or repaint calls; the column just leaves its list and
  // lets go of the inherited cell attributes.
  if (FGrid && FGrid->FDestroying) {
    FGrid->FColumns.Remove(this);
    FGrid = nullptr;
    FVisible = false;
    FHeaderAttr.SetParent(nullptr);
    FDataAttr.SetParent(nullptr);
    if (!grid) return;
  }
  if (FGrid) {
    TVedavoGrid* old = FGrid;
    // Hiding first lets the grid delete its own column at the right position. SetVisible refuses
    // for a fixed column or the last one, hence the check that follows.
    SetVisible(false);
    if (FVisible) {
      // the last grid column cannot be hidden; drop it from the base grid directly
      FVisible = false;
    }
    old->FColumns.Remove(this);
    // The grid must not keep pointers to a column that has left, nor a cached editor that belongs
    // to its current cell.
    if (old->FQuickSearchColumn == this) old->FQuickSearchColumn = nullptr;
    if (old->FCurDataCell.Column == this) old->ClearEditorCache();
    old->FColumns.InvalidateVisible();
    if (!old->FDestroying) {
      // The grid's column count never goes below 1 here, even when no visible column is left.
      old->SetColCount(std::max(1, old->FColumns.VisibleCount()));
      old->InvalidateGrid();
    }
    FGrid = nullptr;
  }
  if (grid) {
    // An automatically created column only stands in until a real one arrives. Deleting it calls
    // SetGrid(nullptr) on it, which empties the list before this column is added.
    if (grid->FColumns.Count() == 1 && grid->FColumns.AllItems(0)->AutoCreated()) {
      TVedavoGridColumn* placeholder = grid->FColumns.AllItems(0);
      delete placeholder;
    }
    FGrid = grid;
    FHeaderAttr.SetParent(grid->CellsDefaults()->Header());
    FDataAttr.SetParent(grid->CellsDefaults()->Data());
    grid->FColumns.Add(this);
    grid->FColumns.InvalidateVisible();
    // The column is added as hidden and then shown by setting the flag directly. SetVisible is not
    // used, as the SetColCount call below brings the grid's count into line in one step.
    FVisible = false;
    if (wanted) {
      FVisible = true;
      grid->FColumns.InvalidateVisible();
    }
    grid->FInternalLayoutChanging = true;
    grid->SetColCount(std::max(1, grid->FColumns.VisibleCount()));
    grid->FInternalLayoutChanging = false;
    // The tag has to wait until the column is in the list, because SetDefaultTag searches for it
    // there. The name comes after the tag because ChooseNewName builds on it.
    if (FTag == -1) SetDefaultTag();
    if (objectName().isEmpty()) setObjectName(ChooseNewName());
    grid->ColumnsFillClientWidth();
    grid->InvalidateGrid();
  } else {
    FHeaderAttr.SetParent(nullptr);
    FDataAttr.SetParent(nullptr);
  }
}

// A tag must be unique within the grid, except -1, which stands for no tag and may repeat. The new
// tag is stored before AutoRename, since the new name is made from it.
void TVedavoGridColumn::SetTag(int tag) {
  if (!FGrid) return;
  if (tag == FTag) return;
  if (tag != -1) {
    for (int i = 0; i < FGrid->FColumns.Count(); ++i) {
      auto* c = FGrid->FColumns.AllItems(i);
      if (c != this && c->FTag == tag) throw EVedavoGridError("Duplicate column tag.");
    }
  }
  int old = FTag;
  FTag = tag;
  AutoRename(FGrid->objectName(), old);
}

// Uses the column's index as its tag, but only if each column before it also has its index as tag.
// After tags 0 and 1 the third column gets 2; after 0 and 5 it stays at -1.
void TVedavoGridColumn::SetDefaultTag() {
  FTag = -1;
  if (!FGrid) return;
  for (int i = 0; i < FGrid->FColumns.Count(); ++i) {
    auto* c = FGrid->FColumns.AllItems(i);
    if (c == this) {
      FTag = i;
      return;
    }
    if (c->FTag != i) return;
  }
}

int TVedavoGridColumn::DefaultWidth() const { return FGrid ? FGrid->DefaultColWidth() : 64; }

// Until a width has been assigned, the column follows the grid's default width, including later
// changes of it.
int TVedavoGridColumn::Width() const { return (FAssignedValues & cvWidth) ? FWidth : DefaultWidth(); }

void TVedavoGridColumn::SetWidth(int v) {
  v = FWidthConstraints.ConstrainedWidth(v);
  // An equal width is skipped only if it was assigned before. Otherwise the call still has an
  // effect: it pins the column to this width, so that it no longer follows the grid's default.
  if (v == FWidth && (FAssignedValues & cvWidth)) return;
  FWidth = v;
  FAssignedValues |= cvWidth;
  if (FGrid && FVisible) {
    if (FGrid->Col() >= VisibleIndex() && FGrid->CurrentCellEditor() && FGrid->EditorMode())
      FGrid->CurrentCellEditor()->UpdateCellRect(FGrid->Col(), FGrid->DataRow());
    FGrid->AdjustColumnWidths(this);
    FGrid->SetColumnsWidthsToStrechBase();
    FGrid->ColWidthsChanged();
    // A wrapped caption takes more or fewer lines at the new width.
    FGrid->AutoResizeHeaderRow();
    FGrid->AutoResizeAllDataRows();
    FGrid->InvalidateGrid();
  }
}

void TVedavoGridColumn::SetHeaderCaption(const QString& v) {
  // On a column whose caption was never assigned, even an empty text goes through, so that it is
  // recorded as assigned.
  if ((FAssignedValues & cvHeaderCaption) && v == FHeaderCaption) return;
  FHeaderCaption = v;
  FAssignedValues |= cvHeaderCaption;
  if (FGrid && FVisible) {
    FGrid->AutoResizeHeaderRow();
    FGrid->InvalidateGrid();
  }
}

// Only resets the fields; it neither recalculates the layout nor repaints, so that is left to the
// caller.
void TVedavoGridColumn::RestoreDefaults() {
  FHeaderCaption.clear();
  FWidth = DefaultWidth();
  FHeaderAttr.SetAllDefault(true);
  FDataAttr.SetAllDefault(true);
  FAssignedValues = 0;
}

// Does nothing for a column without a grid or for a fixed column, and never hides the grid's last
// one.
void TVedavoGridColumn::SetVisible(bool v) {
  if (v == FVisible || !FGrid || IsFixed()) return;
  TVedavoGrid* g = FGrid;
  g->FInternalLayoutChanging = true;
  // Clears the layout flag on every way out, including the early return for the last column and an
  // exception.
  struct Reset {
    TVedavoGrid* g;
    ~Reset() { g->FInternalLayoutChanging = false; }
  } reset{g};
  if (v) {
    FVisible = true;
    g->FColumns.InvalidateVisible();
    if (g->FColumns.Count() > 1) {
      // The grid can only grow at its end, so the new grid column is moved into place. If B is
      // shown between A and C, its position is 1, the count goes from 2 to 3 and grid column 2
      // moves to 1.
      int pos = VisibleIndex();
      g->SetColCount(g->ColCount() + 1);
      g->MoveColumn(g->ColCount() - 1, pos);
      g->ColWidthsChanged();
    }
  } else {
    if (g->ColCount() <= 1) return;
    int pos = VisibleIndex();
    FVisible = false;
    g->FColumns.InvalidateVisible();
    g->DeleteColumn(pos);
  }
  g->ColumnsFillClientWidth();
  g->RefreshCurrentCellInfo();
  g->InvalidateGrid();
}

// Counts the visible columns that precede this one. For a hidden column the result is therefore
// the position it would take when shown, which SetVisible uses.
int TVedavoGridColumn::VisibleIndex() const {
  if (!FGrid) return 0;
  int n = 0;
  for (int i = 0; i < FGrid->FColumns.Count(); ++i) {
    auto* c = FGrid->FColumns.AllItems(i);
    if (c == this) return n;
    if (c->FVisible) ++n;
  }
  return n;
}

bool TVedavoGridColumn::IsFixed() const { return FVisible && FGrid && VisibleIndex() < FGrid->FixedCols(); }

int TVedavoGridColumn::Index() const { return FGrid ? FGrid->FColumns.IndexOf(this) : -1; }

void TVedavoGridColumn::SetIndex(int i) {
  if (!FGrid) return;
  FGrid->FColumns.Move(Index(), i);
  FGrid->InvalidateGrid();
}

void TVedavoGridColumn::SetEditType(TEditType t) {
  if (t == FEditType) return;
  // This test depends on the order of the enum: types up to etVelmSpinEdit are accepted, and
  // etDialog is let through by name.
  if (t > TEditType::etVelmSpinEdit && t != TEditType::etDialog) throw EVedavoGridError(kNotImplemented);
  // The control is read before the old editor goes, so that it can be handed to the new one.
  QWidget* control = EditorControl();
  FEditType = t;
  // The grid must drop its pointer to this editor before the editor is freed.
  if (FGrid && FGrid->FCurCellEditor == FEditor.get()) FGrid->ClearEditorCache();
  FEditor.reset();
  if (FGrid) {
    if (auto cls = FGrid->GetEditorClass(t)) FEditor.reset(cls(FGrid));
  }
  // The new editor may reject the old control, for example a combo box editor given a line edit.
  // It then simply starts without a control, and the change of type still stands.
  try {
    if (control) SetEditorControl(control);
  } catch (...) {
  }
}

QWidget* TVedavoGridColumn::EditorControl() const {
  if (auto* ce = dynamic_cast<TVedavoGridInCellControlEditor*>(FEditor.get())) return ce->DefaultControl();
  return nullptr;
}

void TVedavoGridColumn::SetEditorControl(QWidget* control) {
  if (auto* ce = dynamic_cast<TVedavoGridInCellControlEditor*>(FEditor.get())) ce->SetDefaultControl(control);
}

// At most one column of a grid shows the tree, so the column that had it loses the flag first.
void TVedavoGridColumn::SetShowTree(bool v) {
  if (v == FShowTree) return;
  if (v && FGrid) {
    if (auto* t = FGrid->FColumns.TreeColumn()) t->FShowTree = false;
  }
  FShowTree = v;
  if (FGrid) FGrid->InvalidateGrid();
}

void TVedavoGridColumn::CellSizeDeterminingAttributeChanged(bool isDataAttr) {
  if (!FGrid || !FVisible) return;
  if (!isDataAttr && FHeaderAttr.AutoCalcHeight()) FGrid->AutoResizeHeaderRow();
}

int TVedavoGridColumn::CalcHeaderCellWidth() {
  if (!FGrid) return 0;
  TFont f = FHeaderAttr.ResolvedFont();
  TBrush b{FHeaderAttr.Color()};
  TCellDrawAttributes a;
  // The QRect serves as a holder of four margins, not as an area. Built from two points, its
  // right() and bottom() return exactly the margins put in.
  a.MarginsRect = QRect(QPoint(FHeaderAttr.TextMargins()->Left(), FHeaderAttr.TextMargins()->Top()),
                        QPoint(FHeaderAttr.TextMargins()->Right(), FHeaderAttr.TextMargins()->Bottom()));
  a.Alignment = FHeaderAttr.Alignment();
  a.DrawTextStyle = FHeaderAttr.DrawTextStyle();
  // The mediator is called before anything is measured, so any change it makes to the font or
  // margins counts in the result.
  if (FGrid->IsMediatorReady()) FGrid->Mediator()->SetHeaderCellDrawAttributes(FGrid, FTag, pvsCalcWidth, f, b, a);
  int w = QFontMetrics(f.Font).horizontalAdvance(FHeaderCaption) + a.MarginsRect.left() + a.MarginsRect.right();
  if (FSortable) w += FGrid->MediatorGetColumnSortMarkWidth(this);
  return w;
}

int TVedavoGridColumn::CalcHeaderCellHeight() {
  if (!FGrid) return 0;
  TFont f = FHeaderAttr.ResolvedFont();
  TBrush b{FHeaderAttr.Color()};
  TCellDrawAttributes a;
  const auto* m = FHeaderAttr.TextMargins();
  a.MarginsRect = QRect(QPoint(m->Left(), m->Top()), QPoint(m->Right(), m->Bottom()));
  a.Alignment = FHeaderAttr.Alignment();
  a.DrawTextStyle = FHeaderAttr.DrawTextStyle();
  int h = 0;
  if (!FHeaderCaption.isEmpty()) {
    if (FGrid->IsMediatorReady())
      FGrid->Mediator()->SetHeaderCellDrawAttributes(FGrid, FTag, pvsCalcHeight, f, b, a);
    // At least 1 pixel is left for the text, even when the margins are wider than the column.
    int w = std::max(1, FGrid->GetColWidths(VisibleIndex()) - a.MarginsRect.left() - a.MarginsRect.right());
    QFontMetrics fm(f.Font);
    QRect r = FHeaderAttr.WordWrap() ? fm.boundingRect(QRect(0, 0, w, 100000), Qt::TextWordWrap, FHeaderCaption)
                                     : QRect(0, 0, w, fm.height());
    // A text as tall as the viewport or taller counts as 0, leaving only the margins, so the
    // header cannot fill the whole grid. A viewport that has no height yet is left out of this
    // test.
    h = r.height() >= FGrid->viewport()->height() && FGrid->viewport()->height() > 0 ? 0 : r.height();
  }
  return h + a.MarginsRect.top() + a.MarginsRect.bottom();
}

int TVedavoGridColumn::CalcDataCellWidth(TVedavoGridRow* row) {
  if (!row || row->IsRoot() || !FGrid || !FGrid->IsMediatorReady()) return 0;
  QVariant v = FGrid->MediatorGetCellValue(FTag, row->Data(), TGetCellValuePurpose::gvForDisplay);
  TFont f = FDataAttr.ResolvedFont();
  TBrush b{FDataAttr.Color()};
  TCellDrawAttributes a;
  const auto* m = FDataAttr.TextMargins();
  a.MarginsRect = QRect(QPoint(m->Left(), m->Top()), QPoint(m->Right(), m->Bottom()));
  a.Alignment = FDataAttr.Alignment();
  a.DrawTextStyle = FDataAttr.DrawTextStyle();
  int w;
  // A Boolean is given a fixed 16 pixels and its text is not measured.
  if (v.typeId() == QMetaType::Bool) {
    w = 16;
  } else {
    FGrid->Mediator()->SetDataCellDrawAttributes(FGrid, FTag, row->Data(), pvsCalcWidth, f, b, a);
    w = QFontMetrics(f.Font).horizontalAdvance(VariantToText(v));
  }
  w += a.MarginsRect.left() + a.MarginsRect.right();
  // The tree column also needs room for the row's indent and, if expand buttons are shown, for the
  // button width kept by the parent row.
  if (FShowTree) {
    if (FGrid->TreeSettings()->OptionOn(pvtShowExpandButtons) && row->Parent)
      w += row->Parent->ChildrenExpandButtonWidth;
    w += row->TotalIndent();
  }
  return w;
}

// Fetches and measures the value of every data row, so the cost grows with the row count.
int TVedavoGridColumn::CalcMaxDataCellWidth() {
  if (!FGrid || !FGrid->IsMediatorReady()) return 0;
  int m = 0;
  for (int r = 0; r < FGrid->DataRowCount(); ++r) m = std::max(m, CalcDataCellWidth(FGrid->GetRow(r)));
  return m;
}

// The result passes through SetWidth, so the constraints still apply: a header of 80 and data of
// 120 give 120, or 100 if the maximum is 100.
void TVedavoGridColumn::CalculateWidth(bool considerHeader, bool considerData) {
  if ((!considerHeader && !considerData) || !FGrid) return;
  int w = 0;
  if (considerHeader) w = CalcHeaderCellWidth();
  if (considerData && FGrid->DataRowCount() > 0) w = std::max(w, CalcMaxDataCellWidth());
  SetWidth(w);
}

// With grid "Grid1" and tag 3 the name is "Grid1_Column3". If a sibling under the same parent has
// that name, or there is no tag, numbering starts at the index plus one: "Grid1_Column_4",
// "Grid1_Column_5" and so on until one is free.
QString TVedavoGridColumn::ChooseNewName() const {
  QString gridName = FGrid ? FGrid->objectName() : QString();
  QObject* owner = parent();
  auto taken = [&](const QString& n) {
    if (!owner) return false;
    for (QObject* o : owner->children())
      if (o != this && o->objectName() == n) return true;
    return false;
  };
  if (FTag != -1) {
    QString n = gridName + QStringLiteral("_Column") + QString::number(std::abs(FTag));
    if (!taken(n)) return n;
  }
  for (int i = Index() + 1;; ++i) {
    QString n = gridName + QStringLiteral("_Column_") + QString::number(i);
    if (!taken(n)) return n;
  }
}

// Renames only a column whose name is empty or has the automatic form with the old grid name in
// front. For "Grid1", the name "Grid1_Column2" is replaced, while "PriceColumn" is kept.
void TVedavoGridColumn::AutoRename(const QString& oldGridName, int oldTag) {
  if (FDestroying) return;
  static const QRegularExpression kDefault(QStringLiteral("^(.*)_Column_*(\\d+)$"),
                                           QRegularExpression::CaseInsensitiveOption);
  auto m = kDefault.match(objectName());
  if (!objectName().isEmpty() && !m.hasMatch()) return;
  if (m.hasMatch() && m.captured(1).compare(oldGridName, Qt::CaseInsensitive) != 0) return;
  setObjectName(ChooseNewName());
}

// Column list ------------------------------------------------------------------------------------

TVedavoGridColumns::~TVedavoGridColumns() {
  while (!FList.empty()) delete FList.back();
}

void TVedavoGridColumns::Remove(TVedavoGridColumn* c) {
  auto it = std::find(FList.begin(), FList.end(), c);
  if (it != FList.end()) FList.erase(it);
  FVisibleValid = false;
}

TVedavoGridColumn* TVedavoGridColumns::AllItems(int i) const {
  if (i < 0 || i >= Count()) throw EVedavoGridError("List index out of bounds");
  return FList[i];
}

TVedavoGridColumn* TVedavoGridColumns::FindByTag(int tag) const {
  for (auto* c : FList)
    if (c->Tag() == tag) return c;
  return nullptr;
}

TVedavoGridColumn* TVedavoGridColumns::FindBySortOrder(int order) const {
  // Unsorted columns share the order -1, so a negative order must not match one of them.
  if (order < 0) return nullptr;
  for (auto* c : FList)
    if (c->SortOrder == order) return c;
  return nullptr;
}

TVedavoGridColumn* TVedavoGridColumns::FindByPersistentTag(const QString& t) const {
  if (t.isEmpty()) return nullptr;
  for (auto* c : FList)
    if (c->PersistentTag == t) return c;
  return nullptr;
}

// The returned reference points at the cache, whose contents change at the next rebuild, so do not
// hold on to it while columns are shown, hidden or moved.
const std::vector<TVedavoGridColumn*>& TVedavoGridColumns::Visible() const {
  if (!FVisibleValid) {
    FVisible.clear();
    for (auto* c : FList)
      if (c->Visible()) FVisible.push_back(c);
    FVisibleValid = true;
  }
  return FVisible;
}

int TVedavoGridColumns::VisibleCount() const { return static_cast<int>(Visible().size()); }

// Returns null for an index out of range, whereas AllItems throws.
TVedavoGridColumn* TVedavoGridColumns::GetVisibleColumn(int index) const {
  const auto& v = Visible();
  return index >= 0 && index < static_cast<int>(v.size()) ? v[index] : nullptr;
}

TVedavoGridColumn* TVedavoGridColumns::LastVisible() const {
  const auto& v = Visible();
  return v.empty() ? nullptr : v.back();
}

TVedavoGridColumn* TVedavoGridColumns::TreeColumn() const {
  for (auto* c : FList)
    if (c->ShowTree()) return c;
  return nullptr;
}

// Adds one line width per visible column: widths 64 and 100 with a line of 1 give 166.
int TVedavoGridColumns::TotalWidth() const {
  if (!FGrid) return 0;
  int lw = (FGrid->Options() & (pvgFixedVertLine | pvgVertLine)) ? FGrid->GridLineWidth() : 0;
  int t = 0;
  for (auto* c : Visible()) t += c->Width() + lw;
  return t;
}

// Writes the field directly, so no column is renamed here.
void TVedavoGridColumns::ClearTags() {
  for (auto* c : FList) c->FTag = -1;
}

void TVedavoGridColumns::ClearSorting() {
  for (auto* c : FList) {
    c->SortOrder = -1;
    c->SortDescending = false;
  }
  if (FGrid) FGrid->FIsSorted = false;
}

void TVedavoGridColumns::RestoreDefaults() {
  for (auto* c : FList) c->RestoreDefaults();
}

void TVedavoGridColumns::AutoRenameAll(const QString& oldGridName) {
  for (auto* c : FList) c->AutoRename(oldGridName, c->Tag());
}

int TVedavoGridColumns::IndexOf(const TVedavoGridColumn* c) const {
  auto it = std::find(FList.begin(), FList.end(), c);
  return it == FList.end() ? -1 : static_cast<int>(it - FList.begin());
}

void TVedavoGridColumns::Move(int from, int to) {
  if (from < 0 || from >= Count()) return;
  // The target index is the position after the move. With four columns, Move(0, 3) first shortens
  // the list to three, and inserting at 3 then puts the column last.
  to = std::clamp(to, 0, Count() - 1);
  auto* c = FList[from];
  FList.erase(FList.begin() + from);
  FList.insert(FList.begin() + to, c);
  FVisibleValid = false;
}

// Sorting-columns list ---------------------------------------------------------------------------

void TSortingColumnsList::Add(const TVedavoGridColumn* c) {
  // The sort order is the slot in the list, so SetCapacity has to be called first; a column whose
  // order lies beyond the capacity is left out.
  if (c->SortOrder < 0 || c->SortOrder >= Count()) return;
  auto& e = FList[c->SortOrder];
  if (!e) e = std::make_unique<TSortingColumnInfo>();
  e->ColTag = c->Tag();
  e->SortDescending = c->SortDescending;
  e->SortCaseSensitive = c->SortCaseSensitive;
}

void TSortingColumnsList::SetCapacity(int n) { FList.resize(std::max(0, n)); }

}  // namespace VelmGrid
