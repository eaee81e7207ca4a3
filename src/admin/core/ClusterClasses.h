// The cluster being configured: its nodes with their ports and addresses, the external QRB-7
// switches, the address pool that validates them, the status read back, the membership
// questions, and the calls that create, join, leave and drive a cluster on the system controller.
#pragma once

#include "core/VelmExceptions.h"

#include "IPC_SC_Cluster.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>


inline constexpr int MASTER_PORT = 1;
inline constexpr int REDUNDANT_PORT = 5;
inline constexpr int MAX_CLUSTER_MEMBER_COUNT = 4;
inline constexpr int MetSwitchCount = 2;
inline constexpr const char* QRB_DEFAULT_MAC = "02-4F-1D-00-00-00";

// A validation failure of a cluster configuration.
class EClusterConfigError : public EVelmError {
public:
  using EVelmError::EVelmError;
};

class TClusterNodeList;
class QWidget;

// True when this system is configured into a cluster; `role` is then its role (server errors
// pass to the caller).
bool GetMyRoleInCluster(int& role);
// The cluster-control connection over the emergency link of the current connection.
void CreateEmergencyClusterConnection();
void DestroyEmergencyClusterConnection();
// Whether this system is a cluster member / the master; server errors pass to the caller.
bool AmIClusterMember();
bool AmIClusterMaster();
// The same; a library error is shown once and answers false.
bool Am_I_In_Cluster();
bool Am_I_Cluster_Master();
// The node count of the system's full cluster status; server errors pass to the caller.
int GetClusterNodeCount();

// "Primary" (port 1), "Redundant" (port 5, and every other port of a VelmRaven pair),
// "Component %d" otherwise.
QString GetNodeName(int port);
QString ClusterNodeRoleName(int role);
QString ClusterNodeStateName(int state);
QString ClusterRedundancyStateName(int state);

class TClusterNode {
public:
  explicit TClusterNode(TClusterNodeList* list) : FList(list) {}
  virtual ~TClusterNode() = default;

  int PortID_Velm = 1;
  int RoleID = UNKNOWN_NODE_ROLE;
  std::uint32_t MainIPAddr = 0;  // IPv4, host order
  std::uint32_t RTP_IPAddr = 0;
  bool MainIPSet = false;        // address version 4 (else none)
  bool RTPIPSet = false;
  QByteArray SN;                 // at most 256 bytes

  bool IsNew() const { return FIsNew; }
  // Position in the list + 1.
  int Num() const;
  QString NodeName() const { return GetNodeName(PortID_Velm); }
  // The node's record for the system controller (the serial number's text is owned by `serial`).
  void FillStructure(IPC_SC::t_cluster_node_config& out, QByteArray& serial) const;
  void FillFromStructure(const IPC_SC::t_cluster_node_config& in);

private:
  TClusterNodeList* FList;
  bool FIsNew = true;
};

class TClusterNodeStatus : public TClusterNode {
public:
  using TClusterNode::TClusterNode;
  int PortID_CO = 0;
  QByteArray MacAddress;  // 6 bytes
  int State = 0;
  int PercentComplete = 0;
  void FillStatusFields(const IPC_SC::t_cluster_node_info& in);
};

class TClusterNodeList {
public:
  int Count() const { return int(FItems.size()); }
  TClusterNode* ClusterNodes(int i) const { return FItems[std::size_t(i)].get(); }
  void Add(std::unique_ptr<TClusterNode> node) { FItems.push_back(std::move(node)); }
  void Insert(int i, std::unique_ptr<TClusterNode> node) { FItems.insert(FItems.begin() + i, std::move(node)); }
  void Delete(int i) { FItems.erase(FItems.begin() + i); }
  void Clear() { FItems.clear(); }
  int IndexOf(const TClusterNode* node) const;
  TClusterNode* FindRedundancyNode() const;
  bool HasStandby() const { return FindRedundancyNode() != nullptr; }
  // 4-node when the nodes other than the standby number more than 2, else 2-node.
  int CurrentClusterType() const;

private:
  std::vector<std::unique_ptr<TClusterNode>> FItems;
};

// One external switch.
struct TQRB {
  QByteArray MACAddress = QByteArray(6, '\0');
  std::uint32_t IPAddress = 0;
  bool IPSet = false;
  int State = 0;
  bool Enabled() const { return IPSet; }
  void SetEnabled(bool on) { IPSet = on; }
};

// Addresses handed out in a configuration with their names; a duplicate is refused.
class TIPPool {
public:
  // A duplicate is not stored; with `raise` it fails with "%s duplicates %s".
  void Insert(std::uint32_t ip, const QString& name, bool raise);
  void Clear() { FItems.clear(); }
  int Count() const { return int(FItems.size()); }

private:
  std::map<std::uint32_t, QString> FItems;
};

class TClusterConfig {
public:
  TClusterConfig();
  virtual ~TClusterConfig() = default;
  TClusterConfig(const TClusterConfig&) = delete;
  TClusterConfig& operator=(const TClusterConfig&) = delete;

