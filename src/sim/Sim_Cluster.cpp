#include "sim/Sim_Cluster.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sim/Sim_Config_Store.h"
#include "sim/Sim_Model.h"
#include "sim/Velmsim.h"
#include "KDB_VelmGroups.h"
#include "sim/Sim_Objects.h"
#include "sim/Sim_Files.h"
#include "sim/Sim_Packages.h"
#include "sim/Sim_Updater.h"
#include "sim/Sim_Slaves.h"
#include "sim/Sim_System_Store.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Free.h"

namespace {

template <class T>
XRPC_Interface* make(XRPC_Server_Context*) {
  return new T;
}

template <class T>
void zero(T& v) {
  std::memset(static_cast<void*>(&v), 0, sizeof v);
}

void copy_text(unsigned char* dst, std::size_t n, const std::string& text) {
  std::memset(dst, 0, n);
  std::memcpy(dst, text.data(), std::min(text.size(), n - 1));
}

std::string ipv4_text(std::uint32_t a) {
  char t[20];
  std::snprintf(t, sizeof t, "%u.%u.%u.%u", a >> 24, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
  return t;
}

bool refused(Sim_System_Store& s) { return s.number("cluster_refuse", 0) != 0; }

// The master of this process whose configured cluster has `id` (another system), or null.
Sim_System_Store* cluster_master(Sim_System_Store& self, std::int32_t id) {
  return sim_other_system_store(&self, [id](Sim_System_Store& other) {
    IPC_SC::t_full_cluster_config c;
    std::memset(static_cast<void*>(&c), 0, sizeof c);
    if (!other.record("cluster_config", IPC_SC::xdr_t_full_cluster_config, &c)) return false;
    const bool match = c.ClusterID == id && c.ClusterType != IPC_SC::CLUSTER_TYPE_NO_CLUSTER;
    XDR_Free(&c, IPC_SC::xdr_t_full_cluster_config);
    return match;
  });
}

// This system's membership (all zero when it belongs to no cluster).
IPC_SC::t_cluster_local_config membership(Sim_System_Store& s) {
  IPC_SC::t_cluster_local_config m;
  zero(m);
  s.record("cluster_member", IPC_SC::xdr_t_cluster_local_config, &m);
  return m;
}

// Another system of this process that is a node (not the master) of cluster `id`, or null.
Sim_System_Store* cluster_node(Sim_System_Store& self, std::int32_t id) {
  return sim_other_system_store(&self, [id](Sim_System_Store& other) {
    const IPC_SC::t_cluster_local_config m = membership(other);
    return m.type != IPC_SC::CLUSTER_TYPE_NO_CLUSTER && m.cluster_id == id && m.port != 1;
  });
}

// The configured cluster of `s` (master), or false.
bool cluster_config(Sim_System_Store& s, IPC_SC::t_full_cluster_config& c) {
  zero(c);
  if (!s.record("cluster_config", IPC_SC::xdr_t_full_cluster_config, &c)) return false;
  if (c.ClusterType != IPC_SC::CLUSTER_TYPE_NO_CLUSTER) return true;
  XDR_Free(&c, IPC_SC::xdr_t_full_cluster_config);
  zero(c);
  return false;
}

class Cluster_Servant : public IPC_SC::ClusterManagement_servant {
 public:
  bool ConfigureCluster(IPC_SC::t_full_cluster_config* c) override {
    Sim_System_Store& self = sim_system_store();
    if (refused(self)) return false;
    // A node's configuration is its cluster's, which the master keeps (when it runs in this
    // process): the node passes it on and stays what it is.
    IPC_SC::t_full_cluster_config mine;
    if (cluster_config(self, mine)) {
      XDR_Free(&mine, IPC_SC::xdr_t_full_cluster_config);
    } else {
      const IPC_SC::t_cluster_local_config m = membership(self);
      if (m.type != IPC_SC::CLUSTER_TYPE_NO_CLUSTER && m.port != 1)
        if (Sim_System_Store* master = cluster_master(self, m.cluster_id)) {
          if (refused(*master)) return false;
          configure_master(*master, c);
          return true;
        }
    }
    configure_master(self, c);
    return true;
  }

 private:
  // `s` is the master of the configuration `c` from now on (a standalone system when `c` has no
  // cluster).
  static void configure_master(Sim_System_Store& s, IPC_SC::t_full_cluster_config* c) {
    // Disbanding makes every node of the cluster a standalone system again.
    IPC_SC::t_full_cluster_config old;
    if (cluster_config(s, old)) {
      if (c->ClusterType == IPC_SC::CLUSTER_TYPE_NO_CLUSTER) {
        IPC_SC::t_cluster_local_config none;
        zero(none);
        while (Sim_System_Store* node = cluster_node(s, old.ClusterID))
          node->set_record("cluster_member", IPC_SC::xdr_t_cluster_local_config, &none);
      }
      XDR_Free(&old, IPC_SC::xdr_t_full_cluster_config);
    }
    s.set_record("cluster_config", IPC_SC::xdr_t_full_cluster_config, c);
    // The system that configures a cluster is its master; an empty configuration ends that.
    IPC_SC::t_cluster_local_config m;
    zero(m);
    if (c->ClusterType != IPC_SC::CLUSTER_TYPE_NO_CLUSTER) {
      m.type = c->ClusterType;
      m.cluster_id = c->ClusterID;
      m.port = 1;
      m.role = MASTER_NODE_ROLE;
      // The master runs the cluster it configures: its own node is up at once, not waiting.
      s.set_number("cluster_node_state_1", IPC_SC::NS_OPERATIONAL);
    }
    s.set_record("cluster_member", IPC_SC::xdr_t_cluster_local_config, &m);
  }

 public:
  bool ConfigureMember(IPC_SC::t_cluster_local_config* c) override {
    Sim_System_Store& s = sim_system_store();
    if (refused(s)) return false;
    // A node leaving a cluster whose master runs in this process is waited for there again.
    const IPC_SC::t_cluster_local_config was = membership(s);
    if (was.type != IPC_SC::CLUSTER_TYPE_NO_CLUSTER && was.port != 1 &&
        (c->type == IPC_SC::CLUSTER_TYPE_NO_CLUSTER || c->cluster_id != was.cluster_id || c->port != was.port))
      if (Sim_System_Store* master = cluster_master(s, was.cluster_id))
        master->set_number("cluster_node_state_" + std::to_string(was.port), IPC_SC::NS_UNKNOWN);
    s.set_record("cluster_member", IPC_SC::xdr_t_cluster_local_config, c);
    // A node joining a cluster whose master runs in this process comes up there.
    if (c->type != IPC_SC::CLUSTER_TYPE_NO_CLUSTER && c->port != 1)
      if (Sim_System_Store* master = cluster_master(s, c->cluster_id))
        master->set_number("cluster_node_state_" + std::to_string(c->port), IPC_SC::NS_OPERATIONAL);
    return true;
  }
  void TestConfigureMemberV2(IPC_SC::t_cluster_local_config* q, IPC_SC::t_try_non_master_status* r) override {
    Sim_System_Store& s = sim_system_store();
    r->config_status = static_cast<IPC_SC::VelmClusterMemberCfgStatus>(
        s.number("cluster_test_status", IPC_SC::CLST_CFG_STATUS_OK));
    // A joining node finds the master of its cluster in this process; without one, the master
    // is not found (unless the test status says otherwise).
    if (q && q->port != 1 && r->config_status == IPC_SC::CLST_CFG_STATUS_OK && !s.text("cluster_test_status")) {
      if (Sim_System_Store* master = cluster_master(s, q->cluster_id)) {
        r->master_addr.set_v4(master->model()->address());
        return;
      }
      r->config_status = IPC_SC::CLST_CFG_MASTER_NOT_FOUND;
    }
    IPC_SC::t_full_cluster_config c;
    zero(c);
    if (s.record("cluster_config", IPC_SC::xdr_t_full_cluster_config, &c)) {
      r->master_addr = c.main_ip;
      XDR_Free(&c, IPC_SC::xdr_t_full_cluster_config);
    } else {
      r->master_addr.set_v4(s.model()->address());
    }
  }
  void GetClusterStatus(IPC_SC::t_full_cluster_config_status* r) override {
    Sim_System_Store& self = sim_system_store();
    // A node answers with the status of its cluster, which the master of that cluster keeps
    // (when it runs in this process); a node whose master is elsewhere knows its cluster's type
    // and number only.
    Sim_System_Store* from = &self;
    IPC_SC::t_full_cluster_config mine;
    if (cluster_config(self, mine)) {
      XDR_Free(&mine, IPC_SC::xdr_t_full_cluster_config);
    } else {
      const IPC_SC::t_cluster_local_config m = membership(self);
      if (m.type != IPC_SC::CLUSTER_TYPE_NO_CLUSTER && m.port != 1) {
        from = cluster_master(self, m.cluster_id);
        if (!from) {
          r->ClusterType = m.type;
          r->ClusterID = m.cluster_id;
          r->ClusterState = static_cast<IPC_SC::VelmClusterNodeState>(self.number("cluster_state", 0));
          return;
        }
      }
    }
    Sim_System_Store& s = *from;
    IPC_SC::t_full_cluster_config c;
    zero(c);
    if (s.record("cluster_config", IPC_SC::xdr_t_full_cluster_config, &c)) {
      // The status carries the configuration first; its arrays move over.
      r->ClusterType = c.ClusterType;
      r->ClusterID = c.ClusterID;
      r->NumberOfNodes = c.NumberOfNodes;
      r->ClusterNode.len = c.ClusterNode.len;
      r->ClusterNode.val = c.ClusterNode.val;
      r->main_ip = c.main_ip;
      r->MetallicSwitchIPAddr.len = c.MetallicSwitchIPAddr.len;
      r->MetallicSwitchIPAddr.val = c.MetallicSwitchIPAddr.val;
      r->MetallicSwitchMacAddress.len = c.MetallicSwitchMacAddress.len;
      r->MetallicSwitchMacAddress.val = c.MetallicSwitchMacAddress.val;
    }
    r->ClusterState = static_cast<IPC_SC::VelmClusterNodeState>(s.number("cluster_state", 0));
    r->RedundancyState = static_cast<IPC_SC::VelmClusterRedundancyState>(s.number("cluster_redundancy", 0));
    // One information row per configured node ("cluster_node_state_<port>", else the cluster's
    // state; "cluster_node_percent_<port>" of its phase done, else 100) and the switches' states ("cluster_qrb_state_<i>", else operational).
    if (r->ClusterNode.len) {
      r->NodeInfo.val = sim_alloc_array<IPC_SC::t_cluster_node_info>(r->ClusterNode.len);
      r->NodeInfo.len = r->ClusterNode.len;
      for (std::uint32_t i = 0; i < r->ClusterNode.len; ++i) {
        IPC_SC::t_cluster_node_info& n = r->NodeInfo.val[i];
        const int port = int(r->ClusterNode.val[i].PortID_Velm);
        n.PortID_CO = r->ClusterNode.val[i].PortID_Velm;
        n.State = static_cast<IPC_SC::VelmClusterNodeState>(
            s.number("cluster_node_state_" + std::to_string(port), s.number("cluster_state", 0)));
        n.ApplicationState = static_cast<IPC_SC::t_app_status>(s.model()->app_status.load());
        n.CurrentPhase_PercentComplete = std::uint32_t(s.number("cluster_node_percent_" + std::to_string(port), 100));
      }
    }
    if (r->MetallicSwitchIPAddr.len) {
      r->MetallicSwitchStatus.val = sim_alloc_array<IPC_SC::VelmClusterMetallicSwitchStatus>(r->MetallicSwitchIPAddr.len);
      r->MetallicSwitchStatus.len = r->MetallicSwitchIPAddr.len;
      for (std::uint32_t i = 0; i < r->MetallicSwitchIPAddr.len; ++i)
        r->MetallicSwitchStatus.val[i] = static_cast<IPC_SC::VelmClusterMetallicSwitchStatus>(
            s.number("cluster_qrb_state_" + std::to_string(i), IPC_SC::QRB_OPERATIONAL));
    }
  }
  void GetMemberStatus(IPC_SC::t_cluster_local_status* r) override {
    Sim_System_Store& s = sim_system_store();
    s.record("cluster_member", IPC_SC::xdr_t_cluster_local_config, &r->config);
    copy_text(r->SerialNumber, sizeof r->SerialNumber, "VELMSIM-" + ipv4_text(s.model()->address()));
    r->RoleID = r->config.role;
    r->State = static_cast<IPC_SC::VelmClusterNodeState>(s.number("cluster_state", 0));
    r->PortID_CO = r->config.port;
  }
  IPC_SC::VelmClusterSwitchoverStatus ControlledSwitchover(IPC_SC::VelmClusterNodePort port) override {
    Sim_System_Store& s = sim_system_store();
    s.set_number("cluster_switchover_port", port);
    return static_cast<IPC_SC::VelmClusterSwitchoverStatus>(s.number("cluster_switchover_status", 0));
  }
  IPC_SC::VelmClusterSwitchoverStatus ControlledSwitchback() override {
    Sim_System_Store& s = sim_system_store();
    s.set_number("cluster_switchbacks", s.number("cluster_switchbacks", 0) + 1);
    return static_cast<IPC_SC::VelmClusterSwitchoverStatus>(s.number("cluster_switchover_status", 0));
  }
  bool ShutdownStandby() override {
    Sim_System_Store& s = sim_system_store();
    if (refused(s)) return false;
    s.set_number("cluster_standby_down", 1);
    return true;
  }
  void GetDuplicateMasterInfo(IPC_SC::t_cluster_dup_master_info* r) override {
    Sim_System_Store& s = sim_system_store();
    if (s.record("cluster_dup_master", IPC_SC::xdr_t_cluster_dup_master_info, r)) return;
    std::string me = ipv4_text(s.model()->address());
    copy_text(r->MasterNodeName, sizeof r->MasterNodeName, "master");
    copy_text(r->MasterDescription, sizeof r->MasterDescription, "Master node " + me);
    copy_text(r->PassiveStandbyNodeName, sizeof r->PassiveStandbyNodeName, "standby");
    copy_text(r->PassiveStandbyDescription, sizeof r->PassiveStandbyDescription, "Standby node " + me);
  }
  bool AcceptCurrentMaster(IPC_SC::VelmClusterAcceptMasterCmd cmd) override {
    Sim_System_Store& s = sim_system_store();
    if (refused(s)) return false;
    s.set_number("cluster_accept_master", cmd);
    return true;
  }
  bool ConfigMetallicSwitches(IPC_SC::t_cluster_qrb_config* c) override {
    Sim_System_Store& s = sim_system_store();
    if (refused(s)) return false;
    s.set_record("cluster_qrb", IPC_SC::xdr_t_cluster_qrb_config, c);
    return true;
  }
  void release() override { delete this; }
};

// Orders name the members' download accounts: their passwords are not kept in the state file.
template <class A>
void forget_passwords(A& items) {
  for (std::uint32_t i = 0; i < items.len; ++i) {
    XRPC_Free(items.val[i].password);
    items.val[i].password = nullptr;
  }
}

// The group as this system's configuration module holds it: its own data and the group's
// members. A role or status set by a test ("group_role", "group_status") stands in its place.
struct Group_Config {
  X_VelmGroups_TVelmGroupLocalData local;
  X_VelmGroups_TVelmGroup group;
  bool read = false;
  explicit Group_Config(Sim_Config_Store* c = sim_current_config()) {
    zero(local);
    zero(group);
    if (c) {
      c->read(VelmGroups_config_module, inst_VelmGroups_local, &local, xdr_X_VelmGroups_TVelmGroupLocalData);
      c->read(VelmGroups_config_module, inst_VelmGroups_group, &group, xdr_X_VelmGroups_TVelmGroup);
      read = true;
    }
  }
  ~Group_Config() {
    XDR_Free(&local, xdr_X_VelmGroups_TVelmGroupLocalData);
    XDR_Free(&group, xdr_X_VelmGroups_TVelmGroup);
  }
  Group_Config(const Group_Config&) = delete;
  Group_Config& operator=(const Group_Config&) = delete;
  std::int32_t role() const { return std::int32_t(local.val_.my_role.val_); }
  std::int32_t my_id() const { return local.val_.my_id.val_; }
  std::string name() const { return group.val_.name.val_ ? group.val_.name.val_ : ""; }
  std::string password() const { return group.val_.password.val_ ? group.val_.password.val_ : ""; }
  const VelmGroups_TVelmGroupMember* member_at(const std::string& address) const {
    const auto& m = group.val_.members.dynamic_array;
    for (std::uint32_t i = 0; i < m.len; ++i)
      if (m.val[i].val_.address.val_ && address == m.val[i].val_.address.val_) return &m.val[i].val_;
    return nullptr;
  }
  const VelmGroups_TVelmGroupMember* me() const {
    const auto& m = group.val_.members.dynamic_array;
    for (std::uint32_t i = 0; i < m.len; ++i)
      if (m.val[i].val_.member_id.val_ == my_id()) return &m.val[i].val_;
    return nullptr;
  }
};

std::string sim_ipv4_text(std::uint32_t a) { return ipv4_text(a); }

std::int32_t role(Sim_System_Store& s) {
  if (s.text("group_role")) return std::int32_t(s.number("group_role", VELM_GRP_NOT_MEMBER));
  Group_Config g;
  return g.read ? g.role() : VELM_GRP_NOT_MEMBER;
}

// Flags every value of a record as sent, so that storing it replaces what the table holds.
void mark_member(X_VelmGroups_TVelmGroupMember& x) {
  x.NewState = sau_Changed;
  VelmGroups_TVelmGroupMember& m = x.val_;
  for (StateAfterUpdate* f : {&m.member_id.NewState, &m.rank.NewState, &m.name.NewState, &m.address.NewState,
                              &m.port.NewState, &m.disconnect_timeout.NewState, &m.failover.NewState,
                              &m.failover_address.NewState, &m.failover_port.NewState, &m.switchback_delay.NewState,
                              &m.suppress_switchback_after.NewState, &m.suppress_switchback_before.NewState,
                              &m.failover_switch_timeout.NewState})
    *f = sau_Changed;
}

void mark_group(X_VelmGroups_TVelmGroup& g) {
  g.NewState = sau_Changed;
  g.val_.name.NewState = g.val_.password.NewState = g.val_.last_assigned_id.NewState = sau_Changed;
  g.val_.members.NewState = sau_Changed;
  for (std::uint32_t i = 0; i < g.val_.members.dynamic_array.len; ++i) mark_member(g.val_.members.dynamic_array.val[i]);
}

// Stores the group (and this system's own data when given) as an update of the configuration
// module: the change reaches every administration program as the module's notification.
void store_group(Group_Config& g, bool withLocal, Sim_Config_Store* store = sim_current_config()) {
  if (!store) return;
  mark_group(g.group);
  std::vector<VelmGroups_Update_Arg> args(withLocal ? 2 : 1);
  std::memset(static_cast<void*>(args.data()), 0, sizeof(VelmGroups_Update_Arg) * args.size());
  args[0].varID = inst_VelmGroups_group;
  args[0].group_val = g.group;
  zero(g.group);
  std::vector<Sim_Config_Store::Change> changes{
      {inst_VelmGroups_group, &xtd_X_VelmGroups_TVelmGroup, xdr_X_VelmGroups_TVelmGroup, &args[0].group_val}};
  if (withLocal) {
    X_VelmGroups_TVelmGroupLocalData& l = g.local;
    l.NewState = l.val_.my_role.NewState = l.val_.my_id.NewState = sau_Changed;
    args[1].varID = inst_VelmGroups_local;
    args[1].local_val = l;
    zero(g.local);
    changes.push_back(
        {inst_VelmGroups_local, &xtd_X_VelmGroups_TVelmGroupLocalData, xdr_X_VelmGroups_TVelmGroupLocalData, &args[1].local_val});
  }
  VelmGroups_Update_ArgList list;
  zero(list);
  list.list.len = std::uint32_t(args.size());
  list.list.val = args.data();
  const std::string encoded = sim_xdr_encode(xdr_VelmGroups_Update_ArgList, &list);
  try {
    store->apply(VelmGroups_config_module, changes, "", encoded);
  } catch (...) {
    // A refused update leaves the group as it was.
  }
  XDR_Free(&args[0].group_val, xdr_X_VelmGroups_TVelmGroup);
  if (withLocal) XDR_Free(&args[1].local_val, xdr_X_VelmGroups_TVelmGroupLocalData);
}

// Takes member `id` out of the configured group; false when it is not there.
bool remove_member(std::uint32_t id) {
  Group_Config g;
  if (!g.read) return false;
  auto& members = g.group.val_.members.dynamic_array;
  std::uint32_t out = 0;
  bool found = false;
  for (std::uint32_t i = 0; i < members.len; ++i) {
    if (std::uint32_t(members.val[i].val_.member_id.val_) == id) {
      XDR_Free(&members.val[i], xdr_X_VelmGroups_TVelmGroupMember);
      found = true;
      continue;
    }
    members.val[out++] = members.val[i];
  }
  if (!found) return false;
  members.len = out;
  for (std::uint32_t i = 0; i < out; ++i) members.val[i].val_.rank.val_ = std::int32_t(i + 1);
  store_group(g, false);
  return true;
}

// This system leaves the group: it is no member. The group record stays as it was, so that a new
// attempt starts from the last one (its master's address, this system's place in it).
void leave_group() {
  Group_Config g;
  if (!g.read) return;
  g.local.val_.my_role.val_ = VelmGroups_TVelmGroupRole(0);
  store_group(g, true);
}

// Whether a system answers on the tunnel port of `address` (a short connect). Simulated systems
// live on loopback: an address elsewhere has none.
bool reachable(std::uint32_t address) {
  if ((address >> 24) != 127) return false;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(7505);
  a.sin_addr.s_addr = htonl(address);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  if (!ok && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, 300) == 1) {
      int err = 0;
      socklen_t len = sizeof err;
      ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
    }
  }
  ::close(fd);
  return ok;
}

