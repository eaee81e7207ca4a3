// The cluster configuration frames and dialogs: the node grid with its add and remove actions and
// address editor, the switch panels and when they show, the number-of-nodes choice, and
// "Configure Cluster..." of the monitor and the join wizard against a velmsim system, their address
// cells opened by a click and by F2 and typed into.
#include "core/ServerRecords.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "core/ClusterClasses.h"
#include "core/Login.h"
#include "core/MessageDlg.h"
#include "core/SystemController.h"
#include "forms/cluster/ClusterConfigDlg.h"
#include "core/ClusterConfigFrames.h"
#include "forms/cluster/ClusterJoinWiz.h"
#include "forms/cluster/ClusterMonitor.h"
#include "forms/cluster/ClusterWrappers.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/DisplayControls.h"
#include "grid/SmallDialogs.h"
#include "grid/StrictVelmControls.h"
#include "grid/VelmIPAddress.h"
#include "qtvcl/DialogRunner.h"
#include "utc/UTCWrapper.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Login.h"
#include "sim/Sim_Swr.h"
#include "sim/Sim_System_Store.h"
#include "sim/Velmsim.h"
#include "xrpc/XRPC_Free.h"
#include "../../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "CoreTestEnvironment.h"
#include "GridInput.h"

#include <cstring>

namespace {

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

constexpr const char* kPassword = "ClusterCfg-Test-Pw1";
constexpr std::uint32_t kNet = 0x0A010200u;  // 10.1.2.0/24

// A configuration as GenerateNodes makes it, without asking a system: master (main IP to give)
// and, when asked, a standby.
std::unique_ptr<TClusterEditConfig> Model(bool standby, int components = 0) {
  auto c = std::make_unique<TClusterEditConfig>();
  c->SetExternalIPs(kNet | 10u, kNet | 50u, 24, 1);
  c->Nodes.Clear();
  c->AddNode(MASTER_NODE_ROLE, true);
  for (int i = 0; i < components; ++i) c->AddNode(ACTIVE_NODE_ROLE, true);
  if (standby) c->AddNode(STANDBY_NODE_ROLE, true);
  return c;
}

QString Cell(TframeClusterConfig& f, int row, int tag) {
  VelmGrid::TVedavoGrid* g = f.pvgCluster;
  return g->MediatorGetCellValue(tag, g->GetRowData(row), VelmGrid::TGetCellValuePurpose::gvForDisplay).toString();
}

TEST(ClusterMac, TextAndBytes) {
  struct Case {
    const char* text;
    const char* hex;
  };
  const Case cases[] = {{"02-4F-1D-00-00-00", "024f1d000000"},
                        {"AA-BB-CC-DD-EE-FF", "aabbccddeeff"},
                        {"1 -2 -  -  -  -  ", "102000000000"},  // blanks read as "0"
                        {"", "000000000000"}};
  for (const Case& c : cases) EXPECT_EQ(MacFromText(QLatin1String(c.text)).toHex(), QByteArray(c.hex)) << c.text;
  EXPECT_EQ(MacToText(QByteArray::fromHex("024f1d0a0b0c")), QStringLiteral("02-4F-1D-0A-0B-0C"));
}

TEST(ClusterNodeGrid, CellsAndActionsFollowTheModel) {
  auto c = Model(false);
  TframeClusterConfig f;
  f.SetIsEditMode(true);
  f.SetClusterConfig(c.get());
  int changes = 0;
  f.OnChanged = [&] { ++changes; };
  ASSERT_EQ(f.pvgCluster->DataRowCount(), 1);
  EXPECT_EQ(Cell(f, 0, ccNum), QStringLiteral("1"));
  EXPECT_EQ(Cell(f, 0, ccType), QStringLiteral("Primary"));
  EXPECT_EQ(Cell(f, 0, ccNodeIP), QStringLiteral("<please, specify>"));
  EXPECT_EQ(Cell(f, 0, ccRtpIP), QStringLiteral("10.1.2.50"));
  EXPECT_EQ(Cell(f, 0, ccSerial), QStringLiteral("<new>"));
  EXPECT_EQ(Cell(f, 0, ccState), QString());  // edited nodes have no state
  // The master row cannot go.
  f.pvgCluster->SetDataRow(0);
  EXPECT_FALSE(f.acDeleteNode->isEnabled());
  EXPECT_TRUE(f.acAddMember->isEnabled());
  EXPECT_TRUE(f.acAddRedundant->isEnabled());

  // "Add node" adds components while there is room, then the standby, then nothing.
  for (int i = 0; i < 3; ++i) f.tbAddNode->click();
  EXPECT_EQ(c->NumberOfActiveMembers(), 4);
  EXPECT_FALSE(c->HasStandby());
  EXPECT_FALSE(f.acAddMember->isEnabled());
  ASSERT_TRUE(f.tbAddNode->isEnabled());
  f.tbAddNode->click();
  EXPECT_TRUE(c->HasStandby());
  EXPECT_FALSE(f.acAddMember->isEnabled());
  EXPECT_FALSE(f.acAddRedundant->isEnabled());
  EXPECT_FALSE(f.tbAddNode->isEnabled());
  EXPECT_EQ(changes, 4);
  ASSERT_EQ(f.pvgCluster->DataRowCount(), 5);
  EXPECT_EQ(Cell(f, 4, ccType), QStringLiteral("Redundant"));
  EXPECT_EQ(Cell(f, 4, ccRole), ClusterNodeRoleName(STANDBY_NODE_ROLE));
  EXPECT_EQ(Cell(f, 1, ccNodeIP), QStringLiteral("10.1.2.51"));  // handed out after the master's RTP
  EXPECT_EQ(Cell(f, 1, ccRtpIP), QStringLiteral("10.1.2.52"));
  EXPECT_EQ(Cell(f, 1, ccVelmPorts), GetClusterPortName(IPC_SC::CLUSTER_4NODE_TYPE, 2));

  // Removing the current node renumbers the rest.
  f.pvgCluster->SetDataRow(2);
  ASSERT_TRUE(f.acDeleteNode->isEnabled());
  f.acDeleteNode->trigger();
  EXPECT_EQ(f.pvgCluster->DataRowCount(), 4);
  EXPECT_EQ(c->NumberOfActiveMembers(), 3);
  EXPECT_EQ(Cell(f, 2, ccType), QStringLiteral("Component 3"));
  EXPECT_TRUE(f.acAddMember->isEnabled());
  EXPECT_EQ(changes, 5);
}

TEST(ClusterNodeGrid, AReadOnlyGridEditsNothing) {
  auto c = Model(true);
  TframeClusterConfig f;
  f.SetClusterConfig(c.get());
  EXPECT_FALSE(f.acAddMember->isEnabled());
  EXPECT_FALSE(f.acAddRedundant->isEnabled());
  f.tbAddNode->click();
  f.acDeleteNode->trigger();
  EXPECT_EQ(c->Nodes.Count(), 2);
  EXPECT_FALSE(f.pvgCluster->OptionOn(VelmGrid::pvgEditing));
}

// The address editor: Escape leaves the node as it was; Enter stores and reports a change.
TEST(ClusterNodeGrid, TheAddressEditorStoresOnEnterOnly) {
  auto c = Model(true);
  TframeClusterConfig f;
  f.SetIsEditMode(true);
  f.SetClusterConfig(c.get());
  f.resize(700, 300);
  f.show();
  int changes = 0;
  f.OnChanged = [&] { ++changes; };
  TClusterNode* master = c->Nodes.ClusterNodes(0);
  auto* m = f.pvgCluster->Mediator();
  VelmGrid::TEditType t = VelmGrid::TEditType::etNone;
  m->SetCellEditType(f.pvgCluster, ccNodeIP, master, t);
  EXPECT_EQ(t, VelmGrid::TEditType::etCustom);
  m->SetCellEditType(f.pvgCluster, ccType, master, t);
  EXPECT_EQ(t, VelmGrid::TEditType::etNone);
  m->SetCellEditType(f.pvgCluster, ccVelmPorts, master, t);
  EXPECT_EQ(t, VelmGrid::TEditType::etNone);
  QWidget* editor = nullptr;
  m->SetCellEditControl(f.pvgCluster, ccNodeIP, master, t, editor);
  EXPECT_EQ(editor, f.ipedIPEditor);

  f.pvgCluster->GoToDataCell(ccNodeIP, master, true);
  ASSERT_TRUE(f.pvgCluster->EditorMode());
  EXPECT_TRUE(f.ipedIPEditor->isVisible());
  f.ipedIPEditor->SetIPv4(kNet | 6u);
  f.pvgCluster->CancelEdit();
  EXPECT_EQ(master->MainIPAddr, 0u);
  EXPECT_EQ(changes, 0);

  f.pvgCluster->GoToDataCell(ccNodeIP, master, true);
  ASSERT_TRUE(f.pvgCluster->EditorMode());
  f.ipedIPEditor->SetIPv4(kNet | 6u);
  f.StopEditing();
  EXPECT_TRUE(master->MainIPSet);
  EXPECT_EQ(master->MainIPAddr, kNet | 6u);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Cell(f, 0, ccNodeIP), QStringLiteral("10.1.2.6"));

