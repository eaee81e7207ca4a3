// The program's debug output goes to the administration log, not to the terminal: the debugger
// output of the library (its debug manager's default device and its own messages) is appended to
// $XDG_STATE_HOME/Vedavo/VelmAdmin/VelmAdmin.log (0600; the old file is kept as ".1" once it
// passes a few megabytes). The terminal gets the debug lines only when asked, through the debug
// manager's INI file beside the program ("<program>.ini", [Debug_Manager] enabled = 1,
// log_device = stderr).
#pragma once

#include <QString>

// The log file of the current user (empty without a state folder).
QString DebugLogFileName();

// Routes the debugger output to the log; returns its name, or empty when it cannot be opened
// (the output then stays where it was). Call before the library starts.
QString InstallDebugLog();
