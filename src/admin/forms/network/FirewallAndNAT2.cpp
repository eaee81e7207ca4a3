/*
 * Builds the network security window with its whitelist, blacklist and ban lists, the service
 * protection rules and the network definitions those rules name. Rules and definitions are edited
 * in a working copy, FRules and FNets, which ReloadFirewallTable fills from the library and Apply
 * sends back through TSvcPrtDataBuilder. Changes on the lists page go to the system at once and
 * are followed by LoadLists. When rules are added, removed or moved, ReloadFirewallTable2 rebuilds
 * the grid and LoadDependencies then forces and locks dependent services. FFilling mutes several
 * grid handlers while code writes cells, and grid rows double as indexes into the working copy.
 */
#include "forms/network/FirewallAndNAT2.h"

#include "common/IPDomainUtils.h"
#include "common/VelmAdminStr.h"
#include "common/VelmIni.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "forms/network/InterfaceInfo.h"
#include "forms/network/ServiceProtection.h"
#include "forms/network/SvcPrtGrid.h"
#include "grid/VelmIPAddress.h"
#include "grid/VelmSortedGrid.h"
#include "qtvcl/MessageBus.h"
#include "uilib/router/SWR_Exports.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace netsec {

constexpr int kRightFirewallAndNAT = 25;
// Side of the square in which StatePicture draws. Its coordinates are in these units, so a change
// here needs the shapes redrawn to fit.
constexpr int kPicture = 16;
const char* const kReadError = "Error occured while reading interface info\r\nErorr:\"%1\"";

// The library's texts may be null and are read as UTF-8; a null pointer becomes an empty string.
// The result is a copy, so the library's record can be freed afterwards.
QString Text(const char* p) { return QString::fromUtf8(p ? p : ""); }

// A list grid: read-only columns of the captions and widths given (the last column takes the
// width the others leave), rows in list order, whole-row selection.
VelmGrid::TVelmStringGrid* Grid(QWidget* parent, const std::vector<std::pair<QString, int>>& columns, const char* name,
                                bool rowSelect = true) {
  auto* g = new VelmGrid::TVelmStringGrid(parent);
  g->setObjectName(QLatin1String(name));
  for (int i = 0; i < int(columns.size()); ++i) {
    VelmGrid::TKGridColumn* c = g->Columns()->Add();
    c->SetName(QStringLiteral("col%1").arg(i));
    c->SetCaption(columns[std::size_t(i)].first);
    c->SetReadOnly(true);
    c->SetWidth(columns[std::size_t(i)].second);
  }
  // Sorting stays off and the header inert because the handlers use the grid row directly as an
  // index into the vector the rows were filled from. A reordered grid would edit or delete the
  // wrong item.
  g->SetAutoSort(false);
  g->SetHeaderClickable(false);
  VelmGrid::TGridOptions o = (g->GridOptions() | VelmGrid::goColSizing) & ~VelmGrid::TGridOptions(VelmGrid::goEditing | VelmGrid::goRangeSelect);
  // Without row selection the flag is cleared explicitly, so a single cell can be current; the
  // list of definition names needs that for editing in place.
  g->SetGridOptions(rowSelect ? o | VelmGrid::goRowSelect : o & ~VelmGrid::TGridOptions(VelmGrid::goRowSelect));
  return g;
}

// Fills a grid with rows of texts (one list per row), replacing what it showed.
void Fill(VelmGrid::TVelmStringGrid* g, const std::vector<QStringList>& rows) {
  // The update bracket keeps the grid from repainting for each cell. A row with fewer texts than
  // the grid has columns leaves its remaining cells as ClearAll left them.
  g->BeginUpdate();
  g->ClearAll();
  g->SetRowCount(int(rows.size()));
  for (int r = 0; r < int(rows.size()); ++r)
    for (int c = 0; c < rows[std::size_t(r)].size(); ++c) g->SetCell(c, r, rows[std::size_t(r)].at(c));
  g->EndUpdate();
}

// A prefix length of 0 or 32 both stand for a single address and are shown without a suffix; 24
// gives the address followed by /24.
QString AddrText(std::uint32_t a, int nml) {
  const QString s = NumIpAddrToString(a);
  return nml != 0 && nml != 32 ? s + QLatin1Char('/') + QString::number(nml) : s;
}

// The pictures' size on a widget's screen: drawn for 96 dots per inch, scaled to the screen's.
int PictureSize(const QWidget* w) { return std::max(1, kPicture * w->logicalDpiX() / 96); }

// Permit (green tick), deny (red bar), pass to the next rule (grey arrow).
QPixmap StatePicture(int state, int size = kPicture) {
  QPixmap p(size, size);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setRenderHint(QPainter::Antialiasing);
  // The shapes below are laid out in a 16 by 16 square whatever the size asked for. With size 24
  // the painter scales by 1.5, so the pen width grows along with the lines.
  g.scale(qreal(size) / kPicture, qreal(size) / kPicture);
  g.setPen(Qt::NoPen);
  // States other than allow and drop share the grey arrow, so a caller that must tell them apart
  // has to check before asking for a picture, as sgFirewallDrawCell does.
  const QColor c = state == SWR::SVCPRT_STATE_ALLOW ? QColor(0x2e, 0x9e, 0x3a)
                   : state == SWR::SVCPRT_STATE_DROP ? QColor(0xc8, 0x28, 0x28)
                                                     : QColor(0x70, 0x70, 0x70);
  g.setBrush(c);
  g.drawEllipse(1, 1, kPicture - 2, kPicture - 2);
  g.setPen(QPen(Qt::white, 2.2));
  if (state == SWR::SVCPRT_STATE_ALLOW) {
    g.drawLine(QPointF(4.5, 8.5), QPointF(7, 11));
    g.drawLine(QPointF(7, 11), QPointF(11.5, 5));
  } else if (state == SWR::SVCPRT_STATE_DROP) {
    g.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
  } else {
    g.drawLine(QPointF(8, 4), QPointF(8, 11));
    g.drawLine(QPointF(5, 8.5), QPointF(8, 11.5));
    g.drawLine(QPointF(11, 8.5), QPointF(8, 11.5));
  }
  return p;
}

// The rule commands follow the selected rule and the rules there are.
void UpdateRuleCommands(TfrmFirewallandnat2& w) {
  // Button and menu action of a command get the same condition, evaluated from the selected row
  // and the number of rules. It has to run after a change to either, and after a change of rights.
  w.btnRemoveRule->setEnabled(w.actRemoveUpdate());
  w.actRemove->setEnabled(w.actRemoveUpdate());
  w.btnMoveUp->setEnabled(w.actMoveUpUpdate());
  w.actServiceLeft->setEnabled(w.actMoveUpUpdate());
  w.btnMoveDown->setEnabled(w.actMoveDownUpdate());
  w.actServiceRight->setEnabled(w.actMoveDownUpdate());
}

}  // namespace netsec

// ---- texts ----

QString SecondsToTimeString(std::int64_t seconds) {
  // The units run from large to small, and each one taken leaves its remainder for the next. A
  // month counts as 31 days.
  static const std::pair<std::int64_t, const char*> kUnits[] = {{31536000, "year"}, {2678400, "month"}, {86400, "day"},
                                                                {3600, "h"},        {60, "m"},           {1, "s"}};
  QStringList parts;
  for (const auto& [unit, name] : kUnits) {
    // Two units at most are shown and units that come out as zero are skipped. 90061 seconds is 1
    // day with 3661 left, then 1 hour with 61 left, and stops there as "1day 1h"; 86405 gives
    // "1day 5s". Zero or negative input gives an empty text.
    if (parts.size() == 2) break;
    if (seconds / unit >= 1) {
      parts << QString::number(seconds / unit) + QLatin1String(name);
      seconds %= unit;
    }
  }
  return parts.join(QLatin1Char(' '));
}

QString GetBanType(std::int32_t banned) {
  static const char* const kKinds[] = {"Not banned", "Banned until attack ceases or restart", "Banned until system restart",
                                       "Banned until attack ceases", "Banned permanently", "Banned Number"};
  // Negative codes are states rather than times, and the sign is turned to get the index: -4 picks
  // kKinds[4], "Banned permanently". The range check keeps the index inside the array; codes below
  // -5 fall through and are shown as the bare number.
  if (banned >= -5 && banned <= -1) return QLatin1String(kKinds[-banned]);
  if (banned == 0) return QString();
  // A positive value is taken as the seconds the ban still has to run.
  if (banned > 0) return QStringLiteral("Ban expires in") + SecondsToTimeString(banned);
  return QString::number(banned);
}

QString GetBanIssueText(int issue) {
  static const char* const kIssues[] = {"SSH brute force", "TFTP brute force", "SIP attack", "HTTP/S brute force",
                                        "TCP connection", "Password brute force", "XRPC port attack", "Other"};
  // Numbers outside the table fall back to its last entry, so an unknown issue reads "Other"
  // instead of indexing past the end.
  return issue >= 0 && issue < 8 ? QLatin1String(kIssues[issue]) : QLatin1String(kIssues[7]);
}

// ---- the working copy ----

int* TSvcPrtRule::State(std::uint16_t id) {
  // The pointer leads into Services, so callers change the state in place through it. It is valid
  // until entries are added or removed. Null means the rule has no entry for this service, which
  // callers have to check.
  for (auto& s : Services)
    if (s.first == id) return &s.second;
  return nullptr;
}

// True when the rule's entry for SERVICE_ID_PRIMARY_SOURCE_RULE is on drop. Such a rule may not
// pass packets on, so ReloadFirewallTable turns its pass states into drop and ChangeState leaves
// them out of the cycle.
bool TSvcPrtRule::IsDefaultDrop() const {
  for (const auto& s : Services)
    if (s.first == SERVICE_ID_PRIMARY_SOURCE_RULE && s.second == SWR::SVCPRT_STATE_DROP) return true;
  return false;
}

