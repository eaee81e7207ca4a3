// The call frame of the query exports. A failure is reported once, by the frame; whatever the
// host raises from its report passes on unchanged.
#pragma once

#include "uilib/CallFrame.h"
#include "uilib/ExceptionDll.h"

template <class F>
bool run_query(const char* file, int line, F&& call) {
  return run_in_call_frame(file, line, call);
}
