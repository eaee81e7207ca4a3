// The real VelmAdmin binary against a velmsim system, driven through its UI-test interface: the
// interfaces and routes actions open the area's windows, whose wrappers find the system's rows,
// and an interface's information opens from its row.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AdminProgram.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"

namespace {

constexpr const char* kPassword = "NetworkProg-Pw1";

TEST(NetworkProgram, InterfacesAndRoutesWindowsOpen) {
  Sim_Fixture system(admin_program_system(loopback(226u), kPassword));

  AdminProgram program;
  ASSERT_TRUE(program.start(system, kPassword));
  AdminProcess& admin = *program.process;
  UTCController& utc = *program.utc;
  const int ifs = utc.command(0, "Interfaces");
  ASSERT_GT(ifs, 0) << admin.output();
  EXPECT_TRUE(utc.find(ifs, "Name", "eth0"));
  EXPECT_TRUE(utc.find(ifs, "Type", "Loop-back"));
  EXPECT_FALSE(utc.find(ifs, "Name", "eth9"));
  // The information of the row found opens in the frame.
  ASSERT_TRUE(utc.find(ifs, "Name", "eth0"));
  const int info = utc.command(ifs, "InterfaceInfo");
  ASSERT_GT(info, 0) << admin.output();
  EXPECT_EQ(utc.get(info, "State"), "Up");
  EXPECT_EQ(utc.get(info, "IPInfoListCount"), "1");
  EXPECT_EQ(utc.command(info, "ApplyClose"), 0);
  EXPECT_EQ(utc.command(ifs, "Close"), 0);

  const int routes = utc.command(0, "Routes");
  ASSERT_GT(routes, 0) << admin.output();
  EXPECT_TRUE(utc.find(routes, "Next Hop", "192.168.1.1"));
  EXPECT_EQ(utc.command(routes, "Close"), 0);

  // The VPN window: its sheets, an empty gateway table, closed unchanged.
  const int vpn = utc.command(0, "VPN");
  ASSERT_GT(vpn, 0) << admin.output();
  EXPECT_EQ(utc.command(vpn, "Tunnels"), 0);
  EXPECT_EQ(utc.command(vpn, "Gateways"), 0);
  EXPECT_FALSE(utc.find(vpn, "gGateways", "Gateway Name", "none"));
  EXPECT_EQ(utc.command(vpn, "Close"), 0);
  EXPECT_TRUE(program.exit());
}

}  // namespace
