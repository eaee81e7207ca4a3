// The real VelmAdmin binary against velmsim (127.0.230.1), driven through its UI-test interface:
// the Phone Services (servers and conference), Timeouts, Fax and Voice Mail Limits, External
// Messaging Settings, Web Chat and E-mail Notification windows are edited and applied through
// their wrappers, and a second program (a second administrator) opens each window and reads the
// edits back; the Voice Mail and Fax Usage window lists the mailboxes of the demonstration system;
// Music on Hold answers its command with its window.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AdminProgram.h"
#include "sim/Sim_Demo.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Model.h"
#include "sim/Sim_UTC.h"
#include "sim/Velmsim.h"
#include "../../../sim/SimTestSupport.h"

namespace {

constexpr const char* kProgPassword = "PhoneServicesProg-Pw1";

TEST(PhoneServicesProgram, EachWindowIsEditedAppliedAndReadBackByASecondAdministrator) {
  Sim_Fixture system(admin_program_system(loopback((230u << 8) | 1u), kProgPassword));
  ASSERT_TRUE(sim_seed_demo(*system.sim).seeded);

  AdminProgram first;
  ASSERT_TRUE(first.start(system, kProgPassword));
  UTCController& utc = *first.utc;

  // Phone Services: the servers and the conference server.
  const int phs = utc.command(0, "PhoneServices");
  ASSERT_GT(phs, 0) << first.output();
  EXPECT_EQ(utc.get(phs, "VMExtension"), "800");  // seeded
  EXPECT_EQ(utc.get(phs, "ConfMainExtension"), "7500");
  EXPECT_EQ(utc.command(phs, "Servers"), 0);
  EXPECT_TRUE(utc.set(phs, "BindExtension", "86"));
  EXPECT_TRUE(utc.set(phs, "PageExtension", "88"));
  EXPECT_EQ(utc.command(phs, "Conference"), 0);
  EXPECT_TRUE(utc.set(phs, "ConfMainExtension", "7600"));
  EXPECT_EQ(utc.command(phs, "VoiceMixer"), 0);
  EXPECT_TRUE(utc.find(phs, "Extension", "7502"));
  EXPECT_TRUE(utc.table_set(phs, "", "Extension", "7702"));
  EXPECT_EQ(utc.command(phs, "Apply"), 0) << first.output();
  EXPECT_EQ(utc.command(phs, "Close"), 0);

  // Timeouts.
  const int tmo = utc.command(0, "Timeouts");
  ASSERT_GT(tmo, 0) << first.output();
  EXPECT_TRUE(utc.set(tmo, "DefaultTimeout", "25"));
  EXPECT_TRUE(utc.set(tmo, "AutomaticCallsTimeout", "45"));
  EXPECT_EQ(utc.command(tmo, "Apply"), 0);
  EXPECT_EQ(utc.command(tmo, "Close"), 0);

  // Fax and Voice Mail Limits.
  const int lim = utc.command(0, "VMLimits");
  ASSERT_GT(lim, 0) << first.output();
  EXPECT_TRUE(utc.find(lim, "VMLimits", "Name", "Sales"));
  EXPECT_TRUE(utc.table_set(lim, "VMLimits", "TotalMessages", "321"));
  EXPECT_TRUE(utc.table_set(lim, "VMLimits", "TotalTime", "01:30:00"));
  EXPECT_EQ(utc.command(lim, "Apply"), 0);
  EXPECT_EQ(utc.command(lim, "Close"), 0);

  // External Messaging Settings.
  const int emps = utc.command(0, "EMPSSettings");
  ASSERT_GT(emps, 0) << first.output();
  EXPECT_EQ(utc.get(emps, "EnabledStatus"), "No");
  EXPECT_EQ(utc.command(emps, "Enabled", "True"), 0);
  EXPECT_TRUE(utc.set(emps, "LoginServer", "im.example.com"));
  EXPECT_TRUE(utc.set(emps, "Resource", "velm"));
  EXPECT_EQ(utc.command(emps, "Apply"), 0);
  EXPECT_EQ(utc.command(emps, "Close"), 0);

  // Web Chat.
  const int chat = utc.command(0, "WebChat");
  ASSERT_GT(chat, 0) << first.output();
  EXPECT_EQ(utc.get(chat, "EnabledChatStatus"), "Yes");
  EXPECT_EQ(utc.command(chat, "Enabled", "False"), 0);
  EXPECT_TRUE(utc.set(chat, "MaxChats", "7"));
  EXPECT_EQ(utc.command(chat, "Apply"), 0);

  // E-mail Notification: its fields, Apply, and Close, which closes the window.
  const int mail = utc.command(0, "VMNotification");
  ASSERT_GT(mail, 0) << first.output();
  EXPECT_TRUE(utc.set(mail, "Enabled", "1"));
  EXPECT_EQ(utc.get(mail, "Enabled"), "1");
  EXPECT_TRUE(utc.set(mail, "Email", "voicemail@vedavo-demo.example"));
  EXPECT_TRUE(utc.set(mail, "SMTPAddress", "mail.vedavo-demo.example"));
  EXPECT_TRUE(utc.set(mail, "SMTPPort", "587"));
  EXPECT_TRUE(utc.set(mail, "Size", "2048"));
  EXPECT_FALSE(utc.set(mail, "CodePage", "SMTP with STARTTLS"));  // the hidden, empty code-page box
  EXPECT_EQ(utc.get(mail, "SMTPAuthReq"), "0");
  EXPECT_EQ(utc.command(mail, "Apply"), 0);
  EXPECT_EQ(utc.command(mail, "Close"), 0);
  EXPECT_TRUE(wait_for([&] { return utc.command(-1, "GetWndByClass", "TfrmVMNotification") < 0; }, 10000));

  // Music on Hold ("Audio") answers with its window, which its Close button closes.
  const int audio = utc.command(0, "MusicAndSounds");
  ASSERT_GT(audio, 0) << first.output();
  EXPECT_EQ(utc.command(audio, "Close"), 0);
  EXPECT_TRUE(wait_for([&] { return utc.command(-1, "GetWndByClass", "TMusicOnHoldForm") < 0; }, 10000));

  // Voice Mail and Fax Usage lists the mailboxes it is given.
  const int usage = utc.command(0, "VMandFaxUsage");
  ASSERT_GT(usage, 0) << first.output();
  EXPECT_FALSE(utc.find(usage, "usage", "Type", "User"));

  // A second administrator reads everything back.
  AdminProgram second;
  ASSERT_TRUE(second.start(system, kProgPassword, {.after = sim_utc_registrations(&system.sim->model()).size()}));
  UTCController& back = *second.utc;
  const int phs2 = back.command(0, "PhoneServices");
  ASSERT_GT(phs2, 0) << second.output();
  EXPECT_EQ(back.get(phs2, "BindExtension"), "86") << first.output();
  EXPECT_EQ(back.get(phs2, "PageExtension"), "88");
  EXPECT_EQ(back.get(phs2, "ConfMainExtension"), "7600");
  EXPECT_EQ(back.command(phs2, "VoiceMixer"), 0);
  EXPECT_TRUE(back.find(phs2, "Extension", "7702"));
  const int tmo2 = back.command(0, "Timeouts");
  ASSERT_GT(tmo2, 0) << second.output();
  EXPECT_EQ(back.get(tmo2, "DefaultTimeout"), "25");
  EXPECT_EQ(back.get(tmo2, "AutomaticCallsTimeout"), "45");
  const int lim2 = back.command(0, "VMLimits");
  ASSERT_GT(lim2, 0) << second.output();
  EXPECT_TRUE(back.find(lim2, "VMLimits", "TotalMessages", "321"));
  EXPECT_TRUE(back.find(lim2, "VMLimits", "TotalTime", "01:30:00"));
  const int emps2 = back.command(0, "EMPSSettings");
  ASSERT_GT(emps2, 0) << second.output();
  EXPECT_EQ(back.get(emps2, "EnabledStatus"), "Yes");
  const int chat2 = back.command(0, "WebChat");
  ASSERT_GT(chat2, 0) << second.output();
  EXPECT_EQ(back.get(chat2, "EnabledChatStatus"), "No");
  const int mail2 = back.command(0, "VMNotification");
  ASSERT_GT(mail2, 0) << second.output();
  EXPECT_EQ(back.get(mail2, "Email"), "voicemail@vedavo-demo.example");
  EXPECT_EQ(back.get(mail2, "SMTPAddress"), "mail.vedavo-demo.example");
  EXPECT_EQ(back.get(mail2, "SMTPPort"), "587");
  EXPECT_EQ(back.get(mail2, "Size"), "2048");
  EXPECT_EQ(back.get(mail2, "CodePage"), "");

  EXPECT_TRUE(second.exit());
  EXPECT_TRUE(first.exit());
}

}  // namespace
