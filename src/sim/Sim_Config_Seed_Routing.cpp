// What a new simulated system's call routing and outbound campaigns start with: two codec
// profiles, one provider with a WAN pipe, a dial plan with internal, outside and emergency routes,
// the special dial plan's park and intercom entries, one default location, and one campaign with
// its call list and named results.
#include "KDB_CallRouting.h"
#include "KDB_Occ.h"
#include "sim/Sim_Config_Seed.h"
#include "sim/Sim_Config_Seed_Build.h"

namespace {

using namespace sim_seed;

// A zeroed value marked as carried (its fields absent until set).
template <class T>
T carried() {
  // The mark covers this one wrapper only. That is why the builders below set NewState again on
  // each nested record and array element before they fill it.
  T v = zeroed<T>();
  v.NewState = sau_Changed;
  return v;
}

// Shared by itsp(), which gives this id to the one provider, and route_to_provider(), which points
// routes at it. Both must use the same number, or the outside and emergency routes would name a
// provider that is not in the seeded list.
constexpr std::int32_t kProviderId = 1;

// ---- CallRouting ----

void route_to(X_CallRouting_TRoute& r, CallRouting_TRouteType type) {
  // The kind is assigned plainly, not through set(), so the mark on the route itself is what
  // carries it.
  r.NewState = sau_Changed;
  r.val_.type = type;
}

// Of the route kinds used in this file, xrtSipServer is the one that also needs a target id. The
// others are fully described by their type, so they go through route_to() alone.
void route_to_provider(X_CallRouting_TRoute& r) {
  route_to(r, xrtSipServer);
  set(r.val_.sip_server_id, kProviderId);
}

// Like the other builders, it fills a carried value through the pointers set_array() returns and
// hands back the encoded bytes. Its codec profile 1 is the "High quality" one of codec_profiles().
std::string itsp() {
  auto c = carried<X_CallRouting_TITSPConfig>();
  X_CallRouting_TITSP* p = set_array(c.val_.providers, 1);
  p[0].NewState = sau_Changed;
  CallRouting_TITSP& t = p[0].val_;
  set(t.itsp_id, kProviderId);
  set_text(t.name, "Telephone provider");
  set(t.active, true);
  set(t.itsp_type, xTSIP_EXTERNAL);
  set(t.itsp_sip_type, xist_ITSP);
  set(t.codec_profile_id, 1);
  set(t.video_quality, xVQ_NO);
  set(t.list_kind, xslkServers);
  set(t.connection_type, xctWAN);
  // The server array goes with the list kind xslkServers chosen above: one entry, an address and a
  // port.
  X_CallRouting_TSIPServer* s = set_array(t.servers, 1);
  s[0].NewState = sau_Changed;
  set_text(s[0].val_.address, "sip.provider.example");
  set(s[0].val_.port, 5060);
  // Registration is switched off but still carried, so a reader finds an explicit false and a
  // timeout of 3600 instead of an absent record.
  t.registration.NewState = sau_Changed;
  set(t.registration.val_.enable, false);
  set(t.registration.val_.timeout, 3600);
  set(t.sip_trasnport, xTSIP_UDP);
  set(t.calls_limit, 30);
  // A length of zero still sets the field: the list is present and empty, not absent.
  set_array(c.val_.realms, 0);
  return encode_owned(c, xdr_X_CallRouting_TITSPConfig);
}

// Profile ids are the row index plus one, so 1 is "High quality" and 2 is "Low bandwidth". itsp()
// and loc_codecs() refer to them by these numbers, so reordering the rows changes what those
// builders select. Only the first profile is read-only.
std::string codec_profiles() {
  auto c = carried<X_CallRouting_TCodecProfilesConfig>();
  X_CallRouting_TCodecProfile* p = set_array(c.val_.codec_profiles, 2);
  const char* names[] = {"High quality", "Low bandwidth"};
  // The first index is the profile and the second the place in its codec list. PCMU stands in both
  // rows, so the two profiles have one codec in common.
  const CallRouting_TCodecType codecs[2][2] = {{xCT_PCMU, xCT_PCMA}, {xCT_G729A, xCT_PCMU}};
  for (int i = 0; i < 2; ++i) {
    p[i].NewState = sau_Changed;
    set(p[i].val_.codec_profile_id, i + 1);
    set_text(p[i].val_.name, names[i]);
    set(p[i].val_.read_only, i == 0);
    // Each profile describes a single medium, marked as not secure, and the codec list hangs off
    // that medium, not off the profile.
    X_CallRouting_TMediumDescr* m = set_array(p[i].val_.media, 1);
    m[0].NewState = sau_Changed;
    set(m[0].val_.is_secure, false);
    X_CallRouting_TCodecType* k = set_array(m[0].val_.codecs, 2);
    for (int j = 0; j < 2; ++j) set(k[j], codecs[i][j]);
  }
  return encode_owned(c, xdr_X_CallRouting_TCodecProfilesConfig);
}

// max_id_used has to equal the highest pipe_id in the list, here 1. A second pipe would take id 2
// and raise the counter with it. The audio share equals the whole transmit limit of 1024, which
// leaves video at 0.
std::string ip_pipes() {
  auto c = carried<X_CallRouting_TIPPipeConfig>();
  set(c.val_.max_id_used, 1);
  X_CallRouting_TIPPipe* p = set_array(c.val_.pipes, 1);
  p[0].NewState = sau_Changed;
  set(p[0].val_.pipe_id, 1);
  set_text(p[0].val_.name, "WAN link");
  set(p[0].val_.total_bandwidth, 2048);
  set(p[0].val_.Tx_limit, 1024);
  set(p[0].val_.audio_bandwidth, 1024);
  set(p[0].val_.video_bandwidth, 0);
  return encode_owned(c, xdr_X_CallRouting_TIPPipeConfig);
}

// Each entry has one route, and both get the id i + 1. The two max ids at the end therefore have
// to follow the number of entries. For example, 911 has three digits, too few for "9XXXX@", so it
// reaches the third entry, while 95550100 fits the second.
std::string dial_plan() {
  auto c = carried<X_CallRouting_TDialPlan>();
  struct Entry {
    const char* name;
    const char* pattern;
    const char* transform;
    bool outside;
  };
  const Entry entries[] = {
      {"Extensions", "1XX", "~", false},
      {"Outside line", "9XXXX@", "DXXXX@", true},  // at least five digits: "911" stays reachable
      {"Emergency", "911", "~", true},
  };
  // The length 3, the loop bound and both max ids are written by hand, so a new row in the entries
  // table means changing all four.
  X_CallRouting_TDialPlanEntry* e = set_array(c.val_.plans, 3);
  for (int i = 0; i < 3; ++i) {
    e[i].NewState = sau_Changed;
    CallRouting_TDialPlanEntry& d = e[i].val_;
    set(d.dp_id, i + 1);
    // The source is the caller's side: these entries are for calls that start inside the system,
    // even where the route leads outside.
    route_to(d.source, xrtInternal);
    set_text(d.name, entries[i].name);
    set(d.enabled, true);
    set(d.CallRec, xRECORDING_NO_CHANGE);
    set_text(d.pattern, entries[i].pattern);
    X_CallRouting_TDialPlanRoute* r = set_array(d.routes, 1);
    r[0].NewState = sau_Changed;
    set(r[0].val_.dp_route_id, i + 1);
    set_text(r[0].val_.transform, entries[i].transform);
    // The flag picks the route: "Outside line" and "Emergency" go to the provider with its id,
    // "Extensions" stays internal and needs no id.
    if (entries[i].outside)
      route_to_provider(r[0].val_.route);
    else
      route_to(r[0].val_.route, xrtInternal);
    set(r[0].val_.restricted, false);
  }
  set(c.val_.max_route_id, 3);
  set(c.val_.max_dialplan_id, 3);
  return encode_owned(c, xdr_X_CallRouting_TDialPlan);
}

// The plan of the system's own servers as the administration program's start-up check keeps it:
// the park entry of a system with no park-server service (no extension), then the intercom entry,
// last. With no page server the intercom entry has no pattern either, so neither matches a number.
std::string special_dial_plan() {
  auto c = carried<X_CallRouting_TDialPlan>();
  struct Entry {
    const char* name;
    CallRouting_TRouteType type;
  };
  const Entry entries[] = {{"Park Server", xrtParkServer}, {"Intercom", xrtIntercom}};
  // Ids start at 1 again here, although dial_plan() uses 1 to 3. The two plans are stored as
  // separate instances and each carries its own max ids, here 2.
  X_CallRouting_TDialPlanEntry* e = set_array(c.val_.plans, 2);
  for (int i = 0; i < 2; ++i) {
    e[i].NewState = sau_Changed;
    CallRouting_TDialPlanEntry& d = e[i].val_;
    set(d.dp_id, i + 1);
    route_to(d.source, xrtUnknown);  // any caller, as the program makes such entries
    set_text(d.name, entries[i].name);
    set(d.enabled, true);
    set(d.CallRec, xRECORDING_NO_CHANGE);
    set_text(d.pattern, "");
    X_CallRouting_TDialPlanRoute* r = set_array(d.routes, 1);
    r[0].NewState = sau_Changed;
    set(r[0].val_.dp_route_id, i + 1);
    set_text(r[0].val_.transform, "");
    route_to(r[0].val_.route, entries[i].type);
    set(r[0].val_.restricted, false);
  }
  set(c.val_.max_route_id, 2);
  set(c.val_.max_dialplan_id, 2);
  return encode_owned(c, xdr_X_CallRouting_TDialPlan);
}

std::string outside() {
  auto c = carried<X_CallRouting_TOutsideDialPlan>();
  set(c.val_.use_DID_for_voice, true);
  set(c.val_.use_DID_for_fax, false);
  // A nested record needs its own mark before its fields are set, even when the rule it carries is
  // "none".
  c.val_.isdn_prefixing.NewState = sau_Changed;
  set(c.val_.isdn_prefixing.val_.rule, xiprNone);
  set(c.val_.isdn_cpn_send, xicsUserDID);
  c.val_.def_routing.NewState = sau_Changed;
  // The default sink is given by kind alone. No target id goes with xrtDefaultAA.
  route_to(c.val_.def_routing.val_.default_sink, xrtDefaultAA);
  return encode_owned(c, xdr_X_CallRouting_TOutsideDialPlan);
}

// One location, flagged as the default. The three max ids belong to three separate numberings
// (emergency routes, emergency phones and locations), each with a single member, so each is 1.
std::string locations() {
  auto c = carried<X_CallRouting_TLocations>();
  set(c.val_.max_em_route_id, 1);
  set(c.val_.max_em_phone_id, 1);
  set(c.val_.max_location_id, 1);
  X_CallRouting_TLocation* l = set_array(c.val_.locations, 1);
  l[0].NewState = sau_Changed;
  CallRouting_TLocation& loc = l[0].val_;
  set(loc.location_id, 1);
  set_text(loc.name, "Head office");
  set(loc.is_default, true);
  set_text(loc.timezone, "America/New_York");
  set(loc.connection_type, xctLAN);
  set(loc.bandwidth, 100000);
  set_text(loc.ANI, "+15550100");
  // Dialing 911 from this location maps to the real number 911 through the provider, the same
  // target the "Emergency" entry of dial_plan() uses. A change of emergency number has to be made
  // in both places.
  X_CallRouting_TEmergencyPhone* ph = set_array(loc.emergency_phones, 1);
  ph[0].NewState = sau_Changed;
  set(ph[0].val_.em_phone_id, 1);
  set_text(ph[0].val_.dialed_phone, "911");
  X_CallRouting_TEmergencyRoute* er = set_array(ph[0].val_.routes, 1);
  er[0].NewState = sau_Changed;
  set(er[0].val_.em_route_id, 1);
  set_text(er[0].val_.real_phone, "911");
  route_to_provider(er[0].val_.route);
  // First, last and mask length describe the same block and must agree: 24 fixed bits leave 8, so
  // the last address is the first plus 255. The literals do not fit a signed 32-bit value, so the
  // cast keeps the bits and the stored number is negative (0xC0A80100 becomes -1062731520).
  // Compare such addresses as unsigned.
  X_CallRouting_TIPRange* ip = set_array(loc.ip_ranges, 1);
  ip[0].NewState = sau_Changed;
  set(ip[0].val_.first, std::int32_t(0xC0A80100));  // 192.168.1.0/24
  set(ip[0].val_.last, std::int32_t(0xC0A801FF));
  set(ip[0].val_.nml, 24);
  return encode_owned(c, xdr_X_CallRouting_TLocations);
}

// The numbers are ids from codec_profiles(). Calls between locations get profile 2 and low video
// quality, calls within one get profile 1 and high quality.
std::string loc_codecs() {
  auto c = carried<X_CallRouting_TLocationCodecs>();
  set(c.val_.inter_codec_pr, 2);
  set(c.val_.intra_codec_pr, 1);
  set(c.val_.inter_video_quality, xVQ_LO);
  set(c.val_.intra_video_quality, xVQ_HI);
  // With no exceptions listed, the settings above hold for each pair of locations.
  set_array(c.val_.exceptions, 0);
  return encode_owned(c, xdr_X_CallRouting_TLocationCodecs);
}

// The policy asks for no codes, so the code list is empty. The length of 4 is still carried as a
// value for when codes are used.
std::string accounting() {
  auto c = carried<X_CallRouting_TAccounting>();
  set(c.val_.assign_restr, xacrMostRestrictive);
  set(c.val_.bind_restr, xbcrMostRestrictive);
  c.val_.acc_codes.NewState = sau_Changed;
  set(c.val_.acc_codes.val_.policy, xacpNoCodes);
  set(c.val_.acc_codes.val_.code_len, 4);
  set_array(c.val_.acc_codes.val_.codes, 0);
  set(c.val_.auth_promtp_type, xcptBeeps);
  set(c.val_.code_promtp_type, xcptBeeps);
  return encode_owned(c, xdr_X_CallRouting_TAccounting);
}

// The extension is text, so "0" here is the digit to dial and not an unset number.
std::string dial_misc() {
  auto c = carried<X_CallRouting_TMiscSettings>();
  set_text(c.val_.vm_on_zero_ext, "0");
  return encode_owned(c, xdr_X_CallRouting_TMiscSettings);
}

// ---- Occ ----

std::string call_results() {
  auto c = carried<X_Occ_TCallResultVector>();
  // Each result id is paired with its display name, so the order of rows does not matter to a
  // lookup by id. campaigns() uses xcallres_busy from this list in its redial rule.
  const std::pair<Occ_ECallResult, const char*> named[] = {
      {xcallres_answered, "Answered"}, {xcallres_busy, "Busy"}, {xcallres_noanswer, "No answer"}};
  X_Occ_TCallResult* r = set_array(c.val_.results, 3);
  for (int i = 0; i < 3; ++i) {
    r[i].NewState = sau_Changed;
    set(r[i].val_.id, named[i].first);
    set_text(r[i].val_.name, named[i].second);
  }
  return encode_owned(c, xdr_X_Occ_TCallResultVector);
}

// The id {0, 1} is what campaigns() puts in calllist_id. Change one and the campaign loses its
// list.
std::string call_lists() {
  auto c = carried<X_Occ_TCallListVector>();
  X_Occ_TCallList* l = set_array(c.val_.lists, 1);
  l[0].NewState = sau_Changed;
  set(l[0].val_.id, DB_ID{0, 1});
  X_Occ_TCustomField* f = set_array(l[0].val_.cf, 1);
  f[0].NewState = sau_Changed;
  set(f[0].val_.id, 1);
  set_text(f[0].val_.name, "Customer name");
  set(f[0].val_.type, 0);
  set_text(f[0].val_.def_value, "");
  return encode_owned(c, xdr_X_Occ_TCallListVector);
}

// One campaign tied to the rest of the seed by plain values: the call list id {0, 1}, the result
// xcallres_busy and the dial prefix.
std::string campaigns() {
  auto c = carried<X_Occ_TCampaignVector>();
  X_Occ_TCampaign* k = set_array(c.val_.campaigns, 1);
  k[0].NewState = sau_Changed;
  Occ_TCampaign& m = k[0].val_;
  set(m.sys_service_id, DB_ID{0, 300});
  set_text(m.description, "Customer survey");
  set_text(m.numericID, "1");
  set(m.autoDestroyAfterMins, 0);
  set(m.maxSimultCalls, 4);
  set(m.calllist_id, DB_ID{0, 1});
  // The prefix makes campaign calls match the "Outside line" pattern of dial_plan(): a contact
  // number 5550100 is dialed as 95550100.
  set_text(m.dialPrefix, "9");
  set_text(m.defaultImportSchemaName, "");
  set_text(m.defaultExportSchemaName, "");
  set(m.enqueuedThresholdMins, 60);
  // Finished records are kept for a week, and at most 10000 of them.
  Occ_TRecAutoRemoveOlderThan& older = changed(m.autoRemoveOlderThan);
  set(older.enabled, true);
  set(older.olderThanMins, 7 * 24 * 60);
  Occ_TRecAutoRemoveCountExceeds& count = changed(m.autoRemoveOnCount);
  set(count.enabled, false);
  set(count.whenCountReached, 10000);
  set(count.removeDownToCount, 5000);
  // The start, 21 * 60 = 1260, is greater than the end, 8 * 60 = 480, so the period wraps. Minute
  // 1380 (23:00) and minute 120 (02:00) lie inside it, minute 720 (noon) does not. A test that
  // expects begin to be below end would find no silent time at all.
  m.silentTime.NewState = sau_Changed;
  set(m.silentTime.val_.enabled, true);
  set(m.silentTime.val_.beginMinsFromMidnight, 21 * 60);
  set(m.silentTime.val_.endMinsFromMidnight, 8 * 60);  // across midnight
  // The marks go level by level: callProcessing, then onAnswered or onNotAnswered, then the array
  // element. Setting a leaf does not mark the records around it.
  m.callProcessing.NewState = sau_Changed;
  m.callProcessing.val_.onAnswered.NewState = sau_Changed;
  set(m.callProcessing.val_.onAnswered.val_.scriptLocation, 51);  // no script
  set_text(m.callProcessing.val_.onAnswered.val_.scriptName, "");
  set(m.callProcessing.val_.onAnswered.val_.language, 0);
  m.callProcessing.val_.onNotAnswered.NewState = sau_Changed;
  set(m.callProcessing.val_.onNotAnswered.val_.maxRedialCount, 3);
  // Busy is the one result with a rule here: redial after 15 minutes, within the limit of 3
  // redials set above. A result without a rule, such as no answer, has no entry in this list.
  X_Occ_TOnCallResult* o = set_array(m.callProcessing.val_.onNotAnswered.val_.onCallResult, 1);
  o[0].NewState = sau_Changed;
  set(o[0].val_.callResult, xcallres_busy);
  set(o[0].val_.action, xcresa_redial);
  set(o[0].val_.redialAfterMins, 15);
  set(o[0].val_.altAction, xcresalt_afterprevnumber);
  // Contacts are imported and results exported by hand: both automations off.
  Occ_TAutoImport& in = changed(m.autoImport);
  set(in.enabled, false);
  set(in.pollingPeriodSec, 300);
  set_text(in.schema, "");
  set(in.via, ximpprot_ftp);
  set_text(in.url, "");
  set(in.from, ximpsrc_csv);
  // The pattern, the skipped extension and the rename extension work together. A file renamed with
  // ".done" after its upload is passed over at the next poll, so the two extensions must stay
  // equal.
  set_text(in.filePattern, "*.csv");
  set_text(in.skipExt, ".done");
  set(in.actionAfterUpload, xaiaua_rename);
  set_text(in.renameAfterUploadExt, ".done");
  set(in.receipt, false);
  set_text(in.receiptFile, "");
  Occ_TAutoExportOnProcessingFinish& out = changed(m.autoExportProcFinish);
  set(out.enabled, false);
  set(out.exportTo, xexpdest_csv);
  set_text(out.exportPath, "");
  set(out.exportVia, xexpprot_ftp);
  set_text(out.exportSchema, "");
  // No import or export has run yet, so both histories are carried as empty lists.
  set_array(m.imports, 0);
  set_array(m.exports, 0);
  return encode_owned(c, xdr_X_Occ_TCampaignVector);
}

}  // namespace

