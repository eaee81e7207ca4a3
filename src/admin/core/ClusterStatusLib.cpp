// The cluster questions and status over VelmUILibA's cluster exports (the emergency cluster
// connection included). Failures reach the program through the library's error callback.
#include "core/ClusterStatus.h"

#include "core/VelmExceptions.h"

#include "IPC_SC_Cluster.h"
#include "uilib/system/SystemExports.h"

#include <cstring>

namespace {

std::uint32_t Ipv4(const t_ip_address& a) { return a.version == 4 ? a.ip4 : 0; }

// A status record constructed and freed with the generated routines.
template <class T, void (*Construct)(T*), void (*Free)(T*)>
struct Status {
  T v;
  Status() { Construct(&v); }
  ~Status() { Free(&v); }
  Status(const Status&) = delete;
  Status& operator=(const Status&) = delete;
};
using MemberStatus = Status<IPC_SC::t_cluster_local_status, IPC_SC::t_cluster_local_status_Construct,
                            IPC_SC::t_cluster_local_status_Free>;
using FullStatus = Status<IPC_SC::t_full_cluster_config_status, IPC_SC::t_full_cluster_config_status_Construct,
                          IPC_SC::t_full_cluster_config_status_Free>;

}  // namespace

int GetClusterNodeCount() {
  FullStatus s;
  CLST_GetClusterStatus(&s.v);
  return int(s.v.NumberOfNodes);
}

// True when this system is configured into a cluster; `role` is then its role.
bool GetMyRoleInCluster(int& role) {
  MemberStatus s;
  CLST_GetMemberStatus(&s.v);
  role = 0;
  if (s.v.config.type == IPC_SC::CLUSTER_TYPE_NO_CLUSTER) return false;
  role = int(s.v.RoleID);
  return true;
}

void CreateEmergencyClusterConnection() { CLST_ConnectionCreate(); }
void DestroyEmergencyClusterConnection() { CLST_ConnectionDestroy(); }

void TClasterStatus::ReadStatus() {
  FullStatus status;
  IPC_SC::t_full_cluster_config_status& s = status.v;
  CLST_GetClusterStatus(&s);
  if (s.NodeInfo.len != s.ClusterNode.len)
    throw EVelmError(QStringLiteral("The cluster status lists %1 nodes but information of %2")
                         .arg(s.ClusterNode.len)
                         .arg(s.NodeInfo.len));
  ClusterID = s.ClusterID;
  ClusterType = int(s.ClusterType);
  ClusterMainIP = Ipv4(s.main_ip);
  ClusterState = int(s.ClusterState);
  RedundancyState = int(s.RedundancyState);
  Nodes.clear();
  for (std::uint32_t i = 0; i < s.ClusterNode.len; ++i) {
    const IPC_SC::t_cluster_node_config& c = s.ClusterNode.val[i];
    const IPC_SC::t_cluster_node_info& n = s.NodeInfo.val[i];
    TClusterNodeStatus node;
    node.PortID_Velm = int(c.PortID_Velm);
    node.RoleID = int(c.RoleID);
    node.MainIP = Ipv4(c.MainIPAddr);
    node.RtpIP = Ipv4(c.RTP_IPAddr);
    node.SN = QString::fromLocal8Bit(c.SN ? QByteArray(c.SN, int(strnlen(c.SN, 256))) : QByteArray());
    node.PortID_CO = int(n.PortID_CO);
    node.MacAddress = QByteArray(reinterpret_cast<const char*>(n.MacAddress.mac), 6);
    node.State = int(n.State);
    node.PercentComplete = n.CurrentPhase_PercentComplete;
    Nodes.append(node);
  }
  Switches = {};
  for (std::uint32_t i = 0; i < 2; ++i) {
    if (i < s.MetallicSwitchIPAddr.len) Switches[i].IP = Ipv4(s.MetallicSwitchIPAddr.val[i]);
    if (i < s.MetallicSwitchMacAddress.len)
      Switches[i].MacAddress = QByteArray(reinterpret_cast<const char*>(s.MetallicSwitchMacAddress.val[i].mac), 6);
    if (i < s.MetallicSwitchStatus.len) Switches[i].State = int(s.MetallicSwitchStatus.val[i]);
  }
}

