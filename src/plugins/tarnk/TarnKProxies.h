// DP_TarnK: the profile and device proxies of the two-line TarnK desk phone, whose settings live
// in the profile's settings tree.
#pragma once

#include "KDBCustomUtils.h"
#include "TarnProxies.h"

enum TransportType : std::int32_t { TransportTypeNonSet = 0, TCP = 1, UDP = 2, TLS = 3 };

class TTarnKProfileProxy : public TTarnProfileProxy {
 public:
  using TTarnProfileProxy::TTarnProfileProxy;
  static TdpNameString DeviceTypeName() { return DPNameString("TarnK"); }
  TdpNameString GetDeviceType() const override { return DeviceTypeName(); }

  void Load() override;
  void Save() override;
  void FillHardcode() override;
  void FillDefaults() override;
  void CheckErrors() override;
  bool getGetsStaticIP() override { return !DHCP; }

  TSIPProxy Proxy;
  TIPSettings IP_Settings;
  QString SWVersion;
  std::int32_t InterdigitTimeout = 0;
  QString Country;
  std::int32_t TimeZone = 0;
  bool Adjust4DayLightSavings = false;
  bool Allow_G_729 = false;
  bool G_729_Silence_Sup = false;
  std::uint8_t RingTone = 0;
  TransportType TransportProtocol = TransportTypeNonSet;
  std::uint16_t ReceivePort = 0;
  std::int32_t InviteRetrans = 0;
  std::int32_t NonInviteRetrans = 0;
  std::int32_t Call_Sig_DSCP = 0;
  std::int32_t RTP_DSCP = 0;
  bool DHCP = false;
  bool VLAN_Support = false;
  std::int32_t VLAN_Tag = 0, Priority_Tag = 0;
  std::int32_t Call_Sign_VLAN_Tag = 0, Call_Sign_Priority_Tag = 0;
  std::int32_t RTP_VLAN_Tag = 0, RTP_Priority_Tag = 0;
};

class TTarnKDeviceProxy : public TTarnDeviceProxy {
 public:
  using TTarnDeviceProxy::TTarnDeviceProxy;
  TTarnKProfileProxy* ProfileProxy() const {
    return TypedProfileProxy<TTarnKProfileProxy>(TProfiledBasicDeviceProxy::ProfileProxy());
  }
  void FillDefaults() override;
};
