// The data-manager wrappers that do more than pass a call through, against velmsim (127.0.154.2):
// scripts (failures answered as -1), buffered log events, the administrator's password change,
// the time difference and the immediate restart.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QWidget>

#include <cmath>
#include <cstring>
#include <string>

#include "core/DBMgrConnection.h"
#include "core/VelmConnection.h"
#include "core/VelmExceptions.h"
#include "sim/Sim_Control.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Login_Upcalls.h"
#include "sim/Velmsim.h"
#include "../central/CentralTestSupport.h"
#include "../core/CoreTestEnvironment.h"
#include "../core/SystemRestartWatch.h"

using namespace central_test;

namespace {

// Runs the data-manager wrappers over a logged-in connection to a simulated system and checks what
// they return, throw and hand over. The fixture writes a service, a device profile and two devices
// straight into the simulator before it logs in. The tests then call the wrappers as the program
// would, and reach into the simulator to post events, register a device or count restart requests.
// Several tests disconnect on purpose, to see how a wrapper answers offline or which password the
// system accepts afterwards.
constexpr const char* kPassword = "Wrappers1";
const QString kAddress = QStringLiteral("127.0.154.2");

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

// Zeroing the list first lets the destructor free it even when a call failed and filled in
// nothing. The destructor also covers a test that leaves early through a fatal assertion.
struct ScriptListHolder {
  ScriptList list;
  ScriptListHolder() { std::memset(static_cast<void*>(&list), 0, sizeof list); }
  ~ScriptListHolder() { ScriptList_Free(&list); }
};

class Wrappers : public ::testing::Test {
 protected:
  void SetUp() override {
    // Written before the login, so no change notice is pending when a test ends.
    service = other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kSystemService, service_row("Main menu", "500", stAA));
    ASSERT_GT(service, 0);
    const std::int32_t profile =
        other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDeviceProfile, device_profile_row("Desk"));
    for (const char* device : {"dev-a", "dev-b"})
      ASSERT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kDevice, device_row(device, profile)), 0);
    ASSERT_TRUE(login_to(kAddress, QLatin1String(kPassword)));
  }
  void TearDown() override { disconnect_from_velm(); }
  Sim_DataManager& dm() { return system.sim->datamanager(); }

  // The 154 and 2 have to agree with the last two octets of kAddress.
  Sim_Fixture system{sim_options(154, 2, kPassword)};
  std::int32_t service = -1;
};

// ---- scripts -----------------------------------------------------------------------------------

TEST_F(Wrappers, ScriptsAreAddedListedSetAndDeletedAndFailuresAnswerMinusOne) {
  std::string name = "Day";
  ScriptInfo info;
  std::memset(static_cast<void*>(&info), 0, sizeof info);
  info.ServiceId = RecDB_ID{0, service};
  info.Script_Desc_ID = RecDB_ID{0, -1};
  info.ScriptNo = 1;
  // The record only borrows this buffer, for both text fields, so name must outlive every use of
  // info. It is never passed to ScriptList_Free.
  info.Name = name.data();
  info.GUISettings = name.data();
  const DB_ID added = AddScript(info);
  ASSERT_GT(added.dbID, 0);

  ScriptListHolder list;
  ASSERT_EQ(GetScriptList(list.list), 0);
  ASSERT_EQ(list.list.List.len, 1u);
  // A reference into the first list, so editing it changes only the local record until SetScript
  // sends it. The second holder reads the list afresh to prove that the change arrived.
  Script& s = list.list.List.val[0];
  EXPECT_EQ(s.ScriptID.dbID, added.dbID);
  s.info.ScriptNo = 2;
  EXPECT_EQ(SetScript(s), 0);
  ScriptListHolder again;
  ASSERT_EQ(GetScriptList(again.list), 0);
  ASSERT_EQ(again.list.List.len, 1u);
  EXPECT_EQ(again.list.List.val[0].info.ScriptNo, 2);

  EXPECT_EQ(DeleteScript(added), 0);
  EXPECT_EQ(DeleteScript(added), -1) << "a missing script is no exception";
  // No script has this id, so setting it must answer -1, just as the repeated deletion does.
  s.ScriptID = RecDB_ID{0, 4242};
  EXPECT_EQ(SetScript(s), -1);

  // Adding is not caught: the system's reason comes through.
  info.ServiceId = RecDB_ID{0, 9999};
  try {
    AddScript(info);
    ADD_FAILURE() << "no error";
  } catch (const EVelmDllLogicalError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("System Service is not found"));
  }

  disconnect_from_velm();
  ScriptListHolder offline;
  EXPECT_EQ(GetScriptList(offline.list), -1);
}

