// Paging groups and profiles, call-recording profiles, voice-mail limits and the small services
// of the central lists, without a server: numbering, conflicts, records, validation, texts.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <climits>
#include <functional>
#include <set>
#include <stdexcept>

#include "core/CallRecProfiles.h"
#include "core/CentralServices.h"
#include "core/PagingGroups.h"
#include "core/VoiceMailLimits.h"
#include "core/VelmUsers.h"
#include "../core/CoreTestEnvironment.h"

namespace {

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

// Builds an id from a plain number, with 0 in the first field; the tests read the number back as
// dbID.
DB_ID id(int n) { return DB_ID{0, n}; }
// A copy of a field of a packed record, for the comparisons that bind references.
template <class T>
T v(T x) {
  return x;
}

// Adds a group with an id taken from the current count: 100 for the first, 101 for the second. The
// number is narrowed to eight bits, so the out-of-range test value 100 still arrives unchanged.
TVelmPagingGroup* addGroup(TVelmPagingGroupList& l, int num, const QString& name,
                           TInternalObjectState state = iosInitial) {
  auto* g = new TVelmPagingGroup(&l);
  g->GroupID = id(100 + l.Count());
  g->GroupNum = quint8(num);
  g->SetGroupName(name);
  g->SetInternalObjectState(state);
  l.Add(g);
  return g;
}

// Emergency numbers the locations would answer, for one test.
struct EmergencyNumbers {
  std::set<QString> numbers;
  // Member initializers run before the constructor body, so this holds the previous lookup by the
  // time the body replaces it.
  std::function<bool(const QString&)> saved = EmergencyNumberLookup();
  explicit EmergencyNumbers(std::initializer_list<QString> n) : numbers(n) {
    // The lambda keeps a pointer to this object, so the object must stay where it was built until
    // the destructor puts the saved lookup back.
    EmergencyNumberLookup() = [this](const QString& x) { return numbers.count(x) > 0; };
  }
  ~EmergencyNumbers() { EmergencyNumberLookup() = saved; }
};

// ---- paging groups -----------------------------------------------------------------------------

TEST(PagingGroupNumbers, NextFreeNumberFollowsTheHighestOrFillsTheLowestGap) {
  // While 99 is free the answer is the highest number plus one, even if there are gaps: 1, 2, 5
  // gives 6. Once 99 is taken the lowest gap is used and the flag reports an insertion: 1, 2, 99
  // gives 3.
  struct Case {
    std::vector<int> numbers;
    int expected;
    bool inserted;
  } cases[] = {
      {{}, 1, false},
      {{1, 2, 5}, 6, false},
      {{3, 99}, 1, true},
      {{1, 2, 99}, 3, true},
  };
  // Numbers 1 to 97 and 99 leave 98 as the sole gap, which makes the search run to the very end of
  // the range.
  std::vector<int> gapAt98;
  for (int n = 1; n <= 97; ++n) gapAt98.push_back(n);
  gapAt98.push_back(99);
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back({gapAt98, 98, true});
  for (const Case& c : all) {
    TVelmPagingGroupList l;
    for (int n : c.numbers) addGroup(l, n, QStringLiteral("G%1").arg(n));
    // The flag starts at the opposite of the expected value, so a call that failed to write it
    // would be noticed.
    bool inserted = !c.inserted;
    EXPECT_EQ(l.GetUniqGroupNum(inserted), c.expected) << c.numbers.size();
    EXPECT_EQ(inserted, c.inserted) << c.numbers.size();
  }
}

TEST(PagingGroupNumbers, DeletedGroupsFreeTheirNumberButStillFillTheList) {
  TVelmPagingGroupList l;
  addGroup(l, 1, QStringLiteral("a"));
  addGroup(l, 2, QStringLiteral("b"), iosDeleted);
  bool inserted = true;
  // The deleted group 2 is ignored when looking for the highest number, so 1 is the highest and 2
  // is handed out again.
  EXPECT_EQ(l.GetUniqGroupNum(inserted), 2);
  EXPECT_FALSE(inserted);
  EXPECT_EQ(l.UncommitedPagingGroupCount(), 1);

  TVelmPagingGroupList full;
  // Number 50 belongs to a deleted group, yet the 99 entries still count as a full list and the
  // answer is -1, not 50.
  for (int n = 1; n <= 99; ++n) addGroup(full, n, QStringLiteral("G%1").arg(n), n == 50 ? iosDeleted : iosInitial);
  inserted = false;
  EXPECT_EQ(full.GetUniqGroupNum(inserted), -1);
}

TEST(PagingGroupConflicts, SelfConflictsAndTheirTexts) {
  // The dialed number is the page server's extension followed by the group number in two digits,
  // so with extension 44 these two entries collide with groups 7 and 12.
  EmergencyNumbers emergency{QStringLiteral("4407"), QStringLiteral("4412")};
  TVelmPagingGroupList l;
  std::optional<QString> pageServer = QStringLiteral("44");
  // The lambda captures the variable by reference, so later changes to pageServer take effect
  // without setting the plan again.
  l.InPlanList = [&pageServer] { return pageServer; };
  struct Case {
    int num;
    const char* name;
    int subType;  // -1: none
  } cases[] = {
      {7, "Seven", velmpgctEmergConflict},   // 4407
      {12, "Twelve", velmpgctEmergConflict},  // 4412
      {8, "Eight", -1},                       // 4408
      {70, "Seventy", -1},                    // 4470, not 4407
      {5, "  ", velmpgctEmptyName},
      {100, "Big", velmpgctNumTooBig},
  };
  for (const Case& c : cases) {
    // Groups pile up in the list from case to case. That does not disturb the results, because a
    // self conflict looks at one group and not at its neighbours.
    TVelmPagingGroup* g = addGroup(l, c.num, QString::fromLatin1(c.name));
    TConflictDetails d;
    EXPECT_EQ(g->HasSelfConflict(d, QVariant()), c.subType >= 0) << c.num;
    // The details are read only where a conflict was reported.
    if (c.subType < 0) continue;
    EXPECT_EQ(d.ConfType(), octError) << c.num;
    EXPECT_EQ(d.SubType(), c.subType) << c.num;
  }
  // Group 7 is padded to 07; without the padding it would be 447 and miss the emergency number
  // 4407.
  EXPECT_EQ(l.VelmPagingGroups(0)->PagingNumber(l.PageServerExtension()), QStringLiteral("4407"));
  EXPECT_EQ(l.VelmPagingGroups(1)->PagingNumber(l.PageServerExtension()), QStringLiteral("4412"));

  // Without a page server the emergency plan is not consulted.
  pageServer.reset();
  TConflictDetails d;
  EXPECT_FALSE(l.HasPageServer());
  // Group 7 conflicted with 4407 above; the same group passes now that there is no extension to
  // build its number from.
  EXPECT_FALSE(l.VelmPagingGroups(0)->HasSelfConflict(d, QVariant()));
  EXPECT_THROW(l.PageServerExtension(), std::logic_error);
  // An entry that is present but has an empty extension counts as no page server, just like a
  // missing entry.
  pageServer = QString();
  EXPECT_FALSE(l.HasPageServer());

  const TVelmPagingGroup& g = *l.VelmPagingGroups(0);
  EXPECT_EQ(g.GetConflictSubTypeName(velmpgctEmptyName), QStringLiteral("Empty Name"));
  EXPECT_EQ(g.GetConflictSubTypeName(velmpgctNumTooBig), QStringLiteral("The number should be between 1 and 99"));
  EXPECT_EQ(g.GetConflictSubTypeName(velmpgctEmergConflict), QStringLiteral("The number conflicts with Emergency plan"));
  EXPECT_EQ(g.GetConflictSubTypeName(velmpgctDupNum), QStringLiteral("Duplicate group number"));
  EXPECT_EQ(g.GetConflictSubTypeName(velmpgctDupName), QStringLiteral("Duplicate group name"));
}

TEST(PagingGroupConflicts, PageServerQuestionsNeedThePlan) {
  TVelmPagingGroupList l;
  // InPlanList is not set here, which is an error and differs from a plan that answers with no
  // value.
  EXPECT_THROW(l.HasPageServer(), std::logic_error);
  EXPECT_THROW(l.PageServerExtension(), std::logic_error);
  // A group that passes its own checks asks its list for the page server: the plan must be set.
  TVelmPagingGroup* g = addGroup(l, 3, QStringLiteral("Three"));
  TConflictDetails d;
  EXPECT_THROW(g->HasSelfConflict(d, QVariant()), std::logic_error);
  TConflictList conflicts;
  // The check of the whole list lets the exception through instead of treating the group as free
  // of conflicts.
  EXPECT_THROW(conflicts.CheckListConflicts(l), std::logic_error);
  // Its own faults come first and need no plan.
  g->SetGroupName(QStringLiteral(" "));
  EXPECT_TRUE(g->HasSelfConflict(d, QVariant()));
  EXPECT_EQ(d.SubType(), velmpgctEmptyName);
  // A plan without a page-server entry answers: no emergency check.
  l.InPlanList = [] { return std::optional<QString>(); };
  g->SetGroupName(QStringLiteral("Three"));
  EXPECT_FALSE(g->HasSelfConflict(d, QVariant()));
}

// Equal numbers conflict even when the names differ. Names are compared with case, so Hall and
// HALL may stand together, and two blank names are no duplicate: each is already a fault of its
// own group.
TEST(PagingGroupConflicts, PairsConflictBySameNumberOrExactlyEqualName) {
  struct Case {
    int num1;
    const char* name1;
    int num2;
    const char* name2;
    int subType;  // -1: none
  } cases[] = {
      {3, "Hall", 3, "Yard", velmpgctDupNum},
      {3, "Hall", 4, "Hall", velmpgctDupName},
      {3, "Hall", 4, "HALL", -1},
      {3, " ", 4, " ", -1},
  };
  for (const Case& c : cases) {
    TVelmPagingGroupList l;
    TVelmPagingGroup* a = addGroup(l, c.num1, QString::fromLatin1(c.name1));
    TVelmPagingGroup* b = addGroup(l, c.num2, QString::fromLatin1(c.name2));
    TConflictDetails d;
    EXPECT_EQ(a->HasConflictWith(b, d), c.subType >= 0) << c.name2;
    if (c.subType >= 0) {
      EXPECT_EQ(d.SubType(), c.subType) << c.name2;
    }
  }
  // The all-groups id conflicts with nothing.
  TVelmPagingGroupList l;
  TVelmPagingGroup* a = addGroup(l, 3, QStringLiteral("Hall"));
  TVelmPagingGroup* all = addGroup(l, 3, QStringLiteral("Hall"));
  // Number and name match the other group exactly, so the special id alone must prevent the
  // conflict, and it must do so from either side.
  all->GroupID = TVelmPagingGroupList::AllPagingGroupId();
  TConflictDetails d;
  EXPECT_FALSE(a->HasConflictWith(all, d));
  EXPECT_FALSE(all->HasConflictWith(a, d));
}

TEST(PagingGroupNames, NamesLeaveOutDeletedAndConflictingGroupsAndAreSorted) {
  TVelmPagingGroupList l;
  l.InPlanList = [] { return std::optional<QString>(); };  // a plan without a page server
  addGroup(l, 1, QStringLiteral("yard"));
  addGroup(l, 2, QStringLiteral("Hall"));
  addGroup(l, 3, QStringLiteral("Gone"), iosDeleted);
  TVelmPagingGroup* bad = addGroup(l, 4, QStringLiteral("Dup"));
  addGroup(l, 4, QStringLiteral("Dup2"));
  TConflictList conflicts;
  // Groups 3 and 4 in the list share number 4, and this check is expected to mark the first of
  // them. The result is then cleared and set by hand, so that one group of the pair carries a
  // conflict and the other stays listed.
  conflicts.CheckListConflicts(l);
  ASSERT_TRUE(bad->ConflictList.HasConflicts());
  for (int i = 0; i < l.Count(); ++i) l.VelmPagingGroups(i)->ConflictList.Clear();
  bad->ConflictList.AddIfNotInTheList(bad, TConflictDetails(octError, velmpgctDupNum, QString()), false);

  qtvcl::StringList names;
  // The old entry must be gone afterwards: GetPGNames replaces the contents of the list it is
  // given.
  names.Add(QStringLiteral("stale"));
  l.GetPGNames(names);
  // Five groups minus the deleted one and the conflicting one leave three names.
  ASSERT_EQ(names.Count(), 3);
  EXPECT_EQ(names.Strings(0), QStringLiteral("Dup2"));
  EXPECT_EQ(names.Strings(1), QStringLiteral("Hall"));
  EXPECT_EQ(names.Strings(2), QStringLiteral("yard"));
  // Each name travels with its group as the attached object, so a caller can go from a sorted
  // position back to the group.
  EXPECT_EQ(names.ObjectAs<TVelmPagingGroup>(1), l.VelmPagingGroups(1));
  // This lookup ignores case, unlike the duplicate check between two groups, and it skips the same
  // groups as the name list.
  EXPECT_TRUE(l.HasPGWithName(QStringLiteral("HALL")));
  EXPECT_FALSE(l.HasPGWithName(QStringLiteral("Gone")));
  EXPECT_FALSE(l.HasPGWithName(QStringLiteral("Dup")));
}

TEST(PagingGroupRecords, ReadRecordKeepsTheLowByteAndCutsTheName) {
  // The record holds a bare pointer to these bytes, so the array has to outlive the record. Each
  // of the 40 letters takes two bytes in UTF-8, which separates a limit in characters from one in
  // bytes.
  const QByteArray name = QString(QStringLiteral("Ä").repeated(40)).toUtf8();
  PagingGroup r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  // 0x0107 is 263; its low byte is 7, the number the group is expected to keep.
  r.GroupNum = 0x0107;
  r.GroupName = const_cast<char*>(name.constData());
  r.Prompt = false;
  r.Analog_Port = true;
  r.GroupId = Rec(id(42));
  r.Enabled = false;
  std::unique_ptr<TVelmPagingGroup> g(TVelmPagingGroup::CreateFromStruct(r, nullptr));
  EXPECT_EQ(g->GroupNum, 7);
  // The cut is at 31 characters, here 62 bytes, and does not split a letter.
  EXPECT_EQ(g->GroupName(), QStringLiteral("Ä").repeated(31));
  EXPECT_FALSE(g->Prompt);
  EXPECT_TRUE(g->AnalogPort);
  EXPECT_FALSE(g->Enabled);
  EXPECT_TRUE(IsEqual(g->GetObjectId(), id(42)));

  TVelmPagingGroupList src, dst;
  // Clone must carry this counter over along with the groups, so that the copy goes on from the
  // same fake id.
  src.FLastFakeId = id(-130);
  addGroup(src, 1, QStringLiteral("keep"), iosModified);
  addGroup(src, 2, QStringLiteral("drop"), iosDeleted);
  addGroup(dst, 9, QStringLiteral("old"));
  // Cloning empties the target, leaves out deleted groups, resets the copied state to initial and
  // points each copy's parent at the new list.
  src.Clone(dst);
  ASSERT_EQ(dst.Count(), 1);
  EXPECT_EQ(dst.VelmPagingGroups(0)->GroupName(), QStringLiteral("keep"));
  EXPECT_EQ(dst.VelmPagingGroups(0)->InternalObjectState(), iosInitial);
  EXPECT_EQ(dst.VelmPagingGroups(0)->ParentList, &dst);
  EXPECT_EQ(v(dst.FLastFakeId.dbID), -130);
}

// ---- paging profiles ---------------------------------------------------------------------------

TEST(PagingProfileRecords, LinksGoOutInOrderAndNoLinksMeansNoArray) {
  TVelmPagingProfile p;
  EXPECT_EQ(p.MaxAnnounceLen, 60);
  p.SetProfileName(QStringLiteral("Floor"));
  // Passed to both record builders and declared before the records, so it is still alive whenever
  // they are read.
  TVelmPagingProfile::TKeep keep;
  PagingProfileInfo empty = p.InitPGProfileInfoStructure(keep);
  // With no links both the length and the pointer are zero, so a reader must check the length
  // before touching the array.
  EXPECT_EQ(v(empty.PagingAssignments.List.len), 0u);
  EXPECT_EQ(v(empty.PagingAssignments.List.val), nullptr);

  p.PGGroupLinks.Add({id(5), true, false});
  p.PGGroupLinks.Add({id(6), false, true});
  p.PageBusyPhones = true;
  p.MaxAnnounceLen = 30;
  p.SetProfileId(id(9));
  // Links keep the order in which they were added, so id 5 is at index 0 with the paging right and
  // id 6 at index 1 as a member.
  PagingProfile r = p.InitPagingProfileStructure(keep);
  ASSERT_EQ(v(r.PagingAssignments.List.len), 2u);
  EXPECT_EQ(v(r.PagingAssignments.List.val[0].GroupID.dbID), 5);
  EXPECT_TRUE(v(r.PagingAssignments.List.val[0].CanPage));
  EXPECT_FALSE(v(r.PagingAssignments.List.val[0].IsMember));
  EXPECT_TRUE(v(r.PagingAssignments.List.val[1].IsMember));
  EXPECT_TRUE(v(r.PagesWhenActive));
  EXPECT_EQ(v(r.MaxAnnouncement), 30);
  EXPECT_STREQ(r.Profile_Name, "Floor");

  // Reading the record back checks both directions of the conversion, including the lookup of a
  // link by group id, which gives null for an id that has no link.
  std::unique_ptr<TVelmPagingProfile> back(TVelmPagingProfile::CreateByStruct(r));
  ASSERT_EQ(back->PGGroupLinks.Count(), 2);
  EXPECT_TRUE(back->PGGroupLinks.GetLinkByGroupID(id(6))->IsMember);
  EXPECT_EQ(back->PGGroupLinks.GetLinkByGroupID(id(7)), nullptr);
  EXPECT_TRUE(back->PageBusyPhones);
  EXPECT_TRUE(IsEqual(back->ProfileId(), id(9)));

  // A copy owns its links.
  std::unique_ptr<TGeneralProfile> copy(back->Copy());
  // Clearing the original's links after copying shows that the two do not share one list.
  back->PGGroupLinks.Clear();
  EXPECT_EQ(static_cast<TVelmPagingProfile&>(*copy).PGGroupLinks.Count(), 2);
  EXPECT_EQ(copy->InternalObjectState(), iosInitial);
}

TEST(PagingProfileLookup, ByNameSkipsDeletedAndLinkedToCountsLiveUsers) {
  TVelmPagingProfileList l;
  for (int i = 0; i < 2; ++i) {
    auto* p = new TVelmPagingProfile;
    p->SetProfileId(id(10 + i));
    p->SetProfileName(QStringLiteral("Same"));
    // Both profiles bear the same name and the deleted one comes first, so a search that stopped
    // at the first match would return id 10 instead of 11.
    p->SetInternalObjectState(i == 0 ? iosDeleted : iosInitial);
    l.Add(p);
  }
  EXPECT_TRUE(IsEqual(l.GetVelmPagingProfileByName(QStringLiteral("Same"))->ProfileId(), id(11)));
  EXPECT_EQ(l.GetVelmPagingProfileByName(QStringLiteral("same")), nullptr);
  // Index 2 is one past the end of the two profiles and gives null instead of throwing.
  EXPECT_EQ(l.GetVelmPGProfile(2), nullptr);

  TVelmUserList users;
  auto* u = new TVelmUser(&users);
  u->UserId = id(1);
  u->PagingProfileID = id(11);
  users.Add(u);
  EXPECT_TRUE(l.GetVelmPagingProfileById(id(11))->IsLinkedTo(users));
  // The user still holds the profile's id, but a deleted user no longer counts as a link.
  u->SetInternalObjectState(iosDeleted);
  EXPECT_FALSE(l.GetVelmPagingProfileById(id(11))->IsLinkedTo(users));
}

// ---- call-recording profiles -------------------------------------------------------------------

TEST(CallRecProfiles, RecordCarriesTheRightsInOrderAndTheControlSet) {
  TVelmCallRecProfile p;
  p.SetProfileName(QStringLiteral("Rec"));
  p.Set(TVelmCallRecProfile::AutoCallRec, true);
  p.Set(TVelmCallRecProfile::PlayEmergency, true);
  // Controls are a bit set indexed by the CRP constants. This one has the value 1, so the mask is
  // 1 << 1, the 2 expected in the record below.
  p.SetControlProperties(1u << CRP_CanPauseOnDemand);
  p.SetHomeSystem(3);
  QByteArray keep;
  const CallRecProfileInfo info = p.InitCallRecProfileInfoStructure(keep);
  EXPECT_FALSE(v(info.Call_Rec_On_Demand));
  EXPECT_TRUE(v(info.Auto_Call_Rec));
  EXPECT_TRUE(v(info.Play_Emergency));
  EXPECT_FALSE(v(info.Play_Group));
  EXPECT_EQ(v(info.ControlProperties.__bits), 2u);
  EXPECT_EQ(v(info.HomeSystem), 3);
  EXPECT_EQ(v(info.ModifiedSystem), 0);

  p.SetProfileId(id(4));
  const CallRecProfile r = p.InitCallRecProfileStructure(keep);
  std::unique_ptr<TVelmCallRecProfile> back(TVelmCallRecProfile::CreateByStruct(r));
  // Comparing each right by its index catches two rights swapped between writing and reading,
  // which a check of a few flags could miss.
  for (int i = 0; i < TVelmCallRecProfile::RightCount; ++i)
    EXPECT_EQ(back->Get(TVelmCallRecProfile::Right(i)), p.Get(TVelmCallRecProfile::Right(i))) << i;
  EXPECT_TRUE(back->HasControl(CRP_CanPauseOnDemand));
  EXPECT_FALSE(back->HasControl(CRP_CanPauseAutomatic));
  EXPECT_EQ(back->HomeSystem(), 3);
  EXPECT_TRUE(IsEqual(back->ProfileId(), id(4)));
}

TEST(CallRecProfiles, AlienProfilesAreNotFoundByNameAndKeepTheirHomeInCopies) {
  TVelmCallRecProfileList l;
  auto* alien = new TVelmCallRecProfile;
  alien->SetProfileId(id(1));
  alien->SetProfileName(QStringLiteral("Shared"));
  // The foreign home system is what makes this profile alien, and the search by name then passes
  // over it.
  alien->SetHomeSystem(7);
  // 5 sets bits 0 and 2, so a copy that kept a single control would be noticed.
  alien->SetControlProperties(5);
  l.Add(alien);
  EXPECT_EQ(l.GetVelmCallRecProfileByName(QStringLiteral("Shared")), nullptr);

  TVelmCallRecProfileList clone;
  l.CloneTo(clone);
  // The search by id does find alien profiles, so it can be used to check the copy.
  auto* c = clone.GetVelmCallRecProfileById(id(1));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->HomeSystem(), 7);
  EXPECT_EQ(c->ControlProperties(), 5u);

