// Users of the central lists: the custom property names, the user object and its server record,
// its validation against the list's uniqueness indexes, and the user list (order by record id,
// indexes, change notifications, batched commit of an edited copy).
#pragma once

#include "core/ServerRecords.h"

#include "common/StrIndex.h"
#include "common/VelmStatedObject.h"
#include "core/CustomProperties.h"
#include "core/CallRulesSent.h"
#include "core/DBMgrConnection.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TVelmUserList;
class TVelmUserListIndices;
class TVelmUserProfile;
class TVelmUserProfileList;
class TVelmUserDevAssList;
class TResidentDeviceList;
class TVelmAdminCallRuleList;
class TVelmCallRecProfileList;

// The global device list, loaded when it is empty: from the managed-device record that param
// carries (a const Managed_DeviceList*) when given, else from the server.
void LoadGlobalDevicesIfEmpty(const QVariant& param);

// ---- the user ----------------------------------------------------------------------------------

enum TVelmUserConflictType : int {
  velmuctDupExt = 0, velmuctDupID = 1, velmuctDupLogin = 2, velmuctDupMSExchangeID = 3,
  velmuctDupDID_vv = 4, velmuctDIDIsTail_vv = 5, velmuctDIDMatchTail_vv = 6,
  velmuctDupDID_ff = 7, velmuctDIDIsTail_ff = 8, velmuctDIDMatchTail_ff = 9,
  velmuctDupDID_fv = 10, velmuctDIDIsTail_fv = 11, velmuctDIDMatchTail_fv = 12,
  velmuctDupDID_vf = 13, velmuctDIDIsTail_vf = 14, velmuctDIDMatchTail_vf = 15,
  velmuctDupDID_v_ss_v = 16, velmuctDupDID_f_ss_f = 19, velmuctDupDID_f_ss_v = 22, velmuctDupDID_v_ss_f = 25,
  velmuctDupDID_v_ss_id = 28, velmuctDupDID_f_ss_id = 31, velmuctDupDID_v_loc = 34, velmuctDupDID_f_loc = 37,
  velmuctDupDID_v_VoiceMixer = 40, velmuctDupDID_f_VoiceMixer = 43, velmuctDupDID_v_ConfServ = 46,
  velmuctDupDID_f_ConfServ = 49,
  velmuctDIDMatchFaxTail = 52, velmuctDIDEqFax = 53, velmuctFaxMatchDIDTail = 54,
  velmuctEmptyId = 55, velmuctEmptyFirstName = 56, velmuctEmptyLastName = 57, velmuctEmptyLogin = 58,
  velmuctInvalidPassword = 59, velmuctInvalidPIN = 60, velmuctEmptyExtension = 61, velmuctEmptyMSExchangeID = 62,
  velmuctProfileCHRHomePhoneNotDefined = 63, velmuctProfileCHRCellPhoneNotDefined = 64, velmuctExtNotMatchDP = 65,
  velmuctInvalidCallerID = 66, velmuctInvalidVoiceDID = 67, velmuctInvalidFaxDID = 68,
  velmuctInvalidLogin = 69, velmuctInvalidMSExchangeID = 70, velmuctSSExtensionConflict = 71,
  velmuctNetAdmLogin = 72, velmuctInvalidEMail = 73, velmuctInvalidEMail2 = 74,
  velmuctInvalidExtForIntercom = 75, velmuctEmergencyNumberConflict = 76, velmuctVoiceMixer = 77,
  velmuctConfServerConflict = 78, velmuctExtInvalidSymbol = 79, velmuctPagingGroupConflict = 80,
  velmuctInvalidUniqueID = 81, velmuctRecervedUniqueID = 82, velmuctDupLoginWithDeviceId = 83,
  velmuctDupExtWithDeviceId = 84, velmuctSSNameConflict = 85, velmuctEmptyPassword = 86, velmuctEmptyPIN = 87,
  velmuctLast = 87
};

// The conflict text of a user conflict kind (0 to 87).
QString VelmUserConflictText(int subType);

class TVelmUser : public TVelmStatedObject {
public:
  explicit TVelmUser(TVelmUserList* parent = nullptr);
  ~TVelmUser() override;
  static TVelmUser* CreateClone(const TVelmUser& source);
  // Copies every field but the edit state and the parent. Returns target.
  TVelmUser& Clone(TVelmUser& target) const;

  DB_ID GetObjectId() const override { return UserId; }
  bool HasSelfConflict(TConflictDetails& details, const QVariant& param) override;
  int GetSymmetricConflictSubType(int subType) const override;
  QString GetConflictSubTypeName(int subType) const override;

