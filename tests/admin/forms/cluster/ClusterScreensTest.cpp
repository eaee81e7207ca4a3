// Pictures of the group, cluster and expansion-unit windows, the limits window and the setup wizard's last
// page, drawn offscreen at a fixed size and font and compared with the pictures kept beside this
// test (a small difference per pixel is allowed). With VELM_UPDATE_SCREENS=1 they are written anew.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTabWidget>

#include "ScreenPicture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QComboBox>
#include <QRadioButton>
#include <QTabWidget>

#include "core/InitialWizardFrm.h"
#include "core/Limits.h"
#include "core/Login.h"
#include "core/SystemController.h"
#include "core/VelmGroupsAll.h"
#include "core/velmsSelect.h"
#include "forms/cluster/GroupForm.h"
#include "forms/cluster/GroupJoinWiz.h"
#include "forms/cluster/ClusterConfigDlg.h"
#include "forms/cluster/ClusterJoinWiz.h"
#include "forms/cluster/ClusterMonitor.h"
#include "forms/cluster/GroupVelmWren.h"
#include "forms/cluster/VelmWrenDevAssign.h"
#include "kdb/modules/GlobalVelmSlaves.h"
#include "sim/Sim_Slaves.h"
#include "core/ClusterClasses.h"
#include "sim/Sim_System_Store.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "CoreTestEnvironment.h"

#include <cstring>

namespace {

// The simulated system is started with this password and the login uses the same one, so the two
// cannot drift apart.
constexpr const char* kPassword = "Screens-Test-Pw1";

::testing::Environment* const screen_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment([] {
  // Style, font family, pixel size and hinting are all pinned, because a desktop's own defaults
  // would change the drawn pixels and every kept picture would then differ. The size is in pixels
  // rather than points, so the screen's DPI does not scale it.
  QApplication::setStyle(QStringLiteral("Fusion"));
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(12);
  f.setHintingPreference(QFont::PreferFullHinting);
  QApplication::setFont(f);
}));

void settle(int ms) { screenpicture::Settle(ms); }

// A channel may differ by 24, and at most 0.5% of the pixels may differ more.
void compare(QWidget* w, const QString& name) {
  // Pending layout and paint work gets 300 ms before the grab; a picture taken straight after
  // show() or a click could catch a half-updated window.
  settle(300);
  // Converting to RGB32 gives the comparison one known pixel layout without alpha, whatever format
  // the grab returns.
  const QImage shot = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  screenpicture::Compare(shot, QStringLiteral(VELM_SCREENS_DIR), name);
}

// Gives each test a fresh simulated system and a logged-in client. The tests change state on that
// system and then draw a window on it, so nothing carries over through the simulator from one test
// to the next.
class ClusterScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallLibrarySystemControllerCalls();
    Velmsim_Options o;
    o.address = loopback((174u << 8) | 2u);
    o.admin_password = kPassword;
    o.system_type = 1;
    system = std::make_unique<Sim_Fixture>(o);
    // A failed login is fatal here: gtest skips the test body but still runs TearDown.
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.174.2"), QStringLiteral("admin"), QLatin1String(kPassword)));
  }
  void TearDown() override {
    // The client disconnects while the simulator still runs; the reverse order would pull the
    // server away from a live connection.
    disconnect_from_velm();
    system.reset();
  }
  std::unique_ptr<Sim_Fixture> system;
};

TEST_F(ClusterScreens, GroupJoinWizardPages) {
  TGroupJoinWizard w;
  w.setFixedSize(480, 300);
  w.show();
  compare(&w, QStringLiteral("group-join-wizard-first"));
  // The choice has to be made before Next is clicked, since the second picture is of the page that
  // follows from it.
  w.rbSlave->setChecked(true);
  w.bNext->click();
  w.edSlaveMasterURI->setText(QStringLiteral("10.1.2.5"));
  compare(&w, QStringLiteral("group-join-wizard-slave"));
}

