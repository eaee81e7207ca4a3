/*
 * Builds the buttons, menus, warning link and actions through which a monitor frame offers the
 * cluster commands, and the window that hosts such a frame. Each status the frame announces passes
 * through ShowStatus, which picks the warning and enables the actions that fit the state. An
 * action's slot tests that enabled flag again, most of them ask or open a dialog, and the call to
 * the cluster then runs inside Guarded. The widgets and actions are stored in the frame's own
 * fields, so the commands must exist before the window copies those pointers. Restart and
 * CloseMainWindow are replaceable hooks, and the window's versions take the place of the commands'
 * defaults.
 */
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
#include <QPointer>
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
// Values of RedundancyState that decide which command is offered: 3 permits a switchover, 2 a
// switchback and 5 a master selection.
constexpr int kRedundFully = 3, kRedundSwitched = 2, kRedundMasterSelect = 5;
// Node states in which ShowStatus lets the standby be shut down. A standby in another state leaves
// the command disabled.
constexpr int kNsRegistered = 2, kNsOperational = 3, kNsNotMirroring = 5;
constexpr int kRoleMaster = 1, kRoleActive = 2, kRoleStandby = 3;

}  // namespace

using VelmCluster::Guarded;

TClusterMonitorCommands::TClusterMonitorCommands(TframeClusterMonitor* frame) : QObject(frame), F(frame) {
  // Of() finds the commands by this name among the frame's direct children, so the name and the
  // parent passed to QObject must both stay as they are.
  setObjectName(QStringLiteral("ClusterMonitorCommands"));
  const bool raven = frame->Raven();
  Restart = [] { ImediateRestartIgnoreEverything(-1); };
  CloseMainWindow = [] {
    if (TMainForm* m = MainForm()) m->close();
  };
  // The frame owns the action, but the connection's receiver is this object, so Qt drops the
  // connection if the commands are destroyed before the frame.
  auto action = [this, frame](const QString& text, const char* name, void (TClusterMonitorCommands::*slot)()) {
    auto* a = new QAction(text, frame);
    a->setObjectName(QLatin1String(name));
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  F->aSwitchOver = action(QStringLiteral("Switchover to Standby"), "aSwitchOver", &TClusterMonitorCommands::aSwitchOverExecute);
  F->aSwitchBack = action(QStringLiteral("Switch Back"), "aSwitchBack", &TClusterMonitorCommands::aSwitchBackExecute);
  F->aShutdownStandby =
      action(QStringLiteral("Shutdown Standby"), "aShutdownStandby", &TClusterMonitorCommands::aShutdownStandbyExecute);
  F->aDelete = action(QStringLiteral("Disband Cluster"), "aDelete", &TClusterMonitorCommands::aDeleteExecute);
  F->aMasterSelection =
      action(QStringLiteral("Master Selection..."), "aMasterSelection", &TClusterMonitorCommands::aMasterSelectionExecute);
  F->aConfigureCluster =
      action(QStringLiteral("Configure Cluster..."), "aConfigureCluster", &TClusterMonitorCommands::aConfigureClusterExecute);

  auto* bar = new QHBoxLayout;
  F->btnCluster = new QToolButton(frame);
  F->btnCluster->setObjectName(QStringLiteral("btnCluster"));
  F->btnCluster->setText(raven ? QStringLiteral("Configure") : QStringLiteral("Cluster"));
  auto* pmCluster = new QMenu(F->btnCluster);
  pmCluster->setObjectName(QStringLiteral("pmCluster"));
  // The entry is the action under the menu's caption: it is enabled exactly when the action is.
  QAction* edit = pmCluster->addAction(QStringLiteral("Edit configuration"), F->aConfigureCluster, &QAction::trigger);
  edit->setObjectName(QStringLiteral("miEditConfiguration"));
  // enabledChanged reports later changes only, so the present state is copied once before
  // connecting.
  edit->setEnabled(F->aConfigureCluster->isEnabled());
  connect(F->aConfigureCluster, &QAction::enabledChanged, edit, &QAction::setEnabled);
  pmCluster->addAction(F->aDelete);
  F->btnCluster->setMenu(pmCluster);
  F->btnCluster->setPopupMode(QToolButton::InstantPopup);
  F->btnStandby = new QToolButton(frame);
  F->btnStandby->setObjectName(QStringLiteral("btnStandby"));
  F->btnStandby->setText(QStringLiteral("Standby node"));
  auto* pmNode = new QMenu(F->btnStandby);
  pmNode->setObjectName(QStringLiteral("pmNode"));
  pmNode->addAction(F->aSwitchOver);
  pmNode->addAction(F->aSwitchBack);
  pmNode->addSeparator();
  pmNode->addAction(F->aShutdownStandby);
  pmNode->addAction(F->aMasterSelection);
  F->btnStandby->setMenu(pmNode);
  F->btnStandby->setPopupMode(QToolButton::InstantPopup);
  bar->addWidget(F->btnCluster);
  bar->addWidget(F->btnStandby);
  bar->addStretch(1);
  // The button bar takes position 0 and the warning panel is later inserted at 1, which puts the
  // warning directly after the buttons and ahead of what the frame already had there.
  F->CommandsLayout()->insertLayout(0, bar);

  // The warning: its picture and a link that runs the command the state asks for.
  F->pnlWarning = new QWidget(frame);
  F->pnlWarning->setObjectName(QStringLiteral("pnlWarning"));
  auto* wl = new QHBoxLayout(F->pnlWarning);
  wl->setContentsMargins(0, 0, 0, 0);
  auto* imgWarning = new QLabel(F->pnlWarning);
  imgWarning->setObjectName(QStringLiteral("imgWarning"));
  imgWarning->setPixmap(CommonGlyphIcon(cgkWarning).pixmap(16, 16));
  wl->addWidget(imgWarning);
  F->hstClusterWarning = new QLabel(F->pnlWarning);
  F->hstClusterWarning->setObjectName(QStringLiteral("hstClusterWarning"));
  F->hstClusterWarning->setStyleSheet(QStringLiteral("color: #c00000;"));
  F->hstClusterWarning->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  // The link's target text is ignored. The command to run is whatever ShowStatus last stored in
  // FWarningAction, and a click does nothing when that is null or has been disabled since.
  connect(F->hstClusterWarning, &QLabel::linkActivated, this, [this] {
    if (FWarningAction && FWarningAction->isEnabled()) FWarningAction->trigger();
  });
  wl->addWidget(F->hstClusterWarning, 1);
  F->pnlWarning->hide();
  F->CommandsLayout()->insertWidget(1, F->pnlWarning);

  // The node grid's pop-up: "Switchover to Standby", enabled for the row it opens on.
  auto* grid = F->pvgCluster;
  grid->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* PopupMenu1 = new QMenu(grid);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  PopupMenu1->addAction(F->aSwitchOver);
  F->aSwitchOver->setToolTip(QStringLiteral("Switchover selected node"));
  // The enabled state is worked out again before the menu opens, because it depends on the grid's
  // current row as well as on the status. The position arrives in viewport coordinates, hence the
  // mapping through the viewport.
  connect(grid, &QWidget::customContextMenuRequested, this, [this, grid, PopupMenu1](const QPoint& pos) {
    EnDisableSwitchOver();
    PopupMenu1->popup(grid->viewport()->mapToGlobal(pos));
  });
  // The callback is kept by the configuration frame, which may outlive this object. The QPointer
  // turns null on destruction, so a late call is ignored instead of reaching a dead object.
  QPointer<TClusterMonitorCommands> self(this);
  F->frameClusterConfig->OnCurrentNodeChanged = [self] {
    if (self) self->EnDisableSwitchOver();
  };
  connect(F, &TframeClusterMonitor::StatusShown, this, &TClusterMonitorCommands::ShowStatus);

  // The same action disbands the cluster on the master and leaves it on a member. The caption is
  // chosen once here, while aDeleteExecute asks for the role again when it runs.
  if (!Am_I_Cluster_Master())
    F->aDelete->setText(raven ? QStringLiteral("Leave Redundancy System") : QStringLiteral("Leave Cluster"));
  // The right is read once per frame. Every later setEnabled in ShowStatus and EnDisableSwitchOver
  // is combined with it, so a status change cannot enable a command for someone without the right.
  FCanModify = HasEditRight(kRightCluster);
  if (!FCanModify) {
    F->btnStandby->setEnabled(false);
    F->frameClusterConfig->setEnabled(false);
  }
  // Nothing runs before a status is shown.
  for (QAction* a : {F->aSwitchOver, F->aSwitchBack, F->aShutdownStandby, F->aMasterSelection, F->aConfigureCluster})
    a->setEnabled(false);
  // Disbanding or leaving depends on the right alone, not on a redundancy state, so this action is
  // kept out of the loop and is available before the first status.
  F->aDelete->setEnabled(FCanModify);
}

// Returns null for a null frame as well as for a frame without commands. Only direct children are
// searched, so commands of a frame nested deeper are not picked up.
TClusterMonitorCommands* TClusterMonitorCommands::Of(const TframeClusterMonitor* frame) {
  return frame ? frame->findChild<TClusterMonitorCommands*>(QStringLiteral("ClusterMonitorCommands"), Qt::FindDirectChildrenOnly)
               : nullptr;
}

void InstallClusterMonitorCommands() {
  // The new object is not kept here because the frame is its QObject parent and deletes it.
  TframeClusterMonitor::SetCommandsInstaller([](TframeClusterMonitor* frame) { new TClusterMonitorCommands(frame); });
}

// Works with or without the installer: the window takes the commands the frame already has and
// creates them only if there are none. A second set would add another button bar and overwrite the
// frame's action pointers.
TfrmClusterMonitor::TfrmClusterMonitor(QWidget* parent, bool raven) : QWidget(parent), FRaven(raven) {
  setObjectName(raven ? QStringLiteral("TfrmClusterMonitor2") : QStringLiteral("TfrmClusterMonitor"));
  setWindowTitle(raven ? QStringLiteral("Redundancy Monitor") : QStringLiteral("Cluster Monitor"));
  Restart = [] { ImediateRestartIgnoreEverything(-1); };
  CloseMainWindow = [] {
    if (TMainForm* m = MainForm()) m->close();
  };
  auto* v = new QVBoxLayout(this);
  frameClusterMonitor = new TframeClusterMonitor(this, raven);
  frameClusterMonitor->SetMonitorMode(cmmMDIChild);
  v->addWidget(frameClusterMonitor, 1);
  FCommands = TClusterMonitorCommands::Of(frameClusterMonitor);
  if (!FCommands) FCommands = new TClusterMonitorCommands(frameClusterMonitor);
  // This window's restart and closing of the program are the commands'.
  FCommands->Restart = [this] {
    // The hook is read when it is called, not when it is bound, so a test may replace the window's
    // Restart after construction. An empty hook means that nothing happens.
    if (Restart) Restart();
  };
  FCommands->CloseMainWindow = [this] {
    if (CloseMainWindow) CloseMainWindow();
  };
  TframeClusterMonitor* f = frameClusterMonitor;
  // These are borrowed copies of the frame's pointers for callers that hold only the window. They
  // are taken after the commands exist, since the commands' constructor is what fills most of
  // them.
  pnlWarning = f->pnlWarning;
  lblWarning = f->hstClusterWarning;
  btnCluster = f->btnCluster;
  btnStandby = f->btnStandby;
  bClose = f->bClose;
  aSwitchOver = f->aSwitchOver;
  aSwitchBack = f->aSwitchBack;
  aShutdownStandby = f->aShutdownStandby;
  aMasterSelection = f->aMasterSelection;
  aConfigureCluster = f->aConfigureCluster;
  aDelete = f->aDelete;
  connect(f, &TframeClusterMonitor::CloseRequested, this, &QWidget::close);

  // Closing the window also deletes it, so it has to be created with new and pointers to it are
  // not valid after the close.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(720, 420);
  // The size set just before is the default; the stored placement is read after it so that it can
  // take precedence.
  ReadFormPlacement(this, false);
  qtvcl::MessageBus::RegisterWindow(this);
}

TfrmClusterMonitor::~TfrmClusterMonitor() {
  // The grid outlives this part of the window: it must not call back into it.
  frameClusterMonitor->frameClusterConfig->OnCurrentNodeChanged = nullptr;
  // Undoes the registration made in the constructor, so that the bus does not keep a window that
  // is being destroyed.
  qtvcl::MessageBus::UnregisterWindow(this);
  SaveFormPlacement(this);
}

// Qt can send a show event again, for example when a minimized window is restored, so
// MonitorOnShow may run more than once for one window.
void TfrmClusterMonitor::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  frameClusterMonitor->MonitorOnShow();
}