  // Text from outside the editor: a dotted address is stored, anything else is not.
  m->SetCellValue(f.pvgCluster, ccRtpIP, master, QStringLiteral("10.1.2.7"));
  EXPECT_EQ(master->RTP_IPAddr, kNet | 7u);
  m->SetCellValue(f.pvgCluster, ccRtpIP, master, QStringLiteral("10.1.2.300"));
  m->SetCellValue(f.pvgCluster, ccRtpIP, master, QStringLiteral("not an address"));
  EXPECT_EQ(master->RTP_IPAddr, kNet | 7u);
  m->SetCellValue(f.pvgCluster, ccRtpIP, master, QStringLiteral("0.0.0.0"));
  EXPECT_FALSE(master->RTPIPSet);
  EXPECT_EQ(changes, 3);
}

TEST(ClusterSwitches, PanelsShowWithTheNodes) {
  auto c = Model(false);
  TframeClusterQRBConfiguration f;
  f.SetClusterConfig(c.get());
  f.show();
  int changes = 0;
  f.OnChange = [&] { ++changes; };
  // Only a master: no switch panels.
  EXPECT_FALSE(f.pnlQRB->isVisible());
  EXPECT_EQ(f.CheckedQRBCount(), 0);
  EXPECT_FALSE(f.RebootRequired());
  // A standby shows panel 1; panel 2 needs panel 1 checked and more than two active members.
  f.frameClusterNodes->acAddRedundant->trigger();
  EXPECT_TRUE(f.RebootRequired());
  EXPECT_TRUE(f.pnlQRB->isVisible());
  EXPECT_TRUE(f.QRB1->isVisible());
  EXPECT_FALSE(f.QRB2->isVisible());
  EXPECT_FALSE(f.QRB1->pnlQRBProperties->isEnabled());
  EXPECT_EQ(f.QRB1->edMAC->text(), QStringLiteral("02-4F-1D-00-00-00"));
  f.QRB1->chbEnabled->click();
  EXPECT_TRUE(c->QRBCollection[0].Enabled());
  EXPECT_TRUE(f.QRB1->pnlQRBProperties->isEnabled());
  EXPECT_FALSE(f.QRB2->isVisible());  // two active members only
  EXPECT_EQ(f.CheckedQRBCount(), 1);
  f.frameClusterNodes->acAddMember->trigger();
  f.frameClusterNodes->acAddMember->trigger();
  EXPECT_TRUE(f.QRB2->isVisible());
  f.QRB2->chbEnabled->click();
  EXPECT_EQ(f.CheckedQRBCount(), 2);

  // The panels write the switch.
  f.QRB2->edIP->SetIPv4(kNet | 99u);
  emit f.QRB2->edIP->Change();
  EXPECT_EQ(c->QRBCollection[1].IPAddress, kNet | 99u);
  f.QRB2->edMAC->setText(QStringLiteral("aa-bb-cc-dd-ee-01"));
  EXPECT_EQ(f.QRB2->edMAC->text(), QStringLiteral("AA-BB-CC-DD-EE-01"));
  EXPECT_EQ(c->QRBCollection[1].MACAddress.toHex(), QByteArray("aabbccddee01"));
  // The address box is the program's masked edit: an address typed only in part can be left,
  // and the box tells it is incomplete.
  auto* mac = qobject_cast<VelmGrid::TVelmMaskEdit*>(f.QRB2->edMAC);
  ASSERT_NE(mac, nullptr);
  EXPECT_TRUE(mac->IsValid());
  mac->setFocus();
  mac->selectAll();
  QTest::keyClick(mac, Qt::Key_Delete);
  QTest::keyClicks(mac, QStringLiteral("12ab"));
  EXPECT_EQ(mac->text(), QStringLiteral("12-AB----"));
  EXPECT_FALSE(mac->IsValid());
  EXPECT_EQ(c->QRBCollection[1].MACAddress.toHex(), QByteArray("12ab00000000"));

  // Unchecking switch 1 hides switch 2 but keeps its addresses; only visible checked panels count.
  f.QRB1->chbEnabled->click();
  EXPECT_FALSE(f.QRB2->isVisible());
  EXPECT_TRUE(c->QRBCollection[1].Enabled());
  EXPECT_EQ(c->QRBCollection[1].IPAddress, kNet | 99u);
  EXPECT_EQ(f.CheckedQRBCount(), 0);
  EXPECT_GE(changes, 6);
}

TEST(ClusterNumberOfNodes, TheChoiceAgainstTheCurrentNumber) {
  struct Case {
    int current;
    int chosen;
    bool ok;
    const char* text;
  };
  const Case cases[] = {
      {3, 3, false, ""},
      {3, 1, true, "You are about to remove 2 component node(s) from the cluster configuration."},
      {0, 3, true, "You are about to add 3 component node(s) to the cluster configuration."},
      {1, 0, true, "You are about to remove 1 component node(s)"},
  };
  for (const Case& c : cases) {
    TdlgNumberOfNodes d;
    d.SetNumberOfComponentNodes(c.current);
    EXPECT_FALSE(d.bOK->isEnabled());
    d.cbComponents->setCurrentIndex(d.cbComponents->findData(c.chosen));
    EXPECT_EQ(d.bOK->isEnabled(), c.ok) << c.current << "->" << c.chosen;
    EXPECT_EQ(d.stWarning->isVisibleTo(&d), c.ok);
    if (c.ok) EXPECT_TRUE(d.stWarning->text().startsWith(QLatin1String(c.text))) << d.stWarning->text().toStdString();
    d.bOK->click();
    EXPECT_EQ(d.NumberOfComponentNodes(), c.ok ? c.chosen : c.current);
    EXPECT_EQ(d.result(), c.ok ? int(QDialog::Accepted) : int(QDialog::Rejected));
  }
}

