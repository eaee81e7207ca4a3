#include "TarnMConfigManager.h"

#include <vector>

namespace {

// Fills the "%d" fields of a template in order; fields without an argument stay as they are.
std::string fill(const std::string& t, const std::vector<int>& args) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '%' && i + 1 < t.size() && t[i + 1] == 'd' && next < args.size()) {
      out += std::to_string(args[next++]);
      ++i;
    } else {
      out += t[i];
    }
  }
  return out;
}

// A setting's old-format and new-format file parameters.
struct Param {
  TTarnMCfgParam old, nu;
};
constexpr TTarnMCfgParam kNoKey{tsNone, "", false};

// clang-format off
constexpr Param kMuteIntercom{{tsUser, "Features.IntercomMute", false}, {tsUser, "features.intercom.mute", false}};
constexpr Param kIntercomBarge{{tsUser, "Features.IntercomBarge", false}, {tsUser, "features.intercom.barge", false}};
constexpr Param kDND{{tsUser, "Forbidden.DND", false}, {tsUser, "features.dnd.allow", false}};
constexpr Param kTransport{{tsSipAccount, "sipserver1.transport", true}, {tsSipAccount, "account.%d.sip_server.1.transport_type", true}};
constexpr Param kExpires{{tsSipAccount, "sipserver1.expires", true}, {tsSipAccount, "account.%d.sip_server.1.expires", true}};
constexpr Param kBackupTransport{{tsSipAccount, "sipserver2.transport", true}, {tsSipAccount, "account.%d.sip_server.2.transport_type", true}};
constexpr Param kBackupExpires{{tsSipAccount, "sipserver2.expires", true}, {tsSipAccount, "account.%d.sip_server.2.expires", true}};
constexpr Param kVoiceMail{{tsUser, "Message.VoiceNumber%d", true}, {tsUser, "voice_mail.number.%d", true}};
constexpr Param kAccountEnable{{tsSipAccount, "account.Enable", true}, {tsSipAccount, "account.%d.enable", true}};
constexpr Param kDisplayName{{tsSipAccount, "account.DisplayName", true}, {tsSipAccount, "account.%d.display_name", true}};
constexpr Param kAuthName{{tsSipAccount, "account.AuthName", true}, {tsSipAccount, "account.%d.auth_name", true}};
constexpr Param kUserName{{tsSipAccount, "account.UserName", true}, {tsSipAccount, "account.%d.user_name", true}};
constexpr Param kLinePassword{{tsSipAccount, "account.password", true}, {tsSipAccount, "account.%d.password", true}};
constexpr Param kLineLabel{{tsSipAccount, "account.Label", true}, {tsSipAccount, "account.%d.label", true}};
constexpr Param kRegHost{{tsSipAccount, "sipserver1.server", true}, {tsSipAccount, "account.%d.sip_server.1.address", true}};
constexpr Param kRegPort{{tsSipAccount, "sipserver1.port", true}, {tsSipAccount, "account.%d.sip_server.1.port", true}};
constexpr Param kOutboundUsed{{tsSipAccount, "account.UseOutboundProxy", true}, {tsSipAccount, "account.%d.outbound_proxy_enable", true}};
constexpr Param kOutboundHost{{tsSipAccount, "account.OutboundHost", true}, {tsSipAccount, "account.%d.outbound_host", true}};
constexpr Param kOutboundPort{{tsSipAccount, "account.OutboundPort", true}, {tsSipAccount, "account.%d.outbound_port", true}};
constexpr Param kBackupHost{{tsSipAccount, "sipserver2.server", true}, {tsSipAccount, "account.%d.sip_server.2.address", true}};
constexpr Param kBackupPort{{tsSipAccount, "sipserver2.port", true}, {tsSipAccount, "account.%d.sip_server.2.port", true}};
constexpr Param kKeepAlive{{tsSipAccount, "NAT.EnableUDPUpdate", true}, {tsSipAccount, "account.%d.nat.udp_update_enable", true}};
constexpr Param kKeepAliveTime{{tsSipAccount, "NAT.UDPUpdateTime", true}, {tsSipAccount, "account.%d.nat.udp_update_time", true}};
constexpr Param kStaticIP{{tsSystem, "Network.eWANType", true}, {tsSystem, "network.internet_port.type", true}};
constexpr Param kMask{{tsSystem, "Network.strWANMask", true}, {tsSystem, "network.internet_port.mask", true}};
constexpr Param kGateway{{tsSystem, "Network.strWanGateway", true}, {tsSystem, "network.internet_port.gateway", true}};
constexpr Param kDeviceIP{{tsSystem, "Network.strWANIP", true}, {tsSystem, "network.internet_port.ip", true}};
constexpr Param kDNS1{{tsSystem, "Network.strWanPrimaryDNS", true}, {tsSystem, "network.primary_dns", true}};
constexpr Param kDNS2{{tsSystem, "Network.strWanSecondaryDNS", true}, {tsSystem, "network.secondary_dns", true}};
constexpr Param kTimeServer{{tsSystem, "LocalTime.TimeServer1", true}, {tsSystem, "local_time.ntp_server1", true}};
constexpr Param kDTMF{{tsSipAccount, "DTMF.DTMFInbandTransfer", true}, {tsSipAccount, "account.%d.dtmf.type", true}};
constexpr Param kSrtp{{tsSipAccount, "account.srtp_encryption", true}, {tsSipAccount, "account.%d.srtp_encryption", true}};
constexpr Param kCodecEnable{{tsSipAccount, "audio%d.enable", true}, {tsSipAccount, "account.%d.codec.%d.enable", true}};
constexpr Param kCodecPriority{{tsSipAccount, "audio%d.priority", true}, {tsSipAccount, "account.%d.codec.%d.priority", true}};
constexpr Param kRTPDSCP{{tsSystem, "QOS.RTPTOS", true}, {tsSystem, "network.qos.rtptos", true}};
constexpr TTarnMCfgParam kAudioTos{tsSystem, "network.qos.audiotos", true};
constexpr Param kSIPDSCP{{tsSystem, "QOS.SIGNALTOS", true}, {tsSystem, "network.qos.signaltos", true}};
constexpr Param kVideoDSCP{kNoKey, {tsSystem, "network.qos.videotos", true}};
constexpr Param kVideoCalls{kNoKey, {tsSystem, "video.enable", true}};
constexpr Param kEarlyMedia{{tsSipAccount, "account.earlymedia", true}, {tsSipAccount, "account.%d.earlymedia", true}};
constexpr Param kLanguage{{tsUser, "Lang.ActiveWebLanguage", true}, {tsUser, "lang.gui", true}};
constexpr Param kDialTone{{tsUser, "vpm_tone_Country.Country", false}, {tsUser, "voice.tone.country", false}};
constexpr Param kTimeZone{{tsSystem, "LocalTime.TimeZone", true}, {tsSystem, "local_time.time_zone", true}};
constexpr Param kTimeZoneName{{tsSystem, "LocalTime.TimeZoneName", true}, {tsSystem, "local_time.time_zone_name", true}};
constexpr Param kInternalRing{{tsUser, "AlertInfo1.Ringer", true}, {tsUser, "distinctive_ring_tones.alert_info.2.ringer", true}};
constexpr Param kExternalRing{{tsUser, "AlertInfo0.Ringer", true}, {tsUser, "distinctive_ring_tones.alert_info.1.ringer", true}};
constexpr Param kCallWaiting{{tsUser, "Features.Call_WaitingTone", false}, {tsUser, "call_waiting.tone", false}};
constexpr Param kVlanLan{{tsSystem, "VLAN.ISVLAN", true}, {tsSystem, "network.vlan.internet_port_enable", true}};
constexpr Param kVlanLanId{{tsSystem, "VLAN.VID", true}, {tsSystem, "network.vlan.internet_port_vid", true}};
constexpr Param kVlanLanCoS{{tsSystem, "VLAN.USRPRIORITY", true}, {tsSystem, "network.vlan.internet_port_priority", true}};
constexpr Param kVlanPc{{tsSystem, "VLAN.PC_PORT_VLAN_ENABLE", true}, {tsSystem, "network.vlan.pc_port_enable", true}};
constexpr Param kVlanPcId{{tsSystem, "VLAN.PC_PORT_VID", true}, {tsSystem, "network.vlan.pc_port_vid", true}};
constexpr Param kVlanPcCoS{{tsSystem, "VLAN.PC_PORT_PRIORITY", true}, {tsSystem, "network.vlan.pc_port_priority", true}};
constexpr Param kLLDP{{tsSystem, "LLDP.EnableLLDP", true}, {tsSystem, "network.lldp.enable", true}};
constexpr Param kLLDPInterval{{tsSystem, "LLDP.PacketInterval", true}, {tsSystem, "network.lldp.packet_interval", true}};
constexpr Param kUserPassword{{tsPassword, "user", false}, {tsUser, "security.user_password", false}};
constexpr Param kAdminPassword{{tsPassword, "admin", false}, {tsPassword, "security.user_password", false}};
constexpr Param kBlfPeriod{{tsSipAccount, "blf.SubscribePeriod", true}, {tsSipAccount, "account.%d.blf.subscribe_period", true}};
constexpr Param kMissedCallLog{{tsSipAccount, "account.MissedCallLog", false}, {tsSipAccount, "account.%d.missed_calllog", false}};
constexpr Param kBacklight{{tsUser, "PhoneSetting.BacklightTime", true}, {tsUser, "phone_setting.backlight_time", true}};
constexpr Param kKeyAlert{{tsUser, "PhoneSetting.SwitchPageKeyShowStatus", true}, {tsUser, "phone_setting.page_tip", true}};
constexpr Param kUrlPriority{{tsSystem, "AutoProvision.url_priority", true}, kNoKey};
constexpr Param kDhcpOption{kNoKey, {tsSystem, "auto_provision.dhcp_option.enable", true}};
constexpr Param kDhcpUserOptions{{tsSystem, "AutoProvision.listUserOptions", true}, {tsSystem, "auto_provision.dhcp_option.list_user_options", true}};
constexpr Param kDhcpUserOptionsType{{tsSystem, "AutoProvision.nUserOptionsType", true}, kNoKey};
constexpr Param kProvisioningUrl{{tsSystem, "AutoProvision.strServerURL", true}, {tsSystem, "auto_provision.server.url", true}};
constexpr Param kCNValidation{{tsDynamic, "https.CNValidation", true}, {tsDynamic, "security.cn_validation", true}};
constexpr Param kFirmwareUrl{{tsFirmware, "url", false}, {tsFirmware, "firmware.url", false}};
constexpr Param kCertificateUrl{{tsCertificate, "url", false}, {tsCertificate, "trusted_certificates.url", false}};
constexpr Param kKeyType{{tsPhoneKeys, "memory%d.DKtype", true}, {tsPhoneKeys, "linekey.%d.type", true}};
constexpr Param kKeyLine{{tsPhoneKeys, "memory%d.Line", true}, {tsPhoneKeys, "linekey.%d.line", true}};
constexpr Param kKeyValue{{tsPhoneKeys, "memory%d.Value", true}, {tsPhoneKeys, "linekey.%d.value", true}};
constexpr Param kKeyLabel{{tsPhoneKeys, "memory%d.Label", true}, {tsPhoneKeys, "linekey.%d.label", true}};
constexpr Param kKeyPickup{{tsPhoneKeys, "memory%d.PickupValue", true}, {tsPhoneKeys, "linekey.%d.pickup_value", true}};
constexpr Param kExpKeyType{{tsExpKeys, "Key%d.DKtype", true}, {tsExpKeys, "expansion_module.%d.key.%d.type", true}};
constexpr Param kExpKeyLine{{tsExpKeys, "Key%d.Line", true}, {tsExpKeys, "expansion_module.%d.key.%d.line", true}};
constexpr Param kExpKeyValue{{tsExpKeys, "Key%d.Value", true}, {tsExpKeys, "expansion_module.%d.key.%d.value", true}};
constexpr Param kExpKeyLabel{{tsExpKeys, "Key%d.Label", true}, {tsExpKeys, "expansion_module.%d.key.%d.label", true}};
constexpr Param kExpKeyPickup{{tsExpKeys, "Key%d.PickupValue", true}, {tsExpKeys, "expansion_module.%d.key.%d.pickup_value", true}};
constexpr Param kTimeFormat{{tsSystem, "LocalTime.TimeFormat", true}, {tsSystem, "local_time.time_format", true}};
constexpr Param kDateFormat{{tsSystem, "LocalTime.DateFormat", true}, {tsSystem, "local_time.date_format", true}};
// clang-format on

