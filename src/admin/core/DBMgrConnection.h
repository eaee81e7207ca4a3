// The program's typed façade over the library's data-manager functions: transactions, the
// add/read/change/delete wrappers the central lists use, the CDR database settings, and the
// classification of change notifications into object kinds. Failures are never returned as
// codes: the library raises the program's exceptions out of the call (see VelmExceptions.h).
#pragma once

#include <QString>

#include <vector>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/ServerRecords.h"

// ---- transactions ------------------------------------------------------------------------------

// Opens a configuration transaction; a description that is not valid raises the logical error
// "Unable to start transaction".
TransactionDescription StartTransaction();
// Commits, then (only when the commit returned normally) lets the configuration modules reload
// what they queued in the transaction.
void CommitTransaction();
// Commits without refreshing the configuration modules.
void SilentCommitTransaction();
// Installed by the configuration mirror: reloads the modules changed in the last transaction.
void SetCommitRefresh(std::function<void()> refreshChanged);
// Closes the open transaction without its changes (a new one replaces it and is committed
// empty); library errors are swallowed.
void AbandonTransaction();
// How many transactions have committed (returned normally) in this run; an abandoned one is
// not counted.
quint64 CommittedTransactionCount();

// ---- typed wrappers (records are the caller's) -------------------------------------------------

DB_ID AddUser(VelmUser& user);
void DeleteUser(const DB_ID& id);
void UpdateUser(VelmUser& user);
void ResetUser(std::int32_t flags, const DB_ID& id);
void GetUserList(VelmUserList& list);
void DM_RegenUserDevPsw(const DB_ID& user);

DB_ID AddCustomUserField(const QString& name);
void DeleteCustomUserField(const DB_ID& id);
void RenameCustomUserField(CustomUserField& field);
void GetCustomUserFieldList(CustomUserFieldList& list);

void GetSIPDeviceProfileList(SIPDevice_ProfileList& list);
DB_ID AddSIPDeviceProfile(SIPDevice_Profile& profile);
void UpdateSIPDeviceProfile(SIPDevice_Profile& profile);
void DeleteSIPDeviceProfile(const DB_ID& id);

void GetManagedDeviceList(Managed_DeviceList& list);
DB_ID AddManagedDevice(Managed_Device& device, SIPDevice_Profile* profile);
void UpdateManagedDevice(Managed_Device& device, SIPDevice_Profile* profile);
void DeleteManagedDevice(const DB_ID& id);
// Asks for a configuration update of every device.
void ForceUpdateAllDevices();

DB_ID AddAdminProfile(IPC_DBMgr::AdminProfileInfo& info);
void DeleteAdminProfile(const DB_ID& id);
void GetAdminProfile(IPC_DBMgr::AdminProfile& profile, const DB_ID& id);
void UpdateAdminProfile(IPC_DBMgr::AdminProfile& profile);
void GetAdminProfileList(IPC_DBMgr::AdminProfileList& list);

DB_ID AddUserProfile(UserProfileInfo& info);
void DeleteUserProfile(const DB_ID& id);
void UpdateUserProfile(UserProfile& profile);
void GetUserProfileList(UserProfileList& list);

void GetUserDeviceAssocList(IPC_DBMgr::UserDeviceAssocList& list);
void PerformUserDeviceAssocAction(IPC_DBMgr::UserDeviceAssocAction& action);

std::int32_t CountDevicesAtLocation(const DB_ID& location);
// Asks the devices to reload their configuration after the delay (seconds).
void ForceUpdateDevices(const std::vector<DB_ID>& ids, std::uint32_t seconds);

void GetSystemServiceList(SystemServiceList& list);
// Replaces the system's whole list.
void SetSystemServiceList(SystemServiceList& list);

// The named hardware limit, or `defaultValue` as the system's default.
std::int32_t GetHardwareLimit(const QString& name, std::int32_t defaultValue);
// The fixed port of the system's SQL database.
constexpr std::uint16_t GetMySQLPort() { return 3306; }

// ---- service-account login data ----------------------------------------------------------------

enum TLoginType : std::int32_t { ltCDR = 0 };
struct TLoginData {
  QString login;
  QString password;
  bool useLogin = false;
};
TLoginData GetLoginData(TLoginType type);
// The use-login flag is not passed.
void ChangeLoginData(TLoginType type, const TLoginData& data);

// ---- CDR database settings ---------------------------------------------------------------------

struct TCDRConnectionSettings {
  bool useVelm = true;
  QString driver;
  QString server;
  std::uint16_t port = 3306;
  QString dbname;
  QString login;
  QString password;
  bool Equals(const TCDRConnectionSettings& o) const {
    return useVelm == o.useVelm && driver == o.driver && server == o.server && port == o.port &&
           dbname == o.dbname && login == o.login && password == o.password;
  }
};

inline const QString kCDRDefaultDriver = QStringLiteral("MySQL ODBC 3.51 Driver");
inline const QString kCDRDefaultDatabase = QStringLiteral("cdrdb");
inline const QString kCDRDefaultLogin = QStringLiteral("cdrreader");

