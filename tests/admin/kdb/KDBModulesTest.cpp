// The generated module mirrors against velmsim (127.0.136.1): every module loads, an edited
// copy of each variable is sent in a transaction and read back after the commit, a failed commit
// leaves mirror and system as they were, and another administrator's change reloads exactly
// the variables it names.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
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

using namespace KDB_VelmGroups;

#pragma pop_macro("slots")

namespace {

constexpr const char* kPassword = "Mirror-Test-Pw1";

struct Reports {
  std::mutex lock;
  std::vector<std::string> items;
  static Reports& instance() {
    static Reports r;
    return r;
  }
  static void callback(std::int32_t, const char* message, void*) {
    std::lock_guard<std::mutex> g(instance().lock);
    instance().items.emplace_back(message ? message : "");
  }
  std::size_t count() {
    std::lock_guard<std::mutex> g(lock);
    return items.size();
  }
};

std::vector<std::uint32_t> g_notified;
void record_notify(std::uint32_t m) { g_notified.push_back(m); }

// One system and one logged-in library for the whole program.
class Mirror_Environment : public ::testing::Environment {
public:
  void SetUp() override {
    ADLL_Init();
    ADLL_SetExceptionCallback(&Reports::callback);
    Velmsim_Options o;
    o.address = 0x7F000000u | (136u << 8) | 1u;
    o.admin_password = kPassword;
    sys = std::make_unique<Sim_Fixture>(o);
    conn = std::make_unique<Admin_Connection>(sys->address(), kPassword);
    ASSERT_TRUE(conn->ok());
    RegisterVelmGroupsClasses();
    SetKDBNotifier(&record_notify);
  }
  void TearDown() override {
    TSingleton::DoneSingletonHash();
    conn.reset();
    sys.reset();
    ADLL_Fini();
  }
  static std::unique_ptr<Sim_Fixture> sys;
  static std::unique_ptr<Admin_Connection> conn;
};
std::unique_ptr<Sim_Fixture> Mirror_Environment::sys;
std::unique_ptr<Admin_Connection> Mirror_Environment::conn;
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Mirror_Environment);

// A generic view of one module class.
struct Module_Ops {
  const char* name;
  std::function<TKDBModule&()> instance;
  std::function<int()> var_count;
  std::function<TKDBObject*(int)> current;
  std::function<TKDBObject*(int)> clone;
  std::function<void(int, TKDBObject*, const void*)> read_into;
  std::function<bool(int)> updated;
  std::function<void(const TransactionDescription&, std::vector<TKDBObject*>)> queue;
};

template <class Mod>
Module_Ops ops_of(const char* name) {
  return {name,
          []() -> TKDBModule& { return TSingleton::Instance<Mod>(); },
          [] { return Mod::VarCount; },
          [](int v) -> TKDBObject* {
            auto* h = TSingleton::Instance<Mod>().Holder(v);
            return h ? h->Current() : nullptr;
          },
          [](int v) -> TKDBObject* {
            auto* h = TSingleton::Instance<Mod>().Holder(v);
            return h ? h->Clone() : nullptr;
          },
          [](int v, TKDBObject* o, const void* env) { TSingleton::Instance<Mod>().Holder(v)->GetFromEnvelope(o, env); },
          [](int v) { return TSingleton::Instance<Mod>().Updated(v); },
          [](const TransactionDescription& t, std::vector<TKDBObject*> objs) {
            TSingleton::Instance<Mod>().QueueForUpdate(t, objs);
          }};
}

