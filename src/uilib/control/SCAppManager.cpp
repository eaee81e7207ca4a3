// The application manager's exports: restart, shutdown and preparation of the system, its
// running status (also of a system that is not ready, over a direct connection) and the
// addresses of its servers.
#include "esl/ESL_Debug.h"
#include "esl/ESL_Singleton.h"
#include "uilib/CallFrame.h"
#include "uilib/Connection.h"
#include "uilib/NetGlue.h"
#include "uilib/Proxy_Managers.h"
#include "uilib/applications.h"
#include "uilib/control/ControlExports.h"
#include "velmnet/Sockets.h"

namespace {

ESL_DEFINE_DEBUG_GROUP(SC_App);
ESL_Debug_Group* app_log() { return ESL_Singleton<__ESL_SC_App_debug_group>::instance(); }

constexpr std::int32_t kAppSC = 0;
constexpr std::uint32_t kNonReadyTimeout = 600;  // seconds

SCAppMgr& manager(ConnectionStubHolder& h) { return *h.GetSCAppMgr(__FILE__, __LINE__); }

}  // namespace

VELM_EXTERN_C_API void SCAPPM_SystemUpdateRestart() {
  run_in_call_frame(__FILE__, __LINE__, [](ConnectionStubHolder& h) {
    SCAppMgr& m = manager(h);
    app_log()->print(1, "UpdateRestart\n");
    m.first().SystemUpdateRestart();
  });
}

VELM_EXTERN_C_API void SCAPPM_SystemShutdown(t_stop_mode mode) {
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) {
    SCAppMgr& m = manager(h);
    app_log()->print(1, "Shutdown\n");
    m.first().SystemShutdown(mode);
  });
}

VELM_EXTERN_C_API void SCAPPM_SystemRestart(t_stop_mode mode) {
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) {
    SCAppMgr& m = manager(h);
    app_log()->print(1, "Restart\n");
    m.first().SystemRestart(mode);
  });
}

VELM_EXTERN_C_API void SCAPPM_DiskMaintenanceEnable() {
  run_in_call_frame(__FILE__, __LINE__,
                    [](ConnectionStubHolder& h) { manager(h).first().DiskMaintenanceEnable(); });
}

VELM_EXTERN_C_API std::int32_t SCAPPM_GetApplPort(t_app_type app) { return app_port(app); }

VELM_EXTERN_C_API void SCAPPM_GetSystemStatus(IPC_SC::t_rt_sys_status* status) {
  run_in_call_frame(__FILE__, __LINE__,
                    [&](ConnectionStubHolder& h) { manager(h).second().GetRtSysStatus(status); });
}

VELM_EXTERN_C_API void SCAPPM_GetNonReadySystemStatus(IPC_SC::t_rt_sys_status* status) {
  app_log()->print(2, "SC_GetNonReadySystemStatus\n");
  Socket_Timeout_Scope timeout(kNonReadyTimeout);
  run_in_direct_frame(__FILE__, __LINE__,
                      __LINE__, [&] {
    ConnectionManager* mgr = ConnectionManager::instance();
    if (!mgr) throw ESL_Exception("no server address");
    std::unique_ptr<XRPC_Client_Connection> conn =
        open_direct_connection(mgr->system_address(), app_port(kAppSC), std::uint32_t(-1));
    IPC_SC::System_client_stub stub(conn.get());
    stub.GetRtSysStatus(status);
  });
}

VELM_EXTERN_C_API void SCAPPM_GetVelmSrvAddresses(IPC_SC::t_velm_srv_address_list* list) {
  app_log()->print(2, "GetVelmSrvAddresses\n");
  run_in_call_frame(__FILE__, __LINE__,
                    [&](ConnectionStubHolder& h) { manager(h).first().GetVelmSrvAddresses(list); });
}

VELM_EXTERN_C_API void SCAPPM_PrepareForCleanInstall() {
  app_log()->print(2, "SCAPPM_PrepareForCleanInstall\n");
  run_in_call_frame(__FILE__, __LINE__,
                    [](ConnectionStubHolder& h) { manager(h).first().PrepareForCleanInstall(); });
}