// Turns the working copy into the library's record form. The records point into FTexts and
// FArrays, which the builder owns, so the builder has to outlive the call that receives the data,
// and the result must not go to t_svcprt_data_list_Free.
TSvcPrtDataBuilder::TSvcPrtDataBuilder(const std::vector<TSvcPrtRule>& rules, const std::vector<TSvcPrtNet>& nets)
    : FData(std::make_unique<SWR::t_svcprt_data_list>()) {
  auto text = [this](const QString& s) {
    FTexts.push_back(s.toUtf8());
    return const_cast<char*>(FTexts.back().constData());
  };
  // The records keep raw pointers to the texts, so room is reserved before the first one is stored
  // and FTexts does not reallocate while it fills. A rule stores five texts, a definition one plus
  // one for each subnet. Two rules and three definitions reserve 10 + 24 + 64 = 98, and the loop
  // below adds the subnets. A new text field in a rule means a larger factor here.
  FTexts.reserve(rules.size() * 5 + nets.size() * 8 + 64);
  for (const TSvcPrtNet& n : nets) FTexts.reserve(FTexts.capacity() + std::size_t(n.Subnets.size()));
  auto array = [this](std::size_t bytes) {
    // At least one byte is allocated, so an empty list still gets a usable pointer next to its
    // length of 0.
    FArrays.emplace_back(std::max<std::size_t>(bytes, 1));
    return FArrays.back().data();
  };
  // This block is filled while further arrays are being added for the services, so the blocks
  // behind FArrays have to stay where they are.
  auto* ruleRecs = reinterpret_cast<SWR::t_svcprt_int_list*>(array(sizeof(SWR::t_svcprt_int_list) * rules.size()));
  for (std::size_t i = 0; i < rules.size(); ++i) {
    const TSvcPrtRule& r = rules[i];
    SWR::t_svcprt_int_list rec{};
    rec.if_name = text(r.IfName);
    rec.dst_addr = text(r.DstAddr);
    rec.src_network_name = text(r.SrcNetworkName);
    rec.src_network = text(r.SrcNetwork);
    rec.src_netmask = text(r.SrcNetmask);
    auto* svcs = reinterpret_cast<SWR::t_svcprt_svc*>(array(sizeof(SWR::t_svcprt_svc) * r.Services.size()));
    for (std::size_t k = 0; k < r.Services.size(); ++k) {
      SWR::t_svcprt_svc s{};
      s.id = r.Services[k].first;
      s.state = SWR::SvcPrt_State(r.Services[k].second);
      // The target is raw bytes, not constructed records, so the record is completed in a local
      // variable and copied over as a whole. The rule, subnet and definition records are written
      // the same way.
      std::memcpy(svcs + k, &s, sizeof s);
    }
    rec.svc_list.len = std::uint32_t(r.Services.size());
    rec.svc_list.val = svcs;
    std::memcpy(ruleRecs + i, &rec, sizeof rec);
  }
  auto* netRecs = reinterpret_cast<SWR::t_svcprt_net*>(array(sizeof(SWR::t_svcprt_net) * nets.size()));
  for (std::size_t i = 0; i < nets.size(); ++i) {
    SWR::t_svcprt_net rec{};
    rec.name = text(nets[i].Name);
    auto* subs = reinterpret_cast<SWR::t_svcprt_subnet*>(array(sizeof(SWR::t_svcprt_subnet) * std::size_t(nets[i].Subnets.size())));
    for (int k = 0; k < nets[i].Subnets.size(); ++k) {
      SWR::t_svcprt_subnet s{};
      s.subnet = text(nets[i].Subnets.at(k));
      std::memcpy(subs + k, &s, sizeof s);
    }
    rec.subnet_list.len = std::uint32_t(nets[i].Subnets.size());
    rec.subnet_list.val = subs;
    std::memcpy(netRecs + i, &rec, sizeof rec);
  }
  // The receiver gets the same form that reading delivers, where err tells whether the lists are
  // usable; ReloadFirewallTable ignores lists with another value.
  FData->err = SWR::SVCPRT_OK;
  FData->int_list.len = std::uint32_t(rules.size());
  FData->int_list.val = ruleRecs;
  FData->net_list.len = std::uint32_t(nets.size());
  FData->net_list.val = netRecs;
}

TSvcPrtDataBuilder::~TSvcPrtDataBuilder() = default;

// ---- the object dialog ----

