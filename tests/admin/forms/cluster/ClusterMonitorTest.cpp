// The cluster monitor against a velmsim cluster master: nodes and states, switchover of a selected
// node, a failover the system reports and the switchback it asks for, the standby's shutdown,
// disbanding, and an administrator without the cluster right who can only look.
#include <gtest/gtest.h>
#include <QMenu>
#include <QToolButton>

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QColor>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "core/Globals.h"
#include "core/ClusterClasses.h"
#include "core/ClusterConfigFrames.h"
#include "core/ClusterStatus.h"
#include "core/Help.h"
#include "core/InternMessages.h"
#include "core/Login.h"
#include "core/MainForm.h"
#include "core/SystemController.h"
#include "forms/cluster/ClusterMonitor.h"
#include "core/VelmConnection.h"
#include "core/ConnectionLost.h"
#include "forms/cluster/ClusterDupMaster.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"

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
#include "HelpProbe.h"

#include <cstring>

namespace {

// A click on the warning's link as the user makes it: the label's one line of text is the link, so
// the press and release land on its first letters.
void ClickWarningLink(QLabel* link) {
  ASSERT_TRUE(link->isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(link->window()));
  const QPoint at(link->contentsRect().left() + 3, link->contentsRect().center().y());
  QTest::mouseMove(link, at);
  EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);  // over the link
  QTest::mouseClick(link, Qt::LeftButton, {}, at);
}

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

constexpr const char* kPassword = "Monitor-Test-Pw1";

using VelmGrid::TVedavoGrid;

QString CellText(TVedavoGrid* g, int tag, int row) {
  return g->MediatorGetCellValue(tag, g->GetRowData(row), VelmGrid::TGetCellValuePurpose::gvForDisplay).toString();
}

// The text colour the grid draws a cell in.
VelmGrid::TColor TextColour(TVedavoGrid* g, int tag, int row) {
  VelmGrid::TFont font;
  VelmGrid::TBrush brush;
  VelmGrid::TCellDrawAttributes attr;
  g->Mediator()->SetDataCellDrawAttributes(g, tag, g->GetRowData(row), 0, font, brush, attr);
  return font.Color;
}

QStringList ShownHeaders(TVedavoGrid* g) {
  QStringList out;
  for (int i = 0; i < g->Columns()->Count(); ++i)
    if (g->Columns()->AllItems(i)->Visible()) out << g->Columns()->AllItems(i)->HeaderCaption();
  return out;
}

bool ColumnShown(TVedavoGrid* g, int tag) { return g->Columns()->FindByTag(tag)->Visible(); }

QPoint RowPoint(TVedavoGrid* g, int row) {
  return g->CellRect(g->Columns()->FindByTag(ccType)->VisibleIndex(), g->DataRowToGridRow(row)).center();
}

// A left click on the row, as the administrator selects a node.
void ClickRow(TVedavoGrid* g, int row) { QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, RowPoint(g, row)); }

// The help pages the program opens, by file name, while it lives; the pages of topic 1132 and the
// start page exist.
class HelpPages : public QObject {
  Q_OBJECT
 public:
  HelpPages() {
    for (const char* page : {"index.html", "1132.html"}) {
      QFile f(QDir(folder.path()).filePath(QLatin1String(page)));
      EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    }
    MainFormServices().HelpFolder = [this] { return folder.path(); };
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open");
  }
  ~HelpPages() override {
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    MainFormServices().HelpFolder = nullptr;
  }
  QStringList opened;
  Q_INVOKABLE void open(const QUrl& u) { opened << QFileInfo(u.toLocalFile()).fileName(); }

