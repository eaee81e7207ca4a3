// The update user interface the simulated system serves once its update has reached the point
// where the user interface is ready: the built library pair, its signature and the help files.
#pragma once

#include <string>

class Sim_System_Store;

// Whether `name` is one of the update user interface's server names.
bool sim_update_ui_name(const std::string& name);
// Reads the file of that name from the system's update-UI folder (the store's "update_ui_dir",
// else the folder the build puts the library in); false when it is not there.
bool sim_update_ui_read(Sim_System_Store& s, const std::string& name, std::string& data);
