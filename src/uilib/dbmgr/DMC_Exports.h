// The library's exports over the data manager: users, profiles and their records; devices and
// device profiles; transactions and system-wide settings; call-handling and voice-mail
// notification rules. Each runs in the call frame: failures reach the host only through its
// exception callback; records are the caller's, constructed before and freed after the call.
#pragma once

#include <cstdint>

#include "IPC_DBMgr.h"
#include "IPC_DBMgrVelmIE_Interfaces.h"
#include "IPC_VM_NotificationRules.h"
#include "uilib/VelmUILibA.h"

// Users, profiles and assignment records.
VELM_EXTERN_C_API void DMC_AdminAddUser(DB_ID* id, VelmUser* in);
VELM_EXTERN_C_API void DMC_AdminDeleteUser(DB_ID* in);
VELM_EXTERN_C_API void DMC_AdminUpdateUser(VelmUser* in);
VELM_EXTERN_C_API void DMC_AdminGetUserList(VelmUserList* out);
VELM_EXTERN_C_API void DMC_AdminResetUser(IPC_DBMgr::ResetUserParam* in);
VELM_EXTERN_C_API void DMC_AdminAddCustomUserField(DB_ID* id, const char* name);
VELM_EXTERN_C_API void DMC_AdminDeleteCustomUserField(DB_ID* in);
VELM_EXTERN_C_API void DMC_AdminRenameCustomUserField(CustomUserField* in);
VELM_EXTERN_C_API void DMC_AdminGetCustomUserFieldList(CustomUserFieldList* out);
VELM_EXTERN_C_API void DMC_AdminAddUserProfile(DB_ID* id, UserProfileInfo* in);
VELM_EXTERN_C_API void DMC_AdminDeleteUserProfile(DB_ID* in);
VELM_EXTERN_C_API void DMC_AdminUpdateUserProfile(UserProfile* in);
VELM_EXTERN_C_API void DMC_AdminGetUserProfileList(UserProfileList* out);
VELM_EXTERN_C_API void DMC_AdminAddAdminProfile(DB_ID* id, IPC_DBMgr::AdminProfileInfo* in);
VELM_EXTERN_C_API void DMC_AdminDeleteAdminProfile(DB_ID* in);
VELM_EXTERN_C_API void DMC_AdminUpdateAdminProfile(IPC_DBMgr::AdminProfile* in);
VELM_EXTERN_C_API void DMC_AdminGetAdminProfileList(IPC_DBMgr::AdminProfileList* out);
VELM_EXTERN_C_API void DMC_GetSpeedDial(SpeedDial* out, DB_ID* in);
VELM_EXTERN_C_API void DMC_AddSpeedDial(DB_ID* id, SpeedDialInfo* in);
VELM_EXTERN_C_API void DMC_DeleteSpeedDial(DB_ID* in);
VELM_EXTERN_C_API void DMC_SetSpeedDial(SpeedDial* in);
VELM_EXTERN_C_API void DMC_GetSpeedDialList(SpeedDialList* out);
VELM_EXTERN_C_API void DMC_GetAgentAssignment(AgentAssignment* out, UserSystemServiceAssignment* in);
VELM_EXTERN_C_API void DMC_AddAgentAssignment(DB_ID* id, AgentAssignment* in);
VELM_EXTERN_C_API void DMC_DeleteAgentAssignment(UserSystemServiceAssignment* in);
VELM_EXTERN_C_API void DMC_SetAgentAssignment(AgentAssignment* in);
VELM_EXTERN_C_API void DMC_GetAgentAssignmentList(AgentAssignmentList* out);
VELM_EXTERN_C_API void DMC_AdminAddPagingGroup(DB_ID* id, PagingGroupInfo* in);
VELM_EXTERN_C_API void DMC_AdminDeletePagingGroup(DB_ID* in);
VELM_EXTERN_C_API void DMC_AdminSetPagingGroup(PagingGroup* in);
VELM_EXTERN_C_API void DMC_AdminGetPagingGroupList(PagingGroupList* out);
VELM_EXTERN_C_API void DMC_AdminAddPagingProfile(DB_ID* id, PagingProfileInfo* in);
VELM_EXTERN_C_API void DMC_AdminDeletePagingProfile(DB_ID* in);
VELM_EXTERN_C_API void DMC_AdminUpdatePagingProfile(PagingProfile* in);
VELM_EXTERN_C_API void DMC_AdminGetPagingProfileList(PagingProfileList* out);
VELM_EXTERN_C_API void DMC_AdminAddCallRecProfile(DB_ID* id, CallRecProfileInfo* in);
VELM_EXTERN_C_API void DMC_AdminDeleteCallRecProfile(DB_ID* in);
VELM_EXTERN_C_API void DMC_AdminUpdateCallRecProfile(CallRecProfile* in);
VELM_EXTERN_C_API void DMC_AdminGetCallRecProfileList(CallRecProfileList* out);
VELM_EXTERN_C_API void DMC_AdminAddCustomCodeList(DB_ID* id, TCustomCodeList* in);
VELM_EXTERN_C_API void DMC_AdminUpdateCustomCodeList(TCustomCodeList* in);
VELM_EXTERN_C_API void DMC_AdminDeleteCustomCodeList(DB_ID* in);
VELM_EXTERN_C_API void DMC_AdminGetCustomCodeListArray(DB_IDList* out);
VELM_EXTERN_C_API void DMC_AdminGetCustomCodeList(DB_ID* in, TCustomCodeList* out);
VELM_EXTERN_C_API void DMC_AdminAddCustomCADTemplate(DB_ID* id, TCustomCADTemplate* in);
VELM_EXTERN_C_API void DMC_AdminUpdateCustomCADTemplate(TCustomCADTemplate* in);
VELM_EXTERN_C_API void DMC_AdminDeleteCustomCADTemplate(DB_ID* in);
VELM_EXTERN_C_API void DMC_AdminGetCustomCADTemplateArray(DB_IDList* out);
VELM_EXTERN_C_API void DMC_AdminGetCustomCADTemplate(DB_ID* in, TCustomCADTemplate* out);
VELM_EXTERN_C_API void DMC_OutbManagers_Add(DB_ID* id, OutbManager* in);
VELM_EXTERN_C_API void DMC_OutbManagers_Update(OutbManager* in);
VELM_EXTERN_C_API void DMC_OutbManagers_Remove(DB_ID* in);
VELM_EXTERN_C_API void DMC_OutbManagers_List(OutbManagersList* out);
VELM_EXTERN_C_API void DMC_RegenUserDevPsw(DB_ID* in);
VELM_EXTERN_C_API void DMC_RegenProfileDevPsw(DB_ID* in);

