// The profile and device proxies of the TarnBase desk phones: every phone setting of a profile
// in six settings-tree sections, the model's fixed capabilities and defaults, the checks and the
// reaction to changes of the system.
#pragma once

#include <QString>

#include <cstdint>

#include "KDBCustomUtils.h"
#include "TarnProxies.h"

// Model flags; a set is one byte, bit n for flag n.
enum TTarnFeatureFlag : std::uint8_t {
  isWispWillow = 0,
  isTarnKGroveLight = 1,
  isTarnKGroveHeavy = 2,
  isTarnKYewAny = 3,
  isTarnRx = 4,
  isTarnKGrove = 5,
  isTarnRxOrWispWillow = 6,
};
using TTarnFeatureFlags = std::uint8_t;
constexpr TTarnFeatureFlags TarnFlag(TTarnFeatureFlag f) { return TTarnFeatureFlags(1u << f); }
constexpr bool HasTarnFlag(TTarnFeatureFlags set, TTarnFeatureFlag f) { return (set & TarnFlag(f)) != 0; }
// The model's flags with the two derived ones added.
TTarnFeatureFlags DeriveTarnFeatures(TTarnFeatureFlags model);

// Byte-wide option ordinals of the phones, kept as stored.
using TdpMPRingType = std::int32_t;          // 0 ring pause, 1 ring ring, 2 short ring, 3 bell bell, 4 custom
using TdpMPSecondCallTone = std::int32_t;    // 0-3 beeps, 4 custom, 5 silent
using TdpMPKeyClickTone = std::int32_t;      // 0 off, 1 click, 2 beep, 3 bleep
using TdpMPCodecType = std::int32_t;         // 0 G.711 u-law, 1 G.711 A-law, 2 G.729A, 3 G.729A with VAD
using TdpMPIntCallAnswer = std::int32_t;     // 0 ring phone, 1 auto answer, 2 auto answer hook
using TdpMPIntCallDisconnect = std::int32_t; // 0 busy tone, 1 busy tone timeout, 2 silent
enum MP_STARTUP_TONE : std::int32_t { STT_OFF = 0, STT_PRING = 1, STT_BLEEP_BLEEP = 2, STT_WHITE_NOISE = 3 };
enum MP_ENCRYPTION_MODE : std::int32_t { ENC_DEFAULT_ON = 0, ENC_DEFAULT_OFF = 1, ENC_ALWAYS_ON = 2, ENC_NEVER_ON = 3 };

inline constexpr int RT_RING_PAUSE = 0, RT_RING_RING = 1;
inline constexpr int KCT_CLICK_OFF = 0, KCT_BEEP = 2;
inline constexpr int ICA_RING_PHONE = 0, ICA_AUTO_ANSWER = 1;
inline constexpr int ICD_BUSY_TIMEOUT = 1;
inline constexpr int CT_G_711_u_LAW = 0;

// Where the phones fetch their sound files unless the profile says otherwise.
extern const char* const DefaultSoundURL;

// The phone password of a new profile: the setting "DP_TarnR/DefaultPhonePassword" when it holds
// 4-15 digits, "#" or "*"; else the current password when there is one; else six random digits.
QString TarnRDefaultPhonePassword(const QString& current);

class TTarnBaseProfileProxy : public TTarnProfileProxy {
 public:
  TTarnBaseProfileProxy(IDeviceProfile* profile, IDevicePluginServant* servant);

  std::int32_t GreetingMessageMaxLength() const { return FGreetingMessageMaxLength; }
  // The model's own flags; TarnFeatures adds the derived ones.
  virtual TTarnFeatureFlags ModelFeatures() const = 0;
  TTarnFeatureFlags TarnFeatures() const { return DeriveTarnFeatures(ModelFeatures()); }
  bool HasFeature(TTarnFeatureFlag f) const { return HasTarnFlag(TarnFeatures(), f); }

