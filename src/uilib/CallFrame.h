// The exported call frame.
#pragma once

#include <cstdint>

#include "uilib/Connection.h"
#include "uilib/ExceptionDll.h"
#include "velmnet/Sockets.h"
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

// The standard frame for a call that may also fail in ways that are not the library's own (an
// allocation failure, an exception from a host callback it runs): those are reported once, as
// "Unknown exception". What the host raises from its report passes on.
template <class F>
bool run_in_call_frame_any(const char* file, int line, F&& call) {
  return run_in_call_frame(file, line, [&](ConnectionStubHolder& holder) {
    try {
      call(holder);
    } catch (const XRPC_Error&) {
      throw;
    } catch (const ESL_Exception&) {
      throw;
    } catch (...) {
      throw ESL_Exception("Unknown exception");
    }
  });
}

// Counting frame: -1 when the frame fails. For the PSTN families a manager's answer of -1 is
// also handed to the host as a failed request.
template <class F>
std::int32_t run_in_counting_frame(const char* file, int line, bool pstn, F&& call) {
  std::int32_t result = -1;
  if (!run_in_call_frame(file, line, [&](ConnectionStubHolder& holder) { result = call(holder); }))
    return -1;
  if (result == -1 && pstn)
    PassExceptionToHost("Request to PSTN Manager failed", dxLogical, nullptr);
  return result;
}

// Installer frame: no tunnel and no holder; failures are logged with the function's name and
// passed to the host without file and line.
template <class R, class F>
R run_in_installer_frame(ESL_Debug_Group* log, const char* name, R failure, F&& call) {
  try {
    return call();
  } catch (const ESL_Exception& e) {
    log->print(0, "%s exception: %s\n", name, e.what());
    PassExceptionToHost(e.what(), dxGeneric, nullptr);
  } catch (...) {
    log->print(0, "%s exception: unknown\n", name);
    PassExceptionToHost("Unknown exception", dxGeneric, nullptr);
  }
  return failure;
}

// Direct-connection frame: no connection test; `call` opens a connection of its own to the
// system controller. A system that cannot be reached (the connect or a transport failure) is a
// dxConnection report at `comm_line`, any other library failure a dxGeneric report at
// `other_line`; the tunnel connection is never dropped.
template <class F>
bool run_in_direct_frame(const char* file, int comm_line, int other_line, F&& call) {
  try {
    call();
    return true;
  } catch (const XRPC_Communication_Error& e) {
    ReportExceptionToHost(file, comm_line, e.what(), dxConnection, nullptr);
  } catch (const Socket_Error& e) {
    ReportExceptionToHost(file, comm_line, e.what(), dxConnection, nullptr);
  } catch (const ESL_Exception& e) {
    ReportExceptionToHost(file, other_line, e.what(), dxGeneric, nullptr);
  }
  return false;
}

// Unguarded call: no connection test and the connection is never dropped; a failure (no
// holder, a remote error) is reported once like the standard frame and ends the call with
// `failure`.
template <class R, class F>
R run_unguarded(const char* file, int line, R failure, F&& call) {
  try {
    std::shared_ptr<ConnectionStubHolder> holder = GetStubHolder(file, line);
    return call(*holder);
  } catch (const XRPC_Error& e) {
    ReportExceptionToHost(file, line, e.what(), dxConnection, nullptr);
  } catch (const ESL_Exception& e) {
    ReportExceptionToHost(file, line, e.what(), dxGeneric, nullptr);
  }
  return failure;
}
