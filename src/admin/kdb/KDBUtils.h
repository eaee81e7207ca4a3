// The configuration mirror's object model: the base of every mirrored record, list and fixed
// array, the class factory that lets a hand-written subclass stand in for a generated class, the
// mirror's errors, and the module base classes with their registry.
#pragma once

#include "common/ErrorProneObject.h"
#include "common/Singleton.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// ---- errors ---------------------------------------------------------------------------------

class EKDBError : public std::runtime_error {
public:
  explicit EKDBError(const QString& message) : std::runtime_error(message.toStdString()), FMessage(message) {}
  const QString& Message() const { return FMessage; }

private:
  QString FMessage;
};

class EKDBInvalidSelector : public EKDBError {
public:
  EKDBInvalidSelector(const QString& className, const QString& memberName);
};

class EKDBMissingMember : public EKDBError {
public:
  EKDBMissingMember(const QString& className, const QString& memberName);
};

class EKDBNotAVariable : public EKDBError {
public:
  explicit EKDBNotAVariable(const QString& moduleName);
};

class EKDBDuplicatedVariable : public EKDBError {
public:
  explicit EKDBDuplicatedVariable(const QString& moduleName);
};

class EKDBArrayOverflow : public EKDBError {
public:
  explicit EKDBArrayOverflow(int limit);
  // A list's own text for the overflow.
  EKDBArrayOverflow(int limit, const QString& message) : EKDBError(message), ListLimit(limit) {}
  int ListLimit;
};

// A broken invariant of the mirror (a programming error): raised, never ignored, so a wrong
// index or a missing registration cannot read or write beyond an object.
class EKDBAssertion : public std::logic_error {
public:
  explicit EKDBAssertion(const QString& text) : std::logic_error(text.toStdString()) {}
};

[[noreturn]] void KDBAssertFailed(const char* text);
inline void KDBAssert(bool condition, const char* text = "Assertion failure") {
  if (!condition) KDBAssertFailed(text);
}

class TKDBObject;
class TKDBObjectList;
class TFixedArray;

// ---- class references -----------------------------------------------------------------------
// A class reference names a class and builds it through its constructor. References are unique
// per class, so their addresses are the registrars' keys.

struct TKDBObjectClass {
  const char* Name;
  TKDBObject* (*Construct)(TKDBObject* parent);
};
struct TKDBObjectListClass {
  const char* Name;
  TKDBObjectList* (*Construct)(TKDBObject* parent, int maxSize);
};
struct TFixedArrayClass {
  const char* Name;
  TFixedArray* (*Construct)(TKDBObject* parent, int count);
};

template <class T>
const TKDBObjectClass& KDBObjectClass() {
  static const TKDBObjectClass c{T::KDBClassName, [](TKDBObject* parent) -> TKDBObject* { return new T(parent); }};
  return c;
}
template <class T>
const TKDBObjectListClass& KDBListClass() {
  static const TKDBObjectListClass c{T::KDBClassName,
                                     [](TKDBObject* parent, int maxSize) -> TKDBObjectList* { return new T(parent, maxSize); }};
  return c;
}
template <class T>
const TFixedArrayClass& KDBFixedArrayClass() {
  static const TFixedArrayClass c{T::KDBClassName,
                                  [](TKDBObject* parent, int count) -> TFixedArray* { return new T(parent, count); }};
  return c;
}

// The registrars: base class → the class to build in its place. Exact-class lookup.
void CreateRegistrars();
void DestroyRegistrars();
void RegisterKDBClass(const TKDBObjectClass& objectClass, const TKDBObjectClass& createdClass);
void RegisterKDBClass(const TKDBObjectListClass& listClass, const TKDBObjectListClass& createdClass);
void AssertRegistration(const TKDBObjectClass& objectClass);
void AssertRegistration(const TKDBObjectListClass& listClass);
void AssertRegistration(const TFixedArrayClass& arrayClass);
// What the factory builds for a class (the class itself without a registration).
TKDBObject* KDBCreateObject(const TKDBObjectClass& cls, TKDBObject* parent);
TKDBObjectList* KDBCreateList(const TKDBObjectListClass& cls, TKDBObject* parent, int maxSize);
TFixedArray* KDBCreateFixedArray(const TFixedArrayClass& cls, TKDBObject* parent, int count);

// Registers Derived to be built wherever Base is asked for.
template <class Base, class Derived>
void RegisterKDBClass() {
  static_assert(std::is_base_of_v<Base, Derived>);
  if constexpr (std::is_base_of_v<TKDBObjectList, Base>)
    RegisterKDBClass(KDBListClass<Base>(), KDBListClass<Derived>());
  else
    RegisterKDBClass(KDBObjectClass<Base>(), KDBObjectClass<Derived>());
}

