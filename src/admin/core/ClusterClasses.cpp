/*
 * Models a cluster as an ordered node list plus external switches, reads it from the system,
 * validates it and sends it back. An edited configuration is filled by GenerateNodes or
 * ReadConfig, checked by Validate, which throws EClusterConfigError at the first broken rule, and
 * packed into the system's record by CreateCluster. List position, role and port hang together:
 * adding or deleting a node renumbers the ports, and new members go in ahead of a standby at the
 * end. The status class reuses the same filling code and lays live state over the nodes. The
 * remaining functions query the local machine, join it to a cluster and choose the window to show.
 */
#include "core/ClusterClasses.h"

#include "core/DllErrors.h"
#include "core/MessageDlg.h"
#include "core/SystemController.h"
#include "core/VelmConnection.h"
#include "core/WindowRegistry.h"
#include "qtvcl/DialogRunner.h"

#include "uilib/router/SWR_Exports.h"
#include "uilib/system/SystemExports.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>

#include <cstring>
#include <stdexcept>

namespace {

constexpr int kHeron = 1;

// Circuit ports of the external switch per cluster type and node port 0..5.
const char* const kPortDisplay[4][6] = {
    {"", "", "", "", "", ""},
    {"", "1,2,3,4", "5,6,7,8", "", "", "9,10,11,12"},
    {"", "1,2", "3,4", "5,6", "7,8", "9,10"},
    {"", "1,2,3,4", "5,6,7,8", "9,10,11,12", "13,14,15,16", ""},
};

// An empty text means that the type has no such port, and indexes outside the table give the same
// answer. Type 1 has texts for ports 1, 2 and 5 only; GetClusterPortNames leaves the others out.
QString PortText(int type, int port) {
  if (type < 0 || type > 3 || port < 0 || port > 5) return QString();
  return QString::fromLatin1(kPortDisplay[type][port]);
}

// The version field tells whether an address is set: 4 for a set one, 0 in an otherwise zero
// record for an unset one. A set address may therefore still be 0.
t_ip_address V4(std::uint32_t ip, bool set) {
  t_ip_address a;
  std::memset(static_cast<void*>(&a), 0, sizeof a);
  if (set) {
    a.version = 4;
    a.ip4 = ip;
  }
  return a;
}

std::uint32_t Ipv4Of(const t_ip_address& a) { return a.version == 4 ? a.ip4 : 0; }

QByteArray ParseMac(const char* text) {
  // fromHex skips characters that are not hex digits, and two digits make one byte, so "0A-1B"
  // gives the bytes 0x0A and 0x1B. The result is shorter than six bytes when the text is.
  return QByteArray::fromHex(QByteArray(text).replace('-', ""));
}

struct WaitCursor {
  WaitCursor() {
    // The override cursor needs a GUI application. Constructor and destructor make the same test,
    // so each cursor set is matched by one restore.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~WaitCursor() {
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) QGuiApplication::restoreOverrideCursor();
  }
};

// The record of the configuration for CLST_ConfigureCluster; its arrays live with it.
struct ConfigRecord {
  IPC_SC::t_full_cluster_config v;
  std::vector<IPC_SC::t_cluster_node_config> nodes;
  std::vector<QByteArray> serials;
  std::vector<t_ip_address> ips;
  std::vector<t_ethernet_address> macs;
  ConfigRecord() { std::memset(static_cast<void*>(&v), 0, sizeof v); }
};

}  // namespace

// ---- nodes -------------------------------------------------------------------------------------

int TClusterNode::Num() const { return FList ? FList->IndexOf(this) + 1 : 0; }

// out.SN points into `serial`, so the caller must keep `serial` alive and unchanged for as long as
// `out` is used.
void TClusterNode::FillStructure(IPC_SC::t_cluster_node_config& out, QByteArray& serial) const {
  std::memset(static_cast<void*>(&out), 0, sizeof out);
  out.PortID_Velm = static_cast<IPC_SC::VelmClusterNodePort>(PortID_Velm);
  out.RoleID = static_cast<VelmClusterNodeRole>(RoleID);
  out.MainIPAddr = V4(MainIPAddr, MainIPSet);
  out.RTP_IPAddr = V4(RTP_IPAddr, RTPIPSet);
  serial = SN.left(256);
  out.SN = serial.data();
}

