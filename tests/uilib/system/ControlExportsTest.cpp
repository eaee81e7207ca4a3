// DHCP, patches and line calibration against velmsim: the internal subnet rebuilt from the inner
// base address, a refused configuration, the patch list and its operations, calibration requests,
// progress and results.
#include <cstring>

#include "SystemTestSupport.h"
#include "xrpc/XRPC_Free.h"

using namespace system_test;

namespace {

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Environment);

// A fixture number of its own, different from those of the other two fixtures.
class ControlExports : public Connected {
 protected:
  ControlExports() : Connected(4) {}
};

// A text sent as null comes back empty.
bool no_text(const char* t) { return !t || !*t; }

// Mask and time offset are parameters because the two sources of defaults differ: the init export
// gives 0xFFFFFFFF and 0x7FFFFFFF, the rebuilt internal subnet 0xFFFFFF00 and 0. The subnet
// address is not looked at here, so callers check it themselves.
void expect_subnet_defaults(const t_dhcp_subnet_cfg& s, std::uint32_t mask, std::int32_t offset) {
  EXPECT_EQ(+s.mask, mask);
  EXPECT_EQ(+s.range.first, 0u);
  EXPECT_EQ(+s.range.last, 0u);
  EXPECT_EQ(+s.opt.def_lease_time, 0u);
  EXPECT_EQ(+s.opt.time_offset, offset);
  EXPECT_EQ(+s.opt.def_gateway, 0u);
  EXPECT_TRUE(no_text(s.opt.def_domain));
  EXPECT_TRUE(no_text(s.opt.dns));
  EXPECT_TRUE(no_text(s.opt.ntp));
  EXPECT_TRUE(no_text(s.opt.tftp));
  // The two flags are set while the matching texts are empty.
  EXPECT_TRUE(+s.opt.dns_default);
  EXPECT_TRUE(+s.opt.ntp_default);
}

}  // namespace

// Uses plain TEST, without the fixture, since the defaults are filled in with no connection.
TEST(DhcpInit, AnyRecordGetsTheDefaults) {
  t_dhcp_cfg c;
  // A pattern other than zero shows up any checked field that the init leaves alone. It also makes
  // the text pointers garbage, so the init has to overwrite them and must not free or read them.
  std::memset(static_cast<void*>(&c), 0x5A, sizeof c);
  IPS_Init_dhcp_cfg(&c);
  EXPECT_FALSE(+c.is_used);
  expect_subnet_defaults(c.internal_subnet_cfg, 0xFFFFFFFFu, 0x7FFFFFFF);
  expect_subnet_defaults(c.vlan1cfg, 0xFFFFFFFFu, 0x7FFFFFFF);
  EXPECT_EQ(+c.internal_subnet_cfg.subnet, 0u);
}

// What the caller puts in the internal subnet is thrown away and rebuilt, while the vlan1 part
// goes through untouched. Both setting exports have to behave this way, hence the loop.
TEST_F(ControlExports, TheInternalSubnetIsTheInnerBaseNetwork) {
  store().set_number("inner_base_ip", 0x0A010203);  // 10.1.2.3
  for (bool restart : {false, true}) {
    t_dhcp_cfg c;
    t_dhcp_cfg_Construct(&c);
    c.is_used = true;
    // These three internal values are there to be discarded: afterwards the subnet is the inner
    // network, the lease time is 0 and the dns text is empty.
    c.internal_subnet_cfg.subnet = 0xC0A80000u;
    c.internal_subnet_cfg.opt.def_lease_time = 3600;
    // Allocated with XRPC_Strdup because t_dhcp_cfg_Free releases the texts; a literal here would
    // be freed as well.
    c.internal_subnet_cfg.opt.dns = XRPC_Strdup("10.9.9.9");
    c.vlan1cfg.subnet = 0xAC100000u;
    c.vlan1cfg.mask = 0xFFFF0000u;
    c.vlan1cfg.opt.ntp = XRPC_Strdup("ntp.example");
    EXPECT_TRUE(restart ? IPS_Set_Dhcp_Cfg_And_Restart_Server(&c) : IPS_Set_Dhcp_Cfg(&c));
    t_dhcp_cfg_Free(&c);

    t_dhcp_cfg stored;
    t_dhcp_cfg_Construct(&stored);
    IPS_get_dhcp_cfg(&stored);
    EXPECT_TRUE(+stored.is_used);
    // The low byte of the inner base address is cleared by the mask: 0x0A010203 & 0xFFFFFF00 =
    // 0x0A010200.
    EXPECT_EQ(+stored.internal_subnet_cfg.subnet, 0x0A010200u);
    expect_subnet_defaults(stored.internal_subnet_cfg, 0xFFFFFF00u, 0);
    EXPECT_EQ(+stored.vlan1cfg.subnet, 0xAC100000u);  // as the caller built it
    EXPECT_EQ(+stored.vlan1cfg.mask, 0xFFFF0000u);
    EXPECT_STREQ(stored.vlan1cfg.opt.ntp, "ntp.example");
    t_dhcp_cfg_Free(&stored);
  }
  // Both passes stored a configuration, but only the second asked for a restart.
  EXPECT_EQ(store().number("dhcp_restarts", 0), 1);
  EXPECT_TRUE(take_reports().empty());
}