TdlgAddEditIPAddress2::TdlgAddEditIPAddress2(QWidget* parent) : TVelmDialog(parent) {
  // The dialog closes on OK without checking the entry; its caller runs Validate afterwards. The
  // mask decides what was entered: 0 means the single address field counts, anything else the
  // network field.
  setObjectName(QStringLiteral("dlgAddEditIPAddress2"));
  setWindowTitle(QStringLiteral("Add/Edit Network Object"));
  auto* v = new QVBoxLayout(this);
  auto* f = new QFormLayout;
  rbAddress = new QRadioButton(QStringLiteral("I&P Address"), this);
  rbNetwork = new QRadioButton(QStringLiteral("Network"), this);
  ipedAddress = new VelmGrid::TCustomVelmIPAddress(this);
  ipedAddress->setObjectName(QStringLiteral("ipedAddress"));
  ipedNetAddress = new VelmGrid::TCustomVelmIPAddress(this);
  ipedNetAddress->setObjectName(QStringLiteral("ipedNetAddress"));
  ipmedMask = new VelmGrid::TCustomVelmIPMask(this);
  ipmedMask->setObjectName(QStringLiteral("ipmedMask"));
  ipmedMask->SetMinNML(0);
  ipmedMask->SetMaxNML(32);
  f->addRow(rbAddress, ipedAddress);
  f->addRow(rbNetwork, ipedNetAddress);
  f->addRow(QStringLiteral("Mask"), ipmedMask);
  v->addLayout(f);
  auto* b = new QHBoxLayout;
  b->addStretch();
  auto* help = new QPushButton(QStringLiteral("Help"), this);
  btOK = new QPushButton(QStringLiteral("OK"), this);
  btOK->setDefault(true);
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  for (QPushButton* p : {btOK, btCancel, help}) b->addWidget(p);
  v->addLayout(b);
  connect(rbAddress, &QRadioButton::clicked, this, [this] { rbAddressClick(); });
  connect(rbNetwork, &QRadioButton::clicked, this, [this] { rbNetworkClick(); });
  connect(btOK, &QPushButton::clicked, this, [this] { done(mrOk); });
  connect(btCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
  // setChecked does not emit clicked, so the handler is called directly to bring the enabled
  // fields in line with the button.
  rbNetwork->setChecked(true);
  rbNetworkClick();
}

// Also called from AskObject, hence it checks the button itself. Setting the mask to 0 is
// essential, because Validate and AddressWasEdited tell an address from a network by the mask and
// not by the radio button.
void TdlgAddEditIPAddress2::rbAddressClick() {
  rbAddress->setChecked(true);
  ipedAddress->SetEnabled(true);
  ipedNetAddress->SetEnabled(false);
  ipmedMask->SetEnabled(false);
  ipmedMask->SetNML(0);
}

// Keeps the pointer, not a copy, as the reference for AddressWasEdited. The record has to stay
// alive until that has been asked.
void TdlgAddEditIPAddress2::ShowAddress(const TIfIPAddress* a) {
  Fip_addr = a;
  if (!a) return;
  ipedAddress->SetIPv4(a->addr);
  ipmedMask->SetNML(a->nml);
}

// Compares what the fields hold now with the item given to ShowAddress, reading the address from
// the field the mask selects. Without such an item the answer is false, so callers ask only when
// editing.
bool TdlgAddEditIPAddress2::AddressWasEdited() const {
  if (!Fip_addr) return false;
  const int nml = ipmedMask->NML();
  const std::uint32_t addr = nml != 0 ? ipedNetAddress->IPv4() : ipedAddress->IPv4();
  return !(addr == Fip_addr->addr && nml == Fip_addr->nml);
}

// Leaves the mask as it is, so a length the caller has set before the switch is kept.
void TdlgAddEditIPAddress2::rbNetworkClick() {
  rbNetwork->setChecked(true);
  ipedAddress->SetEnabled(false);
  ipedNetAddress->SetEnabled(true);
  ipmedMask->SetEnabled(true);
}

// Shows the reason itself when the entry is refused. Both outputs are written before the check, so
// they must not be used when the result is false. A mask of 32 goes through the network check, not
// the host check, since only 0 selects the latter.
bool TdlgAddEditIPAddress2::Validate(std::uint32_t& addr, int& nml) const {
  QString err;
  nml = ipmedMask->NML();
  if (nml != 0) {
    addr = ipedNetAddress->IPv4();
    if (!IsValidNetwork(addr, NML2SubnetMask(nml), err, 0)) {
      ShowError(err);
      return false;
    }
    return true;
  }
  addr = ipedAddress->IPv4();
  if (!IsValidHostIP(addr, err, 0)) {
    ShowError(err);
    return false;
  }
  return true;
}

// ---- the window ----

TfrmFirewallandnat2::TfrmFirewallandnat2(QWidget* parent)
    : QWidget(parent), Ft_svcprt_table(std::make_unique<SWR::t_svcprt_table>()) {
  using namespace netsec;
  setObjectName(QStringLiteral("frmFirewallandnat2"));
  setWindowTitle(QStringLiteral("Network Security"));
  // Closing deletes the window, so whoever created it must not use the pointer after a close.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(760, 480);
  auto* v = new QVBoxLayout(this);
  pgPages = new QTabWidget(this);
  pgPages->setObjectName(QStringLiteral("pgPages"));

  tsLists = new QWidget(pgPages);
  auto* lv = new QHBoxLayout(tsLists);
  auto* white = new QGroupBox(QStringLiteral("Whitelist"), tsLists);
  auto* wv = new QVBoxLayout(white);
  sgAutoWhiteList = Grid(white, {{QStringLiteral("Network address"), 104}, {QStringLiteral("Type"), 50}}, "sgAutoWhiteList");
  cbShowdynamic = new QCheckBox(QStringLiteral("Show dynamic"), white);
  wv->addWidget(sgAutoWhiteList);
  wv->addWidget(cbShowdynamic);
  auto* black = new QGroupBox(QStringLiteral("Blacklist"), tsLists);
  auto* bv = new QVBoxLayout(black);
  sgBlackList = Grid(black, {{QStringLiteral("Network address"), 104}}, "sgBlackList");
  bv->addWidget(sgBlackList);
  auto* bans = new QGroupBox(QStringLiteral("Banned"), tsLists);
  auto* nv = new QVBoxLayout(bans);
  sgBanList = Grid(bans, {{QStringLiteral("Network address"), 110}, {QStringLiteral("Issue"), 110}, {QStringLiteral("Status"), 120}},
                   "sgBanList");
  nv->addWidget(sgBanList);
  lv->addWidget(white, 1);
  lv->addWidget(black, 1);
  lv->addWidget(bans, 2);

  tsServiceProtection = new QWidget(pgPages);
  auto* sv = new QVBoxLayout(tsServiceProtection);
  auto* rules = new TSvcPrtGrid(tsServiceProtection);
  sgFirewall = rules;
  sgFirewall->setObjectName(QStringLiteral("sgFirewall"));
  sgFirewall->SetGridOptions(sgFirewall->GridOptions() & ~VelmGrid::TGridOptions(VelmGrid::goEditing | VelmGrid::goRangeSelect));
  sgFirewall->SetAutoSort(false);  // rules in the order they are checked
  sgFirewall->SetQuickSearch(false);
  sgFirewall->SetAllowSizeFixedCols(false);
  sgFirewall->SetFixedCols(1);
  sgFirewall->SetRowHeights(0, 0);  // the title row serves as the header
  // The size is asked for when needed rather than stored, so the grid and sgFirewallDrawCell agree
  // after a move to a screen with another resolution.
  rules->PictureWidth = [this] { return netsec::PictureSize(sgFirewall); };
  rules->OnToggleCell = [this](int col, int row) { ChangeState(col, row); };
  sgFirewall->OnDrawCell = [this](QObject*, int col, int row, const QRect& rect, VelmGrid::TGridDrawState state) {
    sgFirewallDrawCell(col, row, rect, state);
  };
  sgFirewall->OnGetCellProps = [this](QObject*, int col, int row, VelmGrid::TKCellProperties& props) {
    sgFirewallGetCellProps(col, row, props);
  };
  // The choices are taken from FNets each time they are asked for, so new, renamed and removed
  // definitions appear without a rebuild of the rule grid.
  sgFirewall->OnAssignComboItems = [this](int, int, QStringList& items) {
    items.clear();
    for (const TSvcPrtNet& n : FNets) items << n.Name;
  };
  // Rebuilding the grid must not count as a choice by the user, or it would change rules and mark
  // the window modified.
  sgFirewall->OnComboBoxCloseUp = [this](QObject*, int, int row, const QString& name) {
    if (!FFilling) ChangeName(row, name);
  };
  auto* ruleRow = new QHBoxLayout;
  ruleRow->addWidget(sgFirewall, 1);
  auto* rb = new QVBoxLayout;
  btnAddRule = new QPushButton(QStringLiteral("Add"), tsServiceProtection);
  btnRemoveRule = new QPushButton(QStringLiteral("Remove"), tsServiceProtection);
  btnMoveUp = new QPushButton(QStringLiteral("Move &Up"), tsServiceProtection);
  btnMoveDown = new QPushButton(QStringLiteral("Move &Down"), tsServiceProtection);
  for (QPushButton* b : {btnAddRule, btnRemoveRule, btnMoveUp, btnMoveDown}) rb->addWidget(b);
  rb->addStretch();
  ruleRow->addLayout(rb);
  sv->addLayout(ruleRow, 1);
  auto* legend = new QGroupBox(tsServiceProtection);
  auto* lg = new QHBoxLayout(legend);
  const std::pair<int, const char*> legends[] = {{SWR::SVCPRT_STATE_ALLOW, "Permit access to service"},
                                                 {SWR::SVCPRT_STATE_DROP, "Deny access to service"},
                                                 {SWR::SVCPRT_STATE_RETURN, "Pass packet to next rule"}};
  for (const auto& [state, text] : legends) {
    auto* pic = new QLabel(legend);
    pic->setPixmap(StatePicture(state, PictureSize(this)));
    lg->addWidget(pic);
    lg->addWidget(new QLabel(QLatin1String(text), legend));
  }
  lg->addStretch();
  sv->addWidget(legend);
  auto* note = new QLabel(QStringLiteral("Service Protection controls access to the network services of the system. Inbound packets "
                                         "are checked against the rules starting from the top and permitted or denied access to the "
                                         "associated service based on the rule settings. "),
                          tsServiceProtection);
  note->setWordWrap(true);
  sv->addWidget(note);

  tsDefinitions = new QWidget(pgPages);
  auto* dv = new QHBoxLayout(tsDefinitions);
  auto* names = new QGroupBox(QStringLiteral("Network definition lists"), tsDefinitions);
  auto* nl = new QVBoxLayout(names);
  sgListsNames = Grid(names, {{QStringLiteral("List name"), 120}}, "sgListsNames", false);
  // Column-level editing is opened here, while the options of the single cells decide which name
  // can really be changed; see UpdateNetworkObjects.
  sgListsNames->Columns()->Items(0)->SetReadOnly(false);
  // The same limit of 31 characters is applied again in RenameList, so the two have to change
  // together.
  sgListsNames->Columns()->Items(0)->SetMaxLength(31);
  sgListsNames->SetGridOptions(sgListsNames->GridOptions() | VelmGrid::goEditing);
  nl->addWidget(sgListsNames);
  auto* nb = new QHBoxLayout;
  btnNewList = new QPushButton(QStringLiteral("New"), names);
  btnRemoveList = new QPushButton(QStringLiteral("Remove"), names);
  btnRemoveList->setEnabled(false);
  nb->addWidget(btnNewList);
  nb->addWidget(btnRemoveList);
  nl->addLayout(nb);
  auto* objects = new QWidget(tsDefinitions);
  auto* ol = new QVBoxLayout(objects);
  lblListName = new QLabel(QStringLiteral("List name"), objects);
  sgListObjects = Grid(objects, {{QStringLiteral("Network address"), 120}, {QStringLiteral("NML"), 50}, {QStringLiteral("Network mask"), 120}},
                       "sgListObjects");
  ol->addWidget(lblListName);
  ol->addWidget(sgListObjects);
  auto* ob = new QHBoxLayout;
  btnAddField = new QPushButton(QStringLiteral("Add"), objects);
  btnRemoveField = new QPushButton(QStringLiteral("Remove"), objects);
  btnRemoveField->setEnabled(false);
  ob->addWidget(btnAddField);
  ob->addWidget(btnRemoveField);
  ol->addLayout(ob);
  dv->addWidget(names, 1);
  dv->addWidget(objects, 2);

  pgPages->addTab(tsLists, QStringLiteral("Whitelist/Blacklist"));
  pgPages->addTab(tsServiceProtection, QStringLiteral("Service Protection"));
  pgPages->addTab(tsDefinitions, QStringLiteral("Network Definitions"));
  // Network Definitions is the page a first-time user sees; showEvent replaces it when a choice
  // was saved.
  pgPages->setCurrentIndex(2);
  v->addWidget(pgPages, 1);
  auto* bottom = new QHBoxLayout;
  cbDisableFirewall = new QCheckBox(QStringLiteral("Disable Firewall"), this);
  bottom->addWidget(cbDisableFirewall);
  bottom->addStretch();
  btOK = new QPushButton(QStringLiteral("OK"), this);
  btOK->setEnabled(false);
  btCancel = new QPushButton(QStringLiteral("&Close"), this);
  btnRefresh = new QPushButton(QStringLiteral("&Refresh"), this);
  btHelp = new QPushButton(QStringLiteral("Help"), this);
  for (QPushButton* b : {btOK, btCancel, btnRefresh, btHelp}) bottom->addWidget(b);
  v->addLayout(bottom);

  actRemove = new QAction(QStringLiteral("Remove"), this);
  actServiceLeft = new QAction(QStringLiteral("Move &Up"), this);
  actServiceRight = new QAction(QStringLiteral("Move &Down"), this);
  auto* ruleMenu = new QMenu(this);
  ruleMenu->addActions({actServiceLeft, actServiceRight});
  // The commands are refreshed just before the menu opens, so their enabled state fits the current
  // row and rights.
  sgFirewall->OnContextPopup = [this, ruleMenu](QObject*, int x, int y) {
    netsec::UpdateRuleCommands(*this);
    ruleMenu->exec(QPoint(x, y));
  };
  // The selected row is stored before the commands are updated, since their conditions read it.
  sgFirewall->OnSelectCell = [this](QObject*, int, int row, bool&) {
    SelectRule(row);
    netsec::UpdateRuleCommands(*this);
  };
  connect(btnAddRule, &QPushButton::clicked, this, [this] { btnAddRuleClick(); });
  connect(btnRemoveRule, &QPushButton::clicked, this, [this] { actRemoveExecute(); });
  connect(btnMoveUp, &QPushButton::clicked, this, [this] { actMoveUpExecute(); });
  connect(btnMoveDown, &QPushButton::clicked, this, [this] { actMoveDownExecute(); });
  connect(actRemove, &QAction::triggered, this, [this] { actRemoveExecute(); });
  connect(actServiceLeft, &QAction::triggered, this, [this] { actMoveUpExecute(); });
  connect(actServiceRight, &QAction::triggered, this, [this] { actMoveDownExecute(); });

  // A list's pop-up acts on the row it was asked for over (the right button makes it current).
  auto listMenu = [this](VelmGrid::TVelmStringGrid* g, std::function<void(QMenu*, int)> fill) {
    // The fill function is captured by value because the handler outlives this constructor. The
    // row is read when the menu opens and handed to the commands, so they act on the row the menu
    // was opened for.
    g->OnContextPopup = [this, g, fill](QObject*, int x, int y) {
      QMenu m(this);
      fill(&m, g->Row());
      m.exec(QPoint(x, y));
    };
  };
  listMenu(sgAutoWhiteList, [this](QMenu* m, int row) {
    // Static and dynamic entries can only be looked at: Edit and Delete need a manual row, while
    // Add needs just the right. The commands check the same conditions again when they run.
    const bool editable = HasPermissions();
    m->addAction(QStringLiteral("Add"), this, [this] { WhiteAdd(); })->setEnabled(editable);
    const bool manual = editable && WhiteRowIsManual(row);
    m->addAction(QStringLiteral("Edit"), this, [this, row] { WhiteEdit(row); })->setEnabled(manual);
    m->addAction(QStringLiteral("Delete"), this, [this, row] { WhiteDelete(row); })->setEnabled(manual);
  });
  listMenu(sgBlackList, [this](QMenu* m, int row) {
    const bool editable = HasPermissions();
    m->addAction(QStringLiteral("Add"), this, [this] { BlackAdd(); })->setEnabled(editable);
    const bool any = editable && row >= 0;
    m->addAction(QStringLiteral("Edit"), this, [this, row] { BlackEdit(row); })->setEnabled(any);
    m->addAction(QStringLiteral("Delete"), this, [this, row] { BlackDelete(row); })->setEnabled(any);
  });
  listMenu(sgBanList, [this](QMenu* m, int row) {
    const bool editable = HasPermissions();
    const bool any = editable && row >= 0;
    m->addAction(QStringLiteral("Delete"), this, [this, row] { BanDelete(row); })->setEnabled(any);
    m->addSeparator();
    m->addAction(QStringLiteral("Move to whitelist"), this, [this, row] { BanMoveToWhite(row); })->setEnabled(any);
    m->addAction(QStringLiteral("Move to blacklist"), this, [this, row] { BanMoveToBlack(row); })->setEnabled(any);
  });
  // A change of the box reads the lists again, as LoadLists does not keep dynamic entries that it
  // leaves out.
  connect(cbShowdynamic, &QCheckBox::toggled, this, [this] { LoadLists(); });
  sgListsNames->OnSelectCell = [this](QObject*, int, int row, bool&) {
    if (!FFilling) UpdateNetworkObjects(row);
  };
  // The text is cut after RenameList has stored it, so the grid takes over the same 31 characters
  // that the definition got.
  sgListsNames->OnSetEditTextK = [this](QObject*, int, int row, QString& name) {
    if (FFilling) return;
    RenameList(row, name);
    name = name.left(31);
  };
  // The last column of a list takes the width the others leave.
  for (VelmGrid::TVelmStringGrid* g : {sgAutoWhiteList, sgBlackList, sgBanList, sgListsNames, sgListObjects})
    g->viewport()->installEventFilter(this);
  connect(btnNewList, &QPushButton::clicked, this, [this] { btnNewListClick(); });
  connect(btnRemoveList, &QPushButton::clicked, this, [this] { btnRemoveListClick(); });
  connect(btnAddField, &QPushButton::clicked, this, [this] { btnAddFieldClick(); });
  connect(btnRemoveField, &QPushButton::clicked, this, [this] { btnRemoveFieldClick(); });
  // Connected to clicked and not toggled: ReadOptions sets the box by code, which would otherwise
  // mark a freshly loaded window as modified.
  connect(cbDisableFirewall, &QCheckBox::clicked, this, [this] {
    if (!HasPermissions()) {
      // The click has already flipped the box, so without the right it is put back to the loaded
      // state.
      cbDisableFirewall->setChecked(!FNetworkSecurityEnabled);
      return;
    }
    FNetworkSecurityEnabled = !cbDisableFirewall->isChecked();
    SetIsModified(true);
  });
  connect(btOK, &QPushButton::clicked, this, [this] { Apply(); });
  connect(btCancel, &QPushButton::clicked, this, [this] { btCancelClick(); });
  connect(btnRefresh, &QPushButton::clicked, this, [this] { btnRefreshClick(); });

  // SetPermissions builds the caption from this text, so it has to be stored first.
  FOriginalCaption = windowTitle();
  SetPermissions();
  ReadFormPlacement(this, false);
  ReloadFirewallTable();
  ReadOptions();
  LoadLists();
}

// The placement and the active page are saved here, while the child widgets still exist; the
// QWidget base class deletes them after this body.
TfrmFirewallandnat2::~TfrmFirewallandnat2() {
  SaveFormPlacement(this);
  SaveActivePageTab(pgPages);
  FreeRecords();
}

// Frees what the library allocated inside the table and then clears the record, so that a second
// call, or a new read into the same record, starts from an empty one. Pointers obtained from
// ColumnDef are invalid afterwards.
void TfrmFirewallandnat2::FreeRecords() {
  SWR::t_svcprt_table_Free(Ft_svcprt_table.get());
  *Ft_svcprt_table = SWR::t_svcprt_table{};
}

// Asked anew on each call, so a login with other rights takes effect without a stored flag to
// update.
bool TfrmFirewallandnat2::HasPermissions() const { return HasEditRight(netsec::kRightFirewallAndNAT); }

// Starts from the original caption rather than the current title, so that repeated calls after a
// relogin do not decorate an already decorated one.
void TfrmFirewallandnat2::SetPermissions() {
  setWindowTitle(GetFormCaption(FOriginalCaption, HasPermissions()));
  for (QWidget* w : {static_cast<QWidget*>(btnAddRule), static_cast<QWidget*>(btnNewList), static_cast<QWidget*>(btnAddField),
                     static_cast<QWidget*>(cbDisableFirewall)})
    w->setEnabled(HasPermissions());
  netsec::UpdateRuleCommands(*this);
}

// OK needs both a change and the right. The other button closes the window in either case; its
// text tells whether changes would be given up.
void TfrmFirewallandnat2::SetIsModified(bool value) {
  FIsModified = value;
  btOK->setEnabled(value && HasPermissions());
  btCancel->setText(value ? QStringLiteral("&Cancel") : QStringLiteral("&Close"));
}

// When reading fails, the earlier values and the check box stay as they were.
void TfrmFirewallandnat2::ReadOptions() {
  SWR::ServiceProtectionOptions o{};
  try {
    SWR_GetServiceProtectionOptions(&o);
  } catch (const EVelmError& e) {
    ShowErrorDlg(QString::fromLatin1(netsec::kReadError).arg(e.Message()));
    return;
  }
  FNetworkSecurityEnabled = o.network_security_enabled;
  // The window offers no control for this option. It is kept so that Apply, which writes the
  // options as a whole, sends it back unchanged.
  FReactorEnabled = o.reactor_enabled;
  // The box says "disable", so it shows the inverse of the option.
  cbDisableFirewall->setChecked(!FNetworkSecurityEnabled);
}

// ---- lists page ----

void TfrmFirewallandnat2::LoadLists() {
  using namespace netsec;
  // The vectors and the grids run in parallel: row r of a grid is element r of its vector. After a
  // failed read a grid can still show old rows while its vector is already empty, which is why the
  // row commands check the index against the vector.
  FWhite.clear();
  FBlack.clear();
  FBans.clear();
  // Reads one list and appends it to out, tagging the items with the list they came from. The
  // library's record is freed on failure too, before the exception goes on to the handler below.
  auto fetch = [](SWR::NetworksListType type, std::vector<ListItem>& out) {
    SWR::NetworksListResult r{};
    try {
      SWR_GetNetworksList(&r, type);
    } catch (...) {
      SWR::NetworksListResult_Free(&r);
      throw;
    }
    for (std::uint32_t k = 0; k < r.list.list.len; ++k)
      out.push_back({std::uint32_t(r.list.list.val[k].address), int(r.list.list.val[k].nml), int(type)});
    SWR::NetworksListResult_Free(&r);
  };
  try {
    std::vector<ListItem> manual, stat, dyn;
    fetch(SWR::NetworksListWhiteManual, manual);
    fetch(SWR::NetworksListWhiteAutoStatic, stat);
    fetch(SWR::NetworksListWhiteAutoDynamic, dyn);
    // Manual entries come first, then static, then dynamic. The rows are made from FWhite after it
    // is complete, which keeps the row numbers in step.
    FWhite = manual;
    FWhite.insert(FWhite.end(), stat.begin(), stat.end());
    if (cbShowdynamic->isChecked()) FWhite.insert(FWhite.end(), dyn.begin(), dyn.end());
    std::vector<QStringList> rows;
    for (const ListItem& x : FWhite)
      rows.push_back({AddrText(x.addr, x.nml), x.type == SWR::NetworksListWhiteManual       ? QStringLiteral("Manual")
                                               : x.type == SWR::NetworksListWhiteAutoStatic ? QStringLiteral("Static")
                                                                                            : QStringLiteral("Dynamic")});
    Fill(sgAutoWhiteList, rows);
    FitLastColumn(sgAutoWhiteList, 3);
    fetch(SWR::NetworksListBlackManual, FBlack);
    rows.clear();
    for (const ListItem& x : FBlack) rows.push_back({AddrText(x.addr, x.nml)});
    Fill(sgBlackList, rows);
    FitLastColumn(sgBlackList, 3);
    SWR::BansListResult b{};
    try {
      SWR_GetBansList(&b);
    } catch (...) {
      SWR::BansListResult_Free(&b);
      throw;
    }
    for (std::uint32_t k = 0; k < b.list.len; ++k)
      FBans.push_back({std::uint32_t(b.list.val[k].ip), std::uint16_t(b.list.val[k].port), int(b.list.val[k].issue),
                       std::int32_t(b.list.val[k].banned)});
    SWR::BansListResult_Free(&b);
    rows.clear();
    // The port is appended only when there is one; 0 shows the address alone.
    for (const BanItem& x : FBans)
      rows.push_back({NumIpAddrToString(x.ip) + (x.port ? QStringLiteral(":%1").arg(x.port) : QString()), GetBanIssueText(x.issue),
                      GetBanType(x.banned)});
    Fill(sgBanList, rows);
    FitLastColumn(sgBanList, 3);
  } catch (const EVelmError& e) {
    ShowErrorDlg(QString::fromLatin1(kReadError).arg(e.Message()));
  }
}

// The type check is what keeps automatic entries from being edited or deleted. A row of -1, when
// nothing is selected, gives false.
bool TfrmFirewallandnat2::WhiteRowIsManual(int row) const {
  return row >= 0 && row < int(FWhite.size()) && FWhite[std::size_t(row)].type == SWR::NetworksListWhiteManual;
}

// A set RunObjectDialog takes the place of the modal run and returns its result code.
int TfrmFirewallandnat2::RunDialog(TdlgAddEditIPAddress2* d) { return RunObjectDialog ? RunObjectDialog(d) : d->MDISafeShowModal(this); }

// Shows the object dialog and returns true only for a confirmed and valid entry. Cancelling, an
// entry left unchanged while editing and a refused entry all give false, and callers then do
// nothing. outAddr and outNml may be used only after true.
bool TfrmFirewallandnat2::AskObject(const QString& caption, bool network, std::uint32_t addr, int nml, std::uint32_t& outAddr,
                                    int& outNml, bool editing) {
  TdlgAddEditIPAddress2 d(this);
  d.setWindowTitle(caption);
  TIfIPAddress shown;
  shown.addr = addr;
  shown.nml = std::uint8_t(nml);
  if (editing) d.ShowAddress(&shown);
  // Both address fields get the value, so switching between address and network keeps it. The mask
  // is set before the radio handlers run, since rbAddressClick must be able to reset it to 0.
  d.ipedAddress->SetIPv4(addr);
  d.ipedNetAddress->SetIPv4(addr);
  d.ipmedMask->SetNML(nml);
  if (network) d.rbNetworkClick();
  else d.rbAddressClick();
  if (RunDialog(&d) != mrOk) return false;
  // An item confirmed as it was shown is not sent again.
  if (editing && !d.AddressWasEdited()) return false;
  return d.Validate(outAddr, outNml);
}

// Sends a list of one item. The item is a local variable, so the record is good only for the
// duration of the call.
void TfrmFirewallandnat2::AddToList(int type, std::uint32_t addr, int nml) {
  SWR::NetworksListItem item{addr, std::uint8_t(nml)};
  SWR::a_networks_list a{};
  a.type = SWR::NetworksListType(type);
  a.issue = SWR::NetworkListsIssueManual;
  a.list.list.len = 1;
  a.list.list.val = &item;
  SWR_AddToNetworksList(&a);
}

// Address and prefix length are sent as the list holds them, so callers pass the values that
// LoadLists read.
void TfrmFirewallandnat2::RemoveFromList(int type, std::uint32_t addr, int nml) {
  SWR::NetworksListItem item{addr, std::uint8_t(nml)};
  SWR::a_networks_list a{};
  a.type = SWR::NetworksListType(type);
  a.issue = SWR::NetworkListsIssueManual;
  a.list.list.len = 1;
  a.list.list.val = &item;
  SWR_RemoveFromNetworksList(&a);
}

namespace netsec {

// Runs an immediate list operation; a library error is shown and the lists are not reloaded.
bool Immediate(const std::function<void()>& f) {
  // The first library error ends f, so in a pair of calls the second runs only when the first
  // succeeded. Other exceptions pass through.
  try {
    f();
  } catch (const EVelmError& e) {
    ShowError(e.Message());
    return false;
  }
  return true;
}

}  // namespace netsec

void TfrmFirewallandnat2::WhiteAdd() {
  std::uint32_t a = 0;
  int n = 0;
  // The right is checked before the dialog opens. The lists are read again after success, so the
  // new row comes from the system and not from the entry.
  if (!HasPermissions() || !AskObject(QStringLiteral("Add to whitelist"), false, 0, 0, a, n)) return;
  if (netsec::Immediate([&] { AddToList(SWR::NetworksListWhiteManual, a, n); })) LoadLists();
}

void TfrmFirewallandnat2::BlackAdd() {
  std::uint32_t a = 0;
  int n = 0;
  if (!HasPermissions() || !AskObject(QStringLiteral("Add to blacklist"), false, 0, 0, a, n)) return;
  if (netsec::Immediate([&] { AddToList(SWR::NetworksListBlackManual, a, n); })) LoadLists();
}

// The library has no change operation here, so an edit is an addition followed by a removal. Both
// go to the list given by type.
void TfrmFirewallandnat2::EditListItem(int type, const ListItem& old, const QString& caption) {
  std::uint32_t a = 0;
  int n = 0;
  if (!AskObject(caption, old.nml != 0, old.addr, old.nml, a, n, true)) return;
  // An edited blacklist network narrower than /28 is sent as /32.
  if (type == SWR::NetworksListBlackManual && n > 28) n = 32;
  // Compared again because the line above may have changed the length: a /32 edited to a /30 with
  // the same address becomes 32 again, equals the old item, and nothing is sent. Without this
  // check the addition would be followed by removing that same entry.
  if (a == old.addr && n == old.nml) return;
  // The new item first: a refused one leaves the old in place.
  if (netsec::Immediate([&] {
        AddToList(type, a, n);
        RemoveFromList(type, old.addr, old.nml);
      }))
    LoadLists();
}

void TfrmFirewallandnat2::WhiteEdit(int row) {
  if (!HasPermissions() || !WhiteRowIsManual(row)) return;
  EditListItem(SWR::NetworksListWhiteManual, FWhite[std::size_t(row)], QStringLiteral("Edit whitlist item"));
}

void TfrmFirewallandnat2::BlackEdit(int row) {
  if (!HasPermissions() || row < 0 || row >= int(FBlack.size())) return;
  EditListItem(SWR::NetworksListBlackManual, FBlack[std::size_t(row)], QStringLiteral("Edit blacklist item"));
}

void TfrmFirewallandnat2::WhiteDelete(int row) {
  if (!HasPermissions() || !WhiteRowIsManual(row)) return;
  // The item is copied, so the removal does not depend on FWhite staying as it is.
  const ListItem x = FWhite[std::size_t(row)];
  if (netsec::Immediate([&] { RemoveFromList(SWR::NetworksListWhiteManual, x.addr, x.nml); })) LoadLists();
}

void TfrmFirewallandnat2::BlackDelete(int row) {
  if (!HasPermissions() || row < 0 || row >= int(FBlack.size())) return;
  const ListItem x = FBlack[std::size_t(row)];
  if (netsec::Immediate([&] { RemoveFromList(SWR::NetworksListBlackManual, x.addr, x.nml); })) LoadLists();
}

// A ban is lifted by address alone; the port and the issue shown in the row play no part.
void TfrmFirewallandnat2::BanDelete(int row) {
  if (!HasPermissions() || row < 0 || row >= int(FBans.size())) return;
  const std::uint32_t ip = FBans[std::size_t(row)].ip;
  if (netsec::Immediate([&] { SWR_Amnesty(ip); })) LoadLists();
}

void TfrmFirewallandnat2::BanMoveToWhite(int row) {
  // A row without an address is refused, since 0 would put a meaningless entry on the list.
  if (!HasPermissions() || row < 0 || row >= int(FBans.size()) || FBans[std::size_t(row)].ip == 0) return;
  const std::uint32_t ip = FBans[std::size_t(row)].ip;
  if (netsec::Immediate([&] {
        // Whitelisted first, so a refused entry leaves the ban in place. Length 0 marks a single
        // address.
        AddToList(SWR::NetworksListWhiteManual, ip, 0);
        SWR_Amnesty(ip);
      }))
    LoadLists();
}

void TfrmFirewallandnat2::BanMoveToBlack(int row) {
  if (!HasPermissions() || row < 0 || row >= int(FBans.size()) || FBans[std::size_t(row)].ip == 0) return;
  const std::uint32_t ip = FBans[std::size_t(row)].ip;
  // Blacklisted before the ban is lifted: the address is never let in between.
  if (netsec::Immediate([&] {
        AddToList(SWR::NetworksListBlackManual, ip, 0);
        SWR_Amnesty(ip);
      }))
    LoadLists();
}

// ---- the rule grid ----

const SWR::t_svcprt_column* TfrmFirewallandnat2::ColumnDef(int col) const {
  // FColumnDefs maps grid columns to positions in the table the library delivered, with -1 for the
  // number column. If the shown entries are 2, 3 and 5, it holds -1, 2, 3, 5 and grid column 3
  // leads to table column 5. The mapping belongs to the loaded table and has to be rebuilt after
  // each load.
  if (col < 0 || col >= int(FColumnDefs.size()) || FColumnDefs[std::size_t(col)] < 0) return nullptr;
  return &Ft_svcprt_table->columns.val[FColumnDefs[std::size_t(col)]];
}

int TfrmFirewallandnat2::ColumnOfId(int id) const {
  for (int c = 0; c < int(FColumnDefs.size()); ++c)
    if (const SWR::t_svcprt_column* d = ColumnDef(c); d && d->id == id) return c;
  return -1;
}

// Row 0 holds the titles and rule i is in row i + 1, so valid rows run from 1 to the number of
// rules. ChangeState relies on this check before it indexes FRules.
bool TfrmFirewallandnat2::IsServiceCell(int col, int row) const {
  if (row < 1 || row > int(FRules.size()) || col < 1) return false;
  const SWR::t_svcprt_column* d = ColumnDef(col);
  return d && d->type == SWR::SVCPRT_COLUMN_TYPE_SERVICE;
}

namespace netsec {

bool InGrid(const VelmGrid::TKStringGrid* g, int col, int row) {
  return col >= 0 && row >= 0 && col < g->VisibleColumns().Count() && row < g->RowCount();
}

}  // namespace netsec

// Objects are addressed with the header line counted, cells without it, hence row + 1.
// SetCellState uses the same shift; the two must agree or a state lands one rule off. -1 stands
// for no state or a cell outside the grid.
int TfrmFirewallandnat2::CellState(int col, int row) const {
  return netsec::InGrid(sgFirewall, col, row) ? SvcPrtObjectState(sgFirewall->Objects(col, row + 1)) : -1;
}

// Changes what the grid shows, not the rule. Callers write the state to FRules themselves. There
// is no range check here.
void TfrmFirewallandnat2::SetCellState(int col, int row, int state) { sgFirewall->SetObjects(col, row + 1, SvcPrtStateObject(state)); }

bool TfrmFirewallandnat2::CellReadOnly(int col, int row) const {
  return netsec::InGrid(sgFirewall, col, row) && (sgFirewall->CellOptions(col, row) & VelmGrid::voReadOnly);
}

// Changes one flag and keeps the others, so a cell with a drop-down list keeps it when it is
// locked or released.
void TfrmFirewallandnat2::SetCellReadOnly(int col, int row, bool readOnly) {
  const VelmGrid::TValueOptions o = sgFirewall->CellOptions(col, row);
  sgFirewall->SetCellOptions(col, row, readOnly ? VelmGrid::TValueOptions(o | VelmGrid::voReadOnly)
                                                : VelmGrid::TValueOptions(o & ~VelmGrid::voReadOnly));
}

QString TfrmFirewallandnat2::CellText(int col, int row) const {
  return netsec::InGrid(sgFirewall, col, row) ? sgFirewall->GetCell(col, row) : QString();
}

void TfrmFirewallandnat2::SetCell(int col, int row, const QString& text, int state, bool readOnly) {
  sgFirewall->SetCell(col, row, text);
  SetCellState(col, row, state);
  SetCellReadOnly(col, row, readOnly);
}

// Replaces the working copy with what the system holds, so unsaved edits are lost and callers ask
// the user first where that matters. A library error is shown and the window is then filled with
// what had been read up to that point.
void TfrmFirewallandnat2::ReloadFirewallTable() {
  using namespace netsec;
  FreeRecords();
  FStateTitles.clear();
  FRules.clear();
  FNets.clear();
  try {
    SWR::t_svcprt_states st{};
    SWR_Get_Svc_Prt_States(&st);
    for (std::uint32_t k = 0; k < st.states.len; ++k) FStateTitles.emplace_back(int(st.states.val[k].state), Text(st.states.val[k].title));
    // The titles are copied into FStateTitles before the library's record is freed.
    SWR::t_svcprt_states_Free(&st);
    SWR_Get_Svc_Prt_Table(Ft_svcprt_table.get());
    SWR::t_svcprt_data_list d{};
    // The column table stays loaded in Ft_svcprt_table because the grid keeps using it; the rules
    // and definitions are copied into Qt types and their record is freed in both outcomes.
    try {
      SWR_Get_Svc_Prt_Data(&d);
    } catch (...) {
      SWR::t_svcprt_data_list_Free(&d);
      throw;
    }
    if (d.err == SWR::SVCPRT_OK) {
      for (std::uint32_t i = 0; i < d.int_list.len; ++i) {
        const SWR::t_svcprt_int_list& x = d.int_list.val[i];
        TSvcPrtRule r{Text(x.if_name), Text(x.dst_addr), Text(x.src_network_name), Text(x.src_network), Text(x.src_netmask), {}};
        for (std::uint32_t k = 0; k < x.svc_list.len; ++k)
          r.Services.emplace_back(std::uint16_t(x.svc_list.val[k].id), int(x.svc_list.val[k].state));
        FRules.push_back(std::move(r));
      }
      for (std::uint32_t i = 0; i < d.net_list.len; ++i) {
        TSvcPrtNet n{Text(d.net_list.val[i].name), {}};
        for (std::uint32_t k = 0; k < d.net_list.val[i].subnet_list.len; ++k) n.Subnets << Text(d.net_list.val[i].subnet_list.val[k].subnet);
        FNets.push_back(std::move(n));
      }
    }
    SWR::t_svcprt_data_list_Free(&d);
  } catch (const EVelmError& e) {
    ShowErrorDlg(QString::fromLatin1(kReadError).arg(e.Message()));
  }
  // A default-drop rule passes nothing to the next rule.
  bool changed = false;
  // This correction changes the working copy only. The window then opens as modified, so the user
  // can store the corrected rules with OK.
  for (TSvcPrtRule& r : FRules)
    if (r.IsDefaultDrop())
      for (auto& s : r.Services)
        if (s.second == SWR::SVCPRT_STATE_RETURN) {
          s.second = SWR::SVCPRT_STATE_DROP;
          changed = true;
        }
  ReloadFirewallTable2();
  FillDefinitions();
  SetIsModified(changed);
}

// Rebuilds columns and rows from the working copy without asking the system, which is why adding,
// removing and moving rules end here. The order matters: columns first, then texts and states,
// then the dependencies, and the widths last because they measure the final texts.
void TfrmFirewallandnat2::ReloadFirewallTable2() {
  using namespace netsec;
  // The cell the user was on stays current, and the view where it was.
  const TGridPlace keep = GridPlace(*sgFirewall);
  FFilling = true;
  sgFirewall->BeginUpdate();
  sgFirewall->ClearAll();
  sgFirewall->Columns()->Clear();
  FColumnDefs.clear();
  if (Ft_svcprt_table->err == SWR::SVCPRT_OK && Ft_svcprt_table->columns.len > 0) {
    // Column 0 shows the rule's number and has no definition, which the -1 marks.
    FColumnDefs.push_back(-1);
    for (std::uint32_t k = 0; k < Ft_svcprt_table->columns.len; ++k) {
      const SWR::t_svcprt_column& c = Ft_svcprt_table->columns.val[k];
      // Hidden columns and those of other types get no grid column; their values stay in the rules
      // and are sent back by Apply.
      if (!c.visible) continue;
      if (c.type == SWR::SVCPRT_COLUMN_TYPE_SNETWORK || c.type == SWR::SVCPRT_COLUMN_TYPE_SNETMASK ||
          c.type == SWR::SVCPRT_COLUMN_TYPE_SERVICE || c.type == SWR::SVCPRT_COLUMN_TYPE_SNAME)
        FColumnDefs.push_back(int(k));
    }
    for (int c = 0; c < int(FColumnDefs.size()); ++c) {
      VelmGrid::TKGridColumn* column = sgFirewall->Columns()->Add();
      column->SetName(QStringLiteral("col%1").arg(c));
      column->SetReadOnly(true);
      if (c > 0) column->SetCaption(Text(ColumnDef(c)->title));
    }
    // One row more than there are rules, for the titles.
    sgFirewall->SetRowCount(1 + int(FRules.size()));
    SetCell(0, 0, QString(), -1, true);
    for (int c = 1; c < int(FColumnDefs.size()); ++c) SetCell(c, 0, Text(ColumnDef(c)->title), -1, true);
    for (int i = 0; i < int(FRules.size()); ++i) {
      TSvcPrtRule& r = FRules[std::size_t(i)];
      const int row = i + 1;
      SetCell(0, row, QString::number(row), -1, true);
      for (int c = 1; c < int(FColumnDefs.size()); ++c) {
        const SWR::t_svcprt_column* d = ColumnDef(c);
        QString t;
        int state = -1;
        // These ids are texts of the rule itself. Another id is looked up among the rule's
        // services; a rule without an entry for it keeps state -1 and the cell shows no picture.
        switch (d->id) {
          case 1: t = r.IfName; break;
          case 0: t = r.DstAddr; break;
          case 2: t = r.SrcNetwork; break;
          case 3: t = r.SrcNetmask; break;
          case 5: t = r.SrcNetworkName; break;
          default:
            if (int* s = r.State(d->id)) state = *s;
        }
        SetCell(c, row, t, state, false);
        // The source network of every rule but the last is chosen from the definitions.
        if (d->type == SWR::SVCPRT_COLUMN_TYPE_SNAME && row < int(FRules.size()) && HasPermissions())
          sgFirewall->SetCellOptions(c, row, VelmGrid::voComboBox);
      }
    }
    sgFirewall->SetFixedCols(1);
    sgFirewall->SetRowHeights(0, 0);  // the title row serves as the header
  }
  FFilling = false;
  // Runs after the cells are filled, since it overrides states and locks cells and SetCell would
  // undo both.
  LoadDependencies();
  const QFontMetrics fm(sgFirewall->font());
  QFont boldFont = sgFirewall->font();
  boldFont.setBold(true);
  const QFontMetrics bold(boldFont);
  // The title row is measured in bold, as it is drawn. Row 1 stands for its column when asking for
  // a service column, which then gets at least the width of the picture plus margin.
  for (int c = 0; c < sgFirewall->VisibleColumns().Count(); ++c) {
    VelmGrid::TKGridColumn* column = sgFirewall->VisibleColumns().Items(c);
    int w = bold.horizontalAdvance(column->Caption()) + 40;
    for (int r = 0; r < sgFirewall->RowCount(); ++r) w = std::max(w, (r == 0 ? bold : fm).horizontalAdvance(CellText(c, r)) + 40);
    column->SetWidth(std::max(w, IsServiceCell(c, 1) ? PictureSize(sgFirewall) + 40 : 0));
  }
  // The saved place can be restored only now that the rows and columns exist again.
  RestoreGridPlace(*sgFirewall, keep);
  sgFirewall->EndUpdate();
  sgFirewall->setEnabled(sgFirewall->RowCount() > 0);
  netsec::UpdateRuleCommands(*this);
}

void TfrmFirewallandnat2::LoadDependencies() {
  // A dependency names another service of the same rule and tells which state follows from that
  // service's state. Only a prescribed allow is enforced: if A depends on B and B is allowed with
  // dep.allow set to allow, A is allowed too and locked. If B is dropped and dep.drop is not
  // allow, A is released and keeps its own state.
  for (int i = 0; i < int(FRules.size()); ++i) {
    TSvcPrtRule& r = FRules[std::size_t(i)];
    const int row = i + 1;
    // When the column table could not be used the grid has no rows for the rules, although FRules
    // may hold some.
    if (row >= sgFirewall->RowCount()) break;
    for (int c = 1; c < int(FColumnDefs.size()); ++c) {
      const SWR::t_svcprt_column* d = ColumnDef(c);
      for (std::uint32_t k = 0; k < d->deps.len; ++k) {
        const SWR::t_svcprt_deps& dep = d->deps.val[k];
        const int* on = r.State(dep.id);
        // A rule without an entry for the other service gives nothing to decide on.
        if (!on) continue;
        int taken;
        if (*on == SWR::SVCPRT_STATE_ALLOW) taken = dep.allow;
        else if (*on == SWR::SVCPRT_STATE_DROP) taken = dep.drop;
        else if (*on == SWR::SVCPRT_STATE_REJECT) taken = dep.reject;
        else continue;
        // Released first, so a lock from an earlier pass ends when the dependency no longer asks
        // for it.
        SetCellReadOnly(c, row, false);
        if (taken == SWR::SVCPRT_STATE_ALLOW) {
          // Written to the rule and not just to the grid, so that Apply sends it and columns
          // further right that depend on this one see it.
          if (int* own = r.State(d->id)) *own = SWR::SVCPRT_STATE_ALLOW;
          SetCellState(c, row, SWR::SVCPRT_STATE_ALLOW);
          // The number is the fallback text for the case that the library gave no title for the
          // state.
          QString title = QString::number(int(SWR::SVCPRT_STATE_ALLOW));
          for (const auto& [s, t] : FStateTitles)
            if (s == SWR::SVCPRT_STATE_ALLOW) {
              title = t;
              break;
            }
          sgFirewall->SetCell(c, row, title);
          SetCellReadOnly(c, row, true);
          // One dependency that demands allow is enough. Going on could let a later one release
          // the cell again.
          break;
        }
      }
    }
  }
  sgFirewall->InvalidateGrid();
}

void TfrmFirewallandnat2::sgFirewallGetCellProps(int col, int row, VelmGrid::TKCellProperties& props) {
  // The title row, and a grid of titles alone, bold on the button face.
  if (row == 0 || sgFirewall->RowCount() <= 1) {
    props.Color = VelmGrid::clBtnFace;
    props.Font->Font = sgFirewall->font();
    props.Font->Font.setBold(true);
    props.Font->Color = VelmGrid::clWindowText;
  } else {
    // Locked cells take the colour of the fixed column, so the user sees that a click will not
    // change them. sgFirewallDrawCell fills the picture cells by the same rule.
    props.Color = CellReadOnly(col, row) || col < sgFirewall->FixedCols() ? VelmGrid::clBtnFace : VelmGrid::clWhite;
  }
  if (!IsServiceCell(col, row)) props.Alignment = VelmGrid::TAlignment::taCenter;
}

// Only the three states with a picture of their own are painted here. Fixed cells are left alone,
// and without a canvas there is nothing to paint on.
void TfrmFirewallandnat2::sgFirewallDrawCell(int col, int row, const QRect& rect, int state) {
  QPainter* p = sgFirewall->Canvas();
  if (!p || (state & VelmGrid::gdFixed)) return;
  if (IsServiceCell(col, row)) {
    const int s = CellState(col, row);
    if (s == SWR::SVCPRT_STATE_ALLOW || s == SWR::SVCPRT_STATE_DROP || s == SWR::SVCPRT_STATE_RETURN) {
      const int size = netsec::PictureSize(sgFirewall);
      p->fillRect(rect, QColor::fromRgb(CellReadOnly(col, row) ? VelmGrid::clBtnFace : VelmGrid::clWhite));
      // Centres the picture: in a cell 60 wide a picture of 16 starts 22 from the left edge.
      p->drawPixmap(rect.left() + (rect.width() - size) / 2, rect.top() + (rect.height() - size) / 2, netsec::StatePicture(s, size));
    }
  }
  // Drawn last, as the fill of a service cell would cover the frame.
  DrawFocusFrame(p, rect, state);
}

// Moves a service on to its next state: allow, pass on, drop, allow again. Cells locked by a
// dependency and states outside this cycle do not change.
void TfrmFirewallandnat2::ChangeState(int col, int row) {
  if (!HasPermissions() || !IsServiceCell(col, row) || CellReadOnly(col, row)) return;
  TSvcPrtRule& r = FRules[std::size_t(row - 1)];
  int* s = r.State(ColumnDef(col)->id);
  if (!s) return;
  const bool last = row == int(FRules.size());
  int next;
  // The last rule has no next rule to pass to, and a default-drop rule must not pass on, so in
  // both the cycle is just allow and drop.
  if (*s == SWR::SVCPRT_STATE_ALLOW) next = last || r.IsDefaultDrop() ? SWR::SVCPRT_STATE_DROP : SWR::SVCPRT_STATE_RETURN;
  else if (*s == SWR::SVCPRT_STATE_DROP) next = SWR::SVCPRT_STATE_ALLOW;
  else if (*s == SWR::SVCPRT_STATE_RETURN) next = SWR::SVCPRT_STATE_DROP;
  else return;
  *s = next;
  SetCellState(col, row, next);
  // The new state can force or release other services of the rule, so the dependencies are worked
  // out again. They run over the grid and the rules, so both have to hold the new state by now.
  LoadDependencies();
  SetIsModified(true);
}

void TfrmFirewallandnat2::ChangeName(int row, const QString& name) {
  if (!HasPermissions() || row < 1 || row > int(FRules.size())) return;
  TSvcPrtRule& r = FRules[std::size_t(row - 1)];
  // Closing the list on the name already set is no change and must not mark the window modified.
  if (r.SrcNetworkName == name) return;
  r.SrcNetworkName = name;
  UpdateNetworkObjects(SelectedList());  // renaming follows whether the definition is in use
  SetIsModified(true);
}

// The last rule serves as the pattern for names, addresses and the set of services, so nothing can
// be added to an empty table. The copy goes to the top, where it is checked first. Its states are
// pass or allow, hence it does not start as a default-drop rule even when the pattern is one.
void TfrmFirewallandnat2::btnAddRuleClick() {
  if (!HasPermissions() || FRules.empty()) return;
  TSvcPrtRule r = FRules.back();
  for (auto& s : r.Services) s.second = s.first < SERVICE_ID_SPECIAL_MIN ? SWR::SVCPRT_STATE_RETURN : SWR::SVCPRT_STATE_ALLOW;
  FRules.insert(FRules.begin(), std::move(r));
  ReloadFirewallTable2();
  SetIsModified(true);
}

// The last rule is fixed: it can be neither removed nor moved, and no rule can take its place.
// With four rules, rows 1 to 3 can be removed, 2 and 3 moved up, 1 and 2 moved down.
bool TfrmFirewallandnat2::actRemoveUpdate() const {
  const int row = FServiceProtectionSelectedRow;
  return HasPermissions() && row >= 1 && row <= int(FRules.size()) - 1;
}

bool TfrmFirewallandnat2::actMoveUpUpdate() const {
  const int row = FServiceProtectionSelectedRow;
  return HasPermissions() && row >= 2 && row <= int(FRules.size()) - 1;
}

bool TfrmFirewallandnat2::actMoveDownUpdate() const {
  const int row = FServiceProtectionSelectedRow;
  return HasPermissions() && row >= 1 && row <= int(FRules.size()) - 2;
}

// The condition is checked again here because the erase has no range check of its own. Row r is
// FRules[r - 1].
void TfrmFirewallandnat2::actRemoveExecute() {
  if (!actRemoveUpdate()) return;
  FRules.erase(FRules.begin() + (FServiceProtectionSelectedRow - 1));
  ReloadFirewallTable2();
  SetIsModified(true);
}

void TfrmFirewallandnat2::actMoveUpExecute() {
  if (!actMoveUpUpdate()) return;
  const int row = FServiceProtectionSelectedRow;
  // Row 3 is element 2 and changes places with element 1, after which the selection follows the
  // rule to row 2.
  std::swap(FRules[std::size_t(row - 1)], FRules[std::size_t(row - 2)]);
  ReloadFirewallTable2();
  sgFirewall->SetCol(1);
  sgFirewall->SetRow(row - 1);
  SetIsModified(true);
}

void TfrmFirewallandnat2::actMoveDownExecute() {
  if (!actMoveDownUpdate()) return;
  const int row = FServiceProtectionSelectedRow;
  // Row 1 is element 0 and changes places with element 1. The upper bound in actMoveDownUpdate
  // keeps the partner from being the last rule.
  std::swap(FRules[std::size_t(row - 1)], FRules[std::size_t(row)]);
  ReloadFirewallTable2();
  sgFirewall->SetCol(1);
  sgFirewall->SetRow(row + 1);
  SetIsModified(true);
}

// ---- network definitions ----

void TfrmFirewallandnat2::FillDefinitions() {
  // Fills the list of names and moves the selection to the first one, so callers that want another
  // row set it afterwards. The flag keeps the handlers from reacting to half-filled rows, and the
  // objects are then updated once explicitly.
  FFilling = true;
  std::vector<QStringList> rows;
  for (const TSvcPrtNet& n : FNets) rows.push_back({n.Name});
  netsec::Fill(sgListsNames, rows);
  // No name can be edited until UpdateNetworkObjects opens the one that may be.
  for (int i = 0; i < sgListsNames->RowCount(); ++i) sgListsNames->SetCellOptions(0, i, VelmGrid::voReadOnly);
  if (!FNets.empty()) sgListsNames->SetRow(0);
  FFilling = false;
  FitLastColumn(sgListsNames, 1);
  UpdateNetworkObjects(SelectedList());
  sgListsNames->setEnabled(!FNets.empty());
}

int TfrmFirewallandnat2::SelectedList() const { return sgListsNames->Row(); }

// Rules refer to a definition by its name, so the names are compared exactly. Deleting or renaming
// a definition that a rule uses would leave the rule with a name that leads nowhere.
bool TfrmFirewallandnat2::isListInUse(const QString& name) const {
  return std::any_of(FRules.begin(), FRules.end(), [&](const TSvcPrtRule& r) { return r.SrcNetworkName == name; });
}

// Shows the objects of one definition and sets what may be done with it. It has to run after a
// change to the objects, the selection or the use of a definition by rules. The first definition
// can be extended but neither renamed nor removed.
void TfrmFirewallandnat2::UpdateNetworkObjects(int row) {
  if (row < 0 || row >= int(FNets.size())) {
    netsec::Fill(sgListObjects, {});
    btnRemoveList->setEnabled(false);
    btnRemoveField->setEnabled(false);
    return;
  }
  const TSvcPrtNet& n = FNets[std::size_t(row)];
  lblListName->setText(n.Name);
  std::vector<QStringList> rows;
  for (const QString& subnet : n.Subnets) {
    // Subnets are kept as an address, a slash and a length. A /16 fills the three columns with
    // address, 16 and the mask worked out from it; a /32 is a single address and leaves the last
    // two empty.
    const QStringList parts = subnet.split(QLatin1Char('/'));
    const QString nml = parts.value(1);
    const bool host = nml == QStringLiteral("32");
    rows.push_back({parts.value(0), host ? QString() : nml, host ? QString() : NumIpAddrToString(NML2SubnetMask(nml.toInt()))});
  }
  netsec::Fill(sgListObjects, rows);
  FitLastColumn(sgListObjects, 3);
  const bool editable = HasPermissions();
  btnRemoveField->setEnabled(editable && !n.Subnets.isEmpty());
  btnAddField->setEnabled(editable);
  btnRemoveList->setEnabled(editable && row > 0);
  // Renaming in place only on this definition, and only where no rule uses it.
  const bool rename = editable && row > 0 && !isListInUse(n.Name);
  for (int i = 0; i < sgListsNames->RowCount(); ++i)
    sgListsNames->SetCellOptions(0, i, i == row && rename ? VelmGrid::TValueOptions(0) : VelmGrid::TValueOptions(VelmGrid::voReadOnly));
}

void TfrmFirewallandnat2::btnNewListClick() {
  if (!HasPermissions()) return;
  // With two definitions present the new one is called Untitled3, as the number is taken before
  // the entry is added.
  FNets.push_back({QStringLiteral("Untitled%1").arg(FNets.size() + 1), {}});
  FillDefinitions();
  // FillDefinitions has selected the first row, so the new entry is selected after it.
  sgListsNames->SetRow(int(FNets.size()) - 1);
  SetIsModified(true);
}

void TfrmFirewallandnat2::btnRemoveListClick() {
  const int row = SelectedList();
  if (!HasPermissions() || row <= 0 || row >= int(FNets.size())) return;
  if (isListInUse(FNets[std::size_t(row)].Name)) {
    ShowInfoDlg(QStringLiteral("Network definition cannot be deleted\r\nbecause it is used in a Service Protection rule."));
    return;
  }
  FNets.erase(FNets.begin() + row);
  FillDefinitions();
  // Selects the entry that moved up into the gap, or the new last one: after removing row 2 of
  // three, row 1. The list is not empty here because row 0 cannot be removed.
  sgListsNames->SetRow(std::min(row, int(FNets.size()) - 1));
  SetIsModified(true);
}

void TfrmFirewallandnat2::RenameList(int row, const QString& name) {
  if (!HasPermissions() || row <= 0 || row >= int(FNets.size()) || isListInUse(FNets[std::size_t(row)].Name)) return;
  const QString cut = name.left(31);
  if (cut != name) {
    // The flag keeps the shortened text from being taken for another input by the user.
    FFilling = true;
    sgListsNames->SetCell(0, row, cut);
    FFilling = false;
  }
  FNets[std::size_t(row)].Name = cut;
  lblListName->setText(cut);
  SetIsModified(true);
}

void TfrmFirewallandnat2::btnAddFieldClick() {
  const int row = SelectedList();
  if (!HasPermissions() || row < 0 || row >= int(FNets.size())) return;
  std::uint32_t a = 0;
  int n = 0;
  if (!AskObject(QStringLiteral("Add to list"), true, 0, 0, a, n)) return;
  // The dialog delivers 0 for a single address, but a definition stores it with a length, so it
  // becomes /32. UpdateNetworkObjects hides that length again.
  FNets[std::size_t(row)].Subnets << QStringLiteral("%1/%2").arg(NumIpAddrToString(a)).arg(n == 0 ? 32 : n);
  UpdateNetworkObjects(row);
  SetIsModified(true);
}

void TfrmFirewallandnat2::btnRemoveFieldClick() {
  const int row = SelectedList();
  const int obj = sgListObjects->Row();
  // The object's row is checked as well, since the object grid may be empty or have no current
  // row.
  if (!HasPermissions() || row < 0 || row >= int(FNets.size()) || obj < 0 || obj >= FNets[std::size_t(row)].Subnets.size()) return;
  FNets[std::size_t(row)].Subnets.removeAt(obj);
  UpdateNetworkObjects(row);
  SetIsModified(true);
}

// ---- OK, refresh, close ----

void TfrmFirewallandnat2::Apply() {
  // Options go first, then the rules and definitions, and the second step is skipped when the
  // first fails. The wait cursor is taken off at the end, so code added in between must not leave
  // early.
  if (!HasPermissions() || !FIsModified) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  bool ok = true;
  QString message;
  try {
    // The options are written as a whole, including the one that was only read and kept.
    SWR::ServiceProtectionOptions o{};
    o.network_security_enabled = FNetworkSecurityEnabled;
    o.reactor_enabled = FReactorEnabled;
    o.lazy = true;
    SWR_SetServiceProtectionOptions(&o);
    SWR_Fw_Config_Save();
  } catch (const EVelmError& e) {
    ok = false;
    message = e.Message();
  }
  if (ok) {
    // The records point into this object, so it has to live until the call below has returned.
    TSvcPrtDataBuilder data(FRules, FNets);
    ok = Velm_ApplySvcPrtData(data.Data(), &message) == TSvcPrtApply::Committed;
  }
  // The connection's loss is told once, after the reconnection.
  if (!ok && !message.isEmpty() && message != kSvcPrtRevertedText) ShowError(message);
  // What the system holds now is shown, whether the calls went through or not; a failure leaves
  // the window modified for another try.
  if (VelmConnection() && !VelmConnection()->ConnectionBroken()) {
    // Nothing may escape here, or the wait cursor would stay set.
    try {
      ReloadFirewallTable();
    } catch (...) {
    }
  }
  QApplication::restoreOverrideCursor();
  // Comes after the reload because ReloadFirewallTable sets the flag itself; the outcome of the
  // calls has the last word.
  SetIsModified(!ok);
}

void TfrmFirewallandnat2::btnRefreshClick() {
  if (FIsModified) {
    if (!DiscardConfirmed()) return;
    // Cleared before reading, so that the edits the user has given up do not count as unsaved if
    // the read ends early.
    SetIsModified(false);
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    ReloadFirewallTable();
    LoadLists();
  } catch (...) {
  }
  QApplication::restoreOverrideCursor();
}

// Closing asks about unsaved changes (closeEvent).
void TfrmFirewallandnat2::btCancelClick() { close(); }

void TfrmFirewallandnat2::closeEvent(QCloseEvent* e) {
  if (FIsModified && !DiscardConfirmed()) {
    e->ignore();
    return;
  }
  // Cleared so that a further close event does not ask again.
  FIsModified = false;
  QWidget::closeEvent(e);
}

void TfrmFirewallandnat2::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // A window can be shown more than once, for instance after being minimised; the saved page is
  // applied the first time only, so it does not pull the user away from the current one.
  if (FShown) return;
  FShown = true;
  // Without a saved choice the window stays on its third page.
  const QString section = QString::fromLatin1(metaObject()->className());
  if (!SafeReadStringSetting(section, pgPages->objectName() + QStringLiteral("_ActivePage")).isEmpty())
    ReadActivePageTab(pgPages);
}

