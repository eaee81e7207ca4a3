#include "ClustHardwareMonitor.h"

#include "IPC_SystemTypes.h"
#include "common/AdminGlyphs.h"
#include "common/DrawTools.h"
#include "common/VelmIni.h"
#include "core/DllErrors.h"
#include "core/Globals.h"
#include "core/InternMessages.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "kdb/modules/GlobalVelmSlaves.h"
#include "qtvcl/MessageBus.h"
#include "MonitorsControlCalls.h"
#include "uilib/system/SystemExports.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QSet>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

constexpr int kHWRoleKind = Qt::UserRole + 1;  // on column 0: the row's THWInfo, -1 for labels
constexpr int kHWRoleRecord = Qt::UserRole + 2;  // node index, or slave index + 1000

bool HWSlaveConnected(int slaveId) {
  KDB_VelmSlaves::TVelmMaster* master = KDB_VelmSlaves::GlobalVelmMaster();
  KDB_VelmSlaves::TVelmSlave* s = master ? master->SlaveById(slaveId) : nullptr;
  return s && s->IsAlive();
}

QString HWSlaveName(int slaveId) {
  KDB_VelmSlaves::TVelmMaster* master = KDB_VelmSlaves::GlobalVelmMaster();
  return master ? master->SlaveNameById(slaveId) : QStringLiteral("Invalid Slave with Id=%1").arg(slaveId);
}

constexpr int kHWRoleSquare = Qt::UserRole + 3;  // on column 0: the status colour (kHWNoColor: none)
constexpr int kHWSquareSize = 10;

// The "Status" column: a square centred in the cell, filled with the row's colour and framed
// with that colour shaded by 15; rows without a status show none.
class THWStatusDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    const QVariant v = index.data(kHWRoleSquare);
    if (!v.isValid() || v.toUInt() == kHWNoColor) return;
    const unsigned rgb = v.toUInt();
    const QColor c(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
    const QRect square(option.rect.center().x() - kHWSquareSize / 2, option.rect.center().y() - kHWSquareSize / 2,
                       kHWSquareSize, kHWSquareSize);
    painter->save();
    painter->fillRect(square, c);
    painter->setPen(ShadeColor(c, 15));
    painter->drawRect(square.adjusted(0, 0, -1, -1));
    painter->restore();
  }
};

// The LED pictures stand left of the LED list, each on a connector line drawn to its row.
class THWLedPanel : public QWidget {
public:
  THWLedPanel(QWidget* parent, TfrmClustHardwareMonitor* form) : QWidget(parent), F(form) {}
  void PlaceLeds() {
    const std::vector<int>& leds = F->Leds();
    for (int row = 0; row < int(leds.size()); ++row) {
      QLabel* img = F->LedPicture(leds[std::size_t(row)]);
      const int y = F->LedRowCentre(row);
      if (!img || y < 0) continue;
      const QSize size = img->sizeHint().expandedTo(QSize(16, 16));
      img->setGeometry(kLedLeft, y - size.height() / 2, size.width(), size.height());
    }
    update();
  }

  static constexpr int kLedLeft = 20;

protected:
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    PlaceLeds();
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    const std::vector<int>& leds = F->Leds();
    const int right = F->pvgLedMonitor->geometry().left();
    for (int row = 0; row < int(leds.size()); ++row) {
      const int y = F->LedRowCentre(row);
      QLabel* img = F->LedPicture(leds[std::size_t(row)]);
      if (y < 0 || !img || img->isHidden()) continue;
      p.drawLine(img->geometry().right() + 1, y, right - 1, y);
    }
  }

private:
  TfrmClustHardwareMonitor* F;
};

QString HWNodeName(const IPC_LogServer::HardwareMonitorsRecord& r) {
  return QString::fromLocal8Bit(r.nodeName, int(qstrnlen(r.nodeName, sizeof r.nodeName)));
}

}  // namespace

// ---- the LED list ----------------------------------------------------------------------------

int TLedStatusMediator::GetRootChildrenCount(VelmGrid::TVedavoGrid*) { return int(Leds.size()); }

