// Hang detection on an injected clock: checks every 7000 ms, a report at the second check in a
// row that finds a thread of the agent deadlocked (a cycle of mutex waits, or a mutex whose owner
// has ended); an agent that is merely busy is never reported.
#include "CrashTestSupport.h"
#include "HangChecker.h"
#include "MiniDump.h"
#include "Settings.h"
#include "agent/AgentRecord.h"
#include "agent/CrashNames.h"
#include "agent/NamedEvent.h"
#include "platform/Platform.h"
#include "qtvcl/Clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

using namespace crashrep;

namespace {
// The test agent in one of its deadlock modes, ended with the test.
class DeadlockAgent {
public:
  explicit DeadlockAgent(const char* mode) {
    m_process.start(VELM_TEST_AGENT, {mode});
    m_process.waitForReadyRead(30000);
  }
  ~DeadlockAgent() {
    m_process.kill();
    m_process.waitForFinished(10000);
  }
  int pid() const { return int(m_process.processId()); }
  // The first line the agent printed.
  QByteArray line() {
    while (!m_process.canReadLine() && m_process.waitForReadyRead(30000)) {
    }
    return m_process.readLine().trimmed();
  }
  void send(const char* line) {
    m_process.write(line);
    m_process.waitForBytesWritten(10000);
  }

private:
  QProcess m_process;
};

// Waits until the threads that the process shows deadlocked are `expected` (an observed state,
// not a time).
bool deadlockedBecome(int pid, const std::function<bool(const std::set<int>&)>& expected) {
  QDeadlineTimer d(30000);
  while (!expected(QtHangChecker::deadlockedThreads(pid))) {
    if (d.hasExpired()) return false;
    QThread::msleep(5);
  }
  return true;
}

class HangCheckerTest : public ::testing::Test {
protected:
  void SetUp() override {
    qtvcl::Clock::Install(&clock);
    settings()->setValue(kHangDetectKey, 1);
    createOrAttach(registry);
    createOrAttach(queue);
    while (!queue.popFront().empty()) {
    }
    while (registry.recordCount() > 0) registry.removeRecord(registry.recordAt(0));
    ASSERT_TRUE(hangEvent.create(kHangEventName));
    hangEvent.take();
    spinner = std::make_unique<crtest::Spinner>();
    pid = spinner->pid();
    folder = crtest::makeFolder("hang");
    ASSERT_TRUE(slot.create(pid));
    registerAgent(pid);
  }
  // The agent's record, its first listed folder the test's folder.
  void registerAgent(int agentPid) {
    AgentRecord r;
    r.name = "Agent";
    r.pid = agentPid;
    r.files = {folder.toStdString()};
    BlockLock l(registry);
    ASSERT_TRUE(registry.appendRecord(serializeAgentRecord(r)));
  }
  // The agent alone in the registry, with no heartbeat slot.
  void registerOnly(int agentPid) {
    while (registry.recordCount() > 0) registry.removeRecord(registry.recordAt(0));
    registerAgent(agentPid);
  }
  void TearDown() override {
    slot.unlink();
    spinner.reset();
    qtvcl::Clock::Install(nullptr);
  }
  // Moves the clock to `ms` and runs the check when one is due.
  bool at(qint64 ms) {
    clock.Advance(ms - clock.MonotonicMSecs());
    return timer->poll();
  }
  QStringList files(const QString& pattern) { return QDir(folder).entryList({pattern}, QDir::Files); }
  QString hangLog() {
    const QStringList logs = files("*_hang.txt");
    QString all;
    for (const QString& l : logs) all += QString::fromUtf8(crtest::readAll(folder + "/" + l));
    return all;
  }

  qtvcl::ManualClock clock{QDateTime(QDate(2014, 2, 3), QTime(9, 5, 7))};
  SharedMemoryImpl registry{kAgentsMemoryKey};
  SharedMemoryImpl queue{kDataMemoryKey};
  NamedEvent hangEvent;
  HeartbeatSlot slot;
  std::unique_ptr<crtest::Spinner> spinner;
  int pid = 0;
  QString folder;
  ManualCheckTimer* timer = nullptr;
  std::unique_ptr<QtHangChecker> make() {
    auto t = std::make_unique<ManualCheckTimer>();
    timer = t.get();
    return std::make_unique<QtHangChecker>(&registry, &queue, std::move(t));
  }
};
}  // namespace

