#include "core/CallRecProfiles.h"

#include "core/VelmUsers.h"

#include <cstring>

namespace {

// The eight Booleans of a record, in the order of TVelmCallRecProfile::Right.
template <class R>
std::array<bool*, TVelmCallRecProfile::RightCount> rightsOf(R& r) {
  return {&r.Call_Rec_On_Demand, &r.Auto_Call_Rec, &r.Manage_Personal, &r.Manage_Group,
          &r.Manage_Emergency,   &r.Play_Personal, &r.Play_Group,      &r.Play_Emergency};
}

}  // namespace

TVelmCallRecProfile* TVelmCallRecProfile::CreateByStruct(const CallRecProfile& r) {
  auto* p = new TVelmCallRecProfile;
  p->FProfileId = Id(r.Profile_ID);
  p->FProfileName = QString::fromUtf8(r.Profile_Name ? r.Profile_Name : "").left(31);
  auto& rec = const_cast<CallRecProfile&>(r);
  const auto rights = rightsOf(rec);
  for (int i = 0; i < RightCount; ++i) p->FRights[size_t(i)] = *rights[size_t(i)];
  p->FHomeSystem = r.HomeSystem;
  p->FControlProperties = r.ControlProperties.__bits;
  return p;
}

TGeneralProfile* TVelmCallRecProfile::Copy() const {
  auto* c = new TVelmCallRecProfile;
  AssignTo(*c);
  return c;
}

void TVelmCallRecProfile::AssignTo(TGeneralProfile& target) const {
  TGeneralProfile::AssignTo(target);
  auto& t = static_cast<TVelmCallRecProfile&>(target);
  t.FRights = FRights;
  t.FControlProperties = FControlProperties;
}

QString TVelmCallRecProfile::GetConflictSubTypeName(int subType) const {
  if (subType == 0) return QStringLiteral("Duplicate Profile Name");
  return TGeneralProfile::GetConflictSubTypeName(subType);
}

bool TVelmCallRecProfile::IsLinkedTo(const TVelmUserList& users) const {
  for (int i = 0; i < users.Count(); ++i) {
    const TVelmUser* u = users.VelmUsers(i);
    if (u->InternalObjectState() != iosDeleted && DB_IDCmp(u->CallRecProfileID, FProfileId) == 0) return true;
  }
  return false;
}

// Fills the fields both records share.
template <class R>
R TVelmCallRecProfile::fillRecord(QByteArray& keep) const {
  R r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  keep = FProfileName.toUtf8();
  r.Profile_Name = keep.data();
  const auto rights = rightsOf(r);
  for (int i = 0; i < RightCount; ++i) *rights[size_t(i)] = FRights[size_t(i)];
  r.HomeSystem = FHomeSystem;
  r.ControlProperties.__bits = FControlProperties;
  return r;
}

CallRecProfileInfo TVelmCallRecProfile::InitCallRecProfileInfoStructure(QByteArray& keep) const {
  return fillRecord<CallRecProfileInfo>(keep);
}

CallRecProfile TVelmCallRecProfile::InitCallRecProfileStructure(QByteArray& keep) const {
  CallRecProfile r = fillRecord<CallRecProfile>(keep);
  r.Profile_ID = Rec(FProfileId);
  return r;
}

DB_ID TVelmCallRecProfile::Velm_NewCallRecProfile() const {
  QByteArray keep;
  CallRecProfileInfo r = InitCallRecProfileInfoStructure(keep);
  return AddCallRecProfile(r);
}

void TVelmCallRecProfile::Velm_ChangeCallRecProfile() const {
  QByteArray keep;
  CallRecProfile r = InitCallRecProfileStructure(keep);
  UpdateCallRecProfile(r);
}

void TVelmCallRecProfile::Velm_DeleteCallRecProfile() const { DeleteCallRecProfile(FProfileId); }

// ---- the list ----------------------------------------------------------------------------------

TVelmCallRecProfile* TVelmCallRecProfileList::GetVelmCallRecProfile(int i) const {
  return i >= 0 && i < Count() ? static_cast<TVelmCallRecProfile*>(StatedObjects(i)) : nullptr;
}

TVelmCallRecProfile* TVelmCallRecProfileList::GetVelmCallRecProfileById(const DB_ID& id) const {
  return static_cast<TVelmCallRecProfile*>(GetStatedObjectsById(id));
}

TVelmCallRecProfile* TVelmCallRecProfileList::GetVelmCallRecProfileByName(const QString& name) const {
  for (int i = 0; i < Count(); ++i) {
    TVelmCallRecProfile* p = GetVelmCallRecProfile(i);
    if (!p->IsAlienProfile() && p->InternalObjectState() != iosDeleted && p->ProfileName() == name) return p;
  }
  return nullptr;
}

void TVelmCallRecProfileList::Velm_GetCallRecProfileList() {
  Clear();
  CallRecProfileList l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  struct Release {
    CallRecProfileList* l;
    ~Release() { CallRecProfileList_Free(l); }
  } release{&l};
  GetCallRecProfileList(l);
  for (xrpc_uint32_t i = 0; i < l.List.len; ++i) Add(TVelmCallRecProfile::CreateByStruct(l.List.val[i]));
}

DB_ID TVelmCallRecProfileList::ServerNew(TGeneralProfile& p) {
  return static_cast<TVelmCallRecProfile&>(p).Velm_NewCallRecProfile();
}
void TVelmCallRecProfileList::ServerChange(TGeneralProfile& p) {
  static_cast<TVelmCallRecProfile&>(p).Velm_ChangeCallRecProfile();
}
void TVelmCallRecProfileList::ServerDelete(TGeneralProfile& p) {
  static_cast<TVelmCallRecProfile&>(p).Velm_DeleteCallRecProfile();
}
void TVelmCallRecProfileList::ReplaceIdInUsers(TVelmUserList& users, const DB_ID& o, const DB_ID& n) {
  users.ReplaceCallRecProfileId(o, n);
}
