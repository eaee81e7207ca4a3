#include "forms/network/RoutesView.h"

#include "common/IPDomainUtils.h"
#include "common/VelmAdminStr.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/PollManagement.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "core/WindowRegistry.h"
#include "forms/network/SWRConsts.h"
#include "grid/VelmIPAddress.h"
#include "qtvcl/MdiFrame.h"
#include "qtvcl/MessageBus.h"
#include "uilib/router/SWR_Exports.h"

#include <QAction>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QHeaderView>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

const char* const kDefaultRouteQuestion =
    "As there are currently additional default gateways configured with a metric between 0 and 5, this change may "
    "result in loss of connectivity to the system following restart. Do you want to proceed?";

namespace routesview {

constexpr int kRightRoutes = 14;
const char* const kGateway = "MAIN";

bool TypeEightOrNine() {
  const std::int32_t t = GetSystemType();
  return t == 8 || t == 9;
}

QString OriginName(int rank) {
  static const char* const kNames[] = {"Forwarding", "Connected", "Static", "VPN Static", "DMZ Host"};
  return rank >= 0 && rank < 5 ? QLatin1String(kNames[rank]) : QString::number(rank);
}

QString StateName(int state) {
  static const char* const kNames[] = {"Down", "Up", "Reject", "Best"};
  return state >= 0 && state < 4 ? QLatin1String(kNames[state]) : QString::number(state);
}

QTableWidget* MakeGrid(QWidget* parent, int columns) {
  auto* g = new QTableWidget(parent);
  g->setColumnCount(columns);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->verticalHeader()->hide();
  static const char* const kAll[] = {"Origin", "IP Network Prefix", "Network Mask", "Route State",
                                     "Route Metric", "Next Hop", "Interface Name"};
  QStringList header;
  for (int c = 7 - columns; c < 7; ++c) header << QLatin1String(kAll[c]);
  g->setHorizontalHeaderLabels(header);
  // Captions bold from the left, each column wide enough for its caption.
  QHeaderView* h = g->horizontalHeader();
  QFont bold = h->font();
  bold.setBold(true);
  h->setFont(bold);
  h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  const QFontMetrics fm(bold);
  for (int c = 0; c < columns; ++c) g->setColumnWidth(c, std::max(100, fm.horizontalAdvance(header[c]) + 16));
  return g;
}

// The interfaces of a fresh list, in order ({router name, display name}).
std::vector<std::pair<QString, QString>> ReadInterfaces() {
  SWR::BriefIfList list{};
  SWR_Get_If_List(&list, SWR::IFT_ANY);
  std::vector<std::pair<QString, QString>> out;
  for (std::uint32_t i = 0; i < list.ifs.len; ++i)
    out.emplace_back(QString::fromUtf8(list.ifs.val[i].ifname ? list.ifs.val[i].ifname : ""),
                     QString::fromUtf8(list.ifs.val[i].display_name ? list.ifs.val[i].display_name : ""));
  SWR::BriefIfList_Free(&list);
  return out;
}

}  // namespace routesview

// ---- the route editor ----

