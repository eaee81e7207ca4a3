// What the real VelmAdmin installs for itself at start, seen through its UI-test interface against
// velmsim (127.0.59.x): the interface counts behind the PCM action, the cluster action on a system
// in no cluster, the debug log switched on at the last run, syslog events in the open Syslog
// window, also after the connection was lost and the program logged in again, and the hardware
// limits check of the stored configuration.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "AdminProgram.h"
#include "IPC_SC.h"
#include "IPC_SystemTypes.h"
#include "sim/Sim_Control.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Login_Upcalls.h"
#include "sim/Sim_Swr.h"
#include "sim/Sim_System_Store.h"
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

// The options of the settings file are read when the main window is set up and all written back
// at exit: a stored value stays, a key an earlier version used is taken over, a missing key gets
// its default, the device-id prefixes and the file's other sections stay.
TEST(VelmAdminServices, TheOptionsOfTheSettingsFileAreReadAtStartAndWrittenBackAtExit) {
  Sim_Fixture system(system_at(6));
  AdminProgram program;
  const std::string settings = program.home().root + "/cfg/Vedavo/Velm Administrator/VelmHeron";
  std::filesystem::create_directories(settings);
  std::ofstream(settings + "/velmadmin.ini") << "[Options]\nShowActualUserPassword=1\nDisabledIssues=7,9\n"
                                                "PhoneLookupExtPattern=15X\nUserDeviceUsrFilter=2\n"
                                                "[DeviceIdPrefixes]\nTarnM=TM\n[TfrmUsers]\nWidth=640\n";
  ASSERT_TRUE(program.start(system, kPassword));
  EXPECT_TRUE(program.exit());
  std::ifstream in(settings + "/velmadmin.ini");
  std::map<std::string, std::map<std::string, std::string>> ini;
  std::string section, line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 1 && line.front() == '[') section = line.substr(1, line.size() - 2);
    else if (const auto eq = line.find('='); eq != std::string::npos) ini[section][line.substr(0, eq)] = line.substr(eq + 1);
  }
  const auto& o = ini["Options"];
  const std::pair<const char*, const char*> expected[] = {
      {"ShowActualUserPassword", "1"}, {"AllowManualURIEditing", "1"}, {"UseURIFormula", "1"},
      {"FindUserFieldIndex", "0"}, {"AddAdminUserSearchBy", "0"}, {"LastImportMap", ""},
      {"AA_LastDirectory", ""}, {"AA_LastFileName", ""}, {"DisabledIssues", "7,9"},
      {"UserDeviceFormTrackKind", "0"}, {"UserDeviceUsrFilter", "2"}, {"UserDeviceDevFilter", "0"},
      {"SyslogPopupSound", ""}, {"cbPopupSound", "0"}, {"optPhoneLookupExtPattern", "15X"},
      {"optPhoneLookupDIDPattern", ""}, {"optPhoneLookupExtLength", "4"}, {"optPhoneLookupDIDLength", "7"},
      {"StartDirForTFTPManager", ""}, {"StartDebugServer", "0"}};
  for (const auto& [key, value] : expected) {
    ASSERT_TRUE(o.count(key)) << key << "\n" << program.output();
    EXPECT_EQ(o.at(key), value) << key;
  }
  ASSERT_TRUE(o.count("DeviceURIFormula"));
  EXPECT_EQ(o.at("DeviceURIFormula").rfind("<ID>@", 0), 0u) << o.at("DeviceURIFormula");
  ASSERT_TRUE(o.count("UploadLogDir"));
  EXPECT_FALSE(o.at("UploadLogDir").empty());  // the documents folder
  EXPECT_EQ(ini["DeviceIdPrefixes"]["TarnM"], "TM");
  EXPECT_EQ(ini["TfrmUsers"]["Width"], "640");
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
  // The program takes each event id once: a repeated post is a new event.
  std::int32_t next = 2;
  EXPECT_TRUE(wait_for([&] {
    velmsim_post_log_event(*system->sim, next++, 1, "Fan 2 failure");
    return wait_for([&] { return program.utc->find(syslog, "sgSyslog", "Description", "Fan 2 failure"); }, 3000);
  }, 30000)) << program.output();
  EXPECT_TRUE(program.exit());
}

