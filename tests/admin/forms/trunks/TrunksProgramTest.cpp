// The real VelmAdmin binary against a velmsim system with telephone-network boards (127.0.212.1),
// driven through its UI-test interface: the dial-plan action opens the Dial Plan window from the
// area's registration, and an Outside edit applied through its wrapper reaches the system.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "AdminProgram.h"
#include "KDB_CallRouting.h"
#include "IPC_DBDataKind.h"
#include "sim/Sim_Config_Kinds.h"
#include "sim/Sim_Config_Store.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Free.h"

namespace {

constexpr const char* kPassword = "TrunksProg-Pw1";

bool storedFaxDid(Velmsim& sim) {
  return stored_setting<X_CallRouting_TOutsideDialPlan>(
      sim, CallRouting_config_module, inst_CallRouting_outside, xdr_X_CallRouting_TOutsideDialPlan,
      [](const X_CallRouting_TOutsideDialPlan& o) { return bool(o.val_.use_DID_for_fax.val_); });
}

// A system with telephone-network boards at 127.0.212.`n`.
Velmsim_Options pstnSystem(std::uint32_t n) {
  Velmsim_Options o = admin_program_system(loopback((212u << 8) | n), kPassword);
  o.seed_pstn = true;
  return o;
}

TEST(TrunksProgram, TheDialPlanActionOpensTheWindow) {
  Sim_Fixture system(pstnSystem(1));
  ASSERT_FALSE(storedFaxDid(*system.sim));

  AdminProgram program;
  ASSERT_TRUE(program.start(system, kPassword));
  AdminProcess& admin = *program.process;
  UTCController& utc = *program.utc;
  const int wid = utc.command(0, "DialPlans");
  ASSERT_GT(wid, 0) << admin.output();
  EXPECT_EQ(utc.get(wid, "GetApplyStatus"), "False");
  EXPECT_EQ(utc.command(wid, "Outside"), 0);
  EXPECT_TRUE(utc.set(wid, "FaxDID", "True"));
  EXPECT_EQ(utc.get(wid, "GetApplyStatus"), "True");
  EXPECT_EQ(utc.command(wid, "Apply"), 0);
  EXPECT_TRUE(wait_for([&] { return storedFaxDid(*system.sim); }, 10000)) << admin.output();
  EXPECT_EQ(utc.get(wid, "GetApplyStatus"), "False");
  EXPECT_TRUE(program.exit());
}

bool storedServer(Velmsim& sim, const char* entry, const char* address) {
  return stored_setting<X_CallRouting_TITSPConfig>(
      sim, CallRouting_config_module, inst_CallRouting_itsp, xdr_X_CallRouting_TITSPConfig, [&](const X_CallRouting_TITSPConfig& c) {
        bool found = false;
        for (std::uint32_t i = 0; i < c.val_.providers.dynamic_array.len; ++i) {
          const CallRouting_TITSP& t = c.val_.providers.dynamic_array.val[i].val_;
          if (!t.name.val_ || std::strcmp(t.name.val_, entry) != 0) continue;
          for (std::uint32_t s = 0; s < t.servers.dynamic_array.len; ++s) {
            const char* a = t.servers.dynamic_array.val[s].val_.address.val_;
            found |= a && std::strcmp(a, address) == 0;
          }
        }
        return found;
      });
}

// The SIP Servers and ITSPs window of the real program (127.0.212.2): an ITSP with a server added
// through its wrapper and applied; the system holds it.
TEST(TrunksProgram, AnITSPAddedThroughTheSIPServersWindowReachesTheSystem) {
  Sim_Fixture system(admin_program_system(loopback((212u << 8) | 2u), kPassword));
  AdminProgram program;
  ASSERT_TRUE(program.start(system, kPassword));
  AdminProcess& admin = *program.process;
  UTCController& utc = *program.utc;
  const int wid = utc.command(0, "SIPServers");
  ASSERT_GT(wid, 0) << admin.output();
  EXPECT_EQ(utc.command(wid, "ITSPs"), 0);
  EXPECT_EQ(utc.command(wid, "Add"), 0);
  EXPECT_TRUE(utc.table_set(wid, "ITSPGrid", "Name", "Carrier2"));
  EXPECT_EQ(utc.command(wid, "AddServer"), 0);
  EXPECT_TRUE(utc.table_set(wid, "ServersGrid", "Address", "10.9.8.7"));
  EXPECT_EQ(utc.get(wid, "ServersCount"), "1");
  EXPECT_EQ(utc.command(wid, "Close"), -1);  // unsaved changes
  EXPECT_EQ(utc.command(wid, "Apply"), 0);
  EXPECT_TRUE(wait_for([&] { return storedServer(*system.sim, "Carrier2", "10.9.8.7"); }, 10000)) << admin.output();
  EXPECT_TRUE(program.exit());
}

// The PCM window of the real program (127.0.212.3) with an unapplied edit when another
// administrator stores the PCM configuration: the window says the edit is lost and reloads.
TEST(TrunksProgram, AnotherAdministratorsPCMChangeNamesTheLostEdit) {
  Sim_Fixture system(pstnSystem(3));
  AdminProgram program;
  ASSERT_TRUE(program.start(system, kPassword));
  AdminProcess& admin = *program.process;
  UTCController& utc = *program.utc;
  const int wid = utc.command(0, "PCM");
  ASSERT_GT(wid, 0) << admin.output();
  ASSERT_TRUE(utc.find(wid, "UsageGrid", "1", ""));
  const std::string frame = utc.table_get(wid, "UsageGrid", "Frame");
  ASSERT_TRUE(utc.table_set(wid, "UsageGrid", "Frame", frame == "ESF" ? "D4(SF)" : "ESF"));
  ASSERT_EQ(utc.get(wid, "ApplyStatus"), "True");
  const char* lost = "PCM Configuration has been updated by other Administrator.";
  ASSERT_EQ(admin.output().find(lost), std::string::npos);
  EXPECT_EQ(+velmsim_post_config_kinds(*system.sim, "", {dbdk_PCM}), 1u);
  EXPECT_TRUE(wait_for([&] { return admin.output().find(lost) != std::string::npos; }, 10000)) << admin.output();
  EXPECT_TRUE(wait_for([&] { return utc.get(wid, "ApplyStatus") == "False"; }, 10000));
  ASSERT_TRUE(utc.find(wid, "UsageGrid", "1", ""));
  EXPECT_EQ(utc.table_get(wid, "UsageGrid", "Frame"), frame);
  EXPECT_TRUE(program.exit());
}

}  // namespace
