/*
 * Wraps the table of installed system-controller calls and decides for each what a missing or
 * failing call means: a default value, an error dialog or an exception for the caller. Call()
 * turns an uninstalled entry into EVelmDllException, so most handlers treat it like a failed call.
 * The simulator answer, the emergency flag and the last system time are kept between calls until
 * ResetSystemControllerState clears them. The patch manager at the end turns patch results into
 * exceptions or a stored warning.
 */
#include "core/SystemController.h"

#include "core/Globals.h"
#include "core/MessageDlg.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"

#include "common/DebugOutput.h"
#include "qtvcl/TextRules.h"

#include "IPC_Global.h"

#include <QElapsedTimer>

#include <optional>

namespace {

// Empty until the system has answered once; a failed query leaves it empty.
std::optional<bool> g_isSimulator;
bool g_emergencyMode = false;
QDateTime g_whenVelmTimeRequested;  // invalid: never read
QDateTime g_velmTime;
// Replaces the computer's clock when set; ResetSystemControllerState leaves it in place.
std::function<QDateTime()> g_clock;

constexpr std::uint32_t kDefaultInternalIP = 0xAC100001u;  // 172.16.0.1

QDateTime Now() { return g_clock ? g_clock() : QDateTime::currentDateTimeUtc(); }

// A wall-clock value of the system, held as a UTC date-time.
QDateTime WallTime(std::int64_t seconds, qint64 ms) {
  // Any zone offset is already in `seconds`; marking the value as UTC keeps Qt from adding the
  // computer's own zone. 100 s and 250 ms become 100250 ms.
  return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + ms, Qt::UTC);
}

template <class F>
const F& Call(const F& f) {
  // The check sits here because calling an empty std::function would throw std::bad_function_call,
  // which the EVelmDllException handlers below do not catch.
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
    // Answers true without storing it, so the next call asks the system again.
    return true;
  }
}

void ResetSimulatorCache() { g_isSimulator.reset(); }

std::uint32_t CurrentApplicationIP(int app) {
  TConnection* conn = VelmConnection();
  return conn ? conn->ApplicationIP(app) : 0;
}

TRecoveryWindows& RecoveryWindows() {
  static TRecoveryWindows windows;
  return windows;
}

void ResetSystemControllerState() {
  g_isSimulator.reset();
  g_emergencyMode = false;
  g_whenVelmTimeRequested = QDateTime();
  g_velmTime = QDateTime();
}

void SetSystemControllerClock(std::function<QDateTime()> now) { g_clock = std::move(now); }

std::uint32_t GetInternalIP() {
  try {
    const auto& c = SystemControllerCalls();
    const std::uint32_t app = c.ApplicationIP ? c.ApplicationIP(AT_IPSWITCH) : 0;
    // The real address is asked for only when the switch application has an address and is not a
    // simulator; otherwise, and on any exception, the default is returned.
    if (app != 0 && !Call(c.SwitchIsSimulator)()) return Call(c.GetInnerBaseIP)();
  } catch (...) {
  }
  return kDefaultInternalIP;
}

QString GetNTPServerComaList(int nodeId) {
  try {
    return qtvcl::TextRules::CommaText(Call(SystemControllerCalls().GetNtpServers)(nodeId));
  } catch (...) {
    // A failure looks the same to the caller as an empty server list.
    return QString();
  }
}

// These three have no handler: a missing or failing call reaches the caller as an exception.
void GetSystemExternalIP(IpDefaults& out) { Call(SystemControllerCalls().GetSimpleIPConfig)(out); }
void SetSystemExternalIP(IpDefaults& in) { Call(SystemControllerCalls().SetSimpleIPConfig)(in); }
void GetSystemExternalIP2(IpDefaults& out) { Call(SystemControllerCalls().GetSystemExtIP)(out); }

namespace {

bool NodeAlive(int nodeId) {
  const auto& alive = SystemControllerCalls().IsNodeAlive;
  // Without an installed check every node counts as not alive.
  return alive && alive(nodeId);
}

}  // namespace

