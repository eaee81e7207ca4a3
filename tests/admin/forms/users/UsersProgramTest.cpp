// The real VelmAdmin binary against velmsim (127.0.0.206, 127.0.0.207), driven through its UI-test
// interface: the users action opens the users window from the area's registration; its wrapper
// filters, finds, deletes and applies, and the system holds the result. An administrator whose
// profile only lets it view users gets the window read-only and no window its profile denies.
// The profiles dialog's wrapper edits a user profile's pages (127.61.111.32).
#include <gtest/gtest.h>

#include <algorithm>

#include "core/ServerRecords.h"

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "AdminProgram.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_DataManager.h"
#include "sim/Sim_Login.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"
#include "../../central/CentralTestSupport.h"

namespace {

constexpr const char* kPassword = "UsersProg-Pw-206";

// Extension and login of each user, stored as another administrator would.
::testing::AssertionResult add_users(Sim_Fixture& system, std::initializer_list<std::pair<const char*, const char*>> users) {
  for (const auto& u : users)
    if (central_test::other_admin(system.sim->datamanager(), Sim_DataManager::kAdd, Sim_DataManager::kUser,
                                  central_test::user_row(u.first, u.second)) <= 0)
      return ::testing::AssertionFailure() << "user " << u.second << " not stored";
  return ::testing::AssertionSuccess();
}

TEST(UsersProgram, TheUsersActionOpensTheWindowAndItsEditsReachTheSystem) {
  Sim_Fixture system(admin_program_system(loopback(206u), kPassword));
  ASSERT_TRUE(add_users(system, {{"201", "alpha"}, {"202", "bravo"}, {"203", "charlie"}}));
  AdminProgram program;
  ASSERT_TRUE(program.start(system, kPassword));
  AdminProcess& admin = *program.process;
  UTCController& utc = *program.utc;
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
  EXPECT_TRUE(program.exit());
}

// The administrator profile of the one logged in decides what the program offers: users may be
// viewed but not changed, devices and their assignment not even viewed.
TEST(UsersProgram, AnAdministratorProfileLimitsWhatTheProgramOffers) {
  Sim_Fixture system(admin_program_system(loopback(207u), kPassword));
  ASSERT_TRUE(add_users(system, {{"301", "echo"}, {"302", "foxtrot"}}));
  std::string access(80, '0');
  access[2] = '2';  // user accounts: view
  access[9] = '2';  // user profiles: view
  Sim_Login_Store& login = system.sim->login();
  ASSERT_TRUE(login.set_profile(5, "Helpdesk", access));
  constexpr const char* kHelpdeskPassword = "Helpdesk-Pw-207";
  ASSERT_TRUE(login.add_admin("helpdesk", kHelpdeskPassword, 5));

  AdminProgram program;
  ASSERT_TRUE(program.start(system, kHelpdeskPassword, {.user = "helpdesk"}));
  AdminProcess& admin = *program.process;
  UTCController& utc = *program.utc;
  // Denied sections open nothing.
  EXPECT_LT(utc.command(0, "Devices"), 0);
  EXPECT_LT(utc.command(0, "UserDevAssign"), 0);
  const int wid = utc.command(0, "Users");
  ASSERT_GT(wid, 0) << admin.output();
  EXPECT_EQ(utc.get(wid, "Count"), "2");
  // Viewing only: no new user, no deletion, no reset; the editor opens to view.
  EXPECT_LT(utc.command(wid, "Add"), 0);
  ASSERT_TRUE(utc.find(wid, "Users", "User Name", "foxtrot"));
  EXPECT_LT(utc.command(wid, "Delete"), 0);
  EXPECT_LT(utc.command(wid, "Reset"), 0);
  EXPECT_EQ(utc.get(wid, "Count"), "2");
  const int editor = utc.command(wid, "Edit");
  ASSERT_GT(editor, 0) << admin.output();
  EXPECT_EQ(utc.get(editor, "ID"), "foxtrot");
  EXPECT_FALSE(utc.set(editor, "FirstName", "Changed"));
  EXPECT_FALSE(utc.set(editor, "Ext", "399"));
  EXPECT_EQ(utc.command(editor, "OK"), 0);
  EXPECT_EQ(utc.get(wid, "GetApplyStatus"), "False");
  EXPECT_LT(utc.command(wid, "Apply"), 0);
  const auto users = system.sim->datamanager().list("", Sim_DataManager::kUser);
  EXPECT_EQ(users.size(), 2u);
  EXPECT_TRUE(program.exit());
}

// The stored user profile of that name, decoded; false when there is none.
bool stored_user_profile(Sim_Fixture& system, const char* name, UserProfile& out) {
  for (const auto& r : system.sim->datamanager().list("", Sim_DataManager::kUserProfile)) {
    UserProfile p;
    UserProfile_Construct(&p);
    sim_xdr_decode(&xdr_UserProfile, r.value, &p);
    if (p.info.Profile_Name && std::strcmp(p.info.Profile_Name, name) == 0) {
      out = p;
      return true;
    }
    UserProfile_Free(&p);
  }
  return false;
}

// The profiles dialog opened from the users window: its wrapper reaches the user profile's
// pages, boxes, spin edits and restriction policy by their names, and what it changed reaches
// the system on Apply.
TEST(UsersProgram, TheProfilesDialogWrapperEditsTheUserProfilePages) {
  Sim_Fixture system(admin_program_system(loopback((61u << 16) | (111u << 8) | 32u), kPassword));
  UserProfile before;
  ASSERT_TRUE(stored_user_profile(system, "Default", before));
  AdminProgram program;
  ASSERT_TRUE(program.start(system, kPassword));
  AdminProcess& admin = *program.process;
  UTCController& utc = *program.utc;
  const int wid = utc.command(0, "Users");
  ASSERT_GT(wid, 0) << admin.output();
  const int dlg = utc.command(wid, "Profiles");
  ASSERT_GT(dlg, 0) << admin.output();
  EXPECT_EQ(utc.command(dlg, "Users"), 0);
  ASSERT_TRUE(utc.find(dlg, "UserNames", "Default", ""));
  EXPECT_FALSE(utc.find(dlg, "UserNames", "No such profile", ""));
  const struct {
    const char* command;
    const char* p2;
    int answer;
  } commands[] = {
      {"General", "", 0},
      {"NotAllowPassword", "True", 0},
      {"AllowDigit", "tRUE", 0},                                 // any case
      {"CanReturn", before.info.Returns_Calls_From_VM ? "no" : "yes", 0},  // neither word: unchanged
      {"NotAllowDigit", "False", 0},
      {"ViewParkedCalls", "True", 0},
      {"DirectPickup", "True", 0},
      {"EnableCall", "True", -1},
      {"EnableChat", "True", 0},
      {"AdvVelmIE", "True", -1},
      {"NoSuchCommand", "", -1},
      {"CallRestriction", "", 0},
      {"PolicyUser", "", 0},
      {"ExtMessaging", "", 0},
      {"UncheckAllGateways", "", 0},
      {"AudioConferrencing", "", 0},
  };
  for (const auto& c : commands) EXPECT_EQ(utc.command(dlg, c.command, c.p2), c.answer) << c.command;
  EXPECT_EQ(utc.set(dlg, "MaxLength", "6"), 1);
  EXPECT_EQ(utc.set(dlg, "Default", "482915"), 1);  // long enough, digits only, none repeated
  EXPECT_EQ(utc.set(dlg, "Expires", "30"), 1);
  EXPECT_EQ(utc.set(dlg, "DirectPickupGroup", "4"), 1);
  EXPECT_EQ(utc.set(dlg, "UserNames", "x"), 0);
  EXPECT_FALSE(utc.find(dlg, "GatewayList", "No such gateway", ""));
  EXPECT_FALSE(utc.table_set(dlg, "GatewayList", "Check", ""));  // nothing selected
  EXPECT_FALSE(utc.find(dlg, "RestrictedRoutes", "NoSuchColumn", "x"));
  EXPECT_EQ(utc.command(dlg, "Ok"), 0) << admin.output();
  EXPECT_TRUE(wait_for([&] { return utc.get(wid, "GetApplyStatus") == "True"; }, 10000));
  EXPECT_EQ(utc.command(wid, "Apply"), 0) << admin.output();
  UserProfile after;
  bool stored = false;
  EXPECT_TRUE(wait_for([&] {
    if (stored) UserProfile_Free(&after);
    stored = stored_user_profile(system, "Default", after);
    return stored && after.info.MinPwdLength == 6;
  }, 10000)) << admin.output();
  if (stored) {
    EXPECT_TRUE(after.info.Pwd_NE_Ext);
    EXPECT_TRUE(after.info.Numeric_Pwd_Only);
    EXPECT_FALSE(after.info.No_Pwd_Repeats);
    EXPECT_TRUE(after.info.View_parked_calls);
    EXPECT_EQ(after.info.Returns_Calls_From_VM, before.info.Returns_Calls_From_VM);
    EXPECT_EQ(after.info.Password_Exp_Period, 30);
    EXPECT_STREQ(after.info.Default_Password, "482915");
    EXPECT_EQ(after.info.Direct_Pickup_Group, 4);
    EXPECT_EQ(after.info.Call_Restriction_Policy, tur_UserOnly);
    UserProfile_Free(&after);
  }
  UserProfile_Free(&before);
  EXPECT_TRUE(program.exit());
}

// The profile lists find a name in any case; the name dialog that "NewUser" opens answers only
// its own commands and closes through its Cancel button without adding a profile.
TEST(UsersProgram, TheProfilesDialogFindsNamesInAnyCaseAndItsNameDialogCancels) {
  Sim_Fixture system(admin_program_system(loopback((61u << 16) | (111u << 8) | 33u), kPassword));
  AdminProgram program;
  ASSERT_TRUE(program.start(system, kPassword));
  AdminProcess& admin = *program.process;
  UTCController& utc = *program.utc;
  const int wid = utc.command(0, "Users");
  ASSERT_GT(wid, 0) << admin.output();
  const int dlg = utc.command(wid, "Profiles");
  ASSERT_GT(dlg, 0) << admin.output();
  EXPECT_EQ(utc.command(dlg, "Users"), 0);
  for (const char* name : {"Default", "default", "DEFAULT"}) EXPECT_TRUE(utc.find(dlg, "UserNames", name, "")) << name;
  EXPECT_FALSE(utc.find(dlg, "UserNames", "Defaul", ""));
  const int named = utc.command(dlg, "NewUser");
  ASSERT_GT(named, 0) << admin.output();
  EXPECT_EQ(utc.set(named, "AnyField", "Never Kept"), 1);
  for (const char* other : {"Cancel", "OK", "CancelButton", "DefaultButton"})
    EXPECT_EQ(utc.command(named, other), -1) << other;
  EXPECT_EQ(utc.command(named, "Close"), 0) << admin.output();
  EXPECT_FALSE(utc.find(dlg, "UserNames", "Never Kept", ""));
  EXPECT_TRUE(utc.find(dlg, "UserNames", "Default", ""));
  EXPECT_EQ(utc.command(dlg, "Close"), 0);
  EXPECT_TRUE(program.exit());
}

}  // namespace
