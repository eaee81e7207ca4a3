#include "common/IPDomainUtils.h"
#include "common/VelmIPAddressUtils.h"

#include <gtest/gtest.h>

namespace {
quint32 ip(const char* s) { return StringToNumIpAddr(QString::fromLatin1(s)); }
}  // namespace

TEST(IPConversions, StringToNumTable) {
  struct Case {
    const char* text;
    quint32 value;
  } cases[] = {
      {"", 0},
      {"10.1.2.3", 0x0A010203u},
      {"255.255.255.255", 0xFFFFFFFFu},
      {"10.1", 0x0A000001u},
      {"10.1.258", 0x0A010102u},
      {"0x7f.1", 0x7F000001u},
      {"010.0.0.1", 0x08000001u},
      {"3232235777", 0xC0A80101u},
      {"10.0.0.256", 0xFFFFFFFFu},
      {"1..2", 0xFFFFFFFFu},
      {"1.2.3.4.5", 0xFFFFFFFFu},
      {" 1.2.3.4", 0xFFFFFFFFu},
      {"08.1.1.1", 0xFFFFFFFFu},
      {"abc", 0xFFFFFFFFu},
  };
  for (const auto& c : cases) EXPECT_EQ(StringToNumIpAddr(QString::fromLatin1(c.text)), c.value) << c.text;
  EXPECT_EQ(NumIpAddrToString(0), QStringLiteral("0.0.0.0"));
  EXPECT_EQ(NumIpAddrToString(0xC0A80101u), QStringLiteral("192.168.1.1"));
  EXPECT_EQ(NumIpAddrToStringDef(0, QStringLiteral("none")), QStringLiteral("none"));
  EXPECT_EQ(NumIpAddrToStringDef(0xFFFFFFFFu, QStringLiteral("none")), QStringLiteral("none"));
}

TEST(IPConversions, CanonicalTextsAndMasks) {
  for (const char* good : {"10.0.0.1", "0.0.0.0", "255.255.255.255"}) EXPECT_TRUE(IsValidIP(QString::fromLatin1(good))) << good;
  for (const char* bad : {"10.0.0.01", "10.1", " 10.0.0.1", "10.0.0.1 ", "", "0x0a.0.0.1"})
    EXPECT_FALSE(IsValidIP(QString::fromLatin1(bad))) << bad;
  EXPECT_TRUE(IsValidNetMask(0xFFFFFF00u));
  EXPECT_FALSE(IsValidNetMask(0xFFFFFFFFu));
  EXPECT_FALSE(IsValidNetMask(0));
  EXPECT_FALSE(IsValidNetMask(0xFF00FF00u));
  EXPECT_EQ(NML2SubnetMask(0), 0u);
  EXPECT_EQ(NML2SubnetMask(32), 0xFFFFFFFFu);
  EXPECT_EQ(NML2SubnetMask(24), 0xFFFFFF00u);
  EXPECT_EQ(SubnetMask2NML(0), 0);
  EXPECT_EQ(SubnetMask2NML(0xFFFFFF00u), 24);
  EXPECT_EQ(SubnetMask2NML(0xFF00FF00u), 24);
  EXPECT_TRUE(IPsAreInTheSameSubnet(ip("10.0.0.1"), ip("10.0.0.200"), 0xFFFFFF00u));
  EXPECT_FALSE(IPsAreInTheSameSubnet(ip("10.0.0.1"), ip("10.0.1.1"), 0xFFFFFF00u));
}