TEST_F(ClusterScreens, GroupWindow) {
  IpDefaults d;
  std::memset(static_cast<void*>(&d), 0, sizeof d);
  d.ip = 0x0A010205u;
  d.nml = 24;
  SetSystemExternalIP(d);
  auto g = TVelmGroupsAll::Create();
  g->MakeNewMaster(QStringLiteral("Example Company"), QStringLiteral("Pw"), QStringLiteral("Head office"));
  g->Group->AddMember(2, 2, QStringLiteral("10.1.2.6"), QStringLiteral("Branch East"));
  g->Group->AddMember(3, 3, QStringLiteral("10.1.2.7"), QStringLiteral("Branch West"));
  g->Save();
  // Saving does not update the global group at once, so the test waits for it to show three
  // members: the new master and the two added ones.
  ASSERT_TRUE(WaitUntil([] { return GlobalVelmGroup().Group->Members()->Count() == 3; }));
  ResetGroupRoleCache();
  TVelmGroupForm w;
  w.UpdateControls();  // the members without their live state, so the picture stays the same
  w.setFixedSize(900, 360);
  w.show();
  compare(&w, QStringLiteral("group-window"));
  w.pcGroup->setCurrentIndex(1);
  // The second tab is drawn in a taller window, so this size belongs to the kept picture as much
  // as the tab does.
  w.setFixedSize(900, 620);
  compare(&w, QStringLiteral("group-window-redundancy"));
}

TEST_F(ClusterScreens, LimitsWindow) {
  TfrmLimits w;
  w.setFixedSize(560, 220);
  w.show();
  w.AddMessage(TLimitChecker::CreateLimitOverflowMessage(lrHardware, QStringLiteral("locations"), 2, ctApplySettings));
  compare(&w, QStringLiteral("limits-window"));
}

TEST_F(ClusterScreens, SetupWizardFinalPage) {
  TInitialWizard wizard;
  auto* last = new TInitialWizardFinalForm;
  wizard.AddForm(last);
  // The size is set on the page, not on the wizard, because the page itself is what gets grabbed.
  last->setFixedSize(460, 200);
  wizard.Start();
  compare(last, QStringLiteral("setup-wizard-final-page"));
  wizard.CloseAllForms();
}

TEST_F(ClusterScreens, ClusterMonitor) {
  IpDefaults d;
  std::memset(static_cast<void*>(&d), 0, sizeof d);
  d.ip = 0x0A01020Au;
  d.ip_alt = 0x0A010232u;
  d.nml = 24;
  SetSystemExternalIP(d);
  TClusterEditConfig c;
  // The external addresses are stored before the nodes are generated, and node 0 must exist before
  // its address and serial are filled in.
  c.GenerateNodes();
  c.Nodes.ClusterNodes(0)->MainIPAddr = 0x0A010206u;
  c.Nodes.ClusterNodes(0)->SN = "VS-0001";
  c.AddNode(ACTIVE_NODE_ROLE, true);
  c.ClusterID = 9;
  ASSERT_TRUE(c.CreateCluster());
  // Joins with the ID given to the cluster just created, 9, and port 1.
  ASSERT_TRUE(JoinCluster(9, 1));
  Sim_System_Store& s = system->sim->system_store();
  // ClusterProgramTest sets the same two values, and there the monitor answers "Operational" and
  // "Switched Standby". They are written before the window is built.
  s.set_number("cluster_state", 3);
  s.set_number("cluster_redundancy", 2);
  TfrmClusterMonitor w;
  w.setFixedSize(760, 420);
  w.show();
  compare(&w, QStringLiteral("cluster-monitor"));
}

