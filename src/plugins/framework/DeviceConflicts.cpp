#include "DeviceConflicts.h"

#include <algorithm>

#include "qtvcl/CodePage1252.h"

int ConflictLevelCompare(TDeviceConflictLevel a, TDeviceConflictLevel b) {
  if (a == b) return 0;
  if (a == dclError || (a == dclWarning && b != dclError)) return 1;
  return -1;
}

TDeviceConflict::TDeviceConflict(TDeviceConflictLevel level, const QString& message, QObject* object)
    : Level(level), Message(qtvcl::CodePage1252::FromUnicode(message)), AObject(object) {}

void TDeviceConflict::Clear() {
  Level = dclNone;
  Message.clear();
  AObject = nullptr;
}

TDeviceConflict* TDeviceConflictList::Add(std::unique_ptr<TDeviceConflict> c) {
  items_.push_back(std::move(c));
  return items_.back().get();
}

void TDeviceConflictList::Insert(int index, std::unique_ptr<TDeviceConflict> c) {
  items_.insert(items_.begin() + index, std::move(c));
}

int TDeviceConflictList::IndexOf(const TDeviceConflict* c) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == c) return static_cast<int>(i);
  return -1;
}

void TDeviceConflictList::Remove(TDeviceConflict* c) { Extract(c); }

std::unique_ptr<TDeviceConflict> TDeviceConflictList::Extract(TDeviceConflict* c) {
  const int i = IndexOf(c);
  if (i < 0) return nullptr;
  std::unique_ptr<TDeviceConflict> out = std::move(items_[static_cast<std::size_t>(i)]);
  items_.erase(items_.begin() + i);
  return out;
}

int TDeviceConflictList::ConflictsCount(TDeviceConflictLevel level) const {
  return static_cast<int>(std::count_if(items_.begin(), items_.end(), [&](auto& c) { return c->Level == level; }));
}

int TDeviceConflictList::FindByObject(const QObject* object) const {
  if (!object) return -1;
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i]->AObject == object) return static_cast<int>(i);
  return -1;
}

int TDeviceConflictList::FindByObjectMsg(const QObject* object, const QByteArray& message) const {
  if (!object) return -1;
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i]->AObject == object && items_[i]->Message == message) return static_cast<int>(i);
  return -1;
}

TDeviceConflict* TDeviceConflictList::FirstConflictWithHighestLevel() const {
  TDeviceConflict* best = nullptr;
  for (const auto& c : items_) {
    if (!best || ConflictLevelCompare(c->Level, best->Level) > 0) best = c.get();
    if (best->Level == dclError) break;
  }
  return best;
}
