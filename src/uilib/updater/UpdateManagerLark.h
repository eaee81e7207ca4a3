// The storage-card updater: a direct connection to the update application's listener and the
// storage-card stub on it. One per process, made and destroyed by the host's one thread.
#pragma once

#include <cstdint>
#include <memory>

#include "IPC_CompactFlash_Interfaces.h"

class XRPC_Client_Connection;

class UpdateManagerLark {
 public:
  // Connects at once to address:7134 (host order); throws the connect's exception.
  explicit UpdateManagerLark(std::uint32_t address);
  ~UpdateManagerLark();
  UpdateManagerLark(const UpdateManagerLark&) = delete;
  UpdateManagerLark& operator=(const UpdateManagerLark&) = delete;

  IPC_CompactFlash::ICompactFlash_client_stub& cf() { return *stub_; }
  static UpdateManagerLark* instance() { return m_instance; }

 private:
  static UpdateManagerLark* m_instance;
  std::unique_ptr<XRPC_Client_Connection> connection_;
  std::unique_ptr<IPC_CompactFlash::ICompactFlash_client_stub> stub_;
};
