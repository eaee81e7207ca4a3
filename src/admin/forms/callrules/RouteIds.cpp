// Route members that carry a record id, set where the configuration mirror's own id type is the
// one in scope (no program record headers here).
#include "kdb/modules/CallRouting.h"

#include <cstdint>

namespace KDB_CallRouting {

void SetRouteServiceId(TRoute& route, std::int32_t box, std::int32_t id) { route.Setsys_service_id(::DB_ID{static_cast<xrpc_uint32_t>(box), id}); }

void SetRouteLocationId(TRoute& route, std::int32_t box, std::int32_t id) { route.Setlocation_id(::DB_ID{static_cast<xrpc_uint32_t>(box), id}); }

}  // namespace KDB_CallRouting

namespace KDB_CallRouting {

bool PlanRoutesToExternal(const TDialPlan* plan, const QString& name) { return plan && plan->CheckByNameRouteByName(name); }

}  // namespace KDB_CallRouting
