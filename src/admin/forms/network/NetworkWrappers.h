// The UI-test wrappers of the interface, route and ping windows.
#pragma once

// Registers the wrappers (at start-up).
void RegisterNetworkWrappers();
