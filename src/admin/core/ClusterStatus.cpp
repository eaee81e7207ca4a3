/*
 * Shows the live state of a cluster: status labels, a read-only node grid and a list of QRB-7
 * switches, placed in a frame that a dialog can host. One status object, owned by the monitor
 * frame, feeds the labels and both grids, whose mediators read it directly instead of keeping
 * copies. The first show reads the status and then attaches the mediators; later timer ticks read
 * again, recount the rows and repaint. Failed reads are reported to the user and do not leave the
 * frame as exceptions. The helpers at the top turn controller values into text and answer
 * questions about this machine's role in the cluster.
 */
#include "core/ClusterStatus.h"

#include "core/ClusterClasses.h"
#include "core/Help.h"
#include "core/MainForm.h"

#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "common/VelmIni.h"
#include "qtvcl/DialogRunner.h"

#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdint>

using namespace VelmGrid;

namespace {

constexpr int kStandbyPort = 5;
// Values of the system controller's cluster enumerations.
constexpr int kMasterRole = 1, kUnknownRole = 0;
constexpr int kType2Node = 1, kType4Node = 2, kTypeNonRedundant = 3;
constexpr int kNodeOperational = 3;
constexpr int kRedundancyFailed = 1, kSwitchedStandby = 2, kMasterSelect = 5, kStandbyInit = 6;
constexpr int kSwitchUnknown = 0;
constexpr TColor kRed = 0xFFFF0000;

// Runs a yes/no question and turns an EVelmDllException into a message and the answer false.
// Exceptions of other types still reach the caller.
template <class F>
bool Shown(F&& question) {
  try {
    return question();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
}

QString Ipv4Text(std::uint32_t a) {
  if (a == 0) return QString();
  return QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 0xFF).arg((a >> 8) & 0xFF).arg(a & 0xFF);
}

// The value is the position in the list, so the order of the texts must follow the controller's
// numbering. With the role names, 3 gives "Standby", while 4 or -1 gives an empty text.
QString Table(int value, std::initializer_list<const char*> texts) {
  if (value < 0 || value >= int(texts.size())) return QString();
  return QString::fromLatin1(texts.begin()[value]);
}

// A null colour clears the style sheet, which is what returns a label to normal once an alarm
// state has passed.
void StateLabel(QLabel* label, const QString& text, const char* colour) {
  label->setText(text);
  label->setStyleSheet(colour ? QStringLiteral("color: %1; font-weight: bold;").arg(QLatin1String(colour)) : QString());
}

}  // namespace

// False both when the role cannot be obtained and when it is the unknown role. Exceptions from the
// query go to the caller; the Am_I_ variants below show them and answer false instead.
bool AmIClusterMember() {
  int role = 0;
  return GetMyRoleInCluster(role) && role != kUnknownRole;
}

bool AmIClusterMaster() {
  int role = 0;
  return GetMyRoleInCluster(role) && role == kMasterRole;
}

bool Am_I_In_Cluster() { return Shown(&AmIClusterMember); }
bool Am_I_Cluster_Master() { return Shown(&AmIClusterMaster); }

// Port 1 is tested first, so it is "Primary" in either edition. When is_VelmRaven() holds, every
// other port is "Redundant"; otherwise only port 5 is, and port 3 becomes "Component 3".
QString GetNodeName(int port) {
  if (port == 1) return QStringLiteral("Primary");
  if (port == kStandbyPort || is_VelmRaven()) return QStringLiteral("Redundant");
  return QStringLiteral("Component %1").arg(port);
}

QString ClusterNodeRoleName(int role) { return Table(role, {"Unknown", "Master", "Member", "Standby"}); }

QString ClusterNodeStateName(int state) {
  return Table(state, {"Waiting For Node", "Booting", "Initializing", "Operational", "Failed", "Not Mirroring", "Upgrading"});
}

// The entries must stay in step with the redundancy constants above: 5 is kMasterSelect and 6 is
// kStandbyInit. Taking out entry 4 would shift both to the wrong text.
QString ClusterRedundancyStateName(int state) {
  return Table(state, {"No Redundancy Configured", "Redundancy Failed", "Switched Standby", "Redundancy Operational", "",
                       "Master Selection Required", "Standby Initializing"});
}

