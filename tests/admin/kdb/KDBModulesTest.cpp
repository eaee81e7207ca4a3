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

constexpr const char* kPassword = "Mirror-Test-Pw1";

std::vector<std::uint32_t>& g_notified = KDB_SimEnvironment::notified;
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new KDB_SimEnvironment(136, kPassword, true));

std::vector<Module_Ops> all_modules() {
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
    const std::pair<std::int32_t, std::int32_t> ints[] = {
        {sip->TCP_Port, 5060},        {sip->UDP_Port, 5060},           {sip->RegExpTime, 3600},
        {sip->MinRegInterval, 60},    {sip->IdleTCPConTimeout, 600},   {sip->Timer_T1, 500},
        {sip->Timer_T2, 4000},        {sip->SessionExpTimer, 1800},    {sip->MinSessionExpTimer, 90},
        {sip->SubsExpTime, 3600},     {sip->MinSubsInterval, 60},      {sip->MaxRetryTimeout, 32},
        {sip->BlockPeriod, 300},      {sip->UDP_Port2, 0},             {sip->TLS_Port, 5061},
        {sip->GenPswLen, 12},         {sip->velmwren->DeviceRegTime, 3600},
        {sip->velmwren->heartbeat->interval, 30}};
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
    auto* k = (*y->contracts)[0];
    EXPECT_FALSE(k->enabled);
    EXPECT_EQ(k->cfg_id, 1);
    EXPECT_EQ(txt(k->cfg_name), "Head office");
    EXPECT_EQ(txt(k->search_base), "ou=people,dc=example,dc=org");
    EXPECT_EQ(txt(k->cred->name), "cn=reader,dc=example,dc=org");
    EXPECT_TRUE(k->enabled_schedule);
    EXPECT_EQ(k->next_sync_tstamp, 1767225600u);
    EXPECT_EQ(k->period_unit_cnt, 1);
    EXPECT_EQ(k->period_unit, KDB_Settings::TLDAPClientSyncScheduleUnit::SSU_Day);
    EXPECT_EQ(k->last_sync_tstamp, 1767139200u);
    ASSERT_EQ(k->srv->Count(), 2);
    const char* hosts[] = {"dir1.example.org", "dir2.example.org"};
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
      const char *name, *pattern, *sig, *cc, *next;
      int timeout_ms;
    };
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
    for (const Machine& x : machines) {
      SCOPED_TRACE(x.name);
      ASSERT_GT(x.list->Count(), x.index);
      auto* f = (*x.list)[x.index];
      EXPECT_EQ(txt(f->Name), x.name);
      EXPECT_EQ(txt(f->version), "1.0");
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
    struct Action {
      const char *tone, *next, *start, *stop, *notification;
    };
    struct State {
      const char *name, *recv, *event, *condition;
      Action yes, no;
    };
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
      const std::pair<KDB_MfR2::TR2_Kdb_Event_Action*, const Action*> acts[] = {{e->trueAction, &states[i].yes},
                                                                               {e->falseAction, &states[i].no}};
      for (const auto& [a, want] : acts) {
        EXPECT_EQ(txt(a->tone2Send), want->tone);
        EXPECT_EQ(txt(a->nextState), want->next);
        EXPECT_EQ(txt(a->timer2Start), want->start);
        EXPECT_EQ(txt(a->timer2Stop), want->stop);
        EXPECT_EQ(txt(a->notification), want->notification);
        EXPECT_EQ(txt(a->action1), "");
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
    EXPECT_EQ(s->location_id, 0);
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
    EXPECT_EQ(c->silentTime->beginMinsFromMidnight, 21 * 60);
    EXPECT_EQ(c->silentTime->endMinsFromMidnight, 8 * 60);
  }
}

