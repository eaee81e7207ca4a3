#include "esl/ESL_Object_Manager.h"

#include <cxxabi.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "esl/ESL_Assert.h"
#include "esl/ESL_Containers.h"
#include "esl/ESL_Debug.h"
#include "esl/ESL_String.h"
#include "esl/ESL_Sync.h"
#include "esl/ESL_Thread_Manager.h"
#include "esl/ESL_Utils.h"

namespace {

// Everything lives in static storage: nothing here needs the heap before the managers are up.
alignas(ESL_Object_Manager*) unsigned char manager_storage[1];
alignas(ESL_Pointer_Vector) unsigned char queue_storage[sizeof(ESL_Pointer_Vector)];
alignas(ESL_Critical_Section) unsigned char lock_storage[sizeof(ESL_Critical_Section)];

std::atomic<ESL_Object_Manager*> instance_{nullptr};
std::atomic<bool> active_{false};
std::atomic<ESL_INT32> start_count{0};

ESL_Pointer_Vector* exit_queue = nullptr;
ESL_Critical_Section* manager_lock = nullptr;

}  // namespace

void ESL_Object_Manager::startup() {
  if (ESL_MD::atomic_increment(start_count) == 1) build();
}

void ESL_Object_Manager::shutdown() {
  const ESL_INT32 n = ESL_MD::atomic_decrement(start_count);
  if (n == 0) {
    tear_down();
  } else if (n < 0) {
    ESL_ASSERT_TEXT(false, "start_count >= 0");
    ESL_MD::atomic_increment(start_count);
  }
}

bool ESL_Object_Manager::active() { return active_.load(std::memory_order_acquire); }

ESL_Object_Manager* ESL_Object_Manager::instance() {
  ESL_ASSERT(instance_.load());
  ESL_ASSERT(active());
  return instance_.load(std::memory_order_acquire);
}

void ESL_Object_Manager::at_exit(Exit_Function f) {
  if (!instance_.load(std::memory_order_acquire) || !manager_lock) {
    ESL_ASSERT_TEXT(false, "active()");
    return;
  }
  ESL_Guard guard(manager_lock);
  ESL_ASSERT(active());
  if (!active()) return;
  exit_queue->push_back(reinterpret_cast<void*>(f));
}

unsigned ESL_Object_Manager::exit_queue_size() {
  if (!manager_lock) return 0;
  ESL_Guard guard(manager_lock);
  return exit_queue ? exit_queue->size() : 0;
}

void ESL_Object_Manager::build() {
  ESL_ASSERT(!active());
  ESL_ASSERT(!instance_);
  ESL_debug_print("ESL_Object_Manager is starting...\n");
  exit_queue = ::new (queue_storage) ESL_Pointer_Vector(16);
  manager_lock = ::new (lock_storage) ESL_Critical_Section;
  ESL_Sync_startup();
  ESL_String_Manager::start();
  ESL_Thread_Manager::create();
  ESL_Debug_Manager::create();
  ESL_Utils_startup();
  active_.exchange(true, std::memory_order_acq_rel);
  instance_.store(reinterpret_cast<ESL_Object_Manager*>(manager_storage), std::memory_order_release);
  ESL_debug_print("ESL_Object_Manager has been started!\n");
}

void ESL_Object_Manager::tear_down() {
  ESL_Thread_Manager::shutdown_hook();
  if (ESL_Debug_Manager::exists()) ESL_Debug_Manager::instance().shutdown_notice();
  active_.exchange(false, std::memory_order_acq_rel);

  const unsigned count = exit_queue_size();
  ESL_debug_print("ESL_Object_Manager is stopping, (exit queue: %d items) ...\n", count);
  for (unsigned i = count; i-- > 0;) {
    Exit_Function f = reinterpret_cast<Exit_Function>(exit_queue->at(i));
    try {
      if (f) f();
    } catch (const ESL_Exception& e) {
      ESL_debug_print("ESL_Exception during at_exit_func: '%s'\n", e.what());
    } catch (...) {
      ESL_debug_print("Unknown exception during at_exit_func\n");
    }
  }

  instance_.store(nullptr, std::memory_order_release);
  ESL_Critical_Section* lock = manager_lock;
  manager_lock = nullptr;
  lock->~ESL_Critical_Section();
  exit_queue->~ESL_Pointer_Vector();
  exit_queue = nullptr;

  ESL_Debug_Manager::destroy();
  ESL_Thread_Manager::destroy();
  ESL_String_Manager::stop();
  ESL_Sync_shutdown();
  ESL_debug_print("ESL_Object_Manager has been shut down\n");
}

void ESL_singleton_leak_report(const char* mangled_type_name) {
  int status = 0;
  char* name = abi::__cxa_demangle(mangled_type_name, nullptr, nullptr, &status);
  ESL_debug_print(
      "ESL_Singleton<%s>::create_instance(), Object manager is down, this instance will leak :(\n",
      status == 0 && name ? name : mangled_type_name);
  std::free(name);
  ESL_dump_stack();
}
