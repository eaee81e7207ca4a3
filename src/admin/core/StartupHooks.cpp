/*
 * Holds the program-wide set of optional callbacks; the two forwarding functions do nothing while
 * theirs is not installed.
 */
#include "core/StartupHooks.h"

TStartupHooks& StartupHooks() {
  static TStartupHooks h;
  return h;
}

void DispatchExternalChange(const TAdminUINotification* record) {
  if (StartupHooks().DispatchGlobalClassChanges) StartupHooks().DispatchGlobalClassChanges(record);
}

void ClearGlobalClasses() {
  if (StartupHooks().ClearGlobalClasses) StartupHooks().ClearGlobalClasses();
}
