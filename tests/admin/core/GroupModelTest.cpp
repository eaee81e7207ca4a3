// The network group model: editing the member list, validation, status texts, merging the group
// server's status, the failover choices, and the group of three velmsim systems whose role and
// members follow their configuration (forming, removing a member, leaving).
#include <gtest/gtest.h>

#include <QComboBox>

#include "core/InternMessages.h"
#include "core/Login.h"
#include "core/SystemController.h"
#include "core/VelmGroupsAll.h"
#include "kdb/modules/ConfigurationModules.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "uilib/system/SystemExports.h"
#include "xrpc/XRPC_Free.h"
#include "../../sim/SimTestSupport.h"
#include "CoreLogin.h"
#include "CoreTestEnvironment.h"

#include <cstring>
#include <vector>

using namespace KDB_VelmGroups;

namespace {

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

constexpr const char* kPassword = "Group-Test-Pw1";

// A group of members named and addressed as given (ids 1..n).
std::unique_ptr<TVelmGroup> Group(std::initializer_list<std::pair<const char*, const char*>> members) {
  RegisterConfigurationModules();
  auto g = std::make_unique<TVelmGroup>(nullptr);
  int id = 0;
  for (const auto& [name, address] : members) {
    ++id;
    g->AddMember(id, id, QLatin1String(address), QLatin1String(name));
  }
  return g;
}

QList<int> Ids(const TVelmGroup& g) {
  QList<int> out;
  for (int i = 0; i < g.Members()->Count(); ++i) out << g.Members()->GetItem(i)->member_id;
  return out;
}

TEST(GroupMembers, NewIdsAreNeverReused) {
  auto g = Group({{"a", "10.0.0.1"}, {"b", "10.0.0.2"}, {"c", "10.0.0.7"}});
  g->Members()->GetItem(2)->member_id = 7;
  TVelmGroupMember* m = g->AddNewMember();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->member_id, 8);
  EXPECT_EQ(m->rank, 4);
  EXPECT_TRUE(m->IsNew);
  EXPECT_EQ(m->port, 7500);
  EXPECT_EQ(m->disconnect_timeout, 10);
  g->DeleteMember(3);
  EXPECT_EQ(g->AddNewMember()->member_id, 9);
  auto empty = Group({});
  EXPECT_EQ(empty->Master(), nullptr);
  EXPECT_EQ(empty->AddNewMember()->member_id, 2);  // at least 1 before the increment
}

TEST(GroupMembers, TheMasterNeverMoves) {
  auto g = Group({{"a", "10.0.0.1"}, {"b", "10.0.0.2"}, {"c", "10.0.0.3"}, {"d", "10.0.0.4"}});
  struct Case {
    bool up;
    int index;
    QList<int> ids;
  };
  const Case cases[] = {
      {true, 1, {1, 2, 3, 4}},  {false, 0, {1, 2, 3, 4}}, {false, 3, {1, 2, 3, 4}},
      {true, 2, {1, 3, 2, 4}},  {false, 1, {1, 2, 3, 4}}, {false, 2, {1, 2, 4, 3}},
  };
  for (const Case& c : cases) {
    if (c.up)
      g->MemberUp(c.index);
    else
      g->MemberDown(c.index);
    EXPECT_EQ(Ids(*g), c.ids) << (c.up ? "up " : "down ") << c.index;
    for (int i = 0; i < g->Members()->Count(); ++i) EXPECT_EQ(g->Members()->GetItem(i)->rank, i + 1);
  }
  g->DeleteMember(1);
  EXPECT_EQ(Ids(*g), (QList<int>{1, 4, 3}));
  EXPECT_EQ(g->Members()->GetItem(2)->rank, 3);
  EXPECT_TRUE(g->Master()->IsMaster());
}

TEST(GroupMembers, TheListHoldsAtMost128) {
  auto g = Group({});
  for (int i = 1; i <= 128; ++i) ASSERT_NE(g->AddMember(i, i, QStringLiteral("10.0.0.%1").arg(i), QString::number(i)), nullptr);
  try {
    g->AddMember(129, 129, QStringLiteral("10.0.1.1"), QStringLiteral("x"));
    FAIL() << "a 129th member";
  } catch (const EVelmGroupListOverflow& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("You exceeded maximum number (128) of groups."));
  }
  EXPECT_EQ(g->Members()->Count(), 128);
}

