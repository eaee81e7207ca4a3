/*
 * Feeds a two-level tree grid with monitors and the current values of their sensors, and runs the
 * window around it. The mediator holds the rows in FMonitors; IndexRows gives them numbers that
 * the grid carries as row data, and RowOf turns such a number back into positions. On a timer or
 * change message the window first tries UpdateValues, which overwrites values in place, and falls
 * back to UpdateMonitors when the set of rows has changed. The grid keeps its own expansion state,
 * so SyncExpansion copies it back before the rows are rebuilt or the window goes.
 */
#include "SysMonSummary.h"

#include "common/VelmIni.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "core/InternMessages.h"
#include "core/SystemController.h"
#include "qtvcl/MessageBus.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>

// ---- rows -----------------------------------------------------------------------------------

const TSysMonSumSensor* TSysMonSumMonitor::SensorBySID(int sid) const {
  // Relies on FSensors being in ascending FSID order, as SetMonitor fills it, and stops at the
  // first smaller id: with ids 0, 2 and 5 a search for 3 passes 5, meets 2 and gives null.
  for (auto it = FSensors.rbegin(); it != FSensors.rend() && it->FSID >= sid; ++it)
    if (it->FSID == sid) return &*it;
  return nullptr;
}

TSysMonSumSensor* TSysMonSumMonitor::SensorBySID(int sid) {
  return const_cast<TSysMonSumSensor*>(static_cast<const TSysMonSumMonitor*>(this)->SensorBySID(sid));
}

QStringList& SysMonSumExpandList() {
  // Holds the display names of the collapsed monitors, so a name that is absent means expanded.
  // Being static, it outlives the window, and a window opened later in the same run finds the same
  // monitors collapsed.
  static QStringList list;
  return list;
}

QDateTime GetVelmTime() {
  QDateTime t = Velm_GetLocalTime(true);
  if (!t.isValid()) return {};
  // Changes only the label to UTC and keeps the clock reading, which matches the shifted times
  // that GMTToVelmTime and VelmTimeToGMT work with.
  t.setTimeZone(QTimeZone::utc());
  const qint64 s = t.toSecsSinceEpoch();
  // Rounds down to ten seconds and steps back 11 more, so the result lies 11 to 20 seconds behind
  // the clock: second 1007 gives 1000 - 11 = 989.
  return QDateTime::fromSecsSinceEpoch(s - s % 10 - 11, Qt::UTC);
}

// ---- TSysMonSumMediator ---------------------------------------------------------------------

namespace {

constexpr VelmGrid::TColor kSysMonSumSilver = 0xFFC0C0C0;

VelmGrid::TColor PaletteColor(const QWidget* w, QPalette::ColorRole role) {
  return w ? VelmGrid::TColor(w->palette().color(role).rgba()) : VelmGrid::TColor(0xFF000000);
}

}  // namespace

TSysMonSumMediator::TSysMonSumMediator(VelmGrid::TVedavoGrid* grid) : FGrid(grid) {
  // The time comes first because UpdateMonitors reads values at it, and the grid must have this
  // mediator by then or UpdateGrid returns without doing anything.
  VelmTime = GetVelmTime();
  if (FGrid) FGrid->SetMediator(this);
  UpdateMonitors();
}

TSysMonSumMediator::~TSysMonSumMediator() {
  if (FGrid && FGrid->Mediator() == this) FGrid->SetMediator(nullptr);
}

void TSysMonSumMediator::SetDisconnected(bool on) {
  const bool was = FDisconnected;
  FDisconnected = on;
  // Only the step into the disconnected state repaints, to turn the values into "No data".
  if (on && !was && FGrid) FGrid->InvalidateGrid();
}

