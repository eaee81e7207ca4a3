// The border controller's configuration as the Session Border Controller window edits it: the
// RTP port range rule, networks added in the window, the unordered RTP links between networks,
// the checks before Apply, the default network that Apply keeps last, and the changes that the
// device profiles follow after a commit.
#pragma once

#include "kdb/modules/NetworkConfig.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

struct TDPConfigChange;

// A network added in the window, until it has been saved and loaded again.
class RTP_SBC_Network_New : public KDB_Network::RTP_SBC_Network {
public:
  static constexpr const char* KDBClassName = "RTP_SBC_Network_New";
  explicit RTP_SBC_Network_New(TKDBObject* parent) : RTP_SBC_Network(parent) {}
  const char* ClassName() const override { return KDBClassName; }
};

inline constexpr int kDefaultMaxALGSessions = 240;

// The end of a range of 4 ports per session from `start`, in 16 bits (so it wraps past 65535);
// 0 for a start of 0.
std::uint16_t CalcRTPEndPort(std::uint16_t start, int maxSessions);

// An integer from 1 to 32, else false.
bool ParseNml(const QString& text, int& nml);
inline const char* kNmlRangeMessage = "Network Mask Length value must be within 1-32 range";

// A new network (id = largest id + 1, trusted, everything else 0) appended to the list.
RTP_SBC_Network_New* AddALGNetwork(KDB_Network::RTP_SBC_Config& config);
// Removes the network at `index` and every link that names it.
void DeleteALGNetwork(KDB_Network::RTP_SBC_Config& config, int index);
// Turns port mapping on or off; switching it on with an external RTP start below 1024 sets SIP
// 5060 and the range from 1024.
void SetPortMapping(KDB_Network::RTP_SBC_Network& n, bool on, int maxSessions);

// A link in either direction counts.
bool HasRtpLink(const KDB_Network::RTP_SBC_Config& config, std::uint32_t a, std::uint32_t b);
// Checked: adds {a, b} unless the pair is linked; cleared: removes the links of the pair in both
// directions.
void SetRtpLink(KDB_Network::RTP_SBC_Config& config, std::uint32_t a, std::uint32_t b, bool checked);

// The first failure of the checks before Apply: its message and the network row it names (-1).
struct TALGCheckError {
  QString Message;
  int Network = -1;
};
// Port range from the spins, then each network's address reduced to its network part (in the
// configuration) and checked in list order. `portRangeKosher` answers the conflict check of the
// range for the border controller. A port-mapped network whose external RTP range wraps past
// 65535 is refused.
bool CheckALGConfig(KDB_Network::RTP_SBC_Config& config, int startPort, int endPort,
                    const std::function<bool(int, int, QString&)>& portRangeKosher, TALGCheckError& error);

// A default network (address 0) exists and is last: the first one is swapped with the last, or a
// new one is appended with an RTP link to every network, itself included.
void EnsureDefaultNetworkLast(KDB_Network::RTP_SBC_Config& config);

// The changes of public addresses and external SIP ports of stored, mapped networks.
std::vector<TDPConfigChange> ALGProfileChanges(const KDB_Network::RTP_SBC_Config& stored,
                                               const KDB_Network::RTP_SBC_Config& edited);
