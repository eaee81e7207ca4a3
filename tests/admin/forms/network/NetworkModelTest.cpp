// The non-visual halves of the network windows: interface texts, address checks (with Python's
// ipaddress module as the reference), the firewall vocabulary, the packed rule record, rule
// descriptions, equality and the statistics link, and the checks of a VPN configuration.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include "forms/network/FirewallRulesDef.h"
#include "forms/network/SWRConsts.h"
#include "forms/network/VPNDefs.h"
#include "common/IPDomainUtils.h"

#include <cstring>
#include <functional>

namespace {

TEST(InterfaceTexts, SpeedsAndNames) {
  struct Case {
    std::uint32_t speed;
    const char* text;
  };
  for (const Case& c : {Case{1000000, "100 Mbps"}, Case{10, "1 Kbps"}, Case{640, "64 Kbps"}, Case{645, "64500 bps"},
                        Case{0, "0 bps"}, Case{10000000, "1000 Mbps"}, Case{4294967295u, "429496729500 bps"}})
    EXPECT_EQ(GetSpeedStr(c.speed), QLatin1String(c.text)) << c.speed;
  EXPECT_EQ(GetDuplexFullHalf(std::uint32_t(2)), QStringLiteral("Unknown"));
  EXPECT_EQ(GetDuplexFullHalf(std::uint32_t(1)), QStringLiteral("Full"));
  EXPECT_EQ(GetDuplexFullHalf(false), QStringLiteral("Half"));
  EXPECT_EQ(GetSpeedDuplexStr(1000000, 1), QStringLiteral("100 Mbps / Full"));
  EXPECT_EQ(GetIfTypeName(100), QStringLiteral("Any"));
  EXPECT_EQ(GetIfTypeName(6), QStringLiteral("PPPoE"));
  EXPECT_EQ(GetIfTypeName(7), QStringLiteral("Unknown"));
  EXPECT_EQ(GetIfStateName(7), QStringLiteral("Unknown"));
  EXPECT_EQ(GetIfStateName(2), QStringLiteral("LP Down"));
  EXPECT_EQ(GetIfLineProtoName(2), QStringLiteral("Frame Relay"));
  EXPECT_EQ(GetIfPowerStateName(5), QStringLiteral("Short circuit"));
  EXPECT_EQ(GetIfBridgingName(1), QStringLiteral("Bridging"));
  EXPECT_EQ(GetIfBridgingName(2), QStringLiteral("Unknown"));
}

// Expected values computed with Python's ipaddress module: an address is valid when it parses and
// prints back the same; a mask when it is a netmask of a prefix from 1 to 31; a network when it
// has no host bits under its mask (strict parsing).
TEST(AddressChecks, AgreeWithThePythonReference) {
  struct Ip {
    const char* text;
    bool valid;
  };
  const Ip ips[] = {{"10.1.2.3", true},    {"0.0.0.0", true},    {"255.255.255.255", true}, {"192.168.001.1", false},
                    {"1.2.3", false},      {"1.2.3.4.5", false}, {"256.1.1.1", false},      {" 1.2.3.4", false},
                    {"1.2.3.4 ", false},   {"", false},          {"a.b.c.d", false},        {"01.2.3.4", false},
                    {"172.16.0.1", true},  {"1..2.3", false},    {"-1.2.3.4", false},       {"1.2.3.04", false}};
  for (const Ip& c : ips) EXPECT_EQ(IsValidIP(QLatin1String(c.text)), c.valid) << '"' << c.text << '"';

  struct Mask {
    const char* text;
    bool valid;
    int prefix;  // -1: not a mask
  };
  const Mask masks[] = {{"255.255.255.0", true, 24},   {"255.255.255.255", false, 32}, {"0.0.0.0", false, 0},
                        {"255.255.0.255", false, -1},  {"128.0.0.0", true, 1},         {"255.255.255.254", true, 31},
                        {"255.255.255.252", true, 30}, {"254.0.0.0", true, 7},         {"255.0.255.0", false, -1},
                        {"255.255.128.0", true, 17}};
  for (const Mask& c : masks) {
    const quint32 m = StringToNumIpAddr(QLatin1String(c.text));
    EXPECT_EQ(IsValidNetMask(m), c.valid) << c.text;
    if (c.prefix >= 0) {
      EXPECT_EQ(SubnetMask2NML(m), c.prefix) << c.text;
      EXPECT_EQ(NML2SubnetMask(c.prefix), m) << c.text;
    }
  }

  struct Net {
    const char* addr;
    const char* mask;
    bool valid;
  };
  const Net nets[] = {{"10.1.2.0", "255.255.255.0", true},     {"10.1.2.1", "255.255.255.0", false},
                      {"10.0.0.0", "255.0.0.0", true},         {"10.1.0.0", "255.0.0.0", false},
                      {"192.168.4.0", "255.255.252.0", true},  {"192.168.5.0", "255.255.252.0", false},
                      {"172.16.0.0", "255.240.0.0", true},     {"172.17.0.0", "255.240.0.0", false}};
  for (const Net& c : nets) {
    QString err;
    EXPECT_EQ(IsValidNetwork(StringToNumIpAddr(QLatin1String(c.addr)), StringToNumIpAddr(QLatin1String(c.mask)), err, 0), c.valid)
        << c.addr << '/' << c.mask;
    EXPECT_EQ(err.isEmpty(), c.valid) << err.toStdString();
  }
}

TEST(FirewallVocabulary, TextsOfProtocolsCodesAndActions) {
  EXPECT_EQ(FW_GetProtocolText(6), QStringLiteral("TCP"));
  EXPECT_EQ(FW_GetProtocolText(61), QStringLiteral("Prot#61"));
  EXPECT_EQ(FW_GetProtocolText(200), QStringLiteral("Prot#200"));
  EXPECT_EQ(FW_GetProtocolText(0), QStringLiteral("Any"));
  EXPECT_EQ(FW_GetProtocolText(47), QStringLiteral("GRE"));
  EXPECT_EQ(FW_GetProtocolText(134), QStringLiteral("RSVP-E2E-IGNORE"));
  EXPECT_EQ(FW_GetPacketCodeText(3, icmpUnreach), QStringLiteral("PORT_UNREACH"));
  EXPECT_EQ(FW_GetPacketCodeText(3, icmpRedirect), QStringLiteral("REDIRECT_TOSHOST"));
  EXPECT_EQ(FW_GetPacketCodeText(255, icmpParamProb), QStringLiteral("Any Code"));
  EXPECT_EQ(FW_GetPacketCodeText(20, icmpUnreach), QStringLiteral("20"));
  EXPECT_EQ(FW_ICMPType2CodeListKind(8), icmpNoCodes);
  EXPECT_EQ(FW_ICMPType2CodeListKind(255), icmpAny);
  EXPECT_EQ(FW_ICMPType2CodeListKind(42), icmpNoCodes);
  EXPECT_EQ(FW_GetPacketTypeText(3), QStringLiteral("DEST_UNREACH"));
  EXPECT_EQ(FW_GetPacketTypeText(42), QStringLiteral("42"));
  EXPECT_EQ(FW_GetMatchCodeText(SWR::FM_NEGATIVE), QStringLiteral("Does not Match"));
  EXPECT_EQ(FW_GetMatchCodeText(7), QString());
  EXPECT_EQ(FW_GetActionText(9), QString());
  EXPECT_EQ(FW_GetRejectCodeText(6), QStringLiteral("TCP Reset"));
  EXPECT_EQ(FW_GetRejectCodeText(7), QString());
  EXPECT_EQ(QLatin1String(constDefinedServices[46].Name), QStringLiteral("X-WINDOWS"));
  EXPECT_EQ(constDefinedServices[27].Protocol, ip89);
}

TEST(FirewallRule, PackedRecordOffsets) {
  SWR::FwRule r{};
  r.proto_mode = SWR::FM_POSITIVE;
  r.proto = 47;
  r.src_addr = 0x0A000001u;
  r.sport_h = 0x1234;
  r.icmp_type = 0xAB;
  r.icmp_code = 0xCD;
  r.state_mode[7] = SWR::FM_NEGATIVE;
  r.state[0] = SWR::FS_INVALID;
  r.limit = 0x01020304u;
  r.nat_port_h = 0xBEEF;
  r.reject_code = SWR::FRC_TCP_RST;
  const TFwRuleBytes b = FwRuleToBytes(r);
  ASSERT_EQ(b.size(), 151u);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[4], 47);
  EXPECT_EQ(b[9], 0x01);
  EXPECT_EQ(b[12], 0x0A);
  EXPECT_EQ(b[23], 0x34);
  EXPECT_EQ(b[24], 0x12);
  EXPECT_EQ(b[57], 0xAB);
  EXPECT_EQ(b[58], 0xCD);
  EXPECT_EQ(b[59 + 7 * 4], 2);
  EXPECT_EQ(b[91], 3);
  EXPECT_EQ(b[123], 0x04);
  EXPECT_EQ(b[126], 0x01);
  EXPECT_EQ(b[145], 0xEF);
  EXPECT_EQ(b[146], 0xBE);
  EXPECT_EQ(b[147], 6);
  const SWR::FwRule back = FwRuleFromBytes(b);
  EXPECT_EQ(FwRuleToBytes(back), b);
  EXPECT_EQ(+back.nat_port_h, 0xBEEF);
  EXPECT_EQ(+back.state_mode[7], +SWR::FM_NEGATIVE);
}

