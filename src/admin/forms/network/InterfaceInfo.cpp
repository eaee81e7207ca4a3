/*
 * Shows one network interface on four tabs (parameters, counters, IP, PPP) and offers reset, clear
 * and configure buttons for it. SetIfaceName stores the name, then GetIfInfo fills the SWR
 * structures through the router library and ShowIfInfo copies them into the grids; a monitor timer
 * message repeats the read and the display outside edit mode. bInProgress is shared by the reads
 * and the reset and clear commands, so they do not nest. CheckButtonStates derives the button
 * states from rights, mode, tab and the last read, and has to run after a change to one of these.
 */
#include "forms/network/InterfaceInfo.h"

#include "common/IPDomainUtils.h"
#include "core/ClusterStatus.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/PollManagement.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "forms/network/SWRConsts.h"
#include "grid/VelmSortedGrid.h"
#include "qtvcl/MessageBus.h"
#include "uilib/router/SWR_Exports.h"

#include <QAction>
#include <QScrollBar>
#include <QMouseEvent>
#include <QApplication>
#include <QMenu>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ifinfo {

constexpr int kRightInterfaces = 37;

// Indexed by the TIfaceFields value in ShowIfInfo, so the order here must match the order of that
// enumeration.
const char* const kFieldNames[] = {"Name",          "Type",         "Physical Medium", "MAC",         "Line Protocol",
                                   "Description",   "State",        "Max Packet Size", "Power State", "Speed",
                                   "Duplex Mode",   "Tx Load",      "Rx Load",         "Mode",        "Layer 2 QoS",
                                   "802.1P Priority"};

// Decides the layout for system types 8 and 9: they get a MAC row, have speed and duplex joined in
// one row, and go without the CoS rows, the reset button and the auto-negotiation box.
bool TypeEightOrNine() {
  const std::int32_t t = GetSystemType();
  return t == 8 || t == 9;
}

// A column given with two values, such as {" Value", 180}, keeps right at false and the grid's own
// alignment; the third value is needed only for the right-aligned counter columns.
struct TColumnDef {
  const char* caption;
  int width;
  bool right = false;
};

// A read-only typed string grid with one row selected: its columns in order, rows in the window's
// order (no sorting, no type-ahead).
VelmGrid::TVelmStringGrid* Grid(QWidget* parent, const char* name, std::initializer_list<TColumnDef> columns, int rows) {
  auto* g = new VelmGrid::TVelmStringGrid(parent);
  g->setObjectName(QLatin1String(name));
  int k = 0;
  for (const TColumnDef& d : columns) {
    VelmGrid::TKGridColumn* c = g->Columns()->Add();
    c->SetName(QStringLiteral("col%1").arg(k++));
    c->SetCaption(QLatin1String(d.caption));
    c->SetWidth(d.width);
    c->SetReadOnly(true);
    if (d.right) c->SetAlignment(VelmGrid::TAlignment::taRightJustify);
  }
  g->SetAutoSort(false);
  g->SetHeaderClickable(false);
  g->SetQuickSearch(false);
  g->SetDefaultRowHeight(20);
  g->SetGridOptions((g->GridOptions() | VelmGrid::goRowSelect) &
                    ~VelmGrid::TGridOptions(VelmGrid::goEditing | VelmGrid::goRangeSelect | VelmGrid::goColSizing));
  g->SetRowCount(rows);
  return g;
}

// The height that shows the caption row and every row without scrolling.
int RowsHeight(const VelmGrid::TVelmStringGrid* g) {
  // The caption counts as one more row, and each row carries one grid line, with one extra line
  // closing the grid. Eight rows of height 20 with a line width of 1 give 9 * 21 + 1 = 190, plus
  // the frame on both sides.
  return (g->RowCount() + 1) * (g->DefaultRowHeight() + g->GridLineWidth()) + g->GridLineWidth() + 2 * g->frameWidth();
}

// The width that shows every column whole.
int ColumnsWidth(const VelmGrid::TVelmStringGrid* g) {
  // Starts with the closing line and the frame, then adds each column with its own line: columns
  // of 260 and 180 with a line width of 1 give 1 + 261 + 181 = 443 plus the frame.
  int w = g->GridLineWidth() + 2 * g->frameWidth();
  for (int c = 0; c < g->Columns()->Count(); ++c) w += g->Columns()->Items(c)->Width() + g->GridLineWidth();
  return w;
}

// Takes row before column, the reverse of the grid's own Cells and SetCell. A cell whose text is
// the same is left alone, so a periodic refresh touches only values that changed.
void Set(VelmGrid::TVelmStringGrid* g, int row, int col, const QString& text) {
  if (g->Cells(col, row) != text) g->SetCell(col, row, text);
}

// A null pointer gives an empty string, so text fields that a zeroed structure leaves unset can be
// shown directly.
QString Text(const char* p) { return QString::fromUtf8(p ? p : ""); }
// The load is in tenths of a percent: 125 becomes "12.5 %". Dividing by 10.0 rather than 10 keeps
// the decimal.
QString Load(std::uint16_t l) { return QStringLiteral("%1 %").arg(QString::number(l / 10.0, 'f', 1)); }
QString Auto(bool a) { return a ? QStringLiteral("auto negotiated") : QStringLiteral("set manually"); }
QString OnOff(bool b) { return b ? QStringLiteral("Enabled") : QStringLiteral("Disabled"); }

}  // namespace ifinfo

