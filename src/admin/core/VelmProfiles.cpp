/*
 * Turns the server's user and administrator profile records into editable objects and back, and
 * brings lists of them in step with the server. A list is read, cloned for editing and merged
 * back: the state mark of a profile chooses a server add, change or delete, and ids given by the
 * server replace the temporary ones. The common list class drives that merge and leaves the server
 * calls to the user and administrator lists. A user profile also keeps the raw record it came
 * from, which is the starting point when it is sent, and holds call rules that travel apart from
 * the record.
 */
#include "core/VelmProfiles.h"

#include "core/CallRuleList.h"
#include "core/CentralLists.h"
#include "core/InternMessages.h"
#include "core/VelmExceptions.h"
#include "core/VelmGroupsAll.h"
#include "core/VelmUsers.h"
#include "qtvcl/CodePage1252.h"
#include "qtvcl/TextRules.h"
#include "core/AnsiText.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

// ---- base --------------------------------------------------------------------------------------

bool TGeneralProfile::HasConflictWith(TVelmStatedObject* other, TConflictDetails& details) {
  auto* o = dynamic_cast<TGeneralProfile*>(other);
  // An object of another kind never conflicts with a profile.
  if (!o) return false;
  // One exempt side is enough to rule out the conflict.
  if ((IsAlienProfile() && ExemptWhenAlien()) || (o->IsAlienProfile() && o->ExemptWhenAlien())) return false;
  // The comparison is exact, case included: "Sales" and "sales" do not conflict here, although
  // ProfileCompare ranks them as equal.
  if (FProfileName != o->FProfileName) return false;
  details.SetConfType(octError);
  return true;
}

bool TGeneralProfile::HasSelfConflict(TConflictDetails& details, const QVariant&) {
  if (IsAlienProfile() && ExemptWhenAlien()) return false;
  // A name made of blanks alone counts as missing.
  if (!FProfileName.trimmed().isEmpty()) return false;
  details.SetConfType(octError);
  return true;
}

// Carries name, id and home system but not the object state, so code that copies a profile has to
// set the state itself where it matters, as MergeWithGhost does.
void TGeneralProfile::AssignTo(TGeneralProfile& t) const {
  t.FProfileName = FProfileName;
  t.FProfileId = FProfileId;
  t.FHomeSystem = FHomeSystem;
}

