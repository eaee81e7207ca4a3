#include "core/ClusterStatus.h"

#include "core/ClusterClasses.h"

#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "common/VelmIni.h"
#include "qtvcl/DialogRunner.h"


#include <QColor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>


namespace {

constexpr int kStandbyPort = 5;
// Values of the system controller's cluster enumerations.
constexpr int kMasterRole = 1, kUnknownRole = 0;
constexpr int kType2Node = 1, kType4Node = 2, kTypeNonRedundant = 3;
constexpr int kNodeRegistered = 2, kNodeOperational = 3, kNodeStandalone = 4;
constexpr int kRedundancyFailed = 1, kSwitchedStandby = 2, kMasterSelect = 5, kStandbyInit = 6;
constexpr int kSwitchUnknown = 0;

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

// A node's address: "Unknown" when it has none (0 or the broadcast address).
QString NodeIpText(std::uint32_t a) { return a == 0 || a == 0xFFFFFFFFu ? QStringLiteral("Unknown") : Ipv4Text(a); }

QString MacText(const QByteArray& mac) { return QString::fromLatin1(mac.toHex('-').toUpper()); }

QString Table(int value, std::initializer_list<const char*> texts) {
  if (value < 0 || value >= int(texts.size())) return QString();
  return QString::fromLatin1(texts.begin()[value]);
}

void SetCell(QTableWidget* t, int row, int col, const QString& text) {
  auto* item = t->item(row, col);
  if (!item) {
    item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    t->setItem(row, col, item);
  }
  item->setText(text);
}

void StateLabel(QLabel* label, const QString& text, const char* colour) {
  label->setText(text);
  label->setStyleSheet(colour ? QStringLiteral("color: %1; font-weight: bold;").arg(QLatin1String(colour)) : QString());
}

}  // namespace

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

QString GetNodeName(int port) {
  if (port == 1) return QStringLiteral("Primary");
  if (port == kStandbyPort || is_VelmRaven()) return QStringLiteral("Redundant");
  return QStringLiteral("Component %1").arg(port);
}

QString ClusterNodeRoleName(int role) { return Table(role, {"Unknown", "Master", "Member", "Standby"}); }

QString ClusterNodeStateName(int state) {
  return Table(state, {"Waiting For Node", "Booting", "Initializing", "Operational", "Failed", "Not Mirroring", "Upgrading"});
}

QString ClusterRedundancyStateName(int state) {
  return Table(state, {"No Redundancy Configured", "Redundancy Failed", "Switched Standby", "Redundancy Operational", "",
                       "Master Selection Required", "Standby Initializing"});
}

// ---- the status --------------------------------------------------------------------------------

int TClasterStatus::GetIPsToShowCount() const {
  int limit = 0;
  if (ClusterType == kType2Node) limit = 1;
  else if (ClusterType == kType4Node) limit = 2;
  int n = 0;
  for (const TClusterSwitch& s : Switches)
    if (s.IP != 0) ++n;
  return qMin(n, limit);
}

// ---- the frame ---------------------------------------------------------------------------------

