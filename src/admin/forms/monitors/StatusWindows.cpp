#include "StatusWindows.h"
#include "core/Globals.h"
#include "core/GlobalConversions.h"

#include "ArchiveConfig.h"
#include "CapturedPackets.h"
#include "common/FindDialog.h"
#include "core/CentralLists.h"
#include "core/VelmUsers.h"
#include "kdb/modules/CallRouting.h"
#include "qtvcl/DialogRunner.h"
#include "IPC_DBMgrLDAP_Types.h"
#include "IPC_AUI2CG.h"
#include "IPC_LogServer_SIP.h"
#include "common/Tools.h"
#include "common/VelmIni.h"
#include "grid/PlainGrids.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "core/DllErrors.h"
#include "core/InternMessages.h"
#include "core/MessageDlg.h"
#include "core/SystemController.h"
#include "core/VelmExceptions.h"
#include "qtvcl/IniFile.h"
#include "qtvcl/MessageBus.h"
#include "uilib/queries/QueryExports.h"
#include "uilib/system/SystemExports.h"

#include <QAction>
#include <QCloseEvent>
#include <QListWidget>
#include <QFormLayout>
#include <QHash>
#include <QLineEdit>
#include <QTabWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

using IPC_DBMgrLDAP::auth_connect_status;
using IPC_DBMgrLDAP::auth_connect_status_Construct;
using IPC_DBMgrLDAP::auth_connect_status_Free;
using IPC_DBMgrLDAP::connect_status;

namespace {

QString StatusText(const char* s) { return QString::fromUtf8(s ? s : ""); }
QString StatusYesNo(bool b) { return b ? QStringLiteral("Yes") : QStringLiteral("No"); }
const QString kITSPSection = QStringLiteral("TfrmITSPandSIPStatus");

}  // namespace

std::vector<std::pair<int, int>> ITSPRows(const std::vector<TITSPStat>& stats) {
  std::vector<std::pair<int, int>> rows;
  for (int j = 0; j < int(stats.size()); ++j) {
    const int m = int(std::max(stats[std::size_t(j)].Addresses.size(), stats[std::size_t(j)].Servers.size()));
    rows.emplace_back(j, 0);
    for (int k = 1; k < m; ++k) rows.emplace_back(j, k);
  }
  return rows;
}

QString ITSPColumnCaption(int column) {
  static const char* const k[kITSPColumnCount] = {"Name", "ITSP or SIP Server", "Address", "Registration enabled ",
                                                  "SIP Servers", "Username", "Registered", "Outbound Proxy", "Transport",
                                                  "Registered At", "Expires At", "Registration Duration"};
  return column >= 0 && column < kITSPColumnCount ? QString::fromLatin1(k[column]) : QString();
}

bool ITSPColumnFixed(int column) { return column == 0 || (column >= 4 && column <= 7); }

QString ITSPCellText(const TITSPStat& s, int sub, int column, const std::function<QString(std::int64_t)>& timeText) {
  const bool main = sub == 0;
  const bool hasServer = sub < int(s.Servers.size());
  const bool registered = hasServer && s.Servers[std::size_t(sub)].RegStatus == 3;
  static const char* const kReg[] = {"No", "Trying", "Failed", "Yes"};
  static const char* const kTransport[] = {"UDP", "TCP", "TLS"};
  auto regTime = [&](std::int64_t t) { return t < 1 ? QStringLiteral("N/A") : timeText(t); };
  switch (column) {
    case 0: return main ? s.Name : QString();
    case 1: return main ? (s.IsSingleServer ? QStringLiteral("Server") : QStringLiteral("ITSP")) : QString();
    case 2:
      if (s.IsService) return main ? s.ServiceDomain : QString();
      return sub < int(s.Addresses.size()) ? s.Addresses[std::size_t(sub)] : QString();
    case 3: return main ? StatusYesNo(s.RegistrationEnabled) : QString();
    case 4: return hasServer ? s.Servers[std::size_t(sub)].Address : QString();
    case 5: return main && s.RegistrationEnabled ? s.Username : QString();
    case 6: {
      if (!hasServer || !s.RegistrationEnabled) return {};
      const int r = s.Servers[std::size_t(sub)].RegStatus;
      return r >= 0 && r < 4 ? QString::fromLatin1(kReg[r]) : QString::number(r);
    }
    case 7: return hasServer ? StatusYesNo(s.Servers[std::size_t(sub)].OutboundProxy) : QString();
    case 8: {
      if (!main || s.Servers.empty()) return {};
      const int t = s.Servers[0].Transport;
      return t >= 0 && t < 3 ? QString::fromLatin1(kTransport[t]) : QString::number(t);
    }
    case 9: return registered ? regTime(s.RegisteredAt) : QString();
    case 10: return registered ? regTime(s.ExpiresAt) : QString();
    case 11: return registered ? QStringLiteral("%1s").arg(s.Duration) : QString();
    default: return {};
  }
}

