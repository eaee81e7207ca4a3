// Cluster and groups of systems against velmsim: the member and cluster configuration over the
// direct cluster connection, the member test's statuses, switchover answers passed through, the
// emergency connection, and the group role, members, orders and download.
#include <cstring>
#include <fstream>
#include <iterator>

#include "SystemTestSupport.h"
#include "platform/Platform.h"
#include "xrpc/XRPC_Free.h"

using namespace system_test;

namespace {

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Environment);

// A plain global, because the assertion handler is a free function with no object to write to.
// Nothing clears it; only EmergencyConnectionCreateAndDestroy installs the handler, and it expects
// the list to be empty after its first create.
std::vector<std::string> g_assertions;
// Records the report and answers ignore, so the code that asserted runs on. The emergency
// connection test depends on that: its second create must get past the assertion and replace the
// first connection.
velm::platform::Assert_Answer note_assertion(const char* report, void*) {
  g_assertions.push_back(report);
  return velm::platform::Assert_Answer::ignore;
}

// The 3 given to Connected also ends the serial number and the system name that tests below
// compare literally, so changing one means changing the others. The other fixtures pass 4 and 6.
class ClusterGroups : public Connected {
 protected:
  ClusterGroups() : Connected(3) {}
};

// Builds the configuration of an active member on port 2. Construct has to run before the
// assignments, or it would overwrite them. The RTP address is the next one after ip: for
// 0x0A000005 it is 0x0A000006. The tests read back the port and the role, so the values here and
// the expectations there belong together.
IPC_SC::t_cluster_local_config member(std::int32_t id, std::uint32_t ip) {
  IPC_SC::t_cluster_local_config c;
  IPC_SC::t_cluster_local_config_Construct(&c);
  c.type = IPC_SC::CLUSTER_2NODE_TYPE;
  c.cluster_id = id;
  c.port = 2;
  c.role = ACTIVE_NODE_ROLE;
  c.ip.set_v4(ip);
  c.rtp_ip.set_v4(ip + 1);
  return c;
}

}  // namespace

// The configuration goes out through one export and comes back through another, so what is
// compared is what the simulator kept, not the local record.
TEST_F(ClusterGroups, TheMemberConfigurationIsStoredAndReportedBack) {
  IPC_SC::t_cluster_local_config c = member(7, 0x0A000005u);
  EXPECT_TRUE(CLST_ConfigureMember(&c));
  IPC_SC::t_cluster_local_status st;
  IPC_SC::t_cluster_local_status_Construct(&st);
  CLST_GetMemberStatus(&st);
  // The unary plus hands the macro a value instead of a reference to the field, and promotes a
  // narrow integer so that a failure prints a number and not a character.
  EXPECT_EQ(+st.config.cluster_id, 7);
  EXPECT_EQ(st.config.ip.v4(), 0x0A000005u);
  EXPECT_EQ(+st.RoleID, ACTIVE_NODE_ROLE);
  EXPECT_EQ(+st.PortID_CO, 2);
  EXPECT_STREQ(reinterpret_cast<const char*>(st.SerialNumber), "VELMSIM-127.0.133.3");
  EXPECT_TRUE(take_reports().empty());
  // The cluster calls travel on a direct connection of their own, not on the tunnel.
  EXPECT_EQ(sim().model().calls(0x000D0002u), 1u);
}

