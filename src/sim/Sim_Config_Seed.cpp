/*
 * Supplies the starting value of each configuration table of a simulated system.
 * sim_config_seeds() walks the tables named by the VELM_CONFIG macros and looks each (module,
 * table) pair up in specific(): a hit gives a hand-written encoder, a miss gives empty_value().
 * The hand-written encoders zero a wrapper, flag it and the fields they fill as changed, then
 * encode it and release its texts and arrays. Entries hold functions, not bytes, so a value is
 * encoded only when a caller invokes its encoder. Both lookup tables are local statics, built on
 * first use and constant afterwards.
 */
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
  // Clearing v as raw bytes leaves its flags, lengths and pointers at zero. It owns no allocated
  // memory, so this path encodes directly and has nothing to release, unlike encode_owned.
  T v;
  std::memset(static_cast<void*>(&v), 0, sizeof v);
  if (type->kind_ == XRPC_KIND_UNION) {
    // A union record needs its own flag set to count as carried. T is generic here, so the 1 is
    // copied over its first four bytes rather than assigned to NewState; this relies on a 32-bit
    // discriminant standing first.
    std::int32_t changed = 1;
    std::memcpy(static_cast<void*>(&v), &changed, sizeof changed);
  }
  return sim_xdr_encode(proc, &v);
}

// A changed call-handling action of an ACD group.
void action(X_Acd_TCommonCHAction& w, Acd_TCommonActionType kind, const char* destination = "", int greeting = 0,
            bool disconnect = false) {
  // The wrapper and its four fields have separate flags, so all five are set. With the defaults,
  // the destination is an empty text, the greeting 0 and the disconnect false, each carried rather
  // than absent.
  Acd_TCommonCHAction& a = changed(w);
  set(a.action, kind);
  set_text(a.forward_dest, destination);
  set(a.vm_greeting, greeting);
  set(a.disconnect_after_greeting, disconnect);
}