TdlgSIPStateColumns::TdlgSIPStateColumns(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("dlgSIPStateColumns"));
  setWindowTitle(QStringLiteral("Select columns"));
  clbColumns = new QListWidget(this);
  clbColumns->setObjectName(QStringLiteral("clbColumns"));
  btOK = new QPushButton(QStringLiteral("OK"), this);
  btOK->setObjectName(QStringLiteral("btOK"));
  btOK->setDefault(true);
  btCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  btHelp = new QPushButton(QStringLiteral("Help"), this);
  btHelp->setObjectName(QStringLiteral("btHelp"));
  connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* b = new QHBoxLayout;
  b->addStretch(1);
  b->addWidget(btOK);
  b->addWidget(btCancel);
  b->addWidget(btHelp);
  auto* main = new QVBoxLayout(this);
  main->addWidget(clbColumns, 1);
  main->addLayout(b);
}

namespace statuswnd {

// The rows of the last answer (a record's main row and the lines of its further servers and
// addresses); a row's data is its position, a column's tag its number.
class TITSPMediator : public VelmGrid::TVedavoGridMediator {
public:
  explicit TITSPMediator(const TfrmITSPandSIPStatus* form) : FForm(form) {}
  int GetRootChildrenCount(VelmGrid::TVedavoGrid*) override { return int(FForm->Rows().size()); }
  void GetRootChild(VelmGrid::TVedavoGrid*, int i, VelmGrid::TVedavoGridRowInfo& info) override { info.Data = IntToRowData(i, -1); }
  QVariant GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose) override {
    const int i = RowDataToInt(row, -1);
    if (i < 0 || i >= int(FForm->Rows().size())) return QString();
    const auto [rec, sub] = FForm->Rows()[std::size_t(i)];
    const auto timeText = [](std::int64_t t) { return QLocale().toString(time_t_ToVelmLocalTime(t, -1), QLocale::ShortFormat); };
    return ITSPCellText(FForm->Stats()[std::size_t(rec)], sub, tag, timeText);
  }

private:
  const TfrmITSPandSIPStatus* FForm;
};

}  // namespace statuswnd

TfrmITSPandSIPStatus::TfrmITSPandSIPStatus(QWidget* parent)
    : QWidget(parent), FMediator(std::make_unique<statuswnd::TITSPMediator>(this)) {
  setObjectName(QStringLiteral("frmITSPandSIPStatus"));
  setWindowTitle(QStringLiteral("SIP server and ITSP status"));
  pvgStatus = new VelmGrid::TVedavoGrid(this);
  pvgStatus->setObjectName(QStringLiteral("pvgStatus"));
  pvgStatus->SetSelectionType(VelmGrid::TSelectionType::stOneRow);
  qtvcl::IniFile ini(FullIniFileName());
  for (int c = 0; c < kITSPColumnCount; ++c) {
    auto* column = new VelmGrid::TVedavoGridColumn(this);
    column->SetGrid(pvgStatus);
    column->SetTag(c);
    column->SetHeaderCaption(ITSPColumnCaption(c));
    column->SetWidth(110);
    const bool shown = ITSPColumnFixed(c) || ini.ReadBool(kITSPSection, QStringLiteral("Column%1_Visible").arg(c), false);
    column->SetVisible(shown);
  }
  ReadGridColumnWidths(pvgStatus);
  btColumns = new QPushButton(QStringLiteral("Col&umns.."), this);
  btColumns->setObjectName(QStringLiteral("btColumns"));
  connect(btColumns, &QPushButton::clicked, this, [this] { ColumnsClick(); });
  auto* close = new QPushButton(QStringLiteral("&Close"), this);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  auto* b = new QHBoxLayout;
  b->addWidget(btColumns);
  b->addStretch(1);
  b->addWidget(close);
  auto* main = new QVBoxLayout(this);
  main->addWidget(pvgStatus, 1);
  main->addLayout(b);
  ReadFormPlacement(this, false);
  Update();
}

