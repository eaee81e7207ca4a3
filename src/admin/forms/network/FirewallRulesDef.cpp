#include "forms/network/FirewallRulesDef.h"

#include "common/IPDomainUtils.h"

#include <QStringList>

#include <algorithm>

const std::array<const char*, constAssignedIPProtocolsCount> constIPProtocolNames = {
    "Any", "ICMP", "IGMP", "GGP", "IP", "ST", "TCP", "CBT", "EGP", "IGP", "BBN-RCC-MON", "NVP-II", "PUP", "ARGUS",
    "EMCON", "XNET", "CHAOS", "UDP", "MUX", "DCN-MEAS", "HMP", "PRM", "XNS-IDP", "TRUNK-1", "TRUNK-2", "LEAF-1",
    "LEAF-2", "RDP", "IRTP", "ISO-TP4", "NETBLT", "MFE-NSP", "MERIT-INP", "SEP", "3PC", "IDPR", "XTP", "DDP",
    "IDPR-CMTP", "TP++", "IL", "IPv6", "SDRP", "IPv6-Route", "IPv6-Frag", "IDRP", "RSVP", "GRE", "MHRP", "BNA", "ESP",
    "AH", "I-NLSP", "SWIPE", "NARP", "MOBILE", "TLSP", "SKIP", "IPv6-ICMP", "IPv6-NoNxt", "IPv6-Opts", "", "CFTP", "",
    "SAT-EXPAK", "KRYPTOLAN", "RVD", "IPPC", "", "SAT-MON", "VISA", "IPCV", "CPNX", "CPHB", "WSN", "PVP",
    "BR-SAT-MON", "SUN-ND", "WB-MON", "WB-EXPAK", "ISO-IP", "VMTP", "SECURE-VMTP", "VINES", "TTP", "NSFNET-IGP",
    "DGP", "TCF", "EIGRP", "OSPFIGP", "Sprite-RPC", "LARP", "MTP", "AX.25", "IPIP", "MICP", "SCC-SP", "ETHERIP",
    "ENCAP", "", "GMTP", "IFMP", "PNNI", "PIM", "ARIS", "SCPS", "QNX", "A/N", "IPComp", "SNP", "Compaq-Peer",
    "IPX-in-IP", "VRRP", "PGM", "", "L2TP", "DDX", "IATP", "STP", "SRP", "UTI", "SMP", "SM", "PTP", "ISIS over IPv4",
    "FIRE", "CRTP", "CRUDP", "SSCOPMCE", "IPLT", "SPS", "PIPE", "SCTP", "FC", "RSVP-E2E-IGNORE"};

const std::array<TICMPTypeRec, 14> constICMPTypeRecords = {{{255, "Any Type", icmpAny},
                                                           {0, "ECHO_REPLY", icmpNoCodes},
                                                           {3, "DEST_UNREACH", icmpUnreach},
                                                           {4, "SOURCE_QUENCH", icmpNoCodes},
                                                           {5, "REDIRECT", icmpRedirect},
                                                           {8, "ECHO_REQ", icmpNoCodes},
                                                           {11, "TIME_EXCEEDED", icmpTimeExceed},
                                                           {12, "PARAMETERPROB", icmpParamProb},
                                                           {13, "TIMESTAMP", icmpNoCodes},
                                                           {14, "TIMESTAMPREPLY", icmpNoCodes},
                                                           {15, "INFO_REQUEST", icmpNoCodes},
                                                           {16, "INFO_REPLY", icmpNoCodes},
                                                           {17, "ADDRESS", icmpNoCodes},
                                                           {18, "ADDRESSREPLY", icmpNoCodes}}};

const std::array<TICMPType2CodeRec, 24> constICMPType2CodeRecs = {{{255, icmpAny, "Any Code"},
                                                                  {0, icmpUnreach, "NET_UNREACH"},
                                                                  {1, icmpUnreach, "HOST_UNREACH"},
                                                                  {2, icmpUnreach, "PROT_UNREACH"},
                                                                  {3, icmpUnreach, "PORT_UNREACH"},
                                                                  {4, icmpUnreach, "FRAG_NEEDED"},
                                                                  {5, icmpUnreach, "SR_FAILED"},
                                                                  {6, icmpUnreach, "NET_UNKNOWN"},
                                                                  {7, icmpUnreach, "HOST_UNKNOWN"},
                                                                  {8, icmpUnreach, "HOST_ISOLATED"},
                                                                  {9, icmpUnreach, "NET_ANO"},
                                                                  {10, icmpUnreach, "HOST_ANO"},
                                                                  {11, icmpUnreach, "NET_UNR_TOS"},
                                                                  {12, icmpUnreach, "HOST_UNR_TOS"},
                                                                  {13, icmpUnreach, "PKT_FILTERED"},
                                                                  {14, icmpUnreach, "PREC_VIOLATION"},
                                                                  {15, icmpUnreach, "PREC_CUTOFF"},
                                                                  {0, icmpRedirect, "REDIRECT_NET"},
                                                                  {1, icmpRedirect, "REDIRECT_HOST"},
                                                                  {2, icmpRedirect, "REDIRECT_TOSNET"},
                                                                  {3, icmpRedirect, "REDIRECT_TOSHOST"},
                                                                  {0, icmpTimeExceed, "IN_TRANSIT"},
                                                                  {1, icmpTimeExceed, "REASS"},
                                                                  {0, icmpParamProb, "OPT_ABSENT"}}};

