// Loading and checking 10,000 TarnR Maple devices of one gateway profile through the module, as
// the host validates a device list: the profile prepared once, every device read from its own
// settings tree and checked (WAN, DHCP range, VPN identity).
#include <benchmark/benchmark.h>

#include <QSettings>
#include <QTemporaryDir>

#include <vector>

#include "DPTestHost.h"
#include "TarnRModels.h"
#include "TarnRPlugin.h"

namespace {

// Times the validation of 10 000 device records against one prepared gateway profile.
// GatewayProfile returns the stored form of the profile, the module turns it into a prepared
// handle, and Devices writes its records against that same profile. The handle must therefore
// exist before Devices is built and be freed only after the last check.
constexpr int kDevices = 10000;

QByteArray GatewayProfile(THostServant& servant) {
  THostProfile hp;
  auto p = MakeProxy<TTarnRMapleProfileProxy>(&hp, &servant);
  p->Initialize(PluginFrameFlag(pffCreating), false);
  p->Password = QStringLiteral("1234");
  p->ConnType = ct_StaticIP;
  p->DeviceIPSettings.Gateway = 0x0A000001u;  // 10.0.0.1/16 on the WAN side
  p->DeviceIPSettings.SubnetMask = 0xFFFF0000u;
  // The same prefix length as the mask above, whose top 16 bits are set.
  p->WAN_NML = 16;
  p->Enable_FW_NAT_VPN = true;
  p->DHCP_Enable = true;
  p->VPN_Enable = true;
  p->VPN_Key_Auto = true;
  p->VPN_Remote_Net.version = 4;
  p->VPN_Remote_Net.ip4 = 0xAC100000u;  // 172.16.0.0/16
  p->VPN_Remote_NML = 16;
  for (int i = 0; i < 8; ++i) {
    auto* f = p->LAN_Filters.Add(std::make_unique<TTarnRMapleFireFilter>());
    *f = {true, QStringLiteral("rule%1").arg(i), 6, QStringLiteral("192.168.%1.0/24").arg(i), QStringLiteral("80:443")};
  }
  p->FlushChanges();
  return hp.Custom;
}

// Each proxy lives for one loop pass; what remains in list is the host record it flushed its
// settings into.
struct Devices {
  std::vector<std::unique_ptr<THostDevice>> list;
  explicit Devices(THostServant& servant, TTarnRMapleProfileProxy* profile) {
    for (int i = 0; i < kDevices; ++i) {
      auto hd = std::make_unique<THostDevice>();
      auto d = MakeProxy<TTarnRMapleDeviceProxy>(hd.get(), &servant, profile, false);
      d->UniqueID = DPNameString(QByteArray("gw") + QByteArray::number(i));
      d->MacAddress.mac[0] = 0x02;
      d->MacAddress.mac[4] = std::uint8_t(i >> 8);
      d->MacAddress.mac[5] = std::uint8_t(i);
      d->AssignedIP.version = 4;
      // The last device, i = 9999, gets 192.168.39.16.
      d->AssignedIP.ip4 = 0xC0A80001u + std::uint32_t(i);  // 192.168.0.1 onwards
      d->WAN_IP.version = 4;
      d->WAN_IP.ip4 = 0x0A000000u + 10 + std::uint32_t(i);
      d->DHCP_SRV_Start_IP.version = d->DHCP_SRV_End_IP.version = 4;
      d->DHCP_SRV_Start_IP.ip4 = 0xC0A80164u;  // 192.168.1.100-200
      d->DHCP_SRV_End_IP.ip4 = 0xC0A801C8u;
      d->VPN_My_ID = QStringLiteral("phone%1@vpn.example").arg(i);
      d->PPPoE_Login = QStringLiteral("user%1").arg(i);
      d->FlushChanges();
      list.push_back(std::move(hd));
    }
  }
};

void LoadAndCheckDevices(benchmark::State& state) {
  QTemporaryDir dir;
  QSettings::setDefaultFormat(QSettings::IniFormat);
  // setPath affects only QSettings objects made later, so it comes before the plug-in and the
  // proxies.
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
  THostServant servant;
  THostProfile profile;
  profile.Custom = GatewayProfile(servant);
  TTarnRPlugin plugin;
  plugin.Construct();
  IDevicePluginModule* maple = plugin.getModule(6);
  const TProfileHandle prepared = maple->ValidateDevice_PrepareProfile(&profile, &servant);
  // The handle is first turned back into the base proxy pointer; dynamic_cast then checks the real
  // type.
  Devices devices(servant, dynamic_cast<TTarnRMapleProfileProxy*>(reinterpret_cast<TBasicProfileProxy*>(prepared)));
  int errors = 0;
  QByteArray first;
  for (auto _ : state) {
    // Reset for each pass, so the reported count is that of one pass, not a total.
    errors = 0;
    for (auto& d : devices.list) {
      PAnsiString message = nullptr;
      if (maple->ValidateDevice(d.get(), prepared, &servant, &message) != clvNone) {
        // The old value of errors is tested, so only the first message is kept. The QByteArray
        // copies the text, which lets it outlast FreeStr.
        if (!errors++) first = message;
      }
      maple->FreeStr(&message);
    }
  }
  if (errors) state.SetLabel(first.toStdString());
  state.counters["devices"] = kDevices;
  state.counters["errors"] = errors;
  // The inverted rate is time divided by iterations and devices, in seconds: a 50 ms pass gives
  // 0.000005, which the console prints as 5u.
  state.counters["per_device_us"] =
      benchmark::Counter(kDevices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  maple->ValidateDevice_FreePreparedProfile(prepared);
  plugin.Destroying();
}
BENCHMARK(LoadAndCheckDevices)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
