/*
 * Edits an existing cluster configuration in one dialog and asks for a new number of component
 * nodes in a smaller one. TdlgConfigureCluster works directly on the TClusterEditConfig handed to
 * SetClusterConfig, which must come before the links have any effect. The links and the frame's
 * OnChange notice all end in OnSomethingChanged, which marks the configuration as edited and so
 * enables OK. OK validates, asks about a changed main IP and a needed reboot, and then accepts;
 * the edited object stays with the caller.
 */
#include "forms/cluster/ClusterConfigDlg.h"

#include "core/ClusterClasses.h"
#include "forms/cluster/ClusterCommon.h"
#include "core/ClusterConfigFrames.h"
#include "grid/DisplayControls.h"
#include "qtvcl/DialogRunner.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// Takes the address with its first part in the top byte: a top byte of 0x0A prints as 10 at the
// front. The first shift needs no mask because the value is unsigned and 32 bits wide.
QString ClusterIPv4Text(std::uint32_t a) {
  return QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 0xFF).arg((a >> 8) & 0xFF).arg(a & 0xFF);
}

// ---- number of component nodes -----------------------------------------------------------------

TdlgNumberOfNodes::TdlgNumberOfNodes(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("TdlgNumberOfNodes"));
  setWindowTitle(QStringLiteral("Change number of component nodes"));
  auto* v = new QVBoxLayout(this);
  v->addWidget(new QLabel(QStringLiteral("Please select number of component nodes:"), this));
  cbComponents = new QComboBox(this);
  cbComponents->setObjectName(QStringLiteral("cbComponents"));
  // The item data carries the node count, because index and count differ: index 2 stands for 3
  // components. Two components are not offered, in line with the join wizard, which refuses that
  // number.
  cbComponents->addItem(QStringLiteral("no components"), 0);
  cbComponents->addItem(QStringLiteral("1 component"), 1);
  cbComponents->addItem(QStringLiteral("3 components"), 3);
  v->addWidget(cbComponents);
  auto* w = new QHBoxLayout;
  imgWarning = new QLabel(this);
  imgWarning->setObjectName(QStringLiteral("imgWarning"));
  stWarning = new QLabel(this);
  stWarning->setObjectName(QStringLiteral("stWarning"));
  stWarning->setWordWrap(true);
  w->addWidget(imgWarning);
  w->addWidget(stWarning, 1);
  v->addLayout(w);
  v->addStretch(1);
  auto* b = new QHBoxLayout;
  b->addStretch(1);
  bOK = new QPushButton(QStringLiteral("&OK"), this);
  bOK->setObjectName(QStringLiteral("bOK"));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("bCancel"));
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  help->setObjectName(QStringLiteral("bHelp"));
  for (QPushButton* p : {bOK, cancel, help}) b->addWidget(p);
  v->addLayout(b);
  connect(bOK, &QPushButton::clicked, this, &TdlgNumberOfNodes::bOKClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Connected after the items are in and the warning labels and OK exist. Inserting the first item
  // already selects it, and UpdateControls uses all of those widgets.
  connect(cbComponents, &QComboBox::currentIndexChanged, this, &TdlgNumberOfNodes::UpdateControls);
  try {
    // Must be settled before the UpdateControls call below, which picks its wording by FRaven.
    FRaven = is_VelmRaven();
  } catch (const EVelmDllException&) {
    FRaven = false;  // the texts of the cluster
  }
  resize(420, 100);
  UpdateControls();
}

// Gives -1 for an empty selection, so that it can't be confused with the valid choice of 0
// components.
int TdlgNumberOfNodes::Chosen() const { return cbComponents->currentIndex() < 0 ? -1 : cbComponents->currentData().toInt(); }

// The number is stored before the combo box moves, because the index change runs UpdateControls,
// which compares the choice with it. A number that is not in the list, such as 2, leaves the combo
// box empty. The last call covers the case where the index stays the same and no signal comes.
void TdlgNumberOfNodes::SetNumberOfComponentNodes(int n) {
  FNumberOfComponentNodes = n;
  cbComponents->setCurrentIndex(cbComponents->findData(n));
  UpdateControls();
}

