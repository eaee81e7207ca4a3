// Validation results: a level, a message and the object (a control for input errors).
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class QObject;

enum TDeviceConflictLevel : std::uint8_t { dclNone = 0, dclWarning = 1, dclError = 2 };

// 0 when equal; 1 when `a` ranks above `b`; -1 otherwise (dclNone < dclWarning < dclError).
int ConflictLevelCompare(TDeviceConflictLevel a, TDeviceConflictLevel b);

class TDeviceConflict {
 public:
  TDeviceConflict() = default;
  TDeviceConflict(TDeviceConflictLevel level, const QString& message, QObject* object = nullptr);
  void Assign(const TDeviceConflict& other) { *this = other; }
  void Clear();
  std::unique_ptr<TDeviceConflict> Clone() const { return std::make_unique<TDeviceConflict>(*this); }
  bool Equals(const TDeviceConflict& other) const {
    return Level == other.Level && Message == other.Message && AObject == other.AObject;
  }

  TDeviceConflictLevel Level = dclNone;
  QByteArray Message;  // Windows-1252
  QObject* AObject = nullptr;
};

class TDeviceConflictList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TDeviceConflict* Items(int i) const { return items_[static_cast<std::size_t>(i)].get(); }
  // Puts `c` in place of entry `i`, which is freed.
  void SetItems(int i, std::unique_ptr<TDeviceConflict> c) { items_[static_cast<std::size_t>(i)] = std::move(c); }
  TDeviceConflict* Add(std::unique_ptr<TDeviceConflict> c);
  void Insert(int index, std::unique_ptr<TDeviceConflict> c);
  void Remove(TDeviceConflict* c);
  int IndexOf(const TDeviceConflict* c) const;
  std::unique_ptr<TDeviceConflict> Extract(TDeviceConflict* c);
  TDeviceConflict* First() const { return items_.empty() ? nullptr : items_.front().get(); }
  TDeviceConflict* Last() const { return items_.empty() ? nullptr : items_.back().get(); }
  void Clear() { items_.clear(); }
  int ConflictsCount(TDeviceConflictLevel level) const;
  int FindByObject(const QObject* object) const;
  int FindByObjectMsg(const QObject* object, const QByteArray& message) const;
  TDeviceConflict* FirstConflictWithHighestLevel() const;

 private:
  std::vector<std::unique_ptr<TDeviceConflict>> items_;
};
