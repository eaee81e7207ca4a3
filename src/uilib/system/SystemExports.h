// Exports of the system areas: PSTN module information, syslog and statistics, cluster, groups
// of systems, DHCP, patches, line calibration and software packages.
#pragma once

#include <cstdint>

#include "IPC_AdminUI.h"
#include "IPC_FileArea_Types.h"
#include "IPC_File_Transfer_io.h"
#include "IPC_IPSwitch.h"
#include "IPC_LogServer.h"
#include "IPC_LogServer_SIP.h"
#include "IPC_Monitor_Types.h"
#include "IPC_PSTN_resource.h"
#include "IPC_Phone.h"
#include "IPC_RPM_Extract_Manager.h"
#include "IPC_SC.h"
#include "IPC_VelmGate_Types.h"
#include "IPC_VelmGroups_Types.h"
#include "platform/VelmExport.h"

// One row of the built-in syslog event descriptions.
struct TSyslogEventDescr {
  std::int32_t ID;
  std::int32_t Severity;
  std::int32_t Facility;
  std::int32_t Group;
  const char* Name;
  const char* Format;
};

// PSTN module information.
VELM_EXTERN_C_API void UIPSTN_GetModulesInfo(t_module_info_list* info);
VELM_EXTERN_C_API std::int32_t UIPSTN_GetInterfaceCountByType(t_pstn_type type);
VELM_EXTERN_C_API std::int32_t UIPSTN_GetTotalInterfaceCountByType(t_pstn_type type);
VELM_EXTERN_C_API std::int32_t UIPSTN_GetSlotCount();
VELM_EXTERN_C_API std::int32_t UIPSTN_GetTotalSlotCount();
VELM_EXTERN_C_API t_pstn_board UIPSTN_ModuleType(std::int32_t slot);
VELM_EXTERN_C_API std::int32_t UIPSTN_PanelToLog(t_pstn_type type, std::int32_t slot, std::int32_t panel);
VELM_EXTERN_C_API void UIPSTN_LogToPanel(t_pstn_type type, std::int32_t index, t_pstn_board* board,
                                         std::int32_t* slot, std::int32_t* panel);
VELM_EXTERN_C_API std::int32_t UIPSTN_InterfacesPerBoard(t_pstn_board board, t_pstn_type type);
VELM_EXTERN_C_API std::int32_t UIPSTN_TotalInterfacesPerBoard(t_pstn_board board, t_pstn_type type);
VELM_EXTERN_C_API void UIPSTN_Refresh();

// Syslog and statistics.
VELM_EXTERN_C_API void SL_AdminGetBufferedSyslogMessages(IPC_AdminUI::LogEventRecordUI** list, std::int32_t* count);
VELM_EXTERN_C_API void GetSyslogEventDescrList(const TSyslogEventDescr** table, std::int32_t* count);
VELM_EXTERN_C_API void SL_RegisterAdminUI(IPC_LogServer::RangeRecord* range);
VELM_EXTERN_C_API void SL_CheckImportantEvents();
VELM_EXTERN_C_API void SL_RefreshMessageIdRange(IPC_LogServer::RangeRecord* range);
VELM_EXTERN_C_API void SL_GetEventsInRange(IPC_LogServer::LogEventArray* events, IPC_LogServer::RangeRecord* range);
VELM_EXTERN_C_API void SL_GetIdRangeByTimeInterval(IPC_LogServer::RangeRecord* range,
                                                   IPC_LogServer::TimeIntervalRecord* interval);