const TTarnMCfgParam& pick(const Param& p, bool newFormat) { return newFormat ? p.nu : p.old; }

bool tarnr(TTarnMModel m) { return m >= trOlive; }

// Phone codec numbers; G.729AB has none (0).
int codec_number(TVoiceCodecType c) {
  switch (c) {
    case vcG722: return 6;
    case vcG711Mu: return 1;
    case vcG711A: return 2;
    case vcG729A: return 5;
    default: return 0;
  }
}

bool starts_with_ignoring_case(const std::string& s, const std::string& prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c = s[i] >= 'A' && s[i] <= 'Z' ? static_cast<char>(s[i] - 'A' + 'a') : s[i];
    if (c != prefix[i]) return false;
  }
  return true;
}

// The line a key names in the phone file; -1 for none.
int key_line(const TTarnMKey& k) {
  int line = -1;
  switch (k.Info().LinePolicy) {
    case lpAll: line = k.Line; break;
    case lpLineNum: line = k.Line < 1 ? 0 : k.Line - 1; break;
    case lpAutoOnly: line = 0; break;
    case lpNone: line = -1; break;
  }
  if (k.KeyType == ktLine || k.KeyType == ktPark_Slot) line += 1;
  return line;
}

struct KeyParams {
  const Param *type, *line, *value, *pickup, *label;
};
constexpr KeyParams kPhoneKeyParams{&kKeyType, &kKeyLine, &kKeyValue, &kKeyPickup, &kKeyLabel};
constexpr KeyParams kExpKeyParams{&kExpKeyType, &kExpKeyLine, &kExpKeyValue, &kExpKeyPickup, &kExpKeyLabel};

