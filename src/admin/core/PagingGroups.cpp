/*
 * Reads paging groups and paging profiles from the server into lists, checks groups for conflicts
 * and writes edits back. Groups are edited in a copy: Clone fills a second list, and
 * MergeWithClone sends each marked group of that list to the server and then takes its content
 * over. A group finds the page-server extension through its list, which asks the InPlanList
 * callback, so that callback must be set before groups in a list are checked. Profiles supply the
 * server calls for a single profile through the overrides of their list.
 */
#include "core/PagingGroups.h"

#include "core/CentralServices.h"
#include "core/InternMessages.h"
#include "core/ModelFeatures.h"
#include "core/VelmUsers.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

// Works in release builds too, unlike the assert macro: a broken precondition surfaces as a
// logic_error.
void assertThat(bool condition) {
  if (!condition) throw std::logic_error("Assertion failure");
}

// A null text in a server record becomes an empty string.
QString fromUtf8(const char* s) { return QString::fromUtf8(s ? s : ""); }

}  // namespace

// ---- the group ---------------------------------------------------------------------------------

TVelmPagingGroup::TVelmPagingGroup(TVelmPagingGroupList* parent)
    : AnalogPort(HasFeature(HasAnalogAudioOut)), ParentList(parent) {}

// The constructor presets AnalogPort from the connected model, and the record's value then
// replaces it. Texts are converted into QStrings of the group's own, so the record may be freed
// afterwards.
TVelmPagingGroup* TVelmPagingGroup::CreateFromStruct(const PagingGroup& r, TVelmPagingGroupList* parent) {
  auto* g = new TVelmPagingGroup(parent);
  g->GroupNum = quint8(r.GroupNum & 0xFF);
  g->GroupID = Id(r.GroupId);
  g->SetGroupName(fromUtf8(r.GroupName));
  g->Prompt = r.Prompt;
  g->AnalogPort = r.Analog_Port;
  g->Enabled = r.Enabled;
  return g;
}

// GroupID goes along, so a change or delete sent from the copy reaches the same group on the
// server.
void TVelmPagingGroup::Clone(TVelmPagingGroup& t) const {
  t.Enabled = Enabled;
  t.GroupID = GroupID;
  t.GroupNum = GroupNum;
  t.FGroupName = FGroupName;
  t.Prompt = Prompt;
  t.AnalogPort = AnalogPort;
}

// With extension 800, group 7 gives 80007 and group 12 gives 80012. The padding keeps the suffix
// at two digits for numbers up to 99.
QString TVelmPagingGroup::PagingNumber(const QString& pageServerExtension) const {
  return pageServerExtension + (GroupNum < 10 ? QStringLiteral("0") : QString()) + QString::number(GroupNum);
}

// The first failing check is the one reported: a blank name with number 120 shows only the empty
// name. The emergency check tests the full dialled number, and applies only to a group whose list
// has a page server.
bool TVelmPagingGroup::HasSelfConflict(TConflictDetails& d, const QVariant&) {
  auto error = [&d](int subType) {
    d.SetConfType(octError);
    d.SetSubType(subType);
    return true;
  };
  if (FGroupName.trimmed().isEmpty()) return error(velmpgctEmptyName);
  if (GroupNum > kMaxPagingGroupNum) return error(velmpgctNumTooBig);
  // The plan must be set on the list: asking without it is an assertion failure.
  if (ParentList && ParentList->HasPageServer() &&
      AnyLocationHasEmergencyNumber(PagingNumber(ParentList->PageServerExtension())))
    return error(velmpgctEmergConflict);
  return false;
}

