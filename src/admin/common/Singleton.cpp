/*
 * Keeps one object per class in a hash for look-up and in a doubly linked chain that records the
 * order of creation. Obtain makes an object on the first request, runs its init steps and enters
 * it in both; DoneSingletonHash destroys from the newest end of the chain. Both hold one recursive
 * mutex, so an object may request other singletons while it is being made.
 */
#include "Singleton.h"

#include <unordered_map>

namespace {
struct SingletonRegistry {
  std::unordered_map<std::type_index, TSingleton*> SingletonHash;
  bool SingletonHashDown = false;
  TSingleton* LastSingleton = nullptr;
};
SingletonRegistry& registry() {
  static SingletonRegistry r;
  return r;
}
// Destroys what is left when the program ends.
struct TearDownAtExit {
  ~TearDownAtExit() { TSingleton::DoneSingletonHash(); }
};
}  // namespace

std::recursive_mutex& TSingleton::SingletonGuard() {
  static std::recursive_mutex m;
  (void)registry();
  static TearDownAtExit atExit;  // constructed after the mutex and registry, destroyed before them
  return m;
}

TSingleton::TSingleton() = default;

TSingleton::~TSingleton() = default;

void TSingleton::DoneSingleton() { UnlinkFromSingletonChain(); }

void TSingleton::LinkToSingletonChain() {
  SingletonRegistry& r = registry();
  FPrevSingleton = r.LastSingleton;
  if (r.LastSingleton) r.LastSingleton->FNextSingleton = this;
  FNextSingleton = nullptr;
  r.LastSingleton = this;
  FLinked = true;
}

// A second call, or one for an object that was never linked, returns at FLinked; InternalDestroy
// depends on that.
void TSingleton::UnlinkFromSingletonChain() {
  if (!FLinked) return;
  SingletonRegistry& r = registry();
  if (FPrevSingleton) FPrevSingleton->FNextSingleton = FNextSingleton;
  if (FNextSingleton) FNextSingleton->FPrevSingleton = FPrevSingleton;
  if (r.LastSingleton == this) r.LastSingleton = FPrevSingleton;
  FPrevSingleton = FNextSingleton = nullptr;
  FLinked = false;
}

void TSingleton::InternalDestroy() {
  // Must come before the delete: a virtual call made from the base destructor would no longer
  // reach the override.
  DoneSingleton();
  UnlinkFromSingletonChain();  // in case an override forgot the base
  FDestroyed = true;
  delete this;
}

TSingleton& TSingleton::Obtain(const std::type_index& cls, Factory factory) {
  std::lock_guard lock(SingletonGuard());
  SingletonRegistry& r = registry();
  if (auto it = r.SingletonHash.find(cls); it != r.SingletonHash.end()) return *it->second;
  // A singleton requested by the constructor or by InitSingleton is linked before this one, and so
  // is destroyed after it.
  TSingleton* obj = factory();
  bool registered = false;
  try {
    obj->InitSingleton();
    obj->LinkToSingletonChain();
    // During tear-down the object joins the chain only, where the loop in DoneSingletonHash still
    // reaches it.
    if (!r.SingletonHashDown) {
      r.SingletonHash.emplace(cls, obj);
      registered = true;
    }
    obj->InitCompleted();
  } catch (...) {
    // The half-made object must not stay reachable: a later request makes a fresh one.
    if (registered) r.SingletonHash.erase(cls);
    obj->InternalDestroy();
    throw;
  }
  return *obj;
}

bool TSingleton::IsRegistered(const std::type_index& cls) {
  std::lock_guard lock(SingletonGuard());
  return registry().SingletonHash.count(cls) != 0;
}

void TSingleton::DoneSingletonHash() {
  std::lock_guard lock(SingletonGuard());
  SingletonRegistry& r = registry();
  r.SingletonHashDown = true;
  while (r.LastSingleton) r.LastSingleton->InternalDestroy();
  r.SingletonHash.clear();
  r.SingletonHashDown = false;
}

void TThreadSafeSingleton::InitSingleton() {
  TSingleton::InitSingleton();
  FGuard = new std::recursive_mutex;
}

void TThreadSafeSingleton::DoneSingleton() {
  delete FGuard;
  FGuard = nullptr;
  TSingleton::DoneSingleton();
}

// FGuard exists only from InitSingleton to DoneSingleton, so Lock and Unlock must be called
// between the two.
void TThreadSafeSingleton::Lock() { FGuard->lock(); }

void TThreadSafeSingleton::Unlock() { FGuard->unlock(); }

// The mutex is recursive, so a caller that already holds the lock passes at once.
void TThreadSafeSingleton::WaitFor() {
  Lock();
  Unlock();
}