void TfrmFirewallandnat2::FitLastColumn(VelmGrid::TVelmStringGrid* g, int less) {
  const VelmGrid::TKGridColumnList& shown = g->VisibleColumns();
  const int n = shown.Count();
  if (n == 0) return;
  const int lw = g->GridLineWidth();
  int used = 0;
  // The columns before the last, each with its grid line, are what is already used up. With a
  // viewport of 300, one column of 104, lines of 1 and less = 3, the last column gets 300 - 105 -
  // 1 - 3 = 191. It does not go below 20.
  for (int c = 0; c < n - 1; ++c) used += shown.Items(c)->Width() + lw;
  // The viewport leaves out a shown vertical scroll bar.
  const int w = std::max(20, g->viewport()->width() - used - lw - less);
  // The width is set only when it differs, which avoids needless layout work and further resize
  // events.
  if (shown.Items(n - 1)->Width() != w) shown.Items(n - 1)->SetWidth(w);
}

bool TfrmFirewallandnat2::eventFilter(QObject* o, QEvent* e) {
  // Compares against the viewports of five grids, so the filter may be installed only after all
  // five exist. The margins have to match those used after filling, or a column would jump on the
  // first resize. The event itself is passed on.
  if (e->type() == QEvent::Resize) {
    for (auto [g, less] : {std::pair{sgAutoWhiteList, 3}, std::pair{sgBlackList, 3}, std::pair{sgBanList, 3},
                           std::pair{sgListsNames, 1}, std::pair{sgListObjects, 3}})
      if (o == g->viewport()) FitLastColumn(g, less);
  }
  return QWidget::eventFilter(o, e);
}

bool TfrmFirewallandnat2::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    const auto msg = static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg;
    if (msg == VELM_MONITOR_TIMER) {
      FTimerCounter = (FTimerCounter + 1) % 5;
    } else if (msg == VELM_ADMIN_RELOGIN) {
      // A relogin can change the rights, so the controls are set again; the data is not read anew.
      SetPermissions();
      SetIsModified(false);
    } else if (msg == VELM_ADMIN_DISPATH_RECONNECT) {
      SetPermissions();
      // The flag is cleared before the reload, which may set it again when it corrects a
      // default-drop rule. The message comes last, so the user reads it with the current data
      // behind it.
      SetIsModified(false);
      ReloadFirewallTable();
      ReadOptions();
      LoadLists();
      ShowInfoDlg(kSvcPrtRevertedText);
    }
    return true;
  }
  return QWidget::event(e);
}
