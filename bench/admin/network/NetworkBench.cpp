// A firewall table of 512 rules: the table editor's list items (every rule's description), and
// applying the table (the whole rule list sent and stored by velmsim on 127.0.0.228). Goal for
// each: under 200 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

#include "CoreLogin.h"
#include "core/Login.h"
#include "core/VelmConnection.h"
#include "esl/ESL_Object_Manager.h"
#include "forms/network/FirewallTables.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "uilib/UTC_Mode.h"
#include "uilib/VelmUILibA.h"
#include "velmnet/SSL_Socket.h"
#include "velmnet/Sockets.h"
#include "velmnet/VelmN_Tunnel.h"
#include "AdminBenchMain.h"

namespace {

constexpr const char* kPassword = "Network-Bench-Pw1";
constexpr int kRules = 512;

// Rules of every shape the editor writes: protocol, networks, ports, ICMP, states, limits.
void FillTable(TIfTableOfRulesRecord& t) {
  for (int i = 0; i < kRules; ++i) {
    auto r = std::make_unique<TIfRuleRecord>();
    SWR::FwRule& f = r->Rule;
    f.action = SWR::FwActionCode(i % 3);
    f.proto_mode = SWR::FM_POSITIVE;
    // Odd rules are TCP (6) and even ones UDP (17).
    f.proto = std::uint8_t(i % 2 ? 6 : 17);
    f.src_mode = SWR::FM_POSITIVE;
    f.src_addr = 0x0A000000u | std::uint32_t(i << 8);
    f.src_nml = 24;
    f.dport_mode = SWR::FM_NEGATIVE;
    // The range keeps its low end below its high end, and both fit 16 bits: the last rule has 1511
    // to 2511.
    f.dport_l = std::uint16_t(1000 + i);
    f.dport_h = std::uint16_t(2000 + i);
    f.state_mode[0] = SWR::FM_POSITIVE;
    f.state[0] = SWR::FS_ESTABLISHED;
    f.limit = std::uint32_t(i);
    // Appends to the rules the table already has, so a table read from the system keeps its own
    // and gains 512.
    t.Rules().Add(std::move(r));
  }
}

void BM_RuleListItems512(benchmark::State& state) {
  TIfTableOfRulesRecord t;
  FillTable(t);
  for (auto _ : state)
    for (int i = 0; i < kRules; ++i) benchmark::DoNotOptimize(t.TextDescription_And_StatsText_OfRule(i));
  // Adds a rate of rules per second to the report, next to the time for the whole list.
  state.SetItemsProcessed(state.iterations() * kRules);
}
BENCHMARK(BM_RuleListItems512)->Unit(benchmark::kMillisecond);

void BM_ApplyTable512(benchmark::State& state) {
  Velmsim_Options o;
  o.address = 0x7F0000E4u;  // 127.0.0.228
  o.admin_password = kPassword;
  o.system_type = 1;
  // The simulator must be running before the login below. Being local, it lives until the function
  // returns, so each exit path also ends it.
  Sim_Fixture fixture(o);
  if (!CoreLogin(QString::fromStdString(fixture.address()), QStringLiteral("admin"), QLatin1String(kPassword))) {
    state.SkipWithError("login failed");
    return;
  }
  TIfTableOfRulesList tables;
  tables.Velm_GetTables();
  // Points into tables, so it is valid only while that list lives and is not read again.
  TIfTableOfRulesRecord* input = nullptr;
  for (int i = 0; i < tables.FTables().Count(); ++i)
    if (tables.FTables().Tables(i).Name == QLatin1String("input")) input = &tables.FTables().Tables(i);
  if (!input) {
    state.SkipWithError("no input table");
    return;
  }
  FillTable(*input);
  for (auto _ : state) {
    // Set before every apply, so that no iteration depends on the state in which the previous one
    // left the flag.
    input->RuleListIsModified = true;
    if (!tables.Velm_SetTables()) state.SkipWithError("apply failed");
  }
  state.counters["rules"] = kRules;
  // Log out while the simulator still exists; it is destroyed when the function returns.
  disconnect_from_velm();
}
// Wall-clock time is what counts here: the CPU time of this thread would leave out the waiting for
// the simulator's answers.
BENCHMARK(BM_ApplyTable512)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return RunAdminBenchmarks(argc, argv, "bench_admin_network"); }
