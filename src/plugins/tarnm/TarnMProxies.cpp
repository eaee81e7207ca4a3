#include "TarnMProxies.h"

#include "TarnMFrames.h"

#include <QCoreApplication>

#include <iterator>

#include "CommonDevicePedigrees.h"
#include "DPUtils.h"
#include "TarnMCfgFile.h"
#include "TarnMConfigKdb.h"
#include "TarnMConfigManager.h"
#include "plugins/sdk/DLLStr.h"
#include "qtvcl/CodePage1252.h"

namespace {

// Indexed by the model.
TPedHierInfo (*const kPedigrees[kTarnMModelCount])() = {
    PedHierInfo_TarnMAlder, PedHierInfo_TarnMBirch,  PedHierInfo_TarnMAspen,  PedHierInfo_TarnMCherry,
    PedHierInfo_TarnMDogwood, PedHierInfo_TarnROlive, PedHierInfo_TarnRPoplar, PedHierInfo_TarnRSpruce,
    PedHierInfo_TarnRLinden, PedHierInfo_TarnRMagnolia,
};

int all_macs = -1;  // -1: not decided yet

bool allow_all_macs() {
  if (all_macs < 0) {
    all_macs = 0;
    for (const QString& a : QCoreApplication::arguments())
      if (a.compare(QStringLiteral("tarnmallmacs"), Qt::CaseInsensitive) == 0) all_macs = 1;
  }
  return all_macs == 1;
}

// Codec bits of the fixed TarnM set: G.711 mu-law, G.711 A-law, G.729A.
constexpr std::int32_t kTarnMCodecs = (1 << 0) | (1 << 1) | (1 << 2);

}  // namespace

void SetTarnMAllMacs(bool on) { all_macs = on ? 1 : 0; }

TTarnMServantPtr TarnMServantOf(IDevicePluginServant* servant) {
  auto s = std::make_shared<TTarnMServant>();
  s->PagingExtension = [servant] { return DPS_GetPageExtension(servant, QString()).toStdString(); };
  // The host answers the park range as the first slot and the range bound.
  s->ParkRange = [servant] {
    std::int32_t low = 0, high = 0;
    DPS_GetGroupPickupRange(servant, low, high);
    return std::pair<int, int>(low, high);
  };
  s->ConfigDir = [servant] { return DPS_GetConfigDir(servant).toStdString(); };
  return s;
}

QString TarnMDeviceTypeName(TTarnMModel m) { return TarnMPedigree(m).DevType; }

TPedHierInfo TarnMPedigree(TTarnMModel m) { return kPedigrees[m](); }

// ---- profile proxy ----

TTarnMProfileProxy::TTarnMProfileProxy(IDeviceProfile* profile, IDevicePluginServant* servant, TTarnMModel model)
    : TProfileProxy(profile, servant), model_(model) {}

TdpNameString TTarnMProfileProxy::GetDeviceType() const { return DPNameString(TarnMDeviceTypeName(model_).toLatin1()); }

void TTarnMProfileProxy::Load() {
  TProfileProxy::Load();
  QStringList hosts;
  DPS_GetAllIPAddresses(Servant(), hosts);
  const std::string host = hosts.isEmpty() ? std::string("0.0.0.0") : hosts.first().toStdString();
  settings_ = std::make_unique<TTarnMProfileSettings>(model_, host, TarnMPasswordDefaults(),
                                                      DPS_GetVelmLocation(Servant(), QString()).toStdString(),
                                                      TarnMServantOf(Servant()));
  isNew_ = !TTarnMProfileKdb(*settings_).Load(CustomRoot());
  SyncRedundancyConfig();
}

void TTarnMProfileProxy::SyncRedundancyConfig() {
  if (!settings_ || settings_->Lines.empty()) return;
  TRegistrationLine& first = settings_->Lines[0];
  if (DPS_VelmnetworkExists(Servant())) {
    first.BackupRegistrar.Source = asRedundancy;
    first.BackupRegistrar.Host = qtvcl::CodePage1252::FromUnicode(FailoverSIPIP).toStdString();
    first.BackupRegistrar.Port = FailoverSIPPort != 0 ? FailoverSIPPort : 5060;
    if (!first.BackupRegistrar.Host.empty()) first.OutboundProxy = {asNone, 0, std::string()};
  } else if (first.BackupRegistrar.Source == asRedundancy) {
    first.BackupRegistrar.Source = asNone;
  }
}