// Maps each config instance to the function that builds its bytes. Only function pointers are
// stored, so nothing is encoded until a caller invokes one. The map is a local static, made at the
// first call, and the returned reference stays valid until the program ends.
const Sim_Config_Table_Seeds& sim_callrouting_seeds() {
  static const Sim_Config_Table_Seeds seeds = {
      {inst_CallRouting_itsp, &itsp},
      {inst_CallRouting_codec_profiles, &codec_profiles},
      {inst_CallRouting_ip_pipes, &ip_pipes},
      {inst_CallRouting_dial_plan, &dial_plan},
      {inst_CallRouting_outside, &outside},
      {inst_CallRouting_locations, &locations},
      {inst_CallRouting_loc_codecs, &loc_codecs},
      {inst_CallRouting_accounting, &accounting},
      {inst_CallRouting_dial_misc, &dial_misc},
      {inst_CallRouting_special_dial_plan, &special_dial_plan},
  };
  return seeds;
}

// Same scheme for the campaign module. The three builders refer to each other only by literal ids,
// so they can run in any order.
const Sim_Config_Table_Seeds& sim_occ_seeds() {
  static const Sim_Config_Table_Seeds seeds = {
      {inst_Occ_CallResults, &call_results},
      {inst_Occ_CallLists, &call_lists},
      {inst_Occ_Campaigns, &campaigns},
  };
  return seeds;
}
