// Registers the windows of the settings area and their UI-test wrappers at start-up.
#include "ALGEdit.h"

void RegisterALGEdit();
void RegisterBandwidthManagement();
void RegisterSIPandRTP();
void RegisterCodecProfiles();
void RegisterSystemTime();
void RegisterSystemClock();
void RegisterTimeZoneDialog();
void RegisterSystemSettings();
void RegisterIPRangeEdit();
void RegisterLocations();
void RegisterCertManagement();

void RegisterSettingsForms() {
  static bool done = false;
  // The initialiser below already runs this during static initialisation; a further call finds
  // done set and registers nothing twice.
  if (done) return;
  done = true;
  RegisterSIPandRTP();
  RegisterALGEdit();
  RegisterBandwidthManagement();
  RegisterCodecProfiles();
  RegisterSystemTime();
  RegisterSystemClock();
  RegisterTimeZoneDialog();
  RegisterSystemSettings();
  RegisterIPRangeEdit();
  RegisterLocations();
  RegisterCertManagement();
}

namespace {
// Nothing reads this constant: its initialiser runs the registration while the file's static
// objects are set up, with no call needed from elsewhere.
const bool kSettingsFormsRegistered = [] {
  RegisterSettingsForms();
  return true;
}();
}  // namespace