TEST_F(ClusterScreens, ConfigureClusterDialogs) {
  TClusterEditConfig c;
  c.SetExternalIPs(0x0A01020Au, 0x0A010232u, 24, 1);
  c.AddNode(MASTER_NODE_ROLE, true);
  c.Nodes.ClusterNodes(0)->MainIPAddr = 0x0A010206u;
  // The address is assigned directly to the field, so the flag that marks it as set has to be
  // raised by hand.
  c.Nodes.ClusterNodes(0)->MainIPSet = true;
  c.AddNode(ACTIVE_NODE_ROLE, true);
  c.AddNode(ACTIVE_NODE_ROLE, true);
  c.AddNode(STANDBY_NODE_ROLE, true);
  c.QRBCollection[0].IPAddress = 0x0A010240u;
  c.QRBCollection[0].SetEnabled(true);
  c.QRBCollection[0].MACAddress = QByteArray::fromHex("024f1d000001");
  c.ClusterID = 9;
  TdlgConfigureCluster d;
  // The dialog receives a pointer; c is declared first and therefore outlives it.
  d.SetClusterConfig(&c);
  d.setFixedSize(760, 420);
  d.show();
  compare(&d, QStringLiteral("configure-cluster"));

  TdlgNumberOfNodes n;
  n.SetNumberOfComponentNodes(2);
  // Looks the entry up by its data value 0, not by position. If no entry carried it, findData
  // would return -1 and the box would be left with no selection.
  n.cbComponents->setCurrentIndex(n.cbComponents->findData(0));
  n.setFixedSize(420, 160);
  n.show();
  compare(&n, QStringLiteral("cluster-number-of-nodes"));
}

TEST_F(ClusterScreens, ExpansionUnitsWindow) {
  TfrmGroupVelmWren w;
  w.aAddVelmWren->trigger();
  w.aAddVelmWren->trigger();
  w.setFixedSize(720, 360);
  w.show();
  compare(&w, QStringLiteral("expansion-units"));
}

// A connected unit's tabs, on a system of their own (127.0.0.174).
TEST(ExpansionUnitScreens, LocalSettingsAndSupportOfAConnectedUnit) {
  InstallLibrarySystemControllerCalls();
  Velmsim_Options o;
  o.address = loopback(174u);
  o.admin_password = kPassword;
  o.system_type = 1;
  auto system = std::make_unique<Sim_Fixture>(o);
  // Declared after the simulator, so it is destroyed first and the client disconnects before the
  // system goes. Being a destructor, it also runs when a failed ASSERT returns early from the
  // test.
  struct Logout {
    ~Logout() { disconnect_from_velm(); }
  } logout;
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.0.174"), QStringLiteral("admin"), QLatin1String(kPassword)));
  ASSERT_TRUE(sim_seed_expansion_units(*system->sim, 2));
  // The units are seeded in the simulator, and the window is built only once the client's own list
  // holds both.
  ASSERT_TRUE(WaitUntil([] { return KDB_VelmSlaves::GlobalVelmMaster()->slaves()->Count() == 2; }));
  TfrmGroupVelmWren w;
  w.setFixedSize(720, 360);
  w.show();
  w.pcVelmWrenSlaves->setCurrentIndex(1);
  w.lbSelector[0]->setCurrentRow(0);
  compare(&w, QStringLiteral("expansion-unit-local-settings"));
  // The selector index is one below the tab index in both cases: tab 1 uses lbSelector[0] and tab
  // 4 uses lbSelector[3]. Each list needs its own row chosen.
  w.pcVelmWrenSlaves->setCurrentIndex(4);
  w.lbSelector[3]->setCurrentRow(0);
  compare(&w, QStringLiteral("expansion-unit-support"));
}

TEST_F(ClusterScreens, DeviceAssignmentWindow) {
  ASSERT_TRUE(sim_seed_expansion_units(*system->sim, 2));
  ASSERT_TRUE(WaitUntil([] { return KDB_VelmSlaves::GlobalVelmMaster()->slaves()->Count() == 2; }));
  TfrmVelmWrenDevAssign w;
  w.setFixedSize(720, 360);
  w.show();
  compare(&w, QStringLiteral("device-assignment"));
}

TEST_F(ClusterScreens, ClusterJoinWizardPages) {
  IpDefaults d;
  std::memset(static_cast<void*>(&d), 0, sizeof d);
  d.ip = 0x0A01020Au;
  d.ip_alt = 0x0A010232u;
  d.nml = 24;
  d.gw = 0x0A010201u;
  SetSystemExternalIP(d);
  TClusterJoinWizard w;
  w.setFixedSize(640, 400);
  w.show();
  compare(&w, QStringLiteral("cluster-join-wizard-start"));
  // No option is chosen first, so the second picture also depends on the wizard's default choice.
  w.bNext->click();
  compare(&w, QStringLiteral("cluster-join-wizard-configuration"));
}

}  // namespace
