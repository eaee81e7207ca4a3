// The real VelmAdmin binary against a velmsim system, driven through its UI-test interface: the
// interfaces and routes actions open the area's windows, whose wrappers find the system's rows,
// and an interface's information opens from its row.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AdminProgram.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Swr.h"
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
  // The window's grids, found and read by their table and column names.
  EXPECT_TRUE(utc.find(info, "ParamGrid", "Parameter", " Max Packet Size"));
  EXPECT_EQ(utc.table_get(info, "ParamGrid", "Value"), "1500");
  EXPECT_TRUE(utc.find(info, "IPInfoGrid", "IP", "192.168.1.10"));
  EXPECT_EQ(utc.table_get(info, "IPInfoGrid", "Subnet Mask"), "255.255.255.0");
  EXPECT_EQ(utc.table_get(info, "IPInfoGrid", ""), "Primary");
  EXPECT_TRUE(utc.find(info, "CountersGrid", "Counter", " Carrier losses"));
  EXPECT_EQ(utc.table_get(info, "CountersGrid", "Receive"), "  ");
  EXPECT_FALSE(utc.find(info, "CountersGrid", "Counter", " Nothing"));
  EXPECT_FALSE(utc.table_set(info, "ParamGrid", "Value", "x"));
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

  // A gateway proposal made through its dialog is stored; read back by a new window, it is edited
  // and applied again under its unchanged name.
  const int made = utc.command(0, "VPN");
  ASSERT_GT(made, 0) << admin.output();
  EXPECT_EQ(utc.command(made, "GateProposals"), 0);
  const int add = utc.command(made, "Add");
  ASSERT_GT(add, 0) << admin.output();
  for (const auto& [field, value] : {std::pair{"Name", "ike-prog"}, {"Authentication", "Preshared key"},
                                     {"DHGroup", "Group 2"}, {"Encription", "3DES"}, {"HashAlgorithm", "SHA1"},
                                     {"Lifetime", "480"}})
    EXPECT_EQ(utc.set(add, field, value), 1) << field;
  EXPECT_EQ(utc.command(add, "OK"), 0);
  EXPECT_TRUE(wait_for([&] { return utc.find(made, "gGateProposals", "Name", "ike-prog"); }, 10000));
  EXPECT_EQ(utc.command(made, "Apply"), 0) << admin.output();
  EXPECT_EQ(utc.command(made, "Close"), 0);

  const int again = utc.command(0, "VPN");
  ASSERT_GT(again, 0) << admin.output();
  EXPECT_EQ(utc.command(again, "GateProposals"), 0);
  ASSERT_TRUE(utc.find(again, "gGateProposals", "Name", "ike-prog"));
  EXPECT_TRUE(utc.find(again, "gGateProposals", "Lifetime (minutes)", "480"));
  ASSERT_TRUE(utc.find(again, "gGateProposals", "Name", "ike-prog"));
  const int edit = utc.command(again, "Edit");
  ASSERT_GT(edit, 0) << admin.output();
  EXPECT_EQ(utc.set(edit, "Lifetime", "240"), 1);
  EXPECT_EQ(utc.command(edit, "OK"), 0);
  EXPECT_TRUE(wait_for([&] { return utc.find(again, "gGateProposals", "Lifetime (minutes)", "240"); }, 10000));
  EXPECT_EQ(utc.command(again, "Apply"), 0) << admin.output();
  EXPECT_EQ(utc.command(again, "Close"), 0);
  EXPECT_NE(system.sim->swr().vpn_log().find("phase 1 proposal ike-prog updated"), std::string::npos)
      << system.sim->swr().vpn_log();

  const int third = utc.command(0, "VPN");
  ASSERT_GT(third, 0) << admin.output();
  EXPECT_EQ(utc.command(third, "GateProposals"), 0);
  EXPECT_TRUE(utc.find(third, "gGateProposals", "Lifetime (minutes)", "240"));
  EXPECT_EQ(utc.command(third, "Close"), 0);
  EXPECT_TRUE(program.exit());
}

