/*
 * Moves the settings of phone profiles and devices between settings objects and stores addressed
 * by the row numbers of a key table. The load and save sequences are written once; they turn a row
 * into a key and end in ReadValue, WriteValue and DeleteValue, which the XML and settings-tree
 * classes supply. Reading from an XML store also removes the key, so what a legacy load leaves
 * behind becomes the custom block. CreateFiles runs the save sequence into XML documents and pairs
 * each generated text with its custom text. The tree classes hold their root pointer only while a
 * load or save runs.
 */
#include "PolycomConfig.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "DPUtils.h"
#include "KDBDataTree.h"

namespace polycom_config {

// Surrounding blanks are accepted, but the rest must be one whole number: " 12 " gives 12, while
// "12x", an empty text or a number too large for int gives def.
int ToInt(const QString& text, int def) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  return ok ? v : def;
}

QString Dotted(std::uint32_t ip) {
  return QStringLiteral("%1.%2.%3.%4").arg(ip >> 24).arg((ip >> 16) & 0xFF).arg((ip >> 8) & 0xFF).arg(ip & 0xFF);
}

bool ValidIPv4(const QString& text) {
  const QStringList parts = text.split(QLatin1Char('.'));
  if (parts.size() != 4) return false;
  for (const QString& p : parts) {
    bool ok = false;
    const int v = p.toInt(&ok);
    // An empty part, as in "10..0.1", already fails toInt, and the length limit turns down
    // zero-padded parts such as "0001".
    if (!ok || v < 0 || v > 255 || p.isEmpty() || p.size() > 3) return false;
  }
  return true;
}

QString Num(int n) { return QString::number(n); }

}  // namespace polycom_config

using polycom_config::Num;
using polycom_config::ToInt;

// ---- servant ----

std::int32_t DPS_GetUDPPort2(IDevicePluginServant* s, std::int32_t def) { return DPS_GetSecondUDPPort(s, def); }
std::int32_t DPS_GetRTPPayload(IDevicePluginServant* s, std::int32_t def) { return DPS_GetDTMFPayloadType(s, def); }
std::int32_t DPS_GetProfileDeviceCount(IDevicePluginServant* s, IDeviceProfile* profile) {
  return DPS_GetProfileDevicesCount(s, profile, 0);
}

// Text that is blank or does not parse is replaced by the empty block in the result only; the
// caller's setting keeps its text, so the user can still correct it.
QString PolycomCustomFileText(const QString& root, const QString& custom) {
  if (custom.trimmed().isEmpty() || custom == PolycomEmptyCustomBlock(root)) return PolycomEmptyCustomBlock(root);
  TPolycomXml x(custom);
  if (!x.IsXmlValid()) return PolycomEmptyCustomBlock(root);
  return x.Body();
}

TPolycomFile* TPolycomFileCollection::GetFirstCustom() {
  for (TPolycomFile& f : files_)
    if (!f.Auto) return &f;
  return nullptr;
}

QString PolycomProfileFileName(std::int64_t id, const QString& root, bool isAuto) {
  // For id 12, root "sip" and isAuto this gives "POLYCOM_CFG/12.profile.sip.auto.cfg".
  return QStringLiteral("POLYCOM_CFG/%1.profile.%2.%3.cfg").arg(id).arg(root, isAuto ? QStringLiteral("auto") : QStringLiteral("custom"));
}

QString PolycomDeviceFileName(std::int64_t id, const QString& root, bool isAuto) {
  return QStringLiteral("POLYCOM_CFG/%1.device.%2.%3.cfg").arg(id).arg(root, isAuto ? QStringLiteral("auto") : QStringLiteral("custom"));
}

QString PolycomMasterFileName(const unsigned char mac[6]) {
  QString out;
  // Padding each byte to two digits keeps the name at twelve hex digits: 0x0A becomes "0a", not
  // "a".
  for (int i = 0; i < 6; ++i) out += QStringLiteral("%1").arg(mac[i], 2, 16, QLatin1Char('0'));
  return out.toLower() + QStringLiteral(".cfg");
}

// ---- keyed operations ----

QString TPolycomConfigAbstract::GetValueFmt(int index, const QStringList& args, const QString& def) {
  // An empty key means that the row has no place in this store's format. Reads then give the
  // default, and writes and deletes do nothing, so the shared sequences can name a row without
  // asking for the version first.
  const QString key = GetKey(index);
  if (key.isEmpty()) return def;
  return ReadValue(PolyKeyFormat(key, args), def);
}

void TPolycomConfigAbstract::SetValueFmt(int index, const QString& value, const QStringList& args) {
  const QString key = GetKey(index);
  if (key.isEmpty()) return;
  WriteValue(PolyKeyFormat(key, args), value);
}

void TPolycomConfigAbstract::DeleteValueFmt(int index, const QStringList& args) {
  const QString key = GetKey(index);
  if (!key.isEmpty()) DeleteValue(PolyKeyFormat(key, args));
}

// ---- profile: load ----

int TPolycomProfileConfig::SystemSIPPort(TPolySIPTransportType t) const {
  switch (t) {
    case psipTCP: return DPS_GetTCPPort(servant_, 0);
    case psipTLS: return DPS_GetTLSPort(servant_, 0);
    default: return DPS_GetUDPPort(servant_, 0);
  }
}

QString TPolycomProfileConfig::SystemMainIP() const { return polycom_config::Dotted(DPS_GetMainIP(servant_, 0)); }

