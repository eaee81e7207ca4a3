/*
 * Three dialogs cooperate to edit a protocol node of the policy tree. The protocol dialog loads
 * the node into its controls and a private collection of service links, and writes both back only
 * after its checks have passed. Its New button opens a picker that returns one service, and its
 * Services button opens an editor on a cloned service collection whose result is merged into the
 * window's collection. Each grid reads its rows live through a mediator that the dialog owns, so
 * the destructors detach it. FUpdating marks changes made by the code itself, which the handlers
 * must ignore.
 */
#include "forms/security/SPMProtocolDialogs.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <tuple>

#include "common/VelmAdminStr.h"
#include "forms/network/FWCommon.h"
#include "grid/DisplayControls.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "forms/network/FirewallRulesDef.h"
#include "forms/security/SecurityPolicyManager.h"

namespace SPM {

namespace {

// The pattern also accepts an empty text, so readers must cope with a field that holds no number.
// The validator governs typing only, as setText is not validated. A maxLength of 0 leaves the
// default length in place.
QLineEdit* spmproto_digits(QWidget* parent, const char* name, const QString& text, int maxLength) {
  auto* e = new QLineEdit(text, parent);
  e->setObjectName(QLatin1String(name));
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
  if (maxLength > 0) e->setMaxLength(maxLength);
  return e;
}

// Hands the two buttons back through the reference parameters; connecting them is left to the
// caller.
QHBoxLayout* spmproto_buttons(QWidget* parent, QPushButton*& ok, QPushButton*& cancel) {
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  ok = new QPushButton(QStringLiteral("OK"), parent);
  ok->setObjectName(QStringLiteral("btnOk"));
  ok->setDefault(true);
  cancel = new QPushButton(QStringLiteral("Cancel"), parent);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  bottom->addWidget(ok);
  bottom->addWidget(cancel);
  bottom->addWidget(new QPushButton(QStringLiteral("Help"), parent));
  return bottom;
}

// The whole text as an integer.
bool spmproto_int(const QString& text, qlonglong& v) {
  // On failure v becomes 0, whatever the caller had put there, since toLongLong returns 0 then. A
  // default set before the call does not survive, so the returned flag has to be checked.
  bool ok = false;
  v = text.trimmed().toLongLong(&ok);
  return ok;
}

// Searches by the number stored with the item, not by its position. The -1 for a missing number
// can go straight to setCurrentIndex, where it means no selection.
int spmproto_item_of(const QComboBox* c, int number) {
  for (int i = 0; i < c->count(); ++i)
    if (c->itemData(i).toInt() == number) return i;
  return -1;
}

// Decides whether a predefined service appears for the given protocol. A record for TCP or UDP
// appears under both, and a record of a kind not named here appears under none.
bool spmproto_service_offered(const TFirewallServiceRecord& s, int protocol) {
  switch (s.Protocol) {
    case ipAny: return true;
    case ipTCPorUDP: return protocol == constTCPProtocolIndex || protocol == constUDPProtocolIndex;
    case ipTCP: return protocol == constTCPProtocolIndex;
    case ipUDP: return protocol == constUDPProtocolIndex;
    default: return false;
  }
}

// A grid of service links: "Service" (tag 0) and "Ports" (tag 1), one row selected at a time.
VelmGrid::TVedavoGrid* spmproto_link_grid(QWidget* parent, const char* name, VelmGrid::TVedavoGridMediator* mediator) {
  auto* g = new VelmGrid::TVedavoGrid(parent);
  g->setObjectName(QLatin1String(name));
  g->SetSelectionType(VelmGrid::TSelectionType::stOneRow);
  const std::pair<const char*, int> columns[] = {{"Service", 170}, {"Ports", 140}};
  for (int i = 0; i < 2; ++i) {
    auto* c = new VelmGrid::TVedavoGridColumn(g);
    c->setObjectName(QLatin1String(name) + QStringLiteral("_Column_") + QLatin1String(columns[i].first));
    c->SetGrid(g);
    // The tag is what the mediators receive in GetCellValue to tell the name from the ports, so
    // the order of the columns table carries meaning.
    c->SetTag(i);
    c->SetHeaderCaption(QLatin1String(columns[i].first));
    c->SetWidth(columns[i].second);
  }
  g->SetOptionOn(VelmGrid::pvgColumnsFillClientArea, true);
  // The mediator stays owned by the dialog, which has to outlive its use or detach it.
  g->SetMediator(mediator);
  return g;
}

// Re-reads a link grid's rows; the row `select` (-1: none) becomes the selected one.
void spmproto_show_links(VelmGrid::TVedavoGrid* g, int select) {
  // The row count is refreshed first because select is checked against it. Setting the selection
  // can call back into the dialog, so callers that must not react hold FUpdating meanwhile.
  g->UpdateRowCount();
  g->InvalidateGrid();
  g->ClearSelection();
  if (select >= 0 && select < g->DataRowCount()) g->SetSelectionAndCurrentCell(0, select);
}

}  // namespace

// The links of a collection, a row each in order (a row's data is its position): the service's
// name and its ports text; a link without a service shows nothing.
class TSPMLinksMediator : public VelmGrid::TVedavoGridMediator {
public:
  // Keeps a borrowed pointer and reads the collection at each call. After a change only the grid
  // needs refreshing, not the mediator.
  explicit TSPMLinksMediator(const TFwServiceLinkCollection* links) : FLinks(links) {}
  int GetRootChildrenCount(VelmGrid::TVedavoGrid*) override { return FLinks->Count(); }
  void GetRootChild(VelmGrid::TVedavoGrid*, int i, VelmGrid::TVedavoGridRowInfo& info) override { info.Data = IntToRowData(i, -1); }
  QVariant GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose) override {
    const int i = RowDataToInt(row, -1);
    // A row painted before the grid learned of a removal can lie past the end, so the position is
    // checked again here.
    const TFwServiceItem* s = i >= 0 && i < FLinks->Count() ? FLinks->Item(i) : nullptr;
    if (!s) return QString();
    return tag == 0 ? s->Name() : s->Ports().PortsText();
  }

private:
  const TFwServiceLinkCollection* FLinks;
};