void TfrmClusterMonitor::Refresh() {
  frameClusterMonitor->TimerRefresh();
}

// Runs each time the frame has shown a status and derives the warning and all enabled states from
// it. State 2 shows the switchback link, state 5 the master selection link, and with any other
// state, such as 3, the panel is hidden.
void TClusterMonitorCommands::ShowStatus() {
  const TClasterStatus& s = F->Status();
  QString warning;
  // Cleared first so that a link from an earlier state cannot start a command that no longer
  // applies.
  FWarningAction = nullptr;
  if (s.RedundancyState == kRedundSwitched) {
    warning = QStringLiteral("A switchback operation must be performed to restore full redundancy protection");
    FWarningAction = F->aSwitchBack;
  } else if (s.RedundancyState == kRedundMasterSelect) {
    warning = QStringLiteral("Master selection operation required to restore full redundancy protection");
    FWarningAction = F->aMasterSelection;
  }
  F->hstClusterWarning->setText(warning.isEmpty() ? QString() : QStringLiteral("<a href=\"run\">%1</a>").arg(warning.toHtmlEscaped()));
  F->hstClusterWarning->setVisible(!warning.isEmpty());
  F->pnlWarning->setVisible(!warning.isEmpty());
  F->aSwitchBack->setEnabled(FCanModify && s.RedundancyState == kRedundSwitched);
  // Only the last node of the list is examined as the standby: with four nodes that is index 3. An
  // empty list asks for index -1, which is why the pointer is tested before use.
  const TClusterNodeStatus* last = s.StatusNode(s.Nodes.Count() - 1);
  const bool standbyUp = last && last->RoleID == kRoleStandby &&
                         (last->State == kNsRegistered || last->State == kNsOperational || last->State == kNsNotMirroring);
  F->aShutdownStandby->setEnabled(FCanModify && standbyUp);
  F->aMasterSelection->setEnabled(FCanModify && s.RedundancyState == kRedundMasterSelect);
  F->aConfigureCluster->setEnabled(FCanModify && CanEditCluster());
  F->aDelete->setEnabled(FCanModify);
  // Comes last because the switchover depends on the selected row too and has its own method,
  // which the row callback and the pop-up also use.
  EnDisableSwitchOver();
}

