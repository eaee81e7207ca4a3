#include "SysMonSummary.h"

#include "common/VelmIni.h"
#include "grid/PlainGrids.h"
#include "core/InternMessages.h"
#include "core/SystemController.h"
#include "qtvcl/MessageBus.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QTimeZone>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

// ---- rows -----------------------------------------------------------------------------------

const TSysMonSumSensor* TSysMonSumMonitor::SensorBySID(int sid) const {
  for (auto it = FSensors.rbegin(); it != FSensors.rend() && it->FSID >= sid; ++it)
    if (it->FSID == sid) return &*it;
  return nullptr;
}

TSysMonSumSensor* TSysMonSumMonitor::SensorBySID(int sid) {
  return const_cast<TSysMonSumSensor*>(static_cast<const TSysMonSumMonitor*>(this)->SensorBySID(sid));
}

QStringList& SysMonSumExpandList() {
  static QStringList list;
  return list;
}

QDateTime GetVelmTime() {
  QDateTime t = Velm_GetLocalTime(true);
  if (!t.isValid()) return {};
  t.setTimeZone(QTimeZone::utc());
  const qint64 s = t.toSecsSinceEpoch();
  return QDateTime::fromSecsSinceEpoch(s - s % 10 - 11, Qt::UTC);
}

// ---- TSysMonSumMediator ---------------------------------------------------------------------

TSysMonSumMediator::TSysMonSumMediator() {
  VelmTime = GetVelmTime();
  UpdateMonitors();
}

void TSysMonSumMediator::UpdateSensorCount(TSysMonMonitor& monitor) {
  FSysMonClient.LoadSensors(monitor.Id);
  monitor.SensorCount = std::int32_t(FSysMonClient.Sensors().size());
}

void TSysMonSumMediator::SetMonitor(TSysMonSumMonitor& row) {
  row.FSensors.clear();
  for (int i = 0; i < row.FSysMonMonitor.SensorCount; ++i) {
    TSysMonSumSensor s;
    s.FName = FSysMonClient.GetSensorNameDef(i, QString());
    s.FValue = FSysMonClient.GetValueAt(i, row.FSysMonMonitor.Id, 0, VelmTime);
    if (s.FValue.IsNull) continue;
    s.FSID = i;
    row.FSensors.push_back(s);
  }
}

void TSysMonSumMediator::UpdateMonitors() {
  if (FDisconnected) return;
  FMonitors.clear();
  FSysMonClient.RefreshMonitors();
  const QStringList& collapsed = SysMonSumExpandList();
  for (TSysMonMonitor m : FSysMonClient.MonitorList()) {
    UpdateSensorCount(m);
    if (!m.Visible()) continue;
    TSysMonSumMonitor row;
    row.FSysMonMonitor = m;
    SetMonitor(row);
    if (row.FSensors.empty()) continue;
    row.FExpanded = !collapsed.contains(row.DisplayName());
    FMonitors.push_back(std::move(row));
  }
}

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
      if (v.IsNull != (sensor == nullptr)) return false;
      if (sensor) sensor->FValue = v;
    }
  }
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

void TSysMonSumMediator::ExpandAll() {
  for (int i = 0; i < int(FMonitors.size()); ++i) SetExpanded(i, true);
}

void TSysMonSumMediator::CollapseAll(int except) {
  for (int i = 0; i < int(FMonitors.size()); ++i) SetExpanded(i, i == except);
}

QString TSysMonSumMediator::CellValue(int column, int monitor, int sensor) const {
  if (monitor < 0 || monitor >= int(FMonitors.size())) return {};
  const TSysMonSumMonitor& row = FMonitors[std::size_t(monitor)];
  if (sensor < 0) {
    if (column == 0) return row.DisplayName();
    if (column == 1 && row.FExpanded) return row.ColumnName() + QLatin1Char(':');
    return {};
  }
  if (sensor >= int(row.FSensors.size())) return {};
  if (column == 1) return row.FSensors[std::size_t(sensor)].FName;
  if (column == 2) return FDisconnected ? QStringLiteral("No data") : SensorDataExToStr(row.FSensors[std::size_t(sensor)].FValue);
  return {};
}

// ---- TfrmSysMonSummary ----------------------------------------------------------------------

namespace {

// The monitors' own expand button: on a silver cell an 11 x 11 box with rounded corners (window
// colour, window-text border) holding a minus, and a plus while the monitor is collapsed.
class TSysMonSumTree : public QTreeWidget {
public:
  using QTreeWidget::QTreeWidget;

protected:
  void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override {
    if (index.parent().isValid() || !model()->hasChildren(index)) {
      QTreeWidget::drawBranches(painter, rect, index);
      return;
    }
    painter->save();
    painter->fillRect(rect, QColor(0xC0, 0xC0, 0xC0));
    const QColor text = palette().color(QPalette::WindowText);
    const QRect box(rect.left(), rect.top() + 1, 11, 11);
    painter->setPen(QPen(text, 1));
    painter->setBrush(palette().color(QPalette::Window));
    painter->drawRoundedRect(box.adjusted(0, 0, -1, -1), 2, 2);
    painter->setPen(Qt::NoPen);
    painter->fillRect(QRect(box.left() + 2, box.top() + 5, 7, 1), text);
    if (!isExpanded(index)) painter->fillRect(QRect(box.left() + 5, box.top() + 2, 1, 7), text);
    painter->restore();
  }
};

// Rows of 16 pixels.
class TSysMonSumRows : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  static constexpr int kRowHeight = 16;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight);
  }
};

}  // namespace


