// Moves TarnM settings between the settings objects and their two outside forms, the settings
// tree of a Custom text and the phone configuration text. Every setting is one parameter of a
// table carrying its file section and key, its settings-tree key and its reboot flag.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "TarnMCfgFile.h"
#include "TarnMSettings.h"

enum TTarnMSection : int { tsNone, tsFirmware, tsPassword, tsSipAccount, tsSystem, tsUser, tsPhoneKeys, tsExpKeys, tsDynamic, tsCertificate };

// The section name of a section kind (templates hold "%d" fields).
const char* TarnMSectionTemplate(TTarnMSection s);

// The parameters: one member per setting and file format, then the settings kept only in the
// settings tree (tpNone: no key).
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
  tpModel,
  tpAutoAnswerIntercom,
  tpDisableDND,
  tpRegistrationLineCount,
  tpLineSource,
  tpLineNumber,
  tpAddressSource,
  tpAddressHost,
  tpAddressPort,
  tpLineDeviceId,
  tpLineLabel,
  tpLineAuth,
  tpLinePassword,
  tpUserPassword,
  tpAdminPassword,
  tpROMDownloadProtocol,
  tpROMUseVelm,
  tpROMVelmIP,
  tpROMFileName,
  tpROMCustomUrl,
  tpCustom,
  tpCustomVersion,
};
// clang-format on
inline constexpr int kTarnMParamCount = 179;

// A parameter: the member, its phone-file section and key template, its settings-tree key
// template, the reboot flag of its file section, whether the key is of the new file format, and
// the models it is ignored for (none so far).
struct TTarnMParamInfo {
  TTarnMParam id;
  TTarnMSection section;
  const char* cfg;
  const char* kdb;
  bool reboot;
  bool newFormat;
  std::uint16_t ignore = 0;
};

// The record of a parameter.
const TTarnMParamInfo& TarnMParamInfo(TTarnMParam param);

// An argument of a key template: a number for "%d" or a text for "%s".
struct TTarnMArg {
  TTarnMArg(int v) : i(v) {}
  TTarnMArg(const char* v) : s(v) {}
  int i = 0;
  const char* s = nullptr;
};
using TTarnMArgs = std::initializer_list<TTarnMArg>;

// Fills the "%d" and "%s" fields of a template in order; fields without an argument stay.
std::string TarnMFillKey(const std::string& t, TTarnMArgs args);

// Sets a parameter in a phone file: nothing for a parameter without a section; an empty value of
// a new-format file becomes "%NULL%", line breaks inside a value become blanks, the arguments fill
// the section and key templates.
void TarnMSetCfgValue(TTarnMCfgFile& cfg, TTarnMModel model, TTarnMParam param, std::string value, TTarnMArgs args);

// Moves settings between the settings objects and one outside form. Writing code sets one
// parameter at a time; each form looks up its own column and skips parameters without a key in it.
class TTarnMBaseConfigMgr {
 public:
  explicit TTarnMBaseConfigMgr(TTarnMModel model) : model_(model) {}
  virtual ~TTarnMBaseConfigMgr() = default;
  TTarnMBaseConfigMgr(const TTarnMBaseConfigMgr&) = delete;
  TTarnMBaseConfigMgr& operator=(const TTarnMBaseConfigMgr&) = delete;

  virtual void SetValue(TTarnMParam param, const std::string& value, TTarnMArgs args) = 0;
  virtual std::string GetValue(TTarnMParam param, TTarnMArgs args, const std::string& def) const = 0;
  virtual void ReadSettings() = 0;
  virtual void WriteSettings() = 0;
  std::string GetValue(TTarnMParam param, const std::string& def) const { return GetValue(param, {}, def); }
  void SetValue(TTarnMParam param, const std::string& value) { SetValue(param, value, {}); }
  void SetValue(TTarnMParam param, const char* value, TTarnMArgs args = {}) { SetValue(param, std::string(value), args); }
  void SetValue(TTarnMParam param, int value) { SetValue(param, std::to_string(value), {}); }
  void SetValue(TTarnMParam param, int value, TTarnMArgs args) { SetValue(param, std::to_string(value), args); }
  // The phone keys, then every key of every enabled expansion module (the file's key items; the
  // settings tree keeps the keys as a list of its own).
  virtual void WriteKeySettings(const TTarnMKeySettings& keys);

