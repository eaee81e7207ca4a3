// The desk phones' base proxies: the helper's address, proxy, TFTP and failover checks, the SIP
// device checks and the device-id checks every device proxy runs.
#include <gtest/gtest.h>

#include "TarnBaseProxies.h"
#include "TarnRModels.h"
#include "TarnTestSupport.h"

namespace {

// A profile proxy whose CheckErrors runs one check of the helper.
class TProbeProfile : public TTarnProfileProxy {
 public:
  using TTarnProfileProxy::TTarnProfileProxy;
  static TdpNameString DeviceTypeName() { return DPNameString("Probe"); }
  TdpNameString GetDeviceType() const override { return DeviceTypeName(); }
  // May stay empty. Calling an empty std::function throws std::bad_function_call, so CheckErrors
  // tests it first.
  std::function<void(TTarnProxyHelper&)> check;
  // The base checks run before the probe and the first error ends the validation, so an error from
  // the base part would hide the one under test.
  void CheckErrors() override {
    TTarnProfileProxy::CheckErrors();
    if (check) check(*Helper());
  }
};

// Runs one helper check through a whole validation. The host record and servant are locals the
// proxy works on, so only the Verdict leaves, by value. The check runs inside Check, which lets
// callers capture their own locals by reference. Node 0 counts as chosen, so the default keeps
// failover out of the way.
Verdict Probe(std::function<void(TTarnProxyHelper&)> check, std::int32_t failoverNode = 0) {
  THostProfile hp;
  THostServant s;
  auto p = StoredProfileProxy<TProbeProfile>(hp, s);
  p->FailoverNodeId = failoverNode;
  p->check = std::move(check);
  return Check(*p);
}

// The last octet, 256, is above 255, so the text is no IPv4 address. The reason itself is not
// pinned, only that one follows the prefix.
TEST(TarnProxyHelper, SpecifiedProxyWithBadAddressNamesTheProxy) {
  TSIPProxy proxy;
  proxy.MainProxySource = prsSpecifiedAddress;
  proxy.MainProxy.URI = QStringLiteral("10.0.0.256");
  const Verdict v = Probe([&](TTarnProxyHelper& h) { h.CheckProxy(proxy); });
  EXPECT_EQ(v.level, dclError);
  EXPECT_TRUE(v.message.startsWith(QStringLiteral("Invalid Proxy: "))) << v.message.toStdString();
  EXPECT_GT(v.message.size(), QStringLiteral("Invalid Proxy: ").size());
}

TEST(TarnProxyHelper, OtherSourcesNeedNoProxyAddress) {
  for (ProxySourceEnum source : {prsExternalAddress, prsDomain}) {
    TSIPProxy proxy;
    proxy.MainProxySource = source;
    EXPECT_EQ(Probe([&](TTarnProxyHelper& h) { h.CheckProxy(proxy); }).level, dclNone) << source;
  }
}

// The main address is empty too and its source keeps the default, yet the verdict names the backup
// proxy: UseBackupProxy alone makes the empty backup address an error.
TEST(TarnProxyHelper, BackupProxyInUseMustHaveAnAddress) {
  TSIPProxy proxy;
  proxy.UseBackupProxy = true;
  const Verdict v = Probe([&](TTarnProxyHelper& h) { h.CheckProxy(proxy); });
  EXPECT_EQ(v.message, QStringLiteral("Invalid Backup proxy: Please specify an IP address or a domain name."));
}

// The label becomes part of the test name, so it must be unique and hold only letters, digits or
// underscores. An empty message stands for a check that passes.
struct TFTPCase {
  const char* label;
  TFTPServerSource source;
  const char* address;
  bool dhcp;
  // Whether a domain name is accepted. It also picks the wording: "address" with names, "IP
  // address" without.
  bool names;
  const char* message;
};

class TFTPCheck : public testing::TestWithParam<TFTPCase> {};

TEST_P(TFTPCheck, Reports) {
  const TFTPCase& c = GetParam();
  TIPSettings ip;
  ip.TFTPSource = c.source;
  ip.TFTPAddress = QString::fromLatin1(c.address);
  const Verdict v = Probe([&](TTarnProxyHelper& h) { h.CheckTFTPSettings(ip, c.dhcp, c.names); });
  EXPECT_EQ(v.message, QString::fromLatin1(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TFTPCheck,
    testing::Values(
        TFTPCase{"NameAllowed", tftpssFixed, "tftp.example", true, true, ""},
        TFTPCase{"NameRefused", tftpssFixed, "tftp.example", true, false,
                 "Invalid Fixed TFTP Server IP address: IP address 255.255.255.255 belongs to the 240.0.0.0/4 block, "
                 "which is reserved for future use and cannot be used as a host IP."},
        TFTPCase{"BlankWithNames", tftpssFixed, "", true, true, "Fixed TFTP Server address can not be blank or 0.0.0.0"},
        TFTPCase{"ZeroWithoutNames", tftpssFixed, "0.0.0.0", false, false,
                 "Fixed TFTP Server IP address can not be blank or 0.0.0.0"},
        TFTPCase{"Address", tftpssFixed, "192.168.1.9", false, false, ""},
        TFTPCase{"DHCPWithoutDHCP", tftpssDHCP, "", false, true,
                 "TFTP Server address can not be obtained from DHCP when DHCP is disabled"},
        TFTPCase{"DHCPWithoutDHCPNoNames", tftpssDHCP, "", false, false,
                 "TFTP Server IP address can not be obtained from DHCP when DHCP is disabled"},
        TFTPCase{"DHCP", tftpssDHCP, "", true, false, ""},
        TFTPCase{"SystemAddress", tftpssVelmIP, "", false, false, ""}),
    [](const testing::TestParamInfo<TFTPCase>& i) { return std::string(i.param.label); });

// An unset node is -1 and 0 is a valid choice, so testing for zero would refuse a good profile.
TEST(TarnProxyHelper, FailoverNodeMustBeChosen) {
  EXPECT_EQ(Probe([](TTarnProxyHelper& h) { h.CheckFailover(); }, -1).message,
            QStringLiteral("Please, specify Failover Velmnode"));
  EXPECT_EQ(Probe([](TTarnProxyHelper& h) { h.CheckFailover(); }, 0).level, dclNone);
}

// Both names are empty and mandatory, so either call would fail by itself. If the second one still
// ran and replaced the verdict, the text would start with "Invalid Second".
TEST(TarnProxyHelper, FirstErrorEndsTheValidation) {
  const Verdict v = Probe([](TTarnProxyHelper& h) {
    h.CheckHostName(QString(), QStringLiteral("First"), ipMandatory);
    h.CheckHostName(QString(), QStringLiteral("Second"), ipMandatory);
  });
  EXPECT_TRUE(v.message.startsWith(QStringLiteral("Invalid First"))) << v.message.toStdString();
}

// The same text fails with emNoIPAsHost and passes with 0, so the flag alone decides. The third
// call shows that the user part is checked without any flag.
TEST(TarnProxyHelper, UserFQDNRefusesAddressesAsHostWhenTold) {
  EXPECT_EQ(Probe([](TTarnProxyHelper& h) {
              h.CheckUserFQDN(QStringLiteral("me@10.0.0.1"), QStringLiteral("VPN Identifier"), emNoIPAsHost);
            }).level,
            dclError);
  EXPECT_EQ(Probe([](TTarnProxyHelper& h) {
              h.CheckUserFQDN(QStringLiteral("me@10.0.0.1"), QStringLiteral("VPN Identifier"), 0);
            }).level,
            dclNone);
  EXPECT_EQ(Probe([](TTarnProxyHelper& h) {
              h.CheckUserFQDN(QStringLiteral("m e@vpn.example"), QStringLiteral("VPN Identifier"), 0);
            }).message,
            QStringLiteral("Invalid VPN Identifier: Invalid symbol in user name \" \""));
}

// The proxy can be created; only asking for its type throws. MakeProxy stays outside the try block
// so that an exception from creation is not taken for the expected one.
TEST(TarnProfileProxy, AbstractBaseRefusesToNameADeviceType) {
  THostProfile hp;
  THostServant s;
  auto p = MakeProxy<TTarnRBeechNgBaseProfileProxy>(&hp, &s);
  try {
    p->GetDeviceType();
    FAIL() << "abstract profile proxy answered a device type";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Do not use the TTarnRBeechNgBaseProfileProxy class explicitly!");
  }
}

// ---- device checks ----

struct DeviceCase {
  const char* label;
  const char* id;
  // When true, the id is a prefix for a range of devices and may be empty.
  bool range;
  const char* mac;
  bool staticProfile;
  const char* lanIP;
  const char* message;
};

class SIPDeviceCheck : public testing::TestWithParam<DeviceCase> {};

TEST_P(SIPDeviceCheck, Reports) {
  const DeviceCase& c = GetParam();
  THostProfile hp;
  THostDevice hd;
  THostServant s;
  hd.UniqueID = DPNameString(c.id);
  const t_ethernet_address mac = StringToMacAddress(QString::fromLatin1(c.mac));
  std::copy(std::begin(mac.mac), std::end(mac.mac), hd.Mac.mac);
  hd.AssignedIP = Ip(c.lanIP);
  // The connection type is set before the profile is moved into the device proxy; afterwards this
  // pointer is null.
  auto profile = StoredProfileProxy<TTarnRBeechProfileProxy>(hp, s);
  profile->ConnType = c.staticProfile ? ct_StaticIP : ct_DHCP;
  profile->Password = QStringLiteral("1234");
  auto d = DeviceProxy<TTarnRBeechDeviceProxy>(hd, s, std::move(profile),
                                               c.range ? PluginFrameFlag(pffRange) : TPluginFrameFlags(0));
  EXPECT_EQ(Check(*d).message, QString::fromLatin1(c.message));
}

// Neighbouring cases differ in little, to pin what decides. An empty id is refused for a single
// device but accepted as a prefix. "bound" is refused and "Bound" is not, so meta device names are
// compared case-sensitively. A missing LAN address is an error only for a single device with a
// static profile.
INSTANTIATE_TEST_SUITE_P(
    Cases, SIPDeviceCheck,
    testing::Values(
        DeviceCase{"Valid", "phone-1", false, "02-4F-1D-80-00-01", true, "192.168.1.10", ""},
        DeviceCase{"EmptyId", "", false, "02-4F-1D-80-00-01", false, "", "Device ID is empty"},
        DeviceCase{"EmptyPrefix", "", true, "02-4F-1D-80-00-01", false, "", ""},
        DeviceCase{"Blank", "my phone", false, "02-4F-1D-80-00-01", false, "", "Invalid character \" \" in Device ID"},
        DeviceCase{"At", "a@b", true, "02-4F-1D-80-00-01", false, "", "Invalid character \"@\" in Device Prefix"},
        DeviceCase{"AllMarks", "aZ09!'()*-._~", false, "02-4F-1D-80-00-01", false, "", ""},
        DeviceCase{"MetaDevice", "bound", false, "02-4F-1D-80-00-01", false, "", "Device ID equals to one of meta devices"},
        DeviceCase{"MetaCase", "Bound", false, "02-4F-1D-80-00-01", false, "", ""},
        DeviceCase{"MetaPrefix", "home", true, "02-4F-1D-80-00-01", false, "", ""},
        DeviceCase{"ZeroMac", "p1", false, "00-00-00-00-00-00", false, "", "Invalid MAC address"},
        DeviceCase{"DHCPProfileNoLan", "p1", false, "02-4F-1D-80-00-01", false, "", ""},
        DeviceCase{"StaticNoLan", "p1", false, "02-4F-1D-80-00-01", true, "", "Invalid LAN IP address"},
        DeviceCase{"StaticRangeNoLan", "p", true, "02-4F-1D-80-00-01", true, "", ""},
        DeviceCase{"StaticLoopback", "p1", false, "02-4F-1D-80-00-01", true, "127.0.0.5",
                   "Invalid LAN IP address: IP address 127.0.0.5 belongs to the 127.0.0.0/8 block, which is reserved "
                   "for loopback and cannot be used as a host IP."}),
    [](const testing::TestParamInfo<DeviceCase>& i) { return std::string(i.param.label); });

TEST(SIPDevice, FixedValuesMakeItASIPDevice) {
  THostProfile hp;
  THostDevice hd;
  THostServant s;
  auto d = DeviceProxy<TTarnRBeechDeviceProxy>(hd, s, StoredProfileProxy<TTarnRBeechProfileProxy>(hp, s));
  EXPECT_EQ(d->Protocol, ptSIP);
}

}  // namespace
