/*
 * Builds the property dialogs of policy nodes and two pickers, one for nodes and one for an
 * interface's addresses. SPMDialogShowModal runs a property dialog: it makes the form that fits
 * the node's kind, gives it the node and the edit right, fills the fields, and writes them back
 * after an accepted OK. Validation sits in accept, so refused input keeps the form open and the
 * node unchanged. The node picker copies the garden's trees into items holding paths and texts,
 * not node pointers, and answers with a path. The address picker's grid draws its rows through a
 * mediator from the list that SetIfName loads.
 */
#include "forms/security/SPMDialogs.h"
#include "forms/security/SPMPictures.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>
#include <QTreeWidget>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/IPDomainUtils.h"
#include "common/VelmAdminStr.h"
#include "core/DllErrors.h"
#include "core/VelmExceptions.h"
#include "forms/security/SPMBoundDialog.h"
#include "forms/security/SPMGarden.h"
#include "forms/security/SPMProtocolDialogs.h"
#include "uilib/router/SWR_Exports.h"
#include "grid/IPAddressEditors.h"
#include "grid/VelmSpin.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"

namespace SPM {

TSPMDialog::TSPMDialog(QWidget* parent) : TVelmDialog(parent) {
  auto* v = new QVBoxLayout(this);
  // Derived dialogs add their rows to FClient. It enters the outer layout before the buttons, so
  // those rows appear between the name and the buttons.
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
  // accept is virtual, so the click reaches TSPMDialog::accept and its validation although
  // QDialog::accept is named here.
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TSPMDialog::InternalGetNodeName() const { return edName->text(); }

// Reports a refusal by throwing, which accept turns into a message. Overrides should call this one
// to keep the name check.
void TSPMDialog::Validate() {
  if (FSPMNode) FSPMNode->ValidateRename(NodeName());
}

// Returning without the inherited accept leaves the dialog open with the user's input. Exceptions
// other than EVelmUserError pass through to the caller.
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
  // Any kind other than a service gets the host group's object name, so a third kind of named
  // dialog would need its own case.
  setObjectName(kind == TSPMNodeId::spmniService ? QStringLiteral("dlgSPMService") : QStringLiteral("dlgSPMHostGroup"));
  setFixedSize(320, 110);
}

// The edit right must be set before this runs, because it decides the enabled fields, the OK
// button and the caption.
void TdlgSPMNamed::InternalReadNodeRec() {
  SPMAssert(SPMNode() && SPMNode()->SPMNodeId() == FKind, "UI\\AdminUI\\Forms\\SPMDialogs: node of another kind");
  edName->setText(SPMNode()->Name());
  edName->setEnabled(EditAllowed());
  btnOk->setEnabled(EditAllowed());
  setWindowTitle(GetFormCaption(FCaption, EditAllowed()));
}

void TdlgSPMNamed::InternalWriteNodeRec() { SPMNode()->SetName(edName->text()); }

TdlgSPMService::TdlgSPMService(QWidget* parent) : TdlgSPMNamed(QStringLiteral("Service"), TSPMNodeId::spmniService, parent) {}

TdlgSPMHostGroup::TdlgSPMHostGroup(QWidget* parent)
    : TdlgSPMNamed(QStringLiteral("Host Group"), TSPMNodeId::spmniHostGroup, parent) {}

TdlgSPMNetwork::TdlgSPMNetwork(QWidget* parent) : TSPMDialog(parent) {
  setObjectName(QStringLiteral("dlgSPMNetwork"));
  auto* rows = new QFormLayout;
  edIP = new VelmGrid::TIPAddressEdit(this);
  edIP->setObjectName(QStringLiteral("edIP"));
  edMask = new VelmGrid::TVelmSpinEdit(this);
  edMask->setObjectName(QStringLiteral("edMask"));
  // The upper limit is 31, so a single address cannot be entered here as a network of length 32.
  edMask->SetMinMax(0, 31);
  edMask->Edit()->setMaxLength(11);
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
  // Limited to the spin edit's maximum: a stored 24 shows as 24, a stored 32 as 31.
  edMask->SetValue(std::min(n->NML(), 31));
  FIsSubnet = n->IsSubnet();
  setWindowTitle(GetFormCaption(FIsSubnet ? QStringLiteral("Subnet") : QStringLiteral("Network"), EditAllowed()));
  // Without the edit right the dialog is a viewer: OK is disabled too and only Cancel closes it
  // with a button.
  for (QWidget* w : std::initializer_list<QWidget*>{edName, edIP, edMask, btnOk}) w->setEnabled(EditAllowed());
}

void TdlgSPMNetwork::InternalWriteNodeRec() {
  // The static_cast relies on InternalReadNodeRec having checked the node's type, so reading has
  // to come before writing.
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
  // Although hidden, the box holds the dialog's host-or-range state: InternalReadNodeRec sets it,
  // and UpdateRange, Validate and InternalWriteNodeRec read it.
  cbRange = new QCheckBox(QStringLiteral("&Range"), this);
  cbRange->setObjectName(QStringLiteral("cbRange"));
  cbRange->hide();  // a host stays a host and a range a range
  FClient->addLayout(rows);
  pnHighIP = new QWidget(this);
  auto* high = new QFormLayout(pnHighIP);
  high->setContentsMargins(0, 0, 0, 0);
  edHighIP = new VelmGrid::TIPAddressEdit(pnHighIP);
  edHighIP->setObjectName(QStringLiteral("edHighIP"));
  auto* lbHighIP = new QLabel(QStringLiteral("&High IP Address"), pnHighIP);
  lbHighIP->setObjectName(QStringLiteral("lbHighIP"));
  lbHighIP->setBuddy(edHighIP);
  high->addRow(lbHighIP, edHighIP);
  FClient->addWidget(pnHighIP);
  pnHighIP->hide();
  connect(cbRange, &QCheckBox::toggled, this, [this] { UpdateRange(); });
}

// Fits the form to the state of cbRange: caption, high address row and height, 190 with the row
// and 150 without. Safe to call before a node is set, since a null node merely counts as not
// IsVelm.
void TdlgSPMHost::UpdateRange() {
  auto* n = dynamic_cast<THostSPMNode*>(SPMNode());
  const bool velm = n && n->IsVelm();
  const bool range = cbRange->isChecked();
  edHighIP->setEnabled(EditAllowed() && range && !velm);
  // The label is a local of the constructor, so it is found again by its object name; renaming it
  // there would silently stop this line from working.
  if (auto* lb = pnHighIP->findChild<QLabel*>(QStringLiteral("lbHighIP"))) lb->setEnabled(range && !velm);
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
  // For an IsVelm host the name and addresses are locked even with the edit right. OK stays
  // enabled, and writing then puts the same values back.
  const bool can = EditAllowed() && !n->IsVelm();
  edName->setEnabled(can);
  edIP->setEnabled(can);
  cbRange->setEnabled(can);
  // Called directly because toggled fires only on a change: for a plain host the box is already
  // unchecked, and the caption and height would never be set.
  UpdateRange();
  btnOk->setEnabled(EditAllowed());
}

void TdlgSPMHost::InternalWriteNodeRec() {
  auto* n = static_cast<THostSPMNode*>(SPMNode());
  n->SetName(edName->text());
  n->SetIP(edIP->IP());
  n->SetHighIP(edHighIP->IP());  // a plain host keeps the high address it had
  n->SetIsRange(cbRange->isChecked());
}

// The name is checked first, so its error is the one shown when both are wrong. Equal low and high
// addresses pass as a range of one address, and a plain host's unused high address is not
// compared.
void TdlgSPMHost::Validate() {
  TSPMDialog::Validate();
  if (cbRange->isChecked() && edIP->IP() > edHighIP->IP()) throw TSPMException(QStringLiteral("Invalid address range."));
}

// ---- select dialog ---------------------------------------------------------------------------

namespace {
// Outlives the dialog: the next picker opens with the preview choice last made in any of them.
bool g_spmdlg_select_preview = false;
// Both texts are stored on the item, so switching the preview needs no access to the garden.
constexpr int kSpmDlgPathRole = Qt::UserRole;
constexpr int kSpmDlgKindRole = Qt::UserRole + 1;
constexpr int kSpmDlgTextRole = Qt::UserRole + 2;
constexpr int kSpmDlgPreviewRole = Qt::UserRole + 3;
}  // namespace

QString SPMSelectCaption(TSPMSelectId id) {
  switch (id) {
    case TSPMSelectId::spmsiEntity: return QStringLiteral("Select Entity");
    case TSPMSelectId::spmsiService: return QStringLiteral("Select Service");
    default: return QString();
  }
}

TdlgSPMSelect::TdlgSPMSelect(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("dlgSPMSelect"));
  setWindowTitle(QStringLiteral("Select"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(6, 6, 6, 6);
  FTree = new QTreeWidget(this);
  FTree->setObjectName(QStringLiteral("SPMTreeView"));
  FTree->setHeaderHidden(true);
  FTree->setRootIsDecorated(false);
  FTree->setIconSize(QSize(2 * kSPMPictureSize, kSPMPictureSize));
  FTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FTree->setContextMenuPolicy(Qt::CustomContextMenu);
  v->addWidget(FTree);
  aPreview = new QAction(QStringLiteral("Pre&view"), this);
  aPreview->setObjectName(QStringLiteral("aPreview"));
  aPreview->setCheckable(true);
  connect(FTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu m;
    m.addAction(aPreview);
    m.exec(FTree->viewport()->mapToGlobal(at));
  });
  // toggled and SetPreview call each other. The comparison in SetPreview ends the circle, since
  // the action already has the wanted state on the second pass.
  connect(aPreview, &QAction::toggled, this, [this](bool on) { SetPreview(on); });
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  bottom->addWidget(btnOk);
  bottom->addWidget(btnCancel);
  bottom->addWidget(new QPushButton(QStringLiteral("Help"), this));
  v->addLayout(bottom);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(FTree, &QTreeWidget::currentItemChanged, this, [this] { UpdateCommands(); });
  // Obeys the OK button, so a double click on a node that is there only as a container does not
  // close the dialog.
  connect(FTree, &QTreeWidget::itemDoubleClicked, this, [this] {
    if (btnOk->isEnabled()) accept();
  });
  resize(300, 380);
  SetPreview(g_spmdlg_select_preview);
  UpdateCommands();
}

// May be called once, and has to come before CopyFrom, which picks the flag for filtering child
// nodes by this id.
void TdlgSPMSelect::SetSPMSelectId(TSPMSelectId id) {
  SPMAssert(FSPMSelectId == TSPMSelectId::spmsiNil, "UI\\AdminUI\\Forms\\SPMSelect: select id set twice");
  FSPMSelectId = id;
  setWindowTitle(SPMSelectCaption(id));
  UpdateCommands();
}

bool TdlgSPMSelect::Preview() const { return aPreview->isChecked(); }

void TdlgSPMSelect::SetPreview(bool v) {
  g_spmdlg_select_preview = v;
  if (aPreview->isChecked() != v) aPreview->setChecked(v);
  ShowTexts();
}

// Rewrites the caption of every item from its stored texts; call it after items are added, as they
// carry only data until then.
void TdlgSPMSelect::ShowTexts() {
  const bool preview = aPreview->isChecked();
  std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* it) {
    it->setText(0, it->data(0, preview ? kSpmDlgPreviewRole : kSpmDlgTextRole).toString());
    for (int i = 0; i < it->childCount(); ++i) walk(it->child(i));
  };
  for (int i = 0; i < FTree->topLevelItemCount(); ++i) walk(FTree->topLevelItem(i));
}

