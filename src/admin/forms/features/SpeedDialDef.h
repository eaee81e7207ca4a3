// The system's speed dials on the client: records in display order (a record's number is its
// row), loading and storing them through the data manager, and the checks and row moves of the
// speed-dial window.
#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "common/VelmTypes.h"

inline constexpr int kMaxSpeedDials = 1024;
inline constexpr int kSpeedDialNameLen = 31;
inline constexpr int kSpeedDialPhoneLen = 31;
inline constexpr int kSpeedDialSipLen = 255;

class TSpeedDialRec {
public:
  TSpeedDialRec() = default;
  bool IsNew() const { return FIsNew; }
  bool IsDeleted() const { return FIsDeleted; }
  bool IsModified() const { return FIsModified; }
  void SetIsNew(bool v) { FIsNew = v; }
  void SetIsDeleted(bool v) { FIsDeleted = v; }
  void SetIsModified(bool v) { FIsModified = v; }
  void CopyTo(TSpeedDialRec& dest) const { dest = *this; }

  DB_ID ID = NullDB_ID;
  int Num = 0;
  QString Name, Phone, SIP_Address;

private:
  bool FIsNew = false;
  bool FIsDeleted = false;
  bool FIsModified = false;
};

class TSpeedDialList {
public:
  int Count() const { return int(FItems.size()); }
  TSpeedDialRec* Records(int i) const { return FItems[size_t(i)].get(); }
  TSpeedDialRec* Add(std::unique_ptr<TSpeedDialRec> r);
  std::unique_ptr<TSpeedDialRec> Extract(int i);
  void Exchange(int a, int b) { std::swap(FItems[size_t(a)], FItems[size_t(b)]); }
  void Clear() { FItems.clear(); }
  // Every record's number becomes its index.
  void UpdateNums();

  // Replaces the list with the server's, sorted by number; false (with the error box) on failure.
  bool Velm_GetSpeedDialList();

private:
  std::vector<std::unique_ptr<TSpeedDialRec>> FItems;
};

// Stores the deleted records, then the list, in one transaction: numbers taken from the rows,
// texts cut to their limits, new records get their ids. The first failure shows its message,
// abandons the whole transaction (nothing of this apply stays stored) and gives false. On
// success the deleted records are dropped from `deleted`.
bool Velm_SetSpeedDialLists(TSpeedDialList& deleted, TSpeedDialList& list);

// The first record that may not be stored: its row, or -1 when all pass; `error` its message.
int ValidateSpeedDials(const TSpeedDialList& list, QString& error);
// The check of one SIP address ("" when it passes).
QString CheckSpeedDialSipAddress(const QString& address);

// Moves the rows by `step` (-1 or +1) where the neighbour exists, marking both records modified;
// the result is the rows to select afterwards.
std::vector<int> MoveSpeedDialRows(TSpeedDialList& list, std::vector<int> rows, int step);

// Appends copies of the imported records up to the limit; true when some had to be dropped.
bool MergeSpeedDialLists(TSpeedDialList& list, const TSpeedDialList& imported);
