#include "uilib/Debug_Server.h"

#include "IPC_SC.h"
#include "esl/ESL_Singleton.h"
#include "uilib/CallFrame.h"
#include "uilib/Connection.h"
#include "uilib/ConnectionStubHolder.h"
#include "uilib/ExceptionDll.h"
#include "velmnet/Sockets.h"

namespace {

ESL_Debug_Group* group() { return ESL_Singleton<__ESL_DbgSrv_debug_group>::instance(); }

constexpr std::uint32_t kReceiveBuffer = 262142;
constexpr std::uint32_t kPollMs = 500;

AdminDebugManager* manager() { return ESL_Singleton<AdminDebugManager>::instance(); }

}  // namespace

// ---- SCSystemManager ----------------------------------------------------------------------------

struct SCSystemManager::Stub {
  explicit Stub(XRPC_Client_Connection* c) : debugging(c) {}
  IPC_SC::Debugging_client_stub debugging;
};

SCSystemManager::SCSystemManager(ConnectionStubHolder* holder)
    : stub_(std::make_unique<Stub>(holder->get_connection(0))) {}

SCSystemManager::~SCSystemManager() = default;

bool SCSystemManager::set_dbg_logging(bool on, const t_ip_endpoint& endpoint) {
  IPC_SC::t_node_dbg_logging request{};
  request.node_id = -1;
  request.dbg_logging.bLogging = on;
  request.dbg_logging.endpoint = endpoint;
  return stub_->debugging.SetDebugLogging(&request);
}

void SCSystemManager::SetXrpcMonitor(unsigned char on) { stub_->debugging.SetXRPCMonitor(on != 0); }

bool SCSystemManager::XrpcMonitorRunning() { return stub_->debugging.IsXRPCMonitorRunning(); }

SCSystemManager* ConnectionStubHolder::GetSCSystemManager(const char* file, int line) {
  std::lock_guard<std::mutex> guard(managers_lock_);
  if (!var_GetSCSystemManager_) var_GetSCSystemManager_ = std::make_unique<SCSystemManager>(this);
  if (!var_GetSCSystemManager_ && ESL_assert_failed(file, line, "var_GetSCSystemManager_"))
    ESL_debug_break();
  return var_GetSCSystemManager_.get();
}

// ---- DebugServerThread --------------------------------------------------------------------------

DebugServerThread::DebugServerThread(std::string folder, std::uint32_t local_address,
                                     std::uint32_t system_address)
    : ESL_Thread("DebugServerThread"), dispatcher_(std::move(folder)),
      system_address_(system_address) {
  t_ip_address local(local_address);
  socket_ = std::make_unique<WS_UDP>(false, std::uint16_t(0), &local);
  socket_->setrbuf_size(kReceiveBuffer);
  start();
}

DebugServerThread::~DebugServerThread() {
  stop_and_wait();
  socket_->close();
}

t_ip_endpoint DebugServerThread::local_endpoint() const { return socket_->local_endpoint(); }

void DebugServerThread::execute() {
  group()->print(2, "DebugServerThread started\n");
  // One byte more than the largest datagram, so that its end can always be marked.
  char buffer[Admin_Log_Dispatcher::datagram_size + 1];
  while (!stop_requested()) {
    if (!socket_->wait_readable(kPollMs)) continue;
    t_ip_endpoint from{};
    std::uint32_t n = socket_->recv_from(&from, buffer, Admin_Log_Dispatcher::datagram_size);
    if (n == 0) continue;
    // Only the system we are connected to may write into its log.
    if (from.addr.version != 4 || from.addr.ip4 != system_address_) {
      if (ignored_.fetch_add(1) == 0)
        group()->print(1, "Debug datagrams from %u.%u.%u.%u ignored\n", from.addr.ip4 >> 24,
                       (from.addr.ip4 >> 16) & 255, (from.addr.ip4 >> 8) & 255,
                       from.addr.ip4 & 255);
      continue;
    }
    dispatcher_.dispatch(buffer, n);
    dispatched_.fetch_add(1);
  }
  group()->print(2, "DebugServerThread stopped\n");
}

