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

class Writer {
 public:
  explicit Writer(TKDBDataValue* root) : root_(root) {}
  // Values are kept as trimmed text.
  void Put(const QString& key, const std::string& v) const { root_->Fields(key)->setAsString(from8(trimmed(v))); }
  void Put(const QString& key, int v) const { Put(key, std::to_string(v)); }
  void Put(const QString& key, bool v) const { Put(key, v ? 1 : 0); }
  void Put(const QString& key, const char* v) const { Put(key, std::string(v)); }

 private:
  TKDBDataValue* root_;
};

class Reader {
 public:
  explicit Reader(TKDBDataValue* root) : root_(root) {}
  bool Has(const QString& key) const { return root_ && root_->HasField(key); }
  std::string Str(const QString& key, const std::string& def = {}) const {
    if (!Has(key)) return def;
    return qtvcl::CodePage1252::FromUnicode(root_->Fields(key)->asString()).toStdString();
  }
  int Int(const QString& key, int def) const {
    bool ok = false;
    const int v = QString::fromStdString(Str(key)).trimmed().toInt(&ok);
    return ok ? v : def;
  }
  // True only for "1".
  bool Flag(const QString& key, bool def) const { return Has(key) ? Str(key) == "1" : def; }

 private:
  TKDBDataValue* root_;
};

QString k(const char* t, int i) { return QString::fromLatin1(t).arg(i); }
QString addr(const char* kind, const char* what, int i) {
  return QStringLiteral("Address_%1_%2_%3").arg(QLatin1String(kind), QLatin1String(what)).arg(i);
}

void read_address(const Reader& r, const char* kind, int i, TAddress& a) {
  a.Source = static_cast<TAddressSource>(r.Int(addr(kind, "Source", i), asNone));
  a.Host = r.Str(addr(kind, "Host", i));
  a.Port = r.Int(addr(kind, "Port", i), 5060);
}

void write_address(const Writer& w, const char* kind, int i, const TAddress& a) {
  w.Put(addr(kind, "Source", i), static_cast<int>(a.Source));
  w.Put(addr(kind, "Host", i), a.Host);
  w.Put(addr(kind, "Port", i), a.Port);
}

