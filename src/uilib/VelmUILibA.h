// Exported entry points of VelmUILibA that are written by hand (the generated record functions
// are declared in the generated headers). Every export catches everything: failures reach the
// host through its exception callback, never as exceptions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/VelmExport.h"
// Error classes handed to the host's exception callback (THosterExceptionClass: dxGeneric the
// library failed, dxConnection the connection is lost or absent, dxLogical the server refused
// the request) are generated with the admin-UI types.
#include "IPC_AdminUI.h"

// The host's exception callback: class, message (valid during the call), context: a refusal by
// the data manager (dxLogical) points it to an ADLL_ErrorDetail valid during the call; every
// other report passes null.
typedef void (*ADLL_ExceptionCallback)(std::int32_t error_class, const char* message,
                                       void* context);

// The data manager's error code (a DBError) of a refusal, beside its text.
struct ADLL_ErrorDetail {
  std::int32_t db_error;
};

// Messages the library posts to the host's message sink (WM_APP = 0x8000 onwards).
enum : std::uint32_t {
  ADM_DLL_XRPC_CONNECTION_LOST = 0x84B0,
  ADM_DLL_XRPC_CONNECTION_RESTORED = 0x84B1,
  ADM_DLL_SYSLOG_EVENT = 0x84BA,
  ADM_DLL_ROLLBACK_FINISHED = 0x84F6,
  ADM_DLL_UTC_COMMAND = 0x8500,
  ADM_DLL_CHANGE_NOTIFICATION = 0x850A,
  ADM_DLL_SYSMON_CHANGED = 0x8514,
  ADM_DLL_BACKUP_DAEMON_EVENT = 0x8546,
};

// The host's message sink, standing where the receiver window stood. It must only queue the
// message (it runs on library threads) and returns non-zero when it took the message; a record
// passed in lParam then belongs to the host. It must not call ADM_SetMessageReciever.
typedef int (*ADM_MessageSink)(void* context, std::uint32_t message, std::uintptr_t wParam,
                               std::intptr_t lParam);

struct DB_ID;
struct SIPDevice_Profile;
struct Managed_Device;
// Device plug-in callbacks kept per device type: a profile's (its id, the profile) and a
// device's (its id, the device, its profile or null), called after the change or delete.
typedef void (*DP_ProfileCallback)(DB_ID* id, SIPDevice_Profile* profile);
typedef void (*DP_DeviceCallback)(DB_ID* id, Managed_Device* device, SIPDevice_Profile* profile);

struct t_ip_endpoint;
struct LoginRequest;
struct LoginResponse;
struct DB_ID;
struct TGCallID;
namespace IPC_DBMgr {
struct AdminProfile;
struct TLoginData;
struct TLoginChange;
}  // namespace IPC_DBMgr

// Library entry and global state.
// Starts the library: non-zero when it is ready, 0 when its TLS layer could not start.
VELM_EXTERN_C_API int ADLL_Init();
VELM_EXTERN_C_API void ADLL_Fini();
// Appends the library's debugger output (its debug manager's default device and its own
// messages) to the file instead of standard error; null gives standard error back. False when
// the file cannot be opened (the output stays where it was).
VELM_EXTERN_C_API bool ADLL_SetDebugOutputFile(const char* file_name);
VELM_EXTERN_C_API const char* ADLL_Get_ComponentName();
VELM_EXTERN_C_API const char* ADLL_Get_Version();
VELM_EXTERN_C_API const char* ADLL_Get_Build();
VELM_EXTERN_C_API const char* ADLL_Get_Date();
VELM_EXTERN_C_API const char* ADLL_Get_BuildHost();
VELM_EXTERN_C_API int ADLL_Get_TTS_Version();
VELM_EXTERN_C_API int ADLL_Get_TTS_LangPack_Version();
VELM_EXTERN_C_API std::int32_t ADM_SetUIType(std::int32_t type);
VELM_EXTERN_C_API std::int32_t ADM_SetUIMode(std::int32_t mode);
VELM_EXTERN_C_API void ADM_SetMessageReciever(ADM_MessageSink sink, void* context);
VELM_EXTERN_C_API void ADM_SetIdentityWindowParams(const char* class_name, const char* caption);
// The sink of the host's identity window: an updater's shutdown request (33988) goes to it at any
// time, connected or not; without one it goes to the message receiver. Null removes it.
VELM_EXTERN_C_API void ADM_SetIdentityWindowSink(ADM_MessageSink sink, void* context);
// A deep copy of a change notification the host took (ADM_DLL_CHANGE_NOTIFICATION), for keeping
// it past its message; freed with TAdminUINotification_Free_Clone. Null for null.
struct TAdminUINotification;
VELM_EXTERN_C_API TAdminUINotification* ADM_CopyChangeNotification(const TAdminUINotification* record);