  TTarnMModel Model() const { return model_; }
  bool NewFormat() const { return TarnMNewFormat(model_); }

 private:
  TTarnMModel model_;
};

// The device's settings in either form: its lines and keys.
class TTarnMDeviceBaseConfig : public TTarnMBaseConfigMgr {
 public:
  using TTarnMBaseConfigMgr::SetValue;
  explicit TTarnMDeviceBaseConfig(TTarnMDeviceSettings& settings)
      : TTarnMBaseConfigMgr(settings.Profile->Model), FSettings(settings) {}
  void ReadSettings() override {}
  void WriteSettings() override;

 protected:
  virtual void ReadLines() {}
  virtual void WriteLines();
  TTarnMDeviceSettings& FSettings;
};

// The device's part of the phone file: lines, keys and static address.
class TTarnMDeviceCfg : public TTarnMDeviceBaseConfig {
 public:
  using TTarnMBaseConfigMgr::SetValue;
  explicit TTarnMDeviceCfg(const TTarnMDeviceSettings& settings)
      : TTarnMDeviceBaseConfig(const_cast<TTarnMDeviceSettings&>(settings)) {}
  std::string GenerateAutoConfig();
  void SetValue(TTarnMParam param, const std::string& value, TTarnMArgs args) override;
  std::string GetValue(TTarnMParam, TTarnMArgs, const std::string& def) const override { return def; }
  void WriteSettings() override;

 private:
  TTarnMCfgFile Cfg;
};

// The profile's settings in either form.
class TTarnMProfileBaseConfig : public TTarnMBaseConfigMgr {
 public:
  using TTarnMBaseConfigMgr::SetValue;
  explicit TTarnMProfileBaseConfig(TTarnMProfileSettings& settings)
      : TTarnMBaseConfigMgr(settings.Model), FSettings(settings) {}
  TTarnMRegistrationLines& GetLines() { return FSettings.Lines; }
  void WriteSettings() override;

 protected:
  // The tree's name of an address kind of a line (registrar 0 ... backup SIP proxy 4).
  virtual const char* GetRegistrationAddressTypeName(int kind) const;
  virtual void ReadAccount(TRegistrationLine&, int) {}
  virtual void ReadAccountList() {}
  virtual void WriteAccount(const TRegistrationLine& line, int index) = 0;
  virtual void WriteAccountList();
  TTarnMProfileSettings& FSettings;
};

// The profile's part of the phone file.
class TTarnMProfileCfg : public TTarnMProfileBaseConfig {
 public:
  using TTarnMBaseConfigMgr::SetValue;
  explicit TTarnMProfileCfg(const TTarnMProfileSettings& settings)
      : TTarnMProfileBaseConfig(const_cast<TTarnMProfileSettings&>(settings)) {}
  // The profile's part of the phone file; with the keys for showing the profile's configuration.
  std::string GenerateAutoConfig(bool includeKeys = false);
  void SetValue(TTarnMParam param, const std::string& value, TTarnMArgs args) override;
  std::string GetValue(TTarnMParam, TTarnMArgs, const std::string& def) const override { return def; }
  void ReadSettings() override {}
  void WriteSettings() override;

 protected:
  void WriteAccount(const TRegistrationLine& line, int index) override;

 private:
  TTarnMCfgFile Cfg;
  bool includeKeys_ = false;
};

// The phone file of a device: profile part, device part, profile custom text, device custom text.
std::string TarnMPhoneFile(const TTarnMProfileSettings& profile, const TTarnMDeviceSettings& device);