// The main window's questions about the system, asked of the system itself: a system in no cluster,
// group or update, and the master of a 2-node cluster (its standby absent) and of a network group
// with a version to roll back to.
TEST(VelmAdminServices, TheMainWindowAnswersTheSystemsRolesNodesAndRollbackVersion) {
  struct Case {
    const char* what;
    std::uint32_t low;
    bool member;
    const char *group, *cluster, *nodes, *type, *backup;
  } cases[] = {
      {"alone", 6, false, "NotMember", "UnknownRole", "0", "CLUSTER_TYPE_NO_CLUSTER", "Unknown Version"},
      {"master", 7, true, "Master", "ClusterMaster", "1", "CLUSTER_2NODE11_TYPE", "14.0.5-2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sim_Fixture system(system_at(c.low));
    Sim_System_Store& s = system.sim->system_store();
    if (c.member) {
      IPC_SC::t_full_cluster_config config;
      std::memset(static_cast<void*>(&config), 0, sizeof config);
      config.ClusterType = IPC_SC::CLUSTER_2NODE_TYPE;
      config.ClusterID = 4;
      config.NumberOfNodes = 1;
      s.set_record("cluster_config", IPC_SC::xdr_t_full_cluster_config, &config);
      IPC_SC::t_cluster_local_config member;
      std::memset(static_cast<void*>(&member), 0, sizeof member);
      member.type = IPC_SC::CLUSTER_2NODE_TYPE;
      member.cluster_id = 4;
      member.port = 1;
      member.role = MASTER_NODE_ROLE;
      s.set_record("cluster_member", IPC_SC::xdr_t_cluster_local_config, &member);
      s.set_number("group_role", 1);
      s.install_package(0, "velm", "14.0.5-2");
      s.install_package(0, "velm", "14.0.6-1");
      s.set_number("rpm_last_type", 0);
    }
    AdminProgram program;
    ASSERT_TRUE(program.start(system, kPassword));
    UTCController& utc = *program.utc;
    EXPECT_EQ(utc.get(0, "GroupRole"), c.group) << program.output();
    EXPECT_EQ(utc.get(0, "ClusterRole"), c.cluster);
    EXPECT_EQ(utc.get(0, "NumberOfNodes"), c.nodes);
    EXPECT_EQ(utc.get(0, "ClusterType"), c.type);
    EXPECT_EQ(utc.get(0, "BackupVersion"), c.backup);
    // The get names answer no command; a command name answers no get.
    EXPECT_EQ(utc.command(0, "ClusterRole"), -1);
    EXPECT_EQ(utc.get(0, "Users"), "");
    EXPECT_TRUE(program.exit());
  }
}

// "ClusterType" from the system's cluster type and node count, row by row; a count the system
// gives as negative reads "None", which the type's conversion cannot read: that request gets no
// answer and the program goes on answering. A name outside the main window's table answers -1
// as a command and "Error!!!" as a get.
TEST(VelmAdminServices, TheMainWindowNamesTheClusterTypeByItsNodeCount) {
  struct Case {
    IPC_SC::VelmClusterType type;
    int nodes;
    const char *count, *answer;  // answer null: none
  } cases[] = {
      {IPC_SC::CLUSTER_4NODE_TYPE, 3, "3", "CLUSTER_4NODE_TYPE"},
      {IPC_SC::CLUSTER_NON_REDUNDANT, 2, "2", "CLUSTER_NON_REDUNDANT"},
      {IPC_SC::CLUSTER_NON_REDUNDANT, 4, "4", "CLUSTER_NON40_REDUNDANT"},
      {IPC_SC::CLUSTER_NON_REDUNDANT, 3, "3", "UNKNOWN_CLUSTER_TYPE"},
      {IPC_SC::CLUSTER_2NODE_TYPE, 2, "2", "CLUSTER_2NODE_TYPE"},
      {IPC_SC::CLUSTER_2NODE_TYPE, 4, "4", "UNKNOWN_CLUSTER_TYPE"},
      {IPC_SC::CLUSTER_2NODE_TYPE, -1, "None", nullptr},
  };
  std::uint32_t low = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.type)) + " with " + c.count);
    Sim_Fixture system(system_at(low++));
    Sim_System_Store& s = system.sim->system_store();
    IPC_SC::t_full_cluster_config config;
    std::memset(static_cast<void*>(&config), 0, sizeof config);
    config.ClusterType = c.type;
    config.ClusterID = 5;
    config.NumberOfNodes = c.nodes;
    s.set_record("cluster_config", IPC_SC::xdr_t_full_cluster_config, &config);
    IPC_SC::t_cluster_local_config member;
    std::memset(static_cast<void*>(&member), 0, sizeof member);
    member.type = c.type;
    member.cluster_id = 5;
    member.port = 1;
    member.role = MASTER_NODE_ROLE;
    s.set_record("cluster_member", IPC_SC::xdr_t_cluster_local_config, &member);
    AdminProgram program;
    ASSERT_TRUE(program.start(system, kPassword));
    UTCController& utc = *program.utc;
    EXPECT_EQ(utc.get(0, "NumberOfNodes"), c.count) << program.output();
    const std::string type = utc.get(0, "ClusterType");
    if (c.answer) EXPECT_EQ(type, c.answer);
    else EXPECT_EQ(type.find("CLUSTER"), std::string::npos) << type;
    EXPECT_EQ(utc.get(0, "ClusterRole"), "ClusterMaster");
    EXPECT_EQ(utc.command(0, "ExchangeConfig"), -1);
    EXPECT_EQ(utc.get(0, "ExchangeConfig"), "Error!!!");
    EXPECT_TRUE(program.exit());
  }
}

