// The cluster questions and status over VelmUILibA's cluster exports (the emergency cluster
// connection included). Failures reach the program through the library's error callback.
#include "core/ClusterClasses.h"
#include "core/ClusterStatus.h"

#include "core/VelmExceptions.h"

#include "IPC_SC_Cluster.h"
#include "uilib/system/SystemExports.h"

namespace {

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
  CLST_GetClusterStatus(&status.v);
  FillFromStatusStruct(status.v);
}

