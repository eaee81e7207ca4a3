// The call frame of the query exports, with a last guard so that nothing escapes to the host.
#pragma once

#include "uilib/CallFrame.h"
#include "uilib/ExceptionDll.h"

template <class F>
bool run_query(const char* file, int line, F&& call) {
  try {
    return run_in_call_frame(file, line, call);
  } catch (...) {
    PassExceptionToHost("Unknown exception", dxGeneric, nullptr);
  }
  return false;
}
