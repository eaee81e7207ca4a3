/*
 * Turns a profile's or device's settings into named values and, for the phone file, into sections
 * and keys. A table gives each parameter its place, and each setting is paired with its old-format
 * and new-format parameter. The base WriteSettings methods walk the settings and send each one
 * through the virtual SetValue, so the derived class decides where it lands. The Cfg classes
 * adjust some values there and pass them to TarnMSetCfgValue, which fills Cfg. GenerateAutoConfig
 * must run WriteSettings before it takes the body, and TarnMPhoneFile merges the profile's and the
 * device's text.
 */
#include "TarnMConfigManager.h"

#include <vector>

namespace {

// clang-format off
constexpr TTarnMParamInfo kParams[kTarnMParamCount] = {
  {tpNone, tsNone, "", "", false, false},
  {tpMuteIntercomOld, tsUser, "Features.IntercomMute", "MuteIntercom", false, false},
  {tpMuteIntercomNew, tsUser, "features.intercom.mute", "MuteIntercom", false, true},
  {tpIntercomBargeOld, tsUser, "Features.IntercomBarge", "IntercomBarge", false, false},
  {tpIntercomBargeNew, tsUser, "features.intercom.barge", "IntercomBarge", false, true},
  {tpDNDOld, tsUser, "Forbidden.DND", "", false, false},
  {tpDNDNew, tsUser, "features.dnd.allow", "", false, true},
  {tpTransportOld, tsSipAccount, "sipserver1.transport", "LineTransport_%d", true, false},
  {tpTransportNew, tsSipAccount, "account.%d.sip_server.1.transport_type", "LineTransport_%d", true, true},
  {tpExpiresOld, tsSipAccount, "sipserver1.expires", "LineExpires_%d", true, false},
  {tpExpiresNew, tsSipAccount, "account.%d.sip_server.1.expires", "LineExpires_%d", true, true},
  {tpBackupTransportOld, tsSipAccount, "sipserver2.transport", "", true, false},
  {tpBackupTransportNew, tsSipAccount, "account.%d.sip_server.2.transport_type", "", true, true},
  {tpBackupExpiresOld, tsSipAccount, "sipserver2.expires", "", true, false},
  {tpBackupExpiresNew, tsSipAccount, "account.%d.sip_server.2.expires", "", true, true},
  {tpVoiceMailOld, tsUser, "Message.VoiceNumber%d", "LineVoiceMail_%d", true, false},
  {tpVoiceMailNew, tsUser, "voice_mail.number.%d", "LineVoiceMail_%d", true, true},
  {tpAccountEnableOld, tsSipAccount, "account.Enable", "", true, false},
  {tpAccountEnableNew, tsSipAccount, "account.%d.enable", "", true, true},
  {tpDisplayNameOld, tsSipAccount, "account.DisplayName", "", true, false},
  {tpDisplayNameNew, tsSipAccount, "account.%d.display_name", "", true, true},
  {tpAuthNameOld, tsSipAccount, "account.AuthName", "", true, false},
  {tpAuthNameNew, tsSipAccount, "account.%d.auth_name", "", true, true},
  {tpUserNameOld, tsSipAccount, "account.UserName", "", true, false},
  {tpUserNameNew, tsSipAccount, "account.%d.user_name", "", true, true},
  {tpLinePasswordOld, tsSipAccount, "account.password", "", true, false},
  {tpLinePasswordNew, tsSipAccount, "account.%d.password", "", true, true},
  {tpLineLabelOld, tsSipAccount, "account.Label", "", true, false},
  {tpLineLabelNew, tsSipAccount, "account.%d.label", "", true, true},
  {tpRegHostOld, tsSipAccount, "sipserver1.server", "", true, false},
  {tpRegHostNew, tsSipAccount, "account.%d.sip_server.1.address", "", true, true},
  {tpRegPortOld, tsSipAccount, "sipserver1.port", "", true, false},
  {tpRegPortNew, tsSipAccount, "account.%d.sip_server.1.port", "", true, true},
  {tpOutboundUsedOld, tsSipAccount, "account.UseOutboundProxy", "", true, false},
  {tpOutboundUsedNew, tsSipAccount, "account.%d.outbound_proxy_enable", "", true, true},
  {tpOutboundHostOld, tsSipAccount, "account.OutboundHost", "", true, false},
  {tpOutboundHostNew, tsSipAccount, "account.%d.outbound_host", "", true, true},
  {tpOutboundPortOld, tsSipAccount, "account.OutboundPort", "", true, false},
  {tpOutboundPortNew, tsSipAccount, "account.%d.outbound_port", "", true, true},
  {tpBackupHostOld, tsSipAccount, "sipserver2.server", "", true, false},
  {tpBackupHostNew, tsSipAccount, "account.%d.sip_server.2.address", "", true, true},
  {tpBackupPortOld, tsSipAccount, "sipserver2.port", "", true, false},
  {tpBackupPortNew, tsSipAccount, "account.%d.sip_server.2.port", "", true, true},
  {tpKeepAliveOld, tsSipAccount, "NAT.EnableUDPUpdate", "LineEnableUDPUpdate_%d", true, false},
  {tpKeepAliveNew, tsSipAccount, "account.%d.nat.udp_update_enable", "LineEnableUDPUpdate_%d", true, true},
  {tpKeepAliveTimeOld, tsSipAccount, "NAT.UDPUpdateTime", "LineUDPUpdateTime_%d", true, false},
  {tpKeepAliveTimeNew, tsSipAccount, "account.%d.nat.udp_update_time", "LineUDPUpdateTime_%d", true, true},
  {tpStaticIPOld, tsSystem, "Network.eWANType", "NetworkUseStaticIP", true, false},
  {tpStaticIPNew, tsSystem, "network.internet_port.type", "NetworkUseStaticIP", true, true},
  {tpMaskOld, tsSystem, "Network.strWANMask", "NetworkSubnetMask", true, false},
  {tpMaskNew, tsSystem, "network.internet_port.mask", "NetworkSubnetMask", true, true},
  {tpGatewayOld, tsSystem, "Network.strWanGateway", "NetworkGateway", true, false},
  {tpGatewayNew, tsSystem, "network.internet_port.gateway", "NetworkGateway", true, true},
  {tpDeviceIPOld, tsSystem, "Network.strWANIP", "", true, false},
  {tpDeviceIPNew, tsSystem, "network.internet_port.ip", "", true, true},
  {tpDNS1Old, tsSystem, "Network.strWanPrimaryDNS", "NetworkDNS1", true, false},
  {tpDNS1New, tsSystem, "network.primary_dns", "NetworkDNS1", true, true},
  {tpDNS2Old, tsSystem, "Network.strWanSecondaryDNS", "NetworkDNS2", true, false},
  {tpDNS2New, tsSystem, "network.secondary_dns", "NetworkDNS2", true, true},
  {tpTimeServerOld, tsSystem, "LocalTime.TimeServer1", "NetworkNTP1", true, false},
  {tpTimeServerNew, tsSystem, "local_time.ntp_server1", "NetworkNTP1", true, true},
  {tpDTMFOld, tsSipAccount, "DTMF.DTMFInbandTransfer", "DTMFInbandTransfer", true, false},
  {tpDTMFNew, tsSipAccount, "account.%d.dtmf.type", "DTMFInbandTransfer", true, true},
  {tpSrtpOld, tsSipAccount, "account.srtp_encryption", "SrtpEncryption", true, false},
  {tpSrtpNew, tsSipAccount, "account.%d.srtp_encryption", "SrtpEncryption", true, true},
  {tpCodecEnableOld, tsSipAccount, "audio%d.enable", "", true, false},
  {tpCodecEnableNew, tsSipAccount, "account.%d.codec.%d.enable", "", true, true},
  {tpCodecPriorityOld, tsSipAccount, "audio%d.priority", "", true, false},
  {tpCodecPriorityNew, tsSipAccount, "account.%d.codec.%d.priority", "", true, true},
  {tpRTPDSCPOld, tsSystem, "QOS.RTPTOS", "RTPDSCP", true, false},
  {tpRTPDSCPNew, tsSystem, "network.qos.rtptos", "RTPDSCP", true, true},
  {tpAudioTos, tsSystem, "network.qos.audiotos", "", true, true},
  {tpSIPDSCPOld, tsSystem, "QOS.SIGNALTOS", "SIPDSCP", true, false},
  {tpSIPDSCPNew, tsSystem, "network.qos.signaltos", "SIPDSCP", true, true},
  {tpVideoDSCPNew, tsSystem, "network.qos.videotos", "VideoDSCP", true, true},
  {tpVideoCallsNew, tsSystem, "video.enable", "EnableVIDEO", true, true},
  {tpEarlyMediaOld, tsSipAccount, "account.earlymedia", "EnableEarlyMedia", true, false},
  {tpEarlyMediaNew, tsSipAccount, "account.%d.earlymedia", "EnableEarlyMedia", true, true},
  {tpLanguageOld, tsUser, "Lang.ActiveWebLanguage", "Language", true, false},
  {tpLanguageNew, tsUser, "lang.gui", "Language", true, true},
  {tpDialToneOld, tsUser, "vpm_tone_Country.Country", "DialTone", false, false},
  {tpDialToneNew, tsUser, "voice.tone.country", "DialTone", false, true},
  {tpTimeZoneOld, tsSystem, "LocalTime.TimeZone", "TimeZone", true, false},
  {tpTimeZoneNew, tsSystem, "local_time.time_zone", "TimeZone", true, true},
  {tpTimeZoneNameOld, tsSystem, "LocalTime.TimeZoneName", "", true, false},
  {tpTimeZoneNameNew, tsSystem, "local_time.time_zone_name", "", true, true},
  {tpInternalRingOld, tsUser, "AlertInfo1.Ringer", "InternalRing", true, false},
  {tpInternalRingNew, tsUser, "distinctive_ring_tones.alert_info.2.ringer", "InternalRing", true, true},
  {tpExternalRingOld, tsUser, "AlertInfo0.Ringer", "ExternalRing", true, false},
  {tpExternalRingNew, tsUser, "distinctive_ring_tones.alert_info.1.ringer", "ExternalRing", true, true},
  {tpCallWaitingOld, tsUser, "Features.Call_WaitingTone", "EnableCallWaitingTone", false, false},
  {tpCallWaitingNew, tsUser, "call_waiting.tone", "EnableCallWaitingTone", false, true},
  {tpVlanLanOld, tsSystem, "VLAN.ISVLAN", "EnableVLAN_LAN", true, false},
  {tpVlanLanNew, tsSystem, "network.vlan.internet_port_enable", "EnableVLAN_LAN", true, true},
  {tpVlanLanIdOld, tsSystem, "VLAN.VID", "VLANID_LAN", true, false},
  {tpVlanLanIdNew, tsSystem, "network.vlan.internet_port_vid", "VLANID_LAN", true, true},
  {tpVlanLanCoSOld, tsSystem, "VLAN.USRPRIORITY", "VLANCoS_LAN", true, false},
  {tpVlanLanCoSNew, tsSystem, "network.vlan.internet_port_priority", "VLANCoS_LAN", true, true},
  {tpVlanPcOld, tsSystem, "VLAN.PC_PORT_VLAN_ENABLE", "EnableVLAN_PC", true, false},
  {tpVlanPcNew, tsSystem, "network.vlan.pc_port_enable", "EnableVLAN_PC", true, true},
  {tpVlanPcIdOld, tsSystem, "VLAN.PC_PORT_VID", "VLANID_PC", true, false},
  {tpVlanPcIdNew, tsSystem, "network.vlan.pc_port_vid", "VLANID_PC", true, true},
  {tpVlanPcCoSOld, tsSystem, "VLAN.PC_PORT_PRIORITY", "VLANCoS_PC", true, false},
  {tpVlanPcCoSNew, tsSystem, "network.vlan.pc_port_priority", "VLANCoS_PC", true, true},
  {tpLLDPOld, tsSystem, "LLDP.EnableLLDP", "EnableLLDP", true, false},
  {tpLLDPNew, tsSystem, "network.lldp.enable", "EnableLLDP", true, true},
  {tpLLDPIntervalOld, tsSystem, "LLDP.PacketInterval", "LLDP_PocketInterval", true, false},
  {tpLLDPIntervalNew, tsSystem, "network.lldp.packet_interval", "LLDP_PocketInterval", true, true},
  {tpUserPasswordOld, tsPassword, "user", "", false, false},
  {tpUserPasswordNew, tsUser, "security.user_password", "", false, true},
  {tpAdminPasswordOld, tsPassword, "admin", "", false, false},
  {tpAdminPasswordNew, tsPassword, "security.user_password", "", false, true},
  {tpBlfPeriodOld, tsSipAccount, "blf.SubscribePeriod", "BlfSubscribedPeriod", true, false},
  {tpBlfPeriodNew, tsSipAccount, "account.%d.blf.subscribe_period", "BlfSubscribedPeriod", true, true},
  {tpMissedCallLogOld, tsSipAccount, "account.MissedCallLog", "SaveCallHistory", false, false},
  {tpMissedCallLogNew, tsSipAccount, "account.%d.missed_calllog", "SaveCallHistory", false, true},
  {tpBacklightOld, tsUser, "PhoneSetting.BacklightTime", "BacklightTime", true, false},
  {tpBacklightNew, tsUser, "phone_setting.backlight_time", "BacklightTime", true, true},
  {tpKeyAlertOld, tsUser, "PhoneSetting.SwitchPageKeyShowStatus", "KeyAlert", true, false},
  {tpKeyAlertNew, tsUser, "phone_setting.page_tip", "KeyAlert", true, true},
  {tpUrlPriorityOld, tsSystem, "AutoProvision.url_priority", "", true, false},
  {tpDhcpOptionNew, tsSystem, "auto_provision.dhcp_option.enable", "", true, true},
  {tpDhcpUserOptionsOld, tsSystem, "AutoProvision.listUserOptions", "", true, false},
  {tpDhcpUserOptionsNew, tsSystem, "auto_provision.dhcp_option.list_user_options", "", true, true},
  {tpDhcpUserOptionsTypeOld, tsSystem, "AutoProvision.nUserOptionsType", "", true, false},
  {tpProvisioningUrlOld, tsSystem, "AutoProvision.strServerURL", "", true, false},
  {tpProvisioningUrlNew, tsSystem, "auto_provision.server.url", "", true, true},
  {tpCNValidationOld, tsDynamic, "https.CNValidation", "", true, false},
  {tpCNValidationNew, tsDynamic, "security.cn_validation", "", true, true},
  {tpFirmwareUrlOld, tsFirmware, "url", "", false, false},
  {tpFirmwareUrlNew, tsFirmware, "firmware.url", "", false, true},
  {tpCertificateUrlOld, tsCertificate, "url", "", false, false},
  {tpCertificateUrlNew, tsCertificate, "trusted_certificates.url", "", false, true},
  {tpKeyTypeOld, tsPhoneKeys, "memory%d.DKtype", "", true, false},
  {tpKeyTypeNew, tsPhoneKeys, "linekey.%d.type", "", true, true},
  {tpKeyLineOld, tsPhoneKeys, "memory%d.Line", "", true, false},
  {tpKeyLineNew, tsPhoneKeys, "linekey.%d.line", "", true, true},
  {tpKeyValueOld, tsPhoneKeys, "memory%d.Value", "", true, false},
  {tpKeyValueNew, tsPhoneKeys, "linekey.%d.value", "", true, true},
  {tpKeyLabelOld, tsPhoneKeys, "memory%d.Label", "", true, false},
  {tpKeyLabelNew, tsPhoneKeys, "linekey.%d.label", "", true, true},
  {tpKeyPickupOld, tsPhoneKeys, "memory%d.PickupValue", "", true, false},
  {tpKeyPickupNew, tsPhoneKeys, "linekey.%d.pickup_value", "", true, true},
  {tpExpKeyTypeOld, tsExpKeys, "Key%d.DKtype", "", true, false},
  {tpExpKeyTypeNew, tsExpKeys, "expansion_module.%d.key.%d.type", "", true, true},
  {tpExpKeyLineOld, tsExpKeys, "Key%d.Line", "", true, false},
  {tpExpKeyLineNew, tsExpKeys, "expansion_module.%d.key.%d.line", "", true, true},
  {tpExpKeyValueOld, tsExpKeys, "Key%d.Value", "", true, false},
  {tpExpKeyValueNew, tsExpKeys, "expansion_module.%d.key.%d.value", "", true, true},
  {tpExpKeyLabelOld, tsExpKeys, "Key%d.Label", "", true, false},
  {tpExpKeyLabelNew, tsExpKeys, "expansion_module.%d.key.%d.label", "", true, true},
  {tpExpKeyPickupOld, tsExpKeys, "Key%d.PickupValue", "", true, false},
  {tpExpKeyPickupNew, tsExpKeys, "expansion_module.%d.key.%d.pickup_value", "", true, true},
  {tpTimeFormatOld, tsSystem, "LocalTime.TimeFormat", "TimeFormat", true, false},
  {tpTimeFormatNew, tsSystem, "local_time.time_format", "TimeFormat", true, true},
  {tpDateFormatOld, tsSystem, "LocalTime.DateFormat", "DateFormat", true, false},
  {tpDateFormatNew, tsSystem, "local_time.date_format", "DateFormat", true, true},
  // Kept only in the settings tree.
  {tpModel, tsNone, "", "Model", false, false},
  {tpAutoAnswerIntercom, tsNone, "", "AutoAnswerIntercom", false, false},
  {tpDisableDND, tsNone, "", "DisableDND", false, false},
  {tpRegistrationLineCount, tsNone, "", "RegistrationLineCount", false, false},
  {tpLineSource, tsNone, "", "LineSource_%d", false, false},
  {tpLineNumber, tsNone, "", "LineNumber_%d", false, false},
  {tpAddressSource, tsNone, "", "Address_%s_Source_%d", false, false},
  {tpAddressHost, tsNone, "", "Address_%s_Host_%d", false, false},
  {tpAddressPort, tsNone, "", "Address_%s_Port_%d", false, false},
  {tpLineDeviceId, tsNone, "", "LineDeviceId_%d", false, false},
  {tpLineLabel, tsNone, "", "LineLabel_%d", false, false},
  {tpLineAuth, tsNone, "", "LineAuth_%d", false, false},
  {tpLinePassword, tsNone, "", "LinePassword_%d", false, false},
  {tpUserPassword, tsNone, "", "UserPassword", false, false},
  {tpAdminPassword, tsNone, "", "AdminPassword", false, false},
  {tpROMDownloadProtocol, tsNone, "", "ROMDownloadProtocol", false, false},
  {tpROMUseVelm, tsNone, "", "ROMUseVelm", false, false},
  {tpROMVelmIP, tsNone, "", "ROMVelmIP", false, false},
  {tpROMFileName, tsNone, "", "ROMTFTPFileName", false, false},
  {tpROMCustomUrl, tsNone, "", "ROMHttpServer", false, false},
  {tpCustom, tsNone, "", "Custom", false, false},
  {tpCustomVersion, tsNone, "", "CustomVersion", false, false},
};
// clang-format on

constexpr bool indexed_by_member() {
  // Checks every row, the tail included: a row left out at the end would be zero-filled, and its
  // id 0 would not match its index.
  for (int i = 0; i < kTarnMParamCount; ++i)
    if (kParams[i].id != i) return false;
  return true;
}
// TarnMParamInfo uses the enum value as the table index, so a row out of order would silently give
// one setting another's key. This stops the build instead. A new parameter needs its row at the
// same position as its enum member.
static_assert(indexed_by_member());

// A setting's old-format and new-format file parameters (tpNone: no key in that format).
struct Param {
  // A side set to tpNone can still be written to the phone file: TarnMSetCfgValue drops it,
  // because row 0 of the table has no section. Callers therefore need no format test for a setting
  // that exists in one format.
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
// Lives in the user section although it belongs to a line, so the line number goes into the key
// itself and not into the section name.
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
// WriteSettings sends 1 or 0 for both formats. TTarnMProfileCfg::SetValue changes the 1 for the
// new format, so the pair can be used without knowing about that.
constexpr Param kStaticIP{tpStaticIPOld, tpStaticIPNew};
constexpr Param kMask{tpMaskOld, tpMaskNew};
constexpr Param kGateway{tpGatewayOld, tpGatewayNew};
constexpr Param kDeviceIP{tpDeviceIPOld, tpDeviceIPNew};
constexpr Param kDNS1{tpDNS1Old, tpDNS1New};
constexpr Param kDNS2{tpDNS2Old, tpDNS2New};
constexpr Param kTimeServer{tpTimeServerOld, tpTimeServerNew};
constexpr Param kDTMF{tpDTMFOld, tpDTMFNew};
constexpr Param kSrtp{tpSrtpOld, tpSrtpNew};
// Takes two arguments, the account and then the codec number. The old key has one placeholder, for
// the codec, since the account is already named by the section.
constexpr Param kCodecEnable{tpCodecEnableOld, tpCodecEnableNew};
constexpr Param kCodecPriority{tpCodecPriorityOld, tpCodecPriorityNew};
// For the models accepted by tarnr, TTarnMProfileCfg::SetValue sends the new-format value to
// tpAudioTos, so the key in this pair's table row is not the one written.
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
// Its table section is tsDynamic, which has no template of its own. TarnMSetCfgValue picks the
// system or the user section from the model.
constexpr Param kCNValidation{tpCNValidationOld, tpCNValidationNew};
constexpr Param kFirmwareUrl{tpFirmwareUrlOld, tpFirmwareUrlNew};
constexpr Param kCertificateUrl{tpCertificateUrlOld, tpCertificateUrlNew};
constexpr Param kKeyType{tpKeyTypeOld, tpKeyTypeNew};
constexpr Param kKeyLine{tpKeyLineOld, tpKeyLineNew};
constexpr Param kKeyValue{tpKeyValueOld, tpKeyValueNew};
constexpr Param kKeyLabel{tpKeyLabelOld, tpKeyLabelNew};
constexpr Param kKeyPickup{tpKeyPickupOld, tpKeyPickupNew};
// The expansion key pairs take the module number first and the key number second. In the old
// format the module number selects the section and just the key number goes into the key.
constexpr Param kExpKeyType{tpExpKeyTypeOld, tpExpKeyTypeNew};
constexpr Param kExpKeyLine{tpExpKeyLineOld, tpExpKeyLineNew};
constexpr Param kExpKeyValue{tpExpKeyValueOld, tpExpKeyValueNew};
constexpr Param kExpKeyLabel{tpExpKeyLabelOld, tpExpKeyLabelNew};
constexpr Param kExpKeyPickup{tpExpKeyPickupOld, tpExpKeyPickupNew};
constexpr Param kTimeFormat{tpTimeFormatOld, tpTimeFormatNew};
constexpr Param kDateFormat{tpDateFormatOld, tpDateFormatNew};
// clang-format on

TTarnMParam pick(const Param& p, bool newFormat) { return newFormat ? p.nu : p.old; }

// Depends on the order of the enum: trOlive and every model declared after it count. Inserting or
// moving a model there changes which key TTarnMProfileCfg::SetValue writes for the voice DSCP.
bool tarnr(TTarnMModel m) { return m >= trOlive; }

// Phone codec numbers; G.729AB has none (0).
int codec_number(TVoiceCodecType c) {
  // These count from 1, and the old format uses one less: G.722 is codec 6 in the new format and
  // audio5 in the old one. The 0 is a marker that makes WriteAccount skip the codec, so it must
  // not be given to a real one.
  switch (c) {
    case vcG722: return 6;
    case vcG711Mu: return 1;
    case vcG711A: return 2;
    case vcG729A: return 5;
    default: return 0;
  }
}

// Lowers the letters of s but not those of prefix, so prefix must be passed in lower case:
// "Pickup.12" matches "pickup.", while a prefix of "Pickup." would match nothing. Just the letters
// A to Z are folded, whatever the locale. An empty prefix matches any string.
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
  // Stays -1 for a policy that has no case below.
  int line = -1;
  // lpLineNum turns a line counted from 1 into one counted from 0 and clamps low values: 3 gives
  // 2, while 1, 0 and negatives give 0. lpAll passes the stored number on unchanged, and
  // lpAutoOnly ignores it.
  switch (k.Info().LinePolicy) {
    case lpAll: line = k.Line; break;
    case lpLineNum: line = k.Line < 1 ? 0 : k.Line - 1; break;
    case lpAutoOnly: line = 0; break;
    case lpNone: line = -1; break;
  }
  if (k.KeyType == ktLine || k.KeyType == ktPark_Slot) line += 1;
  return line;
}

// Lets write_key serve phone keys and expansion module keys with the same code. The pointers refer
// to namespace constants, which live as long as the program.
struct KeyParams {
  const Param *type, *line, *value, *pickup, *label;
};
// Filled by position, with pickup before label, unlike the order in which the constants are
// declared. All five fields have the same type, so swapping two compiles and writes values under
// the wrong keys.
constexpr KeyParams kPhoneKeyParams{&kKeyType, &kKeyLine, &kKeyValue, &kKeyPickup, &kKeyLabel};
constexpr KeyParams kExpKeyParams{&kExpKeyType, &kExpKeyLine, &kExpKeyValue, &kExpKeyPickup, &kExpKeyLabel};

// Writes the items of one key. The args are the numbers for the key's placeholders: {key} for a
// phone key, {module, key} for a module key. The key is taken by value so that it can be changed
// here without touching the settings.
void write_key(TTarnMBaseConfigMgr& w, const KeyParams& ps, TTarnMKey key, const TTarnMServant* servant,
               TTarnMArgs args) {
  const bool nf = w.NewFormat();
  const TTarnMModelInfo& info = TarnMModelInfo(w.Model());
  // Must come before FormattedValue is called below, so that the formatted text is made from the
  // changed key. A line key that has a value keeps it.
  if (info.LabeledKeys && key.KeyType == ktLine && key.Value.empty()) key.Value = "0";
  w.SetValue(pick(*ps.type, nf), key.Info().DKType, args);
  // The type has already been written, so an unassigned key still appears in the file with its
  // type. Line, value, pickup and label are left out for it.
  if (key.KeyType == ktNone) return;
  const int line = key_line(key);
  // A key with no line gets an empty item and not "-1". In a new-format phone file
  // TarnMSetCfgValue then turns the empty text into %NULL%.
  w.SetValue(pick(*ps.line, nf), line == -1 ? std::string() : std::to_string(line), args);
  w.SetValue(pick(*ps.value, nf), key.FormattedValue(servant), args);
  // Depends on both the model and the key type: if the model's PickupNoExtension is set and the
  // template begins with "pickup.", the bare prefix is written and FormattedPickup is not called.
  // Any other combination gets the formatted pickup.
  const bool bare = info.PickupNoExtension && starts_with_ignoring_case(key.Info().PickupTmpl, "pickup.");
  w.SetValue(pick(*ps.pickup, nf), bare ? std::string("pickup.") : key.FormattedPickup(servant), args);
  w.SetValue(pick(*ps.label, nf), key.KeyLabel, args);
}

std::string dotted_or_empty(const std::string& a) { return a == "0.0.0.0" ? std::string() : a; }

}  // namespace