// Rebuilds the list from the garden's nodes of the given root kind. Root nodes are chosen by kind,
// their descendants by the selection flag, and a node left out takes its whole subtree with it.
void TdlgSPMSelect::CopyFrom(const TSPMGarden& garden, TRootSPMNodeKind root, TSPMAccess access) {
  FTree->clear();
  const TSPMNodeFlag flag = FSPMSelectId == TSPMSelectId::spmsiService ? spmnfSelectService : spmnfSelectEntity;
  QStringList failures;
  std::function<void(const TSPMNode*, QTreeWidgetItem*)> copy = [&](const TSPMNode* n, QTreeWidgetItem* parent) {
    // Skips a node only when both sides have an access and the two differ; spmaNil on either side
    // lets it through.
    if (access != TSPMAccess::spmaNil && n->SPMAccess() != TSPMAccess::spmaNil && n->SPMAccess() != access) return;
    auto* it = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(FTree);
    it->setData(0, kSpmDlgPathRole, n->Path());
    it->setData(0, kSpmDlgKindRole, int(n->SPMNodeId()));
    it->setData(0, kSpmDlgTextRole, n->MakeText());
    QString preview;
    try {
      preview = n->MakePreviewText();
    } catch (const TSPMException& e) {
      // The plain text stands in; the reason is told once the tree is copied.
      preview = n->MakeText();
      // The same message from many nodes is kept once: ten nodes failing alike give one error box.
      if (!failures.contains(e.Message())) failures.append(e.Message());
    }
    it->setData(0, kSpmDlgPreviewRole, preview);
    it->setIcon(0, SPMNodeIcon(*n));
    QFont f = it->font(0);
    f.setBold(HasFlag(n->Flags(), spmnfBoldFont));
    it->setFont(0, f);
    for (const auto& c : n->Children())
      if (HasFlag(c->Flags(), flag)) copy(c.get(), it);
  };
  for (TSPMTreeId id : {TSPMTreeId::spmtiEntire, TSPMTreeId::spmtiServices, TSPMTreeId::spmtiLAN, TSPMTreeId::spmtiWAN})
    if (TSPMNodeTree* t = garden.Trees(id))
      for (const auto& n : t->Nodes())
        if (n->RootSPMNodeKind() == root) copy(n.get(), nullptr);
  FTree->expandAll();
  ShowTexts();
  UpdateCommands();
  // Errors are shown last, when the tree is filled and usable; one failing preview therefore does
  // not stop the copy.
  for (const QString& f : failures) ShowErrorDlg(f);
}

