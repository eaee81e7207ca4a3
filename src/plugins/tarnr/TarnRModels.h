// The model classes of DP_TarnR: the two-line TarnK models, the TarnR Beech, the Wisp Willow
// handset and the newer TarnR models, each a profile and a device proxy.
#pragma once

#include "TarnBaseProxies.h"
#include "TarnRMapleProxies.h"

// A device proxy that only binds its model's profile proxy class.
#define TARNR_DEVICE_PROXY(CLASS, BASE, PROFILE)                                       \
  class CLASS : public BASE {                                                          \
   public:                                                                             \
    using BASE::BASE;                                                                  \
    PROFILE* ProfileProxy() const {                                                    \
      return TypedProfileProxy<PROFILE>(TProfiledBasicDeviceProxy::ProfileProxy());    \
    }                                                                                  \
  }

// ---- TarnK Grove: the five two-line TarnK models ----

class TTarnKGroveProfileProxy : public TTarnBaseProfileProxy {
 public:
  using TTarnBaseProfileProxy::TTarnBaseProfileProxy;
  void FillDefaults() override;
  void CheckErrors() override;

 protected:
  // The time and date formats of the light models (Ash, Elm, Pine).
  void FillLightFormats();
};

class TTarnKAshProfileProxy : public TTarnKGroveProfileProxy {
 public:
  using TTarnKGroveProfileProxy::TTarnKGroveProfileProxy;
  void FillDefaults() override {
    TTarnKGroveProfileProxy::FillDefaults();
    FillLightFormats();
  }
  static TdpNameString DeviceTypeName() { return DPNameString("TarnK Ash"); }
  TdpNameString GetDeviceType() const override { return DeviceTypeName(); }
  TTarnFeatureFlags ModelFeatures() const override { return TarnFlag(isTarnKGroveLight); }
};

class TTarnKElmProfileProxy : public TTarnKGroveProfileProxy {
 public:
  using TTarnKGroveProfileProxy::TTarnKGroveProfileProxy;
  void FillDefaults() override {
    TTarnKGroveProfileProxy::FillDefaults();
    FillLightFormats();
  }
  static TdpNameString DeviceTypeName() { return DPNameString("TarnK Elm"); }
  TdpNameString GetDeviceType() const override { return DeviceTypeName(); }
  TTarnFeatureFlags ModelFeatures() const override { return TarnFlag(isTarnKGroveLight); }
};

class TTarnKPineProfileProxy : public TTarnKGroveProfileProxy {
 public:
  using TTarnKGroveProfileProxy::TTarnKGroveProfileProxy;
  void FillDefaults() override {
    TTarnKGroveProfileProxy::FillDefaults();
    FillLightFormats();
  }
  static TdpNameString DeviceTypeName() { return DPNameString("TarnK Pine"); }
  TdpNameString GetDeviceType() const override { return DeviceTypeName(); }
  TTarnFeatureFlags ModelFeatures() const override { return TarnFlag(isTarnKGroveLight) | TarnFlag(isTarnKYewAny); }
};

class TTarnKFirProfileProxy : public TTarnKGroveProfileProxy {
 public:
  using TTarnKGroveProfileProxy::TTarnKGroveProfileProxy;
  void FillHardcode() override {
    TTarnKGroveProfileProxy::FillHardcode();
    DisplayType = devdtAlphanum;
  }
  static TdpNameString DeviceTypeName() { return DPNameString("TarnK Fir"); }
  TdpNameString GetDeviceType() const override { return DeviceTypeName(); }
  TTarnFeatureFlags ModelFeatures() const override { return TarnFlag(isTarnKGroveHeavy); }
};

