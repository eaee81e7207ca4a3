// The area's windows, registered with the window registry by class name at start-up.
#include "forms/cluster/ClusterMonitor.h"
#include "forms/cluster/ClusterWrappers.h"
#include "forms/cluster/GroupAdminSwitch.h"
#include "forms/cluster/GroupForm.h"
#include "forms/cluster/GroupJoinWiz.h"
#include "forms/cluster/GroupVelmWren.h"

#include "core/WindowRegistry.h"

namespace {

const bool kRegistered = [] {
  InstallGroupAdminSwitch();
  RegisterClusterWrappers();
  TWindowRegistry::Register(QStringLiteral("TGroupJoinWizard"), [](QWidget* owner) { return new TGroupJoinWizard(owner); });
  TWindowRegistry::Register(QStringLiteral("TVelmGroupForm"), [](QWidget*) {
    auto* form = new TVelmGroupForm;
    form->Load();
    return form;
  });
  TWindowRegistry::Register(QStringLiteral("TfrmClusterMonitor"), [](QWidget*) { return new TfrmClusterMonitor; });
  TWindowRegistry::Register(QStringLiteral("TfrmGroupVelmWren"), [](QWidget*) { return new TfrmGroupVelmWren; });
  return true;
}();

}  // namespace