// Compares without regard to case and takes the first match. When nothing matches, the current
// item stays as it was. A match may be a container, in which case OK remains disabled.
bool TdlgSPMSelect::SelectPath(const QString& path) {
  if (path.isEmpty()) return false;
  QTreeWidgetItemIterator it(FTree);
  for (; *it; ++it)
    if ((*it)->data(0, kSpmDlgPathRole).toString().compare(path, Qt::CaseInsensitive) == 0) {
      FTree->setCurrentItem(*it);
      FTree->scrollToItem(*it);
      return true;
    }
  return false;
}

QString TdlgSPMSelect::SelectedPath() const {
  const QTreeWidgetItem* it = FTree->currentItem();
  return it ? it->data(0, kSpmDlgPathRole).toString() : QString();
}

// Containers remain visible so the user can see where a node belongs, but only the kinds named
// here enable OK. With no select id set, nothing is accepted.
bool TdlgSPMSelect::InternalAcceptNode(TSPMNodeId kind) const {
  switch (FSPMSelectId) {
    case TSPMSelectId::spmsiEntity:
      return kind == TSPMNodeId::spmniNetwork || kind == TSPMNodeId::spmniHostGroup || kind == TSPMNodeId::spmniHost ||
             kind == TSPMNodeId::spmniIPRange;
    case TSPMSelectId::spmsiService: return kind == TSPMNodeId::spmniService;
    default: return false;
  }
}