// An interface's addresses changed as a user would: "Configure", the address dialog opened from
// the address grid's actions, the grid's row found by its address, Apply; a new reading shows
// what the system keeps.
TEST(NetworkProgram, InterfaceAddressesAddedEditedAndDeletedThroughTheirDialog) {
  Sim_Fixture system(admin_program_system(loopback(226u), kPassword));

  AdminProgram program;
  ASSERT_TRUE(program.start(system, kPassword));
  AdminProcess& admin = *program.process;
  UTCController& utc = *program.utc;
  const int ifs = utc.command(0, "Interfaces");
  ASSERT_GT(ifs, 0) << admin.output();
  ASSERT_TRUE(utc.find(ifs, "Name", "eth0"));
  const int info = utc.command(ifs, "InterfaceInfo");
  ASSERT_GT(info, 0) << admin.output();
  ASSERT_EQ(utc.get(info, "IPInfoListCount"), "1");
  EXPECT_EQ(utc.command(info, "Configure"), 0);
  EXPECT_EQ(utc.command(info, "IPInformation"), 0);
  const int add = utc.command(info, "Add");
  ASSERT_GT(add, 0) << admin.output();
  EXPECT_EQ(utc.set(add, "IPAddress", "192.168.1.30"), 1);
  EXPECT_EQ(utc.set(add, "NetMask", "255.255.255.0"), 1);
  EXPECT_EQ(utc.command(add, "OK"), 0);
  ASSERT_TRUE(wait_for([&] { return utc.get(info, "IPInfoListCount") == "2"; }, 10000)) << admin.output();
  EXPECT_EQ(utc.table_get(info, "IPInfoGrid", ""), "Secondary");
  // The row found by its address is the one the dialog edits.
  ASSERT_TRUE(utc.find(info, "IPInfoGrid", "IP", "192.168.1.30"));
  const int edit = utc.command(info, "Edit");
  ASSERT_GT(edit, 0) << admin.output();
  EXPECT_EQ(utc.set(edit, "IPAddress", "192.168.1.31"), 1);
  EXPECT_EQ(utc.set(edit, "NetMask", "255.255.0.0"), 1);
  EXPECT_EQ(utc.command(edit, "OK"), 0);
  EXPECT_TRUE(wait_for([&] { return utc.find(info, "IPInfoGrid", "IP", "192.168.1.31"); }, 10000));
  EXPECT_EQ(utc.table_get(info, "IPInfoGrid", "Subnet Mask"), "255.255.0.0");
  EXPECT_EQ(utc.command(info, "ApplyClose"), 0);  // "Apply" in edit mode
  // Read back from the system.
  EXPECT_TRUE(wait_for([&] { return utc.find(info, "IPInfoGrid", "IP", "192.168.1.31"); }, 10000)) << admin.output();
  EXPECT_EQ(utc.get(info, "IPInfoListCount"), "2");
  EXPECT_FALSE(utc.find(info, "IPInfoGrid", "IP", "192.168.1.30"));
  // Deleted again: the row found, "Delete", Apply.
  EXPECT_EQ(utc.command(info, "Configure"), 0);
  ASSERT_TRUE(utc.find(info, "IPInfoGrid", "IP", "192.168.1.31"));
  EXPECT_EQ(utc.command(info, "Delete"), 0);
  EXPECT_EQ(utc.get(info, "IPInfoListCount"), "1");
  EXPECT_EQ(utc.command(info, "ApplyClose"), 0);
  EXPECT_TRUE(wait_for([&] { return !utc.find(info, "IPInfoGrid", "IP", "192.168.1.31"); }, 10000));
  EXPECT_TRUE(utc.find(info, "IPInfoGrid", "IP", "192.168.1.10"));
  EXPECT_EQ(utc.get(info, "IPInfoListCount"), "1");
  EXPECT_EQ(utc.command(info, "ApplyClose"), 0);  // "Close" in view mode
  EXPECT_EQ(utc.command(ifs, "Close"), 0);
  EXPECT_TRUE(program.exit());
}

