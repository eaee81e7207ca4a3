/*
 * Edits the router's VPN setup in four ranked lists: gateway proposals, tunnel proposals, gateways
 * and tunnels. Each list has a tab page, a grid and an edit dialog; grid row r shows list item r,
 * so both are rebuilt together by UpdateControls after a change. Dialogs and in-place lists write
 * into the records in memory and set the modified flag, and deleted records that the router
 * already has wait in separate lists. Apply validates, then sends deletions and changes in
 * dependency order and restarts the VPN, while Cancel and a reconnect read everything again.
 * Dialogs need SetfrmVPN before SetRec, and WriteRec runs only after OK.
 */
#include "forms/network/VPNConfig.h"

#include "common/IPDomainUtils.h"
#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "core/CentralLists.h"
#include "core/DPModuleFacts.h"
#include "core/VelmProfiles.h"
#include "core/VelmUsers.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/VelmExceptions.h"
#include "grid/DialogPanel.h"
#include "grid/SmallDialogs.h"
#include "grid/VelmIPAddress.h"
#include "grid/VelmSortedGrid.h"
#include "grid/VelmSpin.h"
#include "grid/kstrgrid.h"
#include "qtvcl/MessageBus.h"
#include "uilib/router/SWR_Exports.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyleOption>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vpncfg {

// The right that HasEditRights asks for; the commands that change data check it again when they
// run, not only when they are enabled.
constexpr int kRightVPNConfiguration = 47;
// Stands for an empty proposal slot, as the first entry of the proposal lists and as the cell
// text. A choice is turned back into a record by name, and where that lookup gives null the slot
// is stored empty.
const char* const kNotDefined = "Not Defined";
// Shown in the gateway grid in place of a stored key. Its length is fixed, so the cell does not
// tell how long the key is; an empty key leaves the cell empty.
const char* const kKeyMask = "********";

QComboBox* Combo(QWidget* parent, const char* name) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QLatin1String(name));
  return c;
}

// A maxLength of 0 leaves the line edit's own limit in place; the lifetime, DPD delay and
// preshared key fields are made that way.
QLineEdit* Edit(QWidget* parent, const char* name, int maxLength = 256) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  if (maxLength > 0) e->setMaxLength(maxLength);
  return e;
}

// Each item carries its number as item data beside the text. The gateway and tunnel dialogs read
// that number back for types, mode and encapsulation, while the two proposal dialogs go back from
// the text through the Get...ByName functions.
void AddValues(QComboBox* c, std::initializer_list<int> values, QString (*text)(int)) {
  for (int v : values) c->addItem(text(v), v);
}

// Selects by exact text, case included. An empty text, or one that the list does not hold, gives
// index -1, so a value that is not offered shows as a blank choice and not as the first item.
void Select(QComboBox* c, const QString& text) { c->setCurrentIndex(text.isEmpty() ? -1 : c->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive)); }

VelmGrid::TVelmStringGrid* Grid(QWidget* parent, const QStringList& header, const char* name) {
  auto* g = new VelmGrid::TVelmStringGrid(parent);
  g->setObjectName(QLatin1String(name));
  const QFontMetrics fm(g->font());
  for (int i = 0; i < header.size(); ++i) {
    VelmGrid::TKGridColumn* col = g->Columns()->Add();
    col->SetName(QStringLiteral("col%1").arg(i));
    col->SetCaption(header[i]);
    col->SetReadOnly(true);  // cells change through their in-place lists only
    // The caption's width plus 16 pixels, but at least 48: a caption of 20 pixels gets 48, one of
    // 100 pixels gets 116.
    col->SetWidth(std::max(48, fm.horizontalAdvance(header[i]) + 16));
  }
  g->SetAutoSort(false);          // rows stand in rank order
  // The handlers use the grid's row directly as the index into the record list, so a click on a
  // header must not reorder the rows.
  g->SetHeaderClickable(false);
  g->SetGridOptions((g->GridOptions() | VelmGrid::goColSizing) & ~VelmGrid::TGridOptions(VelmGrid::goEditing));
  return g;
}

// Reads an unsigned 32-bit number, ignoring spaces at both ends. Empty text, a sign of minus, a
// fraction or a number above 4294967295 shows the error and returns false with `out` untouched.
// The WriteRec methods pass that false on, and RunDialog then shows the dialog again.
bool WholeNumber(const QLineEdit* e, std::uint32_t& out, const QString& what) {
  bool ok = false;
  const uint v = e->text().trimmed().toUInt(&ok);
  if (!ok) {
    ShowErrorDlg(QStringLiteral("%1 must be a whole number.").arg(what));
    return false;
  }
  out = v;
  return true;
}


// A footer button that shows and runs an action, enabled while the action is.
void BindButton(QPushButton* b, QAction* a) {
  // Copies the action's text, tool tip and enabled state to the button. It is called once by hand,
  // because the changed signal reports only later changes, and then at every change.
  // UpdateActionsCtrl therefore needs to set only the actions.
  const auto follow = [b, a] {
    b->setText(a->text());
    b->setToolTip(a->toolTip());
    b->setEnabled(a->isEnabled());
  };
  follow();
  QObject::connect(a, &QAction::changed, b, follow);
  QObject::connect(b, &QPushButton::clicked, a, &QAction::trigger);
}

// A number of proposals, 1 to 4, starting at 1.
VelmGrid::TVelmSpinEdit* ProposalCount(QWidget* parent, const char* name) {
  auto* s = new VelmGrid::TVelmSpinEdit(parent);
  // The window's pages pass no name here; the constructor names those two spin edits after the
  // pages are built.
  if (name) s->setObjectName(QLatin1String(name));
  s->SetMaxValue(constMaxProposals);  // the maximum first: the minimum then shows in the text
  s->SetMinValue(1);
  return s;
}

// The panel of the number of proposals and the four proposal lists ("Proposal 1" to "Proposal 4").
QWidget* ProposalsPanel(QWidget* dialog, const char* countCaption, VelmGrid::TVelmSpinEdit** count, const char* countName,
                        QComboBox* (&lists)[4], const char* listName) {
  // The rows must sit in a QFormLayout: the proposal dialogs look that layout up again to hide
  // rows together with their labels and to measure the height of one row. The count editor and the
  // four lists are handed back through `count` and `lists`, and belong to the panel as its
  // children.
  auto* panel = new QWidget(dialog);
  panel->setObjectName(QStringLiteral("pnlProposals"));
  auto* f = new QFormLayout(panel);
  f->setContentsMargins(0, 0, 0, 0);
  *count = ProposalCount(panel, countName);
  f->addRow(QLatin1String(countCaption), *count);
  for (int k = 0; k < 4; ++k) {
    // Names run from 1 to 4, for example cbPh1Proposal1. The temporary byte array lives until the
    // statement ends, and Combo has copied the name into the object by then.
    lists[k] = Combo(panel, QByteArray(listName + QByteArray::number(k + 1)).constData());
    f->addRow(QStringLiteral("Proposal %1").arg(k + 1), lists[k]);
  }
  return panel;
}

}  // namespace vpncfg

// ---- dialogs ----

TdlgVPNEdit::TdlgVPNEdit(QWidget* parent) : TVelmDialog(parent) {}