bool Velm_GetTime(QDateTime& whenReq, qint64& roundTrip, QDateTime& velmTime, int nodeId, QDateTime& velmUtcTime) {
  const QDateTime start = Now();
  TSystemTimeReply reply;
  bool result = false;
  // -1 skips the liveness check. For a node that is not alive no request is sent and the result is
  // false, although the outputs are still written, so callers must test the result first.
  if (nodeId == -1 || NodeAlive(nodeId)) {
    try {
      reply = Call(SystemControllerCalls().GetSystemTime)(nodeId);
      result = true;
    } catch (const EVelmDllException& e) {
      ShowDLLException(e);
      // Leaves before the output parameters are assigned; they keep the caller's values.
      return false;
    }
  }
  whenReq = Now();
  // Half the elapsed time estimates the reply's way back. If the request took 80 ms, 40 ms are
  // added: a reply of 1000 s and 200 ms with an offset of 3600 s gives 4600.240 s local and
  // 1000.240 s UTC.
  roundTrip = start.msecsTo(whenReq) / 2;
  velmTime = WallTime(reply.UtcSeconds + reply.LocalOffset, reply.Milliseconds + roundTrip);
  velmUtcTime = WallTime(reply.UtcSeconds, reply.Milliseconds + roundTrip);
  return result;
}

QDateTime Velm_GetLocalTime(bool forceTimeRequest) {
  if (forceTimeRequest || !g_whenVelmTimeRequested.isValid()) {
    qint64 roundTrip = 0;
    QDateTime utc;
    // An invalid request time marks the cache as unread, so the next call tries again.
    if (!Velm_GetTime(g_whenVelmTimeRequested, roundTrip, g_velmTime, -1, utc)) g_whenVelmTimeRequested = QDateTime();
  }
  if (!g_whenVelmTimeRequested.isValid()) return QDateTime();
  // Advances the stored time by what has passed on this computer's clock, without a new request.
  // If 12:00:00 was read at 09:00:00, a call at 09:05:00 returns 12:05:00. A changed offset on the
  // system is noticed only with `forceTimeRequest`.
  return g_velmTime.addMSecs(g_whenVelmTimeRequested.msecsTo(Now()));
}

int Velm_GetLocalOffset(int nodeId) {
  // Zero also stands for a dead node or a failed call, so it cannot be told from a real offset of
  // zero.
  if (nodeId != -1 && !NodeAlive(nodeId)) return 0;
  try {
    return Call(SystemControllerCalls().GetSystemTime)(nodeId).LocalOffset;
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return 0;
  }
}

// Asks the system for its offset on every conversion; when that fails the value stays in UTC.
QDateTime time_t_ToVelmLocalTime(std::int64_t value, int nodeId) { return WallTime(value + Velm_GetLocalOffset(nodeId), 0); }

QString Velm_GetTimeZone(int nodeId) {
  try {
    return QString::fromLocal8Bit(Call(SystemControllerCalls().GetTimeZone)(nodeId));
  } catch (const EVelmDllException&) {
    return QStringLiteral("Unknown");
  }
}

void Velm_SetTimeZone(const QString& zone, int nodeId) {
  try {
    Call(SystemControllerCalls().SetTimeZone)(zone.toLocal8Bit(), nodeId);
  } catch (const EVelmDllException& e) {
    ShowErrorDlg(e.Message());
  }
}

void VelmEmergencyRecoveryMode() {
  bool console = false;
  // Only the console flag matters here; the returned availability is ignored on purpose of the
  // test that follows.
  IsRecoveryModeAvailableEx(console);
  if (!console) {
    // Any start value other than 6 works: if the status call throws, the test below fails and
    // recovery is refused.
    int lark = 100;
    try {
      lark = Call(SystemControllerCalls().GetLarkSystemStatus)();
    } catch (...) {
    }
    if (lark != 6) {
      ShowError(QStringLiteral("System is Not Available. Please enter console mode and restart Admin UI for recovery."));
      return;
    }
  }
  // Set before the dialog opens, so code running under it already sees emergency mode; this
  // function does not clear it afterwards.
  g_emergencyMode = true;
  const TRecoveryWindows& w = RecoveryWindows();
  if (!w.ShowRecoveryDialog) {
    __DP(QStringLiteral("Login"), 0, QStringLiteral("The emergency recovery windows are not part of this program"));
    ShowError(QStringLiteral("Emergency recovery is not available in this version of Admin UI."));
    return;
  }
  bool reinstall = false;
  // The wizard needs a confirmed dialog, the reinstall choice and an installed wizard; if one is
  // missing, nothing more happens.
  if (w.ShowRecoveryDialog(reinstall) == mrOk && reinstall && w.ShowCleanInstallWizard) w.ShowCleanInstallWizard();
}

