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

#include <cstdint>
#include <string>
#include <vector>

class Sim_System_Store;
namespace IPC_SC {
struct t_rt_status_info;
}

// The firmware update run, kept in the system store. An update order started by the group server
// forwards the package files to the other systems of the order (progress by bytes), checks the
// files this system needs, waits for the update's user interface and then installs them; a
// rollback returns every package to its previous version. Every status read advances the run
// one step. `local`: this system is in the order; `others`: how many other systems are.
void sim_fwupdate_start(bool rollback, bool local, int others);
void sim_fwupdate_start(Sim_System_Store& s, bool rollback, bool local, int others);
// The other systems of the order by address: those of this process receive the forwarded files
// and install them (or roll back) when the run gets there.
void sim_fwupdate_set_members(Sim_System_Store& s, const std::vector<std::uint32_t>& addresses);
// The run waits for the component files the system fetches; a failed fetch ends it.
void sim_fwupdate_downloading(Sim_System_Store& s);
void sim_fwupdate_failed(Sim_System_Store& s, const std::string& error);
// The component files of the last update order that this system needs (plain names).
std::vector<std::string> sim_fwupdate_needed_files(Sim_System_Store& s);
// The run's state; false when none was started here (the caller answers on its own).
bool sim_fwupdate_status(IPC_SC::t_rt_status_info* rt);
// The update agent heard that the user interface is ready: the installation goes on.
void sim_fwupdate_ui_ready();

// Largest package accepted.
inline constexpr unsigned long long SIM_MAX_PACKAGE_BYTES = 1ull << 30;
