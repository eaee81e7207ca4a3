// The telephone-network side a system can be seeded with (Velmsim_Options::seed_pstn).
#pragma once

#include <cstdint>

class Sim_State;
class Sim_Config_Store;
class Sim_System_Store;

// The node id of the seeded branch slave.
inline constexpr std::int32_t sim_pstn_branch_slave_id = 1;

// Once per state file: the board layout (PCM, FXO, BRI and FXS in the four slots), the circuits
// configuration that matches it and one branch slave.
void sim_seed_pstn(Sim_State& state, Sim_Config_Store& config, Sim_System_Store& store);