// The placeholders are filled in order by TarnMFillKey, so each caller must pass what its template
// expects: account, account and reboot for tsSipAccount, the module number for tsExpKeys, and the
// reboot digit for tsSystem, tsUser and tsPhoneKeys. Changing a template means changing the
// matching case in TarnMSetCfgValue.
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
    // Empty because TarnMSetCfgValue replaces this section by tsUser or tsSystem before it asks
    // for a template.
    case tsDynamic: return "";
    case tsCertificate: return "bin:/tmp/ca.crt";
  }
  // Reached just for a value outside the enum. As the switch has no default, compilers can warn
  // when a new section gets no case.
  return "";
}

// The index is not checked, so param must be a real member below kTarnMParamCount. The reference
// points into the constant table and stays valid.
const TTarnMParamInfo& TarnMParamInfo(TTarnMParam param) { return kParams[param]; }

// Replaces %d and %s from left to right with the arguments: "account.%d.codec.%d.enable" with {2,
// 6} gives "account.2.codec.6.enable". If the arguments run out, the remaining placeholders stay
// in the text as they are; surplus arguments are ignored. Any other percent sign is copied.
std::string TarnMFillKey(const std::string& t, TTarnMArgs args) {
  std::string out;
  auto next = args.begin();
  for (std::size_t i = 0; i < t.size(); ++i) {
    const bool field = t[i] == '%' && i + 1 < t.size() && (t[i + 1] == 'd' || t[i + 1] == 's');
    if (field && next != args.end()) {
      // The placeholder decides which member of the argument is read, so a %s needs a text
      // argument and a %d a number. A null text gives an empty string.
      out += t[i + 1] == 's' ? std::string(next->s ? next->s : "") : std::to_string(next->i);
      ++next;
      // Skips the letter after the percent sign; the loop's own step skips the percent sign.
      ++i;
    } else {
      out += t[i];
    }
  }
  return out;
}