// The buttons only end the dialog with a result. The fields are written to the record afterwards
// by RunDialog, which can open the dialog again when WriteRec refuses an entry. Called last in
// each constructor's layout, so the buttons stand under the fields.
void TdlgVPNEdit::AddButtons(QVBoxLayout* v) {
  auto* b = new QHBoxLayout;
  b->addStretch();
  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  for (QPushButton* p : {btnOk, btnCancel, help}) b->addWidget(p);
  v->addLayout(b);
  connect(btnOk, &QPushButton::clicked, this, [this] { done(mrOk); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// May be called once, and before SetRec. InternalPrepare fills the lists here, partly from the
// window's own records, so that InternalReadRec later finds the texts it has to select.
void TdlgVPNEdit::SetfrmVPN(TfrmVPN* w) {
  VPNAssert(!FfrmVPN, "UI\\AdminUI\\Forms\\VPNConfig");
  FfrmVPN = w;
  InternalPrepare();
}

// Keeps a plain pointer without owning the record, and loads the fields from it. The type is lost
// in `void*`: each dialog casts back to its own record type, so the caller must pair dialog and
// record by page, as aAddExecute and aEditExecute do.
void TdlgVPNEdit::SetRec(void* rec) {
  VPNAssert(!FRec && FfrmVPN, "UI\\AdminUI\\Forms\\VPNConfig");
  FRec = rec;
  InternalReadRec();
}

TdlgVPNGatewayProposalEdit::TdlgVPNGatewayProposalEdit(QWidget* parent) : TdlgVPNEdit(parent) {
  using namespace vpncfg;
  setObjectName(QStringLiteral("dlgVPNGatewayProposalEdit"));
  setWindowTitle(QStringLiteral("Gateway Proposal"));
  auto* v = new QVBoxLayout(this);
  auto* f = new QFormLayout;
  f->addRow(QStringLiteral("Name"), edName = Edit(this, "edName"));
  f->addRow(QStringLiteral("Authentication Method"), cbAuthMethod = Combo(this, "cbAuthMethod"));
  f->addRow(QStringLiteral("DH Group"), cbDHGroup = Combo(this, "cbDHGroup"));
  f->addRow(QStringLiteral("Encryption"), cbEncryption = Combo(this, "cbEncryption"));
  f->addRow(QStringLiteral("Hash Algorithm"), cbHash = Combo(this, "cbHash"));
  f->addRow(QStringLiteral("Lifetime (minutes)"), edLifetime = Edit(this, "edLifetime", 0));
  v->addLayout(f);
  AddButtons(v);
}

// The numbers offered here are repeated for the grid's in-place lists in InPlaceItems, page 1. A
// value added in one place must be added in the other, or the dialog and the grid will offer
// different choices.
void TdlgVPNGatewayProposalEdit::InternalPrepare() {
  using namespace vpncfg;
  AddValues(cbAuthMethod, {5}, &VPN_GetAuthMethodName);
  AddValues(cbDHGroup, {2, 3, 4}, &VPN_GetDHGroupName);
  AddValues(cbEncryption, {0, 1, 2}, &VPN_GetEncryptionName);
  AddValues(cbHash, {1, 2}, &VPN_GetAuthName);
}

void TdlgVPNGatewayProposalEdit::InternalReadRec() {
  auto* p = static_cast<TVPNPhase1Proposal*>(FRec);
  edName->setText(p->Proposal_Name);
  // The record keeps seconds and the field shows whole minutes: 28800 seconds appear as 480, and
  // WriteRec multiplies 480 by 60 to get 28800 again.
  edLifetime->setText(QString::number(p->Proposal.lifetime_in_seconds / 60));
  vpncfg::Select(cbAuthMethod, VPN_GetAuthMethodName(p->Proposal.authentication_method));
  vpncfg::Select(cbDHGroup, VPN_GetDHGroupName(p->Proposal.diffie_hellman_group));
  vpncfg::Select(cbEncryption, VPN_GetEncryptionName(p->Proposal.encryption_algorithm));
  vpncfg::Select(cbHash, VPN_GetAuthName(p->Proposal.hash_algorithm));
}

// The lifetime is checked before the first field is stored, so a refused entry leaves the record
// exactly as it was while the dialog is opened again.
bool TdlgVPNGatewayProposalEdit::WriteRec() {
  std::uint32_t minutes = 0;
  if (!vpncfg::WholeNumber(edLifetime, minutes, QStringLiteral("Lifetime"))) return false;
  auto* p = static_cast<TVPNPhase1Proposal*>(FRec);
  // The flags are only ever switched on here. A new record that is edited again before Apply stays
  // new, which aDeleteExecute relies on to tell records the router has from those it has never
  // received.
  p->IsNew = p->IsNew || IsNew;
  p->IsModified = p->IsModified || IsModified;
  p->Proposal_Name = edName->text();
  p->Proposal.authentication_method = GetAuthMethodByName(cbAuthMethod->currentText());
  p->Proposal.diffie_hellman_group = GetDHGroupByName(cbDHGroup->currentText());
  p->Proposal.encryption_algorithm = GetEncryptionByName(cbEncryption->currentText());
  p->Proposal.hash_algorithm = GetHashByName(cbHash->currentText());
  p->Proposal.lifetime_in_seconds = minutes * 60;
  return true;
}

TdlgVPNTunnelProposalEdit::TdlgVPNTunnelProposalEdit(QWidget* parent) : TdlgVPNEdit(parent) {
  using namespace vpncfg;
  setObjectName(QStringLiteral("dlgVPNTunnelProposalEdit"));
  setWindowTitle(QStringLiteral("Tunnel Proposal"));
  auto* v = new QVBoxLayout(this);
  auto* f = new QFormLayout;
  f->addRow(QStringLiteral("Name"), edPh2ProName = Edit(this, "edPh2ProName"));
  f->addRow(QStringLiteral("PFS"), cbPh2ProPFS = Combo(this, "cbPh2ProPFS"));
  f->addRow(QStringLiteral("Encryption"), cbPh2ProEncryp = Combo(this, "cbPh2ProEncryp"));
  f->addRow(QStringLiteral("Auth. Algorithm"), cbPh2ProHash = Combo(this, "cbPh2ProHash"));
  f->addRow(QStringLiteral("Lifetime (minutes)"), edPh2ProLifetime = Edit(this, "edPh2ProLifetime", 0));
  v->addLayout(f);
  AddButtons(v);
}

// The same numbers, in the same order, are offered by InPlaceItems for page 2. The order sets only
// how the list looks: each entry keeps its own number, so 3 can stand before 1 and 2.
void TdlgVPNTunnelProposalEdit::InternalPrepare() {
  using namespace vpncfg;
  AddValues(cbPh2ProPFS, {1, 2, 3, 4}, &VPN_GetPFSName);
  AddValues(cbPh2ProEncryp, {0, 1, 2, 3}, &VPN_GetP2EncrypName);
  AddValues(cbPh2ProHash, {3, 1, 2}, &VPN_GetP2HashName);
}

void TdlgVPNTunnelProposalEdit::InternalReadRec() {
  auto* p = static_cast<TVPNPhase2Proposal*>(FRec);
  edPh2ProName->setText(p->Proposal_Name);
  edPh2ProLifetime->setText(QString::number(p->Proposal.lifetime_in_seconds / 60));
  vpncfg::Select(cbPh2ProPFS, VPN_GetPFSName(p->Proposal.pfs_group));
  vpncfg::Select(cbPh2ProEncryp, VPN_GetP2EncrypName(p->Proposal.encryption_algorithm));
  vpncfg::Select(cbPh2ProHash, VPN_GetP2HashName(p->Proposal.authentication_algorithm));
}

// Works like the gateway proposal's WriteRec: number first, then flags and fields. The choices are
// read as texts and turned back into numbers, the reverse of the naming functions used in
// InternalReadRec.
bool TdlgVPNTunnelProposalEdit::WriteRec() {
  std::uint32_t minutes = 0;
  if (!vpncfg::WholeNumber(edPh2ProLifetime, minutes, QStringLiteral("Lifetime"))) return false;
  auto* p = static_cast<TVPNPhase2Proposal*>(FRec);
  p->IsNew = p->IsNew || IsNew;
  p->IsModified = p->IsModified || IsModified;
  p->Proposal_Name = edPh2ProName->text();
  p->Proposal.pfs_group = GetPFSByName(cbPh2ProPFS->currentText());
  p->Proposal.encryption_algorithm = GetP2EncrypByName(cbPh2ProEncryp->currentText());
  p->Proposal.authentication_algorithm = GetP2HashByName(cbPh2ProHash->currentText());
  p->Proposal.lifetime_in_seconds = minutes * 60;
  return true;
}

TdlgVPNProposalRefsEdit::TdlgVPNProposalRefsEdit(QWidget* parent) : TdlgVPNEdit(parent) {}

// Must run once, after the dialog's rows and buttons are in the layout and while the four proposal
// rows are still shown. The height measured at the end is the base from which
// NumberOfProposals_SpinEditChange takes off the hidden rows.
void TdlgVPNProposalRefsEdit::SetProposals_Panel(QWidget* panel, QComboBox* const (&lists)[4]) {
  VPNAssert(!FProposals_Panel && panel, "UI\\AdminUI\\Forms\\VPNConfig");
  FProposals_Panel = panel;
  // Copies the four pointers only; the lists stay children of the panel.
  std::copy(std::begin(lists), std::end(lists), FLists);
  // The labels of the dialog's rows and of the panel's rows in one column.
  QList<QWidget*> labels;
  // The search goes through nested children, so it finds both the dialog's own form and the
  // panel's form, whose label columns would otherwise be sized separately.
  for (QFormLayout* f : findChildren<QFormLayout*>())
    for (int r = 0; r < f->rowCount(); ++r)
      if (QLayoutItem* it = f->itemAt(r, QFormLayout::LabelRole); it && it->widget()) labels << it->widget();
  // Each label gets the width of the widest one: labels of 60, 90 and 120 pixels all end up at
  // least 120 wide, which lines up the fields of both forms.
  int width = 0;
  for (QWidget* l : labels) width = std::max(width, l->sizeHint().width());
  for (QWidget* l : labels) l->setMinimumWidth(width);
  // Applies the style to the dialog and its children now and not at the first show, because fonts
  // and margins from the style enter into the size hint read below.
  ensurePolished();
  for (QWidget* w : findChildren<QWidget*>()) w->ensurePolished();
  FHeightWithAllProposals = sizeHint().height();
}

// Takes over the spin edit's OnChange. It does not run the handler itself; the first run comes
// from InternalPrepare, when the window's number is known.
void TdlgVPNProposalRefsEdit::SetNumberOfProposals_SpinEdit(VelmGrid::TVelmSpinEdit* spin) {
  VPNAssert(!FNumberOfProposals_SpinEdit && spin, "UI\\AdminUI\\Forms\\VPNConfig");
  FNumberOfProposals_SpinEdit = spin;
  spin->OnChange = [this](QObject*) { NumberOfProposals_SpinEditChange(); };
}

// Gives the height that one hidden proposal row frees. With a list 24 pixels high, a label of 16
// and a spacing of 6, that is 30. Without a panel or form layout it gives 0, and the dialog then
// keeps its full height.
int TdlgVPNProposalRefsEdit::GetDlgRowHeightPerProposal() const {
  auto* form = FProposals_Panel ? qobject_cast<QFormLayout*>(FProposals_Panel->layout()) : nullptr;
  if (!form) return 0;
  // A row is as high as its list or its label, whichever is higher, and rows are spaced.
  int row = FLists[1]->sizeHint().height();
  if (QWidget* label = form->labelForField(FLists[1])) row = std::max(row, label->sizeHint().height());
  return row + std::max(0, form->verticalSpacing());
}

// The dialog starts with the number of proposals shown on the window's page. The handler is called
// directly as well, because setting a text the editor already holds need not report a change, and
// the surplus rows must still be hidden.
void TdlgVPNProposalRefsEdit::InternalPrepare() {
  FNumberOfProposals_SpinEdit->SetText(WindowSpinEdit()->Text());
  NumberOfProposals_SpinEditChange();
}

void TdlgVPNProposalRefsEdit::NumberOfProposals_SpinEditChange() {
  // The handler needs both the panel and the spin edit, which are set by two separate calls.
  if (!FProposals_Panel || !FNumberOfProposals_SpinEdit) return;
  const int n = FNumberOfProposals_SpinEdit->GetValue();
  // Rows beyond the number are hidden, their lists kept with what they hold.
  auto* form = qobject_cast<QFormLayout*>(FProposals_Panel->layout());
  for (int k = 0; k < 4; ++k) {
    if (form) form->setRowVisible(FLists[k], k < n);
    else FLists[k]->setVisible(k < n);
  }
  // The panel's and the dialog's smallest sizes follow the rows now shown before the dialog is sized.
  FProposals_Panel->updateGeometry();
  // Without a fresh layout the dialog's old minimum height, with more rows in it, would still
  // hold, and the resize below could not make the dialog smaller.
  if (layout()) {
    layout()->invalidate();
    layout()->activate();
  }
  // The height comes from the stored full height and not from the present one, so repeated changes
  // do not add up. With 30 pixels a row, 2 proposals and a full height of 400, d is 60 and the
  // dialog becomes 340 high.
  const int d = GetDlgRowHeightPerProposal() * (4 - n);
  // The first time, the width comes from the size hint. Once the dialog has been resized, by this
  // call or by the user, its present width is kept and only the height follows the number.
  resize(testAttribute(Qt::WA_Resized) ? width() : sizeHint().width(), FHeightWithAllProposals - d);
  // The window shows as many proposal columns (never fewer than its highest filled slot).
  if (FfrmVPN && WindowSpinEdit()->GetValue() != n) WindowSpinEdit()->SetValue(n);
}

TdlgVPNGatewayEdit::TdlgVPNGatewayEdit(QWidget* parent) : TdlgVPNProposalRefsEdit(parent) {
  using namespace vpncfg;
  setObjectName(QStringLiteral("dlgVPNGatewayEdit"));
  setWindowTitle(QStringLiteral("Gateway"));
  auto* v = new QVBoxLayout(this);
  auto* f = new QFormLayout;
  f->addRow(QStringLiteral("Gateway Name"), edPh1Name = Edit(this, "edPh1Name"));
  f->addRow(QStringLiteral("Local Address Type"), cbPh1LocAddrType = Combo(this, "cbPh1LocAddrType"));
  // Each address row holds two editors, a free text and an IP field, of which one is shown at a
  // time; AddrTypeChanged switches between them.
  auto* loc = new QHBoxLayout;
  loc->addWidget(edPh1LocAddress = Edit(this, "edPh1LocAddress"));
  loc->addWidget(velmipPh1LocAddress = new VelmGrid::TCustomVelmIPAddress(this));
  velmipPh1LocAddress->setObjectName(QStringLiteral("velmipPh1LocAddress"));
  // The hidden flag of the IP field is the state that AddrTypeChanged compares against, so it has
  // to start out hidden while the text field is the one in use.
  velmipPh1LocAddress->hide();
  f->addRow(QStringLiteral("Local Address"), loc);
  f->addRow(QStringLiteral("Remote Address Type"), cbPh1RemAddrType = Combo(this, "cbPh1RemAddrType"));
  auto* rem = new QHBoxLayout;
  rem->addWidget(edPh1RemAddress = Edit(this, "edPh1RemAddress"));
  rem->addWidget(velmipPh1RemAddress = new VelmGrid::TCustomVelmIPAddress(this));
  velmipPh1RemAddress->setObjectName(QStringLiteral("velmipPh1RemAddress"));
  velmipPh1RemAddress->hide();
  f->addRow(QStringLiteral("Remote Address"), rem);
  f->addRow(QStringLiteral("Mode"), cbPh1Mode = Combo(this, "cbPh1Mode"));
  // The key is typed hidden and never shown back in clear.
  f->addRow(QStringLiteral("Preshared Key"), edPh1Key = Edit(this, "edPh1Key", 0));
  edPh1Key->setEchoMode(QLineEdit::Password);
  f->addRow(QStringLiteral("DPD Delay"), edPh1DPDDelay = Edit(this, "edPh1DPDDelay", 0));
  pnlProposals = ProposalsPanel(this, "Number of Gateway Proposals", &edNumberOfProposals, "edNumberOfProposals",
                                cbPh1Proposal, "cbPh1Proposal");
  f->addRow(pnlProposals);
  v->addLayout(f);
  AddButtons(v);
  connect(cbPh1LocAddrType, &QComboBox::currentIndexChanged, this, [this] { AddrTypeChanged(true); });
  connect(cbPh1RemAddrType, &QComboBox::currentIndexChanged, this, [this] { AddrTypeChanged(false); });
  // Called only now, since every row and the buttons have to be in the layout when the full height
  // is measured.
  SetProposals_Panel(pnlProposals, cbPh1Proposal);
  SetNumberOfProposals_SpinEdit(edNumberOfProposals);
}

// Names the spin edit on the gateway page. The tunnel dialog answers with the other one, so each
// dialog changes only its own page's columns through the shared base class.
VelmGrid::TVelmSpinEdit* TdlgVPNGatewayEdit::WindowSpinEdit() const { return FfrmVPN->edNumberOfProposals; }

// Shows the IP field for the type "IPv4" and the text field for any other choice, blank included,
// and carries the address over from the field being hidden.
void TdlgVPNGatewayEdit::AddrTypeChanged(bool local) {
  QComboBox* type = local ? cbPh1LocAddrType : cbPh1RemAddrType;
  QLineEdit* text = local ? edPh1LocAddress : edPh1RemAddress;
  VelmGrid::TCustomVelmIPAddress* ip = local ? velmipPh1LocAddress : velmipPh1RemAddress;
  const bool v4 = type->currentText().compare(QStringLiteral("IPv4"), Qt::CaseInsensitive) == 0;
  // Returns when the right field is in use already, so calling it twice does no harm. It asks
  // isHidden and not isVisible, because before the dialog is shown isVisible would be false for
  // both fields.
  if (v4 == !ip->isHidden()) return;
  if (v4) {
    // Text that is no valid IP, such as a host name, becomes 0 in the IP field. On the way back 0
    // becomes an empty text, so a host name does not return after a detour over IPv4.
    if (IsValidIP(text->text())) ip->SetText(text->text());
    else ip->SetIPv4(0);
  } else {
    text->setText(ip->IPv4() ? NumIpAddrToString(ip->IPv4()) : QString());
  }
  ip->setVisible(v4);
  text->setVisible(!v4);
}

// The proposal choices come from the window's list as it is now, unsaved proposals included. The
// base class part runs last, taking over the number of proposals and hiding the rows beyond it.
void TdlgVPNGatewayEdit::InternalPrepare() {
  using namespace vpncfg;
  for (QComboBox* c : {cbPh1LocAddrType, cbPh1RemAddrType}) AddValues(c, {1, 2, 3}, &VPN_GetAddrTypeName);
  AddValues(cbPh1Mode, {1, 2}, &VPN_GetPhase1ModeName);
  for (QComboBox* c : cbPh1Proposal) FfrmVPN->FillProposalCombo(c);
  TdlgVPNProposalRefsEdit::InternalPrepare();
}

void TdlgVPNGatewayEdit::InternalReadRec() {
  auto* g = static_cast<TVPNPhase1Param*>(FRec);
  edPh1Name->setText(g->Tag);
  edPh1Key->setText(g->Preshared_key);
  edPh1LocAddress->setText(g->LocAddress);
  edPh1RemAddress->setText(g->RemAddress);
  vpncfg::Select(cbPh1LocAddrType, VPN_GetAddrTypeName(g->LocAddress_type));
  vpncfg::Select(cbPh1RemAddrType, VPN_GetAddrTypeName(g->RemAddress_type));
  vpncfg::Select(cbPh1Mode, VPN_GetPhase1ModeName(g->P1_mode));
  // The four slots are read whatever number of rows is shown, so a hidden list holds its slot's
  // real content; an empty slot selects "Not Defined".
  for (int k = 0; k < 4; ++k)
    vpncfg::Select(cbPh1Proposal[k], g->Proposals()[k] ? g->Proposals()[k]->Proposal_Name : QLatin1String(vpncfg::kNotDefined));
  edPh1DPDDelay->setText(QString::number(g->DPDDelay));
  AddrTypeChanged(true);
  AddrTypeChanged(false);
}

// Checks the DPD delay before anything is stored, so a refusal leaves the gateway unchanged.
bool TdlgVPNGatewayEdit::WriteRec() {
  std::uint32_t dpd = 0;
  if (!vpncfg::WholeNumber(edPh1DPDDelay, dpd, QStringLiteral("DPD Delay"))) return false;
  auto* g = static_cast<TVPNPhase1Param*>(FRec);
  g->IsNew = g->IsNew || IsNew;
  g->IsModified = g->IsModified || IsModified;
  g->Tag = edPh1Name->text();
  // The text fields hold the final addresses.
  for (QComboBox* c : {cbPh1LocAddrType, cbPh1RemAddrType}) {
    // Clearing the type makes AddrTypeChanged leave IPv4 mode, which copies the IP field into the
    // text field. Putting the old index back shows the IP field again but does not clear the text,
    // so the two text fields can be read below whatever the type. An IP of 0 is stored as an empty
    // address.
    const int keep = c->currentIndex();
    c->setCurrentIndex(-1);
    AddrTypeChanged(c == cbPh1LocAddrType);
    c->setCurrentIndex(keep);
  }
  // The number comes from the item's data; a blank choice is stored as -1 and not as some valid
  // type.
  g->LocAddress_type = cbPh1LocAddrType->currentIndex() < 0 ? -1 : cbPh1LocAddrType->currentData().toInt();
  g->RemAddress_type = cbPh1RemAddrType->currentIndex() < 0 ? -1 : cbPh1RemAddrType->currentData().toInt();
  g->LocAddress = edPh1LocAddress->text();
  g->RemAddress = edPh1RemAddress->text();
  g->P1_mode = cbPh1Mode->currentIndex() < 0 ? -1 : cbPh1Mode->currentData().toInt();
  g->Preshared_key = edPh1Key->text();
  g->DPDDelay = dpd;
  for (int k = 0; k < 4; ++k) {
    // Proposals are linked by pointer, found by the chosen name. Where no proposal is found the
    // slot becomes null. Hidden rows are written too: lowering the number of proposals hides a
    // slot but does not empty it.
    TVPNPhase1Proposal* p = FfrmVPN->FindP1Proposal(cbPh1Proposal[k]->currentText());
    if (p) p->ParentParam = g;
    g->Proposals().Set(k, p);
  }
  return true;
}

TdlgVPNTunnelEdit::TdlgVPNTunnelEdit(QWidget* parent) : TdlgVPNProposalRefsEdit(parent) {
  using namespace vpncfg;
  setObjectName(QStringLiteral("dlgVPNTunnelEdit"));
  setWindowTitle(QStringLiteral("Tunnel"));
  auto* v = new QVBoxLayout(this);
  auto* f = new QFormLayout;
  f->addRow(QStringLiteral("Tunnel Name"), edPh2ParName = Edit(this, "edPh2ParName"));
  chkbVPNEnabled = new QCheckBox(QStringLiteral("Enable"), this);
  chkbVPNEnabled->setObjectName(QStringLiteral("chkbVPNEnabled"));
  f->addRow(QString(), chkbVPNEnabled);
  // These two helpers create a named editor as a child of the dialog; the masks accept any prefix
  // length from 0 to 32.
  auto ip = [this](const char* name) {
    auto* e = new VelmGrid::TCustomVelmIPAddress(this);
    e->setObjectName(QLatin1String(name));
    return e;
  };
  auto mask = [this](const char* name) {
    auto* m = new VelmGrid::TCustomVelmIPMask(this);
    m->setObjectName(QLatin1String(name));
    m->SetMinNML(0);
    m->SetMaxNML(32);
    return m;
  };
  f->addRow(QStringLiteral("Local Network Address"), edPh2ParLocAddr = ip("edPh2ParLocAddr"));
  f->addRow(QStringLiteral("Local Network Mask"), edPh2ParLocNetMask = mask("edPh2ParLocNetMask"));
  f->addRow(QStringLiteral("Remote Network Address"), edPh2ParRemAddr = ip("edPh2ParRemAddr"));
  f->addRow(QStringLiteral("Remote Network Mask"), edPh2ParRemNetMask = mask("edPh2ParRemNetMask"));
  f->addRow(QStringLiteral("Encapsulation"), cbPh2ParEncaps = Combo(this, "cbPh2ParEncaps"));
  f->addRow(QStringLiteral("Gateway"), cbVPNPhase1 = Combo(this, "cbVPNPhase1"));
  pnlProposals = ProposalsPanel(this, "Number of Tunnel Proposals", &edNumberOfProposals2, "edNumberOfProposals2",
                                cbPh2ParProposal, "cbPh2ParProposal");
  f->addRow(pnlProposals);
  v->addLayout(f);
  AddButtons(v);
  // As in the gateway dialog, the panel is measured once the rows and the buttons are in place.
  SetProposals_Panel(pnlProposals, cbPh2ParProposal);
  SetNumberOfProposals_SpinEdit(edNumberOfProposals2);
  // A mask that is not contiguous is refused as it is typed, and the field keeps the focus.
  auto refuse = [this](VelmGrid::TCustomVelmIPMask* m, const char* which) {
    connect(m, &VelmGrid::TCustomVelmIPMask::InvalidMaskChange, this, [m, which](quint32 rejected, quint32) {
      ShowErrorDlg(QStringLiteral("%1 Network Mask '%2' is invalid (example of mask: 255.255.0.0).")
                       .arg(QLatin1String(which), NumIpAddrToString(rejected)));
      m->setFocus();
    });
  };
  refuse(edPh2ParLocNetMask, "Local");
  refuse(edPh2ParRemNetMask, "Remote");
}

void TdlgVPNTunnelEdit::InternalPrepare() {
  // The numbers 1 for ESP and 3 for AH are used again in InPlaceChoice, which maps the grid's text
  // by hand; the two places must agree.
  cbPh2ParEncaps->addItem(QStringLiteral("ESP"), 1);
  cbPh2ParEncaps->addItem(QStringLiteral("AH"), 3);
  for (QComboBox* c : cbPh2ParProposal) FfrmVPN->FillProposal2Combo(c);
  // The tunnel points at a gateway of this window, so gateways added but not yet applied can be
  // chosen as well.
  FfrmVPN->FillPhase1ParamsCombo(cbVPNPhase1);
  TdlgVPNProposalRefsEdit::InternalPrepare();
}

VelmGrid::TVelmSpinEdit* TdlgVPNTunnelEdit::WindowSpinEdit() const { return FfrmVPN->edNumberOfProposals2; }

void TdlgVPNTunnelEdit::InternalReadRec() {
  auto* t = static_cast<TVPNPhase2Param*>(FRec);
  chkbVPNEnabled->setChecked(t->Enabled);
  edPh2ParName->setText(t->Tag);
  edPh2ParLocNetMask->SetNML(SubnetMask2NML(StringToNumIpAddr(t->LocalNetMask)));
  edPh2ParRemNetMask->SetNML(SubnetMask2NML(StringToNumIpAddr(t->RemoteNetMask)));
  if (IsValidIP(t->LocalAddr)) edPh2ParLocAddr->SetText(t->LocalAddr);
  if (IsValidIP(t->RemoteAddr)) edPh2ParRemAddr->SetText(t->RemoteAddr);
  vpncfg::Select(cbPh2ParEncaps, VPN_GetEncapsName(t->Encaps));
  vpncfg::Select(cbVPNPhase1, TVPNPhase2ParamList::GetPhase1Name(t->Phase1Param));
  for (int k = 0; k < 4; ++k)
    vpncfg::Select(cbPh2ParProposal[k], t->Proposals()[k] ? t->Proposals()[k]->Proposal_Name : QLatin1String(vpncfg::kNotDefined));
}

// There is no free number to check in this dialog, so it always accepts, and RunDialog ends after
// one OK.
bool TdlgVPNTunnelEdit::WriteRec() {
  auto* t = static_cast<TVPNPhase2Param*>(FRec);
  t->IsNew = t->IsNew || IsNew;
  t->IsModified = t->IsModified || IsModified;
  t->Enabled = chkbVPNEnabled->isChecked();
  t->Tag = edPh2ParName->text();
  t->LocalAddr = NumIpAddrToString(edPh2ParLocAddr->IPv4());
  t->RemoteAddr = NumIpAddrToString(edPh2ParRemAddr->IPv4());
  t->LocalNetMask = NumIpAddrToString(NML2SubnetMask(edPh2ParLocNetMask->NML()));
  t->RemoteNetMask = NumIpAddrToString(NML2SubnetMask(edPh2ParRemNetMask->NML()));
  t->Encaps = cbPh2ParEncaps->currentIndex() < 0 ? -1 : cbPh2ParEncaps->currentData().toInt();
  // The gateway is linked by pointer through its name. That is why aDeleteExecute refuses to
  // remove a gateway while a tunnel still points at it.
  t->Phase1Param = FfrmVPN->GetPhase1Param(cbVPNPhase1->currentText());
  for (int k = 0; k < 4; ++k) {
    TVPNPhase2Proposal* p = FfrmVPN->FindP2Proposal(cbPh2ParProposal[k]->currentText());
    if (p) p->ParentParam = t;
    t->Proposals().Set(k, p);
  }
  return true;
}

// ---- the window ----

TfrmVPN::TfrmVPN(QWidget* parent) : QWidget(parent) {
  using namespace vpncfg;
  setObjectName(QStringLiteral("frmVPN"));
  setWindowTitle(QStringLiteral("VPN Configuration"));
  // Closing the window also deletes it; the destructor then saves the active tab and the
  // placement.
  setAttribute(Qt::WA_DeleteOnClose);
  setMinimumSize(420, 250);
  resize(760, 360);
  // Kept before SetPermissions changes the title, so that each later call builds the caption from
  // the plain text and not from one already changed.
  FOriginalCaption = windowTitle();
  auto* v = new QVBoxLayout(this);
  pgMain = new QTabWidget(this);
  pgMain->setObjectName(QStringLiteral("pgMain"));
  sgPhase1 = Grid(pgMain, {"Rank", "Name", "Authentication Method", "DH Group", "Encryption", "Hash Algorithm", "Lifetime (minutes)"}, "sgPhase1");
  sgPhase2 = Grid(pgMain, {"Rank", "Name", "PFS", "Encryption", "Auth. Algorithm", "Lifetime (minutes)"}, "sgPhase2");
  sgPhase1Params = Grid(pgMain,
                        {"Rank", "Gateway Name", "Local Address", "Rem. Address", "Mode", "Preshared Key", "DPD Delay",
                         "Proposal 1", "Proposal 2", "Proposal 3", "Proposal 4"},
                        "sgPhase1Params");
  sgPhase2Params = Grid(pgMain,
                        {"Rank", "Enable", "Tunnel Name", "Local Network Address", "Local Network Mask",
                         "Remote Network Address", "Remote Network Mask", "Encapsulation", "Gateway", "Proposal 1",
                         "Proposal 2", "Proposal 3", "Proposal 4"},
                        "sgPhase2Params");
  aUp = new QAction(QStringLiteral("&Up"), this);
  aDown = new QAction(QStringLiteral("&Down"), this);
  // Builds one tab: the grid on top, below it the optional proposal count and the page's Down and
  // Up buttons. `moves` and `buttons` are parts of the object names of the actions and the
  // buttons.
  auto page = [&](VelmGrid::TVelmStringGrid* g, const char* sheet, const char* caption, VelmGrid::TVelmSpinEdit** spin,
                  const char* spinCaption, const char* moves, const char* buttons) {
    auto* w = new QWidget(pgMain);
    w->setObjectName(QLatin1String(sheet));
    auto* l = new QVBoxLayout(w);
    l->addWidget(g);
    auto* foot = new QHBoxLayout;
    if (spin) {
      auto* label = new QLabel(QLatin1String(spinCaption), w);
      foot->addWidget(label);
      *spin = vpncfg::ProposalCount(w, nullptr);
      (*spin)->SetValue(4);
      (*spin)->SetEditorEnabled(false);  // changed by its arrows only
      label->setBuddy(*spin);
      foot->addWidget(*spin);
    }
    foot->addStretch();
    // Taken before addTab, so the count equals the index of the page being built: 0 for the first
    // page, 3 for the last. The same index is used for the action and button arrays.
    const int n = pgMain->count();
    auto* down = aPageDown[n] = new QAction(QStringLiteral("&Down"), this);
    auto* up = aPageUp[n] = new QAction(QStringLiteral("&Up"), this);
    down->setObjectName(QStringLiteral("a%1Down").arg(QLatin1String(moves)));
    up->setObjectName(QStringLiteral("a%1Up").arg(QLatin1String(moves)));
    down->setToolTip(QStringLiteral("Down"));
    up->setToolTip(QStringLiteral("Up"));
    connect(down, &QAction::triggered, this, [this] { aDownExecute(); });
    connect(up, &QAction::triggered, this, [this] { aUpExecute(); });
    btnPageDown[n] = new QPushButton(w);
    btnPageUp[n] = new QPushButton(w);
    btnPageDown[n]->setObjectName(QStringLiteral("btn%1Down").arg(QLatin1String(buttons)));
    btnPageUp[n]->setObjectName(QStringLiteral("btn%1Up").arg(QLatin1String(buttons)));
    vpncfg::BindButton(btnPageDown[n], down);
    vpncfg::BindButton(btnPageUp[n], up);
    foot->addWidget(btnPageDown[n]);
    foot->addWidget(btnPageUp[n]);
    l->addLayout(foot);
    pgMain->addTab(w, QLatin1String(caption));
  };
  // The order of these four calls fixes the page numbers. GetActiveVPNTabIndex, the grid arrays,
  // CellText, InPlaceItems and the page reported by validation all count on proposals, tunnel
  // proposals, gateways, tunnels in this order.
  page(sgPhase1, "Phase1Sheet", "Gate&way Proposals", nullptr, nullptr, "GatewayProposals", "GatewayProposals");
  page(sgPhase2, "Phase2Sheet", "Tunn&el Proposals", nullptr, nullptr, "TunnelProposals", "TunnelProposals");
  page(sgPhase1Params, "Phase1ParamsSheet", "&Gateways", &edNumberOfProposals, "&Number of Gateway Proposals", "Gateways",
       "Gateways");
  page(sgPhase2Params, "Phase2ParamsSheet", "&Tunnels", &edNumberOfProposals2, "&Number of Tunnel Proposals", "Tunnels",
       "Tunnles");
  aGatewayProposalsUp = aPageUp[0];
  aGatewayProposalsDown = aPageDown[0];
  aTunnelProposalsUp = aPageUp[1];
  aTunnelProposalsDown = aPageDown[1];
  aGatewaysUp = aPageUp[2];
  aGatewaysDown = aPageDown[2];
  aTunnelsUp = aPageUp[3];
  aTunnelsDown = aPageDown[3];
  btnGatewayProposalsDown = btnPageDown[0];
  btnGatewayProposalsUp = btnPageUp[0];
  btnTunnelProposalsDown = btnPageDown[1];
  btnTunnelProposalsUp = btnPageUp[1];
  btnGatewaysDown = btnPageDown[2];
  btnGatewaysUp = btnPageUp[2];
  btnTunnlesDown = btnPageDown[3];
  btnTunnlesUp = btnPageUp[3];
  edNumberOfProposals->setObjectName(QStringLiteral("edNumberOfProposals"));
  edNumberOfProposals2->setObjectName(QStringLiteral("edNumberOfProposals2"));
  v->addWidget(pgMain, 1);
  DialogPanel = new VelmGrid::TDialogPanel(this);
  DialogPanel->setObjectName(QStringLiteral("DialogPanel"));
  DialogPanel->setFixedHeight(DialogPanel->height());  // the panel lays out its buttons itself
  btApply = DialogPanel->btApply();
  v->addWidget(DialogPanel);

  aAdd = new QAction(QStringLiteral("&New"), this);
  aEdit = new QAction(QStringLiteral("&Edit"), this);
  aDelete = new QAction(QStringLiteral("&Delete"), this);
  aUp->setToolTip(QStringLiteral("Up"));
  aDown->setToolTip(QStringLiteral("Down"));
  auto* menu = PhasePopup = new QMenu(this);
  menu->setObjectName(QStringLiteral("PhasePopup"));
  menu->addActions({aAdd, aEdit});
  menu->addSeparator();
  menu->addAction(aDelete);
  // The pop-up's Up and Down items are hidden: the page's own buttons move the rows.
  for (QAction* move : {aUp, aDown}) {
    auto* item = menu->addAction(move->text());
    item->setObjectName(move == aUp ? QStringLiteral("miUp") : QStringLiteral("miDown"));
    item->setVisible(false);
    // The hidden items only pass a trigger on to aUp and aDown, which act on the page that is
    // active at that moment.
    connect(item, &QAction::triggered, move, &QAction::trigger);
  }
  {
    // Counts from 1 like the page argument of CellText and InPlaceItems. The lambdas below capture
    // it by value, so each grid keeps its own number while the counter moves on.
    int page = 1;
    for (VelmGrid::TVelmStringGrid* g : {sgPhase1, sgPhase2, sgPhase1Params, sgPhase2Params}) {
      g->OnContextPopup = [this, menu](QObject*, int x, int y) {
        // Brings the commands up to date just before the menu opens, so that its items match the
        // present row and rights.
        UpdateActionsCtrl();
        menu->exec(QPoint(x, y));
      };
      // The commands follow the new current row once the grid has moved to it.
      g->OnSelectCell = [this](QObject*, int, int, bool&) {
        QMetaObject::invokeMethod(this, [this] { UpdateActionsCtrl(); }, Qt::QueuedConnection);
      };
      g->OnAssignComboItems = [this, page](int col, int row, QStringList& items) { items = InPlaceItems(page, col, row); };
      // The view is rebuilt by the choice: after the grid has stored the chosen text.
      g->OnComboBoxCloseUp = [this, page](QObject*, int col, int row, const QString& text) {
        QMetaObject::invokeMethod(this, [this, page, col, row, text] { InPlaceChoice(page, col, row, text); },
                                  Qt::QueuedConnection);
      };
      g->installEventFilter(this);  // Insert and Delete reach the window before the grid
      // Mouse events arrive at the viewport and not at the grid itself; eventFilter needs them for
      // the double click and for the "Enable" cells.
      g->viewport()->installEventFilter(this);
      ++page;
    }
  }
  // Each tunnel's "Enable" cell shows a flat check box, ticked while the tunnel is enabled.
  sgPhase2Params->OnDrawCell = [this](QObject*, int col, int row, const QRect& rect, VelmGrid::TGridDrawState state) {
    // Leaves headers, other columns and rows beyond the list to the grid. The check against the
    // list matters because the grid may be painted while its row count and the list differ.
    if ((state & VelmGrid::gdFixed) || col != 1 || row < 0 || row >= Phase2Params.Count() || !sgPhase2Params->Canvas()) return;
    QStyleOptionButton box;
    // Centres a box 16 pixels wide: in a cell that starts at 100 and is 60 wide it begins at 122.
    box.rect = QRect(rect.left() + (rect.width() - 16) / 2, rect.top() + 2, 16, 14);
    box.state = QStyle::State_Enabled | (Phase2Params[row]->Enabled ? QStyle::State_On : QStyle::State_Off);
    box.features = QStyleOptionButton::Flat;
    sgPhase2Params->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, sgPhase2Params->Canvas(), sgPhase2Params);
  };
  connect(aAdd, &QAction::triggered, this, [this] { aAddExecute(); });
  connect(aEdit, &QAction::triggered, this, [this] { aEditExecute(); });
  connect(aDelete, &QAction::triggered, this, [this] { aDeleteExecute(); });
  connect(aUp, &QAction::triggered, this, [this] { aUpExecute(); });
  connect(aDown, &QAction::triggered, this, [this] { aDownExecute(); });
  // A new number of proposals goes through the full rebuild, which shows or hides the proposal
  // columns and fills those that have just appeared.
  edNumberOfProposals->OnChange = edNumberOfProposals2->OnChange = [this](QObject*) { UpdateControls(); };
  connect(pgMain, &QTabWidget::currentChanged, this, [this] { UpdateActionsCtrl(); });
  DialogPanel->SetOnApply([this](QObject*) { Apply(); });
  DialogPanel->OnCancel = [this](QObject*) { Cancel(); };
  DialogPanel->OnClose = [this](QObject*) { close(); };

  // The users offered as tunnel identities.
  try {
    // Loads the shared profile and user lists only where they are still empty. An error is shown
    // but does not stop the window, since only the choice of user identities depends on these
    // lists.
    TCentralLists& lists = CentralLists();
    if (lists.VelmUserProfiles && lists.VelmUserProfiles->Count() == 0) lists.VelmUserProfiles->Velm_GetUserProfileList();
    if (lists.VelmUsers && lists.VelmUsers->Count() == 0) lists.VelmUsers->Velm_GetUserList();
  } catch (const std::exception& e) {
    ShowErrorDlg(QString::fromUtf8(e.what()));
  }
  // The domain of user identities; VPN needs one.
  try {
    if (const std::optional<QString> domain = DPModuleFacts::DomainName(); domain) FDefaultDomain = *domain;
  } catch (const std::exception&) {
    // A failed query counts as no domain, so the warning below appears in both cases.
    FDefaultDomain.clear();
  }
  if (FDefaultDomain.isEmpty())
    ShowWarningDlg(QStringLiteral("Default domain is not defined! Please, correct it in \"System Settings\" before using VPN!"));
  // The read comes before the next steps because it finds the highest proposal slot in use. The
  // result is kept to the end: after a failure the close is queued, so it runs only when the
  // constructor has finished.
  const bool read = ReadVelmData();
  // Shows as many proposal columns as the fullest gateway or tunnel needs, and at least one: with
  // slots 1 and 3 filled that is 3, with no gateways at all it is 1.
  edNumberOfProposals->SetValue(std::max(MaxPh1PropCount, 1));
  edNumberOfProposals2->SetValue(std::max(MaxPh2PropCount, 1));
  UpdateControls();
  ReadActivePageTab(pgMain);
  SetPermissions();
  // Filling the grids is no change by the user, so the window starts unmodified.
  SetIsModified(false);
  UpdateActionsCtrl();
  ReadFormPlacement(this, false);
  // A failed read has shown its message: the window does not stay with partial lists.
  if (!read) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// The counterpart of ReadActivePageTab and ReadFormPlacement in the constructor. The tab widget
// still exists here, as child widgets are destroyed only after this body has run.
TfrmVPN::~TfrmVPN() {
  SaveActivePageTab(pgMain);
  SaveFormPlacement(this);
}

// Asked anew at each call and not stored, so a login with other rights counts from the next check
// on.
bool TfrmVPN::HasEditRights() const { return HasEditRight(vpncfg::kRightVPNConfiguration); }

// Without the right the contents of the tabs are disabled while the tabs can still be switched.
// The dialog panel lies outside them and learns of the right through SetIsModified.
void TfrmVPN::SetPermissions() {
  setWindowTitle(GetFormCaption(FOriginalCaption, HasEditRights()));
  for (int i = 0; i < pgMain->count(); ++i) pgMain->widget(i)->setEnabled(HasEditRights());
  SetIsModified(FModified);
}

// Keeps the flag and the dialog panel in step, and hands the panel the present right as well. Use
// it in place of setting FModified directly, or the panel will not follow; closeEvent is the
// exception, as the window is going away.
void TfrmVPN::SetIsModified(bool v) {
  FModified = v;
  DialogPanel->SetHasEditRights(HasEditRights());
  DialogPanel->SetDataChanged(v);
}

// Gives the page number from 1 to 4, one more than the tab index. Code that indexes an array with
// it subtracts 1 again.
int TfrmVPN::GetActiveVPNTabIndex() const {
  const int i = pgMain->currentIndex();
  VPNAssert(i >= 0 && i < 4, "UI\\AdminUI\\Forms\\VPNConfig");
  return i + 1;
}

VelmGrid::TVelmStringGrid* TfrmVPN::ActiveVPNGrid() const {
  VelmGrid::TVelmStringGrid* grids[] = {sgPhase1, sgPhase2, sgPhase1Params, sgPhase2Params};
  return grids[GetActiveVPNTabIndex() - 1];
}

int TfrmVPN::ActiveCount() const {
  switch (GetActiveVPNTabIndex()) {
    case 1: return Phase1Proposals.Count();
    case 2: return Phase2Proposals.Count();
    case 3: return Phase1Params.Count();
    default: return Phase2Params.Count();
  }
}

// Reads the whole configuration anew and drops unsaved changes. The number raised here lets
// aDeleteExecute notice that its row belongs to an earlier read.
bool TfrmVPN::ReadVelmData() {
  ++FReadCount;
  // Gateways and tunnels are cleared first because they point at proposals that are about to be
  // read again.
  Phase1Params.Clear();
  Phase2Params.Clear();
  // The order follows the links: gateways are read against the gateway proposals, tunnels against
  // the tunnel proposals and the gateways. The first failure skips the rest and returns false, and
  // each caller then closes the window.
  const bool ok = Phase1Proposals.Velm_GetProposals() && Phase2Proposals.Velm_GetProposals() &&
                  Phase1Params.Velm_GetIKEPeer(Phase1Proposals) && Phase2Params.Velm_GetIPSecTunnel(Phase2Proposals, Phase1Params);
  MaxPh1PropCount = MaxPh2PropCount = 0;
  // Takes the highest filled slot and not the number of filled ones: a gateway with slots 1 and 3
  // in use counts as 3, since a column is needed for each slot up to there.
  for (int i = 0; i < Phase1Params.Count(); ++i)
    for (int s = 0; s < constMaxProposals; ++s)
      if (Phase1Params[i]->Proposals()[s]) MaxPh1PropCount = std::max(MaxPh1PropCount, s + 1);
  for (int i = 0; i < Phase2Params.Count(); ++i)
    for (int s = 0; s < constMaxProposals; ++s)
      if (Phase2Params[i]->Proposals()[s]) MaxPh2PropCount = std::max(MaxPh2PropCount, s + 1);
  // Records waiting for deletion belong to the state just given up; if they stayed, a later Apply
  // would delete them from the router after all.
  DeletedPh1Prop.Clear();
  DeletedPh2Prop.Clear();
  DeletedPh1Params.Clear();
  DeletedPh2Params.Clear();
  return ok;
}

// Turns a record field into cell text. The column numbers must match the header lists in the
// constructor, and InPlaceItems, InPlaceChoice and UpdateControls use the same ones. The row is
// not checked here, so callers have to stay within the list's count.
QString TfrmVPN::CellText(int page, int col, int row) const {
  const QString nd = QLatin1String(vpncfg::kNotDefined);
  if (col == 0) return QString::number(row + 1);
  switch (page) {
    case 1: {
      const TVPNPhase1Proposal* p = Phase1Proposals[row];
      switch (col) {
        case 1: return p->Proposal_Name;
        case 2: return VPN_GetAuthMethodName(p->Proposal.authentication_method);
        case 3: return VPN_GetDHGroupName(p->Proposal.diffie_hellman_group);
        case 4: return VPN_GetEncryptionName(p->Proposal.encryption_algorithm);
        case 5: return VPN_GetAuthName(p->Proposal.hash_algorithm);
        case 6: return QString::number(p->Proposal.lifetime_in_seconds / 60);
      }
      break;
    }
    case 2: {
      const TVPNPhase2Proposal* p = Phase2Proposals[row];
      switch (col) {
        case 1: return p->Proposal_Name;
        case 2: return VPN_GetPFSName(p->Proposal.pfs_group);
        case 3: return VPN_GetP2EncrypName(p->Proposal.encryption_algorithm);
        case 4: return VPN_GetP2HashName(p->Proposal.authentication_algorithm);
        case 5: return QString::number(p->Proposal.lifetime_in_seconds / 60);
      }
      break;
    }
    case 3: {
      const TVPNPhase1Param* g = Phase1Params[row];
      switch (col) {
        case 1: return g->Tag;
        case 2: return g->LocAddress;
        case 3: return g->RemAddress;
        case 4: return VPN_GetPhase1ModeName(g->P1_mode);
        case 5: return g->Preshared_key.isEmpty() ? QString() : QLatin1String(vpncfg::kKeyMask);
        case 6: return QString::number(g->DPDDelay);
        // Columns 7 to 10 are slots 0 to 3, so column 8 shows slot 1; an empty slot reads "Not
        // Defined".
        default: return col >= 7 && col <= 10 && g->Proposals()[col - 7] ? g->Proposals()[col - 7]->Proposal_Name : nd;
      }
    }
    case 4: {
      const TVPNPhase2Param* t = Phase2Params[row];
      switch (col) {
        // No text, because OnDrawCell paints a check box in this cell.
        case 1: return QString();
        case 2: return t->Tag;
        case 3: return t->LocalAddr;
        case 4: return t->LocalNetMask;
        case 5: return t->RemoteAddr;
        case 6: return t->RemoteNetMask;
        case 7: return VPN_GetEncapsName(t->Encaps);
        case 8: return TVPNPhase2ParamList::GetPhase1Name(t->Phase1Param);
        // The tunnel page has two more columns before its proposals, so columns 9 to 12 are slots
        // 0 to 3.
        default: return col >= 9 && col <= 12 && t->Proposals()[col - 9] ? t->Proposals()[col - 9]->Proposal_Name : nd;
      }
    }
  }
  return QString();
}

// Gives the choices for a cell's in-place list, or nothing where the cell has none. UpdateControls
// marks the cells that get a list by its own condition, which has to name the same columns.
// Gateways, page 3, have no in-place lists and are changed through their dialog.
QStringList TfrmVPN::InPlaceItems(int page, int col, int row) const {
  if (!HasEditRights()) return {};
  auto texts = [](std::initializer_list<int> values, QString (*text)(int)) {
    QStringList out;
    for (int v : values) out << text(v);
    return out;
  };
  const QString nd = QLatin1String(vpncfg::kNotDefined);
  if (page == 1 && row < Phase1Proposals.Count()) {
    switch (col) {
      case 2: return texts({5}, &VPN_GetAuthMethodName);
      case 3: return texts({2, 3, 4}, &VPN_GetDHGroupName);
      case 4: return texts({0, 1, 2}, &VPN_GetEncryptionName);
      case 5: return texts({1, 2}, &VPN_GetAuthName);
    }
  } else if (page == 2 && row < Phase2Proposals.Count()) {
    switch (col) {
      case 2: return texts({1, 2, 3, 4}, &VPN_GetPFSName);
      case 3: return texts({0, 1, 2, 3}, &VPN_GetP2EncrypName);
      case 4: return texts({3, 1, 2}, &VPN_GetP2HashName);
    }
  } else if (page == 4 && row < Phase2Params.Count()) {
    if (col == 3) {
      // A user identity is picked from the users allowed VPN.
      QStringList out;
      if (Phase2Params[row]->LocAddrType == kUserFQDNAddrType) FillVelmUsersCombo(out);
      return out;
    }
    if (col == 7) return {QStringLiteral("ESP"), QStringLiteral("AH")};
    if (col == 8) {
      QStringList out;
      // Gateways and proposals are offered by name, and InPlaceChoice finds the record again by
      // that name.
      for (int i = 0; i < Phase1Params.Count(); ++i) out << Phase1Params[i]->Tag;
      return out;
    }
    if (col >= 9 && col <= 12) {
      QStringList out{nd};
      for (int i = 0; i < Phase2Proposals.Count(); ++i) out << Phase2Proposals[i]->Proposal_Name;
      return out;
    }
  }
  return {};
}

// Runs from the event loop after the list has closed, so rights and row are checked again: a
// reconnect may have replaced the records in between. A column without a list returns early and
// leaves the window unmodified.
void TfrmVPN::InPlaceChoice(int page, int col, int row, const QString& text) {
  if (!HasEditRights()) return;
  if (page == 1 && row < Phase1Proposals.Count()) {
    TVPNPhase1Proposal* p = Phase1Proposals[row];
    // The description has to be taken before the field changes. If the name equals it, the name
    // was made from the old values and is made again from the new ones; a name typed by the user
    // is kept.
    const QString before = p->GetTextDesc();
    if (col == 2) p->Proposal.authentication_method = GetAuthMethodByName(text);
    else if (col == 3) p->Proposal.diffie_hellman_group = GetDHGroupByName(text);
    else if (col == 4) p->Proposal.encryption_algorithm = GetEncryptionByName(text);
    else if (col == 5) p->Proposal.hash_algorithm = GetHashByName(text);
    else return;
    // A proposal named by its description keeps being named so.
    if (p->Proposal_Name == before || p->Proposal_Name.trimmed().isEmpty()) p->Proposal_Name = p->GetTextDesc();
    p->IsModified = true;
  } else if (page == 2 && row < Phase2Proposals.Count()) {
    TVPNPhase2Proposal* p = Phase2Proposals[row];
    const QString before = p->GetTextDesc();
    if (col == 2) p->Proposal.pfs_group = GetPFSByName(text);
    else if (col == 3) p->Proposal.encryption_algorithm = GetP2EncrypByName(text);
    else if (col == 4) p->Proposal.authentication_algorithm = GetP2HashByName(text);
    else return;
    if (p->Proposal_Name == before || p->Proposal_Name.trimmed().isEmpty()) p->Proposal_Name = p->GetTextDesc();
    p->IsModified = true;
  } else if (page == 4 && row < Phase2Params.Count()) {
    TVPNPhase2Param* t = Phase2Params[row];
    if (col == 3) t->LocalAddr = text;
    else if (col == 7) t->Encaps = text == QStringLiteral("ESP") ? 1 : text == QStringLiteral("AH") ? 3 : -1;
    else if (col == 8) t->Phase1Param = GetPhase1Param(text);
    else if (col >= 9 && col <= 12) {
      // "Not Defined" goes through the same lookup; where it gives null, slot col - 9 is emptied.
      // Column 10, for example, sets slot 1.
      TVPNPhase2Proposal* p = FindP2Proposal(text);
      if (p) p->ParentParam = t;
      t->Proposals().Set(col - 9, p);
    } else {
      return;
    }
    t->IsModified = true;
  } else {
    return;
  }
  UpdateControls();
  SetIsModified(true);
}

// Rebuilds the proposal columns, the four grids and the commands from the record lists. Each
// change of the lists has to end here, as the grids hold copies of the texts and not the records.
void TfrmVPN::UpdateControls() {
  VelmGrid::TVelmStringGrid* grids[] = {sgPhase1, sgPhase2, sgPhase1Params, sgPhase2Params};
  const int counts[] = {Phase1Proposals.Count(), Phase2Proposals.Count(), Phase1Params.Count(), Phase2Params.Count()};
  // Never fewer proposal columns than the highest filled slot.
  int filled1 = 0, filled2 = 0;
  // Counted again from the records and not taken from the maximum found at reading, because edits
  // since then may have filled or emptied slots.
  for (int i = 0; i < Phase1Params.Count(); ++i)
    for (int s = 0; s < constMaxProposals; ++s)
      if (Phase1Params[i]->Proposals()[s]) filled1 = std::max(filled1, s + 1);
  for (int i = 0; i < Phase2Params.Count(); ++i)
    for (int s = 0; s < constMaxProposals; ++s)
      if (Phase2Params[i]->Proposals()[s]) filled2 = std::max(filled2, s + 1);
  {
    // Raising a minimum may raise the value: the columns follow below, not through a change.
    const QSignalBlocker q1(edNumberOfProposals->Edit()), q2(edNumberOfProposals2->Edit());
    // The minimum keeps the user from hiding a filled slot: with slot 3 in use the number cannot
    // go below 3. Once that slot is emptied, the minimum drops with the next rebuild.
    edNumberOfProposals->SetMinValue(std::max(1, filled1));
    edNumberOfProposals2->SetMinValue(std::max(1, filled2));
  }
  // The first proposal column is 7 for gateways and 9 for tunnels. With a number of 2, columns 7
  // and 8 stay visible on the gateway page and 9 and 10 are hidden.
  for (int k = 0; k < 4; ++k) {
    sgPhase1Params->Columns()->Items(7 + k)->SetVisible(k < edNumberOfProposals->GetValue());
    sgPhase2Params->Columns()->Items(9 + k)->SetVisible(k < edNumberOfProposals2->GetValue());
  }
  const bool rights = HasEditRights();
  for (int p = 0; p < 4; ++p) {
    VelmGrid::TVelmStringGrid* g = grids[p];
    // The grid is filled between BeginUpdate and EndUpdate as one change, not cell by cell.
    g->BeginUpdate();
    g->SetRowCount(counts[p]);
    // The hidden proposal columns are the last ones: visible indexes are the column numbers.
    const int shown = g->VisibleColumns().Count();
    for (int r = 0; r < counts[p]; ++r)
      for (int c = 0; c < shown; ++c) {
        g->SetCell(c, r, p == 3 && c == 1 ? QString() : CellText(p + 1, c, r));
        // The rank and the lifetime columns are marked as integers, the others as strings.
        g->SetCellType(c, r, c == 0 || (p == 0 && c == 6) || (p == 1 && c == 5) ? VelmGrid::TValueType::vtInteger : VelmGrid::TValueType::vtString);
        // Only these cells get a drop-down, and none without the edit right. On the tunnel page
        // the local address has one just for user identities, which are picked from the user list;
        // other addresses are typed in the dialog.
        const bool list = rights && ((p == 0 && c >= 2 && c <= 5) || (p == 1 && c >= 2 && c <= 4) ||
                                     (p == 3 && ((c == 3 && Phase2Params[r]->LocAddrType == kUserFQDNAddrType) || c >= 7)));
        g->SetCellOptions(c, r, list ? VelmGrid::TValueOptions(VelmGrid::voComboBox) : VelmGrid::TValueOptions());
      }
    g->EndUpdate();
  }
  UpdateActionsCtrl();
}

// Sets the commands from rights, active page and current row. It must run after anything that
// changes one of these; the footer buttons and the pop-up menu take their state from the actions.
void TfrmVPN::UpdateActionsCtrl() {
  const int n = ActiveCount();
  const bool rights = HasEditRights();
  aAdd->setEnabled(rights);
  aEdit->setEnabled(n > 0);
  aDelete->setEnabled(rights && n > 0);
  // Each page's Up and Down follow the current row of that page's grid; aUp and aDown the active page's.
  const auto moves = [&](int p, const auto& list, const VelmGrid::TVelmStringGrid* g) {
    aPageUp[p]->setEnabled(rights && list.UpEnabled(g->Row()));
    aPageDown[p]->setEnabled(rights && list.DownEnabled(g->Row()));
  };
  moves(0, Phase1Proposals, sgPhase1);
  moves(1, Phase2Proposals, sgPhase2);
  moves(2, Phase1Params, sgPhase1Params);
  moves(3, Phase2Params, sgPhase2Params);
  // aUp and aDown have no place of their own in the window; they mirror the pair of the active
  // page.
  const int active = GetActiveVPNTabIndex() - 1;
  aUp->setEnabled(aPageUp[active]->isEnabled());
  aDown->setEnabled(aPageDown[active]->isEnabled());
}

// Builds "login@domain" for each user whose profile exists and allows VPN. A user with an unknown
// profile is left out, and with one of the shared lists absent nothing is added. The names are
// sorted without regard to case.
void TfrmVPN::FillVelmUsersCombo(QStringList& items) const {
  const TCentralLists& lists = CentralLists();
  if (!lists.VelmUsers || !lists.VelmUserProfiles) return;
  QStringList identities;
  for (int i = 0; i < lists.VelmUsers->Count(); ++i) {
    const TVelmUser* u = lists.VelmUsers->VelmUsers(i);
    const TVelmUserProfile* profile = lists.VelmUserProfiles->ById(u->ProfileID);
    if (profile && profile->StoredRecord().info.VPN_Enable) identities << u->Login + QLatin1Char('@') + FDefaultDomain;
  }
  std::sort(identities.begin(), identities.end(),
            [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
  items << identities;
}

// "Not Defined" comes first, so a slot can be emptied from the list as well as filled.
void TfrmVPN::FillProposalCombo(QComboBox* c) const {
  c->addItem(QLatin1String(vpncfg::kNotDefined));
  for (int i = 0; i < Phase1Proposals.Count(); ++i) c->addItem(Phase1Proposals[i]->Proposal_Name);
}

void TfrmVPN::FillProposal2Combo(QComboBox* c) const {
  c->addItem(QLatin1String(vpncfg::kNotDefined));
  for (int i = 0; i < Phase2Proposals.Count(); ++i) c->addItem(Phase2Proposals[i]->Proposal_Name);
}

// Unlike the proposal lists, this one has no entry for "none".
void TfrmVPN::FillPhase1ParamsCombo(QComboBox* c) const {
  for (int i = 0; i < Phase1Params.Count(); ++i) c->addItem(Phase1Params[i]->Tag);
}

TVPNPhase1Proposal* TfrmVPN::FindP1Proposal(const QString& name) const { return Phase1Proposals.GetProposalByName(name); }
TVPNPhase2Proposal* TfrmVPN::FindP2Proposal(const QString& name) const { return Phase2Proposals.GetProposalByName(name); }

// Compares the whole name, case included. The first gateway of that name wins, and null means
// there is none, which leaves a tunnel without a gateway.
TVPNPhase1Param* TfrmVPN::GetPhase1Param(const QString& name) const {
  for (int i = 0; i < Phase1Params.Count(); ++i)
    if (Phase1Params[i]->Tag == name) return Phase1Params[i];
  return nullptr;
}

// The dialog made for a page casts its record pointer to that page's record type. A new page needs
// a matching case here and in both aAddExecute and aEditExecute.
TdlgVPNEdit* TfrmVPN::MakeDialog(int page) {
  switch (page) {
    case 1: return new TdlgVPNGatewayProposalEdit(this);
    case 2: return new TdlgVPNTunnelProposalEdit(this);
    case 3: return new TdlgVPNGatewayEdit(this);
    default: return new TdlgVPNTunnelEdit(this);
  }
}

int TfrmVPN::RunDialog(TdlgVPNEdit* d) {
  // OK with a field that cannot be taken keeps the dialog open.
  for (;;) {
    // RunEditDialog, when set, stands in for showing the dialog and supplies the result itself.
    const int r = RunEditDialog ? RunEditDialog(d) : d->MDISafeShowModal(this);
    if (r != mrOk) return r;
    if (d->WriteRec()) return mrOk;
    // A replaced dialog may answer OK every time, and a refused entry would then loop for ever; it
    // counts as cancelled instead.
    if (RunEditDialog) return mrCancel;
  }
}

// Creates the page's record with a suggested name and lets the dialog fill it. The record belongs
// to the local pointer until OK; only then does release hand it to the list, so a cancelled or
// refused dialog frees it on return.
void TfrmVPN::aAddExecute() {
  if (!HasEditRights()) return;
  const int page = GetActiveVPNTabIndex();
  std::unique_ptr<TdlgVPNEdit> d(MakeDialog(page));
  // Before SetRec, which requires the window to be set.
  d->SetfrmVPN(this);
  d->IsNew = true;
  bool added = false;
  switch (page) {
    case 1: {
      auto p = std::make_unique<TVPNPhase1Proposal>();
      p->IsNew = true;
      p->Proposal_Name = MakeNewItemName(QStringLiteral("Gateway Proposal"), Phase1Proposals);
      d->SetRec(p.get());
      if ((added = RunDialog(d.get()) == mrOk)) Phase1Proposals.Add(p.release());
      break;
    }
    case 2: {
      auto p = std::make_unique<TVPNPhase2Proposal>();
      p->IsNew = true;
      p->Proposal_Name = MakeNewItemName(QStringLiteral("Tunnel Proposal"), Phase2Proposals);
      d->SetRec(p.get());
      if ((added = RunDialog(d.get()) == mrOk)) Phase2Proposals.Add(p.release());
      break;
    }
    case 3: {
      auto g = std::make_unique<TVPNPhase1Param>();
      g->IsNew = true;
      g->Tag = MakeNewItemName(QStringLiteral("Gateway"), Phase1Params);
      d->SetRec(g.get());
      if ((added = RunDialog(d.get()) == mrOk)) Phase1Params.Add(g.release());
      break;
    }
    default: {
      auto t = std::make_unique<TVPNPhase2Param>();
      t->IsNew = true;
      t->Tag = MakeNewItemName(QStringLiteral("Tunnel"), Phase2Params);
      d->SetRec(t.get());
      if ((added = RunDialog(d.get()) == mrOk)) Phase2Params.Add(t.release());
      break;
    }
  }
  if (added) SetIsModified(true);
  UpdateControls();
}

// The dialog works on the record in the list itself, not on a copy. Cancelling still changes
// nothing, because the fields are written only by WriteRec after OK.
void TfrmVPN::aEditExecute() {
  const int page = GetActiveVPNTabIndex();
  const int row = ActiveVPNGrid()->Row();
  if (!HasEditRights() || row < 0 || row >= ActiveCount()) return;
  std::unique_ptr<TdlgVPNEdit> d(MakeDialog(page));
  d->SetfrmVPN(this);
  d->IsModified = true;
  // The choice by page must give the type that the dialog from MakeDialog casts back to; the
  // compiler cannot check this behind `void*`.
  void* rec = page == 1 ? static_cast<void*>(Phase1Proposals[row])
              : page == 2 ? static_cast<void*>(Phase2Proposals[row])
              : page == 3 ? static_cast<void*>(Phase1Params[row])
                          : static_cast<void*>(Phase2Params[row]);
  d->SetRec(rec);
  if (RunDialog(d.get()) != mrOk) return;
  SetIsModified(true);
  UpdateControls();
}

void TfrmVPN::aDeleteExecute() {
  const int page = GetActiveVPNTabIndex();
  const int row = ActiveVPNGrid()->Row();
  if (!HasEditRights() || row < 0 || row >= ActiveCount()) return;
  // Remembered before the question, which keeps serving events while it is open.
  const quint64 read = FReadCount;
  if (ShowQuestionDlg(QStringLiteral("Current record will be deleted!\r\nAre you sure?")) != mrYes) return;
  // A reconnect served while the question was open read the lists again: the row asked about is
  // gone with them.
  if (read != FReadCount || !HasEditRights() || row >= ActiveCount()) return;
  switch (page) {
    case 1: {
      TVPNPhase1Proposal* p = Phase1Proposals[row];
      // A proposal that a gateway still uses is not deleted, since its slot would be left pointing
      // at a freed or removed record. The message names the first such gateway.
      for (int i = 0; i < Phase1Params.Count(); ++i)
        if (Phase1Params[i]->Proposals().IndexOf(p) >= 0) {
          ShowErrorDlg(QStringLiteral("Proposal is used in VPN parameter \"%1\"\r\nCan not delete referenced record!").arg(Phase1Params[i]->Tag));
          return;
        }
      // Takes the record out of the list without freeing it, as it is still needed below. A record
      // never sent to the router is simply freed; one that was read from it moves to the deleted
      // list, and Apply removes it there.
      Phase1Proposals.Extract(row);
      if (p->IsNew) delete p;
      else DeletedPh1Prop.Add(p);
      break;
    }
    case 2: {
      TVPNPhase2Proposal* p = Phase2Proposals[row];
      for (int i = 0; i < Phase2Params.Count(); ++i)
        if (Phase2Params[i]->Proposals().IndexOf(p) >= 0) {
          ShowErrorDlg(QStringLiteral("Proposal is used in VPN parameter \"%1\"\r\nCan not delete referenced record!").arg(Phase2Params[i]->Tag));
          return;
        }
      Phase2Proposals.Extract(row);
      if (p->IsNew) delete p;
      else DeletedPh2Prop.Add(p);
      break;
    }
    case 3: {
      TVPNPhase1Param* g = Phase1Params[row];
      // The same check one level up: a gateway stays as long as a tunnel refers to it.
      for (int i = 0; i < Phase2Params.Count(); ++i)
        if (Phase2Params[i]->Phase1Param == g) {
          ShowErrorDlg(QStringLiteral("Parameter is used in Tunnel \"%1\"\r\nCan not delete referenced record!").arg(Phase2Params[i]->Tag));
          return;
        }
      Phase1Params.Extract(row);
      if (g->IsNew) delete g;
      else DeletedPh1Params.Add(g);
      break;
    }
    default: {
      // Nothing in this window refers to a tunnel, so it needs no check for references.
      TVPNPhase2Param* t = Phase2Params.Extract(row);
      if (t->IsNew) delete t;
      else DeletedPh2Params.Add(t);
      break;
    }
  }
  SetIsModified(true);
  UpdateControls();
}

// Moves the current record one place, with delta -1 for up and 1 for down. At the ends it does
// nothing: in a list of three, row 2 cannot go down because 2 + 1 is not below 3.
void TfrmVPN::MoveCurrent(int delta) {
  const int page = GetActiveVPNTabIndex();
  const int row = ActiveVPNGrid()->Row();
  if (!HasEditRights() || row < 0 || row + delta < 0 || row + delta >= ActiveCount()) return;
  auto move = [&](auto& list) { delta < 0 ? list.Up(row) : list.Down(row); };
  if (page == 1) move(Phase1Proposals);
  else if (page == 2) move(Phase2Proposals);
  else if (page == 3) move(Phase1Params);
  else move(Phase2Params);
  // The grid is filled in the new order first, which also renews the rank numbers; then the
  // current row follows the record that was moved, so that repeated clicks carry the same record
  // on.
  UpdateControls();
  ActiveVPNGrid()->SetRow(row + delta);
  UpdateActionsCtrl();  // the commands of the row's new place
  SetIsModified(true);
}

void TfrmVPN::aUpExecute() { MoveCurrent(-1); }
void TfrmVPN::aDownExecute() { MoveCurrent(1); }

// Called from the event loop after a click, so the row is checked against the list again.
void TfrmVPN::ToggleEnabled(int row) {
  if (!HasEditRights() || row < 0 || row >= Phase2Params.Count()) return;
  TVPNPhase2Param* t = Phase2Params[row];
  t->Enabled = !t->Enabled;
  t->IsModified = true;
  SetIsModified(true);
  UpdateControls();
  // Puts the current cell on the toggled row, in the "Tunnel Name" column beside the check box.
  sgPhase2Params->SetRow(row);
  sgPhase2Params->SetCol(2);
}

// Checks the four lists together and, on an error, leads the user to the cell concerned before the
// message appears.
bool TfrmVPN::ValidateData() {
  VPNException e;
  if (ValidateVPNConfig(Phase1Proposals, Phase2Proposals, Phase1Params, Phase2Params, e)) return true;
  if (e.Page >= 1 && e.Page <= 4) {
    // The page has to be switched first, because ActiveVPNGrid returns the grid of the tab now
    // shown. Page numbers start at 1 and tabs at 0. A row or column outside what is shown is
    // ignored, and the message still appears.
    pgMain->setCurrentIndex(e.Page - 1);
    VelmGrid::TVelmStringGrid* g = ActiveVPNGrid();
    if (e.Row >= 0 && e.Row < g->RowCount()) g->SetRow(e.Row);
    if (e.Col >= 0 && e.Col < g->VisibleColumns().Count()) g->SetCol(e.Col);
  }
  ShowErrorDlg(QStringLiteral("Please correct following error:\r\n\"%1\"").arg(e.Message));
  return false;
}

// Sends the changes to the router. Returns true only when each step succeeded; without the right
// or with invalid data nothing is sent.
bool TfrmVPN::Apply() {
  if (!HasEditRights() || !ValidateData()) return false;
  VelmGrid::TdlgProgress progress(this);
  // 11 is the number of steps in the array below: four deletions, two preparations, four writes
  // and the restart. It has to change with the array, or the bar will not end at the full mark.
  progress.StartProgress(11, QStringLiteral("Saving VPN Configuration ..."), false);
  // Deletions go from the user to the used: tunnels before gateways, gateways before proposals.
  // The writes go the other way, so that what a record refers to is sent before the record itself.
  const std::function<bool()> steps[] = {
      [this] { return DeletedPh2Params.Velm_DeleteParams(); },
      [this] { return DeletedPh1Params.Velm_DeleteParams(); },
      [this] { return DeletedPh1Prop.Velm_DeletePhase1Props(); },
      [this] { return DeletedPh2Prop.Velm_DeletePhase2Props(); },
      [this] {
        // Gateways and tunnels are prepared after the deletions and before the first write.
        // BeforeSaving returns nothing, so the step reports success by itself.
        Phase1Params.BeforeSaving();
        return true;
      },
      [this] {
        Phase2Params.BeforeSaving();
        return true;
      },
      [this] { return Phase1Proposals.Velm_SetPhase1Props(); },
      [this] { return Phase2Proposals.Velm_SetPhase2Props(); },
      [this] { return Phase1Params.Velm_SetIKEPeer(); },
      [this] { return Phase2Params.Velm_SetIPSecTunnel(); },
      [] {
        // The library reports a failure of the save and restart by throwing; here it becomes
        // false, like a failure of the other steps.
        try {
          SWR_save_and_restart_VPN();
        } catch (const EVelmError&) {
          return false;
        }
        return true;
      }};
  bool ok = true;
  for (const auto& step : steps) {
    // Stops at the first failure, and steps already done are not undone. The window then stays
    // modified, so the user can apply again.
    if (!(ok = step())) break;
    progress.StepIt();
  }
  progress.StopProgress();
  if (ok) SetIsModified(false);
  return ok;
}

// Gives up the unsaved changes after a confirmation and shows what the router holds.
void TfrmVPN::Cancel() {
  if (!DiscardConfirmed()) return;
  if (!ReadVelmData()) {
    // The changes are given up already: closing asks nothing more.
    SetIsModified(false);
    close();
    return;
  }
  // The grids must be rebuilt right after the read, as their rows still show the records that were
  // thrown away.
  UpdateControls();
  SetIsModified(false);
}

// Asks only when there are unsaved changes; if the user keeps them, the event is ignored and the
// window stays open.
void TfrmVPN::closeEvent(QCloseEvent* e) {
  if (FModified && !DiscardConfirmed()) {
    e->ignore();
    return;
  }
  // Cleared so that a further close event does not ask the same question again.
  FModified = false;
  QWidget::closeEvent(e);
}

// True while the keyboard focus is in an editor inside a grid or in a grid's drop-down list. Focus
// on the grid or its viewport does not count, and without any focus the answer is false.
bool TfrmVPN::GridEditing() const {
  const QWidget* f = QApplication::focusWidget();
  for (const VelmGrid::TVelmStringGrid* g : {sgPhase1, sgPhase2, sgPhase1Params, sgPhase2Params})
    // The in-place list is laid over the grid from the grid's parent.
    if (f && ((f != g && f != g->viewport() && g->isAncestorOf(f)) || f == static_cast<const QWidget*>(g->CellCombo())))
      return true;
  return false;
}

void TfrmVPN::keyPressEvent(QKeyEvent* e) {
  // Keys an open in-place list leaves are not the window's commands.
  if (GridEditing()) {
    QWidget::keyPressEvent(e);
    return;
  }
  // Insert and Delete work here only without modifier keys; pressed on a grid, they are caught
  // earlier by eventFilter.
  if (e->modifiers() == Qt::NoModifier && e->key() == Qt::Key_Delete) {
    aDeleteExecute();
    return;
  }
  if (e->modifiers() == Qt::NoModifier && e->key() == Qt::Key_Insert) {
    aAddExecute();
    return;
  }
  QWidget::keyPressEvent(e);
}

// Watches the grids for Insert and Delete and their viewports for the mouse. The two keys are
// consumed; mouse events are only observed and still reach the grid.
bool TfrmVPN::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    const auto* k = static_cast<QKeyEvent*>(e);
    const bool grid = o == sgPhase1 || o == sgPhase2 || o == sgPhase1Params || o == sgPhase2Params;
    if (grid && k->modifiers() == Qt::NoModifier && (k->key() == Qt::Key_Delete || k->key() == Qt::Key_Insert)) {
      if (k->key() == Qt::Key_Delete) aDeleteExecute();
      else aAddExecute();
      return true;
    }
  }
  if (e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::MouseButtonDblClick) {
    for (VelmGrid::TVelmStringGrid* g : {sgPhase1, sgPhase2, sgPhase1Params, sgPhase2Params}) {
      if (o != g->viewport()) continue;
      const QPoint pos = static_cast<QMouseEvent*>(e)->position().toPoint();
      const VelmGrid::TGridCoord cell = g->MouseCoord(pos.x(), pos.y());
      // A click below the last row or in an empty grid starts nothing.
      if (cell.Y < 0 || cell.Y >= g->RowCount() || g->EmptyRows()) break;
      // After the grid's own handling of the mouse, which may move the current cell.
      if (e->type() == QEvent::MouseButtonDblClick) {
        // Queued, so that aEditExecute finds the double-clicked row as the current one; the
        // commands are refreshed first because the check below relies on aEdit.
        QMetaObject::invokeMethod(this, [this] {
          UpdateActionsCtrl();
          if (aEdit->isEnabled()) aEditExecute();
        }, Qt::QueuedConnection);
      } else if (g == sgPhase2Params && cell.X == 1) {
        // The row is copied into the lambda, since the call runs after this event has been
        // handled. A release anywhere in the "Enable" cell toggles the tunnel, not only one on the
        // painted box.
        QMetaObject::invokeMethod(this, [this, row = cell.Y] { ToggleEnabled(row); }, Qt::QueuedConnection);
      }
      break;
    }
  }
  return QWidget::eventFilter(o, e);
}

// Handles the messages broadcast inside the program; any message of that kind ends here, known or
// not.
bool TfrmVPN::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    const auto msg = static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg;
    if (msg == VELM_ADMIN_DISPATH_RECONNECT) {
      // After a reconnect the lists are read again without asking, so unsaved changes are lost and
      // the window counts as unmodified. If the read fails, the close is queued and runs after
      // this event has been handled.
      const bool read = ReadVelmData();
      UpdateControls();
      SetIsModified(false);
      if (!read) QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    } else if (msg == VELM_ADMIN_RELOGIN) {
      SetPermissions();
      // The in-place lists and the commands follow the new rights.
      UpdateControls();
    }
    return true;
  }
  return QWidget::event(e);
}