void TLedStatusMediator::GetRootChild(VelmGrid::TVedavoGrid*, int i, VelmGrid::TVedavoGridRowInfo& info) {
  info.Data = IntToRowData(Leds.at(std::size_t(i)), -1);
  info.HasChildren = VelmGrid::THasChildren::chNo;
}

QVariant TLedStatusMediator::GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row,
                                          VelmGrid::TGetCellValuePurpose) {
  static const char* const kNames[] = {"Power", "Load", "Status"};
  const int led = LedOf(row);
  if (led < LED_POWER || led > LED_STATUS) return QString();
  if (tag == tagLed) return QString::fromLatin1(kNames[led]);
  if (tag != tagStatus || !ptr_status_led) return QString();
  const char* text = led == LED_POWER ? ptr_status_led->description.szPower
                     : led == LED_LOAD ? ptr_status_led->description.szLoad
                                       : ptr_status_led->description.szStatus;
  return QString::fromLocal8Bit(text ? text : "");
}

TLedStatusMediator3Led::TLedStatusMediator3Led(const TLED_LEDs_Status* status) : TLedStatusMediator(status) {
  Leds = {LED_POWER, LED_LOAD, LED_STATUS};
}

TLedStatusMediator2Led::TLedStatusMediator2Led(const TLED_LEDs_Status* status) : TLedStatusMediator(status) {
  Leds = {LED_STATUS, LED_POWER};
}

TfrmClustHardwareMonitor::TfrmClustHardwareMonitor(QWidget* parent, int systemType, int systemMode) : QWidget(parent) {
  setObjectName(QStringLiteral("frmClustHardwareMonitor"));
  setWindowTitle(QStringLiteral("Hardware Monitor"));
  if (systemType == -2) systemType = GetSystemType();
  if (systemMode == -1) systemMode = GetSystemMode();
  FHelper = THWMonitorHelper::CreateHelperForSystem(systemType, systemMode, Globals().optDebugMode);

  pvgHwMonitor = new QTreeWidget(this);
  pvgHwMonitor->setObjectName(QStringLiteral("pvgHwMonitor"));
  pvgHwMonitor->setColumnCount(3);
  pvgHwMonitor->setHeaderLabels({QStringLiteral("Status"), QString(), QStringLiteral("Data")});
  pvgHwMonitor->setColumnWidth(0, 60);
  pvgHwMonitor->setColumnWidth(1, 230);
  pvgHwMonitor->setTreePosition(1);
  pvgHwMonitor->setRootIsDecorated(true);
  pvgHwMonitor->setItemDelegateForColumn(0, new THWStatusDelegate(pvgHwMonitor));

  auto* ledPanel = new THWLedPanel(this, this);
  LedPanel = ledPanel;
  LedPanel->setObjectName(QStringLiteral("LedPanel"));
  auto* leds = new QHBoxLayout(LedPanel);
  leds->setContentsMargins(THWLedPanel::kLedLeft + 16 + 24, 4, 4, 4);  // room for the pictures and connectors
  imgPower = new QLabel(LedPanel);
  imgLoad = new QLabel(LedPanel);
  imgStatus = new QLabel(LedPanel);
  imgPower->setObjectName(QStringLiteral("imgPower"));
  imgLoad->setObjectName(QStringLiteral("imgLoad"));
  imgStatus->setObjectName(QStringLiteral("imgStatus"));
  imgPower->setToolTip(QStringLiteral("Power"));
  imgLoad->setToolTip(QStringLiteral("Load"));
  imgStatus->setToolTip(QStringLiteral("Status"));
  pvgLedMonitor = new VelmGrid::TVedavoGrid(LedPanel);
  pvgLedMonitor->setObjectName(QStringLiteral("pvgLedMonitor"));
  pvgLedMonitor->SetHeaderRowCount(0);
  pvgLedMonitor->SetSelectionType(VelmGrid::TSelectionType::stOneRow);
  pvgLedMonitor->SetColumnsCount(2);
  for (int i = 0; i < 2; ++i) pvgLedMonitor->Columns()->AllItems(i)->SetTag(100 + i);
  pvgLedMonitor->Columns()->AllItems(0)->SetTag(TLedStatusMediator::tagLed);
  pvgLedMonitor->Columns()->AllItems(0)->SetHeaderCaption(QStringLiteral("LED"));
  pvgLedMonitor->Columns()->AllItems(0)->SetWidth(80);
  pvgLedMonitor->Columns()->AllItems(1)->SetTag(TLedStatusMediator::tagStatus);
  pvgLedMonitor->Columns()->AllItems(1)->SetHeaderCaption(QStringLiteral("Status"));
  pvgLedMonitor->Columns()->AllItems(1)->SetWidth(260);
  pvgLedMonitor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // LarkPlus and Kite have two LEDs, Status above Power; the others Power, Load and Status.
  const bool twoLeds = systemType == VELM_LARKPLUS || systemType == VELM_KITE;
  if (twoLeds)
    led_med = std::make_unique<TLedStatusMediator2Led>(&status_led);
  else
    led_med = std::make_unique<TLedStatusMediator3Led>(&status_led);
  pvgLedMonitor->SetMediator(led_med.get());
  imgLoad->setVisible(!twoLeds);
  leds->addWidget(pvgLedMonitor, 1);
  // Every LED row shows without scrolling.
  LedPanel->setFixedHeight(int(Leds().size()) * pvgLedMonitor->DefaultRowHeight() + 2 * pvgLedMonitor->frameWidth() + 8);
  LedPanel->setVisible(systemType != VELM_FINCH);

  btClose = new QPushButton(QStringLiteral("&Close"), this);
  btClose->setObjectName(QStringLiteral("btClose"));
  connect(btClose, &QPushButton::clicked, this, &QWidget::close);
  auto* main = new QVBoxLayout(this);
  main->addWidget(pvgHwMonitor, 1);
  main->addWidget(LedPanel);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(btClose);
  main->addLayout(bottom);

  Timer = new QTimer(this);
  Timer->setInterval(250);
  connect(Timer, &QTimer::timeout, this, [this] { TimerStep(); });
  GetHardwareMonitorStatus();
  ReadFormPlacement(this, false);
}

