// The captured-packet store at its 10,000-packet cap. Goals: a tick that takes in a batch of 200
// packets, trims the oldest and collects the new visible ones under 50 ms; a find that runs
// over all 10,000 packets without a match under 100 ms.
#include <benchmark/benchmark.h>

#include "CapturedPackets.h"

#include <memory>

namespace {

struct BenchFilter : TMonitoringFilter {};

struct BenchPacket : TGeneralPacket {
  QString From, Message;
  bool IsMatchFilter(const TMonitoringFilter*) const override { return true; }
  QString GetValue(const QString& column, bool full) const override {
    if (column == QLatin1String("From"))
      return From;
    return full || Expanded() ? Message : FirstLineOf(Message);
  }
};

struct BenchStore : TGeneralPackets {
  BenchStore() : TGeneralPackets(std::make_unique<BenchFilter>()) {}
  int Velm_Receive() override { return 0; }
  bool Velm_Start() override { return true; }
  bool Velm_Stop() override { return true; }
  void Add(int i) {
    auto p = std::make_unique<BenchPacket>();
    p->From = QStringLiteral("sip:%1@10.0.0.%2").arg(1000 + i % 500).arg(i % 250);
    p->Message = QStringLiteral("INVITE sip:%1@velm SIP/2.0\r\nVia: SIP/2.0/UDP 10.0.0.1\r\nCall-ID: %2")
                     .arg(2000 + i % 700).arg(i);
    AddPacket(std::move(p));
  }
};

void BM_CapTickBatch200(benchmark::State& state) {
  BenchStore st;
  int n = 0;
  for (; n < 10000; ++n)
    st.Add(n);
  for (auto _ : state) {
    const int lastShown = st.VisiblePackets(st.VisibleCount() - 1)->Number();
    for (int i = 0; i < 200; ++i)
      st.Add(n++);
    st.TrimToLimit(10000);
    int appended = 0;
    for (int i = st.VisibleCount() - 1; i >= 0 && st.VisiblePackets(i)->Number() > lastShown; --i)
      ++appended;
    benchmark::DoNotOptimize(appended);
  }
}
BENCHMARK(BM_CapTickBatch200)->Unit(benchmark::kMillisecond);

void BM_FindOver10000(benchmark::State& state) {
  BenchStore st;
  for (int n = 0; n < 10000; ++n)
    st.Add(n);
  const QStringList cols{QStringLiteral("From"), QStringLiteral("Message")};
  const QString search = QStringLiteral("not-there");
  for (auto _ : state) {
    int found = -1;
    for (int r = 0; r < st.VisibleCount() && found < 0; ++r)
      for (const QString& c : cols)
        if (PacketTextMatches(st.VisiblePackets(r)->GetValue(c, false), search, false, false)) {
          found = r;
          break;
        }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_FindOver10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
