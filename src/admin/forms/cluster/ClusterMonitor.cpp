#include "forms/cluster/ClusterMonitor.h"
#include "core/VelmConnection.h"
#include "core/SystemController.h"
#include "uilib/UTC_Mode.h"
#include "forms/cluster/ClusterCommon.h"
#include "forms/cluster/ClusterConfigDlg.h"
#include "forms/cluster/ClusterDupMaster.h"
#include "qtvcl/DialogRunner.h"

#include "AdminKitExport.h"

#include "common/AdminGlyphs.h"
#include "core/ClusterClasses.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MainForm.h"
#include "core/MessageDlg.h"
#include "core/VelmExceptions.h"
#include "qtvcl/MessageBus.h"
#include "grid/VedavoGrid.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The connection layer's restart (its header reads the server records under other names).
void ImediateRestartIgnoreEverything(int node);
VELM_ADMINKIT_EXPORT void ReadFormPlacement(QWidget* form, bool positionOnly);
VELM_ADMINKIT_EXPORT void SaveFormPlacement(QWidget* form);

namespace {

constexpr int kRightCluster = 50;
constexpr int kRedundFully = 3, kRedundSwitched = 2, kRedundMasterSelect = 5;
constexpr int kNsRegistered = 2, kNsOperational = 3, kNsNotMirroring = 5;
constexpr int kRoleMaster = 1, kRoleActive = 2, kRoleStandby = 3;

}  // namespace

using VelmCluster::Guarded;

