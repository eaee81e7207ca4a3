/*
 * Leads a system that is in no cluster either into an existing one or through the creation of a
 * new one. Joining is completed from the start page; creating moves on to the configuration page,
 * which FillClusterConfig prepares on each entry. FWizardHelper keeps the current page and calls
 * back PageChanging, which can veto the move, and PageChanged, which brings the notebook and
 * buttons in line. Both ways end in Finished, which restarts the system and closes the wizard and
 * the main window. FConfig belongs to the wizard and is shared with the configuration frame.
 */
#include "forms/cluster/ClusterJoinWiz.h"

#include "core/ClusterClasses.h"
#include "core/DllErrors.h"
#include "core/MainForm.h"
#include "core/SystemController.h"
#include "core/VelmExceptions.h"
#include "forms/cluster/ClusterConfigDlg.h"
#include "core/ClusterConfigFrames.h"
#include "forms/cluster/ClusterCommon.h"
#include "grid/DisplayControls.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstring>

// The connection layer's restart (its header reads the server records under other names).
void ImediateRestartIgnoreEverything(int node);

namespace {

// These numbers serve both FWizardHelper and Notebook, so the pages must be added to the notebook
// in this order.
enum : int { cjStartPage = 0, cjConfigCluster = 1 };

TWizardHelper::PageSet ClusterFinishPages() {
  TWizardHelper::PageSet s;
  s.set(cjConfigCluster);
  return s;
}

// Both ID fields come from here, so joining and creating accept the same range of 1 to 999.
QSpinBox* ClusterIdEdit(QWidget* parent, const char* name) {
  auto* e = new QSpinBox(parent);
  e->setObjectName(QLatin1String(name));
  e->setRange(1, 999);
  e->setValue(1);
  return e;
}

}  // namespace

