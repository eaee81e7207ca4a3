// The user's property access by name, custom value look-ups, group-member names, assigned devices
// and rights lists; the user list's counts, look-ups, notifications and index helpers.
#include "core/VelmUsers.h"

#include "core/CallRecProfiles.h"
#include "core/CentralLists.h"
#include "core/InternMessages.h"
#include "core/PagingGroups.h"
#include "core/ResidentDevices.h"
#include "core/SystemServices.h"
#include "core/UserDevAssocs.h"
#include "core/VelmExceptions.h"
#include "core/VelmProfiles.h"
#include "qtvcl/TextRules.h"

#include <exception>
#include <limits>

using qtvcl::TextRules;

const QStringList constMandatoryProperties = {
    QStringLiteral("First Name"), QStringLiteral("Last Name"), QStringLiteral("Extension"),
    QStringLiteral("Voice DID"), QStringLiteral("Fax DID"), QStringLiteral("Caller ID"),
    QStringLiteral("ID for MS Exchange"), QStringLiteral("Home Phone"), QStringLiteral("Cell Phone"),
    QStringLiteral("Fax Number"), QStringLiteral("E-mail"), QStringLiteral("Alternate E-mail"),
    QStringLiteral("User Name"), QStringLiteral("Pseudonym"), QStringLiteral("User Profile"), QStringLiteral("ID"),
    QStringLiteral("Admin Profile"), QStringLiteral("Paging Profile"), QStringLiteral("Recording Profile"),
    QStringLiteral("Home Velm"), QStringLiteral("Current Velm"), QStringLiteral("Default Role"),
    QStringLiteral("Assigned Device(s)")};

// The same list with the password, the PIN and the LDAP flag in place of the pseudonym, the
// default role and the assigned devices.
const QStringList constMandatoryPropertiesImport = [] {
  QStringList l = constMandatoryProperties;
  l[13] = QStringLiteral("Password");
  l[21] = QStringLiteral("PIN");
  l[22] = QStringLiteral("LDAP Authentication");
  return l;
}();

namespace {

QString boolText(bool b) { return TextRules::BoolToStr(b); }

bool toBool(const QString& s) {
  bool v = false;
  if (!TextRules::TryStrToBool(s, v))
    throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(s));
  return v;
}

quint32 toFlags(const QString& s) {
  qint64 v = 0;
  if (!TextRules::TryStrToInt64(s, v) || v < std::numeric_limits<qint32>::min() ||
      v > qint64(std::numeric_limits<quint32>::max()))
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
  return quint32(v);
}

QString memberName(qint32 system) {
  auto& lookup = TGeneralProfileList::MemberNameLookup();
  if (!lookup) return QString();
  bool found = false;
  QString name = lookup(system, found);
  return found ? name : QString();
}

QString profileName(const TGeneralProfileList* list, const DB_ID& id) {
  return list ? list->GetProfileName(id) : QString();
}

// Whether name is one of the ';'-separated items of the custom value, ignoring case.
bool inList(const TVelmUser& u, const QString& property, const QString& name) {
  try {
    const QStringList items = u.CustomFieldByName(property).split(QLatin1Char(';'));
    for (const QString& item : items)
      if (item.compare(name, Qt::CaseInsensitive) == 0) return true;
  } catch (const std::exception&) {
  }
  return false;
}

