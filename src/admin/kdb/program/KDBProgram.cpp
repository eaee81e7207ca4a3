// Joins the configuration mirror to the program: window messages after reloads, every module's
// registered classes, and the change notifications of other administrators.
#include "core/DBMgrConnection.h"
#include "core/InternMessages.h"
#include "core/StartupHooks.h"
#include "kdb/KDBChangeDispatch.h"
#include "kdb/KDBUtils.h"
#include "kdb/VelmGroups.h"
#include "ConfigurationModules.h"

namespace {

void notify(std::uint32_t message) { NotifyAllForms(message, 0, 0); }

const bool kInstalled = [] {
  SetKDBNotifier(&notify);
  RegisterConfigurationModules();
  // A committed transaction reloads what the configuration modules sent in it.
  SetCommitRefresh([] { TKDBModulesList::Get().RefreshChanged(); });
  auto previous = StartupHooks().DispatchGlobalClassChanges;
  StartupHooks().DispatchGlobalClassChanges = [previous](const TAdminUINotification* n) {
    if (previous) previous(n);
    KDBDispatchExternalChange(n);
  };
  return true;
}();

}  // namespace
