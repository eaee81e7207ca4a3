// The real VelmAdmin binary against velmsim systems, driven through its UI-test interface: the
// cluster action opens the cluster monitor from the area's registration and the monitor's wrapper
// answers the cluster's states; three systems form a cluster through the join wizard.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "AdminProgram.h"
#include "IPC_IpDefaults.h"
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


// The wizard's own vocabulary: its identifiers are numbers (any other text is the conversion
// error, shown, and the wizard goes on), the fields and commands it does not bind answer false
// or -1, and a command of another cluster window does nothing here.
TEST(ClusterProgram, TheWizardAnswersOnlyItsOwnNamesAndReadsItsIdentifiersAsNumbers) {
  Sim_Fixture system(admin_program_system(loopback((174u << 8) | 14u), kPassword));
  ASSERT_TRUE(system.sim->swr().set_interface_bridging("Ethernet 1", true));
  AdminProgram program;
  ASSERT_TRUE(program.start(system, kPassword));
  UTCController& utc = *program.utc;
  const int wizard = utc.command(0, "ClusterWizard");
  ASSERT_GT(wizard, 0) << program.output();
  EXPECT_EQ(utc.command(wizard, "JoinAsActiveMember"), 0);
  EXPECT_EQ(utc.set(wizard, "JoinClusterID", "12"), 1);
  EXPECT_EQ(utc.command(wizard, "CreateNewVelm"), 0);
  ASSERT_EQ(utc.command(wizard, "Next"), 0);
  const struct {
    const char* text;
    bool error;
  } ids[] = {{"31", false}, {"thirty", true}, {"", true}, {"7x", true}};
  for (const auto& id : ids) {
    SCOPED_TRACE(id.text);
    const std::string shown = std::string("'") + id.text + "' is not a valid integer value";
    EXPECT_EQ(utc.set(wizard, "CreateID", id.text), id.error ? 0 : 1);
    if (id.error) EXPECT_TRUE(wait_for([&] { return program.output().find(shown) != std::string::npos; }, 10000));
    else EXPECT_EQ(program.output().find(shown), std::string::npos);
  }
  EXPECT_EQ(utc.set(wizard, "JoinClusterID", "not a number"), 0);
  EXPECT_TRUE(wait_for([&] { return program.output().find("'not a number' is not a valid integer value") != std::string::npos; },
                       10000));
  for (const char* field : {"MasterIP", "RedundantIP", "MACswitch1", "NoSuchField"})
    EXPECT_EQ(utc.set(wizard, field, "10.1.2.6"), 0) << field;
  for (const char* command : {"JoinAsRedundant", "JoinAsReplacement", "ChangeMainIP", "DefaultButton", "NoSuchCommand"})
    EXPECT_EQ(utc.command(wizard, command), -1) << command;
  EXPECT_EQ(utc.command(wizard, "Close"), 0) << program.output();
  EXPECT_TRUE(program.exit());
}

// A command after which the program ends: its answer may be lost with the program.
void EndingCommand(UTCController& utc, int wid, const char* name) {
  try {
    utc.command(wid, name);
  } catch (...) {
    // the program closed its end first
  }
}