void TSysMonSumMediator::UpdateSensorCount(TSysMonMonitor& monitor) {
  // Also leaves this monitor's names in the shared client, where GetValueAt looks up its sensor
  // index; the value loops must therefore follow this call before another monitor is loaded.
  FSysMonClient.LoadSensors(monitor.Id);
  monitor.SensorCount = std::int32_t(FSysMonClient.Sensors().size());
}

void TSysMonSumMediator::SetMonitor(TSysMonSumMonitor& row) {
  row.FSensors.clear();
  for (int i = 0; i < row.FSysMonMonitor.SensorCount; ++i) {
    TSysMonSumSensor s;
    s.FName = FSysMonClient.GetSensorNameDef(i, QString());
    // VelmTime goes in by reference: a sample that is answered moves it to its own time, and the
    // next sensor is asked at that time.
    s.FValue = FSysMonClient.GetValueAt(i, row.FSysMonMonitor.Id, 0, VelmTime);
    if (s.FValue.IsNull) continue;
    // Sensors without data get no row, so FSID can differ from the position in FSensors: with
    // sensor 1 of 0, 1 and 2 null, position 1 holds FSID 2.
    s.FSID = i;
    row.FSensors.push_back(s);
  }
}

int TSysMonSumMediator::RowId(int monitor, int sensor) {
  const TSysMonSumMonitor& m = FMonitors[std::size_t(monitor)];
  // The number belongs to the name, not the position, so a row keeps it across rebuilds and the
  // grid can find its current row again. A sensor's key is the monitor's name, a newline and the
  // FSID; a negative sensor means the monitor's own row. Monitors with equal display names would
  // share a number.
  std::string key = m.DisplayName().toStdString();
  if (sensor >= 0) key += '\n' + std::to_string(m.FSensors[std::size_t(sensor)].FSID);
  const auto [it, added] = FRowIds.try_emplace(key, FLastRowId + 1);
  if (added) ++FLastRowId;
  return it->second;
}

void TSysMonSumMediator::IndexRows() {
  // Must run after FMonitors is replaced, since the positions stored here point into it. A number
  // whose row has gone is no longer found, and RowOf then answers false.
  FRowOf.clear();
  FMonitorIds.assign(FMonitors.size(), 0);
  FSensorIds.assign(FMonitors.size(), {});
  for (int m = 0; m < int(FMonitors.size()); ++m) {
    FMonitorIds[std::size_t(m)] = RowId(m, -1);
    FRowOf[FMonitorIds[std::size_t(m)]] = {m, -1};
    for (int s = 0; s < int(FMonitors[std::size_t(m)].FSensors.size()); ++s) {
      const int id = RowId(m, s);
      FSensorIds[std::size_t(m)].push_back(id);
      FRowOf[id] = {m, s};
    }
  }
}

void TSysMonSumMediator::UpdateMonitors() {
  if (FDisconnected) return;
  // The user's latest expansion must reach the shared list now, because the new rows take
  // FExpanded from that list.
  SyncExpansion();
  // Built aside: the grid keeps reading the rows it shows until the new ones are indexed.
  std::vector<TSysMonSumMonitor> monitors;
  FSysMonClient.RefreshMonitors();
  const QStringList& collapsed = SysMonSumExpandList();
  for (TSysMonMonitor m : FSysMonClient.MonitorList()) {
    // The number of names actually loaded replaces the count the server sent with the monitor
    // list.
    UpdateSensorCount(m);
    if (!m.Visible()) continue;
    TSysMonSumMonitor row;
    row.FSysMonMonitor = m;
    SetMonitor(row);
    if (row.FSensors.empty()) continue;
    row.FExpanded = !collapsed.contains(row.DisplayName());
    monitors.push_back(std::move(row));
  }
  FMonitors = std::move(monitors);
  IndexRows();
  UpdateGrid();
}