TfrmITSPandSIPStatus::~TfrmITSPandSIPStatus() { pvgStatus->SetMediator(nullptr); }

void TfrmITSPandSIPStatus::SetColumnShown(int column, bool shown) {
  if (column < 0 || column >= kITSPColumnCount) return;
  pvgStatus->Columns()->FindByTag(column)->SetVisible(shown || ITSPColumnFixed(column));
}

bool TfrmITSPandSIPStatus::ColumnShown(int column) const {
  const VelmGrid::TVedavoGridColumn* c = column >= 0 && column < kITSPColumnCount ? pvgStatus->Columns()->FindByTag(column) : nullptr;
  return c && c->Visible();
}

void TfrmITSPandSIPStatus::ColumnsClick() {
  TdlgSIPStateColumns d(this);
  for (int c = 0; c < kITSPColumnCount; ++c) {
    auto* item = new QListWidgetItem(ITSPColumnCaption(c), d.clbColumns);
    item->setCheckState(ColumnShown(c) ? Qt::Checked : Qt::Unchecked);
    if (ITSPColumnFixed(c)) item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
  }
  if (qtvcl::DialogRunner::ExecModal(&d) != QDialog::Accepted) return;
  for (int c = 0; c < kITSPColumnCount; ++c) SetColumnShown(c, d.clbColumns->item(c)->checkState() == Qt::Checked);
}

void TfrmITSPandSIPStatus::Update() {
  FStats.clear();
  ITSP_StatisticsRecord_Array a{};
  struct Free {
    ITSP_StatisticsRecord_Array& a;
    ~Free() { ITSP_StatisticsRecord_Array_Free(&a); }
  } free{a};
  try {
    SL_GetITSPStatistics(&a);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
  for (std::uint32_t i = 0; i < a.itsp_stat_list.len; ++i) {
    const ITSP_StatisticsRecord& r = a.itsp_stat_list.val[i];
    TITSPStat s;
    s.Name = StatusText(r.ITSP_Name);
    s.IsSingleServer = r.is_single_server;
    s.IsService = r.is_service;
    s.ServiceDomain = StatusText(r.service_domain);
    s.RegistrationEnabled = r.registration_enabled;
    s.Username = StatusText(r.registration_username);
    for (std::uint32_t k = 0; k < r.server_addresses.len; ++k) s.Addresses.push_back(StatusText(r.server_addresses.val[k].address));
    for (std::uint32_t k = 0; k < r.servers.len; ++k) {
      const TServerInfo& si = r.servers.val[k];
      s.Servers.push_back({StatusText(si.server_address.address), int(si.reg_status), int(si.transport), si.outbound_proxy});
    }
    s.RegisteredAt = r.registered_at;
    s.ExpiresAt = r.expires_at;
    s.Duration = r.registration_duration;
    FStats.push_back(std::move(s));
  }
  FRows = ITSPRows(FStats);
  // The grid recounts its rows; the current row stays where it was.
  if (!pvgStatus->Mediator()) pvgStatus->SetMediator(FMediator.get());
  else pvgStatus->UpdateRowCount();
  pvgStatus->InvalidateGrid();
}

bool TfrmITSPandSIPStatus::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    // A tick posted before a logout and served after it has no system to ask: the rows stay.
    if (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == VELM_MONITOR_TIMER && Globals().VelmConnected) Update();
    return true;
  }
  return QWidget::event(e);
}

void TfrmITSPandSIPStatus::closeEvent(QCloseEvent* e) {
  qtvcl::IniFile ini(FullIniFileName());
  for (int c = 0; c < kITSPColumnCount; ++c)
    ini.WriteBool(kITSPSection, QStringLiteral("Column%1_Visible").arg(c), ColumnShown(c));
  SaveGridColumnWidths(pvgStatus);
  SaveFormPlacement(this);
  QWidget::closeEvent(e);
}

