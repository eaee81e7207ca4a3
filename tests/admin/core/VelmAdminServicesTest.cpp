// What the real VelmAdmin installs for itself at start, seen through its UI-test interface against
// velmsim (127.0.59.x): the interface counts behind the PCM action, the cluster action on a system
// in no cluster, the debug log switched on at the last run, and syslog events in the open Syslog
// window, also after the connection was lost and the program logged in again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "AdminProgram.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Login_Upcalls.h"
#include "sim/Sim_Swr.h"
#include "sim/Velmsim.h"
#include "../../sim/SimTestSupport.h"

namespace {

constexpr const char* kPassword = "Services-Prog-Pw1";

Velmsim_Options system_at(std::uint32_t low, bool pstn = false) {
  Velmsim_Options o = admin_program_system(loopback((59u << 8) | low), kPassword);
  o.seed_pstn = pstn;
  return o;
}

TEST(VelmAdminServices, ThePCMActionFollowsTheSystemsPCMCircuits) {
  Sim_Fixture system(system_at(2, true));
  AdminProgram program;
  ASSERT_TRUE(program.start(system, kPassword));
  UTCController& utc = *program.utc;
  const int pcm = utc.command(0, "PCM");
  EXPECT_GT(pcm, 0) << program.output();
  EXPECT_TRUE(program.exit());
}

TEST(VelmAdminServices, TheClusterActionOffersTheJoinWizardOutsideACluster) {
  Sim_Fixture system(system_at(3));
  ASSERT_TRUE(system.sim->swr().set_interface_bridging("Ethernet 1", true));  // clusters need it
  AdminProgram program;
  ASSERT_TRUE(program.start(system, kPassword));
  UTCController& utc = *program.utc;
  EXPECT_EQ(utc.get(0, "ClusterType"), "CLUSTER_TYPE_NO_CLUSTER");
  const int wizard = utc.command(0, "ClusterWizard");
  ASSERT_GT(wizard, 0) << program.output();
  EXPECT_EQ(utc.command(wizard, "Close"), 0);
  EXPECT_EQ(utc.command(-1, "GetWndByClass", "TfrmClusterMonitor"), -1);
  EXPECT_TRUE(program.exit());
}

TEST(VelmAdminServices, TheDebugLogRunsAgainWhenItRanAtTheLastSwitch) {
  Sim_Fixture system(system_at(4));
  AdminProgram program;
  const std::string settings = program.home().root + "/cfg/Vedavo/Velm Administrator/VelmHeron";
  std::filesystem::create_directories(settings);
  std::ofstream(settings + "/velmadmin.ini") << "[Options]\nStartDebugServer=1\n";
  ASSERT_TRUE(program.start(system, kPassword));
  const std::filesystem::path logs = program.home().root + "/state/Vedavo/VelmAdmin/Logs";
  EXPECT_TRUE(std::filesystem::is_directory(logs / system.address())) << program.output();
  EXPECT_TRUE(program.exit());
}

// A critical event opens the Syslog window, which lists it; after the system was gone and the
// program logged in again, the next event reaches the same window.
TEST(VelmAdminServices, PushedSyslogEventsReachTheOpenSyslogWindowAlsoAfterANewLogin) {
  Velmsim_Options options = system_at(5);
  auto system = std::make_unique<Sim_Fixture>(options);
  AdminProgram program;
  ASSERT_TRUE(program.start(*system, kPassword));
  ASSERT_GE(velmsim_post_log_event(*system->sim, 1, 1, "Fan 1 failure"), 1u);
  int syslog = -1;
  ASSERT_TRUE(wait_for([&] { return (syslog = program.utc->command(-1, "GetWndByClass", "TfrmSyslog")) > 0; }, 20000))
      << program.output();
  EXPECT_TRUE(wait_for([&] { return program.utc->find(syslog, "sgSyslog", "Description", "Fan 1 failure"); }, 20000))
      << program.output();

  // The system goes and comes back on its state: the program logs in again.
  const std::string state = system->sim->state().path();
  program.utc.reset();
  system->sim->stop();
  system->sim.reset();
  ASSERT_TRUE(program.process->wait_output("Connection lost", 20000)) << program.output();
  options.state_file = state;
  system->sim = std::make_unique<Velmsim>(options);
  system->sim->start();
  ASSERT_TRUE(program.connect(system->sim->model(), 0, 60000));
  syslog = program.utc->command(-1, "GetWndByClass", "TfrmSyslog");
  ASSERT_GT(syslog, 0) << program.output();
  EXPECT_TRUE(wait_for([&] {
    velmsim_post_log_event(*system->sim, 2, 1, "Fan 2 failure");
    return wait_for([&] { return program.utc->find(syslog, "sgSyslog", "Description", "Fan 2 failure"); }, 3000);
  }, 30000)) << program.output();
  EXPECT_TRUE(program.exit());
}

}  // namespace
