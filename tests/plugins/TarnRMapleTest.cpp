// The gateway phones: WAN, DHCP server, filters, routes and VPN checks of the profile; WAN,
// DHCP range and VPN identity checks of the device.
#include <gtest/gtest.h>

#include "TarnRModels.h"
#include "TarnTestSupport.h"

namespace {

// The records are members so that proxies made by Gateway can go on using them after it returns.
// Proxies made within one test share the same hp, so a flush by one is what a later stored proxy
// loads.
class Maple : public testing::Test {
 protected:
  SettingsSandbox settings;
  THostProfile hp;
  THostServant servant;
  void SetUp() override { AnswerSystem(servant); }
  // A valid gateway profile: static WAN 203.0.113.1/24, DHCP server, a VPN with manual keys.
  std::unique_ptr<TTarnRMapleProfileProxy> Gateway() {
    auto p = NewProfileProxy<TTarnRMapleProfileProxy>(hp, servant);
    p->Password = QStringLiteral("1234");
    p->ConnType = ct_StaticIP;
    p->DeviceIPSettings.Gateway = 0xCB007101u;  // 203.0.113.1
    p->DeviceIPSettings.SubnetMask = 0xFFFFFF00u;
    p->DeviceIPSettings.TFTPSource = tftpssVelmIP;
    p->Enable_FW_NAT_VPN = true;
    p->WAN_NML = 24;
    p->DHCP_Enable = true;
    p->VPN_Enable = true;
    p->VPN_Remote_Net = Ip("10.20.0.0");
    p->VPN_Remote_NML = 16;
    p->VPN_Encryption = ea_des;
    p->VPN_Authentication = ha_hmac_md5;
    p->VPN_Encryption_Key = QStringLiteral("0x0011223344556677");
    p->VPN_Authentication_Key = QStringLiteral("\"0123456789abcdef\"");
    return p;
  }
};

TEST_F(Maple, ValidGatewayPasses) { EXPECT_EQ(Check(*Gateway()).level, dclNone); }

TEST_F(Maple, TreeWithoutFWLoadsGatewayOffAndRunsTheVLANCheck) {
  // The tree is readable but has no FW group, and the absent group must load as a gateway that is
  // switched off.
  hp.Custom = "HW_CONFIG = { LCD_Contrast = 7 }";
  auto p = StoredProfileProxy<TTarnRMapleProfileProxy>(hp, servant);
  EXPECT_FALSE(p->Enable_FW_NAT_VPN);
  p->Password = QStringLiteral("1234");
  p->ConnType = ct_DHCP;
  // A prefix of 0 and a server mask with a gap are errors once the gateway is on. Here they must
  // stay silent, so that the VLAN message below is the one reported.
  p->WAN_NML = 0;
  p->DHCP_Enable = true;
  p->DHCP_Scope = Ip("255.0.255.0");  // not checked while the gateway is off
  p->VLANSetup.Enabled = true;
  // Two VLANs with the same ID, 1, while VLANs are enabled.
  p->VLANSetup.VLANs[1].ID = 1;
  p->VLANSetup.VLANs[0].ID = 1;
  EXPECT_EQ(Check(*p).message, QStringLiteral("VLAN ID's must be unique"));
  EXPECT_FALSE(p->getIsDHCPServer());
}

// The getters work out their answer from the current fields at each call: turning the gateway on
// flips both, although ConnType stays ct_DHCP. The host record gets the values only with
// FlushChanges.
TEST_F(Maple, StaticAddressingAndDHCPServerFollowTheGateway) {
  auto p = NewProfileProxy<TTarnRMapleProfileProxy>(hp, servant);
  p->ConnType = ct_DHCP;
  p->DHCP_Enable = true;
  EXPECT_FALSE(p->getGetsStaticIP());
  EXPECT_FALSE(p->getIsDHCPServer());
  p->Enable_FW_NAT_VPN = true;
  EXPECT_TRUE(p->getGetsStaticIP());
  EXPECT_TRUE(p->getIsDHCPServer());
  p->FlushChanges();
  EXPECT_TRUE(hp.GetsStaticIP);
  EXPECT_TRUE(hp.IsDHCPServer);
  EXPECT_TRUE(hp.HasAnalogLine);
}

// Prefix 0 needs care in the mask computation, because shifting a 32-bit value by 32 is undefined
// in C++. The mask must come out as 0, which is then refused for a static WAN and ignored for a
// DHCP one.
TEST_F(Maple, WANMaskOfPrefixZero) {
  auto p = Gateway();
  p->WAN_NML = 0;
  EXPECT_EQ(p->SubnetMaskForDefaultGateway(), 0u);
  EXPECT_EQ(Check(*p).message, QStringLiteral("Invalid WAN Subnet mask"));
  p->ConnType = ct_DHCP;
  EXPECT_EQ(Check(*p).level, dclNone);
}

// Bad values are added from the last check to the first and none is taken back, so each new
// message proves that its check runs before those above it. Read from the bottom, the order is
// syslog, static routes, DNS, DHCP mask, DHCP options, LAN filters, WAN filters. Moving a check in
// the profile breaks this test.
TEST_F(Maple, GatewayChecksInOrderNamingTheList) {
  auto p = Gateway();
  auto* wan = p->WAN_Filters.Add(std::make_unique<TTarnRMapleFireFilter>());
  *wan = {true, QStringLiteral("In"), 6, QStringLiteral("1.2.3.4"), QStringLiteral("9:1")};
  EXPECT_EQ(Check(*p).message, QStringLiteral("Invalid Destination Port Range in WAN filter \"In\""));
  auto* lan = p->LAN_Filters.Add(std::make_unique<TTarnRMapleFireFilter>());
  *lan = {true, QString(), 6, QStringLiteral("1.2.3.4"), QString()};
  EXPECT_EQ(Check(*p).message, QStringLiteral("LAN filter name is empty"));
  p->DHCP_NTP2 = QStringLiteral("bad host!");
  EXPECT_TRUE(Check(*p).message.startsWith(QStringLiteral("Invalid DHCP Options, (\"bad host!\"): ")));
  // The mask has zeros between its ones, so it matches no prefix length.
  p->DHCP_Scope = Ip("255.0.255.0");
  EXPECT_EQ(Check(*p).message, QStringLiteral("Invalid DHCP Subnet mask"));
  p->DHCP_DNS2 = Ip("127.0.0.1");
  EXPECT_TRUE(Check(*p).message.startsWith(QStringLiteral("Invalid Secondary DNS Server IP address: ")));
  auto* r = p->StaticRoutes.Add(std::make_unique<TTarnRMapleStaticRoute>());
  // Routes have no name, so the message gives the position in the list, counted from 0.
  r->Subnet_NML = 0;
  EXPECT_EQ(Check(*p).message, QStringLiteral("Invalid subnet mask length \"0\" in static route #0"));
  p->Syslog.URI = QStringLiteral("syslog.example");
  EXPECT_TRUE(Check(*p).message.startsWith(QStringLiteral("Invalid Syslog Server IP address: ")));
  // With the gateway off none of the router lists is checked.
  p->Syslog.URI.clear();
  // Only the syslog address was cleared. The route, DNS, mask, NTP and filter values are still
  // bad, so the clean verdict comes from the gateway switch alone.
  p->Enable_FW_NAT_VPN = false;
  EXPECT_EQ(Check(*p).level, dclNone);
}

// Built like the test above: each later value is checked earlier, so the remote gateway comes
// first, then the remote network, then the keep-alive address.
TEST_F(Maple, VPNAddressChecks) {
  auto p = Gateway();
  p->VPN_Keep_Alive_Enable = true;
  p->VPN_Keep_Alive_IP = Ip("0.1.2.3");
  EXPECT_TRUE(Check(*p).message.startsWith(QStringLiteral("Invalid VPN Keep Alive IP: ")));
  // With VPN_Remote_NML at 16 the network part ends after 10.20, so the 1 in the third octet is a
  // host bit and this is no network address.
  p->VPN_Remote_Net = Ip("10.20.1.0");
  EXPECT_TRUE(Check(*p).message.startsWith(QStringLiteral("Invalid VPN Remote LAN Network IP: ")));
  p->VPN_Remote_Gw = Ip("224.0.0.1");
  EXPECT_TRUE(Check(*p).message.startsWith(QStringLiteral("Invalid VPN Remote IP Network Gateway: ")));
}

struct KeyCase {
  const char* label;
  TTarnRMapleEncryptAlgorythm encryption;
  const char* encKey;
  TTarnRMapleHashAlgorythm authentication;
  const char* authKey;
  const char* message;
};

// Maple already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ManualKeys : public Maple, public testing::WithParamInterface<KeyCase> {};

TEST_P(ManualKeys, AreChecked) {
  const KeyCase& c = GetParam();
  auto p = Gateway();
  p->VPN_Encryption = c.encryption;
  p->VPN_Encryption_Key = QString::fromLatin1(c.encKey);
  p->VPN_Authentication = c.authentication;
  p->VPN_Authentication_Key = QString::fromLatin1(c.authKey);
  EXPECT_EQ(Check(*p).message, QString::fromLatin1(c.message));
  // Automatic keys are never looked at.
  p->VPN_Key_Auto = true;
  // The keys and algorithms of the case are still set, so even those refused a moment ago must
  // pass now.
  EXPECT_EQ(Check(*p).level, dclNone);
}

// The surrounding quotes do not count: 16 characters of 8 bits are 128 bits, the length the
// Sha1Length case reports.
const char* const kMd5 = "\"0123456789abcdef\"";

// A hexadecimal digit counts 4 bits and a quoted character 8. Des15Digits has 15 digits, so 60
// bits, and reports the length although the count is odd too: length comes before evenness.
// Blowfish11Digits has 44 bits, within 40 to 448, so only there does the odd count surface. A lone
// quote cannot both open and close a string. An empty key and a bare 0x pass for ea_twofish.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManualKeys,
    testing::Values(
        KeyCase{"Des16Digits", ea_des, "0x0011223344556677", ha_hmac_md5, kMd5, ""},
        KeyCase{"Des15Digits", ea_des, "0x001122334455667", ha_hmac_md5, kMd5,
                "Encryption Key must be 64 bits long. Its current length is 60 bits."},
        KeyCase{"Blowfish11Digits", ea_blowfish, "0x0011223344a", ha_hmac_md5, kMd5,
                "The Encryption Key contains 11 hexadecimal digits. The number of hexadecimal digits must be even."},
        KeyCase{"RijndaelQuoted16", ea_rijndael, "\"abcdefghijklmnop\"", ha_hmac_md5, kMd5, ""},
        KeyCase{"RijndaelQuoted1", ea_rijndael, "\"a\"", ha_hmac_md5, kMd5,
                "Encryption Key must be 128, 192 or 256 bits long. Its current length is 8 bits."},
        KeyCase{"BlowfishShort", ea_blowfish, "\"abcd\"", ha_hmac_md5, kMd5,
                "Encryption Key must be from 40 to 448 bits long. Its current length is 32 bits."},
        KeyCase{"TwofishEmpty", ea_twofish, "", ha_hmac_md5, kMd5, ""},
        KeyCase{"SingleQuoteChar", ea_twofish, "\"", ha_hmac_md5, kMd5,
                "Encryption Key must be a double-quoted character string or a series of hexadecimal digits preceded "
                "by 0x."},
        KeyCase{"PrefixOnly", ea_twofish, "0x", ha_hmac_md5, kMd5, ""},
        KeyCase{"UpperX", ea_des, "0X0011223344556677", ha_hmac_md5, kMd5, ""},
        KeyCase{"NotHex", ea_des, "0x001122334455667g", ha_hmac_md5, kMd5,
                "Encryption Key must be a double-quoted character string or a series of hexadecimal digits preceded "
                "by 0x."},
        KeyCase{"InnerQuote", ea_twofish, "\"a\"b\"", ha_hmac_md5, kMd5,
                "Encryption Key must be a double-quoted character string or a series of hexadecimal digits preceded "
                "by 0x."},
        // Both forms are tested before any length, the encryption key first.
        KeyCase{"FormBeforeLength", ea_des, "0x00", ha_hmac_md5, "plain",
                "Authentication Key must be a double-quoted character string or a series of hexadecimal digits "
                "preceded by 0x."},
        KeyCase{"Sha1Length", ea_des, "0x0011223344556677", ha_hmac_sha1, kMd5,
                "Authentication Key must be 160 bits long. Its current length is 128 bits."},
        KeyCase{"TripleDes", ea_3des, "\"0123456789abcdefghijklmn\"", ha_3des, "\"0123456789abcdefghijklmn\"", ""},
        // An algorithm read from a stored tree outside the enumeration is refused, not used.
        KeyCase{"UnknownAlgorithm", TTarnRMapleEncryptAlgorythm(99), "0x00", ha_hmac_md5, kMd5,
                "Invalid VPN Encryption"},
        KeyCase{"NegativeAlgorithm", ea_des, "0x0011223344556677", TTarnRMapleHashAlgorythm(-1), kMd5,
                "Invalid VPN Authentication"}),
    [](const testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.label); });

