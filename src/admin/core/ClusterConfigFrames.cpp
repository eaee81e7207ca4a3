/*
 * Shows a cluster configuration in widgets and writes the user's edits straight back into it, with
 * no separate apply step. The combined frame hands the two switch records to their panels and the
 * configuration to the node frame, which wraps it in a mediator that the grid asks for rows, texts
 * and colours. The edit mediator also lends the grid one shared address editor and stores what it
 * returns. Changes then travel upward through the OnChanged, OnCheck and OnChange callbacks, while
 * FSilentMode counters mute them during programmatic filling. Edit mode must be set before the
 * configuration, because it decides which mediator is built.
 */
#include "core/ClusterConfigFrames.h"

#include "core/ClusterClasses.h"
#include "core/ClusterStatus.h"
#include "grid/SmallDialogs.h"
#include "grid/StrictVelmControls.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VelmIPAddress.h"
#include "qtvcl/DialogRunner.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

using namespace VelmGrid;

namespace {

// Text colours for cells that need attention: the first on an ordinary row, the second on a
// selected one.
constexpr TColor kClusterRed = 0xFFFF0000;
constexpr TColor kClusterLightRed = 0xFFFFC8C8;

// One grid column; the mediators recognise it by `tag`, so entries can be reordered without
// touching them.
struct ClusterColumn {
  int tag;
  const char* header;
  int width;
};
// In display order.
const ClusterColumn kNodeGridColumns[] = {{ccNum, "Num", 36},           {ccType, "Type", 90},
                                         {ccNode, "Node", 90},         {ccRole, "Role", 70},
                                         {ccVelmPorts, "Velm side Ports", 100}, {ccCoPorts, "CO side Ports", 100},
                                         {ccNodeIP, "Node IP", 110},   {ccRtpIP, "Node RTP IP", 110},
                                         {ccSerial, "Serial Number", 110}, {ccState, "State", 100}};

QString DottedIPv4(std::uint32_t a) {
  return QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 0xFF).arg((a >> 8) & 0xFF).arg(a & 0xFF);
}

bool ParseDottedIPv4(const QString& text, std::uint32_t& out) {
  const QStringList parts = text.trimmed().split(QLatin1Char('.'));
  if (parts.size() != 4) return false;
  std::uint32_t a = 0;
  for (const QString& p : parts) {
    bool ok = false;
    const uint v = p.toUInt(&ok);
    if (!ok || v > 255) return false;
    a = (a << 8) | v;
  }
  out = a;
  return true;
}

// The answer comes from the object's real type, so it holds for a node reached through a base
// pointer; null answers false.
bool IsStatusNode(const TClusterNode* n) { return dynamic_cast<const TClusterNodeStatus*>(n) != nullptr; }

// An address whose set flag is off reads as 0, whatever the field still holds. Any tag other than
// ccNodeIP means the RTP address, so callers check the tag first.
std::uint32_t NodeAddress(const TClusterNode* n, int tag) {
  if (tag == ccNodeIP) return n->MainIPSet ? n->MainIPAddr : 0;
  return n->RTPIPSet ? n->RTP_IPAddr : 0;
}

}  // namespace

// The result has six pairs whatever the input length: missing bytes print as 00 and extra ones are
// dropped. The quint8 cast keeps a byte such as 0x9C from being read as a negative number.
QString MacToText(const QByteArray& mac) {
  QStringList parts;
  for (int i = 0; i < 6; ++i) parts << QStringLiteral("%1").arg(i < mac.size() ? quint8(mac[i]) : 0, 2, 16, QLatin1Char('0')).toUpper();
  return parts.join(QLatin1Char('-'));
}

// The inverse of MacToText, with a result of exactly six bytes. A blank counts as the digit 0 in
// its own place, so "5 " becomes 0x50 and " 5" becomes 0x05; a missing or unreadable pair becomes
// 0.
QByteArray MacFromText(const QString& text) {
  QString t = text;
  t.replace(QLatin1Char(' '), QLatin1Char('0'));
  QByteArray out(6, '\0');
  const QStringList parts = t.split(QLatin1Char('-'));
  for (int i = 0; i < 6 && i < parts.size(); ++i) {
    bool ok = false;
    const uint v = parts[i].left(2).toUInt(&ok, 16);
    out[i] = ok ? char(v) : '\0';
  }
  return out;
}

