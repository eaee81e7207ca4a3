// Exported system-control functions of the application, certificate, customer-support, hardware,
// redundancy and package-installer families. Every one catches everything: failures reach the
// host through its exception callback, never as exceptions.
#pragma once

#include <cstdint>

#include "IPC_Client_Types.h"
#include "IPC_Global.h"
#include "IPC_LED.h"
#include "IPC_PSTN_resource.h"
#include "IPC_LoginUser_server.h"
#include "IPC_RPM_Extract_Manager.h"
#include "IPC_SC.h"
#include "IPC_SystemTypes.h"
#include "IPC_Update.h"
#include "IPC_SC_Speaker_Interfaces.h"
#include "platform/VelmExport.h"

// Application manager.
VELM_EXTERN_C_API void SCAPPM_SystemUpdateRestart();
VELM_EXTERN_C_API void SCAPPM_SystemShutdown(t_stop_mode mode);
VELM_EXTERN_C_API void SCAPPM_SystemRestart(t_stop_mode mode);
VELM_EXTERN_C_API void SCAPPM_DiskMaintenanceEnable();
VELM_EXTERN_C_API std::int32_t SCAPPM_GetApplPort(t_app_type app);
VELM_EXTERN_C_API void SCAPPM_GetSystemStatus(IPC_SC::t_rt_sys_status* status);
VELM_EXTERN_C_API void SCAPPM_GetNonReadySystemStatus(IPC_SC::t_rt_sys_status* status);
VELM_EXTERN_C_API void SCAPPM_GetVelmSrvAddresses(IPC_SC::t_velm_srv_address_list* list);
VELM_EXTERN_C_API void SCAPPM_PrepareForCleanInstall();

// Hardware manager: boards, RAID, LEDs, console port, speaker sounds, debug switches.
VELM_EXTERN_C_API void SC_GetHwdInfoList(IPC_SC::t_board_list* list);
VELM_EXTERN_C_API void SCRAID_GetState(IPC_SC::t_raid_state* state);
VELM_EXTERN_C_API std::int32_t SCRAID_Build(IPC_SC::t_raid_slots* slots);
VELM_EXTERN_C_API std::int32_t SCRAID_AddMember(std::int32_t slot);
VELM_EXTERN_C_API std::int32_t SCRAID_RemoveMember(std::int32_t slot);
VELM_EXTERN_C_API std::int32_t SCRAID_CheckDisk(std::int32_t slot);
VELM_EXTERN_C_API std::int32_t SCRAID_FormatDisk(std::int32_t slot);
VELM_EXTERN_C_API void SC_ClearLEDstatus();
VELM_EXTERN_C_API void SC_GetLEDstatus(TLED_LEDs_Status* status);
VELM_EXTERN_C_API bool SC_IsConsolePort();
VELM_EXTERN_C_API void PSTN_GetModulesInfoList(t_module_info_list* info);
VELM_EXTERN_C_API std::int32_t PSTN_GetInterfaceCountByType(t_pstn_type type);
VELM_EXTERN_C_API std::int32_t PSTN_GetSlotCount();
VELM_EXTERN_C_API std::int32_t PSTN_LogToNode(t_pstn_type type, std::int32_t index);
VELM_EXTERN_C_API t_pstn_board PSTN_GetModuleType(std::int32_t slot);
VELM_EXTERN_C_API std::int32_t PSTN_PanelToLog(t_pstn_type type, std::int32_t node, std::int32_t slot,
                                               std::int32_t panel);
VELM_EXTERN_C_API void PSTN_LogToPanel(t_pstn_type type, std::int32_t index, std::int32_t* node,
                                       t_pstn_board* board, std::int32_t* slot, std::int32_t* panel);
VELM_EXTERN_C_API std::int32_t PSTN_InterfacesPerBoard(t_pstn_board board, t_pstn_type type);
VELM_EXTERN_C_API void PSTN_LogToBordType(t_pstn_type type, std::int32_t index, t_pstn_board* board);
VELM_EXTERN_C_API void SC_SetSpeakerSound(IPC_SC_Speaker::t_sound_list* sounds);
VELM_EXTERN_C_API void SC_GetSpeakerSound(IPC_SC_Speaker::t_sound_list* sounds);
VELM_EXTERN_C_API void SC_GetDebugList(IPC_SC::t_debug_desc_list* list, std::int32_t node);
VELM_EXTERN_C_API bool SC_SetDebugList(IPC_SC::t_debug_list* list);

// Certificates.
VELM_EXTERN_C_API void CERT_GetCertificatePack(IPC_SC::t_certificate_pack* pack);
VELM_EXTERN_C_API void CERT_SetCertificate(IPC_SC::t_certificate* cert);
VELM_EXTERN_C_API void CERT_SetCertificateChain(IPC_SC::t_certificate* chain);
VELM_EXTERN_C_API void CERT_RemoveCertificate();
VELM_EXTERN_C_API void CERT_RemoveCertificateChain();
VELM_EXTERN_C_API void CERT_GenerateCertificate(IPC_SC::t_certificate_content* content);
VELM_EXTERN_C_API void CERT_GetCertificateRequest(IPC_SC::t_cert_req* request,
                                                  IPC_SC::t_certificate_req_content* content);
