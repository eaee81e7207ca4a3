// The real VelmAdmin binary against a velmsim cluster master, driven through its UI-test
// interface: the cluster action opens the cluster monitor from the area's registration, and the
// monitor's wrapper answers the cluster's states.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "AdminProgram.h"
#include "IPC_SC.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Swr.h"
#include "sim/Sim_System_Store.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"

namespace {

constexpr const char* kPassword = "ClusterProg-Pw1";

t_ip_address V4(std::uint32_t a) {
  t_ip_address r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  r.version = 4;
  r.ip4 = a;
  return r;
}

TEST(ClusterProgram, TheClusterActionOpensTheMonitor) {
  Sim_Fixture system(admin_program_system(loopback((174u << 8) | 9u), kPassword));
  // This system is the master of a 2-node cluster whose standby switched in.
  Sim_System_Store& s = system.sim->system_store();
  char sn1[] = "VS-1", sn2[] = "VS-2";
  IPC_SC::t_cluster_node_config nodes[2];
  std::memset(static_cast<void*>(nodes), 0, sizeof nodes);
  nodes[0].PortID_Velm = IPC_SC::VelmClusterNodePort(1);
  nodes[0].RoleID = MASTER_NODE_ROLE;
  nodes[0].MainIPAddr = V4(0x0A010206u);
  nodes[0].RTP_IPAddr = V4(0x0A010207u);
  nodes[0].SN = sn1;
  nodes[1].PortID_Velm = IPC_SC::VelmClusterNodePort(5);
  nodes[1].RoleID = STANDBY_NODE_ROLE;
  nodes[1].MainIPAddr = V4(0x0A010208u);
  nodes[1].RTP_IPAddr = V4(0x0A010209u);
  nodes[1].SN = sn2;
  IPC_SC::t_full_cluster_config config;
  std::memset(static_cast<void*>(&config), 0, sizeof config);
  config.ClusterType = IPC_SC::CLUSTER_2NODE_TYPE;
  config.ClusterID = 4;
  config.NumberOfNodes = 1;
  config.ClusterNode = {2, nodes};
  config.main_ip = V4(0x0A010205u);
  s.set_record("cluster_config", IPC_SC::xdr_t_full_cluster_config, &config);
  IPC_SC::t_cluster_local_config member;
  std::memset(static_cast<void*>(&member), 0, sizeof member);
  member.type = IPC_SC::CLUSTER_2NODE_TYPE;
  member.cluster_id = 4;
  member.port = 1;
  member.role = MASTER_NODE_ROLE;
  s.set_record("cluster_member", IPC_SC::xdr_t_cluster_local_config, &member);
  s.set_number("cluster_state", 3);
  s.set_number("cluster_redundancy", 2);

  AdminProgram program;
  ASSERT_TRUE(program.start(system, kPassword));
  AdminProcess& admin = *program.process;
  UTCController& utc = *program.utc;
  // "Ethernet 1" routes: the command refuses with the bridging error and opens nothing.
  EXPECT_LE(utc.command(0, "Cluster"), 0);
  ASSERT_TRUE(system.sim->swr().set_interface_bridging("Ethernet 1", true));
  const int wid = utc.command(0, "Cluster");
  ASSERT_GT(wid, 0) << admin.output();
  EXPECT_EQ(utc.get(wid, "RedundancyState"), "Switched Standby");
  EXPECT_EQ(utc.get(wid, "ClusterStatus"), "Operational");
  EXPECT_EQ(utc.command(wid, "SwitchBack"), 0);  // the system asked for it
  EXPECT_TRUE(wait_for([&] { return s.number("cluster_switchbacks", 0) == 1; }, 10000));
  EXPECT_TRUE(program.exit());
}

}  // namespace