void TdlgSPMSelect::UpdateCommands() {
  const QTreeWidgetItem* it = FTree->currentItem();
  // The test for a current item comes first; an empty tree or no selection disables OK without
  // reading item data.
  btnOk->setEnabled(it && InternalAcceptNode(TSPMNodeId(it->data(0, kSpmDlgKindRole).toInt())));
}

// ---- interface addresses ----------------------------------------------------------------------

// The interface's addresses in list order, a row each; a row's data is its position.
class TSPMSelectIPAddressMediator : public VelmGrid::TVedavoGridMediator {
public:
  explicit TSPMSelectIPAddressMediator(TdlgSPMSelectIPAddress* form) : FForm(form) {}
  int GetRootChildrenCount(VelmGrid::TVedavoGrid*) override { return FForm->AddressCount(); }
  // GetCellValue turns the data back into the index with the same -1, so the two calls must be
  // changed together.
  void GetRootChild(VelmGrid::TVedavoGrid*, int i, VelmGrid::TVedavoGridRowInfo& info) override { info.Data = IntToRowData(i, -1); }
  QVariant GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose) override {
    const int i = RowDataToInt(row, -1);
    // SetIfName replaces the list before it updates the grid's row count, so a row can briefly lie
    // beyond the addresses.
    if (i < 0 || i >= FForm->AddressCount()) return QString();
    return tag == 0 ? TdlgSPMSelectIPAddress::AddressName(i) : NumIpAddrToString(FForm->AddressAt(i));
  }