VELM_EXTERN_C_API void SL_GetSyslogEventTypes(IPC_LogServer::LogEventTypeRecordList* types);
VELM_EXTERN_C_API void SL_SetSyslogEventTypes(IPC_LogServer::LogEventTypeRecordList* types);
VELM_EXTERN_C_API void SL_ResetAllPCMStatistics();
VELM_EXTERN_C_API void SL_ResetPCMStatisticsForCircuit(std::int16_t circuit);
VELM_EXTERN_C_API void SL_ResetSIPStatistics();
VELM_EXTERN_C_API void SL_GetSIPStatistics(SIPStatisticsRecord* stats);
VELM_EXTERN_C_API std::uint32_t SL_GetSystemStartTime(std::uint32_t* start_time);
VELM_EXTERN_C_API void SL_GetHardwareMonitors(IPC_LogServer::HardwareMonitorsRecord* monitors);
VELM_EXTERN_C_API void SL_GetHwMonitorsForClusterNodes(IPC_LogServer::HardwareMonitorsArrayRecord* monitors);
VELM_EXTERN_C_API void SL_GetPSTNStatuses(PstnStatesToUi* states);
VELM_EXTERN_C_API void SL_AddTextError(const char* text, std::int32_t severity);
VELM_EXTERN_C_API void SL_AddRandomEvents(std::int32_t count);
VELM_EXTERN_C_API void SL_ResetITSPStatistics();
VELM_EXTERN_C_API void SL_GetITSPStatistics(ITSP_StatisticsRecord_Array* stats);

// Cluster.
VELM_EXTERN_C_API void CLST_ConnectionCreate();
VELM_EXTERN_C_API void CLST_ConnectionDestroy();
VELM_EXTERN_C_API bool CLST_ConfigureCluster(IPC_SC::t_full_cluster_config* config);
VELM_EXTERN_C_API bool CLST_ConfigureMember(IPC_SC::t_cluster_local_config* config);
VELM_EXTERN_C_API bool CLST_TestConfigureMemberV2(IPC_SC::t_try_non_master_status* status,
                                                  IPC_SC::t_cluster_local_config* config);
VELM_EXTERN_C_API void CLST_GetClusterStatus(IPC_SC::t_full_cluster_config_status* status);
VELM_EXTERN_C_API void CLST_GetMemberStatus(IPC_SC::t_cluster_local_status* status);
VELM_EXTERN_C_API std::int32_t CLST_ControlledSwitchover(std::int32_t port);
VELM_EXTERN_C_API std::int32_t CLST_ControlledSwitchback();
VELM_EXTERN_C_API bool CLST_ShutdownStandby();
VELM_EXTERN_C_API void CLST_GetDuplicateMasterInfo(IPC_SC::t_cluster_dup_master_info* info);
VELM_EXTERN_C_API bool CLST_AcceptCurrentMaster(std::int32_t command);
VELM_EXTERN_C_API bool CLST_ConfigMetallicSwitches(IPC_SC::t_cluster_qrb_config* config);

// Groups of systems. The role after a failure is -1, which no role has.
VELM_EXTERN_C_API std::int32_t VelmG_GetRole();
VELM_EXTERN_C_API void VelmG_GetStatus(TVelmGroupStatus* status);
VELM_EXTERN_C_API void VelmG_RemoveMember(std::uint32_t member);
VELM_EXTERN_C_API void VelmG_LeaveGroup();
VELM_EXTERN_C_API void VelmG_Update_Order_Request(IPC_VelmGroups::t_fwupdate_order_rsp* response,
                                                  const IPC_VelmGroups::t_fwupdate_order* order);
VELM_EXTERN_C_API void VelmG_Update_Start();
VELM_EXTERN_C_API void VelmG_Rollback_Start(const IPC_VelmGroups::t_rollback_order* order);
VELM_EXTERN_C_API void VelmG_Resync_Group_Member(std::uint32_t member);
VELM_EXTERN_C_API void VelmG_Kick_Group_Member(std::uint32_t member);
VELM_EXTERN_C_API bool VelmG_Start_Download(const IPC_VelmGroups::t_download_order* order);
VELM_EXTERN_C_API void VelmG_Get_Download_Progress(IPC_VelmGroups::t_download_progress* progress);
VELM_EXTERN_C_API void VelmG_Clean_Rpms(const IPC_VelmGroups::t_op_request* request);
VELM_EXTERN_C_API void VelmG_Slave_Get_Info(IPC_VelmGroups::t_info_response_item* info);