void write_key(TTarnMCfgWriter& w, const KeyParams& ps, TTarnMKey key, const TTarnMServant* servant,
               std::initializer_list<int> args) {
  const bool nf = w.NewFormat();
  const TTarnMModelInfo& info = TarnMModelInfo(w.Model());
  if (info.LabeledKeys && key.KeyType == ktLine && key.Value.empty()) key.Value = "0";
  w.Set(pick(*ps.type, nf), key.Info().DKType, args);
  if (key.KeyType == ktNone) return;
  const int line = key_line(key);
  w.Set(pick(*ps.line, nf), line == -1 ? std::string() : std::to_string(line), args);
  w.Set(pick(*ps.value, nf), key.FormattedValue(servant), args);
  const bool bare = info.PickupNoExtension && starts_with_ignoring_case(key.Info().PickupTmpl, "pickup.");
  w.Set(pick(*ps.pickup, nf), bare ? std::string("pickup.") : key.FormattedPickup(servant), args);
  w.Set(pick(*ps.label, nf), key.KeyLabel, args);
}

std::string dotted_or_empty(const std::string& a) { return a == "0.0.0.0" ? std::string() : a; }

}  // namespace

const char* TarnMSectionTemplate(TTarnMSection s) {
  switch (s) {
    case tsNone: return "";
    case tsFirmware: return "rom:Firmware";
    case tsPassword: return "psw:/phone/config/.htpasswd";
    case tsSipAccount: return "cfg:/phone/config/voip/sipAccount%d.cfg,account=%d;reboot=%d";
    case tsSystem: return "cfg:/phone/config/system.ini,reboot=%d";
    case tsUser: return "cfg:/phone/config/user.ini,reboot=%d";
    case tsPhoneKeys: return "cfg:/phone/config/vpPhone/vpPhone.ini,reboot=%d";
    case tsExpKeys: return "cfg:/phone/config/vpPhone/Ext38_0000000000000%d.cfg";
    case tsDynamic: return "";
    case tsCertificate: return "bin:/tmp/ca.crt";
  }
  return "";
}