// ---- clients --------------------------------------------------------------------------------

QString ClientAddressText(int version, std::uint32_t ip4) {
  if (version != 0 && version != 4) return QStringLiteral("Unknown IP version: %1").arg(version);
  return QStringLiteral("%1.%2.%3.%4").arg(ip4 >> 24).arg((ip4 >> 16) & 0xFF).arg((ip4 >> 8) & 0xFF).arg(ip4 & 0xFF);
}

QString ClientDurationText(const QDateTime& start, const QDateTime& now) {
  qint64 s = std::max<qint64>(0, start.secsTo(now));
  const qint64 days = s / 86400;
  s %= 86400;
  QString t;
  if (days == 1) t = QStringLiteral("1 day ");
  else if (days > 1) t = QStringLiteral("%1 days ").arg(days);
  return t + QStringLiteral("%1:%2:%3").arg(s / 3600, 2, 10, QLatin1Char('0')).arg(s % 3600 / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

namespace statuswnd {

// The clients of the last answer, a row each in the system's order; a row's data is the client's
// number. "Connected at" sorts by the connect time, earlier first; "Connection Duration" by the
// same time reversed (shorter first); the other columns by their texts.
class TClientMediator : public VelmGrid::TVedavoGridMediator {
public:
  enum { clmnApplication, clmnVersion, clmnPlatform, clmnAccount, clmnAddress, clmnConnected, clmnDuration, clmnName, clmnExtension, clmnLocation };
  explicit TClientMediator(const TdlgClientMonitor* form, const std::vector<int>* ids) : FForm(form), FIds(ids) {}
  int GetRootChildrenCount(VelmGrid::TVedavoGrid*) override { return int(FIds->size()); }
  void GetRootChild(VelmGrid::TVedavoGrid*, int i, VelmGrid::TVedavoGridRowInfo& info) override {
    info.Data = IntToRowData((*FIds)[std::size_t(i)], 0);
  }
  QVariant GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose) override {
    const TClientInfo* c = FForm->ClientOf(row);
    if (!c) return QString();
    switch (tag) {
      case clmnApplication: return c->AgentName;
      case clmnVersion: return c->AgentVersion;
      case clmnPlatform: return c->PlatformName;
      case clmnAccount: return c->AccountName;
      case clmnAddress: return c->Address;
      case clmnConnected: return QLocale().toString(c->Connected, QLocale::ShortFormat);
      case clmnDuration: return ClientDurationText(c->Connected, FForm->Now());
      case clmnName: return c->UserName;
      case clmnExtension: return c->UserExtension;
      case clmnLocation: return c->Location;
      default: return QString();
    }
  }
  int CompareRowsByColumn(VelmGrid::TVedavoGrid* grid, int tag, bool caseSensitive, VelmGrid::TRowData a, VelmGrid::TRowData b) override {
    if (tag == clmnConnected || tag == clmnDuration) {
      const TClientInfo* ca = FForm->ClientOf(a);
      const TClientInfo* cb = FForm->ClientOf(b);
      const qint64 ta = ca ? ca->ConnectedSecs : 0, tb = cb ? cb->ConnectedSecs : 0;
      const int r = ta < tb ? -1 : (ta > tb ? 1 : 0);
      return tag == clmnConnected ? r : -r;
    }
    return TVedavoGridMediator::CompareRowsByColumn(grid, tag, caseSensitive, a, b);
  }

private:
  const TdlgClientMonitor* FForm;
  const std::vector<int>* FIds;
};

}  // namespace statuswnd

TdlgClientMonitor::TdlgClientMonitor(QWidget* parent)
    : QWidget(parent), FMediator(std::make_unique<statuswnd::TClientMediator>(this, &FRowIds)) {
  setObjectName(QStringLiteral("dlgClientMonitor"));
  setWindowTitle(QStringLiteral("Direre/VelmIE & CSTA Status"));
  pvgClients = new VelmGrid::TVedavoGrid(this);
  pvgClients->setObjectName(QStringLiteral("pvgClients"));
  pvgClients->SetSelectionType(VelmGrid::TSelectionType::stOneCell);
  {
    const std::pair<const char*, int> columns[] = {{"Application", 120}, {"Version", 60},      {"Platform", 80},
                                                   {"Account", 100},     {"IP Address", 100},  {"Connected at", 150},
                                                   {"Connection Duration", 130}, {"Name", 120}, {"Extension", 70},
                                                   {"Location", 100}};
    for (int i = 0; i < int(std::size(columns)); ++i) {
      auto* c = new VelmGrid::TVedavoGridColumn(this);
      c->SetGrid(pvgClients);
      c->SetTag(i);
      c->SetHeaderCaption(QLatin1String(columns[i].first));
      c->SetWidth(columns[i].second);
      c->SetSortable(true);
    }
  }
  fdClients = new TFindDialog(this);
  fdClients->setWindowTitle(windowTitle());
  fdClients->OnFind = [this] {
    Find(fdClients->FindText(), fdClients->MatchCase(), fdClients->WholeWord(), fdClients->Down());
  };
  aFind = new QAction(QStringLiteral("&Find..."), this);
  aFind->setObjectName(QStringLiteral("aFind"));
  aFind->setShortcut(QKeySequence::Find);
  aFind->setShortcutContext(Qt::WidgetWithChildrenShortcut);  // not from the main window's other windows
  addAction(aFind);
  connect(aFind, &QAction::triggered, fdClients, &TFindDialog::Execute);
  btFind = new QPushButton(aFind->text(), this);
  btFind->setObjectName(QStringLiteral("btFind"));
  connect(btFind, &QPushButton::clicked, aFind, &QAction::trigger);
  btSaveAs = new QPushButton(QStringLiteral("S&ave As..."), this);
  btSaveAs->setObjectName(QStringLiteral("btSaveAs"));
  btSaveAs->hide();
  auto* close = new QPushButton(QStringLiteral("&Close"), this);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  auto* b = new QHBoxLayout;
  b->addWidget(btFind);
  b->addWidget(btSaveAs);
  b->addStretch(1);
  b->addWidget(close);
  auto* main = new QVBoxLayout(this);
  main->addWidget(pvgClients, 1);
  main->addLayout(b);
  // Name, extension and location come from the program's lists.
  if (TVelmUserList* users = CentralLists().VelmUsers; users && users->Count() == 0) users->Velm_GetUserList();
  pvgClients->SetMediator(FMediator.get());
  // Wide enough for every column (and the vertical bar of a long list) until the user sizes it.
  const QMargins m = main->contentsMargins();
  const int columns = pvgClients->Columns()->TotalWidth() + 2 * pvgClients->frameWidth() +
                      style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, pvgClients) + m.left() + m.right();
  resize(std::max(760, columns), 300);
}

