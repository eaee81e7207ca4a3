// The small update paths: the update agent's "ready for reboot", the small model's update
// service over the tunnel, and the storage card and system-type questions to the update
// application's own listener (port 7134) on direct connections outside the tunnel.
#pragma once

#include <cstdint>

#include "IPC_CompactFlash.h"
#include "IPC_UpdateWren.h"
#include "platform/VelmExport.h"

// Upload progress: percent done and the caller's value; false stops the upload.
typedef bool (*UPD_ProgressCallback)(std::int32_t percent, std::int32_t user);

VELM_EXTERN_C_API void UA_UpdateUI_Ready();
VELM_EXTERN_C_API void UPDWren_GetVersion(IPC_UpdateWren::t_version* out, IPC_UpdateWren::t_ver_id which);
VELM_EXTERN_C_API void UPDWren_Reboot();
VELM_EXTERN_C_API bool UPDWren_Rollback();
VELM_EXTERN_C_API void UPDWren_SendImage(const char* path, UPD_ProgressCallback callback, std::int32_t user,
                                         IPC_UpdateWren::t_inst_mode mode);
// The process's one storage-card updater at `address` (a previous one is destroyed first);
// null when the update application cannot be reached.
VELM_EXTERN_C_API void* VelmLark_InitUpdater(const char* address);
VELM_EXTERN_C_API void VelmLark_DestroyUpdater();
VELM_EXTERN_C_API void UPDLark_CF_GetStatus(IPC_CompactFlash::t_CF_status* out);
VELM_EXTERN_C_API void UPDLark_CF_RunCmd(IPC_CompactFlash::t_CF_run_status* out, IPC_CompactFlash::t_CF_RunCmd* command);
// The kind of system whose update application answers at `address`; -1 when none answers.
VELM_EXTERN_C_API std::int32_t UPD_GetSystemType(const char* address);