// A busy agent that never answers its pings is not deadlocked: nothing is logged or reported.
// The pings still tell it which reporter may read it.
TEST_F(HangCheckerTest, ABusyAgentThatMissesItsPingsIsNeverReported) {
  auto checker = make();
  EXPECT_FALSE(at(6999));
  EXPECT_TRUE(at(7000));
  EXPECT_EQ(slot.ping(), 1u);
  EXPECT_EQ(slot.reporterPid(), int(::getpid()));
  for (int t = 14000; t <= 28000; t += 7000) {
    EXPECT_TRUE(at(t));
    EXPECT_TRUE(checker->watched().empty()) << t;
  }
  EXPECT_EQ(slot.ping(), 4u);
  EXPECT_EQ(slot.pong(), 0u);
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
  EXPECT_EQ(queue.recordCount(), 0);
  EXPECT_FALSE(hangEvent.take());
  EXPECT_EQ(timer->dueAt(), 35000);
}

// A thread waits on a mutex that a thread which has ended still holds: the mutex is abandoned.
// The agent has no heartbeat slot and is examined all the same.
TEST_F(HangCheckerTest, AThreadWaitingOnAnAbandonedMutexIsLoggedDumpedQueuedAndSignalled) {
  DeadlockAgent agent("abandon");
  ASSERT_TRUE(deadlockedBecome(agent.pid(), [](const std::set<int>& s) { return s.size() == 1; }));
  const int waiter = *QtHangChecker::deadlockedThreads(agent.pid()).begin();
  EXPECT_NE(waiter, agent.pid());
  registerOnly(agent.pid());
  auto checker = make();
  EXPECT_TRUE(at(7000));
  ASSERT_EQ(checker->watched().size(), 1u);
  EXPECT_EQ(checker->watched().front().threadId, waiter);
  EXPECT_EQ(checker->watched().front().detections, 1);
  const QString first = QString::fromUtf8(crtest::readAll(folder + "/2014_02_03-09_05_14_000_hang.txt"));
  const QRegularExpression log(
      QStringLiteral("^%1 is in a deadlock\n\\[%1 -> Blocked\\] Mutex \\(Abandoned\\) 0x[0-9a-f]+\n\n\n"
                     "Deadlock Count = 1\n$")
          .arg(waiter));
  EXPECT_TRUE(log.match(first).hasMatch()) << first.toStdString();
  EXPECT_TRUE(files("*.dmp").isEmpty());
  EXPECT_EQ(queue.recordCount(), 0);
  EXPECT_FALSE(hangEvent.take());

  EXPECT_FALSE(at(13999));
  EXPECT_TRUE(at(14000));  // second in a row: reported
  EXPECT_TRUE(checker->watched().empty());
  const QString second = QString::fromUtf8(crtest::readAll(folder + "/2014_02_03-09_05_21_000_hang.txt"));
  EXPECT_TRUE(second.endsWith("\n\n\nDeadlock Count = 2\n")) << second.toStdString();
  const QStringList dumps = files("*_hg.dmp");
  ASSERT_EQ(dumps.size(), 1);
  EXPECT_TRUE(dumps[0].contains("_2014_02_03-09_05_21_000_hg.dmp")) << dumps[0].toStdString();
  EXPECT_TRUE(crtest::gdbBacktrace(VELM_TEST_AGENT, folder + "/" + dumps[0]).contains("wait_for_abandoned"));
  EXPECT_EQ(parsePidPayload(queue.popFront()), agent.pid());
  EXPECT_TRUE(hangEvent.take());
  EXPECT_EQ(timer->dueAt(), 21000);
}

