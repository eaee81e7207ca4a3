#include "TarnKPlugin.h"

#include "TarnKFrames.h"
#include "TarnKProxies.h"

namespace {
TdpNameString deviceType() { return TTarnKProfileProxy::DeviceTypeName(); }
std::unique_ptr<TBasicProfileProxy> makeProfile(IDeviceProfile* p, IDevicePluginServant* s) {
  return MakeProxy<TTarnKProfileProxy>(p, s);
}
std::unique_ptr<TBasicDeviceProxy> makeDevice(IDevice* d, IDevicePluginServant* s, TBasicProfileProxy* p, bool owns) {
  return MakeProxy<TTarnKDeviceProxy>(d, s, p, owns);
}
constexpr TProfileProxyClass kProfileClass{&deviceType, &makeProfile};
constexpr TDeviceProxyClass kDeviceClass{true, &makeDevice};
}  // namespace

const TProfileProxyClass* TarnKProfileProxyClass() { return &kProfileClass; }
const TDeviceProxyClass* TarnKDeviceProxyClass() { return &kDeviceClass; }

const TPluginFrameClass* TTarnKPluginModule::GetDeviceFormClass() const { return TarnKDeviceFrameClass(); }
const TPluginFrameClass* TTarnKPluginModule::GetProfileFormClass() const { return TarnKProfileFrameClass(); }

TTarnKPluginModule::TTarnKPluginModule(IDevicePlugin* plugin)
    : TDevicePluginModule(plugin, &kProfileClass, &kDeviceClass) {
  SetPedigreeInfo(PHI(QStringLiteral("Vedavo Phones/TarnK models"), QStringLiteral("TarnK"), 10500));
}

bool TTarnKPluginModule::Feature(std::uint32_t index) {
  switch (index) {
    case DPF_DEVICE_TYPE:
    case DPF_USES_PROFILES:
    case DPF_UPDATABLE:
    case DPF_HAS_MAC:
      return true;
    default:
      return false;
  }
}

TTarnKPlugin::TTarnKPlugin() {
  SetPluginID(QStringLiteral("TarnK Device"));
  SetDescription(QStringLiteral("TarnK device plugin. Contains TarnK device's frames"));
}

void TTarnKPlugin::CreateModules() {
  AddModule(std::make_unique<TTarnKPluginModule>(this));
  TDevicePlugin::CreateModules();
}
