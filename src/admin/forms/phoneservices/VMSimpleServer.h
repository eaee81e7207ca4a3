// Clearing a mailbox through the voice-mail simple server: its messages, faxes and on-demand call
// recordings go, its greetings stay.
#pragma once

#include "core/ServerRecords.h"
#include "IPC_VM_SimpleServer.h"

// Owner type OT_UNDEFINED is a programming error (std::logic_error). Server errors pass on as the
// library raises them.
void ResetMailbox(TOwnerType ownerType, const DB_ID& id, SystemServiceType serviceType);
void ResetUserMailbox(const DB_ID& userId);
void ResetGroupMailbox(const DB_ID& serviceId, SystemServiceType serviceType);

// The request of a reset (for the tests of its layout).
vm_simple_server_reset MailboxResetRecord(TOwnerType ownerType, const DB_ID& id, SystemServiceType serviceType);