void TClusterNode::FillFromStructure(const IPC_SC::t_cluster_node_config& in) {
  PortID_Velm = int(in.PortID_Velm);
  RoleID = int(in.RoleID);
  // An address of any version other than 4 comes in as unset, with the value 0.
  MainIPSet = in.MainIPAddr.version == 4;
  MainIPAddr = Ipv4Of(in.MainIPAddr);
  RTPIPSet = in.RTP_IPAddr.version == 4;
  RTP_IPAddr = Ipv4Of(in.RTP_IPAddr);
  // A serial number the server did not end within the field is cut to the field's 256 bytes.
  SN = in.SN ? QByteArray(in.SN, int(strnlen(in.SN, 256))) : QByteArray();
  FIsNew = false;
}

void TClusterNodeStatus::FillStatusFields(const IPC_SC::t_cluster_node_info& in) {
  PortID_CO = int(in.PortID_CO);
  // The length is given explicitly because the address is raw bytes and may contain zeros, which
  // would end a text early.
  MacAddress = QByteArray(reinterpret_cast<const char*>(in.MacAddress.mac), 6);
  State = int(in.State);
  PercentComplete = in.CurrentPhase_PercentComplete;
}

// ---- the status --------------------------------------------------------------------------------

std::unique_ptr<TClusterNode> TClasterStatus::CreateNode() { return std::make_unique<TClusterNodeStatus>(&Nodes); }

TClusterNodeStatus* TClasterStatus::StatusNode(int i) const {
  // Gives null for a bad index or a node of another class. The cast succeeds for nodes made while
  // filling because the base class calls the virtual CreateNode, which is overridden above to make
  // status nodes.
  return i >= 0 && i < Nodes.Count() ? dynamic_cast<TClusterNodeStatus*>(Nodes.ClusterNodes(i)) : nullptr;
}

void TClasterStatus::FillFromStatusStruct(const IPC_SC::t_full_cluster_config_status& s) {
  // Entry i of the node information is laid over node i below, so the two lists must have equal
  // length.
  if (s.NodeInfo.len != s.ClusterNode.len)
    throw std::logic_error(QStringLiteral("Assertion failure: the cluster status lists %1 nodes but information of %2")
                               .arg(s.ClusterNode.len)
                               .arg(s.NodeInfo.len)
                               .toStdString());
  IPC_SC::t_full_cluster_config c;
  std::memset(static_cast<void*>(&c), 0, sizeof c);
  c.ClusterType = s.ClusterType;
  c.ClusterID = s.ClusterID;
  c.NumberOfNodes = s.NumberOfNodes;
  // The configuration part, its arrays lent (the status keeps them).
  c.ClusterNode.len = s.ClusterNode.len;
  c.ClusterNode.val = s.ClusterNode.val;
  c.main_ip = s.main_ip;
  c.MetallicSwitchIPAddr.len = s.MetallicSwitchIPAddr.len;
  c.MetallicSwitchIPAddr.val = s.MetallicSwitchIPAddr.val;
  c.MetallicSwitchMacAddress.len = s.MetallicSwitchMacAddress.len;
  c.MetallicSwitchMacAddress.val = s.MetallicSwitchMacAddress.val;
  // Has to run before the status fields are filled, because it clears and rebuilds the node list.
  // It copies what it needs, so the lent arrays are not held afterwards, and c must not be freed.
  FillFromConfigStructure(c);
  RedundancyState = int(s.RedundancyState);
  ClusterState = int(s.ClusterState);
  MetallicStates = {};
  // Switches beyond MetSwitchCount are ignored, and those the system does not report keep the 0
  // set above.
  for (std::uint32_t i = 0; i < s.MetallicSwitchStatus.len && i < std::uint32_t(MetSwitchCount); ++i)
    MetallicStates[i] = int(s.MetallicSwitchStatus.val[i]);
  for (std::uint32_t i = 0; i < s.NodeInfo.len; ++i) {
    TClusterNodeStatus* n = StatusNode(int(i));
    if (!n) throw std::logic_error("Assertion failure: a node of the cluster status is not a status node");
    n->FillStatusFields(s.NodeInfo.val[i]);
  }
}

