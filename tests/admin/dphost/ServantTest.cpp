// The servants' answers to the plug-ins' numbered requests, read back through the plug-in
// framework's own request routines where there is one.
#include <gtest/gtest.h>

#include <QMap>

#include "core/DPServants.h"
#include "core/DevicePluginCalls.h"
#include "plugins/sdk/DLLStr.h"

namespace {

// Sends numbered requests to the servants through PerformMessage and compares the raw integer or
// pointer they answer with facts the test has set. The Servant fixture shares one facts object
// with its servant, so a test can change a fact between two requests and see the next answer
// follow. The later tests go through process-wide state instead, an address collection instance
// with its source and the globally set facts, and put these back before they end.
class TFacts : public TDPSystemFacts {
 public:
  std::optional<TSip> sip;
  std::optional<std::int32_t> park;
  std::optional<TGroup> group;
  std::optional<QString> page, vm, domain, tz;
  QList<TLocation> locations;
  std::optional<bool> defaultCert;
  std::int32_t systemType = 0;
  bool canModify = false;
  // Calls of AreaFiles for each area, so a test can tell a remembered list from a new read.
  QMap<std::int32_t, int> fileReads;

  QList<TLocation> Locations() override { return locations; }
  std::optional<TSip> Sip() override { return sip; }
  std::optional<QString> DomainName() override { return domain; }
  std::optional<std::int32_t> FirstRTPPort() override { return 33000; }
  std::optional<std::int32_t> RTPPayload() override { return 101; }
  std::optional<QString> VoiceMailExtension() override { return vm; }
  std::optional<QString> PageServerExtension() override { return page; }
  std::optional<QString> DefaultLocationTimeZone() override { return tz; }
  std::optional<std::int32_t> CallParkRange() override { return park; }
  bool CanModifyDevices() override { return canModify; }
  QStringList AreaFiles(std::int32_t area) override {
    ++fileReads[area];
    // The running count is part of the name: the second read of area 14 gives 14-2.cfg, the first
    // 14-1.cfg.
    return {QStringLiteral("%1-%2.cfg").arg(area).arg(fileReads[area])};
  }
  std::optional<TGroup> Group() override { return group; }
  std::optional<bool> PhoneCertificateIsDefault() override { return defaultCert; }
  std::int32_t SystemType() override { return systemType; }
};

struct Servant : ::testing::Test {
  std::shared_ptr<TFacts> facts = std::make_shared<TFacts>();
  TCommonDPServant servant{facts};
  std::uintptr_t out = 0;