bool TTarnMProfileProxy::VelmConfigUpdated(IDevicePluginServant*, const TVelmConfigChangeList* changes) {
  if (!settings_ || !changes) return false;
  const auto text = [](const QString& s) { return qtvcl::CodePage1252::FromUnicode(s).toStdString(); };
  bool changed = false;
  for (int i = 0; i < changes->Count(); ++i) {
    const TVelmConfigChangedValue& c = *changes->Items(i);
    switch (c.Parameter) {
      case velmcpIP:
        changed |= settings_->UpdateVelmAddress(text(c.OldValue), text(c.NewValue));
        break;
      case velmcpPMapSIPPort: {
        const std::uint32_t a = c.Data;
        const std::string address = std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
                                    std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255);
        bool ok = false;
        const int oldPort = c.OldValue.trimmed().toInt(&ok);
        const int from = ok ? oldPort : 0;
        const int newPort = c.NewValue.trimmed().toInt(&ok);
        changed |= settings_->UpdateRegistrarPort(address, from, ok ? newPort : 5060);
        break;
      }
      case velmcpPageServer:
        changed |= settings_->Keys.HasPagingKey();
        break;
      case velmcpRedundantNode: {
        if (FailoverNodeId != 0) break;
        QString ip;
        std::int32_t port = 0;
        if (!SplitIPandPort(c.NewValue, ip, port)) break;
        if (ip == FailoverSIPIP && port == FailoverSIPPort) break;
        FailoverSIPIP = ip;
        FailoverSIPPort = port;
        SyncRedundancyConfig();
        changed = true;
        break;
      }
      default:
        break;
    }
  }
  return changed;
}

void TTarnMProfileProxy::Save() {
  if (settings_) {
    TTarnMProfileKdb(*settings_).Save(CustomRoot());
    Options.GetOrCreate(POT_AutoAnswerIntercomCalls, 0)->Value = settings_->AutoAnswerIntercom ? 1 : 0;
    SupportsEarlyMedia = settings_->EarlyMedia;
  }
  UpdateDevicesRequired = true;
  TProfileProxy::Save();
}

bool TTarnMProfileProxy::getGetsStaticIP() { return settings_ && settings_->StaticIP; }

bool TTarnMProfileProxy::UpdateDefaultProfile() {
  if (!settings_) return false;
  const auto tree_text = [this] {
    const std::unique_ptr<TKDBDataTree> tree = TKDBDataTree::CreateNew(QString());
    TTarnMProfileKdb(*settings_).Save(tree->Root());
    return tree->ToString();
  };
  const QString stored = tree_text();
  settings_->ResetToDefaults();
  SyncRedundancyConfig();
  const QString defaults = tree_text();
  TDPOptionList before;
  before.Assign(Options);
  Options.GetOrCreate(POT_AutoAnswerIntercomCalls, 0)->Value = settings_->AutoAnswerIntercom ? 1 : 0;
  return stored != defaults || forceUpdateDefault_ || !before.Equals(Options);
}

QByteArray TTarnMProfileProxy::Custom() const {
  return settings_ ? QByteArray::fromStdString(settings_->Custom) : QByteArray();
}

int TTarnMProfileProxy::CustomVersion() const { return settings_ ? settings_->CustomVersion : 0; }

void TTarnMProfileProxy::FillHardcode() {
  if (NumberOfLines == 0) forceUpdateDefault_ = true;
  TProfileProxy::FillHardcode();
  Codecs = kTarnMCodecs;
  HasAnalogLine = false;
  SupportsConferences = false;
  SendsSIPRegister = true;
  UnsolicitedMWI = true;
  SupportsAssertedIdentity = true;
  DisplayType = devdtAlphanum;
  SupportsPage = false;
  SupportsIM = true;
  PrefixExtCalls = false;
  SupportsSIPBasedUpdate = true;
  NumberOfLines = 6;
}

void TTarnMProfileProxy::FillDefaults() {
  TProfileProxy::FillDefaults();
  SyslogIfNotRegistered = false;
  AllowLocationSpecOnPhone = false;
  SyncRedundancyConfig();
}

void TTarnMProfileProxy::CheckErrors() {
  // The frame's open editors first; the settings' check starts the conflict afresh (as Validate
  // did), then the common checks (the controls' input warnings) and the failover node add to it.
  if (OnBeforeCheck) OnBeforeCheck();
  if (settings_) Helper()->CheckSettings(*settings_);
  TProfileProxy::CheckErrors();
  Helper()->CheckFailover();
}

std::string TTarnMProfileProxy::GenerateAutoConfig(bool includeKeys) const {
  return settings_ ? TTarnMProfileCfg(*settings_).GenerateAutoConfig(includeKeys) : std::string();
}

// ---- helpers ----