// Checks two things for each status: the boolean, true for OK alone, and the record, which has to
// be filled in on a false answer too.
TEST_F(ClusterGroups, TheMemberTestIsTrueOnlyForOk) {
  IPC_SC::t_full_cluster_config cfg;
  IPC_SC::t_full_cluster_config_Construct(&cfg);
  cfg.ClusterType = IPC_SC::CLUSTER_2NODE_TYPE;
  cfg.ClusterID = 9;
  cfg.NumberOfNodes = 2;
  cfg.main_ip.set_v4(0x0A0000FEu);
  // Has to succeed before the member tests: the main address stored here is the master address
  // each of them expects back. The member built below uses the same cluster number, 9.
  ASSERT_TRUE(CLST_ConfigureCluster(&cfg));
  const std::pair<IPC_SC::VelmClusterMemberCfgStatus, bool> cases[] = {
      {IPC_SC::CLST_CFG_STATUS_OK, true},
      {IPC_SC::CLST_CFG_MASTER_NOT_FOUND, false},
      {IPC_SC::CLST_CFG_SW_VER_MISMATCH, false},
      {IPC_SC::CLST_CFG_ETH1_ERROR, false},
  };
  IPC_SC::t_cluster_local_config c = member(9, 0x0A000006u);
  for (auto [status, expected] : cases) {
    store().set_number("cluster_test_status", status);
    IPC_SC::t_try_non_master_status st;
    // Cleared in each round, so that a status or address left from the round before cannot satisfy
    // the checks.
    std::memset(static_cast<void*>(&st), 0, sizeof st);
    EXPECT_EQ(CLST_TestConfigureMemberV2(&st, &c), expected) << status;
    EXPECT_EQ(+st.config_status, status);
    // Expected even for CLST_CFG_MASTER_NOT_FOUND, so the address follows the cluster
    // configuration and not the status.
    EXPECT_EQ(st.master_addr.v4(), 0x0A0000FEu);
  }
  IPC_SC::t_full_cluster_config_status full;
  IPC_SC::t_full_cluster_config_status_Construct(&full);
  // Redundancy is not part of the configuration sent above. It is set in the store directly and
  // must be there before the status is fetched.
  store().set_number("cluster_redundancy", IPC_SC::REDUN_FULLY_REDUNDANT);
  CLST_GetClusterStatus(&full);
  EXPECT_EQ(+full.ClusterID, 9);
  EXPECT_EQ(+full.NumberOfNodes, 2);
  EXPECT_EQ(full.main_ip.v4(), 0x0A0000FEu);
  EXPECT_EQ(+full.RedundancyState, IPC_SC::REDUN_FULLY_REDUNDANT);
  IPC_SC::t_full_cluster_config_status_Free(&full);
  EXPECT_TRUE(take_reports().empty());
}

// Answers other than success are still answers: the exports hand them to the caller and make no
// report, which the last line checks for the whole test.
TEST_F(ClusterGroups, SwitchoverAnswersAndCommandsPassThrough) {
  store().set_number("cluster_switchover_status", IPC_SC::CLUSTER_STANDBY_NOT_READY);
  EXPECT_EQ(CLST_ControlledSwitchover(IPC_SC::NODE_PORT3), IPC_SC::CLUSTER_STANDBY_NOT_READY);
  // The default of 0 differs from the expected 3, so a port that was never recorded fails here.
  // The -1 used for the accepted master below serves the same end.
  EXPECT_EQ(store().number("cluster_switchover_port", 0), 3);
  // Switchback returns the same stored status as switchover, so one setting covers both.
  EXPECT_EQ(CLST_ControlledSwitchback(), IPC_SC::CLUSTER_STANDBY_NOT_READY);
  EXPECT_TRUE(CLST_ShutdownStandby());
  EXPECT_TRUE(CLST_AcceptCurrentMaster(IPC_SC::CAM_SWITCHOVER_MASTER));
  EXPECT_EQ(store().number("cluster_accept_master", -1), IPC_SC::CAM_SWITCHOVER_MASTER);
  IPC_SC::t_cluster_qrb_config qrb;
  IPC_SC::t_cluster_qrb_config_Construct(&qrb);
  EXPECT_TRUE(CLST_ConfigMetallicSwitches(&qrb));
  IPC_SC::t_cluster_dup_master_info info;
  std::memset(&info, 0, sizeof info);
  CLST_GetDuplicateMasterInfo(&info);
  EXPECT_STREQ(reinterpret_cast<const char*>(info.MasterNodeName), "master");
  // From here the simulator refuses. The export returns false as it does for a broken connection
  // in the next test, but leaves no report, which is how the two can be told apart.
  store().set_number("cluster_refuse", 1);
  EXPECT_FALSE(CLST_ShutdownStandby());
  EXPECT_TRUE(take_reports().empty());
}

