// The generated module mirrors against velmsim (127.0.136.1): every module loads, a failed commit
// leaves mirror and system as they were, and another administrator's change reloads exactly the
// variables it names.
#include <gtest/gtest.h>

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