TClusterJoinWizard::TClusterJoinWizard(QWidget* owner, bool raven)
    : TVelmDialog(owner), FWizardHelper(ClusterFinishPages(), TWizardHelper::PageSet()), FRaven(raven) {
  setObjectName(raven ? QStringLiteral("TClusterJoinWizard2") : QStringLiteral("TClusterJoinWizard"));
  setWindowTitle(raven ? QStringLiteral("Velm Redundancy") : QStringLiteral("Velmcluster"));
  // The restart, the closing of the main window and the warning question are held as callables,
  // and Finished skips either of the first two when it is empty.
  Restart = [] { ImediateRestartIgnoreEverything(-1); };
  CloseMainWindow = [] {
    if (TMainForm* m = MainForm()) m->close();
  };
  Ask = [](const QString& text, unsigned buttons) { return VelmMessageDlg(text, mtWarning, buttons, 0); };
  auto* v = new QVBoxLayout(this);
  Notebook = new QStackedWidget(this);
  Notebook->setObjectName(QStringLiteral("Notebook"));
  v->addWidget(Notebook, 1);

  // Page 0: join or create.
  auto* start = new QWidget(Notebook);
  start->setObjectName(QStringLiteral("wpStartPage"));
  auto* sv = new QVBoxLayout(start);
  auto* intro = new QLabel(raven ? QStringLiteral("There is no Velm Redundancy System configured on the Velm system to which you "
                                                  "are currently connected.")
                                 : QStringLiteral("There is no Velmcluster configured on the Velm system to which you are "
                                                  "currently connected."),
                           start);
  intro->setWordWrap(true);
  sv->addWidget(intro);
  sv->addWidget(new QLabel(QStringLiteral("What do you want to do?"), start));
  rbJoinCluster = new QRadioButton(raven ? QStringLiteral("Join existing Velm Redundancy System") : QStringLiteral("Join existing Velmcluster"), start);
  rbJoinCluster->setObjectName(QStringLiteral("rbJoinCluster"));
  rbCreateCluster = new QRadioButton(raven ? QStringLiteral("Create new Velm Redundancy System") : QStringLiteral("Create new Velmcluster"), start);
  rbCreateCluster->setObjectName(QStringLiteral("rbCreateCluster"));
  rbCreateCluster->setChecked(true);
  sv->addWidget(rbJoinCluster);
  pnlJoinDetails = new QWidget(start);
  pnlJoinDetails->setObjectName(QStringLiteral("pnlJoinDetails"));
  auto* jf = new QFormLayout(pnlJoinDetails);
  seJoinClusterID = ClusterIdEdit(pnlJoinDetails, "seJoinClusterID");
  cbNodeType = new QComboBox(pnlJoinDetails);
  cbNodeType->setObjectName(QStringLiteral("cbNodeType"));
  jf->addRow(raven ? QStringLiteral("Redundancy System ID") : QStringLiteral("Cluster ID"), seJoinClusterID);
  jf->addRow(QStringLiteral("Join as"), cbNodeType);
  sv->addWidget(pnlJoinDetails);
  sv->addWidget(rbCreateCluster);
  sv->addStretch(1);
  Notebook->addWidget(start);

  // Page 1: the new cluster's configuration.
  auto* config = new QWidget(Notebook);
  config->setObjectName(QStringLiteral("wpConfigCluster"));
  auto* cv = new QVBoxLayout(config);
  pnlClusterConfigurationWarning = new QWidget(config);
  pnlClusterConfigurationWarning->setObjectName(QStringLiteral("pnlClusterConfigurationWarning"));
  auto* wl = new QHBoxLayout(pnlClusterConfigurationWarning);
  wl->setContentsMargins(0, 0, 0, 0);
  stClusterConfigurationError = new QLabel(pnlClusterConfigurationWarning);
  stClusterConfigurationError->setObjectName(QStringLiteral("stClusterConfigurationError"));
  stClusterConfigurationError->setStyleSheet(QStringLiteral("color: #c00000;"));
  stClusterConfigurationError->setWordWrap(true);
  wl->addWidget(stClusterConfigurationError);
  cv->addWidget(pnlClusterConfigurationWarning);
  auto* idRow = new QHBoxLayout;
  seCreateClusterId = ClusterIdEdit(config, "seCreateClusterId");
  idRow->addWidget(new QLabel(raven ? QStringLiteral("System ID") : QStringLiteral("Cluster ID"), config));
  idRow->addWidget(seCreateClusterId);
  idRow->addSpacing(16);
  idRow->addWidget(new QLabel(raven ? QStringLiteral("Main IP") : QStringLiteral("Cluster Main IP"), config));
  stMainClusterIP = new QLabel(config);
  stMainClusterIP->setObjectName(QStringLiteral("stMainClusterIP"));
  idRow->addWidget(stMainClusterIP);
  hstChangeClusterMainIP = VelmCluster::NewLink(QStringLiteral("change"), "hstChangeClusterMainIP", config);
  idRow->addWidget(hstChangeClusterMainIP);
  idRow->addStretch(1);
  cv->addLayout(idRow);
  // The frame type depends on the edition, but the wizard uses both through the same base class
  // pointer.
  frameClusterConfig = raven ? new TframeClusterQRBConfiguration2(config) : new TframeClusterQRBConfiguration(config);
  frameClusterConfig->setObjectName(QStringLiteral("frameClusterConfig"));
  frameClusterConfig->frameClusterNodes->btnCluster->hide();
  frameClusterConfig->frameClusterNodes->btnNode->hide();
  cv->addWidget(frameClusterConfig, 1);
  Notebook->addWidget(config);

  auto* buttons = new QHBoxLayout;
  bBack = new QPushButton(QStringLiteral("<  &Back"), this);
  bBack->setObjectName(QStringLiteral("bBack"));
  bNext = new QPushButton(QStringLiteral("&Next  >"), this);
  bNext->setObjectName(QStringLiteral("bNext"));
  bNext->setDefault(true);
  bHelp = new QPushButton(QStringLiteral("Help"), this);
  bHelp->setObjectName(QStringLiteral("bHelp"));
  bCancel = new QPushButton(QStringLiteral("Cancel"), this);
  bCancel->setObjectName(QStringLiteral("bCancel"));
  buttons->addStretch(1);
  for (QPushButton* b : {bBack, bNext, bHelp, bCancel}) buttons->addWidget(b);
  v->addLayout(buttons);
  bBack->setEnabled(false);

  // Must exist before the handlers below are connected, as several of them dereference it.
  FConfig = std::make_unique<TClusterEditConfig>();
  FConfig->ClusterID = seCreateClusterId->value();
  pnlClusterConfigurationWarning->hide();
  connect(bNext, &QPushButton::clicked, this, &TClusterJoinWizard::bNextClick);
  connect(bBack, &QPushButton::clicked, this, &TClusterJoinWizard::bBackClick);
  connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(rbJoinCluster, &QRadioButton::toggled, this, &TClusterJoinWizard::UpdateJoinDetails);
  for (QSpinBox* s : {seJoinClusterID, seCreateClusterId})
    connect(s, &QSpinBox::valueChanged, this, [this] { FConfig->ClusterID = seCreateClusterId->value(); });
  aChangeMainIP = new QAction(this);
  aChangeMainIP->setObjectName(QStringLiteral("aChangeMainIP"));
  connect(hstChangeClusterMainIP, &VelmGrid::THyperStaticText::Click, aChangeMainIP, &QAction::trigger);
  // The label is refreshed after a successful edit, because it holds a copy of the address as
  // text.
  connect(aChangeMainIP, &QAction::triggered, this, [this] {
    if (frameClusterConfig->EditClusterMainIP()) ShowMainIP();
  });
  frameClusterConfig->OnChange = [this] { ClusterConfigurationChanged(); };
  // PageChanging runs for a requested page and can refuse it through allow; the visible page
  // follows in PageChanged.
  FWizardHelper.OnPageChanging = [this](TWizardHelper*, int page, bool& allow) { PageChanging(page, allow); };
  FWizardHelper.OnPageChanged = [this](TWizardHelper*) { PageChanged(); };
  FillNodeTypeCombo();
  // Called by hand because "create" was checked before the toggled signal was connected; this
  // hides the join details at the start.
  UpdateJoinDetails();
  Notebook->setCurrentIndex(cjStartPage);
  resize(640, 400);
}