const std::array<const char*, 7> constRejectCodeNames = {"Network Unreachable", "Host Unreachable",
                                                         "Protocol Unreachable", "Port Unreachable",
                                                         "Network Prohibited", "Host Prohibited", "TCP Reset"};

const std::array<const char*, 3> constMatchCodeNames = {"Don't care", "Matches", "Doesn't Match"};

const std::array<TFirewallServiceRecord, constDefinedServicesCount> constDefinedServices = {{
    {"Any", ipAny, "Any", -1, -1},
    {"AOL", ipTCP, "5190-5194", 5190, 5194},
    {"BGP", ipTCP, "179", 179, 179},
    {"DHCP relay", ipUDP, "67", 67, 67},
    {"DNS", ipTCPorUDP, "53", 53, 53},
    {"FINGER", ipTCP, "79", 79, 79},
    {"FTP", ipTCP, "21", 21, 21},
    {"GOPHER", ipTCP, "70", 70, 70},
    {"H.323", ipTCPorUDP, "389,522,1503,1719, 1720,1731", 389, 1731},
    {"HTTP", ipTCP, "80", 80, 80},
    {"HTTPS", ipTCP, "443", 443, 443},
    {"ICMP- Echo (PING)", ipICMP, "N/A", -1, -1},
    {"ICMP - Information", ipICMP, "N/A", -1, -1},
    {"ICMP - Timestamp", ipICMP, "N/A", -1, -1},
    {"IKE", ipUDP, "500", 500, 500},
    {"IMAP", ipTCP, "143", 143, 143},
    {"Internet Locator Service", ipTCP, "389,522,636", 389, 636},
    {"Internet Relay Chat (IRC)", ipTCP, "6660-6669", 6660, 6669},
    {"L2TP", ipTCP, "1701", 1701, 1701},
    {"SMTP", ipTCP, "25", 25, 25},
    {"NetMeeting", ipTCP, "389,522,1503,1720,1731", 389, 1731},
    {"NetMeeting", ipUDP, "1719", 1719, 1719},
    {"LDAP", ipTCP, "389", 389, 389},
    {"Network File System", ipTCP, "111,2049", 111, 2049},
    {"Network File System", ipUDP, "111,2049", 111, 2049},
    {"Network News Transport", ipTCPorUDP, "119", 119, 119},
    {"Network Time Protocol (NTP)", ipTCP, "123", 123, 123},
    {"OSPF", ip89, "Any", -1, -1},
    {"PC-Anywhere", ipTCP, "5631", 5631, 5631},
    {"PC-Anywhere", ipUDP, "22,5632", 22, 5632},
    {"POP3", ipTCP, "110", 110, 110},
    {"PPTP", ipTCP, "1723", 1723, 1723},
    {"Real Media", ipTCP, "554,7070", 554, 7070},
    {"RIP", ipUDP, "520", 520, 520},
    {"RLOGIN", ipTCP, "513", 513, 513},
    {"SIP", ipUDP, "5060", 5060, 5060},
    {"SIP", ipTCP, "5060", 5060, 5060},
    {"SNMP", ipTCPorUDP, "161,162", 161, 162},
    {"SSH", ipTCP, "22", 22, 22},
    {"SYSLOG", ipTCPorUDP, "514", 514, 514},
    {"TALK", ipUDP, "517,518", 517, 518},
    {"TELNET", ipTCP, "23", 23, 23},
    {"TFTP", ipUDP, "69", 69, 69},
    {"UUCP", ipUDP, "540", 540, 540},
    {"WAIS", ipTCP, "210", 210, 210},
    {"WINFRAME", ipTCP, "1494", 1494, 1494},
    {"X-WINDOWS", ipTCP, "6000-6063", 6000, 6063},
}};

