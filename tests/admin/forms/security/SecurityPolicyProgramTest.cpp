// The real VelmAdmin binary, started with "Debug", against velmsim (127.0.0.254), driven through its
// UI-test interface: a policy of about 2,000 nodes is loaded into the Security Policy Manager,
// a service renamed, a host group and a connection added through their dialogs; Apply is refused
// while another administrator holds the policy file and goes through once it is released; that
// administrator then reads the saved policy back.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "AdminProgram.h"
#include "CoreLogin.h"
#include "core/Login.h"
#include "forms/security/SPMBounds.h"
#include "forms/security/SPMDb.h"
#include "forms/security/SPMFile.h"
#include "forms/security/SPMNodes.h"
#include "forms/security/SPMProtocols.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Login.h"
#include "sim/Sim_Swr.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"
#include "WaitFor.h"
#include "SPMLargePolicy.h"

namespace {

using namespace SPM;
using KDB_SPMDb::TSPMNodeId;

constexpr const char* kSpmProgPassword = "PolicyProg-Pw1";

struct SecurityPolicyProgram : ::testing::Test {
  void SetUp() override {
    system = std::make_unique<Sim_Fixture>(admin_program_system(loopback(254u), kSpmProgPassword));
    ASSERT_TRUE(system->sim->login().add_admin("operator", kSpmProgPassword, 1));
  }
  void TearDown() override {
    if (utc) EXPECT_TRUE(program.exit());
    SPMDb().Reset();
    disconnect_from_velm();
  }
  // This process as another administrator of the same system.
  void LoginHere(const char* user) {
    SPMDb().Reset();
    disconnect_from_velm();
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.254"), QLatin1String(user), QLatin1String(kSpmProgPassword)));
    RegisterSPMDbModule();
    SPMDbModule().RefreshAll();
  }
  void Start() {
    ASSERT_TRUE(program.start(*system, kSpmProgPassword, {.args = {"Debug"}}));
    admin = program.process.get();
    utc = program.utc.get();
  }
  std::unique_ptr<Sim_Fixture> system;
  AdminProgram program;
  AdminProcess* admin = nullptr;
  UTCController* utc = nullptr;
};

TEST_F(SecurityPolicyProgram, ALargePolicyIsEditedThroughTheUITestInterfaceAndReadBack) {
  // 20 networks of 49 hosts on each side's private part: about 2,000 nodes with the seeded ones.
  ASSERT_NO_FATAL_FAILURE(LoginHere("operator"));
  {
    TSPMFile& file = SPMDb().Files(TSPMFileId::spmfiSPMTree);
    TSPMNodeTree t;
    ASSERT_TRUE(file.Load([&] { t.Load(); }));
    ASSERT_TRUE(spm_test::AddLargePolicy(t));
    ASSERT_TRUE(file.Save([&] { EXPECT_EQ(t.Save(), QStringList()); }));
  }
  ASSERT_NO_FATAL_FAILURE(Start());

  const int wid = utc->command(0, "SecurityPolicyManager");
  ASSERT_GT(wid, 0) << admin->output();
  EXPECT_EQ(utc->get(wid, "Caption"), "Security Policy Manager");
  EXPECT_GE(std::stoi(utc->get(wid, "NodeCount")), 2000);
  EXPECT_EQ(utc->get(wid, "Modified"), "0");

  // A service renamed.
  ASSERT_EQ(utc->command(wid, "SelectNode", "Services\\SIP"), 0);
  EXPECT_EQ(utc->command(wid, "Rename", "Voice/1"), -1);  // refused by the naming rule
  ASSERT_EQ(utc->command(wid, "Rename", "Voice"), 0);
  // A host group through its dialog: a name the naming rule refuses keeps it open.
  ASSERT_EQ(utc->command(wid, "SelectNode", "LAN\\Private\\New Network 7"), 0);
  const int group = utc->command(wid, "AddLANHostGroup");
  ASSERT_GT(group, 0) << admin->output();
  EXPECT_EQ(utc->get(group, "Caption"), "Host Group");
  EXPECT_EQ(utc->set(group, "edName", "A/B"), 1);
  EXPECT_EQ(utc->command(group, "OK"), -1);  // refused: the dialog stays open
  EXPECT_EQ(utc->set(group, "edName", "Phones"), 1);
  EXPECT_EQ(utc->command(group, "OK"), 0);
  EXPECT_EQ(utc->get(wid, "Selected"), "LAN\\Private\\New Network 7\\Phones");
  // A connection from the host group to the Internet for the service, through its dialog.
  ASSERT_EQ(utc->command(wid, "SelectNode", "Services\\Voice"), 0);
  ASSERT_EQ(utc->command(wid, "SelectNode", "WAN\\Public\\Internet"), 0);
  ASSERT_EQ(utc->command(wid, "SelectNode", "LAN\\Private\\New Network 7\\Phones"), 0);
  const int bound = utc->command(wid, "AddLANOutbound");
  ASSERT_GT(bound, 0) << admin->output();
  EXPECT_EQ(utc->get(bound, "Caption"), "Outbound");
  EXPECT_EQ(utc->get(bound, "edDestinationEntity"), "WAN\\Public\\Internet");
  EXPECT_EQ(utc->get(bound, "edService"), "Services\\Voice");
  EXPECT_EQ(utc->set(bound, "edName", "Phones out"), 1);
  EXPECT_EQ(utc->set(bound, "edDestinationEntity", "WAN\\Private"), 1);
  EXPECT_EQ(utc->command(bound, "OK"), -1);  // not an entity: OK stays disabled
  EXPECT_EQ(utc->set(bound, "edDestinationEntity", "WAN\\Public\\Internet"), 1);
  EXPECT_EQ(utc->command(bound, "OK"), 0);
  EXPECT_EQ(utc->get(wid, "Modified"), "1");

  // Another administrator holds the policy file: Apply is refused (after the retries) and the
  // edits stay.
  ASSERT_NO_FATAL_FAILURE(LoginHere("operator"));
  TSPMFile& file = SPMDb().Files(TSPMFileId::spmfiSPMTree);  // the new connection's
  ASSERT_TRUE(file.QueryOperation_Write_Begin());
  EXPECT_EQ(utc->command(wid, "Apply"), 0);
  EXPECT_EQ(utc->get(wid, "Modified"), "1") << admin->output();
  file.QueryOperation(SWR::spmfoiWrite, SWR::spmfopiCancel);
  EXPECT_EQ(utc->command(wid, "Apply"), 0);
  ASSERT_TRUE(wait_for([&] { return utc->get(wid, "Modified") == "0"; }, 30000)) << admin->output();
  EXPECT_EQ(utc->command(wid, "Close"), 0);

  // The other administrator reads the saved policy back.
  SPMDbModule().RefreshAll();
  TSPMNodeTree t;
  ASSERT_TRUE(file.Load([&] { t.Load(); }));
  EXPECT_NE(t.FindNode(QStringLiteral("Services\\Voice\\SIP over UDP")), nullptr);
  EXPECT_NE(t.FindNode(QStringLiteral("LAN\\Private\\New Network 7\\Phones")), nullptr);
  auto* out = dynamic_cast<TBoundSPMNode*>(t.FindNode(QStringLiteral("LAN\\Private\\New Network 7\\Phones\\Phones out")));
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(out->HasBoundData());
  EXPECT_EQ(out->TwinNode()->Path(), QStringLiteral("WAN\\Public\\Internet\\Phones out"));
  ASSERT_NE(out->BoundData()->ServiceSPMNode(), nullptr);
  EXPECT_EQ(out->BoundData()->ServiceSPMNode()->Name(), QStringLiteral("Voice"));
}

}  // namespace