std::vector<Module_Ops> all_modules() {
  return {ops_of<KDB_Acd::TGeneratedModule>("Acd"),
          ops_of<KDB_CallRouting::TGeneratedModule>("CallRouting"),
          ops_of<KDB_Cas::TGeneratedModule>("Cas"),
          ops_of<KDB_Circuits::TGeneratedModule>("Circuits"),
          ops_of<KDB_ConfServerSettings::TGeneratedModule>("ConfServerSettings"),
          ops_of<KDB_Isdn::TGeneratedModule>("Isdn"),
          ops_of<KDB_MfR2::TGeneratedModule>("MfR2"),
          ops_of<TVelmGroupsModule>("VelmGroups"),
          ops_of<KDB_VelmSlaves::TGeneratedModule>("VelmSlaves"),
          ops_of<KDB_Network::TGeneratedModule>("Network"),
          ops_of<KDB_Occ::TGeneratedModule>("Occ"),
          ops_of<KDB_Settings::TGeneratedModule>("Settings"),
          ops_of<KDB_SipProfiles::TGeneratedModule>("SipProfiles"),
          ops_of<KDB_SPMDb::TGeneratedModule>("SPMDb"),
          ops_of<KDB_Webchat::TGeneratedModule>("Webchat")};
}

const config_test::Table_Ops* table_of(const std::vector<config_test::Table_Ops>& tables, const char* module, int var) {
  for (const auto& t : tables)
    if (std::strcmp(t.module, module) == 0 && t.number == var) return &t;
  return nullptr;
}

// The system's value of a variable, read again into a fresh copy of the mirror's class.
std::unique_ptr<TKDBObject> from_system(const Module_Ops& m, const config_test::Table_Ops& t, int var) {
  std::unique_ptr<TKDBObject> fresh(m.clone(var));
  config_test::Value v(t);
  t.read(v.get());
  m.read_into(var, fresh.get(), v.get());
  return fresh;
}

TEST(KDBModules, EveryModuleLoadsWhatTheSystemHolds) {
  const auto tables = config_test::all_tables();
  for (const Module_Ops& m : all_modules()) {
    SCOPED_TRACE(m.name);
    m.instance();
    int vars = 0;
    for (int v = 0; v < m.var_count(); ++v) {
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

// Each variable: the system's value with one field changed (through the record's description),
// read into a clone, queued in a transaction and committed; the reload shows it, and so does
// the system.
TEST(KDBModules, EditedCopiesAreSentInATransactionAndReadBack) {
  const auto tables = config_test::all_tables();
  for (const Module_Ops& m : all_modules()) {
    SCOPED_TRACE(m.name);
    for (int v = 0; v < m.var_count(); ++v) {
      if (!m.current(v)) continue;
      // A plain copy of a class two variables share is taken for the first of them.
      bool shared = false;
      for (int w = 0; w < v; ++w)
        shared = shared || (m.current(w) && typeid(*m.current(w)) == typeid(*m.current(v)));
      if (shared) continue;
      const auto* t = table_of(tables, m.name, v);
      SCOPED_TRACE(t->table);
      config_test::Value wire(*t);
      t->read(wire.get());
      if (!config_test::mutate(wire.get(), t->type)) continue;  // nothing this test can change
      std::unique_ptr<TKDBObject> edited(m.clone(v));
      m.read_into(v, edited.get(), wire.get());
      if (edited->Equals(*m.current(v))) continue;  // the change is one the mirror does not hold
      TransactionDescription tx{};
      ASSERT_TRUE(config_test::start_transaction(&tx));
      m.queue(tx, {edited.get()});
      EXPECT_TRUE(m.updated(v));
      EXPECT_FALSE(m.current(v)->Equals(*edited));  // not before the commit
      ASSERT_EQ(config_test::commit_transaction(), OK_DB);
      m.instance().RefreshChanged();
      EXPECT_FALSE(m.updated(v));
      EXPECT_TRUE(m.current(v)->Equals(*edited));
      EXPECT_TRUE(from_system(m, *t, v)->Equals(*edited));
    }
  }
  EXPECT_EQ(Reports::instance().count(), 0u);
}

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
  ASSERT_TRUE(Mirror_Environment::sys->sim->configure("config_fail_after", "1"));
  EXPECT_NE(config_test::commit_transaction(), OK_DB);
  ASSERT_TRUE(Mirror_Environment::sys->sim->configure("config_fail_after", "-1"));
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
  EXPECT_TRUE(groups.group()->Equals(*from_system(ops_of<TVelmGroupsModule>("VelmGroups"), *tg, inst_VelmGroups_group)));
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
