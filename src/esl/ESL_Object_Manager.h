// Owner of the base library's lifetime: starts the string, thread and debug managers and runs
// the exit queue (last queued first) before stopping them again.
#pragma once

#include "esl/ESL_Types.h"

class ESL_Object_Manager {
 public:
  typedef void (*Exit_Function)();

  // Counted: the first startup builds the manager, the matching last shutdown tears it down.
  static void startup();
  static void shutdown();

  // True between the end of the build and the start of the tear-down.
  static bool active();
  static ESL_Object_Manager* instance();

  // Queues a clean-up; any thread may call it while the manager is active.
  static void at_exit(Exit_Function f);

  // Number of queued exit functions.
  static unsigned exit_queue_size();

 private:
  ESL_Object_Manager() = default;
  ~ESL_Object_Manager() = default;
  static void build();
  static void tear_down();
};

// Starts the object manager for a scope (tests, programs).
class ESL_Object_Manager_Scope {
 public:
  ESL_Object_Manager_Scope() { ESL_Object_Manager::startup(); }
  ~ESL_Object_Manager_Scope() { ESL_Object_Manager::shutdown(); }
  ESL_Object_Manager_Scope(const ESL_Object_Manager_Scope&) = delete;
  ESL_Object_Manager_Scope& operator=(const ESL_Object_Manager_Scope&) = delete;
};