TfrmSysMonSummary::TfrmSysMonSummary(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmSysMonSummary"));
  setWindowTitle(QStringLiteral("System Monitors Summary"));
  FLastUpdate = QDateTime::currentDateTimeUtc();
  Grid = new TSysMonSumTree(this);
  Grid->setObjectName(QStringLiteral("pvgSysMonSum"));
  Grid->setColumnCount(3);
  Grid->setHeaderLabels({QStringLiteral("Monitor"), QStringLiteral("Name"), QStringLiteral("Value")});
  Grid->setColumnWidth(0, 115);
  Grid->setColumnWidth(1, 135);
  Grid->setIndentation(24);
  Grid->setSelectionMode(QAbstractItemView::SingleSelection);
  Grid->setUniformRowHeights(true);
  Grid->setItemDelegate(new TSysMonSumRows(Grid));
  Grid->setContextMenuPolicy(Qt::ActionsContextMenu);
  aExpandAll = new QAction(QStringLiteral("E&xpand All"), Grid);
  aCollapseAll = new QAction(QStringLiteral("Colla&pse All"), Grid);
  Grid->addAction(aExpandAll);
  Grid->addAction(aCollapseAll);
  connect(aExpandAll, &QAction::triggered, this, [this] {
    FMediator.ExpandAll();
    UpdateGrid();
  });
  connect(aCollapseAll, &QAction::triggered, this, [this] {
    FMediator.CollapseAll();
    UpdateGrid();
  });
  auto expansion = [this](QTreeWidgetItem* item, bool on) {
    if (FFilling || item->parent()) return;
    const int i = Grid->indexOfTopLevelItem(item);
    FMediator.SetExpanded(i, on);
    item->setText(1, FMediator.CellValue(1, i, -1));
  };
  connect(Grid, &QTreeWidget::itemExpanded, this, [expansion](QTreeWidgetItem* it) { expansion(it, true); });
  connect(Grid, &QTreeWidget::itemCollapsed, this, [expansion](QTreeWidgetItem* it) { expansion(it, false); });
  btClose = new QPushButton(QStringLiteral("&Close"), this);
  btClose->setObjectName(QStringLiteral("btClose"));
  connect(btClose, &QPushButton::clicked, this, &QWidget::close);
  auto* main = new QVBoxLayout(this);
  main->addWidget(Grid, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(btClose);
  main->addLayout(bottom);
  try {
    ReadFormPlacement(this, false);
    ReadTreeColumnWidths(Grid);
  } catch (const std::exception&) {
    // The placement and widths of the design stay.
  }
  UpdateGrid();
}

TfrmSysMonSummary::~TfrmSysMonSummary() = default;

void TfrmSysMonSummary::UpdateGrid() {
  FFilling = true;
  const VelmGrid::TKeepGridPosition keep(Grid);
  Grid->clear();
  const auto& monitors = FMediator.Monitors();
  QFont bold = Grid->font();
  bold.setBold(true);
  for (int m = 0; m < int(monitors.size()); ++m) {
    auto* top = new QTreeWidgetItem(Grid);
    for (int c = 0; c < 3; ++c) {
      top->setText(c, FMediator.CellValue(c, m, -1));
      top->setBackground(c, QColor(0xC0, 0xC0, 0xC0));
      top->setFont(c, bold);
    }
    for (int s = 0; s < int(monitors[std::size_t(m)].FSensors.size()); ++s) {
      auto* row = new QTreeWidgetItem(top);
      for (int c = 0; c < 3; ++c) row->setText(c, FMediator.CellValue(c, m, s));
    }
    top->setExpanded(monitors[std::size_t(m)].FExpanded);
  }
  FFilling = false;
}

void TfrmSysMonSummary::RepaintValues() {
  for (int m = 0; m < Grid->topLevelItemCount(); ++m) {
    QTreeWidgetItem* top = Grid->topLevelItem(m);
    for (int s = 0; s < top->childCount(); ++s) top->child(s)->setText(2, FMediator.CellValue(2, m, s));
  }
}

void TfrmSysMonSummary::UpdateNow() {
  FLastUpdate = QDateTime::currentDateTimeUtc();
  FMediator.VelmTime = GetVelmTime();
  if (!FMediator.VelmTime.isValid()) return;
  if (FMediator.UpdateValues()) {
    RepaintValues();
  } else {
    FMediator.UpdateMonitors();
    UpdateGrid();
  }
}

bool TfrmSysMonSummary::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    switch (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg) {
      case VELM_MONITOR_TIMER:
        if (!FMediator.Disconnected() && FLastUpdate.secsTo(QDateTime::currentDateTimeUtc()) >= 10) UpdateNow();
        break;
      case VELM_SYSMON_CHANGED:
        if (FMediator.UpdateValues()) {
          RepaintValues();
        } else {
          FMediator.UpdateMonitors();
          UpdateGrid();
        }
        break;
      case VELM_ADMIN_LOGOUT:
        FMediator.SetDisconnected(true);
        RepaintValues();
        break;
      case VELM_ADMIN_DISPATH_RECONNECT:
        FMediator.SetDisconnected(true);
        FMediator.SetDisconnected(false);
        break;
      default: break;
    }
    return true;
  }
  return QWidget::event(e);
}

void TfrmSysMonSummary::closeEvent(QCloseEvent* e) {
  try {
    SaveFormPlacement(this);
    SaveTreeColumnWidths(Grid);
  } catch (const std::exception&) {
    // A settings file that cannot be written keeps them for this session only.
  }
  QWidget::closeEvent(e);
}
