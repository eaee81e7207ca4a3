#include "TarnBaseProxies.h"

#include <QRandomGenerator>
#include <QSettings>

#include <stdexcept>
#include <utility>

#include "DPStrings.h"
#include "DPUtils.h"
#include "common/IPDomainUtils.h"
#include "plugins/sdk/DLLStr.h"

const char* const DefaultSoundURL = "http://sounds.vedavo.example/tarn/";

namespace {

const QString kPasswordCharacters = QStringLiteral("#*0123456789");

bool acceptablePassword(const QString& p) {
  if (p.size() < 4 || p.size() > 15) return false;
  for (QChar c : p)
    if (!kPasswordCharacters.contains(c)) return false;
  return true;
}

QString S(const char* s) { return QString::fromLatin1(s); }

}  // namespace

TTarnFeatureFlags DeriveTarnFeatures(TTarnFeatureFlags model) {
  TTarnFeatureFlags f = model & ~(TarnFlag(isTarnKGrove) | TarnFlag(isTarnRxOrWispWillow));
  if (HasTarnFlag(f, isWispWillow) || HasTarnFlag(f, isTarnKGroveLight) || HasTarnFlag(f, isTarnKGroveHeavy))
    f |= TarnFlag(isTarnKGrove);
  if (HasTarnFlag(f, isWispWillow) || HasTarnFlag(f, isTarnRx)) f |= TarnFlag(isTarnRxOrWispWillow);
  // A model is light or heavy, never both, and either a two-line model or a TarnR, exactly one.
  if ((HasTarnFlag(f, isTarnKGroveLight) && HasTarnFlag(f, isTarnKGroveHeavy)) ||
      HasTarnFlag(f, isTarnKGrove) == HasTarnFlag(f, isTarnRx))
    throw std::logic_error("Assertion failure");
  return f;
}

QString TarnRDefaultPhonePassword(const QString& current) {
  const QString configured = QSettings().value(QStringLiteral("DP_TarnR/DefaultPhonePassword")).toString();
  if (acceptablePassword(configured)) return configured;
  if (!current.isEmpty()) return current;
  QString p;
  for (int i = 0; i < 6; ++i) p += QChar(u'0' + QRandomGenerator::system()->bounded(10));
  return p;
}

// ---- profile ----

TTarnBaseProfileProxy::TTarnBaseProfileProxy(IDeviceProfile* profile, IDevicePluginServant* servant)
    : TTarnProfileProxy(profile, servant) {
  DefaultVLANSetup(VLANSetup);
}

void TTarnBaseProfileProxy::Load() {
  TTarnProfileProxy::Load();
  TKDBDataValue* root = CustomRoot();
  LoadHWConfig(root->Fields(S("HW_CONFIG")));
  LoadNetConfig(root->Fields(S("NET_CONFIG")));
  LoadSIPConfig(root->Fields(S("SIP_CONFIG")));
  LoadAudioInfo(root->Fields(S("AUDIO_INFO")));
  LoadGeneralInfo(root->Fields(S("GENERAL_INFO")));
  LoadVLANConfig(root->Fields(S("VLAN_CONFIG")));
}

void TTarnBaseProfileProxy::Save() {
  TTarnProfileProxy::Save();
  TKDBDataValue* root = CustomRoot();
  SaveHWConfig(root->Fields(S("HW_CONFIG")));
  SaveNetConfig(root->Fields(S("NET_CONFIG")));
  SaveSIPConfig(root->Fields(S("SIP_CONFIG")));
  SaveAudioInfo(root->Fields(S("AUDIO_INFO")));
  SaveGeneralInfo(root->Fields(S("GENERAL_INFO")));
  SaveVLANConfig(root->Fields(S("VLAN_CONFIG")));
}

void TTarnBaseProfileProxy::LoadHWConfig(TKDBDataValue* s) { LCDContrast = LoadInteger(s->Fields(S("LCD_Contrast"))); }
void TTarnBaseProfileProxy::SaveHWConfig(TKDBDataValue* s) { SaveInteger(s->Fields(S("LCD_Contrast")), LCDContrast); }

void TTarnBaseProfileProxy::LoadNetConfig(TKDBDataValue* s) {
  ConnType = LoadEnumValue<ConnectionType>(s->Fields(S("ConnectionType")));
  LoadIPSettings(s->Fields(S("IP_Settings")), DeviceIPSettings);
  LoadEndPoint(s->Fields(S("STUN"))->Fields(S("Address")), STUN);
  LoadEndPoint(s->Fields(S("Syslog")), Syslog);
}

