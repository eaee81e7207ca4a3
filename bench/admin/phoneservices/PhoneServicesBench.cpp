// The Voice Mail and Fax Usage window reloading the usage of 10,000 mailboxes (users of this
// system) from velmsim on loopback: the request, the answer, the rows and the grid (goal: under
// 500 ms).
#include <benchmark/benchmark.h>

#include "core/ServerRecords.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstring>
#include <memory>
#include <vector>

#include "CentralTestSupport.h"
#include "VMandFaxUsage.h"
#include "core/CentralLists.h"
#include "core/Login.h"
#include "core/VelmConnection.h"
#include "core/VelmUsers.h"
#include "esl/ESL_Object_Manager.h"
#include "sim/Sim_DataManager.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Queries.h"
#include "sim/Velmsim.h"
#include "uilib/UTC_Mode.h"
#include "uilib/VelmUILibA.h"
#include "velmnet/SSL_Socket.h"
#include "velmnet/Sockets.h"
#include "velmnet/VelmN_Tunnel.h"
#include "AdminBenchMain.h"

using namespace central_test;

namespace {

constexpr const char* kPassword = "Usage-Bench-Pw232";
constexpr int kMailboxes = 10000;

std::unique_ptr<Sim_Fixture> g_system;

// The first call builds the system, adds the users and logs in. The result stays in g_system, so
// when the library runs the benchmark function again, the costly set-up is not repeated.
bool ready(benchmark::State& state) {
  if (g_system) return true;
  g_system = std::make_unique<Sim_Fixture>(sim_options(0, 232, kPassword));
  Sim_DataManager& dm = g_system->sim->datamanager();
  std::vector<Sim_DataManager::Op> ops;
  ops.reserve(kMailboxes);
  // User 0 gets extension 10000 and the name user0, the last one 19999 and user9999.
  for (int i = 0; i < kMailboxes; ++i)
    ops.push_back({Sim_DataManager::kAdd, Sim_DataManager::kUser,
                   user_row(std::to_string(10000 + i), "user" + std::to_string(i))});
  if (dm.change_all("bench-setup", ops) != 0) {
    state.SkipWithError("users refused");
    return false;
  }
  // Mailboxes are keyed by the users' record ids, which are known only once the users are stored,
  // so the rows are read back here.
  std::vector<std::pair<std::string, Sim_Queries::Mailbox>> boxes;
  for (const Sim_DataManager::Row& r : dm.list("bench-setup", Sim_DataManager::kUser)) {
    TOwnerID o;
    // Clears the whole structure, so that bytes not assigned below have a fixed value when the key
    // is made from it.
    std::memset(static_cast<void*>(&o), 0, sizeof o);
    o._Type = OT_USER;
    o.User._ID = DB_ID{0, r.id};
    Sim_Queries::Mailbox m;
    // Varied but repeatable figures: id 12345 gives 45 messages, 1,545 seconds, 4 faxes and 45
    // pages. Faxes and pages stay below their maximums.
    m.messages = r.id % 100;
    m.seconds = r.id % 3600;
    m.faxes = r.id % 7;
    m.faxes_max = 50;
    m.fax_pages = r.id % 50;
    m.fax_pages_max = 500;
    boxes.emplace_back(Sim_Queries::owner_key(o), m);
  }
  g_system->sim->queries().set_mailboxes(boxes);
  // The address ends in the 232 given to sim_options above; change the two together.
  if (!login_to(QStringLiteral("127.0.0.232"), QLatin1String(kPassword))) {
    state.SkipWithError("login failed");
    return false;
  }
  InitGlobalClasses();
  CentralLists().VelmUsers->Velm_GetUserList();
  return true;
}

void BM_UsageReload10000(benchmark::State& state) {
  if (!ready(state)) return;
  TfrmVMandFaxUsage w;
  // The window lives on the stack, so Qt must not delete it when it is closed.
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.resize(900, 480);
  for (auto _ : state) {
    w.Reload();
    // More rows are accepted, since the system may list users besides the 10,000 added here.
    if (w.List().VisibleCount() < kMailboxes) state.SkipWithError("mailboxes missing");
  }
  state.counters["mailboxes"] = w.List().VisibleCount();
}
BENCHMARK(BM_UsageReload10000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Takes things down in the reverse order of ready: the connection first, then the global lists,
  // and the simulator last.
  return RunAdminBenchmarks(argc, argv, "bench_admin_phoneservices", [] {
    Disconnect();
    FreeGlobalClasses();
    g_system.reset();
  });
}