int ProfileCompare(const TGeneralProfile* a, const TGeneralProfile* b) {
  const QString x = a->ProfileName(), y = b->ProfileName();
  const qsizetype n = std::min(x.size(), y.size());
  for (qsizetype i = 0; i < n; ++i) {
    auto fold = [](QChar c) {
      const char16_t u = c.unicode();
      // Only a to z are folded; other characters compare by their code. Folding to upper case puts
      // '_' (95) after the letters: 'b' becomes 66, so "ab" sorts before "a_".
      return (u >= 'a' && u <= 'z') ? char16_t(u - 32) : u;
    };
    const char16_t p = fold(x[i]), q = fold(y[i]);
    if (p != q) return p < q ? -1 : 1;
  }
  // With an equal common part the shorter name comes first: "Sales" before "SALES 2". Names that
  // differ only in the case of a to z give 0.
  return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

QString TGeneralProfileList::GetProfileName(const DB_ID& id) const {
  auto* p = static_cast<TGeneralProfile*>(GetStatedObjectsById(id));
  // An id that is not in the list gives a null text, not an error.
  return p ? p->ProfileName() : QString();
}

// Also finds profiles marked as deleted and alien ones, which GetVelmUserProfileByName passes
// over. The name must match exactly.
int TGeneralProfileList::IndexOfName(const QString& name) const {
  for (int i = 0; i < Count(); ++i)
    if (Profiles(i)->ProfileName() == name) return i;
  return -1;
}

void TGeneralProfileList::SortProfiles() {
  std::vector<TVelmStatedObject*> items;
  while (Count() > 0) items.push_back(Extract(Count() - 1));
  // The list was emptied from its end, so this restores the earlier order, which the stable sort
  // then keeps for names that compare as equal. Until they are added again the profiles are held
  // by `items` alone.
  std::reverse(items.begin(), items.end());
  std::stable_sort(items.begin(), items.end(), [](TVelmStatedObject* a, TVelmStatedObject* b) {
    return ProfileCompare(static_cast<TGeneralProfile*>(a), static_cast<TGeneralProfile*>(b)) < 0;
  });
  for (auto* o : items) Add(o);
}

// One slot shared by all profile lists and filled from outside. It is empty until then, so it is
// tested before each call.
std::function<QString(qint32, bool&)>& TGeneralProfileList::MemberNameLookup() {
  static std::function<QString(qint32, bool&)> f;
  return f;
}

void TGeneralProfileList::AssignProfileNames(QStringList& names, std::vector<TGeneralProfile*>& objects,
                                             bool domesticOnly) {
  // Reorders the list itself, so an index taken before this call may now mean another profile.
  SortProfiles();
  for (int i = 0; i < Count(); ++i) {
    TGeneralProfile* p = Profiles(i);
    if (p->InternalObjectState() == iosDeleted || (domesticOnly && p->IsAlienProfile())) continue;
    QString name = p->ProfileName();
    if (p->IsAlienProfile()) {
      bool found = false;
      QString member;
      if (MemberNameLookup()) member = MemberNameLookup()(p->HomeSystem(), found);
      // Used both when no lookup is set and when the lookup does not know the member. A profile
      // "Sales" from member "East" reads "(East) Sales"; otherwise it reads "(<invalid group>)
      // Sales".
      if (!found) member = QStringLiteral("<invalid group>");
      name = QStringLiteral("(") + member + QStringLiteral(") ") + name;
    }
    names << name;
    // Both outputs grow in step, so a name and its profile share an index if the caller passes
    // them with equal lengths. The pointers are borrowed from this list and end with its profiles.
    objects.push_back(p);
  }
}

TGeneralProfileList& TGeneralProfileList::CloneTo(TGeneralProfileList& target) const {
  target.Clear();
  // Travels with the profiles, so the target goes on from the same count of temporary ids.
  target.FLastFakeId = FLastFakeId;
  for (int i = 0; i < Count(); ++i) target.Add(Profiles(i)->Copy());
  return target;
}

// Replays the ghost's marks on this list without any server call; the marks stay here for a later
// MergeWithClone. The ghost itself is not changed.
bool TGeneralProfileList::MergeWithGhost(const TGeneralProfileList& ghost) {
  for (int i = 0; i < ghost.Count(); ++i) {
    TGeneralProfile* g = ghost.Profiles(i);
    switch (g->InternalObjectState()) {
      case iosNew: {
        TGeneralProfile* c = g->Copy();
        // Copy does not carry the state, and this mark is what later makes MergeWithClone add the
        // profile on the server.
        c->SetInternalObjectState(iosNew);
        Add(c);
        break;
      }
      case iosDeleted: {
        const int at = GetVelmStatedObjectIndexById(g->ProfileId());
        if (at < 0) break;
        // A fake id means the server has never stored the profile, so it can go at once. One with
        // a real id must stay, marked, until the deletion has been sent.
        if (Profiles(at)->IdIsFake()) Delete(at);
        else Profiles(at)->SetInternalObjectState(iosDeleted);
        break;
      }
      case iosModified: {
        auto* e = static_cast<TGeneralProfile*>(GetStatedObjectsById(g->ProfileId()));
        if (!e) break;
        g->AssignTo(*e);
        // A profile that is still new here keeps that mark: the server has no record of it yet, so
        // it must be added, not changed.
        if (e->InternalObjectState() == iosInitial) e->SetInternalObjectState(iosModified);
        break;
      }
      case iosInitial: break;
    }
  }
  FLastFakeId = ghost.FLastFakeId;
  return true;
}

bool TGeneralProfileList::MergeWithClone(TGeneralProfileList& clone, TVelmUserList* users) {
  for (int i = 0; i < clone.Count(); ++i) {
    TGeneralProfile* p = clone.Profiles(i);
    switch (p->InternalObjectState()) {
      // Jumps past the progress step, so the progress counts marked profiles only: three profiles
      // with one modified make one step.
      case iosInitial: continue;
      case iosNew: {
        // Taken before the server's id overwrites it, because users assigned to this profile still
        // refer to the temporary id and are found by it.
        const DB_ID old = p->ProfileId();
        const DB_ID id = ServerNew(*p);
        p->SetProfileId(id);
        if (users) ReplaceIdInUsers(*users, old, id);
        break;
      }
      case iosDeleted:
        // A profile created and deleted within the same edit never reached the server, so there is
        // nothing to delete there.
        if (!p->IdIsFake()) ServerDelete(*p);
        break;
      case iosModified: ServerChange(*p); break;
    }
    ProgressStepIt();
  }
  // Replaces the contents of this list with fresh copies. A pointer to one of its profiles taken
  // before the merge must be looked up again.
  if (clone.ApplyAndClearObjectMarks()) clone.CloneTo(*this);
  AfterMerge();
  return true;
}

// ---- user profiles -----------------------------------------------------------------------------

TVoiceMailLimitsRecord WithMirroring(const VmSettings& entry, bool mirroring) {
  struct Holder {
    VmSettings record;
    QByteArray name;
  };
  auto h = std::make_shared<Holder>();
  h->record = entry;
  h->name = entry.Name ? QByteArray(entry.Name) : QByteArray();
  // Points to the holder's own bytes, so the record does not depend on the name in `entry`. A null
  // name stays null instead of turning into an empty text.
  h->record.Name = entry.Name ? h->name.data() : nullptr;
  h->record.Mirroring = mirroring;
  // The result points to the record but shares ownership of the whole holder, so the name's bytes
  // live as long as the record does.
  return TVoiceMailLimitsRecord(h, &h->record);
}

namespace {

using ansi_text::ansi;
using ansi_text::fromAnsi;

TUserProfileRecord defaultUserProfileRecord() {
  auto* r = new UserProfile;
  UserProfile_Construct(r);
  // The library fills the record, so the library must also free what hangs on it before the record
  // itself is deleted.
  return TUserProfileRecord(r, [](const UserProfile* p) {
    UserProfile_Free(const_cast<UserProfile*>(p));
    delete p;
  });
}

// A deep copy of a record its owner frees (a notification's), in memory of its own.
TUserProfileRecord cloneRecord(const UserProfile& source) {
  auto* r = new UserProfile;
  // Takes the plain fields in one go and, for the moment, the source's pointers too. Each of these
  // is replaced below; one left out would dangle as soon as the source is freed.
  std::memcpy(static_cast<void*>(r), &source, sizeof source);
  UserProfileInfo& i = r->info;
  // The record is packed: its text pointers are read and written through their offsets.
  for (size_t at : {offsetof(UserProfileInfo, MOH_Playlist), offsetof(UserProfileInfo, FailoverVelmNodeURL),
                    offsetof(UserProfileInfo, VelmIELayoutFile), offsetof(UserProfileInfo, VelmIESettingsFile),
                    offsetof(UserProfileInfo, ZidaZerizozServer), offsetof(UserProfileInfo, imHistoryTruncVal),
                    offsetof(UserProfileInfo, Profile_Name), offsetof(UserProfileInfo, Default_Password),
                    offsetof(UserProfileInfo, VM_Default_Password)}) {
    unsigned char* field = reinterpret_cast<unsigned char*>(&i) + at;
    char* text = nullptr;
    std::memcpy(static_cast<void*>(&text), field, sizeof text);
    // A null text stays null, and the deleter's delete[] accepts that.
    if (!text) continue;
    const size_t n = std::strlen(text) + 1;
    char* copy = new char[n];
    std::memcpy(copy, text, n);
    std::memcpy(field, static_cast<const void*>(&copy), sizeof copy);
  }
  // The count is kept and only the array is replaced; an empty list gets a null pointer, whatever
  // the source had there.
  if (i.UserRestrictions.len > 0) {
    auto* v = new UserRestriction[i.UserRestrictions.len];
    std::memcpy(static_cast<void*>(v), i.UserRestrictions.val, sizeof(UserRestriction) * i.UserRestrictions.len);
    i.UserRestrictions.val = v;
  } else {
    i.UserRestrictions.val = nullptr;
  }
  // The texts and the array come from new[] here, so they are released with delete[] and not with
  // UserProfile_Free. The texts named here must be the same as those copied above.
  return TUserProfileRecord(r, [](const UserProfile* p) {
    const UserProfileInfo& i = p->info;
    for (char* t : {i.MOH_Playlist, i.FailoverVelmNodeURL, i.VelmIELayoutFile, i.VelmIESettingsFile,
                    i.ZidaZerizozServer, i.imHistoryTruncVal, i.Profile_Name, i.Default_Password,
                    i.VM_Default_Password})
      delete[] t;
    delete[] i.UserRestrictions.val;
    delete p;
  });
}

// Moves a list element into a record of its own; the slot is left empty for the list's free.
TUserProfileRecord takeOver(UserProfile& slot) {
  auto* r = new UserProfile;
  std::memcpy(static_cast<void*>(r), &slot, sizeof slot);
  // The pointers now belong to the new record. With the slot zeroed, freeing the list later finds
  // nothing in it, so each text is freed once.
  std::memset(static_cast<void*>(&slot), 0, sizeof slot);
  return TUserProfileRecord(r, [](const UserProfile* p) {
    UserProfile_Free(const_cast<UserProfile*>(p));
    delete p;
  });
}

}  // namespace

// ---- restrictions ------------------------------------------------------------------------------

int TUsrRestrictionList::GetRestrictionIndexByRouteId(qint32 routeId) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[size_t(i)].restr.DPRouteID == routeId) return i;
  return -1;
}