TfrmRouteEdit::TfrmRouteEdit(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("frmRouteEdit"));
  setWindowTitle(QStringLiteral("Add/Modify Route "));
  auto* v = new QVBoxLayout(this);
  auto* f = new QFormLayout;
  edNetPrefix = new VelmGrid::TCustomVelmIPAddress(this);
  edNetPrefix->SetText(QStringLiteral("0.0.0.0"));
  edNetMask = new VelmGrid::TCustomVelmIPMask(this);
  edNetMask->SetMinNML(0);
  edNetMask->SetMaxNML(32);
  edNetMask->SetNML(0);
  edMetric = new QLineEdit(QStringLiteral("1"), this);
  edMetric->setMaxLength(4);
  // Digits only: any other typed character is dropped.
  edMetric->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), edMetric));
  edNextHopIP = new VelmGrid::TCustomVelmIPAddress(this);
  edNextHopIP->SetText(QStringLiteral("0.0.0.0"));
  cbInterfaces = new QComboBox(this);
  lbMetric = new QLabel(QStringLiteral("Route metric"), this);
  lbInterface = new QLabel(QStringLiteral("Interface"), this);
  lbWarning = new QLabel(QStringLiteral("Warning: This route will have lowest possible priority"), this);
  lbWarning->hide();
  f->addRow(QStringLiteral("IP Network Prefix"), edNetPrefix);
  f->addRow(QStringLiteral("IP Network Mask"), edNetMask);
  f->addRow(lbMetric, edMetric);
  f->addRow(QStringLiteral("Next Hop IP Address"), edNextHopIP);
  f->addRow(lbInterface, cbInterfaces);
  v->addLayout(f);
  v->addWidget(lbWarning);
  auto* b = new QHBoxLayout;
  b->addStretch();
  btOK = new QPushButton(QStringLiteral("OK"), this);
  btOK->setDefault(true);
  BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
  b->addWidget(btOK);
  b->addWidget(BitBtn2);
  v->addLayout(b);
  connect(edMetric, &QLineEdit::textChanged, this, [this] { edMetricChange(); });
  connect(btOK, &QPushButton::clicked, this, [this] { btOKClick(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { done(mrCancel); });
}

void TfrmRouteEdit::edMetricChange() {
  bool ok = false;
  const int m = edMetric->text().toInt(&ok);
  const bool zero = ok && m == 0;
  lbWarning->setVisible(zero);
  lbMetric->setStyleSheet(zero ? QStringLiteral("color: red") : QString());
}

void TfrmRouteEdit::btOKClick() {
  const int low = routesview::TypeEightOrNine() ? 0 : 1;
  const int high = 255;
  bool ok = false;
  const int m = edMetric->text().trimmed().toInt(&ok);
  // An empty or unreadable metric is out of range too.
  if (!ok || m < low || m > high) {
    ShowErrorDlg(QStringLiteral("Metric should be a value between %1 and %2!").arg(low).arg(high));
    return;
  }
  FMetric = std::uint16_t(m);
  done(mrOk);
}

// ---- the routes window ----

TfrmRoutesView::TfrmRoutesView(QWidget* parent) : QWidget(parent) {
  using namespace routesview;
  setObjectName(QStringLiteral("frmRoutesView"));
  setWindowTitle(QStringLiteral("Routes"));
  setAttribute(Qt::WA_DeleteOnClose);
  resize(720, 360);
  FOriginalCaption = windowTitle();
  auto* v = new QVBoxLayout(this);
  auto* filter = new QHBoxLayout;
  cbFilterEnabled = new QCheckBox(QStringLiteral("Enable Filter"), this);
  edFilterNetPrefix = new VelmGrid::TCustomVelmIPAddress(this);
  edFilterNetNML = new VelmGrid::TCustomVelmIPMask(this);
  edFilterNetNML->SetMinNML(0);
  edFilterNetPrefix->setMinimumWidth(130);
  edFilterNetNML->setMinimumWidth(150);
  filter->addWidget(new QLabel(QStringLiteral("Filter"), this));
  filter->addWidget(new QLabel(QStringLiteral("Network Prefix"), this));
  filter->addWidget(edFilterNetPrefix);
  filter->addWidget(new QLabel(QStringLiteral("Network Mask"), this));
  filter->addWidget(edFilterNetNML);
  filter->addWidget(cbFilterEnabled);
  filter->addStretch();
  v->addLayout(filter);
  pcRoute = new QTabWidget(this);
  StaticGrid = MakeGrid(pcRoute, 6);
  ConnectedGrid = MakeGrid(pcRoute, 6);
  ForwardingGrid = MakeGrid(pcRoute, 7);
  pcRoute->addTab(StaticGrid, QStringLiteral("Static"));
  pcRoute->addTab(ConnectedGrid, QStringLiteral("Connected"));
  pcRoute->addTab(ForwardingGrid, QStringLiteral("Forwarding Table"));
  v->addWidget(pcRoute);
  auto* bottom = new QHBoxLayout;
  btPing = new QPushButton(QStringLiteral("P&ing"), this);
  bottom->addWidget(btPing);
  bottom->addStretch();
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btCancel->setProperty("cancel", true);  // Escape presses it
  btHelp = new QPushButton(QStringLiteral("Help"), this);
  bottom->addWidget(btCancel);
  bottom->addWidget(btHelp);
  v->addLayout(bottom);

  aAdd = new QAction(QStringLiteral("&Add"), this);
  aAdd->setShortcut(QKeySequence(Qt::Key_Insert));
  aEdit = new QAction(QStringLiteral("&Edit"), this);
  aEdit->setShortcut(QKeySequence(Qt::Key_Return));
  aDelete = new QAction(QStringLiteral("&Delete"), this);
  aDelete->setShortcut(QKeySequence(Qt::Key_Delete));
  RoutePopup = new QMenu(this);
  RoutePopup->addAction(aAdd);
  RoutePopup->addAction(aEdit);
  RoutePopup->addAction(aDelete);
  StaticGrid->addActions({aAdd, aEdit, aDelete});
  for (QAction* a : {aAdd, aEdit, aDelete}) a->setShortcutContext(Qt::WidgetShortcut);
  StaticGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(StaticGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    const int row = CurrentRouteRow();
    if (row > 0) {
      const bool editable = FRouteList[std::size_t(row - 1)].Editable;
      aEdit->setEnabled(editable && HasPermissions());
      aDelete->setEnabled(editable && HasPermissions());
    }
    RoutePopup->popup(StaticGrid->viewport()->mapToGlobal(p));
  });
  connect(aAdd, &QAction::triggered, this, [this] { aAddExecute(); });
  connect(aEdit, &QAction::triggered, this, [this] { aEditExecute(); });
  connect(aDelete, &QAction::triggered, this, [this] { aDeleteExecute(); });
  connect(StaticGrid, &QTableWidget::itemSelectionChanged, this, [this] { UpdateControls(); });
  connect(StaticGrid, &QTableWidget::cellDoubleClicked, this, [this] { aEdit->trigger(); });
  connect(pcRoute, &QTabWidget::currentChanged, this, [this] { RefreshGrids(); });
  connect(cbFilterEnabled, &QCheckBox::toggled, this, [this] { cbFilterEnabledClick(); });
  connect(edFilterNetPrefix, &VelmGrid::TCustomVelmIPAddress::Change, this, [this] {
    if (cbFilterEnabled->isChecked()) FCurNetPrefix = edFilterNetPrefix->IPv4();
    VelmGetIPRouteList(FCurRouteOrigin);
  });
  connect(edFilterNetNML, &VelmGrid::TCustomVelmIPMask::Change, this, [this] {
    if (cbFilterEnabled->isChecked()) FCurNetNML = std::uint32_t(edFilterNetNML->NML());
    VelmGetIPRouteList(FCurRouteOrigin);
  });
  connect(btCancel, &QPushButton::clicked, this, &QWidget::close);
  connect(btPing, &QPushButton::clicked, this, [] {
    if (QWidget* w = TWindowRegistry::Create(QStringLiteral("TfrmPingUtility"), nullptr)) qtvcl::MdiFrame::AddChild(w);
  });

  FCircuitStatesMngr = new TCircuitsStateManager(this);
  FRouteGrid = StaticGrid;
  if (TypeEightOrNine())
    for (QTableWidget* g : {StaticGrid, ConnectedGrid}) g->setColumnHidden(2, true);
  if (TypeEightOrNine()) ForwardingGrid->setColumnHidden(3, true);
  VelmGetIPRouteList(SWR::IPR_STATIC);
  SetPermissions();
}

