/*
 * Drives the modal editor for one firewall or NAT rule. The constructor builds the widgets, and
 * the first show runs LoadRule, which copies FRuleRecord.Rule into them. After that, nearly every
 * user action ends in UpdateControls, which works out from the action, the protocol and the match
 * selectors which fields apply, resets selectors that no longer fit and rebuilds the ICMP lists.
 * OK runs ValidateData and then SaveChanges, the one place that writes the record, so Cancel
 * leaves the rule as it was. FUpdating marks the time when the code itself is changing widgets, so
 * that handlers which test it stay quiet.
 */
#include "forms/network/FirewallRuleEditor.h"

#include "grid/VelmIPAddress.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace fwruleedit {

// SaveChanges narrows ports to 16 bits, so a larger number has to be caught before the cast: 65536
// would become 0.
constexpr int kMaxRulePort = 65535;

// The pattern lets the user type digits or leave the edit empty, so a minus sign cannot be
// entered, but ranges are not checked here; that is left to ValidateData. A maxLength of 0 keeps
// Qt's own limit.
QLineEdit* NumberEdit(QWidget* parent, const char* name, const QString& text, int maxLength = 0) {
  auto* e = new QLineEdit(text, parent);
  e->setObjectName(QLatin1String(name));
  e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), e));
  if (maxLength > 0) e->setMaxLength(maxLength);
  return e;
}

// The row order matters: ModeOf and SelectMode translate between these rows and the match modes by
// position, and UpdateControls takes row 0 as "not matched on".
QComboBox* MatchSelector(QWidget* parent, const char* name) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QLatin1String(name));
  for (const char* n : constMatchCodeNames) c->addItem(QLatin1String(n));
  c->setCurrentIndex(0);
  return c;
}

// A number text, or `dflt` when the text is not a number.
int NumberOr(const QLineEdit* e, int dflt) {
  // An empty edit gives `dflt`, and so does a number too large for int, such as 99999999999.
  bool ok = false;
  const int v = e->text().toInt(&ok);
  return ok ? v : dflt;
}

// Row 1 is a positive match, row 2 a negative one. Row 0 and an empty selection (-1) both give
// "don't care".
SWR::FwMatchMode ModeOf(const QComboBox* c) {
  switch (c->currentIndex()) {
    case 1: return SWR::FM_POSITIVE;
    case 2: return SWR::FM_NEGATIVE;
    default: return SWR::FM_DONT_CARE;
  }
}

// Uses the mode's value directly as the row, so loading and saving a rule keeps its mode just as
// long as the enum values equal the rows ModeOf reads. A mode outside 0 to 2 is shown as row 0.
void SelectMode(QComboBox* c, int mode) { c->setCurrentIndex(mode >= 0 && mode < 3 ? mode : 0); }

// Returns the first row whose data equals the value, or -1. Callers pass -1 on to setCurrentIndex,
// which then shows no selection.
int ItemByData(const QComboBox* c, int value) {
  for (int i = 0; i < c->count(); ++i)
    if (c->itemData(i).toInt() == value) return i;
  return -1;
}

}  // namespace fwruleedit

// The combo starts empty; LoadRule fills it. Its row number is itself the reject code, which is
// how ValidateData and SaveChanges read it.
TFirewallRejectCodeFrame::TFirewallRejectCodeFrame(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FirewallRejectCodeFrame"));
  auto* h = new QHBoxLayout(this);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(new QLabel(QStringLiteral("Reject code"), this));
  cbRejectCode = new QComboBox(this);
  cbRejectCode->setObjectName(QStringLiteral("cbRejectCode"));
  h->addWidget(cbRejectCode, 1);
}

// Serves both the map and the masquerade action. The addresses set here are what a user sees on
// switching a rule to mapping, because LoadRule replaces them just for rules that already map or
// masquerade.
TFireWallMapActionFrame::TFireWallMapActionFrame(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("FireWallMapActionFrame"));
  auto* g = new QGridLayout(this);
  g->setContentsMargins(0, 0, 0, 0);
  lbLowIP = new QLabel(QStringLiteral("Low IP Address"), this);
  lbHighIP = new QLabel(QStringLiteral("High IP Address"), this);
  lbLowPort = new QLabel(QStringLiteral("Low Port"), this);
  lbHighPort = new QLabel(QStringLiteral("High Port"), this);
  edLowIP = new VelmGrid::TCustomVelmIPAddress(this);
  edLowIP->setObjectName(QStringLiteral("edLowIP"));
  edLowIP->SetText(QStringLiteral("192.168.0.1"));
  edHighIP = new VelmGrid::TCustomVelmIPAddress(this);
  edHighIP->setObjectName(QStringLiteral("edHighIP"));
  edHighIP->SetText(QStringLiteral("192.168.0.255"));
  edLowPort = fwruleedit::NumberEdit(this, "edLowPort", QStringLiteral("1"));
  edHighPort = fwruleedit::NumberEdit(this, "edHighPort", QStringLiteral("65535"));
  g->addWidget(lbLowIP, 0, 0);
  g->addWidget(edLowIP, 0, 1);
  g->addWidget(lbHighIP, 0, 2);
  g->addWidget(edHighIP, 0, 3);
  g->addWidget(lbLowPort, 1, 0);
  g->addWidget(edLowPort, 1, 1);
  g->addWidget(lbHighPort, 1, 2);
  g->addWidget(edHighPort, 1, 3);
}