TClusterJoinWizard::~TClusterJoinWizard() = default;

// Offers the roles from MASTER_PORT to REDUNDANT_PORT, with the port as item data so that
// GetJoinPort need not rely on the item's position. The two-system edition keeps just the first
// and the last of them.
void TClusterJoinWizard::FillNodeTypeCombo() {
  cbNodeType->clear();
  for (int port = MASTER_PORT; port <= REDUNDANT_PORT; ++port) {
    if (FRaven && port != MASTER_PORT && port != REDUNDANT_PORT) continue;
    QString text = GetNodeName(port);
    if (port == MASTER_PORT) text += QStringLiteral(" (master replacement)");
    cbNodeType->addItem(text, port);
  }
  // Adding the first item selects it, which would preset the master replacement. Clearing the
  // selection makes the user pick a role.
  cbNodeType->setCurrentIndex(-1);
}

void TClusterJoinWizard::UpdateJoinDetails() { pnlJoinDetails->setVisible(rbJoinCluster->isChecked()); }

// Returns 0 for "no role chosen"; TryToJoinCluster stops on that value, so 0 must not be the port
// of a role.
int TClusterJoinWizard::GetJoinPort() const { return cbNodeType->currentIndex() < 0 ? 0 : cbNodeType->currentData().toInt(); }

// The radio button counts too, because the combo box keeps its selection while hidden.
bool TClusterJoinWizard::GetJoiningAsMasterReplace() const { return rbJoinCluster->isChecked() && GetJoinPort() == MASTER_PORT; }

bool TClusterJoinWizard::GetJoiningAsStandby() const { return rbJoinCluster->isChecked() && GetJoinPort() == REDUNDANT_PORT; }

void TClusterJoinWizard::ShowMainIP() { stMainClusterIP->setText(ClusterIPv4Text(FConfig->ClusterMainIP())); }

// Generates the nodes before the address is shown and the frame receives the configuration, so
// both display the generated state. A system call failure in here passes to PageChanging.
void TClusterJoinWizard::FillClusterConfig() {
  FConfig->GenerateNodes();
  FConfig->ClusterID = seCreateClusterId->value();
  ShowMainIP();
  frameClusterConfig->SetClusterConfig(FConfig.get());
  pnlClusterConfigurationWarning->hide();
}

