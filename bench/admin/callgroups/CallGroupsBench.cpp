// Reading a 10,000-row code list as a spreadsheet saves it (goal: under 1 s): decoding and
// splitting every row, quoted descriptions with delimiters and doubled quotes included. The
// Operator and Call Groups window's lists at 500 services, 10,000 users and 20,000 assignments:
// the non-member recount of one group (goal: under 50 ms) and the conflict list after one
// keystroke in the group list (goal: under 30 ms; the whole-list check files the services and
// keeps the users' lookups while the users are unchanged).
#include <benchmark/benchmark.h>

#include "core/ServerRecords.h"
#include "ACDConfig.h"
#include "CADCodeListFiles.h"
#include "common/VelmStatedObject.h"
#include "core/ACDDef.h"
#include "core/SystemServices.h"
#include "core/VelmUsers.h"

#include <QApplication>
#include <QTemporaryDir>

#include <memory>

#include "CentralTestSupport.h"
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

namespace {

QByteArray TenThousandRows() {
  QByteArray b("Code,Description\r\n");
  for (int i = 0; i < 10000; ++i)
    b += QStringLiteral("C%1,\"Grüße, row %1 \"\"quoted\"\" text\"\r\n").arg(i, 5, 10, QLatin1Char('0')).toUtf8();
  return b;
}

void BM_CodeListImport10k(benchmark::State& state) {
  const QByteArray bytes = TenThousandRows();
  CADCodeListFiles::TImportSettings s;
  s.StartAt = 1;
  for (auto _ : state) {
    int rows = 0;
    CADCodeListFiles::ParseText(CADCodeListFiles::DecodeText(bytes), s,
                                [&](const QString&, const QString&) { ++rows; });
    benchmark::DoNotOptimize(rows);
  }
}
BENCHMARK(BM_CodeListImport10k)->Unit(benchmark::kMillisecond);

constexpr int kServices = 500, kUsers = 10000, kAssignments = 20000;

// Services 1..500 of the four call-group kinds with extensions 2000.., users 1..10,000 with
// extensions 10000.., each user in two groups.
constexpr const char* kBenchPassword = "CallGroups-Bench-Pw217";
std::unique_ptr<Sim_Fixture> g_system;

// velmsim on 127.0.0.217 with the central lists loaded: the service checks read the system's
// configuration modules and the global user list.
bool ready(benchmark::State& state) {
  if (!g_system) {
    g_system = std::make_unique<Sim_Fixture>(central_test::sim_options(0, 217, kBenchPassword));
    if (!central_test::login_to(QStringLiteral("127.0.0.217"), QLatin1String(kBenchPassword))) {
      state.SkipWithError("login failed");
      return false;
    }
    InitGlobalClasses();
    LoadCentralLists();
  }
  return true;
}

struct TBigSystem {
  TVelmSystemServiceList services;
  TVelmUserList& users = *CentralLists().VelmUsers;
  TAgentAssignmentList assignments;
  TBigSystem() {
    users.Clear();
    const SystemServiceType kinds[] = {stOperator, stACD, stHuntGroup, stAdvancedACD};
    for (int i = 0; i < kServices; ++i) {
      auto* s = new TVelmSystemService;
      s->PlanID = DB_ID{0, i + 1};
      s->ServiceType = kinds[i % 4];
      s->PlanName = QStringLiteral("Group%1").arg(i);
      s->Extension = QString::number(2000 + i);
      s->SetDID(QStringLiteral("+1555%1").arg(100000 + i));
      services.Add(s);
    }
    for (int i = 0; i < kUsers; ++i) {
      auto* u = new TVelmUser(&users);
      u->FirstName = QStringLiteral("First%1").arg(i);
      u->LastName = QStringLiteral("Last%1").arg(i);
      u->SetExtension(QString::number(10000 + i));
      u->UserId = DB_ID{0, i + 1};
      users.Add(u);
    }
    for (int i = 0; i < kAssignments; ++i) {
      auto a = std::make_unique<TAgentAssignment>();
      a->User_ID = DB_ID{0, i % kUsers + 1};
      a->Service_ID = DB_ID{0, (i * 7) % kServices + 1};
      a->Enabled = true;
      assignments.Add(std::move(a));
    }
  }
};

void BM_NonMemberRecount(benchmark::State& state) {
  if (!ready(state)) return;
  TBigSystem big;
  std::vector<TVelmUser*> rows;
  for (auto _ : state) {
    callgroups::TUsersMediator::CollectNonMembers(big.users, big.assignments, DB_ID{0, 42}, rows);
    benchmark::DoNotOptimize(rows.size());
  }
}
BENCHMARK(BM_NonMemberRecount)->Unit(benchmark::kMillisecond);

void BM_ConflictListAfterKeystroke(benchmark::State& state) {
  if (!ready(state)) return;
  TBigSystem big;
  TVelmSystemService* edited = big.services.SystemServices(kServices / 2);
  int n = 0;
  for (auto _ : state) {
    edited->Extension = QString::number(2000 + (n++ % 2 ? kServices / 2 : 1));  // a duplicate every other time
    edited->SetStateModifiedIfNotNew();
    TConflictList conflicts;
    benchmark::DoNotOptimize(conflicts.CheckListConflicts(big.services));
  }
}
BENCHMARK(BM_ConflictListAfterKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunAdminBenchmarks(argc, argv, "bench_admin_callgroups", [] {
    if (!g_system) return;
    FreeGlobalClasses();
    Disconnect();
    g_system.reset();
  });
}
