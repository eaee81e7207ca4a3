#include "core/ServerRecords.h"
#include "core/DBMgrConnection.h"

#include "common/VelmIni.h"
#include "core/GlobalConversions.h"
#include "core/CDRSecret.h"
#include "core/Globals.h"
#include "core/VelmExceptions.h"
#include "qtvcl/CodePage1252.h"
#include "qtvcl/IniFile.h"
#include "core/VelmConnection.h"
#include "uilib/adminpwd/AdminPwdExports.h"
#include "uilib/system/SystemExports.h"
#include "core/AnsiText.h"

#include <QDateTime>

#include <algorithm>
#include <cstring>

namespace {

std::function<void()>& commitRefresh() {
  static std::function<void()> f;
  return f;
}

quint64& committedCount() {
  static quint64 n = 0;
  return n;
}

using ansi_text::ansi;
using ansi_text::fromAnsi;

const QString kDefaultCDRPassword = QStringLiteral("kvm_lotsin");

QString cdrSection() { return QStringLiteral("cdr-") + Globals().optVelmBoxIPAddress; }

}  // namespace

// ---- transactions ------------------------------------------------------------------------------

TransactionDescription StartTransaction() {
  TransactionDescription t;
  std::memset(static_cast<void*>(&t), 0, sizeof t);
  DMC_AdminStartTransaction(&t);
  if (t.ValType != trid_VALID) throw EVelmDllLogicalError(QStringLiteral("Unable to start transaction"));
  return t;
}

void CommitTransaction() {
  DMC_AdminCommitTransaction();
  ++committedCount();
  if (commitRefresh()) commitRefresh()();
}

void SilentCommitTransaction() {
  DMC_AdminSilentCommitTransaction();
  ++committedCount();
}

quint64 CommittedTransactionCount() { return committedCount(); }

void SetCommitRefresh(std::function<void()> refreshChanged) { commitRefresh() = std::move(refreshChanged); }

void AbandonTransaction() {
  try {
    StartTransaction();
    DMC_AdminSilentCommitTransaction();
  } catch (const EVelmDllException&) {
  }
}

// ---- typed wrappers ----------------------------------------------------------------------------

DB_ID AddUser(VelmUser& user) {
  RecDB_ID id{0, -1};
  DMC_AdminAddUser(&id, &user);
  return Id(id);
}
void DeleteUser(const DB_ID& id) {
  RecDB_ID i = Rec(id);
  DMC_AdminDeleteUser(&i);
}
void UpdateUser(VelmUser& user) { DMC_AdminUpdateUser(&user); }
void ResetUser(std::int32_t flags, const DB_ID& id) {
  IPC_DBMgr::ResetUserParam p{flags, Rec(id)};
  DMC_AdminResetUser(&p);
}
void GetUserList(VelmUserList& list) { DMC_AdminGetUserList(&list); }
void DM_RegenUserDevPsw(const DB_ID& user) {
  RecDB_ID i = Rec(user);
  DMC_RegenUserDevPsw(&i);
}

DB_ID AddCustomUserField(const QString& name) {
  RecDB_ID id{0, -1};
  const QByteArray n = name.toUtf8();  // the names are read and renamed as UTF-8 too
  DMC_AdminAddCustomUserField(&id, n.constData());
  return Id(id);
}
void DeleteCustomUserField(const DB_ID& id) {
  RecDB_ID i = Rec(id);
  DMC_AdminDeleteCustomUserField(&i);
}
void RenameCustomUserField(CustomUserField& field) { DMC_AdminRenameCustomUserField(&field); }
void GetCustomUserFieldList(CustomUserFieldList& list) { DMC_AdminGetCustomUserFieldList(&list); }

void GetSIPDeviceProfileList(SIPDevice_ProfileList& list) { DMC_AdminGetSIPDeviceProfileList(&list); }
DB_ID AddSIPDeviceProfile(SIPDevice_Profile& profile) {
  RecDB_ID id{0, -1};
  DMC_AdminAddSIPDeviceProfile(&id, &profile);
  return Id(id);
}
void UpdateSIPDeviceProfile(SIPDevice_Profile& profile) { DMC_AdminUpdateSIPDeviceProfile(&profile); }
void DeleteSIPDeviceProfile(const DB_ID& id) {
  RecDB_ID i = Rec(id);
  DMC_AdminDeleteSIPDeviceProfile(&i);
}

