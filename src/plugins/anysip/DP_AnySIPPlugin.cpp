// DP_AnySIP: the plug-in of SIP devices no other plug-in knows.
#include "GenericFrames.h"
#include "GenericProxies.h"
#include "common/VelmVersionNote.h"

VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0"
                  "Min DP Interface\0" "7\0"
                  "Min Software Version\0" "2.5.47300\0"
                  "Internal Version\0" "14.0.6\0"
                  "ProductVersion\0" "14.0.6\0"
                  "FileVersion\0" "14.0.6.0\0");

DP_PLUGIN_ENTRY_POINTS(TGenericPlugin)

namespace {
// The frames' UI-test wrappers live as long as the plug-in is loaded.
struct TGenericWrapperRegistration {
  TGenericWrapperRegistration() { RegisterGenericWrappers(); }
  ~TGenericWrapperRegistration() { UnregisterGenericWrappers(); }
} gGenericWrapperRegistration;
}  // namespace