void TTarnMCfgWriter::Set(const TTarnMCfgParam& p, std::string value, std::initializer_list<int> a) {
  if (p.section == tsNone) return;
  const bool nf = NewFormat();
  const std::vector<int> args(a);
  if (value.empty() && nf) value = "%NULL%";
  const int reboot = p.reboot ? 1 : 0;
  std::string section, key;
  switch (p.section) {
    case tsSipAccount: {
      const int n = args.empty() ? 0 : args[0];
      section = fill(TarnMSectionTemplate(tsSipAccount), {n, n, reboot});
      if (nf)
        key = fill(p.key, args);
      else
        key = args.size() < 2 ? std::string(p.key) : fill(p.key, {args[1]});
      break;
    }
    case tsExpKeys: {
      const int m = args.empty() ? 0 : args[0];
      section = fill(TarnMSectionTemplate(tsExpKeys), {m});
      key = nf ? fill(p.key, args) : fill(p.key, std::vector<int>(args.begin() + (args.empty() ? 0 : 1), args.end()));
      break;
    }
    case tsDynamic: {
      const TTarnMSection real = TarnMModelInfo(model_).CNValidationSection == cnUser ? tsUser : tsSystem;
      section = fill(TarnMSectionTemplate(real), {reboot});
      key = p.key;
      break;
    }
    case tsSystem:
    case tsUser:
    case tsPhoneKeys:
      section = fill(TarnMSectionTemplate(p.section), {reboot});
      key = fill(p.key, args);
      break;
    default:
      section = TarnMSectionTemplate(p.section);
      key = fill(p.key, args);
      break;
  }
  // A value is one line of the file: a line break inside it would start items of its own.
  for (char& c : value)
    if (c == '\r' || c == '\n') c = ' ';
  cfg_.SetValue(section, key, TarnMTrim(value));
}