// Acceptance: a system in no cluster creates one through the wizard of the main window's cluster
// action (a component added, the primary's address typed into the node grid), two more systems
// join it as the standby and as the component, and the master's monitor lists all three with the
// node grid's columns. Joining or creating restarts the system and ends the program.
TEST(ClusterProgram, ThreeSystemsFormAClusterThroughTheWizard) {
  Sim_Fixture master(admin_program_system(loopback((174u << 8) | 11u), kPassword));
  Sim_Fixture standby(admin_program_system(loopback((174u << 8) | 12u), kPassword));
  Sim_Fixture component(admin_program_system(loopback((174u << 8) | 13u), kPassword));
  for (Sim_Fixture* s : {&master, &standby, &component})
    ASSERT_TRUE(s->sim->swr().set_interface_bridging("Ethernet 1", true));  // clusters need it
  // The master's external addresses (10.1.2.10/24, RTP from 10.1.2.50) and its gateway.
  IpDefaults ext;
  std::memset(static_cast<void*>(&ext), 0, sizeof ext);
  ext.ip = 0x0A01020Au;
  ext.ip_alt = 0x0A010232u;
  ext.nml = 24;
  ext.gw = 0x0A010201u;
  master.sim->system_store().set_record("simple_ip", xdr_IpDefaults, &ext);

  {
    AdminProgram program;
    ASSERT_TRUE(program.start(master, kPassword));
    UTCController& utc = *program.utc;
    EXPECT_EQ(utc.get(0, "ClusterType"), "CLUSTER_TYPE_NO_CLUSTER");
    const int wizard = utc.command(0, "ClusterWizard");
    ASSERT_GT(wizard, 0) << program.output();
    EXPECT_EQ(utc.command(wizard, "JoinAsRedundant"), -1);
    EXPECT_EQ(utc.command(wizard, "CreateNewVelm"), 0);
    ASSERT_EQ(utc.command(wizard, "Next"), 0);
    EXPECT_EQ(utc.set(wizard, "MasterIP", "10.1.2.6"), 0);
    EXPECT_EQ(utc.set(wizard, "CreateID", "31"), 1);
    EXPECT_EQ(utc.set(wizard, "CreateNodes", "2"), 1);
    ASSERT_TRUE(utc.find(wizard, "Cluster", "Type", "Component 2"));
    EXPECT_EQ(utc.table_get(wizard, "Cluster", "VelmsidePorts"), "5,6,7,8");
    EXPECT_EQ(utc.table_get(wizard, "Cluster", "MainIP"), "10.1.2.55");
    ASSERT_TRUE(utc.find(wizard, "Cluster", "Type", "Primary"));
    EXPECT_EQ(utc.table_get(wizard, "Cluster", "MainIP"), "<please, specify>");
    EXPECT_TRUE(utc.table_set(wizard, "Cluster", "MainIP", "10.1.2.6"));
    EXPECT_TRUE(utc.table_set(wizard, "Cluster", "State", "Operational"));  // read-only: nothing written
    EXPECT_EQ(utc.table_get(wizard, "Cluster", "MainIP"), "10.1.2.6");
    EndingCommand(utc, wizard, "Finish");  // the system restarts and the program ends
    EXPECT_EQ(program.process->wait_exit(30000), 0) << program.output();
  }
  // The two others join: the standby (port 5) and the component (port 2).
  for (const auto& [system, port] : {std::pair{&standby, "5"}, std::pair{&component, "2"}}) {
    SCOPED_TRACE(port);
    AdminProgram program;
    ASSERT_TRUE(program.start(*system, kPassword));
    UTCController& utc = *program.utc;
    const int wizard = utc.command(0, "ClusterWizard");
    ASSERT_GT(wizard, 0) << program.output();
    EXPECT_EQ(utc.command(wizard, "JoinAsActiveMember"), 0);
    EXPECT_EQ(utc.set(wizard, "JoinClusterID", "31"), 1);
    EXPECT_EQ(utc.set(wizard, "JoinPortNumber", port), 1);
    EndingCommand(utc, wizard, "Next");
    EXPECT_EQ(program.process->wait_exit(30000), 0) << program.output();
  }

  AdminProgram program;
  AdminStart second;
  second.after = 1;  // the first program registered with the master before
  ASSERT_TRUE(program.start(master, kPassword, second));
  UTCController& utc = *program.utc;
  EXPECT_EQ(utc.get(0, "ClusterRole"), "ClusterMaster");
  const int monitor = utc.command(0, "Cluster");
  ASSERT_GT(monitor, 0) << program.output();
  struct Row {
    const char *type, *role, *velmPorts, *coPorts, *mainIP, *rtpIP, *state;
  } rows[] = {
      {"Component 2", "Member", "5,6,7,8", "5,6,7,8", "10.1.2.55", "10.1.2.56", "Operational"},
      {"Redundant", "Standby", "9,10,11,12", "9,10,11,12", "10.1.2.51", "10.1.2.52", "Operational"},
      {"Primary", "Master", "1,2,3,4", "1,2,3,4", "10.1.2.6", "10.1.2.50", "Operational"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.type);
    ASSERT_TRUE(utc.find(monitor, "Cluster", "Type", r.type)) << program.output();
    EXPECT_EQ(utc.table_get(monitor, "Cluster", "Role"), r.role);
    EXPECT_EQ(utc.table_get(monitor, "Cluster", "VelmsidePorts"), r.velmPorts);
    EXPECT_EQ(utc.table_get(monitor, "Cluster", "COsidePorts"), r.coPorts);
    EXPECT_EQ(utc.table_get(monitor, "Cluster", "MainIP"), r.mainIP);
    EXPECT_EQ(utc.table_get(monitor, "Cluster", "RTPIP"), r.rtpIP);
    if (r.state) EXPECT_EQ(utc.table_get(monitor, "Cluster", "State"), r.state);
  }
  EXPECT_TRUE(program.exit());
}

}  // namespace
