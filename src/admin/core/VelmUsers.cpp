/*
 * Keeps the administrator's copy of the system's users: it converts each user between the
 * program's fields and the record exchanged with the server, checks users for conflicts and
 * commits edits. A list owns its users and files them, together with service, location and
 * conference numbers, in indexes by extension, login, ID and DID. The conflict checks read those
 * indexes, so they must be rebuilt after users are loaded or their keys change. Edits are made on
 * a clone of the list whose users carry state marks; merging sends the marked users to the server
 * and copies the clone back. External notifications update the list directly.
 */
#include "core/VelmUsers.h"

#include "common/IPDomainUtils.h"
#include "core/CallRuleList.h"
#include "core/CentralLists.h"
#include "core/ConfServers.h"
#include "core/DBMgrConnection.h"
#include "core/Globals.h"
#include "core/PagingGroups.h"
#include "core/ServiceConfigLookups.h"
#include "core/SystemServices.h"
#include "core/UserIndexSources.h"
#include "core/InternMessages.h"
#include "core/ResidentDevices.h"
#include "core/UserDevAssocs.h"
#include "core/VelmExceptions.h"
#include "core/VelmProfiles.h"
#include "qtvcl/CodePage1252.h"
#include "uilib/VelmUILibA.h"
#include "core/AnsiText.h"
#include "core/GlobalConversions.h"

#include <algorithm>
#include <cstring>

namespace {

using ansi_text::ansi;
using ansi_text::fromAnsi;
// A null pointer gives an empty string, so record texts that were left unset need no test by the
// callers.
QString fromUtf8(const char* s) { return s ? QString::fromUtf8(s) : QString(); }
// A UTF-8 text as the program keeps short names: in the 8-bit code page, cut to `n`.
QString shortUtf8(const char* s, int n) {
  // The cut is made after the conversion, so n counts characters and not UTF-8 bytes.
  return qtvcl::CodePage1252::ToUnicode(ansi(fromUtf8(s))).left(n);
}

// Stores the bytes and returns a pointer into them for use in a server record. The pointer stays
// valid as long as the entry in `keep` does, even if the vector grows, because moving a QByteArray
// leaves its heap buffer in place. An empty text gives a pointer to a terminator, not null.
char* keepText(std::vector<QByteArray>& keep, QByteArray bytes) {
  keep.push_back(std::move(bytes));
  return keep.back().data();
}

// Ids have two parts and both must match; equal dbID values from different boxes are different
// objects.
bool sameId(const DB_ID& a, const DB_ID& b) { return a.boxID == b.boxID && a.dbID == b.dbID; }

// Index of the first character outside the set, or -1.
int firstOutside(const QString& text, const char* extra, bool digits, bool letters) {
  // Digits and letters here mean ASCII ones. With digits allowed and no extras, "12a" gives 2,
  // while an empty text has nothing to reject and gives -1, so emptiness needs its own check in
  // the caller.
  for (int i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (digits && c >= '0' && c <= '9') continue;
    if (letters && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) continue;
    // strchr also finds the terminator of `extra`, so a zero character must be ruled out first or
    // it would count as allowed. The limit of 128 keeps the cast to char from turning a wide
    // character into an allowed one.
    if (c < 128 && c != 0 && std::strchr(extra, char(c))) continue;
    return i;
  }
  return -1;
}

// `at` must be a valid index into the text, as returned by firstOutside when it is not -1. The
// result is true in all cases, so that a check can report the conflict and return in one
// statement.
bool setInvalid(TConflictDetails& d, int sub, const QString& text, int at) {
  d.SetConfType(octError);
  d.SetSubType(sub);
  d.SetDetails(QStringLiteral("Invalid character \"") + text[at] + QLatin1Char('"'));
  return true;
}

// Returns true for the same one-statement use as setInvalid. Empty details leave whatever the
// conflict object already holds.
bool set(TConflictDetails& d, int sub, int type, const QString& details = QString()) {
  d.SetConfType(TObjectConflictType(type));
  d.SetSubType(sub);
  if (!details.isEmpty()) d.SetDetails(details);
  return true;
}

// CompareDIDs of this number with another: 0 when one ends the other; `tail` > 0 when this
// number is the shorter one (a tail of the other), < 0 when the other is.
bool didsCompare(const QString& mine, const QString& other, int& tail) {
  // An unset number clashes with nothing, and `tail` is then left as the caller had it.
  if (mine.isEmpty() || other.isEmpty()) return false;
  // The other number is passed first; this order gives `tail` the sign described above, and
  // swapping the arguments would exchange the two tail messages.
  return CompareDIDsEx(other, mine, tail) == 0;
}

// Picks one of three subtypes by the sign of `tail`. For this number 2345 against 5552345, `tail`
// is positive and isTail is used; with the numbers exchanged it is matchTail. DID clashes are
// errors whatever severity the other duplicate checks use.
void setDIDKinds(TConflictDetails& d, int tail, int isTail, int equal, int matchTail) {
  d.SetConfType(octError);
  d.SetSubType(tail > 0 ? isTail : tail == 0 ? equal : matchTail);
}

// The position of a text is its conflict subtype. The DID checks below use these positions as
// plain numbers, for example 4, 5 and 6 for a voice DID that equals, ends or is ended by another
// user's voice DID, so an entry can't be moved or inserted without renumbering them.
const char* const kConflictTexts[88] = {
    "Duplicate Extension", "Duplicate ID", "Duplicate User Name", "Duplicate ID for MS Exchange",
    "Duplicate Voice DID", "Voice DID matches the last digits of other user's Voice DID",
    "Other user's Voice DID matches the last digits of this Voice DID", "Duplicate Fax DID",
    "Fax DID matches the last digits of other user's Fax DID",
    "Other user's Fax DID matches the last digits of this Fax DID", "Fax DID is equal to other user's Voice DID",
    "Fax DID matches the last digits of other user's Voice DID",
    "Other user's Voice DID matches the last digits of this Fax DID", "Voice DID is equal to other user's Fax DID",
    "Voice DID matches the last digits of other user's Fax DID",
    "Other user's Fax DID matches the last digits of this Voice DID",
    "Voice DID Duplicates System Service Voice DID ", "Voice DID matches the last digits of System Service Voice DID",
    "System Service Voice DID matches the last digits of this Voice DID",
    "Fax DID Duplicates System Service Fax DID", "Fax DID matches the last digits of System Service Fax DID",
    "System Service Fax DID matches the last digits of this Fax DID", "Fax DID is equal to System Service Voice DID",
    "Fax DID matches the last digits of System Service Voice DID",
    "System Service Voice DID matches the last digits of this Fax DID", "Voice DID is equal to System Service Fax DID",
    "Voice DID matches the last digits of System Service Fax DID",
    "System Service Fax DID matches the last digits of this Voice DID",
    "Voice DID is equal to System Service Inbound DID",
    "System Service Inbound DID matches the last digits of this Voice DID",
    "Voice DID matches the last digits of System Service Inbound DID", "Fax DID is equal to System Service Inbound DID",
    "System Service Inbound DID matches the last digits of this Fax DID",
    "Fax DID matches the last digits of System Service Inbound DID", "Voice DID Duplicates Location ANI",
    "Voice DID matches the last digits of Location ANI", "Location ANI matches the last digits of this Voice DID",
    "Fax DID Duplicates Location ANI", "Fax DID matches the last digits of Location ANI",
    "Location ANI matches the last digits of this Fax DID", "Voice DID Duplicates one of the Voice Mixer DID",
    "Voice DID matches the last digits of one of the Voice Mixer DID",
    "One of the Voice Mixer DID matches the last digits of this Voice DID",
    "Fax DID Duplicates one of the Voice Mixer DID", "Fax DID matches the last digits of one of the Voice Mixer DID",
    "One of the Voice Mixer DID matches the last digits of this Fax DID", "Voice DID Duplicates Conference Server DID",
    "Voice DID matches the last digits of Conference Server DID",
    "Conference Server DID matches the last digits of this Voice DID", "Fax DID Duplicates Conference Server DID",
    "Fax DID matches the last digits of Conference Server DID",
    "Conference Server DID matches the last digits of this Fax DID", "Voice DID matches the last digits of Fax DID",
    "Voice DID is equal to Fax DID", "Fax DID matches the last digits of Voice DID", "Empty ID", "Empty First Name",
    "Empty Last Name", "Empty User Name", "Incorrect Password", "Incorrect PIN", "Empty Extension",
    "Empty ID for MS Exchange",
    "User Profile contains call handling rule that requires \"Home Phone\" field to be defined to work properly",
    "User Profile contains call handling rule that requires \"Cell Phone\" field to be defined to work properly",
    "Extension Does Not Match Any Internal Plans", "Caller ID Contains Invalid Characters",
    "Voice DID Contains Invalid Characters", "Fax DID Contains Invalid Characters",
    "User Name Contains Invalid Characters", "ID for MS Exchange Contains Invalid Characters",
    "Extension is duplicate with System Service", "User Name Administrator is reserved", "Incorrect E-mail address",
    "Incorrect alternate E-mail address", "Intercom feature is not available for extensions less than 3 digits long",
    "Extension is duplicate with Emergency Plan number", "Extension is duplicate with Voice Mixer",
    "Extension is duplicate with Conference Server", "Extension Contains Invalid Characters",
    "ID conflicts with paging group name", "User ID Contains Invalid Characters", "User ID is recerved",
    "The user name is the same as the Device ID of a managed device",
    "The extension is the same as the Device ID of a managed device", "User Name is duplicate with System Service",
    "Empty Password", "Empty PIN"};

}  // namespace

