// The circuit state poller against velmsim on loopback (127.0.174.250) reporting the system and
// 32 expansion units, each with 4 PCM, 4 BRI, 8 FXS and 8 FXO circuits. One poll is the PSTN
// state call, the interface list and one detail call per interface: the main window polls once
// a second. Reported: polls per second when polling back to back, server calls per poll, and the
// CPU time of the calling thread per poll (the program's share of one second's tick).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <time.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "CoreLogin.h"
#include "core/Login.h"
#include "core/PollManagement.h"
#include "core/VelmConnection.h"
#include "esl/ESL_Object_Manager.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_System_Store.h"
#include "sim/Velmsim.h"
#include "uilib/UTC_Mode.h"
#include "uilib/VelmUILibA.h"
#include "velmnet/SSL_Socket.h"
#include "velmnet/Sockets.h"
#include "velmnet/VelmN_Tunnel.h"
#include "AdminBenchMain.h"

namespace {

constexpr const char* kPassword = "Poller-Bench-Pw1";

double threadCpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// One node's circuit states.
struct Node {
  std::vector<PcmStateRecord> pcm;
  std::vector<IsdnStateRecord> isdn;
  std::vector<BriStateRecord> bri;
  std::vector<AnalogCircuitStateRecord> fxs, fxo;
  void fill(NodePstnStatesToUi& n, int id) {
    std::memset(static_cast<void*>(&n), 0, sizeof n);
    for (int i = 1; i <= 4; ++i) {
      PcmStateRecord p{};
      p.pcmNo = i;
      p.pcmStatus = LS_OK;
      pcm.push_back(p);
      IsdnStateRecord s{};
      s.pcmNo = i;
      isdn.push_back(s);
      BriStateRecord b{};
      b.briNo = i;
      b.l1Status = LAYER1_ACTIVATED;
      bri.push_back(b);
    }
    for (int i = 1; i <= 8; ++i) {
      fxs.push_back({i, ANALOG_STATUS_PORT_ONHOOK});
      fxo.push_back({i, ANALOG_STATUS_PORT_ONHOOK});
    }
    n.slaveId = id;
    n.pcmStates = {std::uint32_t(pcm.size()), pcm.data()};
    n.isdnStates = {std::uint32_t(isdn.size()), isdn.data()};
    n.briStates = {std::uint32_t(bri.size()), bri.data()};
    n.fxsStates = {std::uint32_t(fxs.size()), fxs.data()};
    n.fxoStates = {std::uint32_t(fxo.size()), fxo.data()};
  }
};

struct System {
  std::unique_ptr<Sim_Fixture> fixture;
  System() {
    Velmsim_Options o;
    o.address = 0x7F00AEFAu;  // 127.0.174.250
    o.admin_password = kPassword;
    o.system_type = 1;
    fixture = std::make_unique<Sim_Fixture>(o);
    std::vector<Node> nodes(33);
    std::vector<NodePstnStatesToUi> slaves(32);
    PstnStatesToUi s;
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    nodes[0].fill(s.clusterPstnStates, 0);
    for (int i = 0; i < 32; ++i) nodes[std::size_t(i + 1)].fill(slaves[std::size_t(i)], i + 1);
    s.slavePstnStates = {32, slaves.data()};
    fixture->sim->system_store().set_record("pstn_states", xdr_PstnStatesToUi, &s);
  }
};

void BM_CircuitPollWith32Slaves(benchmark::State& state) {
  System s;
  if (!CoreLogin(QString::fromStdString(s.fixture->address()), QStringLiteral("admin"), QLatin1String(kPassword))) {
    state.SkipWithError("login failed");
    return;
  }
  {
    TCircuitsStateManager manager;
    if (TCircuitStatePoller::Instance().PSTNStates().slavePstnStates.len != 32) state.SkipWithError("slaves missing");
    double cpu = 0;
    for (auto _ : state) {
      const double cpu0 = threadCpu();
      TCircuitsStateManager::Poll();
      cpu += threadCpu() - cpu0;
    }
    state.counters["polls_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["calls_per_poll"] = double(2 + manager.AnyStatesCount());
    state.counters["client_cpu_ms_per_poll"] = benchmark::Counter(cpu * 1000.0, benchmark::Counter::kAvgIterations);
  }
  disconnect_from_velm();
}
BENCHMARK(BM_CircuitPollWith32Slaves)->Iterations(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) { return RunAdminBenchmarks(argc, argv, "bench_admin_circuit_poller"); }
