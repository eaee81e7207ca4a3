// The cluster model: node generation and editing, the address pool and validation, the port
// tables, and the configuration, membership and command calls against velmsim systems.
#include <gtest/gtest.h>

#include "core/ClusterClasses.h"
#include "core/ClusterStatus.h"
#include "core/Login.h"
#include "core/SystemController.h"
#include "core/VelmConnection.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_System_Store.h"
#include "sim/Velmsim.h"
#include "../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "CoreTestEnvironment.h"

#include <cstring>

namespace {

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

// The simulated system is started with this password and the logins use it too, so both sides must
// take it from here.
constexpr const char* kPassword = "Cluster-Test-Pw1";

// Packs four octets into one number with the first octet highest: ip(10, 1, 2, 10) is 0x0A01020A.
// Adding 1 therefore moves to the next address. There is no range check, so an octet above 255
// would spill into its neighbour.
constexpr std::uint32_t ip(unsigned a, unsigned b, unsigned c, unsigned d) { return (a << 24) | (b << 16) | (c << 8) | d; }

// A configuration on a.b.c.10/24 of a system that is not a VelmHeron, without a server.
void Generate(TClusterConfig& c) {
  // AddNode accepts a master only into an empty list, so a configuration that already has nodes
  // must be emptied first.
  c.Nodes.Clear();
  // Must come before the AddNode calls, which draw their automatic addresses from here. The last
  // argument is the system type: with 3 the addresses start at the first one, .10, and with 1 at
  // the second, .50.
  c.SetExternalIPs(ip(10, 1, 2, 10), ip(10, 1, 2, 50), 24, 3);
  // The flag asks for automatic addresses. The master consumes just one, .10 for RTP, so the
  // standby continues with .11 and .12.
  c.AddNode(MASTER_NODE_ROLE, true);
  c.AddNode(STANDBY_NODE_ROLE, true);
}

TEST(ClusterConfig, GeneratedNodesTakeAddressesAfterTheRtpBase) {
  TClusterConfig c;
  Generate(c);
  ASSERT_EQ(c.Nodes.Count(), 2);
  const TClusterNode* master = c.Nodes.ClusterNodes(0);
  const TClusterNode* standby = c.Nodes.ClusterNodes(1);
  // The master's main address stays 0 even with automatic addressing. Validation rejects that, so
  // a caller has to fill it in before the configuration can be used.
  EXPECT_EQ(master->MainIPAddr, 0u);
  EXPECT_EQ(master->RTP_IPAddr, ip(10, 1, 2, 10));
  EXPECT_EQ(master->PortID_Velm, 1);
  EXPECT_EQ(standby->MainIPAddr, ip(10, 1, 2, 11));
  EXPECT_EQ(standby->RTP_IPAddr, ip(10, 1, 2, 12));
  EXPECT_EQ(standby->PortID_Velm, 5);
  EXPECT_EQ(c.ClusterType, IPC_SC::CLUSTER_2NODE_TYPE);
  // A VelmHeron hands out RTP addresses from its alternative address.
  TClusterConfig heron;
  // Same addresses as in Generate; the type alone moves the master's RTP address from .10 to .50.
  heron.SetExternalIPs(ip(10, 1, 2, 10), ip(10, 1, 2, 50), 24, 1);
  heron.AddNode(MASTER_NODE_ROLE, true);
  EXPECT_EQ(heron.Nodes.ClusterNodes(0)->RTP_IPAddr, ip(10, 1, 2, 50));
}

// A new component is inserted in front of the standby, so the standby's index shifts from 1 to 2
// while its port stays 5. Code that holds an index across AddNode would end up at another node.
TEST(ClusterConfig, ComponentsGoBeforeTheStandbyUpToFourActiveNodes) {
  TClusterConfig c;
  Generate(c);
  ASSERT_NE(c.AddNode(ACTIVE_NODE_ROLE, true), nullptr);
  ASSERT_EQ(c.Nodes.Count(), 3);
  EXPECT_EQ(c.Nodes.ClusterNodes(1)->RoleID, ACTIVE_NODE_ROLE);
  EXPECT_EQ(c.Nodes.ClusterNodes(0)->PortID_Velm, 1);
  EXPECT_EQ(c.Nodes.ClusterNodes(1)->PortID_Velm, 2);
  EXPECT_EQ(c.Nodes.ClusterNodes(2)->PortID_Velm, 5);
  // The type follows the number of active members, which leaves the standby out. Master plus one
  // component is 2 and still fits the 2-node type; the next component makes 3 and switches to the
  // 4-node type.
  EXPECT_EQ(c.ClusterType, IPC_SC::CLUSTER_2NODE_TYPE);
  ASSERT_NE(c.AddNode(ACTIVE_NODE_ROLE, true), nullptr);
  EXPECT_EQ(c.ClusterType, IPC_SC::CLUSTER_4NODE_TYPE);
  ASSERT_NE(c.AddNode(ACTIVE_NODE_ROLE, true), nullptr);
  EXPECT_EQ(c.NumberOfActiveMembers(), 4);
  EXPECT_EQ(c.AddNode(ACTIVE_NODE_ROLE, true), nullptr);   // a fifth active node
  EXPECT_EQ(c.AddNode(STANDBY_NODE_ROLE, true), nullptr);  // a second standby
  // Master, three components and standby. The two refused calls returned null and added nothing.
  EXPECT_EQ(c.Nodes.Count(), 5);
}

// A master goes into an empty list only; adding one to a list with nodes is the caller's error
// and changes nothing.
TEST(ClusterConfig, AMasterIntoAListWithNodesIsAnAssertion) {
  TClusterConfig c;
  Generate(c);
  // Remembered to show that the refused call does not use up an address, which would leave a gap
  // for the next node.
  const std::uint32_t next = c.NextFreeIP;
  EXPECT_THROW(c.AddNode(MASTER_NODE_ROLE, true), std::logic_error);
  EXPECT_EQ(c.Nodes.Count(), 2);
  EXPECT_EQ(c.NextFreeIP, next);
  c.Nodes.Clear();
  ASSERT_NE(c.AddNode(MASTER_NODE_ROLE, true), nullptr);
  EXPECT_EQ(c.Nodes.ClusterNodes(0)->PortID_Velm, MASTER_PORT);
}

// A status whose node and node-information counts differ is refused as an assertion.
TEST(ClusterStatusModel, NodeInformationMustMatchTheNodes) {
  // Plain structures filled by hand: zeroing them gives every field not set below a defined value.
  // The status structure only points at these arrays, so they have to live until the last
  // FillFromStatusStruct call.
  IPC_SC::t_cluster_node_config nodes[2];
  std::memset(static_cast<void*>(nodes), 0, sizeof nodes);
  nodes[0].PortID_Velm = IPC_SC::NODE_PORT1;
  nodes[0].RoleID = MASTER_NODE_ROLE;
  nodes[1].PortID_Velm = IPC_SC::NODE_PORT5;
  nodes[1].RoleID = STANDBY_NODE_ROLE;
  IPC_SC::t_cluster_node_info info[2];
  std::memset(static_cast<void*>(info), 0, sizeof info);
  info[0].State = IPC_SC::NS_OPERATIONAL;
  info[1].State = IPC_SC::NS_STANDALONE;
  IPC_SC::t_full_cluster_config_status s;
  std::memset(static_cast<void*>(&s), 0, sizeof s);
  s.ClusterType = IPC_SC::CLUSTER_2NODE_TYPE;
  s.ClusterNode.len = 2;
  s.ClusterNode.val = nodes;
  // Only the count is wrong; the array behind it has two entries. The exception thus comes from
  // comparing the lengths, 2 against 1.
  s.NodeInfo.len = 1;
  s.NodeInfo.val = info;
  TClasterStatus status;
  EXPECT_THROW(status.FillFromStatusStruct(s), std::logic_error);
  s.NodeInfo.len = 2;
  // The same object that refused the first structure is filled again, so a failed fill must leave
  // it usable and without stray nodes.
  ASSERT_NO_THROW(status.FillFromStatusStruct(s));
  ASSERT_EQ(status.Nodes.Count(), 2);
  ASSERT_NE(status.StatusNode(1), nullptr);
  // Node information is matched to nodes by position: the second entry belongs to the second node.
  EXPECT_EQ(status.StatusNode(1)->State, IPC_SC::NS_STANDALONE);
}

TEST(ClusterConfig, ComponentsAndStandbyAreRemovedFromTheEnd) {
  TClusterConfig c;
  Generate(c);
  c.AddNode(ACTIVE_NODE_ROLE, true);
  c.SetHasStandby(false);
  EXPECT_FALSE(c.HasStandby());
  // The master counts as an active member but not as a component, hence 2 here and 1 below.
  EXPECT_EQ(c.NumberOfActiveMembers(), 2);
  EXPECT_EQ(c.NumberOfComponents(), 1);
  EXPECT_TRUE(c.DeleteLastComponent());
  EXPECT_EQ(c.Nodes.Count(), 1);
  // Only the master is left, and it is not a component: the call reports false and leaves it in
  // place.
  EXPECT_FALSE(c.DeleteLastComponent());
  c.SetHasStandby(true);
  EXPECT_TRUE(c.HasStandby());
  // The port goes with the role and not with the position: the standby is now second in the list
  // but still gets port 5.
  EXPECT_EQ(c.Nodes.ClusterNodes(1)->PortID_Velm, 5);
  EXPECT_EQ(c.Nodes.ClusterNodes(1)->MainIPAddr, 0u);  // no automatic address
}

TEST(ClusterConfig, PortTables) {
  // Each entry pairs the label of the physical ports with the node port number. With two nodes a
  // node takes four physical ports, and the numbers jump from 2 to 5 because 5 is the standby's.
  const auto two = GetClusterPortNames(IPC_SC::CLUSTER_2NODE_TYPE, false);
  ASSERT_EQ(two.size(), 3);
  EXPECT_EQ(two[0], qMakePair(QStringLiteral("1,2,3,4"), 1));
  EXPECT_EQ(two[1], qMakePair(QStringLiteral("5,6,7,8"), 2));
  EXPECT_EQ(two[2], qMakePair(QStringLiteral("9,10,11,12"), 5));
  // The flag leaves out the standby's entry, so three become two.
  EXPECT_EQ(GetClusterPortNames(IPC_SC::CLUSTER_2NODE_TYPE, true).size(), 2);
  EXPECT_EQ(GetClusterPortNames(IPC_SC::CLUSTER_NON_REDUNDANT, true).size(), 4);  // no standby to drop
  EXPECT_TRUE(GetClusterPortNames(IPC_SC::CLUSTER_TYPE_NO_CLUSTER, false).isEmpty());
  // In the 4-node type a node has two physical ports: node port n covers 2n-1 and 2n, so 4 gives
  // "7,8" and the standby's 5 gives "9,10".
  EXPECT_EQ(GetClusterPortName(IPC_SC::CLUSTER_4NODE_TYPE, 4), QStringLiteral("7,8"));
  EXPECT_EQ(GetClusterNodePortByName(IPC_SC::CLUSTER_4NODE_TYPE, QStringLiteral("9,10")), 5);
  // A label that is not one of the pairs gives port 1 and no error, so the result alone does not
  // tell a caller whether the label was known.
  EXPECT_EQ(GetClusterNodePortByName(IPC_SC::CLUSTER_4NODE_TYPE, QStringLiteral("1,2,3")), 1);
  EXPECT_EQ(GetDefaultRoleByPort(1), MASTER_NODE_ROLE);
  EXPECT_EQ(GetDefaultRoleByPort(3), ACTIVE_NODE_ROLE);
  EXPECT_EQ(GetDefaultRoleByPort(5), STANDBY_NODE_ROLE);
}

// A valid 2-node configuration to break one way at a time.
void Valid(TClusterEditConfig& c) {
  Generate(c);
  c.SetClusterMainIP(ip(10, 1, 2, 5));
  c.Nodes.ClusterNodes(0)->MainIPAddr = ip(10, 1, 2, 6);
  c.QRBCollection[0].IPSet = true;
  c.QRBCollection[0].IPAddress = ip(10, 1, 2, 13);
  c.QRBCollection[0].MACAddress = QByteArray::fromHex("024F1D000001");
}

TEST(ClusterConfig, ValidationNamesTheFirstProblem) {
  // The lambdas capture nothing, so they convert to plain function pointers.
  struct Case {
    const char* message;
    void (*breakIt)(TClusterEditConfig&);
  };
  // An empty message means that Validate must not throw. Missing addresses are reported by role,
  // Primary or Redundant, while clashes use the node number, which is the list index plus one.
  const Case cases[] = {
      {"", [](TClusterEditConfig&) {}},
      {"Configuration with 2 component nodes is not supported. Please add or remove component node.",
       [](TClusterEditConfig& c) {
         // Two components are needed: with the master they make three active nodes, which AddNode
         // allows as a step towards four but Validate rejects.
         c.AddNode(ACTIVE_NODE_ROLE, true);
         c.AddNode(ACTIVE_NODE_ROLE, true);
       }},
      {"Please specify Main IP for Primary", [](TClusterEditConfig& c) { c.Nodes.ClusterNodes(0)->MainIPAddr = 0; }},
      {"Please specify RTP IP for Redundant", [](TClusterEditConfig& c) { c.Nodes.ClusterNodes(1)->RTP_IPAddr = 0; }},
      // The main IP is checked after the nodes.
      {"Invalid Cluster Main IP Address", [](TClusterEditConfig& c) { c.SetClusterMainIP(0); }},
      {"Node 2 Main must be on the same network as the Cluster Main IP",
       [](TClusterEditConfig& c) { c.Nodes.ClusterNodes(1)->MainIPAddr = ip(10, 1, 3, 11); }},
      {"Node 2 Main duplicates Cluster Main IP Address",
       [](TClusterEditConfig& c) { c.Nodes.ClusterNodes(1)->MainIPAddr = ip(10, 1, 2, 5); }},
      {"Node 1 RTP duplicates Node 1 Main IP Address",
       [](TClusterEditConfig& c) { c.Nodes.ClusterNodes(0)->RTP_IPAddr = ip(10, 1, 2, 6); }},
      {"Nodes 1 and 2 have a duplicate Velm side Ports", [](TClusterEditConfig& c) { c.Nodes.ClusterNodes(1)->PortID_Velm = 1; }},
      {"Please specify IP address for QRB-7 switch 1", [](TClusterEditConfig& c) { c.QRBCollection[0].IPAddress = 0; }},
      {"Please specify MAC address for QRB-7 switch 1",
       [](TClusterEditConfig& c) { c.QRBCollection[0].MACAddress = QByteArray(6, '\0'); }},
      {"QRB-7 switch 1 duplicates Node 2 RTP IP Address",
       [](TClusterEditConfig& c) { c.QRBCollection[0].IPAddress = ip(10, 1, 2, 12); }},
  };
  for (const Case& k : cases) {
    // Built anew for each case, so that one case's damage cannot hide the message of the next.
    TClusterEditConfig c;
    Valid(c);
    k.breakIt(c);
    // Stays null when Validate does not throw, and a null QString compares equal to the empty
    // message of the first case.
    QString got;
    try {
      c.Validate();
    } catch (const EClusterConfigError& e) {
      got = e.Message();
    }
    EXPECT_EQ(got, QLatin1String(k.message));
  }
}

TEST(ClusterConfig, PoolNamesOfSwitchAddressesStayAsTheyAre) {
  TIPPool pool;
  pool.Insert(1, QStringLiteral("IP Address 1"), true);
  pool.Insert(1, QStringLiteral("again"), false);  // quietly left out
  EXPECT_EQ(pool.Count(), 1);
  try {
    pool.Insert(1, QStringLiteral("QRB-7 switch 2"), true);
    // Reached only if the duplicate was accepted without an exception.
    FAIL();
  } catch (const EClusterConfigError& e) {
    // The message puts the new name before the one already held. That it says "IP Address 1" also
    // shows that the quiet insert did not replace the first name.
    EXPECT_EQ(e.Message(), QStringLiteral("QRB-7 switch 2 duplicates IP Address 1"));
  }
}

// ---- against the system ------------------------------------------------------------------------

Velmsim_Options Options(unsigned host, int type) {
  Velmsim_Options o;
  o.address = loopback((170u << 8) | host);
  o.admin_password = kPassword;
  o.system_type = type;
  return o;
}

// GoogleTest creates a new fixture object for each test, so every test gets a freshly started
// system and nothing stored in it carries over.
class ClusterOnSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallLibrarySystemControllerCalls();
    // The overload with a user name, which also loads the administrator's profile. If it fails,
    // the test body is skipped, but TearDown still runs.
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.170.3"), QStringLiteral("admin"), QLatin1String(kPassword)));
  }
  // Runs before the member below is destroyed, so the connection is closed while the system still
  // exists.
  void TearDown() override { disconnect_from_velm(); }
  Sim_Fixture system{Options(3, 1)};
};

