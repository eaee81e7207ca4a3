// The real VelmAdmin binary against velmsim (127.0.0.206), driven through its UI-test interface:
// the users action opens the users window from the area's registration; its wrapper filters,
// finds, deletes and applies, and the system holds the result.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/ServerRecords.h"

#include <cstring>
#include <memory>
#include <string>

#include "AdminProcess.h"
#include "UTCController.h"
#include "IPC_UTC2UI.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_DataManager.h"
#include "sim/Sim_UTC.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"
#include "xrpc/XRPC_Client.h"
#include "xrpc/XRPC_Free.h"
#include "../../central/CentralTestSupport.h"

namespace {

constexpr const char* kPassword = "UsersProg-Pw-206";

TEST(UsersProgram, TheUsersActionOpensTheWindowAndItsEditsReachTheSystem) {
  Velmsim_Options o;
  o.address = loopback(206u);
  o.admin_password = kPassword;
  o.system_type = 1;
  Sim_Fixture system(o);
  for (const auto& s : {std::pair<const char*, const char*>{"201", "alpha"}, {"202", "bravo"}, {"203", "charlie"}})
    ASSERT_GT(central_test::other_admin(system.sim->datamanager(), Sim_DataManager::kAdd, Sim_DataManager::kUser,
                                        central_test::user_row(s.first, s.second)),
              0);

  AdminHome home;
  std::vector<std::string> args = hand_over(home, system.address(), "admin", kPassword);
  ASSERT_FALSE(args.empty());
  args.push_back("utc1");
  AdminProcess admin(home, VELMADMIN, args);
  Sim_UTC_Registration reg;
  ASSERT_TRUE(wait_utc_registration(system.sim->model(), reg))
      << admin.output();
  UTCController utc(reg);
  const int wid = utc.command(0, "Users");
  ASSERT_GT(wid, 0) << admin.output();
  EXPECT_EQ(utc.get(wid, "Count"), "3");
  EXPECT_EQ(utc.get(wid, "GetApplyStatus"), "False");
  ASSERT_TRUE(utc.find(wid, "Users", "User Name", "bravo"));
  EXPECT_EQ(utc.command(wid, "Delete"), 0);
  EXPECT_EQ(utc.get(wid, "Count"), "2");
  // A new user through the editor.
  const int editor = utc.command(wid, "Add");
  ASSERT_GT(editor, 0) << admin.output();
  EXPECT_EQ(utc.set(editor, "ID", "delta"), 1);
  EXPECT_EQ(utc.set(editor, "FirstName", "Dana"), 1);
  EXPECT_EQ(utc.set(editor, "LastName", "Delta"), 1);
  EXPECT_EQ(utc.set(editor, "Login", "delta"), 1);
  EXPECT_EQ(utc.set(editor, "Ext", "204"), 1);
  EXPECT_EQ(utc.set(editor, "Password", "8264"), 1);
  EXPECT_EQ(utc.set(editor, "PIN", "8264"), 1);
  EXPECT_EQ(utc.get(editor, "DevPwd"), "");  // a new user has no stored device password yet
  EXPECT_EQ(utc.get(editor, "UserProfile"), "Default");
  EXPECT_EQ(utc.command(editor, "OK"), 0);
  EXPECT_TRUE(wait_for([&] { return utc.get(wid, "Count") == "3"; }, 10000));
  ASSERT_TRUE(utc.find(wid, "Users", "User Name", "delta"));
  EXPECT_EQ(utc.table_get(wid, "Users", "Last Name"), "Delta");
  EXPECT_EQ(utc.get(wid, "GetApplyStatus"), "True");
  EXPECT_EQ(utc.command(wid, "Apply"), 0) << admin.output();
  EXPECT_TRUE(wait_for([&] {
    const auto users = system.sim->datamanager().list("", Sim_DataManager::kUser);
    return users.size() == 3 && std::any_of(users.begin(), users.end(), [](const auto& r) { return r.key2 == "delta"; });
  }, 10000));
  EXPECT_EQ(utc.command(0, "Exit"), 0);
  EXPECT_EQ(admin.wait_exit(30000), 0) << admin.output();
}

}  // namespace
