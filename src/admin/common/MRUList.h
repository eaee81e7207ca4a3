// Most-recently-used lists of texts and their place in the settings file.
#pragma once

#include "AdminKitExport.h"

#include <QString>
#include <QStringList>

namespace qtvcl {
class IniFile;
}

class VELM_ADMINKIT_EXPORT TMRUList {
 public:
  // maxCapacity -1: no limit.
  explicit TMRUList(int maxCapacity = -1) : FMaxCapacity(maxCapacity) {}
  virtual ~TMRUList() = default;

  int Count() const { return int(FList.size()); }
  const QString& Item(int index) const { return FList.at(index); }
  const QStringList& Strings() const { return FList; }
  int MaxCapacity() const { return FMaxCapacity; }

  // Makes the item the most recent; over capacity, the oldest item goes.
  void Use(const QString& item);
  // First position whose item compares equal (Compare), -1 when none.
  int IndexOf(const QString& item) const;
  // Locale-aware, case-sensitive.
  virtual int Compare(const QString& item1, const QString& item2) const;
  void Delete(int index);
  // Removes the first item equal to the given one ignoring case.
  void Remove(const QString& item);
  bool Empty() const { return FList.isEmpty(); }
  // The most recent item; the list must not be empty.
  const QString& Last() const;
  void Clear() { FList.clear(); }

 private:
  QStringList FList;
  int FMaxCapacity;
};

// Reads "<prefix>Count" and "<prefix>0".. (most recent first) into the list.
VELM_ADMINKIT_EXPORT void LoadMRUFromIni(TMRUList& list, const qtvcl::IniFile& ini, const QString& section,
                                         const QString& keyPrefix);
// Writes the count and the items, most recent first; keys of a longer earlier list stay.
VELM_ADMINKIT_EXPORT void SaveMRUToIni(const TMRUList& list, qtvcl::IniFile& ini, const QString& section,
                                       const QString& keyPrefix);
