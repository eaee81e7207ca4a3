/*
 * Copies backup files between a local folder and the daemon on a worker thread, one file at a time
 * and in portions. run() calls Execute and turns exceptions into FError and a failed result;
 * Execute leads to ProcessFiles, which hands each name to the ProcessFile of the backup or restore
 * class. A backup first waits until the daemon is ready, and a failed or stopped one removes the
 * folder it created. FLock guards the progress, the error text and the ready signal, which other
 * threads may read or set.
 */
#include "BackupThread.h"

#include "core/DllErrors.h"
#include "core/VelmExceptions.h"
#include "qtvcl/CodePage1252.h"
#include "uilib/backup/BackupExports.h"

#include "IPC_BackupDaemon.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMutexLocker>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace BackupThread {

namespace {

// Codes are kept as the daemon's signed byte.
int btCode(std::int32_t rc) { return static_cast<std::int8_t>(rc); }

// Negative because btCode yields signed values: a raw 247 becomes -9, while 0 stays 0 and means
// success.
constexpr int kBtInvalidParameter = -9;

// The daemon reads the file names it is sent in the workstation's 8-bit code page.
QByteArray WireName(const QString& name) { return qtvcl::CodePage1252::FromUnicode(name); }

}  // namespace

// ProcessFiles appends the name to the backup folder, so anything that could lead elsewhere is
// refused: \"a/b\", \"..\" and \"C:x\" fail, while \"a.b\" passes. Control characters are refused
// too.
bool IsPlainBackupFileName(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  for (QChar c : name)
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32) return false;
  return true;
}

// ---- common part ----

TClientBackupRestoreThread::TClientBackupRestoreThread(int session, const QStringList& files, const QString& localDir,
                                                       QObject* parent)
    : QThread(parent), FFiles(files), FSession(session), FBackupDir(localDir) {}

// Returns a copy made under the lock, so the caller sees the file number and byte counts from one
// moment.
TProgressStatus TClientBackupRestoreThread::Progress() const {
  QMutexLocker l(const_cast<QMutex*>(&FLock));
  return FProgress;
}

QString TClientBackupRestoreThread::ErrorText() const {
  QMutexLocker l(const_cast<QMutex*>(&FLock));
  return FError;
}

// The request is made before the lock is taken. A waiter tests Stopping() while holding FLock, so
// it either sees the request or is already waiting when wakeAll comes.
void TClientBackupRestoreThread::Terminate() {
  requestInterruption();
  QMutexLocker l(&FLock);
  FWake.wakeAll();
}

// Called right after each daemon call and before its result is used. Outside run() there is no
// frame and it does nothing.
void TClientBackupRestoreThread::CheckCall() {
  if (FFrame) FFrame->Check();
}

// No exception may leave a QThread's run(), so each kind ends here as a text and a failed result.
void TClientBackupRestoreThread::run() {
  TWorkerErrorFrame frame;
  FFrame = &frame;
  try {
    Execute();
  } catch (const EVelmError& e) {
    QMutexLocker l(&FLock);
    FError = e.Message();
    FResult = kResultFailed;
  } catch (const std::exception& e) {
    QMutexLocker l(&FLock);
    FError = QString::fromUtf8(e.what());
    FResult = kResultFailed;
  } catch (...) {
    QMutexLocker l(&FLock);
    FError = QStringLiteral("Unknown error");
    FResult = kResultFailed;
  }
  // The frame lives on this stack, so the pointer is dropped before run() returns.
  FFrame = nullptr;
  // Reached for a stopped run as well as a failed one, and only after Execute has unwound, so
  // files opened by ProcessFile are closed by then.
  if (FResult.load() != 0) Failed();
}

// TBackupThread replaces this with a version that waits for the daemon first.
void TClientBackupRestoreThread::Execute() { SetResult(ProcessFiles()); }

// Stops at the first file that gives a nonzero code and returns that code; later files are not
// tried. An empty list returns 0.
int TClientBackupRestoreThread::ProcessFiles() {
  {
    QMutexLocker l(&FLock);
    FProgress.FileCount = int(FFiles.size());
  }
  for (qsizetype i = 0; i < FFiles.size(); ++i) {
    if (Stopping()) return kResultTerminated;
    {
      QMutexLocker l(&FLock);
      FProgress.CurrentFile = int(i);
      FProgress.BytesRead = 0;
      FProgress.BytesLeft = 0;
    }
    // Emitted after the lock is released: a directly connected slot that calls Progress() would
    // otherwise block on FLock, which is not recursive.
    DoReportProgress();
    const QString& name = FFiles[i];
    if (!IsPlainBackupFileName(name)) {
      QMutexLocker l(&FLock);
      FError = QStringLiteral("The system named a file outside the backup folder: %1").arg(name);
      return kBtInvalidParameter;
    }
    const int rc = ProcessFile(name, FBackupDir + QLatin1Char('/') + name);
    if (rc != 0) return rc;
  }
  return 0;
}

void TClientBackupRestoreThread::DoReportProgress() { emit ReportProgress(); }

void TClientBackupRestoreThread::SetProgressBytes(qint64 read, qint64 left) {
  {
    QMutexLocker l(&FLock);
    FProgress.BytesRead = read;
    FProgress.BytesLeft = left;
  }
  DoReportProgress();
}

// ---- backup ----