// Keeps the ASCII digits and drops everything else, so "(12) 3-4" becomes "1234" and a text
// without digits becomes empty.
QString StripPhone(const QString& number) {
  QString out;
  for (QChar c : number)
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) out += c;
  return out;
}

// A subtype outside the table gives an empty string, which GetConflictSubTypeName takes as the
// sign to ask the base class.
QString VelmUserConflictText(int subType) {
  return subType >= 0 && subType <= velmuctLast ? QString::fromLatin1(kConflictTexts[subType]) : QString();
}

// ---- the user ----------------------------------------------------------------------------------

TVelmUser::TVelmUser(TVelmUserList* parent) : ParentList(parent) {
  BCheckConflictWith = false;
  // Values are held by position: value i belongs to definition i of the linked property list. A
  // user without a parent list, or whose list has no definitions linked, starts with no values.
  if (parent && parent->LinkedCustomProps()) FCustomFields.resize(size_t(parent->LinkedCustomProps()->Count()));
}

TVelmUser::~TVelmUser() = default;

// The caller owns the copy. It has no parent list, so its custom values can be read by index, but
// access by name, or filling a record when there are such values, throws until a parent is set.
TVelmUser* TVelmUser::CreateClone(const TVelmUser& source) {
  auto* u = new TVelmUser(nullptr);
  source.Clone(*u);
  return u;
}

// Copies the data, including the user's id, but not the parent list, the object state or the call
// rules; the target keeps its own. A new data field must be added here too, or it is lost when the
// list is cloned and merged back.
TVelmUser& TVelmUser::Clone(TVelmUser& t) const {
  t.Password = Password; t.Login = Login; t.LastName = LastName; t.Pseudonym = Pseudonym;
  t.FirstName = FirstName; t.UniqueID = UniqueID; t.DID = DID; t.FaxDID = FaxDID; t.JID = JID;
  t.JPassword1 = JPassword1; t.JPassword2 = JPassword2; t.HomePhone = HomePhone; t.CellPhone = CellPhone;
  t.MSExchangeID = MSExchangeID; t.FaxNumber = FaxNumber; t.EMail = EMail; t.EMail2 = EMail2;
  t.CallerID = CallerID; t.PIN = PIN; t.DevicePwd = DevicePwd; t.LDAPUserId = LDAPUserId;
  t.ProfileID = ProfileID; t.AdminProfileID = AdminProfileID; t.PagingProfileID = PagingProfileID;
  t.CallRecProfileID = CallRecProfileID; t.UserId = UserId; t.DefaultRoleID = DefaultRoleID;
  t.HomeSystem = HomeSystem; t.CurrentSystem = CurrentSystem; t.UseMyCID4Int2Ext = UseMyCID4Int2Ext;
  t.UseMyCID4Ext2Ext = UseMyCID4Ext2Ext; t.LDAPAuth = LDAPAuth; t.LDAPContractId = LDAPContractId;
  t.Blocking = Blocking;
  // Goes through the setter so that the target's digits-only form is derived along with the
  // extension.
  t.SetExtension(FExtension);
  t.FCustomFields = FCustomFields;
  return t;
}

void TVelmUser::SetExtension(const QString& value) {
  if (value == FExtension && !value.isEmpty()) return;
  // The limit of 8 counts punctuation, because the cut comes before the stripping: "(123) 4567" is
  // kept as "(123) 45" and its stripped form is "12345". The indexes are keyed by the stripped
  // form, which is why both are set together.
  FExtension = value.left(8);
  FStrippedExtension = StripPhone(FExtension).left(8);
}

// The two failures have separate messages: a user outside a list, and a list that was never given
// its property definitions.
const TVelmCustomProperties& TVelmUser::linkedProps() const {
  if (!ParentList) throw EVelmUserError(QStringLiteral("TVelmUser: no parent list assigned"));
  if (!ParentList->LinkedCustomProps())
    throw EVelmUserError(QStringLiteral("TVelmUserList: no custom fields list assigned"));
  return *ParentList->LinkedCustomProps();
}

// Valid indexes run from 0 to CustomFieldCount() - 1. The bound is the number of values this user
// holds, which may differ from the number of definitions.
QString TVelmUser::CustomField(int i) const {
  if (i < 0 || i >= CustomFieldCount())
    throw EVelmUserError(QStringLiteral("Custom property index %1 is out of bounds.").arg(i));
  return FCustomFields[size_t(i)];
}

void TVelmUser::SetCustomField(int i, const QString& value) {
  if (i < 0 || i >= CustomFieldCount())
    throw EVelmUserError(QStringLiteral("Custom property index %1 is out of bounds.").arg(i));
  FCustomFields[size_t(i)] = value;
}

QString TVelmUser::CustomFieldByName(const QString& name) const {
  // The name is looked up in the definitions and the index found there is used for the values,
  // which works because both are kept in the same order. The index is checked once more against
  // this user's own values.
  const int i = linkedProps().IndexByName(name);
  if (i < 0) throw EVelmUserError(QStringLiteral("Custom property %1 does not exist").arg(name));
  return CustomField(i);
}

void TVelmUser::SetCustomFieldByName(const QString& name, const QString& value) {
  const int i = linkedProps().IndexByName(name);
  if (i < 0) throw EVelmUserError(QStringLiteral("Custom property %1 does not exist").arg(name));
  SetCustomField(i, value);
}

// Used while reading server records, so it doesn't throw: without definitions, or for an id that
// is not among them, the value is dropped. The definitions therefore have to be loaded before the
// users.
void TVelmUser::AssignCustomPropertyById(const DB_ID& id, const QString& value) {
  if (!ParentList || !ParentList->LinkedCustomProps()) return;
  const int i = ParentList->LinkedCustomProps()->IndexById(id);
  if (i < 0) return;
  // The user may have been created before some definitions were added, so the values are extended
  // to the full count before the write.
  if (i >= CustomFieldCount()) SetCustomFieldCount(ParentList->LinkedCustomProps()->Count());
  FCustomFields[size_t(i)] = value;
}

// To be called for each user when definition i is removed; otherwise the later values would slide
// under the wrong definitions. An index beyond the user's values is ignored.
void TVelmUser::DeleteCustomProperty(int i) {
  if (i >= 0 && i < CustomFieldCount()) FCustomFields.erase(FCustomFields.begin() + i);
}

// Counterpart of a reordering of the definitions. If either index is outside the user's values,
// nothing is swapped.
void TVelmUser::SwapCustomProperties(int i, int j) {
  if (i != j && i >= 0 && j >= 0 && i < CustomFieldCount() && j < CustomFieldCount())
    std::swap(FCustomFields[size_t(i)], FCustomFields[size_t(j)]);
}

