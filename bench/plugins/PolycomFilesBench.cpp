// The Polycom phone files through the module as the host asks for them: one device's files
// (profile and device proxies made, loaded and written), and every device of a 10,000-device
// profile regenerated after the system's address changed (uploading excluded).
#include <benchmark/benchmark.h>

#include <vector>

#include "DPTestHost.h"
#include "PolycomPlugin.h"
#include "PolycomProxies.h"

namespace {

// Runs the phone plug-in on records prepared in advance: StoreProfile and StoredDevice write
// settings through proxies into host records, and the module is then handed those records. The
// servant's answers and the profile must be in place before a device is stored. Construct and
// Destroying enclose all use of the module.
constexpr int kDevices = 10000;

void Answer(THostServant& s) {
  s.numbers[4] = 0x0A010203u;
  s.numbers[5] = 5060;
  s.numbers[7] = 3600;
}

// A stored IP 650 profile of the new format with four registrations.
void StoreProfile(THostProfile& hp, THostServant& servant) {
  hp.ProfileID = 3;
  auto p = MakeProxy<TPolycomProfileProxy>(&hp, &servant);
  p->Initialize(PluginFrameFlag(pffCreating), false);
  p->Settings().Model = plk_IP650;
  p->Settings().Version = psv33;
  for (int i = 0; i < 3; ++i) {
    TRegNumber* r = p->RegistrationNumbers().AddRegNumber();
    r->RegistrarSource = plrsSpecifiedAddress;
    r->Address = QStringLiteral("10.1.2.3");
  }
  p->FlushChanges();
}

std::unique_ptr<THostDevice> StoredDevice(THostProfile& hp, THostServant& servant, int i) {
  auto hd = std::make_unique<THostDevice>();
  hd->DeviceID = 100 + i;
  hd->Mac.mac[0] = 0x00;
  hd->Mac.mac[1] = 0x04;
  // The last two bytes carry i, so every device has its own address: i = 9999 gives 27 0F in hex.
  hd->Mac.mac[4] = std::uint8_t(i >> 8);
  hd->Mac.mac[5] = std::uint8_t(i);
  auto profile = MakeProxy<TPolycomProfileProxy>(&hp, &servant);
  profile->Initialize(0, true);
  // release() hands over the raw pointer, so the local smart pointer no longer deletes the profile
  // when this function ends.
  auto d = MakeProxy<TPolycomDeviceProxy>(hd.get(), &servant, profile.release(), true);
  d->Initialize(0, true);
  for (int l = 0; l < d->Lines().Count(); ++l) {
    // Four numbers are set aside per device: i = 1, l = 2 gives 2006.
    d->Lines().Lines(l)->RegAddress = QString::number(2000 + i * 4 + l);
    d->Lines().Lines(l)->LineLabel = QStringLiteral("Line %1").arg(l + 1);
    d->Lines().Lines(l)->AuthPassword = QStringLiteral("pw%1").arg(i);
  }
  // The proxies end with this function, so the settings must be written to hd before it is
  // returned.
  d->FlushChanges();
  return hd;
}

void BM_OneDeviceFiles(benchmark::State& state) {
  THostServant servant;
  Answer(servant);
  THostProfile hp;
  StoreProfile(hp, servant);
  auto hd = StoredDevice(hp, servant, 1);
  TPolycomPlugin plugin;
  plugin.Construct();
  IDevicePluginModule* m = plugin.getModule(0);
  TConfigFileArray files;
  for (auto _ : state) {
    m->UpdateDeviceConfigFiles(hd.get(), &hp, &servant, &files);
    benchmark::DoNotOptimize(files);
  }
  // The same array goes into every call, so a size of 3 here also shows that files do not pile up.
  if (files.size() != 3) state.SkipWithError("wrong file set");
  plugin.Destroying();
}
BENCHMARK(BM_OneDeviceFiles)->Unit(benchmark::kMillisecond);

void BM_ProfileOf10000AfterAddressChange(benchmark::State& state) {
  THostServant servant;
  Answer(servant);
  THostProfile hp;
  StoreProfile(hp, servant);
  std::vector<std::unique_ptr<THostDevice>> devices;
  for (int i = 0; i < kDevices; ++i) devices.push_back(StoredDevice(hp, servant, i));
  TPolycomPlugin plugin;
  plugin.Construct();
  IDevicePluginModule* m = plugin.getModule(0);
  std::size_t bytes = 0;
  for (auto _ : state) {
    TVelmConfigChangeList changes;
    // The change is applied to the profile before any file is produced. The benchmark is limited
    // to one iteration, so the old address is still the one the profile was stored with.
    changes.Add(velmcpIP, QStringLiteral("10.1.2.3"), QStringLiteral("10.1.2.4"), 0);
    m->UpdateVelmConfigInProfile(&hp, &servant, &changes);
    TConfigFileArray files;
    m->UpdateProfileConfigFiles(&hp, &servant, &files);
    for (const auto& hd : devices) {
      m->UpdateDeviceConfigFiles(hd.get(), &hp, &servant, &files);
      for (const TConfigFile& f : files) bytes += std::size_t(f.Content.size());
    }
  }
  state.counters["devices"] = kDevices;
  benchmark::DoNotOptimize(bytes);
  plugin.Destroying();
}
BENCHMARK(BM_ProfileOf10000AfterAddressChange)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