int TClusterNodeList::IndexOf(const TClusterNode* node) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == node) return int(i);
  return -1;
}

TClusterNode* TClusterNodeList::FindRedundancyNode() const {
  for (const auto& n : FItems)
    if (n->PortID_Velm == REDUNDANT_PORT) return n.get();
  return nullptr;
}

// Counts the nodes whose port is not the redundant one. Two such nodes and a standby make the
// 2-node type; a third makes it the 4-node type.
int TClusterNodeList::CurrentClusterType() const {
  int active = 0;
  for (const auto& n : FItems)
    if (n->PortID_Velm != REDUNDANT_PORT) ++active;
  return active > 2 ? IPC_SC::CLUSTER_4NODE_TYPE : IPC_SC::CLUSTER_2NODE_TYPE;
}

// ---- the pool ----------------------------------------------------------------------------------

void TIPPool::Insert(std::uint32_t ip, const QString& name, bool raise) {
  // The first name stored for an address stays. A second one is ignored when `raise` is false;
  // otherwise it is reported, for example as "Node 2 RTP duplicates Node 1 Main IP Address".
  auto it = FItems.find(ip);
  if (it == FItems.end()) {
    FItems.emplace(ip, name);
    return;
  }
  if (!raise) return;
  QString stored = it->second;
  if (stored != QLatin1String("IP Address 1") && stored != QLatin1String("IP Address 2")) stored += QStringLiteral(" IP Address");
  throw EClusterConfigError(QStringLiteral("%1 duplicates %2").arg(name, stored));
}

// ---- the configuration -------------------------------------------------------------------------

TClusterConfig::TClusterConfig() = default;

std::uint32_t TClusterConfig::SubnetMask() const {
  // Lengths 0 and 32 and above are answered apart because a shift by 32 or by a negative count is
  // undefined. A length of 24 gives (1 << 8) - 1 = 255, inverted to 0xFFFFFF00.
  if (n_ml == 0) return 0;
  if (n_ml >= 32) return 0xFFFFFFFFu;
  return ~((1u << (32 - n_ml)) - 1u);
}

std::unique_ptr<TClusterNode> TClusterConfig::CreateNode() { return std::make_unique<TClusterNode>(&Nodes); }

void TClusterConfig::SetExternalIPs(std::uint32_t ip, std::uint32_t ipAlt, std::uint8_t nml, int systemType) {
  FClusterMainIP = ip;
  n_ml = nml;
  // Only the kHeron system type has RTP on the alternative address; for the others it shares the
  // cluster's main address.
  RTPIP = systemType == kHeron ? ipAlt : FClusterMainIP;
}

void TClusterConfig::LoadExternalIPs() {
  IpDefaults d;
  std::memset(static_cast<void*>(&d), 0, sizeof d);
  GetSystemExternalIP(d);
  SetExternalIPs(d.ip, d.ip_alt, d.nml, GetSystemType());
}

void TClusterConfig::GenerateNodes() {
  Nodes.Clear();
  // Comes before the nodes are added, since their addresses are counted up from RTPIP. With RTPIP
  // = R the master gets RTP address R, the standby R+1 as main and R+2 as RTP, and NextFreeIP ends
  // at R+3. The master goes first because AddNode accepts it only into an empty list.
  LoadExternalIPs();
  AddNode(MASTER_NODE_ROLE, true);
  AddNode(STANDBY_NODE_ROLE, true);
}

bool TClusterConfig::CanAddMember() const {
  int active = 0;
  for (int i = 0; i < Nodes.Count(); ++i)
    if (Nodes.ClusterNodes(i)->RoleID != STANDBY_NODE_ROLE) ++active;
  return active < MAX_CLUSTER_MEMBER_COUNT;
}