 private:
  QTemporaryDir folder;
};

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
  TVedavoGrid* grid = w->frameClusterMonitor->pvgCluster;
  ASSERT_EQ(grid->DataRowCount(), 3);
  EXPECT_EQ(w->frameClusterMonitor->lblClusterRedundState->text(), QStringLiteral("Redundancy Operational"));
  EXPECT_TRUE(w->pnlWarning->isHidden());
  ASSERT_TRUE(w->aConfigureCluster->isEnabled());
  EXPECT_TRUE(w->btnCluster->menu()->actions().value(0)->isEnabled());  // "Edit configuration"

  ClickRow(grid, 2);  // the standby
  EXPECT_FALSE(w->aSwitchOver->isEnabled());
  ClickRow(grid, 1);  // the component, fully redundant
  ASSERT_EQ(grid->DataRow(), 1);
  ASSERT_TRUE(w->aSwitchOver->isEnabled());
  w->btnStandby->menu()->actions().front()->trigger();
  Sim_System_Store& s = system->sim->system_store();
  EXPECT_EQ(s.number("cluster_switchover_port", -1), w->SwitchOverPort());

  // The system reports the standby switched in: the warning asks for the switchback.
  EXPECT_FALSE(w->aSwitchBack->isEnabled());
  s.set_number("cluster_redundancy", 2);
  w->Refresh();
  EXPECT_EQ(w->frameClusterMonitor->lblClusterRedundState->text(), QStringLiteral("Switched Standby"));
  ASSERT_FALSE(w->pnlWarning->isHidden());
  ASSERT_FALSE(w->lblWarning->isHidden());
  const auto* picture = w->pnlWarning->findChild<QLabel*>(QStringLiteral("imgWarning"));
  ASSERT_NE(picture, nullptr);
  EXPECT_FALSE(picture->isHidden());
  EXPECT_FALSE(picture->pixmap().isNull());
  EXPECT_TRUE(w->lblWarning->text().contains(QStringLiteral("A switchback operation must be performed")));
  EXPECT_FALSE(w->aSwitchOver->isEnabled());
  ASSERT_TRUE(w->aSwitchBack->isEnabled());
  ClickWarningLink(w->lblWarning);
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

// The node grid: number, type, ports by name, addresses, a node still initializing with its
// progress and in red; the node column hidden; the wrapper reads the Velm side ports.
TEST_F(ClusterMonitor, TheNodeGridShowsPortsStatesAndProgress) {
  Sim_System_Store& s = system->sim->system_store();
  s.set_number("cluster_node_percent_5", 40);
  TfrmClusterMonitor w;
  w.show();
  // The read-only node grid of the configuration frames, without its tool bar.
  TVedavoGrid* grid = w.frameClusterMonitor->pvgCluster;
  EXPECT_EQ(grid, w.frameClusterMonitor->frameClusterConfig->pvgCluster);
  EXPECT_FALSE(grid->OptionOn(VelmGrid::pvgEditing));
  EXPECT_TRUE(w.frameClusterMonitor->frameClusterConfig->tbTools->isHidden());
  EXPECT_EQ(ShownHeaders(grid), (QStringList{"Num", "Type", "Role", "Velm side Ports", "CO side Ports", "Node IP",
                                             "Node RTP IP", "Serial Number", "State"}));
  ASSERT_EQ(grid->DataRowCount(), 3);
  const TClasterStatus& st = w.frameClusterMonitor->Status();
  const int type = st.ClusterType;
  for (int r = 0; r < 3; ++r) {
    const TClusterNodeStatus* n = st.StatusNode(r);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(CellText(grid, ccNum, r), QString::number(r + 1));
    EXPECT_EQ(CellText(grid, ccCoPorts, r), GetClusterPortName(type, n->PortID_CO)) << r;
    EXPECT_EQ(CellText(grid, ccVelmPorts, r), GetClusterPortName(type, n->PortID_Velm)) << r;
    EXPECT_NE(CellText(grid, ccCoPorts, r), QString::number(n->PortID_CO)) << r;
    EXPECT_EQ(CellText(grid, ccSerial, r), QString::fromLatin1(n->SN)) << r;
  }
  EXPECT_EQ(CellText(grid, ccCoPorts, 0), QStringLiteral("1,2,3,4"));
  EXPECT_EQ(CellText(grid, ccType, 2), QStringLiteral("Redundant"));
  EXPECT_EQ(CellText(grid, ccNodeIP, 0), QStringLiteral("10.1.2.6"));
  EXPECT_EQ(CellText(grid, ccState, 0), QStringLiteral("Operational"));  // the master runs its cluster
  EXPECT_EQ(CellText(grid, ccState, 2), QStringLiteral("Initializing 40%"));
  EXPECT_EQ(TextColour(grid, ccRole, 2), VelmGrid::TColor(0xFFFF0000));
  EXPECT_NE(TextColour(grid, ccRole, 0), VelmGrid::TColor(0xFFFF0000));  // operational
  s.set_number("cluster_node_state_5", 3);
  ClickRow(grid, 2);
  w.Refresh();
  EXPECT_EQ(grid->DataRow(), 2);  // the refresh keeps the selected node
  EXPECT_EQ(CellText(grid, ccState, 2), QStringLiteral("Operational"));
  EXPECT_NE(TextColour(grid, ccRole, 2), VelmGrid::TColor(0xFFFF0000));
  // A node neither operational nor standing alone is red in every column.
  s.set_number("cluster_node_state_5", 1);
  w.Refresh();
  EXPECT_EQ(CellText(grid, ccState, 2), QStringLiteral("Booting"));
  EXPECT_EQ(TextColour(grid, ccNodeIP, 2), VelmGrid::TColor(0xFFFF0000));

  RegisterClusterWrappers();
  std::unique_ptr<TUTCGenericWrapper> wr(WrapperManager()->GetWrapper(&w));
  ASSERT_NE(wr, nullptr);
  TUTCRequest r;
  r.command = utc_table_find;
  r.name = "Cluster";
  r.p2 = "Role";
  r.p3 = "Standby";
  wr->SetParams(&r);
  ASSERT_TRUE(wr->UTCTableFind());
  r.p2 = "VelmsidePorts";
  EXPECT_EQ(wr->UTCTableGet(), GetClusterPortName(type, 5));
  r.p2 = "Num";
  EXPECT_EQ(wr->UTCTableGet(), QStringLiteral("3"));
}

