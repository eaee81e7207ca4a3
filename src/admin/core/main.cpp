// VelmAdmin: the administration program of the Velm system.
#include "core/AdminMain.h"
#include "common/VelmVersionNote.h"

VELM_VERSION_NOTE("ProductVersion\0" "14.0.6\0" "FileVersion\0" "14.0.6.0\0");

int main(int argc, char** argv) { return RunVelmAdmin(argc, argv); }