// Builds the whole window before an interface is known. The SWR structures start zeroed, so
// CheckButtonStates at the end and the destructor can work on them even if no read ever happens.
TdlgInterfaceInfo::TdlgInterfaceInfo(QWidget* parent)
    : QWidget(parent),
      IfaceInfo(new SWR::IfInfo{}),
      PPPInfo_(new SWR::PPPInfo{}),
      IpInfo(new SWR::IfIpInfo{}),
      CoSSet(new SWR::CoSSettingsForRTP{}) {
  using namespace ifinfo;
  setObjectName(QStringLiteral("dlgInterfaceInfo"));
  setWindowTitle(QStringLiteral("Interface Information"));
  // Closing the window also deletes it, which is how the destructor comes to release the SWR data.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(500, 520);
  auto* v = new QVBoxLayout(this);
  pcPages = new QTabWidget(this);
  tshParameters = new QWidget;
  auto* pv = new QVBoxLayout(tshParameters);
  sgMain = Grid(tshParameters, "sgMain", {{" Parameter", 260}, {" Value", 180}}, 0);
  sgMain->setEnabled(false);  // shows only: the edit controls stand over its value cells
  cbAutoNegotiation = new QCheckBox(QStringLiteral("Speed and &Duplex Mode Auto-negotiation"), tshParameters);
  cbAutoNegotiation->setEnabled(false);
  // The check box half its height below the grid.
  pv->setSpacing(0);
  pv->addWidget(sgMain);
  pv->addSpacing(cbAutoNegotiation->sizeHint().height() / 2);
  pv->addWidget(cbAutoNegotiation);
  pv->addStretch();
  tshCounters = new QWidget;
  auto* cv = new QVBoxLayout(tshCounters);
  sgCounters = Grid(tshCounters, "sgCounters", {{" Counter", 196}, {"Receive", 123, true}, {"Transmit", 119, true}}, 8);
  FitGridToRows(sgCounters);
  const char* const counters[] = {"Line bytes", "Unicast packets", "Multicast & broadcast packets", "Discarded packets",
                                  "Bad packets", "Unknown protocols", "Collisions", "Carrier losses"};
  for (int r = 0; r < 8; ++r) Set(sgCounters, r, 0, QLatin1Char(' ') + QLatin1String(counters[r]));
  cv->addWidget(sgCounters);
  cv->addStretch();
  tshRouting = new QWidget;
  auto* rv = new QVBoxLayout(tshRouting);
  rgEthIfAddrMode = new QGroupBox(QStringLiteral("IP Address Configuration Mode"), tshRouting);
  auto* rl = new QVBoxLayout(rgEthIfAddrMode);
  // The position in this list matters: ShowIfInfo selects a button from addr_mode,
  // AddressMenuAvailable reads button 0 as static and NeedShowPPPInfo reads button 2 as PPPoE.
  const char* const modes[] = {"S&tatic IP assignment", "Dynamic via &DHCP", "Dynamic via PPPo&E"};
  for (int i = 0; i < 3; ++i) {
    rbAddrMode[i] = new QRadioButton(QLatin1String(modes[i]), rgEthIfAddrMode);
    rbAddrMode[i]->setEnabled(false);  // changed in edit mode only
    rl->addWidget(rbAddrMode[i]);
  }
  sgRouting = Grid(tshRouting, "sgRouting", {{"", 86}, {" IP", 176}, {"Subnet Mask", 176}}, 3);
  sgRouting->setEnabled(false);  // the address list is changed in edit mode only
  sgRouting->SetColor(VelmGrid::clBtnFace);
  sgRouting->SetScrollBars(VelmGrid::TScrollStyle::ssVertical);
  // Room for the vertical scroll bar is reserved from the start, so its appearance with a longer
  // address list does not cover the mask column.
  sgRouting->setMinimumWidth(ColumnsWidth(sgRouting) + sgRouting->verticalScrollBar()->sizeHint().width());
  rv->addWidget(rgEthIfAddrMode);
  rv->addWidget(sgRouting);
  rv->addStretch();
  tshPPP = new QWidget;
  auto* ppv = new QVBoxLayout(tshPPP);
  sgPPPParams = Grid(tshPPP, "sgPPPParams", {{" Parameter", 260}, {" Value", 180}}, 6);
  FitGridToRows(sgPPPParams);
  const char* const ppp[] = {"LCP Retry Interval", "Max. LCP retries", "Keep Alive Interval", "Remote IP address", "User", "Password"};
  for (int r = 0; r < 6; ++r) Set(sgPPPParams, r, 0, QLatin1Char(' ') + QLatin1String(ppp[r]));
  sgVJParams = Grid(tshPPP, "sgVJParams", {{" Setting", 196}, {" Requested", 123}, {" Negotiated", 119}}, 3);
  FitGridToRows(sgVJParams);
  const char* const vj[] = {"TCP Header compression", "Slot ID compression", "Max. slot ID"};
  for (int r = 0; r < 3; ++r) Set(sgVJParams, r, 0, QLatin1Char(' ') + QLatin1String(vj[r]));
  cbDefaultRouter = new QCheckBox(QStringLiteral("Ma&ke peer a default router"), tshPPP);
  cbDefaultRouter->setEnabled(false);
  ppv->addWidget(sgPPPParams);
  ppv->addWidget(new QLabel(QStringLiteral("Van Jacobson's Compression"), tshPPP));
  ppv->addWidget(sgVJParams);
  ppv->addWidget(cbDefaultRouter);
  ppv->addStretch();
  // The order of these calls fixes the tab indexes: setTabVisible is called elsewhere with 2 for
  // the IP page and 3 for the PPP page, so a tab inserted before them means changing those numbers
  // too.
  pcPages->addTab(tshParameters, QStringLiteral("Para&meters"));
  pcPages->addTab(tshCounters, QStringLiteral("Co&unters"));
  pcPages->addTab(tshRouting, QStringLiteral("IP In&formation"));
  pcPages->addTab(tshPPP, QStringLiteral("PPP Inf&ormation"));
  v->addWidget(pcPages);
  auto* b = new QHBoxLayout;
  btnReset = new QPushButton(QStringLiteral("&Reset Interface"), this);
  btnClear = new QPushButton(QStringLiteral("Clear Counter&s"), this);
  btnConfigCancel = new QPushButton(QStringLiteral("Co&nfigure"), this);
  btnCloseApply = new QPushButton(QStringLiteral("&Close"), this);
  btnCloseApply->setDefault(true);
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  for (QPushButton* p : {btnReset, btnClear, btnConfigCancel, btnCloseApply, btnHelp}) b->addWidget(p);
  v->addLayout(b);
  if (TypeEightOrNine()) {
    btnReset->hide();
    cbAutoNegotiation->hide();
  }
  connect(btnCloseApply, &QPushButton::clicked, this, [this] { btnCloseApplyClick(); });
  connect(btnConfigCancel, &QPushButton::clicked, this, [this] { btnConfigCancelClick(); });
  // The clicked signal comes from the user only, not from setChecked, so ShowIfInfo can set this
  // box and the radio buttons without running these handlers.
  connect(cbAutoNegotiation, &QCheckBox::clicked, this, [this] {
    UpdateAutoNegotiationControls();
    CheckButtonStates();
  });
  connect(cbDefaultRouter, &QCheckBox::clicked, this, [this] { CheckButtonStates(); });
  for (int k = 0; k < 3; ++k)
    connect(rbAddrMode[k], &QRadioButton::clicked, this, [this] {
      // Outside edit mode the buttons only reflect what was read. In edit mode the choice decides
      // at once whether the PPP page and the address commands are offered.
      if (!FEditMode) return;
      pcPages->setTabVisible(3, NeedShowPPPInfo());
      UpdateAddressMenu();
      EnDisableEditRoutingActions(sgRouting->Row());
      CheckButtonStates();
    });
  aAddAddress = new QAction(QStringLiteral("Add"), this);
  aAddAddress->setShortcut(QKeySequence(Qt::Key_Insert));
  aEditAddress = new QAction(QStringLiteral("Edit"), this);
  aEditAddress->setShortcut(QKeySequence(Qt::Key_Return));
  aDeleteAddress = new QAction(QStringLiteral("Delete"), this);
  aDeleteAddress->setShortcut(QKeySequence(Qt::Key_Delete));
  aAddressUp = new QAction(QStringLiteral("Move Up"), this);
  aAddressUp->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
  aAddressDown = new QAction(QStringLiteral("Move Down"), this);
  aAddressDown->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
  auto* addressMenu = new QMenu(this);
  addressMenu->addActions({aAddAddress, aEditAddress, aDeleteAddress});
  addressMenu->addSeparator();
  addressMenu->addActions({aAddressUp, aAddressDown});
  for (QAction* a : {aAddAddress, aEditAddress, aDeleteAddress, aAddressUp, aAddressDown}) {
    // With this context a shortcut fires only while a widget holding the action has the focus.
    // UpdateAddressMenu adds the actions to sgRouting and removes them again, so Insert, Return
    // and Delete keep their usual meaning in other controls.
    a->setShortcutContext(Qt::WidgetShortcut);
    a->setEnabled(false);
  }
  // The right button makes the row under it current before the menu opens.
  sgRouting->OnContextPopup = [this, addressMenu](QObject*, int x, int y) {
    if (!AddressMenuAvailable()) return;
    EnDisableEditRoutingActions(sgRouting->Row());
    addressMenu->exec(QPoint(x, y));
  };
  sgRouting->OnSelectCell = [this](QObject*, int, int row, bool&) { EnDisableEditRoutingActions(row); };
  // In edit mode the addresses that cannot be changed, and rows without one, are greyed.
  sgRouting->OnGetCellProps = [this](QObject*, int col, int row, VelmGrid::TKCellProperties& props) {
    // Column 0 holds the rank label, not part of an address, so it keeps its colour.
    if (!FEditMode || col == 0 || !props.Font) return;
    // The count is tested first because the grid shows at least three rows even when RoutingList
    // has fewer entries; Addresses is not asked for a row it does not have.
    if (row >= RoutingList.Count() || !RoutingList.Addresses(row).Editable)
      props.Font->Color = palette().color(QPalette::Disabled, QPalette::Text).rgb();
  };
  // Double clicks arrive at the viewport and size changes are taken from the grid itself, so the
  // filter is needed on both.
  sgRouting->viewport()->installEventFilter(this);
  sgRouting->installEventFilter(this);
  for (VelmGrid::TVelmStringGrid* g : {sgMain, sgPPPParams, sgVJParams}) g->installEventFilter(this);
  connect(aAddAddress, &QAction::triggered, this, [this] { aAddAddressExecute(); });
  connect(aEditAddress, &QAction::triggered, this, [this] { aEditAddressExecute(); });
  connect(aDeleteAddress, &QAction::triggered, this, [this] { aDeleteAddressExecute(); });
  connect(aAddressUp, &QAction::triggered, this, [this] { MoveIPAddress(-1); });
  connect(aAddressDown, &QAction::triggered, this, [this] { MoveIPAddress(1); });
  connect(btnReset, &QPushButton::clicked, this, [this] { btnResetClick(); });
  connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
  connect(pcPages, &QTabWidget::currentChanged, this, [this] { CheckButtonStates(); });
  // Escape is the cancel button: "Close" in view mode, "Cancel" in edit mode.
  auto* cancelKey = new QAction(this);
  cancelKey->setShortcut(QKeySequence(Qt::Key_Escape));
  cancelKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(cancelKey);
  connect(cancelKey, &QAction::triggered, this, [this] {
    // btnConfigCancel serves as "Configure" in view mode and as cancel in edit mode, so the mode
    // has to be checked before choosing the button to click.
    QPushButton* cancel = FEditMode ? btnConfigCancel : btnCloseApply;
    if (cancel->isEnabled()) cancel->click();
  });
  FCircuitStateMnngr = new TCircuitsStateManager(this);
  CheckButtonStates();
}

