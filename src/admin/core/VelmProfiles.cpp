#include "core/VelmProfiles.h"

#include "core/CentralLists.h"
#include "core/InternMessages.h"
#include "core/VelmUsers.h"
#include "qtvcl/CodePage1252.h"

#include <algorithm>
#include <cstring>

// ---- base --------------------------------------------------------------------------------------

bool TGeneralProfile::HasConflictWith(TVelmStatedObject* other, TConflictDetails& details) {
  auto* o = dynamic_cast<TGeneralProfile*>(other);
  if (!o) return false;
  if ((IsAlienProfile() && ExemptWhenAlien()) || (o->IsAlienProfile() && o->ExemptWhenAlien())) return false;
  if (FProfileName != o->FProfileName) return false;
  details.SetConfType(octError);
  return true;
}

bool TGeneralProfile::HasSelfConflict(TConflictDetails& details, const QVariant&) {
  if (IsAlienProfile() && ExemptWhenAlien()) return false;
  if (!FProfileName.trimmed().isEmpty()) return false;
  details.SetConfType(octError);
  return true;
}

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
      return (u >= 'a' && u <= 'z') ? char16_t(u - 32) : u;
    };
    const char16_t p = fold(x[i]), q = fold(y[i]);
    if (p != q) return p < q ? -1 : 1;
  }
  return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

QString TGeneralProfileList::GetProfileName(const DB_ID& id) const {
  auto* p = static_cast<TGeneralProfile*>(GetStatedObjectsById(id));
  return p ? p->ProfileName() : QString();
}

int TGeneralProfileList::IndexOfName(const QString& name) const {
  for (int i = 0; i < Count(); ++i)
    if (Profiles(i)->ProfileName() == name) return i;
  return -1;
}

void TGeneralProfileList::SortProfiles() {
  std::vector<TVelmStatedObject*> items;
  while (Count() > 0) items.push_back(Extract(Count() - 1));
  std::reverse(items.begin(), items.end());
  std::stable_sort(items.begin(), items.end(), [](TVelmStatedObject* a, TVelmStatedObject* b) {
    return ProfileCompare(static_cast<TGeneralProfile*>(a), static_cast<TGeneralProfile*>(b)) < 0;
  });
  for (auto* o : items) Add(o);
}

std::function<QString(qint32, bool&)>& TGeneralProfileList::MemberNameLookup() {
  static std::function<QString(qint32, bool&)> f;
  return f;
}

void TGeneralProfileList::AssignProfileNames(QStringList& names, std::vector<TGeneralProfile*>& objects,
                                             bool domesticOnly) {
  SortProfiles();
  for (int i = 0; i < Count(); ++i) {
    TGeneralProfile* p = Profiles(i);
    if (p->InternalObjectState() == iosDeleted || (domesticOnly && p->IsAlienProfile())) continue;
    QString name = p->ProfileName();
    if (p->IsAlienProfile()) {
      bool found = false;
      QString member;
      if (MemberNameLookup()) member = MemberNameLookup()(p->HomeSystem(), found);
      if (!found) member = QStringLiteral("<invalid group>");
      name = QStringLiteral("(") + member + QStringLiteral(") ") + name;
    }
    names << name;
    objects.push_back(p);
  }
}

TGeneralProfileList& TGeneralProfileList::CloneTo(TGeneralProfileList& target) const {
  target.Clear();
  target.FLastFakeId = FLastFakeId;
  for (int i = 0; i < Count(); ++i) target.Add(Profiles(i)->Copy());
  return target;
}

