// Start-up of the server-call library in a fresh process: loading it (dlopen and ADLL_Init), and
// loading it then opening the connection to a system, which builds the tunnel and the system
// controller's channel. Each iteration is a child process (this program run with --child), so
// nothing is warm in the loader; the system is velmsim in this process on 127.0.116.5.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "sim/Sim_Fixture.h"

extern char** environ;

namespace {

constexpr const char* kAddress = "127.0.116.5";

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The child: loads the library, optionally connects, prints the seconds it took.
int child(bool connect) {
  auto t0 = std::chrono::steady_clock::now();
  void* lib = dlopen(VELM_UILIB_PATH, RTLD_NOW | RTLD_LOCAL);
  if (!lib) return 2;
  auto init = reinterpret_cast<int (*)()>(dlsym(lib, "ADLL_Init"));
  auto fini = reinterpret_cast<void (*)()>(dlsym(lib, "ADLL_Fini"));
  auto create = reinterpret_cast<void* (*)(const char*, unsigned char*, void*, unsigned char*)>(
      dlsym(lib, "ADM_ConnectionCreate"));
  auto destroy = reinterpret_cast<void (*)(void*)>(dlsym(lib, "ADM_ConnectionDestroy"));
  if (!init || !fini || !create || !destroy) return 3;
  init();
  if (connect) {
    alignas(8) unsigned char ep[64] = {};  // the endpoint record the call fills
    unsigned char compatible = 0, sc_only = 0;
    void* h = create(kAddress, &compatible, ep, &sc_only);
    if (!h) return 4;
    std::printf("%.9f\n", seconds_since(t0));
    destroy(h);
  } else {
    std::printf("%.9f\n", seconds_since(t0));
  }
  fini();
  std::fflush(stdout);
  _exit(0);  // the figure is out; no exit-time checks of the loaded library change it
}

std::string self_path() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, std::size_t(n)) : std::string();
}

// Runs one child and returns its figure, or a negative value.
double run_child(bool connect) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
  posix_spawn_file_actions_addclose(&fa, fds[0]);
  std::string exe = self_path();
  std::string mode = connect ? "--child-connect" : "--child-load";
  char* argv[] = {exe.data(), mode.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  close(fds[1]);
  char out[64] = {};
  ssize_t got = rc == 0 ? read(fds[0], out, sizeof out - 1) : -1;
  close(fds[0]);
  int status = 0;
  if (rc == 0) waitpid(pid, &status, 0);
  if (got <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return std::atof(out);
}

std::unique_ptr<Sim_Fixture> g_system;

void start_system() {
  if (g_system) return;
  Velmsim_Options o;
  o.address = 0x7F007405u;
  o.system_type = 7;
  g_system = std::make_unique<Sim_Fixture>(o);
}

void BM_LoadLibrary(benchmark::State& state) {
  for (auto _ : state) {
    double s = run_child(false);
    if (s < 0) {
      state.SkipWithError("the child could not load the library");
      return;
    }
    state.SetIterationTime(s);
  }
}
BENCHMARK(BM_LoadLibrary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_LoadAndOpenFirstChannel(benchmark::State& state) {
  start_system();
  for (auto _ : state) {
    double s = run_child(true);
    if (s < 0) {
      state.SkipWithError("the child could not connect");
      return;
    }
    state.SetIterationTime(s);
  }
}
BENCHMARK(BM_LoadAndOpenFirstChannel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--child-load") == 0) return child(false);
  if (argc > 1 && std::strcmp(argv[1], "--child-connect") == 0) return child(true);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_system.reset();
  return 0;
}