TEST_F(ClusterOnSystem, AnEditedConfigurationIsCreatedAndReadBack) {
  IpDefaults d;
  std::memset(static_cast<void*>(&d), 0, sizeof d);
  d.ip = ip(10, 1, 2, 10);
  d.ip_alt = ip(10, 1, 2, 50);
  d.nml = 24;
  // GenerateNodes takes no arguments: this is how the addresses reach it, so the call has to come
  // first.
  SetSystemExternalIP(d);
  EXPECT_FALSE(AmIClusterMember());
  EXPECT_EQ(GetClusterType(), IPC_SC::CLUSTER_TYPE_NO_CLUSTER);

  TClusterEditConfig c;
  c.GenerateNodes();
  ASSERT_EQ(c.Nodes.Count(), 2);
  EXPECT_EQ(c.Nodes.ClusterNodes(0)->RTP_IPAddr, ip(10, 1, 2, 50));  // a VelmHeron
  EXPECT_EQ(c.Nodes.ClusterNodes(1)->MainIPAddr, ip(10, 1, 2, 51));
  EXPECT_EQ(c.QRBCollection[0].IPAddress, ip(10, 1, 2, 53));
  EXPECT_TRUE(c.QRBCollection[0].Enabled());
  EXPECT_EQ(c.QRBCollection[1].IPAddress, ip(10, 1, 2, 54));
  // The second switch is given an address in advance but is not enabled, and it is not stored:
  // only one switch is read back below.
  EXPECT_FALSE(c.QRBCollection[1].Enabled());
  EXPECT_EQ(c.QRBCollection[1].MACAddress, QByteArray::fromHex("024F1D000000"));
  // Generation left this address at 0, and Validate would stop with "Please specify Main IP for
  // Primary".
  c.Nodes.ClusterNodes(0)->MainIPAddr = ip(10, 1, 2, 6);
  c.Nodes.ClusterNodes(0)->SN = "SN-PRIMARY";
  c.ClusterID = 42;
  ASSERT_NO_THROW(c.Validate());
  ASSERT_TRUE(c.CreateCluster());

  TClusterEditConfig back;
  back.ReadConfig();
  EXPECT_EQ(back.ClusterID, 42);
  EXPECT_EQ(back.ClusterType, IPC_SC::CLUSTER_2NODE_TYPE);
  // Not set in this test: generation took it from the system's own address, .10.
  EXPECT_EQ(back.ClusterMainIP(), ip(10, 1, 2, 10));
  EXPECT_FALSE(back.ClusterMainIPChanged());
  ASSERT_EQ(back.Nodes.Count(), 2);
  EXPECT_FALSE(back.Nodes.ClusterNodes(0)->IsNew());
  EXPECT_EQ(back.Nodes.ClusterNodes(0)->SN, QByteArray("SN-PRIMARY"));
  EXPECT_EQ(back.Nodes.ClusterNodes(1)->PortID_Velm, 5);
  EXPECT_EQ(back.QRBCount(), 1);
  EXPECT_EQ(back.QRBCollection[0].IPAddress, ip(10, 1, 2, 53));

  // Deleting sends an empty configuration.
  ASSERT_TRUE(TClasterStatus().DeleteCluster());
  // A new object, so the empty result comes from the system and not from nodes left in memory.
  TClusterEditConfig gone;
  gone.ReadConfig();
  EXPECT_EQ(gone.ClusterType, IPC_SC::CLUSTER_TYPE_NO_CLUSTER);
  EXPECT_EQ(gone.Nodes.Count(), 0);
}