  bool ask(std::uint32_t code, std::uintptr_t params = 0) {
    // A marker that shows whether a refused request left the output alone; it also means that an
    // earlier answer must be copied before the next ask.
    out = 0xDEAD;
    return servant.PerformMessage(code, params, &out);
  }
  QString askText(std::uint32_t code, std::uintptr_t params = 0) {
    if (!ask(code, params)) return QStringLiteral("<none>");
    return DLLStrGetFree(reinterpret_cast<PAnsiString>(out), &servant);
  }
  // Returns a reference to the list at the answered address, not a copy, and unlike the locations
  // array it is not handed back by a request.
  const TDPStringList& askList(std::uint32_t code, std::uintptr_t params = 0) {
    EXPECT_TRUE(ask(code, params));
    return *reinterpret_cast<const TDPStringList*>(out);
  }
};

TEST_F(Servant, NumbersAndTextsFromTheSettings) {
  TDPSystemFacts::TSip sip;
  sip.UDP_Port = 5062;
  sip.UDP_Port2 = 5080;
  sip.TCP_Port = 5063;
  sip.TLS_Port = 5064;
  sip.RegExpTime = 3600;
  sip.SubsExpTime = 1800;
  sip.MinRegInterval = 60;
  sip.ConfigSubdir = QStringLiteral("phones");
  facts->sip = sip;
  facts->domain = QStringLiteral("example.test");
  // All the expected numbers differ, so an answer taken from the wrong field shows. Codes 9 and 10
  // come from the fixed answers of TFacts, the others from the sip record.
  struct {
    std::uint32_t code;
    std::uintptr_t value;
  } numbers[] = {{5, 5062}, {7, 3600}, {8, 1800}, {9, 33000}, {10, 101}, {14, 60}, {25, 5080}, {32, 5063}, {33, 5064}};
  for (const auto& n : numbers) {
    EXPECT_TRUE(ask(n.code)) << n.code;
    EXPECT_EQ(out, n.value) << n.code;
  }
  EXPECT_EQ(askText(6), QStringLiteral("example.test"));
  EXPECT_EQ(askText(36), QStringLiteral("phones"));
}

TEST_F(Servant, AbsentValuesAndUnknownCodesAnswerFalseAndLeaveTheOutput) {
  // The facts are still empty here. Codes 5 and 6, answered in the test above, are refused as long
  // as there is no sip record and no domain.
  for (std::uint32_t code : {5u, 6u, 11u, 12u, 15u, 16u, 22u, 23u, 34u, 36u, 37u, 99u, 26u}) {
    EXPECT_FALSE(ask(code)) << code;
    EXPECT_EQ(out, 0xDEADu) << code;
  }
  // These two have an answer even without facts: no group and no right to modify both read as 0,
  // not as a refusal.
  EXPECT_TRUE(ask(24));
  EXPECT_EQ(out, 0u);
  EXPECT_TRUE(ask(17));
  EXPECT_EQ(out, 0u);
}

TEST_F(Servant, CallParkRangeHalves) {
  struct {
    std::int32_t setting;
    // The answer packs both ends into one number, the low end in the lower 16 bits. Setting 3
    // means 1 to 99, so out is 99 * 65536 + 1 = 6488065.
    std::uintptr_t low, high;
  } cases[] = {{0, 0, 9}, {1, 1, 9}, {2, 0, 99}, {3, 1, 99}, {4, 0, 0}};
  for (const auto& c : cases) {
    facts->park = c.setting;
    ASSERT_TRUE(ask(16));
    EXPECT_EQ(out & 0xFFFF, c.low) << c.setting;
    EXPECT_EQ(out >> 16, c.high) << c.setting;
    // Request 37 gives the setting itself, unpacked.
    ASSERT_TRUE(ask(37));
    EXPECT_EQ(out, std::uintptr_t(c.setting));
  }
}

TEST_F(Servant, FlagsOfRightsCertificateAndSystemType) {
  facts->canModify = true;
  // Request 34 answers the reverse of this fact: false gives 1 and true gives 0, while an absent
  // value is refused.
  facts->defaultCert = false;
  ASSERT_TRUE(ask(17));
  EXPECT_EQ(out, 1u);
  ASSERT_TRUE(ask(34));
  EXPECT_EQ(out, 1u);
  facts->defaultCert = true;
  ASSERT_TRUE(ask(34));
  EXPECT_EQ(out, 0u);
  for (auto [type, flag] : {std::pair{8, 1u}, {9, 1u}, {7, 0u}, {0, 0u}}) {
    facts->systemType = type;
    ASSERT_TRUE(ask(38));
    EXPECT_EQ(out, flag) << type;
  }
}

TEST_F(Servant, LocationsArrayIsFreedByItsOwnRequestOnlyOnce) {
  facts->locations = {{7, QStringLiteral("Head office")}, {(std::int64_t(2) << 32) | 3, QStringLiteral("Caf\u00e9")}};
  ASSERT_TRUE(ask(2));
  auto* array = reinterpret_cast<TdpLocationStructArray*>(out);
  ASSERT_EQ(array->size(), 2);
  EXPECT_EQ((*array)[0].ID, 7);
  // The name leaves as one byte per character: the accented letter is E9, not the UTF-8 pair C3
  // A9.
  EXPECT_EQ(DLLStrGet((*array)[1].Name), QByteArray("Caf\xe9"));
  // Kept aside because ask overwrites out before each request.
  const std::uintptr_t handed = out;
  EXPECT_TRUE(ask(3, handed));
  EXPECT_FALSE(ask(3, handed));  // already freed
  // This array lives on the stack, so freeing it would be an error; the servant has to know the
  // addresses it gave out and refuse others, zero included.
  TdpLocationStructArray foreign;
  EXPECT_FALSE(ask(3, reinterpret_cast<std::uintptr_t>(&foreign)));  // not the servant's
  EXPECT_FALSE(ask(3, 0));
  ASSERT_TRUE(ask(2));  // never handed back: freed with the servant (ASan watches)
}

TEST_F(Servant, FileListsAreReadOncePerServantUnlessAskedAgain) {
  EXPECT_EQ(askList(19).Strings, QStringList{"14-1.cfg"});
  EXPECT_EQ(askList(19).Strings, QStringList{"14-1.cfg"});
  // A parameter of 1 forces a new read, hence the second name; the plain request before it
  // repeated the first list without calling AreaFiles.
  EXPECT_EQ(askList(19, 1).Strings, QStringList{"14-2.cfg"});
  EXPECT_EQ(askList(35).Strings, QStringList{"49-1.cfg"});
  EXPECT_EQ(facts->fileReads.value(14), 2);
  EXPECT_EQ(facts->fileReads.value(49), 1);
}

TEST_F(Servant, NodesOfTheGroupWithThisSystemAsNone) {
  TDPSystemFacts::TGroup g;
  g.Role = 2;
  g.OwnMemberId = 3;
  g.DefaultFailoverNodeId = 5;
  g.Nodes = {{1, QStringLiteral("North"), QStringLiteral("10.0.0.1")},
             {3, QStringLiteral("Here"), QStringLiteral("10.0.0.3")},
             {5, QStringLiteral("South"), QStringLiteral("10.0.0.5")}};
  facts->group = g;
  // Entry 0 names the default failover node, 5, in brackets. This system, member 3, appears as
  // "None" under its own number instead of "Here", and the other nodes follow.
  const TDPStringList& nodes = askList(20);
  EXPECT_EQ(nodes.Strings, (QStringList{"Default (South)", "None", "North", "South"}));
  EXPECT_EQ(nodes.Numbers, (QList<std::int64_t>{0, 3, 1, 5}));
  EXPECT_EQ(askText(21, 5), QStringLiteral("10.0.0.5"));
  EXPECT_EQ(askText(21, 9), QString());
  ASSERT_TRUE(ask(22));
  EXPECT_EQ(out, 5u);
  ASSERT_TRUE(ask(23));
  EXPECT_EQ(out, 3u);
  ASSERT_TRUE(ask(24));
  EXPECT_EQ(out, 1u);

  // Without a group the list request still succeeds, with the default entry alone.
  TCommonDPServant alone{std::make_shared<TFacts>()};
  std::uintptr_t o = 0;
  ASSERT_TRUE(alone.PerformMessage(20, 0, &o));
  EXPECT_EQ(reinterpret_cast<const TDPStringList*>(o)->Strings, QStringList{"Default (None)"});
}

// ---- the IP address collection ----

class TSource : public TVelmIPAddressCollection::TSource {
 public:
  std::optional<QString> cluster;
  std::int32_t SipUdpPort() override { return 5060; }
  std::optional<QString> ClusterMainAddress() override { return cluster; }
  QString ExternalAddress() override { return QStringLiteral("192.168.1.10"); }
  QStringList RoutedInterfaceAddresses() override { return {"10.1.1.1", "192.168.1.10"}; }
  QList<QPair<QString, std::int32_t>> MediaRelayAddresses() override {
    return {{"203.0.113.5", 5070}, {"0.0.0.0", 5071}, {"10.1.1.1", 5072}};
  }
};

TEST(IPAddressCollection, ExternalInterfacesAndRelaysOnceEach) {
  auto source = std::make_shared<TSource>();
  TVelmIPAddressCollection::SetSource(source);
  // Drops an instance left from earlier use, so that GetInstance starts anew with this source.
  TVelmIPAddressCollection::ReleaseInstance();
  TVelmIPAddressCollection& c = TVelmIPAddressCollection::GetInstance();
  EXPECT_EQ(c.AllIPs().Strings, (QStringList{"192.168.1.10", "10.1.1.1", "203.0.113.5"}));
  // External and interface addresses carry the SIP port 5060, a relay its own port.
  EXPECT_EQ(c.AllIPs().Numbers, (QList<std::int64_t>{5060, 5060, 5070}));
  EXPECT_EQ(c.MainIP(), QStringLiteral("192.168.1.10"));

  source->cluster = QStringLiteral("10.9.9.9");
  c.ForceRefresh();
  EXPECT_EQ(c.AllIPs().Strings, (QStringList{"10.9.9.9", "203.0.113.5", "10.1.1.1"}));

  TCommonDPServant servant{std::make_shared<TDPSystemFacts>()};
  std::uintptr_t out = 0;
  ASSERT_TRUE(servant.PerformMessage(4, 0, &out));
  EXPECT_EQ(out, std::uintptr_t(0x0A090909));
  ASSERT_TRUE(servant.PerformMessage(13, 0, &out));
  // Compares addresses, not contents: the servant hands out the collection's own list.
  EXPECT_EQ(reinterpret_cast<const TDPStringList*>(out), &c.AllIPs());
  TVelmIPAddressCollection::ReleaseInstance();
  TVelmIPAddressCollection::SetSource(nullptr);
}

// ---- the operation servant ----

TEST(OperationServant, DeviceListQuestionsThenTheCommonOnes) {
  auto facts = std::make_shared<TFacts>();
  facts->vm = QStringLiteral("700");
  // TDPServant gets only the lists in its constructor; the facts reach it through this global,
  // which is cleared at the end.
  SetDPSystemFacts(facts);
  TDPServantLists lists;
  // Gives 1003 only for the prefix "10", so the answer proves that the C string in the parameter
  // arrived intact.
  lists.FirstFreeNumber = [](const QByteArray& prefix) { return prefix == "10" ? 1003 : 1; };
  TDPServant servant(lists);
  std::uintptr_t out = 0;
  ASSERT_TRUE(servant.Intf()->PerformMessage(1, reinterpret_cast<std::uintptr_t>("10"), &out));
  EXPECT_EQ(out, 1003u);
  EXPECT_FALSE(servant.Intf()->PerformMessage(18, 0, &out));  // no device count given
  // Not a question about the device list, so it is answered from the voice mail extension in the
  // facts.
  ASSERT_TRUE(servant.Intf()->PerformMessage(11, 0, &out));
  EXPECT_EQ(DLLStrGetFree(reinterpret_cast<PAnsiString>(out), servant.Intf()), QStringLiteral("700"));
  SetDPSystemFacts(nullptr);
}

}  // namespace