// ---- the node grid's mediators -----------------------------------------------------------------

int TVelmClusterMediator::GetRootChildrenCount(TVedavoGrid*) { return FCluster ? FCluster->Nodes.Count() : 0; }

// The row carries the bare node pointer, still owned by the node list. FCluster is not tested here
// because without a cluster GetRootChildrenCount reports no rows to ask for.
void TVelmClusterMediator::GetRootChild(TVedavoGrid*, int childIndex, TVedavoGridRowInfo& info) {
  info.Data = FCluster->Nodes.ClusterNodes(childIndex);
}

// Only looks the pointer up in the current list and does not follow it, since the node behind an
// old row may already be destroyed. Null tells the caller to treat the row as empty.
TClusterNode* TVelmClusterMediator::Node(TRowData row) const {
  auto* n = static_cast<TClusterNode*>(row);
  return FCluster && FCluster->Nodes.IndexOf(n) >= 0 ? n : nullptr;
}

// Serves plain and status nodes alike: `st` is null for a plain node, which leaves the status-only
// columns blank. An unknown tag gives an empty value.
QVariant TVelmClusterMediator::GetCellValue(TVedavoGrid*, int colTag, TRowData row, TGetCellValuePurpose) {
  // A status read makes the nodes anew: a row the grid has not recounted yet shows nothing.
  TClusterNode* n = Node(row);
  if (!n) return QVariant();
  const auto* st = dynamic_cast<const TClusterNodeStatus*>(n);
  switch (colTag) {
    case ccNum: return n->Num();
    case ccType: return n->NodeName();
    case ccNode: return st ? n->NodeName() : QString();
    case ccRole: return ClusterNodeRoleName(n->RoleID);
    case ccVelmPorts: return GetClusterPortName(FCluster->ClusterType, n->PortID_Velm);
    case ccCoPorts: return st ? GetClusterPortName(FCluster->ClusterType, st->PortID_CO) : QString();
    case ccNodeIP:
    case ccRtpIP: {
      const std::uint32_t a = NodeAddress(n, colTag);
      if (a == 0 || a == 0xFFFFFFFFu) return st ? QStringLiteral("Unknown") : QStringLiteral("<please, specify>");
      return DottedIPv4(a);
    }
    case ccSerial: return n->IsNew() ? QStringLiteral("<new>") : QString::fromLatin1(n->SN);
    case ccState: {
      if (!st) return QString();
      QString s = ClusterNodeStateName(st->State);
      // The percentage is added only in this state: at 40 the cell ends in " 40%".
      if (st->State == IPC_SC::NS_REGISTERED) s += QStringLiteral(" %1%").arg(st->PercentComplete);
      return s;
    }
    default: return QVariant();
  }
}

// On a status node the state decides, so all cells of its row turn red together. On a
// configuration node only an address cell that is still 0 turns red.
void TVelmClusterMediator::SetDataCellDrawAttributes(TVedavoGrid*, int colTag, TRowData row, TVedavoGridCellDrawState state,
                                                     TFont& font, TBrush& brush, TCellDrawAttributes& attr) {
  TClusterNode* n = Node(row);
  if (!n) return;
  const bool selected = (state & pvsSelected) != 0;
  bool red = false;
  if (const auto* st = dynamic_cast<const TClusterNodeStatus*>(n))
    red = st->State != IPC_SC::NS_OPERATIONAL && st->State != IPC_SC::NS_STANDALONE;
  else
    red = (colTag == ccNodeIP || colTag == ccRtpIP) && NodeAddress(n, colTag) == 0;
  if (red) font.Color = selected ? kClusterLightRed : kClusterRed;
  // Cells that cannot be edited get the button-face background, so the editable addresses stand
  // out. A selected cell keeps the grid's own background.
  const bool hasEditor = IsEditing() && !IsStatusNode(n) && (colTag == ccNodeIP || colTag == ccRtpIP);
  if (!hasEditor && !selected) brush.Color = clBtnFace;
  if (colTag == ccNum) attr.Alignment = TAlignment::taCenter;
}