// Returns null, changing nothing, when the member limit is reached or a standby already exists.
// Otherwise the list owns the node and the returned pointer is valid until the node is deleted.
TClusterNode* TClusterConfig::AddNode(int role, bool autoAddress) {
  // A master joins an empty list only: anything else is a caller's error.
  if (role == MASTER_NODE_ROLE && Nodes.Count() != 0)
    throw std::logic_error("Assertion failure: a master is added to a node list that is not empty");
  if ((role == MASTER_NODE_ROLE || role == ACTIVE_NODE_ROLE) && !CanAddMember()) return nullptr;
  if (role == STANDBY_NODE_ROLE && HasStandby()) return nullptr;
  std::unique_ptr<TClusterNode> owned = CreateNode();
  TClusterNode* node = owned.get();
  // A new member goes in front of a standby at the end. UpdatePortIDs numbers members by position
  // and SetHasStandby deletes the last entry, so both count on the standby staying last.
  const int count = Nodes.Count();
  if (count > 0 && Nodes.ClusterNodes(count - 1)->PortID_Velm == REDUNDANT_PORT)
    Nodes.Insert(count - 1, std::move(owned));
  else
    Nodes.Add(std::move(owned));
  node->RoleID = role;
  node->MainIPSet = node->RTPIPSet = true;
  // A standby is known by its port from the start.
  if (role == STANDBY_NODE_ROLE) node->PortID_Velm = REDUNDANT_PORT;
  if (autoAddress) {
    if (role == MASTER_NODE_ROLE) {
      // The master's main address stays 0 until someone enters it; Validate refuses the
      // configuration before that.
      node->MainIPAddr = 0;
      node->RTP_IPAddr = RTPIP;
      NextFreeIP = RTPIP + 1;
    } else {
      const TClusterNode* master = Nodes.Count() ? Nodes.ClusterNodes(0) : nullptr;
      // The master's RTP address can be changed after creation, so the next free address may have
      // run into it and is moved one further.
      if (master && master != node && NextFreeIP == master->RTP_IPAddr) ++NextFreeIP;
      node->MainIPAddr = NextFreeIP;
      node->RTP_IPAddr = NextFreeIP + 1;
      NextFreeIP += 2;
    }
  }
  UpdateClusterType();
  UpdatePortIDs();
  return node;
}

void TClusterConfig::DeleteNode(int index) {
  Nodes.Delete(index);
  // Later nodes have moved down by one. Deleting index 1 from the ports 1, 2, 3 leaves the former
  // port 3 as port 2.
  UpdateClusterType();
  UpdatePortIDs();
}

bool TClusterConfig::DeleteLastComponent() {
  if (NumberOfComponents() <= 0) return false;
  // The master takes index 0, so the last of n components is at index n, ahead of any standby.
  DeleteNode(NumberOfComponents());
  return true;
}

void TClusterConfig::SetHasStandby(bool value) {
  if (value) {
    // Does nothing when a standby is already there, as AddNode then returns null. The new standby
    // gets no generated addresses.
    AddNode(STANDBY_NODE_ROLE, false);
  } else if (HasStandby()) {
    DeleteNode(Nodes.Count() - 1);
  }
}

int TClusterConfig::NumberOfActiveMembers() const {
  // Without a cluster the machine itself counts as one member, whatever the node list holds.
  if (ClusterType == IPC_SC::CLUSTER_TYPE_NO_CLUSTER) return 1;
  return Nodes.Count() - (HasStandby() ? 1 : 0);
}

int TClusterConfig::QRBCount() const {
  int n = 0;
  for (const TQRB& q : QRBCollection)
    if (q.Enabled()) ++n;
  return n;
}

void TClusterConfig::UpdatePortIDs() {
  for (int i = 0; i < Nodes.Count(); ++i) {
    TClusterNode* n = Nodes.ClusterNodes(i);
    // Num is the position counted from 1, so the first node gets port 1.
    n->PortID_Velm = n->RoleID == STANDBY_NODE_ROLE ? REDUNDANT_PORT : n->Num();
  }
}

