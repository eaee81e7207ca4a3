/*
 * Edits and checks a border controller configuration without touching a control. Networks and RTP
 * links are two lists tied together by network id, so removing a network must also remove its
 * links. For saving, CheckALGConfig comes first and reduces the addresses,
 * EnsureDefaultNetworkLast then orders the list, and ALGProfileChanges compares the state before
 * the commit with the edited one.
 */
#include "ALGConfig.h"

#include "common/IPDomainUtils.h"
#include "core/DevicePluginCalls.h"

using namespace KDB_Network;

namespace {
// The device profiles' system parameters.
constexpr std::int32_t kAlgVelmcpPMapIP = 5, kAlgVelmcpPMapSIPPort = 6;
}  // namespace

// With 240 sessions a start of 1024 ends at 1024 + 960 - 1 = 1983. A start of 65000 gives 65959,
// which the cast wraps to 423.
std::uint16_t CalcRTPEndPort(std::uint16_t start, int maxSessions) {
  if (start == 0) return 0;
  return std::uint16_t(start + 4 * maxSessions - 1);
}

// On failure nml keeps the value it had.
bool ParseNml(const QString& text, int& nml) {
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  if (!ok || v < 1 || v > 32) return false;
  nml = v;
  return true;
}

namespace {

// Ids 1 and 3 give 4, and an empty list gives 1. Deleting the network with the largest id frees
// that id for the next one added.
std::uint32_t AlgNextNetworkId(const RTP_SBC_Config& c) {
  std::uint32_t id = 0;
  for (int i = 0; i < c.networks->Count(); ++i) id = std::max(id, c.networks->GetItem(i)->id);
  return id + 1;
}

const RTP_SBC_Network* AlgNetworkById(const RTP_SBC_Config& c, std::uint32_t id) {
  for (int i = 0; i < c.networks->Count(); ++i)
    if (c.networks->GetItem(i)->id == id) return c.networks->GetItem(i);
  return nullptr;
}

}  // namespace

RTP_SBC_Network_New* AddALGNetwork(RTP_SBC_Config& config) {
  auto* n = new RTP_SBC_Network_New(&config);
  n->id = AlgNextNetworkId(config);
  n->trusted_network = true;
  // A negative result means the list did not take the object, so it is freed here.
  if (config.networks->Add(n) < 0) {
    delete n;
    return nullptr;
  }
  return n;
}

void DeleteALGNetwork(RTP_SBC_Config& config, int index) {
  if (index < 0 || index >= config.networks->Count()) return;
  // Links name their networks by id, so the id is read before the network goes.
  const std::uint32_t id = config.networks->GetItem(index)->id;
  // Runs backwards so that a deletion does not shift links that are still to be visited.
  for (int i = config.networks_RtpMap->Count() - 1; i >= 0; --i) {
    const RTP_SBC_RtpMappingLink* l = config.networks_RtpMap->GetItem(i);
    if (l->lNetworkID == id || l->rNetworkID == id) config.networks_RtpMap->Delete(i);
  }
  config.networks->Delete(index);
}

// Turning mapping off leaves the ports as they are, so an external start of 1024 or more comes
// back unchanged when it is turned on again.
void SetPortMapping(RTP_SBC_Network& n, bool on, int maxSessions) {
  n.pmap_is_enabled = on;
  if (on && n.pmap_rtp_start_port < 1024) {
    n.pmap_sip_port = 5060;
    n.pmap_rtp_start_port = 1024;
    n.pmap_rtp_stop_port = CalcRTPEndPort(1024, maxSessions);
  }
}

bool HasRtpLink(const RTP_SBC_Config& config, std::uint32_t a, std::uint32_t b) {
  for (int i = 0; i < config.networks_RtpMap->Count(); ++i) {
    const RTP_SBC_RtpMappingLink* l = config.networks_RtpMap->GetItem(i);
    if ((l->lNetworkID == a && l->rNetworkID == b) || (l->lNetworkID == b && l->rNetworkID == a)) return true;
  }
  return false;
}

void SetRtpLink(RTP_SBC_Config& config, std::uint32_t a, std::uint32_t b, bool checked) {
  if (checked) {
    if (HasRtpLink(config, a, b)) return;
    auto* l = new RTP_SBC_RtpMappingLink(&config);
    l->lNetworkID = a;
    l->rNetworkID = b;
    if (config.networks_RtpMap->Add(l) < 0) delete l;
    return;
  }
  for (int i = config.networks_RtpMap->Count() - 1; i >= 0; --i) {
    const RTP_SBC_RtpMappingLink* l = config.networks_RtpMap->GetItem(i);
    if ((l->lNetworkID == a && l->rNetworkID == b) || (l->lNetworkID == b && l->rNetworkID == a))
      config.networks_RtpMap->Delete(i);
  }
}

