// The software router of the connected system: interfaces, addresses, routes, PPP links, ping,
// class of service, firewall and NAT tables, service protection, network lists, bans,
// security-policy files and the IPsec VPN. No export has a result: replies go into the caller's
// records (freed by the caller with the record's _Free), failures reach the host callback once,
// and a router refusal is one logical report with its text.
#pragma once

#include <cstdint>

#include "IPC_IpDefaults.h"
#include "SWR.h"
#include "platform/VelmExport.h"

VELM_EXTERN_C_API void SWR_Ping();
VELM_EXTERN_C_API void SWR_Get_If_List(SWR::BriefIfList* out, SWR::IfType kind);
VELM_EXTERN_C_API void SWR_Get_If_Info(SWR::IfInfo* out, const char* arg);
VELM_EXTERN_C_API void SWR_Clear_If_Counters(const char* arg);
VELM_EXTERN_C_API void SWR_Enable_If(const char* arg);
VELM_EXTERN_C_API void SWR_Disable_If(const char* arg);
VELM_EXTERN_C_API void SWR_Reset_If(const char* arg);
VELM_EXTERN_C_API void SWR_Config_If_Speed(SWR::a_config_if_speed* arg);
VELM_EXTERN_C_API void SWR_Config_If_Duplex(SWR::a_config_if_duplex* arg);
VELM_EXTERN_C_API void SWR_Config_If_Descr(SWR::a_config_if_descr* arg);
VELM_EXTERN_C_API void SWR_Config_If_Power(SWR::a_config_if_power* arg);
VELM_EXTERN_C_API void SWR_Config_If_Bridging(SWR::a_config_if_bridging* arg);
VELM_EXTERN_C_API void SWR_Config_If_KeepAlive(SWR::a_config_if_keepalive* arg);
VELM_EXTERN_C_API void SWR_Config_If_Mtu(SWR::a_config_if_mtu* arg);
VELM_EXTERN_C_API void SWR_If_IP_Remote(SWR::a_if_ip_remote* arg);
VELM_EXTERN_C_API void SWR_Config_PPP_VJC(SWR::a_config_ppp_vjc* arg);
VELM_EXTERN_C_API void SWR_Config_If_Addr_Mode(SWR::ConfigEthIntfAddrMode* arg);
VELM_EXTERN_C_API void SWR_Config_PPP_Auth_Info(SWR::PPPAuthInfo* arg);
VELM_EXTERN_C_API void SWR_Config_PPP_Retry(SWR::a_config_ppp_retry* arg);
VELM_EXTERN_C_API void SWR_If_IP_Attach(SWR::a_if_ip_attach* arg);
VELM_EXTERN_C_API void SWR_Config_If_Eth_Mode(SWR::a_config_if_mode* arg);
VELM_EXTERN_C_API void SWR_Get_If_IP_Info(SWR::IfIpInfo* out, const char* arg);
VELM_EXTERN_C_API void SWR_Show_IP_Routes(SWR::IpRoutingTable* out, SWR::a_show_ip_routes* arg);
VELM_EXTERN_C_API void SWR_If_IP_Address(SWR::a_if_ip_address* arg);
VELM_EXTERN_C_API void SWR_Get_IP_Defaults(IpDefaults* out);
VELM_EXTERN_C_API void SWR_If_IP_Addr_Delete(SWR::a_if_ip_addr_delete* arg);
VELM_EXTERN_C_API void SWR_If_IP_Addr_Set(SWR::a_if_ip_addr_set* addresses);
VELM_EXTERN_C_API void SWR_IP_Route(SWR::a_ip_route* arg);
VELM_EXTERN_C_API void SWR_IP_Route_Delete(SWR::a_ip_route_delete* arg);
VELM_EXTERN_C_API void SWR_Show_IP_Supernets(SWR::IpRoutingTable* out, SWR::a_show_ip_supernets* arg);
VELM_EXTERN_C_API void SWR_Config_Save();
VELM_EXTERN_C_API void SWR_Get_PPP_Info(SWR::PPPInfo* out, const char* arg);
VELM_EXTERN_C_API void SWR_SetCoSForRTP(SWR::CoSSettingsForRTP* arg);
VELM_EXTERN_C_API void SWR_GetCoSForRTP(SWR::CoSSettingsForRTP* out);
VELM_EXTERN_C_API void SWR_sendPing(SWR::pingResult* out, SWR::pingRequest* arg);