void TClusterConfig::FillFromConfigStructure(const IPC_SC::t_full_cluster_config& c) {
  ClusterID = c.ClusterID;
  ClusterType = int(c.ClusterType);
  FClusterMainIP = FOriginalClusterMainIP = Ipv4Of(c.main_ip);
  for (int i = 0; i < MetSwitchCount; ++i) {
    // Each slot is reset first, so a shorter list from the system leaves no switch from an earlier
    // reading. The address and MAC lists have separate lengths and are tested separately.
    QRBCollection[std::size_t(i)] = TQRB{};
    if (std::uint32_t(i) < c.MetallicSwitchIPAddr.len) {
      QRBCollection[std::size_t(i)].IPSet = c.MetallicSwitchIPAddr.val[i].version != 0;
      QRBCollection[std::size_t(i)].IPAddress = Ipv4Of(c.MetallicSwitchIPAddr.val[i]);
    }
    if (std::uint32_t(i) < c.MetallicSwitchMacAddress.len)
      QRBCollection[std::size_t(i)].MACAddress = QByteArray(reinterpret_cast<const char*>(c.MetallicSwitchMacAddress.val[i].mac), 6);
  }
  Nodes.Clear();
  for (std::uint32_t i = 0; i < c.ClusterNode.len; ++i) {
    std::unique_ptr<TClusterNode> n = CreateNode();
    n->FillFromStructure(c.ClusterNode.val[i]);
    Nodes.Add(std::move(n));
  }
}

void TClusterConfig::CheckSubnet(std::uint32_t ip, const QString& name) const {
  // Compares only the network bits: with a length of 24 the last byte may differ. A length of 0
  // gives the mask 0, and every address then passes.
  const std::uint32_t mask = SubnetMask();
  if ((ip & mask) != (FClusterMainIP & mask))
    throw EClusterConfigError(QStringLiteral("%1 must be on the same network as the Cluster Main IP").arg(name));
}

void TClusterConfig::AddIP2Pool(std::uint32_t ip, const QString& name, bool raise) {
  if (raise) CheckSubnet(ip, name);
  pool.Insert(ip, name, raise);
}

void TClusterConfig::InitPool(bool raise) {
  pool.Clear();
  if (FClusterMainIP == 0 && raise) throw EClusterConfigError(QStringLiteral("Invalid Cluster Main IP Address"));
  // Entered before the node addresses, so a clash is reported as the node duplicating the main
  // address and not the other way round.
  pool.Insert(FClusterMainIP, QStringLiteral("Cluster Main"), raise);
  // In this mode RTP addresses are neither pooled nor checked for duplicates, in step with
  // Validate, which does not require them there.
  const bool raven = is_VelmRaven();
  for (int i = 0; i < Nodes.Count(); ++i) {
    const TClusterNode* n = Nodes.ClusterNodes(i);
    AddIP2Pool(n->MainIPAddr, QStringLiteral("Node %1 Main").arg(i + 1), raise);
    if (!raven) AddIP2Pool(n->RTP_IPAddr, QStringLiteral("Node %1 RTP").arg(i + 1), raise);
  }
}

void TClusterConfig::ValidatePermanentAddresses(bool initPool) {
  // With false the caller must have filled the pool already, as Validate does. With true the node
  // addresses are collected without complaint, and only faults of the switches raise an error.
  if (initPool) InitPool(false);
  const int n = QRBCount();
  for (int i = 0; i < n; ++i) {
    const TQRB& q = QRBCollection[std::size_t(i)];
    if (q.IPAddress == 0) throw EClusterConfigError(QStringLiteral("Please specify IP address for QRB-7 switch %1").arg(i + 1));
    // True for an address of zero bytes only, and also for an empty one, where both sides are 0.
    if (q.MACAddress.count('\0') == q.MACAddress.size())
      throw EClusterConfigError(QStringLiteral("Please specify MAC address for QRB-7 switch %1").arg(i + 1));
    AddIP2Pool(q.IPAddress, QStringLiteral("QRB-7 switch %1").arg(i + 1), true);
  }
}