// The switch list: one row per switch to show (a 2-node cluster lists one), the switch's state by
// name and in red while unknown; the wrapper's "MetallicSwitches" table reads it.
TEST_F(ClusterMonitor, TheSwitchListShowsTheSwitchesAndTheirStates) {
  TfrmClusterMonitor w;
  w.show();
  TVedavoGrid* grid = w.frameClusterMonitor->pvgMetSwitches;
  EXPECT_EQ(grid, w.frameClusterMonitor->frameMetSwitchMonitor->pvgMetSwitches);
  EXPECT_TRUE(w.frameClusterMonitor->pnlMetSwitches->isVisible());
  EXPECT_EQ(ShownHeaders(grid), (QStringList{"IP Address", "MAC Address", "Status"}));
  ASSERT_EQ(grid->DataRowCount(), 1);
  EXPECT_EQ(CellText(grid, 0, 0), QStringLiteral("10.1.2.53"));  // after the nodes' RTP addresses
  EXPECT_EQ(CellText(grid, 1, 0), QStringLiteral("02-4F-1D-00-00-00"));
  EXPECT_EQ(CellText(grid, 2, 0), QStringLiteral("Operational"));
  EXPECT_NE(TextColour(grid, 2, 0), VelmGrid::TColor(0xFFFF0000));
  system->sim->system_store().set_number("cluster_qrb_state_0", 0);
  w.Refresh();
  EXPECT_EQ(CellText(grid, 2, 0), QStringLiteral("Unknown"));
  EXPECT_EQ(TextColour(grid, 0, 0), VelmGrid::TColor(0xFFFF0000));

  RegisterClusterWrappers();
  std::unique_ptr<TUTCGenericWrapper> wr(WrapperManager()->GetWrapper(&w));
  ASSERT_NE(wr, nullptr);
  TUTCRequest r;
  r.command = utc_table_find;
  r.name = "MetallicSwitches";
  r.p2 = "IPAddress";
  r.p3 = "10.1.2.53";
  wr->SetParams(&r);
  ASSERT_TRUE(wr->UTCTableFind());
  r.p2 = "Status";
  EXPECT_EQ(wr->UTCTableGet(), QStringLiteral("Unknown"));
}

