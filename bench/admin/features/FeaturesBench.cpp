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

using namespace central_test;

namespace {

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
    g_list.UpdateNums();
    TSpeedDialList deleted;
    state.ResumeTiming();
    if (!Velm_SetSpeedDialLists(deleted, g_list)) state.SkipWithError("apply failed");
  }
  state.counters["entries"] = kMaxSpeedDials;
}
BENCHMARK(BM_SpeedDialApplyNew)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SpeedDialApplyAllMoved(benchmark::State& state) {
  if (!ready(state) || g_list.Count() != kMaxSpeedDials) {
    state.SkipWithError("no stored list");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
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
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("cfg")).toLocal8Bit());
  qputenv("XDG_RUNTIME_DIR", home.filePath(QStringLiteral("rt")).toLocal8Bit());
  qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toLocal8Bit());
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ESL_Object_Manager::startup();
  winsock_startup();
  ssl_socket_init();
  (void)tcp_socket_tss_data();
  int qargc = 1;
  char name[] = "bench_admin_features";
  char* qargv[] = {name, nullptr};
  QApplication app(qargc, qargv);
  ADLL_Init();
  InitExceptionCallback();
  CMN_Enforce_UTC_Mode(1);
  TConnection::SetUTCAttempts(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_list.Clear();
  Disconnect();
  g_system.reset();
  FreeExceptionCallback();
  ADLL_Fini();
  velmn_notify_shutdown();
  ssl_socket_fini();
  winsock_shutdown();
  ESL_Object_Manager::shutdown();
  return 0;
}
