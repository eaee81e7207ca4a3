// The library's one connection object and the frame every exported server call runs in.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "esl/ESL_String.h"
#include "uilib/ConnectionStubHolder.h"

class VelmN_Server;
class XRPC_LFTP_VelmN_Server;

// Id of the current connection's tunnel, -1 without one.
extern std::atomic<std::int32_t> current_tunnel_id;

// The tunnel layer's notice that a tunnel of this library ended.
void connectionMgrDisconnectCallback(std::int32_t tunnel_id);

class ConnectionManager {
 public:
  ConnectionManager(const char* address, std::uint32_t system_address);
  ~ConnectionManager();
  ConnectionManager(const ConnectionManager&) = delete;
  ConnectionManager& operator=(const ConnectionManager&) = delete;

  static ConnectionManager* instance() { return instance_.load(); }
  static ESL_String GetServerName();

  // `no_tunnel` as ConnectionStubHolder::Connect gives it.
  void connect(unsigned char* compatible, bool check_only, ESL_String* no_tunnel = nullptr);
  void try_to_connect_to_sc_only(const char* address, unsigned char* compatible);
  // The locked part; `message` receives the text for the user when the versions differ.
  void sc_only_locked(const char* address, unsigned char* compatible, ESL_String* message);
  bool version_check_connect(char* version);
  void disconnect();
  bool is_connected();
  void ping();
  // The current holder, kept alive for the caller; throws ESL_Exception when there is none.
  std::shared_ptr<ConnectionStubHolder> GetStubHolder(const char* file, int line);
  std::int32_t system_type();
  std::int32_t system_mode();
  std::uint32_t system_address() const { return system_address_; }

  bool sc_only() const { return sc_only_.load(); }
  bool any_version() const { return any_version_; }
  void set_any_version(bool v) { any_version_ = v; }

 private:
  std::shared_ptr<ConnectionStubHolder> drop_holder_locked();
  // Ends a connect: installs `holder` unless a disconnect came meanwhile; answers what is left
  // for the caller to release.
  std::shared_ptr<ConnectionStubHolder> finish_connect(std::shared_ptr<ConnectionStubHolder> holder,
                                                       std::uint64_t generation);

  static std::atomic<ConnectionManager*> instance_;
  std::atomic<bool> sc_only_{false};
  bool any_version_ = false;
  ESL_String server_name_;
  std::uint32_t system_address_;
  std::recursive_mutex lock_;
  // A connect in progress (its holder not yet installed) and the count of disconnects.
  bool connecting_ = false;
  std::uint64_t generation_ = 0;
  std::condition_variable_any connect_done_;
  std::unique_ptr<XRPC_LFTP_VelmN_Server> upcall_server_;
  std::unique_ptr<VelmN_Server> tunnel_server_;
  std::shared_ptr<ConnectionStubHolder> m_conn_holder_;
};

// The manager, asserting "mgr" with the caller's position when there is none.
ConnectionManager* conn_mgr(const char* file, int line);

// Used by every exported server call.
bool is_connected();
void drop_connection();
std::shared_ptr<ConnectionStubHolder> GetStubHolder(const char* file, int line);