// Blocks Finish while there are exactly 2 component nodes. Adding nodes one by one from 1 to 3
// passes through this state: the warning appears at 2 and goes away at 3, when the button is
// enabled again.
void TClusterJoinWizard::ClusterConfigurationChanged() {
  const bool two = FConfig->NumberOfComponents() == 2;
  if (two)
    stClusterConfigurationError->setText(QStringLiteral("Configuration with 2 component nodes is not supported. Please add or "
                                                        "remove component node."));
  pnlClusterConfigurationWarning->setVisible(two);
  bNext->setEnabled(!two);
}

// Prepares the configuration before its page is shown. When that fails, the error is shown and
// allow is cleared, which keeps the user on the start page.
void TClusterJoinWizard::PageChanging(int newPage, bool& allow) {
  if (newPage != cjConfigCluster) return;
  try {
    FillClusterConfig();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    allow = false;
  }
}

// The notebook follows the helper here, so page changes should go through FWizardHelper and not
// through the notebook directly.
void TClusterJoinWizard::PageChanged() {
  const int page = FWizardHelper.CurrentPage();
  Notebook->setCurrentIndex(page);
  bBack->setEnabled(FWizardHelper.BackPossible());
  bNext->setText(page == cjConfigCluster ? QStringLiteral("&Finish") : QStringLiteral("&Next   >>"));
}

// One button serves both pages. On the start page it joins at once, or moves to the configuration
// page if a default gateway is set; on the configuration page it creates the cluster.
void TClusterJoinWizard::bNextClick() {
  if (!bNext->isEnabled()) return;
  if (FWizardHelper.CurrentPage() == cjStartPage) {
    if (rbJoinCluster->isChecked()) {
      TryToJoinCluster();
    } else if (CheckDefaultGW()) {
      FWizardHelper.SetCurrentPage(cjConfigCluster);
    }
    return;
  }
  TryToCreateCluster();
}

void TClusterJoinWizard::bBackClick() {
  if (FWizardHelper.BackPossible()) FWizardHelper.GoBack();
  // An unsupported node count may have disabled the button on the configuration page. On the start
  // page that no longer applies, and without this line the user could not go forward again.
  bNext->setEnabled(true);
}