// Fills the server record with pointers into `keep`, so `keep` must outlive each use of the record
// and must not be changed meanwhile. DevicePwd is not written; the zeroed record leaves its
// pointer null.
void TVelmUser::InitVelmUserStructure(VelmUser& r, std::vector<QByteArray>& keep) const {
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  // Texts of an earlier fill are released here, so a record filled before with the same `keep` can
  // no longer be used.
  keep.clear();
  // Room for the 21 fixed texts, one text per custom field and the value array, 22 plus the field
  // count in all, so the vector doesn't have to grow while pointers are being handed out.
  keep.reserve(size_t(24 + CustomFieldCount()));
  r.User_ID = Rec(UserId);
  r.User_Profile_ID = Rec(ProfileID);
  r.Admin_Profile_ID = Rec(AdminProfileID);
  r.Paging_Profile_ID = Rec(PagingProfileID);
  r.CallRecProfileID = Rec(CallRecProfileID);
  r.Default_Role = Rec(DefaultRoleID);
  r.HomeSystem = HomeSystem;
  r.stats.CurrentSystem = CurrentSystem;
  r.UseMyCID4Int2Ext = UseMyCID4Int2Ext;
  r.UseMyCID4Ext2Ext = UseMyCID4Ext2Ext;
  r.Blocking = Blocking;
  r.LDAP_Contract_ID = LDAPContractId;
  r.LDAP_Authentication = LDAPAuth;
  r.First_Name = keepText(keep, FirstName.toUtf8());
  r.Last_Name = keepText(keep, LastName.toUtf8());
  r.Pseudonym = keepText(keep, Pseudonym.toUtf8());
  r.Unique_ID = keepText(keep, UniqueID.toUtf8());
  r.Login = keepText(keep, Login.toUtf8());
  r.MS_Exchange_ID = keepText(keep, MSExchangeID.toUtf8());
  r.Extension = keepText(keep, ansi(FExtension));
  r.Password = keepText(keep, ansi(Password));
  r.DID = keepText(keep, ansi(DID));
  r.Fax_DID = keepText(keep, ansi(FaxDID));
  r.Caller_ID = keepText(keep, ansi(CallerID));
  r.JabberInfo.JID = keepText(keep, ansi(JID));
  r.JabberInfo.JPassword1 = keepText(keep, ansi(JPassword1));
  r.JabberInfo.JPassword2 = keepText(keep, ansi(JPassword2));
  r.Home_Phone = keepText(keep, ansi(HomePhone));
  r.Cell_Phone = keepText(keep, ansi(CellPhone));
  r.Fax_Number = keepText(keep, ansi(FaxNumber));
  r.e_mail = keepText(keep, ansi(EMail));
  r.e_mail_2 = keepText(keep, ansi(EMail2));
  r.PIN = keepText(keep, ansi(PIN));
  r.LDAP_User_ID = keepText(keep, ansi(LDAPUserId));
  const int n = CustomFieldCount();
  // A user without custom values needs no definitions; leaving here lets such a user be sent even
  // when no parent list is set.
  if (n == 0) return;
  const TVelmCustomProperties& props = linkedProps();
  // Each value is sent with the id of its definition, so having fewer definitions than values
  // would leave some values without an id. More definitions than values is accepted, and the extra
  // ones are not sent.
  if (props.Count() < n)
    throw EVelmUserError(
        QStringLiteral("TVelmUser: not enough custom fields in linked custom fields list (%1 instead of %2)")
            .arg(props.Count())
            .arg(n));
  // The value array lives in `keep` too (its bytes hold the records).
  QByteArray values(qsizetype(sizeof(CustomUserFieldValue)) * n, '\0');
  auto* v = reinterpret_cast<CustomUserFieldValue*>(values.data());
  for (int i = 0; i < n; ++i) {
    v[i]._value = keepText(keep, FCustomFields[size_t(i)].toUtf8());
    v[i]._id = Rec(props.CustomPropObjects(i)->PropertyId);
  }
  // The array is stored last, after the texts it points to. The record takes its address from the
  // stored entry, since `values` is empty after the move.
  keep.push_back(std::move(values));
  r._customFieldList.len = xrpc_uint32_t(n);
  r._customFieldList.val = reinterpret_cast<CustomUserFieldValue*>(keep.back().data());
}

// Overwrites the user with a server record, copying all texts, so the record may be freed
// afterwards. The indexes and the object state are not touched: a caller that changes an indexed
// user has to rebuild the indexes and set the state itself.
TVelmUser& TVelmUser::GetFromSCCStruct(const VelmUser& r) {
  Login = fromUtf8(r.Login);
  Password = fromUtf8(r.Password);
  MSExchangeID = fromUtf8(r.MS_Exchange_ID);
  JPassword1 = fromUtf8(r.JabberInfo.JPassword1);
  JPassword2 = fromUtf8(r.JabberInfo.JPassword2);
  LDAPUserId = fromUtf8(r.LDAP_User_ID);
  PIN = fromUtf8(r.PIN);
  DevicePwd = fromUtf8(r.DevicePsw);
  // These texts, like the numbers and addresses below, are cut to the lengths the program keeps.
  // GetUsersDiff relies on this: a server name of 40 characters is compared by its first 31 and
  // isn't reported as changed each time.
  FirstName = shortUtf8(r.First_Name, 31);
  LastName = shortUtf8(r.Last_Name, 31);
  Pseudonym = shortUtf8(r.Pseudonym, 31);
  UniqueID = shortUtf8(r.Unique_ID, 31);
  SetExtension(fromAnsi(r.Extension));
  DID = fromAnsi(r.DID).left(31);
  FaxDID = fromAnsi(r.Fax_DID).left(31);
  HomePhone = fromAnsi(r.Home_Phone).left(31);
  CellPhone = fromAnsi(r.Cell_Phone).left(31);
  FaxNumber = fromAnsi(r.Fax_Number).left(31);
  CallerID = fromAnsi(r.Caller_ID).left(31);
  JID = fromAnsi(r.JabberInfo.JID).left(255);
  EMail = fromAnsi(r.e_mail).left(255);
  EMail2 = fromAnsi(r.e_mail_2).left(255);
  UserId = Id(r.User_ID);
  ProfileID = Id(r.User_Profile_ID);
  AdminProfileID = Id(r.Admin_Profile_ID);
  PagingProfileID = Id(r.Paging_Profile_ID);
  CallRecProfileID = Id(r.CallRecProfileID);
  DefaultRoleID = Id(r.Default_Role);
  HomeSystem = r.HomeSystem;
  CurrentSystem = r.stats.CurrentSystem;
  UseMyCID4Int2Ext = r.UseMyCID4Int2Ext;
  UseMyCID4Ext2Ext = r.UseMyCID4Ext2Ext;
  Blocking = r.Blocking;
  LDAPAuth = r.LDAP_Authentication;
  LDAPContractId = r.LDAP_Contract_ID;
  // Only the custom values present in the record are replaced; one that the record leaves out
  // keeps its former value.
  for (xrpc_uint32_t i = 0; i < r._customFieldList.len; ++i)
    AssignCustomPropertyById(Id(r._customFieldList.val[i]._id), fromUtf8(r._customFieldList.val[i]._value));
  return *this;
}

// Appends the names of the fields that differ, without clearing the list first. A user that
// matches the record adds nothing, which ProcessExternalChanges takes to mean there is no update
// to make.
void TVelmUser::GetUsersDiff(const VelmUser& r, QStringList& names) const {
  // The record read the way a user is filled from it, so both sides carry the same texts.
  TVelmUser o(ParentList);
  o.FCustomFields = FCustomFields;
  o.GetFromSCCStruct(r);
  // The names are more than display text: ProcessExternalChanges looks for some of them, such as
  // "Extension" and "User Name", to decide on rebuilding the indexes. A label changed here must be
  // changed there too.
  auto diff = [&](bool differs, const char* name) {
    if (differs) names << QString::fromLatin1(name);
  };
  diff(Login != o.Login, "User Name");
  diff(FirstName != o.FirstName, "First Name");
  diff(LastName != o.LastName, "Last Name");
  diff(Pseudonym != o.Pseudonym, "Pseudonym");
  diff(Password != o.Password, "Password");
  diff(UniqueID != o.UniqueID, "ID");
  diff(FExtension != o.FExtension, "Extension");
  diff(DID != o.DID, "Voice DID");
  diff(FaxDID != o.FaxDID, "Fax DID");
  diff(MSExchangeID != o.MSExchangeID, "ID for MS Exchange");
  // The three Jabber fields share one label, so it may appear up to three times in the result.
  diff(JID != o.JID, "JabberInfo");
  diff(JPassword1 != o.JPassword1, "JabberInfo");
  diff(JPassword2 != o.JPassword2, "JabberInfo");
  diff(HomePhone != o.HomePhone, "Home Phone");
  diff(CellPhone != o.CellPhone, "Cell Phone");
  diff(FaxNumber != o.FaxNumber, "Fax Number");
  diff(EMail != o.EMail, "E-mail");
  diff(EMail2 != o.EMail2, "Alternate E-mail");
  diff(CallerID != o.CallerID, "Caller ID");
  diff(UseMyCID4Int2Ext != o.UseMyCID4Int2Ext, "Use CID for internal calls");
  diff(UseMyCID4Ext2Ext != o.UseMyCID4Ext2Ext, "Use CID for external calls");
  diff(Blocking != o.Blocking, "Blocking");
  diff(LDAPAuth != o.LDAPAuth, "LDAP Authentication");
  diff(PIN != o.PIN, "PIN");
  diff(LDAPUserId != o.LDAPUserId, "LDAP User Id");
  diff(LDAPContractId != o.LDAPContractId, "LDAP Contract Id");
  diff(HomeSystem != o.HomeSystem, "Home Velm");
  diff(CurrentSystem != o.CurrentSystem, "Current Velm");
  diff(!sameId(AdminProfileID, o.AdminProfileID), "Admin Profile");
  diff(!sameId(PagingProfileID, o.PagingProfileID), "Paging Profile");
  diff(!sameId(CallRecProfileID, o.CallRecProfileID), "Recording Profile");
  diff(!sameId(ProfileID, o.ProfileID), "User Profile");
  diff(!sameId(DefaultRoleID, o.DefaultRoleID), "Default Role");
  const TVelmCustomProperties* props = ParentList ? ParentList->LinkedCustomProps() : nullptr;
  if (!props) return;
  // Walks the values in the record, not those of the user, in line with GetFromSCCStruct: a value
  // missing from the record would not be changed and so isn't reported. Ids without a definition
  // are skipped.
  for (xrpc_uint32_t i = 0; i < r._customFieldList.len; ++i) {
    const int at = props->IndexById(Id(r._customFieldList.val[i]._id));
    if (at < 0 || at >= CustomFieldCount()) continue;
    if (FCustomFields[size_t(at)] != fromUtf8(r._customFieldList.val[i]._value)) names << props->CustomPropNames(at);
  }
}