// Compares with the names that TransportName writes, so the two stay each other's inverse. An
// empty or unknown name falls back to UDP.
int TPolycomProfileConfig::TransportFromName(const QString& name) const {
  for (int t = psipUDP; t <= psipTLS; ++t)
    if (TransportName(static_cast<TPolySIPTransportType>(t)) == name) return t;
  return psipUDP;
}

void TPolycomProfileConfig::LoadSettings() {
  TPolycomProfileSettings& s = *settings_;
  // The model has to be set first: the default application name, the language check and the
  // visibility of codecs in the steps below all depend on it.
  s.Model = ModelFromName(GetValue(0), 0);
  // Only the two known formats exist: a stored number outside them takes the nearer one.
  s.Version = static_cast<TPolycomSoftwareVersion>(std::clamp(ToInt(GetValue(1), 0), 0, 1));
  s.SipAppFileName = GetValue(2, s.ModelInfo().GetDefaultSipAppName());
  s.ExpansionSlots = ToInt(GetValue(4), 0);
  LoadRegistrationNumbers();
  LoadRegional();
  LoadPhoneSettings();
  LoadAudio();
  LoadNetwork();
}

void TPolycomProfileConfig::LoadRegional() {
  TPolycomProfileSettings& s = *settings_;
  s.Language = GetValue(10, QString::fromLatin1(kPolyDefaultLanguage));
  const int n = PolyLanguageNumber(s.Language);
  // A language that is unknown, or that this model lacks, is replaced by the default one.
  if (n == 0 || !LanguageSupported(s.Model, n)) s.Language = QString::fromLatin1(kPolyDefaultLanguage);
  s.DateFormat.clear();
  s.TimeFormat.clear();
  s.DayAndMonthFormat.clear();
  // The three lists get one entry per language, with language i at index i - 1, which is where
  // SaveSettings looks it up. A stored value other than 0 or 1 takes the fallback: 0 for the time
  // format, 1 for the day and month format.
  for (int i = 1; i <= kPolyLanguageCount; ++i) {
    s.DateFormat << GetValueFmt(14, {Num(i)}, QStringLiteral("D,Md"));
    const int t = ToInt(GetValueFmt(13, {Num(i)}), 0);
    s.TimeFormat << (t == 0 || t == 1 ? t : 0);
    const int d = ToInt(GetValueFmt(15, {Num(i)}), 1);
    s.DayAndMonthFormat << (d == 0 || d == 1 ? d : 1);
  }
}

void TPolycomProfileConfig::LoadRegistrationNumbers() {
  TPolycomProfileSettings& s = *settings_;
  s.RegistrationNumbers.Clear();
  const int max = s.MaxLineNumber();
  for (int n = 1; n <= max; ++n) {
    const QString source = GetValueFmt(5, {Num(n)});
    // The first number without a stored source ends the list. With sources for 1, 2 and 4, only 1
    // and 2 are loaded, and the keys of 4 are not read at all.
    if (source.isEmpty()) break;
    TRegNumber* r = s.RegistrationNumbers.AddRegNumber();
    r->Number = n;
    r->Expires = ToInt(GetValueFmt(66, {Num(n)}), 3600);
    const int src = ToInt(source, 0);
    r->RegistrarSource = static_cast<TPolyRegistrarSourceEnum>(src >= 0 && src <= 5 ? src : 0);
    r->OldRegistrarSource = r->RegistrarSource;
    // The transport is read before the ports, because a missing port defaults to the system port
    // of that transport.
    r->SIPTransport = static_cast<TPolySIPTransportType>(TransportFromName(GetValueFmt(67, {Num(n)})));
    // Read for every source, even those that ignore it, so an XML store drops the key in any case.
    const QString address = GetValueFmt(64, {Num(n)});
    switch (r->RegistrarSource) {
      case plrsSpecifiedAddress:
      case plrsDomain:
      case plrsRedundancy:
        r->Port = ToInt(GetValueFmt(65, {Num(n)}), SystemSIPPort(r->SIPTransport));
        r->Address = address;
        break;
      case plrsDNS:
        r->Hostname = address;
        break;
      default:
        break;
    }
    r->VoiceMailExt = GetValueFmt(62, {Num(n)});
    // The stored extension has just been read, and so removed from an XML store, but an external
    // address uses this fixed name instead.
    if (r->RegistrarSource == plrsExternalAddress) r->VoiceMailExt = QStringLiteral("voice.mail");
    r->VoiceMailMode = GetValueFmt(63, {Num(n)}, QStringLiteral("contact"));
    const int proxy = ToInt(GetValueFmt(6, {Num(n)}), 0);
    r->OutboundProxy.Source = static_cast<TOutboundProxySourceEnum>(proxy >= 0 && proxy <= 3 ? proxy : 0);
    r->OutboundProxy.Address = GetValueFmt(71, {Num(n)});
    // A proxy found by DNS has no port of its own: it is held as 0 and row 72 is not read.
    if (r->OutboundProxy.Source != obpsDNS)
      r->OutboundProxy.Port = ToInt(GetValueFmt(72, {Num(n)}), SystemSIPPort(r->SIPTransport));
    else
      r->OutboundProxy.Port = 0;
  }
  // The list does not stay empty after a load. The single entry made here also gives a device one
  // line, since LoadLines takes its count from this list.
  if (s.RegistrationNumbers.Count() == 0) {
    TRegNumber* r = s.RegistrationNumbers.AddRegNumber();
    r->Number = 1;
    r->RegistrarSource = r->OldRegistrarSource = plrsExternalAddress;
    r->Expires = DPS_GetRegExpTime(servant_, 3600);
  }
}

