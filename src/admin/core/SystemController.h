// Thin calls to the system controller with the program's error policies: simulator, emergency
// recovery availability, run-time status, technical-support tunnel status texts, and the patch
// manager. The calls themselves come from the system-control component, which installs them in
// SystemControllerCalls(); a call that is not installed fails as a missing service does.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

struct TSystemRunStatus {
  int Condition = 0;     // application state while not ready (0 to 9)
  int RunTimeState = 0;  // 1: firmware upgrade running
  bool RebootRequested = false;
};

struct TPatchResult {
  int Code = 0;
  QByteArray Descr;  // 8-bit
};

enum TCSStatus : int { CS_NOT_RUNNING = 0, CS_CONNECTING = 1, CS_CONNECTED = 2 };

enum PAM_Err_Code : int {
  PAM_OK = 0, PAM_ERROR = 1, PAM_SYNTAX_ERROR_1 = 9, PAM_BUSY = 10, PAM_SYNTAX_ERROR_2 = 255, PAM_NO_SCRIPT = 512
};

// Library calls raise the program's library exceptions (through the error callback) on failure.
struct TSystemControllerCalls {
  std::function<bool()> IsSimulator;
  std::function<bool(const QByteArray& address, bool& isConsole)> IsEmergencyConnectionReady;
  std::function<TSystemRunStatus()> GetSystemStatus;
  std::function<TSystemRunStatus()> GetNonReadySystemStatus;
  std::function<int(int node)> CSStatus;
  std::function<int(const QByteArray& address, int node)> CSStatusEmerg;
  std::function<void(const QByteArray& address, const QByteArray& server, int node)> CSConnectEmerg;
  std::function<TPatchResult(int id)> GetPatchInfo;
  std::function<TPatchResult(int id)> RemovePatch;
  std::function<TPatchResult(const QByteArray& file)> PrecheckPatch;
  std::function<TPatchResult(const QByteArray& file)> InstallPatch;
};
TSystemControllerCalls& SystemControllerCalls();

// Asked once per run and cached; a failure answers true without caching.
bool Is_Simulator();
void ResetSimulatorCache();
bool IsRecoveryModeAvailable();
bool IsRecoveryModeAvailableEx(bool& isConsole);
bool IsFWUpgradeInProgress();
// A library error is shown and answers false.
bool VelmRebootRequired();
bool SC_IsConsolePort();
bool IsEmergencyRecoveryMode();
void SetEmergencyRecoveryMode(bool on);

int Analyze_CS_Status(int status, bool disconnectedText, QString& text);
int CS_GetStatus(bool disconnectedText, QString& text, int nodeId);
// Through the emergency link to `address`; always with the "disconnected" text.
int CS_GetStatus_Emerg(const QString& address, QString& text, int nodeId);
bool ConfirmCSConnect();

class TPatchManager {
public:
  // The non-fatal text of the last operation.
  QString Warning() const { return FWarning; }
  // The information text; a failure with a description raises EVelmError.
  QString GetInfo(int patchId);
  int Remove(int patchId);
  int Precheck(const QString& fileName);
  int Install(const QString& fileName);
  // Raises EVelmError with the description when the code is a failure and the description is
  // not empty; else keeps the description as the warning and returns the code.
  int ValidatePatchError(const TPatchResult& err);

private:
  QString FWarning;
};
