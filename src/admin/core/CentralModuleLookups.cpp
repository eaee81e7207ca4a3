/*
 * Answers two questions from the call-routing module's dial plans and hands back plain values,
 * treating a missing plan as one without entries.
 */
#include "core/CentralModuleLookups.h"

#include "CallRouting.h"

bool DialPlanHasEntryFor(const QString& number) {
  using namespace KDB_CallRouting;
  if (const TDialPlan* plan = GlobalDialPlan(); plan && plan->GetDialPlanByPhone(number)) return true;
  // Reached when the global plan is missing and also when it lacks the number.
  const TDialPlan* special = CallRoutingModule().special_dial_plan();
  return special && special->GetDialPlanByPhone(number);
}

std::optional<QString> PageServerExtensionOf(const KDB_CallRouting::TDialPlan* plan) {
  using namespace KDB_CallRouting;
  if (!plan) plan = GlobalDialPlan();
  const TDialPlanEntry* entry = plan ? plan->GetFirstPlanByRoute(TRouteType::rtPageServer) : nullptr;
  if (!entry) return std::nullopt;
  return ExtractPageServerExtension(entry->Pattern().left(31));
}