void TPolycomProfileConfig::LoadPhoneSettings() {
  TPolycomProfileSettings& s = *settings_;
  s.LocalUserPassword = GetValue(16);
  s.LocalAdminPassword = GetValue(18);
  // Only the exact text "1" switches these flags on. A missing key counts as "1", so they are on
  // by default.
  s.WelcomSound = GetValue(20, QStringLiteral("1")) == QLatin1String("1");
  s.OneTouchVoiceMail = GetValue(21, QStringLiteral("1")) == QLatin1String("1");
  s.EnableCallPark = GetValue(25, QStringLiteral("1")) == QLatin1String("1");
  s.AutoAnswerIntercom = GetValue(38, QStringLiteral("1")) == QLatin1String("1");
  s.HeaderWarningEnable = GetValue(23, QStringLiteral("1")) == QLatin1String("1");
  s.ImpossibleMatchHandling = ToInt(GetValue(22), 2);
}

void TPolycomProfileConfig::LoadAudio() {
  TPolycomProfileSettings& s = *settings_;
  // Row 26 holds the opposite of Inband: "0" means in-band tones, and a missing key counts as 1,
  // meaning RFC 2833.
  s.Inband = ToInt(GetValue(26), 1) == 0;
  s.SRTP = ToInt(GetValue(28), 0) == 1;
  s.RFC2833 = !s.Inband;
  // With in-band tones row 27 is not read and the payload is held at 101. Otherwise the stored
  // payload wins over the one the servant supplies, and 101 is its last resort.
  s.RFC2833Payload = s.Inband ? 101 : ToInt(GetValue(27), DPS_GetRTPPayload(servant_, 101));
  LoadCodecs();
  s.RTPDSCP = DscpFromText(GetValue(32));
  s.SIPDSCP = DscpFromText(GetValue(31));
  s.RTPStartingPort = ToInt(GetValue(33), 2222);
  s.HoldReminder = GetValue(34, QStringLiteral("0")) == QLatin1String("1");
  // A negative period loads as its magnitude, so "-60" gives 60. The result is then held in 16
  // bits.
  s.HoldReminderPeriod = static_cast<std::uint16_t>(std::abs(ToInt(GetValue(35), 60)));
  s.HoldReminderStartDelay = static_cast<std::uint16_t>(std::abs(ToInt(GetValue(36), 1)));
  s.SilenceSuppression = GetValue(37, QStringLiteral("0")) == QLatin1String("1");
}

void TPolycomProfileConfig::ResetCodecs() {
  TPolycomVoiceCodecs& c = settings_->VoiceCodes;
  c.Clear();
  for (int t = 0; t < kPolyCodecCount; ++t) {
    TPolycomVoiceCodec* codec = c.Add(static_cast<TVoiceCodecType>(t));
    codec->MinJit = 40;
    codec->MaxJit = 160;
    codec->Payload = 20;
    if (CodecSupported(settings_->Model, codec->CodecType)) codec->SetVisible(true);
    // Visible codecs are numbered from 1 in type order. A hidden one is set back to 0 on the next
    // line and uses up no number: visible, hidden, visible gives 1, 0, 2.
    codec->Priority = c.GetHighestPriority() + 1;
    if (!codec->Visible) codec->Priority = 0;
    // Chosen by the key suffix rather than by the model, so it holds for whichever models share
    // ".IP_4000".
    if (codec->CodecType == vcG729AB && QLatin1String(settings_->ModelInfo().PostfixPrefKey) == QLatin1String(".IP_4000"))
      codec->SetDisabled(true);
  }
}

void TPolycomProfileConfig::LoadCodecs() {
  // The full default list has to exist before the loop, which only overwrites the values of
  // entries already there.
  ResetCodecs();
  TPolycomVoiceCodecs& c = settings_->VoiceCodes;
  for (int i = 0; i < c.Count(); ++i) {
    TPolycomVoiceCodec* codec = c.Items(i);
    const QString key = QString::fromLatin1(PolyCodecInfo(codec->CodecType).Key);
    LoadCodecPriority(*codec);
    codec->Payload = ToInt(GetValueFmt(77, {key}), 20);
    codec->MinJit = ToInt(GetValueFmt(75, {key}), 40);
    codec->MaxJit = ToInt(GetValueFmt(76, {key}), 160);
  }
  c.SortByPriority();
  // With no codec given a priority, the phone would have none to offer, so the defaults come back.
  // This also discards the payload and jitter values loaded above.
  if (c.GetHighestPriority() == 0) ResetCodecs();
}

void TPolycomProfileConfig::LoadCodecPriority(TPolycomVoiceCodec& codec) {
  const QString key = QString::fromLatin1(PolyCodecInfo(codec.CodecType).Key);
  // The second argument is the model's suffix, such as ".IP_4000", for key templates that put it
  // right after the codec name.
  codec.Priority = ToInt(GetValueFmt(74, {key, QString::fromLatin1(settings_->ModelInfo().PostfixPrefKey)}), 0);
  if (!codec.Visible) codec.Priority = 0;
}

