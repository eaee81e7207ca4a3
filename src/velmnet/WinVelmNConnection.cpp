#include "velmnet/WinVelmNConnection.h"

#include "esl/ESL_Assert.h"
#include "esl/ESL_Format.h"
#include "esl/ESL_Singleton.h"
#include "velmnet/SSL_Socket.h"
#include "velmnet/Sockets.h"
#include "velmnet/VelmN_Errors.h"
#include "velmnet/XRPC_LX_TCP_Client_Connection.h"
#include "xrpc/XRPC_Error.h"

namespace {

ESL_Debug_Group* wvc_group() { return ESL_Singleton<__ESL_win_velmn_client_debug_group>::instance(); }

#define WVLOG(level, ...)                                   \
  do {                                                      \
    ESL_Debug_Group* g_ = wvc_group();                      \
    if (g_->enabled(level)) g_->print(level, __VA_ARGS__);  \
  } while (0)

std::string endpoint_text(const VelmN_Peer_Address& ep) {
  char b[32];
  std::snprintf(b, sizeof b, "%u.%u.%u.%u:%u", ep.address >> 24, (ep.address >> 16) & 255,
                (ep.address >> 8) & 255, ep.address & 255, unsigned(ep.port));
  return b;
}

}  // namespace

// ---- adapter --------------------------------------------------------------------------------

bool XRPC_VelmN_Socket_Adapter::valid() {
  ESL_Guard g(flag_lock_);
  return valid_;
}

void XRPC_VelmN_Socket_Adapter::fail(const char* where, int code) {
  {
    ESL_Guard g(flag_lock_);
    valid_ = false;
  }
  throw_comm_error(where, code);
}

#define ADAPTER_OP(where, expr)                                      \
  ESL_Guard io(io_lock_);                                            \
  if (!valid()) throw_comm_error(where, int(WSAENOTCONN));           \
  try {                                                              \
    expr;                                                            \
  } catch (const VelmN_Socket_Error& e) {                            \
    fail(where, e.code());                                           \
  } catch (const Socket_Error& e) {                                  \
    fail(where, int(e.error()));                                     \
  }

std::size_t XRPC_VelmN_Socket_Adapter::read(void* buffer, std::size_t n) {
  ADAPTER_OP("XRPC_VelmN_Socket_Adapter::read",
             return socket_->recv(buffer, static_cast<std::uint32_t>(std::min<std::size_t>(n, UINT32_MAX))));
}

void XRPC_VelmN_Socket_Adapter::read_exact(void* buffer, std::size_t n) {
  ADAPTER_OP("XRPC_VelmN_Socket_Adapter::read_exact",
             socket_->recv_exact(buffer, static_cast<std::uint32_t>(n)));
}

void XRPC_VelmN_Socket_Adapter::write(const void* buffer, std::size_t n) {
  ADAPTER_OP("XRPC_VelmN_Socket_Adapter::write", socket_->send(buffer, static_cast<std::uint32_t>(n)));
}

// ---- channel client connection --------------------------------------------------------------

VelmN_Mem_Client_Connection::VelmN_Mem_Client_Connection(VelmN_Server_Base* server,
                                                         const std::string& address,
                                                         t_buffering_rule rule) {
  request_ = std::string(velmn_rule_text(rule)) + ";" + address;
  VelmN_socket* s = nullptr;
  int r = server ? server->open_velmn_socket_safe(request_, &s) : -10057;
  if (r < 0 || !s) throw Socket_Error(std::uint32_t(r < 0 ? -r : 10057), "Failed to establish connection to %s",
                                      request_.c_str());
  socket_ = s;
  id_ = r;
  adapter_ = std::make_unique<XRPC_VelmN_Socket_Adapter>(socket_);
  engine_ = std::make_unique<XRPC_TCP_Client_Connection>(adapter_.get());
}

