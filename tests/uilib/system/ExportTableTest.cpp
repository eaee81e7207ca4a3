// Every system-area export velmsim serves, called once against it: its answer (as text) and the
// report it makes, if any.
#include <cstring>
#include <functional>

#include "SystemTestSupport.h"
#include "sim/Sim_Log_Server.h"
#include "xrpc/XRPC_Free.h"

using namespace system_test;

namespace {

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Environment);

// The rows of the table share this one connection and one simulator, so state set by an early row
// is still there for the later ones.
class ExportTable : public Connected {
 protected:
  ExportTable() : Connected(6) {}
};

// Gives each row a zeroed record in a single declaration, which keeps the lambdas short. It has no
// destructor that frees anything: a row whose answer holds allocated data has to call the matching
// free function itself.
template <class T>
struct Rec {
  T v;
  // Zero makes the pointers null and the lengths 0, so the record can be sent as an empty request
  // or filled in as an answer. The cast to void* avoids the compiler's warning about clearing a
  // class type that is not trivial.
  Rec() { std::memset(static_cast<void*>(&v), 0, sizeof v); }
};

// With n below, turns an answer into text, so that exports with different return types fit one
// table and are compared in one way.
std::string b(bool v) { return v ? "true" : "false"; }
// Takes long long so that unsigned 32-bit values keep their size: 0xFFFFFFFF becomes 4294967295
// and not -1.
std::string n(long long v) { return std::to_string(v); }

// A row holds the call as a function, so that building the table runs nothing. The calls are made
// one by one in the loop at the end, each followed by its own check of the reports.
struct Row {
  const char* name;
  // Makes the call, reduces the result to a text and releases what the answer holds. The text has
  // to be copied out before the release.
  std::function<std::string()> call;
  // Empty for exports that return nothing worth comparing; for those the row still checks the
  // reports and the connection.
  std::string answer;
  std::string report;  // start of the one report expected, empty for none
};

}  // namespace

