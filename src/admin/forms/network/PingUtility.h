// "Ping": the system sends ICMP echo requests to a host, one per period, a set number of times or
// until stopped; each request runs in a worker thread of its own, each reply is logged with its
// time, the statistics run along, and a text report can be saved.
#pragma once

#include <QDateTime>
#include <QPointer>
#include <QThread>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QTreeWidget;
namespace VelmGrid {
class TVelmSpinEdit;
}  // namespace VelmGrid

class TPingThread : public QThread {
  Q_OBJECT
public:
  TPingThread(const QString& address, int bytes, int time, int ttl, QObject* parent = nullptr);
  QDateTime DateTime() const { return FDateTime; }
  bool Success() const { return FSuccess; }
  QString ErrorTxt() const { return FErrorTxt; }
  int Bytes() const { return FBytes; }
  int Time() const { return FTime; }
  int TTL() const { return FTTL; }

protected:
  void run() override;

private:
  QString FAddress;
  int FBytes;
  int FTime;
  int FTTL;
  QDateTime FDateTime;
  QString FErrorTxt;
  bool FSuccess = false;
};

class TfrmPingUtility : public QWidget {
  Q_OBJECT
public:
  explicit TfrmPingUtility(QWidget* parent = nullptr);
  ~TfrmPingUtility() override;

  QLineEdit* edAddress = nullptr;
  VelmGrid::TVelmSpinEdit* edPingFrequency = nullptr;
  VelmGrid::TVelmSpinEdit* edPingAttempts = nullptr;
  QCheckBox* cbContinuousPing = nullptr;
  QCheckBox* cbByIP = nullptr;
  QTreeWidget* gLog = nullptr;
  QGroupBox* gbStatistics = nullptr;
  QLabel* lbStats_Sent = nullptr;
  QLabel* lbStats_Received = nullptr;
  QLabel* lbStats_Lost = nullptr;
  QLabel* lbStats_Minimum = nullptr;
  QLabel* lbStats_Maximum = nullptr;
  QLabel* lbStats_Average = nullptr;
  QLabel* lbDemoMode = nullptr;
  QLabel* lbIPAddress = nullptr;
  QPushButton* btStart = nullptr;
  QPushButton* btStop = nullptr;
  QPushButton* btExport = nullptr;
  QPushButton* btCancel = nullptr;
  QPushButton* btHelp = nullptr;
  QTimer* tmDemoPing = nullptr;

  bool Active() const { return FActive; }
  void SetActive(bool on);
  int AttemptsCount() const { return FAttemptsCount; }
  int Stats_Sent() const { return FStats_Sent; }
  int Stats_Received() const { return FStats_Received; }
  int Stats_Lost() const { return FStats_Sent - FStats_Received; }
  double Stats_LostPercent() const;
  int Stats_Minimum() const { return FStats_Minimum; }
  int Stats_Maximum() const { return FStats_Maximum; }
  int Stats_Average() const { return FStats_Average; }
  bool StatsVisible() const { return FStatsVisible; }
  bool Empty() const { return FAttemptsCount == 0; }
  QString AddressText() const;
  QString AddressTextCaption() const;
  bool AddressValid() const;
  QString PingFromVelm_Address() const;
  bool RequestInFlight() const { return FPingThread != nullptr; }

  // Takes one result; `stop` tells whether pinging ended with it.
  void Packet(const QDateTime& when, int bytes, int time, int ttl, bool lost, const QString& errorTxt, bool& stop);
  void tmDemoPingTimer();
  QString GetReport() const;
  void ExportToFile(const QString& fileName) const;
  void UpdatePingCommands();

protected:
  void closeEvent(QCloseEvent* e) override;

private:
  bool FindHost();
  void Clear();
  void SetAttemptsCount(int n);
  void SetStat(int& field, int value);
  void UpdateStatLabels();
  void PingThread_OnTerminate(TPingThread* thread);

  int FStats_Sent = 0;
  int FStats_Received = 0;
  int FStats_Minimum = 0;
  int FStats_Maximum = 0;
  int FStats_Average = 0;
  int FStats_Summ = 0;
  bool FStatsVisible = true;
  bool FActive = false;
  int FAttemptsCount = 0;
  bool FDemo = false;
  QString FIPAddress;
  QPointer<TPingThread> FPingThread;
};
