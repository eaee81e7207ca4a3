// The real VelmAdmin binary against velmsim (127.0.0.235), driven through its UI-test interface:
// Active Sessions counts, selects, finds and reads the system's calls, disconnects all but the
// emergency call and, opened again, reads what the system holds then; System Monitors Summary reads a
// monitor with its sensors back in one answer.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "AdminProgram.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Monitor.h"
#include "sim/Sim_Queries.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"
#include "WaitFor.h"

namespace {

constexpr const char* kMonProgPassword = "MonitorsProg-Pw1";

struct MonitorsProgram : ::testing::Test {
  void SetUp() override {
    system = std::make_unique<Sim_Fixture>(admin_program_system(loopback(235u), kMonProgPassword, std::nullopt));
  }
  // Starts the program and connects to its UI-test interface.
  void Start() {
    ASSERT_TRUE(program.start(*system, kMonProgPassword));
    admin = program.process.get();
    utc = program.utc.get();
  }
  void TearDown() override {
    if (utc) EXPECT_TRUE(program.exit());
  }
  std::unique_ptr<Sim_Fixture> system;
  AdminProgram program;
  AdminProcess* admin = nullptr;
  UTCController* utc = nullptr;
};

TEST_F(MonitorsProgram, ActiveSessionsReadTheSystemAndDisconnectAllButTheEmergencyCall) {
  Sim_Queries& q = system->sim->queries();
  const std::int32_t now = std::int32_t(std::time(nullptr));
  q.add_session({41, false, now - 65, "Anna", "100", "Bob", "200"});
  q.add_session({42, true, now - 30, "", "101", "Emergency", "911"});
  ASSERT_NO_FATAL_FAILURE(Start());

  const int wid = utc->command(0, "SessionMonitor");
  ASSERT_GT(wid, 0) << admin->output();
  EXPECT_EQ(utc->get(wid, "Count"), "2");
  EXPECT_EQ(utc->command(wid, "Count"), -1);
  EXPECT_EQ(utc->get(wid, "Disconnect"), "");
  EXPECT_EQ(utc->get(wid, "Nonsense"), "Error!!!");
  EXPECT_EQ(utc->command(wid, "SelectSession", "0"), 0);
  EXPECT_EQ(utc->table_get(wid, "", " Members"), "Anna, Bob");
  EXPECT_EQ(utc->table_get(wid, "", "No such column"), "");
  EXPECT_EQ(utc->command(wid, "SelectSession", "2"), -1);  // past the last row
  EXPECT_FALSE(utc->find(wid, "No such column", "42"));

  // The question is answered in UI-test mode; the emergency call stays.
  EXPECT_EQ(utc->command(wid, "DisconnectAll"), 0);
  ASSERT_TRUE(wait_for([&] { return q.closed_sessions().size() >= 1; }, 10000));
  EXPECT_EQ(q.closed_sessions(), (std::vector<std::int32_t>{41}));
  EXPECT_TRUE(q.has_session(42));
  EXPECT_EQ(utc->command(wid, "Close"), 0);

  // Opened again, the window reads what the system holds now: the emergency call and a new call.
  q.add_session({43, false, now - 2, "Carl", "102", "Dora", "201"});
  const int again = utc->command(0, "SessionMonitor");
  ASSERT_GT(again, 0) << admin->output();
  EXPECT_EQ(utc->get(again, "Count"), "2");
  ASSERT_TRUE(utc->find(again, " Session #", "43"));
  EXPECT_EQ(utc->table_get(again, "", " Members"), "Carl, Dora");
  ASSERT_TRUE(utc->find(again, " Session #", "42"));
  EXPECT_EQ(utc->command(again, "Disconnect"), 0);  // an emergency call alone: only a warning
  EXPECT_EQ(utc->command(again, "SelectSession", "0"), 0);
  // The open window follows the system: a call started now shows without reopening.
  q.add_session({44, false, now, "Erik", "103", "Fay", "202"});
  EXPECT_TRUE(wait_for([&] { return utc->get(again, "Count") == "3"; }, 20000)) << utc->get(again, "Count");
  EXPECT_EQ(utc->command(again, "Close"), 0);
  EXPECT_EQ(q.closed_sessions(), (std::vector<std::int32_t>{41}));
}

TEST_F(MonitorsProgram, TheSummaryReadsAMonitorWithItsSensors) {
  Sim_Monitor& m = system->sim->monitor();
  const std::string monitor = "Telephony|Calls";
  m.set_monitor(monitor, "Calls", "Calls", {"Active", "Queued"});
  const std::uint32_t start = std::uint32_t(std::time(nullptr)) - 150;
  m.set_values(monitor, "Active", start, std::vector<double>(60, 4.0));
  m.set_values(monitor, "Queued", start, std::vector<double>(60, 1.0));
  ASSERT_NO_FATAL_FAILURE(Start());

  const int wid = utc->command(0, "SysMonSum");
  ASSERT_GT(wid, 0) << admin->output();
  EXPECT_EQ(utc->get(wid, "Other"), "Na Data");
  ASSERT_TRUE(wait_for([&] { return utc->find(wid, "", "Monitor", monitor); }, 20000)) << admin->output();
  EXPECT_EQ(utc->get(wid, "GetMonitor"), monitor + ": Active=4; Queued=1; ");
  EXPECT_EQ(utc->table_get(wid, "", "Monitor"), monitor);
  EXPECT_EQ(utc->table_get(wid, "", "Nope"), "No Data");
  EXPECT_FALSE(utc->find(wid, "", "Monitor", "No|Such"));
  EXPECT_EQ(utc->command(wid, "ExpandAll"), 0);
  ASSERT_TRUE(utc->find(wid, "", "Name", "Queued"));
  EXPECT_EQ(utc->table_get(wid, "", "Value"), "1");
  EXPECT_EQ(utc->command(wid, "Close"), 0);
}

}  // namespace
