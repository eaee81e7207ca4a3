// Sorted list of integers and the interval list that holds a grid's row or column selection as
// sorted, disjoint, merged intervals.
#pragma once

#include "GridTypes.h"

#include <functional>
#include <vector>

namespace VelmGrid {

class VELM_ADMINKIT_EXPORT TIntList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  int Items(int i) const { return FItems.at(i); }
  void SetItem(int i, int v) { FItems.at(i) = v; }
  int Add(int v);
  void Insert(int index, int v);
  void Delete(int index) { FItems.erase(FItems.begin() + index); }
  int First() const { return FItems.front(); }
  int Last() const { return FItems.back(); }
  int Remove(int v);
  int IndexOf(int v) const;
  bool Find(int v, int& index) const;
  bool Sorted() const { return FSorted; }
  void SetSorted(bool v);
  void Clear() { FItems.clear(); }
  std::vector<int>& Raw() { return FItems; }
  const std::vector<int>& Raw() const { return FItems; }

 private:
  std::vector<int> FItems;
  bool FSorted = false;
};

enum class TIntervalBound : quint8 { ibBegin, ibEnd };

class VELM_ADMINKIT_EXPORT TIntervalsList {
 public:
  using TNotify = std::function<void(TIntervalsList*)>;

  void Clear();
  bool IsIncluded(int n) const;
  int IntervalsCount() const { return FList.Count() / 2; }
  long long NumbersCount() const;
  int Intervals(int k, TIntervalBound b) const { return FList.Items(2 * k + (b == TIntervalBound::ibEnd ? 1 : 0)); }
  void Add(int n);
  void AddInterval(int begin, int end);
  void Delete(int n);
  QString AsString() const;
  // First begin / last end; -1 when empty.
  int FirstNumber() const { return FList.Count() ? FList.First() : -1; }
  int LastNumber() const { return FList.Count() ? FList.Last() : -1; }
  // Replaces the whole content by intervals built from sorted numbers; one change event.
  void AssignSorted(const std::vector<int>& sortedNumbers);
  TNotify OnChange;

  // Binary search: position (even) of the interval holding n, or where one would be inserted.
  bool Search(int n, int& index) const;

 private:
  void Changed();
  void Join2Intervals(int k);
  TIntList FList;
};

}  // namespace VelmGrid