  const QString& Extension() const { return FExtension; }
  const QString& StrippedExtension() const { return FStrippedExtension; }
  void SetExtension(const QString& value);
  bool IsAlien() const { return HomeSystem != 0; }
  QString FullName() const { return (FirstName + QLatin1Char(' ') + LastName).left(31); }
  QString Title() const { return FullName().trimmed(); }

  // Record exchange. Texts of the record point into `keep`, which must outlive the call.
  void InitVelmUserStructure(VelmUser& record, std::vector<QByteArray>& keep) const;
  TVelmUser& GetFromSCCStruct(const VelmUser& record);
  // Names of the properties whose values differ from the record's.
  void GetUsersDiff(const VelmUser& record, QStringList& names) const;

  // Server operations (inside the caller's transaction).
  DB_ID Velm_NewUser();
  void Velm_ChangeUser();
  void Velm_DeleteUser();
  void Velm_ResetUser(int flags);

  // Call-handling rules: created for the user and its profile and read once; marked for a
  // reload; stored (renumbered) and freed.
  void ReadCallRules();
  // The rule list, made empty (never read) when there is none.
  TVelmAdminCallRuleList& MakeCallRules(const DB_ID& userId, bool allowForwardingControl, const DB_ID& profileId);
  void CallRulesNeadReload(bool need);
  // A refused store keeps the list as it was and raises EVelmDllException with the refusal's
  // code; a stored list is freed, its edits kept until the transaction commits.
  void ApplyCallRules();
  // After a failed apply: the edits of a list stored in a transaction that did not commit come
  // back (true); those of a committed one are dropped.
  bool RestoreUncommittedCallRules();
  TVelmAdminCallRuleList* CallRules() const { return FCallRules.get(); }

  // Custom property values, by the index of the property in the linked list.
  int CustomFieldCount() const { return int(FCustomFields.size()); }
  void SetCustomFieldCount(int n) { FCustomFields.resize(size_t(std::max(0, n))); }
  QString CustomField(int i) const;
  void SetCustomField(int i, const QString& value);
  QString CustomFieldByName(const QString& name) const;
  void SetCustomFieldByName(const QString& name, const QString& value);
  void AssignCustomPropertyById(const DB_ID& id, const QString& value);
  void DeleteCustomProperty(int i);
  void SwapCustomProperties(int i, int j);
  // The same values under their reading names; by property id: empty without a parent or a
  // linked property list, an unknown id raises the out-of-bounds error.
  int GetCustomFieldCount() const { return CustomFieldCount(); }
  QString GetCustomField(int i) const { return CustomField(i); }
  QString GetCustomFieldByName(const QString& name) const { return CustomFieldByName(name); }
  QString GetCustomFieldById(const DB_ID& id) const;
  // Raise EVelmUserError unless there is a parent with a linked property list (and, for the
  // others, a value at i / a property of that name).
  void EnsureCustomPropsLinked() const;
  void EnsureCustomPropIndex(int i) const;
  void EnsureCustomPropName(const QString& name) const;

  // Properties by their shown names (case counts); a setter ignores names it cannot write and
  // cuts short texts to their length. A flag or number that does not parse raises
  // EVelmUserError, except "LDAP Authentication" (false) and "LDAP Contract Id" (0).
  QString GetMandatoryFieldByName(const QString& name) const;
  void SetMandatoryFieldByName(const QString& name, const QString& value);
  QString MandatoryFieldsByName(const QString& name) const { return GetMandatoryFieldByName(name); }
  static bool IsMandatoryProperty(const QString& name);
  static bool IsMandatoryPropertyImport(const QString& name);
  static bool IsProfileProperty(const QString& name);
  bool IsCustomProperty(const QString& name) const;
  // An import name is set as a built-in property, else a custom property's value; else nothing.
  void AssignPropertyByName(const QString& name, const QString& value);
  // Any built-in property's shown value or custom value contains the keyword, ignoring case.
  bool MatchFilter(const QString& keyword) const;

  // Names of the group members (empty when unknown).
  QString HomeSystemName() const;
  QString CurrentSystemName() const;
  // Empty, the linked device's type ("<unkown>" when not in the device list) or "Multiple: n".
  QString GetAssignedDevices() const;
  // The custom properties "AA" and "CallGroup": whether name is one of their ';'-separated items
  // (ignoring case), whether they are set; false when the property does not exist.
  bool IsInAAList(const QString& name) const;
  bool IsInGroupsList(const QString& name) const;
  bool IsEnabledAA() const;
  bool IsEnabledGroups() const;