// A refusal here is reported, unlike a refused cluster command, which only returns false. It is of
// the generic class, so the connection stays.
TEST_F(ControlExports, ARefusedConfigurationIsReportedAndKeepsTheConnection) {
  store().set_number("dhcp_refuse", 1);
  t_dhcp_cfg c;
  t_dhcp_cfg_Construct(&c);
  EXPECT_FALSE(IPS_Set_Dhcp_Cfg(&c));
  t_dhcp_cfg_Free(&c);
  auto r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].cls, dxGeneric);
  EXPECT_TRUE(starts_with(r[0].text, "Unable to set DHCP configuration [IPSwitch_Interface.cpp :")) << r[0].text;
  EXPECT_TRUE(is_connected());
}

// One outcome record serves all the calls. It is freed after each one, before the next call fills
// it again, so that no description is leaked.
TEST_F(ControlExports, PatchesAreInstalledListedDescribedAndRemoved) {
  IPC_SC::PAM_Err err;
  IPC_SC::PAM_Err_Construct(&err);
  SCPATCH_Precheck_Patch(&err, "fix-1.patch");
  EXPECT_EQ(+err.code, IPC_SC::PAM_OK);
  IPC_SC::PAM_Err_Free(&err);
  SCPATCH_Install_Patch(&err, "fix-1.patch");
  EXPECT_EQ(+err.code, IPC_SC::PAM_OK);
  IPC_SC::PAM_Err_Free(&err);
  // The same name that passed before the installation fails now that the patch is installed.
  SCPATCH_Precheck_Patch(&err, "fix-1.patch");
  EXPECT_EQ(+err.code, IPC_SC::PAM_ERROR);
  IPC_SC::PAM_Err_Free(&err);
  // A name that climbs out of the directory gets an error code of its own. The list below, with
  // just one entry, shows that it left nothing behind.
  SCPATCH_Install_Patch(&err, "../escape.patch");
  EXPECT_EQ(+err.code, IPC_SC::PAM_SYNTAX_ERROR_1);
  IPC_SC::PAM_Err_Free(&err);

  IPC_SC::t_patchlist list;
  IPC_SC::t_patchlist_Construct(&list);
  SCPATCH_Get_Patchlist(&list);
  ASSERT_EQ(list.list.len, 1u);
  // Copied out because the list is freed before the id is used.
  std::int32_t id = list.list.val[0].id;
  EXPECT_STREQ(list.list.val[0].name, "fix-1.patch");
  EXPECT_STREQ(list.list.val[0].status, "installed");
  IPC_SC::t_patchlist_Free(&list);

  SCPATCH_Get_Patch_Info(&err, id);
  EXPECT_EQ(+err.code, IPC_SC::PAM_OK);
  EXPECT_STREQ(err.descr, "Patch fix-1.patch");
  IPC_SC::PAM_Err_Free(&err);
  SCPATCH_Remove_Patch(&err, id);
  EXPECT_EQ(+err.code, IPC_SC::PAM_OK);
  IPC_SC::PAM_Err_Free(&err);
  SCPATCH_Remove_Patch(&err, id);  // the server's outcome is passed on, not reported
  EXPECT_EQ(+err.code, IPC_SC::PAM_ERROR);
  IPC_SC::PAM_Err_Free(&err);
  EXPECT_TRUE(take_reports().empty());
}