// Works out the section and key for one parameter and stores the value there. The first argument
// is the account or module number where the section needs one. The value is a copy because it is
// edited on the way.
void TarnMSetCfgValue(TTarnMCfgFile& cfg, TTarnMModel model, TTarnMParam param, std::string value, TTarnMArgs a) {
  const TTarnMParamInfo& p = TarnMParamInfo(param);
  // Parameters kept just in the settings tree end here. This is what lets the base WriteSettings
  // methods send the same list of values to both the tree and the phone file.
  if (p.section == tsNone) return;
  const bool nf = TarnMNewFormat(model);
  // Copied into a vector so that the arguments can be counted and read by position below.
  const std::vector<TTarnMArg> args(a);
  // An empty value reaches the old format as an empty item, but the new format gets the text
  // %NULL% in its place.
  if (value.empty() && nf) value = "%NULL%";
  // The digit becomes part of the section name, so two parameters for the same path but with
  // different reboot flags land in separate sections.
  const int reboot = p.reboot ? 1 : 0;
  std::string section, key;
  switch (p.section) {
    case tsSipAccount: {
      // With no argument the account number falls back to 0. In the old format {0, 5} gives a
      // section for sipAccount0.cfg and the key "audio5.enable": the first number is used up by
      // the section and the second fills the key. In the new format the key takes both numbers, as
      // in "account.1.codec.6.enable" for {1, 6}.
      const int n = args.empty() ? 0 : args[0].i;
      section = TarnMFillKey(TarnMSectionTemplate(tsSipAccount), {n, n, reboot});
      if (nf)
        key = TarnMFillKey(p.cfg, a);
      else
        key = args.size() < 2 ? std::string(p.cfg) : TarnMFillKey(p.cfg, {args[1]});
      break;
    }
    case tsExpKeys: {
      // Split like the account case: {1, 0} for a key type gives the key "Key0.DKtype" in the old
      // format, and {1, 1} gives "expansion_module.1.key.1.type" in the new one. This section has
      // no reboot part, so the flag is not used.
      const int m = args.empty() ? 0 : args[0].i;
      section = TarnMFillKey(TarnMSectionTemplate(tsExpKeys), {m});
      if (nf)
        key = TarnMFillKey(p.cfg, a);
      else
        key = args.size() < 2 ? std::string(p.cfg) : TarnMFillKey(p.cfg, {args[1]});
      break;
    }
    case tsDynamic: {
      // Any value other than cnUser means the system section.
      const TTarnMSection real = TarnMModelInfo(model).CNValidationSection == cnUser ? tsUser : tsSystem;
      section = TarnMFillKey(TarnMSectionTemplate(real), {reboot});
      key = p.cfg;
      break;
    }
    case tsSystem:
    case tsUser:
    case tsPhoneKeys:
      // The arguments go into the key alone here; a key without placeholders ignores them.
      section = TarnMFillKey(TarnMSectionTemplate(p.section), {reboot});
      key = TarnMFillKey(p.cfg, a);
      break;
    default:
      // Password, firmware and certificate sections have no placeholders, so the template is the
      // section name itself.
      section = TarnMSectionTemplate(p.section);
      key = TarnMFillKey(p.cfg, a);
      break;
  }
  // A value is one line of the file: a line break inside it would start items of its own.
  for (char& c : value)
    if (c == '\r' || c == '\n') c = ' ';
  // Runs after the loop, so TarnMTrim sees spaces where the line breaks were.
  cfg.SetValue(section, key, TarnMTrim(value));
}

