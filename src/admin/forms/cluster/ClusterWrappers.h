// The UI-test wrappers of the area's windows.
#pragma once

// Registers the group window's and the cluster monitor's wrappers (at start-up).
void RegisterClusterWrappers();