TfrmRoutesView::~TfrmRoutesView() = default;

bool TfrmRoutesView::HasPermissions() const { return HasEditRight(routesview::kRightRoutes); }

void TfrmRoutesView::SetPermissions() {
  setWindowTitle(GetFormCaption(FOriginalCaption, HasPermissions()));
  UpdateControls();
}

int TfrmRoutesView::CurrentRouteRow() const {
  const int r = StaticGrid->currentRow() + 1;
  return r >= 1 && r <= int(FRouteList.size()) && FRouteGrid == StaticGrid ? r : 0;
}

void TfrmRoutesView::UpdateControls() {
  aAdd->setEnabled(HasPermissions());
  aEdit->setEnabled(CurrentRouteRow() > 0 && HasPermissions());
  aDelete->setEnabled(aEdit->isEnabled());
}

void TfrmRoutesView::VelmGetIPRouteList(int origin) {
  FCurRouteOrigin = origin;
  FRouteList.clear();
  SWR::IpRoutingTable reply{};
  SWR::a_show_ip_routes q{};
  q.gateway = const_cast<char*>(routesview::kGateway);
  q.table = SWR::IpRtOrigin(origin);
  q.max_cnt = 65535;
  q.prefix = FCurNetPrefix;
  q.nml = std::uint8_t(FCurNetNML);
  bool loaded = false;
  try {
    SWR_Show_IP_Routes(&reply, &q);
    for (std::uint32_t i = 0; i < reply.routes.len; ++i) {
      const SWR::IpRouteInfo& r = reply.routes.val[i];
      TIPRouteRecord rec;
      rec.Editable = r.editable;
      rec.Prefix = r.prefix;
      rec.NML = r.nml;
      rec.IsDynamic = r.dynamic;
      rec.State = r.state;
      rec.Metric = std::uint16_t(r.metric);
      rec.Next_Hop = r.next_hop;
      rec.IfName = QString::fromUtf8(r.ifname ? r.ifname : "");
      rec.Source = r.source;
      rec.TTL = r.ttl;
      rec.Rank = r.rank;
      FRouteList.push_back(rec);
    }
    loaded = true;
  } catch (const std::exception&) {
    FRouteList.clear();  // a failed load shows nothing; the next tick tries again
  }
  SWR::IpRoutingTable_Free(&reply);
  if (loaded) ShowRows();
  else if (FRouteGrid) {
    for (int r = 0; r < FRouteGrid->rowCount(); ++r)
      for (int c = 0; c < FRouteGrid->columnCount(); ++c)
        if (QTableWidgetItem* it = FRouteGrid->item(r, c)) it->setText(QStringLiteral("-"));
  }
  UpdateControls();
}

