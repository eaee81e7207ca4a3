// Producing the phone file of a TarnM/TarnR phone with every phone key and every expansion
// module in use: the largest files the plug-in writes (the four texts merged item by item).
#include <benchmark/benchmark.h>

#include "TarnMConfigManager.h"

namespace {

void PhoneFile(benchmark::State& state) {
  const auto model = static_cast<TTarnMModel>(state.range(0));
  TTarnMProfileSettings p(model, "127.0.145.1", {"usrpw", "admpw"});
  for (int i = 0; i < p.Keys.PhoneKeys.Count(); ++i) {
    TTarnMKey& k = p.Keys.PhoneKeys.Keys(i);
    k.SetKey(ktBLF);
    k.Value = std::to_string(200 + i);
    k.KeyLabel = "Key " + std::to_string(i);
    k.Line = 1;
  }
  for (int m = 0; m < p.Keys.ExpansionModules.Count(); ++m) {
    TExpansionModule& module = p.Keys.ExpansionModules.Modules(m);
    module.Enabled = true;
    for (int i = 0; i < module.KeyCount(); ++i) {
      module.Keys.Keys(i).SetKey(ktSpeedDial);
      module.Keys.Keys(i).Value = std::to_string(1000 + i);
    }
  }
  TTarnMDeviceSettings d(p);
  d.Lines.SetCount(static_cast<int>(p.Lines.size()));
  d.Keys.OverrideKeys(p.Keys);
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string file = TarnMPhoneFile(p, d);
    bytes = file.size();
    benchmark::DoNotOptimize(file.data());
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
}

}  // namespace

// TarnM Dogwood (old format, 6 modules of 40 keys), TarnM Cherry (new format, 6 modules of 40
// keys), TarnR Spruce (new format, 3 modules of 60 keys).
BENCHMARK(PhoneFile)->Arg(tmDogwood)->Arg(tmCherry)->Arg(trSpruce)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
