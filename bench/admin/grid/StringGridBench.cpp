// The typed string grid against QTableWidget on the same 100 000 rows in one run: load, sort by a
// text column, page down with a paint per step. Prints the time ratios (typed grid / table widget)
// after the runs.
#include "VelmSortedGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

using namespace VelmGrid;

namespace {

// Loads, sorts and pages the same rows in a TVelmStringGrid and a QTableWidget, then prints how
// their times compare. Rows() supplies one shared set of strings, which main builds before the
// runs, and the Make and Load helpers bring each widget to the same size and content.
// RatioReporter collects the times by benchmark name while the usual console table is printed, and
// main pairs them up by name at the end.
constexpr int kRows = 100000;
constexpr int kCols = 3;

// Every cell is kept as finished text, the numbers too, so the loads measure storing and not
// formatting. The fixed seed repeats the same rows in each run.
struct Data {
  std::vector<std::array<QString, kCols>> rows;
  Data() {
    QRandomGenerator rng(7);
    static const char* words[] = {"alpha", "Bravo", "charlie", "Delta", "echo", "Foxtrot", "golf", "Hotel"};
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
      rows.push_back({QStringLiteral("%1 %2 %3").arg(words[rng.bounded(8)]).arg(words[rng.bounded(8)]).arg(i),
                      QString::number(rng.bounded(1000000)), QStringLiteral("state %1").arg(rng.bounded(5))});
  }
};

Data& Rows() {
  static Data d;
  return d;
}

std::unique_ptr<TVelmStringGrid> MakeGrid() {
  auto g = std::make_unique<TVelmStringGrid>();
  g->resize(600, 400);
  for (int c = 0; c < kCols; ++c) {
    TKGridColumn* col = g->Columns()->Add();
    col->SetName(QStringLiteral("c%1").arg(c));
    col->SetCaption(QStringLiteral("Column %1").arg(c));
    col->SetWidth(150);
  }
  return g;
}

void LoadGrid(TVelmStringGrid* g) {
  const Data& d = Rows();
  g->BeginUpdate();
  // The rows must exist before the 300,000 SetCell calls address them. SetCell takes the column
  // first, whereas QTableWidget::setItem takes the row first.
  g->SetRowCount(kRows);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) g->SetCell(c, r, d.rows[static_cast<size_t>(r)][static_cast<size_t>(c)]);
  g->EndUpdate();
}

std::unique_ptr<QTableWidget> MakeTable() {
  auto t = std::make_unique<QTableWidget>(0, kCols);
  t->resize(600, 400);
  t->verticalHeader()->setDefaultSectionSize(18);
  t->verticalHeader()->hide();
  return t;
}

void LoadTable(QTableWidget* t) {
  const Data& d = Rows();
  // With sorting on, setting an item in the sort column could move its row while the rest of that
  // row is still being filled.
  t->setSortingEnabled(false);
  t->setRowCount(kRows);
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) t->setItem(r, c, new QTableWidgetItem(d.rows[static_cast<size_t>(r)][static_cast<size_t>(c)]));
}

void BM_Load_StringGrid(benchmark::State& st) {
  // Each iteration also creates the grid and destroys it with all its cells; the table widget's
  // load is timed the same way.
  for (auto _ : st) {
    auto g = MakeGrid();
    LoadGrid(g.get());
    benchmark::DoNotOptimize(g->RowCount());
  }
}
void BM_Load_TableWidget(benchmark::State& st) {
  for (auto _ : st) {
    auto t = MakeTable();
    LoadTable(t.get());
    benchmark::DoNotOptimize(t->rowCount());
  }
}

void BM_Sort_StringGrid(benchmark::State& st) {
  auto g = MakeGrid();
  LoadGrid(g.get());
  bool asc = true;
  for (auto _ : st) {
    // Setting the order on the column is itself the sort request. Flipping it makes every step a
    // real change of order.
    g->Columns()->Items(0)->SetSortOrder(asc ? TColumnSorting::csAsc : TColumnSorting::csDsc);
    asc = !asc;
  }
}
void BM_Sort_TableWidget(benchmark::State& st) {
  auto t = MakeTable();
  LoadTable(t.get());
  bool asc = true;
  for (auto _ : st) {
    t->sortItems(0, asc ? Qt::AscendingOrder : Qt::DescendingOrder);
    asc = !asc;
  }
}

void BM_PageDownPaint_StringGrid(benchmark::State& st) {
  auto g = MakeGrid();
  LoadGrid(g.get());
  g->show();
  (void)QTest::qWaitForWindowExposed(g.get());
  for (auto _ : st) {
    if (g->Row() >= g->RowCount() - 1) g->SetRow(0);
    QKeyEvent k(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(g.get(), &k);
    g->viewport()->repaint();
  }
}
void BM_PageDownPaint_TableWidget(benchmark::State& st) {
  auto t = MakeTable();
  LoadTable(t.get());
  t->show();
  (void)QTest::qWaitForWindowExposed(t.get());
  // A new table has no current cell and reports row -1; this gives Page Down a defined start.
  t->setCurrentCell(0, 0);
  for (auto _ : st) {
    if (t->currentRow() >= kRows - 1) t->setCurrentCell(0, 0);
    QKeyEvent k(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(t.get(), &k);
    t->viewport()->repaint();
  }
}

BENCHMARK(BM_Load_StringGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load_TableWidget)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort_StringGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sort_TableWidget)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageDownPaint_StringGrid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageDownPaint_TableWidget)->Unit(benchmark::kMicrosecond);

// Keeps the console output and remembers each run's time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Keyed by the full benchmark name. A later run with the same name replaces the earlier time.
  std::map<std::string, double> Times;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) Times[r.benchmark_name()] = r.GetAdjustedRealTime();
    // The base class does the printing; without this call the console table would be missing.
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  GridPixelsPerInch::Set(96);
  Rows();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nTyped string grid / QTableWidget (time ratio, below 1 is faster):\n");
  for (const char* step : {"Load", "Sort", "PageDownPaint"}) {
    // The names must match exactly, for example BM_Load_StringGrid. Options such as Iterations()
    // or UseRealTime() add a suffix to the name, and the lookup would then miss it.
    const auto a = reporter.Times.find(std::string("BM_") + step + "_StringGrid");
    const auto b = reporter.Times.find(std::string("BM_") + step + "_TableWidget");
    // A step is left out when a filter dropped either side. Both sides of a pair are registered in
    // the same unit, so the units cancel: 50 ms against 200 ms prints 0.250.
    if (a != reporter.Times.end() && b != reporter.Times.end() && b->second > 0)
      std::printf("  %-14s %.3f\n", step, a->second / b->second);
  }
  benchmark::Shutdown();
  return 0;
}
