// The settings trees that new profiles and filled devices of every model write, byte for byte
// against trees written by hand from the item names and their order; stored trees read back and
// written again unchanged.
#include <functional>

#include "TarnKProxies.h"
#include "TarnRModels.h"
#include "TarnTestSupport.h"

namespace {

// Hides the concrete proxy classes behind base pointers, so that one test body runs for each
// model. With fresh set the profile starts as a new one, otherwise it is loaded from the tree in
// the host record. The device function takes over the profile passed to it.
struct Model {
  const char* name;
  std::function<std::unique_ptr<TTarnProfileProxy>(THostProfile&, THostServant&, bool fresh)> profile;
  std::function<std::unique_ptr<TTarnDeviceProxy>(THostDevice&, THostServant&, std::unique_ptr<TTarnProfileProxy>)>
      device;
};

// The lambdas capture nothing: P and D are fixed at compile time, and the spelled-out return types
// convert the concrete pointers to the base ones.
template <class P, class D>
Model M(const char* name) {
  return {name,
          [](THostProfile& hp, THostServant& s, bool fresh) -> std::unique_ptr<TTarnProfileProxy> {
            if (fresh) return NewProfileProxy<P>(hp, s);
            return StoredProfileProxy<P>(hp, s);
          },
          [](THostDevice& hd, THostServant& s, std::unique_ptr<TTarnProfileProxy> p) -> std::unique_ptr<TTarnDeviceProxy> {
            // release() empties p, so from here on the profile is in the hands of the device
            // proxy. Initialize is a separate step after construction and has to run before the
            // proxy is handed out.
            auto d = MakeProxy<D>(&hd, &s, p.release(), true);
            d->Initialize(0, true);
            return d;
          }};
}

// Each name is also the stem of the expected files and the suffix of the test name: "TarnKAsh"
// reads TarnKAsh_new_profile.txt and TarnKAsh_filled_device.txt. A new entry needs both files.
const Model kModels[] = {
    M<TTarnKAshProfileProxy, TTarnKAshDeviceProxy>("TarnKAsh"),
    M<TTarnKElmProfileProxy, TTarnKElmDeviceProxy>("TarnKElm"),
    M<TTarnKPineProfileProxy, TTarnKPineDeviceProxy>("TarnKPine"),
    M<TTarnKFirProfileProxy, TTarnKFirDeviceProxy>("TarnKFir"),
    M<TTarnKYewProfileProxy, TTarnKYewDeviceProxy>("TarnKYew"),
    M<TTarnRBeechProfileProxy, TTarnRBeechDeviceProxy>("TarnRBeech"),
    M<TTarnRMapleProfileProxy, TTarnRMapleDeviceProxy>("TarnRMaple"),
    M<TWispWillowProfileProxy, TWispWillowDeviceProxy>("WispWillow"),
    M<TTarnRCedarProfileProxy, TTarnRCedarDeviceProxy>("TarnRCedar"),
    M<TTarnRHazelProfileProxy, TTarnRHazelDeviceProxy>("TarnRHazel"),
    M<TTarnRLarchProfileProxy, TTarnRLarchDeviceProxy>("TarnRLarch"),
    M<TTarnRRowanProfileProxy, TTarnRRowanDeviceProxy>("TarnRRowan"),
    M<TTarnKProfileProxy, TTarnKDeviceProxy>("TarnK"),
};

// Without this overload gtest would print a failing parameter as raw bytes. It is found by
// argument lookup, so it must stay in the namespace of Model.
void PrintTo(const Model& m, std::ostream* os) { *os << m.name; }

class GoldenTree : public testing::TestWithParam<Model> {
 protected:
  SettingsSandbox settings;
  THostServant servant;
  // The settings and the servant's answers are in place before a test body makes its first
  // profile, so whatever a new profile takes from them is the same in each run.
  void SetUp() override {
    settings.Set(QStringLiteral("DP_TarnR/DefaultPhonePassword"), QStringLiteral("4321"));
    AnswerSystem(servant);
  }
};

TEST_P(GoldenTree, NewProfileWritesTheHandWrittenTree) {
  const Model& m = GetParam();
  THostProfile hp;
  // The proxy is a temporary that is gone after this statement; its result stays behind in
  // hp.Custom.
  m.profile(hp, servant, true)->FlushChanges();
  EXPECT_EQ(hp.Custom.toStdString(), ExpectedTree(QStringLiteral("%1_new_profile.txt").arg(QLatin1String(m.name))).toStdString());
}

TEST_P(GoldenTree, StoredTreeIsWrittenAgainUnchanged) {
  const Model& m = GetParam();
  THostProfile hp;
  hp.Custom = ExpectedTree(QStringLiteral("%1_new_profile.txt").arg(QLatin1String(m.name)));
  // Copied before the flush, which writes to hp.Custom. The input is the expected file and not the
  // writer's own output, so a reading error cannot be cancelled out by a matching writing error.
  const QByteArray stored = hp.Custom;
  m.profile(hp, servant, false)->FlushChanges();
  EXPECT_EQ(hp.Custom.toStdString(), stored.toStdString());
}

// Every device setting of the model filled in; only the gateway models keep any in the device.
TEST_P(GoldenTree, FilledDeviceWritesTheHandWrittenTree) {
  const Model& m = GetParam();
  THostProfile hp;
  THostDevice hd;
  auto d = m.device(hd, servant, m.profile(hp, servant, true));
  d->UniqueID = DPNameString("phone7");
  d->Greeting = QStringLiteral("Reception");
  d->AssignedIP = Ip("192.168.50.7");
  // The cast gives null for the other models, which skip the block and are compared with their own
  // file.
  if (auto* maple = dynamic_cast<TTarnRMapleDeviceProxy*>(d.get())) {
    maple->WAN_IP = Ip("203.0.113.20");
    maple->PPPoE_Login = QStringLiteral("isp-user");
    maple->PPPoE_Password = QStringLiteral("pppoe secret");
    maple->VPN_My_ID = QStringLiteral("phone7@vpn.example.net");
    // The double quotes belong to the key, so the writer must keep them apart from the quotes that
    // delimit strings in the tree.
    maple->VPN_Preshared_Key = QStringLiteral("\"shared key\"");
    maple->DHCP_SRV_Router = Ip("192.168.50.1");
  }
  d->FlushChanges();
  EXPECT_EQ(hd.Custom.toStdString(), ExpectedTree(QStringLiteral("%1_filled_device.txt").arg(QLatin1String(m.name))).toStdString());
  EXPECT_EQ(DPNameText(hd.UniqueID), QByteArray("phone7"));
  EXPECT_EQ(hd.Protocol, ptSIP);

  // Read back through a new proxy, the device writes the same tree.
  const QByteArray first = hd.Custom;
  THostProfile hp2;
  // Nothing is set on this second proxy, so what it writes can only come from the device record. A
  // setting that is written but not read back would show up here as a difference.
  m.device(hd, servant, m.profile(hp2, servant, true))->FlushChanges();
  EXPECT_EQ(hd.Custom.toStdString(), first.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Models, GoldenTree, testing::ValuesIn(kModels),
                         [](const testing::TestParamInfo<Model>& i) { return std::string(i.param.name); });

// A gateway profile with filters, a route, a DHCP server and a VPN.
TEST(GoldenTreeMaple, FilledProfileWritesTheHandWrittenTree) {
  // A separate suite, because gtest does not allow TEST and TEST_P under one suite name; it
  // therefore repeats the preparation of GoldenTree.
  SettingsSandbox settings;
  settings.Set(QStringLiteral("DP_TarnR/DefaultPhonePassword"), QStringLiteral("4321"));
  THostServant servant;
  AnswerSystem(servant);
  THostProfile hp;
  auto p = NewProfileProxy<TTarnRMapleProfileProxy>(hp, servant);
  p->Enable_FW_NAT_VPN = true;
  p->VPN_Enable = true;
  p->VPN_Remote_Net = Ip("10.20.0.0");
  p->VPN_Remote_NML = 16;
  p->VPN_Remote_Gw = Ip("198.51.100.1");
  p->VPN_DPD_Delay = 30;
  p->VPN_Keep_Alive_Enable = true;
  p->VPN_Keep_Alive_IP = Ip("10.20.0.1");
  p->WAN_NML = 24;
  p->VPN_Encryption_Key = QStringLiteral("0x00112233445566778899aabbccddeeff");
  p->VPN_Authentication_Key = QStringLiteral("\"0123456789abcdef\"");
  p->VPN_Inbound_SPI = QStringLiteral("1000");
  p->VPN_Outbound_SPI = QStringLiteral("2000");
  p->VPN_PF_Secrecy = pfs_dh2;
  // The list takes ownership and returns a plain pointer, which is good for filling in the entry
  // while the list keeps it.
  auto* web = p->LAN_Filters.Add(std::make_unique<TTarnRMapleFireFilter>());
  *web = {true, QStringLiteral("Web"), 6, QStringLiteral("192.168.50.0/24"), QStringLiteral("80:443")};
  auto* ping = p->LAN_Filters.Add(std::make_unique<TTarnRMapleFireFilter>());
  *ping = {false, QStringLiteral("Ping"), 1, QStringLiteral("!10.0.0.1"), QString()};
  auto* sip = p->WAN_Filters.Add(std::make_unique<TTarnRMapleFireFilter>());
  *sip = {true, QStringLiteral("SIP"), 17, QStringLiteral("198.51.100.7"), QStringLiteral("5060")};
  auto* route = p->StaticRoutes.Add(std::make_unique<TTarnRMapleStaticRoute>());
  route->Route = Ip("172.16.0.0");
  route->Subnet_NML = 12;
  route->Gateway = Ip("192.168.50.254");
  p->DHCP_Enable = true;
  p->DHCP_Lease = 86400;
  p->DHCP_DNS1 = Ip("192.168.50.1");
  p->DHCP_Domain = QStringLiteral("office.example");
  p->DHCP_NTP1 = QStringLiteral("pool.ntp.example");
  p->FlushChanges();
  const QByteArray expected = ExpectedTree(QStringLiteral("TarnRMaple_filled_profile.txt"));
  EXPECT_EQ(hp.Custom.toStdString(), expected.toStdString());

  auto q = StoredProfileProxy<TTarnRMapleProfileProxy>(hp, servant);
  // The counts are asserted, not just expected, because the lines below index into the lists.
  // Entry 1 being the ping filter shows that the order of adding survives the round trip, as does
  // the leading "!" of its range.
  ASSERT_EQ(q->LAN_Filters.Count(), 2);
  EXPECT_EQ(q->LAN_Filters.FireFilter(1)->IP_Range, QStringLiteral("!10.0.0.1"));
  ASSERT_EQ(q->StaticRoutes.Count(), 1);
  EXPECT_EQ(q->StaticRoutes.StaticRoute(0)->Subnet_NML, 12);
  EXPECT_EQ(std::uint32_t(q->StaticRoutes.StaticRoute(0)->Gateway.ip4), std::uint32_t(Ip("192.168.50.254").ip4));
  q->FlushChanges();
  EXPECT_EQ(hp.Custom.toStdString(), expected.toStdString());
}

}  // namespace