// A slave's join as the master's group server sees it: the master of this process at `address`
// checks the group name, password and (for a member entered at the slave's address) location
// name the slave stored; an accepted slave becomes a member of the
// master's group (once). Answers the slave's connection status towards the master.
TVelmN_ConnectionStatus join_master(const Group_Config& slave, std::uint32_t address, const std::string& slaveAddress) {
  Sim_Config_Store* peer = sim_config_at(address);
  if (!peer) return VELMN_NO_CONNECTION;
  Group_Config master(peer);
  if (!master.read || master.role() != VELM_GRP_MASTER) return VELMN_NO_CONNECTION;
  if (master.name() != slave.name()) return VELMN_AUTH_FAILURE_GROUP;
  if (master.password() != slave.password()) return VELMN_AUTH_FAILURE_PASSWORD;
  // A member the master's administrator entered for this address must carry the slave's name.
  if (const VelmGroups_TVelmGroupMember* entered = master.member_at(slaveAddress)) {
    const VelmGroups_TVelmGroupMember* me = slave.me();
    const std::string mine = me && me->name.val_ ? me->name.val_ : "";
    if (mine != (entered->name.val_ ? entered->name.val_ : "")) return VELMN_AUTH_FAILURE_NAME;
  }
  if (!master.member_at(slaveAddress)) {
    auto& m = master.group.val_.members.dynamic_array;
    const std::uint32_t n = m.len + 1;
    auto* grown = sim_alloc_array<X_VelmGroups_TVelmGroupMember>(n);
    for (std::uint32_t i = 0; i < m.len; ++i) grown[i] = m.val[i];
    XRPC_Free(m.val);
    m.val = grown;
    m.len = n;
    X_VelmGroups_TVelmGroupMember& added = grown[n - 1];
    zero(added);
    std::int32_t id = std::max<std::int32_t>(master.group.val_.last_assigned_id.val_, std::int32_t(n - 1)) + 1;
    master.group.val_.last_assigned_id.val_ = id;
    const VelmGroups_TVelmGroupMember* me = slave.me();
    added.val_.member_id.val_ = id;
    added.val_.rank.val_ = std::int32_t(n);
    added.val_.name.val_ = XRPC_Strdup(me && me->name.val_ ? me->name.val_ : "");
    added.val_.address.val_ = XRPC_Strdup(slaveAddress.c_str());
    added.val_.failover_address.val_ = XRPC_Strdup("");
    added.val_.port.val_ = 7500;
    added.val_.disconnect_timeout.val_ = 10;
    store_group(master, false, peer);
  }
  return VELMN_CONNECTION_OK;
}