void GetManagedDeviceList(Managed_DeviceList& list) { DMC_AdminGetManagedDeviceList(&list); }
DB_ID AddManagedDevice(Managed_Device& device, SIPDevice_Profile* profile) {
  RecDB_ID id{0, -1};
  DMC_AdminAddManagedDevice(&id, &device, profile);
  return Id(id);
}
void UpdateManagedDevice(Managed_Device& device, SIPDevice_Profile* profile) {
  DMC_AdminUpdateManagedDevice(&device, profile);
}
void DeleteManagedDevice(const DB_ID& id) {
  RecDB_ID i = Rec(id);
  DMC_AdminDeleteManagedDevice(&i);
}
void ForceUpdateAllDevices() {
  IPC_DBMgr::ForceUpdateDeviceArg a;
  std::memset(static_cast<void*>(&a), 0, sizeof a);
  DMC_AdminForceUpdateDevices(&a);
}

DB_ID AddAdminProfile(IPC_DBMgr::AdminProfileInfo& info) {
  RecDB_ID id{0, -1};
  DMC_AdminAddAdminProfile(&id, &info);
  return Id(id);
}
void DeleteAdminProfile(const DB_ID& id) {
  RecDB_ID i = Rec(id);
  DMC_AdminDeleteAdminProfile(&i);
}
void GetAdminProfile(IPC_DBMgr::AdminProfile& profile, const DB_ID& id) {
  RecDB_ID i = Rec(id);
  DMC_AdminGetAdminProfile(&profile, &i);
}
void UpdateAdminProfile(IPC_DBMgr::AdminProfile& profile) { DMC_AdminUpdateAdminProfile(&profile); }
void GetAdminProfileList(IPC_DBMgr::AdminProfileList& list) { DMC_AdminGetAdminProfileList(&list); }

DB_ID AddUserProfile(UserProfileInfo& info) {
  RecDB_ID id{0, -1};
  DMC_AdminAddUserProfile(&id, &info);
  return Id(id);
}
void DeleteUserProfile(const DB_ID& id) {
  RecDB_ID i = Rec(id);
  DMC_AdminDeleteUserProfile(&i);
}
void UpdateUserProfile(UserProfile& profile) { DMC_AdminUpdateUserProfile(&profile); }
void GetUserProfileList(UserProfileList& list) { DMC_AdminGetUserProfileList(&list); }

void GetUserDeviceAssocList(IPC_DBMgr::UserDeviceAssocList& list) { DMC_AdminGetUserDeviceAssocList(&list); }
void PerformUserDeviceAssocAction(IPC_DBMgr::UserDeviceAssocAction& action) {
  DMC_AdminPerformUserDeviceAssocAction(&action);
}

void ForceUpdateDevices(const std::vector<DB_ID>& ids, std::uint32_t seconds) {
  std::vector<RecDB_ID> list;
  list.reserve(ids.size());
  for (const DB_ID& id : ids) list.push_back(Rec(id));
  IPC_DBMgr::ForceUpdateDeviceArg a;
  a.List.len = xrpc_uint32_t(list.size());
  a.List.val = list.data();
  a.time = seconds;
  DMC_AdminForceUpdateDevices(&a);
}

std::int32_t CountDevicesAtLocation(const DB_ID& location) {
  RecDB_ID i = Rec(location);
  return DMC_AdminCountDevicesAtLocation(&i);
}

void GetSystemServiceList(SystemServiceList& list) { DMC_AdminGetSystemServiceList(&list); }
void SetSystemServiceList(SystemServiceList& list) { DMC_AdminSetSystemServiceList(&list); }

std::int32_t GetHardwareLimit(const QString& name, std::int32_t defaultValue) {
  QByteArray n = ansi(name);
  IPC_DBMgr::GetConfigIntParam p{n.data(), defaultValue};
  return DMC_GetHarwareLimit(&p);
}

// ---- login data --------------------------------------------------------------------------------

TLoginData GetLoginData(TLoginType type) {
  IPC_DBMgr::TLoginData d;
  std::memset(static_cast<void*>(&d), 0, sizeof d);
  struct Release {
    IPC_DBMgr::TLoginData* d;
    ~Release() { IPC_DBMgr::TLoginData_Free(d); }
  } release{&d};
  DMC_GetLoginData(&d, type);
  TLoginData out;
  out.login = fromAnsi(d.login);
  out.password = fromAnsi(d.password);
  out.useLogin = d.useLogin;
  return out;
}