TEST_F(ClusterGroups, ARemoteFailureOnTheClusterConnectionDropsTheConnection) {
  // The fault resets the connection during the call. The outcome is a report of class dxConnection
  // and the loss of the whole connection, where an open that fails, in the test after this one,
  // gives dxGeneric and keeps it.
  sim().model().add_fault(Sim_Fault{0x000D0009u, SF_RESET, 0});
  EXPECT_FALSE(CLST_ShutdownStandby());
  // Taking the reports also empties the list, so each later count covers only the calls made
  // since.
  auto r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].cls, dxConnection);
  EXPECT_FALSE(is_connected());
  EXPECT_EQ(CLST_ControlledSwitchback(), 0);  // after the drop: no connection, start value
  r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  // The prefix stops after the file name and colon, so whatever follows in the report is not
  // compared.
  EXPECT_TRUE(starts_with(r[0].text, "No connection, reconnecting... [ClusterManager.cpp :"));
}

// A system whose controller port (7100) does not answer while the tunnel does: each cluster
// export reports the socket layer's open error once, the connection stays, and the next export
// connects again; once the port answers, the calls go through.
TEST_F(ClusterGroups, AClusterPortThatDoesNotAnswerIsReportedAndTriedAgain) {
  sim().set_sc_port_running(false);
  // The count before any attempt. At the end it may have grown by exactly one, which shows that
  // the attempts made while the port was down never reached the simulator's model.
  const std::uint64_t asked = sim().model().calls(0x000D0009u);
  // Two rounds, because the second shows that a failed open is not remembered: it tries again and
  // makes its own report.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    EXPECT_FALSE(CLST_ShutdownStandby());
    auto r = take_reports();
    // An assertion and not an expectation, since the next lines index the first report.
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].cls, dxGeneric);
    EXPECT_TRUE(starts_with(r[0].text, "TCP, open")) << r[0].text;
    EXPECT_TRUE(is_connected());
  }
  EXPECT_EQ(CLST_ControlledSwitchback(), 0);  // the start value after a reported failure
  EXPECT_EQ(take_reports().size(), 1u);
  // The test does not reconnect anything itself. The next export has to open the cluster
  // connection on its own.
  sim().set_sc_port_running(true);
  EXPECT_TRUE(CLST_ShutdownStandby());
  EXPECT_TRUE(take_reports().empty());
  EXPECT_EQ(sim().model().calls(0x000D0009u), asked + 1);
  EXPECT_TRUE(is_connected());
}

TEST_F(ClusterGroups, EmergencyConnectionCreateAndDestroy) {
  // Installed before the first create, so that an assertion raised too early would be caught as
  // well; the list is checked as empty before the second create.
  velm::platform::set_assert_handler(&note_assertion, nullptr);
  CLST_ConnectionDestroy();  // none made: nothing happens
  CLST_ConnectionCreate();
  EXPECT_TRUE(g_assertions.empty());
  CLST_ConnectionCreate();  // trips the assertion, then replaces the first
  // Taken out before the checks that can end the test early, so the handler does not stay
  // installed for later tests.
  velm::platform::set_assert_handler(nullptr, nullptr);
  ASSERT_EQ(g_assertions.size(), 1u);
  // The report has to contain the asserted expression, so renaming that variable in the cluster
  // code breaks this line.
  EXPECT_NE(g_assertions[0].find("!emerg_clust_man"), std::string::npos);
  CLST_ConnectionDestroy();
  EXPECT_TRUE(take_reports().empty());
  disconnect();
  CLST_ConnectionCreate();  // no holder: one report, no exception
  auto r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].cls, dxGeneric);
  CLST_ConnectionDestroy();
}

