// The special dial plan's repair on the call-routing module's mirror (see SpecialDialPlan.h).
#include "core/SpecialDialPlan.h"

#include "CallRouting.h"

using namespace KDB_CallRouting;

namespace {

// Longest page-server extension, in characters, that the repair takes over from a pattern.
constexpr int kMaxExtension = 8;

// One "D" for each digit: a four-digit extension gives "DDDD".
QString Digits(qsizetype count) { return QString(count, QLatin1Char('D')); }

// The last entry that already routes the park server's extension as the repair would.
bool HasParkEntry(const TDialPlan& plan, const QString& pattern, const QString& transform) {
  for (int i = plan.Plans()->Count() - 1; i >= 0; --i) {
    const TDialPlanEntry* e = plan.Plans()->GetItem(i);
    // The route count is tested first because the later tests read the first route. An entry that
    // differs in pattern or transform does not count, so the repair then inserts a new one.
    if (e->RouteCount() > 0 && e->FirstRouteType() == TRouteType::rtParkServer && e->Pattern() == pattern &&
        e->DPRoute(0)->transform == transform)
      return true;
  }
  return false;
}

}  // namespace

TSpecialPlanRepair RepairSpecialDialPlan(TDialPlan& plan, const QString& parkExtension) {
  TSpecialPlanRepair r;
  // The transform must be as long as the extension, so it is derived from it and never set
  // separately.
  const QString parkTransform = Digits(parkExtension.size());

  QString page;
  if (const TDialPlanEntry* e = plan.GetFirstPlanByRoute(TRouteType::rtPageServer))
    page = ExtractPageServerExtension(e->Pattern().left(31)).left(kMaxExtension);

  if (!HasParkEntry(plan, parkExtension, parkTransform)) {
    // Raises the list's overflow when the plan is full.
    TDialPlanEntry* park = plan.InsertEntry(TRouteType::rtParkServer);
    park->name = GetNameByRouteType(TRouteType::rtParkServer);
    park->SetPattern(parkExtension);
    park->DPRoute(0)->transform = parkTransform;
    r.ParkInserted = true;
  }

  // A page extension "8600" gives the pattern "8600@" and the transform "DDDD@"; without a page
  // server both are just "@".
  const QString intercomPattern = page + QLatin1Char('@');
  const QString intercomTransform = Digits(page.size()) + QLatin1Char('@');
  TDialPlanEntry* intercom = plan.GetFirstPlanByRoute(TRouteType::rtIntercom);
  if (!intercom) {
    intercom = plan.AddEntry();
    // No entry could be added; the result still reports a park entry inserted above.
    if (!intercom) return r;
    intercom->AddRoute()->route()->Set_type(TRouteType::rtIntercom);
    intercom->name = QStringLiteral("Intercom");
    intercom->SetPattern(intercomPattern);
    intercom->DPRoute(0)->transform = intercomTransform;
    r.IntercomChanged = true;
  } else if (!page.isEmpty() && intercom->Pattern() != intercomPattern) {
    // Without a page extension an existing intercom entry keeps its pattern. Pattern and transform
    // change together, since the number of "D" follows the extension's length.
    intercom->SetPattern(intercomPattern);
    intercom->DPRoute(0)->transform = intercomTransform;
    r.IntercomChanged = true;
  }
  // Comes last because the steps above can lengthen the list, and the target index is taken from
  // its final count.
  r.IntercomMoved = plan.PlanEntryMove(intercom, plan.Plans()->Count() - 1);
  return r;
}

TSpecialDialPlanCopy::TSpecialDialPlanCopy() {
  RegisterCallRoutingClasses();
  FPlan.reset(CallRoutingModule().Clone_special_dial_plan());
}

// Defined here, where TDialPlan is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
TSpecialDialPlanCopy::~TSpecialDialPlanCopy() = default;

void TSpecialDialPlanCopy::QueueForUpdate(const TransactionDescription& transaction) {
  // Only a raw pointer is passed and FPlan stays the owner; CheckSpecialDialPlan keeps this object
  // alive until after the commit.
  CallRoutingModule().QueueForUpdate(transaction, {FPlan.get()});
}
