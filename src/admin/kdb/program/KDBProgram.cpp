// Joins the configuration mirror to the program: window messages after reloads, every module's
// registered classes, and the change notifications of other administrators.
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/VelmUsers.h"
#include "core/InternMessages.h"
#include "core/StartupHooks.h"
#include "kdb/KDBChangeDispatch.h"
#include "kdb/KDBUtils.h"
#include "kdb/VelmGroups.h"
#include "CallRouting.h"
#include "ConfigurationModules.h"

namespace {

void notify(std::uint32_t message) { NotifyAllForms(message, 0, 0); }

const bool kInstalled = [] {
  SetKDBNotifier(&notify);
  RegisterConfigurationModules();
  // The phones of a user, for the call rules' meta devices.
  KDB_CallRouting::CallRoutingLookups().UserPhones = [](const DB_ID& id) -> std::optional<KDB_CallRouting::TUserPhones> {
    TVelmUserList* users = CentralLists().VelmUsers;
    const TVelmUser* user = users ? users->GetVelmUserByUserId(id) : nullptr;
    if (!user) return std::nullopt;
    return KDB_CallRouting::TUserPhones{user->HomePhone, user->CellPhone};
  };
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
