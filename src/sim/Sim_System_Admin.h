// The simulated system's DHCP server (configuration kept in the system store, refusal settable),
// its inner base address, and the system controller's patches.
#pragma once

#include <cstdint>

#include "IPC_IPSwitch_Interfaces.h"
#include "IPC_SC.h"

class Sim_System_Store;

// The inner base address (host order) the system controller reports; 10.0.0.1 until set.
std::uint32_t sim_inner_base_ip();
std::uint32_t sim_inner_base_ip(Sim_System_Store& store);

IPC_IPSwitch::IPSwitch_Module_factories sim_ipswitch_factories();
XRPC_Interface* sim_make_patch_management(XRPC_Server_Context* context);