// The messaging gateway's answers: type 0 service list, 1 user registration done, 2 user login
// done. The callback gets the answer's record, valid during the call, on a library thread; null
// unregisters.
VELM_EXTERN_C_API void EMPS_RegisterCallback(std::int32_t type, void* callback);

// Host exception callback.
VELM_EXTERN_C_API int ADLL_SetExceptionCallback(ADLL_ExceptionCallback callback);
VELM_EXTERN_C_API int ADLL_DelExceptionCallback();

// Connection manager. The handle is opaque. A creation that fails because no tunnel can be made
// from this process (ADLL_Init could not start the TLS layer) reports that reason once, as a
// generic error, to the host's exception callback.
VELM_EXTERN_C_API void* ADM_ConnectionCreate(const char* address, unsigned char* compatible,
                                             t_ip_endpoint* endpoint, unsigned char* sc_only);
VELM_EXTERN_C_API void ADM_ConnectionDestroy(void* handle);
VELM_EXTERN_C_API bool ADM_ConnectionAlive(void* handle);
VELM_EXTERN_C_API bool DMC_Admin_ConnectionTest();
VELM_EXTERN_C_API std::uint32_t ADM_GetApplicatonIP(void* handle, std::int32_t app);
VELM_EXTERN_C_API std::int32_t ADM_GetSystemType();
VELM_EXTERN_C_API std::int32_t ADM_GetSystemMode();
VELM_EXTERN_C_API void ADM_E2S_SystemType(std::int32_t type, char* buffer, std::size_t size);
VELM_EXTERN_C_API bool ADM_RestoreConnection(unsigned char* compatible, bool check_only);
VELM_EXTERN_C_API void ADM_ConnectionDie();
VELM_EXTERN_C_API bool ADM_RestoreUpdConnWren(char* version);
VELM_EXTERN_C_API bool ADM_ConnectAndGetParams(const char* address, char* version,
                                               std::int32_t* system_type, unsigned char* alive);

// Data-manager access and login.
VELM_EXTERN_C_API void DMC_AdminLogin(LoginResponse* response, LoginRequest* request);
VELM_EXTERN_C_API void DMC_AdminGetAdminProfileId(DB_ID* id, LoginRequest* request);
VELM_EXTERN_C_API void DMC_AdminRegisterAdminUI(const char* name);
VELM_EXTERN_C_API void DMC_AdminGetAdminProfile(IPC_DBMgr::AdminProfile* profile, DB_ID* id);
VELM_EXTERN_C_API void DMC_GetLoginData(IPC_DBMgr::TLoginData* data, std::int32_t type);
VELM_EXTERN_C_API void DMC_ChangeLoginData(IPC_DBMgr::TLoginChange* change);
// The logout notice to the data manager.
VELM_EXTERN_C_API void _NotifyLogout(std::uint32_t value);

// Host debug groups and small text functions.
VELM_EXTERN_C_API void* CMN_DeclareClientsideDebugGroup(const char* name);
VELM_EXTERN_C_API void CMN_ClientsideDebugPrint(const char* name, int level, const char* text);
VELM_EXTERN_C_API bool STR_HasRepeatingDigits(const char* text);
VELM_EXTERN_C_API void SYS_GCIdToStr(const TGCallID* id, char* buffer);
VELM_EXTERN_C_API void SYS_StrToGCId(TGCallID* id, const char* text);

// Local sound files: check of the system's prompt format and conversion of PCM files to it.
VELM_EXTERN_C_API void AA_CheckWav(const char* path);
VELM_EXTERN_C_API bool AA_ConvertWavFileIfNecessary(const char* source, const char* target);

// The live ISDN monitor: one D-channel frame into the decoder's texts (a printBuffers record of
// resultSize bytes), and the key under which a call's messages are filed.
VELM_EXTERN_C_API void SIP2UI_DecodeISDNInfo(std::uint16_t info, const std::uint8_t* frame,
                                             int length, void* result, int resultSize);
VELM_EXTERN_C_API std::uint32_t SIP2UI_GetGCIDRecordKey(std::uint16_t type, std::uint16_t group,
                                                       std::uint16_t callReference);

// Device-type callbacks.
VELM_EXTERN_C_API void DP_RegisterProfileCallbacks(const char* device_type,
                                                   DP_ProfileCallback on_change,
                                                   DP_ProfileCallback on_delete);
VELM_EXTERN_C_API void DP_RegisterDeviceCallbacks(const char* device_type,
                                                  DP_DeviceCallback on_change,
                                                  DP_DeviceCallback on_delete);

// Digest and cipher helpers.
VELM_EXTERN_C_API void CMN_GetSHA1(const char* text, char* out, std::size_t out_size);
VELM_EXTERN_C_API void CMN_EncryptBF(const char* text, char* out, std::size_t out_size);