// A limit is a single length, a span or a list, and Text words each its own way. Values outside
// the enumeration give a null pointer, so a caller has to test the result before using it.
TEST(KeyLengthLimit, Texts) {
  EXPECT_EQ(EncryptionKeyLimit(ea_des)->Text(), QStringLiteral("64"));
  EXPECT_EQ(EncryptionKeyLimit(ea_blowfish)->Text(), QStringLiteral("from 40 to 448"));
  EXPECT_EQ(EncryptionKeyLimit(ea_rijndael)->Text(), QStringLiteral("128, 192 or 256"));
  EXPECT_EQ(AuthenticationKeyLimit(ha_hmac_sha1)->Text(), QStringLiteral("160"));
  EXPECT_EQ(EncryptionKeyLimit(TTarnRMapleEncryptAlgorythm(5)), nullptr);
  EXPECT_EQ(AuthenticationKeyLimit(TTarnRMapleHashAlgorythm(4)), nullptr);
  EXPECT_TRUE(EncryptionKeyLimit(ea_rijndael)->Met(192));
  // 160 lies between 128 and 192 but is not one of the listed lengths, so a list must not be
  // treated as a span.
  EXPECT_FALSE(EncryptionKeyLimit(ea_rijndael)->Met(160));
}

// ---- device ----