// True when the system reports a gateway other than 0. A failed call returns early, so its own
// error is not followed by the message about a missing gateway.
bool TClusterJoinWizard::CheckDefaultGW() {
  bool ok = false;
  try {
    IpDefaults d;
    // Zeroed so that gw reads as "not configured" unless the call fills it in.
    std::memset(static_cast<void*>(&d), 0, sizeof d);
    GetSystemExternalIP(d);
    ok = d.gw != 0;
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
  if (!ok) ShowErrorDlg(QStringLiteral("Default system gateway is not configured.\r\nYou must configure it before creating new cluster."));
  return ok;
}

// Repeats the system's check until it passes or the user gives up. The status picks the
// explanation, and any status without a text of its own is reported as a master that could not be
// found. Failures of the call itself are not caught here but in TryToJoinCluster.
bool TClusterJoinWizard::AproveClusterJoin(int clusterId, int port) {
  for (;;) {
    int status = 0;
    if (CanJoinCluster(clusterId, port, status)) return true;
    QString text;
    if (status == IPC_SC::CLST_CFG_SW_VER_MISMATCH)
      text = QStringLiteral("Can not join cluster %1. Firmware Revision differs from Cluster Master.");
    else if (status == IPC_SC::CLST_CFG_ETH1_ERROR)
      text = QStringLiteral("Can not join cluster %1. Not connected to Ethernet 1.");
    else
      text = QStringLiteral("Can not join cluster %1. Cluster Master could not be found.\r\nCheck that the master is configured "
                            "and ready.");
    switch (Ask(text.arg(clusterId), mbCancel | mbRetry | mbIgnore)) {
      // This continue belongs to the for loop, not the switch, so the system is asked again with a
      // fresh status.
      case mrRetry: continue;
      case mrIgnore:
        // Ignore needs a second confirmation. Yes makes the method return true although the check
        // did not pass, and No ends the attempt instead of returning to the first question.
        return Ask(QStringLiteral("No steps should be ignored during Cluster reorganization procedures.\r\nDo you know what are "
                                  "you doing? \r\n\r\nPress Yes ONLY if you familiar with the procedure or you are following "
                                  "customer support recommendation."),
                   mbYes | mbNo) == mrYes;
      default: return false;
    }
  }
}

// Runs from the harmless steps to the final one: role, check by the system, confirmation, and then
// JoinCluster. Leaving at any of the earlier steps keeps the wizard open with the join not yet
// requested.
void TClusterJoinWizard::TryToJoinCluster() {
  try {
    if (GetJoinPort() == 0) {
      ShowWarningDlg(QStringLiteral("Please select role for this Velm node"));
      return;
    }
    // A master replacement gets the shorter text; the other roles are also told that this system
    // can't be reached directly afterwards.
    const QString question =
        GetJoiningAsMasterReplace()
            ? QStringLiteral("After joining the cluster Velm will be restarted. Admin UI will be closed.\r\n\r\nDo you want to "
                             "proceed and join the Velmcluster?")
            : QStringLiteral("After joining the cluster Velm will be restarted. Admin UI will be closed.\r\nYou will not be "
                             "able to connect to this Velm directly any more.\r\nYou should connect to the Velm which is the "
                             "master of the Velmcluster.\r\n\r\nDo you want to proceed and join the Velmcluster?");
    const int id = seJoinClusterID->value();
    const int port = GetJoinPort();
    if (!AproveClusterJoin(id, port)) return;
    if (ShowQuestionDlg(question) != mrYes) return;
    // A plain false is turned into an exception so that it is shown by the handler below and
    // Finished is skipped.
    if (!JoinCluster(id, port)) throw EClusterConfigError(QStringLiteral("Failed to join the cluster."));
    Finished();
  } catch (const EClusterConfigError& e) {
    ShowErrorDlg(e.Message());
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

void TClusterJoinWizard::TryToCreateCluster() {
  try {
    // Closes an open cell editor before the configuration is checked and used.
    frameClusterConfig->StopGridEditing();
    FConfig->Validate();
    const QString mainIp = FRaven
                               ? QStringLiteral("System Main IP address has been changed.\r\nYou should connect to the new IP "
                                                "address: %1\r\n\r\nVelm Administrator UI will be closed. Do you want to proceed?")
                               : QStringLiteral("Cluster Main IP address has been changed.\r\nYou should connect to the new IP "
                                                "address: %1\r\n\r\nAdmin UI will be closed. Do you want to proceed?");
    const QString create = FRaven ? QStringLiteral("After creating the Velm Redundancy System, the system will be "
                                                   "restarted.\r\n\r\nDo you want to proceed and create the Velm Redundancy "
                                                   "System?")
                                  : QStringLiteral("After creating the cluster Velm will be restarted.\r\n\r\nDo you want to "
                                                   "proceed and create the Velmcluster?");
    // The question about creating comes first, and the one about the new address follows only if
    // the main IP has changed. Both must be answered with Yes before CreateCluster runs.
    if (ShowQuestionDlg(create) != mrYes) return;
    if (FConfig->ClusterMainIPChanged() && ShowQuestionDlg(mainIp.arg(ClusterIPv4Text(FConfig->ClusterMainIP()))) != mrYes) return;
    // A false result is reported and leaves the wizard open on this page, so the entries can be
    // changed and tried again.
    if (!FConfig->CreateCluster()) {
      ShowErrorDlg(QStringLiteral("Error of cluster configuration update. See details in SysLog."));
      return;
    }
    Finished();
  } catch (const EClusterConfigError& e) {
    ShowErrorDlg(e.Message());
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

// The restart comes first: if it throws EVelmDllException, the calling method shows the error and
// the wizard stays open. The main window is closed last, after the wizard has ended with accept().
void TClusterJoinWizard::Finished() {
  if (Restart) Restart();
  accept();
  if (CloseMainWindow) CloseMainWindow();
}
