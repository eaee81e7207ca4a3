// The data manager's administration members beyond users, profiles and devices: speed dials,
// agents, paging groups and profiles, call-recording profiles, code lists and templates,
// outbound managers, scripts and their descriptions, custom user fields, the lists set as a
// whole (holidays, system services, locations), voice-mail settings, text dial plans, the
// system-wide switches, user resets and device passwords. Each record is a row of the data
// manager's store (Sim_DataManager), so it takes part in its checks, transactions and
// notifications.
#pragma once

#include "IPC_DBMgr.h"

class Sim_DataManager_Records : public IPC_DBMgr::Admin_servant {
 public:
  // Users' custom fields.
  void GetCustomUserField(DB_ID* id, CustomUserField* out) override;
  void AddCustomUserField(const char* name, DB_Add_Result* out) override;
  DBError DeleteCustomUserField(DB_ID* id) override;
  DBError RenameCustomUserField(CustomUserField* field) override;
  void GetCustomUserFieldList(CustomUserFieldList* out) override;

  // Speed dials.
  void GetSpeedDial(DB_ID* id, SpeedDial* out) override;
  void AddSpeedDial(SpeedDialInfo* info, DB_Add_Result* out) override;
  DBError DeleteSpeedDial(DB_ID* id) override;
  DBError SetSpeedDial(SpeedDial* value) override;
  void GetSpeedDialList(SpeedDialList* out) override;

  // Agents of system services.
  void GetAgentAssignment(UserSystemServiceAssignment* key, AgentAssignment* out) override;
  void AddAgentAssignment(AgentAssignment* value, DB_Add_Result* out) override;
  DBError DeleteAgentAssignment(UserSystemServiceAssignment* key) override;
  DBError SetAgentAssignment(AgentAssignment* value) override;
  void GetAgentAssignmentList(AgentAssignmentList* out) override;

  // Paging.
  void AddPagingGroup(PagingGroupInfo* info, DB_Add_Result* out) override;
  DBError DeletePagingGroup(DB_ID* id) override;
  DBError SetPagingGroup(PagingGroup* value) override;
  void GetPagingGroupList(PagingGroupList* out) override;
  void AddPagingProfile(PagingProfileInfo* info, DB_Add_Result* out) override;
  DBError DeletePagingProfile(DB_ID* id) override;
  DBError UpdatePagingProfile(PagingProfile* value) override;
  void GetPagingProfileList(PagingProfileList* out) override;

  // Call-recording profiles.
  void AddCallRecProfile(CallRecProfileInfo* info, DB_Add_Result* out) override;
  DBError DeleteCallRecProfile(DB_ID* id) override;
  DBError UpdateCallRecProfile(CallRecProfile* value) override;
  void GetCallRecProfileList(CallRecProfileList* out) override;

  // Call-attached data: code lists and templates.
  void AddCustomCodeList(TCustomCodeList* value, DB_Add_Result* out) override;
  DBError UpdateCustomCodeList(TCustomCodeList* value) override;
  DBError DeleteCustomCodeList(DB_ID* id) override;
  void GetCustomCodeListArray(DB_IDList* out) override;
  void GetCustomCodeList(DB_ID* id, TCustomCodeList* out) override;
  void AddCustomCADTemplate(TCustomCADTemplate* value, DB_Add_Result* out) override;
  DBError UpdateCustomCADTemplate(TCustomCADTemplate* value) override;
  DBError DeleteCustomCADTemplate(DB_ID* id) override;
  void GetCustomCADTemplateArray(DB_IDList* out) override;
  void GetCustomCADTemplateList(TCustomCADTemplateList* out) override;
  void GetCustomCADTemplate(DB_ID* id, TCustomCADTemplate* out) override;

  // Outbound-campaign managers.
  void OutbManagers_Add(OutbManager* value, DB_Add_Result* out) override;
  DBError OutbManagers_Update(OutbManager* value) override;
  DBError OutbManagers_Remove(DB_ID* id) override;
  void OutbManagers_List(OutbManagersList* out) override;

  // Auto-attendant scripts and their descriptions.
  void GetScript(DB_ID* id, Script* out) override;
  void AddScript(ScriptInfo* info, DB_Add_Result* out) override;
  DBError DeleteScript(DB_ID* id) override;
  DBError SetScript(Script* value) override;
  void GetScriptList(ScriptList* out) override;
  void GetScriptDescription(DB_ID* id, ScriptDescription* out) override;
  void AddScriptDescription(ScriptDescriptionInfo* info, DB_Add_Result* out) override;
  DBError DeleteScriptDescription(DB_ID* id) override;
  DBError SetScriptDescription(ScriptDescription* value) override;
  void GetScriptDescriptionList(ScriptDescriptionList* out) override;

  // Lists set as a whole: the rows missing from the new list go, the others are kept or added.
  void GetHolidayList(HolidayList* out) override;
  DBError SetHolidayList(HolidayList* in) override;
  void GetSystemServiceList(SystemServiceList* out) override;
  DBError SetSystemServiceList(SystemServiceList* in) override;
  void GetSystemService(DB_ID* id, SystemService* out) override;
  void GetLocationList(LocationList* out) override;
  DBError SetLocationList(LocationList* in) override;
  void GetLocation(DB_ID* id, Location* out) override;

  // Voice-mail limits.
  void GetVmSettingsList(VmSettingsList* out) override;
  DBError SetVmSettings(VmSettings* value) override;

  // Text dial plans.
  void GetTxtDialPlanList(IPC_DBMgr::TxtDialPlanList* out) override;
  void DownloadTxtDialPlan(IPC_DBMgr::TxtDialPlanReq* req, IPC_DBMgr::TxtDialPlan* out) override;
  void UploadTxtDialPlan(IPC_DBMgr::TxtDialPlanUpldReq* req, IPC_DBMgr::TxtDialPlanResult* out) override;
  void ReloadTxtDialPlan(IPC_DBMgr::TxtDialPlanReq* req, IPC_DBMgr::TxtDialPlanResult* out) override;
  void SetTxtDialPlan(IPC_DBMgr::TxtDialPlanSetReq* req, IPC_DBMgr::TxtDialPlanResult* out) override;
  void DeleteTxtDialPlan(IPC_DBMgr::TxtDialPlanReq* req, IPC_DBMgr::TxtDialPlanResult* out) override;

  // System-wide switches and numbers.
  xrpc_int32_t GetHarwareLimit(IPC_DBMgr::GetConfigIntParam* param) override;
  void GenCallListDB_ID(xrpc_uint32_t value, DB_ID* out) override;
  void EnableCDR(bool enable) override;
  bool IsCDREnabled() override;

  // Users: resets and new device passwords.
  DBError ResetUser(IPC_DBMgr::ResetUserParam* param) override;
  DBError RegenUserDevPsw(DB_ID* user) override;
  DBError RegenProfileDevPsw(DB_ID* profile) override;

  // Devices as displays list them, a page at a time.
  void GetDisplayDeviceList(GetListParameters* params, DisplayDeviceList* out) override;
  void GetDisplayDeviceUpdateList(GetListParameters* params, DisplayDeviceUpdateList* out) override;
};
