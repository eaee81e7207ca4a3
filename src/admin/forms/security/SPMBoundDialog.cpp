/*
 * Edits one connection of the security policy: its two entities, service, address and port mapping
 * and action. InternalReadNodeRec fills the fields from the node's TBoundData; after that, changes
 * to the connected fields run UpdateCommands, which derives the label styles, the visible
 * sections, the OK button and two flags that Validate turns into errors. InternalWriteNodeRec
 * stores the result. Entities and service are held as path texts and looked up anew by FieldNode
 * at each use, so the dialog keeps no pointers to their nodes.
 */
#include "forms/security/SPMBoundDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/VelmAdminStr.h"
#include "grid/DisplayControls.h"
#include "grid/IPAddressEditors.h"
#include "forms/security/SPMGarden.h"
#include "forms/security/SPMProtocols.h"
#include "forms/security/SecurityPolicyManager.h"

namespace SPM {

namespace {

// setLayout makes the divider the parent of the widgets in content, so hiding the divider takes
// its whole section off the screen.
TVelmDivider* spmbnd_section(QWidget* parent, const char* name, const QString& caption, QLayout* content) {
  auto* d = new TVelmDivider(parent);
  d->setObjectName(QLatin1String(name));
  d->SetCaption(caption);
  content->setContentsMargins(12, 22, 6, 2);
  d->setLayout(content);
  return d;
}

// Italic marks the label of an invalid field; LabelValid reads the same mark back.
void spmbnd_italic(QLabel* l, bool italic) {
  QFont f = l->font();
  f.setItalic(italic);
  l->setFont(f);
}

// An integer of the whole text, or false.
bool spmbnd_port(const QString& text, int& value) {
  bool ok = false;
  // A text that is no number sets value to 0, so callers must look at the result before using it:
  // " 80 " gives 80, while "80a" and an empty text fail.
  value = text.trimmed().toInt(&ok);
  return ok;
}

}  // namespace

// Tells validity from the font that UpdateCommands gave the label, so it is only as current as the
// last run of that method.
bool TdlgSPMBound::LabelValid(const QLabel* label) { return !label->font().italic(); }

TdlgSPMBound::TdlgSPMBound(QWidget* parent) : TSPMDialog(parent) {
  setObjectName(QStringLiteral("dlgSPMBound"));
  chkEnabled = new QCheckBox(QStringLiteral("Enabled"), this);
  chkEnabled->setObjectName(QStringLiteral("chkEnabled"));
  FClient->addWidget(chkEnabled);

  // Builds one row of label, path field, select button and open button, and returns the widgets
  // through the reference parameters. It is used for the source, the destination and the service.
  auto endRow = [this](const char* section, const QString& caption, QLabel*& label, const QString& text, QLineEdit*& edit,
                       const char* editName, QPushButton*& select, QPushButton*& open) {
    auto* g = new QHBoxLayout;
    label = new QLabel(text, this);
    edit = new QLineEdit(this);
    edit->setObjectName(QLatin1String(editName));
    select = new QPushButton(QStringLiteral("..."), this);
    select->setFixedWidth(26);
    open = new QPushButton(QStringLiteral(">"), this);
    open->setFixedWidth(26);
    label->setMinimumWidth(50);
    g->addWidget(label);
    g->addWidget(edit, 1);
    g->addWidget(select);
    g->addWidget(open);
    TVelmDivider* d = spmbnd_section(this, section, caption, g);
    FClient->addWidget(d);
    // textChanged also fires for setText, so a path filled in by TrySelect or TryOpen is checked
    // like a typed one.
    connect(edit, &QLineEdit::textChanged, this, [this] { UpdateCommands(); });
    return d;
  };
  VelmDivider_Source = endRow("VelmDivider_Source", QStringLiteral("Source"), lbSourceEntity, QStringLiteral("Entity"),
                              edSourceEntity, "edSourceEntity", btnSelectSourceEntity, btnOpenSourceEntity);
  VelmDivider_Destination =
      endRow("VelmDivider_Destination", QStringLiteral("Destination"), lbDestinationEntity, QStringLiteral("Entity"),
             edDestinationEntity, "edDestinationEntity", btnSelectDestinationEntity, btnOpenDestinationEntity);
  VelmDivider_Service = endRow("VelmDivider_Service", QStringLiteral("Service"), lbService, QStringLiteral("Service"),
                               edService, "edService", btnSelectService, btnOpenService);
  btnSelectSourceEntity->setObjectName(QStringLiteral("btnSelectSourceEntity"));
  btnOpenSourceEntity->setObjectName(QStringLiteral("btnOpenSourceEntity"));
  btnSelectDestinationEntity->setObjectName(QStringLiteral("btnSelectDestinationEntity"));
  btnOpenDestinationEntity->setObjectName(QStringLiteral("btnOpenDestinationEntity"));
  btnSelectService->setObjectName(QStringLiteral("btnSelectService"));
  btnOpenService->setObjectName(QStringLiteral("btnOpenService"));

  auto* mapping = new QVBoxLayout;
  mapping->setSpacing(2);
  Panel_Masquerade = new QWidget(this);
  (new QHBoxLayout(Panel_Masquerade))->setContentsMargins(0, 0, 0, 0);
  chkMasquerade = new QCheckBox(QStringLiteral("Masquerade"), Panel_Masquerade);
  chkMasquerade->setObjectName(QStringLiteral("chkMasquerade"));
  Panel_Masquerade->layout()->addWidget(chkMasquerade);
  Panel_Adresses = new QWidget(this);
  auto* addr = new QGridLayout(Panel_Adresses);
  addr->setContentsMargins(0, 0, 0, 0);
  LowIPLabel = new QLabel(QStringLiteral("Low IP Address"), Panel_Adresses);
  edLowIP = new VelmGrid::TIPAddressEdit(Panel_Adresses);
  edLowIP->setObjectName(QStringLiteral("edLowIP"));
  HighIPLabel = new QLabel(QStringLiteral("High IP Address"), Panel_Adresses);
  edHighIP = new VelmGrid::TIPAddressEdit(Panel_Adresses);
  edHighIP->setObjectName(QStringLiteral("edHighIP"));
  btnSelectIPAddress = new QPushButton(QStringLiteral("..."), Panel_Adresses);
  btnSelectIPAddress->setObjectName(QStringLiteral("btnSelectIPAddress"));
  btnSelectIPAddress->setFixedWidth(26);
  // Hidden to match the two-address state the dialog starts in. SetSingleAddressVisible returns
  // early when the state does not change, so label, high address and button have to agree from the
  // beginning.
  btnSelectIPAddress->hide();
  addr->addWidget(LowIPLabel, 0, 0);
  addr->addWidget(edLowIP, 0, 1);
  addr->addWidget(btnSelectIPAddress, 0, 2);
  addr->addWidget(HighIPLabel, 1, 0);
  addr->addWidget(edHighIP, 1, 1);
  Panel_UsePorts = new QWidget(this);
  (new QHBoxLayout(Panel_UsePorts))->setContentsMargins(0, 0, 0, 0);
  chkUsePorts = new QCheckBox(QStringLiteral("Ports"), Panel_UsePorts);
  chkUsePorts->setObjectName(QStringLiteral("chkUsePorts"));
  Panel_UsePorts->layout()->addWidget(chkUsePorts);
  Panel_Ports = new QWidget(this);
  auto* ports = new QGridLayout(Panel_Ports);
  ports->setContentsMargins(0, 0, 0, 0);
  LowPortLabel = new QLabel(QStringLiteral("Low Port"), Panel_Ports);
  edLowPort = new QLineEdit(QStringLiteral("1"), Panel_Ports);
  edLowPort->setObjectName(QStringLiteral("edLowPort"));
  HighPortLabel = new QLabel(QStringLiteral("High Port"), Panel_Ports);
  edHighPort = new QLineEdit(QStringLiteral("65535"), Panel_Ports);
  edHighPort->setObjectName(QStringLiteral("edHighPort"));
  ports->addWidget(LowPortLabel, 0, 0);
  ports->addWidget(edLowPort, 0, 1);
  ports->addWidget(HighPortLabel, 1, 0);
  ports->addWidget(edHighPort, 1, 1);
  for (QWidget* w : {Panel_Masquerade, Panel_Adresses, Panel_UsePorts, Panel_Ports}) mapping->addWidget(w);
  VelmDivider_Mapping = spmbnd_section(this, "VelmDivider_Mapping", QStringLiteral("Mapping"), mapping);
  FClient->addWidget(VelmDivider_Mapping);
  for (QWidget* e : std::initializer_list<QWidget*>{edLowIP, edHighIP}) e->setMinimumWidth(150);
  // Start values only; InternalReadNodeRec overwrites them with the stored addresses.
  edLowIP->SetText(QStringLiteral("192.168.0.1"));
  edHighIP->SetText(QStringLiteral("192.168.0.255"));

  auto* lan = new QHBoxLayout;
  lan->addWidget(new QLabel(QStringLiteral("LAN Address"), this));
  edLANAddress = new VelmGrid::TIPAddressEdit(this);
  edLANAddress->setObjectName(QStringLiteral("edLANAddress"));
  edLANAddress->SetText(QStringLiteral("192.168.0.1"));
  edLANAddress->setEnabled(false);
  edLANAddress->setMinimumWidth(150);
  lan->addStretch(1);
  lan->addWidget(edLANAddress);
  VelmDivider_LANAddress = spmbnd_section(this, "VelmDivider_LANAddress", QStringLiteral("From:"), lan);
  FClient->addWidget(VelmDivider_LANAddress);

  auto* act = new QHBoxLayout;
  act->addWidget(new QLabel(QStringLiteral("Action"), this));
  cbAction = new QComboBox(this);
  cbAction->setObjectName(QStringLiteral("cbAction"));
  // The order is fixed: the index is cast to and from TSPMBoundActionId, and UpdateCommands takes
  // index 0, Permit, as the one action with a mapping.
  cbAction->addItems({QStringLiteral("Permit"), QStringLiteral("Deny")});
  act->addWidget(cbAction, 1);
  VelmDivider_Action = spmbnd_section(this, "VelmDivider_Action", QStringLiteral("Action"), act);
  FClient->addWidget(VelmDivider_Action);

  connect(edName, &QLineEdit::textChanged, this, [this] { UpdateCommands(); });
  connect(edLowPort, &QLineEdit::textChanged, this, [this] { UpdateCommands(); });
  connect(edHighPort, &QLineEdit::textChanged, this, [this] { UpdateCommands(); });
  connect(cbAction, &QComboBox::currentIndexChanged, this, [this] { UpdateCommands(); });
  for (QCheckBox* c : {chkEnabled, chkMasquerade, chkUsePorts})
    connect(c, &QCheckBox::toggled, this, [this] { UpdateCommands(); });
  connect(btnSelectSourceEntity, &QPushButton::clicked, this, [this] { TrySelect(TSPMBoundPoint::spmbpSource); });
  connect(btnSelectDestinationEntity, &QPushButton::clicked, this, [this] { TrySelect(TSPMBoundPoint::spmbpDestination); });
  // Throughout this dialog spmbpNil, which is neither end of the connection, stands for the
  // service field.
  connect(btnSelectService, &QPushButton::clicked, this, [this] { TrySelect(TSPMBoundPoint::spmbpNil); });
  connect(btnOpenSourceEntity, &QPushButton::clicked, this, [this] { TryOpen(TSPMBoundPoint::spmbpSource); });
  connect(btnOpenDestinationEntity, &QPushButton::clicked, this, [this] { TryOpen(TSPMBoundPoint::spmbpDestination); });
  connect(btnOpenService, &QPushButton::clicked, this, [this] { TryOpen(TSPMBoundPoint::spmbpNil); });
  connect(btnSelectIPAddress, &QPushButton::clicked, this, [this] { TrySelectIPAddress(); });
  // Only the width is fixed here; the height changes with the visible sections and is set by
  // Relayout.
  setFixedWidth(400);
}

// This and the following methods use isHidden, a widget's own flag, and not isVisible, which is
// also false while a parent is hidden or the dialog is not yet shown. UpdateCommands depends on
// that: it decides about the Mapping section from the panels inside it, and with isVisible a
// section once hidden would never come back.
bool TdlgSPMBound::ServiceVisible() const { return !VelmDivider_Service->isHidden(); }
bool TdlgSPMBound::MappingVisible() const { return !VelmDivider_Mapping->isHidden(); }
bool TdlgSPMBound::MasqueradeVisible() const { return !Panel_Masquerade->isHidden(); }
bool TdlgSPMBound::UsePortsVisible() const { return !Panel_UsePorts->isHidden(); }
bool TdlgSPMBound::AddressesVisible() const { return !Panel_Adresses->isHidden(); }
bool TdlgSPMBound::PortsVisible() const { return !Panel_Ports->isHidden(); }
bool TdlgSPMBound::SingleAddressVisible() const { return edHighIP->isHidden(); }

// The default case covers spmbpNil, the service.
QLineEdit* TdlgSPMBound::Field(TSPMBoundPoint point) const {
  switch (point) {
    case TSPMBoundPoint::spmbpSource: return edSourceEntity;
    case TSPMBoundPoint::spmbpDestination: return edDestinationEntity;
    default: return edService;
  }
}

// Looks the path up at the moment of the call. The result is null for an empty field or a dialog
// without a node or tree, so callers must test it.
TSPMNode* TdlgSPMBound::FieldNode(TSPMBoundPoint point) const {
  const QString path = Field(point)->text().trimmed();
  if (path.isEmpty() || !SPMNode() || !SPMNode()->Tree()) return nullptr;
  const TSPMNodeTree* t = SPMNode()->Tree();
  // When the tree belongs to a set, the whole set is searched, so that the path can lead to a node
  // outside the connection's own tree.
  return t->TreeSet() ? t->TreeSet()->FindNode(path) : t->FindNode(path);
}

// Asks for more than a path that leads somewhere: the node must be of a kind that fits the field,
// and an entity must also lie under the right root for this end and have a permitted access.
bool TdlgSPMBound::FieldNodeExists(TSPMBoundPoint point) const {
  const TSPMNode* n = FieldNode(point);
  if (!n || !FBoundData) return false;
  const TSPMNodeId k = n->SPMNodeId();
  // The service field takes nothing but a service node; the root and access tests below concern
  // entities only.
  if (point == TSPMBoundPoint::spmbpNil) return k == TSPMNodeId::spmniService;
  const bool entity = k == TSPMNodeId::spmniNetwork || k == TSPMNodeId::spmniHostGroup || k == TSPMNodeId::spmniHost ||
                      k == TSPMNodeId::spmniIPRange;
  if (!entity) return false;
  // Which root an end may come from depends on the kind of connection, so an entity that suits the
  // source can be wrong as the destination.
  if (SPMBoundKind_And_RootSPMNodeKind_To_SPMBoundPoint(FBoundData->SPMBoundKind(), n->RootSPMNodeKind()) != point)
    return false;
  // An end that had an entity when the dialog was filled may only be exchanged for one of the same
  // access; spmaNil accepts any access.
  const TSPMAccess original = FOriginalSPMAccess[std::size_t(point)];
  return original == TSPMAccess::spmaNil || n->SPMAccess() == original;
}

// Fills the dialog from the connection. A node of another type or a connection of no known kind is
// a programming error and is caught by SPMAssert.
void TdlgSPMBound::InternalReadNodeRec() {
  auto* node = dynamic_cast<TBoundSPMNode*>(SPMNode());
  SPMAssert(node != nullptr, "UI\\AdminUI\\Forms\\SPMBound: not a connection node");
  FBoundData = node->BoundData();
  QString caption;
  switch (FBoundData->SPMBoundKind()) {
    case TSPMBoundKind::spmbkInbound: caption = QStringLiteral("Inbound"); break;
    case TSPMBoundKind::spmbkOutbound: caption = QStringLiteral("Outbound"); break;
    case TSPMBoundKind::spmbkTunnel: caption = QStringLiteral("Bidirectional"); break;
    default: SPMAssert(false, "UI\\AdminUI\\Forms\\SPMBound: connection of no kind");
  }
  setWindowTitle(GetFormCaption(caption, EditAllowed()));
  // The setters below fire the change signals. While this flag is set UpdateCommands returns at
  // once, so it never judges a half-filled dialog; it has to be cleared before the call at the
  // end.
  FUpdating = true;
  edName->setText(FBoundData->Name());
  for (TSPMBoundPoint p : {TSPMBoundPoint::spmbpSource, TSPMBoundPoint::spmbpDestination})
    if (TSPMNode* e = FBoundData->EntitySPMNode(p)) {
      Field(p)->setText(e->Path());
      // Remembered as the access that FieldNodeExists and TrySelect hold this end to.
      FOriginalSPMAccess[std::size_t(p)] = e->SPMAccess();
    }
  if (TServiceSPMNode* s = FBoundData->ServiceSPMNode()) edService->setText(s->Path());
  cbAction->setCurrentIndex(int(FBoundData->SPMBoundActionId()));
  edLowIP->SetIP(FBoundData->nat_addr_l());
  edLowPort->setText(QString::number(FBoundData->nat_port_l()));
  edHighIP->SetIP(FBoundData->nat_addr_h());
  edHighPort->setText(QString::number(FBoundData->nat_port_h()));
  edLANAddress->SetIP(FBoundData->LANAddress());
  chkMasquerade->setChecked(FBoundData->Masquerade());
  chkUsePorts->setChecked(FBoundData->UsePorts());
  chkEnabled->setChecked(FBoundData->Enabled());
  // The two captions read as one sentence across the sections: inbound maps the destination
  // "From:" the mapping address "To:" the LAN address, outbound maps the source "To:" the mapping
  // address "From:" the LAN address.
  switch (FBoundData->SPMBoundKind()) {
    case TSPMBoundKind::spmbkInbound:
      VelmDivider_Mapping->SetCaption(QStringLiteral("Map Destination IP Address From:"));
      VelmDivider_LANAddress->SetCaption(QStringLiteral("To:"));
      break;
    case TSPMBoundKind::spmbkOutbound:
      VelmDivider_Mapping->SetCaption(QStringLiteral("Map Source IP address To:"));
      VelmDivider_LANAddress->SetCaption(QStringLiteral("From:"));
      break;
    default:
      VelmDivider_Mapping->SetCaption(QStringLiteral("Mapping"));
      VelmDivider_LANAddress->SetCaption(QStringLiteral("From:"));
      break;
  }
  FUpdating = false;
  UpdateCommands();
}

// Switches between one address and a low and high pair. The hidden flag of edHighIP is the state
// itself, so label, field and button must change together, as they do here.
void TdlgSPMBound::SetSingleAddressVisible(bool v) {
  if (v == SingleAddressVisible()) return;
  LowIPLabel->setText(v ? QStringLiteral("IP Address") : QStringLiteral("Low IP Address"));
  HighIPLabel->setVisible(!v);
  edHighIP->setVisible(!v);
  btnSelectIPAddress->setVisible(v);
}

// Works everything out from the fields again on each call, in an order that matters: first which
// paths are valid, then the operation that follows from both ends, then the panels, the sections
// built on them, the ports and last the OK button.
void TdlgSPMBound::UpdateCommands() {
  // Without FBoundData there is no connection kind to work from, so signals that arrive before the
  // first read are ignored.
  if (FUpdating || !FBoundData) return;
  const TSPMBoundKind kind = FBoundData->SPMBoundKind();
  struct Check {
    TSPMBoundPoint point;
    QLabel* label;
    QPushButton* open;
    bool emptyValid;
  };
  // Indexed by the point's value. The code below counts on 0 for the service and 1 and 2 for the
  // two ends.
  bool exists[3] = {false, false, false};
  bool valid[3] = {false, false, false};
  const Check checks[] = {{TSPMBoundPoint::spmbpSource, lbSourceEntity, btnOpenSourceEntity, false},
                          {TSPMBoundPoint::spmbpDestination, lbDestinationEntity, btnOpenDestinationEntity, false},
                          {TSPMBoundPoint::spmbpNil, lbService, btnOpenService, true}};
  for (const Check& c : checks) {
    const std::size_t i = std::size_t(c.point);
    exists[i] = FieldNodeExists(c.point);
    // Only the service may be left empty. A service path that leads nowhere is as invalid as a
    // missing source.
    valid[i] = exists[i] || (Field(c.point)->text().trimmed().isEmpty() && c.emptyValid);
    spmbnd_italic(c.label, !valid[i]);
    // Needs a real node, so an empty service field is valid and still has nothing to open.
    c.open->setEnabled(exists[i]);
  }
  const bool bothExist = exists[1] && exists[2];
  // The FieldNode results are used without a null test because bothExist has just proved them.
  // While an end is missing the operation is spmboNil, and that hides all the mapping panels
  // below.
  const TSPMBoundOperation op =
      bothExist ? SPMBoundOperationOf(kind, FieldNode(TSPMBoundPoint::spmbpSource)->SPMAccess(),
                                      FieldNode(TSPMBoundPoint::spmbpDestination)->SPMAccess())
                : TSPMBoundOperation::spmboNil;
  const bool snat = op == TSPMBoundOperation::spmboSNAT, dnat = op == TSPMBoundOperation::spmboDNAT;
  VelmDivider_Service->setVisible(kind != TSPMBoundKind::spmbkTunnel);
  Panel_Masquerade->setVisible(snat);
  // With Masquerade checked, SNAT needs no address and the panel goes away. DNAT shows the address
  // whatever the box says, as the box itself is hidden then.
  Panel_Adresses->setVisible((snat || dnat) && !(snat && chkMasquerade->isChecked()));
  SetSingleAddressVisible(snat || dnat);
  Panel_UsePorts->setVisible(snat);
  Panel_Ports->setVisible((snat || dnat) && chkUsePorts->isChecked());
  // Reads the flags of the panels set just above, so it must come after them. An action other than
  // Permit hides the mapping, even if a panel inside would be shown.
  const bool mapping = (AddressesVisible() || PortsVisible() || MasqueradeVisible()) && cbAction->currentIndex() == 0;
  VelmDivider_Mapping->setVisible(mapping);
  VelmDivider_LANAddress->setVisible(mapping);
  bool portsValid = true;
  for (auto [label, edit] : {std::pair{LowPortLabel, edLowPort}, std::pair{HighPortLabel, edHighPort}}) {
    int v = 0;
    // Ports count only while the mapping is shown, so a bad text in a hidden section cannot block
    // OK. Otherwise 0 and 65535 pass, while 65536, -1 or an empty text fail.
    const bool ok = !mapping || (spmbnd_port(edit->text(), v) && v >= 0 && v <= 65535);
    spmbnd_italic(label, !ok);
    portsValid = portsValid && ok;
  }
  const bool e = EditAllowed();
  // An empty service does not block OK, but a wrong one does. The two flags set below do not
  // disable the button either; Validate reports them as messages.
  btnOk->setEnabled(e && bothExist && portsValid && valid[0]);
  // The test of dnat comes first for a reason: it implies that both ends exist, so the
  // destination's node is not null when it is used.
  FInbound_With_Not_OneLANHost =
      dnat && FieldNode(TSPMBoundPoint::spmbpDestination)->SPMNodeId() != TSPMNodeId::spmniHost;
  FPrivate_To_Private = op == TSPMBoundOperation::spmboTunnel;
  // Without the right to edit, the fields become read-only in effect. The open buttons are not in
  // this list, so the entities and the service can still be opened and looked at.
  for (QWidget* w : std::initializer_list<QWidget*>{
           edName, chkEnabled, edSourceEntity, btnSelectSourceEntity, edDestinationEntity, btnSelectDestinationEntity,
           edService, btnSelectService, chkMasquerade, edLowIP, edHighIP, btnSelectIPAddress, chkUsePorts, edLowPort,
           edHighPort, edLANAddress, cbAction})
    w->setEnabled(e);
  Relayout();
}

void TdlgSPMBound::Relayout() {
  // The sections keep their order in the layout; the height follows what is shown.
  layout()->activate();
  // A fixed height makes the dialog shrink as well as grow.
  setFixedHeight(sizeHint().height());
}

// The base class checks come first. Both flags date from the last UpdateCommands, which runs after
// each change of the paths they depend on.
void TdlgSPMBound::Validate() {
  TSPMDialog::Validate();
  if (FInbound_With_Not_OneLANHost)
    throw TSPMException(QStringLiteral(
        "An Inbound service could be specified only on one LAN host - not on the network/group of hosts or address range."));
  if (FPrivate_To_Private)
    throw TSPMException(QStringLiteral("VPN Tunnels (\"Private\" to \"Private\") are not supported yet."));
}

// Stores the fields in the connection. The ends are set before the other values, and because that
// can replace the node, the rest is written through the TBoundData and not through the node.
void TdlgSPMBound::InternalWriteNodeRec() {
  auto* node = dynamic_cast<TBoundSPMNode*>(SPMNode());
  SPMAssert(node != nullptr && FBoundData, "UI\\AdminUI\\Forms\\SPMBound: not a connection node");
  // Everything is read before anything is stored: a port that is not a number keeps the stored
  // one (it is only checked while the mapping is shown).
  int lowPort = FBoundData->nat_port_l(), highPort = FBoundData->nat_port_h();
  int v = 0;
  // The range test keeps the later cast to 16 bits exact; without it 65536 would be stored as 0.
  if (spmbnd_port(edLowPort->text(), v) && v >= 0 && v <= 65535) lowPort = v;
  if (spmbnd_port(edHighPort->text(), v) && v >= 0 && v <= 65535) highPort = v;
  TSPMNode* source = FieldNode(TSPMBoundPoint::spmbpSource);
  TSPMNode* destination = FieldNode(TSPMBoundPoint::spmbpDestination);
  // dynamic_cast passes null through, so an empty service field hands null to SetServiceSPMNode.
  auto* service = dynamic_cast<TServiceSPMNode*>(FieldNode(TSPMBoundPoint::spmbpNil));
  // A combo box without a selection has index -1, which is no action; it is stored as 0, Permit.
  const int action = cbAction->currentIndex() < 0 ? 0 : cbAction->currentIndex();
  const std::uint32_t low = edLowIP->IP();
  // With a single address shown the range shrinks to it: the low address is stored as the high one
  // too, and the hidden high field is not read.
  const std::uint32_t high = SingleAddressVisible() ? low : edHighIP->IP();

  TBoundData* d = FBoundData;
  d->SetName(edName->text());
  // Moving an end makes a new node under the new entity; the bound outlives it.
  const std::shared_ptr<TBoundData> keep = node->SharedBoundData();
  // An end that has not changed is skipped, so editing only a name or a port leaves the node where
  // it is.
  if (source && source != d->EntitySPMNode(TSPMBoundPoint::spmbpSource)) d->SetEntitySPMNode(TSPMBoundPoint::spmbpSource, source);
  if (destination && destination != d->EntitySPMNode(TSPMBoundPoint::spmbpDestination))
    d->SetEntitySPMNode(TSPMBoundPoint::spmbpDestination, destination);
  // From here on node may have been replaced and must not be used; d stays valid because keep
  // holds it.
  d->SetServiceSPMNode(service);
  d->SetSPMBoundActionId(TSPMBoundActionId(action));
  d->set_nat_addr_l(low);
  d->set_nat_addr_h(high);
  d->set_nat_port_l(std::uint16_t(lowPort));
  d->set_nat_port_h(std::uint16_t(highPort));
  d->SetMasquerade(chkMasquerade->isChecked());
  d->SetUsePorts(chkUsePorts->isChecked());
  d->SetEnabled(chkEnabled->isChecked());
}

// Lets the manager window offer a choice for one field. A cancelled choice leaves the text alone;
// a new path is checked through the field's textChanged signal.
void TdlgSPMBound::TrySelect(TSPMBoundPoint point) {
  TfrmSecurityPolicyManager* w = frmSecurityPolicyManager();
  if (!w || !FBoundData) return;
  const bool service = point == TSPMBoundPoint::spmbpNil;
  // Services have a root of their own, while the root of an entity follows from the connection
  // kind and the end.
  const TRootSPMNodeKind root = service ? TRootSPMNodeKind::rspmnkServices
                                        : SPMBoundKind_And_SPMBoundPoint_To_RootSPMNodeKind(FBoundData->SPMBoundKind(), point);
  QString path;
  // The original access goes along because FieldNodeExists would reject an entity of another
  // access afterwards.
  if (w->TrySelect(this, root, service ? TSPMSelectId::spmsiService : TSPMSelectId::spmsiEntity, Field(point)->text(), path,
                   service ? TSPMAccess::spmaNil : FOriginalSPMAccess[std::size_t(point)]))
    Field(point)->setText(path);
}

// Does nothing for a path without a node; the open button is disabled in that case anyway.
void TdlgSPMBound::TryOpen(TSPMBoundPoint point) {
  TSPMNode* n = FieldNode(point);
  if (!n) return;
  // The node's own dialog: an OK there is checked with the rest of the policy at once.
  if (SPMDialogShowModal(n, this, EditAllowed()) == mrOk)
    if (TfrmSecurityPolicyManager* w = frmSecurityPolicyManager()) w->SyntaxCheck();
  // The name may have been changed in the node's dialog, and its path with it, so the field is
  // filled again from the node.
  Field(point)->setText(n->Path());
}

void TdlgSPMBound::TrySelectIPAddress() {
  TfrmSecurityPolicyManager* w = frmSecurityPolicyManager();
  TdlgSPMSelectIPAddress d(this);
  // Without the manager window there is no garden to ask for the interface's name, so a fixed one
  // is used.
  d.SetIfName(w ? w->SPMGarden().SPMBoundPointIface_To_IfName(KDB_SPMDb::TSPMBoundPointIface::spmbpifWAN)
                : QStringLiteral("Ethernet 2"));
  // Setting the low address is enough: the button shows only in the single-address state, where
  // InternalWriteNodeRec stores that address for both.
  if (d.exec() == QDialog::Accepted) edLowIP->SetIP(d.IP());
}

}  // namespace SPM