// ---- AdminDebugManager --------------------------------------------------------------------------

AdminDebugManager::~AdminDebugManager() {
  std::lock_guard<std::mutex> g(lock_);
  thread_.reset();
}

bool AdminDebugManager::send_request(bool on, const t_ip_endpoint& endpoint) {
  bool answer = false;
  bool done = run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& holder) {
    answer = holder.GetSCSystemManager(__FILE__, __LINE__)->set_dbg_logging(on, endpoint);
  });
  return done && answer;
}

bool AdminDebugManager::start(const char* log_folder) {
  group()->print(2, "Admin Debug Manager starting...\n");
  std::shared_ptr<ConnectionStubHolder> holder = GetStubHolder(__FILE__, __LINE__);
  std::uint32_t local = 0;
  std::uint16_t port = 0;
  if (!holder->local_v4(&local, &port)) local = 0;
  std::string folder = admin_log_folder(log_folder, holder->system_address());
  if (folder.empty()) throw ESL_Exception("Cannot create the log folder for '%s'", log_folder ? log_folder : "");
  auto thread = std::make_unique<DebugServerThread>(folder, local, holder->system_address());
  holder.reset();
  t_ip_endpoint endpoint = thread->local_endpoint();
  std::unique_ptr<DebugServerThread> old;
  {
    std::lock_guard<std::mutex> g(lock_);
    old = std::move(thread_);
    thread_ = std::move(thread);
  }
  old.reset();
  bool result = false;
  try {
    result = send_request(true, endpoint);
  } catch (...) {
    // The host raised from the request's report: nothing was accepted, so the receiver goes
    // without a second request, and the host's exception passes on.
    std::unique_ptr<DebugServerThread> gone;
    {
      std::lock_guard<std::mutex> g(lock_);
      gone = std::move(thread_);
    }
    gone.reset();
    throw;
  }
  if (result) {
    group()->print(2, "Admin Debug Manager started\n");
  } else {
    group()->print(1, "set_dbg_logging failed, stopping the server\n");
    stop();
  }
  return result;
}

bool AdminDebugManager::stop() {
  std::unique_ptr<DebugServerThread> old;
  {
    std::lock_guard<std::mutex> g(lock_);
    old = std::move(thread_);
  }
  if (!old) return true;
  old.reset();
  t_ip_endpoint none{};
  return send_request(false, none);
}

bool AdminDebugManager::running() {
  std::lock_guard<std::mutex> g(lock_);
  return thread_ != nullptr;
}

DebugServerThread* AdminDebugManager::thread() {
  std::lock_guard<std::mutex> g(lock_);
  return thread_.get();
}

// ---- exports ------------------------------------------------------------------------------------

// Each failure is reported once, by the call frame or here; whatever the host raises from its
// report passes on unchanged.
VELM_EXTERN_C_API bool DGSRV_Start(const char* log_folder) {
  try {
    return manager()->start(log_folder);
  } catch (const ESL_Exception& e) {
    ReportExceptionToHost(__FILE__, __LINE__, e.what(), dxGeneric, nullptr);
  }
  return false;
}

VELM_EXTERN_C_API bool DGSRV_Stop() {
  try {
    return manager()->stop();
  } catch (const ESL_Exception& e) {
    ReportExceptionToHost(__FILE__, __LINE__, e.what(), dxGeneric, nullptr);
  }
  return false;
}

VELM_EXTERN_C_API bool DGSRV_Running() {
  try {
    return manager()->running();
  } catch (...) {
    return false;
  }
}

VELM_EXTERN_C_API bool XRPCMON_Set(std::int32_t on) {
  return run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& holder) {
    holder.GetSCSystemManager(__FILE__, __LINE__)->SetXrpcMonitor(static_cast<unsigned char>(on & 0xFF));
  });
}

VELM_EXTERN_C_API bool XRPCMON_Running() {
  bool running = false;
  bool done = run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& holder) {
    running = holder.GetSCSystemManager(__FILE__, __LINE__)->XrpcMonitorRunning();
  });
  return done && running;
}