// Used for the phone file. The settings tree classes override it with an empty body, since
// TarnMSaveKeys handles keys there.
void TTarnMBaseConfigMgr::WriteKeySettings(const TTarnMKeySettings& keys) {
  // The phone keys' servant is also used to format the module keys below.
  const TTarnMServant* servant = keys.PhoneKeys.Servant();
  // Phone keys count from 1 in both formats, unlike module keys.
  for (int k = 0; k < keys.PhoneKeys.Count(); ++k)
    write_key(*this, kPhoneKeyParams, keys.PhoneKeys.Keys(k), servant, {k + 1});
  // Module keys are numbered from 1 in the new format and from 0 in the old one.
  const int first = NewFormat() ? 1 : 0;
  for (int m = 0; m < keys.ExpansionModules.Count(); ++m) {
    const TExpansionModule& module = keys.ExpansionModules.Modules(m);
    // A disabled module is skipped but keeps its number: if the first of two is disabled, the
    // second is still written as module 2.
    if (!module.Enabled) continue;
    for (int k = 0; k < module.Keys.Count(); ++k)
      write_key(*this, kExpKeyParams, module.Keys.Keys(k), servant, {m + 1, k + first});
  }
}

// ---- profile, both forms ----

const char* TTarnMProfileBaseConfig::GetRegistrationAddressTypeName(int kind) const {
  // The position in the list is the kind: 0 gives "Registrar" and 4 gives "BackupSIPProxy". Any
  // other number gives an empty string, so the result is not null. The 5 in the check must change
  // together with the list.
  static const char* const kNames[] = {"Registrar", "SIPProxy", "OutboundProxy", "BackupRegistrar", "BackupSIPProxy"};
  return kind >= 0 && kind < 5 ? kNames[kind] : "";
}

