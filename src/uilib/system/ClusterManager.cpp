// Cluster exports: the system controller's cluster interface over a direct connection of its own,
// the stub holder's or, on a connection that reached only the system controller, the emergency
// cluster connection the host creates and destroys.
#include <memory>

#include "esl/ESL_Assert.h"
#include "esl/ESL_Singleton.h"
#include "uilib/CallFrame.h"
#include "uilib/Connection.h"
#include "uilib/ConnectionStubHolder.h"
#include "uilib/Proxy_Managers.h"
#include "uilib/system/SystemExports.h"

namespace {

constexpr const char* kFile = "ClusterManager.cpp";

ESL_DEFINE_DEBUG_GROUP(sc_cluster);
ESL_Debug_Group* group() { return ESL_Singleton<__ESL_sc_cluster_debug_group>::instance(); }

// The emergency cluster connection; deleted at library exit at the latest.
struct Emergency_Cluster {
  std::unique_ptr<ClstMgr> man;
};
std::unique_ptr<ClstMgr>& emerg_clust_man() { return ESL_Singleton<Emergency_Cluster>::instance()->man; }

bool sc_only() {
  ConnectionManager* m = ConnectionManager::instance();
  return m && m->sc_only();
}

// The cluster interface of the connected system; the holder's manager connects on first use and,
// after a failed connect, on the next.
IPC_SC::ClusterManagement_client_stub& cluster(ConnectionStubHolder& h, int line) {
  if (sc_only()) {
    std::unique_ptr<ClstMgr>& e = emerg_clust_man();
    if (!e) {
      if (ESL_assert_failed(kFile, line, "get()")) ESL_debug_break();
      throw ESL_Exception("No emergency cluster connection");
    }
    return e->cluster();
  }
  ClstMgr* m = h.GetClstMgr(kFile, line);
  if (!m->is_open()) m->Open(h.system_address());
  return m->cluster();
}

template <class R, class F>
R framed(int line, R failure, F&& call) {
  // A connection that reached only the system controller has no tunnel to test or drop: the
  // emergency cluster connection is a direct connection of its own.
  if (sc_only())
    return run_unguarded(kFile, line, failure, [&](ConnectionStubHolder& h) { return call(cluster(h, line)); });
  R result = failure;
  run_in_call_frame(kFile, line, [&](ConnectionStubHolder& h) { result = call(cluster(h, line)); });
  return result;
}

}  // namespace

VELM_EXTERN_C_API void CLST_ConnectionCreate() {
  group()->print(2, "CLST_ConnectionCreate\n");
  std::unique_ptr<ClstMgr>& e = emerg_clust_man();
  if (e && ESL_assert_failed(kFile, __LINE__, "!emerg_clust_man")) ESL_debug_break();
  // No exception may leave an export: a missing holder or a failed connect is reported and
  // leaves the emergency connection as it was.
  try {
    std::shared_ptr<ConnectionStubHolder> h = GetStubHolder(kFile, __LINE__);
    auto fresh = std::make_unique<ClstMgr>(h.get());
    fresh->Open(h->system_address());
    e = std::move(fresh);
  } catch (const XRPC_Error& x) {
    ReportExceptionToHost(kFile, __LINE__, x.what(), dxConnection, nullptr);
  } catch (const ESL_Exception& x) {
    ReportExceptionToHost(kFile, __LINE__, x.what(), dxGeneric, nullptr);
  }
}

VELM_EXTERN_C_API void CLST_ConnectionDestroy() {
  group()->print(2, "CLST_ConnectionDestroy\n");
  emerg_clust_man().reset();
}

VELM_EXTERN_C_API bool CLST_ConfigureCluster(IPC_SC::t_full_cluster_config* config) {
  if (!config) return false;
  return framed(__LINE__, false, [&](IPC_SC::ClusterManagement_client_stub& s) { return s.ConfigureCluster(config); });
}

VELM_EXTERN_C_API bool CLST_ConfigureMember(IPC_SC::t_cluster_local_config* config) {
  if (!config) return false;
  return framed(__LINE__, false, [&](IPC_SC::ClusterManagement_client_stub& s) { return s.ConfigureMember(config); });
}

VELM_EXTERN_C_API bool CLST_TestConfigureMemberV2(IPC_SC::t_try_non_master_status* status,
                                                  IPC_SC::t_cluster_local_config* config) {
  if (!status || !config) return false;
  return framed(__LINE__, false, [&](IPC_SC::ClusterManagement_client_stub& s) {
    s.TestConfigureMemberV2(config, status);
    return status->config_status == IPC_SC::CLST_CFG_STATUS_OK;
  });
}

VELM_EXTERN_C_API void CLST_GetClusterStatus(IPC_SC::t_full_cluster_config_status* status) {
  if (!status) return;
  framed(__LINE__, 0, [&](IPC_SC::ClusterManagement_client_stub& s) {
    s.GetClusterStatus(status);
    return 0;
  });
}

VELM_EXTERN_C_API void CLST_GetMemberStatus(IPC_SC::t_cluster_local_status* status) {
  if (!status) return;
  framed(__LINE__, 0, [&](IPC_SC::ClusterManagement_client_stub& s) {
    s.GetMemberStatus(status);
    return 0;
  });
}

VELM_EXTERN_C_API std::int32_t CLST_ControlledSwitchover(std::int32_t port) {
  return framed(__LINE__, std::int32_t(0), [&](IPC_SC::ClusterManagement_client_stub& s) {
    return std::int32_t(s.ControlledSwitchover(static_cast<IPC_SC::VelmClusterNodePort>(port)));
  });
}

VELM_EXTERN_C_API std::int32_t CLST_ControlledSwitchback() {
  return framed(__LINE__, std::int32_t(0),
                [](IPC_SC::ClusterManagement_client_stub& s) { return std::int32_t(s.ControlledSwitchback()); });
}

VELM_EXTERN_C_API bool CLST_ShutdownStandby() {
  return framed(__LINE__, false, [](IPC_SC::ClusterManagement_client_stub& s) { return s.ShutdownStandby(); });
}

VELM_EXTERN_C_API void CLST_GetDuplicateMasterInfo(IPC_SC::t_cluster_dup_master_info* info) {
  if (!info) return;
  framed(__LINE__, 0, [&](IPC_SC::ClusterManagement_client_stub& s) {
    s.GetDuplicateMasterInfo(info);
    return 0;
  });
}

VELM_EXTERN_C_API bool CLST_AcceptCurrentMaster(std::int32_t command) {
  return framed(__LINE__, false, [&](IPC_SC::ClusterManagement_client_stub& s) {
    return s.AcceptCurrentMaster(static_cast<IPC_SC::VelmClusterAcceptMasterCmd>(command));
  });
}

VELM_EXTERN_C_API bool CLST_ConfigMetallicSwitches(IPC_SC::t_cluster_qrb_config* config) {
  if (!config) return false;
  return framed(__LINE__, false,
                [&](IPC_SC::ClusterManagement_client_stub& s) { return s.ConfigMetallicSwitches(config); });
}