class TTarnKYewProfileProxy : public TTarnKGroveProfileProxy {
 public:
  using TTarnKGroveProfileProxy::TTarnKGroveProfileProxy;
  void FillHardcode() override {
    TTarnKGroveProfileProxy::FillHardcode();
    DisplayType = devdtAlphanum;
  }
  static TdpNameString DeviceTypeName() { return DPNameString("TarnK Yew"); }
  TdpNameString GetDeviceType() const override { return DeviceTypeName(); }
  TTarnFeatureFlags ModelFeatures() const override { return TarnFlag(isTarnKGroveHeavy) | TarnFlag(isTarnKYewAny); }
};

TARNR_DEVICE_PROXY(TTarnKGroveDeviceProxy, TTarnBaseDeviceProxy, TTarnKGroveProfileProxy);
TARNR_DEVICE_PROXY(TTarnKAshDeviceProxy, TTarnKGroveDeviceProxy, TTarnKAshProfileProxy);
TARNR_DEVICE_PROXY(TTarnKElmDeviceProxy, TTarnKGroveDeviceProxy, TTarnKElmProfileProxy);
TARNR_DEVICE_PROXY(TTarnKPineDeviceProxy, TTarnKGroveDeviceProxy, TTarnKPineProfileProxy);
TARNR_DEVICE_PROXY(TTarnKFirDeviceProxy, TTarnKGroveDeviceProxy, TTarnKFirProfileProxy);
TARNR_DEVICE_PROXY(TTarnKYewDeviceProxy, TTarnKGroveDeviceProxy, TTarnKYewProfileProxy);

// ---- TarnR Beech and its newer siblings ----

class TTarnRBeechProfileProxy : public TTarnBaseProfileProxy {
 public:
  using TTarnBaseProfileProxy::TTarnBaseProfileProxy;
  static TdpNameString DeviceTypeName() { return DPNameString("TarnR Beech"); }
  TdpNameString GetDeviceType() const override { return DeviceTypeName(); }
  TTarnFeatureFlags ModelFeatures() const override { return TarnFlag(isTarnRx); }
  void FillHardcode() override;
  void CheckErrors() override;
};

// HTTP and TFTP provisioning switches of the newer models, two keys of "NET_CONFIG".
struct TNgProvisioning {
  static void Load(TKDBDataValue* section, bool& http, bool& tftp);
  static void Save(TKDBDataValue* section, bool http, bool tftp);
};

class TTarnRBeechNgBaseProfileProxy : public TTarnRBeechProfileProxy {
 public:
  using TTarnRBeechProfileProxy::TTarnRBeechProfileProxy;
  // Only the model classes name a device type.
  TdpNameString GetDeviceType() const override { return TTarnProfileProxy::GetDeviceType(); }
  void FillDefaults() override;
  void CheckErrors() override;
  void LoadNetConfig(TKDBDataValue* s) override;
  void SaveNetConfig(TKDBDataValue* s) override;
  bool ServerUseHTTP = false;
  bool ServerUseTFTP = false;
};

class TTarnRCedarProfileProxy : public TTarnRBeechNgBaseProfileProxy {
 public:
  using TTarnRBeechNgBaseProfileProxy::TTarnRBeechNgBaseProfileProxy;
  static TdpNameString DeviceTypeName() { return DPNameString("TarnR Cedar"); }
  TdpNameString GetDeviceType() const override { return DeviceTypeName(); }
};

class TTarnRHazelProfileProxy : public TTarnRBeechNgBaseProfileProxy {
 public:
  using TTarnRBeechNgBaseProfileProxy::TTarnRBeechNgBaseProfileProxy;
  static TdpNameString DeviceTypeName() { return DPNameString("TarnR Hazel"); }
  TdpNameString GetDeviceType() const override { return DeviceTypeName(); }
};

class TTarnRMapleNgBaseProfileProxy : public TTarnRMapleProfileProxy {
 public:
  using TTarnRMapleProfileProxy::TTarnRMapleProfileProxy;
  TdpNameString GetDeviceType() const override { return TTarnProfileProxy::GetDeviceType(); }
  void FillDefaults() override;
  void LoadNetConfig(TKDBDataValue* s) override;
  void SaveNetConfig(TKDBDataValue* s) override;
  bool ServerUseHTTP = false;
  bool ServerUseTFTP = false;
};