// Shared by the tree and the phone file. Values picked by format are file parameters, many of
// which also carry a tree name; those named directly with tp belong to the tree and are dropped on
// the way to the phone file.
void TTarnMProfileBaseConfig::WriteSettings() {
  const TTarnMProfileSettings& s = FSettings;
  const bool nf = NewFormat();
  const TTarnMModelInfo& info = s.ModelInfo();
  const TTarnMRegionalSettings& g = s.Regional;
  // Picks the parameter for the model's format. The value may be text or a number, and the
  // SetValue overloads sort that out.
  auto put = [&](const Param& p, const auto& v) { SetValue(pick(p, nf), v); };

  SetValue(tpModel, info.Id);
  // The tree gets the plain passwords whatever the format. The file versions below are sent
  // separately because their form differs.
  SetValue(tpUserPassword, s.UserPassword);
  SetValue(tpAdminPassword, s.AdminPassword);
  if (nf) {
    // The new format wants the account name in front of the password, so 1234 is sent as
    // "user:1234". In the old format the name is the key and the value is the password alone.
    put(kUserPassword, "user:" + s.UserPassword);
    put(kAdminPassword, "admin:" + s.AdminPassword);
  } else {
    put(kUserPassword, s.UserPassword);
    put(kAdminPassword, s.AdminPassword);
  }
  put(kTimeFormat, g.TimeFormat);
  // In the old format the date format goes out just for models that support it; the new format
  // does not look at that flag.
  if (nf || info.DateFormatSupported) put(kDateFormat, g.DateFormat);
  put(kCallWaiting, s.CallWaitingTone ? 1 : 0);
  put(kStaticIP, s.StaticIP ? 1 : 0);
  put(kTimeServer, s.NTPServer);
  // With a dynamic address the mask, gateway and DNS servers are left out. The phone's own address
  // differs from device to device, so TTarnMDeviceCfg::WriteSettings adds it.
  if (s.StaticIP) {
    put(kMask, s.SubnetMask);
    put(kGateway, s.DefaultGateway);
    put(kDNS1, s.PrimaryDNS);
    put(kDNS2, s.SecondaryDNS);
  }
  put(kRTPDSCP, s.RTPDSCP);
  put(kSIPDSCP, s.SIPDSCP);
  // Both settings lack an old-format parameter, so for the old format they would resolve to
  // tpNone.
  if (s.Model == trSpruce) {
    put(kVideoDSCP, s.VideoDSCP);
    put(kVideoCalls, s.VideoCalls);
  }
  if (info.BacklightSupported) put(kBacklight, s.Backlight);
  put(kVlanLan, s.EnableVLAN_LAN ? 1 : 0);
  put(kVlanLanId, s.VLANId_LAN);
  put(kVlanLanCoS, s.VLANCoS_LAN);
  put(kVlanPc, s.EnableVLAN_PC ? 1 : 0);
  put(kVlanPcId, s.VLANId_PC);
  put(kVlanPcCoS, s.VLANCoS_PC);
  put(kLLDP, s.EnableLLDP ? 1 : 0);
  put(kLLDPInterval, s.LLDPPacketInterval);
  put(kMuteIntercom, s.MuteIntercom ? 1 : 0);
  put(kIntercomBarge, s.AllowPagingInterruption ? 1 : 0);
  // The new format asks whether do-not-disturb is allowed, the old one whether it is forbidden.
  put(kDND, (nf ? !s.DisableDND : s.DisableDND) ? 1 : 0);
  if (info.KeyAlertSupported) put(kKeyAlert, s.KeyAlert ? 1 : 0);
  SetValue(tpAutoAnswerIntercom, s.AutoAnswerIntercom ? 1 : 0);
  // The tree keeps the setting in its own sense for both formats. With DisableDND set, the tree
  // gets 1, an old file 1 and a new file 0.
  SetValue(tpDisableDND, s.DisableDND ? 1 : 0);
  WriteAccountList();
  SetValue(tpCustom, s.Custom);
  // Records which format the model used when the Custom text was stored: 1 for new, 0 for old.
  SetValue(tpCustomVersion, nf ? 1 : 0);
}

