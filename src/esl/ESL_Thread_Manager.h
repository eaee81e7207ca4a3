// Process-wide registry of the library's threads.
//
// Counts the running ESL_Thread threads, tells every thread-specific storage adaptor when
// such a thread starts and ends, and remembers for each thread its ESL_Thread object. Its
// lock also guards the global list of storage adaptors. Built and torn down by the object
// manager; exactly one exists in between.
#pragma once

#include <atomic>
#include <cstdint>

#include "esl/ESL_Sync.h"

class ESL_Thread;

class ESL_Thread_Manager {
 public:
  // Lifetime, driven by the object manager. The manager lives in static storage.
  static void create();
  static void destroy();
  static bool exists();
  // Called first thing when the object manager stops; does nothing.
  static void shutdown_hook();

  // Asserts that the manager exists.
  static ESL_Thread_Manager& instance();

  // Lock guarding the adaptor list (usable before and after the manager's span).
  static ESL_Critical_Section& lock();

  // Called on the new thread before / after its execute().
  void register_thread(ESL_Thread* thread);
  void unregister_thread(ESL_Thread* thread);

  // The calling thread's ESL_Thread; null for threads not started through ESL_Thread.
  ESL_Thread* current_thread();

  std::uint32_t main_thread_id() const { return main_thread_id_; }
  std::int32_t thread_count() const { return thread_count_.load(); }

 private:
  class Current_Thread_Slot;

  ESL_Thread_Manager();
  ~ESL_Thread_Manager();

  Current_Thread_Slot* slot_;
  std::uint32_t main_thread_id_;
  std::atomic<std::int32_t> thread_count_;
};
