// Worker threads that move backup files between the workstation and the system's backup daemon
// portion by portion: a backup into a new "VELMBKP-<address>-<date>-<time>" folder and a restore
// from a chosen backup folder. The daemon session is opened and closed by the caller.
#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

class TWorkerErrorFrame;

namespace BackupThread {

// Result of a thread told to stop.
constexpr int kResultTerminated = 15;
// Result of a thread whose library call or local file failed; ErrorText() says why.
constexpr int kResultFailed = 16;

struct TProgressStatus {
  int CurrentFile = 0;
  int FileCount = 0;
  qint64 BytesRead = 0;  // 64-bit: single files may pass 4 GiB
  qint64 BytesLeft = 0;
};

// True for a name the daemon may give: one plain file name, no folders, no "." or "..".
bool IsPlainBackupFileName(const QString& name);

class TClientBackupRestoreThread : public QThread {
  Q_OBJECT
 public:
  TClientBackupRestoreThread(int session, const QStringList& files, const QString& localDir, QObject* parent = nullptr);

  int SessionHandle() const { return FSession; }
  QString BackupDir() const { return FBackupDir; }
  TProgressStatus Progress() const;
  // 0 success, a negative daemon code, kResultTerminated or kResultFailed.
  int ReturnValue() const { return FResult.load(); }
  QString ErrorText() const;
  // Asks the thread to stop at its next check; a thread waiting for the files wakes at once.
  void Terminate();

 signals:
  // Queued to the owner's thread whenever the current file changes and after every portion.
  void ReportProgress();

 protected:
  void run() override;
  virtual void Execute();
  // Transfers one file; returns 0 or the code that ends the transfer.
  virtual int ProcessFile(const QString& remoteName, const QString& localPath) = 0;
  int ProcessFiles();
  void DoReportProgress();
  void SetProgressBytes(qint64 read, qint64 left);
  void SetResult(int r) { FResult = r; }
  // Raises the library's failure report of the last call as an exception.
  void CheckCall();
  bool Stopping() const { return isInterruptionRequested(); }
  virtual void Failed() {}

  QStringList FFiles;
  int FSession;
  QString FBackupDir;
  QMutex FLock;
  QWaitCondition FWake;

 private:
  TProgressStatus FProgress;
  std::atomic<int> FResult{0};
  QString FError;
  TWorkerErrorFrame* FFrame = nullptr;
};

// A backup to the workstation: waits until the daemon has the files ready, then fetches them.
class TBackupThread : public TClientBackupRestoreThread {
  Q_OBJECT
 public:
  // The files go into a new folder "VELMBKP-<address>-<yyyyMMdd-hhmmss>" inside destDir.
  TBackupThread(int session, const QStringList& files, const QString& destDir, const QString& velmAddress,
                QObject* parent = nullptr);
  // The daemon reported an event: the files may be ready; ask at once from now on.
  void FilesReady();
  // How long one wait for the files lasts at most.
  int WaitMs = 30000;
  // Rounds of asking the daemon whether the files are ready (for tests).
  int ReadyCalls() const { return FReadyCalls.load(); }

 protected:
  void Execute() override;
  int ProcessFile(const QString& remoteName, const QString& localPath) override;
  void Failed() override;

 private:
  bool FSignalled = false;
  bool FCreatedFolder = false;
  std::atomic<int> FReadyCalls{0};
};

// A restore from a backup folder on the workstation: sends the files the daemon asked for.
class TRestoreThread : public TClientBackupRestoreThread {
  Q_OBJECT
 public:
  using TClientBackupRestoreThread::TClientBackupRestoreThread;
  static constexpr qint64 kPortion = 131072;

 protected:
  int ProcessFile(const QString& remoteName, const QString& localPath) override;
};

}  // namespace BackupThread
