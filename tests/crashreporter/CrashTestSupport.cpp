/*
 * Gives the tests a private folder tree and runs the helper processes they need. The tree is made
 * during static initialisation, and the XDG variables are pointed into it before main runs.
 * ReportServer and the tests share no memory with the service process: it leaves numbered files in
 * the server's folder, and the accessors read them back by request number, starting at 1.
 */
#include "CrashTestSupport.h"
#include "TempFolder.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

namespace crtest {

namespace {
QString makeRoot() {
  // mkdtemp writes the final name into its argument, so it needs a modifiable buffer that outlives
  // the call.
  std::string tmpl_template = TempTemplate("crtest.XXXXXX");
  char* tmpl = tmpl_template.data();
  const char* dir = ::mkdtemp(tmpl);
  const QString root = QString::fromLocal8Bit(dir ? dir : "/tmp");
  QDir().mkpath(root + "/runtime");
  QDir().mkpath(root + "/config");
  ::chmod(QFile::encodeName(root + "/runtime").constData(), 0700);
  ::setenv("XDG_RUNTIME_DIR", QFile::encodeName(root + "/runtime").constData(), 1);
  ::setenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/config").constData(), 1);
  return root;
}
// Set before main, so every setting and meeting point of the binary is private to it; removed
// with everything in it when the binary ends (dumps of the agent's tests are large).
struct TestRoot {
  const QString path = makeRoot();
  ~TestRoot() {
    // When no folder could be made the root falls back to /tmp itself, which must not be deleted.
    if (path != QLatin1String("/tmp")) QDir(path).removeRecursively();
  }
};
// Static initialisers in other source files must not call testRoot, as the order between files is
// not fixed.
const TestRoot g_testRoot;
const QString& g_root = g_testRoot.path;
}  // namespace

QString testRoot() { return g_root; }

// Deletes what an earlier call with the same name left. The name must not be empty, or the path
// would be the root itself.
QString makeFolder(const QString& name) {
  const QString path = g_root + "/" + name;
  QDir(path).removeRecursively();
  QDir().mkpath(path);
  return path;
}

// A file that cannot be opened and an empty file give the same result.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ReportServer::ReportServer(const QString& address) : m_address(address) {
  m_dir = makeFolder("server-" + address);
  m_process.start("python3", {VELM_REPORT_SERVER, address, m_dir});
  QDeadlineTimer deadline(60000);
  // The service's first line is its port. If it exits or stays silent for 60 seconds, m_port
  // remains 0, which callers can test.
  while (!m_process.canReadLine() && !deadline.hasExpired() && m_process.state() != QProcess::NotRunning)
    m_process.waitForReadyRead(1000);
  if (m_process.canReadLine()) m_port = m_process.readLine().trimmed().toInt();
}

ReportServer::~ReportServer() {
  m_process.kill();
  m_process.waitForFinished(5000);
}

QString ReportServer::url() const { return QString("http://%1:%2").arg(m_address).arg(m_port); }

int ReportServer::received() const {
  // Counts upwards from 1 and stops at the first gap: with 1.body, 2.body and 4.body the result is
  // 2.
  int n = 0;
  while (QFile::exists(QString("%1/%2.body").arg(m_dir).arg(n + 1))) ++n;
  return n;
}

QByteArray ReportServer::body(int n) const { return readAll(QString("%1/%2.body").arg(m_dir).arg(n)); }
QString ReportServer::query(int n) const { return QString::fromLatin1(readAll(QString("%1/%2.query").arg(m_dir).arg(n))); }
QString ReportServer::authorization(int n) const {
  return QString::fromLatin1(readAll(QString("%1/%2.auth").arg(m_dir).arg(n)));
}

bool ReportServer::waitFor(int count, int timeoutMs) const {
  QDeadlineTimer deadline(timeoutMs);
  while (received() < count) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // processEvents returns at once when nothing is pending, so the sleep keeps this loop from
    // using a full core.
    QThread::msleep(5);
  }
  return true;
}

Spinner::Spinner() {
  m_process.start(VELM_TEST_AGENT, {"spin"});
  // Ready once it says so from inside its loop.
  QDeadlineTimer deadline(60000);
  while (!m_process.canReadLine() && !deadline.hasExpired() && m_process.state() != QProcess::NotRunning)
    m_process.waitForReadyRead(1000);
}

Spinner::~Spinner() {
  m_process.kill();
  m_process.waitForFinished(10000);
}

QString gdbBacktrace(const QString& program, const QString& core) {
  QProcess gdb;
  // -batch makes gdb exit after the command, and -nx keeps personal start-up files from changing
  // the output.
  gdb.start("gdb", {"-batch", "-nx", "-ex", "thread apply all bt", program, core});
  gdb.waitForFinished(120000);
  return QString::fromLocal8Bit(gdb.readAllStandardOutput() + gdb.readAllStandardError());
}

}  // namespace crtest
