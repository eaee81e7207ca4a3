// Plug-in libraries the loader must refuse; each aborts the process if it is ever run where a
// refusal should have stopped the loader first.
#include <cstdlib>
#include <stdexcept>

#include "common/VelmVersionNote.h"
#include "plugins/sdk/DevicePluginSDK.h"

#if defined(BAD_OLD_INTERFACE)
VELM_VERSION_NOTE("Device Plugin Interface\0" "6\0" "Min DP Interface\0" "6\0" "Internal Version\0" "1.0\0");
#elif defined(BAD_NEWER_HOST)
VELM_VERSION_NOTE("Device Plugin Interface\0" "9\0" "Min DP Interface\0" "9\0"
                  "Min Software Version\0" "9.9.1\0" "Internal Version\0" "1.0\0");
#else
VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0" "Internal Version\0" "1.0\0");
#endif

#if defined(BAD_OLD_INTERFACE) || defined(BAD_NEWER_HOST)
// Refused before loading: its start-up code must never run.
[[maybe_unused]] static const int never_loaded = (std::abort(), 0);
DP_ENTRY_POINT IInterface* CreatePlugin() { std::abort(); }
DP_ENTRY_POINT bool DestroyPlugin(IInterface*) { std::abort(); }
#elif defined(BAD_NO_DESTROY)
DP_ENTRY_POINT IInterface* CreatePlugin() { std::abort(); }
#elif defined(BAD_THROWS)
DP_ENTRY_POINT IInterface* CreatePlugin() { throw std::runtime_error("plug-in start failed"); }
DP_ENTRY_POINT bool DestroyPlugin(IInterface*) { return false; }
#endif
