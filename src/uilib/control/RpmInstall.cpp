// The package installer and configuration reset over the update application's direct
// connection: uploads, dependency tests, installs, asynchronous tasks, reboot. No tunnel and no
// stub holder: these work while the system is not ready.
#include "uilib/control/RpmInstall.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include "esl/ESL_Assert.h"
#include "esl/ESL_Debug.h"
#include "esl/ESL_Singleton.h"
#include "platform/Platform.h"
#include "uilib/Connection.h"
#include "uilib/ExceptionDll.h"
#include "uilib/NetGlue.h"
#include "uilib/applications.h"
#include "uilib/control/ControlExports.h"
#include "xrpc/XRPC_Free.h"

namespace {

ESL_DEFINE_DEBUG_GROUP(rpm);
ESL_DEFINE_DEBUG_GROUP(cfg);
ESL_Debug_Group* rpm_log() { return ESL_Singleton<__ESL_rpm_debug_group>::instance(); }
ESL_Debug_Group* cfg_log() { return ESL_Singleton<__ESL_cfg_debug_group>::instance(); }

constexpr std::size_t kChunk = 0x20000;

std::unique_ptr<XRPC_Client_Connection> open_installer(std::uint32_t address) {
  return open_direct_connection(address, app_port(kInstallerApp), std::uint32_t(-1));
}

struct File_Closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::string rpm_remote_name(const char* path) {
  std::string p = path ? path : "";
  std::size_t cut = p.find_last_of("/\\");
  return cut == std::string::npos ? p : p.substr(cut + 1);
}

// ---- installer object ---------------------------------------------------------------------------

std::atomic<RpmInstall*> RpmInstall::m_instance{nullptr};

RpmInstall::RpmInstall(std::uint32_t address)
    : connection_(open_installer(address)),
      file_(connection_.get()),
      install_(connection_.get()),
      rpm_(connection_.get()),
      async_(connection_.get()),
      maintenance_(connection_.get()),
      info_(connection_.get()),
      config_(connection_.get()) {
  if (m_instance.exchange(this) && ESL_assert_failed(__FILE__, __LINE__, "!m_instance")) ESL_debug_break();
}

RpmInstall::~RpmInstall() {
  // Destroying clears the registration (one that a later object replaced stays).
  RpmInstall* self = this;
  m_instance.compare_exchange_strong(self, nullptr);
}

void RpmInstall::Send(const char* path, Rpm_Progress progress, void* user) {
  std::string remote = rpm_remote_name(path);
  std::unique_ptr<std::FILE, File_Closer> local(std::fopen(path ? path : "", "rb"));
  if (!local) throw ESL_Exception("unable to open file %s", path ? path : "");

  IPC_Update::t_open open;
  IPC_Update::t_open_Construct(&open);
  open.path.filename = XRPC_Strdup(remote.c_str());
  open.mode.rw = IPC_Update::OPEN_WRITE;
  open.mode.bin = IPC_Update::OPEN_BIN;
  bool opened = false;
  try {
    opened = file_.Open(&open);
  } catch (...) {
    IPC_Update::t_open_Free(&open);
    throw;
  }
  IPC_Update::t_open_Free(&open);
  if (!opened) throw ESL_Exception("unable to open file %s on Velm", remote.c_str());
  uploaded_.push_back(remote);

  try {
    if (std::fseek(local.get(), 0, SEEK_END) != 0) throw ESL_Exception("fseek error");
    long end = std::ftell(local.get());
    if (end < 0 || std::fseek(local.get(), 0, SEEK_SET) != 0) throw ESL_Exception("fseek error");
    const std::uint64_t size = static_cast<std::uint64_t>(end);

    std::vector<unsigned char> chunk(size < kChunk ? std::size_t(size) : kChunk);
    std::uint64_t sent = 0;
    bool go_on = true;
    while (sent < size && go_on) {
      std::size_t want = size - sent < kChunk ? std::size_t(size - sent) : kChunk;
      std::size_t got = std::fread(chunk.data(), 1, want, local.get());
      // A file that yields less than its size is a failed upload, never a short one.
      if (got != want) throw ESL_Exception("unable to read file %s", path);
      IPC_Update::t_buffer buf;
      buf.data.len = static_cast<xrpc_uint32_t>(got);
      buf.data.val = chunk.data();
      if (!file_.Write(&buf)) throw ESL_Exception("unable to download file %s", remote.c_str());
      sent += got;
      if (progress) go_on = progress(static_cast<std::int32_t>(double(sent) * 100.0 / double(size)), user);
    }
  } catch (...) {
    try {
      file_.Close();
    } catch (const ESL_Exception&) {
      // reported once: the first failure
    }
    throw;
  }
  if (!file_.Close()) throw ESL_Exception("unable to close file %s on Velm", remote.c_str());
}

void RpmInstall::Cancel() {
  for (const std::string& name : uploaded_) {
    IPC_Update::t_path p;
    IPC_Update::t_path_Construct(&p);
    p.filename = XRPC_Strdup(name.c_str());
    bool deleted = false;
    try {
      deleted = file_.Delete(&p);
    } catch (...) {
      IPC_Update::t_path_Free(&p);
      throw;
    }
    IPC_Update::t_path_Free(&p);
    if (!deleted) throw ESL_Exception("unable to delete file %s", name.c_str());
  }
}

void RpmInstall::Dependency(const char* path, IPC_Update::t_rpm_dep* deps) {
  deps->array.len = 0;
  deps->array.val = nullptr;
  IPC_Update::t_path p;
  IPC_Update::t_path_Construct(&p);
  p.filename = XRPC_Strdup(rpm_remote_name(path).c_str());
  try {
    rpm_.Dependency(&p, deps);
  } catch (...) {
    IPC_Update::t_path_Free(&p);
    throw;
  }
  IPC_Update::t_path_Free(&p);
}

void RpmInstall::Install(const char* path, IPC_Update::t_install_type type) {
  std::string remote = rpm_remote_name(path);
  IPC_Update::t_install req;
  IPC_Update::t_install_Construct(&req);
  req.path.filename = XRPC_Strdup(remote.c_str());
  req.type = type;
  bool ok = false;
  try {
    ok = install_.Install(&req);
  } catch (...) {
    IPC_Update::t_install_Free(&req);
    throw;
  }
  IPC_Update::t_install_Free(&req);
  if (!ok) throw ESL_Exception("unable to extract file %s", remote.c_str());
}

// ---- configuration reset -------------------------------------------------------------------------

std::atomic<ConfigReset*> ConfigReset::m_instance{nullptr};

ConfigReset::ConfigReset(std::uint32_t address) : connection_(open_installer(address)), config_(connection_.get()) {
  if (m_instance.exchange(this) && ESL_assert_failed(__FILE__, __LINE__, "!m_instance")) ESL_debug_break();
}

ConfigReset::~ConfigReset() {
  ConfigReset* self = this;
  m_instance.compare_exchange_strong(self, nullptr);
}

void ConfigReset::done() {
  if (!config_.ResetConfiguration(static_cast<std::int32_t>(request_)))
    throw ESL_Exception("unable to reset configuration");
}

// ---- exports --------------------------------------------------------------------------------------

namespace {

// The object made by RPM_Start and the one made by CFG_ResetInit. A call keeps the object alive
// while it runs, so RPM_Finish on another thread cannot free it underneath.
std::mutex g_objects_lock;
std::shared_ptr<RpmInstall> g_installer;
std::shared_ptr<ConfigReset> g_reset;

std::shared_ptr<RpmInstall> installer() {
  std::lock_guard<std::mutex> g(g_objects_lock);
  if (!g_installer) throw ESL_Exception("The package installer is not started");
  return g_installer;
}

// As installer(), asserting the registration first.
std::shared_ptr<RpmInstall> asserted_installer() {
  if (!RpmInstall::instance() && ESL_assert_failed(__FILE__, __LINE__, "RpmInstall::instance()"))
    ESL_debug_break();
  return installer();
}

std::shared_ptr<ConfigReset> reset_object() {
  std::lock_guard<std::mutex> g(g_objects_lock);
  if (!g_reset) throw ESL_Exception("The configuration reset is not started");
  return g_reset;
}

// The installer frame with the log texts of one function: a library exception is logged with
// `fmt` and (when `report`) passed to the host; any other exception logged with `unknown` and
// passed as "Unknown exception".
template <class R, class F>
R installer_call(ESL_Debug_Group* log, const char* fmt, const char* unknown, bool report, R failure, F&& call) {
  try {
    return call();
  } catch (const ESL_Exception& e) {
    log->print(0, fmt, e.what());
    if (report) PassExceptionToHost(e.what(), dxGeneric, nullptr);
  } catch (...) {
    log->print(0, "%s", unknown);
    if (report) PassExceptionToHost("Unknown exception", dxGeneric, nullptr);
  }
  return failure;
}

std::uint32_t resolve_or_zero(const char* address) {
  std::uint32_t a = 0;
  ResolveHostAddress(address, &a);
  return a;
}

// Builds and destroys an installer object on `address`: true when that worked.
bool probe(std::uint32_t address) {
  RpmInstall probe_object(address);
  return true;
}

}  // namespace

VELM_EXTERN_C_API bool RPM_IsConnectionReady(const char* address) {
  rpm_log()->print(2, "RPM_IsConnectionReady\n");
  return installer_call(rpm_log(), "RPM_IsConnectionReady exception: %s\n",
                        "RPM_IsConnectionReady exception: unknown\n", false, false, [&] {
                          std::uint32_t a = 0;
                          if (!ResolveHostAddress(address, &a)) return false;
                          return probe(a);
                        });
}

VELM_EXTERN_C_API bool RPM_UpdateReady() {
  rpm_log()->print(2, "RPM_UpdateReady\n");
  return installer_call(rpm_log(), "RPM_UpdateReady exception: %s\n", "RPM_UpdateReady exception: unknown\n",
                        false, false, [] {
                          std::uint32_t a = GetStubHolder(__FILE__, __LINE__)->system_address();
                          return probe(a);
                        });
}

VELM_EXTERN_C_API bool RPM_IsEmergencyConnectionReady(const char* address, bool* ready) {
  rpm_log()->print(2, "RPM_IsEmergencyConnectionReady\n");
  return installer_call(rpm_log(), "RPM_IsEmergencyConnectionReady exception: %s\n",
                        "RPM_IsEmergencyConnectionReady exception: unknown\n", false, false, [&] {
                          std::uint32_t a = 0;
                          if (!ResolveHostAddress(address, &a)) return false;
                          std::unique_ptr<XRPC_Client_Connection> conn = open_installer(a);
                          IPC_Update::IConnectionInfo_client_stub stub(conn.get());
                          bool answer = stub.IsEmergencyConnectionReady();
                          if (ready) *ready = answer;
                          return true;
                        });
}

VELM_EXTERN_C_API void RPM_Start(const char* address) {
  rpm_log()->print(2, "RPM_Start\n");
  installer_call(rpm_log(), "RPM_Start exception: %s\n", "RPM_Start exception: unknown\n", true, false, [&] {
    auto object = std::make_shared<RpmInstall>(resolve_or_zero(address));
    std::shared_ptr<RpmInstall> old;
    {
      std::lock_guard<std::mutex> g(g_objects_lock);
      old = std::exchange(g_installer, std::move(object));
    }
    return true;
  });
}

VELM_EXTERN_C_API void RPM_Finish() {
  rpm_log()->print(2, "RPM_Finish\n");
  std::shared_ptr<RpmInstall> old;
  std::lock_guard<std::mutex> g(g_objects_lock);
  old = std::move(g_installer);
}

VELM_EXTERN_C_API void RPM_Cancel() {
  rpm_log()->print(1, "RPM_Cancel\n");
  installer_call(rpm_log(), "RPM_Cancel exception: %s\n", "RPM_Cancel exception: unknown\n", true, false, [] {
    installer()->Cancel();
    return true;
  });
}

VELM_EXTERN_C_API void RPM_Send(const char* path, RPM_ProgressCallback progress, void* user) {
  rpm_log()->print(3, "RPM_Send\n");
  installer_call(rpm_log(), "RPM_Send exception: %s\n", "RPM_Send exception: unknown\n", true, false, [&] {
    installer()->Send(path, progress, user);
    return true;
  });
}

VELM_EXTERN_C_API void RPM_Dependency(const char* path, IPC_Update::t_rpm_dep* deps) {
  rpm_log()->print(2, "RPM_Dependency\n");
  installer_call(rpm_log(), "RPM_Dependency exception: %s\n", "RPM_Dependency exception: unknown\n", true, false,
                 [&] {
                   installer()->Dependency(path, deps);
                   return true;
                 });
}

VELM_EXTERN_C_API void RPM_Install(const char* path, IPC_Update::t_install_type type, RPM_ProgressCallback,
                                   void*) {
  rpm_log()->print(2, "RPM_Install\n");
  installer_call(rpm_log(), "RPM_Install exception: %s\n", "RPM_Install exception: unknown\n", true, false, [&] {
    installer()->Install(path, type);
    return true;
  });
}

VELM_EXTERN_C_API void RPM_GetPackageVersion(IPC_Update::t_version_rsp* version, IPC_Update::t_install_type type) {
  rpm_log()->print(2, "RPM_GetPackageVersion\n");
  installer_call(rpm_log(), "RPM_GetPackageVersion exception: %s\n", "RPM_GetPackageVersion exception: unknown\n",
                 true, false, [&] {
                   installer()->info().GetPackageVersion(type, version);
                   return true;
                 });
}

VELM_EXTERN_C_API void RPM_Reboot() {
  rpm_log()->print(2, "RPM_Reboot\n");
  installer_call(rpm_log(), "RPM_Reboot exception: %s\n", "RPM_Reboot exception: unknown\n", true, false, [] {
    std::shared_ptr<RpmInstall> object = installer();
    IPC_Update::ISystem_client_stub stub(object->connection());
    stub.Reboot();
    return true;
  });
}

VELM_EXTERN_C_API bool RPM_Reinstall(const char* address) {
  rpm_log()->print(2, "RPM_Reinstall\n");
  return installer_call(rpm_log(), "Exception: %s\n", "Exception: unknown\n", true, false, [&] {
    std::uint32_t a = 0;
    if (!ResolveHostAddress(address, &a)) return false;
    RpmInstall temporary(a);
    return temporary.configuration().Reinstall();
  });
}

VELM_EXTERN_C_API std::int64_t RPM_CleanRPMs() {
  rpm_log()->print(3, "RPM_CleanRPMs\n");
  return installer_call(rpm_log(), "RPM_CleanRPMs: %s\n", "RPM_CleanRPMs exception: unknown\n", true,
                        std::int64_t(-1), [] {
                          std::shared_ptr<RpmInstall> object = installer();
                          object->maintenance().CleanRPMsPrepare();
                          return std::int64_t(object->maintenance().CleanRPMs());
                        });
}

VELM_EXTERN_C_API bool RPM_AsyncReinstall() {
  rpm_log()->print(2, "RPM_AsyncReinstall\n");
  return installer_call(rpm_log(), "RPM_AsyncReinstall: %s\n", "RPM_AsyncReinstall exception: unknown\n", true,
                        false, [] { return asserted_installer()->async().AsyncReinstall() == 0; });
}

VELM_EXTERN_C_API std::int32_t RPM_AsyncCleanInstall(IPC_RPM_Extract_Manager::t_rpm_pack* pack) {
  rpm_log()->print(2, "RPM_AsyncCleanInstall\n");
  return installer_call(rpm_log(), "RPM_AsyncCleanInstall: %s\n", "RPM_AsyncCleanInstall exception: unknown\n",
                        true, std::int32_t(0),
                        [&] { return std::int32_t(asserted_installer()->async().AsyncCleanInstall(pack)); });
}

VELM_EXTERN_C_API void RPM_GetAsyncStatus(IPC_RPM_Extract_Manager::t_rpm_async_status* status) {
  rpm_log()->print(2, "RPM_GetAsyncStatus\n");
  installer_call(rpm_log(), "RPM_GetAsyncStatus: %s\n", "RPM_GetAsyncStatus exception: unknown\n", true, false,
                 [&] {
                   asserted_installer()->async().GetAsyncStatus(status);
                   return true;
                 });
}

VELM_EXTERN_C_API void RPM_AsyncSigCheck(IPC_RPM_Extract_Manager::t_rpm_async_item* item) {
  rpm_log()->print(2, "RPM_AsyncSigCheck\n");
  installer_call(rpm_log(), "RPM_AsyncSigCheck: %s\n", "RPM_AsyncSigCheck exception: unknown\n", true, false,
                 [&] {
                   asserted_installer()->async().AsyncSigCheck(item);
                   return true;
                 });
}

VELM_EXTERN_C_API bool UPD_InterfaceIsSupported(const char* iid) {
  rpm_log()->print(2, "UPD_InterfaceIsSupported: %s\n", iid ? iid : "");
  return installer_call(rpm_log(), "UPD_InterfaceIsSupported: %s\n", "UPD_InterfaceIsSupported exception: unknown\n",
                        true, false, [&] {
                          std::shared_ptr<RpmInstall> object = asserted_installer();
                          IPC_InterfaceVersion::IIFVersion_client_stub stub(object->connection());
                          IPC_InterfaceVersion::t_interface_iid req;
                          req.iid = XRPC_Strdup(iid ? iid : "");
                          bool supported = false;
                          try {
                            supported = stub.IsSupported(&req);
                          } catch (const ESL_Exception& e) {
                            XRPC_Free(req.iid);
                            char line[512];
                            std::snprintf(line, sizeof line, "Version interface does not supported: '%s'\n", e.what());
                            velm::platform::debug_output(line);
                            return false;
                          }
                          XRPC_Free(req.iid);
                          return supported;
                        });
}

VELM_EXTERN_C_API void CFG_ResetInit(const char* address) {
  installer_call(cfg_log(), "Exception: %s\n", "Exception: unknown\n", true, false, [&] {
    auto object = std::make_shared<ConfigReset>(resolve_or_zero(address));
    std::shared_ptr<ConfigReset> old;
    {
      std::lock_guard<std::mutex> g(g_objects_lock);
      old = std::exchange(g_reset, std::move(object));
    }
    return true;
  });
}

VELM_EXTERN_C_API void CFG_Reset(IPC_Update::t_reset_type type) {
  installer_call(cfg_log(), "Exception: %s\n", "Exception: unknown\n", true, false, [&] {
    reset_object()->add(type);
    return true;
  });
}

VELM_EXTERN_C_API void CFG_ResetDone() {
  installer_call(cfg_log(), "Exception: %s\n", "Exception: unknown\n", true, false, [] {
    std::shared_ptr<ConfigReset> object = reset_object();
    object->done();
    std::shared_ptr<ConfigReset> old;
    std::lock_guard<std::mutex> g(g_objects_lock);
    if (g_reset == object) old = std::move(g_reset);
    return true;
  });
}

VELM_EXTERN_C_API void CFG_Reboot(const char* address) {
  installer_call(cfg_log(), "Exception: %s\n", "Exception: unknown\n", true, false, [&] {
    std::unique_ptr<XRPC_Client_Connection> conn = open_installer(resolve_or_zero(address));
    IPC_Update::ISystem_client_stub stub(conn.get());
    stub.Reboot();
    return true;
  });
}