// Devices and device profiles.
VELM_EXTERN_C_API void DMC_AdminGetDisplayDeviceList(DisplayDeviceList* out, GetListParameters* in);
VELM_EXTERN_C_API void DMC_AdminGetDisplayDeviceUpdateList(DisplayDeviceUpdateList* out, GetListParameters* in);
VELM_EXTERN_C_API void DMC_AdminGetUserDeviceAssocList(IPC_DBMgr::UserDeviceAssocList* out);
VELM_EXTERN_C_API void DMC_AdminPerformUserDeviceAssocAction(IPC_DBMgr::UserDeviceAssocAction* in);
VELM_EXTERN_C_API void DMC_AdminForceUpdateDevices(IPC_DBMgr::ForceUpdateDeviceArg* in);
VELM_EXTERN_C_API void DMC_AdminGetManagedDeviceList(Managed_DeviceList* out);
VELM_EXTERN_C_API void DMC_AdminGetManagedDevice(Managed_Device* out, DB_ID* in);
VELM_EXTERN_C_API void DMC_AdminGetSIPDeviceProfileList(SIPDevice_ProfileList* out);
VELM_EXTERN_C_API void DMC_AdminGetSIPDeviceProfile(SIPDevice_Profile* out, DB_ID* in);
// The count of devices at a location, or the negative DBError after reporting it; 0 when the
// call did not complete.
VELM_EXTERN_C_API std::int32_t DMC_AdminCountDevicesAtLocation(DB_ID* location);
// Releases what the list owns; the list record itself stays the caller's.
VELM_EXTERN_C_API void DMC_AdminFreeManagedDeviceList(Managed_DeviceList* list);
// Each calls the callbacks registered for the device type after its own call (profile may be null).
VELM_EXTERN_C_API void DMC_AdminAddManagedDevice(DB_ID* id, Managed_Device* device, SIPDevice_Profile* profile);
VELM_EXTERN_C_API void DMC_AdminUpdateManagedDevice(Managed_Device* device, SIPDevice_Profile* profile);
VELM_EXTERN_C_API void DMC_AdminDeleteManagedDevice(DB_ID* id);
VELM_EXTERN_C_API void DMC_AdminAddSIPDeviceProfile(DB_ID* id, SIPDevice_Profile* profile);
VELM_EXTERN_C_API void DMC_AdminUpdateSIPDeviceProfile(SIPDevice_Profile* profile);
VELM_EXTERN_C_API void DMC_AdminDeleteSIPDeviceProfile(DB_ID* id);

