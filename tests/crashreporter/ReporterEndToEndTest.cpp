// The reporter with real agent processes: an agent crashes, another deadlocks, a third asks to
// be restarted. Reports reach the stand-in service on 127.0.23.1;
// prompts are answered by script; hang checks run on an injected clock.
#include "CrashTestSupport.h"
#include "HangChecker.h"
#include "ReportPrompt.h"
#include "Reporter.h"
#include "Settings.h"
#include "agent/CrashNames.h"
#include "agent/Heartbeat.h"
#include "qtvcl/Clock.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPushButton>
#include <QThread>
#include <QUrlQuery>

using namespace crashrep;

namespace {
bool waitUntil(const std::function<bool()>& cond, int ms) {
  QDeadlineTimer d(ms);
  while (!cond()) {
    if (d.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}

void answerYes() {
  PromptScript::push([](QtCrashNtfWindow* w) { w->yesButton()->click(); });
}

QStringList zipNames(const QByteArray& zip) {
  const QString path = crtest::testRoot() + "/check.zip";
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(zip);
  f.close();
  QProcess p;
  p.start("unzip", {"-Z1", path});
  p.waitForFinished(30000);
  QProcess t;
  t.start("unzip", {"-tq", path});
  t.waitForFinished(30000);
  if (t.exitCode() != 0) return {"unzip -t failed"};
  return QString::fromLocal8Bit(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

QString single(const QString& folder, const QString& pattern) {
  const QStringList l = QDir(folder).entryList({pattern}, QDir::Files);
  return l.size() == 1 ? folder + "/" + l[0] : QString();
}
}  // namespace

TEST(ReporterEndToEnd, CrashHangAndRestartOfRealAgents) {
  QApplication::setQuitOnLastWindowClosed(false);
  PromptScript::clear();
  qtvcl::ManualClock clock(QDateTime::currentDateTime());
  qtvcl::Clock::Install(&clock);
  crtest::ReportServer server("127.0.23.1");
  ASSERT_GT(server.port(), 0);
  settings()->setValue(kServiceUrlKey, server.url());
  settings()->setValue(kUploadUserKey, "e2e-user");
  settings()->setValue(kUploadPasswordKey, "e2e-secret");
  settings()->remove(kHangDetectKey);

  NamedEvent started;
  ASSERT_TRUE(started.create(kStartEventName));
  auto timer = std::make_unique<ManualCheckTimer>();
  ManualCheckTimer* checks = timer.get();
  Reporter reporter(std::move(timer));
  ASSERT_TRUE(reporter.start());
  EXPECT_TRUE(started.wait(0));
  EXPECT_EQ(readSettingText(kHangDetectKey), "0");  // created at start
  settings()->setValue(kHangDetectKey, 1);
  struct stat st{};
  ASSERT_EQ(::fstat(reporter.registry().nativeHandle(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // ---- a crash ----
  const QString crashLogs = crtest::makeFolder("crash-logs");
  const QString crashZips = crtest::makeFolder("crash-zips");
  answerYes();
  QProcess crasher;
  crasher.start(VELM_TEST_AGENT, {"crash", crashLogs, crashZips, VELM_CRASH_REPORTER});
  ASSERT_TRUE(server.waitFor(1, 120000)) << "agent " << int(crasher.state()) << " " << crasher.exitCode() << " "
                                         << crasher.readAllStandardError().toStdString() << " files "
                                         << QDir(crashLogs).entryList(QDir::Files).join(",").toStdString() << " asked "
                                         << PromptScript::asked().join("|").toStdString() << " queue "
                                         << reporter.queue().recordCount();
  if (crasher.state() != QProcess::NotRunning) {
    ASSERT_TRUE(crasher.waitForFinished(30000));
  }
  EXPECT_EQ(crasher.exitStatus(), QProcess::CrashExit);
  const QString crashDump = single(crashLogs, "*_cr.dmp");
  ASSERT_FALSE(crashDump.isEmpty());
  const QString crashBt = crtest::gdbBacktrace(VELM_TEST_AGENT, crashDump);
  EXPECT_TRUE(crashBt.contains("crash_here")) << crashBt.toStdString();
  const QString crashZip = single(crashZips, "agent_*.zip");
  ASSERT_FALSE(crashZip.isEmpty());
  EXPECT_EQ(server.body(1), crtest::readAll(crashZip));
  const QStringList crashEntries = zipNames(server.body(1));
  EXPECT_TRUE(crashEntries.contains("crash-logs/agent.log")) << crashEntries.join(",").toStdString();
  EXPECT_TRUE(crashEntries.contains("crash-logs/" + QFileInfo(crashDump).fileName()));
  const QUrlQuery q1(server.query(1));
  EXPECT_EQ(q1.queryItemValue("name", QUrl::FullyDecoded), QFileInfo(crashZip).fileName());
  EXPECT_EQ(q1.queryItemValue("emailSupport", QUrl::FullyDecoded), "support+crash&x=1@vedavo.example");
  EXPECT_EQ(server.authorization(1), "Basic " + QByteArray("e2e-user:e2e-secret").toBase64());
  EXPECT_EQ(PromptScript::asked(), QStringList{"notification_window: Test Agent crashed. Send logs?"});
  EXPECT_EQ(reporter.registry().recordCount(), 0);  // a reported agent is no longer registered

  // ---- a hang ----
  const QString hangLogs = crtest::makeFolder("hang-logs");
  const QString hangZips = crtest::makeFolder("hang-zips");
  answerYes();
  QProcess hanger;
  hanger.start(VELM_TEST_AGENT, {"hang", hangLogs, hangZips});
  ASSERT_TRUE(hanger.waitForReadyRead(30000));
  const int hangPid = int(hanger.processId());
  HeartbeatSlot slot;
  ASSERT_TRUE(slot.open(hangPid));
  const auto check = [&] {
    clock.Advance(QtHangChecker::kInterval);
    ASSERT_TRUE(checks->poll());
  };
  check();  // ping 1: tells the agent which reporter may read it
  ASSERT_TRUE(waitUntil([&] { return slot.pong() >= 1; }, 10000));
  check();  // busy, not deadlocked
  EXPECT_TRUE(reporter.hangChecker()->watched().empty());
  EXPECT_TRUE(QDir(hangLogs).entryList({"*_hang.txt"}, QDir::Files).isEmpty());
  QFile(hangLogs + "/hang-now").open(QIODevice::WriteOnly);
  ASSERT_TRUE(waitUntil([&] { return !QtHangChecker::deadlockedThreads(hangPid).empty(); }, 30000));
  check();  // first check that finds it deadlocked
  EXPECT_EQ(reporter.hangChecker()->watched().size(), 1u);
  EXPECT_EQ(server.received(), 1);
  check();  // second in a row: dump, queue, hang event, prompt, report
  ASSERT_TRUE(server.waitFor(2, 120000));
  const QString hangDump = single(hangLogs, "*_hg.dmp");
  ASSERT_FALSE(hangDump.isEmpty());
  const QString hangBt = crtest::gdbBacktrace(VELM_TEST_AGENT, hangDump);
  EXPECT_TRUE(hangBt.contains("hang_here")) << hangBt.toStdString();
  QString hangLog;  // one log per check that found the agent deadlocked
  for (const QString& l : QDir(hangLogs).entryList({"*_hang.txt"}, QDir::Files, QDir::Name))
    hangLog += QString::fromUtf8(crtest::readAll(hangLogs + "/" + l));
  // The main thread relocks its own mutex: a chain that closes on itself.
  EXPECT_TRUE(hangLog.contains(QString("%1 is in a deadlock\n[%1 -> Blocked] Mutex (Owned) 0x").arg(hangPid)))
      << hangLog.toStdString();
  EXPECT_TRUE(hangLog.contains("Deadlock Count = 1")) << hangLog.toStdString();
  EXPECT_TRUE(hangLog.contains("Deadlock Count = 2")) << hangLog.toStdString();
  const QString hangZip = single(hangZips, "agent_*.zip");
  ASSERT_FALSE(hangZip.isEmpty());
  EXPECT_EQ(server.body(2), crtest::readAll(hangZip));
  EXPECT_TRUE(zipNames(server.body(2)).contains("hang-logs/" + QFileInfo(hangDump).fileName()));
  EXPECT_EQ(PromptScript::asked().value(1), "notification_window: Test Agent hangs. Send logs?");
  hanger.kill();
  hanger.waitForFinished(10000);

  // ---- a restart ----
  const QString marker = crtest::testRoot() + "/restarted.pid";
  qputenv("CRASH_AGENT_MARKER", QFile::encodeName(marker));
  QProcess leaver;
  leaver.start(VELM_TEST_AGENT, {"restart", crtest::makeFolder("restart-logs"), crtest::makeFolder("restart-zips")});
  ASSERT_TRUE(leaver.waitForReadyRead(30000));
  const int oldPid = int(leaver.processId());
  EXPECT_EQ(reporter.exec(), 0);  // the life-cycle event is already set
  const int newPid = reporter.restartedPid();
  EXPECT_GT(newPid, 0);
  ASSERT_TRUE(waitUntil([&] { return QFile::exists(marker); }, 10000));
  EXPECT_EQ(crtest::readAll(marker).trimmed().toInt(), newPid);
  const AgentRecord after = findAgentByPid(reporter.registry(), oldPid);
  EXPECT_EQ(after.restartPid, newPid);
  EXPECT_EQ(after.name, "Test Agent");
  EXPECT_EQ(server.received(), 2);
  leaver.kill();
  leaver.waitForFinished(10000);
  qtvcl::Clock::Install(nullptr);
}
