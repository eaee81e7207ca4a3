// The tree grid against QTreeView with QStandardItemModel + QSortFilterProxyModel on the same data:
// first load, reload, sorting, paging with a paint per step, expand/collapse, select-all.
#include "VedavoGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace VelmGrid;

namespace {

// Runs the same operations on TVedavoGrid and on a QTreeView behind a sorting proxy, each as a
// pair of benchmarks over one shared data set. Flat() holds 100,000 rows without children and
// Tree() ten roots, the first with 10,000 children; main builds both before anything is timed. The
// grid pulls rows and cell values on demand through BenchMediator, while the tree view needs the
// data copied into a QStandardItemModel by Fill. Each grid benchmark detaches its mediator before
// it ends.
constexpr int kRows = 100000;
constexpr int kChildren = 10000;

struct Item {
  QString name;
  int num;
  std::vector<Item*> children;
};

// Owns the items through storage, while roots and children hold plain pointers. Each item is its
// own allocation, so those pointers stay valid when storage grows.
struct Data {
  std::vector<std::unique_ptr<Item>> storage;
  std::vector<Item*> roots;
  Data(int rows, int children) {
    // A fixed seed gives the same names and numbers in every run, so times from separate runs
    // compare like data.
    QRandomGenerator rng(42);
    static const char* words[] = {"alpha", "Bravo", "charlie", "Delta", "echo", "Foxtrot", "golf", "Hotel"};
    auto make = [&](int i) {
      storage.push_back(std::make_unique<Item>());
      Item* it = storage.back().get();
      it->name = QStringLiteral("%1 %2 %3").arg(words[rng.bounded(8)]).arg(words[rng.bounded(8)]).arg(i);
      it->num = static_cast<int>(rng.bounded(1000000));
      return it;
    };
    for (int i = 0; i < rows; ++i) roots.push_back(make(i));
    // All children go under the first root, so rows must be at least 1 when children is above 0.
    // With 10 roots the names of the 10,000 children end in 10 to 10,009.
    for (int i = 0; i < children; ++i) roots[0]->children.push_back(make(rows + i));
  }
};

Data& Flat() {
  static Data d(kRows, 0);
  return d;
}
Data& Tree() {
  static Data d(10, kChildren);
  return d;
}

// Feeds the grid straight from Data, with an Item pointer as the row handle, so items must outlive
// the grid's use of them. Data is held by reference: a change made through one mediator would show
// in every later benchmark on the same set.
class BenchMediator : public TVedavoGridMediator {
 public:
  explicit BenchMediator(Data& d) : data(d) {}
  Data& data;
  int GetRootChildrenCount(TVedavoGrid*) override { return static_cast<int>(data.roots.size()); }
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& ri) override {
    ri.Data = data.roots[i];
    ri.HasChildren = data.roots[i]->children.empty() ? THasChildren::chNo : THasChildren::chYes;
  }
  int GetNodeChildrenCount(TVedavoGrid*, TRowData n) override {
    return static_cast<int>(static_cast<Item*>(n)->children.size());
  }
  void GetNodeChild(TVedavoGrid*, TRowData n, int i, TVedavoGridRowInfo& ri) override {
    // HasChildren is left as the caller set it; the data go only two levels deep, so these rows
    // have no children.
    ri.Data = static_cast<Item*>(n)->children[i];
  }
  QVariant GetCellValue(TVedavoGrid*, int tag, TRowData r, TGetCellValuePurpose) override {
    auto* it = static_cast<Item*>(r);
    return tag == 0 ? QVariant(it->name) : QVariant(it->num);
  }
  // Large mediators compare their own data instead of converted cell values.
  int CompareRowsByColumn(TVedavoGrid*, int tag, bool cs, TRowData a, TRowData b) override {
    auto* x = static_cast<Item*>(a);
    auto* y = static_cast<Item*>(b);
    if (tag == 0) return x->name.compare(y->name, cs ? Qt::CaseSensitive : Qt::CaseInsensitive);
    return x->num < y->num ? -1 : (x->num > y->num ? 1 : 0);
  }
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
 public:
  PaintCounter(int* n, QObject* parent) : QObject(parent), n_(n) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++*n_;
    // False passes the event on; true would swallow it and the widget would not paint.
    return false;
  }

 private:
  int* n_;
};

