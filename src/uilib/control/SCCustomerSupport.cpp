// The customer-support exports: the link from a node of the system to a support server, the
// administrator's permission and contact information, and the emergency variants that reach the
// system controller of a system that is not ready over a direct connection.
#include <cstdio>

#include "esl/ESL_Debug.h"
#include "esl/ESL_Singleton.h"
#include "uilib/CallFrame.h"
#include "uilib/NetGlue.h"
#include "uilib/Proxy_Managers.h"
#include "uilib/applications.h"
#include "uilib/control/ControlExports.h"
#include "xrpc/XRPC_Free.h"

namespace {

ESL_DEFINE_DEBUG_GROUP(CSupport);
ESL_Debug_Group* cs_log() { return ESL_Singleton<__ESL_CSupport_debug_group>::instance(); }

constexpr std::int32_t kAppSC = 0;

IPC_SC::CustomerService_client_stub& stub(ConnectionStubHolder& h, int line) {
  return h.GetSCCustomerSupport(__FILE__, line)->stub();
}

// The connect request: a support address that resolves is sent as its dotted address, any
// other text unchanged. Freed with the object.
struct Connect_Request {
  IPC_SC::t_cs_connect req;
  Connect_Request(const char* support_address, std::int32_t node) {
    IPC_SC::t_cs_connect_Construct(&req);
    req.node_id = node;
    std::uint32_t a = 0;
    if (ResolveHostAddress(support_address, &a)) {
      char text[16];
      std::snprintf(text, sizeof text, "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFFu, (a >> 8) & 0xFFu, a & 0xFFu);
      req.ip = XRPC_Strdup(text);
    } else {
      req.ip = XRPC_Strdup(support_address ? support_address : "");
    }
  }
  ~Connect_Request() { IPC_SC::t_cs_connect_Free(&req); }
  Connect_Request(const Connect_Request&) = delete;
  Connect_Request& operator=(const Connect_Request&) = delete;
};

// The system controller's customer-service interface of the system at `address` over a
// connection of its own, for one call; a text that does not resolve leaves address 0, which
// cannot be reached.
template <class F>
void emergency_call(const char* address, F&& call) {
  std::uint32_t a = 0;
  ResolveHostAddress(address, &a);
  std::unique_ptr<XRPC_Client_Connection> conn = open_direct_connection(a, app_port(kAppSC), std::uint32_t(-1));
  IPC_SC::CustomerService_client_stub s(conn.get());
  call(s);
}

}  // namespace

VELM_EXTERN_C_API void SCCS_Connect(const char* support_address, std::int32_t node) {
  cs_log()->print(2, "SCCS_Connect\n");
  Connect_Request r(support_address, node);
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) { stub(h, __LINE__).Connect(&r.req); });
}

VELM_EXTERN_C_API void SCCS_Connect_Emerg(const char* system_address, const char* support_address,
                                          std::int32_t node) {
  cs_log()->print(2, "SCCS_Connect_Emerg\n");
  Connect_Request r(support_address, node);
  run_in_direct_frame(__FILE__, __LINE__,
                      __LINE__, [&] {
                        emergency_call(system_address,
                                       [&](IPC_SC::CustomerService_client_stub& s) { s.Connect(&r.req); });
                      });
  cs_log()->print(4, "SCCS_Connect_Emerg - exit\n");
}

VELM_EXTERN_C_API void SCCS_Disconnect(std::int32_t node) {
  cs_log()->print(2, "SCCS_Disconnect\n");
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) { stub(h, __LINE__).Disconnect(node); });
}

VELM_EXTERN_C_API void SCCS_Status(IPC_SC::t_cs_status* status, std::int32_t node) {
  cs_log()->print(3, "SCCS_Status\n");
  run_in_call_frame(__FILE__, __LINE__,
                    [&](ConnectionStubHolder& h) { stub(h, __LINE__).GetStatus(node, status); });
  cs_log()->print(4, "SCCS_Status - exit\n");
}

VELM_EXTERN_C_API void SCCS_Status_Emerg(const char* system_address, IPC_SC::t_cs_status* status,
                                         std::int32_t node) {
  if (status) status->status = IPC_SC::CS_NOT_RUNNING;
  cs_log()->print(3, "SCCS_Status_Emerg\n");
  run_in_direct_frame(__FILE__, __LINE__,
                      __LINE__, [&] {
                        emergency_call(system_address,
                                       [&](IPC_SC::CustomerService_client_stub& s) { s.GetStatus(node, status); });
                      });
  cs_log()->print(4, "SCCS_Status_Emerg - exit\n");
}

VELM_EXTERN_C_API bool SCCS_IsConnectionRequired() {
  cs_log()->print(3, "SCCS_IsConnectionRequired\n");
  bool required = false;
  run_in_call_frame(__FILE__, __LINE__,
                    [&](ConnectionStubHolder& h) { required = stub(h, __LINE__).IsConnectionRequired(); });
  return required;
}

VELM_EXTERN_C_API bool SCCS_IsInfoRequired() {
  cs_log()->print(3, "SCCS_IsInfoRequired\n");
  bool required = false;
  run_in_call_frame(__FILE__, __LINE__,
                    [&](ConnectionStubHolder& h) { required = stub(h, __LINE__).IsInfoRequired(); });
  return required;
}

VELM_EXTERN_C_API void SCCS_SetInfo(IPC_SC::t_csinfo* info) {
  cs_log()->print(3, "SCCS_SetInfo\n");
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) { stub(h, __LINE__).SetInfo(info); });
}

VELM_EXTERN_C_API void SCCS_GetInfo(IPC_SC::t_csinfo* info) {
  cs_log()->print(3, "SCCS_GetInfo\n");
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) { stub(h, __LINE__).GetInfo(info); });
}

VELM_EXTERN_C_API void SCCS_ConnectionRejected() {
  cs_log()->print(3, "SCCS_ConnectionRejected\n");
  run_in_call_frame(__FILE__, __LINE__, [](ConnectionStubHolder& h) { stub(h, __LINE__).ConnectionRejected(); });
}

VELM_EXTERN_C_API void SCCS_InfoRejected() {
  cs_log()->print(3, "SCCS_InfoRejected\n");
  run_in_call_frame(__FILE__, __LINE__, [](ConnectionStubHolder& h) { stub(h, __LINE__).InfoRejected(); });
}

VELM_EXTERN_C_API void SCCS_ConnectionPostponed(std::uint32_t delay) {
  cs_log()->print(3, "ConnectionPostponed\n");
  run_in_call_frame(__FILE__, __LINE__,
                    [&](ConnectionStubHolder& h) { stub(h, __LINE__).ConnectionPostponed(delay); });
}

VELM_EXTERN_C_API void SCCS_InfoPostponed(std::uint32_t delay) {
  cs_log()->print(3, "InfoPostponed\n");
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) { stub(h, __LINE__).InfoPostponed(delay); });
}
