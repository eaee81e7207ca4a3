// DP_TarnK's profile and device proxies: the VLAN tag and switch in one item, fixed values and
// defaults, the checks.
#include <gtest/gtest.h>

#include "TarnKPlugin.h"
#include "TarnKProxies.h"
#include "TarnTestSupport.h"

namespace {

class TarnK : public testing::Test {
 protected:
  THostProfile hp;
  THostServant servant;
};

// A tag that is switched off is stored as its negative minus one: tag 5 becomes -6, and -6 reads
// back as off with tag 5. A plain minus sign could not mark tag 0 as off, because 0 itself means
// tag 0 switched on.
TEST_F(TarnK, VLANTagAndSwitchShareOneItem) {
  hp.Custom = "VLAN = { VLANtag = -6 }";
  auto p = StoredProfileProxy<TTarnKProfileProxy>(hp, servant);
  EXPECT_FALSE(p->VLAN_Support);
  EXPECT_EQ(p->VLAN_Tag, 5);
  p->FlushChanges();
  EXPECT_TRUE(hp.Custom.contains("VLANtag = -6")) << hp.Custom.toStdString();
  // A new proxy is built from the text just flushed, so the round trip goes through the stored
  // form and not through values left in memory.
  p = StoredProfileProxy<TTarnKProfileProxy>(hp, servant);
  p->VLAN_Support = true;
  p->FlushChanges();
  EXPECT_TRUE(hp.Custom.contains("VLANtag = 5")) << hp.Custom.toStdString();

  hp.Custom = "VLAN = { VLANtag = 0 }";
  p = StoredProfileProxy<TTarnKProfileProxy>(hp, servant);
  EXPECT_TRUE(p->VLAN_Support);
  EXPECT_EQ(p->VLAN_Tag, 0);
}

TEST_F(TarnK, FixedValuesAndDefaults) {
  // Answers the proxy's query for the system's SIP port, which shows up below as the main proxy
  // port.
  servant.numbers[5] = 5070;
  auto p = NewProfileProxy<TTarnKProfileProxy>(hp, servant);
  EXPECT_EQ(DPNameText(p->DeviceType), QByteArray("TarnK"));
  EXPECT_EQ(p->Codecs, 15);
  EXPECT_EQ(p->NumberOfLines, 2);
  EXPECT_EQ(p->DisplayType, devdtNone);
  EXPECT_FALSE(p->SupportsIM);
  EXPECT_TRUE(p->SupportsPage);
  EXPECT_EQ(p->TimeZone, -480);
  EXPECT_EQ(p->TransportProtocol, UDP);
  // The main proxy port follows the system's SIP port; the receive port stays.
  EXPECT_EQ(p->Proxy.MainProxy.Port, 5070);
  EXPECT_EQ(p->ReceivePort, 5060);
  EXPECT_EQ(p->Proxy.BackupProxy.Port, 5060);
  THostProfile hp2;
  // This host has no number to give, and the main proxy port then becomes 0 and not the 5060 of
  // the other ports.
  THostServant silent;
  EXPECT_EQ(NewProfileProxy<TTarnKProfileProxy>(hp2, silent)->Proxy.MainProxy.Port, 0);
}

// Of the 40 characters stored, the first 31 are kept. The overlong value is shortened on reading
// and does not make the load fail.
TEST_F(TarnK, LongSoftwareVersionIsCut) {
  hp.Custom = "General = { SoftwareVersion = \"" + QByteArray(40, 'v') + "\" }";
  EXPECT_EQ(StoredProfileProxy<TTarnKProfileProxy>(hp, servant)->SWVersion, QString(31, QLatin1Char('v')));
}

TEST_F(TarnK, DHCPSkipsAddressChecksButNotTFTPAndProxy) {
  auto p = NewProfileProxy<TTarnKProfileProxy>(hp, servant);
  p->IP_Settings.SubnetMask = 0xFF00FF00u;
  p->IP_Settings.Domain = QStringLiteral("-bad-");
  EXPECT_EQ(Check(*p).level, dclNone);
  p->Proxy.MainProxySource = prsSpecifiedAddress;
  EXPECT_EQ(Check(*p).message, QStringLiteral("Invalid Proxy: Please specify an IP address or a domain name."));
  // The proxy address is still missing here, but the TFTP message comes out, so the TFTP check
  // runs before the proxy check and the first error wins.
  p->IP_Settings.TFTPSource = tftpssFixed;
  p->IP_Settings.TFTPAddress = QStringLiteral("tftp.example");  // no names for this phone
  EXPECT_TRUE(Check(*p).message.startsWith(QStringLiteral("Invalid Fixed TFTP Server IP address: ")));
}

// Errors pile up without being repaired, which shows the order of the checks: the subnet mask is
// reported before the gateway, and the gateway before the domain.
TEST_F(TarnK, StaticAddressingChecks) {
  auto p = NewProfileProxy<TTarnKProfileProxy>(hp, servant);
  p->DHCP = false;
  p->IP_Settings.TFTPSource = tftpssFixed;
  p->IP_Settings.TFTPAddress = QStringLiteral("192.168.1.5");
  p->IP_Settings.Gateway = 0xC0A80101u;
  EXPECT_EQ(Check(*p).level, dclNone);
  p->IP_Settings.Domain = QStringLiteral("-bad-");
  EXPECT_TRUE(Check(*p).message.startsWith(QStringLiteral("Invalid Domain: ")));
  p->IP_Settings.Gateway = 0xC0A801FFu;  // broadcast of 192.168.1.0/24
  EXPECT_TRUE(Check(*p).message.startsWith(QStringLiteral("Invalid Default Gateway IP address: ")));
  p->IP_Settings.SubnetMask = 0;
  EXPECT_EQ(Check(*p).message, QStringLiteral("Invalid LAN Subnet mask"));
  EXPECT_TRUE(p->getGetsStaticIP());
}

TEST_F(TarnK, DeviceDefaultsAndModule) {
  THostDevice hd;
  // release() gives up the profile proxy, so from here on the unique_ptr no longer deletes it and
  // the device proxy works with the raw pointer.
  auto d = MakeProxy<TTarnKDeviceProxy>(&hd, &servant, NewProfileProxy<TTarnKProfileProxy>(hp, servant).release(), true);
  d->Initialize(PluginFrameFlag(pffCreating), false);
  EXPECT_EQ(MacAddressToString(*reinterpret_cast<const t_ethernet_address*>(d->MacAddress.mac)),
            QStringLiteral("00-01-E1-00-00-00"));
  EXPECT_NE(d->ProfileProxy(), nullptr);

  TTarnKPlugin plugin;
  plugin.Construct();
  // Fatal on a mismatch, because module 0 is used right after it.
  ASSERT_EQ(plugin.getModulesCount(), 1);
  IDevicePluginModule* m = plugin.getModule(0);
  EXPECT_EQ(DPNameText(m->getDeviceType()), QByteArray("TarnK"));
  EXPECT_EQ(m->getPedigreeOrder(), 10500);
  EXPECT_EQ(DLLStrGetFree8(m->getPedigree(), m), QByteArray("Vedavo Phones/TarnK models/TarnK"));
  // Covers the features 0 to 9: exactly 1, 2, 5 and 8 are on, and a failure prints the number
  // concerned.
  for (std::uint32_t i = 0; i <= 9; ++i)
    EXPECT_EQ(m->getFeature(i), i == 1 || i == 2 || i == 5 || i == 8) << i;
  EXPECT_EQ(plugin.PluginID(), QStringLiteral("TarnK Device"));
  plugin.Destroying();
}

}  // namespace
