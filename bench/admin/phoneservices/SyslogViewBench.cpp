// The syslog window's rows: 100,000 filtered events filled and sorted, and 1,024 pushed events
// merged (in arrival order and under a severity sort). Goals: filled under 1 s, merged under 50 ms.
#include <benchmark/benchmark.h>

#include "SyslogView.h"
#include "forms/monitors/SyslogModel.h"

#include <QCoreApplication>

#include <memory>

namespace {

struct Log {
  TLogServerMessages messages;
  TViewFilter filter;
  QDateTime start{QDate(2026, 1, 1), QTime(0, 0, 0)};
  explicit Log(int n) {
    messages.Reset(1, 0);
    Add(n);
    filter.Ids = {1, std::uint32_t(n)};
    filter.StartTimeStamp = start.addDays(-1);
    filter.EndTimeStamp = start.addDays(3650);
    filter.PrepareIndexList(messages);
  }
  void Add(int n) {
    for (int i = 0; i < n; ++i) {
      TLogServMessage m;
      m.FSeverity = (messages.Size() * 7) % 8;
      m.FMessageText = QStringLiteral("Event %1 on line %2").arg(messages.Size()).arg(messages.Size() % 97);
      m.FEventTime = start.addSecs(messages.Size());
      messages.AppendRetrieved(m);
    }
  }
};

void BM_Fill100000(benchmark::State& state) {
  Log log(100000);
  for (auto _ : state) {
    TSyslogViewModel model(&log.messages, &log.filter);
    model.Fill();
    benchmark::DoNotOptimize(model.rowCount());
  }
}
BENCHMARK(BM_Fill100000)->Unit(benchmark::kMillisecond);

void BM_Merge1024(benchmark::State& state) {
  const bool bySeverity = state.range(0) == 1;
  for (auto _ : state) {
    state.PauseTiming();
    auto log = std::make_unique<Log>(100000);
    auto model = std::make_unique<TSyslogViewModel>(&log->messages, &log->filter);
    if (bySeverity) model->SetSortKeys({{3, false}});
    model->Fill();
    const int first = log->messages.Size();
    log->Add(1024);
    state.ResumeTiming();
    const auto added = log->filter.FilterNewMessages(log->messages, first, 1024);
    model->AppendEvents(added.first);
    benchmark::DoNotOptimize(model->rowCount());
    // Freeing the 100,000 events is not part of the merge.
    state.PauseTiming();
    model.reset();
    log.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Merge1024)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
