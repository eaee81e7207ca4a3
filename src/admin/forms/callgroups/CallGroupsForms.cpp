// The area's windows and dialogs with their UI-test wrappers, registered at start-up.
#include "ACDConfig.h"
#include "CADConfig.h"
#include "CallGroupsWrappers.h"

#include "core/WindowRegistry.h"

namespace {

const bool kCallGroupsRegistered = [] {
  RegisterCallGroupsWrappers();
  RegisterACDConfigWrapper();
  TWindowRegistry::Register(QStringLiteral("TfrmACDConfig"), [](QWidget*) { return new TfrmACDConfig; });
  TWindowRegistry::Register(QStringLiteral("TfrmCADConfig"), [](QWidget*) { return new TfrmCADConfig; });
  return true;
}();

}  // namespace
