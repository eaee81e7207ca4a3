// The number finder of the Phone Numbers window: 10,000 users' extensions, the bind, park and page
// servers' blocks, matched against a pattern and listed as used and free ranges. Goal: under
// 200 ms for the whole finder.
#include <benchmark/benchmark.h>

#include "PhoneLists.h"

namespace {

TNumbersInUse SystemOf10000Users() {
  TNumbersInUse inUse;
  // Extensions 10000 .. 29999, every second one taken.
  for (int i = 0; i < 10000; ++i) inUse.numbers.append(QString::number(10000 + 2 * i));
  inUse.blocks.push_back({QStringLiteral("31"), 3, 0});   // bind server
  AddParkServerBlocks(inUse, QStringLiteral("32"), 99, 2);  // park server
  inUse.blocks.push_back({QStringLiteral("330"), 2, 0});  // page server
  for (int i = 0; i < 200; ++i) inUse.numbers.append(QString::number(34000 + i));  // services
  return inUse;
}

void BM_Finder10000Users(benchmark::State& state) {
  const TNumbersInUse inUse = SystemOf10000Users();
  const QString pattern = state.range(0) == 0 ? QStringLiteral("XXXXX") : QStringLiteral("[1-3]XXXX");
  for (auto _ : state) {
    TPhoneList list;
    list.Update(pattern, 5);
    AddNumbersInUse(list, inUse);
    QStringList used, unused;
    list.GetRanges(used, true);
    list.GetRanges(unused, false);
    benchmark::DoNotOptimize(used.size() + unused.size());
  }
}
BENCHMARK(BM_Finder10000Users)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A block of a million numbers (a 6-digit tail) is one range, not a million numbers.
void BM_MillionNumberBlock(benchmark::State& state) {
  for (auto _ : state) {
    TPhoneList list;
    list.Update(QStringLiteral("XXXXXXXX"), 8);
    list.AddParrernRange(QStringLiteral("44"), 6, 0);
    QStringList used;
    list.GetRanges(used, true);
    benchmark::DoNotOptimize(used.size());
  }
}
BENCHMARK(BM_MillionNumberBlock)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
