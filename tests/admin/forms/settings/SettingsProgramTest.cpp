// The real VelmAdmin binary against a velmsim system (127.0.221.1), driven through its UI-test
// interface: the border-controller action opens the Session Border Controller window from the
// area's registration, a new port range applied through its wrapper reaches the system, and the
// bandwidth, SIP and RTP, codec profile and system clock actions open their windows.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AdminProgram.h"
#include "KDB_Network.h"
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
  EXPECT_TRUE(program.exit());
}

}  // namespace