// A thread waiting on a shared mutex that a live thread of another process holds waits for that
// thread: the chain ends there and nothing is reported. Once the owner has ended, the mutex is
// abandoned.
TEST_F(HangCheckerTest, AMutexHeldByALiveThreadOfAnotherProcessIsNotAbandonedUntilTheOwnerEnds) {
  DeadlockAgent agent("shared");
  const int owner = agent.line().toInt();
  ASSERT_GT(owner, 0);
  const auto waiterChain = [&](int wantedNodes) {
    for (const auto& [tid, c] : QtHangChecker::waitChains(agent.pid()))
      if (int(c.nodes.size()) == wantedNodes && c.nodes[1].type == WaitChainNode::Mutex) return QtHangChecker::formatChain(c);
    return QString();
  };
  // The owner reports its id just before it blocks: until it has, its node reads "Running".
  const QRegularExpression toOwner(
      QStringLiteral("^\\[\\d+ -> Blocked\\] Mutex \\(Owned\\) 0x[0-9a-f]+\n\\[%1 -> Blocked\\] $").arg(owner));
  QDeadlineTimer d(30000);
  QString chain;
  while (!toOwner.match(chain = waiterChain(3)).hasMatch() && !d.hasExpired()) QThread::msleep(5);
  EXPECT_TRUE(toOwner.match(chain).hasMatch()) << chain.toStdString();
  EXPECT_TRUE(QtHangChecker::deadlockedThreads(agent.pid()).empty());
  registerOnly(agent.pid());
  auto checker = make();
  for (int t = 7000; t <= 21000; t += 7000) {
    EXPECT_TRUE(at(t));
    EXPECT_TRUE(checker->watched().empty()) << t;
  }
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
  EXPECT_EQ(queue.recordCount(), 0);
  EXPECT_FALSE(hangEvent.take());

  agent.send("end\n");  // the owner is killed with the mutex locked
  ASSERT_TRUE(deadlockedBecome(agent.pid(), [](const std::set<int>& s) { return s.size() == 1; }));
  EXPECT_TRUE(waiterChain(2).contains("Mutex (Abandoned) 0x")) << waiterChain(2).toStdString();
}

// The dump cannot be written (a folder stands at its path): the log says the process could not be
// opened. The hang event is gone: a debug text says so, and the pid is queued all the same.
TEST_F(HangCheckerTest, AFailedDumpIsLoggedAndAMissingHangEventLeavesThePidQueued) {
  DeadlockAgent agent("abandon");
  ASSERT_TRUE(deadlockedBecome(agent.pid(), [](const std::set<int>& s) { return s.size() == 1; }));
  registerOnly(agent.pid());
  hangEvent.close();
  ASSERT_EQ(::unlink(eventPath(kHangEventName).c_str()), 0);
  velm::platform::Debug_Output_Capture debug;
  auto checker = make();
  EXPECT_TRUE(at(7000));
  clock.Advance(14000 - clock.MonotonicMSecs());
  ASSERT_EQ(::mkdir(QFile::encodeName(folder + "/" + dumpFileName(QString(), "hg")).constData(), 0700), 0);
  EXPECT_TRUE(timer->poll());  // second in a row: reported
  const QString log = QString::fromUtf8(crtest::readAll(folder + "/2014_02_03-09_05_21_000_hang.txt"));
  EXPECT_TRUE(log.endsWith("Deadlock Count = 2\nUnable to retrieve handle for specified process, OpenProcess failed.\n"))
      << log.toStdString();
  EXPECT_TRUE(files("*.dmp").isEmpty());
  EXPECT_TRUE(debug.contains("Can not open Configuration::EventDataName")) << debug.text();
  ASSERT_EQ(queue.recordCount(), 1);
  EXPECT_EQ(parsePidPayload(queue.popFront()), agent.pid());
}