TfrmClustHardwareMonitor::~TfrmClustHardwareMonitor() {
  KeepFormPlacement(this);
  pvgLedMonitor->SetMediator(nullptr);
  IPC_LogServer::HardwareMonitorsArrayRecord_Free(&ClustMonRec);
  TLED_LEDs_Status_Free(&status_led);
}

void TfrmClustHardwareMonitor::GetHardwareMonitorStatus() {
  if (bInProgress) return;
  bInProgress = true;
  // The last good record stays until a new one has arrived.
  IPC_LogServer::HardwareMonitorsArrayRecord fresh{};
  try {
    SL_GetHwMonitorsForClusterNodes(&fresh);
    if (KDB_VelmSlaves::TVelmMaster* master = KDB_VelmSlaves::GlobalVelmMaster()) master->UpdateStatuses();
  } catch (const EVelmDllException& e) {
    IPC_LogServer::HardwareMonitorsArrayRecord_Free(&fresh);
    bInProgress = false;
    ShowDLLException(e);
    return;
  }
  IPC_LogServer::HardwareMonitorsArrayRecord_Free(&ClustMonRec);
  ClustMonRec = fresh;
  bInProgress = false;
  RebuildTree();
}

QTreeWidgetItem* TfrmClustHardwareMonitor::AddProperty(QTreeWidgetItem* parent, const THWNodeIdxRec& p) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(pvgHwMonitor);
  const bool slave = p.ParentNodeType == mtnt_SlaveLbl;
  item->setText(1, HWInfoCaption(THWInfo(p.Value), FHelper->SystemType, FHelper->SystemMode, slave));
  item->setData(0, kHWRoleKind, p.Value);
  item->setData(0, kHWRoleRecord, slave ? 1000 + p.ParentNodeIdx : p.ParentNodeIdx);
  return item;
}