// The node grid's pop-up offers the switchover for the node it opens on.
TEST_F(ClusterMonitor, TheNodePopUpSwitchesTheNodeOver) {
  TfrmClusterMonitor w;
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  TVedavoGrid* grid = w.frameClusterMonitor->pvgCluster;
  auto* popup = w.findChild<QMenu*>(QStringLiteral("PopupMenu1"));
  ASSERT_NE(popup, nullptr);
  ClickRow(grid, 1);
  QContextMenuEvent e(QContextMenuEvent::Mouse, RowPoint(grid, 1), grid->viewport()->mapToGlobal(RowPoint(grid, 1)));
  QApplication::sendEvent(grid->viewport(), &e);
  ASSERT_TRUE(WaitUntil([&] { return popup->isVisible(); }));
  ASSERT_EQ(popup->actions().size(), 1);
  QAction* a = popup->actions().front();
  EXPECT_EQ(a->text(), QStringLiteral("Switchover to Standby"));
  EXPECT_EQ(a->toolTip(), QStringLiteral("Switchover selected node"));
  ASSERT_TRUE(a->isEnabled());
  QTest::keyClick(popup, Qt::Key_Down);
  QTest::keyClick(popup, Qt::Key_Return);
  ASSERT_TRUE(WaitUntil([&] { return system->sim->system_store().number("cluster_switchover_port", -1) == 2; }));
}

// Inside the main window the help module answers the monitor's Help: the topic is asked for once,
// and the frame opens nothing of its own.
TEST_F(ClusterMonitor, InTheMainWindowHelpIsAskedForOnceThroughTheHelpModule) {
  HelpProbe probe;
  HelpPages pages;
  TfrmClusterMonitor w;
  w.show();
  QTest::mouseClick(w.frameClusterMonitor->bHelp, Qt::LeftButton);
  QCoreApplication::processEvents();
  EXPECT_EQ(probe.requested, (QList<qintptr>{1132}));
  EXPECT_EQ(pages.opened, QStringList());
}

// The two-system edition's texts and its missing RTP column.
TEST_F(ClusterMonitor, TheRedundancyMonitorUsesItsOwnTexts) {
  TfrmClusterMonitor w(nullptr, true);
  w.show();
  QStringList captions;
  for (QLabel* l : w.frameClusterMonitor->lblCaption) captions << l->text();
  EXPECT_EQ(captions, (QStringList{"System ID: ", "Master State: ", "Redundancy State:", "Main IP: "}));
  EXPECT_FALSE(ColumnShown(w.frameClusterMonitor->pvgCluster, ccRtpIP));
  EXPECT_NE(qobject_cast<TframeClusterConfig2*>(w.frameClusterMonitor->frameClusterConfig), nullptr);
  TfrmClusterMonitor cluster;
  EXPECT_TRUE(ColumnShown(cluster.frameClusterMonitor->pvgCluster, ccRtpIP));
  EXPECT_EQ(cluster.frameClusterMonitor->lblCaption[1]->text(), QStringLiteral("Cluster State: "));
}

