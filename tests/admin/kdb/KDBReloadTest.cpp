// Another administrator's change reaches the mirror (velmsim on 127.0.141.2): a second library
// host process logged in as "operator" commits through the library's transaction exports; the
// system tells this program the kinds of data that changed, and the mirror reloads exactly the
// variables those kinds name. A silent or a failed commit tells nobody.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Qt first; its keyword macros are then put aside for the record headers.
#include "kdb/KDBUtils.h"
#pragma push_macro("slots")
#undef slots
#include "../../uilib/AdminLoginSupport.h"
#include "ConfigTables.h"
#include "ConfigTestSupport.h"
#include "HostProcess.h"
#include "IPC_AdminUI.h"
#include "IPC_DBDataKind.h"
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
#include "VelmConfigCatalogue.h"
#include "kdb/KDBChangeDispatch.h"
#include "ConfigurationModules.h"
#include "kdb/VelmGroups.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Login.h"
#include "sim/Velmsim.h"
#include "platform/Platform.h"
#include "uilib/VelmUILibA.h"
#include "uilib/dbmgr/DMC_Exports.h"
#pragma pop_macro("slots")

#include "KDBModuleOps.h"

namespace {

// What the library reported to the host.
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
  std::string last() {
    std::lock_guard<std::mutex> g(lock);
    return items.empty() ? std::string() : items.back();
  }
};

// Every generated module class, registered with the modules registry so the change dispatch
// reaches the ones in use.
std::vector<Module_Ops> all_modules() {
  return {ops_of<KDB_Acd::TGeneratedModule>("Acd", &KDB_Acd::DisposeArglist),
          ops_of<KDB_CallRouting::TGeneratedModule>("CallRouting", &KDB_CallRouting::DisposeArglist),
          ops_of<KDB_Cas::TGeneratedModule>("Cas", &KDB_Cas::DisposeArglist),
          ops_of<KDB_Circuits::TGeneratedModule>("Circuits", &KDB_Circuits::DisposeArglist),
          ops_of<KDB_ConfServerSettings::TGeneratedModule>("ConfServerSettings",
                                                            &KDB_ConfServerSettings::DisposeArglist),
          ops_of<KDB_Isdn::TGeneratedModule>("Isdn", &KDB_Isdn::DisposeArglist),
          ops_of<KDB_MfR2::TGeneratedModule>("MfR2", &KDB_MfR2::DisposeArglist),
          ops_of<KDB_VelmGroups::TVelmGroupsModule>("VelmGroups", &KDB_VelmGroups::DisposeArglist),
          ops_of<KDB_VelmSlaves::TGeneratedModule>("VelmSlaves", &KDB_VelmSlaves::DisposeArglist),
          ops_of<KDB_Network::TGeneratedModule>("Network", &KDB_Network::DisposeArglist),
          ops_of<KDB_Occ::TGeneratedModule>("Occ", &KDB_Occ::DisposeArglist),
          ops_of<KDB_Settings::TGeneratedModule>("Settings", &KDB_Settings::DisposeArglist),
          ops_of<KDB_SipProfiles::TGeneratedModule>("SipProfiles", &KDB_SipProfiles::DisposeArglist),
          ops_of<KDB_SPMDb::TGeneratedModule>("SPMDb", &KDB_SPMDb::DisposeArglist),
          ops_of<KDB_Webchat::TGeneratedModule>("Webchat", &KDB_Webchat::DisposeArglist)};
}

template <class... Mod>
void register_modules() {
  (TKDBModulesList::Get().RegisterModule<Mod>(), ...);
}

constexpr const char* kAdminPassword = "Reload-Admin-Pw1";
constexpr const char* kOperatorPassword = "Reload-Operator-Pw2";

// The change notifications the library hands to this program, kept in arrival order.
class Notices {
public:
  using Record = std::unique_ptr<TAdminUINotification, void (*)(TAdminUINotification*)>;