TdlgClientMonitor::~TdlgClientMonitor() { pvgClients->SetMediator(nullptr); }

void TdlgClientMonitor::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // A window restored after the logout has no system to ask: its rows stay.
  if (!e->spontaneous() && Globals().VelmConnected) RefreshData();
}

const TClientInfo* TdlgClientMonitor::ClientOf(void* rowData) const {
  if (!rowData) return nullptr;
  const auto it = FIndexOfId.find(VelmGrid::TVedavoGridMediator::RowDataToInt(rowData, 0));
  return it == FIndexOfId.end() ? nullptr : &FClients[std::size_t(it->second)];
}

void TdlgClientMonitor::RefreshData() {
  IPC_AUI2CG::t_active_client_list list;
  IPC_AUI2CG::t_active_client_list_Construct(&list);
  struct Free {
    IPC_AUI2CG::t_active_client_list& l;
    ~Free() { IPC_AUI2CG::t_active_client_list_Free(&l); }
  } free{list};
  CG_GetActivityClientList(&list);
  // A client is known again by its account, address and connect time.
  const auto key = [](const TClientInfo& c) {
    return c.AccountName + QLatin1Char('|') + c.Address + QLatin1Char('|') + QString::number(c.ConnectedSecs);
  };
  QHash<QString, QList<int>> earlier;
  for (std::size_t i = 0; i < FClients.size(); ++i) earlier[key(FClients[i])].append(FRowIds[i]);
  FClients.clear();
  FRowIds.clear();
  FIndexOfId.clear();
  for (std::uint32_t i = 0; i < list.list.len; ++i) {
    const IPC_AUI2CG::t_active_client& c = list.list.val[i];
    TClientInfo info;
    info.AccountName = StatusText(c.account_name);
    info.AgentName = StatusText(c.agent_name);
    info.AgentVersion = StatusText(c.agent_version);
    info.PlatformName = StatusText(c.platform);
    const std::int32_t version = c.ip.addr.version;
    const std::uint32_t ip4 = c.ip.addr.ip4;
    info.Address = ClientAddressText(version, ip4);
    info.ConnectedSecs = c.gmt_connect_time;
    info.Connected = UnixToLocalTime(c.gmt_connect_time);
    if (const TVelmUserList* users = CentralLists().VelmUsers) {
      if (const TVelmUser* u = users->GetVelmUserByUserId(c.account_id)) {
        info.UserName = (u->FirstName + QLatin1Char(' ')).left(32) + u->LastName;
        info.UserName.truncate(63);
        info.UserExtension = u->Extension();
      }
    }
    if (c.location_id.dbID >= 0)
      if (const KDB_CallRouting::TLocations* locations = KDB_CallRouting::GlobalLocations())
        info.Location = locations->GetNameByIntId(c.location_id.dbID);
    QList<int>& same = earlier[key(info)];
    const int id = same.isEmpty() ? ++FLastId : same.takeFirst();
    FIndexOfId[id] = int(FClients.size());
    FRowIds.push_back(id);
    FClients.push_back(std::move(info));
  }
  pvgClients->UpdateRowCount();
  pvgClients->InvalidateGrid();  // durations and texts of the rows kept
}