// A cluster master that answers only through its emergency link: the login shows the modal
// monitor, whose frame has the commands too, under the default profile (nobody has logged in over
// that link; an earlier login's rights, here a viewer's, never carry over). Its warning link switches back; a disband closes it without
// restarting the system.
TEST_F(ClusterMonitor, TheStartUpMonitorOfAnEmergencyLinkHasTheCommands) {
  Sim_System_Store& s = system->sim->system_store();
  s.set_number("cluster_redundancy", 2);  // "Switched Standby"
  disconnect_from_velm();
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.174.3"), QStringLiteral("viewer"), QLatin1String(kPassword)));
  ASSERT_FALSE(HasEditRight(50));  // the earlier login may not modify the cluster
  disconnect_from_velm();
  ASSERT_TRUE(system->sim->configure("app_status", "3"));
  ASSERT_TRUE(system->sim->configure("refuse_channels", "1"));
  QStringList seen;
  int restarts = 0, switchbacks = -1;
  bool closedByDisband = false;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    auto* dlg = qobject_cast<TdlgClusterMonitor*>(d);
    if (!dlg) {
      seen << QString::fromLatin1(d->metaObject()->className());
      return int(mrCancel);
    }
    EXPECT_TRUE(VelmConnection() && VelmConnection()->IsEmergAndCluster());
    TframeClusterMonitor* f = dlg->frameClusterMonitor;
    TClusterMonitorCommands* commands = TClusterMonitorCommands::Of(f);
    EXPECT_NE(commands, nullptr);
    if (!commands || !f->btnCluster || !f->btnStandby || !f->hstClusterWarning) return int(mrCancel);
    commands->Restart = [&] { ++restarts; };
    seen << f->btnCluster->text() << f->btnStandby->text() << f->bClose->text() << f->bHelp->text();
    EXPECT_EQ(TdmHelp::ContextOf(f->bHelp), 1132);
    // Before the main window and its help module exist, Help opens the topic by itself.
    {
      HelpPages pages;
      QTest::mouseClick(f->bHelp, Qt::LeftButton);
      QCoreApplication::processEvents();
      EXPECT_EQ(pages.opened, QStringList{QStringLiteral("1132.html")});
    }
    EXPECT_FALSE(f->pnlWarning->isHidden());
    seen << (f->hstClusterWarning->text().contains(QStringLiteral("A switchback operation must be performed"))
                 ? QStringLiteral("warned")
                 : f->hstClusterWarning->text());
    ClickWarningLink(f->hstClusterWarning);
    switchbacks = int(s.number("cluster_switchbacks", 0));
    // "Cluster" > "Disband Cluster".
    QAction* disband = f->btnCluster->menu()->actions().value(1);
    EXPECT_EQ(disband, f->aDelete);
    if (!disband) return int(mrCancel);
    EXPECT_TRUE(disband->isEnabled());
    disband->trigger();
    closedByDisband = f->ClusterDeleted() && !dlg->isVisible();
    return dlg->result();
  });
  EXPECT_FALSE(Login(QStringLiteral("admin"), QLatin1String(kPassword), QStringLiteral("127.0.174.3"), true));
  qtvcl::DialogRunner::ClearScript();
  EXPECT_EQ(seen, (QStringList{QStringLiteral("Cluster"), QStringLiteral("Standby node"), QStringLiteral("Close"),
                               QStringLiteral("Help"), QStringLiteral("warned")}));
  EXPECT_EQ(switchbacks, 1);
  EXPECT_TRUE(closedByDisband);
  EXPECT_EQ(restarts, 0);  // over the emergency link the system is not restarted from here
  // The dialog freed the emergency connection.
  EXPECT_EQ(VelmConnection(), nullptr);
  ASSERT_TRUE(system->sim->configure("refuse_channels", "0"));
  ASSERT_TRUE(system->sim->configure("app_status", "9"));
  ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.174.3"), QStringLiteral("admin"), QLatin1String(kPassword)));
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
  EXPECT_EQ(w.frameClusterMonitor->pvgCluster->DataRowCount(), 3);
  EXPECT_FALSE(w.frameClusterMonitor->frameClusterConfig->isEnabled());  // the node panel only shows
  ClickRow(w.frameClusterMonitor->pvgCluster, 1);
  for (QAction* a : {w.aSwitchOver, w.aSwitchBack, w.aShutdownStandby, w.aDelete, w.aMasterSelection})
    EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
  // Every entry of the two menus is drawn disabled.
  for (QToolButton* b : {w.btnCluster, w.btnStandby})
    for (QAction* a : b->menu()->actions())
      if (!a->isSeparator()) EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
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
  ClickWarningLink(w.lblWarning);
  EXPECT_EQ(rows, (QStringList{QStringLiteral("Master Node|master"), QStringLiteral("Passive Standby|standby")}));
  EXPECT_EQ(s.number("cluster_accept_master", -1), 1);
  s.set_number("cluster_redundancy", 3);
  w.Refresh();
  EXPECT_FALSE(w.aMasterSelection->isEnabled());
}