// Remembers the selected node's port and offers the switchover only in state 3 for a master or
// active node. Selecting the standby (role 3) still stores its port but disables the action.
// Without a valid row the old port remains, harmless only because the action is disabled as well.
void TClusterMonitorCommands::EnDisableSwitchOver() {
  const TClasterStatus& s = F->Status();
  bool enable = false;
  if (const TClusterNodeStatus* n = s.StatusNode(F->pvgCluster->DataRow())) {
    FSwitchOverPort = n->PortID_CO;
    enable = s.RedundancyState == kRedundFully && (n->RoleID == kRoleMaster || n->RoleID == kRoleActive);
  }
  F->aSwitchOver->setEnabled(FCanModify && enable);
}

void TClusterMonitorCommands::aSwitchOverExecute() {
  // The slots are public and can be called without going through the action, so each one repeats
  // this test.
  if (!F->aSwitchOver->isEnabled()) return;
  const QString question =
      F->Raven() ? QStringLiteral("You selected to switch over the Node %1 to Standby. \r\nThis will require a restart of the "
                              "Redundancy System and transfer the Redundancy System into a non-redundant state.\r\n\r\nDo "
                              "you want to proceed and switch over?")
             : QStringLiteral("You selected to switch over the Node %1 to Standby. \r\nThis will require restart of the "
                              "cluster and transfer the cluster into a non-redundant state.\r\n\r\nDo you want to "
                              "proceed and switch over?");
  if (ShowQuestionDlg(question.arg(FSwitchOverPort)) != mrYes)
    return;
  // ControlledSwitchover receives the port stored by EnDisableSwitchOver, not the grid's row. The
  // closing step follows only when Guarded returns true.
  if (Guarded([this] { F->Status().ControlledSwitchover(FSwitchOverPort); })) CloseAfterSwitchInTest();
}