TEST(KDBModules, EveryModuleLoadsWhatTheSystemHolds) {
  const auto tables = config_test::all_tables();
  for (const Module_Ops& m : all_modules()) {
    SCOPED_TRACE(m.name);
    m.instance();
    int vars = 0;
    for (int v = 0; v < m.var_count; ++v) {
      if (!m.current(v)) continue;  // a table of rows
      ++vars;
      const auto* t = table_of(tables, m.name, v);
      ASSERT_NE(t, nullptr);
      std::unique_ptr<TKDBObject> sys = from_system(m, *t, v);
      EXPECT_TRUE(m.current(v)->Equals(*sys)) << t->table;
      EXPECT_FALSE(m.updated(v));
    }
    EXPECT_GT(vars, 0);
  }
  expect_seeded_values();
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
    for (int v = 0; v < m.var_count; ++v) live.push_back(m.current(v));
    m.instance().ReloadAnew();
    for (int v = 0; v < m.var_count; ++v) {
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
  static std::vector<std::string> ran;  // the listeners stay registered
  TKDBModulesList::OnReloadedAnew([] { ran.push_back("first"); });
  TKDBModulesList::OnReloadedAnew([] {
    ran.push_back("second");
    throw std::runtime_error("lists not rebuilt");
  });
  TKDBModulesList::OnReloadedAnew([] { ran.push_back("third"); });
  const QStringList failed = TKDBModulesList::Get().ReloadCreatedAnew();
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"}));
  EXPECT_EQ(failed, QStringList{QStringLiteral("lists not rebuilt")});
  ran.clear();
}

// The system's stored bytes of seeded tables, word for word as written here from the seeds'
// values and the records' described field order: a record whose fields the generated code
// carries in another order or width, the same way both ways, fails here.
struct Words {
  std::string bytes;
  Words& w(std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(char((v >> shift) & 0xFF));
    return *this;
  }
  Words& changed(std::uint32_t v) { return w(1).w(v); }  // a value flagged as changed
  Words& text(const char* t) {                            // a changed text: length, bytes, padding
    w(1);
    const std::size_t n = std::strlen(t);
    w(std::uint32_t(n));
    bytes.append(t, n);
    bytes.append((4 - n % 4) % 4, '\0');
    return *this;
  }
};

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
    ASSERT_TRUE(KDB_SimEnvironment::sys->sim->config().load(r.module, r.table, stored)) << r.what;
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
  const char* module;
  std::int32_t number;
  std::string value;
};

// A state machine of the signalling seeds: per state its line-signal event, call-control event
// and timer.
struct Fsm_State {
  const char *name, *pattern, *sig, *cc, *next;
  int timeout_ms;
};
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