private:
  TdlgSPMSelectIPAddress* FForm;
};

TdlgSPMSelectIPAddress::TdlgSPMSelectIPAddress(QWidget* parent)
    : TVelmDialog(parent), FIfIpInfo(std::make_unique<SWR::IfIpInfo>()),
      FMediator(std::make_unique<TSPMSelectIPAddressMediator>(this)) {
  setObjectName(QStringLiteral("dlgSPMSelectIPAddress"));
  setWindowTitle(QStringLiteral("Select IP Address"));
  auto* v = new QVBoxLayout(this);
  VedavoGrid = new VelmGrid::TVedavoGrid(this);
  VedavoGrid->setObjectName(QStringLiteral("VedavoGrid"));
  VedavoGrid->SetSelectionType(VelmGrid::TSelectionType::stOneRow);
  const std::pair<const char*, const char*> columns[] = {{"VedavoGrid_Column_Name", ""}, {"VedavoGrid_Column_IP", "IP"}};
  for (int i = 0; i < 2; ++i) {
    auto* c = new VelmGrid::TVedavoGridColumn(this);
    c->setObjectName(QLatin1String(columns[i].first));
    c->SetGrid(VedavoGrid);
    // The tag tells the mediator what the column shows: 0 the address name, 1 the address.
    c->SetTag(i);
    c->SetHeaderCaption(QLatin1String(columns[i].second));
    c->SetWidth(i == 0 ? 90 : 150);
  }
  VedavoGrid->SetOptionOn(VelmGrid::pvgColumnsFillClientArea, true);
  VedavoGrid->SetMediator(FMediator.get());
  v->addWidget(VedavoGrid);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  bottom->addWidget(btnOk);
  bottom->addWidget(btnCancel);
  bottom->addWidget(new QPushButton(QStringLiteral("Help"), this));
  v->addLayout(bottom);
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(280, 240);
}

TdlgSPMSelectIPAddress::~TdlgSPMSelectIPAddress() {
  // The grid is a child widget and is destroyed after this class's members. Without this line it
  // would still point to the mediator that FMediator has already deleted.
  VedavoGrid->SetMediator(nullptr);
  FreeInfo();
}