  // Alien duplicates are exempt; native ones conflict.
  auto* native = new TVelmCallRecProfile;
  native->SetProfileId(id(2));
  native->SetProfileName(QStringLiteral("Shared"));
  l.Add(native);
  TConflictDetails d;
  EXPECT_FALSE(native->HasConflictWith(alien, d));
  // The alien profile of the same name stands earlier in the list, yet the native one is returned.
  // Once that is deleted, the name finds nothing.
  EXPECT_EQ(l.GetVelmCallRecProfileByName(QStringLiteral("Shared")), native);
  native->SetInternalObjectState(iosDeleted);
  EXPECT_EQ(l.GetVelmCallRecProfileByName(QStringLiteral("Shared")), nullptr);
}

// ---- voice-mail limits -------------------------------------------------------------------------

VmSettings vmRecord(qint32 users) {
  VmSettings r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  r.boxSettingsId = Rec(id(3));
  r.Name = const_cast<char*>("Sales");
  r.nUsers = users;
  r.isUserProfile = true;
  return r;
}

// The limit applies to the sum of messages and faxes: 1000 + 500 is exactly 1500 and passes, 1000
// + 501 fails. Either value alone can exceed it, as 0 + 1501 shows.
TEST(VoiceMailLimits, CombinedMessagesAndFaxesAreLimited) {
  struct Case {
    qint32 messages, faxes;
    bool error;
  } cases[] = {{1000, 500, false}, {1000, 501, true}, {1500, 0, false}, {0, 1501, true}};
  for (const Case& c : cases) {
    TVoiceMailLimits l(vmRecord(1));
    l.SetData(TVoiceMailLimits::MgsCountLimit, c.messages);
    l.SetData(TVoiceMailLimits::FaxLimit, c.faxes);
    // Changing a value does not by itself update the errors here; the check is run after the
    // values are set and again after they are corrected.
    l.CheckErrors(nullptr);
    EXPECT_EQ(l.HasErrors(), c.error) << c.messages << "+" << c.faxes;
    qtvcl::StringList lines;
    EXPECT_EQ(l.GetErrors(lines), c.error);
    // The line count is asserted before the line is read, since there is nothing to index without
    // an error.
    if (c.error) {
      ASSERT_EQ(lines.Count(), 1);
      EXPECT_TRUE(lines.Strings(0).endsWith(QStringLiteral("1500"))) << lines.Strings(0).toStdString();
    }
    // A fixed value clears the error on the next check.
    l.SetData(TVoiceMailLimits::FaxLimit, 0);
    l.SetData(TVoiceMailLimits::MgsCountLimit, 10);
    l.CheckErrors(nullptr);
    EXPECT_FALSE(l.HasErrors());
  }
}

