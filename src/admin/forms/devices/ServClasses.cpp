#include "ServClasses.h"

#include <algorithm>
#include <memory>

void TIndexElementList::SetIndexElement(int i, TIndexElement* element) {
  TIndexElement*& slot = FItems.at(std::size_t(i));
  if (slot != element) delete slot;
  slot = element;
}

void TIndexElementList::Clear() {
  for (TIndexElement* e : FItems) delete e;
  FItems.clear();
}

int TIndexElementList::UpperBound(const DB_ID& id) const {
  int lo = 0, hi = Count() - 1;
  if (hi < 0) return 0;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (DB_IDCmp(FItems[std::size_t(mid)]->Id, id) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

TIndexElement* TIndexElementList::InsertElement(TIndexElement* element) {
  std::unique_ptr<TIndexElement> owned(element);  // freed should the list not grow
  const int at = UpperBound(element->Id);
  if (at < Count() && DB_IDCmp(element->Id, FItems[std::size_t(at)]->Id) < 0)
    FItems.insert(FItems.begin() + at, element);
  else
    FItems.push_back(element);
  owned.release();
  return element;
}

int TIndexElementList::ElementIndexById(const DB_ID& id) const {
  auto cmp = [this, &id](int i) { return DB_IDCmp(id, FItems[std::size_t(i)]->Id); };
  int lo = 0, hi = Count() - 1;
  // The ends of the range first, then its middle.
  while (lo <= hi) {
    const int low = cmp(lo);
    if (low == 0) return lo;
    const int high = cmp(hi);
    if (high == 0) return hi;
    if (low < 0 || high > 0) return -1;
    ++lo;
    --hi;
    if (lo > hi) return -1;
    const int mid = (lo + hi) / 2;
    const int c = cmp(mid);
    if (c == 0) return mid;
    if (c < 0)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return -1;
}

TIndexElement* TIndexElementList::ElementById(const DB_ID& id) const {
  const int i = ElementIndexById(id);
  return i >= 0 ? FItems[std::size_t(i)] : nullptr;
}

void TIndexElementList::SortByIndex() {
  std::stable_sort(FItems.begin(), FItems.end(),
                   [](const TIndexElement* a, const TIndexElement* b) { return DB_IDCmp(a->Id, b->Id) < 0; });
}

void TIndexElementList::Delete(int i) {
  delete FItems.at(std::size_t(i));
  FItems.erase(FItems.begin() + i);
}