TEST_F(ClusterOnSystem, JoiningAndLeavingChangeTheMembership) {
  // A value that none of the expected answers has to match, so a call that never writes its output
  // would show.
  int status = -1;
  // Scripts the answer of the simulated system, which must arrive unchanged.
  system.sim->system_store().set_number("cluster_test_status", IPC_SC::CLST_CFG_SW_VER_MISMATCH);
  CanJoinCluster(7, 2, status);
  EXPECT_EQ(status, IPC_SC::CLST_CFG_SW_VER_MISMATCH);
  system.sim->system_store().set_number("cluster_test_status", IPC_SC::CLST_CFG_STATUS_OK);
  CanJoinCluster(7, 2, status);
  EXPECT_EQ(status, IPC_SC::CLST_CFG_STATUS_OK);

  // The second argument is the port, and the role follows from it as in GetDefaultRoleByPort: 2
  // gives an active node, and 1, used further down, the master.
  ASSERT_TRUE(JoinCluster(7, 2));
  int role = -1;
  EXPECT_TRUE(GetMyRoleInCluster(role));
  EXPECT_EQ(role, ACTIVE_NODE_ROLE);
  EXPECT_TRUE(AmIClusterMember());
  EXPECT_FALSE(AmIClusterMaster());
  EXPECT_EQ(GetClusterType(), IPC_SC::CLUSTER_2NODE_TYPE);
  ASSERT_TRUE(TClasterStatus().LeaveCluster());
  EXPECT_FALSE(AmIClusterMember());

  ASSERT_TRUE(JoinCluster(7, 1));
  EXPECT_TRUE(Am_I_Cluster_Master());
  // A refusal of the system is the answer, not an error.
  system.sim->system_store().set_number("cluster_refuse", 1);
  EXPECT_FALSE(TClasterStatus().LeaveCluster());
  EXPECT_FALSE(TClasterStatus().ShutdownStandby());
  // The refused calls must leave the membership as it was.
  EXPECT_TRUE(Am_I_Cluster_Master());
}

