#include "VelmStatedObject.h"

#include <algorithm>
#include <stdexcept>

bool IsFakeDB_ID(const DB_ID& id) { return id.boxID == FakeBoxID && id.dbID < 0; }

// --- TConflictList ---

// A short list is walked by the entries' current ids. A longer one finds entries through an
// index by id and by object. The index holds each entry's id as it was listed; an object
// renumbered since (fake ids become real ones at Apply) is noticed when it is looked up again, by
// object, and the index takes every entry's current id then.
void TConflictList::Clear() {
  FItems.clear();
  FKeys.clear();
  if (FIndexed) {
    FById.clear();
    FByObject.clear();
  }
  FValidFrom = 0;
  FIndexed = false;
}

void TConflictList::Append(TVelmStatedObject* element, const TConflictDetails& details) {
  const quint64 key = Key(element->ObjectId());
  FItems.emplace_back(element, details);
  FKeys.push_back(key);
  const size_t at = FItems.size() - 1;
  if (!FIndexed) {
    if (FItems.size() > kIndexFrom) ReIndex();
    return;
  }
  FById[key] = at;
  FByObject[element] = at;
  if (FValidFrom == at) FValidFrom = FItems.size();
}

// Positions must be fresh (RefreshPositions) before an erase.
void TConflictList::Erase(size_t at) {
  if (FIndexed) {
    if (auto it = FById.find(FKeys[at]); it != FById.end() && it->second == at) FById.erase(it);
    if (auto it = FByObject.find(FItems[at].ConflictObject); it != FByObject.end() && it->second == at)
      FByObject.erase(it);
  }
  FItems.erase(FItems.begin() + long(at));
  FKeys.erase(FKeys.begin() + long(at));
  FValidFrom = std::min(FValidFrom, at);
}

void TConflictList::Delete(int index) {
  if (index < 0 || index >= Count()) throw std::out_of_range("List index out of bounds");
  RefreshPositions();
  Erase(size_t(index));
}

void TConflictList::RefreshPositions() {
  if (!FIndexed) return;
  for (size_t i = FValidFrom; i < FItems.size(); ++i) {
    FById[FKeys[i]] = i;
    FByObject[FItems[i].ConflictObject] = i;
  }
  FValidFrom = FItems.size();
}

void TConflictList::ReIndex() {
  FById.clear();
  FByObject.clear();
  for (size_t i = 0; i < FItems.size(); ++i) {
    FKeys[i] = Key(FItems[i].ConflictObject->ObjectId());
    // The first entry of an id wins, as a walk over the list would find it.
    FById.emplace(FKeys[i], i);
    FByObject[FItems[i].ConflictObject] = i;
  }
  FValidFrom = FItems.size();
  FIndexed = true;
}

int TConflictList::IndexOf(TVelmStatedObject* element) {
  const quint64 key = Key(element->ObjectId());
  if (!FIndexed) {
    for (size_t i = 0; i < FItems.size(); ++i)
      if (Key(FItems[i].ConflictObject->ObjectId()) == key) return int(i);
    return -1;
  }
  RefreshPositions();
  if (auto it = FByObject.find(element); it != FByObject.end() && FKeys[it->second] != key) {
    // The element was renumbered since it was listed: take every entry's current id.
    ReIndex();
  }
  auto it = FById.find(key);
  if (it == FById.end()) return -1;
  if (Key(FItems[it->second].ConflictObject->ObjectId()) != key) {
    ReIndex();
    it = FById.find(key);
    if (it == FById.end()) return -1;
  }
  return int(it->second);
}

int TConflictList::AddIfNotInTheList(TVelmStatedObject* element, const TConflictDetails& details, bool forceReplace) {
  const int i = IndexOf(element);
  if (i >= 0) {
    const TObjectConflictType t = FItems[size_t(i)].ConflictDetails.ConfType();
    if (details.ConfType() < t || (details.ConfType() == t && forceReplace)) {
      Erase(size_t(i));
      RefreshPositions();
      Append(element, details);
      return Count() - 1;
    }
    return i;
  }
  Append(element, details);
  return Count() - 1;
}

