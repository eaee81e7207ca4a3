// The area's start-up steps and windows, registered at start-up.
#include "FirmwareLoader.h"

#include "core/StartupHooks.h"

namespace {

const bool kMaintenanceRegistered = [] {
  StartupHooks().SystemRecovery = &SystemRecovery;
  return true;
}();

}  // namespace
