/*
 * Keeps an ordered list of grid columns with their visibility, width and sorting, and carries it
 * between grids, edit lists and the settings. TColList holds the records in column order and
 * beside them a sub-list of the visible ones, which records update themselves through their FList
 * pointer. TUserColumnOrderList adds pending edits that can be made final or taken back. Saving
 * turns a list into comma-separated text with four items per column, and reading rebuilds the list
 * from that text, so GetPropertiesAsString and ReadOrderedComponentState must agree on the format.
 */
#include "ColumnOrder.h"

#include "VedavoGrid.h"
#include "VedavoGridColumns.h"
#include "VelmIni.h"
#include "VelmSortedGrid.h"
#include "VelmTypes.h"

#include <algorithm>

using VelmGrid::TColumnSorting;

// ---- Records

TColRec::TColRec(const QString& name, bool visible, const DB_ID& propertyId)
    : Name(name), PropertyID(propertyId), FVisible(visible) {}

// Copies the values but not the membership: Assign leaves FList alone, so the copy belongs to a
// list only once it is added to one.
TColRec::TColRec(const TColRec& other) : PropertyID(NullDB_ID) { Assign(other); }

void TColRec::Assign(const TColRec& other) {
  Name = other.Name;
  PropertyID = other.PropertyID;
  // Goes through SetVisible so that the list holding this record brings its visible sub-list up to
  // date.
  SetVisible(other.FVisible);
  Width = other.Width;
  SortOrder = other.SortOrder;
}

void TColRec::SetVisible(bool visible) {
  FVisible = visible;
  if (FList) FList->VisibleChanged(this);
}

TOrderColRec::TOrderColRec(const QString& name, bool visible, int statusPropId)
    : TColRec(name, visible, NullDB_ID), StatusPropID(statusPropId) {}

TUserColRec::TUserColRec() : TColRec(QString(), false, NullDB_ID) { Width = 50; }

// Copies the pending-edit marks along with the settings, so edits can still be accepted or undone
// on the copy. The target stays in whatever list it was in.
TUserColRec* TUserColRec::Clone(TUserColRec* target) const {
  target->Name = Name;
  target->SetVisible(FVisible);
  target->PropertyID = PropertyID;
  target->SortOrder = SortOrder;
  target->Width = Width;
  target->Added = Added;
  target->Deleted = Deleted;
  target->OldName = OldName;
  target->RecType = RecType;
  return target;
}

// ---- Lists

TColList::~TColList() {
  if (FOwnsObjects)
    for (TColRec* r : FItems) delete r;
}

void TColList::Free(TColRec* rec) {
  if (FOwnsObjects) delete rec;
}

// A record that becomes visible goes to the end of the sub-list, not to its column position: with
// A, B, C visible, hiding and showing A gives B, C, A. RefreshVisibleItems restores column order.
// The search keeps a record from being entered twice.
void TColList::VisibleChanged(TColRec* rec) {
  auto it = std::find(FVisibleItems.begin(), FVisibleItems.end(), rec);
  if (!rec->Visible()) {
    if (it != FVisibleItems.end()) FVisibleItems.erase(it);
  } else if (it == FVisibleItems.end()) {
    FVisibleItems.push_back(rec);
  }
}

int TColList::Add(TColRec* rec) {
  // Set before anything else, so that later SetVisible calls on the record reach this list.
  rec->FList = this;
  FItems.push_back(rec);
  if (rec->Visible()) VisibleChanged(rec);
  return Count() - 1;
}

int TColList::AddColumn(const QString& name, bool visible, const DB_ID& propertyId) {
  return Add(new TColRec(name, visible, propertyId));
}

// Returns the position the record had, or -1 when it is not here. In an owning list the record is
// deleted, so the caller's pointer must not be used afterwards.
int TColList::Remove(TColRec* rec) {
  auto it = std::find(FItems.begin(), FItems.end(), rec);
  if (it == FItems.end()) return -1;
  const int pos = static_cast<int>(it - FItems.begin());
  Delete(pos);
  return pos;
}

void TColList::Delete(int pos) {
  TColRec* rec = FItems.at(static_cast<size_t>(pos));
  // The record leaves both vectors before it is freed, so neither is left with a dangling pointer.
  FVisibleItems.erase(std::remove(FVisibleItems.begin(), FVisibleItems.end(), rec), FVisibleItems.end());
  FItems.erase(FItems.begin() + pos);
  // A record may meanwhile point to another list; that link must stay.
  if (rec->FList == this) rec->FList = nullptr;
  Free(rec);
}

