// Connection loss and restoration: the modal "Connection lost" window, its restoration attempts
// every two seconds on a worker thread, and the re-login once the library reports the link back.
#pragma once

#include "core/MessageDlg.h"

#include <QDateTime>
#include <QTimer>

#include <thread>

class QLabel;
class QPushButton;

void SetIgnoreLostConnection(bool value);
bool IgnoreLostConnection();
void DoConnectionLost();
void DoConnectionRestored();
void DisableAllForms();

// Notice posted by a restoration attempt to the window (lParam: versions compatible).
inline constexpr unsigned kRestoreNoticeMsg = 45113;

class TConnectionLostDlg : public TVelmDialog {
  Q_OBJECT
public:
  explicit TConnectionLostDlg(QWidget* parent = nullptr);
  ~TConnectionLostDlg() override;
  void StopRestoreAttempts();
  bool ConnectionRestored() const { return m_restored; }
  // The interval of the attempts (2000 ms; tests may shorten it).
  static void SetRetryInterval(int ms);

protected:
  void closeEvent(QCloseEvent* e) override;
  void reject() override;
  bool event(QEvent* e) override;

private:
  void OnRestoreTimer();
  void OnTimeTimer();
  void TryToRestoreConnection();

  QLabel* m_elapsed;
  QPushButton* m_exit;
  QTimer m_restoreTimer;
  QTimer m_timeTimer;
  QDateTime m_startTime;
  bool m_restored = false;
  std::thread m_attempt;
};

TConnectionLostDlg* ConnectionLostDlg();
