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

// clang-format off
constexpr TTarnMParamInfo kParams[kTarnMParamCount] = {
  {tpNone, tsNone, "", false},
  {tpMuteIntercomOld, tsUser, "Features.IntercomMute", false},
  {tpMuteIntercomNew, tsUser, "features.intercom.mute", false},
  {tpIntercomBargeOld, tsUser, "Features.IntercomBarge", false},
  {tpIntercomBargeNew, tsUser, "features.intercom.barge", false},
  {tpDNDOld, tsUser, "Forbidden.DND", false},
  {tpDNDNew, tsUser, "features.dnd.allow", false},
  {tpTransportOld, tsSipAccount, "sipserver1.transport", true},
  {tpTransportNew, tsSipAccount, "account.%d.sip_server.1.transport_type", true},
  {tpExpiresOld, tsSipAccount, "sipserver1.expires", true},
  {tpExpiresNew, tsSipAccount, "account.%d.sip_server.1.expires", true},
  {tpBackupTransportOld, tsSipAccount, "sipserver2.transport", true},
  {tpBackupTransportNew, tsSipAccount, "account.%d.sip_server.2.transport_type", true},
  {tpBackupExpiresOld, tsSipAccount, "sipserver2.expires", true},
  {tpBackupExpiresNew, tsSipAccount, "account.%d.sip_server.2.expires", true},
  {tpVoiceMailOld, tsUser, "Message.VoiceNumber%d", true},
  {tpVoiceMailNew, tsUser, "voice_mail.number.%d", true},
  {tpAccountEnableOld, tsSipAccount, "account.Enable", true},
  {tpAccountEnableNew, tsSipAccount, "account.%d.enable", true},
  {tpDisplayNameOld, tsSipAccount, "account.DisplayName", true},
  {tpDisplayNameNew, tsSipAccount, "account.%d.display_name", true},
  {tpAuthNameOld, tsSipAccount, "account.AuthName", true},
  {tpAuthNameNew, tsSipAccount, "account.%d.auth_name", true},
  {tpUserNameOld, tsSipAccount, "account.UserName", true},
  {tpUserNameNew, tsSipAccount, "account.%d.user_name", true},
  {tpLinePasswordOld, tsSipAccount, "account.password", true},
  {tpLinePasswordNew, tsSipAccount, "account.%d.password", true},
  {tpLineLabelOld, tsSipAccount, "account.Label", true},
  {tpLineLabelNew, tsSipAccount, "account.%d.label", true},
  {tpRegHostOld, tsSipAccount, "sipserver1.server", true},
  {tpRegHostNew, tsSipAccount, "account.%d.sip_server.1.address", true},
  {tpRegPortOld, tsSipAccount, "sipserver1.port", true},
  {tpRegPortNew, tsSipAccount, "account.%d.sip_server.1.port", true},
  {tpOutboundUsedOld, tsSipAccount, "account.UseOutboundProxy", true},
  {tpOutboundUsedNew, tsSipAccount, "account.%d.outbound_proxy_enable", true},
  {tpOutboundHostOld, tsSipAccount, "account.OutboundHost", true},
  {tpOutboundHostNew, tsSipAccount, "account.%d.outbound_host", true},
  {tpOutboundPortOld, tsSipAccount, "account.OutboundPort", true},
  {tpOutboundPortNew, tsSipAccount, "account.%d.outbound_port", true},
  {tpBackupHostOld, tsSipAccount, "sipserver2.server", true},
  {tpBackupHostNew, tsSipAccount, "account.%d.sip_server.2.address", true},
  {tpBackupPortOld, tsSipAccount, "sipserver2.port", true},
  {tpBackupPortNew, tsSipAccount, "account.%d.sip_server.2.port", true},
  {tpKeepAliveOld, tsSipAccount, "NAT.EnableUDPUpdate", true},
  {tpKeepAliveNew, tsSipAccount, "account.%d.nat.udp_update_enable", true},
  {tpKeepAliveTimeOld, tsSipAccount, "NAT.UDPUpdateTime", true},
  {tpKeepAliveTimeNew, tsSipAccount, "account.%d.nat.udp_update_time", true},
  {tpStaticIPOld, tsSystem, "Network.eWANType", true},
  {tpStaticIPNew, tsSystem, "network.internet_port.type", true},
  {tpMaskOld, tsSystem, "Network.strWANMask", true},
  {tpMaskNew, tsSystem, "network.internet_port.mask", true},
  {tpGatewayOld, tsSystem, "Network.strWanGateway", true},
  {tpGatewayNew, tsSystem, "network.internet_port.gateway", true},
  {tpDeviceIPOld, tsSystem, "Network.strWANIP", true},
  {tpDeviceIPNew, tsSystem, "network.internet_port.ip", true},
  {tpDNS1Old, tsSystem, "Network.strWanPrimaryDNS", true},
  {tpDNS1New, tsSystem, "network.primary_dns", true},
  {tpDNS2Old, tsSystem, "Network.strWanSecondaryDNS", true},
  {tpDNS2New, tsSystem, "network.secondary_dns", true},
  {tpTimeServerOld, tsSystem, "LocalTime.TimeServer1", true},
  {tpTimeServerNew, tsSystem, "local_time.ntp_server1", true},
  {tpDTMFOld, tsSipAccount, "DTMF.DTMFInbandTransfer", true},
  {tpDTMFNew, tsSipAccount, "account.%d.dtmf.type", true},
  {tpSrtpOld, tsSipAccount, "account.srtp_encryption", true},
  {tpSrtpNew, tsSipAccount, "account.%d.srtp_encryption", true},
  {tpCodecEnableOld, tsSipAccount, "audio%d.enable", true},
  {tpCodecEnableNew, tsSipAccount, "account.%d.codec.%d.enable", true},
  {tpCodecPriorityOld, tsSipAccount, "audio%d.priority", true},
  {tpCodecPriorityNew, tsSipAccount, "account.%d.codec.%d.priority", true},
  {tpRTPDSCPOld, tsSystem, "QOS.RTPTOS", true},
  {tpRTPDSCPNew, tsSystem, "network.qos.rtptos", true},
  {tpAudioTos, tsSystem, "network.qos.audiotos", true},
  {tpSIPDSCPOld, tsSystem, "QOS.SIGNALTOS", true},
  {tpSIPDSCPNew, tsSystem, "network.qos.signaltos", true},
  {tpVideoDSCPNew, tsSystem, "network.qos.videotos", true},
  {tpVideoCallsNew, tsSystem, "video.enable", true},
  {tpEarlyMediaOld, tsSipAccount, "account.earlymedia", true},
  {tpEarlyMediaNew, tsSipAccount, "account.%d.earlymedia", true},
  {tpLanguageOld, tsUser, "Lang.ActiveWebLanguage", true},
  {tpLanguageNew, tsUser, "lang.gui", true},
  {tpDialToneOld, tsUser, "vpm_tone_Country.Country", false},
  {tpDialToneNew, tsUser, "voice.tone.country", false},
  {tpTimeZoneOld, tsSystem, "LocalTime.TimeZone", true},
  {tpTimeZoneNew, tsSystem, "local_time.time_zone", true},
  {tpTimeZoneNameOld, tsSystem, "LocalTime.TimeZoneName", true},
  {tpTimeZoneNameNew, tsSystem, "local_time.time_zone_name", true},
  {tpInternalRingOld, tsUser, "AlertInfo1.Ringer", true},
  {tpInternalRingNew, tsUser, "distinctive_ring_tones.alert_info.2.ringer", true},
  {tpExternalRingOld, tsUser, "AlertInfo0.Ringer", true},
  {tpExternalRingNew, tsUser, "distinctive_ring_tones.alert_info.1.ringer", true},
  {tpCallWaitingOld, tsUser, "Features.Call_WaitingTone", false},
  {tpCallWaitingNew, tsUser, "call_waiting.tone", false},
  {tpVlanLanOld, tsSystem, "VLAN.ISVLAN", true},
  {tpVlanLanNew, tsSystem, "network.vlan.internet_port_enable", true},
  {tpVlanLanIdOld, tsSystem, "VLAN.VID", true},
  {tpVlanLanIdNew, tsSystem, "network.vlan.internet_port_vid", true},
  {tpVlanLanCoSOld, tsSystem, "VLAN.USRPRIORITY", true},
  {tpVlanLanCoSNew, tsSystem, "network.vlan.internet_port_priority", true},
  {tpVlanPcOld, tsSystem, "VLAN.PC_PORT_VLAN_ENABLE", true},
  {tpVlanPcNew, tsSystem, "network.vlan.pc_port_enable", true},
  {tpVlanPcIdOld, tsSystem, "VLAN.PC_PORT_VID", true},
  {tpVlanPcIdNew, tsSystem, "network.vlan.pc_port_vid", true},
  {tpVlanPcCoSOld, tsSystem, "VLAN.PC_PORT_PRIORITY", true},
  {tpVlanPcCoSNew, tsSystem, "network.vlan.pc_port_priority", true},
  {tpLLDPOld, tsSystem, "LLDP.EnableLLDP", true},
  {tpLLDPNew, tsSystem, "network.lldp.enable", true},
  {tpLLDPIntervalOld, tsSystem, "LLDP.PacketInterval", true},
  {tpLLDPIntervalNew, tsSystem, "network.lldp.packet_interval", true},
  {tpUserPasswordOld, tsPassword, "user", false},
  {tpUserPasswordNew, tsUser, "security.user_password", false},
  {tpAdminPasswordOld, tsPassword, "admin", false},
  {tpAdminPasswordNew, tsPassword, "security.user_password", false},
  {tpBlfPeriodOld, tsSipAccount, "blf.SubscribePeriod", true},
  {tpBlfPeriodNew, tsSipAccount, "account.%d.blf.subscribe_period", true},
  {tpMissedCallLogOld, tsSipAccount, "account.MissedCallLog", false},
  {tpMissedCallLogNew, tsSipAccount, "account.%d.missed_calllog", false},
  {tpBacklightOld, tsUser, "PhoneSetting.BacklightTime", true},
  {tpBacklightNew, tsUser, "phone_setting.backlight_time", true},
  {tpKeyAlertOld, tsUser, "PhoneSetting.SwitchPageKeyShowStatus", true},
  {tpKeyAlertNew, tsUser, "phone_setting.page_tip", true},
  {tpUrlPriorityOld, tsSystem, "AutoProvision.url_priority", true},
  {tpDhcpOptionNew, tsSystem, "auto_provision.dhcp_option.enable", true},
  {tpDhcpUserOptionsOld, tsSystem, "AutoProvision.listUserOptions", true},
  {tpDhcpUserOptionsNew, tsSystem, "auto_provision.dhcp_option.list_user_options", true},
  {tpDhcpUserOptionsTypeOld, tsSystem, "AutoProvision.nUserOptionsType", true},
  {tpProvisioningUrlOld, tsSystem, "AutoProvision.strServerURL", true},
  {tpProvisioningUrlNew, tsSystem, "auto_provision.server.url", true},
  {tpCNValidationOld, tsDynamic, "https.CNValidation", true},
  {tpCNValidationNew, tsDynamic, "security.cn_validation", true},
  {tpFirmwareUrlOld, tsFirmware, "url", false},
  {tpFirmwareUrlNew, tsFirmware, "firmware.url", false},
  {tpCertificateUrlOld, tsCertificate, "url", false},
  {tpCertificateUrlNew, tsCertificate, "trusted_certificates.url", false},
  {tpKeyTypeOld, tsPhoneKeys, "memory%d.DKtype", true},
  {tpKeyTypeNew, tsPhoneKeys, "linekey.%d.type", true},
  {tpKeyLineOld, tsPhoneKeys, "memory%d.Line", true},
  {tpKeyLineNew, tsPhoneKeys, "linekey.%d.line", true},
  {tpKeyValueOld, tsPhoneKeys, "memory%d.Value", true},
  {tpKeyValueNew, tsPhoneKeys, "linekey.%d.value", true},
  {tpKeyLabelOld, tsPhoneKeys, "memory%d.Label", true},
  {tpKeyLabelNew, tsPhoneKeys, "linekey.%d.label", true},
  {tpKeyPickupOld, tsPhoneKeys, "memory%d.PickupValue", true},
  {tpKeyPickupNew, tsPhoneKeys, "linekey.%d.pickup_value", true},
  {tpExpKeyTypeOld, tsExpKeys, "Key%d.DKtype", true},
  {tpExpKeyTypeNew, tsExpKeys, "expansion_module.%d.key.%d.type", true},
  {tpExpKeyLineOld, tsExpKeys, "Key%d.Line", true},
  {tpExpKeyLineNew, tsExpKeys, "expansion_module.%d.key.%d.line", true},
  {tpExpKeyValueOld, tsExpKeys, "Key%d.Value", true},
  {tpExpKeyValueNew, tsExpKeys, "expansion_module.%d.key.%d.value", true},
  {tpExpKeyLabelOld, tsExpKeys, "Key%d.Label", true},
  {tpExpKeyLabelNew, tsExpKeys, "expansion_module.%d.key.%d.label", true},
  {tpExpKeyPickupOld, tsExpKeys, "Key%d.PickupValue", true},
  {tpExpKeyPickupNew, tsExpKeys, "expansion_module.%d.key.%d.pickup_value", true},
  {tpTimeFormatOld, tsSystem, "LocalTime.TimeFormat", true},
  {tpTimeFormatNew, tsSystem, "local_time.time_format", true},
  {tpDateFormatOld, tsSystem, "LocalTime.DateFormat", true},
  {tpDateFormatNew, tsSystem, "local_time.date_format", true},
};
// clang-format on

