// Edit mode of the "Interface Information" window, its address list and the address dialog.
#include "forms/network/InterfaceInfo.h"

#include "common/IPDomainUtils.h"
#include "core/ClusterStatus.h"
#include "core/DllErrors.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "forms/network/SWRConsts.h"
#include "grid/VelmIPAddress.h"
#include "grid/VelmSortedGrid.h"
#include "grid/VelmSpin.h"
#include "uilib/router/SWR_Exports.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ifconfig {

// On these two system types speed and duplex form one choice: the speed list is filled from
// sel_modes and sent with SWR_Config_If_Eth_Mode. Elsewhere they are two lists and two calls.
bool TypeEightOrNine() {
  const std::int32_t t = GetSystemType();
  return t == 8 || t == 9;
}

QString Text(const char* p) { return QString::fromUtf8(p ? p : ""); }

QComboBox* Combo(const QStringList& items, const char* name) {
  auto* c = new QComboBox;
  c->setObjectName(QLatin1String(name));
  c->addItems(items);
  return c;
}

// The range is set before the value because a spin box clamps to its current range. A new QSpinBox
// ends at 99, so a value of 150 set first would become 99.
QSpinBox* Spin(int lo, int hi, int value, const char* name) {
  auto* s = new QSpinBox;
  s->setObjectName(QLatin1String(name));
  s->setRange(lo, hi);
  s->setValue(value);
  return s;
}

// The order matters: index 0 is read as off and index 1 as on wherever these lists are compared or
// sent.
const QStringList kOffOn{QStringLiteral("Disabled"), QStringLiteral("Enabled")};
// Rows of sgPPPParams, counted without the caption row. The confirmation row is the seventh, so it
// can be used only after the grid has been set to seven rows.
constexpr int kPPPRowKeepAlive = 2, kPPPRowRemote = 3, kPPPRowUser = 4, kPPPRowPass = 5, kPPPRowConfirm = 6;

}  // namespace ifconfig

// ---- the address list ----

TIfIPAddress TIfIPAddress::From(const SWR::IfIpAddress& a) {
  TIfIPAddress t;
  t.addr = a.addr;
  t.nml = a.nml;
  t.IsDynamic = a.dynamic;
  t.Editable = a.editable;
  return t;
}

// learned and alt_addr are not kept in the list, so they go out as false and 0 whatever was read.
void TIfIPAddress::CopyToAddrStructure(SWR::IfIpAddress& out) const {
  out.addr = addr;
  out.nml = nml;
  out.dynamic = IsDynamic;
  out.learned = false;
  out.alt_addr = 0;
  out.editable = Editable;
}

// Makes the system's addresses the new baseline: earlier edits are dropped and Changed() is false
// again.
void TRoutingList::FillList(const SWR::IfIpInfo& info) {
  FItems.clear();
  for (std::uint32_t i = 0; i < info.addrs.len; ++i) FItems.push_back(TIfIPAddress::From(info.addrs.val[i]));
  FChanged = false;
}

int TRoutingList::AddAddress(std::uint32_t addr, std::uint8_t nml, bool isDynamic) {
  FItems.push_back(TIfIPAddress{addr, nml, isDynamic, true});
  FChanged = true;
  return Count() - 1;
}

// The index is not checked, here or in the two methods below; callers must pass a listed one. The
// list counts as changed even if the values are the same, which is why aEditAddressExecute asks
// AddressWasEdited first.
void TRoutingList::EditAddress(int i, std::uint32_t addr, std::uint8_t nml, bool isDynamic) {
  TIfIPAddress& a = FItems[std::size_t(i)];
  a.addr = addr;
  a.nml = nml;
  a.IsDynamic = isDynamic;
  FChanged = true;
}

void TRoutingList::DeleteAddress(int i) {
  FItems.erase(FItems.begin() + i);
  FChanged = true;
}

// The order of the list carries meaning: the first three places are shown as Primary, Secondary
// and Tertiary, and the addresses are sent in this order.
void TRoutingList::ExchangeAddresses(int a, int b) {
  std::swap(FItems[std::size_t(a)], FItems[std::size_t(b)]);
  FChanged = true;
}

// Sends the complete list, not the differences; an empty list goes out as length 0 with a null
// pointer. IfaceName must have been set, as SetEditMode does, or nothing is sent. FChanged is
// cleared last, so a call that throws leaves the list marked as changed.
void TRoutingList::SaveIPRouting() {
  if (IfaceName.isEmpty()) return;
  const QByteArray name = IfaceName.toUtf8();
  std::vector<SWR::IfIpAddress> addrs(FItems.size());
  for (std::size_t i = 0; i < FItems.size(); ++i) FItems[i].CopyToAddrStructure(addrs[i]);
  SWR::a_if_ip_addr_set a{};
  a.ifname = const_cast<char*>(name.constData());
  a.addrs.len = std::uint32_t(addrs.size());
  a.addrs.val = addrs.empty() ? nullptr : addrs.data();
  SWR_If_IP_Addr_Set(&a);
  FChanged = false;
}

// ---- the address dialog ----