std::vector<Seeded_Table> seeded_tables() {
  const std::string acd_group[2] = {"Sales", "Support"};
  std::string groups;
  for (int i = 0; i < 2; ++i)
    groups += "TACDGroup{sys_service_id=(0 " + std::to_string(100 + i) + ") general=TGeneralSettings{description=\"" +
              acd_group[i] + "\" accept_personal_calls=true acd_wrapup_tmo=10 Language=0} " +
              "call_handling=TCallHandlingSettings{call_distrib_action=" + (i == 0 ? "xcdaRoundRobin" : "xcdaRingAll") +
              " ring_timeout=20} que=TQueConfiguration{enable_music_on_hold=true average_time=120} " +
              "qcb=TQueueCallback{enable=false timeout=60} inbound_DIDs=[TInboundDID{number=\"" +
              (i == 0 ? "+15550100" : "+15550200") + "\" description=\"" + acd_group[i] + "\"}]} ";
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
      {"Settings", inst_Settings_tftp, "TTFTPSetup{internal_server=true}"},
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
       "default_search_filter=\"(objectClass=person)\" "
       "contracts=[TLDAPClientSyncContract{enabled=false cfg_id=1 cfg_name=\"Head office\" "
       "search_base=\"ou=people,dc=example,dc=org\" cred={name=\"cn=reader,dc=example,dc=org\" passwd=\"\"} "
       "srv=[TLDAPClientConnect{host=\"dir1.example.org\" port=636 ssl=true StartTLS=false timeout=10} "
       "TLDAPClientConnect{host=\"dir2.example.org\" port=389 ssl=false StartTLS=true timeout=10}] "
       "enabled_schedule=true next_sync_tstamp=1767225600 period_unit_cnt=1 period_unit=xSSU_Day "
       "last_sync_tstamp=1767139200}] last_used_sync_cfg_id=1} auth={enabled=false srv=[]}}"},
      {"Settings", inst_Settings_web,
       "TWebSettings{api=TWebServerConfig{enabled=false port=8080 ssl=false default_crt=true verify_client=false} "
       "admin=TWebServerConfig{enabled=true port=443 ssl=true default_crt=true verify_client=false} "
       "phone=TWebServerConfig{enabled=true port=80 ssl=false default_crt=true verify_client=false}}"},
      {"Settings", inst_Settings_apcupsd,
       "TAPCUPSSettings{onBatteryDelaySeconds=60 onBatteryLevelPercent=20 onRemainingMinutes=5 onTimeoutSeconds=600}"},
      {"Settings", inst_Settings_cluster, "TClusterWhiteList{members=<0 0 0 0 0>}"},

      {"Acd", inst_Acd_acd_groups,
       "TACDConfig{templates=[TScriptTemplate{id=1 version=1 open_window=true name=\"Customer call\" "
       "title=\"Caller details\" template_type=xttHTML}] groups=[" + groups + "]}"},

      {"Occ", inst_Occ_CallResults,
       "TCallResultVector{results=[TCallResult{id=xcallres_answered name=\"Answered\"} "
       "TCallResult{id=xcallres_busy name=\"Busy\"} TCallResult{id=xcallres_noanswer name=\"No answer\"}]}"},
      {"Occ", inst_Occ_CallLists,
       "TCallListVector{lists=[TCallList{id=(0 1) cf=[TCustomField{id=1 name=\"Customer name\" type=0 def_value=\"\"}]}]}"},
      {"Occ", inst_Occ_Campaigns,
       "TCampaignVector{campaigns=[TCampaign{sys_service_id=(0 300) description=\"Customer survey\" numericID=\"1\" "
       "autoDestroyAfterMins=0 maxSimultCalls=4 calllist_id=(0 1) dialPrefix=\"9\" enqueuedThresholdMins=60 "
       "callProcessing=TCallProcessingRules{onAnswered=TOnAnswered{scriptLocation=51} "
       "onNotAnswered=TOnNotAnswered{maxRedialCount=3 onCallResult=[TOnCallResult{callResult=xcallres_busy "
       "action=xcresa_redial redialAfterMins=15 altAction=xcresalt_afterprevnumber}]}} "
       "silentTime=TSilentTime{enabled=true beginMinsFromMidnight=1260 endMinsFromMidnight=480} "
       "imports=[] exports=[]}]}"},

      {"Cas", inst_Cas_CasDefProtList,
       "TCasDefProtList{List=["
       "TCasProtocol{Name=\"cas_em_wink\" Display=\"E&M Wink\" DefaultProfile=\"cas_default\" UsrFsm=\"cas_usr\" NetFsm=\"cas_net\"} "
       "TCasProtocol{Name=\"cas_em_immediate\" Display=\"E&M Immediate\" DefaultProfile=\"cas_default\" UsrFsm=\"cas_usr\" NetFsm=\"cas_net\"} "
       "TCasProtocol{Name=\"cas_fxs_loop_start\" Display=\"FXS Loop Start\" DefaultProfile=\"cas_default\" UsrFsm=\"cas_usr\" NetFsm=\"\"}]}"},
      {"Cas", inst_Cas_CasDefFsmList,
       "TCasDefFsmList{List=[" +
           fsm("cas_usr", {{"IDLE", "1001", "seize", "setup", "SEIZED", 0}, {"SEIZED", "0001", "wink", "release", "IDLE", 4000}}) +
           fsm("cas_net", {{"IDLE", "1001", "seize", "setup", "WINK", 0}, {"WINK", "0001", "answer", "release", "IDLE", 200}}) +
           "]}"},
      {"Cas", inst_Cas_CasDefPrfList, "TCasDefPrfList{List=[TCasProfile{Name=\"cas_default\" Display=\"CAS Default\"}]}"},
      {"Cas", inst_Cas_FxsDefProtList,
       "TFxsDefProtList{List=[TFxsProtocol{Name=\"fxs_loop_start\" Display=\"Loop Start\" DefaultProfile=\"fxs_default\" "
       "LoopType=xALT_LOOP Fsm=\"fxs_ls\"}]}"},
      {"Cas", inst_Cas_FxsDefFsmList,
       "TFxsDefFsmList{List=[" + fsm("fxs_ls", {{"ONHOOK", "01", "offhook", "ring", "OFFHOOK", 0}}) + "]}"},
      {"Cas", inst_Cas_FxsDefPrfList, "TFxsDefPrfList{List=[TFxsProfile{Name=\"fxs_default\" Display=\"FXS Default\"}]}"},
      {"Cas", inst_Cas_FxoDefProtList,
       "TFxoDefProtList{List=["
       "TFxoProtocol{Name=\"fxo_loop_start\" Display=\"Loop Start\" DefaultProfile=\"fxo_default\" Fsm=\"fxo_ls\"} "
       "TFxoProtocol{Name=\"fxo_ground_start\" Display=\"Ground Start\" DefaultProfile=\"fxo_default\" Fsm=\"fxo_ls\"}]}"},
      {"Cas", inst_Cas_FxoDefFsmList,
       "TFxoDefFsmList{List=[" + fsm("fxo_ls", {{"IDLE", "01", "ring", "seize", "RINGING", 6000}}) + "]}"},
      {"Cas", inst_Cas_FxoDefPrfList,
       "TFxoDefPrfList{List=[TFxoProfile{Name=\"fxo_default\" Display=\"FXO Default\" nDigDtBreak=1}]}"},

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
      {"MfR2", inst_MfR2_R2DefPrfList, "TR2DefPrfList{List=[TR2Profile{Name=\"r2_default\" Display=\"R2 Default\"}]}"},
  };
}