// Adds the user on the server and returns the id it was given. UserId itself still holds the old
// id on return, so the caller can update what refers to the old one before or after storing the
// new one.
DB_ID TVelmUser::Velm_NewUser() {
  VelmUser r;
  std::vector<QByteArray> keep;
  InitVelmUserStructure(r, keep);
  const DB_ID id = AddUser(r);
  // The rules of a new user belong to its real id.
  if (FCallRules) FCallRules->SetOwnerID(true, id);
  ApplyCallRules();
  return id;
}

// Unlike a new user, a changed one already has its final id, so the call rules need no new owner
// before they are applied.
void TVelmUser::Velm_ChangeUser() {
  VelmUser r;
  std::vector<QByteArray> keep;
  InitVelmUserStructure(r, keep);
  UpdateUser(r);
  ApplyCallRules();
}

void TVelmUser::ReadCallRules() {
  if (!FCallRules) {
    // The profile is consulted when the rule list is first created, not on later reads. Without a
    // parent list, a profile list or a matching profile, control of call forwarding is taken as
    // not allowed.
    const TVelmUserProfile* p =
        (ParentList && ParentList->UserProfiles) ? ParentList->UserProfiles->ById(ProfileID) : nullptr;
    FCallRules = std::make_unique<TVelmAdminCallRuleList>(UserId, p && p->AllowCallForwardingControll, ProfileID);
  }
  // FDoNotLoad marks rules that were already read, so repeated calls cost no further request and
  // don't overwrite edits made since. CallRulesNeadReload(true) clears it and the next call reads
  // again.
  if (!FCallRules->FDoNotLoad) {
    FCallRules->GetCallRuleList(true);
    FCallRules->FDoNotLoad = true;
  }
}

// The arguments matter only when no rule list exists yet; an existing one is returned unchanged,
// even if it was made for another id or profile.
TVelmAdminCallRuleList& TVelmUser::MakeCallRules(const DB_ID& userId, bool allowForwardingControl, const DB_ID& profileId) {
  if (!FCallRules) FCallRules = std::make_unique<TVelmAdminCallRuleList>(userId, allowForwardingControl, profileId);
  return *FCallRules;
}

// The flag has the opposite sense, hence the negation. When there is no rule list nothing has to
// be recorded, because the first read creates one.
void TVelmUser::CallRulesNeadReload(bool need) {
  if (FCallRules) FCallRules->FDoNotLoad = !need;
}

// Run after the user has been added or updated on the server; a new user's rules must already have
// their real owner id by then.
void TVelmUser::ApplyCallRules() { FCallRulesSent.Apply(FCallRules, QStringLiteral("user %1").arg(UniqueID)); }

bool TVelmUser::RestoreUncommittedCallRules() { return FCallRulesSent.Restore(FCallRules); }

void TVelmUser::Velm_DeleteUser() { DeleteUser(UserId); }

void TVelmUser::Velm_ResetUser(int flags) { ResetUser(flags, UserId); }

// Files the user under its current keys. Extension, login, ID and MS Exchange ID go to separate
// indexes for local and alien users, which lets HasSelfConflict judge clashes within the user's
// own group and across groups differently. Empty keys are left out of these, so two users without
// an MS Exchange ID don't clash.
void TVelmUser::InsertIndexes() {
  if (!ParentList) return;
  TVelmUserListIndices& ix = IsAlien() ? ParentList->AlienIndex : ParentList->LocalIndex;
  if (!FStrippedExtension.isEmpty()) ix.Extension.AddObject(FStrippedExtension, this);
  if (!Login.isEmpty()) ix.Login.AddObject(Login, this);
  if (!UniqueID.isEmpty()) ix.UniqueId.AddObject(UniqueID, this);
  if (!MSExchangeID.isEmpty()) ix.MSExchangeID.AddObject(MSExchangeID, this);
  // Both DIDs go into one index shared by local and alien users, because a voice DID may also
  // clash with another user's fax DID.
  ParentList->DIDIndex.AddObject(DID, this);
  ParentList->DIDIndex.AddObject(FaxDID, this);
}

// Finds the entries by the present values of the fields and by the alien state, so it must run
// before any of them is changed; afterwards the old entries would no longer be found and would
// keep pointing at this user.
void TVelmUser::DeleteFromIndexLists() {
  if (!ParentList) return;
  TVelmUserListIndices& ix = IsAlien() ? ParentList->AlienIndex : ParentList->LocalIndex;
  if (!FStrippedExtension.isEmpty()) ix.Extension.SafeDeleteObject(FStrippedExtension, this);
  if (!Login.isEmpty()) ix.Login.SafeDeleteObject(Login, this);
  if (!UniqueID.isEmpty()) ix.UniqueId.SafeDeleteObject(UniqueID, this);
  if (!MSExchangeID.isEmpty()) ix.MSExchangeID.SafeDeleteObject(MSExchangeID, this);
  if (!DID.isEmpty()) ParentList->DIDIndex.SafeDeleteObject(DID, this);
  if (!FaxDID.isEmpty()) ParentList->DIDIndex.SafeDeleteObject(FaxDID, this);
}

// ---- validation --------------------------------------------------------------------------------

int TVelmUser::GetSymmetricConflictSubType(int s) const {
  // Gives the same conflict as seen by the other user. If this fax DID ends the other's voice DID
  // (11), then for the other user a foreign fax DID ends its own voice DID (15). Subtypes that
  // read the same from both sides, such as 4 for equal voice DIDs, are returned unchanged.
  switch (s) {
    case 5: return 6;
    case 6: return 5;
    case 8: return 9;
    case 9: return 8;
    case 10: return 13;
    case 13: return 10;
    case 11: return 15;
    case 15: return 11;
    case 12: return 14;
    case 14: return 12;
    default: return s;
  }
}

QString TVelmUser::GetConflictSubTypeName(int s) const {
  const QString t = VelmUserConflictText(s);
  return t.isEmpty() ? TVelmStatedObject::GetConflictSubTypeName(s) : t;
}

bool TVelmUser::checkPassword(const TVelmUserProfile* p, QString& error) const {
  error.clear();
  // An empty password, or a user whose profile is not known, passes; the rules below come from the
  // profile. They are tried in turn and the first one broken supplies the text.
  if (Password.isEmpty() || !p) return true;
  if (Password.size() < p->MinimunLength) {
    error = QStringLiteral("Password is shorter than the specified minimum length %1 in User Profile").arg(p->MinimunLength);
  } else if (p->Pwd_NotEqToExtension && Password == FExtension) {
    error = QStringLiteral("Password can't be same as Extension");
  } else if (p->Pwd_DigitsOnly && firstOutside(Password, "", true, false) >= 0) {
    error = QStringLiteral("Password can contain only the digits 0 through 9");
  } else if (p->Pwd_NoRepeatedDigits && HasRepeatingDigits(Password)) {
    error = QStringLiteral("Password contains repeating digits");
  }
  return error.isEmpty();
}

