/*
 * Files object pointers under string keys, with entries held in a set ordered by their own
 * Compare. Look-ups go through FindPosition, which uses a hash where the key type allows one and
 * otherwise searches the set with the probe item FDummy. Adding and deleting start from the
 * position it returns, and moving is a delete followed by an add. Phone-number entries group
 * numbers that end alike, and are rebuilt when a shorter number arrives or a number leaves.
 */
#include "StrIndex.h"

#include "qtvcl/TextRules.h"

using qtvcl::TextRules;

EStrIndexNoKey::EStrIndexNoKey(const QString& key)
    : EStrIndexError(TextRules::Format(QStringLiteral("The index does not contain key \"%s\"."), {key})) {}

EStrIndexNoObject::EStrIndexNoObject(const QString& key)
    : EStrIndexError(TextRules::Format(QStringLiteral("The object is not in found under the key \"%s\"."), {key})) {}

namespace {
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }
}  // namespace

// Both indices run from the right and skip non-digits. "555-1234" against "1234" matches four
// digits, then b is used up: the result is 0 and tail is 3. "12" against "13" gives -1 at the
// first digit. Equality is not transitive: "1234" equals both "51234" and "61234", which differ
// from each other, so TDIDIndex must keep its entry keys mutually unequal.
int CompareDIDsEx(const QString& a, const QString& b, int& tail) {
  int i = int(a.size());
  int j = int(b.size());
  int result = 0;
  int matched = 0;
  for (;;) {
    while (i > 0 && !isAsciiDigit(a[i - 1])) --i;
    while (j > 0 && !isAsciiDigit(b[j - 1])) --j;
    if (i == 0 || j == 0) break;
    ++matched;
    result = int(a[i - 1].unicode()) - int(b[j - 1].unicode());
    --i;
    --j;
    if (result != 0) break;
  }
  tail = i - j;
  // No digit pair was compared, so at least one side has no digits. It sorts before a number that
  // has some: "" against "12" gives -2. Two texts without digits are equal.
  if (result == 0 && matched == 0) return i - j;
  return result;
}

int PhoneLength(const QString& number) {
  int n = 0;
  for (QChar c : number)
    if (isAsciiDigit(c)) ++n;
  return n;
}

TStrIndexItem::~TStrIndexItem() = default;

int TStrIndexItem::IndexOf(const QString& key, void* object) const {
  const int i = SafeIndexOf(key, object);
  if (i < 0) throw EStrIndexNoObject(key);
  return i;
}

// The key is ignored because all objects here share it. An object filed twice is found at its
// first place, so each delete removes one filing.
int TSimpleIndexItem::SafeIndexOf(const QString&, void* object) const {
  for (size_t i = 0; i < FList.size(); ++i)
    if (FList[i] == object) return int(i);
  return -1;
}

int TUniqueStringIndexItem::Compare(const TStrIndexItem& other) const { return TextRules::CompareStr(FKey, other.Key()); }