TEST(KDBModules, EveryTableOfTheNestedModulesIsStoredInTheDescribedOrder) {
  // Each variable record of the signalling modules carries its list and nothing else.
  for (const char* m : {"Cas", "MfR2"})
    for (const auto& t : config_test::all_tables())
      if (std::strcmp(t.module, m) == 0) described_words::Layouts::also(std::string(t.type->name_).substr(2), {"List"});
  const std::vector<Seeded_Table> seeded = seeded_tables();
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
      std::string value = "{}";
      for (const Seeded_Table& s : seeded)
        if (std::strcmp(s.module, module) == 0 && s.number == t.number) {
          value = s.value;
          ++named;
        }
      const std::string record = std::string(t.type->name_).substr(2);
      std::string expected;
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
  EXPECT_EQ(named, int(seeded.size()));  // every written table is one of the modules'
}

// Edited copies of every variable, sent and read back through the classes the program uses:
// KDBHandWrittenTest.

TEST(KDBModules, FailedCommitLeavesMirrorAndSystemAsTheyWere) {
  auto& groups = TVelmGroupsModule::Instance();
  const auto tables = config_test::all_tables();
  const auto* t = table_of(tables, "VelmGroups", inst_VelmGroups_config);
  const std::string before = config_test::read_encoded(*t);
  std::unique_ptr<TVelmGroupConfig> keep(TVelmGroupConfig::CreateCopy(*groups.config(), nullptr));
  std::unique_ptr<TVelmGroupConfig> c(groups.Clone_config());
  c->dial_plan->prefix_len += 3;
  std::unique_ptr<TVelmGroup> g(groups.Clone_group());
  g->name += "x";
  TransactionDescription tx{};
  ASSERT_TRUE(config_test::start_transaction(&tx));
  groups.QueueForUpdate(tx, {c.get(), g.get()});
  ASSERT_TRUE(KDB_SimEnvironment::sys->sim->configure("config_fail_after", "1"));
  EXPECT_NE(config_test::commit_transaction(), OK_DB);
  ASSERT_TRUE(KDB_SimEnvironment::sys->sim->configure("config_fail_after", "-1"));
  g_notified.clear();
  groups.RefreshChanged();
  EXPECT_TRUE(groups.config()->Equals(*keep));
  EXPECT_EQ(config_test::read_encoded(*t), before);
  // Both sent variables reloaded and announced, nothing else.
  EXPECT_EQ(g_notified, (std::vector<std::uint32_t>{kVelmGroupChangeMessage, kVelmGroupChangeMessage}));
  EXPECT_FALSE(groups.Updated(var_config));
  EXPECT_FALSE(groups.Updated(var_group));
}

