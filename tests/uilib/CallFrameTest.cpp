// The exported call frames: no connection, counting results, installer failures.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <functional>
#include <stdexcept>
#include <string>

#include "IPC_BackupDaemon.h"
#include "IPC_DBMgr.h"
#include "esl/ESL_Object_Manager.h"
#include "uilib/CallFrame.h"
#include "uilib/DBMgr_Connection.h"
#include "uilib/Debug_Server.h"
#include "uilib/KDB_Clients.h"
#include "uilib/VelmUILibA.h"
#include "uilib/backup/BackupExports.h"
#include "uilib/dbmgr/DMC_Exports.h"
#include "uilib/dbmgr/DMC_Frame.h"
#include "uilib/files/FileExports.h"
#include "uilib/queries/QueryExports.h"
#include "uilib/queries/QueryFrame.h"
#include "uilib/system/SystemExports.h"

namespace {

// The callback is a plain function, so its reports go to a global list, in order of arrival; the
// fixture clears it before each test.
std::vector<std::pair<int, std::string>> g_reports;
void record(std::int32_t cls, const char* message, void*) { g_reports.emplace_back(cls, message); }

class CallFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    g_reports.clear();
    ADLL_SetExceptionCallback(&record);
  }
  void TearDown() override { ADLL_DelExceptionCallback(); }
  // A member, so it is made before SetUp and lives until after TearDown, covering the whole test
  // body.
  ESL_Object_Manager_Scope om_;
};

class InstallerLog : public ESL_Debug_Group {
 public:
  InstallerLog() : ESL_Debug_Group("frame_test") {}
};

}  // namespace

TEST_F(CallFrame, NoConnectionIsOneReportAndNoCall) {
  // The expectations below hold only while no test in this program has left a connection open.
  ASSERT_FALSE(is_connected());
  bool called = false;
  // The frame returns false without running the body, and the report names the file without its
  // folders, followed by the given line.
  EXPECT_FALSE(run_in_call_frame("/src/uilib/SC_Exports.cpp", 12,
                                 [&](ConnectionStubHolder&) { called = true; }));
  EXPECT_FALSE(called);
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].first, dxConnection);
  EXPECT_EQ(g_reports[0].second, "No connection, reconnecting... [SC_Exports.cpp :12]");

  g_reports.clear();
  // The counting frame answers -1 when there is no connection, so the body's 3 does not come back.
  EXPECT_EQ(run_in_counting_frame("PSTN.cpp", 7, true, [&](ConnectionStubHolder&) { return 3; }), -1);
  ASSERT_EQ(g_reports.size(), 1u);  // no second, logical report
  EXPECT_EQ(g_reports[0].first, dxConnection);
}

TEST_F(CallFrame, InstallerFailuresArePassedBare) {
  InstallerLog log;
  // On success the body's result passes through and nothing is reported.
  EXPECT_EQ(run_in_installer_frame(&log, "RPM_Install", 5, [] { return 9; }), 9);
  EXPECT_TRUE(g_reports.empty());
  // The third argument is the result returned on failure, here 5. The exception formats its text,
  // so "no package %s" with "x" is reported as "no package x".
  EXPECT_EQ(run_in_installer_frame(&log, "RPM_Install", 5,
                                   []() -> int { throw ESL_Exception("no package %s", "x"); }),
            5);
  // A thrown int carries no text, so the frame reports a general one. It still has to be caught
  // and turned into the failure result.
  EXPECT_EQ(run_in_installer_frame(&log, "RPM_Install", false, []() -> bool { throw 1; }), false);
  ASSERT_EQ(g_reports.size(), 2u);
  // Bare means that no file and line in brackets follow the text, unlike the connection report.
  EXPECT_EQ(g_reports[0], std::make_pair(int(dxGeneric), std::string("no package x")));
  EXPECT_EQ(g_reports[1], std::make_pair(int(dxGeneric), std::string("Unknown exception")));
}

namespace {

// The host's own kind of callback: on its user-interface thread every report unwinds into the
// host as an exception of the host's own type.
struct HostError : std::runtime_error {
  HostError(int c, const std::string& text) : std::runtime_error(text), cls(c) {}
  int cls;
};
// The report is stored before the throw, so a frame that caught the exception and reported again
// would leave two entries. Classes other than these three return normally.
void record_and_throw(std::int32_t cls, const char* message, void*) {
  g_reports.emplace_back(cls, message);
  if (cls == dxGeneric || cls == dxConnection || cls == dxLogical) throw HostError(cls, message);
}

struct FrameCase {
  const char* name;
  std::function<void()> call;
  int cls;
  // The report's text, and that of the host's exception; a text ending in ":" is its start
  // (the line follows), an empty one any connection report.
  std::string text;
};

}  // namespace