TUsrRestriction* TUsrRestrictionList::GetRestrictionByRouteId(qint32 routeId) {
  const int i = GetRestrictionIndexByRouteId(routeId);
  // Points into the list, so it must not be kept across a call that adds or removes restrictions.
  return i < 0 ? nullptr : &FItems[size_t(i)];
}

TUsrRestriction& TUsrRestrictionList::AddDefaultRestriction(qint32 routeId) {
  // Does not look for an entry with the same route. With two of them GetRestrictionIndexByRouteId
  // would return the first, so look the route up before adding.
  FItems.emplace_back(routeId);
  return FItems.back();
}

void TUsrRestrictionList::GetFromStruct(const UserProfileInfo& info) {
  FItems.clear();
  for (xrpc_uint32_t i = 0; i < info.UserRestrictions.len; ++i) {
    TUsrRestriction r;
    // Copied by value; the record's array is not referred to afterwards.
    r.restr = info.UserRestrictions.val[i];
    FItems.push_back(r);
  }
}

void TUsrRestrictionList::CleanUpRestrictions(const std::function<bool(qint32)>& routeExists) {
  std::erase_if(FItems, [&](const TUsrRestriction& r) { return !routeExists(r.restr.DPRouteID); });
}

// ---- user profiles -----------------------------------------------------------------------------

TVelmUserProfile::TVelmUserProfile() : FRecord(defaultUserProfileRecord()) { GetFromSCCStruct(FRecord); }

TVelmUserProfile::~TVelmUserProfile() = default;

TGeneralProfile* TVelmUserProfile::Copy() const {
  auto* c = new TVelmUserProfile;
  AssignTo(*c);
  return c;
}

void TVelmUserProfile::AssignTo(TGeneralProfile& target) const {
  TGeneralProfile::AssignTo(target);
  auto& t = static_cast<TVelmUserProfile&>(target);
  // Source and copy share the raw record. That works because it is not changed once held: ToRecord
  // edits a byte copy, and a newer record replaces the pointer.
  t.FRecord = FRecord;
  t.MinimunLength = MinimunLength;
  t.PasswordExpPeriod = PasswordExpPeriod;
  t.Pwd_NotEqToExtension = Pwd_NotEqToExtension;
  t.Pwd_DigitsOnly = Pwd_DigitsOnly;
  t.Pwd_NoRepeatedDigits = Pwd_NoRepeatedDigits;
  t.CanRegUnmanDev = CanRegUnmanDev;
  t.UMviaMSExchange = UMviaMSExchange;
  t.AllowCallForwardingControll = AllowCallForwardingControll;
  t.AllowedServices = AllowedServices;
  t.VMDefaultPassword = VMDefaultPassword;
  t.VPNEnable = VPNEnable;
  t.DisableChat = DisableChat;
  t.imHistoryTruncVal = imHistoryTruncVal;
  t.maxMsgCount = maxMsgCount;
  t.minMsgCount = minMsgCount;
  t.minCountEnabled = minCountEnabled;
  // Assigns the settings base class as a whole, so a member added there is copied without a line
  // here. A member added to TVelmUserProfile itself needs its own line.
  static_cast<TUserProfileSettings&>(t) = *this;
  t.Rights[0] = Rights[0];
  t.Restrictions = Restrictions;
  t.VmID = VmID;
  t.VMSettings = VMSettings;
  // The target gets a rule list of its own, not a shared one. If the source holds none, the target
  // keeps what it had.
  if (FCallRules) {
    if (!t.FCallRules)
      t.FCallRules = std::make_unique<TVelmAdminCallRuleList>(FCallRules->GetOwnerID(true),
                                                              FCallRules->AllowUnconditionalRule(),
                                                              FCallRules->GetOwnerID(false));
    t.FCallRules->CopyFrom(*FCallRules);
    t.FCallRules->FDoNotLoad = FCallRules->FDoNotLoad;
  }
}

QString TVelmUserProfile::GetConflictSubTypeName(int subType) const {
  if (subType == 0) return QStringLiteral("Duplicate Profile Name");
  if (subType == 1) return QStringLiteral("Profile In Use");
  return TGeneralProfile::GetConflictSubTypeName(subType);
}

