// The report prompt for every process id waiting in the request queue: "Yes" archives the
// agent's listed files and uploads them while the bar runs to 100, "No" closes the prompt.
#pragma once

#include "NotificationWindow.h"
#include "agent/AgentRecord.h"

#include <QPointer>

#include <functional>

class QHBoxLayout;
class QProgressBar;
class QPushButton;

namespace crashrep {

class QtCompressThread;
class QtTransferThread;

class QtCrashNtfWindow : public VelmIE::VelmIENotificationWindow {
  Q_OBJECT
public:
  QtCrashNtfWindow(VelmIE::VelmIENotificationInfoBase* info, const AgentRecord& record);
  ~QtCrashNtfWindow() override;

  QPushButton* yesButton() const { return m_yes; }
  QPushButton* noButton() const { return m_no; }
  QProgressBar* progressBar() const { return m_progress; }
  const AgentRecord& record() const { return m_record; }
  // The archive's name for a report started at `when`.
  static QString archiveName(const QString& prefix, const QDateTime& when);
  QString archivePath() const { return m_archivePath; }

signals:
  void promptClosed();

protected:
  void closeEvent(QCloseEvent* event) override;

private slots:
  void sendReport();
  void updateProgress(int value);

private:
  void setUp();

  QProgressBar* m_progress = nullptr;
  QHBoxLayout* m_buttons = nullptr;
  QPushButton* m_yes = nullptr;
  QPushButton* m_no = nullptr;
  QtCompressThread* m_writer = nullptr;
  QtTransferThread* m_uploader = nullptr;
  AgentRecord m_record;
  QString m_archivePath;
};

// Shows a prompt for every queued process id, one after the other; returns when the queue is empty.
// A process id queued by a user request (the hot key) is reported with the combined record
// registered for it, which leaves the registry afterwards; the agents' own records stay.
void handleReportEvent(bool hang, SharedMemoryImpl& registry, SharedMemoryImpl& queue);
// The combined record of a user request, registered and queued by this reporter.
void noteUserRequest(const AgentRecord& combined);
// The oldest combined record noted for that process id and not yet reported.
bool takeUserRequest(std::int32_t pid, AgentRecord& combined);

// Tests answer prompts: each script runs once its prompt is shown (inside the prompt's loop).
class PromptScript {
public:
  using Script = std::function<void(QtCrashNtfWindow*)>;
  static void push(Script script);
  static void clear();
  static int pending();
  // "title: text" of every prompt shown since the last clear().
  static QStringList asked();
  // Runs the window until it closes, answering it with the next script when there is one.
  static void run(QtCrashNtfWindow* window);
};

}  // namespace crashrep
