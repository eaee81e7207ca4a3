// The area's start-up steps and windows, registered at start-up. Compiled on its own: the system
// controller's header cannot share a unit with the control exports'.
#include "AdminThreads.h"
#include "FirmwareLoader.h"
#include "InstallWiz.h"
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
  // The package wizards run modally and leave nothing in the frame.
  TWindowRegistry::Register(QStringLiteral("TdlgInstallLangWiz"), [](QWidget* owner) -> QWidget* {
    TdlgInstallWiz::CreateWizard(owner, std::make_unique<TInstallLangDecorator>())->MDISafeShowModal(owner);
    return nullptr;
  });
  TWindowRegistry::Register(QStringLiteral("TdlgInstallMobileWiz"), [](QWidget* owner) -> QWidget* {
    TdlgInstallWiz::CreateWizard(owner, std::make_unique<TInstallMobileDecorator>())->MDISafeShowModal(owner);
    return nullptr;
  });
  return true;
}();

}  // namespace