// ---- the edited configuration ------------------------------------------------------------------

void TClusterEditConfig::GenerateNodes() {
  TClusterConfig::GenerateNodes();
  const TClusterNode* master = Nodes.Count() ? Nodes.ClusterNodes(0) : nullptr;
  // Carries on from the addresses the base class gave out. If NextFreeIP is R+3 here, the switches
  // get R+3 and R+4, and R+5 is next. The second switch is given an address but marked as not set.
  if (master && NextFreeIP == master->RTP_IPAddr) ++NextFreeIP;
  QRBCollection[0].IPAddress = NextFreeIP;
  QRBCollection[0].IPSet = true;
  QRBCollection[1].IPAddress = NextFreeIP + 1;
  QRBCollection[1].IPSet = false;
  NextFreeIP += 2;
  QRBCollection[0].MACAddress = QRBCollection[1].MACAddress = ParseMac(QRB_DEFAULT_MAC);
}

void TClusterEditConfig::ReadConfig() {
  IPC_SC::t_full_cluster_config_status s;
  IPC_SC::t_full_cluster_config_status_Construct(&s);
  struct Release {
    IPC_SC::t_full_cluster_config_status* p;
    ~Release() { IPC_SC::t_full_cluster_config_status_Free(p); }
  } release{&s};
  CLST_GetClusterStatus(&s);
  // A second record borrows the arrays of s, so that FillFromConfigStructure can copy the nodes
  // out before the guard frees s on return. Freeing c as well would release the same arrays twice.
  IPC_SC::t_full_cluster_config c;
  std::memset(static_cast<void*>(&c), 0, sizeof c);
  c.ClusterType = s.ClusterType;
  c.ClusterID = s.ClusterID;
  c.NumberOfNodes = s.NumberOfNodes;
  c.ClusterNode = {s.ClusterNode.len, s.ClusterNode.val};
  c.main_ip = s.main_ip;
  c.MetallicSwitchIPAddr = {s.MetallicSwitchIPAddr.len, s.MetallicSwitchIPAddr.val};
  c.MetallicSwitchMacAddress = {s.MetallicSwitchMacAddress.len, s.MetallicSwitchMacAddress.val};
  FillFromConfigStructure(c);
}

void TClusterEditConfig::Validate() {
  if (NumberOfComponents() == 2)
    throw EClusterConfigError(
        QStringLiteral("Configuration with 2 component nodes is not supported. Please add or remove component node."));
  const bool raven = is_VelmRaven();
  for (int i = 0; i < Nodes.Count(); ++i) {
    const TClusterNode* n = Nodes.ClusterNodes(i);
    if (n->MainIPAddr == 0) throw EClusterConfigError(QStringLiteral("Please specify Main IP for %1").arg(n->NodeName()));
    if (!raven && n->RTP_IPAddr == 0)
      throw EClusterConfigError(QStringLiteral("Please specify RTP IP for %1").arg(n->NodeName()));
  }
  // Runs after the tests for missing addresses, so an address of 0 is reported as not specified
  // and not as a duplicate or as lying on the wrong network.
  InitPool(true);
  for (int i = 0; i < Nodes.Count(); ++i)
    for (int j = i + 1; j < Nodes.Count(); ++j)
      if (Nodes.ClusterNodes(i)->PortID_Velm == Nodes.ClusterNodes(j)->PortID_Velm)
        throw EClusterConfigError(QStringLiteral("Nodes %1 and %2 have a duplicate %3").arg(i + 1).arg(j + 1).arg(QStringLiteral("Velm side Ports")));
  // The pool already holds the main and node addresses, so it is not built again and the switches
  // are compared against them. Clusters without redundancy skip the switch checks.
  if (IsRedundantCluster()) ValidatePermanentAddresses(false);
}