TEST(FirewallRule, Descriptions) {
  TIfRuleRecord fresh;
  EXPECT_EQ(fresh.GetTextDescription(), QStringLiteral("Accept if Any Prot"));
  EXPECT_EQ(fresh.StatIndex, -1);
  EXPECT_EQ(+fresh.Rule.nat_port_l, 1);
  EXPECT_EQ(+fresh.Rule.icmp_type, 255);

  struct Case {
    const char* text;
    void (*edit)(SWR::FwRule&);
  };
  const Case cases[] = {
      {"Drop if Prot Matches TCP, Matches DPort=80",
       [](SWR::FwRule& r) {
         r.action = SWR::FA_DROP;
         r.proto_mode = SWR::FM_POSITIVE;
         r.proto = 6;
         r.dport_mode = SWR::FM_POSITIVE;
         r.dport_l = r.dport_h = 80;
       }},
      {"Accept if Any Prot, Does not Match DPort Low =1000,High=2000",
       [](SWR::FwRule& r) {
         r.dport_mode = SWR::FM_NEGATIVE;
         r.dport_l = 1000;
         r.dport_h = 2000;
       }},
      {"Accept if Prot Matches TCP",
       [](SWR::FwRule& r) {
         r.proto_mode = SWR::FM_POSITIVE;
         r.proto = 6;
       }},
      {"Reject(Port Unreachable) if Any Prot, Matches Src IP=10.1.2.0,255.255.255.0, Does not Match SPort Low=1,High=9",
       [](SWR::FwRule& r) {
         r.action = SWR::FA_REJECT;
         r.reject_code = SWR::FRC_PORT_UNREACH;
         r.src_mode = SWR::FM_POSITIVE;
         r.src_addr = 0x0A010200u;
         r.src_nml = 24;
         r.sport_mode = SWR::FM_NEGATIVE;
         r.sport_l = 1;
         r.sport_h = 9;
       }},
      {"Map(Lower End=10.0.0.1,Higher End=10.0.0.9, Low Port=1,High Port=65535) if Any Prot, Matches Dst IP=0.0.0.0,0.0.0.0",
       [](SWR::FwRule& r) {
         r.action = SWR::FA_MAP;
         r.nat_addr_l = 0x0A000001u;
         r.nat_addr_h = 0x0A000009u;
         r.dst_mode = SWR::FM_POSITIVE;
         r.dst_nml = 0;
       }},
      {"Masquerade(Low Port=1,High Port=65535) if Any Prot, Matches ICMP Pkt=DEST_UNREACH,Code=PORT_UNREACH, Matches SYN "
       "Flag, Does not Match Fragmented Pkt, Rate limit 5 per second, Burst 7",
       [](SWR::FwRule& r) {
         r.action = SWR::FA_MASQUERADE;
         r.icmp_mode = SWR::FM_POSITIVE;
         r.icmp_type = 3;
         r.icmp_code = 3;
         r.tcp_syn_mode = SWR::FM_POSITIVE;
         r.frag_mode = SWR::FM_NEGATIVE;
         r.limit = 5;
         r.burst = 7;
       }},
      // The session clause follows the protocol number whatever the protocol's match mode says.
      {"Accept if Any Prot, Session State Matches (Established, Related)",
       [](SWR::FwRule& r) {
         r.proto = 17;
         r.state_mode[0] = r.state_mode[1] = SWR::FM_POSITIVE;
         r.state[0] = SWR::FS_ESTABLISHED;
         r.state[1] = SWR::FS_RELATED;
       }},
  };
  for (const Case& c : cases) {
    TIfRuleRecord rule;
    c.edit(rule.Rule);
    EXPECT_EQ(rule.GetTextDescription(), QString::fromLatin1(c.text));
  }
}