// Derives everything from the difference between the choice and the current number. With 3 nodes
// now and 1 chosen, diff is -2 and the warning speaks of removing 2 nodes; with 0 now and 3 chosen
// it is 3 and the milder information text appears. No difference, or no selection, hides the
// message, shrinks the window and disables OK.
void TdlgNumberOfNodes::UpdateControls() {
  const int chosen = Chosen();
  const int diff = chosen < 0 ? 0 : chosen - FNumberOfComponentNodes;
  QStyle* st = style();
  const QString what = FRaven ? QStringLiteral("Redundancy System configuration") : QStringLiteral("cluster configuration");
  if (diff < 0) {
    imgWarning->setPixmap(st->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    stWarning->setText(QStringLiteral("You are about to remove %1 component node(s) from the %2. Please be aware that removing "
                                      "component nodes can lead to data loss and performance degradation.")
                           .arg(-diff)
                           .arg(what));
  } else if (diff > 0) {
    imgWarning->setPixmap(st->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    stWarning->setText(QStringLiteral("You are about to add %1 component node(s) to the %2.").arg(diff).arg(what));
  }
  imgWarning->setVisible(diff != 0);
  stWarning->setVisible(diff != 0);
  resize(width(), diff != 0 ? 160 : 100);
  bOK->setEnabled(diff != 0);
}

// The enabled state is tested again because this method is public and can be called without the
// button. FNumberOfComponentNodes takes the new value here, so after Cancel it still holds the old
// one.
void TdlgNumberOfNodes::bOKClick() {
  const int chosen = Chosen();
  if (chosen < 0 || !bOK->isEnabled()) return;
  FNumberOfComponentNodes = chosen;
  accept();
}

// ---- the configuration dialog ------------------------------------------------------------------

TdlgConfigureCluster::TdlgConfigureCluster(QWidget* parent, bool raven) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("TdlgConfigureCluster"));
  setWindowTitle(raven ? QStringLiteral("Configure Redundand System") : QStringLiteral("Configure Cluster"));
  auto* v = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  g->addWidget(new QLabel(raven ? QStringLiteral("System ID:") : QStringLiteral("Cluster ID:"), this), 0, 0);
  stClusterID = new QLabel(this);
  stClusterID->setObjectName(QStringLiteral("stClusterID"));
  g->addWidget(stClusterID, 0, 1);
  g->addWidget(new QLabel(raven ? QStringLiteral("Main IP: ") : QStringLiteral("Cluster Main IP: "), this), 1, 0);
  stClusterMainIP = new QLabel(this);
  stClusterMainIP->setObjectName(QStringLiteral("stClusterMainIP"));
  g->addWidget(stClusterMainIP, 1, 1);
  hstChangeClusterMainIp = VelmCluster::NewLink(QStringLiteral("change"), "hstChangeClusterMainIp", this);
  g->addWidget(hstChangeClusterMainIp, 1, 2);
  g->setColumnStretch(3, 1);
  v->addLayout(g);
  auto* links = new QHBoxLayout;
  hstComponent = VelmCluster::NewLink(QStringLiteral("Add/remove component node(s)"), "hstComponent", this);
  hstRedundant = VelmCluster::NewLink(QStringLiteral("Add redundant node"), "hstRedundant", this);
  links->addWidget(hstComponent);
  links->addWidget(hstRedundant);
  links->addStretch(1);
  v->addLayout(links);
  // Both editions are reached through the base class pointer, so the rest of the dialog needs no
  // distinction between the two frames.
  frameClusterConfiguration = raven ? new TframeClusterQRBConfiguration2(this) : new TframeClusterQRBConfiguration(this);
  frameClusterConfiguration->setObjectName(QStringLiteral("frameClusterConfiguration"));
  TframeClusterConfig* nodes = frameClusterConfiguration->frameClusterNodes;
  nodes->SetColumnVisible(ccSerial, true);
  nodes->SetColumnCaption(ccSerial, QStringLiteral("Serial Num"));
  nodes->HideToolBar();
  v->addWidget(frameClusterConfiguration, 1);
  auto* b = new QHBoxLayout;
  b->addStretch(1);
  bOK = new QPushButton(QStringLiteral("&OK"), this);
  bOK->setObjectName(QStringLiteral("bOK"));
  bCancel = new QPushButton(QStringLiteral("Cancel"), this);
  bCancel->setObjectName(QStringLiteral("bCancel"));
  bCheck = new QPushButton(QStringLiteral("Chec&k"), this);
  bCheck->setObjectName(QStringLiteral("bCheck"));
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  help->setObjectName(QStringLiteral("bHelp"));
  for (QPushButton* p : {bOK, bCancel, bCheck, help}) b->addWidget(p);
  v->addLayout(b);
  connect(bOK, &QPushButton::clicked, this, &TdlgConfigureCluster::bOKClick);
  connect(bCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The result is dropped because Validate shows its own errors.
  connect(bCheck, &QPushButton::clicked, this, [this] { Validate(); });
  // Puts an action between a link and its method: the link's Click triggers the action, and the
  // action calls the slot. A disabled action ignores trigger(), so switching off the action blocks
  // the command even if the link still reports a click.
  auto linkAction = [this](VelmGrid::THyperStaticText* link, const char* name, void (TdlgConfigureCluster::*slot)()) {
    auto* a = new QAction(this);
    a->setObjectName(QLatin1String(name));
    connect(a, &QAction::triggered, this, slot);
    connect(link, &VelmGrid::THyperStaticText::Click, a, &QAction::trigger);
    return a;
  };
  aRedundant = linkAction(hstRedundant, "aRedundant", &TdlgConfigureCluster::hstRedundantClick);
  aComponent = linkAction(hstComponent, "aComponent", &TdlgConfigureCluster::hstComponentClick);
  aChangeMainIP = linkAction(hstChangeClusterMainIp, "aChangeMainIP", &TdlgConfigureCluster::hstChangeClusterMainIpClick);
  frameClusterConfiguration->OnChange = [this] { OnSomethingChanged(); };
  // In this edition the nodes are fixed. Hiding the links is not enough, since the actions could
  // still be triggered by themselves; hstComponentClick and hstRedundantClick also test the
  // actions' enabled state.
  if (raven) {
    for (QWidget* l : {hstComponent, hstRedundant}) {
      l->hide();
      l->setEnabled(false);
    }
    aComponent->setEnabled(false);
    aRedundant->setEnabled(false);
  }
  resize(760, 420);
  EnDisableControls();
}

// Keeps a plain pointer and does not delete it, so the object must outlive its use by this dialog.
// The pointer is stored first because ShowIdentity and EnDisableControls read it. Loading a
// configuration does not reset FSomethingChanged.
void TdlgConfigureCluster::SetClusterConfig(TClusterEditConfig* config) {
  FClusterConfig = config;
  frameClusterConfiguration->SetClusterConfig(config);
  ShowIdentity();
  frameClusterConfiguration->UpdateNumberOfNodes();
  EnDisableControls();
}

void TdlgConfigureCluster::ShowIdentity() {
  if (!FClusterConfig) return;
  stClusterID->setText(QString::number(FClusterConfig->ClusterID));
  stClusterMainIP->setText(ClusterIPv4Text(FClusterConfig->ClusterMainIP()));
}

int TdlgConfigureCluster::CheckedQRBCount() const { return frameClusterConfiguration->CheckedQRBCount(); }

bool TdlgConfigureCluster::RebootRequired() const { return frameClusterConfiguration->RebootRequired(); }

// The flag goes up before EnDisableControls, which reads it to enable OK. Nothing in this class
// takes it down again, so undoing an edit by hand leaves OK enabled.
void TdlgConfigureCluster::OnSomethingChanged() {
  FSomethingChanged = true;
  EnDisableControls();
}

// The redundant link is a toggle, and its text names what the next click will do. It has to be
// refreshed after each change of the standby state; without a configuration it reads as the "Add"
// form.
void TdlgConfigureCluster::EnDisableControls() {
  const bool standby = FClusterConfig && FClusterConfig->HasStandby();
  hstRedundant->setText(standby ? QStringLiteral("Remove redundant node") : QStringLiteral("Add redundant node"));
  bOK->setEnabled(FSomethingChanged);
}

void TdlgConfigureCluster::hstRedundantClick() {
  if (!FClusterConfig || !aRedundant->isEnabled()) return;
  // An open cell editor is closed before the node list changes under it.
  frameClusterConfiguration->StopGridEditing();
  // Flips the standby state; the frame is then told to bring its node rows in line, and
  // OnSomethingChanged swaps the link's text.
  FClusterConfig->SetHasStandby(!FClusterConfig->HasStandby());
  frameClusterConfiguration->UpdateNumberOfNodes();
  frameClusterConfiguration->SetRebootRequired(true);
  OnSomethingChanged();
}

// Asks for the wanted number and then adds or removes one node at a time until it is reached.
// Going from 3 to 1 calls DeleteLastComponent twice and skips the first loop; going from 0 to 3
// calls AddNode three times.
void TdlgConfigureCluster::hstComponentClick() {
  if (!FClusterConfig || !aComponent->isEnabled()) return;
  frameClusterConfiguration->StopGridEditing();
  TdlgNumberOfNodes dlg(this);
  dlg.SetNumberOfComponentNodes(FClusterConfig->NumberOfComponents());
  if (qtvcl::DialogRunner::ExecModal(&dlg) != QDialog::Accepted) return;
  const int wanted = dlg.NumberOfComponentNodes();
  // A refused step ends the loop, which would otherwise never finish because the count stands
  // still. The lines after the loops run all the same, so the frame shows whatever number was
  // reached.
  while (FClusterConfig->NumberOfComponents() < wanted)
    if (!FClusterConfig->AddNode(ACTIVE_NODE_ROLE, false)) break;
  while (FClusterConfig->NumberOfComponents() > wanted)
    if (!FClusterConfig->DeleteLastComponent()) break;
  frameClusterConfiguration->UpdateNumberOfNodes();
  frameClusterConfiguration->SetRebootRequired(true);
  OnSomethingChanged();
}

// A false result from the frame leaves the dialog as it was; otherwise the address label is read
// anew from the configuration.
void TdlgConfigureCluster::hstChangeClusterMainIpClick() {
  if (!frameClusterConfiguration->EditClusterMainIP()) return;
  ShowIdentity();
  OnSomethingChanged();
}

bool TdlgConfigureCluster::Validate() {
  if (!FClusterConfig) return false;
  // Ends cell editing first, so that the check does not run with an editor still open.
  frameClusterConfiguration->StopGridEditing();
  try {
    FClusterConfig->Validate();
    return true;
  } catch (const EClusterConfigError& e) {
    ShowErrorDlg(e.Message());
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  return false;
}

// The order matters: Validate returns false for a missing configuration, which makes the uses of
// FClusterConfig below valid. The two questions are independent, so a changed main IP together
// with a needed reboot asks twice. Any answer other than Yes returns to the open dialog with the
// edits kept.
void TdlgConfigureCluster::bOKClick() {
  if (!bOK->isEnabled() || !Validate()) return;
  if (FClusterConfig->ClusterMainIPChanged() &&
      ShowWarningQuestionDlg(QStringLiteral("Cluster Main IP address has been changed.\r\nYou should connect to the new IP "
                                            "address: %1\r\n\r\nAdmin UI will be closed. Do you want to proceed?")
                                 .arg(ClusterIPv4Text(FClusterConfig->ClusterMainIP()))) != mrYes)
    return;
  if (RebootRequired() &&
      ShowWarningQuestionDlg(QStringLiteral("Reboot is required to reconfigure the Velmcluster.\r\n\r\nDo you want to proceed "
                                            "and reconfigure the Velmcluster?")) != mrYes)
    return;
  accept();
}
