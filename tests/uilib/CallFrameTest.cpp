// The exported call frames: no connection, counting results, installer failures.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "esl/ESL_Object_Manager.h"
#include "uilib/CallFrame.h"

namespace {

std::vector<std::pair<int, std::string>> g_reports;
void record(std::int32_t cls, const char* message, void*) { g_reports.emplace_back(cls, message); }

class CallFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    g_reports.clear();
    ADLL_SetExceptionCallback(&record);
  }
  void TearDown() override { ADLL_DelExceptionCallback(); }
  ESL_Object_Manager_Scope om_;
};

class InstallerLog : public ESL_Debug_Group {
 public:
  InstallerLog() : ESL_Debug_Group("frame_test") {}
};

}  // namespace

TEST_F(CallFrame, NoConnectionIsOneReportAndNoCall) {
  ASSERT_FALSE(is_connected());
  bool called = false;
  EXPECT_FALSE(run_in_call_frame("/src/uilib/SC_Exports.cpp", 12,
                                 [&](ConnectionStubHolder&) { called = true; }));
  EXPECT_FALSE(called);
  ASSERT_EQ(g_reports.size(), 1u);
  EXPECT_EQ(g_reports[0].first, dxConnection);
  EXPECT_EQ(g_reports[0].second, "No connection, reconnecting... [SC_Exports.cpp :12]");

  g_reports.clear();
  EXPECT_EQ(run_in_counting_frame("PSTN.cpp", 7, true, [&](ConnectionStubHolder&) { return 3; }), -1);
  ASSERT_EQ(g_reports.size(), 1u);  // no second, logical report
  EXPECT_EQ(g_reports[0].first, dxConnection);
}

TEST_F(CallFrame, InstallerFailuresArePassedBare) {
  InstallerLog log;
  EXPECT_EQ(run_in_installer_frame(&log, "RPM_Install", 5, [] { return 9; }), 9);
  EXPECT_TRUE(g_reports.empty());
  EXPECT_EQ(run_in_installer_frame(&log, "RPM_Install", 5,
                                   []() -> int { throw ESL_Exception("no package %s", "x"); }),
            5);
  EXPECT_EQ(run_in_installer_frame(&log, "RPM_Install", false, []() -> bool { throw 1; }), false);
  ASSERT_EQ(g_reports.size(), 2u);
  EXPECT_EQ(g_reports[0], std::make_pair(int(dxGeneric), std::string("no package x")));
  EXPECT_EQ(g_reports[1], std::make_pair(int(dxGeneric), std::string("Unknown exception")));
}