// Index 0 gives "Primary"; past the three names the position counts from one, so index 3 gives
// "4".
QString TdlgSPMSelectIPAddress::AddressName(int index) {
  static const char* const kNames[] = {"Primary", "Secondary", "Tertiary"};
  return index >= 0 && index < 3 ? QString::fromLatin1(kNames[index]) : QString::number(index + 1);
}

std::uint32_t TdlgSPMSelectIPAddress::AddressAt(int index) const {
  return index >= 0 && index < AddressCount() ? FIfIpInfo->addrs.val[index].addr : 0;
}

// Resetting the structure after the release drops the stale pointer and length, so the method can
// be called repeatedly and AddressCount falls to 0.
void TdlgSPMSelectIPAddress::FreeInfo() {
  SWR::IfIpInfo_Free(FIfIpInfo.get());
  *FIfIpInfo = SWR::IfIpInfo{};
}

int TdlgSPMSelectIPAddress::AddressCount() const { return int(FIfIpInfo->addrs.len); }

// Setting the current name again does not query the interface. A new or empty name first drops the
// old addresses, so they never show under another interface.
void TdlgSPMSelectIPAddress::SetIfName(const QString& name) {
  if (name == FIfName) return;
  FIfName = name;
  FreeInfo();
  if (!name.isEmpty()) {
    try {
      // Held in a variable because constData points into it and must stay valid during the call.
      const QByteArray n = name.toLocal8Bit();
      SWR_Get_If_IP_Info(FIfIpInfo.get(), n.constData());
    } catch (const EVelmDllException& e) {
      // Releases whatever the failed call left in the structure; the grid update below then shows
      // an empty list.
      FreeInfo();
      ShowDLLException(e);
    }
  }
  VedavoGrid->UpdateRowCount();
  VedavoGrid->InvalidateGrid();
  if (AddressCount() > 0) VedavoGrid->SetSelectionAndCurrentCell(1, 0);
}

// Gives 0 when there are no addresses, and also when the grid's row is outside the list, since
// AddressAt checks the range.
std::uint32_t TdlgSPMSelectIPAddress::IP() const { return AddressCount() > 0 ? AddressAt(VedavoGrid->DataRow()) : 0; }

// Returns null for a null node and for kinds without a property dialog. Hosts and IP ranges share
// one form, which tells them apart by IsRange.
TSPMDialog* CreateSPMDialog(TSPMNode* node, QWidget* owner) {
  if (!node) return nullptr;
  switch (node->SPMNodeId()) {
    case TSPMNodeId::spmniService: return new TdlgSPMService(owner);
    case TSPMNodeId::spmniHostGroup: return new TdlgSPMHostGroup(owner);
    case TSPMNodeId::spmniNetwork: return new TdlgSPMNetwork(owner);
    case TSPMNodeId::spmniHost:
    case TSPMNodeId::spmniIPRange: return new TdlgSPMHost(owner);
    case TSPMNodeId::spmniInbound:
    case TSPMNodeId::spmniOutbound:
    case TSPMNodeId::spmniTunnel: return new TdlgSPMBound(owner);
    case TSPMNodeId::spmniProtocol: return new TdlgSPMProtocol(owner);
    default: return nullptr;
  }
}

int SPMDialogShowModal(TSPMNode* node, QWidget* owner, bool editAllowed) {
  std::unique_ptr<TSPMDialog> d(CreateSPMDialog(node, owner));
  // A node without a dialog counts as accepted, so the caller carries on as after OK.
  if (!d) return mrOk;
  d->SetSPMNode(node);
  d->SetEditAllowed(editAllowed);
  d->Prepare();
  d->ReadNodeRec();
  const int r = d->exec() == QDialog::Accepted ? mrOk : mrCancel;
  // Reached after accept has validated the fields. In a read-only dialog an mrOk result writes
  // nothing.
  if (r == mrOk && editAllowed) d->WriteNodeRec();
  return r;
}

}  // namespace SPM