// Releases what the library allocated inside the structures. The smart pointers delete the
// structures themselves only after this body has run, so the contents must go first.
TdlgInterfaceInfo::~TdlgInterfaceInfo() {
  SWR::IfInfo_Free(IfaceInfo.get());
  SWR::PPPInfo_Free(PPPInfo_.get());
  SWR::IfIpInfo_Free(IpInfo.get());
  SWR::CoSSettingsForRTP_Free(CoSSet.get());
}

bool TdlgInterfaceInfo::HasEditRights() const { return HasEditRight(ifinfo::kRightInterfaces); }

// The name is stored before the read because GetIfInfo takes it from FIfaceName. The display name
// from that read is kept so that the poll handler in event can recognise the interface after its
// router name changes. CheckButtonStates is called here as well because a failed read skips
// ShowIfInfo.
void TdlgInterfaceInfo::SetIfaceName(const QString& name) {
  if (name == FIfaceName) return;
  FIfaceName = name;
  GetAndShowIfInfo();
  FDisplayName = ifinfo::Text(IfaceInfo->display_name);
  CheckButtonStates();
}

// Decides whether PPP data is read, while NeedShowPPPInfo decides whether its page is visible. An
// interface that can switch modes has the data read even when PPPoE is not selected, so choosing
// PPPoE in edit mode can show a filled page at once.
bool TdlgInterfaceInfo::CanShowPPPInfo() const {
  return IfaceInfo->line_proto == SWR::IFLP_PPP || IfaceInfo->can_switch_modes;
}

