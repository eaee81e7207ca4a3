// "Syslog": the system's log events of the chosen interval, coloured by severity, with new events
// as they come; copy, export, the alarm LED and the "Edit Syslog Filter" dialog.
#pragma once

#include "SyslogView.h"
#include "forms/monitors/SyslogConnection.h"
#include "core/MessageDlg.h"

#include <QWidget>

class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableView;
class QTimeEdit;

class TdlgSyslogFilter : public TVelmDialog {
  Q_OBJECT
public:
  explicit TdlgSyslogFilter(QWidget* parent = nullptr);
  void SetFilter(const TSyslogInterval& interval);
  void GetFilter(TSyslogInterval& interval) const;
  // The hint of the time frame ("" when valid).
  QString Hint() const { return FHint; }
  bool Modified() const { return FModified; }

  QRadioButton* rbLastDays = nullptr;
  QLineEdit* edDays = nullptr;
  QRadioButton* rbTimeFrame = nullptr;
  QDateEdit* dtFromDate = nullptr;
  QTimeEdit* dtFromTime = nullptr;
  QDateEdit* dtToDate = nullptr;
  QTimeEdit* dtToTime = nullptr;
  QRadioButton* rbAll = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnHelp = nullptr;

private:
  void Evaluate();
  void Changed();
  TSyslogInterval FPrevious;
  QString FHint;
  bool FModified = false;
  bool FShowing = false;
};

class TfrmSyslog : public QWidget, public ISysLogObserver {
  Q_OBJECT
public:
  explicit TfrmSyslog(QWidget* parent = nullptr);
  ~TfrmSyslog() override;

  QLabel* lbInterval = nullptr;
  QPushButton* btnChangeFilter = nullptr;
  QTableView* sgSyslog = nullptr;
  QLabel* lbNewEvents = nullptr;
  QPushButton* btnClose = nullptr;
  QPushButton* btnCopy = nullptr;
  QPushButton* btnExport = nullptr;
  QPushButton* btnClearLED = nullptr;
  QPushButton* btnHelp = nullptr;
  QWidget* pnlLoading = nullptr;
  QProgressBar* pbLoading = nullptr;
  TSyslogViewModel* Model() const { return FModel; }
  int NewEventCount() const { return FNewEventCount; }

  void GetAndDisplayFilteredEvents();
  void CopyClick();
  bool ExportTo(const QString& path);
  void ClearLEDClick();
  // Runs the filter dialog on the connection's interval; true when a new interval was asked for.
  bool EditFilter();
  QString IntervalText() const;
  qint64 Shift() const { return FShift; }

  void OnStartInitLoad() override;
  void OnFinishInitLoad() override;
  void OnProgressInitLoad(std::uint32_t position) override;
  void OnBeforeMessagesReceived() override;
  void OnAfterMessagesReceived(const TMessagesReceivedEventArgs& args) override;

protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  void ComputeShift();
  void ApplySettings();
  void SelectRow(int row);

  TSyslogViewModel* FModel = nullptr;
  qint64 FShift = 0;
  int FNewEventCount = 0;
  int OldEventID = -1;
  int RowsBetweenTopAndSelected = 0;
};