// ---- profile ----

std::string TTarnMProfileCfg::GenerateAutoConfig(bool includeKeys) {
  includeKeys_ = includeKeys;
  WriteSettings();
  return w_.File().GetBody(w_.NewFormat());
}

void TTarnMProfileCfg::WriteSettings() {
  const bool nf = w_.NewFormat();
  const TTarnMModelInfo& info = s_.ModelInfo();
  auto put = [&](const Param& p, const auto& v, std::initializer_list<int> args = {}) { w_.Set(pick(p, nf), v, args); };

  const TProvisioningSettings& prov = s_.Provisioning;
  if (nf)
    put(kDhcpOption, prov.IsDHCPFamily() ? 1 : 0);
  else
    put(kUrlPriority, "0");
  if (prov.IsDHCPHTTPS()) {
    put(kDhcpUserOptions, "176");
    put(kDhcpUserOptionsType, "1");
  }
  put(kProvisioningUrl, s_.GetProvisioningUrl());
  put(kCNValidation, prov.IsHTTPS() && prov.CNValidation ? 1 : 0);
  put(kFirmwareUrl, s_.ROMFullPath());
  const std::string root = s_.ROMRootPath();
  put(kCertificateUrl, root.empty() ? std::string() : root + "/velm.crt");

  const TTarnMRegionalSettings& g = s_.Regional;
  put(kLanguage, TarnMLanguageName(g.Language));
  put(kDialTone, TarnMCountryName(g.DialTone));
  put(kTimeZone, g.TarnMTimeZone());
  put(kTimeZoneName, g.TarnMTimeZoneName());
  put(kInternalRing, g.InternalRing + 1);
  put(kExternalRing, g.ExternalRing + 1);

  if (nf) {
    put(kUserPassword, "user:" + s_.UserPassword);
    put(kAdminPassword, "admin:" + s_.AdminPassword);
  } else {
    put(kUserPassword, s_.UserPassword);
    put(kAdminPassword, s_.AdminPassword);
  }
  put(kTimeFormat, g.TimeFormat);
  if (nf || info.DateFormatSupported) put(kDateFormat, g.DateFormat);
  put(kCallWaiting, s_.CallWaitingTone ? 1 : 0);
  // The new format names a static address 2.
  put(kStaticIP, s_.StaticIP ? (nf ? 2 : 1) : 0);
  put(kTimeServer, s_.NTPServer);
  if (s_.StaticIP) {
    put(kMask, s_.SubnetMask);
    put(kGateway, s_.DefaultGateway);
    put(kDNS1, dotted_or_empty(s_.PrimaryDNS));
    put(kDNS2, dotted_or_empty(s_.SecondaryDNS));
  }
  if (nf && tarnr(s_.Model))
    w_.Set(kAudioTos, s_.RTPDSCP);
  else
    put(kRTPDSCP, s_.RTPDSCP);
  put(kSIPDSCP, s_.SIPDSCP);
  if (s_.Model == trSpruce) {
    put(kVideoDSCP, s_.VideoDSCP);
    put(kVideoCalls, s_.VideoCalls);
  }
  if (info.BacklightSupported) put(kBacklight, s_.Backlight);
  put(kVlanLan, s_.EnableVLAN_LAN ? 1 : 0);
  put(kVlanLanId, s_.VLANId_LAN);
  put(kVlanLanCoS, s_.VLANCoS_LAN);
  put(kVlanPc, s_.EnableVLAN_PC ? 1 : 0);
  put(kVlanPcId, s_.VLANId_PC);
  put(kVlanPcCoS, s_.VLANCoS_PC);
  put(kLLDP, s_.EnableLLDP ? 1 : 0);
  put(kLLDPInterval, s_.LLDPPacketInterval);
  put(kMuteIntercom, s_.MuteIntercom ? 1 : 0);
  put(kIntercomBarge, s_.AllowPagingInterruption ? 1 : 0);
  // The new format asks whether do-not-disturb is allowed, the old one whether it is forbidden.
  put(kDND, (nf ? !s_.DisableDND : s_.DisableDND) ? 1 : 0);
  if (info.KeyAlertSupported) put(kKeyAlert, s_.KeyAlert ? 1 : 0);
  for (std::size_t i = 0; i < s_.Lines.size(); ++i) WriteAccount(s_.Lines[i], static_cast<int>(i));
  if (includeKeys_) TarnMWriteKeySettings(w_, s_.Keys);
}

