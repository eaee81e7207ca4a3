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
  m_active = false;
  if (timeout) timeout();
  return true;
}

bool HangLog::open(const QString& folder, const QString& name) {
  close();
  const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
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
  m_timer->timeout = nullptr;
  m_timer->stop();
}

namespace {
QString readProc(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Status name of a thread from its state letter.
QString threadStatus(const QString& stat) {
  const int close = stat.lastIndexOf(QLatin1Char(')'));
  const QChar state = close >= 0 && close + 2 < stat.size() ? stat.at(close + 2) : QChar();
  if (state == QLatin1Char('R')) return QStringLiteral("Running");
  if (state == QLatin1Char('Z') || state == QLatin1Char('X')) return QStringLiteral("Error");
  if (state.isNull()) return QStringLiteral("Unknown");
  return QStringLiteral("Blocked");
}
}  // namespace

QString QtHangChecker::describeThreads(int pid) {
  QString out;
  const QDir task(QStringLiteral("/proc/%1/task").arg(pid));
  for (const QString& tid : task.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
    const QString base = task.filePath(tid);
    const QString status = threadStatus(readProc(base + QStringLiteral("/stat")));
    QString wchan = readProc(base + QStringLiteral("/wchan")).trimmed();
    if (wchan == QLatin1String("0")) wchan.clear();
    // A thread node, then the object it waits in on the same line.
    out += QStringLiteral("[%1 -> %2] ").arg(tid, status);
    const QString type = wchan.startsWith(QLatin1String("futex")) ? QStringLiteral("Mutex")
                         : wchan.isEmpty()                        ? QStringLiteral("Unknown")
                                                                  : QStringLiteral("ThreadWait");
    out += QStringLiteral("%1 (%2) ").arg(type, status == QLatin1String("Running") ? QStringLiteral("NotOwned")
                                                                                    : QStringLiteral("Unknown"));
    if (!wchan.isEmpty()) out += wchan;
    out += QLatin1Char('\n');
  }
  return out;
}

namespace {
// The first three 32-bit words at a mutex's address in another process: the lock word, the
// recursion count and the owner's thread id.
bool readMutexWords(int pid, quint64 address, std::int32_t (&words)[3]) {
  iovec local{words, sizeof words};
  iovec remote{reinterpret_cast<void*>(address), sizeof words};
  return ::process_vm_readv(pid, &local, 1, &remote, 1, 0) == ssize_t(sizeof words);
}
}  // namespace

std::set<int> QtHangChecker::deadlockedThreads(int pid) {
  const QDir task(QStringLiteral("/proc/%1/task").arg(pid));
  std::set<int> tids;
  for (const QString& t : task.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) tids.insert(t.toInt());
  std::map<int, int> waitsFor;
  for (int tid : tids) {
    // "<number> <arg0> <arg1> ..." while the thread is in a system call.
    const QStringList f = readProc(task.filePath(QStringLiteral("%1/syscall").arg(tid))).split(QLatin1Char(' '));
    if (f.size() < 3 || f[0].toLong() != SYS_futex) continue;
    bool ok = false;
    const quint64 address = f[1].toULongLong(&ok, 0);
    if (!ok) continue;
    const int op = int(f[2].toLongLong(nullptr, 0)) & FUTEX_CMD_MASK;
    std::int32_t words[3] = {};
    if (!readMutexWords(pid, address, words)) continue;
    int owner = 0;
    if (op == FUTEX_WAIT || op == FUTEX_WAIT_BITSET)
      owner = words[0] == 2 ? words[2] : 0;  // a contended lock; other futex waits name no owner
    else if (op == FUTEX_LOCK_PI)
      owner = words[0] & FUTEX_TID_MASK;
    if (owner != tid && tids.count(owner)) waitsFor[tid] = owner;
  }
  std::set<int> cycle;
  for (const auto& entry : waitsFor) {
    std::vector<int> path{entry.first};
    while (path.size() <= waitsFor.size()) {
      const auto step = waitsFor.find(path.back());
      if (step == waitsFor.end()) break;
      const auto seen = std::find(path.begin(), path.end(), step->second);
      if (seen != path.end()) {
        cycle.insert(seen, path.end());
        break;
      }
      path.push_back(step->second);
    }
  }
  return cycle;
}

void QtHangChecker::deadlockCheck() {
  if (readHangDetect() != 1) {
    m_timer->start(kInterval);
    return;
  }
  m_timer->stop();
  bool reported = false;
  std::map<int, Slot> seen;
  const int count = m_registry->recordCount();
  for (int i = 0; i < count; ++i) {
    const AgentRecord r = parseAgentRecord(m_registry->recordAt(i));
    if (r.pid == 0 || seen.count(r.pid)) continue;
    Slot s;
    if (auto it = m_slots.find(r.pid); it != m_slots.end()) s = std::move(it->second);
    if (!s.slot) {
      s.slot = std::make_unique<HeartbeatSlot>();
      if (!s.slot->open(r.pid)) continue;  // an agent without a heartbeat is not examined
    }
    if (::kill(r.pid, 0) != 0 && errno == ESRCH) continue;
    const bool answering = !s.pinged || s.slot->pong() >= s.lastPing;
    const int tid = s.slot->tid() > 0 ? s.slot->tid() : r.pid;
    const QString folder = QString::fromUtf8(firstListedFolder(r).c_str());
    const QString logName =
        qtvcl::Clock::Current().Now().toString(QStringLiteral("yyyy_MM_dd-hh_mm_ss_zzz")) + QStringLiteral("_hang.txt");
    std::set<int> hung = deadlockedThreads(r.pid);
    if (!answering) hung.insert(tid);
    if (bookThreads(r.pid, hung, folder, logName)) {
      reported = true;
      dumpHungAgent(folder, r.pid, logName);
      BlockLock l(*m_queue);
      if (l) m_queue->appendRecord(makePidPayload(r.pid));
    }
    s.lastPing = s.slot->sendPing(std::int32_t(::getpid()));
    s.pinged = true;
    seen[r.pid] = std::move(s);
  }
  m_slots = std::move(seen);
  // Agents gone from the registry take their entries with them.
  m_watched.remove_if([&](const HungThreadEntry& e) { return !m_slots.count(e.pid); });
  if (reported) {
    NamedEvent hang;
    if (hang.open(kHangEventName))
      hang.set();
    else
      velm::platform::debug_output("Can not open Configuration::EventDataName");
  }
  m_timer->start(kInterval);
}

bool QtHangChecker::bookThreads(int pid, const std::set<int>& hung, const QString& folder, const QString& logName) {
  m_watched.remove_if([&](const HungThreadEntry& e) { return e.pid == pid && !hung.count(e.threadId); });
  bool report = false;
  for (int t : hung)
    if (checkThread(t, pid, folder, logName)) report = true;
  return report;
}

bool QtHangChecker::checkThread(int threadId, int pid, const QString& folder, const QString& logName) {
  auto it = std::find_if(m_watched.begin(), m_watched.end(),
                         [&](const HungThreadEntry& e) { return e.pid == pid && e.threadId == threadId; });
  bool report = false;
  const QString chain = describeThreads(pid);
  int detections = 1;
  if (it == m_watched.end()) {
    m_watched.push_back({chain, 1, threadId, pid});
  } else {
    detections = ++it->detections;
    if (detections >= kThreshold) {
      report = true;
      m_watched.erase(it);
    }
  }
  HangLog log;
  if (log.open(folder, logName)) {
    log.write(QStringLiteral("%1 is in a deadlock\n").arg(threadId));
    log.write(chain);
    log.write(QStringLiteral("\n\n"));
    log.write(QStringLiteral("Deadlock Count = %1\n").arg(detections));
  }
  return report;
}

void QtHangChecker::dumpHungAgent(const QString& folder, int pid, const QString& logName) {
  setDumpFolder(folder);
  if (writeMiniDump(QStringLiteral("hg"), pid, QString()).isEmpty()) {
    HangLog log;
    if (log.open(folder, logName))
      log.write(QStringLiteral("Unable to retrieve handle for specified process, OpenProcess failed.\n"));
  }
}

}  // namespace crashrep
