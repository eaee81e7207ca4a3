#include "kdb/KDBUtils.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

// ---- errors ---------------------------------------------------------------------------------

EKDBInvalidSelector::EKDBInvalidSelector(const QString& className, const QString& memberName)
    : EKDBError(QStringLiteral("Reading %1 from %2, which does not contain it").arg(memberName, className)) {}

EKDBMissingMember::EKDBMissingMember(const QString& className, const QString& memberName)
    : EKDBError(QStringLiteral("Cannot assign directly %1 to selector of %2").arg(memberName, className)) {}

EKDBNotAVariable::EKDBNotAVariable(const QString& moduleName)
    : EKDBError(QStringLiteral("The object is not a variable in the module %1.").arg(moduleName)) {}

EKDBDuplicatedVariable::EKDBDuplicatedVariable(const QString& moduleName)
    : EKDBError(QStringLiteral("%1: an of this type is already in the update list.").arg(moduleName)) {}

EKDBArrayOverflow::EKDBArrayOverflow(int limit)
    : EKDBError(QStringLiteral("An attempt to insert more than the maximum number (%1) of items in a "
                               "restricted-length list.")
                    .arg(limit)),
      ListLimit(limit) {}

void KDBAssertFailed(const char* text) { throw EKDBAssertion(QString::fromUtf8(text)); }

// ---- registrars -----------------------------------------------------------------------------

namespace {

struct Registrars {
  std::recursive_mutex Guard;
  std::unordered_map<const void*, const void*> Objects, Lists, FixedArrays;
  Registrars() {
    Objects.reserve(256);
    Lists.reserve(256);
    FixedArrays.reserve(256);
  }
};

Registrars*& registrars() {
  static Registrars* r = nullptr;
  return r;
}

Registrars& reg() {
  if (!registrars()) CreateRegistrars();
  return *registrars();
}

template <class Cls>
void add(std::unordered_map<const void*, const void*>& map, const Cls& base, const Cls& created) {
  std::lock_guard<std::recursive_mutex> lock(reg().Guard);
  if (!map.emplace(&base, &created).second)
    throw EKDBError(QStringLiteral("Cannot add %1 to the list: %2")
                        .arg(QString::fromUtf8(base.Name), QStringLiteral("Duplicates not allowed")));
}

template <class Cls>
void assert_registered(std::unordered_map<const void*, const void*>& map, const Cls& cls) {
  bool found;
  {
    std::lock_guard<std::recursive_mutex> lock(reg().Guard);
    found = map.count(&cls) != 0;
  }
  if (!found) throw EKDBAssertion(QStringLiteral("No registered derived for %1 class").arg(QString::fromUtf8(cls.Name)));
}

template <class Cls>
const Cls& lookup(std::unordered_map<const void*, const void*>& map, const Cls& cls) {
  auto it = map.find(&cls);
  return it == map.end() ? cls : *static_cast<const Cls*>(it->second);
}

}  // namespace

void CreateRegistrars() {
  if (!registrars()) registrars() = new Registrars;
}

void DestroyRegistrars() {
  Registrars* r = registrars();
  if (!r) return;
  {
    std::lock_guard<std::recursive_mutex> lock(r->Guard);
    r->Objects.clear();
    r->Lists.clear();
    r->FixedArrays.clear();
  }
  delete r;
  registrars() = nullptr;
}

namespace {
// The registrars go with the unit at program end.
const struct RegistrarsFinalizer {
  ~RegistrarsFinalizer() { DestroyRegistrars(); }
} kRegistrarsFinalizer;
}  // namespace

void RegisterKDBClass(const TKDBObjectClass& objectClass, const TKDBObjectClass& createdClass) {
  add(reg().Objects, objectClass, createdClass);
}

void RegisterKDBClass(const TKDBObjectListClass& listClass, const TKDBObjectListClass& createdClass) {
  add(reg().Lists, listClass, createdClass);
}

