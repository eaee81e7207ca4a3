// The simulated system's PSTN side: the module layout the TDM application reports (settable by
// tests), the module descriptions that follow from it, and the CAS application's automatic
// calibration of analog trunk ports.
#pragma once

#include "IPC_PSTN_resource_Interfaces.h"
#include "IPC_Phone_Interfaces.h"

class Sim_System_Store;

// The layout stored for the system; a layout of PCM and FXO modules in the first two slots
// until one is set.
void sim_pstn_layout(Sim_System_Store& store, t_pstn_system* out);
void sim_pstn_set_layout(Sim_System_Store& store, const t_pstn_system& layout);

IPC_PSTN_resource::PSTN_resource_Module_factories sim_pstn_factories();
IPC_Phone::Phone_Module_factories sim_calibration_factories();