// ---- protocol dialog ----------------------------------------------------------------------------

TdlgSPMProtocol::TdlgSPMProtocol(QWidget* parent)
    : TSPMDialog(parent),
      FPorts(std::make_unique<TFwServiceLinkCollection>()),
      FPortsMediator(std::make_unique<TSPMLinksMediator>(FPorts.get())) {
  // The initialiser list builds the mediator from FPorts.get(), and members are initialised in the
  // order of their declaration, so FPorts must be declared before FPortsMediator.
  setObjectName(QStringLiteral("dlgSPMProtocol"));
  setWindowTitle(QStringLiteral("Protocol"));
  // Ties the grid and the buttons to the collection, so a change it reports refreshes both. The
  // lambda captures the dialog, which is why the destructor clears it.
  FPorts->OnModifiedChange = [this] { PortsUpdate(); };

  auto* proto = new QHBoxLayout;
  proto->addWidget(new QLabel(QStringLiteral("Name"), this));
  cbProtocol = new QComboBox(this);
  cbProtocol->setObjectName(QStringLiteral("cbProtocol"));
  cbProtocol->setMinimumWidth(150);
  proto->addWidget(cbProtocol, 1);
  proto->addWidget(new QLabel(QStringLiteral("Number"), this));
  edProtocolNum = spmproto_digits(this, "edProtocolNum", QString(), 3);
  edProtocolNum->setFixedWidth(44);
  proto->addWidget(edProtocolNum);
  btServices = new QPushButton(QStringLiteral("&Services"), this);
  btServices->setObjectName(QStringLiteral("btServices"));
  proto->addWidget(btServices);
  auto* rule = new VelmGrid::TVelmDivider(this);
  rule->setObjectName(QStringLiteral("RuleDivider"));
  rule->SetCaption(QStringLiteral("Protocol"));
  proto->setContentsMargins(12, 22, 6, 2);
  // Installing the layout reparents the controls, which were created as children of the dialog, to
  // the divider.
  rule->setLayout(proto);
  FClient->addWidget(rule);

  auto* portsDivider = new VelmGrid::TVelmDivider(this);
  portsDivider->setObjectName(QStringLiteral("DestIPDivider"));
  portsDivider->SetCaption(QStringLiteral("Service Ports"));
  // The divider is the parent of the whole ports section, so hiding it hides the grid and its
  // buttons together.
  DestIPDivider = portsDivider;
  auto* ports = new QVBoxLayout(DestIPDivider);
  ports->setContentsMargins(12, 22, 6, 2);
  auto* portsRow = new QHBoxLayout;
  gPorts = spmproto_link_grid(DestIPDivider, "gPorts", FPortsMediator.get());
  gPorts->setFixedHeight(110);
  portsRow->addWidget(gPorts, 1);
  auto* cmds = new QVBoxLayout;
  btNew = new QPushButton(QStringLiteral("&New"), DestIPDivider);
  btNew->setObjectName(QStringLiteral("btNew"));
  btModify = new QPushButton(QStringLiteral("&Edit"), DestIPDivider);
  btModify->setObjectName(QStringLiteral("btModify"));
  btDelete = new QPushButton(QStringLiteral("&Delete"), DestIPDivider);
  btDelete->setObjectName(QStringLiteral("btDelete"));
  BitBtn1 = new QPushButton(QStringLiteral("Clear"), DestIPDivider);
  BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
  for (QPushButton* b : {btNew, btModify, btDelete, BitBtn1}) cmds->addWidget(b);
  cmds->addStretch();
  portsRow->addLayout(cmds);
  ports->addLayout(portsRow);
  // The node's own destination port range, kept but not shown.
  auto* hidden = new QWidget(DestIPDivider);
  auto* hl = new QHBoxLayout(hidden);
  cbDestService = new QComboBox(hidden);
  cbDestService->setObjectName(QStringLiteral("cbDestService"));
  // 0 to 65535 is the full port range. Though hidden, both fields are still checked by
  // ValidateData and stored by WriteNumbers, so they must hold valid numbers.
  edDestPortLow = spmproto_digits(hidden, "edDestPortLow", QStringLiteral("0"), 0);
  edDestPortHigh = spmproto_digits(hidden, "edDestPortHigh", QStringLiteral("65535"), 0);
  hl->addWidget(cbDestService);
  hl->addWidget(edDestPortLow);
  hl->addWidget(edDestPortHigh);
  hidden->hide();
  FClient->addWidget(DestIPDivider);

  pnICMP = new QWidget(this);
  pnICMP->setObjectName(QStringLiteral("pnICMP"));
  auto* icmp = new QGridLayout(pnICMP);
  icmp->setContentsMargins(0, 4, 0, 0);
  cbICMPPacketType = new QComboBox(pnICMP);
  cbICMPPacketType->setObjectName(QStringLiteral("cbICMPPacketType"));
  // Three digits still allow values up to 999, so the upper limit of 255 is enforced in
  // ValidateData.
  edICMPTypeNum = spmproto_digits(pnICMP, "edICMPTypeNum", QString(), 3);
  cbICMPPacketCode = new QComboBox(pnICMP);
  cbICMPPacketCode->setObjectName(QStringLiteral("cbICMPPacketCode"));
  edICMPCodeNum = spmproto_digits(pnICMP, "edICMPCodeNum", QString(), 3);
  edICMPTypeNum->setFixedWidth(44);
  edICMPCodeNum->setFixedWidth(44);
  ICMPPacketTypeLabel = new QLabel(QStringLiteral("ICMP Pkt Type"), pnICMP);
  ICMPPacketTypeLabel->setObjectName(QStringLiteral("ICMPPacketTypeLabel"));
  ICMPPacketCodeLabel = new QLabel(QStringLiteral("Code"), pnICMP);
  ICMPPacketCodeLabel->setObjectName(QStringLiteral("ICMPPacketCodeLabel"));
  icmp->addWidget(ICMPPacketTypeLabel, 0, 0);
  icmp->addWidget(cbICMPPacketType, 0, 1);
  icmp->addWidget(edICMPTypeNum, 0, 2);
  icmp->addWidget(ICMPPacketCodeLabel, 1, 0);
  icmp->addWidget(cbICMPPacketCode, 1, 1);
  icmp->addWidget(edICMPCodeNum, 1, 2);
  icmp->setColumnStretch(1, 1);
  FClient->addWidget(pnICMP);

  auto* rate = new QHBoxLayout;
  rate->addWidget(new QLabel(QStringLiteral("Rate Limited to"), this));
  edRateLimit = spmproto_digits(this, "edRateLimit", QStringLiteral("0"), 0);
  edRateLimit->setFixedWidth(60);
  rate->addWidget(edRateLimit);
  rate->addWidget(new QLabel(QStringLiteral("per second with Allowable Burst up to"), this));
  edRateBurst = spmproto_digits(this, "edRateBurst", QStringLiteral("0"), 0);
  edRateBurst->setFixedWidth(60);
  rate->addWidget(edRateBurst);
  rate->addStretch();
  FClient->addLayout(rate);

  // This signal also fires when code changes the index, for instance while the list is being
  // filled, hence the test of FUpdating. The activated signals used below come only from the user
  // and need no such test.
  connect(cbProtocol, &QComboBox::currentIndexChanged, this, [this] {
    if (FUpdating) return;
    FillServiceCombo();
    UpdateControls();
  });
  connect(edProtocolNum, &QLineEdit::textEdited, this, [this] { ProtocolNumberTyped(); });
  // The number field holds the value and the combo only mirrors it. setText does not emit
  // textEdited, so the refresh has to be called here.
  connect(cbICMPPacketType, &QComboBox::activated, this, [this](int i) {
    edICMPTypeNum->setText(QString::number(cbICMPPacketType->itemData(i).toInt()));
    UpdateControls();
  });
  connect(cbICMPPacketCode, &QComboBox::activated, this, [this](int i) {
    edICMPCodeNum->setText(QString::number(cbICMPPacketCode->itemData(i).toInt()));
    UpdateControls();
  });
  connect(edICMPTypeNum, &QLineEdit::textEdited, this, [this] { UpdateControls(); });
  connect(edICMPCodeNum, &QLineEdit::textEdited, this, [this] { UpdateControls(); });
  // The first entry stands for the full port range, whatever record it carries.
  connect(cbDestService, &QComboBox::activated, this, [this](int i) {
    if (i <= 0) {
      edDestPortLow->setText(QStringLiteral("0"));
      edDestPortHigh->setText(QStringLiteral("65535"));
      return;
    }
    // The list is filtered, so a position in the combo is not a position in the table; the table
    // index travels as item data. A negative port in the record leaves that field as it is.
    const TFirewallServiceRecord& s = constDefinedServices[std::size_t(cbDestService->itemData(i).toInt())];
    if (s.PortLow >= 0) edDestPortLow->setText(QString::number(s.PortLow));
    if (s.PortHigh >= 0) edDestPortHigh->setText(QString::number(s.PortHigh));
  });
  gPorts->OnCurrentCellChanged = [this](VelmGrid::TVedavoGrid*) {
    if (!FUpdating) UpdateControls();
  };
  // The grid's menu and keys: Insert, Enter, Delete and Clear as the buttons (the right button
  // makes its row current first).
  gPorts->setContextMenuPolicy(Qt::ActionsContextMenu);
  // Menu entries in display order; the row with a null name becomes the separator.
  const struct {
    const char* name;
    const char* caption;
    QKeySequence key;
    QPushButton* button;
  } portActions[] = {{"aPortNew", "&New", QKeySequence(Qt::Key_Insert), btNew},
                     {"aPortEdit", "&Edit", QKeySequence(Qt::Key_Return), btModify},
                     {"aPortDelete", "&Delete", QKeySequence(Qt::Key_Delete), btDelete},
                     {nullptr, nullptr, QKeySequence(), nullptr},
                     {"aPortsClear", "Clear", QKeySequence(), BitBtn1}};
  for (const auto& a : portActions) {
    auto* act = new QAction(a.caption ? QString::fromLatin1(a.caption) : QString(), gPorts);
    if (!a.name) {
      act->setSeparator(true);
    } else {
      act->setObjectName(QLatin1String(a.name));
      act->setShortcut(a.key);
      // Limited to the grid's own focus, so that Delete or Enter pressed in an edit field keeps
      // its usual meaning there.
      act->setShortcutContext(Qt::WidgetShortcut);
      // Copied out because the table is local to the constructor and is gone when the action is
      // triggered.
      QPushButton* b = a.button;
      connect(act, &QAction::triggered, b, [b] {
        if (b->isEnabled()) b->click();
      });
    }
    gPorts->addAction(act);
  }
  connect(btNew, &QPushButton::clicked, this, [this] { PortNew(); });
  connect(btDelete, &QPushButton::clicked, this, [this] { PortDelete(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { PortsClear(); });
  connect(btServices, &QPushButton::clicked, this, [this] { EditServices(); });
  // Only the width is settled here; UpdateControls fits the height to the sections on show.
  setFixedWidth(500);
}

// The members are destroyed after this body but before the base class deletes the child widgets,
// so the grid outlives the mediator and the collection. Both links are cut here to keep it from
// calling into freed objects.
TdlgSPMProtocol::~TdlgSPMProtocol() {
  FPorts->OnModifiedChange = nullptr;
  gPorts->SetMediator(nullptr);
}

// Goes by the number field and not by the combo, so a typed number counts as well.
bool TdlgSPMProtocol::PortsAreRelevant() const {
  const int p = ProtocolNumber();
  return p == constTCPProtocolIndex || p == constUDPProtocolIndex;
}

// isHidden reports the section's own flag and gives the right answer even before the dialog is
// shown, when isVisible would still be false.
bool TdlgSPMProtocol::ServicePortsVisible() const { return !DestIPDivider->isHidden(); }

// Returns 0, meaning any protocol, for an empty, unreadable, negative or too large text. A number
// such as 300 comes back unchanged, which lets ValidateData refuse it.
int TdlgSPMProtocol::ProtocolNumber() const {
  qlonglong v = 0;
  return spmproto_int(edProtocolNum->text(), v) && v >= 0 && v <= 0xFFFF ? int(v) : 0;
}

// Each entry carries its protocol number as item data, and a number without a name is listed as
// the bare number. Numbers from constAssignedIPProtocolsCount upwards have no entry and can only
// be typed.
void TdlgSPMProtocol::FillProtocols() {
  cbProtocol->clear();
  cbProtocol->addItem(QStringLiteral("Any"), 0);
  for (int n = 1; n < constAssignedIPProtocolsCount; ++n) {
    const QString name = QLatin1String(constIPProtocolNames[std::size_t(n)]);
    cbProtocol->addItem(name.isEmpty() ? QString::number(n) : QStringLiteral("%1 (%2)").arg(name).arg(n), n);
  }
}

void TdlgSPMProtocol::FillServiceCombo() {
  // With no protocol selected, as after typing a number that is not listed, the previous list
  // stays.
  if (cbProtocol->currentIndex() < 0) return;
  const QString remembered = cbDestService->currentText();
  const int p = cbProtocol->currentData().toInt();
  cbDestService->clear();
  for (int i = 0; i < constDefinedServicesCount; ++i) {
    const TFirewallServiceRecord& s = constDefinedServices[std::size_t(i)];
    if (s.Name && *s.Name && spmproto_service_offered(s, p))
      cbDestService->addItem(QStringLiteral("%1 (%2)").arg(QLatin1String(s.Name), QLatin1String(s.Ports)), i);
  }
  const int again = cbDestService->findText(remembered);
  // The earlier choice is restored by its text if the new protocol still offers it; otherwise the
  // first entry is taken, or none when the list is empty.
  cbDestService->setCurrentIndex(again >= 0 ? again : (cbDestService->count() ? 0 : -1));
}

// Rebuilds both ICMP lists from the number fields, which it leaves untouched. Typing a number and
// picking an entry therefore lead to the same result.
void TdlgSPMProtocol::FillICMP() {
  qlonglong type = 255, code = 0;
  const bool typeNum = spmproto_int(edICMPTypeNum->text(), type);
  const bool codeNum = spmproto_int(edICMPCodeNum->text(), code);
  cbICMPPacketType->clear();
  for (const TICMPTypeRec& r : constICMPTypeRecords)
    cbICMPPacketType->addItem(QString::asprintf("%3d %s", r.TypeID, r.Name), r.TypeID);
  // An empty field and 255 both select the first entry. Another number without an entry selects
  // nothing.
  int typeItem = !typeNum || type == 255 ? 0 : spmproto_item_of(cbICMPPacketType, int(type));
  cbICMPPacketType->setCurrentIndex(typeItem);
  const TICMPCodeListKind kind = typeNum ? FW_ICMPType2CodeListKind(std::uint8_t(type & 0xFF)) : icmpAny;
  // The kind was looked up with the low byte only: 300 & 0xFF is 44, whose codes do not belong to
  // 300. A type above 255 therefore gets icmpNoCodes instead of that result.
  const TICMPCodeListKind shown = !typeNum || type == 255 ? icmpAny : (type > 255 ? icmpNoCodes : kind);
  cbICMPPacketCode->clear();
  // Records of kind icmpAny stay in the list for every type. The others appear when their kind
  // matches or when the type itself is any.
  for (const TICMPType2CodeRec& r : constICMPType2CodeRecs)
    if (r.ICMPCodeKind == icmpAny || shown == icmpAny || r.ICMPCodeKind == shown)
      cbICMPPacketCode->addItem(QString::asprintf("%3d %s", r.CodeID, r.Name), r.CodeID);
  cbICMPPacketCode->setCurrentIndex(codeNum ? spmproto_item_of(cbICMPPacketCode, int(code)) : -1);
}

// The central refresh: derives captions, enabled states and visible sections from the current
// fields. It does nothing while FUpdating is set, so code that sets the flag must call it again
// once the flag is cleared.
void TdlgSPMProtocol::UpdateControls() {
  if (FUpdating) return;
  FUpdating = true;
  const bool e = EditAllowed();
  setWindowTitle(GetFormCaption(QStringLiteral("Protocol"), e));
  edName->setEnabled(e);
  cbProtocol->setEnabled(e);
  edProtocolNum->setEnabled(e);
  // Has to come before ProtocolNumber(), which reads this field. The first entry blanks the
  // number, a listed protocol writes its own, and no selection (-1) keeps what was typed. So a
  // typed 0 disappears, while an unlisted number stays.
  if (cbProtocol->currentIndex() == 0)
    edProtocolNum->clear();
  else if (cbProtocol->currentIndex() > 0)
    edProtocolNum->setText(QString::number(cbProtocol->currentData().toInt()));
  const int p = ProtocolNumber();
  const bool icmp = p == constICMPProtocolIndex;
  for (QWidget* w : std::initializer_list<QWidget*>{ICMPPacketTypeLabel, cbICMPPacketType, edICMPTypeNum, ICMPPacketCodeLabel,
                                                    cbICMPPacketCode, edICMPCodeNum})
    w->setEnabled(e && icmp);
  pnICMP->setVisible(icmp);
  const bool relevant = PortsAreRelevant();
  for (QWidget* w : std::initializer_list<QWidget*>{cbDestService, edDestPortLow, edDestPortHigh}) w->setEnabled(e && relevant);
  FillICMP();
  DestIPDivider->setVisible(relevant);
  btServices->setVisible(relevant);
  btServices->setEnabled(relevant);
  const bool row = SelectedPortRow() >= 0;
  btNew->setEnabled(e && relevant);
  btModify->setEnabled(e && relevant && row);
  btDelete->setEnabled(e && relevant && row);
  BitBtn1->setEnabled(e && relevant && FPorts->Count() > 0);
  edRateLimit->setEnabled(e);
  edRateBurst->setEnabled(e);
  FUpdating = false;
  // Showing or hiding a section changes the size hint, and activating the layout makes it current
  // before the height is fixed to it. The dialog thus shrinks and grows with the protocol.
  layout()->activate();
  setFixedHeight(sizeHint().height());
}

// Runs at each keystroke. FUpdating silences the combo's own handler, and the two steps it would
// have taken follow once here, also when the index did not change or nothing matched.
void TdlgSPMProtocol::ProtocolNumberTyped() {
  qlonglong v = 0;
  const int item = spmproto_int(edProtocolNum->text(), v) && v >= 0 ? spmproto_item_of(cbProtocol, int(v)) : -1;
  FUpdating = true;
  cbProtocol->setCurrentIndex(item);
  FUpdating = false;
  FillServiceCombo();
  UpdateControls();
}

void TdlgSPMProtocol::InternalReadNodeRec() {
  auto* n = dynamic_cast<TProtocolSPMNode*>(SPMNode());
  SPMAssert(n != nullptr, "UI\\AdminUI\\Forms\\SPMProtocol: not a protocol node");
  edName->setText(n->Name());
  // The dialog works on its own list of links; the node's list is replaced only in
  // InternalWriteNodeRec.
  FPorts->Assign(n->FwServiceLinks());
  btnOk->setEnabled(EditAllowed());
  // Filling the list changes the combo's index, and its handler would otherwise run with half the
  // fields still holding old values.
  FUpdating = true;
  FillProtocols();
  cbProtocol->setCurrentIndex(spmproto_item_of(cbProtocol, n->proto()));
  edProtocolNum->setText(QString::number(n->proto()));
  edDestPortLow->setText(QString::number(n->dport_l()));
  edDestPortHigh->setText(QString::number(n->dport_h()));
  edICMPTypeNum->setText(QString::number(n->icmp_type()));
  edICMPCodeNum->setText(QString::number(n->icmp_code()));
  FUpdating = false;
  FillServiceCombo();
  // Drops a choice that FillServiceCombo may have carried over from earlier contents, so that the
  // entry depends on this node's ports alone.
  if (cbDestService->count()) cbDestService->setCurrentIndex(0);
  qlonglong lo = 0, hi = 0;
  if (!spmproto_int(edDestPortLow->text(), lo)) lo = 0;
  if (!spmproto_int(edDestPortHigh->text(), hi)) hi = 0;
  // Selects the first service whose two ports both equal the node's. A node with 80 to 80 matches
  // a record of 80 to 80 but not one of 80 to 90; without a match the first entry stays.
  for (int i = 0; i < cbDestService->count(); ++i) {
    const TFirewallServiceRecord& s = constDefinedServices[std::size_t(cbDestService->itemData(i).toInt())];
    if (s.PortLow == lo && s.PortHigh == hi) {
      cbDestService->setCurrentIndex(i);
      break;
    }
  }
  edRateLimit->setText(QString::number(n->limit()));
  edRateBurst->setText(QString::number(n->burst()));
  PortsUpdate();
  UpdateControls();
}

int TdlgSPMProtocol::SelectedPortRow() const {
  const int row = gPorts->DataRow();  // a one-row grid's current row is its selected one
  // The grid can still report a row that the collection has since lost, so callers get either a
  // valid position or -1.
  return row >= 0 && row < FPorts->Count() ? row : -1;
}

void TdlgSPMProtocol::PortsUpdate() {
  const int row = SelectedPortRow();
  // The old value is restored instead of false because the collection can report a change while an
  // update is already running. In that case the UpdateControls call below returns at once.
  const bool was = FUpdating;
  FUpdating = true;
  spmproto_show_links(gPorts, row >= 0 && row < FPorts->Count() ? row : -1);
  FUpdating = was;
  UpdateControls();
}

void TdlgSPMProtocol::PortNew() {
  TdlgSPMSelectFwService d(this);
  d.SetProtocol(ProtocolNumber());
  if (d.exec() != QDialog::Accepted || d.Ports().Count() == 0) return;
  TFwServiceItem* s = d.Ports().Item(0);
  // A service is linked only once. Choosing one that is already there adds nothing but still
  // selects its row below.
  if (!FPorts->Contains(s)) {
    FPorts->Add(s);
    FPorts->Sort();
  }
  PortsUpdate();
  // Sorting may have moved the new link, so its row is found by comparing pointers.
  for (int i = 0; i < FPorts->Count(); ++i)
    if (FPorts->Item(i) == s) gPorts->SetSelectionAndCurrentCell(0, i);
  UpdateControls();
  gPorts->setFocus();
}

// After the removal the same row number stays selected if it still exists: deleting row 0 of three
// selects the link that moved up.
void TdlgSPMProtocol::PortDelete() {
  const int row = SelectedPortRow();
  if (row < 0) return;
  FPorts->Remove(FPorts->Item(row));
  PortsUpdate();
  gPorts->setFocus();
}

void TdlgSPMProtocol::PortsClear() {
  FPorts->Clear();
  PortsUpdate();
  gPorts->setFocus();
}

void TdlgSPMProtocol::EditServices() {
  TFwServiceCollection* window = SPMFwServices();
  if (!window) return;
  TdlgSPMFwServices d(this);
  d.SetEditAllowed(EditAllowed());
  // The Services button is shown only for TCP and UDP, so the protocol number fits the 8-bit
  // argument used below.
  d.SetProtocol(ProtocolNumber());
  if (d.exec() != QDialog::Accepted) return;
  // A working copy of the window's services in which this protocol's services are the dialog's
  // (each with what became of it); the window's collection takes it over.
  TFwServiceCollection work;
  work.CloneFrom(*window);
  // The old services of this protocol go out before the edited ones come in; in the reverse order
  // the edited ones would be removed too.
  work.DeleteProtocol(std::uint8_t(ProtocolNumber()), false);
  work.AddItems(d.FwServices());
  TfrmSecurityPolicyManager* w = frmSecurityPolicyManager();
  window->ApplyUpdates(work, w ? &w->SPMGardener().DeletedNodes() : nullptr);
  // The links show names and ports of services that may just have been edited, so the grid is read
  // again.
  PortsUpdate();
}

// Throws at the first failing check. Ports and ICMP fields are checked for every protocol, even
// when their section is hidden, because WriteNumbers stores them regardless. The rate fields are
// not checked here; WriteNumbers deals with them.
void TdlgSPMProtocol::ValidateData() {
  // The node keeps the number in 8 bits, where 256 would turn into 0 and so mean any protocol.
  if (ProtocolNumber() >= 256) throw EFwRuleEditorException(QStringLiteral("Protocol number is out of range!"));
  const QString what = QStringLiteral("Service");
  qlonglong lo = 0, hi = 0;
  if (!spmproto_int(edDestPortLow->text(), lo)) throw EFwRuleEditorException(QStringLiteral("Invalid value for %1 port low!").arg(what));
  if (!spmproto_int(edDestPortHigh->text(), hi)) throw EFwRuleEditorException(QStringLiteral("Invalid value for %1 port high!").arg(what));
  if (lo < 0 || lo > 65535) throw EFwRuleEditorException(QStringLiteral("%1: Port Low is out of bound!").arg(what));
  if (hi < 0 || hi > 65535) throw EFwRuleEditorException(QStringLiteral("%1: Port High is out of bound!").arg(what));
  if (lo > hi) throw EFwRuleEditorException(QStringLiteral("%1: Port Low can not be greater than Port High!").arg(what));
  if (FPorts->PortsOverlapped()) throw EFwRuleEditorException(QStringLiteral("UDP/TCP ports overlap for the same service."));
  // Tested first because the range checks below pass over a text that is not a number.
  if (edICMPTypeNum->text().isEmpty() || edICMPCodeNum->text().isEmpty())
    throw EFwRuleEditorException(QStringLiteral("Please specify ICMP packet type and code!"));
  qlonglong type = 0, code = 0;
  if (spmproto_int(edICMPTypeNum->text(), type) && type > 255)
    throw EFwRuleEditorException(QStringLiteral("ICMP packet Type is out of range!"));
  if (spmproto_int(edICMPCodeNum->text(), code) && code > 255)
    throw EFwRuleEditorException(QStringLiteral("ICMP packet Code is out of range!"));
}

void TdlgSPMProtocol::accept() {
  // Every check runs before anything is stored: a refused OK leaves the node as it was.
  try {
    ValidateData();
  } catch (const EFwRuleEditorException& e) {
    // Returning without the base call keeps the dialog open with the entries intact, so they can
    // be corrected.
    ShowErrorDlg(QStringLiteral("Error: %1").arg(e.Message()));
    return;
  }
  TSPMDialog::accept();
}

// Expects InternalWriteNodeRec to have checked the node's type, since the static_cast does not.
// The narrowing casts rely on ValidateData having limited the ranges.
void TdlgSPMProtocol::WriteNumbers() {
  auto* n = static_cast<TProtocolSPMNode*>(SPMNode());
  qlonglong v = 0;
  const int proto = ProtocolNumber();
  n->set_proto(std::uint8_t(proto));
  // Number 0 is stored together with "don't care", so the rule matches any protocol.
  n->set_proto_mode(proto != 0 ? TFwMatchMode::fwmmPositive : TFwMatchMode::fwmmDontCare);
  n->set_dport_l(std::uint16_t(spmproto_int(edDestPortLow->text(), v) ? v : 0));
  n->set_dport_h(std::uint16_t(spmproto_int(edDestPortHigh->text(), v) ? v : 0));
  n->set_icmp_type(std::uint8_t(spmproto_int(edICMPTypeNum->text(), v) ? v : 255));
  n->set_icmp_code(std::uint8_t(spmproto_int(edICMPCodeNum->text(), v) ? v : 255));
  // The limit is kept in 32 bits, so 4294967295 is the largest value accepted. An empty field or a
  // larger number brings a warning and is stored as 0, without stopping the save.
  if (spmproto_int(edRateLimit->text(), v) && v >= 0 && v <= 0xFFFFFFFFLL) {
    n->set_limit(std::uint32_t(v));
  } else {
    ShowWarningDlg(QStringLiteral("Illegal Rate Limit value! Set to 0"));
    n->set_limit(0);
  }
  if (spmproto_int(edRateBurst->text(), v) && v >= 0 && v <= 0xFFFFFFFFLL) {
    n->set_burst(std::uint32_t(v));
  } else {
    ShowWarningDlg(QStringLiteral("Illegal Rate Burst value! Set to 0"));
    n->set_burst(0);
  }
}

void TdlgSPMProtocol::InternalWriteNodeRec() {
  auto* n = dynamic_cast<TProtocolSPMNode*>(SPMNode());
  SPMAssert(n != nullptr, "UI\\AdminUI\\Forms\\SPMProtocol: not a protocol node");
  WriteNumbers();
  n->SetName(edName->text());
  // Replaces the node's links with the edited list as a whole, so removals take effect along with
  // additions.
  n->FwServiceLinks().Assign(*FPorts);
}

// ---- one firewall service -----------------------------------------------------------------------

TdlgSPMSelectFwService::TdlgSPMSelectFwService(QWidget* parent)
    : TVelmDialog(parent),
      FServices(std::make_unique<TFwServiceLinkCollection>()),
      FPorts(std::make_unique<TFwServiceLinkCollection>()),
      FMediator(std::make_unique<TSPMLinksMediator>(FServices.get())) {
  // FServices holds the candidates shown in the grid, while FPorts holds the result and is filled
  // in accept. The mediator is built from FServices, which must therefore be declared before it.
  setObjectName(QStringLiteral("dlgSPMSelectFwService"));
  setWindowTitle(QStringLiteral("Select Protocol Service"));
  auto* v = new QVBoxLayout(this);
  VedavoGrid = spmproto_link_grid(this, "VedavoGrid", FMediator.get());
  v->addWidget(VedavoGrid);
  v->addLayout(spmproto_buttons(this, btnOk, btnCancel));
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Moving to a row, or a click on one (the current one too), chooses its service.
  VedavoGrid->OnCurrentCellChanged = [this](VelmGrid::TVedavoGrid*) { RowChosen(); };
  // Mouse events of a scrolling view arrive at its viewport, so the filter is installed there and
  // not on the grid.
  VedavoGrid->viewport()->installEventFilter(this);
  VedavoGrid->OnDblClickDataCell = [this](VelmGrid::TVedavoGrid*, int, VelmGrid::TRowData, int, int) { accept(); };
  // Stays disabled until a row has been chosen.
  btnOk->setEnabled(false);
  resize(340, 300);
}

// The grid is deleted by the base class after FMediator is gone, so it must let go of it first.
TdlgSPMSelectFwService::~TdlgSPMSelectFwService() { VedavoGrid->SetMediator(nullptr); }

int TdlgSPMSelectFwService::RowCount() const { return VedavoGrid->DataRowCount(); }

bool TdlgSPMSelectFwService::eventFilter(QObject* o, QEvent* e) {
  if (o == VedavoGrid->viewport() && e->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    const QPoint p = static_cast<QMouseEvent*>(e)->position().toPoint();
    // A release outside the data rows, such as on the header, gives a negative data row and leaves
    // the choice alone. The event is passed on in either case, so the grid handles the click as
    // usual.
    if (VedavoGrid->GridRowToDataRow(VedavoGrid->MouseCoord(p.x(), p.y()).Y) >= 0) RowChosen();
  }
  return TVelmDialog::eventFilter(o, e);
}

void TdlgSPMSelectFwService::RowChosen() {
  // UpdateRows moves the selection itself, and reacting to that would overwrite the service it is
  // trying to show.
  if (FUpdating) return;
  const int row = VedavoGrid->DataRow();
  FPort = row >= 0 && row < FServices->Count() ? FServices->Item(row) : nullptr;
  btnOk->setEnabled(FPort != nullptr);
}

// Fills the list with the services usable for the protocol. Asking for the number already set does
// nothing, so later changes to the window's services are not picked up that way.
void TdlgSPMSelectFwService::SetProtocol(int protocol) {
  if (protocol == FProtocol) return;
  FProtocol = protocol;
  FServices->Clear();
  if (TFwServiceCollection* all = SPMFwServices())
    for (int i = 0; i < all->Count(); ++i) {
      TFwServiceItem* s = all->Item(i);
      if (s->Name().isEmpty()) continue;
      // A service counts as open to any protocol if either mode is "don't care" or its number is
      // 0. For protocol 6 the list holds those and the services of 6, but not those of 17; for
      // protocol 0 it holds every named one.
      const bool any = s->Mode() == TFwMatchMode::fwmmDontCare || s->ProtocolMode() == TFwMatchMode::fwmmDontCare ||
                       s->Protocol() == 0;
      if (protocol == 0 || any || s->Protocol() == protocol) FServices->Add(s);
    }
  FServices->Sort();
  UpdateRows();
}

// Finds the chosen service again by pointer, as its row may differ after refilling and sorting. If
// it is not listed, no row is selected and OK is disabled, though FPort keeps its value.
void TdlgSPMSelectFwService::UpdateRows() {
  FUpdating = true;
  int chosen = -1;
  for (int i = 0; i < FServices->Count(); ++i)
    if (FServices->Item(i) == FPort) chosen = i;
  spmproto_show_links(VedavoGrid, chosen);
  FUpdating = false;
  btnOk->setEnabled(FPort != nullptr && FServices->Contains(FPort));
}

// A null service clears the choice and disables OK.
void TdlgSPMSelectFwService::SetPort(TFwServiceItem* service) {
  FPort = service;
  UpdateRows();
}

void TdlgSPMSelectFwService::accept() {
  // Nothing is returned without a chosen service.
  if (!FPort) return;
  // Cleared first so that the result holds exactly one link, which is what PortNew reads at
  // position 0.
  FPorts->Clear();
  FPorts->Add(FPort);
  TVelmDialog::accept();
}

// ---- the services of a protocol -----------------------------------------------------------------

// The visible services of the dialog's working copy, a row each (a row's data is its position);
// both cells are edited in place while editing is allowed.
class TSPMFwServicesMediator : public VelmGrid::TVedavoGridMediator {
public:
  explicit TSPMFwServicesMediator(TdlgSPMFwServices* form) : FForm(form) {}
  int GetRootChildrenCount(VelmGrid::TVedavoGrid*) override { return FForm->FwServices().VisibleCount(); }
  void GetRootChild(VelmGrid::TVedavoGrid*, int i, VelmGrid::TVedavoGridRowInfo& info) override { info.Data = IntToRowData(i, -1); }
  QVariant GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose) override {
    const TFwServiceItem* s = FForm->RowService(RowDataToInt(row, -1));
    if (!s) return QString();
    return tag == 0 ? s->Name() : s->Ports().PortsText();
  }
  void SetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, const QVariant& value) override {
    // The form decides whether the edit is taken; the mediator only converts the row and the
    // value.
    FForm->CellEdited(RowDataToInt(row, -1), tag, value.toString());
  }
  void SetCellEditType(VelmGrid::TVedavoGrid*, int, VelmGrid::TRowData, VelmGrid::TEditType& t) override {
    // While editing is allowed t is left alone, so the grid's own editor type applies.
    if (!FForm->EditAllowed()) t = VelmGrid::TEditType::etNone;
  }

private:
  TdlgSPMFwServices* FForm;
};