bool TdlgClientMonitor::Find(const QString& text, bool matchCase, bool wholeWord, bool down) {
  const int d = down ? 1 : -1;
  const std::vector<VelmGrid::TVedavoGridColumn*> shown = pvgClients->Columns()->Visible();
  const int last = int(shown.size()) - 1;
  const int rows = pvgClients->DataRowCount();
  int row = pvgClients->DataRow();
  int col = 0;
  if (const VelmGrid::TVedavoGridColumn* current = pvgClients->CurrentColumn())
    for (int i = 0; i <= last; ++i)
      if (shown[std::size_t(i)] == current) col = i;
  // One cell on from the current one.
  col += d;
  if (col > last) {
    col = 0;
    ++row;
  } else if (col < 0) {
    col = last;
    --row;
  }
  for (; last >= 0 && row >= 0 && row < rows; row += d, col = down ? 0 : last) {
    for (; col >= 0 && col <= last; col += d) {
      const VelmGrid::TVedavoGridColumn* c = shown[std::size_t(col)];
      const QString cell = pvgClients->MediatorGetCellValue(c->Tag(), pvgClients->GetRowData(row), VelmGrid::TGetCellValuePurpose::gvForDisplay).toString();
      if (PacketTextMatches(cell, text, matchCase, wholeWord)) {
        pvgClients->SetSelectionAndCurrentCell(c->VisibleIndex(), row);
        return true;
      }
    }
  }
  VelmMessageDlg(fdClients, windowTitle(), QStringLiteral("Cannot find \"%1\"").arg(text), mtInformation, mbOK, 0);
  return false;
}

bool TdlgClientMonitor::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    if (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == VELM_MONITOR_TIMER && Globals().VelmConnected) {
      if (FTicks == 0) RefreshData();
      FTicks = (FTicks + 1) % 10;
    }
    return true;
  }
  return QWidget::event(e);
}

// ---- system services ------------------------------------------------------------------------

std::vector<TLDAPConnectStatus> GetLDAPConnectStatus() {
  auth_connect_status s;
  auth_connect_status_Construct(&s);
  struct Free {
    auth_connect_status& s;
    ~Free() { auth_connect_status_Free(&s); }
  } free{s};
  LDAP_GetConnectStatus(&s);
  std::vector<TLDAPConnectStatus> r;
  for (std::uint32_t i = 0; i < s.srv.len; ++i) {
    TLDAPConnectStatus st;
    st.FullName = QStringLiteral("%1:%2").arg(StatusText(s.srv.val[i].host)).arg(s.srv.val[i].port);
    if (i < s.status.len) {
      const connect_status& c = s.status.val[i];
      st.Status = c.success ? QStringLiteral("Connected")
                            : QStringLiteral("Error [%1]: %2").arg(c.ldap_error_code).arg(StatusText(c.ldap_error_str));
    }
    r.push_back(st);
  }
  return r;
}

