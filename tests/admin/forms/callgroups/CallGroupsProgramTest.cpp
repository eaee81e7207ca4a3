// The real VelmAdmin binary against velmsim (127.0.0.216), driven through its UI-test interface:
// the Operator and Call Groups window creates an ACD group with a member, a queue announcement, a
// quit option and network visibility; a refused Apply keeps window and system as they were; the
// same edits then go through and a second window of a second program reads them back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AdminProgram.h"
#include "sim/Sim_Demo.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Model.h"
#include "sim/Sim_UTC.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"

namespace {

constexpr const char* kProgPassword = "CallGroupsProg-Pw1";

TEST(CallGroupsProgram, AnACDGroupIsCreatedAppliedAndReadBackThroughTheWindow) {
  Sim_Fixture system(admin_program_system(loopback(216u), kProgPassword));
  ASSERT_TRUE(sim_seed_demo(*system.sim).seeded);

  AdminProgram first;
  ASSERT_TRUE(first.start(system, kProgPassword));
  UTCController& utc = *first.utc;
  const int wid = utc.command(0, "ACDConfiguration");
  ASSERT_GT(wid, 0) << first.output();
  EXPECT_EQ(utc.get(wid, "GroupListCount"), "3");
  EXPECT_EQ(utc.get(wid, "ApplyStatus"), "False");

  ASSERT_EQ(utc.command(wid, "AddGroup"), 0);
  EXPECT_EQ(utc.get(wid, "GroupListCount"), "4");
  ASSERT_TRUE(utc.table_set(wid, "GroupList", "Type", "ACD"));
  ASSERT_TRUE(utc.table_set(wid, "GroupList", "Name", "Returns"));
  ASSERT_TRUE(utc.table_set(wid, "GroupList", "Ext.", "740"));
  EXPECT_EQ(utc.table_get(wid, "GroupList", "Type"), "ACD");
  // One member, a position announcement, quit on 7 to voice mail, visible to the network.
  ASSERT_EQ(utc.command(wid, "Members"), 0);
  ASSERT_EQ(utc.command(wid, "AddMember"), 0);
  EXPECT_EQ(utc.get(wid, "MemberListCount"), "1");
  ASSERT_EQ(utc.command(wid, "QueueConfiguration"), 0);
  EXPECT_EQ(utc.command(wid, "EnableCheck1"), 0);
  EXPECT_EQ(utc.command(wid, "PositionInQueue1"), 0);
  EXPECT_EQ(utc.command(wid, "QuitCallerPress1"), 0);
  EXPECT_EQ(utc.command(wid, "QuitKey1", "7"), 0);
  EXPECT_EQ(utc.command(wid, "QuitForwToGr1"), 0);
  EXPECT_EQ(utc.command(wid, "PositionCheck"), -1);
  ASSERT_EQ(utc.command(wid, "VelmGroup"), 0);
  EXPECT_EQ(utc.command(wid, "GroupGlobal"), 0);
  EXPECT_EQ(utc.get(wid, "ApplyStatus"), "True");

  // The data manager refuses the commit: nothing is stored and the window keeps its edits.
  Sim_Model& model = system.sim->model();
  model.dm_fail_after.store(2);  // the services and the new assignment pass
  model.dm_fail_code.store(-1);
  EXPECT_EQ(utc.command(wid, "Apply"), 0);
  EXPECT_EQ(model.dm_fail_code.load(), 0) << "the refusal was used";
  EXPECT_EQ(utc.get(wid, "GroupListCount"), "4");
  EXPECT_EQ(utc.get(wid, "ApplyStatus"), "True");
  ASSERT_TRUE(utc.find(wid, "GroupList", "Name", "Returns"));
  EXPECT_EQ(utc.get(wid, "MemberListCount"), "1");

  // Applied again without the fault.
  EXPECT_EQ(utc.command(wid, "Apply"), 0);
  EXPECT_EQ(utc.get(wid, "ApplyStatus"), "False");
  EXPECT_TRUE(first.exit());

  // A second program reads the group back.
  AdminProgram second;
  ASSERT_TRUE(second.start(system, kProgPassword, {.after = sim_utc_registrations(&system.sim->model()).size()}));
  UTCController& back = *second.utc;
  const int wid2 = back.command(0, "ACDConfiguration");
  ASSERT_GT(wid2, 0) << second.output();
  EXPECT_EQ(back.get(wid2, "GroupListCount"), "4");
  ASSERT_TRUE(back.find(wid2, "GroupList", "Name", "Returns"));
  EXPECT_EQ(back.table_get(wid2, "GroupList", "Type"), "ACD");
  EXPECT_EQ(back.table_get(wid2, "GroupList", "Ext."), "740");
  EXPECT_EQ(back.get(wid2, "MemberListCount"), "1");
  EXPECT_TRUE(second.exit());
}

}  // namespace