void TPolycomProfileConfig::LoadNetwork() {
  TPolycomProfileSettings& s = *settings_;
  const int sntp = ToInt(GetValue(40), 0);
  s.SNTPType = static_cast<TSNTPTypeEnum>(sntp == 0 || sntp == 1 ? sntp : 0);
  s.SNTPAddress = s.SNTPType == sntpFixed ? GetValue(42) : QString();
  s.GMTOffset = ToInt(GetValue(41), -28800);
  // The address counts only when its flag is "1". One that is not valid IPv4 is cleared below, and
  // the save then writes its flag as off.
  s.PrimaryDNS = GetValue(44, QStringLiteral("0")) == QLatin1String("1") ? GetValue(43) : QString();
  s.SecondaryDNS = GetValue(46, QStringLiteral("0")) == QLatin1String("1") ? GetValue(45) : QString();
  if (!polycom_config::ValidIPv4(s.PrimaryDNS)) s.PrimaryDNS.clear();
  if (!polycom_config::ValidIPv4(s.SecondaryDNS)) s.SecondaryDNS.clear();
  s.EnableVLAN = GetValue(47, QStringLiteral("0")) == QLatin1String("1");
  s.VLANID = s.EnableVLAN ? ToInt(GetValue(48), 1) : 0;
  // A value outside 0 to 7 takes the default of its own row instead of the nearer limit: 9 in row
  // 49 gives 5, and in row 50 it gives 2.
  auto cos = [&](int index, int def) {
    const int v = ToInt(GetValue(index), def);
    return v >= 0 && v <= 7 ? v : def;
  };
  s.CoSVoiceRTP = cos(49, 5);
  s.CoSCallControlSIP = cos(50, 2);
  s.CoSOther = cos(51, 2);
  s.ProvServerAddress.clear();
  // A missing key counts as 2. That value alone does not tell the address kinds apart, since the
  // save writes it for both psaVelm and psaFixed, so row 7 supplies the kind.
  const int boot = ToInt(GetValue(52), 2);
  if (boot == 0) {
    s.ProvServerAddressType = psaDHCP;
  } else if (boot == 2) {
    const int t = ToInt(GetValue(7), 0);
    s.ProvServerAddressType = static_cast<TProvServerAddressTypeEnum>(t >= 0 && t <= 3 ? t : 0);
    s.ProvServerAddress = GetValue(54);
  } else {
    s.ProvServerAddressType = psaUnknown;
  }
  const int protocol = ToInt(GetValue(56, QStringLiteral("1")), 1);
  s.ProvProtocolType = static_cast<TProvProtocolTypeEnum>(protocol >= 0 && protocol <= 5 ? protocol : 1);
  s.ProvFTPUser = GetValue(58);
  s.ProvFTPPassword = GetValue(60);
}

// ---- profile: save ----

void TPolycomProfileConfig::SaveSettings() {
  TPolycomProfileSettings& s = *settings_;
  SetValue(0, QString::fromLatin1(s.ModelInfo().Name));
  SetValue(1, static_cast<int>(s.Version));
  SetValue(2, s.SipAppFileName);
  SetValue(4, s.ExpansionSlots);
  SetValue(16, s.LocalUserPassword);
  // Rows 17 and 19 are derived from whether a password is present; they are not settings of their
  // own.
  SetValue(17, !s.LocalUserPassword.isEmpty());
  SetValue(18, s.LocalAdminPassword);
  SetValue(19, !s.LocalAdminPassword.isEmpty());
  SetValue(20, s.WelcomSound);
  SetValue(21, s.OneTouchVoiceMail);
  SetValue(22, s.ImpossibleMatchHandling);
  SetValue(23, s.HeaderWarningEnable);
  SetValue(24, "call-park");
  SetValue(25, s.EnableCallPark);
  SetValue(38, s.AutoAnswerIntercom);
  SetValue(10, s.Language);
  for (int n = 1; n <= kPolyLanguageCount; ++n) {
    const QString id = QString::fromLatin1(PolyLanguage(n).Id);
    SetValueFmt(11, id, {Num(n)});
    SetValueFmt(12, id, {Num(n)});
    SetValueFmt(13, s.TimeFormat.value(n - 1), {Num(n)});
    SetValueFmt(14, s.DateFormat.value(n - 1, QStringLiteral("D,Md")), {Num(n)});
    SetValueFmt(15, s.DayAndMonthFormat.value(n - 1, 1), {Num(n)});
  }
  SetValue(28, s.SRTP);
  SetValue(29, s.SRTP);
  SetValue(30, 0);
  SetValue(26, s.RFC2833);
  if (s.RFC2833) SetValue(27, s.RFC2833Payload);
  // An unset DSCP is left out altogether, so the sentinel does not end up in the store as a
  // number.
  if (s.SIPDSCP != kPolyDscpUnset) SetValue(31, static_cast<int>(s.SIPDSCP));
  if (s.RTPDSCP != kPolyDscpUnset) SetValue(32, static_cast<int>(s.RTPDSCP));
  SetValue(33, s.RTPStartingPort);
  SetValue(34, s.HoldReminder);
  SetValue(35, static_cast<int>(s.HoldReminderPeriod));
  SetValue(36, static_cast<int>(s.HoldReminderStartDelay));
  SetValue(37, s.SilenceSuppression);
  SetValue(39, "1");
  // For the other type neither key is written, and a missing row 40 loads as 0.
  if (s.SNTPType == sntpFixed) {
    SetValue(40, "1");
    SetValue(42, s.SNTPAddress);
  }
  SaveCodecs();
  SetValue(41, s.GMTOffset);
  // The flags follow from the addresses, because LoadNetwork ignores an address whose flag is not
  // "1".
  SetValue(44, !s.PrimaryDNS.isEmpty());
  SetValue(46, !s.SecondaryDNS.isEmpty());
  if (!s.PrimaryDNS.isEmpty()) SetValue(43, s.PrimaryDNS);
  if (!s.SecondaryDNS.isEmpty()) SetValue(45, s.SecondaryDNS);
  if (s.EnableVLAN) SetValue(48, s.VLANID);
  SetValue(47, s.EnableVLAN);
  SetValue(49, s.CoSVoiceRTP);
  SetValue(50, s.CoSCallControlSIP);
  SetValue(51, s.CoSOther);
  switch (s.ProvServerAddressType) {
    case psaVelm:
      SetValue(52, 2);
      // The server's main address is looked up at save time. After it changes, the settings have
      // to be saved again for the phone to get the new one.
      SetValue(54, SystemMainIP());
      SetValue(55, "1");
      break;
    case psaFixed:
      SetValue(52, 2);
      SetValue(54, s.ProvServerAddress);
      SetValue(55, "1");
      break;
    case psaDHCP:
      SetValue(52, 0);
      SetValue(55, "0");
      break;
    // Other kinds write none of rows 52, 54 and 55.
    default:
      break;
  }
  SetValue(56, static_cast<int>(s.ProvProtocolType));
  SetValue(57, "1");
  if (s.ProvProtocolType == pppFTP) {
    SetValue(58, s.ProvFTPUser);
    SetValue(59, "1");
    SetValue(60, s.ProvFTPPassword);
    SetValue(61, "1");
  }
  SaveRegistrationNumbers();
  SaveExtras();
}

