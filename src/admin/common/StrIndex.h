// String-keyed indices from a key to the objects filed under it (objects are referenced,
// never owned): exact keys, case-insensitive keys, and phone numbers that match when one
// ends with the other.
#pragma once

#include "AdminKitExport.h"

#include <QHash>
#include <QString>

#include <memory>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

class VELM_ADMINKIT_EXPORT EStrIndexError : public std::runtime_error {
public:
  explicit EStrIndexError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
  QString Message() const { return m_message; }

private:
  QString m_message;
};
class VELM_ADMINKIT_EXPORT EStrIndexIllegalOp : public EStrIndexError {
public:
  using EStrIndexError::EStrIndexError;
};
class VELM_ADMINKIT_EXPORT EStrIndexNoKey : public EStrIndexError {
public:
  explicit EStrIndexNoKey(const QString& key);
};
class VELM_ADMINKIT_EXPORT EStrIndexNoObject : public EStrIndexError {
public:
  explicit EStrIndexNoObject(const QString& key);
};

// Compares phone numbers digit by digit from the right, ignoring other characters; equal when
// the shorter number's digits end the longer one. tail: characters left of the compared part
// in a minus those in b.
VELM_ADMINKIT_EXPORT int CompareDIDsEx(const QString& a, const QString& b, int& tail);
VELM_ADMINKIT_EXPORT int PhoneLength(const QString& number);

class VELM_ADMINKIT_EXPORT TStrIndexItem {
public:
  TStrIndexItem() = default;
  explicit TStrIndexItem(const QString& key) : FKey(key) {}
  virtual ~TStrIndexItem();
  const QString& Key() const { return FKey; }
  void SetKey(const QString& key) {
    FKey = key;
    KeyChanged();
  }

  virtual void* GetObject(int index) const = 0;
  virtual QString GetString(int index) const { return QString(); }
  virtual void AddPair(const QString& key, void* object) = 0;
  // Raises EStrIndexNoObject when absent.
  virtual int IndexOf(const QString& key, void* object) const;
  virtual int SafeIndexOf(const QString& key, void* object) const = 0;
  virtual void DeleteObject(int index) = 0;
  virtual int Compare(const TStrIndexItem& other) const = 0;
  // True when Compare finds two keys equal only when they are the same text, so an index may
  // find a key by its hash.
  virtual bool EqualOnlyWhenIdentical() const { return false; }
  // The key case-folded, when the item keeps it so; null otherwise.
  virtual const QString* FoldedKey() const { return nullptr; }
  virtual std::unique_ptr<TStrIndexItem> CreateEmpty() const = 0;
  virtual std::unique_ptr<TStrIndexItem> CreateCopy() const = 0;
  virtual int Count() const = 0;
  void* operator[](int index) const { return GetObject(index); }

protected:
  // After SetKey: an item that keeps a form of its key derived for comparing renews it.
  virtual void KeyChanged() {}
  QString FKey;
};

class VELM_ADMINKIT_EXPORT TSimpleIndexItem : public TStrIndexItem {
public:
  using TStrIndexItem::TStrIndexItem;
  void* GetObject(int index) const override { return FList.at(size_t(index)); }
  void AddPair(const QString& key, void* object) override { FList.push_back(object); }
  int SafeIndexOf(const QString& key, void* object) const override;
  void DeleteObject(int index) override { FList.erase(FList.begin() + index); }
  int Count() const override { return int(FList.size()); }

protected:
  std::vector<void*> FList;
};

class VELM_ADMINKIT_EXPORT TUniqueStringIndexItem : public TSimpleIndexItem {
public:
  using TSimpleIndexItem::TSimpleIndexItem;
  int Compare(const TStrIndexItem& other) const override;
  bool EqualOnlyWhenIdentical() const override { return true; }
  std::unique_ptr<TStrIndexItem> CreateEmpty() const override { return std::make_unique<TUniqueStringIndexItem>(); }
  std::unique_ptr<TStrIndexItem> CreateCopy() const override { return std::make_unique<TUniqueStringIndexItem>(*this); }
};

// Keys compared as TextRules::AnsiCompareText does; each item keeps its key case-folded, so a
// lookup folds its key once rather than both sides of every comparison.
class VELM_ADMINKIT_EXPORT TUniqueTextIndexItem : public TSimpleIndexItem {
public:
  TUniqueTextIndexItem() = default;
  explicit TUniqueTextIndexItem(const QString& key) : TSimpleIndexItem(key), FFolded(key.toCaseFolded()) {}
  int Compare(const TStrIndexItem& other) const override;
  const QString* FoldedKey() const override { return &FFolded; }
  std::unique_ptr<TStrIndexItem> CreateEmpty() const override { return std::make_unique<TUniqueTextIndexItem>(); }
  std::unique_ptr<TStrIndexItem> CreateCopy() const override { return std::make_unique<TUniqueTextIndexItem>(*this); }

protected:
  void KeyChanged() override { FFolded = FKey.toCaseFolded(); }

private:
  QString FFolded;
};

