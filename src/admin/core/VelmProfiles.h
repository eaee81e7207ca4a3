// Profiles of the central lists: the shared base (name, record id, home system, the two common
// conflict rules, name lists), user profiles and administrator profiles with the editing
// protocol every profile list follows (clone, ghost merge, commit of an edited copy).
#pragma once

#include "core/ServerRecords.h"

#include "common/VelmStatedObject.h"
#include "core/CallRulesSent.h"
#include "core/DBMgrConnection.h"

#include <QString>
#include <QStringList>

#include <array>

#include <functional>
#include <memory>
#include <vector>

class TVelmUserList;
class TVelmAdminCallRuleList;

class TGeneralProfile : public TVelmStatedObject {
public:
  QString ProfileName() const { return FProfileName; }
  void SetProfileName(const QString& v) { FProfileName = v.left(31); }
  DB_ID ProfileId() const { return FProfileId; }
  void SetProfileId(const DB_ID& v) { FProfileId = v; }
  qint32 HomeSystem() const { return FHomeSystem; }
  void SetHomeSystem(qint32 v) { FHomeSystem = v; }
  bool IsAlienProfile() const { return FHomeSystem != 0; }

  DB_ID GetObjectId() const override { return FProfileId; }
  bool HasConflictWith(TVelmStatedObject* other, TConflictDetails& details) override;
  bool HasSelfConflict(TConflictDetails& details, const QVariant& param) override;

  // A copy of this profile (state initial).
  virtual TGeneralProfile* Copy() const = 0;
  // Copies the data (not the edit state) into target, a profile of the same class.
  virtual void AssignTo(TGeneralProfile& target) const;
  // Whether pairwise and self checks skip this alien profile (user and call-recording profiles).
  virtual bool ExemptWhenAlien() const { return false; }

protected:
  QString FProfileName;
  DB_ID FProfileId = {0, -1};
  qint32 FHomeSystem = 0;
};

int ProfileCompare(const TGeneralProfile* a, const TGeneralProfile* b);

class TGeneralProfileList : public TFakeIdGeneratorList {
public:
  TGeneralProfile* Profiles(int i) const { return static_cast<TGeneralProfile*>(StatedObjects(i)); }
  QString GetProfileName(const DB_ID& id) const;
  // Index of the first profile with that name (case counts), or -1.
  int IndexOfName(const QString& name) const;
  void SortProfiles();
  // Display names; an alien profile is shown as "(" + member name + ") " + name.
  void AssignProfileNames(QStringList& names, std::vector<TGeneralProfile*>& objects, bool domesticOnly);
  // Group member names by id, for alien profiles; "<invalid group>" when missing.
  static std::function<QString(qint32, bool&)>& MemberNameLookup();

  // Empties target, copies every profile (state initial) and the last fake id. Returns target.
  TGeneralProfileList& CloneTo(TGeneralProfileList& target) const;
  // Folds a ghost copy that a modal editor changed back into this (editing) list.
  bool MergeWithGhost(const TGeneralProfileList& ghost);
  // Commits an edited copy inside the caller's transaction (see the .cpp).
  bool MergeWithClone(TGeneralProfileList& clone, TVelmUserList* users);

protected:
  virtual DB_ID ServerNew(TGeneralProfile& p) = 0;
  virtual void ServerChange(TGeneralProfile& p) = 0;
  virtual void ServerDelete(TGeneralProfile& p) = 0;
  virtual void ReplaceIdInUsers(TVelmUserList& users, const DB_ID& oldId, const DB_ID& newId) = 0;
  virtual void AfterMerge() {}
};

// ---- user profiles -----------------------------------------------------------------------------

// The restriction of one dial-plan route.
struct TUsrRestriction {
  explicit TUsrRestriction(qint32 routeId = 0) { restr.DPRouteID = routeId; }
  UserRestriction restr{};
};

class TUsrRestrictionList {
public:
  int Count() const { return int(FItems.size()); }
  TUsrRestriction& Restriction(int i) { return FItems.at(size_t(i)); }
  const TUsrRestriction& Restriction(int i) const { return FItems.at(size_t(i)); }
  int GetRestrictionIndexByRouteId(qint32 routeId) const;
  TUsrRestriction* GetRestrictionByRouteId(qint32 routeId);
  TUsrRestriction& AddDefaultRestriction(qint32 routeId);
  void Delete(int i) { FItems.erase(FItems.begin() + i); }
  void Clear() { FItems.clear(); }
  void GetFromStruct(const UserProfileInfo& info);
  // Removes the restrictions of routes for which `routeExists` is false.
  void CleanUpRestrictions(const std::function<bool(qint32)>& routeExists);

private:
  std::vector<TUsrRestriction> FItems;
};

// The server record a profile was read from, shared by its copies and never changed; edits go
// into the profile's own fields and are laid over it when the profile is sent.
using TUserProfileRecord = std::shared_ptr<const UserProfile>;
// The voice-mail limits entry of a profile, shared by the profile's copies.
using TVoiceMailLimitsRecord = std::shared_ptr<const VmSettings>;
// A copy of the entry with another mirror flag: the copies of the profile that shared the entry
// keep theirs.
TVoiceMailLimitsRecord WithMirroring(const VmSettings& entry, bool mirroring);

