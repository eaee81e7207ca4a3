// Exports of the query families: voice-mail, e-mail and speech queries, the messaging gateway,
// status and activity queries, live debug logs and session control. Each runs in the exported
// call frame: failures reach the host only through its exception callback.
#pragma once

#include <cstdint>

#include "IPC_AUI2CG.h"
#include "IPC_AdminConsole.h"
#include "IPC_CdrSessionView.h"
#include "IPC_DA_External.h"
#include "IPC_DBMgrLDAP_Types.h"
#include "IPC_EmailServer.h"
#include "IPC_OutbCampaign.h"
#include "IPC_SIP2UI_DbgLog.h"
#include "IPC_TTS_Mgr.h"
#include "IPC_VM_SimpleServer.h"
#include "platform/VelmExport.h"

VELM_EXTERN_C_API void VM_SMTPConnectionTest(email_session_info* info, email_test_request* request);
VELM_EXTERN_C_API void VM_SMTPConnectionStatus(email_session_status* status);
VELM_EXTERN_C_API void TTS_GetLanguageList(IPC_TTS_Mgr::t_language_list* list);
VELM_EXTERN_C_API std::int32_t VM_GetNumberOfUnreadMessages(TOwnerID* owner);
VELM_EXTERN_C_API void VMSS_GetUsageInfo(vm_simple_server_usage_info_response* response,
                                         vm_simple_server_usage_info_request* request);
VELM_EXTERN_C_API void VMSS_ResetMailbox(vm_simple_server_reset* reset);

VELM_EXTERN_C_API void EMPS_ListServices();
VELM_EXTERN_C_API void EMPS_RegisterUser(const char* login, const char* password);
VELM_EXTERN_C_API void EMPS_LoginUser(const char* login, const char* password);
VELM_EXTERN_C_API const char* EMPS_DescribeError(const char* condition);

VELM_EXTERN_C_API void AC_Inquiry(IPC_AdminConsole::TResponse* response, IPC_AdminConsole::TRequest* request);
VELM_EXTERN_C_API void CDR_GetSessionNotifications(IPC_CdrSessionView::SvNotification* notification,
                                                   IPC_CdrSessionView::SvNotificationType type);
VELM_EXTERN_C_API bool CDR_AreThereEmergencySessions();
VELM_EXTERN_C_API void CG_GetActivityClientList(IPC_AUI2CG::t_active_client_list* list);
VELM_EXTERN_C_API void DA_GetServiceStatus(IPC_DA_External::t_da_status* status);
VELM_EXTERN_C_API void LDAP_VerifyAuth(IPC_DBMgrLDAP::connect_status* status, IPC_DBMgrLDAP::config_test_req* request);
VELM_EXTERN_C_API void LDAP_GetConnectStatus(IPC_DBMgrLDAP::auth_connect_status* status);
VELM_EXTERN_C_API void OCM_Info(oc_campaigninfo_response* response);
VELM_EXTERN_C_API OC_CommandResultCode OCM_Pause(oc_changestate_request* request);
VELM_EXTERN_C_API OC_CommandResultCode OCM_Resume(oc_changestate_request* request);
VELM_EXTERN_C_API OC_CommandResultCode OCM_Destroy(oc_changestate_request* request);

VELM_EXTERN_C_API bool SIP2UI_Start();
VELM_EXTERN_C_API bool SIP2UI_Stop();
VELM_EXTERN_C_API std::uint32_t SIP2UI_Receive(IPC_SIP2UI_DbgLog::t_sip_dbg_data* block);
VELM_EXTERN_C_API bool IVS2UI_Start();
VELM_EXTERN_C_API bool IVS2UI_Stop();
VELM_EXTERN_C_API std::uint32_t IVS2UI_Receive(IPC_SIP2UI_DbgLog::t_sip_dbg_data* block);
VELM_EXTERN_C_API void SesCtrlSessionDisconnect(std::int32_t session);