// The links are hyperlink labels: a left click or, once Tab has reached one, Enter or Space
// follows it; any other button does nothing, and Enter on a link does not press "OK".
TEST(ClusterConfigureDialog, LinksChangeTheNodesAndEnableOK) {
  auto c = Model(true, 3);
  c->Nodes.ClusterNodes(0)->MainIPAddr = kNet | 6u;
  c->Nodes.ClusterNodes(0)->MainIPSet = true;
  TdlgConfigureCluster d;
  d.SetClusterConfig(c.get());
  d.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
  EXPECT_FALSE(d.bOK->isEnabled());
  EXPECT_EQ(d.hstRedundant->text(), QStringLiteral("Remove redundant node"));
  EXPECT_EQ(d.hstComponent->text(), QStringLiteral("Add/remove component node(s)"));
  EXPECT_EQ(d.hstChangeClusterMainIp->text(), QStringLiteral("change"));
  EXPECT_EQ(d.hstRedundant->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_TRUE(d.frameClusterConfiguration->frameClusterNodes->tbTools->isHidden());
  EXPECT_TRUE(d.frameClusterConfiguration->frameClusterNodes->acAddMember->shortcut().isEmpty());

  // A right click is no click.
  QTest::mouseClick(d.hstRedundant, Qt::RightButton, {}, QPoint(4, 4));
  EXPECT_TRUE(c->HasStandby());
  EXPECT_FALSE(d.bOK->isEnabled());

  // From three components to one: the two last go.
  int numberDialogs = 0;
  qtvcl::DialogRunner::PushScript([&](QDialog* dlg) {
    ++numberDialogs;
    auto* n = static_cast<TdlgNumberOfNodes*>(dlg);
    EXPECT_EQ(n->NumberOfComponentNodes(), 3);
    n->cbComponents->setCurrentIndex(n->cbComponents->findData(1));
    n->bOK->click();
    return n->result();
  });
  QTest::mouseClick(d.hstComponent, Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_EQ(numberDialogs, 1);
  EXPECT_EQ(c->NumberOfComponents(), 1);
  EXPECT_TRUE(c->HasStandby());
  EXPECT_EQ(c->Nodes.Count(), 3);
  EXPECT_TRUE(d.bOK->isEnabled());
  EXPECT_TRUE(d.RebootRequired());

  QTest::mouseClick(d.hstRedundant, Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_FALSE(c->HasStandby());
  EXPECT_EQ(d.hstRedundant->text(), QStringLiteral("Add redundant node"));

  // Tab from the component link reaches the redundant one; Enter and Space follow it.
  d.activateWindow();
  d.hstComponent->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([&] { return d.hstComponent->hasFocus(); }));
  QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(d.focusWidget(), static_cast<QWidget*>(d.hstRedundant));
  QTest::keyClick(d.hstRedundant, Qt::Key_Return);
  EXPECT_TRUE(c->HasStandby());
  EXPECT_TRUE(d.isVisible()) << "Enter on a link pressed the default button";
  QTest::keyClick(d.hstRedundant, Qt::Key_Space);
  EXPECT_FALSE(c->HasStandby());
  QTest::mouseClick(d.hstRedundant, Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_TRUE(c->HasStandby());

  // A standby added by the link has no addresses yet: "Check" names what is missing.
  EXPECT_FALSE(d.Validate());
  EXPECT_TRUE(SuppressedMessages().last().startsWith(QStringLiteral("Please specify Main IP for Redundant"))) << SuppressedMessages().last().toStdString();

  // The main IP link.
  qtvcl::DialogRunner::PushScript([](QDialog* dlg) {
    auto* ip = static_cast<VelmGrid::TdlgInputIP*>(dlg);
    EXPECT_EQ(ip->windowTitle(), QStringLiteral("Cluster Main IP configuration"));
    ip->SetIPAddress(kNet | 8u);
    return int(QDialog::Accepted);
  });
  QTest::mouseClick(d.hstChangeClusterMainIp, Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_EQ(c->ClusterMainIP(), kNet | 8u);
  EXPECT_EQ(d.stClusterMainIP->text(), QStringLiteral("10.1.2.8"));
  qtvcl::DialogRunner::ClearScript();
}

// ---- against a velmsim cluster master ----------------------------------------------------------

class ClusterConfigure : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallLibrarySystemControllerCalls();
    Velmsim_Options o;
    o.address = loopback((172u << 8) | 21u);
    o.admin_password = kPassword;
    o.system_type = 1;
    system = std::make_unique<Sim_Fixture>(o);
    Sim_Login_Store& login = system->sim->login();
    ASSERT_TRUE(login.set_profile(3, "Viewers", std::string(80, '2')));
    ASSERT_TRUE(login.add_admin("viewer", kPassword, 3));
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.172.21"), QStringLiteral("admin"), QLatin1String(kPassword)));
    SetTestExternalIP();
  }
  // The system's own addresses as the cluster checks want them: address, alternative, mask, gateway.
  static void SetTestExternalIP() {
    IpDefaults d;
    std::memset(static_cast<void*>(&d), 0, sizeof d);
    d.ip = kNet | 10u;
    d.ip_alt = kNet | 50u;
    d.nml = 24;
    d.gw = kNet | 1u;
    SetSystemExternalIP(d);
  }
  void CreateCluster(bool standbySwitchedIn = false) {
    TClusterEditConfig c;
    c.GenerateNodes();
    c.Nodes.ClusterNodes(0)->MainIPAddr = kNet | 6u;
    c.Nodes.ClusterNodes(0)->MainIPSet = true;
    c.AddNode(ACTIVE_NODE_ROLE, true);
    c.ClusterID = 12;
    c.SetClusterMainIP(kNet | 10u);
    ASSERT_NO_THROW(c.Validate());
    // The standby working for a failed node no longer has the standby role.
    if (standbySwitchedIn) c.Nodes.ClusterNodes(c.Nodes.Count() - 1)->RoleID = ACTIVE_NODE_ROLE;
    ASSERT_TRUE(c.CreateCluster());
    ASSERT_TRUE(JoinCluster(12, 1));
    Sim_System_Store& s = system->sim->system_store();
    s.set_number("cluster_state", 3);
    s.set_number("cluster_redundancy", 3);
  }
  void TearDown() override {
    qtvcl::DialogRunner::ClearScript();
    disconnect_from_velm();
    system.reset();
  }
  std::unique_ptr<Sim_Fixture> system;
};

TEST_F(ClusterConfigure, TheEditedConfigurationIsSentAndTheSystemRestarts) {
  CreateCluster();
  QPointer<TfrmClusterMonitor> w = new TfrmClusterMonitor;
  int restarts = 0, closes = 0;
  w->Restart = [&] { ++restarts; };
  w->CloseMainWindow = [&] { ++closes; };
  w->show();
  ASSERT_TRUE(w->aConfigureCluster->isEnabled());

  // Cancel sends nothing.
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    static_cast<TdlgConfigureCluster*>(d)->aRedundant->trigger();
    return int(QDialog::Rejected);
  });
  w->aConfigureCluster->trigger();
  TClusterEditConfig stored;
  stored.ReadConfig();
  EXPECT_EQ(stored.Nodes.Count(), 3);
  EXPECT_EQ(restarts, 0);

  // The standby goes and switch 1 with it; OK asks for the reboot (answered Yes) and sends.
  QString shownId, shownIp;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* dlg = static_cast<TdlgConfigureCluster*>(d);
    shownId = dlg->stClusterID->text();
    shownIp = dlg->stClusterMainIP->text();
    EXPECT_EQ(dlg->frameClusterConfiguration->frameClusterNodes->pvgCluster->DataRowCount(), 3);
    dlg->aRedundant->trigger();
    dlg->bOK->click();
    return dlg->result();
  });
  w->aConfigureCluster->trigger();
  EXPECT_EQ(shownId, QStringLiteral("12"));
  EXPECT_EQ(shownIp, QStringLiteral("10.1.2.10"));
  EXPECT_TRUE(SuppressedMessages().last().startsWith(QStringLiteral("Reboot is required to reconfigure the Velmcluster.")));
  TClusterEditConfig after;
  after.ReadConfig();
  EXPECT_EQ(after.Nodes.Count(), 2);
  EXPECT_FALSE(after.HasStandby());
  EXPECT_EQ(after.ClusterID, 12);
  EXPECT_EQ(restarts, 1);
  EXPECT_EQ(closes, 0);

  // A new main IP closes the program after the restart.
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    auto* dlg = static_cast<TdlgConfigureCluster*>(d);
    qtvcl::DialogRunner::PushScript([](QDialog* ip) {
      static_cast<VelmGrid::TdlgInputIP*>(ip)->SetIPAddress(kNet | 11u);
      return int(QDialog::Accepted);
    });
    dlg->aChangeMainIP->trigger();
    dlg->bOK->click();
    return dlg->result();
  });
  w->aConfigureCluster->trigger();
  EXPECT_TRUE(SuppressedMessages().contains(
      QStringLiteral("Cluster Main IP address has been changed.\r\nYou should connect to the new IP address: 10.1.2.11\r\n\r\n"
                     "Admin UI will be closed. Do you want to proceed?")));
  TClusterEditConfig moved;
  moved.ReadConfig();
  EXPECT_EQ(moved.ClusterMainIP(), kNet | 11u);
  EXPECT_EQ(restarts, 2);
  EXPECT_EQ(closes, 1);
  w->close();
}

