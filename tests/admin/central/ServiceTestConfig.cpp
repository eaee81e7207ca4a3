/*
 * Builds configuration objects from plain values and writes them to the connected system. The
 * storing functions share one path: clone a module's current object, change the clone, then queue
 * it inside a transaction that is committed before the changed modules are refreshed. The clone is
 * passed to the queue as a raw pointer and stays owned by the storing function, so it lives until
 * the commit and refresh are done. The in-memory call-group configuration uses the same fill step
 * but touches neither a module nor a transaction.
 */
#include "ServiceTestConfig.h"

#include "CallRouting.h"
#include "ConfigurationModules.h"
#include "uilib/dbmgr/DMC_Exports.h"

#include <stdexcept>

// The mirror names a member `slots`.
#undef slots

namespace service_test {

namespace {

void fillGroups(KDB_Acd::TACDConfig& config, const std::vector<Group>& groups) {
  using namespace KDB_Acd;
  // Groups already in a cloned configuration are dropped, so the given list replaces them and an
  // empty list leaves none.
  config.groups->Clear();
  for (const Group& g : groups) {
    auto* group = TACDGroup::CreateInstance(&config);
    group->sys_service_id = {0, g.serviceId};
    group->general->moh_playlist = g.moh;
    for (const TServiceInboundNumber& n : g.inbound) {
      auto* d = TInboundDID::CreateInstance(group);
      d->number = n.number;
      d->extension = n.extension;
      d->moh_playlist = n.mohPlaylist;
      group->inbound_DIDs->Add(d);
    }
    config.groups->Add(group);
  }
}

void fillConf(KDB_ConfServerSettings::ConfServers& c, const QString& ext, const QString& did,
              const std::vector<std::pair<QString, QString>>& slots) {
  using namespace KDB_ConfServerSettings;
  // An existing first server is reused; one is created only when the list is empty, so item 0
  // exists on the next line.
  if (c.servers->Count() == 0) c.servers->Add(TConfServerConfig::CreateInstance(&c));
  TConfServerConfig* server = c.servers->GetItem(0);
  server->main_num->extension = ext;
  server->main_num->DID = did;
  server->slots->Clear();
  // Ports are numbered from 1 in the order given: two slots get ports 1 and 2, whatever ports the
  // cleared slots had.
  int port = 0;
  for (const auto& [e, d] : slots) {
    auto* slot = TSlotRecord::CreateInstance(server);
    slot->port_id = ++port;
    slot->pair->extension = e;
    slot->pair->DID = d;
    server->slots->Add(slot);
  }
}

// Runs `queue` with an open transaction and commits it.
template <class F>
void inTransaction(F queue) {
  TransactionDescription t{};
  DMC_AdminStartTransaction(&t);
  // Throwing here keeps the queue step from running without a valid transaction.
  if (t.ValType != trid_VALID) throw std::runtime_error("no transaction");
  queue(t);
  DMC_AdminCommitTransaction();
  TKDBModulesList::Get().RefreshChanged();
}

}  // namespace

// The delete is kept out of line, so code that destroys an AcdConfig does not need the full
// definition of TACDConfig.
void AcdDeleter::operator()(KDB_Acd::TACDConfig* c) const { delete c; }

AcdConfig MakeAcdConfig(const std::vector<Group>& groups) {
  AcdConfig c(KDB_Acd::TACDConfig::CreateInstance(nullptr));
  fillGroups(*c, groups);
  return c;
}

void StoreAcdGroups(const std::vector<Group>& groups) {
  auto& m = AcdModule();
  std::unique_ptr<KDB_Acd::TACDConfig> c(m.Clone_acd_groups());
  fillGroups(*c, groups);
  inTransaction([&](const TransactionDescription& t) { m.QueueForUpdate(t, {c.get()}); });
}

void StoreConfServers(const QString& mainExtension, const QString& mainDID,
                      const std::vector<std::pair<QString, QString>>& slots) {
  auto& m = ConfServerSettingsModule();
  std::unique_ptr<KDB_ConfServerSettings::ConfServers> c(m.Clone_conf_servers());
  fillConf(*c, mainExtension, mainDID, slots);
  inTransaction([&](const TransactionDescription& t) { m.QueueForUpdate(t, {c.get()}); });
}

void StoreEmergencyNumber(const QString& dialed) {
  using namespace KDB_CallRouting;
  auto& m = CallRoutingModule();
  std::unique_ptr<TLocations_Base> locs(m.__Clone_locations());
  auto* loc = TLocation_Base::CreateInstance(locs.get());
  // The clone's own counter is raised and stored with it. If the highest id was 4, the new
  // location gets 5 and the name "Site 5". Existing locations stay in place.
  loc->location_id = ++locs->max_location_id;
  loc->name = QStringLiteral("Site %1").arg(loc->location_id);
  loc->timezone = QStringLiteral("UTC");
  auto* phone = TEmergencyPhone_Base::CreateInstance(loc);
  phone->em_phone_id = ++locs->max_em_phone_id;
  phone->dialed_phone = dialed;
  loc->Base_emergency_phones->Add(phone);
  locs->Base_locations->Add(loc);
  inTransaction([&](const TransactionDescription& t) { m.QueueForUpdate(t, {locs.get()}); });
}

namespace {

void storeEntry(const QString& pattern, const std::vector<KDB_CallRouting::TRouteType>& types,
                bool faxSource = false) {
  using namespace KDB_CallRouting;
  auto& m = CallRoutingModule();
  std::unique_ptr<TDialPlan> plan(m.Clone_dial_plan());
  TDialPlanEntry* e = plan->AddEntry();
  e->enabled = true;
  e->SetPattern(pattern);
  // Without the fax flag the source keeps whatever type AddEntry gave it.
  if (faxSource) e->Source()->Set_type(TRouteType::rtVelmFAX);
  for (TRouteType type : types) {
    TDialPlanRoute* r = e->AddRoute();
    r->route()->Set_type(type);
    r->transform = QStringLiteral("%");
  }
  inTransaction([&](const TransactionDescription& t) { m.QueueForUpdate(t, {plan.get()}); });
}

}  // namespace

void StoreInternalDialPlan(const QString& pattern) {
  storeEntry(pattern, {KDB_CallRouting::TRouteType::rtInternal});
}

void StoreFreeRangeParkEntry() {
  storeEntry(QStringLiteral("7XX"), {KDB_CallRouting::TRouteType::rtFreeRangePark});
}

void StoreDialPlanEntry(const QString& pattern, bool faxSource, std::initializer_list<bool> internalRoutes) {
  using KDB_CallRouting::TRouteType;
  std::vector<TRouteType> types;
  // Order is kept: {true, false} gives an internal route followed by a free-range park route.
  for (bool internal : internalRoutes) types.push_back(internal ? TRouteType::rtInternal : TRouteType::rtFreeRangePark);
  storeEntry(pattern, types, faxSource);
}

void RegisterModules() {
  // Registration comes before the reload, so the reload runs with the classes known.
  RegisterConfigurationModules();
  TKDBModulesList::Get().RefreshAll(true);
}

}  // namespace service_test
