// The syslog window's event grid: 100,000 filtered events filled and sorted, 1,024 pushed events
// added (in arrival order and under a severity sort), 8 added under a severity sort, and a header
// click re-sorting them all. Goals (release build): filled under 1 s, 1,024 added under 100 ms,
// 8 under 20 ms, re-sorted under 200 ms.
#include <benchmark/benchmark.h>

#include "SyslogView.h"
#include "forms/monitors/SyslogModel.h"

#include <QApplication>

#include <memory>

namespace {

struct Log {
  TLogServerMessages messages;
  TViewFilter filter;
  // The initializer runs before the constructor's body, so Add can already use start there.
  QDateTime start{QDate(2026, 1, 1), QTime(0, 0, 0)};
  explicit Log(int n) {
    messages.Reset(1, 0);
    Add(n);
    filter.Ids = {1, std::uint32_t(n)};
    // 100,000 events at one per second span a little over a day, so this window cuts none of them
    // off.
    filter.StartTimeStamp = start.addDays(-1);
    filter.EndTimeStamp = start.addDays(3650);
    filter.PrepareIndexList(messages);
  }
  void Add(int n) {
    for (int i = 0; i < n; ++i) {
      TLogServMessage m;
      // Severities run 0, 7, 6, 5 and so on, so arrival order is never severity order. Counting
      // from the list's size instead of i lets a later Add continue the series: after 100,000
      // events the next has severity 0 and the next second's time.
      m.FSeverity = (messages.Size() * 7) % 8;
      m.FMessageText = QStringLiteral("Event %1 on line %2").arg(messages.Size()).arg(messages.Size() % 97);
      m.FEventTime = start.addSecs(messages.Size());
      messages.AppendRetrieved(m);
    }
  }
};

std::unique_ptr<TSyslogGrid> MakeGrid(const TSyslogView* view, int sortColumn) {
  auto g = std::make_unique<TSyslogGrid>(view);
  g->resize(640, 400);
  // The sort order is set while the grid is still empty, so the Fill that follows already works
  // under it.
  g->Columns()->Items(sortColumn)->SetSortOrder(VelmGrid::TColumnSorting::csAsc);
  return g;
}

void BM_Fill100000(benchmark::State& state) {
  Log log(100000);
  TSyslogView view(&log.messages, &log.filter);
  for (auto _ : state) {
    // A new grid for every pass, so Fill never meets rows from the pass before. Making and freeing
    // the grid is part of the measured time.
    auto g = MakeGrid(&view, 1);
    g->Fill();
    benchmark::DoNotOptimize(g->RowCount());
  }
}
BENCHMARK(BM_Fill100000)->Unit(benchmark::kMillisecond);

void BM_Add(benchmark::State& state) {
  const int count = int(state.range(0));
  // A second argument of 1 sorts by column 3, and 0 by column 1.
  const int column = state.range(1) == 1 ? 3 : 1;
  for (auto _ : state) {
    state.PauseTiming();
    // Rebuilt for each iteration, so every addition starts from exactly 100,000 events and not
    // from a log that earlier iterations have grown.
    auto log = std::make_unique<Log>(100000);
    auto view = std::make_unique<TSyslogView>(&log->messages, &log->filter);
    auto g = MakeGrid(view.get(), column);
    g->Fill();
    // Taken before Add, so it is the index of the first new message, here 100000.
    const int first = log->messages.Size();
    log->Add(count);
    state.ResumeTiming();
    const auto added = log->filter.FilterNewMessages(log->messages, first, count);
    g->AppendEvents(added.second, added.first);
    benchmark::DoNotOptimize(g->RowCount());
    // Freeing the 100,000 events is not part of the addition.
    state.PauseTiming();
    // Freed from the top down, because the grid was built on the view and the view on the log's
    // lists.
    g.reset();
    view.reset();
    log.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Add)->Args({1024, 0})->Args({1024, 1})->Args({8, 1})->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HeaderSort100000(benchmark::State& state) {
  Log log(100000);
  TSyslogView view(&log.messages, &log.filter);
  auto g = MakeGrid(&view, 1);
  g->Fill();
  bool descending = false;
  for (auto _ : state) {
    // Flips before each sort, so no iteration asks for the order the grid already has; the first
    // one sorts descending.
    descending = !descending;
    g->Columns()->Items(3)->SetSortOrder(descending ? VelmGrid::TColumnSorting::csDsc : VelmGrid::TColumnSorting::csAsc);
    benchmark::DoNotOptimize(g->EventOfRow(0));
  }
}
BENCHMARK(BM_HeaderSort100000)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
