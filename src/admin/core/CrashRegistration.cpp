#include "core/CrashRegistration.h"

#include "common/DebugOutput.h"

#include "agent/CrashAgent.h"
#include "platform/UserFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <cstdlib>

namespace {

const QString kDebugGroup = QStringLiteral("CrashReporter");

// $XDG_STATE_HOME/Vedavo/VelmAdmin/<name>, else below ~/.local/state; made 0700 when missing.
QString StateFolder(const QString& name) {
  const QString base =
      QFile::decodeName(velm::platform::user_folder(velm::platform::UserBase::state, "VelmAdmin").c_str());
  if (base.isEmpty()) return QString();
  const QString folder = base + QLatin1Char('/') + name;
  if (!QFileInfo(folder).isDir()) {
    if (!QDir().mkpath(folder)) return QString();
    ::chmod(QFile::encodeName(folder).constData(), 0700);
  }
  return folder;
}

}  // namespace

QString CrashReporterProgram() {
  if (const char* set = std::getenv("VELM_CRASH_REPORTER")) return QString::fromLocal8Bit(set);
  return QCoreApplication::applicationDirPath() + QStringLiteral("/CrashReporter");
}

QString CrashLogFolder() { return StateFolder(QStringLiteral("Logs")); }
QString CrashArchiveFolder() { return StateFolder(QStringLiteral("Reports")); }

crashrep::AgentRecord VelmAdminAgentRecord() {
  // The reporter's own default prompts ("VelmAdmin  experienced a problem. ...").
  return crashrep::makeUserRequestRecord("VelmAdmin", 6, 0, std::string(), std::string(),
                                         {CrashLogFolder().toStdString()}, "VelmAdmin",
                                         CrashArchiveFolder().toStdString(), std::string(), std::string());
}

TCrashRegistration::TCrashRegistration() {
  m_heartbeat.setInterval(kHeartbeatMs);
  connect(&m_heartbeat, &QTimer::timeout, this, [] { crashrep::CrashAgent::answerHeartbeat(); });
}

TCrashRegistration::~TCrashRegistration() { Stop(); }

bool TCrashRegistration::Start() {
  if (m_registered) return true;
  const QString program = CrashReporterProgram();
  if (program.isEmpty()) {
    __DP(kDebugGroup, 2, QStringLiteral("Crash reporting is turned off"));
    return false;
  }
  const crashrep::AgentRecord record = VelmAdminAgentRecord();
  if (record.files.front().empty() || record.zipFolder.empty()) {
    __DP(kDebugGroup, 1, QStringLiteral("No folder for logs and reports; not registered with the crash reporter"));
    return false;
  }
  std::string path = QFile::encodeName(program).toStdString();
  if (!QFileInfo(program).isExecutable()) {
    __DP(kDebugGroup, 1, QStringLiteral("No crash reporter at ") + program);
    path.clear();  // registered without crash dumps
  } else if (!crashrep::CrashAgent::startReporter(path, kStartTimeoutMs)) {
    __DP(kDebugGroup, 1, QStringLiteral("The crash reporter did not start: ") + program);
  }
  // Registered even without a running reporter: one started later finds the record.
  if (!crashrep::CrashAgent::start(record, path)) {
    __DP(kDebugGroup, 1, QStringLiteral("Registering with the crash reporter failed"));
    return false;
  }
  m_registered = true;
  m_heartbeat.start();
  __DP(kDebugGroup, 2, QStringLiteral("Registered with the crash reporter"));
  return true;
}

void TCrashRegistration::Stop() {
  m_heartbeat.stop();
  if (!m_registered) return;
  crashrep::CrashAgent::stop();
  m_registered = false;
}
