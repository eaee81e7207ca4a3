// Start-up of the central lists against velmsim on loopback (127.0.142.250) holding 10 000
// users, 10 000 devices and 20 000 links: from the login to every list loaded. Reported
// besides the wall time: the CPU time of the calling thread (the program's side: the library's
// call, decoding and the lists) and, separately, what velmsim's store takes to list the same
// rows; and the heap the user list holds per 10 000 users.
#include <benchmark/benchmark.h>

#include "core/ServerRecords.h"

#include <QApplication>
#include <QTemporaryDir>

#include <malloc.h>
#include <time.h>

#include <chrono>
#include <memory>

#include "CentralTestSupport.h"
#include "core/CentralLists.h"
#include "core/Login.h"
#include "core/ResidentDevices.h"
#include "core/UserDevAssocs.h"
#include "core/VelmProfiles.h"
#include "core/VelmConnection.h"
#include "core/VelmUsers.h"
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

constexpr const char* kPassword = "Central-Bench-Pw1";

// Counts only the time the calling thread spends on the CPU, so waiting for a reply and work done
// on other threads stay out of the figure.
double threadCpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Starts velmsim and fills its store. The order matters: devices carry the profile's id and links
// carry user and device ids, and each id is read from the operation's row after change() has been
// called with it.
struct System {
  std::unique_ptr<Sim_Fixture> fixture;
  System() {
    Velmsim_Options o;
    o.address = 0x7F008EFAu;  // 127.0.142.250
    o.admin_password = kPassword;
    o.system_type = 1;
    fixture = std::make_unique<Sim_Fixture>(o);
    Sim_DataManager& dm = fixture->sim->datamanager();
    Sim_DataManager::Op profile{Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile, device_profile_row("Phones")};
    dm.change("seed", profile);
    // The 40,000 additions that follow (10,000 users, 10,000 devices, 20,000 links) go in between
    // one begin and one commit.
    dm.begin("seed");
    std::vector<std::int32_t> users, devices;
    for (int i = 0; i < 10000; ++i) {
      Sim_DataManager::Op u{Sim_DataManager::kAdd, Sim_DataManager::kUser,
                            user_row(std::to_string(100000 + i), "user" + std::to_string(i))};
      dm.change("seed", u);
      users.push_back(u.row.id);
      Sim_DataManager::Op d{Sim_DataManager::kAdd, Sim_DataManager::kDevice, device_row("dev" + std::to_string(i), profile.row.id)};
      dm.change("seed", d);
      devices.push_back(d.row.id);
    }
    for (int i = 0; i < 10000; ++i)
      for (int k = 0; k < 2; ++k) {
        // User i is linked to devices i and i + 1, wrapping at the end: user 9999 gets devices
        // 9999 and 0. Each device thus has two users and no link occurs twice.
        Sim_DataManager::Op l{Sim_DataManager::kAdd, Sim_DataManager::kAssignment,
                              link_row(users[size_t(i)], devices[size_t((i + k) % 10000)])};
        dm.change("seed", l);
      }
    dm.commit("seed", true);
  }
  QString address() const { return QString::fromStdString(fixture->address()); }
};

// Shared by all the benchmarks here, so the store is seeded once. main releases it explicitly,
// because a static destructor would run only after the network layers had been shut down.
std::unique_ptr<System> g_system;

// Created on first use, which comes after RunAdminBenchmarks has started the network layers.
// Callers fetch it before their timed loop, so seeding is not measured.
System& system() {
  if (!g_system) g_system = std::make_unique<System>();
  return *g_system;
}

void BM_LoginToCentralListsLoaded(benchmark::State& state) {
  System& s = system();
  double cpu = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu0 = threadCpu();
    if (!login_to(s.address(), QLatin1String(kPassword))) {
      state.SkipWithError("login failed");
      break;
    }
    InitGlobalClasses();
    LoadCentralLists();
    cpu += threadCpu() - cpu0;
    // The time is taken before the counts are checked and the lists freed, so neither is part of
    // the reported iteration.
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // A short load would look like a fast one, so incomplete lists turn the result into an error.
    if (CentralLists().VelmUsers->Count() != 10000 || CentralLists().ResidentDevices->Count() != 10000 ||
        CentralLists().UserDevAssocs->Count() != 20000)
      state.SkipWithError("lists incomplete");
    state.PauseTiming();
    // Lists and connection both go, so that the next pass again starts from a full login.
    FreeGlobalClasses();
    disconnect_from_velm();
    state.ResumeTiming();
  }
  // kAvgIterations divides the sum by the number of passes: 1.5 s of CPU time over 5 passes is
  // reported as 300.
  state.counters["client_cpu_ms"] = benchmark::Counter(cpu * 1000.0, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LoginToCentralListsLoaded)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// velmsim's share: the same rows listed from its store (no transport, no decoding).
void BM_VelmsimStoreListsOnly(benchmark::State& state) {
  // Needs no login: the store is called directly in this process.
  Sim_DataManager& dm = system().fixture->sim->datamanager();
  for (auto _ : state) {
    benchmark::DoNotOptimize(dm.list("", Sim_DataManager::kUser));
    benchmark::DoNotOptimize(dm.list("", Sim_DataManager::kDevice));
    benchmark::DoNotOptimize(dm.list("", Sim_DataManager::kAssignment));
    benchmark::DoNotOptimize(dm.list("", Sim_DataManager::kUserProfile));
    benchmark::DoNotOptimize(dm.list("", Sim_DataManager::kDeviceProfile));
  }
}
BENCHMARK(BM_VelmsimStoreListsOnly)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// Heap held by a loaded list of 10 000 users (with its indexes).
void BM_UserListMemory(benchmark::State& state) {
  System& s = system();
  if (!login_to(s.address(), QLatin1String(kPassword))) {
    state.SkipWithError("login failed");
    return;
  }
  // The profiles are loaded before the first heap reading, so their memory is not charged to the
  // user list, which is only pointed at them.
  InitGlobalClasses();
  CentralLists().VelmUserProfiles->Velm_GetUserProfileList();
  std::size_t bytes = 0;
  for (auto _ : state) {
    malloc_trim(0);
    // uordblks is the number of bytes malloc has handed out and not got back. The difference is
    // what the list holds, which is why the second reading must come while the list is still
    // alive.
    const std::size_t before = mallinfo2().uordblks;
    auto list = std::make_unique<TVelmUserList>();
    list->UserProfiles = CentralLists().VelmUserProfiles;
    list->Velm_GetUserList();
    malloc_trim(0);
    bytes = mallinfo2().uordblks - before;
    if (list->Count() != 10000) state.SkipWithError("users missing");
  }
  // Needs no scaling, since the list holds exactly 10,000 users.
  state.counters["bytes_per_10000_users"] = double(bytes);
  FreeGlobalClasses();
  disconnect_from_velm();
}
BENCHMARK(BM_UserListMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // This callback replaces the default disconnection, so it has to disconnect itself. It does so
  // before velmsim is destroyed, while the other end still exists. If no benchmark created the
  // system, the reset does nothing.
  return RunAdminBenchmarks(argc, argv, "bench_admin_central_lists", [] {
    Disconnect();
    g_system.reset();
  });
}
