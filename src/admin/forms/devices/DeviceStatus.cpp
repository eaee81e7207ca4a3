#include "forms/devices/DeviceStatus.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Globals.h"
#include "core/CentralLists.h"
#include "core/InternMessages.h"
#include "core/WindowRegistry.h"
#include "grid/VedavoGrid.h"
#include "grid/VedavoGridColumns.h"
#include "grid/VedavoGridMediator.h"
#include "qtvcl/DialogRunner.h"
#include "qtvcl/MessageBus.h"

using namespace VelmGrid;

class TDeviceStatusMediator : public TVedavoGridMediator {
public:
  explicit TDeviceStatusMediator(const TDeviceStatusModel& m) : M(m) {}
  const TDeviceStatusModel& M;
  int GetRootChildrenCount(TVedavoGrid*) override { return M.RowCount(); }
  void GetRootChild(TVedavoGrid*, int i, TVedavoGridRowInfo& info) override { info.Data = IntToRowData(i, -1); }
  QVariant GetCellValue(TVedavoGrid*, int col, TRowData row, TGetCellValuePurpose) override {
    const int i = RowDataToInt(row, -1);
    return i >= 0 && i < M.RowCount() ? QVariant(M.Text(i, col)) : QVariant(QString());
  }
};

namespace {
constexpr quint32 kLocationsChanged = 2255;
const bool kRegistered = (TWindowRegistry::Register(QStringLiteral("TfrmDeviceStatus"),
                                                    [](QWidget* owner) -> QWidget* {
                                                      auto* w = new TfrmDeviceStatus(owner);
                                                      w->LoadInitData();
                                                      return w;
                                                    }),
                          true);
}  // namespace

TfrmDeviceStatus::TfrmDeviceStatus(QWidget* parent)
    : QWidget(parent), FMediator(std::make_unique<TDeviceStatusMediator>(FModel)) {
  setObjectName(QStringLiteral("frmDeviceStatus"));
  setWindowTitle(QStringLiteral("Device Status"));
  FModel.DebugMode = Globals().optDebugMode;
  auto* layout = new QVBoxLayout(this);
  sgDispDevices = new TVedavoGrid(this);
  sgDispDevices->setObjectName(QStringLiteral("sgDispDevices"));
  for (int c = 0; c < kDevStatColCount; ++c) {
    TVedavoGridColumn* col = sgDispDevices->AddColumn();
    col->SetTag(c);
    col->SetHeaderCaption(DevStatColCaption(c));
    col->SetWidth(c == col_Contact || c == col_UserAgent ? 160 : 100);
  }
  sgDispDevices->SetMediator(FMediator.get());
  layout->addWidget(sgDispDevices, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(new QLabel(QStringLiteral("Current Filter :"), this));
  stFilter = new QLabel(QStringLiteral("No Filter"), this);
  stFilter->setObjectName(QStringLiteral("stFilter"));
  bottom->addWidget(stFilter, 1);
  btnClearFilter = new QPushButton(QStringLiteral("C&lear Filter"), this);
  btnClose = new QPushButton(QStringLiteral("&Close"), this);
  bottom->addWidget(btnClearFilter);
  bottom->addWidget(btnClose);
  layout->addLayout(bottom);
  connect(btnClearFilter, &QPushButton::clicked, this, [this] { SetFilter(TDeviceStatusFilter()); });
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
  qtvcl::MessageBus::RegisterWindow(this);
  (void)kRegistered;
}

TfrmDeviceStatus::~TfrmDeviceStatus() { sgDispDevices->SetMediator(nullptr); }

void TfrmDeviceStatus::LoadInitData() {
  FUpdateInProgress = true;
  try {
    FModel.Load(ReadDisplayDevices());
    FUpdateInProgress = false;
  } catch (const std::exception& e) {
    // Updates pause until the next successful load.
    qtvcl::DialogRunner::MessageBox(this, QMessageBox::Critical, QStringLiteral("Error"), QString::fromLocal8Bit(e.what()),
                                    QMessageBox::Ok);
  }
  sgDispDevices->UpdateRowCount();
  sgDispDevices->viewport()->update();
}

void TfrmDeviceStatus::UpdateGrid() {
  if (FUpdateInProgress) return;
  FUpdateInProgress = true;
  try {
    FModel.Merge(ReadDisplayDeviceChanges());
    FUpdateInProgress = false;
  } catch (const std::exception& e) {
    qtvcl::DialogRunner::MessageBox(this, QMessageBox::Critical, QStringLiteral("Error"), QString::fromLocal8Bit(e.what()),
                                    QMessageBox::Ok);
  }
  sgDispDevices->UpdateRowCount();
  sgDispDevices->viewport()->update();
}

void TfrmDeviceStatus::SetFilter(const TDeviceStatusFilter& filter) {
  FModel.Filter = filter;
  stFilter->setText(filter.FilterText());
  LoadInitData();
}

bool TfrmDeviceStatus::LocateResident(std::int64_t residentId) {
  const int row = FModel.RowOfResident(residentId);
  if (row < 0) return false;
  sgDispDevices->SetDataRow(row);
  return true;
}

bool TfrmDeviceStatus::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    const qtvcl::BusMessage& m = static_cast<qtvcl::BusMessageEvent*>(e)->Message();
    switch (m.Msg) {
      case VELM_MONITOR_TIMER: UpdateGrid(); return true;
      case VELM_ADMIN_DISPATH_RECONNECT:
      case VELM_USER_LIST_UPDATED:
      case kLocationsChanged: LoadInitData(); return true;
      default: break;
    }
  }
  return QWidget::event(e);
}