TEST_F(ClusterConfigure, ARefusedOrInvalidConfigurationRestartsNothing) {
  CreateCluster();
  TfrmClusterMonitor w;
  int restarts = 0;
  w.Restart = [&] { ++restarts; };
  w.CloseMainWindow = [] {};
  w.show();
  // An invalid edit keeps the dialog open: OK does not close it.
  bool stayed = false;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* dlg = static_cast<TdlgConfigureCluster*>(d);
    TClusterNode* master = dlg->frameClusterConfiguration->ClusterConfig()->Nodes.ClusterNodes(0);
    auto* grid = dlg->frameClusterConfiguration->frameClusterNodes->pvgCluster;
    grid->Mediator()->SetCellValue(grid, ccNodeIP, master, QStringLiteral("0.0.0.0"));
    dlg->bOK->click();
    stayed = dlg->result() != QDialog::Accepted;
    return int(QDialog::Rejected);
  });
  w.aConfigureCluster->trigger();
  EXPECT_TRUE(stayed);
  EXPECT_TRUE(SuppressedMessages().last().startsWith(QStringLiteral("Please specify Main IP for Primary")));

  // The system refuses: the error is shown, nothing restarts.
  system->sim->system_store().set_number("cluster_refuse", 1);
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    auto* dlg = static_cast<TdlgConfigureCluster*>(d);
    dlg->aRedundant->trigger();
    dlg->bOK->click();
    return dlg->result();
  });
  w.aConfigureCluster->trigger();
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Error of cluster configuration update. See details in SysLog."));
  EXPECT_EQ(restarts, 0);
  system->sim->system_store().set_number("cluster_refuse", 0);
  TClusterEditConfig stored;
  stored.ReadConfig();
  EXPECT_TRUE(stored.HasStandby());
}

TEST_F(ClusterConfigure, OnlyWithTheRightAndWhileTheStandbyIsAStandby) {
  CreateCluster(true);
  {
    TfrmClusterMonitor w;
    w.show();
    EXPECT_TRUE(w.CanModify());
    EXPECT_FALSE(w.CanEditCluster());
    EXPECT_FALSE(w.aConfigureCluster->isEnabled());
    // The "Cluster" menu's entry is drawn as the action is.
    QAction* edit = w.btnCluster->menu()->actions().value(0);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("Edit configuration"));
    EXPECT_FALSE(edit->isEnabled());
  }
  // The standby back in its role; an administrator without the cluster right.
  TClusterEditConfig c;
  c.ReadConfig();
  c.Nodes.ClusterNodes(c.Nodes.Count() - 1)->RoleID = STANDBY_NODE_ROLE;
  ASSERT_TRUE(c.CreateCluster());
  disconnect_from_velm();
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.172.21"), QStringLiteral("viewer"), QLatin1String(kPassword)));
  TfrmClusterMonitor w;
  w.show();
  EXPECT_TRUE(w.CanEditCluster());
  EXPECT_FALSE(w.aConfigureCluster->isEnabled());
  EXPECT_FALSE(w.btnCluster->menu()->actions().value(0)->isEnabled());
  w.aConfigureCluster->trigger();  // no dialog, nothing sent
  EXPECT_EQ(qtvcl::DialogRunner::Asked().filter(QStringLiteral("Configure Cluster")).size(), 0);
}

