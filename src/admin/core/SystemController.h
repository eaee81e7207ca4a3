// Thin calls to the system controller with the program's error policies: simulator, internal
// and external addresses, NTP servers, time and time zone of a node, emergency recovery,
// run-time status, technical-support tunnel status texts, and the patch manager. The calls run
// over SystemControllerCalls(): the start-up installs the library's (InstallLibrarySystemControllerCalls),
// tests may install stand-ins; a call that is not installed fails as a missing service does.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

#include "IPC_IpDefaults.h"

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

// A node's time as the system controller reads it.
struct TSystemTimeReply {
  std::int64_t UtcSeconds = 0;
  int Milliseconds = 0;
  int LocalOffset = 0;  // seconds east of UTC
};

struct TPatchInfo {
  int Id = 0;
  QString Name;
};

// Library calls raise the program's library exceptions (through the error callback) on failure.
struct TSystemControllerCalls {
  std::function<bool()> IsSimulator;
  // The switch application's own answer (the data manager's), asked before the inner address.
  std::function<bool()> SwitchIsSimulator;
  std::function<std::uint32_t()> GetInnerBaseIP;
  // The address of a system application (AT_IPSWITCH, ...) on the current connection; 0 for none.
  std::function<std::uint32_t(int app)> ApplicationIP;
  std::function<QStringList(int node)> GetNtpServers;
  std::function<void(IpDefaults& out)> GetSimpleIPConfig;
  std::function<void(IpDefaults& in)> SetSimpleIPConfig;
  std::function<void(IpDefaults& out)> GetSystemExtIP;
  std::function<TSystemTimeReply(int node)> GetSystemTime;
  std::function<QByteArray(int node)> GetTimeZone;
  std::function<void(const QByteArray& zone, int node)> SetTimeZone;
  // Whether an expansion unit of this system is connected (the library's calls ask the units'
  // links); not installed: no unit is.
  std::function<bool(int node)> IsNodeAlive;
  // The small model's recovery-loader status (6: the previous start failed); 100 when the update
  // service cannot be reached.
  std::function<int()> GetLarkSystemStatus;
  std::function<bool(const QByteArray& address, bool& isConsole)> IsEmergencyConnectionReady;
  std::function<TSystemRunStatus()> GetSystemStatus;
  std::function<TSystemRunStatus()> GetNonReadySystemStatus;
  std::function<int(int node)> CSStatus;
  std::function<int(const QByteArray& address, int node)> CSStatusEmerg;
  std::function<bool()> CSIsConnectionRequired;
  // The system's update application can be reached.
  std::function<bool()> UpdateReady;
  std::function<void(const QByteArray& server, int node)> CSConnect;
  std::function<void(int node)> CSDisconnect;
  std::function<void(const QByteArray& address, const QByteArray& server, int node)> CSConnectEmerg;
  std::function<QList<TPatchInfo>()> GetPatchList;
  std::function<TPatchResult(int id)> GetPatchInfo;
  std::function<TPatchResult(int id)> RemovePatch;
  std::function<TPatchResult(const QByteArray& file)> PrecheckPatch;
  std::function<TPatchResult(const QByteArray& file)> InstallPatch;
};
TSystemControllerCalls& SystemControllerCalls();
// The address of a system application on the current connection; 0 without one.
std::uint32_t CurrentApplicationIP(int app);
// Installs the calls of VelmUILibA (the program's start-up does this).
void InstallLibrarySystemControllerCalls();

// What the emergency recovery shows: the recovery dialog (its modal result and whether the user
// chose to reinstall) and the update wizard in clean-install mode. The maintenance windows
// install them; without them the recovery mode ends after a message.
struct TRecoveryWindows {
  std::function<int(bool& reinstall)> ShowRecoveryDialog;
  std::function<void()> ShowCleanInstallWizard;
};
TRecoveryWindows& RecoveryWindows();

// Module start: forgets the simulator answer, the time reading and the emergency mode.
void ResetSystemControllerState();

// Asked once per run and cached; a failure answers true without caching.
bool Is_Simulator();
void ResetSimulatorCache();
bool IsRecoveryModeAvailable();
bool IsRecoveryModeAvailableEx(bool& isConsole);
bool IsFWUpgradeInProgress();
// A library error is shown and answers false.
bool VelmRebootRequired();
bool SC_IsConsolePort();

// 172.16.0.1 unless the switch application has an address and is no simulator; then the
// system's inner base address. Failures answer 172.16.0.1.
std::uint32_t GetInternalIP();
// The node's NTP servers as comma text (a name holding a blank, a comma or a quote is quoted);
// empty on an empty list or a failure.
QString GetNTPServerComaList(int nodeId);
// The system's simple IP configuration (errors pass to the caller).
void GetSystemExternalIP(IpDefaults& out);
void SetSystemExternalIP(IpDefaults& in);
// The external address defaults of the system controller (errors pass to the caller).
void GetSystemExternalIP2(IpDefaults& out);

// Reads node `nodeId`'s time (-1: the system). `whenReq`: the PC time of the reading;
// `roundTrip`: half the call's time in ms; `velmTime`/`velmUtcTime`: the node's local and UTC
// time (wall-clock values held as UTC date-times). False when the node is not alive (outputs
// then come from an empty reply) or on a library error (shown).
bool Velm_GetTime(QDateTime& whenReq, qint64& roundTrip, QDateTime& velmTime, int nodeId, QDateTime& velmUtcTime);
// The system's local time, advanced by the PC time since the last reading; invalid when none.
QDateTime Velm_GetLocalTime(bool forceTimeRequest);
// The node's offset from UTC in seconds; 0 for a node that is not alive or on a library error.
int Velm_GetLocalOffset(int nodeId);
QDateTime time_t_ToVelmLocalTime(std::int64_t value, int nodeId);
// "Unknown" on a library error.
QString Velm_GetTimeZone(int nodeId);
// A library error is shown in an error box.
void Velm_SetTimeZone(const QString& zone, int nodeId);
// The PC clock the time functions read (tests replace it); null restores the real one.
void SetSystemControllerClock(std::function<QDateTime()> now);

// Entered from the login: the recovery dialog, then on request a clean install.
void VelmEmergencyRecoveryMode();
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
  QList<TPatchInfo> GetPatchList();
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