TEST_F(ClusterGroups, TheRoleIsTheSystemsAndMinusOneAfterAFailure) {
  // The expected roles are written as numbers, not as the enumerators, so a change in the
  // enumerators' values is noticed.
  const std::pair<int, int> roles[] = {{VELM_GRP_NOT_MEMBER, 0}, {VELM_GRP_MASTER, 1}, {VELM_GRP_SLAVE, 2}};
  for (auto [role, expected] : roles) {
    store().set_number("group_role", role);
    EXPECT_EQ(VelmG_GetRole(), expected);
  }
  EXPECT_TRUE(take_reports().empty());
  disconnect();
  // A failure needs a value outside the three roles, because 0 already means not a member.
  EXPECT_EQ(VelmG_GetRole(), -1);
  IPC_VelmGroups::t_download_order order;
  IPC_VelmGroups::t_download_order_Construct(&order);
  EXPECT_FALSE(VelmG_Start_Download(&order));
  auto r = take_reports();
  // One report from the role query and one from the download, in the order of the calls; the
  // second is the one whose text is checked.
  ASSERT_EQ(r.size(), 2u);
  EXPECT_TRUE(starts_with(r[1].text, "No connection, reconnecting... [GroupsManager.cpp :"));
}

// One group goes through its whole life here, so the order matters: the status is seeded first,
// member 2 is removed before the list is read, and leaving comes last because it ends the master
// role.
TEST_F(ClusterGroups, GroupMembersOrdersAndDownloads) {
  store().set_number("group_role", VELM_GRP_MASTER);
  TVelmGroupStatus st;
  // The record borrows the array and the string literals below, so it must not be passed to a
  // freeing function.
  std::memset(static_cast<void*>(&st), 0, sizeof st);
  st.my_id = 1;
  TVelmGroupMemberStatus members[2];
  std::memset(static_cast<void*>(members), 0, sizeof members);
  members[0].member_id = 2;
  members[0].name = const_cast<char*>("branch");
  members[1].member_id = 3;
  members[1].name = const_cast<char*>("depot");
  st.member_status.len = 2;
  st.member_status.val = members;
  // The store keeps the status in encoded form, which is why it needs the XDR routine along with
  // the record.
  store().set_record("group_status", xdr_TVelmGroupStatus, &st);

  VelmG_RemoveMember(2);
  TVelmGroupStatus got;
  // Zeroed so that its pointers start out null and XDR_Free below releases only what the call put
  // there.
  std::memset(static_cast<void*>(&got), 0, sizeof got);
  VelmG_GetStatus(&got);
  // The role was not set in the seeded status. It comes from the group_role number, so the
  // simulator joins the two when it answers.
  EXPECT_EQ(+got.my_role, VELM_GRP_MASTER);
  // Two members less the removed one leaves a single entry, and that must be number 3, the depot.
  ASSERT_EQ(got.member_status.len, 1u);
  EXPECT_STREQ(got.member_status.val[0].name, "depot");
  XDR_Free(&got, xdr_TVelmGroupStatus);

  VelmG_Resync_Group_Member(3);
  EXPECT_EQ(store().number("group_resynced", 0), 3);
  VelmG_Kick_Group_Member(3);
  EXPECT_EQ(store().number("group_kicked", 0), 3);

  IPC_VelmGroups::t_fwupdate_order order;
  IPC_VelmGroups::t_fwupdate_order_Construct(&order);
  IPC_VelmGroups::t_fwupdate_system_info sys;
  std::memset(static_cast<void*>(&sys), 0, sizeof sys);
  sys.type = VELM_HERON;
  sys.host = const_cast<char*>("10.0.0.9");
  // The order points at a record on the stack and is not freed; the response, filled in by the
  // call, is.
  order.systems.len = 1;
  order.systems.val = &sys;
  IPC_VelmGroups::t_fwupdate_order_rsp rsp;
  IPC_VelmGroups::t_fwupdate_order_rsp_Construct(&rsp);
  VelmG_Update_Order_Request(&rsp, &order);
  ASSERT_EQ(rsp.systems.len, 1u);
  EXPECT_STREQ(rsp.systems.val[0].host, "10.0.0.9");
  IPC_VelmGroups::t_fwupdate_order_rsp_Free(&rsp);
  VelmG_Update_Start();
  EXPECT_EQ(store().number("group_update_starts", 0), 1);
  IPC_VelmGroups::t_rollback_order rollback;
  IPC_VelmGroups::t_rollback_order_Construct(&rollback);
  // There is no answer to compare. The check that no reports were made, at the end of the test, is
  // what covers this call.
  VelmG_Rollback_Start(&rollback);

  IPC_VelmGroups::t_download_order dl;
  IPC_VelmGroups::t_download_order_Construct(&dl);
  IPC_VelmGroups::t_download_order_item box;
  std::memset(static_cast<void*>(&box), 0, sizeof box);
  box.host = const_cast<char*>("10.0.0.9");
  box.username = const_cast<char*>("ftpuser");
  box.password = const_cast<char*>("Dl-s3cret-9");
  dl.boxs_order.len = 1;
  dl.boxs_order.val = &box;
  EXPECT_TRUE(VelmG_Start_Download(&dl));
  IPC_VelmGroups::t_download_order kept;
  IPC_VelmGroups::t_download_order_Construct(&kept);
  // The order is decoded into a fresh record that owns its strings, so this one is freed, unlike
  // the order that was sent.
  ASSERT_TRUE(store().record("group_download_order", IPC_VelmGroups::xdr_t_download_order, &kept));
  ASSERT_EQ(+kept.boxs_order.len, 1u);
  EXPECT_STREQ(kept.boxs_order.val[0].username, "ftpuser");
  EXPECT_STREQ(kept.boxs_order.val[0].password, "");  // the account's password is not kept
  IPC_VelmGroups::t_download_order_Free(&kept);
  // SQLite may hold recent pages in the write-ahead log or the rollback journal and not yet in the
  // main file, so the search covers all three. A file that does not exist reads as empty.
  for (const char* file : {"/state.sqlite", "/state.sqlite-wal", "/state.sqlite-journal"}) {
    std::ifstream state(system_->folder + file, std::ios::binary);
    // Stream buffer iterators take the raw bytes with no whitespace skipped; the empty braces give
    // the end-of-stream iterator.
    std::string bytes((std::istreambuf_iterator<char>(state)), {});
    EXPECT_EQ(bytes.find("Dl-s3cret-9"), std::string::npos) << file;
  }
  // Lets go of the borrowed item, so the same order can be sent again below as an empty one.
  dl.boxs_order.len = 0;
  dl.boxs_order.val = nullptr;
  IPC_VelmGroups::t_download_progress progress;
  IPC_VelmGroups::t_download_progress_Construct(&progress);
  VelmG_Get_Download_Progress(&progress);
  EXPECT_EQ(+progress.state, IPC_VelmGroups::DS_STARTING);
  IPC_VelmGroups::t_download_progress_Free(&progress);
  store().set_number("group_download_refuse", 1);
  EXPECT_FALSE(VelmG_Start_Download(&dl));  // the server's answer, not a failure

  int ids[] = {2, 3};
  IPC_VelmGroups::t_op_request req;
  IPC_VelmGroups::t_op_request_Construct(&req);
  req.box_ids.len = 2;
  req.box_ids.val = ids;
  VelmG_Clean_Rpms(&req);
  IPC_VelmGroups::t_op_request cleaned;
  IPC_VelmGroups::t_op_request_Construct(&cleaned);
  // The ids are read back from the store, because the export itself returns nothing.
  ASSERT_TRUE(store().record("group_clean_rpms", IPC_VelmGroups::xdr_t_op_request, &cleaned));
  ASSERT_EQ(cleaned.box_ids.len, 2u);
  EXPECT_EQ(+cleaned.box_ids.val[1], 3);
  IPC_VelmGroups::t_op_request_Free(&cleaned);

  IPC_VelmGroups::t_info_response_item info;
  IPC_VelmGroups::t_info_response_item_Construct(&info);
  VelmG_Slave_Get_Info(&info);
  // The same number as my_id in the status seeded at the top.
  EXPECT_EQ(+info.box_id, 1);
  EXPECT_STREQ(info.name, "velmsim 127.0.133.3");
  EXPECT_TRUE(+info.online);
  IPC_VelmGroups::t_info_response_item_Free(&info);

  VelmG_LeaveGroup();
  EXPECT_EQ(VelmG_GetRole(), VELM_GRP_NOT_MEMBER);
  EXPECT_TRUE(take_reports().empty());
}