// ---- the status --------------------------------------------------------------------------------

int TClasterStatus::GetIPsToShowCount() const {
  // The cluster type caps the number of switch rows: one for a two-node cluster, two for a
  // four-node one, none for other types. Two enabled switches in a two-node cluster therefore give
  // min(2, 1) = 1 row.
  int limit = 0;
  if (ClusterType == kType2Node) limit = 1;
  else if (ClusterType == kType4Node) limit = 2;
  int n = 0;
  for (const TQRB& q : QRBCollection)
    if (q.Enabled()) ++n;
  return qMin(n, limit);
}

// ---- the switch list ---------------------------------------------------------------------------

int TMetSwitchMediator::GetRootChildrenCount(TVedavoGrid*) { return ClusterStatus ? ClusterStatus->GetIPsToShowCount() : 0; }

// Row data: the switch's index + 1.
void TMetSwitchMediator::GetRootChild(TVedavoGrid*, int childIndex, TVedavoGridRowInfo& info) {
  // The added 1 keeps the first row's data from being a null pointer: child 0 is stored as 1,
  // child 1 as 2. The readers below subtract it again.
  info.Data = reinterpret_cast<TRowData>(std::intptr_t(childIndex) + 1);
}

QVariant TMetSwitchMediator::GetCellValue(TVedavoGrid*, int colTag, TRowData row, TGetCellValuePurpose) {
  // Null row data becomes index -1 here and is turned away by the range check, before either array
  // is indexed.
  const int i = int(reinterpret_cast<std::intptr_t>(row)) - 1;
  if (!ClusterStatus || i < 0 || i >= MetSwitchCount) return QVariant();
  const TQRB& q = ClusterStatus->QRBCollection[std::size_t(i)];
  switch (colTag) {
    case 0: return Ipv4Text(q.IPAddress);
    case 1: return MacToText(q.MACAddress);
    case 2: return Table(ClusterStatus->MetallicStates[std::size_t(i)], {"Unknown", "Operational", "Upgrading"});
    default: return QVariant();
  }
}

// The column is ignored, so the whole row turns red when the switch state is 0, the one shown as
// "Unknown".
void TMetSwitchMediator::SetDataCellDrawAttributes(TVedavoGrid*, int, TRowData row, TVedavoGridCellDrawState, TFont& font,
                                                   TBrush&, TCellDrawAttributes&) {
  const int i = int(reinterpret_cast<std::intptr_t>(row)) - 1;
  if (ClusterStatus && i >= 0 && i < MetSwitchCount && ClusterStatus->MetallicStates[std::size_t(i)] == kSwitchUnknown)
    font.Color = kRed;
}