// Returns false when the rows no longer fit and the caller must rebuild; values written before
// that point stay changed. It walks the monitor list of the last refresh, so a new monitor appears
// only after UpdateMonitors. While disconnected it returns true, which keeps callers from
// rebuilding.
bool TSysMonSumMediator::UpdateValues() {
  if (FDisconnected) return true;
  for (TSysMonMonitor m : FSysMonClient.MonitorList()) {
    TSysMonSumMonitor* row = nullptr;
    for (TSysMonSumMonitor& r : FMonitors)
      if (r.DisplayName() == m.Name) row = &r;
    UpdateSensorCount(m);
    if (m.SensorCount == 0 && row) return false;
    for (int i = 0; i < m.SensorCount; ++i) {
      const TSensorDataEx v = FSysMonClient.GetValueAt(i, m.Id, 0, VelmTime);
      TSysMonSumSensor* sensor = row ? row->SensorBySID(i) : nullptr;
      // A row must exist exactly when there is a value: null without a row and a value with a row
      // both go on, while a value that vanished or newly appeared ends the pass.
      if (v.IsNull != (sensor == nullptr)) return false;
      if (sensor) sensor->FValue = v;
    }
  }
  if (FGrid) FGrid->InvalidateGrid();
  return true;
}

void TSysMonSumMediator::SetExpanded(int monitor, bool expanded) {
  if (monitor < 0 || monitor >= int(FMonitors.size())) return;
  TSysMonSumMonitor& row = FMonitors[std::size_t(monitor)];
  if (row.FExpanded == expanded) return;
  row.FExpanded = expanded;
  QStringList& list = SysMonSumExpandList();
  if (expanded) {
    list.removeAll(row.DisplayName());
  } else if (!list.contains(row.DisplayName())) {
    list.push_back(row.DisplayName());
    list.sort();
  }
}

void TSysMonSumMediator::SyncExpansion() {
  // During the emptying step of UpdateGrid the grid's rows say nothing about the user's choice, so
  // they are not read back.
  if (!FGrid || FGrid->Mediator() != this || FGridUpdating) return;
  const VelmGrid::TVedavoGridRow* root = FGrid->Root();
  for (int i = 0; root && i < root->ChildrenCount(); ++i) {
    int m = -1, s = -1;
    if (RowOf(root->Child(i)->Data(), m, s) && s < 0) SetExpanded(m, root->Child(i)->Expanded());
  }
}

void TSysMonSumMediator::ExpandAll() {
  for (int i = 0; i < int(FMonitors.size()); ++i) SetExpanded(i, true);
  UpdateGrid();
}

void TSysMonSumMediator::CollapseAll(int except) {
  // An index that matches no monitor, such as -1, collapses them all.
  for (int i = 0; i < int(FMonitors.size()); ++i) SetExpanded(i, i == except);
  UpdateGrid();
}

void TSysMonSumMediator::UpdateGrid() {
  if (!FGrid || FGrid->Mediator() != this) return;
  // Remembered as row data and not as a position, since rows may be added or removed above it.
  const VelmGrid::TRowData current = FGrid->DataRowCount() > 0 ? FGrid->CurrentRowData() : nullptr;
  const int col = FGrid->Col();
  const int top = FGrid->TopDataRow();
  const VelmGrid::TRowData topRow = top >= 0 ? FGrid->GetRowData(top) : nullptr;
  // With the flag set GetRootChildrenCount answers 0, so the first count empties the grid; the
  // second one asks for the rows afresh and takes their expansion from GetRootChild.
  FGridUpdating = true;
  FGrid->UpdateRowCount();
  FGridUpdating = false;
  FGrid->UpdateRowCount();
  const int row = current ? FGrid->FindDataRow(current) : -1;
  if (row >= 0) FGrid->SetSelectionAndCurrentCell(col, row);
  // The list stays scrolled where it was: the row that was on top is on top again, as far as
  // the rows below it fill the list.
  if (const int again = topRow ? FGrid->FindDataRow(topRow) : -1; again >= 0) {
    const int line = FGrid->GridLineWidth();
    const int fit = std::max(1, (FGrid->viewport()->height() - FGrid->HeaderRowHeight() - line) /
                                    (FGrid->DefaultRowHeight() + line));
    // Limits the top row so that no blank space is left below: with 12 rows, 10 of which fit, an
    // old top row now at 5 becomes 2. Fewer rows than fit would give a negative number, hence the
    // 0.
    FGrid->SetTopDataRow(std::max(0, std::min(again, FGrid->DataRowCount() - fit)));
  }
  FGrid->InvalidateGrid();
}

