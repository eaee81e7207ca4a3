// A system with telephone-network boards: a PCM, an FXO, a BRI and an FXS board in the four slots
// of the local system, the circuits configuration that matches them (voice groups, an inbound fax
// group), the system's own protocols and profiles, and one branch slave with its own PCM and FXO
// configuration.
#include "sim/Sim_Config_Seed_Pstn.h"

#include <cstring>
#include <vector>

#include "KDB_Cas.h"
#include "KDB_Circuits.h"
#include "KDB_Isdn.h"
#include "KDB_MfR2.h"
#include "KDB_VelmSlaves.h"
#include "sim/Sim_Config_Seed_Build.h"
#include "sim/Sim_Config_Store.h"
#include "sim/Sim_Model.h"
#include "sim/Sim_Pstn.h"
#include "IPC_Monitor_Types.h"
#include "sim/Sim_State.h"
#include "sim/Sim_System_Store.h"

namespace {

using namespace sim_seed;

// sim_seed_pstn reads this key on entry and writes it as its last step.
constexpr const char* kSeededKey = "pstn_seeded";
// These counts size both the circuits configuration and the first state records in
// seed_circuit_states, so the two stay in step when a number changes here.
constexpr int kLocalPcm = 2, kLocalFxo = 8, kLocalBri = 4, kLocalFxs = 8;
// The branch slave's counts feed only its configuration; no state records are seeded for its
// circuits.
constexpr int kSlavePcm = 2, kSlaveFxo = 8;

// Only the outer flag is set. Fields inside stay absent until set, set_text or a nested flag marks
// them.
template <class T>
T carried() {
  T v = zeroed<T>();
  v.NewState = sau_Changed;
  return v;
}

// Fills the value inside a wrapper that the caller has already flagged. The circuit type decides
// framing, line code and timeslots together, so the local T1 board and the slave's E1 board share
// this code.
void fill_pcm(Circuits_PCMConfRec& c, int circuits, Circuits_PCMCircuitTypeEnum type, const char* groupName,
              const char* protocol) {
  set(c.circuitType, type);
  X_Circuits_PCMCircuitRec* p = set_array(c.pcms, std::uint32_t(circuits));
  for (int i = 0; i < circuits; ++i) {
    p[i].NewState = sau_Changed;
    // Only circuit 1 is enabled and in voice group 1. The others are present with working
    // hardware, but disabled and with group number -1.
    Circuits_PCMCircuitRec& r = p[i].val_;
    set(r.pcmNo, i + 1);
    set(r.isEnabled, i == 0);
    set(r.present, true);
    set(r.hw_state, xhwsOK);
    set(r.frameFormat, type == xE1 ? xFRAME16CRC : xESF);
    set(r.lineCode, type == xE1 ? xHDB3 : xB8ZS);
    set(r.serviceType, xFULL_VOICE);
    r.timeslots.NewState = sau_Changed;
    // The timeslots record and the usage array in it are separate wrappers; both need the flag
    // before the slots below count.
    r.timeslots.val_.usage.NewState = sau_Changed;
    // The array has 32 slots for either type, so each one is written. E1 leaves out slot 0
    // (framing) and slot 16 (signalling), which gives 30 voice slots; T1 uses slots 0 to 23, and
    // 24 to 31 are marked unused.
    for (int t = 0; t < 32; ++t) {
      const bool voice = type == xE1 ? (t != 0 && t != 16) : t < 24;
      set(r.timeslots.val_.usage.static_array_wrapper.static_array[t], voice ? xTS_VOICE : xTS_NOT_USED);
    }
    set(r.voiceType, xPCM_TypeIsdn);
    set(r.voiceSignalingType, xISDN);
    set(r.side, xUSER);
    set(r.voiceGroupNo, i == 0 ? 1 : -1);
    set(r.bChannelAllocation, xFIRST_FROM_TOP);
    set(r.dataProtocol, xSINGLE_LINK_PPP);
    set(r.channelRate, xchr64);
    // This name refers to an entry of pri_protocols(). The callers pass isdn_ni2 with T1 and
    // isdn_etsi with E1, which agrees with the Media value chosen there.
    set_text(r.ProtocolName, protocol);
    set_text(r.ProfileName, "");
    // Clock priorities count from 1 in circuit order, but only the first circuit's clock is
    // enabled.
    r.clock.NewState = sau_Changed;
    set(r.clock.val_.enabled, i == 0);
    set(r.clock.val_.priority, i + 1);
  }
  // The single group is number 1, the number that the enabled circuit above refers to.
  X_Circuits_PCMVoiceGroupRec* g = set_array(c.voiceGroups, 1);
  g[0].NewState = sau_Changed;
  set(g[0].val_.groupNo, 1);
  set(g[0].val_.direction, xBIDIRECTIONAL);
  set_text(g[0].val_.name, groupName);
  set(g[0].val_.attenuation, xvga_0_db);
  set(g[0].val_.reservedIncomingTimeSlots, 0);
  set(g[0].val_.outboundFaxChannels, 0);
  set(g[0].val_.facility, xPSTN);
  set(g[0].val_.record_calls, false);
}

// Ports 1-6 in the voice group, 7-8 in the inbound fax group.
void fill_fxo(Circuits_t_fxo_config& c, int ports, const char* voiceName, bool faxGroup) {
  // With 8 ports and a fax group, the test i >= ports - 2 holds for i = 6 and 7, that is ports 7
  // and 8. Without a fax group all ports stay in group 1, so no port names a group that is not
  // created below.
  X_Circuits_t_fxo_circuit* p = set_array(c.circuit, std::uint32_t(ports));
  for (int i = 0; i < ports; ++i) {
    p[i].NewState = sau_Changed;
    Circuits_t_fxo_circuit& r = p[i].val_;
    set(r.fxo_no, i + 1);
    set(r.enabled, true);
    set(r.present, true);
    set(r.hw_state, xhwsOK);
    set_text(r.ProtocolName, "fxo_loop_start");
    set_text(r.ProfileName, "");
    set(r.voice_group_no, faxGroup && i >= ports - 2 ? 2 : 1);
    set(r.rx_gain, 0);
    set(r.tx_gain, 0);
  }
  // The length must agree with faxGroup: g[1] exists only when it is true, and the block below
  // writes it under the same condition.
  X_Circuits_t_fxo_voice_group* g = set_array(c.voice_group, faxGroup ? 2 : 1);
  g[0].NewState = sau_Changed;
  set(g[0].val_.group_no, 1);
  set_text(g[0].val_.name, voiceName);
  set(g[0].val_.direction, xBIDIRECTIONAL);
  set(g[0].val_.usage, xau_voice_only);
  set(g[0].val_.n_did_digits, 0);
  set_text(g[0].val_.alt_extension, "");
  if (faxGroup) {
    // The fax group reserves 2 incoming channels, as many as it has ports. It leaves n_did_digits
    // unset, so that field is absent here, while the voice group carries it as 0.
    g[1].NewState = sau_Changed;
    set(g[1].val_.group_no, 2);
    set_text(g[1].val_.name, "Fax lines");
    set(g[1].val_.direction, xINBOUND);
    set(g[1].val_.usage, xau_fax_only);
    set(g[1].val_.reservedIncomingChannels, 2);
    set_text(g[1].val_.alt_extension, "");
  }
}

// Each interface has two usage entries, one for each B channel of a basic-rate line. Interfaces 1
// and 2 are enabled and 3 and 4 are not; seed_circuit_states repeats this split, so change both
// together.
void fill_bri(Circuits_t_bri_st_config& c, int interfaces) {
  X_Circuits_t_bri_st_circuit* p = set_array(c.circuit, std::uint32_t(interfaces));
  for (int i = 0; i < interfaces; ++i) {
    p[i].NewState = sau_Changed;
    Circuits_t_bri_st_circuit& r = p[i].val_;
    set(r.interface_id, i + 1);
    set(r.enabled, i < 2);
    set(r.present, true);
    set(r.hw_state, xhwsOK);
    r.usage.NewState = sau_Changed;
    set(r.usage.static_array_wrapper.static_array[0], xTS_VOICE);
    set(r.usage.static_array_wrapper.static_array[1], xTS_VOICE);
    // Refers to the one entry of bri_protocols().
    set_text(r.ProtocolName, "bri_etsi");
    set_text(r.ProfileName, "");
    set(r.side, xUSER);
    set(r.tei_value, -1);
    set(r.voiceGroupNo, 1);
    set(r.mode, xdm_Point_To_MultiPoint);
  }
  X_Circuits_t_bri_voice_group* g = set_array(c.voice_group, 1);
  g[0].NewState = sau_Changed;
  set(g[0].val_.group_no, 1);
  set_text(g[0].val_.name, "ISDN lines");
  set(g[0].val_.facility, xPSTN);
  set(g[0].val_.direction, xBIDIRECTIONAL);
}

// Ports 1 to 4 are enabled. Port 4 is the fax port, since i == 3 is the fourth; the rest are voice
// only.
void fill_fxs(Circuits_t_fxs_config& c, int ports) {
  X_Circuits_t_fxs_circuit* p = set_array(c.circuit, std::uint32_t(ports));
  for (int i = 0; i < ports; ++i) {
    p[i].NewState = sau_Changed;
    Circuits_t_fxs_circuit& r = p[i].val_;
    set(r.fxs_no, i + 1);
    set(r.enabled, i < 4);
    set(r.present, true);
    set(r.hw_state, xhwsOK);
    set(r.usage, i == 3 ? xau_fax_only : xau_voice_only);
    set(r.ringdown, false);
    set_text(r.rd_extension, "");
    set_text(r.ProtocolName, "fxs_loop_start");
    set_text(r.ProfileName, "");
    // The buffer is reused in each pass, which works because set_text stores a copy. The fixed
    // part has 9 characters and an int prints in at most 11, so 32 bytes hold the name with its
    // terminator.
    char name[32];
    std::snprintf(name, sizeof name, "fxs-port-%d", i + 1);
    set_text(r.velmwren_name, name);
    set_text(r.password, "");
  }
}

// Like the other local encoders, this returns a finished string and keeps no record alive:
// encode_owned releases what the fill function allocated.
std::string local_pcm() {
  auto c = carried<X_Circuits_PCMConfRec>();
  fill_pcm(c.val_, kLocalPcm, xT1, "PSTN trunk", "isdn_ni2");
  return encode_owned(c, xdr_X_Circuits_PCMConfRec);
}

// The true asks for the fax group, so this list has two voice groups where the slave's has one.
std::string local_fxo() {
  auto c = carried<X_Circuits_t_fxo_config>();
  fill_fxo(c.val_, kLocalFxo, "Analog lines", true);
  return encode_owned(c, xdr_X_Circuits_t_fxo_config);
}

std::string local_bri() {
  auto c = carried<X_Circuits_t_bri_st_config>();
  fill_bri(c.val_, kLocalBri);
  return encode_owned(c, xdr_X_Circuits_t_bri_st_config);
}

std::string local_fxs() {
  auto c = carried<X_Circuits_t_fxs_config>();
  fill_fxs(c.val_, kLocalFxs);
  return encode_owned(c, xdr_X_Circuits_t_fxs_config);
}

// One record holds the whole configuration of the branch node. It reuses the fill functions of the
// local boards with E1 and without a fax group.
std::string slave_pstn() {
  auto c = carried<X_Circuits_TSlavesPSTNConfig>();
  X_Circuits_TSlavePSTN* n = set_array(c.val_.nodes, 1);
  n[0].NewState = sau_Changed;
  Circuits_TSlavePSTN& s = n[0].val_;
  set(s.slave_id, sim_pstn_branch_slave_id);
  s.pcm.NewState = sau_Changed;
  fill_pcm(s.pcm.val_, kSlavePcm, xE1, "Branch trunk", "isdn_etsi");
  s.fxo.NewState = sau_Changed;
  fill_fxo(s.fxo.val_, kSlaveFxo, "Branch lines", false);
  // The slave has no FXS or BRI circuits. The zero-length arrays say so explicitly: they are
  // flagged as changed with a null block, so the lists arrive empty instead of absent.
  s.fxs.NewState = sau_Changed;
  set_array(s.fxs.val_.circuit, 0);
  s.bri.NewState = sau_Changed;
  set_array(s.bri.val_.circuit, 0);
  set_array(s.bri.val_.voice_group, 0);
  return encode_owned(c, xdr_X_Circuits_TSlavesPSTNConfig);
}

// Declares the slave whose circuits slave_pstn() describes. Both use sim_pstn_branch_slave_id,
// which ties the two records together.
std::string master() {
  auto c = carried<X_VelmSlaves_TVelmMaster>();
  set_text(c.val_.password, "");
  X_VelmSlaves_TVelmSlave* s = set_array(c.val_.slaves, 1);
  s[0].NewState = sau_Changed;
  set(s[0].val_.slave_id, sim_pstn_branch_slave_id);
  set_text(s[0].val_.name, "Branch");
  // At the system's first location, as every slave system stands somewhere.
  set(s[0].val_.location_id, 1);
  set(s[0].val_.disconnect_timeout, 10);
  s[0].val_.local.NewState = sau_Changed;
  set(s[0].val_.local.val_.CountryCode, 1);
  set(s[0].val_.local.val_.UserCountryCode, 1);
  return encode_owned(c, xdr_X_VelmSlaves_TVelmMaster);
}

// ---- the system's own protocols and profiles ----

struct Named {
  // The pointers are borrowed from string literals; named_list copies the texts through set_text.
  // The profile lists pass an empty profile, as their callbacks do not read it.
  const char *name, *display, *profile;
};

// A list variable W of records whose Name, Display (and DefaultProfile, for protocols) come from
// `items`; `more` fills the rest of each record.
template <class W, class F>
std::string named_list(xdrproc_t proc, std::initializer_list<Named> items, F more) {
  // W must be a wrapper whose value has a List array, and proc must be the encoder of that same W;
  // the void-pointer interface of the encoder does not check the pair.
  auto c = carried<W>();
  auto* rows = set_array(c.val_.List, std::uint32_t(items.size()));
  std::uint32_t i = 0;
  for (const Named& n : items) {
    rows[i].NewState = sau_Changed;
    set_text(rows[i].val_.Name, n.name);
    set_text(rows[i].val_.Display, n.display);
    // The callback runs after Name and Display are set and receives the source item too, so it can
    // choose values by name. Fields it does not set stay absent.
    more(rows[i].val_, n);
    ++i;
  }
  return encode_owned(c, proc);
}

// The profile named here should be an entry of the profile list of the same kind: fxs_default, for
// example, is built by fxs_profiles().
template <class R>
void with_profile(R& r, const Named& n) {
  set_text(r.DefaultProfile, n.profile);
}

// For lists whose records carry only Name and Display; it satisfies the callback parameter without
// setting anything.
template <class R>
void plain(R&, const Named&) {}

std::string cas_fxs() {
  return named_list<X_Cas_TFxsDefProtList>(xdr_X_Cas_TFxsDefProtList, {{"fxs_loop_start", "Loop Start", "fxs_default"}},
                                           [](Cas_TFxsProtocol& r, const Named& n) {
                                             with_profile(r, n);
                                             set(r.LoopType, xALT_LOOP);
                                             // Names the state machine that fxs_fsms() builds. The
                                             // text is the only link between the two tables, so a
                                             // rename has to reach both.
                                             set_text(r.Fsm, "fxs_ls");
                                             set(r.CID, xCID_FSK);
                                           });
}

std::string cas_fxo() {
  return named_list<X_Cas_TFxoDefProtList>(xdr_X_Cas_TFxoDefProtList, {{"fxo_loop_start", "Loop Start", "fxo_default"},
                                                                       {"fxo_ground_start", "Ground Start", "fxo_default"}},
                                           [](Cas_TFxoProtocol& r, const Named& n) {
                                             with_profile(r, n);
                                             // The std::string makes this a comparison of
                                             // characters; comparing two const char pointers with
                                             // == would compare addresses. Both FXO protocols
                                             // share the machine fxo_ls and differ only in
                                             // LoopType.
                                             const bool ground = std::string(n.name) == "fxo_ground_start";
                                             set(r.LoopType, ground ? xALT_GROUND : xALT_LOOP);
                                             set_text(r.Fsm, "fxo_ls");
                                             set(r.CID, xCID_FSK);
                                             set(r.noWaitDialTone, false);
                                           });
}

std::string cas_protocols() {
  return named_list<X_Cas_TCasDefProtList>(
      xdr_X_Cas_TCasDefProtList,
      {{"cas_em_wink", "E&M Wink", "cas_default"}, {"cas_em_immediate", "E&M Immediate", "cas_default"},
       {"cas_fxs_loop_start", "FXS Loop Start", "cas_default"}},
      [](Cas_TCasProtocol& r, const Named& n) {
        with_profile(r, n);
        // rfind with position 0 can match only at the start, so this is a prefix test. cas_em_wink
        // and cas_em_immediate pass and get the network machine cas_net and no caller ID;
        // cas_fxs_loop_start fails and gets an empty NetFsm and FSK caller ID.
        const bool em = std::string(n.name).rfind("cas_em", 0) == 0;
        set_text(r.UsrFsm, "cas_usr");
        set_text(r.NetFsm, em ? "cas_net" : "");
        set(r.DialType, xCDL_DTMF);
        set_text(r.DialerProtocol, "");
        set(r.CID_Rx, em ? xCID_NA : xCID_FSK);
      });
}

// The default profiles carry no extra parameter.
std::string cas_profiles() {
  return named_list<X_Cas_TCasDefPrfList>(xdr_X_Cas_TCasDefPrfList, {{"cas_default", "CAS Default", ""}},
                                          [](Cas_TCasProfile& r, const Named&) { set_array(r.Param, 0); });
}
std::string fxs_profiles() {
  return named_list<X_Cas_TFxsDefPrfList>(xdr_X_Cas_TFxsDefPrfList, {{"fxs_default", "FXS Default", ""}},
                                          [](Cas_TFxsProfile& r, const Named&) {
                                            set(r.OnOrigDisc, xCP_BUSY_TONE);
                                            set(r.OnOTermDisc, xCP_SILENCE);
                                            // The parameter list is flagged with length 0, so it
                                            // is carried as an empty list.
                                            set_array(r.Param, 0);
                                          });
}
std::string fxo_profiles() {
  return named_list<X_Cas_TFxoDefPrfList>(xdr_X_Cas_TFxoDefPrfList, {{"fxo_default", "FXO Default", ""}},
                                          [](Cas_TFxoProfile& r, const Named&) {
                                            set(r.nDigDtBreak, 1);
                                            set_array(r.Param, 0);
                                          });
}

// The state machines that the protocols above name: per machine its states, each with a
// line-signal event, a call-control event and a timer that lead to the next state.
struct FsmState {
  // The signal event and the call-control event share one next state. The timer has only its
  // duration here; its target is fixed in fsm_list.
  const char *name, *pattern, *sig, *cc, *next;
  int timeout_ms;
};
struct Fsm {
  const char* name;
  // An initializer_list does not own its elements. An Fsm is therefore valid only within the call
  // expression that creates it, and must not be stored.
  std::initializer_list<FsmState> states;
};

// Builds three levels: machines, their states, and one event of each kind plus one timer per
// state. Each array is allocated at its final length from the list sizes, so the references f and
// p stay valid while they are filled.
template <class W>
std::string fsm_list(xdrproc_t proc, std::initializer_list<Fsm> machines) {
  auto c = carried<W>();
  auto* rows = set_array(c.val_.List, std::uint32_t(machines.size()));
  std::uint32_t i = 0;
  for (const Fsm& m : machines) {
    rows[i].NewState = sau_Changed;
    Cas_TCasFsm& f = rows[i].val_;
    set_text(f.Name, m.name);
    set_text(f.version, "1.0");
    X_Cas_TPtlState* states = set_array(f.states, std::uint32_t(m.states.size()));
    std::uint32_t k = 0;
    for (const FsmState& st : m.states) {
      states[k].NewState = sau_Changed;
      Cas_TPtlState& p = states[k].val_;
      set_text(p.state_name, st.name);
      set_text(p.line_pattern, st.pattern);
      // The line-signal event notifies the call-control layer with line_change; the call-control
      // event below leaves its notification empty.
      X_Cas_TSigEvent* sig = set_array(p.sigEvents, 1);
      sig[0].NewState = sau_Changed;
      set_text(sig[0].val_.event, st.sig);
      set(sig[0].val_.qual_timer, 40);
      set_text(sig[0].val_.next_state, st.next);
      set_text(sig[0].val_.cause, "");
      set_text(sig[0].val_.notf_to_cc_layer, "line_change");
      X_Cas_TCcEvent* cc = set_array(p.ccEvents, 1);
      cc[0].NewState = sau_Changed;
      set_text(cc[0].val_.event, st.cc);
      set_text(cc[0].val_.next_state, st.next);
      set_text(cc[0].val_.cause, "");
      set_text(cc[0].val_.notf_to_cc_layer, "");
      // The timer leads to IDLE whatever st.next holds, with cause timeout and a release
      // notification. Only the duration comes from the table.
      X_Cas_TStateTimer* tmr = set_array(p.stateTmr, 1);
      tmr[0].NewState = sau_Changed;
      set(tmr[0].val_.timeout_ms, st.timeout_ms);
      set_text(tmr[0].val_.next_state, "IDLE");
      set_text(tmr[0].val_.cause, "timeout");
      set_text(tmr[0].val_.notf_to_cc_layer, "release");
      ++k;
    }
    ++i;
  }
  return encode_owned(c, proc);
}

// In cas_usr, seize or setup leads from IDLE to SEIZED; there wink or release leads back, with a
// timer of 4000 ms. In cas_net the second state is WINK, with 200 ms. cas_protocols() refers to
// both machines by name.
std::string cas_fsms() {
  return fsm_list<X_Cas_TCasDefFsmList>(
      xdr_X_Cas_TCasDefFsmList,
      {{"cas_usr", {{"IDLE", "1001", "seize", "setup", "SEIZED", 0}, {"SEIZED", "0001", "wink", "release", "IDLE", 4000}}},
       {"cas_net", {{"IDLE", "1001", "seize", "setup", "WINK", 0}, {"WINK", "0001", "answer", "release", "IDLE", 200}}}});
}
std::string fxs_fsms() {
  return fsm_list<X_Cas_TFxsDefFsmList>(xdr_X_Cas_TFxsDefFsmList,
                                        {{"fxs_ls", {{"ONHOOK", "01", "offhook", "ring", "OFFHOOK", 0}}}});
}
std::string fxo_fsms() {
  return fsm_list<X_Cas_TFxoDefFsmList>(xdr_X_Cas_TFxoDefFsmList,
                                        {{"fxo_ls", {{"IDLE", "01", "ring", "seize", "RINGING", 6000}}}});
}

std::string pri_protocols() {
  return named_list<X_Isdn_TPriDefProtList>(
      xdr_X_Isdn_TPriDefProtList,
      {{"isdn_ni2", "NI2", "pri_default"}, {"isdn_dms100", "DMS100", "pri_default"},
       {"isdn_etsi", "ETSI", "pri_default"}, {"isdn_qsig", "QSIG", "pri_default"}},
      [](Isdn_TIsdnProtocol& r, const Named& n) {
        with_profile(r, n);
        // ETSI and QSIG are set to E1 media, NI2 and DMS100 to T1. A new protocol falls to T1
        // unless its name is added to this test.
        const bool e1 = std::string(n.name) == "isdn_etsi" || std::string(n.name) == "isdn_qsig";
        set(r.Media, e1 ? xIMEDIA_E1 : xIMEDIA_T1);
      });
}
std::string pri_profiles() {
  return named_list<X_Isdn_TPriDefPrfList>(xdr_X_Isdn_TPriDefPrfList, {{"pri_default", "PRI Default", ""}},
                                           plain<Isdn_TIsdnProfile>);
}
std::string bri_protocols() {
  return named_list<X_Isdn_TBriDefProtList>(xdr_X_Isdn_TBriDefProtList, {{"bri_etsi", "ETSI BRI", "bri_default"}},
                                            [](Isdn_TIsdnProtocol& r, const Named& n) {
                                              with_profile(r, n);
                                              set(r.Media, xIMEDIA_BRI);
                                            });
}
std::string bri_profiles() {
  return named_list<X_Isdn_TBriDefPrfList>(xdr_X_Isdn_TBriDefPrfList, {{"bri_default", "BRI Default", ""}},
                                           plain<Isdn_TIsdnProfile>);
}

std::string r2_protocols() {
  return named_list<X_MfR2_TMFR2DefProtList>(xdr_X_MfR2_TMFR2DefProtList,
                                             {{"r2_itu", "ITU", "r2_default"}, {"r2_brazil", "Brazil", "r2_default"}},
                                             [](MfR2_TR2Protocol& r, const Named& n) {
                                               with_profile(r, n);
                                               set_text(r.UsrFsm, "r2_usr");
                                               set_text(r.NetFsm, "r2_net");
                                               // This text must equal the Name that r2_dialers()
                                               // gives its dialer.
                                               set_text(r.DialerProtocol, "r2_dialer");
                                             });
}
// One changed action of an R2 event: the tone sent, the next state, the timers started and
// stopped and the notification; no further actions and no cause.
void r2_action(X_MfR2_TR2_Kdb_Event_Action& w, const char* tone, const char* next, const char* start,
               const char* stop, const char* notification) {
  // All eight texts are set even when empty, so the action carries every field of this list and
  // none is left absent.
  w.NewState = sau_Changed;
  MfR2_TR2_Kdb_Event_Action& a = w.val_;
  set_text(a.action1, "");
  set_text(a.action2, "");
  set_text(a.cause, "");
  set_text(a.tone2Send, tone);
  set_text(a.nextState, next);
  set_text(a.timer2Start, start);
  set_text(a.timer2Stop, stop);
  set_text(a.notification, notification);
}

// The dialer the protocols name: one state whose digit event either sends the next digit (the
// condition holds) or ends the dialling; a second state that only waits for the answer.
std::string r2_dialers() {
  auto c = carried<X_MfR2_TR2DefDialerList>();
  auto* rows = set_array(c.val_.List, 1);
  rows[0].NewState = sau_Changed;
  MfR2_TR2Dialer& d = rows[0].val_;
  set_text(d.Name, "r2_dialer");
  set_text(d.Display, "R2 Dialer");
  X_MfR2_TR2_Kdb_State* states = set_array(d.ptlStates, 2);
  const char* names[] = {"SEND_DIGITS", "WAIT_ANSWER"};
  // In SEND_DIGITS, event A1 with more_digits holding sends the next digit, stays in the state and
  // starts T1. Otherwise it sends end_of_digits, stops T1 and moves to WAIT_ANSWER, where B6 leads
  // to ANSWERED and notifies answer.
  for (int i = 0; i < 2; ++i) {
    states[i].NewState = sau_Changed;
    MfR2_TR2_Kdb_State& st = states[i].val_;
    set_text(st.state, names[i]);
    set_text(st.sendCat, "I");
    set_text(st.recvCat, i == 0 ? "A" : "B");
    X_MfR2_TR2_Kdb_Event_Data* ev = set_array(st.evData, 1);
    ev[0].NewState = sau_Changed;
    MfR2_TR2_Kdb_Event_Data& e = ev[0].val_;
    set_text(e.event, i == 0 ? "A1" : "B6");
    set_text(e.condition, i == 0 ? "more_digits" : "");
    if (i == 0) {
      r2_action(e.trueAction, "next_digit", "SEND_DIGITS", "T1", "", "");
      r2_action(e.falseAction, "end_of_digits", "WAIT_ANSWER", "", "T1", "");
    } else {
      r2_action(e.trueAction, "", "ANSWERED", "T1", "", "answer");
      // The second state has no alternative branch, so falseAction is marked as unchanged and none
      // of its texts is allocated.
      e.falseAction.NewState = sau_Same;
    }
  }
  return encode_owned(c, xdr_X_MfR2_TR2DefDialerList);
}
// The calling number and category are sent and asked for; four DID digits, up to ten of the
// calling number.
std::string r2_profiles() {
  return named_list<X_MfR2_TR2DefPrfList>(xdr_X_MfR2_TR2DefPrfList, {{"r2_default", "R2 Default", ""}},
                                          [](MfR2_TR2Profile& r, const Named&) {
                                            set(r.txSendClgNum, true);
                                            set(r.txClgCategory, 1);
                                            set(r.rxGetCat, true);
                                            set(r.rxGetClgNum, true);
                                            set(r.rxNumDidDigits, 4);
                                            set(r.rxNumClgDigits, 10);
                                            set(r.rxBlockCollect, false);
                                            set(r.rxT3timeout, 15000);
                                          });
}

// What the boards report of their circuits at first (logical numbers from 0): the enabled PCM
// circuit in sync with its ISDN link up, the other not configured; the two enabled BRI interfaces
// activated; every FXO and FXS port on hook. Tests change them through the same record.
void seed_circuit_states(Sim_System_Store& store) {
  // The record is zeroed first because the store decodes into it. If one is found, only its
  // existence matters: the decoded parts are released and the stored states stay as they are.
  PstnStatesToUi existing;
  std::memset(static_cast<void*>(&existing), 0, sizeof existing);
  if (store.record("pstn_states", xdr_PstnStatesToUi, &existing)) {
    XDR_Free(&existing, xdr_PstnStatesToUi);
    return;  // reported before
  }
  std::vector<PcmStateRecord> pcms(kLocalPcm);
  std::memset(static_cast<void*>(pcms.data()), 0, sizeof(PcmStateRecord) * pcms.size());
  for (int i = 0; i < kLocalPcm; ++i) {
    // State records number circuits from 0, while pcmNo in the configuration starts at 1, so state
    // 0 describes configured circuit 1.
    pcms[std::size_t(i)].pcmNo = i;
    pcms[std::size_t(i)].pcmStatus = i == 0 ? LS_OK : LS_NONE;
  }
  // There is a single ISDN record, for circuit 0, because only that circuit is enabled.
  IsdnStateRecord isdn;
  std::memset(static_cast<void*>(&isdn), 0, sizeof isdn);
  isdn.pcmNo = 0;
  isdn.isdnStatus = ISDN_DL_UP;
  std::vector<BriStateRecord> bris(kLocalBri);
  std::memset(static_cast<void*>(bris.data()), 0, sizeof(BriStateRecord) * bris.size());
  for (int i = 0; i < kLocalBri; ++i) {
    bris[std::size_t(i)].briNo = i;
    bris[std::size_t(i)].dlStatus = i < 2 ? ISDN_DL_UP : ISDN_DL_DOWN;
    bris[std::size_t(i)].l1Status = i < 2 ? LAYER1_ACTIVATED : LAYER1_NOT_CONFIGURED;
    // The two active interfaces get TEI 64 and 65; the inactive ones get -1.
    bris[std::size_t(i)].currentTei = i < 2 ? 64 + i : -1;
  }
  std::vector<AnalogCircuitStateRecord> fxo, fxs;
  for (int i = 0; i < kLocalFxo; ++i) fxo.push_back({i, ANALOG_STATUS_PORT_ONHOOK});
  for (int i = 0; i < kLocalFxs; ++i) fxs.push_back({i, ANALOG_STATUS_PORT_ONHOOK});
  PstnStatesToUi s;
  std::memset(static_cast<void*>(&s), 0, sizeof s);
  // s only borrows the vectors and the local isdn record, so it must not go through XDR_Free,
  // which would release memory the library did not allocate. The pointers are taken after the last
  // push_back, since a growing vector may move its elements.
  s.clusterPstnStates.pcmStates = {std::uint32_t(pcms.size()), pcms.data()};
  s.clusterPstnStates.isdnStates = {1, &isdn};
  s.clusterPstnStates.briStates = {std::uint32_t(bris.size()), bris.data()};
  s.clusterPstnStates.fxoStates = {std::uint32_t(fxo.size()), fxo.data()};
  s.clusterPstnStates.fxsStates = {std::uint32_t(fxs.size()), fxs.data()};
  store.set_record("pstn_states", xdr_PstnStatesToUi, &s);
}

}  // namespace