void TTarnBaseProfileProxy::SaveNetConfig(TKDBDataValue* s) {
  SaveEnumValue(s->Fields(S("ConnectionType")), ConnType);
  SaveIPSettings(s->Fields(S("IP_Settings")), DeviceIPSettings);
  SaveEndPoint(s->Fields(S("STUN"))->Fields(S("Address")), STUN);
  SaveEndPoint(s->Fields(S("Syslog")), Syslog);
}

void TTarnBaseProfileProxy::LoadSIPConfig(TKDBDataValue* s) {
  RTPStartPort = static_cast<std::uint16_t>(LoadInteger(s->Fields(S("RTPStartPort"))) & 0xFFFF);
  IncomingIMAction = LoadEnumValue<TIncomingIMAction>(s->Fields(S("RejectIM")));
  InviteRetrans = LoadInteger(s->Fields(S("InviteRetrans")));
  NonInviteRetrans = LoadInteger(s->Fields(S("NoninviteRetrans")));
  ValidateSIPInvite = LoadBoolean(s->Fields(S("ValidateInvite")));
  PageInterrupts = LoadBoolean(s->Fields(S("PageInterrupts")));
  RegistrationExpires = LoadInteger(s->Fields(S("RegistrationExpires")));
  BackupRegExpires = LoadInteger(s->Fields(S("BackupRegExpires")));
  SubscriptionExpires = LoadInteger(s->Fields(S("SubscrExpires")));
  Encryption = LoadEnumValue<MP_ENCRYPTION_MODE>(s->Fields(S("Encryption")));
  RegistrarSource = LoadEnumValue<ProxySourceEnum>(s->Fields(S("RegistrarSource")));
  LoadEndPoint(s->Fields(S("RegistrarAddr")), Registrar);
  LoadSIPProxy(s->Fields(S("Proxies")), Proxy);
  UseDNSSrv = LoadBoolean(s->Fields(S("UseDNS_SRV")));
  DisableDND = LoadBoolean(s->Fields(S("DISABLE_DND")));
}

void TTarnBaseProfileProxy::SaveSIPConfig(TKDBDataValue* s) {
  SaveInteger(s->Fields(S("RTPStartPort")), RTPStartPort);
  SaveEnumValue(s->Fields(S("RejectIM")), IncomingIMAction);
  SaveInteger(s->Fields(S("InviteRetrans")), InviteRetrans);
  SaveInteger(s->Fields(S("NoninviteRetrans")), NonInviteRetrans);
  SaveBoolean(s->Fields(S("ValidateInvite")), ValidateSIPInvite);
  SaveBoolean(s->Fields(S("PageInterrupts")), PageInterrupts);
  SaveInteger(s->Fields(S("RegistrationExpires")), RegistrationExpires);
  SaveInteger(s->Fields(S("BackupRegExpires")), BackupRegExpires);
  SaveInteger(s->Fields(S("SubscrExpires")), SubscriptionExpires);
  SaveEnumValue(s->Fields(S("Encryption")), Encryption);
  SaveEnumValue(s->Fields(S("RegistrarSource")), RegistrarSource);
  SaveEndPoint(s->Fields(S("RegistrarAddr")), Registrar);
  SaveSIPProxy(s->Fields(S("Proxies")), Proxy);
  SaveBoolean(s->Fields(S("UseDNS_SRV")), UseDNSSrv);
  SaveBoolean(s->Fields(S("DISABLE_DND")), DisableDND);
}

void TTarnBaseProfileProxy::LoadAudioInfo(TKDBDataValue* s) {
  ExternalRingTone = LoadInteger(s->Fields(S("ExtRingTone")));
  InternalRingTone = LoadInteger(s->Fields(S("IntRingTone")));
  SecondCallTone = LoadInteger(s->Fields(S("SecondCallTone")));
  TransfCallTone = LoadInteger(s->Fields(S("TransfCallTone")));
  CustomExternalRing = LoadAnsiText(s->Fields(S("CustomExtRing")), kDPFileNameMax);
  CustomInternalRing = LoadAnsiText(s->Fields(S("CustomIntRing")), kDPFileNameMax);
  CustomSecondCall = LoadAnsiText(s->Fields(S("CustomSecondCall")), kDPFileNameMax);
  CustomTransfCall = LoadAnsiText(s->Fields(S("CustomTransfCall")), kDPFileNameMax);
  KeyClick = LoadInteger(s->Fields(S("KeyClick")));
  HoldReminder = LoadInteger(s->Fields(S("HoldReminderTone")));
  Codec = LoadInteger(s->Fields(S("Codec")));
  DistinctRinging = LoadBoolean(s->Fields(S("DistinctRinging")));
  AcceptURL = LoadBoolean(s->Fields(S("AcceptAlertURL")));
  SoundURL = LoadAnsiText(s->Fields(S("SoundURL")), kDPURIMax);
  IntCallAnswer = LoadInteger(s->Fields(S("IntCallAnswer")));
  ExtCallAnswer = LoadInteger(s->Fields(S("ExtCallAnswer")));
  VelmIECallAnswer = LoadInteger(s->Fields(S("VelmieCallAnswer")));
  IntCallDisconnect = LoadInteger(s->Fields(S("IntCallDisconnect")));
  StartupTone = LoadEnumValue<MP_STARTUP_TONE>(s->Fields(S("StartupTone")));
}