class TTarnRLarchProfileProxy : public TTarnRMapleNgBaseProfileProxy {
 public:
  using TTarnRMapleNgBaseProfileProxy::TTarnRMapleNgBaseProfileProxy;
  static TdpNameString DeviceTypeName() { return DPNameString("TarnR Larch"); }
  TdpNameString GetDeviceType() const override { return DeviceTypeName(); }
};

class TTarnRRowanProfileProxy : public TTarnRMapleNgBaseProfileProxy {
 public:
  using TTarnRMapleNgBaseProfileProxy::TTarnRMapleNgBaseProfileProxy;
  static TdpNameString DeviceTypeName() { return DPNameString("TarnR Rowan"); }
  TdpNameString GetDeviceType() const override { return DeviceTypeName(); }
};

TARNR_DEVICE_PROXY(TTarnRBeechDeviceProxy, TTarnBaseDeviceProxy, TTarnRBeechProfileProxy);
TARNR_DEVICE_PROXY(TTarnRBeechNgBaseDeviceProxy, TTarnRBeechDeviceProxy, TTarnRBeechNgBaseProfileProxy);
TARNR_DEVICE_PROXY(TTarnRCedarDeviceProxy, TTarnRBeechNgBaseDeviceProxy, TTarnRCedarProfileProxy);
TARNR_DEVICE_PROXY(TTarnRHazelDeviceProxy, TTarnRBeechNgBaseDeviceProxy, TTarnRHazelProfileProxy);
TARNR_DEVICE_PROXY(TTarnRMapleNgBaseDeviceProxy, TTarnRMapleDeviceProxy, TTarnRMapleNgBaseProfileProxy);
TARNR_DEVICE_PROXY(TTarnRLarchDeviceProxy, TTarnRMapleNgBaseDeviceProxy, TTarnRLarchProfileProxy);
TARNR_DEVICE_PROXY(TTarnRRowanDeviceProxy, TTarnRMapleNgBaseDeviceProxy, TTarnRRowanProfileProxy);

// ---- Wisp Willow ----

enum MP_RIGHT_SOFT_BUTTON : std::int32_t { SB_PRESENCE = 0, SB_PHONE_BOOK = 1, SB_PAGE = 2 };
enum MP_RING_VIBE_MODE : std::int32_t { RVM_OFF = 0, RVM_VIBE_ONLY = 1, RVM_VIBE_THEN_RING = 2, RVM_COUNT };
enum MP_INST_MSG_TONE : std::int32_t { IMT_OFF = 0, IMT_ONE = 1, IMT_TWO = 2, IMT_VIBE = 3, IMT_COUNT };
using TdpMPRingVibeMode = std::int32_t;  // the stored value of MP_RING_VIBE_MODE
using TdpMPInstMsgTone = std::int32_t;   // the stored value of MP_INST_MSG_TONE

class TWispWillowProfileProxy : public TTarnBaseProfileProxy {
 public:
  using TTarnBaseProfileProxy::TTarnBaseProfileProxy;
  static TdpNameString DeviceTypeName() { return DPNameString("Wisp Willow"); }
  TdpNameString GetDeviceType() const override { return DeviceTypeName(); }
  TTarnFeatureFlags ModelFeatures() const override { return TarnFlag(isWispWillow); }
  void Load() override;
  void Save() override;
  void FillHardcode() override;
  void FillDefaults() override;

  MP_RIGHT_SOFT_BUTTON Idle_RSB = SB_PRESENCE;
  TdpMPRingVibeMode Ring_Vibe_Mode = RVM_OFF;
  TdpMPInstMsgTone Instant_Msg_Tone = IMT_OFF;
  bool Power_Save_Mode = false;
};

TARNR_DEVICE_PROXY(TWispWillowDeviceProxy, TTarnBaseDeviceProxy, TWispWillowProfileProxy);
