// Record identity: operations on DB_ID and lists of ids.
#pragma once

#include "AdminKitExport.h"
#include "LocalServerRecords.h"
#include "ObjectPool.h"

#include <QString>

#include <stdexcept>
#include <vector>

inline constexpr DB_ID NullDB_ID = {0, -1};

VELM_ADMINKIT_EXPORT bool IsEqual(const DB_ID& id1, const DB_ID& id2);
VELM_ADMINKIT_EXPORT bool IsNull(const DB_ID& id);
VELM_ADMINKIT_EXPORT void SetNull(DB_ID& id);
// -1, 0, 1 by database id (signed), then box id (unsigned): the order of the 64-bit form.
VELM_ADMINKIT_EXPORT int DB_IDCmp(const DB_ID& id1, const DB_ID& id2);
// 64-bit form: database id in the high word, box id in the low word.
VELM_ADMINKIT_EXPORT qint64 DB_IDToInt64(const DB_ID& id);
VELM_ADMINKIT_EXPORT DB_ID Int64ToDB_ID(qint64 value);
VELM_ADMINKIT_EXPORT QString DB_IDToStr(const DB_ID& id);
VELM_ADMINKIT_EXPORT DB_ID StrToDB_ID(const QString& text);

using TDB_IDDynArray = std::vector<DB_ID>;
using TClientIdDynArray = std::vector<DB_ID>;
using TGroupIdDynArray = std::vector<DB_ID>;
using TLocationIdDynArray = std::vector<DB_ID>;
using TSpeedDialIdDynArray = std::vector<DB_ID>;
using TMailIdDynArray = std::vector<qint32>;
using TOutgoingFaxIdDynArray = std::vector<qint32>;
using TDBIdListSortContextCompare = int (*)(const DB_ID& id1, const DB_ID& id2, void* context);

class VELM_ADMINKIT_EXPORT TDB_IDContainer : public TGenericPooledObject<TDB_IDContainer> {
public:
  explicit TDB_IDContainer(const DB_ID& id) : ID(id) {}
  DB_ID ID;
};

class VELM_ADMINKIT_EXPORT EDB_IDListError : public std::runtime_error {
public:
  explicit EDB_IDListError(const char* message) : std::runtime_error(message) {}
};

class VELM_ADMINKIT_EXPORT TDB_IDList {
public:
  TDB_IDList() = default;
  ~TDB_IDList();
  TDB_IDList(const TDB_IDList&) = delete;
  TDB_IDList& operator=(const TDB_IDList&) = delete;

  int Count() const { return int(FItems.size()); }
  int AddDB_ID(const DB_ID& id);
  // Clears target, appends every id in order, returns target.
  TDB_IDList& Clone(TDB_IDList& target) const;
  // The null id outside 0..Count-1.
  DB_ID GetDB_IDItem(int index) const;
  // Raises EDB_IDListError "List Index is out of bounds" outside 0..Count-1.
  void SetDB_IDItem(int index, const DB_ID& id);
  DB_ID operator[](int index) const { return GetDB_IDItem(index); }
  void Delete(int index);
  void Clear();
  void SortList();
  int IndexOf(const DB_ID& id) const;

private:
  std::vector<TDB_IDContainer*> FItems;
};
