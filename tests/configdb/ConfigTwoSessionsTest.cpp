// Two library host processes logged in to one velmsim: a configuration update sent by one reaches
// the other's change listener once, with its module and table; the sender gets nothing back.
#include <gtest/gtest.h>

#include <string>

#include "HostProcess.h"
#include "SimTestSupport.h"
#include "sim/Sim_Login.h"
#include "sim/Velmsim.h"

TEST(ConfigTwoSessions, UpdateReachesTheOtherListenerOnce) {
  Temp_Dir dir;
  {
    Velmsim_Options o;
    o.address = loopback((15u << 8) | 6);
    o.state_file = dir.path + "/state.sqlite";
    o.admin_password = "first-Admin-pw";
    Velmsim sim(o);
    ASSERT_TRUE(sim.login().add_admin("operator", "second-Admin-pw"));
    sim.start();

    Host_Process a(CONFIGDB_HOST, sim.address_text(), "admin", "first-Admin-pw", true);
    Host_Process b(CONFIGDB_HOST, sim.address_text(), "operator", "second-Admin-pw", true);
    ASSERT_TRUE(a.wait_line("logged-in", 1)) << (a.lines.empty() ? "" : a.lines.back());
    ASSERT_TRUE(b.wait_line("logged-in", 1)) << (b.lines.empty() ? "" : b.lines.back());

    // SipProfiles (module 29), table 1; then Acd (24), table 0, from the other side.
    ASSERT_TRUE(a.send("update SipProfiles 1"));
    ASSERT_TRUE(a.wait_line("updated", 1));
    EXPECT_EQ(a.last("updated"), "updated 0");
    ASSERT_TRUE(b.wait_with("SipProfiles_Listener, RunUpdate arrived...", 1));
    ASSERT_TRUE(b.send("update Acd 0"));
    ASSERT_TRUE(b.wait_line("updated", 1));
    EXPECT_EQ(b.last("updated"), "updated 0");
    ASSERT_TRUE(a.wait_with("Acd_Listener, RunUpdate arrived...", 1));

    // Nothing more arrives: each listener got exactly one notice, the senders none of their own.
    b.pump(300);
    a.pump(300);
    ASSERT_TRUE(b.send("tables 29"));
    ASSERT_TRUE(b.wait_line("tables 29", 1));
    EXPECT_EQ(b.last("tables 29"), "tables 29 1: 1");
    ASSERT_TRUE(a.send("tables 29"));
    ASSERT_TRUE(a.wait_line("tables 29", 1));
    EXPECT_EQ(a.last("tables 29"), "tables 29 0:");
    ASSERT_TRUE(a.send("tables 24"));
    ASSERT_TRUE(a.wait_line("tables 24", 1));
    EXPECT_EQ(a.last("tables 24"), "tables 24 1: 0");
    EXPECT_EQ(b.count_with("SipProfiles_Listener, RunUpdate arrived..."), 1u);
    EXPECT_EQ(b.count_with("Creating SipProfiles_Listener server..."), 1u);
    EXPECT_EQ(a.count_with("SipProfiles_Listener"), 0u);
    EXPECT_EQ(b.count_with("Acd_Listener"), 0u);
    EXPECT_EQ(a.count("report"), 0u);
    EXPECT_EQ(b.count("report"), 0u);
    EXPECT_EQ(a.finish(), 0);
    EXPECT_EQ(b.finish(), 0);
  }
}
