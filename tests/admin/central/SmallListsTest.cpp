// Paging groups and profiles, call-recording profiles and voice-mail limits against velmsim
// (127.0.153.1) through the library: loading, edits committed in a transaction and read back,
// the system's refusals, and what other administrators changed.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QComboBox>

#include <cstring>
#include <memory>

#include "core/CallRecProfiles.h"
#include "core/CentralServices.h"
#include "core/ConfServers.h"
#include "core/SystemServices.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/PagingGroups.h"
#include "core/VelmExceptions.h"
#include "core/VelmUsers.h"
#include "core/VoiceMailLimits.h"
#include "ConfigurationModules.h"
#include "kdb/KDBUtils.h"
#include "uilib/system/SystemExports.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "../../sim/SimTestSupport.h"
#include "../core/CoreTestEnvironment.h"
#include "CentralTestSupport.h"

using namespace central_test;

namespace {

constexpr const char* kPassword = "Small-Lists-Pw1";

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

// The 153 and 1 reappear in the address that SetUp logs in to, so the two places have to change
// together.
Velmsim_Options options() { return sim_options(153, 1, kPassword); }

Sim_DataManager::Row groupRow(int num, const std::string& name) {
  PagingGroup g;
  std::memset(static_cast<void*>(&g), 0, sizeof g);
  g.GroupNum = short(num);
  g.GroupName = const_cast<char*>(name.c_str());
  g.Prompt = true;
  g.Enabled = true;
  g.GroupId = RecDB_ID{0, -1};
  Sim_DataManager::Row r;
  r.key1 = std::to_string(num);
  r.key2 = name;
  r.value = sim_xdr_encode(&xdr_PagingGroup, &g);
  return r;
}

// With the default id of -1 the row describes a profile still to be added. For an update the
// caller passes the id returned by the add, and it goes both into the row and into the encoded
// Profile_ID. The name is the row's key, so adding a second profile with the same name is refused.
Sim_DataManager::Row callRecRow(const std::string& name, std::int32_t id = -1, bool autoRec = false) {
  CallRecProfile p;
  std::memset(static_cast<void*>(&p), 0, sizeof p);
  p.Profile_Name = const_cast<char*>(name.c_str());
  p.Auto_Call_Rec = autoRec;
  p.Profile_ID = RecDB_ID{0, id};
  Sim_DataManager::Row r;
  r.id = id;
  r.key1 = name;
  r.value = sim_xdr_encode(&xdr_CallRecProfile, &p);
  return r;
}

// These rows carry no keys, so an update finds its entry through id alone. nUsers is 2 rather than
// 1 so that the sums show the multiplication by the number of users: one entry counts for 2 * 600
// = 1200 seconds and 2 * 40 = 80 pages.
Sim_DataManager::Row vmRow(const std::string& name, std::int32_t id, std::int32_t messages, bool mirroring) {
  VmSettings v;
  std::memset(static_cast<void*>(&v), 0, sizeof v);
  v.boxSettingsId = RecDB_ID{0, id};
  v.Name = const_cast<char*>(name.c_str());
  v.nUsers = 2;
  v.messageCountLimit = messages;
  v.singleMessageTimeLimitSec = 60;
  v.totalDurationLimitSec = 600;
  v.Fax_Limit = 10;
  v.Max_Pages_Per_Fax = 5;
  v.Max_Pages_Total = 40;
  v.Mirroring = mirroring;
  v.mailBoxID = 77;  // not the kit's field: must come back unchanged
  v.userProfileID = RecDB_ID{0, -1};
  Sim_DataManager::Row r;
  r.id = id;
  r.value = sim_xdr_encode(&xdr_VmSettings, &v);
  return r;
}

// Every test gets its own simulator with two paging groups and one call-recording profile already
// stored, plus a logged-in session with fresh global lists. Changes by "another administrator" go
// straight to the simulator through dm(), past the lists under test, which therefore notice them
// only when they are read again.
class SmallLists : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests rely on this order: Hall has number 1 and is item 0, Yard has number 2 and is item
    // 1. The next free number is therefore 3.
    ASSERT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kPagingGroup, groupRow(1, "Hall")), 0);
    ASSERT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kPagingGroup, groupRow(2, "Yard")), 0);
    recording = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kCallRecProfile, callRecRow("Agents"));
    ASSERT_GT(recording, 0);
    ASSERT_TRUE(login_to(QStringLiteral("127.0.153.1"), QLatin1String(kPassword)));
    InitGlobalClasses();
  }
  void TearDown() override {
    // The reverse of SetUp: the global lists go while the session they were filled from is still
    // open.
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  Sim_DataManager& dm() { return system.sim->datamanager(); }
  TCentralLists& g() { return CentralLists(); }

  // Constructed with the fixture object, so the simulator is already there when SetUp first calls
  // dm().
  Sim_Fixture system{options()};
  // The id the simulator gave to "Agents"; a later update and a lookup by id need it.
  std::int32_t recording = -1;
};