TdlgAddEditIPAddress::TdlgAddEditIPAddress(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("dlgAddEditIPAddress"));
  setWindowTitle(QStringLiteral("Add/Edit IP Address"));
  auto* v = new QVBoxLayout(this);
  auto* f = new QFormLayout;
  ipedAddress = new VelmGrid::TCustomVelmIPAddress(this);
  ipedAddress->setObjectName(QStringLiteral("ipedAddress"));
  ipmedMask = new VelmGrid::TCustomVelmIPMask(this);
  ipmedMask->setObjectName(QStringLiteral("ipmedMask"));
  ipmedMask->SetMinNML(0);
  ipmedMask->SetMaxNML(32);
  f->addRow(QStringLiteral("I&P Address"), ipedAddress);
  f->addRow(QStringLiteral("&Subnet Mask"), ipmedMask);
  v->addLayout(f);
  auto* b = new QHBoxLayout;
  b->addStretch();
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  btOK = new QPushButton(QStringLiteral("OK"), this);
  btOK->setDefault(true);
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  for (QPushButton* p : {help, btOK, btCancel}) b->addWidget(p);
  v->addLayout(b);
  connect(btOK, &QPushButton::clicked, this, [this] { done(mrOk); });
  connect(btCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

// Keeps only the pointer, so the address must outlive the use of the dialog. With null the fields
// are left as they are, and AddressWasEdited then reports false, whatever is typed.
void TdlgAddEditIPAddress::ShowAddress(const TIfIPAddress* a) {
  Fip_addr = a;
  if (!a) return;
  ipedAddress->SetIPv4(a->addr);
  ipmedMask->SetNML(a->nml);
}

bool TdlgAddEditIPAddress::AddressWasEdited() const {
  if (!Fip_addr) return false;
  return !(ipedAddress->IPv4() == Fip_addr->addr && ipmedMask->NML() == Fip_addr->nml);
}

// ---- edit mode ----

bool TdlgInterfaceInfo::RoutingEditMode() const { return FEditMode && (IfaceInfo->editable_bm & SWR::IF_ROUTING_MODE_EDITABLE); }

// Tells apart the interfaces on which the primary address, row 0, may be deleted too.
bool TdlgInterfaceInfo::IsEthernet2() const {
  return FIfaceName.compare(QStringLiteral("Ethernet 2"), Qt::CaseInsensitive) == 0 ||
         FIfaceName.compare(QStringLiteral("WAN"), Qt::CaseInsensitive) == 0;
}

// Turns the system's bit mask into a yes or no per parameter. Speed depends on the mode bit on
// types 8 and 9, since their list sets speed and duplex together. Bridging is refused in a cluster
// even if its bit is set. Fields not named here are read-only.
bool TdlgInterfaceInfo::IsFieldEditable(TIfaceFields f) const {
  const std::uint32_t bm = IfaceInfo->editable_bm;
  switch (f) {
    case ifldDesc: return bm & SWR::IF_DESCRIPTION_EDITABLE;
    case ifldState: return bm & SWR::IF_STATE_EDITABLE;
    case ifldMTU: return bm & SWR::IF_MTU_EDITABLE;
    case ifldPowState: return bm & SWR::IF_POWER_EDITABLE;
    case ifldSpeed: return bm & (ifconfig::TypeEightOrNine() ? SWR::IF_MODE_EDITABLE : SWR::IF_SPEED_EDITABLE);
    case ifldDuplexMode: return bm & SWR::IF_DUPLEX_EDITABLE;
    case ifldBridging: return (bm & SWR::IF_BRIDGING_EDITABLE) && !Am_I_In_Cluster();
    case ifldCoSEnable:
    case ifldCoSPriority: return bm & SWR::IF_DOT1P_MODE_EDITABLE;
    default: return false;
  }
}

bool TdlgInterfaceInfo::PPPEditable(int row) const {
  // An interface that can switch to PPPoE keeps its PPP editors for when it does; their changes
  // count only while PPPoE is chosen.
  if (!CanShowPPPInfo()) return false;
  switch (row) {
    // The rows differ in what opens them: the keepalive has its own bit, the remote address needs
    // IP routing and must not have been learned from the other side, and the credentials are open
    // whenever the page can be shown.
    case ifconfig::kPPPRowKeepAlive: return IfaceInfo->editable_bm & SWR::IF_KEEPALIVE_EDITABLE;
    case ifconfig::kPPPRowRemote: return IfaceInfo->ip_routing && !IpInfo->rem_learned;
    case ifconfig::kPPPRowUser:
    case ifconfig::kPPPRowPass:
    case ifconfig::kPPPRowConfirm: return true;
    default: return false;
  }
}

// Gives -1 when the parameter has no row for this interface; callers test for that before placing
// an editor.
int TdlgInterfaceInfo::RowOf(TIfaceFields f) const { return int(ParameterRows().indexOf(f)); }

// One tick box stands for two settings, so it counts as on only if each capability present is set
// to auto. With both capabilities, speed on auto and duplex fixed gives false; with the speed
// capability alone, speed on auto is enough. Without either capability it is false.
bool TdlgInterfaceInfo::AutoNegotiationNow() const {
  const SWR::IfInfo& i = *IfaceInfo;
  const bool sc = i.speed_auto_cap, dc = i.duplex_auto_cap;
  return (sc || dc) && (!sc || i.speed_auto) && (!dc || i.duplex_auto);
}

// Must give the same text as the matching entry built in SetEditControlsValues, because the
// current choice is found by comparing texts.
QString TdlgInterfaceInfo::SpeedText() const {
  const SWR::IfInfo& i = *IfaceInfo;
  if (!ifconfig::TypeEightOrNine()) return GetSpeedStr(i.speed);
  const QString now = GetSpeedDuplexStr(i.speed, i.duplex);
  return i.autonegotiation ? QStringLiteral("Auto (%1)").arg(now) : now;
}

// Builds a fresh set of editors from the values last read. The old set is deleted first, so
// calling this again does not leave a second one behind. PlaceAndShowEditControls must follow: it
// puts the editors over their rows and deletes those that do not apply.
void TdlgInterfaceInfo::SetEditControlsValues() {
  using namespace ifconfig;
  const SWR::IfInfo& i = *IfaceInfo;
  DeleteEditControls();
  edDescription = new QLineEdit(Text(i.descr));
  edDescription->setObjectName(QStringLiteral("edDescription"));
  edDescription->setMaxLength(255);
  seMTU = new VelmGrid::TVelmSpinEdit;
  seMTU->setObjectName(QStringLiteral("seMTU"));
  // The lower bound of 128 also holds for the maximum, so an interface reporting a smaller
  // max_mtu, such as 0, gets the range 128 to 128 rather than an inverted one.
  seMTU->SetMaxValue(std::max<int>(128, i.max_mtu));  // the maximum first: the minimum then shows in the text
  seMTU->SetMinValue(128);
  seMTU->SetValue(int(i.mtu));
  QStringList speeds;
  if (TypeEightOrNine()) {
    // Entry 0 is always the automatic one, so the modes start at entry 1; ApplyChanges subtracts 1
    // for that. If automatic is in force, the entry also names the mode now in use, to match
    // SpeedText.
    speeds << (i.autonegotiation ? QStringLiteral("Auto (%1)").arg(GetSpeedDuplexStr(i.speed, i.duplex)) : QStringLiteral("Auto"));
    for (std::uint32_t k = 0; k < i.sel_modes.len; ++k)
      speeds << GetSpeedDuplexStr(i.sel_modes.val[k].speed, i.sel_modes.val[k].duplex ? 1u : 0u);
  } else {
    for (std::uint32_t k = 0; k < i.sel_speeds.len; ++k) speeds << GetSpeedStr(i.sel_speeds.val[k]);
  }
  cbSpeed = Combo(speeds, "cbSpeed");
  // If the current speed is not among the choices, findText gives -1 and nothing is selected. The
  // change tests repeat the same search, so -1 against -1 counts as unchanged until the user picks
  // an entry.
  cbSpeed->setCurrentIndex(cbSpeed->findText(SpeedText()));
  cbDuplexMode = Combo(i.duplex_sel_cap ? QStringList{QStringLiteral("Full"), QStringLiteral("Half")} : QStringList{}, "cbDuplexMode");
  cbDuplexMode->setCurrentIndex(cbDuplexMode->findText(GetDuplexFullHalf(std::uint32_t(i.duplex))));
  cbState = Combo(kOffOn, "cbState");
  cbState->setCurrentIndex(i.state == SWR::IFS_DISABLED ? 0 : 1);
  cbPowerState = Combo({QStringLiteral("Off"), QStringLiteral("On")}, "cbPowerState");
  cbPowerState->setCurrentIndex(i.pwr_state == SWR::IFPS_OFF ? 0 : 1);
  cbBridging = Combo({QStringLiteral("Routing"), QStringLiteral("Bridging")}, "cbBridging");
  cbBridging->setCurrentIndex(i.bridging ? 1 : 0);
  cbCoSEnabled = Combo(kOffOn, "cbCoSEnabled");
  cbCoSEnabled->setCurrentIndex(CoSSet->enable ? 1 : 0);
  seCoSPriority = Spin(0, 7, int(CoSSet->dot1p_priority), "seCoSPriority");
  seCoSPriority->setEnabled(cbCoSEnabled->currentIndex() == 1);
  seKeepAlive = Spin(0, 300, i.keepalive, "seKeepAlive");
  ipedRemoteIP = new VelmGrid::TCustomVelmIPAddress;
  ipedRemoteIP->setObjectName(QStringLiteral("ipedRemoteIP"));
  ipedRemoteIP->SetIPv4(IpInfo->rem_addr);
  edPPPUser = new QLineEdit(Text(PPPInfo_->user));
  edPPPUser->setObjectName(QStringLiteral("edPPPUser"));
  edPPPUser->setMaxLength(32);
  edPPPPass = new QLineEdit;
  edPPPPass->setObjectName(QStringLiteral("edPPPPass"));
  edPPPConfirmPass = new QLineEdit;
  edPPPConfirmPass->setObjectName(QStringLiteral("edPPPConfirmPass"));
  for (QLineEdit* e : {edPPPPass.data(), edPPPConfirmPass.data()}) {
    e->setMaxLength(32);
    e->setEchoMode(QLineEdit::Password);
    // The modified flag, not the text, tells later whether a password was typed: the edits start
    // empty whatever the system holds.
    e->setModified(false);
  }
  cbVJCHeader = Combo(kOffOn, "cbVJCHeader");
  cbVJCHeader->setCurrentIndex(PPPInfo_->vjc ? 1 : 0);
  cbVJCSlot = Combo(kOffOn, "cbVJCSlot");
  cbVJCSlot->setCurrentIndex(PPPInfo_->vjc_sidc ? 1 : 0);
  seVJCMaxSlotID = Spin(1, 255, std::max<int>(1, PPPInfo_->vjc_max_sid), "seVJCMaxSlotID");
  cbDefaultRouter->setChecked(PPPInfo_->default_router);
  // Owned by their pages, hidden until laid over their rows.
  QWidget* const parameters[] = {edDescription, seMTU, cbSpeed, cbDuplexMode, cbState, cbPowerState, cbBridging,
                                 cbCoSEnabled, seCoSPriority};
  for (QWidget* w : parameters) w->setParent(tshParameters);
  QWidget* const ppp[] = {seKeepAlive, ipedRemoteIP, edPPPUser, edPPPPass, edPPPConfirmPass, cbVJCHeader, cbVJCSlot,
                          seVJCMaxSlotID};
  for (QWidget* w : ppp) w->setParent(tshPPP);
  // Connected after the editors have been filled, so that setting the starting values does not run
  // CheckButtonStates on a half-built set.
  auto changed = [this] { CheckButtonStates(); };
  connect(edDescription, &QLineEdit::textChanged, this, changed);
  connect(edPPPUser, &QLineEdit::textChanged, this, changed);
  // textEdited fires for typing but not for changes made by the program, unlike the textChanged
  // used for the fields above.
  connect(edPPPPass, &QLineEdit::textEdited, this, changed);
  connect(edPPPConfirmPass, &QLineEdit::textEdited, this, changed);
  seMTU->OnChange = [this](QObject*) { CheckButtonStates(); };
  for (QSpinBox* s : {seCoSPriority.data(), seKeepAlive.data(), seVJCMaxSlotID.data()})
    connect(s, &QSpinBox::valueChanged, this, changed);
  for (QComboBox* c : {cbSpeed.data(), cbDuplexMode.data(), cbState.data(), cbPowerState.data(), cbBridging.data(),
                       cbVJCHeader.data(), cbVJCSlot.data()})
    connect(c, &QComboBox::currentIndexChanged, this, changed);
  connect(cbCoSEnabled, &QComboBox::currentIndexChanged, this, [this] {
    seCoSPriority->setEnabled(cbCoSEnabled->currentIndex() == 1);
    CheckButtonStates();
  });
  connect(ipedRemoteIP, &VelmGrid::TCustomVelmIPAddress::Change, this, changed);
}

// An entry can outlive its control, so a null control is passed over rather than returned.
QWidget* TdlgInterfaceInfo::CellEditor(const VelmGrid::TVelmStringGrid* grid, int row) const {
  for (const TCellEditor& e : FCellEditors)
    if (e.grid == grid && e.row == row && e.control) return e.control;
  return nullptr;
}

// The editor becomes a sibling of the grid, because PlaceCellEditors computes positions in the
// grid's parent. Changing the parent hides a widget in Qt, so show() has to come after it, and
// raise() puts it above the grid.
void TdlgInterfaceInfo::PlaceOver(VelmGrid::TVelmStringGrid* grid, int row, QWidget* w) {
  w->setParent(grid->parentWidget());
  FCellEditors.push_back({grid, row, w});
  PlaceCellEditors();
  w->show();
  w->raise();
}

void TdlgInterfaceInfo::PlaceCellEditors() {
  // Over the value cell: its width and one line, a pixel less for a drop-down list; the row's
  // height and the lines above and below it.
  for (const TCellEditor& e : FCellEditors) {
    if (!e.control) continue;
    VelmGrid::TVelmStringGrid* g = e.grid;
    const int lw = g->GridLineWidth();
    int top = 0;  // the value cell's top in the viewport: the caption row and the rows above
    for (int k = 0; k <= e.row; ++k) top += g->RowHeights(k) + lw;
    const QPoint at = g->viewport()->mapTo(g->parentWidget(), QPoint(g->ColWidths(0) + lw, top - lw));
    const int width = g->ColWidths(1) + lw - (qobject_cast<QComboBox*>(e.control) ? 1 : 0);
    e.control->setGeometry(at.x(), at.y(), width, g->RowHeights(e.row + 1) + 2 * lw);
  }
}

void TdlgInterfaceInfo::PlaceAndShowEditControls() {
  // An editor whose row is missing or read-only is deleted at once. The later change tests check
  // the pointer first, so a deleted editor simply counts as not changed.
  auto place = [this](TIfaceFields f, QWidget* w) {
    const int row = RowOf(f);
    if (row >= 0 && w && IsFieldEditable(f)) PlaceOver(sgMain, row, w);
    else delete w;
  };
  place(ifldDesc, edDescription);
  // The MTU needs IP routing as well as its bit. The change test asks for the same, so the two
  // conditions belong together.
  if (IfaceInfo->ip_routing) place(ifldMTU, seMTU);
  else delete seMTU;
  place(ifldState, cbState);
  place(ifldPowState, cbPowerState);
  place(ifldBridging, cbBridging);
  place(ifldCoSEnable, cbCoSEnabled);
  place(ifldCoSPriority, seCoSPriority);
  // Speed and duplex are not placed like the rest: their editors are kept even when not shown,
  // because ticking or clearing the auto-negotiation box can bring them back.
  UpdateAutoNegotiationControls();
  // PPP page: the confirmation row exists only in edit mode.
  sgPPPParams->SetRowCount(7);
  sgPPPParams->SetCell(0, ifconfig::kPPPRowConfirm, QStringLiteral(" Confirm Password"));
  FitGridToRows(sgPPPParams);
  const std::pair<int, QWidget*> ppp[] = {{ifconfig::kPPPRowKeepAlive, seKeepAlive},
                                          {ifconfig::kPPPRowRemote, ipedRemoteIP},
                                          {ifconfig::kPPPRowUser, edPPPUser},
                                          {ifconfig::kPPPRowPass, edPPPPass},
                                          {ifconfig::kPPPRowConfirm, edPPPConfirmPass}};
  for (const auto& [row, w] : ppp) {
    if (PPPEditable(row)) PlaceOver(sgPPPParams, row, w);
    else delete w;
  }
  cbDefaultRouter->setEnabled(true);
  if (CanShowPPPInfo()) {
    PlaceOver(sgVJParams, 0, cbVJCHeader);
    PlaceOver(sgVJParams, 1, cbVJCSlot);
    PlaceOver(sgVJParams, 2, seVJCMaxSlotID);
  } else {
    delete cbVJCHeader;
    delete cbVJCSlot;
    delete seVJCMaxSlotID;
  }
}

// Shows or hides the speed and duplex editors to suit the auto-negotiation box. A setting that can
// be automatic is editable only while the box is clear; one without that capability stays editable
// either way. On types 8 and 9 the box plays no part, because automatic is an entry of the list
// itself.
void TdlgInterfaceInfo::UpdateAutoNegotiationControls() {
  if (!FEditMode) return;
  const SWR::IfInfo& i = *IfaceInfo;
  const int speedRow = RowOf(ifldSpeed);
  const int duplexRow = RowOf(ifldDuplexMode);
  auto show = [this](int row, QComboBox* c, bool on) {
    if (row < 0 || !c) return;
    // Placed on first use only. Calling PlaceOver each time would add another entry for the same
    // row to FCellEditors.
    if (CellEditor(sgMain, row) != c) PlaceOver(sgMain, row, c);
    c->setVisible(on);  // hidden: the row shows its view-mode text
  };
  const bool ticked = cbAutoNegotiation->isChecked();
  if (ifconfig::TypeEightOrNine()) {
    show(speedRow, cbSpeed, i.sel_modes.len > 0 && IsFieldEditable(ifldSpeed));
  } else {
    show(speedRow, cbSpeed, i.sel_speeds.len > 0 && IsFieldEditable(ifldSpeed) && !(i.speed_auto_cap && ticked));
    show(duplexRow, cbDuplexMode, i.duplex_sel_cap && IsFieldEditable(ifldDuplexMode) && (!i.duplex_auto_cap || !ticked));
  }
}

// The entries of FCellEditors refer to the controls deleted below, so the list is emptied first.
// Some controls may have gone already while being placed; their pointers are null by now, and
// deleting null does nothing.
void TdlgInterfaceInfo::DeleteEditControls() {
  FCellEditors.clear();
  QWidget* const controls[] = {edDescription, seMTU, cbSpeed, cbDuplexMode, cbState, cbPowerState,
                               cbBridging, cbCoSEnabled, seCoSPriority, seKeepAlive, ipedRemoteIP, edPPPUser,
                               edPPPPass, edPPPConfirmPass, cbVJCHeader, cbVJCSlot, seVJCMaxSlotID};
  for (QWidget* w : controls) delete w;
}

void TdlgInterfaceInfo::HideEditControls() {
  DeleteEditControls();
  sgPPPParams->SetRowCount(6);
  FitGridToRows(sgPPPParams);
  cbDefaultRouter->setEnabled(false);
}

// The one switch between viewing and editing. FEditMode is set first because
// UpdateAutoNegotiationControls and RoutingEditMode read it. Leaving the mode destroys the
// editors, so their values must have been taken before.
void TdlgInterfaceInfo::SetEditMode(bool on) {
  FEditMode = on;
  if (on) {
    SetEditControlsValues();
    PlaceAndShowEditControls();
  } else {
    HideEditControls();
  }
  for (QRadioButton* r : rbAddrMode) r->setEnabled(on);
  const SWR::IfInfo& i = *IfaceInfo;
  cbAutoNegotiation->setEnabled(on && ((IsFieldEditable(ifldSpeed) && i.speed_auto_cap) ||
                                       (IsFieldEditable(ifldDuplexMode) && i.duplex_auto_cap)));
  cbAutoNegotiation->setChecked(AutoNegotiationNow());
  RoutingList.IfaceName = FIfaceName;
  // Refilled in both directions: on entering it sets the baseline for Changed(), on leaving it
  // throws away address edits that were not applied.
  if (i.ip_routing) RoutingList.FillList(*IpInfo);
  ShowAddressRows();
  sgRouting->setEnabled(RoutingEditMode());
  sgRouting->SetColor(RoutingEditMode() ? VelmGrid::clWindow : VelmGrid::clBtnFace);
  UpdateAddressMenu();
  EnDisableEditRoutingActions(sgRouting->Row());
  btnCloseApply->setText(on ? QStringLiteral("&Apply") : QStringLiteral("&Close"));
  btnConfigCancel->setText(on ? QStringLiteral("&Cancel") : QStringLiteral("Co&nfigure"));
  CheckButtonStates();
  if (!on) btnCloseApply->setFocus();
}

void TdlgInterfaceInfo::ShowAddressRows() {
  const int n = RoutingList.Count();
  // At least three rows are shown, so an interface with one address has its Secondary and Tertiary
  // rows empty. An existing row is therefore not proof of a listed address; the actions compare
  // with RoutingList.Count().
  sgRouting->SetRowCount(std::max(3, n));
  AjustModeRTColumn();
  static const char* const kRank[] = {"Primary", "Secondary", "Tertiary"};
  for (int r = 0; r < sgRouting->RowCount(); ++r) {
    const bool has = r < n;
    sgRouting->SetCell(0, r, r < 3 ? QLatin1String(kRank[r]) : QString::number(r + 1));
    sgRouting->SetCell(1, r, has ? NumIpAddrToString(RoutingList.Addresses(r).addr) : QString());
    sgRouting->SetCell(2, r, has ? NumIpAddrToString(NML2SubnetMask(RoutingList.Addresses(r).nml)) : QString());
  }
  sgRouting->viewport()->update();  // the grey of the rows follows the mode
}

// Holds the rules for the address actions in one place; deleting and moving call it first and then
// rely on isEnabled(). Moving needs both addresses of the exchange to be editable. Of three
// editable addresses, row 0 can go down but not up, and row 2 up but not down.
void TdlgInterfaceInfo::EnDisableEditRoutingActions(int r) {
  if (!IfaceInfo->ip_routing) return;
  const int n = RoutingList.Count();
  const bool listed = r >= 0 && r < n;
  const bool edit = RoutingEditMode();
  auto editable = [&](int k) { return k >= 0 && k < n && RoutingList.Addresses(k).Editable; };
  aAddAddress->setEnabled(edit);
  aEditAddress->setEnabled(listed && edit && editable(r));
  // Row 0 is the primary address and can be deleted on the interfaces named by IsEthernet2 only;
  // on others it can still be edited.
  aDeleteAddress->setEnabled(aEditAddress->isEnabled() && (r > 0 || IsEthernet2()));
  aAddressUp->setEnabled(edit && listed && r > 0 && editable(r) && editable(r - 1));
  aAddressDown->setEnabled(edit && listed && r < n - 1 && editable(r) && editable(r + 1));
}

// RunAddressDialog, when set, stands in for the modal run and must return a modal result such as
// mrOk.
int TdlgInterfaceInfo::RunAddress(TdlgAddEditIPAddress* dlg) {
  return RunAddressDialog ? RunAddressDialog(dlg) : dlg->MDISafeShowModal(this);
}

void TdlgInterfaceInfo::aAddAddressExecute() {
  if (!RoutingEditMode() || !HasEditRights()) return;
  TdlgAddEditIPAddress dlg(this);
  if (RunAddress(&dlg) != mrOk) return;
  QString err;
  // The check comes after the dialog has closed: an invalid address is reported and dropped, and
  // the user has to open the dialog again.
  if (!IsValidHostIP(dlg.ipedAddress->IPv4(), err, 0)) {
    ShowError(err);
    return;
  }
  const int i = RoutingList.AddAddress(dlg.ipedAddress->IPv4(), std::uint8_t(dlg.ipmedMask->NML()), true);
  ShowAddressRows();
  // The new address is appended, so it becomes the current row at the end of the list. The actions
  // are then refreshed for that row, as they depend on it.
  sgRouting->SetRow(i);
  EnDisableEditRoutingActions(i);
  CheckButtonStates();
}

void TdlgInterfaceInfo::aEditAddressExecute() {
  const int r = sgRouting->Row();
  if (!RoutingEditMode() || !HasEditRights() || r < 0 || r >= RoutingList.Count() || !RoutingList.Addresses(r).Editable) return;
  TdlgAddEditIPAddress dlg(this);
  // A copy, because the dialog keeps a pointer to it for AddressWasEdited; it has to stay in place
  // until that has been asked.
  const TIfIPAddress current = RoutingList.Addresses(r);
  dlg.ShowAddress(&current);
  if (RunAddress(&dlg) != mrOk || !dlg.AddressWasEdited()) return;
  QString err;
  if (!IsValidHostIP(dlg.ipedAddress->IPv4(), err, 0)) {
    ShowError(err);
    return;
  }
  RoutingList.EditAddress(r, dlg.ipedAddress->IPv4(), std::uint8_t(dlg.ipmedMask->NML()), true);
  ShowAddressRows();
  sgRouting->SetRow(r);
  EnDisableEditRoutingActions(r);
  CheckButtonStates();
}

void TdlgInterfaceInfo::aDeleteAddressExecute() {
  const int r = sgRouting->Row();
  // Refreshes the actions for the current row before one of them is tested. This also rules out an
  // empty row, for which r would lie beyond the list.
  EnDisableEditRoutingActions(r);
  if (!HasEditRights() || !aDeleteAddress->isEnabled()) return;
  RoutingList.DeleteAddress(r);
  ShowAddressRows();
  EnDisableEditRoutingActions(sgRouting->Row());
  CheckButtonStates();
}

// delta must be -1 or 1: the actions tested here vouch only for the direct neighbour, and r +
// delta is used as an index without a further check. The selection follows the moved address, so
// repeated calls carry it on.
void TdlgInterfaceInfo::MoveIPAddress(int delta) {
  const int r = sgRouting->Row();
  EnDisableEditRoutingActions(r);
  QAction* a = delta < 0 ? aAddressUp : aAddressDown;
  if (!HasEditRights() || !a->isEnabled()) return;
  RoutingList.ExchangeAddresses(r, r + delta);
  ShowAddressRows();
  sgRouting->SetRow(r + delta);
  EnDisableEditRoutingActions(r + delta);
  CheckButtonStates();
}

// ---- what changed ----

bool TdlgInterfaceInfo::IsSomethingChanged(bool checkState) const {
  if (!FEditMode) return false;
  const SWR::IfInfo& i = *IfaceInfo;
  const bool ticked = cbAutoNegotiation->isChecked();
  auto descr = [&] { return IsFieldEditable(ifldDesc) && edDescription && edDescription->text() != ifconfig::Text(i.descr); };
  auto mtu = [&] { return i.ip_routing && seMTU && seMTU->GetValue() != i.mtu; };
  auto keepalive = [&] {
    return NeedShowPPPInfo() && PPPEditable(ifconfig::kPPPRowKeepAlive) && seKeepAlive && seKeepAlive->value() != i.keepalive;
  };
  auto autoneg = [&] { return cbAutoNegotiation->isEnabled() && ticked != AutoNegotiationNow(); };
  auto speed = [&] {
    if (!cbSpeed) return false;
    if (ifconfig::TypeEightOrNine()) return cbSpeed->findText(SpeedText()) != cbSpeed->currentIndex();
    // While auto-negotiation is ticked the list is hidden and its entry means nothing; a newly set
    // tick is found by autoneg.
    if (ticked && i.speed_auto_cap) return false;
    // The speed was automatic, so clearing the tick is a change in itself, even if the list still
    // shows the speed negotiated before.
    if (i.speed_auto) return !ticked;
    return cbSpeed->findText(GetSpeedStr(i.speed)) != cbSpeed->currentIndex();
  };
  auto duplex = [&] {
    if (!i.duplex_sel_cap || !cbDuplexMode || (ticked && i.duplex_auto_cap)) return false;
    if (i.duplex_auto) return !ticked;
    return cbDuplexMode->findText(GetDuplexFullHalf(std::uint32_t(i.duplex))) != cbDuplexMode->currentIndex();
  };
  auto state = [&] { return IsFieldEditable(ifldState) && cbState && (cbState->currentIndex() == 0) != (i.state == SWR::IFS_DISABLED); };
  auto power = [&] { return i.pwr_control_cap && cbPowerState && (cbPowerState->currentIndex() == 0) != (i.pwr_state == SWR::IFPS_OFF); };
  auto mode = [&] { return i.can_bridge && cbBridging && (cbBridging->currentIndex() == 1) != bool(i.bridging); };
  auto cos = [&] {
    return IsFieldEditable(ifldCoSEnable) && cbCoSEnabled && seCoSPriority &&
           ((cbCoSEnabled->currentIndex() == 1) != bool(CoSSet->enable) || std::uint32_t(seCoSPriority->value()) != CoSSet->dot1p_priority);
  };
  auto addrs = [&] { return i.ip_routing && RoutingList.Changed(); };
  auto remote = [&] {
    return NeedShowPPPInfo() && PPPEditable(ifconfig::kPPPRowRemote) && ipedRemoteIP && ipedRemoteIP->IPv4() != IpInfo->rem_addr;
  };
  auto addrMode = [&] {
    if (!i.can_switch_modes) return false;
    int item = -1;
    for (int k = 0; k < 3; ++k)
      if (rbAddrMode[k]->isChecked()) item = k;
    // addr_mode counts from 1 and the buttons from 0: the second button is item 1 and stands for
    // mode 2. With no button checked the sum is 0.
    return item + 1 != int(i.addr_mode);
  };
  auto vjc = [&] {
    return NeedShowPPPInfo() && cbVJCHeader && cbVJCSlot && seVJCMaxSlotID &&
           ((cbVJCHeader->currentIndex() == 1) != bool(PPPInfo_->vjc) || (cbVJCSlot->currentIndex() == 1) != bool(PPPInfo_->vjc_sidc) ||
            seVJCMaxSlotID->value() != PPPInfo_->vjc_max_sid);
  };
  auto auth = [&] {
    return NeedShowPPPInfo() && edPPPUser &&
           (edPPPUser->text().trimmed() != ifconfig::Text(PPPInfo_->user) || (edPPPPass && edPPPPass->isModified()) ||
            (edPPPConfirmPass && edPPPConfirmPass->isModified()));
  };
  auto router = [&] { return cbDefaultRouter->isChecked() != bool(PPPInfo_->default_router); };
  return descr() || mtu() || keepalive() || autoneg() || speed() || duplex() || (checkState && state()) || power() || mode() ||
         cos() || addrs() || remote() || addrMode() || vjc() || auth() || router();
}

// Runs before anything is sent; false keeps the window in edit mode with the edits in place, apart
// from the password fields cleared after a mismatch.
bool TdlgInterfaceInfo::ValidateChanges() {
  // The state shown: the State editor's, or the interface's own where the state cannot be changed.
  const bool disabled = cbState ? cbState->currentIndex() == 0 : IfaceInfo->state == SWR::IFS_DISABLED;
  // The state itself is left out of the test, so merely disabling an interface asks nothing.
  // Disabling it and changing the MTU together does ask.
  if (disabled && IsSomethingChanged(false) &&
      ShowWarningQuestionDlg(QStringLiteral("This Ethernet interface is disabled. The modified settings will not take effect until "
                                            "you enable the Ethernet interface. Do you want to apply your changes anyway?")) != mrYes)
    return false;
  const bool authChanged = NeedShowPPPInfo() && edPPPUser && edPPPPass && edPPPConfirmPass &&
                           (edPPPUser->text().trimmed() != ifconfig::Text(PPPInfo_->user) || edPPPPass->isModified() ||
                            edPPPConfirmPass->isModified());
  // If only the user name was changed, both password fields are still empty and match, so the name
  // can be saved without typing the password again.
  if (authChanged && edPPPPass->text() != edPPPConfirmPass->text()) {
    ShowErrorDlg(QStringLiteral("Password does not match!\r\nPlease, enter password again."));
    edPPPPass->clear();
    edPPPConfirmPass->clear();
    edPPPPass->setFocus();
    return false;
  }
  return true;
}

// Sends each changed setting with its own call, then saves the configuration. There is no
// rollback: if a call throws, the settings sent before it stay on the system, and the rest and
// SaveSWRConfig are skipped. Either way edit mode ends and the values are read again, so the
// window shows what the system now holds.
bool TdlgInterfaceInfo::ApplyChanges() {
  if (!FEditMode || !HasEditRights() || !ValidateChanges()) return false;
  using namespace ifconfig;
  const SWR::IfInfo& i = *IfaceInfo;
  // name points into these bytes and goes into the calls below, so nameBytes has to live as long
  // as they do.
  const QByteArray nameBytes = FIfaceName.toUtf8();
  char* name = const_cast<char*>(nameBytes.constData());
  const bool ticked = cbAutoNegotiation->isChecked();
  // What changed, taken before anything is sent.
  const bool t89 = TypeEightOrNine();
  const bool descr = IsFieldEditable(ifldDesc) && edDescription && edDescription->text() != Text(i.descr);
  const bool mtu = i.ip_routing && seMTU && seMTU->GetValue() != i.mtu;
  // The PPP rows count only while the PPP page is in force (PPP line, or PPPoE chosen).
  const bool keepalive = NeedShowPPPInfo() && PPPEditable(kPPPRowKeepAlive) && seKeepAlive && seKeepAlive->value() != i.keepalive;
  const bool autoneg = cbAutoNegotiation->isEnabled() && ticked != AutoNegotiationNow();
  bool speed = false, duplex = false;
  // The same rule as for duplex below: a ticked box overrules the list, a setting that was
  // automatic changes by clearing the tick, and otherwise the selected entry is compared with the
  // current one.
  if (cbSpeed) {
    if (t89) speed = cbSpeed->findText(SpeedText()) != cbSpeed->currentIndex();
    else if (!(ticked && i.speed_auto_cap)) speed = i.speed_auto ? !ticked : cbSpeed->findText(GetSpeedStr(i.speed)) != cbSpeed->currentIndex();
  }
  if (i.duplex_sel_cap && cbDuplexMode && !(ticked && i.duplex_auto_cap))
    duplex = i.duplex_auto ? !ticked : cbDuplexMode->findText(GetDuplexFullHalf(std::uint32_t(i.duplex))) != cbDuplexMode->currentIndex();
  const bool state = IsFieldEditable(ifldState) && cbState && (cbState->currentIndex() == 0) != (i.state == SWR::IFS_DISABLED);
  const bool power = i.pwr_control_cap && cbPowerState && (cbPowerState->currentIndex() == 0) != (i.pwr_state == SWR::IFPS_OFF);
  const bool bridging = i.can_bridge && cbBridging && (cbBridging->currentIndex() == 1) != bool(i.bridging);
  const bool cos = IsFieldEditable(ifldCoSEnable) && cbCoSEnabled && seCoSPriority &&
                   ((cbCoSEnabled->currentIndex() == 1) != bool(CoSSet->enable) ||
                    std::uint32_t(seCoSPriority->value()) != CoSSet->dot1p_priority);
  const bool addrs = i.ip_routing && RoutingList.Changed();
  const bool remote = NeedShowPPPInfo() && PPPEditable(kPPPRowRemote) && ipedRemoteIP && ipedRemoteIP->IPv4() != IpInfo->rem_addr;
  int modeItem = -1;
  for (int k = 0; k < 3; ++k)
    if (rbAddrMode[k]->isChecked()) modeItem = k;
  const bool addrMode = i.can_switch_modes && modeItem + 1 != int(i.addr_mode);
  const bool vjc = NeedShowPPPInfo() && cbVJCHeader && cbVJCSlot && seVJCMaxSlotID &&
                   ((cbVJCHeader->currentIndex() == 1) != bool(PPPInfo_->vjc) ||
                    (cbVJCSlot->currentIndex() == 1) != bool(PPPInfo_->vjc_sidc) || seVJCMaxSlotID->value() != PPPInfo_->vjc_max_sid);
  const bool auth = NeedShowPPPInfo() && edPPPUser && edPPPPass &&
                    (edPPPUser->text().trimmed() != Text(PPPInfo_->user) || edPPPPass->isModified() ||
                     (edPPPConfirmPass && edPPPConfirmPass->isModified()));
  const bool router = cbDefaultRouter->isChecked() != bool(PPPInfo_->default_router);
  bool ok = true;
  try {
    if (descr) {
      const QByteArray d = edDescription->text().toUtf8();
      SWR::a_config_if_descr a{name, const_cast<char*>(d.constData())};
      SWR_Config_If_Descr(&a);
    }
    if (mtu) {
      SWR::a_config_if_mtu a{name, std::uint32_t(seMTU->GetValue())};
      SWR_Config_If_Mtu(&a);
    }
    if (keepalive) {
      SWR::a_config_if_keepalive a{name, std::uint32_t(seKeepAlive->value())};
      SWR_Config_If_KeepAlive(&a);
    }
    // Ticking the box sets each setting that has the capability to automatic: speed 0, and a
    // duplex call whose last field is false. The manual branch below sends that field as true.
    if (autoneg && ticked) {
      if (i.speed_auto_cap) {
        SWR::a_config_if_speed a{name, 0};
        SWR_Config_If_Speed(&a);
      }
      if (i.duplex_auto_cap) {
        SWR::a_config_if_duplex a{name, false, false};
        SWR_Config_If_Duplex(&a);
      }
    }
    if (t89) {
      const int item = cbSpeed ? cbSpeed->currentIndex() : -1;
      if (speed && item >= 0) {
        SWR::a_config_if_mode a{};
        a.ifname = name;
        a.autonegotiation = cbSpeed->itemText(item).contains(QStringLiteral("Auto"), Qt::CaseInsensitive);
        // Undoes the shift caused by the leading automatic entry: item 3 is sel_modes.val[2]. The
        // automatic choice sends the first mode along with its flag, and the length test leaves
        // the mode zeroed if there is none.
        const int entry = a.autonegotiation ? 0 : item - 1;
        if (entry >= 0 && std::uint32_t(entry) < i.sel_modes.len) a.mode = i.sel_modes.val[entry];
        SWR_Config_If_Eth_Mode(&a);
      }
    } else if (!ticked) {
      const int item = cbSpeed ? cbSpeed->currentIndex() : -1;
      // autoneg forces the call when the box was just cleared: the list may still stand on the
      // negotiated speed, but the system has to be told to fix it. The entries were filled from
      // sel_speeds in order, so the item is the index.
      if ((speed || autoneg) && item >= 0 && std::uint32_t(item) < i.sel_speeds.len) {
        SWR::a_config_if_speed a{name, i.sel_speeds.val[item]};
        SWR_Config_If_Speed(&a);
      }
      if (duplex || autoneg) {
        const bool half = cbDuplexMode && cbDuplexMode->currentText() == QStringLiteral("Half");
        SWR::a_config_if_duplex a{name, !half, true};
        SWR_Config_If_Duplex(&a);
      }
    }
    if (state) {
      if (cbState->currentIndex() == 1) SWR_Enable_If(name);
      else SWR_Disable_If(name);
    }
    if (power) {
      SWR::a_config_if_power a{name, cbPowerState->currentIndex() == 1};
      SWR_Config_If_Power(&a);
    }
    if (bridging) {
      SWR::a_config_if_bridging a{name, cbBridging->currentIndex() == 1};
      SWR_Config_If_Bridging(&a);
    }
    if (cos) {
      SWR::CoSSettingsForRTP c{};
      c.enable = cbCoSEnabled->currentIndex() == 1;
      c.dot1p_priority = std::uint32_t(seCoSPriority->value());
      // Unlike the other calls here, this one carries no interface name.
      SWR_SetCoSForRTP(&c);
    }
    if (addrs) RoutingList.SaveIPRouting();
    if (remote) {
      SWR::a_if_ip_remote a{name, ipedRemoteIP->IPv4()};
      SWR_If_IP_Remote(&a);
    }
    if (addrMode) {
      // Button items count from 0, modes from 1, as in the comparison above.
      SWR::ConfigEthIntfAddrMode a{name, SWR::EthIfAddrMode(modeItem + 1)};
      SWR_Config_If_Addr_Mode(&a);
    }
    if (vjc) {
      SWR::a_config_ppp_vjc a{name, cbVJCHeader->currentIndex() == 1, cbVJCSlot->currentIndex() == 1,
                              std::uint16_t(seVJCMaxSlotID->value())};
      SWR_Config_PPP_VJC(&a);
    }
    // The password edits start empty: an untouched password is sent back as the system holds it.
    QByteArray user = Text(PPPInfo_->user).toUtf8();
    QByteArray pass = Text(PPPInfo_->pass).toUtf8();
    // user and pass are prepared even if the credentials did not change, because the retry call
    // below needs them. If both are sent, the retry call carries the new ones, so it does not put
    // the old back.
    if (auth) {
      user = edPPPUser->text().trimmed().toUtf8();
      if (edPPPPass->isModified()) pass = edPPPPass->text().trimmed().toUtf8();
      SWR::PPPAuthInfo a{name, const_cast<char*>(user.constData()), const_cast<char*>(pass.constData())};
      SWR_Config_PPP_Auth_Info(&a);
    }
    if (router) {
      // The retry call carries the credentials too: they go back unchanged, never emptied.
      SWR::a_config_ppp_retry a{name, PPPInfo_->retry_timer, PPPInfo_->max_retries, cbDefaultRouter->isChecked(),
                                const_cast<char*>(user.constData()), const_cast<char*>(pass.constData())};
      SWR_Config_PPP_Retry(&a);
    }
    SaveSWRConfig();
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    ok = false;
  }
  // Edit mode ends first, since this deletes the editors; GetAndShowIfInfo then brings in the
  // fresh values. All flags and texts were used before this point.
  SetEditMode(false);
  GetAndShowIfInfo();
  return ok;
}

void TdlgInterfaceInfo::btnCloseApplyClick() {
  if (!FEditMode) {
    close();
    return;
  }
  ApplyChanges();
}

// As Configure it does nothing without edit rights or on a loopback interface. As Cancel it asks
// only if something was changed, the state included, and then reads the interface again instead of
// restoring the old display.
void TdlgInterfaceInfo::btnConfigCancelClick() {
  if (!FEditMode) {
    if (!HasEditRights() || IfaceInfo->type == SWR::IFT_LOOPBACK) return;
    SetEditMode(true);
    return;
  }
  if (IsSomethingChanged(true) && !DiscardConfirmed()) return;
  SetEditMode(false);
  GetAndShowIfInfo();
}

// Unsaved edits hold the window open only while the connection stands. Once it is lost they could
// not be applied, so the window closes without asking.
void TdlgInterfaceInfo::closeEvent(QCloseEvent* e) {
  const bool lost = !VelmConnection() || VelmConnection()->ConnectionBroken();
  if (FEditMode && IsSomethingChanged(true) && !lost && !bConnectionLost && !DiscardConfirmed()) {
    e->ignore();
    return;
  }
  QWidget::closeEvent(e);
}