// The settings of the user profile pages, read from and laid over the record's fields of the same
// meaning (a new profile takes the record's defaults).
struct TUserProfileSettings {
  QString DefaultPassword;
  QString MusicOnHold;
  qint32 Language = -1;
  bool VMEnable = false;
  bool EnableVelmIEUsage = false;
  bool Advanced_VelmIE = false;
  bool CanReturnCallsFromVM = false;
  bool DisableIM = false;
  qint32 DirectPickupGroup = -1;  // negative: the group number kept while not a member
  bool CallingNumber_as_DID = false;
  bool CanViewParkedCalls = false;
  bool Allow2SpecifyLocation = false;
  bool CL4VMPrompts = false;
  bool EnableMobileAccess = false;
  bool EnableVelmIEVideo = false;
  bool AllowPresenceControl = false;
  bool CRMUserAccess = false;
  bool DesktopIntegration = false;
  bool UseClientSettings = false;
  QString VelmIELayoutFile;
  qint32 VelmIELayoutFileVersion = 0;
  bool VelmIELayoutLocked = false;
  QString VelmIESettingsFile;
  qint32 VelmIESettingsFileVersion = 0;
  bool VelmIESettingsLocked = false;
  QString ZidaZerizozServer;
  bool ACDNAOnUserActive = false;
  quint32 ACDNAOnPresenceSet = 0;                // bits of Client_Presence
  quint32 RingMyPhonesForHuntGroupCallsSet = 0;  // bits of EUserPrefFlags
  bool UseCID4ExternalCalls = false;
  bool UseCID4InternalCalls = false;
  UserDevicesAccessPolicy DevicesAccessPolicy{};
  TCC_ForceSessionControlInfo SessionControlInfo{};
  qint32 CallRestrPolicy = 0;  // TUserRestriction
  bool ExternalMessaging = false;
  qint32 FailoverNodeId = 0;
  qint32 FailoverTimeout = 0;
  QString FailoverNodeUrl;
  bool PersonalCHRAllow = false;
  bool PersonalCHRFirst = false;
  bool SoftphoneEnabled = false;
  qint16 SoftphoneDSCP = 0;
  bool AllowUserAndAgentStatusControl = false;
  TCustomCADTemplateSet CADTemplates{};
  bool AllowBinding = false;
  qint32 maxMsgPeriod = 0;
  bool CanMonitor = false;
  bool CanBeMonitored = false;
  bool ConfManager = false;
  bool CanUseConfSystem = false;
  qint32 MaxConfLen = 0;
  qint32 MaxConfMembers = 0;
  bool ConfRecord = false;
  bool UseConfDID = false;
};

class TVelmUserProfile : public TGeneralProfile, public TUserProfileSettings {
public:
  TVelmUserProfile();
  ~TVelmUserProfile() override;
  TGeneralProfile* Copy() const override;
  void AssignTo(TGeneralProfile& target) const override;
  bool ExemptWhenAlien() const override { return true; }
  int GetSymmetricConflictSubType(int subType) const override { return subType; }
  QString GetConflictSubTypeName(int subType) const override;

  void GetFromSCCStruct(const TUserProfileRecord& record);
  // A record for the server: the stored one with this profile's fields laid over it. Its texts
  // and arrays point into `keep`, which must outlive the call.
  UserProfile ToRecord(std::vector<QByteArray>& keep) const;
  const UserProfile& StoredRecord() const { return *FRecord; }

  bool GetIsServiceAllowed(const QString& name) const;
  void SetIsServiceAllowed(const QString& name, bool allowed);
  // Some user not marked deleted has this profile.
  bool IsLinkedTo(const TVelmUserList& users) const;
  // Creates the rule list when there is none and reads it once.
  void ReadCallRules();
  // The rule list, made empty (never read) when there is none.
  TVelmAdminCallRuleList& MakeCallRules(const DB_ID& userId, bool allowForwardingControl);
  // This profile's rule list becomes a copy of `from`'s (read first when not yet read), every rule
  // new, so that storing this profile adds them under its own id.
  void CopyCallRulesFrom(TVelmUserProfile& from);
  // Stores the rule list's changes and frees it, its edits kept until the transaction commits;
  // a refused store keeps the list as it was and raises EVelmDllException with the code.
  void ApplyCallRules();
  // After a failed apply: the edits of a list stored in a transaction that did not commit come
  // back (true); those of a committed one are dropped.
  bool RestoreUncommittedCallRules();
  // A new profile's rules, owned by its real id, go to the deferred rules; the list is freed.
  void HandOverCallRules(const DB_ID& newId);
  TVelmAdminCallRuleList* CallRules() const { return FCallRules.get(); }