TEST_F(ClusterConfigure, TheWrappersDriveTheDialogs) {
  CreateCluster();
  RegisterClusterWrappers();
  auto c = std::make_unique<TClusterEditConfig>();
  c->ReadConfig();
  TdlgConfigureCluster d;
  d.SetClusterConfig(c.get());
  d.show();
  std::unique_ptr<TUTCGenericWrapper> wr(WrapperManager()->GetWrapper(&d));
  ASSERT_NE(wr, nullptr);
  TUTCRequest r;
  r.command = utc_table_find;
  r.name = "Nodes";
  r.p2 = "Type";
  r.p3 = "Component 2";
  wr->SetParams(&r);
  ASSERT_TRUE(wr->UTCTableFind());
  r.p2 = "RTPIP";
  EXPECT_EQ(wr->UTCTableGet(), QStringLiteral("10.1.2.56"));  // after the standby's and the switches'
  r.command = utc_table_set;
  r.p2 = "MainIP";
  r.p3 = "10.1.2.77";
  EXPECT_TRUE(wr->UTCTableSet());
  EXPECT_EQ(c->Nodes.ClusterNodes(1)->MainIPAddr, kNet | 77u);
  EXPECT_TRUE(d.bOK->isEnabled());
  // Read-only columns answer true and write nothing; an unknown column answers false.
  r.p2 = "SerialNumber";
  r.p3 = "XX-1";
  EXPECT_TRUE(wr->UTCTableSet());
  EXPECT_NE(c->Nodes.ClusterNodes(1)->SN, QByteArray("XX-1"));
  r.p2 = "NoSuchColumn";
  EXPECT_FALSE(wr->UTCTableSet());
  r.command = utc_set;
  r.name = "QRB1Enabled";
  r.p2 = "1";
  EXPECT_TRUE(wr->UTCSet());
  EXPECT_TRUE(c->QRBCollection[0].Enabled());
  r.name = "QRB1IP";
  r.p2 = "10.1.2.90";
  EXPECT_TRUE(wr->UTCSet());
  EXPECT_EQ(c->QRBCollection[0].IPAddress, kNet | 90u);
  r.command = utc_command;
  r.name = "NoSuchCommand";
  EXPECT_EQ(wr->UTCCommand(), -1);

  TdlgNumberOfNodes n;
  n.SetNumberOfComponentNodes(1);
  std::unique_ptr<TUTCGenericWrapper> nw(WrapperManager()->GetWrapper(&n));
  ASSERT_NE(nw, nullptr);
  TUTCRequest q;
  q.command = utc_set;
  q.name = "Components";
  q.p2 = "3";
  nw->SetParams(&q);
  EXPECT_TRUE(nw->UTCSet());
  EXPECT_TRUE(n.bOK->isEnabled());
  q.p2 = "2";  // no such choice
  EXPECT_FALSE(nw->UTCSet());
  q.command = utc_command;
  q.name = "OK";
  EXPECT_EQ(nw->UTCCommand(), 0);
  EXPECT_EQ(n.NumberOfComponentNodes(), 3);
}

// Acceptance: a cluster created through the wizard on one system, a second system joins it as the
// standby, and the master's monitor shows the node up.
TEST_F(ClusterConfigure, TheWizardCreatesAClusterAndASecondSystemJoins) {
  Velmsim_Options o;
  o.address = loopback((172u << 8) | 22u);
  o.admin_password = kPassword;
  o.system_type = 1;
  Sim_Fixture standby(o);

  int restarts = 0, closes = 0;
  {
    TClusterJoinWizard w;
    w.Restart = [&] { ++restarts; };
    w.CloseMainWindow = [&] { ++closes; };
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Velmcluster"));
    ASSERT_TRUE(w.rbCreateCluster->isChecked());
    EXPECT_TRUE(w.pnlJoinDetails->isHidden());
    w.bNext->click();
    ASSERT_EQ(w.CurrentPage(), 1);
    EXPECT_EQ(w.bNext->text(), QStringLiteral("&Finish"));
    EXPECT_EQ(w.stMainClusterIP->text(), QStringLiteral("10.1.2.10"));
    TClusterEditConfig& c = w.ClusterConfig();
    ASSERT_EQ(c.Nodes.Count(), 2);
    // "change" is a link: a click asks for the address (cancelled here: nothing changes).
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.hstChangeClusterMainIP->text(), QStringLiteral("change"));
    QString asked;
    qtvcl::DialogRunner::PushScript([&](QDialog* ip) {
      asked = ip->windowTitle();
      return int(QDialog::Rejected);
    });
    QTest::mouseClick(w.hstChangeClusterMainIP, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(asked, QStringLiteral("Cluster Main IP configuration"));
    EXPECT_EQ(w.stMainClusterIP->text(), QStringLiteral("10.1.2.10"));
    // The primary's address is still to be given: Finish names it and creates nothing.
    w.bNext->click();
    EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Please specify Main IP for Primary"));
    EXPECT_EQ(restarts, 0);
    auto* grid = w.frameClusterConfig->frameClusterNodes->pvgCluster;
    grid->Mediator()->SetCellValue(grid, ccNodeIP, c.Nodes.ClusterNodes(0), QStringLiteral("10.1.2.6"));
    // Two components are refused before Finish.
    w.frameClusterConfig->frameClusterNodes->acAddMember->trigger();
    w.frameClusterConfig->frameClusterNodes->acAddMember->trigger();
    EXPECT_FALSE(w.pnlClusterConfigurationWarning->isHidden());
    EXPECT_FALSE(w.bNext->isEnabled());
    w.frameClusterConfig->frameClusterNodes->pvgCluster->SetDataRow(2);
    w.frameClusterConfig->frameClusterNodes->acDeleteNode->trigger();
    EXPECT_TRUE(w.pnlClusterConfigurationWarning->isHidden());
    ASSERT_TRUE(w.bNext->isEnabled());
    w.seCreateClusterId->setValue(21);
    w.bNext->click();
    EXPECT_EQ(w.result(), int(QDialog::Accepted));
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(closes, 1);
  }
  TClusterEditConfig created;
  created.ReadConfig();
  EXPECT_EQ(created.ClusterID, 21);
  EXPECT_EQ(created.Nodes.Count(), 3);
  EXPECT_TRUE(AmIClusterMaster());

  // The second system: joining as the standby asks the long question and comes up at the master.
  disconnect_from_velm();
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.172.22"), QStringLiteral("admin"), QLatin1String(kPassword)));
  {
    TClusterJoinWizard w;
    w.Restart = [&] { ++restarts; };
    w.CloseMainWindow = [&] { ++closes; };
    w.rbJoinCluster->setChecked(true);
    EXPECT_FALSE(w.pnlJoinDetails->isHidden());
    QStringList roles;
    for (int i = 0; i < w.cbNodeType->count(); ++i) roles << w.cbNodeType->itemText(i);
    EXPECT_EQ(roles, (QStringList{QStringLiteral("Primary (master replacement)"), QStringLiteral("Component 2"),
                                  QStringLiteral("Component 3"), QStringLiteral("Component 4"), QStringLiteral("Redundant")}));
    // Without a role nothing is asked of the system.
    w.bNext->click();
    EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Please select role for this Velm node"));
    w.seJoinClusterID->setValue(21);
    w.cbNodeType->setCurrentIndex(w.cbNodeType->findData(5));
    EXPECT_TRUE(w.GetJoiningAsStandby());
    w.bNext->click();
    EXPECT_TRUE(SuppressedMessages().last().contains(QStringLiteral("You will not be able to connect to this Velm directly any more.")));
    EXPECT_EQ(w.result(), int(QDialog::Accepted));
    EXPECT_EQ(restarts, 2);
  }
  EXPECT_TRUE(AmIClusterMember());
  EXPECT_EQ(system->sim->system_store().number("cluster_node_state_5", 0), IPC_SC::NS_OPERATIONAL);

  disconnect_from_velm();
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.172.21"), QStringLiteral("admin"), QLatin1String(kPassword)));
  system->sim->system_store().set_number("cluster_state", IPC_SC::NS_OPERATIONAL);
  TfrmClusterMonitor m;
  m.show();
  VelmGrid::TVedavoGrid* nodes = m.frameClusterMonitor->pvgCluster;
  ASSERT_EQ(nodes->DataRowCount(), 3);
  auto text = [nodes](int tag, int row) {
    return nodes->MediatorGetCellValue(tag, nodes->GetRowData(row), VelmGrid::TGetCellValuePurpose::gvForDisplay).toString();
  };
  EXPECT_EQ(text(ccType, 2), QStringLiteral("Redundant"));
  EXPECT_EQ(text(ccState, 2), QStringLiteral("Operational"));
}

