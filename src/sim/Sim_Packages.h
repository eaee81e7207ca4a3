// The simulated system's package area: packages uploaded in portions into a folder beside the
// state file, their header checked (name, version, summary read from the lead and header) before
// extraction or in the asynchronous signature check, and the installed packages by kind with the
// version a rollback returns to.
#pragma once

#include "IPC_File_Transfer_io_Interfaces.h"
#include "IPC_RPM_Extract_Manager_Interfaces.h"

// `base` with the firmware-update interface served here.
IPC_File_Transfer_io::File_Transfer_io_Module_factories sim_packages_factories(
    IPC_File_Transfer_io::File_Transfer_io_Module_factories base);
IPC_RPM_Extract_Manager::RPM_Extract_Manager_Module_factories sim_rpm_extract_factories(
    IPC_RPM_Extract_Manager::RPM_Extract_Manager_Module_factories base);

// Largest package accepted.
inline constexpr unsigned long long SIM_MAX_PACKAGE_BYTES = 1ull << 30;