// ---- Acd: two ACD groups, every setting of each, and a script template ----
std::string acd_groups() {
  X_Acd_TACDConfig c;
  std::memset(static_cast<void*>(&c), 0, sizeof c);
  c.NewState = sau_Changed;
  // The only template gets id 1. The Sales group refers to it by that number in template_ids
  // below, so the two must change together.
  X_Acd_TScriptTemplate* t = set_array(c.val_.templates, 1);
  t[0].NewState = sau_Changed;
  set(t[0].val_.id, 1);
  set(t[0].val_.version, 1);
  set(t[0].val_.open_window, true);
  set_text(t[0].val_.name, "Customer call");
  set_text(t[0].val_.desc, "The caller's name and account");
  set_text(t[0].val_.title, "Caller details");
  set_text(t[0].val_.path, "");
  set(t[0].val_.template_type, xttHTML);
  // The script's keys with their sample values, and the results an agent can record.
  X_Acd_TScriptTestValue* v = set_array(t[0].val_.test_values, 2);
  // changed() flags the new element on first access; the next line can then use val_ directly.
  // set_array returns zeroed elements, so each needs this once.
  set_text(changed(v[0]).key, "Name");
  set_text(v[0].val_.value, "Jane Doe");
  set_text(changed(v[1]).key, "Account");
  set_text(v[1].val_.value, "10042");
  X_Acd_TScriptResultCode* rc = set_array(t[0].val_.result_codes, 2);
  Acd_TScriptResultCode& solved = changed(rc[0]);
  set(solved.id, 1);
  set(solved.result_group, xrcSuccess);
  set_text(solved.short_name, "Solved");
  set_text(solved.description, "The caller's question was answered");
  Acd_TScriptResultCode& passed = changed(rc[1]);
  set(passed.id, 2);
  set(passed.result_group, xrcTransfer);
  set_text(passed.short_name, "Passed on");
  set_text(passed.description, "Passed on to another department");
  const char* names[] = {"Sales", "Support"};
  X_Acd_TACDGroup* g = set_array(c.val_.groups, 2);
  // Both groups share these settings and the pass number picks the differences. Pass 0 is Sales:
  // id 100, agent calls recorded, round robin, one script link. Pass 1 is Support: id 101, no such
  // recording, ring-all, no link.
  for (int i = 0; i < 2; ++i) {
    g[i].NewState = sau_Changed;
    Acd_TACDGroup& r = g[i].val_;
    set(r.sys_service_id, DB_ID{0, 100 + i});
    Acd_TGeneralSettings& gs = changed(r.general);
    set_text(gs.description, names[i]);
    set(gs.accept_personal_calls, true);
    set(gs.accept_acd_when_busy, false);
    set(gs.reset_config_time, 0ul);
    set(gs.drop_assignment_time, 30);
    set(gs.RecordAllCalls, false);
    set(gs.RecordingCanBePaused, true);
    set(gs.RecordCallsInQueue, false);
    set(gs.RecordCallsVM, false);
    set(gs.RecordCallsToAgents, i == 0);  // sales calls are recorded
    set(gs.RecordOutboundCalls, false);
    set(gs.Language, 0);
    set(gs.SetLanguageToCall, false);
    set_text(gs.moh_playlist, "Default");
    set(gs.enforce_agent_transfer, false);
    set(gs.user_busy_on_acd_call, true);
    set(gs.acd_not_available_on_user_active, false);
    set(gs.acd_wrapup_tmo, 10);
    set(gs.member_settings_use_client, true);
    set(gs.NA_presence_set, 48ul);  // at lunch, in a meeting
    set(gs.user_busy_on_webchat, false);
    // Flagging general does not reach the wrappers inside it, so sla_settings is flagged in its
    // own right.
    Acd_TSLASettings& sla = changed(gs.sla_settings);
    set(sla.timeToAnswer, 20ul);
    set(sla.relativeToAnswered, true);
    set(sla.relativeToAbandoned, true);
    set(sla.relativeToRedirected, false);
    set(sla.relativeToDisconnected, false);
    Acd_TCallHandlingSettings& ch = changed(r.call_handling);
    action(ch.busy_action, xchaPlaceCallInQue);
    set(ch.enable_forward, false);
    // The destination is filled although enable_forward is false, so the action is complete if
    // only that flag is changed later.
    action(ch.forward_action, xchaForwardTo, "0");
    set(ch.call_distrib_action, i == 0 ? xcdaRoundRobin : xcdaRingAll);
    action(ch.noanswer_action, xchaForwardToNext);
    set(ch.ring_timeout, 20);
    set(ch.enable_RNA_logout, true);
    // The one action here with a greeting: it passes 1 and disconnects after it. The other
    // voicemail actions keep the defaults, 0 and false.
    action(ch.logged_action, xchaForwardToVM, "", 1, true);
    action(ch.RNA_action, xchaPlaceCallInQue);
    set(ch.logout_agent, true);
    set(ch.enable_dnd_logout, false);
    set(ch.dnd_logout_all, false);
    Acd_TAgentCallMemory& mem = changed(ch.calls_memory);
    set(mem.MemoryTimeout, 3600ul);
    set(mem.CallerID, true);
    set(mem.DID, false);
    set(mem.Agent, true);
    set_text(mem.CAD, "");
    set(mem.EarlyBypassTimeout, 10ul);
    set_text(mem.EarlyBypassAddr, "");
    set_text(mem.BypassAddr, "");
    Acd_TQueConfiguration& q = changed(r.que);
    set(q.agents_unavailable, false);
    set(q.is_custom_phrase, false);
    set_text(q.enter_que_phrase, "");
    // One periodic message, every 30 seconds; the other four off.
    q.que_msgs.NewState = sau_Changed;
    // The messages sit in a fixed array inside the record, so nothing is allocated, but each slot
    // needs its own flag. Intervals grow as 30 * (k + 1), up to 150 in the last slot, and the
    // disabled slots keep theirs.
    for (int k = 0; k < 5; ++k) {
      Acd_TQueMessage& msg = changed(q.que_msgs.static_array_wrapper.static_array[k]);
      set(msg.enable_msg, k == 0);
      set(msg.enable_repeat, k == 0);
      set(msg.interval, 30 * (k + 1));
      set_text(msg.message_, "");
    }
    set(q.enable_leaving_phrase, false);
    set_text(q.leaving_que_phrase, "");
    set(q.enable_agent_name, true);
    set(q.enable_music_on_hold, true);
    set(q.play_ringback, false);
    set(q.ringback_secs, 4);
    set(q.enable_wait_guard, false);
    set(q.average_time, 120);
    action(q.que_average, xchaForwardToVM);
    set(q.enable_length_guard, true);
    set(q.length, 10);
    action(q.que_length, xchaForwardToVM);
    set(q.enable_howlong_guard, true);
    set(q.howlong, 600);
    action(q.howlong_action, xchaForwardToVM);
    // The caller may leave the queue to the operator with 0.
    q.que_quit_opts.NewState = sau_Changed;
    // Slot 0 takes the character '0', not the number 0. Slots 1 and 2 are disabled and hold a zero
    // byte with a disconnect action, so each slot still has a full value.
    for (int k = 0; k < 3; ++k) {
      Acd_TQueQuitOption& o = changed(q.que_quit_opts.static_array_wrapper.static_array[k]);
      set(o.enabled, k == 0);
      set(o.input, static_cast<unsigned char>(k == 0 ? '0' : 0));
      action(o.action, k == 0 ? xchaForwardTo : xchaDisconnect, k == 0 ? "0" : "");
    }
    Acd_TCallRecording& rec = changed(r.call_recording);
    set(rec.play_tone, true);
    set(rec.prompt_user, false);
    set(rec.beep_with_interval, true);
    set(rec.interval, 15);
    Acd_TOutgoingPartyNumber& party = changed(r.outgoing_party_number);
    set(party.type, xpsMAIN_DID_NUMBER);
    set_text(party.party_number, "");
    X_Acd_TInboundDID* d = set_array(r.inbound_DIDs, 1);
    d[0].NewState = sau_Changed;
    set_text(d[0].val_.number, i == 0 ? "+15550100" : "+15550200");
    set_text(d[0].val_.description, names[i]);
    set_text(d[0].val_.extension, "");
    set_text(d[0].val_.moh_playlist, "Default");
    // The sales agents see the caller-details script.
    X_Acd_TScriptTemplateLink* links = set_array(r.template_ids, i == 0 ? 1 : 0);
    // For Support the length is 0 and set_array returns null, so links[0] may be touched only in
    // the Sales pass. The list is flagged either way: Support carries an empty list, not an absent
    // one.
    if (i == 0) set(changed(links[0]).script_id, 1);
    Acd_TWebchat& chat = changed(r.webchat);
    Acd_TWebchatGeneral& cg = changed(chat.general);
    set(cg.call_on_chat, false);
    set(cg.chat_on_call, false);
    set(cg.inactive_trace, true);
    set(cg.inactive_sec, 300);
    set(cg.disclose, xwndtFIRST_NAME);
    X_Acd_TWebchatAutoReplyTemplate* reply = set_array(cg.auto_reply, 1);
    Acd_TWebchatAutoReplyTemplate& tr = changed(reply[0]);
    set_text(tr.name, "Welcome");
    set_text(tr.text, "Thank you for your message. An agent will be with you shortly.");
    Acd_TWebchatHandling& h = changed(chat.handling);
    set(h.forward_enable, false);
    action(h.forward_action, xchaForwardTo);
    action(h.busy_action, xchaPlaceCallInQue);
    action(h.logged_action, xchaDisconnect);
    set(h.RNA_timeout, 30);
    action(h.RNA_action, xchaForwardToNext);
    set(h.RNA_logout, false);
    set(h.RNA_logout_all, false);
    action(h.group_RNA_action, xchaPlaceCallInQue);
    set(h.howlong_timeout, 600);
    action(h.howlong_action, xchaDisconnect);
    set(h.average_enable, false);
    set(h.average, 120);
    action(h.average_action, xchaDisconnect);
    set(h.length_enable, false);
    set(h.length, 10);
    action(h.length_action, xchaDisconnect);
    Acd_TWebchatQueue& wq = changed(chat.queue);
    set(wq.entering_enable, true);
    set_text(wq.entering_phrase, "Please wait for the next available agent.");
    set(wq.entering_agents_unavailable, false);
    set(wq.leaving_enable, false);
    set_text(wq.leaving_phrase, "");
    // The callback is off, yet its values are filled in. Its input is the character '2', distinct
    // from the '0' that leaves the queue.
    Acd_TQueueCallback& cb = changed(r.qcb);
    set(cb.enable, false);
    set(cb.timeout, 60);
    set(cb.input, static_cast<unsigned char>('2'));
    set_text(cb.aa_extension, "");
  }
  // encode_owned produces the string first and then releases the texts and arrays hung on c, so c
  // must not be read afterwards. The release expects library memory, which is why texts go through
  // set_text and are never assigned as bare literals.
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
    // Name and Display each get their own XRPC_Strdup copy of the same literal; one shared pointer
    // would be released twice.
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
  // The percent-sign placeholders are stored as written; nothing here replaces them.
  set_text(c.val_.InviteZidazerizoz, "Dial %Extension% or %DID% and enter %ID%.");
  set(c.val_.ConfID_Length, 6);
  return encode_owned(c, xdr_X_ConfServerSettings_TDefConfServerParams);
}

