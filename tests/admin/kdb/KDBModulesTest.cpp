// The generated module mirrors against velmsim (127.0.136.1): every module loads, a failed commit
// leaves mirror and system as they were, and another administrator's change reloads exactly the
// variables it names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

// Qt first; its keyword macros are then put aside for the record headers.
#include "kdb/KDBUtils.h"
#pragma push_macro("slots")
#undef slots

#include "../../uilib/AdminLoginSupport.h"
#include "ConfigTables.h"
#include "ConfigTestSupport.h"
#include "ConfigTransactions.h"
#include "sim/Sim_Config_Store.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "uilib/VelmUILibA.h"

#include "KDBMirror_Acd.h"
#include "KDBMirror_CallRouting.h"
#include "KDBMirror_Cas.h"
#include "KDBMirror_Circuits.h"
#include "KDBMirror_ConfServerSettings.h"
#include "KDBMirror_Isdn.h"
#include "KDBMirror_MfR2.h"
#include "KDBMirror_Network.h"
#include "KDBMirror_Occ.h"
#include "KDBMirror_SPMDb.h"
#include "KDBMirror_Settings.h"
#include "KDBMirror_SipProfiles.h"
#include "KDBMirror_VelmSlaves.h"
#include "KDBMirror_Webchat.h"
#include "IPC_DBDataKind.h"
#include "kdb/KDBChangeDispatch.h"
#include "kdb/VelmGroups.h"
#include "ConfigurationModules.h"

using namespace KDB_VelmGroups;

#pragma pop_macro("slots")

#include "DescribedWords.h"
#include "KDBModuleOps.h"

namespace {

// The environment hands this one string both to the simulated system, as its administrator
// password, and to the connection that logs in, so the two agree whatever the text is. The
// environment keeps only the pointer, so the string has to live as long as the program, as a
// literal does.
constexpr const char* kPassword = "Mirror-Test-Pw1";

// An alias for the environment's vector, not a copy. The notifier only appends to it, so messages
// of earlier tests are still there when a test begins; a test that judges messages clears it right
// before the refresh it watches.
std::vector<std::uint32_t>& g_notified = KDB_SimEnvironment::notified;
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new KDB_SimEnvironment(136, kPassword, true));

// Builds the table the module loops walk. Each name must match the module text of the system's
// table list character for character: table_of compares the two with strcmp and returns null
// otherwise, which the loading tests report as a failure. Building an entry creates no module,
// since the entry holds functions and the singleton is asked for when one of them is called.
std::vector<Module_Ops> all_modules() {
  // The argument-list type is deduced from the dispose function, so an entry names only its module
  // class. Class and dispose function must come from the same module, because as_sent fills that
  // module's argument type and releases it with this function. VelmGroups is listed through
  // TVelmGroupsModule, the class the other tests here use too, rather than a TGeneratedModule.
  return {ops_of<KDB_Acd::TGeneratedModule>("Acd", &KDB_Acd::DisposeArglist),
          ops_of<KDB_CallRouting::TGeneratedModule>("CallRouting", &KDB_CallRouting::DisposeArglist),
          ops_of<KDB_Cas::TGeneratedModule>("Cas", &KDB_Cas::DisposeArglist),
          ops_of<KDB_Circuits::TGeneratedModule>("Circuits", &KDB_Circuits::DisposeArglist),
          ops_of<KDB_ConfServerSettings::TGeneratedModule>("ConfServerSettings", &KDB_ConfServerSettings::DisposeArglist),
          ops_of<KDB_Isdn::TGeneratedModule>("Isdn", &KDB_Isdn::DisposeArglist),
          ops_of<KDB_MfR2::TGeneratedModule>("MfR2", &KDB_MfR2::DisposeArglist),
          ops_of<TVelmGroupsModule>("VelmGroups", &KDB_VelmGroups::DisposeArglist),
          ops_of<KDB_VelmSlaves::TGeneratedModule>("VelmSlaves", &KDB_VelmSlaves::DisposeArglist),
          ops_of<KDB_Network::TGeneratedModule>("Network", &KDB_Network::DisposeArglist),
          ops_of<KDB_Occ::TGeneratedModule>("Occ", &KDB_Occ::DisposeArglist),
          ops_of<KDB_Settings::TGeneratedModule>("Settings", &KDB_Settings::DisposeArglist),
          ops_of<KDB_SipProfiles::TGeneratedModule>("SipProfiles", &KDB_SipProfiles::DisposeArglist),
          ops_of<KDB_SPMDb::TGeneratedModule>("SPMDb", &KDB_SPMDb::DisposeArglist),
          ops_of<KDB_Webchat::TGeneratedModule>("Webchat", &KDB_Webchat::DisposeArglist)};
}

// What velmsim's seeds hold, written out again here member by member (not read back through the
// classes under test): a field that the mirror reads into the wrong member and writes back from
// it, or that the records carry in the wrong place both ways, fails here though every round trip
// and every comparison through the same class passes.
std::string txt(const QString& s) { return s.toStdString(); }

// A number, flag or enumeration of a mirror member against the seeds' own value.
struct Num {
  // The member's path inside its record, such as "receiver.Port". It appears only in the failure
  // message, behind the record's name.
  const char* what;
  // Both sides are widened to 64 bits, so flags, signed and unsigned 32-bit numbers and cast
  // enumerators share one comparison without a sign change. The braces at the call sites refuse
  // narrowing, so an unsigned 64-bit member would need an explicit cast there.
  std::int64_t got, want;
};
// Uses EXPECT, so one wrong member does not hide the others of the record. A wrong DSCP in the rtp
// record is reported as "rtp.DSCP" with both numbers, which is the only link back to the member,
// because the comparison itself always happens on this one line.
void expect_nums(const char* record, std::initializer_list<Num> nums) {
  for (const Num& n : nums) EXPECT_EQ(n.got, n.want) << record << "." << n.what;
}
struct Text {
  const char* what;
  // Held by value: QString shares its data, so filling the list copies no characters, and a
  // temporary returned by an expression stays alive until the list has been compared.
  QString got;
  const char* want;
};
// The text counterpart of expect_nums. The member is converted to UTF-8 and compared with the
// literal, so an expected text outside ASCII would have to be written in UTF-8. An empty literal
// expects an empty text; a null pointer is not allowed as the expected side.
void expect_texts(const char* record, std::initializer_list<Text> texts) {
  for (const Text& t : texts) EXPECT_EQ(t.got.toStdString(), t.want) << record << "." << t.what;
}
// The value of an enumerator as the records' described table gives it.
std::int64_t en(const char* name) {
  // The names come from the described layouts and not from the mirror's own enumerations. An
  // enumerator numbered wrongly in the mirror's class therefore differs from the value found here
  // instead of agreeing with itself.
  const auto& e = described_words::Layouts::get().enumerators;
  const auto it = e.find(name);
  if (it == e.end()) {
    // A misspelt name is reported as its own failure. The -1 returned afterwards lets the caller
    // finish its list, where the member will normally show up as a second mismatch.
    ADD_FAILURE() << "no described enumerator " << name;
    return -1;
  }
  // A name leads to a sequence of values in the table, and the first one is taken.
  return it->second.front();
}
template <class E>
std::int64_t n(E v) {
  // The explicit cast is needed because a scoped enumeration does not convert to an integer by
  // itself. It brings a mirror member to the same type that en returns, so that the two can stand
  // side by side in one Num.
  return static_cast<std::int64_t>(v);
}

