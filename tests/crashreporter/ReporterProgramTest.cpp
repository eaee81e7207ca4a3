// The CrashReporter program itself: start-up, the objects it creates, leaving, and the hot key
// on an X server of its own (Xvfb).
#include "CrashTestSupport.h"
#include "HangChecker.h"
#include "KeyChecker.h"
#include "Reporter.h"
#include "ReportPrompt.h"
#include "agent/AgentRecord.h"
#include "agent/CrashAgent.h"
#include "agent/CrashNames.h"
#include "agent/NamedEvent.h"
#include "platform/Platform.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <memory>

using namespace crashrep;

TEST(ReporterProgram, StartsSetsTheStartEventAndLeavesOnTheLifeCycleEvent) {
  ::shm_unlink(sharedMemoryName(kDataMemoryKey).c_str());
  ::shm_unlink(sharedMemoryName(kAgentsMemoryKey).c_str());
  EXPECT_FALSE(CrashAgent::reporterRunning());
  int pid = 0;
  ASSERT_TRUE(CrashAgent::startReporter(VELM_CRASH_REPORTER, 30000, &pid));
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(CrashAgent::reporterRunning());
  int second = -1;
  EXPECT_TRUE(CrashAgent::startReporter(VELM_CRASH_REPORTER, 30000, &second));
  EXPECT_EQ(second, 0);  // one runs already
  EXPECT_NE(::getppid(), pid);
  // Both blocks exist and are the user's only.
  for (const char* key : {kDataMemoryKey, kAgentsMemoryKey}) {
    const int fd = ::shm_open(sharedMemoryName(key).c_str(), O_RDONLY, 0);
    ASSERT_GE(fd, 0) << key;
    struct stat st{};
    ::fstat(fd, &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ::close(fd);
  }
  for (const char* e : {kCrashEventName, kHangEventName, kLifeCycleEventName}) {
    struct stat st{};
    ASSERT_EQ(::stat(eventPath(e).c_str(), &st), 0) << e;
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  // Leaves without a restartable agent. It is not this process's child: nothing to reap.
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
  ASSERT_TRUE(CrashAgent::requestLeave());
  QDeadlineTimer deadline(30000);
  while (!deadline.hasExpired() && ::kill(pid, 0) == 0) QThread::msleep(20);
  EXPECT_NE(::kill(pid, 0), 0);
  EXPECT_FALSE(CrashAgent::reporterRunning());
}

namespace {
// An X server of this test's own.
class Xvfb {
public:
  Xvfb() {
    if (QStandardPaths::findExecutable("Xvfb").isEmpty()) return;
    // The server picks a free display and tells its number.
    m_process.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
    QDeadlineTimer d(30000);
    while (!m_process.canReadLine() && !d.hasExpired() && m_process.state() != QProcess::NotRunning)
      m_process.waitForReadyRead(1000);
    if (!m_process.canReadLine()) return;
    m_display = ":" + QString::fromLatin1(m_process.readLine().trimmed());
    xcb_connection_t* c = xcb_connect(m_display.toLatin1().constData(), nullptr);
    m_ok = !xcb_connection_has_error(c);
    xcb_disconnect(c);
  }
  ~Xvfb() {
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
      m_process.kill();
      m_process.waitForFinished(5000);
    }
  }
  bool ok() const { return m_ok; }
  QString display() const { return m_display; }

private:
  QProcess m_process;
  QString m_display;
  bool m_ok = false;
};

void pressHotKey(const QString& display) {
  xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
  const xcb_setup_t* setup = xcb_get_setup(c);
  const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
  const int count = setup->max_keycode - setup->min_keycode + 1;
  auto* map = xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, std::uint8_t(count)), nullptr);
  auto code = [&](xcb_keysym_t sym) -> std::uint8_t {
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    for (int k = 0; k < count; ++k)
      for (int j = 0; j < map->keysyms_per_keycode; ++j)
        if (syms[k * map->keysyms_per_keycode + j] == sym) return std::uint8_t(setup->min_keycode + k);
    return 0;
  };
  const std::uint8_t keys[] = {code(0xffe3), code(0xffe9), code(0xffe1), code('h')};  // Control, Alt, Shift, h
  for (std::uint8_t k : keys) xcb_test_fake_input(c, XCB_KEY_PRESS, k, XCB_CURRENT_TIME, root, 0, 0, 0);
  for (int i = 3; i >= 0; --i) xcb_test_fake_input(c, XCB_KEY_RELEASE, keys[i], XCB_CURRENT_TIME, root, 0, 0, 0);
  xcb_flush(c);
  std::free(map);
  xcb_disconnect(c);
}
}  // namespace

