// The exported call frame.
#pragma once

#include "uilib/Connection.h"
#include "uilib/ExceptionDll.h"
#include "xrpc/XRPC_Error.h"

template <class F>
bool run_in_call_frame(const char* file, int line, F&& call) {
  try {
    if (!is_connected()) {
      ReportExceptionToHost(file, line, "No connection, reconnecting...", dxConnection, nullptr);
      return false;
    }
    std::shared_ptr<ConnectionStubHolder> holder = GetStubHolder(file, line);
    call(*holder);
    return true;
  } catch (const XRPC_Error& e) {
    drop_connection();
    ReportExceptionToHost(file, line, e.what(), dxConnection, nullptr);
  } catch (const ESL_Exception& e) {
    ReportExceptionToHost(file, line, e.what(), dxGeneric, nullptr);
  }
  return false;
}
