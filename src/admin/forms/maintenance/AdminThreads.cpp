/*
 * Runs the blocking library calls of firmware work on worker threads: sending, installing,
 * extracting and reverting packages, fetching a file and formatting the storage card. The calls
 * pass through atLib, which turns an error reported by the library into an exception; the threads
 * built on the FMThread classes catch it, fill FOperationResult and FOperationError and then call
 * Execute. Sending goes through the inherited ExecuteSend, which uses the function pointers set in
 * the constructors. The two clean-install package threads work on a Parser whose component states
 * link them, so uploading has to come before extraction. The revert and format threads report by a
 * posted message and a queued call instead.
 */
#include "AdminThreads.h"

#include "UpdateInstallClasses.h"
#include "common/DebugOutput.h"
#include "core/DllErrors.h"
#include "core/InternMessages.h"
#include "core/MainForm.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "qtvcl/MessageBus.h"
#include "uilib/control/ControlExports.h"
#include "uilib/files/FileExports.h"
#include "uilib/system/SystemExports.h"
#include "uilib/updater/Update_Exports.h"

#include "IPC_CompactFlash.h"
#include "IPC_RPM_Extract_Manager.h"

#include <QFile>
#include <atomic>
#include <QFileInfo>

#include <cstring>

// Of core/SystemController.h, whose SC_IsConsolePort clashes with the control exports'.
bool IsEmergencyRecoveryMode();

namespace {

// One library call on this thread; a failure it reported is raised.
template <class F>
void atLib(F&& call) {
  // The frame has to exist before the call, since it gathers what the library reports on this
  // thread; Check then throws, which the callers below see as EVelmDllException.
  TWorkerErrorFrame frame;
  call();
  frame.Check();
}

}  // namespace

// These three pointers decide which library family ExecuteSend talks to: FM_ here, RPM_ in
// TCleanInstallRPMThread.
TSendRPMThread::TSendRPMThread(QObject* parent) : TFMThreadWithFileName(parent) {
  FSendRPMProc = &FM_SendRpm;
  FAsyncSigCheckProc = &FM_RpmAsyncSigCheck;
  FGetAsyncStatusProc = &FM_RpmAsyncGetStatus;
}

void TSendRPMThread::run() { ExecuteSend(); }

void TReceiveFileThread::run() {
  LastNotified = -1;
  // With the earlier local copy gone before the transfer starts, a failed download does not leave
  // old content under DestFileName.
  if (QFileInfo::exists(DestFileName)) QFile::remove(DestFileName);
  // False before the call, so a throw keeps the failed state and the handler has just the message
  // to add.
  FOperationResult = false;
  try {
    atLib([&] { FM_RecvFile(SrcFileName.toLocal8Bit().constData(), DestFileName.toLocal8Bit().constData()); });
    FOperationResult = true;
  } catch (const EVelmDllException& e) {
    FOperationError = e.Message();
  }
  Execute();
}

TCleanInstallTarget TCleanInstallTarget::FromProgram() {
  // A snapshot of plain values: the worker threads decide by this copy and need not ask the
  // program's connection state while they run.
  TCleanInstallTarget t;
  t.SystemType = GetSystemType();
  t.EmergencyRecovery = IsEmergencyRecoveryMode();
  t.AsyncOperations = AsyncOperationsAreSupportedByVelm();
  return t;
}

TCleanInstallRPMThread::TCleanInstallRPMThread(const TCleanInstallTarget& target, QObject* parent)
    : TFMThreadWithFileName(parent), FTarget(target) {
  FSendRPMProc = &RPM_Send;
  FGetAsyncStatusProc = &RPM_GetAsyncStatus;
  // A null check pointer means no signature check is started. With asynchronous operations
  // supported, type 9 in emergency recovery gets none, while type 1 in recovery keeps it.
  const bool noCheck = !target.AsyncOperations || (target.EmergencyRecovery && target.SystemType != 1);
  FAsyncSigCheckProc = noCheck ? nullptr : &RPM_AsyncSigCheck;
}