TEST(VoiceMailLimits, ValuesMarkModifiedOnlyWhenTheyChange) {
  VmSettings r = vmRecord(1);
  r.totalDurationLimitSec = 600;
  r.Mirroring = true;
  TVoiceMailLimits l(r);
  EXPECT_EQ(l.GetData(TVoiceMailLimits::DurationLimit), 600);
  EXPECT_TRUE(l.Mirroring());
  // Writing the value already held must not mark the limits as modified; the later step from 600
  // to 601 must.
  l.SetData(TVoiceMailLimits::DurationLimit, 600);
  EXPECT_FALSE(l.IsModified());
  // The flag really changes from true to false here, but switching mirroring off is not counted as
  // a modification.
  l.SetMirroring(false);
  EXPECT_FALSE(l.IsModified());
  l.SetData(TVoiceMailLimits::DurationLimit, 601);
  EXPECT_TRUE(l.IsModified());
  // Positions 8 and -1 lie outside the table of limits, and both the reader and the writer reject
  // them with an exception.
  EXPECT_THROW(l.GetData(8), std::logic_error);
  EXPECT_THROW(l.SetData(-1, 0), std::logic_error);
  EXPECT_EQ(l.ObjectType(), QStringLiteral("User profile"));
  EXPECT_EQ(l.Name(), QStringLiteral("Sales"));
}