std::unique_ptr<TVedavoGrid> MakeGrid() {
  auto g = std::make_unique<TVedavoGrid>();
  g->resize(800, 600);
  g->SetColumnsCount(2);
  g->Columns()->AllItems(0)->SetShowTree(true);
  g->Columns()->AllItems(0)->SetWidth(300);
  return g;
}

void Fill(QStandardItemModel& m, Data& d) {
  m.setColumnCount(2);
  for (Item* it : d.roots) {
    QList<QStandardItem*> row{new QStandardItem(it->name), new QStandardItem()};
    // Stored as an int, not as text, so the proxy sorts by value: 9 comes before 10, where text
    // order would put 10 first.
    row[1]->setData(it->num, Qt::DisplayRole);
    for (Item* c : it->children) {
      QList<QStandardItem*> cr{new QStandardItem(c->name), new QStandardItem()};
      cr[1]->setData(c->num, Qt::DisplayRole);
      // Children hang off the item in column 0, where QTreeView draws the branches. The model
      // takes ownership of all the items.
      row[0]->appendRow(cr);
    }
    m.appendRow(row);
  }
}

// Members are destroyed in reverse order: the view goes before the proxy, and the proxy before the
// model it reads from.
struct TreeViewSetup {
  QStandardItemModel model;
  QSortFilterProxyModel proxy;
  QTreeView view;
  explicit TreeViewSetup(Data& d) {
    view.resize(800, 600);
    view.setUniformRowHeights(true);
    // QTreeView starts in single-selection mode, where selectAll() does nothing; the select-all
    // run depends on this line.
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    proxy.setSortCaseSensitivity(Qt::CaseInsensitive);
    // Filled before the proxy and view are attached, so a first load sends them no signal for each
    // appended row.
    Fill(model, d);
    proxy.setSourceModel(&model);
    view.setModel(&proxy);
  }
};

// ---------------------------------------------------------------------------------------------

void BM_FirstLoad_Grid(benchmark::State& st) {
  for (auto _ : st) {
    auto g = MakeGrid();
    BenchMediator m(Flat());
    g->SetMediator(&m);
    benchmark::DoNotOptimize(g->DataRowCount());
    // m is declared after g and so destroyed before it; the grid has to let go of the mediator
    // first. Destroying the grid also falls inside the timed iteration.
    g->SetMediator(nullptr);
  }
}
void BM_FirstLoad_TreeView(benchmark::State& st) {
  for (auto _ : st) {
    TreeViewSetup s(Flat());
    benchmark::DoNotOptimize(s.proxy.rowCount());
  }
}

void BM_Reload_Grid(benchmark::State& st) {
  auto g = MakeGrid();
  BenchMediator m(Flat());
  g->SetMediator(&m);
  Item extra{"extra", 0, {}};
  bool in = false;
  for (auto _ : st) {
    // The data changed: one row comes and goes at the top.
    if (in)
      m.data.roots.erase(m.data.roots.begin());
    else
      m.data.roots.insert(m.data.roots.begin(), &extra);
    in = !in;
    g->UpdateRowCount();
  }
  // extra is a local, and the roots belong to the shared Flat() data. After an odd number of
  // iterations it is still in there, and left in place it would give later benchmarks a dangling
  // pointer and 100,001 rows.
  if (in) m.data.roots.erase(m.data.roots.begin());
  g->SetMediator(nullptr);
}
void BM_Reload_TreeView(benchmark::State& st) {
  TreeViewSetup s(Flat());
  for (auto _ : st) {
    // clear() also drops the columns, which Fill sets again. Proxy and view stay attached, so the
    // time includes their handling of the removals and insertions.
    s.model.clear();
    Fill(s.model, Flat());
  }
}

void SortGrid(benchmark::State& st, int tag) {
  auto g = MakeGrid();
  BenchMediator m(Flat());
  g->SetMediator(&m);
  auto* c = g->Columns()->FindByTag(tag);
  bool desc = false;
  for (auto _ : st) {
    g->ClearSorting();
    c->SortOrder = 0;
    c->SortDescending = desc;
    desc = !desc;
    g->Sort();
  }
  g->SetMediator(nullptr);
}
void SortTreeView(benchmark::State& st, int col) {
  TreeViewSetup s(Flat());
  bool desc = false;
  for (auto _ : st) {
    s.view.sortByColumn(col, desc ? Qt::DescendingOrder : Qt::AscendingOrder);
    // The direction flips because the proxy returns early when asked again for the column and
    // order it already has.
    desc = !desc;
  }
}
void BM_SortText_Grid(benchmark::State& st) { SortGrid(st, 0); }
void BM_SortText_TreeView(benchmark::State& st) { SortTreeView(st, 0); }
void BM_SortInt_Grid(benchmark::State& st) { SortGrid(st, 1); }
void BM_SortInt_TreeView(benchmark::State& st) { SortTreeView(st, 1); }