  // Indexes of the owning list.
  void InsertIndexes();
  void DeleteFromIndexLists();
  // Moves the user's index entries to the new values (the extension stripped first) and stores them.
  void MoveIndexes(const QString& newExtension, const QString& newID, const QString& newMSExchangeID,
                   const QString& newFaxDID, const QString& newDID, const QString& newLogin);
  void AddDIDIndex(TDIDIndex& index);
  void AddExtIndex(TIndexBase& index);

  TVelmUserList* ParentList = nullptr;

  QString Password, Login, LastName, Pseudonym, FirstName, UniqueID, DID, FaxDID, JID, JPassword1,
      JPassword2, HomePhone, CellPhone, MSExchangeID, FaxNumber, EMail, EMail2, CallerID, PIN, DevicePwd,
      LDAPUserId;
  DB_ID ProfileID = {0, 0};
  DB_ID AdminProfileID = {0, -1};
  DB_ID PagingProfileID = {0, -1};
  DB_ID CallRecProfileID = {0, -1};
  DB_ID UserId = {0, 0};
  DB_ID DefaultRoleID = {0, -1};
  qint32 HomeSystem = 0;
  qint32 CurrentSystem = 0;
  bool UseMyCID4Int2Ext = false;
  bool UseMyCID4Ext2Ext = false;
  bool LDAPAuth = false;
  qint32 LDAPContractId = 0;
  quint32 Blocking = 0;

private:
  const TVelmCustomProperties& linkedProps() const;
  int strongest() const { return IsAlien() ? octWarning : octError; }
  bool analizeExtensionConflict(TConflictDetails& d, const TVelmUserListIndices& index, int type) const;
  bool analizeDIDConflict(TConflictDetails& d, bool voice) const;
  bool checkPassword(const TVelmUserProfile* profile, QString& error) const;
  bool checkExtensionForIntercom() const;

  QString FExtension, FStrippedExtension;
  std::vector<QString> FCustomFields;
  std::unique_ptr<TVelmAdminCallRuleList> FCallRules;
  TCallRulesSent FCallRulesSent;  // the edits as sent, until the commit
};

// The built-in property names, as shown, and as the directory import reads them.
extern const QStringList constMandatoryProperties;
extern const QStringList constMandatoryPropertiesImport;

// The digits of a number.
QString StripPhone(const QString& number);

// ---- the user list -----------------------------------------------------------------------------

class TVelmUserListIndices {
public:
  TUniqueStringIndex Extension;
  TUniqueStringIndex UniqueId;
  TUniqueTextIndex Login;
  TUniqueTextIndex MSExchangeID;
  TUniqueTextIndex SysServiceIdx;
  void Clear();
};

enum TVelmUserChangeKind { uckNew = 0, uckDelete = 1, uckModify = 2 };
enum TDIDType { didtVoice = 0, didtFax = 1 };

// What, besides users, the list's indexes hold (system services, locations' emergency numbers
// and ANIs, the conference server and its voice-mixer slots, the page server).
enum TUserIndexObjectKind {
  uiokSystemService, uiokPageServer, uiokEmergencyNumber, uiokLocation, uiokVoiceMixer, uiokConfServer
};
struct TUserIndexObject {
  TUserIndexObject(TUserIndexObjectKind kind, bool alien = false, const QString& voiceDID = QString(),
                   const QString& faxDID = QString())
      : Kind(kind), Alien(alien), VoiceDID(voiceDID), FaxDID(faxDID) {}
  TUserIndexObjectKind Kind;
  bool Alien;       // a system service of another group member
  QString VoiceDID, FaxDID;  // a system service's own numbers
};


class TVelmUserList : public TFakeIdGeneratorList {
public:
  TVelmUserList();
  ~TVelmUserList() override;

  TVelmUser* VelmUsers(int i) const { return static_cast<TVelmUser*>(StatedObjects(i)); }
  TVelmCustomProperties* LinkedCustomProps() const { return FLinkedCustomProps; }
  void SetLinkedCustomProps(TVelmCustomProperties* props);
  TVelmUserProfileList* UserProfiles = nullptr;
  TVelmCallRecProfileList* CallRecordingProfiles = nullptr;
  TResidentDeviceList* ResidentDevices = nullptr;  // the global list while null
  TVelmUserDevAssList* DevAssocs = nullptr;        // the global list while null
  TResidentDeviceList* Devices() const;
  TVelmUserDevAssList* Links() const;

