// The settings module's stagger value (a unit of its own: the module mirror and the program's
// records are not read together).
#include "forms/devices/MDevicesSettings.h"

#include "GlobalSettings.h"

#include <memory>

int PhoneUpdateStaggering() {
  const auto* m = KDB_Settings::SettingsModule().misc();
  return m ? m->phone_update_staggering : 0;
}

void QueuePhoneUpdateStaggering(const TransactionDescription& transaction, int seconds) {
  std::unique_ptr<KDB_Settings::TMiscellany> m(KDB_Settings::SettingsModule().Clone_misc());
  if (!m) return;
  m->phone_update_staggering = seconds;
  KDB_Settings::SettingsModule().QueueForUpdate(transaction, {m.get()});
}