void TClusterMonitorCommands::CloseAfterSwitchInTest() {
  // A scripted test run against a real system ends here: the system restarts.
  if (CMN_Is_UTC_Mode(nullptr) && !Is_Simulator() && CloseMainWindow) CloseMainWindow();
}

void TClusterMonitorCommands::aSwitchBackExecute() {
  if (!F->aSwitchBack->isEnabled()) return;
  if (ShowQuestionDlg(F->Raven() ? QStringLiteral("You selected to switch back the Redundant node. This will require a restart "
                                              "of the Redundancy System.\r\n\r\nDo you want to proceed and switch back?")
                             : QStringLiteral("You selected to switch back the Redundant node. This will require restart of "
                                              "the cluster.\r\n\r\nDo you want to proceed and switch back?")) != mrYes)
    return;
  // Unlike the switchover this takes no port, so the selected row plays no part.
  if (Guarded([this] { F->Status().ControlledSwitchback(); })) CloseAfterSwitchInTest();
}

void TClusterMonitorCommands::aShutdownStandbyExecute() {
  if (!F->aShutdownStandby->isEnabled()) return;
  if (ShowQuestionDlg(QStringLiteral("Redundancy will be completely unavailable if the standby node is shutdown.\r\n\r\nDo you "
                                     "want to proceed and shutdown the standby?")) != mrYes)
    return;
  // A refusal (false) gets its own error box inside the lambda, separate from a failure that
  // Guarded handles. Its result is not needed, since nothing follows.
  Guarded([this] {
    if (F->Status().ShutdownStandby())
      ShowInfoDlg(QStringLiteral("Standby node is shutting down"));
    else
      ShowErrorDlg(QStringLiteral("Standby node could not be shut down"));
  });
}

