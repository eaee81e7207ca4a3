// DP_VendorAastra: the plug-in of Aastra's own SIP desk phones.
#include "AastraPlugin.h"
#include "common/VelmVersionNote.h"

VELM_VERSION_NOTE("Device Plugin Interface\0" "8\0"
                  "Min DP Interface\0" "7\0"
                  "Min Software Version\0" "2.5.47300\0"
                  "Internal Version\0" "14.0.6\0"
                  "ProductVersion\0" "14.0.6\0"
                  "FileVersion\0" "14.0.6.0\0");

DP_PLUGIN_ENTRY_POINTS(TAastraPlugin)