TframeClusterMonitor::TframeClusterMonitor(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frameClusterMonitor"));
  auto* v = new QVBoxLayout(this);
  auto* head = new QGridLayout;
  auto addRow = [&](int row, const QString& caption, QLabel*& value, const char* name) {
    lblCaption[row] = new QLabel(caption, this);
    head->addWidget(lblCaption[row], row, 0);
    value = new QLabel(this);
    value->setObjectName(QLatin1String(name));
    head->addWidget(value, row, 1);
  };
  addRow(0, QStringLiteral("Cluster ID: "), lblClusterID, "lblClusterID");
  addRow(1, QStringLiteral("Cluster State: "), lblClusterState, "lblClusterState");
  addRow(2, QStringLiteral("Cluster Redundancy State:"), lblClusterRedundState, "lblClusterRedundState");
  addRow(3, QStringLiteral("Cluster Main IP: "), lblClusterMainIP, "lblClusterMainIP");
  head->setColumnStretch(1, 1);
  v->addLayout(head);
  pvgCluster = new QTableWidget(0, cmcCount, this);
  pvgCluster->setObjectName(QStringLiteral("pvgCluster"));
  pvgCluster->setHorizontalHeaderLabels({QStringLiteral("Num"), QStringLiteral("Type"), QStringLiteral("Node"),
                                         QStringLiteral("Role"), QStringLiteral("Velm side Ports"),
                                         QStringLiteral("CO side Ports"), QStringLiteral("Node IP"),
                                         QStringLiteral("Node RTP IP"), QStringLiteral("Serial Number"),
                                         QStringLiteral("State")});
  pvgCluster->setColumnHidden(cmcNode, true);
  pvgCluster->setSelectionBehavior(QAbstractItemView::SelectRows);
  pvgCluster->setSelectionMode(QAbstractItemView::SingleSelection);
  pvgCluster->setEditTriggers(QAbstractItemView::NoEditTriggers);
  pvgCluster->verticalHeader()->hide();
  pvgCluster->horizontalHeader()->setStretchLastSection(true);
  v->addWidget(pvgCluster, 1);
  v->addWidget(new QLabel(QStringLiteral("QRB-7 switches"), this));
  pvgMetSwitches = new QTableWidget(0, 3, this);
  pvgMetSwitches->setObjectName(QStringLiteral("pvgMetSwitches"));
  pvgMetSwitches->setHorizontalHeaderLabels(
      {QStringLiteral("IP Address"), QStringLiteral("MAC Address"), QStringLiteral("Status")});
  pvgMetSwitches->setEditTriggers(QAbstractItemView::NoEditTriggers);
  pvgMetSwitches->verticalHeader()->hide();
  pvgMetSwitches->horizontalHeader()->setStretchLastSection(true);
  pvgMetSwitches->setMaximumHeight(90);
  v->addWidget(pvgMetSwitches);
}

