// The cluster monitor against a velmsim cluster master: nodes and states, switchover of a selected
// node, a failover the system reports and the switchback it asks for, the standby's shutdown,
// disbanding, and an administrator without the cluster right who can only look.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QTableWidget>

#include "core/ClusterClasses.h"
#include "core/Login.h"
#include "core/SystemController.h"
#include "forms/cluster/ClusterMonitor.h"
#include "forms/cluster/ClusterDupMaster.h"
#include "qtvcl/DialogRunner.h"
#include "grid/VedavoGrid.h"

#include <QPushButton>
#include "forms/cluster/ClusterWrappers.h"
#include "utc/UTCWrapper.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Login.h"
#include "sim/Sim_System_Store.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "CoreTestEnvironment.h"

#include <cstring>

namespace {

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

constexpr const char* kPassword = "Monitor-Test-Pw1";

class ClusterMonitor : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallLibrarySystemControllerCalls();
    Velmsim_Options o;
    o.address = loopback((174u << 8) | 3u);
    o.admin_password = kPassword;
    o.system_type = 1;
    system = std::make_unique<Sim_Fixture>(o);
    Sim_Login_Store& login = system->sim->login();
    ASSERT_TRUE(login.set_profile(3, "Viewers", std::string(80, '2')));
    ASSERT_TRUE(login.add_admin("viewer", kPassword, 3));
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.174.3"), QStringLiteral("admin"), QLatin1String(kPassword)));
    // A 2-node cluster with one component, created on this system as its master.
    IpDefaults d;
    std::memset(static_cast<void*>(&d), 0, sizeof d);
    d.ip = 0x0A01020Au;
    d.ip_alt = 0x0A010232u;
    d.nml = 24;
    SetSystemExternalIP(d);
    TClusterEditConfig c;
    c.GenerateNodes();
    c.Nodes.ClusterNodes(0)->MainIPAddr = 0x0A010206u;
    c.AddNode(ACTIVE_NODE_ROLE, true);
    c.ClusterID = 9;
    ASSERT_NO_THROW(c.Validate());
    ASSERT_TRUE(c.CreateCluster());
    ASSERT_TRUE(JoinCluster(9, 1));
    Sim_System_Store& s = system->sim->system_store();
    s.set_number("cluster_state", 3);
    s.set_number("cluster_redundancy", 3);
    s.set_number("cluster_node_state_5", 2);
  }
  void TearDown() override {
    disconnect_from_velm();
    system.reset();
  }
  std::unique_ptr<Sim_Fixture> system;
};

TEST_F(ClusterMonitor, NodesSwitchoverFailoverAndStandby) {
  QPointer<TfrmClusterMonitor> w = new TfrmClusterMonitor;
  w->show();
  EXPECT_TRUE(w->CanModify());
  EXPECT_EQ(w->aDelete->text(), QStringLiteral("Disband Cluster"));
  QTableWidget* grid = w->frameClusterMonitor->pvgCluster;
  ASSERT_EQ(grid->rowCount(), 3);
  EXPECT_EQ(w->frameClusterMonitor->lblClusterRedundState->text(), QStringLiteral("Redundancy Operational"));
  EXPECT_TRUE(w->lblWarning->isHidden());

  grid->selectRow(2);  // the standby
  EXPECT_FALSE(w->aSwitchOver->isEnabled());
  grid->selectRow(1);  // the component, fully redundant
  ASSERT_TRUE(w->aSwitchOver->isEnabled());
  w->aSwitchOver->trigger();
  Sim_System_Store& s = system->sim->system_store();
  EXPECT_EQ(s.number("cluster_switchover_port", -1), w->SwitchOverPort());

  // The system reports the standby switched in: the warning asks for the switchback.
  EXPECT_FALSE(w->aSwitchBack->isEnabled());
  s.set_number("cluster_redundancy", 2);
  w->Refresh();
  EXPECT_EQ(w->frameClusterMonitor->lblClusterRedundState->text(), QStringLiteral("Switched Standby"));
  ASSERT_FALSE(w->lblWarning->isHidden());
  EXPECT_TRUE(w->lblWarning->text().contains(QStringLiteral("A switchback operation must be performed")));
  EXPECT_FALSE(w->aSwitchOver->isEnabled());
  ASSERT_TRUE(w->aSwitchBack->isEnabled());
  emit w->lblWarning->linkActivated(QStringLiteral("run"));
  EXPECT_EQ(s.number("cluster_switchbacks", 0), 1);

  ASSERT_TRUE(w->aShutdownStandby->isEnabled());
  w->aShutdownStandby->trigger();
  EXPECT_EQ(s.number("cluster_standby_down", 0), 1);
  s.set_number("cluster_node_state_5", 4);  // failed: nothing to shut down
  w->Refresh();
  EXPECT_FALSE(w->aShutdownStandby->isEnabled());

  // A refused disband keeps the window; an accepted one restarts and closes it.
  int restarts = 0;
  w->Restart = [&] { ++restarts; };
  s.set_number("cluster_refuse", 1);
  w->aDelete->trigger();
  EXPECT_FALSE(w->ClusterDeleted());
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Cluster cannot be disbanded at this time"));
  s.set_number("cluster_refuse", 0);
  w->aDelete->trigger();
  EXPECT_EQ(restarts, 1);
  ASSERT_TRUE(WaitUntil([&] { return w.isNull(); }));
  TClusterEditConfig gone;
  gone.ReadConfig();
  EXPECT_EQ(gone.Nodes.Count(), 0);
}

