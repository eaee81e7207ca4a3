#include "core/SystemController.h"

#include "core/Globals.h"
#include "core/MessageDlg.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"

#include <optional>

namespace {

std::optional<bool> g_isSimulator;
bool g_emergencyMode = false;

template <class F>
const F& Call(const F& f) {
  if (!f) throw EVelmDllException(QStringLiteral("The system controller does not offer this call"));
  return f;
}

QByteArray SystemAddress() { return Globals().optVelmBoxIPAddress.toLocal8Bit(); }

}  // namespace

TSystemControllerCalls& SystemControllerCalls() {
  static TSystemControllerCalls calls;
  return calls;
}

bool Is_Simulator() {
  if (g_isSimulator) return *g_isSimulator;
  try {
    g_isSimulator = Call(SystemControllerCalls().IsSimulator)();
    return *g_isSimulator;
  } catch (...) {
    return true;
  }
}

void ResetSimulatorCache() { g_isSimulator.reset(); }

bool IsRecoveryModeAvailableEx(bool& isConsole) {
  isConsole = false;
  try {
    return Call(SystemControllerCalls().IsEmergencyConnectionReady)(SystemAddress(), isConsole);
  } catch (...) {
    return false;
  }
}

bool IsRecoveryModeAvailable() {
  bool console = false;
  return IsRecoveryModeAvailableEx(console);
}

bool IsFWUpgradeInProgress() {
  try {
    return Call(SystemControllerCalls().GetSystemStatus)().RunTimeState == 1;
  } catch (...) {
    return false;
  }
}

bool VelmRebootRequired() {
  try {
    return Call(SystemControllerCalls().GetSystemStatus)().RebootRequested;
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
}

bool SC_IsConsolePort() { return Globals().optVelmBoxIPAddress == QLatin1String("192.168.1.100"); }

bool IsEmergencyRecoveryMode() { return g_emergencyMode; }
void SetEmergencyRecoveryMode(bool on) { g_emergencyMode = on; }

int Analyze_CS_Status(int status, bool disconnectedText, QString& text) {
  switch (status) {
    case CS_NOT_RUNNING:
      text = disconnectedText ? QStringLiteral("Technical support: Disconnected") : QString();
      break;
    case CS_CONNECTING:
      text = QStringLiteral("Technical support : Connecting to %1  ...").arg(Globals().optTechSupport);
      break;
    case CS_CONNECTED:
      text = QStringLiteral("Technical support : Connected to %1").arg(Globals().optTechSupport);
      break;
    default: break;
  }
  return status;
}

int CS_GetStatus(bool disconnectedText, QString& text, int nodeId) {
  return Analyze_CS_Status(Call(SystemControllerCalls().CSStatus)(nodeId), disconnectedText, text);
}

int CS_GetStatus_Emerg(const QString& address, QString& text, int nodeId) {
  return Analyze_CS_Status(Call(SystemControllerCalls().CSStatusEmerg)(address.toLocal8Bit(), nodeId), true, text);
}

bool ConfirmCSConnect() {
  return VelmMessageDlg(QStringLiteral("This option will open a secure IP tunnel between your Velm and the Vedavo\r\n"
                                       "Technical Support server.\r\n\r\n"
                                       "This tunnel will be used by Vedavo technical support personnel only to\r\n"
                                       "resolve issues on your Velm.\r\n\r\n"
                                       "Do you agree to establish this secure tunnel?"),
                        mtConfirmation, mbYes | mbNo | mbHelp, 300) == mrYes;
}

// ---- patch manager -----------------------------------------------------------------------------

int TPatchManager::ValidatePatchError(const TPatchResult& err) {
  FWarning.clear();
  QString text = QString::fromLocal8Bit(err.Descr.left(255));
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  if (err.Code != PAM_OK && !text.isEmpty()) throw EVelmError(text);
  FWarning = text;
  return err.Code;
}

QString TPatchManager::GetInfo(int patchId) {
  const TPatchResult r = Call(SystemControllerCalls().GetPatchInfo)(patchId);
  if (r.Code == PAM_OK) return QString::fromLocal8Bit(r.Descr);
  ValidatePatchError(r);
  return QString();
}

int TPatchManager::Remove(int patchId) { return ValidatePatchError(Call(SystemControllerCalls().RemovePatch)(patchId)); }

int TPatchManager::Precheck(const QString& fileName) {
  return ValidatePatchError(Call(SystemControllerCalls().PrecheckPatch)(fileName.toLocal8Bit()));
}

int TPatchManager::Install(const QString& fileName) {
  return ValidatePatchError(Call(SystemControllerCalls().InstallPatch)(fileName.toLocal8Bit()));
}
