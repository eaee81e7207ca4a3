// The TarnR Maple gateway phone: WAN, NAT, firewall filters, static routes, DHCP server, IPsec
// VPN and the analog line in the profile; WAN address, PPPoE login and VPN identity per device.
#pragma once

#include "TarnBaseProxies.h"

enum FXO_MODE : std::int32_t { FXO_BLOCK_OUTB = 0, FXO_IS_DEFAULT = 1, SIP_IS_DEFAULT = 2, ENABLE_GATEWAY = 3 };
enum TTarnRMapleProtocolBinding : std::int32_t { pbLAN = 0, pbWAN = 1 };
enum TTarnRMapleEncryptAlgorythm : std::int32_t { ea_des = 0, ea_3des = 1, ea_blowfish = 2, ea_twofish = 3, ea_rijndael = 4 };
enum TTarnRMapleHashAlgorythm : std::int32_t { ha_des = 0, ha_3des = 1, ha_hmac_md5 = 2, ha_hmac_sha1 = 3 };
enum TTarnRMaplePerfectForwardSecrecy : std::int32_t { pfs_none = 0, pfs_dh2 = 1, pfs_dh1 = 2, pfs_dh5 = 3 };
enum TTarnRMaplePhase1EncryptAlgorythm : std::int32_t { p1ea_des = 0, p1ea_3des = 1, p1ea_blowfish = 2, p1ea_rijndael = 3 };
enum TTarnRMaplePhase1HashAlgorythm : std::int32_t { p1ha_md5 = 0, p1ha_sha1 = 1 };
enum TTarnRMaplePhase1Mode : std::int32_t { p1m_main = 0, p1m_aggressive = 1, p1m_base = 2 };
enum TTarnRMaplePhase1IdType : std::int32_t { p1id_own_ip = 0, p1id_ipv4 = 1, p1id_fqdn = 2, p1id_user_fqdn = 3 };

// Length limit of a manual VPN key, in bytes: an exact length, an interval or a set.
struct TKeyLengthLimit {
  enum Kind { Exact, Interval, Set } kind;
  int a = 0, b = 0, c = 0;  // exact: a; interval: a-b; set: a, b, c (0 unused)
  bool Met(int bits) const;
  QString Text() const;  // in bits: "64", "from 40 to 448", "128, 192 or 256"
};
// Null for an algorithm outside the enumeration.
const TKeyLengthLimit* EncryptionKeyLimit(TTarnRMapleEncryptAlgorythm a);
const TKeyLengthLimit* AuthenticationKeyLimit(TTarnRMapleHashAlgorythm a);

class TTarnRMapleProfileProxy : public TTarnBaseProfileProxy {
 public:
  TTarnRMapleProfileProxy(IDeviceProfile* profile, IDevicePluginServant* servant);
  static TdpNameString DeviceTypeName();
  TdpNameString GetDeviceType() const override { return DeviceTypeName(); }
  TTarnFeatureFlags ModelFeatures() const override { return TarnFlag(isTarnRx); }

  void Load() override;
  void Save() override;
  void FillHardcode() override;
  void FillDefaults() override;
  void CheckErrors() override;
  bool getGetsStaticIP() override { return ConnType != ct_DHCP || Enable_FW_NAT_VPN; }
  bool getIsDHCPServer() override { return Enable_FW_NAT_VPN && DHCP_Enable; }
  std::uint32_t SubnetMaskForDefaultGateway() const override;
  void LoadNetConfig(TKDBDataValue* s) override;
  void SaveNetConfig(TKDBDataValue* s) override;
  void LoadSIPConfig(TKDBDataValue* s) override;
  void SaveSIPConfig(TKDBDataValue* s) override;
  void LoadAudioInfo(TKDBDataValue* s) override;
  void SaveAudioInfo(TKDBDataValue* s) override;

  bool Enable_FW_NAT_VPN = false;
  TTarnRMapleProtocolBinding SIP_Binding = pbLAN;
  TTarnRMapleProtocolBinding RTP_Binding = pbLAN;
  std::int32_t WAN_NML = 0;
  bool BlueTooth = false;
  FXO_MODE fxoMode = FXO_BLOCK_OUTB;
  QString GW_Ext;
  bool GW_from_assign = false;
  TdpMPRingType FXO_Ring_Tone = 0;
  QString Custom_FXO_Ring;
  QString EmergencyNo1, EmergencyNo2, EmergencyNo3;
  bool DHCP_Enable = false;
  TdpIPAddressRec DHCP_Scope;
  std::int32_t DHCP_Lease = 0;
  bool DHCP_IamGW = false;
  TdpIPAddressRec DHCP_DNS1, DHCP_DNS2, DHCP_DNS3;
  QString DHCP_Domain;
  QString DHCP_NTP1, DHCP_NTP2, DHCP_NTP3;
  QString DHCP_TFTP;
  TTarnRMapleFireFilterList LAN_Filters;
  TTarnRMapleFireFilterList WAN_Filters;
  TTarnRMapleStaticRouteList StaticRoutes;
  bool VPN_Enable = false;
  TdpIPAddressRec VPN_Remote_Net;
  std::int32_t VPN_Remote_NML = 0;
  TdpIPAddressRec VPN_Remote_Gw;
  std::int32_t VPN_DPD_Delay = 0;
  bool VPN_Keep_Alive_Enable = false;
  TdpIPAddressRec VPN_Keep_Alive_IP;
  std::int32_t VPN_Keep_Alive_Time = 0;
  bool VPN_Key_Auto = false;
  TTarnRMaplePhase1EncryptAlgorythm VPN_P1_Encr = p1ea_des;
  TTarnRMaplePhase1HashAlgorythm VPN_P1_Hash = p1ha_md5;
  TTarnRMaplePhase1Mode VPN_P1_Mode = p1m_main;
  TTarnRMaplePhase1IdType VPN_P1_IDType = p1id_own_ip;
  std::int32_t VPN_P1_KeyLifetime = 0;
  QString VPN_Encryption_Key;      // secret: never written to debug output
  QString VPN_Authentication_Key;  // secret: never written to debug output
  QString VPN_Inbound_SPI;
  QString VPN_Outbound_SPI;
  TTarnRMapleEncryptAlgorythm VPN_Encryption = ea_des;
  TTarnRMapleHashAlgorythm VPN_Authentication = ha_des;
  TTarnRMaplePerfectForwardSecrecy VPN_PF_Secrecy = pfs_none;
  std::int32_t VPN_Key_lifetime = 0;

 private:
  void CheckVPN();
  void CheckKeys();
};

class TTarnRMapleDeviceProxy : public TTarnBaseDeviceProxy {
 public:
  using TTarnBaseDeviceProxy::TTarnBaseDeviceProxy;
  TTarnRMapleProfileProxy* ProfileProxy() const;
  void Load() override;
  void Save() override;
  void CheckErrors() override;

  TdpIPAddressRec WAN_IP;
  QString PPPoE_Login;
  QString PPPoE_Password;     // secret: never written to debug output
  QString VPN_My_ID;
  QString VPN_Preshared_Key;  // secret: never written to debug output
  TdpIPAddressRec DHCP_SRV_Router;
};
