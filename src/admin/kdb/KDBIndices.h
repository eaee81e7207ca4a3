// Indices of the mirror's tables: each maps a key (record id, integer or text) to the data filed
// under it, in the order filed, and keeps its keys ordered greatest first.
#pragma once

#include "kdb/KDBUtils.h"

#include "IPC_DBIdentity.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

enum TKDBIndexType { itDB_ID = 0, itInteger = 1, itString = 2 };

// Record ids compare by database id, then by box id.
int KDB_DB_IDCmp(const DB_ID& a, const DB_ID& b);
QString KDB_DB_IDToStr(const DB_ID& id);
inline bool operator==(const DB_ID& a, const DB_ID& b) { return a.dbID == b.dbID && a.boxID == b.boxID; }

class EKDBIndexError : public EKDBError {
public:
  using EKDBError::EKDBError;
};
class EKDBIndexNoKey : public EKDBIndexError {
public:
  EKDBIndexNoKey(const QString& keyString, const QString& indexName);
};
class EKDBIndexNoObject : public EKDBIndexError {
public:
  EKDBIndexNoObject(const QString& keyString, const QString& indexName);
};

using TKDBIndexAction = std::function<void(void* data)>;

class TKDBIndex {
public:
  explicit TKDBIndex(const QString& name) : FName(name) {}
  virtual ~TKDBIndex() = default;
  TKDBIndex(const TKDBIndex&) = delete;
  TKDBIndex& operator=(const TKDBIndex&) = delete;
  const QString& Name() const { return FName; }
  virtual TKDBIndexType Type() const = 0;
  virtual void Clear() = 0;
  // Keys greatest first; under a key, data in the order filed.
  virtual void Iterate(const TKDBIndexAction& action) const = 0;
  virtual int KeyCount() const = 0;

private:
  QString FName;
};

namespace kdb_detail {
struct IntGreater {
  bool operator()(std::int32_t a, std::int32_t b) const { return a > b; }
};
struct DbIdGreater {
  bool operator()(const DB_ID& a, const DB_ID& b) const { return KDB_DB_IDCmp(a, b) > 0; }
};
struct TextGreater {
  bool operator()(const QString& a, const QString& b) const { return QString::localeAwareCompare(a, b) > 0; }
};
inline QString key_string(std::int32_t k) { return QString::number(k); }
inline QString key_string(const DB_ID& k) { return KDB_DB_IDToStr(k); }
inline QString key_string(const QString& k) { return k; }
inline bool same_key(std::int32_t a, std::int32_t b) { return a == b; }
inline bool same_key(const DB_ID& a, const DB_ID& b) { return a == b; }
inline bool same_key(const QString& a, const QString& b) { return a == b; }
}  // namespace kdb_detail

template <class Key, class Greater, TKDBIndexType Kind>
class TKDBTypedIndex : public TKDBIndex {
public:
  using TKDBIndex::TKDBIndex;
  using DataList = std::vector<void*>;
  TKDBIndexType Type() const override { return Kind; }

  void AddData(const Key& key, void* data) { FContainer[key].push_back(data); }
  void DeleteData(const Key& key, void* data) {
    auto it = FContainer.find(key);
    if (it == FContainer.end()) throw EKDBIndexNoKey(kdb_detail::key_string(key), Name());
    DataList& l = it->second;
    auto d = std::find(l.begin(), l.end(), data);
    if (d == l.end()) throw EKDBIndexNoObject(kdb_detail::key_string(key), Name());
    if (l.size() == 1)
      FContainer.erase(it);
    else
      l.erase(d);
  }
  void MoveData(const Key& oldKey, const Key& newKey, void* data) {
    if (kdb_detail::same_key(oldKey, newKey)) return;
    DeleteData(oldKey, data);
    AddData(newKey, data);
  }
  int GetCount(const Key& key) const {
    auto it = FContainer.find(key);
    return it == FContainer.end() ? 0 : int(it->second.size());
  }
  // The data filed under the key, or none.
  const DataList* GetItem(const Key& key) const {
    auto it = FContainer.find(key);
    return it == FContainer.end() ? nullptr : &it->second;
  }
  void* GetDefaultData(const Key& key) const {
    const DataList* l = GetItem(key);
    return l && !l->empty() ? l->front() : nullptr;
  }
  void Clear() override { FContainer.clear(); }
  void Iterate(const TKDBIndexAction& action) const override {
    for (const auto& [key, list] : FContainer)
      for (void* d : DataList(list)) action(d);
  }
  int KeyCount() const override { return int(FContainer.size()); }
  const std::map<Key, DataList, Greater>& Container() const { return FContainer; }

private:
  std::map<Key, DataList, Greater> FContainer;
};

using TKDBIntegerIndex = TKDBTypedIndex<std::int32_t, kdb_detail::IntGreater, itInteger>;
using TKDBDbIdIndex = TKDBTypedIndex<DB_ID, kdb_detail::DbIdGreater, itDB_ID>;
using TKDBStringIndex = TKDBTypedIndex<QString, kdb_detail::TextGreater, itString>;

// A table's indexes, all named after the table; index 0 is the primary one.
class TKDBIndexSet {
public:
  TKDBIndexSet(const QString& tableName, const std::vector<TKDBIndexType>& indexTypes);
  static std::unique_ptr<TKDBIndex> CreateIndex(const QString& name, TKDBIndexType type);

  int Count() const { return int(FIndices.size()); }
  TKDBIndex& Index(int i) const;
  void Clear();
  void IteratePrimaryIndx(const TKDBIndexAction& action) const { Index(0).Iterate(action); }

  // A key of the wrong kind for index i raises std::bad_cast before the index is touched.
  template <class Key>
  void AddData(int i, const Key& key, void* data) {
    Typed<Key>(i).AddData(norm(key), data);
  }
  template <class Key>
  void DeleteData(int i, const Key& key, void* data) {
    Typed<Key>(i).DeleteData(norm(key), data);
  }
  template <class Key>
  void MoveData(int i, const Key& oldKey, const Key& newKey, void* data) {
    Typed<Key>(i).MoveData(norm(oldKey), norm(newKey), data);
  }
  template <class Key>
  int GetCount(int i, const Key& key) {
    return Typed<Key>(i).GetCount(norm(key));
  }
  template <class Key>
  void* GetDefaultData(int i, const Key& key) {
    return Typed<Key>(i).GetDefaultData(norm(key));
  }

private:
  static std::int32_t norm(std::int32_t k) { return k; }
  static const DB_ID& norm(const DB_ID& k) { return k; }
  static const QString& norm(const QString& k) { return k; }
  template <class Key>
  auto& Typed(int i) {
    if constexpr (std::is_same_v<Key, DB_ID>)
      return dynamic_cast<TKDBDbIdIndex&>(Index(i));
    else if constexpr (std::is_convertible_v<Key, QString>)
      return dynamic_cast<TKDBStringIndex&>(Index(i));
    else
      return dynamic_cast<TKDBIntegerIndex&>(Index(i));
  }
  std::vector<std::unique_ptr<TKDBIndex>> FIndices;
};
