// Edit-state model: list elements with edit states, fake ids of new elements, and conflicts
// between elements.
#pragma once

#include "AdminKitExport.h"
#include "VelmTypes.h"

#include <QString>
#include <QVariant>

#include <unordered_map>
#include <vector>

enum TInternalObjectState { iosInitial = 0, iosNew = 1, iosDeleted = 2, iosModified = 3 };
enum TObjectConflictType { octError = 0, octWarning = 1, octNone = 2 };
enum TMajorConflictType { mjctNone = 0, mjctError = 1, mjctWarning = 2 };

// The fake box id of new elements; their database ids count down from -124.
inline constexpr quint32 FakeBoxID = 4294967295u;

VELM_ADMINKIT_EXPORT bool IsFakeDB_ID(const DB_ID& id);

class VELM_ADMINKIT_EXPORT TConflictDetails {
public:
  TConflictDetails() = default;
  TConflictDetails(TObjectConflictType type, int subType, const QString& details)
      : FConfType(type), FSubType(subType), FDetails(details) {}
  TObjectConflictType ConfType() const { return FConfType; }
  int SubType() const { return FSubType; }
  const QString& Details() const { return FDetails; }
  void SetConfType(TObjectConflictType v) { FConfType = v; }
  void SetSubType(int v) { FSubType = v; }
  void SetDetails(const QString& v) { FDetails = v; }

private:
  TObjectConflictType FConfType = octNone;
  int FSubType = -1;
  QString FDetails;
};

class TVelmStatedObject;
class TVelmStatedObjectList;

struct TConflictContainer {
  TConflictContainer(TVelmStatedObject* object, const TConflictDetails& details)
      : ConflictObject(object), ConflictDetails(details) {}
  TVelmStatedObject* ConflictObject;  // not owned
  TConflictDetails ConflictDetails;
};

class VELM_ADMINKIT_EXPORT TConflictList {
public:
  int Count() const { return int(FItems.size()); }
  TConflictContainer& ConflictContainers(int index) { return FItems.at(size_t(index)); }
  const TConflictContainer& ConflictContainers(int index) const { return FItems.at(size_t(index)); }
  TConflictContainer& operator[](int index) { return ConflictContainers(index); }
  void Clear();
  void Delete(int index);

  // Keeps at most one entry per record id, the most severe one; see the .cpp.
  int AddIfNotInTheList(TVelmStatedObject* element, const TConflictDetails& details, bool forceReplace);
  bool CheckListConflicts(TVelmStatedObjectList& list, const QVariant& param = QVariant());
  bool ClearObjectConflicts(TVelmStatedObject* element);
  // Position of the entry of the element's record id, or -1.
  int IndexOf(TVelmStatedObject* element);
  // Takes the entries' current ids again; for whoever renumbers objects that are listed here
  // (lookups also notice a renumbered element themselves).
  void ReIndex();

  bool GetHasConflictsOfType(TObjectConflictType type) const;
  bool HasErrors() const { return GetHasConflictsOfType(octError); }
  bool HasWarnings() const { return GetHasConflictsOfType(octWarning); }
  bool HasConflicts() const { return !FItems.empty(); }
  TMajorConflictType MajorConflictType() const;
  int DifferentConflictTypesCount() const;

private:
  static quint64 Key(const DB_ID& id) { return (quint64(id.boxID) << 32) | quint32(id.dbID); }
  void Append(TVelmStatedObject* element, const TConflictDetails& details);
  void Erase(size_t at);
  // Positions of entries at or after FValidFrom are stale after an erase; refreshed on demand.
  void RefreshPositions();

  // Lists of up to this many entries (an object's own list mostly holds one) are walked; longer
  // ones keep the index.
  static constexpr size_t kIndexFrom = 8;

  std::vector<TConflictContainer> FItems;
  // The index: each entry's id as it was listed (FKeys, parallel to FItems), the position by id
  // and by object; kept while FIndexed.
  std::vector<quint64> FKeys;
  std::unordered_map<quint64, size_t> FById;
  std::unordered_map<const TVelmStatedObject*, size_t> FByObject;
  size_t FValidFrom = 0;
  bool FIndexed = false;
};

// Null-safe form for a list that may not exist.
VELM_ADMINKIT_EXPORT bool GetHasConflictsOfType(const TConflictList* list, TObjectConflictType type);

class VELM_ADMINKIT_EXPORT TVelmStatedObject {
public:
  TVelmStatedObject() = default;
  virtual ~TVelmStatedObject();
  TVelmStatedObject(const TVelmStatedObject&) = delete;
  TVelmStatedObject& operator=(const TVelmStatedObject&) = delete;