TfrmFirewallRuleEditor::TfrmFirewallRuleEditor(QWidget* parent) : TVelmDialog(parent) {
  using namespace fwruleedit;
  setObjectName(QStringLiteral("frmFirewallRuleEditor"));
  setWindowTitle(QStringLiteral("Firewall Rule Editor"));
  auto* v = new QVBoxLayout(this);

  auto* proto = new QGroupBox(QStringLiteral("Protocol"), this);
  auto* pg = new QHBoxLayout(proto);
  cbProtocolMC = MatchSelector(proto, "cbProtocolMC");
  cbProtocol = new QComboBox(proto);
  cbProtocol->setObjectName(QStringLiteral("cbProtocol"));
  // Three digits still allow 256 to 999, which ValidateData turns down.
  edProtocolNum = NumberEdit(proto, "edProtocolNum", QString(), 3);
  pg->addWidget(cbProtocolMC);
  pg->addWidget(new QLabel(QStringLiteral("Name"), proto));
  pg->addWidget(cbProtocol, 1);
  pg->addWidget(new QLabel(QStringLiteral("Number"), proto));
  pg->addWidget(edProtocolNum);

  auto* action = new QGroupBox(QStringLiteral("Action"), this);
  auto* ag = new QVBoxLayout(action);
  cbAction = new QComboBox(action);
  cbAction->setObjectName(QStringLiteral("cbAction"));
  FireWallMapActionFrame = new TFireWallMapActionFrame(action);
  FirewallRejectCodeFrame = new TFirewallRejectCodeFrame(action);
  // Hidden until UpdateControls finds the reject action selected, which then shows this frame in
  // place of the map frame.
  FirewallRejectCodeFrame->hide();
  ag->addWidget(cbAction);
  ag->addWidget(FireWallMapActionFrame);
  ag->addWidget(FirewallRejectCodeFrame);

  // Builds the group for one end of the rule. Both ends share this layout and differ in object
  // names, captions and the members that receive the widgets, so a new field needs an assignment
  // in both branches at the end.
  auto side = [&](const char* caption, const char* ipLabel, bool dest) {
    auto* box = new QGroupBox(QLatin1String(caption), this);
    auto* g = new QGridLayout(box);
    QComboBox* ipmc = MatchSelector(box, dest ? "cbDestIPMC" : "cbSrcIPMC");
    auto* ip = new VelmGrid::TCustomVelmIPAddress(box);
    ip->setObjectName(QLatin1String(dest ? "edDestIP" : "edSrcIP"));
    auto* nml = new VelmGrid::TCustomVelmIPMask(box);
    nml->setObjectName(QLatin1String(dest ? "edDestNML" : "edSrcNML"));
    // A mask length of 0 can be shown and entered here; ValidateData refuses it once the address
    // is matched on.
    nml->SetMinNML(0);
    nml->SetMaxNML(32);
    QComboBox* portmc = MatchSelector(box, dest ? "cbDestPortMC" : "cbSrcPortMC");
    QLineEdit* low = NumberEdit(box, dest ? "edDestPortLow" : "edSrcPortLow", QStringLiteral("0"));
    QLineEdit* high = NumberEdit(box, dest ? "edDestPortHigh" : "edSrcPortHigh", QStringLiteral("65535"));
    auto* service = new QComboBox(box);
    service->setObjectName(QLatin1String(dest ? "cbDestService" : "cbSrcService"));
    auto* ipLb = new QLabel(QLatin1String(ipLabel), box);
    auto* nmlLb = new QLabel(QStringLiteral("Mask"), box);
    auto* lowLb = new QLabel(QStringLiteral("Port Low"), box);
    auto* highLb = new QLabel(QStringLiteral("High"), box);
    auto* serviceLb = new QLabel(QStringLiteral("Service"), box);
    g->addWidget(ipmc, 0, 0);
    g->addWidget(ipLb, 0, 1);
    g->addWidget(ip, 0, 2);
    g->addWidget(nmlLb, 0, 3);
    g->addWidget(nml, 0, 4);
    g->addWidget(portmc, 1, 0);
    g->addWidget(lowLb, 1, 1);
    g->addWidget(low, 1, 2);
    g->addWidget(highLb, 1, 3);
    g->addWidget(high, 1, 4);
    g->addWidget(serviceLb, 2, 1);
    g->addWidget(service, 2, 2, 1, 3);
    // Every later method reaches the widgets through these members, so they must be set before the
    // signals are connected and before LoadRule runs.
    if (dest) {
      cbDestIPMC = ipmc, edDestIP = ip, edDestNML = nml, cbDestPortMC = portmc;
      edDestPortLow = low, edDestPortHigh = high, cbDestService = service;
      lbDestIP = ipLb, lbDestNML = nmlLb, lbDestPortLow = lowLb, lbDestPortHigh = highLb, lbDestService = serviceLb;
    } else {
      cbSrcIPMC = ipmc, edSrcIP = ip, edSrcNML = nml, cbSrcPortMC = portmc;
      edSrcPortLow = low, edSrcPortHigh = high, cbSrcService = service;
      lbSrcIP = ipLb, lbSrcNML = nmlLb, lbSrcPortLow = lowLb, lbSrcPortHigh = highLb, lbSrcService = serviceLb;
    }
    return box;
  };
  QGroupBox* dest = side("Destination IP", "Dest IP", true);
  QGroupBox* src = side("Source IP", "Source IP", false);

  auto* more = new QWidget(this);
  auto* mg = new QGridLayout(more);
  mg->setContentsMargins(0, 0, 0, 0);
  cbICMPMC = MatchSelector(more, "cbICMPMC");
  cbICMPPacketType = new QComboBox(more);
  cbICMPPacketType->setObjectName(QStringLiteral("cbICMPPacketType"));
  edICMPTypeNum = NumberEdit(more, "edICMPTypeNum", QString(), 3);
  cbICMPPacketCode = new QComboBox(more);
  cbICMPPacketCode->setObjectName(QStringLiteral("cbICMPPacketCode"));
  edICMPCodeNum = NumberEdit(more, "edICMPCodeNum", QString(), 3);
  cbSYNMC = MatchSelector(more, "cbSYNMC");
  cbFragmentedMC = MatchSelector(more, "cbFragmentedMC");
  edRateLimit = NumberEdit(more, "edRateLimit", QStringLiteral("0"));
  edRateBurst = NumberEdit(more, "edRateBurst", QStringLiteral("0"));
  mg->addWidget(cbICMPMC, 0, 0);
  lbICMPType = new QLabel(QStringLiteral("ICMP Pkt Type"), more);
  lbICMPCode = new QLabel(QStringLiteral("Code"), more);
  lbSYN = new QLabel(QStringLiteral("TCP Packet with SYN Flag"), more);
  mg->addWidget(lbICMPType, 0, 1);
  mg->addWidget(cbICMPPacketType, 0, 2);
  mg->addWidget(edICMPTypeNum, 0, 3);
  mg->addWidget(lbICMPCode, 0, 4);
  mg->addWidget(cbICMPPacketCode, 0, 5);
  mg->addWidget(edICMPCodeNum, 0, 6);
  mg->addWidget(cbSYNMC, 1, 0);
  mg->addWidget(lbSYN, 1, 1, 1, 2);
  mg->addWidget(cbFragmentedMC, 2, 0);
  mg->addWidget(new QLabel(QStringLiteral("Fragmented IP Packets"), more), 2, 1, 1, 2);
  mg->addWidget(new QLabel(QStringLiteral("Rate Limited to"), more), 3, 0);
  mg->addWidget(edRateLimit, 3, 1);
  mg->addWidget(new QLabel(QStringLiteral("per second with Allowable Burst up to"), more), 3, 2, 1, 3);
  mg->addWidget(edRateBurst, 3, 5);

  auto* states = new QGroupBox(this);
  auto* sg = new QHBoxLayout(states);
  lbSessionStates = new QLabel(QStringLiteral("Session State Matches"), states);
  chkSSM_New = new QCheckBox(QStringLiteral("New"), states);
  chkSSM_New->setObjectName(QStringLiteral("chkSSM_New"));
  chkSSM_Established = new QCheckBox(QStringLiteral("Established"), states);
  chkSSM_Established->setObjectName(QStringLiteral("chkSSM_Established"));
  chkSSM_Related = new QCheckBox(QStringLiteral("Related"), states);
  chkSSM_Related->setObjectName(QStringLiteral("chkSSM_Related"));
  chkSSM_Invalid = new QCheckBox(QStringLiteral("Invalid"), states);
  chkSSM_Invalid->setObjectName(QStringLiteral("chkSSM_Invalid"));
  sg->addWidget(lbSessionStates);
  // This is the same order as in LoadRule's byState array and SaveChanges's boxes, though those
  // two do not depend on the layout.
  for (QCheckBox* c : {chkSSM_New, chkSSM_Established, chkSSM_Related, chkSSM_Invalid}) sg->addWidget(c);

  auto* top = new QHBoxLayout;
  top->addWidget(proto, 1);
  top->addWidget(action, 1);
  v->addLayout(top);
  v->addWidget(dest);
  v->addWidget(src);
  v->addWidget(more);
  v->addWidget(states);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  btHelp = new QPushButton(QStringLiteral("Help"), this);
  btOK = new QPushButton(QStringLiteral("OK"), this);
  btOK->setObjectName(QStringLiteral("btOK"));
  btOK->setDefault(true);
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  bottom->addWidget(btHelp);
  bottom->addWidget(btOK);
  bottom->addWidget(btCancel);
  v->addLayout(bottom);

  // The dialog closes from btOKClick itself, and just when the input is valid.
  connect(btOK, &QPushButton::clicked, this, [this] { btOKClick(); });
  connect(btCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
  auto update = [this] {
    if (!FUpdating) UpdateControls();
  };
  // `activated` is emitted for a user's choice and not for setCurrentIndex, just as `textEdited`
  // is not emitted for setText. The changes UpdateControls makes to these widgets therefore do not
  // call it again.
  for (QComboBox* c : {cbSrcIPMC, cbDestIPMC, cbSrcPortMC, cbDestPortMC, cbICMPMC, cbSYNMC, cbFragmentedMC, cbAction})
    connect(c, &QComboBox::activated, this, update);
  connect(cbProtocolMC, &QComboBox::activated, this, [this] {
    if (FUpdating) return;
    // Turning the protocol match off also selects "Any" (0). UpdateControls then clears the
    // number, and an empty number is saved as 0.
    if (cbProtocolMC->currentIndex() == 0) cbProtocol->setCurrentIndex(FindItemInProtocolCombo(0));
    FillServiceCombo();
    UpdateControls();
  });
  connect(cbProtocol, &QComboBox::activated, this, [this] {
    if (FUpdating) return;
    FillServiceCombo();
    UpdateControls();
  });
  connect(edProtocolNum, &QLineEdit::textEdited, this, [this] {
    bool ok = false;
    const int n = edProtocolNum->text().toInt(&ok);
    // A number without an entry in the list, or an empty edit, leaves the combo unselected.
    // UpdateControls then keeps what was typed, so an unlisted protocol number can still be used.
    cbProtocol->setCurrentIndex(ok ? FindItemInProtocolCombo(n) : -1);
    FillServiceCombo();
    UpdateControls();
  });
  // The number edits hold the ICMP values and the combos mirror them. UpdateControls clears and
  // refills both combos, so the choice has to be in the edit first or it would be lost.
  connect(cbICMPPacketType, &QComboBox::activated, this, [this](int i) {
    edICMPTypeNum->setText(QString::number(cbICMPPacketType->itemData(i).toInt()));
    UpdateControls();
  });
  connect(cbICMPPacketCode, &QComboBox::activated, this, [this](int i) {
    edICMPCodeNum->setText(QString::number(cbICMPPacketCode->itemData(i).toInt()));
    UpdateControls();
  });
  // A typed type changes which codes are offered, so even a plain edit needs the full refresh.
  connect(edICMPTypeNum, &QLineEdit::textEdited, this, [this] { UpdateControls(); });
  connect(edICMPCodeNum, &QLineEdit::textEdited, this, [this] { UpdateControls(); });
  connect(cbSrcService, &QComboBox::activated, this, [this](int i) { ChooseService(true, i); });
  connect(cbDestService, &QComboBox::activated, this, [this](int i) { ChooseService(false, i); });
}

void TfrmFirewallRuleEditor::showEvent(QShowEvent* e) {
  // The rule is loaded once. The record and the SNAT or DNAT kind have to be set before the first
  // show; showing the dialog again keeps what the user has entered. Loading before the base call
  // means the filled widgets are in place when it runs.
  if (!FLoaded) LoadRule();
  TVelmDialog::showEvent(e);
}

// The item data is the protocol number, and lookups go by that data rather than by the row. Number
// 0 is entered by hand as "Any", so the name table is read from 1.
void TfrmFirewallRuleEditor::FillProtocolCombo() {
  cbProtocol->clear();
  cbProtocol->addItem(QStringLiteral("Any"), 0);
  for (int n = 1; n < constAssignedIPProtocolsCount; ++n)
    cbProtocol->addItem(QStringLiteral("%1 %2").arg(n).arg(QLatin1String(constIPProtocolNames[std::size_t(n)])), n);
}

int TfrmFirewallRuleEditor::FindItemInProtocolCombo(int number) const { return fwruleedit::ItemByData(cbProtocol, number); }

// Despite its name this returns the protocol number, not a row: 0 for "Any", 6 for TCP, and -1
// when nothing is selected, as for a number the list does not have.
int TfrmFirewallRuleEditor::GetCurProtocolIndex() const {
  const int i = cbProtocol->currentIndex();
  return i < 0 ? -1 : cbProtocol->itemData(i).toInt();
}

// Reads the typed number, so unlike GetCurProtocolIndex it also reports numbers without a list
// entry. Empty text gives 0, which callers must tell apart from a typed 0 by looking at the text.
int TfrmFirewallRuleEditor::SafeGetCurProtocolNum() const { return fwruleedit::NumberOr(edProtocolNum, 0); }

// With no action selected the answer is accept, so callers that care whether one is selected check
// cbAction's row first.
int TfrmFirewallRuleEditor::SafeGetCurActionCode() const {
  const int i = cbAction->currentIndex();
  return i < 0 ? int(SWR::FA_ACCEPT) : cbAction->itemData(i).toInt();
}

// An empty type or code counts as 255, the same value SaveChanges stores for it.
int TfrmFirewallRuleEditor::GetCurICMPTypeID() const { return fwruleedit::NumberOr(edICMPTypeNum, 255); }
int TfrmFirewallRuleEditor::GetCurICMPCodeID() const { return fwruleedit::NumberOr(edICMPCodeNum, 255); }

void TfrmFirewallRuleEditor::LoadRule() {
  using namespace fwruleedit;
  FLoaded = true;
  // Set for the whole load so that handlers testing the flag do nothing while the fields hold a
  // mix of old and new values.
  FUpdating = true;
  const SWR::FwRule& r = FRuleRecord.Rule;
  if (IsDNATOrSNATRule()) setWindowTitle(QStringLiteral("NAT Rule Editor"));
  FillProtocolCombo();
  cbAction->clear();
  std::vector<SWR::FwActionCode> actions{SWR::FA_ACCEPT, SWR::FA_DROP};
  // The actions offered depend on the kind of rule: source NAT adds map and masquerade,
  // destination NAT adds map, and a plain firewall rule adds reject. Accept and drop are offered
  // for all three.
  if (FIsSNATRule) actions.insert(actions.end(), {SWR::FA_MAP, SWR::FA_MASQUERADE});
  else if (FIsDNATRule) actions.push_back(SWR::FA_MAP);
  else actions.push_back(SWR::FA_REJECT);
  for (SWR::FwActionCode a : actions) cbAction->addItem(FW_GetActionText(a), int(a));
  cbAction->setCurrentIndex(0);
  QComboBox* rc = FirewallRejectCodeFrame->cbRejectCode;
  rc->clear();
  // The row is used as the reject code, so the name table has to follow the order of the
  // FwRejectCode values.
  for (std::size_t i = 0; i < constRejectCodeNames.size(); ++i) rc->addItem(QLatin1String(constRejectCodeNames[i]), int(i));

  SelectMode(cbProtocolMC, r.proto_mode);
  SelectMode(cbSrcIPMC, r.src_mode);
  SelectMode(cbDestIPMC, r.dst_mode);
  SelectMode(cbSrcPortMC, r.sport_mode);
  SelectMode(cbDestPortMC, r.dport_mode);
  SelectMode(cbICMPMC, r.icmp_mode);
  SelectMode(cbSYNMC, r.tcp_syn_mode);
  SelectMode(cbFragmentedMC, r.frag_mode);
  const int a = ItemByData(cbAction, int(r.action));
  // A stored action that this kind of rule does not offer leaves the first entry, accept,
  // selected.
  if (a >= 0) cbAction->setCurrentIndex(a);
  cbProtocol->setCurrentIndex(FindItemInProtocolCombo(r.proto));
  // The number is written as well as the combo, because a protocol missing from the list can be
  // shown in the edit alone.
  edProtocolNum->setText(QString::number(r.proto));
  edSrcIP->SetIPv4(r.src_addr);
  edDestIP->SetIPv4(r.dst_addr);
  edSrcNML->SetNML(int(r.src_nml));
  edDestNML->SetNML(int(r.dst_nml));
  edSrcPortLow->setText(QString::number(r.sport_l));
  edSrcPortHigh->setText(QString::number(r.sport_h));
  edDestPortLow->setText(QString::number(r.dport_l));
  edDestPortHigh->setText(QString::number(r.dport_h));
  edICMPTypeNum->setText(QString::number(r.icmp_type));
  edICMPCodeNum->setText(QString::number(r.icmp_code));
  for (QCheckBox* c : {chkSSM_New, chkSSM_Established, chkSSM_Related, chkSSM_Invalid}) c->setChecked(false);
  QCheckBox* byState[] = {chkSSM_New, chkSSM_Established, chkSSM_Related, chkSSM_Invalid};
  // The state value is used as the index into byState, so that array must follow the FwStateCode
  // values. Slots marked "don't care" are skipped because SaveChanges fills them with FS_NEW;
  // without the test, a rule with no states would tick New.
  for (int k = 0; k < 8; ++k) {
    const int state = int(r.state[k]);
    if (r.state_mode[k] != SWR::FM_DONT_CARE && state >= 0 && state < 4) byState[state]->setChecked(true);
  }
  // Needs the protocol selected above, as that decides which services are listed.
  FillServiceCombo();
  // Row 0 is the fallback: SelectServiceByPorts changes the selection just when a listed service
  // has exactly the rule's ports. It reads the port edits, so they must be filled by now.
  if (cbSrcService->count() > 0) cbSrcService->setCurrentIndex(0);
  if (cbDestService->count() > 0) cbDestService->setCurrentIndex(0);
  SelectServiceByPorts(cbSrcService, edSrcPortLow, edSrcPortHigh);
  SelectServiceByPorts(cbDestService, edDestPortLow, edDestPortHigh);
  edRateLimit->setText(QString::number(r.limit));
  edRateBurst->setText(QString::number(r.burst));
  if (r.action == SWR::FA_REJECT) {
    // A code beyond the list leaves no selection, and ValidateData then asks for one.
    rc->setCurrentIndex(int(r.reject_code) < rc->count() ? int(r.reject_code) : -1);
  } else if (r.action == SWR::FA_MAP || r.action == SWR::FA_MASQUERADE) {
    FireWallMapActionFrame->edLowIP->SetIPv4(r.nat_addr_l);
    FireWallMapActionFrame->edHighIP->SetIPv4(r.nat_addr_h);
    FireWallMapActionFrame->edLowPort->setText(QString::number(r.nat_port_l));
    FireWallMapActionFrame->edHighPort->setText(QString::number(r.nat_port_h));
  }
  FUpdating = false;
  // Comes last because it resets what does not fit the protocol. Run before the protocol was
  // selected, it would find neither TCP nor UDP and drop the port and SYN modes just loaded.
  UpdateControls();
}

// Both bounds must match: ports 80 to 80 select a service defined as 80 to 80, while 80 to 90 does
// not. The combo row is not the table index, so the record is found through the item data.
void TfrmFirewallRuleEditor::SelectServiceByPorts(QComboBox* cb, QLineEdit* low, QLineEdit* high) {
  const int l = fwruleedit::NumberOr(low, 0);
  const int h = fwruleedit::NumberOr(high, 0);
  for (int i = 0; i < cb->count(); ++i) {
    const TFirewallServiceRecord& s = constDefinedServices[std::size_t(cb->itemData(i).toInt())];
    if (s.PortLow == l && s.PortHigh == h) cb->setCurrentIndex(i);  // the latest match wins
  }
}

void TfrmFirewallRuleEditor::FillServiceCombo() {
  const int proto = GetCurProtocolIndex();
  // An unlisted protocol leaves the previous service lists as they are.
  if (proto < 0) return;
  for (QComboBox* cb : {cbSrcService, cbDestService}) {
    // The selection is kept by its text, because the same service can be on a different row once
    // the protocol filter changes.
    const QString keep = cb->currentText();
    const QSignalBlocker quiet(cb);
    cb->clear();
    for (int i = 0; i < constDefinedServicesCount; ++i) {
      const TFirewallServiceRecord& s = constDefinedServices[std::size_t(i)];
      // 6 is TCP and 17 is UDP. For UDP the list holds services marked ipAny, ipTCPorUDP and
      // ipUDP; for ICMP (1) just those marked ipAny.
      const bool offered = s.Protocol == ipAny || (s.Protocol == ipTCPorUDP && (proto == 6 || proto == 17)) ||
                           (s.Protocol == ipTCP && proto == 6) || (s.Protocol == ipUDP && proto == 17);
      if (offered)
        cb->addItem(QStringLiteral("%1 (%2)").arg(QLatin1String(s.Name), QLatin1String(s.Ports)), i);
    }
    const int again = cb->findText(keep);
    // If the kept service is no longer offered, the first entry is selected. The port edits are
    // not touched here.
    cb->setCurrentIndex(again >= 0 ? again : (cb->count() > 0 ? 0 : -1));
  }
}

void TfrmFirewallRuleEditor::ChooseService(bool source, int index) {
  QComboBox* cb = source ? cbSrcService : cbDestService;
  QLineEdit* low = source ? edSrcPortLow : edDestPortLow;
  QLineEdit* high = source ? edSrcPortHigh : edDestPortHigh;
  if (index < 0 || index >= cb->count()) return;
  cb->setCurrentIndex(index);
  // The first entry stands for the whole port range, whatever its table record holds.
  if (index == 0) {
    low->setText(QStringLiteral("0"));
    high->setText(QStringLiteral("65535"));
    return;
  }
  const TFirewallServiceRecord& s = constDefinedServices[std::size_t(cb->itemData(index).toInt())];
  // A negative bound in the table means the service does not set that port, so the edit keeps its
  // value.
  if (s.PortLow >= 0) low->setText(QString::number(s.PortLow));
  if (s.PortHigh >= 0) high->setText(QString::number(s.PortHigh));
  UpdateControls();
}

// Brings enabled states and dependent values in line with the current choices. The order matters:
// the protocol decides the ICMP, port and SYN selectors, and those, once reset, decide the fields
// behind them.
void TfrmFirewallRuleEditor::UpdateControls() {
  FUpdating = true;
  const int action = cbAction->currentIndex() >= 0 ? SafeGetCurActionCode() : -1;
  TFireWallMapActionFrame* map = FireWallMapActionFrame;
  // With no action selected both frames stay as they were.
  if (action >= 0) {
    map->setVisible(action == SWR::FA_MAP || action == SWR::FA_MASQUERADE);
    // isHidden tells whether this frame itself was hidden, whereas isVisible would also be false
    // while the dialog is not on screen.
    if (!map->isHidden()) {
      // Masquerade uses just the ports of this frame, so its address fields are disabled.
      const bool addr = action == SWR::FA_MAP;
      for (QWidget* w : {static_cast<QWidget*>(map->lbLowIP), static_cast<QWidget*>(map->lbHighIP)}) w->setEnabled(addr);
      map->edLowIP->SetEnabled(addr);
      map->edHighIP->SetEnabled(addr);
    }
    FirewallRejectCodeFrame->setVisible(action == SWR::FA_REJECT);
  }

  const bool protoSet = cbProtocolMC->currentIndex() != 0;
  cbProtocol->setEnabled(protoSet);
  edProtocolNum->setEnabled(protoSet);
  const int proto = GetCurProtocolIndex();
  // The number follows the combo: "Any" clears it, and a listed protocol rewrites it, so a typed
  // "006" becomes "6". With -1 the typed number stays.
  if (proto == 0) edProtocolNum->clear();
  else if (proto > 0) edProtocolNum->setText(QString::number(proto));

  // The ICMP fields are open for protocol 1 with either a positive or a negative match, unlike the
  // ports below.
  const bool icmp = proto == 1 && protoSet;
  cbICMPMC->setEnabled(icmp);
  // Resetting the selector as well as disabling it matters, because SaveChanges reads its row even
  // when it is disabled. The line after it relies on the reset value.
  if (!icmp) cbICMPMC->setCurrentIndex(0);
  const bool icmpSet = icmp && cbICMPMC->currentIndex() != 0;
  for (QWidget* w : {static_cast<QWidget*>(cbICMPPacketType), static_cast<QWidget*>(edICMPTypeNum),
                     static_cast<QWidget*>(cbICMPPacketCode), static_cast<QWidget*>(edICMPCodeNum),
                     static_cast<QWidget*>(lbICMPType), static_cast<QWidget*>(lbICMPCode)})
    w->setEnabled(icmpSet);

  // Ports have a meaning just for a positive match on TCP or UDP. With "does not match" and
  // protocol 6, both port selectors go back to row 0 and their fields are disabled.
  const bool ports = (proto == 6 || proto == 17) && cbProtocolMC->currentIndex() == 1;
  cbSrcPortMC->setEnabled(ports);
  cbDestPortMC->setEnabled(ports);
  if (!ports) {
    cbSrcPortMC->setCurrentIndex(0);
    cbDestPortMC->setCurrentIndex(0);
  }
  const bool srcPorts = ports && cbSrcPortMC->currentIndex() != 0;
  const bool dstPorts = ports && cbDestPortMC->currentIndex() != 0;
  for (QWidget* w : {static_cast<QWidget*>(edSrcPortLow), static_cast<QWidget*>(edSrcPortHigh),
                     static_cast<QWidget*>(cbSrcService), static_cast<QWidget*>(lbSrcPortLow),
                     static_cast<QWidget*>(lbSrcPortHigh), static_cast<QWidget*>(lbSrcService)})
    w->setEnabled(srcPorts);
  for (QWidget* w : {static_cast<QWidget*>(edDestPortLow), static_cast<QWidget*>(edDestPortHigh),
                     static_cast<QWidget*>(cbDestService), static_cast<QWidget*>(lbDestPortLow),
                     static_cast<QWidget*>(lbDestPortHigh), static_cast<QWidget*>(lbDestService)})
    w->setEnabled(dstPorts);
  // The SYN flag exists in TCP alone, so it follows the same rule with protocol 6.
  const bool syn = proto == 6 && cbProtocolMC->currentIndex() == 1;
  cbSYNMC->setEnabled(syn);
  lbSYN->setEnabled(syn);
  if (!syn) cbSYNMC->setCurrentIndex(0);
  for (QWidget* w : {static_cast<QWidget*>(map->edLowPort), static_cast<QWidget*>(map->edHighPort),
                     static_cast<QWidget*>(map->lbLowPort), static_cast<QWidget*>(map->lbHighPort)})
    w->setEnabled(ports);
  // Map ports start at 1 in ValidateData, while the other branch writes 0. Going from ICMP to TCP
  // thus turns a low port of "0" into "1" and leaves "65535" as the high port.
  if (ports) {
    if (map->edLowPort->text() == QStringLiteral("0")) map->edLowPort->setText(QStringLiteral("1"));
  } else {
    map->edLowPort->setText(QStringLiteral("0"));
    map->edHighPort->setText(QStringLiteral("65535"));
  }

  // Both match modes open the address fields; just "don't care" closes them.
  const bool src = cbSrcIPMC->currentIndex() != 0;
  const bool dst = cbDestIPMC->currentIndex() != 0;
  edSrcIP->SetEnabled(src);
  edSrcNML->SetEnabled(src);
  edDestIP->SetEnabled(dst);
  edDestNML->SetEnabled(dst);
  for (QLabel* l : {lbSrcIP, lbSrcNML}) l->setEnabled(src);
  for (QLabel* l : {lbDestIP, lbDestNML}) l->setEnabled(dst);

  const bool states = proto == 1 || proto == 6 || proto == 17;
  for (QWidget* w : {static_cast<QWidget*>(chkSSM_New), static_cast<QWidget*>(chkSSM_Established),
                     static_cast<QWidget*>(chkSSM_Related), static_cast<QWidget*>(chkSSM_Invalid),
                     static_cast<QWidget*>(lbSessionStates)})
    w->setEnabled(states);

  // Runs while FUpdating is still set, as it empties and refills both ICMP combos from the number
  // edits.
  FillICMPCodeAndTypeCombos();
  FUpdating = false;
}

void TfrmFirewallRuleEditor::FillICMPCodeAndTypeCombos() {
  cbICMPPacketType->clear();
  for (const TICMPTypeRec& t : constICMPTypeRecords)
    cbICMPPacketType->addItem(QString::asprintf("%3d %s", t.TypeID, t.Name), int(t.TypeID));
  SetICMPPacketTypeCombo();
  cbICMPPacketCode->clear();
  bool ok = false;
  const int type = edICMPTypeNum->text().toInt(&ok);
  // An empty type or one outside 0 to 255 is looked up as 255. Without the check the cast would
  // wrap, and 300 would be looked up as type 44.
  const TICMPCodeListKind kind = FW_ICMPType2CodeListKind(std::uint8_t(ok && type >= 0 && type <= 255 ? type : 255));
  // A code is listed if it belongs to any type, if the type accepts any code, or if the two kinds
  // are the same.
  for (const TICMPType2CodeRec& c : constICMPType2CodeRecs)
    if (c.ICMPCodeKind == icmpAny || kind == icmpAny || c.ICMPCodeKind == kind)
      cbICMPPacketCode->addItem(QString::asprintf("%3d %s", c.CodeID, c.Name), int(c.CodeID));
  SetICMPPacketCodeCombo();
}

void TfrmFirewallRuleEditor::SetICMPPacketTypeCombo() {
  bool ok = false;
  const int n = edICMPTypeNum->text().toInt(&ok);
  if (!ok) cbICMPPacketType->setCurrentIndex(-1);
  else if (n == 255) cbICMPPacketType->setCurrentIndex(0);
  else cbICMPPacketType->setCurrentIndex(fwruleedit::ItemByData(cbICMPPacketType, n));
}

void TfrmFirewallRuleEditor::SetICMPPacketCodeCombo() {
  bool ok = false;
  const int n = edICMPCodeNum->text().toInt(&ok);
  cbICMPPacketCode->setCurrentIndex(ok ? fwruleedit::ItemByData(cbICMPPacketCode, n) : -1);
}

// Returns the first problem found as text, or an empty string when the rule can be saved. It
// changes nothing, so the user can correct the input and press OK again.
QString TfrmFirewallRuleEditor::ValidateData() const {
  using namespace fwruleedit;
  const int action = SafeGetCurActionCode();
  if (cbAction->currentIndex() >= 0 && action == SWR::FA_REJECT) {
    const int code = FirewallRejectCodeFrame->cbRejectCode->currentIndex();
    if (code < 0) return QStringLiteral("Please specify Reject code!");
    // A reset is a TCP reply, so this code needs protocol 6 to be selected.
    if (code == SWR::FRC_TCP_RST && GetCurProtocolIndex() != 6) return QStringLiteral("REJECT with tcp-reset in non-TCP rule!");
  }
  const int mc = cbProtocolMC->currentIndex();
  // Matching for or against "Any" says nothing about a packet, so a protocol match in either mode
  // needs a definite protocol.
  if ((mc == 1 || mc == 2) && GetCurProtocolIndex() == 0)
    return QStringLiteral("\"Does not match ANY protocol\" or \"Matches ANY\" are invalid rules!");
  // Saving narrows the number to 8 bits: without this check 300 would be stored as 44.
  if (SafeGetCurProtocolNum() > 255) return QStringLiteral("Protocol number is out of range!");
  if (mc != 0 && edProtocolNum->text().isEmpty()) return QStringLiteral("Protocol is undefined!");
  // An address match needs both a nonzero address and a nonzero mask length; to accept any source
  // the selector is set to "don't care" instead.
  if (cbSrcIPMC->currentIndex() != 0 && (edSrcIP->IPv4() == 0 || edSrcNML->NML() == 0))
    return QStringLiteral("Source IP address or NML should be defined!");
  if (cbDestIPMC->currentIndex() != 0 && (edDestIP->IPv4() == 0 || edDestNML->NML() == 0))
    return QStringLiteral("Destination IP address or NML should be defined!");
  struct Range {
    QString name;
    const QLineEdit* low;
    const QLineEdit* high;
    int lowest;
  };
  // Both ends are checked even when their port match is off, because SaveChanges stores these
  // numbers in either case.
  std::vector<Range> ranges{{QStringLiteral("Source"), edSrcPortLow, edSrcPortHigh, 0},
                            {QStringLiteral("Destination"), edDestPortLow, edDestPortHigh, 0}};
  const TFireWallMapActionFrame* map = FireWallMapActionFrame;
  // The map ports are checked just when the frame is shown and the protocol has ports. Otherwise
  // UpdateControls has put 0 there, which would fail the lower bound of 1.
  if (!map->isHidden() && map->edLowPort->isEnabled())
    ranges.push_back({action == SWR::FA_MAP ? QStringLiteral("Map") : QStringLiteral("Masquerade"), map->edLowPort,
                      map->edHighPort, 1});
  // Both texts are parsed before their bounds are compared, so the message names the bad field.
  // Equal ports pass as a single port; 80 to 70 fails on the last test.
  for (const Range& r : ranges) {
    bool okLow = false, okHigh = false;
    const int low = r.low->text().toInt(&okLow);
    if (!okLow) return QStringLiteral("Invalid value for %1 port low!").arg(r.name);
    const int high = r.high->text().toInt(&okHigh);
    if (!okHigh) return QStringLiteral("Invalid value for %1 port high!").arg(r.name);
    if (low < r.lowest || low > kMaxRulePort) return QStringLiteral("%1: Port Low is out of bound!").arg(r.name);
    if (high < r.lowest || high > kMaxRulePort) return QStringLiteral("%1: Port High is out of bound!").arg(r.name);
    if (high < low) return QStringLiteral("%1: Port Low can not be greater than Port High!").arg(r.name);
  }
  if (cbICMPMC->currentIndex() != 0) {
    // Empty edits are refused here because the getters below would turn them into 255 and let them
    // pass.
    if (edICMPTypeNum->text().isEmpty() || edICMPCodeNum->text().isEmpty())
      return QStringLiteral("Please specify ICMP packet type and code!");
    if (GetCurICMPTypeID() > 255) return QStringLiteral("ICMP packet Type is out of range!");
    if (GetCurICMPCodeID() > 255) return QStringLiteral("ICMP packet Code is out of range!");
  }
  return QString();
}

// Writes the widgets into FRuleRecord.Rule. It expects ValidateData to have passed, since the
// casts to 8 and 16 bits do not check their range.
void TfrmFirewallRuleEditor::SaveChanges() {
  using namespace fwruleedit;
  SWR::FwRule& r = FRuleRecord.Rule;
  r.proto_mode = ModeOf(cbProtocolMC);
  r.proto = std::uint8_t(NumberOr(edProtocolNum, 0));
  r.src_mode = ModeOf(cbSrcIPMC);
  r.src_addr = edSrcIP->IPv4();
  r.src_nml = std::uint32_t(edSrcNML->NML());
  r.sport_mode = ModeOf(cbSrcPortMC);
  r.sport_l = std::uint16_t(NumberOr(edSrcPortLow, 0));
  r.sport_h = std::uint16_t(NumberOr(edSrcPortHigh, 0));
  r.dst_mode = ModeOf(cbDestIPMC);
  r.dst_addr = edDestIP->IPv4();
  r.dst_nml = std::uint32_t(edDestNML->NML());
  r.dport_mode = ModeOf(cbDestPortMC);
  r.dport_l = std::uint16_t(NumberOr(edDestPortLow, 0));
  r.dport_h = std::uint16_t(NumberOr(edDestPortHigh, 0));
  r.icmp_mode = ModeOf(cbICMPMC);
  r.icmp_type = std::uint8_t(NumberOr(edICMPTypeNum, 255));
  r.icmp_code = std::uint8_t(NumberOr(edICMPCodeNum, 255));
  bool ok = false;
  // The rates are not covered by ValidateData. Empty text or a value above 4294967295 is replaced
  // by 0 after a warning, and saving goes on.
  r.limit = edRateLimit->text().toUInt(&ok);
  if (!ok) {
    ShowWarningDlg(QStringLiteral("Illegal Rate Limit value! Set to 0"));
    r.limit = 0;
  }
  r.burst = edRateBurst->text().toUInt(&ok);
  if (!ok) {
    ShowWarningDlg(QStringLiteral("Illegal Rate Burst value! Set to 0"));
    r.burst = 0;
  }
  r.frag_mode = ModeOf(cbFragmentedMC);
  r.tcp_syn_mode = ModeOf(cbSYNMC);
  // Slots left over from the loaded rule are cleared first, since fewer boxes may now be ticked.
  for (int k = 0; k < 8; ++k) {
    r.state_mode[k] = SWR::FM_DONT_CARE;
    r.state[k] = SWR::FS_NEW;
  }
  int slot = 0;
  const std::pair<QCheckBox*, SWR::FwStateCode> boxes[] = {{chkSSM_New, SWR::FS_NEW},
                                                           {chkSSM_Established, SWR::FS_ESTABLISHED},
                                                           {chkSSM_Related, SWR::FS_RELATED},
                                                           {chkSSM_Invalid, SWR::FS_INVALID}};
  // Ticked states are packed from slot 0 on. With Established and Related ticked, slots 0 and 1
  // become positive matches and slots 2 to 7 stay "don't care".
  for (const auto& [box, state] : boxes)
    if (box->isChecked()) {
      r.state_mode[slot] = SWR::FM_POSITIVE;
      r.state[slot] = state;
      ++slot;
    }
  r.action = SWR::FwActionCode(SafeGetCurActionCode());
  // The reject code and the NAT fields are written just for the actions that use them; for other
  // actions the record keeps its earlier values there.
  if (r.action == SWR::FA_REJECT) {
    // An empty selection is -1, which must not be cast to a reject code, so 0 is the floor.
    r.reject_code = SWR::FwRejectCode(std::max(0, FirewallRejectCodeFrame->cbRejectCode->currentIndex()));
  } else if (r.action == SWR::FA_MAP || r.action == SWR::FA_MASQUERADE) {
    TFireWallMapActionFrame* map = FireWallMapActionFrame;
    r.nat_addr_l = map->edLowIP->IPv4();
    r.nat_addr_h = map->edHighIP->IPv4();
    // Returns the edit's port, or 0 after a warning that shows the text. When the protocol has no
    // ports, the edits hold the 0 and 65535 set by UpdateControls, and both pass.
    auto port = [](QLineEdit* e) -> std::uint16_t {
      bool good = false;
      const int v = e->text().toInt(&good);
      if (good && v >= 0 && v <= kMaxRulePort) return std::uint16_t(v);
      ShowWarningDlg(QStringLiteral("Value \"%1\" is not a valid port number! Set to default 0!").arg(e->text()));
      return 0;
    };
    r.nat_port_l = port(map->edLowPort);
    r.nat_port_h = port(map->edHighPort);
  }
}

// An error keeps the dialog open with the record unchanged. Warnings raised by SaveChanges do not
// stop it from closing with mrOk.
void TfrmFirewallRuleEditor::btOKClick() {
  const QString error = ValidateData();
  if (!error.isEmpty()) {
    ShowErrorDlg(QStringLiteral("Error: %1").arg(error));
    return;
  }
  SaveChanges();
  done(mrOk);
}
