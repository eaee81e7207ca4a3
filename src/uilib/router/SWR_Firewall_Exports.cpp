// The router's firewall and NAT tables, service protection, network lists, bans and the
// security-policy file operations.
#include "esl/ESL_Debug.h"
#include "esl/ESL_Singleton.h"
#include "uilib/router/SWR_Exports.h"
#include "uilib/router/SWR_Frame.h"

namespace {

class SwrGroup : public ESL_Debug_Group {
 public:
  SwrGroup() : ESL_Debug_Group("SWR") {}
};

// Calls without the connection test: nothing reaches the host and the connection stays; the
// failure is only logged.
template <class F>
bool run_unguarded(const char* name, F&& call) {
  try {
    std::shared_ptr<ConnectionStubHolder> holder = GetStubHolder(__FILE__, __LINE__);
    if (!holder) return false;
    call(holder->GetSWRMgr(__FILE__, __LINE__)->stub());
    return true;
  } catch (const ESL_Exception& e) {
    ESL_Singleton<SwrGroup>::instance()->print(0, "%s failed: %s\n", name, e.what());
  } catch (...) {
    ESL_Singleton<SwrGroup>::instance()->print(0, "%s failed\n", name);
  }
  return false;
}

}  // namespace

VELM_SWR_GET(List_Fw_Rules, SWR::FwRules, SWR::FwTableName*)

VELM_EXTERN_C_API void SWR_Config_Fw_Rules(SWR::TableError* out, SWR::a_config_fw_rules* rules) {
  if (VELM_SWR_FRAME(swr.Config_Fw_Rules(rules, out))) SWR_ReportError(out->error_code);
}

VELM_SWR_GET(Get_Fw_If_Info, SWR::FwIfInfo, const char*)
VELM_SWR_SET(Config_If_Fw, SWR::a_config_if_fw*)
VELM_SWR_SET(Config_If_SNat, SWR::a_config_if_nat*)
VELM_SWR_SET(Config_If_DNat, SWR::a_config_if_nat*)
VELM_SWR_GET(Get_Fw_Stats, SWR::FwStats, SWR::FwTableName*)
VELM_SWR_GET(List_Fw_Tables, SWR::FwTables, SWR::FwTableType)
VELM_SWR_SET(Fw_Table_Add, SWR::FwTableName*)
VELM_SWR_SET(Fw_Table_Delete, SWR::FwTableName*)
VELM_SWR_DO(Fw_Config_Save, Config_Save)
VELM_SWR_GET0(Get_Svc_Prt_Table, SWR::t_svcprt_table)
VELM_SWR_GET0(Get_Svc_Prt_Data, SWR::t_svcprt_data_list)
VELM_SWR_GET0(Get_Svc_Prt_States, SWR::t_svcprt_states)

VELM_EXTERN_C_API void SWR_Start_Trial_Svc_Prt_Data(std::uint32_t hash) {
  run_unguarded("SWR_Start_Trial_Svc_Prt_Data", [&](SWR::Ctl_client_stub& swr) { swr.Start_Trial_Svc_Prt_Data(hash); });
}

VELM_EXTERN_C_API void SWR_Commit_Svc_Prt_Data(std::uint32_t hash) {
  std::int32_t code = 0;
  if (VELM_SWR_FRAME(code = swr.Commit_Svc_Prt_Data(hash))) SWR_ReportSvcPrtError(code);
}

VELM_EXTERN_C_API void SWR_Set_Svc_Prt_Data(SWR::t_svcprt_data_result* out, SWR::t_svcprt_data_list* data) {
  if (run_unguarded("SWR_Set_Svc_Prt_Data", [&](SWR::Ctl_client_stub& swr) { swr.Set_Svc_Prt_Data(data, out); }))
    SWR_ReportSvcPrtError(out->err);
}

VELM_EXTERN_C_API void SWR_SPM_NewPrimaryRecId(std::int32_t* out) {
  std::int32_t id = 0;
  if (VELM_SWR_FRAME(id = swr.SPM_NewPrimaryRecId()) && out) *out = id;
}

VELM_SWR_GET(SPM_FileOperation, SWR::TSPMFileOperationResult, SWR::TSPMFileOperation*)

VELM_EXTERN_C_API void SWR_SPM_ResetStatistics() { VELM_SWR_FRAME(swr.SPM_ResetStatistics()); }

VELM_EXTERN_C_API void SWR_SPM_SPMModeId(std::int32_t* out) {
  std::int32_t id = 0;
  if (VELM_SWR_FRAME(id = swr.SPM_SPMModeId()) && out) *out = id;
}

// A refusal of the list changes, the amnesty and the options is reported like every other
// router setter's, so the caller does not take it for success.
VELM_SWR_SET(AddToNetworksList, SWR::a_networks_list*)
VELM_SWR_SET(RemoveFromNetworksList, SWR::a_networks_list*)
VELM_SWR_GET(GetNetworksList, SWR::NetworksListResult, SWR::NetworksListType)
VELM_SWR_GET0(GetBansList, SWR::BansListResult)
VELM_SWR_SET(Amnesty, std::uint32_t)
VELM_SWR_GET0(GetServiceProtectionOptions, SWR::ServiceProtectionOptions)
VELM_SWR_SET(SetServiceProtectionOptions, SWR::ServiceProtectionOptions*)