// Finds what else is filed under this user's stripped extension in the given index. `type` is the
// severity to report, as the caller uses the function for the user's own group and for the other
// one.
bool TVelmUser::analizeExtensionConflict(TConflictDetails& d, const TVelmUserListIndices& index, int type) const {
  const TStrIndexItem* item = index.Extension.FindItem(FStrippedExtension);
  if (!item) return false;
  for (int i = 0; i < item->Count(); ++i) {
    const void* o = item->GetObject(i);
    // The user is normally filed in its own index, and that entry is no conflict.
    if (o == this) continue;
    const TUserIndexObject* what = ParentList->IndexObject(o);
    // Objects that are not users are registered when they are filed, so an unregistered pointer is
    // another user. Anything new put into the indexes has to be registered as well, or it would be
    // treated as a user here.
    if (!what) return set(d, velmuctDupExt, type);
    switch (what->Kind) {
      // A clash with a service of another system is lowered to a warning even when the caller
      // asked for an error.
      case uiokSystemService: return set(d, velmuctSSExtensionConflict, what->Alien ? octWarning : type);
      case uiokEmergencyNumber: return set(d, velmuctEmergencyNumberConflict, type);
      case uiokVoiceMixer: return set(d, velmuctVoiceMixer, type);
      case uiokConfServer: return set(d, velmuctConfServerConflict, type);
      default: return set(d, velmuctSSExtensionConflict, type);  // the page server's dial-plan entry
    }
  }
  return false;
}

// Compares the voice or the fax DID with the objects the shared index holds for that number. In
// each setDIDKinds call the three numbers mean: this number is the tail of the other, both are
// equal, the other is the tail of this one.
bool TVelmUser::analizeDIDConflict(TConflictDetails& d, bool voice) const {
  const QString& n = voice ? DID : FaxDID;
  const TStrIndexItem* item = ParentList->DIDIndex.FindItem(n);
  if (!item) return false;
  for (int i = 0; i < item->Count(); ++i) {
    const void* o = item->GetObject(i);
    if (o == this) continue;
    int tail = 0;
    const TUserIndexObject* what = ParentList->IndexObject(o);
    if (!what) {
      // Not registered, so the entry is a user and the cast from the plain pointer is valid.
      auto* other = static_cast<const TVelmUser*>(o);
      if (didsCompare(n, other->DID, tail)) {
        // With voice DID 2345 and the other user's 5552345 the result is 5; equal numbers give 4,
        // and 5552345 against 2345 gives 6.
        voice ? setDIDKinds(d, tail, 5, 4, 6) : setDIDKinds(d, tail, 11, 10, 12);
        return true;
      }
      // One entry doesn't tell which of the other user's two numbers it was filed under, so the
      // fax DID is tried after the voice DID.
      if (didsCompare(n, other->FaxDID, tail)) {
        voice ? setDIDKinds(d, tail, 14, 13, 15) : setDIDKinds(d, tail, 8, 7, 9);
        return true;
      }
      continue;
    }
    // The number the index holds for this object (a location's ANI, a slot's or the
    // conference server's DID, a service's inbound number).
    const QString filed = item->GetString(i);
    switch (what->Kind) {
      case uiokSystemService:
        // A service may be filed under its voice, fax or inbound number. The first two are
        // compared directly; if neither fits, the inbound number is what remains, and this is why
        // the case always ends in a conflict.
        if (didsCompare(n, what->VoiceDID, tail)) {
          voice ? setDIDKinds(d, tail, 17, 16, 18) : setDIDKinds(d, tail, 23, 22, 24);
        } else if (didsCompare(n, what->FaxDID, tail)) {
          voice ? setDIDKinds(d, tail, 26, 25, 27) : setDIDKinds(d, tail, 20, 19, 21);
        } else {
          // Filed under its inbound number: the kind whose text states the relation of this
          // number to that one (the inbound texts name the tail the other way round).
          didsCompare(n, filed, tail);
          voice ? setDIDKinds(d, tail, 30, 28, 29) : setDIDKinds(d, tail, 33, 31, 32);
        }
        return true;
      case uiokLocation:
        // The continue goes on to the next entry of the surrounding loop, as it does in the two
        // cases below.
        if (!didsCompare(n, filed, tail)) continue;
        voice ? setDIDKinds(d, tail, 35, 34, 36) : setDIDKinds(d, tail, 38, 37, 39);
        return true;
      case uiokVoiceMixer:
        if (!didsCompare(n, filed, tail)) continue;
        voice ? setDIDKinds(d, tail, 41, 40, 42) : setDIDKinds(d, tail, 44, 43, 45);
        return true;
      case uiokConfServer:
        if (!didsCompare(n, filed, tail)) continue;
        voice ? setDIDKinds(d, tail, 47, 46, 48) : setDIDKinds(d, tail, 50, 49, 51);
        return true;
      // Emergency numbers and the page server are filed by extension and carry no DID to compare.
      default: continue;
    }
  }
  return false;
}

bool TVelmUser::checkExtensionForIntercom() const {
  // The length is that of the extension as typed, punctuation included. Three characters or more
  // pass without looking at any device.
  if (FExtension.size() > 2) return true;
  const TCentralLists& g = CentralLists();
  const TVelmUserDevAssList* links = ParentList ? ParentList->Links() : g.UserDevAssocs;
  // Without the associations or the device list the condition can't be tested, and the extension
  // is accepted.
  if (!links || !g.ResidentDevices) return true;
  for (const DB_ID& deviceId : links->GetDevIdsByUserID(UserId)) {
    const TResidentDevice* dev = g.ResidentDevices->DevicesById(deviceId);
    const TDeviceProfile* p = dev ? dev->Profile() : nullptr;
    if (!p) continue;
    const TSIPDevice_Profile_Option_List& options = p->Record->SIPProfileOptions;
    // A single device whose profile turns on automatic answering of intercom calls is enough to
    // fail a short extension. At most nine options are looked at, whatever length the list states.
    for (int i = 0; i < options.len && i < 9; ++i)
      if (options.list[i].tag == POT_AutoAnswerIntercomCalls && options.list[i].value == 1) return false;
  }
  return true;
}