VelmN_Mem_Client_Connection::~VelmN_Mem_Client_Connection() {
  engine_.reset();
  adapter_.reset();
  if (socket_) socket_->destroy();
}

void VelmN_Mem_Client_Connection::call(xrpc_uint32_t call_id, xrpc_uint32_t hash, void* result,
                                       xdrproc_t result_routine, void* args, xdrproc_t args_routine,
                                       std::int32_t flags) {
  engine_->call(call_id, hash, result, result_routine, args, args_routine, flags);
}

bool VelmN_Mem_Client_Connection::is_valid() { return adapter_ && adapter_->valid(); }

bool VelmN_Mem_Client_Connection::is_blocked() { return !socket_ || socket_->output_congested(); }

VelmN_App_Connection::VelmN_App_Connection(const std::string& address, VelmN_Server_Base* server,
                                           t_buffering_rule rule)
    : conn_(server, address, rule), validation_(&conn_) {
  name_ = ESL_format("VelmN connection MEM.%d", conn_.channel_id());
}

// ---- manager --------------------------------------------------------------------------------

WinVelmN_ConnectionManager::WinVelmN_ConnectionManager(const VelmN_Peer_Address& system, bool assume_ready)
    : system_(system), assume_ready_(assume_ready),
      app_table_(winvelmn_new_app_table(), winvelmn_delete_app_table) {
  WVLOG(2, "WinVelmN_ConnectionManager\n");
}

WinVelmN_ConnectionManager::~WinVelmN_ConnectionManager() {
  WVLOG(2, "~WinVelmN_ConnectionManager()\n");
  flush();
}

void WinVelmN_ConnectionManager::make_connection(VelmN_Disconnect_Notify notify) {
  WVLOG(2, "WinVelmN_ConnectionManager::make_connection()\n");
  ESL_ASSERT_TEXT(!sc_direct_, "!sc_direct_");
  VelmN_Peer_Address sc{system_.address, VELMN_SC_PORT};
  try {
    sc_direct_ = std::make_unique<XRPC_LX_TCP_Client_Connection>(t_ip_endpoint(sc.address, sc.port), 0, 0,
                                                                 0xFFFFFFFFu);
  } catch (const ESL_Exception& e) {
    WVLOG(0, "Cannot connect SC %s, '%s'\n", endpoint_text(sc).c_str(), e.what());
    throw_comm_error("WinVelmN_ConnectionManager::make_connection: XRPC_LX_TCP_Client_Connection", 0);
  }
  std::int32_t status = 9;
  if (!assume_ready_) status = winvelmn_sc_status(sc_direct_.get());
  if (status != 9) {
    sc_direct_.reset();
    throw_comm_error("WinVelmN_ConnectionManager::make_connection: Not Ready", 0);
  }
  if (assume_ready_)
    winvelmn_assume_table(app_table_.get(), system_.address);
  else
    winvelmn_sc_read_table(sc_direct_.get(), app_table_.get(), system_.address);
  VelmN_Peer_Address tep{system_.address, VELMN_TUNNEL_PORT};
  // Without the shared TLS context no tunnel can start: its reason, not a lost connection.
  const std::string no_tls = ssl_socket_init_error();
  if (!no_tls.empty()) {
    WVLOG(0, "No tunnel to %s: %s\n", endpoint_text(tep).c_str(), no_tls.c_str());
    sc_direct_.reset();
    throw VelmN_TLS_Unavailable(no_tls);
  }
  VelmN_Server* srv = VelmN_Server::instance();
  int r = srv ? srv->new_VelmN_tunnel_safe("velm:0", tep, 30000, notify) : -10057;
  if (r >= 0) {
    tunnel_id_.store(r);
    return;
  }
  WVLOG(0, "Cannot connect VelmN %s\n", endpoint_text(tep).c_str());
  sc_direct_.reset();
  throw_comm_error("WinVelmN_ConnectionManager::make_connection: new_VelmN_tunnel_safe", 0);
}

