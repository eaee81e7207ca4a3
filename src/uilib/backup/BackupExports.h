// Exports of the system's backup daemon: the item catalogue, backups to and restores from the
// workstation in portions, FTP backups and restores, FTP accounts, schedules and the task queue.
// Each export is one remote call; the records pass through unchanged.
#pragma once

#include <cstdint>

#include "platform/VelmExport.h"

namespace IPC_BackupDaemon {
struct XItemList;
struct XTaskStatusList;
struct XBackupPortion;
struct XFileName;
struct XRestorePortion;
struct XItemListFTP;
struct XFTPAccountList;
struct XBackupScheduleList;
struct XSavedItemsRequest;
struct XFTPDirListRes;
struct XFTPDirListCmd;
}  // namespace IPC_BackupDaemon

VELM_EXTERN_C_API void BD_GetBackupItems(IPC_BackupDaemon::XItemList* out);
VELM_EXTERN_C_API void BD_GetQueueStatus(IPC_BackupDaemon::XTaskStatusList* out);
VELM_EXTERN_C_API void BD_StartBackupToClient(IPC_BackupDaemon::XItemList* out, IPC_BackupDaemon::XItemList* in);
VELM_EXTERN_C_API std::int32_t BD_ReadyToTransfer(std::int32_t session);
VELM_EXTERN_C_API void BD_GetFilePortionFromVelm(IPC_BackupDaemon::XBackupPortion* out,
                                                 IPC_BackupDaemon::XFileName* in);
VELM_EXTERN_C_API std::int32_t BD_EndBackupToClient(std::int32_t session);
VELM_EXTERN_C_API void BD_StartRestoreFromClient(IPC_BackupDaemon::XItemList* out, IPC_BackupDaemon::XItemList* in);
VELM_EXTERN_C_API std::int32_t BD_SendFilePortionToVelm(IPC_BackupDaemon::XRestorePortion* in);
VELM_EXTERN_C_API std::int32_t BD_EndRestoreFromClient(std::int32_t session);
VELM_EXTERN_C_API std::int32_t BD_BackupToFTP(IPC_BackupDaemon::XItemListFTP* in);
VELM_EXTERN_C_API std::int32_t BD_RestoreFromFTP(IPC_BackupDaemon::XItemListFTP* in);
VELM_EXTERN_C_API void BD_GetFTPAccounts(IPC_BackupDaemon::XFTPAccountList* out);
VELM_EXTERN_C_API void BD_SetFTPAccounts(IPC_BackupDaemon::XFTPAccountList* in);
VELM_EXTERN_C_API void BD_GetBackupSchedules(IPC_BackupDaemon::XBackupScheduleList* out);
VELM_EXTERN_C_API void BD_SetBackupSchedules(IPC_BackupDaemon::XBackupScheduleList* in);
VELM_EXTERN_C_API void BD_GetRestoreItems(IPC_BackupDaemon::XItemList* out, IPC_BackupDaemon::XSavedItemsRequest* in);
VELM_EXTERN_C_API void BD_GetFTPDirList(IPC_BackupDaemon::XFTPDirListRes* out, IPC_BackupDaemon::XFTPDirListCmd* in);
VELM_EXTERN_C_API void BD_RequestCancel(std::int32_t task);
