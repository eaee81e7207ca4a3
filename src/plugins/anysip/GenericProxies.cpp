/*
 * Supplies the proxies and the plugin module for SIP devices whose capabilities are set by hand.
 * CreateModules adds one TGenericPluginModule, which gives its base two constant class records;
 * the function pointers in them create the profile and device proxies. The FillDefaults methods
 * set the starting values, and the device's CheckErrors reads its profile to decide whether a
 * contact is required.
 */
#include "GenericProxies.h"

#include <QRandomGenerator>

#include "DPUtils.h"
#include "plugins/sdk/DLLStr.h"
#include "qtvcl/CodePage1252.h"

namespace generic_sip {
TdpNameString DeviceType() { return TGenericProfileProxy::DeviceTypeName(); }
std::unique_ptr<TBasicProfileProxy> MakeProfile(IDeviceProfile* p, IDevicePluginServant* s) {
  return MakeProxy<TGenericProfileProxy>(p, s);
}
std::unique_ptr<TBasicDeviceProxy> MakeDevice(IDevice* d, IDevicePluginServant* s, TBasicProfileProxy* p, bool owns) {
  return MakeProxy<TGenericDeviceProxy>(d, s, p, owns);
}
// Both records have static storage, so the pointers given to the module's base and returned by the
// accessors below stay valid as long as the plugin is loaded.
constexpr TProfileProxyClass kProfileClass{&DeviceType, &MakeProfile};
constexpr TDeviceProxyClass kDeviceClass{true, &MakeDevice};
}  // namespace generic_sip

const TProfileProxyClass* GenericProfileProxyClass() { return &generic_sip::kProfileClass; }
const TDeviceProxyClass* GenericDeviceProxyClass() { return &generic_sip::kDeviceClass; }

TGenericProfileProxy::TGenericProfileProxy(IDeviceProfile* profile, IDevicePluginServant* servant)
    : TProfileProxy(profile, servant) {
  SetKDBTreeUsed(false);  // everything lives in the common fields
}

TdpNameString TGenericProfileProxy::DeviceTypeName() { return DPNameString("Generic"); }

void TGenericProfileProxy::FillDefaults() {
  // The base runs first so that the values below win over any it sets.
  TProfileProxy::FillDefaults();
  SyslogIfNotRegistered = false;
  AllowLocationSpecOnPhone = false;
  // A bit mask: 3 sets two of the three bits in the Cisco 7960's value 7, which stands for G.711
  // u-law, G.711 A-law and G.729 A.
  Codecs = 3;
  NumberOfLines = 1;
  HasAnalogLine = false;
  SupportsConferences = false;
  SendsSIPRegister = true;
  UnsolicitedMWI = false;
  SupportsEarlyMedia = false;
  SupportsAssertedIdentity = false;
  DisplayType = devdtNone;
  SupportsPage = false;
  SupportsIM = false;
  PrefixExtCalls = false;
  // The assignment puts the option at gaaNone whether it was just created or already there.
  Options.GetOrCreate(POT_AutoAnswerType, gaaNone)->Value = gaaNone;
}

QString GenericDefaultProxyPassword() {
  QString out;
  // bounded(26) yields 0 to 25, so the sum runs from 'a' to 'z'; a draw of 2 gives 'c'. The system
  // generator needs no seeding.
  for (int i = 0; i < 6; ++i) out += QLatin1Char(static_cast<char>('a' + QRandomGenerator::system()->bounded(26)));
  return out;
}

TGenericDeviceProxy::TGenericDeviceProxy(IDevice* device, IDevicePluginServant* servant, TBasicProfileProxy* profileProxy,
                                         bool owns)
    : TProfiledDeviceProxy(device, servant, profileProxy, owns) {
  SetKDBTreeUsed(false);
}

void TGenericDeviceProxy::FillHardcode() {
  TProfiledDeviceProxy::FillHardcode();
  Protocol = ptSIP;
}

void TGenericDeviceProxy::FillDefaults() {
  TProfiledDeviceProxy::FillDefaults();
  // Each device gets its own password, not one value shared by every device.
  ProxyPassword = DPNameString(GenericDefaultProxyPassword().toLatin1());
}

void TGenericDeviceProxy::CheckErrors() {
  TProfiledDeviceProxy::CheckErrors();
  TGenericProfileProxy* profile = ProfileProxy();
  // Without a profile the contact rule below cannot be decided, so this is thrown as a program
  // error and not reported through SetError.
  if (!profile) throw std::logic_error("Assertion failure: generic device without profile");
  // A registering device announces its own contact, so an empty one passes when SendsSIPRegister
  // is true and is an error only when it is false.
  if (!profile->SendsSIPRegister && AssignedContact.isEmpty())
    SetError(QStringLiteral("Contact") + QStringLiteral(" is empty"), dclError);
}

TGenericPluginModule::TGenericPluginModule(IDevicePlugin* plugin)
    : TDevicePluginModule(plugin, &generic_sip::kProfileClass, &generic_sip::kDeviceClass) {
  SetPedigreeInfo(PHI(QString(), QStringLiteral("Generic SIP device"), 40000));
}

bool TGenericPluginModule::Feature(std::uint32_t index) {
  return index == DPF_DEVICE_TYPE || index == DPF_USES_PROFILES || index == DPF_UPDATABLE;
}

const TPluginFrameClass* TGenericPluginModule::GetDeviceFormClass() const { return GenericDeviceFrameClass(); }
const TPluginFrameClass* TGenericPluginModule::GetProfileFormClass() const { return GenericProfileFrameClass(); }

TGenericPlugin::TGenericPlugin() {
  SetPluginID(QStringLiteral("Generic Device"));
  SetDescription(QStringLiteral("Generic device plugin. Contains Generic device's frames"));
}

void TGenericPlugin::CreateModules() {
  // The unique_ptr hands ownership of the module over to AddModule.
  AddModule(std::make_unique<TGenericPluginModule>(this));
  TDevicePlugin::CreateModules();
}