// Keeps FInstallType and RPMType in step; change the type through here and not by one of the
// fields.
void TCleanInstallRPMThread::SetInstallType(std::int32_t v) {
  FInstallType = v;
  RPMType = InstType2RpmType(v);
}

// Blocks the calling thread until the library is done. `error` is written on failure alone, so
// callers hand in an empty string.
bool TCleanInstallRPMThread::Install(const QString& file, std::int32_t type, QString& error) {
  try {
    atLib([&] {
      RPM_Install(file.toLocal8Bit().constData(), IPC_Update::t_install_type(type), &FileOpProgress, nullptr);
    });
    return true;
  } catch (const EVelmDllException& e) {
    error = e.Message();
    return false;
  }
}

void TInstallSendRPMThread::run() { ExecuteSend(); }

void TInstallExtractRPMThread::run() {
  LastNotified = -1;
  QString error;
  FOperationResult = Install(RPMFileName, FInstallType, error);
  FOperationError = error;
  Execute();
}

void TUploadCleanInstallPackageThread::run() {
  using namespace UpdateInstall;
  FOperationResult = true;
  FOperationError.clear();
  // Tested before the first upload: when the manufacturing file is absent, nothing is sent and the
  // component states stay as they were.
  if (FTarget.IsFinch() && !Parser->DoesManufacturingPresent) {
    FOperationResult = false;
    FOperationError = QStringLiteral("Manufactiring %1 file required for installation does not exist.")
                          .arg(Parser->ManufacturingComponent.FileName);
    Execute();
    return;
  }
  for (int t : UpdateOrder) {
    TDistribComponent& c = Parser->PackageComponents[size_t(t)];
    // Lets a repeated run resume: a component already at cidsUploaded is skipped and sending
    // begins with the next one in UpdateOrder.
    if (c.State != cidsInitial) continue;
    SetInstallType(RpmType2InstType(t));
    RPMFileName = c.FileName;
    if (!ExecuteSend()) return;  // ExecuteSend has set the result and the error
    c.State = cidsUploaded;
  }
  if (FTarget.IsFinch() && Parser->ManufacturingComponent.State == cidsInitial) {
    RPMFileName = Parser->ManufacturingComponent.FileName;
    if (!ExecuteSend()) return;
    Parser->ManufacturingComponent.State = cidsUploaded;
  }
  Execute();
}

void TExtractCleanInstallPackageThread::run() {
  using namespace UpdateInstall;
  LastNotified = -1;
  // Here one library call installs all three components, whatever their State. The other branch
  // installs them one by one and takes those at cidsUploaded.
  if (FTarget.AsyncOperations || FTarget.IsFinch()) {
    // These arrays own the bytes that the pack's name fields point at, so they must live until
    // RPM_AsyncCleanInstall has returned.
    QByteArray names[3];
    IPC_RPM_Extract_Manager::t_rpm_pack pack;
    std::memset(static_cast<void*>(&pack), 0, sizeof pack);
    // The component type is the index: 0 apps, 1 fs, 2 kernel. Reordering this array would put
    // names into the wrong slots.
    IPC_RPM_Extract_Manager::t_rpm_async_item* items[3] = {&pack.apps, &pack.fs, &pack.kernel};
    for (int t : UpdateOrder) {
      QString name = QFileInfo(Parser->PackageComponents[size_t(t)].FileName).fileName();
      // The manufacturing file travels in the kernel's name field, after a semicolon: "k.rpm" and
      // "m.rpm" give "k.rpm;m.rpm". Directories are stripped from both.
      if (t == 2 && FTarget.IsFinch() && !Parser->ManufacturingComponent.FileName.isEmpty())
        name += QLatin1Char(';') + QFileInfo(Parser->ManufacturingComponent.FileName).fileName();
      names[t] = name.toLocal8Bit();
      items[t]->type = t_rpm_type(t);
      items[t]->name = names[t].data();
    }
    RPMType = 0;
    RPMFileName = QString::fromLocal8Bit(names[0]);
    DoBeforeExtract();
    QString error;
    try {
      atLib([&] { RPM_AsyncCleanInstall(&pack); });
      // The call above only starts the work; the outcome and its error text come from this wait.
      FOperationResult = WaitForAsyncRes(FTarget.SystemType == 9, error);
    } catch (const EVelmDllException& e) {
      FOperationResult = false;
      error = e.Message();
    }
    FOperationError = error;
  } else {
    FOperationResult = true;
    for (int t : UpdateOrder) {
      TDistribComponent& c = Parser->PackageComponents[size_t(t)];
      if (c.State != cidsUploaded) continue;
      SetInstallType(RpmType2InstType(t));
      RPMFileName = c.FileName;
      DoBeforeExtract();
      QString error;
      // The first failure ends the loop. The failed component stays at cidsUploaded and the
      // finished ones are at cidsExtracted, so another run starts again at the failed one.
      if (!Install(RPMFileName, FInstallType, error)) {
        FOperationResult = false;
        FOperationError = error;
        break;
      }
      c.State = cidsExtracted;
    }
  }
  Execute();
}

