// The real VelmAdmin against the demonstration system (127.0.0.61) with the plug-ins that keep a
// default profile per device type: the demonstration already holds those profiles as the plug-ins
// make them, so Managed Devices opens without asking to store them and with nothing to apply.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "AdminProgram.h"
#include "ProgramFolder.h"
#include "IPC_DeviceTypes.h"
#include "sim/Sim_Config_Store.h"
#include "sim/Sim_DataManager.h"
#include "sim/Sim_Demo.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "xrpc/XRPC_Free.h"
#include "../../sim/SimTestSupport.h"

namespace {

constexpr const char* kDemoPassword = "Demo-Devices-Pw1";

// The stored default profiles by device type: the record as the system holds it, id left out.
std::map<std::string, std::string> storedDefaultProfiles(Velmsim& sim) {
  std::map<std::string, std::string> out;
  for (const Sim_DataManager::Row& r : sim.datamanager().list("", Sim_DataManager::kDeviceProfile)) {
    SIPDevice_Profile p;
    std::memset(static_cast<void*>(&p), 0, sizeof p);
    sim_xdr_decode(reinterpret_cast<xdrproc_t>(&xdr_SIPDevice_Profile), r.value, &p);
    if (p.Is_Default) {
      p.Device_Profile_ID.boxID = 0;
      p.Device_Profile_ID.dbID = -1;
      out[r.key2.empty() ? std::string(p.Device_Type) : r.key2] =
          sim_xdr_encode(reinterpret_cast<xdrproc_t>(&xdr_SIPDevice_Profile), &p);
    }
    XDR_Free_Safe(&p, reinterpret_cast<xdrproc_t>(&xdr_SIPDevice_Profile));
  }
  return out;
}

TEST(VelmAdminDemo, ManagedDevicesOpensWithTheDefaultProfilesTheDemonstrationHolds) {
  Sim_Fixture system(admin_program_system(loopback(61u), kDemoPassword));
  ASSERT_TRUE(sim_seed_demo(*system.sim).seeded);
  const std::map<std::string, std::string> seeded = storedDefaultProfiles(*system.sim);
  ProgramFolder folder({"DP_TarnM.plg", "DP_TarnR.plg", "DP_TarnT.plg"});
  ASSERT_FALSE(folder.executable.empty());
  AdminProgram program;
  ASSERT_TRUE(program.start(system, kDemoPassword, {.program = folder.executable}));
  AdminProcess& admin = *program.process;
  UTCController& utc = *program.utc;

  const int devices = utc.command(0, "Devices");
  ASSERT_GT(devices, 0) << admin.output();
  EXPECT_EQ(admin.output().find("The default device profiles need to be created"), std::string::npos);
  EXPECT_EQ(utc.get(devices, "GetApplyStatus"), "False");
  const std::map<std::string, std::string> after = storedDefaultProfiles(*system.sim);
  EXPECT_EQ(after.size(), seeded.size());
  for (const auto& [type, record] : after) {
    const auto it = seeded.find(type);
    EXPECT_TRUE(it != seeded.end() && it->second == record) << type << " differs from the demonstration's";
  }
  // VELM_WRITE_DEMO_PROFILES=src/sim/Sim_Demo_DefaultProfiles.inc writes what the plug-ins made
  // there, for when a plug-in changes its defaults.
  if (const char* out = std::getenv("VELM_WRITE_DEMO_PROFILES")) {
    std::ofstream f(out, std::ios::binary);
    f << "// The default profile of each device type as the phones' plug-ins make it for the demonstration\n"
         "// system: the record the system stores (XDR, in hex). Written by admin_core_VelmAdminProgramTest\n"
         "// with VELM_WRITE_DEMO_PROFILES set to this file's path.\n";
    for (const auto& [type, record] : after) {
      f << "{\"" << type << "\",";
      for (std::size_t i = 0; i < record.size(); ++i) {
        if (i % 48 == 0) f << (i ? "\"\n \"" : "\n \"");
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(record[i]));
        f << hex;
      }
      f << "\"},\n";
    }
  }
  EXPECT_TRUE(program.exit());
}

}  // namespace