QString FW_GetProtocolText(int protocol) {
  if (protocol >= 0 && protocol < constAssignedIPProtocolsCount && *constIPProtocolNames[std::size_t(protocol)])
    return QLatin1String(constIPProtocolNames[std::size_t(protocol)]);
  return QStringLiteral("Prot#%1").arg(protocol);
}

QString FW_GetMatchCodeText(int mode) {
  switch (mode) {
    case SWR::FM_POSITIVE: return QStringLiteral("Matches");
    case SWR::FM_NEGATIVE: return QStringLiteral("Does not Match");
    default: return QString();
  }
}

QString FW_GetActionText(int action) {
  switch (action) {
    case SWR::FA_ACCEPT: return QStringLiteral("Accept");
    case SWR::FA_DROP: return QStringLiteral("Drop");
    case SWR::FA_REJECT: return QStringLiteral("Reject");
    case SWR::FA_MAP: return QStringLiteral("Map");
    case SWR::FA_MASQUERADE: return QStringLiteral("Masquerade");
    default: return QString();
  }
}

QString FW_GetRejectCodeText(int code) {
  if (code < 0 || code >= int(constRejectCodeNames.size())) return QString();
  return QLatin1String(constRejectCodeNames[std::size_t(code)]);
}

QString FW_GetPacketTypeText(std::uint8_t type) {
  for (const TICMPTypeRec& r : constICMPTypeRecords)
    if (r.TypeID == type) return QLatin1String(r.Name);
  return QString::number(type);
}

QString FW_GetPacketCodeText(std::uint8_t code, TICMPCodeListKind kind) {
  for (const TICMPType2CodeRec& r : constICMPType2CodeRecs)
    if (r.CodeID == code && (kind == icmpAny || r.ICMPCodeKind == icmpAny || r.ICMPCodeKind == kind))
      return QLatin1String(r.Name);
  return QString::number(code);
}

TICMPCodeListKind FW_ICMPType2CodeListKind(std::uint8_t type) {
  for (const TICMPTypeRec& r : constICMPTypeRecords)
    if (r.TypeID == type) return r.ICMPCodeKind;
  return icmpNoCodes;
}

namespace fwrule_coding {

struct Writer {
  TFwRuleBytes& b;
  std::size_t at = 0;
  void put(std::uint32_t v, int width) {
    for (int i = 0; i < width; ++i) b[at++] = std::uint8_t(v >> (8 * i));
  }
};

struct Reader {
  const TFwRuleBytes& b;
  std::size_t at = 0;
  std::uint32_t get(int width) {
    std::uint32_t v = 0;
    for (int i = 0; i < width; ++i) v |= std::uint32_t(b[at++]) << (8 * i);
    return v;
  }
};

}  // namespace fwrule_coding

TFwRuleBytes FwRuleToBytes(const SWR::FwRule& r) {
  TFwRuleBytes b{};
  fwrule_coding::Writer w{b};
  w.put(std::uint32_t(r.proto_mode), 4);
  w.put(r.proto, 1);
  w.put(std::uint32_t(r.src_mode), 4);
  w.put(r.src_addr, 4);
  w.put(r.src_nml, 4);
  w.put(std::uint32_t(r.sport_mode), 4);
  w.put(r.sport_l, 2);
  w.put(r.sport_h, 2);
  w.put(std::uint32_t(r.dst_mode), 4);
  w.put(r.dst_addr, 4);
  w.put(r.dst_nml, 4);
  w.put(std::uint32_t(r.dport_mode), 4);
  w.put(r.dport_l, 2);
  w.put(r.dport_h, 2);
  w.put(std::uint32_t(r.tcp_syn_mode), 4);
  w.put(std::uint32_t(r.frag_mode), 4);
  w.put(std::uint32_t(r.icmp_mode), 4);
  w.put(r.icmp_type, 1);
  w.put(r.icmp_code, 1);
  // Element by element: the record is packed, so its arrays may sit unaligned.
  for (int i = 0; i < 8; ++i) w.put(std::uint32_t(r.state_mode[i]), 4);
  for (int i = 0; i < 8; ++i) w.put(std::uint32_t(r.state[i]), 4);
  w.put(r.limit, 4);
  w.put(r.burst, 4);
  w.put(std::uint32_t(r.action), 4);
  w.put(r.nat_addr_l, 4);
  w.put(r.nat_addr_h, 4);
  w.put(r.nat_port_l, 2);
  w.put(r.nat_port_h, 2);
  w.put(std::uint32_t(r.reject_code), 4);
  return b;
}