void ChangeLoginData(TLoginType type, const TLoginData& data) {
  QByteArray login = ansi(data.login), password = ansi(data.password);
  IPC_DBMgr::TLoginChange c;
  std::memset(static_cast<void*>(&c), 0, sizeof c);
  c.login.login = login.data();
  c.login.password = password.data();
  c.type = IPC_DBMgr::TLoginType(type);
  DMC_ChangeLoginData(&c);
  password.fill('\0');
}

// ---- CDR settings ------------------------------------------------------------------------------

TCDRConnectionSettings GetCDRConnectionSettings() {
  qtvcl::IniFile ini(FullIniFileName());
  const QString section = cdrSection();
  TCDRConnectionSettings s;
  s.useVelm = ini.ReadBool(section, QStringLiteral("UseVelm"), true);
  if (s.useVelm) {
    const TLoginData d = GetLoginData(ltCDR);
    s.login = d.login;
    s.password = d.password;
    s.driver = kCDRDefaultDriver;
    s.server = Globals().optVelmBoxIPAddress;
    s.port = GetMySQLPort();
    s.dbname = kCDRDefaultDatabase;
    return s;
  }
  s.driver = ini.ReadString(section, QStringLiteral("Driver"), kCDRDefaultDriver);
  if (s.driver.trimmed().isEmpty()) s.driver = kCDRDefaultDriver;
  s.server = ini.ReadString(section, QStringLiteral("Server"), Globals().optVelmBoxIPAddress);
  const int port = ini.ReadInteger(section, QStringLiteral("Port"), GetMySQLPort());
  s.port = (port > 0 && port <= 65535) ? std::uint16_t(port) : GetMySQLPort();
  s.dbname = ini.ReadString(section, QStringLiteral("DBName"), kCDRDefaultDatabase);
  s.login = ini.ReadString(section, QStringLiteral("login"), kCDRDefaultLogin);
  s.password = kDefaultCDRPassword;
  if (ini.ValueExists(section, QStringLiteral("password"))) {
    if (auto clear = OpenSecret(ini.ReadString(section, QStringLiteral("password"), QString()))) s.password = *clear;
  }
  return s;
}

void SetCDRConnectionSettings(const TCDRConnectionSettings& s) {
  const QString sealed = SealSecret(s.password);
  qtvcl::IniFile ini(FullIniFileName());
  const QString section = cdrSection();
  ini.WriteBool(section, QStringLiteral("UseVelm"), s.useVelm);
  ini.WriteString(section, QStringLiteral("Driver"), s.driver);
  ini.WriteString(section, QStringLiteral("Server"), s.server);
  ini.WriteInteger(section, QStringLiteral("Port"), s.port);
  ini.WriteString(section, QStringLiteral("DBName"), s.dbname);
  ini.WriteString(section, QStringLiteral("login"), s.login);
  ini.WriteString(section, QStringLiteral("password"), sealed);
}

QString VelmADOCDRConnectionString(const std::optional<TCDRConnectionSettings>& settings) {
  const TCDRConnectionSettings s = settings ? *settings : GetCDRConnectionSettings();
  return QStringLiteral("DRIVER={%1};DATABASE=%2;SERVER=%3;UID=%4;PASSWORD=%5;PORT=%6;OPTION=3;")
      .arg(s.driver, s.dbname, s.server, s.login, s.password)
      .arg(s.port);
}

// ---- change classification ---------------------------------------------------------------------