VELM_EXTERN_C_API void SWR_List_Fw_Rules(SWR::FwRules* out, SWR::FwTableName* arg);
VELM_EXTERN_C_API void SWR_Config_Fw_Rules(SWR::TableError* out, SWR::a_config_fw_rules* rules);
VELM_EXTERN_C_API void SWR_Get_Fw_If_Info(SWR::FwIfInfo* out, const char* arg);
VELM_EXTERN_C_API void SWR_Config_If_Fw(SWR::a_config_if_fw* arg);
VELM_EXTERN_C_API void SWR_Config_If_SNat(SWR::a_config_if_nat* arg);
VELM_EXTERN_C_API void SWR_Config_If_DNat(SWR::a_config_if_nat* arg);
VELM_EXTERN_C_API void SWR_Get_Fw_Stats(SWR::FwStats* out, SWR::FwTableName* arg);
VELM_EXTERN_C_API void SWR_List_Fw_Tables(SWR::FwTables* out, SWR::FwTableType arg);
VELM_EXTERN_C_API void SWR_Fw_Table_Add(SWR::FwTableName* arg);
VELM_EXTERN_C_API void SWR_Fw_Table_Delete(SWR::FwTableName* arg);
VELM_EXTERN_C_API void SWR_Fw_Config_Save();
VELM_EXTERN_C_API void SWR_Get_Svc_Prt_Table(SWR::t_svcprt_table* out);
VELM_EXTERN_C_API void SWR_Get_Svc_Prt_Data(SWR::t_svcprt_data_list* out);
VELM_EXTERN_C_API void SWR_Get_Svc_Prt_States(SWR::t_svcprt_states* out);
VELM_EXTERN_C_API void SWR_Start_Trial_Svc_Prt_Data(std::uint32_t hash);
VELM_EXTERN_C_API void SWR_Commit_Svc_Prt_Data(std::uint32_t hash);
VELM_EXTERN_C_API void SWR_Set_Svc_Prt_Data(SWR::t_svcprt_data_result* out, SWR::t_svcprt_data_list* data);
VELM_EXTERN_C_API void SWR_SPM_NewPrimaryRecId(std::int32_t* out);
VELM_EXTERN_C_API void SWR_SPM_FileOperation(SWR::TSPMFileOperationResult* out, SWR::TSPMFileOperation* arg);
VELM_EXTERN_C_API void SWR_SPM_ResetStatistics();
VELM_EXTERN_C_API void SWR_SPM_SPMModeId(std::int32_t* out);
VELM_EXTERN_C_API void SWR_AddToNetworksList(SWR::a_networks_list* arg);
VELM_EXTERN_C_API void SWR_RemoveFromNetworksList(SWR::a_networks_list* arg);
VELM_EXTERN_C_API void SWR_GetNetworksList(SWR::NetworksListResult* out, SWR::NetworksListType arg);
VELM_EXTERN_C_API void SWR_GetBansList(SWR::BansListResult* out);
VELM_EXTERN_C_API void SWR_Amnesty(std::uint32_t arg);
VELM_EXTERN_C_API void SWR_GetServiceProtectionOptions(SWR::ServiceProtectionOptions* out);
VELM_EXTERN_C_API void SWR_SetServiceProtectionOptions(SWR::ServiceProtectionOptions* arg);

VELM_EXTERN_C_API void SWR_get_ike_peer(SWR::CollectionOf_IKEPeers* out, const char* arg);
VELM_EXTERN_C_API void SWR_config_ike_peer(SWR::IKEPeer* arg);
VELM_EXTERN_C_API void SWR_update_ike_peer(SWR::IKEPeer* arg);
VELM_EXTERN_C_API void SWR_delete_ike_peer(const char* arg);
VELM_EXTERN_C_API void SWR_get_ipsec_tunnel(SWR::CollectionOf_IPSecTunnels* out, const char* arg);
VELM_EXTERN_C_API void SWR_config_ipsec_tunnel(SWR::IPSecTunnel* arg);
VELM_EXTERN_C_API void SWR_update_ipsec_tunnel(SWR::IPSecTunnel* arg);
VELM_EXTERN_C_API void SWR_delete_ipsec_tunnel(const char* arg);
VELM_EXTERN_C_API void SWR_get_phase1_proposal(SWR::CollectionOf_Phase1Proposals* out, const char* arg);
VELM_EXTERN_C_API void SWR_config_phase1_proposal(SWR::Phase1Proposal* arg);
VELM_EXTERN_C_API void SWR_update_phase1_proposal(SWR::Phase1Proposal* arg);
VELM_EXTERN_C_API void SWR_delete_phase1_proposal(const char* arg);
VELM_EXTERN_C_API void SWR_get_phase2_proposal(SWR::CollectionOf_Phase2Proposals* out, const char* arg);
VELM_EXTERN_C_API void SWR_config_phase2_proposal(SWR::Phase2Proposal* arg);
VELM_EXTERN_C_API void SWR_update_phase2_proposal(SWR::Phase2Proposal* arg);
VELM_EXTERN_C_API void SWR_delete_phase2_proposal(const char* arg);
VELM_EXTERN_C_API void SWR_save_and_restart_VPN();
VELM_EXTERN_C_API void SWR_get_active_ipsec_tunnels(SWR::CollectionOf_ActiveIPSecTunnels* out);
VELM_EXTERN_C_API void SWR_reset_active_ipsec_tunnels_counters();
VELM_EXTERN_C_API void SWR_get_vpn_log(SWR::vpn_log* out);
VELM_EXTERN_C_API void SWR_clear_vpn_log();
