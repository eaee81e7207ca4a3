// "Confirm Device Update": whether the system pushes the new configuration to the devices at
// once or at a chosen date and time of the system's clock.
#pragma once

#include <QDateTime>

#include "core/MessageDlg.h"

class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimeEdit;

class TdlgDeviceUpdateConfirm : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgDeviceUpdateConfirm(QWidget* parent = nullptr);
  // 0 for "&Immediately", else the whole seconds from the system's local time to the choice.
  int GetSecondsToUpdate() const;
  QDateTime GetResultDate() const;
  // Refuses a moment in the past (the dialog stays); true when OK may close it.
  bool CheckAndAccept();
  void RefreshTimes(bool forceRequest);

  QRadioButton* rbImmediately;
  QRadioButton* rbAt;
  QDateEdit* dtpDate;
  QTimeEdit* dtpTime;
  QLabel* lblSystemTime;
  QLabel* lblSystemTimeZone;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

protected:
  // The monitor tick refreshes the time from the cached clock; a change of the system's time or
  // locations reads both texts anew.
  bool event(QEvent* e) override;
};
