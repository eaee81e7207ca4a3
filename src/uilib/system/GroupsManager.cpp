// Groups of systems: one remote call of the group service per export, records passed through.
#include "uilib/CallFrame.h"
#include "uilib/ConnectionStubHolder.h"
#include "uilib/Proxy_Managers_System.h"
#include "uilib/system/SystemExports.h"

namespace {

constexpr const char* kFile = "GroupsManager.cpp";

template <class F>
bool framed(int line, F&& call) {
  return run_in_call_frame(kFile, line, [&](ConnectionStubHolder& h) { call(*h.GetGroupsManager(kFile, line)); });
}

// The generated stubs take requests as plain pointers; they only read them.
template <class T>
T* in(const T* p) {
  return const_cast<T*>(p);
}

}  // namespace

VELM_EXTERN_C_API std::int32_t VelmG_GetRole() {
  std::int32_t role = -1;
  framed(__LINE__, [&](GroupsManager& m) { role = m.group().GetRole(); });
  return role;
}

VELM_EXTERN_C_API void VelmG_GetStatus(TVelmGroupStatus* status) {
  if (!status) return;
  framed(__LINE__, [&](GroupsManager& m) { m.group().GetStatus(status); });
}

VELM_EXTERN_C_API void VelmG_RemoveMember(std::uint32_t member) {
  framed(__LINE__, [&](GroupsManager& m) { m.group().RemoveMember(member); });
}

VELM_EXTERN_C_API void VelmG_LeaveGroup() {
  framed(__LINE__, [](GroupsManager& m) { m.group().LeaveGroup(); });
}

VELM_EXTERN_C_API void VelmG_Update_Order_Request(IPC_VelmGroups::t_fwupdate_order_rsp* response,
                                                  const IPC_VelmGroups::t_fwupdate_order* order) {
  if (!response || !order) return;
  framed(__LINE__, [&](GroupsManager& m) { m.group().Update_Order_Request(in(order), response); });
}

VELM_EXTERN_C_API void VelmG_Update_Start() {
  framed(__LINE__, [](GroupsManager& m) { m.group().Update_Start(); });
}

VELM_EXTERN_C_API void VelmG_Rollback_Start(const IPC_VelmGroups::t_rollback_order* order) {
  if (!order) return;
  framed(__LINE__, [&](GroupsManager& m) { m.group().Rollback_Start(in(order)); });
}

VELM_EXTERN_C_API void VelmG_Resync_Group_Member(std::uint32_t member) {
  framed(__LINE__, [&](GroupsManager& m) { m.group().Resync_Group_Member(member); });
}

VELM_EXTERN_C_API void VelmG_Kick_Group_Member(std::uint32_t member) {
  framed(__LINE__, [&](GroupsManager& m) { m.group().Kick_Group_Member(member); });
}

VELM_EXTERN_C_API bool VelmG_Start_Download(const IPC_VelmGroups::t_download_order* order) {
  if (!order) return false;
  bool ok = false;
  framed(__LINE__, [&](GroupsManager& m) { ok = m.group().Start_Download(in(order)); });
  return ok;
}

VELM_EXTERN_C_API void VelmG_Get_Download_Progress(IPC_VelmGroups::t_download_progress* progress) {
  if (!progress) return;
  framed(__LINE__, [&](GroupsManager& m) { m.group().Get_Download_Progress(progress); });
}

VELM_EXTERN_C_API void VelmG_Clean_Rpms(const IPC_VelmGroups::t_op_request* request) {
  if (!request) return;
  framed(__LINE__, [&](GroupsManager& m) { m.operations().Clean_Rpms(in(request)); });
}

VELM_EXTERN_C_API void VelmG_Slave_Get_Info(IPC_VelmGroups::t_info_response_item* info) {
  if (!info) return;
  framed(__LINE__, [&](GroupsManager& m) { m.operations().Slave_Get_Info(info); });
}