class MapleDevice : public Maple {
 protected:
  THostDevice hd;
  std::unique_ptr<TTarnRMapleDeviceProxy> Device(std::unique_ptr<TTarnRMapleProfileProxy> p,
                                                 TPluginFrameFlags flags = 0) {
    hd.UniqueID = DPNameString("gw1");
    hd.Mac.mac[5] = 1;
    hd.AssignedIP = Ip("192.168.50.2");
    hd.DHCPStart = Ip("192.168.50.100");
    hd.DHCPEnd = Ip("192.168.50.200");
    auto d = DeviceProxy<TTarnRMapleDeviceProxy>(hd, servant, std::move(p), flags);
    d->WAN_IP = Ip("203.0.113.20");
    return d;
  }
};

TEST_F(MapleDevice, ValidDevicePasses) { EXPECT_EQ(Check(*Device(Gateway())).level, dclNone); }

// There is no WAN address and the DHCP range runs backwards; either would be an error with the
// gateway on.
TEST_F(MapleDevice, GatewayOffSkipsEveryGatewayCheck) {
  auto p = Gateway();
  p->Enable_FW_NAT_VPN = false;
  auto d = Device(std::move(p));
  d->WAN_IP = NoAddress();
  d->DHCP_SRV_Start_IP = Ip("10.0.0.9");
  d->DHCP_SRV_End_IP = Ip("10.0.0.1");
  EXPECT_EQ(Check(*d).level, dclNone);
}