TEST(FirewallRule, EqualityListsAndStatistics) {
  TIfRuleRecord a, b;
  b.StatIndex = 4;
  EXPECT_TRUE(a.IsEqualTo(b));
  b.Rule.state[5] = SWR::FS_RELATED;  // a free slot still counts
  EXPECT_FALSE(a.IsEqualTo(b));
  // Whatever lies in the in-memory record's padding does not count.
  TIfRuleRecord c;
  std::memset(static_cast<void*>(&c.Rule), 0x5A, sizeof c.Rule);
  const SWR::FwRule& d = a.Rule;
  SWR::FwRule& e = c.Rule;
#define VELM_COPY(f) e.f = d.f
  VELM_COPY(proto_mode); VELM_COPY(proto); VELM_COPY(src_mode); VELM_COPY(src_addr); VELM_COPY(src_nml);
  VELM_COPY(sport_mode); VELM_COPY(sport_l); VELM_COPY(sport_h); VELM_COPY(dst_mode); VELM_COPY(dst_addr);
  VELM_COPY(dst_nml); VELM_COPY(dport_mode); VELM_COPY(dport_l); VELM_COPY(dport_h); VELM_COPY(tcp_syn_mode);
  VELM_COPY(frag_mode); VELM_COPY(icmp_mode); VELM_COPY(icmp_type); VELM_COPY(icmp_code); VELM_COPY(limit);
  VELM_COPY(burst); VELM_COPY(action); VELM_COPY(nat_addr_l); VELM_COPY(nat_addr_h); VELM_COPY(nat_port_l);
  VELM_COPY(nat_port_h); VELM_COPY(reject_code);
#undef VELM_COPY
  for (int i = 0; i < 8; ++i) {
    e.state_mode[i] = d.state_mode[i];
    e.state[i] = d.state[i];
  }
  EXPECT_TRUE(a.IsEqualTo(c));

  auto make = [](int port) {
    auto r = std::make_unique<TIfRuleRecord>();
    r->Rule.dport_mode = SWR::FM_POSITIVE;
    r->Rule.dport_l = r->Rule.dport_h = std::uint16_t(port);
    return r;
  };
  TIfRuleList stored, edited;
  for (int p : {21, 22, 23}) stored.Add(make(p));
  for (int p : {21, 22, 23}) edited.Add(make(p));
  EXPECT_TRUE(edited.IsEqualTo(stored));
  edited.Move(2, 0);
  EXPECT_FALSE(edited.IsEqualTo(stored));
  edited.Rules(1).Rule.limit = 3;  // the old port 21 rule, changed
  edited.AssignStatIndexes(stored);
  EXPECT_EQ(edited.Rules(0).StatIndex, 2);  // moved: keeps its counters
  EXPECT_EQ(edited.Rules(1).StatIndex, -1);
  EXPECT_EQ(edited.Rules(2).StatIndex, 1);
  edited.ClearStatIndexes();
  EXPECT_EQ(edited.Rules(0).StatIndex, -1);

  TIfRuleStatsRecord s;
  s.RuleStats.packets = 3000000000u;
  s.RuleStats.bytes = 12;
  EXPECT_EQ(s.Text(), QStringLiteral("Statistics (Packets: 3000000000; Bytes: 12)"));
}