TBackupThread::TBackupThread(int session, const QStringList& files, const QString& destDir, const QString& velmAddress,
                             QObject* parent)
    : TClientBackupRestoreThread(session, files, destDir, parent) {
  // Replaces the folder given to the base class with a new one inside it, named after the address
  // and the local time to the second.
  FBackupDir = destDir + QStringLiteral("/VELMBKP-") + velmAddress + QLatin1Char('-') +
               QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
  // True only if this object made the folder. Failed() relies on it, so that a folder which
  // already existed is not deleted.
  FCreatedFolder = !QDir(FBackupDir).exists() && QDir().mkpath(FBackupDir);
}

void TBackupThread::FilesReady() {
  QMutexLocker l(&FLock);
  FSignalled = true;
  FWake.wakeAll();
}

// Asks the daemon until it answers something other than -1, which means not ready yet. Any other
// nonzero answer becomes the result; 0 starts the transfer.
void TBackupThread::Execute() {
  if (!QDir(FBackupDir).exists()) throw std::runtime_error("Cannot create the backup folder " + FBackupDir.toStdString());
  std::int32_t rc = -1;
  do {
    {
      QMutexLocker l(&FLock);
      if (FSignalled) {
        // Once the daemon has reported, ask again after a short pause rather than in a tight loop.
        if (rc == -1 && FReadyCalls > 0 && !Stopping()) FWake.wait(&FLock, 100ul);
      } else {
        // Until the daemon's event, or the end of the wait.
        const QDeadlineTimer deadline(WaitMs);
        while (!FSignalled && !Stopping() && !deadline.hasExpired()) FWake.wait(&FLock, deadline);
      }
    }
    if (Stopping()) {
      SetResult(kResultTerminated);
      return;
    }
    ++FReadyCalls;
    rc = BD_ReadyToTransfer(FSession);
    CheckCall();
  } while (rc == -1);
  SetResult(rc != 0 ? btCode(rc) : ProcessFiles());
}

int TBackupThread::ProcessFile(const QString& remoteName, const QString& localPath) {
  QFile f(localPath);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw std::runtime_error("Cannot create file " + localPath.toStdString() + ": " + f.errorString().toStdString());
  QByteArray name = WireName(remoteName);
  qint64 read = 0;
  qint64 left = 0;
  // The body runs at least once, since only the reply tells how much is left. Replies of 600 bytes
  // with 400 left, then 400 with 0 left, end the loop with read = 1000.
  do {
    if (Stopping()) return kResultTerminated;
    IPC_BackupDaemon::XFileName in;
    std::memset(static_cast<void*>(&in), 0, sizeof in);
    in.sessionHandle_ = FSession;
    in.fileName_ = name.data();
    IPC_BackupDaemon::XBackupPortion p;
    std::memset(static_cast<void*>(&p), 0, sizeof p);
    // Frees the reply at the end of each pass, including the early return and the exceptions
    // below.
    struct Guard {
      IPC_BackupDaemon::XBackupPortion* p;
      ~Guard() { IPC_BackupDaemon::XBackupPortion_Free(p); }
    } guard{&p};
    BD_GetFilePortionFromVelm(&p, &in);
    CheckCall();
    const int rc = btCode(p.result_);
    if (rc != 0) return rc;
    if (p.portion.len > 0 &&
        f.write(reinterpret_cast<const char*>(p.portion.val), qint64(p.portion.len)) != qint64(p.portion.len))
      throw std::runtime_error("Cannot write file " + localPath.toStdString() + ": " + f.errorString().toStdString());
    read += qint64(p.portion.len);
    left = p.bytesLeft_;
    SetProgressBytes(read, left);
  } while (left != 0);
  // Writes are buffered, so a full disk may show up only here; without this test such a file would
  // count as complete.
  if (!f.flush()) throw std::runtime_error("Cannot write file " + localPath.toStdString());
  return 0;
}

void TBackupThread::Failed() {
  // A backup that did not end leaves no folder that would look like a backup.
  if (FCreatedFolder) QDir(FBackupDir).removeRecursively();
}

// ---- restore ----

int TRestoreThread::ProcessFile(const QString& remoteName, const QString& localPath) {
  QFile f(localPath);
  if (!f.open(QIODevice::ReadOnly))
    throw std::runtime_error("Cannot open file " + localPath.toStdString() + ": " + f.errorString().toStdString());
  const qint64 size = f.size();
  QByteArray name = WireName(remoteName);
  std::vector<char> buf(static_cast<size_t>(kPortion));
  qint64 read = 0;
  // Each pass sends what was read, and the last portion may be shorter. For 2500 bytes and a
  // portion size of 1000, the reads are 1000, 1000 and 500, and the progress ends at 2500 read and
  // 0 left.
  for (;;) {
    const qint64 n = f.read(buf.data(), kPortion);
    if (n < 0) throw std::runtime_error("Cannot read file " + localPath.toStdString() + ": " + f.errorString().toStdString());
    if (n == 0) break;
    if (Stopping()) return kResultTerminated;
    IPC_BackupDaemon::XRestorePortion in;
    std::memset(static_cast<void*>(&in), 0, sizeof in);
    in.sessionHandle_ = FSession;
    in.fileName_ = name.data();
    in.portion.len = static_cast<unsigned>(n);
    // The portion points into buf, which is reused for the next read, and name likewise has to
    // stay alive during the call.
    in.portion.val = reinterpret_cast<unsigned char*>(buf.data());
    const int rc = btCode(BD_SendFilePortionToVelm(&in));
    CheckCall();
    if (rc != 0) return rc;
    read += n;
    SetProgressBytes(read, size - read);
  }
  return 0;
}

}  // namespace BackupThread
