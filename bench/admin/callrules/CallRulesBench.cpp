// The account-code check of the largest list (goal: under 10 ms for 8,192 codes).
#include <benchmark/benchmark.h>

#include "forms/callrules/AccountCodeCheck.h"



namespace {

void BM_AccountCodeCheck(benchmark::State& state) {
  std::vector<TAccountCodeEntry> codes;
  for (int i = 0; i < kMaxAccountCodes; ++i)
    codes.push_back({QStringLiteral("Account %1").arg(i), QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'))});
  for (auto _ : state) benchmark::DoNotOptimize(ValidateAccountCodes(codes, 6));
  state.SetItemsProcessed(state.iterations() * kMaxAccountCodes);
}
BENCHMARK(BM_AccountCodeCheck)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
