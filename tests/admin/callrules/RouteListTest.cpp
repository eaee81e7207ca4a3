// The route list against velmsim (127.0.184.1), with stand-in PSTN adapters: the kinds of each
// caller's list, voice groups by node and direction, external plans, and repeated fills.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include "core/CentralLists.h"
#include "forms/callrules/RouteList.h"
#include "sim/Sim_Fixture.h"
#include "uilib/dbmgr/DMC_Exports.h"
#include "../../sim/SimTestSupport.h"
#include "../central/CentralTestSupport.h"
#include "../core/CoreTestEnvironment.h"

using namespace central_test;
using namespace KDB_CallRouting;

namespace {

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

// The simulator's options and the login in SetUp both take this password, so the fixture comes up
// only while the two uses agree.
constexpr const char* kPassword = "Routes-Test-Pw1";

// Local groups 1 (both ways) and 2 (inbound only); branch slave 77 with group 3.
class FakeAdapter : public IRoutePSTNAdapter {
public:
  // The count covers branch nodes only. The two local groups are offered whatever it is, so 0
  // gives a system with local groups and no branches.
  explicit FakeAdapter(int slaves) : FSlaves(slaves) {}
  int GetNodeCount() const override { return FSlaves; }
  // The index is ignored, so a count above 1 would give several nodes the same id. The tests stay
  // with 0 and 1.
  std::int32_t GetNodeIdByIdx(int) const override { return 77; }
  std::vector<Group> Groups(int node) const override {
    // A negative node number asks for the local system's groups. The two flags are inbound and
    // outbound, so group 2 with true, false can be a source but not a destination.
    if (node < 0) return {{1, true, true}, {2, true, false}};
    return {{3, true, true}};
  }

private:
  int FSlaves;
};

// Each test gets its own simulator, a login and one dial plan named "branch", from which the
// external plan and the "Go To" route come. The simulator is a member, so it is running before
// SetUp logs in and is stopped only after TearDown has disconnected.
class RouteLists : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.184.1"), QLatin1String(kPassword)));
    IPC_DBMgr::TxtDialPlanSetReq req;
    // Members that are not set below must hold zero or null, not whatever was on the stack.
    std::memset(static_cast<void*>(&req), 0, sizeof req);
    // The request holds plain pointers into these two arrays, so they have to live until the call
    // has returned.
    QByteArray name("branch"), source("");
    req.Name = name.data();
    req.Source = source.data();
    IPC_DBMgr::TxtDialPlanResult out;
    std::memset(static_cast<void*>(&out), 0, sizeof out);
    DMC_setTxtDialPlan(&out, &req);
    IPC_DBMgr::TxtDialPlanResult_Free(&out);
  }
  void TearDown() override {
    // The adapter is registered outside the fixture and would outlive the test. The voice group
    // test starts by expecting no PCM groups at all, which holds only if the registration is taken
    // back here.
    SetRoutePSTNAdapter(TRouteType::rtVoiceGroupPCM, nullptr);
    disconnect_from_velm();
    FreeGlobalClasses();
  }
  static int countKind(const TRouteList& l, TRouteType t) {
    int n = 0;
    for (int i = 0; i < l.Count(); ++i) n += l.Route(i)->Get_type() == t;
    return n;
  }
  // The numbers 184 and 1 match the last two parts of the address SetUp connects to, so a change
  // to one needs the other.
  Sim_Fixture system{sim_options(184, 1, kPassword)};
};

