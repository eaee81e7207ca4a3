// What another administrator changed, as the system announces it by kind of data, reloads the
// matching variables of the configuration modules that are in use (none is created for it).
#pragma once

#include <cstdint>
#include <vector>

struct TKDBDataKindTarget {
  const char* Module;
  int Var;
};

// The variables one kind of data stands for (empty for a kind the mirror does not hold).
std::vector<TKDBDataKindTarget> KDBTargetsOfDataKind(std::int32_t kind);
// Reloads each kind's variables once, in the order the kinds first appear.
void KDBRefreshForDataKinds(const std::int32_t* kinds, std::uint32_t count);