void TfrmRoutesView::ShowRows() {
  QTableWidget* g = FRouteGrid;
  const int current = g->currentRow();
  const int rows = std::max<int>(1, int(FRouteList.size()));
  g->setRowCount(rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < g->columnCount(); ++c) {
      QTableWidgetItem* it = g->item(r, c);
      if (!it) g->setItem(r, c, it = new QTableWidgetItem);
      it->setText(GetRouteGridColText(c, r + 1));
    }
  if (current >= 0 && current < rows) g->setCurrentCell(current, 0);
}

QString TfrmRoutesView::GetRouteGridColText(int col, int row) const {
  if (row < 1 || row > int(FRouteList.size())) return QStringLiteral("-");
  const TIPRouteRecord& r = FRouteList[std::size_t(row - 1)];
  const int meaning = FRouteGrid == ForwardingGrid ? col : col + 1;
  switch (meaning) {
    case 0: return routesview::OriginName(r.Rank);
    case 1: return NumIpAddrToString(r.Prefix);
    case 2: return NumIpAddrToString(NML2SubnetMask(int(std::min<std::uint32_t>(r.NML, 32))));
    case 3: return routesview::StateName(r.State);
    case 4:
      if (r.Rank == SWR::IPR_CONNECTED) return QStringLiteral("Not Applicable");
      return r.Metric == 0 ? QStringLiteral("Not Set") : QString::number(r.Metric);
    case 5: return NumIpAddrToString(r.Next_Hop);
    case 6: return r.IfName;
    default: return QString();
  }
}

void TfrmRoutesView::RefreshGrids() {
  switch (pcRoute->currentIndex()) {
    case 1: FRouteGrid = ConnectedGrid; VelmGetIPRouteList(SWR::IPR_CONNECTED); break;
    case 2: FRouteGrid = ForwardingGrid; VelmGetIPRouteList(SWR::IPR_FORWARDING); break;
    default: FRouteGrid = StaticGrid; VelmGetIPRouteList(SWR::IPR_STATIC); break;
  }
  AdjustLastColumn();
}

void TfrmRoutesView::cbFilterEnabledClick() {
  if (cbFilterEnabled->isChecked()) {
    FCurNetPrefix = edFilterNetPrefix->IPv4();
    FCurNetNML = std::uint32_t(edFilterNetNML->NML());
  } else {
    FCurNetPrefix = 0;
    FCurNetNML = 0;
  }
  VelmGetIPRouteList(FCurRouteOrigin);
}

