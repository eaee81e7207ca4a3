// The area's small tool windows, registered with the window registry by class name at start-up.
#include "ChangeLogin.h"
#include "HolidaysForm.h"
#include "PhoneLookup.h"

#include "core/WindowRegistry.h"
#include "utc/UTCWrapper.h"

namespace {

const bool kPhoneServicesToolsRegistered = [] {
  RegisterPhoneLookup();
  // A modal dialog: it runs inside the factory; nothing stays open.
  TWindowRegistry::Register(QStringLiteral("TdlgChangeLogin"), [](QWidget* owner) -> QWidget* {
    TdlgChangeLogin::CreateAndShow(owner);
    return nullptr;
  });
  TWindowRegistry::Register(QStringLiteral("TfrmHolidays"), [](QWidget*) { return new TfrmHolidays; });
  RegisterFormWrapper(&TfrmHolidays::staticMetaObject,
                      [](QWidget* control) -> TUTCFormWrapper* { return new TUTCFormWrapper(control); });
  return true;
}();

}  // namespace