// ---- devices -----------------------------------------------------------------------------------

TEST_F(Wrappers, DisplayDevicesComeFromTheStartOfTheListAndPasswordsAreRegeneratedPerProfile) {
  DisplayDeviceList list;
  std::memset(static_cast<void*>(&list), 0, sizeof list);
  GetDisplayDeviceList(list);
  const xrpc_uint32_t devices = list.List.len;  // packed record: read by value
  // The two are dev-a and dev-b from SetUp.
  EXPECT_EQ(devices, 2u);
  EXPECT_TRUE(list.EndOfList);
  DisplayDeviceList_Free(&list);
  // The change list holds what changed since the full read: one registration here.
  Sim_DataManager::Registration r;
  r.unique_id = "guest";
  // Must come after the full read above, because the update list is counted from there.
  dm().set_registration(r);
  DisplayDeviceUpdateList updates;
  std::memset(static_cast<void*>(&updates), 0, sizeof updates);
  GetDisplayDeviceUpdateList(updates);
  const xrpc_uint32_t updated = updates.List.len;
  EXPECT_EQ(updated, 1u);
  DisplayDeviceUpdateList_Free(&updates);

  // The default user profile is accepted, while an unknown id such as 999 raises the system's
  // reason as an exception.
  EXPECT_NO_THROW(DM_RegenProfileDevPsw(DB_ID{0, Sim_DataManager::kDefaultUserProfile}));
  try {
    DM_RegenProfileDevPsw(DB_ID{0, 999});
    ADD_FAILURE() << "no error";
  } catch (const EVelmDllLogicalError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Profile is not found"));
  }
}

// ---- buffered log events -----------------------------------------------------------------------

TEST_F(Wrappers, BufferedLogEventsAreHandedOverOnceAndOwnedByTheCaller) {
  LogEventBuffer buffer{};
  // Starts at -1 so that a count of 0 proves the call wrote its result.
  std::int32_t count = -1;
  GetBufferedSyslogMessages(buffer, count);
  EXPECT_EQ(count, 0);
  ASSERT_EQ(velmsim_post_log_event(*system.sim, 7, 3, "fan failure"), 1u);
  ASSERT_EQ(velmsim_post_log_event(*system.sim, 8, 2, "fan back"), 1u);
  std::vector<std::string> texts;
  // The events may not have arrived at the first call, or may come one at a time, so the texts are
  // collected over repeated calls until there are two.
  ASSERT_TRUE(WaitUntil([&] {
    GetBufferedSyslogMessages(buffer, count);
    for (int i = 0; i < count; ++i) {
      // The text is copied before the record is freed on the next line. A null message becomes an
      // empty string, since a std::string must not be built from a null pointer.
      texts.push_back(buffer[std::size_t(i)]->message ? buffer[std::size_t(i)]->message : "");
      IPC_AdminUI::LogEventRecordUI_Free_Clone(buffer[std::size_t(i)]);
    }
    return texts.size() >= 2;
  }));
  EXPECT_EQ(texts, (std::vector<std::string>{"fan failure", "fan back"}));
  // Nothing is delivered twice: the buffer is empty once its events have been handed over.
  GetBufferedSyslogMessages(buffer, count);
  EXPECT_EQ(count, 0);
}

