/*
 * Keeps texts ordered by latest use, position 0 being the most recent, and moves such a list to
 * and from an ini section. Use and IndexOf find duplicates through the virtual Compare, so an
 * override changes what counts as the same item.
 */
#include "MRUList.h"

#include "qtvcl/IniFile.h"
#include "qtvcl/TextRules.h"

#include <cassert>

using qtvcl::TextRules;

void TMRUList::Use(const QString& item) {
  const int i = IndexOf(item);
  if (i == 0) return;
  if (i > 0) FList.removeAt(i);
  FList.insert(0, item);
  if (FMaxCapacity != -1 && FList.size() > FMaxCapacity) FList.removeLast();
}

int TMRUList::IndexOf(const QString& item) const {
  for (int i = 0; i < FList.size(); ++i)
    if (Compare(FList.at(i), item) == 0) return i;
  return -1;
}

int TMRUList::Compare(const QString& item1, const QString& item2) const {
  return TextRules::AnsiCompareStr(item1, item2);
}

void TMRUList::Delete(int index) {
  assert(index >= 0 && index < FList.size());
  FList.removeAt(index);
}

void TMRUList::Remove(const QString& item) {
  // Ignores case and bypasses Compare, so it can remove an item that IndexOf would not find.
  const int i = TextRules::IndexOfText(FList, item);
  if (i >= 0) FList.removeAt(i);
}

const QString& TMRUList::Last() const {
  assert(!FList.isEmpty());
  return FList.first();
}

void LoadMRUFromIni(TMRUList& list, const qtvcl::IniFile& ini, const QString& section, const QString& keyPrefix) {
  list.Clear();
  const int count = ini.ReadInteger(section, keyPrefix + QStringLiteral("Count"), 0);
  // Runs from the highest key down because Use puts its item in front: key 0, read last, ends up
  // at position 0.
  for (int i = count - 1; i >= 0; --i) {
    const QString value = ini.ReadString(section, keyPrefix + QString::number(i), QString());
    if (!value.isEmpty()) list.Use(value);
  }
}

void SaveMRUToIni(const TMRUList& list, qtvcl::IniFile& ini, const QString& section, const QString& keyPrefix) {
  ini.WriteInteger(section, keyPrefix + QStringLiteral("Count"), list.Count());
  for (int j = 0; j < list.Count(); ++j) ini.WriteString(section, keyPrefix + QString::number(j), list.Item(j));
}
