// Small utilities: time values, executable path, path splitting, shared-reference holder.
#pragma once

#include <atomic>

#include "esl/ESL_Types.h"

class ESL_String;

// Seconds and nanoseconds since 1970-01-01 00:00 UTC (an absolute deadline for waits).
struct ESL_Time_Value {
  ESL_INT64 sec_ = 0;
  ESL_INT32 nsec_ = 0;

  static ESL_Time_Value now();
  // This value moved ms milliseconds later.
  ESL_Time_Value after_ms(ESL_INT64 ms) const;
};

// Full path of the running executable.
ESL_String ESL_get_module_file_name();

// Directory part of a path, with its trailing separator ("" when there is none).
ESL_String ESL_get_dir_name(const char* path);

// An object pointer with a reference count that its owner maintains. The static holder (no
// object) stands for "none".
struct ESL_Ref_Holder {
  void* object_;
  std::atomic<ESL_INT32> ref_count_;

  // A new holder with count 1 for an object; for null the static holder with its count raised.
  static ESL_Ref_Holder* create(void* object);
  // Frees a holder unless it is the static one.
  static void destroy(ESL_Ref_Holder* holder);
  static ESL_Ref_Holder* null_holder();
};

// Start hook of the utilities (nothing to do).
void ESL_Utils_startup();