void TTarnBaseProfileProxy::SaveAudioInfo(TKDBDataValue* s) {
  SaveInteger(s->Fields(S("ExtRingTone")), ExternalRingTone);
  SaveInteger(s->Fields(S("IntRingTone")), InternalRingTone);
  SaveInteger(s->Fields(S("SecondCallTone")), SecondCallTone);
  SaveInteger(s->Fields(S("TransfCallTone")), TransfCallTone);
  SaveAnsiText(s->Fields(S("CustomExtRing")), CustomExternalRing);
  SaveAnsiText(s->Fields(S("CustomIntRing")), CustomInternalRing);
  SaveAnsiText(s->Fields(S("CustomSecondCall")), CustomSecondCall);
  SaveAnsiText(s->Fields(S("CustomTransfCall")), CustomTransfCall);
  SaveInteger(s->Fields(S("KeyClick")), KeyClick);
  SaveInteger(s->Fields(S("HoldReminderTone")), HoldReminder);
  SaveInteger(s->Fields(S("Codec")), Codec);
  SaveBoolean(s->Fields(S("DistinctRinging")), DistinctRinging);
  SaveBoolean(s->Fields(S("AcceptAlertURL")), AcceptURL);
  SaveAnsiText(s->Fields(S("SoundURL")), SoundURL);
  SaveInteger(s->Fields(S("IntCallAnswer")), IntCallAnswer);
  SaveInteger(s->Fields(S("ExtCallAnswer")), ExtCallAnswer);
  SaveInteger(s->Fields(S("VelmieCallAnswer")), VelmIECallAnswer);
  SaveInteger(s->Fields(S("IntCallDisconnect")), IntCallDisconnect);
  SaveEnumValue(s->Fields(S("StartupTone")), StartupTone);
}

void TTarnBaseProfileProxy::LoadGeneralInfo(TKDBDataValue* s) {
  SWVersion = LoadAnsiText(s->Fields(S("SWVersion")), kDPNameMax);
  Greeting = LoadAnsiText(s->Fields(S("Greeting")), kDPGreetingMax);
  Password = LoadAnsiText(s->Fields(S("Password")), kDPNameMax);
  TimeFormat = LoadAnsiText(s->Fields(S("TimeFormat")), kDPFormatMax);
  DateFormat = LoadAnsiText(s->Fields(S("DateFormat")), kDPFormatMax);
  TimeFirst = LoadBoolean(s->Fields(S("TimeFirst")));
  Country = LoadAnsiText(s->Fields(S("Country")));
  Language = LoadAnsiText(s->Fields(S("Language")), kDPNameMax);
  NumberFormat = LoadAnsiText(s->Fields(S("NumberFormat")), kDPFormatMax);
  EventDispTime = LoadInteger(s->Fields(S("EventDisplayTime")));
}

void TTarnBaseProfileProxy::SaveGeneralInfo(TKDBDataValue* s) {
  SaveAnsiText(s->Fields(S("SWVersion")), SWVersion);
  SaveAnsiText(s->Fields(S("Greeting")), Greeting);
  SaveAnsiText(s->Fields(S("Password")), Password);
  SaveAnsiText(s->Fields(S("TimeFormat")), TimeFormat);
  SaveAnsiText(s->Fields(S("DateFormat")), DateFormat);
  SaveBoolean(s->Fields(S("TimeFirst")), TimeFirst);
  SaveAnsiText(s->Fields(S("Country")), Country);
  SaveAnsiText(s->Fields(S("Language")), Language);
  SaveAnsiText(s->Fields(S("NumberFormat")), NumberFormat);
  SaveInteger(s->Fields(S("EventDisplayTime")), EventDispTime);
}