TEST(VoiceMailLimits, TheoreticalStorage) {
  TVoiceMailList list;
  // The owner of the lines is required: a null list is rejected even though there are no limits to
  // report on.
  EXPECT_THROW(list.GetErrors(nullptr), std::logic_error);

  auto time = std::make_unique<TVoiceMailLimits>(vmRecord(10));
  time->SetData(TVoiceMailLimits::MgsCountLimit, 100);
  time->SetData(TVoiceMailLimits::MessTimeLimit, 120);
  time->SetData(TVoiceMailLimits::DurationLimit, 6000);
  // Per user the smaller bound counts: 100 messages of 120 seconds would be 12000, but the total
  // is limited to 6000. Ten users give 60000.
  EXPECT_EQ(time->MaximumTime(), 60000);

  auto faxes = std::make_unique<TVoiceMailLimits>(vmRecord(3));
  faxes->SetData(TVoiceMailLimits::FaxLimit, 20);
  faxes->SetData(TVoiceMailLimits::MaxPagesPerFax, 5);
  faxes->SetData(TVoiceMailLimits::MaxFaxPagesTotal, 80);
  // 20 faxes of 5 pages would be 100, the page total allows 80, and three users give 240.
  EXPECT_EQ(faxes->MaximumFaxes(), 240);

  // Large limits do not wrap around.
  auto big = std::make_unique<TVoiceMailLimits>(vmRecord(1000));
  big->SetData(TVoiceMailLimits::MgsCountLimit, 100000);
  big->SetData(TVoiceMailLimits::MessTimeLimit, 100000);
  big->SetData(TVoiceMailLimits::DurationLimit, INT_MAX);
  // 100000 times 100000 already exceeds 32 bits, and so does INT_MAX times 1000 users, so both
  // products need 64-bit arithmetic.
  EXPECT_EQ(big->MaximumTime(), qint64(INT_MAX) * 1000);
}

