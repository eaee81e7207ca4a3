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
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The expansion units' model is read only while connected: after a logout it has no source.
KDB_VelmSlaves::TVelmMaster* HWMaster() {
  return Globals().VelmConnected ? KDB_VelmSlaves::GlobalVelmMaster() : nullptr;
}

bool HWSlaveAlive(int slaveId) {
  KDB_VelmSlaves::TVelmMaster* master = HWMaster();
  KDB_VelmSlaves::TVelmSlave* s = master ? master->SlaveById(slaveId) : nullptr;
  return s && s->IsAlive();
}

// The log server reports the hardware of the units the system reaches only: the records shown
// are its records and an empty one for each configured unit it leaves out, listed as not connected.
void ShownHardwareRecords(const IPC_LogServer::HardwareMonitorsArrayRecord& record, const KDB_VelmSlaves::TVelmMaster* master,
                          std::vector<IPC_LogServer::HardwareMonitorsRecord>& slaves,
                          IPC_LogServer::HardwareMonitorsArrayRecord& shown) {
  slaves.assign(record.slaveRecords.val, record.slaveRecords.val + record.slaveRecords.len);
  for (int i = 0; master && i < master->slaves()->Count(); ++i) {
    const KDB_VelmSlaves::TVelmSlave* unit = master->slaves()->GetItem(i);
    bool reported = false;
    for (std::uint32_t k = 0; k < record.slaveRecords.len && !reported; ++k)
      reported = record.slaveRecords.val[k].nodeOrSlaveId == unit->slave_id;
    if (reported) continue;
    IPC_LogServer::HardwareMonitorsRecord r;
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    r.nodeOrSlaveId = unit->slave_id;
    const QByteArray name = unit->name.toLocal8Bit();
    std::memcpy(r.nodeName, name.constData(), std::min<std::size_t>(std::size_t(name.size()), sizeof r.nodeName - 1));
    slaves.push_back(r);
  }
  shown.nodeRecords = record.nodeRecords;
  shown.slaveRecords.len = std::uint32_t(slaves.size());
  shown.slaveRecords.val = slaves.empty() ? nullptr : slaves.data();
}

// The unit's name in the model; after a logout the name the system gave with its hardware.
QString HWSlaveName(const IPC_LogServer::HardwareMonitorsRecord& r) {
  if (KDB_VelmSlaves::TVelmMaster* master = HWMaster()) return master->SlaveNameById(r.nodeOrSlaveId);
  const QString own = QString::fromLocal8Bit(r.nodeName, int(qstrnlen(r.nodeName, sizeof r.nodeName)));
  return own.isEmpty() ? QStringLiteral("Invalid Slave with Id=%1").arg(r.nodeOrSlaveId) : own;
}

constexpr int kHWSquareSize = 10;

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

// ---- the hardware tree ------------------------------------------------------------------------

THWMonMediator::THWMonMediator(VelmGrid::TVedavoGrid* grid, const IPC_LogServer::HardwareMonitorsArrayRecord* record,
                               std::unique_ptr<THWMonitorHelper> helper)
    : FGrid(grid), ptrClustMonRec(record), Helper(std::move(helper)) {}

int THWMonMediator::OwnRows() const { return Helper ? Helper->GetHWInfoTypesCount() : 0; }

int THWMonMediator::SlaveRows() const {
  if (!HasRecord() || ptrClustMonRec->slaveRecords.len == 0) return 0;
  const int rest = int(Helper->Properties.size()) - OwnRows() * int(ptrClustMonRec->nodeRecords.len);
  return rest > 0 ? rest / int(ptrClustMonRec->slaveRecords.len) : 0;
}

void THWMonMediator::Rebuild(const std::function<bool(int slaveId)>& connected) {
  if (Helper && ptrClustMonRec) Helper->Reindex(*ptrClustMonRec, connected);
  if (FGrid) FGrid->UpdateRowCount();
}

void THWMonMediator::PropertyRow(int index, VelmGrid::TVedavoGridRowInfo& info) const {
  if (index < 0 || index >= int(Helper->Properties.size())) return;
  info.Data = const_cast<THWNodeIdxRec*>(&Helper->Properties[std::size_t(index)]);
  info.HasChildren = VelmGrid::THasChildren::chNo;
}

int THWMonMediator::GetRootChildrenCount(VelmGrid::TVedavoGrid*) {
  if (!HasRecord()) return 0;
  if (!Helper->MainNodes.empty()) return int(Helper->MainNodes.size());
  return std::min(OwnRows(), int(Helper->Properties.size()));
}

void THWMonMediator::GetRootChild(VelmGrid::TVedavoGrid*, int i, VelmGrid::TVedavoGridRowInfo& info) {
  if (Helper->MainNodes.empty()) {
    PropertyRow(i, info);
    return;
  }
  if (i < 0 || i >= int(Helper->MainNodes.size())) return;
  info.Data = &Helper->MainNodes[std::size_t(i)];
  info.HasChildren = VelmGrid::THasChildren::chYes;
  info.Expanded = true;
}