// A master's view of a slave: connected when that system of this process is a slave of the
// same group, else when a system answers at its address.
bool slave_connected(const Group_Config& master, std::uint32_t address) {
  if (Sim_Config_Store* peer = sim_config_at(address)) {
    Group_Config slave(peer);
    return slave.read && slave.role() == VELM_GRP_SLAVE && slave.name() == master.name() &&
           slave.password() == master.password();
  }
  return reachable(address);
}

// One status row per configured member: this system is connected and synchronised; another
// member is when its system answers at its address; its model is known only for this system
// unless a test sets "group_member_type_<id>".
void status_from_config(Sim_System_Store& s, TVelmGroupStatus* r) {
  Group_Config g;
  r->my_role = static_cast<TVelm_GroupRole>(role(s));  // a test's role stands in the stored one's place
  r->my_id = g.my_id();
  const auto& members = g.group.val_.members.dynamic_array;
  // A system in no group has no group server to answer for members.
  if (members.len == 0 || g.role() == VELM_GRP_NOT_MEMBER) return;
  r->member_status.val = sim_alloc_array<TVelmGroupMemberStatus>(members.len);
  r->member_status.len = members.len;
  for (std::uint32_t i = 0; i < members.len; ++i) {
    const VelmGroups_TVelmGroupMember& m = members.val[i].val_;
    TVelmGroupMemberStatus& row = r->member_status.val[i];
    row.member_id = std::uint32_t(m.member_id.val_);
    row.name = XRPC_Strdup(m.name.val_ ? m.name.val_ : "");
    std::uint32_t addr = 0;
    const bool dotted = m.address.val_ && sim_parse_ipv4(m.address.val_, addr);
    if (dotted) row.addr.set_v4(addr);
    row.disconnect_timeout = m.disconnect_timeout.val_ * 1000;
    const bool me = m.member_id.val_ == g.my_id();
    TVelmN_ConnectionStatus conn = VELMN_NO_CONNECTION;
    if (me)
      conn = VELMN_CONNECTION_OK;
    else if (dotted && g.role() == VELM_GRP_SLAVE && i == 0)
      conn = join_master(g, addr, sim_ipv4_text(s.model()->address()));
    else if (dotted && g.role() == VELM_GRP_MASTER)
      conn = slave_connected(g, addr) ? VELMN_CONNECTION_OK : VELMN_NO_CONNECTION;
    else if (dotted && reachable(addr))
      conn = VELMN_CONNECTION_OK;
    const bool up = conn == VELMN_CONNECTION_OK;
    row.conn_status = conn;
    row.synch_status = up ? VELMGRP_SYNCH_OK : VELMGRP_NO_SYNCH;
    row.sys_type = static_cast<t_system_type>(
        me ? s.model()->system_type.load()
           : s.number("group_member_type_" + std::to_string(m.member_id.val_), -1));
    row.clock = std::uint32_t(std::time(nullptr));
  }
}