// ---- paging groups -----------------------------------------------------------------------------

TEST_F(SmallLists, PagingGroupsEditedInACopyReachTheSystem) {
  TVelmPagingGroupList& groups = *g().PagingGroups;
  groups.Velm_GetPagingGroupList();
  ASSERT_EQ(groups.Count(), 2);
  EXPECT_EQ(groups.VelmPagingGroups(1)->GroupName(), QStringLiteral("Yard"));
  EXPECT_EQ(groups.VelmPagingGroups(1)->GroupNum, 2);

  // Edits are made in a separate list, and the state set on each object tells the merge what to
  // send: iosNew adds, iosModified updates, iosDeleted removes.
  TVelmPagingGroupList work;
  groups.Clone(work);
  bool inserted = true;
  auto* added = new TVelmPagingGroup(&work);
  // The fake id holds the place until the system assigns a real one. The merge writes the real id
  // back into this same object, which is why added is checked again after the commit.
  added->GroupID = work.GetUniqFakeId();
  // With 1 and 2 taken the result is 3, which the reading from the server confirms below.
  added->GroupNum = quint8(work.GetUniqGroupNum(inserted));
  added->SetGroupName(QStringLiteral("Kantine Süd"));
  added->Prompt = false;
  added->SetInternalObjectState(iosNew);
  work.Add(added);
  work.VelmPagingGroups(0)->SetGroupName(QStringLiteral("Lobby"));
  work.VelmPagingGroups(0)->Enabled = false;
  work.VelmPagingGroups(0)->SetInternalObjectState(iosModified);
  // A deletion is only marked. The entry has to stay in the working list, since the merge learns
  // from it what to remove.
  work.VelmPagingGroups(1)->SetInternalObjectState(iosDeleted);
  StartTransaction();
  ASSERT_TRUE(groups.MergeWithClone(work));
  CommitTransaction();

  EXPECT_FALSE(IsFakeDB_ID(added->GroupID));
  // Two groups, one added and one deleted, leave two.
  ASSERT_EQ(groups.Count(), 2);
  // Read afresh into a list of its own, so the checks see what the system stored and not what the
  // merge left in memory.
  TVelmPagingGroupList server;
  server.Velm_GetPagingGroupList();
  ASSERT_EQ(server.Count(), 2);
  EXPECT_EQ(server.VelmPagingGroups(0)->GroupName(), QStringLiteral("Lobby"));
  EXPECT_FALSE(server.VelmPagingGroups(0)->Enabled);
  EXPECT_EQ(server.VelmPagingGroups(1)->GroupName(), QStringLiteral("Kantine Süd"));
  EXPECT_EQ(server.VelmPagingGroups(1)->GroupNum, 3);
  EXPECT_FALSE(server.VelmPagingGroups(1)->Prompt);
  // The merged list has to hold the id the system assigned, not merely a group with the same
  // content.
  EXPECT_TRUE(IsEqual(server.VelmPagingGroups(1)->GroupID, groups.VelmPagingGroups(1)->GroupID));
}