void TTarnMProfileBaseConfig::WriteAccountList() {
  // The count includes disabled lines, and the index passed on is the position in the list, so
  // every line keeps its number when another is disabled.
  SetValue(tpRegistrationLineCount, static_cast<int>(FSettings.Lines.size()));
  for (std::size_t i = 0; i < FSettings.Lines.size(); ++i) WriteAccount(FSettings.Lines[i], static_cast<int>(i));
}

// ---- profile, phone file ----

std::string TTarnMProfileCfg::GenerateAutoConfig(bool includeKeys) {
  // Kept in a field because WriteSettings is an override without parameters; it must be set before
  // the call.
  includeKeys_ = includeKeys;
  WriteSettings();
  return Cfg.GetBody(NewFormat());
}

// Adjusts values that the phone file wants in another form. Doing it here and not in the base
// WriteSettings keeps the settings tree free of these changes.
void TTarnMProfileCfg::SetValue(TTarnMParam param, const std::string& value, TTarnMArgs args) {
  switch (param) {
    case tpStaticIPNew:  // the new format names a static address 2
      TarnMSetCfgValue(Cfg, Model(), param, value == "1" ? std::string("2") : value, args);
      return;
    case tpRTPDSCPNew:
      // The value is the same; just the key changes, from network.qos.rtptos to
      // network.qos.audiotos for the models accepted by tarnr.
      TarnMSetCfgValue(Cfg, Model(), tarnr(FSettings.Model) ? tpAudioTos : param, value, args);
      return;
    case tpDNS1Old:
    case tpDNS1New:
    case tpDNS2Old:
    case tpDNS2New:
      TarnMSetCfgValue(Cfg, Model(), param, dotted_or_empty(value), args);
      return;
    default:
      TarnMSetCfgValue(Cfg, Model(), param, value, args);
  }
}