bool TSysMonSumMediator::RowOf(VelmGrid::TRowData row, int& monitor, int& sensor) const {
  if (!row) return false;
  const auto it = FRowOf.find(RowDataToInt(row, 0));
  if (it == FRowOf.end()) return false;
  const auto [m, s] = it->second;
  // A monitor row carries sensor -1 and passes this test; the outputs are written only on success.
  if (m < 0 || m >= int(FMonitors.size()) || s >= int(FMonitors[std::size_t(m)].FSensors.size())) return false;
  monitor = m;
  sensor = s;
  return true;
}

QString TSysMonSumMediator::CellValue(int column, int monitor, int sensor) const {
  if (monitor < 0 || monitor >= int(FMonitors.size())) return {};
  const TSysMonSumMonitor& row = FMonitors[std::size_t(monitor)];
  if (sensor < 0) {
    if (column == clmnMonitor) return row.DisplayName();
    if (column == clmnName && row.FExpanded) return row.ColumnName() + QLatin1Char(':');
    return {};
  }
  if (sensor >= int(row.FSensors.size())) return {};
  if (column == clmnName) return row.FSensors[std::size_t(sensor)].FName;
  // The stored value is kept while disconnected and only its display is replaced.
  if (column == clmnValue) return FDisconnected ? QStringLiteral("No data") : SensorDataExToStr(row.FSensors[std::size_t(sensor)].FValue);
  return {};
}

int TSysMonSumMediator::GetRootChildrenCount(VelmGrid::TVedavoGrid*) { return FGridUpdating ? 0 : int(FMonitors.size()); }

void TSysMonSumMediator::GetRootChild(VelmGrid::TVedavoGrid*, int i, VelmGrid::TVedavoGridRowInfo& info) {
  info.Data = IntToRowData(FMonitorIds[std::size_t(i)], 0);
  // Holds for each row because UpdateMonitors drops monitors without sensors.
  info.HasChildren = VelmGrid::THasChildren::chYes;
  info.Expanded = FMonitors[std::size_t(i)].FExpanded;
}

int TSysMonSumMediator::GetNodeChildrenCount(VelmGrid::TVedavoGrid*, VelmGrid::TRowData node) {
  int m = -1, s = -1;
  return RowOf(node, m, s) && s < 0 ? int(FMonitors[std::size_t(m)].FSensors.size()) : 0;
}

void TSysMonSumMediator::GetNodeChild(VelmGrid::TVedavoGrid*, VelmGrid::TRowData node, int i, VelmGrid::TVedavoGridRowInfo& info) {
  int m = -1, s = -1;
  if (!RowOf(node, m, s) || s >= 0) return;
  info.Data = IntToRowData(FSensorIds[std::size_t(m)][std::size_t(i)], 0);
  info.HasChildren = VelmGrid::THasChildren::chNo;
}

QVariant TSysMonSumMediator::GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose) {
  int m = -1, s = -1;
  if (!RowOf(row, m, s)) return QString();
  // A monitor's "Name" cell follows the grid's expansion of its row.
  if (s < 0 && tag == clmnName && FGrid && !FGridUpdating) {
    int index = -1;
    if (FGrid->Root()->FindChildByData(row, index, 0)) SetExpanded(m, FGrid->Root()->Child(index)->Expanded());
  }
  return CellValue(tag, m, s);
}