// A small VPN configuration that passes; each case breaks one thing.
struct VPNFixture {
  TVPNPhase1ProposalList p1;
  TVPNPhase2ProposalList p2;
  TVPNPhase1ParamList gws;
  TVPNPhase2ParamList tunnels;
  VPNFixture() {
    auto* a = p1.Add(new TVPNPhase1Proposal);
    a->IsNew = true;
    a->Proposal_Name = QStringLiteral("ike");
    a->Proposal = {5, 3, 2, 2, 3600, 0};
    auto* b = p2.Add(new TVPNPhase2Proposal);
    b->IsNew = true;
    b->Proposal_Name = QStringLiteral("esp");
    b->Proposal = {1, 3, 2, 3600, 0};
    auto* g = gws.Add(new TVPNPhase1Param);
    g->IsNew = true;
    g->Tag = QStringLiteral("Office");
    g->LocAddress_type = g->RemAddress_type = 1;
    g->LocAddress = QStringLiteral("192.168.1.10");
    g->RemAddress = QStringLiteral("203.0.113.7");
    g->P1_mode = 1;
    g->Preshared_key = QStringLiteral("Key1");
    g->Proposals().Set(0, a);
    auto* t = tunnels.Add(new TVPNPhase2Param);
    t->IsNew = true;
    t->Tag = QStringLiteral("t1");
    t->LocalAddr = QStringLiteral("10.1.2.0");
    t->LocalNetMask = QStringLiteral("255.255.255.0");
    t->RemoteAddr = QStringLiteral("10.2.0.0");
    t->RemoteNetMask = QStringLiteral("255.255.0.0");
    t->Encaps = 1;
    t->Phase1Param = g;
    t->Proposals().Set(0, b);
  }
  QString Check(int* page = nullptr) {
    VPNException e;
    if (ValidateVPNConfig(p1, p2, gws, tunnels, e)) return QString();
    if (page) *page = e.Page;
    return e.Message;
  }
};