// Declares a mirror class's name, its typed factory entry and its factory check. The factory
// answers the registered class, which must derive from the class asked for; CheckFactory asserts
// that a derived class is registered for this one.
#define VELM_KDB_OBJECT(Class)                                                       \
  VELM_KDB_OBJECT_OWN_CHECK(Class)                                                   \
  static void CheckFactory() { AssertRegistration(KDBObjectClass<Class>()); }

// As VELM_KDB_OBJECT, for a class that declares a CheckFactory of its own (a generated class that
// checks itself and the classes it holds).
#define VELM_KDB_OBJECT_OWN_CHECK(Class)                                             \
public:                                                                              \
  static constexpr const char* KDBClassName = #Class;                               \
  static Class* CreateInstance(TKDBObject* parent) {                                 \
    return KDBCast<Class>(KDBCreateObject(KDBObjectClass<Class>(), parent));         \
  }                                                                                  \
  const char* ClassName() const override { return KDBClassName; }

#define VELM_KDB_LIST(Class)                                                         \
public:                                                                              \
  static constexpr const char* KDBClassName = #Class;                               \
  static Class* CreateInstance(TKDBObject* parent, int maxSize) {                    \
    return KDBCast<Class>(KDBCreateList(KDBListClass<Class>(), parent, maxSize));    \
  }                                                                                  \
  static void CheckFactory() { AssertRegistration(KDBListClass<Class>()); }         \
  const char* ClassName() const override { return KDBClassName; }

#define VELM_KDB_FIXED_ARRAY(Class)                                                  \
public:                                                                              \
  static constexpr const char* KDBClassName = #Class;                               \
  static Class* CreateInstance(TKDBObject* parent, int count) {                      \
    return KDBCast<Class>(KDBCreateFixedArray(KDBFixedArrayClass<Class>(), parent, count)); \
  }                                                                                  \
  const char* ClassName() const override { return KDBClassName; }

// A registered class that does not derive from the class asked for is a programming error.
template <class T, class U>
T* KDBCast(U* made) {
  if (auto* t = dynamic_cast<T*>(made)) return t;
  delete made;
  KDBAssertFailed("The registered class does not derive from the class asked for");
}

// ---- objects ------------------------------------------------------------------------------

class TKDBObject : public TErrorProneObject {
public:
  static constexpr const char* KDBClassName = "TKDBObject";
  explicit TKDBObject(TKDBObject* parent = nullptr) : TErrorProneObject(parent) {}
  ~TKDBObject() override = default;

  TKDBObject* KDBParent() const { return static_cast<TKDBObject*>(Parent()); }
  virtual const char* ClassName() const { return KDBClassName; }

  virtual void DoOnLoad() {}
  virtual void DoOnSave() {}
  // Passed up the parent chain, so a change inside a nested object reaches its record and table.
  virtual void BeforeUpdate();
  virtual void AfterUpdate();
  virtual int Compare(const TKDBObject& other) const;
  // Generated record classes compare and copy field by field.
  virtual bool Equals(const TKDBObject& other) const;
  virtual void Assign(const TKDBObject& other);
};

// An owning list with an optional maximum (negative: none).
class TKDBObjectList {
public:
  static constexpr const char* KDBClassName = "TKDBObjectList";
  TKDBObjectList(TKDBObject* parent, int maxSize) : FParent(parent), FMaxSize(maxSize) {}
  virtual ~TKDBObjectList();
  TKDBObjectList(const TKDBObjectList&) = delete;
  TKDBObjectList& operator=(const TKDBObjectList&) = delete;
  virtual const char* ClassName() const { return KDBClassName; }

  TKDBObject* Parent() const { return FParent; }
  int MaxSize() const { return FMaxSize; }
  int Count() const { return int(FItems.size()); }
  int Capacity() const { return int(FItems.capacity()); }
  TKDBObject* Items(int index) const;

  // False when full; DoOnOverflow raises before it answers.
  bool HaveMoreRoom();
  // The new index, or -1 (the object is not taken) when the list is full and DoOnOverflow returns.
  int Add(TKDBObject* object);
  void Insert(int index, TKDBObject* object);
  // Frees the item.
  void Delete(int index);
  // Takes the item out without freeing it.
  TKDBObject* Extract(int index);
  void Clear();
  int IndexOf(const TKDBObject* object) const;
  void SetCapacity(int capacity);

  virtual void CheckErrors();
  void ClearErrors();