bool TVelmPagingGroup::HasConflictWith(TVelmStatedObject* other, TConflictDetails& d) {
  auto* o = dynamic_cast<TVelmPagingGroup*>(other);
  if (!o) return false;
  // The null id stands for all groups and is not a group to compare, so a pair containing it has
  // no conflict.
  const DB_ID all = TVelmPagingGroupList::AllPagingGroupId();
  if (IsEqual(o->GroupID, all) || IsEqual(GroupID, all)) return false;
  if (GroupNum == o->GroupNum) {
    d.SetConfType(octError);
    d.SetSubType(velmpgctDupNum);
    return true;
  }
  // Reached only when the numbers differ, so a pair sharing both number and name reports the
  // number. Blank names are passed over here because HasSelfConflict reports each of them already.
  // The comparison respects case.
  if (!FGroupName.trimmed().isEmpty() && FGroupName == o->FGroupName) {
    d.SetConfType(octError);
    d.SetSubType(velmpgctDupName);
    return true;
  }
  return false;
}

QString TVelmPagingGroup::GetConflictSubTypeName(int subType) const {
  switch (subType) {
    case velmpgctEmptyName: return QStringLiteral("Empty Name");
    case velmpgctNumTooBig: return QStringLiteral("The number should be between 1 and %1").arg(kMaxPagingGroupNum);
    case velmpgctEmergConflict: return QStringLiteral("The number conflicts with Emergency plan");
    case velmpgctDupNum: return QStringLiteral("Duplicate group number");
    case velmpgctDupName: return QStringLiteral("Duplicate group name");
    default: return TVelmStatedObject::GetConflictSubTypeName(subType);
  }
}

DB_ID TVelmPagingGroup::Velm_NewPagingGroup() const {
  // The record holds only a pointer into this array, so the array must live until the server call
  // returns.
  const QByteArray name = FGroupName.toUtf8();
  PagingGroupInfo r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  r.GroupNum = GroupNum;
  r.GroupName = const_cast<char*>(name.constData());
  r.Prompt = Prompt;
  r.Analog_Port = AnalogPort;
  return AddPagingGroup(r);
}

void TVelmPagingGroup::Velm_ChangePagingGroup() const {
  const QByteArray name = FGroupName.toUtf8();
  PagingGroup r;
  // Clears the fields not set below, so that the server gets no stray stack bytes.
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  r.GroupNum = GroupNum;
  r.GroupName = const_cast<char*>(name.constData());
  r.Prompt = Prompt;
  r.Analog_Port = AnalogPort;
  r.GroupId = Rec(GroupID);
  r.Enabled = Enabled;
  SetPagingGroup(r);
}

void TVelmPagingGroup::Velm_DeletePagingGroup() const { DeletePagingGroup(GroupID); }

// ---- the group list ----------------------------------------------------------------------------

int TVelmPagingGroupList::UncommitedPagingGroupCount() const { return UnCommitedCount(); }

// Conflicts are read from each group's ConflictList as last recorded; nothing is checked again
// here. The attached objects are the list's own groups, so the names must not be used after those
// groups are gone.
void TVelmPagingGroupList::GetPGNames(qtvcl::StringList& names) const {
  names.Clear();
  std::vector<TVelmPagingGroup*> groups;
  for (int i = 0; i < Count(); ++i) {
    TVelmPagingGroup* g = VelmPagingGroups(i);
    if (g->InternalObjectState() != iosDeleted && !g->ConflictList.HasConflicts()) groups.push_back(g);
  }
  // Case is ignored, so "alpha" comes before "Beta". Names that differ only in case keep their
  // list order.
  std::stable_sort(groups.begin(), groups.end(), [](const TVelmPagingGroup* a, const TVelmPagingGroup* b) {
    return QString::compare(a->GroupName(), b->GroupName(), Qt::CaseInsensitive) < 0;
  });
  for (TVelmPagingGroup* g : groups) names.AddObject(g->GroupName(), g);
}

// Goes through GetPGNames, so a group that is marked deleted or has a recorded conflict does not
// count as holding its name.
bool TVelmPagingGroupList::HasPGWithName(const QString& name) const {
  qtvcl::StringList names;
  GetPGNames(names);
  for (int i = 0; i < names.Count(); ++i)
    if (QString::compare(names.Strings(i), name, Qt::CaseInsensitive) == 0) return true;
  return false;
}

