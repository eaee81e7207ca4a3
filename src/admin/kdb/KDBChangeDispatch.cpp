#include "kdb/KDBChangeDispatch.h"

#include "kdb/KDBUtils.h"

#pragma push_macro("slots")
#undef slots
#include "IPC_DBDataKind.h"
#include "KDB_CallRouting.h"
#include "KDB_Circuits.h"
#include "KDB_ConfServerSettings.h"
#include "KDB_VelmGroups.h"
#include "KDB_VelmSlaves.h"
#pragma pop_macro("slots")

#include <algorithm>
#include <cstring>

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
    case dbdk_Accounting: return {{"CallRouting", inst_CallRouting_accounting}};
    case dbdk_SlavesMaster: return {{"VelmSlaves", inst_VelmSlaves_master}};
    case dbdk_SlavesSlave: return {{"VelmSlaves", inst_VelmSlaves_slave}};
    case dbdk_VelmGroups_Local: return {{"VelmGroups", inst_VelmGroups_local}, {"VelmGroups", inst_VelmGroups_local_global}};
    case dbdk_VelmGroups_Group: return {{"VelmGroups", inst_VelmGroups_group}};
    case dbdk_VelmGroups_Config: return {{"VelmGroups", inst_VelmGroups_config}};
    case dbdk_ConfServer: return {{"ConfServerSettings", inst_ConfServerSettings_conf_servers}};
    default: return {};
  }
}

void KDBRefreshForDataKinds(const std::int32_t* kinds, std::uint32_t count) {
  std::vector<TKDBDataKindTarget> done;
  for (std::uint32_t i = 0; i < count; ++i)
    for (const TKDBDataKindTarget& t : KDBTargetsOfDataKind(kinds[i])) {
      bool seen = std::any_of(done.begin(), done.end(), [&](const TKDBDataKindTarget& d) {
        return d.Var == t.Var && std::strcmp(d.Module, t.Module) == 0;
      });
      if (seen) continue;
      done.push_back(t);
      TKDBModulesList::Get().RefreshCreated(t.Module, t.Var);
    }
}