class VELM_ADMINKIT_EXPORT TDIDIndexItem : public TStrIndexItem {
public:
  using TStrIndexItem::TStrIndexItem;
  void* GetObject(int index) const override { return FList.at(size_t(index)).second; }
  QString GetString(int index) const override { return FList.at(size_t(index)).first; }
  void AddPair(const QString& key, void* object) override { FList.emplace_back(key, object); }
  int SafeIndexOf(const QString& key, void* object) const override;
  void DeleteObject(int index) override { FList.erase(FList.begin() + index); }
  int Compare(const TStrIndexItem& other) const override;
  std::unique_ptr<TStrIndexItem> CreateEmpty() const override { return std::make_unique<TDIDIndexItem>(); }
  std::unique_ptr<TStrIndexItem> CreateCopy() const override { return std::make_unique<TDIDIndexItem>(*this); }
  int Count() const override { return int(FList.size()); }
  const std::vector<std::pair<QString, void*>>& Pairs() const { return FList; }

private:
  std::vector<std::pair<QString, void*>> FList;
};

class VELM_ADMINKIT_EXPORT TIndexBase {
public:
  explicit TIndexBase(std::unique_ptr<TStrIndexItem> probe);
  virtual ~TIndexBase();
  TIndexBase(const TIndexBase&) = delete;
  TIndexBase& operator=(const TIndexBase&) = delete;

  void Clear();
  int EntryCount() const { return int(FContainer.size()); }
  TStrIndexItem* FindItem(const QString& key) const;
  int GetCount(const QString& key) const;
  bool IsDuplicated(const QString& key) const { return GetCount(key) > 1; }
  // Raises EStrIndexNoKey when there is no entry.
  TStrIndexItem& GetList(const QString& key) const;
  QString GetKey(const QString& key) const;

  virtual void AddObject(const QString& key, void* object) = 0;
  virtual void DeleteObject(const QString& key, void* object);
  virtual void SafeDeleteObject(const QString& key, void* object);
  virtual void MoveObject(const QString& oldKey, const QString& newKey, void* object);

protected:
  struct Less {
    bool operator()(const TStrIndexItem* a, const TStrIndexItem* b) const { return a->Compare(*b) < 0; }
  };
  using Container = std::set<TStrIndexItem*, Less>;
  virtual void DeleteObjectFromList(Container::iterator position, int index) = 0;
  Container::iterator FindPosition(const QString& key) const;
  void Erase(Container::iterator position);

  Container FContainer;  // owns its entries
  std::unique_ptr<TStrIndexItem> FDummy;
  // Each entry's position by the hash of its key, kept with FContainer by Insert, Erase and Clear:
  // with keys equal only when identical, by the key (a miss is final); with case-folded keys, by
  // the folded key (a hit is the entry; on a miss the ordered set decides, since different texts
  // may still collate equal).
  enum class THashing { None, Exact, Folded };
  const THashing FHashing;
  QHash<QString, Container::iterator> FByKey;
  const QString& HashKey(const TStrIndexItem& entry) const;
  void Insert(std::unique_ptr<TStrIndexItem> entry);
};

class VELM_ADMINKIT_EXPORT TSimpleIndex : public TIndexBase {
public:
  using TIndexBase::TIndexBase;
  void AddObject(const QString& key, void* object) override;

protected:
  // The entry stays even when it becomes empty.
  void DeleteObjectFromList(Container::iterator position, int index) override;
};

class VELM_ADMINKIT_EXPORT TUniqueStringIndex : public TSimpleIndex {
public:
  TUniqueStringIndex() : TSimpleIndex(std::make_unique<TUniqueStringIndexItem>()) {}
};

class VELM_ADMINKIT_EXPORT TUniqueTextIndex : public TSimpleIndex {
public:
  TUniqueTextIndex() : TSimpleIndex(std::make_unique<TUniqueTextIndexItem>()) {}
};

class VELM_ADMINKIT_EXPORT TDIDIndex : public TIndexBase {
public:
  TDIDIndex() : TIndexBase(std::make_unique<TDIDIndexItem>()) {}
  void AddObject(const QString& number, void* object) override;
  void DeleteObject(const QString& number, void* object) override;
  void SafeDeleteObject(const QString& number, void* object) override;

protected:
  // Re-files the entry's other pairs, so entries regroup around the remaining numbers.
  void DeleteObjectFromList(Container::iterator position, int index) override;
  void MergeEntries(const QString& number, void* object, Container::iterator position);
};