// Reports the first conflict found and stops, so the order of the checks is the order of
// importance: the form of the fields, then duplicates in the user's own group, then warnings. The
// duplicate checks rely on indexes that are up to date and already contain this user.
bool TVelmUser::HasSelfConflict(TConflictDetails& d, const QVariant& param) {
  // The device list has to be there before the intercom and device ID checks near the end, which
  // would otherwise find no devices and pass.
  if (ParentList) ParentList->PrepareGlobalDevices(param);
  else LoadGlobalDevicesIfEmpty(param);
  const TVelmUserListIndices* own = nullptr;
  const TVelmUserListIndices* other = nullptr;
  // Both pointers stay null for a user without a list; each use below is therefore inside a test
  // of ParentList.
  if (ParentList) {
    own = IsAlien() ? &ParentList->AlienIndex : &ParentList->LocalIndex;
    other = IsAlien() ? &ParentList->LocalIndex : &ParentList->AlienIndex;
  }
  const TVelmUserProfile* profile =
      (ParentList && ParentList->UserProfiles) ? ParentList->UserProfiles->ById(ProfileID) : nullptr;
  const int strong = strongest();
  int at;
  QString err;

  if (UniqueID.trimmed().isEmpty()) return set(d, velmuctEmptyId, octError);
  if (Login.trimmed().isEmpty()) return set(d, velmuctEmptyLogin, octError);
  // Tested on the trimmed text, so "Administrator" with spaces around it is reported as reserved
  // and not as an invalid character. The comparison is case-sensitive.
  if (Login.trimmed() == QLatin1String("Administrator")) return set(d, velmuctNetAdmLogin, octError);
  if ((at = firstOutside(Login, "!'()*-._~", true, true)) >= 0) return setInvalid(d, velmuctInvalidLogin, Login, at);
  if (!checkPassword(profile, err)) return set(d, velmuctInvalidPassword, strong, err);
  // An empty DID passes, as both DIDs are optional. The same holds for the caller ID and the MS
  // Exchange ID below.
  if (firstOutside(DID, " #()*+,-.", true, false) >= 0) return set(d, velmuctInvalidVoiceDID, octError);
  if (firstOutside(FaxDID, " #()*+,-.", true, false) >= 0) return set(d, velmuctInvalidFaxDID, octError);
  if (firstOutside(CallerID, "+", true, false) >= 0) return set(d, velmuctInvalidCallerID, octError);
  // Uses the stripped form, so an extension such as "()-", which has no digits, is reported as
  // empty.
  if (FStrippedExtension.isEmpty()) return set(d, velmuctEmptyExtension, octError);
  if ((at = firstOutside(FExtension, " (),-.", true, false)) >= 0)
    return setInvalid(d, velmuctExtInvalidSymbol, FExtension, at);
  if ((at = firstOutside(UniqueID, "+-._", true, true)) >= 0) return setInvalid(d, velmuctInvalidUniqueID, UniqueID, at);
  // The dot is an allowed character, so these two IDs get past the test above and need one of
  // their own.
  if (UniqueID == QLatin1String(".") || UniqueID == QLatin1String(".."))
    return set(d, velmuctRecervedUniqueID, octError);
  if ((at = firstOutside(MSExchangeID, "!'()*-.@_~", true, true)) >= 0)
    return setInvalid(d, velmuctInvalidMSExchangeID, MSExchangeID, at);
  if (!EMail.isEmpty() && !IsValidEMail(EMail, err, 0)) return set(d, velmuctInvalidEMail, octError, err);
  if (!EMail2.isEmpty() && !IsValidEMail(EMail2, err, 0)) return set(d, velmuctInvalidEMail2, octError, err);
  // For the ID "Page.Sales" the part after the first five characters, "Sales", is looked up among
  // the paging groups.
  if (UniqueID.startsWith(QLatin1String("Page.")) && CentralLists().PagingGroups &&
      CentralLists().PagingGroups->HasPGWithName(UniqueID.mid(5)))
    return set(d, velmuctPagingGroupConflict, octError);
  int tail = 0;
  // The user's own two numbers must not clash either. With voice DID 5551234 and fax DID 1234 the
  // voice number is the longer one, `tail` is negative and velmuctFaxMatchDIDTail is reported.
  if (didsCompare(DID, FaxDID, tail)) {
    setDIDKinds(d, tail, velmuctDIDMatchFaxTail, velmuctDIDEqFax, velmuctFaxMatchDIDTail);
    return true;
  }
  if (ParentList) {
    // The user itself is in the index, so a count of 1 is its own entry and the slower comparison
    // is needed only from 2 on. The analysis then decides, since a count above 1 may also come
    // from entries that don't conflict.
    if (!DID.isEmpty() && ParentList->DIDIndex.GetCount(DID) > 1 && analizeDIDConflict(d, true)) return true;
    if (!FaxDID.isEmpty() && ParentList->DIDIndex.GetCount(FaxDID) > 1 && analizeDIDConflict(d, false)) return true;
    if (own->Extension.GetCount(FStrippedExtension) > 1 && analizeExtensionConflict(d, *own, strong)) return true;
    if (own->UniqueId.GetCount(UniqueID) > 1) return set(d, velmuctDupID, strong);
    if (own->Login.GetCount(Login) > 1) return set(d, velmuctDupLogin, strong);
    if (!MSExchangeID.trimmed().isEmpty() && own->MSExchangeID.GetCount(MSExchangeID) > 1)
      return set(d, velmuctDupMSExchangeID, strong);
  }
  // Each check from here on reports a warning, so it is reached only when none of the checks above
  // has found anything.
  if (FirstName.trimmed().isEmpty()) return set(d, velmuctEmptyFirstName, octWarning);
  if (LastName.trimmed().isEmpty()) return set(d, velmuctEmptyLastName, octWarning);
  if (ParentList) {
    // The other group's index doesn't contain this user, so one entry is already a possible clash;
    // above, in the user's own index, it took two.
    if (other->Extension.GetCount(FStrippedExtension) > 0 && analizeExtensionConflict(d, *other, octWarning)) return true;
    if (const TStrIndexItem* item = own->SysServiceIdx.FindItem(Login))
      for (int i = 0; i < item->Count(); ++i)
        if (ParentList->IndexObject(item->GetObject(i))) return set(d, velmuctSSNameConflict, octWarning);
  }
  if (AliasConflict(Login)) return set(d, velmuctSSNameConflict, octWarning);
  if (ParentList) {
    if (other->UniqueId.GetCount(UniqueID) > 0) return set(d, velmuctDupID, octWarning);
    if (other->Login.GetCount(Login) > 0) return set(d, velmuctDupLogin, octWarning);
    if (!MSExchangeID.trimmed().isEmpty() && other->MSExchangeID.GetCount(MSExchangeID) > 0)
      return set(d, velmuctDupMSExchangeID, octWarning);
  }
  if (!checkExtensionForIntercom()) return set(d, velmuctInvalidExtForIntercom, octWarning);
  // Checked only while connected; without a connection the extension isn't judged against the
  // internal dial plan.
  if (Globals().VelmConnected && !NumberMeetsInternalDialPlan(FStrippedExtension))
    return set(d, velmuctExtNotMatchDP, octWarning);
  // Matters only for profiles that may register unmanaged devices: the login or extension would
  // then be used as a device ID, and a managed device with the same ID stands in the way.
  if (profile && profile->CanRegUnmanDev && ParentList) {
    if (const TResidentDeviceList* devices = ParentList->Devices()) {
      if (devices->HasUniqueId(Login))
        return set(d, velmuctDupLoginWithDeviceId, octWarning,
                   QStringLiteral("This user will not be able to register unmanaged devices as %1").arg(Login));
      if (devices->HasUniqueId(FExtension))
        return set(d, velmuctDupExtWithDeviceId, octWarning,
                   QStringLiteral("This user will not be able to register unmanaged devices as %1").arg(FExtension));
    }
  }
  // An alien user is not warned about a missing MS Exchange ID, even if the profile uses Exchange
  // for messages.
  if (!IsAlien() && profile && profile->UMviaMSExchange && MSExchangeID.trimmed().isEmpty())
    return set(d, velmuctEmptyMSExchangeID, octWarning);
  if (profile) {
    // The profile's rules are read once, on the first check that needs them.
    auto* p = const_cast<TVelmUserProfile*>(profile);
    p->ReadCallRules();
    if (p->CallRules()->FContainsRuleWithHomePhone && HomePhone.trimmed().isEmpty())
      return set(d, velmuctProfileCHRHomePhoneNotDefined, octWarning);
    if (p->CallRules()->FContainsRuleWithCellPhone && CellPhone.trimmed().isEmpty())
      return set(d, velmuctProfileCHRCellPhoneNotDefined, octWarning);
  }
  return false;
}

// ---- the list ----------------------------------------------------------------------------------

void TVelmUserListIndices::Clear() {
  Extension.Clear();
  UniqueId.Clear();
  Login.Clear();
  MSExchangeID.Clear();
  SysServiceIdx.Clear();
}

TVelmUserList::TVelmUserList() = default;

TVelmUserList::~TVelmUserList() { Clear(); }

void TVelmUserList::Clear() {
  // The indexes hold plain pointers to the users, so they are emptied before the users are
  // removed.
  ClearIndexes();
  TFakeIdGeneratorList::Clear();
}

void TVelmUserList::SetLinkedCustomProps(TVelmCustomProperties* props) {
  if (FLinkedCustomProps == props) return;
  // Set before the other side is told, so that if it calls back with the same list, the comparison
  // above ends the exchange.
  FLinkedCustomProps = props;
  if (props && props->LinkedUsers() != this) props->SetLinkedUsers(this);
}

void TVelmUserList::PrepareGlobalDevices(const QVariant& param) {
  // During a conflict check over many users the devices are prepared once, for the first user;
  // outside such a run each call looks again whether the list is empty.
  if (FInConflictCheck && FDevicesPrepared) return;
  FDevicesPrepared = true;
  LoadGlobalDevicesIfEmpty(param);
}

void LoadGlobalDevicesIfEmpty(const QVariant& param) {
  TResidentDeviceList* devices = CentralLists().ResidentDevices;
  // A list that already has devices is left as it is; this fills an empty one and doesn't refresh.
  if (!devices || devices->Count() > 0) return;
  // The caller may pass a device record it already has, which saves a request. A parameter of
  // another type, or a null record, leads to the request below.
  if (param.metaType() == QMetaType::fromType<const Managed_DeviceList*>())
    if (const Managed_DeviceList* record = param.value<const Managed_DeviceList*>()) {
      devices->FillFrom(*record);
      return;
    }
  devices->Velm_GetResidentDeviceList();
}

