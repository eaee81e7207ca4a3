// The area's start-up: the policy module is registered so that the module singleton is made as
// the class that also holds the policy tables, and the policy window by its class.
#include "forms/security/SecurityForms.h"

#include "ConfigurationModules.h"
#include "core/ModelFeatures.h"
#include "core/WindowRegistry.h"
#include "forms/security/SPMDb.h"
#include "forms/security/SPMIPTables.h"
#include "forms/security/SPMIntrusions.h"
#include "forms/security/SPMStatistics.h"
#include "forms/security/SPMWrappers.h"
#include "forms/security/SecurityPolicyManager.h"

namespace SPM {

bool SPMFirewallAndNATAvailable() {
  return ThisModelSupportsFirewallNNAT() && TWindowRegistry::IsRegistered(kSPMFirewallWindowClass);
}

QWidget* SPMOpenFirewallAndNAT(QWidget* owner) { return TWindowRegistry::Invoke(kSPMFirewallWindowClass, owner); }

}  // namespace SPM

namespace {

const bool kSecurityRegistered = [] {
  // SPMDb takes its place among the configuration modules, whichever unit starts first.
  RegisterConfigurationModules();
  SPM::RegisterSPMWrappers();
  // The open policy window checks the policy again when the database's damaged state changes.
  SPM::SPMDb().SetOnDbDamagedChanged([] {
    if (SPM::TfrmSecurityPolicyManager* w = SPM::frmSecurityPolicyManager()) w->SyntaxCheck();
  });
  TWindowRegistry::Register(QStringLiteral("TfrmSecurityPolicyManager"),
                            [](QWidget*) -> QWidget* { return new SPM::TfrmSecurityPolicyManager; });
  TWindowRegistry::Register(QStringLiteral("TfrmSPMIPTables"), [](QWidget*) -> QWidget* { return new SPM::TfrmSPMIPTables; });
  TWindowRegistry::Register(QStringLiteral("TfrmSPMIntrusions"),
                            [](QWidget*) -> QWidget* { return new SPM::TfrmSPMIntrusions; });
  TWindowRegistry::Register(QStringLiteral("TfrmSPMStatistics"),
                            [](QWidget*) -> QWidget* { return new SPM::TfrmSPMStatistics; });
  return true;
}();

}  // namespace
