// System management and time of the connected system: external and inner addresses, DNS
// servers, time zone, system time and NTP servers, and whether the system is a simulator.
#pragma once

#include <cstdint>

#include "IPC_IpDefaults.h"
#include "IPC_SC_Time.h"
#include "platform/VelmExport.h"

// Node -1 is the system the library is connected to.
VELM_EXTERN_C_API std::int32_t SYS_GetSystemExtIP(IpDefaults* out);
// Returns an IPC_SC::t_set_ip_result; -1 when the call did not complete.
VELM_EXTERN_C_API std::int32_t SYS_SetSystemExtIP(IpDefaults* defaults);
VELM_EXTERN_C_API void SYS_GetTimezoneList(IPC_SC::t_timezone_list* out);
VELM_EXTERN_C_API void SYS_GetCountryList(IPC_SC::t_iso3166_country_code_list* out);
VELM_EXTERN_C_API void SYS_Get_system_time(IPC_SC::t_get_system_time_resp* out,
                                           IPC_SC::t_get_system_time_req* request);
// Returns an IPC_SC::t_time_set_result; -1 when the call did not complete.
VELM_EXTERN_C_API std::int32_t SYS_Set_system_time(IPC_SC::t_set_system_time* time);
VELM_EXTERN_C_API bool SYS_SetTimeZone(const char* zone, int node);
// *out receives a text the caller frees with SYS_MemFree; unchanged after a failure.
VELM_EXTERN_C_API void SYS_GetTimeZone(char** out, int node);
VELM_EXTERN_C_API void SYS_MemFree(void* p);
VELM_EXTERN_C_API void SYS_Get_ntp_server_list(IPC_SC::t_ntp_server_list* out, int node);
// Returns an IPC_SC::t_time_set_result; -1 when the call did not complete.
VELM_EXTERN_C_API std::int32_t SYS_Set_ntp_server_list(IPC_SC::t_ntp_server_list* list, int node);
VELM_EXTERN_C_API void SYS_SetInnerBaseIP(std::uint32_t address);
VELM_EXTERN_C_API std::uint32_t SYS_GetInnerBaseIP();
VELM_EXTERN_C_API void SYS_GetDNSServers(IPC_SC::t_dns_servers* out);
VELM_EXTERN_C_API void SYS_SetDNSServers(IPC_SC::t_dns_servers* servers);
VELM_EXTERN_C_API bool SYS_IsSimulator();