// Does not touch VMSettings or the call rules, so a profile refreshed by ProcessExternalChanges
// keeps both.
void TVelmUserProfile::GetFromSCCStruct(const TUserProfileRecord& record) {
  FRecord = record;
  const UserProfile& r = *record;
  FProfileId = Id(r.Profile_ID);
  // A null name reads as empty, and the name is limited to 31 characters.
  FProfileName = QString::fromUtf8(r.info.Profile_Name ? r.info.Profile_Name : "").left(31);
  FHomeSystem = r.info.HomeSystem;
  MinimunLength = r.info.MinPwdLength;
  // A negative period reads as 0: -1 becomes 0, while 30 stays 30.
  PasswordExpPeriod = std::max<qint16>(0, r.info.Password_Exp_Period);
  Pwd_NotEqToExtension = r.info.Pwd_NE_Ext;
  Pwd_DigitsOnly = r.info.Numeric_Pwd_Only;
  Pwd_NoRepeatedDigits = r.info.No_Pwd_Repeats;
  CanRegUnmanDev = r.info.Registers_Devices;
  UMviaMSExchange = r.info.UM_via_MS_Exchange;
  AllowCallForwardingControll = r.info.DTMF_Allow_Call_Forwarding;
  AllowedServices = qtvcl::TextRules::FromCommaText(
      fromAnsi(QByteArray(r.info.Allowed_Services, qsizetype(strnlen(r.info.Allowed_Services, sizeof r.info.Allowed_Services))).constData()));
  Rights[0] = qint32(r.info.UserRights[0]._UserRightType);
  Restrictions.GetFromStruct(r.info);
  VmID = Id(r.info.VmID);
  const UserProfileInfo& i = r.info;
  // The profile's texts other than its name are 8-bit.
  auto text = [](const char* t) { return fromAnsi(t); };
  DefaultPassword = text(i.Default_Password);
  VMDefaultPassword = text(i.VM_Default_Password);
  VPNEnable = i.VPN_Enable;
  DisableChat = i.Disable_Chat;
  imHistoryTruncVal = text(i.imHistoryTruncVal);
  maxMsgCount = i.maxMsgCount;
  minMsgCount = i.minMsgCount;
  minCountEnabled = i.minCountEnabled;
  MusicOnHold = text(i.MOH_Playlist);
  Language = i.Language;
  VMEnable = i.VM_Enable;
  EnableVelmIEUsage = i.VelmIE_User;
  Advanced_VelmIE = i.Advanced_VelmIE;
  CanReturnCallsFromVM = i.Returns_Calls_From_VM;
  DisableIM = i.Disable_IM;
  DirectPickupGroup = i.Direct_Pickup_Group;
  CallingNumber_as_DID = i.Calling_number_as_DID;
  CanViewParkedCalls = i.View_parked_calls;
  Allow2SpecifyLocation = i.Allow2SpecifyLocation;
  CL4VMPrompts = i.Use_Call_Language_4_VM_Prompts;
  EnableMobileAccess = i.Mobile_Access;
  EnableVelmIEVideo = i.EnableVelmIEVideo;
  AllowPresenceControl = i.AllowPresenceControl;
  CRMUserAccess = i.CRM_UserAccess;
  DesktopIntegration = i.Desktop_Integration;
  UseClientSettings = i.UseClientSettings;
  VelmIELayoutFile = text(i.VelmIELayoutFile);
  VelmIELayoutFileVersion = i.VelmIELayoutFileVersion;
  VelmIELayoutLocked = i.VelmIELayoutLocked;
  VelmIESettingsFile = text(i.VelmIESettingsFile);
  VelmIESettingsFileVersion = i.VelmIESettingsFileVersion;
  VelmIESettingsLocked = i.VelmIESettingsLocked;
  ZidaZerizozServer = text(i.ZidaZerizozServer);
  ACDNAOnUserActive = i.ACDNotAvailOnUserActive;
  ACDNAOnPresenceSet = i.ACDNotAvailOnPresence.__bits;
  RingMyPhonesForHuntGroupCallsSet = i.Flags.__bits;
  UseCID4ExternalCalls = i.UseMyCID4Ext2Ext;
  UseCID4InternalCalls = i.UseMyCID4Int2Ext;
  DevicesAccessPolicy = i.DevicesAccessPolicy;
  SessionControlInfo = i.SessionControlInfo;
  CallRestrPolicy = qint32(i.Call_Restriction_Policy);
  ExternalMessaging = i.External_Messaging;
  FailoverNodeId = i.FailoverVelmNodeID;
  FailoverTimeout = i.FailoverTimeout;
  FailoverNodeUrl = text(i.FailoverVelmNodeURL);
  PersonalCHRAllow = i.Allow_Personal_CHR;
  PersonalCHRFirst = i.Personal_CHR_First;
  SoftphoneEnabled = i.softphone_enabled;
  SoftphoneDSCP = i.softphone_dscp;
  AllowUserAndAgentStatusControl = i.DTMF_Allow_Status_Control;
  CADTemplates = i.cad_templates;
  AllowBinding = i.AllowBindExternal;
  maxMsgPeriod = i.maxMsgPeriod;
  CanMonitor = i.CanMonitor;
  CanBeMonitored = i.CanBeMonitored;
  ConfManager = i.Conf_Manager;
  CanUseConfSystem = i.Can_use_conf_system;
  MaxConfLen = i.Max_conf_len;
  MaxConfMembers = i.Max_conf_members;
  ConfRecord = i.Conf_record;
  UseConfDID = i.Use_conf_DID;
}