void TTarnBaseProfileProxy::LoadVLANConfig(TKDBDataValue* s) { LoadVLANSetup(s, VLANSetup); }
void TTarnBaseProfileProxy::SaveVLANConfig(TKDBDataValue* s) { SaveVLANSetup(s, VLANSetup); }

void TTarnBaseProfileProxy::FillHardcode() {
  TTarnProfileProxy::FillHardcode();
  Codecs = 15;
  NumberOfLines = 2;
  HasAnalogLine = false;
  SupportsConferences = SendsSIPRegister = UnsolicitedMWI = SupportsEarlyMedia = SupportsAssertedIdentity = true;
  DisplayType = devdtDigitsOnly;
  SupportsPage = SupportsIM = PrefixExtCalls = SupportsSIPBasedUpdate = true;
  FGreetingMessageMaxLength = 16;
}

void TTarnBaseProfileProxy::FillDefaults() {
  TTarnProfileProxy::FillDefaults();
  SyslogIfNotRegistered = AllowLocationSpecOnPhone = false;
  LCDContrast = 7;
  Language = S("en_US.iso88591");
  Country = S("USA");
  EventDispTime = 2;
  ExternalRingTone = RT_RING_PAUSE;
  InternalRingTone = RT_RING_RING;
  SecondCallTone = 0;
  TransfCallTone = 0;
  KeyClick = KCT_CLICK_OFF;
  HoldReminder = KCT_BEEP;
  IntCallAnswer = ExtCallAnswer = ICA_RING_PHONE;
  VelmIECallAnswer = ICA_AUTO_ANSWER;
  IntCallDisconnect = ICD_BUSY_TIMEOUT;
  StartupTone = STT_PRING;
  RegistrationExpires = SubscriptionExpires = BackupRegExpires = 3600;
  RTPStartPort = static_cast<std::uint16_t>(DPS_GetFirstRTPPort(Servant(), 33000) & 0xFFFF);
  InviteRetrans = 6;
  NonInviteRetrans = 10;
  UseDNSSrv = DisableDND = false;
  Encryption = ENC_DEFAULT_OFF;
  Codec = CT_G_711_u_LAW;
  NumberFormat = S(".,");
  ConnType = ct_DHCP;
  CustomExternalRing.clear();
  CustomInternalRing.clear();
  CustomSecondCall.clear();
  CustomTransfCall.clear();
  SWVersion.clear();
  SoundURL = S(DefaultSoundURL);
  Password = TarnRDefaultPhonePassword(Password);
  AcceptURL = false;
  DistinctRinging = true;
  IncomingIMAction = iimactReceiveAndShow;
  ValidateSIPInvite = PageInterrupts = false;
  const QString mainIP = NumIpAddrToString(DPS_GetMainIP(Servant(), 0));
  DeviceIPSettings = TIPSettings();
  DeviceIPSettings.SubnetMask = 0xFFFFFF00u;
  DeviceIPSettings.TFTPSource = tftpssDHCP;
  DeviceIPSettings.NTP = mainIP;
  DeviceIPSettings.TFTPAddress = mainIP;
  STUN = {QString(), 3478};
  Syslog = {QString(), 514};
  Proxy.MainProxySource = prsExternalAddress;
  Proxy.MainProxy = {QString(), 5060};
  Proxy.UseBackupProxy = false;
  Proxy.BackupProxy = {QString(), 5060};
  RegistrarSource = prsExternalAddress;
  Registrar = {QString(), 5060};
  DefaultVLANSetup(VLANSetup);
  TimeFormat = S("%l:%M%f");
  DateFormat = S("%a %d %b %y");
  Greeting = QString::fromLatin1(DPNameText(GetDeviceType()));
}