bool TdlgInterfaceInfo::NeedShowPPPInfo() const {
  return IfaceInfo->line_proto == SWR::IFLP_PPP || (IfaceInfo->can_switch_modes && rbAddrMode[2]->isChecked());
}

// Reads the interface into the shared structures and returns false when another operation is
// running or the library reports an error. Only EVelmDllException is handled here; other
// exceptions pass on to the caller, with the flag still cleared by the guard object.
bool TdlgInterfaceInfo::GetIfInfo() {
  if (bInProgress) return false;
  // Cleared however the read ends.
  struct TInProgress {
    bool& flag;
    explicit TInProgress(bool& f) : flag(f) { flag = true; }
    ~TInProgress() { flag = false; }
  } inProgress(bInProgress);
  bool ok = true;
  const QByteArray name = FIfaceName.toUtf8();
  try {
    // The contents of the previous read are released and the structure zeroed before the library
    // fills it again. Without the release each refresh would leak, and without the zeroing old
    // pointers could be freed twice after a failed read.
    SWR::IfInfo_Free(IfaceInfo.get());
    *IfaceInfo = SWR::IfInfo{};
    SWR_Get_If_Info(IfaceInfo.get(), name.constData());
    if (CanShowPPPInfo()) {
      // A PPP read that fails leaves the page empty without a message.
      SWR::PPPInfo_Free(PPPInfo_.get());
      *PPPInfo_ = SWR::PPPInfo{};
      bool failed = false;
      try {
        SWR_Get_PPP_Info(PPPInfo_.get(), name.constData());
      } catch (...) {
        failed = true;
      }
      if (failed) {
        SWR::PPPInfo_Free(PPPInfo_.get());
        *PPPInfo_ = SWR::PPPInfo{};
        // The second attempt uses the ifname just returned in IfaceInfo instead of the name the
        // window was given. If it fails as well, the structure is zeroed again so that nothing
        // half filled is shown.
        const QByteArray router = ifinfo::Text(IfaceInfo->ifname).toUtf8();
        try {
          SWR_Get_PPP_Info(PPPInfo_.get(), router.constData());
        } catch (...) {
          SWR::PPPInfo_Free(PPPInfo_.get());
          *PPPInfo_ = SWR::PPPInfo{};
        }
      }
    }
    if (IfaceInfo->ip_routing) {
      SWR::IfIpInfo_Free(IpInfo.get());
      *IpInfo = SWR::IfIpInfo{};
      SWR_Get_If_IP_Info(IpInfo.get(), name.constData());
    }
    if (IfaceInfo->editable_bm & SWR::IF_DOT1P_MODE_EDITABLE) {
      SWR::CoSSettingsForRTP_Free(CoSSet.get());
      *CoSSet = SWR::CoSSettingsForRTP{};
      SWR_GetCoSForRTP(CoSSet.get());
    }
  } catch (const EVelmDllException& e) {
    // The guard is still in scope here, so a timer message handled while the error is on screen
    // finds bInProgress set and does not start another read.
    ShowDLLException(e);
    ok = false;
  }
  return ok;
}