// ---- password ----------------------------------------------------------------------------------

TEST_F(Wrappers, ARefusedPasswordKeepsTheOldOneAndGivesTheSystemsReason) {
  // Each row fails for one reason: "ab1" has three characters where four are needed, while
  // "abc-def" is long enough but contains a hyphen.
  const struct {
    const char* current;
    const char* next;
    QString reason;
  } cases[] = {
      {"Wrong1", "Fresh22", QStringLiteral("Incorrect current password")},
      {kPassword, "ab1", QStringLiteral("Password too short. It must be at least 4 characters long")},
      {kPassword, "abc-def", QStringLiteral("Invalid character \"-\" in password")},
      {kPassword, kPassword,
       QStringLiteral("New password can not be the same as the current password, please enter a different password")},
  };
  for (const auto& c : cases) {
    try {
      ChangeNetAdminPassword(QLatin1String(c.current), QLatin1String(c.next));
      ADD_FAILURE() << c.next << ": accepted";
    } catch (const EVelmDllLogicalError& e) {
      EXPECT_EQ(e.Message(), c.reason) << c.next;
    }
    // The password stored in the connection must change only after the system has accepted the new
    // one.
    EXPECT_EQ(VelmConnection()->Password(), QLatin1String(kPassword)) << c.next;
  }
  disconnect_from_velm();
  // Logging in again with the old password shows that the system kept it too, not just the
  // connection object.
  EXPECT_TRUE(login_to(kAddress, QLatin1String(kPassword)));
}

TEST_F(Wrappers, AChangedPasswordIsKeptForTheNextLogin) {
  ChangeNetAdminPassword(QLatin1String(kPassword), QStringLiteral("Fresh22"));
  EXPECT_EQ(VelmConnection()->Password(), QStringLiteral("Fresh22"));
  disconnect_from_velm();
  // The old password must now be refused, which proves that the change reached the system and not
  // only the stored copy.
  EXPECT_FALSE(login_to(kAddress, QLatin1String(kPassword)));
  disconnect_from_velm();
  EXPECT_TRUE(login_to(kAddress, QStringLiteral("Fresh22")));
}

// ---- time difference ---------------------------------------------------------------------------

TEST_F(Wrappers, TheTimeDifferenceIsSmallOnOneClockAndZeroWithoutAConnection) {
  const double days = GetTimeDifference();
  // The difference is in days, so multiplying by 86400 gives seconds. The absolute value allows up
  // to five seconds in either direction.
  EXPECT_LT(std::fabs(days) * 86400.0, 5.0);
  disconnect_from_velm();
  // An exact comparison works here because the offline answer is a plain zero, not a measured
  // value.
  EXPECT_EQ(GetTimeDifference(), 0.0);
}

// ---- immediate restart -------------------------------------------------------------------------

// The windows stay disabled until the program has restored the connection to the system that
// restarted.
TEST_F(Wrappers, AnImmediateRestartDisablesTheWindowsAndAsksForARestartAtOnce) {
  QWidget window;
  window.show();
  // The later check compares against this count, so it proves exactly one new request whatever was
  // counted before.
  const std::int64_t before = system.sim->control().count("restart");
  // Set up before the restart is requested, so that the watch is already in place when the system
  // goes down.
  SystemRestartWatch restart(*system.sim);
  ImediateRestartIgnoreEverything(3);
  EXPECT_FALSE(window.isEnabled());
  EXPECT_EQ(system.sim->control().count("restart"), before + 1);
  EXPECT_EQ(system.sim->control().last("restart"), std::to_string(int(ST_IMMEDIATE)));
  // The window is checked only after this wait, because it is enabled again once the connection is
  // back.
  ASSERT_TRUE(restart.back());
  EXPECT_TRUE(window.isEnabled());
}

}  // namespace
