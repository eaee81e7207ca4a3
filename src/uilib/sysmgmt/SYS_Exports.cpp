// The system-management exports: one call frame around one member of the system controller's
// system-management interface each.
#include "uilib/sysmgmt/SYS_Exports.h"

#include <cstring>

#include "IPC_SC.h"
#include "esl/ESL_String.h"
#include "esl/ESL_Singleton.h"
#include "uilib/CallFrame.h"
#include "uilib/ConnectionStubHolder.h"
#include "uilib/Proxy_Managers.h"
#include "uilib/SCConnMgr.h"
#include "xrpc/XRPC_Error.h"

namespace {

constexpr std::int32_t kThisNode = -1;
constexpr std::int32_t kNotCompleted = -1;

class SysMgmtGroup : public ESL_Debug_Group {
 public:
  SysMgmtGroup() : ESL_Debug_Group("SysMgmt") {}
};

ESL_Debug_Group* sys_log() { return ESL_Singleton<SysMgmtGroup>::instance(); }

IPC_SC::System_Management_client_stub& sc(ConnectionStubHolder& h, int line) {
  return h.GetSCConnMgr(__FILE__, line)->sys();
}

IPC_SC::System_Management_client_stub& sysmgmt(ConnectionStubHolder& h, int line) {
  return h.GetSCSysMgmt(__FILE__, line)->first();
}

}  // namespace

VELM_EXTERN_C_API std::int32_t SYS_GetSystemExtIP(IpDefaults* out) {
  sys_log()->print(2, "SYS_GetSystemExtIP\n");
  run_in_call_frame(__FILE__, __LINE__,
                    [&](ConnectionStubHolder& h) { sysmgmt(h, __LINE__).GetSystemExtIP(kThisNode, out); });
  sys_log()->print(2, "SYS_GetSystemExtIP - exit\n");
  return 0;
}

VELM_EXTERN_C_API std::int32_t SYS_SetSystemExtIP(IpDefaults* defaults) {
  sys_log()->print(2, "SYS_SetSystemExtIP\n");
  std::int32_t result = kNotCompleted;
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) {
    IPC_SC::t_set_ip_defaults arg{};
    arg.node_id = kThisNode;
    if (defaults) arg.IP = *defaults;
    result = sysmgmt(h, __LINE__).SetSystemExtIP(&arg);
  });
  return result;
}

VELM_EXTERN_C_API void SYS_GetTimezoneList(IPC_SC::t_timezone_list* out) {
  run_in_call_frame(__FILE__, __LINE__,
                    [&](ConnectionStubHolder& h) { sc(h, __LINE__).GetTimezoneList(kThisNode, out); });
}

VELM_EXTERN_C_API void SYS_GetCountryList(IPC_SC::t_iso3166_country_code_list* out) {
  run_in_call_frame(__FILE__, __LINE__,
                    [&](ConnectionStubHolder& h) { sc(h, __LINE__).GetCountryList(kThisNode, out); });
}

VELM_EXTERN_C_API void SYS_Get_system_time(IPC_SC::t_get_system_time_resp* out,
                                           IPC_SC::t_get_system_time_req* request) {
  run_in_call_frame(__FILE__, __LINE__,
                    [&](ConnectionStubHolder& h) { sc(h, __LINE__).Get_system_time(request, out); });
}

VELM_EXTERN_C_API std::int32_t SYS_Set_system_time(IPC_SC::t_set_system_time* time) {
  std::int32_t result = kNotCompleted;
  run_in_call_frame(__FILE__, __LINE__,
                    [&](ConnectionStubHolder& h) { result = sc(h, __LINE__).Set_system_time(time); });
  return result;
}

VELM_EXTERN_C_API bool SYS_SetTimeZone(const char* zone, int node) {
  bool result = false;
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) {
    IPC_SC::t_node_timezone_str arg;
    std::memset(&arg, 0, sizeof arg);
    arg.node_id = node;
    // At most the field's 40 characters; a name that long keeps no terminating zero.
    if (zone) std::strncpy(arg.timezone, zone, sizeof arg.timezone);
    result = sc(h, __LINE__).SetTimeZone(&arg);
  });
  return result;
}

VELM_EXTERN_C_API void SYS_GetTimeZone(char** out, int node) {
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) {
    char* zone = nullptr;
    sc(h, __LINE__).GetTimeZone(node, &zone);
    if (out)
      *out = zone;
    else
      XRPC_Free(zone);
  });
}

VELM_EXTERN_C_API void SYS_MemFree(void* p) { XRPC_Free(p); }

VELM_EXTERN_C_API void SYS_Get_ntp_server_list(IPC_SC::t_ntp_server_list* out, int node) {
  run_in_call_frame(__FILE__, __LINE__,
                    [&](ConnectionStubHolder& h) { sc(h, __LINE__).Get_ntp_server_list(node, out); });
}

VELM_EXTERN_C_API std::int32_t SYS_Set_ntp_server_list(IPC_SC::t_ntp_server_list* list, int node) {
  std::int32_t result = kNotCompleted;
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) {
    IPC_SC::t_node_ntp_server_list arg{};
    arg.node_id = node;
    if (list) arg.ntp_server_list = *list;  // the caller's count and items, not copied
    result = sc(h, __LINE__).Set_ntp_server_list(&arg);
  });
  return result;
}

VELM_EXTERN_C_API void SYS_SetInnerBaseIP(std::uint32_t address) {
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) {
    IPC_SC::t_set_system_ip arg{};
    arg.node_id = kThisNode;
    arg.ip = address;
    switch (sc(h, __LINE__).SetInnerBaseIP(&arg)) {
      case IPC_SC::SIR_BAD_IP:
        throw ESL_Exception("Invalid IP address. The system will use the previously saved IP address.");
      case IPC_SC::SIR_CANNOT:
        throw ESL_Exception("Can not set IP address. The system will use the previously saved IP address.");
      default:
        break;
    }
  });
}

VELM_EXTERN_C_API std::uint32_t SYS_GetInnerBaseIP() {
  std::uint32_t result = 0;
  run_in_call_frame(__FILE__, __LINE__,
                    [&](ConnectionStubHolder& h) { result = sc(h, __LINE__).GetInnerBaseIP(kThisNode); });
  return result;
}

VELM_EXTERN_C_API void SYS_GetDNSServers(IPC_SC::t_dns_servers* out) {
  run_in_call_frame(__FILE__, __LINE__,
                    [&](ConnectionStubHolder& h) { sc(h, __LINE__).GetDNSServers(kThisNode, out); });
}

VELM_EXTERN_C_API void SYS_SetDNSServers(IPC_SC::t_dns_servers* servers) {
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) {
    IPC_SC::t_set_dns_servers arg;
    std::memset(&arg, 0, sizeof arg);
    arg.node_id = kThisNode;
    if (servers) std::memcpy(&arg.dns_servers, servers, sizeof arg.dns_servers);
    if (!sc(h, __LINE__).SetDNSServers(&arg)) throw ESL_Exception("Unable to set DNS servers");
  });
}

VELM_EXTERN_C_API bool SYS_IsSimulator() {
  bool result = false;
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) { result = sc(h, __LINE__).IsSimulator(); });
  return result;
}
