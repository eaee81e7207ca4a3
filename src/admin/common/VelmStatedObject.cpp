#include "VelmStatedObject.h"

#include <stdexcept>

bool IsFakeDB_ID(const DB_ID& id) { return id.boxID == FakeBoxID && id.dbID < 0; }

// --- TConflictList ---

int TConflictList::AddIfNotInTheList(TVelmStatedObject* element, const TConflictDetails& details, bool forceReplace) {
  const DB_ID id = element->ObjectId();
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (!IsEqual(FItems[i].ConflictObject->ObjectId(), id)) continue;
    const TObjectConflictType t = FItems[i].ConflictDetails.ConfType();
    if (details.ConfType() < t || (details.ConfType() == t && forceReplace)) {
      FItems.erase(FItems.begin() + long(i));
      FItems.emplace_back(element, details);
      return Count() - 1;
    }
    return int(i);
  }
  FItems.emplace_back(element, details);
  return Count() - 1;
}

bool TConflictList::CheckListConflicts(TVelmStatedObjectList& list, const QVariant& param) {
  Clear();
  for (int i = 0; i < list.Count(); ++i) list[i]->ConflictList.Clear();
  for (int i = 0; i < list.Count(); ++i)
    if (list[i]->InternalObjectState() != iosDeleted) list[i]->CheckForConflicts(list, *this, param);
  return HasConflicts();
}

bool TConflictList::ClearObjectConflicts(TVelmStatedObject* element) {
  TConflictList& own = element->ConflictList;
  if (own.Count() == 0) return false;
  const DB_ID id = element->ObjectId();
  for (int i = 0; i < own.Count(); ++i) {
    TVelmStatedObject* other = own[i].ConflictObject;
    if (other == element) continue;
    TConflictList& theirs = other->ConflictList;
    for (int j = 0; j < theirs.Count(); ++j) {
      if (IsEqual(theirs[j].ConflictObject->ObjectId(), id)) {
        theirs.Delete(j);
        break;
      }
    }
  }
  own.Clear();
  for (int i = 0; i < Count();) {
    TConflictContainer& c = FItems[size_t(i)];
    TConflictList& objList = c.ConflictObject->ConflictList;
    if (objList.Count() == 0) {
      Delete(i);
      continue;
    }
    if (!objList.HasErrors() && c.ConflictDetails.ConfType() == octError) c.ConflictDetails.SetConfType(octWarning);
    ++i;
  }
  return true;
}

bool TConflictList::GetHasConflictsOfType(TObjectConflictType type) const {
  for (const auto& c : FItems)
    if (c.ConflictDetails.ConfType() == type) return true;
  return false;
}

bool GetHasConflictsOfType(const TConflictList* list, TObjectConflictType type) {
  return list && list->GetHasConflictsOfType(type);
}

TMajorConflictType TConflictList::MajorConflictType() const {
  if (FItems.empty()) return mjctNone;
  return HasErrors() ? mjctError : mjctWarning;
}

int TConflictList::DifferentConflictTypesCount() const {
  bool seen[256] = {};
  int count = 0;
  for (const auto& c : FItems) {
    const int s = c.ConflictDetails.SubType();
    if (s < 0 || s > 255) {
      ++count;
    } else if (!seen[s]) {
      seen[s] = true;
      ++count;
    }
  }
  return count;
}

// --- TVelmStatedObject ---

TVelmStatedObject::~TVelmStatedObject() = default;

int TVelmStatedObject::StateNumber() const {
  if (ConflictList.Count() == 0) return 2;
  if (ConflictList.HasErrors()) return 0;
  if (ConflictList.HasWarnings()) return 1;
  return 2;
}

void TVelmStatedObject::SetStateModifiedIfNotNew() {
  if (FInternalObjectState != iosNew) FInternalObjectState = iosModified;
}

bool TVelmStatedObject::HasConflictWith(TVelmStatedObject*, TConflictDetails& details) {
  details = TConflictDetails(octError, 0, QString());
  return false;
}

bool TVelmStatedObject::HasSelfConflict(TConflictDetails& details, const QVariant&) {
  details = TConflictDetails(octError, -1, QString());
  return false;
}

bool TVelmStatedObject::CheckForConflicts(TVelmStatedObjectList& list, TConflictList& cl, const QVariant& param) {
  bool result = false;
  TConflictDetails d;
  const DB_ID myId = ObjectId();
  if (BCheckConflictWith) {
    for (int i = 0; i < list.Count(); ++i) {
      TVelmStatedObject* x = list[i];
      if (IsEqual(x->ObjectId(), myId) || x->InternalObjectState() == iosDeleted) continue;
      if (!HasConflictWith(x, d)) continue;
      ConflictList.AddIfNotInTheList(x, d, false);
      cl.AddIfNotInTheList(this, d, true);
      const int symmetric = GetSymmetricConflictSubType(d.SubType());
      if (symmetric != -1) {
        cl.AddIfNotInTheList(x, d, false);
        d.SetSubType(symmetric);
        x->ConflictList.AddIfNotInTheList(this, d, true);
      }
      result = true;
    }
  }
  d.SetConfType(octNone);
  if (HasSelfConflict(d, param) || d.ConfType() != octNone) {
    ConflictList.AddIfNotInTheList(this, d, true);
    cl.AddIfNotInTheList(this, d, true);
    result = true;
  }
  return result;
}

