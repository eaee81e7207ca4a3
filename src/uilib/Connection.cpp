#include "uilib/Connection.h"
#include "uilib/Update_Host_UI.h"

#include <cstring>

#include "esl/ESL_Assert.h"
#include "esl/ESL_Singleton.h"
#include "uilib/AdminUI_impl.h"
#include "uilib/Config_Update_Listeners.h"
#include "uilib/CallFrame.h"
#include "uilib/DBMgr_Connection.h"
#include "uilib/EMPS_Listener.h"
#include "uilib/LibAGlobal.h"
#include "uilib/NetGlue.h"
#include "uilib/SCConnMgr.h"
#include "uilib/UIMessages.h"
#include "velmnet/VelmN_Server.h"
#include "velmnet/XRPC_LFTP_VelmN_Server.h"

std::atomic<std::int32_t> current_tunnel_id{-1};
std::atomic<ConnectionManager*> ConnectionManager::instance_{nullptr};

namespace {

ESL_Debug_Group* connection_group() { return ESL_Singleton<__ESL_Connection_debug_group>::instance(); }

// Held by the tunnel layer's disconnect notice while it uses the manager, and by the manager's
// destruction while it leaves: a late notice never meets a manager going away, and the servers
// outlive every holder the notice drops.
std::mutex& notice_lock() {
  static std::mutex m;
  return m;
}

}  // namespace

ConnectionManager* conn_mgr(const char* file, int line) {
  ConnectionManager* m = ConnectionManager::instance();
  if (!m && ESL_assert_failed(file, line, "mgr")) ESL_debug_break();
  return m;
}

ConnectionManager::ConnectionManager(const char* address, std::uint32_t system_address)
    : server_name_(address ? address : ""), system_address_(system_address) {
  connection_group()->print(2, "ConnectionManager creating\n");
  ConnectionManager* expected = nullptr;
  bool first = instance_.compare_exchange_strong(expected, this);
  ESL_ASSERT_TEXT(first, "!instance_");
  if (!first) throw ESL_Exception("%s", "a connection manager exists already");
  try {
    // The admin-UI upcalls first, the messaging gateway's listener second, then the
    // configuration modules' change listeners.
    std::vector<const XRPC_Module_Def*> modules{admin_ui_module_def(), emps_listener_module_def()};
    for (const XRPC_Module_Def* d : Config_Update::served_module_defs()) modules.push_back(d);
    upcall_server_.reset(XRPC_LFTP_VelmN_Server::create_list(2, 100, 0, modules));
    tunnel_server_ = std::make_unique<VelmN_Server>("adminui:unknown_user", 100,
                                                    upcall_server_.get(), VelmN_App2EP(), 60000,
                                                    250000);
  } catch (...) {
    tunnel_server_.reset();
    upcall_server_.reset();
    instance_.store(nullptr);
    throw;
  }
  sc_only_ = false;
  connection_group()->print(2, "ConnectionManager created\n");
}

ConnectionManager::~ConnectionManager() {
  connection_group()->print(2, "~ConnectionManager() destroying\n");
  {
    std::unique_lock<std::recursive_mutex> guard(lock_);
    ++generation_;
    connect_done_.wait(guard, [this] { return !connecting_; });
  }
  {
    std::lock_guard<std::mutex> notice(notice_lock());
    instance_.store(nullptr);
  }
  std::shared_ptr<ConnectionStubHolder> holder;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    holder = drop_holder_locked();
  }
  holder.reset();
  current_tunnel_id.store(-1);
  tunnel_server_.reset();
  upcall_server_.reset();
  instance_.store(nullptr);
  connection_group()->print(2, "~ConnectionManager() destroyed\n");
}

ESL_String ConnectionManager::GetServerName() {
  ConnectionManager* m = instance();
  return m ? m->server_name_ : ESL_String();
}

std::shared_ptr<ConnectionStubHolder> ConnectionManager::drop_holder_locked() {
  std::shared_ptr<ConnectionStubHolder> h = std::move(m_conn_holder_);
  m_conn_holder_.reset();
  return h;
}

