/*
 * Offers Polycom phones to the host: the plug-in object adds one module, which gives its base
 * class the factories for profile and device proxies and names the two frames that edit them.
 */
#include "PolycomPlugin.h"

#include "PolycomFrames.h"
#include "PolycomProfileFrame.h"
#include "PolycomProxies.h"

namespace polycom_plugin {
TdpNameString DeviceType() { return TPolycomProfileProxy::DeviceTypeName(); }
std::unique_ptr<TBasicProfileProxy> MakeProfile(IDeviceProfile* p, IDevicePluginServant* s) {
  return MakeProxy<TPolycomProfileProxy>(p, s);
}
std::unique_ptr<TBasicDeviceProxy> MakeDevice(IDevice* d, IDevicePluginServant* s, TBasicProfileProxy* p, bool owns) {
  return MakeProxy<TPolycomDeviceProxy>(d, s, p, owns);
}
// Holds addresses of plain functions, and the base class keeps a pointer to this table, so it has
// to be a constant that lives for the whole run.
constexpr TProfileProxyClass kProfileClass{&DeviceType, &MakeProfile};
constexpr TDeviceProxyClass kDeviceClass{true, &MakeDevice};
}  // namespace polycom_plugin

TPolycomPluginModule::TPolycomPluginModule(IDevicePlugin* plugin)
    : TDevicePluginModule(plugin, &polycom_plugin::kProfileClass, &polycom_plugin::kDeviceClass) {
  SetPedigreeInfo(PHI(QStringLiteral("Polycom SIP Phones"), QStringLiteral("Polycom"), 50000));
}

// An index that is not listed answers false, so a new capability stays off until it is named here.
bool TPolycomPluginModule::Feature(std::uint32_t index) {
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

const TPluginFrameClass* TPolycomPluginModule::GetDeviceFormClass() const { return PolycomDeviceFrameClass(); }

const TPluginFrameClass* TPolycomPluginModule::GetProfileFormClass() const { return PolycomProfileFrameClass(); }

TPolycomPlugin::TPolycomPlugin() {
  SetPluginID(QStringLiteral("Polycom Device"));
  SetDescription(QStringLiteral("Polycom device plugin. Contains Polycom device's frames"));
}

void TPolycomPlugin::CreateModules() {
  // The module is in place before the base class's own step runs.
  AddModule(std::make_unique<TPolycomPluginModule>(this));
  TDevicePlugin::CreateModules();
}
