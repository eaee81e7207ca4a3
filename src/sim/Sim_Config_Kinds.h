// The kinds of configuration data (`DBDataKind`) a committed change of configuration tables
// stands for, and the change notification that tells the other administration programs of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Velmsim;

// One changed table of a configuration module.
struct Sim_Config_Table_Ref {
  std::int32_t module;
  std::int32_t table;
};

// The kind a table of a module stands for, or -1 for a table no kind names.
std::int32_t sim_config_data_kind(std::int32_t module, std::int32_t table);

// The kinds of the changed tables, each once, in the order they first appear.
std::vector<std::int32_t> sim_config_data_kinds(const std::vector<Sim_Config_Table_Ref>& tables);

// Sends a change notification whose only content is `kinds` to every session but `sender` and
// the other sessions of its tunnel. Nothing is sent for no kinds. Returns the sessions reached.
std::size_t velmsim_post_config_kinds(Velmsim& sim, const std::string& sender,
                                      const std::vector<std::int32_t>& kinds);