SWR::FwRule FwRuleFromBytes(const TFwRuleBytes& b) {
  SWR::FwRule r{};
  fwrule_coding::Reader d{b};
  r.proto_mode = SWR::FwMatchMode(d.get(4));
  r.proto = std::uint8_t(d.get(1));
  r.src_mode = SWR::FwMatchMode(d.get(4));
  r.src_addr = d.get(4);
  r.src_nml = d.get(4);
  r.sport_mode = SWR::FwMatchMode(d.get(4));
  r.sport_l = std::uint16_t(d.get(2));
  r.sport_h = std::uint16_t(d.get(2));
  r.dst_mode = SWR::FwMatchMode(d.get(4));
  r.dst_addr = d.get(4);
  r.dst_nml = d.get(4);
  r.dport_mode = SWR::FwMatchMode(d.get(4));
  r.dport_l = std::uint16_t(d.get(2));
  r.dport_h = std::uint16_t(d.get(2));
  r.tcp_syn_mode = SWR::FwMatchMode(d.get(4));
  r.frag_mode = SWR::FwMatchMode(d.get(4));
  r.icmp_mode = SWR::FwMatchMode(d.get(4));
  r.icmp_type = std::uint8_t(d.get(1));
  r.icmp_code = std::uint8_t(d.get(1));
  for (int i = 0; i < 8; ++i) r.state_mode[i] = SWR::FwMatchMode(d.get(4));
  for (int i = 0; i < 8; ++i) r.state[i] = SWR::FwStateCode(d.get(4));
  r.limit = d.get(4);
  r.burst = d.get(4);
  r.action = SWR::FwActionCode(d.get(4));
  r.nat_addr_l = d.get(4);
  r.nat_addr_h = d.get(4);
  r.nat_port_l = std::uint16_t(d.get(2));
  r.nat_port_h = std::uint16_t(d.get(2));
  r.reject_code = SWR::FwRejectCode(d.get(4));
  return r;
}

TIfRuleRecord::TIfRuleRecord() {
  Rule.sport_l = 0;
  Rule.sport_h = 65535;
  Rule.dport_l = 0;
  Rule.dport_h = 65535;
  Rule.src_nml = 32;
  Rule.dst_nml = 32;
  Rule.icmp_type = 255;
  Rule.icmp_code = 255;
  Rule.nat_port_l = 1;
  Rule.nat_port_h = 65535;
}

// Compared field by field through the packed form, so padding of the in-memory record never counts.
bool TIfRuleRecord::IsEqualTo(const TIfRuleRecord& other) const { return FwRuleToBytes(Rule) == FwRuleToBytes(other.Rule); }

void TIfRuleRecord::AssignStatIndex(const TIfRuleList& list) {
  StatIndex = -1;
  const TFwRuleBytes mine = FwRuleToBytes(Rule);
  for (int i = 0; i < list.Count(); ++i)
    if (FwRuleToBytes(list.Rules(i).Rule) == mine) {
      StatIndex = i;
      return;
    }
}

namespace fwrule_text {

QString MaskText(std::int64_t nml) {
  if (nml <= 0) return QStringLiteral("0.0.0.0");
  if (nml > 32) nml = 32;
  return NumIpAddrToString(quint32(0xFFFFFFFFull << (32 - nml)));
}

QString StateName(int s) {
  switch (s) {
    case SWR::FS_NEW: return QStringLiteral("New");
    case SWR::FS_ESTABLISHED: return QStringLiteral("Established");
    case SWR::FS_RELATED: return QStringLiteral("Related");
    case SWR::FS_INVALID: return QStringLiteral("Invalid");
    default: return QString::number(s);
  }
}

}  // namespace fwrule_text