// Per system (section "cdr-" + the system address). The password is kept encrypted in the
// settings file with a per-user key (see CDRSecret.h); a stored clear-text value is not read.
TCDRConnectionSettings GetCDRConnectionSettings();
void SetCDRConnectionSettings(const TCDRConnectionSettings& settings);
QString VelmADOCDRConnectionString(const std::optional<TCDRConnectionSettings>& settings = std::nullopt);

// ---- change classification ---------------------------------------------------------------------

enum TDBChangeKind : int {
  echkUser = 0,
  echkUserProfile = 1,
  echkSystemService = 2,
  echkDevice = 3,
  echkDeviceProfile = 4,
  echkCallRecProfiles = 5,
  echkCustomFields = 6,
  echkCustomCodeList = 7,
  echkCADTemplate = 8,
  echkDevicePwd = 9
};
using TDBChangeKindSet = std::uint16_t;
constexpr TDBChangeKindSet ChangeBit(TDBChangeKind k) { return TDBChangeKindSet(1u << k); }

// A classified change notification; `Notification` stays the receiver's.
struct TExternalChangeDescr {
  TDBChangeKindSet DBChanges = 0;
  std::uint32_t KDBChanges = 0;  // bit n: configuration-database change kind n
  const TAdminUINotification* Notification = nullptr;
  bool Has(TDBChangeKind k) const { return (DBChanges & ChangeBit(k)) != 0; }
};

TExternalChangeDescr GetExternalChangeTypeSet(const TAdminUINotification* notification);

// ---- paging and call-recording profiles --------------------------------------------------------

DB_ID AddPagingGroup(PagingGroupInfo& info);
void DeletePagingGroup(const DB_ID& id);
void GetPagingGroupList(PagingGroupList& list);
void SetPagingGroup(PagingGroup& group);
DB_ID AddPagingProfile(PagingProfileInfo& info);
void DeletePagingProfile(const DB_ID& id);
void UpdatePagingProfile(PagingProfile& profile);
void GetPagingProfileList(PagingProfileList& list);

DB_ID AddCallRecProfile(CallRecProfileInfo& info);
void DeleteCallRecProfile(const DB_ID& id);
void UpdateCallRecProfile(CallRecProfile& profile);
void GetCallRecProfileList(CallRecProfileList& list);
// ---- call-attached data, scripts, log, password, time, restart --------------------------------

DB_ID DM_AddCustomCodeList(TCustomCodeList& list);
void DM_DeleteCustomCodeList(const DB_ID& id);
void DM_UpdateCustomCodeList(TCustomCodeList& list);
void DM_GetCustomCodeList(const DB_ID& id, TCustomCodeList& list);
void DM_GetCustomCodeListArray(DB_IDList& ids);
DB_ID DM_AddCustomCADTemplate(TCustomCADTemplate& templ);
void DM_DeleteCustomCADTemplate(const DB_ID& id);
void DM_UpdateCustomCADTemplate(TCustomCADTemplate& templ);
void DM_GetCustomCADTemplate(const DB_ID& id, TCustomCADTemplate& templ);
void DM_GetCustomCADTemplateArray(DB_IDList& ids);

// Display devices: the first 10240 from the start of the list.
void GetDisplayDeviceList(DisplayDeviceList& list);
void GetDisplayDeviceUpdateList(DisplayDeviceUpdateList& list);
void DM_RegenProfileDevPsw(const DB_ID& profile);
// Registers the program's notification server (once, after the login).
void DM_RegisterAdminUI(const QByteArray& name);

// Auto-attendant scripts. The list, set and delete calls answer -1 on any failure instead of
// raising; otherwise 0 (set: the library's result).
DB_ID AddScript(ScriptInfo& info);
std::int32_t GetScriptList(ScriptList& list);
std::int32_t SetScript(Script& script);
std::int32_t DeleteScript(const DB_ID& id);

// Auto-attendant project descriptions and the holiday list (stored as a whole); failures raise.
void GetScriptDescriptionList(ScriptDescriptionList& list);
DB_ID AddScriptDescription(ScriptDescriptionInfo& info);
void SetScriptDescription(ScriptDescription& description);
void DeleteScriptDescription(const DB_ID& id);
void DM_GetHolidayList(HolidayList& list);
void DM_SetHolidayList(HolidayList& list);

// The log-event records the library buffered, at most 1024 per call; the caller frees each with
// IPC_AdminUI::LogEventRecordUI_Free_Clone.
inline constexpr int kLogEventBufferSize = 1024;
using LogEventBuffer = std::array<IPC_AdminUI::LogEventRecordUI*, kLogEventBufferSize>;
void GetBufferedSyslogMessages(LogEventBuffer& buffer, std::int32_t& count);

// Changes the logged-in administrator's password on the system; on success the connection keeps
// the new one for later silent logins. A refusal raises the system's reason as a logical error.
void ChangeNetAdminPassword(const QString& oldPassword, const QString& newPassword);

// The system's clock minus the workstation's, in days; 0 on any failure.
double GetTimeDifference();

// Disables every window, asks the system to restart at once and, in UI-test mode against a real
// system, closes the main window. `node` is not used.
void ImediateRestartIgnoreEverything(int node);