// Two threads that each wait for the mutex the other holds: each chain runs thread, mutex, the
// owner, its mutex, and closes on the first thread. Both are logged; at the second check in a row
// the agent, which has no heartbeat slot, is dumped, queued and signalled once.
TEST_F(HangCheckerTest, ThreadsWaitingForEachOthersMutexesAreLoggedWithTheirChainsAndReportedOnce) {
  DeadlockAgent abba("abba");
  const int agent = abba.pid();
  ASSERT_TRUE(deadlockedBecome(agent, [](const std::set<int>& s) { return s.size() == 2; }));
  EXPECT_TRUE(QtHangChecker::deadlockedThreads(pid).empty());  // a busy process waits for nobody
  const std::set<int> threads = QtHangChecker::deadlockedThreads(agent);
  registerOnly(agent);
  auto checker = make();
  EXPECT_TRUE(at(7000));
  EXPECT_EQ(checker->watched().size(), 2u);
  EXPECT_EQ(queue.recordCount(), 0);
  const QString first = QString::fromUtf8(crtest::readAll(folder + "/2014_02_03-09_05_14_000_hang.txt"));
  QStringList heldFirst;  // per thread: the mutex it waits on, then the one its owner waits on
  for (int t : threads) {
    const int other = t == *threads.begin() ? *threads.rbegin() : *threads.begin();
    const QRegularExpression chain(
        QStringLiteral("%1 is in a deadlock\n\\[%1 -> Blocked\\] Mutex \\(Owned\\) (0x[0-9a-f]+)\n"
                       "\\[%2 -> Blocked\\] Mutex \\(Owned\\) (0x[0-9a-f]+)\n\n\nDeadlock Count = 1\n")
            .arg(t)
            .arg(other));
    const QRegularExpressionMatch m = chain.match(first);
    ASSERT_TRUE(m.hasMatch()) << t << "\n" << first.toStdString();
    EXPECT_NE(m.captured(1), m.captured(2));
    heldFirst << m.captured(1) + " " + m.captured(2);
  }
  // The two chains name the same two mutexes in opposite order.
  EXPECT_EQ(heldFirst[0].split(' ')[0], heldFirst[1].split(' ')[1]);
  EXPECT_EQ(heldFirst[0].split(' ')[1], heldFirst[1].split(' ')[0]);
  EXPECT_EQ(first.count(" -> "), 4);  // the two chains' thread nodes; the free main thread is not listed
  EXPECT_TRUE(at(14000));
  EXPECT_TRUE(checker->watched().empty());
  EXPECT_EQ(hangLog().count("is in a deadlock\n"), 4) << hangLog().toStdString();
  EXPECT_EQ(files("*_hg.dmp").size(), 1);
  EXPECT_EQ(queue.recordCount(), 1);
  EXPECT_EQ(parsePidPayload(queue.popFront()), agent);
  EXPECT_TRUE(hangEvent.take());
}

// A thread deadlocked at one check and free at the next leaves the list; deadlocked again, its
// count starts from one.
TEST_F(HangCheckerTest, AThreadFreedBetweenChecksStartsTheCountAgain) {
  DeadlockAgent agent("abandon");
  ASSERT_TRUE(deadlockedBecome(agent.pid(), [](const std::set<int>& s) { return s.size() == 1; }));
  const int waiter = *QtHangChecker::deadlockedThreads(agent.pid()).begin();
  registerOnly(agent.pid());
  auto checker = make();
  at(7000);
  ASSERT_EQ(checker->watched().size(), 1u);
  agent.send("free\n");
  ASSERT_TRUE(deadlockedBecome(agent.pid(), [](const std::set<int>& s) { return s.empty(); }));
  at(14000);
  EXPECT_TRUE(checker->watched().empty());
  agent.send("again\n");
  ASSERT_TRUE(deadlockedBecome(agent.pid(), [&](const std::set<int>& s) { return s == std::set<int>{waiter}; }));
  at(21000);  // deadlocked once more: count 1 again, no report
  ASSERT_EQ(checker->watched().size(), 1u);
  EXPECT_EQ(checker->watched().front().threadId, waiter);
  EXPECT_EQ(checker->watched().front().detections, 1);
  EXPECT_TRUE(files("*.dmp").isEmpty());
  EXPECT_EQ(queue.recordCount(), 0);
  EXPECT_FALSE(hangEvent.take());
}

TEST_F(HangCheckerTest, NothingIsExaminedWhileHangDetectIsNotOne) {
  settings()->setValue(kHangDetectKey, 0);
  auto checker = make();
  for (int t = 7000; t <= 35000; t += 7000) EXPECT_TRUE(at(t));
  EXPECT_EQ(slot.ping(), 0u);
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
  settings()->remove(kHangDetectKey);
  at(42000);
  EXPECT_EQ(slot.ping(), 0u);
}

// A record with process id 0 is never examined; an agent without a heartbeat slot whose threads
// wait for nobody leaves no trace.
TEST_F(HangCheckerTest, AgentsWithProcessIdZeroOrWithoutDeadlocksLeaveNoTrace) {
  slot.unlink();
  slot.close();
  AgentRecord zero;
  zero.name = "Zero";
  zero.files = {folder.toStdString()};
  {
    BlockLock l(registry);
    registry.appendRecord(serializeAgentRecord(zero));
  }
  auto checker = make();
  for (int t = 7000; t <= 35000; t += 7000) at(t);
  EXPECT_TRUE(checker->watched().empty());
  EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}
