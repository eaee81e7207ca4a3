/*
 * Maps changed configuration tables to data kinds and packs such kinds into a change notification.
 * A module and table pair gives one kind, a list of pairs is reduced to distinct kinds, and that
 * vector has the form the posting function takes. The mapping and reducing steps keep no state,
 * and -1 marks a table without a kind until the reducing step drops it.
 */
#include "sim/Sim_Config_Kinds.h"

#include <algorithm>

#include "IPC_AdminUI.h"
#include "IPC_DBDataKind.h"
#include "VelmConfigUnits.h"
#include "sim/Sim_Login_Upcalls.h"
#include "sim/Sim_Objects.h"
#include "xrpc/XRPC_Error.h"

std::int32_t sim_config_data_kind(std::int32_t module, std::int32_t table) {
  switch (module) {
    case Circuits_config_module:
      switch (table) {
        case inst_Circuits_PCM: return dbdk_PCM;
        case inst_Circuits_fxs: return dbdk_Analog;
        case inst_Circuits_fxo: return dbdk_FXO;
        case inst_Circuits_bri: return dbdk_BRI;
        case inst_Circuits_slave_pstn: return dbdk_SlavesPSTN;
      }
      break;
    case CallRouting_config_module:
      switch (table) {
        case inst_CallRouting_itsp: return dbdk_ITSP;
        case inst_CallRouting_codec_profiles: return dbdk_Codec_Profiles;
        case inst_CallRouting_dial_plan: return dbdk_Dial_Plan;
        case inst_CallRouting_locations: return dbdk_Locations;
        case inst_CallRouting_loc_codecs: return dbdk_Loc_Codecs;
        case inst_CallRouting_accounting: return dbdk_Accounting;
      }
      break;
    case VelmSlaves_config_module:
      switch (table) {
        case inst_VelmSlaves_master: return dbdk_SlavesMaster;
        case inst_VelmSlaves_slave: return dbdk_SlavesSlave;
      }
      break;
    case VelmGroups_config_module:
      switch (table) {
        case inst_VelmGroups_local: return dbdk_VelmGroups_Local;
        case inst_VelmGroups_group: return dbdk_VelmGroups_Group;
        case inst_VelmGroups_config: return dbdk_VelmGroups_Config;
      }
      break;
    // The table number is ignored here, so any table of this module gives the same kind, even one
    // unknown elsewhere.
    case ConfServerSettings_config_module:
      return dbdk_ConfServer;
  }
  return -1;
}

std::vector<std::int32_t> sim_config_data_kinds(const std::vector<Sim_Config_Table_Ref>& tables) {
  std::vector<std::int32_t> kinds;
  for (const Sim_Config_Table_Ref& t : tables) {
    std::int32_t k = sim_config_data_kind(t.module, t.table);
    // Tables fxs, fxo, fxs of the circuits module give Analog, FXO: the repeated kind is found and
    // skipped.
    if (k >= 0 && std::find(kinds.begin(), kinds.end(), k) == kinds.end()) kinds.push_back(k);
  }
  return kinds;
}

std::size_t velmsim_post_config_kinds(Velmsim& sim, const std::string& sender,
                                      const std::vector<std::int32_t>& kinds) {
  if (kinds.empty()) return 0;
  Sim_Change_Notification note;
  TAdminUINotification& n = note.record;
  auto* list = sim_alloc_array<DBDataKind>(kinds.size());
  // The cast is unchecked, so a -1 passed in directly would go into the record;
  // sim_config_data_kinds already filters it out.
  for (std::size_t i = 0; i < kinds.size(); ++i) list[i] = static_cast<DBDataKind>(kinds[i]);
  n.change_Events.List.val = list;
  n.change_Events.List.len = xrpc_uint32_t(kinds.size());
  return velmsim_post_change_notification_from(sim, sender, &n);
}
