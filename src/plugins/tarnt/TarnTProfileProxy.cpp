/*
 * Translates between a phone's configuration text and the typed settings that the frames edit. The
 * text lives in the configuration library behind the handle id_, while body_ holds a copy with
 * CRLF line ends. Load parses the stored text and the Read methods fill the settings; Save runs
 * the matching Save methods, takes the text back and stores it. The Read and Save methods share
 * key names, so a change to one side needs the same change on the other. The remaining code
 * creates default profiles, keeps the redundancy line in step, checks the settings and applies
 * changes of the system's configuration.
 */
#include "TarnTProfileProxy.h"

#include <QRegularExpression>
#include <QSettings>

#include "AastraConfigLib.h"
#include "DPUtils.h"
#include "TarnTDefaultTexts.h"
#include "common/IPDomainUtils.h"

namespace {

QString lat1(const char* s) { return QString::fromLatin1(s); }
// Puts the line number in place of %1, so "sip line%1 vmail" with 2 gives "sip line2 vmail".
QString lineKey(const char* format, int line) { return QString::fromLatin1(format).arg(line); }

// The address keys of a registration line, by TAddressEnum: source, host, port.
struct TarnTAddressKeys {
  const char* Source;
  const char* Host;
  const char* Port;
};
// Rows are picked by TAddressEnum value, so their order must follow the enum. The host key of the
// outbound proxy has no "ip" at its end, unlike the other four.
constexpr TarnTAddressKeys kTarnTAddressKeys[5] = {
    {"sip line%1 registrar vedavo source", "sip line%1 registrar ip", "sip line%1 registrar port"},
    {"sip line%1 proxy vedavo source", "sip line%1 proxy ip", "sip line%1 proxy port"},
    {"sip line%1 outbound proxy vedavo source", "sip line%1 outbound proxy", "sip line%1 outbound proxy port"},
    {"sip line%1 backup registrar vedavo source", "sip line%1 backup registrar ip", "sip line%1 backup registrar port"},
    {"sip line%1 backup proxy vedavo source", "sip line%1 backup proxy ip", "sip line%1 backup proxy port"},
};
// Reading order of the addresses after the registrar, and writing order of all five.
constexpr TAddressEnum kTarnTReadOrder[4] = {adrProxy, adrBackupProxy, adrOutboundProxy, adrBackupRegistrar};
// Covers the registrar too, which ReadSIP handles apart from the rest.
constexpr TAddressEnum kTarnTWriteOrder[5] = {adrRegistrar, adrProxy, adrOutboundProxy, adrBackupProxy,
                                              adrBackupRegistrar};
// A line whose park and pickup value equals this text counts as having no setting of its own.
// ReadSIP then clears the flag, and the next save deletes the key.
const char* const kTarnTParkPickupNone = "callpark;pickup;broadsoft";

// Maps a number from the text to an address source. Numbers outside 0 to 5, such as -1 or 7,
// become asExternalAddress, so no invalid enum value gets into the settings.
TAddressSourceEnum sourceOf(int v) { return v >= 0 && v <= 5 ? static_cast<TAddressSourceEnum>(v) : asExternalAddress; }

// Accepts only a text that is a whole number once trimmed: " 46 " gives 46, while "46ms", an empty
// text or a number too large for int gives def.
int toIntDef(const QString& text, int def) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  return ok ? v : def;
}

