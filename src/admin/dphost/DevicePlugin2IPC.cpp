/*
 * Converts ids, addresses and enumerations between the server's records and the plug-in types,
 * with a separate stateless function for each direction.
 */
#include "dphost/DevicePlugin2IPC.h"

#include <cstring>

std::int64_t DBID_IPC2DP(const DB_ID& id) {
  // dbID passes through uint32 so that a negative value does not spread its sign into the box
  // half: box 1 with dbID -1 gives 0x00000001FFFFFFFF.
  return static_cast<std::int64_t>((std::uint64_t(id.boxID) << 32) | std::uint32_t(id.dbID));
}

DB_ID DBID_DP2IPC(std::int64_t id) {
  DB_ID r;
  r.boxID = static_cast<quint32>(std::uint64_t(id) >> 32);
  r.dbID = static_cast<qint32>(std::uint32_t(id));
  return r;
}

TdpIPAddressRec IPAddress_IPC2DP(const t_ip_address& a) {
  TdpIPAddressRec r;
  std::memcpy(static_cast<void*>(&r), &a, sizeof r);
  return r;
}

t_ip_address IPAddress_DP2IPC(const TdpIPAddressRec& a) {
  t_ip_address r;
  std::memcpy(&r, &a, sizeof r);
  return r;
}

TdpMACAddress MACAddress_IPC2DP(const t_ethernet_address& a) {
  TdpMACAddress r;
  std::memcpy(r.mac, a.mac, 6);
  return r;
}

t_ethernet_address MACAddress_DP2IPC(const TdpMACAddress& a) {
  t_ethernet_address r;
  std::memcpy(r.mac, a.mac, 6);
  return r;
}

std::int32_t ProtocolType_DP2IPC(std::uint8_t p) { return p <= ptDebug ? std::int32_t(p) : -1; }
// The range is tested before narrowing, since 256 would otherwise become 0 and pass for
// ProtocolTypeNonSet.
std::uint8_t ProtocolType_IPC2DP(std::int32_t p) {
  return p >= ProtocolTypeNonSet && p <= DEBUG_PHN ? std::uint8_t(p) : 255;
}
std::int32_t DeviceDisplayType_DP2IPC(std::uint8_t t) { return t <= devdtAlphanum ? std::int32_t(t) : -1; }
std::uint8_t DeviceDisplayType_IPC2DP(std::int32_t t) {
  return t >= ddtNone && t <= ddtAlphanum ? std::uint8_t(t) : 255;
}