VELM_EXTERN_C_API void CERT_GenerateCertificateKey();
VELM_EXTERN_C_API void CERT_GetCertificateKey(IPC_SC::t_cert_key_err* key);
VELM_EXTERN_C_API void CERT_SetCertificateKey(IPC_SC::t_cert_key* key);
VELM_EXTERN_C_API void CERT_RemoveCertificateKey();
VELM_EXTERN_C_API void CERT_GetTrustedList(IPC_SC::t_certificate_list* list);
VELM_EXTERN_C_API void CERT_AddTrusted(IPC_SC::t_certificate* cert);
VELM_EXTERN_C_API void CERT_RemoveTrusted(std::int32_t index);
VELM_EXTERN_C_API bool CERT_CertificateExists();


// Customer support.
VELM_EXTERN_C_API void SCCS_Connect(const char* support_address, std::int32_t node);
VELM_EXTERN_C_API void SCCS_Connect_Emerg(const char* system_address, const char* support_address,
                                          std::int32_t node);
VELM_EXTERN_C_API void SCCS_Disconnect(std::int32_t node);
VELM_EXTERN_C_API void SCCS_Status(IPC_SC::t_cs_status* status, std::int32_t node);
VELM_EXTERN_C_API void SCCS_Status_Emerg(const char* system_address, IPC_SC::t_cs_status* status,
                                         std::int32_t node);
VELM_EXTERN_C_API bool SCCS_IsConnectionRequired();
VELM_EXTERN_C_API bool SCCS_IsInfoRequired();
VELM_EXTERN_C_API void SCCS_SetInfo(IPC_SC::t_csinfo* info);
VELM_EXTERN_C_API void SCCS_GetInfo(IPC_SC::t_csinfo* info);
VELM_EXTERN_C_API void SCCS_ConnectionRejected();
VELM_EXTERN_C_API void SCCS_InfoRejected();
VELM_EXTERN_C_API void SCCS_ConnectionPostponed(std::uint32_t delay);
VELM_EXTERN_C_API void SCCS_InfoPostponed(std::uint32_t delay);

// Redundancy.
VELM_EXTERN_C_API void URM_GetForeignersCnt(IPC_LoginUser_server::TEntitiesCnt* counts);
VELM_EXTERN_C_API void URM_GetProfileLogCnt(IPC_LoginUser_server::TProfileUserCnt* counts);
VELM_EXTERN_C_API void URM_GetByVelmCnt(IPC_LoginUser_server::TByVelmNodesCnt* counts);
VELM_EXTERN_C_API void URM_SwitchBoxByProfile(TSwitchBoxCmd* cmd);
VELM_EXTERN_C_API void URM_SwitchBoxByService(TSwitchBoxCmd* cmd);
VELM_EXTERN_C_API void URM_SwitchBoxByNode(TSwitchBoxCmdAll* cmd);

// Package installer and configuration reset on the update application's direct port.
typedef bool (*RPM_ProgressCallback)(std::int32_t percent, void* user);
VELM_EXTERN_C_API bool RPM_IsConnectionReady(const char* address);
VELM_EXTERN_C_API bool RPM_UpdateReady();
VELM_EXTERN_C_API bool RPM_IsEmergencyConnectionReady(const char* address, bool* ready);
VELM_EXTERN_C_API void RPM_Start(const char* address);
VELM_EXTERN_C_API void RPM_Finish();
VELM_EXTERN_C_API void RPM_Cancel();
VELM_EXTERN_C_API void RPM_Send(const char* path, RPM_ProgressCallback progress, void* user);
VELM_EXTERN_C_API void RPM_Dependency(const char* path, IPC_Update::t_rpm_dep* deps);
VELM_EXTERN_C_API void RPM_Install(const char* path, IPC_Update::t_install_type type,
                                   RPM_ProgressCallback progress, void* user);
VELM_EXTERN_C_API void RPM_GetPackageVersion(IPC_Update::t_version_rsp* version,
                                             IPC_Update::t_install_type type);
VELM_EXTERN_C_API void RPM_Reboot();
VELM_EXTERN_C_API bool RPM_Reinstall(const char* address);
VELM_EXTERN_C_API std::int64_t RPM_CleanRPMs();
VELM_EXTERN_C_API bool RPM_AsyncReinstall();
VELM_EXTERN_C_API std::int32_t RPM_AsyncCleanInstall(IPC_RPM_Extract_Manager::t_rpm_pack* pack);
VELM_EXTERN_C_API void RPM_GetAsyncStatus(IPC_RPM_Extract_Manager::t_rpm_async_status* status);
VELM_EXTERN_C_API void RPM_AsyncSigCheck(IPC_RPM_Extract_Manager::t_rpm_async_item* item);
VELM_EXTERN_C_API bool UPD_InterfaceIsSupported(const char* iid);
VELM_EXTERN_C_API void CFG_ResetInit(const char* address);
VELM_EXTERN_C_API void CFG_Reset(IPC_Update::t_reset_type type);
VELM_EXTERN_C_API void CFG_ResetDone();
VELM_EXTERN_C_API void CFG_Reboot(const char* address);