void TTarnMProfileProxyHelper::CheckCustom(const QByteArray& text, bool newFormat) {
  std::string message;
  if (!TTarnMCfgFile::Validate(text.toStdString(), newFormat, message))
    SetError(QString::fromStdString(message), dclError);
}

void TTarnMProfileProxyHelper::CheckFailover() {
  auto* profile = static_cast<TProfileProxy*>(Proxy());
  if (profile->FailoverNodeId == -1) SetError(QStringLiteral("Please, specify Failover Velmnode"), dclError);
}

void TTarnMProfileProxyHelper::CheckSettings(const TTarnMProfileSettings& settings) {
  Proxy()->ClearConflict();
  CheckCustom(QByteArray::fromStdString(settings.Custom), settings.NewFormat());
}

void TTarnMDeviceProxyHelper::CheckMAC(const QString& mac) {
  if (!mac.startsWith(QStringLiteral("024F1D")))
    SetError(QStringLiteral("Entered MAC address is invalid for this model phone."), dclError);
}

// ---- device proxy ----

TTarnMDeviceProxy::TTarnMDeviceProxy(IDevice* device, IDevicePluginServant* servant, TBasicProfileProxy* profile,
                                     bool owns, TTarnMModel model)
    : TBaseDeviceProxy(device, servant, profile, owns), model_(model) {}

const TProfileProxyClass* TTarnMDeviceProxy::GetProfileProxyClass() const { return TarnMProfileProxyClass(model_); }

QString TTarnMDeviceProxy::MacText() const {
  QString s;
  for (std::uint8_t b : MacAddress.mac) s += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
  return s;
}

QString TTarnMDeviceProxy::ConfigFileName() const { return MacText().toLower() + QStringLiteral(".cfg"); }

void TTarnMDeviceProxy::Load() {
  TBaseDeviceProxy::Load();
  auto* profile = dynamic_cast<TTarnMProfileProxy*>(ProfileProxy());
  if (!profile || !profile->Settings()) return;
  settings_ = std::make_unique<TTarnMDeviceSettings>(*profile->Settings());
  TTarnMDeviceKdb(*settings_).Load(CustomRoot());
  if (!settings_->Lines.empty()) {
    // The phone registers every line under its unique id, the MAC when none is given.
    if (DPNameText(UniqueID).isEmpty()) UniqueID = DPNameString(MacText().toLatin1().left(31));
    const std::string uid = DPNameText(UniqueID).toStdString();
    if (settings_->Lines[0].DeviceId != uid)
      for (TLine& l : settings_->Lines) l.DeviceId = uid;
    settings_->Lines[0].UserAuth = uid;
  }
  // Keys the device has not made its own follow the profile.
  settings_->Keys.OverrideKeys(profile->Settings()->Keys);
  UpdateLanIP();
}

void TTarnMDeviceProxy::UpdateLanIP() {
  // The address stands only for a profile of static addresses.
  settings_->LanIP.clear();
  if (!IsStaticIP() || AssignedIP.version != 4) return;
  const std::uint32_t a = AssignedIP.ip4;
  settings_->LanIP = QStringLiteral("%1.%2.%3.%4")
                         .arg((a >> 24) & 255).arg((a >> 16) & 255).arg((a >> 8) & 255).arg(a & 255)
                         .toStdString();
}

void TTarnMDeviceProxy::ProfileProxyReplaced(TBasicProfileProxy*) {
  if (!settings_) return;
  auto* profile = dynamic_cast<TTarnMProfileProxy*>(ProfileProxy());
  if (profile && profile->Settings()) {
    settings_->Profile = profile->Settings();
    ownProfile_.reset();
    UpdateLanIP();
  } else if (!ownProfile_ && settings_->Profile) {
    ownProfile_ = std::make_unique<TTarnMProfileSettings>(*settings_->Profile);
    settings_->Profile = ownProfile_.get();
  }
}

void TTarnMDeviceProxy::Save() {
  TBaseDeviceProxy::Save();
  // Without the profile's settings nothing was read: the stored tree stays as it is.
  if (settings_)
    TTarnMDeviceKdb(*settings_).Save(CustomRoot());
  else
    SetKDBTreeUsed(false);
}

void TTarnMDeviceProxy::UpdateConfigFiles(TConfigFileArray& files) {
  files.clear();
  if (!settings_) return;
  TConfigFile f;
  f.FileName = ConfigFileName();
  f.Operation = cfoUpload;
  f.Content = qtvcl::CodePage1252::ToUnicode(QByteArray::fromStdString(TarnMPhoneFile(*settings_->Profile, *settings_)));
  files.append(f);
}

void TTarnMDeviceProxy::FillHardcode() {
  TBaseDeviceProxy::FillHardcode();
  Protocol = ptSIP;
}