  static Notices& instance() {
    static Notices n;
    return n;
  }
  static int sink(void*, std::uint32_t message, std::uintptr_t, std::intptr_t lparam) {
    if (message != ADM_DLL_CHANGE_NOTIFICATION || !lparam) return 0;
    Notices& n = instance();
    std::lock_guard<std::mutex> g(n.lock_);
    n.records_.emplace_back(reinterpret_cast<TAdminUINotification*>(lparam), &free_record);
    n.arrived_.notify_all();
    return 1;
  }
  // The next notification, or none after `ms` milliseconds.
  Record next(int ms) {
    std::unique_lock<std::mutex> g(lock_);
    arrived_.wait_for(g, std::chrono::milliseconds(ms), [&] { return !records_.empty(); });
    if (records_.empty()) return Record(nullptr, &free_record);
    Record r = std::move(records_.front());
    records_.pop_front();
    return r;
  }
  void clear() {
    std::lock_guard<std::mutex> g(lock_);
    records_.clear();
  }

private:
  static void free_record(TAdminUINotification* r) {
    if (r) TAdminUINotification_Free_Clone(r);
  }
  std::mutex lock_;
  std::condition_variable arrived_;
  std::deque<Record> records_;
};

std::vector<std::int32_t> kinds_of(const TAdminUINotification& n) {
  std::vector<std::int32_t> k;
  for (std::uint32_t i = 0; i < n.change_Events.List.len; ++i) k.push_back(std::int32_t(n.change_Events.List.val[i]));
  return k;
}

// The window messages the mirror posts after reloads.
std::vector<std::uint32_t> g_posted;
void record_post(std::uint32_t message) { g_posted.push_back(message); }

// One system, this program's library logged in as "admin", and the other administrator's host.
class Reload_Environment : public ::testing::Environment {
public:
  void SetUp() override {
    ADLL_Init();
    ADLL_SetExceptionCallback(&Reports::callback);
    ADM_SetMessageReciever(&Notices::sink, nullptr);
    RegisterConfigurationModules();  // the classes the modules' factories build
    KDB_VelmGroups::RegisterVelmGroupsClasses();
    register_modules<KDB_Acd::TGeneratedModule, KDB_CallRouting::TGeneratedModule, KDB_Cas::TGeneratedModule,
                     KDB_Circuits::TGeneratedModule, KDB_ConfServerSettings::TGeneratedModule,
                     KDB_Isdn::TGeneratedModule, KDB_MfR2::TGeneratedModule, KDB_VelmSlaves::TGeneratedModule,
                     KDB_Network::TGeneratedModule, KDB_Occ::TGeneratedModule, KDB_Settings::TGeneratedModule,
                     KDB_SipProfiles::TGeneratedModule, KDB_SPMDb::TGeneratedModule, KDB_Webchat::TGeneratedModule>();
    SetKDBNotifier(&record_post);
  }
  void TearDown() override {
    TSingleton::DoneSingletonHash();
    ADM_SetMessageReciever(nullptr, nullptr);
    ADLL_Fini();
  }
  // A fresh system for each case, so no case sees what another one committed.
  static void start_system() {
    Velmsim_Options o;
    o.address = 0x7F000000u | (141u << 8) | 2u;
    o.admin_password = kAdminPassword;
    sys = std::make_unique<Sim_Fixture>(o);
    ASSERT_TRUE(sys->sim->login().add_admin("operator", kOperatorPassword));
    conn = std::make_unique<Admin_Connection>(sys->address(), kAdminPassword);
    ASSERT_TRUE(conn->ok());
    other = std::make_unique<Host_Process>(CONFIGDB_HOST, sys->address(), "operator", kOperatorPassword, true);
    ASSERT_TRUE(other->wait_line("logged-in", 1, 120000)) << (other->lines.empty() ? "" : other->lines.back());
  }
  static void stop_system() {
    if (other) {
      EXPECT_EQ(other->finish(), 0);
    }
    other.reset();
    conn.reset();
    sys.reset();
  }
  static std::unique_ptr<Sim_Fixture> sys;
  static std::unique_ptr<Admin_Connection> conn;
  static std::unique_ptr<Host_Process> other;
};
std::unique_ptr<Sim_Fixture> Reload_Environment::sys;
std::unique_ptr<Admin_Connection> Reload_Environment::conn;
std::unique_ptr<Host_Process> Reload_Environment::other;
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Reload_Environment);

