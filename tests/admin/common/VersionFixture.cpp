#include "common/VelmVersionNote.h"

VELM_VERSION_NOTE("ProductVersion\0" "14.0.6\0"
                  "FileVersion\0" "14.0.6.120\0"
                  "Device Plugin Interface\0" "8\0"
                  "Build Host\0" "ci\0");

extern "C" int version_fixture_anchor() { return 1; }