// Transactions and system-wide settings.
VELM_EXTERN_C_API void DMC_AdminGetTimeStamp(std::uint32_t* stamp);
VELM_EXTERN_C_API bool Switch_IsSimulator();
VELM_EXTERN_C_API void DMC_AdminGetLocalTimeStamp(std::uint32_t* stamp);
VELM_EXTERN_C_API void DMC_AdminStartTransaction(TransactionDescription* transaction);
VELM_EXTERN_C_API void DMC_AdminCommitTransaction();
VELM_EXTERN_C_API void DMC_AdminSilentCommitTransaction();
VELM_EXTERN_C_API void DMC_AdminGetHolidayList(HolidayList* out);
VELM_EXTERN_C_API void DMC_AdminSetHolidayList(HolidayList* in);
VELM_EXTERN_C_API void DMC_AdminGetScript(Script* out, DB_ID* in);
VELM_EXTERN_C_API void DMC_AdminAddScript(DB_ID* id, ScriptInfo* in);
VELM_EXTERN_C_API void DMC_AdminDeleteScript(DB_ID* in);
VELM_EXTERN_C_API void DMC_AdminSetScript(Script* in);
VELM_EXTERN_C_API void DMC_AdminGetScriptList(ScriptList* out);
VELM_EXTERN_C_API void DMC_AdminGetSystemServiceList(SystemServiceList* out);
VELM_EXTERN_C_API void DMC_AdminSetSystemServiceList(SystemServiceList* in);
VELM_EXTERN_C_API void DMC_AdminGetLocationList(LocationList* out);
VELM_EXTERN_C_API void DMC_AdminSetLocationList(LocationList* in);
VELM_EXTERN_C_API void DMC_AddScriptDescription(DB_ID* id, ScriptDescriptionInfo* in);
VELM_EXTERN_C_API void DMC_DeleteScriptDescription(DB_ID* in);
VELM_EXTERN_C_API void DMC_SetScriptDescription(ScriptDescription* in);
VELM_EXTERN_C_API void DMC_GetScriptDescriptionList(ScriptDescriptionList* out);
VELM_EXTERN_C_API void DMC_AdminGetVmSettingsList(VmSettingsList* out);
VELM_EXTERN_C_API void DMC_AdminSetVmSettings(VmSettings* in);
VELM_EXTERN_C_API void DMC_getTxtDialPlanList(IPC_DBMgr::TxtDialPlanList* out);
VELM_EXTERN_C_API void DMC_downloadTxtDialPlan(IPC_DBMgr::TxtDialPlan* out, IPC_DBMgr::TxtDialPlanReq* in);
VELM_EXTERN_C_API void DMC_uploadTxtDialPlan(IPC_DBMgr::TxtDialPlanResult* out, IPC_DBMgr::TxtDialPlanUpldReq* in);
VELM_EXTERN_C_API void DMC_reloadTxtDialPlan(IPC_DBMgr::TxtDialPlanResult* out, IPC_DBMgr::TxtDialPlanReq* in);
VELM_EXTERN_C_API void DMC_setTxtDialPlan(IPC_DBMgr::TxtDialPlanResult* out, IPC_DBMgr::TxtDialPlanSetReq* in);
VELM_EXTERN_C_API void DMC_deleteTxtDialPlan(IPC_DBMgr::TxtDialPlanResult* out, IPC_DBMgr::TxtDialPlanReq* in);
VELM_EXTERN_C_API void DMC_GetSimpleIPConfig(IpDefaults* config);
VELM_EXTERN_C_API void DMC_SetSimpleIPConfig(IpDefaults* config);
// The named hardware limit; the request's default value when the call did not complete.
VELM_EXTERN_C_API std::int32_t DMC_GetHarwareLimit(IPC_DBMgr::GetConfigIntParam* param);
VELM_EXTERN_C_API void DMC_GenCallListDB_ID(DB_ID* id, std::uint32_t call_list);
VELM_EXTERN_C_API void DMC_EnableCDR(bool enable);
// False when the call did not complete.
VELM_EXTERN_C_API bool DMC_IsCDREnabled();

