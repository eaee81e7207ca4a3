#include "core/FMThread.h"

#include "core/InternMessages.h"
#include "core/DllErrors.h"
#include "core/VelmExceptions.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>

#include <cmath>

std::atomic<std::int32_t> LastNotified{-1};

bool FileOpProgress(std::int32_t percent, void*) {
  if (LastNotified.exchange(percent) != percent) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
      NotifyAllForms(VELM_FILE_OP_PROGRESS_STEP, percent, 0);
    else if (app)
      QMetaObject::invokeMethod(
          app, [percent] { NotifyAllForms(VELM_FILE_OP_PROGRESS_STEP, percent, 0); }, Qt::QueuedConnection);
  }
  // The library calls this on the thread that runs the transfer: only that transfer's cancel counts.
  QThread* self = QThread::currentThread();
  if (const auto* transfer = qobject_cast<const TFMThread*>(self)) return !transfer->ThreadIsTerminated();
  return !self->isInterruptionRequested();
}

namespace {

const QString kTerminated = QStringLiteral("Process has been terminated");

// Runs one library call on this thread and raises a failure it reported.
template <class F>
void lib(F&& call) {
  TWorkerErrorFrame frame;
  call();
  frame.Check();
}

}  // namespace

// ---- TFMThread ------------------------------------------------------------------------------------

TFMThread::TFMThread(QObject* parent) : QThread(parent) {
  connect(this, &QThread::finished, this, [this] {
    if (m_notify && OnTerminate) OnTerminate();
  });
}

TFMThread::~TFMThread() {
  requestInterruption();
  wait();
}

void TFMThread::Execute() {
  if (ThreadIsTerminated()) m_notify = false;
}

// ---- TFMThreadWithFileName ----------------------------------------------------------------------------

void TFMThreadWithFileName::ReportState(TRPMState state) {
  const QString name = RPMFileName;
  const std::int32_t type = RPMType;
  // Queued to this object (it lives on the user-interface thread): dropped if it is gone.
  QMetaObject::invokeMethod(
      this,
      [this, name, type, state] {
        if (OnRPMStateChanged) OnRPMStateChanged(name, type, state);
      },
      Qt::QueuedConnection);
}

void TFMThreadWithFileName::DoBeforeSend() { ReportState(rpmUpload); }

void TFMThreadWithFileName::DoBeforeCheckSignature() { ReportState(rpmCheck); }

void TFMThreadWithFileName::DoBeforeExtract() { ReportState(rpmExtract); }

bool TFMThreadWithFileName::ExecuteSend() {
  LastNotified = -1;
  QString error;
  bool result = false;
  if (!QFileInfo(RPMFileName).isFile())
    error = QStringLiteral("File \"%1\" does not exist!").arg(RPMFileName);
  else
    result = SendAndCheck(RPMFileName, RPMType, error);
  FOperationResult = result;
  FOperationError = error;
  Execute();
  return result;
}

bool TFMThreadWithFileName::SendAndCheck(const QString& fileName, std::int32_t type, QString& errMsg) {
  errMsg.clear();
  Q_ASSERT(FSendRPMProc);
  if (!FSendRPMProc) {
    errMsg = QStringLiteral("No upload routine");
    return false;
  }
  bool result = false;
  try {
    const QByteArray name8 = fileName.toLocal8Bit();
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (ThreadIsTerminated()) break;  // cancelled before it began: nothing is sent
      DoBeforeSend();
      lib([&] { FSendRPMProc(name8.constData(), &FileOpProgress, nullptr); });
      if (ThreadIsTerminated()) break;
      DoBeforeCheckSignature();
      errMsg.clear();
      result = CheckSignature(fileName, type, errMsg);
      if (result || ThreadIsTerminated()) break;
    }
    if (ThreadIsTerminated()) {
      result = false;
      errMsg = kTerminated;
    }
  } catch (const EVelmDllException& e) {
    result = false;
    errMsg = e.Message();
  }
  return result;
}

bool TFMThreadWithFileName::CheckSignature(const QString& fileName, std::int32_t type, QString& errMsg) {
  errMsg.clear();
  if (!FAsyncSigCheckProc) return true;
  try {
    const QByteArray bare = QFileInfo(fileName).fileName().toLocal8Bit();
    IPC_RPM_Extract_Manager::t_rpm_async_item item{};
    item.type = static_cast<t_rpm_type>(type);
    item.name = const_cast<char*>(bare.constData());  // sent, never freed here
    lib([&] { FAsyncSigCheckProc(&item); });
    return WaitForAsyncRes(false, errMsg);
  } catch (const EVelmDllException& e) {
    errMsg = e.Message();
    return false;
  }
}

bool TFMThreadWithFileName::WaitForAsyncRes(bool skipWait, QString& errMsg) {
  errMsg.clear();
  if (skipWait) return true;
  Q_ASSERT(FGetAsyncStatusProc);
  if (!FGetAsyncStatusProc) {
    errMsg = QStringLiteral("No status routine");
    return false;
  }
  bool ok = false;
  try {
    for (;;) {
      IPC_RPM_Extract_Manager::t_rpm_async_status status{};  // a routine may leave fields unset
      IPC_RPM_Extract_Manager::t_rpm_async_status_Construct(&status);
      struct Release {
        IPC_RPM_Extract_Manager::t_rpm_async_status* s;
        ~Release() { IPC_RPM_Extract_Manager::t_rpm_async_status_Free(s); }
      } release{&status};
      lib([&] { FGetAsyncStatusProc(&status); });
      ok = status.errcode == 0;
      if (ok)
        FileOpProgress(static_cast<std::int32_t>(std::lround(status.progress)), nullptr);
      else
        errMsg = QString::fromLocal8Bit(status.errtext ? status.errtext : "");
      if (status.state == IPC_RPM_Extract_Manager::RPM_STATE_DONE || !ok) break;
      QDeadlineTimer wait(PollInterval);
      while (!wait.hasExpired() && !ThreadIsTerminated()) QThread::msleep(10);
      if (ThreadIsTerminated()) break;
    }
    if (ThreadIsTerminated()) {
      errMsg = kTerminated;
      return false;
    }
    return ok;
  } catch (const EVelmDllException& e) {
    errMsg = e.Message();
    return false;
  }
}