void TSysMonSumMediator::SetDataCellDrawAttributes(VelmGrid::TVedavoGrid* grid, int, VelmGrid::TRowData row,
                                                   VelmGrid::TVedavoGridCellDrawState state, VelmGrid::TFont& font,
                                                   VelmGrid::TBrush& brush, VelmGrid::TCellDrawAttributes&) {
  int m = -1, s = -1;
  if (!RowOf(row, m, s)) return;
  // Monitor rows silver and bold, sensor rows on the window colour; a selected row keeps the
  // selection's colours.
  if (s < 0) font.Font.setBold(true);
  if (state & VelmGrid::pvsSelected) return;
  if (s < 0) {
    brush.Color = kSysMonSumSilver;
    font.Color = PaletteColor(grid, QPalette::WindowText);
  } else {
    brush.Color = PaletteColor(grid, QPalette::Base);
    font.Color = PaletteColor(grid, QPalette::WindowText);
  }
}

// On a silver cell an 11 x 11 box with rounded corners (window colour, window-text border)
// holding a minus, and a plus while the monitor is collapsed.
void TSysMonSumMediator::DrawExpandButton(VelmGrid::TVedavoGrid* grid, int, VelmGrid::TRowData row, bool expanded,
                                          const QRect& rect, VelmGrid::TVedavoGridCellDrawState, VelmGrid::TColor,
                                          VelmGrid::TColor, VelmGrid::TColor) {
  int m = -1, s = -1;
  // The grid passes its current state while painting, which keeps FExpanded and the "Name" heading
  // in step after a click.
  if (RowOf(row, m, s) && s < 0) SetExpanded(m, expanded);
  QPainter* p = grid ? grid->Canvas() : nullptr;
  if (!p) return;
  p->save();
  p->fillRect(rect, QColor::fromRgba(kSysMonSumSilver));
  const QColor text = grid->palette().color(QPalette::WindowText);
  const QRect box(rect.left(), rect.top() + 1, 11, 11);
  p->setPen(QPen(text, 1));
  p->setBrush(grid->palette().color(QPalette::Window));
  // A one-pixel outline reaches one pixel past the rectangle on the right and bottom, so 10 x 10
  // is passed to cover 11 x 11.
  p->drawRoundedRect(box.adjusted(0, 0, -1, -1), 2, 2);
  p->setPen(Qt::NoPen);
  // The bar covers columns 2 to 8 of 0 to 10 in middle row 5; the upright that makes it a plus is
  // the same turned round.
  p->fillRect(QRect(box.left() + 2, box.top() + 5, 7, 1), text);
  if (!expanded) p->fillRect(QRect(box.left() + 5, box.top() + 2, 1, 7), text);
  p->restore();
}

// ---- TfrmSysMonSummary ----------------------------------------------------------------------