// The returned record points into `keep`, which must stay alive and unchanged for as long as the
// record is used.
UserProfile TVelmUserProfile::ToRecord(std::vector<QByteArray>& keep) const {
  UserProfile r;
  // Starts from the raw record, so fields this class does not model go back to the server as they
  // came.
  std::memcpy(static_cast<void*>(&r), FRecord.get(), sizeof r);
  keep.clear();
  // Ten entries follow: the name, eight 8-bit texts and the restrictions. That is within the
  // reserve, so the vector does not move its elements while the record points to their bytes.
  keep.reserve(14);
  keep.push_back(FProfileName.toUtf8());
  r.Profile_ID = Rec(FProfileId);
  r.info.Profile_Name = keep.back().data();
  r.info.HomeSystem = FHomeSystem;
  r.info.MinPwdLength = MinimunLength;
  r.info.Password_Exp_Period = PasswordExpPeriod;
  r.info.Pwd_NE_Ext = Pwd_NotEqToExtension;
  r.info.Numeric_Pwd_Only = Pwd_DigitsOnly;
  r.info.No_Pwd_Repeats = Pwd_NoRepeatedDigits;
  r.info.Registers_Devices = CanRegUnmanDev;
  r.info.UM_via_MS_Exchange = UMviaMSExchange;
  r.info.DTMF_Allow_Call_Forwarding = AllowCallForwardingControll;
  UserProfileInfo& i = r.info;
  // An 8-bit text within the record's bound.
  auto text = [&keep](const QString& v, qsizetype bound) {
    // The cut is made after the conversion and so counts bytes: a playlist name of 40 bytes is
    // sent as its first 31. The byte array adds the closing zero.
    keep.push_back(ansi(v).left(bound));
    return keep.back().data();
  };
  i.Default_Password = text(DefaultPassword, 47);
  i.VM_Default_Password = text(VMDefaultPassword, 47);
  i.VPN_Enable = VPNEnable;
  i.Disable_Chat = DisableChat;
  i.imHistoryTruncVal = text(imHistoryTruncVal, 127);
  i.maxMsgCount = maxMsgCount;
  i.minMsgCount = minMsgCount;
  i.minCountEnabled = minCountEnabled;
  i.MOH_Playlist = text(MusicOnHold, 31);
  i.Language = Language;
  i.VM_Enable = VMEnable;
  i.VelmIE_User = EnableVelmIEUsage;
  i.Advanced_VelmIE = Advanced_VelmIE;
  i.Returns_Calls_From_VM = CanReturnCallsFromVM;
  i.Disable_IM = DisableIM;
  i.Direct_Pickup_Group = DirectPickupGroup;
  i.Calling_number_as_DID = CallingNumber_as_DID;
  i.View_parked_calls = CanViewParkedCalls;
  i.Allow2SpecifyLocation = Allow2SpecifyLocation;
  i.Use_Call_Language_4_VM_Prompts = CL4VMPrompts;
  i.Mobile_Access = EnableMobileAccess;
  i.EnableVelmIEVideo = EnableVelmIEVideo;
  i.AllowPresenceControl = AllowPresenceControl;
  i.CRM_UserAccess = CRMUserAccess;
  i.Desktop_Integration = DesktopIntegration;
  i.UseClientSettings = UseClientSettings;
  i.VelmIELayoutFile = text(VelmIELayoutFile, 31);
  i.VelmIELayoutFileVersion = VelmIELayoutFileVersion;
  i.VelmIELayoutLocked = VelmIELayoutLocked;
  i.VelmIESettingsFile = text(VelmIESettingsFile, 31);
  i.VelmIESettingsFileVersion = VelmIESettingsFileVersion;
  i.VelmIESettingsLocked = VelmIESettingsLocked;
  i.ZidaZerizozServer = text(ZidaZerizozServer, 255);
  i.ACDNotAvailOnUserActive = ACDNAOnUserActive;
  i.ACDNotAvailOnPresence.__bits = ACDNAOnPresenceSet;
  i.Flags.__bits = RingMyPhonesForHuntGroupCallsSet;
  i.UseMyCID4Ext2Ext = UseCID4ExternalCalls;
  i.UseMyCID4Int2Ext = UseCID4InternalCalls;
  i.DevicesAccessPolicy = DevicesAccessPolicy;
  i.SessionControlInfo = SessionControlInfo;
  i.Call_Restriction_Policy = TUserRestriction(CallRestrPolicy);
  i.External_Messaging = ExternalMessaging;
  i.FailoverVelmNodeID = FailoverNodeId;
  i.FailoverTimeout = FailoverTimeout;
  i.FailoverVelmNodeURL = text(FailoverNodeUrl, 255);
  i.Allow_Personal_CHR = PersonalCHRAllow;
  i.Personal_CHR_First = PersonalCHRFirst;
  i.softphone_enabled = SoftphoneEnabled;
  i.softphone_dscp = SoftphoneDSCP;
  i.DTMF_Allow_Status_Control = AllowUserAndAgentStatusControl;
  i.cad_templates = CADTemplates;
  i.AllowBindExternal = AllowBinding;
  i.maxMsgPeriod = maxMsgPeriod;
  i.CanMonitor = CanMonitor;
  i.CanBeMonitored = CanBeMonitored;
  i.Conf_Manager = ConfManager;
  i.Can_use_conf_system = CanUseConfSystem;
  i.Max_conf_len = MaxConfLen;
  i.Max_conf_members = MaxConfMembers;
  i.Conf_record = ConfRecord;
  i.Use_conf_DID = UseConfDID;
  // From here to the user right, fixed values replace whatever the raw record held.
  r.info.PlanID = RecDB_ID{0, -1};
  r.info.VmID = Rec(VmID);
  r.info.ModifiedSystem = 0;
  std::memset(static_cast<void*>(&r.info.ModifiedTS), 0, sizeof r.info.ModifiedTS);
  r.info.UserRights[0].RightId = 1;
  r.info.UserRights[0]._UserRightType = UserRightType(Rights[0]);
  const QByteArray services = ansi(qtvcl::TextRules::CommaText(AllowedServices)).left(63);
  // Cleared first, so a shorter list leaves no tail of the former one. At most 63 bytes are then
  // copied in.
  std::memset(r.info.Allowed_Services, 0, sizeof r.info.Allowed_Services);
  std::memcpy(r.info.Allowed_Services, services.constData(), size_t(services.size()));
  // Sized for at least one entry, though with no restrictions the record gets length 0 and a null
  // pointer. Two restrictions give a buffer of two entries and length 2.
  QByteArray restrictions(qsizetype(sizeof(UserRestriction)) * std::max(1, Restrictions.Count()), '\0');
  auto* v = reinterpret_cast<UserRestriction*>(restrictions.data());
  for (int i = 0; i < Restrictions.Count(); ++i) v[i] = Restrictions.Restriction(i).restr;
  keep.push_back(std::move(restrictions));
  r.info.UserRestrictions.len = xrpc_uint32_t(Restrictions.Count());
  r.info.UserRestrictions.val = Restrictions.Count() ? reinterpret_cast<UserRestriction*>(keep.back().data()) : nullptr;
  return r;
}