// Stands in for the main window: records the program messages it gets.
class MainWindowProbe : public QWidget {
 public:
  QList<quint32> Messages;

 protected:
  bool event(QEvent* e) override {
    if (e->type() != qtvcl::BusMessageEvent::EventType()) return QWidget::event(e);
    Messages << static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg;
    return true;
  }
};

// The duplicate-master dialog's test wrapper: "SwitchoverMaster" switches the master over and ends
// the program, since the cluster restarts.
TEST_F(ClusterMonitor, TheMasterSelectionWrapperSwitchesOverAndEndsTheProgram) {
  Sim_System_Store& s = system->sim->system_store();
  s.set_number("cluster_redundancy", 5);
  RegisterClusterWrappers();
  MainWindowProbe main;
  UTCHandles::SetMainForm(&main);
  TfrmClusterMonitor w;
  w.show();
  ASSERT_TRUE(w.aMasterSelection->isEnabled());
  int answer = -2;
  qtvcl::DialogRunner::PushScript([&](QDialog* d) {
    std::unique_ptr<TUTCGenericWrapper> wr(WrapperManager()->GetWrapper(d));
    if (!wr) return int(QDialog::Rejected);
    TUTCRequest r;
    r.command = utc_command;
    r.name = "SwitchoverMaster";
    wr->SetParams(&r);
    answer = wr->UTCCommand();
    return d->result();
  });
  w.btnStandby->menu()->actions().last()->trigger();  // "Master Selection..."
  EXPECT_EQ(qtvcl::DialogRunner::PendingAnswers(), 0);
  EXPECT_NE(answer, -1);
  EXPECT_EQ(s.number("cluster_accept_master", -1), 1);
  EXPECT_TRUE(WaitUntil([&] { return main.Messages.contains(quint32(VELM_UTC_CLOSE_APPLICATION)); }));
  UTCHandles::SetMainForm(nullptr);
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
  r.p2 = "Type";
  EXPECT_EQ(wr->UTCTableGet(), QStringLiteral("Redundant"));
  r.p2 = "Node";  // hidden in the monitor
  EXPECT_EQ(wr->UTCTableGet(), QString());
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

// A disband whose call fails in the library leaves the report to the library's error handling
// (here a lost connection): no second "cannot be disbanded" box, no restart, the monitor stays.
// Kept last: the library drops the connection.
TEST_F(ClusterMonitor, AFailedDisbandCallShowsNoSecondBox) {
  QPointer<TfrmClusterMonitor> w = new TfrmClusterMonitor;
  w->show();
  int restarts = 0;
  w->Restart = [&] { ++restarts; };
  ASSERT_TRUE(system->sim->configure("faults", "error:0x000d0001=3"));  // the configuration call
  // The library drops the connection on that error; its restore dialog is not this test's.
  SetIgnoreLostConnection(true);
  const qsizetype before = SuppressedMessages().size();
  ASSERT_TRUE(w->btnCluster->menu()->actions().contains(w->aDelete));
  ASSERT_TRUE(w->aDelete->isEnabled());
  w->aDelete->trigger();
  ASSERT_FALSE(w.isNull());
  EXPECT_FALSE(w->ClusterDeleted());
  EXPECT_EQ(restarts, 0);
  const QStringList shown = SuppressedMessages().mid(before);
  ASSERT_EQ(shown.size(), 1) << shown.join(QLatin1Char('|')).toStdString();  // the question alone
  EXPECT_TRUE(shown[0].startsWith(QStringLiteral("After deleting the Velmcluster")));
  SetIgnoreLostConnection(false);
  ASSERT_TRUE(system->sim->configure("faults", ""));
  delete w;
}

}  // namespace

#include "ClusterMonitorTest.moc"