namespace statuswnd {

// The LDAP servers' statuses, read from the server each time the grid counts its rows; a row's
// data is its position.
class TLDAPStatusMediator : public VelmGrid::TVedavoGridMediator {
public:
  int GetRootChildrenCount(VelmGrid::TVedavoGrid*) override {
    Statuses = GetLDAPConnectStatus();
    return int(Statuses.size());
  }
  void GetRootChild(VelmGrid::TVedavoGrid*, int i, VelmGrid::TVedavoGridRowInfo& info) override { info.Data = IntToRowData(i, -1); }
  QVariant GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose) override {
    const int i = RowDataToInt(row, -1);
    if (i < 0 || i >= int(Statuses.size())) return QString();
    return tag == 0 ? Statuses[std::size_t(i)].FullName : Statuses[std::size_t(i)].Status;
  }
  std::vector<TLDAPConnectStatus> Statuses;
};

}  // namespace statuswnd

TdlgSystemServiceStatus::~TdlgSystemServiceStatus() { pvgLDAP->SetMediator(nullptr); }

TdlgSystemServiceStatus::TdlgSystemServiceStatus(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("dlgSystemServiceStatus"));
  setWindowTitle(QStringLiteral("System Service Statuses"));
  pcStatus = new QTabWidget(this);
  auto* archive = new QWidget(pcStatus);
  auto* al = new QFormLayout(archive);
  edDAServer = new QLineEdit(archive);
  edDATime = new QLineEdit(archive);
  edDAStatus = new QLineEdit(archive);
  for (QLineEdit* e : {edDAServer, edDATime, edDAStatus}) e->setReadOnly(true);
  al->addRow(QStringLiteral("Server IP"), edDAServer);
  al->addRow(QStringLiteral("Last Login"), edDATime);
  al->addRow(QStringLiteral("Current Status"), edDAStatus);
  pcStatus->addTab(archive, QStringLiteral("Archive Status"));
  pvgLDAP = new VelmGrid::TVedavoGrid(pcStatus);
  pvgLDAP->setObjectName(QStringLiteral("pvgLDAP"));
  const std::pair<const char*, int> columns[] = {{"Host", 180}, {"Status", 220}};
  for (int i = 0; i < 2; ++i) {
    auto* c = new VelmGrid::TVedavoGridColumn(this);
    c->SetGrid(pvgLDAP);
    c->SetTag(i);
    c->SetHeaderCaption(QLatin1String(columns[i].first));
    c->SetWidth(columns[i].second);
  }
  pvgLDAP->SetOptionOn(VelmGrid::pvgColumnsFillClientArea, true);
  FLDAPMediator = std::make_unique<statuswnd::TLDAPStatusMediator>();
  pcStatus->addTab(pvgLDAP, QStringLiteral("LDAP"));
  auto* close = new QPushButton(QStringLiteral("&Close"), this);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  auto* b = new QHBoxLayout;
  b->addStretch(1);
  b->addWidget(close);
  auto* main = new QVBoxLayout(this);
  main->addWidget(pcStatus, 1);
  main->addLayout(b);
}

void TdlgSystemServiceStatus::RefreshStatuses() {
  const TDAStatus s = GetDAServiceStatus();
  edDAServer->setText(s.Server);
  edDATime->setText(QLocale().toString(s.LastConnected, QLocale::ShortFormat) + QStringLiteral(" (Local PC Time)"));
  edDAStatus->setText(DAStatusText(s.Connected));
  // Recounting the rows reads the LDAP statuses again.
  if (!pvgLDAP->Mediator()) pvgLDAP->SetMediator(FLDAPMediator.get());
  else pvgLDAP->UpdateRowCount();
  pvgLDAP->InvalidateGrid();
}

void TdlgSystemServiceStatus::showEvent(QShowEvent* e) {
  TVelmDialog::showEvent(e);
  RefreshStatuses();
}

bool TdlgSystemServiceStatus::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType() &&
      static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg == VELM_MONITOR_TIMER) {
    if (FRefreshTimer % 5 == 0) RefreshStatuses();
    ++FRefreshTimer;
    return true;
  }
  return TVelmDialog::event(e);  // a reconnection ends it as Cancel
}