QList<TfrmClusterMonitor*> ClusterMonitors() {
  QList<TfrmClusterMonitor*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<TfrmClusterMonitor*>(w)) out << m;
  return out;
}

// The cluster monitor the cluster action opened (none of `before`), shown.
TfrmClusterMonitor* OpenedClusterMonitor(const QList<TfrmClusterMonitor*>& before) {
  for (TfrmClusterMonitor* m : ClusterMonitors())
    if (!before.contains(m)) {
      if (!m->isVisible()) m->show();  // no frame in this test to show it in
      return m;
    }
  return nullptr;
}

// A component sees its cluster through the cluster action: the monitor shows the master's nodes
// and offers to leave; leaving frees its port at the master, and once the master disbands the
// cluster the action on a former node runs the join wizard.
TEST_F(ClusterConfigure, ANodeWatchesItsClusterUntilItLeavesOrTheMasterDisbands) {
  CreateCluster();
  Sim_System_Store& master = system->sim->system_store();
  Velmsim_Options o;
  o.address = loopback((172u << 8) | 24u);
  o.admin_password = kPassword;
  o.system_type = 1;
  Sim_Fixture component(o);
  disconnect_from_velm();
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.172.24"), QStringLiteral("admin"), QLatin1String(kPassword)));
  ASSERT_TRUE(JoinCluster(12, 2));
  EXPECT_EQ(master.number("cluster_node_state_2", 0), IPC_SC::NS_OPERATIONAL);

  const QList<TfrmClusterMonitor*> before = ClusterMonitors();
  ShowClusterOrWizard(nullptr);
  QPointer<TfrmClusterMonitor> m = OpenedClusterMonitor(before);
  ASSERT_FALSE(m.isNull());
  TframeClusterMonitor* f = m->frameClusterMonitor;
  EXPECT_EQ(f->lblClusterID->text(), QStringLiteral("12"));
  EXPECT_EQ(f->lblClusterMainIP->text(), QStringLiteral("10.1.2.10"));
  EXPECT_EQ(f->lblClusterState->text(), QStringLiteral("Operational"));
  EXPECT_EQ(f->lblClusterRedundState->text(), QStringLiteral("Redundancy Operational"));
  auto* grid = f->pvgCluster;
  auto cell = [grid](int tag, int row) {
    return grid->MediatorGetCellValue(tag, grid->GetRowData(row), VelmGrid::TGetCellValuePurpose::gvForDisplay).toString();
  };
  ASSERT_EQ(grid->DataRowCount(), 3);
  EXPECT_EQ(cell(ccType, 1), QStringLiteral("Component 2"));
  EXPECT_EQ(cell(ccState, 1), QStringLiteral("Operational"));
  EXPECT_EQ(m->aDelete->text(), QStringLiteral("Leave Cluster"));

  // The node edits its cluster's configuration (the standby taken out): the master keeps it and
  // the node stays a component.
  qtvcl::DialogRunner::PushScript([](QDialog* d) {
    auto* dlg = static_cast<TdlgConfigureCluster*>(d);
    EXPECT_EQ(dlg->stClusterID->text(), QStringLiteral("12"));
    dlg->aRedundant->trigger();
    dlg->bOK->click();
    return dlg->result();
  });
  int restarts = 0;
  m->Restart = [&] { ++restarts; };
  ASSERT_TRUE(m->aConfigureCluster->isEnabled());
  m->aConfigureCluster->trigger();
  EXPECT_EQ(restarts, 1);
  EXPECT_TRUE(AmIClusterMember());
  EXPECT_FALSE(AmIClusterMaster());
  EXPECT_EQ(m->frameClusterMonitor->pvgCluster->DataRowCount(), 2);
  {
    IPC_SC::t_full_cluster_config kept;
    std::memset(static_cast<void*>(&kept), 0, sizeof kept);
    ASSERT_TRUE(master.record("cluster_config", IPC_SC::xdr_t_full_cluster_config, &kept));
    EXPECT_EQ(kept.ClusterID, 12);
    EXPECT_EQ(kept.ClusterNode.len, 2u);
    XDR_Free(&kept, IPC_SC::xdr_t_full_cluster_config);
  }

  // Leaving (the question answered Yes): the master waits for that node again.
  ASSERT_TRUE(m->aDelete->isEnabled());
  m->aDelete->trigger();
  EXPECT_TRUE(SuppressedMessages().last().startsWith(QStringLiteral("After leaving the Velmcluster")));
  ASSERT_TRUE(WaitUntil([&] { return m.isNull(); }));
  EXPECT_EQ(restarts, 2);
  EXPECT_FALSE(AmIClusterMember());
  EXPECT_EQ(master.number("cluster_node_state_2", -1), IPC_SC::NS_UNKNOWN);

  // Back in, then the master disbands the cluster.
  ASSERT_TRUE(JoinCluster(12, 2));
  disconnect_from_velm();
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.172.21"), QStringLiteral("admin"), QLatin1String(kPassword)));
  {
    QPointer<TfrmClusterMonitor> own = new TfrmClusterMonitor;
    own->Restart = [] {};
    own->show();
    EXPECT_EQ(own->aDelete->text(), QStringLiteral("Disband Cluster"));
    own->aDelete->trigger();
    ASSERT_TRUE(WaitUntil([&] { return own.isNull(); }));
  }
  disconnect_from_velm();
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.172.24"), QStringLiteral("admin"), QLatin1String(kPassword)));
  EXPECT_FALSE(Am_I_In_Cluster());
  QString opened;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    opened = d->objectName();
    return int(QDialog::Rejected);
  });
  const QList<TfrmClusterMonitor*> open = ClusterMonitors();
  ShowClusterOrWizard(nullptr);
  EXPECT_EQ(opened, QStringLiteral("TClusterJoinWizard"));
  EXPECT_EQ(OpenedClusterMonitor(open), nullptr);
}

