/*
 * Defines the Cisco 7960's fixed capabilities, defaults and storage, and the plugin module that
 * offers them. The module gives its base two static class records, whose function pointers create
 * the proxies. Load and Save move the configuration text between the custom data tree, written
 * with LF line ends, and CiscoConfig, which Load fills with CR LF.
 */
#include "Cisco7960Proxies.h"

#include "KDBDataTree.h"
#include "plugins/sdk/DLLStr.h"

namespace cisco7960 {
// Load and Save share this field name; changing it would leave configuration texts already saved
// under it unread.
const char* const kOther = "Other";
TdpNameString DeviceType() { return TCisco7960ProfileProxy::DeviceTypeName(); }
std::unique_ptr<TBasicProfileProxy> MakeProfile(IDeviceProfile* p, IDevicePluginServant* s) {
  return MakeProxy<TCisco7960ProfileProxy>(p, s);
}
std::unique_ptr<TBasicDeviceProxy> MakeDevice(IDevice* d, IDevicePluginServant* s, TBasicProfileProxy* p, bool owns) {
  return MakeProxy<TCisco7960DeviceProxy>(d, s, p, owns);
}
constexpr TProfileProxyClass kProfileClass{&DeviceType, &MakeProfile};
constexpr TDeviceProxyClass kDeviceClass{true, &MakeDevice};
}  // namespace cisco7960

const TProfileProxyClass* Cisco7960ProfileProxyClass() { return &cisco7960::kProfileClass; }
const TDeviceProxyClass* Cisco7960DeviceProxyClass() { return &cisco7960::kDeviceClass; }

TdpNameString TCisco7960ProfileProxy::DeviceTypeName() { return DPNameString("CISCO 7960"); }

void TCisco7960ProfileProxy::Load() {
  TProfileProxy::Load();
  QString text;
  // If the root or the field is missing, text stays empty, and CiscoConfig is then cleared and
  // does not keep an earlier value.
  if (TKDBDataValue* root = CustomRoot(); root && root->HasField(QString::fromLatin1(cisco7960::kOther)))
    text = root->Fields(QString::fromLatin1(cisco7960::kOther))->asString();
  // Reducing to LF first accepts either line end from the tree: "a\nb" and "a\r\nb" both end up as
  // "a\r\nb".
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  CiscoConfig = text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

void TCisco7960ProfileProxy::Save() {
  TProfileProxy::Save();
  // The copy is needed because replace works in place, and CiscoConfig has to keep its CR LF for
  // the comparison in the profile frame.
  QString text = CiscoConfig;
  CustomRoot()->Fields(QString::fromLatin1(cisco7960::kOther))->setAsString(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// Most of these capabilities are mere defaults in the generic profile; here they are fixed by the
// phone model.
void TCisco7960ProfileProxy::FillHardcode() {
  TProfileProxy::FillHardcode();
  Codecs = 7;  // G.711 u-law, G.711 A-law, G.729 A
  NumberOfLines = 6;
  HasAnalogLine = false;
  SupportsConferences = false;
  SendsSIPRegister = true;
  UnsolicitedMWI = true;
  SupportsEarlyMedia = true;
  SupportsAssertedIdentity = true;
  DisplayType = devdtAlphanum;
  SupportsPage = false;
  SupportsIM = false;
  PrefixExtCalls = false;
  SupportsSIPBasedUpdate = true;
}

// Covers the two options that the profile frame offers next to the configuration text.
void TCisco7960ProfileProxy::FillDefaults() {
  TProfileProxy::FillDefaults();
  SyslogIfNotRegistered = false;
  AllowLocationSpecOnPhone = false;
}

void TCisco7960DeviceProxy::FillDefaults() {
  TSIPDeviceProxy::FillDefaults();
  // The device frame shows this value as the phone label.
  Greeting = QStringLiteral("Cisco 7960");
}

TCisco7960PluginModule::TCisco7960PluginModule(IDevicePlugin* plugin)
    : TDevicePluginModule(plugin, &cisco7960::kProfileClass, &cisco7960::kDeviceClass) {
  SetPedigreeInfo(PHI(QStringLiteral("CISCO SIP Phones"), QStringLiteral("Cisco 7960"), 30000));
}

bool TCisco7960PluginModule::Feature(std::uint32_t index) {
  // Claims DPF_HAS_MAC on top of the three features that the generic module reports.
  return index == DPF_DEVICE_TYPE || index == DPF_USES_PROFILES || index == DPF_UPDATABLE || index == DPF_HAS_MAC;
}

const TPluginFrameClass* TCisco7960PluginModule::GetDeviceFormClass() const { return Cisco7960DeviceFrameClass(); }
const TPluginFrameClass* TCisco7960PluginModule::GetProfileFormClass() const { return Cisco7960ProfileFrameClass(); }

TCisco7960Plugin::TCisco7960Plugin() {
  SetPluginID(QStringLiteral("Cisco 7960 Device"));
  SetDescription(QStringLiteral("Cisco 7960 device plugin. Contains Cisco 7960 device's frames"));
}

void TCisco7960Plugin::CreateModules() {
  AddModule(std::make_unique<TCisco7960PluginModule>(this));
  TDevicePlugin::CreateModules();
}