// Every table of Settings, member by member, as its seed wrote it.
void expect_seeded_settings() {
  // An ASSERT in here leaves only this function. The caller goes on with the ACD and catalogue
  // checks, but the Settings tables after the failed line stay unchecked, so a short list of
  // failures does not mean that the rest matched.
  SCOPED_TRACE("Settings tables");
  auto& m = TSingleton::Instance<KDB_Settings::TGeneratedModule>();
  auto* sip = m.sip();
  // Covers the SIP members that are flags, enumerations or lists. The ports, timers and lengths of
  // the same record, and the heartbeat's interval and enabled flag, are compared in
  // expect_seeded_values, so a member added to the record belongs in one of the two places.
  expect_nums("sip", {{"AuthUnmanagedDev", sip->AuthUnmanagedDev, true},
                      {"AuthManagedDev", sip->AuthManagedDev, true},
                      {"BlockType", n(sip->BlockType), en("xsbtIP")},
                      {"AttackDetectionSens", n(sip->AttackDetectionSens), en("xsadsMedium")},
                      {"UntrustedNetworkPolicy", n(sip->UntrustedNetworkPolicy), en("xuapAuthenticate")},
                      {"heartbeat.code_blue", n(sip->velmwren->heartbeat->code_blue), en("xcbNoNewCalls")},
                      {"proxy_gates", sip->velmwren->proxy_gates->Count(), 0}});
  auto* sl = m.syslog();
  expect_nums("syslog", {{"receiver.IP", sl->receiver->IP, 0},
                         {"receiver.Port", sl->receiver->Port, 514},
                         {"receiver.Facility", sl->receiver->Facility, 0},
                         {"receiver.Send_Level", sl->receiver->Send_Level, 6},
                         {"LED.Display_LevelLED", sl->LED->Display_LevelLED, 3},
                         {"LED.RedIF_LED", sl->LED->RedIF_LED, 5},
                         {"LED.ReportedSec_LED", sl->LED->ReportedSec_LED, 60},
                         {"summary.SummarizeRepeated", sl->summary->SummarizeRepeated, true},
                         {"summary.SummarizationPeriod", sl->summary->SummarizationPeriod, 60},
                         {"export_schedule.NewLogCreatePeriod", n(sl->export_schedule->NewLogCreatePeriod), en("xcpDaily")},
                         {"export_schedule.AutoDeleteOldLog", sl->export_schedule->AutoDeleteOldLog, 30},
                         {"local_time", sl->local_time, false}});
  auto* gui = m.syslog_gui();
  expect_nums("syslog_gui", {{"PopupSeverity", gui->PopupSeverity, 2},
                             {"SkipLMS", gui->SkipLMS, false},
                             {"MinSeverity", gui->MinSeverity, 7},
                             {"ForegroundColors", gui->ForegroundColors->Count(), 8},
                             {"BackgroundColors", gui->BackgroundColors->Count(), 8}});
  // Written as 0xRRGGBB-style hexadecimal numbers in the same order as the colour lists in
  // seeded_tables. A change of the seeds has to be made in both places, because this copy checks
  // the mirror and the other checks the stored bytes.
  const std::int64_t fg[8] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0x0000C0, 0x004080, 0x000000, 0x000000, 0x808080};
  const std::int64_t bg[8] = {0x0000FF, 0x0000C0, 0x000080, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  // The counts above were only expected, not asserted, so the loop also stops at the shorter of
  // the two lists. If one list arrived with 6 entries, the count failure is reported and indexes 0
  // to 5 are compared without reading past its end.
  for (int i = 0; i < 8 && i < gui->ForegroundColors->Count() && i < gui->BackgroundColors->Count(); ++i) {
    EXPECT_EQ((*gui->ForegroundColors)[i], fg[i]) << "foreground " << i;
    EXPECT_EQ((*gui->BackgroundColors)[i], bg[i]) << "background " << i;
  }
  auto* ca = m.company_addr();
  expect_texts("company_addr", {{"CompanyName", ca->CompanyName, "Example Company"},
                                {"DomainName", ca->DomainName, "example.com"},
                                {"Country", ca->Country, "United States"},
                                {"State_Province", ca->State_Province, "MA"},
                                {"City", ca->City, "Springfield"},
                                {"MainPhoneNum", ca->MainPhoneNum, "+15550100"}});
  auto* lo = m.local_settings();
  expect_nums("local_settings", {{"def_codec", n(lo->def_codec), en("xdcMuLaw")},
                                 {"CountryCode", lo->CountryCode, 1},
                                 {"CountryKey", lo->CountryKey, 1},
                                 {"Language", lo->Language, 0},
                                 {"UserCountryCode", lo->UserCountryCode, 1}});
  expect_nums("tftp", {{"internal_server", m.tftp()->internal_server, true}});
  // The nested transfer record is seeded with four empty texts. They are compared one by one all
  // the same, since a neighbour's value read into one of them by mistake would show up here as a
  // text that is not empty.
  auto* ftp = m.tftp()->external_ftp;
  expect_texts("tftp.external_ftp", {{"address", ftp->address, ""}, {"login", ftp->login, ""},
                                     {"password", ftp->password, ""}, {"dir", ftp->dir, ""}});
  auto* rtp = m.rtp();
  expect_nums("rtp", {{"first_port", rtp->first_port, 16384},
                      {"autosend", rtp->autosend, true},
                      {"jitter_size", rtp->jitter_size, 60},
                      {"payload_type", rtp->payload_type, 0},
                      {"L3_QoS", rtp->L3_QoS, true},
                      {"DSCP", rtp->DSCP, 46},
                      {"L3_QoS_Video", rtp->L3_QoS_Video, true},
                      {"DSCP_Video", rtp->DSCP_Video, 34},
                      {"DTMF_4_RTP", n(rtp->DTMF_4_RTP), en("xdtmf_RFC_2833")},
                      {"Payload_4_RTP", rtp->Payload_4_RTP, 101}});
  auto* oo = m.old_outside();
  expect_nums("old_outside", {{"use_DID_for_voice", oo->use_DID_for_voice, true},
                              {"use_DID_for_fax", oo->use_DID_for_fax, false},
                              {"CallerIDtype", oo->CallerIDtype, 0},
                              {"UnrecognizedDIDsink", oo->UnrecognizedDIDsink, 0},
                              {"isdn_cpn_mode", n(oo->isdn_cpn_mode), en("xcpnm_None")}});
  auto* to = m.timeouts();
  expect_nums("timeouts", {{"parking", to->parking, 120},
                           {"no_answer", to->no_answer, 20},
                           {"no_answer_no_vm", to->no_answer_no_vm, 60},
                           {"third_party_ringing", to->third_party_ringing, 30},
                           {"hold.enabled", to->hold->enabled, false},
                           {"hold.alert_period", to->hold->alert_period, 30},
                           {"hold.count", to->hold->count, 3},
                           {"hold.timeout", to->hold->timeout, 300},
                           {"automatic_ringing", to->automatic_ringing, 30},
                           {"page_connect", to->page_connect, 10}});
  auto* mi = m.misc();
  expect_nums("misc", {{"phone_update_staggering", mi->phone_update_staggering, 30},
                       {"call_rec.tone_at_start", mi->call_rec->tone_at_start, true},
                       {"call_rec.tone_every_time", mi->call_rec->tone_every_time, false},
                       {"call_rec.tone_repeat_period", mi->call_rec->tone_repeat_period, 15},
                       {"audio_set.music_src", n(mi->audio_set->music_src), en("xmoh_uploaded_wav")},
                       {"audio_output.page_3_5", mi->audio_set->audio_output->page_3_5, false},
                       {"audio_output.audio_scr", n(mi->audio_set->audio_output->audio_scr), en("xaos_quiet")},
                       {"play_lists", mi->audio_set->play_lists->Count(), 1},
                       {"tts_realtime.servers", mi->tts_realtime->servers->Count(), 0},
                       {"shutdown_on_power_loss", mi->shutdown_on_power_loss, true},
                       {"ForwardCLIpolicy", n(mi->ForwardCLIpolicy), en("xfcpMainNumber")},
                       {"presence_in_display", mi->presence_in_display, true},
                       {"mobile_in_display", mi->mobile_in_display, false}});
  // The number of play lists was only expected above, so this guard keeps the index below inside
  // the list. With any other count the nested part is skipped and the count failure alone is
  // reported.
  if (mi->audio_set->play_lists->Count() == 1) {
    auto* pl = (*mi->audio_set->play_lists)[0];
    EXPECT_EQ(txt(pl->name), "Default");
    ASSERT_EQ(pl->files->Count(), 1);
    EXPECT_EQ(txt((*pl->files)[0]->name), "default_moh.wav");
  }
  auto* ar = m.archive();
  // Asserted, because the loop below indexes seven entries without looking at the count again. The
  // entries are seeded alike, so a failure in the loop does not say which of the seven was wrong.
  ASSERT_EQ(ar->objects->Count(), 7);
  for (int i = 0; i < 7; ++i)
    expect_nums("archive.objects", {{"enabled", (*ar->objects)[i]->enabled, false},
                                    {"limit", (*ar->objects)[i]->limit, 1000},
                                    {"err_action", n((*ar->objects)[i]->err_action), en("xaeaStopArchiving")}});
  auto* vn = m.vmnotification();
  // The attachment limit is written as a product: 10 * 1024 * 1024 is 10485760, the number that
  // seeded_tables gives for the same member. The two spellings have to stay equal, as they
  // describe one seed.
  expect_nums("vmnotification", {{"enabled", vn->enabled, false},
                                 {"email.require_auth", vn->email->require_auth, false},
                                 {"email.max_attach_size", vn->email->max_attach_size, 10 * 1024 * 1024},
                                 {"email.smtp_port", vn->email->smtp_port, 587},
                                 {"email.protocol", n(vn->email->protocol), en("xprot_SMTP_STARTTLS")}});
  expect_texts("vmnotification", {{"email.system_email_address", vn->email->system_email_address, "voicemail@example.com"},
                                  {"email.code_page", vn->email->code_page, "UTF-8"},
                                  {"email.smtp_server", vn->email->smtp_server, "mail.example.com"}});
  auto* fx = m.fax();
  expect_nums("fax", {{"number_of_retries", fx->number_of_retries, 3},
                      {"interval_between_retries", fx->interval_between_retries, 300},
                      {"fax_file_format", n(fx->fax_file_format), en("xfff_pdf")}});
  expect_texts("fax", {{"company_name", fx->company_name, "Example Company"}, {"company_fax", fx->company_fax, "+15550199"}});
  auto* ex = m.exchange();
  expect_nums("exchange", {{"host", ex->host, 0},
                           {"save_login_info", ex->save_login_info, false},
                           {"port", ex->port, 443},
                           {"enabled", ex->enabled, false}});
  auto* em = m.emps();
  expect_nums("emps", {{"enabled", em->enabled, false},
                       {"connection.port", em->connection->port, 5222},
                       {"connection.use_ssl", em->connection->use_ssl, true},
                       {"connection.use_address", em->connection->use_address, false},
                       {"limits.connect_pause", em->limits->connect_pause, 5},
                       {"limits.speed", em->limits->speed, 10},
                       {"limits.timeout", em->limits->timeout, 30}});
  auto* gp = m.group_pickup();
  expect_nums("group_pickup", {{"reserved_for_pickup", gp->reserved_for_pickup, 0},
                               {"call_park_range", n(gp->call_park_range), en("xcprSingleDigit")},
                               {"assignment", n(gp->assignment), en("xpaUseLowest")},
                               {"range.low", gp->range->low, 0},
                               {"range.hi", gp->range->hi, 9}});
  auto* px = m.proxy();
  expect_nums("proxy", {{"velm_proxy.enabled", px->velm_proxy->enabled, false},
                        {"velm_support_port", px->velm_support_port, 8443},
                        {"ui_use_velm_proxy", px->ui_use_velm_proxy, false},
                        {"ui_proxy.enabled", px->ui_proxy->enabled, false}});
  expect_nums("fax_cover", {{"logo_type", n(m.fax_cover()->logo_type), en("xfclNone")}});
  expect_texts("fax_cover", {{"company_addr", m.fax_cover()->company_addr, "Example Company, 1 Main Street, Springfield"}});
  auto* cr = m.cdr()->receiver;
  expect_nums("cdr", {{"receiver.enabled", cr->enabled, false},
                      {"endpoint.port", cr->endpoint->port, 9000},
                      {"maxQueueSize", cr->maxQueueSize, 1000},
                      {"maxResendQueueSize", cr->maxResendQueueSize, 1000},
                      {"resendInterval", cr->resendInterval, 60},
                      {"connectRetryInterval", cr->connectRetryInterval, 30},
                      {"connectTimeout", cr->connectTimeout, 10},
                      {"sendTimeout", cr->sendTimeout, 10},
                      {"syslogMsgInterval", cr->syslogMsgInterval, 300},
                      {"truncationSettings.behaviour", n(m.cdr()->truncationSettings->behaviour), en("xcdrtbBySize")},
                      {"truncationSettings.value", m.cdr()->truncationSettings->value, 100000}});
  // The end-of-record text is a real carriage return and line feed here. In seeded_tables the same
  // value is written with doubled backslashes, because there it is part of a text that is itself
  // parsed before it becomes bytes.
  expect_texts("cdr", {{"endpoint.host", cr->endpoint->host, ""},
                       {"format.beginOfRecord", cr->format->beginOfRecord, ""},
                       {"format.endOfRecord", cr->format->endOfRecord, "\r\n"}});
  ASSERT_EQ(m.csta_accounts()->account->Count(), 1);
  auto* ac = (*m.csta_accounts()->account)[0];
  expect_texts("csta_accounts", {{"name", ac->name, "crm-connector"},
                                 {"call_restriction_profile_name", ac->call_restriction_profile_name, "Default"}});
  expect_nums("csta_accounts", {{"unrestricted_access", ac->unrestricted_access, false},
                                {"automatic_call_recording", ac->automatic_call_recording, false},
                                {"on_demand_recording", ac->on_demand_recording, true},
                                {"on_demand_3rd_party", ac->on_demand_3rd_party, false}});
  expect_nums("vmescalation", {{"max_simult_calls", m.vmescalation()->max_simult_calls, 2}});
  expect_texts("vmescalation", {{"caller_ID", m.vmescalation()->caller_ID, "Voice mail"}});
  auto* ld = m.ldap_client();
  expect_nums("ldap_client", {{"sync.enabled", ld->sync->enabled, false},
                              {"auth.enabled", ld->auth->enabled, false},
                              {"auth.srv", ld->auth->srv->Count(), 0}});
  // The first candidate and the first contract are indexed without a count check. That holds
  // because expect_seeded_values, the only caller, asserts two candidates and one contract before
  // it calls this function, and a failed ASSERT there returns before the call. Called from
  // elsewhere, this function would need those checks itself.
  expect_texts("ldap_client", {{"id_fld_candidate[0]", (*ld->sync->id_fld_candidate)[0]->name, "objectGUID"},
                               {"contracts[0].cred.passwd", (*ld->sync->contracts)[0]->cred->passwd, ""},
                               {"sync.search_filter", ld->sync->search_filter, ""},
                               {"auth.search_base", ld->auth->search_base, ""},
                               {"auth.default_domain", ld->auth->default_domain, ""},
                               {"auth.search_filter", ld->auth->search_filter, ""},
                               {"auth.cred.name", ld->auth->cred->name, ""},
                               {"auth.cred.passwd", ld->auth->cred->passwd, ""}});
  auto* ups = m.apcupsd();
  expect_nums("apcupsd", {{"onBatteryDelaySeconds", ups->onBatteryDelaySeconds, 60},
                          {"onBatteryLevelPercent", ups->onBatteryLevelPercent, 20},
                          {"onRemainingMinutes", ups->onRemainingMinutes, 5},
                          {"onTimeoutSeconds", ups->onTimeoutSeconds, 600}});
  // Five entries, each zero. The count is asserted because the loop below indexes by number, and
  // the entry's index is part of the message since the five expected values are equal.
  ASSERT_EQ(m.cluster()->members->Count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ((*m.cluster()->members)[i], 0u) << "cluster member " << i;
}

// Compares one call-handling action in full. The defaults describe the plain case: no destination,
// greeting 0, no disconnect, so a call names only what differs, as the logged-out action does with
// greeting 1 and a disconnect. The text builder act further down has the same defaults and has to
// keep them, because both describe the same seeds.
void expect_action(const std::string& where, const KDB_Acd::TCommonCHAction* a, const char* kind,
                   const char* destination = "", int greeting = 0, bool disconnect = false) {
  expect_nums(where.c_str(), {{"action", n(a->action), en(kind)},
                              {"vm_greeting", a->vm_greeting, greeting},
                              {"disconnect_after_greeting", a->disconnect_after_greeting, disconnect}});
  expect_texts(where.c_str(), {{"forward_dest", a->forward_dest, destination}});
}

// Every member of the seeded ACD groups and template, and of the campaign, its call list and
// its call results.
void expect_seeded_acd_and_occ() {
  SCOPED_TRACE("Acd and Occ members");
  auto* c = TSingleton::Instance<KDB_Acd::TGeneratedModule>().acd_groups();
  // The templates are asserted to be one and the groups further down to be two, since both are
  // indexed directly. Either failure ends this function, and with it the checks of the campaign
  // and its call list.
  ASSERT_EQ(c->templates->Count(), 1);
  auto* t = (*c->templates)[0];
  expect_nums("template", {{"id", t->id, 1},
                           {"version", t->version, 1},
                           {"open_window", t->open_window, true},
                           {"template_type", n(t->template_type), en("xttHTML")}});
  expect_texts("template", {{"desc", t->desc, "The caller's name and account"}, {"path", t->path, ""}});
  ASSERT_EQ(t->test_values->Count(), 2);
  expect_texts("test_values", {{"[0].key", (*t->test_values)[0]->key, "Name"},
                               {"[0].value", (*t->test_values)[0]->value, "Jane Doe"},
                               {"[1].key", (*t->test_values)[1]->key, "Account"},
                               {"[1].value", (*t->test_values)[1]->value, "10042"}});
  ASSERT_EQ(t->result_codes->Count(), 2);
  // One row for each result code: the enumerator's name, the short name and the description. The
  // code's id is not in the row; it is the row's index plus one, so row 0 has id 1 and row 1 has
  // id 2.
  const char* results[][3] = {{"xrcSuccess", "Solved", "The caller's question was answered"},
                              {"xrcTransfer", "Passed on", "Passed on to another department"}};
  for (int i = 0; i < 2; ++i) {
    auto* rc = (*t->result_codes)[i];
    expect_nums("result_codes", {{"id", rc->id, i + 1}, {"result_group", n(rc->result_group), en(results[i][0])}});
    expect_texts("result_codes", {{"short_name", rc->short_name, results[i][1]}, {"description", rc->description, results[i][2]}});
  }
  ASSERT_EQ(c->groups->Count(), 2);
  // Both groups were seeded from one pattern, and the differences are spelled with i: the service
  // id is 100 or 101, only Sales records the calls to agents, Sales distributes round robin while
  // Support rings all, and only Sales links a script template. A member written without i is
  // expected to be the same in both groups.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "Sales" : "Support");
    auto* g = (*c->groups)[i];
    expect_nums("group", {{"sys_service_id.boxID", g->sys_service_id.boxID, 0},
                          {"sys_service_id.dbID", g->sys_service_id.dbID, 100 + i}});
    auto* gs = g->general;
    // NA_presence_set is a set of bits, so its expected value joins two enumerators with a bitwise
    // or. acd_groups_value writes the same set as the plain number 48, and the two have to change
    // together.
    expect_nums("general", {{"accept_acd_when_busy", gs->accept_acd_when_busy, false},
                            {"reset_config_time", gs->reset_config_time, 0},
                            {"drop_assignment_time", gs->drop_assignment_time, 30},
                            {"RecordAllCalls", gs->RecordAllCalls, false},
                            {"RecordingCanBePaused", gs->RecordingCanBePaused, true},
                            {"RecordCallsInQueue", gs->RecordCallsInQueue, false},
                            {"RecordCallsVM", gs->RecordCallsVM, false},
                            {"RecordCallsToAgents", gs->RecordCallsToAgents, i == 0},
                            {"RecordOutboundCalls", gs->RecordOutboundCalls, false},
                            {"Language", gs->Language, 0},
                            {"SetLanguageToCall", gs->SetLanguageToCall, false},
                            {"enforce_agent_transfer", gs->enforce_agent_transfer, false},
                            {"user_busy_on_acd_call", gs->user_busy_on_acd_call, true},
                            {"acd_not_available_on_user_active", gs->acd_not_available_on_user_active, false},
                            {"member_settings_use_client", gs->member_settings_use_client, true},
                            {"NA_presence_set", gs->NA_presence_set, en("xPresence_KDB_AtLunch") | en("xPresence_KDB_InAMeeting")},
                            {"user_busy_on_webchat", gs->user_busy_on_webchat, false},
                            {"sla.timeToAnswer", gs->sla_settings->timeToAnswer, 20},
                            {"sla.relativeToAnswered", gs->sla_settings->relativeToAnswered, true},
                            {"sla.relativeToAbandoned", gs->sla_settings->relativeToAbandoned, true},
                            {"sla.relativeToRedirected", gs->sla_settings->relativeToRedirected, false},
                            {"sla.relativeToDisconnected", gs->sla_settings->relativeToDisconnected, false}});
    expect_texts("general", {{"moh_playlist", gs->moh_playlist, "Default"}});
    auto* ch = g->call_handling;
    // The handling actions differ from one another in kind, destination or greeting where the
    // seeds allow it, so that two actions exchanged by the mirror are noticed. Busy and RNA are
    // seeded alike and cannot be told apart by their values here.
    expect_action("busy_action", ch->busy_action, "xchaPlaceCallInQue");
    expect_action("forward_action", ch->forward_action, "xchaForwardTo", "0");
    expect_action("noanswer_action", ch->noanswer_action, "xchaForwardToNext");
    expect_action("logged_action", ch->logged_action, "xchaForwardToVM", "", 1, true);
    expect_action("RNA_action", ch->RNA_action, "xchaPlaceCallInQue");
    auto* mem = ch->calls_memory;
    expect_nums("call_handling", {{"enable_forward", ch->enable_forward, false},
                                  {"call_distrib_action", n(ch->call_distrib_action), en(i == 0 ? "xcdaRoundRobin" : "xcdaRingAll")},
                                  {"enable_RNA_logout", ch->enable_RNA_logout, true},
                                  {"logout_agent", ch->logout_agent, true},
                                  {"enable_dnd_logout", ch->enable_dnd_logout, false},
                                  {"dnd_logout_all", ch->dnd_logout_all, false},
                                  {"calls_memory.MemoryTimeout", mem->MemoryTimeout, 3600},
                                  {"calls_memory.CallerID", mem->CallerID, true},
                                  {"calls_memory.DID", mem->DID, false},
                                  {"calls_memory.Agent", mem->Agent, true},
                                  {"calls_memory.EarlyBypassTimeout", mem->EarlyBypassTimeout, 10}});
    expect_texts("calls_memory", {{"CAD", mem->CAD, ""}, {"EarlyBypassAddr", mem->EarlyBypassAddr, ""}, {"BypassAddr", mem->BypassAddr, ""}});
    auto* q = g->que;
    expect_nums("que", {{"agents_unavailable", q->agents_unavailable, false},
                        {"is_custom_phrase", q->is_custom_phrase, false},
                        {"enable_leaving_phrase", q->enable_leaving_phrase, false},
                        {"enable_agent_name", q->enable_agent_name, true},
                        {"play_ringback", q->play_ringback, false},
                        {"ringback_secs", q->ringback_secs, 4},
                        {"enable_wait_guard", q->enable_wait_guard, false},
                        {"enable_length_guard", q->enable_length_guard, true},
                        {"length", q->length, 10},
                        {"enable_howlong_guard", q->enable_howlong_guard, true},
                        {"howlong", q->howlong, 600},
                        {"que_msgs", q->que_msgs->Count(), 5},
                        {"que_quit_opts", q->que_quit_opts->Count(), 3}});
    expect_texts("que", {{"enter_que_phrase", q->enter_que_phrase, ""}, {"leaving_que_phrase", q->leaving_que_phrase, ""}});
    expect_action("que_average", q->que_average, "xchaForwardToVM");
    expect_action("que_length", q->que_length, "xchaForwardToVM");
    expect_action("howlong_action", q->howlong_action, "xchaForwardToVM");
    // The loop is bounded by the real count because that count was only expected above. The
    // interval grows with the position, 30, 60, 90, 120 and 150, so messages read in the wrong
    // order are noticed even though all but the first are disabled and their texts are empty.
    for (int k = 0; k < 5 && k < q->que_msgs->Count(); ++k) {
      auto* msg = (*q->que_msgs)[k];
      expect_nums("que_msgs", {{"enable_msg", msg->enable_msg, k == 0},
                               {"enable_repeat", msg->enable_repeat, k == 0},
                               {"interval", msg->interval, 30 * (k + 1)}});
      expect_texts("que_msgs", {{"message_", msg->message_, ""}});
    }
    for (int k = 0; k < 3 && k < q->que_quit_opts->Count(); ++k) {
      auto* o = (*q->que_quit_opts)[k];
      // The input is a character code: the enabled first option expects '0', which is 48, while
      // the two disabled ones expect the number 0. Only the first forwards, to extension "0"; the
      // others are expected to disconnect and to name no destination.
      expect_nums("que_quit_opts", {{"enabled", o->enabled, k == 0}, {"input", o->input, k == 0 ? '0' : 0}});
      expect_action("que_quit_opts.action", o->action, k == 0 ? "xchaForwardTo" : "xchaDisconnect", k == 0 ? "0" : "");
    }
    auto* rec = g->call_recording;
    expect_nums("call_recording", {{"play_tone", rec->play_tone, true},
                                   {"prompt_user", rec->prompt_user, false},
                                   {"beep_with_interval", rec->beep_with_interval, true},
                                   {"interval", rec->interval, 15},
                                   {"outgoing_party_number.type", n(g->outgoing_party_number->_type), en("xpsMAIN_DID_NUMBER")}});
    expect_texts("outgoing_party_number", {{"party_number", g->outgoing_party_number->party_number, ""}});
    ASSERT_EQ(g->inbound_DIDs->Count(), 1);
    expect_texts("inbound_DIDs", {{"extension", (*g->inbound_DIDs)[0]->extension, ""},
                                  {"moh_playlist", (*g->inbound_DIDs)[0]->moh_playlist, "Default"}});
    // Only Sales links a script. The count is asserted for both groups, so the index on the next
    // line is reached with one entry present, and an unexpected link in Support is reported as
    // well.
    ASSERT_EQ(g->template_ids->Count(), i == 0 ? 1 : 0);
    if (i == 0) EXPECT_EQ((*g->template_ids)[0]->script_id, 1);
    auto* wg = g->webchat->general;
    expect_nums("webchat.general", {{"call_on_chat", wg->call_on_chat, false},
                                    {"chat_on_call", wg->chat_on_call, false},
                                    {"inactive_trace", wg->inactive_trace, true},
                                    {"inactive_sec", wg->inactive_sec, 300},
                                    {"disclose", n(wg->disclose), en("xwndtFIRST_NAME")}});
    ASSERT_EQ(wg->auto_reply->Count(), 1);
    expect_texts("webchat.auto_reply", {{"name", (*wg->auto_reply)[0]->name, "Welcome"},
                                        {"text", (*wg->auto_reply)[0]->text,
                                         "Thank you for your message. An agent will be with you shortly."}});
    auto* wh = g->webchat->handling;
    expect_nums("webchat.handling", {{"forward_enable", wh->forward_enable, false},
                                     {"RNA_timeout", wh->RNA_timeout, 30},
                                     {"RNA_logout", wh->RNA_logout, false},
                                     {"RNA_logout_all", wh->RNA_logout_all, false},
                                     {"howlong_timeout", wh->howlong_timeout, 600},
                                     {"average_enable", wh->average_enable, false},
                                     {"average", wh->average, 120},
                                     {"length_enable", wh->length_enable, false},
                                     {"length", wh->length, 10}});
    expect_action("webchat.forward_action", wh->forward_action, "xchaForwardTo");
    expect_action("webchat.busy_action", wh->busy_action, "xchaPlaceCallInQue");
    expect_action("webchat.logged_action", wh->logged_action, "xchaDisconnect");
    expect_action("webchat.RNA_action", wh->RNA_action, "xchaForwardToNext");
    expect_action("webchat.group_RNA_action", wh->group_RNA_action, "xchaPlaceCallInQue");
    expect_action("webchat.howlong_action", wh->howlong_action, "xchaDisconnect");
    expect_action("webchat.average_action", wh->average_action, "xchaDisconnect");
    expect_action("webchat.length_action", wh->length_action, "xchaDisconnect");
    auto* wq = g->webchat->queue;
    // The callback's key is compared here too, under the webchat.queue label. It is the character
    // '2', code 50, which is how acd_groups_value writes it, and not the number 2.
    expect_nums("webchat.queue", {{"entering_enable", wq->entering_enable, true},
                                  {"entering_agents_unavailable", wq->entering_agents_unavailable, false},
                                  {"leaving_enable", wq->leaving_enable, false},
                                  {"qcb.input", g->qcb->input, '2'}});
    expect_texts("webchat.queue", {{"entering_phrase", wq->entering_phrase, "Please wait for the next available agent."},
                                   {"leaving_phrase", wq->leaving_phrase, ""},
                                   {"qcb.aa_extension", g->qcb->aa_extension, ""}});
  }

  auto& occ = TSingleton::Instance<KDB_Occ::TGeneratedModule>();
  auto* lists = occ.CallLists()->lists;
  ASSERT_EQ(lists->Count(), 1);
  auto* l = (*lists)[0];
  expect_nums("call list", {{"id.boxID", l->id.boxID, 0}, {"id.dbID", l->id.dbID, 1}});
  ASSERT_EQ(l->cf->Count(), 1);
  expect_nums("custom field", {{"id", (*l->cf)[0]->id, 1}, {"type", (*l->cf)[0]->_type, 0}});
  expect_texts("custom field", {{"name", (*l->cf)[0]->name, "Customer name"}, {"def_value", (*l->cf)[0]->def_value, ""}});
  // Taken without a count check: expect_seeded_values has asserted that there is exactly one
  // campaign before it calls this function.
  auto* k = (*occ.Campaigns()->campaigns)[0];
  // The age limit is written as days times hours times minutes: 7 * 24 * 60 gives 10080, the
  // number seeded_tables uses for olderThanMins. The calllist_id pair (0, 1) is the id of the call
  // list checked just above, which is how the campaign refers to its numbers.
  expect_nums("campaign", {{"sys_service_id.boxID", k->sys_service_id.boxID, 0},
                           {"sys_service_id.dbID", k->sys_service_id.dbID, 300},
                           {"autoDestroyAfterMins", k->autoDestroyAfterMins, 0},
                           {"calllist_id.boxID", k->calllist_id.boxID, 0},
                           {"calllist_id.dbID", k->calllist_id.dbID, 1},
                           {"enqueuedThresholdMins", k->enqueuedThresholdMins, 60},
                           {"autoRemoveOlderThan.enabled", k->autoRemoveOlderThan->enabled, true},
                           {"autoRemoveOlderThan.olderThanMins", k->autoRemoveOlderThan->olderThanMins, 7 * 24 * 60},
                           {"autoRemoveOnCount.enabled", k->autoRemoveOnCount->enabled, false},
                           {"autoRemoveOnCount.whenCountReached", k->autoRemoveOnCount->whenCountReached, 10000},
                           {"autoRemoveOnCount.removeDownToCount", k->autoRemoveOnCount->removeDownToCount, 5000},
                           {"onAnswered.scriptLocation", k->callProcessing->onAnswered->scriptLocation, 51},
                           {"onAnswered.language", k->callProcessing->onAnswered->language, 0},
                           {"onNotAnswered.maxRedialCount", k->callProcessing->onNotAnswered->maxRedialCount, 3},
                           {"autoImport.enabled", k->autoImport->enabled, false},
                           {"autoImport.pollingPeriodSec", k->autoImport->pollingPeriodSec, 300},
                           {"autoImport.via", n(k->autoImport->via), en("ximpprot_ftp")},
                           {"autoImport.from", n(k->autoImport->from), en("ximpsrc_csv")},
                           {"autoImport.actionAfterUpload", n(k->autoImport->actionAfterUpload), en("xaiaua_rename")},
                           {"autoImport.receipt", k->autoImport->receipt, false},
                           {"autoExport.enabled", k->autoExportProcFinish->enabled, false},
                           {"autoExport.exportTo", n(k->autoExportProcFinish->exportTo), en("xexpdest_csv")},
                           {"autoExport.exportVia", n(k->autoExportProcFinish->exportVia), en("xexpprot_ftp")},
                           {"imports", k->imports->Count(), 0},
                           {"exports", k->_exports->Count(), 0}});
  expect_texts("campaign", {{"numericID", k->numericID, "1"},
                            {"defaultImportSchemaName", k->defaultImportSchemaName, ""},
                            {"defaultExportSchemaName", k->defaultExportSchemaName, ""},
                            {"onAnswered.scriptName", k->callProcessing->onAnswered->scriptName, ""},
                            {"autoImport.schema", k->autoImport->schema, ""},
                            {"autoImport.url", k->autoImport->url, ""},
                            {"autoImport.filePattern", k->autoImport->filePattern, "*.csv"},
                            {"autoImport.skipExt", k->autoImport->skipExt, ".done"},
                            {"autoImport.renameAfterUploadExt", k->autoImport->renameAfterUploadExt, ".done"},
                            {"autoImport.receiptFile", k->autoImport->receiptFile, ""},
                            {"autoExport.exportPath", k->autoExportProcFinish->exportPath, ""},
                            {"autoExport.exportSchema", k->autoExportProcFinish->exportSchema, ""}});
  ASSERT_EQ(k->callProcessing->onNotAnswered->onCallResult->Count(), 1);
  // The seeds hold a single rule: a busy result is redialled after 15 minutes, with an alternative
  // action beside it. The count is asserted first because the rule is read by index.
  auto* r = (*k->callProcessing->onNotAnswered->onCallResult)[0];
  expect_nums("onCallResult", {{"callResult", n(r->callResult), en("xcallres_busy")},
                               {"action", n(r->action), en("xcresa_redial")},
                               {"redialAfterMins", r->redialAfterMins, 15},
                               {"altAction", n(r->altAction), en("xcresalt_afterprevnumber")}});
}