  // Empties the list, reloads the linked custom property names and reads every user.
  void Velm_GetUserList();
  // Keeps the order by record id; an id not above the last one's goes in its place.
  TVelmUser* InsertVelmUser(TVelmUser* user);
  int UpperBound(const DB_ID& id) const;
  int GetVelmUserIndexByUserId(const DB_ID& id) const;
  TVelmUser* GetVelmUserByUserId(const DB_ID& id) const;
  int GetVelmUserIndexByUniqueId(const QString& id) const;
  int GetVelmUserByLogin(const QString& login) const;
  bool HasAnyUserWithExtension(const QString& ext) const;
  bool HasAnyUserWithLogin(const QString& login) const;
  int NativeCount() const;
  int UnCommitedCount() const;
  int GetNativeCount() const { return NativeCount(); }
  // Users not marked deleted whose home system is the one given.
  int UserCountByHomeSystem(qint32 homeSystem) const;
  int UnCommitedNativeUserCount() const { return UserCountByHomeSystem(0); }
  int VelmUsersCustomFieldCount() const;
  // A native (alien) user whose stripped extension is ext (first 8 characters), ignoring case.
  bool HasNativeUserWithExtension(const QString& ext) const;
  bool HasAlienUserWithExtension(const QString& ext) const;
  // The first user whose voice (fax) DID compares with did; tailness as the comparison tells.
  // An empty number compares with nothing.
  bool HasAnyUserWithDID(TDIDType kind, const QString& did, int& tailness) const;
  // Removes and destroys the user (no server call).
  void DeleteVelmUserByUserId(const DB_ID& id);

  // VELM_USER_CHANGE with the kind and the id.
  void NotifyChanges(TVelmUserChangeKind kind, const DB_ID& id);
  TVelmUser* InsertVelmUserWithNotification(TVelmUser* user);
  // Stores the user at index on the server, then tells the windows.
  void UpdateVelmUserWithNotification(int index);
  void DeleteVelmUserByUserIdWithNotification(const DB_ID& id);

  void ReBuildIndexes();
  void ClearIndexes();
  void CollectIndexes();
  // Every user not marked deleted: its DIDs into did, its extension as entered into ext (either
  // may be null).
  void CollectIndexesTo(TIndexBase* ext, TDIDIndex* did) const;
  TVelmUserListIndices LocalIndex, AlienIndex;
  TDIDIndex DIDIndex;
  // Files what a non-user object filed in the indexes is; null for a user.
  void RegisterIndexObject(const void* object, const TUserIndexObject& what);
  const TUserIndexObject* IndexObject(const void* object) const;

  void ReplaceUserProfileId(const DB_ID& oldId, const DB_ID& newId);
  void ReplaceAdminProfileId(const DB_ID& oldId, const DB_ID& newId);
  void ReplacePagingProfileId(const DB_ID& oldId, const DB_ID& newId);
  void ReplaceCallRecProfileId(const DB_ID& oldId, const DB_ID& newId);
  void SetVelmUsersCustomFieldCount(int n);
  void SwapVelmUsersCustomFields(int i, int j);
  void DeleteVelmUserCustomProperty(int i);
  // Users whose default role is a service they have no agent assignment to get the plain role.
  void CheckDefaultRoleReferentialItegrity(const AgentAssignmentList& assignments);

  // Empties target, copies every user (state initial) with target as parent; rebuilds
  // target's indexes. Returns target.
  TVelmUserList& Clone(TVelmUserList& target) const;
  // Commits an edited copy in batches inside the caller's transaction (see the .cpp).
  bool MergeWithClone(TVelmUserList& clone, TVelmUserDevAssList* links);
  void ProcessExternalChanges(const TExternalChangeDescr* n, TExternalChangeResult& r) override;
  void ProcessDeviceChanges(const TExternalChangeDescr* n, TExternalChangeResult& r);

  // The users' checks compare with the global device list: LoadGlobalDevicesIfEmpty, asked once
  // per whole-list check.
  void PrepareGlobalDevices(const QVariant& param);
  void BeginConflictCheck() override {
    FInConflictCheck = true;
    FDevicesPrepared = false;
  }
  void EndConflictCheck() override { FInConflictCheck = false; }

  void Clear();

  // Batches of the commit: deletions, then additions, per server transaction.
  static constexpr int kDeleteBatch = 16;
  static constexpr int kAddBatch = 32;

private:
  TVelmCustomProperties* FLinkedCustomProps = nullptr;
  std::map<const void*, TUserIndexObject> FIndexObjects;
  bool FInConflictCheck = false;
  bool FDevicesPrepared = false;
};