TEST_F(ClusterOnSystem, SwitchoverAndSwitchbackReachTheSystem) {
  Sim_System_Store& s = system.sim->system_store();
  s.set_number("cluster_switchover_status", 0);
  EXPECT_EQ(TClasterStatus().ControlledSwitchover(3), 0);
  // The return value alone would not show that the port was passed on; the store holds what the
  // system received.
  EXPECT_EQ(s.number("cluster_switchover_port", 0), 3);
  EXPECT_EQ(TClasterStatus().ControlledSwitchback(), 0);
  EXPECT_EQ(s.number("cluster_switchbacks", 0), 1);
  EXPECT_TRUE(TClasterStatus().ShutdownStandby());
  EXPECT_EQ(s.number("cluster_standby_down", 0), 1);
}

TEST_F(ClusterOnSystem, ANodeJoinsTheClusterOfAMaster) {
  IpDefaults d;
  std::memset(static_cast<void*>(&d), 0, sizeof d);
  d.ip = ip(10, 1, 2, 10);
  d.ip_alt = ip(10, 1, 2, 50);
  d.nml = 24;
  SetSystemExternalIP(d);
  TClusterEditConfig c;
  c.GenerateNodes();
  c.Nodes.ClusterNodes(0)->MainIPAddr = ip(10, 1, 2, 6);
  c.AddNode(ACTIVE_NODE_ROLE, true);
  c.ClusterID = 21;
  ASSERT_TRUE(c.CreateCluster());
  // Creating the configuration does not suffice here: the system also joins at port 1 and so
  // becomes the master that the component looks for.
  ASSERT_TRUE(JoinCluster(21, 1));
  system.sim->system_store().set_number("cluster_state", IPC_SC::NS_OPERATIONAL);
  // Starts the component's node in a different state, so that NS_OPERATIONAL at the end must be
  // the result of its joining.
  system.sim->system_store().set_number("cluster_node_state_2", IPC_SC::NS_BOOTP_REQUESTED);

  // The component system finds its master and joins.
  Sim_Fixture component(Options(7, 1));
  // The program talks to one system at a time, so it leaves the master before logging in to the
  // component. The master's simulator keeps running and can still be found.
  disconnect_from_velm();
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.170.7"), QStringLiteral("admin"), QLatin1String(kPassword)));
  int status = -1;
  CanJoinCluster(22, 2, status);  // no master of that cluster anywhere
  EXPECT_EQ(status, IPC_SC::CLST_CFG_MASTER_NOT_FOUND);
  CanJoinCluster(21, 2, status);
  EXPECT_EQ(status, IPC_SC::CLST_CFG_STATUS_OK);
  ASSERT_TRUE(JoinCluster(21, 2));
  EXPECT_TRUE(AmIClusterMember());
  EXPECT_FALSE(AmIClusterMaster());

  // The master shows the node up.
  disconnect_from_velm();
  // Back to the master, whose view of the nodes is what counts. It is also the system that
  // TearDown disconnects from, as the local component is destroyed before that.
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.170.3"), QStringLiteral("admin"), QLatin1String(kPassword)));
  TClasterStatus st;
  st.ReadStatus();
  ASSERT_EQ(st.Nodes.Count(), 3);
  ASSERT_NE(st.StatusNode(1), nullptr);
  // Index 1 is the component, inserted between master and standby, which explains port 2 and the
  // total of three nodes.
  EXPECT_EQ(st.StatusNode(1)->PortID_Velm, 2);
  EXPECT_EQ(st.StatusNode(1)->State, IPC_SC::NS_OPERATIONAL);
  // The master runs the cluster it configured.
  EXPECT_EQ(st.StatusNode(0)->State, IPC_SC::NS_OPERATIONAL);
}

}  // namespace
