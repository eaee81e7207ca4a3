// VelmAdmin: the administration program of the Velm system.
#include "core/AdminMain.h"
#include "common/VelmVersionNote.h"

// The device plug-in interface this program offers, and the oldest one it still loads.
VELM_VERSION_NOTE("ProductVersion\0" "14.0.6\0" "FileVersion\0" "14.0.6.0\0"
                  "Device Plugin Interface\0" "8\0" "Min DP Interface\0" "7\0");

int main(int argc, char** argv) { return RunVelmAdmin(argc, argv); }
