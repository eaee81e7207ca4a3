/*
 * Reduces each system service to the box and record numbers of its PlanID and its type as a plain
 * int, keeping list order.
 */
#include "core/SystemServices.h"
#include "ACDServiceRefs.h"

namespace KDB_Acd {

std::vector<TACDServiceRef> ACDServiceRefs(const TVelmSystemServiceList& services) {
  std::vector<TACDServiceRef> out;
  out.reserve(std::size_t(services.Count()));
  for (int i = 0; i < services.Count(); ++i) {
    const TVelmSystemService* s = services.SystemServices(i);
    out.push_back(TACDServiceRef{s->PlanID.boxID, s->PlanID.dbID, int(s->ServiceType)});
  }
  return out;
}

}  // namespace KDB_Acd