namespace {

// A row's place in the tree by the captions from the top down; the same row after a rebuild
// has the same key.
QString HWRowKey(const QTreeWidgetItem* item) {
  QString key;
  for (; item; item = item->parent())
    key.prepend(item->text(1) + QLatin1Char('/') + item->data(0, kHWRoleKind).toString() + QLatin1Char('|'));
  return key;
}

// What the administrator set in the tree: the current row, the collapsed rows and the scroll
// position, kept across a rebuild.
struct THWTreeView {
  QString Current;
  QSet<QString> Collapsed;
  int Scroll = 0;
  void Take(QTreeWidget* tree) {
    Current = tree->currentItem() ? HWRowKey(tree->currentItem()) : QString();
    Collapsed.clear();
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
      if ((*it)->childCount() > 0 && !(*it)->isExpanded()) Collapsed.insert(HWRowKey(*it));
    Scroll = tree->verticalScrollBar()->value();
  }
  void Give(QTreeWidget* tree) const {
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
      const QString key = HWRowKey(*it);
      if (Collapsed.contains(key)) (*it)->setExpanded(false);
      if (!Current.isEmpty() && key == Current) tree->setCurrentItem(*it);
    }
    tree->verticalScrollBar()->setValue(Scroll);
  }
};

}  // namespace

void TfrmClustHardwareMonitor::RebuildTree() {
  THWTreeView view;
  const bool keep = pvgHwMonitor->topLevelItemCount() > 0;
  if (keep) view.Take(pvgHwMonitor);
  struct Restore {
    QTreeWidget* tree;
    const THWTreeView& view;
    bool keep;
    ~Restore() {
      if (keep) view.Give(tree);
    }
  } restore{pvgHwMonitor, view, keep};
  pvgHwMonitor->clear();
  if (!FHelper || ClustMonRec.nodeRecords.len == 0) return;
  FHelper->Reindex(ClustMonRec, &HWSlaveConnected);
  const int own = FHelper->GetHWInfoTypesCount();
  const int nodes = int(ClustMonRec.nodeRecords.len);
  auto nodeRows = [&](QTreeWidgetItem* parent, int n) {
    for (int i = n * own; i < (n + 1) * own && i < int(FHelper->Properties.size()); ++i)
      AddProperty(parent, FHelper->Properties[std::size_t(i)]);
  };
  QFont bold = pvgHwMonitor->font();
  bold.setBold(true);
  if (FHelper->MainNodes.empty()) {
    nodeRows(nullptr, 0);
  } else {
    for (const THWNodeIdxRec& main : FHelper->MainNodes) {
      auto* label = new QTreeWidgetItem(pvgHwMonitor);
      label->setData(0, kHWRoleKind, -1);
      if (main.Value == mnt_MainSys) {
        label->setText(1, QStringLiteral("Main System"));
        if (nodes == 1) {
          nodeRows(label, 0);
        } else {
          for (const THWNodeIdxRec& n : FHelper->ClusterNodes) {
            auto* node = new QTreeWidgetItem(label);
            node->setData(0, kHWRoleKind, -1);
            node->setText(1, HWNodeName(ClustMonRec.nodeRecords.val[n.Value]));
            nodeRows(node, n.Value);
            node->setExpanded(true);
          }
        }
      } else {
        label->setText(1, QStringLiteral("VelmWren Slaves"));
        const int slaveRows = int(FHelper->Properties.size()) - own * nodes;
        const int perSlave = ClustMonRec.slaveRecords.len ? slaveRows / int(ClustMonRec.slaveRecords.len) : 0;
        for (const THWNodeIdxRec& s : FHelper->SlaveNodes) {
          auto* slave = new QTreeWidgetItem(label);
          slave->setData(0, kHWRoleKind, -1);
          slave->setText(1, HWSlaveName(ClustMonRec.slaveRecords.val[s.Value].nodeOrSlaveId));
          if (!s.IsConnected) {
            slave->setFont(1, bold);
            slave->setForeground(1, QColor(Qt::red));
            slave->setText(2, QStringLiteral("Not connected"));
            continue;
          }
          const int first = own * nodes + s.Value * perSlave;
          for (int i = first; i < first + perSlave; ++i) AddProperty(slave, FHelper->Properties[std::size_t(i)]);
          slave->setExpanded(true);
        }
      }
      label->setExpanded(true);
    }
  }
  RepaintStatus();
}

