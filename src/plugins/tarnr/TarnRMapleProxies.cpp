/*
 * Moves gateway profile and device settings between a tree of named values and plain fields,
 * supplies the profile defaults and validates both. The loading, saving, default and checking
 * overrides run the base version first and then treat the gateway's own fields. Loading and saving
 * are tied together only by the node and field names, which have to match in both. The device's
 * checks read switches from its profile, so a device cannot be checked without one. Manual VPN
 * keys are measured in bits against two tables of byte lengths indexed by algorithm.
 */
#include "TarnRMapleProxies.h"

#include <utility>

#include "DPUtils.h"
#include "common/IPDomainUtils.h"
#include "plugins/sdk/DLLStr.h"

namespace {

// Reads the literal as Latin-1, so texts passed here must stay within that character set.
QString S(const char* s) { return QString::fromLatin1(s); }

// clang-format off
const TKeyLengthLimit kEncryptionLimits[] = {
  {TKeyLengthLimit::Exact, 8},          // DES
  {TKeyLengthLimit::Exact, 24},         // 3DES
  {TKeyLengthLimit::Interval, 5, 56},   // Blowfish
  {TKeyLengthLimit::Interval, 0, 32},   // Twofish
  {TKeyLengthLimit::Set, 16, 24, 32},   // Rijndael
};
// As in the table above, the enumerator is the index, so the rows have to keep the order of the
// enumeration. Lengths are in bytes.
const TKeyLengthLimit kAuthenticationLimits[] = {
  {TKeyLengthLimit::Exact, 8},   // DES
  {TKeyLengthLimit::Exact, 24},  // 3DES
  {TKeyLengthLimit::Exact, 16},  // HMAC-MD5
  {TKeyLengthLimit::Exact, 20},  // HMAC-SHA1
};
// clang-format on

bool isHexDigit(QChar c) {
  // Spelled out as ranges because QChar::isDigit also accepts decimal digits of other scripts,
  // which are no hexadecimal digits here.
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
         (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// Looks at the prefix only. The digits after it are checked in keyWellFormed, so a key with a
// wrong digit still counts as hexadecimal here.
bool isHexKey(const QString& key) {
  return key.size() >= 2 && key[0] == QLatin1Char('0') && (key[1] == QLatin1Char('x') || key[1] == QLatin1Char('X'));
}

// Empty, a double-quoted text without inner quotes, or "0x" and hexadecimal digits.
bool keyWellFormed(const QString& key) {
  // An empty key passes as a format; whether it is long enough is left to the length check, where
  // it counts as 0 bits.
  if (key.isEmpty()) return true;
  // The size test matters for a key that is a single quote character: it would be both first and
  // last, and so pass for a quoted text.
  if (key.size() >= 2 && key.front() == QLatin1Char('"') && key.back() == QLatin1Char('"'))
    return !key.mid(1, key.size() - 2).contains(QLatin1Char('"'));
  // The bare prefix 0x gets through here as well, because the loop then has no digit to reject; it
  // too measures 0 bits.
  if (!isHexKey(key)) return false;
  for (int i = 2; i < key.size(); ++i)
    if (!isHexDigit(key[i])) return false;
  return true;
}

// Takes off two characters, the quotes or the 0x prefix, and counts 8 bits for each character of
// text or 4 for each digit. Eight letters in quotes are 10 characters and give 8 * 8 = 64 bits,
// the same as 0x with 16 digits. The format is not checked here.
int keyBits(const QString& key) {
  if (key.isEmpty()) return 0;
  return isHexKey(key) ? 4 * (int(key.size()) - 2) : 8 * (int(key.size()) - 2);
}

}  // namespace

// Compares in bits although the limits are in bytes, so that an odd number of hexadecimal digits
// is not rounded: 0x with 15 digits is 60 bits and does not meet an exact limit of 8 bytes.
bool TKeyLengthLimit::Met(int bits) const {
  switch (kind) {
    case Exact: return bits == a * 8;
    // Both ends belong to the interval: Blowfish accepts 40 to 448 bits, and Twofish, starting at
    // 0, accepts an empty key.
    case Interval: return bits >= a * 8 && bits <= b * 8;
    // Zero marks an unused slot. Without the test for it, an empty key of 0 bits would match such
    // a slot.
    case Set: return (a && bits == a * 8) || (b && bits == b * 8) || (c && bits == c * 8);
  }
  // Reached only when kind holds none of the three enumerators; no length is accepted then.
  return false;
}

// Words the limit for the error message in CheckKeys, in bits like the measured length shown
// beside it.
QString TKeyLengthLimit::Text() const {
  switch (kind) {
    case Exact: return QString::number(a * 8);
    case Interval: return QStringLiteral("from %1 to %2").arg(a * 8).arg(b * 8);
    // Lists the used slots with "or" before the last: 16, 24 and 32 bytes become "128, 192 or
    // 256". At least one slot must be nonzero, since takeLast needs an element.
    case Set: {
      QStringList parts;
      for (int v : {a, b, c})
        if (v) parts << QString::number(v * 8);
      if (parts.size() == 1) return parts[0];
      const QString last = parts.takeLast();
      return parts.join(QStringLiteral(", ")) + QStringLiteral(" or ") + last;
    }
  }
  return QString();
}

// The range test comes before the indexing because the value may come from stored data. The caller
// gets null for an algorithm outside the table and must test for it.
const TKeyLengthLimit* EncryptionKeyLimit(TTarnRMapleEncryptAlgorythm a) {
  return InRange(a, ea_des, ea_rijndael) ? &kEncryptionLimits[a] : nullptr;
}

const TKeyLengthLimit* AuthenticationKeyLimit(TTarnRMapleHashAlgorythm a) {
  return InRange(a, ha_des, ha_hmac_sha1) ? &kAuthenticationLimits[a] : nullptr;
}

// ---- profile ----

TTarnRMapleProfileProxy::TTarnRMapleProfileProxy(IDeviceProfile* profile, IDevicePluginServant* servant)
    : TTarnBaseProfileProxy(profile, servant) {}

TdpNameString TTarnRMapleProfileProxy::DeviceTypeName() { return DPNameString("TarnR Maple"); }

void TTarnRMapleProfileProxy::LoadNetConfig(TKDBDataValue* s) {
  TTarnBaseProfileProxy::LoadNetConfig(s);
  TKDBDataValue* stun = s->Fields(S("STUN"));
  // Both bindings are stored under the STUN node, so moving them elsewhere would lose the values
  // in existing trees.
  SIP_Binding = LoadEnumValue<TTarnRMapleProtocolBinding>(stun->Fields(S("SIP_Binding")));
  RTP_Binding = LoadEnumValue<TTarnRMapleProtocolBinding>(stun->Fields(S("RTP_Binding")));
}

void TTarnRMapleProfileProxy::SaveNetConfig(TKDBDataValue* s) {
  TTarnBaseProfileProxy::SaveNetConfig(s);
  TKDBDataValue* stun = s->Fields(S("STUN"));
  SaveEnumValue(stun->Fields(S("SIP_Binding")), SIP_Binding);
  SaveEnumValue(stun->Fields(S("RTP_Binding")), RTP_Binding);
}

void TTarnRMapleProfileProxy::LoadSIPConfig(TKDBDataValue* s) {
  TTarnBaseProfileProxy::LoadSIPConfig(s);
  fxoMode = LoadEnumValue<FXO_MODE>(s->Fields(S("FXOMode")));
  GW_from_assign = LoadBoolean(s->Fields(S("GatewayFromAssign")));
  GW_Ext = LoadAnsiText(s->Fields(S("GatewayExt")), kDPPhoneMax);
}

void TTarnRMapleProfileProxy::SaveSIPConfig(TKDBDataValue* s) {
  TTarnBaseProfileProxy::SaveSIPConfig(s);
  SaveEnumValue(s->Fields(S("FXOMode")), fxoMode);
  SaveBoolean(s->Fields(S("GatewayFromAssign")), GW_from_assign);
  SaveAnsiText(s->Fields(S("GatewayExt")), GW_Ext);
}

void TTarnRMapleProfileProxy::LoadAudioInfo(TKDBDataValue* s) {
  TTarnBaseProfileProxy::LoadAudioInfo(s);
  FXO_Ring_Tone = LoadInteger(s->Fields(S("FXORingTone")));
  Custom_FXO_Ring = LoadAnsiText(s->Fields(S("CustomFXORing")), kDPFileNameMax);
}

void TTarnRMapleProfileProxy::SaveAudioInfo(TKDBDataValue* s) {
  TTarnBaseProfileProxy::SaveAudioInfo(s);
  SaveInteger(s->Fields(S("FXORingTone")), FXO_Ring_Tone);
  SaveAnsiText(s->Fields(S("CustomFXORing")), Custom_FXO_Ring);
}

// The base part is read first, then the gateway's nodes below the custom root. Values are taken
// over without judging them; ranges and combinations are left to CheckErrors.
void TTarnRMapleProfileProxy::Load() {
  TTarnBaseProfileProxy::Load();
  TKDBDataValue* root = CustomRoot();
  BlueTooth = LoadBoolean(root->Fields(S("BLUETOOTH"))->Fields(S("Mode")));
  TKDBDataValue* em = root->Fields(S("EMERGENCY_NUMBERS"));
  EmergencyNo1 = LoadAnsiText(em->Fields(S("No1")), kDPPhoneMax);
  EmergencyNo2 = LoadAnsiText(em->Fields(S("No2")), kDPPhoneMax);
  EmergencyNo3 = LoadAnsiText(em->Fields(S("No3")), kDPPhoneMax);
  TKDBDataValue* fw = root->Fields(S("FW"));
  // Two switches share the FW node: Mode turns on the whole gateway part, while Enable, read next,
  // concerns the VPN alone.
  Enable_FW_NAT_VPN = LoadBoolean(fw->Fields(S("Mode")));
  VPN_Enable = LoadBoolean(fw->Fields(S("Enable")));
  VPN_Key_Auto = LoadBoolean(fw->Fields(S("KeyAuto")));
  LoadIPAddress(fw->Fields(S("RemoteNet")), VPN_Remote_Net);
  VPN_Remote_NML = LoadInteger(fw->Fields(S("RemoteNML")));
  LoadIPAddress(fw->Fields(S("RemoteGw")), VPN_Remote_Gw);
  VPN_DPD_Delay = LoadInteger(fw->Fields(S("DPDDelay")));
  VPN_Keep_Alive_Enable = LoadBoolean(fw->Fields(S("KeepAliveEnable")));
  LoadIPAddress(fw->Fields(S("KeepAliveIP")), VPN_Keep_Alive_IP);
  VPN_Keep_Alive_Time = LoadInteger(fw->Fields(S("KeepAliveTime")));
  WAN_NML = LoadInteger(fw->Fields(S("WANNML")));
  // The field named p1Auth holds the encryption algorithm. Save writes the same name, so renaming
  // it on one side would drop the setting.
  VPN_P1_Encr = LoadEnumValue<TTarnRMaplePhase1EncryptAlgorythm>(fw->Fields(S("p1Auth")));
  VPN_P1_Hash = LoadEnumValue<TTarnRMaplePhase1HashAlgorythm>(fw->Fields(S("p1Hash")));
  VPN_P1_Mode = LoadEnumValue<TTarnRMaplePhase1Mode>(fw->Fields(S("p1Mode")));
  VPN_P1_IDType = LoadEnumValue<TTarnRMaplePhase1IdType>(fw->Fields(S("p1IdType")));
  VPN_P1_KeyLifetime = LoadInteger(fw->Fields(S("p1KeyLifetime")));
  VPN_Encryption_Key = LoadAnsiText(fw->Fields(S("EncryptKey")), kDPBigKeyMax);
  VPN_Authentication_Key = LoadAnsiText(fw->Fields(S("AuthKey")), kDPBigKeyMax);
  VPN_Inbound_SPI = LoadAnsiText(fw->Fields(S("InboundSPI")), kDPHexLongMax);
  VPN_Outbound_SPI = LoadAnsiText(fw->Fields(S("OutboundSPI")), kDPHexLongMax);
  // The stored number may be outside the enumeration. EncryptionKeyLimit returns null for it, and
  // CheckKeys reports it.
  VPN_Encryption = LoadEnumValue<TTarnRMapleEncryptAlgorythm>(fw->Fields(S("Encryption")));
  VPN_Authentication = LoadEnumValue<TTarnRMapleHashAlgorythm>(fw->Fields(S("Authentication")));
  VPN_PF_Secrecy = LoadEnumValue<TTarnRMaplePerfectForwardSecrecy>(fw->Fields(S("PFSecrecy")));
  VPN_Key_lifetime = LoadInteger(fw->Fields(S("KeyLifetime")));
  LoadFireFilterList(fw->Fields(S("LANFilters")), LAN_Filters);
  LoadFireFilterList(fw->Fields(S("WANFilters")), WAN_Filters);
  LoadStaticRouteList(fw->Fields(S("StaticRoutes")), StaticRoutes);
  TKDBDataValue* dhcp = root->Fields(S("DHCP_SRV"));
  DHCP_Enable = LoadBoolean(dhcp->Fields(S("Enable")));
  // Travels as an address record, but its content is a subnet mask.
  LoadIPAddress(dhcp->Fields(S("Scope")), DHCP_Scope);
  DHCP_Lease = LoadInteger(dhcp->Fields(S("Lease")));
  LoadIPAddress(dhcp->Fields(S("DNS1")), DHCP_DNS1);
  LoadIPAddress(dhcp->Fields(S("DNS2")), DHCP_DNS2);
  LoadIPAddress(dhcp->Fields(S("DNS3")), DHCP_DNS3);
  DHCP_Domain = LoadAnsiText(dhcp->Fields(S("Domain")), kDPURIMax);
  DHCP_NTP1 = LoadAnsiText(dhcp->Fields(S("NTP1")), kDPURIMax);
  DHCP_NTP2 = LoadAnsiText(dhcp->Fields(S("NTP2")), kDPURIMax);
  DHCP_NTP3 = LoadAnsiText(dhcp->Fields(S("NTP3")), kDPURIMax);
  DHCP_TFTP = LoadAnsiText(dhcp->Fields(S("TFTP")), kDPURIMax);
  DHCP_IamGW = LoadBoolean(dhcp->Fields(S("IAmGW")));
}

// Writes the fields that Load reads, under the same names. A new setting needs a line in both
// methods and a value in FillDefaults.
void TTarnRMapleProfileProxy::Save() {
  TTarnBaseProfileProxy::Save();
  TKDBDataValue* root = CustomRoot();
  SaveBoolean(root->Fields(S("BLUETOOTH"))->Fields(S("Mode")), BlueTooth);
  TKDBDataValue* em = root->Fields(S("EMERGENCY_NUMBERS"));
  SaveAnsiText(em->Fields(S("No1")), EmergencyNo1);
  SaveAnsiText(em->Fields(S("No2")), EmergencyNo2);
  SaveAnsiText(em->Fields(S("No3")), EmergencyNo3);
  TKDBDataValue* fw = root->Fields(S("FW"));
  SaveBoolean(fw->Fields(S("Mode")), Enable_FW_NAT_VPN);
  SaveBoolean(fw->Fields(S("Enable")), VPN_Enable);
  SaveBoolean(fw->Fields(S("KeyAuto")), VPN_Key_Auto);
  SaveIPAddress(fw->Fields(S("RemoteNet")), VPN_Remote_Net);
  SaveInteger(fw->Fields(S("RemoteNML")), VPN_Remote_NML);
  SaveIPAddress(fw->Fields(S("RemoteGw")), VPN_Remote_Gw);
  SaveInteger(fw->Fields(S("DPDDelay")), VPN_DPD_Delay);
  SaveBoolean(fw->Fields(S("KeepAliveEnable")), VPN_Keep_Alive_Enable);
  SaveIPAddress(fw->Fields(S("KeepAliveIP")), VPN_Keep_Alive_IP);
  SaveInteger(fw->Fields(S("KeepAliveTime")), VPN_Keep_Alive_Time);
  SaveInteger(fw->Fields(S("WANNML")), WAN_NML);
  SaveEnumValue(fw->Fields(S("p1Auth")), VPN_P1_Encr);
  SaveEnumValue(fw->Fields(S("p1Hash")), VPN_P1_Hash);
  SaveEnumValue(fw->Fields(S("p1Mode")), VPN_P1_Mode);
  SaveEnumValue(fw->Fields(S("p1IdType")), VPN_P1_IDType);
  SaveInteger(fw->Fields(S("p1KeyLifetime")), VPN_P1_KeyLifetime);
  SaveAnsiText(fw->Fields(S("EncryptKey")), VPN_Encryption_Key);
  SaveAnsiText(fw->Fields(S("AuthKey")), VPN_Authentication_Key);
  SaveAnsiText(fw->Fields(S("InboundSPI")), VPN_Inbound_SPI);
  SaveAnsiText(fw->Fields(S("OutboundSPI")), VPN_Outbound_SPI);
  SaveEnumValue(fw->Fields(S("Encryption")), VPN_Encryption);
  SaveEnumValue(fw->Fields(S("Authentication")), VPN_Authentication);
  SaveEnumValue(fw->Fields(S("PFSecrecy")), VPN_PF_Secrecy);
  SaveInteger(fw->Fields(S("KeyLifetime")), VPN_Key_lifetime);
  // The filter lists and the routes are saved even when the gateway is off, so switching it off
  // does not discard them.
  SaveFireFilterList(fw->Fields(S("LANFilters")), LAN_Filters);
  SaveFireFilterList(fw->Fields(S("WANFilters")), WAN_Filters);
  SaveStaticRouteList(fw->Fields(S("StaticRoutes")), StaticRoutes);
  TKDBDataValue* dhcp = root->Fields(S("DHCP_SRV"));
  SaveBoolean(dhcp->Fields(S("Enable")), DHCP_Enable);
  SaveIPAddress(dhcp->Fields(S("Scope")), DHCP_Scope);
  SaveInteger(dhcp->Fields(S("Lease")), DHCP_Lease);
  SaveIPAddress(dhcp->Fields(S("DNS1")), DHCP_DNS1);
  SaveIPAddress(dhcp->Fields(S("DNS2")), DHCP_DNS2);
  SaveIPAddress(dhcp->Fields(S("DNS3")), DHCP_DNS3);
  SaveAnsiText(dhcp->Fields(S("Domain")), DHCP_Domain);
  SaveAnsiText(dhcp->Fields(S("NTP1")), DHCP_NTP1);
  SaveAnsiText(dhcp->Fields(S("NTP2")), DHCP_NTP2);
  SaveAnsiText(dhcp->Fields(S("NTP3")), DHCP_NTP3);
  SaveAnsiText(dhcp->Fields(S("TFTP")), DHCP_TFTP);
  SaveBoolean(dhcp->Fields(S("IAmGW")), DHCP_IamGW);
}

// Sets the fixed traits of the model after the base has set its own, so these values win.
void TTarnRMapleProfileProxy::FillHardcode() {
  TTarnBaseProfileProxy::FillHardcode();
  NumberOfLines = 4;
  HasAnalogLine = true;
  DisplayType = devdtAlphanum;
  FGreetingMessageMaxLength = 20;
}

// Runs after the base defaults so that the gateway's values are the ones that remain. Every
// feature switch here starts off, which keeps a fresh profile out of the gateway checks in
// CheckErrors.
void TTarnRMapleProfileProxy::FillDefaults() {
  TTarnBaseProfileProxy::FillDefaults();
  Enable_FW_NAT_VPN = false;
  SIP_Binding = RTP_Binding = pbLAN;
  WAN_NML = 0;
  BlueTooth = false;
  fxoMode = FXO_BLOCK_OUTB;
  GW_Ext.clear();
  GW_from_assign = false;
  FXO_Ring_Tone = 0;
  Custom_FXO_Ring.clear();
  EmergencyNo1.clear();
  EmergencyNo2.clear();
  EmergencyNo3.clear();
  DHCP_Enable = false;
  DHCP_Scope = IPv4Rec(0xFFFFFF00u);
  DHCP_Lease = 172800;
  // With this on, the device check does not look at a separate DHCP default gateway.
  DHCP_IamGW = true;
  DHCP_DNS1 = DHCP_DNS2 = DHCP_DNS3 = NoAddress();
  DHCP_Domain.clear();
  DHCP_NTP1.clear();
  DHCP_NTP2.clear();
  DHCP_NTP3.clear();
  DHCP_TFTP.clear();
  LAN_Filters.Clear();
  WAN_Filters.Clear();
  StaticRoutes.Clear();
  VPN_Enable = false;
  VPN_Remote_Net = NoAddress();
  VPN_Remote_NML = 24;
  VPN_Remote_Gw = NoAddress();
  VPN_DPD_Delay = 0;
  VPN_Keep_Alive_Enable = false;
  VPN_Keep_Alive_IP = NoAddress();
  VPN_Keep_Alive_Time = 5;
  // Manual keying is the default, yet the keys below are empty. Turning the VPN on in a fresh
  // gateway profile therefore reports both keys: 0 bits, where Rijndael wants 128, 192 or 256 and
  // HMAC-MD5 wants 128.
  VPN_Key_Auto = false;
  VPN_P1_Encr = p1ea_3des;
  VPN_P1_Hash = p1ha_sha1;
  VPN_P1_Mode = p1m_main;
  VPN_P1_IDType = p1id_user_fqdn;
  VPN_P1_KeyLifetime = 900;
  VPN_Encryption_Key.clear();
  VPN_Authentication_Key.clear();
  VPN_Inbound_SPI.clear();
  VPN_Outbound_SPI.clear();
  VPN_Encryption = ea_rijndael;
  VPN_Authentication = ha_hmac_md5;
  VPN_PF_Secrecy = pfs_none;
  VPN_Key_lifetime = 43200;
}

std::uint32_t TTarnRMapleProfileProxy::SubnetMaskForDefaultGateway() const {
  const std::uint32_t base = TTarnBaseProfileProxy::SubnetMaskForDefaultGateway();
  return Enable_FW_NAT_VPN ? std::min(NML2SubnetMask(WAN_NML), base) : base;
}

// Checks in two stages: texts, WAN mask and syslog address in every mode, then either the VLAN
// setup or the gateway settings.
void TTarnRMapleProfileProxy::CheckErrors() {
  TTarnBaseProfileProxy::CheckErrors();
  TTarnProxyHelper* h = Helper();
  const std::pair<const QString*, const char*> texts[] = {
      {&EmergencyNo1, "Emergency Number 1"}, {&EmergencyNo2, "Emergency Number 2"},
      {&EmergencyNo3, "Emergency Number 3"}, {&GW_Ext, "Arbitrary extension"},
      {&Custom_FXO_Ring, "Custom analog line ring"}};
  for (const auto& [text, setting] : texts) h->CheckCodePage(*text, S(setting));
  // The mask is skipped with DHCP. Otherwise the prefix length is expanded first, because the
  // validity test works on a mask.
  if (ConnType != ct_DHCP && Enable_FW_NAT_VPN && !IsValidNetMask(NML2SubnetMask(WAN_NML)))
    SetError(InvalidSetting(S("WAN Subnet mask"), QString()), dclError);
  h->CheckHostIP(Syslog.URI, S("Syslog Server IP address"), 0);
  // Without the gateway only the VLAN setup is left to check. The return keeps routes, DHCP,
  // filters and VPN from raising errors about settings that are switched off, and it also means
  // the VLAN setup is not checked here in gateway mode.
  if (!Enable_FW_NAT_VPN) {
    CheckVLANSetup(VLANSetup);
    return;
  }
  // Validate reports by exception, so the route list adds at most one message per run.
  try {
    StaticRoutes.Validate();
  } catch (const EStaticRouteError& e) {
    SetError(e.Message(), dclError);
  }
  if (DHCP_Enable) {
    h->CheckHostIP(IPv4Of(DHCP_DNS1), S("Primary DNS Server IP address"), 0);
    h->CheckHostIP(IPv4Of(DHCP_DNS2), S("Secondary DNS Server IP address"), 0);
    h->CheckHostIP(IPv4Of(DHCP_DNS3), S("Tertiary DNS Server IP address"), 0);
    if (!IsValidNetMask(IPv4Of(DHCP_Scope))) SetError(InvalidSetting(S("DHCP Subnet mask"), QString()), dclError);
    // These five texts share one label, so the text itself is put into it to show which one is
    // meant: a domain of office gives DHCP Options, ("office").
    for (const QString* name : {&DHCP_Domain, &DHCP_NTP1, &DHCP_NTP2, &DHCP_NTP3, &DHCP_TFTP})
      h->CheckHostName(*name, S("DHCP Options, (\"") + *name + S("\")"), 0);
  }
  try {
    LAN_Filters.Validate();
  } catch (const EFireFilterError& e) {
    SetError(FireFilterMessage(e, S("LAN")), dclError);
  }
  // Has its own try because in a shared one an exception from the LAN list would jump past the WAN
  // list.
  try {
    WAN_Filters.Validate();
  } catch (const EFireFilterError& e) {
    SetError(FireFilterMessage(e, S("WAN")), dclError);
  }
  if (VPN_Enable) CheckVPN();
}

// Called only with both the gateway and the VPN on. The remote gateway and network are checked for
// both kinds of keying.
void TTarnRMapleProfileProxy::CheckVPN() {
  TTarnProxyHelper* h = Helper();
  h->CheckHostIP(IPv4Of(VPN_Remote_Gw), S("VPN Remote IP Network Gateway"), 0);
  h->CheckNetwork(IPv4Of(VPN_Remote_Net), NML2SubnetMask(VPN_Remote_NML), S("VPN Remote LAN Network IP"),
                  nwCheckSpecial);
  if (VPN_Keep_Alive_Enable) h->CheckHostIP(IPv4Of(VPN_Keep_Alive_IP), S("VPN Keep Alive IP"), 0);
  // Automatic keying does not need the manual keys, so leftovers in those fields must not block
  // the profile.
  if (VPN_Key_Auto) return;
  CheckKeys();
}

// Goes over both keys three times, for format, length and an even number of digits, so messages of
// one kind stay together. One key can collect several of them.
void TTarnRMapleProfileProxy::CheckKeys() {
  // text points into the proxy and limit into a static table, so the entries are only good for the
  // duration of this call.
  struct Key {
    const QString* text;
    QString name;
    const TKeyLengthLimit* limit;
    QString algorithm;
  };
  const Key keys[2] = {
      {&VPN_Encryption_Key, S("Encryption Key"), EncryptionKeyLimit(VPN_Encryption), S("VPN Encryption")},
      {&VPN_Authentication_Key, S("Authentication Key"), AuthenticationKeyLimit(VPN_Authentication),
       S("VPN Authentication")}};
  for (const Key& k : keys)
    if (!keyWellFormed(*k.text))
      SetError(QStringLiteral("%1 must be a double-quoted character string or a series of hexadecimal digits "
                              "preceded by 0x.")
                   .arg(k.name),
               dclError);
  for (const Key& k : keys) {
    // An algorithm read from a stored tree may lie outside the table.
    if (!k.limit) {
      // Names the algorithm setting and not the key, since the key cannot be judged without a
      // limit. The continue then avoids using the null pointer.
      SetError(InvalidSetting(k.algorithm, QString()), dclError);
      continue;
    }
    // Rijndael with 0x and 30 digits gives 120 bits, so the message asks for 128, 192 or 256 and
    // states 120.
    const int bits = keyBits(*k.text);
    if (!k.limit->Met(bits))
      SetError(QStringLiteral("%1 must be %2 bits long. Its current length is %3 bits.")
                   .arg(k.name, k.limit->Text())
                   .arg(bits),
               dclError);
  }
  // Needed beside the length check because an interval can let half a byte through: for Blowfish,
  // 0x with 11 digits is 44 bits, within 40 to 448, but 44 % 8 is 4. The message turns bits back
  // into digits, 44 / 4 = 11.
  for (const Key& k : keys) {
    const int bits = keyBits(*k.text);
    if (isHexKey(*k.text) && bits % 8 != 0)
      SetError(QStringLiteral("The %1 contains %2 hexadecimal digits. The number of hexadecimal digits must be even.")
                   .arg(k.name)
                   .arg(bits / 4),
               dclError);
  }
}

// ---- device ----

TTarnRMapleProfileProxy* TTarnRMapleDeviceProxy::ProfileProxy() const {
  // Calls the base accessor by its qualified name, as an unqualified call would recurse.
  return TypedProfileProxy<TTarnRMapleProfileProxy>(TProfiledBasicDeviceProxy::ProfileProxy());
}

void TTarnRMapleDeviceProxy::Load() {
  TTarnBaseDeviceProxy::Load();
  TKDBDataValue* root = CustomRoot();
  LoadIPAddress(root->Fields(S("WAN_IP")), WAN_IP);
  PPPoE_Login = LoadAnsiText(root->Fields(S("PoE_Login")), kDPNameMax);
  PPPoE_Password = LoadAnsiText(root->Fields(S("PoE_Pass")), kDPNameMax);
  VPN_My_ID = LoadAnsiText(root->Fields(S("VPN_ID")), kDPURIMax);
  VPN_Preshared_Key = LoadAnsiText(root->Fields(S("VPN_Preshared_Key")), kDPBigKeyMax);
  LoadIPAddress(root->Fields(S("DHCP_DefGateway")), DHCP_SRV_Router);
}

// The counterpart of Load, with the same field names directly below the custom root.
void TTarnRMapleDeviceProxy::Save() {
  TTarnBaseDeviceProxy::Save();
  TKDBDataValue* root = CustomRoot();
  SaveIPAddress(root->Fields(S("WAN_IP")), WAN_IP);
  SaveAnsiText(root->Fields(S("PoE_Login")), PPPoE_Login);
  SaveAnsiText(root->Fields(S("PoE_Pass")), PPPoE_Password);
  SaveAnsiText(root->Fields(S("VPN_ID")), VPN_My_ID);
  SaveAnsiText(root->Fields(S("VPN_Preshared_Key")), VPN_Preshared_Key);
  SaveIPAddress(root->Fields(S("DHCP_DefGateway")), DHCP_SRV_Router);
}

void TTarnRMapleDeviceProxy::CheckErrors() {
  TTarnBaseDeviceProxy::CheckErrors();
  TTarnRMapleProfileProxy* p = ProfileProxy();
  // Most decisions below depend on the profile, so a missing one is treated as a programming error
  // and not as a wrong setting.
  if (!p) throw std::logic_error("Assertion failure");
  TTarnProxyHelper* h = Helper();
  const struct {
    const QString* text;
    const char* setting;
    bool secret;
  } texts[] = {{&PPPoE_Login, "PPPoE Login", false}, {&PPPoE_Password, "PPPoE Password", true},
               {&VPN_My_ID, "VPN Identifier", false}, {&VPN_Preshared_Key, "Pre-shared Key", true}};
  // The password and the pre-shared key pass true as the last argument; a new row for a credential
  // has to set the flag as well.
  for (const auto& t : texts) h->CheckCodePage(*t.text, S(t.setting), t.secret);
  const bool staticWAN = p->Enable_FW_NAT_VPN && p->ConnType != ct_DHCP;
  if (!RangeMode() && staticWAN) {
    // Flagged ipMandatory, unlike the DHCP and gateway address checks below, which pass 0.
    h->CheckHostIP(IPv4Of(WAN_IP), S("WAN IP address"), ipMandatory);
    const std::uint32_t mask = NML2SubnetMask(p->WAN_NML);
    // The gateway and the prefix length come from the profile, while the WAN address is the
    // device's own. A change to the profile can therefore make an unchanged device fail: with a
    // prefix of 24, both addresses must agree in their first three octets.
    const std::uint32_t gw = p->DeviceIPSettings.Gateway;
    if (!IPsAreInTheSameSubnet(IPv4Of(WAN_IP), gw, mask))
      SetError(QStringLiteral("WAN IP (%1) must belong to the same network (mask %2) as the WAN Default Gateway (%3)")
                   .arg(NumIpAddrToString(IPv4Of(WAN_IP)), NumIpAddrToString(mask), NumIpAddrToString(gw)),
               dclError);
  }
  if (!RangeMode() && p->getIsDHCPServer()) {
    // The profile's DHCP_Scope serves as the mask both for the two address checks and for the
    // subnet comparison.
    const std::uint32_t scope = IPv4Of(p->DHCP_Scope);
    const std::uint32_t start = IPv4Of(DHCP_SRV_Start_IP), end = IPv4Of(DHCP_SRV_End_IP);
    h->CheckHostIP(start, scope, S("DHCP Starting"), 0);
    h->CheckHostIP(end, scope, S("DHCP Ending"), 0);
    if (!p->DHCP_IamGW) h->CheckHostIP(IPv4Of(DHCP_SRV_Router), S("DHCP Default Gateway"), 0);
    // Compares the addresses as unsigned numbers. Equal ends are refused as well, so a range needs
    // at least two addresses.
    if (start >= end) SetError(S("DHCP server ending IP address must be larger than the starting one"), dclError);
    if (!IPsAreInTheSameSubnet(start, end, scope))
      SetError(S("DHCP server starting and ending IP must belong to the same network"), dclError);
  }
  // Complements CheckKeys in the profile: the identity matters for automatic keying, the manual
  // keys for the other case. The selected identity type picks the format to test.
  if (p->Enable_FW_NAT_VPN && p->VPN_Enable && p->VPN_Key_Auto) {
    switch (p->VPN_P1_IDType) {
      case p1id_ipv4: h->CheckHostIP(VPN_My_ID, S("VPN Identifier"), 0); break;
      case p1id_fqdn: h->CheckDomainName(VPN_My_ID, S("VPN Identifier"), 0); break;
      case p1id_user_fqdn: h->CheckUserFQDN(VPN_My_ID, S("VPN Identifier"), emNoIPAsHost); break;
      default: break;  // the phone's own address, or an identity type outside the enumeration
    }
  }
}
