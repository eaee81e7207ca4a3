// The real VelmAdmin binary against velmsim with one plug-in beside it: a Polycom profile made in
// the profiles dialog and a device added by its MAC are applied (127.0.0.200), and the
// provisioning area then holds the master file and every file it lists; the device status window
// and the managed devices window show each other the phone. A TarnM phone's file names the
// system's own address as its registrar (127.0.59.1).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include <stdlib.h>

#include "AdminProgram.h"
#include "ProgramFolder.h"
#include "sim/Sim_DataManager.h"
#include "sim/Sim_Files.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "../../sim/SimTestSupport.h"

namespace {

constexpr const char* kPolycomPassword = "Polycom-Prog-Pw1";

std::string ReadAreaFile(const std::string& area, const std::string& name) {
  std::ifstream in(area + "/" + name, std::ios::binary);
  return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
}

TEST(VelmAdminPolycom, AProfileAndADeviceAppliedLeaveTheirFiles) {
  Sim_Fixture system(admin_program_system(loopback(200u), kPolycomPassword));
  ProgramFolder folder({"DP_VendorPolycom.plg", "cfcUtility"});
  ASSERT_FALSE(folder.executable.empty());
  // The hand-over names the program it is for.
  AdminProgram program;
  ASSERT_TRUE(program.start(system, kPolycomPassword, {.program = folder.executable}));
  AdminProcess& admin = *program.process;
  UTCController& utc = *program.utc;

  const int devices = utc.command(0, "Devices");
  ASSERT_GT(devices, 0) << admin.output();
  // The profile, with the plug-in's defaults.
  const int profiles = utc.command(devices, "Profiles");
  ASSERT_GT(profiles, 0) << admin.output();
  const int add = utc.command(profiles, "New");
  ASSERT_GT(add, 0) << admin.output();
  EXPECT_EQ(utc.set(add, "PhoneType", "Polycom"), 1);
  EXPECT_EQ(utc.set(add, "ProfileName", "Desks"), 1);
  EXPECT_EQ(utc.command(add, "OK"), 0);
  EXPECT_EQ(utc.command(profiles, "OK"), 0) << admin.output();
  // One phone by its MAC.
  const int wizard = utc.command(devices, "Insert");
  ASSERT_GT(wizard, 0) << admin.output();
  EXPECT_EQ(utc.set(wizard, "DeviceType", "Polycom"), 1);
  EXPECT_EQ(utc.set(wizard, "Mode", "multiple"), 1);
  EXPECT_EQ(utc.command(wizard, "Next"), 0);
  EXPECT_EQ(utc.set(wizard, "MACs", "00-04-F2-A1-B2-C3"), 1);
  EXPECT_EQ(utc.command(wizard, "Finish"), 0) << utc.get(wizard, "Conflict");
  // The devices of a MAC list are made behind a progress box: the row appears once it closes.
  ASSERT_TRUE(wait_for([&] {
    return utc.find(devices, "Devices", "MAC Address", "0004F2A1B2C3") ||
           utc.find(devices, "Devices", "MAC Address", "00-04-F2-A1-B2-C3");
  }, 20000)) << admin.output();
  EXPECT_EQ(utc.command(devices, "Apply"), 0) << admin.output();

  // The phone's master file names its files; each is in the area.
  const std::string area = system.sim->files().area_folder(Sim_Files::kFileManager, 14);
  ASSERT_TRUE(wait_for([&] { return !ReadAreaFile(area, "0004f2a1b2c3.cfg").empty(); }, 20000)) << admin.output();
  const std::string master = ReadAreaFile(area, "0004f2a1b2c3.cfg");
  const std::size_t at = master.find("CONFIG_FILES=\"");
  ASSERT_NE(at, std::string::npos) << master;
  std::stringstream list(master.substr(at + 14, master.find('"', at + 14) - at - 14));
  int present = 0;
  for (std::string name; std::getline(list, name, ',');) {
    name.erase(0, name.find_first_not_of(' '));
    if (name == "sip.cfg" || name == "phone1.cfg") continue;  // the phone's stock files
    EXPECT_FALSE(ReadAreaFile(area, name).empty()) << name;
    EXPECT_EQ(name.rfind("POLYCOM_CFG/", 0), 0u) << name;
    ++present;
  }
  EXPECT_EQ(present, 6) << master;
  // The system holds the profile and the phone.
  const auto storedProfiles = system.sim->datamanager().list("", Sim_DataManager::kDeviceProfile);
  EXPECT_TRUE(std::any_of(storedProfiles.begin(), storedProfiles.end(), [](const auto& r) { return r.key1 == "Desks"; }));
  EXPECT_EQ(system.sim->datamanager().list("", Sim_DataManager::kDevice).size(), 1u);

  // The stored phone in the device status window and back: each window selects it.
  ASSERT_TRUE(utc.find(devices, "Devices", "Device ID", "0004F2A1B2C3"));
  const int status = utc.command(devices, "ShowDeviceStatus");
  ASSERT_GT(status, 0) << admin.output();
  EXPECT_EQ(utc.get(status, "CurrentDevice"), "0004F2A1B2C3");
  // The status grid's table: a device by a column's caption, none for an absent one.
  EXPECT_TRUE(utc.find(status, "Devices", "Device ID", "0004F2A1B2C3"));
  EXPECT_FALSE(utc.find(status, "Devices", "Device ID", "absent-device"));
  EXPECT_FALSE(utc.find(status, "Devices", "No Such Column", "0004F2A1B2C3"));
  EXPECT_EQ(utc.get(status, "CurrentDevice"), "0004F2A1B2C3");
  EXPECT_EQ(utc.command(status, "ShowManagedDevices"), devices);
  EXPECT_EQ(utc.get(devices, "CurrentDevice"), "0004F2A1B2C3");
  EXPECT_TRUE(program.exit());
}

// A new TarnM profile takes the system's addresses from the program: the phone's file names the
// system itself as its registrar, never 0.0.0.0.
TEST(VelmAdminTarnM, AProfilesPhoneRegistersWithTheSystemsOwnAddress) {
  const std::uint32_t address = loopback((59u << 8) | 1u);
  Sim_Fixture system(admin_program_system(address, kPolycomPassword));
  ProgramFolder folder({"DP_TarnM.plg"});
  ASSERT_FALSE(folder.executable.empty());
  AdminProgram program;
  ASSERT_TRUE(program.start(system, kPolycomPassword, {.program = folder.executable}));
  AdminProcess& admin = *program.process;
  UTCController& utc = *program.utc;

  const int devices = utc.command(0, "Devices");
  ASSERT_GT(devices, 0) << admin.output();
  const int profiles = utc.command(devices, "Profiles");
  ASSERT_GT(profiles, 0) << admin.output();
  const int add = utc.command(profiles, "New");
  ASSERT_GT(add, 0) << admin.output();
  EXPECT_EQ(utc.set(add, "PhoneType", "TarnM Birch"), 1);
  EXPECT_EQ(utc.set(add, "ProfileName", "Front Desk"), 1);
  EXPECT_EQ(utc.command(add, "OK"), 0);
  EXPECT_EQ(utc.command(profiles, "OK"), 0) << admin.output();
  const int wizard = utc.command(devices, "Insert");
  ASSERT_GT(wizard, 0) << admin.output();
  EXPECT_EQ(utc.set(wizard, "DeviceType", "TarnM Birch"), 1);
  EXPECT_EQ(utc.set(wizard, "Mode", "multiple"), 1);
  EXPECT_EQ(utc.command(wizard, "Next"), 0);
  EXPECT_EQ(utc.set(wizard, "MACs", "02-4F-1D-0A-59-01"), 1);
  EXPECT_EQ(utc.command(wizard, "Finish"), 0) << utc.get(wizard, "Conflict");
  ASSERT_TRUE(wait_for([&] {
    return utc.find(devices, "Devices", "MAC Address", "024F1D0A5901") ||
           utc.find(devices, "Devices", "MAC Address", "02-4F-1D-0A-59-01");
  }, 20000)) << admin.output();
  EXPECT_EQ(utc.command(devices, "Apply"), 0) << admin.output();

  const std::string area = system.sim->files().area_folder(Sim_Files::kFileManager, 14);
  ASSERT_TRUE(wait_for([&] { return !ReadAreaFile(area, "024f1d0a5901.cfg").empty(); }, 20000)) << admin.output();
  const std::string file = ReadAreaFile(area, "024f1d0a5901.cfg");
  EXPECT_NE(file.find("sipserver1.server = " + system.address()), std::string::npos) << file;
  EXPECT_EQ(file.find("sipserver1.server = 0.0.0.0"), std::string::npos) << file;
  EXPECT_TRUE(program.exit());
}

}  // namespace