void ConnectionManager::connect(unsigned char* compatible, bool check_only, ESL_String* no_tunnel) {
  std::uint64_t generation = 0;
  {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    connection_group()->print(1, "ConnectionManager::connect\n");
    // The system controller's holder of a system that was not ready gives way to a full one.
    if (m_conn_holder_ && sc_only_ && !m_conn_holder_->is_connected()) {
      drop_holder_locked().reset();
      current_tunnel_id.store(-1);
      sc_only_ = false;
    }
    ESL_ASSERT_TEXT(!m_conn_holder_, "!m_conn_holder");
    if (m_conn_holder_) return;
    if (connecting_) {
      connection_group()->print(1, "ConnectionManager::connect - another connect runs\n");
      return;
    }
    connecting_ = true;
    generation = generation_;
  }
  // The holder connects without the manager's lock: the update question and the wait dialog
  // keep the host's boxes open meanwhile, and a call the host makes then finds no connection
  // instead of waiting for the lock. A disconnect meanwhile drops what this connect makes.
  std::shared_ptr<ConnectionStubHolder> holder;
  bool ok = false;
  try {
    holder = std::make_shared<ConnectionStubHolder>(system_address_);
    ok = holder->Connect(compatible, check_only, any_version_, no_tunnel);
  } catch (...) {
    finish_connect(nullptr, generation);
    throw;
  }
  if (!ok) holder.reset();
  holder = finish_connect(std::move(holder), generation);
  holder.reset();  // a holder made in vain ends outside the lock
  connection_group()->print(1, "ConnectionManager::connect - done\n");
}

std::shared_ptr<ConnectionStubHolder> ConnectionManager::finish_connect(
    std::shared_ptr<ConnectionStubHolder> holder, std::uint64_t generation) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  connecting_ = false;
  connect_done_.notify_all();
  if (holder && generation == generation_ && !m_conn_holder_) {
    m_conn_holder_ = std::move(holder);
    return nullptr;
  }
  if (holder) connection_group()->print(1, "ConnectionManager::connect - dropped meanwhile\n");
  current_tunnel_id.store(-1);
  return holder;
}

void ConnectionManager::try_to_connect_to_sc_only(const char* address, unsigned char* compatible) {
  connection_group()->print(1, "ConnectionManager::try_to_connect_to_sc_only\n");
  std::int32_t t = ui_type.load();
  if (t != 1 && t != 4) return;
  // The user learns why through the host's message box, shown once the manager's lock is free.
  ESL_String message;
  sc_only_locked(address, compatible, &message);
  if (!message.empty()) host_message_box(message.c_str(), "Error", ADM_MB_OK | ADM_MB_ICONHAND);
}

void ConnectionManager::sc_only_locked(const char* address, unsigned char* compatible,
                                       ESL_String* message) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  ESL_ASSERT_TEXT(!m_conn_holder_, "!m_conn_holder");
  if (m_conn_holder_) return;
  m_conn_holder_ = std::make_shared<ConnectionStubHolder>(system_address_);
  sc_only_ = false;
  char version[32] = {};
  std::int32_t type = -1;
  unsigned char reached = 0;
  ConnectionStubHolder::ConnectAndGetParam(system_address_, version, &type, &reached);
  if (!reached) {
    drop_holder_locked().reset();
    current_tunnel_id.store(-1);
    return;
  }
  if (std::strcmp(version, ADLL_Get_Version()) != 0) {
    ESL_String text = ESL_format(
        "The Velm at address \"%s\" is not ready and it's software version is not compatible "
        "with the version of your Admin UI.\nPlease try to connect later. If the system does not "
        "come up, get version %s of Admin UI in order to find out the reason why.\nIf you still "
        "are unable to connect with the Velm, begin the emergency recovery procedure.",
        address ? address : "", version);
    connection_group()->print(0, "%s\n", text.c_str());
    *message = text;
    drop_holder_locked().reset();
    current_tunnel_id.store(-1);
    *compatible = 0;
    return;
  }
  m_conn_holder_->set_system_type(ui_type.load());
  m_conn_holder_->set_system_mode(ui_mode.load());
  *compatible = 1;
  sc_only_ = true;
}

bool ConnectionManager::version_check_connect(char* version) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  connection_group()->print(1, "ConnectionManager::version_check_connect\n");
  ESL_ASSERT_TEXT(!m_conn_holder_, "!m_conn_holder");
  if (m_conn_holder_) return false;
  m_conn_holder_ = std::make_shared<ConnectionStubHolder>(system_address_);
  std::int32_t type = -1;
  unsigned char reached = 0;
  bool ok = ConnectionStubHolder::ConnectAndGetParam(system_address_, version, &type, &reached);
  drop_holder_locked().reset();
  current_tunnel_id.store(-1);
  return ok;
}

void ConnectionManager::disconnect() {
  connection_group()->print(1, "ConnectionManager::disconnecting\n");
  try {
    std::shared_ptr<ConnectionStubHolder> holder;
    {
      std::lock_guard<std::recursive_mutex> guard(lock_);
      connection_group()->print(1, "ConnectionManager::disconnecting -1\n");
      ++generation_;
      holder = drop_holder_locked();
      current_tunnel_id.store(-1);
    }
    // A call in progress keeps the holder until it returns; otherwise it ends here.
    holder.reset();
    connection_group()->print(1, "ConnectionManager::disconnecting -2\n");
    connection_group()->print(2, "ConnectionManager::disconnected\n");
  } catch (const ESL_Exception& e) {
    connection_group()->print(2, "ConnectionManager::disconnect, exception: %s\n", e.what());
  } catch (...) {
    connection_group()->print(2, "ConnectionManager::disconnect, exception !!! \n");
  }
}