void TPolycomProfileConfig::SaveRegistrationNumbers() {
  const TRegistrationNumbers& regs = settings_->RegistrationNumbers;
  for (int i = 0; i < regs.Count(); ++i) {
    const TRegNumber& r = *regs.Numbers(i);
    const QStringList n{Num(r.Number)};
    SetValueFmt(62, r.VoiceMailExt, n);
    SetValueFmt(63, r.VoiceMailMode, n);
    QString address;
    int port = 0;
    switch (r.RegistrarSource) {
      case plrsExternalAddress:
        // Address and port come from the servant at save time, not from the registration. Loading
        // ignores them for this source and goes by the value in row 5.
        address = SystemMainIP();
        port = SystemSIPPort(r.SIPTransport);
        break;
      case plrsDNS:
        address = r.Hostname;
        break;
      case plrsDontReg:
        // The source is kept so that this registration and the ones after it load again.
        SetValueFmt(5, static_cast<int>(r.RegistrarSource), n);
        // Address, expiry, transport and proxy are skipped for a number that does not register.
        continue;
      default:
        address = r.Address;
        port = r.Port;
        break;
    }
    SetValueFmt(5, static_cast<int>(r.RegistrarSource), n);
    SetValueFmt(64, address, n);
    SetValueFmt(65, port, n);
    SetValueFmt(66, r.Expires, n);
    SaveTransport(r);
    // A failover server takes the place of the outbound proxy: the phone gets one or the other.
    if (r.Failover) {
      SetValue(68, r.FailoverAddress);
      SetValue(69, r.FailoverPort);
    } else {
      SetValueFmt(6, static_cast<int>(r.OutboundProxy.Source), n);
      SetValueFmt(71, r.OutboundProxy.Address, n);
      SetValueFmt(72, r.OutboundProxy.Port, n);
    }
    // These two fixed values are written for each number that registers. LoadLegacy deletes the
    // same rows, so they do not end up in the custom block.
    SetValueFmt(8, QStringLiteral("info=alert-autoanswer"), n);
    SetValueFmt(9, QStringLiteral("3"), n);
  }
}

void TPolycomProfileConfig::SaveTransport(const TRegNumber& r) {
  const QStringList n{Num(r.Number)};
  SetValueFmt(67, TransportName(r.SIPTransport), n);
  if (r.Failover) SetValueFmt(70, TransportName(r.SIPTransport), n);
}

void TPolycomProfileConfig::SaveCodecs() {
  TPolycomVoiceCodecs& c = settings_->VoiceCodes;
  // Hidden codecs are not written. The priority goes through SaveCodecPriority because its key is
  // built differently in each store.
  for (int i = 0; i < c.VisibleCount(); ++i) {
    const TPolycomVoiceCodec& codec = *c.VisibleItems(i);
    const QString key = QString::fromLatin1(PolyCodecInfo(codec.CodecType).Key);
    SaveCodecPriority(codec);
    SetValueFmt(77, codec.Payload, {key});
    SetValueFmt(75, codec.MinJit, {key});
    SetValueFmt(76, codec.MaxJit, {key});
  }
}

void TPolycomProfileConfig::SaveCodecPriority(const TPolycomVoiceCodec&) {}

// ---- XML stores ----

TPolycomXml* TPolycomProfileConfigXml20::Document(const QString& root, bool create) {
  // The documents are held through unique_ptr, so a pointer returned earlier stays valid while
  // docs_ grows; LoadLegacy relies on that for its two documents.
  for (auto& d : docs_)
    if (d.first == root) return d.second.get();
  if (!create) return nullptr;
  docs_.emplace_back(root, std::make_unique<TPolycomXml>(QStringLiteral("<%1></%1>").arg(root)));
  return docs_.back().second.get();
}

