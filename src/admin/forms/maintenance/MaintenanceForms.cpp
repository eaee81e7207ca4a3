// The area's start-up steps and windows, registered at start-up. Compiled on its own: the system
// controller's header cannot share a unit with the control exports'.
#include "AdminThreads.h"
#include "FirmwareLoader.h"
#include "Patches.h"
#include "RecoveryMode.h"

#include "core/StartupHooks.h"
#include "core/SystemController.h"
#include "core/WindowRegistry.h"

void InstallRecoveryModeDialog() {
  RecoveryWindows().ShowRecoveryDialog = [](bool& reinstall) {
    TdlgRecoveryMode d;
    const int result = d.exec() == QDialog::Accepted ? mrOk : mrCancel;
    reinstall = d.bReinstall;
    return result;
  };
}

namespace {

const bool kMaintenanceRegistered = [] {
  StartupHooks().SystemRecovery = &SystemRecovery;
  StartupHooks().StartRevertRpm = &StartRevertRpmThread;
  InstallRecoveryModeDialog();
  TWindowRegistry::Register(QStringLiteral("TfrmPatches"), [](QWidget*) { return new TfrmPatches; });
  return true;
}();

}  // namespace