TEST(IPConversions, RecordsAndMacs) {
  t_ip_address a = EmptyIPAddress;
  EXPECT_EQ(IPAddressToIPv4(a), 0u);
  EXPECT_EQ(IPAddressToString(a), QStringLiteral("0.0.0.0"));
  EXPECT_TRUE(IPv4ToIPAddress(a, 0x0A000001u));
  EXPECT_FALSE(IPv4ToIPAddress(a, 0x0A000001u));
  EXPECT_EQ(a.version, 4);
  EXPECT_TRUE(IPv4ToIPAddress(a, 0));
  EXPECT_EQ(a.version, 0);
  EXPECT_EQ(a.ip4, 0x0A000001u);  // bytes stay
  EXPECT_FALSE(IPv4ToIPAddress(a, 0));
  t_ip_address v6 = EmptyIPAddress;
  v6.version = 6;
  EXPECT_THROW(IPAddressToIPv4(v6), EIP6NotSupported);
  EXPECT_THROW(IPAddressToString(v6), EIPDomainError);
  t_ip_address v6b = v6;
  v6b.ip6[15] = 1;
  EXPECT_FALSE(IPAddressesEqual(v6, v6b));
  EXPECT_TRUE(IPAddressesEqual(EmptyIPAddress, EmptyIPAddress));
  EXPECT_TRUE(IPAddressesEqual(IPAddressRecToIPAddress(IPAddressToIPAddressRec(v6b)), v6b));

  const t_ethernet_address m = StringToMacAddress(QStringLiteral("0a:1b"));
  const t_ethernet_address expected = {{0x0A, 0x1B, 0, 0, 0, 0}};
  EXPECT_TRUE(MacAddressesEqual(m, expected));
  EXPECT_TRUE(MacAddressesEqual(ShortStringToMacAddress(QStringLiteral("0A1B")), expected));
  EXPECT_EQ(MacAddressToString(expected), QStringLiteral("0A-1B-00-00-00-00"));
  EXPECT_EQ(MacAddressToShortString(expected), QStringLiteral("0A1B00000000"));
  EXPECT_TRUE(MacAddressIsEmpty(EmptyMACAddress));
  EXPECT_FALSE(MacAddressIsEmpty(expected));
}

TEST(DomainChecks, LabelRulesTable) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"example.com", true},  {"a.b", true},          {"my_host.example.com", true}, {"1host.example.com", true},
      {"host-.example.com", false}, {"example.1com", false}, {"10.0.0.1", false},   {"localhost", true},
      {"9host", false},       {".example.com", false}, {"example.com.", false},      {"a..b", false},
      {"x", true},            {"", false},             {"-a.com", false},            {"a-b.com", true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidDomainName(QString::fromLatin1(c.name)), c.valid) << c.name;
}

TEST(DomainChecks, HostNameMessagesTable) {
  struct Case {
    const char* host;
    unsigned options;
    bool valid;
    const char* message;
  } cases[] = {
      {"", 0, true, ""},
      {"", ipMandatory, false, "Please specify an IP address or a domain name."},
      {"a b", 0, false, "An IP address or a domain name cannot contain spaces."},
      {"255.255.255.255", 0, false, "\"255.255.255.255\" is not a well-formed domain name."},
      {"10.1", 0, false, "\"10.1\" is not a well-formed IP address."},
      {"bad-.com", 0, false, "\"bad-.com\" is not a well-formed domain name."},
      {"10.0.0.1", 0, true, ""},
      {"127.0.0.1", 0, false,
       "IP address 127.0.0.1 belongs to the 127.0.0.0/8 block, which is reserved for loopback and cannot be used as a host IP."},
      {"server.example.com", ipMandatory, true, ""},
  };
  for (const auto& c : cases) {
    QString err = QStringLiteral("stale");
    EXPECT_EQ(IsValidHostName(QString::fromLatin1(c.host), err, c.options), c.valid) << c.host;
    EXPECT_EQ(err, QString::fromLatin1(c.message)) << c.host;
  }
  EXPECT_THROW(CheckHostName(QStringLiteral("a b"), 0), EIPDomainError);
  EXPECT_NO_THROW(CheckHostName(QStringLiteral("a.b"), 0));
}

