// The SIP profiles the trunk editors choose from: the module's accessor, the name of the default
// profile, and the editors' combined list of default and user profiles.
#pragma once

#include "KDBMirror_SipProfiles.h"

#include <memory>

namespace KDB_SipProfiles {

// The profile name used when the system supplies no default profile.
inline constexpr const char* kDefaultSIPProfileName = "Default";

// The module (made, and fully loaded, on first use).
TSipProfilesModule& SipProfilesModule();

// The name of the first default profile, or "Default" when there is none.
QString DefaultSIPProfileName();

// The editors' list: the default profiles first, then the user profiles. Both are copies taken
// when the list is made, so a reload of the module leaves them valid; only the user profiles are
// edited and queued for update.
class TSIPProfileChoices {
public:
  TSIPProfileChoices();
  int Count() const;
  const TSIPProfile* Item(int index) const;
  // Whether the item is one of the system's default profiles.
  bool IsDefault(int index) const { return index >= 0 && index < FDefaults->list->Count(); }
  // The profile of exactly that name (case-sensitive), defaults first; none when absent.
  const TSIPProfile* Find(const QString& name) const;
  // The editable copy of the user profiles.
  TUserSIPProfiles& UserProfiles() const { return *FUser; }

private:
  std::unique_ptr<TDefaultSIPProfiles> FDefaults;
  std::unique_ptr<TUserSIPProfiles> FUser;
};

// Registers the module (once).
void RegisterSipProfilesModule();

}  // namespace KDB_SipProfiles