// After a failed read nothing is redrawn, so the cells keep the text of the last successful one.
bool TdlgInterfaceInfo::GetAndShowIfInfo() {
  if (!GetIfInfo()) return false;
  ShowIfInfo();
  return true;
}

// Picks the rows that apply to this interface, in display order. With no line protocol, power
// control or bridging there are 10 rows on system types 8 and 9 and 12 on others; each of those
// three capabilities adds one row.
QList<TIfaceFields> TdlgInterfaceInfo::ParameterRows() const {
  const bool t89 = ifinfo::TypeEightOrNine();
  const SWR::IfInfo& i = *IfaceInfo;
  QList<TIfaceFields> rows{ifldName, ifldType, ifldPhyType};
  if (t89) rows << ifldMAC;
  if (i.line_proto != SWR::IFLP_NONE) rows << ifldLineProtocol;
  rows << ifldDesc << ifldState << ifldMTU;
  if (i.pwr_control_cap) rows << ifldPowState;
  rows << ifldSpeed;
  if (!t89) rows << ifldDuplexMode;
  rows << ifldTxLoad << ifldRxLoad;
  if (i.can_bridge) rows << ifldBridging;
  if (!t89) rows << ifldCoSEnable << ifldCoSPriority;
  return rows;
}

QString TdlgInterfaceInfo::FieldValue(TIfaceFields f) const {
  using namespace ifinfo;
  const SWR::IfInfo& i = *IfaceInfo;
  switch (f) {
    case ifldName: return FIfaceName;
    case ifldType: return GetIfTypeName(i.type);
    case ifldPhyType: return Text(i.phytype);
    case ifldMAC: {
      QStringList parts;
      // The cast to an unsigned byte comes first, since a signed byte such as 0xFE would otherwise
      // widen to FFFFFFFE. Width 2 with a zero fill turns 0x0A into "0A".
      for (int k = 0; k < 6; ++k) parts << QStringLiteral("%1").arg(unsigned(std::uint8_t(i.mac[k])), 2, 16, QLatin1Char('0')).toUpper();
      return parts.join(QLatin1Char(':'));
    }
    case ifldLineProtocol: return GetIfLineProtoName(i.line_proto);
    case ifldDesc: return Text(i.descr);
    case ifldState: return GetIfStateName(i.state);
    case ifldMTU: return QString::number(i.mtu);
    case ifldPowState: return GetIfPowerStateName(i.pwr_state);
    case ifldSpeed:
      // Types 8 and 9 have no separate duplex row, so their speed text carries the duplex mode
      // too.
      return QStringLiteral("%1 - %2").arg(TypeEightOrNine() ? GetSpeedDuplexStr(i.speed, i.duplex) : GetSpeedStr(i.speed), Auto(i.speed_auto));
    case ifldDuplexMode: return QStringLiteral("%1 - %2").arg(GetDuplexFullHalf(std::uint32_t(i.duplex)), Auto(i.duplex_auto));
    case ifldTxLoad: return Load(i.tx_load);
    case ifldRxLoad: return Load(i.rx_load);
    case ifldBridging: return GetIfBridgingName(std::uint8_t(i.bridging));
    case ifldCoSEnable: return OnOff(CoSSet->enable);
    case ifldCoSPriority: return QString::number(CoSSet->dot1p_priority);
  }
  return QString();
}

