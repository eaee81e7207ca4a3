// The stagger setting of phone updates (seconds), and queuing a new value into the open
// transaction.
#pragma once

struct TransactionDescription;

int PhoneUpdateStaggering();
void QueuePhoneUpdateStaggering(const TransactionDescription& transaction, int seconds);

#include <QString>

// The settings module's provisioning server setup (variable tftp): whether the system's own
// server is used, and the external server's account.
struct TProvisioningSetup {
  bool InternalServer = true;
  QString Address, Dir, Login, Password;
};
TProvisioningSetup ProvisioningServerSetup();
// Queues the external account (address, folder, user name, password) into the open transaction.
void QueueExternalTFTPAccount(const TransactionDescription& transaction, const TProvisioningSetup& account);
