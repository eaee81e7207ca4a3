// The area's windows and dialogs with their UI-test wrappers, registered at start-up.
#include "ACDConfig.h"
#include "CallGroupsWrappers.h"

#include "core/WindowRegistry.h"

namespace {

const bool kCallGroupsRegistered = [] {
  RegisterCallGroupsWrappers();
  RegisterACDConfigWrapper();
  TWindowRegistry::Register(QStringLiteral("TfrmACDConfig"), [](QWidget*) { return new TfrmACDConfig; });
  return true;
}();

}  // namespace