TEST_F(MapleDevice, StaticWAN) {
  auto d = Device(Gateway());
  d->WAN_IP = NoAddress();
  EXPECT_EQ(Check(*d).message, QStringLiteral("Invalid WAN IP address: The IP address is empty."));
  d->WAN_IP = Ip("198.51.100.9");
  EXPECT_EQ(Check(*d).message,
            QStringLiteral("WAN IP (198.51.100.9) must belong to the same network (mask 255.255.255.0) as the WAN "
                           "Default Gateway (203.0.113.1)"));
}

TEST_F(MapleDevice, DHCPWANSkipsWANChecksOnly) {
  auto p = Gateway();
  p->ConnType = ct_DHCP;
  auto d = Device(std::move(p));
  d->WAN_IP = NoAddress();
  EXPECT_EQ(Check(*d).level, dclNone);
  // An end equal to the start is refused: the range must hold at least two addresses. The WAN
  // address is still empty, which a DHCP WAN allows.
  d->DHCP_SRV_End_IP = d->DHCP_SRV_Start_IP;
  EXPECT_EQ(Check(*d).message, QStringLiteral("DHCP server ending IP address must be larger than the starting one"));
}

TEST_F(MapleDevice, DHCPRange) {
  auto d = Device(Gateway());
  d->DHCP_SRV_Start_IP = Ip("10.0.0.200");
  d->DHCP_SRV_End_IP = Ip("10.0.1.10");
  EXPECT_EQ(Check(*d).message, QStringLiteral("DHCP server starting and ending IP must belong to the same network"));
  d->DHCP_SRV_Start_IP = Ip("192.168.50.0");
  EXPECT_TRUE(Check(*d).message.startsWith(QStringLiteral("Invalid DHCP Starting: ")));
  d->DHCP_SRV_Start_IP = Ip("192.168.50.100");
  d->DHCP_SRV_End_IP = Ip("192.168.50.255");
  EXPECT_TRUE(Check(*d).message.startsWith(QStringLiteral("Invalid DHCP Ending: ")));
}