void AssertRegistration(const TKDBObjectClass& objectClass) { assert_registered(reg().Objects, objectClass); }
void AssertRegistration(const TKDBObjectListClass& listClass) { assert_registered(reg().Lists, listClass); }
void AssertRegistration(const TFixedArrayClass& arrayClass) { assert_registered(reg().FixedArrays, arrayClass); }

// The constructor may itself create children through the factory: the guard is re-entrant.
TKDBObject* KDBCreateObject(const TKDBObjectClass& cls, TKDBObject* parent) {
  std::lock_guard<std::recursive_mutex> lock(reg().Guard);
  return lookup(reg().Objects, cls).Construct(parent);
}

TKDBObjectList* KDBCreateList(const TKDBObjectListClass& cls, TKDBObject* parent, int maxSize) {
  std::lock_guard<std::recursive_mutex> lock(reg().Guard);
  return lookup(reg().Lists, cls).Construct(parent, maxSize);
}

TFixedArray* KDBCreateFixedArray(const TFixedArrayClass& cls, TKDBObject* parent, int count) {
  std::lock_guard<std::recursive_mutex> lock(reg().Guard);
  return lookup(reg().FixedArrays, cls).Construct(parent, count);
}

// ---- TKDBObject -------------------------------------------------------------------------------

void TKDBObject::BeforeUpdate() {
  if (TKDBObject* p = KDBParent()) p->BeforeUpdate();
}

void TKDBObject::AfterUpdate() {
  if (TKDBObject* p = KDBParent()) p->AfterUpdate();
}

int TKDBObject::Compare(const TKDBObject&) const { return 0; }

bool TKDBObject::Equals(const TKDBObject& other) const { return this == &other; }

void TKDBObject::Assign(const TKDBObject&) {}

// ---- TKDBObjectList --------------------------------------------------------------------------

TKDBObjectList::~TKDBObjectList() { Clear(); }

TKDBObject* TKDBObjectList::Items(int index) const {
  KDBAssert(index >= 0 && index < Count(), "List index out of bounds");
  return FItems[std::size_t(index)];
}

bool TKDBObjectList::HaveMoreRoom() {
  if (FMaxSize < 0 || Count() < FMaxSize) return true;
  DoOnOverflow();
  return false;
}

void TKDBObjectList::DoOnOverflow() { throw EKDBArrayOverflow(FMaxSize); }

int TKDBObjectList::Add(TKDBObject* object) {
  if (!HaveMoreRoom()) return -1;
  FItems.push_back(object);
  return Count() - 1;
}

void TKDBObjectList::Insert(int index, TKDBObject* object) {
  KDBAssert(index >= 0 && index <= Count(), "List index out of bounds");
  if (!HaveMoreRoom()) return;
  FItems.insert(FItems.begin() + index, object);
}

void TKDBObjectList::Delete(int index) { delete Extract(index); }

TKDBObject* TKDBObjectList::Extract(int index) {
  TKDBObject* o = Items(index);
  FItems.erase(FItems.begin() + index);
  return o;
}

void TKDBObjectList::Clear() {
  std::vector<TKDBObject*> items;
  items.swap(FItems);
  FItems.reserve(items.capacity());
  for (TKDBObject* o : items) delete o;
}

int TKDBObjectList::IndexOf(const TKDBObject* object) const {
  auto it = std::find(FItems.begin(), FItems.end(), object);
  return it == FItems.end() ? -1 : int(it - FItems.begin());
}

void TKDBObjectList::SetCapacity(int capacity) {
  if (capacity > Capacity()) FItems.reserve(std::size_t(capacity));
}

void TKDBObjectList::CheckErrors() {
  for (TKDBObject* o : FItems) {
    KDBAssert(o != nullptr);
    o->CheckErrors(nullptr);
  }
}

void TKDBObjectList::ClearErrors() {
  for (TKDBObject* o : FItems) {
    KDBAssert(o != nullptr);
    o->ClearErrors();
  }
}