TEST(DomainChecks, HostIPMessagesTable) {
  struct Case {
    const char* text;
    unsigned options;
    bool valid;
    const char* message;
  } cases[] = {
      {"0.0.0.0", 0, true, ""},
      {"0.0.0.0", ipMandatory, false, "The IP address is empty."},
      {"0.1.2.3", 0, false,
       "IP address 0.1.2.3 belongs to the 0.0.0.0/8 block, which is reserved for \"this\" network and cannot be used as a host IP."},
      {"255.255.255.255", 0, false,
       "IP address 255.255.255.255 belongs to the 240.0.0.0/4 block, which is reserved for future use and cannot be used as a host IP."},
      {"224.0.0.1", 0, false,
       "IP address 224.0.0.1 belongs to the 224.0.0.0/4 block, which is reserved for multicast and cannot be used as a host IP."},
      {"10.0.0.01", 0, false, "\"10.0.0.01\" is not a well-formed IP address."},
      {"", ipMandatory, false, "The IP address is empty."},
  };
  for (const auto& c : cases) {
    QString err;
    EXPECT_EQ(IsValidHostIP(QString::fromLatin1(c.text), err, c.options), c.valid) << c.text;
    EXPECT_EQ(err, QString::fromLatin1(c.message)) << c.text;
  }
  QString untouched = QStringLiteral("kept");
  EXPECT_TRUE(IsValidHostIP(QString(), untouched, 0));
  EXPECT_EQ(untouched, QStringLiteral("kept"));
}

TEST(DomainChecks, HostWithMaskAndNetworks) {
  QString err;
  EXPECT_FALSE(IsValidHostIP(ip("10.0.0.5"), 0xFFFFFFFFu, err, 0));
  EXPECT_EQ(err, QStringLiteral("IP address 10.0.0.5 with a subnet mask of 255.255.255.255 is the Subnet address and cannot be used as a host IP."));
  EXPECT_FALSE(IsValidHostIP(ip("10.0.0.255"), 0xFFFFFF00u, err, 0));
  EXPECT_EQ(err, QStringLiteral("IP address 10.0.0.255 with a subnet mask of 255.255.255.0 is the Subnet's broadcast address and cannot be used as a host IP."));
  EXPECT_FALSE(IsValidHostIP(0, 0xFFFFFF00u, err, 0));  // optional empty address still fails with a mask
  EXPECT_TRUE(IsValidHostIP(ip("10.0.0.5"), 0xFFFFFF00u, err, 0));
  EXPECT_FALSE(IsValidHostIP(ip("10.0.0.4"), 0xFFFFFFFEu, err, 0));
  try {
    CheckHostIP(QStringLiteral("Gateway"), ip("10.0.0.0"), 0xFFFFFF00u, 0);
    FAIL();
  } catch (const EIPDomainError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Error in Gateway: IP address 10.0.0.0 with a subnet mask of 255.255.255.0 is the Subnet address and cannot be used as a host IP."));
  }
  EXPECT_FALSE(IsValidNetwork(ip("127.0.0.0"), 0xFF000000u, err, nwCheckSpecial));
  EXPECT_EQ(err, QStringLiteral("Network 127.0.0.0 belongs to the 127.0.0.0/8 block, which is reserved for loopback."));
  EXPECT_TRUE(IsValidNetwork(ip("127.0.0.0"), 0xFF000000u, err, 0));
  EXPECT_FALSE(IsValidNetwork(ip("10.0.0.1"), 0xFFFFFF00u, err, 0));
  EXPECT_EQ(err, QStringLiteral("Network address 10.0.0.1 with a subnet mask of 255.255.255.0 is not a valid subnet address."));
}

TEST(DomainChecks, EMailTable) {
  struct Case {
    const char* address;
    unsigned options;
    bool valid;
    const char* message;
  } cases[] = {
      {"", 0, true, "prior"},
      {"", emMandatory, false, "The E-Mail address is empty"},
      {"@example.com", 0, false, "\"@example.com\" is not valid E-Mail address."},
      {"john", 0, false, "\"john\" is not valid E-Mail address."},
      {"jo hn@example.com", 0, false, "Invalid symbol in user name \" \""},
      {"john@[10.0.0.1]", 0, false, "\"[10.0.0.1]\" is not a well-formed domain name."},
      {"john@10.0.0.1", 0, true, ""},
      {"john@10.0.0.1", emNoIPAsHost, false, "\"10.0.0.1\" is not a well-formed domain name."},
      {"john@", 0, false, "Please specify an IP address or a domain name."},
      {"john@", emNoIPAsHost, false, "Domain name cannot be empty."},
      {"j.o_h-n~!@mail.example.com", 0, true, ""},
  };
  for (const auto& c : cases) {
    QString err = QStringLiteral("prior");
    EXPECT_EQ(IsValidEMail(QString::fromLatin1(c.address), err, c.options), c.valid) << c.address;
    EXPECT_EQ(err, QString::fromLatin1(c.message)) << c.address;
  }
  EXPECT_THROW(CheckEMailAddr(QStringLiteral("x"), 0), EIPDomainError);
}