TfrmClusterMonitor::TfrmClusterMonitor(QWidget* parent, bool raven) : QWidget(parent), FRaven(raven) {
  setObjectName(raven ? QStringLiteral("TfrmClusterMonitor2") : QStringLiteral("TfrmClusterMonitor"));
  setWindowTitle(raven ? QStringLiteral("Redundancy Monitor") : QStringLiteral("Cluster Monitor"));
  Restart = [] { ImediateRestartIgnoreEverything(-1); };
  auto* v = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  auto action = [this](const QString& text, const char* name, void (TfrmClusterMonitor::*slot)()) {
    auto* a = new QAction(text, this);
    a->setObjectName(QLatin1String(name));
    if (slot) connect(a, &QAction::triggered, this, slot);
    return a;
  };
  aSwitchOver = action(QStringLiteral("Switchover to Standby"), "aSwitchOver", &TfrmClusterMonitor::aSwitchOverExecute);
  aSwitchBack = action(QStringLiteral("Switch Back"), "aSwitchBack", &TfrmClusterMonitor::aSwitchBackExecute);
  aShutdownStandby = action(QStringLiteral("Shutdown Standby"), "aShutdownStandby", &TfrmClusterMonitor::aShutdownStandbyExecute);
  aDelete = action(QStringLiteral("Disband Cluster"), "aDelete", &TfrmClusterMonitor::aDeleteExecute);
  aMasterSelection = action(QStringLiteral("Master Selection..."), "aMasterSelection", &TfrmClusterMonitor::aMasterSelectionExecute);
  aConfigureCluster = action(QStringLiteral("Configure Cluster..."), "aConfigureCluster", &TfrmClusterMonitor::aConfigureClusterExecute);
  CloseMainWindow = [] {
    if (TMainForm* m = MainForm()) m->close();
  };

  btnCluster = new QToolButton(this);
  btnCluster->setObjectName(QStringLiteral("btnCluster"));
  btnCluster->setText(raven ? QStringLiteral("Configure") : QStringLiteral("Cluster"));
  auto* pmCluster = new QMenu(btnCluster);
  pmCluster->addAction(QStringLiteral("Edit configuration"), aConfigureCluster, &QAction::trigger);
  pmCluster->addAction(aDelete);
  btnCluster->setMenu(pmCluster);
  btnCluster->setPopupMode(QToolButton::InstantPopup);
  btnStandby = new QToolButton(this);
  btnStandby->setObjectName(QStringLiteral("btnStandby"));
  btnStandby->setText(QStringLiteral("Standby node"));
  auto* pmNode = new QMenu(btnStandby);
  pmNode->addAction(aSwitchOver);
  pmNode->addAction(aSwitchBack);
  pmNode->addSeparator();
  pmNode->addAction(aShutdownStandby);
  pmNode->addAction(aMasterSelection);
  btnStandby->setMenu(pmNode);
  btnStandby->setPopupMode(QToolButton::InstantPopup);
  bar->addWidget(btnCluster);
  bar->addWidget(btnStandby);
  bar->addStretch(1);
  v->addLayout(bar);

  // The warning: its picture and a link that runs the command the state asks for.
  pnlWarning = new QWidget(this);
  pnlWarning->setObjectName(QStringLiteral("pnlWarning"));
  auto* wl = new QHBoxLayout(pnlWarning);
  wl->setContentsMargins(0, 0, 0, 0);
  auto* imgWarning = new QLabel(pnlWarning);
  imgWarning->setObjectName(QStringLiteral("imgWarning"));
  imgWarning->setPixmap(CommonGlyphIcon(cgkWarning).pixmap(16, 16));
  wl->addWidget(imgWarning);
  lblWarning = new QLabel(pnlWarning);
  lblWarning->setObjectName(QStringLiteral("hstClusterWarning"));
  lblWarning->setStyleSheet(QStringLiteral("color: #c00000;"));
  lblWarning->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  connect(lblWarning, &QLabel::linkActivated, this, [this] {
    if (FWarningAction && FWarningAction->isEnabled()) FWarningAction->trigger();
  });
  wl->addWidget(lblWarning, 1);
  v->addWidget(pnlWarning);

  frameClusterMonitor = new TframeClusterMonitor(this, raven);
  frameClusterMonitor->SetMonitorMode(cmmMDIChild);
  v->addWidget(frameClusterMonitor, 1);
  // The node grid's pop-up: "Switchover to Standby", enabled for the row it opens on.
  auto* grid = frameClusterMonitor->pvgCluster;
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* PopupMenu1 = new QMenu(grid);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  PopupMenu1->addAction(aSwitchOver);
  aSwitchOver->setToolTip(QStringLiteral("Switchover selected node"));
  connect(grid, &QWidget::customContextMenuRequested, this, [this, grid, PopupMenu1](const QPoint& pos) {
    EnDisableSwitchOver();
    PopupMenu1->popup(grid->viewport()->mapToGlobal(pos));
  });
  frameClusterMonitor->frameClusterConfig->OnCurrentNodeChanged = [this] { EnDisableSwitchOver(); };
  connect(frameClusterMonitor, &TframeClusterMonitor::CloseRequested, this, &QWidget::close);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bClose = new QPushButton(QStringLiteral("Close"), this);
  bClose->setObjectName(QStringLiteral("bClose"));
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  help->setObjectName(QStringLiteral("bHelp"));
  bottom->addWidget(bClose);
  bottom->addWidget(help);
  v->addLayout(bottom);
  connect(bClose, &QPushButton::clicked, this, &QWidget::close);

  FIsMaster = Am_I_Cluster_Master();
  if (!FIsMaster) aDelete->setText(raven ? QStringLiteral("Leave Redundancy System") : QStringLiteral("Leave Cluster"));
  FCanModify = HasEditRight(kRightCluster);
  if (!FCanModify) {
    btnStandby->setEnabled(false);
    frameClusterMonitor->frameClusterConfig->setEnabled(false);
  }
  setAttribute(Qt::WA_DeleteOnClose);
  resize(720, 420);
  ReadFormPlacement(this, false);
  qtvcl::MessageBus::RegisterWindow(this);
}

TfrmClusterMonitor::~TfrmClusterMonitor() {
  // The grid outlives this part of the window: it must not call back into it.
  frameClusterMonitor->frameClusterConfig->OnCurrentNodeChanged = nullptr;
  qtvcl::MessageBus::UnregisterWindow(this);
  SaveFormPlacement(this);
}

void TfrmClusterMonitor::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  frameClusterMonitor->MonitorOnShow();
  ShowStatus();
}

void TfrmClusterMonitor::Refresh() {
  if (bClusterDeleted) return;
  frameClusterMonitor->TimerRefresh();
  ShowStatus();
}

