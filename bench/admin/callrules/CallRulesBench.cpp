// The dial-plan editors' checks at their largest lists: the whole plan validated after one change
// at the plan's maximum entry count (goal: under 100 ms), and the account-code check of 8,192
// codes (goal: under 10 ms).
#include <benchmark/benchmark.h>

#include "forms/callrules/AccountCodeCheck.h"
#include "kdb/modules/CallRouting.h"

#include <QCoreApplication>

#include <memory>

#include "uilib/VelmUILibA.h"

using namespace KDB_CallRouting;



namespace {

void BM_AccountCodeCheck(benchmark::State& state) {
  std::vector<TAccountCodeEntry> codes;
  for (int i = 0; i < kMaxAccountCodes; ++i)
    codes.push_back({QStringLiteral("Account %1").arg(i), QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'))});
  for (auto _ : state) benchmark::DoNotOptimize(ValidateAccountCodes(codes, 6));
  state.SetItemsProcessed(state.iterations() * kMaxAccountCodes);
}
BENCHMARK(BM_AccountCodeCheck)->Unit(benchmark::kMillisecond);

// A plan at its maximum entry count, distinct patterns, one internal route each.
std::unique_ptr<TDialPlan> FullPlan() {
  RegisterCallRoutingClasses();
  std::unique_ptr<TDialPlan> plan(KDBCast<TDialPlan>(static_cast<TKDBObject*>(TDialPlan_Base::CreateInstance(nullptr))));
  const int max = plan->Plans()->MaxSize();
  for (int i = 0; i < max; ++i) {
    TDialPlanEntry* e = plan->AddEntry();
    e->name = QStringLiteral("Entry %1").arg(i);
    e->SetPattern(QStringLiteral("%1XX").arg(1000 + i));
    e->Source()->Set_type(TRouteType::rtInternal);
    e->AddRoute()->transform = QStringLiteral("~");
  }
  plan->CheckErrors(nullptr);
  return plan;
}

// The whole plan validated after one entry's pattern changed (the frame's Load and CheckErrors).
void BM_DialPlanWholeValidationAfterAChange(benchmark::State& state) {
  auto plan = FullPlan();
  const int max = plan->Plans()->Count();
  int n = 0;
  for (auto _ : state) {
    plan->Plans()->GetItem(max / 2)->SetPattern(QStringLiteral("%1XX").arg((n++ % 2) ? 9999 : 1000 + max / 2));
    plan->CheckErrors(nullptr);
  }
  state.counters["entries"] = max;
}
BENCHMARK(BM_DialPlanWholeValidationAfterAChange)->Unit(benchmark::kMillisecond)->Iterations(2);

// The check of the changed entry alone, as a cell edit runs it.
void BM_DialPlanChangedEntryValidation(benchmark::State& state) {
  auto plan = FullPlan();
  const int max = plan->Plans()->Count();
  TDialPlanEntry* last = plan->Plans()->GetItem(max - 1);
  int n = 0;
  for (auto _ : state) {
    last->SetPattern(QStringLiteral("%1XX").arg((n++ % 2) ? 9999 : 1000 + max - 1));
    plan->CheckErrors(last);
  }
  state.counters["entries"] = max;
}
BENCHMARK(BM_DialPlanChangedEntryValidation)->Unit(benchmark::kMillisecond);

}  // namespace
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ADLL_Init();  // the library's base services (the dial patterns' images use them)
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ADLL_Fini();
  return 0;
}