void TPolycomProfileConfigXml20::WriteValue(const QString& key, const QString& text) {
  if (key.contains(QLatin1String("vedavo"))) return;  // read from old texts only
  // The root element of the key picks the document, so one save can create several, in the order
  // in which their roots are first written.
  TPolycomXml* doc = Document(TPolycomXml::GetRootElement(key), true);
  doc->SetValue(key, text);
  // A non-empty device value gets a companion key that marks it as set: "/device/x" also writes
  // "/device/x.set" as "1". Keys that already end in ".set" are left out, or they would gain a
  // second suffix.
  if (key.contains(QLatin1String("/device/")) && !text.isEmpty() && !key.endsWith(QLatin1String(".set")))
    doc->SetValue(key + QStringLiteral(".set"), QStringLiteral("1"));
}

QString TPolycomProfileConfigXml20::ReadValue(const QString& key, const QString& def) {
  if (key.isEmpty()) return def;
  TPolycomXml* doc = Document(TPolycomXml::GetRootElement(key), false);
  if (!doc) return def;
  const QString v = doc->GetValue(key, def);
  // Reading consumes the key and, for device keys, its ".set" companion. A second read of the same
  // key gives the default, so a load step must keep a value it needs twice.
  doc->DeleteKey(key);
  if (key.contains(QLatin1String("/device/"))) doc->DeleteKey(key + QStringLiteral(".set"));
  return v;
}

void TPolycomProfileConfigXml20::DeleteValue(const QString& key) {
  // Deleting does not create a document for a root that has none.
  if (TPolycomXml* doc = Document(TPolycomXml::GetRootElement(key), false)) doc->DeleteKey(key);
}

void TPolycomProfileConfigXml20::SaveCodecPriority(const TPolycomVoiceCodec& codec) {
  SetValueFmt(74, codec.Priority,
              {QString::fromLatin1(PolyCodecInfo(codec.CodecType).Key33), QString::fromLatin1(settings_->ModelInfo().PostfixPrefKey)});
}

void TPolycomProfileConfigXml33::SaveCodecPriority(const TPolycomVoiceCodec& codec) {
  // The new-format key takes the codec name alone, without a model suffix.
  SetValueFmt(74, codec.Priority, {QString::fromLatin1(PolyCodecInfo(codec.CodecType).Key33)});
}

void TPolycomProfileConfigXml33::SaveExtras() {
  const char* bitmap = nullptr;
  switch (settings_->Model) {
    case plk_IP430: case plk_IP450: bitmap = "Polycom_Images/94x23.bmp"; break;
    case plk_IP500: case plk_IP501: case plk_IP550: case plk_IP560: bitmap = "Polycom_Images/114x51.bmp"; break;
    case plk_IP600: case plk_IP601: case plk_IP650: case plk_IP670: bitmap = "Polycom_Images/209x109.bmp"; break;
    case plk_IP4000: case plk_IP5000: case plk_IP6000: case plk_IP7000: bitmap = "Polycom_Images/150x33.bmp"; break;
    default: break;
  }
  // Models outside the groups above have no bitmap, and row 73 is left out for them.
  if (bitmap) SetValue(73, bitmap);
}

void TPolycomProfileConfigXml20::LoadLegacy(const QString& custom) {
  docs_.clear();
  TPolycomXml* sip = Document(kPolyRootSip, true);
  TPolycomXml* phone = Document(kPolyRootPhone1, true);
  const QString marker = QStringLiteral("__END_OF_SECTION__");
  // Keeps the text up to and including the first closing tag and drops what follows it; without a
  // closing tag the text passes whole.
  auto section = [](const QString& text, const QString& close) {
    const int end = text.indexOf(close);
    return end >= 0 ? text.left(end + close.size()) : text;
  };
  // The part before the first marker is the sip text and the part up to the second is the phone1
  // text; the remainder is dropped. Without a marker all of it goes to sip and phone1 gets an
  // empty text.
  int cut = custom.indexOf(marker);
  const QString first = cut >= 0 ? custom.left(cut) : custom;
  QString rest = cut >= 0 ? custom.mid(cut + marker.size()) : QString();
  cut = rest.indexOf(marker);
  if (cut >= 0) rest = rest.left(cut);
  // A section that does not parse stays as it is, the custom block that validation reports.
  sip->SetBody(section(first, QStringLiteral("</sip>")));
  phone->SetBody(section(rest, QStringLiteral("</phone1>")));

  // Takes the known settings out of both documents as it reads them. The deletions below must come
  // after it, since they also remove keys the load depends on.
  LoadSettings();

  for (int n = 1; n <= kPolyLanguageCount; ++n) DeleteValueFmt(11, {Num(n)});
  const TRegistrationNumbers& regs = settings_->RegistrationNumbers;
  for (int i = 0; i < regs.Count(); ++i) {
    const QStringList n{Num(regs.Numbers(i)->Number)};
    // The save writes these rows anew for a registering number. A copy left here would settle in
    // the custom block and compete with the generated value.
    for (int k : {8, 9, 64, 65, 66}) DeleteValueFmt(k, n);
    const QString transport = PolyKeyFormat(QStringLiteral("/phone1/reg/reg.%d.server.1.transport"), n);
    if (phone->GetValue(transport) == QLatin1String("DNSnaptr")) phone->DeleteKey(transport);
  }
  sip->DeleteKey(QStringLiteral("/sip/vedavo/vedavo.reg.numbers.count"));
  // The load does not read rows 39 and 24, and reads 7 and 54 only when row 52 is 2, so they may
  // still be here. The keys come straight from the pks20 column, as both documents are in the old
  // format.
  for (int k : {39, 54, 7, 24}) {
    const QString key = PolyKey(k, pks20);
    DeleteValue(key);
  }
  sip->DeleteKey(QStringLiteral("/sip/localization/callProgTones/lcl.cpt"));
  for (int j = 1; j <= kPolyLanguageCount; ++j) {
    sip->DeleteKey(QStringLiteral("/sip/localization/multilingual/language/callProgTones/lcl.ml.lang.cpt.%1").arg(j));
    sip->DeleteKey(QStringLiteral("/sip/localization/callProgTones/menu/lcl.cpt.menu.%1").arg(j));
  }
  sip->DeleteKey(QStringLiteral("/sip/indicators/ind.idleDisplay.enabled"));
  // The codec preferences node still holds the priorities that LoadCodecs reads, which is why it
  // can go only now.
  for (const char* node : {"/sip/QOS/Ethernet/", "/sip/voice/codecs/preferences/", "/sip/indicators/Animations/", "/sip/bitmaps/"})
    sip->DeleteNode(QString::fromLatin1(node));
  sip->Cleanup();
  phone->Cleanup();
  // What is left of a document is its custom block; a bare root element holds none.
  auto rest_of = [](TPolycomXml* doc, const QString& root) {
    const QString body = doc->Body();
    if (body.isEmpty() || body == QStringLiteral("<%1/>").arg(root)) return PolycomEmptyCustomBlock(root);
    return body;
  };
  settings_->SetCustomSetting(kPolyRootSip, rest_of(sip, kPolyRootSip));
  settings_->SetCustomSetting(kPolyRootPhone1, rest_of(phone, kPolyRootPhone1));
  // Must follow the last use of sip and phone, which point into docs_. Without it, CreateFiles
  // would write the leftover custom keys into the generated files too.
  docs_.clear();
}