TEST(URLCheck, ComponentsAndErrors) {
  TURL empty;
  EXPECT_FALSE(empty.IsValid());
  EXPECT_TRUE(empty.Error().isEmpty());

  TURL noScheme(QStringLiteral("server.example.com/path/file.txt"));
  EXPECT_TRUE(noScheme.IsValid()) << noScheme.Error().toStdString();
  EXPECT_EQ(noScheme.SchemeId(), 0);
  EXPECT_EQ(noScheme.Scheme(), QStringLiteral("http"));
  EXPECT_EQ(noScheme.HostName(), QStringLiteral("server.example.com"));
  EXPECT_EQ(noScheme.Port(), 80);
  EXPECT_EQ(noScheme.UrlPath(), QStringLiteral("/path/file.txt"));

  TURL full(QStringLiteral("https://user:secret@host.example.com:8443/a/b"));
  EXPECT_TRUE(full.IsValid());
  EXPECT_EQ(full.SchemeId(), 4);
  EXPECT_EQ(full.Port(), 8443);
  EXPECT_EQ(full.UserName(), QStringLiteral("user"));
  EXPECT_EQ(full.Password(), QStringLiteral("secret"));

  TURL dash(QStringLiteral("http://my-host.example.com/"));
  EXPECT_FALSE(dash.IsValid());
  EXPECT_EQ(dash.Error(), QStringLiteral("URL Host Name contains unsafe characters."));
  TURL query(QStringLiteral("http://host.example.com/x?a=1"));
  EXPECT_FALSE(query.IsValid());
  EXPECT_EQ(query.Error(), QStringLiteral("URL Extra Info contains unsafe characters."));
  query.SetURL(QStringLiteral("http://host.example.com/x"));
  EXPECT_TRUE(query.IsValid());
  EXPECT_EQ(query.Error(), QStringLiteral("URL Extra Info contains unsafe characters."));  // not cleared
  TURL noHost(QStringLiteral("file:///etc/x"));
  EXPECT_FALSE(noHost.IsValid());
  EXPECT_EQ(noHost.Error(), QStringLiteral("URL Host Name is empty."));
}

TEST(IPAddressObject, IPv4TextsTable) {
  struct Case {
    const char* text;
    bool error;
    const char* back;
    bool shortMask;
    int mask;
  } cases[] = {
      {"10.0.0.1/24", false, "10.0.0.1/24", true, 24},
      {"10.0.0.1/x", false, "10.0.0.1/0", true, 0},
      {"10.0.0.1/300", false, "10.0.0.1/44", true, 44},
      {"10.0.0.1", false, "10.0.0.1", false, 0},
      {"10.1", false, "10.0.0.1", false, 0},
  };
  for (const auto& c : cases) {
    TIPAddress a;
    a.SetAsAnsiString(QString::fromLatin1(c.text));
    EXPECT_EQ(a.IsError(), c.error) << c.text;
    EXPECT_EQ(a.Version(), 4);
    EXPECT_EQ(a.AsAnsiString(), QString::fromLatin1(c.back)) << c.text;
    EXPECT_EQ(a.IsShortMask(), c.shortMask) << c.text;
    EXPECT_EQ(a.ShortMask(), c.mask) << c.text;
  }
  TIPAddress a;
  EXPECT_TRUE(a.IsError());  // nothing parsed yet
  a.SetAsAnsiString(QStringLiteral("10.0.0.1"));
  EXPECT_EQ(a.ip4(0), 10);
  EXPECT_EQ(a.ip4(3), 1);
  a.SetIp4(3, 0x1FF);
  EXPECT_EQ(a.AsAnsiString(), QStringLiteral("10.0.0.255"));
  for (const char* bad : {"255.255.255.255", "10.0.0.256"}) {
    a.SetAsAnsiString(QStringLiteral("10.0.0.1"));
    a.SetAsAnsiString(QString::fromLatin1(bad));
    EXPECT_TRUE(a.IsError()) << bad;
    EXPECT_EQ(a.AsAnsiString(), QStringLiteral("10.0.0.1")) << bad;  // previous address kept
  }
  a.SetAsAnsiString(QStringLiteral("nothing"));
  EXPECT_EQ(a.ErrorCode(), -2);
  EXPECT_EQ(a.AsAnsiString(), QStringLiteral("10.0.0.1"));
  a.SetAsAnsiString(QString());
  EXPECT_FALSE(a.IsError());
  EXPECT_TRUE(a.IsNull());
}

