#include "ToolServices.h"

#include "common/DebugOutput.h"
#include "common/Tools.h"
#include "common/VelmIni.h"
#include "core/DllErrors.h"
#include "core/VelmExceptions.h"
#include "qtvcl/MessageBus.h"
#include "uilib/files/FileExports.h"

#include "IPC_FileArea_Types.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeDatabase>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QTemporaryDir>
#include <QUrl>
#include <QVBoxLayout>


// ---- mobile client version ---------------------------------------------------------------------

QString GetVelmmobileVersion() {
  QTemporaryDir folder;
  const QString local = folder.filePath(QStringLiteral("velmmobile-info"));
  try {
    if (!folder.isValid()) throw EVelmError(QStringLiteral("no temporary folder"));
    FM_RecvFile("velmmobile/bb/velmmobile.jad", QFile::encodeName(local).constData());
  } catch (const EVelmError& e) {
    __DP(QStringLiteral("Unable to download file: ") + e.Message());
    return QStringLiteral("unknown");
  }
  QFile f(local);
  if (!f.open(QIODevice::ReadOnly)) {
    __DP(QStringLiteral("Unable to download file: ") + f.errorString());
    return QStringLiteral("unknown");
  }
  // Lines of a name, a colon and a value.
  for (const QByteArray& line : f.readAll().split('\n')) {
    const qsizetype colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed() == "MIDlet-Version")
      return QString::fromUtf8(line.mid(colon + 1)).trimmed();
  }
  return QString();
}

// ---- documents ---------------------------------------------------------------------------------

namespace tool_services {

QStringList ConfigDirs() {
  QStringList dirs{QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)};
  const QString more = qEnvironmentVariable("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
  dirs += more.split(QLatin1Char(':'), Qt::SkipEmptyParts);
  return dirs;
}

QStringList ApplicationDirs() {
  QStringList dirs;
  for (const QString& d : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
    dirs << d + QStringLiteral("/applications");
  return dirs;
}

// The desktop file of an id, searched in the application folders ("a-b.desktop" may live in a/b.desktop).
QString DesktopFilePath(const QString& id) {
  for (const QString& dir : ApplicationDirs()) {
    if (QFileInfo::exists(dir + QLatin1Char('/') + id)) return dir + QLatin1Char('/') + id;
    QString nested = id;
    nested.replace(QLatin1Char('-'), QLatin1Char('/'));
    if (QFileInfo::exists(dir + QLatin1Char('/') + nested)) return dir + QLatin1Char('/') + nested;
  }
  return {};
}

// Whether the desktop file names a program that is installed.
bool DesktopFileRuns(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
  bool entry = false;
  QString exec, tryExec;
  bool hidden = false;
  while (!f.atEnd()) {
    const QString line = QString::fromUtf8(f.readLine()).trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      entry = line == QLatin1String("[Desktop Entry]");
      continue;
    }
    if (!entry) continue;
    if (line.startsWith(QLatin1String("Exec="))) exec = line.mid(5);
    else if (line.startsWith(QLatin1String("TryExec="))) tryExec = line.mid(8);
    else if (line == QLatin1String("Hidden=true")) hidden = true;
  }
  if (hidden) return false;
  const QString program = !tryExec.isEmpty() ? tryExec : exec.section(QLatin1Char(' '), 0, 0).remove(QLatin1Char('"'));
  if (program.isEmpty()) return false;
  if (program.startsWith(QLatin1Char('/'))) return QFileInfo(program).isExecutable();
  return !QStandardPaths::findExecutable(program).isEmpty();
}

// Desktop file ids listed for the type in the key of a mimeapps.list or mimeinfo.cache section.
QStringList ListedApplications(const QString& file, const QString& section, const QString& mime) {
  QFile f(file);
  QStringList out;
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return out;
  bool inSection = false;
  while (!f.atEnd()) {
    const QString line = QString::fromUtf8(f.readLine()).trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      inSection = line == QLatin1Char('[') + section + QLatin1Char(']');
      continue;
    }
    if (inSection && line.startsWith(mime + QLatin1Char('=')))
      out += line.mid(mime.size() + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
  }
  return out;
}

}  // namespace tool_services