TEST_F(ClusterMonitor, WithoutTheClusterRightTheAdministratorOnlyLooks) {
  disconnect_from_velm();
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.174.3"), QStringLiteral("viewer"), QLatin1String(kPassword)));
  TfrmClusterMonitor w;
  w.show();
  EXPECT_FALSE(w.CanModify());
  EXPECT_EQ(w.frameClusterMonitor->pvgCluster->rowCount(), 3);
  w.frameClusterMonitor->pvgCluster->selectRow(1);
  for (QAction* a : {w.aSwitchOver, w.aSwitchBack, w.aShutdownStandby, w.aDelete, w.aMasterSelection})
    EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
  w.aShutdownStandby->trigger();
  EXPECT_EQ(system->sim->system_store().number("cluster_standby_down", 0), 0);
}

TEST_F(ClusterMonitor, AMasterSelectionIsAskedForAndAnswered) {
  Sim_System_Store& s = system->sim->system_store();
  s.set_number("cluster_redundancy", 5);
  TfrmClusterMonitor w;
  w.show();
  ASSERT_FALSE(w.lblWarning->isHidden());
  EXPECT_TRUE(w.lblWarning->text().contains(QStringLiteral("Master selection operation required")));
  ASSERT_TRUE(w.aMasterSelection->isEnabled());
  QStringList rows;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* dlg = static_cast<TdlgDuplicateClusterMaster*>(d);
    for (const auto& r : dlg->Mediator()->Rows) rows << r[0] + QLatin1Char('|') + r[1];
    dlg->bSwitchover->click();  // the warning answers Yes in the test mode
    return dlg->result();
  });
  emit w.lblWarning->linkActivated(QStringLiteral("run"));
  EXPECT_EQ(rows, (QStringList{QStringLiteral("Master Node|master"), QStringLiteral("Passive Standby|standby")}));
  EXPECT_EQ(s.number("cluster_accept_master", -1), 1);
  s.set_number("cluster_redundancy", 3);
  w.Refresh();
  EXPECT_FALSE(w.aMasterSelection->isEnabled());
}

TEST_F(ClusterMonitor, TheWrapperReadsStatesAndNodes) {
  RegisterClusterWrappers();
  TfrmClusterMonitor w;
  w.show();
  std::unique_ptr<TUTCGenericWrapper> wr(WrapperManager()->GetWrapper(&w));
  ASSERT_NE(wr, nullptr);
  TUTCRequest r;
  r.command = utc_get;
  r.name = "RedundancyState";
  wr->SetParams(&r);
  EXPECT_EQ(wr->UTCGet(), QStringLiteral("Redundancy Operational"));
  r.name = "ClusterStatus";
  EXPECT_EQ(wr->UTCGet(), QStringLiteral("Operational"));
  r.name = "Cluster";
  r.p2 = "Role";
  r.p3 = "Standby";
  EXPECT_TRUE(wr->UTCTableFind());
  r.p2 = "Node";
  EXPECT_EQ(wr->UTCTableGet(), QStringLiteral("Redundant"));
  r.p2 = "NoSuchColumn";
  EXPECT_FALSE(wr->UTCTableFind());
  r.command = utc_command;
  r.name = "SwitchBack";  // fully redundant: nothing to switch back
  EXPECT_EQ(wr->UTCCommand(), -1);
  r.name = "ConfigMetSwitch";
  EXPECT_EQ(wr->UTCCommand(), -1);
  r.command = utc_set;
  r.name = "5";
  r.p2 = "30";
  EXPECT_TRUE(wr->UTCSet());
}

}  // namespace