bool TKDBObjectList::Equals(const TKDBObjectList& other) const {
  if (Count() != other.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (!FItems[std::size_t(i)]->Equals(*other.FItems[std::size_t(i)])) return false;
  return true;
}

void TKDBObjectList::Assign(const TKDBObjectList& other) {
  KDBAssert(&other != this, "A list cannot be assigned to itself");
  ResetList(*this, other.Count());
}

void ResetList(TKDBObjectList& list, int newCapacity) {
  list.Clear();
  list.SetCapacity(newCapacity);
}

// ---- modules ---------------------------------------------------------------------------------

namespace {
TKDBNotifier g_notifier = nullptr;
}

void SetKDBNotifier(TKDBNotifier notifier) { g_notifier = notifier; }

void KDBNotifyAllForms(std::uint32_t message) {
  if (g_notifier) g_notifier(message);
}

void TKDBModule::InitCompleted() {
  TSingleton::InitCompleted();
  RefreshAll();
}

void TKDBModulesList::InitSingleton() {
  TThreadSafeSingleton::InitSingleton();
  FModulesList.clear();
  FModulesCount = 0;
}

void TKDBModulesList::DoneSingleton() {
  FModulesList.clear();
  TThreadSafeSingleton::DoneSingleton();
}

namespace {
struct ListLock {
  TKDBModulesList& l;
  explicit ListLock(TKDBModulesList& list) : l(list) { l.Lock(); }
  ~ListLock() { l.Unlock(); }
};
}  // namespace

void TKDBModulesList::RegisterModule(const TKDBModuleClass& moduleClass) {
  ListLock lock(*this);
  if (std::find(FModulesList.begin(), FModulesList.end(), &moduleClass) == FModulesList.end())
    FModulesList.push_back(&moduleClass);
}

void TKDBModulesList::AddNewModule() { ++FModulesCount; }

void TKDBModulesList::RefreshAll(bool createdOnly) {
  ListLock lock(*this);
  for (const TKDBModuleClass* c : std::vector<const TKDBModuleClass*>(FModulesList))
    if (!createdOnly || c->Created()) c->Instance().RefreshAll();
}

namespace {
std::vector<std::function<void()>>& ReloadedAnewListeners() {
  static std::vector<std::function<void()>> listeners;
  return listeners;
}
}  // namespace

void TKDBModulesList::OnReloadedAnew(std::function<void()> listener) {
  ReloadedAnewListeners().push_back(std::move(listener));
}

QStringList TKDBModulesList::ReloadCreatedAnew() {
  QStringList failed;
  {
    ListLock lock(*this);
    for (const TKDBModuleClass* c : std::vector<const TKDBModuleClass*>(FModulesList)) {
      if (!c->Created()) continue;
      try {
        c->Instance().ReloadAnew();
      } catch (const std::exception& e) {
        failed << QStringLiteral("%1: %2").arg(QLatin1String(c->ModuleName), QString::fromLocal8Bit(e.what()));
      }
    }
  }
  for (const auto& listener : std::vector<std::function<void()>>(ReloadedAnewListeners())) {
    try {
      listener();
    } catch (const std::exception& e) {
      failed << QString::fromLocal8Bit(e.what());
    }
  }
  return failed;
}

void TKDBModulesList::RefreshChanged() {
  ListLock lock(*this);
  for (const TKDBModuleClass* c : std::vector<const TKDBModuleClass*>(FModulesList)) {
    bool created = c->Created();
    TKDBModule& m = c->Instance();  // a new module loads everything as it is created
    if (created) m.RefreshChanged();
  }
}

void TKDBModulesList::RefreshCreated(const char* moduleName, int var) {
  ListLock lock(*this);
  for (const TKDBModuleClass* c : std::vector<const TKDBModuleClass*>(FModulesList))
    if (std::strcmp(c->ModuleName, moduleName) == 0 && c->Created()) {
      if (var < 0)
        c->Instance().RefreshAll();
      else
        c->Instance().RefreshVariable(var);
    }
}

std::vector<const TKDBModuleClass*> TKDBModulesList::Modules() {
  ListLock lock(*this);
  return FModulesList;
}