  TInternalObjectState InternalObjectState() const { return FInternalObjectState; }
  void SetInternalObjectState(TInternalObjectState s) { FInternalObjectState = s; }
  DB_ID ObjectId() const { return GetObjectId(); }
  bool IdIsFake() const { return IsFakeDB_ID(GetObjectId()); }
  // 2 without conflicts; else 0 with an error, 1 with a warning, 2 otherwise.
  int StateNumber() const;
  void SetStateModifiedIfNotNew();

  bool BCheckConflictWith = true;
  TConflictList ConflictList;

  virtual DB_ID GetObjectId() const = 0;
  virtual bool HasConflictWith(TVelmStatedObject* other, TConflictDetails& details);
  virtual bool HasSelfConflict(TConflictDetails& details, const QVariant& param);
  virtual int GetSymmetricConflictSubType(int subType) const { return subType; }
  virtual bool CheckForConflicts(TVelmStatedObjectList& list, TConflictList& conflictList, const QVariant& param);
  virtual QString GetConflictSubTypeName(int subType) const;

private:
  TInternalObjectState FInternalObjectState = iosInitial;
};

// Filled when a change notice from another administrator is applied to a list.
struct TExternalChangeResult {
  qint32 Changed = 0;
  qint32 Deleted = 0;
  qint32 DelChanged = 0;
  qint32 CascadeDeleted = 0;
  bool Modified = false;
};

// The change notice record of the server-call library (defined with the central lists).
struct TExternalChangeDescr;

// Owning list of stated objects.
class VELM_ADMINKIT_EXPORT TVelmStatedObjectList {
public:
  TVelmStatedObjectList() = default;
  virtual ~TVelmStatedObjectList();
  TVelmStatedObjectList(const TVelmStatedObjectList&) = delete;
  TVelmStatedObjectList& operator=(const TVelmStatedObjectList&) = delete;

  int Count() const { return int(FItems.size()); }
  TVelmStatedObject* StatedObjects(int index) const { return FItems.at(size_t(index)); }
  TVelmStatedObject* operator[](int index) const { return StatedObjects(index); }
  virtual int Add(TVelmStatedObject* element);
  void Insert(int index, TVelmStatedObject* element);
  void Delete(int index);                       // destroys the element
  TVelmStatedObject* Extract(int index);        // hands the element to the caller
  void Clear();
  // Removes and destroys the given elements of the list in one pass (the others keep their
  // order; repeats and elements of other lists are ignored); answers how many.
  virtual int DeleteObjects(std::vector<TVelmStatedObject*> elements);

  int GetVelmStatedObjectIndexById(const DB_ID& id) const;
  TVelmStatedObject* GetStatedObjectsById(const DB_ID& id) const { return LookUpById(id); }
  // Position of the element, -1 when it is not in the list.
  int IndexOf(const TVelmStatedObject* element) const;
  // Replaces (and destroys) the element with that id; throws std::out_of_range when none.
  void SetStatedObjectsById(const DB_ID& id, TVelmStatedObject* element);
  virtual bool DeleteStatedObjectById(const DB_ID& id);
  virtual bool MarkObjectDeletedOrDeleteIfNew(const DB_ID& id);

  int GetNETypeCount(TInternalObjectState state) const;
  int ChangeCount() const { return GetNETypeCount(iosInitial); }
  int UnCommitedCount() const { return GetNETypeCount(iosDeleted); }
  bool Changed() const;
  bool HasUndeletedObjects() const;
  bool WatchListOperations() const { return FWatchListOp; }
  void SetWatchListOperations(bool on) { FWatchListOp = on; }
  void ClearListOpFlag() { FListChanged = false; }
  int GetUnusedDbID() const;

  // Called around a whole-list conflict check (TConflictList::CheckListConflicts); a list may keep
  // lookups for the check in between, as its objects don't change while it runs.
  virtual void BeginConflictCheck() {}
  virtual void EndConflictCheck() {}

protected:
  // Called on every addition, extraction or deletion.
  virtual void Notify() { FListChanged = true; }
  // Called for each element entering or leaving the list (a list may keep lookups of its own).
  virtual void ItemAdded(TVelmStatedObject*) {}
  virtual void ItemRemoved(TVelmStatedObject*) {}
  // The first element with that id, or null; a list with an index of its own answers from it.
  virtual TVelmStatedObject* LookUpById(const DB_ID& id) const;

private:
  std::vector<TVelmStatedObject*> FItems;
  bool FWatchListOp = false;
  bool FListChanged = false;
};

class VELM_ADMINKIT_EXPORT TFakeIdGeneratorList : public TVelmStatedObjectList {
public:
  TFakeIdGeneratorList() = default;
  DB_ID FLastFakeId = {FakeBoxID, -123};

  DB_ID GetUniqFakeId();
  bool ApplyAndClearObjectMarks();
  bool ExternalChangeDeletes(const DB_ID* ids, quint32 count, TExternalChangeResult& changeRes);
  virtual void ProcessExternalChanges(const TExternalChangeDescr* notification, TExternalChangeResult& changeRes);
};
