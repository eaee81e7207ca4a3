// "SIP Monitor": the system's SIP counters (failed registrations, responses sent and received by
// class) since they were last cleared, refreshed with the main window's tick.
#pragma once

#include <QDateTime>
#include <QWidget>

#include <array>

class QLabel;
class QPushButton;
class QTableWidget;

// "1 day  2 h 3 m 4 s": whole days, then the time of day without leading zeros.
QString SIPMonitorElapsedText(qint64 seconds);

class TfrmSIPMonitor : public QWidget {
  Q_OBJECT
public:
  explicit TfrmSIPMonitor(QWidget* parent = nullptr);
  ~TfrmSIPMonitor() override;

  QLabel* lbFailedRegValue = nullptr;
  QTableWidget* dgStatistics = nullptr;
  QLabel* lbLastCleared = nullptr;
  QLabel* lbElapsed = nullptr;
  QPushButton* btnClear = nullptr;
  QPushButton* btnClose = nullptr;
  QPushButton* btnHelp = nullptr;

  void Refresh();
  void ClearClick();
  void ApplyRights();
  QDateTime LastCleared() const { return FLastCleared; }

protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

private:
  double FTimeDifference = 0;  // days: the system's clock minus this computer's
  QDateTime FLastCleared;
};
