#include "forms/security/SPMDialogs.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/VelmAdminStr.h"
#include "grid/IPAddressEditors.h"
#include "grid/VelmSpin.h"

namespace SPM {

TSPMDialog::TSPMDialog(QWidget* parent) : TVelmDialog(parent) {
  auto* v = new QVBoxLayout(this);
  FClient = new QVBoxLayout;
  auto* nameRow = new QFormLayout;
  edName = new QLineEdit(this);
  edName->setObjectName(QStringLiteral("edName"));
  nameRow->addRow(QStringLiteral("&Name"), edName);
  FClient->addLayout(nameRow);
  v->addLayout(FClient);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  bottom->addWidget(btnOk);
  bottom->addWidget(btnCancel);
  bottom->addWidget(help);
  v->addLayout(bottom);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TSPMDialog::InternalGetNodeName() const { return edName->text(); }

void TSPMDialog::Validate() {
  if (FSPMNode) FSPMNode->ValidateRename(NodeName());
}

void TSPMDialog::accept() {
  try {
    Validate();
  } catch (const EVelmUserError& e) {
    ShowErrorDlg(e.Message());
    return;
  }
  TVelmDialog::accept();
}

TdlgSPMNamed::TdlgSPMNamed(const QString& caption, TSPMNodeId kind, QWidget* parent)
    : TSPMDialog(parent), FCaption(caption), FKind(kind) {
  setObjectName(kind == TSPMNodeId::spmniService ? QStringLiteral("dlgSPMService") : QStringLiteral("dlgSPMHostGroup"));
  setFixedSize(320, 110);
}

void TdlgSPMNamed::InternalReadNodeRec() {
  SPMAssert(SPMNode() && SPMNode()->SPMNodeId() == FKind, "UI\\AdminUI\\Forms\\SPMDialogs: node of another kind");
  edName->setText(SPMNode()->Name());
  edName->setEnabled(EditAllowed());
  btnOk->setEnabled(EditAllowed());
  setWindowTitle(GetFormCaption(FCaption, EditAllowed()));
}

void TdlgSPMNamed::InternalWriteNodeRec() { SPMNode()->SetName(edName->text()); }

TdlgSPMNetwork::TdlgSPMNetwork(QWidget* parent) : TSPMDialog(parent) {
  setObjectName(QStringLiteral("dlgSPMNetwork"));
  auto* rows = new QFormLayout;
  edIP = new VelmGrid::TIPAddressEdit(this);
  edIP->setObjectName(QStringLiteral("edIP"));
  edMask = new VelmGrid::TVelmSpinEdit(this);
  edMask->setObjectName(QStringLiteral("edMask"));
  edMask->SetMinMax(0, 31);
  rows->addRow(QStringLiteral("&IP Address"), edIP);
  rows->addRow(QStringLiteral("&Mask"), edMask);
  FClient->addLayout(rows);
  setFixedSize(320, 160);
}

void TdlgSPMNetwork::InternalReadNodeRec() {
  auto* n = dynamic_cast<TNetworkSPMNode*>(SPMNode());
  SPMAssert(n != nullptr, "UI\\AdminUI\\Forms\\SPMDialogs: node of another kind");
  edName->setText(n->Name());
  edIP->SetIP(n->IP());
  edMask->SetValue(std::min(n->NML(), 31));
  FIsSubnet = n->IsSubnet();
  setWindowTitle(GetFormCaption(FIsSubnet ? QStringLiteral("Subnet") : QStringLiteral("Network"), EditAllowed()));
  for (QWidget* w : std::initializer_list<QWidget*>{edName, edIP, edMask, btnOk}) w->setEnabled(EditAllowed());
}

void TdlgSPMNetwork::InternalWriteNodeRec() {
  auto* n = static_cast<TNetworkSPMNode*>(SPMNode());
  n->SetName(edName->text());
  n->SetIP(edIP->IP());
  n->SetNML(edMask->GetValue());
}

TdlgSPMHost::TdlgSPMHost(QWidget* parent) : TSPMDialog(parent) {
  setObjectName(QStringLiteral("dlgSPMHost"));
  auto* rows = new QFormLayout;
  edIP = new VelmGrid::TIPAddressEdit(this);
  edIP->setObjectName(QStringLiteral("edIP"));
  rows->addRow(QStringLiteral("&IP Address"), edIP);
  cbRange = new QCheckBox(QStringLiteral("&Range"), this);
  cbRange->setObjectName(QStringLiteral("cbRange"));
  cbRange->hide();  // a host stays a host and a range a range
  FClient->addLayout(rows);
  pnHighIP = new QWidget(this);
  auto* high = new QFormLayout(pnHighIP);
  high->setContentsMargins(0, 0, 0, 0);
  edHighIP = new VelmGrid::TIPAddressEdit(pnHighIP);
  edHighIP->setObjectName(QStringLiteral("edHighIP"));
  high->addRow(QStringLiteral("&High IP Address"), edHighIP);
  FClient->addWidget(pnHighIP);
  pnHighIP->hide();
  connect(cbRange, &QCheckBox::toggled, this, [this] { UpdateRange(); });
}

void TdlgSPMHost::UpdateRange() {
  auto* n = dynamic_cast<THostSPMNode*>(SPMNode());
  const bool velm = n && n->IsVelm();
  const bool range = cbRange->isChecked();
  edHighIP->setEnabled(EditAllowed() && range && !velm);
  setWindowTitle(GetFormCaption(range ? QStringLiteral("IP Range") : QStringLiteral("Host"), EditAllowed()));
  pnHighIP->setVisible(range);
  setFixedSize(320, range ? 190 : 150);
}

void TdlgSPMHost::InternalReadNodeRec() {
  auto* n = dynamic_cast<THostSPMNode*>(SPMNode());
  SPMAssert(n != nullptr, "UI\\AdminUI\\Forms\\SPMDialogs: node of another kind");
  edName->setText(n->Name());
  edIP->SetIP(n->IP());
  edHighIP->SetIP(n->HighIP());
  cbRange->setChecked(n->IsRange());
  const bool can = EditAllowed() && !n->IsVelm();
  edName->setEnabled(can);
  edIP->setEnabled(can);
  cbRange->setEnabled(can);
  UpdateRange();
  btnOk->setEnabled(EditAllowed());
}

void TdlgSPMHost::InternalWriteNodeRec() {
  auto* n = static_cast<THostSPMNode*>(SPMNode());
  n->SetName(edName->text());
  n->SetIP(edIP->IP());
  n->SetHighIP(cbRange->isChecked() ? edHighIP->IP() : edIP->IP());
  n->SetIsRange(cbRange->isChecked());
}

void TdlgSPMHost::Validate() {
  TSPMDialog::Validate();
  if (cbRange->isChecked() && edIP->IP() > edHighIP->IP()) throw TSPMException(QStringLiteral("Invalid address range."));
}

TSPMDialog* CreateSPMDialog(TSPMNode* node, QWidget* owner) {
  if (!node) return nullptr;
  switch (node->SPMNodeId()) {
    case TSPMNodeId::spmniService: return new TdlgSPMNamed(QStringLiteral("Service"), TSPMNodeId::spmniService, owner);
    case TSPMNodeId::spmniHostGroup: return new TdlgSPMNamed(QStringLiteral("Host Group"), TSPMNodeId::spmniHostGroup, owner);
    case TSPMNodeId::spmniNetwork: return new TdlgSPMNetwork(owner);
    case TSPMNodeId::spmniHost:
    case TSPMNodeId::spmniIPRange: return new TdlgSPMHost(owner);
    default: return nullptr;
  }
}

int SPMDialogShowModal(TSPMNode* node, QWidget* owner, bool editAllowed) {
  std::unique_ptr<TSPMDialog> d(CreateSPMDialog(node, owner));
  if (!d) return mrOk;
  d->SetSPMNode(node);
  d->SetEditAllowed(editAllowed);
  d->Prepare();
  d->ReadNodeRec();
  const int r = d->exec() == QDialog::Accepted ? mrOk : mrCancel;
  if (r == mrOk && editAllowed) d->WriteNodeRec();
  return r;
}

}  // namespace SPM
