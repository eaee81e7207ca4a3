// Loopback latency of direct TCP remote calls: a request of one fragment and requests that
// span several fragments (4092 payload bytes each).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Probe_Interface.h"
#include "esl/ESL_Object_Manager.h"
#include "velmnet/XRPC_LX_TCP_Client_Connection.h"
#include "velmnet/XRPC_TCP_Server.h"

using namespace probe;

namespace {

struct Fixture {
  std::unique_ptr<XRPC_TCP_Server> server;
  std::unique_ptr<XRPC_LX_TCP_Client_Connection> conn;
  Fixture() {
    server = std::make_unique<XRPC_TCP_Server>(std::uint16_t(0), &module);
    conn = std::make_unique<XRPC_LX_TCP_Client_Connection>(
        t_ip_endpoint(0x7F000001u, server->port()), 0, 0, 10000);
  }
};

Fixture* fixture;

void BM_OneFragmentCall(benchmark::State& state) {
  Client c(fixture->conn.get());
  for (auto _ : state) benchmark::DoNotOptimize(c.short_text("abc"));
}
BENCHMARK(BM_OneFragmentCall);

void BM_MultiFragmentCall(benchmark::State& state) {
  Client c(fixture->conn.get());
  std::vector<unsigned char> data(std::size_t(state.range(0)), 0x5A);
  t_blob blob{std::uint32_t(data.size()), data.data()};
  for (auto _ : state) benchmark::DoNotOptimize(c.digest(&blob));
  state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_MultiFragmentCall)->Arg(8000)->Arg(64 << 10)->Arg(1 << 20);

}  // namespace

int main(int argc, char** argv) {
  ESL_Object_Manager::startup();
  winsock_startup();
  fixture = new Fixture;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  delete fixture;
  winsock_shutdown();
  ESL_Object_Manager::shutdown();
  return 0;
}