QStringList Errors(const TVelmGroupMember* m) {
  QStringList out;
  if (m->ErrorList())
    m->ErrorList()->Iterate([&](TUserInputError* e) {
      if (e->Owner() == m) out << e->Text();
      return true;
    });
  out.sort();
  return out;
}

TEST(GroupMembers, Validation) {
  auto g = Group({{"East", "10.0.0.1"}, {" east ", "10.0.0.2"}, {"  ", "10.0.0.2"}, {"West", "10.0.0.2 "}, {"North", "bad host!"}});
  g->CheckErrors(nullptr);
  EXPECT_EQ(Errors(g->Members()->GetItem(0)), QStringList{QStringLiteral("Duplicate Name")});
  EXPECT_EQ(Errors(g->Members()->GetItem(1)), (QStringList{QStringLiteral("Duplicate Address"), QStringLiteral("Duplicate Name")}));
  EXPECT_EQ(Errors(g->Members()->GetItem(2)), (QStringList{QStringLiteral("Duplicate Address"), QStringLiteral("Empty Name")}));
  // A trailing blank is no duplicate; the address check refuses it instead.
  const QStringList west = Errors(g->Members()->GetItem(3));
  ASSERT_EQ(west.size(), 1);
  EXPECT_TRUE(west[0].startsWith(QStringLiteral("Invalid Address: "))) << west[0].toStdString();
  EXPECT_EQ(Errors(g->Members()->GetItem(4)).size(), 1);
}

TEST(GroupMembers, StatusTexts) {
  auto g = Group({{"a", "10.0.0.9"}});
  TVelmGroupMember* m = g->Members()->GetItem(0);
  EXPECT_EQ(m->ConnStatusStr(), QStringLiteral("New"));
  EXPECT_EQ(m->SyncStatusStr(), QString());
  m->IsNew = false;
  struct Case {
    int conn, synch;
    const char *combined, *problem;
  };
  const Case cases[] = {
      {0, 0, "Synchronized", ""},
      {0, 1, "Synch in progress", "Data synchronization is in progress."},
      {0, 2, "Synch warnings", "Data synchronization completed with warnings."},
      {0, 3, "Cannot synchronize", "Data synchronization failed."},
      {0, 4, "Incompatible version", "Cannot communicate with remote Velm because it runs an incompatible firmware version."},
      {0, 5, "Clock is out of sync", "Cannot communicate with remote Velm because it has wrong system clock."},
      {0, 6, "Not synchronized", "Remote site joined the group but the data is not synchronized."},
      {1, 0, "No connection", "Cannot communicate with Velm at IP address = 10.0.0.9"},
      {4, 6, "Authentication failure", "Remote site found but cannot join this group until it has been configured."},
  };
  for (const Case& c : cases) {
    m->conn_status = c.conn;
    m->synch_status = c.synch;
    EXPECT_EQ(m->CombinedStatus(), QLatin1String(c.combined));
    EXPECT_EQ(m->ConnProblemDescription(), QLatin1String(c.problem));
    EXPECT_EQ(m->SoftwareCanBeUpdated(), c.conn == 0 && c.synch == 0);
  }
  m->system_clock = 1000;
  m->system_gmtoffset = 3600;
  EXPECT_EQ(m->GetSystemTime().toSecsSinceEpoch(), 4600);
}

// A status answer with rows for the given member ids.
struct StatusAnswer {
  std::vector<TVelmGroupMemberStatus> rows;
  std::vector<std::string> names;
  TVelmGroupStatus v{};
  StatusAnswer(std::initializer_list<unsigned> ids) {
    names.reserve(ids.size());
    for (unsigned id : ids) {
      TVelmGroupMemberStatus r;
      std::memset(static_cast<void*>(&r), 0, sizeof r);
      r.member_id = id;
      names.push_back("server" + std::to_string(id));
      r.name = names.back().data();
      r.addr.set_v4(0x0A000100u + id);
      r.disconnect_timeout = 15999;
      r.conn_status = VELMN_CONNECTION_OK;
      r.synch_status = VELMGRP_SYNCH_WARNINGS;
      r.sys_type = VELM_HERON;
      r.clock = 77;
      r.gmtoff = 60;
      rows.push_back(r);
    }
    v.member_status.len = std::uint32_t(rows.size());
    v.member_status.val = rows.data();
  }
};

