// Writes TarnM settings into the phone configuration text. Every setting is one parameter of a
// table carrying its file section, its old- and new-format keys and its reboot flag.
#pragma once

#include <initializer_list>
#include <string>

#include "TarnMCfgFile.h"
#include "TarnMSettings.h"

enum TTarnMSection : int { tsNone, tsFirmware, tsPassword, tsSipAccount, tsSystem, tsUser, tsPhoneKeys, tsExpKeys, tsDynamic, tsCertificate };

// The section name of a section kind (templates hold "%d" fields).
const char* TarnMSectionTemplate(TTarnMSection s);

// The file parameters: one member per setting and file format (tpNone: no key).
// clang-format off
enum TTarnMParam : int {
  tpNone,
  tpMuteIntercomOld,
  tpMuteIntercomNew,
  tpIntercomBargeOld,
  tpIntercomBargeNew,
  tpDNDOld,
  tpDNDNew,
  tpTransportOld,
  tpTransportNew,
  tpExpiresOld,
  tpExpiresNew,
  tpBackupTransportOld,
  tpBackupTransportNew,
  tpBackupExpiresOld,
  tpBackupExpiresNew,
  tpVoiceMailOld,
  tpVoiceMailNew,
  tpAccountEnableOld,
  tpAccountEnableNew,
  tpDisplayNameOld,
  tpDisplayNameNew,
  tpAuthNameOld,
  tpAuthNameNew,
  tpUserNameOld,
  tpUserNameNew,
  tpLinePasswordOld,
  tpLinePasswordNew,
  tpLineLabelOld,
  tpLineLabelNew,
  tpRegHostOld,
  tpRegHostNew,
  tpRegPortOld,
  tpRegPortNew,
  tpOutboundUsedOld,
  tpOutboundUsedNew,
  tpOutboundHostOld,
  tpOutboundHostNew,
  tpOutboundPortOld,
  tpOutboundPortNew,
  tpBackupHostOld,
  tpBackupHostNew,
  tpBackupPortOld,
  tpBackupPortNew,
  tpKeepAliveOld,
  tpKeepAliveNew,
  tpKeepAliveTimeOld,
  tpKeepAliveTimeNew,
  tpStaticIPOld,
  tpStaticIPNew,
  tpMaskOld,
  tpMaskNew,
  tpGatewayOld,
  tpGatewayNew,
  tpDeviceIPOld,
  tpDeviceIPNew,
  tpDNS1Old,
  tpDNS1New,
  tpDNS2Old,
  tpDNS2New,
  tpTimeServerOld,
  tpTimeServerNew,
  tpDTMFOld,
  tpDTMFNew,
  tpSrtpOld,
  tpSrtpNew,
  tpCodecEnableOld,
  tpCodecEnableNew,
  tpCodecPriorityOld,
  tpCodecPriorityNew,
  tpRTPDSCPOld,
  tpRTPDSCPNew,
  tpAudioTos,
  tpSIPDSCPOld,
  tpSIPDSCPNew,
  tpVideoDSCPNew,
  tpVideoCallsNew,
  tpEarlyMediaOld,
  tpEarlyMediaNew,
  tpLanguageOld,
  tpLanguageNew,
  tpDialToneOld,
  tpDialToneNew,
  tpTimeZoneOld,
  tpTimeZoneNew,
  tpTimeZoneNameOld,
  tpTimeZoneNameNew,
  tpInternalRingOld,
  tpInternalRingNew,
  tpExternalRingOld,
  tpExternalRingNew,
  tpCallWaitingOld,
  tpCallWaitingNew,
  tpVlanLanOld,
  tpVlanLanNew,
  tpVlanLanIdOld,
  tpVlanLanIdNew,
  tpVlanLanCoSOld,
  tpVlanLanCoSNew,
  tpVlanPcOld,
  tpVlanPcNew,
  tpVlanPcIdOld,
  tpVlanPcIdNew,
  tpVlanPcCoSOld,
  tpVlanPcCoSNew,
  tpLLDPOld,
  tpLLDPNew,
  tpLLDPIntervalOld,
  tpLLDPIntervalNew,
  tpUserPasswordOld,
  tpUserPasswordNew,
  tpAdminPasswordOld,
  tpAdminPasswordNew,
  tpBlfPeriodOld,
  tpBlfPeriodNew,
  tpMissedCallLogOld,
  tpMissedCallLogNew,
  tpBacklightOld,
  tpBacklightNew,
  tpKeyAlertOld,
  tpKeyAlertNew,
  tpUrlPriorityOld,
  tpDhcpOptionNew,
  tpDhcpUserOptionsOld,
  tpDhcpUserOptionsNew,
  tpDhcpUserOptionsTypeOld,
  tpProvisioningUrlOld,
  tpProvisioningUrlNew,
  tpCNValidationOld,
  tpCNValidationNew,
  tpFirmwareUrlOld,
  tpFirmwareUrlNew,
  tpCertificateUrlOld,
  tpCertificateUrlNew,
  tpKeyTypeOld,
  tpKeyTypeNew,
  tpKeyLineOld,
  tpKeyLineNew,
  tpKeyValueOld,
  tpKeyValueNew,
  tpKeyLabelOld,
  tpKeyLabelNew,
  tpKeyPickupOld,
  tpKeyPickupNew,
  tpExpKeyTypeOld,
  tpExpKeyTypeNew,
  tpExpKeyLineOld,
  tpExpKeyLineNew,
  tpExpKeyValueOld,
  tpExpKeyValueNew,
  tpExpKeyLabelOld,
  tpExpKeyLabelNew,
  tpExpKeyPickupOld,
  tpExpKeyPickupNew,
  tpTimeFormatOld,
  tpTimeFormatNew,
  tpDateFormatOld,
  tpDateFormatNew,
};
// clang-format on
inline constexpr int kTarnMParamCount = 157;