int THWMonMediator::GetNodeChildrenCount(VelmGrid::TVedavoGrid*, VelmGrid::TRowData node) {
  const THWNodeIdxRec* n = RecOf(node);
  if (!n || !HasRecord()) return 0;
  switch (n->NodeType) {
    case mtnt_MainLbl:
      if (n->Value == mnt_Slaves) return int(Helper->SlaveNodes.size());
      return ptrClustMonRec->nodeRecords.len == 1 ? OwnRows() : int(Helper->ClusterNodes.size());
    case mtnt_NodeLbl: return OwnRows();
    case mtnt_SlaveLbl: return n->IsConnected ? SlaveRows() : 0;
    default: return 0;
  }
}

void THWMonMediator::GetNodeChild(VelmGrid::TVedavoGrid*, VelmGrid::TRowData node, int i, VelmGrid::TVedavoGridRowInfo& info) {
  const THWNodeIdxRec* n = RecOf(node);
  if (!n || !HasRecord()) return;
  const int own = OwnRows();
  switch (n->NodeType) {
    case mtnt_MainLbl:
      if (n->Value == mnt_Slaves) {
        if (i < 0 || i >= int(Helper->SlaveNodes.size())) return;
        THWNodeIdxRec& s = Helper->SlaveNodes[std::size_t(i)];
        info.Data = &s;
        info.HasChildren = s.IsConnected ? VelmGrid::THasChildren::chYes : VelmGrid::THasChildren::chNo;
        info.Expanded = true;
      } else if (ptrClustMonRec->nodeRecords.len == 1) {
        PropertyRow(i, info);
      } else {
        if (i < 0 || i >= int(Helper->ClusterNodes.size())) return;
        info.Data = &Helper->ClusterNodes[std::size_t(i)];
        info.HasChildren = VelmGrid::THasChildren::chYes;
        info.Expanded = true;
      }
      return;
    case mtnt_NodeLbl: PropertyRow(n->Value * own + i, info); return;
    case mtnt_SlaveLbl:
      PropertyRow(own * int(ptrClustMonRec->nodeRecords.len) + n->Value * SlaveRows() + i, info);
      return;
    default: return;
  }
}

THWCell THWMonMediator::Cell(const THWNodeIdxRec& p) const {
  const bool slave = p.ParentNodeType == mtnt_SlaveLbl;
  const std::uint32_t len = slave ? ptrClustMonRec->slaveRecords.len : ptrClustMonRec->nodeRecords.len;
  const IPC_LogServer::HardwareMonitorsRecord* records =
      slave ? ptrClustMonRec->slaveRecords.val : ptrClustMonRec->nodeRecords.val;
  if (p.ParentNodeIdx < 0 || std::uint32_t(p.ParentNodeIdx) >= len) return {};
  if (!slave) return HWPropertyCell(*Helper, THWInfo(p.Value), records[p.ParentNodeIdx], FBlink);
  // Rows under a slave read as on a VelmWren.
  const auto wren = THWMonitorHelper::CreateHelperForSystem(VELM_WREN, 0, Helper->DebugMode);
  return HWPropertyCell(*wren, THWInfo(p.Value), records[p.ParentNodeIdx], FBlink);
}

unsigned THWMonMediator::StatusColor(VelmGrid::TRowData row) const {
  const THWNodeIdxRec* n = RecOf(row);
  if (!n || !HasRecord() || n->NodeType != mtnt_Property) return kHWNoColor;
  return Cell(*n).Color;
}

QVariant THWMonMediator::GetCellValue(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row, VelmGrid::TGetCellValuePurpose) {
  const THWNodeIdxRec* n = RecOf(row);
  if (!n || !HasRecord() || tag == tagStatus) return QString();
  switch (n->NodeType) {
    case mtnt_MainLbl:
      if (tag != tagName) return QString();
      return n->Value == mnt_MainSys ? QStringLiteral("Main System") : QStringLiteral("VelmWren Slaves");
    case mtnt_NodeLbl:
      if (tag != tagName || n->Value < 0 || std::uint32_t(n->Value) >= ptrClustMonRec->nodeRecords.len) return QString();
      return HWNodeName(ptrClustMonRec->nodeRecords.val[n->Value]);
    case mtnt_SlaveLbl:
      if (n->Value < 0 || std::uint32_t(n->Value) >= ptrClustMonRec->slaveRecords.len) return QString();
      if (tag == tagName) return HWSlaveName(ptrClustMonRec->slaveRecords.val[n->Value]);
      return n->IsConnected ? QString() : QStringLiteral("Not connected");
    case mtnt_Property:
      if (tag == tagName)
        return HWInfoCaption(THWInfo(n->Value), Helper->SystemType, Helper->SystemMode, n->ParentNodeType == mtnt_SlaveLbl);
      return Cell(*n).Text;
  }
  return QString();
}

