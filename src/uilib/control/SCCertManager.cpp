// The certificate exports: the system's own certificate, its chain and key, requests and the
// trusted list. The controller's result code becomes nothing (OK), a warning box (incomplete
// chain) or one logical report.
#include "esl/ESL_Debug.h"
#include "esl/ESL_Singleton.h"
#include "uilib/CallFrame.h"
#include "uilib/Proxy_Managers.h"
#include "uilib/Update_Host_UI.h"
#include "uilib/control/ControlExports.h"

namespace {

ESL_DEFINE_DEBUG_GROUP(sc_client);
ESL_Debug_Group* cert_log() { return ESL_Singleton<__ESL_sc_client_debug_group>::instance(); }

constexpr std::uint32_t kWarningStyle = 0x30;  // exclamation icon, OK button

const char* code_text(std::int32_t code) {
  switch (code) {
    case IPC_SC::CERT_NoCertificate: return "Certificate doesn't exists";
    case IPC_SC::CERT_NoKey: return "No key on Velm. Please set or generate one.";
    case IPC_SC::CERT_AlreadyExist: return "Certificate already exists";
    case IPC_SC::CERT_BadChain: return "Incomplete (wrong) certificate chain, might not work";
    case IPC_SC::CERT_Error: return "Certificate Error";
    default: return "Unknown error";
  }
}

void handle_code(IPC_SC::CERT_ErrCode code) {
  if (code == IPC_SC::CERT_OK) return;
  if (code == IPC_SC::CERT_BadChain) {
    host_message_box(code_text(code), "Warning", kWarningStyle);
    return;
  }
  cert_log()->print(0, "Exception: %s\n", code_text(code));
  PassExceptionToHost(code_text(code), dxLogical, nullptr);
}

IPC_SC::Certificate_Management_client_stub& stub(ConnectionStubHolder& h, int line) {
  return h.GetSCCertMgr(__FILE__, line)->stub();
}

// A member that answers a result code.
template <class F>
void coded_call(int line, F&& call) {
  IPC_SC::CERT_ErrCode code = IPC_SC::CERT_OK;
  if (run_in_call_frame(__FILE__, line, [&](ConnectionStubHolder& h) { code = call(stub(h, line)); }))
    handle_code(code);
}

using Stub = IPC_SC::Certificate_Management_client_stub;

}  // namespace

VELM_EXTERN_C_API void CERT_GetCertificatePack(IPC_SC::t_certificate_pack* pack) {
  if (run_in_call_frame(__FILE__, __LINE__,
                        [&](ConnectionStubHolder& h) { stub(h, __LINE__).GetCertificatePack(pack); }) &&
      pack->err == IPC_SC::CERT_Error)
    handle_code(pack->err);
}

VELM_EXTERN_C_API void CERT_SetCertificate(IPC_SC::t_certificate* cert) {
  coded_call(__LINE__, [&](Stub& s) { return s.SetCertificate(cert); });
}

VELM_EXTERN_C_API void CERT_SetCertificateChain(IPC_SC::t_certificate* chain) {
  coded_call(__LINE__, [&](Stub& s) { return s.SetCertificateChain(chain); });
}

VELM_EXTERN_C_API void CERT_RemoveCertificate() {
  coded_call(__LINE__, [](Stub& s) { return s.RemoveCertificate(); });
}

VELM_EXTERN_C_API void CERT_RemoveCertificateChain() {
  coded_call(__LINE__, [](Stub& s) { return s.RemoveCertificateChain(); });
}

VELM_EXTERN_C_API void CERT_GenerateCertificate(IPC_SC::t_certificate_content* content) {
  coded_call(__LINE__, [&](Stub& s) { return s.GenerateCertificate(content); });
}

VELM_EXTERN_C_API void CERT_GetCertificateRequest(IPC_SC::t_cert_req* request,
                                                  IPC_SC::t_certificate_req_content* content) {
  if (run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) {
        stub(h, __LINE__).GetCertificateRequest(content, request);
      }))
    handle_code(request->err);
}

VELM_EXTERN_C_API void CERT_GenerateCertificateKey() {
  coded_call(__LINE__, [](Stub& s) { return s.GenerateCertificateKey(); });
}

VELM_EXTERN_C_API void CERT_GetCertificateKey(IPC_SC::t_cert_key_err* key) {
  if (run_in_call_frame(__FILE__, __LINE__,
                        [&](ConnectionStubHolder& h) { stub(h, __LINE__).GetCertificateKey(key); }))
    handle_code(key->err);
}

VELM_EXTERN_C_API void CERT_SetCertificateKey(IPC_SC::t_cert_key* key) {
  coded_call(__LINE__, [&](Stub& s) { return s.SetCertificateKey(key); });
}

VELM_EXTERN_C_API void CERT_RemoveCertificateKey() {
  coded_call(__LINE__, [](Stub& s) { return s.RemoveCertificateKey(); });
}

VELM_EXTERN_C_API void CERT_GetTrustedList(IPC_SC::t_certificate_list* list) {
  run_in_call_frame(__FILE__, __LINE__,
                    [&](ConnectionStubHolder& h) { stub(h, __LINE__).GetTrustedList(list); });
}

VELM_EXTERN_C_API void CERT_AddTrusted(IPC_SC::t_certificate* cert) {
  coded_call(__LINE__, [&](Stub& s) { return s.AddTrusted(cert); });
}

VELM_EXTERN_C_API void CERT_RemoveTrusted(std::int32_t index) {
  coded_call(__LINE__, [&](Stub& s) { return s.RemoveTrusted(index); });
}

VELM_EXTERN_C_API bool CERT_CertificateExists() {
  IPC_SC::CERT_ErrCode code = IPC_SC::CERT_OK;
  bool answered = run_unguarded(__FILE__, __LINE__, false, [&](ConnectionStubHolder& h) {
    IPC_SC::t_certificate_pack pack;
    IPC_SC::t_certificate_pack_Construct(&pack);
    try {
      stub(h, __LINE__).GetCertificatePack(&pack);
    } catch (...) {
      IPC_SC::t_certificate_pack_Free(&pack);
      throw;
    }
    code = pack.err;
    IPC_SC::t_certificate_pack_Free(&pack);
    return true;
  });
  if (!answered) return false;
  if (code == IPC_SC::CERT_OK) return true;
  if (code != IPC_SC::CERT_NoCertificate) handle_code(code);
  return false;
}
