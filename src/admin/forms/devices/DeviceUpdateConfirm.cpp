/*
 * Asks whether a device update runs at once or at a chosen moment of the system's clock, and turns
 * the answer into a delay in seconds. The constructor builds the controls, requests the system
 * time and presets the pickers; bus messages then keep the shown time current through
 * RefreshTimes. OK passes through CheckAndAccept before the dialog closes, and GetSecondsToUpdate
 * gives the delay, measured from the clock at the time of that call.
 */
#include "forms/devices/DeviceUpdateConfirm.h"
#include "qtvcl/MessageBus.h"
#include "core/InternMessages.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>

#include "core/SystemController.h"

TdlgDeviceUpdateConfirm::TdlgDeviceUpdateConfirm(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("dlgDeviceUpdateConfirm"));
  setWindowTitle(QStringLiteral("Confirm Device Update"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Update Devices: "), this));
  auto* grid = new QGridLayout;
  rbImmediately = new QRadioButton(QStringLiteral("&Immediately"), this);
  rbImmediately->setObjectName(QStringLiteral("rbImmediately"));
  rbImmediately->setChecked(true);
  rbAt = new QRadioButton(QStringLiteral("&At"), this);
  rbAt->setObjectName(QStringLiteral("rbAt"));
  dtpDate = new QDateEdit(this);
  dtpDate->setObjectName(QStringLiteral("dtpDate"));
  dtpDate->setCalendarPopup(true);
  dtpTime = new QTimeEdit(this);
  dtpTime->setObjectName(QStringLiteral("dtpTime"));
  dtpTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  grid->addWidget(rbImmediately, 0, 0);
  grid->addWidget(rbAt, 1, 0);
  grid->addWidget(dtpDate, 1, 1);
  grid->addWidget(dtpTime, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("system time"), this), 1, 3);
  layout->addLayout(grid);
  lblSystemTime = new QLabel(this);
  lblSystemTime->setObjectName(QStringLiteral("lblSystemTime"));
  lblSystemTimeZone = new QLabel(this);
  lblSystemTimeZone->setObjectName(QStringLiteral("lblSystemTimeZone"));
  layout->addWidget(lblSystemTime);
  layout->addWidget(lblSystemTimeZone);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOK = new QPushButton(QStringLiteral("&OK"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  for (QPushButton* b : {btnOK, btnCancel, btnHelp}) buttons->addWidget(b);
  layout->addLayout(buttons);
  connect(btnOK, &QPushButton::clicked, this, [this] {
    if (CheckAndAccept()) accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The radio buttons share the dialog as parent and so exclude each other, which is why watching
  // rbAt alone is enough. The direct call below sets the first state, as no toggle has happened
  // yet.
  const auto enable = [this] {
    dtpDate->setEnabled(rbAt->isChecked());
    dtpTime->setEnabled(rbAt->isChecked());
  };
  connect(rbAt, &QRadioButton::toggled, this, enable);
  enable();
  // Needs both labels to exist. The forced request comes before the unforced read that presets the
  // pickers.
  RefreshTimes(true);
  // Both pickers start five seconds after the system's local time.
  const QDateTime start = Velm_GetLocalTime(false).addSecs(5);
  if (start.isValid()) {
    dtpDate->setDate(start.date());
    dtpTime->setTime(start.time());
  }
}

// An invalid system time leaves the date part of the label empty. The time zone text is renewed on
// forced requests only.
void TdlgDeviceUpdateConfirm::RefreshTimes(bool forceRequest) {
  const QDateTime now = Velm_GetLocalTime(forceRequest);
  lblSystemTime->setText(QStringLiteral("Current System date/time: %1")
                             .arg(now.isValid() ? now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString()));
  if (forceRequest) lblSystemTimeZone->setText(QStringLiteral("Current System Timezone: %1").arg(Velm_GetTimeZone(-1)));
}

bool TdlgDeviceUpdateConfirm::event(QEvent* e) {
  if (e->type() == qtvcl::BusMessageEvent::EventType()) {
    switch (static_cast<qtvcl::BusMessageEvent*>(e)->Message().Msg) {
      case VELM_MONITOR_TIMER: RefreshTimes(false); return true;
      case VELM_SYSTEM_TIME_CHANGE:
      case VELM_LOCATIONS_CHANGED: RefreshTimes(true); return true;
      default: break;
    }
  }
  return TVelmDialog::event(e);
}

// The UTC label keeps this computer's own time zone and daylight saving out of the comparison with
// the system's time.
QDateTime TdlgDeviceUpdateConfirm::GetResultDate() const {
  return QDateTime(dtpDate->date(), dtpTime->time(), Qt::UTC);  // wall-clock of the system, held as UTC
}

// Measured when called, so the value shrinks while the dialog is open: 10:05:30 chosen at 10:00:00
// gives 330. A moment passed since OK gives 0, as does an unknown system time.
int TdlgDeviceUpdateConfirm::GetSecondsToUpdate() const {
  if (!rbAt->isChecked()) return 0;
  const QDateTime now = Velm_GetLocalTime(false);
  if (!now.isValid()) return 0;
  return int(std::max<qint64>(0, now.secsTo(GetResultDate())));
}

bool TdlgDeviceUpdateConfirm::CheckAndAccept() {
  if (rbAt->isChecked()) {
    const QDateTime now = Velm_GetLocalTime(false);
    // A moment equal to the system time is still accepted, and with an unknown system time the
    // check is skipped.
    if (now.isValid() && GetResultDate() < now) {
      ShowErrorDlg(QStringLiteral("The date you selected is from the past"));
      return false;
    }
  }
  return true;
}
