// The string manager's block cache and the allocation cache against std::string and
// operator new, in one run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "esl/ESL_Alloc_Cache.h"
#include "esl/ESL_Object_Manager.h"
#include "esl/ESL_String.h"
#include "platform/Platform.h"

namespace {

// Compares ESL_String with std::string, and ESL_Alloc_Cache with operator new, by putting both
// sides of each pair through the same steps. DoNotOptimize keeps the compiler from removing work
// whose result is not used. main starts the object manager before the benchmarks run and shuts it
// down after the last one.
const char* const kShort = "call id 42";                                  // fits std's small buffer
const char* const kMedium = "XRPC_Client_Connection::call to DataManager";  // needs the heap

// The append forces b to differ from a, so a shared buffer cannot serve both to the end. Creating
// and destroying both strings is part of each iteration.
template <class S>
void make_copy_append(benchmark::State& state, const char* text) {
  for (auto _ : state) {
    S a(text);
    S b(a);
    b += " done";
    benchmark::DoNotOptimize(b);
  }
}

void BM_EslString_Short(benchmark::State& s) { make_copy_append<ESL_String>(s, kShort); }
void BM_StdString_Short(benchmark::State& s) { make_copy_append<std::string>(s, kShort); }
void BM_EslString_Medium(benchmark::State& s) { make_copy_append<ESL_String>(s, kMedium); }
void BM_StdString_Medium(benchmark::State& s) { make_copy_append<std::string>(s, kMedium); }

// Passing strings around by copy: ESL shares the buffer, std copies it.
template <class S>
void copies(benchmark::State& state) {
  S text(kMedium);
  for (auto _ : state) {
    std::vector<S> v;
    // Reserving up front rules out regrowth, so each push_back makes exactly one copy of text.
    v.reserve(16);
    for (int i = 0; i < 16; ++i) v.push_back(text);
    benchmark::DoNotOptimize(v.data());
  }
}
void BM_EslString_Copies(benchmark::State& s) { copies<ESL_String>(s); }
void BM_StdString_Copies(benchmark::State& s) { copies<std::string>(s); }

void BM_EslString_Format(benchmark::State& state) {
  for (auto _ : state) {
    ESL_String s;
    s.format("T.%d channel %u of %s", 7, 1234u, "DataManager");
    benchmark::DoNotOptimize(s);
  }
}
void BM_StdString_Format(benchmark::State& state) {
  for (auto _ : state) {
    // The result, "T.7 channel 1234 of DataManager", has 31 characters, so it fits here with its
    // terminator but is too long for std::string's small buffer.
    char buf[64];
    std::snprintf(buf, sizeof buf, "T.%d channel %u of %s", 7, 1234u, "DataManager");
    std::string s(buf);
    benchmark::DoNotOptimize(s);
  }
}

// 64 live blocks of 40 bytes (a hash-map node), freed in allocation order.
constexpr int kBlocks = 64;

void BM_AllocCache_Blocks(benchmark::State& state) {
  // The cache outlives the iterations, so blocks freed in one can serve the next. Its block size,
  // 40, must match the operator new benchmark.
  ESL_Alloc_Cache cache(40, 8);
  void* blocks[kBlocks];
  for (auto _ : state) {
    for (int i = 0; i < kBlocks; ++i) blocks[i] = cache.alloc();
    benchmark::DoNotOptimize(blocks);
    for (int i = 0; i < kBlocks; ++i) cache.free(blocks[i]);
  }
  // One item is an allocation together with its free, 64 per iteration, counted alike in both
  // block benchmarks.
  state.SetItemsProcessed(state.iterations() * kBlocks);
}

void BM_OperatorNew_Blocks(benchmark::State& state) {
  void* blocks[kBlocks];
  for (auto _ : state) {
    for (int i = 0; i < kBlocks; ++i) blocks[i] = ::operator new(40);
    benchmark::DoNotOptimize(blocks);
    for (int i = 0; i < kBlocks; ++i) ::operator delete(blocks[i]);
  }
  state.SetItemsProcessed(state.iterations() * kBlocks);
}

}  // namespace

// Benchmarks run in the order registered, which puts each ESL result directly above its std
// counterpart.
BENCHMARK(BM_EslString_Short);
BENCHMARK(BM_StdString_Short);
BENCHMARK(BM_EslString_Medium);
BENCHMARK(BM_StdString_Medium);
BENCHMARK(BM_EslString_Copies);
BENCHMARK(BM_StdString_Copies);
BENCHMARK(BM_EslString_Format);
BENCHMARK(BM_StdString_Format);
BENCHMARK(BM_AllocCache_Blocks);
BENCHMARK(BM_OperatorNew_Blocks);

int main(int argc, char** argv) {
  // The manager's start and stop messages are not part of the measurement output.
  velm::platform::Debug_Output_Capture quiet;
  // quiet is declared earlier and destroyed on return, so it also covers shutdown().
  ESL_Object_Manager::startup();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ESL_Object_Manager::shutdown();
  return 0;
}