int TVelmPagingGroupList::GetUniqGroupNum(bool& inserted) const {
  // Counts every entry, those marked deleted included, and leaves inserted untouched when it
  // returns -1. Past this point there are at most 98 entries, so some number from 1 to 99 is free.
  if (Count() > kMaxPagingGroupNum - 1) return -1;
  inserted = false;
  std::vector<int> numbers;
  for (int i = 0; i < Count(); ++i)
    if (VelmPagingGroups(i)->InternalObjectState() != iosDeleted) numbers.push_back(VelmPagingGroups(i)->GroupNum);
  // Prefers the number after the highest one, leaving gaps alone: 1, 2 and 5 give 6.
  const int candidate = numbers.empty() ? 1 : *std::max_element(numbers.begin(), numbers.end()) + 1;
  if (candidate <= kMaxPagingGroupNum) return candidate;
  inserted = true;
  // Only when 99 is taken does the search turn to gaps. In sorted order n moves on while it is not
  // below the entry at its position: with 1, 2 and 99 it passes 1 and 2, stops at 3 because 3 <
  // 99, and returns 3.
  std::sort(numbers.begin(), numbers.end());
  int n = 1;
  while (size_t(n) <= numbers.size() && n >= numbers[size_t(n - 1)]) ++n;
  return n;
}

// An entry with an empty extension counts as having no page server.
bool TVelmPagingGroupList::HasPageServer() const {
  assertThat(bool(InPlanList));
  const std::optional<QString> ext = InPlanList();
  return ext && !ext->left(31).isEmpty();
}

QString TVelmPagingGroupList::PageServerExtension() const {
  assertThat(bool(InPlanList));
  // The callback is asked anew on each call, so the answer follows the plan as it is now and not
  // as it was at an earlier HasPageServer.
  const std::optional<QString> ext = InPlanList();
  assertThat(ext.has_value());
  return ext->left(31);
}

void TVelmPagingGroupList::Clone(TVelmPagingGroupList& target) const {
  // Target must be another list: given itself, it would be empty before the copying starts.
  target.Clear();
  // Continues the fake id sequence in the copy, so ids given out there do not repeat those of
  // groups copied along.
  target.FLastFakeId = FLastFakeId;
  for (int i = 0; i < Count(); ++i) {
    const TVelmPagingGroup* g = VelmPagingGroups(i);
    if (g->InternalObjectState() == iosDeleted) continue;
    auto* c = new TVelmPagingGroup(&target);
    g->Clone(*c);
    target.Add(c);
  }
}

// Sends the edits group by group. A server call that throws leaves the loop at once, before this
// list is touched, and the caller's transaction is there to undo what was already sent.
bool TVelmPagingGroupList::MergeWithClone(TVelmPagingGroupList& clone) {
  for (int i = 0; i < clone.Count(); ++i) {
    TVelmPagingGroup* g = clone.VelmPagingGroups(i);
    switch (g->InternalObjectState()) {
      // Continues the outer loop, so an unchanged group takes no progress step. The progress total
      // must count only the marked groups.
      case iosInitial: continue;
      // The real id replaces the fake one before the copy is taken over below, so this list ends
      // up with the server's ids.
      case iosNew: g->GroupID = g->Velm_NewPagingGroup(); break;
      case iosDeleted:
        // A group with a fake id was never stored, so there is nothing to delete on the server.
        if (!g->IdIsFake()) g->Velm_DeletePagingGroup();
        break;
      case iosModified: g->Velm_ChangePagingGroup(); break;
    }
    ProgressStepIt();
  }
  if (clone.ApplyAndClearObjectMarks()) {
    const TPageServerLookup plan = InPlanList;
    // Replaces the groups of this list with new objects; pointers to its former groups must not be
    // kept across the merge.
    clone.Clone(*this);
    InPlanList = plan;
  }
  return true;
}