TEST_F(ClusterConfigure, AJoinTheSystemRefusesIsRetriedOrIgnoredKnowingly) {
  Sim_System_Store& s = system->sim->system_store();
  // No system masters cluster 99: its master is not found.
  TClusterJoinWizard w;
  int restarts = 0;
  w.Restart = [&] { ++restarts; };
  w.CloseMainWindow = [] {};
  QStringList asked;
  std::vector<int> answers;
  w.Ask = [&](const QString& text, unsigned) {
    asked << text;
    const int a = answers.empty() ? int(mrCancel) : answers.front();
    if (!answers.empty()) answers.erase(answers.begin());
    return a;
  };
  w.rbJoinCluster->setChecked(true);
  w.seJoinClusterID->setValue(99);
  w.cbNodeType->setCurrentIndex(w.cbNodeType->findData(2));

  // Cancel: nothing joined.
  w.bNext->click();
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0], QStringLiteral("Can not join cluster 99. Cluster Master could not be found.\r\nCheck that the master is configured and ready."));
  EXPECT_FALSE(AmIClusterMember());

  // Retry asks the system again; Ignore followed by No still joins nothing.
  asked.clear();
  answers = {mrRetry, mrIgnore, mrNo};
  w.bNext->click();
  ASSERT_EQ(asked.size(), 3);
  EXPECT_TRUE(asked[2].startsWith(QStringLiteral("No steps should be ignored")));
  EXPECT_FALSE(AmIClusterMember());
  EXPECT_EQ(restarts, 0);

  // Another reason, then Ignore and Yes: the join goes on.
  s.set_number("cluster_test_status", IPC_SC::CLST_CFG_SW_VER_MISMATCH);
  asked.clear();
  answers = {mrIgnore, mrYes};
  w.bNext->click();
  EXPECT_EQ(asked[0], QStringLiteral("Can not join cluster 99. Firmware Revision differs from Cluster Master."));
  EXPECT_TRUE(AmIClusterMember());
  EXPECT_EQ(restarts, 1);
}

TEST_F(ClusterConfigure, CreatingNeedsTheDefaultGateway) {
  IpDefaults d;
  std::memset(static_cast<void*>(&d), 0, sizeof d);
  d.ip = kNet | 10u;
  d.nml = 24;
  SetSystemExternalIP(d);  // no gateway
  TClusterJoinWizard w;
  w.bNext->click();
  EXPECT_EQ(w.CurrentPage(), 0);
  EXPECT_EQ(SuppressedMessages().last(),
            QStringLiteral("Default system gateway is not configured.\r\nYou must configure it before creating new cluster."));
  // The two-system edition offers only the primary and the redundant roles.
  TClusterJoinWizard w2(nullptr, true);
  EXPECT_EQ(w2.windowTitle(), QStringLiteral("Velm Redundancy"));
  EXPECT_EQ(w2.cbNodeType->count(), 2);
}

// The two-system edition: the monitor's and the configuration dialog's own texts, no RTP
// addresses, and nodes that do not change.
TEST_F(ClusterConfigure, TheTwoSystemEditionShowsItsOwnTexts) {
  CreateCluster();
  TfrmClusterMonitor m(nullptr, true);
  int restarts = 0;
  m.Restart = [&] { ++restarts; };
  m.CloseMainWindow = [] {};
  m.show();
  EXPECT_EQ(m.windowTitle(), QStringLiteral("Redundancy Monitor"));
  EXPECT_EQ(m.btnCluster->text(), QStringLiteral("Configure"));
  ASSERT_TRUE(m.aConfigureCluster->isEnabled());
  bool rtpShown = true, linksShown = true;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* dlg = static_cast<TdlgConfigureCluster*>(d);
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Configure Redundand System"));
    EXPECT_NE(qobject_cast<TframeClusterQRBConfiguration2*>(dlg->frameClusterConfiguration), nullptr);
    TframeClusterConfig* grid = dlg->frameClusterConfiguration->frameClusterNodes;
    EXPECT_NE(qobject_cast<TframeClusterConfig2*>(grid), nullptr);
    EXPECT_EQ(grid->btnCluster->text(), QStringLiteral("Configuration"));
    EXPECT_TRUE(grid->tbAddNode->isHidden());
    EXPECT_TRUE(grid->ToolButton2->isHidden());
    rtpShown = grid->pvgCluster->Columns()->FindByTag(ccRtpIP)->Visible();
    linksShown = dlg->hstRedundant->isVisible() || dlg->hstComponent->isVisible();
    const int nodes = dlg->frameClusterConfiguration->ClusterConfig()->Nodes.Count();
    dlg->aRedundant->trigger();
    EXPECT_EQ(dlg->frameClusterConfiguration->ClusterConfig()->Nodes.Count(), nodes);
    EXPECT_FALSE(dlg->bOK->isEnabled());
    return int(QDialog::Rejected);
  });
  m.aConfigureCluster->trigger();
  EXPECT_FALSE(rtpShown);
  EXPECT_FALSE(linksShown);
  m.aDelete->trigger();
  EXPECT_TRUE(SuppressedMessages().last().startsWith(QStringLiteral("After deleting the Redundancy System")))
      << SuppressedMessages().last().toStdString();
  EXPECT_EQ(restarts, 1);
}


std::uint32_t Dotted(const char* text) {
  std::uint32_t ip = 0;
  for (const QString& part : QString::fromLatin1(text).split(QLatin1Char('.'))) ip = ip << 8 | part.toUInt();
  return ip;
}

// An address cell of the node grid as a user edits it: a click on the cell (a second one when the
// first only made it current) opens the address editor over it, Escape closes it unchanged, F2
// opens it again, and the address typed there with Enter goes into the node; both keys give the
// grid the focus back.
void EditAddressCell(TframeClusterConfig& f, int row, int tag, const QString& typed) {
  VelmGrid::TVedavoGrid* g = f.pvgCluster;
  const VelmGrid::TRowData node = g->GetRowData(row);
  const QString before = Cell(f, row, tag);
  ASSERT_TRUE(g->viewport()->rect().contains(grid_input::CellCenter(g, tag, node))) << "cell not in view";
  grid_input::Click(g, tag, node);
  if (!g->EditorMode()) grid_input::Click(g, tag, node);
  EXPECT_NE(grid_input::OpenControl<VelmGrid::TCustomVelmIPAddress>(g), nullptr) << "a click opens no address editor";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(g->EditorMode());
  EXPECT_EQ(QApplication::focusWidget(), g);
  EXPECT_EQ(Cell(f, row, tag), before);
  grid_input::Focus(g);
  grid_input::Key(g, Qt::Key_F2);
  VelmGrid::TCustomVelmIPAddress* ip = grid_input::OpenControl<VelmGrid::TCustomVelmIPAddress>(g);
  ASSERT_NE(ip, nullptr) << "F2 opens no address editor";
  // Each character to the field that has the focus: a dot moves on to the next field.
  for (QChar c : typed) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
  EXPECT_EQ(ip->Text(), typed);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  EXPECT_FALSE(g->EditorMode());
  EXPECT_EQ(QApplication::focusWidget(), g);
  EXPECT_EQ(Cell(f, row, tag), typed);
}

