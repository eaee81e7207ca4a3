// Status and activity queries: the administrator console, the live call-session view, the client
// gate's connected programs, the data archive's status, the LDAP test and outbound campaigns.
#include "uilib/ConnectionStubHolder.h"
#include "uilib/Proxy_Managers.h"
#include "uilib/Proxy_Managers_Queries.h"
#include "uilib/queries/QueryExports.h"
#include "uilib/queries/QueryFrame.h"

using IPC_DBMgrLDAP::auth_connect_status;
using IPC_DBMgrLDAP::config_test_req;
using IPC_DBMgrLDAP::connect_status;

namespace {
constexpr const char* kAcFile = "AdminConsole.cpp";
constexpr const char* kCdrFile = "CDRManager.cpp";
constexpr const char* kCgFile = "CGActivity.cpp";
constexpr const char* kDaFile = "DAManager.cpp";
constexpr const char* kLdapFile = "LDAPManager.cpp";
constexpr const char* kOcmFile = "OutbCampaignManager.cpp";

// What a campaign command answers when the call did not complete: never success.
constexpr OC_CommandResultCode kOcmFailed = OCCRC_Error;

template <class M>
OC_CommandResultCode campaign_command(int line, oc_changestate_request* request, M member) {
  OC_CommandResultCode result = kOcmFailed;
  run_query(kOcmFile, line, [&](ConnectionStubHolder& h) {
    result = (h.GetOutbCampaignManager(kOcmFile, line)->*member)(request);
  });
  return result;
}
}  // namespace

VELM_EXTERN_C_API void AC_Inquiry(IPC_AdminConsole::TResponse* response, IPC_AdminConsole::TRequest* request) {
  run_query(kAcFile, __LINE__, [&](ConnectionStubHolder& h) {
    h.GetAdminConsole(kAcFile, __LINE__)->Inquiry(request, response);
  });
}

VELM_EXTERN_C_API void CDR_GetSessionNotifications(IPC_CdrSessionView::SvNotification* notification,
                                                   IPC_CdrSessionView::SvNotificationType type) {
  run_query(kCdrFile, __LINE__, [&](ConnectionStubHolder& h) {
    h.GetCDRManager(kCdrFile, __LINE__)->stub().GetSessionNotifications(type, notification);
  });
}

// Asked before an immediate stop or restart: any failure means no warning, silently, and the
// connection stays.
VELM_EXTERN_C_API bool CDR_AreThereEmergencySessions() {
  try {
    std::shared_ptr<ConnectionStubHolder> holder = GetStubHolder(kCdrFile, __LINE__);
    if (!holder) return false;
    return holder->GetCDRManager(kCdrFile, __LINE__)->stub().AreThereEmergencySessions();
  } catch (...) {
    return false;
  }
}

VELM_EXTERN_C_API void CG_GetActivityClientList(IPC_AUI2CG::t_active_client_list* list) {
  run_query(kCgFile, __LINE__, [&](ConnectionStubHolder& h) {
    h.GetCGActivity(kCgFile, __LINE__)->stub().GetActivityClientList(list);
  });
}

VELM_EXTERN_C_API void DA_GetServiceStatus(IPC_DA_External::t_da_status* status) {
  run_query(kDaFile, __LINE__, [&](ConnectionStubHolder& h) {
    h.GetDAManager(kDaFile, __LINE__)->GetServiceStatus(status);
  });
}

VELM_EXTERN_C_API void LDAP_VerifyAuth(connect_status* status, config_test_req* request) {
  run_query(kLdapFile, __LINE__, [&](ConnectionStubHolder& h) {
    h.GetLDAPManager(kLdapFile, __LINE__)->stub().VerifyAuth(request, status);
  });
}

VELM_EXTERN_C_API void LDAP_GetConnectStatus(auth_connect_status* status) {
  run_query(kLdapFile, __LINE__, [&](ConnectionStubHolder& h) {
    h.GetLDAPManager(kLdapFile, __LINE__)->stub().GetConnectStatus(status);
  });
}

VELM_EXTERN_C_API void OCM_Info(oc_campaigninfo_response* response) {
  run_query(kOcmFile, __LINE__, [&](ConnectionStubHolder& h) {
    h.GetOutbCampaignManager(kOcmFile, __LINE__)->Info(response);
  });
}

VELM_EXTERN_C_API OC_CommandResultCode OCM_Pause(oc_changestate_request* request) {
  return campaign_command(__LINE__, request, &OutbCampaignManager::Pause);
}

VELM_EXTERN_C_API OC_CommandResultCode OCM_Resume(oc_changestate_request* request) {
  return campaign_command(__LINE__, request, &OutbCampaignManager::Resume);
}

VELM_EXTERN_C_API OC_CommandResultCode OCM_Destroy(oc_changestate_request* request) {
  return campaign_command(__LINE__, request, &OutbCampaignManager::Destroy);
}