TEST(KDBModules, AnotherAdministratorsChangeReloadsExactlyTheNamedVariables) {
  TKDBModulesList::Get().RegisterModule<TVelmGroupsModule>();
  auto& groups = TVelmGroupsModule::Instance();
  // The other administrator changes the group and the configuration directly in the system.
  const auto tables = config_test::all_tables();
  for (int var : {int(inst_VelmGroups_group), int(inst_VelmGroups_config)}) {
    const auto* t = table_of(tables, "VelmGroups", var);
    config_test::Value w(*t);
    t->read(w.get());
    ASSERT_TRUE(config_test::mutate(w.get(), t->type));
    ASSERT_EQ(t->update(w.get()), 0);
  }
  std::unique_ptr<TKDBObject> oldConfig(groups.Holder(var_config)->Clone());
  g_notified.clear();
  const std::int32_t kinds[] = {dbdk_VelmGroups_Group, dbdk_VelmGroups_Group};
  KDBRefreshForDataKinds(kinds, 2);
  EXPECT_EQ(g_notified, std::vector<std::uint32_t>{kVelmGroupChangeMessage});
  const auto* tg = table_of(tables, "VelmGroups", inst_VelmGroups_group);
  EXPECT_TRUE(groups.group()->Equals(*from_system(ops_of<TVelmGroupsModule>("VelmGroups", &KDB_VelmGroups::DisposeArglist), *tg, inst_VelmGroups_group)));
  EXPECT_TRUE(groups.config()->Equals(*oldConfig));  // not named: not reloaded
}

TEST(KDBModules, QueueRefusalsSendNothingAndKeepFlags) {
  auto& groups = TVelmGroupsModule::Instance();
  groups.RefreshAll();
  TransactionDescription tx{};
  // Unchanged copies are left out: no call, no flag.
  std::unique_ptr<TVelmGroup> same(groups.Clone_group());
  groups.QueueForUpdate(tx, {same.get()});
  EXPECT_FALSE(groups.Updated(var_group));
  groups.QueueForUpdate(tx, {});
  // A member is no variable of the module.
  std::unique_ptr<TVelmGroupMember_Base> member(TVelmGroupMember_Base::CreateInstance(nullptr));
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
  EXPECT_THROW(groups.QueueForUpdate(tx, {a.get(), b.get()}), EKDBDuplicatedVariable);
  EXPECT_TRUE(groups.Updated(var_group));
  groups.RefreshAll();
  EXPECT_FALSE(groups.Updated(var_group));
}

}  // namespace

// The signalling state machines reach the mirror whole, down to each state's events and timer,
// as the system's seed wrote them.
TEST(KDBModules, SignallingStateMachinesReachTheMirrorWhole) {
  KDB_Cas::TCasModule& cas = TSingleton::Instance<KDB_Cas::TGeneratedModule>();
  const KDB_Cas::TCasDefFsmList* fsms = cas.CasDefFsmList();
  ASSERT_NE(fsms, nullptr);
  ASSERT_EQ(fsms->List->Count(), 2);
  const KDB_Cas::TCasFsm* usr = fsms->List->GetItem(0);
  EXPECT_EQ(usr->Name, QStringLiteral("cas_usr"));
  EXPECT_EQ(usr->version, QStringLiteral("1.0"));
  ASSERT_EQ(usr->states->Count(), 2);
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
  EXPECT_EQ(r2.MFR2DefProtList()->List->GetItem(0)->DialerProtocol, QStringLiteral("r2_dialer"));
}