// Returns whether anything changed, so that leaving the editor with the same address raises no
// change notice. Storing 0 clears the set flag, which makes the address count as unspecified
// again.
bool TVelmClusterEditMediator::StoreAddress(TClusterNode* n, int colTag, std::uint32_t ip) {
  if (NodeAddress(n, colTag) == ip) return false;
  if (colTag == ccNodeIP) {
    n->MainIPAddr = ip;
    n->MainIPSet = ip != 0;
  } else {
    n->RTP_IPAddr = ip;
    n->RTPIPSet = ip != 0;
  }
  return true;
}

void TVelmClusterEditMediator::SetCellValue(TVedavoGrid*, int colTag, TRowData row, const QVariant& value) {
  if (colTag != ccNodeIP && colTag != ccRtpIP) return;
  // Text set from outside the editor (UI tests): a dotted address, else nothing is stored.
  std::uint32_t ip = 0;
  if (!ParseDottedIPv4(value.toString(), ip)) return;
  if (StoreAddress(static_cast<TClusterNode*>(row), colTag, ip)) DoOnDataChange();
}

// Starts from etNone, so the other columns and all status nodes stay read-only. etCustom makes the
// grid ask SetCellEditControl for the widget.
void TVelmClusterEditMediator::SetCellEditType(TVedavoGrid*, int colTag, TRowData row, TEditType& editType) {
  editType = TEditType::etNone;
  if (IsStatusNode(static_cast<TClusterNode*>(row))) return;
  if (colTag == ccNodeIP) editType = TEditType::etCustom;
  // The RTP column only where it is shown (the two-system edition hides it).
  if (colTag == ccRtpIP) editType = TEditType::etCustom;
}

// Both address columns and all rows share the frame's single editor. GetCustomEditorCellValue
// loads it for a cell and SetCustomEditorCellValue takes the result back, so it keeps no node of
// its own.
void TVelmClusterEditMediator::SetCellEditControl(TVedavoGrid*, int colTag, TRowData, TEditType, QWidget*& editControl) {
  if (colTag == ccNodeIP || colTag == ccRtpIP) editControl = FFrame->ipedIPEditor;
}

// An unset address is loaded as 0, because NodeAddress honours the set flag.
void TVelmClusterEditMediator::GetCustomEditorCellValue(TVedavoGrid*, QWidget* editor, int colTag, TRowData row,
                                                        QWidget*&) {
  auto* ip = qobject_cast<TCustomVelmIPAddress*>(editor);
  if (!ip || (colTag != ccNodeIP && colTag != ccRtpIP)) return;
  ip->SetIPv4(NodeAddress(static_cast<TClusterNode*>(row), colTag));
}

// Raises the change notice only when StoreAddress reports a different address.
void TVelmClusterEditMediator::SetCustomEditorCellValue(TVedavoGrid*, QWidget* editor, int colTag, TRowData row) {
  auto* ip = qobject_cast<TCustomVelmIPAddress*>(editor);
  if (!ip || (colTag != ccNodeIP && colTag != ccRtpIP)) return;
  if (StoreAddress(static_cast<TClusterNode*>(row), colTag, ip->IPv4())) DoOnDataChange();
}

void TVelmClusterEditMediator::DoOnDataChange() {
  if (FFrame->OnChanged) FFrame->OnChanged();
}

// ---- the node grid -----------------------------------------------------------------------------