bool TVelmUserProfile::GetIsRedundancyConfigured() const {
  if (FailoverNodeId == 0) return false;
  const KDB_VelmGroups::TVelmGroupMember* me = GlobalVelmGroup().MySelf();
  // A node equal to this system's own id is no failover target. With own id 3, node 5 gives true
  // and node 3 false; if this system is not found in the group, the answer is false as well.
  return me && FailoverNodeId != me->member_id;
}

bool TVelmUserProfile::GetIsServiceAllowed(const QString& name) const {
  return AllowedServices.contains(name, Qt::CaseInsensitive);
}

void TVelmUserProfile::SetIsServiceAllowed(const QString& name, bool allowed) {
  // Compares without case, so allowing "Fax" when "fax" is listed adds no second entry.
  if (GetIsServiceAllowed(name) == allowed) return;
  if (allowed) {
    AllowedServices << name;
    return;
  }
  for (int i = 0; i < AllowedServices.size(); ++i)
    if (AllowedServices[i].compare(name, Qt::CaseInsensitive) == 0) {
      AllowedServices.removeAt(i);
      return;
    }
}

bool TVelmUserProfile::IsLinkedTo(const TVelmUserList& users) const {
  for (int i = 0; i < users.Count(); ++i) {
    const TVelmUser* u = users.VelmUsers(i);
    // Users marked as deleted do not count, so a profile whose last user is deleted in the same
    // edit is already unlinked.
    if (u->InternalObjectState() != iosDeleted && DB_IDCmp(u->ProfileID, FProfileId) == 0) return true;
  }
  return false;
}

void TVelmUserProfile::ReadCallRules() {
  // Loads at most once. A list made by MakeCallRules or CopyCallRulesFrom also counts as present
  // and is not replaced by the system's rules.
  if (!FCallRules) {
    // The rules belong to the profile and to no user: the first id is the user's and the last the
    // profile's, the one GetOwnerID(false) and SetOwnerID(false, ...) handle.
    FCallRules = std::make_unique<TVelmAdminCallRuleList>(DB_ID{0, -1}, AllowCallForwardingControll, FProfileId);
    FCallRules->GetCallRuleList(false);
    FCallRules->FDoNotLoad = true;
  }
}

TVelmAdminCallRuleList& TVelmUserProfile::MakeCallRules(const DB_ID& userId, bool allowForwardingControl) {
  // The arguments matter only when the list is created; an existing list is returned as it is.
  // Nothing is read from the system here.
  if (!FCallRules) FCallRules = std::make_unique<TVelmAdminCallRuleList>(userId, allowForwardingControl, FProfileId);
  return *FCallRules;
}

void TVelmUserProfile::CopyCallRulesFrom(TVelmUserProfile& from) {
  if (&from == this) return;
  // A profile not yet stored has no rules on the system to read.
  if (from.InternalObjectState() != iosNew) from.ReadCallRules();
  // Happens for a new source profile without rules; the rules of this profile then stay as they
  // are.
  if (!from.FCallRules) return;
  if (!FCallRules)
    FCallRules = std::make_unique<TVelmAdminCallRuleList>(from.FCallRules->GetOwnerID(true),
                                                          from.FCallRules->AllowUnconditionalRule(), FProfileId);
  FCallRules->CopyFrom(*from.FCallRules);
  // The copied rules still name the source as their owner. They need this profile's id, and the
  // mark as new below, to be stored as rules of its own.
  FCallRules->SetOwnerID(false, FProfileId);
  FCallRules->MarkAsNew();
  FCallRules->FDoNotLoad = true;
}

void TVelmUserProfile::HandOverCallRules(const DB_ID& newId) {
  if (!FCallRules) return;
  // The real id exists only after the server has added the profile, and the rules must carry it
  // before they are handed over.
  FCallRules->SetOwnerID(false, newId);
  AddDeferredCallRules(FCallRules.get());
  // The deferred copy stores them; this profile reads them again on its next use.
  FCallRules.reset();
}

void TVelmUserProfile::ApplyCallRules() {
  // AssignTo does not copy FCallRulesSent, so RestoreUncommittedCallRules must be called on the
  // same object that sent the rules, not on a copy.
  FCallRulesSent.Apply(FCallRules, QStringLiteral("user profile %1").arg(ProfileName()));
}

bool TVelmUserProfile::RestoreUncommittedCallRules() { return FCallRulesSent.Restore(FCallRules); }