// Every member of the seeded signalling catalogues: protocols, profiles and the R2 profile.
void expect_seeded_catalogues() {
  // Compares what the protocols and profiles say about themselves. The machines and the dialer
  // that they name by text, such as "cas_usr" or "r2_dialer", are checked in expect_seeded_values,
  // so a renamed seed has to be followed in both functions.
  SCOPED_TRACE("Cas and MfR2 catalogues");
  auto& cas = TSingleton::Instance<KDB_Cas::TGeneratedModule>();
  auto* p = cas.CasDefProtList()->List;
  ASSERT_EQ(p->Count(), 3);
  const char* names[] = {"cas_em_wink", "cas_em_immediate", "cas_fxs_loop_start"};
  const char* shown[] = {"E&M Wink", "E&M Immediate", "FXS Loop Start"};
  // The first two protocols name a network-side machine and expect no caller id, while the third
  // leaves the machine's name empty and expects FSK. The i < 2 conditions carry exactly that
  // difference; the remaining members are the same in all three.
  for (int i = 0; i < 3; ++i) {
    auto* r = (*p)[i];
    expect_texts("cas protocol", {{"Name", r->Name, names[i]},
                                  {"Display", r->Display, shown[i]},
                                  {"DefaultProfile", r->DefaultProfile, "cas_default"},
                                  {"UsrFsm", r->UsrFsm, "cas_usr"},
                                  {"NetFsm", r->NetFsm, i < 2 ? "cas_net" : ""},
                                  {"DialerProtocol", r->DialerProtocol, ""}});
    expect_nums("cas protocol", {{"DialType", n(r->DialType), en("xCDL_DTMF")},
                                 {"CID_Rx", n(r->CID_Rx), en(i < 2 ? "xCID_NA" : "xCID_FSK")}});
  }
  auto* cp = (*cas.CasDefPrfList()->List)[0];
  expect_texts("cas profile", {{"Name", cp->Name, "cas_default"}, {"Display", cp->Display, "CAS Default"}});
  EXPECT_EQ(cp->Param->Count(), 0);
  auto* fs = (*cas.FxsDefProtList()->List)[0];
  expect_texts("fxs protocol", {{"Name", fs->Name, "fxs_loop_start"},
                                {"Display", fs->Display, "Loop Start"},
                                {"DefaultProfile", fs->DefaultProfile, "fxs_default"},
                                {"Fsm", fs->Fsm, "fxs_ls"}});
  expect_nums("fxs protocol", {{"LoopType", n(fs->LoopType), en("xALT_LOOP")}, {"CID", n(fs->CID), en("xCID_FSK")}});
  auto* fsp = (*cas.FxsDefPrfList()->List)[0];
  expect_texts("fxs profile", {{"Name", fsp->Name, "fxs_default"}, {"Display", fsp->Display, "FXS Default"}});
  expect_nums("fxs profile", {{"OnOrigDisc", n(fsp->OnOrigDisc), en("xCP_BUSY_TONE")},
                              {"OnOTermDisc", n(fsp->OnOTermDisc), en("xCP_SILENCE")},
                              {"Param", fsp->Param->Count(), 0}});
  auto* fo = cas.FxoDefProtList()->List;
  ASSERT_EQ(fo->Count(), 2);
  // Loop start and ground start name the same machine, "fxo_ls", and the same profile. Only the
  // name, the shown text and the loop type tell the two protocols apart.
  for (int i = 0; i < 2; ++i) {
    auto* r = (*fo)[i];
    expect_texts("fxo protocol", {{"Name", r->Name, i == 0 ? "fxo_loop_start" : "fxo_ground_start"},
                                  {"Display", r->Display, i == 0 ? "Loop Start" : "Ground Start"},
                                  {"DefaultProfile", r->DefaultProfile, "fxo_default"},
                                  {"Fsm", r->Fsm, "fxo_ls"}});
    expect_nums("fxo protocol", {{"LoopType", n(r->LoopType), en(i == 0 ? "xALT_LOOP" : "xALT_GROUND")},
                                 {"CID", n(r->CID), en("xCID_FSK")},
                                 {"noWaitDialTone", r->noWaitDialTone, false}});
  }
  auto* fop = (*cas.FxoDefPrfList()->List)[0];
  expect_texts("fxo profile", {{"Name", fop->Name, "fxo_default"}, {"Display", fop->Display, "FXO Default"}});
  expect_nums("fxo profile", {{"nDigDtBreak", fop->nDigDtBreak, 1}, {"Param", fop->Param->Count(), 0}});

  auto& r2 = TSingleton::Instance<KDB_MfR2::TGeneratedModule>();
  auto* rp = r2.MFR2DefProtList()->List;
  ASSERT_EQ(rp->Count(), 2);
  for (int i = 0; i < 2; ++i)
    expect_texts("r2 protocol", {{"Name", (*rp)[i]->Name, i == 0 ? "r2_itu" : "r2_brazil"},
                                 {"Display", (*rp)[i]->Display, i == 0 ? "ITU" : "Brazil"},
                                 {"DefaultProfile", (*rp)[i]->DefaultProfile, "r2_default"},
                                 {"UsrFsm", (*rp)[i]->UsrFsm, "r2_usr"},
                                 {"NetFsm", (*rp)[i]->NetFsm, "r2_net"},
                                 {"DialerProtocol", (*rp)[i]->DialerProtocol, "r2_dialer"}});
  ASSERT_EQ(r2.R2DefPrfList()->List->Count(), 1);
  auto* pr = (*r2.R2DefPrfList()->List)[0];
  expect_texts("r2 profile", {{"Name", pr->Name, "r2_default"}, {"Display", pr->Display, "R2 Default"}});
  // The numbers differ from one another where they can, 1, 4, 10 and 15000, so that a digit count
  // read into its neighbour's member fails instead of passing by coincidence.
  expect_nums("r2 profile", {{"txSendClgNum", pr->txSendClgNum, true},
                             {"txClgCategory", pr->txClgCategory, 1},
                             {"rxGetCat", pr->rxGetCat, true},
                             {"rxGetClgNum", pr->rxGetClgNum, true},
                             {"rxNumDidDigits", pr->rxNumDidDigits, 4},
                             {"rxNumClgDigits", pr->rxNumClgDigits, 10},
                             {"rxBlockCollect", pr->rxBlockCollect, false},
                             {"rxT3timeout", pr->rxT3timeout, 15000}});
}

// Compares the mirror with the seeds, so it holds only while the system still has them. Tests
// further down change the system for good; one of them renames the call result "No answer". The
// tests that call this function therefore have to run before those, which is the order in which
// they stand here. A failed ASSERT in any block also leaves out the modules after it.
void expect_seeded_values() {
  {
    SCOPED_TRACE("Webchat");
    auto* s = TSingleton::Instance<KDB_Webchat::TGeneratedModule>().Sys();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->enabled);
    EXPECT_EQ(s->maxAgentLegs, 3);
    EXPECT_EQ(s->maxMsgLen, 1000);
    EXPECT_EQ(s->maxChatLen, 20000);
  }
  {
    SCOPED_TRACE("ConfServerSettings");
    auto* c = TSingleton::Instance<KDB_ConfServerSettings::TGeneratedModule>().def_conf_server_param();
    EXPECT_EQ(txt(c->InviteSubject), "Conference invitation");
    EXPECT_EQ(txt(c->InviteBody), "You are invited to a conference.");
    EXPECT_EQ(txt(c->InviteZidazerizoz), "Dial %Extension% or %DID% and enter %ID%.");
    EXPECT_EQ(c->ConfID_Length, 6);
  }
  {
    SCOPED_TRACE("SipProfiles");
    auto* l = TSingleton::Instance<KDB_SipProfiles::TGeneratedModule>().def_profiles()->list;
    ASSERT_EQ(l->Count(), 2);
    EXPECT_EQ(txt((*l)[0]->Name), "Generic");
    EXPECT_EQ(txt((*l)[1]->Display), "Diversion provider");
    EXPECT_EQ((*l)[0]->destination_source, KDB_SipProfiles::TDestinationSource::dsREQUEST_URI);
    EXPECT_EQ((*l)[1]->destination_source, KDB_SipProfiles::TDestinationSource::dsDIVERSION);
  }
  {
    SCOPED_TRACE("Acd");
    auto* c = TSingleton::Instance<KDB_Acd::TGeneratedModule>().acd_groups();
    ASSERT_EQ(c->templates->Count(), 1);
    EXPECT_EQ(txt((*c->templates)[0]->name), "Customer call");
    EXPECT_EQ(txt((*c->templates)[0]->title), "Caller details");
    ASSERT_EQ(c->groups->Count(), 2);
    const char* names[] = {"Sales", "Support"};
    const char* dids[] = {"+15550100", "+15550200"};
    for (int i = 0; i < 2; ++i) {
      auto* g = (*c->groups)[i];
      EXPECT_EQ(txt(g->general->description), names[i]);
      EXPECT_TRUE(g->general->accept_personal_calls);
      EXPECT_EQ(g->general->acd_wrapup_tmo, 10);
      EXPECT_EQ(g->call_handling->ring_timeout, 20);
      EXPECT_TRUE(g->que->enable_music_on_hold);
      EXPECT_EQ(g->que->average_time, 120);
      EXPECT_FALSE(g->qcb->enable);
      EXPECT_EQ(g->qcb->timeout, 60);
      ASSERT_EQ(g->inbound_DIDs->Count(), 1);
      EXPECT_EQ(txt((*g->inbound_DIDs)[0]->number), dids[i]);
      EXPECT_EQ(txt((*g->inbound_DIDs)[0]->description), names[i]);
    }
  }
  {
    SCOPED_TRACE("Settings");
    auto& m = TSingleton::Instance<KDB_Settings::TGeneratedModule>();
    auto* sip = m.sip();
    // Pairs of the mirror's value and the seed's. The values are copied into the array, so it is a
    // snapshot of the record and does not follow a later reload.
    const std::pair<std::int32_t, std::int32_t> ints[] = {
        {sip->TCP_Port, 5060},        {sip->UDP_Port, 5060},           {sip->RegExpTime, 3600},
        {sip->MinRegInterval, 60},    {sip->IdleTCPConTimeout, 600},   {sip->Timer_T1, 500},
        {sip->Timer_T2, 4000},        {sip->SessionExpTimer, 1800},    {sip->MinSessionExpTimer, 90},
        {sip->SubsExpTime, 3600},     {sip->MinSubsInterval, 60},      {sip->MaxRetryTimeout, 32},
        {sip->BlockPeriod, 300},      {sip->UDP_Port2, 0},             {sip->TLS_Port, 5061},
        {sip->GenPswLen, 12},         {sip->velmwren->DeviceRegTime, 3600},
        {sip->velmwren->heartbeat->interval, 30}};
    // A failure names only the position, counted from 0 in the order of the list above: "SIP value
    // 14" is TLS_Port. Add new pairs at the end if the numbers in older messages should keep their
    // meaning.
    for (std::size_t i = 0; i < std::size(ints); ++i) EXPECT_EQ(ints[i].first, ints[i].second) << "SIP value " << i;
    EXPECT_TRUE(sip->velmwren->heartbeat->enabled);
    EXPECT_EQ(txt(sip->GenPswCharset), "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
    // The directory synchronisation down to its contract's servers.
    auto* y = m.ldap_client()->sync;
    EXPECT_EQ(txt(y->ldap_record_id_fld), "objectGUID");
    ASSERT_EQ(y->id_fld_candidate->Count(), 2);
    EXPECT_EQ(txt((*y->id_fld_candidate)[1]->name), "entryUUID");
    EXPECT_EQ(txt(y->default_search_filter), "(objectClass=person)");
    EXPECT_EQ(y->last_used_sync_cfg_id, 1);
    ASSERT_EQ(y->contracts->Count(), 1);
    // The contract's password is not compared in this block; expect_seeded_settings expects it to
    // be empty, together with the login data of the authentication part.
    auto* k = (*y->contracts)[0];
    EXPECT_FALSE(k->enabled);
    EXPECT_EQ(k->cfg_id, 1);
    EXPECT_EQ(txt(k->cfg_name), "Head office");
    EXPECT_EQ(txt(k->search_base), "ou=people,dc=example,dc=org");
    EXPECT_EQ(txt(k->cred->name), "cn=reader,dc=example,dc=org");
    EXPECT_TRUE(k->enabled_schedule);
    // The next and the last synchronisation are 86400 apart, 1767225600 minus 1767139200. That is
    // one day in seconds, in line with a period of one SSU_Day. If the seeds change one of the
    // values, the other and the period should still fit together.
    EXPECT_EQ(k->next_sync_tstamp, 1767225600u);
    EXPECT_EQ(k->period_unit_cnt, 1);
    EXPECT_EQ(k->period_unit, KDB_Settings::TLDAPClientSyncScheduleUnit::SSU_Day);
    EXPECT_EQ(k->last_sync_tstamp, 1767139200u);
    ASSERT_EQ(k->srv->Count(), 2);
    const char* hosts[] = {"dir1.example.org", "dir2.example.org"};
    // The two servers are seeded as opposites: the first on port 636 with ssl and without
    // StartTLS, the second on 389 the other way round. A mirror that swapped the two flags, or the
    // two servers, would fail on both entries.
    for (int i = 0; i < 2; ++i) {
      auto* d = (*k->srv)[i];
      EXPECT_EQ(txt(d->host), hosts[i]);
      EXPECT_EQ(d->port, i == 0 ? 636 : 389);
      EXPECT_EQ(d->ssl, i == 0);
      EXPECT_EQ(d->StartTLS, i == 1);
      EXPECT_EQ(d->timeout, 10);
    }
    auto* w = m.web();
    const int ports[] = {8080, 443, 80};
    KDB_Settings::TWebServerConfig* servers[] = {w->api, w->admin, w->phone};
    // Index 0 is the API server, 1 the administration server and 2 the phone server. Only the API
    // server is disabled and only the administration server uses ssl, so two web servers read into
    // each other's places do not pass.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(servers[i]->enabled, i != 0) << i;
      EXPECT_EQ(servers[i]->port, ports[i]) << i;
      EXPECT_EQ(servers[i]->ssl, i == 1) << i;
      EXPECT_TRUE(servers[i]->default_crt) << i;
      EXPECT_FALSE(servers[i]->verify_client) << i;
    }
  }
  {
    SCOPED_TRACE("Cas");
    auto& m = TSingleton::Instance<KDB_Cas::TGeneratedModule>();
    auto* p = m.CasDefProtList()->List;
    ASSERT_GT(p->Count(), 0);
    EXPECT_EQ(txt((*p)[0]->UsrFsm), "cas_usr");
    // Each machine down to its states' events and timer.
    struct State {
      // One expected state. Its line-signal event and its call-control event share the field next,
      // because the seeds send both to the same state. The timer has no such field: it is expected
      // to lead to IDLE in every machine.
      const char *name, *pattern, *sig, *cc, *next;
      int timeout_ms;
    };
    // One expected machine and where to find it. The lists of the CAS, FXS and FXO variables have
    // the same element list type, which lets a single loop check them all. The pointer is borrowed
    // from the mirror, so the module must not be reloaded while the array is in use.
    struct Machine {
      KDB_Cas::TCasFsmList* list;
      int index;
      const char* name;
      std::vector<State> states;
    };
    const Machine machines[] = {
        {m.CasDefFsmList()->List, 0, "cas_usr",
         {{"IDLE", "1001", "seize", "setup", "SEIZED", 0}, {"SEIZED", "0001", "wink", "release", "IDLE", 4000}}},
        {m.CasDefFsmList()->List, 1, "cas_net",
         {{"IDLE", "1001", "seize", "setup", "WINK", 0}, {"WINK", "0001", "answer", "release", "IDLE", 200}}},
        {m.FxsDefFsmList()->List, 0, "fxs_ls", {{"ONHOOK", "01", "offhook", "ring", "OFFHOOK", 0}}},
        {m.FxoDefFsmList()->List, 0, "fxo_ls", {{"IDLE", "01", "ring", "seize", "RINGING", 6000}}}};
    // Runs every machine through the same checks. The trace adds the machine's name to each
    // failure, which is needed because the expectations below are shared by four machines and
    // their line numbers alone would not tell them apart.
    for (const Machine& x : machines) {
      SCOPED_TRACE(x.name);
      ASSERT_GT(x.list->Count(), x.index);
      auto* f = (*x.list)[x.index];
      EXPECT_EQ(txt(f->Name), x.name);
      EXPECT_EQ(txt(f->version), "1.0");
      // Asserted before the inner loop, because that loop runs over the mirror's states and uses
      // the same index in the expected ones. A surplus state in the mirror would otherwise read
      // past the end of the expected vector.
      ASSERT_EQ(f->states->Count(), int(x.states.size()));
      for (int i = 0; i < f->states->Count(); ++i) {
        const State& e = x.states[std::size_t(i)];
        auto* s = (*f->states)[i];
        EXPECT_EQ(txt(s->state_name), e.name);
        EXPECT_EQ(txt(s->line_pattern), e.pattern);
        ASSERT_EQ(s->sigEvents->Count(), 1);
        auto* sig = (*s->sigEvents)[0];
        EXPECT_EQ(txt(sig->event), e.sig);
        EXPECT_EQ(sig->qual_timer, 40);
        EXPECT_EQ(txt(sig->next_state), e.next);
        EXPECT_EQ(txt(sig->cause), "");
        EXPECT_EQ(txt(sig->notf_to_cc_layer), "line_change");
        ASSERT_EQ(s->ccEvents->Count(), 1);
        EXPECT_EQ(txt((*s->ccEvents)[0]->event), e.cc);
        EXPECT_EQ(txt((*s->ccEvents)[0]->next_state), e.next);
        EXPECT_EQ(txt((*s->ccEvents)[0]->cause), "");
        // The two kinds of event differ here: a line-signal event notifies with "line_change",
        // while a call-control event carries an empty text. Events read from the other list would
        // fail on this member even where their next states agree.
        EXPECT_EQ(txt((*s->ccEvents)[0]->notf_to_cc_layer), "");
        ASSERT_EQ(s->stateTmr->Count(), 1);
        auto* t = (*s->stateTmr)[0];
        EXPECT_EQ(t->timeout_ms, e.timeout_ms);
        EXPECT_EQ(txt(t->next_state), "IDLE");
        EXPECT_EQ(txt(t->cause), "timeout");
        EXPECT_EQ(txt(t->notf_to_cc_layer), "release");
      }
    }
  }
  {
    SCOPED_TRACE("MfR2");
    auto& m = TSingleton::Instance<KDB_MfR2::TGeneratedModule>();
    auto* p = m.MFR2DefProtList()->List;
    ASSERT_EQ(p->Count(), 2);
    EXPECT_EQ(txt((*p)[1]->Name), "r2_brazil");
    EXPECT_EQ(txt((*p)[1]->DialerProtocol), "r2_dialer");
    // The dialer chain: states, their digit events and both actions.
    auto* l = m.R2DefDialerList()->List;
    ASSERT_EQ(l->Count(), 1);
    auto* d = (*l)[0];
    EXPECT_EQ(txt(d->Name), "r2_dialer");
    EXPECT_EQ(txt(d->Display), "R2 Dialer");
    ASSERT_EQ(d->ptlStates->Count(), 2);
    // The members in which the seeded actions differ from one another. The remaining texts,
    // action1, action2 and cause, are expected to be empty in each action and are compared with ""
    // in the loop instead of being repeated in the table.
    struct Action {
      const char *tone, *next, *start, *stop, *notification;
    };
    struct State {
      const char *name, *recv, *event, *condition;
      Action yes, no;
    };
    // The second state's event has no condition, and its false action is expected as an object
    // whose texts are all empty. seeded_tables leaves that action out of the stored form
    // altogether, so this row also checks that an action absent in the system can still be read
    // through the mirror's pointer.
    const State states[] = {
        {"SEND_DIGITS", "A", "A1", "more_digits",
         {"next_digit", "SEND_DIGITS", "T1", "", ""}, {"end_of_digits", "WAIT_ANSWER", "", "T1", ""}},
        {"WAIT_ANSWER", "B", "B6", "", {"", "ANSWERED", "T1", "", "answer"}, {"", "", "", "", ""}}};
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(states[i].name);
      auto* s = (*d->ptlStates)[i];
      EXPECT_EQ(txt(s->state), states[i].name);
      EXPECT_EQ(txt(s->sendCat), "I");
      EXPECT_EQ(txt(s->recvCat), states[i].recv);
      ASSERT_EQ(s->evData->Count(), 1);
      auto* e = (*s->evData)[0];
      EXPECT_EQ(txt(e->event), states[i].event);
      EXPECT_EQ(txt(e->condition), states[i].condition);
      // Pairs the mirror's actions with the expected ones so that one loop checks both branches.
      // The expected side is a pointer into the table above, which outlives the loop.
      const std::pair<KDB_MfR2::TR2_Kdb_Event_Action*, const Action*> acts[] = {{e->trueAction, &states[i].yes},
                                                                               {e->falseAction, &states[i].no}};
      for (const auto& [a, want] : acts) {
        EXPECT_EQ(txt(a->tone2Send), want->tone);
        EXPECT_EQ(txt(a->nextState), want->next);
        EXPECT_EQ(txt(a->timer2Start), want->start);
        EXPECT_EQ(txt(a->timer2Stop), want->stop);
        EXPECT_EQ(txt(a->notification), want->notification);
        EXPECT_EQ(txt(a->action1), "");
        EXPECT_EQ(txt(a->action2), "");
        EXPECT_EQ(txt(a->cause), "");
      }
    }
  }
  {
    SCOPED_TRACE("Isdn");
    auto& m = TSingleton::Instance<KDB_Isdn::TGeneratedModule>();
    auto* p = m.PriDefProtList()->List;
    ASSERT_EQ(p->Count(), 4);
    const char* names[] = {"isdn_ni2", "isdn_dms100", "isdn_etsi", "isdn_qsig"};
    const char* shown[] = {"NI2", "DMS100", "ETSI", "QSIG"};
    // The first two protocols belong to T1 lines and the other two to E1 lines, which the i < 2
    // condition expresses. The BRI protocol checked after the loop has a medium of its own.
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(txt((*p)[i]->Name), names[i]);
      EXPECT_EQ(txt((*p)[i]->Display), shown[i]);
      EXPECT_EQ(txt((*p)[i]->DefaultProfile), "pri_default");
      EXPECT_EQ((*p)[i]->Media, i < 2 ? KDB_Isdn::TIsdnMedia::IMEDIA_T1 : KDB_Isdn::TIsdnMedia::IMEDIA_E1);
    }
    EXPECT_EQ((*m.BriDefProtList()->List)[0]->Media, KDB_Isdn::TIsdnMedia::IMEDIA_BRI);
  }
  {
    SCOPED_TRACE("VelmSlaves");
    auto* l = TSingleton::Instance<KDB_VelmSlaves::TGeneratedModule>().__master()->Base_slaves;
    ASSERT_EQ(l->Count(), 1);
    auto* s = (*l)[0];
    EXPECT_EQ(txt(s->name), "Branch");
    EXPECT_EQ(s->location_id, 1);
    EXPECT_EQ(s->disconnect_timeout, 10);
    EXPECT_EQ(s->local->CountryCode, 1);
    EXPECT_EQ(s->local->UserCountryCode, 1);
  }
  {
    SCOPED_TRACE("SPMDb");
    auto& m = TSingleton::Instance<KDB_SPMDb::TGeneratedModule>();
    EXPECT_EQ(m.SPMDbInfoEx()->DbVersion, 3);
    EXPECT_EQ(m.SPMDbInfoEx()->IPTablesContentsVersion, 1);
    EXPECT_FALSE(m.SPMDbInfoEx()->DbDamaged);
    EXPECT_FALSE(m.SPMConfig()->SPMEnabled);
    EXPECT_FALSE(m.SPMConfig()->BridgingMode);
    EXPECT_TRUE(m.SPMConfig()->FirewallEnabled);
  }
  {
    SCOPED_TRACE("CallRouting");
    auto& m = TSingleton::Instance<KDB_CallRouting::TGeneratedModule>();
    EXPECT_EQ(m.accounting()->acc_codes->code_len, 4);
    EXPECT_EQ(txt(m.dial_misc()->vm_on_zero_ext), "0");
  }
  {
    SCOPED_TRACE("Occ");
    auto& m = TSingleton::Instance<KDB_Occ::TGeneratedModule>();
    auto* r = m.CallResults()->results;
    ASSERT_EQ(r->Count(), 3);
    const char* names[] = {"Answered", "Busy", "No answer"};
    // The ids are expected to be 0, 1 and 2 in list order. seeded_tables names the same three
    // values through their enumerators, answered, busy and noanswer, so this order and that one
    // belong together.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(int((*r)[i]->id), i);
      EXPECT_EQ(txt((*r)[i]->name), names[i]);
    }
    auto* k = m.Campaigns()->campaigns;
    ASSERT_EQ(k->Count(), 1);
    auto* c = (*k)[0];
    EXPECT_EQ(txt(c->description), "Customer survey");
    EXPECT_EQ(c->maxSimultCalls, 4);
    EXPECT_EQ(txt(c->dialPrefix), "9");
    EXPECT_TRUE(c->silentTime->enabled);
    // Minutes counted from midnight: 21 * 60 is 1260 and 8 * 60 is 480, as seeded_tables has them.
    // The beginning is larger than the end because the quiet time runs over midnight, so a reader
    // of these members must not assume that begin comes before end.
    EXPECT_EQ(c->silentTime->beginMinsFromMidnight, 21 * 60);
    EXPECT_EQ(c->silentTime->endMinsFromMidnight, 8 * 60);
  }
  // Called last on purpose: the first two index lists whose counts were asserted above, and a
  // failed count returns before they are reached.
  expect_seeded_settings();
  expect_seeded_acd_and_occ();
  expect_seeded_catalogues();
}