TdlgSPMFwServices::TdlgSPMFwServices(QWidget* parent)
    : TVelmDialog(parent),
      FFwServices(std::make_unique<TFwServiceCollection>()),
      FMediator(std::make_unique<TSPMFwServicesMediator>(this)) {
  setObjectName(QStringLiteral("dlgSPMFwServices"));
  setWindowTitle(QStringLiteral("Protocol Services"));
  auto* v = new QVBoxLayout(this);
  VedavoGrid = spmproto_link_grid(this, "VedavoGrid", FMediator.get());
  // Overrides the whole-row selection set by the helper, because here single cells are edited.
  VedavoGrid->SetSelectionType(VelmGrid::TSelectionType::stOneCell);
  v->addWidget(VedavoGrid, 1);
  v->addLayout(spmproto_buttons(this, btnOk, btnCancel));
  connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  VedavoGrid->OnCurrentCellChanged = [this](VelmGrid::TVedavoGrid*) { UpdateCommands(); };
  // The grid's pop-up offers New and Delete, each with its key; Edit is a command of no menu.
  const auto action = [](QWidget* owner, const char* name, const char* caption) {
    auto* a = new QAction(QString::fromLatin1(caption), owner);
    a->setObjectName(QLatin1String(name));
    owner->addAction(a);
    return a;
  };
  VedavoGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
  aNew = action(VedavoGrid, "aNew", "&New");
  aNew->setShortcut(QKeySequence(Qt::Key_Insert));
  aNew->setShortcutContext(Qt::WidgetShortcut);
  aDelete = action(VedavoGrid, "aDelete", "&Delete");
  aDelete->setShortcut(QKeySequence(Qt::Key_Delete));
  aDelete->setShortcutContext(Qt::WidgetShortcut);
  aEdit = new QAction(QStringLiteral("&Edit"), this);
  aEdit->setObjectName(QStringLiteral("aEdit"));
  connect(aNew, &QAction::triggered, this, [this] { New(); });
  connect(aDelete, &QAction::triggered, this, [this] { Delete(); });
  resize(420, 300);
  // Comes last because it uses the actions and buttons created above.
  UpdateCommands();
}

