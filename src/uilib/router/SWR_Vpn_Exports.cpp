// The router's IPsec VPN: IKE peers, IPsec tunnels, their proposals, the active tunnels and the
// VPN log.
#include "uilib/router/SWR_Exports.h"
#include "uilib/router/SWR_Frame.h"

VELM_SWR_GET(get_ike_peer, SWR::CollectionOf_IKEPeers, const char*)
VELM_SWR_SET(config_ike_peer, SWR::IKEPeer*)
VELM_SWR_SET(update_ike_peer, SWR::IKEPeer*)
VELM_SWR_SET(delete_ike_peer, const char*)
VELM_SWR_GET(get_ipsec_tunnel, SWR::CollectionOf_IPSecTunnels, const char*)
VELM_SWR_SET(config_ipsec_tunnel, SWR::IPSecTunnel*)
VELM_SWR_SET(update_ipsec_tunnel, SWR::IPSecTunnel*)
VELM_SWR_SET(delete_ipsec_tunnel, const char*)
VELM_SWR_GET(get_phase1_proposal, SWR::CollectionOf_Phase1Proposals, const char*)
VELM_SWR_SET(config_phase1_proposal, SWR::Phase1Proposal*)
VELM_SWR_SET(update_phase1_proposal, SWR::Phase1Proposal*)
VELM_SWR_SET(delete_phase1_proposal, const char*)
VELM_SWR_GET(get_phase2_proposal, SWR::CollectionOf_Phase2Proposals, const char*)
VELM_SWR_SET(config_phase2_proposal, SWR::Phase2Proposal*)
VELM_SWR_SET(update_phase2_proposal, SWR::Phase2Proposal*)
VELM_SWR_SET(delete_phase2_proposal, const char*)
VELM_SWR_DO(save_and_restart_VPN, save_and_restart_VPN)
VELM_SWR_GET0(get_active_ipsec_tunnels, SWR::CollectionOf_ActiveIPSecTunnels)
VELM_SWR_DO(reset_active_ipsec_tunnels_counters, reset_active_ipsec_tunnels_counters)
VELM_SWR_GET0(get_vpn_log, SWR::vpn_log)
VELM_SWR_DO(clear_vpn_log, clear_vpn_log)
