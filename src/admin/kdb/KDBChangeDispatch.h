// What another administrator changed, as the system announces it by kind of data, reloads the
// matching variables of the configuration modules that are in use (none is created for it).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct TAdminUINotification;

struct TKDBDataKindTarget {
  const char* Module;
  int Var;  // the variable's number in its module; -1: the whole module
};

// The variables one kind of data reloads (empty for a kind the mirror does not act on).
std::vector<TKDBDataKindTarget> KDBTargetsOfDataKind(std::int32_t kind);
// Reloads what the kinds name, module by module (call routing, slave systems, circuits, groups,
// conference servers), each module's variables once and in their order.
void KDBRefreshForDataKinds(const std::int32_t* kinds, std::uint32_t count);
// Runs right after the named module's step of every dispatch, before the next module reloads, with
// the dispatched kinds (the PSTN adapters follow the circuits module before the groups reload).
void KDBAfterModuleChange(const char* module, std::function<void(const std::vector<std::int32_t>&)> follower);
// A module that reads the dispatched kinds itself: at the module's step the dispatch hands it every
// kind in place of reloading the variables the kinds name. The handler answers false when it did not
// act (its module is not in use), and the named variables are reloaded as for any module.
void KDBSetModuleChangeHandler(const char* module, std::function<bool(const std::vector<std::int32_t>&)> handler);
// The same for the kinds a change notification carries.
void KDBDispatchExternalChange(const TAdminUINotification* notification);
