// The front-panel LED calls of the system controller, kept apart from the program's own
// system-controller wrappers.
#pragma once

struct TLED_LEDs_Status;

// Library errors are raised as the program's exceptions (on the user-interface thread).
void MonitorsGetLEDStatus(TLED_LEDs_Status* status);
void MonitorsClearLEDStatus();
