// Lazily created single instances, destroyed by the object manager's exit queue.
#pragma once

#include <atomic>
#include <typeinfo>

#include "esl/ESL_Assert.h"
#include "esl/ESL_Object_Manager.h"
#include "esl/ESL_Sync.h"

// Reports a singleton created while the object manager is down (type name from typeid).
void ESL_singleton_leak_report(const char* mangled_type_name);

template <class T>
class ESL_Singleton {
 public:
  static T* instance() {
    T* p = instance_.load(std::memory_order_acquire);
    return p ? p : create_instance();
  }

  static T* create_instance() {
    ESL_Guard guard(creation_lock());
    T* p = instance_.load(std::memory_order_acquire);
    if (p) return p;
    p = new T();
    instance_.exchange(p, std::memory_order_acq_rel);
    if (ESL_Object_Manager::active()) {
      ESL_Object_Manager::at_exit(&ESL_Singleton<T>::destroy);
    } else {
      ESL_singleton_leak_report(typeid(T).name());
    }
    return p;
  }

  // The queued destroy function.
  static void destroy() {
    T* p = instance_.exchange(nullptr, std::memory_order_acq_rel);
    delete p;
  }

  // Initialises the creation lock (also done on first use).
  static void init_lock() { (void)creation_lock(); }

 private:
  static ESL_Critical_Section& creation_lock() {
    static ESL_Critical_Section lock;
    return lock;
  }

  static inline std::atomic<T*> instance_{nullptr};
};
