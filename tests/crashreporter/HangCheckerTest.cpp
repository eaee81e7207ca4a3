// Hang detection on an injected clock: checks every 7000 ms, a report at the second check in a
// row that finds the agent not answering.
#include "CrashTestSupport.h"
#include "HangChecker.h"
#include "Settings.h"
#include "agent/AgentRecord.h"
#include "agent/CrashNames.h"
#include "agent/NamedEvent.h"
#include "qtvcl/Clock.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QThread>

using namespace crashrep;

namespace {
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

TEST_F(HangCheckerTest, AnAgentSilentAtTwoChecksInARowIsLoggedDumpedQueuedAndSignalled) {
  auto checker = make();
  EXPECT_FALSE(at(6999));
  EXPECT_TRUE(at(7000));  // first ping
  EXPECT_EQ(slot.ping(), 1u);
  slot.answer(4242);
  EXPECT_EQ(timer->dueAt(), 14000);
  EXPECT_TRUE(at(14000));  // answered: fine; second ping, which stays unanswered
  EXPECT_TRUE(checker->watched().empty());
  EXPECT_TRUE(at(21000));  // first check without an answer
  ASSERT_EQ(checker->watched().size(), 1u);
  EXPECT_EQ(checker->watched().front().threadId, 4242);
  EXPECT_EQ(checker->watched().front().detections, 1);
  EXPECT_TRUE(hangLog().startsWith("4242 is in a deadlock\n[")) << hangLog().toStdString();
  EXPECT_TRUE(hangLog().contains("Deadlock Count = 1\n"));
  EXPECT_TRUE(files("*.dmp").isEmpty());
  EXPECT_EQ(queue.recordCount(), 0);
  EXPECT_FALSE(hangEvent.take());

  EXPECT_FALSE(at(27999));
  EXPECT_TRUE(at(28000));  // second in a row: reported
  EXPECT_TRUE(checker->watched().empty());
  EXPECT_TRUE(hangLog().contains("Deadlock Count = 2\n"));
  const QStringList dumps = files("*_hg.dmp");
  ASSERT_EQ(dumps.size(), 1);
  EXPECT_TRUE(dumps[0].contains("_2014_02_03-09_05_35_000_hg.dmp")) << dumps[0].toStdString();
  EXPECT_TRUE(crtest::gdbBacktrace(VELM_TEST_AGENT, folder + "/" + dumps[0]).contains("spin_here"));
  EXPECT_EQ(parsePidPayload(queue.popFront()), pid);
  EXPECT_TRUE(hangEvent.take());
  EXPECT_EQ(timer->dueAt(), 35000);
}

// Threads that wait for each other's mutexes are found though the heartbeat still answers: both
// are logged, and at the second check in a row the agent is dumped, queued and signalled once.
TEST_F(HangCheckerTest, ThreadsWaitingForEachOthersMutexesAreReportedThoughTheHeartbeatAnswers) {
  QProcess abba;
  abba.start(VELM_TEST_AGENT, {"abba"});
  ASSERT_TRUE(abba.waitForReadyRead(30000));
  const int agent = int(abba.processId());
  EXPECT_EQ(QtHangChecker::deadlockedThreads(agent).size(), 2u);
  EXPECT_TRUE(QtHangChecker::deadlockedThreads(pid).empty());  // a busy process waits for nobody
  while (registry.recordCount() > 0) registry.removeRecord(registry.recordAt(0));
  HeartbeatSlot beat;
  ASSERT_TRUE(beat.create(agent));
  registerAgent(agent);
  auto checker = make();
  EXPECT_TRUE(at(7000));
  EXPECT_EQ(checker->watched().size(), 2u);
  EXPECT_EQ(queue.recordCount(), 0);
  beat.answer(1);
  EXPECT_TRUE(at(14000));
  EXPECT_TRUE(checker->watched().empty());
  EXPECT_EQ(hangLog().count("is in a deadlock\n"), 4) << hangLog().toStdString();
  EXPECT_EQ(files("*_hg.dmp").size(), 1);
  EXPECT_EQ(queue.recordCount(), 1);
  EXPECT_EQ(parsePidPayload(queue.popFront()), agent);
  EXPECT_TRUE(hangEvent.take());
  beat.unlink();
  abba.kill();
  abba.waitForFinished(10000);
}

TEST_F(HangCheckerTest, AnAnswerBetweenChecksStartsTheCountAgain) {
  auto checker = make();
  at(7000);
  at(14000);  // no answer to the first ping
  ASSERT_EQ(checker->watched().size(), 1u);
  slot.answer(1);
  at(21000);
  EXPECT_TRUE(checker->watched().empty());
  at(28000);  // silent once more: count 1 again, no report
  ASSERT_EQ(checker->watched().size(), 1u);
  EXPECT_EQ(checker->watched().front().detections, 1);
  EXPECT_TRUE(files("*.dmp").isEmpty());
  EXPECT_EQ(queue.recordCount(), 0);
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

TEST_F(HangCheckerTest, AgentsWithProcessIdZeroOrWithoutHeartbeatAreSkipped) {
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