bool TClusterEditConfig::CreateCluster() {
  ConfigRecord r;
  r.v.ClusterType = static_cast<IPC_SC::VelmClusterType>(ClusterType);
  r.v.ClusterID = ClusterID;
  r.v.NumberOfNodes = NumberOfActiveMembers();
  // Both vectors get their full size before the loop, because FillStructure writes into their
  // elements and leaves pointers to the serial texts in the node records.
  r.nodes.resize(std::size_t(Nodes.Count()));
  r.serials.resize(std::size_t(Nodes.Count()));
  for (int i = 0; i < Nodes.Count(); ++i) Nodes.ClusterNodes(i)->FillStructure(r.nodes[std::size_t(i)], r.serials[std::size_t(i)]);
  r.v.ClusterNode = {std::uint32_t(r.nodes.size()), r.nodes.empty() ? nullptr : r.nodes.data()};
  r.v.main_ip = V4(FClusterMainIP, true);
  for (int i = 0; i < QRBCount(); ++i) {
    const TQRB& q = QRBCollection[std::size_t(i)];
    r.ips.push_back(V4(q.IPAddress, true));
    t_ethernet_address mac;
    // Zeroed first because fewer than six bytes may be copied; a shorter address is filled up with
    // zeros and a longer one is cut.
    std::memset(mac.mac, 0, 6);
    std::memcpy(mac.mac, q.MACAddress.constData(), std::size_t(qMin<qsizetype>(6, q.MACAddress.size())));
    r.macs.push_back(mac);
  }
  // The data pointers are taken after the last push_back, since a growing vector can move its
  // elements. The record r then keeps the arrays alive until the system call returns.
  r.v.MetallicSwitchIPAddr = {std::uint32_t(r.ips.size()), r.ips.empty() ? nullptr : r.ips.data()};
  r.v.MetallicSwitchMacAddress = {std::uint32_t(r.macs.size()), r.macs.empty() ? nullptr : r.macs.data()};
  return CLST_ConfigureCluster(&r.v);
}

// ---- questions and commands --------------------------------------------------------------------

int GetClusterType() {
  IPC_SC::t_cluster_local_status s;
  IPC_SC::t_cluster_local_status_Construct(&s);
  struct Release {
    IPC_SC::t_cluster_local_status* p;
    ~Release() { IPC_SC::t_cluster_local_status_Free(p); }
  } release{&s};
  CLST_GetMemberStatus(&s);
  return int(s.config.type);
}

bool is_VelmRaven() { return GetSystemType() == VELM_FINCH && GetSystemMode() == VELMM_RAVEN; }

int GetDefaultRoleByPort(int port) {
  if (port == MASTER_PORT) return MASTER_NODE_ROLE;
  if (port == REDUNDANT_PORT) return STANDBY_NODE_ROLE;
  return ACTIVE_NODE_ROLE;
}

namespace {
// JoinCluster and CanJoinCluster both build their request here, so the trial run tests the same
// settings that the real join sends.
IPC_SC::t_cluster_local_config MemberRecord(int clusterId, int port) {
  IPC_SC::t_cluster_local_config c;
  std::memset(static_cast<void*>(&c), 0, sizeof c);
  c.type = IPC_SC::CLUSTER_2NODE_TYPE;
  c.cluster_id = clusterId;
  c.port = port;
  c.role = static_cast<VelmClusterNodeRole>(GetDefaultRoleByPort(port));
  return c;
}
}  // namespace

bool JoinCluster(int clusterId, int port) {
  IPC_SC::t_cluster_local_config c = MemberRecord(clusterId, port);
  return CLST_ConfigureMember(&c);
}

bool CanJoinCluster(int clusterId, int port, int& status) {
  IPC_SC::t_cluster_local_config c = MemberRecord(clusterId, port);
  IPC_SC::t_try_non_master_status r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  bool ok = false;
  {
    // The inner block restores the cursor as soon as the test call ends. The status is then copied
    // out before the record is freed.
    WaitCursor wait;
    ok = CLST_TestConfigureMemberV2(&r, &c);
  }
  status = int(r.config_status);
  IPC_SC::t_try_non_master_status_Free(&r);
  return ok;
}