class Group_Servant : public IPC_VelmGroups::VelmGroup_servant {
 public:
  TVelm_GroupRole GetRole() override { return static_cast<TVelm_GroupRole>(role(sim_system_store())); }
  void GetStatus(TVelmGroupStatus* r) override {
    Sim_System_Store& s = sim_system_store();
    if (s.record("group_status", xdr_TVelmGroupStatus, r)) {
      r->my_role = static_cast<TVelm_GroupRole>(role(s));
      return;
    }
    status_from_config(s, r);
  }
  void RemoveMember(xrpc_uint32_t id) override { drop(id, "group_removed"); }
  // A quick resynchronisation: the member stays in the group.
  void Kick_Group_Member(xrpc_uint32_t id) override { sim_system_store().set_number("group_kicked", id); }
  void LeaveGroup() override {
    Sim_System_Store& s = sim_system_store();
    if (s.text("group_role")) s.set_number("group_role", VELM_GRP_NOT_MEMBER);
    s.erase("group_status");
    leave_group();
  }
  void Update_Order_Request(IPC_VelmGroups::t_fwupdate_order* order,
                            IPC_VelmGroups::t_fwupdate_order_rsp* r) override {
    Sim_System_Store& s = sim_system_store();
    // The password of an FTP location stays in memory for the fetch that Update_Start begins.
    if (Sim_Updater* u = sim_current_updater())
      for (std::uint32_t i = 0; i < order->systems.len; ++i) {
        const auto& sys = order->systems.val[i];
        if (sys.protocol && std::strcmp(sys.protocol, "ftp") == 0)
          u->remember_ftp_password(std::int32_t(sys.type), sys.password ? sys.password : "");
      }
    forget_passwords(order->systems);
    s.set_record("group_update_order", IPC_VelmGroups::xdr_t_fwupdate_order, order);
    // The answer names the systems of the order with only the components whose version
    // differs from the one installed here.
    IPC_VelmGroups::t_fwupdate_order copy;
    zero(copy);
    s.record("group_update_order", IPC_VelmGroups::xdr_t_fwupdate_order, &copy);
    for (std::uint32_t i = 0; i < copy.systems.len; ++i) {
      auto& files = copy.systems.val[i].files;
      std::uint32_t kept = 0;
      for (std::uint32_t f = 0; f < files.len; ++f) {
        auto installed = s.package(files.val[f].type);
        const char* ver = files.val[f].ver ? files.val[f].ver : "";
        if (installed && installed->version == ver) {
          XDR_Free(&files.val[f], xdr_t_rpm_descr);
          continue;
        }
        files.val[kept++] = files.val[f];
      }
      files.len = kept;
      if (kept == 0) {  // an empty array owns no block
        XRPC_Free(files.val);
        files.val = nullptr;
      }
    }
    r->systems.len = copy.systems.len;
    r->systems.val = copy.systems.val;
    copy.systems.len = 0;
    copy.systems.val = nullptr;
    XDR_Free(&copy, IPC_VelmGroups::xdr_t_fwupdate_order);
  }
  void Update_Start() override {
    bump("group_update_starts");
    Sim_System_Store& s = sim_system_store();
    IPC_VelmGroups::t_fwupdate_order order;
    zero(order);
    if (!s.record("group_update_order", IPC_VelmGroups::xdr_t_fwupdate_order, &order)) {
      sim_fwupdate_start(false, true, 0);  // without an order this system alone
      return;
    }
    if (!fetch_components(s, order)) start_run(false, order.boxs.val, order.boxs.len);
    XDR_Free(&order, IPC_VelmGroups::xdr_t_fwupdate_order);
  }
  void Rollback_Start(IPC_VelmGroups::t_rollback_order* o) override {
    sim_system_store().set_record("group_rollback", IPC_VelmGroups::xdr_t_rollback_order, o);
    start_run(true, o->boxs.val, o->boxs.len);
  }
  void Resync_Group_Member(xrpc_uint32_t id) override { sim_system_store().set_number("group_resynced", id); }
  bool Start_Download(IPC_VelmGroups::t_download_order* o) override {
    Sim_System_Store& s = sim_system_store();
    if (s.number("group_download_refuse", 0) != 0) return false;
    // Every system of the order fetches its package files from the FTP server: this one into
    // the area the program reads them from, a member into a folder of its own.
    Sim_Updater* u = sim_current_updater();
    Sim_Files* files = sim_current_files();
    if (!u || !files) return false;
    Group_Config g;
    const std::int32_t me = g.read ? g.my_id() : 0;
    std::vector<Sim_Updater::Fetch_Item> items;
    for (std::uint32_t i = 0; i < o->boxs_order.len; ++i) {
      const auto& b = o->boxs_order.val[i];
      const bool mine = b.box.box_uid == 0 || b.box.box_uid == me;
      for (std::uint32_t f = 0; f < b.files.len; ++f) {
        const char* local = b.files.val[f].local_file;
        std::string url;
        if (!local || !sim_plain_file_name(local) || !ftp_url(b.host, b.port, "", b.files.val[f].remote_file, url))
          return false;
        const std::string dest = mine ? files->area_folder(Sim_Files::kFileManager, IO_UI) + "/" + local
                                      : s.package_dir() + "/member-" + std::to_string(b.box.box_uid) + "/" + local;
        bool dup = false;
        for (const auto& x : items) dup = dup || x.dest == dest;
        if (!dup)
          items.push_back(Sim_Updater::Fetch_Item{b.box.box_uid, url, b.username ? b.username : "",
                                                  b.password ? b.password : "", dest});
      }
    }
    forget_passwords(o->boxs_order);
    s.set_record("group_download_order", IPC_VelmGroups::xdr_t_download_order, o);
    if (items.empty()) {  // nothing to fetch: the download stays at its start
      IPC_VelmGroups::t_download_progress p;
      zero(p);
      p.state = IPC_VelmGroups::DS_STARTING;
      s.set_record("group_download_progress", IPC_VelmGroups::xdr_t_download_progress, &p);
      return true;
    }
    u->start_fetch(&s, std::move(items), {});
    return true;
  }
  void Get_Download_Progress(IPC_VelmGroups::t_download_progress* r) override {
    sim_system_store().record("group_download_progress", IPC_VelmGroups::xdr_t_download_progress, r);
  }
  void release() override { delete this; }