TframeClusterConfig::TframeClusterConfig(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frameClusterConfig"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);

  // The shortcuts work only while the focus is inside this frame, so two frames in one window do
  // not compete for the same keys. addAction on the frame is what gives the shortcut that scope.
  auto action = [this](const QString& text, const char* name, QKeySequence key, void (TframeClusterConfig::*slot)()) {
    auto* a = new QAction(text, this);
    a->setObjectName(QLatin1String(name));
    a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(a, &QAction::triggered, this, slot);
    addAction(a);
    return a;
  };
  acAddMember = action(QStringLiteral("Add component"), "acAddMember", QKeySequence(Qt::Key_Insert),
                       &TframeClusterConfig::acAddMemberExecute);
  acAddRedundant = action(QStringLiteral("Add redundant"), "acAddRedundant", QKeySequence(Qt::CTRL | Qt::Key_Insert),
                          &TframeClusterConfig::acAddRedundantExecute);
  acDeleteNode = action(QStringLiteral("Remove"), "acDeleteNode", QKeySequence(Qt::CTRL | Qt::Key_Delete),
                        &TframeClusterConfig::acDeleteNodeExecute);

  tbTools = new QWidget(this);
  tbTools->setObjectName(QStringLiteral("tbTools"));
  auto* bar = new QHBoxLayout(tbTools);
  bar->setContentsMargins(0, 0, 0, 0);
  tbAddNode = new QToolButton(tbTools);
  tbAddNode->setObjectName(QStringLiteral("tbAddNode"));
  tbAddNode->setText(QStringLiteral("Add node"));
  auto* addMenu = new QMenu(tbAddNode);
  addMenu->addAction(acAddMember);
  addMenu->addAction(acAddRedundant);
  tbAddNode->setMenu(addMenu);
  // Pressing the button itself runs tbAddNodeClick, which picks the role; the arrow beside it
  // opens the menu with both choices.
  tbAddNode->setPopupMode(QToolButton::MenuButtonPopup);
  connect(tbAddNode, &QToolButton::clicked, this, &TframeClusterConfig::tbAddNodeClick);
  ToolButton2 = new QToolButton(tbTools);
  ToolButton2->setObjectName(QStringLiteral("ToolButton2"));
  // The default action supplies the button's text and enabled state, so EnDisableControls needs to
  // handle the action only.
  ToolButton2->setDefaultAction(acDeleteNode);
  btnCluster = new QToolButton(tbTools);
  btnCluster->setObjectName(QStringLiteral("btnCluster"));
  btnCluster->setText(QStringLiteral("Cluster"));
  btnNode = new QToolButton(tbTools);
  btnNode->setObjectName(QStringLiteral("btnNode"));
  btnNode->setText(QStringLiteral("Node"));
  for (QToolButton* b : {tbAddNode, ToolButton2, btnCluster, btnNode}) bar->addWidget(b);
  bar->addStretch(1);
  v->addWidget(tbTools);

  pvgCluster = new TVedavoGrid(this);
  pvgCluster->setObjectName(QStringLiteral("pvgCluster"));
  pvgCluster->SetColumnsCount(int(std::size(kNodeGridColumns)));
  // Tags must stay unique while they are given: first out of the way, then the real ones.
  for (int i = 0; i < int(std::size(kNodeGridColumns)); ++i) pvgCluster->Columns()->AllItems(i)->SetTag(100 + i);
  for (int i = 0; i < int(std::size(kNodeGridColumns)); ++i) {
    const ClusterColumn& c = kNodeGridColumns[i];
    auto* col = pvgCluster->Columns()->AllItems(i);
    col->SetTag(c.tag);
    col->SetHeaderCaption(QLatin1String(c.header));
    col->SetWidth(c.width);
  }
  pvgCluster->SetSelectionType(TSelectionType::stOneCell);
  // With this policy the grid's context menu is made of the actions added to it on the next line;
  // HideToolBar empties it by removing them.
  pvgCluster->setContextMenuPolicy(Qt::ActionsContextMenu);
  for (QAction* a : {acAddMember, acAddRedundant, acDeleteNode}) pvgCluster->addAction(a);
  // Whether a node can be removed depends on the current row, so the actions are refreshed before
  // the listener is told.
  pvgCluster->OnCurrentCellChanged = [this](TVedavoGrid*) {
    EnDisableControls();
    if (OnCurrentNodeChanged) OnCurrentNodeChanged();
  };
  v->addWidget(pvgCluster, 1);

  // Being a child of the viewport, the editor is positioned in the same coordinates as the cells.
  // It stays hidden until a cell is edited.
  ipedIPEditor = new TCustomVelmIPAddress(pvgCluster->viewport());
  ipedIPEditor->setObjectName(QStringLiteral("ipedIPEditor"));
  ipedIPEditor->hide();
  // Enter ends the edit through StopEditing and Escape drops it through CancelEdit. Both return
  // the focus to the grid so that its keys and the frame's shortcuts keep working.
  connect(ipedIPEditor, &TCustomVelmIPAddress::KeyForParent, this, [this](int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      StopEditing();
      pvgCluster->setFocus();
    } else if (key == Qt::Key_Escape) {
      pvgCluster->CancelEdit();
      pvgCluster->setFocus();
    }
  });
  // No configuration is set yet, so this starts with all actions disabled.
  EnDisableControls();
}

// The grid is a child widget and is destroyed by the QWidget base, after the members. Without the
// detach it would outlive FMediator and hold a dangling pointer.
TframeClusterConfig::~TframeClusterConfig() { pvgCluster->SetMediator(nullptr); }

