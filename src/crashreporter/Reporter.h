// The reporter's main sequence: creates the events and blocks, sets the start event, waits for
// the crash, hang and life-cycle events beside the toolkit's own events, drains the request
// queue with a prompt per process id, and on the life-cycle event restarts the first agent that
// asked for it and ends.
#pragma once

#include "agent/AgentRecord.h"
#include "agent/CrashNames.h"
#include "agent/NamedEvent.h"
#include "agent/SharedMemoryImpl.h"

#include <QObject>

#include <memory>

class QEventLoop;
class QSocketNotifier;

namespace crashrep {

class QtHangChecker;
class QtKeyChecker;
class CheckTimer;

class Reporter : public QObject {
  Q_OBJECT
public:
  static constexpr int kStartWaitMs = 7000;

  // hangTimer: the hang checker's timer (null: a QTimer).
  explicit Reporter(std::unique_ptr<CheckTimer> hangTimer = nullptr);
  ~Reporter() override;

  // Steps up to the wait: false when the crash or life-cycle event is missing.
  bool start();
  // Waits and dispatches until the life-cycle event, then restarts and ends. Returns 0.
  int exec();

  SharedMemoryImpl& queue() { return m_queue; }
  SharedMemoryImpl& registry() { return m_registry; }
  QtHangChecker* hangChecker() const { return m_hangChecker.get(); }
  QtKeyChecker* keyChecker() const { return m_keyChecker.get(); }
  // Pid of the agent started on leaving (0 when none).
  int restartedPid() const { return m_restartedPid; }

protected:
  // A quit request of the toolkit ends no loop: only the life-cycle event ends the reporter.
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void serviceEvents();
  void setNotifiersEnabled(bool on);

  SharedMemoryImpl m_queue{kDataMemoryKey};
  SharedMemoryImpl m_registry{kAgentsMemoryKey};
  NamedEvent m_crash, m_hang, m_lifeCycle, m_started;
  std::unique_ptr<QSocketNotifier> m_crashNotifier, m_hangNotifier, m_lifeNotifier;
  std::unique_ptr<CheckTimer> m_hangTimer;
  std::unique_ptr<QtHangChecker> m_hangChecker;
  std::unique_ptr<QtKeyChecker> m_keyChecker;
  QEventLoop* m_loop = nullptr;
  bool m_leave = false;
  bool m_busy = false;
  bool m_published = false;
  int m_restartedPid = 0;
};

// First registered agent whose restart path names an existing entry; empty record when none.
AgentRecord findRestartableAgent(SharedMemoryImpl& registry);
// Starts the agent's program, rewrites its record with the new process id and waits for the
// start event. Returns the new pid (0 when the start failed).
int restartAgent(const AgentRecord& record, SharedMemoryImpl& registry, NamedEvent& started);

// The program's entry: the reporter, or with "--dump <pid> <folder> <suffix>" the dump of the
// calling agent (its parent) into its folder.
int reporterMain(int argc, char** argv);

}  // namespace crashrep