// A file parameter: the member, section, key template in the phone file, reboot flag.
struct TTarnMParamInfo {
  TTarnMParam id;
  TTarnMSection section;
  const char* cfg;
  bool reboot;
};

// The record of a parameter.
const TTarnMParamInfo& TarnMParamInfo(TTarnMParam param);

class TTarnMBaseConfigMgr {
 public:
  explicit TTarnMBaseConfigMgr(TTarnMModel model) : model_(model) {}
  // Writes the value under the parameter's key; an empty value of a new-format key becomes
  // "%NULL%", line breaks inside a value become blanks. The arguments fill the section and key
  // templates.
  void SetValue(TTarnMParam param, std::string value, std::initializer_list<int> args = {});
  void SetValue(TTarnMParam param, int value, std::initializer_list<int> args = {}) {
    SetValue(param, std::to_string(value), args);
  }
  TTarnMModel Model() const { return model_; }
  bool NewFormat() const { return TarnMNewFormat(model_); }
  const TTarnMCfgFile& File() const { return cfg_; }

 private:
  TTarnMModel model_;
  TTarnMCfgFile cfg_;
};

// The profile's part of the phone file.
class TTarnMProfileCfg {
 public:
  explicit TTarnMProfileCfg(const TTarnMProfileSettings& settings) : s_(settings), w_(settings.Model) {}
  // The profile's part of the phone file; with the keys for showing the profile's configuration.
  std::string GenerateAutoConfig(bool includeKeys = false);

 private:
  void WriteSettings();
  void WriteAccount(const TRegistrationLine& line, int index);
  const TTarnMProfileSettings& s_;
  TTarnMBaseConfigMgr w_;
  bool includeKeys_ = false;
};

// The device's part of the phone file: lines and static address.
class TTarnMDeviceCfg {
 public:
  explicit TTarnMDeviceCfg(const TTarnMDeviceSettings& settings)
      : s_(settings), w_(settings.Profile->Model) {}
  std::string GenerateAutoConfig();

 private:
  const TTarnMDeviceSettings& s_;
  TTarnMBaseConfigMgr w_;
};

// The phone keys, then every key of every enabled expansion module.
void TarnMWriteKeySettings(TTarnMBaseConfigMgr& w, const TTarnMKeySettings& keys);

// The phone file of a device: profile part, device part, profile custom text, device custom text.
std::string TarnMPhoneFile(const TTarnMProfileSettings& profile, const TTarnMDeviceSettings& device);
