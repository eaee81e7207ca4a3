// The area's start-up steps and windows, registered at start-up. Compiled on its own: the system
// controller's header cannot share a unit with the control exports'.
#include "AdminThreads.h"
#include "BackupFrm.h"
#include "CSSOffer.h"
#include "FirmwareLoader.h"
#include "InstallWiz.h"
#include "Patches.h"
#include "RecoveryMode.h"
#include "UpdateSoftware.h"

#include "core/MainForm.h"
#include "core/StartupHooks.h"
#include "core/SystemController.h"
#include "core/WindowRegistry.h"

void InstallRecoveryModeDialog() {
  // "Install new firmware": the update wizard in clean-install mode.
  RecoveryWindows().ShowCleanInstallWizard = [] {
    std::unique_ptr<TUpdateSoft> w = TUpdateSoft::CreateWizard(nullptr, UpdateInstall::uwmCleanInstall);
    if (w->CanProcess()) w->MDISafeShowModal(nullptr);
  };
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
  RegisterUpdateSoftware();
  MainFormServices().ShowCSSConnectOffer = [](QWidget* owner) { return ShowCSSConnectOffer(owner, true); };
  MainFormServices().ShowCSSConnectOfferFromMenu = [](QWidget* owner) { return ShowCSSConnectOffer(owner, false); };
  TWindowRegistry::Register(QStringLiteral("TfrmPatches"), [](QWidget*) { return new TfrmPatches; });
  // The backup window runs modally on the page of the action that opened it.
  const struct {
    const char* windowClass;
    int page;
  } backupPages[] = {{"TfrmBackup", TfrmBackup::bpBackup},
                     {"TfrmRestore", TfrmBackup::bpRestore},
                     {"TfrmBackupConfig", TfrmBackup::bpScheduler}};
  for (const auto& b : backupPages) {
    const int page = b.page;
    TWindowRegistry::Register(QString::fromLatin1(b.windowClass), [page](QWidget* owner) -> QWidget* {
      TfrmBackup::CreateAndShowModal(owner, page);
      return nullptr;
    });
  }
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