QString DocumentApplication(const QString& documentPath) {
  using namespace tool_services;
  QString mime = QMimeDatabase().mimeTypeForFile(documentPath).name();
  // Without the desktop's MIME database the administrator's manual is still known by its suffix.
  if (mime.isEmpty() && QFileInfo(documentPath).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0)
    mime = QStringLiteral("application/pdf");
  if (mime.isEmpty()) return {};
  QStringList lists;
  for (const QString& d : ConfigDirs()) lists << d + QStringLiteral("/mimeapps.list");
  for (const QString& d : ApplicationDirs()) lists << d + QStringLiteral("/mimeapps.list");
  QStringList candidates;
  for (const QString& l : lists) candidates += ListedApplications(l, QStringLiteral("Default Applications"), mime);
  for (const QString& l : lists) candidates += ListedApplications(l, QStringLiteral("Added Associations"), mime);
  for (const QString& d : ApplicationDirs())
    candidates += ListedApplications(d + QStringLiteral("/mimeinfo.cache"), QStringLiteral("MIME Cache"), mime);
  for (const QString& id : candidates) {
    const QString path = DesktopFilePath(id.trimmed());
    if (!path.isEmpty() && DesktopFileRuns(path)) return id.trimmed();
  }
  return {};
}

bool IsAcrobatNeeded(const QString& documentPath) {
  if (!QFileInfo::exists(documentPath))
    throw EPDFViewError(QStringLiteral("File \"%1\" is not found").arg(documentPath).toStdString());
  return DocumentApplication(documentPath).isEmpty();
}

void CheckForAcrobat(const QString& documentPath, QObject* window, quint32 message) {
  if (!IsAcrobatNeeded(documentPath)) {
    if (window) qtvcl::MessageBus::Post(window, message, qintptr(dsr_OK), 0);
    return;
  }
  if (VelmMessageDlg(QStringLiteral("There is no application associated with Portable Document Format files on your "
                                    "computer.\r\nDo you want to install Adobe Acrobat Reader?"),
                     mtConfirmation, mbYes | mbNo, 0) != mrYes) {
    if (window) qtvcl::MessageBus::Post(window, message, qintptr(dsr_Cancel), 0);
    return;
  }
  auto* thread = new TDownloadAndInstallAcrobatThread(window, message);
  QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
}

// ---- downloading and starting a file -------------------------------------------------------------

const char* const kInstallerDigestSection = "PDF Reader";
const char* const kInstallerDigestKey = "InstallerSHA256";