// Copies the last read into every page. It overwrites the radio buttons and check boxes as well,
// which is why the timer refresh in event is held back in edit mode.
void TdlgInterfaceInfo::ShowIfInfo() {
  using namespace ifinfo;
  const SWR::IfInfo& i = *IfaceInfo;
  const QList<TIfaceFields> rows = ParameterRows();
  // The row count comes first because FitGridToRows and GrowToParameters both compute their
  // heights from it.
  sgMain->SetRowCount(int(rows.size()));
  FitGridToRows(sgMain);
  GrowToParameters();
  for (int r = 0; r < rows.size(); ++r) {
    const bool speed89 = rows[r] == ifldSpeed && TypeEightOrNine();
    Set(sgMain, r, 0, speed89 ? QStringLiteral(" Speed / Duplex") : QLatin1Char(' ') + QLatin1String(kFieldNames[rows[r]]));
    Set(sgMain, r, 1, FieldValue(rows[r]));
  }
  // Counters: receive and transmit, or two spaces where a row has none.
  const int rx[] = {SWR::RX_BYTES, SWR::RX_UCASTS, SWR::RX_MCASTS, SWR::RX_DISCARDS, SWR::RX_ERRORS, SWR::RX_UNKPROTO, -1, -1};
  // Both lists follow the row captions set in the constructor, and -1 marks a direction without a
  // counter: unknown protocols exist only for receive, collisions and carrier losses only for
  // transmit.
  const int tx[] = {SWR::TX_BYTES, SWR::TX_UCASTS, SWR::TX_MCASTS, SWR::TX_DISCARDS, SWR::TX_ERRORS, -1, SWR::TX_COLLS, SWR::TX_LOS};
  auto counter = [&](int k) {
    if (k < 0) return QStringLiteral("  ");
    const std::uint64_t value = i.counters[k];
    return QString::number(value) + QStringLiteral("  ");
  };
  for (int r = 0; r < 8; ++r) {
    Set(sgCounters, r, 1, counter(rx[r]));
    Set(sgCounters, r, 2, counter(tx[r]));
  }
  pcPages->setTabVisible(2, i.ip_routing);
  // Addresses: at least three rows.
  const int n = i.ip_routing ? int(IpInfo->addrs.len) : 0;
  rgEthIfAddrMode->setVisible(i.can_switch_modes);
  // One address gives three rows, two of them blank; five addresses give five rows, the last two
  // labelled "4" and "5" because only the first three have a rank name.
  sgRouting->SetRowCount(std::max(3, n));
  AjustModeRTColumn();
  for (int r = 0; r < sgRouting->RowCount(); ++r) {
    static const char* const rank[] = {"Primary", "Secondary", "Tertiary"};
    Set(sgRouting, r, 0, r < 3 ? QLatin1String(rank[r]) : QString::number(r + 1));
    const bool has = r < n;
    Set(sgRouting, r, 1, has ? NumIpAddrToString(IpInfo->addrs.val[r].addr) : QString());
    Set(sgRouting, r, 2, has ? NumIpAddrToString(NML2SubnetMask(IpInfo->addrs.val[r].nml)) : QString());
  }
  // Modes count from 1 and buttons from 0: modes 0 and 1 select the first button, 2 the second and
  // 3 the third. This must happen before UpdateAddressMenu and NeedShowPPPInfo, which read the
  // buttons.
  if (i.can_switch_modes) rbAddrMode[std::max(0, int(i.addr_mode) - 1)]->setChecked(true);
  UpdateAddressMenu();
  // PPP page.
  pcPages->setTabVisible(3, NeedShowPPPInfo());
  const SWR::PPPInfo& p = *PPPInfo_;
  Set(sgPPPParams, 0, 1, QString::number(p.retry_timer));
  Set(sgPPPParams, 1, 1, QString::number(p.max_retries));
  // The PPP page mixes sources: the keep-alive interval comes from the interface data and the
  // remote address below from the IP data, the rest from the PPP data.
  Set(sgPPPParams, 2, 1, QString::number(i.keepalive));
  Set(sgPPPParams, 3, 1, NumIpAddrToString(IpInfo->rem_addr));
  Set(sgPPPParams, 4, 1, Text(p.user));
  // The password itself is never shown: stars when there is one.
  Set(sgPPPParams, 5, 1, Text(p.pass).trimmed().isEmpty() ? QString() : QStringLiteral("********"));
  Set(sgVJParams, 0, 1, OnOff(p.vjc));
  Set(sgVJParams, 0, 2, OnOff(p.n_vjc));
  Set(sgVJParams, 1, 1, OnOff(p.vjc_sidc));
  Set(sgVJParams, 1, 2, OnOff(p.n_vjc_sidc));
  Set(sgVJParams, 2, 1, QString::number(p.vjc_max_sid));
  Set(sgVJParams, 2, 2, QString::number(p.n_vjc_max_sid));
  cbDefaultRouter->setChecked(p.default_router);
  // Auto-negotiation box.
  const bool sc = i.speed_auto_cap, dc = i.duplex_auto_cap;
  cbAutoNegotiation->setText(sc && dc ? QStringLiteral("Speed and &Duplex Mode Auto-negotiation")
                             : sc     ? QStringLiteral("Spee&d Auto-negotiation")
                             : dc     ? QStringLiteral("&Duplex Mode Auto-negotiation")
                                      : QString());
  // An empty caption means that neither setting can be negotiated, so the box is hidden. On types
  // 8 and 9 the constructor hid it for good, and setting visibility here would bring it back.
  if (!TypeEightOrNine()) cbAutoNegotiation->setVisible(!cbAutoNegotiation->text().isEmpty());
  // Checked only when every setting that can negotiate does so. With both capable, automatic speed
  // and manual duplex leave it unchecked; with only speed capable, the duplex setting is ignored.
  cbAutoNegotiation->setChecked((sc || dc) && (!sc || i.speed_auto) && (!dc || i.duplex_auto));
  CheckButtonStates();
  // Placed last because GrowToParameters may have changed the height from which the position is
  // computed.
  AdjustFirstPosition();
}