bool TGeneralProfileList::MergeWithGhost(const TGeneralProfileList& ghost) {
  for (int i = 0; i < ghost.Count(); ++i) {
    TGeneralProfile* g = ghost.Profiles(i);
    switch (g->InternalObjectState()) {
      case iosNew: {
        TGeneralProfile* c = g->Copy();
        c->SetInternalObjectState(iosNew);
        Add(c);
        break;
      }
      case iosDeleted: {
        const int at = GetVelmStatedObjectIndexById(g->ProfileId());
        if (at < 0) break;
        if (Profiles(at)->IdIsFake()) Delete(at);
        else Profiles(at)->SetInternalObjectState(iosDeleted);
        break;
      }
      case iosModified: {
        auto* e = static_cast<TGeneralProfile*>(GetStatedObjectsById(g->ProfileId()));
        if (!e) break;
        g->AssignTo(*e);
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
      case iosInitial: continue;
      case iosNew: {
        const DB_ID old = p->ProfileId();
        const DB_ID id = ServerNew(*p);
        p->SetProfileId(id);
        if (users) ReplaceIdInUsers(*users, old, id);
        break;
      }
      case iosDeleted:
        if (!p->IdIsFake()) ServerDelete(*p);
        break;
      case iosModified: ServerChange(*p); break;
    }
    ProgressStepIt();
  }
  if (clone.ApplyAndClearObjectMarks()) clone.CloneTo(*this);
  AfterMerge();
  return true;
}

// ---- user profiles -----------------------------------------------------------------------------

namespace {

QByteArray ansi(const QString& s) { return qtvcl::CodePage1252::FromUnicode(s); }
QString fromAnsi(const char* s) { return s ? qtvcl::CodePage1252::ToUnicode(s, qsizetype(std::strlen(s))) : QString(); }

TUserProfileRecord defaultUserProfileRecord() {
  auto* r = new UserProfile;
  UserProfile_Construct(r);
  return TUserProfileRecord(r, [](const UserProfile* p) {
    UserProfile_Free(const_cast<UserProfile*>(p));
    delete p;
  });
}

// Moves a list element into a record of its own; the slot is left empty for the list's free.
TUserProfileRecord takeOver(UserProfile& slot) {
  auto* r = new UserProfile;
  std::memcpy(static_cast<void*>(r), &slot, sizeof slot);
  std::memset(static_cast<void*>(&slot), 0, sizeof slot);
  return TUserProfileRecord(r, [](const UserProfile* p) {
    UserProfile_Free(const_cast<UserProfile*>(p));
    delete p;
  });
}

}  // namespace

TVelmUserProfile::TVelmUserProfile() : FRecord(defaultUserProfileRecord()) { GetFromSCCStruct(FRecord); }

TGeneralProfile* TVelmUserProfile::Copy() const {
  auto* c = new TVelmUserProfile;
  AssignTo(*c);
  return c;
}

void TVelmUserProfile::AssignTo(TGeneralProfile& target) const {
  TGeneralProfile::AssignTo(target);
  auto& t = static_cast<TVelmUserProfile&>(target);
  t.FRecord = FRecord;
  t.MinPwdLength = MinPwdLength;
  t.PwdNotEqToExtension = PwdNotEqToExtension;
  t.PwdDigitsOnly = PwdDigitsOnly;
  t.PwdNoRepeatedDigits = PwdNoRepeatedDigits;
  t.RegistersDevices = RegistersDevices;
  t.UMviaMSExchange = UMviaMSExchange;
}

QString TVelmUserProfile::GetConflictSubTypeName(int subType) const {
  if (subType == 0) return QStringLiteral("Duplicate Profile Name");
  if (subType == 1) return QStringLiteral("Profile In Use");
  return TGeneralProfile::GetConflictSubTypeName(subType);
}

void TVelmUserProfile::GetFromSCCStruct(const TUserProfileRecord& record) {
  FRecord = record;
  const UserProfile& r = *record;
  FProfileId = Id(r.Profile_ID);
  FProfileName = fromAnsi(r.info.Profile_Name).left(31);
  FHomeSystem = r.info.HomeSystem;
  MinPwdLength = r.info.MinPwdLength;
  PwdNotEqToExtension = r.info.Pwd_NE_Ext;
  PwdDigitsOnly = r.info.Numeric_Pwd_Only;
  PwdNoRepeatedDigits = r.info.No_Pwd_Repeats;
  RegistersDevices = r.info.Registers_Devices;
  UMviaMSExchange = r.info.UM_via_MS_Exchange;
}

UserProfile TVelmUserProfile::ToRecord(QByteArray& keep) const {
  UserProfile r;
  std::memcpy(static_cast<void*>(&r), FRecord.get(), sizeof r);
  keep = ansi(FProfileName);
  r.Profile_ID = Rec(FProfileId);
  r.info.Profile_Name = keep.data();
  r.info.HomeSystem = FHomeSystem;
  r.info.MinPwdLength = MinPwdLength;
  r.info.Pwd_NE_Ext = PwdNotEqToExtension;
  r.info.Numeric_Pwd_Only = PwdDigitsOnly;
  r.info.No_Pwd_Repeats = PwdNoRepeatedDigits;
  r.info.Registers_Devices = RegistersDevices;
  r.info.UM_via_MS_Exchange = UMviaMSExchange;
  return r;
}

void TVelmUserProfileList::Velm_GetUserProfileList() {
  Clear();
  UserProfileList l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  struct Release {
    UserProfileList* l;
    ~Release() { UserProfileList_Free(l); }
  } release{&l};
  GetUserProfileList(l);
  for (xrpc_uint32_t i = 0; i < l.List.len; ++i) {
    auto* p = new TVelmUserProfile;
    p->GetFromSCCStruct(takeOver(l.List.val[i]));
    Add(p);
  }
}

DB_ID TVelmUserProfileList::ServerNew(TGeneralProfile& p) {
  QByteArray keep;
  UserProfile r = static_cast<TVelmUserProfile&>(p).ToRecord(keep);
  const DB_ID id = AddUserProfile(r.info);
  NotifyAllForms(VELM_USER_PROFILE_CHANGE, 0, 0);
  return id;
}

void TVelmUserProfileList::ServerChange(TGeneralProfile& p) {
  QByteArray keep;
  UserProfile r = static_cast<TVelmUserProfile&>(p).ToRecord(keep);
  UpdateUserProfile(r);
  NotifyAllForms(VELM_USER_PROFILE_CHANGE, 0, 0);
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
  static_cast<TVelmAdminProfile&>(target).Access = Access;
}

QString TVelmAdminProfile::GetConflictSubTypeName(int subType) const {
  if (subType == 0) return QStringLiteral("Duplicate Profile Name");
  return TGeneralProfile::GetConflictSubTypeName(subType);
}

void TVelmAdminProfile::GetFromSCCStruct(const IPC_DBMgr::AdminProfile& r) {
  FProfileId = Id(r.ProfileID);
  FProfileName = fromAnsi(r.info.ProfileName).left(31);
  Access.fill(0);
  for (const auto& right : r.info.List)
    if (right.RightId >= 0 && right.RightId < 80) Access[size_t(right.RightId)] = right.AccessType;
}

IPC_DBMgr::AdminProfile TVelmAdminProfile::ToRecord(QByteArray& keep) const {
  IPC_DBMgr::AdminProfile r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  keep = ansi(FProfileName);
  r.ProfileID = Rec(FProfileId);
  r.info.ProfileName = keep.data();
  for (int i = 0; i < 80; ++i) {
    r.info.List[i].RightId = IPC_DBMgr::AdminRightType(i);
    r.info.List[i].AccessType = IPC_DBMgr::AdminAccessType(Access[size_t(i)]);
  }
  return r;
}

bool TVelmAdminProfile::CanView(int section) const {
  return section >= 0 && section < 80 && Access[size_t(section)] != IPC_DBMgr::aatNo;
}

bool TVelmAdminProfile::CanModify(int section) const {
  return section >= 0 && section < 80 && Access[size_t(section)] == IPC_DBMgr::aatYes;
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
    p->GetFromSCCStruct(l.List.val[i]);
    Add(p);
  }
}

DB_ID TVelmAdminProfiles::ServerNew(TGeneralProfile& p) {
  QByteArray keep;
  IPC_DBMgr::AdminProfile r = static_cast<TVelmAdminProfile&>(p).ToRecord(keep);
  return AddAdminProfile(r.info);
}

void TVelmAdminProfiles::ServerChange(TGeneralProfile& p) {
  QByteArray keep;
  IPC_DBMgr::AdminProfile r = static_cast<TVelmAdminProfile&>(p).ToRecord(keep);
  UpdateAdminProfile(r);
}

void TVelmAdminProfiles::ServerDelete(TGeneralProfile& p) { DeleteAdminProfile(p.ProfileId()); }

void TVelmAdminProfiles::ReplaceIdInUsers(TVelmUserList& users, const DB_ID& o, const DB_ID& n) {
  users.ReplaceAdminProfileId(o, n);
}
