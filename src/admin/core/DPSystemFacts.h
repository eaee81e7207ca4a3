// The facts of the system that the device plug-in servants hand out, as plain values (no plug-in
// boundary and no server records here, so either side's units may include it). The program
// installs its own (DPProgramFacts.cpp reads the configuration modules, the central lists and
// the connection); tests install theirs.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

// The system's facts as plain values; nullopt (or an empty list) where the system has none.
class TDPSystemFacts {
public:
  struct TSip {
    std::int32_t UDP_Port = 5060, UDP_Port2 = 0, TCP_Port = 5060, TLS_Port = 5061;
    std::int32_t RegExpTime = 0, SubsExpTime = 0, MinRegInterval = 0;
    QString ConfigSubdir;
  };
  struct TNode {
    std::int32_t MemberId = 0;
    QString Name;
    QString Address;
  };
  struct TGroup {
    std::int32_t Role = 0;            // 0: no role in a network group of systems
    std::int32_t OwnMemberId = 0;
    std::int32_t DefaultFailoverNodeId = 0;
    QList<TNode> Nodes;               // in the group's order
  };
  struct TLocation {
    std::int64_t ID = 0;
    QString Name;
  };

  virtual ~TDPSystemFacts() = default;
  virtual QList<TLocation> Locations() { return {}; }
  virtual std::optional<TSip> Sip() { return std::nullopt; }
  virtual std::optional<QString> DomainName() { return std::nullopt; }
  virtual std::optional<std::int32_t> FirstRTPPort() { return std::nullopt; }
  virtual std::optional<std::int32_t> RTPPayload() { return std::nullopt; }
  virtual std::optional<QString> VoiceMailExtension() { return std::nullopt; }
  virtual std::optional<QString> PageServerExtension() { return std::nullopt; }
  virtual std::optional<QString> DefaultLocationTimeZone() { return std::nullopt; }
  // The system's default location (its TLocation::ID), the normal location of a new device.
  virtual std::optional<std::int64_t> DefaultLocationID() { return std::nullopt; }
  virtual std::optional<std::int32_t> CallParkRange() { return std::nullopt; }
  virtual bool CanModifyDevices() { return false; }
  // Names in the root "/" of a provisioning area (IO_TFTP or IO_HTTPS); server errors raise.
  virtual QStringList AreaFiles(std::int32_t area) { (void)area; return {}; }
  virtual std::optional<TGroup> Group() { return std::nullopt; }
  virtual std::optional<bool> PhoneCertificateIsDefault() { return std::nullopt; }
  virtual std::int32_t SystemType() { return 0; }
};

// The program's facts (none installed: every request takes the plug-in's default).
void SetDPSystemFacts(std::shared_ptr<TDPSystemFacts> facts);
std::shared_ptr<TDPSystemFacts> DPSystemFacts();

// Where the IP address collection reads the system's addresses from.
class TDPAddressSource {
public:
  virtual ~TDPAddressSource() = default;
  virtual std::int32_t SipUdpPort() = 0;
  // A node of a redundant cluster: the cluster's main address (dotted), else nullopt.
  virtual std::optional<QString> ClusterMainAddress() = 0;
  // The system's real external address (dotted); "0.0.0.0" when the lookups fail.
  virtual QString ExternalAddress() = 0;
  // The addresses of the interfaces with IP routing enabled.
  virtual QStringList RoutedInterfaceAddresses() = 0;
  // Public address and public SIP port of each media-relay network with port mapping.
  virtual QList<QPair<QString, std::int32_t>> MediaRelayAddresses() = 0;
};

// Installs the source (the program installs its own at start-up); the address collection is
// filled from it on its next use.
void SetDPAddressSource(std::shared_ptr<TDPAddressSource> source);
