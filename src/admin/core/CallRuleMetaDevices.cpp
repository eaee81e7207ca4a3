// The meta devices' detailed names for a rule's user. Kept apart from the program's record
// headers: the call-routing module names the generated record id DB_ID.
#include "CallRouting.h"

namespace KDB_CallRouting {

void SetRuleMetaDevicesDetailedNames(std::vector<TMetaDevice>& list, std::int32_t boxId, std::int32_t dbId) {
  ::DB_ID id;
  id.boxID = boxId;
  id.dbID = dbId;
  SetMetaDevicesDetailedNames(list, id);
}

}  // namespace KDB_CallRouting
