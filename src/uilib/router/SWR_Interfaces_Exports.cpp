// The router's interfaces, addresses, routes, PPP links, ping and class of service.
#include "uilib/router/SWR_Exports.h"
#include "uilib/router/SWR_Frame.h"
#include "xrpc/XRPC_Free.h"

VELM_EXTERN_C_API void SWR_Ping() { VELM_SWR_FRAME(swr.Ping()); }

VELM_EXTERN_C_API void SWR_Get_If_List(SWR::BriefIfList* out, SWR::IfType kind) {
  SWR::BriefIfList reply;
  SWR::BriefIfList_ctor(&reply);
  struct Free {
    SWR::BriefIfList* p;
    ~Free() { XDR_Free_Safe(p, SWR::xdr_BriefIfList); }
  } guard{&reply};
  if (!VELM_SWR_FRAME(swr.Get_If_List(kind, &reply))) return;
  SWR_ReportError(reply.error_code);
  // Only a good, non-empty answer replaces what the caller holds.
  if (reply.error_code != SWR::ERR_SUCCESS || reply.ifs.len == 0 || !reply.ifs.val || !out) return;
  XDR_Free_Safe(out, SWR::xdr_BriefIfList);
  out->error_code = reply.error_code;
  out->ifs = reply.ifs;
  reply.ifs.len = 0;
  reply.ifs.val = nullptr;
}

VELM_SWR_GET_REPORTED(Get_If_Info, SWR::IfInfo, const char*)
VELM_SWR_SET(Clear_If_Counters, const char*)
VELM_SWR_SET(Enable_If, const char*)
VELM_SWR_SET(Disable_If, const char*)
VELM_SWR_SET(Reset_If, const char*)
VELM_SWR_SET(Config_If_Speed, SWR::a_config_if_speed*)
VELM_SWR_SET(Config_If_Duplex, SWR::a_config_if_duplex*)
VELM_SWR_SET(Config_If_Descr, SWR::a_config_if_descr*)
VELM_SWR_SET(Config_If_Power, SWR::a_config_if_power*)
VELM_SWR_SET(Config_If_Bridging, SWR::a_config_if_bridging*)
VELM_SWR_SET(Config_If_KeepAlive, SWR::a_config_if_keepalive*)
VELM_SWR_SET(Config_If_Mtu, SWR::a_config_if_mtu*)
VELM_SWR_SET(If_IP_Remote, SWR::a_if_ip_remote*)
VELM_SWR_SET(Config_PPP_VJC, SWR::a_config_ppp_vjc*)
VELM_SWR_SET(Config_If_Addr_Mode, SWR::ConfigEthIntfAddrMode*)
VELM_SWR_SET(Config_PPP_Auth_Info, SWR::PPPAuthInfo*)
VELM_SWR_SET(Config_PPP_Retry, SWR::a_config_ppp_retry*)
VELM_SWR_SET(If_IP_Attach, SWR::a_if_ip_attach*)
VELM_SWR_SET(Config_If_Eth_Mode, SWR::a_config_if_mode*)
VELM_SWR_GET_REPORTED(Get_If_IP_Info, SWR::IfIpInfo, const char*)
VELM_SWR_GET_REPORTED(Show_IP_Routes, SWR::IpRoutingTable, SWR::a_show_ip_routes*)
VELM_SWR_SET(If_IP_Address, SWR::a_if_ip_address*)
VELM_SWR_GET0(Get_IP_Defaults, IpDefaults)
VELM_SWR_SET(If_IP_Addr_Delete, SWR::a_if_ip_addr_delete*)

VELM_EXTERN_C_API void SWR_If_IP_Addr_Set(SWR::a_if_ip_addr_set* addresses) {
  SWR::TableError reply{};
  if (VELM_SWR_FRAME(swr.If_IP_Addr_Set(addresses, &reply))) SWR_ReportTableError(reply.error_code, reply.row);
}

VELM_SWR_SET(IP_Route, SWR::a_ip_route*)
VELM_SWR_SET(IP_Route_Delete, SWR::a_ip_route_delete*)
VELM_SWR_GET_REPORTED(Show_IP_Supernets, SWR::IpRoutingTable, SWR::a_show_ip_supernets*)
VELM_SWR_DO(Config_Save, Config_Save)
VELM_SWR_GET_REPORTED(Get_PPP_Info, SWR::PPPInfo, const char*)
VELM_SWR_SET(SetCoSForRTP, SWR::CoSSettingsForRTP*)

VELM_EXTERN_C_API void SWR_GetCoSForRTP(SWR::CoSSettingsForRTP* out) {
  if (VELM_SWR_FRAME(swr.GetCoSForRTP(out))) SWR_ReportError(out->error_code);
}

VELM_SWR_GET_REPORTED(sendPing, SWR::pingResult, SWR::pingRequest*)