void TfrmClusterMonitor::ShowStatus() {
  const TClasterStatus& s = frameClusterMonitor->Status();
  QString warning;
  FWarningAction = nullptr;
  if (s.RedundancyState == kRedundSwitched) {
    warning = QStringLiteral("A switchback operation must be performed to restore full redundancy protection");
    FWarningAction = aSwitchBack;
  } else if (s.RedundancyState == kRedundMasterSelect) {
    warning = QStringLiteral("Master selection operation required to restore full redundancy protection");
    FWarningAction = aMasterSelection;
  }
  lblWarning->setText(warning.isEmpty() ? QString() : QStringLiteral("<a href=\"run\">%1</a>").arg(warning.toHtmlEscaped()));
  lblWarning->setVisible(!warning.isEmpty());
  pnlWarning->setVisible(!warning.isEmpty());
  aSwitchBack->setEnabled(FCanModify && s.RedundancyState == kRedundSwitched);
  const TClusterNodeStatus* last = s.StatusNode(s.Nodes.Count() - 1);
  const bool standbyUp = last && last->RoleID == kRoleStandby &&
                         (last->State == kNsRegistered || last->State == kNsOperational || last->State == kNsNotMirroring);
  aShutdownStandby->setEnabled(FCanModify && standbyUp);
  aMasterSelection->setEnabled(FCanModify && s.RedundancyState == kRedundMasterSelect);
  aConfigureCluster->setEnabled(FCanModify && CanEditCluster());
  aDelete->setEnabled(FCanModify);
  EnDisableSwitchOver();
}

void TfrmClusterMonitor::EnDisableSwitchOver() {
  const TClasterStatus& s = frameClusterMonitor->Status();
  bool enable = false;
  if (const TClusterNodeStatus* n = s.StatusNode(frameClusterMonitor->pvgCluster->DataRow())) {
    FSwitchOverPort = n->PortID_CO;
    enable = s.RedundancyState == kRedundFully && (n->RoleID == kRoleMaster || n->RoleID == kRoleActive);
  }
  aSwitchOver->setEnabled(FCanModify && enable);
}

void TfrmClusterMonitor::aSwitchOverExecute() {
  if (!aSwitchOver->isEnabled()) return;
  const QString question =
      FRaven ? QStringLiteral("You selected to switch over the Node %1 to Standby. \r\nThis will require a restart of the "
                              "Redundancy System and transfer the Redundancy System into a non-redundant state.\r\n\r\nDo "
                              "you want to proceed and switch over?")
             : QStringLiteral("You selected to switch over the Node %1 to Standby. \r\nThis will require restart of the "
                              "cluster and transfer the cluster into a non-redundant state.\r\n\r\nDo you want to "
                              "proceed and switch over?");
  if (ShowQuestionDlg(question.arg(FSwitchOverPort)) != mrYes)
    return;
  if (Guarded([this] { frameClusterMonitor->Status().ControlledSwitchover(FSwitchOverPort); })) CloseAfterSwitchInTest();
}

void TfrmClusterMonitor::CloseAfterSwitchInTest() {
  // A scripted test run against a real system ends here: the system restarts.
  if (CMN_Is_UTC_Mode(nullptr) && !Is_Simulator() && CloseMainWindow) CloseMainWindow();
}

void TfrmClusterMonitor::aSwitchBackExecute() {
  if (!aSwitchBack->isEnabled()) return;
  if (ShowQuestionDlg(FRaven ? QStringLiteral("You selected to switch back the Redundant node. This will require a restart "
                                              "of the Redundancy System.\r\n\r\nDo you want to proceed and switch back?")
                             : QStringLiteral("You selected to switch back the Redundant node. This will require restart of "
                                              "the cluster.\r\n\r\nDo you want to proceed and switch back?")) != mrYes)
    return;
  if (Guarded([this] { frameClusterMonitor->Status().ControlledSwitchback(); })) CloseAfterSwitchInTest();
}

