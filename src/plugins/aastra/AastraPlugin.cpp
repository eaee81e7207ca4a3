/*
 * Supplies the proxies and frames that the device plug-in base classes ask for. Two constant
 * records hold the factory functions; the module constructor and the frames hand out the same
 * records, so both build the same proxy types. The phone model has no field of its own here: it
 * travels inside the profile text, where GetModel looks it up and SaveSIPSettings writes it back.
 */
#include "AastraPlugin.h"

TAastraModels ModelByID(const QString& id) {
  for (const TAastraModelInfo& m : kAastraModels)
    if (id.compare(QLatin1String(m.Id), Qt::CaseInsensitive) == 0) return m.Model;
  return am9112i;
}

TAastraModels TAastraProfileProxy::GetModel() { return ModelByID(GetValue(QStringLiteral("vedavo phone model"))); }

// The model id is put into the text before the base class runs, so that the text it saves already
// carries it.
void TAastraProfileProxy::SaveSIPSettings() {
  SetValue(QStringLiteral("vedavo phone model"), GetModelId(GetCurrentModelInfo().Model));
  TTarnTBaseProfileProxy::SaveSIPSettings();
}

namespace {
TdpNameString aastraDeviceType() { return TAastraProfileProxy::DeviceTypeName(); }
std::unique_ptr<TBasicProfileProxy> aastraMakeProfile(IDeviceProfile* p, IDevicePluginServant* s) {
  return MakeProxy<TAastraProfileProxy>(p, s);
}
std::unique_ptr<TBasicDeviceProxy> aastraMakeDevice(IDevice* d, IDevicePluginServant* s, TBasicProfileProxy* p,
                                                    bool owns) {
  return MakeProxy<TAastraDeviceProxy>(d, s, p, owns);
}
// Module and frames keep only the addresses of these records, which therefore have static storage.
constexpr TProfileProxyClass kAastraProfileClass{&aastraDeviceType, &aastraMakeProfile};
constexpr TDeviceProxyClass kAastraDeviceClass{true, &aastraMakeDevice};
}  // namespace

const TProfileProxyClass* TAastraProfileFrame::GetProfileProxyClass() const { return &kAastraProfileClass; }
const TDeviceProxyClass* TAastraDeviceFrame::GetDeviceProxyClass() const { return &kAastraDeviceClass; }
const TProfileProxyClass* TAastraDeviceFrame::GetDeviceProfileProxyClass() const { return &kAastraProfileClass; }

const TPluginFrameClass* TAastraPluginModule::GetProfileFormClass() const { return &kTarnTFrameOf<TAastraProfileFrame>; }
const TPluginFrameClass* TAastraPluginModule::GetDeviceFormClass() const { return &kTarnTFrameOf<TAastraDeviceFrame>; }

TAastraPluginModule::TAastraPluginModule(IDevicePlugin* plugin)
    : TDevicePluginModule(plugin, &kAastraProfileClass, &kAastraDeviceClass) {
  SetPedigreeInfo(PHI(QStringLiteral("Aastra SIP Phones"), QStringLiteral("Aastra"), 60000));
}

// An index not listed is answered with false, so a further feature stays off until it gets a case
// here.
bool TAastraPluginModule::Feature(std::uint32_t index) {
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

TAastraPlugin::TAastraPlugin() {
  SetPluginID(QStringLiteral("Aastra Device"));
  SetDescription(QStringLiteral("Aastra device plugin. Contains Aastra device's frames"));
}

void TAastraPlugin::CreateModules() {
  AddModule(std::make_unique<TAastraPluginModule>(this));
  TDevicePlugin::CreateModules();
}