// The mediator holds the configuration pointer, so null means that none has been set.
TClusterConfig* TframeClusterConfig::ClusterConfig() const { return FMediator ? FMediator->Cluster() : nullptr; }

// The grid must let go of the old mediator before it is destroyed. FIsEditMode is read here to
// choose the mediator, so changing the mode afterwards does not swap it. Null leaves the grid
// without rows and the actions disabled.
void TframeClusterConfig::SetClusterConfig(TClusterConfig* config) {
  pvgCluster->SetMediator(nullptr);
  FMediator.reset();
  if (config) {
    if (FIsEditMode)
      FMediator = std::make_unique<TVelmClusterEditMediator>(this, config);
    else
      FMediator = std::make_unique<TVelmClusterMediator>(this, config);
    pvgCluster->SetOptionOn(pvgEditing, FIsEditMode);
    pvgCluster->SetMediator(FMediator.get());
  }
  FModified = false;
  UpdateNumberOfNodes();
}

// A tag without a column is ignored, here and in SetColumnCaption.
void TframeClusterConfig::SetColumnVisible(int tag, bool on) {
  if (TVedavoGridColumn* c = pvgCluster->Columns()->FindByTag(tag)) c->SetVisible(on);
}

void TframeClusterConfig::SetColumnCaption(int tag, const QString& caption) {
  if (TVedavoGridColumn* c = pvgCluster->Columns()->FindByTag(tag)) c->SetHeaderCaption(caption);
}

// Setting the flag notifies the listener on each call, even if it was already set; clearing it is
// silent.
void TframeClusterConfig::SetModified(bool on) {
  FModified = on;
  if (!on) return;
  EnDisableControls();
  if (OnChanged) OnChanged();
}

// Must follow any change of the node list: the grid recounts its rows, repaints, and the actions
// are then judged against the new list. It raises no change notice.
void TframeClusterConfig::UpdateNumberOfNodes() {
  pvgCluster->UpdateRowCount();
  pvgCluster->update();
  EnDisableControls();
}

void TframeClusterConfig::EnDisableControls() {
  TClusterConfig* c = ClusterConfig();
  const bool edit = c && FIsEditMode;
  acAddMember->setEnabled(edit && c->CanAddMember());
  acAddRedundant->setEnabled(edit && !c->HasStandby());
  tbAddNode->setEnabled(acAddMember->isEnabled() || acAddRedundant->isEnabled());
  // Row 0, the first node, can never be removed, and a negative row for no selection fails the
  // same test.
  acDeleteNode->setEnabled(edit && pvgCluster->DataRow() > 0);
}

// Called before nodes are added or removed, so that an open editor does not stay on a row that is
// about to shift or vanish.
void TframeClusterConfig::StopEditing() {
  if (pvgCluster->EditorMode()) pvgCluster->SetEditorMode(false);
}

// Hiding the buttons alone would leave the actions reachable by key and context menu, so both of
// those are taken away too.
void TframeClusterConfig::HideToolBar() {
  tbTools->hide();
  for (QAction* a : {acAddMember, acAddRedundant, acDeleteNode}) {
    a->setShortcut(QKeySequence());
    pvgCluster->removeAction(a);
  }
}

// Null from the configuration means the role was refused, and then nothing is marked as modified.
// The rows must be recounted before GoToDataCell, because the grid does not know the new node
// until then. The cursor lands on its address, the next thing to fill in.
void TframeClusterConfig::AddNode(int role) {
  TClusterConfig* c = ClusterConfig();
  if (!c || !FIsEditMode) return;
  StopEditing();
  TClusterNode* n = c->AddNode(role, true);
  if (!n) return;
  UpdateNumberOfNodes();
  pvgCluster->GoToDataCell(ccNodeIP, n, false);
  SetModified(true);
}

// Prefers an active node and falls back to the standby once no more members fit. With neither
// possible it does nothing.
void TframeClusterConfig::tbAddNodeClick() {
  TClusterConfig* c = ClusterConfig();
  if (!c) return;
  if (c->CanAddMember())
    AddNode(ACTIVE_NODE_ROLE);
  else if (!c->HasStandby())
    AddNode(STANDBY_NODE_ROLE);
}

