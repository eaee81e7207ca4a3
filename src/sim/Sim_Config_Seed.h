// The configuration a new simulated system starts with: a value for every table of every
// configuration module with generated records (an empty record where nothing more is seeded).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Sim_Config_Seed {
  std::int32_t module;
  std::int32_t table;
  std::function<std::string()> encoded;  // the table's value, encoded
};

const std::vector<Sim_Config_Seed>& sim_config_seeds();