TPolycomFileCollection TPolycomProfileConfigXml20::CreateFiles() {
  // Saving comes first because it is what creates the documents. A root that received no value
  // gets no files, not even for its custom text.
  SaveSettings();
  TPolycomFileCollection files;
  for (auto& d : docs_) {
    files.Add(d.first, PolycomCustomFileText(d.first, settings_->CustomSetting(d.first)), false);
    files.Add(d.first, d.second->Body(), true);
  }
  return files;
}

// ---- settings-tree store ----

void TPolycomProfileConfigKdb::WriteValue(const QString& key, const QString& text) {
  if (kdb_ && !key.isEmpty()) kdb_->Fields(key)->setAsString(text);
}

QString TPolycomProfileConfigKdb::ReadValue(const QString& key, const QString& def) {
  // The default stands in only for a missing field; a field stored as an empty text is returned
  // empty. Unlike the XML stores, reading here leaves the field in place.
  if (!kdb_ || key.isEmpty() || !kdb_->HasField(key)) return def;
  return kdb_->Fields(key)->asString();
}

void TPolycomProfileConfigKdb::LoadCodecPriority(TPolycomVoiceCodec& codec) {
  // The tree keeps one priority per codec, with no model suffix. Load and save must use the same
  // spelling of the codec name, or priorities would not be found again.
  codec.Priority = ToInt(GetValueFmt(74, {QString::fromLatin1(PolyCodecInfo(codec.CodecType).Key)}), 0);
  if (!codec.Visible) codec.Priority = 0;
}

void TPolycomProfileConfigKdb::SaveCodecPriority(const TPolycomVoiceCodec& codec) {
  SetValueFmt(74, codec.Priority, {QString::fromLatin1(PolyCodecInfo(codec.CodecType).Key)});
}

void TPolycomProfileConfigKdb::SaveSettings() {
  for (int i = 0; i < settings_->CustomSettingCount(); ++i)
    SetValueFmt(3, settings_->CustomSettingValue(i), {settings_->GetCustomSettingName(i)});
  // Only this store writes the address kind, which LoadNetwork needs when row 52 is 2.
  SetValue(7, static_cast<int>(settings_->ProvServerAddressType));
  TPolycomProfileConfig::SaveSettings();
}

void TPolycomProfileConfigKdb::LoadFromKdb(TKDBDataValue* root) {
  kdb_ = root;
  // The version must be loaded before the custom texts, because it decides whether there is one
  // root to read or two.
  LoadSettings();
  if (settings_->Version == psv33) {
    settings_->SetCustomSetting(kPolyRootConfig, GetValueFmt(3, {kPolyRootConfig}));
  } else {
    settings_->SetCustomSetting(kPolyRootSip, GetValueFmt(3, {kPolyRootSip}));
    settings_->SetCustomSetting(kPolyRootPhone1, GetValueFmt(3, {kPolyRootPhone1}));
  }
  // The tree belongs to the caller. Once the pointer is cleared, reads give defaults and writes do
  // nothing.
  kdb_ = nullptr;
}

void TPolycomProfileConfigKdb::SaveToKdb(TKDBDataValue* root) {
  kdb_ = root;
  SaveSettings();
  kdb_ = nullptr;
}

// ---- device ----

TPolyDeviceLine* TPolyDeviceLines::Add() {
  // The list owns the line, and the returned pointer stays valid while others are added, until
  // this line is removed.
  items_.push_back(std::make_unique<TPolyDeviceLine>());
  return items_.back().get();
}

