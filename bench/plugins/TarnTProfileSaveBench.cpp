// Saving a fully keyed TarnT Sequoia profile (55 soft keys, three 60-key expansion modules, every
// key modified) into its configuration text: the time of one save.
#include <benchmark/benchmark.h>

#include "DPTestHost.h"
#include "TarnTPlugin.h"

namespace {

// Times how long a profile proxy takes to write a full set of keys into the host record's text.
// The setup saves a default profile through one proxy and drops it, and the timed loop then works
// through a second proxy on the same record. Each pass fills the keys again and flushes them.
void FullyKeyed(TTarnTBaseProfileProxy& p) {
  TKeysSettings& k = p.TarnTKeySettings().KeySettings;
  p.SIPSettings.ExpansionCount = 3;
  auto fill = [](TAastraKeyArray& keys, int count, const char* prefix) {
    for (int i = 0; i < count; ++i) {
      TAastraKey& key = keys[static_cast<std::size_t>(i)];
      key.KeyType = aktBLF;
      key.KeyLabel = QStringLiteral("%1 %2").arg(QLatin1String(prefix)).arg(i);
      key.Value = QString::number(100 + i);
      key.Line = 1;
      key.Modified = true;
    }
  };
  fill(k.Softkeys, 55, "Soft");
  for (int s = 0; s < 3; ++s) {
    k.ExpModels[static_cast<std::size_t>(s)] = 1;
    fill(k.ExpKeys[static_cast<std::size_t>(s)], 60, "Exp");
  }
}

void BM_SaveFullyKeyedProfile(benchmark::State& state) {
  THostServant servant;
  servant.numbers[4] = 0x0A010101u;
  servant.numbers[5] = 5060;
  THostProfile hp;
  hp.IsDefault = true;
  {
    auto p = MakeProxy<TTarnTWalnutProfileProxy>(&hp, &servant);
    p->UpdateDefaultProfile();
    FullyKeyed(*p);
    p->FlushChanges();
  }
  auto p = MakeProxy<TTarnTWalnutProfileProxy>(&hp, &servant);
  for (auto _ : state) {
    // Sets Modified on all 235 keys (55 + 3 × 60) again, so each save starts from the same state.
    // This filling is included in the measured time.
    FullyKeyed(*p);
    p->FlushChanges();
    benchmark::DoNotOptimize(hp.Custom.size());
  }
  state.counters["text_bytes"] = static_cast<double>(hp.Custom.size());
}
BENCHMARK(BM_SaveFullyKeyedProfile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
