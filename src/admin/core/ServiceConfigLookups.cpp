/*
 * Reads call groups, emergency numbers, the dial plan and playlists from the configuration modules
 * and hands most of them on as plain values or yes/no answers. Absent configuration objects are
 * treated as empty, so callers get an empty result or false instead of an error. CurrentACDConfig
 * and ACDGroupOf are the exceptions: they return pointers into the configuration, which
 * ViewOfACDGroup then copies from.
 */
#include "core/ServiceConfigLookups.h"

#include "CallRouting.h"
#include "ConfigurationModules.h"
#include "GlobalSettings.h"

#include <memory>

using namespace KDB_Acd;

KDB_Acd::TACDConfig* CurrentACDConfig() { return AcdModule().acd_groups(); }

KDB_Acd::TACDGroup* ACDGroupOf(const KDB_Acd::TACDConfig* config, std::uint32_t box, std::int32_t id) {
  // A missing configuration and a missing group both come back as null, which ViewOfACDGroup
  // accepts.
  if (!config || !config->groups) return nullptr;
  for (int i = 0; i < config->groups->Count(); ++i) {
    TACDGroup* g = config->groups->GetItem(i);
    if (g->sys_service_id.boxID == box && g->sys_service_id.dbID == id) return g;
  }
  return nullptr;
}

TServiceGroupView ViewOfACDGroup(const KDB_Acd::TACDGroup* group) {
  TServiceGroupView v;
  if (!group) return v;
  v.serviceBox = group->sys_service_id.boxID;
  v.serviceId = group->sys_service_id.dbID;
  // Without a general part the playlist name stays empty, which counts as an existing playlist.
  if (group->general) v.mohPlaylist = group->general->moh_playlist;
  if (group->inbound_DIDs)
    for (int i = 0; i < group->inbound_DIDs->Count(); ++i) {
      const TInboundDID* d = group->inbound_DIDs->GetItem(i);
      v.inbound.push_back({d->number, d->extension, d->moh_playlist});
    }
  return v;
}

std::vector<TServiceGroupView> LoadACDGroupViews() {
  // This configuration lives only for the call; the views hold their own strings and so outlast
  // it.
  auto config = std::make_unique<TACDConfig>(nullptr);
  Load_acd_groups(config.get());
  std::vector<TServiceGroupView> views;
  if (config->groups)
    for (int i = 0; i < config->groups->Count(); ++i) views.push_back(ViewOfACDGroup(config->groups->GetItem(i)));
  return views;
}

std::vector<QString> EmergencyDialedNumbers() {
  using namespace KDB_CallRouting;
  std::vector<QString> numbers;
  const TLocations_Base* locations = CallRoutingModule().__locations();
  if (!locations || !locations->Base_locations) return numbers;
  for (int i = 0; i < locations->Base_locations->Count(); ++i) {
    const TLocation_Base* l = locations->Base_locations->GetItem(i);
    // A location without an emergency list is passed over. Numbers shared by several locations are
    // returned once for each of them.
    if (!l->Base_emergency_phones) continue;
    for (int j = 0; j < l->Base_emergency_phones->Count(); ++j)
      numbers.push_back(l->Base_emergency_phones->GetItem(j)->dialed_phone);
  }
  return numbers;
}

bool DialPlanHasFreeRangePark() {
  const KDB_CallRouting::TDialPlan* plan = KDB_CallRouting::CallRoutingModule().dial_plan();
  return plan && plan->GetFirstPlanByRoute(KDB_CallRouting::TRouteType::rtFreeRangePark);
}

bool NumberMeetsInternalDialPlan(const QString& strippedNumber) {
  const KDB_CallRouting::TDialPlan* plan = KDB_CallRouting::CallRoutingModule().dial_plan();
  // Without a dial plan or a matching entry the answer is false, so the number counts as not
  // internal.
  const KDB_CallRouting::TDialPlanEntry* entry = plan ? plan->GetDialPlanByPhone(strippedNumber) : nullptr;
  return entry && entry->IsInternal();
}

bool MusicOnHoldPlaylistExists(const QString& name) { return KDB_Settings::MoHPlaylistExists(name); }