// Call-handling and voice-mail notification rules.
VELM_EXTERN_C_API void DMC_AdminGetProfileCallHandlingRuleList(CallHandlingRuleList* out, DB_ID* profile);
VELM_EXTERN_C_API void DMC_AdminGetUserCallHandlingRuleList(CallHandlingRuleList* out, DB_ID* user);
VELM_EXTERN_C_API void DMC_AdminAddCallHandlingRule(DB_Add_Result* out, CallHandlingRuleInfo* rule);
// Both return the data manager's answer after reporting a negative one; OK_DB when the call did
// not complete.
VELM_EXTERN_C_API std::int32_t DMC_AdminSetCallHandlingRule(CallHandlingRule* rule);
VELM_EXTERN_C_API std::int32_t DMC_AdminDeleteCallHandlingRule(UserAndCallHandlingRule* key);
VELM_EXTERN_C_API void DMC_GetVMNotificationRuleList(VMNotificationRuleList* out, DB_ID* user);
VELM_EXTERN_C_API void DMC_GetServiceVMNotificationRuleList(VMNotificationRuleList* out, DB_ID* service);
VELM_EXTERN_C_API void DMC_RunVMNotificationRuleChange(TVMNotificationRuleChangeResult* out,
                                                       TVMNotificationRuleChangeArg* change);

// The host's form of a voice-mail notification rule and of one of its tries (packed; texts are
// native pointers).
#pragma pack(push, 1)
struct t_VMNotificationStatement {
  VMNotificationTransport transport;
  const char* destinations;
  VMNotificationDistribution method;
  std::int32_t repeatCounter;
  bool attachMedia;
  std::int32_t pauseMins;
};
struct t_vm_notify_record {
  bool enabled;
  const char* from;
  std::int16_t sourceMediaTypes;
  std::int16_t messageClass;
  std::int16_t minutesFrom;
  std::int16_t minutesTo;
  std::int16_t daysOfWeek;
  const char* sendToEMail;
  VMNotificationPostprocessingType vmPostProcessing;
  std::int16_t periodInHours;
  std::int32_t startInSecs;
  std::int32_t olderThan;
  struct {
    std::int32_t count;
    t_VMNotificationStatement* items;
  } statements;
};
#pragma pack(pop)
static_assert(sizeof(t_VMNotificationStatement) == 17 + sizeof(void*));
static_assert(sizeof(t_vm_notify_record) == 29 + 3 * sizeof(void*));

// The rule's text; it stays the library's and valid until the next conversion.
VELM_EXTERN_C_API void DMC_CompileVMNotifyRule(const char** text, const t_vm_notify_record* rule);
// Fills the record from a rule text: its texts stay the library's until the next conversion; the
// statement array (allocated with malloc, null when there are none) becomes the caller's, who
// releases it with free.
VELM_EXTERN_C_API void DMC_ParseVMNotifyRule(t_vm_notify_record* rule, const char* text);
// Does nothing (exported with the leading underscore the interface spells).
VELM_EXTERN_C_API void _DMC_CompilerFree();
