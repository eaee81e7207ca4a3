// The system services as the call-group working copy's merge sees them: record id and kind.
// Free of the mirror's and the program's record types, so both sides can include it.
#pragma once

#include <cstdint>
#include <vector>

class TVelmSystemServiceList;

namespace KDB_Acd {

struct TACDServiceRef {
  std::uint32_t boxID = 0;
  std::int32_t dbID = -1;
  int kind = -1;
};

// Every service of the list, in order.
std::vector<TACDServiceRef> ACDServiceRefs(const TVelmSystemServiceList& services);

}  // namespace KDB_Acd