void TTarnMProfileCfg::WriteAccount(const TRegistrationLine& line, int index) {
  if (!line.Enabled()) return;
  const bool nf = w_.NewFormat();
  const int n = nf ? index + 1 : index;
  auto put = [&](const Param& p, const auto& v, std::initializer_list<int> args) { w_.Set(pick(p, nf), v, args); };

  put(kExpires, line.Expires, {n});
  put(kTransport, static_cast<int>(line.SIPTransport), {n});
  put(kVoiceMail, line.VoiceMail, {n});
  put(kRegHost, line.Registrar.Host, {n});
  put(kRegPort, line.Registrar.Port, {n});
  put(kOutboundUsed, line.OutboundProxy.Source != asNone ? 1 : 0, {n});
  put(kOutboundHost, line.OutboundProxy.Host, {n});
  put(kOutboundPort, line.OutboundProxy.Port, {n});
  put(kKeepAlive, line.UDPKeepAlive ? 1 : 0, {n});
  put(kKeepAliveTime, line.UDPKeepAliveTime, {n});
  if (line.BackupRegistrar.Source != asNone) {
    put(kBackupHost, line.BackupRegistrar.Host, {n});
    put(kBackupPort, line.BackupRegistrar.Port, {n});
    put(kBackupExpires, line.Expires, {n});
    put(kBackupTransport, static_cast<int>(line.SIPTransport), {n});
  }
  put(kDTMF, s_.DTMFInband ? 0 : 1, {n});
  put(kSrtp, s_.Srtp ? 1 : 0, {n});
  put(kEarlyMedia, s_.EarlyMedia ? 1 : 0, {n});
  put(kBlfPeriod, s_.BlfSubscriptionPeriod, {n});
  put(kMissedCallLog, s_.MissedCallIndicator ? 1 : 0, {n});
  for (int i = 0; i < s_.Codecs.VisibleCount(); ++i) {
    const TVoiceCodec& c = s_.Codecs.VisibleItems(i);
    if (codec_number(c.CodecType) == 0) continue;
    const int number = nf ? codec_number(c.CodecType) : codec_number(c.CodecType) - 1;
    put(kCodecEnable, c.Disabled() ? 0 : 1, {n, number});
    put(kCodecPriority, c.Priority, {n, number});
  }
}