void read_custom(const Reader& r, bool newFormat, std::string& custom, int& version) {
  version = r.Int(QStringLiteral("CustomVersion"), 0);
  custom = r.Str(QStringLiteral("Custom"));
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

bool TarnMReadProfile(TKDBDataValue* root, TTarnMProfileSettings& s) {
  const Reader r(root);
  s.ResetToDefaults();
  if (!r.Has(QStringLiteral("Model"))) return false;
  const TTarnMModelInfo& info = s.ModelInfo();
  s.Provisioning.LoadFromKdb(root);
  if (!s.Codecs.LoadFromKdb(root)) {
    if (TVoiceCodec* g722 = s.Codecs.ItemByType(vcG722)) g722->SetDisabled(true);
    s.Codecs.AdjustPriorities();
  }

  s.StaticIP = r.Flag(QStringLiteral("NetworkUseStaticIP"), false);
  s.SubnetMask = r.Str(QStringLiteral("NetworkSubnetMask"), "255.255.255.0");
  s.DefaultGateway = r.Str(QStringLiteral("NetworkGateway"), "10.0.0.1");
  s.PrimaryDNS = r.Str(QStringLiteral("NetworkDNS1"));
  s.SecondaryDNS = r.Str(QStringLiteral("NetworkDNS2"));
  s.NTPServer = r.Str(QStringLiteral("NetworkNTP1"));
  s.RTPDSCP = r.Int(QStringLiteral("RTPDSCP"), 46);
  s.SIPDSCP = r.Int(QStringLiteral("SIPDSCP"), 26);
  if (s.Model == trSpruce) {
    s.VideoDSCP = r.Int(QStringLiteral("VideoDSCP"), 34);
    s.VideoCalls = r.Int(QStringLiteral("EnableVIDEO"), 0);
  }
  if (info.BacklightSupported) s.Backlight = r.Int(QStringLiteral("BacklightTime"), 30);
  s.EnableVLAN_LAN = r.Flag(QStringLiteral("EnableVLAN_LAN"), false);
  s.VLANId_LAN = r.Int(QStringLiteral("VLANID_LAN"), 1);
  s.VLANCoS_LAN = r.Int(QStringLiteral("VLANCoS_LAN"), 5);
  s.EnableVLAN_PC = r.Flag(QStringLiteral("EnableVLAN_PC"), false);
  s.VLANId_PC = r.Int(QStringLiteral("VLANID_PC"), 1);
  s.VLANCoS_PC = r.Int(QStringLiteral("VLANCoS_PC"), 0);
  s.EnableLLDP = r.Flag(QStringLiteral("EnableLLDP"), false);
  s.LLDPPacketInterval = r.Int(QStringLiteral("LLDP_PocketInterval"), 120);
  s.AutoAnswerIntercom = r.Flag(QStringLiteral("AutoAnswerIntercom"), true);
  s.MuteIntercom = r.Flag(QStringLiteral("MuteIntercom"), false);
  s.AllowPagingInterruption = r.Flag(QStringLiteral("IntercomBarge"), false);
  s.DisableDND = r.Flag(QStringLiteral("DisableDND"), false);
  if (info.KeyAlertSupported) s.KeyAlert = r.Flag(QStringLiteral("KeyAlert"), false);
  read_custom(r, s.NewFormat(), s.Custom, s.CustomVersion);

  const int count = r.Int(QStringLiteral("RegistrationLineCount"), 0);
  if (count > 0) {
    s.Lines.clear();
    for (int i = 0; i < count && i < 64; ++i) {
      TRegistrationLine& l = s.AddLine();
      l.Source = static_cast<TAddressSource>(r.Int(k("LineSource_%1", i), asNone));
      l.Number = r.Int(k("LineNumber_%1", i), 1);
      if (!l.Enabled()) continue;
      l.VoiceMail = r.Str(k("LineVoiceMail_%1", i));
      l.SIPTransport = static_cast<TAddressSIPTransport>(r.Int(k("LineTransport_%1", i), astUDP));
      l.Expires = r.Int(k("LineExpires_%1", i), 3600);
      l.UDPKeepAlive = r.Flag(k("LineEnableUDPUpdate_%1", i), false);
      l.UDPKeepAliveTime = r.Int(k("LineUDPUpdateTime_%1", i), 21);
      read_address(r, "Registrar", i, l.Registrar);
      read_address(r, "OutboundProxy", i, l.OutboundProxy);
      read_address(r, "BackupRegistrar", i, l.BackupRegistrar);
      read_address(r, "SIPProxy", i, l.SIPProxy);
      read_address(r, "BackupSIPProxy", i, l.BackupSIPProxy);
    }
    while (static_cast<int>(s.Lines.size()) < info.Lines) s.AddLine();
  }

  s.AdminPassword = r.Str(QStringLiteral("AdminPassword"), s.PasswordDefaults.Admin);
  s.UserPassword = r.Str(QStringLiteral("UserPassword"), s.PasswordDefaults.User);
  s.MissedCallIndicator = r.Flag(QStringLiteral("SaveCallHistory"), true);
  if (r.Has(QStringLiteral("ROMDownloadProtocol"))) {
    const int protocol = r.Int(QStringLiteral("ROMDownloadProtocol"), dpNone);
    s.ROMDownloadProtocol = protocol >= dpNone && protocol <= dpHTTPS ? static_cast<TROMDownloadProtocol>(protocol) : dpNone;
    s.ROMVelmFileName = r.Str(QStringLiteral("ROMTFTPFileName"));
    s.ROMVelmIP = r.Str(QStringLiteral("ROMVelmIP"));
    if (s.ROMVelmIP.empty()) s.ROMVelmIP = s.VelmHost;
    s.ROMCustomUrl = r.Str(QStringLiteral("ROMHttpServer"));
    s.ROMUseVelm = r.Flag(QStringLiteral("ROMUseVelm"), true);
  } else {
    s.ROMDownloadProtocol = dpNone;
    s.ROMVelmFileName.clear();
    s.ROMCustomUrl.clear();
    s.ROMUseVelm = true;
  }
  s.DTMFInband = r.Str(QStringLiteral("DTMFInbandTransfer"), "1") == "0";
  s.EarlyMedia = r.Flag(QStringLiteral("EnableEarlyMedia"), true);
  s.BlfSubscriptionPeriod = r.Int(QStringLiteral("BlfSubscribedPeriod"), 3600);
  TarnMLoadKeys(root, s.Keys, info.LabeledKeys);
  s.Srtp = r.Flag(QStringLiteral("SrtpEncryption"), false);
  TTarnMRegionalSettings& g = s.Regional;
  g.Language = r.Int(QStringLiteral("Language"), tlEnglish);
  g.DialTone = r.Int(QStringLiteral("DialTone"), dtUnitedStates);
  g.TimeFormat = r.Int(QStringLiteral("TimeFormat"), tf12Hours);
  g.DateFormat = info.DateFormatSupported || s.NewFormat() ? r.Int(QStringLiteral("DateFormat"), 0) : 0;
  g.VelmTimeZone = r.Str(QStringLiteral("TimeZone"));
  g.InternalRing = r.Int(QStringLiteral("InternalRing"), rgRingRing);
  g.ExternalRing = r.Int(QStringLiteral("ExternalRing"), rgRingPause);
  s.CallWaitingTone = r.Flag(QStringLiteral("EnableCallWaitingTone"), true);
  s.Keys.PhoneKeys.SetCount(info.KeyCount);
  s.Keys.SetModules(info.ExpModuleCount, TarnMModuleType(s.Model));
  return true;
}

void TarnMReadDevice(TKDBDataValue* root, TTarnMDeviceSettings& s) {
  const Reader r(root);
  const TTarnMProfileSettings& p = *s.Profile;
  s.Lines.SetCount(static_cast<int>(p.Lines.size()));
  for (std::size_t i = 0; i < p.Lines.size(); ++i) {
    TLine& l = s.Lines[i];
    const int n = static_cast<int>(i);
    l.Enabled = p.Lines[i].Enabled();
    if (!l.Enabled || !r.Has(k("LineDeviceId_%1", n))) continue;
    l.LineLabel = r.Str(k("LineLabel_%1", n));
    l.DeviceId = r.Str(k("LineDeviceId_%1", n));
    l.UserAuth = r.Str(k("LineAuth_%1", n));
    l.Password = r.Str(k("LinePassword_%1", n));
  }
  const TTarnMModelInfo& info = p.ModelInfo();
  TarnMLoadKeys(root, s.Keys, info.LabeledKeys);
  s.Keys.PhoneKeys.SetCount(info.KeyCount);
  s.Keys.SetModules(info.ExpModuleCount, TarnMModuleType(p.Model));
  read_custom(r, p.NewFormat(), s.Custom, s.CustomVersion);
}

void TarnMWriteProfile(TKDBDataValue* root, const TTarnMProfileSettings& s) {
  const Writer w(root);
  const TTarnMModelInfo& info = s.ModelInfo();
  const bool nf = s.NewFormat();
  const TTarnMRegionalSettings& g = s.Regional;
  s.Provisioning.SaveToKdb(root);
  s.Codecs.SaveToKdb(root);
  w.Put(QStringLiteral("Model"), info.Id);
  w.Put(QStringLiteral("UserPassword"), s.UserPassword);
  w.Put(QStringLiteral("AdminPassword"), s.AdminPassword);
  w.Put(QStringLiteral("TimeFormat"), g.TimeFormat);
  if (nf || info.DateFormatSupported) w.Put(QStringLiteral("DateFormat"), g.DateFormat);
  w.Put(QStringLiteral("EnableCallWaitingTone"), s.CallWaitingTone);
  w.Put(QStringLiteral("NetworkUseStaticIP"), s.StaticIP);
  w.Put(QStringLiteral("NetworkNTP1"), s.NTPServer);
  if (s.StaticIP) {
    w.Put(QStringLiteral("NetworkSubnetMask"), s.SubnetMask);
    w.Put(QStringLiteral("NetworkGateway"), s.DefaultGateway);
    w.Put(QStringLiteral("NetworkDNS1"), s.PrimaryDNS);
    w.Put(QStringLiteral("NetworkDNS2"), s.SecondaryDNS);
  }
  w.Put(QStringLiteral("RTPDSCP"), s.RTPDSCP);
  w.Put(QStringLiteral("SIPDSCP"), s.SIPDSCP);
  if (s.Model == trSpruce) {
    w.Put(QStringLiteral("VideoDSCP"), s.VideoDSCP);
    w.Put(QStringLiteral("EnableVIDEO"), s.VideoCalls);
  }
  if (info.BacklightSupported) w.Put(QStringLiteral("BacklightTime"), s.Backlight);
  w.Put(QStringLiteral("EnableVLAN_LAN"), s.EnableVLAN_LAN);
  w.Put(QStringLiteral("VLANID_LAN"), s.VLANId_LAN);
  w.Put(QStringLiteral("VLANCoS_LAN"), s.VLANCoS_LAN);
  w.Put(QStringLiteral("EnableVLAN_PC"), s.EnableVLAN_PC);
  w.Put(QStringLiteral("VLANID_PC"), s.VLANId_PC);
  w.Put(QStringLiteral("VLANCoS_PC"), s.VLANCoS_PC);
  w.Put(QStringLiteral("EnableLLDP"), s.EnableLLDP);
  w.Put(QStringLiteral("LLDP_PocketInterval"), s.LLDPPacketInterval);
  w.Put(QStringLiteral("MuteIntercom"), s.MuteIntercom);
  w.Put(QStringLiteral("IntercomBarge"), s.AllowPagingInterruption);
  if (info.KeyAlertSupported) w.Put(QStringLiteral("KeyAlert"), s.KeyAlert);
  w.Put(QStringLiteral("AutoAnswerIntercom"), s.AutoAnswerIntercom);
  w.Put(QStringLiteral("DisableDND"), s.DisableDND);
  w.Put(QStringLiteral("RegistrationLineCount"), static_cast<int>(s.Lines.size()));
  for (std::size_t i = 0; i < s.Lines.size(); ++i) {
    const TRegistrationLine& l = s.Lines[i];
    const int n = static_cast<int>(i);
    w.Put(k("LineSource_%1", n), static_cast<int>(l.Source));
    w.Put(k("LineNumber_%1", n), l.Number);
    w.Put(k("LineTransport_%1", n), static_cast<int>(l.SIPTransport));
    w.Put(k("LineExpires_%1", n), l.Expires);
    w.Put(k("LineVoiceMail_%1", n), l.VoiceMail);
    w.Put(k("LineEnableUDPUpdate_%1", n), l.UDPKeepAlive);
    w.Put(k("LineUDPUpdateTime_%1", n), l.UDPKeepAliveTime);
    write_address(w, "Registrar", n, l.Registrar);
    write_address(w, "BackupRegistrar", n, l.BackupRegistrar);
    write_address(w, "OutboundProxy", n, l.OutboundProxy);
    // The SIP proxies only where a stored profile names them: other profiles' texts stay as they are.
    if (l.SIPProxy.Source != asNone) write_address(w, "SIPProxy", n, l.SIPProxy);
    if (l.BackupSIPProxy.Source != asNone) write_address(w, "BackupSIPProxy", n, l.BackupSIPProxy);
  }
  w.Put(QStringLiteral("Custom"), s.Custom);
  w.Put(QStringLiteral("CustomVersion"), nf ? 1 : 0);
  w.Put(QStringLiteral("Language"), g.Language);
  w.Put(QStringLiteral("DialTone"), g.DialTone);
  w.Put(QStringLiteral("TimeZone"), g.VelmTimeZone);
  w.Put(QStringLiteral("InternalRing"), g.InternalRing);
  w.Put(QStringLiteral("ExternalRing"), g.ExternalRing);
  w.Put(QStringLiteral("ROMDownloadProtocol"), static_cast<int>(s.ROMDownloadProtocol));
  w.Put(QStringLiteral("ROMUseVelm"), s.ROMUseVelm);
  w.Put(QStringLiteral("ROMVelmIP"), s.ROMVelmIP);
  w.Put(QStringLiteral("ROMTFTPFileName"), s.ROMVelmFileName);
  w.Put(QStringLiteral("ROMHttpServer"), s.ROMCustomUrl);
  w.Put(QStringLiteral("BlfSubscribedPeriod"), s.BlfSubscriptionPeriod);
  w.Put(QStringLiteral("SaveCallHistory"), s.MissedCallIndicator);
  w.Put(QStringLiteral("DTMFInbandTransfer"), s.DTMFInband ? 0 : 1);
  w.Put(QStringLiteral("SrtpEncryption"), s.Srtp);
  w.Put(QStringLiteral("EnableEarlyMedia"), s.EarlyMedia);
  TarnMSaveKeys(root, s.Keys);
}

void TarnMWriteDevice(TKDBDataValue* root, const TTarnMDeviceSettings& s) {
  const Writer w(root);
  for (std::size_t i = 0; i < s.Lines.size(); ++i) {
    const TLine& l = s.Lines[i];
    if (!l.Enabled) continue;
    const int n = static_cast<int>(i);
    w.Put(k("LineDeviceId_%1", n), l.DeviceId);
    w.Put(k("LineLabel_%1", n), l.LineLabel);
    w.Put(k("LineAuth_%1", n), l.UserAuth);
    w.Put(k("LinePassword_%1", n), l.Password);
  }
  w.Put(QStringLiteral("Custom"), s.Custom);
  w.Put(QStringLiteral("CustomVersion"), s.Profile->NewFormat() ? 1 : 0);
  TarnMSaveKeys(root, s.Keys);
}