void TPolyDeviceLines::Remove(const TPolyDeviceLine* line) {
  // Lines are compared by address, so a pointer that is not in the list removes nothing. A match
  // is destroyed, and the caller's pointer must not be used afterwards.
  items_.erase(std::remove_if(items_.begin(), items_.end(), [&](const auto& p) { return p.get() == line; }), items_.end());
}

// A negative count is taken as 0, and surplus lines go from the end. New lines take the user id of
// the first: growing from one line with "100" to three gives "100" on all of them.
void TPolyDeviceLines::SetCount(int n) {
  n = std::max(n, 0);
  while (Count() > n) items_.pop_back();
  while (Count() < n) {
    const QString user = items_.empty() ? QString() : items_.front()->AuthUserId;
    Add()->AuthUserId = user;
  }
}

void TPolycomDeviceConfig::LoadLines() {
  settings_->Lines.Clear();
  if (!profile_) return;
  settings_->Version = static_cast<TPolycomSoftwareVersion>(std::clamp(ToInt(GetValue(1), 0), 0, 1));
  // The number of lines follows the profile's registrations, so the profile must be loaded first.
  // Without a profile the list stays empty and the version is left as it was.
  const int count = profile_->RegistrationNumbers.Count();
  for (int n = 1; n <= count; ++n) {
    TPolyDeviceLine* line = settings_->Lines.Add();
    auto read = [&](int row) {
      const QString fallback = GetValueFmt(row, {QStringLiteral("X")});
      // The line's own key wins over the value stored under "X". With neither, the text is empty
      // and LineKeys becomes 1.
      return GetValueFmt(row, {Num(n)}, fallback);
    };
    line->RegAddress = read(79);
    line->LineLabel = read(80);
    line->AuthUserId = read(81);
    line->AuthPassword = read(82);
    line->LineKeys = ToInt(read(83), 1);
  }
}

void TPolycomDeviceConfig::SaveLines() {
  for (int i = 0; i < settings_->Lines.Count(); ++i) {
    const TPolyDeviceLine& l = *settings_->Lines.Lines(i);
    // Keys are numbered by position, so once the second of three lines is removed, the former
    // third is saved as number 2.
    const QStringList n{Num(i + 1)};
    SetValueFmt(79, l.RegAddress, n);
    SetValueFmt(80, l.LineLabel, n);
    SetValueFmt(81, l.AuthUserId, n);
    SetValueFmt(82, l.AuthPassword, n);
    SetValueFmt(83, l.LineKeys, n);
  }
}

void TPolycomDeviceConfigXml20::WriteValue(const QString& key, const QString& text) {
  if (xml_) xml_->SetValue(key, text);
}

QString TPolycomDeviceConfigXml20::ReadValue(const QString& key, const QString& def) {
  if (!xml_ || key.isEmpty()) return def;
  const QString v = xml_->GetValue(key, def);
  // Consuming the key is what lets LoadLegacy treat the rest of the document as the custom block.
  xml_->DeleteKey(key);
  return v;
}

void TPolycomDeviceConfigXml20::DeleteValue(const QString& key) {
  if (xml_) xml_->DeleteKey(key);
}

void TPolycomDeviceConfigXml20::LoadLegacy(const QString& custom) {
  // Anything before the first "<" is skipped; without one the text is passed on as it is.
  const int start = custom.indexOf(QLatin1Char('<'));
  xml_ = std::make_unique<TPolycomXml>(start >= 0 ? custom.mid(start) : custom);
  // Needs the profile: without it no key is taken out, and line settings would stay in the custom
  // text.
  LoadLines();
  xml_->Cleanup();
  const QString body = xml_->Body();  // text that does not parse is kept for correction
  settings_->Custom = body.isEmpty() || body == QStringLiteral("<%1/>").arg(xml_->Root()) ? PolycomEmptyCustomBlock(kPolyRootPhone1) : body;
  xml_.reset();
}

TPolycomFileCollection TPolycomDeviceConfigXml20::CreateFiles() {
  const QString root = RootName();
  xml_ = std::make_unique<TPolycomXml>(QStringLiteral("<%1></%1>").arg(root));
  SaveLines();
  // A blank custom text is also replaced in the settings object, not just in the file made from
  // it.
  if (settings_->Custom.trimmed().isEmpty()) settings_->Custom = PolycomEmptyCustomBlock(root);
  TPolycomFileCollection files;
  files.Add(root, PolycomCustomFileText(root, settings_->Custom), false);
  files.Add(root, xml_->Body(), true);
  xml_.reset();
  return files;
}

void TPolycomDeviceConfigKdb::WriteValue(const QString& key, const QString& text) {
  if (kdb_ && !key.isEmpty()) kdb_->Fields(key)->setAsString(text);
}

QString TPolycomDeviceConfigKdb::ReadValue(const QString& key, const QString& def) {
  if (!kdb_ || key.isEmpty() || !kdb_->HasField(key)) return def;
  return kdb_->Fields(key)->asString();
}

void TPolycomDeviceConfigKdb::LoadFromKdb(TKDBDataValue* root) {
  kdb_ = root;
  settings_->Custom = GetValue(78);
  LoadLines();
  kdb_ = nullptr;
}

void TPolycomDeviceConfigKdb::SaveToKdb(TKDBDataValue* root) {
  kdb_ = root;
  SetValue(78, settings_->Custom);
  // LoadLines reads this row back and limits it to 0 or 1.
  SetValue(1, static_cast<int>(settings_->Version));
  SaveLines();
  kdb_ = nullptr;
}