bool TConflictList::CheckListConflicts(TVelmStatedObjectList& list, const QVariant& param) {
  struct Pass {
    TVelmStatedObjectList& l;
    explicit Pass(TVelmStatedObjectList& list) : l(list) { l.BeginConflictCheck(); }
    ~Pass() { l.EndConflictCheck(); }
  } pass(list);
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
  // One pass over this list: entries whose object has no conflicts left go, errors of objects
  // left with warnings only become warnings; then the index is built again.
  size_t kept = 0;
  for (size_t i = 0; i < FItems.size(); ++i) {
    TConflictContainer& c = FItems[i];
    TConflictList& objList = c.ConflictObject->ConflictList;
    if (objList.Count() == 0) continue;
    if (!objList.HasErrors() && c.ConflictDetails.ConfType() == octError) c.ConflictDetails.SetConfType(octWarning);
    if (kept != i) {
      FItems[kept] = std::move(FItems[i]);
      FKeys[kept] = FKeys[i];
    }
    ++kept;
  }
  if (kept != FItems.size()) {
    FItems.erase(FItems.begin() + long(kept), FItems.end());
    FKeys.resize(kept);
    FById.clear();
    FByObject.clear();
    FValidFrom = 0;
    RefreshPositions();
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
  ItemAdded(element);
  Notify();
  return Count() - 1;
}

void TVelmStatedObjectList::Insert(int index, TVelmStatedObject* element) {
  if (index < 0 || index > Count()) throw std::out_of_range("List index out of bounds");
  FItems.insert(FItems.begin() + index, element);
  ItemAdded(element);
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
  ItemRemoved(o);
  Notify();
  return o;
}

int TVelmStatedObjectList::DeleteObjects(std::vector<TVelmStatedObject*> elements) {
  std::sort(elements.begin(), elements.end());
  std::vector<TVelmStatedObject*> removed;
  const auto kept = std::stable_partition(FItems.begin(), FItems.end(), [&](TVelmStatedObject* o) {
    return !std::binary_search(elements.begin(), elements.end(), o);
  });
  removed.assign(kept, FItems.end());
  FItems.erase(kept, FItems.end());
  for (TVelmStatedObject* o : removed) {
    ItemRemoved(o);
    Notify();
  }
  for (TVelmStatedObject* o : removed) delete o;
  return int(removed.size());
}

void TVelmStatedObjectList::Clear() {
  while (Count() > 0) Delete(Count() - 1);
}

TVelmStatedObject* TVelmStatedObjectList::LookUpById(const DB_ID& id) const {
  for (TVelmStatedObject* o : FItems)
    if (IsEqual(o->ObjectId(), id)) return o;
  return nullptr;
}

int TVelmStatedObjectList::IndexOf(const TVelmStatedObject* element) const {
  const auto it = std::find(FItems.begin(), FItems.end(), element);
  return it == FItems.end() ? -1 : int(it - FItems.begin());
}

int TVelmStatedObjectList::GetVelmStatedObjectIndexById(const DB_ID& id) const {
  const TVelmStatedObject* o = LookUpById(id);
  return o ? IndexOf(o) : -1;
}

void TVelmStatedObjectList::SetStatedObjectsById(const DB_ID& id, TVelmStatedObject* element) {
  const int i = GetVelmStatedObjectIndexById(id);
  if (i < 0) throw std::out_of_range("List index out of bounds");
  if (FItems[size_t(i)] == element) return;
  TVelmStatedObject* old = FItems[size_t(i)];
  FItems[size_t(i)] = element;
  ItemRemoved(old);
  ItemAdded(element);
  delete old;
  Notify();
}

bool TVelmStatedObjectList::DeleteStatedObjectById(const DB_ID& id) {
  const int i = GetVelmStatedObjectIndexById(id);
  if (i < 0) return false;
  Delete(i);
  return true;
}

bool TVelmStatedObjectList::MarkObjectDeletedOrDeleteIfNew(const DB_ID& id) {
  TVelmStatedObject* o = LookUpById(id);
  if (!o) return false;
  if (o->InternalObjectState() == iosNew) Delete(IndexOf(o));
  else o->SetInternalObjectState(iosDeleted);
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
