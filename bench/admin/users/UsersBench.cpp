// The users window against velmsim on loopback (127.0.0.209) holding 10 000 users, 10 000
// devices and 10 000 links: opening the window (copies, conflicts, columns, rows, sort), one
// quick-filter keystroke, a sort by a text column, the conflict check after an edit; and the
// directory import of 10 000 CSV rows into empty copies.
#include <benchmark/benchmark.h>

#include "core/ServerRecords.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <memory>

#include "CentralTestSupport.h"
#include "core/CallRecProfiles.h"
#include "core/CentralLists.h"
#include "core/CustomProperties.h"
#include "core/Globals.h"
#include "core/PagingGroups.h"
#include "core/VelmConnection.h"
#include "core/VelmProfiles.h"
#include "esl/ESL_Object_Manager.h"
#include "forms/users/DirectoryImport.h"
#include "core/CentralServices.h"
#include "forms/users/UsersForm.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "forms/users/UserDevAssignForm.h"
#include "grid/VelmSortedGrid.h"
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

// Measures the admin windows against one simulated server, which system() seeds on first use and
// the window benchmarks share. Each of those stops with an error if loaded is false, so an empty
// window is not timed. The two window-opening benchmarks build a form inside the loop; the filter,
// sort, conflict and locate ones open it beforehand and time the repeated action. The directory
// import does not call system() and works on a generated CSV file and lists of its own.
constexpr const char* kPassword = "Users-Bench-Pw-207";

// The store is filled before the login, so LoadCentralLists finds all the rows. loaded stays false
// when the login fails or the user count is not exactly 10000.
struct System {
  std::unique_ptr<Sim_Fixture> fixture;
  bool loaded = false;
  System() {
    Velmsim_Options o;
    o.address = 0x7F0000D1u;  // 127.0.0.209
    o.admin_password = kPassword;
    o.system_type = 1;
    fixture = std::make_unique<Sim_Fixture>(o);
    Sim_DataManager& dm = fixture->sim->datamanager();
    Sim_DataManager::Op profile{Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile, device_profile_row("Phones")};
    dm.change("seed", profile);
    // The 30 000 changes of the loop, three for each i, form one transaction, committed under the
    // same "seed" name.
    dm.begin("seed");
    for (int i = 0; i < 10000; ++i) {
      // i = 7 gives extension 100007 and name user7; all extensions have six digits.
      Sim_DataManager::Op u{Sim_DataManager::kAdd, Sim_DataManager::kUser,
                            user_row(std::to_string(100000 + i), "user" + std::to_string(i))};
      dm.change("seed", u);
      Sim_DataManager::Op d{Sim_DataManager::kAdd, Sim_DataManager::kDevice,
                            device_row("dev" + std::to_string(i), profile.row.id)};
      dm.change("seed", d);
      // The link refers to both rows by id, so it comes after the user and the device.
      Sim_DataManager::Op l{Sim_DataManager::kAdd, Sim_DataManager::kAssignment, link_row(u.row.id, d.row.id)};
      dm.change("seed", l);
    }
    dm.commit("seed", true);
    if (login_to(QString::fromStdString(fixture->address()), QLatin1String(kPassword))) {
      InitGlobalClasses();
      LoadCentralLists();
      Globals().CurrLogUsrAdminProfile.Rights.fill(aatYes);
      loaded = CentralLists().VelmUsers->Count() == 10000;
    }
  }
};

std::unique_ptr<System> g_system;
// Built on the first call, so a run that selects no window benchmark never seeds the server and
// leaves g_system null.
System& system() {
  if (!g_system) g_system = std::make_unique<System>();
  return *g_system;
}

