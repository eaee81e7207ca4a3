/*
 * Builds the voice-mail server's reset request for one mailbox owner and sends it; the user and
 * group entry points both go through ResetMailbox, which refuses an undefined owner before
 * anything is sent.
 */
#include "VMSimpleServer.h"

#include "uilib/queries/QueryExports.h"

#include <cstring>
#include <stdexcept>

vm_simple_server_reset MailboxResetRecord(TOwnerType ownerType, const DB_ID& id, SystemServiceType serviceType) {
  if (ownerType == OT_UNDEFINED) throw std::logic_error("ResetMailbox: undefined mailbox owner");
  vm_simple_server_reset r;
  // Zeroed first, so that the parts of the record not set below go out as zeros.
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  r.type_ = vmssrt_messages;
  r.id_._Type = ownerType;
  if (ownerType == OT_USER) {
    r.id_.User._ID = id;
  } else {
    r.id_.Group._Type = serviceType;
    r.id_.Group._ID = id;
  }
  return r;
}

void ResetMailbox(TOwnerType ownerType, const DB_ID& id, SystemServiceType serviceType) {
  vm_simple_server_reset r = MailboxResetRecord(ownerType, id, serviceType);
  VMSS_ResetMailbox(&r);
}

void ResetUserMailbox(const DB_ID& userId) { ResetMailbox(OT_USER, userId, SystemServiceType(0)); }

void ResetGroupMailbox(const DB_ID& serviceId, SystemServiceType serviceType) {
  ResetMailbox(OT_GROUP, serviceId, serviceType);
}