 private:
  // An FTP order: this system fetches the components it needs, each member its own; the run
  // starts when all have arrived. False for an order without an FTP location.
  static bool fetch_components(Sim_System_Store& s, const IPC_VelmGroups::t_fwupdate_order& order) {
    Sim_Updater* u = sim_current_updater();
    if (!u) return false;
    const std::int32_t mine = s.model()->system_type.load();
    Group_Config g;
    const std::int32_t me = g.read ? g.my_id() : 0;
    bool ftp = false, local = false;
    std::vector<Sim_Updater::Fetch_Item> items;
    const std::vector<std::string> needed = sim_fwupdate_needed_files(s);
    for (std::uint32_t i = 0; i < order.systems.len; ++i) {
      const auto& sys = order.systems.val[i];
      if (!sys.protocol || std::strcmp(sys.protocol, "ftp") != 0) continue;
      ftp = true;
      const std::string password = u->ftp_password(std::int32_t(sys.type));
      for (std::uint32_t k = 0; k < order.boxs.len; ++k) {
        const std::int32_t box = order.boxs.val[k].box_uid;
        const bool isMe = box == 0 || box == me;
        if (isMe) local = true;
        if (isMe && std::int32_t(sys.type) != mine) continue;
        for (std::uint32_t f = 0; f < sys.files.len; ++f) {
          const char* name = sys.files.val[f].filename;
          std::string url;
          if (!name || !sim_plain_file_name(name) || !ftp_url(sys.host, sys.port, sys.path, name, url)) {
            sim_fwupdate_failed(s, "Invalid file location in the update order");
            return true;
          }
          if (isMe && std::find(needed.begin(), needed.end(), name) == needed.end()) continue;
          items.push_back(Sim_Updater::Fetch_Item{
              box, url, sys.username ? sys.username : "", password,
              isMe ? s.package_dir() + "/" + name : s.package_dir() + "/member-" + std::to_string(box) + "/" + name});
        }
      }
    }
    if (!ftp) return false;
    sim_fwupdate_downloading(s);
    Sim_System_Store* store = &s;
    u->start_fetch(store, std::move(items), [store, local](bool ok) {
      if (ok) sim_fwupdate_start(*store, false, local, 0);
      else sim_fwupdate_failed(*store, "The update files could not be fetched");
    });
    return true;
  }
  // ftp://host:port/ with the folder and the file; false for a host or path that could change
  // what is fetched (no "..", no blanks, query or fragment marks).
  static bool ftp_url(const char* host, std::int32_t port, const char* folder, const char* file, std::string& out) {
    const std::string h = host ? host : "";
    if (h.empty()) return false;
    for (char c : h)
      if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) return false;
    std::string path = std::string(folder ? folder : "") + (file ? file : "");
    if (path.empty() || path.back() == '/') return false;
    if (path.front() != '/') path.insert(path.begin(), '/');
    for (char c : path)
      if (static_cast<unsigned char>(c) <= 32 || c == '?' || c == '#' || c == '%' || c == '\\') return false;
    if (("/" + path + "/").find("/../") != std::string::npos) return false;
    out = "ftp://" + h + ":" + std::to_string(port > 0 ? port : 21) + path;
    return true;
  }
  // Box 0 and this system's member id stand for this system; the others are forwarded to.
  static void start_run(bool rollback, const IPC_VelmGroups::t_fwupdate_box_info* boxes, std::uint32_t n) {
    Group_Config g;
    const std::int32_t me = g.read ? g.my_id() : 0;
    bool local = false;
    int others = 0;
    std::vector<std::uint32_t> addresses;
    const auto& members = g.group.val_.members.dynamic_array;
    for (std::uint32_t i = 0; i < n; ++i) {
      if (boxes[i].box_uid == 0 || (me != 0 && boxes[i].box_uid == me)) {
        local = true;
        continue;
      }
      ++others;
      for (std::uint32_t k = 0; k < members.len; ++k) {
        in_addr a{};
        const char* text = members.val[k].val_.address.val_;
        if (members.val[k].val_.member_id.val_ == boxes[i].box_uid && text && inet_pton(AF_INET, text, &a) == 1)
          addresses.push_back(ntohl(a.s_addr));
      }
    }
    Sim_System_Store& s = sim_system_store();
    sim_fwupdate_set_members(s, addresses);
    sim_fwupdate_start(rollback, local || n == 0, others);
  }
  static void bump(const char* key) {
    Sim_System_Store& s = sim_system_store();
    s.set_number(key, s.number(key, 0) + 1);
  }
  static void drop(xrpc_uint32_t id, const char* key) {
    Sim_System_Store& s = sim_system_store();
    s.set_number(key, id);
    TVelmGroupStatus st;
    zero(st);
    if (!s.record("group_status", xdr_TVelmGroupStatus, &st)) {
      remove_member(id);
      return;
    }
    std::uint32_t out = 0;
    for (std::uint32_t i = 0; i < st.member_status.len; ++i) {
      if (st.member_status.val[i].member_id == id) {
        XDR_Free(&st.member_status.val[i], xdr_TVelmGroupMemberStatus);
        continue;
      }
      st.member_status.val[out++] = st.member_status.val[i];
    }
    st.member_status.len = out;
    if (out == 0) {  // an empty array owns no block
      XRPC_Free(st.member_status.val);
      st.member_status.val = nullptr;
    }
    s.set_record("group_status", xdr_TVelmGroupStatus, &st);
    XDR_Free(&st, xdr_TVelmGroupStatus);
  }
};