void TColList::Clear() {
  std::vector<TColRec*> items;
  // The list is already empty when the first record is freed, so nothing can reach a deleted
  // record through it.
  items.swap(FItems);
  FVisibleItems.clear();
  for (TColRec* r : items) {
    if (r->FList == this) r->FList = nullptr;
    Free(r);
  }
}

TColRec* TColList::GetCol(int pos) const {
  // -1 is what the index searches return for no match, so their result can be passed straight in.
  // Other positions out of range throw std::out_of_range.
  if (pos == -1) return nullptr;
  return FItems.at(static_cast<size_t>(pos));
}

// Only the slot changes: the visible sub-list follows visibility changes and RefreshVisibleItems.
void TColList::SetCol(int pos, TColRec* rec) {
  TColRec*& slot = FItems.at(static_cast<size_t>(pos));
  if (slot == rec) return;
  // The record that stood here is neither freed nor detached; it remains the caller's concern.
  slot = rec;
  rec->FList = this;
}

int TColList::IndexById(const DB_ID& id) const {
  for (int i = 0; i < Count(); ++i)
    if (IsEqual(FItems[static_cast<size_t>(i)]->PropertyID, id)) return i;
  return -1;
}

// Compares case-sensitively and returns the first match, unlike GetIndexByName of the user list,
// which ignores case.
int TColList::IndexByName(const QString& name) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[static_cast<size_t>(i)]->Name == name) return i;
  return -1;
}

TColRec* TColList::ColByName(const QString& name) const {
  const int i = IndexByName(name);
  return i < 0 ? nullptr : FItems[static_cast<size_t>(i)];
}

bool TColList::GetRecVisibleByName(const QString& name) const {
  const TColRec* r = ColByName(name);
  return r && r->Visible();
}

void TColList::SetRecVisibleByName(const QString& name, bool visible) {
  if (TColRec* r = ColByName(name)) r->SetVisible(visible);
}

void TColList::RefreshVisibleItems() {
  FVisibleItems.clear();
  for (TColRec* r : FItems)
    if (r->Visible()) FVisibleItems.push_back(r);
}

void TColList::Move(int from, int to) {
  if (from == to) return;
  TColRec* r = FItems.at(static_cast<size_t>(from));
  FItems.erase(FItems.begin() + from);
  // The target position counts after the removal: moving 0 to 2 in A, B, C, D gives B, C, A, D.
  // Positions too large mean the end. The visible sub-list keeps its old order until
  // RefreshVisibleItems is called.
  FItems.insert(FItems.begin() + std::clamp(to, 0, Count()), r);
}

TUserColumnOrderList::~TUserColumnOrderList() { Clear(); }

int TUserColumnOrderList::AddColumn(const QString& name, bool visible, const DB_ID& propertyId) {
  // The records must be TUserColRec, because the methods of this list read the user fields of
  // every record through ColumnRecs.
  auto* r = new TUserColRec();
  r->Name = name;
  r->PropertyID = propertyId;
  r->SetVisible(visible);
  return Add(r);
}

void TUserColumnOrderList::Clear() {
  std::vector<TColRec*> items;
  items.swap(FItems);
  FVisibleItems.clear();
  for (TColRec* r : items) delete r;
}

void TUserColumnOrderList::RemoveAndFree(int pos) {
  TColRec* r = FItems.at(static_cast<size_t>(pos));
  FVisibleItems.erase(std::remove(FVisibleItems.begin(), FVisibleItems.end(), r), FVisibleItems.end());
  FItems.erase(FItems.begin() + pos);
  delete r;
}

// Makes pending edits final: new names and added columns stay, columns marked as deleted are now
// really removed. RestoreDeleted and DeleteAdded together do the opposite.
void TUserColumnOrderList::CleanUp() {
  // Runs backwards, so removing a record does not shift the ones still to be visited.
  for (int i = Count() - 1; i >= 0; --i) {
    TUserColRec* r = ColumnRecs(i);
    r->OldName.clear();
    r->Added = false;
    if (r->Deleted) RemoveAndFree(i);
  }
}

