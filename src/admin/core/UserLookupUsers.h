// The users the user lookup's book is built from: the users window installs a provider of its
// edited list while it is open; without one (or when it gives none) the central users list is used.
#pragma once

#include <functional>

class TVelmUserList;

using TUserLookupUsersProvider = std::function<const TVelmUserList*()>;
void SetUserLookupUsersProvider(TUserLookupUsersProvider provider);
const TVelmUserList* UserLookupUsers();