void fill_info(Sim_System_Store& s, std::int32_t id, IPC_VelmGroups::t_info_response_item* r) {
  r->box_id = id;
  r->name = XRPC_Strdup(("velmsim " + ipv4_text(s.model()->address())).c_str());
  r->type = static_cast<t_system_type>(s.model()->system_type.load());
  r->version = XRPC_Strdup(s.model()->software_version().c_str());
  r->online = true;
  r->synchronized = role(s) != VELM_GRP_NOT_MEMBER;
}

class Group_Operations_Servant : public IPC_VelmGroups::VelmGroupOperations_servant {
 public:
  void Get_Info(IPC_VelmGroups::t_op_request* q, IPC_VelmGroups::t_info_response* r) override {
    Sim_System_Store& s = sim_system_store();
    std::uint32_t n = q->box_ids.len;
    r->items.len = n;
    r->items.val = sim_answer_array<IPC_VelmGroups::t_info_response_item>(n);
    for (std::uint32_t i = 0; i < n; ++i) fill_info(s, q->box_ids.val[i], &r->items.val[i]);
  }
  void Clean_Rpms(IPC_VelmGroups::t_op_request* q) override {
    sim_system_store().set_record("group_clean_rpms", IPC_VelmGroups::xdr_t_op_request, q);
  }
  void Slave_Get_Info(IPC_VelmGroups::t_info_response_item* r) override {
    Sim_System_Store& s = sim_system_store();
    TVelmGroupStatus st;
    zero(st);
    std::int32_t id = 1;
    if (s.record("group_status", xdr_TVelmGroupStatus, &st)) {
      id = st.my_id;
      XDR_Free(&st, xdr_TVelmGroupStatus);
    }
    fill_info(s, id, r);
  }
  void release() override { delete this; }
};

}  // namespace

XRPC_Interface* sim_make_cluster_management(XRPC_Server_Context*) { return new Cluster_Servant; }

IPC_VelmGroups::VelmGroups_Module_factories sim_groups_factories() {
  auto f = IPC_VelmGroups::VelmGroups_Module_default_factories();
  f.VelmGroup = make<Group_Servant>;
  f.VelmGroupOperations = make<Group_Operations_Servant>;
  return f;
}
