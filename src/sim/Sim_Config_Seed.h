// The configuration a new simulated system starts with: a value for every table of every
// configuration module with generated records (an empty record where nothing more is seeded).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

struct Sim_Config_Seed {
  std::int32_t module;
  std::int32_t table;
  std::function<std::string()> encoded;  // the table's value, encoded
};

const std::vector<Sim_Config_Seed>& sim_config_seeds();

// Hand-written seeds of single modules: (table, encoder of the table's value).
using Sim_Config_Table_Seeds = std::vector<std::pair<std::int32_t, std::string (*)()>>;
const Sim_Config_Table_Seeds& sim_settings_seeds();
const Sim_Config_Table_Seeds& sim_spmdb_seeds();
// The policy database reports itself damaged, or sound again, as the system does at run time.
class Sim_Config_Store;
void sim_spmdb_set_damaged(Sim_Config_Store& config, bool damaged);
// The traffic counted so far by a policy statistics row (its whole-bound counters), dated now.
void sim_spmdb_set_traffic(Sim_Config_Store& config, std::int32_t statRecId, std::uint32_t packets, std::uint32_t bytes);
const Sim_Config_Table_Seeds& sim_callrouting_seeds();
const Sim_Config_Table_Seeds& sim_occ_seeds();
