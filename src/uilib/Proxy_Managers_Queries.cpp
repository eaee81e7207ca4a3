#include "uilib/Proxy_Managers_Queries.h"

#include <cstring>

#include "uilib/CallFrame.h"
#include "uilib/ConnectionStubHolder.h"
#include "uilib/Proxy_Managers.h"
#include "xrpc/XRPC_Free.h"

namespace {

constexpr const char* kEMPSFile = "EMPSService.cpp";

// Header words of a message the administration program sends to the call control.
constexpr std::int32_t kSesCtrlFromApp = 0;
constexpr std::int32_t kSesCtrlToApp = 9;
// Close cause of a session the administrator ends.
constexpr std::int32_t kSesCtrlCloseCause = 2;

// Conditions of instant messages and the gateway's own, with their display texts.
constexpr const char* kConditions[][2] = {
    {"bad-request", "Bad Request"},
    {"conflict", "Conflict"},
    {"feature-not-implemented", "Feature Not Implemented"},
    {"forbidden", "Forbidden"},
    {"gone", "Gone"},
    {"internal-server-error", "Internal Server Error"},
    {"item-not-found", "Item Not Found"},
    {"jid-malformed", "Jid Malformed"},
    {"not-acceptable", "Not Acceptable"},
    {"not-allowed", "Not Allowed"},
    {"not-authorized", "Not Authorized"},
    {"payment-required", "Payment Required"},
    {"recipient-unavailable", "Recipient Unavailable"},
    {"redirect", "Redirect"},
    {"registration-required", "Registration Required"},
    {"remote-server-not-found", "Remote Server Not Found"},
    {"remote-server-timeout", "Remote Server Timeout"},
    {"resource-constraint", "Resource Constraint"},
    {"service-unavailable", "Service Unavailable"},
    {"subscription-required", "Subscription Required"},
    {"undefined-condition", "Undefined Condition"},
    {"unexpected-request", "Unexpected Request"},
    {"vedavo-success", "Success"},
    {"vedavo-bad-host", "Bad Host"},
    {"vedavo-could-not-connect", "Could Not Connect"},
    {"vedavo-bad-format", "Bad Format"},
    {"vedavo-connection-refused", "Connection Refused"},
    {"vedavo-host-unreachable", "Host Unreachable"},
    {"vedavo-timeout", "Timeout"},
    {"vedavo-reply-timeout", "Reply Timeout"},
    {"vedavo-disconnected", "Disconnected"},
    {"vedavo-bigbuffer", "Too Big Stanza"},
};

// The caller's text, or an empty one for a null pointer.
char* text_or_empty(const char* s) { return const_cast<char*>(s ? s : ""); }

}  // namespace

SMTPConnectionTester::SMTPConnectionTester(ConnectionStubHolder* holder)
    : sync_(proxy_connection(holder, kProxyAppRtTts)), requests_(proxy_connection(holder, kProxyAppRtTts)) {}

SesCtrlManager::SesCtrlManager(ConnectionStubHolder* holder)
    : ISessionControl_client_stub(proxy_connection(holder, kProxyAppCallControl)) {}

void SesCtrlManager::BuildCloseMessage(TSESC_Message* m, std::int32_t session) {
  TSESC_Message_Construct(m);
  m->Header.FromApp = static_cast<t_app_type>(kSesCtrlFromApp);
  m->Header.ToApp = static_cast<t_app_type>(kSesCtrlToApp);
  m->Body.MsgType = SESC_CLOSE_SESSION;
  TSESC_CloseSession& close = m->Body.CloseSession;
  std::memset(static_cast<void*>(&close.Session), 0, sizeof close.Session);
  close.Session.Word1 = static_cast<std::uint32_t>(session);
  close.Cause = static_cast<TCC_Cause>(kSesCtrlCloseCause);
}

void SesCtrlManager::SessionDisconnect(std::int32_t session) {
  TSESC_Message m;
  BuildCloseMessage(&m, session);
  ISessionControl_client_stub::SessionDisconnect(&m);
}

DAManager::DAManager(ConnectionStubHolder* holder) : stub_(proxy_connection(holder, kProxyAppDataArchive)) {}
DAManager::~DAManager() = default;

EMPSService::EMPSService(ConnectionStubHolder* holder) : stub_(proxy_connection(holder, kProxyAppEMPS)) {
  for (const auto& row : kConditions) conditions_.emplace(row[0], row[1]);
}

void EMPSService::ListServices() {
  run_in_call_frame(kEMPSFile, __LINE__, [&](ConnectionStubHolder&) { stub_.ListServices(); });
}

void EMPSService::RegisterUser(const char* login, const char* password) {
  run_in_call_frame(kEMPSFile, __LINE__, [&](ConnectionStubHolder&) {
    // The texts are the caller's; the record only points at them for the call.
    IPC_EMPSAdmin::TUserLoginInfo info{text_or_empty(login), text_or_empty(password)};
    stub_.RegisterUser(&info);
  });
}

void EMPSService::LoginUser(const char* login, const char* password) {
  run_in_call_frame(kEMPSFile, __LINE__, [&](ConnectionStubHolder&) {
    IPC_EMPSAdmin::TUserLoginInfo info{text_or_empty(login), text_or_empty(password)};
    stub_.LoginUser(&info);
  });
}

const char* EMPSService::DescribeError(const char* condition) const {
  if (!condition) return nullptr;
  auto it = conditions_.find(condition);
  return it == conditions_.end() ? nullptr : it->second.c_str();
}

OutbCampaignManager::OutbCampaignManager(ConnectionStubHolder* holder)
    : CampaignControl_client_stub(proxy_connection(holder, kProxyAppOCC)) {}

void OutbCampaignManager::Info(oc_campaigninfo_response* response) {
  oc_campaigninfo_request request;
  DB_ID_Construct(&request.template_id);
  CampaignControl_client_stub::Info(&request, response);
}
