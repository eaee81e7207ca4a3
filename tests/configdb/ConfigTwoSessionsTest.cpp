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
  EXPECT_EQ(Two_Hosts::received(h.b, 29), "1: 1");
  EXPECT_EQ(Two_Hosts::received(h.a, 29), "0:");
  EXPECT_EQ(Two_Hosts::received(h.a, 24), "1: 0");
  EXPECT_EQ(h.b.count_with("SipProfiles_Listener, RunUpdate arrived..."), 1u);
  EXPECT_EQ(h.b.count_with("Creating SipProfiles_Listener server..."), 1u);
  EXPECT_EQ(h.a.count_with("SipProfiles_Listener"), 0u);
  EXPECT_EQ(h.b.count_with("Acd_Listener"), 0u);
  EXPECT_EQ(h.a.finish(), 0);
  EXPECT_EQ(h.b.finish(), 0);
}