QStringList TfrmRoutesView::GetIfList() const {
  QStringList out{QStringLiteral("Auto")};
  try {
    for (const auto& i : routesview::ReadInterfaces()) out << i.second;
  } catch (const EVelmDllException&) {
  }
  return out;
}

QString TfrmRoutesView::GetIfName(int index) const {
  if (index < 1) return QString();
  std::vector<std::pair<QString, QString>> list;
  try {
    list = routesview::ReadInterfaces();
  } catch (const EVelmDllException&) {
  }
  return index <= int(list.size()) ? list[std::size_t(index - 1)].first : QString();
}

int TfrmRoutesView::GetIfIndex(const QString& name) const {
  std::vector<std::pair<QString, QString>> list;
  try {
    list = routesview::ReadInterfaces();
  } catch (const EVelmDllException&) {
  }
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].first == name) return int(i) + 1;
  return int(list.size()) + 1;
}

bool TfrmRoutesView::VelmAddIPRoute(std::uint32_t prefix, std::uint32_t nml, bool isDynamic, std::uint16_t metric,
                                    std::uint32_t nextHop, const QString& ifName) {
  const QByteArray ifn = ifName.toUtf8();
  SWR::a_ip_route a{};
  a.gateway = const_cast<char*>(routesview::kGateway);
  a.ifname = const_cast<char*>(ifn.constData());
  a.prefix = prefix;
  a.nml = std::uint8_t(nml);
  a.dynamic = isDynamic;
  a.metric = std::uint8_t(metric);
  a.next_hop = nextHop;
  try {
    SWR_IP_Route(&a);
    SaveSWRConfig();
  } catch (const EVelmError& e) {
    ShowErrorDlg(QStringLiteral("Could not update IP routing record!\r\n%1").arg(e.Message()));
    return false;
  }
  return true;
}

bool TfrmRoutesView::VelmDeleteIPRoute(std::uint32_t prefix, std::uint32_t nml, std::uint32_t nextHop, std::uint8_t metric,
                                       const QString& ifName) {
  const QByteArray ifn = ifName.toUtf8();
  SWR::a_ip_route_delete a{};
  a.gateway = const_cast<char*>(routesview::kGateway);
  a.ifname = const_cast<char*>(ifn.constData());
  a.prefix = prefix;
  a.nml = std::uint8_t(nml);
  a.metric = metric;
  a.next_hop = nextHop;
  try {
    SWR_IP_Route_Delete(&a);
    SaveSWRConfig();
  } catch (const EVelmError& e) {
    ShowErrorDlg(QStringLiteral("Could not delete IP routing record!\r\n%1").arg(e.Message()));
    return false;
  }
  return true;
}

bool TfrmRoutesView::AskDefaultRoute(std::uint32_t prefix, int nml, int metric) const {
  if (metric < 1 || metric > 5 || prefix != 0 || nml != 0) return true;
  return ShowWarningQuestionDlg(QLatin1String(kDefaultRouteQuestion)) == mrYes;
}

int TfrmRoutesView::Run(TfrmRouteEdit* dlg) { return dlg->MDISafeShowModal(this); }

void TfrmRoutesView::aAddExecute() {
  if (!HasPermissions()) return;
  TfrmRouteEdit dlg(this);
  dlg.cbInterfaces->addItems(GetIfList());
  if (!routesview::TypeEightOrNine()) {
    dlg.cbInterfaces->setEnabled(false);
    dlg.cbInterfaces->hide();
    dlg.lbInterface->hide();
  }
  dlg.cbInterfaces->setCurrentIndex(0);
  if (Run(&dlg) != mrOk) return;
  const std::uint32_t prefix = dlg.edNetPrefix->IPv4();
  const int nml = dlg.edNetMask->NML();
  if (!AskDefaultRoute(prefix, nml, dlg.AMetric())) return;
  VelmAddIPRoute(prefix, std::uint32_t(nml), true, dlg.AMetric(), dlg.edNextHopIP->IPv4(), GetIfName(dlg.cbInterfaces->currentIndex()));
  VelmGetIPRouteList(FCurRouteOrigin);
}