TEST_F(RouteLists, KindsOfEachList) {
  TRouteList l;
  EXPECT_EQ(l.ExternalPlans(), QStringList{QStringLiteral("branch")});
  l.FillRouteList(TRouteList::SourceSet(), false);
  const QStringList source = l.Texts();
  ASSERT_GE(source.size(), 4);
  EXPECT_EQ(source.at(0), QStringLiteral("Internal"));
  EXPECT_EQ(source.at(1), QStringLiteral("External"));
  EXPECT_EQ(source.at(2), QStringLiteral("This Velm"));
  EXPECT_EQ(source.at(3), QStringLiteral("Velm Fax Service"));
  // Only the first four places and the last are fixed here. The number of routes between them is
  // left open, hence back() and not an index.
  EXPECT_EQ(source.back(), QStringLiteral("VMserver"));
  EXPECT_FALSE(source.contains(QStringLiteral("Blocked")));
  EXPECT_EQ(countKind(l, TRouteType::rtVelmNode), 0);  // this system is in no group

  l.FillRouteList(TRouteList::DestinationSet(), false);
  const QStringList internalSource = l.Texts();
  EXPECT_TRUE(internalSource.contains(QStringLiteral("Extensions")));
  EXPECT_TRUE(internalSource.contains(QStringLiteral("Blocked")));
  EXPECT_TRUE(internalSource.contains(QStringLiteral("Go To : branch")));
  EXPECT_TRUE(internalSource.contains(QStringLiteral("Transform & Continue")));
  // These six close the list in this order, whatever number of routes comes before them: with 20
  // texts the slice starts at index 14.
  const QStringList tail = internalSource.mid(internalSource.size() - 6);
  EXPECT_EQ(tail, (QStringList{QStringLiteral("Barge In"), QStringLiteral("Whisper"), QStringLiteral("Silent Monitoring"),
                               QStringLiteral("Park Server"), QStringLiteral("Conference"), QStringLiteral("Phone Login")}));
  l.FillRouteList(TRouteList::DestinationSet(), true);
  EXPECT_TRUE(l.Texts().contains(QStringLiteral("This Velm DIDs")));
  const TRoute* byName = l.RouteOfText(QStringLiteral("Go To : branch"));
  ASSERT_NE(byName, nullptr);
  EXPECT_EQ(byName->Get_type(), TRouteType::rtByName);
  // The route's own type says only that it goes by name. The sub type is what marks it as the "Go
  // To" form.
  EXPECT_EQ(byName->Getby_name()->sub_type, TRouteType::rtDPContinue);

  // Two fills in a row give the same texts.
  l.FillRouteList(TRouteList::DestinationSet(), true);
  const QStringList again = l.Texts();
  l.FillRouteList(TRouteList::DestinationSet(), true);
  // A fill has to start from an empty list. If it added to the previous one, the second result
  // would hold each text twice.
  EXPECT_EQ(l.Texts(), again);
}

TEST_F(RouteLists, VoiceGroupsByNodeAndDirection) {
  TRouteList l;
  l.FillRouteList(TRouteList::SourceSet(), false);
  EXPECT_EQ(countKind(l, TRouteType::rtVoiceGroupPCM), 0);  // no adapter yet
  SetRoutePSTNAdapter(TRouteType::rtVoiceGroupPCM, std::make_shared<FakeAdapter>(0));
  l.FillRouteList(TRouteList::SourceSet(), false);
  EXPECT_EQ(countKind(l, TRouteType::rtVoiceGroupPCM), 2);  // an inbound-only group is a source
  EXPECT_EQ(countKind(l, TRouteType::rtSlaveGroup), 0);     // no branch slaves
  l.FillRouteList(TRouteList::DestinationSet(), false);
  // Of the local groups 1 and 2 only group 1 is outbound, so the count falls from 2 to 1 with the
  // same adapter.
  EXPECT_EQ(countKind(l, TRouteType::rtVoiceGroupPCM), 1);  // ... but never a destination
  SetRoutePSTNAdapter(TRouteType::rtVoiceGroupPCM, std::make_shared<FakeAdapter>(1));
  l.FillRouteList(TRouteList::DestinationSet(), false);
  ASSERT_EQ(countKind(l, TRouteType::rtSlaveGroup), 1);
  for (int i = 0; i < l.Count(); ++i)
    if (l.Route(i)->Get_type() == TRouteType::rtSlaveGroup) {
      EXPECT_EQ(l.Route(i)->Getgrp()->slave_id, 77);
      EXPECT_EQ(l.Route(i)->Getgrp()->grp_id, 3);
      // A branch group has the route type rtSlaveGroup, and the type its adapter was registered
      // under is kept in _type. Node 77 and group 3 together name the group.
      EXPECT_EQ(l.Route(i)->Getgrp()->_type, TRouteType::rtVoiceGroupPCM);
    }
  l.FillEmergencyRoutes();
  // The adapter with the branch is still registered, and local group 1 counts once. Had this fill
  // added to the destinations above, it would count twice.
  EXPECT_EQ(countKind(l, TRouteType::rtVoiceGroupPCM), 1);
  EXPECT_EQ(countKind(l, TRouteType::rtInternal), 1);
}

}  // namespace
