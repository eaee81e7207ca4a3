// The locations' checks at their largest lists: 1,024 locations with 64 IP ranges each, an ANI
// per location and 10,000 DIDs of users and services to compare them with, plus an emergency
// number per location (goal: the whole check under 100 ms).
#include <benchmark/benchmark.h>

#include "kdb/modules/CallRouting.h"
#include "kdb/modules/CallRoutingSites.h"

#include <QCoreApplication>

#include <memory>

using namespace KDB_CallRouting;

namespace {

class BenchPeers : public TCallRoutingPeers {
public:
  explicit BenchPeers(int count) {
    for (int i = 0; i < count; ++i) FNumbers.push_back(QStringLiteral("1617555%1").arg(i, 4, 10, QLatin1Char('0')));
  }
  void CollectDIDs(const TFile& file) const override {
    for (const QString& n : FNumbers) file(n, &n, TLocations::TDIDOwnerKind::User, QStringLiteral("User"));
  }

private:
  std::vector<QString> FNumbers;
};

std::unique_ptr<TLocations> FullLocations(int locations, int ranges) {
  RegisterCallRoutingClasses();
  std::unique_ptr<TLocations> l(KDBCast<TLocations>(static_cast<TKDBObject*>(TLocations_Base::CreateInstance(nullptr))));
  for (int i = 0; i < locations; ++i) {
    TLocation* loc = l->AddLocation(QStringLiteral("Location %1").arg(i), QStringLiteral("America/New_York"));
    loc->is_default = i == 0;
    loc->ANI = QStringLiteral("1508%1").arg(i, 6, 10, QLatin1Char('0'));
    TEmergencyPhone* p = loc->AddEmergencyPhone();
    p->dialed_phone = QStringLiteral("911");
    for (int r = 0; r < ranges; ++r) {
      // 10.<location high>.<location low * 64 + r>.0/28-sized ranges that never overlap.
      const quint32 base = (10u << 24) | (quint32(i) << 12) | (quint32(r) << 4);
      auto* range = static_cast<TIPRange*>(TIPRange_Base::CreateInstance(loc));
      range->first = base + 1;
      range->last = base + 14;
      range->nml = -1;
      loc->ip_ranges()->Add(range);
    }
  }
  return l;
}

void BM_LocationChecksAtTheLargestLists(benchmark::State& state) {
  BenchPeers peers(10000);
  SetCallRoutingPeers(&peers);
  auto l = FullLocations(1024, 64);
  for (auto _ : state) l->CheckErrors(nullptr);
  SetCallRoutingPeers(nullptr);
  state.counters["locations"] = 1024;
  state.counters["ranges"] = 1024 * 64;
}
BENCHMARK(BM_LocationChecksAtTheLargestLists)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
