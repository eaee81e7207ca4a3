// Joins the configuration mirror to the program: window messages after reloads, every module's
// registered classes, and the change notifications of other administrators.
#include "core/CentralLists.h"
#include "core/CentralServices.h"
#include "core/ConfServers.h"
#include "core/DBMgrConnection.h"
#include "core/SystemServices.h"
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

// The conference servers as the central lists' checks read them. (The record's member `slots`
// is also the name of a Qt keyword macro, unused here.)
#undef slots
TConfServersCopy readConfServers() {
  TConfServersCopy copy;
  const KDB_ConfServerSettings::ConfServers* c = ConfServerSettingsModule().conf_servers();
  if (!c || !c->servers) return copy;
  for (int i = 0; i < c->servers->Count(); ++i) {
    const KDB_ConfServerSettings::TConfServerConfig* s = c->servers->GetItem(i);
    TConfServerConfig& out = copy.servers.emplace_back();
    if (s->main_num) out.main_num = {s->main_num->extension, s->main_num->DID};
    for (int k = 0; s->slots && k < s->slots->Count(); ++k) {
      const KDB_ConfServerSettings::TSlotRecord* r = s->slots->GetItem(k);
      out.Slots.push_back({r->port_id, r->pair ? ::TDID_ExtensionPair{r->pair->extension, r->pair->DID}
                                                 : ::TDID_ExtensionPair{}});
    }
  }
  return copy;
}

int conferenceSlotCount() {
  const KDB_ConfServerSettings::ConfServerConstants* c = ConfServerSettingsModule().conf_constants();
  return c ? c->Orrin_Max_Conferences_On_Vintry : 0;
}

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
  // The system service a route names: auto attendants show as such, with their plan's name.
  KDB_CallRouting::CallRoutingLookups().SystemService =
      [](const DB_ID& id) -> std::optional<KDB_CallRouting::TSystemServiceRef> {
    TVelmSystemServiceList* services = CentralLists().SystemServices;
    const TVelmSystemService* service = services ? services->GetServiceById(id) : nullptr;
    if (!service) return std::nullopt;
    return KDB_CallRouting::TSystemServiceRef{service->ServiceType == stAA, service->PlanName};
  };
  ConfServerSettingsSource() = {&readConfServers, &conferenceSlotCount};
  ConferenceSlotCountLookup() = &conferenceSlotCount;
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