// Reads each variable twice, once by the mirror's own load and once directly from the system into
// a fresh copy, and expects the two to be equal. Both copies are filled by the same class, so a
// member read wrongly the same way twice would pass; the comparison with the written seeds at the
// end closes that gap.
TEST(KDBModules, EveryModuleLoadsWhatTheSystemHolds) {
  const auto tables = config_test::all_tables();
  for (const Module_Ops& m : all_modules()) {
    SCOPED_TRACE(m.name);
    // The first request for the singleton creates the module, and its creation loads the
    // variables. The result is not needed here, because the functions in m reach the same instance
    // by themselves.
    m.instance();
    int vars = 0;
    for (int v = 0; v < m.var_count; ++v) {
      if (!m.current(v)) continue;  // a table of rows
      // Counts the structure variables that were really compared. Without the check after the
      // loop, a module whose variables were all skipped as tables of rows would pass without a
      // single comparison.
      ++vars;
      const auto* t = table_of(tables, m.name, v);
      ASSERT_NE(t, nullptr);
      // A clone refilled from the system's envelope. It is owned here and freed at the end of each
      // round, while the object behind m.current belongs to the module and must not be deleted.
      std::unique_ptr<TKDBObject> sys = from_system(m, *t, v);
      EXPECT_TRUE(m.current(v)->Equals(*sys)) << t->table;
      // Loading is no edit: a flag left standing here would make the next RefreshChanged reload a
      // variable that nobody sent.
      EXPECT_FALSE(m.updated(v));
    }
    EXPECT_GT(vars, 0);
  }
  expect_seeded_values();
}

// What the mirror sends of each seeded variable is what it read: no seeded text is cut short by
// a maximum smaller than the records allow, no member is sent from another's place.
TEST(KDBModules, EverySeededVariableIsSentWhole) {
  // Works without a transaction and changes nothing in the system: as_sent builds the update
  // argument in memory, reads it back into a copy and releases it. The loop can therefore run
  // before the tests that compare the stored seeds.
  for (const Module_Ops& m : all_modules()) {
    SCOPED_TRACE(m.name);
    m.instance();
    for (int v = 0; v < m.var_count; ++v) {
      if (!m.current(v)) continue;  // a table of rows
      // The module's own object serves as the source. Texts are cut to their maxima while the
      // argument is built, so a maximum that is too small for a seed comes back as a shorter text
      // and the comparison on the next line fails.
      const std::unique_ptr<TKDBObject> sent = m.as_sent(v, m.current(v));
      EXPECT_TRUE(sent->Equals(*m.current(v))) << "variable " << v;
    }
  }
}

// A login to another system starts every loaded module anew: the live objects that windows
// point at stay, and each holds what the system holds; then the registry's listeners run, in
// the order added, and a listener's failure is reported, not thrown.
TEST(KDBModules, AReloadAnewKeepsTheLiveObjectsAndReadsWhatTheSystemHolds) {
  const auto tables = config_test::all_tables();
  for (const Module_Ops& m : all_modules()) {
    SCOPED_TRACE(m.name);
    m.instance();
    std::vector<TKDBObject*> live;
    // Remembers the addresses, not the values. For a table of rows current returns null, and the
    // null is stored too, so that the vector stays aligned with the variable numbers.
    for (int v = 0; v < m.var_count; ++v) live.push_back(m.current(v));
    m.instance().ReloadAnew();
    for (int v = 0; v < m.var_count; ++v) {
      // Compares pointers: the reload has to refill the object that is already there. If it made a
      // new one, a window that holds the old pointer would be left with a dead object. The check
      // stands before the skip of row tables, for which both sides are null.
      EXPECT_EQ(m.current(v), live[std::size_t(v)]) << v;
      if (!m.current(v)) continue;  // a table of rows
      const auto* t = table_of(tables, m.name, v);
      ASSERT_NE(t, nullptr);
      std::unique_ptr<TKDBObject> sys = from_system(m, *t, v);
      EXPECT_TRUE(m.current(v)->Equals(*sys)) << t->table;
      EXPECT_FALSE(m.updated(v));
    }
  }
  expect_seeded_values();
  // Static, because the registry keeps the listeners after this test has returned and a later
  // reload would still run them. A local vector would be gone by then. Being static, it also needs
  // no capture in the lambdas.
  static std::vector<std::string> ran;  // the listeners stay registered
  TKDBModulesList::OnReloadedAnew([] { ran.push_back("first"); });
  TKDBModulesList::OnReloadedAnew([] {
    ran.push_back("second");
    throw std::runtime_error("lists not rebuilt");
  });
  // Registered after the listener that throws, so that its entry in ran shows that the failure of
  // one listener does not keep the later ones from running.
  TKDBModulesList::OnReloadedAnew([] { ran.push_back("third"); });
  // The returned list holds the texts of the failures: exactly the message of the exception thrown
  // above and nothing else. The modules themselves are thereby expected to reload without a
  // failure.
  const QStringList failed = TKDBModulesList::Get().ReloadCreatedAnew();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(failed, QStringList{QStringLiteral("lists not rebuilt")});
  ran.clear();
}

// The system's stored bytes of seeded tables, word for word as written here from the seeds'
// values and the records' described field order: a record whose fields the generated code
// carries in another order or width, the same way both ways, fails here.
struct Words {
  // The bytes collected so far. Each method appends and returns the object itself, so a record can
  // be written as one chain in the order of its fields.
  std::string bytes;
  Words& w(std::uint32_t v) {
    // Appends the number with its highest byte first: 40 becomes 00 00 00 28 in hexadecimal, and
    // 1000 becomes 00 00 03 E8. The shifts fix that order whatever the byte order of the machine
    // that runs the test.
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(char((v >> shift) & 0xFF));
    return *this;
  }
  // Eight bytes: the flag 1 and then the value. A value of 0 written this way is still a value
  // that is present, unlike w(0) alone, which is only a flag saying that nothing follows.
  Words& changed(std::uint32_t v) { return w(1).w(v); }  // a value flagged as changed
  Words& text(const char* t) {                            // a changed text: length, bytes, padding
    w(1);
    // The length counts the text's own bytes, and the zeros after it fill up to a multiple of
    // four. "1.0" has length 3 and gets one zero, "IDLE" has 4 and gets none because of the outer
    // modulo, and an empty text is just the flag and a length of 0.
    const std::size_t n = std::strlen(t);
    w(std::uint32_t(n));
    bytes.append(t, n);
    bytes.append((4 - n % 4) % 4, '\0');
    return *this;
  }
};

// Reads the stored bytes from the simulated system and compares them with bytes built here by
// hand, so no generated class takes part in either side. It depends on the seeds being untouched
// and therefore has to run before the tests that write to these modules.
TEST(KDBModules, TheSystemStoresTheSeedsWordForWord) {
  // The FXO machine: one state with one line-signal event, one call-control event and a timer.
  Words fxo;
  fxo.w(1).w(1).w(1)  // the list carried, its array changed with one machine
      .w(1).text("fxo_ls").text("1.0")
      .w(1).w(1)  // one state
      .w(1).text("IDLE").text("01")
      .w(1).w(1).w(1).text("ring").changed(40).text("RINGING").text("").text("line_change")
      .w(1).w(1).w(1).text("seize").text("RINGING").text("").text("")
      .w(1).w(1).w(1).changed(6000).text("IDLE").text("timeout").text("release");
  // Each row's bytes are copied out of a temporary Words before the statement ends. Within a row,
  // changed(0) is a field that is present with the value false or zero, while the closing w(0) of
  // the UPS row is a field that is absent: one flag and no value behind it.
  const struct {
    const char* what;
    std::int32_t module, table;
    std::string bytes;
  } rows[] = {
      {"chat", Webchat_config_module, inst_Webchat_Sys,
       Words().w(1).changed(1).changed(3).changed(1000).changed(20000).bytes},
      {"policy database", SPMDb_config_module, inst_SPMDb_SPMDbInfoEx,
       Words().w(1).changed(3).changed(1).changed(0).changed(0).bytes},
      {"policy modes", SPMDb_config_module, inst_SPMDb_SPMConfig,
       Words().w(1).changed(0).changed(0).changed(1).changed(0).bytes},
      {"UPS", Settings_config_module, inst_Settings_apcupsd,
       Words().w(1).changed(60).changed(20).changed(5).changed(600).w(0).bytes},
      {"FXO machines", Cas_config_module, inst_Cas_FxoDefFsmList, fxo.bytes},
  };
  for (const auto& r : rows) {
    std::string stored;
    // Reads straight from the simulator's store, past the library and the mirror. The assertion
    // stops the test when a table is not there at all, which would otherwise look like an empty
    // record.
    ASSERT_TRUE(KDB_SimEnvironment::sys->sim->config().load(r.module, r.table, stored)) << r.what;
    // Both sides are turned into spaced hexadecimal digits only for the message: a difference then
    // shows the bytes that moved, where the raw strings would print as unreadable characters.
    EXPECT_EQ(QByteArray::fromStdString(stored).toHex(' ').toStdString(),
              QByteArray::fromStdString(r.bytes).toHex(' ').toStdString())
        << r.what;
  }
}

// Every table of the modules whose seeds reach nested records, word for word as the seeds'
// values written here by name come out in the records' described field order: a field the
// records carry in another place, or a value of another width, fails here. A table not named
// is expected empty (every field absent).
struct Seeded_Table {
  // The module's name and the table's number together are the key that is matched against the
  // system's table list. The value is the record written as text with field names, which
  // described_words turns into bytes.
  const char* module;
  std::int32_t number;
  std::string value;
};