void TVelmUserProfileList::Velm_GetUserProfileList() {
  Clear();
  VmSettingsList vm;
  // Both lists are zeroed before the guard exists, so if either server call throws, the guard
  // frees empty lists and not random pointers.
  std::memset(static_cast<void*>(&vm), 0, sizeof vm);
  UserProfileList l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  struct Release {
    UserProfileList* l;
    VmSettingsList* vm;
    ~Release() {
      UserProfileList_Free(l);
      VmSettingsList_Free(vm);
    }
  } release{&l, &vm};
  DMC_AdminGetVmSettingsList(&vm);
  GetUserProfileList(l);
  for (xrpc_uint32_t i = 0; i < l.List.len; ++i) {
    auto* p = new TVelmUserProfile;
    // Leaves the slot in the list empty; the profile owns the texts from here on.
    p->GetFromSCCStruct(takeOver(l.List.val[i]));
    const QByteArray name = p->ProfileName().toUtf8();
    for (xrpc_uint32_t k = 0; k < vm.List.len; ++k) {
      VmSettings& e = vm.List.val[k];
      // Settings are matched to profiles by the exact UTF-8 bytes of the name. An entry already
      // taken has a null name after the zeroing below and is skipped, so no two profiles own the
      // same settings.
      if (!e.Name || name != e.Name) continue;
      auto* copy = new VmSettings;
      std::memcpy(static_cast<void*>(copy), &e, sizeof e);
      std::memset(static_cast<void*>(&e), 0, sizeof e);  // the copy owns the texts now
      p->VMSettings = TVoiceMailLimitsRecord(copy, [](const VmSettings* s) {
        VmSettings_Free(const_cast<VmSettings*>(s));
        delete s;
      });
      // The first match ends the search. A profile without a match keeps VMSettings unset.
      break;
    }
    Add(p);
  }
}

TVelmUserProfile* TVelmUserProfileList::GetVelmUserProfileByName(const QString& name) const {
  for (int i = 0; i < Count(); ++i) {
    TVelmUserProfile* p = UserProfiles(i);
    // Alien profiles may bear the same name as one of this system, so only domestic ones that are
    // not deleted qualify.
    if (p->ProfileName() == name && !p->IsAlienProfile() && p->InternalObjectState() != iosDeleted) return p;
  }
  return nullptr;
}

DB_ID TVelmUserProfileList::GetDefaultProfileId() const {
  const TVelmUserProfile* p = GetDefaultProfile();
  // A missing default profile is an error here, while GetNetAdminProfileId returns the id {0, -1}
  // in the like case.
  if (!p) throw std::logic_error("No Default user profile in the system");
  return p->ProfileId();
}

void TVelmUserProfileList::CleanUpRestrictions(const std::function<bool(qint32)>& routeExists) {
  for (int i = 0; i < Count(); ++i) UserProfiles(i)->Restrictions.CleanUpRestrictions(routeExists);
}

void TVelmUserProfileList::ProcessExternalChanges(const TExternalChangeDescr* d, TExternalChangeResult& r) {
  r = TExternalChangeResult();
  // Set even when there is no notification to work through.
  r.Modified = true;
  const TAdminUINotification* n = d ? d->Notification : nullptr;
  if (!n) return;
  for (xrpc_uint32_t i = 0; i < n->del_UserProfiles.List.len; ++i) {
    const DB_ID id = Id(n->del_UserProfiles.List.val[i]);
    const int at = GetVelmStatedObjectIndexById(id);
    if (at < 0) continue;
    // Counts only deletions that hit unsaved edits: if three profiles are deleted and one of them
    // was modified here, the result is 1. It must be tested before the profile is gone.
    if (UserProfiles(at)->InternalObjectState() == iosModified) ++r.Deleted;
    Delete(at);
  }
  for (xrpc_uint32_t i = 0; i < n->upd_UserProfiles.List.len; ++i) {
    TVelmUserProfile* p = ById(Id(n->upd_UserProfiles.List.val[i].Profile_ID));
    // An update for a profile that is not listed is ignored; it is not added from here.
    if (!p) continue;
    if (p->InternalObjectState() == iosModified) ++r.Changed;
    // The server's version replaces any unsaved edit, which is why the edit is counted first. The
    // record is cloned because the notification frees its own.
    p->GetFromSCCStruct(cloneRecord(n->upd_UserProfiles.List.val[i]));
    p->SetInternalObjectState(iosInitial);
  }
  for (xrpc_uint32_t i = 0; i < n->add_UserProfiles.List.len; ++i) {
    const UserProfile& rec = n->add_UserProfiles.List.val[i];
    // An id that is already listed is skipped, so a repeated notification makes no second profile.
    if (ById(Id(rec.Profile_ID))) continue;
    auto* p = new TVelmUserProfile;
    p->GetFromSCCStruct(cloneRecord(rec));
    Add(p);
  }
}

DB_ID TVelmUserProfileList::ServerNew(TGeneralProfile& p) {
  auto& up = static_cast<TVelmUserProfile&>(p);
  // Has to outlive the server call, as the record's texts and restrictions lie in it.
  std::vector<QByteArray> keep;
  UserProfile r = up.ToRecord(keep);
  const DB_ID id = AddUserProfile(r.info);
  NotifyAllForms(VELM_USER_PROFILE_CHANGE, 0, 0);
  // Needs the id just returned, so it cannot run earlier. MergeWithClone puts the same id into the
  // profile afterwards.
  up.HandOverCallRules(id);
  return id;
}

void TVelmUserProfileList::ServerChange(TGeneralProfile& p) {
  auto& up = static_cast<TVelmUserProfile&>(p);
  std::vector<QByteArray> keep;
  UserProfile r = up.ToRecord(keep);
  UpdateUserProfile(r);
  NotifyAllForms(VELM_USER_PROFILE_CHANGE, 0, 0);
  // The profile already has its real id here, so its rules are applied directly and not deferred
  // as in ServerNew.
  up.ApplyCallRules();
}

void TVelmUserProfileList::ServerDelete(TGeneralProfile& p) {
  DeleteUserProfile(p.ProfileId());
  NotifyAllForms(VELM_USER_PROFILE_CHANGE, 0, 0);
}

void TVelmUserProfileList::ReplaceIdInUsers(TVelmUserList& users, const DB_ID& o, const DB_ID& n) {
  users.ReplaceUserProfileId(o, n);
}

void TVelmUserProfileList::AfterMerge() { NotifyAllForms(VELM_USER_LIST_UPDATED, 0, 0); }

// ---- administrator profiles --------------------------------------------------------------------

TVelmAdminProfile::TVelmAdminProfile() = default;

TGeneralProfile* TVelmAdminProfile::Copy() const {
  auto* c = new TVelmAdminProfile;
  AssignTo(*c);
  return c;
}

