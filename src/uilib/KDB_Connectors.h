// The connector of each configuration module, `<M>Connector`: the module's publisher client stub
// on the data-manager channel, with one read per table and the update. It adds no fields and no
// virtual operations; the stub holder owns one per module (`ConnectionStubHolder::Get<M>Connector`).
#pragma once

#include <cstring>

#include "VelmConfigUnits.h"

namespace kdb_connector {

// Every read says it comes from the administration user interface.
inline KDB_ClientTicket admin_ui_ticket() {
  KDB_ClientTicket t;
  std::memset(static_cast<void*>(&t), 0, sizeof t);
  t.type = kdbct_ByAppID;
  t.app_id = AT_ADMIN_UI;
  return t;
}

}  // namespace kdb_connector

// Read of table `table`: publisher member (number + 1) with a fresh ticket, decoded into `record`.
#define VELM_KDB_CONNECTOR_READ(M, table, T, number, arm)           \
  using Stub::Get_##table;                                           \
  void Get_##table(::T& record) {                                    \
    KDB_ClientTicket ticket = kdb_connector::admin_ui_ticket();      \
    Stub::Get_##table(&ticket, &record);                             \
  }

#define VELM_KDB_CONNECTOR(M)                                                                 \
  class M##Connector : public IPC__##M##_Publisher::M##_Write_client_stub {                  \
   public:                                                                                    \
    using Stub = IPC__##M##_Publisher::M##_Write_client_stub;                                \
    using Stub::Stub;                                                                         \
    VELM_CONFIG_TABLES_##M(VELM_KDB_CONNECTOR_READ)                                          \
    using Stub::Update;                                                                       \
    /* Publisher member N+1: the caller's list is only encoded. */                            \
    std::int32_t Update(::M##_Update_ArgList& list) { return Stub::Update(&list); }          \
  };
VELM_CONFIG_RECORD_MODULES(VELM_KDB_CONNECTOR)
#undef VELM_KDB_CONNECTOR
#undef VELM_KDB_CONNECTOR_READ