bool ConnectionManager::is_connected() {
  connection_group()->print(4, "ConnectionManager::is_connected\n");
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return m_conn_holder_ && m_conn_holder_->is_connected();
}

void ConnectionManager::ping() {
  connection_group()->print(3, "ConnectionManager::ping -- entering\n");
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (is_connected()) {
    try {
      m_conn_holder_->GetDb(__FILE__, __LINE__)->Ping();
    } catch (const ESL_Exception&) {
      disconnect();
    }
  }
  connection_group()->print(3, "ConnectionManager::ping -- exiting\n");
}

std::shared_ptr<ConnectionStubHolder> ConnectionManager::GetStubHolder(const char* file,
                                                                      int line) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  if (!m_conn_holder_) {
    connection_group()->print(0, "ConnectionManager::GetStubHolder called while it doesnt exists, %s: %ld\n",
                   file, long(line));
    ESL_dump_stack();
    throw ESL_Exception("ConnectionManager::GetStubHolder(), no m_conn_holder, %s: %ld", file,
                        long(line));
  }
  return m_conn_holder_;
}

std::int32_t ConnectionManager::system_type() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return m_conn_holder_ ? m_conn_holder_->system_type() : -1;
}

std::int32_t ConnectionManager::system_mode() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return m_conn_holder_ ? m_conn_holder_->system_mode() : 0;
}

void connectionMgrDisconnectCallback(std::int32_t tunnel_id) {
  std::lock_guard<std::mutex> notice(notice_lock());
  ConnectionManager* m = ConnectionManager::instance();
  if (!m) return;
  std::int32_t current = current_tunnel_id.load();
  connection_group()->print(1, "connectionMgrDisconnectCallback. Tunnel id: current - %d, to disconnect - %d\n",
                 int(current), int(tunnel_id));
  if (current == tunnel_id) {
    connection_group()->print(1, "connectionMgrDisconnectCallback. Before disconnect()\n");
    m->disconnect();
  } else {
    connection_group()->print(2, "connectionMgrDisconnectCallback. Skip it as tunnel is already "
                      "disconnected or new created\n");
  }
}

bool is_connected() {
  ConnectionManager* m = conn_mgr(__FILE__, __LINE__);
  return m && m->is_connected();
}

void drop_connection() {
  if (ConnectionManager* m = conn_mgr(__FILE__, __LINE__)) m->disconnect();
}

std::shared_ptr<ConnectionStubHolder> GetStubHolder(const char* file, int line) {
  ConnectionManager* m = conn_mgr(file, line);
  if (!m)
    throw ESL_Exception("ConnectionManager::GetStubHolder(), no m_conn_holder, %s: %ld", file,
                        long(line));
  return m->GetStubHolder(file, line);
}

// ---- exports --------------------------------------------------------------------------------

namespace {

// `no_tunnel` receives the reason when no tunnel can be made from this process; the system is
// then not offered as a system-controller-only connection either.
ConnectionManager* AdminConnectionCreate(const char* address, unsigned char* compatible,
                                         t_ip_endpoint* endpoint, unsigned char* sc_only,
                                         bool check_only, ESL_String* no_tunnel) {
  connection_group()->print(1, "AdminConnectionCreate\n");
  bool any_version = *compatible != 0;
  *compatible = 1;
  *sc_only = 0;
  std::uint32_t addr = 0;
  if (!ResolveHostAddress(address, &addr)) return nullptr;
  if (endpoint) set_endpoint_v4(endpoint, addr, 0);
  ConnectionManager* mgr = nullptr;
  try {
    mgr = new ConnectionManager(address, addr);
    mgr->set_any_version(any_version);
    mgr->connect(compatible, check_only, no_tunnel);
    if (!no_tunnel->empty()) {
      delete mgr;
      return nullptr;
    }
    if (!check_only && !mgr->is_connected() && *compatible) {
      mgr->try_to_connect_to_sc_only(address, compatible);
      *sc_only = mgr->sc_only() ? 1 : 0;
    }
    // A system-controller-only connection survives without a tunnel: the host runs its
    // emergency handling with it.
    if (!mgr->is_connected() && !mgr->sc_only())
      throw ESL_Exception("%s", "failed to establish connection");
    return mgr;
  } catch (const ESL_Exception& e) {
    connection_group()->print(0, "ADM_ConnectionCreate: Exception: %s\n", e.what());
    delete mgr;
    return nullptr;
  }
}

bool same_manager(void* handle) {
  ConnectionManager* m = conn_mgr(__FILE__, __LINE__);
  bool ok = m && static_cast<void*>(m) == handle;
  ESL_ASSERT_TEXT(ok, "&conn_mgr() == p");
  return ok;
}

}  // namespace