void TTarnBaseProfileProxy::CheckErrors() {
  TTarnProfileProxy::CheckErrors();
  TTarnProxyHelper* h = Helper();
  const std::pair<const QString*, const char*> texts[] = {
      {&SWVersion, "Software Version"},           {&Greeting, "Greeting"},
      {&CustomInternalRing, "Custom internal ring"}, {&CustomExternalRing, "Custom external ring"},
      {&SoundURL, "Sound URL"},                   {&CustomSecondCall, "Custom second call tone"},
      {&CustomTransfCall, "Custom transferred call tone"}};
  for (const auto& [text, setting] : texts) h->CheckCodePage(*text, S(setting));
  h->CheckStringLength(Password, 4, 15, S("Password"), false, dclError);
  h->CheckString(Password, kPasswordCharacters, S("Password"));
  h->CheckStringLength(Greeting, 0, FGreetingMessageMaxLength, S("Greeting"), true, dclWarning);
  if (!DeviceIPSettings.Domain.isEmpty()) h->CheckHostName(DeviceIPSettings.Domain, S("Domain"), ipMandatory);
  if (ConnType != ct_DHCP) {
    if (!IsValidNetMask(DeviceIPSettings.SubnetMask))
      SetError(InvalidSetting(S("LAN Subnet mask"), QString()), dclError);
    h->CheckHostIP(DeviceIPSettings.Gateway, SubnetMaskForDefaultGateway(), S("Default Gateway IP address"),
                   ipMandatory);
  }
  h->CheckHostName(DeviceIPSettings.NTP, S("NTP Server address"), 0);
  h->CheckTFTPSettings(DeviceIPSettings, ConnType == ct_DHCP, true);
  if (!HasFeature(isTarnKGroveLight)) h->CheckHostIP(STUN.URI, S("STUN Server IP address"), 0);
  h->CheckProxy(Proxy);
  if (RegistrarSource == prsSpecifiedAddress) h->CheckAddress(Registrar, S("Registrar"));
  h->CheckFailover();
  if (RTPStartPort % 2 != 0) SetError(S("RTP Starting Port must be even"), dclError);
}

void TTarnBaseProfileProxy::CheckVLANSetup(const TDeviceVLANSetup& setup) {
  if (!setup.Enabled) return;
  for (int i = 0; i < kVLANCount; ++i) {
    if (setup.VLANs[i].ID == -1) continue;
    for (int j = i + 1; j < kVLANCount; ++j)
      if (setup.VLANs[j].ID == setup.VLANs[i].ID) SetError(S("VLAN ID's must be unique"), dclError);
  }
  for (int p = 0; p < kVLANPorts; ++p) {
    int untagged = 0;
    for (const TDeviceVLAN& v : setup.VLANs)
      if (v.ID != -1 && v.Circuits[p] == u'U') ++untagged;
    if (untagged > 1) SetError(S("Ethernet port can be untagged \"U\" for only one VLAN"), dclError);
  }
}

bool TTarnBaseProfileProxy::VelmConfigUpdated(IDevicePluginServant*, const TVelmConfigChangeList* changes) {
  if (!changes) return false;
  bool changed = false;
  for (int i = 0; i < changes->Count(); ++i) {
    const TVelmConfigChangedValue& c = *changes->Items(i);
    if (c.Parameter != velmcpRedundantNode || FailoverNodeId != 0) continue;
    QString ip;
    std::int32_t port = 0;
    if (!SplitIPandPort(c.NewValue, ip, port)) continue;
    if (ip == FailoverSIPIP && port == FailoverSIPPort) continue;
    FailoverSIPIP = ip;
    FailoverSIPPort = port;
    Proxy.UseBackupProxy = !ip.isEmpty();
    Proxy.BackupProxy.URI = ip.left(kDPURIMax);
    Proxy.BackupProxy.Port = static_cast<std::uint16_t>(port & 0xFFFF);
    changed = true;
  }
  return changed;
}

bool TTarnBaseProfileProxy::UpdateDefaultProfile() {
  const QByteArray before = getCustomValue();
  FillDefaults();
  FlushChanges();
  return getCustomValue() != before;
}

// ---- device ----

TTarnBaseProfileProxy* TTarnBaseDeviceProxy::ProfileProxy() const {
  return TypedProfileProxy<TTarnBaseProfileProxy>(TProfiledBasicDeviceProxy::ProfileProxy());
}

void TTarnBaseDeviceProxy::FillDefaults() {
  TTarnDeviceProxy::FillDefaults();
  const t_ethernet_address mac = StringToMacAddress(QStringLiteral("02-4F-1D-80-00-00"));
  std::copy(std::begin(mac.mac), std::end(mac.mac), MacAddress.mac);
}

void TTarnBaseDeviceProxy::CheckErrors() {
  TTarnDeviceProxy::CheckErrors();
  TTarnBaseProfileProxy* profile = ProfileProxy();
  if (!profile) throw std::logic_error("Assertion failure");
  Helper()->CheckStringLength(Greeting, 0, profile->GreetingMessageMaxLength(), QStringLiteral("Greeting"), true,
                              dclWarning);
}

bool TTarnBaseDeviceProxy::SetScreenName(IDevicePluginServant* servant, const QString& name) {
  bool result = TTarnDeviceProxy::SetScreenName(servant, name);
  TTarnBaseProfileProxy* profile = ProfileProxy();
  if (profile && !profile->HasFeature(isTarnKGroveLight)) {
    Greeting = name;
    result = true;
  }
  return result;
}