// With DHCP_IamGW off the router address is checked if there is one, but an empty one is accepted.
TEST_F(MapleDevice, DHCPDefaultGatewayOnlyWhenThePhoneIsNotIt) {
  auto p = Gateway();
  p->DHCP_IamGW = false;
  auto d = Device(std::move(p));
  d->DHCP_SRV_Router = Ip("127.0.0.1");
  EXPECT_TRUE(Check(*d).message.startsWith(QStringLiteral("Invalid DHCP Default Gateway: ")));
  d->DHCP_SRV_Router = NoAddress();
  EXPECT_EQ(Check(*d).level, dclNone);
}

// The missing WAN address and the empty span of the DHCP range stay in place to the end, so the
// passing verdict shows that both are skipped for a range. The identity is still checked, and here
// an IP address is refused as its host part.
TEST_F(MapleDevice, RangeSkipsWANAndDHCPButNotTheVPNIdentity) {
  auto p = Gateway();
  p->VPN_Key_Auto = true;
  p->VPN_P1_IDType = p1id_user_fqdn;
  auto d = Device(std::move(p), PluginFrameFlag(pffRange));
  d->WAN_IP = NoAddress();
  d->DHCP_SRV_End_IP = d->DHCP_SRV_Start_IP;
  d->VPN_My_ID = QStringLiteral("me@10.0.0.1");
  EXPECT_TRUE(Check(*d).message.startsWith(QStringLiteral("Invalid VPN Identifier: ")));
  d->VPN_My_ID = QStringLiteral("me@vpn.example");
  EXPECT_EQ(Check(*d).level, dclNone);
}

// The type decides how the identity is read. An empty one passes for p1id_ipv4, and p1id_own_ip or
// a type outside the enumeration leaves the text unchecked. hd is shared by the rounds, but Device
// sets its fields anew and nothing is flushed, so no round affects the next.
TEST_F(MapleDevice, IdentityByType) {
  struct Case {
    TTarnRMaplePhase1IdType type;
    const char* id;
    bool ok;
  };
  for (const Case& c : {Case{p1id_ipv4, "10.1.1.1", true}, Case{p1id_ipv4, "host.example", false},
                        Case{p1id_ipv4, "", true}, Case{p1id_fqdn, "vpn.example", true},
                        Case{p1id_fqdn, "-bad-", false}, Case{p1id_own_ip, "anything at all", true},
                        Case{TTarnRMaplePhase1IdType(17), "anything at all", true}}) {
    auto p = Gateway();
    p->VPN_Key_Auto = true;
    p->VPN_P1_IDType = c.type;
    auto d = Device(std::move(p));
    d->VPN_My_ID = QString::fromLatin1(c.id);
    EXPECT_EQ(Check(*d).level == dclNone, c.ok) << c.type << " " << c.id;
  }
}

// A version of 0 marks an address that is not set.
TEST_F(MapleDevice, TreeWithoutKeysLoadsEmpty) {
  hd.Custom = "Other = 1";
  auto d = DeviceProxy<TTarnRMapleDeviceProxy>(hd, servant, Gateway());
  EXPECT_EQ(d->WAN_IP.version, 0);
  EXPECT_EQ(d->DHCP_SRV_Router.version, 0);
  EXPECT_TRUE(d->PPPoE_Login.isEmpty());
  EXPECT_TRUE(d->VPN_Preshared_Key.isEmpty());
}

// A stored tree that marks a setting optional cannot be read as settings: it loads as an empty
// tree would, and the next writing replaces it.
TEST_F(MapleDevice, TreeMarkingASettingOptionalLoadsEmpty) {
  // One optional mark spoils the whole tree, not just its own setting: in the first text WAN_IP is
  // unmarked and well formed, and it still loads empty.
  for (const char* text : {"WAN_IP = \"203.0.113.20\", opt PoE_Pass = \"secret\"",
                           "opt WAN_IP = \"203.0.113.20\"", "opt VPN_ID = \"x\", opt PoE_Login = y"}) {
    hd.Custom = text;
    auto d = DeviceProxy<TTarnRMapleDeviceProxy>(hd, servant, Gateway());
    EXPECT_EQ(d->WAN_IP.version, 0) << text;
    EXPECT_TRUE(d->PPPoE_Password.isEmpty()) << text;
    d->FlushChanges();
    // Looks for the marker with its trailing blank, to show that the old tree was replaced and not
    // extended.
    EXPECT_FALSE(hd.Custom.contains("opt ")) << text;
  }
}

