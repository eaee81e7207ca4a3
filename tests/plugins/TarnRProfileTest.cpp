// TarnBase profiles and devices and the per-model classes: feature flags, fixed values and
// defaults, the ordered checks, VLAN checks, following the failover node, the default profile.
#include <gtest/gtest.h>

#include "TarnRModels.h"
#include "TarnTestSupport.h"

namespace {

// Tests profile and device proxies directly, without a plug-in object: a proxy is made over a host
// profile, its fields are changed, and the outcome of a check, a flush or an update is compared.
// The fixture holds the host side, and FlushChanges carries the proxy's fields into the profile's
// Custom text, so a second proxy over the same profile sees only what was flushed. ValidStatic
// supplies a profile that passes, so that a message belongs to what the test changed afterwards.
// Model constants and failover changes run as parameterised tables, one row to a case.
class TarnBaseProfile : public testing::Test {
 protected:
  SettingsSandbox settings;
  THostProfile hp;
  THostServant servant;
  // The fixture's servant answers as a system would; a test that needs a silent one makes its own
  // THostServant.
  void SetUp() override { AnswerSystem(servant); }
  // A new Beech profile, valid, with static addressing.
  std::unique_ptr<TTarnRBeechProfileProxy> ValidStatic() {
    // Starts from the new-profile defaults and adds what static addressing requires: a password of
    // legal length, a contiguous mask, a gateway inside that subnet which is not the subnet's own
    // address, and a TFTP source other than DHCP, which is refused while DHCP is off.
    auto p = NewProfileProxy<TTarnRBeechProfileProxy>(hp, servant);
    p->Password = QStringLiteral("1234");
    p->ConnType = ct_StaticIP;
    p->DeviceIPSettings.Gateway = 0xC0A80101u;  // 192.168.1.1
    p->DeviceIPSettings.SubnetMask = 0xFFFFFF00u;
    p->DeviceIPSettings.TFTPSource = tftpssVelmIP;
    return p;
  }
};

TEST(TarnFeatures, DerivedFlags) {
  // One flag yields two more here: Wisp Willow counts with the Grove family and also with the
  // group it shares with the TarnR models.
  EXPECT_EQ(DeriveTarnFeatures(TarnFlag(isWispWillow)),
            TarnFlag(isWispWillow) | TarnFlag(isTarnKGrove) | TarnFlag(isTarnRxOrWispWillow));
  EXPECT_EQ(DeriveTarnFeatures(TarnFlag(isTarnRx)), TarnFlag(isTarnRx) | TarnFlag(isTarnRxOrWispWillow));
  // The Yew flag only marks a model that is already light or heavy. Grove is derived from the
  // light flag here, and Yew by itself is among the refused sets below.
  EXPECT_EQ(DeriveTarnFeatures(TarnFlag(isTarnKGroveLight) | TarnFlag(isTarnKYewAny)),
            TarnFlag(isTarnKGroveLight) | TarnFlag(isTarnKYewAny) | TarnFlag(isTarnKGrove));
  EXPECT_EQ(DeriveTarnFeatures(TarnFlag(isTarnKGroveHeavy)), TarnFlag(isTarnKGroveHeavy) | TarnFlag(isTarnKGrove));
}

// Flag sets no model may have: light and heavy at once, a two-line model that is also a TarnR,
// and neither kind.
TEST(TarnFeatures, BrokenFlagSetsAreRefused) {
  const TTarnFeatureFlags broken[] = {
      TarnFlag(isTarnKGroveLight) | TarnFlag(isTarnKGroveHeavy),
      TarnFlag(isTarnKGroveHeavy) | TarnFlag(isTarnRx),
      TarnFlag(isWispWillow) | TarnFlag(isTarnRx),
      TarnFlag(isTarnKYewAny),
      TTarnFeatureFlags(0),
  };
  // The number printed on failure is the flag set itself, which tells the entries of the array
  // apart.
  for (TTarnFeatureFlags f : broken) EXPECT_THROW(DeriveTarnFeatures(f), std::logic_error) << int(f);
}

struct ModelConstants {
  const char* type;
  // A factory instead of a type, because rows of one table have to stand for different proxy
  // classes. The result is held through the common base.
  std::function<std::unique_ptr<TTarnBaseProfileProxy>(THostProfile&, THostServant&)> make;
  // The flags the model states itself, compared with ModelFeatures. TarnFeatures adds the derived
  // ones, which is why the family checks at the end of the test use that.
  TTarnFeatureFlags flags;
  int lines;
  TdpDeviceDisplayType display;
  bool analog;
  // The longest greeting allowed, in characters. The default greeting text is not listed, since it
  // equals the type.
  int greeting;
  const char* time;
  const char* date;
};

// Wraps NewProfileProxy for one class so that it fits the table. The lambda spells out its return
// type, which converts the pointer to the concrete proxy into one to the base.
template <class P>
std::function<std::unique_ptr<TTarnBaseProfileProxy>(THostProfile&, THostServant&)> Make() {
  return [](THostProfile& hp, THostServant& s) -> std::unique_ptr<TTarnBaseProfileProxy> {
    return NewProfileProxy<P>(hp, s);
  };
}

// googletest finds this by argument lookup when it prints a parameter; otherwise a failure would
// show the row as raw bytes. It has to stay in the namespace of the struct.
void PrintTo(const ModelConstants& m, std::ostream* os) { *os << m.type; }

class ModelClass : public testing::TestWithParam<ModelConstants> {};

TEST_P(ModelClass, FixedValuesFlagsAndFormats) {
  const ModelConstants& m = GetParam();
  SettingsSandbox settings;
  THostProfile hp;
  THostServant s;
  // The proxy is declared after the profile and the servant it was made from, so it is destroyed
  // before them.
  auto p = m.make(hp, s);
  EXPECT_EQ(DPNameText(p->DeviceType), QByteArray(m.type));
  EXPECT_EQ(p->ModelFeatures(), m.flags);
  EXPECT_EQ(p->NumberOfLines, m.lines);
  EXPECT_EQ(p->DisplayType, m.display);
  EXPECT_EQ(p->HasAnalogLine, m.analog);
  EXPECT_EQ(p->GreetingMessageMaxLength(), m.greeting);
  EXPECT_EQ(p->TimeFormat, QString::fromLatin1(m.time));
  EXPECT_EQ(p->DateFormat, QString::fromLatin1(m.date));
  EXPECT_EQ(p->Greeting, QString::fromLatin1(m.type));
  EXPECT_EQ(p->Codecs, 15);
  // Every model is exactly one of the two-line family and the four-line one.
  const TTarnFeatureFlags f = p->TarnFeatures();
  // Inequality of two booleans works as an exclusive or: a model with both families fails, and so
  // does one with neither.
  EXPECT_NE(HasTarnFlag(f, isTarnKGrove), HasTarnFlag(f, isTarnRx));
  EXPECT_FALSE(HasTarnFlag(f, isTarnKGroveLight) && HasTarnFlag(f, isTarnKGroveHeavy));
}

// kYew does not stand alone in the table: Pine pairs it with light and Yew with heavy.
const TTarnFeatureFlags kLight = TarnFlag(isTarnKGroveLight), kHeavy = TarnFlag(isTarnKGroveHeavy),
                        kYew = TarnFlag(isTarnKYewAny), kRx = TarnFlag(isTarnRx);

INSTANTIATE_TEST_SUITE_P(
    Models, ModelClass,
    testing::Values(
        ModelConstants{"TarnK Ash", Make<TTarnKAshProfileProxy>(), kLight, 2, devdtDigitsOnly, false, 16, "%l:%M%f", "%m-%d-%y"},
        ModelConstants{"TarnK Elm", Make<TTarnKElmProfileProxy>(), kLight, 2, devdtDigitsOnly, false, 16, "%l:%M%f", "%m-%d-%y"},
        ModelConstants{"TarnK Pine", Make<TTarnKPineProfileProxy>(), TTarnFeatureFlags(kLight | kYew), 2, devdtDigitsOnly,
                       false, 16, "%l:%M%f", "%m-%d-%y"},
        ModelConstants{"TarnK Fir", Make<TTarnKFirProfileProxy>(), kHeavy, 2, devdtAlphanum, false, 16, "%l:%M%f", "%m/%-d/%Y"},
        ModelConstants{"TarnK Yew", Make<TTarnKYewProfileProxy>(), TTarnFeatureFlags(kHeavy | kYew), 2, devdtAlphanum,
                       false, 16, "%l:%M%f", "%m/%-d/%Y"},
        ModelConstants{"TarnR Beech", Make<TTarnRBeechProfileProxy>(), kRx, 4, devdtAlphanum, false, 20, "%l:%M%f", "%a %d %b %y"},
        ModelConstants{"TarnR Maple", Make<TTarnRMapleProfileProxy>(), kRx, 4, devdtAlphanum, true, 20, "%l:%M%f", "%a %d %b %y"},
        ModelConstants{"Wisp Willow", Make<TWispWillowProfileProxy>(), TarnFlag(isWispWillow), 2, devdtAlphanum, false, 16,
                       "%l:%M%f", "%m/%-d/%Y"},
        ModelConstants{"TarnR Cedar", Make<TTarnRCedarProfileProxy>(), kRx, 4, devdtAlphanum, false, 20, "%l:%M%f", "%a %d %b %y"},
        ModelConstants{"TarnR Hazel", Make<TTarnRHazelProfileProxy>(), kRx, 4, devdtAlphanum, false, 20, "%l:%M%f", "%a %d %b %y"},
        ModelConstants{"TarnR Larch", Make<TTarnRLarchProfileProxy>(), kRx, 4, devdtAlphanum, true, 20, "%l:%M%f", "%a %d %b %y"},
        ModelConstants{"TarnR Rowan", Make<TTarnRRowanProfileProxy>(), kRx, 4, devdtAlphanum, true, 20, "%l:%M%f",
                       "%a %d %b %y"}));

TEST_F(TarnBaseProfile, MissingSectionLoadsEmptyAndSaveWritesItWhole) {
  // Only the hardware section is stored. What belongs to the missing SIP section therefore loads
  // as zero, not as the new-profile default, which would be 33000 or the system's port for
  // RTPStartPort.
  hp.Custom = "HW_CONFIG = { LCD_Contrast = 9 }\n";
  auto p = StoredProfileProxy<TTarnRBeechProfileProxy>(hp, servant);
  EXPECT_EQ(p->LCDContrast, 9);
  EXPECT_EQ(p->RTPStartPort, 0);
  EXPECT_EQ(p->InviteRetrans, 0);
  EXPECT_EQ(p->Proxy.MainProxySource, prsExternalAddress);
  p->FlushChanges();
  // The saved text is parsed again, so its layout does not matter. What counts is that keys absent
  // from the input are written after a save.
  auto tree = TKDBDataTree::CreateNew(QString::fromLatin1(hp.Custom));
  ASSERT_NE(tree, nullptr);
  TKDBDataValue* sip = tree->Root()->Fields(QStringLiteral("SIP_CONFIG"));
  for (const char* key : {"RTPStartPort", "RejectIM", "Proxies", "UseDNS_SRV", "DISABLE_DND"})
    EXPECT_TRUE(sip->HasField(QLatin1String(key))) << key;
}

TEST_F(TarnBaseProfile, UnparsableCustomTextLoadsEmptyAndSavesComplete) {
  hp.Custom = "this = { is not closed";
  auto p = StoredProfileProxy<TTarnRBeechProfileProxy>(hp, servant);
  // A parse failure shows up as this flag and as zeroed fields, not as an exception. The next
  // flush then replaces the broken text with a complete tree.
  EXPECT_FALSE(p->CustomLoaded());
  EXPECT_EQ(p->LCDContrast, 0);
  p->FlushChanges();
  EXPECT_TRUE(hp.Custom.startsWith("  HW_CONFIG = {"));
}

TEST_F(TarnBaseProfile, NewProfileUsesTheSystemAndUnansweredDefaults) {
  auto p = NewProfileProxy<TTarnRBeechProfileProxy>(hp, servant);
  EXPECT_EQ(p->RTPStartPort, 40000);
  EXPECT_EQ(p->DeviceIPSettings.NTP, QStringLiteral("10.1.2.3"));
  EXPECT_EQ(p->DeviceIPSettings.TFTPAddress, QStringLiteral("10.1.2.3"));
  THostProfile hp2;
  THostServant silent;
  auto q = NewProfileProxy<TTarnRBeechProfileProxy>(hp2, silent);
  EXPECT_EQ(q->RTPStartPort, 33000);
  EXPECT_EQ(q->DeviceIPSettings.NTP, QStringLiteral("0.0.0.0"));
}

TEST_F(TarnBaseProfile, NewPasswordsComeFromTheSettingOrAreRandom) {
  settings.Set(QStringLiteral("DP_TarnR/DefaultPhonePassword"), QStringLiteral("*2468#"));
  EXPECT_EQ(NewProfileProxy<TTarnRBeechProfileProxy>(hp, servant)->Password, QStringLiteral("*2468#"));
  // A setting that is no phone password is not used.
  settings.Set(QStringLiteral("DP_TarnR/DefaultPhonePassword"), QStringLiteral("abc"));
  // Eight new profiles are drawn into a set. Eight equal random six-digit passwords are
  // practically impossible, so a set of one means that the password is constant.
  QSet<QString> seen;
  for (int i = 0; i < 8; ++i) {
    THostProfile fresh;
    const QString pw = NewProfileProxy<TTarnRBeechProfileProxy>(fresh, servant)->Password;
    EXPECT_EQ(pw.size(), 6);
    for (QChar c : pw) EXPECT_TRUE(c.isDigit()) << pw.toStdString();
    seen.insert(pw);
  }
  EXPECT_GT(seen.size(), 1) << "every new profile got the same password";
}

// ---- checks, in their order ----

TEST_F(TarnBaseProfile, PasswordChecks) {
  struct Case {
    const char* password;
    TDeviceConflictLevel level;
    const char* message;
  };
  // The lengths 3 and 16 lie just outside the range of 4 to 15, and "#*09" shows that both signs
  // are allowed at the shortest legal length. An empty password has its own message instead of a
  // length of 0.
  for (const Case& c : {Case{"12a4", dclError, "Invalid character \"a\" in Password"},
                        Case{"123", dclError, "Password length is 3, but it should be 4-15 characters long"},
                        Case{"", dclError, "Password is empty"},
                        Case{"1234567890123456", dclError, "Password length is 16, but it should be 4-15 characters long"},
                        Case{"#*09", dclNone, ""}}) {
    auto p = ValidStatic();
    p->Password = QString::fromLatin1(c.password);
    const Verdict v = Check(*p);
    EXPECT_EQ(v.level, c.level) << c.password;
    EXPECT_EQ(v.message, QString::fromLatin1(c.message)) << c.password;
  }
}

TEST_F(TarnBaseProfile, LongGreetingWarnsAndCanBeSaved) {
  auto p = ValidStatic();
  // Four characters over Beech's limit of 20. The verdict is a warning, where a bad password gives
  // an error.
  p->Greeting = QString(24, QLatin1Char('g'));
  const Verdict v = Check(*p);
  EXPECT_EQ(v.level, dclWarning);
  EXPECT_EQ(v.message, QStringLiteral("Greeting length is 24, but it should be no more than 20 characters long"));
}

TEST_F(TarnBaseProfile, StaticAddressingChecksMaskThenGateway) {
  auto p = ValidStatic();
  // Has ones again after a zero byte, so it is no contiguous mask.
  p->DeviceIPSettings.SubnetMask = 0xFF00FF00u;  // 255.0.255.0
  p->RTPStartPort = 33001;                       // a later problem is not reached
  EXPECT_EQ(Check(*p).message, QStringLiteral("Invalid LAN Subnet mask"));
  p->DeviceIPSettings.SubnetMask = 0xFFFFFF00u;
  p->DeviceIPSettings.Gateway = 0xC0A80100u;  // the subnet's own address
  EXPECT_TRUE(Check(*p).message.startsWith(QStringLiteral("Invalid Default Gateway IP address: ")));
  // An empty gateway is a case of its own, with a reason that speaks of the missing address and
  // not of the subnet.
  p->DeviceIPSettings.Gateway = 0;
  EXPECT_EQ(Check(*p).message, QStringLiteral("Invalid Default Gateway IP address: The IP address is empty."));
}

TEST_F(TarnBaseProfile, DHCPSkipsMaskAndGateway) {
  auto p = ValidStatic();
  p->ConnType = ct_DHCP;
  // This mask and the empty gateway both fail in the static test above; with DHCP neither is
  // looked at.
  p->DeviceIPSettings.SubnetMask = 0xFF00FF00u;
  p->DeviceIPSettings.Gateway = 0;
  EXPECT_EQ(Check(*p).level, dclNone);
}

// Walks the order backwards. Each step adds a fault that is checked earlier while the older faults
// stay in place, so a new message proves that its check runs first. Read from the bottom up, the
// order is Domain, NTP, TFTP source, STUN, registrar, failover node, RTP port.
TEST_F(TarnBaseProfile, LaterChecksInOrder) {
  auto p = ValidStatic();
  p->RTPStartPort = 33001;
  EXPECT_EQ(Check(*p).message, QStringLiteral("RTP Starting Port must be even"));
  p->FailoverNodeId = -1;
  EXPECT_EQ(Check(*p).message, QStringLiteral("Please, specify Failover Velmnode"));
  p->RegistrarSource = prsSpecifiedAddress;
  EXPECT_EQ(Check(*p).message, QStringLiteral("Invalid Registrar: Please specify an IP address or a domain name."));
  p->STUN.URI = QStringLiteral("stun.example");
  EXPECT_EQ(Check(*p).message,
            QStringLiteral("Invalid STUN Server IP address: \"stun.example\" is not a well-formed IP address."));
  p->DeviceIPSettings.TFTPSource = tftpssDHCP;
  EXPECT_EQ(Check(*p).message,
            QStringLiteral("TFTP Server address can not be obtained from DHCP when DHCP is disabled"));
  p->DeviceIPSettings.NTP = QStringLiteral("bad name!");
  EXPECT_TRUE(Check(*p).message.startsWith(QStringLiteral("Invalid NTP Server address: ")));
  p->DeviceIPSettings.Domain = QStringLiteral("-x-");
  EXPECT_TRUE(Check(*p).message.startsWith(QStringLiteral("Invalid Domain: ")));
}

TEST_F(TarnBaseProfile, LightModelsSkipTheSTUNCheck) {
  auto p = NewProfileProxy<TTarnKAshProfileProxy>(hp, servant);
  p->Password = QStringLiteral("1234");
  // The same text is an error on the Beech profile above; Ash is a light model and passes with it.
  p->STUN.URI = QStringLiteral("stun.example");
  EXPECT_EQ(Check(*p).level, dclNone);
}

TEST_F(TarnBaseProfile, VLANChecks) {
  auto p = ValidStatic();
  p->VLANSetup.Enabled = true;
  p->VLANSetup.VLANs[0].ID = 10;
  // Entry 2 is filled with defaults and then given the id of entry 0, so the clash is between
  // entries that are not neighbours.
  p->VLANSetup.VLANs[2] = DefaultVLAN(2);
  p->VLANSetup.VLANs[2].ID = 10;
  EXPECT_EQ(Check(*p).message, QStringLiteral("VLAN ID's must be unique"));
  p->VLANSetup.VLANs[2].ID = 30;
  EXPECT_EQ(Check(*p).level, dclNone);  // two unused entries (-1) never clash
  p->VLANSetup.VLANs[1].ID = -1;
  p->VLANSetup.VLANs[1].Circuits[2] = u'U';  // not in use: does not count
  EXPECT_EQ(Check(*p).level, dclNone);
  // With a real id the entry counts, and the 'U' set on it above now clashes with another entry
  // that has the same port untagged.
  p->VLANSetup.VLANs[1].ID = 20;
  EXPECT_EQ(Check(*p).message, QStringLiteral("Ethernet port can be untagged \"U\" for only one VLAN"));
  // The clash is still in the data; switching VLANs off skips the check as a whole.
  p->VLANSetup.Enabled = false;
  EXPECT_EQ(Check(*p).level, dclNone);
}

TEST_F(TarnBaseProfile, WispWillowRunsNoVLANCheck) {
  auto p = NewProfileProxy<TWispWillowProfileProxy>(hp, servant);
  p->Password = QStringLiteral("1234");
  p->VLANSetup.Enabled = true;
  p->VLANSetup.VLANs[1].ID = 1;
  EXPECT_EQ(Check(*p).level, dclNone);
}

// ---- system changes ----

struct NodeChange {
  // Becomes the end of the test's name through the generator below, so it must be unique and may
  // hold only letters, digits and underscores.
  const char* label;
  int failoverNode;
  // Address and port in one string, parted by a colon, as the change delivers them.
  const char* value;
  // The answer expected from VelmConfigUpdated. In rows where it is false, the values after it
  // repeat the starting state, old.example with port 5070.
  bool changed;
  bool backup;
  const char* address;
  int port;
};

class RedundantNodeChange : public testing::TestWithParam<NodeChange> {};

TEST_P(RedundantNodeChange, FollowsTheDefaultNode) {
  const NodeChange& c = GetParam();
  SettingsSandbox settings;
  THostProfile hp;
  THostServant s;
  auto p = NewProfileProxy<TTarnRBeechProfileProxy>(hp, s);
  // With 0 the profile follows the system's default node. Any other number is a node chosen for
  // this profile, and its backup proxy must not move.
  p->FailoverNodeId = c.failoverNode;
  p->FailoverSIPIP = QStringLiteral("10.9.9.9");
  p->FailoverSIPPort = 5060;
  p->Proxy.UseBackupProxy = true;
  // Differs from the addresses in the table, so an update that did nothing can be told from one
  // that did.
  p->Proxy.BackupProxy = {QStringLiteral("old.example"), 5070};
  TVelmConfigChangeList changes;
  // Has the form of a valid node address, so a handler that reacted to the wrong kind of change
  // would be noticed.
  changes.Add(velmcpIP, QStringLiteral("1.1.1.1"), QStringLiteral("10.1.1.9:5060"), 0);  // ignored
  changes.Add(velmcpRedundantNode, QString(), QString::fromLatin1(c.value), 0);
  EXPECT_EQ(p->VelmConfigUpdated(&s, &changes), c.changed);
  EXPECT_EQ(p->Proxy.UseBackupProxy, c.backup);
  EXPECT_EQ(p->Proxy.BackupProxy.URI, QString::fromLatin1(c.address));
  EXPECT_EQ(p->Proxy.BackupProxy.Port, c.port);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RedundantNodeChange,
    testing::Values(NodeChange{"NewNode", 0, "10.1.1.5:5060", true, true, "10.1.1.5", 5060},
                    NodeChange{"ChosenNode", 3, "10.1.1.5:5060", false, true, "old.example", 5070},
                    NodeChange{"NoAddress", 0, ":0", true, false, "", 0},
                    NodeChange{"NoColon", 0, "10.1.1.5", false, true, "old.example", 5070},
                    NodeChange{"Empty", 0, "", false, true, "old.example", 5070},
                    NodeChange{"PortNotNumber", 0, "10.1.1.6:x", true, true, "10.1.1.6", 0}),
    [](const testing::TestParamInfo<NodeChange>& i) { return std::string(i.param.label); });

TEST_F(TarnBaseProfile, DefaultProfileAtDefaultsIsNotRewritten) {
  // A fixed password lets the reset at the end reproduce the stored text byte for byte.
  settings.Set(QStringLiteral("DP_TarnR/DefaultPhonePassword"), QStringLiteral("4321"));
  NewProfileProxy<TTarnRBeechProfileProxy>(hp, servant)->FlushChanges();
  const QByteArray stored = hp.Custom;
  EXPECT_FALSE(StoredProfileProxy<TTarnRBeechProfileProxy>(hp, servant)->UpdateDefaultProfile());
  EXPECT_EQ(hp.Custom, stored);
  // An edited default profile goes back to the defaults.
  auto p = StoredProfileProxy<TTarnRBeechProfileProxy>(hp, servant);
  p->LCDContrast = 19;
  p->FlushChanges();
  EXPECT_TRUE(StoredProfileProxy<TTarnRBeechProfileProxy>(hp, servant)->UpdateDefaultProfile());
  EXPECT_EQ(hp.Custom, stored);
}

TEST_F(TarnBaseProfile, DefaultProfileKeepsItsRandomPassword) {
  NewProfileProxy<TTarnRBeechProfileProxy>(hp, servant)->FlushChanges();
  const QByteArray stored = hp.Custom;
  // No password setting is made here. If the update drew a fresh random password, the text would
  // differ on each call and the default profile would be rewritten every time.
  EXPECT_FALSE(StoredProfileProxy<TTarnRBeechProfileProxy>(hp, servant)->UpdateDefaultProfile());
  EXPECT_EQ(hp.Custom, stored);
}

// ---- devices ----

TEST_F(TarnBaseProfile, DeviceDefaultsGreetingAndScreenName) {
  THostDevice hd;
  // release() gives up the profile proxy, so from here on the device proxy is the one that holds
  // it.
  auto d = MakeProxy<TTarnRBeechDeviceProxy>(&hd, &servant, NewProfileProxy<TTarnRBeechProfileProxy>(hp, servant).release(), true);
  d->Initialize(PluginFrameFlag(pffCreating), false);
  EXPECT_EQ(MacAddressToString(*reinterpret_cast<const t_ethernet_address*>(d->MacAddress.mac)),
            QStringLiteral("02-4F-1D-80-00-00"));
  // Needed to get past "Device ID is empty", which would otherwise be reported in place of the
  // greeting.
  d->UniqueID = DPNameString("p1");
  d->Greeting = QString(21, QLatin1Char('x'));
  const Verdict v = Check(*d);
  EXPECT_EQ(v.level, dclWarning);
  EXPECT_EQ(v.message, QStringLiteral("Greeting length is 21, but it should be no more than 20 characters long"));
  EXPECT_TRUE(d->SetScreenName(&servant, QStringLiteral("Front desk")));
  EXPECT_EQ(d->Greeting, QStringLiteral("Front desk"));
}

TEST_F(TarnBaseProfile, LightModelsKeepTheirGreeting) {
  THostDevice hd;
  auto d = DeviceProxy<TTarnKElmDeviceProxy>(hd, servant, NewProfileProxy<TTarnKElmProfileProxy>(hp, servant));
  d->Greeting = QStringLiteral("mine");
  // The answer and the field are both checked: false must also mean that nothing was written.
  EXPECT_FALSE(d->SetScreenName(&servant, QStringLiteral("Front desk")));
  EXPECT_EQ(d->Greeting, QStringLiteral("mine"));
}

TEST_F(TarnBaseProfile, DeviceOfAnotherModelsProfileIsRefused) {
  THostDevice hd;
  // Building the device proxy over the wrong model's profile does not throw. The mismatch is
  // caught when the profile proxy is asked for.
  auto d = DeviceProxy<TTarnKElmDeviceProxy>(hd, servant, NewProfileProxy<TTarnKAshProfileProxy>(hp, servant));
  EXPECT_THROW(d->ProfileProxy(), std::logic_error);
}

// ---- newer models and Wisp Willow ----

TEST_F(TarnBaseProfile, NewerModelsProvisioningDefaultsAndSyslogCheck) {
  auto cedar = NewProfileProxy<TTarnRCedarProfileProxy>(hp, servant);
  EXPECT_EQ(cedar->DeviceIPSettings.TFTPSource, tftpssDHCP);
  // A new Beech profile, by contrast, starts with the system's address here.
  EXPECT_EQ(cedar->DeviceIPSettings.TFTPAddress, QString());
  EXPECT_TRUE(cedar->ServerUseHTTP);
  EXPECT_FALSE(cedar->ServerUseTFTP);
  cedar->Password = QStringLiteral("1234");
  cedar->ServerUseHTTP = false;  // both switches off still passes
  EXPECT_EQ(Check(*cedar).level, dclNone);
  cedar->Syslog.URI = QStringLiteral("10.0.0.256");
  EXPECT_TRUE(Check(*cedar).message.startsWith(QStringLiteral("Invalid Syslog Server IP address: ")));

  THostProfile hp2;
  // The same syslog address passes on a Beech profile, so the check belongs to the newer models
  // only.
  auto beech = NewProfileProxy<TTarnRBeechProfileProxy>(hp2, servant);
  beech->Password = QStringLiteral("1234");
  beech->Syslog.URI = QStringLiteral("10.0.0.256");
  EXPECT_EQ(Check(*beech).level, dclNone);
}

TEST_F(TarnBaseProfile, OlderTreeLoadsProvisioningSwitchesOff) {
  // Beech writes the text and Cedar reads it. The switches load as off, so a new Cedar profile's
  // HTTP default is not applied to a stored profile.
  NewProfileProxy<TTarnRBeechProfileProxy>(hp, servant)->FlushChanges();
  auto cedar = StoredProfileProxy<TTarnRCedarProfileProxy>(hp, servant);
  EXPECT_FALSE(cedar->ServerUseHTTP);
  EXPECT_FALSE(cedar->ServerUseTFTP);
}

TEST_F(TarnBaseProfile, WispWillowSectionMissingLoadsOff) {
  hp.Custom = "HW_CONFIG = { LCD_Contrast = 3 }";
  auto w = StoredProfileProxy<TWispWillowProfileProxy>(hp, servant);
  // With its section missing this field still loads a definite value, and the numbers beside it
  // load as 0.
  EXPECT_EQ(w->Idle_RSB, SB_PRESENCE);
  EXPECT_EQ(w->Ring_Vibe_Mode, 0);
  EXPECT_EQ(w->Instant_Msg_Tone, 0);
  EXPECT_FALSE(w->Power_Save_Mode);
  w->Idle_RSB = SB_PAGE;
  w->Power_Save_Mode = true;
  w->FlushChanges();
  // Reads through a new proxy, so the values must have gone through the stored text. They were
  // chosen to differ from what a missing section loads.
  auto back = StoredProfileProxy<TWispWillowProfileProxy>(hp, servant);
  EXPECT_EQ(back->Idle_RSB, SB_PAGE);
  EXPECT_TRUE(back->Power_Save_Mode);
}

}  // namespace
