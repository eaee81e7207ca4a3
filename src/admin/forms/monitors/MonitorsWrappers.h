// The UI-test wrappers of the active sessions monitor and the system monitor summary.
#pragma once

// Registers both wrappers (at start-up).
void RegisterMonitorsWrappers();