void TTarnMDeviceProxy::FillDefaults() {
  TBaseDeviceProxy::FillDefaults();
  const std::uint8_t mac[6] = {0x02, 0x4F, 0x1D, 0, 0, 0};
  std::copy(std::begin(mac), std::end(mac), MacAddress.mac);
  UniqueID = DPNameString(MacText().toLatin1());
  if (settings_ && !settings_->Lines.empty()) {
    settings_->Lines[0].DeviceId = DPNameText(UniqueID).toStdString();
    settings_->Lines[0].UserAuth = settings_->Lines[0].DeviceId;
  }
}

void TTarnMDeviceProxy::CheckErrors() {
  if (Device()->getModified() && !allow_all_macs()) Helper()->CheckMAC(MacText());
  TBaseDeviceProxy::CheckErrors();
}

TLine* TTarnMDeviceProxy::GetVelmLine() {
  return settings_ && !settings_->Lines.empty() ? &settings_->Lines[0] : nullptr;
}

bool TTarnMDeviceProxy::IsStaticIP() const {
  auto* profile = dynamic_cast<TTarnMProfileProxy*>(ProfileProxy());
  return profile && profile->Settings() && profile->Settings()->StaticIP;
}

std::string TTarnMDeviceProxy::GenerateAutoConfig() const {
  return settings_ ? TTarnMDeviceCfg(*settings_).GenerateAutoConfig() : std::string();
}

void TTarnMDeviceProxy::GetConfigFileNames(TFileNamesArray& names) {
  names.clear();
  names.append(ConfigFileName());
}

bool TTarnMDeviceProxy::SetScreenName(IDevicePluginServant*, const QString& name) {
  if (!settings_ || settings_->Lines.empty()) return false;
  // The first line's label is the device's greeting, as the frame keeps them.
  const std::string label = qtvcl::CodePage1252::FromUnicode(name).toStdString();
  if (settings_->Lines[0].LineLabel == label && Greeting == name) return false;
  settings_->Lines[0].LineLabel = label;
  Greeting = name;
  return true;
}

// ---- module ----

namespace {
template <TTarnMModel M>
TdpNameString device_type_of() {
  return DPNameString(TarnMDeviceTypeName(M).toLatin1());
}
template <TTarnMModel M>
std::unique_ptr<TBasicProfileProxy> make_profile(IDeviceProfile* p, IDevicePluginServant* s) {
  return MakeProxy<TTarnMModelProfileProxy<M>>(p, s);
}
template <TTarnMModel M>
std::unique_ptr<TBasicDeviceProxy> make_device(IDevice* d, IDevicePluginServant* s, TBasicProfileProxy* p, bool owns) {
  return MakeProxy<TTarnMModelDeviceProxy<M>>(d, s, p, owns);
}
template <TTarnMModel M>
constexpr TProfileProxyClass kProfileClass{&device_type_of<M>, &make_profile<M>};
template <TTarnMModel M>
constexpr TDeviceProxyClass kDeviceClass{true, &make_device<M>};

// The classes of every model, indexed by the model.
template <TTarnMModel... M>
struct TModelClasses {
  static constexpr const TProfileProxyClass* Profiles[] = {&kProfileClass<M>...};
  static constexpr const TDeviceProxyClass* Devices[] = {&kDeviceClass<M>...};
};
using TAllModels = TModelClasses<tmAlder, tmBirch, tmAspen, tmCherry, tmDogwood, trOlive, trPoplar, trSpruce,
                                 trLinden, trMagnolia>;
static_assert(std::size(TAllModels::Profiles) == kTarnMModelCount);

const TProfileProxyClass* profile_class(TTarnMModel m) { return TAllModels::Profiles[m]; }
const TDeviceProxyClass* device_class(TTarnMModel m) { return TAllModels::Devices[m]; }
}  // namespace

const TProfileProxyClass* TarnMProfileProxyClass(TTarnMModel m) { return profile_class(m); }
const TDeviceProxyClass* TarnMDeviceProxyClass(TTarnMModel m) { return device_class(m); }


TTarnMBasePluginModule::TTarnMBasePluginModule(IDevicePlugin* plugin, TTarnMModel model)
    : TDevicePluginModule(plugin, profile_class(model), device_class(model)), model_(model) {
  SetPedigreeInfo(TarnMPedigree(model));
}

bool TTarnMBasePluginModule::Feature(std::uint32_t index) {
  switch (index) {
    case DPF_DEVICE_TYPE:
    case DPF_USES_PROFILES:
    case DPF_DEFAULT_PROFILE:
    case DPF_HAS_MAC:
      return true;
    default:
      return false;
  }
}
