/*
 * Turns a list of changed data kinds into reloads of the admin modules that show them. Each kind
 * is mapped to module and instance pairs, repeats are dropped, and the modules are then walked in
 * one fixed order. At each module a registered handler may take over the reload; otherwise the
 * affected instances are refreshed, and the module's followers run last. Handlers and followers
 * sit in two lists shared by the registration functions and the dispatch.
 */
#include "kdb/KDBChangeDispatch.h"

#include "kdb/KDBUtils.h"

#pragma push_macro("slots")
#undef slots
#include "IPC_AdminUI.h"
#include "IPC_DBDataKind.h"
#include "KDB_CallRouting.h"
#include "KDB_Circuits.h"
#include "KDB_ConfServerSettings.h"
#include "KDB_VelmGroups.h"
#include "KDB_VelmSlaves.h"
#pragma pop_macro("slots")

#include <algorithm>
#include <cstring>

namespace {

// The modules in the order the change dispatch reaches them.
constexpr const char* kDispatchOrder[] = {"CallRouting", "VelmSlaves", "Circuits", "VelmGroups",
                                          "ConfServerSettings"};

struct TFollower {
  const char* Module;
  std::function<void(const std::vector<std::int32_t>&)> Run;
};

// Built on first call, so registration also works from another file's static initializers,
// whatever order those run in.
std::vector<TFollower>& followers() {
  static std::vector<TFollower> f;
  return f;
}

// Run returns true when it has dealt with the change itself, and false to let the default refresh
// go ahead.
struct THandler {
  const char* Module;
  std::function<bool(const std::vector<std::int32_t>&)> Run;
};

std::vector<THandler>& handlers() {
  static std::vector<THandler> h;
  return h;
}

}  // namespace

std::vector<TKDBDataKindTarget> KDBTargetsOfDataKind(std::int32_t kind) {
  switch (kind) {
    case dbdk_PCM: return {{"Circuits", inst_Circuits_PCM}};
    case dbdk_Analog: return {{"Circuits", inst_Circuits_fxs}};
    case dbdk_FXO: return {{"Circuits", inst_Circuits_fxo}};
    case dbdk_BRI: return {{"Circuits", inst_Circuits_bri}};
    case dbdk_SlavesPSTN: return {{"Circuits", inst_Circuits_slave_pstn}};
    case dbdk_ITSP: return {{"CallRouting", inst_CallRouting_itsp}};
    case dbdk_Codec_Profiles: return {{"CallRouting", inst_CallRouting_codec_profiles}};
    case dbdk_Dial_Plan: return {{"CallRouting", inst_CallRouting_dial_plan}};
    case dbdk_Locations: return {{"CallRouting", inst_CallRouting_locations}};
    case dbdk_Loc_Codecs: return {{"CallRouting", inst_CallRouting_loc_codecs}};
    case dbdk_SlavesMaster: return {{"VelmSlaves", inst_VelmSlaves_master}};
    case dbdk_VelmGroups_Local: return {{"VelmGroups", inst_VelmGroups_local}};
    case dbdk_VelmGroups_Group: return {{"VelmGroups", inst_VelmGroups_group}};
    case dbdk_VelmGroups_Config: return {{"VelmGroups", inst_VelmGroups_config}};
    // The conference settings are reloaded whole.
    case dbdk_ConfServer: return {{"ConfServerSettings", -1}};
    // Accounting and a slave system's own configuration reload nothing.
    default: return {};
  }
}

void KDBRefreshForDataKinds(const std::int32_t* kinds, std::uint32_t count) {
  std::vector<TKDBDataKindTarget> targets;
  for (std::uint32_t i = 0; i < count; ++i)
    for (const TKDBDataKindTarget& t : KDBTargetsOfDataKind(kinds[i])) {
      // Module names are compared by content, since equal literals need not share an address. For
      // example, the kinds FXO, PCM, FXO leave two Circuits targets.
      bool seen = std::any_of(targets.begin(), targets.end(), [&](const TKDBDataKindTarget& d) {
        return d.Var == t.Var && std::strcmp(d.Module, t.Module) == 0;
      });
      if (!seen) targets.push_back(t);
    }
  const std::vector<std::int32_t> all(kinds, kinds + count);
  for (const char* module : kDispatchOrder) {
    const auto handler = std::find_if(handlers().begin(), handlers().end(),
                                      [&](const THandler& h) { return std::strcmp(h.Module, module) == 0; });
    // The handler gets the full kind list even when no kind maps to its module, so it has to pick
    // out what concerns it.
    if (handler == handlers().end() || !handler->Run(all)) {
      std::vector<int> vars;
      for (const TKDBDataKindTarget& t : targets)
        if (std::strcmp(t.Module, module) == 0) vars.push_back(t.Var);
      // Sorting makes the refresh order depend on the instance numbers, not on the order in which
      // the kinds arrived.
      std::sort(vars.begin(), vars.end());
      for (int v : vars) TKDBModulesList::Get().RefreshCreated(module, v);
    }
    // Followers run whether the handler or the default refresh did the work, and also when this
    // module had no targets.
    for (const TFollower& f : followers())
      if (std::strcmp(f.Module, module) == 0) f.Run(all);
  }
}

// Followers add up and run in registration order. The module pointer is stored without copying the
// text, so it must stay valid, as a string literal does.
void KDBAfterModuleChange(const char* module, std::function<void(const std::vector<std::int32_t>&)> follower) {
  followers().push_back({module, std::move(follower)});
}

// A module has at most one handler: a second registration replaces the first.
void KDBSetModuleChangeHandler(const char* module, std::function<bool(const std::vector<std::int32_t>&)> handler) {
  auto& h = handlers();
  const auto it = std::find_if(h.begin(), h.end(), [&](const THandler& x) { return std::strcmp(x.Module, module) == 0; });
  if (it != h.end()) it->Run = std::move(handler);
  else h.push_back({module, std::move(handler)});
}

void KDBDispatchExternalChange(const TAdminUINotification* notification) {
  if (!notification) return;
  const auto& list = notification->change_Events.List;
  if (!list.val) return;
  std::vector<std::int32_t> kinds(list.len);
  for (std::uint32_t i = 0; i < list.len; ++i) kinds[i] = std::int32_t(list.val[i]);
  KDBRefreshForDataKinds(kinds.data(), list.len);
}
