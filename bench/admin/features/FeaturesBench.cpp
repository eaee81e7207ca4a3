// The speed-dial list at its maximum of 1,024 entries stored through the data manager against
// velmsim on loopback (goal: an apply under 2 s): first as new records, then with every row
// moved (each record steps aside and takes its new number).
#include <benchmark/benchmark.h>

#include "core/ServerRecords.h"

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

#include "CentralTestSupport.h"
#include "SpeedDialDef.h"
#include "core/CentralLists.h"
#include "core/Login.h"
#include "core/VelmConnection.h"
#include "esl/ESL_Object_Manager.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "uilib/UTC_Mode.h"
#include "uilib/VelmUILibA.h"
#include "velmnet/SSL_Socket.h"
#include "velmnet/Sockets.h"
#include "velmnet/VelmN_Tunnel.h"
#include "AdminBenchMain.h"

using namespace central_test;

namespace {

// Times Velm_SetSpeedDialLists on a full speed-dial list kept in file-wide state. ready() starts
// the simulated server and logs in when first needed. BM_SpeedDialApplyNew fills g_list and stores
// it, and BM_SpeedDialApplyAllMoved then reorders that same list, so the two must run in this
// order.
constexpr const char* kPassword = "Features-Bench-Pw241";

std::unique_ptr<Sim_Fixture> g_system;
TSpeedDialList g_list;

bool ready(benchmark::State& state) {
  if (!g_system) {
    g_system = std::make_unique<Sim_Fixture>(sim_options(0, 244, kPassword));
    if (!login_to(QStringLiteral("127.0.0.244"), QLatin1String(kPassword))) {
      state.SkipWithError("login failed");
      return false;
    }
  }
  return true;
}

void BM_SpeedDialApplyNew(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    state.PauseTiming();
    g_list.Clear();
    for (int i = 0; i < kMaxSpeedDials; ++i) {
      auto r = std::make_unique<TSpeedDialRec>();
      r->Name = QStringLiteral("Entry %1").arg(i);
      r->Phone = QStringLiteral("555-%1").arg(i);
      r->SIP_Address = QStringLiteral("sip:u%1@example.com").arg(i);
      r->SetIsNew(true);
      g_list.Add(std::move(r));
    }
    // Numbers the records only once all of them are in the list, so the apply sees their final
    // positions.
    g_list.UpdateNums();
    TSpeedDialList deleted;
    state.ResumeTiming();
    if (!Velm_SetSpeedDialLists(deleted, g_list)) state.SkipWithError("apply failed");
  }
  state.counters["entries"] = kMaxSpeedDials;
}
BENCHMARK(BM_SpeedDialApplyNew)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SpeedDialApplyAllMoved(benchmark::State& state) {
  // The list is left behind by BM_SpeedDialApplyNew; if a filter leaves that run out, the count is
  // 0 and this one is skipped.
  if (!ready(state) || g_list.Count() != kMaxSpeedDials) {
    state.SkipWithError("no stored list");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    // Mirrors the list: 0 swaps with 1,023 and 511 with 512. The count is even, so no row keeps
    // its place.
    for (int i = 0; i < kMaxSpeedDials / 2; ++i) g_list.Exchange(i, kMaxSpeedDials - 1 - i);
    g_list.UpdateNums();
    TSpeedDialList deleted;
    state.ResumeTiming();
    if (!Velm_SetSpeedDialLists(deleted, g_list)) state.SkipWithError("apply failed");
  }
  state.counters["entries"] = kMaxSpeedDials;
}
BENCHMARK(BM_SpeedDialApplyAllMoved)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return RunAdminBenchmarks(argc, argv, "bench_admin_features", [] {
    // The connection is closed while its server still exists; resetting g_system first would leave
    // Disconnect() without a peer.
    g_list.Clear();
    Disconnect();
    g_system.reset();
  });
}