TfrmSysMonSummary::TfrmSysMonSummary(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmSysMonSummary"));
  setWindowTitle(QStringLiteral("System Monitors Summary"));
  FLastUpdate = QDateTime::currentDateTimeUtc();
  pvgSysMonSum = new VelmGrid::TVedavoGrid(this);
  pvgSysMonSum->setObjectName(QStringLiteral("pvgSysMonSum"));
  pvgSysMonSum->SetSelectionType(VelmGrid::TSelectionType::stOneRow);
  pvgSysMonSum->SetOptionOn(VelmGrid::pvgColSizing, true);
  pvgSysMonSum->SetDefaultRowHeight(16);
  pvgSysMonSum->TreeSettings()->SetDefaultIndent(24);
  const std::pair<const char*, int> columns[] = {{"Monitor", 115}, {"Name", 135}, {"Value", 100}};
  for (int i = 0; i < 3; ++i) {
    auto* c = new VelmGrid::TVedavoGridColumn(this);
    c->SetGrid(pvgSysMonSum);
    // The grid hands this tag back to GetCellValue, so the order of the columns must match the
    // clmn constants.
    c->SetTag(i);
    c->SetHeaderCaption(QLatin1String(columns[i].first));
    c->SetWidth(columns[i].second);
    if (i == 0) c->SetShowTree(true);
  }
  pvgSysMonSum->setContextMenuPolicy(Qt::ActionsContextMenu);
  aExpandAll = new QAction(QStringLiteral("E&xpand All"), pvgSysMonSum);
  aExpandAll->setObjectName(QStringLiteral("aExpandAll"));
  aCollapseAll = new QAction(QStringLiteral("Colla&pse All"), pvgSysMonSum);
  aCollapseAll->setObjectName(QStringLiteral("aCollapseAll"));
  pvgSysMonSum->addAction(aExpandAll);
  pvgSysMonSum->addAction(aCollapseAll);
  connect(aExpandAll, &QAction::triggered, this, [this] { FMediator->ExpandAll(); });
  connect(aCollapseAll, &QAction::triggered, this, [this] { FMediator->CollapseAll(); });
  btnClose = new QPushButton(QStringLiteral("&Close"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
  auto* main = new QVBoxLayout(this);
  main->addWidget(pvgSysMonSum, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(btnClose);
  main->addLayout(bottom);
  resize(420, 300);
  try {
    ReadFormPlacement(this, false);
    ReadGridColumnWidths(pvgSysMonSum);
  } catch (const std::exception&) {
    // The placement and widths of the design stay.
  }
  // Comes last because its constructor loads the monitors and fills the grid, which needs the
  // columns in place. The menu actions above reach FMediator only when triggered.
  FMediator = std::make_unique<TSysMonSumMediator>(pvgSysMonSum);
}

TfrmSysMonSummary::~TfrmSysMonSummary() {
  FMediator->SyncExpansion();
  // The grid is a child widget and is deleted later, by the QWidget destructor, so the mediator
  // can still detach itself from it here.
  FMediator.reset();  // the mediator goes before the grid
}

void TfrmSysMonSummary::UpdateGrid() { FMediator->UpdateGrid(); }

void TfrmSysMonSummary::RepaintValues() { pvgSysMonSum->InvalidateGrid(); }

void TfrmSysMonSummary::UpdateNow() {
  // Set before the time is checked, so a failed attempt also waits the full ten seconds before the
  // timer tries again.
  FLastUpdate = QDateTime::currentDateTimeUtc();
  FMediator->VelmTime = GetVelmTime();
  if (!FMediator->VelmTime.isValid()) return;
  if (!FMediator->UpdateValues()) FMediator->UpdateMonitors();
}

bool TfrmSysMonSummary::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    switch (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg) {
      case VELM_MONITOR_TIMER:
        if (!FMediator->Disconnected() && FLastUpdate.secsTo(QDateTime::currentDateTimeUtc()) >= 10) UpdateNow();
        break;
      case VELM_SYSMON_CHANGED:
        // Does not wait for the ten seconds and reads at the VelmTime already held.
        if (!FMediator->UpdateValues()) FMediator->UpdateMonitors();
        break;
      case VELM_ADMIN_LOGOUT:
        FMediator->SetDisconnected(true);
        break;
      case VELM_ADMIN_DISPATH_RECONNECT:
        // Ends connected; the step through true asks for a repaint if the window was still
        // connected.
        FMediator->SetDisconnected(true);
        FMediator->SetDisconnected(false);
        break;
      default: break;
    }
    // Bus messages end here, including those without a case above.
    return true;
  }
  return QWidget::event(e);
}

void TfrmSysMonSummary::closeEvent(QCloseEvent* e) {
  FMediator->SyncExpansion();
  try {
    SaveFormPlacement(this);
    SaveGridColumnWidths(pvgSysMonSum);
  } catch (const std::exception&) {
    // A settings file that cannot be written keeps them for this session only.
  }
  QWidget::closeEvent(e);
}
