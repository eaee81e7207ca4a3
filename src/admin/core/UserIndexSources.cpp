/*
 * Reads the call-routing module's objects and flattens them into plain number-and-pointer pairs.
 * The three functions fetch their root through module(), which registers the classes before
 * handing the module out, and treat a missing root or list as nothing found. The object pointers
 * lead into the module's own objects, so they are good only as long as those objects live.
 */
#include "core/UserIndexSources.h"

#include "CallRouting.h"

// The mirror names a member `slots`.
#undef slots

using namespace KDB_CallRouting;

namespace {

// The module, its classes registered first (once).
TCallRoutingModule& module() {
  RegisterCallRoutingClasses();
  return CallRoutingModule();
}

}  // namespace

std::vector<TFiledNumber> LocationEmergencyNumbers() {
  std::vector<TFiledNumber> out;
  const TLocations_Base* locations = module().__locations();
  if (!locations || !locations->Base_locations) return out;
  for (int i = 0; i < locations->Base_locations->Count(); ++i) {
    const TLocation_Base* l = locations->Base_locations->GetItem(i);
    if (!l->Base_emergency_phones) continue;
    for (int j = 0; j < l->Base_emergency_phones->Count(); ++j) {
      const TEmergencyPhone_Base* p = l->Base_emergency_phones->GetItem(j);
      if (!p->dialed_phone.isEmpty()) out.push_back({p->dialed_phone, p});
    }
  }
  return out;
}

std::vector<TFiledNumber> LocationANIs() {
  std::vector<TFiledNumber> out;
  const TLocations_Base* locations = module().__locations();
  if (!locations || !locations->Base_locations) return out;
  for (int i = 0; i < locations->Base_locations->Count(); ++i) {
    const TLocation_Base* l = locations->Base_locations->GetItem(i);
    const QString ani = l->ANI.trimmed();
    if (!ani.isEmpty()) out.push_back({ani, l});
  }
  return out;
}

bool SpecialDialPlanPageServer(QString& extension, const void*& object) {
  const TDialPlan_Base* plan = module().__special_dial_plan();
  if (!plan || !plan->Base_plans) return false;
  for (int i = 0; i < plan->Base_plans->Count(); ++i) {
    const TDialPlanEntry_Base* e = plan->Base_plans->GetItem(i);
    if (!e->Base_routes || e->Base_routes->Count() == 0) continue;
    const auto* r = e->Base_routes->GetItem(0)->Base_route;
    // Only the first route of an entry counts: one whose second route leads to the page server is
    // passed over.
    if (!r || r->Get_type() != TRouteType::rtPageServer) continue;
    extension = ExtractPageServerExtension(e->pattern);
    object = plan;
    // The first match ends the search even if its pattern yields no extension; both outputs are
    // then written although the result is false.
    return !extension.isEmpty();
  }
  return false;
}
