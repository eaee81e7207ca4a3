// Configuration-module settings for the system-service tests, built and stored without the
// central lists' headers (the module mirrors and the program's record ids stay in separate
// translation units).
#pragma once

#include <QString>

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "core/ServiceConfigLookups.h"

namespace service_test {

struct Group {
  int serviceId = 0;  // record id on this system
  QString moh;
  std::vector<TServiceInboundNumber> inbound;
};

struct AcdDeleter {
  void operator()(KDB_Acd::TACDConfig* c) const;
};
using AcdConfig = std::unique_ptr<KDB_Acd::TACDConfig, AcdDeleter>;

// A call-group configuration holding those groups.
AcdConfig MakeAcdConfig(const std::vector<Group>& groups);

// On the connected system, each in a committed transaction of its own.
void StoreAcdGroups(const std::vector<Group>& groups);
void StoreConfServers(const QString& mainExtension, const QString& mainDID,
                      const std::vector<std::pair<QString, QString>>& slots);
// A location whose one emergency number users dial as `dialed`.
void StoreEmergencyNumber(const QString& dialed);
// Dial-plan entries: a pattern routed internally, and a free-range park entry.
void StoreInternalDialPlan(const QString& pattern);
void StoreFreeRangeParkEntry();
// An entry of `pattern`, its source a fax service or not, with a route per item: internal (true)
// or a free-range park (false).
void StoreDialPlanEntry(const QString& pattern, bool faxSource, std::initializer_list<bool> internalRoutes);
// Registers the modules' classes as the program does at start and reloads the modules made
// before (for a new connection).
void RegisterModules();

}  // namespace service_test
