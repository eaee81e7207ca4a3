#include "Reporter.h"

#include "HangChecker.h"
#include "KeyChecker.h"
#include "MiniDump.h"
#include "NotificationWindow.h"
#include "ReportPrompt.h"
#include "Settings.h"
#include "agent/CrashNames.h"

#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>

#include <cstring>

namespace crashrep {

AgentRecord findRestartableAgent(SharedMemoryImpl& registry) {
  const int n = registry.recordCount();
  for (int i = 0; i < n; ++i) {
    AgentRecord r = parseAgentRecord(registry.recordAt(i));
    if (!r.restartPath.empty() && QFileInfo::exists(QString::fromUtf8(r.restartPath.c_str()))) return r;
  }
  return {};
}

int restartAgent(const AgentRecord& record, SharedMemoryImpl& registry, NamedEvent& started) {
  // Only the successor's signal counts, not one left from this reporter's own start.
  started.take();
  qint64 pid = 0;
  const bool ok = QProcess::startDetached(QString::fromUtf8(record.restartPath.c_str()), {}, QString(), &pid);
  AgentRecord copy = record;
  copy.restartPid = ok ? std::int32_t(pid) : 0;
  const ByteBuffer before = serializeAgentRecord(record);
  {
    BlockLock l(registry);
    if (l) {
      const int i = registry.indexOfRecord(before);
      if (i >= 0) {
        registry.removeAt(i);
        registry.appendRecord(serializeAgentRecord(copy));
      }
    }
  }
  if (ok) started.wait(Reporter::kStartWaitMs);
  return int(copy.restartPid);
}

Reporter::Reporter(std::unique_ptr<CheckTimer> hangTimer) : m_hangTimer(std::move(hangTimer)) {}

Reporter::~Reporter() {
  if (m_published && readReporterPid() == int(::getpid())) ::unlink(reporterPidPath().c_str());
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
  m_crashNotifier.reset();
  m_hangNotifier.reset();
  m_lifeNotifier.reset();
  m_keyChecker.reset();
  m_hangChecker.reset();
}

bool Reporter::start() {
  if (readSettingText(QString::fromLatin1(kHangDetectKey)).isEmpty()) writeSetting(QString::fromLatin1(kHangDetectKey), 0);
  m_crash.create(kCrashEventName);
  m_hang.create(kHangEventName);
  m_lifeCycle.create(kLifeCycleEventName);
  createOrAttach(m_queue);
  createOrAttach(m_registry);
  if (!m_crash.isOpen() || !m_lifeCycle.isOpen()) return false;
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
  m_published = publishReporterPid();  // agents allow this process to read them for dumps
  if (m_started.open(kStartEventName)) m_started.set();
  m_hangChecker = std::make_unique<QtHangChecker>(&m_registry, &m_queue, std::move(m_hangTimer));
  m_keyChecker = std::make_unique<QtKeyChecker>(&m_registry, &m_queue);
  const auto watch = [this](NamedEvent& e, std::unique_ptr<QSocketNotifier>& n) {
    if (!e.isOpen()) return;
    n = std::make_unique<QSocketNotifier>(e.fd(), QSocketNotifier::Read);
    CR_CONNECT(n.get(), &QSocketNotifier::activated, this, &Reporter::serviceEvents);
  };
  watch(m_crash, m_crashNotifier);
  watch(m_hang, m_hangNotifier);
  watch(m_lifeCycle, m_lifeNotifier);
  return true;
}

void Reporter::setNotifiersEnabled(bool on) {
  for (auto* n : {m_crashNotifier.get(), m_hangNotifier.get(), m_lifeNotifier.get()})
    if (n) n->setEnabled(on);
}

void Reporter::serviceEvents() {
  if (m_busy || m_leave) return;
  m_busy = true;
  // Events arriving during a drain wait for it: the drain already serves every queued id.
  setNotifiersEnabled(false);
  // The lowest event first: crash, then hang, then leaving.
  for (;;) {
    if (m_crash.take()) {
      handleReportEvent(false, m_registry, m_queue);
      continue;
    }
    if (m_hang.take()) {
      handleReportEvent(true, m_registry, m_queue);
      continue;
    }
    if (m_lifeCycle.take()) {
      m_leave = true;
      if (m_loop) m_loop->quit();
    }
    break;
  }
  setNotifiersEnabled(true);
  m_busy = false;
}

bool Reporter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) return true;
  return QObject::eventFilter(watched, event);
}

int Reporter::exec() {
  QEventLoop loop;
  m_loop = &loop;
  serviceEvents();  // events set before the loop started
  // Only the life-cycle event ends the loop. Should the toolkit refuse to run event loops (after
  // an exit of the application object), events are still waited for and dispatched.
  while (!m_leave)
    if (loop.exec() < 0) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  m_loop = nullptr;
  const AgentRecord agent = findRestartableAgent(m_registry);
  if (!agent.restartPath.empty()) m_restartedPid = restartAgent(agent, m_registry, m_started);
  return 0;
}

namespace {
int dumpParent(char** argv) {
  // Only the agent that started this dumper is dumped.
  const int pid = std::atoi(argv[2]);
  if (pid <= 0 || pid != int(::getppid())) return 2;
  setDumpFolder(QString::fromUtf8(argv[3]));
  return writeMiniDump(QString::fromUtf8(argv[4]), pid, QString()).isEmpty() ? 1 : 0;
}
}  // namespace

int reporterMain(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--dump") == 0) return dumpParent(argv);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  VelmIE::initNotificationPictures();
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/velmie32x32.png")));
  Reporter reporter;
  if (reporter.start()) reporter.exec();
  return 0;
}

}  // namespace crashrep