// The rows depend on their order. Some read what an earlier row stored, and some expect a state
// that a later row changes, so new rows should be placed with that in mind.
TEST_F(ExportTable, EveryServedExportOnce) {
  // These settings come before the first call and decide several answers: role 2 for the group
  // rows, the status of both switchover rows, the rebuilt subnet of the DHCP row and the one event
  // that the log rows look for.
  store().set_number("group_role", VELM_GRP_SLAVE);
  store().set_number("cluster_switchover_status", IPC_SC::CLUSTER_ALREADY_SWITCHED);
  store().set_number("inner_base_ip", 0xC0A80101);
  // The time of 1000 lies inside the interval from 999 to 1001 that the row for time intervals
  // asks for.
  sim().log_server().add_event(3, 4, 1000, "first");
  const Row rows[] = {
      {"UIPSTN_GetModulesInfo", [] { Rec<t_module_info_list> r; UIPSTN_GetModulesInfo(&r.v);
         // The second module is the FXO one; the rows for the module type and for LogToPanel agree
         // with this layout, with the PCM module first.
         std::string t = n(r.v.info[1].type); t_module_info_list_Free(&r.v); return t; }, n(PSTN_FXO_HERON), ""},
      {"UIPSTN_GetInterfaceCountByType", [] { return n(UIPSTN_GetInterfaceCountByType(PSTN_PCM)); }, "2", ""},
      {"UIPSTN_GetTotalInterfaceCountByType", [] { return n(UIPSTN_GetTotalInterfaceCountByType(PSTN_FXO)); }, "8", ""},
      {"UIPSTN_GetSlotCount", [] { return n(UIPSTN_GetSlotCount()); }, "4", ""},
      {"UIPSTN_GetTotalSlotCount", [] { return n(UIPSTN_GetTotalSlotCount()); }, "4", ""},
      {"UIPSTN_ModuleType", [] { return n(UIPSTN_ModuleType(0)); }, n(PSTN_PCM_HERON), ""},
      {"UIPSTN_PanelToLog", [] { return n(UIPSTN_PanelToLog(PSTN_PCM, 0, 5)); }, "-1", "Request to PSTN Manager failed"},
      {"UIPSTN_LogToPanel", [] { t_pstn_board bd; std::int32_t s, p; UIPSTN_LogToPanel(PSTN_FXO, 2, &bd, &s, &p);
         // Three outputs are joined with slashes so that one text checks them all: logical FXO
         // interface 2 gives the FXO module, then 1, then 2.
         return n(bd) + "/" + n(s) + "/" + n(p); }, n(PSTN_FXO_HERON) + "/1/2", ""},
      {"UIPSTN_InterfacesPerBoard", [] { return n(UIPSTN_InterfacesPerBoard(PSTN_PCM_HERON, PSTN_PCM)); }, "2", ""},
      {"UIPSTN_TotalInterfacesPerBoard", [] { return n(UIPSTN_TotalInterfacesPerBoard(PSTN_PCM_HERON, PSTN_FXS)); }, "0", ""},
      {"UIPSTN_Refresh", [] { UIPSTN_Refresh(); return std::string(); }, "", ""},
      {"SL_RegisterAdminUI", [] { IPC_LogServer::RangeRecord r{0, 0}; SL_RegisterAdminUI(&r);
         // Compares the width of the range and not its ends, so the row does not depend on which
         // ids the log gives out.
         return n(r.to - r.from); }, "0", ""},
      {"SL_CheckImportantEvents", [] { SL_CheckImportantEvents(); return std::string(); }, "", ""},
      {"SL_RefreshMessageIdRange", [] { IPC_LogServer::RangeRecord r{0, 0}; SL_RefreshMessageIdRange(&r);
         return n(r.to - r.from); }, "0", ""},
      {"SL_GetEventsInRange", [] { IPC_LogServer::LogEventArray a; IPC_LogServer::LogEventArray_Construct(&a);
         // The upper end is far above any id this test reaches, so the event added before the
         // table falls inside the range.
         IPC_LogServer::RangeRecord r{0, 1 << 30}; SL_GetEventsInRange(&a, &r);
         // The message is copied into a string before the array that owns it is freed. An empty
         // array gives an empty text, so a missing event shows up as a wrong answer and not as a
         // bad read.
         std::string t = a.events.len ? a.events.val[0].eventMessage : ""; IPC_LogServer::LogEventArray_Free(&a);
         return t; }, "first", ""},
      {"SL_GetIdRangeByTimeInterval", [] { IPC_LogServer::RangeRecord r{-1, -1};
         // The range starts at -1 for both ends, and only the difference is compared.
         IPC_LogServer::TimeIntervalRecord i{999, 1001}; SL_GetIdRangeByTimeInterval(&r, &i);
         return n(r.to - r.from); }, "0", ""},
      {"SL_GetSyslogEventTypes", [] { IPC_LogServer::LogEventTypeRecordList l;
         IPC_LogServer::LogEventTypeRecordList_Construct(&l); SL_GetSyslogEventTypes(&l);
         IPC_LogServer::LogEventTypeRecordList_Free(&l); return std::string(); }, "", ""},
      {"SL_SetSyslogEventTypes", [] { IPC_LogServer::LogEventTypeRecordList l;
         IPC_LogServer::LogEventTypeRecordList_Construct(&l); SL_SetSyslogEventTypes(&l); return std::string(); }, "", ""},
      {"SL_ResetAllPCMStatistics", [] { SL_ResetAllPCMStatistics(); return std::string(); }, "", ""},
      {"SL_ResetPCMStatisticsForCircuit", [] { SL_ResetPCMStatisticsForCircuit(2); return std::string(); }, "", ""},
      {"SL_ResetSIPStatistics", [] { SL_ResetSIPStatistics(); return std::string(); }, "", ""},
      {"SL_GetSIPStatistics", [] { Rec<SIPStatisticsRecord> r; SL_GetSIPStatistics(&r.v); return n(r.v.failedRegAtt); }, "0", ""},
      {"SL_GetSystemStartTime", [] { std::uint32_t t = 0; return b(SL_GetSystemStartTime(&t) == t && t > 0); }, "true", ""},
      {"SL_GetHardwareMonitors", [] { Rec<IPC_LogServer::HardwareMonitorsRecord> r; SL_GetHardwareMonitors(&r.v);
         // Only the absence of a report is checked; the readings are released with the record's
         // own XDR routine.
         XDR_Free(&r.v, IPC_LogServer::xdr_HardwareMonitorsRecord); return std::string(); }, "", ""},
      {"SL_GetHwMonitorsForClusterNodes", [] { Rec<IPC_LogServer::HardwareMonitorsArrayRecord> r;
         SL_GetHwMonitorsForClusterNodes(&r.v); XDR_Free(&r.v, IPC_LogServer::xdr_HardwareMonitorsArrayRecord);
         return std::string(); }, "", ""},
      {"SL_GetPSTNStatuses", [] { Rec<PstnStatesToUi> r; SL_GetPSTNStatuses(&r.v); XDR_Free(&r.v, xdr_PstnStatesToUi);
         return std::string(); }, "", ""},
      {"SL_AddTextError", [] { SL_AddTextError("table", 3); return std::string(); }, "", ""},
      {"SL_AddRandomEvents", [] { SL_AddRandomEvents(2); return std::string(); }, "", ""},
      {"SL_ResetITSPStatistics", [] { SL_ResetITSPStatistics(); return std::string(); }, "", ""},
      {"SL_GetITSPStatistics", [] { Rec<ITSP_StatisticsRecord_Array> r; SL_GetITSPStatistics(&r.v);
         // The length is turned into text first, because the free comes before the return.
         std::string t = n(r.v.itsp_stat_list.len); XDR_Free(&r.v, xdr_ITSP_StatisticsRecord_Array); return t; }, "0", ""},
      {"CLST_ConfigureCluster", [] { Rec<IPC_SC::t_full_cluster_config> r; return b(CLST_ConfigureCluster(&r.v)); }, "true", ""},
      {"CLST_ConfigureMember", [] { Rec<IPC_SC::t_cluster_local_config> r; r.v.cluster_id = 4;
         // This id is read back by the CLST_GetMemberStatus row further down, so that row has to
         // stay after this one and its expected 4 has to match.
         return b(CLST_ConfigureMember(&r.v)); }, "true", ""},
      {"CLST_TestConfigureMemberV2", [] { Rec<IPC_SC::t_cluster_local_config> c; Rec<IPC_SC::t_try_non_master_status> s;
         return b(CLST_TestConfigureMemberV2(&s.v, &c.v)); }, "false", ""},  // no master of cluster 0 anywhere
      {"CLST_GetClusterStatus", [] { Rec<IPC_SC::t_full_cluster_config_status> r; CLST_GetClusterStatus(&r.v);
         // The contents are not compared here; ClusterGroupsTest.cpp checks them field by field.
         IPC_SC::t_full_cluster_config_status_Free(&r.v); return std::string(); }, "", ""},
      {"CLST_GetMemberStatus", [] { Rec<IPC_SC::t_cluster_local_status> r; CLST_GetMemberStatus(&r.v);
         return n(r.v.config.cluster_id); }, "4", ""},
      {"CLST_ControlledSwitchover", [] { return n(CLST_ControlledSwitchover(1)); }, n(IPC_SC::CLUSTER_ALREADY_SWITCHED), ""},
      {"CLST_ControlledSwitchback", [] { return n(CLST_ControlledSwitchback()); }, n(IPC_SC::CLUSTER_ALREADY_SWITCHED), ""},
      {"CLST_ShutdownStandby", [] { return b(CLST_ShutdownStandby()); }, "true", ""},
      {"CLST_GetDuplicateMasterInfo", [] { Rec<IPC_SC::t_cluster_dup_master_info> r; CLST_GetDuplicateMasterInfo(&r.v);
         // The name is an array of bytes that are not char, hence the cast before it is made into
         // a string.
         return std::string(reinterpret_cast<const char*>(r.v.PassiveStandbyNodeName)); }, "standby", ""},
      {"CLST_AcceptCurrentMaster", [] { return b(CLST_AcceptCurrentMaster(0)); }, "true", ""},
      {"CLST_ConfigMetallicSwitches", [] { Rec<IPC_SC::t_cluster_qrb_config> r; return b(CLST_ConfigMetallicSwitches(&r.v)); }, "true", ""},
      {"VelmG_GetRole", [] { return n(VelmG_GetRole()); }, "2", ""},
      {"VelmG_GetStatus", [] { Rec<TVelmGroupStatus> r; VelmG_GetStatus(&r.v); std::string t = n(r.v.my_role);
         // Agrees with the role set before the table and with the VelmG_GetRole row. Both have to
         // come before the row that leaves the group.
         XDR_Free(&r.v, xdr_TVelmGroupStatus); return t; }, "2", ""},
      {"VelmG_RemoveMember", [] { VelmG_RemoveMember(5); return std::string(); }, "", ""},
      {"VelmG_LeaveGroup", [] { VelmG_LeaveGroup(); return n(VelmG_GetRole()); }, "0", ""},
      {"VelmG_Update_Order_Request", [] { Rec<IPC_VelmGroups::t_fwupdate_order> o; Rec<IPC_VelmGroups::t_fwupdate_order_rsp> r;
         // An order without systems gets a response without systems.
         VelmG_Update_Order_Request(&r.v, &o.v); return n(r.v.systems.len); }, "0", ""},
      {"VelmG_Update_Start", [] { VelmG_Update_Start(); return std::string(); }, "", ""},
      {"VelmG_Rollback_Start", [] { Rec<IPC_VelmGroups::t_rollback_order> o; VelmG_Rollback_Start(&o.v);
         // Sends an empty order; nothing comes back, so the row passes if no report is made and
         // the connection holds.
         return std::string(); }, "", ""},
      {"VelmG_Resync_Group_Member", [] { VelmG_Resync_Group_Member(6); return std::string(); }, "", ""},
      {"VelmG_Kick_Group_Member", [] { VelmG_Kick_Group_Member(6); return std::string(); }, "", ""},
      {"VelmG_Start_Download", [] { Rec<IPC_VelmGroups::t_download_order> o; return b(VelmG_Start_Download(&o.v)); }, "true", ""},
      {"VelmG_Get_Download_Progress", [] { Rec<IPC_VelmGroups::t_download_progress> r; VelmG_Get_Download_Progress(&r.v);
         // Comes after the row that starts a download, and expects the starting state.
         return n(r.v.state); }, n(IPC_VelmGroups::DS_STARTING), ""},
      {"VelmG_Clean_Rpms", [] { Rec<IPC_VelmGroups::t_op_request> r; VelmG_Clean_Rpms(&r.v); return std::string(); }, "", ""},
      {"VelmG_Slave_Get_Info", [] { Rec<IPC_VelmGroups::t_info_response_item> r; VelmG_Slave_Get_Info(&r.v);
         std::string t = r.v.version ? r.v.version : ""; IPC_VelmGroups::t_info_response_item_Free(&r.v);
         // Asks only that some version is given, so a new version number does not break the table.
         return b(!t.empty()); }, "true", ""},
      {"IPS_get_dhcp_cfg", [] { Rec<t_dhcp_cfg> r; IPS_get_dhcp_cfg(&r.v); std::string t = n(r.v.vlan1cfg.mask);
         // Has to run before the two rows that store a configuration. The record started out as
         // zero, so the mask of all ones must have come from the call.
         t_dhcp_cfg_Free(&r.v); return t; }, n(0xFFFFFFFFu), ""},
      {"IPS_Set_Dhcp_Cfg_And_Restart_Server", [] { t_dhcp_cfg c; t_dhcp_cfg_Construct(&c);
         // The subnet is read from the caller's own record after the call, which shows that the
         // export rebuilds it in place: 0xC0A80101 with the low byte cleared is 0xC0A80100.
         bool ok = IPS_Set_Dhcp_Cfg_And_Restart_Server(&c); std::string t = b(ok) + "/" + n(c.internal_subnet_cfg.subnet);
         t_dhcp_cfg_Free(&c); return t; }, "true/" + n(0xC0A80100u), ""},
      {"IPS_Set_Dhcp_Cfg", [] { t_dhcp_cfg c; t_dhcp_cfg_Construct(&c); bool ok = IPS_Set_Dhcp_Cfg(&c);
         t_dhcp_cfg_Free(&c); return b(ok); }, "true", ""},
      {"SCPATCH_Get_Patchlist", [] { Rec<IPC_SC::t_patchlist> r; SCPATCH_Get_Patchlist(&r.v);
         // Expects no patches, so it has to stay ahead of the row that installs p1.
         std::string t = n(r.v.list.len); IPC_SC::t_patchlist_Free(&r.v); return t; }, "0", ""},
      {"SCPATCH_Precheck_Patch", [] { Rec<IPC_SC::PAM_Err> e; SCPATCH_Precheck_Patch(&e.v, "p1");
         IPC_SC::PAM_Err_Free(&e.v); return n(e.v.code); }, "0", ""},
      {"SCPATCH_Install_Patch", [] { Rec<IPC_SC::PAM_Err> e; SCPATCH_Install_Patch(&e.v, "p1");
         IPC_SC::PAM_Err_Free(&e.v); return n(e.v.code); }, "0", ""},
      {"SCPATCH_Get_Patch_Info", [] { Rec<IPC_SC::PAM_Err> e; SCPATCH_Get_Patch_Info(&e.v, 99);
         // Only p1 has been installed, so 99 is an id that no patch has. The error arrives as the
         // outcome in the record and not as a report, here and in the removal row below.
         IPC_SC::PAM_Err_Free(&e.v); return n(e.v.code); }, n(IPC_SC::PAM_ERROR), ""},
      {"SCPATCH_Remove_Patch", [] { Rec<IPC_SC::PAM_Err> e; SCPATCH_Remove_Patch(&e.v, 99);
         IPC_SC::PAM_Err_Free(&e.v); return n(e.v.code); }, n(IPC_SC::PAM_ERROR), ""},
      {"CALIBR_RequestEchoRetAdj", [] { Rec<IPC_Phone::TCalibrTask> t; std::int32_t id = 0;
         return b(CALIBR_RequestEchoRetAdj(&t.v, &id) == id && id > 0); }, "true", ""},
      {"CALIBR_RequestGainsAdj", [] { Rec<IPC_Phone::TCalibrTask> t; std::int32_t id = 0;
         return b(CALIBR_RequestGainsAdj(&t.v, &id) == id && id > 0); }, "true", ""},
      {"CALIBR_GetCalibrProgress", [] { IPC_Phone::TCalibrProgr p; return n(CALIBR_GetCalibrProgress(2, &p)); },
       n(IPC_Phone::RXGA_DONE), ""},
      {"CALIBR_GetEchoRetAdjRes", [] { Rec<IPC_Phone::TERAResult> r; CALIBR_GetEchoRetAdjRes(1, &r.v);
         // Asks for request 1 by number, and so relies on the echo request having been the first
         // one made in this simulator.
         std::string t = n(r.v.EchoLevels[0]); IPC_Phone::TERAResult_Free(&r.v); return t; }, "-31", ""},
      {"CALIBR_GetGainsAdjRes", [] { Rec<IPC_Phone::TGAResult> r; CALIBR_GetGainsAdjRes(2, &r.v);
         // Request 2 is the gains request, made after the echo request. Another calibration
         // request placed earlier in the table would shift both numbers.
         std::string t = n(r.v.Rx.gain); IPC_Phone::TGAResult_Free(&r.v); return t; }, "6", ""},
      {"CALIBR_StopCalibration", [] { Rec<IPC_Phone::TCalibrList> l; CALIBR_StopCalibration(&l.v); return std::string(); }, "", ""},
      {"FM_SendRpm", [] { FM_SendRpm("/nonexistent/velm-table.rpm", nullptr, nullptr); return std::string(); }, "",
       "unable to open file /nonexistent/velm-table.rpm"},
      {"FM_ExtractRpm", [] { FM_ExtractRpm("velm-table.rpm", RPM_SOFTWARE); return std::string(); }, "",
       "Unable to extract rpm file velm-table.rpm"},
      {"FM_ExtractLangRpm", [] { FM_ExtractLangRpm("velm-table.rpm"); return std::string(); }, "",
       "Unable to extract language rpm file velm-table.rpm"},
      {"FM_GetRpmVersion", [] { Rec<IPC_File_Transfer_io::t_rpm_ver> v; FM_GetRpmVersion(&v.v, RPM_KERNEL);
         // No file was ever transferred, as the rows above failed, so ok is false. That is part of
         // the answer and makes no report.
         std::string t = b(v.v.ok); IPC_File_Transfer_io::t_rpm_ver_Free(&v.v); return t; }, "false", ""},
      {"FM_GetRpmSummary", [] { Rec<IPC_File_Transfer_io::t_rpm_ver> v; FM_GetRpmSummary(&v.v, RPM_KERNEL);
         std::string t = b(v.v.ok); IPC_File_Transfer_io::t_rpm_ver_Free(&v.v); return t; }, "false", ""},
      {"FM_GetRpmVersionList", [] { Rec<IPC_File_Transfer_io::t_rpm_ver_array> v; FM_GetRpmVersionList(&v.v);
         std::string t = n(v.v.array.len); IPC_File_Transfer_io::t_rpm_ver_array_Free(&v.v); return t; }, "0", ""},
      {"FM_RevertRpm", [] { FM_RevertRpm(); return std::string(); }, "", "Unable to revert uploaded rpm file"},
      {"FM_RollbackRpm", [] { FM_RollbackRpm(); return std::string(); }, "", "Unable to rollback uploaded rpm file"},
      {"FM_GetRpmRollbackInfo", [] { Rec<IPC_File_Transfer_io::t_rollback_info> r; FM_GetRpmRollbackInfo(&r.v);
         // Nothing can be rolled back, which fits the row above, where the rollback itself is
         // reported as failed.
         std::string t = b(r.v.rollback_possible); IPC_File_Transfer_io::t_rollback_info_Free(&r.v); return t; }, "false", ""},
      {"FM_RpmCheckDuplicates", [] { FM_RpmCheckDuplicates(); return std::string(); }, "", ""},
      {"FM_RpmRepairDuplicates", [] { FM_RpmRepairDuplicates(); return std::string(); }, "", ""},
      {"FM_RpmAsyncSigCheck", [] { Rec<IPC_RPM_Extract_Manager::t_rpm_async_item> i;
         // The name borrows a literal, so the item must not be passed to a free function.
         i.v.name = const_cast<char*>("velm-table.rpm"); FM_RpmAsyncSigCheck(&i.v); return std::string(); }, "", ""},
      {"FM_RpmAsyncGetStatus", [] { Rec<IPC_RPM_Extract_Manager::t_rpm_async_status> s; FM_RpmAsyncGetStatus(&s.v);
         std::string t = n(s.v.errcode); IPC_RPM_Extract_Manager::t_rpm_async_status_Free(&s.v); return t; }, "2", ""},
  };
  // Checks the answer, then the reports, then the connection. The reports are taken after each
  // call, so that one left over is charged to the row that made it.
  for (const Row& row : rows) {
    // An expectation, so a wrong answer does not hide the results of the remaining rows; the name
    // tells which row failed.
    EXPECT_EQ(row.call(), row.answer) << row.name;
    auto r = take_reports();
    // Needs a branch of its own, because an empty prefix would match any report.
    if (row.report.empty()) {
      EXPECT_TRUE(r.empty()) << row.name << ": " << (r.empty() ? "" : r[0].text);
    } else {
      // Stops the test if there is not exactly one report, since the next line indexes it.
      ASSERT_EQ(r.size(), 1u) << row.name;
      EXPECT_TRUE(starts_with(r[0].text, row.report)) << row.name << ": " << r[0].text;
    }
    // Even the calls that are reported as failed must leave the connection up. Without it the rows
    // that follow would fail for a reason not their own, so the test ends here.
    ASSERT_TRUE(is_connected()) << row.name;
  }
}
