// The frame of the software router's exports: the call frame around one member of the router's
// control interface on the holder's router manager. The code of a completed call is reported
// afterwards, so a failure of the frame itself is the only report.
#pragma once

#include "SWR_Interfaces.h"
#include "uilib/CallFrame.h"
#include "uilib/ConnectionStubHolder.h"
#include "uilib/Proxy_Managers.h"
#include "uilib/router/SWR_Errors.h"

// Runs `body` with `swr` naming the router stub; true when the call completed.
#define VELM_SWR_FRAME(body)                                                   \
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& holder_) {   \
    SWR::Ctl_client_stub& swr = holder_.GetSWRMgr(__FILE__, __LINE__)->stub(); \
    body;                                                                      \
  })

// A member answering a router code, which is reported.
#define VELM_SWR_SET(Name, Arg)                        \
  VELM_EXTERN_C_API void SWR_##Name(Arg arg) {         \
    std::int32_t code = 0;                             \
    if (VELM_SWR_FRAME(code = swr.Name(arg))) SWR_ReportError(code); \
  }
#define VELM_SWR_DO(Export, Member)                    \
  VELM_EXTERN_C_API void SWR_##Export() {              \
    std::int32_t code = 0;                             \
    if (VELM_SWR_FRAME(code = swr.Member())) SWR_ReportError(code); \
  }

// A member whose reply goes straight into the caller's record; its code is reported.
#define VELM_SWR_GET_REPORTED(Name, Out, Arg)                            \
  VELM_EXTERN_C_API void SWR_##Name(Out* out, Arg arg) {                 \
    if (VELM_SWR_FRAME(swr.Name(arg, out))) SWR_ReportError(out->error_code); \
  }

// A member whose reply goes straight into the caller's record, which reads the code itself.
#define VELM_SWR_GET(Name, Out, Arg) \
  VELM_EXTERN_C_API void SWR_##Name(Out* out, Arg arg) { VELM_SWR_FRAME(swr.Name(arg, out)); }
#define VELM_SWR_GET0(Name, Out) \
  VELM_EXTERN_C_API void SWR_##Name(Out* out) { VELM_SWR_FRAME(swr.Name(out)); }
