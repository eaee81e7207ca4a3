#include "TarnMConfigKdb.h"

#include <QSettings>

#include <algorithm>

#include "TarnMCfgFile.h"
#include "qtvcl/CodePage1252.h"

namespace {

using qtvcl::CodePage1252;

// Stored lists are read at most this far: a declared array size is not trusted to allocate.
constexpr std::uint32_t kMaxStoredKeys = 256;
constexpr std::uint32_t kMaxStoredModules = 16;

std::string to8(const QString& s) { return CodePage1252::FromUnicode(s).toStdString(); }
QString from8(const std::string& s) { return CodePage1252::ToUnicode(QByteArray::fromStdString(s)); }

std::string trimmed(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// A sub-item of a node, or null when it is missing (never adds it).
TKDBDataValue* field(TKDBDataValue* node, const QString& name) {
  return node && node->HasField(name) ? node->Fields(name) : nullptr;
}

// The tree's text of a parameter (its key filled with the arguments), or `def` when the tree
// has no such field or the parameter no tree key.
std::string tree_get(TKDBDataValue* root, TTarnMParam param, TTarnMArgs args, const std::string& def) {
  const char* kdb = TarnMParamInfo(param).kdb;
  if (!root || !*kdb) return def;
  const QString key = from8(TarnMFillKey(kdb, args));
  if (!root->HasField(key)) return def;
  return to8(root->Fields(key)->asString());
}

// Values are kept as trimmed text.
void tree_set(TKDBDataValue* root, TTarnMParam param, const std::string& value, TTarnMArgs args) {
  const char* kdb = TarnMParamInfo(param).kdb;
  if (!root || !*kdb) return;
  root->Fields(from8(TarnMFillKey(kdb, args)))->setAsString(from8(trimmed(value)));
}

// Typed reading of tree parameters: numbers that do not parse and missing fields take the default;
// a flag is true only for "1".
class Reader {
 public:
  Reader(const TTarnMBaseConfigMgr& m, TKDBDataValue* root) : m_(m), root_(root) {}
  bool Has(TTarnMParam p, TTarnMArgs args = {}) const {
    const char* kdb = TarnMParamInfo(p).kdb;
    return root_ && *kdb && root_->HasField(from8(TarnMFillKey(kdb, args)));
  }
  std::string Str(TTarnMParam p, const std::string& def = {}, TTarnMArgs args = {}) const { return m_.GetValue(p, args, def); }
  int Int(TTarnMParam p, int def, TTarnMArgs args = {}) const {
    bool ok = false;
    const int v = QString::fromStdString(m_.GetValue(p, args, std::string())).trimmed().toInt(&ok);
    return ok ? v : def;
  }
  bool Flag(TTarnMParam p, bool def, TTarnMArgs args = {}) const { return Has(p, args) ? Str(p, {}, args) == "1" : def; }

 private:
  const TTarnMBaseConfigMgr& m_;
  TKDBDataValue* root_;
};

TTarnMParam pick(TTarnMParam old, TTarnMParam nu, bool newFormat) { return newFormat ? nu : old; }

void read_custom(const Reader& r, bool newFormat, std::string& custom, int& version) {
  version = r.Int(tpCustomVersion, 0);
  custom = r.Str(tpCustom);
  if (newFormat && version != 1) custom = CommentedCustom(custom);
}

// ---- keys ----

void load_key(TKDBDataValue* o, TTarnMKey& k) {
  if (TKDBDataValue* v = field(o, QStringLiteral("Type"))) k.SetKey(static_cast<TTarnMKeyType>(v->asInt()));
  if (TKDBDataValue* v = field(o, QStringLiteral("Line"))) k.Line = v->asInt();
  if (TKDBDataValue* v = field(o, QStringLiteral("Value"))) k.Value = to8(v->asString());
  if (TKDBDataValue* v = field(o, QStringLiteral("Label"))) k.KeyLabel = to8(v->asString());
  if (TKDBDataValue* v = field(o, QStringLiteral("Overriden"))) k.Overriden = v->asBool();
}

void save_key(TKDBDataValue* o, const TTarnMKey& k) {
  o->Fields(QStringLiteral("Type"))->setAsInt(k.KeyType);
  o->Fields(QStringLiteral("Line"))->setAsInt(k.Line);
  o->Fields(QStringLiteral("Value"))->setAsString(from8(k.Value));
  o->Fields(QStringLiteral("Label"))->setAsString(from8(k.KeyLabel));
  o->Fields(QStringLiteral("Overriden"))->setAsBool(k.Overriden);
}

void load_key_list(TKDBDataValue* root, TTarnMKeyList& list, bool labelled) {
  TKDBDataValue* keys = field(root, QStringLiteral("Keys"));
  TKDBDataValue* set = field(root, QStringLiteral("PredefinedSet"));
  if (!keys && !set) return;
  if (set) {
    TPredefinedKeySetType t;
    if (FindPredefinedKeySet(to8(set->asString()), t)) list.SetPredefinedKeySet(t);
    if (labelled) list.FillLineLabels();
    if (list.PredefinedKeySet() != pksCustom) return;
  } else {
    list.SetPredefinedKeySet(pksCustom);
  }
  list.Clear();
  if (!keys || !keys->IsArray()) return;
  const std::uint32_t n = std::min(keys->ArraySize(), kMaxStoredKeys);
  for (std::uint32_t i = 0; i < n; ++i) load_key(keys->Items(static_cast<std::int32_t>(i)), list.Add());
}

void save_key_list(TKDBDataValue* root, const TTarnMKeyList& list) {
  root->Fields(QStringLiteral("PredefinedSet"))
      ->setAsString(QString::fromLatin1(TarnMPredefinedKeySet(list.PredefinedKeySet()).Id));
  if (list.PredefinedKeySet() != pksCustom) return;
  TKDBDataValue* keys = root->Fields(QStringLiteral("Keys"));
  keys->SetIsArray(true);
  for (int i = 0; i < list.Count(); ++i) save_key(keys->Items(i), list.Keys(i));
}

void load_modules(TKDBDataValue* root, TExpansionModuleList& modules) {
  modules.Clear();
  TKDBDataValue* array = field(root, QStringLiteral("ExpansionModules"));
  if (!array || !array->IsArray()) return;
  const std::uint32_t n = std::min(array->ArraySize(), kMaxStoredModules);
  for (std::uint32_t i = 0; i < n; ++i) {
    TKDBDataValue* o = array->Items(static_cast<std::int32_t>(i));
    TKDBDataValue* type = field(o, QStringLiteral("ModuleType"));
    const int t = type ? type->asInt() : emReed;
    const TExpansionModuleType stored = t >= 0 && t < kExpansionModuleTypeCount ? static_cast<TExpansionModuleType>(t) : emReed;
    TExpansionModule& m = modules.Add(stored, ExpansionModuleInfo(stored).KeyCount);
    TKDBDataValue* enabled = field(o, QStringLiteral("Enabled"));
    m.Enabled = enabled && enabled->asBool();
    load_key_list(o, m.Keys, false);
    m.Keys.SetCount(ExpansionModuleInfo(stored).KeyCount);
    if (stored != modules.DefaultModule) m.SetModel(modules.DefaultModule);
  }
}

void save_modules(TKDBDataValue* root, const TExpansionModuleList& modules) {
  TKDBDataValue* array = root->Fields(QStringLiteral("ExpansionModules"));
  array->SetIsArray(true);
  for (int i = 0; i < modules.Count(); ++i) {
    const TExpansionModule& m = modules.Modules(i);
    TKDBDataValue* o = array->Items(i);
    o->Fields(QStringLiteral("ModuleType"))->setAsInt(m.Model());
    o->Fields(QStringLiteral("Enabled"))->setAsBool(m.Enabled);
    if (m.Enabled) save_key_list(o, m.Keys);
  }
}

}  // namespace

void TarnMLoadKeys(TKDBDataValue* root, TTarnMKeySettings& keys, bool labelled) {
  TKDBDataValue* pk = field(root, QStringLiteral("ProgrammableKeys"));
  if (!pk) return;
  load_key_list(pk, keys.PhoneKeys, labelled);
  load_modules(pk, keys.ExpansionModules);
}

void TarnMSaveKeys(TKDBDataValue* root, const TTarnMKeySettings& keys) {
  TKDBDataValue* pk = root->Fields(QStringLiteral("ProgrammableKeys"));
  save_key_list(pk, keys.PhoneKeys);
  save_modules(pk, keys.ExpansionModules);
}

TTarnMPasswordDefaults TarnMPasswordDefaults() {
  // The phones' factory passwords unless the settings name others: a new profile never leaves
  // the phone's local access without a password.
  QSettings s;
  return {s.value(QStringLiteral("DP_TarnM/DefaultUserPassword"), QStringLiteral("user")).toString().toStdString(),
          s.value(QStringLiteral("DP_TarnM/DefaultAdminPassword"), QStringLiteral("admin")).toString().toStdString()};
}

// ---- profile ----

std::string TTarnMProfileKdb::GetValue(TTarnMParam param, TTarnMArgs args, const std::string& def) const {
  return tree_get(FKDB, param, args, def);
}

void TTarnMProfileKdb::SetValue(TTarnMParam param, const std::string& value, TTarnMArgs args) {
  tree_set(FKDB, param, value, args);
}

bool TTarnMProfileKdb::Load(TKDBDataValue* root) {
  FKDB = root;
  TTarnMProfileSettings& s = FSettings;
  s.ResetToDefaults();
  if (!Reader(*this, root).Has(tpModel)) return false;
  s.Provisioning.LoadFromKdb(root);
  if (!s.Codecs.LoadFromKdb(root)) {
    if (TVoiceCodec* g722 = s.Codecs.ItemByType(vcG722)) g722->SetDisabled(true);
    s.Codecs.AdjustPriorities();
  }
  ReadSettings();
  return true;
}

void TTarnMProfileKdb::Save(TKDBDataValue* root) {
  FKDB = root;
  FSettings.Provisioning.SaveToKdb(root);
  FSettings.Codecs.SaveToKdb(root);
  WriteSettings();
}

void TTarnMProfileKdb::ReadSettings() {
  TTarnMProfileSettings& s = FSettings;
  const Reader r(*this, FKDB);
  const TTarnMModelInfo& info = s.ModelInfo();
  const bool nf = s.NewFormat();
  auto p = [nf](TTarnMParam old, TTarnMParam nu) { return pick(old, nu, nf); };

  s.StaticIP = r.Flag(p(tpStaticIPOld, tpStaticIPNew), false);
  s.SubnetMask = r.Str(p(tpMaskOld, tpMaskNew), "255.255.255.0");
  s.DefaultGateway = r.Str(p(tpGatewayOld, tpGatewayNew), "10.0.0.1");
  s.PrimaryDNS = r.Str(p(tpDNS1Old, tpDNS1New));
  s.SecondaryDNS = r.Str(p(tpDNS2Old, tpDNS2New));
  s.NTPServer = r.Str(p(tpTimeServerOld, tpTimeServerNew));
  s.RTPDSCP = r.Int(p(tpRTPDSCPOld, tpRTPDSCPNew), 46);
  s.SIPDSCP = r.Int(p(tpSIPDSCPOld, tpSIPDSCPNew), 26);
  if (s.Model == trSpruce) {
    s.VideoDSCP = r.Int(tpVideoDSCPNew, 34);
    s.VideoCalls = r.Int(tpVideoCallsNew, 0);
  }
  if (info.BacklightSupported) s.Backlight = r.Int(p(tpBacklightOld, tpBacklightNew), 30);
  s.EnableVLAN_LAN = r.Flag(p(tpVlanLanOld, tpVlanLanNew), false);
  s.VLANId_LAN = r.Int(p(tpVlanLanIdOld, tpVlanLanIdNew), 1);
  s.VLANCoS_LAN = r.Int(p(tpVlanLanCoSOld, tpVlanLanCoSNew), 5);
  s.EnableVLAN_PC = r.Flag(p(tpVlanPcOld, tpVlanPcNew), false);
  s.VLANId_PC = r.Int(p(tpVlanPcIdOld, tpVlanPcIdNew), 1);
  s.VLANCoS_PC = r.Int(p(tpVlanPcCoSOld, tpVlanPcCoSNew), 0);
  s.EnableLLDP = r.Flag(p(tpLLDPOld, tpLLDPNew), false);
  s.LLDPPacketInterval = r.Int(p(tpLLDPIntervalOld, tpLLDPIntervalNew), 120);
  s.AutoAnswerIntercom = r.Flag(tpAutoAnswerIntercom, true);
  s.MuteIntercom = r.Flag(p(tpMuteIntercomOld, tpMuteIntercomNew), false);
  s.AllowPagingInterruption = r.Flag(p(tpIntercomBargeOld, tpIntercomBargeNew), false);
  s.DisableDND = r.Flag(tpDisableDND, false);
  if (info.KeyAlertSupported) s.KeyAlert = r.Flag(p(tpKeyAlertOld, tpKeyAlertNew), false);
  read_custom(r, nf, s.Custom, s.CustomVersion);

  ReadAccountList();

  s.AdminPassword = r.Str(tpAdminPassword, s.PasswordDefaults.Admin);
  s.UserPassword = r.Str(tpUserPassword, s.PasswordDefaults.User);
  s.MissedCallIndicator = r.Flag(p(tpMissedCallLogOld, tpMissedCallLogNew), true);
  if (r.Has(tpROMDownloadProtocol)) {
    const int protocol = r.Int(tpROMDownloadProtocol, dpNone);
    s.ROMDownloadProtocol = protocol >= dpNone && protocol <= dpHTTPS ? static_cast<TROMDownloadProtocol>(protocol) : dpNone;
    s.ROMVelmFileName = r.Str(tpROMFileName);
    s.ROMVelmIP = r.Str(tpROMVelmIP);
    if (s.ROMVelmIP.empty()) s.ROMVelmIP = s.VelmHost;
    s.ROMCustomUrl = r.Str(tpROMCustomUrl);
    s.ROMUseVelm = r.Flag(tpROMUseVelm, true);
  } else {
    s.ROMDownloadProtocol = dpNone;
    s.ROMVelmFileName.clear();
    s.ROMCustomUrl.clear();
    s.ROMUseVelm = true;
  }
  s.DTMFInband = r.Str(p(tpDTMFOld, tpDTMFNew), "1") == "0";
  s.EarlyMedia = r.Flag(p(tpEarlyMediaOld, tpEarlyMediaNew), true);
  s.BlfSubscriptionPeriod = r.Int(p(tpBlfPeriodOld, tpBlfPeriodNew), 3600);
  TarnMLoadKeys(FKDB, s.Keys, info.LabeledKeys);
  s.Srtp = r.Flag(p(tpSrtpOld, tpSrtpNew), false);
  TTarnMRegionalSettings& g = s.Regional;
  g.Language = r.Int(p(tpLanguageOld, tpLanguageNew), tlEnglish);
  g.DialTone = r.Int(p(tpDialToneOld, tpDialToneNew), dtUnitedStates);
  g.TimeFormat = r.Int(p(tpTimeFormatOld, tpTimeFormatNew), tf12Hours);
  g.DateFormat = info.DateFormatSupported || nf ? r.Int(p(tpDateFormatOld, tpDateFormatNew), 0) : 0;
  g.VelmTimeZone = r.Str(p(tpTimeZoneOld, tpTimeZoneNew));
  g.InternalRing = r.Int(p(tpInternalRingOld, tpInternalRingNew), rgRingRing);
  g.ExternalRing = r.Int(p(tpExternalRingOld, tpExternalRingNew), rgRingPause);
  s.CallWaitingTone = r.Flag(p(tpCallWaitingOld, tpCallWaitingNew), true);
  s.Keys.PhoneKeys.SetCount(info.KeyCount);
  s.Keys.SetModules(info.ExpModuleCount, TarnMModuleType(s.Model));
}

void TTarnMProfileKdb::ReadAccountList() {
  TTarnMProfileSettings& s = FSettings;
  const int count = Reader(*this, FKDB).Int(tpRegistrationLineCount, 0);
  if (count <= 0) return;  // the model's default lines stand
  s.Lines.clear();
  for (int i = 0; i < count && i < 64; ++i) ReadAccount(s.AddLine(), i);
  while (static_cast<int>(s.Lines.size()) < s.ModelInfo().Lines) s.AddLine();
}

void TTarnMProfileKdb::ReadAccount(TRegistrationLine& l, int i) {
  const Reader r(*this, FKDB);
  const bool nf = NewFormat();
  l.Source = static_cast<TAddressSource>(r.Int(tpLineSource, asNone, {i}));
  l.Number = r.Int(tpLineNumber, 1, {i});
  if (!l.Enabled()) return;
  l.VoiceMail = r.Str(pick(tpVoiceMailOld, tpVoiceMailNew, nf), {}, {i});
  l.SIPTransport = static_cast<TAddressSIPTransport>(r.Int(pick(tpTransportOld, tpTransportNew, nf), astUDP, {i}));
  l.Expires = r.Int(pick(tpExpiresOld, tpExpiresNew, nf), 3600, {i});
  l.UDPKeepAlive = r.Flag(pick(tpKeepAliveOld, tpKeepAliveNew, nf), false, {i});
  l.UDPKeepAliveTime = r.Int(pick(tpKeepAliveTimeOld, tpKeepAliveTimeNew, nf), 21, {i});
  TAddress* const addresses[] = {&l.Registrar, &l.SIPProxy, &l.OutboundProxy, &l.BackupRegistrar, &l.BackupSIPProxy};
  for (int kind = 0; kind < 5; ++kind) {
    const char* name = GetRegistrationAddressTypeName(kind);
    TAddress& a = *addresses[kind];
    a.Source = static_cast<TAddressSource>(r.Int(tpAddressSource, asNone, {name, i}));
    a.Host = r.Str(tpAddressHost, {}, {name, i});
    a.Port = r.Int(tpAddressPort, 5060, {name, i});
  }
}

void TTarnMProfileKdb::WriteSettings() {
  TTarnMProfileBaseConfig::WriteSettings();
  const TTarnMProfileSettings& s = FSettings;
  const bool nf = NewFormat();
  const TTarnMRegionalSettings& g = s.Regional;
  SetValue(pick(tpLanguageOld, tpLanguageNew, nf), g.Language);
  SetValue(pick(tpDialToneOld, tpDialToneNew, nf), g.DialTone);
  SetValue(pick(tpTimeZoneOld, tpTimeZoneNew, nf), g.VelmTimeZone);
  SetValue(pick(tpInternalRingOld, tpInternalRingNew, nf), g.InternalRing);
  SetValue(pick(tpExternalRingOld, tpExternalRingNew, nf), g.ExternalRing);
  SetValue(tpROMDownloadProtocol, static_cast<int>(s.ROMDownloadProtocol));
  SetValue(tpROMUseVelm, s.ROMUseVelm ? 1 : 0);
  SetValue(tpROMVelmIP, s.ROMVelmIP);
  SetValue(tpROMFileName, s.ROMVelmFileName);
  SetValue(tpROMCustomUrl, s.ROMCustomUrl);
  SetValue(pick(tpBlfPeriodOld, tpBlfPeriodNew, nf), s.BlfSubscriptionPeriod);
  SetValue(pick(tpMissedCallLogOld, tpMissedCallLogNew, nf), s.MissedCallIndicator ? 1 : 0);
  SetValue(pick(tpDTMFOld, tpDTMFNew, nf), s.DTMFInband ? 0 : 1);
  SetValue(pick(tpSrtpOld, tpSrtpNew, nf), s.Srtp ? 1 : 0);
  SetValue(pick(tpEarlyMediaOld, tpEarlyMediaNew, nf), s.EarlyMedia ? 1 : 0);
  TarnMSaveKeys(FKDB, s.Keys);
}

void TTarnMProfileKdb::WriteAccount(const TRegistrationLine& l, int i) {
  const bool nf = NewFormat();
  SetValue(tpLineSource, static_cast<int>(l.Source), {i});
  SetValue(tpLineNumber, l.Number, {i});
  SetValue(pick(tpTransportOld, tpTransportNew, nf), static_cast<int>(l.SIPTransport), {i});
  SetValue(pick(tpExpiresOld, tpExpiresNew, nf), l.Expires, {i});
  SetValue(pick(tpVoiceMailOld, tpVoiceMailNew, nf), l.VoiceMail, {i});
  SetValue(pick(tpKeepAliveOld, tpKeepAliveNew, nf), l.UDPKeepAlive ? 1 : 0, {i});
  SetValue(pick(tpKeepAliveTimeOld, tpKeepAliveTimeNew, nf), l.UDPKeepAliveTime, {i});
  // Registrar, backup registrar and outbound proxy always; the SIP proxies only where a stored
  // profile names them, so other profiles' texts stay as they are.
  const std::pair<int, const TAddress*> addresses[] = {
      {0, &l.Registrar}, {3, &l.BackupRegistrar}, {2, &l.OutboundProxy}, {1, &l.SIPProxy}, {4, &l.BackupSIPProxy}};
  for (const auto& [kind, a] : addresses) {
    if ((kind == 1 || kind == 4) && a->Source == asNone) continue;
    const char* name = GetRegistrationAddressTypeName(kind);
    SetValue(tpAddressSource, static_cast<int>(a->Source), {name, i});
    SetValue(tpAddressHost, a->Host, {name, i});
    SetValue(tpAddressPort, a->Port, {name, i});
  }
}

// ---- device ----

std::string TTarnMDeviceKdb::GetValue(TTarnMParam param, TTarnMArgs args, const std::string& def) const {
  return tree_get(FKdb, param, args, def);
}

void TTarnMDeviceKdb::SetValue(TTarnMParam param, const std::string& value, TTarnMArgs args) {
  tree_set(FKdb, param, value, args);
}

void TTarnMDeviceKdb::Load(TKDBDataValue* root) {
  FKdb = root;
  ReadSettings();
}

void TTarnMDeviceKdb::Save(TKDBDataValue* root) {
  FKdb = root;
  WriteSettings();
}

void TTarnMDeviceKdb::ReadSettings() {
  TTarnMDeviceSettings& s = FSettings;
  const Reader r(*this, FKdb);
  const TTarnMProfileSettings& p = *s.Profile;
  s.Lines.SetCount(static_cast<int>(p.Lines.size()));
  for (std::size_t i = 0; i < p.Lines.size(); ++i) {
    TLine& l = s.Lines[i];
    const int n = static_cast<int>(i);
    l.Enabled = p.Lines[i].Enabled();
    if (!l.Enabled || !r.Has(tpLineDeviceId, {n})) continue;
    l.LineLabel = r.Str(tpLineLabel, {}, {n});
    l.DeviceId = r.Str(tpLineDeviceId, {}, {n});
    l.UserAuth = r.Str(tpLineAuth, {}, {n});
    l.Password = r.Str(tpLinePassword, {}, {n});
  }
  const TTarnMModelInfo& info = p.ModelInfo();
  TarnMLoadKeys(FKdb, s.Keys, info.LabeledKeys);
  s.Keys.PhoneKeys.SetCount(info.KeyCount);
  s.Keys.SetModules(info.ExpModuleCount, TarnMModuleType(p.Model));
  read_custom(r, p.NewFormat(), s.Custom, s.CustomVersion);
}

void TTarnMDeviceKdb::WriteSettings() {
  TTarnMDeviceBaseConfig::WriteSettings();
  SetValue(tpCustom, FSettings.Custom);
  SetValue(tpCustomVersion, NewFormat() ? 1 : 0);
  TarnMSaveKeys(FKdb, FSettings.Keys);
}

bool TarnMReadProfile(TKDBDataValue* root, TTarnMProfileSettings& s) { return TTarnMProfileKdb(s).Load(root); }

void TarnMReadDevice(TKDBDataValue* root, TTarnMDeviceSettings& s) { TTarnMDeviceKdb(s).Load(root); }

void TarnMWriteProfile(TKDBDataValue* root, const TTarnMProfileSettings& s) {
  TTarnMProfileKdb(const_cast<TTarnMProfileSettings&>(s)).Save(root);
}

void TarnMWriteDevice(TKDBDataValue* root, const TTarnMDeviceSettings& s) {
  TTarnMDeviceKdb(const_cast<TTarnMDeviceSettings&>(s)).Save(root);
}
