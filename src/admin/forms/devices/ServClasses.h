// A small sorted index of ids: elements kept in id order, found by binary search; the device
// status window's elements also carry the grid row of their device and its managed device.
#pragma once

#include "common/VelmTypes.h"

#include <vector>

class TIndexElement {
public:
  TIndexElement(const DB_ID& id, int data) : Id(id), Data(data) {}
  virtual ~TIndexElement() = default;
  DB_ID Id;
  int Data;
};

// A device of the status grid: its id, its grid row and the id of its managed device.
class TDisplayDeviceIndex : public TIndexElement {
public:
  TDisplayDeviceIndex(const DB_ID& id, int row, const DB_ID& residentId) : TIndexElement(id, row), ResidentId(residentId) {}
  int GridRow() const { return Data; }
  void SetGridRow(int row) { Data = row; }
  DB_ID ResidentId;
};

// Owns its elements, sorted by id (DB_IDCmp); ids are unique within one index.
class TIndexElementList {
public:
  TIndexElementList() = default;
  TIndexElementList(const TIndexElementList&) = delete;
  TIndexElementList& operator=(const TIndexElementList&) = delete;
  ~TIndexElementList() { Clear(); }
  int Count() const { return int(FItems.size()); }
  TIndexElement* GetIndexElement(int i) const { return FItems.at(std::size_t(i)); }
  // Replaces (and frees) the element at i; the list stays in id order only when the id does.
  void SetIndexElement(int i, TIndexElement* element);
  TIndexElement* operator[](int i) const { return GetIndexElement(i); }
  // Takes the element into its place by id; returns it.
  TIndexElement* InsertElement(TIndexElement* element);
  // The position of the id, -1 when absent or the list is empty.
  int ElementIndexById(const DB_ID& id) const;
  TIndexElement* ElementById(const DB_ID& id) const;
  // The first position whose id is not below `id` (the last position when all are below).
  int UpperBound(const DB_ID& id) const;
  void SortByIndex();
  // Removes and frees the element at i.
  void Delete(int i);
  void Clear();

private:
  // Owned; plain pointers so that an insertion moves them as one block.
  std::vector<TIndexElement*> FItems;
};
