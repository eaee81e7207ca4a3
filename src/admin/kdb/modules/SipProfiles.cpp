/*
 * Gives access to the SIP profile module and presents cloned default and user profiles as one
 * indexed list, defaults first.
 */
#include "SipProfiles.h"

#include <mutex>

namespace KDB_SipProfiles {

TSipProfilesModule& SipProfilesModule() { return TSingleton::Instance<TSipProfilesModule>(); }

QString DefaultSIPProfileName() {
  const TSIPProfileList* defaults = SipProfilesModule().def_profiles()->list;
  return defaults->Count() > 0 ? defaults->GetItem(0)->Name : QString::fromLatin1(kDefaultSIPProfileName);
}

TSIPProfileChoices::TSIPProfileChoices()
    : FDefaults(SipProfilesModule().Clone_def_profiles()), FUser(SipProfilesModule().Clone_user_profiles()) {}

int TSIPProfileChoices::Count() const { return FDefaults->list->Count() + FUser->list->Count(); }

const TSIPProfile* TSIPProfileChoices::Item(int index) const {
  const int defaults = FDefaults->list->Count();
  KDBAssert(index >= 0 && index < Count(), "List index out of bounds");
  // With two defaults and three user profiles, index 1 is the second default and index 3 becomes
  // user item 1.
  return index < defaults ? FDefaults->list->GetItem(index) : FUser->list->GetItem(index - defaults);
}

const TSIPProfile* TSIPProfileChoices::Find(const QString& name) const {
  // When a default and a user profile share a name, the default is found, because its indexes come
  // first.
  for (int i = 0; i < Count(); ++i)
    if (Item(i)->Name == name) return Item(i);
  return nullptr;
}

void RegisterSipProfilesModule() {
  static std::once_flag once;
  std::call_once(once, [] { TKDBModulesList::Get().RegisterModule<TSipProfilesModule>(); });
}

}  // namespace KDB_SipProfiles