TEST(IPAddressObject, IPv6TextsTable) {
  struct Case {
    const char* text;
    bool ok;
    const char* back;
  } cases[] = {
      {"fe80::1", true, "FE80::1"},
      {"::", true, "::"},
      {"::1", true, "::1"},
      {"::ffff:10.1.2.3", true, "::FFFF:10.1.2.3"},
      {"::10.1.2.3", true, "::10.1.2.3"},
      {"1:0:0:2:0:0:0:3", true, "1:0:0:2::3"},
      {"1:0:0:2:2:0:0:3", true, "1::2:2:0:0:3"},
      {"1:2:3:4:5:6:7::", true, "1:2:3:4:5:6:7:0"},
      {"1::", true, "1::"},
      {"0001:0002:0003:0004:0005:0006:0007:00008", true, "1:2:3:4:5:6:7:8"},
      {"2001:DB8::A:B", true, "2001:DB8::A:B"},
      {"1:2:3", false, ""},
      {"1::2::3", false, ""},
      {"1:2:3:4:5:6:7:8::", false, ""},
      {":1::2", false, ""},
      {"1:2:3:4:5:6:7:", false, ""},
      {"1:2:3:4:5:6:7:10000", false, ""},
      {"1:2:3:4:5:6:7:8:9", false, ""},
      {"g::1", false, ""},
  };
  for (const auto& c : cases) {
    TIPAddress a;
    a.SetAsAnsiString(QStringLiteral("::abcd"));
    a.SetAsAnsiString(QString::fromLatin1(c.text));
    EXPECT_EQ(!a.IsError(), c.ok) << c.text;
    EXPECT_EQ(a.Version(), 6);
    if (c.ok) {
      EXPECT_EQ(a.AsAnsiString(), QString::fromLatin1(c.back)) << c.text;
    } else {
      EXPECT_EQ(a.AsAnsiString(), QStringLiteral("::ABCD")) << c.text;  // bytes untouched
    }
  }
  TIPAddress a;
  a.SetAsAnsiString(QStringLiteral("fe80::1"));
  a.SetShortMask(16);
  EXPECT_FALSE(a.IsShortMask());
  EXPECT_EQ(a.ip6(0), 0xFE80);
  EXPECT_EQ(a.ip6(7), 1);
}

TEST(IPAddressObject, AssignVersionAndRecords) {
  TIPAddress a, b;
  a.SetAsAnsiString(QStringLiteral("10.0.0.0/8"));
  b.Assign(&a);
  EXPECT_EQ(b.AsAnsiString(), QStringLiteral("10.0.0.0/8"));
  b.Assign(nullptr);
  EXPECT_EQ(b.AsAnsiString(), QStringLiteral("10.0.0.0/8"));
  b.SetVersion(6);
  EXPECT_FALSE(b.IsShortMask());
  EXPECT_EQ(b.AsAnsiString(), QStringLiteral("::"));
  TIPAddressRec r = TIPAddress::IPv4ToIPAddressRec(0);
  EXPECT_EQ(r.version, 0);
  r = TIPAddress::IPv4ToIPAddressRec(0x0A000001u);
  EXPECT_EQ(r.version, 4);
  b.SetIPAddress(r);
  EXPECT_EQ(b.AsAnsiString(), QStringLiteral("10.0.0.1"));
  TIPAddress m;
  m.SetShortMask(8);  // version 0 takes the prefix too
  EXPECT_TRUE(m.IsShortMask());
}
