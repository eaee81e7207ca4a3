// Checks every 7000 ms whether a registered agent still answers its heartbeat (agent/Heartbeat.h)
// and whether threads of it wait for each other's mutexes, while "HangDetect" is 1. An agent
// whose answering thread has missed the ping of the previous check, or whose threads are in such
// a cycle, counts as hung at this check; a thread hung at two checks in a row is reported: its threads
// go into a hang log in its first listed folder, a dump with the suffix "hg" beside it, its
// process id into the request queue, and the hang event is set.
#pragma once

#include "agent/Heartbeat.h"
#include "agent/SharedMemoryImpl.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>

namespace crashrep {

// When the next check runs: a QTimer, or in tests a schedule on an injected clock.
class CheckTimer {
public:
  virtual ~CheckTimer() = default;
  virtual void start(int ms) = 0;
  virtual void stop() = 0;
  virtual bool isActive() const = 0;
  std::function<void()> timeout;
};

class QtCheckTimer : public CheckTimer {
public:
  QtCheckTimer();
  void start(int ms) override { m_timer.start(ms); }
  void stop() override { m_timer.stop(); }
  bool isActive() const override { return m_timer.isActive(); }

private:
  QTimer m_timer;
};

// Fires when the installed qtvcl::ManualClock has been advanced past the due time (poll()).
class ManualCheckTimer : public CheckTimer {
public:
  void start(int ms) override;
  void stop() override { m_active = false; }
  bool isActive() const override { return m_active; }
  // Runs the check when due; returns whether it ran.
  bool poll();
  qint64 dueAt() const { return m_due; }

private:
  bool m_active = false;
  qint64 m_due = 0;
};

// One thread found hung at the last check.
struct HungThreadEntry {
  QString chain;
  int detections = 1;
  int threadId = 0;
  int pid = 0;
};

class QtHangChecker : public QObject {
  Q_OBJECT
public:
  static constexpr int kInterval = 7000;
  static constexpr int kThreshold = 2;

  QtHangChecker(SharedMemoryImpl* registry, SharedMemoryImpl* queue, std::unique_ptr<CheckTimer> timer = nullptr);
  ~QtHangChecker() override;

  CheckTimer& timer() { return *m_timer; }
  const std::list<HungThreadEntry>& watched() const { return m_watched; }
  // The thread lines of an agent's hang log (thread nodes and what each waits in).
  static QString describeThreads(int pid);
  // Threads of the process that wait in a cycle for mutexes the others of the cycle hold: a
  // thread blocked on a mutex word waits for the thread that the mutex names as its owner.
  static std::set<int> deadlockedThreads(int pid);

public slots:
  void deadlockCheck();

private:
  // Books the agent's hung threads of this check (others of the agent leave the list); true
  // when one of them is to be reported now.
  bool bookThreads(int pid, const std::set<int>& hung, const QString& folder, const QString& logName);
  bool checkThread(int threadId, int pid, const QString& folder, const QString& logName);
  void dumpHungAgent(const QString& folder, int pid, const QString& logName);

  SharedMemoryImpl* m_registry;
  SharedMemoryImpl* m_queue;
  std::unique_ptr<CheckTimer> m_timer;
  std::list<HungThreadEntry> m_watched;
  struct Slot {
    std::unique_ptr<HeartbeatSlot> slot;
    std::uint64_t lastPing = 0;
    bool pinged = false;
  };
  std::map<int, Slot> m_slots;
};

// Appends texts to a hang log: <folder>/<name>, created 0600 when missing.
class HangLog {
public:
  bool open(const QString& folder, const QString& name);
  void write(const QString& text);
  void close();
  ~HangLog() { close(); }

private:
  int m_fd = -1;
};

}  // namespace crashrep