// A state machine of the signalling seeds: per state its line-signal event, call-control event
// and timer.
struct Fsm_State {
  // The same columns as the State rows in expect_seeded_values, filled with the same seeds. There
  // they are compared with the mirror's objects, here they become stored bytes, so a change of a
  // seeded machine has to be made in both.
  const char *name, *pattern, *sig, *cc, *next;
  int timeout_ms;
};
// Builds the text of one machine. What the seeds have in common is written into the pattern:
// version 1.0, a qualification time of 40, and a timer that leads to IDLE with the cause
// "timeout". fsm("fxs_ls", {{"ONHOOK", "01", "offhook", "ring", "OFFHOOK", 0}}) gives one state
// whose two events both lead to OFFHOOK.
std::string fsm(const char* name, std::initializer_list<Fsm_State> states) {
  std::string s = std::string("TCasFsm{Name=\"") + name + "\" version=\"1.0\" states=[";
  for (const Fsm_State& e : states)
    s += std::string("TPtlState{state_name=\"") + e.name + "\" line_pattern=\"" + e.pattern +
         "\" sigEvents=[TSigEvent{event=\"" + e.sig + "\" qual_timer=40 next_state=\"" + e.next +
         "\" cause=\"\" notf_to_cc_layer=\"line_change\"}] ccEvents=[TCcEvent{event=\"" + e.cc +
         "\" next_state=\"" + e.next + "\" cause=\"\" notf_to_cc_layer=\"\"}] stateTmr=[TStateTimer{timeout_ms=" +
         std::to_string(e.timeout_ms) + " next_state=\"IDLE\" cause=\"timeout\" notf_to_cc_layer=\"release\"}]} ";
  return s + "]}";
}

// A call-handling action of an ACD group.
std::string act(const char* kind, const char* destination = "", int greeting = 0, bool disconnect = false) {
  // act("xchaForwardTo", "0") gives TCommonCHAction{action=xchaForwardTo forward_dest="0"
  // vm_greeting=0 disconnect_after_greeting=false}. All four fields are written even when they are
  // empty, because a field left out of the text means one that is absent from the stored record.
  return std::string("TCommonCHAction{action=") + kind + " forward_dest=\"" + destination +
         "\" vm_greeting=" + std::to_string(greeting) + " disconnect_after_greeting=" + (disconnect ? "true" : "false") + "}";
}

// Every setting of the two seeded ACD groups.
std::string acd_groups_value() {
  // Builds both groups from one pattern, as expect_seeded_acd_and_occ compares them with one loop.
  // The differences lie in the name, the service id, the yes flag, the distribution kind, the
  // inbound number and the linked template.
  std::string groups;
  for (int i = 0; i < 2; ++i) {
    const std::string name = i == 0 ? "Sales" : "Support";
    // Stands for the one flag that is true for Sales and false for Support, RecordCallsToAgents.
    // Flags that are equal in both groups are written directly into the pattern.
    const std::string yes = i == 0 ? "true" : "false";
    std::string msgs, quits;
    // Five messages with intervals of 30, 60, 90, 120 and 150, of which only the first is enabled
    // and repeated. Each one ends with a blank that separates it from the next.
    for (int k = 0; k < 5; ++k)
      msgs += std::string("TQueMessage{enable_msg=") + (k == 0 ? "true" : "false") + " enable_repeat=" +
              (k == 0 ? "true" : "false") + " interval=" + std::to_string(30 * (k + 1)) + " message_=\"\"} ";
    // The first option carries input=48, the code of the character '0', and forwards to "0"; the
    // other two carry input=0 and disconnect. The number is written out because the record holds
    // the code and not the character.
    for (int k = 0; k < 3; ++k)
      quits += std::string("TQueQuitOption{enabled=") + (k == 0 ? "true input=48 action=" + act("xchaForwardTo", "0")
                                                                  : "false input=0 action=" + act("xchaDisconnect")) + "} ";
    // The fields follow the order of the record and are all named. que_msgs and que_quit_opts
    // stand in angle brackets, like the colours and the archive objects in seeded_tables, while
    // inbound_DIDs and template_ids stand in square ones. The two forms are not interchangeable by
    // looks: keep the one a field has when you edit its entries.
    groups +=
        "TACDGroup{sys_service_id=(0 " + std::to_string(100 + i) + ") "
        "general=TGeneralSettings{description=\"" + name + "\" accept_personal_calls=true accept_acd_when_busy=false "
        "reset_config_time=0 drop_assignment_time=30 RecordAllCalls=false RecordingCanBePaused=true "
        "RecordCallsInQueue=false RecordCallsVM=false RecordCallsToAgents=" + yes + " RecordOutboundCalls=false "
        "Language=0 SetLanguageToCall=false moh_playlist=\"Default\" enforce_agent_transfer=false "
        "user_busy_on_acd_call=true acd_not_available_on_user_active=false acd_wrapup_tmo=10 "
        "member_settings_use_client=true NA_presence_set=48 user_busy_on_webchat=false "
        "sla_settings=TSLASettings{timeToAnswer=20 relativeToAnswered=true relativeToAbandoned=true "
        "relativeToRedirected=false relativeToDisconnected=false}} "
        "call_handling=TCallHandlingSettings{busy_action=" + act("xchaPlaceCallInQue") + " enable_forward=false "
        "forward_action=" + act("xchaForwardTo", "0") + " call_distrib_action=" + (i == 0 ? "xcdaRoundRobin" : "xcdaRingAll") +
        " noanswer_action=" + act("xchaForwardToNext") + " ring_timeout=20 enable_RNA_logout=true "
        "logged_action=" + act("xchaForwardToVM", "", 1, true) + " RNA_action=" + act("xchaPlaceCallInQue") +
        " logout_agent=true enable_dnd_logout=false dnd_logout_all=false "
        "calls_memory=TAgentCallMemory{MemoryTimeout=3600 CallerID=true DID=false Agent=true CAD=\"\" "
        "EarlyBypassTimeout=10 EarlyBypassAddr=\"\" BypassAddr=\"\"}} "
        "que=TQueConfiguration{agents_unavailable=false is_custom_phrase=false enter_que_phrase=\"\" que_msgs=<" + msgs +
        "> enable_leaving_phrase=false leaving_que_phrase=\"\" enable_agent_name=true enable_music_on_hold=true "
        "play_ringback=false ringback_secs=4 enable_wait_guard=false average_time=120 que_average=" + act("xchaForwardToVM") +
        " enable_length_guard=true length=10 que_length=" + act("xchaForwardToVM") +
        " enable_howlong_guard=true howlong=600 howlong_action=" + act("xchaForwardToVM") + " que_quit_opts=<" + quits + ">} "
        "call_recording=TCallRecording{play_tone=true prompt_user=false beep_with_interval=true interval=15} "
        "outgoing_party_number=TOutgoingPartyNumber{type=xpsMAIN_DID_NUMBER party_number=\"\"} "
        "inbound_DIDs=[TInboundDID{number=\"" + (i == 0 ? "+15550100" : "+15550200") + "\" description=\"" + name +
        "\" extension=\"\" moh_playlist=\"Default\"}] "
        "template_ids=[" + (i == 0 ? "TScriptTemplateLink{script_id=1}" : "") + "] "
        "webchat=TWebchat{general=TWebchatGeneral{call_on_chat=false chat_on_call=false inactive_trace=true "
        "inactive_sec=300 disclose=xwndtFIRST_NAME auto_reply=[TWebchatAutoReplyTemplate{name=\"Welcome\" "
        "text=\"Thank you for your message. An agent will be with you shortly.\"}]} "
        "handling=TWebchatHandling{forward_enable=false forward_action=" + act("xchaForwardTo") +
        " busy_action=" + act("xchaPlaceCallInQue") + " logged_action=" + act("xchaDisconnect") +
        " RNA_timeout=30 RNA_action=" + act("xchaForwardToNext") + " RNA_logout=false RNA_logout_all=false "
        "group_RNA_action=" + act("xchaPlaceCallInQue") + " howlong_timeout=600 howlong_action=" + act("xchaDisconnect") +
        " average_enable=false average=120 average_action=" + act("xchaDisconnect") +
        " length_enable=false length=10 length_action=" + act("xchaDisconnect") + "} "
        "queue=TWebchatQueue{entering_enable=true entering_phrase=\"Please wait for the next available agent.\" "
        "entering_agents_unavailable=false leaving_enable=false leaving_phrase=\"\"}} "
        "qcb=TQueueCallback{enable=false timeout=60 input=50 aa_extension=\"\"}} ";
  }
  return "TACDConfig{templates=[TScriptTemplate{id=1 version=1 open_window=true name=\"Customer call\" "
         "desc=\"The caller's name and account\" title=\"Caller details\" path=\"\" template_type=xttHTML "
         "test_values=[TScriptTestValue{key=\"Name\" value=\"Jane Doe\"} TScriptTestValue{key=\"Account\" value=\"10042\"}] "
         "result_codes=[TScriptResultCode{id=1 result_group=xrcSuccess short_name=\"Solved\" "
         "description=\"The caller's question was answered\"} TScriptResultCode{id=2 result_group=xrcTransfer "
         "short_name=\"Passed on\" description=\"Passed on to another department\"}]}] groups=[" + groups + "]}";
}

// The expected records as text. A field written with 0, false or "" is present with that value,
// while a field that is left out is expected to be absent, as the false action of the dialer's B6
// event is. Leaving out a field because it is empty therefore changes the bytes that are expected.
std::vector<Seeded_Table> seeded_tables() {
  // The rows may stand in any order, since the test finds them by module and number. A table of
  // these modules without a row is compared with an empty record, so a new seed needs a row here
  // before the test can pass.
  return {
      {"Settings", inst_Settings_sip,
       "TSIPSettings{TCP_Port=5060 UDP_Port=5060 RegExpTime=3600 MinRegInterval=60 IdleTCPConTimeout=600 "
       "Timer_T1=500 Timer_T2=4000 SessionExpTimer=1800 MinSessionExpTimer=90 SubsExpTime=3600 MinSubsInterval=60 "
       "AuthUnmanagedDev=true AuthManagedDev=true "
       "velmwren={DeviceRegTime=3600 heartbeat={enabled=true interval=30 code_blue=xcbNoNewCalls} proxy_gates=[]} "
       "MaxRetryTimeout=32 BlockPeriod=300 BlockType=xsbtIP AttackDetectionSens=xsadsMedium "
       "UntrustedNetworkPolicy=xuapAuthenticate UDP_Port2=0 TLS_Port=5061 "
       "GenPswCharset=\"ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789\" GenPswLen=12}"},
      {"Settings", inst_Settings_syslog,
       "TSyslogSettings{receiver={IP=0 Port=514 Facility=0 Send_Level=6} "
       "LED={Display_LevelLED=3 RedIF_LED=5 ReportedSec_LED=60} "
       "summary={SummarizeRepeated=true SummarizationPeriod=60} "
       "export_schedule={NewLogCreatePeriod=xcpDaily AutoDeleteOldLog=30} local_time=false}"},
      {"Settings", inst_Settings_syslog_gui,
       "TSyslogGUISettings{PopupSeverity=2 "
       "ForegroundColors=<0xFFFFFF 0xFFFFFF 0xFFFFFF 0x0000C0 0x004080 0x000000 0x000000 0x808080> "
       "BackgroundColors=<0x0000FF 0x0000C0 0x000080 0xFFFFFF 0xFFFFFF 0xFFFFFF 0xFFFFFF 0xFFFFFF> "
       "SkipLMS=false MinSeverity=7}"},
      {"Settings", inst_Settings_company_addr,
       "TCompanyAddress{CompanyName=\"Example Company\" DomainName=\"example.com\" Country=\"United States\" "
       "State_Province=\"MA\" City=\"Springfield\" MainPhoneNum=\"+15550100\"}"},
      {"Settings", inst_Settings_local_settings,
       "TLocalSettings{def_codec=xdcMuLaw CountryCode=1 CountryKey=1 Language=0 UserCountryCode=1}"},
      {"Settings", inst_Settings_tftp,
       "TTFTPSetup{internal_server=true external_ftp={address=\"\" login=\"\" password=\"\" dir=\"\"}}"},
      {"Settings", inst_Settings_rtp,
       "TRTPSettings{first_port=16384 autosend=true jitter_size=60 payload_type=0 L3_QoS=true DSCP=46 "
       "L3_QoS_Video=true DSCP_Video=34 DTMF_4_RTP=xdtmf_RFC_2833 Payload_4_RTP=101}"},
      {"Settings", inst_Settings_old_outside,
       "TOldOutsideDialPlan{use_DID_for_voice=true use_DID_for_fax=false CallerIDtype=0 UnrecognizedDIDsink=0 "
       "isdn_cpn_mode=xcpnm_None}"},
      {"Settings", inst_Settings_timeouts,
       "TTimeouts{parking=120 no_answer=20 no_answer_no_vm=60 third_party_ringing=30 "
       "hold={enabled=false alert_period=30 count=3 timeout=300} automatic_ringing=30 page_connect=10}"},
      {"Settings", inst_Settings_misc,
       "TMiscellany{phone_update_staggering=30 "
       "call_rec={tone_at_start=true tone_every_time=false tone_repeat_period=15} "
       "audio_set={music_src=xmoh_uploaded_wav audio_output={page_3_5=false audio_scr=xaos_quiet} "
       "play_lists=[TMusicOnHoldPlaylist{name=\"Default\" files=[TMusicOnHoldFile{name=\"default_moh.wav\"}]}]} "
       "tts_realtime={servers=[]} shutdown_on_power_loss=true ForwardCLIpolicy=xfcpMainNumber "
       "presence_in_display=true mobile_in_display=false}"},
      {"Settings", inst_Settings_archive,
       "TArchiveSettings{objects=<"
       "TArchiveObject{enabled=false limit=1000 err_action=xaeaStopArchiving} "
       "TArchiveObject{enabled=false limit=1000 err_action=xaeaStopArchiving} "
       "TArchiveObject{enabled=false limit=1000 err_action=xaeaStopArchiving} "
       "TArchiveObject{enabled=false limit=1000 err_action=xaeaStopArchiving} "
       "TArchiveObject{enabled=false limit=1000 err_action=xaeaStopArchiving} "
       "TArchiveObject{enabled=false limit=1000 err_action=xaeaStopArchiving} "
       "TArchiveObject{enabled=false limit=1000 err_action=xaeaStopArchiving}>}"},
      {"Settings", inst_Settings_vmnotification,
       "TVMNotificationSettings{enabled=false email={system_email_address=\"voicemail@example.com\" "
       "code_page=\"UTF-8\" require_auth=false max_attach_size=10485760 smtp_server=\"mail.example.com\" "
       "smtp_port=587 protocol=xprot_SMTP_STARTTLS}}"},
      {"Settings", inst_Settings_fax,
       "TFaxSettings{number_of_retries=3 interval_between_retries=300 company_name=\"Example Company\" "
       "company_fax=\"+15550199\" fax_file_format=xfff_pdf}"},
      {"Settings", inst_Settings_exchange, "TMSExchangeSettings{host=0 save_login_info=false port=443 enabled=false}"},
      {"Settings", inst_Settings_emps,
       "TEMPSSettings{enabled=false connection={port=5222 use_ssl=true use_address=false} "
       "limits={connect_pause=5 speed=10 timeout=30}}"},
      {"Settings", inst_Settings_group_pickup,
       "TGroupPickupSettings{reserved_for_pickup=0 call_park_range=xcprSingleDigit assignment=xpaUseLowest "
       "range={low=0 hi=9}}"},
      {"Settings", inst_Settings_proxy,
       "TProxyConfig{velm_proxy={enabled=false} velm_support_port=8443 ui_use_velm_proxy=false ui_proxy={enabled=false}}"},
      {"Settings", inst_Settings_fax_cover,
       "TFaxCoverSettings{logo_type=xfclNone company_addr=\"Example Company, 1 Main Street, Springfield\"}"},
      {"Settings", inst_Settings_cdr,
       "TCDRSettings{receiver={enabled=false endpoint={host=\"\" port=9000} "
       "format={beginOfRecord=\"\" endOfRecord=\"\\r\\n\"} maxQueueSize=1000 maxResendQueueSize=1000 "
       "resendInterval=60 connectRetryInterval=30 connectTimeout=10 sendTimeout=10 syslogMsgInterval=300} "
       "truncationSettings={behaviour=xcdrtbBySize value=100000}}"},
      {"Settings", inst_Settings_csta_accounts,
       "TCSTServerAccounts{account=[TCSTAAccount{name=\"crm-connector\" call_restriction_profile_name=\"Default\" "
       "unrestricted_access=false automatic_call_recording=false on_demand_recording=true on_demand_3rd_party=false}]}"},
      {"Settings", inst_Settings_vmescalation, "TVMEscalationSettings{max_simult_calls=2 caller_ID=\"Voice mail\"}"},
      {"Settings", inst_Settings_ldap_client,
       "TLDAPClientSettings{sync={enabled=false ldap_record_id_fld=\"objectGUID\" "
       "id_fld_candidate=[TLDAP_ID_list{name=\"objectGUID\"} TLDAP_ID_list{name=\"entryUUID\"}] "
       "search_filter=\"\" default_search_filter=\"(objectClass=person)\" "
       "contracts=[TLDAPClientSyncContract{enabled=false cfg_id=1 cfg_name=\"Head office\" "
       "search_base=\"ou=people,dc=example,dc=org\" cred={name=\"cn=reader,dc=example,dc=org\" passwd=\"\"} "
       "srv=[TLDAPClientConnect{host=\"dir1.example.org\" port=636 ssl=true StartTLS=false timeout=10} "
       "TLDAPClientConnect{host=\"dir2.example.org\" port=389 ssl=false StartTLS=true timeout=10}] "
       "enabled_schedule=true next_sync_tstamp=1767225600 period_unit_cnt=1 period_unit=xSSU_Day "
       "last_sync_tstamp=1767139200}] last_used_sync_cfg_id=1} auth={enabled=false search_base=\"\" default_domain=\"\" "
       "search_filter=\"\" cred={name=\"\" passwd=\"\"} srv=[]}}"},
      {"Settings", inst_Settings_web,
       "TWebSettings{api=TWebServerConfig{enabled=false port=8080 ssl=false default_crt=true verify_client=false} "
       "admin=TWebServerConfig{enabled=true port=443 ssl=true default_crt=true verify_client=false} "
       "phone=TWebServerConfig{enabled=true port=80 ssl=false default_crt=true verify_client=false}}"},
      {"Settings", inst_Settings_apcupsd,
       "TAPCUPSSettings{onBatteryDelaySeconds=60 onBatteryLevelPercent=20 onRemainingMinutes=5 onTimeoutSeconds=600}"},
      {"Settings", inst_Settings_cluster, "TClusterWhiteList{members=<0 0 0 0 0>}"},

      {"Acd", inst_Acd_acd_groups, acd_groups_value()},

      {"Occ", inst_Occ_CallResults,
       "TCallResultVector{results=[TCallResult{id=xcallres_answered name=\"Answered\"} "
       "TCallResult{id=xcallres_busy name=\"Busy\"} TCallResult{id=xcallres_noanswer name=\"No answer\"}]}"},
      {"Occ", inst_Occ_CallLists,
       "TCallListVector{lists=[TCallList{id=(0 1) cf=[TCustomField{id=1 name=\"Customer name\" type=0 def_value=\"\"}]}]}"},
      {"Occ", inst_Occ_Campaigns,
       "TCampaignVector{campaigns=[TCampaign{sys_service_id=(0 300) description=\"Customer survey\" numericID=\"1\" "
       "autoDestroyAfterMins=0 maxSimultCalls=4 calllist_id=(0 1) dialPrefix=\"9\" defaultImportSchemaName=\"\" "
       "defaultExportSchemaName=\"\" enqueuedThresholdMins=60 "
       "autoRemoveOlderThan=TRecAutoRemoveOlderThan{enabled=true olderThanMins=10080} "
       "autoRemoveOnCount=TRecAutoRemoveCountExceeds{enabled=false whenCountReached=10000 removeDownToCount=5000} "
       "callProcessing=TCallProcessingRules{onAnswered=TOnAnswered{scriptLocation=51 scriptName=\"\" language=0} "
       "onNotAnswered=TOnNotAnswered{maxRedialCount=3 onCallResult=[TOnCallResult{callResult=xcallres_busy "
       "action=xcresa_redial redialAfterMins=15 altAction=xcresalt_afterprevnumber}]}} "
       "silentTime=TSilentTime{enabled=true beginMinsFromMidnight=1260 endMinsFromMidnight=480} "
       "autoImport=TAutoImport{enabled=false pollingPeriodSec=300 schema=\"\" via=ximpprot_ftp url=\"\" "
       "from=ximpsrc_csv filePattern=\"*.csv\" skipExt=\".done\" actionAfterUpload=xaiaua_rename "
       "renameAfterUploadExt=\".done\" receipt=false receiptFile=\"\"} "
       "autoExportProcFinish=TAutoExportOnProcessingFinish{enabled=false exportTo=xexpdest_csv exportPath=\"\" "
       "exportVia=xexpprot_ftp exportSchema=\"\"} "
       "imports=[] exports=[]}]}"},

      {"Cas", inst_Cas_CasDefProtList,
       "TCasDefProtList{List=["
       "TCasProtocol{Name=\"cas_em_wink\" Display=\"E&M Wink\" DefaultProfile=\"cas_default\" UsrFsm=\"cas_usr\" NetFsm=\"cas_net\" DialType=xCDL_DTMF DialerProtocol=\"\" CID_Rx=xCID_NA} "
       "TCasProtocol{Name=\"cas_em_immediate\" Display=\"E&M Immediate\" DefaultProfile=\"cas_default\" UsrFsm=\"cas_usr\" NetFsm=\"cas_net\" DialType=xCDL_DTMF DialerProtocol=\"\" CID_Rx=xCID_NA} "
       "TCasProtocol{Name=\"cas_fxs_loop_start\" Display=\"FXS Loop Start\" DefaultProfile=\"cas_default\" UsrFsm=\"cas_usr\" NetFsm=\"\" DialType=xCDL_DTMF DialerProtocol=\"\" CID_Rx=xCID_FSK}]}"},
      {"Cas", inst_Cas_CasDefFsmList,
       "TCasDefFsmList{List=[" +
           fsm("cas_usr", {{"IDLE", "1001", "seize", "setup", "SEIZED", 0}, {"SEIZED", "0001", "wink", "release", "IDLE", 4000}}) +
           fsm("cas_net", {{"IDLE", "1001", "seize", "setup", "WINK", 0}, {"WINK", "0001", "answer", "release", "IDLE", 200}}) +
           "]}"},
      {"Cas", inst_Cas_CasDefPrfList, "TCasDefPrfList{List=[TCasProfile{Name=\"cas_default\" Display=\"CAS Default\" Param=[]}]}"},
      {"Cas", inst_Cas_FxsDefProtList,
       "TFxsDefProtList{List=[TFxsProtocol{Name=\"fxs_loop_start\" Display=\"Loop Start\" DefaultProfile=\"fxs_default\" "
       "LoopType=xALT_LOOP Fsm=\"fxs_ls\" CID=xCID_FSK}]}"},
      {"Cas", inst_Cas_FxsDefFsmList,
       "TFxsDefFsmList{List=[" + fsm("fxs_ls", {{"ONHOOK", "01", "offhook", "ring", "OFFHOOK", 0}}) + "]}"},
      {"Cas", inst_Cas_FxsDefPrfList, "TFxsDefPrfList{List=[TFxsProfile{Name=\"fxs_default\" Display=\"FXS Default\" OnOrigDisc=xCP_BUSY_TONE "
       "OnOTermDisc=xCP_SILENCE Param=[]}]}"},
      {"Cas", inst_Cas_FxoDefProtList,
       "TFxoDefProtList{List=["
       "TFxoProtocol{Name=\"fxo_loop_start\" Display=\"Loop Start\" DefaultProfile=\"fxo_default\" LoopType=xALT_LOOP "
       "Fsm=\"fxo_ls\" CID=xCID_FSK noWaitDialTone=false} "
       "TFxoProtocol{Name=\"fxo_ground_start\" Display=\"Ground Start\" DefaultProfile=\"fxo_default\" LoopType=xALT_GROUND "
       "Fsm=\"fxo_ls\" CID=xCID_FSK noWaitDialTone=false}]}"},
      {"Cas", inst_Cas_FxoDefFsmList,
       "TFxoDefFsmList{List=[" + fsm("fxo_ls", {{"IDLE", "01", "ring", "seize", "RINGING", 6000}}) + "]}"},
      {"Cas", inst_Cas_FxoDefPrfList,
       "TFxoDefPrfList{List=[TFxoProfile{Name=\"fxo_default\" Display=\"FXO Default\" nDigDtBreak=1 Param=[]}]}"},

      {"MfR2", inst_MfR2_MFR2DefProtList,
       "TMFR2DefProtList{List=["
       "TR2Protocol{Name=\"r2_itu\" Display=\"ITU\" DefaultProfile=\"r2_default\" UsrFsm=\"r2_usr\" NetFsm=\"r2_net\" DialerProtocol=\"r2_dialer\"} "
       "TR2Protocol{Name=\"r2_brazil\" Display=\"Brazil\" DefaultProfile=\"r2_default\" UsrFsm=\"r2_usr\" NetFsm=\"r2_net\" DialerProtocol=\"r2_dialer\"}]}"},
      {"MfR2", inst_MfR2_R2DefDialerList,
       "TR2DefDialerList{List=[TR2Dialer{Name=\"r2_dialer\" Display=\"R2 Dialer\" ptlStates=["
       "TR2_Kdb_State{state=\"SEND_DIGITS\" sendCat=\"I\" recvCat=\"A\" evData=[TR2_Kdb_Event_Data{event=\"A1\" "
       "condition=\"more_digits\" "
       "trueAction=TR2_Kdb_Event_Action{tone2Send=\"next_digit\" action1=\"\" action2=\"\" nextState=\"SEND_DIGITS\" timer2Start=\"T1\" "
       "timer2Stop=\"\" notification=\"\" cause=\"\"} "
       "falseAction=TR2_Kdb_Event_Action{tone2Send=\"end_of_digits\" action1=\"\" action2=\"\" nextState=\"WAIT_ANSWER\" timer2Start=\"\" "
       "timer2Stop=\"T1\" notification=\"\" cause=\"\"}}]} "
       "TR2_Kdb_State{state=\"WAIT_ANSWER\" sendCat=\"I\" recvCat=\"B\" evData=[TR2_Kdb_Event_Data{event=\"B6\" "
       "condition=\"\" trueAction=TR2_Kdb_Event_Action{tone2Send=\"\" action1=\"\" action2=\"\" nextState=\"ANSWERED\" timer2Start=\"T1\" "
       "timer2Stop=\"\" notification=\"answer\" cause=\"\"}}]}]}]}"},
      {"MfR2", inst_MfR2_R2DefPrfList, "TR2DefPrfList{List=[TR2Profile{Name=\"r2_default\" Display=\"R2 Default\" txSendClgNum=true "
       "txClgCategory=1 rxGetCat=true rxGetClgNum=true rxNumDidDigits=4 rxNumClgDigits=10 rxBlockCollect=false "
       "rxT3timeout=15000}]}"},
  };
}