constexpr bool indexed_by_member() {
  for (int i = 0; i < kTarnMParamCount; ++i)
    if (kParams[i].id != i) return false;
  return true;
}
static_assert(indexed_by_member());

// A setting's old-format and new-format file parameters (tpNone: no key in that format).
struct Param {
  TTarnMParam old, nu;
};

// clang-format off
constexpr Param kMuteIntercom{tpMuteIntercomOld, tpMuteIntercomNew};
constexpr Param kIntercomBarge{tpIntercomBargeOld, tpIntercomBargeNew};
constexpr Param kDND{tpDNDOld, tpDNDNew};
constexpr Param kTransport{tpTransportOld, tpTransportNew};
constexpr Param kExpires{tpExpiresOld, tpExpiresNew};
constexpr Param kBackupTransport{tpBackupTransportOld, tpBackupTransportNew};
constexpr Param kBackupExpires{tpBackupExpiresOld, tpBackupExpiresNew};
constexpr Param kVoiceMail{tpVoiceMailOld, tpVoiceMailNew};
constexpr Param kAccountEnable{tpAccountEnableOld, tpAccountEnableNew};
constexpr Param kDisplayName{tpDisplayNameOld, tpDisplayNameNew};
constexpr Param kAuthName{tpAuthNameOld, tpAuthNameNew};
constexpr Param kUserName{tpUserNameOld, tpUserNameNew};
constexpr Param kLinePassword{tpLinePasswordOld, tpLinePasswordNew};
constexpr Param kLineLabel{tpLineLabelOld, tpLineLabelNew};
constexpr Param kRegHost{tpRegHostOld, tpRegHostNew};
constexpr Param kRegPort{tpRegPortOld, tpRegPortNew};
constexpr Param kOutboundUsed{tpOutboundUsedOld, tpOutboundUsedNew};
constexpr Param kOutboundHost{tpOutboundHostOld, tpOutboundHostNew};
constexpr Param kOutboundPort{tpOutboundPortOld, tpOutboundPortNew};
constexpr Param kBackupHost{tpBackupHostOld, tpBackupHostNew};
constexpr Param kBackupPort{tpBackupPortOld, tpBackupPortNew};
constexpr Param kKeepAlive{tpKeepAliveOld, tpKeepAliveNew};
constexpr Param kKeepAliveTime{tpKeepAliveTimeOld, tpKeepAliveTimeNew};
constexpr Param kStaticIP{tpStaticIPOld, tpStaticIPNew};
constexpr Param kMask{tpMaskOld, tpMaskNew};
constexpr Param kGateway{tpGatewayOld, tpGatewayNew};
constexpr Param kDeviceIP{tpDeviceIPOld, tpDeviceIPNew};
constexpr Param kDNS1{tpDNS1Old, tpDNS1New};
constexpr Param kDNS2{tpDNS2Old, tpDNS2New};
constexpr Param kTimeServer{tpTimeServerOld, tpTimeServerNew};
constexpr Param kDTMF{tpDTMFOld, tpDTMFNew};
constexpr Param kSrtp{tpSrtpOld, tpSrtpNew};
constexpr Param kCodecEnable{tpCodecEnableOld, tpCodecEnableNew};
constexpr Param kCodecPriority{tpCodecPriorityOld, tpCodecPriorityNew};
constexpr Param kRTPDSCP{tpRTPDSCPOld, tpRTPDSCPNew};
constexpr Param kSIPDSCP{tpSIPDSCPOld, tpSIPDSCPNew};
constexpr Param kVideoDSCP{tpNone, tpVideoDSCPNew};
constexpr Param kVideoCalls{tpNone, tpVideoCallsNew};
constexpr Param kEarlyMedia{tpEarlyMediaOld, tpEarlyMediaNew};
constexpr Param kLanguage{tpLanguageOld, tpLanguageNew};
constexpr Param kDialTone{tpDialToneOld, tpDialToneNew};
constexpr Param kTimeZone{tpTimeZoneOld, tpTimeZoneNew};
constexpr Param kTimeZoneName{tpTimeZoneNameOld, tpTimeZoneNameNew};
constexpr Param kInternalRing{tpInternalRingOld, tpInternalRingNew};
constexpr Param kExternalRing{tpExternalRingOld, tpExternalRingNew};
constexpr Param kCallWaiting{tpCallWaitingOld, tpCallWaitingNew};
constexpr Param kVlanLan{tpVlanLanOld, tpVlanLanNew};
constexpr Param kVlanLanId{tpVlanLanIdOld, tpVlanLanIdNew};
constexpr Param kVlanLanCoS{tpVlanLanCoSOld, tpVlanLanCoSNew};
constexpr Param kVlanPc{tpVlanPcOld, tpVlanPcNew};
constexpr Param kVlanPcId{tpVlanPcIdOld, tpVlanPcIdNew};
constexpr Param kVlanPcCoS{tpVlanPcCoSOld, tpVlanPcCoSNew};
constexpr Param kLLDP{tpLLDPOld, tpLLDPNew};
constexpr Param kLLDPInterval{tpLLDPIntervalOld, tpLLDPIntervalNew};
constexpr Param kUserPassword{tpUserPasswordOld, tpUserPasswordNew};
constexpr Param kAdminPassword{tpAdminPasswordOld, tpAdminPasswordNew};
constexpr Param kBlfPeriod{tpBlfPeriodOld, tpBlfPeriodNew};
constexpr Param kMissedCallLog{tpMissedCallLogOld, tpMissedCallLogNew};
constexpr Param kBacklight{tpBacklightOld, tpBacklightNew};
constexpr Param kKeyAlert{tpKeyAlertOld, tpKeyAlertNew};
constexpr Param kUrlPriority{tpUrlPriorityOld, tpNone};
constexpr Param kDhcpOption{tpNone, tpDhcpOptionNew};
constexpr Param kDhcpUserOptions{tpDhcpUserOptionsOld, tpDhcpUserOptionsNew};
constexpr Param kDhcpUserOptionsType{tpDhcpUserOptionsTypeOld, tpNone};
constexpr Param kProvisioningUrl{tpProvisioningUrlOld, tpProvisioningUrlNew};
constexpr Param kCNValidation{tpCNValidationOld, tpCNValidationNew};
constexpr Param kFirmwareUrl{tpFirmwareUrlOld, tpFirmwareUrlNew};
constexpr Param kCertificateUrl{tpCertificateUrlOld, tpCertificateUrlNew};
constexpr Param kKeyType{tpKeyTypeOld, tpKeyTypeNew};
constexpr Param kKeyLine{tpKeyLineOld, tpKeyLineNew};
constexpr Param kKeyValue{tpKeyValueOld, tpKeyValueNew};
constexpr Param kKeyLabel{tpKeyLabelOld, tpKeyLabelNew};
constexpr Param kKeyPickup{tpKeyPickupOld, tpKeyPickupNew};
constexpr Param kExpKeyType{tpExpKeyTypeOld, tpExpKeyTypeNew};
constexpr Param kExpKeyLine{tpExpKeyLineOld, tpExpKeyLineNew};
constexpr Param kExpKeyValue{tpExpKeyValueOld, tpExpKeyValueNew};
constexpr Param kExpKeyLabel{tpExpKeyLabelOld, tpExpKeyLabelNew};
constexpr Param kExpKeyPickup{tpExpKeyPickupOld, tpExpKeyPickupNew};
constexpr Param kTimeFormat{tpTimeFormatOld, tpTimeFormatNew};
constexpr Param kDateFormat{tpDateFormatOld, tpDateFormatNew};
// clang-format on