TEST_F(SmallLists, ARefusedGroupLeavesTheListAsItWas) {
  TVelmPagingGroupList& groups = *g().PagingGroups;
  // The list has to be read before Roof is added; otherwise it would know that 3 is taken and
  // GetUniqGroupNum would offer another number, leaving nothing to refuse.
  groups.Velm_GetPagingGroupList();
  // Another administrator took number 3 after this list was read.
  ASSERT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kPagingGroup, groupRow(3, "Roof")), 0);
  TVelmPagingGroupList work;
  groups.Clone(work);
  bool inserted = false;
  auto* added = new TVelmPagingGroup(&work);
  added->GroupID = work.GetUniqFakeId();
  added->GroupNum = quint8(work.GetUniqGroupNum(inserted));
  // Guards the premise of the test: without the clash on 3 the merge would have no reason to fail.
  ASSERT_EQ(added->GroupNum, 3);
  added->SetGroupName(QStringLiteral("Cellar"));
  added->SetInternalObjectState(iosNew);
  work.Add(added);
  StartTransaction();
  try {
    // The refusal comes out of the merge itself, so the commit that normally follows is never
    // reached.
    groups.MergeWithClone(work);
    FAIL() << "the duplicate number was accepted";
  } catch (const EVelmDllLogicalError& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Unique ID is in use"));
  }
  // No edit is made between these two calls. The checks after them show that the refused group is
  // neither in the list nor waiting there as a pending change.
  StartTransaction();
  SilentCommitTransaction();
  ASSERT_EQ(groups.Count(), 2);
  EXPECT_EQ(groups.VelmPagingGroups(0)->InternalObjectState(), iosInitial);
  // Read again, the list shows the other administrator's group.
  groups.Velm_GetPagingGroupList();
  ASSERT_EQ(groups.Count(), 3);
  EXPECT_EQ(groups.VelmPagingGroups(2)->GroupName(), QStringLiteral("Roof"));
}

// ---- paging profiles ---------------------------------------------------------------------------

TEST_F(SmallLists, PagingProfilesKeepTheirGroupLinks) {
  g().PagingGroups->Velm_GetPagingGroupList();
  // Links refer to a group by its id, so the groups are read first to learn which id Hall was
  // given.
  const DB_ID hall = g().PagingGroups->VelmPagingGroups(0)->GroupID;
  TVelmPagingProfileList& profiles = *g().VelmPagingProfiles;
  profiles.Velm_GetPagingProfileList();
  // The system may hold profiles of its own, so the later count is compared with this one instead
  // of a fixed number.
  const int before = profiles.Count();

  TVelmPagingProfileList work;
  profiles.CloneTo(work);
  auto* linked = new TVelmPagingProfile;
  linked->SetProfileId(work.GetUniqFakeId());
  linked->SetProfileName(QStringLiteral("Floor"));
  linked->PGGroupLinks.Add({hall, true, true});
  linked->MaxAnnounceLen = 25;
  linked->SetInternalObjectState(iosNew);
  work.Add(linked);
  // The opposite case to linked: a profile with no group links has to survive the trip and come
  // back with an empty link list.
  auto* bare = new TVelmPagingProfile;
  bare->SetProfileId(work.GetUniqFakeId());
  bare->SetProfileName(QStringLiteral("Nothing"));
  bare->SetInternalObjectState(iosNew);
  work.Add(bare);
  // A user given the new profile gets its real id.
  TVelmUserList users;
  auto* u = new TVelmUser(&users);
  u->UserId = id(1);
  // The user refers to the profile by its fake id. The merge receives this user list so that it
  // can replace that id with the real one; without it the user would go on pointing at an id the
  // system doesn't know.
  u->PagingProfileID = linked->ProfileId();
  users.Add(u);
  StartTransaction();
  ASSERT_TRUE(profiles.MergeWithClone(work, &users));
  CommitTransaction();

  TVelmPagingProfileList server;
  server.Velm_GetPagingProfileList();
  ASSERT_EQ(server.Count(), before + 2);
  TVelmPagingProfile* floor = server.GetVelmPagingProfileByName(QStringLiteral("Floor"));
  ASSERT_NE(floor, nullptr);
  ASSERT_EQ(floor->PGGroupLinks.Count(), 1);
  EXPECT_TRUE(floor->PGGroupLinks.GetLinkByGroupID(hall)->CanPage);
  EXPECT_EQ(floor->MaxAnnounceLen, 25);
  // Both sides come from different places, the id put into the user by the merge and the id read
  // from the system, so equality proves the replacement.
  EXPECT_TRUE(IsEqual(u->PagingProfileID, floor->ProfileId()));
  EXPECT_TRUE(floor->IsLinkedTo(users));
  EXPECT_EQ(server.GetVelmPagingProfileByName(QStringLiteral("Nothing"))->PGGroupLinks.Count(), 0);

  // Changed, then deleted.
  profiles.CloneTo(work);
  auto* f = work.GetVelmPagingProfileByName(QStringLiteral("Floor"));
  // An emptied link list has to be stored as empty, not taken as "links unchanged".
  f->PGGroupLinks.Clear();
  f->RequireValidation = true;
  f->SetInternalObjectState(iosModified);
  work.GetVelmPagingProfileByName(QStringLiteral("Nothing"))->SetInternalObjectState(iosDeleted);
  StartTransaction();
  // No user list is needed this time, because no profile is new and so no fake id has to be
  // replaced.
  profiles.MergeWithClone(work, nullptr);
  CommitTransaction();
  server.Velm_GetPagingProfileList();
  EXPECT_EQ(server.GetVelmPagingProfileByName(QStringLiteral("Nothing")), nullptr);
  // Looked up again, since the list was read anew and the earlier pointer belongs to the previous
  // reading.
  floor = server.GetVelmPagingProfileByName(QStringLiteral("Floor"));
  ASSERT_NE(floor, nullptr);
  EXPECT_TRUE(floor->RequireValidation);
  EXPECT_EQ(floor->PGGroupLinks.Count(), 0);
}

