// The firewall vocabulary, shared by the firewall windows and the security policy's protocol
// nodes: IP protocol names by number, ICMP types and their codes, reject-code and match-mode names,
// and the defined services the rule editor offers. Constant data only; the text functions over it
// (FW_GetProtocolText and the rest) are in FirewallRulesDef.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

enum TICMPCodeListKind : std::uint8_t { icmpAny = 0, icmpNoCodes, icmpUnreach, icmpRedirect, icmpTimeExceed, icmpParamProb };
enum TPredefinedIPProtocols : std::uint8_t { ipAny = 0, ipTCP, ipUDP, ipTCPorUDP, ipICMP, ip89, ip47 };

inline constexpr int constDefinedServicesCount = 47;
inline constexpr int constAssignedIPProtocolsCount = 135;
inline constexpr int constICMPProtocolIndex = 1;
inline constexpr int constTCPProtocolIndex = 6;
inline constexpr int constUDPProtocolIndex = 17;

struct TICMPTypeRec {
  std::uint8_t TypeID;
  const char* Name;
  TICMPCodeListKind ICMPCodeKind;
};
struct TICMPType2CodeRec {
  std::uint8_t CodeID;
  TICMPCodeListKind ICMPCodeKind;
  const char* Name;
};
struct TFirewallServiceRecord {
  const char* Name;
  TPredefinedIPProtocols Protocol;
  const char* Ports;
  int PortLow;
  int PortHigh;
};

extern const std::array<const char*, constAssignedIPProtocolsCount> constIPProtocolNames;
extern const std::array<TICMPTypeRec, 14> constICMPTypeRecords;
extern const std::array<TICMPType2CodeRec, 24> constICMPType2CodeRecs;
extern const std::array<const char*, 7> constRejectCodeNames;
extern const std::array<const char*, 3> constMatchCodeNames;
extern const std::array<TFirewallServiceRecord, constDefinedServicesCount> constDefinedServices;