// The enabled state already carries the CanAddMember test, so the check also covers a direct call
// of the slot.
void TframeClusterConfig::acAddMemberExecute() {
  if (acAddMember->isEnabled()) AddNode(ACTIVE_NODE_ROLE);
}

void TframeClusterConfig::acAddRedundantExecute() {
  if (acAddRedundant->isEnabled()) AddNode(STANDBY_NODE_ROLE);
}

// The row number doubles as the index in the node list, since rows are listed in that order. With
// three nodes rows 1 and 2 can go; row 0 is refused, and so is a row beyond the end.
void TframeClusterConfig::acDeleteNodeExecute() {
  TClusterConfig* c = ClusterConfig();
  const int row = pvgCluster->DataRow();
  if (!c || !FIsEditMode || row <= 0 || row >= c->Nodes.Count()) return;
  StopEditing();
  c->DeleteNode(row);
  UpdateNumberOfNodes();
  SetModified(true);
}

// Runs after the base constructor, which has already built the columns and buttons adjusted here
// and whose object name is replaced.
TframeClusterConfig2::TframeClusterConfig2(QWidget* parent) : TframeClusterConfig(parent) {
  setObjectName(QStringLiteral("frameClusterConfig2"));
  SetColumnVisible(ccRtpIP, false);
  tbAddNode->hide();
  ToolButton2->hide();
  btnCluster->setText(QStringLiteral("Configuration"));
}

// ---- one switch --------------------------------------------------------------------------------

TframeQRBConfiguration::TframeQRBConfiguration(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frameQRBConfiguration"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  // The check box sits outside the properties panel, because that panel is disabled while the
  // switch is off and the box must stay usable to turn it on again.
  pnlQRBTitle = new QWidget(this);
  pnlQRBTitle->setObjectName(QStringLiteral("pnlQRBTitle"));
  auto* t = new QHBoxLayout(pnlQRBTitle);
  t->setContentsMargins(0, 0, 0, 0);
  chbEnabled = new QCheckBox(QStringLiteral("QRB-7 switch 1"), pnlQRBTitle);
  chbEnabled->setObjectName(QStringLiteral("chbEnabled"));
  t->addWidget(chbEnabled);
  v->addWidget(pnlQRBTitle);
  pnlQRBProperties = new QWidget(this);
  pnlQRBProperties->setObjectName(QStringLiteral("pnlQRBProperties"));
  auto* f = new QFormLayout(pnlQRBProperties);
  edIP = new TCustomVelmIPAddress(pnlQRBProperties);
  edIP->setObjectName(QStringLiteral("edIP"));
  edMAC = new VelmGrid::TVelmMaskEdit(pnlQRBProperties);
  edMAC->setObjectName(QStringLiteral("edMAC"));
  // Six pairs of hexadecimal digits; typed letters become capitals.
  edMAC->setInputMask(QStringLiteral(">HH-HH-HH-HH-HH-HH;_"));
  f->addRow(QStringLiteral("IP Address"), edIP);
  f->addRow(QStringLiteral("MAC Address"), edMAC);
  v->addWidget(pnlQRBProperties);
  // `clicked` fires for the user only, not for setChecked. The text signal of the MAC field also
  // fires when code sets it, which is why the handlers test FSilentMode.
  connect(chbEnabled, &QCheckBox::clicked, this, &TframeQRBConfiguration::chbEnabledClick);
  connect(edIP, &TCustomVelmIPAddress::Change, this, &TframeQRBConfiguration::edIPChange);
  connect(edMAC, &QLineEdit::textChanged, this, &TframeQRBConfiguration::edMACChange);
  EnDisableControls();
}

void TframeQRBConfiguration::SetTitle(const QString& title) { chbEnabled->setText(title); }

bool TframeQRBConfiguration::Checked() const { return chbEnabled->isChecked(); }

// The panel edits the record in place through this pointer, so the record must outlive it or be
// replaced first. Null empties the fields and makes the handlers return early.
void TframeQRBConfiguration::SetQRBConfig(TQRB* qrb) {
  FQRB = qrb;
  FillControls();
  EnDisableControls();
}