// ---- call-recording profiles -------------------------------------------------------------------

TEST_F(SmallLists, CallRecProfilesEditedInACopyReachTheSystem) {
  TVelmCallRecProfileList& profiles = *g().VelmCallRecProfiles;
  // The user list has to point at the very same profile list, not at a copy, or it would miss
  // profiles merged later.
  EXPECT_EQ(g().VelmUsers->CallRecordingProfiles, &profiles);
  profiles.Velm_GetCallRecProfileList();
  ASSERT_NE(profiles.GetVelmCallRecProfileByName(QStringLiteral("Agents")), nullptr);

  TVelmCallRecProfileList work;
  profiles.CloneTo(work);
  auto* p = new TVelmCallRecProfile;
  p->SetProfileId(work.GetUniqFakeId());
  p->SetProfileName(QStringLiteral("Supervisors"));
  p->Set(TVelmCallRecProfile::ManageGroup, true);
  // Sets the whole mask at once, here with a single bit.
  p->SetControlProperties(1u << CRP_CanPauseOnDemand);
  p->SetInternalObjectState(iosNew);
  work.Add(p);
  auto* agents = work.GetVelmCallRecProfileByName(QStringLiteral("Agents"));
  agents->Set(TVelmCallRecProfile::CallRecOnDemand, true);
  agents->SetInternalObjectState(iosModified);
  StartTransaction();
  ASSERT_TRUE(profiles.MergeWithClone(work, g().VelmUsers));
  CommitTransaction();

  TVelmCallRecProfileList server;
  server.Velm_GetCallRecProfileList();
  TVelmCallRecProfile* s = server.GetVelmCallRecProfileByName(QStringLiteral("Supervisors"));
  ASSERT_NE(s, nullptr);
  // The mask is compared as a whole, so besides the expected bit (1 << 1 = 2) no other may have
  // appeared.
  EXPECT_EQ(s->ControlProperties(), 2u);
  EXPECT_TRUE(s->Get(TVelmCallRecProfile::ManageGroup));
  // Never set above; it shows that setting ManageGroup does not turn on a neighbouring flag.
  EXPECT_FALSE(s->Get(TVelmCallRecProfile::ManageEmergency));
  EXPECT_TRUE(server.GetVelmCallRecProfileByName(QStringLiteral("Agents"))->Get(TVelmCallRecProfile::CallRecOnDemand));

  profiles.CloneTo(work);
  work.GetVelmCallRecProfileByName(QStringLiteral("Supervisors"))->SetInternalObjectState(iosDeleted);
  StartTransaction();
  profiles.MergeWithClone(work, nullptr);
  CommitTransaction();
  server.Velm_GetCallRecProfileList();
  EXPECT_EQ(server.GetVelmCallRecProfileByName(QStringLiteral("Supervisors")), nullptr);
  // The deletion has to leave the merged list as well as the system.
  EXPECT_EQ(profiles.GetVelmCallRecProfileByName(QStringLiteral("Supervisors")), nullptr);
}

