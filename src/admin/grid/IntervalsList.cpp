#include "IntervalsList.h"

#include <algorithm>

namespace VelmGrid {

int TIntList::Add(int v) {
  if (!FSorted) {
    FItems.push_back(v);
    return Count() - 1;
  }
  int i;
  if (Find(v, i)) return i;
  FItems.insert(FItems.begin() + i, v);
  return i;
}

void TIntList::Insert(int index, int v) {
  if (FSorted) {
    Add(v);
    return;
  }
  FItems.insert(FItems.begin() + index, v);
}

int TIntList::Remove(int v) {
  int i = IndexOf(v);
  if (i >= 0) Delete(i);
  return i;
}

int TIntList::IndexOf(int v) const {
  int i;
  return Find(v, i) ? i : -1;
}

bool TIntList::Find(int v, int& index) const {
  if (FSorted) {
    auto it = std::lower_bound(FItems.begin(), FItems.end(), v);
    index = static_cast<int>(it - FItems.begin());
    return it != FItems.end() && *it == v;
  }
  auto it = std::find(FItems.begin(), FItems.end(), v);
  index = static_cast<int>(it - FItems.begin());
  return it != FItems.end();
}

void TIntList::SetSorted(bool v) {
  FSorted = v;
  std::sort(FItems.begin(), FItems.end());
}

// ---------------------------------------------------------------------------------------------

void TIntervalsList::Changed() {
  if (OnChange) OnChange(this);
}

void TIntervalsList::Clear() {
  FList.Clear();
  Changed();
}

bool TIntervalsList::Search(int n, int& index) const {
  const auto& v = FList.Raw();
  int lo = 0, hi = IntervalsCount() - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int b = v[2 * mid], e = v[2 * mid + 1];
    if (n < b)
      hi = mid - 1;
    else if (n > e)
      lo = mid + 1;
    else {
      index = 2 * mid;
      return true;
    }
  }
  index = 2 * lo;
  return false;
}

bool TIntervalsList::IsIncluded(int n) const {
  int i;
  return Search(n, i);
}

long long TIntervalsList::NumbersCount() const {
  long long s = 0;
  const auto& v = FList.Raw();
  for (size_t k = 0; k + 1 < v.size(); k += 2) s += static_cast<long long>(v[k + 1]) - v[k] + 1;
  return s;
}

void TIntervalsList::Join2Intervals(int k) {
  auto& v = FList.Raw();
  if (k < 0 || k + 3 >= static_cast<int>(v.size())) return;
  if (static_cast<long long>(v[k + 1]) + 1 >= v[k + 2]) {
    v[k + 1] = std::max(v[k + 1], v[k + 3]);
    v.erase(v.begin() + k + 2, v.begin() + k + 4);
    Changed();
  }
}

void TIntervalsList::Add(int n) {
  int i;
  if (Search(n, i)) return;
  auto& v = FList.Raw();
  bool hasNext = i < static_cast<int>(v.size());
  bool hasPrev = i >= 2;
  if (hasNext && v[i] == n + 1) {
    v[i] = n;
    Join2Intervals(i - 2);
  } else if (hasPrev && v[i - 1] == n - 1) {
    v[i - 1] = n;
    Join2Intervals(i - 2);
  } else {
    v.insert(v.begin() + i, {n, n});
  }
  Changed();
}

void TIntervalsList::AddInterval(int begin, int end) {
  if (end < begin) return;
  // Merges [begin, end] with every interval it touches or overlaps.
  auto& v = FList.Raw();
  int cnt = IntervalsCount();
  int lo = 0, hi = cnt;
  // first interval whose end >= begin - 1
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (static_cast<long long>(v[2 * mid + 1]) < static_cast<long long>(begin) - 1)
      lo = mid + 1;
    else
      hi = mid;
  }
  int first = lo;
  int last = first;
  while (last < cnt && static_cast<long long>(v[2 * last]) <= static_cast<long long>(end) + 1) ++last;
  int nb = begin, ne = end;
  if (last > first) {
    nb = std::min(nb, v[2 * first]);
    ne = std::max(ne, v[2 * (last - 1) + 1]);
    v.erase(v.begin() + 2 * first, v.begin() + 2 * last);
  }
  v.insert(v.begin() + 2 * first, {nb, ne});
  Changed();
}

void TIntervalsList::AssignSorted(const std::vector<int>& nums) {
  auto& v = FList.Raw();
  v.clear();
  for (int n : nums) {
    if (!v.empty() && static_cast<long long>(v.back()) + 1 >= n) {
      v.back() = std::max(v.back(), n);
    } else {
      v.push_back(n);
      v.push_back(n);
    }
  }
  Changed();
}

void TIntervalsList::Delete(int n) {
  int i;
  if (!Search(n, i)) return;
  auto& v = FList.Raw();
  int b = v[i], e = v[i + 1];
  if (b == e)
    v.erase(v.begin() + i, v.begin() + i + 2);
  else if (n == b)
    v[i] = n + 1;
  else if (n == e)
    v[i + 1] = n - 1;
  else {
    v[i + 1] = n - 1;
    v.insert(v.begin() + i + 2, {n + 1, e});
  }
  Changed();
}

QString TIntervalsList::AsString() const {
  QStringList parts;
  const auto& v = FList.Raw();
  for (size_t k = 0; k + 1 < v.size(); k += 2) parts << QStringLiteral("%1..%2").arg(v[k]).arg(v[k + 1]);
  return parts.join(QStringLiteral(", "));
}

}  // namespace VelmGrid