  std::uint32_t RTPIP = 0;
  std::uint8_t n_ml = 0;
  std::uint32_t NextFreeIP = 0;
  TIPPool pool;
  std::array<TQRB, MetSwitchCount> QRBCollection;
  int ClusterID = 0;
  int ClusterType = IPC_SC::CLUSTER_TYPE_NO_CLUSTER;
  TClusterNodeList Nodes;

  std::uint32_t ClusterMainIP() const { return FClusterMainIP; }
  void SetClusterMainIP(std::uint32_t ip) { FClusterMainIP = ip; }
  bool ClusterMainIPChanged() const { return FClusterMainIP != FOriginalClusterMainIP; }
  std::uint32_t SubnetMask() const;

  virtual std::unique_ptr<TClusterNode> CreateNode();
  // Clears the nodes, reads the external addresses, adds a master and a standby.
  virtual void GenerateNodes();
  // The system's external addresses: main IP and mask; RTP base from the alternative address on
  // a VelmHeron, else the main IP (server errors pass to the caller).
  void LoadExternalIPs();
  // The same from given values (type: the connected system's type).
  void SetExternalIPs(std::uint32_t ip, std::uint32_t ipAlt, std::uint8_t nml, int systemType);

  // Adds a node of that role; null when refused (no room, or a second standby). A master is added
  // to an empty list only (std::logic_error otherwise).
  TClusterNode* AddNode(int role, bool autoAddress);
  void DeleteNode(int index);
  bool DeleteLastComponent();
  bool HasStandby() const { return Nodes.HasStandby(); }
  void SetHasStandby(bool value);
  bool CanAddMember() const;
  int NumberOfActiveMembers() const;
  int NumberOfComponents() const { return NumberOfActiveMembers() - 1; }
  int QRBCount() const;
  bool IsRedundantCluster() const { return ClusterType == IPC_SC::CLUSTER_2NODE_TYPE || ClusterType == IPC_SC::CLUSTER_4NODE_TYPE; }
  void UpdateClusterType() { ClusterType = Nodes.CurrentClusterType(); }
  void UpdatePortIDs();

  void FillFromConfigStructure(const IPC_SC::t_full_cluster_config& c);

  // Raise EClusterConfigError at the first problem.
  void InitPool(bool raise);
  void AddIP2Pool(std::uint32_t ip, const QString& name, bool raise);
  void CheckSubnet(std::uint32_t ip, const QString& name) const;
  void ValidatePermanentAddresses(bool initPool);

protected:
  std::uint32_t FOriginalClusterMainIP = 0;
  std::uint32_t FClusterMainIP = 0;
};

// The configuration the join wizard and the configuration frames edit.
class TClusterEditConfig : public TClusterConfig {
public:
  void GenerateNodes() override;
  // Reads the configuration from the system controller.
  void ReadConfig();
  // Raises EClusterConfigError at the first problem.
  void Validate();
  // Sends the configuration; the server's answer.
  bool CreateCluster();
};

// The cluster's status as the monitor shows it: the configuration with status nodes, the overall
// and redundancy states and the external switches' states.
class TClasterStatus : public TClusterConfig {
public:
  std::array<int, MetSwitchCount> MetallicStates{};
  int RedundancyState = 0;
  int ClusterState = 0;

  std::unique_ptr<TClusterNode> CreateNode() override;
  // Reads the status from the system controller; raises the program's library exceptions.
  void ReadStatus();
  // A record whose node and node-information counts differ, or a node that is not a status node,
  // is an assertion (std::logic_error).
  void FillFromStatusStruct(const IPC_SC::t_full_cluster_config_status& s);
  TClusterNodeStatus* StatusNode(int i) const;
  // The external switches to list: those with an address, at most 1 for a 2-node cluster and 2
  // for a 4-node one, none for other types.
  int GetIPsToShowCount() const;

  // Commands on the cluster the connected system belongs to; the server's answers.
  bool DeleteCluster() const;
  bool LeaveCluster() const;
  int ControlledSwitchover(int port) const;
  int ControlledSwitchback() const;
  bool ShutdownStandby() const;
};

// The questions and commands beside the configuration.
int GetClusterType();
bool is_VelmRaven();
int GetDefaultRoleByPort(int port);
bool JoinCluster(int clusterId, int port);
bool CanJoinCluster(int clusterId, int port, int& status);
// Texts of the ports of a cluster type with the port as data; `activeOnly` drops the standby's.
QList<QPair<QString, int>> GetClusterPortNames(int clusterType, bool activeOnly);
QString GetClusterPortName(int clusterType, int port);
int GetClusterNodePortByName(int clusterType, const QString& text);
// The cluster action of the main window: the monitor for a member, else the join wizard (by
// class name from the window registry). Library errors are shown.
void ShowClusterOrWizard(QWidget* parent);
// Whether the interface "Ethernet 1" routes (is not bridging); a library error is shown and
// counts as routing.
bool Ethernet1IsRouting();
// The main window's cluster command: the monitor or the wizard when the first Ethernet interface
// bridges (or on an EE system), else the error that asks for bridging.
void RunClusterCommand(QWidget* parent);
// Called when a test fails a node: nothing to do.
void CLST_FailNodeCloseApp(const void* failNode);
