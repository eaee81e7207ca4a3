// Joins the configuration mirror to the program: window messages after reloads, the registered
// group classes, and the change notifications of other administrators.
#include "core/InternMessages.h"
#include "core/StartupHooks.h"
#include "kdb/KDBChangeDispatch.h"
#include "kdb/VelmGroups.h"

#include "IPC_AdminUI.h"

#include <vector>

namespace {

void notify(std::uint32_t message) { NotifyAllForms(message, 0, 0); }

const bool kInstalled = [] {
  SetKDBNotifier(&notify);
  KDB_VelmGroups::RegisterVelmGroupsClasses();
  auto previous = StartupHooks().DispatchGlobalClassChanges;
  StartupHooks().DispatchGlobalClassChanges = [previous](const TAdminUINotification* n) {
    if (previous) previous(n);
    if (!n) return;
    std::vector<std::int32_t> kinds;
    for (std::uint32_t i = 0; i < n->change_Events.List.len; ++i)
      kinds.push_back(std::int32_t(n->change_Events.List.val[i]));
    KDBRefreshForDataKinds(kinds.data(), std::uint32_t(kinds.size()));
  };
  return true;
}();

}  // namespace
