// A generic view of the generated module mirrors for the tests that run them against velmsim:
// every module's variables, their copies and the system's values, and transactions opened and
// committed through the library's exports.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// Qt first; its keyword macros are then put aside for the record headers.
#include "kdb/KDBUtils.h"
#pragma push_macro("slots")
#undef slots

#include "ConfigTables.h"
#include "ConfigTestSupport.h"
#include "uilib/VelmUILibA.h"
#include "uilib/dbmgr/DMC_Exports.h"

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
#include "kdb/VelmGroups.h"

#pragma pop_macro("slots")

namespace kdb_test {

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

// Opens a transaction with the library's export; false when it was refused or failed.
inline bool start_transaction(TransactionDescription* tx) {
  const std::size_t before = Reports::instance().count();
  *tx = TransactionDescription{};
  DMC_AdminStartTransaction(tx);
  return Reports::instance().count() == before && tx->ValType == trid_VALID;
}

// Commits with the library's export; false when the library reported a failure.
inline bool commit_transaction() {
  const std::size_t before = Reports::instance().count();
  DMC_AdminCommitTransaction();
  return Reports::instance().count() == before;
}

// One module class, whatever its variables.
struct Module_Ops {
  const char* name;
  std::function<TKDBModule&()> instance;
  std::function<void()> register_class;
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
          [] { TKDBModulesList::Get().RegisterModule<Mod>(); },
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

inline std::vector<Module_Ops> all_modules() {
  return {ops_of<KDB_Acd::TGeneratedModule>("Acd"),
          ops_of<KDB_CallRouting::TGeneratedModule>("CallRouting"),
          ops_of<KDB_Cas::TGeneratedModule>("Cas"),
          ops_of<KDB_Circuits::TGeneratedModule>("Circuits"),
          ops_of<KDB_ConfServerSettings::TGeneratedModule>("ConfServerSettings"),
          ops_of<KDB_Isdn::TGeneratedModule>("Isdn"),
          ops_of<KDB_MfR2::TGeneratedModule>("MfR2"),
          ops_of<KDB_VelmGroups::TVelmGroupsModule>("VelmGroups"),
          ops_of<KDB_VelmSlaves::TGeneratedModule>("VelmSlaves"),
          ops_of<KDB_Network::TGeneratedModule>("Network"),
          ops_of<KDB_Occ::TGeneratedModule>("Occ"),
          ops_of<KDB_Settings::TGeneratedModule>("Settings"),
          ops_of<KDB_SipProfiles::TGeneratedModule>("SipProfiles"),
          ops_of<KDB_SPMDb::TGeneratedModule>("SPMDb"),
          ops_of<KDB_Webchat::TGeneratedModule>("Webchat")};
}

inline const config_test::Table_Ops* table_of(const std::vector<config_test::Table_Ops>& tables,
                                              const char* module, int var) {
  for (const auto& t : tables)
    if (std::strcmp(t.module, module) == 0 && t.number == var) return &t;
  return nullptr;
}

// The system's value of a variable, read again into a fresh copy of the mirror's class.
inline std::unique_ptr<TKDBObject> from_system(const Module_Ops& m, const config_test::Table_Ops& t, int var) {
  std::unique_ptr<TKDBObject> fresh(m.clone(var));
  config_test::Value v(t);
  t.read(v.get());
  m.read_into(var, fresh.get(), v.get());
  return fresh;
}

}  // namespace kdb_test
