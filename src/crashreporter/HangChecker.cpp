/*
 * Finds deadlocked threads of registered agents from /proc and the memory of the mutexes they
 * sleep on, and reports those that stay stuck. The timer runs deadlockCheck(), which walks the
 * registry, gets one chain per thread from waitChains() and passes them to bookThreads() and
 * checkThread(). Between checks, m_watched holds the detection counts and m_slots the open
 * heartbeat slots. The timer is single-shot, so each path through a check has to start it again.
 */
#include "HangChecker.h"

#include "MiniDump.h"
#include "Settings.h"
#include "agent/AgentRecord.h"
#include "agent/CrashNames.h"
#include "agent/NamedEvent.h"
#include "platform/Platform.h"
#include "qtvcl/Clock.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <map>
#include <vector>

namespace crashrep {

QtCheckTimer::QtCheckTimer() {
  m_timer.setSingleShot(true);
  // The callback is looked up when the timer fires, so it can be set or cleared after this
  // connection is made.
  CR_CONNECT(&m_timer, &QTimer::timeout, &m_timer, [this] {
    if (timeout) timeout();
  });
}

void ManualCheckTimer::start(int ms) {
  m_active = true;
  m_due = qtvcl::Clock::Current().MonotonicMSecs() + ms;
}

bool ManualCheckTimer::poll() {
  if (!m_active || qtvcl::Clock::Current().MonotonicMSecs() < m_due) return false;
  // Cleared before the callback runs, because the callback may call start() again and that new
  // schedule must survive.
  m_active = false;
  if (timeout) timeout();
  return true;
}

bool HangLog::open(const QString& folder, const QString& name) {
  close();
  const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
  // O_APPEND lets later opens of the same name add to one log, as happens when several threads are
  // logged in one check. O_NOFOLLOW makes the open fail when the name itself is a symbolic link.
  m_fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  return m_fd >= 0;
}

void HangLog::write(const QString& text) {
  if (m_fd < 0) return;
  const QByteArray b = text.toUtf8();
  (void)!::write(m_fd, b.constData(), std::size_t(b.size()));
}

void HangLog::close() {
  if (m_fd >= 0) ::close(m_fd);
  m_fd = -1;
}

QtHangChecker::QtHangChecker(SharedMemoryImpl* registry, SharedMemoryImpl* queue, std::unique_ptr<CheckTimer> timer)
    : m_registry(registry), m_queue(queue), m_timer(timer ? std::move(timer) : std::make_unique<QtCheckTimer>()) {
  m_timer->timeout = [this] { deadlockCheck(); };
  m_timer->start(kInterval);
}

QtHangChecker::~QtHangChecker() {
  // The callback captures this, so it is dropped before the members go away.
  m_timer->timeout = nullptr;
  m_timer->stop();
}

namespace {
QString readProc(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Status of a thread that waits on no mutex, from its state letter.
int threadStatus(int pid, int tid) {
  const QString stat = readProc(QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(tid));
  // The program name stands in parentheses and may itself hold spaces or ")", so the last ")"
  // counts: in "12 (a) b) S 1" the state letter S is two characters after it.
  const int close = stat.lastIndexOf(QLatin1Char(')'));
  const QChar state = close >= 0 && close + 2 < stat.size() ? stat.at(close + 2) : QChar();
  // Any letter but R, and also a stat file that could not be read, gives Blocked.
  return state == QLatin1Char('R') ? WaitChainNode::Running : WaitChainNode::Blocked;
}

// The first five 32-bit words of a mutex in another process: the lock word, the recursion count,
// the owner's thread id, the number of users and the kind.
bool readMutexWords(int pid, quint64 address, std::int32_t (&words)[5]) {
  iovec local{words, sizeof words};
  iovec remote{reinterpret_cast<void*>(address), sizeof words};
  return ::process_vm_readv(pid, &local, 1, &remote, 1, 0) == ssize_t(sizeof words);
}

// Kind bits a mutex can carry: type, robust, priority inheritance/protection, shared, elision.
constexpr std::int32_t kMutexKindBits = 0x3 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200;

struct MutexWait {
  quint64 address = 0;
  int owner = 0;
  bool abandoned = false;
  bool foreign = false;  // the owner is a live thread of another process
};

// Works for thread ids too: /proc/<tid> can be opened by name although a listing of /proc shows
// processes only.
bool threadExists(int tid) { return ::access(QByteArray("/proc/" + QByteArray::number(tid)).constData(), F_OK) == 0; }

// The mutex a thread is blocked on, read from the system call it sleeps in; false when it waits
// on none.
bool mutexWaitOf(int pid, int tid, const std::set<int>& tids, MutexWait& wait) {
  // "<number> <arg0> <arg1> ..." while the thread is in a system call.
  const QStringList f =
      readProc(QStringLiteral("/proc/%1/task/%2/syscall").arg(pid).arg(tid)).split(QLatin1Char(' '));
  // A running thread's file holds the single word "running", so the field count rejects it before
  // the call number is looked at.
  if (f.size() < 4 || f[0].toLong() != SYS_futex) return false;
  bool ok = false;
  // Base 0 accepts the 0x prefix. The address slept on is also the mutex's address, since the lock
  // word is its first member.
  wait.address = f[1].toULongLong(&ok, 0);
  if (!ok) return false;
  // The mask strips the private and clock flags, so that process-private and shared waits compare
  // alike.
  const int op = int(f[2].toLongLong(nullptr, 0)) & FUTEX_CMD_MASK;
  std::int32_t words[5] = {};
  if (!readMutexWords(pid, wait.address, words)) return false;
  if (op == FUTEX_WAIT || op == FUTEX_WAIT_BITSET) {
    // A contended lock: the lock word is 2, the waiter sleeps on 2, and the lock is in use.
    if (f[3].toLongLong(nullptr, 0) != 2 || words[0] != 2 || words[3] <= 0 || (words[4] & ~kMutexKindBits))
      return false;
    wait.owner = words[2];
  } else if (op == FUTEX_LOCK_PI) {
    // With priority inheritance the lock word itself holds the owner's id below its flag bits:
    // 0x800004D2 is owner 1234 with the waiters flag set.
    wait.owner = words[0] & FUTEX_TID_MASK;
    wait.abandoned = (words[0] & FUTEX_OWNER_DIED) != 0;
  } else {
    return false;
  }
  // Without an owner there is no next link to follow, so the thread is treated as waiting on no
  // mutex.
  if (wait.owner <= 0) return false;
  // An owner outside the process either ended while it held the mutex or belongs to another one.
  if (!tids.count(wait.owner)) (threadExists(wait.owner) ? wait.foreign : wait.abandoned) = true;
  return true;
}
}  // namespace

bool WaitChain::deadlocked() const {
  if (cycle) return true;
  return std::any_of(nodes.begin(), nodes.end(), [](const WaitChainNode& n) {
    return n.type != WaitChainNode::Thread && n.status == WaitChainNode::Abandoned;
  });
}

QString QtHangChecker::objectTypeName(int type) {
  static const char* const names[] = {"CriticalSection", "SendMessage", "Mutex", "Alpc", "COM",
                                      "ThreadWait", "ProcessWait", "Thread", "COMActivation", "Unknown"};
  // The numbers start at 1 and the table at 0: type 3 gives names[2], "Mutex".
  return QString::fromLatin1(type >= 1 && type <= 10 ? names[type - 1] : "Undefined");
}

QString QtHangChecker::objectStatusName(int status) {
  static const char* const names[] = {"AccessDenied", "Running", "Blocked", "PidOnly", "PidOnlyRpcss", "Owned",
                                      "NotOwned", "Abandoned", "Unknown", "Error", "Max"};
  return QString::fromLatin1(status >= 1 && status <= 11 ? names[status - 1] : "Undefined");
}

QString QtHangChecker::formatChain(const WaitChain& chain) {
  QString out;
  for (const WaitChainNode& n : chain.nodes) {
    if (n.type == WaitChainNode::Thread) {
      // Two nodes make a line such as "[12 -> Blocked] Mutex (Owned) 0x7f10". Only object nodes
      // end the line, so a chain that ends at a thread has no line break after it.
      out += QStringLiteral("[%1 -> %2] ").arg(n.threadId).arg(objectStatusName(n.status));
    } else {
      out += QStringLiteral("%1 (%2) ").arg(objectTypeName(n.type), objectStatusName(n.status));
      out += n.name;
      out += QLatin1Char('\n');
    }
  }
  return out;
}

std::map<int, WaitChain> QtHangChecker::waitChains(int pid) {
  const QDir task(QStringLiteral("/proc/%1/task").arg(pid));
  std::set<int> tids;
  for (const QString& t : task.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) tids.insert(t.toInt());
  // The waits are collected once and shared by all chains, but the threads run on meanwhile. A
  // single pass can therefore join waits that never existed at the same moment.
  std::map<int, MutexWait> waits;
  for (int tid : tids) {
    MutexWait w;
    if (mutexWaitOf(pid, tid, tids, w)) waits[tid] = w;
  }
  std::map<int, WaitChain> chains;
  for (int tid : tids) {
    WaitChain& c = chains[tid];
    // Example: 12 waits for 15 and 15 for 12. From 12 the walk adds 12, a mutex, 15 and a mutex,
    // then meets 12 again and sets cycle. A thread 20 that waits for 12 reaches the same ring, so
    // it counts as deadlocked too. With 16 nodes, a ring of up to eight threads is recognised.
    std::set<int> visited;
    // Thread, the mutex it waits on, its owner, ... until a thread that waits on none, an
    // abandoned mutex, an owner in another process or an owner already in the chain.
    for (int t = tid; int(c.nodes.size()) < WaitChain::kMaxNodes;) {
      const auto w = waits.find(t);
      if (w == waits.end()) {
        c.nodes.push_back({WaitChainNode::Thread, threadStatus(pid, t), t, {}});
        break;
      }
      c.nodes.push_back({WaitChainNode::Thread, WaitChainNode::Blocked, t, {}});
      visited.insert(t);
      if (int(c.nodes.size()) == WaitChain::kMaxNodes) break;
      const MutexWait& m = w->second;
      c.nodes.push_back({WaitChainNode::Mutex, m.abandoned ? WaitChainNode::Abandoned : WaitChainNode::Owned, 0,
                         QStringLiteral("0x%1").arg(m.address, 0, 16)});
      if (m.abandoned) break;
      // The waits of another process were not collected, so its thread is added as the last node
      // and the chain counts as not deadlocked.
      if (m.foreign) {
        if (int(c.nodes.size()) < WaitChain::kMaxNodes)
          c.nodes.push_back({WaitChainNode::Thread, threadStatus(m.owner, m.owner), m.owner, {}});
        break;
      }
      if (visited.count(m.owner)) {
        c.cycle = true;
        break;
      }
      t = m.owner;
    }
  }
  return chains;
}

std::set<int> QtHangChecker::deadlockedThreads(int pid) {
  std::set<int> out;
  for (const auto& [tid, chain] : waitChains(pid))
    if (chain.deadlocked()) out.insert(tid);
  return out;
}

void QtHangChecker::deadlockCheck() {
  if (readHangDetect() != 1) {
    m_timer->start(kInterval);
    return;
  }
  m_timer->stop();
  bool reported = false;
  // Takes over the slots of the agents met in this check, and its keys also tell which process ids
  // are done.
  std::map<int, std::unique_ptr<HeartbeatSlot>> seen;
  const int count = m_registry->recordCount();
  for (int i = 0; i < count; ++i) {
    const AgentRecord r = parseAgentRecord(m_registry->recordAt(i));
    // kill() with pid 0 would address the reporter's own process group. A process listed twice
    // must be handled once, or its threads would gain two detections in one check and reach the
    // threshold at once.
    if (r.pid == 0 || seen.count(r.pid)) continue;
    // Signal 0 only probes. Other errors, such as a missing permission, still mean that the
    // process exists.
    if (::kill(r.pid, 0) != 0 && errno == ESRCH) continue;
    std::unique_ptr<HeartbeatSlot> slot;
    // An open slot is carried over from the last check; a null one is tried again here.
    if (auto it = m_slots.find(r.pid); it != m_slots.end()) slot = std::move(it->second);
    if (!slot) {
      slot = std::make_unique<HeartbeatSlot>();
      if (!slot->open(r.pid)) slot.reset();
    }
    // Tells an agent with a heartbeat which reporter may read its threads and memory.
    if (slot) slot->sendPing(std::int32_t(::getpid()));
    const QString folder = QString::fromUtf8(firstListedFolder(r).c_str());
    const QString logName =
        qtvcl::Clock::Current().Now().toString(QStringLiteral("yyyy_MM_dd-hh_mm_ss_zzz")) + QStringLiteral("_hang.txt");
    // One dump and one queue entry per agent, however many of its threads are due.
    if (bookThreads(r.pid, waitChains(r.pid), folder, logName)) {
      reported = true;
      dumpHungAgent(folder, r.pid, logName);
      BlockLock l(*m_queue);
      if (l) m_queue->appendRecord(makePidPayload(r.pid));
    }
    // Stored even when null: the key marks the agent as present and keeps its entries in
    // m_watched.
    seen[r.pid] = std::move(slot);
  }
  // Must come before the clean-up below, which takes m_slots as the list of present agents.
  m_slots = std::move(seen);
  // Agents gone from the registry take their entries with them.
  m_watched.remove_if([&](const HungThreadEntry& e) { return !m_slots.count(e.pid); });
  // Set once, after the process ids are queued, so that whoever wakes on the event finds them
  // there.
  if (reported) {
    NamedEvent hang;
    if (hang.open(kHangEventName))
      hang.set();
    else
      velm::platform::debug_output("Can not open Configuration::EventDataName");
  }
  m_timer->start(kInterval);
}

// Clearing comes before counting, so one check that finds a thread free resets its count and the
// detections must be consecutive.
bool QtHangChecker::bookThreads(int pid, const std::map<int, WaitChain>& chains, const QString& folder,
                                const QString& logName) {
  // Threads that have ended leave the list with those found free.
  m_watched.remove_if([&](const HungThreadEntry& e) {
    if (e.pid != pid) return false;
    const auto c = chains.find(e.threadId);
    return c == chains.end() || !c->second.deadlocked();
  });
  bool report = false;
  for (const auto& [tid, chain] : chains)
    if (chain.deadlocked() && checkThread(tid, pid, chain, folder, logName)) report = true;
  return report;
}

// The first detection books the thread with 1; the second makes 2, reports and removes it. If it
// stays stuck, the third books it anew, so it is reported at every second check.
bool QtHangChecker::checkThread(int threadId, int pid, const WaitChain& chain, const QString& folder,
                                const QString& logName) {
  auto it = std::find_if(m_watched.begin(), m_watched.end(),
                         [&](const HungThreadEntry& e) { return e.pid == pid && e.threadId == threadId; });
  bool report = false;
  int detections = 1;
  if (it == m_watched.end()) {
    m_watched.push_back({chain, 1, threadId, pid});
  } else {
    // Copied out because the entry may be erased below while the log still needs the number.
    detections = ++it->detections;
    if (detections >= kThreshold) {
      report = true;
      m_watched.erase(it);
    }
  }
  HangLog log;
  // Written at each detection, so a log with a count of 1 can exist without a report. A log that
  // cannot be opened does not change the result.
  if (log.open(folder, logName)) {
    log.write(QStringLiteral("%1 is in a deadlock\n").arg(threadId));
    log.write(formatChain(chain));
    log.write(QStringLiteral("\n\n"));
    log.write(QStringLiteral("Deadlock Count = %1\n").arg(detections));
  }
  return report;
}

void QtHangChecker::dumpHungAgent(const QString& folder, int pid, const QString& logName) {
  setDumpFolder(folder);
  // An empty path means that no dump was written; the note then joins the chains already in this
  // check's log.
  if (writeMiniDump(QStringLiteral("hg"), pid, QString()).isEmpty()) {
    HangLog log;
    if (log.open(folder, logName))
      log.write(QStringLiteral("Unable to retrieve handle for specified process, OpenProcess failed.\n"));
  }
}

}  // namespace crashrep