void TfrmClusterMonitor::aShutdownStandbyExecute() {
  if (!aShutdownStandby->isEnabled()) return;
  if (ShowQuestionDlg(QStringLiteral("Redundancy will be completely unavailable if the standby node is shutdown.\r\n\r\nDo you "
                                     "want to proceed and shutdown the standby?")) != mrYes)
    return;
  Guarded([this] {
    if (frameClusterMonitor->Status().ShutdownStandby())
      ShowInfoDlg(QStringLiteral("Standby node is shutting down"));
    else
      ShowErrorDlg(QStringLiteral("Standby node could not be shut down"));
  });
}

void TfrmClusterMonitor::aMasterSelectionExecute() {
  if (!aMasterSelection->isEnabled()) return;
  TdlgDuplicateClusterMaster dlg(this);
  if (dlg.GetDupInfo()) qtvcl::DialogRunner::ExecModal(&dlg);
}

bool TfrmClusterMonitor::CanEditCluster() const {
  const TClusterNodeList& nodes = frameClusterMonitor->Status().Nodes;
  for (int i = 0; i < nodes.Count(); ++i)
    if (nodes.ClusterNodes(i)->PortID_Velm == REDUNDANT_PORT && nodes.ClusterNodes(i)->RoleID != kRoleStandby) return false;
  return true;
}

void TfrmClusterMonitor::aConfigureClusterExecute() {
  if (!aConfigureCluster->isEnabled()) return;
  TClusterEditConfig config;
  if (!Guarded([&] { config.ReadConfig(); })) return;
  TdlgConfigureCluster dlg(this, FRaven);
  dlg.SetClusterConfig(&config);
  if (qtvcl::DialogRunner::ExecModal(&dlg) != QDialog::Accepted) return;
  bool created = false;
  if (!Guarded([&] { created = config.CreateCluster(); })) return;
  if (!created) {
    // The system refused the configuration: nothing restarts, the monitor stays.
    ShowErrorDlg(QStringLiteral("Error of cluster configuration update. See details in SysLog."));
    return;
  }
  if (dlg.RebootRequired() && Restart) Restart();
  if (config.ClusterMainIPChanged() && CloseMainWindow) CloseMainWindow();
  Refresh();
}

void TfrmClusterMonitor::aDeleteExecute() {
  if (!aDelete->isEnabled()) return;
  const bool master = Am_I_Cluster_Master();
  QString question =
      master ? QStringLiteral("After deleting the Velmcluster, all systems in the Velmcluster will function as standalone Velm "
                              "systems. The System Cluster Monitor window will be closed and the Velm will be "
                              "restarted.\r\n\r\nDo you want to proceed and delete the Velmcluster?")
             : QStringLiteral("After leaving the Velmcluster this system will function as a standalone Velm System. System "
                              "Cluster Monitor window will be closed and Velm will be restarted.\r\n\r\nDo you want to proceed "
                              "and leave the Velmcluster?");
  if (FRaven)
    question = master ? QStringLiteral("After deleting the Redundancy System, all systems in the Redundancy System will function "
                                       "as standalone Velm systems. The Redundancy System Monitor window will be closed and the "
                                       "Velm will be restarted.\r\n\r\nDo you want to proceed and delete the Redundancy System?")
                      : QStringLiteral("After leaving the Redundancy System this system will function as a standalone Velm "
                                       "System. System Cluster Monitor window will be closed and Velm will be restarted.\r\n\r\n"
                                       "Do you want to proceed and leave the Redundancy System?");
  if (ShowQuestionDlg(question) != mrYes) return;
  bool done = false;
  const TClasterStatus& status = frameClusterMonitor->Status();
  if (!Guarded([&] { done = master ? status.DeleteCluster() : status.LeaveCluster(); })) return;
  if (!done) {
    ShowErrorDlg(FRaven ? QStringLiteral("Redundancy System cannot be disbanded at this time")
                        : QStringLiteral("Cluster cannot be disbanded at this time"));
    return;
  }
  bClusterDeleted = true;
  // Over the emergency cluster connection the system is not restarted from here.
  const TConnection* c = VelmConnection();
  if (Restart && !(c && c->IsEmergAndCluster())) Restart();
  close();
}

bool TfrmClusterMonitor::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    if (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == VELM_MONITOR_TIMER) Refresh();
    return true;
  }
  return QWidget::event(e);
}
