// Checks every 7000 ms, while "HangDetect" is 1, whether threads of a registered agent are stuck
// in a deadlock: a thread whose wait chain (thread -> mutex it waits on -> the mutex's owner -> ...)
// closes a cycle, or ends at a mutex whose owner thread no longer exists (abandoned). A thread
// found so at two checks in a row is reported: its chain goes into a hang log in the agent's first
// listed folder, a dump with the suffix "hg" beside it, the agent's process id into the request
// queue, and the hang event is set. An agent's heartbeat slot, when it has one, is pinged at each
// check only to tell the agent which reporter may read its threads (agent/Heartbeat.h); a missed
// ping decides nothing.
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
#include <vector>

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

// One node of a thread's wait chain: a thread, or the object that the thread before it waits on.
struct WaitChainNode {
  // Object types and statuses as the hang log names them (objectTypeName, objectStatusName).
  enum Type { Mutex = 3, Thread = 8 };
  enum Status { Running = 2, Blocked = 3, Owned = 6, Abandoned = 8 };
  int type = Thread;
  int status = Running;
  int threadId = 0;  // thread nodes
  QString name;      // other nodes: the object's address
};

struct WaitChain {
  static constexpr int kMaxNodes = 16;
  std::vector<WaitChainNode> nodes;
  bool cycle = false;  // the chain comes back to one of its threads
  // A cycle, or an object node that is abandoned.
  bool deadlocked() const;
};

// One thread found deadlocked at the last check.
struct HungThreadEntry {
  WaitChain chain;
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
  static QString objectTypeName(int type);
  static QString objectStatusName(int status);
  // The chain's log lines: a thread node and the object it waits on share one line.
  static QString formatChain(const WaitChain& chain);
  // The wait chain of every thread of the process. A thread blocked on a locked mutex waits for
  // the thread that the mutex names as its owner.
  static std::map<int, WaitChain> waitChains(int pid);
  // The threads of the process whose chains are deadlocked.
  static std::set<int> deadlockedThreads(int pid);

public slots:
  void deadlockCheck();

private:
  // Books every thread of the agent (threads not deadlocked leave the list); true when one of
  // them is to be reported now.
  bool bookThreads(int pid, const std::map<int, WaitChain>& chains, const QString& folder, const QString& logName);
  bool checkThread(int threadId, int pid, const WaitChain& chain, const QString& folder, const QString& logName);
  void dumpHungAgent(const QString& folder, int pid, const QString& logName);

  SharedMemoryImpl* m_registry;
  SharedMemoryImpl* m_queue;
  std::unique_ptr<CheckTimer> m_timer;
  std::list<HungThreadEntry> m_watched;
  std::map<int, std::unique_ptr<HeartbeatSlot>> m_slots;  // by agent pid; null: the agent has none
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