TExternalChangeDescr GetExternalChangeTypeSet(const TAdminUINotification* n) {
  TExternalChangeDescr d;
  d.Notification = n;
  if (!n) return d;
  auto any = [](auto&... lists) { return ((lists.List.len > 0) || ...); };
  if (any(n->del_Users, n->add_Users, n->upd_Users)) d.DBChanges |= ChangeBit(echkUser);
  if (any(n->del_UserProfiles, n->add_UserProfiles, n->upd_UserProfiles)) d.DBChanges |= ChangeBit(echkUserProfile);
  if (any(n->del_SystemServices, n->add_SystemServices, n->upd_SystemServices))
    d.DBChanges |= ChangeBit(echkSystemService);
  if (any(n->del_ResidentDevices, n->add_ResidentDevices, n->upd_ResidentDevices)) d.DBChanges |= ChangeBit(echkDevice);
  if (any(n->del_SIPDevice_Profiles, n->add_SIPDevice_Profiles, n->upd_SIPDevice_Profiles))
    d.DBChanges |= ChangeBit(echkDeviceProfile);
  if (any(n->del_CallRecProfiles, n->add_CallRecProfiles, n->upd_CallRecProfiles))
    d.DBChanges |= ChangeBit(echkCallRecProfiles);
  if (any(n->del_CustomFields, n->add_CustomFields, n->upd_CustomFields))
    d.DBChanges |= ChangeBit(echkCustomFields) | ChangeBit(echkUser);
  if (any(n->del_CustomCodeLists, n->add_CustomCodeLists, n->upd_CustomCodeLists))
    d.DBChanges |= ChangeBit(echkCustomCodeList);
  if (any(n->del_CADTemplates, n->add_CADTemplates, n->upd_CADTemplates)) d.DBChanges |= ChangeBit(echkCADTemplate);
  if (n->upd_UserDevPsw.List.len > 0) d.DBChanges |= ChangeBit(echkDevicePwd);
  for (xrpc_uint32_t i = 0; i < n->change_Events.List.len; ++i) {
    const auto v = std::uint32_t(n->change_Events.List.val[i]);
    if (v <= 31) d.KDBChanges |= 1u << v;
  }
  return d;
}

// ---- paging and call-recording profiles --------------------------------------------------------

DB_ID AddPagingGroup(PagingGroupInfo& info) {
  RecDB_ID id{0, -1};
  DMC_AdminAddPagingGroup(&id, &info);
  return Id(id);
}
void DeletePagingGroup(const DB_ID& id) {
  RecDB_ID i = Rec(id);
  DMC_AdminDeletePagingGroup(&i);
}
void GetPagingGroupList(PagingGroupList& list) { DMC_AdminGetPagingGroupList(&list); }
void SetPagingGroup(PagingGroup& group) { DMC_AdminSetPagingGroup(&group); }
DB_ID AddPagingProfile(PagingProfileInfo& info) {
  RecDB_ID id{0, -1};
  DMC_AdminAddPagingProfile(&id, &info);
  return Id(id);
}
void DeletePagingProfile(const DB_ID& id) {
  RecDB_ID i = Rec(id);
  DMC_AdminDeletePagingProfile(&i);
}
void UpdatePagingProfile(PagingProfile& profile) { DMC_AdminUpdatePagingProfile(&profile); }
void GetPagingProfileList(PagingProfileList& list) { DMC_AdminGetPagingProfileList(&list); }

DB_ID AddCallRecProfile(CallRecProfileInfo& info) {
  RecDB_ID id{0, -1};
  DMC_AdminAddCallRecProfile(&id, &info);
  return Id(id);
}
void DeleteCallRecProfile(const DB_ID& id) {
  RecDB_ID i = Rec(id);
  DMC_AdminDeleteCallRecProfile(&i);
}
void UpdateCallRecProfile(CallRecProfile& profile) { DMC_AdminUpdateCallRecProfile(&profile); }
void GetCallRecProfileList(CallRecProfileList& list) { DMC_AdminGetCallRecProfileList(&list); }

// ---- call-attached data, scripts, log, password, time ------------------------------------------

DB_ID DM_AddCustomCodeList(TCustomCodeList& list) {
  RecDB_ID id{0, -1};
  DMC_AdminAddCustomCodeList(&id, &list);
  return Id(id);
}
void DM_DeleteCustomCodeList(const DB_ID& id) {
  RecDB_ID i = Rec(id);
  DMC_AdminDeleteCustomCodeList(&i);
}
void DM_UpdateCustomCodeList(TCustomCodeList& list) { DMC_AdminUpdateCustomCodeList(&list); }
void DM_GetCustomCodeList(const DB_ID& id, TCustomCodeList& list) {
  RecDB_ID i = Rec(id);
  DMC_AdminGetCustomCodeList(&i, &list);
}
void DM_GetCustomCodeListArray(DB_IDList& ids) { DMC_AdminGetCustomCodeListArray(&ids); }

