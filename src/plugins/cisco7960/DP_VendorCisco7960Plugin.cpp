// DP_VendorCisco7960: the plug-in of the Cisco 7960 SIP phone.
#include "Cisco7960Frames.h"
#include "Cisco7960Proxies.h"
#include "common/VelmVersionNote.h"

VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0"
                  "Min DP Interface\0" "7\0"
                  "Min Software Version\0" "2.5.47300\0"
                  "Internal Version\0" "14.0.6\0"
                  "ProductVersion\0" "14.0.6\0"
                  "FileVersion\0" "14.0.6.0\0");

DP_PLUGIN_ENTRY_POINTS(TCisco7960Plugin)

namespace {
// The frames' UI-test wrappers live as long as the plug-in is loaded.
struct TCisco7960WrapperRegistration {
  TCisco7960WrapperRegistration() { RegisterCisco7960Wrappers(); }
  ~TCisco7960WrapperRegistration() { UnregisterCisco7960Wrappers(); }
} gCisco7960WrapperRegistration;
}  // namespace