class KDBReload : public ::testing::Test {
 protected:
  void SetUp() override { Reload_Environment::start_system(); }
  void TearDown() override { Reload_Environment::stop_system(); }
};

Host_Process& other() { return *Reload_Environment::other; }

// Sends one command to the other administrator's host and returns its answer line.
std::string ask(const std::string& command, const std::string& answer) {
  const std::size_t before = other().count_with(answer);
  if (!other().send(command) || !other().wait_with(answer, before + 1)) return "no answer to " + command;
  return other().last(answer);
}

std::size_t occurrences(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

int module_number(const char* name) {
  for (const Velm_Config_Module& m : velm_config_modules)
    if (std::strcmp(m.name, name) == 0) return m.number;
  return -1;
}

struct Table_Ref {
  const char* module;
  int table;
};

// A variable of the mirror as it stood: the object the module holds and a copy of its value.
struct Snapshot {
  struct Entry {
    const Module_Ops* module;
    int var;
    TKDBObject* object;
    std::unique_ptr<TKDBObject> copy;
  };
  std::vector<Entry> entries;
  explicit Snapshot(const std::vector<Module_Ops>& modules) {
    for (const Module_Ops& m : modules)
      for (int v = 0; v < m.var_count; ++v)
        if (TKDBObject* o = m.current(v)) entries.push_back({&m, v, o, std::unique_ptr<TKDBObject>(m.clone(v))});
  }
};

// Every variable the test itself changes directly in the system (this program is told nothing
// of its own changes), so a variable the dispatch reloads shows the system's value and one it
// leaves alone keeps the old one. Returns the changed variables.
std::vector<Table_Ref> change_directly(const std::vector<Module_Ops>& modules, const char* except_module,
                                       const std::vector<int>& except_tables) {
  std::vector<Table_Ref> changed;
  const auto tables = config_test::all_tables();
  for (const Module_Ops& m : modules) {
    if (std::strcmp(m.name, except_module) != 0) continue;
    for (int v = 0; v < m.var_count; ++v) {
      if (!m.current(v) || std::find(except_tables.begin(), except_tables.end(), v) != except_tables.end()) continue;
      const auto* t = table_of(tables, m.name, v);
      config_test::Value w(*t);
      t->read(w.get());
      if (!config_test::mutate(w.get(), t->type)) continue;
      if (t->update(w.get()) == 0) changed.push_back({m.name, v});
    }
  }
  return changed;
}

struct Reload_Case {
  const char* name;
  std::vector<Table_Ref> commits;           // what the other administrator changes
  bool in_transaction;                      // else each change is sent on its own
  std::vector<std::int32_t> kinds;          // what the system announces
  std::vector<Table_Ref> reloaded;          // table -1: every variable of the module
  std::vector<std::uint32_t> messages = {};  // posted to the windows after the reloads
};


bool is_reloaded(const Reload_Case& c, const char* module, int var) {
  for (const Table_Ref& r : c.reloaded)
    if (std::strcmp(r.module, module) == 0 && (r.table < 0 || r.table == var)) return true;
  return false;
}

TEST_F(KDBReload, AnotherAdministratorsCommitReloadsExactlyTheNamedVariables) {
  const std::vector<Reload_Case> cases = {
      {"one circuit kind", {{"Circuits", inst_Circuits_fxo}}, true, {dbdk_FXO}, {{"Circuits", inst_Circuits_fxo}}},
      {"dial plan", {{"CallRouting", inst_CallRouting_dial_plan}}, true, {dbdk_Dial_Plan},
       {{"CallRouting", inst_CallRouting_dial_plan}}},
      {"two modules in one transaction",
       {{"CallRouting", inst_CallRouting_itsp}, {"Circuits", inst_Circuits_PCM}},
       true,
       {dbdk_ITSP, dbdk_PCM},
       {{"CallRouting", inst_CallRouting_itsp}, {"Circuits", inst_Circuits_PCM}}},
      {"group", {{"VelmGroups", inst_VelmGroups_group}}, true, {dbdk_VelmGroups_Group},
       {{"VelmGroups", inst_VelmGroups_group}}, {KDB_VelmGroups::kVelmGroupChangeMessage}},
      {"master system", {{"VelmSlaves", inst_VelmSlaves_master}}, true, {dbdk_SlavesMaster},
       {{"VelmSlaves", inst_VelmSlaves_master}}},
      {"conference servers reload their module", {{"ConfServerSettings", inst_ConfServerSettings_conf_servers}}, true,
       {dbdk_ConfServer}, {{"ConfServerSettings", -1}}},
      {"a change sent outside a transaction", {{"Circuits", inst_Circuits_bri}}, false, {dbdk_BRI},
       {{"Circuits", inst_Circuits_bri}}},
      // Announced, but the mirror does not act on these kinds.
      {"accounting", {{"CallRouting", inst_CallRouting_accounting}}, true, {dbdk_Accounting}, {}},
      {"slave system", {{"VelmSlaves", inst_VelmSlaves_slave}}, true, {dbdk_SlavesSlave}, {}},
      // No kind names the settings: nothing is announced, nothing reloaded.
      {"settings", {{"Settings", inst_Settings_sip}}, true, {}, {}},
  };
  const std::vector<Module_Ops> modules = all_modules();
  const auto tables = config_test::all_tables();
  std::size_t stale_witnesses = 0;
  for (const Reload_Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Module_Ops& m : modules) m.instance().RefreshAll();
    Notices::instance().clear();

    // The witnesses: the other variables of the first changed module, changed behind the
    // mirror's back.
    std::vector<int> sent;
    for (const Table_Ref& r : c.commits)
      if (std::strcmp(r.module, c.commits[0].module) == 0) sent.push_back(r.table);
    const std::vector<Table_Ref> witnesses = change_directly(modules, c.commits[0].module, sent);
    const Snapshot before(modules);

    // This program's listeners write one line per notice they hear.
    velm::platform::Debug_Output_Capture heard;
    std::map<std::string, std::size_t> notices;
    for (const Table_Ref& r : c.commits) ++notices[r.module];
    if (c.in_transaction) {
      ASSERT_EQ(ask("begin", "begun"), "begun 1");
    }
    for (const Table_Ref& r : c.commits) {
      ASSERT_EQ(ask(std::string("update ") + r.module + " " + std::to_string(r.table), "updated"), "updated 0");
    }
    if (c.in_transaction) {
      ASSERT_EQ(ask("commit", "committed"), "committed 0");
    }
    // The module's own notice arrives too; it changes nothing here.
    for (auto& [module, count] : notices)
      for (int i = 0; i < 500 && occurrences(heard.text(), module + "_Listener, RunUpdate arrived...") < count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    Notices::Record notice = Notices::instance().next(c.kinds.empty() ? 300 : 10000);
    if (c.kinds.empty()) {
      EXPECT_TRUE(notice == nullptr) << kinds_of(*notice).size();
    } else {
      ASSERT_TRUE(notice != nullptr);
      EXPECT_EQ(kinds_of(*notice), c.kinds);
      g_posted.clear();
      KDBDispatchExternalChange(notice.get());
      EXPECT_EQ(g_posted, c.messages);
    }
    EXPECT_TRUE(Notices::instance().next(0) == nullptr);  // one notice per commit


    for (const Snapshot::Entry& e : before.entries) {
      SCOPED_TRACE(std::string(e.module->name) + " variable " + std::to_string(e.var));
      // Reloads fill the module's objects in place.
      ASSERT_EQ(e.module->current(e.var), e.object);
      const auto* t = table_of(tables, e.module->name, e.var);
      if (is_reloaded(c, e.module->name, e.var)) {
        EXPECT_TRUE(e.object->Equals(*from_system(*e.module, *t, e.var)));
        EXPECT_FALSE(e.module->updated(e.var));
      } else {
        EXPECT_TRUE(e.object->Equals(*e.copy));
        bool witness = false;
        for (const Table_Ref& w : witnesses)
          witness = witness || (std::strcmp(w.module, e.module->name) == 0 && w.table == e.var);
        if (witness && !e.object->Equals(*from_system(*e.module, *t, e.var))) ++stale_witnesses;
      }
    }
    // The variables sent and not reloaded, and the untouched witnesses, show the old values.
    for (const Table_Ref& r : c.commits) {
      if (is_reloaded(c, r.module, r.table)) continue;
      for (const Module_Ops& m : modules) {
        if (std::strcmp(m.name, r.module) != 0) continue;
        EXPECT_FALSE(m.current(r.table)->Equals(*from_system(m, *table_of(tables, r.module, r.table), r.table)));
      }
    }
  }
  // Witnesses show that what was not reloaded really kept its old value (a change the mirror's
  // classes do not hold cannot show it).
  EXPECT_GT(stale_witnesses, 3u);
  EXPECT_EQ(Reports::instance().count(), 0u) << Reports::instance().last();
  EXPECT_EQ(other().count("report"), 0u);
}

// A silent commit and a refused one announce nothing: the next notice is the one of the commit
// after them, and this program's module listener heard only that one.
TEST_F(KDBReload, SilentAndFailedCommitsTellNobody) {
  const int circuits = module_number("Circuits");
  const std::string circuits_heard = "Circuits_Listener, RunUpdate arrived...";
  velm::platform::Debug_Output_Capture heard;
  Velmsim& sim = *Reload_Environment::sys->sim;
  const std::size_t notices_before = sim.config_notices_sent().size();
  Notices::instance().clear();
  const auto tables = config_test::all_tables();
  const auto* fxs = table_of(tables, "Circuits", inst_Circuits_fxs);
  const std::string stored = config_test::read_encoded(*fxs);

  ASSERT_EQ(ask("begin", "begun"), "begun 1");
  ASSERT_EQ(ask("update Circuits 1", "updated"), "updated 0");
  ASSERT_EQ(ask("silent", "committed"), "committed 0");
  EXPECT_NE(config_test::read_encoded(*fxs), stored);  // stored all the same

  ASSERT_EQ(ask("begin", "begun"), "begun 1");
  ASSERT_EQ(ask("update Circuits 3", "updated"), "updated 0");
  ASSERT_TRUE(Reload_Environment::sys->sim->configure("config_fail_after", "0"));
  EXPECT_EQ(ask("commit", "committed"), "committed 1");
  ASSERT_TRUE(Reload_Environment::sys->sim->configure("config_fail_after", "-1"));

  ASSERT_EQ(ask("begin", "begun"), "begun 1");
  ASSERT_EQ(ask("update Circuits 4", "updated"), "updated 0");
  ASSERT_EQ(ask("commit", "committed"), "committed 0");
  Notices::Record notice = Notices::instance().next(10000);
  ASSERT_TRUE(notice != nullptr);
  EXPECT_EQ(kinds_of(*notice), std::vector<std::int32_t>{dbdk_SlavesPSTN});
  // The system sent one module notice, of the last commit, and this program heard that one (one
  // channel keeps its order: an earlier notice would have been heard first).
  for (int i = 0; i < 500 && (occurrences(heard.text(), circuits_heard) == 0 ||
                              sim.config_notices_sent().size() == notices_before);
       ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(occurrences(heard.text(), circuits_heard), 1u) << heard.text();
  const std::vector<Velmsim::Config_Notice> sent = sim.config_notices_sent();
  ASSERT_EQ(sent.size(), notices_before + 1);
  EXPECT_EQ(sent.back().module, circuits);
  EXPECT_EQ(sent.back().tables, std::vector<std::int32_t>{inst_Circuits_slave_pstn});
  EXPECT_EQ(sent.back().reached, 1u);
  EXPECT_TRUE(Notices::instance().next(200) == nullptr);
  // The refused commit was reported to the other administrator, once.
  EXPECT_EQ(other().count("report"), 1u);
}

}  // namespace