void BM_UsersWindowOpen(benchmark::State& state) {
  if (!system().loaded) return state.SkipWithError("velmsim not loaded");
  for (auto _ : state) {
    TfrmUsers w;
    w.Open();
    if (w.EditedVelmUsers()->VisibleCount() != 10000) state.SkipWithError("rows missing");
    state.PauseTiming();
    // Only this clearing is left out of the time. The clock runs again before w goes out of scope,
    // so destroying the window is counted.
    w.Columns().Clear();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_UsersWindowOpen)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Opens the window on construction, so that a benchmark declaring it before its loop times neither
// the opening nor the destruction.
struct OpenWindow {
  TfrmUsers w;
  OpenWindow() { w.Open(); }
};

void BM_QuickFilterKeystroke(benchmark::State& state) {
  if (!system().loaded) return state.SkipWithError("velmsim not loaded");
  OpenWindow o;
  // Each text differs from the one before it, also when the index wraps from "user1" to "u", so
  // every setText is a real change. Eight iterations use each text twice.
  const QString texts[] = {QStringLiteral("u"), QStringLiteral("us"), QStringLiteral("use"), QStringLiteral("user1")};
  int k = 0;
  for (auto _ : state) o.w.edQuickFilter->setText(texts[k++ % 4]);
}
BENCHMARK(BM_QuickFilterKeystroke)->Iterations(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SortByLastName(benchmark::State& state) {
  if (!system().loaded) return state.SkipWithError("velmsim not loaded");
  OpenWindow o;
  VelmGrid::TVedavoGridColumn* c = o.w.pvgUsers->Columns()->FindByPersistentTag(QStringLiteral("Last Name"));
  bool descending = false;
  for (auto _ : state) {
    // The direction flips on every pass, descending first, so Sort is never asked for the order it
    // has just produced.
    o.w.pvgUsers->ClearSorting();
    c->SortOrder = 0;
    c->SortDescending = descending = !descending;
    o.w.pvgUsers->Sort();
  }
}
BENCHMARK(BM_SortByLastName)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// After an edit the window re-checks every user against the others.
void BM_ConflictCheckAfterEdit(benchmark::State& state) {
  if (!system().loaded) return state.SkipWithError("velmsim not loaded");
  OpenWindow o;
  TVelmUserListEx* users = o.w.EditedVelmUsers();
  int k = 0;
  for (auto _ : state) {
    // Each pass edits the next user, and the modulo keeps the index inside the list. The edits
    // stay in the window's list from pass to pass.
    TVelmUser* u = users->VelmUsers(k++ % users->Count());
    u->FirstName += QLatin1Char('x');
    u->SetStateModifiedIfNotNew();
    // A new list for each pass, so conflicts found earlier do not add up.
    TConflictList conflicts;
    conflicts.CheckListConflicts(*users);
    benchmark::DoNotOptimize(conflicts.Count());
  }
}
BENCHMARK(BM_ConflictCheckAfterEdit)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The assignment window over 10 000 users and devices: both sides filled.
void BM_AssignmentWindowFilled(benchmark::State& state) {
  if (!system().loaded) return state.SkipWithError("velmsim not loaded");
  for (auto _ : state) {
    TfrmUserDevAssign w;
    w.Open();
    if (w.sgUsers->RowCount() != 10000 || w.sgDevices->RowCount() != 10000) state.SkipWithError("rows missing");
    state.PauseTiming();
    w.SetTrackKind(aftNothing);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_AssignmentWindowFilled)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Locating a user while tracking devices: both sides refilled, the user's device on top.
void BM_AssignmentLocateUserTracking(benchmark::State& state) {
  if (!system().loaded) return state.SkipWithError("velmsim not loaded");
  TfrmUserDevAssign w;
  w.Open();
  const TVelmUserList& users = *CentralLists().VelmUsers;
  int k = 0;
  // 997 shares no factor with 10 000, so the steps 0, 997, 1994, 2991 jump through the list and
  // would reach every user before repeating one.
  for (auto _ : state) w.LocateUser(users.VelmUsers((k++ * 997) % users.Count())->UserId);
  w.SetTrackKind(aftNothing);
}
BENCHMARK(BM_AssignmentLocateUserTracking)->Iterations(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DirectoryImport10000Rows(benchmark::State& state) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("directory.csv"));
  {
    // The inner block closes the file, and so flushes it, before the import reads it.
    QFile f(file);
    f.open(QIODevice::WriteOnly);
    f.write("First Name,Last Name,Extension,Phone,E-mail,Department\r\n");
    // Row 7 is Ann7,"Lee, 7",200007 and so on; the comma inside the quoted last name makes the
    // reader handle quoting.
    for (int i = 0; i < 10000; ++i)
      f.write(QStringLiteral("Ann%1,\"Lee, %1\",%2,+1 (408) 555-%1,ann%1@example.com,Sales\r\n").arg(i).arg(200000 + i).toUtf8());
  }
  for (auto _ : state) {
    // Every pass gets new, empty lists, made while the clock is stopped; users of an earlier pass
    // would otherwise still be there when the same IDs come again.
    state.PauseTiming();
    TVelmCustomProperties props;
    props.Add(DB_ID{0, 1}, QStringLiteral("Department"));
    TVelmUserListEx users;
    users.SetLinkedCustomProps(&props);
    TVelmUserProfileList userProfiles;
    auto* def = new TVelmUserProfile;
    def->SetProfileName(QStringLiteral("Default"));
    def->SetProfileId(DB_ID{0, 1});
    userProfiles.Add(def);
    users.UserProfiles = &userProfiles;
    TVelmAdminProfiles admin;
    TVelmPagingProfileList paging;
    TVelmCallRecProfileList rec;
    TEditedLists lists{&users, &props, &userProfiles, &admin, &paging, &rec, nullptr};
    TConflictList conflicts;
    TDirectoryImport imp(lists, &conflicts);
    state.ResumeTiming();
    QString error;
    imp.LoadSourceData(file, &error);
    // First names differ in every row (Ann0 to Ann9999), so IDs made from them can be unique.
    // indexOf returns -1 for an unknown name, so both names must match an entry of Properties()
    // exactly.
    imp.Formulas[imp.Properties().indexOf(QStringLiteral("ID"))] = QStringLiteral("_Lower(<First Name>)");
    imp.Formulas[imp.Properties().indexOf(QStringLiteral("Voice DID"))] = QStringLiteral("<Phone>");
    std::vector<std::pair<QString, int>> dups;
    TImportStatistics stats;
    // The steps run in this order and the first failure skips the rest, leaving its text in error.
    // A wrong count alone may leave error empty, hence the fallback text.
    if (!imp.CheckFormulas(&error) || !imp.CheckUniqueIds(dups, &error) || !imp.ImportFromSource(stats, &error) ||
        stats.GetStatistic(TImportStatistics::Impotrted) != 10000)
      state.SkipWithError(error.isEmpty() ? "not all imported" : error.toUtf8().constData());
  }
}
BENCHMARK(BM_DirectoryImport10000Rows)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return RunAdminBenchmarks(argc, argv, "bench_admin_users", [] {
    // The global classes are freed only if they were set up, then the connection is closed, and
    // the simulator goes last so that it outlives its client.
    if (g_system && g_system->loaded) FreeGlobalClasses();
    disconnect_from_velm();
    g_system.reset();
  });
}