bool isSet(const TVelmUser& u, const QString& property) {
  try {
    return !u.CustomFieldByName(property).isEmpty();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

// ---- the user ----------------------------------------------------------------------------------

void TVelmUser::EnsureCustomPropsLinked() const { (void)linkedProps(); }

void TVelmUser::EnsureCustomPropIndex(int i) const {
  EnsureCustomPropsLinked();
  if (i < 0 || i >= CustomFieldCount())
    throw EVelmUserError(QStringLiteral("Custom property index %1 is out of bounds.").arg(i));
}

void TVelmUser::EnsureCustomPropName(const QString& name) const {
  if (linkedProps().IndexByName(name) < 0)
    throw EVelmUserError(QStringLiteral("Custom property %1 does not exist").arg(name));
}

QString TVelmUser::GetCustomFieldById(const DB_ID& id) const {
  if (!ParentList || !ParentList->LinkedCustomProps()) return QString();
  return CustomField(ParentList->LinkedCustomProps()->IndexById(id));
}

bool TVelmUser::IsMandatoryProperty(const QString& name) { return constMandatoryProperties.contains(name); }

bool TVelmUser::IsMandatoryPropertyImport(const QString& name) {
  return constMandatoryPropertiesImport.contains(name);
}

bool TVelmUser::IsProfileProperty(const QString& name) {
  for (const char* p : {"User Profile", "Admin Profile", "Paging Profile", "Recording Profile"})
    if (name.compare(QLatin1String(p), Qt::CaseInsensitive) == 0) return true;
  return false;
}

bool TVelmUser::IsCustomProperty(const QString& name) const {
  return ParentList && ParentList->LinkedCustomProps() && ParentList->LinkedCustomProps()->IndexByName(name) >= 0;
}

QString TVelmUser::HomeSystemName() const { return memberName(HomeSystem); }
QString TVelmUser::CurrentSystemName() const { return memberName(CurrentSystem); }

QString TVelmUser::GetMandatoryFieldByName(const QString& n) const {
  const TCentralLists& g = CentralLists();
  if (n == QLatin1String("ID")) return UniqueID;
  if (n == QLatin1String("First Name")) return FirstName;
  if (n == QLatin1String("Last Name")) return LastName;
  if (n == QLatin1String("Pseudonym")) return Pseudonym;
  if (n == QLatin1String("Extension")) return FExtension;
  if (n == QLatin1String("User Name")) return Login;
  if (n == QLatin1String("Voice DID")) return DID;
  if (n == QLatin1String("Fax DID")) return FaxDID;
  if (n == QLatin1String("Caller ID")) return CallerID;
  if (n == QLatin1String("ID for MS Exchange")) return MSExchangeID;
  if (n == QLatin1String("Password")) return Password;
  if (n == QLatin1String("Home Phone")) return HomePhone;
  if (n == QLatin1String("Cell Phone")) return CellPhone;
  if (n == QLatin1String("Fax Number")) return FaxNumber;
  if (n == QLatin1String("E-mail")) return EMail;
  if (n == QLatin1String("Alternate E-mail")) return EMail2;
  if (n == QLatin1String("Use CID for internal calls")) return boolText(UseMyCID4Int2Ext);
  if (n == QLatin1String("Use CID for external calls")) return boolText(UseMyCID4Ext2Ext);
  if (n == QLatin1String("Blocking")) return QString::number(Blocking);
  if (n == QLatin1String("PIN")) return PIN;
  if (n == QLatin1String("DevicePsw")) return DevicePwd;
  if (n == QLatin1String("LDAP User Id")) return LDAPUserId;
  if (n == QLatin1String("LDAP Authentication")) return boolText(LDAPAuth);
  if (n == QLatin1String("LDAP Contract Id")) return QString::number(LDAPContractId);
  if (n == QLatin1String("Home Velm")) return HomeSystemName();
  if (n == QLatin1String("Current Velm")) return CurrentSystemName();
  if (n == QLatin1String("Admin Profile")) return profileName(g.VelmAdminProfiles, AdminProfileID);
  if (n == QLatin1String("Paging Profile")) return profileName(g.VelmPagingProfiles, PagingProfileID);
  if (n == QLatin1String("Recording Profile")) return profileName(g.VelmCallRecProfiles, CallRecProfileID);
  if (n == QLatin1String("User Profile")) return profileName(g.VelmUserProfiles, ProfileID);
  if (n == QLatin1String("Assigned Device(s)")) return GetAssignedDevices();
  if (n == QLatin1String("Default Role")) {
    const TVelmSystemService* s = g.SystemServices ? g.SystemServices->GetServiceById(DefaultRoleID) : nullptr;
    return s ? s->PlanName : QStringLiteral("User");
  }
  return QString();
}

void TVelmUser::SetMandatoryFieldByName(const QString& n, const QString& v) {
  const QString s31 = v.left(31);
  if (n == QLatin1String("ID")) UniqueID = s31;
  else if (n == QLatin1String("First Name")) FirstName = s31;
  else if (n == QLatin1String("Last Name")) LastName = s31;
  else if (n == QLatin1String("Pseudonym")) Pseudonym = s31;
  else if (n == QLatin1String("Extension")) SetExtension(v.left(8));
  else if (n == QLatin1String("User Name")) Login = v;
  else if (n == QLatin1String("Voice DID")) DID = s31;
  else if (n == QLatin1String("Fax DID")) FaxDID = s31;
  else if (n == QLatin1String("Caller ID")) CallerID = s31;
  else if (n == QLatin1String("ID for MS Exchange")) MSExchangeID = v;
  else if (n == QLatin1String("Password")) Password = v;
  else if (n == QLatin1String("Home Phone")) HomePhone = s31;
  else if (n == QLatin1String("Cell Phone")) CellPhone = s31;
  else if (n == QLatin1String("Fax Number")) FaxNumber = s31;
  else if (n == QLatin1String("E-mail")) EMail = v.left(255);
  else if (n == QLatin1String("Alternate E-mail")) EMail2 = v.left(255);
  else if (n == QLatin1String("Use CID for internal calls")) UseMyCID4Int2Ext = toBool(v);
  else if (n == QLatin1String("Use CID for external calls")) UseMyCID4Ext2Ext = toBool(v);
  else if (n == QLatin1String("Blocking")) Blocking = toFlags(v);
  else if (n == QLatin1String("PIN")) PIN = v;
  else if (n == QLatin1String("DevicePsw")) DevicePwd = v;
  else if (n == QLatin1String("LDAP User Id")) LDAPUserId = v;
  else if (n == QLatin1String("LDAP Authentication")) LDAPAuth = TextRules::StrToBoolDef(v, false);
  else if (n == QLatin1String("LDAP Contract Id")) LDAPContractId = TextRules::StrToIntDef(v, 0);
}

void TVelmUser::AssignPropertyByName(const QString& name, const QString& value) {
  if (IsMandatoryPropertyImport(name)) SetMandatoryFieldByName(name, value);
  else if (IsCustomProperty(name)) SetCustomFieldByName(name, value);
}

bool TVelmUser::MatchFilter(const QString& keyword) const {
  for (const QString& name : constMandatoryProperties)
    if (GetMandatoryFieldByName(name).contains(keyword, Qt::CaseInsensitive)) return true;
  for (const QString& value : FCustomFields)
    if (value.contains(keyword, Qt::CaseInsensitive)) return true;
  return false;
}

QString TVelmUser::GetAssignedDevices() const {
  const TVelmUserDevAssList* links = ParentList ? ParentList->Links() : CentralLists().UserDevAssocs;
  if (!links) return QString();
  const std::vector<DB_ID> devices = links->GetDevIdsByUserID(UserId);
  if (devices.empty()) return QString();
  if (devices.size() > 1) return QStringLiteral("Multiple: %1").arg(devices.size());
  const TResidentDeviceList* list = ParentList ? ParentList->Devices() : CentralLists().ResidentDevices;
  const TResidentDevice* d = list ? list->DevicesById(devices.front()) : nullptr;
  return d ? d->DeviceType() : QStringLiteral("<unkown>");
}

bool TVelmUser::IsInAAList(const QString& name) const { return inList(*this, QStringLiteral("AA"), name); }
bool TVelmUser::IsInGroupsList(const QString& name) const { return inList(*this, QStringLiteral("CallGroup"), name); }
bool TVelmUser::IsEnabledAA() const { return isSet(*this, QStringLiteral("AA")); }
bool TVelmUser::IsEnabledGroups() const { return isSet(*this, QStringLiteral("CallGroup")); }

void TVelmUser::MoveIndexes(const QString& newExtension, const QString& newID, const QString& newMSExchangeID,
                            const QString& newFaxDID, const QString& newDID, const QString& newLogin) {
  DeleteFromIndexLists();
  SetExtension(newExtension);
  UniqueID = newID;
  MSExchangeID = newMSExchangeID;
  FaxDID = newFaxDID;
  DID = newDID;
  Login = newLogin;
  InsertIndexes();
}

void TVelmUser::AddDIDIndex(TDIDIndex& index) {
  index.AddObject(DID, this);
  index.AddObject(FaxDID, this);
}

void TVelmUser::AddExtIndex(TIndexBase& index) { index.AddObject(FExtension, this); }

// ---- the user list -----------------------------------------------------------------------------

int TVelmUserList::UserCountByHomeSystem(qint32 homeSystem) const {
  int n = 0;
  for (int i = 0; i < Count(); ++i) {
    const TVelmUser* u = VelmUsers(i);
    if (u->InternalObjectState() != iosDeleted && u->HomeSystem == homeSystem) ++n;
  }
  return n;
}

int TVelmUserList::VelmUsersCustomFieldCount() const {
  return FLinkedCustomProps ? FLinkedCustomProps->Count() : 0;
}

namespace {
bool hasExtension(const TVelmUserList& l, const QString& ext, bool alien) {
  const QString e = ext.left(8);
  for (int i = 0; i < l.Count(); ++i) {
    const TVelmUser* u = l.VelmUsers(i);
    if (u->IsAlien() == alien && u->StrippedExtension().compare(e, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}
}  // namespace

bool TVelmUserList::HasNativeUserWithExtension(const QString& ext) const { return hasExtension(*this, ext, false); }
bool TVelmUserList::HasAlienUserWithExtension(const QString& ext) const { return hasExtension(*this, ext, true); }

bool TVelmUserList::HasAnyUserWithDID(TDIDType kind, const QString& did, int& tailness) const {
  if (did.isEmpty()) return false;
  for (int i = 0; i < Count(); ++i) {
    const TVelmUser* u = VelmUsers(i);
    const QString& mine = kind == didtFax ? u->FaxDID : u->DID;
    if (mine.isEmpty()) continue;
    int tail = 0;
    if (CompareDIDsEx(mine, did, tail) == 0) {
      tailness = tail;
      return true;
    }
  }
  return false;
}

void TVelmUserList::DeleteVelmUserByUserId(const DB_ID& id) {
  const int i = GetVelmUserIndexByUserId(id);
  if (i >= 0) Delete(i);
}

void TVelmUserList::NotifyChanges(TVelmUserChangeKind kind, const DB_ID& id) {
  NotifyAllFormsWithID(VELM_USER_CHANGE, int(kind), &id);
}

TVelmUser* TVelmUserList::InsertVelmUserWithNotification(TVelmUser* user) {
  InsertVelmUser(user);
  NotifyChanges(uckNew, user->UserId);
  return user;
}

void TVelmUserList::UpdateVelmUserWithNotification(int index) {
  TVelmUser* u = VelmUsers(index);
  u->Velm_ChangeUser();
  NotifyChanges(uckModify, u->UserId);
}

void TVelmUserList::DeleteVelmUserByUserIdWithNotification(const DB_ID& id) {
  const DB_ID gone = id;  // the caller's id may live in the user destroyed here
  DeleteVelmUserByUserId(gone);
  NotifyChanges(uckDelete, gone);
}

void TVelmUserList::CollectIndexesTo(TIndexBase* ext, TDIDIndex* did) const {
  for (int i = 0; i < Count(); ++i) {
    TVelmUser* u = VelmUsers(i);
    if (u->InternalObjectState() == iosDeleted) continue;
    if (did) u->AddDIDIndex(*did);
    if (ext) u->AddExtIndex(*ext);
  }
}

void TVelmUserList::SwapVelmUsersCustomFields(int i, int j) {
  if (Count() == 0 || i == j) return;
  for (int k = 0; k < Count(); ++k) VelmUsers(k)->SwapCustomProperties(i, j);
}

void TVelmUserList::DeleteVelmUserCustomProperty(int i) {
  for (int k = 0; k < Count(); ++k) VelmUsers(k)->DeleteCustomProperty(i);
}

void TVelmUserList::CheckDefaultRoleReferentialItegrity(const AgentAssignmentList& assignments) {
  for (int k = 0; k < Count(); ++k) {
    TVelmUser* u = VelmUsers(k);
    if (DB_IDCmp(u->DefaultRoleID, NullDB_ID) == 0) continue;
    bool assigned = false;
    for (xrpc_uint32_t a = 0; a < assignments.List.len && !assigned; ++a) {
      const AgentAssignment& x = assignments.List.val[a];
      assigned = DB_IDCmp(Id(x.UserID), u->UserId) == 0 && DB_IDCmp(Id(x.SystemServiceID), u->DefaultRoleID) == 0;
    }
    if (!assigned) u->DefaultRoleID = NullDB_ID;
  }
}