TEST_F(SmallLists, ADuplicateCallRecProfileIsRefusedAndOthersChangesAreRead) {
  TVelmCallRecProfileList& profiles = *g().VelmCallRecProfiles;
  profiles.Velm_GetCallRecProfileList();
  // Added after the list was read, so the working copy doesn't contain the name and the clash is
  // found only by the system.
  ASSERT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kCallRecProfile, callRecRow("Late")), 0);
  TVelmCallRecProfileList work;
  profiles.CloneTo(work);
  auto* p = new TVelmCallRecProfile;
  p->SetProfileId(work.GetUniqFakeId());
  p->SetProfileName(QStringLiteral("Late"));
  p->SetInternalObjectState(iosNew);
  work.Add(p);
  StartTransaction();
  try {
    profiles.MergeWithClone(work, nullptr);
    FAIL() << "the duplicate name was accepted";
  } catch (const EVelmDllLogicalError& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()), QStringLiteral("Unique ID is in use"));
  }
  StartTransaction();
  SilentCommitTransaction();
  // Neither the refused profile nor the other administrator's one of the same name is in the list
  // yet; the latter appears with the next reading.
  EXPECT_EQ(profiles.GetVelmCallRecProfileByName(QStringLiteral("Late")), nullptr);

  // Changes "Agents" in place by the id kept from SetUp, turning automatic recording on.
  other_admin(dm(), Sim_DataManager::kUpdate, Sim_DataManager::kCallRecProfile, callRecRow("Agents", recording, true));
  profiles.Velm_GetCallRecProfileList();
  EXPECT_NE(profiles.GetVelmCallRecProfileByName(QStringLiteral("Late")), nullptr);
  EXPECT_TRUE(profiles.GetVelmCallRecProfileById(id(recording))->Get(TVelmCallRecProfile::AutoCallRec));
}

// ---- voice-mail limits -------------------------------------------------------------------------

TEST_F(SmallLists, VoiceMailLimitsAreReadSavedAndSummed) {
  // The id is kept because the later update from another administrator has to hit this entry.
  const std::int32_t sales = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kVmSettings, vmRow("Sales", -1, 100, false));
  ASSERT_GT(sales, 0);
  ASSERT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kVmSettings, vmRow("Support", -1, 50, false)), 0);
  TVoiceMailList list;
  list.ReadVMLimitsListFromDM();
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0]->Name(), QStringLiteral("Sales"));
  EXPECT_EQ(list[0]->ObjectType(), QStringLiteral("Call group"));
  // Each entry adds its users times its limit per box, giving 2400 seconds in all and, in the next
  // check, 160 pages.
  EXPECT_EQ(list.TheorSumTime(), 2 * 600 + 2 * 600);
  EXPECT_EQ(list.TheorSumPages(), 2 * 40 + 2 * 40);

  // The 1400 stays in place for both checks and the second one passes, so the single error line
  // comes from the fax limit of 200 alone.
  list[1]->SetData(TVoiceMailLimits::MgsCountLimit, 1400);
  list[1]->SetData(TVoiceMailLimits::FaxLimit, 200);
  list.CheckErrors();
  EXPECT_TRUE(list.HasErrors());
  qtvcl::StringList lines;
  EXPECT_TRUE(list.GetErrors(&lines));
  EXPECT_EQ(lines.Count(), 1);
  list[1]->SetData(TVoiceMailLimits::FaxLimit, 100);
  list.CheckErrors();
  EXPECT_FALSE(list.HasErrors());

  // Only the changed entry is sent.
  other_admin(dm(), Sim_DataManager::kUpdate, Sim_DataManager::kVmSettings, vmRow("Sales", sales, 111, false));
  // The list still holds 100 for Sales, which it read earlier and never edited. Sending only
  // changed entries leaves the other administrator's 111 standing, while Support gets its new
  // limits.
  list.WriteVMLimitsListToDB(true);
  TVoiceMailList server;
  server.ReadVMLimitsListFromDM();
  EXPECT_EQ(server[0]->GetData(TVoiceMailLimits::MgsCountLimit), 111);
  EXPECT_EQ(server[1]->GetData(TVoiceMailLimits::MgsCountLimit), 1400);
  EXPECT_EQ(server[1]->GetData(TVoiceMailLimits::FaxLimit), 100);

  // All entries are sent; fields the kit does not own come back as read.
  list.WriteVMLimitsListToDB(false);
  TVoiceMailList again;
  again.ReadVMLimitsListFromDM();
  EXPECT_EQ(again[0]->GetData(TVoiceMailLimits::MgsCountLimit), 100);
  // Read as the raw structure, to reach mailBoxID, which vmRow set to 77 and which has to return
  // unchanged after a full write.
  VmSettingsList raw;
  std::memset(static_cast<void*>(&raw), 0, sizeof raw);
  DMC_AdminGetVmSettingsList(&raw);
  ASSERT_EQ(xrpc_uint32_t(raw.List.len), 2u);
  EXPECT_EQ(std::int32_t(raw.List.val[0].mailBoxID), 77);
  // Releases what the call allocated inside raw.
  VmSettingsList_Free(&raw);
}

