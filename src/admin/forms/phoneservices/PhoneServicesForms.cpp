// The area's windows, registered with the window registry by class name at start-up.
#include "LogSettings.h"
#include "MessagingSettings.h"
#include "PhoneServicesForm.h"
#include "ShutdownDlg.h"
#include "SystemSounds.h"
#include "Timeouts.h"
#include "VMNotification.h"
#include "VMandFaxUsage.h"
#include "VMLimits.h"

#include "core/WindowRegistry.h"

namespace {

const bool kPhoneServicesRegistered = [] {
  // A modal dialog: it runs and sends its requests inside the factory; nothing stays open.
  TWindowRegistry::Register(QStringLiteral("TdlgShutdown"), [](QWidget* owner) -> QWidget* {
    TdlgShutdown::CreateAndShow(owner);
    return nullptr;
  });
  RegisterPhoneServicesForm();
  RegisterSystemSounds();
  RegisterLogSettings();
  RegisterTimeouts();
  RegisterVMNotification();
  RegisterVMandFaxUsage();
  RegisterVMLimits();
  RegisterMessagingSettings();
  return true;
}();

}  // namespace