bool IsRecoveryModeAvailableEx(bool& isConsole) {
  // Cleared first so that a missing call cannot leave the caller's old value standing.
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
    // A status that cannot be read counts as no upgrade running, without telling the user.
    return Call(SystemControllerCalls().GetSystemStatus)().RunTimeState == 1;
  } catch (...) {
    return false;
  }
}

bool VelmRebootRequired() {
  try {
    // Reads the same status as IsFWUpgradeInProgress, but shows a library error and lets other
    // exceptions pass.
    return Call(SystemControllerCalls().GetSystemStatus)().RebootRequested;
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
}

bool SC_IsConsolePort() { return Globals().optVelmBoxIPAddress == QLatin1String("192.168.1.100"); }

bool IsEmergencyRecoveryMode() { return g_emergencyMode; }
void SetEmergencyRecoveryMode(bool on) { g_emergencyMode = on; }

// Returns the status unchanged, so callers can test it while using the text. A status outside the
// three cases leaves `text` as the caller passed it.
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
  // Always asks for the disconnected text, so the label is not blank while no tunnel runs.
  return Analyze_CS_Status(Call(SystemControllerCalls().CSStatusEmerg)(address.toLocal8Bit(), nodeId), true, text);
}

bool ConfirmCSConnect() {
  // Any result other than Yes, such as closing the dialog, counts as refusal.
  return VelmMessageDlg(QStringLiteral("This option will open a secure IP tunnel between your Velm and the Vedavo\r\n"
                                       "Technical Support server.\r\n\r\n"
                                       "This tunnel will be used by Vedavo technical support personnel only to\r\n"
                                       "resolve issues on your Velm.\r\n\r\n"
                                       "Do you agree to establish this secure tunnel?"),
                        mtConfirmation, mbYes | mbNo | mbHelp, 300) == mrYes;
}

// ---- patch manager -----------------------------------------------------------------------------

int TPatchManager::ValidatePatchError(const TPatchResult& err) {
  // Drops the warning of the previous operation, so FWarning describes the latest result only.
  FWarning.clear();
  QString text = QString::fromLocal8Bit(err.Descr.left(255));
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  // A failure is thrown only when it has a description; without one the code is returned, so
  // callers must still compare it with PAM_OK. A success with the text "Restart needed\n" returns
  // PAM_OK and keeps "Restart needed" as the warning.
  if (err.Code != PAM_OK && !text.isEmpty()) throw EVelmError(text);
  FWarning = text;
  return err.Code;
}

QString TPatchManager::GetInfo(int patchId) {
  const TPatchResult r = Call(SystemControllerCalls().GetPatchInfo)(patchId);
  // On success the description is the answer itself, so it bypasses the 255-byte cut and leaves
  // FWarning untouched. A failure without a description ends in an empty string.
  if (r.Code == PAM_OK) return QString::fromLocal8Bit(r.Descr);
  ValidatePatchError(r);
  return QString();
}

QList<TPatchInfo> TPatchManager::GetPatchList() { return Call(SystemControllerCalls().GetPatchList)(); }

int TPatchManager::Remove(int patchId) { return ValidatePatchError(Call(SystemControllerCalls().RemovePatch)(patchId)); }

int TPatchManager::Precheck(const QString& fileName) {
  return ValidatePatchError(Call(SystemControllerCalls().PrecheckPatch)(fileName.toLocal8Bit()));
}

int TPatchManager::Install(const QString& fileName) {
  return ValidatePatchError(Call(SystemControllerCalls().InstallPatch)(fileName.toLocal8Bit()));
}
