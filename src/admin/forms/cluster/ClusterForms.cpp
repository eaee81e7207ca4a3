// The area's windows, registered with the window registry by class name at start-up.
#include "forms/cluster/ClusterJoinWiz.h"
#include "forms/cluster/ClusterMonitor.h"
#include "forms/cluster/ClusterWrappers.h"
#include "forms/cluster/GroupAdminSwitch.h"
#include "forms/cluster/GroupForm.h"
#include "forms/cluster/GroupJoinWiz.h"
#include "forms/cluster/GroupVelmWren.h"
#include "forms/cluster/VelmWrenDevAssign.h"

#include "core/MainForm.h"
#include "core/WindowRegistry.h"

namespace {

const bool kRegistered = [] {
  InstallGroupAdminSwitch();
  // The monitor frame's commands, also in the start-up's modal monitor.
  InstallClusterMonitorCommands();
  RegisterClusterWrappers();
  MainFormServices().LeaveGroup = [] { LeaveGroup(); };
  TWindowRegistry::Register(QStringLiteral("TGroupJoinWizard"), [](QWidget* owner) { return new TGroupJoinWizard(owner); });
  // A system in no group runs the join wizard first.
  TWindowRegistry::Register(QStringLiteral("TVelmGroupForm"), &CreateVelmGroupsForm);
  // A system in no cluster gets the join wizard from the main window's cluster action.
  TWindowRegistry::Register(QStringLiteral("TClusterJoinWizard"), [](QWidget* owner) { return new TClusterJoinWizard(owner); });
  TWindowRegistry::Register(QStringLiteral("TClusterJoinWizard2"), [](QWidget* owner) { return new TClusterJoinWizard(owner, true); });
  TWindowRegistry::Register(QStringLiteral("TfrmClusterMonitor"), [](QWidget*) { return new TfrmClusterMonitor; });
  TWindowRegistry::Register(QStringLiteral("TfrmClusterMonitor2"), [](QWidget*) { return new TfrmClusterMonitor(nullptr, true); });
  TWindowRegistry::Register(QStringLiteral("TfrmGroupVelmWren"), [](QWidget*) { return new TfrmGroupVelmWren; });
  TWindowRegistry::Register(QStringLiteral("TfrmVelmWrenDevAssign"), [](QWidget*) { return new TfrmVelmWrenDevAssign; });
  return true;
}();

}  // namespace