// A VPN dialog's combo answers whether it took the text: an item in another case is selected
// under the item's own text and answers false, a text that is no item changes nothing and
// answers false. "Cancel" has no action: the dialog stays open and takes the next requests.
TEST(NetworkProgram, AVPNDialogsComboAnswersWhetherItTookTheText) {
  Sim_Fixture system(admin_program_system(loopback(229u), kPassword));

  AdminProgram program;
  ASSERT_TRUE(program.start(system, kPassword));
  AdminProcess& admin = *program.process;
  UTCController& utc = *program.utc;
  const int vpn = utc.command(0, "VPN");
  ASSERT_GT(vpn, 0) << admin.output();
  EXPECT_EQ(utc.command(vpn, "GateProposals"), 0);
  const int add = utc.command(vpn, "Add");
  ASSERT_GT(add, 0) << admin.output();
  EXPECT_EQ(utc.command(add, "Cancel"), -1);
  const struct {
    const char* field;
    const char* text;
    int answer;
  } sets[] = {
      {"DHGroup", "Group 2", 1},
      {"DHGroup", "Group 99", 0},          // no such item: the combo keeps "Group 2"
      {"Encription", "3des", 0},           // the item "3DES" is selected, its text differs
      {"HashAlgorithm", "SHA1", 1},
      {"HashAlgorithm", "No hash at all", 0},
      {"Authentication", "Preshared key", 1},
      {"Encription", "3DES", 1},
      {"Name", "ike-combo", 1},
      {"Lifetime", "480", 1},
  };
  for (const auto& c : sets) EXPECT_EQ(utc.set(add, c.field, c.text), c.answer) << c.field << " " << c.text;
  EXPECT_EQ(utc.command(add, "OK"), 0) << admin.output();
  ASSERT_TRUE(wait_for([&] { return utc.find(vpn, "gGateProposals", "Name", "ike-combo"); }, 10000));
  EXPECT_TRUE(utc.find(vpn, "gGateProposals", "DH Group", "Group 2")) << "the refused text left the item";
  EXPECT_TRUE(utc.find(vpn, "gGateProposals", "Hash Algorithm", "SHA1"));
  EXPECT_EQ(utc.command(vpn, "Close"), -1);  // unsaved
  EXPECT_EQ(utc.command(vpn, "Apply"), 0) << admin.output();
  EXPECT_EQ(utc.command(vpn, "Close"), 0);
  EXPECT_TRUE(program.exit());
}

// The mask fields of the address and route dialogs take a mask the editor can show and refuse,
// changing nothing, any other text: what is stored is the last mask taken.
TEST(NetworkProgram, MaskFieldsRefuseATextTheEditorCannotHold) {
  Sim_Fixture system(admin_program_system(loopback(228u), kPassword));

  AdminProgram program;
  ASSERT_TRUE(program.start(system, kPassword));
  AdminProcess& admin = *program.process;
  UTCController& utc = *program.utc;
  const char* refused[] = {"255.0.255.0", "255.255.255.1", "not a mask", "255.255.256.0", ""};

  const int ifs = utc.command(0, "Interfaces");
  ASSERT_GT(ifs, 0) << admin.output();
  ASSERT_TRUE(utc.find(ifs, "Name", "eth0"));
  const int info = utc.command(ifs, "InterfaceInfo");
  ASSERT_GT(info, 0) << admin.output();
  EXPECT_EQ(utc.command(info, "Configure"), 0);
  EXPECT_EQ(utc.command(info, "IPInformation"), 0);
  const int add = utc.command(info, "Add");
  ASSERT_GT(add, 0) << admin.output();
  EXPECT_EQ(utc.set(add, "IPAddress", "192.168.1.40"), 1);
  EXPECT_EQ(utc.set(add, "NetMask", "255.255.0.0"), 1);
  for (const char* text : refused) EXPECT_EQ(utc.set(add, "NetMask", text), 0) << text;
  EXPECT_EQ(utc.command(add, "OK"), 0);
  ASSERT_TRUE(wait_for([&] { return utc.find(info, "IPInfoGrid", "IP", "192.168.1.40"); }, 10000)) << admin.output();
  EXPECT_EQ(utc.table_get(info, "IPInfoGrid", "Subnet Mask"), "255.255.0.0");
  EXPECT_EQ(utc.command(info, "ApplyClose"), 0);
  EXPECT_EQ(utc.command(ifs, "Close"), 0);

  const int routes = utc.command(0, "Routes");
  ASSERT_GT(routes, 0) << admin.output();
  const int route = utc.command(routes, "Add");
  ASSERT_GT(route, 0) << admin.output();
  EXPECT_EQ(utc.set(route, "IPNetworkPrefix", "10.20.0.0"), 1);
  EXPECT_EQ(utc.set(route, "IPNetworkMax", "255.255.0.0"), 1);
  for (const char* text : refused) EXPECT_EQ(utc.set(route, "IPNetworkMax", text), 0) << text;
  EXPECT_EQ(utc.set(route, "RouteMetric", "7"), 1);
  EXPECT_EQ(utc.set(route, "NextHopIP", "192.168.1.254"), 1);
  EXPECT_EQ(utc.command(route, "OK"), 0);
  EXPECT_TRUE(wait_for([&] { return utc.find(routes, "IP Network Prefix", "10.20.0.0"); }, 10000)) << admin.output();
  EXPECT_TRUE(utc.find(routes, "Network Mask", "255.255.0.0"));
  EXPECT_EQ(utc.command(routes, "Close"), 0);
  EXPECT_TRUE(program.exit());
}

}  // namespace