// A device list set on this user list takes precedence over the central one. The result may be
// null if neither is set, and callers test for that.
TResidentDeviceList* TVelmUserList::Devices() const {
  return ResidentDevices ? ResidentDevices : CentralLists().ResidentDevices;
}

TVelmUserDevAssList* TVelmUserList::Links() const { return DevAssocs ? DevAssocs : CentralLists().UserDevAssocs; }

void TVelmUserList::Velm_GetUserList() {
  Clear();
  // The definitions come first: a user record's custom values are matched to them by id, and
  // values without a definition are dropped.
  if (FLinkedCustomProps) FLinkedCustomProps->Velm_GetCustomPropNames();
  VelmUserList l;
  // Zeroed before the guard is set up, so that the release has an empty list to work on if the
  // request throws before filling it.
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  struct Release {
    VelmUserList* l;
    ~Release() { VelmUserList_Free(l); }
  } release{&l};
  GetUserList(l);
  for (xrpc_uint32_t i = 0; i < l.List.len; ++i) {
    auto* u = new TVelmUser(this);
    u->GetFromSCCStruct(l.List.val[i]);
    InsertVelmUser(u);
  }
  // Inserting a user doesn't index it, so the indexes are built once, when all users are in.
  ReBuildIndexes();
}

// Binary search for the first position whose id is not below the given one, but never beyond the
// last user. With ids 10, 20 and 30, looking for 25 gives 2; looking for 40 gives 2 as well, where
// the id is smaller. An empty list gives 0. Callers must therefore check the bound and compare the
// id at the result.
int TVelmUserList::UpperBound(const DB_ID& id) const {
  int lo = 0, hi = std::max(0, Count() - 1);
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (DB_IDCmp(VelmUsers(mid)->UserId, id) < 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// Puts the user at its place in id order and makes this list its parent. The indexes are left
// alone; the caller rebuilds them after its last insertion.
TVelmUser* TVelmUserList::InsertVelmUser(TVelmUser* user) {
  user->ParentList = this;
  const int at = UpperBound(user->UserId);
  // The search can't return a place past the end, so the comparison tells the cases apart: with
  // ids 10, 20 and 30, 25 goes in before 30, while 40 is appended. An id that is already present
  // is appended too.
  if (at < Count() && DB_IDCmp(user->UserId, VelmUsers(at)->UserId) < 0) Insert(at, user);
  else Add(user);
  // The setup check list: the system has users now.
  if (Count() > 0) {
    NotifyCheckList(1, true);
    NotifyCheckList(2, true);
  }
  return user;
}

int TVelmUserList::GetVelmUserIndexByUserId(const DB_ID& id) const {
  const int at = UpperBound(id);
  if (at < Count() && DB_IDCmp(VelmUsers(at)->UserId, id) == 0) return at;
  // The binary search can miss a user in a list that is not in id order, for instance after new
  // users got their real ids in a merge. A failed search is therefore confirmed by looking at all
  // users.
  for (int i = 0; i < Count(); ++i)
    if (DB_IDCmp(VelmUsers(i)->UserId, id) == 0) return i;
  return -1;
}

TVelmUser* TVelmUserList::GetVelmUserByUserId(const DB_ID& id) const {
  const int i = GetVelmUserIndexByUserId(id);
  return i < 0 ? nullptr : VelmUsers(i);
}

int TVelmUserList::GetVelmUserIndexByUniqueId(const QString& id) const {
  for (int i = 0; i < Count(); ++i)
    if (VelmUsers(i)->UniqueID == id) return i;
  return -1;
}

// Returns an index, or -1, and not the user itself. The comparison is case-sensitive, unlike the
// one in HasAnyUserWithLogin.
int TVelmUserList::GetVelmUserByLogin(const QString& login) const {
  for (int i = 0; i < Count(); ++i)
    if (VelmUsers(i)->Login == login) return i;
  return -1;
}

bool TVelmUserList::HasAnyUserWithExtension(const QString& ext) const {
  // Stored extensions are limited to 8 characters, so the argument is cut likewise. It is compared
  // with the digits-only form and has to be given that way: "12-34" would match nobody. Users
  // marked as deleted count as well.
  const QString e = ext.left(8);
  for (int i = 0; i < Count(); ++i)
    if (VelmUsers(i)->StrippedExtension().compare(e, Qt::CaseInsensitive) == 0) return true;
  return false;
}

bool TVelmUserList::HasAnyUserWithLogin(const QString& login) const {
  for (int i = 0; i < Count(); ++i)
    if (VelmUsers(i)->Login.compare(login, Qt::CaseInsensitive) == 0) return true;
  return false;
}

int TVelmUserList::NativeCount() const {
  int n = 0;
  for (int i = 0; i < Count(); ++i) n += VelmUsers(i)->IsAlien() ? 0 : 1;
  return n;
}

// Users marked as deleted stay in the list until the deletion is committed; this is the number
// without them.
int TVelmUserList::UnCommitedCount() const {
  int n = 0;
  for (int i = 0; i < Count(); ++i) n += VelmUsers(i)->InternalObjectState() == iosDeleted ? 0 : 1;
  return n;
}

void TVelmUserList::RegisterIndexObject(const void* object, const TUserIndexObject& what) {
  FIndexObjects.insert_or_assign(object, what);
}

// A null result means that the pointer was not registered, which the conflict checks take to be a
// user.
const TUserIndexObject* TVelmUserList::IndexObject(const void* object) const {
  auto it = FIndexObjects.find(object);
  return it == FIndexObjects.end() ? nullptr : &it->second;
}

void TVelmUserList::ClearIndexes() {
  LocalIndex.Clear();
  AlienIndex.Clear();
  DIDIndex.Clear();
  // The registrations go together with the indexes, because an address kept from before could
  // later belong to a user, who would then be taken for a service or location.
  FIndexObjects.clear();
}

// Adds to whatever the indexes hold, so it must be called on empty ones, as ReBuildIndexes does.
// Filing a user twice would raise its counts to 2 and start a search for duplicates that don't
// exist.
void TVelmUserList::CollectIndexes() {
  const TCentralLists& g = CentralLists();
  if (g.SystemServices && g.SystemServices->Count() > 0) {
    // Services go into the local indexes; whether one belongs to another system is kept in its
    // registration below, where the extension check reads it.
    g.SystemServices->CollectIndexes(&LocalIndex.Extension, &DIDIndex, &LocalIndex.SysServiceIdx);
    for (int i = 0; i < g.SystemServices->Count(); ++i) {
      const TVelmSystemService* s = g.SystemServices->SystemServices(i);
      if (s->InternalObjectState() == iosDeleted) continue;
      // Registrations are found by address, so the pointer must have the same base type as the one
      // filed in the indexes; the address of another base could differ.
      RegisterIndexObject(static_cast<const TVelmStatedObject*>(s),
                          TUserIndexObject(uiokSystemService, s->IsAlien(), s->DID(), s->FaxDID));
    }
  }
  // The configuration modules are read from the connected system.
  if (Globals().VelmConnected) {
    for (const TFiledNumber& n : LocationEmergencyNumbers()) {
      LocalIndex.Extension.AddObject(n.number, const_cast<void*>(n.object));
      RegisterIndexObject(n.object, TUserIndexObject(uiokEmergencyNumber));
    }
    for (const TFiledNumber& n : LocationANIs()) {
      DIDIndex.AddObject(n.number, const_cast<void*>(n.object));
      RegisterIndexObject(n.object, TUserIndexObject(uiokLocation));
    }
    TVelmConfServerSettings::CollectIndexes(&LocalIndex.Extension, &DIDIndex);
    // The voice mixer slots share one object, as does the conference server's number with its own.
    // Which number clashed is read from the index entry, not from the registration.
    RegisterIndexObject(TVelmConfServerSettings::SlotListObject(), TUserIndexObject(uiokVoiceMixer));
    RegisterIndexObject(TVelmConfServerSettings::ServerObject(), TUserIndexObject(uiokConfServer));
    QString pageServer;
    const void* plan = nullptr;
    if (SpecialDialPlanPageServer(pageServer, plan)) {
      LocalIndex.Extension.AddObject(pageServer, const_cast<void*>(plan));
      RegisterIndexObject(plan, TUserIndexObject(uiokPageServer));
    }
  }
  // A user marked as deleted is not filed, so its extension, login and DIDs can be given to
  // another user before the deletion is committed.
  for (int i = 0; i < Count(); ++i)
    if (VelmUsers(i)->InternalObjectState() != iosDeleted) VelmUsers(i)->InsertIndexes();
}

void TVelmUserList::ReBuildIndexes() {
  ClearIndexes();
  CollectIndexes();
}

namespace {
// `field` selects which of the user's profile ids is examined. Users with another id in that field
// are not touched, and no user is marked as modified by the replacement.
template <class F>
void replaceIds(TVelmUserList& l, F field, const DB_ID& o, const DB_ID& n) {
  for (int i = 0; i < l.Count(); ++i) {
    DB_ID& id = l.VelmUsers(i)->*field;
    if (sameId(id, o)) id = n;
  }
}
}  // namespace

void TVelmUserList::ReplaceUserProfileId(const DB_ID& o, const DB_ID& n) { replaceIds(*this, &TVelmUser::ProfileID, o, n); }
void TVelmUserList::ReplaceAdminProfileId(const DB_ID& o, const DB_ID& n) {
  replaceIds(*this, &TVelmUser::AdminProfileID, o, n);
}
void TVelmUserList::ReplacePagingProfileId(const DB_ID& o, const DB_ID& n) {
  replaceIds(*this, &TVelmUser::PagingProfileID, o, n);
}
void TVelmUserList::ReplaceCallRecProfileId(const DB_ID& o, const DB_ID& n) {
  replaceIds(*this, &TVelmUser::CallRecProfileID, o, n);
}

void TVelmUserList::SetVelmUsersCustomFieldCount(int n) {
  for (int i = 0; i < Count(); ++i) VelmUsers(i)->SetCustomFieldCount(n);
}

// Makes `target` a copy with users of its own; it must be a different list, because it is emptied
// first. The order is kept as it is, without the sorting and notifications of InsertVelmUser.
TVelmUserList& TVelmUserList::Clone(TVelmUserList& target) const {
  target.Clear();
  // Taken over so that temporary ids given out by the copy don't repeat those its users already
  // have.
  target.FLastFakeId = FLastFakeId;
  for (int i = 0; i < Count(); ++i) {
    auto* u = new TVelmUser(&target);
    VelmUsers(i)->Clone(*u);
    u->ParentList = &target;
    target.Add(u);
  }
  target.ReBuildIndexes();
  return target;
}

// Sends the edits made on `clone` to the server, then makes this list a copy of it. Deletions go
// first, then changes, then additions, so a login or extension that is given up is free before
// another user takes it. `links`, if given, follows the removed and replaced ids.
bool TVelmUserList::MergeWithClone(TVelmUserList& clone, TVelmUserDevAssList* links) {
  // Set directly and not through SetLinkedCustomProps, which would make the definitions refer to
  // the clone as their user list.
  if (!clone.LinkedCustomProps()) clone.FLinkedCustomProps = FLinkedCustomProps;
  int counter = 0;
  bool refresh = false;
  // Commits the open transaction and begins the next one. It counts on a transaction being open on
  // entry, and leaves one open after the last step for the caller to finish.
  auto restart = [&counter] {
    SilentCommitTransaction();
    counter = 0;
    StartTransaction();
  };
  for (int i = 0; i < clone.Count(); ++i) {
    TVelmUser* u = clone.VelmUsers(i);
    // A user with a temporary id was created and deleted within the same editing session and is
    // unknown to the server, so there is nothing to delete there.
    if (u->InternalObjectState() != iosDeleted || u->IdIsFake()) continue;
    u->Velm_DeleteUser();
    if (links) links->RemoveUsrAssociations(u->UserId);
    NotifyAllFormsWithID(VELM_USER_EXTERNAL_CHANGE, 1, &u->UserId);
    refresh = true;
    ProgressStepIt();
    if (++counter == kDeleteBatch) restart();
  }
  // Commits the rest of an incomplete batch. If the batch size were 100, 250 deletions would be
  // committed after 100 and 200, and the last 50 here.
  if (counter > 0) restart();
  for (int i = 0; i < clone.Count(); ++i) {
    TVelmUser* u = clone.VelmUsers(i);
    if (u->InternalObjectState() != iosModified) continue;
    u->Velm_ChangeUser();
    refresh = true;
    ++counter;
    ProgressStepIt();
  }
  if (counter > 0) restart();
  for (int i = 0; i < clone.Count(); ++i) {
    TVelmUser* u = clone.VelmUsers(i);
    if (u->InternalObjectState() != iosNew) continue;
    // The associations made while editing refer to the temporary id, so it is kept until they have
    // been moved to the new one.
    const DB_ID old = u->UserId;
    u->UserId = u->Velm_NewUser();
    if (links) links->UpdateUserId(old, u->UserId);
    refresh = true;
    ProgressStepIt();
    if (++counter == kAddBatch) restart();
  }
  if (counter > 0) restart();
  // This list becomes a copy of the committed one, in its order (lookups by id fall back to a
  // linear search for users out of id order).
  if (clone.ApplyAndClearObjectMarks()) clone.Clone(*this);
  // Forms are told once for the whole merge, and only if at least one user was sent.
  if (refresh) NotifyAllForms(VELM_USER_LIST_UPDATED, 1, 0);
  return true;
}

void TVelmUserList::ProcessExternalChanges(const TExternalChangeDescr* d, TExternalChangeResult& r) {
  r = TExternalChangeResult();
  r.Modified = true;
  if (FLinkedCustomProps) FLinkedCustomProps->ProcessExternalChanges(d, r);
  r.Modified = false;
  const TAdminUINotification* n = d ? d->Notification : nullptr;
  if (!n) return;
  // Removed users leave the indexes first (they hold plain pointers).
  std::vector<DB_ID> deleted;
  for (xrpc_uint32_t i = 0; i < n->del_Users.List.len; ++i) {
    deleted.push_back(Id(n->del_Users.List.val[i]));
    // Done while the user still has the field values it was filed under, since they are the keys
    // by which its entries are found.
    if (TVelmUser* u = GetVelmUserByUserId(deleted.back())) u->DeleteFromIndexLists();
  }
  bool rebuild = ExternalChangeDeletes(deleted.data(), quint32(deleted.size()), r);
  for (xrpc_uint32_t i = 0; i < n->upd_Users.List.len; ++i) {
    const VelmUser& rec = n->upd_Users.List.val[i];
    TVelmUser* u = GetVelmUserByUserId(Id(rec.User_ID));
    // An update for a user not in this list is ignored; it isn't turned into an addition.
    if (!u) continue;
    QStringList names;
    u->GetUsersDiff(rec, names);
    if (names.isEmpty()) continue;
    r.Modified = true;
    for (const char* key : {"Extension", "User Name", "ID", "ID for MS Exchange"})
      if (names.contains(QLatin1String(key))) rebuild = true;
    // The server's version replaces an edit that was not committed. Such users are counted, so
    // that the caller can tell the edits are gone.
    if (u->InternalObjectState() == iosModified) ++r.Changed;
    u->GetFromSCCStruct(rec);
    // The user now equals the server's copy, so a mark from an earlier edit must not cause it to
    // be sent again.
    u->SetInternalObjectState(iosInitial);
  }
  for (xrpc_uint32_t i = 0; i < n->add_Users.List.len; ++i) {
    const VelmUser& rec = n->add_Users.List.val[i];
    // A user that is already present, such as one added by this program itself, isn't inserted
    // twice.
    if (GetVelmUserByUserId(Id(rec.User_ID))) continue;
    auto* u = new TVelmUser(this);
    u->GetFromSCCStruct(rec);
    InsertVelmUser(u);
    rebuild = true;
  }
  r.Modified = r.Modified || rebuild;
  // Done once after deletions, updates and additions, because each rebuild goes through all users
  // and services.
  if (rebuild) ReBuildIndexes();
}

// Takes over changed device passwords. No index is keyed by them, so nothing is rebuilt, and ids
// that are not in the list are passed over.
void TVelmUserList::ProcessDeviceChanges(const TExternalChangeDescr* d, TExternalChangeResult& r) {
  const TAdminUINotification* n = d ? d->Notification : nullptr;
  if (!n) return;
  for (xrpc_uint32_t i = 0; i < n->upd_UserDevPsw.List.len; ++i)
    if (TVelmUser* u = GetVelmUserByUserId(Id(n->upd_UserDevPsw.List.val[i].ID)))
      u->DevicePwd = fromAnsi(n->upd_UserDevPsw.List.val[i].Str);
  r.Modified = true;
}