  virtual bool Equals(const TKDBObjectList& other) const;
  virtual void Assign(const TKDBObjectList& other);

protected:
  virtual void DoOnOverflow();

private:
  TKDBObject* FParent;
  int FMaxSize;
  std::vector<TKDBObject*> FItems;
};

// Empties the list (freeing its items) and raises its capacity to newCapacity, never lowering it.
void ResetList(TKDBObjectList& list, int newCapacity);

// A fixed-length array; its elements belong to the concrete classes.
class TFixedArray : public TKDBObject {
public:
  static constexpr const char* KDBClassName = "TFixedArray";
  TFixedArray(TKDBObject* parent, int count) : TKDBObject(parent), FCount(count < 0 ? 0 : count) {}
  const char* ClassName() const override { return KDBClassName; }
  int Count() const { return FCount; }

protected:
  void CheckIndex(int index) const { KDBAssert(index >= 0 && index < FCount); }

private:
  int FCount;
};

// ---- modules -----------------------------------------------------------------------------

enum TKDBUpdateOption : std::uint8_t { kuoCompareB4Saving = 0, kuoNotify = 1 };
// A set of update options, one bit each.
class TKDBUpdateOptions {
public:
  constexpr TKDBUpdateOptions() = default;
  constexpr TKDBUpdateOptions(std::initializer_list<TKDBUpdateOption> options) {
    for (auto o : options) FBits |= std::uint8_t(1u << o);
  }
  constexpr bool Contains(TKDBUpdateOption o) const { return (FBits >> o) & 1u; }
  constexpr std::uint8_t Bits() const { return FBits; }
  constexpr bool operator==(const TKDBUpdateOptions&) const = default;

private:
  std::uint8_t FBits = 0;
};

// Posts a window message to every window; the program installs NotifyAllForms here.
using TKDBNotifier = void (*)(std::uint32_t message);
void SetKDBNotifier(TKDBNotifier notifier);
void KDBNotifyAllForms(std::uint32_t message);

class TKDBModule : public TSingleton {
public:
  virtual void RefreshAll() = 0;
  // Every variable back to a new one's values, then loaded: nothing of what was loaded before
  // stays where the system sends no value (a login to another system). The live objects stay.
  virtual void ReloadAnew() { RefreshAll(); }
  virtual void RefreshChanged() = 0;
  // Reloads one variable (its number in the module's instance order), as RefreshSet does.
  virtual void RefreshVariable(int var) = 0;

protected:
  TKDBModule() = default;
  // The first access loads every variable.
  void InitCompleted() override;
};

// A module class: its name, its singleton and whether that exists.
struct TKDBModuleClass {
  const char* Name;
  const char* ModuleName;
  TKDBModule& (*Instance)();
  bool (*Created)();
};

template <class T>
const TKDBModuleClass& KDBModuleClass() {
  static const TKDBModuleClass c{T::KDBClassName, T::ModuleName, []() -> TKDBModule& { return TSingleton::Instance<T>(); },
                                 []() { return TSingleton::InstanceCreated<T>(); }};
  return c;
}

class TKDBModulesList : public TThreadSafeSingleton {
public:
  static TKDBModulesList& Get() { return TSingleton::Instance<TKDBModulesList>(); }
  void RegisterModule(const TKDBModuleClass& moduleClass);
  template <class T>
  void RegisterModule() {
    RegisterModule(KDBModuleClass<T>());
  }
  void AddNewModule();
  // createdOnly: reload only the modules that exist already.
  void RefreshAll(bool createdOnly);
  // Reloads the modules that exist from scratch (ReloadAnew), for the system now connected; a
  // module that cannot be read keeps a new one's values. Then runs the listeners of
  // OnReloadedAnew. The failures' texts, one per module or listener.
  QStringList ReloadCreatedAnew();
  // What keeps its own copies of module data (lists built from several modules) reads them
  // again after ReloadCreatedAnew; listeners run in the order added.
  static void OnReloadedAnew(std::function<void()> listener);
  // Reloads what each module sent; creates (and so loads) modules that do not exist yet.
  void RefreshChanged();
  // Reloads variable var (every variable when var < 0) of the registered modules of that module
  // name that exist already.
  void RefreshCreated(const char* moduleName, int var);
  int ModulesCount() const { return FModulesCount; }
  std::vector<const TKDBModuleClass*> Modules();

protected:
  TKDBModulesList() = default;
  void InitSingleton() override;
  void DoneSingleton() override;

private:
  int FModulesCount = 0;
  std::vector<const TKDBModuleClass*> FModulesList;
};