// ---- device ----

std::string TTarnMDeviceCfg::GenerateAutoConfig() {
  const bool nf = w_.NewFormat();
  auto put = [&](const Param& p, const auto& v, std::initializer_list<int> args) { w_.Set(pick(p, nf), v, args); };
  for (std::size_t i = 0; i < s_.Lines.size(); ++i)
    put(kAccountEnable, s_.Lines[i].Enabled ? 1 : 0, {nf ? static_cast<int>(i) + 1 : static_cast<int>(i)});
  for (std::size_t i = 0; i < s_.Lines.size(); ++i) {
    const TLine& l = s_.Lines[i];
    if (!l.Enabled) continue;
    const int n = nf ? static_cast<int>(i) + 1 : static_cast<int>(i);
    put(kDisplayName, l.DeviceId, {n});
    put(kAuthName, l.UserAuth, {n});
    put(kUserName, l.DeviceId, {n});
    put(kLinePassword, l.Password, {n});
    put(kLineLabel, l.LineLabel, {n});
  }
  TarnMWriteKeySettings(w_, s_.Keys);
  if (s_.Profile->StaticIP) put(kDeviceIP, s_.LanIP, {});
  return w_.File().GetBody(nf);
}

void TarnMWriteKeySettings(TTarnMCfgWriter& w, const TTarnMKeySettings& keys) {
  const TTarnMServant* servant = keys.PhoneKeys.Servant();
  for (int k = 0; k < keys.PhoneKeys.Count(); ++k)
    write_key(w, kPhoneKeyParams, keys.PhoneKeys.Keys(k), servant, {k + 1});
  // Module keys are numbered from 1 in the new format and from 0 in the old one.
  const int first = w.NewFormat() ? 1 : 0;
  for (int m = 0; m < keys.ExpansionModules.Count(); ++m) {
    const TExpansionModule& module = keys.ExpansionModules.Modules(m);
    if (!module.Enabled) continue;
    for (int k = 0; k < module.Keys.Count(); ++k)
      write_key(w, kExpKeyParams, module.Keys.Keys(k), servant, {m + 1, k + first});
  }
}

std::string TarnMPhoneFile(const TTarnMProfileSettings& profile, const TTarnMDeviceSettings& device) {
  const bool nf = TarnMNewFormat(profile.Model);
  return MergePhoneFile(TTarnMProfileCfg(profile).GenerateAutoConfig(), TTarnMDeviceCfg(device).GenerateAutoConfig(),
                        profile.Custom, device.Custom, nf);
}