void TUserColumnOrderList::RestoreDeleted() {
  for (int i = 0; i < Count(); ++i) {
    TUserColRec* r = ColumnRecs(i);
    // An empty OldName means the column was not renamed, so its name is left as it is.
    if (!r->OldName.isEmpty()) {
      r->Name = r->OldName;
      r->OldName.clear();
    }
    r->Deleted = false;
  }
}

void TUserColumnOrderList::DeleteAdded() {
  for (int i = Count() - 1; i >= 0; --i)
    if (ColumnRecs(i)->Added) RemoveAndFree(i);
}

// Makes independent copies of the records. The target must be another list, since it is emptied
// first.
TUserColumnOrderList* TUserColumnOrderList::Clone(TUserColumnOrderList* target) const {
  target->Clear();
  for (int i = 0; i < Count(); ++i) {
    auto* copy = new TUserColRec();
    ColumnRecs(i)->Clone(copy);
    target->Add(copy);
  }
  return target;
}

void TUserColumnOrderList::CopyList(const TColList& list) {
  // Shares the other list's records: forget ours without freeing records that are shared.
  std::vector<TColRec*> mine;
  mine.swap(FItems);
  FVisibleItems.clear();
  for (int i = 0; i < list.Count(); ++i) {
    FItems.push_back(list.GetCol(i));
    if (list.GetCol(i)->Visible()) FVisibleItems.push_back(list.GetCol(i));
  }
  // An old record that also came in with the other list is still in use and must not be deleted.
  for (TColRec* r : mine)
    if (std::find(FItems.begin(), FItems.end(), r) == FItems.end()) delete r;
}

int TUserColumnOrderList::GetIndexByPropID(const DB_ID& id, TUserColRecType type) const {
  for (int i = 0; i < Count(); ++i)
    if (IsEqual(ColumnRecs(i)->PropertyID, id) && ColumnRecs(i)->RecType == type) return i;
  return -1;
}

int TUserColumnOrderList::GetIndexByName(const QString& name, TUserColRecType type) const {
  for (int i = 0; i < Count(); ++i)
    if (ColumnRecs(i)->Name.compare(name, Qt::CaseInsensitive) == 0 && ColumnRecs(i)->RecType == type) return i;
  return -1;
}

// Finds the counterpart of a record that may come from another list, such as a clone: custom
// properties are matched by id, the other types by name, and the type must agree too.
int TUserColumnOrderList::LocateColRec(const TUserColRec* rec) const {
  if (rec->RecType == TUserColRecType::ucrtCustProp) return GetIndexByPropID(rec->PropertyID, rec->RecType);
  return GetIndexByName(rec->Name, rec->RecType);
}

void TUserColumnOrderList::SetUsersGridWidthSort(VelmGrid::TVedavoGrid* grid) const {
  int n = 0;
  // Record k belongs to grid column k + 1; column 0 is left alone. The loop ends with whichever
  // runs out first, records or columns.
  for (int k = 0; k < Count() && k + 1 < grid->Columns()->Count(); ++k) {
    const TUserColRec* r = ColumnRecs(k);
    VelmGrid::TVedavoGridColumn* c = grid->Columns()->AllItems(k + 1);
    if (r->SortOrder == TColumnSorting::csNone) {
      c->SortOrder = -1;
    } else {
      // Sorted columns are numbered in list order: records with none, ascending, descending get
      // -1, 0, 1. The sort priority thus follows the column order.
      c->SortOrder = n++;
      c->SortDescending = r->SortOrder == TColumnSorting::csDsc;
    }
    c->SetWidth(r->Width);
  }
}

void TUserColumnOrderList::GetUsersGridWidthSort(VelmGrid::TVedavoGrid* grid) {
  for (int k = 0; k < Count() && k + 1 < grid->Columns()->Count(); ++k) {
    TUserColRec* r = ColumnRecs(k);
    VelmGrid::TVedavoGridColumn* c = grid->Columns()->AllItems(k + 1);
    // Only the direction is kept, not the column's rank among the sorted ones.
    if (c->SortOrder < 0)
      r->SortOrder = TColumnSorting::csNone;
    else
      r->SortOrder = c->SortDescending ? TColumnSorting::csDsc : TColumnSorting::csAsc;
    r->Width = c->Width();
  }
}

// ---- Persistence

namespace {
// The key depends on the widget's object name, so a renamed grid no longer finds its saved order.
QString ColumnOrderKey(QWidget* grid) { return grid->objectName() + QStringLiteral("_ColumnOrder"); }
}  // namespace

