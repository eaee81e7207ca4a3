// Data-manager access: the per-connection manager of the data-manager and client-gate stubs,
// result texts and the login exports.
#pragma once

#include <cstdint>
#include <memory>

#include "IPC_DBLogon_Logon.h"
#include "IPC_DBMgr.h"
#include "IPC_DBMgrVelmIE_Interfaces.h"
#include "esl/ESL_Debug.h"
#include "esl/ESL_String.h"

class ConnectionStubHolder;

class DBManager {
 public:
  explicit DBManager(ConnectionStubHolder* holder);
  ~DBManager();

  IPC_DBMgr::Admin_client_stub& admin() { return *m_admin; }
  IPC_DBMgrVelmIE::RegularUser_client_stub& regularUser() { return *m_regularUser; }
  IPC_DBLogon::Logon_client_stub& logon() { return *m_logon; }
  IPC_DBLogon::Logon_client_stub& logonDM() { return *m_logonDM; }
  void Ping() { m_admin->Ping(); }
  // Address and port of the workstation on its direct link to the system controller.
  std::uint32_t local_address() const { return local_addr_; }
  std::uint16_t local_port() const { return local_port_; }

 private:
  bool m_created = false;
  std::uint32_t local_addr_ = 0;
  std::uint16_t local_port_ = 0;
  std::unique_ptr<IPC_DBMgr::Admin_client_stub> m_admin;
  std::unique_ptr<IPC_DBMgrVelmIE::RegularUser_client_stub> m_regularUser;
  std::unique_ptr<IPC_DBLogon::Logon_client_stub> m_logon;
  std::unique_ptr<IPC_DBLogon::Logon_client_stub> m_logonDM;
};

// The text of a data-manager result (for -28 the data manager's own description).
ESL_String DBErrorText(std::int32_t code);
// Reports a code below zero to the host with class dxLogical.
void ReportDBError(std::int32_t code);

ESL_DEFINE_DEBUG_GROUP(DM);