void TClusterMonitorCommands::aMasterSelectionExecute() {
  if (!F->aMasterSelection->isEnabled()) return;
  TdlgDuplicateClusterMaster dlg(F);
  // The dialog opens only after GetDupInfo has succeeded; otherwise the command ends here.
  if (dlg.GetDupInfo()) qtvcl::DialogRunner::ExecModal(&dlg);
}

// Looks only at nodes on REDUNDANT_PORT. One of them with role 1 or 2 blocks editing, while nodes
// on other ports do not matter. An empty list or a cluster without such a node can be edited.
bool TClusterMonitorCommands::CanEditCluster() const {
  const TClusterNodeList& nodes = F->Status().Nodes;
  for (int i = 0; i < nodes.Count(); ++i)
    if (nodes.ClusterNodes(i)->PortID_Velm == REDUNDANT_PORT && nodes.ClusterNodes(i)->RoleID != kRoleStandby) return false;
  return true;
}

void TClusterMonitorCommands::aConfigureClusterExecute() {
  if (!F->aConfigureCluster->isEnabled()) return;
  // The dialog works on this object through a pointer. It is declared before the dialog, so it is
  // destroyed after it and still holds the edited values for CreateCluster.
  TClusterEditConfig config;
  if (!Guarded([&] { config.ReadConfig(); })) return;
  TdlgConfigureCluster dlg(F, F->Raven());
  dlg.SetClusterConfig(&config);
  if (qtvcl::DialogRunner::ExecModal(&dlg) != QDialog::Accepted) return;
  // Two outcomes are kept apart: a false from Guarded ends the command without a further message
  // here, while created staying false means the call finished but the configuration was refused.
  bool created = false;
  if (!Guarded([&] { created = config.CreateCluster(); })) return;
  if (!created) {
    // The system refused the configuration: nothing restarts, the monitor stays.
    ShowErrorDlg(QStringLiteral("Error of cluster configuration update. See details in SysLog."));
    return;
  }
  // The restart comes before the closing of the program, and each depends on its own condition. A
  // change that needs neither just refreshes the monitor.
  if (dlg.RebootRequired() && Restart) Restart();
  if (config.ClusterMainIPChanged() && CloseMainWindow) CloseMainWindow();
  F->TimerRefresh();
}

