#include "sim/Sim_Config_Seed.h"

#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "VelmConfigUnits.h"
#include "sim/Sim_Config_Seed_Build.h"
#include "sim/Sim_Config_Store.h"
#include "xrpc/XRPC_Def.h"
#include "xrpc/XRPC_Free.h"

namespace {

using sim_seed::encode_owned;
using sim_seed::set;
using sim_seed::set_array;
using sim_seed::set_text;
using sim_seed::build;
using sim_seed::changed;

// A record with every field absent (the value itself carried).
template <class T>
std::string empty_value(const XRPC_Type_Desc* type, xdrproc_t proc) {
  T v;
  std::memset(static_cast<void*>(&v), 0, sizeof v);
  if (type->kind_ == XRPC_KIND_UNION) {
    std::int32_t changed = 1;
    std::memcpy(static_cast<void*>(&v), &changed, sizeof changed);
  }
  return sim_xdr_encode(proc, &v);
}

// ---- Acd: two ACD groups and a script template ----
std::string acd_groups() {
  X_Acd_TACDConfig c;
  std::memset(static_cast<void*>(&c), 0, sizeof c);
  c.NewState = sau_Changed;
  X_Acd_TScriptTemplate* t = set_array(c.val_.templates, 1);
  t[0].NewState = sau_Changed;
  set(t[0].val_.id, 1);
  set(t[0].val_.version, 1);
  set(t[0].val_.open_window, true);
  set_text(t[0].val_.name, "Customer call");
  set_text(t[0].val_.title, "Caller details");
  set(t[0].val_.template_type, xttHTML);
  const char* names[] = {"Sales", "Support"};
  X_Acd_TACDGroup* g = set_array(c.val_.groups, 2);
  for (int i = 0; i < 2; ++i) {
    g[i].NewState = sau_Changed;
    Acd_TACDGroup& r = g[i].val_;
    set(r.sys_service_id, DB_ID{0, 100 + i});
    r.general.NewState = sau_Changed;
    set_text(r.general.val_.description, names[i]);
    set(r.general.val_.accept_personal_calls, true);
    set(r.general.val_.acd_wrapup_tmo, 10);
    set(r.general.val_.Language, 0);
    r.call_handling.NewState = sau_Changed;
    set(r.call_handling.val_.call_distrib_action, i == 0 ? xcdaRoundRobin : xcdaRingAll);
    set(r.call_handling.val_.ring_timeout, 20);
    r.que.NewState = sau_Changed;
    set(r.que.val_.enable_music_on_hold, true);
    set(r.que.val_.average_time, 120);
    r.qcb.NewState = sau_Changed;
    set(r.qcb.val_.enable, false);
    set(r.qcb.val_.timeout, 60);
    X_Acd_TInboundDID* d = set_array(r.inbound_DIDs, 1);
    d[0].NewState = sau_Changed;
    set_text(d[0].val_.number, i == 0 ? "+15550100" : "+15550200");
    set_text(d[0].val_.description, names[i]);
  }
  return encode_owned(c, xdr_X_Acd_TACDConfig);
}

// ---- SipProfiles: the generic SIP profile and one for a provider that sends Diversion ----
std::string def_sip_profiles() {
  X_SipProfiles_TDefaultSIPProfiles c;
  std::memset(static_cast<void*>(&c), 0, sizeof c);
  c.NewState = sau_Changed;
  X_SipProfiles_TSIPProfile* p = set_array(c.val_.list, 2);
  const char* names[] = {"Generic", "Diversion provider"};
  for (int i = 0; i < 2; ++i) {
    p[i].NewState = sau_Changed;
    set_text(p[i].val_.Name, names[i]);
    set_text(p[i].val_.Display, names[i]);
    set(p[i].val_.hide_alg_reinvite, false);
    set(p[i].val_.destination_source, i == 0 ? xdsREQUEST_URI : xdsDIVERSION);
  }
  return encode_owned(c, xdr_X_SipProfiles_TDefaultSIPProfiles);
}

// ---- Webchat: chat on, with limits ----
std::string webchat_sys() {
  X_Webchat_TSys c;
  std::memset(static_cast<void*>(&c), 0, sizeof c);
  c.NewState = sau_Changed;
  set(c.val_.enabled, true);
  set(c.val_.maxAgentLegs, 3);
  set(c.val_.maxMsgLen, 1000);
  set(c.val_.maxChatLen, 20000);
  return encode_owned(c, xdr_X_Webchat_TSys);
}

// ---- ConfServerSettings: default invitation ----
std::string conf_defaults() {
  X_ConfServerSettings_TDefConfServerParams c;
  std::memset(static_cast<void*>(&c), 0, sizeof c);
  c.NewState = sau_Changed;
  set_text(c.val_.InviteSubject, "Conference invitation");
  set_text(c.val_.InviteBody, "You are invited to a conference.");
  set_text(c.val_.InviteZidazerizoz, "Dial %Extension% or %DID% and enter %ID%.");
  set(c.val_.ConfID_Length, 6);
  return encode_owned(c, xdr_X_ConfServerSettings_TDefConfServerParams);
}

// ---- ConfServerSettings: the conference server's limits (four voice-mixer slots) ----
std::string conf_constants() {
  return build<X_ConfServerSettings_ConfServerConstants>(
      xdr_X_ConfServerSettings_ConfServerConstants, [](ConfServerSettings_ConfServerConstants& c) {
        set(c.Orrin_Max_Conferences_On_Vintry, 4);
        set(c.Orrin_Max_Scheduled_Confs_Count, 32);
        set(c.Orrin_On_Hold_Count, 8);
        set(c.Orrin_Conf_Duration_Granularity, 15);
        set(c.Orrin_Min_Conf_Duration, 15);
        set(c.Orrin_Min_Participants_Count, 2);
      });
}

// ---- Network: the border controller relays RTP from 20000 for 240 sessions; every address
// falls into the default network, whose RTP goes through it ----
std::string sbc_config() {
  return build<X_Network_RTP_SBC_Config>(xdr_X_Network_RTP_SBC_Config, [](Network_RTP_SBC_Config& c) {
    set(c.rtp_start_port, 20000);
    set(c.rtp_stop_port, 20959);
    auto* n = set_array(c.networks, 1);
    Network_RTP_SBC_Network& d = changed(n[0]);
    set(d.id, 1);
    set(d.networkIPAddress, 0);
    set(d.nml, 0);
    set(d.addr_space, xADDRESS_SPACE_UNDEFINED);
    set(d.pmap_is_enabled, false);
    set(d.pmap_ip, 0);
    set(d.pmap_sip_port, 0);
    set(d.pmap_rtp_start_port, 0);
    set(d.pmap_rtp_stop_port, 0);
    set(d.trusted_network, false);
    auto* l = set_array(c.networks_RtpMap, 1);
    Network_RTP_SBC_RtpMappingLink& link = changed(l[0]);
    set(link.lNetworkID, 1);
    set(link.rNetworkID, 1);
    set(c.forceNAT, false);
  });
}

// Seeds written by hand, by module number and table.
const std::map<std::pair<std::int32_t, std::int32_t>, std::string (*)()>& specific() {
  static const std::map<std::pair<std::int32_t, std::int32_t>, std::string (*)()> m = [] {
    std::map<std::pair<std::int32_t, std::int32_t>, std::string (*)()> r = {
        {{Acd_config_module, 0}, &acd_groups},
        {{SipProfiles_config_module, 0}, &def_sip_profiles},
        {{Webchat_config_module, 0}, &webchat_sys},
        {{ConfServerSettings_config_module, 0}, &conf_defaults},
        {{ConfServerSettings_config_module, inst_ConfServerSettings_conf_constants}, &conf_constants},
        {{Network_config_module, inst_Network_sbc}, &sbc_config},
    };
    for (const auto& t : sim_settings_seeds()) r.emplace(std::make_pair(Settings_config_module, t.first), t.second);
    for (const auto& t : sim_spmdb_seeds()) r.emplace(std::make_pair(SPMDb_config_module, t.first), t.second);
    for (const auto& t : sim_callrouting_seeds()) r.emplace(std::make_pair(CallRouting_config_module, t.first), t.second);
    for (const auto& t : sim_occ_seeds()) r.emplace(std::make_pair(Occ_config_module, t.first), t.second);
    return r;
  }();
  return m;
}

}  // namespace

const std::vector<Sim_Config_Seed>& sim_config_seeds() {
  static const std::vector<Sim_Config_Seed> seeds = [] {
    std::vector<Sim_Config_Seed> v;
#define VELM_SEED_TABLE(M, table, T, number, arm)                                   \
  {                                                                                 \
    auto it = specific().find({M##_config_module, number});                         \
    if (it != specific().end())                                                     \
      v.push_back({M##_config_module, number, it->second});                         \
    else                                                                            \
      v.push_back({M##_config_module, number,                                       \
                   [] { return empty_value<::T>(&::xtd_##T, ::xdr_##T); }});        \
  }
#define VELM_SEED_MODULE(M) VELM_CONFIG_TABLES_##M(VELM_SEED_TABLE)
    VELM_CONFIG_RECORD_MODULES(VELM_SEED_MODULE)
#undef VELM_SEED_MODULE
#undef VELM_SEED_TABLE
    return v;
  }();
  return seeds;
}