void TVelmPagingGroupList::Velm_GetPagingGroupList() {
  Clear();
  PagingGroupList l;
  // Zeroed before the guard exists, so that freeing is well defined even if the call below throws
  // before filling anything. The list was cleared first and stays empty in that case.
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  struct Release {
    PagingGroupList* l;
    ~Release() { PagingGroupList_Free(l); }
  } release{&l};
  GetPagingGroupList(l);
  for (xrpc_uint32_t i = 0; i < l.List.len; ++i) Add(TVelmPagingGroup::CreateFromStruct(l.List.val[i], this));
}

// ---- paging profiles ---------------------------------------------------------------------------

TVelmPagingGroupLink* TVelmPagingGroupLinkList::GetLinkByGroupID(const DB_ID& id) {
  // The pointer leads into the vector, so it must not be kept across Add or Clear.
  for (auto& l : FLinks)
    if (IsEqual(l.PagingGroupID, id)) return &l;
  return nullptr;
}

TVelmPagingProfile::TVelmPagingProfile() = default;

TVelmPagingProfile* TVelmPagingProfile::CreateByStruct(const PagingProfile& r) {
  auto* p = new TVelmPagingProfile;
  p->FProfileId = Id(r.Profile_ID);
  p->RequireValidation = r.RequireValidation;
  p->PageBusyPhones = r.PagesWhenActive;
  p->MaxAnnounceLen = r.MaxAnnouncement;
  p->FProfileName = fromUtf8(r.Profile_Name).left(31);
  for (xrpc_uint32_t i = 0; i < r.PagingAssignments.List.len; ++i) {
    const PagingAssignment& a = r.PagingAssignments.List.val[i];
    // Filled by position: CanPage, then IsMember. Both are bool, so a swap would compile without a
    // word.
    p->PGGroupLinks.Add({Id(a.GroupID), a.CanPage, a.IsMember});
  }
  return p;
}

TGeneralProfile* TVelmPagingProfile::Copy() const {
  auto* c = new TVelmPagingProfile;
  AssignTo(*c);
  return c;
}

// The cast is unchecked: target must be a TVelmPagingProfile, as it is when Copy calls. A new
// field of the profile has to be added here, or copies lose it.
void TVelmPagingProfile::AssignTo(TGeneralProfile& target) const {
  TGeneralProfile::AssignTo(target);
  auto& t = static_cast<TVelmPagingProfile&>(target);
  t.RequireValidation = RequireValidation;
  t.PageBusyPhones = PageBusyPhones;
  t.MaxAnnounceLen = MaxAnnounceLen;
  t.PGGroupLinks = PGGroupLinks;
}

QString TVelmPagingProfile::GetConflictSubTypeName(int subType) const {
  if (subType == 0) return QStringLiteral("Duplicate Profile Name");
  return TGeneralProfile::GetConflictSubTypeName(subType);
}

bool TVelmPagingProfile::IsLinkedTo(const TVelmUserList& users) const {
  for (int i = 0; i < users.Count(); ++i) {
    const TVelmUser* u = users.VelmUsers(i);
    if (u->InternalObjectState() != iosDeleted && DB_IDCmp(u->PagingProfileID, FProfileId) == 0) return true;
  }
  return false;
}

// Builds a record whose pointers lead into keep. Using the same keep for a second record
// invalidates the first.
PagingProfileInfo TVelmPagingProfile::InitPGProfileInfoStructure(TKeep& keep) const {
  PagingProfileInfo r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  keep.name = FProfileName.toUtf8();
  r.Profile_Name = keep.name.data();
  r.RequireValidation = RequireValidation;
  r.PagesWhenActive = PageBusyPhones;
  r.MaxAnnouncement = MaxAnnounceLen;
  keep.assignments.clear();
  for (int i = 0; i < PGGroupLinks.Count(); ++i) {
    const TVelmPagingGroupLink& l = PGGroupLinks.PGLinks(i);
    keep.assignments.push_back(PagingAssignment{Rec(l.PagingGroupID), l.IsMember, l.CanPage});
  }
  // The address is taken only after the loop, since push_back may move the array while it grows.
  r.PagingAssignments.List.len = xrpc_uint32_t(keep.assignments.size());
  r.PagingAssignments.List.val = keep.assignments.empty() ? nullptr : keep.assignments.data();
  return r;
}

