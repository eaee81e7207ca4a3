// "Holidays": the holiday list frame of the auto-attendant area with Apply, Close/Cancel and the
// administrator's rights.
#pragma once

#include <QWidget>

class QPushButton;
class TFrameHolidaysList;

class TfrmHolidays : public QWidget {
  Q_OBJECT
public:
  explicit TfrmHolidays(QWidget* parent = nullptr);
  ~TfrmHolidays() override;

  TFrameHolidaysList* FrameHolidays = nullptr;
  QPushButton* btnApply = nullptr;
  QPushButton* btnCloseCancel = nullptr;
  QPushButton* btnHelp = nullptr;

  void ApplyClick();
  void CloseCancelClick();
  void ApplyPermissions();

protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  bool MayModify() const;
  void UpdateButtons();
  QString FCaption;
};