// Before any text is converted, the records of Cas and MfR2 are registered with their single field
// List; table_words needs to know the fields of a record, so this loop has to come first. The test
// then goes through all the tables of five modules, including those for which no value is written.
TEST(KDBModules, EveryTableOfTheNestedModulesIsStoredInTheDescribedOrder) {
  // Each variable record of the signalling modules carries its list and nothing else.
  for (const char* m : {"Cas", "MfR2"})
    for (const auto& t : config_test::all_tables())
      if (std::strcmp(t.module, m) == 0) described_words::Layouts::also(std::string(t.type->name_).substr(2), {"List"});
  const std::vector<Seeded_Table> seeded = seeded_tables();
  // Counts the rows that found a table. It is compared with the number of rows at the end, because
  // a row with a wrong module name or number would simply match nothing here and its table would
  // silently be judged as empty.
  int named = 0;
  const std::pair<const char*, std::int32_t> modules[] = {{"Settings", Settings_config_module},
                                                           {"Acd", Acd_config_module},
                                                           {"Occ", Occ_config_module},
                                                           {"Cas", Cas_config_module},
                                                           {"MfR2", MfR2_config_module}};
  for (const auto& [module, number] : modules) {
    for (const auto& t : config_test::all_tables()) {
      if (std::strcmp(t.module, module) != 0) continue;
      SCOPED_TRACE(std::string(module) + " " + t.table);
      // The default for a table without a row: a record with no field given, which means that
      // every field is absent from the stored bytes.
      std::string value = "{}";
      for (const Seeded_Table& s : seeded)
        if (std::strcmp(s.module, module) == 0 && s.number == t.number) {
          value = s.value;
          ++named;
        }
      // The described layouts know the record without the first two characters of the type's name,
      // so these are cut off. The same cut is made where the List records are registered, and the
      // two must agree or the record is not found.
      const std::string record = std::string(t.type->name_).substr(2);
      std::string expected;
      // A text that does not fit the described layout makes the conversion throw. That is reported
      // for this one table, whose name is in the trace, and the loop goes on with the next one
      // instead of ending the whole test.
      try {
        expected = described_words::table_words(module, record, value);
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
        continue;
      }
      std::string stored;
      ASSERT_TRUE(KDB_SimEnvironment::sys->sim->config().load(number, t.number, stored));
      EXPECT_EQ(QByteArray::fromStdString(stored).toHex(' ').toStdString(),
                QByteArray::fromStdString(expected).toHex(' ').toStdString());
    }
  }
  // Equal only if every row matched exactly one table. A row written twice for the same table
  // would still count twice and pass, with the later value deciding the comparison.
  EXPECT_EQ(named, int(seeded.size()));  // every written table is one of the modules'
}

// Edited copies of every variable, sent and read back through the classes the program uses:
// KDBHandWrittenTest.

TEST(KDBModules, FailedCommitLeavesMirrorAndSystemAsTheyWere) {
  // Changes two variables, lets the commit fail in the middle and then asks for the old state on
  // both sides. Two variables are needed for this: with only one there would be no table already
  // written that the system has to take back.
  auto& groups = TVelmGroupsModule::Instance();
  const auto tables = config_test::all_tables();
  const auto* t = table_of(tables, "VelmGroups", inst_VelmGroups_config);
  // The system's value in its encoded form, taken before anything is changed. Comparing encoded
  // bytes afterwards keeps the mirror's classes out of the judgement about the system.
  const std::string before = config_test::read_encoded(*t);
  // A separate copy of the mirror's value as it is now. The clone c below is edited, and the
  // object behind config() is reloaded later, so neither of them could serve as the reference.
  std::unique_ptr<TVelmGroupConfig> keep(TVelmGroupConfig::CreateCopy(*groups.config(), nullptr));
  std::unique_ptr<TVelmGroupConfig> c(groups.Clone_config());
  c->dial_plan->prefix_len += 3;
  std::unique_ptr<TVelmGroup> g(groups.Clone_group());
  g->name += "x";
  TransactionDescription tx{};
  ASSERT_TRUE(config_test::start_transaction(&tx));
  // The queue receives plain pointers; the copies stay owned by c and g. From here on both
  // variables count as sent, which is what makes RefreshChanged below read them again.
  groups.QueueForUpdate(tx, {c.get(), g.get()});
  // With "0" the first table written fails, as a later test uses it. "1" lets one table through
  // and fails the commit on the next one, so the system is caught with half of the change done.
  ASSERT_TRUE(KDB_SimEnvironment::sys->sim->configure("config_fail_after", "1"));
  EXPECT_NE(config_test::commit_transaction(), OK_DB);
  // Switches the failure off again at once. The setting belongs to the system shared by the whole
  // program, so every later commit would fail too if it stayed. The commit before it is only
  // expected, not asserted, to fail, so that this line is reached either way.
  ASSERT_TRUE(KDB_SimEnvironment::sys->sim->configure("config_fail_after", "-1"));
  g_notified.clear();
  // Reloads the two variables that were flagged by the queue although the commit failed. Each
  // reload sends its own message, and both variables use the same one, which is why the expected
  // list holds it twice.
  groups.RefreshChanged();
  EXPECT_TRUE(groups.config()->Equals(*keep));
  EXPECT_EQ(config_test::read_encoded(*t), before);
  // Both sent variables reloaded and announced, nothing else.
  EXPECT_EQ(g_notified, (std::vector<std::uint32_t>{kVelmGroupChangeMessage, kVelmGroupChangeMessage}));
  EXPECT_FALSE(groups.Updated(var_config));
  EXPECT_FALSE(groups.Updated(var_group));
}

// Changes two variables behind the mirror's back but reports a change of only one. The group has
// to follow the system, and the configuration has to keep its old value, although the system
// already holds another one.
TEST(KDBModules, AnotherAdministratorsChangeReloadsExactlyTheNamedVariables) {
  // The change report reaches modules through the registry, so the module has to be listed there.
  // Registering it again does no harm, because a class stands in the list only once.
  TKDBModulesList::Get().RegisterModule<TVelmGroupsModule>();
  auto& groups = TVelmGroupsModule::Instance();
  // The other administrator changes the group and the configuration directly in the system.
  const auto tables = config_test::all_tables();
  // Written through the system's own table functions and not through the module, so no flag is set
  // in the mirror and a reload can only come from the report of the change.
  for (int var : {int(inst_VelmGroups_group), int(inst_VelmGroups_config)}) {
    const auto* t = table_of(tables, "VelmGroups", var);
    config_test::Value w(*t);
    t->read(w.get());
    ASSERT_TRUE(config_test::mutate(w.get(), t->type));
    ASSERT_EQ(t->update(w.get()), 0);
  }
  // Taken after the system was changed but before the mirror is refreshed, so it holds the value
  // the mirror still shows. The last check compares with it.
  std::unique_ptr<TKDBObject> oldConfig(groups.Holder(var_config)->Clone());
  g_notified.clear();
  // The same kind is given twice. Exactly one message is expected below, so a repeated kind must
  // not reload the variable, or announce it, a second time.
  const std::int32_t kinds[] = {dbdk_VelmGroups_Group, dbdk_VelmGroups_Group};
  KDBRefreshForDataKinds(kinds, 2);
  EXPECT_EQ(g_notified, std::vector<std::uint32_t>{kVelmGroupChangeMessage});
  const auto* tg = table_of(tables, "VelmGroups", inst_VelmGroups_group);
  // Reads the group from the system into a fresh clone and compares it with the mirror's. The
  // entry for the one module is built on the spot, since from_system needs its clone and read
  // functions.
  EXPECT_TRUE(groups.group()->Equals(*from_system(ops_of<TVelmGroupsModule>("VelmGroups", &KDB_VelmGroups::DisposeArglist), *tg, inst_VelmGroups_group)));
  EXPECT_TRUE(groups.config()->Equals(*oldConfig));  // not named: not reloaded
}

TEST(KDBModules, QueueRefusalsSendNothingAndKeepFlags) {
  auto& groups = TVelmGroupsModule::Instance();
  // The test before left the mirror's configuration behind the system's on purpose. This reload
  // brings both to the same state, so that the clones below start from what the system holds and
  // no flag is left over.
  groups.RefreshAll();
  // Zeroed and never started. The calls below are expected either to find nothing to send or to
  // throw, so no open transaction is needed.
  TransactionDescription tx{};
  // Unchanged copies are left out: no call, no flag.
  std::unique_ptr<TVelmGroup> same(groups.Clone_group());
  groups.QueueForUpdate(tx, {same.get()});
  EXPECT_FALSE(groups.Updated(var_group));
  // An empty list is a valid call that does nothing; it has to return normally, since an exception
  // would end the test here.
  groups.QueueForUpdate(tx, {});
  // A member is no variable of the module.
  std::unique_ptr<TVelmGroupMember_Base> member(TVelmGroupMember_Base::CreateInstance(nullptr));
  // Caught by hand and not with EXPECT_THROW, because the message is part of what is checked: it
  // has to name the module. FAIL ends the test if the call returns normally.
  try {
    groups.QueueForUpdate(tx, {member.get()});
    FAIL();
  } catch (const EKDBNotAVariable& e) {
    EXPECT_EQ(e.Message(), "The object is not a variable in the module VelmGroups.");
  }
  // Two changed copies of one variable: the second is refused, the first stays flagged.
  std::unique_ptr<TVelmGroup> a(groups.Clone_group()), b(groups.Clone_group());
  a->name += "a";
  b->name += "b";
  // The first copy is accepted and flagged before the second is found to be for the same variable.
  // The flag stays after the exception, which costs no more than one extra reload later; clearing
  // it would need proof that nothing was sent.
  EXPECT_THROW(groups.QueueForUpdate(tx, {a.get(), b.get()}), EKDBDuplicatedVariable);
  EXPECT_TRUE(groups.Updated(var_group));
  // A full reload takes the flag away as well, so the refused change leaves no trace for the next
  // test.
  groups.RefreshAll();
  EXPECT_FALSE(groups.Updated(var_group));
}

// An unchanged clone is not sent at all: a commit that would fail on the first table written
// goes through, and the system keeps its value.
TEST(KDBModules, UnchangedCloneMakesNoUpdateCall) {
  // The failure is set to strike at the first table written, so a successful commit proves that no
  // table was written at all. Comparing only the stored values could not show this, because an
  // unchanged value written again looks the same.
  auto& groups = TVelmGroupsModule::Instance();
  groups.RefreshAll();
  const auto tables = config_test::all_tables();
  const auto* t = table_of(tables, "VelmGroups", inst_VelmGroups_group);
  const std::string before = config_test::read_encoded(*t);
  std::unique_ptr<TVelmGroup> same(groups.Clone_group());
  TransactionDescription tx{};
  ASSERT_TRUE(config_test::start_transaction(&tx));
  groups.QueueForUpdate(tx, {same.get()});
  ASSERT_TRUE(KDB_SimEnvironment::sys->sim->configure("config_fail_after", "0"));
  // Kept in a variable so that the failure can be switched off before the result is judged. An
  // assertion placed directly on the commit could leave the test with the shared system still
  // failing later commits.
  const auto committed = config_test::commit_transaction();
  ASSERT_TRUE(KDB_SimEnvironment::sys->sim->configure("config_fail_after", "-1"));
  EXPECT_EQ(committed, OK_DB);
  EXPECT_FALSE(groups.Updated(var_group));
  EXPECT_EQ(config_test::read_encoded(*t), before);

  // The same commit with a changed clone does reach the store, and fails there.
  std::unique_ptr<TVelmGroup> changed(groups.Clone_group());
  // The counterpart: the same setup with one changed text has to fail. Without it, the successful
  // commit above could also mean that the failure setting had no effect.
  changed->name += "u";
  ASSERT_TRUE(config_test::start_transaction(&tx));
  groups.QueueForUpdate(tx, {changed.get()});
  ASSERT_TRUE(KDB_SimEnvironment::sys->sim->configure("config_fail_after", "0"));
  EXPECT_NE(config_test::commit_transaction(), OK_DB);
  ASSERT_TRUE(KDB_SimEnvironment::sys->sim->configure("config_fail_after", "-1"));
  // The changed group is still flagged after the failed commit. This reload clears the flag and
  // returns the mirror to the system's value, and the next line checks that the system kept it.
  groups.RefreshChanged();
  EXPECT_EQ(config_test::read_encoded(*t), before);
}