TEST(HotKey, CtrlAltShiftHDumpsEveryAgentAndQueuesOneCombinedReport) {
  Xvfb x;
  if (!x.ok()) GTEST_SKIP() << "no X server";
  const QByteArray oldDisplay = qgetenv("DISPLAY");
  qputenv("DISPLAY", x.display().toLatin1());
  SharedMemoryImpl registry(kAgentsMemoryKey), queue(kDataMemoryKey);
  createOrAttach(registry);
  createOrAttach(queue);
  while (!queue.popFront().empty()) {
  }
  while (registry.recordCount() > 0) registry.removeRecord(registry.recordAt(0));
  NamedEvent hang;
  ASSERT_TRUE(hang.create(kHangEventName));
  hang.take();

  auto spinning = std::make_unique<crtest::Spinner>();
  const int spinner = spinning->pid();
  const QString one = crtest::makeFolder("hotkey-one"), two = crtest::makeFolder("hotkey-two");
  AgentRecord a;
  a.name = "First";
  a.appId = "KESTO";
  a.pid = spinner;
  a.files = {one.toStdString(), "/first/extra"};
  AgentRecord b;
  b.name = "Second";
  b.appId = "NOT-IN-TABLE";
  b.pid = spinner;
  b.supportEmail = "second@vedavo.example";
  b.files = {two.toStdString()};
  b.zipFolder = "/zips";
  b.zipPrefix = "second";
  {
    BlockLock l(registry);
    registry.appendRecord(serializeAgentRecord(a));
    registry.appendRecord(serializeAgentRecord(b));
  }
  {
    QtKeyChecker keys(&registry, &queue);
    ASSERT_TRUE(keys.hotKeyRegistered());
    // A fresh server may drop the first synthetic keys: press again until one arrives (a server
    // starved by a loaded machine can take long: the bound only keeps the case from hanging).
    QDeadlineTimer d(180000);
    while (!d.hasExpired() && queue.recordCount() == 0) {
      pressHotKey(x.display());
      QDeadlineTimer step(1000);
      while (!step.hasExpired() && queue.recordCount() == 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
  }
  qputenv("DISPLAY", oldDisplay);
  spinning.reset();

  ASSERT_EQ(queue.recordCount(), 1) << "no report after pressing the hot key for three minutes on " << x.display().toStdString();
  EXPECT_EQ(parsePidPayload(queue.recordAt(0)), spinner);
  EXPECT_TRUE(hang.take());
  EXPECT_EQ(QDir(one).entryList({"*_hgur.dmp"}, QDir::Files).size(), 1);
  EXPECT_EQ(QDir(two).entryList({"*_hgur.dmp"}, QDir::Files).size(), 1);
  EXPECT_TRUE(crtest::gdbBacktrace(VELM_TEST_AGENT, two + "/" + QDir(two).entryList({"*_hgur.dmp"}).value(0))
                  .contains("spin_here"));
  ASSERT_EQ(registry.recordCount(), 3);
  const AgentRecord combined = parseAgentRecord(registry.recordAt(2));
  EXPECT_EQ(combined.name, "Second");
  EXPECT_EQ(combined.appId, "VelmIE");
  EXPECT_EQ(combined.supportEmail, "second@vedavo.example");
  EXPECT_EQ(combined.files, (std::vector<std::string>{one.toStdString(), "/first/extra", two.toStdString()}));
  EXPECT_EQ(combined.pid, spinner);
  EXPECT_EQ(combined.zipPrefix, "second");
  EXPECT_EQ(combined.zipFolder, "/zips");
  EXPECT_EQ(combined.hangPrompt,
            "The Vedavo fault reporting engine has created the requested logs. Do you wish to send logs to Vedavo?");
  EXPECT_EQ(combined.crashPrompt, combined.hangPrompt);

  // The report shows the combined record's prompt; that record leaves the registry and the
  // agents' own records stay, as their agents run on.
  PromptScript::clear();
  PromptScript::push([](QtCrashNtfWindow* w) { w->noButton()->click(); });
  handleReportEvent(true, registry, queue);
  EXPECT_EQ(PromptScript::asked(),
            QStringList{"notification_window: The Vedavo fault reporting engine has created the requested logs. "
                        "Do you wish to send logs to Vedavo?"});
  ASSERT_EQ(registry.recordCount(), 2);
  EXPECT_EQ(parseAgentRecord(registry.recordAt(0)).name, "First");
  EXPECT_EQ(parseAgentRecord(registry.recordAt(1)).name, "Second");
  PromptScript::clear();
}

namespace {

// The registry and the queue attached and emptied, the hang event created and cleared.
struct EmptyBlocks {
  EmptyBlocks() {
    createOrAttach(registry);
    createOrAttach(queue);
    while (!queue.popFront().empty()) {
    }
    while (registry.recordCount() > 0) registry.removeRecord(registry.recordAt(0));
    hang.create(kHangEventName);
    hang.take();
  }
  SharedMemoryImpl registry{kAgentsMemoryKey}, queue{kDataMemoryKey};
  NamedEvent hang;
};

QStringList rootDumps() { return QDir(QStringLiteral("/")).entryList({QStringLiteral("*_hgur.dmp")}, QDir::Files); }

}  // namespace

TEST(HotKey, WithoutAnXDisplayTheKeyIsNotRegisteredAndARequestWithoutAgentsDoesNothing) {
  const QByteArray oldDisplay = qgetenv("DISPLAY");
  qunsetenv("DISPLAY");
  EmptyBlocks b;
  velm::platform::Debug_Output_Capture out;
  {
    QtKeyChecker keys(&b.registry, &b.queue);
    EXPECT_FALSE(keys.hotKeyRegistered());
    EXPECT_TRUE(out.contains("Can not register hot key"));
    keys.requestUserReport();
  }
  if (!oldDisplay.isEmpty()) qputenv("DISPLAY", oldDisplay);
  EXPECT_EQ(b.registry.recordCount(), 0);
  EXPECT_EQ(b.queue.recordCount(), 0);
  EXPECT_FALSE(b.hang.take());
}

// Agents that list no files: each is asked for a dump, but without a folder none is written (not
// into the root folder either), and nothing is registered, queued or signalled.
TEST(HotKey, AgentsWithoutFilesGetNoReportQueued) {
  EmptyBlocks b;
  auto spinning = std::make_unique<crtest::Spinner>();
  AgentRecord a;
  a.name = "First";
  a.appId = "KESTO";
  a.pid = spinning->pid();
  AgentRecord c = a;
  c.name = "Second";
  {
    BlockLock l(b.registry);
    b.registry.appendRecord(serializeAgentRecord(a));
    b.registry.appendRecord(serializeAgentRecord(c));
  }
  const QStringList before = rootDumps();
  {
    QtKeyChecker keys(&b.registry, &b.queue);
    keys.requestUserReport();
  }
  spinning.reset();
  EXPECT_EQ(rootDumps(), before);
  EXPECT_EQ(b.registry.recordCount(), 2);
  EXPECT_EQ(b.queue.recordCount(), 0);
  EXPECT_FALSE(b.hang.take());
}

namespace {
// The parent process id of a process, from its status.
int parentOf(qint64 pid) {
  const QByteArray stat = crtest::readAll(QStringLiteral("/proc/%1/stat").arg(pid));
  const qsizetype end = stat.lastIndexOf(')');
  const QList<QByteArray> fields = stat.mid(end + 2).split(' ');
  return fields.size() > 1 ? fields[1].toInt() : -1;
}

// Waits until a process that is no child of this one has ended (gone, or a zombie: its files and
// locks are released either way).
void waitEnded(qint64 pid) {
  QDeadlineTimer d(30000);
  while (!d.hasExpired()) {
    const QByteArray stat = crtest::readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype end = stat.lastIndexOf(')');
    if (stat.isEmpty() || end < 0 || stat.mid(end + 2, 1) == "Z" || stat.mid(end + 2, 1) == "X") return;
    QThread::msleep(10);
  }
}
}  // namespace

// An agent that is no child of the reporter and has never answered a heartbeat ping is dumped by
// the hot key all the same: from its registration on it lets the published reporter read it. Where
// the kernel lets only ancestors trace a process (ptrace_scope 1), no dump is written without that.
TEST(HotKey, AnAgentThatNeverAnsweredAPingIsDumpedByAReporterThatIsNotItsParent) {
  EmptyBlocks b;
  ASSERT_TRUE(publishReporterPid());
  const QString folder = crtest::makeFolder("hotkey-stranger");
  qint64 pid = 0;
  ASSERT_TRUE(QProcess::startDetached(QStringLiteral(VELM_TEST_AGENT), {QStringLiteral("idle"), folder, folder}, QString(), &pid));
  struct Stop {
    qint64 pid;
    // The agent holds the blocks: it must have ended before they are detached here, so that the
    // last handle removes their names.
    ~Stop() {
      if (pid > 0) {
        ::kill(pid_t(pid), SIGKILL);
        waitEnded(pid);
      }
      if (readReporterPid() == int(::getpid())) ::unlink(reporterPidPath().c_str());
    }
  } stop{pid};
  QDeadlineTimer d(30000);
  while (!d.hasExpired() && !QFile::exists(folder + QStringLiteral("/registered"))) QThread::msleep(20);
  ASSERT_TRUE(QFile::exists(folder + QStringLiteral("/registered")));
  EXPECT_NE(parentOf(pid), int(::getpid()));
  {
    QtKeyChecker keys(&b.registry, &b.queue);
    keys.requestUserReport();
  }
  const QStringList dumps = QDir(folder).entryList({QStringLiteral("*_hgur.dmp")}, QDir::Files);
  ASSERT_EQ(dumps.size(), 1);
  EXPECT_GT(QFileInfo(folder + QLatin1Char('/') + dumps.first()).size(), 0);
  EXPECT_TRUE(crtest::gdbBacktrace(QStringLiteral(VELM_TEST_AGENT), folder + QLatin1Char('/') + dumps.first()).contains("main"));
  ASSERT_EQ(b.queue.recordCount(), 1);
  EXPECT_EQ(parsePidPayload(b.queue.recordAt(0)), int(pid));
  EXPECT_TRUE(b.hang.take());
}

// A quit request of the toolkit leaves the reporter waiting: only the life-cycle event ends it.
TEST(ReporterProgram, AQuitRequestDoesNotEndTheLoop) {
  EmptyBlocks blocks;
  Reporter reporter;
  ASSERT_TRUE(reporter.start());
  // Agents that register from now on allow this reporter to read them.
  EXPECT_EQ(readReporterPid(), int(::getpid()));
  QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
  bool waitedOn = false;
  QTimer::singleShot(300, [&] {
    waitedOn = true;
    CrashAgent::requestLeave();
  });
  EXPECT_EQ(reporter.exec(), 0);
  EXPECT_TRUE(waitedOn);
  EXPECT_EQ(reporter.restartedPid(), 0);
}
