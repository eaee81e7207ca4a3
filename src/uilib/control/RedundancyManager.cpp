// The redundancy exports: login counters of the user registration manager and the switch-box
// commands (one-way: a command the manager rejects is not reported).
#include "uilib/CallFrame.h"
#include "uilib/Proxy_Managers_Control.h"
#include "uilib/control/ControlExports.h"

namespace {

IPC_LoginUser_server::IClientLoginServer_client_stub& stub(ConnectionStubHolder& h, int line) {
  return h.GetRedundancyManager(__FILE__, line)->stub();
}

}  // namespace

VELM_EXTERN_C_API void URM_GetForeignersCnt(IPC_LoginUser_server::TEntitiesCnt* counts) {
  run_in_call_frame(__FILE__, __LINE__,
                    [&](ConnectionStubHolder& h) { stub(h, __LINE__).GetForeignersCnt(counts); });
}

VELM_EXTERN_C_API void URM_GetProfileLogCnt(IPC_LoginUser_server::TProfileUserCnt* counts) {
  run_in_call_frame(__FILE__, __LINE__,
                    [&](ConnectionStubHolder& h) { stub(h, __LINE__).GetProfileLogCnt(counts); });
}

VELM_EXTERN_C_API void URM_GetByVelmCnt(IPC_LoginUser_server::TByVelmNodesCnt* counts) {
  run_in_call_frame(__FILE__, __LINE__,
                    [&](ConnectionStubHolder& h) { stub(h, __LINE__).GetByVelmCnt(counts); });
}

VELM_EXTERN_C_API void URM_SwitchBoxByProfile(TSwitchBoxCmd* cmd) {
  run_in_call_frame(__FILE__, __LINE__,
                    [&](ConnectionStubHolder& h) { stub(h, __LINE__).SwitchBoxByProfile(cmd); });
}

VELM_EXTERN_C_API void URM_SwitchBoxByService(TSwitchBoxCmd* cmd) {
  run_in_call_frame(__FILE__, __LINE__,
                    [&](ConnectionStubHolder& h) { stub(h, __LINE__).SwitchBoxByService(cmd); });
}

VELM_EXTERN_C_API void URM_SwitchBoxByNode(TSwitchBoxCmdAll* cmd) {
  run_in_call_frame(__FILE__, __LINE__,
                    [&](ConnectionStubHolder& h) { stub(h, __LINE__).SwitchBoxByNode(cmd); });
}