// Three different message limits tell where the stored value came from: 100 would mean the stale
// reading was written back, 5 that the local edit was sent, and 333 that only the mirroring flag
// was laid over the system's current entry.
TEST_F(SmallLists, MirroringIsStoredOverAnotherAdministratorsLimits) {
  const std::int32_t sales = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kVmSettings, vmRow("Sales", -1, 100, false));
  ASSERT_GT(sales, 0);
  TVoiceMailList list;
  list.ReadVMLimitsListFromDM();
  ASSERT_EQ(list.Count(), 1);
  other_admin(dm(), Sim_DataManager::kUpdate, Sim_DataManager::kVmSettings, vmRow("Sales", sales, 333, false));
  list[0]->SetData(TVoiceMailLimits::MgsCountLimit, 5);
  list[0]->SetMirroring(true);
  list[0]->Save2();
  TVoiceMailList server;
  server.ReadVMLimitsListFromDM();
  EXPECT_TRUE(server[0]->Mirroring());
  EXPECT_EQ(server[0]->GetData(TVoiceMailLimits::MgsCountLimit), 333);
  EXPECT_EQ(server[0]->NUsers(), 2);
}

// ---- the DHCP range and the language lists -----------------------------------------------------

TEST_F(SmallLists, TheDHCPRangeIntersectsDeviceAddressesOnlyWhileTheServerIsUsed) {
  TVelmDHCPInterval& dhcp = *g().VelmDHCPInterval;
  const quint32 inside = 0x0A000132u, outside = 0x0A000232u;  // 10.0.1.50, 10.0.2.50
  // The used case comes first, so the second round also shows that loading an unused server takes
  // the earlier range out of the global intervals again.
  for (bool used : {true, false}) {
    t_dhcp_cfg cfg;
    std::memset(static_cast<void*>(&cfg), 0, sizeof cfg);
    // The present configuration is read, changed in a few fields and written back whole, so the
    // other settings keep their values.
    IPS_get_dhcp_cfg(&cfg);
    cfg.is_used = used;
    cfg.vlan1cfg.range.first = 0x0A000100u;
    // The range runs over the last byte from 00 to FF: inside, ending in 0132, lies in it, and
    // outside, ending in 0232, lies above it.
    cfg.vlan1cfg.range.last = 0x0A0001FFu;
    ASSERT_TRUE(IPS_Set_Dhcp_Cfg(&cfg));
    t_dhcp_cfg_Free(&cfg);

    dhcp.Load();
    EXPECT_EQ(dhcp.IsUsed, used);
    TIP4IntervalIndexEntry* entry = nullptr;
    // Asked twice, once of the interval itself and once of the global index that Load keeps up to
    // date; both have to follow the used flag.
    EXPECT_EQ(dhcp.HasIntersection(TIP4Interval{inside, inside}, entry), used);
    EXPECT_EQ(TIP4Intervals::GetInstance().HasIntersection(inside, entry), used);
    if (used) {
      // The index refers to the interval object itself, not to a copy. entry is read only here,
      // where a hit is certain to have set it.
      EXPECT_EQ(entry->FList.front(), &dhcp);
    }
    EXPECT_FALSE(TIP4Intervals::GetInstance().HasIntersection(outside, entry));
  }
}