TEST_F(ControlExports, CalibrationRequestsProgressAndResults) {
  IPC_Phone::TCalibrTask task;
  IPC_Phone::TCalibrTask_Construct(&task);
  task.phone_no = XRPC_Strdup("5551234");
  // Both start at -1, so if the calls left them alone the two would be equal and the later
  // inequality check would fail.
  std::int32_t echo = -1, gains = -1;
  std::int32_t r1 = CALIBR_RequestEchoRetAdj(&task, &echo);
  std::int32_t r2 = CALIBR_RequestGainsAdj(&task, &gains);
  IPC_Phone::TCalibrTask_Free(&task);
  EXPECT_EQ(r1, echo);
  EXPECT_EQ(r2, gains);
  EXPECT_NE(echo, gains);

  // Starts at a value other than the expected one, so the check on p proves that the call wrote
  // it.
  IPC_Phone::TCalibrProgr p = IPC_Phone::CLBR_WAIT;
  EXPECT_EQ(CALIBR_GetCalibrProgress(echo, &p), IPC_Phone::ERA_DONE);
  EXPECT_EQ(p, IPC_Phone::ERA_DONE);
  // Set by hand to an intermediate step, which shows that progress is looked up per request: the
  // echo request has already answered as done.
  store().set_calibration_progress(gains, IPC_Phone::RXGA_40_PRCNT);
  EXPECT_EQ(CALIBR_GetCalibrProgress(gains, &p), IPC_Phone::RXGA_40_PRCNT);

  IPC_Phone::TERAResult era;
  IPC_Phone::TERAResult_Construct(&era);
  CALIBR_GetEchoRetAdjRes(echo, &era);
  ASSERT_EQ(era.regs_set.len, 1u);
  // The simulator puts the low seven bits of the id in the first byte, so an id of 130 would
  // arrive as 2.
  EXPECT_EQ(+era.regs_set.val[0].data[0], char(echo & 0x7F));  // the id reached the member
  EXPECT_EQ(era.EchoLevels[IPC_Phone::C_FREQ_1810], -27);
  IPC_Phone::TERAResult_Free(&era);
  IPC_Phone::TGAResult ga;
  IPC_Phone::TGAResult_Construct(&ga);
  CALIBR_GetGainsAdjRes(gains, &ga);
  EXPECT_EQ(+ga.Rx.gain, 6);
  IPC_Phone::TGAResult_Free(&ga);

  std::int32_t ids[] = {echo, gains};
  IPC_Phone::TCalibrList stop;
  // The list borrows the local array and is therefore not freed.
  IPC_Phone::TCalibrList_Construct(&stop);
  stop.clbr_rqsts.len = 2;
  stop.clbr_rqsts.val = ids;
  CALIBR_StopCalibration(&stop);
  // Polled, because the stop may take effect only after the export has returned.
  ASSERT_TRUE(wait_for([&] { return !store().calibration_progress(gains); }));
  // A request that was stopped answers with the error step, and this too makes no report.
  EXPECT_EQ(CALIBR_GetCalibrProgress(gains, &p), IPC_Phone::CLBR_ERR);
  EXPECT_TRUE(take_reports().empty());
}

TEST_F(ControlExports, WithoutAConnectionTheValueExportsAnswerZero) {
  disconnect();
  IPC_Phone::TCalibrTask task;
  IPC_Phone::TCalibrTask_Construct(&task);
  // An arbitrary value that no call should write, so that an untouched output can be told from one
  // set to 0.
  std::int32_t id = 55;
  EXPECT_EQ(CALIBR_RequestEchoRetAdj(&task, &id), 0);
  EXPECT_EQ(id, 55);  // left as it was
  IPC_Phone::TCalibrProgr p = IPC_Phone::ERA_DONE;
  // The return value and the output part ways here: the function answers with its start value
  // while p keeps what the caller had in it.
  EXPECT_EQ(CALIBR_GetCalibrProgress(3, &p), IPC_Phone::CLBR_WAIT);
  EXPECT_EQ(p, IPC_Phone::ERA_DONE);
  t_dhcp_cfg c;
  t_dhcp_cfg_Construct(&c);
  EXPECT_FALSE(IPS_Set_Dhcp_Cfg(&c));
  t_dhcp_cfg_Free(&c);
  auto r = take_reports();
  // One for each of the three exports called, in call order, so index 2 belongs to the DHCP call.
  ASSERT_EQ(r.size(), 3u);
  EXPECT_TRUE(starts_with(r[0].text, "No connection, reconnecting... [PhoneManager.cpp :"));
  EXPECT_TRUE(starts_with(r[2].text, "No connection, reconnecting... [IPSwitch_Interface.cpp :"));
}