void TfrmRoutesView::aDeleteExecute() {
  if (!HasPermissions()) return;
  const int row = CurrentRouteRow();
  if (row == 0) return;
  const TIPRouteRecord r = FRouteList[std::size_t(row - 1)];
  if (!r.Editable) {
    ShowWarningDlg(QStringLiteral("This route is not editable!"));
    return;
  }
  VelmDeleteIPRoute(r.Prefix, r.NML, r.Next_Hop, std::uint8_t(r.Metric), r.IfName);
  VelmGetIPRouteList(FCurRouteOrigin);
}

void TfrmRoutesView::aEditExecute() {
  if (!HasPermissions()) return;
  const int row = CurrentRouteRow();
  if (row == 0) return;
  const TIPRouteRecord old = FRouteList[std::size_t(row - 1)];
  if (!old.Editable) {
    ShowWarningDlg(QStringLiteral("This route is not editable!"));
    return;
  }
  FIgnoreTimerMessage = true;
  {
    TfrmRouteEdit dlg(this);
    dlg.edNetPrefix->SetIPv4(old.Prefix);
    dlg.edNetMask->SetNML(int(std::min<std::uint32_t>(old.NML, 32)));
    dlg.edMetric->setText(QString::number(old.Metric));
    dlg.edNextHopIP->SetIPv4(old.Next_Hop);
    dlg.cbInterfaces->addItems(GetIfList());
    dlg.cbInterfaces->setEnabled(false);
    if (!routesview::TypeEightOrNine()) {
      dlg.cbInterfaces->hide();
      dlg.lbInterface->hide();
    }
    dlg.cbInterfaces->setCurrentIndex(GetIfIndex(old.IfName));
    if (Run(&dlg) == mrOk) {
      const std::uint32_t prefix = dlg.edNetPrefix->IPv4();
      const std::uint32_t nml = std::uint32_t(dlg.edNetMask->NML());
      bool ok = false;
      int metric = dlg.edMetric->text().toInt(&ok);
      if (!ok) metric = old.Metric;
      const std::uint32_t hop = dlg.edNextHopIP->IPv4();
      const QString ifName = GetIfName(dlg.cbInterfaces->currentIndex());
      const bool modified = prefix != old.Prefix || nml != old.NML || metric != old.Metric || hop != old.Next_Hop ||
                            ifName != old.IfName;
      if (AskDefaultRoute(prefix, int(nml), metric) && modified) {
        if (prefix != old.Prefix || nml != old.NML) {
          // Another network: the new route goes in first, so a refusal leaves the old one untouched.
          if (VelmAddIPRoute(prefix, nml, true, std::uint16_t(metric), hop, ifName))
            VelmDeleteIPRoute(old.Prefix, old.NML, old.Next_Hop, std::uint8_t(old.Metric), old.IfName);
        } else if (VelmDeleteIPRoute(old.Prefix, old.NML, old.Next_Hop, std::uint8_t(old.Metric), old.IfName)) {
          // The same network: replace the route, and put it back when the new one is refused.
          if (!VelmAddIPRoute(prefix, nml, true, std::uint16_t(metric), hop, ifName))
            VelmAddIPRoute(old.Prefix, old.NML, true, old.Metric, old.Next_Hop, old.IfName);
        }
      }
    }
  }
  FIgnoreTimerMessage = false;
  VelmGetIPRouteList(FCurRouteOrigin);
}

void TfrmRoutesView::AdjustLastColumn() {
  QTableWidget* g = FRouteGrid;
  const int last = g->columnCount() - 1;
  int w = g->viewport()->width();
  for (int c = 0; c < last; ++c) w -= g->isColumnHidden(c) ? 0 : g->columnWidth(c);
  w -= last + 1;
  g->setColumnWidth(last, std::max(20, w));
}

bool TfrmRoutesView::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    const auto msg = static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg;
    if (msg == VELM_MONITOR_TIMER && !FIgnoreTimerMessage) VelmGetIPRouteList(FCurRouteOrigin);
    else if (msg == VELM_ADMIN_DISPATH_RECONNECT) RefreshGrids();
    else if (msg == VELM_ADMIN_RELOGIN) {
      SetPermissions();
      RefreshGrids();
    }
    return true;
  }
  return QWidget::event(e);
}

void TfrmRoutesView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  AdjustLastColumn();
}

void TfrmRoutesView::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  AdjustLastColumn();
}