void TdlgInterfaceInfo::AdjustFirstPosition() {
  // Once, in its frame: the top at half the room the frame's client area leaves, less 30 (never
  // above the client area's top). A window not yet in its frame is placed when it is shown there.
  if (FPositionWasAjusted) return;
  auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
  QMdiArea* area = sub ? sub->mdiArea() : nullptr;
  // The flag is still unset here, so a window without its frame gets another chance from
  // showEvent.
  if (!area) return;
  // Set before the next check, so a window that is maximized or minimized at this moment counts as
  // placed and is not moved later when it is restored.
  FPositionWasAjusted = true;
  if (sub->isMaximized() || sub->isMinimized()) return;
  // An area 800 high and a window 520 high give 280 / 2 - 30 = 110; with an area of 560 the result
  // would be -10 and is raised to 0.
  sub->move(sub->x(), std::max(0, (area->viewport()->height() - sub->height()) / 2 - 30));
}

void TdlgInterfaceInfo::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Without a name nothing has been read and the final height is not known yet; ShowIfInfo then
  // does the placing.
  if (!FIfaceName.isEmpty()) AdjustFirstPosition();
}

// An interface with a fixed mode always offers the address commands. One that can switch needs
// both the static button checked and a static mode in the data read, so merely selecting static on
// a DHCP interface does not enable them.
bool TdlgInterfaceInfo::AddressMenuAvailable() const {
  const SWR::IfInfo& i = *IfaceInfo;
  return !i.can_switch_modes || (rbAddrMode[0]->isChecked() && i.addr_mode == SWR::IFADMODE_STATIC);
}

void TdlgInterfaceInfo::UpdateAddressMenu() {
  // The address keys belong to the menu: they act only while the menu is offered.
  const bool on = AddressMenuAvailable();
  for (QAction* a : {aAddAddress, aEditAddress, aDeleteAddress, aAddressUp, aAddressDown}) {
    if (on && !sgRouting->actions().contains(a)) sgRouting->addAction(a);
    else if (!on) sgRouting->removeAction(a);
  }
}

// In view mode btnCloseApply is always available, and in edit mode it needs rights and an actual
// change. Configuring cannot be started from the counters tab or on a loopback interface, but once
// in edit mode cancelling works from any tab. Clearing is tied to the counters tab, and resetting
// to a capability bit of the interface.
void TdlgInterfaceInfo::CheckButtonStates() {
  const bool rights = HasEditRights();
  const bool counters = pcPages->currentWidget() == tshCounters;
  btnCloseApply->setEnabled(!FEditMode || (rights && IsSomethingChanged(true)));
  btnConfigCancel->setEnabled(rights && IfaceInfo->type != SWR::IFT_LOOPBACK && (FEditMode || !counters));
  btnClear->setEnabled(!FEditMode && rights && counters);
  btnReset->setEnabled(!FEditMode && rights && (IfaceInfo->editable_bm & SWR::IF_RESETABLE));
}

// Asks the question, runs one library command on the current interface and shows the closing text,
// if there is one. It does not read the interface again; the new values appear with the next timer
// refresh.
void TdlgInterfaceInfo::ClearSomething(void (*call)(const char*), const QString& question, const QString& after) {
  if (bInProgress) return;  // a read is running: it ends before any other message is handled here
  // Set before the question, so timer messages arriving while the dialog is open make GetIfInfo
  // return at once instead of reading under it.
  bInProgress = true;
  if (ShowQuestionDlg(question) == mrYes) {
    const QByteArray name = FIfaceName.toUtf8();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
      call(name.constData());
      // The wait cursor is removed before a message is shown, here and in the handler below, so
      // the user does not face a dialog with a busy cursor.
      QApplication::restoreOverrideCursor();
      if (!after.isEmpty()) ShowInfoDlg(after);
    } catch (const EVelmDllException& e) {
      QApplication::restoreOverrideCursor();
      ShowDLLException(e);
    }
  }
  bInProgress = false;
}

void TdlgInterfaceInfo::btnResetClick() {
  // Rights are asked again at the click, because the button state dates from the last
  // CheckButtonStates and they may have changed since.
  if (!HasEditRights()) return;
  ClearSomething(&SWR_Reset_If, QStringLiteral("Do you want to reset interface?"), QStringLiteral("Interface reset successfully"));
}