QString TIfRuleRecord::GetTextDescription() const {
  using fwrule_text::MaskText;
  const SWR::FwRule& r = Rule;
  auto word = [](SWR::FwMatchMode m) { return FW_GetMatchCodeText(m); };
  QStringList clauses;
  if (r.proto_mode != SWR::FM_DONT_CARE)
    clauses << QStringLiteral("Prot ") + word(r.proto_mode) + QLatin1Char(' ') + FW_GetProtocolText(r.proto);
  else
    clauses << QStringLiteral("Any Prot");
  if (r.src_mode != SWR::FM_DONT_CARE)
    clauses << word(r.src_mode) + QStringLiteral(" Src IP=") + NumIpAddrToString(r.src_addr) + QLatin1Char(',') +
                   MaskText(r.src_nml);
  if (r.sport_mode != SWR::FM_DONT_CARE)
    clauses << (r.sport_l == r.sport_h ? word(r.sport_mode) + QStringLiteral(" SPort=%1").arg(r.sport_l)
                                       : word(r.sport_mode) + QStringLiteral(" SPort Low=%1,High=%2").arg(r.sport_l).arg(r.sport_h));
  if (r.dst_mode != SWR::FM_DONT_CARE)
    clauses << word(r.dst_mode) + QStringLiteral(" Dst IP=") + NumIpAddrToString(r.dst_addr) + QLatin1Char(',') +
                   MaskText(r.dst_nml);
  if (r.dport_mode != SWR::FM_DONT_CARE)
    clauses << (r.dport_l == r.dport_h ? word(r.dport_mode) + QStringLiteral(" DPort=%1").arg(r.dport_l)
                                       : word(r.dport_mode) + QStringLiteral(" DPort Low =%1,High=%2").arg(r.dport_l).arg(r.dport_h));
  if (r.icmp_mode != SWR::FM_DONT_CARE)
    clauses << word(r.icmp_mode) + QStringLiteral(" ICMP Pkt=") + FW_GetPacketTypeText(r.icmp_type) + QStringLiteral(",Code=") +
                   FW_GetPacketCodeText(r.icmp_code, FW_ICMPType2CodeListKind(r.icmp_type));
  if (r.tcp_syn_mode != SWR::FM_DONT_CARE) clauses << QStringLiteral("%1 SYN Flag").arg(word(r.tcp_syn_mode));
  if (r.frag_mode != SWR::FM_DONT_CARE) clauses << QStringLiteral("%1 Fragmented Pkt").arg(word(r.frag_mode));
  if (r.limit > 0) clauses << QStringLiteral("Rate limit %1 per second").arg(r.limit);
  if (r.burst > 0) clauses << QStringLiteral("Burst %1").arg(r.burst);
  if (r.proto == 1 || r.proto == 6 || r.proto == 17) {
    QStringList states;
    for (int i = 0; i < 8 && r.state_mode[i] == SWR::FM_POSITIVE; ++i) states << fwrule_text::StateName(r.state[i]);
    if (!states.isEmpty()) clauses << QStringLiteral("Session State Matches (%1)").arg(states.join(QStringLiteral(", ")));
  }
  QString action;
  switch (r.action) {
    case SWR::FA_REJECT: action = QStringLiteral("Reject(") + FW_GetRejectCodeText(r.reject_code) + QLatin1Char(')'); break;
    case SWR::FA_MAP:
      action = QStringLiteral("Map(Lower End=%1,Higher End=%2, Low Port=%3,High Port=%4)")
                   .arg(NumIpAddrToString(r.nat_addr_l), NumIpAddrToString(r.nat_addr_h))
                   .arg(r.nat_port_l)
                   .arg(r.nat_port_h);
      break;
    case SWR::FA_MASQUERADE:
      action = QStringLiteral("Masquerade(Low Port=%1,High Port=%2)").arg(r.nat_port_l).arg(r.nat_port_h);
      break;
    default: action = FW_GetActionText(r.action);
  }
  return action + QStringLiteral(" if ") + clauses.join(QStringLiteral(", "));
}

TIfRuleRecord& TIfRuleList::Add(std::unique_ptr<TIfRuleRecord> rule) {
  FRules.push_back(std::move(rule));
  return *FRules.back();
}

void TIfRuleList::Insert(int i, std::unique_ptr<TIfRuleRecord> rule) { FRules.insert(FRules.begin() + i, std::move(rule)); }

void TIfRuleList::Move(int from, int to) {
  auto r = std::move(FRules[std::size_t(from)]);
  FRules.erase(FRules.begin() + from);
  FRules.insert(FRules.begin() + to, std::move(r));
}

bool TIfRuleList::IsEqualTo(const TIfRuleList& other) const {
  if (Count() != other.Count()) return false;
  for (int i = 0; i < Count(); ++i)
    if (!Rules(i).IsEqualTo(other.Rules(i))) return false;
  return true;
}

void TIfRuleList::AssignStatIndexes(const TIfRuleList& other) {
  for (auto& r : FRules) r->AssignStatIndex(other);
}

void TIfRuleList::ClearStatIndexes() {
  for (auto& r : FRules) r->StatIndex = -1;
}

QString TIfRuleStatsRecord::Text() const {
  return QStringLiteral("Statistics (Packets: %1; Bytes: %2)").arg(RuleStats.packets).arg(RuleStats.bytes);
}
