// velmmailconnector: the per-user mail-server connector service. Started by VelmAdmin when it is
// not running; one runs per user (a lock in its private runtime folder); it listens on the socket
// there until it is ended. After an upgrade it runs its new binary in its place.
#include "MailConnectorProtocol.h"
#include "MailConnectorService.h"
#include "common/VelmVersionNote.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

VELM_VERSION_NOTE("ProductName\0" "MS Exchange Communicator\0" "ProductVersion\0" VELM_MAILCONNECTOR_VERSION "\0"
                  "FileVersion\0" VELM_MAILCONNECTOR_VERSION "\0");

namespace {

int Fail(const QString& text) {
  std::fprintf(stderr, "velmmailconnector: %s\n", text.toLocal8Bit().constData());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  // The binary as started, before anything changes the working folder.
  const QString binary = QFileInfo(QFile::decodeName(argv[0])).absoluteFilePath();
  QCoreApplication app(argc, argv);
  const QString folder = mailconnector::SocketFolder();
  if (!QFileInfo::exists(folder)) {
    if (!QDir().mkpath(folder)) return Fail(QStringLiteral("cannot make \"%1\"").arg(folder));
    ::chmod(QFile::encodeName(folder).constData(), S_IRWXU);
  }
  if (const QString problem = mailconnector::PrivateFolderProblem(folder); !problem.isEmpty()) return Fail(problem);

  // One service per user: the lock goes with the process (also at an upgrade's exec).
  const QByteArray lockPath = QFile::encodeName(folder + QStringLiteral("/lock"));
  const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0) return Fail(QStringLiteral("cannot open its lock"));
  if (::flock(lock, LOCK_EX | LOCK_NB) != 0) return 0;  // already running

  mailconnector::TMailConnectorService service(mailconnector::ConfigFile(), binary, ::getuid());
  QString error;
  if (!service.Listen(mailconnector::SocketPath(folder), &error)) return Fail(error);
  {
    QSaveFile pid(folder + QStringLiteral("/pid"));
    if (pid.open(QIODevice::WriteOnly)) {
      pid.write(QByteArray::number(qint64(::getpid())) + '\n');
      pid.commit();
    }
  }
  QObject::connect(&service, &mailconnector::TMailConnectorService::Upgraded, &app, [&] {
    service.Close();
    ::close(lock);
    const QByteArray path = QFile::encodeName(binary);
    std::vector<char*> args{const_cast<char*>(path.constData()), nullptr};
    ::execv(path.constData(), args.data());
    std::fprintf(stderr, "velmmailconnector: cannot run the new binary\n");
    app.exit(1);
  });
  return app.exec();
}
