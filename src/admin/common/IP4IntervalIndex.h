// IPv4 interval index (an interval tree) and the process-wide registry of address-range groups
// that overlap checks ask in turn. Objects are referenced, never owned.
#pragma once

#include "AdminKitExport.h"
#include "LocalServerRecords.h"

#include <QString>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

struct TIP4Interval {
  quint32 low_ = 0;
  quint32 high_ = 0;
};

VELM_ADMINKIT_EXPORT TIP4Interval IP4Interval(const t_ip_address& first, const t_ip_address& last);
VELM_ADMINKIT_EXPORT QString IP4Interval2String(const TIP4Interval& interval);
// Closed bounds: [1, 5] and [5, 9] overlap.
VELM_ADMINKIT_EXPORT bool IP4IntervalsOverlap(const TIP4Interval& a, const TIP4Interval& b);

class VELM_ADMINKIT_EXPORT EIPRangeIndexError : public std::runtime_error {
public:
  explicit EIPRangeIndexError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
  QString Message() const { return m_message; }

private:
  QString m_message;
};
class VELM_ADMINKIT_EXPORT EIPRangeIndexNoKey : public EIPRangeIndexError {
public:
  explicit EIPRangeIndexNoKey(const TIP4Interval& interval);
};
class VELM_ADMINKIT_EXPORT EIPRangeIndexNoObject : public EIPRangeIndexError {
public:
  explicit EIPRangeIndexNoObject(const TIP4Interval& interval);
};

class VELM_ADMINKIT_EXPORT TIP4IntervalIndexEntry {
public:
  TIP4IntervalIndexEntry() = default;
  TIP4IntervalIndexEntry(const TIP4Interval& interval, void* object) : FKey(interval), FList{object} {}
  TIP4Interval FKey;
  quint32 max_high = 0;
  std::vector<void*> FList;
};

class VELM_ADMINKIT_EXPORT TIP4IntervalGroup {
public:
  virtual ~TIP4IntervalGroup();
  virtual bool HasIntersection(const TIP4Interval& interval, TIP4IntervalIndexEntry*& entry) = 0;
  virtual void Load() {}
};

class VELM_ADMINKIT_EXPORT TIP4IntervalIndex : public TIP4IntervalGroup {
public:
  TIP4IntervalIndex();
  ~TIP4IntervalIndex() override;
  TIP4IntervalIndex(const TIP4IntervalIndex&) = delete;
  TIP4IntervalIndex& operator=(const TIP4IntervalIndex&) = delete;

  void Clear();
  int EntryCount() const { return FCount; }

  void AddObject(const TIP4Interval& interval, void* object);
  void AddObject(quint32 address, void* object) { AddObject(TIP4Interval{address, address}, object); }
  void AddObject(quint32 low, quint32 high, void* object) { AddObject(TIP4Interval{low, high}, object); }
  void DeleteObject(const TIP4Interval& interval, void* object);
  void DeleteObject(quint32 address, void* object) { DeleteObject(TIP4Interval{address, address}, object); }
  void DeleteObject(quint32 low, quint32 high, void* object) { DeleteObject(TIP4Interval{low, high}, object); }
  bool IsObjectIndexed(const TIP4Interval& interval, void* object) const;
  bool IsObjectIndexed(quint32 address, void* object) const { return IsObjectIndexed(TIP4Interval{address, address}, object); }
  bool IsObjectIndexed(quint32 low, quint32 high, void* object) const { return IsObjectIndexed(TIP4Interval{low, high}, object); }

  int GetCount(const TIP4Interval& interval) const;
  bool IsDuplicated(const TIP4Interval& interval) const { return GetCount(interval) > 1; }
  TIP4Interval GetKey(const TIP4Interval& interval) const;
  const std::vector<void*>& GetList(const TIP4Interval& interval) const;

  // An entry overlapping the interval; the interval's own entry counts only when it holds
  // more than one object.
  bool HasIntersection(const TIP4Interval& interval, TIP4IntervalIndexEntry*& entry) override;

  struct Node;  // tree node, internal

private:
  Node* Find(const TIP4Interval& key) const;
  Node* FRoot = nullptr;
  int FCount = 0;
  quint32 FSeed = 0x9E3779B9u;
};

class VELM_ADMINKIT_EXPORT TIP4OneInterval : public TIP4IntervalGroup {
public:
  explicit TIP4OneInterval(void* object) : FEntry(TIP4Interval{0, 0}, object) {}
  TIP4IntervalIndexEntry& Entry() { return FEntry; }
  bool HasIntersection(const TIP4Interval& interval, TIP4IntervalIndexEntry*& entry) override;

private:
  TIP4IntervalIndexEntry FEntry;
};

class VELM_ADMINKIT_EXPORT TIP4Intervals {
public:
  // The process-wide registry.
  static TIP4Intervals& GetInstance();

  // A group added after the first search is loaded at the next one.
  void AddGroup(TIP4IntervalGroup* group) {
    FGroups.push_back(group);
    if (FInitialized) FUnloaded.push_back(group);
  }
  void RemoveGroup(TIP4IntervalGroup* group) {
    std::erase(FGroups, group);
    std::erase(FUnloaded, group);
  }
  bool HasGroup(const TIP4IntervalGroup* group) const {
    return std::find(FGroups.begin(), FGroups.end(), group) != FGroups.end();
  }
  // Loads every group on the first search; replaceWhat is asked as replaceBy (skipped when null).
  bool HasIntersection(const TIP4Interval& interval, TIP4IntervalIndexEntry*& entry,
                       TIP4IntervalGroup* replaceWhat = nullptr, TIP4IntervalGroup* replaceBy = nullptr);
  bool HasIntersection(quint32 address, TIP4IntervalIndexEntry*& entry, TIP4IntervalGroup* replaceWhat = nullptr,
                       TIP4IntervalGroup* replaceBy = nullptr) {
    return HasIntersection(TIP4Interval{address, address}, entry, replaceWhat, replaceBy);
  }

private:
  std::vector<TIP4IntervalGroup*> FGroups;
  std::vector<TIP4IntervalGroup*> FUnloaded;
  bool FInitialized = false;
};