void TfrmClustHardwareMonitor::RepaintStatus() {
  if (!FHelper) return;
  std::vector<QTreeWidgetItem*> stack;
  for (int i = 0; i < pvgHwMonitor->topLevelItemCount(); ++i) stack.push_back(pvgHwMonitor->topLevelItem(i));
  while (!stack.empty()) {
    QTreeWidgetItem* item = stack.back();
    stack.pop_back();
    for (int i = 0; i < item->childCount(); ++i) stack.push_back(item->child(i));
    const int kind = item->data(0, kHWRoleKind).toInt();
    if (kind < 0) continue;
    const int rec = item->data(0, kHWRoleRecord).toInt();
    const bool slave = rec >= 1000;
    const std::uint32_t idx = std::uint32_t(slave ? rec - 1000 : rec);
    const std::uint32_t len = slave ? ClustMonRec.slaveRecords.len : ClustMonRec.nodeRecords.len;
    const IPC_LogServer::HardwareMonitorsRecord* records = slave ? ClustMonRec.slaveRecords.val : ClustMonRec.nodeRecords.val;
    if (idx >= len) continue;
    std::unique_ptr<THWMonitorHelper> wren;
    const THWMonitorHelper* h = FHelper.get();
    if (slave) {
      wren = THWMonitorHelper::CreateHelperForSystem(VELM_WREN, 0, FHelper->DebugMode);
      h = wren.get();
    }
    const THWCell cell = HWPropertyCell(*h, THWInfo(kind), records[idx], FBlink);
    item->setText(2, cell.Text);
    item->setData(0, kHWRoleSquare, cell.Color);
  }
}

void TfrmClustHardwareMonitor::GetLedStatus() {
  TLED_LEDs_Status_Free(&status_led);
  status_led = TLED_LEDs_Status{};
  try {
    MonitorsGetLEDStatus(&status_led);
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
  }
}

int TfrmClustHardwareMonitor::LedColorNow(int led) const {
  const int pattern = led == LED_POWER ? status_led.pattern.Power : led == LED_LOAD ? status_led.pattern.Load : status_led.pattern.Status;
  return HWLedColor(pattern, led_phase);
}

void TfrmClustHardwareMonitor::TimerStep() {
  FBlink = !FBlink;
  RepaintStatus();
  GetLedStatus();
  led_phase = (led_phase + 1) % 4;
  for (const int led : Leds()) {
    QLabel* img = led == LED_POWER ? imgPower : led == LED_LOAD ? imgLoad : imgStatus;
    QImage bitmap;
    GetLedImageBitmap(TLedColor(LedColorNow(led)), bitmap);
    img->setPixmap(QPixmap::fromImage(bitmap));
    img->adjustSize();
  }
  pvgLedMonitor->viewport()->update();  // the descriptions read now
  static_cast<THWLedPanel*>(LedPanel)->PlaceLeds();
}

QLabel* TfrmClustHardwareMonitor::LedPicture(int led) const {
  return led == LED_POWER ? imgPower : led == LED_LOAD ? imgLoad : led == LED_STATUS ? imgStatus : nullptr;
}

int TfrmClustHardwareMonitor::LedRowCentre(int row) const {
  if (row < 0 || row >= pvgLedMonitor->DataRowCount()) return -1;
  const QRect r = pvgLedMonitor->CellRect(0, pvgLedMonitor->DataRowToGridRow(row));
  if (!r.isValid() || r.isEmpty()) return -1;
  return pvgLedMonitor->viewport()->mapTo(LedPanel, r.center()).y();
}

void TfrmClustHardwareMonitor::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  static_cast<THWLedPanel*>(LedPanel)->PlaceLeds();
  GetLedStatus();
  Timer->start();
}

bool TfrmClustHardwareMonitor::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    const auto msg = static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg;
    if (msg == VELM_MONITOR_TIMER || msg == VELM_ADMIN_DISPATH_RECONNECT) GetHardwareMonitorStatus();
    return true;
  }
  return QWidget::event(e);
}