// Writes what belongs to the phone file alone, then the shared settings through the base class,
// whose SetValue calls come back to this class, and the keys last if they were asked for.
void TTarnMProfileCfg::WriteSettings() {
  const TTarnMProfileSettings& s = FSettings;
  const bool nf = NewFormat();
  auto put = [&](const Param& p, const auto& v) { SetValue(pick(p, nf), v); };

  const TProvisioningSettings& prov = s.Provisioning;
  if (nf)
    put(kDhcpOption, prov.IsDHCPFamily() ? 1 : 0);
  else
    put(kUrlPriority, "0");
  if (prov.IsDHCPHTTPS()) {
    put(kDhcpUserOptions, "176");
    // Has no new-format parameter, so a new-format file gets the option list without a type.
    put(kDhcpUserOptionsType, "1");
  }
  put(kProvisioningUrl, s.GetProvisioningUrl());
  // Gives 1 just when provisioning uses HTTPS and validation is turned on; a validation flag left
  // on with another protocol is written as 0.
  put(kCNValidation, prov.IsHTTPS() && prov.CNValidation ? 1 : 0);
  put(kFirmwareUrl, s.ROMFullPath());
  const std::string root = s.ROMRootPath();
  // Without a root path the URL must stay empty, or the file would name a bare "/velm.crt".
  put(kCertificateUrl, root.empty() ? std::string() : root + "/velm.crt");

  const TTarnMRegionalSettings& g = s.Regional;
  put(kLanguage, TarnMLanguageName(g.Language));
  put(kDialTone, TarnMCountryName(g.DialTone));
  put(kTimeZone, g.TarnMTimeZone());
  put(kTimeZoneName, g.TarnMTimeZoneName());
  // Ring tones are stored from 0 and numbered from 1 in the file, so ring 0 is written as 1.
  put(kInternalRing, g.InternalRing + 1);
  put(kExternalRing, g.ExternalRing + 1);

  TTarnMProfileBaseConfig::WriteSettings();
  if (includeKeys_) WriteKeySettings(s.Keys);
}

