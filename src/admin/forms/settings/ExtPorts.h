// The network services of the system that listen on fixed ports: name, protocol, ports and the
// addresses they are offered on, for the list of ports in use and for the check that a port range
// meant for one service does not collide with another. Every call gathers the data afresh.
#pragma once

#include "IPC_Global.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

enum class TIPProtocol : std::uint8_t { UDP = 0, TCP = 1, TLS = 2 };
QString IPProtocolText(TIPProtocol p);

// The system controller's service numbers.
enum TVelmService : int {
  VELM_SRV_RTP = 0, VELM_SRV_SIP = 1, VELM_SRV_ALG = 2, VELM_SRV_SQL = 3, VELM_SRV_XRPC = 4,
  VELM_SRV_HTTP = 5, VELM_SRV_DHCP = 6, VELM_SRV_TFTP = 7, VELM_SRV_NTP = 8, VELM_SRV_TOTAL = 9
};

// A set of services, one bit each.
class TVelmServiceSet {
public:
  constexpr TVelmServiceSet() = default;
  constexpr TVelmServiceSet(std::initializer_list<TVelmService> s) {
    for (TVelmService v : s) FBits |= std::uint16_t(1u << v);
  }
  constexpr bool Contains(TVelmService v) const { return (FBits >> v) & 1u; }

private:
  std::uint16_t FBits = 0;
};

// A further port of a service on another protocol.
struct TVelmSrvInterfaceData {
  bool Enabled = false;
  TIPProtocol Protocol = TIPProtocol::UDP;
  std::int32_t Port = 0;
};

struct TVelmSrvData {
  QString Name;
  bool Enabled = false;
  TIPProtocol Protocol = TIPProtocol::UDP;
  std::int32_t FirstPort = 0;
  std::int32_t LastPort = 0;
  std::vector<t_ip_address> ListOfIP;
  std::vector<TVelmSrvInterfaceData> ExtraInterfaces;

  void SetPort(TIPProtocol protocol, std::int32_t port);
  void SetRange(TIPProtocol protocol, std::int32_t first, std::int32_t count);
  // "%d", or "%d - %d" for a range.
  QString StrPorts() const;
  // The addresses, dotted, joined by ", ".
  QString StrIPs() const;
  // "port %d used by %s" or "ports %d - %d used by %s".
  QString StrDescription() const;
};

using TAllVelmSrvData = std::array<TVelmSrvData, VELM_SRV_TOTAL>;

// One row of the list of ports in use.
struct TExternalConnection {
  QString Name;
  QString Protocol;
  std::int32_t NumOfIP = 0;
  QString Addresses;
  QString Ports;
};
using TExternalConnections = std::vector<TExternalConnection>;

// Fills all nine records: the addresses from the system, the ports from the configuration mirror
// as loaded. A server error is shown and ends the filling; records not filled stay empty.
void GetVelmConnections(TAllVelmSrvData& data);
// The enabled services in service order, each followed by its enabled extra interfaces.
void GetExternalConnections(TExternalConnections& list);
void ExternalConnectionsOf(const TAllVelmSrvData& data, TExternalConnections& list);
// Same protocol and at least one address in common.
bool ServicesCanConflict(const TVelmSrvData& a, const TVelmSrvData& b);
// Whether first..last may be given to the target service: false, with the colliding service's
// description in `conflict`, when a service outside `ignore` on the same protocol and address
// overlaps the range. Only the primary protocol and range of each service take part.
bool PortRangeIsKosher(std::int32_t first, std::int32_t last, TVelmService target, QString& conflict,
                       TVelmServiceSet ignore);
bool PortRangeIsKosher(const TAllVelmSrvData& data, std::int32_t first, std::int32_t last, TVelmService target,
                       QString& conflict, TVelmServiceSet ignore);