// A module that records its loads; nobody asks for it until the test does.
class TProbeModule : public TKDBModule {
public:
  static constexpr const char* KDBClassName = "TProbeModule";
  static constexpr const char* ModuleName = "Probe";
  // Two counters, so that the test can tell a full load from a reload of sent variables. They
  // belong to the instance and start at 0 when it is created, which is why a load done by the
  // creation itself shows up as 1.
  int loads = 0, changedLoads = 0;
  void RefreshAll() override { ++loads; }
  void RefreshChanged() override { ++changedLoads; }
  void RefreshVariable(int) override {}
};

TEST(KDBModules, RegistryRefreshesCreateOnlyWhereAsked) {
  TKDBModulesList& list = TKDBModulesList::Get();
  // The probe stays registered after this test, so later refreshes through the registry reach it
  // too; its methods only count, which makes that harmless.
  list.RegisterModule<TProbeModule>();
  list.RegisterModule<TProbeModule>();  // once in the list
  const auto modules = list.Modules();
  EXPECT_EQ(std::count(modules.begin(), modules.end(), &KDBModuleClass<TProbeModule>()), 1);

  // Reloading the modules in use creates none that nobody has used yet.
  list.RefreshAll(true);
  EXPECT_FALSE(TSingleton::InstanceCreated<TProbeModule>());
  // Reloading what was sent creates it, and its creation loads everything once.
  list.RefreshChanged();
  // Checked before the instance is asked for. TSingleton::Instance on the next line would itself
  // create the module and hide whether the refresh had done so.
  ASSERT_TRUE(TSingleton::InstanceCreated<TProbeModule>());
  TProbeModule& probe = TSingleton::Instance<TProbeModule>();
  EXPECT_EQ(probe.loads, 1);
  // Creation already loaded everything, so the refresh that caused it does not add a reload of
  // changed variables on top. Once the module exists, the same call counts in changedLoads, as the
  // last line shows.
  EXPECT_EQ(probe.changedLoads, 0);
  list.RefreshAll(true);  // in use now: reloaded
  EXPECT_EQ(probe.loads, 2);
  list.RefreshChanged();
  EXPECT_EQ(probe.changedLoads, 1);
}

// Loading a record whose wire fields are all unchanged keeps its values and still runs the
// record's load step (a group member forgets its edit marks).
TEST(KDBModules, LoadOfUnchangedFieldsStillRunsTheLoadStep) {
  std::unique_ptr<TVelmGroupMember_Base> made(TVelmGroupMember_Base::CreateInstance(nullptr));
  // The factory is called on the base class, yet the object has to be the derived one, because the
  // edit marks checked below live there. The cast gives null if the factory made a plain base
  // object, and the assertion stops before it is used.
  auto* member = dynamic_cast<TVelmGroupMember*>(made.get());
  ASSERT_NE(member, nullptr);
  member->name = QStringLiteral("north");
  member->address = QStringLiteral("10.1.2.3");
  // All three marks are set so that each has to be cleared by the load. A mark left at its initial
  // value could not show whether the load step ran at all.
  member->IsNew = member->IsModified = member->IsDeleted = true;
  TVelmGroupMember_Base::Wire wire;
  std::memset(static_cast<void*>(&wire), 0, sizeof wire);  // every NewState sau_Same
  // No field is flagged as changed, so name and address must survive although the wire record
  // holds only zeros. The marks must still go, which shows that the load step does not depend on
  // any field having arrived.
  member->CopyFromX(wire);
  EXPECT_EQ(member->name, QStringLiteral("north"));
  EXPECT_EQ(member->address, QStringLiteral("10.1.2.3"));
  EXPECT_FALSE(member->IsNew);
  EXPECT_FALSE(member->IsModified);
  EXPECT_FALSE(member->IsDeleted);
}

}  // namespace

// The signalling state machines reach the mirror whole, down to each state's events and timer,
// as the system's seed wrote them.
TEST(KDBModules, SignallingStateMachinesReachTheMirrorWhole) {
  KDB_Cas::TCasModule& cas = TSingleton::Instance<KDB_Cas::TGeneratedModule>();
  // Follows one path through the nested lists with the read-only accessors, down to the second
  // state of "cas_usr". The breadth over all machines is covered by expect_seeded_values; here the
  // types are spelled out, so a changed element type stops the compilation.
  const KDB_Cas::TCasDefFsmList* fsms = cas.CasDefFsmList();
  ASSERT_NE(fsms, nullptr);
  ASSERT_EQ(fsms->List->Count(), 2);
  const KDB_Cas::TCasFsm* usr = fsms->List->GetItem(0);
  EXPECT_EQ(usr->Name, QStringLiteral("cas_usr"));
  EXPECT_EQ(usr->version, QStringLiteral("1.0"));
  ASSERT_EQ(usr->states->Count(), 2);
  // The state SEIZED has a timer that really runs, 4000 ms, while the IDLE state before it is
  // seeded with 0. A timer taken from the wrong state would therefore be noticed.
  const KDB_Cas::TPtlState* seized = usr->states->GetItem(1);
  EXPECT_EQ(seized->state_name, QStringLiteral("SEIZED"));
  EXPECT_EQ(seized->line_pattern, QStringLiteral("0001"));
  ASSERT_EQ(seized->sigEvents->Count(), 1);
  EXPECT_EQ(seized->sigEvents->GetItem(0)->event, QStringLiteral("wink"));
  EXPECT_EQ(seized->sigEvents->GetItem(0)->qual_timer, 40);
  EXPECT_EQ(seized->sigEvents->GetItem(0)->next_state, QStringLiteral("IDLE"));
  ASSERT_EQ(seized->ccEvents->Count(), 1);
  EXPECT_EQ(seized->ccEvents->GetItem(0)->event, QStringLiteral("release"));
  ASSERT_EQ(seized->stateTmr->Count(), 1);
  EXPECT_EQ(seized->stateTmr->GetItem(0)->timeout_ms, 4000);
  EXPECT_EQ(seized->stateTmr->GetItem(0)->cause, QStringLiteral("timeout"));
  ASSERT_NE(cas.FxoDefFsmList(), nullptr);
  ASSERT_EQ(cas.FxoDefFsmList()->List->Count(), 1);
  EXPECT_EQ(cas.FxoDefFsmList()->List->GetItem(0)->states->GetItem(0)->stateTmr->GetItem(0)->timeout_ms, 6000);
}

// The directory synchronisation configuration reaches the mirror with its credentials, servers
// and schedule, as the system's seed wrote them.
TEST(KDBModules, TheLdapSyncContractReachesTheMirrorWhole) {
  // Reads the contract through const pointers and GetItem. Each nested list is asserted for its
  // count before an item is taken from it, so a contract that lost its servers gives a failure and
  // not a read past the end.
  const KDB_Settings::TLDAPClientSettings* ldap = TSingleton::Instance<KDB_Settings::TGeneratedModule>().ldap_client();
  ASSERT_NE(ldap, nullptr);
  ASSERT_NE(ldap->sync, nullptr);
  EXPECT_EQ(ldap->sync->last_used_sync_cfg_id, 1);
  ASSERT_EQ(ldap->sync->contracts->Count(), 1);
  const KDB_Settings::TLDAPClientSyncContract* c = ldap->sync->contracts->GetItem(0);
  EXPECT_FALSE(c->enabled);
  EXPECT_EQ(c->cfg_id, 1);
  EXPECT_EQ(c->cfg_name, QStringLiteral("Head office"));
  EXPECT_EQ(c->search_base, QStringLiteral("ou=people,dc=example,dc=org"));
  EXPECT_EQ(c->cred->name, QStringLiteral("cn=reader,dc=example,dc=org"));
  ASSERT_EQ(c->srv->Count(), 2);
  EXPECT_EQ(c->srv->GetItem(0)->host, QStringLiteral("dir1.example.org"));
  // Port, ssl and StartTLS are seeded as opposites in the two servers, so checking them on both
  // entries also shows that the servers keep their order.
  EXPECT_EQ(c->srv->GetItem(0)->port, 636);
  EXPECT_TRUE(c->srv->GetItem(0)->ssl);
  EXPECT_FALSE(c->srv->GetItem(0)->StartTLS);
  EXPECT_EQ(c->srv->GetItem(1)->host, QStringLiteral("dir2.example.org"));
  EXPECT_EQ(c->srv->GetItem(1)->port, 389);
  EXPECT_TRUE(c->srv->GetItem(1)->StartTLS);
  EXPECT_EQ(c->srv->GetItem(1)->timeout, 10);
  EXPECT_TRUE(c->enabled_schedule);
  EXPECT_EQ(c->next_sync_tstamp, 1767225600u);
  EXPECT_EQ(c->period_unit_cnt, 1);
  EXPECT_EQ(c->period_unit, KDB_Settings::TLDAPClientSyncScheduleUnit::SSU_Day);
  EXPECT_EQ(c->last_sync_tstamp, 1767139200u);
}

// The R2 dialer the protocols name reaches the mirror with its states, their events and both
// actions of a conditional event.
TEST(KDBModules, TheR2DialerReachesTheMirrorWhole) {
  KDB_MfR2::TGeneratedModule& r2 = TSingleton::Instance<KDB_MfR2::TGeneratedModule>();
  ASSERT_NE(r2.R2DefDialerList(), nullptr);
  ASSERT_EQ(r2.R2DefDialerList()->List->Count(), 1);
  const KDB_MfR2::TR2Dialer* dialer = r2.R2DefDialerList()->List->GetItem(0);
  EXPECT_EQ(dialer->Name, QStringLiteral("r2_dialer"));
  EXPECT_EQ(dialer->Display, QStringLiteral("R2 Dialer"));
  ASSERT_EQ(dialer->ptlStates->Count(), 2);
  // The first state has the conditional event: with "more_digits" met it stays in SEND_DIGITS and
  // starts timer T1, otherwise it goes to WAIT_ANSWER and stops T1. Start and stop are separate
  // members, so checking one on each branch shows that the branches were not exchanged.
  const KDB_MfR2::TR2_Kdb_State* send = dialer->ptlStates->GetItem(0);
  EXPECT_EQ(send->state, QStringLiteral("SEND_DIGITS"));
  EXPECT_EQ(send->recvCat, QStringLiteral("A"));
  ASSERT_EQ(send->evData->Count(), 1);
  const KDB_MfR2::TR2_Kdb_Event_Data* digit = send->evData->GetItem(0);
  EXPECT_EQ(digit->event, QStringLiteral("A1"));
  EXPECT_EQ(digit->condition, QStringLiteral("more_digits"));
  ASSERT_NE(digit->trueAction, nullptr);
  EXPECT_EQ(digit->trueAction->tone2Send, QStringLiteral("next_digit"));
  EXPECT_EQ(digit->trueAction->timer2Start, QStringLiteral("T1"));
  ASSERT_NE(digit->falseAction, nullptr);
  EXPECT_EQ(digit->falseAction->nextState, QStringLiteral("WAIT_ANSWER"));
  EXPECT_EQ(digit->falseAction->timer2Stop, QStringLiteral("T1"));
  const KDB_MfR2::TR2_Kdb_State* wait = dialer->ptlStates->GetItem(1);
  ASSERT_EQ(wait->evData->Count(), 1);
  ASSERT_NE(wait->evData->GetItem(0)->trueAction, nullptr);
  EXPECT_EQ(wait->evData->GetItem(0)->trueAction->notification, QStringLiteral("answer"));
  ASSERT_NE(r2.MFR2DefProtList(), nullptr);
  // The protocol refers to the dialer only by this text, so it has to equal the dialer's Name
  // checked above, or the reference would lead nowhere.
  EXPECT_EQ(r2.MFR2DefProtList()->List->GetItem(0)->DialerProtocol, QStringLiteral("r2_dialer"));
}

// The R2 user profiles are the module's one written variable: a changed copy is stored as
// variable 5 and nowhere else, an unchanged copy sends nothing, and no refresh of the module
// announces anything.
TEST(KDBModules, R2UserProfilesAloneAreSentAndRefreshingAnnouncesNothing) {
  auto& r2 = TSingleton::Instance<KDB_MfR2::TGeneratedModule>();
  Sim_Config_Store& store = KDB_SimEnvironment::sys->sim->config();
  // Takes a snapshot of the module's six tables. The result of load is not looked at, because the
  // snapshots are compared with one another and not with fixed bytes; each slot starts as an empty
  // string.
  auto stored = [&store] {
    std::vector<std::string> tables(6);
    for (int t = 0; t < 6; ++t) store.load(MfR2_config_module, t, tables[std::size_t(t)]);
    return tables;
  };
  // Runs one queue call in a transaction of its own. An ASSERT inside a lambda returns only from
  // the lambda, so after a failed commit the test goes on, and the checks that follow the call
  // report their own failures.
  auto commit = [](const std::function<void(const TransactionDescription&)>& queue) {
    TransactionDescription tx{};
    ASSERT_TRUE(config_test::start_transaction(&tx));
    queue(tx);
    ASSERT_EQ(config_test::commit_transaction(), OK_DB);
  };
  // Brings the mirror level with the system, so that the clone below counts as unchanged and the
  // flags start out cleared.
  r2.RefreshAll();
  const std::vector<std::string> before = stored();

  // Unchanged: nothing is sent, nothing stored, no flag.
  std::unique_ptr<KDB_MfR2::TR2UsrPrfList> same(r2.Clone_R2UsrPrfList());
  commit([&](const TransactionDescription& tx) { r2.QueueForUpdate(tx, {same.get()}); });
  EXPECT_FALSE(r2.Updated(KDB_MfR2::var_R2UsrPrfList));
  EXPECT_EQ(stored(), before);

  // Changed: stored as variable 5 only.
  std::unique_ptr<KDB_MfR2::TR2UsrPrfList> edited(r2.Clone_R2UsrPrfList());
  // The new profile gets the parent that the list has, and Add hands it to the list. The test does
  // not delete it; only the edited copy around it is held by a smart pointer.
  auto* p = KDB_MfR2::TR2Profile::CreateInstance(edited->List->Parent());
  p->Name = QStringLiteral("r2_mexico");
  p->Display = QStringLiteral("Mexico");
  p->txClgCategory = 2;
  p->rxNumDidDigits = 4;
  p->rxT3timeout = 15000;
  edited->List->Add(p);
  // Only the changed copy is queued. Its object type is enough for the module to know the
  // variable; no number is passed.
  commit([&](const TransactionDescription& tx) { r2.QueueForUpdate(tx, {edited.get()}); });
  EXPECT_TRUE(r2.Updated(KDB_MfR2::var_R2UsrPrfList));
  const std::vector<std::string> after = stored();
  // The five other tables have to be byte for byte as before. Together with the next check this
  // shows that the profile list went under its own number and did not land in the default list,
  // which holds profiles too.
  for (int t = 0; t < 5; ++t) EXPECT_EQ(after[std::size_t(t)], before[std::size_t(t)]) << "variable " << t;
  EXPECT_NE(after[5], before[5]);

  // Every refresh of the module, the reload of the sent variable included, posts nothing.
  g_notified.clear();
  r2.RefreshChanged();
  EXPECT_FALSE(r2.Updated(KDB_MfR2::var_R2UsrPrfList));
  ASSERT_EQ(r2.R2UsrPrfList()->List->Count(), 1);
  EXPECT_EQ(r2.R2UsrPrfList()->List->GetItem(0)->Name, QStringLiteral("r2_mexico"));
  EXPECT_EQ(r2.R2UsrPrfList()->List->GetItem(0)->rxT3timeout, 15000);
  r2.RefreshAll();
  // Reloads each variable singly as well, so the check for messages covers the three ways a module
  // can be refreshed. The vector was cleared before the first of them and not again since.
  for (int v = 0; v < KDB_MfR2::TGeneratedModule::VarCount; ++v) r2.RefreshVariable(v);
  EXPECT_TRUE(g_notified.empty());
}

// Two chat settings in one call: the error names the module and nothing of either is sent; the
// first stays flagged, so that the next reload reads it again.
TEST(KDBModules, TwoChatSettingsInOneCallAreRefusedBeforeAnythingIsSent) {
  auto& chat = TSingleton::Instance<KDB_Webchat::TGeneratedModule>();
  chat.RefreshAll();
  std::string before;
  Sim_Config_Store& store = KDB_SimEnvironment::sys->sim->config();
  ASSERT_TRUE(store.load(Webchat_config_module, inst_Webchat_Sys, before));
  // Each copy changes a different member. Both still belong to the one variable of the module, so
  // sending both would let the second overwrite the first one's change; the call is refused
  // instead.
  std::unique_ptr<KDB_Webchat::TSys> a(chat.Clone_Sys()), b(chat.Clone_Sys());
  a->maxAgentLegs += 1;
  b->maxMsgLen += 1;
  TransactionDescription tx{};
  ASSERT_TRUE(config_test::start_transaction(&tx));
  try {
    chat.QueueForUpdate(tx, {a.get(), b.get()});
    ADD_FAILURE() << "two chat settings queued";
  } catch (const EKDBDuplicatedVariable& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("Webchat"))) << e.Message().toStdString();
  }
  EXPECT_TRUE(chat.Updated(KDB_Webchat::var_Sys));
  // The transaction is still open after the exception and is closed here. It commits without error
  // and the stored bytes stay the same, which shows that the first copy was not sent before the
  // second was refused.
  ASSERT_EQ(config_test::commit_transaction(), OK_DB);
  std::string after;
  ASSERT_TRUE(store.load(Webchat_config_module, inst_Webchat_Sys, after));
  EXPECT_EQ(after, before);
  chat.RefreshChanged();
  EXPECT_FALSE(chat.Updated(KDB_Webchat::var_Sys));
  // Back to 3, the seeded number. The refused copy had 4, so a mirror that took over the queued
  // value would be noticed.
  EXPECT_EQ(chat.Sys()->maxAgentLegs, 3);
}