namespace tool_services {

bool TransferGoesOn(std::int32_t, void* data) { return !static_cast<TDownloadAndStartFileThread*>(data)->StopRequested(); }

QByteArray FileDigest(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  QCryptographicHash h(QCryptographicHash::Sha256);
  if (!h.addData(&f)) return {};
  return h.result().toHex();
}

// A descriptor that becomes readable when the process ends (-1 where the kernel offers none).
int ProcessFd(pid_t pid) {
#ifdef SYS_pidfd_open
  return int(::syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

}  // namespace tool_services

TDownloadAndStartFileThread::TDownloadAndStartFileThread(QObject* window, quint32 message, const QString& fileName,
                                                         const QString& localPath)
    : QThread(window), FWindow(window), FMessage(message), FFileName(fileName), FLocalPath(localPath) {
  FStopEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  ExpectedDigest = SafeReadStringSetting(QLatin1String(kInstallerDigestSection), QLatin1String(kInstallerDigestKey)).trimmed();
}

TDownloadAndStartFileThread::~TDownloadAndStartFileThread() {
  {
    std::lock_guard<std::mutex> g(FWindowLock);
    FWindow = nullptr;
  }
  RequestStop();
  wait();
  if (FStopEvent >= 0) ::close(FStopEvent);
}

void TDownloadAndStartFileThread::RequestStop() {
  FStop = true;
  if (FStopEvent >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(FStopEvent, &one, sizeof one);
  }
}

void TDownloadAndStartFileThread::recv_file() {
  TWorkerErrorFrame frame;
  FM_RecvFile(FFileName.toUtf8().constData(), QFile::encodeName(FLocalPath).constData());
  frame.Check();
}

void TDownloadAndStartFileThread::run() {
  const TDownloadAndStartResult result = Execute();
  std::lock_guard<std::mutex> g(FWindowLock);
  if (FWindow) qtvcl::MessageBus::Post(FWindow, FMessage, qintptr(result), 0);
}

TDownloadAndStartResult TDownloadAndStartFileThread::Execute() {
  TDownloadAndStartResult result = dsr_Error;
  try {
    QFile::remove(FLocalPath);
    try {
      recv_file();
    } catch (...) {
      result = dsr_DownloadError;
    }
    if (result == dsr_DownloadError) {
      __DP(QStringLiteral("PDF reader"), 0, QStringLiteral("Unable to download %1").arg(FFileName));
    } else if (StopRequested() || !QFileInfo::exists(FLocalPath)) {
      result = StopRequested() ? dsr_Terminated : dsr_DownloadError;
    } else {
      result = StartAndWait();
    }
  } catch (...) {
    result = dsr_Error;
  }
  // The downloaded file never stays behind.
  QFile::remove(FLocalPath);
  return result;
}

TDownloadAndStartResult TDownloadAndStartFileThread::StartAndWait() {
  using namespace tool_services;
  // Downloaded code runs only when it is the installer this workstation was told to trust.
  const QByteArray digest = FileDigest(FLocalPath);
  if (ExpectedDigest.isEmpty() || digest.isEmpty() || digest != ExpectedDigest.toLatin1().toLower()) {
    __DP(QStringLiteral("PDF reader"), 0,
         ExpectedDigest.isEmpty()
             ? QStringLiteral("%1 was not started: no SHA-256 digest of a trusted installer is set ([%2] %3 of velmadmin.ini)")
                   .arg(FFileName, QLatin1String(kInstallerDigestSection), QLatin1String(kInstallerDigestKey))
             : QStringLiteral("%1 was not started: its SHA-256 digest %2 is not the trusted installer's").arg(FFileName,
                                                                                                               QString::fromLatin1(digest)));
    return dsr_StartError;
  }
  if (!QFile::setPermissions(FLocalPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
    return dsr_StartError;
  if (StopRequested()) return dsr_Terminated;
  const QByteArray program = QFile::encodeName(FLocalPath);
  char* argv[] = {const_cast<char*>(program.constData()), nullptr};
  pid_t pid = -1;
  if (::posix_spawn(&pid, program.constData(), nullptr, nullptr, argv, environ) != 0 || pid <= 0) return dsr_StartError;
  const int processFd = ProcessFd(pid);
  if (processFd >= 0) {
    // Without limit, until the process ends or a stop is asked.
    pollfd fds[2] = {{processFd, POLLIN, 0}, {FStopEvent, POLLIN, 0}};
    int n;
    do n = ::poll(fds, FStopEvent >= 0 ? 2 : 1, -1);
    while (n < 0 && errno == EINTR);
    ::close(processFd);
    if (!(fds[0].revents & POLLIN)) return dsr_Terminated;  // the process goes on by itself
  }
  int status = 0;
  pid_t done;
  do done = ::waitpid(pid, &status, 0);
  while (done < 0 && errno == EINTR);
  return done == pid && WIFEXITED(status) ? dsr_OK : dsr_ProcessTerminated;
}

TDownloadAndInstallAcrobatThread::TDownloadAndInstallAcrobatThread(QObject* window, quint32 message)
    : TDownloadAndStartFileThread(window, message, QStringLiteral("AcroReader.exe"),
                                  GetVelmLocalAppTempFolder() + QStringLiteral("AcroReader.exe")) {}

void TDownloadAndInstallAcrobatThread::recv_file() {
  TWorkerErrorFrame frame;
  const bool ok = FM_Recv_NoThrow(FileName().toUtf8().constData(), QFile::encodeName(LocalPath()).constData(), IO_UI_ACROREAD,
                                  true, &tool_services::TransferGoesOn, this);
  frame.Check();
  if (!ok && !StopRequested()) throw EVelmError(QStringLiteral("Unable to download %1").arg(FileName()));
}

bool ShowDocument(const QString& documentPath) {
  if (IsAcrobatNeeded(documentPath)) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(documentPath).absoluteFilePath()));
}

// ---- driver upgrade question -------------------------------------------------------------------

TdlgPSQLUpgradeConfirm::TdlgPSQLUpgradeConfirm(QWidget* parent) : TVelmDialog(parent) {
  setObjectName(QStringLiteral("dlgPSQLUpgradeConfirm"));
  setWindowTitle(QStringLiteral("MySQL Upgrade Confirmation"));
  auto* root = new QVBoxLayout(this);
  auto* body = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
  icon->setAlignment(Qt::AlignTop);
  body->addWidget(icon);
  auto* texts = new QVBoxLayout;
  lbCurrent = new QLabel(this);
  lbCurrent->setObjectName(QStringLiteral("lbCurrent"));
  lbNew = new QLabel(this);
  lbNew->setObjectName(QStringLiteral("lbNew"));
  texts->addWidget(lbCurrent);
  texts->addWidget(lbNew);
  texts->addWidget(new QLabel(QStringLiteral("Do you want to upgrade it now?"), this));
  body->addLayout(texts, 1);
  root->addLayout(body);
  auto* buttons = new QHBoxLayout;
  btnYes = new QPushButton(QStringLiteral("Yes"), this);
  btnYes->setObjectName(QStringLiteral("btnYes"));
  btnYes->setDefault(true);
  btnNo = new QPushButton(QStringLiteral("No"), this);
  btnNo->setObjectName(QStringLiteral("btnNo"));
  btnIgnore = new QPushButton(QStringLiteral("No, &do not ask me again"), this);
  btnIgnore->setObjectName(QStringLiteral("btnIgnore"));
  btnHelp = new QPushButton(QStringLiteral("Help"), this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  buttons->addStretch(1);
  for (QPushButton* b : {btnYes, btnNo, btnIgnore, btnHelp}) buttons->addWidget(b);
  root->addLayout(buttons);
  connect(btnYes, &QPushButton::clicked, this, [this] { done(mrYes); });
  connect(btnNo, &QPushButton::clicked, this, [this] { done(mrNo); });
  connect(btnIgnore, &QPushButton::clicked, this, &TdlgPSQLUpgradeConfirm::btnIgnoreClick);
  SetCurrentVersion(QString());
  SetNewVersion(QString());
}

void TdlgPSQLUpgradeConfirm::SetCurrentVersion(const QString& v) {
  lbCurrent->setText(QStringLiteral("The MySQL ODBC driver installed on your computer is version ") + v);
}

void TdlgPSQLUpgradeConfirm::SetNewVersion(const QString& v) {
  lbNew->setText(QStringLiteral("It is recommended that you upgrade to the current version ") + v);
}

void TdlgPSQLUpgradeConfirm::btnIgnoreClick() {
  const QFileInfo driver(DriverFileName);
  ShowInfoDlg(QStringLiteral("You can always upgrade the driver by running %1 from %2")
                  .arg(driver.fileName(), QDir::toNativeSeparators(driver.absolutePath())));
  done(mrIgnore);
}