// "Configure Cluster..." of the monitor, in both editions: each address column the dialog shows
// is edited in its cell on the component's row, and OK sends the typed addresses to the system.
TEST_F(ClusterConfigure, TheConfigureDialogsAddressCellsAreTypedIntoAndSent) {
  CreateCluster();
  struct Case {
    bool twin;
    const char* mainIP;
    const char* rtpIP;  // nothing where the column is hidden
  };
  const Case cases[] = {{false, "10.1.2.77", "10.1.2.78"}, {true, "10.1.2.87", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.twin ? "two-system edition" : "cluster edition");
    TfrmClusterMonitor m(nullptr, c.twin);
    int restarts = 0;
    m.Restart = [&] { ++restarts; };
    m.CloseMainWindow = [] {};
    m.show();
    ASSERT_TRUE(m.aConfigureCluster->isEnabled());
    std::uint32_t rtpBefore = 0;
    qtvcl::DialogRunner::PushScript([&](QDialog* d) {
      auto* dlg = static_cast<TdlgConfigureCluster*>(d);
      dlg->resize(1000, 500);
      TframeClusterConfig& f = *dlg->frameClusterConfiguration->frameClusterNodes;
      rtpBefore = dlg->frameClusterConfiguration->ClusterConfig()->Nodes.ClusterNodes(1)->RTP_IPAddr;
      EXPECT_EQ(Cell(f, 1, ccType), QStringLiteral("Component 2"));
      EXPECT_EQ(f.pvgCluster->Columns()->FindByTag(ccRtpIP)->Visible(), c.rtpIP != nullptr);
      EditAddressCell(f, 1, ccNodeIP, QLatin1String(c.mainIP));
      if (c.rtpIP) EditAddressCell(f, 1, ccRtpIP, QLatin1String(c.rtpIP));
      EXPECT_TRUE(dlg->bOK->isEnabled());
      QTest::mouseClick(dlg->bOK, Qt::LeftButton);
      return dlg->result();
    });
    m.aConfigureCluster->trigger();
    EXPECT_EQ(restarts, 1);
    TClusterEditConfig stored;
    stored.ReadConfig();
    ASSERT_EQ(stored.Nodes.Count(), 3);
    const TClusterNode* node = stored.Nodes.ClusterNodes(1);
    EXPECT_EQ(node->MainIPAddr, Dotted(c.mainIP));
    EXPECT_EQ(node->RTP_IPAddr, c.rtpIP ? Dotted(c.rtpIP) : rtpBefore);
  }
}

// The join wizard that the cluster action shows outside a cluster, in both editions (the second on
// a system of its own): on its configuration page the address cells the wizard shows are typed
// into, and Finish creates the cluster with them.
TEST_F(ClusterConfigure, TheWizardsAddressCellsAreTypedIntoAndCreateTheCluster) {
  struct Typed {
    int row, tag;
    const char* typed;
  };
  const Typed cells[] = {{0, ccNodeIP, "10.1.2.6"}, {0, ccRtpIP, "10.1.2.60"}, {1, ccNodeIP, "10.1.2.8"}};
  std::unique_ptr<Sim_Fixture> twinSystem;
  for (bool twin : {false, true}) {
    SCOPED_TRACE(twin ? "two-system edition" : "cluster edition");
    if (twin) {
      Velmsim_Options o;
      o.address = loopback((172u << 8) | 25u);
      o.admin_password = kPassword;
      o.system_type = 9;
      o.system_mode = 4;
      twinSystem = std::make_unique<Sim_Fixture>(o);
      disconnect_from_velm();
      ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.172.25"), QStringLiteral("admin"), QLatin1String(kPassword)));
      ASSERT_TRUE(is_VelmRaven());
      SetTestExternalIP();
    } else {
      ASSERT_TRUE(system->sim->swr().set_interface_bridging("Ethernet 1", true));  // clusters need it
    }
    ASSERT_FALSE(Am_I_In_Cluster());
    int restarts = 0;
    bool finished = false;
    QString opened;
    qtvcl::DialogRunner::PushScript([&](QDialog* d) {
      opened = d->objectName();
      auto* w = qobject_cast<TClusterJoinWizard*>(d);
      if (!w) return int(QDialog::Rejected);
      w->Restart = [&] { ++restarts; };
      w->CloseMainWindow = [] {};
      w->resize(1000, 600);
      QTest::mouseClick(w->bNext, Qt::LeftButton);
      if (w->CurrentPage() != 1) return int(QDialog::Rejected);
      TframeClusterConfig& f = *w->frameClusterConfig->frameClusterNodes;
      EXPECT_EQ(f.pvgCluster->DataRowCount(), 2);
      EXPECT_EQ(f.pvgCluster->Columns()->FindByTag(ccRtpIP)->Visible(), !twin);
      for (const Typed& c : cells) {
        if (twin && c.tag == ccRtpIP) continue;  // hidden there
        SCOPED_TRACE(c.typed);
        EditAddressCell(f, c.row, c.tag, QLatin1String(c.typed));
      }
      QTest::mouseClick(w->bNext, Qt::LeftButton);
      finished = w->result() == QDialog::Accepted;
      return w->result();
    });
    RunClusterCommand(nullptr);
    EXPECT_EQ(opened, twin ? QStringLiteral("TClusterJoinWizard2") : QStringLiteral("TClusterJoinWizard"));
    ASSERT_TRUE(finished) << SuppressedMessages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(restarts, 1);
    TClusterEditConfig stored;
    stored.ReadConfig();
    ASSERT_EQ(stored.Nodes.Count(), 2);
    for (const Typed& c : cells) {
      if (twin && c.tag == ccRtpIP) continue;
      const TClusterNode* node = stored.Nodes.ClusterNodes(c.row);
      EXPECT_EQ(c.tag == ccNodeIP ? node->MainIPAddr : node->RTP_IPAddr, Dotted(c.typed)) << c.typed;
    }
  }
  disconnect_from_velm();  // before the second system goes
}

// On the two-system edition the number dialog speaks of the Redundancy System's configuration.
TEST(ClusterNumberOfNodes, TheTwoSystemEditionNamesItsConfiguration) {
  InstallLibrarySystemControllerCalls();
  Velmsim_Options o;
  o.address = loopback((172u << 8) | 23u);
  o.admin_password = kPassword;
  o.system_type = 9;
  o.system_mode = 4;
  Sim_Fixture raven(o);
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.172.23"), QStringLiteral("admin"), QLatin1String(kPassword)));
  ASSERT_TRUE(is_VelmRaven());
  TdlgNumberOfNodes d;
  d.SetNumberOfComponentNodes(1);
  d.cbComponents->setCurrentIndex(d.cbComponents->findData(3));
  EXPECT_EQ(d.stWarning->text(), QStringLiteral("You are about to add 2 component node(s) to the Redundancy System configuration."));
  d.cbComponents->setCurrentIndex(d.cbComponents->findData(0));
  EXPECT_TRUE(d.stWarning->text().startsWith(
      QStringLiteral("You are about to remove 1 component node(s) from the Redundancy System configuration. Please be aware")))
      << d.stWarning->text().toStdString();
  // The main IP dialog: the cluster frame names the Redundancy System, the twin frame the main IP.
  TClusterEditConfig config;
  TframeClusterQRBConfiguration cluster;
  TframeClusterQRBConfiguration2 twinFrame;
  for (bool twin : {false, true}) {
    TframeClusterQRBConfiguration& frame = twin ? twinFrame : cluster;
    frame.SetClusterConfig(&config);
    QString caption;
    qtvcl::DialogRunner::PushScript([&](QDialog* dlg) {
      caption = dlg->windowTitle();
      return int(QDialog::Rejected);
    });
    EXPECT_FALSE(frame.EditClusterMainIP());
    EXPECT_EQ(caption, twin ? QStringLiteral("Main IP configuration") : QStringLiteral("Redundancy System Main IP configuration"));
  }
  qtvcl::DialogRunner::ClearScript();
  disconnect_from_velm();
}

}  // namespace