// The PRI and BRI user profiles sent in one call are stored as variables 3 and 7 and nowhere
// else, an unchanged copy among them is left out; a second PRI list in one call is refused with
// nothing sent; no refresh of the module announces anything.
TEST(KDBModules, IsdnUserProfilesAreStoredAsTheirOwnVariables) {
  auto& isdn = TSingleton::Instance<KDB_Isdn::TGeneratedModule>();
  Sim_Config_Store& store = KDB_SimEnvironment::sys->sim->config();
  // A snapshot of the module's eight tables in the order of their variable numbers, so that the
  // index in the comparison below is the variable's number.
  auto stored = [&store] {
    std::vector<std::string> tables(8);
    for (int t = 0; t < 8; ++t) store.load(Isdn_config_module, t, tables[std::size_t(t)]);
    return tables;
  };
  // Takes the lists' common base type, so one helper serves the PRI and the BRI profiles. The
  // shown text is the name in capitals: "bri_network" becomes "BRI_NETWORK", which is what the
  // mirror is asked for after the reload.
  auto profile = [](TKDBObjectList* list, const char* name) {
    auto* p = KDB_Isdn::TIsdnProfile::CreateInstance(list->Parent());
    p->Name = QString::fromLatin1(name);
    p->Display = QString::fromLatin1(name).toUpper();
    list->Add(p);
  };
  isdn.RefreshAll();
  const std::vector<std::string> before = stored();
  std::unique_ptr<KDB_Isdn::TPriUsrPrfList> pri(isdn.Clone_PriUsrPrfList());
  std::unique_ptr<KDB_Isdn::TBriUsrPrfList> bri(isdn.Clone_BriUsrPrfList());
  std::unique_ptr<KDB_Isdn::TPriUsrProtList> same(isdn.Clone_PriUsrProtList());
  profile(pri->List, "pri_network");
  profile(bri->List, "bri_network");
  TransactionDescription tx{};
  ASSERT_TRUE(config_test::start_transaction(&tx));
  // The unchanged copy stands between the two changed ones. Leaving it out must not end the walk
  // over the list, or the BRI profiles after it would not be sent.
  isdn.QueueForUpdate(tx, {pri.get(), same.get(), bri.get()});
  ASSERT_EQ(config_test::commit_transaction(), OK_DB);
  EXPECT_TRUE(isdn.Updated(KDB_Isdn::var_PriUsrPrfList));
  EXPECT_TRUE(isdn.Updated(KDB_Isdn::var_BriUsrPrfList));
  EXPECT_FALSE(isdn.Updated(KDB_Isdn::var_PriUsrProtList));
  const std::vector<std::string> after = stored();
  for (int t = 0; t < 8; ++t) {
    // Both directions are checked: tables 3 and 7 must have changed and the six others must not. A
    // PRI list stored under the BRI number would fail on both kinds of table.
    if (t == 3 || t == 7) EXPECT_NE(after[std::size_t(t)], before[std::size_t(t)]) << "variable " << t;
    else EXPECT_EQ(after[std::size_t(t)], before[std::size_t(t)]) << "variable " << t;
  }
  g_notified.clear();
  // The message list was cleared just before and is judged only at the end of the test, so it also
  // covers the refused call and the full reloads further down.
  isdn.RefreshChanged();
  ASSERT_EQ(isdn.PriUsrPrfList()->List->Count(), 1);
  EXPECT_EQ(isdn.PriUsrPrfList()->List->GetItem(0)->Name, QStringLiteral("pri_network"));
  ASSERT_EQ(isdn.BriUsrPrfList()->List->Count(), 1);
  EXPECT_EQ(isdn.BriUsrPrfList()->List->GetItem(0)->Display, QStringLiteral("BRI_NETWORK"));

  std::unique_ptr<KDB_Isdn::TPriUsrPrfList> a(isdn.Clone_PriUsrPrfList()), b(isdn.Clone_PriUsrPrfList());
  profile(a->List, "a");
  profile(b->List, "b");
  ASSERT_TRUE(config_test::start_transaction(&tx));
  EXPECT_THROW(isdn.QueueForUpdate(tx, {a.get(), b.get()}), EKDBDuplicatedVariable);
  // Commits the transaction in which the call was refused. The snapshot after it has to equal the
  // one from before, so not even the first of the two lists may have been sent.
  ASSERT_EQ(config_test::commit_transaction(), OK_DB);
  EXPECT_EQ(stored(), after);
  isdn.RefreshAll();
  for (int v = 0; v < KDB_Isdn::TGeneratedModule::VarCount; ++v) isdn.RefreshVariable(v);
  EXPECT_TRUE(g_notified.empty());
}

// The user SIP profiles: an unchanged copy sends nothing; with profiles added, the update carries the variable's number and the
// whole list, every profile and field flagged; the system then holds it.
TEST(KDBModules, UserSipProfilesGoWholeWithEveryFieldFlagged) {
  auto& sip = TSingleton::Instance<KDB_SipProfiles::TGeneratedModule>();
  // Loads what the system holds, so that the clone is truly unchanged and the stored bytes read
  // next belong to the same state.
  sip.RefreshAll();
  // Unchanged: nothing sent, nothing flagged.
  std::string before, now;
  Sim_Config_Store& store = KDB_SimEnvironment::sys->sim->config();
  store.load(SipProfiles_config_module, inst_SipProfiles_user_profiles, before);
  {
    std::unique_ptr<KDB_SipProfiles::TUserSIPProfiles> same(sip.Clone_user_profiles());
    TransactionDescription tx{};
    ASSERT_TRUE(config_test::start_transaction(&tx));
    sip.QueueForUpdate(tx, {same.get()});
    ASSERT_EQ(config_test::commit_transaction(), OK_DB);
    EXPECT_FALSE(sip.Updated(KDB_SipProfiles::var_user_profiles));
    store.load(SipProfiles_config_module, inst_SipProfiles_user_profiles, now);
    EXPECT_EQ(now, before);
  }
  std::unique_ptr<KDB_SipProfiles::TUserSIPProfiles> edited(sip.Clone_user_profiles());
  for (const char* name : {"Carrier A", "Carrier B"}) {
    // Only the name is set. The remaining members keep what the factory gave them, and they still
    // have to go out flagged as changed, which the loop over the argument checks.
    auto* p = KDB_SipProfiles::TSIPProfile::CreateInstance(edited->list->Parent());
    p->Name = QString::fromLatin1(name);
    edited->list->Add(p);
  }
  // Builds the update argument by hand, the way ops_of does it, to look at the flags before
  // anything is sent. It is zeroed first, so a flag found set below was set by CopyToUpdate.
  SipProfiles_Update_Arg arg;
  std::memset(static_cast<void*>(&arg), 0, sizeof arg);
  sip.Holder(KDB_SipProfiles::var_user_profiles)->CopyToUpdate(arg, edited.get());
  EXPECT_EQ(arg.varID, inst_SipProfiles_user_profiles);
  EXPECT_EQ(arg.user_profiles_val.NewState, sau_Changed);
  // A reference into the argument, not a copy. It must not be used after DisposeArglist has
  // released what the argument points to.
  const auto& l = arg.user_profiles_val.val_.list;
  EXPECT_EQ(l.NewState, sau_Changed);
  // The whole list is carried, not only the two new profiles. The length is asserted since the
  // loop reads val up to it.
  ASSERT_EQ(l.dynamic_array.len, std::uint32_t(edited->list->Count()));
  for (std::uint32_t i = 0; i < l.dynamic_array.len; ++i) {
    const X_SipProfiles_TSIPProfile& p = l.dynamic_array.val[i];
    EXPECT_EQ(p.NewState, sau_Changed) << i;
    for (StateAfterUpdate f : {p.val_.Name.NewState, p.val_.Display.NewState, p.val_.hide_alg_reinvite.NewState,
                               p.val_.destination_source.NewState})
      EXPECT_EQ(f, sau_Changed) << i;
  }
  SipProfiles_Update_ArgList list;
  std::memset(static_cast<void*>(&list), 0, sizeof list);
  // Wraps the single argument as a list of length 1, because the dispose function takes lists. The
  // argument itself is a local variable; what gets released is the memory that CopyToUpdate
  // attached to it.
  list.list = {1, &arg};
  KDB_SipProfiles::DisposeArglist(list);

  TransactionDescription tx{};
  ASSERT_TRUE(config_test::start_transaction(&tx));
  sip.QueueForUpdate(tx, {edited.get()});
  ASSERT_EQ(config_test::commit_transaction(), OK_DB);
  sip.RefreshChanged();
  // Compared with the edited copy's count and not with 2, so the check also holds if the system
  // already had profiles of its own. The new ones were added at the end, so the last entry has to
  // be "Carrier B".
  ASSERT_EQ(sip.user_profiles()->list->Count(), edited->list->Count());
  EXPECT_EQ(sip.user_profiles()->list->GetItem(edited->list->Count() - 1)->Name, QStringLiteral("Carrier B"));
}

// Conference servers: an unchanged copy sends nothing; after a commit that sent them, the reload
// of changed modules reads the servers again and leaves the invitation defaults and the limits
// as they were, though the system changed them meanwhile.
TEST(KDBModules, SentConferenceServersAloneAreReloaded) {
  auto& conf = TSingleton::Instance<KDB_ConfServerSettings::TGeneratedModule>();
  // Start state for both halves: the mirror equals the system, and no variable is flagged.
  conf.RefreshAll();
  Sim_Config_Store& store = KDB_SimEnvironment::sys->sim->config();
  std::string before;
  store.load(ConfServerSettings_config_module, inst_ConfServerSettings_conf_servers, before);
  TransactionDescription tx{};
  std::unique_ptr<KDB_ConfServerSettings::ConfServers> same(conf.Clone_conf_servers());
  ASSERT_TRUE(config_test::start_transaction(&tx));
  conf.QueueForUpdate(tx, {same.get()});
  ASSERT_EQ(config_test::commit_transaction(), OK_DB);
  EXPECT_FALSE(conf.Updated(KDB_ConfServerSettings::var_conf_servers));
  std::string now;
  store.load(ConfServerSettings_config_module, inst_ConfServerSettings_conf_servers, now);
  EXPECT_EQ(now, before);

  std::unique_ptr<KDB_ConfServerSettings::ConfServers> edited(conf.Clone_conf_servers());
  // The server is created with the parent of the list it goes into and then handed to that list,
  // so the test does not delete it. The edited copy is kept until the end, because the reloaded
  // mirror is compared with it.
  auto* server = new KDB_ConfServerSettings::TConfServerConfig(edited->servers->Parent());
  server->name = QStringLiteral("Conference 1");
  server->address = QStringLiteral("10.0.0.7");
  server->ConfID_Length = 5;
  edited->servers->Add(server);
  ASSERT_TRUE(config_test::start_transaction(&tx));
  conf.QueueForUpdate(tx, {edited.get()});
  ASSERT_EQ(config_test::commit_transaction(), OK_DB);
  // The system changes the other two variables directly.
  const auto tables = config_test::all_tables();
  // Copies of the two other variables as the mirror shows them, taken before the system is
  // changed. After the reload the mirror must still equal these, although they are out of date by
  // then.
  std::unique_ptr<TKDBObject> defaults(conf.Clone_def_conf_server_param());
  std::unique_ptr<TKDBObject> limits(conf.Clone_conf_constants());
  for (int var : {int(inst_ConfServerSettings_def_conf_server_param), int(inst_ConfServerSettings_conf_constants)}) {
    const auto* t = table_of(tables, "ConfServerSettings", var);
    ASSERT_NE(t, nullptr);
    config_test::Value w(*t);
    t->read(w.get());
    // Changes the value in place in some way that the type allows; the test needs only that it
    // differs from before. It is then written through the table's own update function, so the
    // mirror gets no flag for it.
    ASSERT_TRUE(config_test::mutate(w.get(), t->type));
    ASSERT_EQ(t->update(w.get()), 0);
  }
  // Only the servers were sent through the module, so only they are flagged and read again. The
  // other two stay as they were until the full reload at the end.
  conf.RefreshChanged();
  EXPECT_FALSE(conf.Updated(KDB_ConfServerSettings::var_conf_servers));
  ASSERT_EQ(conf.conf_servers()->servers->Count(), edited->servers->Count());
  EXPECT_TRUE(conf.conf_servers()->Equals(*edited));
  EXPECT_TRUE(conf.def_conf_server_param()->Equals(*defaults));
  EXPECT_TRUE(conf.conf_constants()->Equals(*limits));
  conf.RefreshAll();
  EXPECT_FALSE(conf.def_conf_server_param()->Equals(*defaults));  // the system's change was real
}

// Cas profiles: each list is stored as its own variable (FXS user profiles 11, CAS user profiles 5,
// CAS default profiles 4), an unchanged copy sends nothing, a list item is no variable, and no
// refresh of the module announces anything.
TEST(KDBModules, CasProfileListsAreStoredAsTheirOwnVariables) {
  auto& cas = TSingleton::Instance<KDB_Cas::TGeneratedModule>();
  Sim_Config_Store& store = KDB_SimEnvironment::sys->sim->config();
  // A snapshot of all eighteen tables. Looking at the whole module, and not only at the expected
  // tables, is what shows that no list was stored under a neighbour's number.
  auto stored = [&store] {
    std::vector<std::string> tables(18);
    for (int t = 0; t < 18; ++t) store.load(Cas_config_module, t, tables[std::size_t(t)]);
    return tables;
  };
  // Compares two snapshots in both directions. With {5, 11}, those two tables must differ and the
  // sixteen others must be equal; a listed table that did not change fails just like an unlisted
  // one that did.
  auto changed_only = [](const std::vector<std::string>& a, const std::vector<std::string>& b, std::vector<int> which) {
    for (int t = 0; t < int(a.size()); ++t) {
      const bool expected = std::find(which.begin(), which.end(), t) != which.end();
      EXPECT_EQ(a[std::size_t(t)] != b[std::size_t(t)], expected) << "variable " << t;
    }
  };
  // One transaction for each call. The queue step is passed in as a function, because the
  // transaction description exists only in here and has to be started before it is used.
  auto commit = [](const std::function<void(const TransactionDescription&)>& queue) {
    TransactionDescription tx{};
    ASSERT_TRUE(config_test::start_transaction(&tx));
    queue(tx);
    ASSERT_EQ(config_test::commit_transaction(), OK_DB);
  };
  cas.RefreshAll();
  const std::vector<std::string> start = stored();

  std::unique_ptr<KDB_Cas::TCasUsrPrfList> same(cas.Clone_CasUsrPrfList());
  commit([&](const TransactionDescription& tx) { cas.QueueForUpdate(tx, {same.get()}); });
  EXPECT_FALSE(cas.Updated(KDB_Cas::var_CasUsrPrfList));
  EXPECT_EQ(stored(), start);

  std::unique_ptr<KDB_Cas::TFxsUsrPrfList> fxs(cas.Clone_FxsUsrPrfList());
  auto* f = KDB_Cas::TFxsProfile::CreateInstance(fxs->List->Parent());
  f->Name = QStringLiteral("fxs_long_loop");
  fxs->List->Add(f);
  std::unique_ptr<KDB_Cas::TCasUsrPrfList> usr(cas.Clone_CasUsrPrfList());
  auto* c = KDB_Cas::TCasProfile::CreateInstance(usr->List->Parent());
  c->Name = QStringLiteral("em_wink");
  usr->List->Add(c);
  // Two lists of different content in one call. Each is matched to its variable by its own type,
  // and their order in the call is not the order of their numbers.
  commit([&](const TransactionDescription& tx) { cas.QueueForUpdate(tx, {fxs.get(), usr.get()}); });
  EXPECT_TRUE(cas.Updated(KDB_Cas::var_FxsUsrPrfList));
  EXPECT_TRUE(cas.Updated(KDB_Cas::var_CasUsrPrfList));
  const std::vector<std::string> sent = stored();
  changed_only(start, sent, {5, 11});
  // Clears the two flags. Otherwise the check further down, that the user list is not flagged when
  // only the default list is sent, would see the flag of this commit.
  cas.RefreshChanged();

  // The default list has the user list's content type, yet goes as variable 4.
  std::unique_ptr<KDB_Cas::TCasDefPrfList> def(cas.Clone_CasDefPrfList());
  // The same item class as in the user list. What decides the variable is the list object around
  // it, TCasDefPrfList here and TCasUsrPrfList above.
  auto* d = KDB_Cas::TCasProfile::CreateInstance(def->List->Parent());
  d->Name = QStringLiteral("em_immediate");
  def->List->Add(d);
  commit([&](const TransactionDescription& tx) { cas.QueueForUpdate(tx, {def.get()}); });
  EXPECT_TRUE(cas.Updated(KDB_Cas::var_CasDefPrfList));
  EXPECT_FALSE(cas.Updated(KDB_Cas::var_CasUsrPrfList));
  // Compared with the snapshot taken after the first commit and not with the start, so that tables
  // 5 and 11 do not count as changed again.
  changed_only(sent, stored(), {4});

  // A protocol is an item of a list, not a variable.
  std::unique_ptr<KDB_Cas::TCasProtocol> protocol(KDB_Cas::TCasProtocol::CreateInstance(nullptr));
  TransactionDescription tx{};
  try {
    cas.QueueForUpdate(tx, {protocol.get()});
    ADD_FAILURE() << "a protocol queued";
  } catch (const EKDBNotAVariable& e) {
    EXPECT_EQ(e.Message(), "The object is not a variable in the module Cas.");
  }

  // From here on any message would come from the refreshes alone. The first one still has a sent
  // variable to read, the default list, so the silence also covers a reload of something that
  // really changed.
  g_notified.clear();
  cas.RefreshChanged();
  cas.RefreshAll();
  EXPECT_TRUE(g_notified.empty());
  // The new profile was added at the end, so it is looked for in the last place; the seeded
  // "cas_default" stands before it. The count is asserted because the index is the count minus
  // one.
  ASSERT_GT(cas.CasDefPrfList()->List->Count(), 0);
  EXPECT_EQ(cas.CasDefPrfList()->List->GetItem(cas.CasDefPrfList()->List->Count() - 1)->Name,
            QStringLiteral("em_immediate"));
}

// Occ: two call-result vectors in one call are refused naming the module when the first differs
// from the current value; a first equal to it is skipped before it is counted and the second is
// judged alone; anything else is no variable of the module.
TEST(KDBModules, OccCallResultsAreJudgedOnlyWhenTheyDiffer) {
  auto& occ = TSingleton::Instance<KDB_Occ::TGeneratedModule>();
  occ.RefreshAll();
  // Stays unedited and therefore equal to the mirror's current value. It is used after the refused
  // call, which is possible because queuing changes the flags but not the mirror's values.
  std::unique_ptr<KDB_Occ::TCallResultVector> same(occ.Clone_CallResults());
  std::unique_ptr<KDB_Occ::TCallResultVector> a(occ.Clone_CallResults()), b(occ.Clone_CallResults());
  ASSERT_GT(a->results->Count(), 1);
  // The two copies rename different results, "Busy" in a and "No answer" in b. After the reload
  // the two names tell which of the copies reached the system.
  a->results->GetItem(1)->name = QStringLiteral("Line busy");
  b->results->GetItem(2)->name = QStringLiteral("Nobody answered");
  TransactionDescription tx{};
  ASSERT_TRUE(config_test::start_transaction(&tx));
  try {
    occ.QueueForUpdate(tx, {a.get(), b.get()});
    ADD_FAILURE() << "two changed call-result vectors queued";
  } catch (const EKDBDuplicatedVariable& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("Occ"))) << e.Message().toStdString();
  }
  // Two vectors again, yet accepted: the first equals the current value and is passed over before
  // the count, so b is the only one sent. The transaction is the one in which the refused call was
  // made, and it is still usable.
  occ.QueueForUpdate(tx, {same.get(), b.get()});
  ASSERT_EQ(config_test::commit_transaction(), OK_DB);
  occ.RefreshChanged();
  // b's name has arrived, and the result that a had renamed still reads "Busy". So nothing of the
  // refused call was kept for the commit. The new name stays in the system, which is why the
  // comparisons with the seeds have to come earlier.
  EXPECT_EQ(occ.CallResults()->results->GetItem(2)->name, QStringLiteral("Nobody answered"));
  EXPECT_EQ(occ.CallResults()->results->GetItem(1)->name, QStringLiteral("Busy"));

  // A valid variable, but of another module. It is refused with the same message as an object that
  // is no variable anywhere, and the module named in it is the one that was asked, not the one it
  // belongs to.
  std::unique_ptr<KDB_Webchat::TSys> other(TSingleton::Instance<KDB_Webchat::TGeneratedModule>().Clone_Sys());
  try {
    occ.QueueForUpdate(tx, {other.get()});
    ADD_FAILURE() << "chat settings queued to Occ";
  } catch (const EKDBNotAVariable& e) {
    EXPECT_EQ(e.Message(), "The object is not a variable in the module Occ.");
  }
}
