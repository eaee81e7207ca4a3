// The area's windows, registered with the window registry by class name at start-up.
#include "forms/cluster/GroupJoinWiz.h"

#include "core/WindowRegistry.h"

namespace {

const bool kRegistered = [] {
  TWindowRegistry::Register(QStringLiteral("TGroupJoinWizard"), [](QWidget* owner) { return new TGroupJoinWizard(owner); });
  return true;
}();

}  // namespace
