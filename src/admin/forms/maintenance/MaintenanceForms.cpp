// The area's start-up steps and windows, registered at start-up.
#include "AdminThreads.h"
#include "FirmwareLoader.h"

#include "core/StartupHooks.h"

namespace {

const bool kMaintenanceRegistered = [] {
  StartupHooks().SystemRecovery = &SystemRecovery;
  StartupHooks().StartRevertRpm = &StartRevertRpmThread;
  return true;
}();

}  // namespace
