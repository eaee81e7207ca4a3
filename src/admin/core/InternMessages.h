// The program's window messages, their table of names and debug levels, and the broadcasts on
// the message bus. Configuration-change messages are dropped while the program is not connected.
#pragma once

#include <QString>

#include <cstdint>

class QObject;

enum : std::uint32_t {
  // The desktop's messages that the main window handles: the clock was set, and a command of
  // the window's system menu (wParam: the command).
  WM_TIMECHANGE = 30,
  WM_SYSCOMMAND = 274,
  VELM_RESTORE_INSTANCE = 0x0400 + 348,
  VELM_MONITOR_TIMER = 2228,
  VELM_CHECKLIST_ACTION = 2229,
  VELM_CHECKLIST_UPDATE = 2230,
  VELM_PROGRESS_STEP = 2232,
  VELM_ADMIN_LOGIN = 2249,
  VELM_ADMIN_LOGOUT = 2250,
  VELM_ADMIN_DISPATH_RECONNECT = 2251,
  VELM_SYSLOG_EVENT = 2252,
  VELM_SYSLOG_FORCE_POPUP = 2253,
  VELM_LOCATIONS_CHANGED = 2255,
  VELM_VALIDATE = 2256,
  VELM_FILE_OP_PROGRESS_STEP = 2259,
  VELM_ROLLBACK_FINISHED = 2262,
  VELM_SYSTEM_TIME_CHANGE = 2314,
  VELM_ADMIN_RELOGIN = 2321,
  VELM_ACROBAT_INSTALL_NOTIFY = 2324,
  VELM_POLL_CIRCUIT = 2325,
  VELM_EXT_CHANGE_NOTIFICATION = 2326,
  VELM_GROUP_CHANGE = 2327,
  VELM_REVERT_RPM_STARTED = 2328,
  VELM_REVERT_RPM_FINISHED = 2329,
  VELM_VELMWRENSLAVES_CHANGE = 2349,
  VELM_UTC_CLOSE_APPLICATION = 2350,
  VELM_SYSMON_CHANGED = 2357,
  VELM_CONTEXT_HELP = 2358,
  VELM_DEVICEPLUGINS_SHOWERRORS = 2366,
  VELM_ENDISABLE_MAIN_MENU_CLICKS = 2371,
  VELM_CHECK_REBOOT_REQUIRED = 2372,
  VELM_BACKUP_DAEMON_EVENT = 2380,
  VELM_U2A_IMMEDIATE_REBOOT = 2424,
  VELM_U2A_UPGRADE_FINISHED = 2425,
  VELM_U2A_RPM_REVERT_REQUEST = 2426,
  ADM_SHUTDOWN_REQUEST_BY_UPDATE_MASTER_MSG = 33988,
};

struct TVelmMessageDescr {
  std::uint32_t M;
  const char* N;
  int L;
};

// Index in the known-message table, or -1.
int FindMsgDescription(std::uint32_t msg);
const TVelmMessageDescr& KnownVelmMessage(int index);
int KnownVelmMessageCount();
// Whether the table is strictly increasing (checked at start); a later entry not above the one
// before it is reported as a failed assertion naming it.
bool CheckMessageDescriptions();
// The first entry of a table whose number is not above the one before it, or -1.
int FirstMisorderedMessage(const TVelmMessageDescr* table, int count);
// True when connected or the message is not a configuration-change message.
bool CanNotifyMsg(std::uint32_t msg);
// Whether a broadcast posted earlier may still be served: the monitor tick only over a working
// connection, configuration changes only while connected.
bool CanServeMsg(std::uint32_t msg);

void NotifyAllForms(std::uint32_t msg, qintptr wParam, qintptr lParam);
void NotifyAllFormsSend(std::uint32_t msg, qintptr wParam, qintptr lParam);
void NotifyAllFormsWithID(std::uint32_t msg, int action, const void* id);
// Sends the message to one window, wParam pointing to the id (a DB_ID, valid during the call only).
qintptr NotifyOneFormWithIDPtr(QObject* form, std::uint32_t msg, qintptr lParam, const void* id);
template <class TId>
qintptr NotifyOneFormWithID(QObject* form, std::uint32_t msg, qintptr lParam, const TId& id) {
  return NotifyOneFormWithIDPtr(form, msg, lParam, &id);
}
void NotifyCheckList(int issue, bool state);
void ProgressStepIt();
