// DHCP server of the IP switch, the system controller's patches and the automatic calibration of
// analog trunk ports.
#include <cstring>

#include "esl/ESL_Singleton.h"
#include "uilib/CallFrame.h"
#include "uilib/ConnectionStubHolder.h"
#include "uilib/Proxy_Managers.h"
#include "uilib/Proxy_Managers_System.h"
#include "uilib/system/SystemExports.h"
#include "xrpc/XRPC_Free.h"

namespace {

constexpr const char* kDhcpFile = "IPSwitch_Interface.cpp";
constexpr const char* kPatchFile = "PatchManager.cpp";
constexpr const char* kPhoneFile = "PhoneManager.cpp";

ESL_DEFINE_DEBUG_GROUP(SC_Patch);
ESL_Debug_Group* patch_log() { return ESL_Singleton<__ESL_SC_Patch_debug_group>::instance(); }

// The defaults of a subnet (mask 255.255.255.255, empty range, no options set); its texts are
// released first.
void subnet_defaults(t_dhcp_subnet_cfg& s) {
  XRPC_Free(s.opt.def_domain);
  XRPC_Free(s.opt.dns);
  XRPC_Free(s.opt.ntp);
  XRPC_Free(s.opt.tftp);
  s.init();
}

bool set_dhcp(int line, t_dhcp_cfg* config, bool restart) {
  if (!config) return false;
  bool ok = false;
  run_in_call_frame(kDhcpFile, line, [&](ConnectionStubHolder& h) {
    // The internal subnet is always the /24 of the system's inner base address.
    subnet_defaults(config->internal_subnet_cfg);
    config->internal_subnet_cfg.opt.time_offset = 0;
    config->internal_subnet_cfg.mask = 0xFFFFFF00u;
    std::uint32_t base = h.GetSCSysMgmt(kDhcpFile, line)->first().GetInnerBaseIP(-1);
    config->internal_subnet_cfg.subnet = base & 0xFFFFFF00u;
    auto& stub = h.GetIPSwitchIface(kDhcpFile, line)->stub();
    bool stored = restart ? stub.SetDhcpCfgAndRestartServer(config) : stub.SetDhcpCfg(config);
    if (!stored) throw ESL_Exception("Unable to set DHCP configuration");
    ok = true;
  });
  return ok;
}

template <class F>
void patch(int line, const char* log_line, F&& call) {
  run_in_call_frame(kPatchFile, line, [&](ConnectionStubHolder& h) {
    PatchMngr* m = h.GetPatchMngr(kPatchFile, line);
    patch_log()->print(1, "%s", log_line);
    call(m->stub());
  });
}

template <class F>
void phone(int line, F&& call) {
  run_in_call_frame(kPhoneFile, line,
                    [&](ConnectionStubHolder& h) { call(h.GetPhoneManager(kPhoneFile, line)->stub()); });
}

}  // namespace

VELM_EXTERN_C_API void IPS_Init_dhcp_cfg(t_dhcp_cfg* config) {
  if (!config) return;
  config->init();  // whatever the record held: its texts are dropped, not released
}

VELM_EXTERN_C_API void IPS_get_dhcp_cfg(t_dhcp_cfg* config) {
  if (!config) return;
  run_in_call_frame(kDhcpFile, __LINE__, [&](ConnectionStubHolder& h) {
    h.GetIPSwitchIface(kDhcpFile, __LINE__)->stub().GetDhcpCfg(config);
  });
}

VELM_EXTERN_C_API bool IPS_Set_Dhcp_Cfg_And_Restart_Server(t_dhcp_cfg* config) {
  return set_dhcp(__LINE__, config, true);
}

VELM_EXTERN_C_API bool IPS_Set_Dhcp_Cfg(t_dhcp_cfg* config) { return set_dhcp(__LINE__, config, false); }

VELM_EXTERN_C_API void SCPATCH_Get_Patchlist(IPC_SC::t_patchlist* list) {
  if (!list) return;
  patch(__LINE__, "get_patchlist\n", [&](IPC_SC::PatchManagement_client_stub& s) { s.GetPatchlist(list); });
}

VELM_EXTERN_C_API void SCPATCH_Remove_Patch(IPC_SC::PAM_Err* err, std::int32_t id) {
  if (!err) return;
  patch(__LINE__, "remove_patch\n", [&](IPC_SC::PatchManagement_client_stub& s) { s.Remove_Patch(id, err); });
}

VELM_EXTERN_C_API void SCPATCH_Precheck_Patch(IPC_SC::PAM_Err* err, const char* name) {
  if (!err) return;
  patch(__LINE__, "precheck_patch\n",
        [&](IPC_SC::PatchManagement_client_stub& s) { s.Precheck_Patch(name ? name : "", err); });
}

VELM_EXTERN_C_API void SCPATCH_Install_Patch(IPC_SC::PAM_Err* err, const char* name) {
  if (!err) return;
  patch(__LINE__, "install_patch\n",
        [&](IPC_SC::PatchManagement_client_stub& s) { s.Install_Patch(name ? name : "", err); });
}

VELM_EXTERN_C_API void SCPATCH_Get_Patch_Info(IPC_SC::PAM_Err* err, std::int32_t id) {
  if (!err) return;
  patch(__LINE__, "get_patch_info\n", [&](IPC_SC::PatchManagement_client_stub& s) { s.Get_Patch_Info(id, err); });
}

VELM_EXTERN_C_API std::int32_t CALIBR_RequestEchoRetAdj(IPC_Phone::TCalibrTask* task, std::int32_t* id) {
  std::int32_t result = 0;
  if (!task) return 0;
  phone(__LINE__, [&](IPC_Phone::Calibration_client_stub& s) {
    result = s.RequestEchoRetAdj(task);
    if (id) *id = result;
  });
  return result;
}

VELM_EXTERN_C_API std::int32_t CALIBR_RequestGainsAdj(IPC_Phone::TCalibrTask* task, std::int32_t* id) {
  std::int32_t result = 0;
  if (!task) return 0;
  phone(__LINE__, [&](IPC_Phone::Calibration_client_stub& s) {
    result = s.RequestGainsAdj(task);
    if (id) *id = result;
  });
  return result;
}

VELM_EXTERN_C_API void CALIBR_StopCalibration(IPC_Phone::TCalibrList* list) {
  if (!list) return;
  phone(__LINE__, [&](IPC_Phone::Calibration_client_stub& s) { s.StopCalibration(list); });
}

VELM_EXTERN_C_API IPC_Phone::TCalibrProgr CALIBR_GetCalibrProgress(std::int32_t id, IPC_Phone::TCalibrProgr* progress) {
  IPC_Phone::TCalibrProgr result = IPC_Phone::CLBR_WAIT;
  phone(__LINE__, [&](IPC_Phone::Calibration_client_stub& s) {
    result = s.GetCalibrProgress(id);
    if (progress) *progress = result;
  });
  return result;
}

VELM_EXTERN_C_API void CALIBR_GetEchoRetAdjRes(std::int32_t id, IPC_Phone::TERAResult* result) {
  if (!result) return;
  phone(__LINE__, [&](IPC_Phone::Calibration_client_stub& s) { s.GetEchoRetAdjRes(id, result); });
}

VELM_EXTERN_C_API void CALIBR_GetGainsAdjRes(std::int32_t id, IPC_Phone::TGAResult* result) {
  if (!result) return;
  phone(__LINE__, [&](IPC_Phone::Calibration_client_stub& s) { s.GetGainsAdjRes(id, result); });
}