QString b01(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace

// Read again at each call, so a changed application setting takes effect without a restart. The
// value is plain text; callers quote it before placing it in a configuration.
QString TarnTDefaultAdminPassword() {
  return QSettings().value(QStringLiteral("DP_TarnT/DefaultAdminPassword"), QStringLiteral("39157")).toString();
}

// Compares names without blanks and without regard to case, so "TarnT Ebony" finds an entry named
// "TarnTEbony". A type with no entry gives an empty string, on which UpdateDefaultProfile gives
// up.
QString TarnTDefaultProfileText(const QString& deviceType) {
  QString name = deviceType;
  name.remove(QLatin1Char(' '));
  for (const TTarnTDefaultText& t : kTarnTDefaultTexts)
    if (name.compare(QLatin1String(t.Name), Qt::CaseInsensitive) == 0) return QString::fromLatin1(t.Text);
  return QString();
}

// No configuration handle exists until Load asks for one. The three functions given to the key
// settings capture this and look up id_ when called, so they go on working after Load replaces the
// handle. They are valid only while this proxy lives, which holds because the proxy owns
// keySettings_.
TTarnTBaseProfileProxy::TTarnTBaseProfileProxy(IDeviceProfile* profile, IDevicePluginServant* servant)
    : TProfileProxy(profile, servant), id_(kAastraConfigNoHandle) {
  SetKDBTreeUsed(false);
  keySettings_ = std::make_unique<TTarnTKeySettings>(
      this, [this](const QString& k, const QString& v) { SetValue(k, v); },
      [this](const QString& k, const QString& d) { return GetValue(k, d); }, [this](const QString& k) { DeleteValue(k); },
      kcProfile);
}

TTarnTBaseProfileProxy::~TTarnTBaseProfileProxy() {
  // A proxy that was never loaded has no handle to give back.
  if (id_ != kAastraConfigNoHandle) ProfileConfigFree(id_);
}

// ---- text access ----

QString TTarnTBaseProfileProxy::GetValue(const QString& key, const QString& def) const {
  // An empty value is treated like an absent key and gives def. Code that must tell the two apart
  // uses ValueExists. Keys go to the library as Latin-1 and values as UTF-8.
  const QString v = QString::fromUtf8(ProfileConfigGetValue(id_, key.toLatin1().constData()));
  return v.isEmpty() ? def : v;
}

// Gives def for an absent key as well as for a value that is not a number.
int TTarnTBaseProfileProxy::GetInt(const QString& key, int def) const { return toIntDef(GetValue(key), def); }

void TTarnTBaseProfileProxy::SetValue(const QString& key, const QString& value) {
  ProfileConfigSetValue(id_, key.toLatin1().constData(), value.toUtf8().constData());
}

void TTarnTBaseProfileProxy::DeleteValue(const QString& key) {
  if (!key.isEmpty()) ProfileConfigDeleteValue(id_, key.toLatin1().constData());
}

bool TTarnTBaseProfileProxy::ValueExists(const QString& key) const {
  return ProfileConfigExists(id_, key.toLatin1().constData());
}

// The key settings delete only keys found in this list, so it has to be refreshed after the text
// is replaced or written. A stale list would leave old key records in the text.
void TTarnTBaseProfileProxy::RefreshKeyList() {
  keySettings_->SetConfigKeyList(QString::fromUtf8(ProfileConfigGetKeyList(id_)).split(QLatin1Char('\n')));
}

// Run after the settings have been written, to bring body_ in line with the library's text. Plain
// LF becomes CRLF; SetConfigBodyToDLL removed the CRs on the way in, so line ends are not doubled.
void TTarnTBaseProfileProxy::GetConfigBodyFromDLL() {
  body_ = QString::fromUtf8(ProfileConfigGetBody(id_));
  body_.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  RefreshKeyList();
}

// Hands a text to the library and records in bodyValid_ whether it was accepted. The result also
// goes to the frame as a conflict state. body_ is left alone, so a caller can keep the user's text
// when it is rejected.
bool TTarnTBaseProfileProxy::SetConfigBodyToDLL(const QString& text) {
  QString t = text;
  // CRLF must be replaced before single CRs. In the other order each CRLF would turn into two line
  // feeds and add blank lines.
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  bodyValid_ = ProfileConfigSetBody(id_, t.toUtf8().constData());
  // The key settings delete only the keys they know the text to hold.
  if (bodyValid_) RefreshKeyList();
  if (bodyValid_)
    SetConflict(clvNone, ckdLogical, QStringLiteral("Configuration is valid"));
  else
    SetConflict(clvError, ckdUserInput, QStringLiteral("Configuration is invalid."));
  return bodyValid_;
}

// The message is stored even when there is nobody to tell. The container is called when the level
// is or was other than clvNone, so repeated successes stay quiet but the first success after an
// error still clears the display.
void TTarnTBaseProfileProxy::SetConflict(TConflictLevel level, TConflictKind kind, const QString& message) {
  conflictMessage_ = level == clvNone ? QString() : message;
  if (!container_ || (oldConflictLevel_ == clvNone && level == clvNone)) return;
  oldConflictLevel_ = level;
  container_->SetConflict(level, kind, message.toUtf8().constData());
}

// Without a frame container the SIP settings fall back to the servant, so their address lookups
// still have something to ask.
void TTarnTBaseProfileProxy::SetContainer(IPluginFrameContainer* c) {
  container_ = c;
  SIPSettings.SetContainer(c ? static_cast<IDevicePluginServant*>(c) : Servant());
}

// Keeps model_ and the copy inside SIPSettings equal, then tells the listener. ReadSIP calls it
// during each read; several Save methods test model_, so a read has to come before the first
// write.
void TTarnTBaseProfileProxy::SetModel(TAastraModels m) {
  model_ = m;
  SIPSettings.Model = m;
  if (OnModelChanged) OnModelChanged(this);
}

// ---- load and save ----

void TTarnTBaseProfileProxy::Load() {
  TProfileProxy::Load();
  if (id_ != kAastraConfigNoHandle) ProfileConfigFree(id_);
  id_ = ProfileConfigReset();
  body_ = QString::fromUtf8(getCustomValue());
  // For an empty stored text of a profile that is not the default one, GetConfigFromDLL replaces
  // body_ with the model's default text.
  if (SetConfigBodyToDLL(body_)) {
    GetConfigFromDLL();
    RefreshKeyList();
  } else {
    // An invalid stored text: the code defaults are shown, the text itself stays for the
    // Advanced tab and is not overwritten until a valid one replaces it.
    const QString stored = body_;
    // Emptying the library's text makes the Read methods return their built-in defaults. Without
    // this they could pick up whatever the failed parse left behind.
    ProfileConfigSetBody(id_, "");
    GetConfigFromDLL();
    RefreshKeyList();
    body_ = stored;
    // Set again because Save tests it: while it is false, the stored text is not replaced by these
    // defaults.
    bodyValid_ = false;
  }
  SyncRedundancyConfig();
}

// When saveAsText_ is set, body_ is the source: it is parsed and read into the typed settings
// first, so that writing them back does not undo the user's edits. An invalid text ends the save
// before setCustomValue, which keeps the previously stored text.
void TTarnTBaseProfileProxy::Save() {
  TProfileProxy::Save();
  if (saveAsText_) {
    if (!SetConfigBodyToDLL(body_)) return;
    GetConfigFromDLL();
  }
  if (!bodyValid_) return;
  SetConfigToDLL();
  // Takes the text back after all settings are in it, so that the stored body and the key list
  // match what was written.
  GetConfigBodyFromDLL();
  setCustomValue(body_.toUtf8());
  SetVersion(1);
}

// Fills all typed settings from the library's text. The order matters: ReadVLAN uses the DSCP
// values that ReadAudioAndRTP has set, and the key settings are loaded last, when the model and
// the lines are known.
void TTarnTBaseProfileProxy::GetConfigFromDLL() {
  // An empty profile is first filled with the model's default text. That method calls this one
  // again, but body_ is no longer empty by then, so the call goes on to read. On success the
  // settings are already filled and nothing is left to do here.
  if (body_.isEmpty() && !IsDefault && UpdateDefaultProfile()) return;
  ReadGeneral();
  ReadRegional();
  ReadSIP();
  ReadIPAndProv();
  ReadAudioAndRTP();
  ReadVLAN();
  SIPSettings.SetContainer(Servant());
  keySettings_->LoadKeySettings();
}

// Writes into the library's text only. body_ and the stored value change later, when the caller
// fetches the text.
void TTarnTBaseProfileProxy::SetConfigToDLL() {
  SaveSIPSettings();
  SaveGeneralSettings();
  SaveRegionalSettings();
  SaveIPAndProvSettings();
  SaveAudioAndRTPSettings();
  SaveVLANSettings();
  keySettings_->SaveKeySettings();
}

QString TTarnTBaseProfileProxy::DefaultText() const { return TarnTDefaultProfileText(QString::fromLatin1(DPNameText(GetDeviceType()))); }

// Builds a profile from the model's default text, the system's addresses and the regional defaults
// for the system's location. Returns true when the resulting text or the options differ from
// before. It returns false when nothing changed, when the model has no default text, or when the
// library rejects the filled-in text.
bool TTarnTBaseProfileProxy::UpdateDefaultProfile() {
  const QString remembered = body_;
  QString text = DefaultText();
  if (text.isEmpty()) return false;
  IDevicePluginServant* s = Servant();
  // Placeholders and their values. The password is quoted here because it goes straight into the
  // text, without passing through SaveGeneralSettings.
  const struct {
    const char* name;
    QString value;
  } fills[] = {
      {"VELMIP", NumIpAddrToString(DPS_GetMainIP(s, 0))},
      {"UDPPORT", QString::number(DPS_GetUDPPort(s, 0))},
      {"VM", DPS_GetVMExtension(s, QString())},
      {"PAGE", DPS_GetPageExtension(s, QString())},
      {"DOMAIN", DPS_GetDomain(s, QString())},
      {"EXPIRE", QString::number(DPS_GetRegExpTime(s, 3600))},
      {"ADMINPASSWORD", TTarnTKeySettings::QuoteKeyValue(TarnTDefaultAdminPassword())},
  };
  // The closing percent sign is part of the searched text, so %VM% cannot match the start of a
  // longer name. Letter case is ignored.
  for (const auto& f : fills)
    text.replace(QLatin1Char('%') + QLatin1String(f.name) + QLatin1Char('%'), f.value, Qt::CaseInsensitive);
  body_ = text;
  if (!SetConfigBodyToDLL(body_)) return false;
  RegionalSettings = TRegionalSettings();
  GetDefaultRegionalSettings(DPS_GetVelmLocation(s, QString()), RegionalSettings);
  RegionalSettings.LanguageNum = 0;
  RegionalSettings.LanguageFileName.clear();
  if (!IsLanguageSupported(GetModel(), RegionalSettings.Language)) RegionalSettings.Language = alEnglish;
  // The regional values must be in the text before the next line reads it back, or that read would
  // replace them with those of the template.
  SaveRegionalSettings();
  GetConfigFromDLL();
  RefreshKeyList();
  // May add or remove the redundancy line, so the settings are written out again and the text
  // fetched afterwards.
  SyncRedundancyConfig();
  SetConfigToDLL();
  GetConfigBodyFromDLL();
  // The copy is taken just before the option is set, so that the comparison at the end notices
  // whether the option was new or had another value.
  TDPOptionList before;
  before.Assign(Options);
  Options.GetOrCreate(POT_AutoAnswerIntercomCalls, 1)->Value = 1;
  return !(Options.Equals(before) && body_ == remembered);
}

// ---- reading ----

void TTarnTBaseProfileProxy::ReadGeneral() {
  // Flags are true only for the value 1; a 2 reads as false. The two passwords are stored quoted,
  // so they are unquoted here and quoted again in SaveGeneralSettings.
  TGeneralSettings& g = GeneralSettings;
  g.LocalUserPassword = TTarnTKeySettings::UnquoteKeyValue(GetValue(lat1("user password")));
  g.LocalAdminPassword =
      TTarnTKeySettings::UnquoteKeyValue(GetValue(lat1("admin password"), TarnTDefaultAdminPassword()));
  g.DirectCallPickup = GetInt(lat1("directed call pickup"), 0) == 1;
  g.PlayRingSplash = GetInt(lat1("play a ring splash"), 0) == 1;
  g.BLFSubscriptionPeriod = GetInt(lat1("sip blf subscription period"), 3600);
  g.MissedCallsIndicatorDisabled = GetInt(lat1("missed calls indicator disabled"), 0) == 1;
  g.MuteIntercomCalls = GetInt(lat1("sip intercom mute mic"), 0) == 1;
  g.UseBasicCodecs = GetInt(lat1("sip use basic codecs"), 1);
  // Clamping keeps the cast within the enum: a stored 9 becomes 2 and a stored -1 becomes 0.
  g.Backlight = static_cast<TBacklightType>(std::clamp(GetInt(lat1("backlight mode"), 2), 0, 2));
  g.Handsfree = static_cast<THandsfreeType>(std::clamp(GetInt(lat1("audio mode"), 0), 0, 3));
  g.SIPDialPlan = GetValue(lat1("sip dial plan"), lat1("x+#|xx+**"));
}

void TTarnTBaseProfileProxy::ReadRegional() {
  TRegionalSettings& r = RegionalSettings;
  // The "language" key holds a number that points to a second key with the file name: 2 leads to
  // "language 2". Number 0 stands for English and has no file. An invalid number is treated as 0.
  r.LanguageNum = GetInt(lat1("language"), 0);
  if (!r.IsValidLanugageNum()) r.LanguageNum = 0;
  if (r.LanguageNum > 0) {
    r.LanguageFileName = GetValue(QStringLiteral("language %1").arg(r.LanguageNum));
    r.Language = LanguageFromFileName(r.LanguageFileName);
  } else {
    r.LanguageFileName.clear();
    r.Language = alEnglish;
  }
  r.Country = static_cast<TAastraCountries>(CountryIndex(GetValue(lat1("tone set")), actUS));
  r.TimeZone = TimeZoneIndex(GetValue(lat1("time zone name")), kDefaultAastraTimeZone);
  // The save side writes the enum's number, so the round trip needs atf12 to be 0 and atf24 to be
  // 1.
  r.TimeFormat = GetInt(lat1("time format"), 0) == 1 ? atf24 : atf12;
  r.DateFormat = std::clamp(GetInt(lat1("date format"), 0), 0, 7);
}

// Rebuilds the list of registration lines from the text. Pointers to earlier lines must not be
// used after this call, since the list is cleared.
void TTarnTBaseProfileProxy::ReadSIP() {
  SetModel(GetModel());
  TSIPSettings& s = SIPSettings;
  s.CFG_XMLNotifyEvent = GetInt(lat1("sip xml notify event"), 1);
  s.CFG_WhiteList = GetInt(lat1("sip whitelist"), 1);
  s.ExpansionCount = static_cast<std::uint16_t>(std::clamp(GetInt(lat1("vedavo slot count"), 0), 0, 3));
  // Remembers the number of expansion modules at load time, so that a later change can be detected
  // against it.
  s.OldExpansionCount = s.ExpansionCount;
  s.SIPTransport = GetInt(lat1("sip transport protocol"), 1) == 2 ? stTCP : stUDP;
  TRegistrationNumbers& lines = s.RegistrationNumbers;
  lines.Clear();
  lines.SIPTransport = s.SIPTransport;
  lines.Container = Servant();
  const int max = std::min<int>(GetCurrentModelInfo().Lines, 9);
  for (int n = 1; n <= max; ++n) {
    // The registrar's source key marks a line as present. Without it the line is skipped, even if
    // other keys of that line exist, so SaveSIPSettings writes this key for every line it keeps.
    if (GetValue(lineKey(kTarnTAddressKeys[adrRegistrar].Source, n)).isEmpty()) continue;
    TRegNumber* line = lines.AddRegNumber(n);
    if (Servant())
      for (TAddress& a : line->Addresses) a.Container = Servant();
    line->Expires = GetInt(lineKey("sip line%1 registration period", n), 3600);
    line->VoiceMailExt = GetValue(lineKey("sip line%1 vmail", n));
    const QString park = lineKey("sip line%1 park pickup config", n);
    // ValueExists is needed here because GetValue cannot tell an empty value from an absent key. A
    // key that is present but empty counts as a setting of its own.
    line->HasParkPickupConfig = ValueExists(park) && GetValue(park) != lat1(kTarnTParkPickupNone);
    line->ParkPickupConfig = line->HasParkPickupConfig ? GetValue(park) : QString();
    // The registrar's source is kept on the line itself and set through its own method, whereas
    // the other addresses carry their source in the address record.
    line->SetRegistrarSource(sourceOf(GetInt(lineKey(kTarnTAddressKeys[adrRegistrar].Source, n), 0)));
    if (line->RegistrarSource != asDontReg) {
      TAddress& reg = line->Addresses[adrRegistrar];
      reg.SetHost(GetValue(lineKey(kTarnTAddressKeys[adrRegistrar].Host, n)));
      reg.SetPort(GetInt(lineKey(kTarnTAddressKeys[adrRegistrar].Port, n), 0));
    }
    for (TAddressEnum a : kTarnTReadOrder) {
      TAddress& addr = line->Addresses[a];
      addr.SetAddressSource(sourceOf(GetInt(lineKey(kTarnTAddressKeys[a].Source, n), 0)));
      addr.SetHost(GetValue(lineKey(kTarnTAddressKeys[a].Host, n)));
      addr.SetPort(GetInt(lineKey(kTarnTAddressKeys[a].Port, n), 0));
    }
  }
  // Counted before the placeholder line is added, so a text without any lines is remembered as 0.
  // The placeholder gives the frame a line to show.
  oldRegNumberCount_ = lines.Count();
  if (lines.Count() == 0) lines.AddRegNumber(1);
}

void TTarnTBaseProfileProxy::ReadIPAndProv() {
  TIPAndProvSettings& p = IPAndProvSettings;
  p.EnableDHCP = GetInt(lat1("dhcp"), 1) == 1;
  p.SubnetMask = GetValue(lat1("subnet mask"), lat1("255.255.255.0"));
  p.DefaultGateway = GetValue(lat1("default gateway"), lat1("10.0.0.1"));
  p.PrimaryDNS = GetValue(lat1("dns1"));
  p.SecondaryDNS = GetValue(lat1("dns2"));
  p.NTPServer = GetValue(lat1("time server1"), NumIpAddrToString(DPS_GetMainIP(Servant(), 0)));
  // TFTP stays in force when the protocol text is empty or matches none of the four names.
  p.Protocol = dptTFTP;
  const QString protocol = GetValue(lat1("download protocol"));
  for (int i = 0; i < 4; ++i)
    if (protocol == lat1(kAastraDownloadProtocols[i])) p.Protocol = static_cast<TDownloadProtocolType>(i);
  const int source = GetInt(lat1("vedavo server source"), 0);
  // The source is checked before the cast; a number outside 0 to 2 falls back to ssVelm.
  p.ServerSource = source >= 0 && source <= 2 ? static_cast<TServerSource>(source) : ssVelm;
  // Each protocol reads only some of these fields. Clearing them first keeps values of an earlier
  // read from showing up under another protocol.
  p.Server.clear();
  p.UserName.clear();
  p.Password.clear();
  p.Path.clear();
  p.Port = 80;
  switch (p.Protocol) {
    case dptTFTP:
      p.Server = GetValue(lat1("tftp server"));
      break;
    case dptFTP:
      p.Server = GetValue(lat1("ftp server"));
      p.UserName = TTarnTKeySettings::UnquoteKeyValue(GetValue(lat1("ftp username")));
      p.Password = TTarnTKeySettings::UnquoteKeyValue(GetValue(lat1("ftp password")));
      break;
    case dptHTTP:
      p.Server = GetValue(lat1("http server"));
      p.Path = GetValue(lat1("http path"));
      p.Port = static_cast<std::uint16_t>(GetInt(lat1("http port"), 80));
      break;
    case dptHTTPS:
      p.Server = GetValue(lat1("https server"));
      p.Path = GetValue(lat1("https path"));
      p.Port = static_cast<std::uint16_t>(GetInt(lat1("https port"), 443));
      break;
  }
}

void TTarnTBaseProfileProxy::ReadAudioAndRTP() {
  TAudioAndRTPSettings& a = AudioAndRTPSettings;
  a.RFC2833 = GetInt(lat1("sip out-of-band dtmf"), 1) == 1;
  a.SRTP = GetInt(lat1("sip srtp mode"), 0) == 1;
  // The defaults are set first and also serve as the fallback text, so the list has a defined
  // content before parsing starts.
  a.Codecs = DefaultAastraCodecs();
  TextToCodecs(GetValue(lat1("sip customized codec"), CodecsToText(DefaultAastraCodecs())), a.Codecs);
  // A DSCP value has six bits. The clamp also protects ReadVLAN, which uses both numbers as
  // indexes into the priority map.
  a.RTPDSCP = std::clamp(GetInt(lat1("tos rtp"), 46), 0, 63);
  a.SIPDSCP = std::clamp(GetInt(lat1("tos sip"), 26), 0, 63);
  a.RingTone = GetInt(lat1("ring tone"), 0);
  a.AllowInteruption = GetInt(lat1("sip intercom allow barge in"), 0) == 1;
  // Remembers that the text named this option, so that saving keeps it even on a model without
  // DHSG support.
  a.DHSGOptionSpecified = !GetValue(lat1("DHSG")).isEmpty();
  a.DHSG = GetInt(lat1("DHSG"), 1) == 1;
  for (int i = 0; i < 4; ++i) {
    TCadence& c = a.Cadences[static_cast<std::size_t>(i)];
    // The four entries belong to cadences 2 to 5: index 0 reads "bellcore cadence dr2" and index 3
    // reads "bellcore cadence dr5".
    c.CadenceNum = i + 2;
    TextToCadenceRings(c.Rings, GetValue(QStringLiteral("bellcore cadence dr%1").arg(i + 2), lat1(kDefaultCadenceRings[i])));
  }
}

// Must run after ReadAudioAndRTP. The priorities for voice and signalling are looked up by DSCP,
// so with the default "tos rtp" the RTP priority comes from entry 46 of the map.
void TTarnTBaseProfileProxy::ReadVLAN() {
  TVLANSettings& v = VLANSettings;
  v.Support = GetInt(lat1("tagging enabled"), 0) == 1;
  v.VLANID = GetInt(lat1("VLAN id"), 1);
  v.PCVLANID = GetInt(lat1("VLAN id port 1"), 1);
  v.PCCoS = std::clamp(GetInt(lat1("QoS eth port 1 priority"), 0), 0, 7);
  ParsePriorityMap(GetValue(lat1("tos priority map"), lat1("(24,3)(32,4)")), v.PriorityMap);
  v.RTP = v.PriorityMap[static_cast<std::size_t>(AudioAndRTPSettings.RTPDSCP)];
  v.SIP = v.PriorityMap[static_cast<std::size_t>(AudioAndRTPSettings.SIPDSCP)];
  v.Other = std::clamp(GetInt(lat1("priority non-ip"), 5), 0, 7);
}

// ---- writing ----

void TTarnTBaseProfileProxy::SaveSIPSettings() {
  TSIPSettings& s = SIPSettings;
  SetValue(lat1("sip xml notify event"), QString::number(s.CFG_XMLNotifyEvent));
  SetValue(lat1("sip whitelist"), QString::number(s.CFG_WhiteList));
  SetValue(lat1("vedavo slot count"), QString::number(s.ExpansionCount));
  // ReadSIP takes 2 as TCP and any other value as UDP, so this addition relies on the order of the
  // transport enum.
  SetValue(lat1("sip transport protocol"), QString::number(static_cast<int>(s.SIPTransport) + 1));
  TRegistrationNumbers& lines = s.RegistrationNumbers;
  // Ten entries let the line number serve as the index; entry 0 is not used.
  std::array<bool, 10> used{};
  for (int i = 0; i < lines.Count(); ++i) {
    TRegNumber* line = lines.GetNumber(i);
    const int n = line->Number;
    if (n >= 1 && n <= 9) used[static_cast<std::size_t>(n)] = true;
    // For lines registered with the system, the voice mail number is fetched afresh at each save.
    // A value typed into the settings for such a line is replaced.
    if (line->RegistrarSource == asExternalAddress) line->VoiceMailExt = DPS_GetVMExtension(Servant(), QString());
    if (line->RegistrarSource == asDontReg) {
      DeleteValue(lineKey("sip line%1 registration period", n));
      DeleteValue(lineKey("sip line%1 vmail", n));
    } else {
      SetValue(lineKey("sip line%1 vmail", n), line->VoiceMailExt);
      SetValue(lineKey("sip line%1 registration period", n), QString::number(line->Expires));
      if (line->HasParkPickupConfig)
        SetValue(lineKey("sip line%1 park pickup config", n), line->ParkPickupConfig);
      else
        DeleteValue(lineKey("sip line%1 park pickup config", n));
    }
    for (TAddressEnum a : kTarnTWriteOrder) {
      const TAddress& addr = line->Addresses[a];
      // The registrar's source is taken from the line, matching the way ReadSIP stores it.
      const TAddressSourceEnum source = a == adrRegistrar ? line->RegistrarSource : addr.AddressSource;
      // Written for asDontReg as well. The line would otherwise lose the key by which ReadSIP
      // recognises it.
      SetValue(lineKey(kTarnTAddressKeys[a].Source, n), QString::number(source));
      if (source == asDontReg) {
        DeleteValue(lineKey(kTarnTAddressKeys[a].Host, n));
        DeleteValue(lineKey(kTarnTAddressKeys[a].Port, n));
      } else {
        SetValue(lineKey(kTarnTAddressKeys[a].Host, n), addr.Host);
        SetValue(lineKey(kTarnTAddressKeys[a].Port, n), QString::number(addr.Port));
      }
    }
  }
  for (int n = 1; n <= 9; ++n) {
    if (used[static_cast<std::size_t>(n)]) continue;
    DeleteValue(lineKey("sip line%1 registration period", n));
    DeleteValue(lineKey("sip line%1 vmail", n));
    DeleteValue(lineKey("sip line%1 park pickup config", n));
    for (const TarnTAddressKeys& k : kTarnTAddressKeys) {
      DeleteValue(lineKey(k.Source, n));
      DeleteValue(lineKey(k.Host, n));
      DeleteValue(lineKey(k.Port, n));
    }
  }
  SaveIntercomSettings();
  if (WritesContactMatching(model_)) SetValue(lat1("sip contact matching"), lat1("2"));
}

// The intercom keys make sense only when a line is registered with the system, so without one they
// are removed. The line is fixed at 1, which fits the rule in CheckRegNumbers that the system's
// registration belongs under line number 1.
void TTarnTBaseProfileProxy::SaveIntercomSettings() {
  if (SIPSettings.RegistrationNumbers.CountByType(AddressSources({asExternalAddress})) == 0) {
    DeleteValue(lat1("sip intercom type"));
    DeleteValue(lat1("sip intercom prefix code"));
    DeleteValue(lat1("sip intercom line"));
    return;
  }
  SetValue(lat1("sip intercom type"), lat1("2"));
  SetValue(lat1("sip intercom prefix code"), DPS_GetPageExtension(Servant(), QString()));
  SetValue(lat1("sip intercom line"), lat1("1"));
}

void TTarnTBaseProfileProxy::SaveGeneralSettings() {
  const TGeneralSettings& g = GeneralSettings;
  SetValue(lat1("user password"), TTarnTKeySettings::QuoteKeyValue(g.LocalUserPassword));
  SetValue(lat1("admin password"), TTarnTKeySettings::QuoteKeyValue(g.LocalAdminPassword));
  SetValue(lat1("directed call pickup"), b01(g.DirectCallPickup));
  SetValue(lat1("play a ring splash"), b01(g.PlayRingSplash));
  SetValue(lat1("sip blf subscription period"), QString::number(g.BLFSubscriptionPeriod));
  SetValue(lat1("missed calls indicator disabled"), b01(g.MissedCallsIndicatorDisabled));
  // On other models an existing key is left as it is, in contrast to the backlight key below,
  // which is deleted when the model has no such setting.
  if (IsTarnTModel(model_)) SetValue(lat1("sip intercom mute mic"), b01(g.MuteIntercomCalls));
  SetValue(lat1("sip use basic codecs"), QString::number(g.UseBasicCodecs));
  if (HasBacklightSetting(model_))
    SetValue(lat1("backlight mode"), QString::number(g.Backlight));
  else
    DeleteValue(lat1("backlight mode"));
  SetValue(lat1("audio mode"), QString::number(g.Handsfree));
  SetValue(lat1("sip dial plan"), g.SIPDialPlan);
}

// Turns the language back into the pair of keys that ReadRegional expects. English, or a custom
// language without a file name, is written as number 0 and its file entry is dropped. Any other
// language needs a valid number, and 1 is used if there is none.
void TTarnTBaseProfileProxy::SaveRegionalSettings() {
  TRegionalSettings& r = RegionalSettings;
  if (r.Language == alEnglish || (r.Language == alCustom && r.LanguageFileName.isEmpty())) {
    if (r.IsValidLanugageNum()) DeleteValue(QStringLiteral("language %1").arg(r.LanguageNum));
    SetValue(lat1("language"), lat1("0"));
  } else {
    if (!r.IsValidLanugageNum()) r.LanguageNum = 1;
    SetValue(QStringLiteral("language %1").arg(r.LanguageNum),
             r.Language == alCustom ? r.LanguageFileName : lat1(kAastraLanguageFiles[r.Language]));
    SetValue(lat1("language"), QString::number(r.LanguageNum));
  }
  SetValue(lat1("tone set"), lat1(kAastraCountryValues[std::clamp<int>(r.Country, 0, 10)]));
  // The index is limited before the table is used, since name and code are both taken from the
  // same entry and must stay a pair.
  const int tz = std::clamp(r.TimeZone, 0, kAastraTimeZoneCount - 1);
  SetValue(lat1("time zone name"), lat1(kAastraTimeZones[tz].Name));
  SetValue(lat1("time zone code"), lat1(kAastraTimeZones[tz].Abbr));
  SetValue(lat1("time format"), QString::number(r.TimeFormat));
  SetValue(lat1("date format"), QString::number(r.DateFormat));
}

void TTarnTBaseProfileProxy::SaveIPAndProvSettings() {
  const TIPAndProvSettings& p = IPAndProvSettings;
  SetValue(lat1("dhcp"), b01(p.EnableDHCP));
  // With DHCP on, the fixed network values are removed from the text. If DHCP is switched off
  // after a reload, the defaults of ReadIPAndProv show up instead of the old values.
  if (p.EnableDHCP) {
    DeleteValue(lat1("subnet mask"));
    DeleteValue(lat1("default gateway"));
  } else {
    SetValue(lat1("subnet mask"), p.SubnetMask);
    SetValue(lat1("default gateway"), p.DefaultGateway);
  }
  SetValue(lat1("dns1"), p.PrimaryDNS);
  SetValue(lat1("dns2"), p.SecondaryDNS);
  SetValue(lat1("time server disabled"), lat1("0"));
  SetValue(lat1("time server1"), p.NTPServer);
  SetValue(lat1("download protocol"), lat1(kAastraDownloadProtocols[p.Protocol]));
  SetValue(lat1("vedavo server source"), QString::number(p.ServerSource));
  QString d = DPS_GetConfigDir(Servant());
  // A directory "abc" becomes "/abc/". An empty one stays empty, so no lone slash is written.
  if (!d.isEmpty()) d = QLatin1Char('/') + d + QLatin1Char('/');
  QString server, path, port;
  // Works out server, path and port before the protocol is looked at. With ssDHCP all three stay
  // empty, and empty values are written.
  switch (p.ServerSource) {
    case ssVelm:
      server = p.Server.isEmpty() ? NumIpAddrToString(DPS_GetMainIP(Servant(), 0)) : p.Server;
      path = d;
      port = lat1("8080");
      break;
    case ssFixed:
      server = p.Server;
      path = p.Path;
      port = QString::number(p.Port);
      break;
    case ssDHCP:
      break;
  }
  // Over HTTP and HTTPS the system's files lie below "tftpphone", so directory "abc" gives
  // "tftpphone/abc/". This must follow the switch above, which sets the path.
  if ((p.Protocol == dptHTTP || p.Protocol == dptHTTPS) && p.ServerSource == ssVelm) path = lat1("tftpphone") + path;
  // Only the keys of the chosen protocol are written. Those of the other protocols stay in the
  // text, and ReadIPAndProv ignores them as long as the protocol does not change.
  switch (p.Protocol) {
    case dptTFTP:
      SetValue(lat1("tftp server"), server);
      SetValue(lat1("tftp path"), path);
      break;
    case dptFTP:
      SetValue(lat1("ftp server"), server);
      SetValue(lat1("ftp path"), path);
      SetValue(lat1("ftp username"), TTarnTKeySettings::QuoteKeyValue(p.UserName));
      SetValue(lat1("ftp password"), TTarnTKeySettings::QuoteKeyValue(p.Password));
      break;
    case dptHTTP:
      SetValue(lat1("http server"), server);
      SetValue(lat1("http path"), path);
      SetValue(lat1("http port"), port);
      break;
    case dptHTTPS:
      SetValue(lat1("https server"), server);
      SetValue(lat1("https path"), path);
      SetValue(lat1("https port"), port);
      break;
  }
}

void TTarnTBaseProfileProxy::SaveAudioAndRTPSettings() {
  const TAudioAndRTPSettings& a = AudioAndRTPSettings;
  SetValue(lat1("sip out-of-band dtmf"), b01(a.RFC2833));
  SetValue(lat1("sip srtp mode"), b01(a.SRTP));
  SetValue(lat1("sip customized codec"), CodecsToText(a.Codecs));
  SetValue(lat1("tos rtp"), QString::number(a.RTPDSCP));
  // RTCP has no setting of its own and follows the RTP value.
  SetValue(lat1("tos rtcp"), QString::number(a.RTPDSCP));
  SetValue(lat1("tos sip"), QString::number(a.SIPDSCP));
  SetValue(lat1("ring tone"), QString::number(a.RingTone));
  SetValue(lat1("sip intercom allow barge in"), b01(a.AllowInteruption));
  // Also written when the loaded text had the key, so that an entry made by hand survives on
  // models without DHSG support.
  if (SupportsDHSG(model_) || a.DHSGOptionSpecified) SetValue(lat1("DHSG"), b01(a.DHSG));
  for (const TCadence& c : a.Cadences) {
    QStringList rings;
    // Zero marks an unused place and is left out, so 1500, 500, 0 becomes "1500,500".
    for (int r : c.Rings)
      if (r != 0) rings << QString::number(r);
    SetValue(QStringLiteral("bellcore cadence dr%1").arg(c.CadenceNum), rings.join(QLatin1Char(',')));
  }
  SetValue(lat1("priority alert enabled"), lat1("1"));
  TDPOptionList& o = Options;
  const TDPOptionValue* display = o.FindByTag(POT_displayToFrom);
  // An option that is not in the list counts as on here, and as off for silence suppression below.
  SetValue(lat1("show call destination name"), b01(display ? display->Value != 0 : true));
  const TDPOptionValue* silence = o.FindByTag(POT_SilenceSuppression);
  SetValue(lat1("sip silence suppression"), b01(silence ? silence->Value != 0 : false));
}

void TTarnTBaseProfileProxy::SaveVLANSettings() {
  const TVLANSettings& v = VLANSettings;
  SetValue(lat1("tagging enabled"), b01(v.Support));
  // With tagging off, the other VLAN keys keep the values they have in the text.
  if (!v.Support) return;
  SetValue(lat1("VLAN id"), QString::number(v.VLANID));
  SetValue(lat1("VLAN id port 1"), QString::number(v.PCVLANID));
  SetValue(lat1("QoS eth port 1 priority"), QString::number(v.PCCoS));
  const TAudioAndRTPSettings& a = AudioAndRTPSettings;
  // The map is rebuilt from these two priorities alone; other entries of a loaded map are not
  // carried over. With DSCP 46 and 26 it gets two entries. With equal DSCP values it gets one,
  // holding the RTP priority, which is why CheckVLAN rejects different priorities in that case.
  QString map = PriorityMapEntry(a.RTPDSCP, v.RTP);
  if (a.RTPDSCP != a.SIPDSCP) map += PriorityMapEntry(a.SIPDSCP, v.SIP);
  SetValue(lat1("tos priority map"), map);
  SetValue(lat1("priority non-ip"), QString::number(v.Other));
}

// ---- fixed values, defaults ----

void TTarnTBaseProfileProxy::FillHardcode() {
  // The base class goes first, so that the values below replace its own.
  TProfileProxy::FillHardcode();
  Codecs = 7;
  NumberOfLines = DynNumberOfLines();
  HasAnalogLine = false;
  SupportsConferences = false;
  SendsSIPRegister = true;
  UnsolicitedMWI = true;
  SupportsAssertedIdentity = true;
  DisplayType = devdtAlphanum;
  SupportsPage = false;
  SupportsIM = false;
  PrefixExtCalls = false;
  SupportsSIPBasedUpdate = true;
}

void TTarnTBaseProfileProxy::FillDefaults() {
  TProfileProxy::FillDefaults();
  SyslogIfNotRegistered = false;
  AllowLocationSpecOnPhone = false;
  SyncRedundancyConfig();
}

void TTarnTBaseProfileProxy::UpdateNumberOfLines() {
  if (NumberOfLines != DynNumberOfLines()) NumberOfLines = DynNumberOfLines();
  // The listener is called even if the number did not change.
  if (OnUpdateNumberOfLines) OnUpdateNumberOfLines(this);
}

// Returns the line number of the first line registered with the system, not its place in the list,
// or -1 if there is none.
int TTarnTBaseProfileProxy::GetHomeRegNumber() const {
  const TRegistrationNumbers& l = SIPSettings.RegistrationNumbers;
  for (int i = 0; i < l.Count(); ++i)
    if (l.GetNumber(i)->RegistrarSource == asExternalAddress) return l.GetNumber(i)->Number;
  return -1;
}

// Expects a place in the list, counted from 0, and not a line number. An index outside the list
// gives false.
bool TTarnTBaseProfileProxy::IsProvisionigAddressVelm(int lineIndex) const {
  const TRegistrationNumbers& l = SIPSettings.RegistrationNumbers;
  if (lineIndex < 0 || lineIndex >= l.Count()) return false;
  const TRegNumber* n = l.GetNumber(lineIndex);
  return n->Number == 1 || n->RegistrarSource == asExternalAddress;
}

bool TTarnTBaseProfileProxy::IsKeysSupported() const {
  const TAastraModelInfo& m = GetCurrentModelInfo();
  return m.SoftKeys > 0 || m.TopSoftKeys > 0 || m.PrgKeys > 0 || m.FeatureKeys > 0;
}

// A second line is required because the redundancy registration takes a line of its own beside the
// normal one.
bool TTarnTBaseProfileProxy::CanConfigureRedundancy() {
  return DPS_VelmnetworkExists(Servant()) && GetCurrentModelInfo().Lines > 1;
}

// Makes the list contain a redundancy line exactly when a failover address is set and the model
// allows it. An existing line is found by its source and updated in place, so repeated calls do
// not add more lines.
void TTarnTBaseProfileProxy::SyncRedundancyConfig() {
  const bool wanted = !FailoverSIPIP.isEmpty() && CanConfigureRedundancy();
  TRegistrationNumbers& l = SIPSettings.RegistrationNumbers;
  TRegNumber* line = nullptr;
  for (int i = 0; i < l.Count() && !line; ++i)
    if (l.GetNumber(i)->RegistrarSource == asRedundancy) line = l.GetNumber(i);
  if (!wanted) {
    if (line) l.DeleteRegNumber(line);
    return;
  }
  if (!line) {
    if (l.Count() < GetCurrentModelInfo().Lines)
      line = l.AddRegNumber(-1);
    else if (l.Count() > 0)
      line = l.GetNumber(l.Count() - 1);
    else
      return;
  }
  line->SetRegistrarSource(asRedundancy);
  line->VoiceMailExt = QStringLiteral("voice.mail");
  line->Expires = 3600;
  // The two backup addresses are not touched and keep what they had.
  for (TAddressEnum a : {adrRegistrar, adrProxy, adrOutboundProxy}) {
    TAddress& addr = line->Addresses[a];
    addr.AddressSource = asRedundancy;
    addr.Host = FailoverSIPIP;
    addr.Port = FailoverSIPPort;
  }
}

TTarnTBaseProfileProxy& TTarnTBaseProfileProxyHelper::Profile() const {
  // The cast is unchecked, so this helper may only be attached to proxies derived from
  // TTarnTBaseProfileProxy.
  return *static_cast<TTarnTBaseProfileProxy*>(Proxy());
}

// Tests the line count against the model's limit, with one more counted when a line is about to be
// inserted. With a limit of 9 and nine lines, a plain check passes but an insertion fails. A
// failed insertion throws EAastra to stop the action, whereas a failed check records an error and
// returns false.
bool TTarnTBaseProfileProxyHelper::ValidateRNSCount(bool insertMode) {
  const TTarnTBaseProfileProxy& p = Profile();
  const TAastraModelInfo& m = p.GetCurrentModelInfo();
  if (m.Lines >= p.GetRegNumberCount() + (insertMode ? 1 : 0)) return true;
  QString part;
  if (m.Slots > 0)
    part = QStringLiteral(" with %1 expension modules")
               .arg(p.SIPSettings.ExpansionCount == 0 ? QStringLiteral("no") : QString::number(p.SIPSettings.ExpansionCount));
  const QString message = QLatin1Char('"') + QLatin1String(m.Name) + QStringLiteral("\" ") +
                          QStringLiteral("phone%1 can not have more than %2 registration numbers").arg(part).arg(m.Lines);
  if (insertMode) throw EAastra(message);
  SetError(message, dclError);
  return false;
}

// ---- checks ----

void TTarnTBaseProfileProxy::CheckErrors() {
  TProfileProxy::CheckErrors();
  if (!bodyValid_) SetError(QStringLiteral("Configuration is invalid."), dclError);
  // The handler runs before the helper's checks, so changes it makes to the settings are included
  // in them.
  if (OnBeforeCheck) OnBeforeCheck(this);
  TTarnTBaseProfileProxyHelper* h = Helper();
  h->CheckGeneral();
  h->CheckRegNumbers();
  h->CheckIPAndProv();
  h->CheckAudioAndRTP();
  h->CheckVLAN();
  h->CheckFailover();
}

void TTarnTBaseProfileProxyHelper::CheckGeneral() {
  if (Profile().GeneralSettings.LocalAdminPassword.isEmpty())
    SetError(QStringLiteral("Please specify a Local Administrator Password"), dclError);
}

void TTarnTBaseProfileProxyHelper::CheckRegNumbers() {
  // Too many lines has already been reported at this point, so the other line checks are skipped.
  // The chain below reports only the first problem it finds.
  if (!ValidateRNSCount(false)) return;
  const TTarnTBaseProfileProxy& p = Profile();
  const TRegistrationNumbers& l = p.SIPSettings.RegistrationNumbers;
  if (l.Count() == 0) {
    SetError(QStringLiteral("Profile must have at least 1 line number"), dclError);
  } else if (!l.IsVelmAddrFirst()) {
    SetError(QStringLiteral("Registration details for Vedavo Velm must be configured under line number 1"), dclError);
  } else if (const int dup = l.GetFirstDuplicateNumber(); dup != -1) {
    SetError(QStringLiteral("Duplicate Line Number: %1").arg(dup), dclError);
  } else if (const int n = l.GetOutOfBoundsNumber(p.GetCurrentModelInfo().Lines); n != 0) {
    SetError(QStringLiteral("Line Number %1 cannot be greater than Total Number of Lines (%2)")
                 .arg(n)
                 .arg(p.GetCurrentModelInfo().Lines),
             dclError);
  }
}

void TTarnTBaseProfileProxyHelper::CheckIPAndProv() {
  const TIPAndProvSettings& p = Profile().IPAndProvSettings;
  // The gateway is tested only when DHCP is off, as it is not written otherwise. Empty addresses
  // are accepted; only a filled field must be a valid IP.
  if (!p.EnableDHCP && !p.DefaultGateway.isEmpty() && !IsValidIP(p.DefaultGateway))
    SetError(QStringLiteral("Invalid Default Gateway IP address"), dclError);
  if (!p.PrimaryDNS.isEmpty() && !IsValidIP(p.PrimaryDNS))
    SetError(QStringLiteral("Invalid Primary DNS IP address"), dclError);
  if (!p.SecondaryDNS.isEmpty() && !IsValidIP(p.SecondaryDNS))
    SetError(QStringLiteral("Invalid Secondary DNS IP address"), dclError);
  if (p.ServerSource == ssFixed && p.Server.isEmpty())
    SetError(QStringLiteral("Please specify a Provisioning Server Address"), dclError);
}

void TTarnTBaseProfileProxyHelper::CheckVLAN() {
  const TVLANSettings& v = Profile().VLANSettings;
  const TAudioAndRTPSettings& a = Profile().AudioAndRTPSettings;
  // If both DSCP values are 46 but the priorities are 5 and 3, the map could hold just one of
  // them, so this is an error. Without tagging the map is not written and the clash does not
  // matter.
  if (v.Support && a.RTPDSCP == a.SIPDSCP && v.RTP != v.SIP)
    SetError(QStringLiteral("Value %1 is mapped to both priorities %2 and %3").arg(a.RTPDSCP).arg(v.RTP).arg(v.SIP),
             dclError);
}

void TTarnTBaseProfileProxyHelper::CheckFailover() {
  if (Profile().FailoverNodeId == -1) SetError(QStringLiteral("Please specify Failover Velmnode"), dclError);
}

// ---- system changes ----

bool TTarnTBaseProfileProxy::VelmConfigUpdated(IDevicePluginServant*, const TVelmConfigChangeList* changes) {
  // Done before the null test, so the cached addresses are dropped even when no list of changes is
  // given.
  TTarnTSystemCache::ClearIPList();
  if (!changes) return false;
  bool changed = false;
  TRegistrationNumbers& lines = SIPSettings.RegistrationNumbers;
  if (const TVelmConfigChangedValue* vm = changes->GetItemByParameter(velmcpVM)) {
    for (int i = 0; i < lines.Count(); ++i) {
      TRegNumber* l = lines.GetNumber(i);
      if (l->RegistrarSource != asExternalAddress || l->VoiceMailExt == vm->NewValue) continue;
      // The programmed keys must be updated first, because the old extension is needed to find
      // them and the next statement overwrites it.
      keySettings_->UpdateKeys(stVM, l->VoiceMailExt, l->Number, vm->NewValue);
      l->VoiceMailExt = vm->NewValue;
      changed = true;
    }
  }
  if (const TVelmConfigChangedValue* ip = changes->GetItemByParameter(velmcpIP)) {
    for (int i = 0; i < lines.Count(); ++i)
      for (TAddress& a : lines.GetNumber(i)->Addresses)
        if (a.Host == ip->OldValue) {
          a.Host = ip->NewValue;
          changed = true;
        }
    if (IPAndProvSettings.NTPServer == ip->OldValue) {
      IPAndProvSettings.NTPServer = ip->NewValue;
      changed = true;
    }
    // With ssVelm the server takes the new address even if it held another value; with other
    // sources it changes only if it was the old address.
    if (IPAndProvSettings.ServerSource == ssVelm || IPAndProvSettings.Server == ip->OldValue) {
      IPAndProvSettings.Server = ip->NewValue;
      changed = true;
    }
    if (const TVelmConfigChangedValue* pmap = changes->GetItemByParameter(velmcpPMapIP)) {
      for (int i = 0; i < lines.Count(); ++i)
        for (TAddress& a : lines.GetNumber(i)->Addresses)
          if (a.AddressSource == asExternalAddress && a.Host == pmap->OldValue) {
            a.Host = pmap->NewValue;
            changed = true;
          }
      TTarnTSystemCache::ClearIPList();
    }
  }
  if (const TVelmConfigChangedValue* port = changes->GetItemByParameter(velmcpPMapSIPPort)) {
    // The change record carries the host as a number in Data. A port is replaced only if both this
    // host and the old port match, so other servers that happen to use the same port are left
    // alone.
    const QString host = NumIpAddrToString(port->Data);
    for (int i = 0; i < lines.Count(); ++i)
      for (TAddress& a : lines.GetNumber(i)->Addresses)
        if (a.AddressSource == asExternalAddress && a.Host == host && QString::number(a.Port) == port->OldValue) {
          a.Port = port->NewValue.toInt();
          changed = true;
        }
  }
  if (const TVelmConfigChangedValue* node = changes->GetItemByParameter(velmcpRedundantNode);
      node && FailoverNodeId == 0) {
    QString ip;
    std::int32_t port = 0;
    if (SplitIPandPort(node->NewValue, ip, port) && (ip != FailoverSIPIP || port != FailoverSIPPort)) {
      FailoverSIPIP = ip;
      FailoverSIPPort = port;
      // Carries the new address over to the redundancy line, which may be created by this call.
      SyncRedundancyConfig();
      changed = true;
    }
  }
  // No field is changed here. The page extension is fetched in SaveIntercomSettings, so reporting
  // a change is what matters.
  if (changes->GetItemByParameter(velmcpPageServer)) changed = true;
  return changed;
}

bool TTarnTBaseProfileProxy::IsConfigParamterInUse(IDevicePluginServant*, TVelmConfigParameter parameter,
                                                   const QByteArray& value, std::uint32_t) {
  // Only the mapped IP address is tracked; for other parameters the answer is false.
  if (parameter != velmcpPMapIP) return false;
  const QString v = QString::fromUtf8(value);
  const TRegistrationNumbers& lines = SIPSettings.RegistrationNumbers;
  for (int i = 0; i < lines.Count(); ++i)
    for (const TAddress& a : lines.GetNumber(i)->Addresses)
      if (a.AddressSource == asExternalAddress && a.Host == v) return true;
  return false;
}

QString TTarnTBaseProfileProxy::GetProvisioingUrl() const {
  const TIPAndProvSettings& p = IPAndProvSettings;
  // In this case the address comes from the DHCP server and is not known here, so there is nothing
  // to show.
  if (p.Protocol == dptTFTP && p.ServerSource == ssDHCP) return QString();
  QString d = DPS_GetConfigDir(Servant());
  if (!d.isEmpty()) d += QLatin1Char('/');
  // Indexed by protocol, so the order must match TDownloadProtocolType.
  static const char* const schemes[4] = {"tftp", "ftp", "http", "https"};
  const QString scheme = lat1(schemes[p.Protocol]) + QStringLiteral("://");
  const TDPStringList& ips = TTarnTSystemCache::IPList(Servant());
  const QString firstIP = ips.Strings.isEmpty() ? QString() : ips.Strings.first();
  const bool http = p.Protocol == dptHTTP || p.Protocol == dptHTTPS;
  const QString tail = QStringLiteral("%1%2/%3").arg(p.Server, http ? QStringLiteral(":%1").arg(p.Port) : QString(), p.Path);
  switch (p.Protocol) {
    case dptTFTP:
      if (p.ServerSource == ssVelm) return scheme + firstIP + QLatin1Char('/') + d;
      return scheme + p.Server + QLatin1Char('/') + p.Path + d;
    case dptFTP:
      // The password never shows in the preview.
      return scheme + (p.UserName.isEmpty() ? QString() : p.UserName + QLatin1Char('@')) + tail;
    case dptHTTP:
    case dptHTTPS:
      if (p.ServerSource == ssVelm)
        return QStringLiteral("%1%2:%3/%4").arg(scheme, firstIP, QStringLiteral("8080"), QString()) +
               QStringLiteral("tftpphone") + QLatin1Char('/') + d;
      return scheme + tail;
  }
  return QString();
}