TEST(GroupStatus, MergingTheServersAnswer) {
  auto g = Group({{"a", "10.0.0.1"}, {"b", "10.0.0.2"}, {"c", "10.0.0.3"}});
  g->Members()->GetItem(1)->IsModified = true;  // edited in a window
  StatusAnswer all({1, 2, 3});
  EXPECT_TRUE(g->MergeStatus(all.v));
  const TVelmGroupMember* a = g->Members()->GetItem(0);
  EXPECT_EQ(a->name, QStringLiteral("server1"));
  EXPECT_EQ(a->address, QStringLiteral("10.0.1.1"));
  EXPECT_EQ(a->disconnect_timeout, 15);
  EXPECT_EQ(a->synch_status, 2);
  EXPECT_EQ(a->system_type, 1);
  EXPECT_EQ(a->system_clock, 77u);
  const TVelmGroupMember* b = g->Members()->GetItem(1);
  EXPECT_EQ(b->name, QStringLiteral("b"));  // the user's edits stay
  EXPECT_EQ(b->address, QStringLiteral("10.0.0.2"));
  EXPECT_EQ(b->conn_status, 0);

  StatusAnswer missing({1, 3});
  EXPECT_FALSE(g->MergeStatus(missing.v));
  EXPECT_EQ(b->conn_status, 1);
  EXPECT_EQ(b->synch_status, 6);
  EXPECT_EQ(b->system_type, -1);
  EXPECT_EQ(b->system_clock, 0u);

  StatusAnswer stranger({1, 2, 3, 9});
  EXPECT_FALSE(g->MergeStatus(stranger.v));
}

TEST(FailoverDelays, ListedAndLegacyValuesInserted) {
  RegisterConfigurationModules();
  QComboBox combo;
  FillFailoverDelayCombo(&combo);
  ASSERT_EQ(combo.count(), 9);
  EXPECT_EQ(combo.itemText(0), QStringLiteral("Never"));
  EXPECT_EQ(combo.itemData(8).toInt(), 3600);
  SetFailoverDelayCombo(&combo, 600);
  EXPECT_EQ(combo.currentText(), QStringLiteral("10 minutes"));
  SetFailoverDelayCombo(&combo, 120);
  EXPECT_EQ(combo.currentIndex(), 3);
  EXPECT_EQ(combo.currentText(), QStringLiteral("2 minutes 0 seconds"));
  EXPECT_EQ(combo.itemText(4), QStringLiteral("3 minutes"));
  SetFailoverDelayCombo(&combo, 45);
  EXPECT_EQ(combo.currentText(), QStringLiteral("45 seconds"));
  EXPECT_EQ(combo.currentIndex(), 2);
  SetFailoverDelayCombo(&combo, 7200);
  EXPECT_EQ(combo.currentIndex(), combo.count() - 1);
  EXPECT_EQ(combo.currentText(), QStringLiteral("120 minutes 0 seconds"));
}

// ---- a group of velmsim systems ----------------------------------------------------------------

Velmsim_Options Options(unsigned host) {
  Velmsim_Options o;
  o.address = loopback((171u << 8) | host);
  o.admin_password = kPassword;
  o.system_type = 1;
  return o;
}

class GroupOfSystems : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallLibrarySystemControllerCalls();
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.171.2"), QStringLiteral("admin"), QLatin1String(kPassword)));
    ResetGroupRoleCache();
  }
  void TearDown() override { disconnect_from_velm(); }
  Sim_Fixture master{Options(2)};
  Sim_Fixture member{Options(3)};
};

// First of the suite: the group mirror outlives a test's systems, and a system that left its
// group keeps the group's record.
TEST_F(GroupOfSystems, AnEmptyGroup) {
  TVelmGroupsAll& global = GlobalVelmGroup();
  EXPECT_EQ(global.Group->Master(), nullptr);
  EXPECT_EQ(global.MySelf(), nullptr);
  EXPECT_EQ(global.MyName(), QString());
  TIdItems items;
  GetFailoverNodes(items, -1);
  EXPECT_EQ(items.Texts, QStringList{QStringLiteral("Default (None)")});
}