int TUniqueTextIndexItem::Compare(const TStrIndexItem& other) const {
  const QString* kept = other.FoldedKey();
  // Declared outside the conditional so that the folded text outlives the reference bound to it.
  QString made;
  const QString& folded = kept ? *kept : (made = other.Key().toCaseFolded());
  // Identical texts collate equal; only different ones need the locale's order.
  if (FFolded == folded) return 0;
  const int c = QString::localeAwareCompare(FFolded, folded);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The number must match as text, not just by its digits: a pair filed as "555-1234" is not found
// as "5551234".
int TDIDIndexItem::SafeIndexOf(const QString& key, void* object) const {
  for (size_t i = 0; i < FList.size(); ++i)
    if (FList[i].second == object && FList[i].first == key) return int(i);
  return -1;
}

int TDIDIndexItem::Compare(const TStrIndexItem& other) const {
  int tail;
  return CompareDIDsEx(FKey, other.Key(), tail);
}

TIndexBase::TIndexBase(std::unique_ptr<TStrIndexItem> probe)
    : FDummy(std::move(probe)),
      FHashing(FDummy->EqualOnlyWhenIdentical() ? THashing::Exact
               : FDummy->FoldedKey()            ? THashing::Folded
                                                : THashing::None) {}

TIndexBase::~TIndexBase() { Clear(); }

void TIndexBase::Clear() {
  for (TStrIndexItem* e : FContainer) delete e;
  FContainer.clear();
  FByKey.clear();
}

const QString& TIndexBase::HashKey(const TStrIndexItem& entry) const {
  return FHashing == THashing::Folded ? *entry.FoldedKey() : entry.Key();
}

// Although const, the modes other than Exact write the key into the shared FDummy, so look-ups on
// one index must not run at the same time in several threads.
TIndexBase::Container::iterator TIndexBase::FindPosition(const QString& key) const {
  if (FContainer.empty()) return FContainer.end();
  if (FHashing == THashing::Exact) {
    const auto at = FByKey.constFind(key);
    return at == FByKey.constEnd() ? FContainer.end() : *at;
  }
  FDummy->SetKey(key);
  if (FHashing == THashing::Folded)
    if (const auto at = FByKey.constFind(*FDummy->FoldedKey()); at != FByKey.constEnd()) return *at;
  return FContainer.find(FDummy.get());
}

void TIndexBase::Insert(std::unique_ptr<TStrIndexItem> entry) {
  // The set may refuse an entry that compares equal to one it holds; the entry is then deleted
  // with its unique_ptr. Set iterators survive other insertions and erasures, which is why FByKey
  // can store them.
  const auto [at, added] = FContainer.insert(entry.get());
  if (!added) return;
  if (FHashing != THashing::None) FByKey.insert(HashKey(*entry), at);
  entry.release();
}

void TIndexBase::Erase(Container::iterator position) {
  TStrIndexItem* e = *position;
  // HashKey reads the entry, so the hash is updated before the entry is deleted.
  if (FHashing != THashing::None) FByKey.remove(HashKey(*e));
  FContainer.erase(position);
  delete e;
}

TStrIndexItem* TIndexBase::FindItem(const QString& key) const {
  auto it = FindPosition(key);
  return it == FContainer.end() ? nullptr : *it;
}

int TIndexBase::GetCount(const QString& key) const {
  TStrIndexItem* e = FindItem(key);
  return e ? e->Count() : 0;
}

TStrIndexItem& TIndexBase::GetList(const QString& key) const {
  TStrIndexItem* e = FindItem(key);
  if (!e) throw EStrIndexNoKey(key);
  return *e;
}

// Returns the key as the entry holds it, which may differ from the one asked for: an entry filed
// as "abc" in a case-insensitive index answers "abc" for "ABC".
QString TIndexBase::GetKey(const QString& key) const {
  TStrIndexItem* e = FindItem(key);
  return e ? e->Key() : QString();
}

void TIndexBase::DeleteObject(const QString& key, void* object) {
  auto it = FindPosition(key);
  if (it == FContainer.end()) throw EStrIndexNoKey(key);
  if ((*it)->Count() > 0) {
    const int index = (*it)->IndexOf(key, object);
    DeleteObjectFromList(it, index);
  } else {
    // In a TSimpleIndex, deleting the last object leaves an empty entry. The next delete under
    // that key removes the entry whatever object is given, and one more raises EStrIndexNoKey.
    Erase(it);
  }
}

void TIndexBase::SafeDeleteObject(const QString& key, void* object) {
  auto it = FindPosition(key);
  if (it == FContainer.end()) return;
  if ((*it)->Count() > 0) {
    const int index = (*it)->SafeIndexOf(key, object);
    if (index >= 0) DeleteObjectFromList(it, index);
  } else {
    Erase(it);
  }
}

void TIndexBase::MoveObject(const QString& oldKey, const QString& newKey, void* object) {
  if (oldKey == newKey) return;
  // When this raises, nothing has been filed under the new key.
  DeleteObject(oldKey, object);
  AddObject(newKey, object);
}

void TSimpleIndex::AddObject(const QString& key, void* object) {
  auto it = FindPosition(key);
  if (it != FContainer.end()) {
    (*it)->AddPair(key, object);
    return;
  }
  std::unique_ptr<TStrIndexItem> e = FDummy->CreateEmpty();
  e->SetKey(key);
  e->AddPair(key, object);
  Insert(std::move(e));
}

void TSimpleIndex::DeleteObjectFromList(Container::iterator position, int index) { (*position)->DeleteObject(index); }

void TDIDIndex::AddObject(const QString& number, void* object) {
  if (number.isEmpty()) return;
  auto it = FindPosition(number);
  // Fewer digits than the entry's key means the new number may end several entries, so they must
  // be merged. An equal or longer number can match only one entry and joins it, leaving its key as
  // it is.
  if (it != FContainer.end() && PhoneLength(number) < PhoneLength((*it)->Key())) {
    MergeEntries(number, object, it);
  } else if (it != FContainer.end()) {
    (*it)->AddPair(number, object);
  } else {
    std::unique_ptr<TStrIndexItem> e = FDummy->CreateEmpty();
    e->SetKey(number);
    e->AddPair(number, object);
    FContainer.insert(e.release());
  }
}

// With entries "51234" and "61234", adding "1234" takes one out, renames it "1234", absorbs the
// pairs of the other and adds the new pair last. The entry leaves the set before SetKey because
// changing a key in place would break the set's order.
void TDIDIndex::MergeEntries(const QString& number, void* object, Container::iterator position) {
  std::unique_ptr<TStrIndexItem> entry(*position);
  FContainer.erase(position);
  entry->SetKey(number);
  for (auto it = FContainer.find(entry.get()); it != FContainer.end(); it = FContainer.find(entry.get())) {
    auto* other = static_cast<TDIDIndexItem*>(*it);
    for (const auto& pair : other->Pairs()) entry->AddPair(pair.first, pair.second);
    Erase(it);
  }
  entry->AddPair(number, object);
  FContainer.insert(entry.release());
}

// Without "1234", the pairs "51234" and "61234" no longer belong together, so the rest is filed
// again one by one. The pairs are copied first because the entry is destroyed, and position is
// invalid afterwards.
void TDIDIndex::DeleteObjectFromList(Container::iterator position, int index) {
  std::unique_ptr<TDIDIndexItem> entry(static_cast<TDIDIndexItem*>(*position));
  FContainer.erase(position);
  const auto pairs = entry->Pairs();
  entry.reset();
  for (int i = 0; i < int(pairs.size()); ++i)
    if (i != index) AddObject(pairs[size_t(i)].first, pairs[size_t(i)].second);
}

// AddObject files nothing for an empty number, so deleting one is a quiet no-op here rather than
// EStrIndexNoKey.
void TDIDIndex::DeleteObject(const QString& number, void* object) {
  if (number.isEmpty()) return;
  TIndexBase::DeleteObject(number, object);
}

void TDIDIndex::SafeDeleteObject(const QString& number, void* object) {
  if (number.isEmpty()) return;
  TIndexBase::SafeDeleteObject(number, object);
}
