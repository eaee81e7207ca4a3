// The real VelmAdmin binary, started with "Debug" on a model with the policy manager, against
// velmsim (127.0.0.254): the main window's UI-test commands do not open the Security Policy
// Manager (the window is the administrator's, from the menu).
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AdminProgram.h"
#include "core/Login.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Login.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"

namespace {

constexpr const char* kSpmProgPassword = "PolicyProg-Pw1";

TEST(SecurityPolicyProgram, TheMainWindowOffersNoPolicyManagerCommand) {
  auto system = std::make_unique<Sim_Fixture>(admin_program_system(loopback(254u), kSpmProgPassword));
  AdminProgram program;
  ASSERT_TRUE(program.start(*system, kSpmProgPassword, {.args = {"Debug"}}));
  UTCController* utc = program.utc.get();
  // A name the main window's table does not hold: -1 for the command, the base's text for a get.
  EXPECT_EQ(utc->command(0, "SecurityPolicyManager"), -1) << program.output();
  EXPECT_EQ(utc->get(0, "SecurityPolicyManager"), "Error!!!");
  // The program still answers its listed commands afterwards.
  EXPECT_GT(utc->command(0, "Holidays"), 0) << program.output();
  EXPECT_TRUE(program.exit());
  disconnect_from_velm();
}

}  // namespace