void TTarnMProfileCfg::WriteAccount(const TRegistrationLine& line, int index) {
  // Nothing is written for a disabled line. Its enable flag comes from the device's file, in
  // WriteLines.
  if (!line.Enabled()) return;
  const TTarnMProfileSettings& s = FSettings;
  const bool nf = NewFormat();
  // Accounts count from 1 in the new format and from 0 in the old one. The first line is account.1
  // in sipAccount1.cfg, or sipAccount0.cfg. WriteLines must number accounts the same way so that
  // both halves describe the same account.
  const int n = nf ? index + 1 : index;
  auto put = [&](const Param& p, const auto& v, TTarnMArgs args) { SetValue(pick(p, nf), v, args); };

  put(kExpires, line.Expires, {n});
  // The enum's number goes into the file, so reordering the transport enum would change what the
  // phone is told.
  put(kTransport, static_cast<int>(line.SIPTransport), {n});
  put(kVoiceMail, line.VoiceMail, {n});
  put(kRegHost, line.Registrar.Host, {n});
  put(kRegPort, line.Registrar.Port, {n});
  // The proxy's source decides whether it is used. Host and port are written either way.
  put(kOutboundUsed, line.OutboundProxy.Source != asNone ? 1 : 0, {n});
  put(kOutboundHost, line.OutboundProxy.Host, {n});
  put(kOutboundPort, line.OutboundProxy.Port, {n});
  put(kKeepAlive, line.UDPKeepAlive ? 1 : 0, {n});
  put(kKeepAliveTime, line.UDPKeepAliveTime, {n});
  // The backup server has no expiry or transport of its own and takes both from the line. Without
  // a backup none of its items are written.
  if (line.BackupRegistrar.Source != asNone) {
    put(kBackupHost, line.BackupRegistrar.Host, {n});
    put(kBackupPort, line.BackupRegistrar.Port, {n});
    put(kBackupExpires, line.Expires, {n});
    put(kBackupTransport, static_cast<int>(line.SIPTransport), {n});
  }
  // The sense is reversed: inband DTMF is written as 0, anything else as 1. This and the settings
  // that follow belong to the profile as a whole, so each enabled line repeats them.
  put(kDTMF, s.DTMFInband ? 0 : 1, {n});
  put(kSrtp, s.Srtp ? 1 : 0, {n});
  put(kEarlyMedia, s.EarlyMedia ? 1 : 0, {n});
  put(kBlfPeriod, s.BlfSubscriptionPeriod, {n});
  put(kMissedCallLog, s.MissedCallIndicator ? 1 : 0, {n});
  for (int i = 0; i < s.Codecs.VisibleCount(); ++i) {
    const TVoiceCodec& c = s.Codecs.VisibleItems(i);
    // Must come before the number is worked out, because the old format would turn 0 into -1.
    if (codec_number(c.CodecType) == 0) continue;
    const int number = nf ? codec_number(c.CodecType) : codec_number(c.CodecType) - 1;
    // A disabled codec is still written, with 0 and its priority, so the file states that it is
    // off.
    put(kCodecEnable, c.Disabled() ? 0 : 1, {n, number});
    put(kCodecPriority, c.Priority, {n, number});
  }
}

// ---- device, both forms ----

void TTarnMDeviceBaseConfig::WriteSettings() {
  WriteLines();
  WriteKeySettings(FSettings.Keys);
}

// Sends each line's login data, with file parameters numbered to suit the format and tree
// parameters numbered from 0.
void TTarnMDeviceBaseConfig::WriteLines() {
  const bool nf = NewFormat();
  const TLineCollection& lines = FSettings.Lines;
  auto put = [&](const Param& p, const auto& v, TTarnMArgs args) { SetValue(pick(p, nf), v, args); };
  // A separate pass over all lines, so that a disabled line gets an explicit 0. The second pass
  // skips such lines completely.
  for (std::size_t i = 0; i < lines.size(); ++i)
    put(kAccountEnable, lines[i].Enabled ? 1 : 0, {nf ? static_cast<int>(i) + 1 : static_cast<int>(i)});
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TLine& l = lines[i];
    if (!l.Enabled) continue;
    const int index = static_cast<int>(i);
    // The number for the phone file depends on the format, while the tree uses index in both: the
    // first line is account.1 in a new file and LineDeviceId_0 in the tree.
    const int n = nf ? index + 1 : index;
    put(kDisplayName, l.DeviceId, {n});
    put(kAuthName, l.UserAuth, {n});
    // The device id serves as both the display name and the user name; the name used to log in is
    // UserAuth.
    put(kUserName, l.DeviceId, {n});
    put(kLinePassword, l.Password, {n});
    put(kLineLabel, l.LineLabel, {n});
    // These four are the tree's copies of the values above. In the phone file they have no section
    // and are dropped.
    SetValue(tpLineDeviceId, l.DeviceId, {index});
    SetValue(tpLineLabel, l.LineLabel, {index});
    SetValue(tpLineAuth, l.UserAuth, {index});
    SetValue(tpLinePassword, l.Password, {index});
  }
}

// ---- device, phone file ----

std::string TTarnMDeviceCfg::GenerateAutoConfig() {
  WriteSettings();
  return Cfg.GetBody(NewFormat());
}

void TTarnMDeviceCfg::SetValue(TTarnMParam param, const std::string& value, TTarnMArgs args) {
  // Device values need none of the changes that TTarnMProfileCfg::SetValue makes.
  TarnMSetCfgValue(Cfg, Model(), param, value, args);
}

void TTarnMDeviceCfg::WriteSettings() {
  TTarnMDeviceBaseConfig::WriteSettings();
  // Reads the profile through FSettings.Profile without a null check, so it must be set before the
  // file is generated. The profile file carries the mask and gateway under the same StaticIP
  // condition.
  if (FSettings.Profile->StaticIP) SetValue(pick(kDeviceIP, NewFormat()), FSettings.LanIP);
}

// Builds both halves with fresh temporary objects, so nothing is carried over between phones. The
// format passed to the merge comes from the profile's model, while each half formats itself by its
// own model, so both must agree on the format. The Custom texts of profile and device go to the
// merge unchanged.
std::string TarnMPhoneFile(const TTarnMProfileSettings& profile, const TTarnMDeviceSettings& device) {
  const bool nf = TarnMNewFormat(profile.Model);
  return MergePhoneFile(TTarnMProfileCfg(profile).GenerateAutoConfig(), TTarnMDeviceCfg(device).GenerateAutoConfig(),
                        profile.Custom, device.Custom, nf);
}
