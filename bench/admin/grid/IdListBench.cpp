// Id lists whose containers come from the object pools against the same lists on the general
// heap: fill, sort and clear lists of 100 000 ids, and create and free containers one by one.
#include "common/VelmTypes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kIds = 100000;

// The same container without the pool.
struct HeapContainer {
  explicit HeapContainer(const DB_ID& id) : ID(id) {}
  DB_ID ID;
};

std::vector<DB_ID> Ids() {
  std::mt19937 rng(11);
  std::vector<DB_ID> ids(kIds);
  for (DB_ID& id : ids) {
    id.boxID = rng() % 8;
    id.dbID = std::int32_t(rng() % 1000000);
  }
  return ids;
}

void BM_FillSortClear_Pooled(benchmark::State& state) {
  const std::vector<DB_ID> ids = Ids();
  for (auto _ : state) {
    TDB_IDList list;
    for (const DB_ID& id : ids) list.AddDB_ID(id);
    list.SortList();
    benchmark::DoNotOptimize(list.GetDB_IDItem(kIds / 2));
    list.Clear();
  }
}
BENCHMARK(BM_FillSortClear_Pooled)->Unit(benchmark::kMillisecond);

void BM_FillSortClear_Heap(benchmark::State& state) {
  const std::vector<DB_ID> ids = Ids();
  for (auto _ : state) {
    std::vector<std::unique_ptr<HeapContainer>> list;
    for (const DB_ID& id : ids) list.push_back(std::make_unique<HeapContainer>(id));
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return DB_IDCmp(a->ID, b->ID) < 0; });
    benchmark::DoNotOptimize(list[kIds / 2]->ID);
    list.clear();
  }
}
BENCHMARK(BM_FillSortClear_Heap)->Unit(benchmark::kMillisecond);

void BM_CreateFree_Pooled(benchmark::State& state) {
  for (auto _ : state) {
    auto* c = new TDB_IDContainer(NullDB_ID);
    benchmark::DoNotOptimize(c);
    delete c;
  }
}
BENCHMARK(BM_CreateFree_Pooled);

void BM_CreateFree_Heap(benchmark::State& state) {
  for (auto _ : state) {
    auto* c = new HeapContainer(NullDB_ID);
    benchmark::DoNotOptimize(c);
    delete c;
  }
}
BENCHMARK(BM_CreateFree_Heap);

}  // namespace

BENCHMARK_MAIN();