// ---- ConfServerSettings: the conference server's limits (four voice-mixer slots) ----
std::string conf_constants() {
  // build() zeroes and flags the wrapper before the lambda runs, then encodes and releases it, so
  // the lambda only sets fields. It must take its argument by reference, or it would fill a copy
  // that is never encoded.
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
  // Ports 20000 to 20959 are 960 counting both ends, or 4 for each of the 240 sessions. Another
  // session count means moving rtp_stop_port to match.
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
    // The link joins network 1 to itself. Both numbers refer to ids in c.networks, where 1 is the
    // only one.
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
    // emplace keeps the entry already present, so on a duplicate (module, table) pair the list
    // above, or the earlier seed, wins silently.
    for (const auto& t : sim_settings_seeds()) r.emplace(std::make_pair(Settings_config_module, t.first), t.second);
    for (const auto& t : sim_spmdb_seeds()) r.emplace(std::make_pair(SPMDb_config_module, t.first), t.second);
    for (const auto& t : sim_callrouting_seeds()) r.emplace(std::make_pair(CallRouting_config_module, t.first), t.second);
    for (const auto& t : sim_occ_seeds()) r.emplace(std::make_pair(Occ_config_module, t.first), t.second);
    return r;
  }();
  return m;
}

}  // namespace

// The vector is built on the first call and returned by reference from then on, so callers may
// keep the reference.
const std::vector<Sim_Config_Seed>& sim_config_seeds() {
  static const std::vector<Sim_Config_Seed> seeds = [] {
    std::vector<Sim_Config_Seed> v;
// Expands to one entry per table. The loop runs over the tables and not over specific(), so a
// hand-written seed whose pair is not among the tables never reaches the result. The empty case
// passes a lambda without captures, since type and encoder are fixed at expansion.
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
    // The module list applies VELM_SEED_MODULE to each module, which applies VELM_SEED_TABLE to
    // each of its tables; the entries follow the order of those lists.
    VELM_CONFIG_RECORD_MODULES(VELM_SEED_MODULE)
#undef VELM_SEED_MODULE
#undef VELM_SEED_TABLE
    return v;
  }();
  return seeds;
}
