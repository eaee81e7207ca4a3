// Voice-mail, e-mail and speech queries: one remote call each, nothing examined afterwards.
#include "uilib/ConnectionStubHolder.h"
#include "uilib/Proxy_Managers.h"
#include "uilib/Proxy_Managers_Queries.h"
#include "uilib/queries/QueryExports.h"
#include "uilib/queries/QueryFrame.h"

namespace {
constexpr const char* kSmtpFile = "SMTPConnectionTester.cpp";
constexpr const char* kTtsFile = "TTSManager.cpp";
constexpr const char* kVmFile = "VMMananger.cpp";
constexpr const char* kVmssFile = "VMSimpleServer.cpp";
}  // namespace

VELM_EXTERN_C_API void VM_SMTPConnectionTest(email_session_info* info, email_test_request* request) {
  run_query(kSmtpFile, __LINE__, [&](ConnectionStubHolder& h) {
    h.GetSMTPConnectionTester(kSmtpFile, __LINE__)->Test(request, info);
  });
}

VELM_EXTERN_C_API void VM_SMTPConnectionStatus(email_session_status* status) {
  run_query(kSmtpFile, __LINE__, [&](ConnectionStubHolder& h) {
    h.GetSMTPConnectionTester(kSmtpFile, __LINE__)->Status(status);
  });
}

VELM_EXTERN_C_API void TTS_GetLanguageList(IPC_TTS_Mgr::t_language_list* list) {
  run_query(kTtsFile, __LINE__, [&](ConnectionStubHolder& h) {
    h.GetTTSMgr(kTtsFile, __LINE__)->stub().GetLanguageList(list);
  });
}

VELM_EXTERN_C_API std::int32_t VM_GetNumberOfUnreadMessages(TOwnerID* owner) {
  std::int32_t count = 0;
  run_query(kVmFile, __LINE__, [&](ConnectionStubHolder& h) {
    count = h.GetVMManager(kVmFile, __LINE__)->GetNumberOfUnreadMessages(owner);
  });
  return count;
}

VELM_EXTERN_C_API void VMSS_GetUsageInfo(vm_simple_server_usage_info_response* response,
                                         vm_simple_server_usage_info_request* request) {
  run_query(kVmssFile, __LINE__, [&](ConnectionStubHolder& h) {
    h.GetVMSimpleServerManager(kVmssFile, __LINE__)->stub().GetUsageInfo(request, response);
  });
}

VELM_EXTERN_C_API void VMSS_ResetMailbox(vm_simple_server_reset* reset) {
  run_query(kVmssFile, __LINE__, [&](ConnectionStubHolder& h) {
    (void)h.GetVMSimpleServerManager(kVmssFile, __LINE__)->stub().ResetMailbox(reset);
  });
}