TdlgSPMFwServices::~TdlgSPMFwServices() { VedavoGrid->SetMediator(nullptr); }

// Refreshes the rows as well, so that the title, the actions and OK follow the new setting.
void TdlgSPMFwServices::SetEditAllowed(bool v) {
  FEditAllowed = v;
  UpdateRows();
}

// Editing happens on a clone, so Cancel leaves the window's services as they were. Without a
// window collection the list starts empty.
void TdlgSPMFwServices::SetProtocol(int protocol) {
  if (protocol == FProtocol) return;
  FProtocol = protocol;
  if (TFwServiceCollection* all = SPMFwServices())
    FFwServices->CloneFrom(*all);
  else
    FFwServices->Clear();
  FFwServices->DeleteProtocol(std::uint8_t(protocol), true);
  UpdateRows();
}

// Accepts any row, including the negative one the grid gives when nothing is current, and answers
// null for it.
TFwServiceItem* TdlgSPMFwServices::RowService(int row) const {
  return row >= 0 && row < FFwServices->VisibleCount() ? FFwServices->VisibleItem(row) : nullptr;
}

void TdlgSPMFwServices::UpdateRows() {
  const int row = VedavoGrid->DataRow();
  // Keeps the selection inside the list: with row 2 current and two services left, min(2, 1)
  // selects row 1. With none left it yields -1, which selects nothing.
  spmproto_show_links(VedavoGrid, std::min(row, FFwServices->VisibleCount() - 1));
  UpdateCommands();
}