// The R2 user profiles are the module's one written variable: a changed copy is stored as
// variable 5 and nowhere else, an unchanged copy sends nothing, and no refresh of the module
// announces anything.
TEST(KDBModules, R2UserProfilesAloneAreSentAndRefreshingAnnouncesNothing) {
  auto& r2 = TSingleton::Instance<KDB_MfR2::TGeneratedModule>();
  Sim_Config_Store& store = KDB_SimEnvironment::sys->sim->config();
  auto stored = [&store] {
    std::vector<std::string> tables(6);
    for (int t = 0; t < 6; ++t) store.load(MfR2_config_module, t, tables[std::size_t(t)]);
    return tables;
  };
  auto commit = [](const std::function<void(const TransactionDescription&)>& queue) {
    TransactionDescription tx{};
    ASSERT_TRUE(config_test::start_transaction(&tx));
    queue(tx);
    ASSERT_EQ(config_test::commit_transaction(), OK_DB);
  };
  r2.RefreshAll();
  const std::vector<std::string> before = stored();

  // Unchanged: nothing is sent, nothing stored, no flag.
  std::unique_ptr<KDB_MfR2::TR2UsrPrfList> same(r2.Clone_R2UsrPrfList());
  commit([&](const TransactionDescription& tx) { r2.QueueForUpdate(tx, {same.get()}); });
  EXPECT_FALSE(r2.Updated(KDB_MfR2::var_R2UsrPrfList));
  EXPECT_EQ(stored(), before);

  // Changed: stored as variable 5 only.
  std::unique_ptr<KDB_MfR2::TR2UsrPrfList> edited(r2.Clone_R2UsrPrfList());
  auto* p = KDB_MfR2::TR2Profile::CreateInstance(edited->List->Parent());
  p->Name = QStringLiteral("r2_mexico");
  p->Display = QStringLiteral("Mexico");
  p->txClgCategory = 2;
  p->rxNumDidDigits = 4;
  p->rxT3timeout = 15000;
  edited->List->Add(p);
  commit([&](const TransactionDescription& tx) { r2.QueueForUpdate(tx, {edited.get()}); });
  EXPECT_TRUE(r2.Updated(KDB_MfR2::var_R2UsrPrfList));
  const std::vector<std::string> after = stored();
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
  ASSERT_EQ(config_test::commit_transaction(), OK_DB);
  std::string after;
  ASSERT_TRUE(store.load(Webchat_config_module, inst_Webchat_Sys, after));
  EXPECT_EQ(after, before);
  chat.RefreshChanged();
  EXPECT_FALSE(chat.Updated(KDB_Webchat::var_Sys));
  EXPECT_EQ(chat.Sys()->maxAgentLegs, 3);
}

// The PRI and BRI user profiles sent in one call are stored as variables 3 and 7 and nowhere
// else, an unchanged copy among them is left out; a second PRI list in one call is refused with
// nothing sent; no refresh of the module announces anything.
TEST(KDBModules, IsdnUserProfilesAreStoredAsTheirOwnVariables) {
  auto& isdn = TSingleton::Instance<KDB_Isdn::TGeneratedModule>();
  Sim_Config_Store& store = KDB_SimEnvironment::sys->sim->config();
  auto stored = [&store] {
    std::vector<std::string> tables(8);
    for (int t = 0; t < 8; ++t) store.load(Isdn_config_module, t, tables[std::size_t(t)]);
    return tables;
  };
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
  isdn.QueueForUpdate(tx, {pri.get(), same.get(), bri.get()});
  ASSERT_EQ(config_test::commit_transaction(), OK_DB);
  EXPECT_TRUE(isdn.Updated(KDB_Isdn::var_PriUsrPrfList));
  EXPECT_TRUE(isdn.Updated(KDB_Isdn::var_BriUsrPrfList));
  EXPECT_FALSE(isdn.Updated(KDB_Isdn::var_PriUsrProtList));
  const std::vector<std::string> after = stored();
  for (int t = 0; t < 8; ++t) {
    if (t == 3 || t == 7) EXPECT_NE(after[std::size_t(t)], before[std::size_t(t)]) << "variable " << t;
    else EXPECT_EQ(after[std::size_t(t)], before[std::size_t(t)]) << "variable " << t;
  }
  g_notified.clear();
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
    auto* p = KDB_SipProfiles::TSIPProfile::CreateInstance(edited->list->Parent());
    p->Name = QString::fromLatin1(name);
    edited->list->Add(p);
  }
  SipProfiles_Update_Arg arg;
  std::memset(static_cast<void*>(&arg), 0, sizeof arg);
  sip.Holder(KDB_SipProfiles::var_user_profiles)->CopyToUpdate(arg, edited.get());
  EXPECT_EQ(arg.varID, inst_SipProfiles_user_profiles);
  EXPECT_EQ(arg.user_profiles_val.NewState, sau_Changed);
  const auto& l = arg.user_profiles_val.val_.list;
  EXPECT_EQ(l.NewState, sau_Changed);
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
  list.list = {1, &arg};
  KDB_SipProfiles::DisposeArglist(list);

  TransactionDescription tx{};
  ASSERT_TRUE(config_test::start_transaction(&tx));
  sip.QueueForUpdate(tx, {edited.get()});
  ASSERT_EQ(config_test::commit_transaction(), OK_DB);
  sip.RefreshChanged();
  ASSERT_EQ(sip.user_profiles()->list->Count(), edited->list->Count());
  EXPECT_EQ(sip.user_profiles()->list->GetItem(edited->list->Count() - 1)->Name, QStringLiteral("Carrier B"));
}