  // Password rules and options the user checks read.
  qint16 MinimunLength = 0;
  qint16 PasswordExpPeriod = 0;  // a negative stored period reads as 0
  bool Pwd_NotEqToExtension = false;
  bool Pwd_DigitsOnly = false;
  bool Pwd_NoRepeatedDigits = false;
  bool CanRegUnmanDev = false;
  bool UMviaMSExchange = false;
  bool AllowCallForwardingControll = false;
  QStringList AllowedServices;
  // Stored with the profile; no profile page changes them.
  QString VMDefaultPassword;  // 8-bit
  bool VPNEnable = false;
  bool DisableChat = false;
  QString imHistoryTruncVal;  // 8-bit
  qint32 maxMsgCount = 0;
  qint32 minMsgCount = 0;
  bool minCountEnabled = false;
  // FailoverNodeId names another member of this system's network group (false without a group).
  bool GetIsRedundancyConfigured() const;

  // The one user right (index 0): urNo 0, urYes 1.
  std::array<qint32, 1> Rights{};
  qint32 GetRight(int index) const { return index == 0 ? Rights[0] : 0; }
  // An index other than 0 is ignored.
  void SetRight(int index, qint32 value) {
    if (index == 0) Rights[0] = value;
  }
  TUsrRestrictionList Restrictions;
  DB_ID VmID = {0, -1};
  // Attached at load from the limits entry of the same name; none without one.
  TVoiceMailLimitsRecord VMSettings;

private:
  TUserProfileRecord FRecord;
  std::unique_ptr<TVelmAdminCallRuleList> FCallRules;
  TCallRulesSent FCallRulesSent;  // the edits as sent, until the commit
};

class TVelmUserProfileList : public TGeneralProfileList {
public:
  TVelmUserProfile* UserProfiles(int i) const { return static_cast<TVelmUserProfile*>(StatedObjects(i)); }
  TVelmUserProfile* ById(const DB_ID& id) const { return static_cast<TVelmUserProfile*>(GetStatedObjectsById(id)); }
  // Empties the list and reads every user profile with its voice-mail limits from the server.
  void Velm_GetUserProfileList();
  // The first profile of that name (case counts) that is neither alien nor marked deleted.
  TVelmUserProfile* GetVelmUserProfileByName(const QString& name) const;
  TVelmUserProfile* GetDefaultProfile() const { return GetVelmUserProfileByName(QStringLiteral("Default")); }
  // Raises std::logic_error "No Default user profile in the system" without one.
  DB_ID GetDefaultProfileId() const;
  void CleanUpRestrictions(const std::function<bool(qint32)>& routeExists);
  // Applies another administrator's profile changes (deleted, updated, added).
  void ProcessExternalChanges(const TExternalChangeDescr* n, TExternalChangeResult& r) override;

protected:
  DB_ID ServerNew(TGeneralProfile& p) override;
  void ServerChange(TGeneralProfile& p) override;
  void ServerDelete(TGeneralProfile& p) override;
  void ReplaceIdInUsers(TVelmUserList& users, const DB_ID& oldId, const DB_ID& newId) override;
  void AfterMerge() override;
};

// ---- administrator profiles --------------------------------------------------------------------

class TVelmAdminProfile : public TGeneralProfile {
public:
  TVelmAdminProfile();
  TGeneralProfile* Copy() const override;
  void AssignTo(TGeneralProfile& target) const override;
  QString GetConflictSubTypeName(int subType) const override;
  void GetFromSCCStruct(const IPC_DBMgr::AdminProfile& record);
  // Texts point into `keep`.
  IPC_DBMgr::AdminProfile ToRecord(QByteArray& keep) const;

  // Sections 0 to 80 (the last is the total, never sent).
  static constexpr int kSections = 81;
  // Access to a right section: 0 none, 1 modify, 2 view.
  std::array<qint32, kSections> Rights{};
  qint32 GetRight(int section) const;
  // A section outside 0..80 is ignored.
  void SetRight(int section, qint32 value);
  bool CanView(int section) const;
  bool CanModify(int section) const;
  // The name is exactly "Administrator".
  bool IsDefault() const;
  // A user of the list that is not marked deleted has this profile.
  bool IsLinkedTo(const TVelmUserList& users) const;
  // Reads the stored profile with that id into this one.
  void Velm_GetAdminProfile(const DB_ID& id);
};

class TVelmAdminProfiles : public TGeneralProfileList {
public:
  TVelmAdminProfile* AdminProfiles(int i) const { return static_cast<TVelmAdminProfile*>(StatedObjects(i)); }
  // The profile at that index; none outside the list.
  TVelmAdminProfile* GetVelmAdminProfile(int i) const;
  TVelmAdminProfile* GetVelmAdminProfileById(const DB_ID& id) const {
    return static_cast<TVelmAdminProfile*>(GetStatedObjectsById(id));
  }
  // The first profile not marked deleted with exactly that name.
  TVelmAdminProfile* GetVelmAdminProfileByName(const QString& name) const;
  // The id of the profile named "Administrator"; the null id without one.
  DB_ID GetNetAdminProfileId() const;
  void Velm_GetAdminProfileList();

protected:
  DB_ID ServerNew(TGeneralProfile& p) override;
  void ServerChange(TGeneralProfile& p) override;
  void ServerDelete(TGeneralProfile& p) override;
  void ReplaceIdInUsers(TVelmUserList& users, const DB_ID& oldId, const DB_ID& newId) override;
};
