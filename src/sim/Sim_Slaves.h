// Expansion units (slaves) of a simulated master system: the master configuration with its units,
// the circuit states and hardware monitors the units report and the state of each unit's link to
// the master, seeded for tests and runs.
#pragma once

#include <cstdint>

class Velmsim;
class XRPC_Interface;
class XRPC_Server_Context;
namespace IPC_LogServer {
struct HardwareMonitorsRecord;
}

// Gives the system `count` units (ids 1..count, named "Branch <id>", at location 1), stored as a
// configuration update that every administration program hears of, and circuit states for each
// (two PCM lines and four FXS ports); every unit's link is up. False when `count` is outside 0..32.
bool sim_seed_expansion_units(Velmsim& sim, int count);

// Sets the state of unit `slave_id`'s link (a TVelmN_ConnectionStatus; 0 up, 1 down, 2-5 refused
// logins). False for an id outside 1..32 or a status outside 0..5.
bool sim_set_expansion_unit_link(Velmsim& sim, int slave_id, int status);

// Whether unit `slave_id` of the calling system is configured and its link is up.
bool sim_expansion_unit_link_up(int slave_id);

// The hardware monitors of the units of the calling system whose link is up, in unit order.
// Returns the count filled into `out` (at most `max`).
std::uint32_t sim_expansion_unit_monitors(IPC_LogServer::HardwareMonitorsRecord* out, std::uint32_t max);
