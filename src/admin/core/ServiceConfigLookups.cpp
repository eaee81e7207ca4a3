#include "core/ServiceConfigLookups.h"

#include "CallRouting.h"
#include "ConfigurationModules.h"
#include "GlobalSettings.h"
#include "uilib/dialplan/DialPlanExports.h"

#include <memory>

// The mirror names a member `slots`.
#undef slots

using namespace KDB_Acd;

KDB_Acd::TACDConfig* CurrentACDConfig() { return AcdModule().acd_groups(); }

KDB_Acd::TACDGroup* ACDGroupOf(const KDB_Acd::TACDConfig* config, std::uint32_t box, std::int32_t id) {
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
  if (group->general) v.mohPlaylist = group->general->moh_playlist;
  if (group->inbound_DIDs)
    for (int i = 0; i < group->inbound_DIDs->Count(); ++i) {
      const TInboundDID* d = group->inbound_DIDs->GetItem(i);
      v.inbound.push_back({d->number, d->extension, d->moh_playlist});
    }
  return v;
}

std::vector<TServiceGroupView> LoadACDGroupViews() {
  auto config = std::make_unique<TACDConfig>(nullptr);
  Load_acd_groups(config.get());
  std::vector<TServiceGroupView> views;
  if (config->groups)
    for (int i = 0; i < config->groups->Count(); ++i) views.push_back(ViewOfACDGroup(config->groups->GetItem(i)));
  return views;
}

TServiceConfView ConfServerView(const KDB_ConfServerSettings::ConfServers* edited) {
  using namespace KDB_ConfServerSettings;
  TServiceConfView v;
  const ConfServers* settings = edited;
  if (!settings) {
    TConfServerSettingsModule& m = ConfServerSettingsModule();
    settings = m.conf_servers();
    if (const ConfServerConstants* c = m.conf_constants()) v.slotCount = c->Orrin_Max_Conferences_On_Vintry;
  }
  if (!settings || !settings->servers || settings->servers->Count() == 0) return v;
  const TConfServerConfig* server = settings->servers->GetItem(0);
  if (server->main_num) {
    v.mainExtension = server->main_num->extension;
    v.mainDID = server->main_num->DID;
  }
  if (server->slots)
    for (int i = 0; i < server->slots->Count(); ++i) {
      const TSlotRecord* s = server->slots->GetItem(i);
      if (s->pair) v.mixerSlots.push_back({s->pair->extension, s->pair->DID});
      else v.mixerSlots.push_back({});
    }
  return v;
}

std::vector<QString> EmergencyDialedNumbers() {
  using namespace KDB_CallRouting;
  std::vector<QString> numbers;
  const TLocations_Base* locations = CallRoutingModule().__locations();
  if (!locations || !locations->Base_locations) return numbers;
  for (int i = 0; i < locations->Base_locations->Count(); ++i) {
    const TLocation_Base* l = locations->Base_locations->GetItem(i);
    if (!l->Base_emergency_phones) continue;
    for (int j = 0; j < l->Base_emergency_phones->Count(); ++j)
      numbers.push_back(l->Base_emergency_phones->GetItem(j)->dialed_phone);
  }
  return numbers;
}

namespace {

KDB_CallRouting::TRouteType firstRouteType(const KDB_CallRouting::TDialPlanEntry_Base* e) {
  if (!e->Base_routes || e->Base_routes->Count() == 0 || !e->Base_routes->GetItem(0)->Base_route)
    return KDB_CallRouting::TRouteType::rtUnknown;
  return e->Base_routes->GetItem(0)->Base_route->Get_type();
}

bool routesInternally(const KDB_CallRouting::TDialPlanEntry_Base* e) {
  if (!e->Base_routes) return false;
  for (int i = 0; i < e->Base_routes->Count(); ++i) {
    const auto* r = e->Base_routes->GetItem(i)->Base_route;
    if (r && r->Get_type() == KDB_CallRouting::TRouteType::rtInternal) return true;
  }
  return false;
}

bool patternMatches(const QString& pattern, const QByteArray& number) {
  TP_PatternHandle image = nullptr;
  const QByteArray p = pattern.toLatin1();
  if (!TP_UpdatePatternImage(&image, p.constData())) return false;
  const bool matched = TP_MatchPhone(image, number.constData());
  TP_FreePatternImage(image);
  return matched;
}

}  // namespace

bool DialPlanHasFreeRangePark() {
  using namespace KDB_CallRouting;
  const TDialPlan_Base* plan = CallRoutingModule().__dial_plan();
  if (!plan || !plan->Base_plans) return false;
  for (int i = 0; i < plan->Base_plans->Count(); ++i)
    if (firstRouteType(plan->Base_plans->GetItem(i)) == TRouteType::rtFreeRangePark) return true;
  return false;
}

bool NumberMeetsInternalDialPlan(const QString& strippedNumber) {
  using namespace KDB_CallRouting;
  const TDialPlan_Base* plan = CallRoutingModule().__dial_plan();
  if (!plan || !plan->Base_plans) return false;
  const QByteArray number = strippedNumber.toLatin1();
  for (int i = 0; i < plan->Base_plans->Count(); ++i) {
    const TDialPlanEntry_Base* e = plan->Base_plans->GetItem(i);
    if (e->Base_source && e->Base_source->Get_type() == TRouteType::rtVelmFAX) continue;
    if (patternMatches(e->pattern, number)) return routesInternally(e);
  }
  return false;
}

bool MusicOnHoldPlaylistExists(const QString& name) { return KDB_Settings::MoHPlaylistExists(name); }