QList<QPair<QString, int>> GetClusterPortNames(int clusterType, bool activeOnly) {
  QList<QPair<QString, int>> out;
  for (int port = 1; port <= 5; ++port) {
    const QString t = PortText(clusterType, port);
    if (!t.isEmpty()) out.append({t, port});
  }
  // Ports are added in ascending order, so the last entry is the highest one: a type with ports 1,
  // 2 and 5 loses port 5.
  if (activeOnly && (clusterType == IPC_SC::CLUSTER_2NODE_TYPE || clusterType == IPC_SC::CLUSTER_4NODE_TYPE) && !out.isEmpty())
    out.removeLast();
  return out;
}

QString GetClusterPortName(int clusterType, int port) { return PortText(clusterType, port); }

int GetClusterNodePortByName(int clusterType, const QString& text) {
  for (int port = 1; port <= 5; ++port)
    if (PortText(clusterType, port) == text) return port;
  // A text that matches no port falls back to port 1, so the result does not tell whether the name
  // was known.
  return 1;
}

bool Ethernet1IsRouting() {
  SWR::IfInfo info;
  std::memset(static_cast<void*>(&info), 0, sizeof info);
  try {
    SWR_Get_If_Info(&info, "Ethernet 1");
  } catch (const EVelmDllException& e) {
    // A failed query is shown to the user and then counts as routing, which keeps
    // RunClusterCommand from opening the cluster windows. The record is freed on this path as well
    // as on the normal one.
    SWR::IfInfo_Free(&info);
    ShowDLLException(e);
    return true;
  }
  const bool routing = !info.bridging;
  SWR::IfInfo_Free(&info);
  return routing;
}

void RunClusterCommand(QWidget* parent) {
  constexpr std::int32_t kSystemTypeFinch = 9, kModeEE = 4;
  // The first test comes first so that this system type and mode skip the Ethernet query, along
  // with any error it might show.
  if ((GetSystemType() == kSystemTypeFinch && GetSystemMode() == kModeEE) || !Ethernet1IsRouting()) {
    ShowClusterOrWizard(parent);
    return;
  }
  ShowErrorDlg(QStringLiteral("You have to switch the Ethernet interfaces from Routing mode to Bridging mode before you can "
                              "create or join an Velmcluster."));
}

void ShowClusterOrWizard(QWidget* parent) {
  try {
    const bool raven = is_VelmRaven();
    // A member sees the monitor window; any other machine gets the join wizard.
    if (AmIClusterMember()) {
      TWindowRegistry::Invoke(raven ? QStringLiteral("TfrmClusterMonitor2") : QStringLiteral("TfrmClusterMonitor"), parent);
      return;
    }
    QWidget* w = TWindowRegistry::Create(raven ? QStringLiteral("TClusterJoinWizard2") : QStringLiteral("TClusterJoinWizard"), parent);
    if (auto* dlg = qobject_cast<QDialog*>(w)) {
      // The dialog runs modally and is deleted here, so the caller is left with nothing to free. A
      // widget that is not a dialog is deleted without being run, and for a null result that
      // delete does nothing.
      qtvcl::DialogRunner::ExecModal(dlg);
      delete dlg;
    } else {
      delete w;
    }
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

void CLST_FailNodeCloseApp(const void*) {}

bool TClasterStatus::DeleteCluster() const {
  // An all-zero record describes a cluster without nodes or switches, and sending it takes the
  // place of a separate delete command.
  IPC_SC::t_full_cluster_config c;
  std::memset(static_cast<void*>(&c), 0, sizeof c);
  return CLST_ConfigureCluster(&c);
}

bool TClasterStatus::LeaveCluster() const {
  // The same approach with the member record, so only the local membership is given up and not the
  // whole cluster's configuration.
  IPC_SC::t_cluster_local_config c;
  std::memset(static_cast<void*>(&c), 0, sizeof c);
  return CLST_ConfigureMember(&c);
}

int TClasterStatus::ControlledSwitchover(int port) const { return CLST_ControlledSwitchover(port); }
int TClasterStatus::ControlledSwitchback() const { return CLST_ControlledSwitchback(); }
bool TClasterStatus::ShutdownStandby() const { return CLST_ShutdownStandby(); }
