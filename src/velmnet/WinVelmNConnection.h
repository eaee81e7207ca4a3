// One library connection's road to a system: the direct connection to the system controller,
// the tunnel, and one remote-call connection per server application over a channel of its own.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "esl/ESL_Debug.h"
#include "esl/ESL_String.h"
#include "esl/ESL_Sync.h"
#include "velmnet/VelmN_Server.h"
#include "velmnet/VelmN_Socket.h"
#include "xrpc/XRPC_Client.h"

ESL_DEFINE_DEBUG_GROUP(win_velmn_client);

inline constexpr int VELMN_APP_TOTAL = 72;  // AT_TOTAL
inline constexpr std::uint16_t VELMN_SC_PORT = 7100;
inline constexpr std::uint16_t VELMN_TUNNEL_PORT = 7505;

// The application table as the system controller reported it (opaque: generated records).
struct WinVelmN_App_Table;
void winvelmn_delete_app_table(WinVelmN_App_Table* t);

// Record marking over a channel end (not owned). The first failure of the end makes the
// adapter invalid for good.
class XRPC_VelmN_Socket_Adapter : public XRPC_TCP_Socket {
 public:
  explicit XRPC_VelmN_Socket_Adapter(VelmN_socket* socket) : socket_(socket) {}
  void release() override {}
  std::size_t read(void* buffer, std::size_t n) override;
  void read_exact(void* buffer, std::size_t n) override;
  void write(const void* buffer, std::size_t n) override;
  bool valid();

 private:
  [[noreturn]] void fail(const char* where, int code);
  ESL_Critical_Section io_lock_;
  VelmN_socket* socket_;
  ESL_Critical_Section flag_lock_;
  bool valid_ = true;
};

class VelmN_IValidation {
 public:
  virtual ~VelmN_IValidation() = default;
  virtual bool is_valid() = 0;
  virtual bool is_blocked() = 0;
};

// A remote-call client connection over a new channel of the given tunnel server.
class VelmN_Mem_Client_Connection : public XRPC_Client_Connection, public VelmN_IValidation {
 public:
  // Throws Socket_Error "Failed to establish connection to %s" when no channel opens.
  VelmN_Mem_Client_Connection(VelmN_Server_Base* server, const std::string& address,
                              t_buffering_rule rule);
  ~VelmN_Mem_Client_Connection() override;
  void release() override {}
  void call(xrpc_uint32_t call_id, xrpc_uint32_t hash, void* result, xdrproc_t result_routine,
            void* args, xdrproc_t args_routine, std::int32_t flags) override;
  bool is_valid() override;
  bool is_blocked() override;
  std::int32_t channel_id() const { return id_; }
  const std::string& request() const { return request_; }

 private:
  VelmN_socket* socket_ = nullptr;  // the user's reference
  std::int32_t id_ = -1;
  std::string request_;
  std::unique_ptr<XRPC_VelmN_Socket_Adapter> adapter_;
  std::unique_ptr<XRPC_TCP_Client_Connection> engine_;
};

class VelmN_App_Connection {
 public:
  VelmN_App_Connection(const std::string& address, VelmN_Server_Base* server, t_buffering_rule rule);
  VelmN_Mem_Client_Connection* connection() { return &conn_; }
  VelmN_IValidation* validation() { return validation_; }
  const ESL_String& name() const { return name_; }

 private:
  VelmN_Mem_Client_Connection conn_;
  VelmN_IValidation* validation_;
  ESL_String name_;
};

// No tunnel can be made from this process: the TLS layer has no context. what() is the reason
// ssl_socket_init recorded, one line for the user.
class VelmN_TLS_Unavailable : public ESL_Exception {
 public:
  explicit VelmN_TLS_Unavailable(const std::string& why) : ESL_Exception("%s", why.c_str()) {}
};

class WinVelmN_ConnectionManager {
 public:
  // Only the address of the system endpoint is used.
  WinVelmN_ConnectionManager(const VelmN_Peer_Address& system, bool assume_ready);
  virtual ~WinVelmN_ConnectionManager();
  WinVelmN_ConnectionManager(const WinVelmN_ConnectionManager&) = delete;
  WinVelmN_ConnectionManager& operator=(const WinVelmN_ConnectionManager&) = delete;

  // Throw XRPC_Communication_Error (or a remote-call error of the status and table calls), or
  // VelmN_TLS_Unavailable, before the tunnel, when the process has no TLS context.
  void make_connection(VelmN_Disconnect_Notify notify);
  void reconnect(VelmN_Disconnect_Notify notify);
  void flush();
  bool is_connected();
  std::int32_t tunnel_id() const { return tunnel_id_.load(); }
  void set_client_name(const std::string& name);

  // The application's connection, created on first use (once, whatever the number of threads
  // asking). Throws Socket_Error when the channel cannot be opened; the slot then stays empty.
  XRPC_Client_Connection* get_connection(int app);
  void reset_connection(int app);
  VelmN_IValidation* validation(int app);

  // Local address and port of the direct system-controller connection; 0 when there is none.
  bool local_endpoint(VelmN_Peer_Address& out);

  // The application table: overall status and each item's endpoint and status.
  std::int32_t app_table_status() const;
  void app_item(int app, VelmN_Peer_Address& ep, std::int32_t& status) const;

 protected:
  VelmN_Peer_Address system_;
  bool assume_ready_;
  std::atomic<std::int32_t> tunnel_id_{-1};
  std::unique_ptr<XRPC_Client_Connection> sc_direct_;
  std::mutex slot_lock_;  // creation and removal of application connections
  std::array<std::unique_ptr<VelmN_App_Connection>, VELMN_APP_TOTAL> apps_;
  std::unique_ptr<WinVelmN_App_Table, void (*)(WinVelmN_App_Table*)> app_table_;
};

// ---- system-controller calls (kept apart from the socket layer's address types) ----
WinVelmN_App_Table* winvelmn_new_app_table();
void winvelmn_delete_app_table(WinVelmN_App_Table* t);
// Status list (GetAppStatusList) over the direct connection: the overall status.
std::int32_t winvelmn_sc_status(XRPC_Client_Connection* sc);
// Application table (GetAppRegList) over the direct connection, every address replaced by the
// system's.
void winvelmn_sc_read_table(XRPC_Client_Connection* sc, WinVelmN_App_Table* t, std::uint32_t address);
// Every item at the system's address and 7100 + index, ready.
void winvelmn_assume_table(WinVelmN_App_Table* t, std::uint32_t address);
void winvelmn_table_reset(WinVelmN_App_Table* t);
std::int32_t winvelmn_table_status(const WinVelmN_App_Table* t);
void winvelmn_table_item(const WinVelmN_App_Table* t, int app, VelmN_Peer_Address& ep,
                         std::int32_t& status);
// "AT_SC" ... the enumerator text of an application index.
const char* winvelmn_app_text(int app);