QString TVelmStatedObject::GetConflictSubTypeName(int subType) const {
  return subType == -1 ? QStringLiteral("No errors") : QStringLiteral("Unknown error");
}

// --- TVelmStatedObjectList ---

TVelmStatedObjectList::~TVelmStatedObjectList() {
  for (TVelmStatedObject* o : FItems) delete o;
}

int TVelmStatedObjectList::Add(TVelmStatedObject* element) {
  FItems.push_back(element);
  Notify();
  return Count() - 1;
}

void TVelmStatedObjectList::Insert(int index, TVelmStatedObject* element) {
  if (index < 0 || index > Count()) throw std::out_of_range("List index out of bounds");
  FItems.insert(FItems.begin() + index, element);
  Notify();
}

void TVelmStatedObjectList::Delete(int index) {
  TVelmStatedObject* o = Extract(index);
  delete o;
}

TVelmStatedObject* TVelmStatedObjectList::Extract(int index) {
  if (index < 0 || index >= Count()) throw std::out_of_range("List index out of bounds");
  TVelmStatedObject* o = FItems[size_t(index)];
  FItems.erase(FItems.begin() + index);
  Notify();
  return o;
}

void TVelmStatedObjectList::Clear() {
  while (Count() > 0) Delete(Count() - 1);
}

int TVelmStatedObjectList::GetVelmStatedObjectIndexById(const DB_ID& id) const {
  for (int i = 0; i < Count(); ++i)
    if (IsEqual(FItems[size_t(i)]->ObjectId(), id)) return i;
  return -1;
}

TVelmStatedObject* TVelmStatedObjectList::GetStatedObjectsById(const DB_ID& id) const {
  const int i = GetVelmStatedObjectIndexById(id);
  return i < 0 ? nullptr : FItems[size_t(i)];
}

void TVelmStatedObjectList::SetStatedObjectsById(const DB_ID& id, TVelmStatedObject* element) {
  const int i = GetVelmStatedObjectIndexById(id);
  if (i < 0) throw std::out_of_range("List index out of bounds");
  if (FItems[size_t(i)] == element) return;
  delete FItems[size_t(i)];
  FItems[size_t(i)] = element;
  Notify();
}

bool TVelmStatedObjectList::DeleteStatedObjectById(const DB_ID& id) {
  const int i = GetVelmStatedObjectIndexById(id);
  if (i < 0) return false;
  Delete(i);
  return true;
}

bool TVelmStatedObjectList::MarkObjectDeletedOrDeleteIfNew(const DB_ID& id) {
  const int i = GetVelmStatedObjectIndexById(id);
  if (i < 0) return false;
  if (FItems[size_t(i)]->InternalObjectState() == iosNew) Delete(i);
  else FItems[size_t(i)]->SetInternalObjectState(iosDeleted);
  return true;
}

int TVelmStatedObjectList::GetNETypeCount(TInternalObjectState state) const {
  int n = 0;
  for (const TVelmStatedObject* o : FItems)
    if (o->InternalObjectState() != state) ++n;
  return n;
}

bool TVelmStatedObjectList::Changed() const {
  for (const TVelmStatedObject* o : FItems)
    if (o->InternalObjectState() != iosInitial) return true;
  return FWatchListOp && FListChanged;
}

bool TVelmStatedObjectList::HasUndeletedObjects() const {
  for (const TVelmStatedObject* o : FItems)
    if (o->InternalObjectState() != iosDeleted) return true;
  return false;
}

int TVelmStatedObjectList::GetUnusedDbID() const {
  qint32 maxId = -1;
  for (const TVelmStatedObject* o : FItems) maxId = std::max(maxId, o->ObjectId().dbID);
  return maxId + 1;
}

// --- TFakeIdGeneratorList ---

DB_ID TFakeIdGeneratorList::GetUniqFakeId() {
  --FLastFakeId.dbID;
  return FLastFakeId;
}

bool TFakeIdGeneratorList::ApplyAndClearObjectMarks() {
  bool result = false;
  for (int i = 0; i < Count();) {
    TVelmStatedObject* o = StatedObjects(i);
    switch (o->InternalObjectState()) {
      case iosInitial:
        ++i;
        break;
      case iosDeleted:
        Delete(i);
        result = true;
        break;
      default:
        o->SetInternalObjectState(iosInitial);
        result = true;
        ++i;
        break;
    }
  }
  return result;
}

bool TFakeIdGeneratorList::ExternalChangeDeletes(const DB_ID* ids, quint32 count, TExternalChangeResult& changeRes) {
  bool result = false;
  for (quint32 i = 0; ids && i < count; ++i) {
    if (TVelmStatedObject* o = GetStatedObjectsById(ids[i]); o && o->InternalObjectState() == iosModified)
      ++changeRes.Deleted;
    if (DeleteStatedObjectById(ids[i])) result = true;
  }
  return result;
}

void TFakeIdGeneratorList::ProcessExternalChanges(const TExternalChangeDescr*, TExternalChangeResult& changeRes) {
  changeRes = TExternalChangeResult();
  changeRes.Modified = true;
}