void TVelmAdminProfile::AssignTo(TGeneralProfile& target) const {
  TGeneralProfile::AssignTo(target);
  static_cast<TVelmAdminProfile&>(target).Rights = Rights;
}

QString TVelmAdminProfile::GetConflictSubTypeName(int subType) const {
  if (subType == 0) return QStringLiteral("Duplicate Profile Name");
  return TGeneralProfile::GetConflictSubTypeName(subType);
}

void TVelmAdminProfile::GetFromSCCStruct(const IPC_DBMgr::AdminProfile& r) {
  FProfileId = Id(r.ProfileID);
  FProfileName = fromAnsi(r.info.ProfileName).left(31);
  // Entries name their section; sections no entry names keep their value.
  for (const auto& right : r.info.List) SetRight(int(right.RightId), right.AccessType);
}

IPC_DBMgr::AdminProfile TVelmAdminProfile::ToRecord(QByteArray& keep) const {
  IPC_DBMgr::AdminProfile r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  // Holds the name's bytes for the record, so it must live until the server call has returned.
  keep = ansi(FProfileName);
  r.ProfileID = Rec(FProfileId);
  r.info.ProfileName = keep.data();
  for (int i = 0; i < 80; ++i) {
    // The whole list is written, entry i for section i, so sections without access are sent as
    // well.
    r.info.List[i].RightId = IPC_DBMgr::AdminRightType(i);
    r.info.List[i].AccessType = IPC_DBMgr::AdminAccessType(Rights[size_t(i)]);
  }
  return r;
}

qint32 TVelmAdminProfile::GetRight(int section) const {
  // A section outside the range reads as no access, so both CanView and CanModify refuse it.
  return section >= 0 && section < kSections ? Rights[size_t(section)] : qint32(IPC_DBMgr::aatNo);
}

void TVelmAdminProfile::SetRight(int section, qint32 value) {
  if (section >= 0 && section < kSections) Rights[size_t(section)] = value;
}

// Any value but aatNo allows viewing, while CanModify asks for aatYes exactly; any other value
// therefore means view only.
bool TVelmAdminProfile::CanView(int section) const { return GetRight(section) != IPC_DBMgr::aatNo; }

bool TVelmAdminProfile::CanModify(int section) const { return GetRight(section) == IPC_DBMgr::aatYes; }

// The default profile is known by its exact name alone, the same one GetNetAdminProfileId looks
// for.
bool TVelmAdminProfile::IsDefault() const { return FProfileName == QLatin1String("Administrator"); }

bool TVelmAdminProfile::IsLinkedTo(const TVelmUserList& users) const {
  for (int i = 0; i < users.Count(); ++i) {
    const TVelmUser* u = users.VelmUsers(i);
    // Compares the user's AdminProfileID, where the user profile's version compares ProfileID.
    if (u->InternalObjectState() != iosDeleted && DB_IDCmp(u->AdminProfileID, FProfileId) == 0) return true;
  }
  return false;
}

void TVelmAdminProfile::Velm_GetAdminProfile(const DB_ID& id) {
  IPC_DBMgr::AdminProfile r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  struct Release {
    IPC_DBMgr::AdminProfile* r;
    // Frees the record whether the call returns or throws. GetFromSCCStruct has copied what it
    // needs by then.
    ~Release() { IPC_DBMgr::AdminProfile_Free(r); }
  } release{&r};
  GetAdminProfile(r, id);
  GetFromSCCStruct(r);
}

TVelmAdminProfile* TVelmAdminProfiles::GetVelmAdminProfile(int i) const {
  // An index out of range gives null and not an error, so the result has to be tested.
  return i >= 0 && i < Count() ? AdminProfiles(i) : nullptr;
}

TVelmAdminProfile* TVelmAdminProfiles::GetVelmAdminProfileByName(const QString& name) const {
  for (int i = 0; i < Count(); ++i) {
    TVelmAdminProfile* p = AdminProfiles(i);
    if (p->InternalObjectState() != iosDeleted && p->ProfileName() == name) return p;
  }
  return nullptr;
}

DB_ID TVelmAdminProfiles::GetNetAdminProfileId() const {
  const TVelmAdminProfile* p = GetVelmAdminProfileByName(QStringLiteral("Administrator"));
  return p ? p->ProfileId() : DB_ID{0, -1};
}

void TVelmAdminProfiles::Velm_GetAdminProfileList() {
  Clear();
  IPC_DBMgr::AdminProfileList l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  struct Release {
    IPC_DBMgr::AdminProfileList* l;
    ~Release() { IPC_DBMgr::AdminProfileList_Free(l); }
  } release{&l};
  GetAdminProfileList(l);
  for (xrpc_uint32_t i = 0; i < l.List.len; ++i) {
    auto* p = new TVelmAdminProfile;
    // Copies the values out, so the guard can free the whole list at the end; no slot is taken
    // over as for user profiles.
    p->GetFromSCCStruct(l.List.val[i]);
    Add(p);
  }
}

DB_ID TVelmAdminProfiles::ServerNew(TGeneralProfile& p) {
  QByteArray keep;
  IPC_DBMgr::AdminProfile r = static_cast<TVelmAdminProfile&>(p).ToRecord(keep);
  // Only the info part is sent. The id comes back from the server, and MergeWithClone stores it in
  // the profile.
  return AddAdminProfile(r.info);
}

void TVelmAdminProfiles::ServerChange(TGeneralProfile& p) {
  QByteArray keep;
  IPC_DBMgr::AdminProfile r = static_cast<TVelmAdminProfile&>(p).ToRecord(keep);
  UpdateAdminProfile(r);
}

void TVelmAdminProfiles::ServerDelete(TGeneralProfile& p) { DeleteAdminProfile(p.ProfileId()); }

void TVelmAdminProfiles::ReplaceIdInUsers(TVelmUserList& users, const DB_ID& o, const DB_ID& n) {
  // Exchanges the administrator profile id of the users; the user profile list does the same for
  // theirs.
  users.ReplaceAdminProfileId(o, n);
}
