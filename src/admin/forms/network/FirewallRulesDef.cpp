#include "forms/network/FirewallRulesDef.h"

#include "common/IPDomainUtils.h"

#include <QStringList>

#include <algorithm>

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
