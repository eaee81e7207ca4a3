// The steps that the central object lists and the configuration mirror add to the start-up,
// the re-login and the change dispatch. Components that are not built yet leave them empty;
// a component registers its step when it is initialised.
#pragma once

#include <QStringList>

#include <functional>
#include <vector>

struct TAdminUINotification;

struct TStartupHooks {
  // Loads options, start modes and the central lists after the login (advances the splash).
  std::function<void()> InitCentralLists;
  // Empties the central lists so that they reload on next use (after a lost connection).
  std::function<void()> ClearGlobalClasses;
  // Frees the central lists at the end.
  std::function<void()> FreeCentralLists;
  // Applies one change notification to the central lists and the configuration modules.
  std::function<void(const TAdminUINotification*)> DispatchGlobalClassChanges;
  // Tells the system's update agent that the program is ready for an immediate reboot.
  std::function<void()> UpdateUIReady;
  // Starts reverting the last firmware package on a worker thread of its own.
  std::function<void()> StartRevertRpm;
  // The pop-up severity of the syslog display settings: an event of this severity number or a
  // lower one opens the syslog window. Not installed: no event does.
  std::function<int()> SyslogPopupSeverity;
  // Plays the syslog pop-up sound when the options ask for it, without cutting one already
  // playing. Not installed: silence.
  std::function<void()> SyslogPopupSound;
  // The system-recovery loader, run before the login with the program's arguments; false ends
  // the program. Not installed: the start goes on to the login.
  std::function<bool(const QStringList&)> SystemRecovery;
  // The firmware update wizard in its mode (0 update, 1 rollback, 2 clean install), told whether
  // a package revert is running. Not installed: the actions open the registered window.
  std::function<void(bool rpmIsReverting, int mode)> UpdateSystem;
  // Run once by the program at its start, before the login: what only the real program installs
  // (tests of a component keep its defaults).
  std::vector<std::function<void()>> ProgramStart;
};

TStartupHooks& StartupHooks();

void DispatchExternalChange(const TAdminUINotification* record);
void ClearGlobalClasses();