TEST_F(GroupOfSystems, AMasterFormsTheGroupAndSeesItsMembers) {
  EXPECT_EQ(GetGroupRole(), 0);
  auto edit = TVelmGroupsAll::Create();
  edit->MakeNewMaster(QStringLiteral("HQ"), QStringLiteral("group-secret"), QStringLiteral("Head office"));
  EXPECT_EQ(edit->Group->Master()->address, QStringLiteral("127.0.171.2"));  // the system's own address
  edit->Group->AddMember(2, 2, QStringLiteral("127.0.171.3"), QStringLiteral("Branch"));
  edit->Group->AddMember(3, 3, QStringLiteral("127.0.171.9"), QStringLiteral("Closed"));  // nobody there
  // (Loopback addresses fail the member address check; the model stores what it is given.)
  BusProbe probe;
  edit->Save();
  ASSERT_TRUE(WaitUntil([&] { return GlobalVelmGroup().Group->Members()->Count() == 3; }));
  EXPECT_TRUE(WaitUntil([&] { return probe.seen.contains(VELM_GROUP_CHANGE); }));

  // The role is asked once and kept until the cache is emptied.
  EXPECT_EQ(GetGroupRole(), 0);
  ResetGroupRoleCache();
  EXPECT_EQ(GetGroupRole(), 1);
  TVelmGroupsAll& global = GlobalVelmGroup();
  EXPECT_TRUE(global.IsMaster());
  EXPECT_EQ(global.MyName(), QStringLiteral("Head office"));
  EXPECT_EQ(GetSystemNameByID(2, false), QStringLiteral("Branch"));
  EXPECT_EQ(GetSystemNameByID(0, true), QStringLiteral("Head office"));
  EXPECT_EQ(GetSystemNameByID(0, false), QString());
  EXPECT_EQ(GetSystemNameByID(4, true), QString());

  global.Refresh();
  const TVelmGroup* g = global.Group;
  EXPECT_EQ(g->MemberByID(1)->CombinedStatus(), QStringLiteral("Synchronized"));
  EXPECT_EQ(g->MemberByID(1)->system_type, 1);
  // A running system that has not joined the group is no connected member.
  EXPECT_EQ(g->MemberByID(2)->CombinedStatus(), QStringLiteral("No connection"));
  EXPECT_EQ(g->MemberByID(3)->CombinedStatus(), QStringLiteral("No connection"));
  EXPECT_EQ(g->MemberByID(3)->ConnProblemDescription(), QStringLiteral("Cannot communicate with Velm at IP address = 127.0.171.9"));
  // An editable copy takes the status with it.
  auto copy = TVelmGroupsAll::Create();
  copy->Refresh();
  EXPECT_EQ(copy->Group->MemberByID(3)->conn_status, 1);
  EXPECT_EQ(copy->Group->MemberByID(1)->conn_status, 0);

  TIdItems items;
  GetFailoverNodes(items, -1);
  EXPECT_EQ(items.Texts, (QStringList{QStringLiteral("Default (None)"), QStringLiteral("None"), QStringLiteral("Branch"),
                                      QStringLiteral("Closed")}));
  EXPECT_EQ(items.Ids, (QList<int>{0, 1, 2, 3}));

  // The group server removes a member: every window hears of the reloaded group.
  probe.seen.clear();
  VelmG_RemoveMember(3);
  ASSERT_TRUE(WaitUntil([&] { return GlobalVelmGroup().Group->Members()->Count() == 2; }));
  EXPECT_EQ(GlobalVelmGroup().Group->MemberByID(3), nullptr);
  EXPECT_TRUE(probe.seen.contains(VELM_GROUP_CHANGE));

  // Leaving ends the membership.
  VelmG_LeaveGroup();
  ASSERT_TRUE(WaitUntil([&] { return GlobalVelmGroup().MyRole() == 0; }));
  ResetGroupRoleCache();
  EXPECT_EQ(GetGroupRole(), 0);
  // The group's record stays for a new attempt to start from.
  EXPECT_EQ(GlobalVelmGroup().Group->Members()->Count(), 2);
}

}  // namespace