void TExtractRPMThread::run() {
  try {
    atLib([&] { FM_ExtractRpm(RPMFileName.toLocal8Bit().constData(), t_rpm_type(RPMType)); });
    FOperationResult = true;
  } catch (const EVelmDllException& e) {
    FOperationResult = false;
    FOperationError = e.Message();
  }
  Execute();
}

void TExtractLanguagePackageThread::run() {
  LastNotified = -1;
  try {
    atLib([&] { FM_ExtractLangRpm(RPMFileName.toLocal8Bit().constData()); });
    FOperationResult = true;
  } catch (const EVelmDllException& e) {
    FOperationResult = false;
    FOperationError = e.Message();
  }
  Execute();
}

namespace {
std::atomic<int> g_revertsRunning{0};
}

// Catches everything, because an exception leaving a thread's run would end the program. The
// message is posted after a failure too, so its arrival does not mean success.
void TRevertRPMThread::run() {
  try {
    atLib([] { FM_RevertRpm(); });
    __DP(QStringLiteral("InternMsg"), 1, QStringLiteral("RPM Reverted successfuly"));
  } catch (...) {
    __DP(QStringLiteral("InternMsg"), 1, QStringLiteral("Revert RPM failed"));
  }
  if (QObject* main = MainForm()) qtvcl::MessageBus::Post(main, VELM_REVERT_RPM_FINISHED, 0, 0);
  --g_revertsRunning;
}

void StartRevertRpmThread() {
  auto* t = new TRevertRPMThread;
  QObject::connect(t, &QThread::finished, t, &QObject::deleteLater);
  // Counted before the start; otherwise a fast thread could decrement first and the count would
  // briefly be wrong.
  ++g_revertsRunning;
  t->start(QThread::LowPriority);
}

int RevertRpmThreadsRunning() { return g_revertsRunning.load(); }

void TFormatCFThread::run() {
  IPC_CompactFlash::t_CF_run_status res;
  // Zeroed so that the Free at the end finds null pointers when the command throws before filling
  // the record.
  std::memset(static_cast<void*>(&res), 0, sizeof res);
  IPC_CompactFlash::t_CF_RunCmd cmd{IPC_CompactFlash::CF_FORMAT_DISK, nullptr};
  Status = cff_Started;
  StartDate = QDateTime::currentDateTime();
  try {
    atLib([&] { UPDLark_CF_RunCmd(&res, &cmd); });
    Status = cff_Finished;
    const int ret = int(res.ret);
    // Copied into a QString now, because the record is freed when run ends while the queued call
    // runs later, on the thread this object belongs to.
    const QString text = QString::fromLocal8Bit(res.str ? res.str : "");
    QMetaObject::invokeMethod(
        this,
        [this, ret, text] {
          if (OnFormatFinish) OnFormatFinish(ret, text);
        },
        Qt::QueuedConnection);
  } catch (...) {
    Status = cff_FailedToStart;
  }
  IPC_CompactFlash::t_CF_run_status_Free(&res);
}
