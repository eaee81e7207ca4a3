// The auto-attendant area's start-up: its windows in the window registry (by class name) and
// its UI-test wrappers. Called once at program start; a static initialiser of this library does
// it when the program links the library whole.
#pragma once

void RegisterAutoAttendantWindows();
void RegisterAutoAttendantWrappers();