TEST(VPNValidation, FirstProblemOfNewAndChangedObjects) {
  struct Case {
    const char* what;
    std::function<void(VPNFixture&)> change;
    const char* message;
    int page;
  };
  const Case cases[] = {
      {"passes", [](VPNFixture&) {}, "", 0},
      {"empty name before undefined group",
       [](VPNFixture& f) {
         f.p1[0]->Proposal_Name = QStringLiteral("  ");
         f.p1[0]->Proposal.diffie_hellman_group = -1;
       },
       "Gateway Proposal. Empty Name in row #1", 1},
      {"tunnel proposal pfs", [](VPNFixture& f) { f.p2[0]->Proposal.pfs_group = -1; }, "Tunnel Proposal. Undefined PFS group in row #1", 2},
      {"duplicate gateway",
       [](VPNFixture& f) {
         auto* g = f.gws.Add(new TVPNPhase1Param);
         g->IsNew = true;
         g->Tag = QStringLiteral("Office");
       },
       "Gateway Parameters. Duplicate Name in row #2", 3},
      {"case matters for duplicates",
       [](VPNFixture& f) {
         auto* g = f.gws.Add(new TVPNPhase1Param);
         g->Tag = QStringLiteral("office");  // read from the system, unchanged: not examined
       },
       "", 0},
      {"main mode with user fqdn",
       [](VPNFixture& f) {
         f.gws[0]->RemAddress_type = 3;
         f.gws[0]->RemAddress = QStringLiteral("peer@example.com");
       },
       "Gateway Parameters. Mode \"Main\" can not be combined with FQDN or User address type!", 3},
      {"empty fqdn", [](VPNFixture& f) {
         f.gws[0]->LocAddress_type = 2;
         f.gws[0]->LocAddress.clear();
         f.gws[0]->P1_mode = 2;
       },
       "Gateway Parameters. Please specify an IP address or a domain name. in row #1", 3},
      {"empty key has no place", [](VPNFixture& f) { f.gws[0]->Preshared_key = QStringLiteral(" "); },
       "Gateway Parameters. Undefined Preshared Key in row #1", 0},
      {"hex key", [](VPNFixture& f) { f.gws[0]->Preshared_key = QStringLiteral("0xG1"); },
       "Gateway Parameters. Invalid Hexdecimal key value in row #1", 3},
      {"key with a dash", [](VPNFixture& f) { f.gws[0]->Preshared_key = QStringLiteral("abc-1"); },
       "Gateway Parameters. Invalid Key value (must consist of alphanumeric symbols only!) in row #1", 3},
      {"0X1f key", [](VPNFixture& f) { f.gws[0]->Preshared_key = QStringLiteral("0X1f"); }, "", 0},
      {"aggressive with two proposals",
       [](VPNFixture& f) {
         f.gws[0]->P1_mode = 2;
         f.gws[0]->Proposals().Set(1, f.p1[0]);
       },
       "Gateway Parameters. Mode \"Aggressive\" allows only a single proposal (row #1)!", 3},
      {"redeclared key",
       [](VPNFixture& f) {
         auto* g = f.gws.Add(new TVPNPhase1Param);
         g->IsNew = true;
         g->Tag = QStringLiteral("Second");
         g->LocAddress_type = g->RemAddress_type = 1;
         g->LocAddress = QStringLiteral("192.168.1.10");
         g->RemAddress = QStringLiteral("203.0.113.7");
         g->P1_mode = 1;
         g->Preshared_key = QStringLiteral("Other");
         g->Proposals().Set(0, f.p1[0]);
       },
       "Gateway Parameters. Redeclared Preshared Key for the same address in row #2", 3},
      {"network mismatch", [](VPNFixture& f) { f.tunnels[0]->LocalAddr = QStringLiteral("10.1.2.5"); },
       "Mis-matched Network IP Address (10.1.2.5) and Network Mask (255.255.255.0) in row 1!", 0},
      {"odd mask", [](VPNFixture& f) { f.tunnels[0]->RemoteNetMask = QStringLiteral("255.255.0.1"); },
       "Tunnel Parameters. Invalid Network Mask in row 1 (example of mask: 255.255.0.0)!", 0},
      {"mask left empty", [](VPNFixture& f) { f.tunnels[0]->RemoteNetMask = QStringLiteral("0.0.0.0"); },
       "Tunnel Parameters. Invalid Network Mask in row 1 (example of mask: 255.255.0.0)!", 0},
      {"host mask", [](VPNFixture& f) {
         f.tunnels[0]->RemoteAddr = QStringLiteral("10.2.3.4");
         f.tunnels[0]->RemoteNetMask = QStringLiteral("255.255.255.255");
       },
       "", 0},
      {"no gateway", [](VPNFixture& f) { f.tunnels[0]->Phase1Param = nullptr; }, "Tunnel Parameters. Undefined Gateway Parameter in row #1", 4},
  };
  for (const Case& c : cases) {
    VPNFixture f;
    c.change(f);
    int page = -1;
    EXPECT_EQ(f.Check(&page), QLatin1String(c.message)) << c.what;
    if (*c.message) EXPECT_EQ(page, c.page) << c.what;
  }
  EXPECT_EQ(VPNValidateKey(QStringLiteral("0x"), 1), QString());
  // Hexadecimal digits are 0-9 and a-f only, not the digits of other scripts.
  EXPECT_EQ(VPNValidateKey(QStringLiteral("0x1F\u0663"), 2), QStringLiteral("Gateway Parameters. Invalid Hexdecimal key value in row #2"));
  EXPECT_EQ(VPNValidateKey(QStringLiteral("0x09afAF"), 2), QString());
}

}  // namespace