void WinVelmN_ConnectionManager::reconnect(VelmN_Disconnect_Notify notify) {
  WVLOG(2, "WinVelmN_ConnectionManager()::reconnect()\n");
  flush();
  make_connection(notify);
}

void WinVelmN_ConnectionManager::flush() {
  WVLOG(3, "WinVelmN_ConnectionManager()::flush()\n");
  {
    std::lock_guard<std::mutex> g(slot_lock_);
    for (auto& a : apps_) a.reset();
  }
  std::int32_t id = tunnel_id_.exchange(-1);
  if (id != -1) {
    if (VelmN_Server* srv = VelmN_Server::instance()) srv->close_handle_safe(id);
  }
  sc_direct_.reset();
  winvelmn_table_reset(app_table_.get());
}

bool WinVelmN_ConnectionManager::is_connected() {
  std::int32_t id = tunnel_id_.load();
  if (id == -1) return false;
  VelmN_Server* srv = VelmN_Server::instance();
  return srv && srv->handle_exists_safe(id);
}

void WinVelmN_ConnectionManager::set_client_name(const std::string& name) {
  VelmN_Server* srv = VelmN_Server::instance();
  if (!srv) return;
  srv->set_name_safe(name);
  srv->set_tunnel_name_safe(tunnel_id_.load(), name);
}

XRPC_Client_Connection* WinVelmN_ConnectionManager::get_connection(int app) {
  ESL_ASSERT_TEXT(app >= 0 && app < VELMN_APP_TOTAL, "app < AT_TOTAL");
  if (app < 0 || app >= VELMN_APP_TOTAL) throw_comm_error("WinVelmN_ConnectionManager::get_connection", 10022);
  ESL_ASSERT_TEXT(!!sc_direct_, "!!sc_direct_");
  if (!sc_direct_) throw_comm_error("WinVelmN_ConnectionManager::get_connection", int(WSAENOTCONN));
  std::lock_guard<std::mutex> g(slot_lock_);
  if (!apps_[app]) {
    std::string address = std::string("velm:0;app:") + winvelmn_app_text(app);
    apps_[app] = std::make_unique<VelmN_App_Connection>(address, VelmN_Server::instance(), BR_NO_BUFFER);
  }
  return apps_[app]->connection();
}

void WinVelmN_ConnectionManager::reset_connection(int app) {
  ESL_ASSERT_TEXT(app >= 0 && app < VELMN_APP_TOTAL, "app < AT_TOTAL");
  if (app < 0 || app >= VELMN_APP_TOTAL) return;
  std::unique_ptr<VelmN_App_Connection> gone;
  std::lock_guard<std::mutex> g(slot_lock_);
  gone = std::move(apps_[app]);
}

VelmN_IValidation* WinVelmN_ConnectionManager::validation(int app) {
  if (app < 0 || app >= VELMN_APP_TOTAL) return nullptr;
  std::lock_guard<std::mutex> g(slot_lock_);
  return apps_[app] ? apps_[app]->validation() : nullptr;
}

bool WinVelmN_ConnectionManager::local_endpoint(VelmN_Peer_Address& out) {
  out = VelmN_Peer_Address{};
  auto* lx = dynamic_cast<XRPC_LX_TCP_Client_Connection*>(sc_direct_.get());
  if (!lx) return false;
  const t_ip_endpoint& ep = lx->socket().local_endpoint();
  if (ep.addr.version != 4) return false;
  out.address = ep.addr.ip4;
  out.port = ep.port;
  return true;
}

std::int32_t WinVelmN_ConnectionManager::app_table_status() const {
  return winvelmn_table_status(app_table_.get());
}

void WinVelmN_ConnectionManager::app_item(int app, VelmN_Peer_Address& ep, std::int32_t& status) const {
  winvelmn_table_item(app_table_.get(), app, ep, status);
}
