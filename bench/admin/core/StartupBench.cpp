// From process start to the main window shown: VelmAdmin is started with a handed-over login
// against velmsim on loopback; the main window registers with the system's test controller at
// the end of its creation, after it is shown, and that moment ends the measurement.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "AdminProcess.h"
#include "esl/ESL_Object_Manager.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_UTC.h"
#include "sim/Velmsim.h"
#include "velmnet/SSL_Socket.h"
#include "velmnet/Sockets.h"

namespace {

void BM_StartupToMainWindow(benchmark::State& state) {
  Velmsim_Options o;
  o.address = 0x7F0014FEu;  // 127.0.20.254
  o.admin_password = "Bench-Pw-1";
  o.system_type = 1;
  Sim_Fixture system(o);
  AdminHome home;
  for (auto _ : state) {
    sim_utc_clear(&system.sim->model());
    std::vector<std::string> args = hand_over(home, system.address(), "admin", "Bench-Pw-1");
    args.push_back("utc1");
    const auto start = std::chrono::steady_clock::now();
    AdminProcess admin(home, VELMADMIN, args);
    bool shown = false;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
      if (!sim_utc_registrations(&system.sim->model()).empty()) {
        shown = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const auto took = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(std::chrono::duration<double>(took).count());
    if (!shown) state.SkipWithError("the main window did not come up");
    admin.kill();
  }
}
BENCHMARK(BM_StartupToMainWindow)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ESL_Object_Manager::startup();
  winsock_startup();
  ssl_socket_init();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ssl_socket_fini();
  winsock_shutdown();
  ESL_Object_Manager::shutdown();
  return 0;
}