bool TframeClusterMonitor::ReadClusterStatus() {
  try {
    ClusterStatus.ReadStatus();
    return true;
  } catch (const ECommunicationError& e) {
    if (FMonitorMode == cmmDialog) ShowCommunicationError();
    else ShowDLLException(e);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  return false;
}

void TframeClusterMonitor::ShowCommunicationError() {
  if (bErrMode) return;
  bErrMode = true;
  ShowErrorDlg(FRaven ? QStringLiteral("Connection with the system is broken. Redundancy System Monitor will be closed now.")
                      : QStringLiteral("Connection with the system is broken. Cluster Monitor will be closed now."));
  emit CloseRequested();
}

void TframeClusterMonitor::SetRaven(bool raven) {
  FRaven = raven;
  const char* const cluster[] = {"Cluster ID: ", "Cluster State: ", "Cluster Redundancy State:", "Cluster Main IP: "};
  const char* const twin[] = {"System ID: ", "Master State: ", "Redundancy State:", "Main IP: "};
  for (int i = 0; i < 4; ++i) lblCaption[i]->setText(QLatin1String(raven ? twin[i] : cluster[i]));
  pvgCluster->setColumnHidden(cmcRtpIP, raven);
}

void TframeClusterMonitor::MonitorOnShow() {
  ReadClusterStatus();
  pvgCluster->setColumnHidden(cmcCoPorts, ClusterStatus.ClusterType == kTypeNonRedundant);
  ShowGlobalStatus();
}

void TframeClusterMonitor::TimerRefresh() {
  if (bErrMode) return;
  const int selected = pvgCluster->currentRow();
  if (!ReadClusterStatus()) return;
  ShowGlobalStatus();
  if (selected >= 0 && selected < pvgCluster->rowCount()) pvgCluster->selectRow(selected);
}

void TframeClusterMonitor::ShowGlobalStatus() {
  const TClasterStatus& s = ClusterStatus;
  lblClusterID->setText(QString::number(s.ClusterID));
  lblClusterMainIP->setText(Ipv4Text(s.ClusterMainIP));
  StateLabel(lblClusterState, ClusterNodeStateName(s.ClusterState),
             s.ClusterState == kNodeOperational ? nullptr : "red");
  const char* colour = nullptr;
  switch (s.RedundancyState) {
    case kRedundancyFailed:
    case kMasterSelect:
    case kStandbyInit: colour = "red"; break;
    case kSwitchedStandby: colour = "#c0a000"; break;
    default: break;
  }
  StateLabel(lblClusterRedundState, ClusterRedundancyStateName(s.RedundancyState), colour);
  pvgCluster->setRowCount(int(s.Nodes.size()));
  for (int r = 0; r < s.Nodes.size(); ++r) {
    const TClusterNodeStatus& n = s.Nodes[r];
    SetCell(pvgCluster, r, cmcNum, QString::number(r + 1));
    pvgCluster->item(r, cmcNum)->setTextAlignment(Qt::AlignCenter);
    SetCell(pvgCluster, r, cmcType, GetNodeName(n.PortID_Velm));
    SetCell(pvgCluster, r, cmcNode, GetNodeName(n.PortID_Velm));
    SetCell(pvgCluster, r, cmcRole, ClusterNodeRoleName(n.RoleID));
    SetCell(pvgCluster, r, cmcVelmPorts, GetClusterPortName(s.ClusterType, n.PortID_Velm));
    SetCell(pvgCluster, r, cmcCoPorts, GetClusterPortName(s.ClusterType, n.PortID_CO));
    SetCell(pvgCluster, r, cmcNodeIP, NodeIpText(n.MainIP));
    SetCell(pvgCluster, r, cmcRtpIP, NodeIpText(n.RtpIP));
    SetCell(pvgCluster, r, cmcSerial, n.SN);
    SetCell(pvgCluster, r, cmcState, n.State == kNodeRegistered
                                         ? ClusterNodeStateName(n.State) + QStringLiteral(" %1%").arg(n.PercentComplete)
                                         : ClusterNodeStateName(n.State));
    // A node that is neither operational nor standing alone is drawn in red.
    const bool failed = n.State != kNodeOperational && n.State != kNodeStandalone;
    for (int c = 0; c < cmcCount; ++c) {
      if (failed) pvgCluster->item(r, c)->setForeground(QColor(Qt::red));
      else pvgCluster->item(r, c)->setData(Qt::ForegroundRole, QVariant());
    }
  }
  const int switches = s.GetIPsToShowCount();
  pvgMetSwitches->setRowCount(switches);
  for (int r = 0, i = 0; r < switches && i < 2; ++i) {
    const TClusterSwitch& w = s.Switches[std::size_t(i)];
    if (w.IP == 0) continue;
    SetCell(pvgMetSwitches, r, 0, Ipv4Text(w.IP));
    SetCell(pvgMetSwitches, r, 1, MacText(w.MacAddress));
    SetCell(pvgMetSwitches, r, 2, Table(w.State, {"Unknown", "Operational", "Upgrading"}));
    const QColor text = w.State == kSwitchUnknown ? QColor(Qt::red) : palette().color(QPalette::Text);
    for (int c = 0; c < 3; ++c) pvgMetSwitches->item(r, c)->setForeground(text);
    ++r;
  }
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
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("btnClose"));
  close->setAutoDefault(false);
  buttons->addWidget(close);
  v->addLayout(buttons);
  connect(close, &QPushButton::clicked, this, [this] { done(mrCancel); });
  connect(frameClusterMonitor, &TframeClusterMonitor::CloseRequested, this, [this] { done(mrCancel); });
  ReadFormPlacement(this, false);
  tmDispTimer.setInterval(1000);
  connect(&tmDispTimer, &QTimer::timeout, frameClusterMonitor, &TframeClusterMonitor::TimerRefresh);
}

TdlgClusterMonitor::~TdlgClusterMonitor() {
  tmDispTimer.stop();
  SaveFormPlacement(this);
  // The program does not go on with the emergency connection of a cluster master.
  Disconnect();
}

void TdlgClusterMonitor::showEvent(QShowEvent* e) {
  TVelmDialog::showEvent(e);
  frameClusterMonitor->MonitorOnShow();
  tmDispTimer.start();
}

void TdlgClusterMonitor::hideEvent(QHideEvent* e) {
  tmDispTimer.stop();
  TVelmDialog::hideEvent(e);
}

void VelmShowClusterStatusModal() {
  TdlgClusterMonitor dlg;
  CenterOnMainWindow(&dlg);
  qtvcl::DialogRunner::ExecModal(&dlg);
}
