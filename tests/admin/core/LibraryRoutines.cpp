/*
 * Forwards plain function calls to the library's package and installer routines and to the file
 * and system stores of the Velmsim it is given. It keeps no state, and results come back as the
 * library or the stores report them.
 */
#include "LibraryRoutines.h"

#include "uilib/control/ControlExports.h"
#include "uilib/system/SystemExports.h"
#include "sim/Sim_Files.h"
#include "sim/Sim_System_Store.h"
#include "sim/Velmsim.h"

TPackageRoutines LibraryPackageRoutines() { return {&FM_SendRpm, &FM_RpmAsyncSigCheck, &FM_RpmAsyncGetStatus}; }

void LibraryInstallerStart(const char* address) { RPM_Start(address); }

void LibraryInstallerFinish() { RPM_Finish(); }

namespace {
int app(bool streamer) { return streamer ? Sim_Files::kStreamer : Sim_Files::kFileManager; }
}  // namespace

bool SimMakeDir(Velmsim& sim, int area, const std::string& name) {
  return sim.files().create_dir(Sim_Files::kFileManager, area, name);
}

bool SimPutFile(Velmsim& sim, bool streamer, int area, const std::string& name, const std::string& data) {
  return sim.files().write_file(app(streamer), area, name, data.data(), data.size());
}

std::string SimGetFile(Velmsim& sim, bool streamer, int area, const std::string& name) {
  std::string data;
  // Only a failed read gives the marker; after a successful one the buffer is returned as it is,
  // even when empty.
  return sim.files().read_file(app(streamer), area, name, data) ? data : "<missing>";
}

std::string SimPackageDir(Velmsim& sim) { return sim.system_store().package_dir(); }