void THWMonMediator::SetDataCellDrawAttributes(VelmGrid::TVedavoGrid*, int tag, VelmGrid::TRowData row,
                                               VelmGrid::TVedavoGridCellDrawState, VelmGrid::TFont& font,
                                               VelmGrid::TBrush&, VelmGrid::TCellDrawAttributes&) {
  // A slave that is not connected: its name in bold red.
  const THWNodeIdxRec* n = RecOf(row);
  if (tag != tagName || !n || n->NodeType != mtnt_SlaveLbl || n->IsConnected) return;
  font.Font.setBold(true);
  font.Color = 0xFFFF0000;
}

void THWMonMediator::CustomDrawDataCell(VelmGrid::TVedavoGrid* grid, int tag, VelmGrid::TRowData row,
                                        VelmGrid::TVedavoGridCellDrawState, QRect& rect) {
  if (tag != tagStatus) return;
  QPainter* canvas = grid ? grid->Canvas() : nullptr;
  const unsigned rgb = StatusColor(row);
  if (!canvas || rgb == kHWNoColor) return;
  // A square centred in the cell, framed with its colour shaded by 15.
  const QColor c(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
  const QRect square(rect.center().x() - kHWSquareSize / 2, rect.center().y() - kHWSquareSize / 2, kHWSquareSize,
                     kHWSquareSize);
  canvas->save();
  canvas->fillRect(square, c);
  canvas->setPen(ShadeColor(c, 15));
  canvas->drawRect(square.adjusted(0, 0, -1, -1));
  canvas->restore();
}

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
  pvgHwMonitor = new VelmGrid::TVedavoGrid(this);
  pvgHwMonitor->setObjectName(QStringLiteral("pvgHwMonitor"));
  pvgHwMonitor->SetSelectionType(VelmGrid::TSelectionType::stOneRow);
  pvgHwMonitor->SetColumnsCount(3);
  const char* const captions[] = {"Status", "", "Data"};
  const int widths[] = {60, 230, 140};  // within the window's first width: no horizontal scroll bar
  for (int i = 0; i < 3; ++i) {
    VelmGrid::TVedavoGridColumn* c = pvgHwMonitor->Columns()->AllItems(i);
    c->SetTag(i);
    c->SetHeaderCaption(QLatin1String(captions[i]));
    c->SetWidth(widths[i]);
  }
  pvgHwMonitor->Columns()->AllItems(THWMonMediator::tagName)->SetShowTree(true);
  hw_med = std::make_unique<THWMonMediator>(
      pvgHwMonitor, &FShownRec, THWMonitorHelper::CreateHelperForSystem(systemType, systemMode, Globals().optDebugMode));
  pvgHwMonitor->SetMediator(hw_med.get());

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
  // Every column and a dozen rows in view until a placement is stored.
  const QMargins m = main->contentsMargins();
  int columns = 0;
  for (int i = 0; i < 3; ++i) columns += pvgHwMonitor->Columns()->AllItems(i)->Width();
  resize(std::max(columns + 2 * pvgHwMonitor->frameWidth() + pvgHwMonitor->verticalScrollBar()->sizeHint().width(), 80 + 260) + m.left() + m.right() + 4,
         13 * pvgHwMonitor->DefaultRowHeight() + LedPanel->height() + btClose->sizeHint().height() + m.top() + m.bottom() + 2 * main->spacing());
  ReadFormPlacement(this, false);
}

TfrmClustHardwareMonitor::~TfrmClustHardwareMonitor() {
  KeepFormPlacement(this);
  pvgHwMonitor->SetMediator(nullptr);
  pvgLedMonitor->SetMediator(nullptr);
  IPC_LogServer::HardwareMonitorsArrayRecord_Free(&ClustMonRec);
  TLED_LEDs_Status_Free(&status_led);
}

void TfrmClustHardwareMonitor::GetHardwareMonitorStatus() {
  // A tick or reconnection posted before a logout and served after it has no system to ask.
  if (bInProgress || !Globals().VelmConnected) return;
  bInProgress = true;
  // The last good record stays until a new one has arrived.
  IPC_LogServer::HardwareMonitorsArrayRecord fresh{};
  try {
    SL_GetHwMonitorsForClusterNodes(&fresh);
    // The units whose hardware the system reports are the ones it reaches.
    if (KDB_VelmSlaves::TVelmMaster* master = HWMaster()) {
      QList<int> live;
      for (std::uint32_t i = 0; i < fresh.slaveRecords.len; ++i) live.append(int(fresh.slaveRecords.val[i].nodeOrSlaveId));
      master->UpdateStatuses(live);
    }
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

void TfrmClustHardwareMonitor::RebuildTree() {
  // The grid matches the rows by their data, which stay in place while the tree keeps its shape.
  ShownHardwareRecords(ClustMonRec, HWMaster(), FShownSlaves, FShownRec);
  hw_med->Rebuild([](int slaveId) { return HWSlaveAlive(slaveId); });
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
  hw_med->FBlink = FBlink;
  pvgHwMonitor->viewport()->update();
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
