// Class-keyed singletons: one instance per concrete class, created on first request through
// TSingleton::Instance<C>(), destroyed together at program end, newest first.
//
// A singleton class derives from TSingleton (or TThreadSafeSingleton) and keeps its
// constructor and destructor protected, so it can be neither created nor destroyed from outside.
#pragma once

#include "AdminKitExport.h"

#include <mutex>
#include <stdexcept>
#include <typeindex>
#include <typeinfo>

class VELM_ADMINKIT_EXPORT ESingleton : public std::runtime_error {
public:
  explicit ESingleton(const char* message) : std::runtime_error(message) {}
};

class VELM_ADMINKIT_EXPORT TSingleton {
public:
  template <class C>
  static C& Instance() {
    return static_cast<C&>(Obtain(std::type_index(typeid(C)), [] { return static_cast<TSingleton*>(new Made<C>); }));
  }
  // Whether C's instance exists; never creates it.
  template <class C>
  static bool InstanceCreated() {
    return IsRegistered(std::type_index(typeid(C)));
  }
  // Destroys every singleton, newest first (also run at program end). Afterwards the
  // registry is empty and usable again.
  static void DoneSingletonHash();

protected:
  TSingleton();
  virtual ~TSingleton();
  TSingleton(const TSingleton&) = delete;
  TSingleton& operator=(const TSingleton&) = delete;

  // Once, after allocation and before registration.
  virtual void InitSingleton() {}
  // Once, after registration.
  virtual void InitCompleted() {}
  // Once, at destruction. Overrides call the base last: it unlinks the object.
  virtual void DoneSingleton();

  // Serialises creation, look-up and tear-down (re-entrant for one thread).
  static std::recursive_mutex& SingletonGuard();

private:
  template <class C>
  struct Made final : C {};
  using Factory = TSingleton* (*)();
  static TSingleton& Obtain(const std::type_index& cls, Factory factory);
  static bool IsRegistered(const std::type_index& cls);
  void LinkToSingletonChain();
  void UnlinkFromSingletonChain();
  void InternalDestroy();

  TSingleton* FPrevSingleton = nullptr;
  TSingleton* FNextSingleton = nullptr;
  bool FDestroyed = false;
  bool FLinked = false;
};

class VELM_ADMINKIT_EXPORT TThreadSafeSingleton : public TSingleton {
public:
  // The instance, returned locked; the caller calls Unlock.
  template <class C>
  static C& LockedInstance() {
    C& c = Instance<C>();
    c.Lock();
    return c;
  }
  virtual void Lock();
  virtual void Unlock();
  // Waits until no other thread holds the lock.
  virtual void WaitFor();

protected:
  TThreadSafeSingleton() = default;
  void InitSingleton() override;
  void DoneSingleton() override;

private:
  std::recursive_mutex* FGuard = nullptr;
};