// FSilentMode is a counter, so nested fills stay silent until the outermost one ends. A switch
// that is off shows a blank address and the default MAC; filling does not write these to the
// record.
void TframeQRBConfiguration::FillControls() {
  ++FSilentMode;
  const bool on = FQRB && FQRB->Enabled();
  chbEnabled->setChecked(on);
  if (on) {
    edIP->SetIPv4(FQRB->IPAddress);
    edMAC->setText(MacToText(FQRB->MACAddress));
  } else {
    edIP->SetText(QString());
    edMAC->setText(QString::fromLatin1(QRB_DEFAULT_MAC));
  }
  --FSilentMode;
}

void TframeQRBConfiguration::EnDisableControls() { pnlQRBProperties->setEnabled(chbEnabled->isChecked()); }

// Enabling sets the record's IPSet flag. OnCheck comes before OnChange, so the owner has adjusted
// the second switch before the general notice goes out.
void TframeQRBConfiguration::chbEnabledClick() {
  if (FSilentMode > 0 || !FQRB) return;
  FQRB->SetEnabled(chbEnabled->isChecked());
  EnDisableControls();
  if (OnCheck) OnCheck(this);
  if (OnChange) OnChange(this);
}

void TframeQRBConfiguration::edIPChange() {
  if (FSilentMode > 0 || !FQRB) return;
  FQRB->IPAddress = edIP->IPv4();
  if (OnChange) OnChange(this);
}

void TframeQRBConfiguration::edMACChange() {
  // displayText keeps the mask's blanks in place, whereas text() drops them: "5_" must read as 50,
  // but with the blank gone it would read as 05.
  if (FSilentMode > 0 || !FQRB) return;
  // Blanks of the mask read as "0".
  FQRB->MACAddress = MacFromText(edMAC->displayText().replace(QLatin1Char('_'), QLatin1Char(' ')));
  if (OnChange) OnChange(this);
}

// ---- nodes and switches ------------------------------------------------------------------------

TframeClusterQRBConfiguration::TframeClusterQRBConfiguration(QWidget* parent) : TframeClusterQRBConfiguration(parent, false) {}

