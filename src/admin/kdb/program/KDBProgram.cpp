// Joins the configuration mirror to the program: window messages after reloads, the registered
// group classes, and the change notifications of other administrators.
#include "core/InternMessages.h"
#include "core/StartupHooks.h"
#include "kdb/KDBChangeDispatch.h"
#include "kdb/VelmGroups.h"

namespace {

void notify(std::uint32_t message) { NotifyAllForms(message, 0, 0); }

const bool kInstalled = [] {
  SetKDBNotifier(&notify);
  KDB_VelmGroups::RegisterVelmGroupsClasses();
  auto previous = StartupHooks().DispatchGlobalClassChanges;
  StartupHooks().DispatchGlobalClassChanges = [previous](const TAdminUINotification* n) {
    if (previous) previous(n);
    KDBDispatchExternalChange(n);
  };
  return true;
}();

}  // namespace
