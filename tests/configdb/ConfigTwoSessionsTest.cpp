// Two library host processes logged in to one velmsim: a configuration update sent by one reaches
// the other's change listener once, with its module and table; the sender gets nothing back.
#include <gtest/gtest.h>

#include "ConfigTwoHosts.h"

TEST(ConfigTwoSessions, UpdateReachesTheOtherListenerOnce) {
  Two_Hosts h(loopback((15u << 8) | 6));
  ASSERT_TRUE(h.logged_in());

  // SipProfiles (module 29), table 1; then Acd (24), table 0, from the other side.
  Two_Hosts::update(h.a, h.b, "SipProfiles", 1);
  Two_Hosts::update(h.b, h.a, "Acd", 0);

  // Nothing more arrives: each listener got exactly one notice, the senders none of their own.
  h.settle();
  // The system sent each list once, to the one other program, naming the table changed.
  EXPECT_EQ(notices_sent(h.sim), (std::vector<std::string>{"29 1 -> 1", "24 0 -> 1"}));
  EXPECT_EQ(h.a.count_with("Acd_Listener, RunUpdate arrived..."), 1u);
  EXPECT_EQ(h.b.count_with("SipProfiles_Listener, RunUpdate arrived..."), 1u);
  EXPECT_EQ(h.b.count_with("Creating SipProfiles_Listener server..."), 1u);
  EXPECT_EQ(h.a.count_with("SipProfiles_Listener"), 0u);
  EXPECT_EQ(h.b.count_with("Acd_Listener"), 0u);
  EXPECT_EQ(h.a.finish(), 0);
  EXPECT_EQ(h.b.finish(), 0);
}

// Call routing reaches the other program's listener; campaigns (no listener is served) reach
// nobody's; an update inside a transaction reaches the other program only once it is committed.
TEST(ConfigTwoSessions, RoutingCampaignsAndACommittedTransaction) {
  Temp_Dir dir;
  Velmsim_Options o;
  o.address = loopback((115u << 8) | 40);  // the transaction tests hold 127.0.115.1-8
  o.state_file = dir.path + "/state.sqlite";
  o.admin_password = "first-Admin-pw";
  Velmsim sim(o);
  ASSERT_TRUE(sim.login().add_admin("operator", "second-Admin-pw"));
  sim.start();

  Host_Process a(CONFIGDB_HOST, sim.address_text(), "admin", "first-Admin-pw", true);
  Host_Process b(CONFIGDB_HOST, sim.address_text(), "operator", "second-Admin-pw", true);
  ASSERT_TRUE(a.wait_line("logged-in", 1, 120000)) << (a.lines.empty() ? "" : a.lines.back());
  ASSERT_TRUE(b.wait_line("logged-in", 1, 120000)) << (b.lines.empty() ? "" : b.lines.back());

  // CallRouting (module 21), table 5 (locations).
  ASSERT_TRUE(a.send("update CallRouting 5"));
  ASSERT_TRUE(a.wait_line("updated", 1));
  EXPECT_EQ(a.last("updated"), "updated 0");
  ASSERT_TRUE(b.wait_with("CallRouting_Listener, RunUpdate arrived...", 1));

  // Occ (module 68), table 2: stored, but no program listens to it.
  ASSERT_TRUE(a.send("update Occ 2"));
  ASSERT_TRUE(a.wait_line("updated", 2));
  EXPECT_EQ(a.last("updated"), "updated 0");

  // Dial plan (table 3) in a transaction: nothing reaches b before the commit.
  ASSERT_TRUE(a.send("begin"));
  ASSERT_TRUE(a.wait_line("begun", 1));
  EXPECT_EQ(a.last("begun"), "begun 1");
  ASSERT_TRUE(a.send("update CallRouting 3"));
  ASSERT_TRUE(a.wait_line("updated", 3));
  EXPECT_EQ(a.last("updated"), "updated 0");
  b.pump(500);
  EXPECT_EQ(b.count_with("CallRouting_Listener, RunUpdate arrived..."), 1u);
  ASSERT_TRUE(a.send("commit"));
  ASSERT_TRUE(a.wait_line("committed", 1));
  EXPECT_EQ(a.last("committed"), "committed 0");
  ASSERT_TRUE(b.wait_with("CallRouting_Listener, RunUpdate arrived...", 2));

  b.pump(300);
  a.pump(300);
  // What the system sent, each to the other program only: locations, the campaigns (which that
  // program does not listen to), then the committed dial plan.
  EXPECT_EQ(notices_sent(sim), (std::vector<std::string>{"21 5 -> 1", "68 2 -> 1", "21 3 -> 1"}));
  EXPECT_EQ(b.count_with("CallRouting_Listener, RunUpdate arrived..."), 2u);
  EXPECT_EQ(b.count_with("Occ_Listener"), 0u);
  EXPECT_EQ(a.count_with("CallRouting_Listener"), 0u);
  EXPECT_EQ(a.count("report"), 0u);
  EXPECT_EQ(b.count("report"), 0u);
  EXPECT_EQ(a.finish(), 0);
  EXPECT_EQ(b.finish(), 0);
}