// `twin` selects the reduced node frame and the object name here, and later the wording in
// EditClusterMainIP. The public constructor passes false.
TframeClusterQRBConfiguration::TframeClusterQRBConfiguration(QWidget* parent, bool twin) : QWidget(parent), FTwin(twin) {
  setObjectName(twin ? QStringLiteral("frameClusterQRBConfiguration2") : QStringLiteral("frameClusterQRBConfiguration"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  frameClusterNodes = twin ? new TframeClusterConfig2(this) : new TframeClusterConfig(this);
  frameClusterNodes->setObjectName(QStringLiteral("frameClusterNodes"));
  v->addWidget(frameClusterNodes, 1);
  pnlQRB = new QWidget(this);
  pnlQRB->setObjectName(QStringLiteral("pnlQRB"));
  auto* h = new QHBoxLayout(pnlQRB);
  h->setContentsMargins(0, 0, 0, 0);
  QRB1 = new TframeQRBConfiguration(pnlQRB);
  QRB1->setObjectName(QStringLiteral("QRB1"));
  QRB2 = new TframeQRBConfiguration(pnlQRB);
  QRB2->setObjectName(QStringLiteral("QRB2"));
  QRB2->SetTitle(QStringLiteral("QRB-7 switch 2"));
  h->addWidget(QRB1);
  h->addWidget(QRB2);
  v->addWidget(pnlQRB);
  // Node, CO side ports and State are blank for a configuration node, and Serial Number shows
  // "<new>" for a new one.
  for (int tag : {int(ccNode), int(ccCoPorts), int(ccSerial), int(ccState)}) frameClusterNodes->SetColumnVisible(tag, false);
  frameClusterNodes->OnChanged = [this] { OnNodesChanged(); };
  for (TframeQRBConfiguration* q : {QRB1, QRB2}) {
    q->OnChange = [this](TframeQRBConfiguration*) { OnQRBChanged(); };
    q->OnCheck = [this](TframeQRBConfiguration* s) { OnQRBChecked(s); };
  }
  EnDisableControls();
}

void TframeClusterQRBConfiguration::SetClusterConfig(TClusterEditConfig* config) {
  FCluster = config;
  FillControls();
}

// The switch panels are filled first because CanShowQRB2 reads the first check box. Edit mode goes
// before the configuration so that the editing mediator is built. The counter keeps filling from
// being taken for a user change.
void TframeClusterQRBConfiguration::FillControls() {
  ++FSilentMode;
  QRB1->SetQRBConfig(FCluster ? &FCluster->QRBCollection[0] : nullptr);
  QRB2->SetQRBConfig(FCluster ? &FCluster->QRBCollection[1] : nullptr);
  frameClusterNodes->SetIsEditMode(true);
  frameClusterNodes->SetClusterConfig(FCluster);
  EnDisableControls();
  --FSilentMode;
}

bool TframeClusterQRBConfiguration::CanShowQRB1() const { return FCluster && FCluster->Nodes.Count() > 1; }

// More than 2 active members is the same limit that makes a 4-node cluster. A master with a
// standby gets one switch; three active members get the second, once the first is checked.
bool TframeClusterQRBConfiguration::CanShowQRB2() const {
  return FCluster && QRB1->Checked() && FCluster->NumberOfActiveMembers() > 2;
}

// A hidden check box keeps its mark, so visibility is tested again. With both checked, three
// active members give 2; after one is removed, two remain and the count is 1.
int TframeClusterQRBConfiguration::CheckedQRBCount() const {
  int n = 0;
  if (CanShowQRB1() && QRB1->Checked()) ++n;
  if (CanShowQRB1() && CanShowQRB2() && QRB2->Checked()) ++n;
  return n;
}

// The whole panel goes when the first switch cannot be shown, which leaves its room to the grid.
void TframeClusterQRBConfiguration::EnDisableControls() {
  QRB1->setVisible(CanShowQRB1());
  QRB2->setVisible(CanShowQRB2());
  pnlQRB->setVisible(CanShowQRB1());
}

// For node changes made outside the grid: it refreshes the display without raising OnChange or
// setting FRebootRequired.
void TframeClusterQRBConfiguration::UpdateNumberOfNodes() {
  EnDisableControls();
  frameClusterNodes->UpdateNumberOfNodes();
}

void TframeClusterQRBConfiguration::StopGridEditing() { frameClusterNodes->StopEditing(); }

// Controls are refreshed after the listener has run, so node changes it makes itself are reflected
// in the switches shown.
void TframeClusterQRBConfiguration::OnNodesChanged() {
  if (FSilentMode > 0) return;
  FRebootRequired = true;
  if (OnChange) OnChange();
  EnDisableControls();
}

void TframeClusterQRBConfiguration::OnQRBChanged() {
  if (FSilentMode > 0) return;
  FRebootRequired = true;
  if (OnChange) OnChange();
}

// Only the first switch affects the other's visibility. A click on either box also arrives through
// OnQRBChanged, so OnChange runs twice and listeners must tolerate that.
void TframeClusterQRBConfiguration::OnQRBChecked(TframeQRBConfiguration* sender) {
  if (FSilentMode > 0) return;
  FRebootRequired = true;
  if (sender == QRB1) QRB2->setVisible(CanShowQRB2());
  if (OnChange) OnChange();
}

// True means the dialog was accepted, even with the same address; false means it was cancelled or
// there is no configuration. OnChange is not raised, so the caller acts on the result.
bool TframeClusterQRBConfiguration::EditClusterMainIP() {
  if (!FCluster) return false;
  TdlgInputIP dlg(this);
  dlg.setObjectName(QStringLiteral("dlgInputIP"));
  // The twin frame always names the main IP plainly; the cluster frame on the two-system edition
  // names the Redundancy System.
  bool raven = false;
  if (!FTwin) {
    // The answer affects only the wording, so a library error falls back to the cluster texts
    // instead of blocking the edit.
    try {
      raven = is_VelmRaven();
    } catch (const EVelmDllException&) {
      raven = false;
    }
  }
  dlg.SetPromptText(FTwin || raven ? QStringLiteral("Main IP address") : QStringLiteral("Cluster Main IP address"));
  dlg.SetCaption(FTwin    ? QStringLiteral("Main IP configuration")
                 : raven ? QStringLiteral("Redundancy System Main IP configuration")
                         : QStringLiteral("Cluster Main IP configuration"));
  dlg.SetIPAddress(FCluster->ClusterMainIP());
  if (qtvcl::DialogRunner::ExecModal(&dlg) != QDialog::Accepted) return false;
  FCluster->SetClusterMainIP(dlg.IPAddress());
  FRebootRequired = true;
  return true;
}