TTarnMParam pick(const Param& p, bool newFormat) { return newFormat ? p.nu : p.old; }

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

void write_key(TTarnMBaseConfigMgr& w, const KeyParams& ps, TTarnMKey key, const TTarnMServant* servant,
               std::initializer_list<int> args) {
  const bool nf = w.NewFormat();
  const TTarnMModelInfo& info = TarnMModelInfo(w.Model());
  if (info.LabeledKeys && key.KeyType == ktLine && key.Value.empty()) key.Value = "0";
  w.SetValue(pick(*ps.type, nf), key.Info().DKType, args);
  if (key.KeyType == ktNone) return;
  const int line = key_line(key);
  w.SetValue(pick(*ps.line, nf), line == -1 ? std::string() : std::to_string(line), args);
  w.SetValue(pick(*ps.value, nf), key.FormattedValue(servant), args);
  const bool bare = info.PickupNoExtension && starts_with_ignoring_case(key.Info().PickupTmpl, "pickup.");
  w.SetValue(pick(*ps.pickup, nf), bare ? std::string("pickup.") : key.FormattedPickup(servant), args);
  w.SetValue(pick(*ps.label, nf), key.KeyLabel, args);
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

const TTarnMParamInfo& TarnMParamInfo(TTarnMParam param) { return kParams[param]; }

void TTarnMBaseConfigMgr::SetValue(TTarnMParam param, std::string value, std::initializer_list<int> a) {
  const TTarnMParamInfo& p = TarnMParamInfo(param);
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
        key = fill(p.cfg, args);
      else
        key = args.size() < 2 ? std::string(p.cfg) : fill(p.cfg, {args[1]});
      break;
    }
    case tsExpKeys: {
      const int m = args.empty() ? 0 : args[0];
      section = fill(TarnMSectionTemplate(tsExpKeys), {m});
      key = nf ? fill(p.cfg, args) : fill(p.cfg, std::vector<int>(args.begin() + (args.empty() ? 0 : 1), args.end()));
      break;
    }
    case tsDynamic: {
      const TTarnMSection real = TarnMModelInfo(model_).CNValidationSection == cnUser ? tsUser : tsSystem;
      section = fill(TarnMSectionTemplate(real), {reboot});
      key = p.cfg;
      break;
    }
    case tsSystem:
    case tsUser:
    case tsPhoneKeys:
      section = fill(TarnMSectionTemplate(p.section), {reboot});
      key = fill(p.cfg, args);
      break;
    default:
      section = TarnMSectionTemplate(p.section);
      key = fill(p.cfg, args);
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
  auto put = [&](const Param& p, const auto& v, std::initializer_list<int> args = {}) { w_.SetValue(pick(p, nf), v, args); };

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
    w_.SetValue(tpAudioTos, s_.RTPDSCP);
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
  auto put = [&](const Param& p, const auto& v, std::initializer_list<int> args) { w_.SetValue(pick(p, nf), v, args); };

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
  auto put = [&](const Param& p, const auto& v, std::initializer_list<int> args) { w_.SetValue(pick(p, nf), v, args); };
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

void TarnMWriteKeySettings(TTarnMBaseConfigMgr& w, const TTarnMKeySettings& keys) {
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