DB_ID DM_AddCustomCADTemplate(TCustomCADTemplate& templ) {
  RecDB_ID id{0, -1};
  DMC_AdminAddCustomCADTemplate(&id, &templ);
  return Id(id);
}
void DM_DeleteCustomCADTemplate(const DB_ID& id) {
  RecDB_ID i = Rec(id);
  DMC_AdminDeleteCustomCADTemplate(&i);
}
void DM_UpdateCustomCADTemplate(TCustomCADTemplate& templ) { DMC_AdminUpdateCustomCADTemplate(&templ); }
void DM_GetCustomCADTemplate(const DB_ID& id, TCustomCADTemplate& templ) {
  RecDB_ID i = Rec(id);
  DMC_AdminGetCustomCADTemplate(&i, &templ);
}
void DM_GetCustomCADTemplateArray(DB_IDList& ids) { DMC_AdminGetCustomCADTemplateArray(&ids); }

namespace {
GetListParameters DisplayDeviceRange() {
  GetListParameters p;
  std::memset(static_cast<void*>(&p), 0, sizeof p);
  p.StartFromID = RecDB_ID{0, -1};
  p.MaxNumOfItems = 10240;
  return p;
}
}  // namespace

void GetDisplayDeviceList(DisplayDeviceList& list) {
  GetListParameters p = DisplayDeviceRange();
  DMC_AdminGetDisplayDeviceList(&list, &p);
}
void GetDisplayDeviceUpdateList(DisplayDeviceUpdateList& list) {
  GetListParameters p = DisplayDeviceRange();
  DMC_AdminGetDisplayDeviceUpdateList(&list, &p);
}
void DM_RegenProfileDevPsw(const DB_ID& profile) {
  RecDB_ID i = Rec(profile);
  DMC_RegenProfileDevPsw(&i);
}
void DM_RegisterAdminUI(const QByteArray& name) { DMC_AdminRegisterAdminUI(name.constData()); }

DB_ID AddScript(ScriptInfo& info) {
  RecDB_ID id{0, -1};
  DMC_AdminAddScript(&id, &info);
  return Id(id);
}
std::int32_t GetScriptList(ScriptList& list) {
  try {
    DMC_AdminGetScriptList(&list);
    return 0;
  } catch (...) {
    return -1;
  }
}
std::int32_t SetScript(Script& script) {
  try {
    DMC_AdminSetScript(&script);
    return 0;
  } catch (...) {
    return -1;
  }
}
std::int32_t DeleteScript(const DB_ID& id) {
  try {
    RecDB_ID i = Rec(id);
    DMC_AdminDeleteScript(&i);
    return 0;
  } catch (...) {
    return -1;
  }
}

void GetScriptDescriptionList(ScriptDescriptionList& list) { DMC_GetScriptDescriptionList(&list); }
DB_ID AddScriptDescription(ScriptDescriptionInfo& info) {
  RecDB_ID id{0, -1};
  DMC_AddScriptDescription(&id, &info);
  return Id(id);
}
void SetScriptDescription(ScriptDescription& description) { DMC_SetScriptDescription(&description); }
void DeleteScriptDescription(const DB_ID& id) {
  RecDB_ID i = Rec(id);
  DMC_DeleteScriptDescription(&i);
}
void DM_GetHolidayList(HolidayList& list) { DMC_AdminGetHolidayList(&list); }
void DM_SetHolidayList(HolidayList& list) { DMC_AdminSetHolidayList(&list); }

void GetBufferedSyslogMessages(LogEventBuffer& buffer, std::int32_t& count) {
  count = 0;
  SL_AdminGetBufferedSyslogMessages(buffer.data(), &count);
  count = std::clamp<std::int32_t>(count, 0, kLogEventBufferSize);
}

void ChangeNetAdminPassword(const QString& oldPassword, const QString& newPassword) {
  QByteArray o = ansi(oldPassword), n = ansi(newPassword);
  struct Wipe {
    QByteArray& a;
    QByteArray& b;
    ~Wipe() {
      a.fill('\0');
      b.fill('\0');
    }
  } wipe{o, n};
  DMC_AdminChangeNetAdminPassword(o.data(), n.data());
  if (TConnection* c = VelmConnection()) c->SetPassword(newPassword);
}

double GetTimeDifference() {
  try {
    std::uint32_t stamp = 0;
    DMC_AdminGetTimeStamp(&stamp);
    return double(QDateTime::currentDateTime().msecsTo(UnixToLocalTime(stamp))) / 86400000.0;
  } catch (...) {
    return 0;
  }
}
