// Composite settings of the desk phones kept in a profile's settings tree (end points, SIP
// proxies, LAN settings, VLANs) and the gateway phones' firewall filters and static routes.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "plugins/sdk/DevicePluginSDK.h"


// Maximum characters of the plug-ins' short texts.
inline constexpr int kDPNameMax = 31;
inline constexpr int kDPPhoneMax = 31;
inline constexpr int kDPURIMax = 255;
inline constexpr int kDPFileNameMax = 255;
inline constexpr int kDPGreetingMax = 255;
inline constexpr int kDPFormatMax = 16;
inline constexpr int kDPBigKeyMax = 255;
inline constexpr int kDPHexLongMax = 8;

// Enumerations keep the ordinal read from a tree as it is; whoever uses one as an index checks
// its range first (InRange).
enum ProxySourceEnum : std::int32_t { prsExternalAddress = 0, prsSpecifiedAddress = 1, prsDomain = 2 };
enum TFTPServerSource : std::int32_t { tftpssDHCP = 0, tftpssFixed = 1, tftpssVelmIP = 2 };
enum ConnectionType : std::int32_t { ct_StaticIP = 0, ct_DHCP = 1, ct_PPPoE = 2 };
enum TIncomingIMAction : std::int32_t { iimactReceiveAndShow = 0, iimactReject = 1, iimactRejectIfInCradle = 2 };

template <class E>
bool InRange(E value, E low, E high) {
  return static_cast<std::int64_t>(value) >= static_cast<std::int64_t>(low) &&
         static_cast<std::int64_t>(value) <= static_cast<std::int64_t>(high);
}

struct TEndPoint {
  QString URI;  // host name or dotted IPv4 address; empty for none
  std::uint16_t Port = 0;
  bool operator==(const TEndPoint&) const = default;
};

struct TSIPProxy {
  ProxySourceEnum MainProxySource = prsExternalAddress;
  TEndPoint MainProxy;
  bool UseBackupProxy = false;
  TEndPoint BackupProxy;
  bool operator==(const TSIPProxy&) const = default;
};

struct TIPSettings {
  std::uint32_t Gateway = 0;     // IPv4 as a number, most significant byte first in dotted text
  std::uint32_t SubnetMask = 0;
  QString DNS, SecondaryDNS, NTP, Domain;
  TFTPServerSource TFTPSource = tftpssDHCP;
  QString TFTPAddress;
  bool operator==(const TIPSettings&) const = default;
};

struct TDeviceVLAN {
  std::int32_t ID = -1;  // -1: not in use, else 1-4095
  // One mark per Ethernet port: 'T', 'U' or 'E'; 0 for a port left unset.
  char16_t Circuits[4] = {0, 0, 0, 0};
  bool operator==(const TDeviceVLAN&) const = default;
};

inline constexpr int kVLANCount = 8;
inline constexpr int kVLANPorts = 4;

struct TDeviceVLANSetup {
  bool Enabled = false;
  std::int32_t CoS = 0;
  std::int32_t DSCP = 0;
  TDeviceVLAN VLANs[kVLANCount];
  bool operator==(const TDeviceVLANSetup&) const = default;
};

// Entry 0: ID 1, every port untagged; the others not in use, every port excluded.
TDeviceVLAN DefaultVLAN(int index);
// Off, CoS 5, DSCP 0, entries from DefaultVLAN.
void DefaultVLANSetup(TDeviceVLANSetup& setup);

// ---- firewall filters and static routes of the gateway phones ----

class EFireFilterError : public std::runtime_error {
 public:
  explicit EFireFilterError(const QString& m) : std::runtime_error(m.toStdString()), message_(m) {}
  const QString& Message() const { return message_; }

 private:
  QString message_;
};

class EStaticRouteError : public std::runtime_error {
 public:
  explicit EStaticRouteError(const QString& m) : std::runtime_error(m.toStdString()), message_(m) {}
  const QString& Message() const { return message_; }

 private:
  QString message_;
};

inline constexpr int kFilterNameMax = 31;
inline constexpr int kFilterIPRangeMax = 64;
inline constexpr int kFilterPortRangeMax = 15;

class TTarnRMapleFireFilter {
 public:
  bool Enabled = false;
  QString Name;          // at most 31 characters
  std::int32_t Protocol = 0;  // IP protocol number; 6 TCP, 17 UDP
  QString IP_Range;      // "a.b.c.d" or "a.b.c.d/len", optionally led by "!"
  QString Port_Range;    // "", "p" or "p1:p2", optionally led by "!"

  TTarnRMapleFireFilter* Clone(TTarnRMapleFireFilter* target) const;
  bool IgnorePortRange() const { return Protocol != 6 && Protocol != 17; }
  // Raises EFireFilterError; the message keeps one "%s" for the list's name.
  void Validate() const;
};

class TTarnRMapleFireFilterList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TTarnRMapleFireFilter* FireFilter(int i) const { return items_.at(static_cast<std::size_t>(i)).get(); }
  void SetFireFilter(int i, std::unique_ptr<TTarnRMapleFireFilter> f) { items_.at(static_cast<std::size_t>(i)) = std::move(f); }
  TTarnRMapleFireFilter* Add(std::unique_ptr<TTarnRMapleFireFilter> f);
  void Delete(int i) { items_.erase(items_.begin() + i); }
  void Clear() { items_.clear(); }
  TTarnRMapleFireFilterList* Clone(TTarnRMapleFireFilterList* target) const;
  void Validate() const;

 private:
  std::vector<std::unique_ptr<TTarnRMapleFireFilter>> items_;
};

class TTarnRMapleStaticRoute {
 public:
  // 0.0.0.0/24 via 0.0.0.0.
  TTarnRMapleStaticRoute();
  TdpIPAddressRec Route;
  std::int32_t Subnet_NML = 24;
  TdpIPAddressRec Gateway;

  TTarnRMapleStaticRoute* Clone(TTarnRMapleStaticRoute* target) const;
  // Raises EStaticRouteError naming the route by its position.
  void Validate(int indx) const;
};

class TTarnRMapleStaticRouteList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  TTarnRMapleStaticRoute* StaticRoute(int i) const { return items_.at(static_cast<std::size_t>(i)).get(); }
  TTarnRMapleStaticRoute* Add(std::unique_ptr<TTarnRMapleStaticRoute> r);
  void Delete(int i) { items_.erase(items_.begin() + i); }
  void Clear() { items_.clear(); }
  TTarnRMapleStaticRouteList* Clone(TTarnRMapleStaticRouteList* target) const;
  void Validate() const;

 private:
  std::vector<std::unique_ptr<TTarnRMapleStaticRoute>> items_;
};

// IPv4 helpers over the address record (0 for no address).
std::uint32_t IPv4Of(const TdpIPAddressRec& a);
TdpIPAddressRec IPv4Rec(std::uint32_t ip);  // version 4 with the number (0.0.0.0 included)
TdpIPAddressRec NoAddress();

// A filter list's message with the list's name ("LAN", "WAN") filled in.
QString FireFilterMessage(const EFireFilterError& e, const QString& list);
