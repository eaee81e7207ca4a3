// The system controller's debugging interface of the simulated system: where the server
// applications' debug messages go, and datagrams sent there on request of tests.
#pragma once

#include <cstdint>
#include <string>

#include "xrpc/XRPC_Server.h"

class Sim_Model;

XRPC_Interface* sim_make_sc_debugging(XRPC_Server_Context* context);

// Whether debug logging is on, and its endpoint (host order).
bool sim_debug_target(const Sim_Model* model, std::uint32_t* address, std::uint16_t* port);
bool sim_xrpc_monitor(const Sim_Model* model);
// Sends one debug datagram from the system's address to the endpoint; false when logging is off
// or sending failed.
bool sim_debug_send(const Sim_Model* model, std::uint32_t id, std::int32_t app, std::int32_t level,
                    const std::string& text);
// The datagram as the system builds it (words big-endian, text NUL-terminated).
std::string sim_debug_datagram(std::uint32_t id, std::int32_t app, std::uint32_t seconds,
                               std::uint32_t micros, std::int32_t level, const std::string& text);
void sim_debug_clear(const Sim_Model* model);
// The internal log groups (debug switches) of a node (-1 the system itself, else an expansion
// unit's id): one added or replaced, and one's state (false when the group is unknown).
void sim_debug_set_switch(const Sim_Model* model, const std::string& name, const std::string& desc, bool active,
                          std::int32_t node = -1);
bool sim_debug_switch_active(const Sim_Model* model, const std::string& name, bool* active, std::int32_t node = -1);
