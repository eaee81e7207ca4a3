// Worker threads of long file operations: a base with a result, an error text and its own cancel
// flag, and the package upload that has the system check the package's
// signature (two attempts). FileOpProgress is the progress routine of all these transfers.
#pragma once

#include "core/FileIO.h"

#include "IPC_RPM_Extract_Manager.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>

enum TRPMState { rpmUpload = 0, rpmCheck = 1, rpmExtract = 2 };

// The percentage last broadcast; -1 when a transfer starts.
extern std::atomic<std::int32_t> LastNotified;

// Broadcasts VELM_FILE_OP_PROGRESS_STEP (percent, 0) to every window of the program when the
// percentage differs from the last one (from a worker the broadcast is posted to the
// user-interface thread); false (cancel) once the calling transfer thread was cancelled or asked to
// stop. A cancel reaches only the transfer it was meant for.
bool FileOpProgress(std::int32_t percent, void* data);

class TFMThread : public QThread {
  Q_OBJECT
public:
  explicit TFMThread(QObject* parent = nullptr);
  // Asks the thread to stop and waits for it.
  ~TFMThread() override;

  bool OperationResult() const { return FOperationResult; }
  const QString& OperationError() const { return FOperationError; }
  // Asks this thread's operation to stop (also before it starts); other transfers go on.
  void Cancel() { FCancelled = true; }
  bool ThreadIsTerminated() const { return FCancelled || isInterruptionRequested(); }
  // True once the body has ended cancelled: OnTerminate does not run, so an owner that waits for
  // the end watches QThread::finished and asks this.
  bool EndedCancelled() const { return !m_notify; }

  // Runs on the user-interface thread when the thread has ended, unless it was cancelled.
  std::function<void()> OnTerminate;

protected:
  // The end of every thread body: a cancelled thread ends without OnTerminate.
  void Execute();

  bool FOperationResult = false;
  QString FOperationError;

private:
  std::atomic<bool> m_notify{true};
  std::atomic<bool> FCancelled{false};
};

using TSendRPMProc = void (*)(const char* fileName, TProgressFunc progress, void* data);
using TAsyncSigCheckProc = void (*)(IPC_RPM_Extract_Manager::t_rpm_async_item* item);
using TGetAsyncStatusProc = void (*)(IPC_RPM_Extract_Manager::t_rpm_async_status* status);

class TFMThreadWithFileName : public TFMThread {
  Q_OBJECT
public:
  using TFMThread::TFMThread;

  QString RPMFileName;
  std::int32_t RPMType = 0;  // t_rpm_type
  // Stage reports, delivered on the user-interface thread.
  std::function<void(const QString& fileName, std::int32_t type, TRPMState state)> OnRPMStateChanged;

  // The package upload's thread body: the file must exist, then SendAndCheck.
  bool ExecuteSend();
  // Upload and signature check, a second time when the check fails.
  bool SendAndCheck(const QString& fileName, std::int32_t type, QString& errMsg);
  // Starts the system's check of the uploaded package (when there is a routine for it) and waits
  // for its outcome; without one the upload alone counts.
  bool CheckSignature(const QString& fileName, std::int32_t type, QString& errMsg);
  // Polls the asynchronous operation every PollInterval ms until it is done, fails or the thread
  // is cancelled.
  bool WaitForAsyncRes(bool skipWait, QString& errMsg);

  int PollInterval = 500;

protected:
  void DoBeforeSend();
  void DoBeforeCheckSignature();
  void DoBeforeExtract();

  TSendRPMProc FSendRPMProc = nullptr;
  TAsyncSigCheckProc FAsyncSigCheckProc = nullptr;
  TGetAsyncStatusProc FGetAsyncStatusProc = nullptr;

private:
  void ReportState(TRPMState state);
};
