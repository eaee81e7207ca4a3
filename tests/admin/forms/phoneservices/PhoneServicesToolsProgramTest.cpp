// The real VelmAdmin binary against velmsim (127.0.0.234): a fault in the program (SIGSEGV sent to
// it) leaves one of its own dump files, with the dump's layout and a stack from the unwinder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "AdminProgram.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_DataManager.h"
#include "sim/Sim_Config_Store.h"
#include "IPC_Holidays.h"
#include "sim/Sim_UTC.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"
#include "WaitFor.h"

namespace {

constexpr const char* kDumpProgPassword = "DumpProg-Pw1";

std::vector<std::string> dumpFiles(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    if (std::regex_match(e.path().filename().string(), std::regex(R"(aui\.\d{8}\.\d{6}\.dump)")))
      out.push_back(e.path().string());
  return out;
}

TEST(PhoneServicesProgram, AFaultLeavesADumpFileWithAStack) {
  Sim_Fixture system(admin_program_system(loopback(234u), kDumpProgPassword, std::nullopt));
  AdminProgram faulty;
  AdminHome& home = faulty.home();
  // Dumps go to "dumps" in the program's temporary folder; another file there is never pruned.
  const std::string logs = home.root + "/cache/Vedavo/Velm Administrator/Temp/dumps";
  std::filesystem::create_directories(logs);
  { std::ofstream(logs + "/VelmAdmin.1.cr.core") << "core"; }
  for (int i = 0; i < 22; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "/aui.20200101.0000%02d.dump", i);
    std::ofstream(logs + name) << "old";
  }
  ASSERT_TRUE(faulty.start(system, kDumpProgPassword));
  AdminProcess& admin = *faulty.process;
  // Let the main window tick once (the dumps then know the system).
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  ASSERT_EQ(::kill(admin.pid(), SIGSEGV), 0);
  admin.wait_exit(30000);
  EXPECT_FALSE(admin.running());