TEST_F(CallFrame, AHostThatRaisesFromItsReportHearsEachFailureOnceWithItsText) {
  // Replaces the callback that SetUp installed; TearDown removes whichever is set.
  ADLL_SetExceptionCallback(&record_and_throw);
  ASSERT_FALSE(is_connected());
  const std::string none = "No connection, reconnecting... ";
  // 200 letters are too many for a login. That case expects the logical error although nothing is
  // connected, so the length has to be checked before the connection.
  std::string long_login(200, 'a');
  IPC_DBMgr::TLoginChange change{};
  // The request borrows the string's buffer, so `long_login` must stay alive and unchanged while
  // the cases run. The cast is there because the field takes a non-const pointer.
  change.login.login = long_login.data();
  change.login.password = const_cast<char*>("pw");
  // The first two frames are given their line, so the whole text can be compared. For exports that
  // pass a line of their own the text stops at the colon, and edits to those files do not break
  // the test.
  const FrameCase cases[] = {
      {"run_query", [] { run_query("/src/uilib/queries/EMPSExports.cpp", 21, [](ConnectionStubHolder&) {}); },
       dxConnection, none + "[EMPSExports.cpp :21]"},
      {"dm_frame", [] { dm_frame(33, [](DBManager&) {}); }, dxConnection, none + "[DBMgr_Connection.cpp :33]"},
      {"EMPS_LoginUser", [] { EMPS_LoginUser("u", "p"); }, dxConnection, ""},
      {"VM_GetNumberOfUnreadMessages", [] { TOwnerID owner{}; VM_GetNumberOfUnreadMessages(&owner); },
       dxConnection, ""},
      {"DMC_AdminResetUser", [] { IPC_DBMgr::ResetUserParam in{}; DMC_AdminResetUser(&in); }, dxConnection, ""},
      {"DMC_AdminGetAdminProfile", [] { IPC_DBMgr::AdminProfile p{}; DB_ID id{}; DMC_AdminGetAdminProfile(&p, &id); },
       dxConnection, ""},
      {"DMC_GetLoginData", [] { IPC_DBMgr::TLoginData d{}; DMC_GetLoginData(&d, 0); }, dxConnection, ""},
      {"DMC_ChangeLoginData too long", [&] { DMC_ChangeLoginData(&change); }, dxLogical,
       "The login or password is too long"},
      {"BD_GetFTPAccounts", [] { IPC_BackupDaemon::XFTPAccountList l{}; BD_GetFTPAccounts(&l); }, dxConnection, ""},
      {"FM_RevertRpm", [] { FM_RevertRpm(); }, dxConnection, ""},
      {"KDB_AcdGet_acd_groups", [] { X_Acd_TACDConfig r{}; KDB_AcdGet_acd_groups(&r); }, dxConnection,
       none + "[KDB_Acd.cpp :"},
      {"KDB_AcdUpdate", [] { Acd_Update_ArgList l{}; KDB_AcdUpdate(&l); }, dxConnection, none + "[KDB_Acd.cpp :"},
      {"KDB_SettingsUpdate", [] { Settings_Update_ArgList l{}; KDB_SettingsUpdate(&l); }, dxConnection,
       none + "[KDB_Settings.cpp :"},
      {"XRPCMON_Set", [] { XRPCMON_Set(1); }, dxConnection, none + "[Debug_Server.cpp :"},
      {"XRPCMON_Running", [] { XRPCMON_Running(); }, dxConnection, none + "[Debug_Server.cpp :"},
      // The file exports' frame, where the host's exception is no failure of the call.
      {"FM_Delete", [] { FM_Delete("x", 0); }, dxConnection, none + "[FileManager.cpp :"},
      {"WAV_Delete", [] { WAV_Delete("x", 8); }, dxConnection, none + "[FileManager.cpp :"},
      {"WAV_RecvByLanguage", [] { WAV_RecvByLanguage("x.wav", "/nonexistent/x.wav", 0, nullptr, nullptr); },
       dxConnection, none + "[FileManager.cpp :"},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so that the count below belongs to this call alone.
    g_reports.clear();
    std::string thrown;
    // Stays at -1 when the call returns without throwing, and the comparison with the expected
    // class then fails.
    int thrown_cls = -1;
    try {
      // Just the host's own type is caught here. A frame that turned it into another exception
      // would let that one escape and fail the test.
      c.call();
    } catch (const HostError& e) {
      thrown = e.what();
      thrown_cls = e.cls;
    }
    // Exactly one report: a second would mean that a frame took the host's exception for a new
    // failure. The assertion also guards the access to the first entry, and it ends the test, so
    // later cases do not run.
    ASSERT_EQ(g_reports.size(), 1u) << (g_reports.size() > 1 ? g_reports[1].second : "");
    EXPECT_EQ(g_reports[0].first, c.cls);
    // rfind with position 0 tests whether the text starts with the given part.
    if (c.text.empty())
      EXPECT_EQ(g_reports[0].second.rfind(none, 0), 0u) << g_reports[0].second;
    else if (c.text.back() == ':')
      EXPECT_EQ(g_reports[0].second.rfind(c.text, 0), 0u) << g_reports[0].second;
    else
      EXPECT_EQ(g_reports[0].second, c.text);
    // The host's own exception leaves the export unchanged, with the report's text.
    EXPECT_EQ(thrown_cls, c.cls);
    // Compared with the recorded report and not with `c.text`, so the full text is checked even
    // where the table holds just its start or nothing.
    EXPECT_EQ(thrown, g_reports[0].second);
  }
}
