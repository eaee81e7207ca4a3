// The stagger setting of phone updates (seconds), and queuing a new value into the open
// transaction.
#pragma once

struct TransactionDescription;

int PhoneUpdateStaggering();
void QueuePhoneUpdateStaggering(const TransactionDescription& transaction, int seconds);