// "LeaveGroup" answers with the password dialog while it is open; its "OK" takes the system out of
// the group.
TEST(VelmAdminServices, LeaveGroupAnswersWithThePasswordDialogWhoseOKLeaves) {
  Sim_Fixture system(system_at(8));
  Sim_System_Store& s = system.sim->system_store();
  s.set_number("group_role", 1);
  AdminProgram program;
  ASSERT_TRUE(program.start(system, kPassword));
  UTCController& utc = *program.utc;
  const int dialog = utc.command(0, "LeaveGroup");
  ASSERT_GT(dialog, 0) << program.output();
  EXPECT_EQ(utc.command(-1, "GetWndByClass", "TConfirmPasswordDlg"), dialog);
  EXPECT_TRUE(utc.set(dialog, "Password", kPassword));
  EXPECT_EQ(utc.command(dialog, "OK"), 0);
  EXPECT_TRUE(wait_for([&] { return s.number("group_role", 1) == 0; }, 10000)) << program.output();
  EXPECT_EQ(utc.command(-1, "GetWndByClass", "TConfirmPasswordDlg"), -1);
  EXPECT_TRUE(program.exit());
}

// The stored configuration is checked against the model's hardware limits when the main window
// shows: a system holding more ITSPs than its model allows opens the limits window; within the
// limit no window opens.
TEST(VelmAdminServices, AStoredConfigurationBeyondTheHardwareLimitsOpensTheLimitsWindow) {
  struct Case {
    const char* what;
    std::uint32_t low;
    std::int32_t limit;
    bool opens;
  } cases[] = {{"beyond", 10, 0, true}, {"within", 11, 8, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sim_Fixture system(system_at(c.low));
    system.sim->system_store().set_hardware_limit(1, "KDB_MAX_SIP_SERVERS", c.limit);
    AdminProgram program;
    ASSERT_TRUE(program.start(system, kPassword));
    // The program registers with the controller after its main window has shown.
    const int limits = program.utc->command(-1, "GetWndByClass", "TfrmLimits");
    if (c.opens)
      EXPECT_GT(limits, 0) << program.output();
    else
      EXPECT_EQ(limits, -1) << program.output();
    EXPECT_TRUE(program.exit());
  }
}

// "Restart" asks the system for an immediate restart; the simulator's program stays.
TEST(VelmAdminServices, RestartAsksTheSystemForAnImmediateRestart) {
  Sim_Fixture system(system_at(9));
  AdminProgram program;
  ASSERT_TRUE(program.start(system, kPassword));
  const std::int64_t before = system.sim->control().count("restart");
  EXPECT_EQ(program.utc->command(0, "Restart"), 0) << program.output();
  EXPECT_EQ(system.sim->control().count("restart"), before + 1);
  EXPECT_EQ(system.sim->control().last("restart"), std::to_string(int(ST_IMMEDIATE)));
  EXPECT_TRUE(program.process->running());
  program.process->kill();
}

}  // namespace