// The range has its own fields in the host record. Finding it in Custom as well would mean two
// copies that could drift apart.
TEST_F(MapleDevice, DHCPRangeTravelsInTheDeviceRecord) {
  auto d = Device(Gateway());
  d->DHCP_SRV_Start_IP = Ip("192.168.50.110");
  d->FlushChanges();
  EXPECT_EQ(std::uint32_t(hd.DHCPStart.ip4), std::uint32_t(Ip("192.168.50.110").ip4));
  EXPECT_FALSE(hd.Custom.contains("192.168.50.110"));
}

}  // namespace

namespace {

// Keys and the PPPoE password never appear in what the checks report.
TEST_F(MapleDevice, SecretsStayOutOfMessages) {
  const QString secret = QStringLiteral("Zq7SecretValue");
  // Each form fails in its own way: no quotes, no closing quote, characters that are not
  // hexadecimal, and a well-formed string of the wrong length. The last has 14 characters, 112
  // bits, where ea_des wants 64. Each of these messages must do without the key.
  for (const char* form : {"%1", "\"%1", "0x%1", "\"%1\""}) {
    auto p = Gateway();
    p->VPN_Encryption_Key = QString::fromLatin1(form).arg(secret);
    p->VPN_Authentication_Key = QString::fromLatin1(form).arg(secret);
    const Verdict v = Check(*p);
    EXPECT_EQ(v.level, dclError) << form;
    EXPECT_FALSE(v.message.contains(secret)) << v.message.toStdString();
  }
  // The secrets are not at issue here; the empty WAN address causes the error, and its message
  // must not carry them along.
  auto d = Device(Gateway());
  d->PPPoE_Password = secret;
  d->VPN_Preshared_Key = secret;
  d->WAN_IP = NoAddress();
  const Verdict v = Check(*d);
  EXPECT_EQ(v.level, dclError);
  EXPECT_FALSE(v.message.contains(secret));
  // A character the settings tree cannot hold is refused without the character or its code.
  using Field = QString TTarnRMapleDeviceProxy::*;
  // The pointers to members let one loop body fill either field. A new device in each round keeps
  // the bad character of one field from being reported for the other.
  for (const auto& [field, message] :
       {std::pair<Field, const char*>{&TTarnRMapleDeviceProxy::PPPoE_Password, "Invalid character in PPPoE Password"},
        std::pair<Field, const char*>{&TTarnRMapleDeviceProxy::VPN_Preshared_Key, "Invalid character in Pre-shared Key"}}) {
    auto e = Device(Gateway());
    (*e).*field = QStringLiteral("Zq7\u0436x");
    const Verdict w = Check(*e);
    EXPECT_EQ(w.level, dclError);
    EXPECT_EQ(w.message, QString::fromLatin1(message));
    // Neither the character nor its code in digits may appear, since both would give away part of
    // the secret.
    EXPECT_FALSE(w.message.contains(QChar(0x0436)) || w.message.contains(QStringLiteral("0436")))
        << w.message.toStdString();
  }
}

// Ordinals outside their enumeration are kept as stored, not cut or replaced.
TEST_F(Maple, OrdinalsOutsideTheirRangeAreKept) {
  // The numbers lie outside their enumerations. Loading keeps them, and refusing an unknown
  // algorithm is left to the checks, so this test runs none. The second proxy reads what the first
  // one flushed, which shows that writing keeps them too.
  hp.Custom = "FW = { Encryption = 9, p1IdType = 7 }, SIP_CONFIG = { FXOMode = 12 }";
  auto p = StoredProfileProxy<TTarnRMapleProfileProxy>(hp, servant);
  EXPECT_EQ(p->VPN_Encryption, 9);
  EXPECT_EQ(p->VPN_P1_IDType, 7);
  EXPECT_EQ(p->fxoMode, 12);
  p->FlushChanges();
  auto q = StoredProfileProxy<TTarnRMapleProfileProxy>(hp, servant);
  EXPECT_EQ(q->VPN_Encryption, 9);
  EXPECT_EQ(q->fxoMode, 12);
}

}  // namespace