TframeMetSwitchMonitor::TframeMetSwitchMonitor(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frameMetSwitchMonitor"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->addWidget(new QLabel(QStringLiteral("QRB-7 switches"), this));
  pvgMetSwitches = new TVedavoGrid(this);
  pvgMetSwitches->setObjectName(QStringLiteral("pvgMetSwitches"));
  pvgMetSwitches->SetColumnsCount(3);
  const char* const headers[] = {"IP Address", "MAC Address", "Status"};
  // The tags are first parked at 100 to 102, so that handing out 0 to 2 in the next loop cannot
  // meet a column that still carries one of those as its old tag. The final tags are the cases of
  // GetCellValue.
  for (int i = 0; i < 3; ++i) pvgMetSwitches->Columns()->AllItems(i)->SetTag(100 + i);
  for (int i = 0; i < 3; ++i) {
    TVedavoGridColumn* c = pvgMetSwitches->Columns()->AllItems(i);
    c->SetTag(i);
    c->SetHeaderCaption(QLatin1String(headers[i]));
    c->SetWidth(140);
  }
  pvgMetSwitches->SetSelectionType(TSelectionType::stOneRow);
  // Room for the header and the two switches a cluster can have; the nodes get the rest.
  pvgMetSwitches->setMaximumHeight(76);
  v->addWidget(pvgMetSwitches);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

// The grid is a child widget and is destroyed only in the QWidget base destructor, after the
// members. It has to let go of the mediator here, before FMediator is freed.
TframeMetSwitchMonitor::~TframeMetSwitchMonitor() { pvgMetSwitches->SetMediator(nullptr); }

// The grid is detached first because assigning FMediator destroys the old mediator. The status is
// kept by pointer and must outlive its use here; null is allowed and gives an empty list.
void TframeMetSwitchMonitor::SetClusterStatus(const TClasterStatus* status) {
  pvgMetSwitches->SetMediator(nullptr);
  FMediator = std::make_unique<TMetSwitchMediator>(status);
  pvgMetSwitches->SetMediator(FMediator.get());
}

// ---- the frame ---------------------------------------------------------------------------------

namespace {
// A function-local static is built on first use, so the installer can be stored at any point of
// program start without depending on initialization order.
std::function<void(TframeClusterMonitor*)>& CommandsInstaller() {
  static std::function<void(TframeClusterMonitor*)> install;
  return install;
}
}  // namespace

// One installer serves the whole program. It runs in the constructor of each monitor created
// afterwards; monitors that already exist are not visited, and an empty function turns it off.
void TframeClusterMonitor::SetCommandsInstaller(std::function<void(TframeClusterMonitor*)> install) {
  CommandsInstaller() = std::move(install);
}

TframeClusterMonitor::TframeClusterMonitor(QWidget* parent, bool raven) : QWidget(parent), FRaven(raven) {
  setObjectName(QStringLiteral("frameClusterMonitor"));
  // The commands (at the top), the status and the buttons; the status keeps its own margins.
  FOuter = new QVBoxLayout(this);
  FOuter->setContentsMargins(0, 0, 0, 0);
  auto* pnlStatus = new QWidget(this);
  pnlStatus->setObjectName(QStringLiteral("pnlStatus"));
  FOuter->addWidget(pnlStatus, 1);
  auto* v = new QVBoxLayout(pnlStatus);
  auto* head = new QGridLayout;
  // Takes the label member by reference and fills it in. The row number is also the index into
  // lblCaption, which SetCaptions relies on when it rewrites the four captions.
  auto addRow = [&](int row, const QString& caption, QLabel*& value, const char* name) {
    lblCaption[row] = new QLabel(caption, pnlStatus);
    head->addWidget(lblCaption[row], row, 0);
    value = new QLabel(pnlStatus);
    value->setObjectName(QLatin1String(name));
    head->addWidget(value, row, 1);
  };
  addRow(0, QStringLiteral("Cluster ID: "), lblClusterID, "lblClusterID");
  addRow(1, QStringLiteral("Cluster State: "), lblClusterState, "lblClusterState");
  addRow(2, QStringLiteral("Cluster Redundancy State:"), lblClusterRedundState, "lblClusterRedundState");
  addRow(3, QStringLiteral("Cluster Main IP: "), lblClusterMainIP, "lblClusterMainIP");
  head->setColumnStretch(1, 1);
  v->addLayout(head);
  // The node grid only shows: no tool bar, no editing, whole rows selected.
  frameClusterConfig = raven ? new TframeClusterConfig2(pnlStatus) : new TframeClusterConfig(pnlStatus);
  frameClusterConfig->SetIsEditMode(false);
  frameClusterConfig->HideToolBar();
  frameClusterConfig->SetColumnVisible(ccNode, false);
  // A shortcut to the grid inside the node frame, which goes on owning it; the same holds for
  // pvgMetSwitches below.
  pvgCluster = frameClusterConfig->pvgCluster;
  pvgCluster->SetSelectionType(TSelectionType::stOneRow);
  v->addWidget(frameClusterConfig, 1);
  pnlMetSwitches = new QWidget(pnlStatus);
  pnlMetSwitches->setObjectName(QStringLiteral("pnlMetSwitches"));
  auto* sw = new QVBoxLayout(pnlMetSwitches);
  sw->setContentsMargins(0, 0, 0, 0);
  frameMetSwitchMonitor = new TframeMetSwitchMonitor(pnlMetSwitches);
  pvgMetSwitches = frameMetSwitchMonitor->pvgMetSwitches;
  sw->addWidget(frameMetSwitchMonitor);
  v->addWidget(pnlMetSwitches);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bClose = new QPushButton(QStringLiteral("Close"), this);
  bClose->setObjectName(QStringLiteral("bClose"));
  bClose->setAutoDefault(false);
  bHelp = new QPushButton(QStringLiteral("Help"), this);
  bHelp->setObjectName(QStringLiteral("bHelp"));
  bHelp->setAutoDefault(false);
  bHelp->setProperty("HelpContext", 1132);
  bottom->addWidget(bClose);
  bottom->addWidget(bHelp);
  FOuter->addLayout(bottom);
  connect(bClose, &QPushButton::clicked, this, &TframeClusterMonitor::CloseRequested);
  // The help module answers Help once the main window exists; the window shown at login, before
  // it, opens the topic itself.
  connect(bHelp, &QPushButton::clicked, this, [] {
    if (!TdmHelp::Instance()) TMainForm::ShowContextHelp(1132);
  });
  SetCaptions();
  // Comes last so that the installer finds the layouts, grids and buttons already built.
  if (CommandsInstaller()) CommandsInstaller()(this);
}

TframeClusterMonitor::~TframeClusterMonitor() {
  // The grids' mediators read the status: they go first.
  frameClusterConfig->SetClusterConfig(nullptr);
  // Null puts in a mediator that reports no rows, so the switch grid no longer points at
  // ClusterStatus.
  frameMetSwitchMonitor->SetClusterStatus(nullptr);
}

// True only when the status was read completely. The three kinds of failure handled here are shown
// to the user and give false, so callers need no handler for them.
bool TframeClusterMonitor::ReadClusterStatus() {
  try {
    ClusterStatus.ReadStatus();
    return true;
  } catch (const ECommunicationError& e) {
    // Only in dialog mode does a lost connection close the monitor; in other modes it is reported
    // like any other error.
    if (FMonitorMode == cmmDialog) ShowCommunicationError();
    else ShowDLLException(e);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  } catch (const std::logic_error& e) {
    // A status the model refuses (an assertion) is reported; the monitor keeps what it showed.
    ShowErrorDlg(QString::fromStdString(e.what()));
  }
  return false;
}

void TframeClusterMonitor::ShowCommunicationError() {
  // The flag is set before the message appears, so a timer tick arriving while it is open cannot
  // bring up a second one. It also stops TimerRefresh from reading again.
  if (bErrMode) return;
  bErrMode = true;
  ShowErrorDlg(FRaven ? QStringLiteral("Connection with the system is broken. Redundancy System Monitor will be closed now.")
                      : QStringLiteral("Connection with the system is broken. Cluster Monitor will be closed now."));
  emit CloseRequested();
}

void TframeClusterMonitor::SetCaptions() {
  const char* const cluster[] = {"Cluster ID: ", "Cluster State: ", "Cluster Redundancy State:", "Cluster Main IP: "};
  const char* const twin[] = {"System ID: ", "Master State: ", "Redundancy State:", "Main IP: "};
  for (int i = 0; i < 4; ++i) lblCaption[i]->setText(QLatin1String(FRaven ? twin[i] : cluster[i]));
}

// The status is read before the mediators are attached, so the grids count their rows from current
// data. The attaching goes on even when the read fails, since later ticks rely on the grids being
// connected.
void TframeClusterMonitor::MonitorOnShow() {
  ReadClusterStatus();
  frameClusterConfig->SetClusterConfig(&ClusterStatus);
  frameClusterConfig->SetCoSidePortsVisible(ClusterStatus.ClusterType != kTypeNonRedundant);
  frameMetSwitchMonitor->SetClusterStatus(&ClusterStatus);
  ShowGlobalStatus();
}

void TframeClusterMonitor::TimerRefresh() {
  if (bErrMode || bClusterDeleted) return;
  // The selection is remembered as a row position before the read, because the read replaces the
  // node objects. If row 2 of three was selected and two rows remain, it is not restored.
  const int row = pvgCluster->DataRow();
  const int selected = row >= 0 && row < pvgCluster->DataRowCount() ? row : -1;
  const bool read = ReadClusterStatus();
  // The nodes were made anew: both grids count their rows again before anything is drawn.
  frameClusterConfig->UpdateNumberOfNodes();
  pvgMetSwitches->UpdateRowCount();
  pvgMetSwitches->update();
  if (selected >= 0 && selected < pvgCluster->DataRowCount()) pvgCluster->SetDataRow(selected);
  // After a failed read the labels keep their last values, although the grids above were recounted
  // all the same.
  if (read) ShowGlobalStatus();
}

void TframeClusterMonitor::ShowGlobalStatus() {
  const TClasterStatus& s = ClusterStatus;
  pnlMetSwitches->show();
  lblClusterID->setText(QString::number(s.ClusterID));
  lblClusterMainIP->setText(Ipv4Text(s.ClusterMainIP()));
  StateLabel(lblClusterState, ClusterNodeStateName(s.ClusterState),
             s.ClusterState == kNodeOperational ? nullptr : "red");
  // Red marks states 1, 5 and 6, and amber marks state 2, where the standby has taken over. Other
  // values, among them 3 for working redundancy, leave the label plain.
  const char* colour = nullptr;
  switch (s.RedundancyState) {
    case kRedundancyFailed:
    case kMasterSelect:
    case kStandbyInit: colour = "red"; break;
    case kSwitchedStandby: colour = "#c0a000"; break;
    default: break;
  }
  StateLabel(lblClusterRedundState, ClusterRedundancyStateName(s.RedundancyState), colour);
  // Sent after the labels are set, so receivers see the same status as the user.
  emit StatusShown();
}

// ---- the window --------------------------------------------------------------------------------

TdlgClusterMonitor::TdlgClusterMonitor(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("dlgClusterMonitor"));
  setWindowTitle(QStringLiteral("Cluster Monitor"));
  setSizeGripEnabled(true);
  setMinimumSize(742, 258);
  auto* v = new QVBoxLayout(this);
  frameClusterMonitor = new TframeClusterMonitor(this);
  frameClusterMonitor->SetMonitorMode(cmmDialog);
  v->addWidget(frameClusterMonitor, 1);
  // A lost connection and the Close button both arrive through this signal and end the dialog with
  // the cancel result.
  connect(frameClusterMonitor, &TframeClusterMonitor::CloseRequested, this, [this] { done(mrCancel); });
  ReadFormPlacement(this, false);
  tmDispTimer.setInterval(1000);
  connect(&tmDispTimer, &QTimer::timeout, frameClusterMonitor, &TframeClusterMonitor::TimerRefresh);
}

TdlgClusterMonitor::~TdlgClusterMonitor() {
  // Stopped first, so that no refresh can try to read after the connection is closed below.
  tmDispTimer.stop();
  SaveFormPlacement(this);
  // The program does not go on with the emergency connection of a cluster master.
  Disconnect();
}

void TdlgClusterMonitor::showEvent(QShowEvent* e) {
  TVelmDialog::showEvent(e);
  frameClusterMonitor->MonitorOnShow();
  // Started only after MonitorOnShow has attached the mediators, so the first tick finds the grids
  // ready. Hiding the window stops the timer again, and polling runs only while it is shown.
  tmDispTimer.start();
}

void TdlgClusterMonitor::hideEvent(QHideEvent* e) {
  tmDispTimer.stop();
  TVelmDialog::hideEvent(e);
}

// The dialog lives on the stack, so its destructor saves the placement and disconnects before this
// function returns. Callers cannot go on using the connection afterwards.
void VelmShowClusterStatusModal() {
  TdlgClusterMonitor dlg;
  CenterOnMainWindow(&dlg);
  qtvcl::DialogRunner::ExecModal(&dlg);
}