void TdlgSPMFwServices::CellEdited(int row, int column, const QString& text) {
  TFwServiceItem* s = RowService(row);
  if (!s || !FEditAllowed) return;
  if (column == 0) {
    s->SetName(text);
  } else {
    // A text that does not parse leaves the ports as they were.
    TFwIPPortCollection parsed;
    try {
      parsed.SetPortsText(text);
      s->Ports().Assign(parsed);
      s->PortsChanged();
    } catch (const TSPMException&) {
    }
  }
  VedavoGrid->InvalidateGrid();  // the cell shows what was taken
}

void TdlgSPMFwServices::New() {
  if (!FEditAllowed) return;
  TFwServiceItem* s = FFwServices->Add();
  s->SetName(FFwServices->MakeNewName());
  s->SetMode(TFwMatchMode::fwmmPositive);
  // A negative FProtocol means none was set, and 0 is stored for it.
  s->SetProtocol(std::uint8_t(FProtocol < 0 ? 0 : FProtocol));
  s->SetProtocolMode(TFwMatchMode::fwmmPositive);
  // The mark tells ApplyUpdates, which receives a copy of this service after OK, that it is new.
  s->SetUpdateStatus(TSPMUpdateStatus::usInserted);
  UpdateRows();
  VedavoGrid->SetSelectionAndCurrentCell(0, VedavoGrid->DataRowCount() - 1);
  UpdateCommands();
}

void TdlgSPMFwServices::Delete() {
  TFwServiceItem* s = RowService(VedavoGrid->DataRow());
  if (!FEditAllowed || !s) return;
  // The service is only marked, not removed from the working copy, so that ApplyUpdates can learn
  // of the deletion.
  s->SetUpdateStatus(TSPMUpdateStatus::usDeleted);
  UpdateRows();
}

// Brings the title, the actions and OK in line with the edit permission and the current row. In
// view-only mode OK is disabled, so EditServices has nothing to merge.
void TdlgSPMFwServices::UpdateCommands() {
  setWindowTitle(GetFormCaption(QStringLiteral("Protocol Services"), FEditAllowed));
  const bool row = RowService(VedavoGrid->DataRow()) != nullptr;
  aNew->setEnabled(FEditAllowed);
  aEdit->setEnabled(FEditAllowed && row);
  aDelete->setEnabled(FEditAllowed && row);
  btnOk->setEnabled(FEditAllowed);
  VedavoGrid->SetOptionOn(VelmGrid::pvgEditing, FEditAllowed);  // cell editing only where allowed
}

}  // namespace SPM