// Reuses the info record and adds the profile id. The copy is shallow, so both records share the
// buffers in keep.
PagingProfile TVelmPagingProfile::InitPagingProfileStructure(TKeep& keep) const {
  const PagingProfileInfo info = InitPGProfileInfoStructure(keep);
  PagingProfile r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  r.Profile_Name = info.Profile_Name;
  r.RequireValidation = info.RequireValidation;
  r.PagesWhenActive = info.PagesWhenActive;
  r.MaxAnnouncement = info.MaxAnnouncement;
  r.PagingAssignments = info.PagingAssignments;
  r.Profile_ID = Rec(FProfileId);
  return r;
}

DB_ID TVelmPagingProfile::Velm_NewPagingProfile() const {
  TKeep keep;
  PagingProfileInfo r = InitPGProfileInfoStructure(keep);
  return AddPagingProfile(r);
}

void TVelmPagingProfile::Velm_ChangePagingProfile() const {
  TKeep keep;
  PagingProfile r = InitPagingProfileStructure(keep);
  UpdatePagingProfile(r);
}

void TVelmPagingProfile::Velm_DeletePagingProfile() const { DeletePagingProfile(FProfileId); }

TVelmPagingProfile* TVelmPagingProfileList::GetVelmPGProfile(int i) const {
  return i >= 0 && i < Count() ? static_cast<TVelmPagingProfile*>(StatedObjects(i)) : nullptr;
}

TVelmPagingProfile* TVelmPagingProfileList::GetVelmPagingProfileById(const DB_ID& id) const {
  return static_cast<TVelmPagingProfile*>(GetStatedObjectsById(id));
}

TVelmPagingProfile* TVelmPagingProfileList::GetVelmPagingProfileByName(const QString& name) const {
  for (int i = 0; i < Count(); ++i) {
    TVelmPagingProfile* p = GetVelmPGProfile(i);
    // Unlike HasPGWithName for groups, this comparison respects case.
    if (p->InternalObjectState() != iosDeleted && p->ProfileName() == name) return p;
  }
  return nullptr;
}

void TVelmPagingProfileList::Velm_GetPagingProfileList() {
  Clear();
  PagingProfileList l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  struct Release {
    PagingProfileList* l;
    ~Release() { PagingProfileList_Free(l); }
  } release{&l};
  GetPagingProfileList(l);
  for (xrpc_uint32_t i = 0; i < l.List.len; ++i) Add(TVelmPagingProfile::CreateByStruct(l.List.val[i]));
}

// The casts in these overrides are unchecked and hold as long as the list contains only
// TVelmPagingProfile objects, which is what the reading above adds.
DB_ID TVelmPagingProfileList::ServerNew(TGeneralProfile& p) {
  return static_cast<TVelmPagingProfile&>(p).Velm_NewPagingProfile();
}
void TVelmPagingProfileList::ServerChange(TGeneralProfile& p) {
  static_cast<TVelmPagingProfile&>(p).Velm_ChangePagingProfile();
}
void TVelmPagingProfileList::ServerDelete(TGeneralProfile& p) {
  static_cast<TVelmPagingProfile&>(p).Velm_DeletePagingProfile();
}
void TVelmPagingProfileList::ReplaceIdInUsers(TVelmUserList& users, const DB_ID& o, const DB_ID& n) {
  users.ReplacePagingProfileId(o, n);
}