TEST_F(SmallLists, LanguageCombosListTheSystemsLanguages) {
  QComboBox combo;
  // Filling has to clear the combo first; otherwise this item would stay at index 0 and the count
  // would be 5.
  combo.addItem(QStringLiteral("stale"));
  FillComboLanguages(combo, true, true);
  ASSERT_EQ(combo.count(), 4);
  EXPECT_EQ(combo.itemText(0), QStringLiteral("English (US)"));
  EXPECT_EQ(combo.itemData(1).toInt(), 2);
  EXPECT_EQ(combo.itemText(2), QStringLiteral("SYSTEM LANGUAGE"));
  EXPECT_EQ(combo.itemData(2).toInt(), 1000);
  EXPECT_EQ(combo.itemData(3).toInt(), 999);
  // The first flag decides on the system-language entry. Without it the call-language entry moves
  // up from index 3 to 2.
  FillComboLanguages(combo, false, true);
  ASSERT_EQ(combo.count(), 3);
  EXPECT_EQ(combo.itemText(2), QStringLiteral("CALL LANGUAGE"));

  FillComboUserLanguages(combo);
  ASSERT_EQ(combo.count(), 3);
  EXPECT_EQ(combo.itemText(0), QStringLiteral("SYSTEM LANGUAGE"));
  EXPECT_EQ(combo.itemData(0).toInt(), 0);
  EXPECT_EQ(combo.itemText(2), QStringLiteral("German"));
  // The data is not the row: row 2 carries 3, so a selection has to be read through itemData.
  EXPECT_EQ(combo.itemData(2).toInt(), 3);
}

// ---- the system's services in the number checks ------------------------------------------------

TEST_F(SmallLists, SlotNumbersAreCheckedAgainstTheSystemsServices) {
  TVelmSystemService s;
  s.ServiceType = stPageServer;
  s.PlanName = QStringLiteral("Sales");
  s.Extension = QStringLiteral("600");
  s.SetDID(QStringLiteral("5550600"));
  s.PlanID = NullDB_ID;
  SystemService r;
  // InitStructure allocates inside r, so r is encoded into the row first and freed with
  // FreeStructure afterwards.
  s.InitStructure(r);
  Sim_DataManager::Row row;
  row.key1 = "Sales";
  row.key2 = "600";
  row.value = sim_xdr_encode(&xdr_SystemService, &r);
  TVelmSystemService::FreeStructure(r);
  ASSERT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kSystemService, row), 0);

  RegisterConfigurationModules();  // the classes the call-group and routing modules are read into
  TKDBModulesList::Get().RefreshAll(true);
  // The lookup is global to the process, so the present one is kept here and put back at the end
  // of the test.
  const std::function<bool(const QString&)> emergency = EmergencyNumberLookup();
  EmergencyNumberLookup() = [](const QString& n) { return n == QLatin1String("911"); };
  const TSysServiceQueries* services = GlobalSysServices()();  // reads the global list
  ASSERT_NE(services, nullptr);
  EXPECT_EQ(g().SystemServices->Count(), 1);
  EXPECT_TRUE(services->HasServiceNamed(QStringLiteral("Sales")));
  // Service names are compared with case.
  EXPECT_FALSE(services->HasServiceNamed(QStringLiteral("sales")));
  EXPECT_TRUE(services->HasServiceWithExtension(QStringLiteral("600")));
  QString error;
  // The name of a system service is accepted in place of a number, while an unknown name is
  // refused.
  EXPECT_TRUE(CheckExtension(QStringLiteral("Sales"), nullptr, nullptr, error));
  EXPECT_FALSE(CheckExtension(QStringLiteral("Nobody"), nullptr, nullptr, error));

  // Each row breaks one rule only. 801 and 802 are free extensions, so just the DID can clash
  // there: 5550600 equals the service's DID, and 0600 matches its last four digits.
  const struct {
    const char* ext;
    const char* did;
    const char* text;
  } cases[] = {
      {"600", "", "Extension is duplicate with System Service"},
      {"801", "5550600", "Voice Mixer DID Duplicates System Service Voice DID "},
      {"802", "0600", "System Service Voice DID matches the last digits of this Voice Mixer DID"},
      {"911", "", "Voice Mixer has the same extension as emergency number"},
  };
  TVelmConfServers servers;
  for (const auto& c : cases) {
    // assign replaces the slot of the previous case, so exactly one conflict is expected each
    // time.
    servers.Slots().assign(1, TSlotRecord{1, {QLatin1String(c.ext), QLatin1String(c.did)}});
    EXPECT_EQ(servers.CheckSlotsConflicts(), octError) << c.ext;
    TConflictDetails d;
    ASSERT_EQ(servers.GetConflictCount(), 1) << c.ext;
    servers.GetConflictDetails(0, d);
    EXPECT_EQ(d.Details(), QLatin1String(c.text)) << c.ext;
  }
  EmergencyNumberLookup() = emergency;
}

}  // namespace