void TClusterMonitorCommands::aDeleteExecute() {
  if (!F->aDelete->isEnabled()) return;
  // The role is read once and used for both the question and the call, so the administrator
  // confirms exactly the operation that is then run.
  const bool master = Am_I_Cluster_Master();
  QString question =
      master ? QStringLiteral("After deleting the Velmcluster, all systems in the Velmcluster will function as standalone Velm "
                              "systems. The System Cluster Monitor window will be closed and the Velm will be "
                              "restarted.\r\n\r\nDo you want to proceed and delete the Velmcluster?")
             : QStringLiteral("After leaving the Velmcluster this system will function as a standalone Velm System. System "
                              "Cluster Monitor window will be closed and Velm will be restarted.\r\n\r\nDo you want to proceed "
                              "and leave the Velmcluster?");
  if (F->Raven())
    question = master ? QStringLiteral("After deleting the Redundancy System, all systems in the Redundancy System will function "
                                       "as standalone Velm systems. The Redundancy System Monitor window will be closed and the "
                                       "Velm will be restarted.\r\n\r\nDo you want to proceed and delete the Redundancy System?")
                      : QStringLiteral("After leaving the Redundancy System this system will function as a standalone Velm "
                                       "System. System Cluster Monitor window will be closed and Velm will be restarted.\r\n\r\n"
                                       "Do you want to proceed and leave the Redundancy System?");
  if (ShowQuestionDlg(question) != mrYes) return;
  bool done = false;
  const TClasterStatus& status = F->Status();
  if (!Guarded([&] { done = master ? status.DeleteCluster() : status.LeaveCluster(); })) return;
  if (!done) {
    ShowErrorDlg(F->Raven() ? QStringLiteral("Redundancy System cannot be disbanded at this time")
                        : QStringLiteral("Cluster cannot be disbanded at this time"));
    return;
  }
  // Set before the window closes, so that ClusterDeleted() already tells the outcome to whoever
  // asks afterwards. The refused and failed paths return earlier and leave it unset.
  F->SetClusterDeleted();
  // Over the emergency cluster connection the system is not restarted from here.
  const TConnection* c = VelmConnection();
  // A missing connection counts as an ordinary one, so the restart still runs.
  if (Restart && !(c && c->IsEmergAndCluster())) Restart();
  // Sent even when the restart was skipped. TfrmClusterMonitor answers by closing, which deletes
  // the window and these commands with it, so keep this the last step.
  emit F->CloseRequested();
}

bool TfrmClusterMonitor::event(QEvent* e) {
  // Bus messages are all consumed here, also those other than the monitor tick. The type test is
  // what makes the static_cast below valid.
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    if (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == VELM_MONITOR_TIMER) Refresh();
    return true;
  }
  return QWidget::event(e);
}