void BM_PageDownPaint_Grid(benchmark::State& st) {
  auto g = MakeGrid();
  BenchMediator m(Flat());
  g->SetMediator(&m);
  g->show();
  (void)QTest::qWaitForWindowExposed(g.get());  // always exposed offscreen
  int paints = 0;
  g->viewport()->installEventFilter(new PaintCounter(&paints, g.get()));
  for (auto _ : st) {
    // Goes back to the top once the last row, 99,999, is current; from there Page Down has nowhere
    // left to go.
    if (g->DataRow() >= g->DataRowCount() - 1) g->SetDataRow(0);
    QKeyEvent k(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(g.get(), &k);
    // repaint() paints at once instead of queueing the paint, which keeps it within the timed
    // step.
    g->viewport()->repaint();
  }
  st.counters["paints"] = paints;
  g->SetMediator(nullptr);
}
void BM_PageDownPaint_TreeView(benchmark::State& st) {
  TreeViewSetup s(Flat());
  s.view.show();
  (void)QTest::qWaitForWindowExposed(&s.view);  // always exposed offscreen
  int paints = 0;
  s.view.viewport()->installEventFilter(new PaintCounter(&paints, &s.view));
  s.view.setCurrentIndex(s.proxy.index(0, 0));
  for (auto _ : st) {
    if (s.view.currentIndex().row() >= kRows - 1) s.view.setCurrentIndex(s.proxy.index(0, 0));
    QKeyEvent k(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(&s.view, &k);
    s.view.viewport()->repaint();
  }
  st.counters["paints"] = paints;
}

void BM_ExpandCollapse_Grid(benchmark::State& st) {
  auto g = MakeGrid();
  BenchMediator m(Tree());
  g->SetMediator(&m);
  for (auto _ : st) {
    // Row 0 is the root with the 10,000 children. Collapsing it in the same iteration restores the
    // state that the next expansion starts from.
    g->ExpandRow(g->GetRow(0));
    g->CollapseRow(g->GetRow(0));
  }
  g->SetMediator(nullptr);
}
void BM_ExpandCollapse_TreeView(benchmark::State& st) {
  TreeViewSetup s(Tree());
  s.view.show();
  QModelIndex parent = s.proxy.index(0, 0);
  for (auto _ : st) {
    s.view.expand(parent);
    s.view.collapse(parent);
    QCoreApplication::processEvents();  // the view lays out expanded rows lazily
  }
}

void BM_SelectAll_Grid(benchmark::State& st) {
  auto g = MakeGrid();
  BenchMediator m(Flat());
  g->SetMediator(&m);
  g->SetSelectionType(TSelectionType::stMultRows);
  for (auto _ : st) {
    g->SelectAll();
    benchmark::DoNotOptimize(g->CountSelected());
  }
  g->SetMediator(nullptr);
}
void BM_SelectAll_TreeView(benchmark::State& st) {
  TreeViewSetup s(Flat());
  for (auto _ : st) {
    // Cleared first, so that each selectAll() starts from nothing. The size read below counts
    // selection ranges, not rows.
    s.view.clearSelection();
    s.view.selectAll();
    benchmark::DoNotOptimize(s.view.selectionModel()->selection().size());
  }
}

BENCHMARK(BM_FirstLoad_Grid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstLoad_TreeView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reload_Grid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reload_TreeView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortText_Grid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortText_TreeView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortInt_Grid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortInt_TreeView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageDownPaint_Grid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageDownPaint_TreeView)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExpandCollapse_Grid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExpandCollapse_TreeView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectAll_Grid)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SelectAll_TreeView)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Has to come before QApplication, which picks its platform plugin when constructed. A platform
  // set in the environment is kept.
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  GridPixelsPerInch::Set(96);
  Flat();  // the data are built once, outside the measured runs
  Tree();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
