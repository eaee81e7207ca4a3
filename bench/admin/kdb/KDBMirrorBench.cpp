// The configuration mirror against velmsim (127.0.136.2): every module loaded with each table
// that has no maximum filled to 10 000 rows (the others to their maximum), and one variable
// edited and committed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Qt first; its keyword macros are then put aside for the record headers.
#include "kdb/KDBUtils.h"
#pragma push_macro("slots")
#undef slots

#include "../../../tests/uilib/AdminLoginSupport.h"
#include "ConfigTables.h"
#include "ConfigTestSupport.h"
#include "sim/Sim_Fixture.h"
#include "uilib/VelmUILibA.h"
#include "uilib/dbmgr/DMC_Exports.h"
#include "xrpc/XRPC_Error.h"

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
#include "ConfigurationModules.h"

#pragma pop_macro("slots")

namespace {

// Measures building all the listed configuration modules from a well-filled server, and committing
// one edited variable to it. The first call of bench_system() starts the simulator, logs in,
// registers the module classes and enlarges the stored tables through fill_lists; both benchmarks
// share that one system. fill_lists knows no concrete record types: it walks the XRPC type
// descriptions and edits the raw bytes of each value. The load benchmark discards the module
// singletons after each pass, so that the next pass has to build them again.
constexpr const char* kPassword = "Mirror-Bench-Pw1";
constexpr std::uint32_t kRows = 10000;

// Grows every top-level list of records of a variable's value to its maximum (kRows without
// one); each new row carries one changed field. Returns the rows added.
std::uint32_t fill_lists(void* value, const XRPC_Type_Desc* t) {
  // A type that passes this test is read as a union whose arm with value 1 carries the data;
  // anything else adds no rows.
  if (!config_test::change_flagged(t)) return 0;
  const auto* u = static_cast<const XRPC_Union_Desc*>(t->desc_);
  // The arms end with an entry that has no type, so the search stops at value 1 or at that end
  // mark.
  const XRPC_Union_Arm* arm = u->arms_;
  while (arm->member_.type_ && arm->value_ != 1) ++arm;
  if (!arm->member_.type_ || arm->member_.type_->kind_ != XRPC_KIND_STRUCT) return 0;
  auto* rec = static_cast<unsigned char*>(value) + arm->member_.offset_;
  std::uint32_t added = 0;
  for (const auto* m = static_cast<const XRPC_Member_Desc*>(arm->member_.type_->desc_); m->type_; ++m) {
    if (!config_test::change_flagged(m->type_)) continue;
    const auto* lu = static_cast<const XRPC_Union_Desc*>(m->type_->desc_);
    const XRPC_Union_Arm* la = lu->arms_;
    while (la->member_.type_ && la->value_ != 1) ++la;
    if (!la->member_.type_ || !(la->member_.flags_ & XRPC_MEMBER_VARIABLE)) continue;
    const XRPC_Type_Desc* et = la->member_.type_;
    if (!config_test::change_flagged(et)) continue;
    // A size of 0 means no maximum. A maximum of 250 gives 250 rows, while 0 or 50,000 gives
    // 10,000.
    std::uint32_t want = la->member_.a_size_ ? std::min(la->member_.a_size_, kRows) : kRows;
    unsigned char* w = rec + m->offset_;
    unsigned char* arr = w + la->member_.offset_;
    std::uint32_t len;
    void* old;
    // The array is a 4-byte count with the pointer directly behind it. At offset 4 the pointer may
    // be unaligned for 64 bits, hence memcpy instead of a cast.
    std::memcpy(&len, arr, 4);
    std::memcpy(&old, arr + 4, sizeof old);
    // Without the flag 1 the list holds no data, so its count is ignored and filling starts at row
    // 0.
    if (config_test::flag(w) != 1) len = 0;
    if (len >= want) continue;
    auto* block = static_cast<unsigned char*>(XRPC_Alloc(std::size_t(want) * et->size_));
    // Zeroed, so whatever mutate leaves alone in a new row is 0 or a null pointer.
    std::memset(block, 0, std::size_t(want) * et->size_);
    // Copies the old rows byte for byte, so anything they point to now belongs to the new block.
    // That is why only the old array is freed, not what its rows refer to.
    if (len) std::memcpy(block, old, std::size_t(len) * et->size_);
    XRPC_Free(old);
    for (std::uint32_t i = len; i < want; ++i) {
      unsigned char* e = block + std::size_t(i) * et->size_;
      config_test::mutate(e, et);
      // Written after mutate, so the row's leading flag is 1 whatever mutate left there.
      std::int32_t one = 1;
      std::memcpy(e, &one, 4);
    }
    // Flag, count and pointer have to change together, as they describe the new block as one list.
    std::int32_t one = 1;
    std::memcpy(w, &one, 4);
    std::memcpy(arr, &want, 4);
    std::memcpy(arr + 4, &block, sizeof(void*));
    // A list that grows from 12 rows to 10,000 adds 9,988.
    added += want - len;
  }
  return added;
}

// Members are destroyed in reverse order, so the connection closes before the server it talks to
// goes away.
struct Bench_System {
  std::unique_ptr<Sim_Fixture> sys;
  std::unique_ptr<Admin_Connection> conn;
  std::uint32_t rows = 0;
  Bench_System() {
    ADLL_Init();
    Velmsim_Options o;
    // Gives 0x7F008802, as 136 shifted by 8 is 0x8800.
    o.address = 0x7F000000u | (136u << 8) | 2u;
    o.admin_password = kPassword;
    sys = std::make_unique<Sim_Fixture>(o);
    conn = std::make_unique<Admin_Connection>(sys->address(), kPassword);
    if (!conn->ok()) std::abort();
    RegisterConfigurationModules();  // the classes the modules' factories build
    for (const auto& t : config_test::all_tables()) {
      if (config_test::row_list(t.type)) continue;
      config_test::Value v(t);
      t.read(v.get());
      std::uint32_t n = fill_lists(v.get(), t.type);
      // Only changed values are written back, and their rows count only if the update returns 0.
      if (n && t.update(v.get()) == 0) rows += n;
    }
  }
};

Bench_System& bench_system() {
  static Bench_System s;
  return s;
}

// Asking for the singleton builds it if it does not exist yet; that construction is the work being
// timed.
template <class Mod>
void load() {
  TSingleton::Instance<Mod>();
}

void BM_LoadEveryModule(benchmark::State& state) {
  Bench_System& s = bench_system();
  for (auto _ : state) {
    load<KDB_Acd::TGeneratedModule>();
    load<KDB_CallRouting::TGeneratedModule>();
    load<KDB_Cas::TGeneratedModule>();
    load<KDB_Circuits::TGeneratedModule>();
    load<KDB_ConfServerSettings::TGeneratedModule>();
    load<KDB_Isdn::TGeneratedModule>();
    load<KDB_MfR2::TGeneratedModule>();
    load<KDB_VelmGroups::TVelmGroupsModule>();
    load<KDB_VelmSlaves::TGeneratedModule>();
    load<KDB_Network::TGeneratedModule>();
    load<KDB_Occ::TGeneratedModule>();
    load<KDB_Settings::TGeneratedModule>();
    load<KDB_SipProfiles::TGeneratedModule>();
    load<KDB_SPMDb::TGeneratedModule>();
    load<KDB_Webchat::TGeneratedModule>();
    state.PauseTiming();
    // Left in place, the modules would merely be looked up in the next iteration. The teardown is
    // kept out of the time.
    TSingleton::DoneSingletonHash();
    state.ResumeTiming();
  }
  state.counters["rows_filled"] = s.rows;
}
BENCHMARK(BM_LoadEveryModule)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_EditAndCommitOneVariable(benchmark::State& state) {
  bench_system();
  auto& groups = KDB_VelmGroups::TVelmGroupsModule::Instance();
  int n = 0;
  for (auto _ : state) {
    // The edit goes into a clone that c owns, so the module's own record is not altered directly.
    // The clone lives until the end of the iteration, past the commit.
    std::unique_ptr<KDB_VelmGroups::TVelmGroupConfig> c(groups.Clone_config());
    // Runs through 4, 5, 6, 7, 3 and round again, so each commit after the first differs from the
    // one before.
    c->dial_plan->ext_len = 3 + (++n % 5);
    TransactionDescription tx{};
    // Starting the transaction fills tx, which QueueForUpdate needs; the refresh comes after the
    // commit to pick up the stored change.
    DMC_AdminStartTransaction(&tx);
    groups.QueueForUpdate(tx, {c.get()});
    DMC_AdminCommitTransaction();
    groups.RefreshChanged();
  }
}
BENCHMARK(BM_EditAndCommitOneVariable)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
