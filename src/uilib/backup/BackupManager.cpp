// The backup daemon's exports: one remote call each inside the exported call frame. Status
// exports answer the daemon's code, 0 after a reported failure.
#include "IPC_BackupDaemon.h"
#include "uilib/CallFrame.h"
#include "uilib/ConnectionStubHolder.h"
#include "uilib/Proxy_Managers.h"
#include "uilib/backup/BackupExports.h"

using namespace IPC_BackupDaemon;

namespace {

// The standard frame: a failure is reported once; what the host raises from its report passes on.
template <class F>
void frame(int line, F&& call) {
  run_in_call_frame(__FILE__, line, [&](ConnectionStubHolder& h) { call(h.GetBcpServMgr(__FILE__, line)->stub()); });
}

template <class F>
std::int32_t status(int line, F&& call) {
  std::int32_t result = 0;
  frame(line, [&](BackupDaemon_client_stub& s) { result = static_cast<std::int32_t>(call(s)); });
  return result;
}

}  // namespace

VELM_EXTERN_C_API void BD_GetBackupItems(XItemList* out) {
  frame(__LINE__, [&](BackupDaemon_client_stub& s) { s.GetBackupItems(out); });
}

VELM_EXTERN_C_API void BD_GetQueueStatus(XTaskStatusList* out) {
  frame(__LINE__, [&](BackupDaemon_client_stub& s) { s.GetQueueStatus(out); });
}

VELM_EXTERN_C_API void BD_StartBackupToClient(XItemList* out, XItemList* in) {
  frame(__LINE__, [&](BackupDaemon_client_stub& s) { s.StartBackupToClient(in, out); });
}

VELM_EXTERN_C_API std::int32_t BD_ReadyToTransfer(std::int32_t session) {
  return status(__LINE__, [&](BackupDaemon_client_stub& s) { return s.ReadyToTransfer(session); });
}

VELM_EXTERN_C_API void BD_GetFilePortionFromVelm(XBackupPortion* out, XFileName* in) {
  frame(__LINE__, [&](BackupDaemon_client_stub& s) { s.GetFilePortionFromVelm(in, out); });
}

VELM_EXTERN_C_API std::int32_t BD_EndBackupToClient(std::int32_t session) {
  return status(__LINE__, [&](BackupDaemon_client_stub& s) { return s.EndBackupToClient(session); });
}

VELM_EXTERN_C_API void BD_StartRestoreFromClient(XItemList* out, XItemList* in) {
  frame(__LINE__, [&](BackupDaemon_client_stub& s) { s.StartRestoreFromClient(in, out); });
}

VELM_EXTERN_C_API std::int32_t BD_SendFilePortionToVelm(XRestorePortion* in) {
  return status(__LINE__, [&](BackupDaemon_client_stub& s) { return s.SendFilePortionToVelm(in); });
}

VELM_EXTERN_C_API std::int32_t BD_EndRestoreFromClient(std::int32_t session) {
  return status(__LINE__, [&](BackupDaemon_client_stub& s) { return s.EndRestoreFromClient(session); });
}

VELM_EXTERN_C_API std::int32_t BD_BackupToFTP(XItemListFTP* in) {
  return status(__LINE__, [&](BackupDaemon_client_stub& s) { return s.BackupToFTP(in); });
}

VELM_EXTERN_C_API std::int32_t BD_RestoreFromFTP(XItemListFTP* in) {
  return status(__LINE__, [&](BackupDaemon_client_stub& s) { return s.RestoreFromFTP(in); });
}

VELM_EXTERN_C_API void BD_GetFTPAccounts(XFTPAccountList* out) {
  frame(__LINE__, [&](BackupDaemon_client_stub& s) { s.GetFTPAccounts(out); });
}

VELM_EXTERN_C_API void BD_SetFTPAccounts(XFTPAccountList* in) {
  frame(__LINE__, [&](BackupDaemon_client_stub& s) { s.SetFTPAccounts(in); });
}

VELM_EXTERN_C_API void BD_GetBackupSchedules(XBackupScheduleList* out) {
  frame(__LINE__, [&](BackupDaemon_client_stub& s) { s.GetBackupSchedules(out); });
}

VELM_EXTERN_C_API void BD_SetBackupSchedules(XBackupScheduleList* in) {
  frame(__LINE__, [&](BackupDaemon_client_stub& s) { s.SetBackupSchedules(in); });
}

VELM_EXTERN_C_API void BD_GetRestoreItems(XItemList* out, XSavedItemsRequest* in) {
  frame(__LINE__, [&](BackupDaemon_client_stub& s) { s.GetRestoreItems(in, out); });
}

VELM_EXTERN_C_API void BD_GetFTPDirList(XFTPDirListRes* out, XFTPDirListCmd* in) {
  frame(__LINE__, [&](BackupDaemon_client_stub& s) { s.GetFTPDirList(in, out); });
}

VELM_EXTERN_C_API void BD_RequestCancel(std::int32_t task) {
  frame(__LINE__, [&](BackupDaemon_client_stub& s) { s.RequestCancel(task); });
}
