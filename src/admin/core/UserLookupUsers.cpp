/*
 * Keeps one replaceable provider in a function-local static and asks it anew on each lookup,
 * falling back when it is unset or gives null.
 */
#include "core/UserLookupUsers.h"

#include "core/CentralLists.h"

namespace {
TUserLookupUsersProvider& provider() {
  static TUserLookupUsersProvider p;
  return p;
}
}  // namespace

void SetUserLookupUsersProvider(TUserLookupUsersProvider p) { provider() = std::move(p); }

const TVelmUserList* UserLookupUsers() {
  if (provider())
    if (const TVelmUserList* l = provider()()) return l;
  return CentralLists().VelmUsers;
}
