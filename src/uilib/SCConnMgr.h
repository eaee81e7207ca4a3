// The system controller's type and mode over its tunnel channel, and the direct questions to the
// system controller and the update service that come before the tunnel.
#pragma once

#include <cstdint>
#include <memory>

#include "esl/ESL_String.h"

class ConnectionStubHolder;
class XRPC_Client_Connection;
namespace IPC_SC {
class System_Management_client_stub;
}

class SCConnMgr {
 public:
  explicit SCConnMgr(ConnectionStubHolder* holder);
  ~SCConnMgr();
  std::int32_t GetSystemType();
  std::int32_t GetSystemMode();
  // The system-management stub of the time, address and DNS exports.
  IPC_SC::System_Management_client_stub& sys();

 private:
  struct Stubs;
  std::unique_ptr<Stubs> stubs_;
};

// GetInfo of the system controller over a direct connection; throws remote-call errors.
ESL_String sc_velm_info(XRPC_Client_Connection* connection);
// Enumerator text of a system type ("<Unknown:t_system_type>" for others).
const char* system_type_text(std::int32_t type);
// False (and type unchanged) for a text that is no enumerator text.
bool system_type_from_text(const char* text, std::int32_t* type);
