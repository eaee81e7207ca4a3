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

TProvisioningSetup ProvisioningServerSetup() {
  TProvisioningSetup s;
  const auto* t = KDB_Settings::SettingsModule().tftp();
  if (!t) return s;
  s.InternalServer = t->internal_server;
  if (const auto* a = t->external_ftp) {
    s.Address = a->address;
    s.Dir = a->dir;
    s.Login = a->login;
    s.Password = a->password;
  }
  return s;
}

void QueueExternalTFTPAccount(const TransactionDescription& transaction, const TProvisioningSetup& account) {
  std::unique_ptr<KDB_Settings::TTFTPSetup> t(KDB_Settings::SettingsModule().Clone_tftp());
  if (!t) return;
  // A system that never had an external account gets one.
  if (!t->external_ftp) t->external_ftp = new KDB_Settings::TFTPAccount(t.get());
  t->external_ftp->address = account.Address;
  t->external_ftp->dir = account.Dir;
  t->external_ftp->login = account.Login;
  t->external_ftp->password = account.Password;
  KDB_Settings::SettingsModule().QueueForUpdate(transaction, {t.get()});
}
