// The system monitor's monitors and sensors, and the small model's device status.
#pragma once

#include "IPC_SysMon_Stat.h"
#include "IPC_UI_DeviceStatus.h"
#include "platform/VelmExport.h"

VELM_EXTERN_C_API void SYSMON_GetMonitorSensors(IPC_SysMon_Stat::t_string_list* out, t_monitor_short_name* monitor);
VELM_EXTERN_C_API void SYSMON_GetSensorValuesEx(t_sensor_data_list_ex* out,
                                                IPC_SysMon_Stat::t_period_request_ex* request);
VELM_EXTERN_C_API void SYSMON_CleanSensorStorage(t_sensor_descr* sensor);
VELM_EXTERN_C_API void SYSMON_GetMonitorInfoList(IPC_SysMon_Stat::t_monitor_info_list* out);
VELM_EXTERN_C_API void VelmWrenSM_GetDeviceStatus(TDevStatusResult* out, TDevStatusRequest* request);
