// The real VelmAdmin binary against a velmsim system (127.0.221.1), driven through its UI-test
// interface: the border-controller action opens the Session Border Controller window from the
// area's registration, a new port range applied through its wrapper reaches the system, and the
// bandwidth, SIP and RTP, codec profile and system clock actions open their windows.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AdminProgram.h"
#include "KDB_Network.h"
#include "IPC_IpDefaults.h"
#include "sim/Sim_Control.h"
#include "sim/Sim_Demo.h"
#include "sim/Sim_System_Store.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"
#include "xrpc/XRPC_Error.h"

namespace {

constexpr const char* kPassword = "SettingsProg-Pw1";

int storedSbcStart(Velmsim& sim) {
  return stored_setting<X_Network_RTP_SBC_Config>(sim, Network_config_module, inst_Network_sbc, xdr_X_Network_RTP_SBC_Config,
                                                  [](const X_Network_RTP_SBC_Config& c) { return int(c.val_.rtp_start_port.val_); });
}

TEST(SettingsProgram, TheBorderControllerActionOpensTheWindow) {
  Sim_Fixture system(admin_program_system(loopback((221u << 8) | 1u), kPassword));
  ASSERT_EQ(storedSbcStart(*system.sim), 20000);

  AdminProgram program;
  ASSERT_TRUE(program.start(system, kPassword));
  AdminProcess& admin = *program.process;
  UTCController& utc = *program.utc;
  const int wid = utc.command(0, "ALG");
  ASSERT_GT(wid, 0) << admin.output();
  EXPECT_EQ(utc.get(wid, "RTPStarting"), "20000");
  EXPECT_EQ(utc.get(wid, "Networks"), "0.0.0.0");
  EXPECT_TRUE(utc.set(wid, "RTPStarting", "30000"));
  EXPECT_EQ(utc.get(wid, "RTPEnding"), "30959");
  EXPECT_EQ(utc.command(wid, "Apply"), 0);
  EXPECT_TRUE(wait_for([&] { return storedSbcStart(*system.sim) == 30000; }, 10000)) << admin.output();
  const int bw = utc.command(0, "BandWidthManage");
  ASSERT_GT(bw, 0) << admin.output();
  EXPECT_EQ(utc.get(bw, "Bandwidth"), "1024");
  // The other windows of the area open from their actions with their wrappers.
  const int sip = utc.command(0, "SIPandRTP");
  ASSERT_GT(sip, 0) << admin.output();
  EXPECT_EQ(utc.get(sip, "UDP"), "5060");
  const int codecs = utc.command(0, "Codecs");
  ASSERT_GT(codecs, 0) << admin.output();
  EXPECT_EQ(utc.command(codecs, "CodecsPage"), 0);
  EXPECT_EQ(utc.get(codecs, "InterCodec"), "Low bandwidth");
  const int clock = utc.command(0, "SystemClock");
  ASSERT_GT(clock, 0) << admin.output();
  EXPECT_EQ(utc.get(clock, "NTPServers"), "");
  const int settings = utc.command(0, "SystemSettings");
  ASSERT_GT(settings, 0) << admin.output();
  EXPECT_EQ(utc.get(settings, "Domain"), "example.com");
  EXPECT_EQ(utc.get(settings, "GetApplyStatus"), "False");
  EXPECT_TRUE(utc.set(settings, "Domain", "works.example.org"));
  EXPECT_EQ(utc.get(settings, "GetApplyStatus"), "True");
  const int locations = utc.command(0, "Locations");
  ASSERT_GT(locations, 0) << admin.output();
  // The IP ranges through the window's commands: "NewIPRange" opens the dialog, whose range is
  // taken by OK; the new row is current, so "EditIPRange" opens the dialog for it; "DeleteIPRange"
  // removes ranges until none is left, when both answer -1.
  const int added = utc.command(locations, "NewIPRange");
  ASSERT_GT(added, 0) << admin.output();
  EXPECT_EQ(utc.command(added, "IPRange"), 0);
  EXPECT_TRUE(utc.set(added, "FirstIP", "10.90.0.1"));
  EXPECT_TRUE(utc.set(added, "LastIP", "10.90.0.9"));
  EXPECT_EQ(utc.command(added, "Apply"), 0);
  const int edited = utc.command(locations, "EditIPRange");
  ASSERT_GT(edited, 0) << admin.output();
  EXPECT_EQ(utc.command(edited, "Close"), 0);
  int deleted = 0;
  while (deleted < 70 && utc.command(locations, "DeleteIPRange") == 0) ++deleted;
  EXPECT_GE(deleted, 1);
  EXPECT_LE(deleted, 64);
  EXPECT_EQ(utc.command(locations, "EditIPRange"), -1);
  EXPECT_EQ(utc.command(locations, "DeleteIPRange"), -1);
  EXPECT_TRUE(program.exit());
}

// The system restarted from the program while the System Settings window is open: the program
// restores the connection, the window is enabled again and the next change is applied.
TEST(SettingsProgram, TheSettingsWindowAppliesAgainAfterARestart) {
  Sim_Fixture system(admin_program_system(loopback((221u << 8) | 2u), kPassword));
  // The system's addresses as an appliance knows them (a loopback main address is refused).
  IpDefaults main{};
  main.ip = 0x0A010203;  // 10.1.2.3
  main.ip_alt = 0x0A010204;
  main.nml = 24;
  main.gw = 0x0A010201;
  system.sim->system_store().set_record("simple_ip", xdr_IpDefaults, &main);
  AdminProgram program;
  ASSERT_TRUE(program.start(system, kPassword));
  AdminProcess& admin = *program.process;
  ASSERT_GT(program.utc->command(0, "SystemSettings"), 0) << admin.output();
  const std::int64_t before = system.sim->control().count("restart");
  EXPECT_EQ(program.utc->command(0, "Restart"), 0) << admin.output();
  EXPECT_EQ(system.sim->control().count("restart"), before + 1);
  ASSERT_TRUE(wait_for([&] { return system.sim->reboots() == 1; }, 10000));
  ASSERT_TRUE(program.connect(system.sim->model(), 1, 30000)) << admin.output();
  UTCController& utc = *program.utc;
  EXPECT_EQ(utc.command(-1, "GetWndByClass", "TConnectionLostDlg"), -1);
  const int settings = utc.command(-1, "GetWndByClass", "TfrmSystemSettings");
  ASSERT_GT(settings, 0) << "the window is left disabled: " << admin.output();
  ASSERT_TRUE(utc.set(settings, "Domain", "works.example.org"));
  EXPECT_EQ(utc.get(settings, "GetApplyStatus"), "True");
  EXPECT_EQ(utc.command(settings, "Apply"), 0) << admin.output();
  EXPECT_EQ(utc.get(settings, "GetApplyStatus"), "False");
  EXPECT_EQ(system.sim->control().count("restart"), before + 1);
  EXPECT_EQ(utc.command(settings, "Close"), 0);
  const int again = utc.command(0, "SystemSettings");
  ASSERT_GT(again, 0) << admin.output();
  EXPECT_EQ(utc.get(again, "Domain"), "works.example.org");
  EXPECT_TRUE(program.exit());
}

// The demonstration system's settings as scripts/run shows them: its addresses pass the window's
// checks, so a change applies without an error.
TEST(SettingsProgram, TheDemonstrationSystemsSettingsApply) {
  Sim_Fixture system(admin_program_system(loopback((221u << 8) | 3u), kPassword, kSimDemoSystemType));
  ASSERT_TRUE(sim_seed_demo(*system.sim).seeded);
  AdminProgram program;
  ASSERT_TRUE(program.start(system, kPassword));
  AdminProcess& admin = *program.process;
  UTCController& utc = *program.utc;
  const int settings = utc.command(0, "SystemSettings");
  ASSERT_GT(settings, 0) << admin.output();
  ASSERT_TRUE(utc.set(settings, "Domain", "demo.example.org"));
  EXPECT_EQ(utc.command(settings, "Apply"), 0) << admin.output();
  EXPECT_EQ(utc.get(settings, "GetApplyStatus"), "False") << admin.output();
  EXPECT_EQ(admin.output().find("Message box answered without showing (error)"), std::string::npos) << admin.output();
  EXPECT_TRUE(program.exit());
}

}  // namespace
