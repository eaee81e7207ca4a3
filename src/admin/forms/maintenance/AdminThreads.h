// Worker threads of firmware work: package uploads with the system's signature check, file
// downloads, extraction and installation of components, clean installs from a package, the revert
// of the last package and the storage-card format. Each runs one blocking operation; results come
// back through OnTerminate, stage reports through OnRPMStateChanged and progress through
// VELM_FILE_OP_PROGRESS_STEP.
#pragma once

#include "core/FMThread.h"

#include <QDateTime>

#include <functional>

namespace UpdateInstall {
class TPackageParser;
}
namespace IPC_CompactFlash {
struct t_CF_run_status;
}

inline std::int32_t RpmType2InstType(std::int32_t t) { return t; }
inline std::int32_t InstType2RpmType(std::int32_t t) { return t; }

class TSendRPMThread : public TFMThreadWithFileName {
  Q_OBJECT
 public:
  explicit TSendRPMThread(QObject* parent = nullptr);

 protected:
  void run() override;
};

class TReceiveFileThread : public TFMThread {
  Q_OBJECT
 public:
  using TFMThread::TFMThread;
  QString SrcFileName;   // on the system
  QString DestFileName;  // local; an existing file is replaced

 protected:
  void run() override;
};

// What a clean install's threads know of the connected system, read on the user-interface thread.
struct TCleanInstallTarget {
  std::int32_t SystemType = -1;
  bool EmergencyRecovery = false;
  bool AsyncOperations = false;
  static TCleanInstallTarget FromProgram();
  bool IsFinch() const { return SystemType == 9 && !EmergencyRecovery; }
};

class TCleanInstallRPMThread : public TFMThreadWithFileName {
  Q_OBJECT
 public:
  explicit TCleanInstallRPMThread(const TCleanInstallTarget& target, QObject* parent = nullptr);
  std::int32_t InstallType() const { return FInstallType; }
  void SetInstallType(std::int32_t v);
  bool Install(const QString& file, std::int32_t type, QString& error);

 protected:
  TCleanInstallTarget FTarget;
  std::int32_t FInstallType = 0;
};

class TInstallSendRPMThread : public TCleanInstallRPMThread {
  Q_OBJECT
 public:
  using TCleanInstallRPMThread::TCleanInstallRPMThread;
  int DependencyIndex = 0;

 protected:
  void run() override;
};

class TInstallExtractRPMThread : public TCleanInstallRPMThread {
  Q_OBJECT
 public:
  using TCleanInstallRPMThread::TCleanInstallRPMThread;
  int DependencyIndex = 0;

 protected:
  void run() override;
};

// The components of a package, kernel first; a component's State records how far it got, so a
// repeated run continues where the last one stopped.
class TUploadCleanInstallPackageThread : public TCleanInstallRPMThread {
  Q_OBJECT
 public:
  using TCleanInstallRPMThread::TCleanInstallRPMThread;
  UpdateInstall::TPackageParser* Parser = nullptr;

 protected:
  void run() override;
};

class TExtractCleanInstallPackageThread : public TCleanInstallRPMThread {
  Q_OBJECT
 public:
  using TCleanInstallRPMThread::TCleanInstallRPMThread;
  UpdateInstall::TPackageParser* Parser = nullptr;

 protected:
  void run() override;
};

class TExtractRPMThread : public TFMThreadWithFileName {
  Q_OBJECT
 public:
  using TFMThreadWithFileName::TFMThreadWithFileName;

 protected:
  void run() override;
};

class TExtractLanguagePackageThread : public TFMThreadWithFileName {
  Q_OBJECT
 public:
  using TFMThreadWithFileName::TFMThreadWithFileName;

 protected:
  void run() override;
};

// Reverts the last package and tells the main window (VELM_REVERT_RPM_FINISHED).
class TRevertRPMThread : public QThread {
  Q_OBJECT
 public:
  using QThread::QThread;
  ~TRevertRPMThread() override { wait(); }

 protected:
  void run() override;
};

enum TCFFormatStatus { cff_NotStarted = 0, cff_Started = 1, cff_Finished = 2, cff_FailedToStart = 3 };

class TFormatCFThread : public QThread {
  Q_OBJECT
 public:
  using QThread::QThread;
  ~TFormatCFThread() override { wait(); }
  std::atomic<int> Status{cff_NotStarted};
  QDateTime StartDate;
  // The format's result, on the user-interface thread; not called when the format did not start.
  std::function<void(int ret, const QString& text)> OnFormatFinish;

 protected:
  void run() override;
};

// Starts the revert of the last package on a thread of its own that deletes itself.
void StartRevertRpmThread();
// The reverts started and not yet done.
int RevertRpmThreadsRunning();