  void Load() override;
  void Save() override;
  void FillHardcode() override;
  void FillDefaults() override;
  void CheckErrors() override;
  bool VelmConfigUpdated(IDevicePluginServant* servant, const TVelmConfigChangeList* changes) override;
  bool UpdateDefaultProfile() override;
  bool getGetsStaticIP() override { return ConnType != ct_DHCP; }
  virtual std::uint32_t SubnetMaskForDefaultGateway() const { return DeviceIPSettings.SubnetMask; }
  // VLAN ids unique and one untagged VLAN per port; nothing while VLANs are off.
  void CheckVLANSetup(const TDeviceVLANSetup& setup);

  virtual void LoadHWConfig(TKDBDataValue* section);
  virtual void LoadNetConfig(TKDBDataValue* section);
  virtual void LoadSIPConfig(TKDBDataValue* section);
  virtual void LoadAudioInfo(TKDBDataValue* section);
  virtual void LoadGeneralInfo(TKDBDataValue* section);
  virtual void LoadVLANConfig(TKDBDataValue* section);
  virtual void SaveHWConfig(TKDBDataValue* section);
  virtual void SaveNetConfig(TKDBDataValue* section);
  virtual void SaveSIPConfig(TKDBDataValue* section);
  virtual void SaveAudioInfo(TKDBDataValue* section);
  virtual void SaveGeneralInfo(TKDBDataValue* section);
  virtual void SaveVLANConfig(TKDBDataValue* section);

  std::int32_t FGreetingMessageMaxLength = 0;
  TdpMPRingType ExternalRingTone = 0;
  TdpMPRingType InternalRingTone = 0;
  TdpMPSecondCallTone SecondCallTone = 0;
  TdpMPRingType TransfCallTone = 0;
  QString CustomExternalRing, CustomInternalRing, CustomSecondCall, CustomTransfCall;
  TdpMPKeyClickTone KeyClick = 0;
  TdpMPKeyClickTone HoldReminder = 0;
  TdpMPCodecType Codec = 0;
  bool DistinctRinging = false;
  bool AcceptURL = false;
  QString SoundURL;
  TdpMPIntCallAnswer IntCallAnswer = 0, ExtCallAnswer = 0, VelmIECallAnswer = 0;
  TdpMPIntCallDisconnect IntCallDisconnect = 0;
  MP_STARTUP_TONE StartupTone = STT_OFF;
  QString SWVersion;
  QString Greeting;
  QString Password;
  QString TimeFormat, DateFormat;
  bool TimeFirst = false;
  QString Country;
  QString Language;
  QString NumberFormat;
  std::int32_t EventDispTime = 0;
  bool DisableDND = false;
  std::int32_t LCDContrast = 0;
  ConnectionType ConnType = ct_StaticIP;
  TIPSettings DeviceIPSettings;
  TEndPoint STUN;
  TEndPoint Syslog;
  std::uint16_t RTPStartPort = 0;
  TIncomingIMAction IncomingIMAction = iimactReceiveAndShow;
  std::int32_t InviteRetrans = 0, NonInviteRetrans = 0;
  bool ValidateSIPInvite = false;
  bool PageInterrupts = false;
  std::int32_t RegistrationExpires = 0, BackupRegExpires = 0, SubscriptionExpires = 0;
  MP_ENCRYPTION_MODE Encryption = ENC_DEFAULT_ON;
  ProxySourceEnum RegistrarSource = prsExternalAddress;
  TEndPoint Registrar;
  TSIPProxy Proxy;
  bool UseDNSSrv = false;
  TDeviceVLANSetup VLANSetup;
};

class TTarnBaseDeviceProxy : public TTarnDeviceProxy {
 public:
  using TTarnDeviceProxy::TTarnDeviceProxy;
  TTarnBaseProfileProxy* ProfileProxy() const;
  void FillDefaults() override;
  void CheckErrors() override;
  bool SetScreenName(IDevicePluginServant* servant, const QString& name) override;
};