// ---- small services ----------------------------------------------------------------------------

TEST(ServiceAddresses, VoiceMailBoxNumbers) {
  const struct {
    const char* text;
    const char* box;
  } cases[] = {
      {"voicemail.608.2", "608"}, {"voice.mail.55.9", "55.9"}, {"VoiceMail.77", "77"}, {"main.5", ""},
      {"voicemail.608.-3", "608"}, {"voicemail.608.5", "608.5"}, {"voicemail608", "608"}, {"voicemail", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(VoiceMailBoxNumber(QLatin1String(c.text)), QLatin1String(c.box)) << c.text;
}

// A bare service name is accepted and reports INT_MAX for "no number". A suffix that is not a
// number is refused, also with INT_MAX, so the return value is needed to tell the two apart.
TEST(ServiceAddresses, ServiceExtensionsAndMixerSlots) {
  const struct {
    const char* name;
    const char* text;
    bool result;
    int n;
  } cases[] = {
      {"voice.mixer", "Voice.Mixer.3", true, 3},
      {"voice.mixer", "voice.mixer", true, INT_MAX},
      {"voice.mixer", "voice.mixer.x", false, INT_MAX},
      {"voice.mixer", "voice.mix", false, INT_MAX},
      {"velm.conference", "velm.conference.12", true, 12},
  };
  for (const auto& c : cases) {
    // Starting from 0 shows that the output is written on failure as well.
    int n = 0;
    EXPECT_EQ(ExtractServiceExt(QLatin1String(c.name), QLatin1String(c.text), n), c.result) << c.text;
    EXPECT_EQ(n, c.n) << c.text;
  }
  // The lookup is global, so it is saved here and put back below; otherwise the fake slot count
  // would reach later tests.
  const std::function<int()> saved = ConferenceSlotCountLookup();
  ConferenceSlotCountLookup() = [] { return 4; };
  // With four slots the valid numbers run from 1 to 4, so 0 and 5 are tried as the neighbours just
  // outside. The name without a slot number is valid too.
  EXPECT_FALSE(IsValidMixerSlot(QStringLiteral("voice.mixer.0")));
  EXPECT_TRUE(IsValidMixerSlot(QStringLiteral("voice.mixer.4")));
  EXPECT_FALSE(IsValidMixerSlot(QStringLiteral("voice.mixer.5")));
  EXPECT_TRUE(IsValidMixerSlot(QStringLiteral("voice.mixer")));
  ConferenceSlotCountLookup() = [] { return 0; };
  // With no slots at all, even the first number is refused.
  EXPECT_FALSE(IsValidMixerSlot(QStringLiteral("voice.mixer.1")));
  ConferenceSlotCountLookup() = saved;
  EXPECT_TRUE(IsValidConferenceId(QStringLiteral("Velm.Conference")));
  EXPECT_FALSE(IsValidConferenceId(QStringLiteral("conference")));
}

TEST(ServiceAddresses, ExtensionOrderAndSymbols) {
  // Plain text order would put 100 before 99; extensions are ordered so that the shorter number
  // comes first.
  EXPECT_LT(CompareExtension(QStringLiteral("99"), QStringLiteral("100")), 0);
  EXPECT_GT(CompareExtension(QStringLiteral("100"), QStringLiteral("99")), 0);
  EXPECT_EQ(CompareExtension(QStringLiteral("ab"), QStringLiteral("AB")), 0);
  EXPECT_LT(CompareExtension(QStringLiteral("12"), QStringLiteral("13")), 0);
  // The second argument lists the characters to keep: the spaces, brackets, hyphen and x go, while
  // + and # stay.
  EXPECT_EQ(StripSymbols(QStringLiteral("+1 (555) 12-3#x"), QStringLiteral("0123456789#*+")),
            QStringLiteral("+1555123#"));
}

TEST(DeviceFeatures, UnknownTypeAndEmptyListsAnswerFalse) {
  EXPECT_TRUE(DP_Unknown(QStringLiteral("(Unknown)")));
  // The unknown marker is matched with its exact case, whereas feature names on the next line are
  // matched without regard to case.
  EXPECT_FALSE(DP_Unknown(QStringLiteral("(unknown)")));
  EXPECT_TRUE(HasFeature(QStringList{QStringLiteral("Generic SIP")}, QStringLiteral("generic sip")));
  // Emptying the lists first makes the answers independent of device types loaded earlier: a type
  // that is not listed is neither available nor analog.
  FreeFeatureLists();
  EXPECT_FALSE(DP_Available(QStringLiteral("Generic SIP")));
  EXPECT_FALSE(DP_IsAnalog(QStringLiteral("Generic SIP")));
}

TEST(ImportStatistics, CountersStartAtZero) {
  TImportStatistics s;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.GetStatistic(i), 0);
  s.SetStatistic(TImportStatistics::Updated, 4);
  EXPECT_EQ(s.GetStatistic(TImportStatistics::Updated), 4);
  // The three counters have indexes 0 to 2, so 3 is the first one outside and throws.
  EXPECT_THROW(s.GetStatistic(3), std::out_of_range);
}

}  // namespace
