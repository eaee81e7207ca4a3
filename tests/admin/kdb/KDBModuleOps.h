// A generic view of one configuration module class for the mirror's tests: its variables, their
// holders, what it sends, and the system's value of a variable read into the mirror's class.
#pragma once

#include "kdb/KDBTable.h"
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "../../uilib/AdminLoginSupport.h"
#include "ConfigTables.h"
#include "ConfigTestSupport.h"
#include "ConfigurationModules.h"
#include "kdb/KDBUtils.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "uilib/VelmUILibA.h"

// One system on 127.0.<net>.1 and one logged-in library for a whole test program, every module's
// classes registered; the library's reports and the window messages of reloads are recorded.
class KDB_SimEnvironment : public ::testing::Environment {
public:
  // seedPstn: the system also holds telephone-network boards and their protocols, profiles and
  // signalling state machines (nested records down to each state's events and timer).
  KDB_SimEnvironment(unsigned net, const char* password, bool seedPstn = false)
      : FNet(net), FPassword(password), FSeedPstn(seedPstn) {}
  void SetUp() override {
    ADLL_Init();
    ADLL_SetExceptionCallback(&report);
    Velmsim_Options o;
    o.address = 0x7F000000u | (FNet << 8) | 1u;
    o.admin_password = FPassword;
    o.seed_pstn = FSeedPstn;
    sys = std::make_unique<Sim_Fixture>(o);
    conn = std::make_unique<Admin_Connection>(sys->address(), FPassword);
    ASSERT_TRUE(conn->ok());
    RegisterConfigurationModules();
    SetKDBNotifier([](std::uint32_t m) { notified.push_back(m); });
  }
  void TearDown() override {
    TSingleton::DoneSingletonHash();
    conn.reset();
    sys.reset();
    ADLL_Fini();
  }
  static std::vector<std::string> Reports() {
    std::lock_guard<std::mutex> g(reportsLock);
    return reports;
  }
  static inline std::unique_ptr<Sim_Fixture> sys;
  static inline std::unique_ptr<Admin_Connection> conn;
  static inline std::vector<std::uint32_t> notified;  // on the test's thread only
  // What the program's host does with a report of a call on its own thread: raise it there.
  struct Raised {
    std::string message;
  };
  class RaiseReports {
  public:
    RaiseReports() { raiser = std::this_thread::get_id(); }
    ~RaiseReports() { raiser = std::thread::id(); }
    RaiseReports(const RaiseReports&) = delete;
    RaiseReports& operator=(const RaiseReports&) = delete;
  };

private:
  static void report(std::int32_t, const char* message, void*) {
    {
      std::lock_guard<std::mutex> g(reportsLock);
      reports.emplace_back(message ? message : "");
    }
    if (raiser != std::thread::id() && std::this_thread::get_id() == raiser) throw Raised{message ? message : ""};
  }
  static inline std::atomic<std::thread::id> raiser{};
  static inline std::mutex reportsLock;
  static inline std::vector<std::string> reports;
  unsigned FNet;
  const char* FPassword;
  bool FSeedPstn;
};

struct Module_Ops {
  const char* name;
  std::function<TKDBModule&()> instance;
  int var_count;
  std::function<TKDBObject*(int)> current;
  std::function<TKDBObject*(int)> clone;
  std::function<void(int, TKDBObject*, const void*)> read_into;
  std::function<bool(int)> updated;
  std::function<std::uint16_t(int)> message;
  std::function<void(const TransactionDescription&, std::vector<TKDBObject*>)> queue;
  // The object as the module sends it (texts cut to their maxima), read back into a new copy.
  std::function<std::unique_ptr<TKDBObject>(int, TKDBObject*)> as_sent;
};

template <class Mod, class ArgList>
Module_Ops ops_of(const char* name, void (*dispose)(ArgList&)) {
  return {name,
          []() -> TKDBModule& { return TSingleton::Instance<Mod>(); },
          Mod::VarCount,
          // The structure values; a table of rows is no value to compare or copy (none).
          [](int v) -> TKDBObject* {
            auto* h = TSingleton::Instance<Mod>().Holder(v);
            return h && !dynamic_cast<TKDBTable*>(h->Current()) ? h->Current() : nullptr;
          },
          [](int v) -> TKDBObject* { return TSingleton::Instance<Mod>().Holder(v)->Clone(); },
          [](int v, TKDBObject* o, const void* e) { TSingleton::Instance<Mod>().Holder(v)->GetFromEnvelope(o, e); },
          [](int v) { return TSingleton::Instance<Mod>().Updated(v); },
          [](int v) { return TSingleton::Instance<Mod>().NotifyMsg(v); },
          [](const TransactionDescription& t, std::vector<TKDBObject*> objs) {
            TSingleton::Instance<Mod>().QueueForUpdate(t, objs);
          },
          [dispose](int v, TKDBObject* obj) {
            auto* h = TSingleton::Instance<Mod>().Holder(v);
            using Arg = std::remove_pointer_t<decltype(ArgList{}.list.val)>;
            Arg a;
            std::memset(static_cast<void*>(&a), 0, sizeof a);
            h->CopyToUpdate(a, obj);
            std::unique_ptr<TKDBObject> out(h->Clone());
            // The packed argument: the variable's number, then its envelope.
            h->GetFromEnvelope(out.get(), reinterpret_cast<const char*>(&a) + sizeof a.varID);
            ArgList l;
            std::memset(static_cast<void*>(&l), 0, sizeof l);
            l.list.len = 1;
            l.list.val = &a;
            dispose(l);
            return out;
          }};
}

inline const config_test::Table_Ops* table_of(const std::vector<config_test::Table_Ops>& tables, const char* module, int var) {
  for (const auto& t : tables)
    if (std::strcmp(t.module, module) == 0 && t.number == var) return &t;
  return nullptr;
}

inline std::unique_ptr<TKDBObject> from_system(const Module_Ops& m, const config_test::Table_Ops& t, int var) {
  std::unique_ptr<TKDBObject> fresh(m.clone(var));
  config_test::Value v(t);
  t.read(v.get());
  m.read_into(var, fresh.get(), v.get());
  return fresh;
}
