// The desk phones' composite settings in the settings tree, and the gateway phones' firewall
// filters and static routes with their checks.
#include <gtest/gtest.h>

#include "KDBCustomUtils.h"
#include "common/IPDomainUtils.h"
#include "TarnTestSupport.h"

namespace {

// Uses EXPECT because gtest's ASSERT macros can't return from a function that has a result. A text
// that doesn't parse is reported together with the text itself, and the null pointer is still
// returned to the test.
std::unique_ptr<TKDBDataTree> Tree(const char* text) {
  auto t = TKDBDataTree::CreateNew(QString::fromLatin1(text));
  EXPECT_NE(t, nullptr) << text;
  return t;
}

// Prints the whole tree, so that two trees can be compared in one step, including the order of
// their items.
QString Text(TKDBDataTree& t) { return t.ToString(); }

// ---- VLANs ----

TEST(VLANSetupTree, FewerStoredEntriesAreFilledWithDefaults) {
  // Three of the eight entries are stored. Each Circuits text is one leading character followed by
  // the ports, so the three entries cover a mixed text, a uniform one and one without any ports.
  auto t = Tree("V = { Enabled = true, CoS = 3, DSCP = 46, VLANs[3] = { { Name = A, ID = 10, Circuits = UTUEU },"
                " { Name = B, ID = 20, Circuits = ETTTT }, { Name = C, ID = 30, Circuits = U } } }");
  // Not given defaults beforehand: the values expected for entries 3 to 7 have to come from the
  // load itself.
  TDeviceVLANSetup s;
  LoadVLANSetup(t->Root()->Fields(QStringLiteral("V")), s);
  EXPECT_TRUE(s.Enabled);
  EXPECT_EQ(s.CoS, 3);
  EXPECT_EQ(s.DSCP, 46);
  EXPECT_EQ(s.VLANs[0].ID, 10);
  // The ports are an array of 16-bit characters without a closing zero, so the length 4 is given
  // explicitly. From "UTUEU" the leading U is dropped and "TUEU" remains.
  EXPECT_EQ(QString(reinterpret_cast<const QChar*>(s.VLANs[0].Circuits), 4), QStringLiteral("TUEU"));
  EXPECT_EQ(QString(reinterpret_cast<const QChar*>(s.VLANs[1].Circuits), 4), QStringLiteral("TTTT"));
  // "U" alone: the prefix only, every port unset.
  for (char16_t c : s.VLANs[2].Circuits) EXPECT_EQ(c, 0);
  // Entries that the tree doesn't hold get ID -1 and E on every port, which differs from a stored
  // entry with missing ports, whose ports become 0.
  for (int i = 3; i < kVLANCount; ++i) {
    EXPECT_EQ(s.VLANs[i].ID, -1) << i;
    for (char16_t c : s.VLANs[i].Circuits) EXPECT_EQ(c, u'E');
  }
}

// Entry 5 is named F, the sixth letter, and its text is the prefix E plus the ports T and U.
TEST(VLANSetupTree, SaveNamesEntriesByLetterAndPrefixesThePorts) {
  TDeviceVLANSetup s;
  DefaultVLANSetup(s);
  s.VLANs[5].ID = 77;
  s.VLANs[5].Circuits[0] = u'T';
  s.VLANs[5].Circuits[1] = u'U';
  s.VLANs[5].Circuits[2] = 0;  // unset ports end the text
  // Lies behind the unset port, so it is not written: the text stops at "ETU", and after loading
  // it again this port is 0.
  s.VLANs[5].Circuits[3] = u'T';
  auto t = Tree("");
  SaveVLANSetup(t->Root()->Fields(QStringLiteral("V")), s);
  TKDBDataValue* v5 = t->Root()->Fields(QStringLiteral("V"))->Fields(QStringLiteral("VLANs"))->Items(5);
  EXPECT_EQ(v5->Fields(QStringLiteral("Name"))->asString(), QStringLiteral("F"));
  EXPECT_EQ(v5->Fields(QStringLiteral("ID"))->asInt(), 77);
  EXPECT_EQ(v5->Fields(QStringLiteral("Circuits"))->asString(), QStringLiteral("ETU"));
  TKDBDataValue* v0 = t->Root()->Fields(QStringLiteral("V"))->Fields(QStringLiteral("VLANs"))->Items(0);
  // An untouched entry shows the default form: the prefix U followed by four ports that are U as
  // well.
  EXPECT_EQ(v0->Fields(QStringLiteral("Circuits"))->asString(), QStringLiteral("UUUUU"));
  // The full array is written although just one entry was changed.
  EXPECT_EQ(t->Root()->Fields(QStringLiteral("V"))->Fields(QStringLiteral("VLANs"))->ArraySize(), 8u);

  TDeviceVLANSetup back;
  LoadVLANSetup(t->Root()->Fields(QStringLiteral("V")), back);
  EXPECT_EQ(back.VLANs[5].ID, 77);
  EXPECT_EQ(back.VLANs[5].Circuits[0], u'T');
  EXPECT_EQ(back.VLANs[5].Circuits[1], u'U');
  EXPECT_EQ(back.VLANs[5].Circuits[2], 0);
  // The T set before saving is gone, so a gap between ports does not survive a round trip.
  EXPECT_EQ(back.VLANs[5].Circuits[3], 0);
}

// ---- records ----

TEST(RecordTree, EmptyTreeLoadsEmptyZeroAndFalse) {
  auto t = Tree("");
  TSIPProxy p;
  // The record is filled with other values first. A loader that skips missing items would leave
  // them standing, and the comparison with a fresh record would fail.
  p.MainProxySource = prsDomain;
  p.UseBackupProxy = true;
  p.MainProxy = {QStringLiteral("x"), 7};
  LoadSIPProxy(t->Root()->Fields(QStringLiteral("P")), p);
  EXPECT_EQ(p, TSIPProxy());
  TIPSettings ip;
  // Set for the same reason as the proxy values above: loading from an empty tree must overwrite
  // them.
  ip.Gateway = 5;
  ip.TFTPSource = tftpssVelmIP;
  LoadIPSettings(t->Root()->Fields(QStringLiteral("I")), ip);
  EXPECT_EQ(ip, TIPSettings());
}

TEST(RecordTree, IPSettingsRoundTripUnderTheirItemNames) {
  TIPSettings ip;
  ip.Gateway = 0xC0A80101u;
  ip.SubnetMask = 0xFFFFFF00u;
  ip.DNS = QStringLiteral("192.168.1.2");
  ip.SecondaryDNS = QStringLiteral("dns2.example");
  ip.NTP = QStringLiteral("ntp.example");
  ip.Domain = QStringLiteral("example");
  ip.TFTPSource = tftpssVelmIP;
  ip.TFTPAddress = QStringLiteral("tftp.example");
  auto t = Tree("");
  SaveIPSettings(t->Root()->Fields(QStringLiteral("I")), ip);
  TKDBDataValue* i = t->Root()->Fields(QStringLiteral("I"));
  EXPECT_EQ(i->Fields(QStringLiteral("Gateway"))->asString(), QStringLiteral("3232235777"));
  EXPECT_EQ(i->Fields(QStringLiteral("TFTPFixed"))->asInt(), 2);  // the source ordinal under this name
  // A fresh record, so each field that compares equal must have come through the tree.
  TIPSettings back;
  LoadIPSettings(i, back);
  EXPECT_EQ(back, ip);
}

TEST(RecordTree, LongTextsAreCutToTheirField) {
  // Longer than every limit checked for it: 300 characters are expected to come back as 255.
  const QString longName(300, QLatin1Char('a'));
  auto t = Tree("");
  TKDBDataValue* e = t->Root()->Fields(QStringLiteral("E"));
  e->Fields(QStringLiteral("Addr"))->setAsString(longName);
  // One more than 16 bits can hold by far: 70000 - 65536 leaves 4464, with no error raised.
  e->Fields(QStringLiteral("Port"))->setAsInt(70000);
  TEndPoint p;
  LoadEndPoint(e, p);
  EXPECT_EQ(p.URI.size(), 255);
  EXPECT_EQ(p.Port, 70000 & 0xFFFF);  // the low 16 bits

  TKDBDataValue* f = t->Root()->Fields(QStringLiteral("F"));
  // Each text is longer than its field and each field has its own limit: 40 characters are cut to
  // 31, 70 to 64 and 20 to 15. The cut is silent and keeps the beginning.
  f->Fields(QStringLiteral("Name"))->setAsString(QString(40, QLatin1Char('n')));
  f->Fields(QStringLiteral("IPRange"))->setAsString(QString(70, QLatin1Char('1')));
  f->Fields(QStringLiteral("PortRange"))->setAsString(QString(20, QLatin1Char('2')));
  TTarnRMapleFireFilter filter;
  LoadFireFilter(f, filter);
  EXPECT_EQ(filter.Name, QString(31, QLatin1Char('n')));
  EXPECT_EQ(filter.IP_Range.size(), 64);
  EXPECT_EQ(filter.Port_Range.size(), 15);
}

// The expected ip counts only when version is 4; for the unset cases it is a filler.
struct AddressCase {
  const char* stored;
  int version;
  quint32 ip;
};

class IPAddressTree : public testing::TestWithParam<AddressCase> {};

TEST_P(IPAddressTree, Loads) {
  const AddressCase& c = GetParam();
  auto t = Tree("");
  t->Root()->Fields(QStringLiteral("A"))->setAsString(QString::fromLatin1(c.stored));
  // Starts from a valid address, so a load that leaves the record untouched for an empty text is
  // noticed.
  TdpIPAddressRec a = Ip("1.2.3.4");
  LoadIPAddress(t->Root()->Fields(QStringLiteral("A")), a);
  EXPECT_EQ(a.version, c.version);
  if (c.version == 4) EXPECT_EQ(std::uint32_t(a.ip4), c.ip);
}

INSTANTIATE_TEST_SUITE_P(Texts, IPAddressTree,
                         testing::Values(AddressCase{"", 0, 0}, AddressCase{"0.0.0.0", 0, 0},
                                         AddressCase{"10.0.0.1", 4, 0x0A000001u},
                                         AddressCase{"not an address", 4, 0xFFFFFFFFu},
                                         AddressCase{"10.0.0.256", 4, 0xFFFFFFFFu}));

TEST(IPAddressTreeSave, UnsetWritesEmptyIPv6Refused) {
  auto t = Tree("");
  TKDBDataValue* a = t->Root()->Fields(QStringLiteral("A"));
  SaveIPAddress(a, NoAddress());
  // Qt treats a null and an empty string as equal, so this accepts either form of an empty item.
  EXPECT_EQ(a->asString(), QString());
  SaveIPAddress(a, Ip("172.16.0.9"));
  EXPECT_EQ(a->asString(), QStringLiteral("172.16.0.9"));
  TdpIPAddressRec v6;
  v6.version = 6;
  // The refusal must come before anything is written; the next check finds the earlier address
  // still in the item.
  EXPECT_THROW(SaveIPAddress(a, v6), EIPDomainError);
  EXPECT_EQ(a->asString(), QStringLiteral("172.16.0.9"));
}

TEST(StaticRouteTree, ElementWithoutItemsAndUnsetGateway) {
  // The second element holds an empty Route and lacks the other two items, so it tests missing
  // items next to the first element's empty gateway.
  auto t = Tree("R[2] = { { Route = \"10.1.0.0\", Subnet = 16, Gateway = \"\" }, { Route = \"\" } }");
  TTarnRMapleStaticRouteList l;
  LoadStaticRouteList(t->Root()->Fields(QStringLiteral("R")), l);
  // Stops the test here on a wrong count, as the lines below dereference the elements by index.
  ASSERT_EQ(l.Count(), 2);
  EXPECT_EQ(l.StaticRoute(0)->Gateway.version, 0);
  EXPECT_EQ(l.StaticRoute(0)->Subnet_NML, 16);
  // Missing items read as empty: no addresses, prefix 0.
  EXPECT_EQ(l.StaticRoute(1)->Route.version, 0);
  EXPECT_EQ(l.StaticRoute(1)->Subnet_NML, 0);

  auto out = Tree("");
  SaveStaticRouteList(out->Root()->Fields(QStringLiteral("R")), l);
  // An unset gateway is written as empty text, which the load below turns back into version 0.
  EXPECT_EQ(out->Root()->Fields(QStringLiteral("R"))->Items(0)->Fields(QStringLiteral("Gateway"))->asString(),
            QString());
  TTarnRMapleStaticRouteList back;
  LoadStaticRouteList(out->Root()->Fields(QStringLiteral("R")), back);
  EXPECT_EQ(back.StaticRoute(0)->Gateway.version, 0);
}

TEST(FilterListTree, LoadReplacesTheListAndSaveKeepsOrder) {
  auto t = Tree("F[2] = { { Enabled = true, Name = B, Protocol = 6, IPRange = \"10.0.0.1\", PortRange = 80 },"
                " { Enabled = false, Name = A, Protocol = 17, IPRange = \"\", PortRange = \"\" } }");
  TTarnRMapleFireFilterList l;
  // Present before the load; the count of 2 afterwards shows that loading replaces the content and
  // doesn't append to it. The names B and A come in reverse alphabetical order, so sorting would
  // show too.
  l.Add(std::make_unique<TTarnRMapleFireFilter>())->Name = QStringLiteral("old");
  LoadFireFilterList(t->Root()->Fields(QStringLiteral("F")), l);
  ASSERT_EQ(l.Count(), 2);
  EXPECT_EQ(l.FireFilter(0)->Name, QStringLiteral("B"));
  EXPECT_EQ(l.FireFilter(1)->Protocol, 17);
  auto out = Tree("");
  SaveFireFilterList(out->Root()->Fields(QStringLiteral("F")), l);
  // Both sides go through the same printer, so differences in spacing or quoting from the literal
  // above don't matter.
  EXPECT_EQ(Text(*out), Text(*t));
}

// ---- filter checks ----

struct FilterCase {
  const char* label;
  bool enabled;
  const char* name;
  int protocol;
  const char* ip;
  const char* ports;
  const char* message;  // after the list's name is filled in ("LAN"); empty: passes
};

class FireFilterCheck : public testing::TestWithParam<FilterCase> {};

TEST_P(FireFilterCheck, Validates) {
  const FilterCase& c = GetParam();
  // Filled by position, so the values have to follow the field order: enabled, name, protocol,
  // address range, port range.
  TTarnRMapleFireFilter f{c.enabled, QString::fromLatin1(c.name), c.protocol, QString::fromLatin1(c.ip),
                          QString::fromLatin1(c.ports)};
  QString message;
  try {
    // Reports the first problem by exception. Without one, message stays null, which equals the
    // empty text expected of passing cases.
    f.Validate();
  } catch (const EFireFilterError& e) {
    // The exception doesn't carry the list's name; it is supplied here, so the same check can
    // serve LAN and WAN filters.
    message = FireFilterMessage(e, QStringLiteral("LAN"));
  }
  EXPECT_EQ(message, QString::fromLatin1(c.message));
}

const char* const kNetReason =
    "Invalid IP Address Range in LAN filter \"Web\": Network address 192.168.1.5 with a subnet mask of 255.255.255.0 "
    "is not a valid subnet address.";

// Most cases change one value of a filter that otherwise passes. A single address is written
// without a prefix, as /32 is refused. A leading ! is accepted for addresses and ports. A range
// needs different ends, so 80:80 fails, but an empty first port passes. The name with %s has to
// appear unchanged in the message.
INSTANTIATE_TEST_SUITE_P(
    Cases, FireFilterCheck,
    testing::Values(
        FilterCase{"Network", true, "Web", 6, "192.168.1.0/24", "80", ""},
        FilterCase{"HostNotNetwork", true, "Web", 6, "192.168.1.5/24", "80", kNetReason},
        FilterCase{"ThreeParts", true, "Web", 6, "192.168.1/24", "80", "Invalid IP Address Range in LAN filter \"Web\""},
        FilterCase{"LeadingZeros", true, "Web", 6, "192.168.001.1", "80", "Invalid IP Address Range in LAN filter \"Web\""},
        FilterCase{"EmptyPrefix", true, "Web", 6, "10.0.0.0/", "", "Invalid IP Address Range in LAN filter \"Web\""},
        FilterCase{"Prefix32", true, "Web", 6, "10.0.0.1/32", "", "Invalid IP Address Range in LAN filter \"Web\""},
        FilterCase{"Inverted", true, "Web", 6, "!10.0.0.1", "!80", ""},
        FilterCase{"EmptyIP", true, "Web", 6, "", "", "Invalid IP Address Range in LAN filter \"Web\""},
        FilterCase{"BlankName", true, "  ", 6, "10.0.0.1", "", "LAN filter name is empty"},
        FilterCase{"IcmpIgnoresPorts", true, "Ping", 1, "10.0.0.1", "abc", ""},
        FilterCase{"EqualPorts", true, "Web", 6, "10.0.0.1", "80:80",
                   "Invalid Destination Port Range in LAN filter \"Web\""},
        FilterCase{"PortRange", true, "Web", 17, "10.0.0.1", "1000:2000", ""},
        FilterCase{"EmptyFirstPort", true, "Web", 6, "10.0.0.1", ":99", ""},
        FilterCase{"PortZero", true, "Web", 6, "10.0.0.1", "0", "Invalid Destination Port Range in LAN filter \"Web\""},
        FilterCase{"PortTooHigh", true, "Web", 6, "10.0.0.1", "1:65536",
                   "Invalid Destination Port Range in LAN filter \"Web\""},
        FilterCase{"PercentInName", true, "50%s off", 6, "1.2.3", "",
                   "Invalid IP Address Range in LAN filter \"50%s off\""}),
    [](const testing::TestParamInfo<FilterCase>& i) { return std::string(i.param.label); });

TEST(FireFilterListCheck, DuplicateNamesOnlyAmongEnabledFilters) {
  // Apart from the name, each filter passes: protocol 1 ignores its ports and the address is
  // valid. A failure can therefore come only from the names.
  auto add = [](TTarnRMapleFireFilterList& l, bool on, const char* name) {
    *l.Add(std::make_unique<TTarnRMapleFireFilter>()) = {on, QString::fromLatin1(name), 1, QStringLiteral("10.0.0.1"),
                                                         QString()};
  };
  TTarnRMapleFireFilterList l;
  add(l, false, "Web");
  add(l, false, "Web");
  add(l, true, "web2");
  EXPECT_NO_THROW(l.Validate());
  // Equals "web2" except for case, but is disabled, so it doesn't count as a duplicate.
  add(l, false, "WEB2");
  EXPECT_NO_THROW(l.Validate());
  // The second enabled filter of that name; "web2" and "Web2" collide because the comparison
  // ignores case.
  add(l, true, "Web2");
  try {
    l.Validate();
    FAIL() << "duplicate names accepted";
  } catch (const EFireFilterError& e) {
    EXPECT_EQ(FireFilterMessage(e, QStringLiteral("WAN")), QStringLiteral("Duplicate WAN filters names"));
  }
  // A disabled filter is not checked at all.
  TTarnRMapleFireFilterList bad;
  // An empty name would be refused in an enabled filter.
  add(bad, false, "");
  EXPECT_NO_THROW(bad.Validate());
}

TEST(FireFilterListCheck, CloneCopiesEveryFilter) {
  TTarnRMapleFireFilterList l, copy;
  *l.Add(std::make_unique<TTarnRMapleFireFilter>()) = {true, QStringLiteral("A"), 6, QStringLiteral("1.2.3.4"),
                                                       QStringLiteral("1:2")};
  // The target already holds two filters; ending with one shows that Clone replaces its content.
  copy.Add(std::make_unique<TTarnRMapleFireFilter>());
  copy.Add(std::make_unique<TTarnRMapleFireFilter>());
  l.Clone(&copy);
  ASSERT_EQ(copy.Count(), 1);
  // Different addresses show that the filters themselves are copied, so editing one list leaves
  // the other unchanged.
  EXPECT_NE(copy.FireFilter(0), l.FireFilter(0));
  EXPECT_EQ(copy.FireFilter(0)->Port_Range, QStringLiteral("1:2"));
}

// ---- route checks ----

struct RouteCase {
  const char* label;
  const char* route;
  int nml;
  const char* gateway;
  const char* message;
};

class StaticRouteCheck : public testing::TestWithParam<RouteCase> {};

TEST_P(StaticRouteCheck, Validates) {
  const RouteCase& c = GetParam();
  TTarnRMapleStaticRouteList l;
  // With a valid route in front, the expected messages must name #1, which shows that routes are
  // numbered from zero.
  l.Add(std::make_unique<TTarnRMapleStaticRoute>());  // route #0 is valid
  l.StaticRoute(0)->Route = Ip("10.0.0.0");
  l.StaticRoute(0)->Subnet_NML = 8;
  l.StaticRoute(0)->Gateway = Ip("192.168.1.1");
  auto* r = l.Add(std::make_unique<TTarnRMapleStaticRoute>());
  r->Route = Ip(c.route);
  r->Subnet_NML = c.nml;
  r->Gateway = Ip(c.gateway);
  QString message;
  try {
    l.Validate();
  } catch (const EStaticRouteError& e) {
    message = e.Message();
  }
  EXPECT_EQ(message, QString::fromLatin1(c.message));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StaticRouteCheck,
    testing::Values(
        RouteCase{"Valid", "172.16.0.0", 12, "192.168.1.254", ""},
        RouteCase{"PrefixZero", "172.16.0.0", 0, "192.168.1.254", "Invalid subnet mask length \"0\" in static route #1"},
        RouteCase{"Prefix32", "172.16.0.1", 32, "192.168.1.254", "Invalid subnet mask length \"32\" in static route #1"},
        RouteCase{"HostBits", "172.16.0.1", 24, "192.168.1.254",
                  "Static route #1: Network address 172.16.0.1 with a subnet mask of 255.255.255.0 is not a valid "
                  "subnet address."},
        RouteCase{"NoGateway", "172.16.0.0", 12, "0.0.0.0", "Gateway of static route #1: The IP address is empty."}),
    [](const testing::TestParamInfo<RouteCase>& i) { return std::string(i.param.label); });

TEST(StaticRouteCheck, NewRouteDoesNotValidateUntilGatewayEntered) {
  TTarnRMapleStaticRoute r;
  EXPECT_EQ(r.Route.version, 4);
  EXPECT_EQ(r.Subnet_NML, 24);
  // The argument is the route's number for the message; the preset version and prefix alone don't
  // make the route valid.
  EXPECT_THROW(r.Validate(0), EStaticRouteError);
}

}  // namespace