  const std::vector<std::string> dumps = dumpFiles(logs);
  EXPECT_TRUE(std::filesystem::exists(logs + "/VelmAdmin.1.cr.core"));
  ASSERT_EQ(dumps.size(), 20u) << admin.output();
  std::string newest = *std::max_element(dumps.begin(), dumps.end());
  EXPECT_EQ(newest.find("aui.2020"), std::string::npos);
  struct stat st{};
  ASSERT_EQ(::stat(newest.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ifstream in(newest, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string text = ss.str();
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  ASSERT_GE(lines.size(), 13u) << text;
  const std::string divider(70, '-');
  EXPECT_EQ(lines[0], divider);
  EXPECT_EQ(lines[1].rfind("Error: Fatal signal 11 (SIGSEGV)", 0), 0u) << lines[1];
  EXPECT_TRUE(std::regex_match(lines[2], std::regex(R"(Time: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << lines[2];
  EXPECT_EQ(lines[3], divider);
  EXPECT_EQ(lines[4].rfind("Velm version: ", 0), 0u);
  EXPECT_EQ(lines[5].rfind("Serial No: ", 0), 0u);
  EXPECT_NE(lines[5], "Serial No: Unknown") << "the system's first board";
  EXPECT_EQ(lines[6], divider);
  EXPECT_EQ(lines[7].rfind("OS: Linux", 0) == 0 || lines[7].rfind("OS: ", 0) == 0, true);
  EXPECT_EQ(lines[8].rfind("CPU: ", 0), 0u);
  EXPECT_EQ(lines[9], divider);
  EXPECT_EQ(lines[10], "Fatal signal SIGSEGV.");
  EXPECT_EQ(lines[11], "");
  // Frames: address, module + offset, procedure + offset; the program's own and Qt's among them.
  int frames = 0;
  bool program = false, qt = false;
  for (std::size_t i = 12; i < lines.size(); ++i) {
    if (!std::regex_match(lines[i], std::regex(R"(\[[0-9a-f]{16}\] \S+ \+ 0x[0-9a-f]+ \(\S+ \+ 0x[0-9a-f]+\))")))
      continue;
    ++frames;
    program = program || lines[i].find("] VelmAdmin + ") != std::string::npos;
    qt = qt || lines[i].find("libQt6") != std::string::npos;
  }
  EXPECT_GE(frames, 5) << text;
  EXPECT_TRUE(program) << text;
  EXPECT_TRUE(qt) << text;
}

// The holidays the system stores, by name, with whether each has a last day.
std::map<std::string, bool> storedHolidays(Sim_Fixture& system) {
  std::map<std::string, bool> out;
  for (const Sim_DataManager::Row& r : system.sim->datamanager().list("", Sim_DataManager::kHoliday)) {
    Holiday h;
    Holiday_Construct(&h);
    sim_xdr_decode(reinterpret_cast<xdrproc_t>(&xdr_Holiday), r.value, &h);
    out[h.Name ? h.Name : ""] = h.DayEnd != 0;
    Holiday_Free(&h);
  }
  return out;
}

// The Holidays window through its UI-test wrapper: the system's holiday listed, deleted and applied;
// the system holds none afterwards; a holiday added through the record dialog's wrapper, as a date
// range and then as one day, reaches the system.
TEST(PhoneServicesProgram, HolidaysThroughTheWrapper) {
  Sim_Fixture system(admin_program_system(loopback(234u), kDumpProgPassword, std::nullopt));
  Holiday h{};
  h.Holiday_ID.boxID = 0;
  h.Holiday_ID.dbID = -1;
  h.DayStart = 14;
  h.MonthStart = 3;
  h.YearStart = 2027;
  h.DayEnd = 14;
  h.MonthEnd = 3;
  h.YearEnd = 2027;
  std::string name = "Founders Day";
  h.Name = name.data();
  h.Enabled = true;
  Sim_DataManager::Row row;
  row.key1 = name;
  row.value = sim_xdr_encode(reinterpret_cast<xdrproc_t>(&xdr_Holiday), &h);
  Sim_DataManager::Op op{Sim_DataManager::kAdd, Sim_DataManager::kHoliday, row};
  ASSERT_EQ(system.sim->datamanager().change("other-administrator", op), 0);
  AdminProgram program;
  ASSERT_TRUE(program.start(system, kDumpProgPassword));
  UTCController& utc = *program.utc;
  const int wid = utc.command(0, "Holidays");
  ASSERT_GT(wid, 0) << program.output();
  // Only the window's own table of names: the form's generic names and gets are none of them.
  for (const char* other : {"CancelButton", "DefaultButton", "Cancel", "apply"})
    EXPECT_EQ(utc.command(wid, other), -1) << other;
  for (const char* other : {"Count", "Caption", "Modified"}) EXPECT_EQ(utc.get(wid, other), "Error!!!") << other;
  ASSERT_TRUE(utc.find(wid, "Holiday", "Founders Day"));
  EXPECT_EQ(utc.command(wid, "Delete"), 0);  // the question is answered in UI-test mode
  EXPECT_FALSE(utc.find(wid, "Holiday", "Founders Day"));
  EXPECT_EQ(storedHolidays(system).count("Founders Day"), 1u) << "stored only by Apply";
  EXPECT_EQ(utc.command(wid, "Apply"), 0);
  EXPECT_TRUE(storedHolidays(system).empty());
  EXPECT_EQ(utc.command(wid, "Close"), 0);
  // Opened again, the window reads the system's list: empty.
  const int again = utc.command(0, "Holidays");
  ASSERT_GT(again, 0) << program.output();
  EXPECT_FALSE(utc.find(again, "Holiday", "Founders Day"));
  // "Add" answers the holiday dialog's handle while it is open; its own wrapper fills it.
  const int record = utc.command(again, "Add");
  ASSERT_GT(record, 0) << program.output();
  EXPECT_TRUE(utc.set(record, "HolidayName", "Harvest Day"));
  // A text that is no date is the conversion error: the request is answered without a result and
  // the dialog goes on.
  EXPECT_FALSE(utc.set(record, "On", "the first of May"));
  EXPECT_FALSE(utc.set(record, "LastDay", ""));
  EXPECT_EQ(utc.command(record, "DateRange"), 0);
  EXPECT_EQ(utc.command(record, "DefaultButton"), -1);
  EXPECT_EQ(utc.command(record, "OK"), 0);
  EXPECT_EQ(storedHolidays(system).size(), 0u) << "stored only by Apply";
  EXPECT_TRUE(utc.find(again, "Holiday", "Harvest Day"));
  EXPECT_FALSE(utc.find(again, "Date(s)", "Harvest Day"));  // the other column
  EXPECT_FALSE(utc.find(again, "Dates", "Harvest Day"));    // no such column
  EXPECT_EQ(utc.command(again, "Apply"), 0);
  EXPECT_EQ(storedHolidays(system), (std::map<std::string, bool>{{"Harvest Day", true}}));
  // Back to one day through the record dialog of the selected row.
  ASSERT_TRUE(utc.find(again, "Holiday", "Harvest Day"));
  const int edited = utc.command(again, "Modify");
  ASSERT_GT(edited, 0) << program.output();
  EXPECT_EQ(utc.command(edited, "OneDayEvent"), 0);
  EXPECT_EQ(utc.command(edited, "OK"), 0);
  EXPECT_EQ(utc.command(again, "Apply"), 0);
  EXPECT_EQ(storedHolidays(system), (std::map<std::string, bool>{{"Harvest Day", false}}));
  const int cancelled = utc.command(again, "Modify");
  ASSERT_GT(cancelled, 0) << program.output();
  EXPECT_EQ(utc.command(cancelled, "DateRange"), 0);
  EXPECT_EQ(utc.command(cancelled, "Cancel"), 0);
  EXPECT_EQ(utc.command(again, "Close"), 0);
  const int third = utc.command(0, "Holidays");
  ASSERT_GT(third, 0) << program.output();
  EXPECT_TRUE(utc.find(third, "Holiday", "Harvest Day"));
  EXPECT_EQ(utc.command(third, "Close"), 0);
  EXPECT_EQ(storedHolidays(system), (std::map<std::string, bool>{{"Harvest Day", false}}));
  EXPECT_TRUE(program.exit());
}

}  // namespace