// DHCP, patches and calibration.
VELM_EXTERN_C_API void IPS_Init_dhcp_cfg(t_dhcp_cfg* config);
VELM_EXTERN_C_API void IPS_get_dhcp_cfg(t_dhcp_cfg* config);
VELM_EXTERN_C_API bool IPS_Set_Dhcp_Cfg_And_Restart_Server(t_dhcp_cfg* config);
VELM_EXTERN_C_API bool IPS_Set_Dhcp_Cfg(t_dhcp_cfg* config);
VELM_EXTERN_C_API void SCPATCH_Get_Patchlist(IPC_SC::t_patchlist* list);
VELM_EXTERN_C_API void SCPATCH_Remove_Patch(IPC_SC::PAM_Err* err, std::int32_t id);
VELM_EXTERN_C_API void SCPATCH_Precheck_Patch(IPC_SC::PAM_Err* err, const char* name);
VELM_EXTERN_C_API void SCPATCH_Install_Patch(IPC_SC::PAM_Err* err, const char* name);
VELM_EXTERN_C_API void SCPATCH_Get_Patch_Info(IPC_SC::PAM_Err* err, std::int32_t id);
VELM_EXTERN_C_API std::int32_t CALIBR_RequestEchoRetAdj(IPC_Phone::TCalibrTask* task, std::int32_t* id);
VELM_EXTERN_C_API std::int32_t CALIBR_RequestGainsAdj(IPC_Phone::TCalibrTask* task, std::int32_t* id);
VELM_EXTERN_C_API void CALIBR_StopCalibration(IPC_Phone::TCalibrList* list);
VELM_EXTERN_C_API IPC_Phone::TCalibrProgr CALIBR_GetCalibrProgress(std::int32_t id, IPC_Phone::TCalibrProgr* progress);
VELM_EXTERN_C_API void CALIBR_GetEchoRetAdjRes(std::int32_t id, IPC_Phone::TERAResult* result);
VELM_EXTERN_C_API void CALIBR_GetGainsAdjRes(std::int32_t id, IPC_Phone::TGAResult* result);

// Software packages. The progress callback gets the percent done and the caller's data; false
// cancels the upload.
using FM_ProgressCallback = bool (*)(std::int32_t percent, void* data);
VELM_EXTERN_C_API void FM_SendRpm(const char* local_path, FM_ProgressCallback callback, void* data);
VELM_EXTERN_C_API void FM_ExtractRpm(const char* path, t_rpm_type type);
VELM_EXTERN_C_API void FM_ExtractLangRpm(const char* path);
VELM_EXTERN_C_API void FM_GetRpmVersion(IPC_File_Transfer_io::t_rpm_ver* version, t_rpm_type type);
VELM_EXTERN_C_API void FM_GetRpmSummary(IPC_File_Transfer_io::t_rpm_ver* summary, t_rpm_type type);
VELM_EXTERN_C_API void FM_GetRpmVersionList(IPC_File_Transfer_io::t_rpm_ver_array* list);
VELM_EXTERN_C_API void FM_RevertRpm();
VELM_EXTERN_C_API void FM_RollbackRpm();
VELM_EXTERN_C_API void FM_GetRpmRollbackInfo(IPC_File_Transfer_io::t_rollback_info* info);
VELM_EXTERN_C_API void FM_RpmCheckDuplicates();
VELM_EXTERN_C_API void FM_RpmRepairDuplicates();
VELM_EXTERN_C_API void FM_RpmAsyncSigCheck(IPC_RPM_Extract_Manager::t_rpm_async_item* item);
VELM_EXTERN_C_API void FM_RpmAsyncGetStatus(IPC_RPM_Extract_Manager::t_rpm_async_status* status);