// Sets the board layout, then the configuration that matches it, then the circuit states. The
// board order, the circuit counts and the names shared between the tables have to agree across
// these steps.
void sim_seed_pstn(Sim_State& state, Sim_Config_Store& config, Sim_System_Store& store) {
  if (state.get(kSeededKey)) return;  // seeded before: the system keeps what was changed since
  t_pstn_system layout;
  std::memset(static_cast<void*>(&layout), 0, sizeof layout);
  layout.system_type = static_cast<t_system_type>(store.model()->system_type.load());
  // The count must cover exactly the slots filled below, 0 to 3; the rest of the layout stays
  // zero.
  layout.n_modules = 4;
  layout.modules[0] = PSTN_PCM_HERON;
  layout.modules[1] = PSTN_FXO_HERON;
  layout.modules[2] = PSTN_BRI_ST_HERON;
  layout.modules[3] = PSTN_FXS_HERON;
  sim_pstn_set_layout(store, layout);
  // Each encoder runs while the argument list is built, so replace receives finished strings and
  // no record outlives its own encoder.
  config.replace(Circuits_config_module, {{inst_Circuits_PCM, local_pcm()},
                                          {inst_Circuits_fxs, local_fxs()},
                                          {inst_Circuits_fxo, local_fxo()},
                                          {inst_Circuits_bri, local_bri()},
                                          {inst_Circuits_slave_pstn, slave_pstn()}});
  config.replace(VelmSlaves_config_module, {{inst_VelmSlaves_master, master()}});
  // Protocols, profiles and state machines go in together because they refer to each other by
  // name: cas_fxs() names both fxs_default and fxs_ls.
  config.replace(Cas_config_module, {{inst_Cas_FxsDefProtList, cas_fxs()},
                                     {inst_Cas_FxoDefProtList, cas_fxo()},
                                     {inst_Cas_CasDefProtList, cas_protocols()},
                                     {inst_Cas_CasDefPrfList, cas_profiles()},
                                     {inst_Cas_FxsDefPrfList, fxs_profiles()},
                                     {inst_Cas_FxoDefPrfList, fxo_profiles()},
                                     {inst_Cas_CasDefFsmList, cas_fsms()},
                                     {inst_Cas_FxsDefFsmList, fxs_fsms()},
                                     {inst_Cas_FxoDefFsmList, fxo_fsms()}});
  config.replace(Isdn_config_module, {{inst_Isdn_PriDefProtList, pri_protocols()},
                                      {inst_Isdn_PriDefPrfList, pri_profiles()},
                                      {inst_Isdn_BriDefProtList, bri_protocols()},
                                      {inst_Isdn_BriDefPrfList, bri_profiles()}});
  config.replace(MfR2_config_module, {{inst_MfR2_MFR2DefProtList, r2_protocols()},
                                      {inst_MfR2_R2DefDialerList, r2_dialers()},
                                      {inst_MfR2_R2DefPrfList, r2_profiles()}});
  seed_circuit_states(store);
  // The key is written last, so a run that ends early is repeated in full at the next call. The
  // repeat writes the layout and configuration again, while seed_circuit_states keeps any record
  // already stored.
  state.set(kSeededKey, "1");
}
