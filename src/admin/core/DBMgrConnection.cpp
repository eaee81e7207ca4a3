#include "core/ServerRecords.h"
#include "core/DBMgrConnection.h"

#include "common/VelmIni.h"
#include "core/CDRSecret.h"
#include "core/Globals.h"
#include "core/VelmExceptions.h"
#include "qtvcl/CodePage1252.h"
#include "qtvcl/IniFile.h"

#include <cstring>

namespace {

std::function<void()>& commitRefresh() {
  static std::function<void()> f;
  return f;
}

QByteArray ansi(const QString& s) { return qtvcl::CodePage1252::FromUnicode(s); }
QString fromAnsi(const char* s) { return s ? qtvcl::CodePage1252::ToUnicode(s, qsizetype(std::strlen(s))) : QString(); }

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
  if (commitRefresh()) commitRefresh()();
}

void SilentCommitTransaction() { DMC_AdminSilentCommitTransaction(); }

void SetCommitRefresh(std::function<void()> refreshChanged) { commitRefresh() = std::move(refreshChanged); }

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
  const QByteArray n = ansi(name);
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

std::int32_t CountDevicesAtLocation(const DB_ID& location) {
  RecDB_ID i = Rec(location);
  return DMC_AdminCountDevicesAtLocation(&i);
}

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