void GetPropertiesAsString(QString& text, const TColList& list, VelmGrid::TVelmStringGrid* grid, bool takeFromGrid) {
  text.clear();
  for (int k = 0; k < list.Count(); ++k) {
    const TColRec* r = list.GetCol(k);
    // A column with a property id is stored by that id and its name is not written; the others are
    // stored by their quoted name.
    const bool byId = !IsNull(r->PropertyID);
    int sort = static_cast<int>(r->SortOrder);
    int width = r->Width;
    // Columns beyond the grid's count keep the values of their records.
    if (takeFromGrid && grid && k < grid->Columns()->Count()) {
      sort = static_cast<int>(grid->Columns()->Items(k)->SortOrder());
      width = grid->Columns()->Items(k)->Width();
    }
    if (!text.isEmpty()) text += QLatin1Char(',');
    // A quote inside the name is doubled so the name reads back whole.
    text += byId ? DB_IDToStr(r->PropertyID) : QLatin1Char('"') + QString(r->Name).replace(QLatin1String("\""), QLatin1String("\"\"")) + QLatin1Char('"');
    // The flags add 2 for a column stored by id and 1 for a visible one. A visible column Name of
    // width 80 becomes "Name",1, then its sort number, then 80.
    text += QStringLiteral(",%1,%2,%3").arg((byId ? 2 : 0) + (r->Visible() ? 1 : 0)).arg(sort).arg(width);
  }
}

void WriteOrderedVelmGridState(VelmGrid::TVelmStringGrid* grid, const TColList& list, bool takeFromGrid) {
  QString text;
  GetPropertiesAsString(text, list, grid, takeFromGrid);
  SafeWriteStringSetting(OwnerSection(grid), ColumnOrderKey(grid), text);
  SaveVelmGridSortSeq(grid);
}

void WriteOrderedGridState(VelmGrid::TVedavoGrid* grid, const TColList& list) {
  QString text;
  // Without a grid the records' own widths and sortings are saved; for a user list,
  // GetUsersGridWidthSort can first bring in the grid's current ones.
  GetPropertiesAsString(text, list, nullptr, false);
  SafeWriteStringSetting(OwnerSection(grid), ColumnOrderKey(grid), text);
  SaveGridSortSeq(grid);
}

void ReadOrderedComponentState(QWidget* component, TColList& list) {
  // Old columns go first, so when the setting is empty the list ends up empty too. This also makes
  // j, counting from 0, the position of the record just added.
  list.Clear();
  const QStringList items = VelmGrid::CommaTextItems(SafeReadStringSetting(OwnerSection(component), ColumnOrderKey(component)));
  auto* users = dynamic_cast<TUserColumnOrderList*>(&list);
  auto toInt = [&](int index, int& value) {
    // A missing item and one that is not a number both give false, which ends the reading. Columns
    // read up to there stay, the last one perhaps without its sorting or width.
    if (index >= items.size()) return false;
    bool ok = false;
    value = items[index].trimmed().toInt(&ok);
    return ok;
  };
  int i = 0, j = 0;
  while (i < items.size()) {
    int flags = 0;
    if (!toInt(i + 1, flags)) break;
    if (flags & 2) {
      list.AddColumn(QString(), flags & 1, StrToDB_ID(items[i]));
      // With flag 4 set the record keeps the type it was created with; GetPropertiesAsString does
      // not write that flag itself.
      if (users && !(flags & 4)) users->ColumnRecs(j)->RecType = TUserColRecType::ucrtCustProp;
    } else {
      list.AddColumn(items[i], flags & 1, NullDB_ID);
      if (users) users->ColumnRecs(j)->RecType = TUserColRecType::ucrtManProp;
    }
    int sort = 0, width = 0;
    if (!toInt(i + 2, sort)) break;
    // Clamping keeps a damaged setting from producing a value outside the enumeration's 0 to 2: a
    // stored 7 becomes 2.
    list.GetCol(j)->SortOrder = static_cast<TColumnSorting>(std::clamp(sort, 0, 2));
    if (!toInt(i + 3, width)) break;
    list.GetCol(j)->Width = width;
    ++j;
    i += 4;
  }
}

void ReadOrderedVelmGridState(VelmGrid::TVelmStringGrid* grid, TColList& list) { ReadOrderedComponentState(grid, list); }

void ReadOrderedGridState(VelmGrid::TVedavoGrid* grid, TColList& list) { ReadOrderedComponentState(grid, list); }