bool CheckALGConfig(RTP_SBC_Config& config, int startPort, int endPort,
                    const std::function<bool(int, int, QString&)>& portRangeKosher, TALGCheckError& error) {
  error = TALGCheckError();
  // This also catches an end port that wrapped past 65535, such as 423 for a start of 65000.
  if (endPort < startPort) {
    error.Message = QStringLiteral("Starting port can not be higher than ending port.");
    return false;
  }
  if (startPort < 1024) {
    error.Message = QStringLiteral("RTP Port can not be less than 1024");
    return false;
  }
  QString conflict;
  if (portRangeKosher && !portRangeKosher(startPort, endPort, conflict)) {
    error.Message = QStringLiteral("The RTP port range conflicts with %1").arg(conflict);
    return false;
  }
  for (int i = 0; i < config.networks->Count(); ++i) {
    RTP_SBC_Network* n = config.networks->GetItem(i);
    n->networkIPAddress &= NML2SubnetMask(n->nml);
  }
  constexpr std::uint32_t kMulticastStart = 0xE0000000u;  // 224.0.0.0
  for (int i = 0; i < config.networks->Count(); ++i) {
    const RTP_SBC_Network* n = config.networks->GetItem(i);
    if (n->networkIPAddress > kMulticastStart) {
      error.Message = QStringLiteral("Network address can not be greater than %1.").arg(QStringLiteral("224.0.0.0"));
      error.Network = i;
      return false;
    }
    // Comparing with earlier rows only makes the error name the later one of a pair. The same
    // address with another mask length is a different network.
    for (int j = 0; j < i; ++j) {
      const RTP_SBC_Network* e = config.networks->GetItem(j);
      if (e->networkIPAddress == n->networkIPAddress && e->nml == n->nml) {
        error.Message = QStringLiteral("Duplicate network.");
        error.Network = i;
        return false;
      }
    }
    // The external range is computed in 16 bits: a start near the top would wrap to low ports.
    if (n->pmap_is_enabled && n->pmap_rtp_stop_port < n->pmap_rtp_start_port) {
      error.Message = QStringLiteral("The external RTP port range can not end past port 65535.");
      error.Network = i;
      return false;
    }
  }
  return true;
}

namespace {

void AlgSwapNetworks(RTP_SBC_Network& a, RTP_SBC_Network& b) {
  RTP_SBC_Network t(nullptr);
  t.Assign(a);
  a.Assign(b);
  b.Assign(t);
}

}  // namespace

void EnsureDefaultNetworkLast(RTP_SBC_Config& config) {
  const int count = config.networks->Count();
  for (int i = 0; i < count; ++i) {
    if (config.networks->GetItem(i)->networkIPAddress != 0) continue;
    if (i != count - 1) AlgSwapNetworks(*config.networks->GetItem(i), *config.networks->GetItem(count - 1));
    return;
  }
  auto* d = new RTP_SBC_Network_New(&config);
  d->id = AlgNextNetworkId(config);
  if (config.networks->Add(d) < 0) {
    delete d;
    return;
  }
  // The new network is already in the list here, which is how it also gets the link to itself.
  for (int i = 0; i < config.networks->Count(); ++i) {
    auto* l = new RTP_SBC_RtpMappingLink(&config);
    l->lNetworkID = config.networks->GetItem(i)->id;
    l->rNetworkID = d->id;
    if (config.networks_RtpMap->Add(l) < 0) delete l;
  }
}

std::vector<TDPConfigChange> ALGProfileChanges(const RTP_SBC_Config& stored, const RTP_SBC_Config& edited) {
  std::vector<TDPConfigChange> changes;
  for (int i = 0; i < edited.networks->Count(); ++i) {
    const RTP_SBC_Network* n = edited.networks->GetItem(i);
    // An added network can carry the id of a deleted stored one, so it is recognized by its class
    // before any lookup by id.
    if (dynamic_cast<const RTP_SBC_Network_New*>(n) || !n->pmap_is_enabled) continue;
    const RTP_SBC_Network* o = AlgNetworkById(stored, n->id);
    if (!o || !o->pmap_is_enabled) continue;
    if (o->pmap_ip != n->pmap_ip) {
      TDPConfigChange c;
      c.Parameter = kAlgVelmcpPMapIP;
      c.OldValue = NumIpAddrToString(o->pmap_ip);
      c.NewValue = NumIpAddrToString(n->pmap_ip);
      c.Data = n->id;
      changes.push_back(c);
    }
    if (o->pmap_sip_port != n->pmap_sip_port) {
      TDPConfigChange c;
      c.Parameter = kAlgVelmcpPMapSIPPort;
      c.OldValue = QString::number(o->pmap_sip_port);
      c.NewValue = QString::number(n->pmap_sip_port);
      // Data holds the edited public address here, not the network id as above. When both values
      // change, the address entry comes first in the list.
      c.Data = n->pmap_ip;
      changes.push_back(c);
    }
  }
  return changes;
}
