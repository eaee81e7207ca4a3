// The monitor exports: one call frame around one member each; the replies go straight into the
// caller's records.
#include "uilib/sysmgmt/SYSMON_Exports.h"

#include "IPC_SysMon_Stat_Interfaces.h"
#include "IPC_UI_DeviceStatus_Interfaces.h"
#include "uilib/CallFrame.h"
#include "uilib/ConnectionStubHolder.h"
#include "uilib/Proxy_Managers.h"

#define VELM_SYSMON_FRAME(body)                                                           \
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& holder_) {              \
    IPC_SysMon_Stat::Stat_client_stub& mon = holder_.GetSysMonMgr(__FILE__, __LINE__)->stub(); \
    body;                                                                                 \
  })

VELM_EXTERN_C_API void SYSMON_GetMonitorSensors(IPC_SysMon_Stat::t_string_list* out, t_monitor_short_name* monitor) {
  VELM_SYSMON_FRAME(mon.GetMonitorSensors(monitor, out));
}

VELM_EXTERN_C_API void SYSMON_GetSensorValuesEx(t_sensor_data_list_ex* out,
                                                IPC_SysMon_Stat::t_period_request_ex* request) {
  VELM_SYSMON_FRAME(mon.GetSensorValuesEx(request, out));
}

VELM_EXTERN_C_API void SYSMON_CleanSensorStorage(t_sensor_descr* sensor) {
  VELM_SYSMON_FRAME(mon.CleanSensorStorage(sensor));
}

VELM_EXTERN_C_API void SYSMON_GetMonitorInfoList(IPC_SysMon_Stat::t_monitor_info_list* out) {
  VELM_SYSMON_FRAME(mon.GetMonitorInfoList(out));
}

VELM_EXTERN_C_API void VelmWrenSM_GetDeviceStatus(TDevStatusResult* out, TDevStatusRequest* request) {
  run_in_call_frame(__FILE__, __LINE__, [&](ConnectionStubHolder& h) {
    h.GetStatusManagerWren(__FILE__, __LINE__)->stub().GetDeviceStatus(request, out);
  });
}