VELM_EXTERN_C_API void* ADM_ConnectionCreate(const char* address, unsigned char* compatible,
                                             t_ip_endpoint* endpoint, unsigned char* sc_only) {
  ESL_String no_tunnel;
  try {
    connection_group()->print(2, "ADM_ConnectionCreate\n");
    if (!compatible || !sc_only) return nullptr;
    void* mgr = AdminConnectionCreate(address, compatible, endpoint, sc_only, false, &no_tunnel);
    if (mgr) return mgr;
  } catch (...) {
    return nullptr;
  }
  // No system can be used from here: the user learns why through the host's error callback,
  // called outside the frame so the host may raise its own exception.
  if (!no_tunnel.empty()) PassExceptionToHost(no_tunnel.c_str(), dxGeneric, nullptr);
  return nullptr;
}

VELM_EXTERN_C_API void ADM_ConnectionDestroy(void* handle) {
  try {
    connection_group()->print(2, "ADM_ConnectionDestroy\n");
    if (same_manager(handle)) delete static_cast<ConnectionManager*>(handle);
  } catch (...) {
  }
}

VELM_EXTERN_C_API bool ADM_ConnectionAlive(void* handle) {
  try {
    connection_group()->print(4, "ADM_ConnectionAlive\n");
    return same_manager(handle) && static_cast<ConnectionManager*>(handle)->is_connected();
  } catch (...) {
    return false;
  }
}

VELM_EXTERN_C_API bool DMC_Admin_ConnectionTest() {
  try {
    ConnectionManager* m = ConnectionManager::instance();
    return m && m->is_connected();
  } catch (...) {
    return false;
  }
}

VELM_EXTERN_C_API std::uint32_t ADM_GetApplicatonIP(void* handle, std::int32_t app) {
  try {
    connection_group()->print(1, "ADM_GetApplicatonIP (%s)\n", winvelmn_app_text(app));
    if (!same_manager(handle)) return 0;
    return static_cast<ConnectionManager*>(handle)->GetStubHolder(__FILE__, __LINE__)
        ->system_address();
  } catch (const ESL_Exception& e) {
    ReportExceptionToHost(__FILE__, __LINE__, e.what(), dxGeneric, nullptr);
  } catch (...) {
  }
  return 0;
}

VELM_EXTERN_C_API std::int32_t ADM_GetSystemType() {
  try {
    ConnectionManager* m = ConnectionManager::instance();
    return m ? m->system_type() : -1;
  } catch (...) {
    return -1;
  }
}

VELM_EXTERN_C_API std::int32_t ADM_GetSystemMode() {
  try {
    ConnectionManager* m = ConnectionManager::instance();
    return m ? m->system_mode() : 0;
  } catch (...) {
    return 0;
  }
}

VELM_EXTERN_C_API void ADM_E2S_SystemType(std::int32_t type, char* buffer, std::size_t size) {
  if (!buffer || !size) return;
  std::strncpy(buffer, system_type_text(type), size);
}

VELM_EXTERN_C_API bool ADM_RestoreConnection(unsigned char* compatible, bool check_only) {
  try {
    connection_group()->print(1, "ADM_RestoreConnection\n");
    ConnectionManager* m = conn_mgr(__FILE__, __LINE__);
    if (!m || !compatible) return false;
    if (!m->is_connected()) {
      m->connect(compatible, check_only);
      m->ping();
      if (m->is_connected()) SendMessage2UIReceiver(ADM_DLL_XRPC_CONNECTION_RESTORED, 0, 0);
    }
    return m->is_connected();
  } catch (...) {
    return false;
  }
}

VELM_EXTERN_C_API void ADM_ConnectionDie() {
  try {
    connection_group()->print(1, "ADM_ConnectionDie\n");
    drop_connection();
  } catch (...) {
  }
}

VELM_EXTERN_C_API bool ADM_RestoreUpdConnWren(char* version) {
  try {
    connection_group()->print(1, "ADM_RestoreUpdConnWren\n");
    ConnectionManager* m = conn_mgr(__FILE__, __LINE__);
    if (!m || !version || m->is_connected()) return false;
    return m->version_check_connect(version);
  } catch (...) {
    return false;
  }
}

VELM_EXTERN_C_API bool ADM_ConnectAndGetParams(const char* address, char* version,
                                               std::int32_t* system_type, unsigned char* alive) {
  try {
    connection_group()->print(1, "ADM_ConnectAndGetParams\n");
    if (!version || !system_type || !alive) return false;
    std::uint32_t addr = 0;
    if (!ResolveHostAddress(address, &addr)) return false;
    ConnectionStubHolder holder(addr);
    return ConnectionStubHolder::ConnectAndGetParam(addr, version, system_type, alive);
  } catch (...) {
    return false;
  }
}