// Conference servers: an unchanged copy sends nothing; after a commit that sent them, the reload
// of changed modules reads the servers again and leaves the invitation defaults and the limits
// as they were, though the system changed them meanwhile.
TEST(KDBModules, SentConferenceServersAloneAreReloaded) {
  auto& conf = TSingleton::Instance<KDB_ConfServerSettings::TGeneratedModule>();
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
  std::unique_ptr<TKDBObject> defaults(conf.Clone_def_conf_server_param());
  std::unique_ptr<TKDBObject> limits(conf.Clone_conf_constants());
  for (int var : {int(inst_ConfServerSettings_def_conf_server_param), int(inst_ConfServerSettings_conf_constants)}) {
    const auto* t = table_of(tables, "ConfServerSettings", var);
    ASSERT_NE(t, nullptr);
    config_test::Value w(*t);
    t->read(w.get());
    ASSERT_TRUE(config_test::mutate(w.get(), t->type));
    ASSERT_EQ(t->update(w.get()), 0);
  }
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
  auto stored = [&store] {
    std::vector<std::string> tables(18);
    for (int t = 0; t < 18; ++t) store.load(Cas_config_module, t, tables[std::size_t(t)]);
    return tables;
  };
  auto changed_only = [](const std::vector<std::string>& a, const std::vector<std::string>& b, std::vector<int> which) {
    for (int t = 0; t < int(a.size()); ++t) {
      const bool expected = std::find(which.begin(), which.end(), t) != which.end();
      EXPECT_EQ(a[std::size_t(t)] != b[std::size_t(t)], expected) << "variable " << t;
    }
  };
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
  commit([&](const TransactionDescription& tx) { cas.QueueForUpdate(tx, {fxs.get(), usr.get()}); });
  EXPECT_TRUE(cas.Updated(KDB_Cas::var_FxsUsrPrfList));
  EXPECT_TRUE(cas.Updated(KDB_Cas::var_CasUsrPrfList));
  const std::vector<std::string> sent = stored();
  changed_only(start, sent, {5, 11});
  cas.RefreshChanged();

  // The default list has the user list's content type, yet goes as variable 4.
  std::unique_ptr<KDB_Cas::TCasDefPrfList> def(cas.Clone_CasDefPrfList());
  auto* d = KDB_Cas::TCasProfile::CreateInstance(def->List->Parent());
  d->Name = QStringLiteral("em_immediate");
  def->List->Add(d);
  commit([&](const TransactionDescription& tx) { cas.QueueForUpdate(tx, {def.get()}); });
  EXPECT_TRUE(cas.Updated(KDB_Cas::var_CasDefPrfList));
  EXPECT_FALSE(cas.Updated(KDB_Cas::var_CasUsrPrfList));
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

  g_notified.clear();
  cas.RefreshChanged();
  cas.RefreshAll();
  EXPECT_TRUE(g_notified.empty());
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
  std::unique_ptr<KDB_Occ::TCallResultVector> same(occ.Clone_CallResults());
  std::unique_ptr<KDB_Occ::TCallResultVector> a(occ.Clone_CallResults()), b(occ.Clone_CallResults());
  ASSERT_GT(a->results->Count(), 1);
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
  occ.QueueForUpdate(tx, {same.get(), b.get()});
  ASSERT_EQ(config_test::commit_transaction(), OK_DB);
  occ.RefreshChanged();
  EXPECT_EQ(occ.CallResults()->results->GetItem(2)->name, QStringLiteral("Nobody answered"));
  EXPECT_EQ(occ.CallResults()->results->GetItem(1)->name, QStringLiteral("Busy"));

  std::unique_ptr<KDB_Webchat::TSys> other(TSingleton::Instance<KDB_Webchat::TGeneratedModule>().Clone_Sys());
  try {
    occ.QueueForUpdate(tx, {other.get()});
    ADD_FAILURE() << "chat settings queued to Occ";
  } catch (const EKDBNotAVariable& e) {
    EXPECT_EQ(e.Message(), "The object is not a variable in the module Occ.");
  }
}