void TdlgInterfaceInfo::btnClearClick() {
  if (!HasEditRights()) return;
  ClearSomething(&SWR_Clear_If_Counters, QStringLiteral("Do you want to clear counters?"), QString());
}

// Scroll bars can be switched off because the fixed height shows every row. That holds only for
// the current row count, so this has to be called again whenever the count changes, as ShowIfInfo
// does for sgMain.
void TdlgInterfaceInfo::FitGridToRows(VelmGrid::TVelmStringGrid* g) {
  g->SetScrollBars(VelmGrid::TScrollStyle::ssNone);
  g->setFixedHeight(ifinfo::RowsHeight(g));
  g->setMinimumWidth(ifinfo::ColumnsWidth(g));
}

void TdlgInterfaceInfo::GrowToParameters() {
  // Never shrinks: the grid, the check box below it, the tabs and the buttons (at least what the
  // layout needs to show them).
  const int need = std::max(ifinfo::RowsHeight(sgMain) + 2 * cbAutoNegotiation->sizeHint().height() + 94,
                            layout()->minimumSize().height());
  QWidget* frame = parentWidget() && parentWidget()->inherits("QMdiSubWindow") ? parentWidget() : this;
  if (height() >= need || frame->isMaximized()) return;
  // Only the missing height is added, so the frame's title and borders are kept: a content height
  // of 520 with 600 needed makes the frame 80 taller.
  frame->resize(frame->width(), frame->height() + need - height());
}

void TdlgInterfaceInfo::AjustModeRTColumn() {
  // The rows' height, at most that of the parameters grid when no mode group stands above it.
  const int need = ifinfo::RowsHeight(sgRouting);
  // isHidden reports only an explicit hide, whereas isVisible would also be false when another tab
  // is in front. The row count check avoids limiting the height to an empty parameters grid before
  // the first read.
  sgRouting->setMaximumHeight(rgEthIfAddrMode->isHidden() && sgMain->RowCount() > 0 ? std::min(need, ifinfo::RowsHeight(sgMain)) : need);
  const int lw = sgRouting->GridLineWidth();
  VelmGrid::TKGridColumns* c = sgRouting->Columns();
  // The last column widens to fill the grid, never below its own width.
  const int rest = std::max(176, sgRouting->viewport()->width() - c->Items(0)->Width() - c->Items(1)->Width() - 3 * lw);
  if (rest != c->Items(2)->Width()) c->Items(2)->SetWidth(rest);
}

// Watches the grids without consuming events, since the result of the base class is returned. A
// double click on an address row starts editing, a resize of sgRouting refits its last column, and
// a move, resize or show of the other grids repositions the editors over their cells.
bool TdlgInterfaceInfo::eventFilter(QObject* o, QEvent* e) {
  if (o == sgRouting->viewport() && e->type() == QEvent::MouseButtonDblClick &&
      static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
    const QPoint p = static_cast<QMouseEvent*>(e)->position().toPoint();
    const VelmGrid::TGridCoord cell = sgRouting->MouseCoord(p.x(), p.y());
    // After the grid's own handling of the click, which makes the row current.
    if (cell.Y >= 0 && cell.Y < sgRouting->RowCount())
      QMetaObject::invokeMethod(this, [this] {
        // The action state is brought up to date for the row now current, so a double click on an
        // address that may not be edited does nothing.
        EnDisableEditRoutingActions(sgRouting->Row());
        if (aEditAddress->isEnabled()) aEditAddress->trigger();
      }, Qt::QueuedConnection);
  } else if (e->type() == QEvent::Resize || e->type() == QEvent::Move || e->type() == QEvent::Show) {
    if (o == sgRouting && e->type() == QEvent::Resize) AjustModeRTColumn();
    else if (o != sgRouting && o != sgRouting->viewport()) PlaceCellEditors();
  }
  return QWidget::eventFilter(o, e);
}

// Handles the application's broadcast messages and reports each of them as processed, including
// those it has no use for; all other events go to QWidget.
bool TdlgInterfaceInfo::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    const auto msg = static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg;
    if (msg == VELM_MONITOR_TIMER && !FEditMode) GetAndShowIfInfo();
    else if (msg == VELM_ADMIN_LOGOUT) {
      // close() runs the close handling before it returns, so the flag must already be set by
      // then. The deletion that follows is deferred, which lets this function finish normally.
      bConnectionLost = true;
      close();
    }
    else if (msg == VELM_ADMIN_RELOGIN) CheckButtonStates();
    else if (msg == VELM_POLL_CIRCUIT) {
      // Follows an interface whose router name changed.
      for (int k = 0; k < FCircuitStateMnngr->AnyStatesCount(); ++k) {
        const SWR::BriefIfState& s = FCircuitStateMnngr->AnyStates(k);
        // An empty display name is excluded because it would match every circuit that has none.
        // When the router name is unchanged, SetIfaceName returns at once, so a poll normally
        // causes no extra read.
        if (!FDisplayName.isEmpty() && ifinfo::Text(s.display_name) == FDisplayName) SetIfaceName(ifinfo::Text(s.ifname));
      }
    }
    return true;
  }
  return QWidget::event(e);
}
