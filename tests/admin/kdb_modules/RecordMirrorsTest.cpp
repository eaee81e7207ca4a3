// Records of the Settings, SIP-profile, Network, conference-server, ACD and outbound-dialer
// mirrors on their own: web servers and cluster white list, CSTA accounts, SIP profiles, the
// border controller's networks, conference servers, chat auto-replies and script templates,
// campaigns, their import and export schemas, call lists and call results, CDR output, fax
// cover, group pickup, ACD groups, SIP and syslog settings, company address, file server
// account, timeouts, archive, e-mail and fax, music on hold, text-to-speech and proxies: what new
// objects hold and write, what a read takes, where texts are cut, the list maxima, and when two
// objects are equal.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

// A conference server's `slots` is a field here, not the Qt keyword.
#undef slots
#include "KDBMirror_ConfServerSettings.h"
#include "KDBMirror_Acd.h"
#include "KDBMirror_Network.h"
#include "KDBMirror_Occ.h"
#include "KDBMirror_Settings.h"
#include "KDBMirror_SipProfiles.h"

namespace {

// Wraps a literal as a flagged wire text. The field wants a plain char*, hence the const_cast, and
// the pointer is stored as it is, not copied. Records filled this way are therefore only read with
// CopyFromX in these tests; none of them is passed to FreeToXMem.
XStringUnion text(const char* s) { return {sau_Changed, {const_cast<char*>(s)}}; }

// ---- web servers and cluster white list ----

TEST(WebSettingsMirror, ANewObjectHasThreeDisabledServersAndIsWrittenWithEveryFlagSet) {
  KDB_Settings::TWebSettings s(nullptr);
  Settings_TWebSettings w;
  // The wire record starts as all zeros, which reads as "nothing flagged", so each sau_Changed
  // found after CopyToX was put there by that call. The cast to void* marks the raw fill as
  // intended, so GCC's class-memaccess warning stays quiet.
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  s.CopyToX(w);
  // Both arrays list the servers in the same order, so index i pairs an object with its wire
  // record: trace 0 is api, 1 is admin and 2 is phone.
  const KDB_Settings::TWebServerConfig* servers[] = {s.api, s.admin, s.phone};
  const X_Settings_TWebServerConfig* written[] = {&w.api, &w.admin, &w.phone};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(servers[i], nullptr);
    EXPECT_FALSE(servers[i]->enabled);
    EXPECT_EQ(servers[i]->port, 0);
    EXPECT_FALSE(servers[i]->ssl);
    EXPECT_FALSE(servers[i]->default_crt);
    EXPECT_FALSE(servers[i]->verify_client);
    // The server record has a flag of its own besides those of its five fields. ASSERT leaves the
    // test here if it is missing, before the fields under val_ are looked at.
    ASSERT_EQ(written[i]->NewState, sau_Changed);
    const Settings_TWebServerConfig& c = written[i]->val_;
    for (StateAfterUpdate f : {c.enabled.NewState, c.port.NewState, c.ssl.NewState, c.default_crt.NewState,
                               c.verify_client.NewState})
      EXPECT_EQ(f, sau_Changed);
    EXPECT_EQ(c.port.val_, 0);
  }
}

TEST(WebSettingsMirror, TheAdministrationPortAloneMakesTwoObjectsDiffer) {
  KDB_Settings::TWebSettings a(nullptr), b(nullptr);
  EXPECT_TRUE(a.Equals(b));
  // One field of one nested server goes from 0 to 8443 while everything else stays at its default.
  // Equals has to descend into the children to see it, and it is asked from both sides because it
  // is a member function that could treat the two objects differently.
  b.admin->port = 8443;
  EXPECT_FALSE(a.Equals(b));
  EXPECT_FALSE(b.Equals(a));
}

TEST(ClusterWhiteListMirror, ANewListHoldsFiveZerosWrittenEachFlagged) {
  KDB_Settings::TClusterWhiteList l(nullptr);
  // The count is asserted, not just expected, because the loops that follow index 0 to 4 without
  // any further check.
  ASSERT_EQ(l.members->Count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(l.members->GetItem(i), 0u);
  Settings_TClusterWhiteList w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  l.CopyToX(w);
  ASSERT_EQ(w.members.NewState, sau_Changed);
  // The members travel as a fixed array with a flag on each element, so an unused place is sent as
  // a flagged zero instead of being left out.
  for (const X_ulongUnion& m : w.members.static_array_wrapper.static_array) {
    EXPECT_EQ(m.NewState, sau_Changed);
    EXPECT_EQ(m.val_, 0u);
  }
}

TEST(ClusterWhiteListMirror, AReadFlaggingTheThirdMemberChangesItAlone) {
  KDB_Settings::TClusterWhiteList l(nullptr);
  const std::uint32_t before[] = {0x0A000001u, 0x0A000002u, 0x0A000003u, 0x0A000004u, 0x0A000005u};
  for (int i = 0; i < 5; ++i) l.members->SetItem(i, before[i]);
  Settings_TClusterWhiteList w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  w.members.NewState = sau_Changed;
  // The four elements that must be ignored carry 0xFFFFFFFF, not zero. A read that took values
  // without looking at the element flag would put that number into the list and show up at once.
  for (auto& m : w.members.static_array_wrapper.static_array) m = {sau_Same, {0xFFFFFFFFu}};
  w.members.static_array_wrapper.static_array[2] = {sau_Changed, {0xC0A80001u}};
  l.CopyFromX(w);
  // Index 2 goes from 0x0A000003 to 0xC0A80001 and the other four keep their values. In a fixed
  // array an unflagged element keeps its place and its old value; in a counted list, such as the
  // CSTA accounts below, it is dropped.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(l.members->GetItem(i), i == 2 ? 0xC0A80001u : before[i]) << i;
}

TEST(ClusterWhiteListMirror, TheSameMembersInAnotherOrderAreNotEqual) {
  KDB_Settings::TClusterWhiteList a(nullptr), b(nullptr);
  for (int i = 0; i < 5; ++i) {
    a.members->SetItem(i, std::uint32_t(i + 1));
    // b gets 5, 4, 3, 2, 1 against 1, 2, 3, 4, 5 in a. The two hold the same set and even agree at
    // index 2, so only a comparison by position tells them apart.
    b.members->SetItem(i, std::uint32_t(5 - i));
  }
  EXPECT_FALSE(a.Equals(b));
  // Rewriting b in a's order makes the two equal, which shows that the order was their only
  // difference.
  for (int i = 0; i < 5; ++i) b.members->SetItem(i, std::uint32_t(i + 1));
  EXPECT_TRUE(a.Equals(b));
}

// ---- CSTA accounts ----

KDB_Settings::TCSTAAccount* account(KDB_Settings::TCSTServerAccounts& owner, const QString& name) {
  // The account is created with the owner as its parent, and every caller then adds it to the
  // account list of that same owner. No test deletes it itself.
  auto* a = new KDB_Settings::TCSTAAccount(&owner);
  a->name = name;
  return a;
}

TEST(CstaAccountsMirror, ANewListIsEmptyAndWrittenFlaggedWithNoAccount) {
  KDB_Settings::TCSTServerAccounts s(nullptr);
  EXPECT_EQ(s.account->Count(), 0);
  Settings_TCSTServerAccounts w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  s.CopyToX(w);
  // A flagged list of length 0 says that the list is empty. An unflagged one says nothing, and a
  // reader keeps what it has, as the last-results test further down shows.
  EXPECT_EQ(w.account.NewState, sau_Changed);
  EXPECT_EQ(w.account.dynamic_array.len, 0u);
  // FreeToXMem follows each CopyToX into a record that has texts or a counted list. It must come
  // after the last look at the record, since the val_ pointers checked before it belong to that
  // record.
  KDB_Settings::TCSTServerAccounts::FreeToXMem(w);
}

// 32 accounts are read whole; a 33rd is the overflow with maximum 32 after the first 32.
TEST(CstaAccountsMirror, ThirtyTwoAccountsAreReadAndAThirtyThirdOverflows) {
  // One row more than the maximum is prepared once, and both reads use the same rows with a
  // different length. All rows carry the same name, so the read also shows that duplicate names
  // are accepted and counted separately.
  std::vector<X_Settings_TCSTAAccount> rows(33);
  std::memset(static_cast<void*>(rows.data()), 0, sizeof(X_Settings_TCSTAAccount) * rows.size());
  for (auto& r : rows) {
    r.NewState = sau_Changed;
    r.val_.name = text("crm");
  }
  Settings_TCSTServerAccounts w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  w.account.NewState = sau_Changed;
  // The pair is the length and then the pointer to the rows. The wire record only points into the
  // vector, which therefore has to outlive both CopyFromX calls.
  w.account.dynamic_array = {32, rows.data()};
  KDB_Settings::TCSTServerAccounts s(nullptr);
  s.CopyFromX(w);
  EXPECT_EQ(s.account->Count(), 32);
  w.account.dynamic_array = {33, rows.data()};
  // A second, empty object takes the oversized reply, so the 32 accounts from the first read can't
  // affect the result.
  KDB_Settings::TCSTServerAccounts t(nullptr);
  try {
    t.CopyFromX(w);
    // Reached only if the read of 33 rows returns normally. Without this line a missing exception
    // would let the test pass the try block unnoticed.
    ADD_FAILURE() << "33 accounts read";
  } catch (const EKDBArrayOverflow& e) {
    // ListLimit holds the maximum of the list, 32, not the number of rows that were offered, 33.
    EXPECT_EQ(e.ListLimit, 32);
  }
  // The overflow does not roll the read back. The rows taken before the exception stay in the
  // object, so code that catches it is left with a list filled to its maximum.
  EXPECT_EQ(t.account->Count(), 32);
}

// A password is cut to 256 bytes, a name to 64 bytes: 40 two-byte characters go as the first 32.
TEST(CstaAccountsMirror, PasswordAndNameAreCutToTheirOwnMaxima) {
  KDB_Settings::TCSTServerAccounts s(nullptr);
  // The letter takes two bytes in UTF-8, so the name is 80 bytes long. A limit counted in
  // characters would let all 40 through, since 40 is below 64; 32 characters remain only if bytes
  // are counted.
  auto* a = account(s, QString(40, QChar(0x00E9)));
  a->password = QString(300, QLatin1Char('p'));
  s.account->Add(a);
  Settings_TCSTServerAccounts w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  s.CopyToX(w);
  // The next line takes element 0 of the written array, so a wrong length has to end the test
  // here.
  ASSERT_EQ(w.account.dynamic_array.len, 1u);
  const Settings_TCSTAAccount& r = w.account.dynamic_array.val[0].val_;
  EXPECT_EQ(std::strlen(r.password.val_), 256u);
  EXPECT_EQ(std::string(r.name.val_), QString(32, QChar(0x00E9)).toStdString());
  KDB_Settings::TCSTServerAccounts::FreeToXMem(w);
}

TEST(CstaAccountsMirror, TheSameAccountsInAnotherOrderAreNotEqual) {
  KDB_Settings::TCSTServerAccounts a(nullptr), b(nullptr);
  a.account->Add(account(a, QStringLiteral("crm")));
  a.account->Add(account(a, QStringLiteral("wallboard")));
  b.account->Add(account(b, QStringLiteral("wallboard")));
  b.account->Add(account(b, QStringLiteral("crm")));
  EXPECT_FALSE(a.Equals(b));
}

TEST(CstaAccountsMirror, AnAccountArrivingUnflaggedIsLeftOut) {
  X_Settings_TCSTAAccount rows[3];
  std::memset(static_cast<void*>(rows), 0, sizeof rows);
  const char* names[] = {"crm", "wallboard", "recorder"};
  for (int i = 0; i < 3; ++i) {
    // Only the middle row is unflagged, though it carries a complete name. If the flag were
    // ignored, "wallboard" would appear in the list.
    rows[i].NewState = i == 1 ? sau_Same : sau_Changed;
    rows[i].val_.name = text(names[i]);
  }
  Settings_TCSTServerAccounts w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  w.account.NewState = sau_Changed;
  w.account.dynamic_array = {3, rows};
  KDB_Settings::TCSTServerAccounts s(nullptr);
  s.CopyFromX(w);
  ASSERT_EQ(s.account->Count(), 2);
  EXPECT_EQ(s.account->GetItem(0)->name, QStringLiteral("crm"));
  // The list closes up over the row that was left out: "recorder" was row 2 in the reply and is
  // now item 1. Positions in a counted list are therefore not the positions of the reply when some
  // rows are unflagged.
  EXPECT_EQ(s.account->GetItem(1)->name, QStringLiteral("recorder"));
}

// ---- SIP profiles ----

TEST(SipProfilesMirror, ThirtyThreeProfilesReadOverflowAtThirtyTwo) {
  // The same check as for the accounts, on the list of profiles: 33 flagged rows, an exception
  // naming 32, and 32 profiles left in the object.
  std::vector<X_SipProfiles_TSIPProfile> rows(33);
  std::memset(static_cast<void*>(rows.data()), 0, sizeof(X_SipProfiles_TSIPProfile) * rows.size());
  for (auto& r : rows) {
    r.NewState = sau_Changed;
    r.val_.Name = text("p");
  }
  SipProfiles_TUserSIPProfiles w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  w.list.NewState = sau_Changed;
  w.list.dynamic_array = {33, rows.data()};
  KDB_SipProfiles::TUserSIPProfiles s(nullptr);
  try {
    s.CopyFromX(w);
    ADD_FAILURE() << "33 profiles read";
  } catch (const EKDBArrayOverflow& e) {
    EXPECT_EQ(e.ListLimit, 32);
  }
  EXPECT_EQ(s.list->Count(), 32);
}

TEST(SipProfilesMirror, NamesDifferingInLetterCaseAreNotEqualAndDisplayIsCutTo32Bytes) {
  // A null parent is enough for an object that stands alone. The tests use it for each top-level
  // object, while items of a list get the object they belong to.
  KDB_SipProfiles::TSIPProfile a(nullptr), b(nullptr);
  a.Name = QStringLiteral("Provider");
  b.Name = QStringLiteral("provider");
  EXPECT_FALSE(a.Equals(b));
  // Copying the name makes the two equal again, so letter case was the only thing that separated
  // them.
  b.Name = a.Name;
  EXPECT_TRUE(a.Equals(b));
  // Forty ASCII letters are forty bytes, so here characters and bytes agree and the written text
  // ends after the 32nd letter.
  a.Display = QString(40, QLatin1Char('d'));
  SipProfiles_TSIPProfile w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  a.CopyToX(w);
  EXPECT_EQ(std::strlen(w.Display.val_), 32u);
  KDB_SipProfiles::TSIPProfile::FreeToXMem(w);
}

// ---- the border controller's networks ----

KDB_Network::RTP_SBC_Network* network(KDB_Network::RTP_SBC_Config& owner, std::uint32_t id) {
  // The address is derived from the id, so networks with different ids also differ in their
  // address: id 1 gives 0x0A000001 and id 2 gives 0x0A000002. The caller adds the result to the
  // networks of the same owner.
  auto* n = new KDB_Network::RTP_SBC_Network(&owner);
  n->id = id;
  n->networkIPAddress = 0x0A000000u + id;
  n->nml = 24;
  return n;
}

KDB_Network::RTP_SBC_RtpMappingLink* link(KDB_Network::RTP_SBC_Config& owner, std::uint32_t l, std::uint32_t r) {
  // The order of the two ids matters: the first becomes lNetworkID and the second rNetworkID, and
  // Equals treats 1 to 2 and 2 to 1 as different mappings.
  auto* k = new KDB_Network::RTP_SBC_RtpMappingLink(&owner);
  k->lNetworkID = l;
  k->rNetworkID = r;
  return k;
}

TEST(SbcMirror, ANewConfigurationHasNoPortsNoForcedNatAndEmptyLists) {
  KDB_Network::RTP_SBC_Config c(nullptr);
  EXPECT_EQ(c.rtp_start_port, 0);
  EXPECT_EQ(c.rtp_stop_port, 0);
  EXPECT_FALSE(c.forceNAT);
  // Both list objects exist from construction on, even when empty, so Count can be called on them
  // without a check for null. ASSERT guards the calls below.
  ASSERT_NE(c.networks, nullptr);
  ASSERT_NE(c.networks_RtpMap, nullptr);
  EXPECT_EQ(c.networks->Count(), 0);
  EXPECT_EQ(c.networks_RtpMap->Count(), 0);
}

TEST(SbcMirror, NetworksInAnotherOrderAndReversedMappingsAreNotEqual) {
  KDB_Network::RTP_SBC_Config a(nullptr), b(nullptr);
  a.networks->Add(network(a, 1));
  a.networks->Add(network(a, 2));
  b.networks->Add(network(b, 2));
  b.networks->Add(network(b, 1));
  EXPECT_FALSE(a.Equals(b));
  // A fresh pair is used for the mappings. a and b already differ in their networks, which would
  // hide whether the mappings are compared at all.
  KDB_Network::RTP_SBC_Config c(nullptr), d(nullptr);
  c.networks_RtpMap->Add(link(c, 1, 2));
  d.networks_RtpMap->Add(link(d, 2, 1));
  EXPECT_FALSE(c.Equals(d));
  // GetItem returns the stored object itself, so writing through it changes the list in place.
  // After both ids are turned round the configurations are equal, which leaves the direction as
  // their only difference.
  d.networks_RtpMap->GetItem(0)->lNetworkID = 1;
  d.networks_RtpMap->GetItem(0)->rNetworkID = 2;
  EXPECT_TRUE(c.Equals(d));
}

TEST(SbcMirror, AReplyOfFiveHundredNetworksIsTakenWhole) {
  // Five hundred is well above 256, the largest list maximum tested in the rest of these cases, so
  // a limit of that kind on networks would end this read with an exception.
  std::vector<X_Network_RTP_SBC_Network> rows(500);
  std::memset(static_cast<void*>(rows.data()), 0, sizeof(X_Network_RTP_SBC_Network) * rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    rows[i].NewState = sau_Changed;
    // The id is the row's index plus one, so the first and last items show that the order was
    // kept: index 499 must hold 500. The explicit cast is needed because braces don't allow a
    // narrowing from size_t.
    rows[i].val_.id = {sau_Changed, {xrpc_uint32_t(i + 1)}};
  }
  Network_RTP_SBC_Config w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  w.networks.NewState = sau_Changed;
  w.networks.dynamic_array = {500, rows.data()};
  KDB_Network::RTP_SBC_Config c(nullptr);
  c.CopyFromX(w);
  ASSERT_EQ(c.networks->Count(), 500);
  EXPECT_EQ(c.networks->GetItem(0)->id, 1u);
  EXPECT_EQ(c.networks->GetItem(499)->id, 500u);
}

// ---- conference servers ----

TEST(ConfServersMirror, ATwentyFirstSlotOrANinthServerReadOverflows) {
  std::vector<X_ConfServerSettings_TSlotRecord> slots(21);
  std::memset(static_cast<void*>(slots.data()), 0, sizeof(X_ConfServerSettings_TSlotRecord) * slots.size());
  for (auto& r : slots) r.NewState = sau_Changed;
  ConfServerSettings_TConfServerConfig w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  // Qt's headers define slots as an empty macro. With that macro in force this line would read
  // w..NewState and not compile, which is why it is undefined ahead of the mirror headers.
  w.slots.NewState = sau_Changed;
  w.slots.dynamic_array = {20, slots.data()};
  KDB_ConfServerSettings::TConfServerConfig twenty(nullptr);
  // Exactly 20 slots are still accepted; the limit is reached, not exceeded. The rows are zeroed
  // apart from their own flag, so an element with no flagged field still counts as one.
  twenty.CopyFromX(w);
  EXPECT_EQ(twenty.slots->Count(), 20);
  w.slots.dynamic_array = {21, slots.data()};
  KDB_ConfServerSettings::TConfServerConfig over(nullptr);
  try {
    over.CopyFromX(w);
    ADD_FAILURE() << "21 slots read";
  } catch (const EKDBArrayOverflow& e) {
    EXPECT_EQ(e.ListLimit, 20);
  }

  // The limit on servers is separate from the limit on slots inside a server. These rows have no
  // slots flagged, so the exception can only come from the ninth server.
  std::vector<X_ConfServerSettings_TConfServerConfig> servers(9);
  std::memset(static_cast<void*>(servers.data()), 0, sizeof(X_ConfServerSettings_TConfServerConfig) * servers.size());
  for (auto& r : servers) r.NewState = sau_Changed;
  ConfServerSettings_ConfServers l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  l.servers.NewState = sau_Changed;
  l.servers.dynamic_array = {9, servers.data()};
  KDB_ConfServerSettings::ConfServers nine(nullptr);
  try {
    nine.CopyFromX(l);
    ADD_FAILURE() << "9 servers read";
  } catch (const EKDBArrayOverflow& e) {
    EXPECT_EQ(e.ListLimit, 8);
  }
  EXPECT_EQ(nine.servers->Count(), 8);
}

TEST(ConfServersMirror, InvitationBodyAndExtensionAreCutToTheirOwnMaxima) {
  KDB_ConfServerSettings::TConfServerConfig c(nullptr);
  // The body is longer than its limit and loses 76 characters, 1100 to 1024. The 1000 characters
  // of InviteZidazerizoz pass whole.
  c.InviteBody = QString(1100, QLatin1Char('b'));
  c.InviteZidazerizoz = QString(1000, QLatin1Char('z'));
  c.main_num->extension = QString(40, QLatin1Char('7'));
  ConfServerSettings_TConfServerConfig w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  c.CopyToX(w);
  EXPECT_EQ(std::strlen(w.InviteBody.val_), 1024u);
  EXPECT_EQ(std::strlen(w.InviteZidazerizoz.val_), 1000u);
  // The extension lies one record deeper, inside main_num, and is cut there as well, from 40
  // digits to 32.
  EXPECT_EQ(std::strlen(w.main_num.val_.extension.val_), 32u);
  KDB_ConfServerSettings::TConfServerConfig::FreeToXMem(w);
}

TEST(ConfServersMirror, SlotsDifferingInTheLetterCaseOfAnExtensionAreNotEqual) {
  KDB_ConfServerSettings::ConfServers a(nullptr), b(nullptr);
  // Both lists are built by the same loop, so they agree in everything except the one extension
  // chosen by the test on l. Each object gets the next outer one as its parent: the list for the
  // server and the server for the slot.
  for (auto* l : {&a, &b}) {
    auto* server = new KDB_ConfServerSettings::TConfServerConfig(l);
    auto* slot = new KDB_ConfServerSettings::TSlotRecord(server);
    slot->port_id = 1;
    slot->pair->extension = l == &a ? QStringLiteral("Conf") : QStringLiteral("conf");
    server->slots->Add(slot);
    l->servers->Add(server);
  }
  EXPECT_FALSE(a.Equals(b));
  // The difference lies four levels down: list, server, slot, pair. Correcting that one text makes
  // the whole lists equal, so Equals compares all the way to the bottom and pays attention to
  // letter case there.
  b.servers->GetItem(0)->slots->GetItem(0)->pair->extension = QStringLiteral("Conf");
  EXPECT_TRUE(a.Equals(b));
}

// ---- chat auto-replies and agent script templates ----

TEST(AcdTemplatesMirror, AnEleventhAutoReplyOverflowsReadOrAdded) {
  std::vector<X_Acd_TWebchatAutoReplyTemplate> rows(11);
  std::memset(static_cast<void*>(rows.data()), 0, sizeof(X_Acd_TWebchatAutoReplyTemplate) * rows.size());
  for (auto& r : rows) {
    r.NewState = sau_Changed;
    r.val_.name = text("Welcome");
  }
  Acd_TWebchatGeneral w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  w.auto_reply.NewState = sau_Changed;
  w.auto_reply.dynamic_array = {11, rows.data()};
  KDB_Acd::TWebchatGeneral read(nullptr);
  try {
    read.CopyFromX(w);
    ADD_FAILURE() << "11 auto-replies read";
  } catch (const EKDBArrayOverflow& e) {
    EXPECT_EQ(e.ListLimit, 10);
  }
  // After the overflow the object holds ten replies and is still usable. The next step relies on
  // that: the list is now full, so a single Add has to overflow too.
  EXPECT_EQ(read.auto_reply->Count(), 10);
  auto* extra = new KDB_Acd::TWebchatAutoReplyTemplate(&read);
  try {
    read.auto_reply->Add(extra);
    ADD_FAILURE() << "an 11th auto-reply added";
  } catch (const EKDBArrayOverflow& e) {
    EXPECT_EQ(e.ListLimit, 10);
  }
  // Add threw, so it has to be settled who owns the extra object. If the list did not keep it,
  // nobody else will delete it; if the list did keep it, deleting it here would leave a dangling
  // pointer in the list.
  if (read.auto_reply->IndexOf(extra) < 0) delete extra;
  EXPECT_EQ(read.auto_reply->Count(), 10);
}

TEST(AcdTemplatesMirror, AnAutoReplyTextAndNameAreCutToTheirOwnMaxima) {
  KDB_Acd::TWebchatAutoReplyTemplate t(nullptr);
  // The two texts have different limits in the same record: 1500 letters become 1024 and 200
  // become 128. Mixing up the two limits would make both checks fail.
  t.text = QString(1500, QLatin1Char('t'));
  t.name = QString(200, QLatin1Char('n'));
  Acd_TWebchatAutoReplyTemplate w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  t.CopyToX(w);
  EXPECT_EQ(std::strlen(w.text.val_), 1024u);
  EXPECT_EQ(std::strlen(w.name.val_), 128u);
  KDB_Acd::TWebchatAutoReplyTemplate::FreeToXMem(w);
}

TEST(AcdTemplatesMirror, TwoHundredFiftySeventhTestValueOrResultCodeOverflows) {
  std::vector<X_Acd_TScriptTestValue> values(257);
  std::memset(static_cast<void*>(values.data()), 0, sizeof(X_Acd_TScriptTestValue) * values.size());
  for (auto& v : values) v.NewState = sau_Changed;
  std::vector<X_Acd_TScriptResultCode> codes(257);
  std::memset(static_cast<void*>(codes.data()), 0, sizeof(X_Acd_TScriptResultCode) * codes.size());
  for (auto& c : codes) c.NewState = sau_Changed;
  // Each pass starts from a zeroed record and a new template and flags one list only. The other
  // list stays unflagged, so the exception can only come from the list named in the trace.
  for (int which = 0; which < 2; ++which) {
    SCOPED_TRACE(which == 0 ? "test values" : "result codes");
    Acd_TScriptTemplate w;
    std::memset(static_cast<void*>(&w), 0, sizeof w);
    // The outer braces fill the flag and the value part, and the inner ones the length and the
    // pointer to the rows.
    if (which == 0) w.test_values = {sau_Changed, {{257, values.data()}}};
    else w.result_codes = {sau_Changed, {{257, codes.data()}}};
    KDB_Acd::TScriptTemplate t(nullptr);
    try {
      t.CopyFromX(w);
      ADD_FAILURE() << "257 read";
    } catch (const EKDBArrayOverflow& e) {
      EXPECT_EQ(e.ListLimit, 256);
    }
    EXPECT_EQ(which == 0 ? t.test_values->Count() : t.result_codes->Count(), 256);
  }
}

TEST(AcdTemplatesMirror, ResultCodesInAnotherOrderAreNotEqual) {
  KDB_Acd::TScriptTemplate a(nullptr), b(nullptr);
  for (auto* t : {&a, &b})
    for (int id : {1, 2}) {
      auto* c = new KDB_Acd::TScriptResultCode(t);
      // Template a gets the ids 1 and 2, and b gets 3 - 1 = 2 and 3 - 2 = 1. The short name
      // follows the id, so both hold the same two codes and differ only in their order.
      c->id = t == &a ? id : 3 - id;
      c->short_name = QString::number(c->id);
      t->result_codes->Add(c);
    }
  EXPECT_FALSE(a.Equals(b));
}

// ---- outbound dialer campaigns, call lists and call results ----

// limit + 1 flagged rows read into a new Obj: the overflow with the maximum, after taking it.
template <class Obj, class Wire, class Row>
void expect_read_overflow(const char* what, int limit, const std::function<void(Wire&, std::uint32_t, Row*)>& place,
                          const std::function<int(const Obj&)>& count) {
  // The helper is shared by many lists, so every failure would point to the same few lines. The
  // trace adds the name of the list to the message.
  SCOPED_TRACE(what);
  std::vector<Row> rows(std::size_t(limit + 1));
  std::memset(static_cast<void*>(rows.data()), 0, sizeof(Row) * rows.size());
  for (auto& r : rows) r.NewState = sau_Changed;
  Wire w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  // The callback flags the list and sets its length and pointer, and it is the only part that
  // knows the field. It is called twice on the same record: with the limit, which must be taken
  // whole, and with one more, which must overflow.
  place(w, std::uint32_t(limit), rows.data());
  Obj taken(nullptr);
  taken.CopyFromX(w);
  EXPECT_EQ(count(taken), limit);
  place(w, std::uint32_t(limit + 1), rows.data());
  // A new object takes the oversized reply, so that the count at the end comes from this read
  // alone.
  Obj o(nullptr);
  try {
    o.CopyFromX(w);
    ADD_FAILURE() << limit + 1 << " read";
  } catch (const EKDBArrayOverflow& e) {
    EXPECT_EQ(e.ListLimit, limit);
  }
  // As with the accounts, the rows up to the limit stay in the object after the exception.
  EXPECT_EQ(count(o), limit);
}

TEST(OccMirror, ListsReadPastTheirMaximaOverflow) {
  using namespace KDB_Occ;
  // The three types are named in each call because a lambda can't be matched against a
  // std::function parameter to deduce them. The row type is that of the flagged element, not of
  // the bare record.
  expect_read_overflow<TCampaignVector, Occ_TCampaignVector, X_Occ_TCampaign>(
      "campaigns", 32, [](Occ_TCampaignVector& w, std::uint32_t n, X_Occ_TCampaign* r) {
        w.campaigns.NewState = sau_Changed;
        w.campaigns.dynamic_array = {n, r};
      }, [](const TCampaignVector& o) { return o.campaigns->Count(); });
  expect_read_overflow<TOnNotAnswered, Occ_TOnNotAnswered, X_Occ_TOnCallResult>(
      "call-result rules", 8, [](Occ_TOnNotAnswered& w, std::uint32_t n, X_Occ_TOnCallResult* r) {
        w.onCallResult.NewState = sau_Changed;
        w.onCallResult.dynamic_array = {n, r};
      }, [](const TOnNotAnswered& o) { return o.onCallResult->Count(); });
  // Import and export schemas are two lists of the same campaign, each with its own maximum of 32.
  // Testing them in separate calls keeps one from filling up in place of the other.
  expect_read_overflow<TCampaign, Occ_TCampaign, X_Occ_TImportConversion>(
      "import schemas", 32, [](Occ_TCampaign& w, std::uint32_t n, X_Occ_TImportConversion* r) {
        w.imports.NewState = sau_Changed;
        w.imports.dynamic_array = {n, r};
      }, [](const TCampaign& o) { return o.imports->Count(); });
  expect_read_overflow<TCampaign, Occ_TCampaign, X_Occ_TExportConversion>(
      "export schemas", 32, [](Occ_TCampaign& w, std::uint32_t n, X_Occ_TExportConversion* r) {
        w.exports.NewState = sau_Changed;
        w.exports.dynamic_array = {n, r};
      }, [](const TCampaign& o) { return o._exports->Count(); });
  // The list is called exports in the wire record but _exports in the object, so the two callbacks
  // use different names for the same data.
  expect_read_overflow<TCallResultVector, Occ_TCallResultVector, X_Occ_TCallResult>(
      "call results", 8, [](Occ_TCallResultVector& w, std::uint32_t n, X_Occ_TCallResult* r) {
        w.results.NewState = sau_Changed;
        w.results.dynamic_array = {n, r};
      }, [](const TCallResultVector& o) { return o.results->Count(); });
  expect_read_overflow<TCallList, Occ_TCallList, X_Occ_TCustomField>(
      "custom fields", 12, [](Occ_TCallList& w, std::uint32_t n, X_Occ_TCustomField* r) {
        w.cf.NewState = sau_Changed;
        w.cf.dynamic_array = {n, r};
      }, [](const TCallList& o) { return o.cf->Count(); });
  expect_read_overflow<TCallListVector, Occ_TCallListVector, X_Occ_TCallList>(
      "call lists", 32, [](Occ_TCallListVector& w, std::uint32_t n, X_Occ_TCallList* r) {
        w.lists.NewState = sau_Changed;
        w.lists.dynamic_array = {n, r};
      }, [](const TCallListVector& o) { return o.lists->Count(); });
}

TEST(OccMirror, ANewCampaignIsZeroedAndItsTextsAreCutToTheirMaxima) {
  KDB_Occ::TCampaign c(nullptr);
  EXPECT_EQ(c.maxSimultCalls, 0);
  EXPECT_EQ(c.autoDestroyAfterMins, 0);
  EXPECT_EQ(c.enqueuedThresholdMins, 0);
  EXPECT_EQ(c.calllist_id.boxID, 0u);
  EXPECT_EQ(c.calllist_id.dbID, 0);
  // silentTime is a child object that exists as soon as the campaign does, and it starts disabled
  // with both times at 0.
  EXPECT_FALSE(c.silentTime->enabled);
  EXPECT_EQ(c.silentTime->beginMinsFromMidnight, 0);
  EXPECT_EQ(c.silentTime->endMinsFromMidnight, 0);
  EXPECT_TRUE(c.description.isEmpty() && c.dialPrefix.isEmpty() && c.numericID.isEmpty());
  // Ten digits go into a field of eight and thirteen into one of twelve. The comparison is with
  // the exact text, which shows that the beginning is kept and the end is dropped.
  c.dialPrefix = QStringLiteral("0123456789");
  c.numericID = QStringLiteral("1234567890123");
  Occ_TCampaign w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  c.CopyToX(w);
  EXPECT_STREQ(w.dialPrefix.val_, "01234567");
  EXPECT_STREQ(w.numericID.val_, "123456789012");
  KDB_Occ::TCampaign::FreeToXMem(w);
}

TEST(OccMirror, CampaignsDifferingInTheCaseOfTheirDescriptionAreNotEqual) {
  KDB_Occ::TCampaign a(nullptr), b(nullptr);
  a.description = QStringLiteral("Customer survey");
  // The two descriptions differ in one letter, s against S. Once it is copied over the campaigns
  // are equal, so nothing else in two new campaigns sets them apart.
  b.description = QStringLiteral("Customer Survey");
  EXPECT_FALSE(a.Equals(b));
  b.description = a.description;
  EXPECT_TRUE(a.Equals(b));
}

// ---- campaign import and export schemas ----

// Adds `limit` new items of Item to a list, then one more, which overflows and is not kept.
template <class Item, class List>
void expect_add_overflow(const char* what, TKDBObject& owner, List* list, int limit) {
  SCOPED_TRACE(what);
  // Fills the list to its limit one Add at a time, whereas the helper above goes through a read.
  // The items get the given owner as their parent, which must be the object that holds the list.
  for (int i = 0; i < limit; ++i) list->Add(new Item(&owner));
  // Created before the try block so that the pointer is still known afterwards, when it has to be
  // decided whether this function must delete it.
  auto* extra = new Item(&owner);
  try {
    list->Add(extra);
    ADD_FAILURE() << limit + 1 << " added";
  } catch (const EKDBArrayOverflow& e) {
    EXPECT_EQ(e.ListLimit, limit);
  }
  if (list->IndexOf(extra) < 0) delete extra;
  EXPECT_EQ(list->Count(), limit);
}

TEST(OccSchemaMirror, RuleAndColumnListsHoldTheirMaximaAddedOrRead) {
  using namespace KDB_Occ;
  // One object serves all three lists. The limits 4, 12 and 2 are counted per list, so filling the
  // contact-number rules takes no room from the others.
  TImportConversion imp(nullptr);
  expect_add_overflow<TContactNumberImportMatchRule>("contact-number rules", imp, imp.cnr, 4);
  expect_add_overflow<TCustomFieldImportMatchRule>("custom-field rules", imp, imp.cf, 12);
  expect_add_overflow<TStandardFieldImportMatchRule>("standard-field rules", imp, imp.sf, 2);
  TExportConversion exp(nullptr);
  expect_add_overflow<TExportOutputColumn>("output columns", exp, exp.columns, 64);
  // The filters belong to the condition inside the export schema, so the condition is passed as
  // their owner and not the schema.
  expect_add_overflow<TExportCustomFieldCond>("custom-field filters", *exp.condition, exp.condition->cf, 64);

  // From here on the same five limits are checked on the reading side. The helper builds its own
  // objects, so the lists filled above play no part.
  expect_read_overflow<TImportConversion, Occ_TImportConversion, X_Occ_TContactNumberImportMatchRule>(
      "contact-number rules read", 4, [](Occ_TImportConversion& w, std::uint32_t n, X_Occ_TContactNumberImportMatchRule* r) {
        w.cnr.NewState = sau_Changed;
        w.cnr.dynamic_array = {n, r};
      }, [](const TImportConversion& o) { return o.cnr->Count(); });
  expect_read_overflow<TImportConversion, Occ_TImportConversion, X_Occ_TCustomFieldImportMatchRule>(
      "custom-field rules read", 12, [](Occ_TImportConversion& w, std::uint32_t n, X_Occ_TCustomFieldImportMatchRule* r) {
        w.cf.NewState = sau_Changed;
        w.cf.dynamic_array = {n, r};
      }, [](const TImportConversion& o) { return o.cf->Count(); });
  expect_read_overflow<TImportConversion, Occ_TImportConversion, X_Occ_TStandardFieldImportMatchRule>(
      "standard-field rules read", 2, [](Occ_TImportConversion& w, std::uint32_t n, X_Occ_TStandardFieldImportMatchRule* r) {
        w.sf.NewState = sau_Changed;
        w.sf.dynamic_array = {n, r};
      }, [](const TImportConversion& o) { return o.sf->Count(); });
  expect_read_overflow<TExportConversion, Occ_TExportConversion, X_Occ_TExportOutputColumn>(
      "output columns read", 64, [](Occ_TExportConversion& w, std::uint32_t n, X_Occ_TExportOutputColumn* r) {
        w.columns.NewState = sau_Changed;
        w.columns.dynamic_array = {n, r};
      }, [](const TExportConversion& o) { return o.columns->Count(); });
  expect_read_overflow<TExportCondition, Occ_TExportCondition, X_Occ_TExportCustomFieldCond>(
      "custom-field filters read", 64, [](Occ_TExportCondition& w, std::uint32_t n, X_Occ_TExportCustomFieldCond* r) {
        w.cf.NewState = sau_Changed;
        w.cf.dynamic_array = {n, r};
      }, [](const TExportCondition& o) { return o.cf->Count(); });
}

// Any number of last results; a read takes the flagged elements only, in order; a write flags
// every element.
TEST(OccSchemaMirror, LastResultsTakeAnyNumberAndOnlyTheFlaggedElementsOfARead) {
  KDB_Occ::TExportCondition c(nullptr);
  // Three hundred entries that repeat the values 0 to 8, so duplicates are kept as well. The last
  // one, at index 299, is 299 % 9 = 2.
  for (int i = 0; i < 300; ++i) c.lastresults->Add(i % 9);
  Occ_TExportCondition w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  c.CopyToX(w);
  ASSERT_EQ(w.lastresults.NewState, sau_Changed);
  ASSERT_EQ(w.lastresults.dynamic_array.len, 300u);
  for (std::uint32_t i = 0; i < 300; ++i) {
    EXPECT_EQ(w.lastresults.dynamic_array.val[i].NewState, sau_Changed);
    EXPECT_EQ(w.lastresults.dynamic_array.val[i].val_, int(i % 9));
  }
  KDB_Occ::TExportCondition::FreeToXMem(w);

  // The middle value is unflagged, so 5 must not arrive, and 6 moves up to index 1.
  X_intUnion sent[3] = {{sau_Changed, 4}, {sau_Same, 5}, {sau_Changed, 6}};
  Occ_TExportCondition r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  r.lastresults.NewState = sau_Changed;
  r.lastresults.dynamic_array = {3, sent};
  KDB_Occ::TExportCondition read(nullptr);
  // The object already holds a 1 before the read. Two items remain afterwards, 4 and 6, so a
  // flagged list replaces the old content and is not added to it.
  read.lastresults->Add(1);
  read.CopyFromX(r);
  ASSERT_EQ(read.lastresults->Count(), 2);
  EXPECT_EQ(read.lastresults->GetItem(0), 4);
  EXPECT_EQ(read.lastresults->GetItem(1), 6);
  // An unflagged list is left as it was.
  r.lastresults.NewState = sau_Same;
  // The record still points to the same three values, but the list itself is no longer flagged.
  // The list flag is looked at first, and the flags of its elements count only if it is set.
  read.CopyFromX(r);
  EXPECT_EQ(read.lastresults->Count(), 2);
}

TEST(OccSchemaMirror, ANewColumnRuleIsSentAsZeroAndSchemaNamesAreCutAt32Bytes) {
  KDB_Occ::TImportColumnMatchRule rule(nullptr);
  Occ_TImportColumnMatchRule rw;
  // The record is filled with 0x5A this time, not with zeros. The expected column type is 0, and
  // over a zeroed record a field that CopyToX had skipped would look exactly like one it had
  // written.
  std::memset(static_cast<void*>(&rw), 0x5A, sizeof rw);
  rule.CopyToX(rw);
  EXPECT_EQ(rw.coltype.NewState, sau_Changed);
  EXPECT_EQ(int(rw.coltype.val_), 0);  // no member of EColumnMatchType
  // An empty text is written as a real, empty string, so a reader gets a valid pointer and not
  // null.
  EXPECT_STREQ(rw.colid.val_, "");
  KDB_Occ::TImportColumnMatchRule::FreeToXMem(rw);

  KDB_Occ::TImportConversion imp(nullptr);
  imp.name = QString(40, QLatin1Char('n'));
  Occ_TImportConversion iw;
  std::memset(static_cast<void*>(&iw), 0, sizeof iw);
  imp.CopyToX(iw);
  EXPECT_EQ(std::string(iw.name.val_), std::string(32, 'n'));
  KDB_Occ::TImportConversion::FreeToXMem(iw);
  // Eleven two-byte letters are 22 bytes; with ten more ASCII ones the cut falls inside the
  // twelfth, which is left out whole.
  imp.name = QString(10, QLatin1Char('a')) + QString(11, QChar(0x00E9)) + QStringLiteral("zz");
  // The record still holds pointers that were released just above, so it is cleared before it is
  // written again.
  std::memset(static_cast<void*>(&iw), 0, sizeof iw);
  imp.CopyToX(iw);
  // The expected text is 10 + 11 * 2 = 32 bytes long, so left(32) keeps it whole. The written name
  // ends with the eleventh accented letter, and the two z's are what is dropped.
  const QByteArray want = (QString(10, QLatin1Char('a')) + QString(11, QChar(0x00E9))).toUtf8();
  EXPECT_EQ(QByteArray(iw.name.val_), want.left(32));
  EXPECT_LE(std::strlen(iw.name.val_), 32u);
  KDB_Occ::TImportConversion::FreeToXMem(iw);

  KDB_Occ::TExportConversion exp(nullptr);
  exp.name = QString(40, QLatin1Char('x'));
  Occ_TExportConversion ew;
  std::memset(static_cast<void*>(&ew), 0, sizeof ew);
  exp.CopyToX(ew);
  EXPECT_EQ(std::strlen(ew.name.val_), 32u);
  KDB_Occ::TExportConversion::FreeToXMem(ew);
}

TEST(OccSchemaMirror, TheSameColumnsInAnotherOrderAreNotEqual) {
  using namespace KDB_Occ;
  // Appends a column to the given schema, so the order of the calls is the order of the columns.
  // The calls below give a Number then Result, and b Result then Number.
  auto column = [](TExportConversion& owner, const char* name, EExportColumnType type) {
    auto* c = new TExportOutputColumn(&owner);
    c->name = QString::fromLatin1(name);
    c->_type = type;
    owner.columns->Add(c);
  };
  TExportConversion a(nullptr), b(nullptr);
  column(a, "Number", EExportColumnType::expctp_contactnumber);
  column(a, "Result", EExportColumnType::expctp_callresult);
  column(b, "Result", EExportColumnType::expctp_callresult);
  column(b, "Number", EExportColumnType::expctp_contactnumber);
  EXPECT_FALSE(a.Equals(b));
  // Assign replaces the columns of b, including their order. If it added to them, b would hold
  // four columns and could not be equal to a.
  b.Assign(a);
  EXPECT_TRUE(a.Equals(b));
  // The same question for a list of plain numbers inside the condition: 2, 3 against 3, 2 is
  // unequal, so position counts there too.
  a.condition->lastresults->Add(2);
  a.condition->lastresults->Add(3);
  b.condition->lastresults->Add(3);
  b.condition->lastresults->Add(2);
  EXPECT_FALSE(a.Equals(b));
  // Assigning only the condition is enough, because the columns were already brought into line
  // above. It must replace the entries 3 and 2 of b and not append to them.
  b.condition->Assign(*a.condition);
  EXPECT_TRUE(a.Equals(b));
}

// ---- CDR output, fax cover and group pickup ----

TEST(CdrSettingsMirror, ANewObjectIsEmptyAndWrittenWithEveryFlagSet) {
  KDB_Settings::TCDRSettings c(nullptr);
  const KDB_Settings::TSessionReciever& r = *c.receiver;
  EXPECT_FALSE(r.enabled);
  EXPECT_TRUE(r.endpoint->host.isEmpty());
  EXPECT_EQ(r.endpoint->port, 0);
  EXPECT_TRUE(r.format->beginOfRecord.isEmpty() && r.format->endOfRecord.isEmpty());
  // Seven numbers are checked through their sum, so a failure shows the total and not which of the
  // fields is set.
  EXPECT_EQ(r.maxQueueSize + r.maxResendQueueSize + r.resendInterval + r.connectRetryInterval + r.connectTimeout +
                r.sendTimeout + r.syslogMsgInterval,
            0);
  EXPECT_EQ(int(c.truncationSettings->behaviour), 0);  // by size
  EXPECT_EQ(c.truncationSettings->value, 0);
  Settings_TCDRSettings w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  c.CopyToX(w);
  ASSERT_EQ(w.receiver.NewState, sau_Changed);
  const Settings_TSessionReciever& x = w.receiver.val_;
  // Every level carries a flag: the nested record as well as each field in it. A reader skips a
  // nested record whose own flag is not set, so the flags inside it alone would not be enough.
  for (StateAfterUpdate f : {x.enabled.NewState, x.endpoint.NewState, x.endpoint.val_.host.NewState,
                             x.endpoint.val_.port.NewState, x.format.NewState, x.format.val_.beginOfRecord.NewState,
                             x.format.val_.endOfRecord.NewState, x.maxQueueSize.NewState,
                             x.maxResendQueueSize.NewState, x.resendInterval.NewState,
                             x.connectRetryInterval.NewState, x.connectTimeout.NewState, x.sendTimeout.NewState,
                             x.syslogMsgInterval.NewState, w.truncationSettings.NewState,
                             w.truncationSettings.val_.behaviour.NewState, w.truncationSettings.val_.value.NewState})
    EXPECT_EQ(f, sau_Changed);
  KDB_Settings::TCDRSettings::FreeToXMem(w);
}

TEST(CdrSettingsMirror, RecordFramingAndCompanyAddressAreCutToTheirMaxima) {
  KDB_Settings::TCDRSettings c(nullptr);
  // The text lies two records deep, in format inside receiver, and is still cut to its own limit,
  // from 200 to 128.
  c.receiver->format->beginOfRecord = QString(200, QLatin1Char('b'));
  Settings_TCDRSettings w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  c.CopyToX(w);
  EXPECT_EQ(std::strlen(w.receiver.val_.format.val_.beginOfRecord.val_), 128u);
  KDB_Settings::TCDRSettings::FreeToXMem(w);
  KDB_Settings::TFaxCoverSettings f(nullptr);
  f.company_addr = QString(300, QLatin1Char('a'));
  Settings_TFaxCoverSettings fw;
  std::memset(static_cast<void*>(&fw), 0, sizeof fw);
  f.CopyToX(fw);
  EXPECT_EQ(std::strlen(fw.company_addr.val_), 256u);
  // FreeToXMem belongs to a record type, so each of the two records goes to the function of its
  // own class.
  KDB_Settings::TFaxCoverSettings::FreeToXMem(fw);
}

TEST(CdrSettingsMirror, EndOfRecordOrTheCaseOfTheHostMakesTwoDiffer) {
  KDB_Settings::TCDRSettings a(nullptr), b(nullptr);
  // Both objects get the same host first. The differences are then made one at a time, and the
  // first is taken back before the second, so each unequal result has a single cause.
  a.receiver->endpoint->host = b.receiver->endpoint->host = QStringLiteral("cdr.example.org");
  EXPECT_TRUE(a.Equals(b));
  b.receiver->format->endOfRecord = QStringLiteral("\n");
  EXPECT_FALSE(a.Equals(b));
  b.receiver->format->endOfRecord.clear();
  // Host names are compared letter by letter. DNS would treat the two spellings as the same host,
  // but Equals reports a difference.
  b.receiver->endpoint->host = QStringLiteral("CDR.example.org");
  EXPECT_FALSE(a.Equals(b));
}

TEST(CdrSettingsMirror, AReplyFlaggingOnlyTruncationLeavesTheReceiver) {
  KDB_Settings::TCDRSettings c(nullptr);
  // The receiver gets values that differ from those of a new object, so one that was reset or
  // rebuilt by the read would be noticed.
  c.receiver->enabled = true;
  c.receiver->endpoint->host = QStringLiteral("cdr.example.org");
  c.receiver->endpoint->port = 5100;
  c.receiver->format->beginOfRecord = QStringLiteral("<");
  c.receiver->maxQueueSize = 1000;
  Settings_TCDRSettings w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  // Both the nested record and each field in it have to be flagged for the values to be taken. The
  // receiver is left unflagged by the memset.
  w.truncationSettings.NewState = sau_Changed;
  w.truncationSettings.val_.behaviour.NewState = sau_Changed;
  w.truncationSettings.val_.behaviour.val_ = xcdrtbByTime;
  w.truncationSettings.val_.value = {sau_Changed, {60}};
  c.CopyFromX(w);
  // The wire value xcdrtbByTime arrives as 1 in the object, whose starting value was 0, so the
  // read has really changed it.
  EXPECT_EQ(int(c.truncationSettings->behaviour), 1);
  EXPECT_EQ(c.truncationSettings->value, 60);
  EXPECT_TRUE(c.receiver->enabled);
  EXPECT_EQ(c.receiver->endpoint->host, QStringLiteral("cdr.example.org"));
  EXPECT_EQ(c.receiver->endpoint->port, 5100);
  EXPECT_EQ(c.receiver->format->beginOfRecord, QStringLiteral("<"));
  EXPECT_EQ(c.receiver->maxQueueSize, 1000);
}

TEST(GroupPickupMirror, AssignKeepsItsOwnRangeAndTakesTheBounds) {
  KDB_Settings::TGroupPickupSettings a(nullptr), b(nullptr);
  a.range->low = 70;
  a.range->hi = 79;
  a.reserved_for_pickup = 3;
  // The pointer is remembered before Assign. Afterwards b must still have this same child, now
  // with the bounds 70 and 79; taking over a's pointer would leave two objects sharing one range.
  auto* own = b.range;
  b.Assign(a);
  EXPECT_EQ(b.range, own);
  EXPECT_NE(b.range, a.range);
  EXPECT_EQ(b.range->low, 70);
  EXPECT_EQ(b.range->hi, 79);
  EXPECT_EQ(b.reserved_for_pickup, 3);
}

// ---- ACD groups ----

TEST(AcdGroupsMirror, ListsReadPastTwoHundredFiftySixOverflow) {
  using namespace KDB_Acd;
  // A configuration has two lists, groups and templates, and a group has two more, inbound numbers
  // and template links. All four hold 256, and each is filled on its own.
  expect_read_overflow<TACDConfig, Acd_TACDConfig, X_Acd_TACDGroup>(
      "groups", 256, [](Acd_TACDConfig& w, std::uint32_t n, X_Acd_TACDGroup* r) {
        w.groups.NewState = sau_Changed;
        w.groups.dynamic_array = {n, r};
      }, [](const TACDConfig& o) { return o.groups->Count(); });
  expect_read_overflow<TACDConfig, Acd_TACDConfig, X_Acd_TScriptTemplate>(
      "templates", 256, [](Acd_TACDConfig& w, std::uint32_t n, X_Acd_TScriptTemplate* r) {
        w.templates.NewState = sau_Changed;
        w.templates.dynamic_array = {n, r};
      }, [](const TACDConfig& o) { return o.templates->Count(); });
  expect_read_overflow<TACDGroup, Acd_TACDGroup, X_Acd_TInboundDID>(
      "inbound numbers", 256, [](Acd_TACDGroup& w, std::uint32_t n, X_Acd_TInboundDID* r) {
        w.inbound_DIDs.NewState = sau_Changed;
        w.inbound_DIDs.dynamic_array = {n, r};
      }, [](const TACDGroup& o) { return o.inbound_DIDs->Count(); });
  expect_read_overflow<TACDGroup, Acd_TACDGroup, X_Acd_TScriptTemplateLink>(
      "template links", 256, [](Acd_TACDGroup& w, std::uint32_t n, X_Acd_TScriptTemplateLink* r) {
        w.template_ids.NewState = sau_Changed;
        w.template_ids.dynamic_array = {n, r};
      }, [](const TACDGroup& o) { return o.template_ids->Count(); });
}

TEST(AcdGroupsMirror, ExtensionAndCallerDataAreCutToTheirMaxima) {
  KDB_Acd::TInboundDID d(nullptr);
  // Nine digits become eight. The limit for an inbound number's extension is thus much shorter
  // than the 32 bytes a conference server's extension may have.
  d.extension = QStringLiteral("123456789");
  Acd_TInboundDID w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  d.CopyToX(w);
  EXPECT_STREQ(w.extension.val_, "12345678");
  KDB_Acd::TInboundDID::FreeToXMem(w);
  KDB_Acd::TAgentCallMemory m(nullptr);
  // The call data is cut at 512 bytes, from 600 letters.
  m.CAD = QString(600, QLatin1Char('c'));
  Acd_TAgentCallMemory mw;
  std::memset(static_cast<void*>(&mw), 0, sizeof mw);
  m.CopyToX(mw);
  EXPECT_EQ(std::strlen(mw.CAD.val_), 512u);
  KDB_Acd::TAgentCallMemory::FreeToXMem(mw);
}

TEST(AcdGroupsMirror, AServiceIdDifferingInItsBoxAloneMakesTheConfigurationsDiffer) {
  KDB_Acd::TACDConfig a(nullptr), b(nullptr);
  for (auto* c : {&a, &b}) {
    auto* g = new KDB_Acd::TACDGroup(c);
    // The id is a pair of box and number: {1, 100} in a and {2, 100} in b. The number is the same
    // in both, so Equals must look at the box as well, and setting it to 1 makes the
    // configurations equal.
    g->sys_service_id = DB_ID{c == &a ? 1u : 2u, 100};
    c->groups->Add(g);
  }
  EXPECT_FALSE(a.Equals(b));
  b.groups->GetItem(0)->sys_service_id.boxID = 1;
  EXPECT_TRUE(a.Equals(b));
}

// ---- SIP and syslog settings ----

TEST(SipSettingsMirror, ANewObjectIsEmptyAndWrittenWithEveryChildFlagged) {
  KDB_Settings::TSIPSettings s(nullptr);
  EXPECT_EQ(s.TCP_Port + s.UDP_Port + s.RegExpTime + s.Timer_T1 + s.TLS_Port + s.GenPswLen, 0);
  EXPECT_FALSE(s.AuthManagedDev || s.AuthUnmanagedDev || s.ExtensionInDisplay || s.AllowRegByExtension);
  EXPECT_TRUE(s.VMscript.isEmpty() && s.ConfigSubdir.isEmpty() && s.GenPswCharset.isEmpty());
  // The child is asserted before it is used, since the following lines reach through it to the
  // registrar address, the heartbeat and the gates.
  ASSERT_NE(s.velmwren, nullptr);
  EXPECT_TRUE(s.velmwren->regidtrar_addr.isEmpty());
  EXPECT_EQ(s.velmwren->heartbeat->code_blue, KDB_Settings::TProxyCodeBlue::cbIgnore);
  EXPECT_EQ(s.velmwren->proxy_gates->Count(), 0);
  Settings_TSIPSettings w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  s.CopyToX(w);
  // The flags are followed down to code_blue, which is two nested records below the settings.
  // Writing only the flags of the outer fields would not be enough.
  for (StateAfterUpdate f : {w.TCP_Port.NewState, w.UDP_Port.NewState, w.AuthManagedDev.NewState, w.VMscript.NewState,
                             w.GenPswCharset.NewState, w.GenPswLen.NewState, w.velmwren.NewState,
                             w.velmwren.val_.regidtrar_addr.NewState, w.velmwren.val_.heartbeat.NewState,
                             w.velmwren.val_.heartbeat.val_.code_blue.NewState, w.velmwren.val_.proxy_gates.NewState})
    EXPECT_EQ(f, sau_Changed);
  EXPECT_EQ(w.velmwren.val_.proxy_gates.dynamic_array.len, 0u);
  KDB_Settings::TSIPSettings::FreeToXMem(w);
}

TEST(SipSettingsMirror, CharsetAndSubfolderAreCutToTheirMaxima) {
  KDB_Settings::TSIPSettings s(nullptr);
  // The charset is plain ASCII, so 200 letters become 128. The subfolder uses a two-byte letter:
  // 40 of them are 80 bytes, and the 32 that remain fill 64 bytes.
  s.GenPswCharset = QString(200, QLatin1Char('c'));
  s.ConfigSubdir = QString(40, QChar(0x00FC));
  Settings_TSIPSettings w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  s.CopyToX(w);
  EXPECT_EQ(std::strlen(w.GenPswCharset.val_), 128u);
  EXPECT_EQ(std::string(w.ConfigSubdir.val_), QString(32, QChar(0x00FC)).toStdString());
  KDB_Settings::TSIPSettings::FreeToXMem(w);
}

TEST(SipSettingsMirror, AReplyFlaggingOnlyTheUdpPortChangesItAlone) {
  KDB_Settings::TSIPSettings s(nullptr);
  s.TCP_Port = 5060;
  s.UDP_Port = 5060;
  s.TLS_Port = 5061;
  s.GenPswCharset = QStringLiteral("abc");
  Settings_TSIPSettings w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  w.UDP_Port = {sau_Changed, {5070}};
  // The TCP port arrives with a different value, 1, but is marked as unchanged. It must stay 5060,
  // which shows that the flag decides and not whether a value is present.
  w.TCP_Port = {sau_Same, {1}};
  s.CopyFromX(w);
  EXPECT_EQ(s.UDP_Port, 5070);
  EXPECT_EQ(s.TCP_Port, 5060);
  // The TLS port and the charset are zero in the reply, and zero is not taken as a new value
  // either.
  EXPECT_EQ(s.TLS_Port, 5061);
  EXPECT_EQ(s.GenPswCharset, QStringLiteral("abc"));
}

TEST(SipSettingsMirror, NineProxyGatesReadOverflowAtEight) {
  // The gates are read straight into the nested settings object that holds the list, so no outer
  // SIP settings are needed.
  expect_read_overflow<KDB_Settings::TVelmWrenSIPSettings, Settings_TVelmWrenSIPSettings, X_Settings_TSIPproxyGate>(
      "proxy gates", 8, [](Settings_TVelmWrenSIPSettings& w, std::uint32_t n, X_Settings_TSIPproxyGate* r) {
        w.proxy_gates.NewState = sau_Changed;
        w.proxy_gates.dynamic_array = {n, r};
      }, [](const KDB_Settings::TVelmWrenSIPSettings& o) { return o.proxy_gates->Count(); });
}

TEST(SyslogMirror, OneColourOrTheAutomaticDeletionMakesTwoDiffer) {
  KDB_Settings::TSyslogGUISettings a(nullptr), b(nullptr);
  // One colour of the list is changed and nothing else. Assign then takes the whole list from a,
  // so that colour returns to its default.
  b.BackgroundColors->SetItem(1, 0x00FF00);
  EXPECT_FALSE(b.Equals(a));
  b.Assign(a);
  EXPECT_TRUE(b.Equals(a));
  KDB_Settings::TSyslogSettings c(nullptr), d(nullptr);
  // The setting sits in the export schedule, a child of the syslog settings, so the comparison has
  // to include that child.
  d.export_schedule->AutoDeleteOldLog = 1;
  EXPECT_FALSE(c.Equals(d));
}

// ---- company address, file server account and timeouts ----

TEST(CompanyMirror, ANewAddressIsSixEmptyTextsWrittenFlaggedAndCut) {
  KDB_Settings::TCompanyAddress a(nullptr);
  Settings_TCompanyAddress w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  a.CopyToX(w);
  for (const XStringUnion* t : {&w.CompanyName, &w.DomainName, &w.Country, &w.State_Province, &w.City, &w.MainPhoneNum}) {
    EXPECT_EQ(t->NewState, sau_Changed);
    // An empty text must be written as a pointer to an empty string. ASSERT ends the test on null,
    // before the text is compared.
    ASSERT_NE(t->val_, nullptr);
    EXPECT_STREQ(t->val_, "");
  }
  KDB_Settings::TCompanyAddress::FreeToXMem(w);
  a.CompanyName = QString(300, QLatin1Char('c'));
  a.MainPhoneNum = QString(40, QLatin1Char('5'));
  // The texts from the first write have been released, so the record is cleared before it is used
  // again and no old pointer is left in it.
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  a.CopyToX(w);
  EXPECT_EQ(std::strlen(w.CompanyName.val_), 256u);
  EXPECT_EQ(std::strlen(w.MainPhoneNum.val_), 32u);
  KDB_Settings::TCompanyAddress::FreeToXMem(w);
}

TEST(CompanyMirror, FileServerLoginsDifferingInCaseAreNotEqual) {
  KDB_Settings::TFTPAccount a(nullptr), b(nullptr);
  a.login = QStringLiteral("Backup");
  b.login = QStringLiteral("backup");
  EXPECT_FALSE(a.Equals(b));
}

TEST(TimeoutsMirror, HoldCountInEqualityAssignKeepsTheChildAndAHoldOnlyReplyChangesItAlone) {
  KDB_Settings::TTimeouts mine(nullptr), copy(nullptr);
  mine.parking = 45;
  mine.hold->count = 3;
  copy.Assign(mine);
  // The child is remembered after the first Assign and compared after the second, so it is the
  // repeated copy into an existing child that must not replace it.
  auto* hold = copy.hold;
  // The count 4 against 3 makes the two differ although the child is the only thing changed. The
  // second Assign puts 3 back and they are equal again.
  copy.hold->count = 4;
  EXPECT_FALSE(copy.Equals(mine));
  copy.Assign(mine);
  EXPECT_TRUE(copy.Equals(mine));
  EXPECT_EQ(copy.hold, hold);

  Settings_TTimeouts w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  // The hold record is flagged together with its four fields, while parking stays unflagged and
  // keeps its 45.
  w.hold.NewState = sau_Changed;
  w.hold.val_.enabled = {sau_Changed, {true}};
  w.hold.val_.alert_period = {sau_Changed, {30}};
  w.hold.val_.count = {sau_Changed, {5}};
  w.hold.val_.timeout = {sau_Changed, {300}};
  mine.CopyFromX(w);
  EXPECT_EQ(mine.parking, 45);
  EXPECT_TRUE(mine.hold->enabled);
  EXPECT_EQ(mine.hold->alert_period, 30);
  EXPECT_EQ(mine.hold->count, 5);
  EXPECT_EQ(mine.hold->timeout, 300);
}

// ---- archive, e-mail and fax ----

TEST(ArchiveMirror, ANewObjectHoldsSevenOwnedElementsAtTheirFirstValues) {
  KDB_Settings::TArchiveSettings a(nullptr);
  EXPECT_TRUE(a.Password.isEmpty());
  // The list has its seven elements from the start, and nothing is added to it here. The loop
  // below relies on the count, hence the ASSERT.
  ASSERT_EQ(a.objects->Count(), 7);
  for (int i = 0; i < 7; ++i) {
    const KDB_Settings::TArchiveObject* o = a.objects->GetItem(i);
    EXPECT_FALSE(o->enabled);
    EXPECT_EQ(o->limit, 0);
    EXPECT_EQ(int(o->err_action), 0);  // stop archiving
    // The parent of each element is the settings object, not the list in between.
    EXPECT_EQ(o->KDBParent(), &a) << i;
  }
}

TEST(ArchiveMirror, AReplyFlaggingElementTwoAloneChangesIt) {
  KDB_Settings::TArchiveSettings a(nullptr);
  // Each element gets its own limit, 10 to 16, so a value that ended up at the wrong index would
  // be recognised.
  for (int i = 0; i < 7; ++i) a.objects->GetItem(i)->limit = 10 + i;
  Settings_TArchiveSettings w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  w.objects.NewState = sau_Changed;
  for (auto& e : w.objects.static_array_wrapper.static_array) e.NewState = sau_Same;
  auto& two = w.objects.static_array_wrapper.static_array[2];
  // Element 2 is flagged and changes from 12 to 500. The other six are marked as unchanged and
  // keep both their limit and their place, as in the white list.
  two.NewState = sau_Changed;
  two.val_.enabled = {sau_Changed, {true}};
  two.val_.limit = {sau_Changed, {500}};
  a.CopyFromX(w);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(a.objects->GetItem(i)->limit, i == 2 ? 500 : 10 + i) << i;
    EXPECT_EQ(a.objects->GetItem(i)->enabled, i == 2) << i;
  }
}

TEST(ArchiveMirror, IndexOfFindsTheFirstEqualValueAndSetItemCopiesIntoThePlace) {
  KDB_Settings::TArchiveSettings a(nullptr);
  // Elements 1 and 4 share the limit 7, and only 4 is enabled. Looking for an enabled 7 passes
  // over element 1 and gives 4; a disabled 7 gives 1. Every field has to match, not just the
  // limit.
  a.objects->GetItem(1)->limit = 7;
  a.objects->GetItem(4)->limit = 7;
  a.objects->GetItem(4)->enabled = true;
  KDB_Settings::TArchiveObject x(nullptr);
  x.limit = 7;
  x.enabled = true;
  EXPECT_EQ(a.objects->IndexOf(x), 4);
  x.enabled = false;
  EXPECT_EQ(a.objects->IndexOf(x), 1);
  KDB_Settings::TArchiveObject* place = a.objects->GetItem(3);
  x.limit = 99;
  // SetItem copies the fields into the element that is already there. The pointer taken before
  // stays valid, and x can be a local object because the list does not take it over.
  a.objects->SetItem(3, x);
  EXPECT_EQ(a.objects->GetItem(3), place);
  EXPECT_EQ(place->limit, 99);
}

TEST(MailAndFaxMirror, StartTlsIsSentAsTwoAndFaxTextsAreCut) {
  KDB_Settings::TEMailSettings m(nullptr);
  m.protocol = KDB_Settings::T_SMTP_Protocol::prot_SMTP_STARTTLS;
  Settings_TEMailSettings mw;
  std::memset(static_cast<void*>(&mw), 0, sizeof mw);
  m.CopyToX(mw);
  EXPECT_EQ(mw.protocol.NewState, sau_Changed);
  // The protocol is sent as a number, so the value 2 is part of what the other side understands.
  // Reordering the enumeration would change it.
  EXPECT_EQ(int(mw.protocol.val_), 2);
  KDB_Settings::TEMailSettings::FreeToXMem(mw);
  KDB_Settings::TFaxSettings f(nullptr);
  // The limits are 41 bytes for the company name and 24 for the number; 50 letters and 30 digits
  // are cut to exactly these.
  f.company_name = QString(50, QLatin1Char('n'));
  f.company_fax = QString(30, QLatin1Char('9'));
  Settings_TFaxSettings fw;
  std::memset(static_cast<void*>(&fw), 0, sizeof fw);
  f.CopyToX(fw);
  EXPECT_EQ(std::strlen(fw.company_name.val_), 41u);
  EXPECT_EQ(std::strlen(fw.company_fax.val_), 24u);
  KDB_Settings::TFaxSettings::FreeToXMem(fw);
}

// ---- miscellany: music on hold, text-to-speech and proxies ----

TEST(MiscellanyMirror, ANewObjectHasEmptyListsQuietOutputAndTheJackAsSource) {
  KDB_Settings::TMiscellany m(nullptr);
  EXPECT_EQ(m.phone_update_staggering, 0);
  // The nested audio and speech objects exist in a new object, so their lists can be counted right
  // away.
  EXPECT_EQ(m.audio_set->play_lists->Count(), 0);
  EXPECT_EQ(m.tts_realtime->servers->Count(), 0);
  EXPECT_EQ(m.audio_set->audio_output->audio_scr, KDB_Settings::TAudioOutputSource::aos_quiet);
  EXPECT_EQ(m.audio_set->music_src, KDB_Settings::TMusicOnHoldSource::moh_3_5mm);
}

TEST(MiscellanyMirror, PlaylistsAndTheirFilesHoldSixtyFour) {
  // The limit of 64 applies twice: to the files in one playlist and to the playlists of the audio
  // settings. The outer rows have no files flagged, so the second call counts playlists only.
  expect_read_overflow<KDB_Settings::TMusicOnHoldPlaylist, Settings_TMusicOnHoldPlaylist, X_Settings_TMusicOnHoldFile>(
      "files", 64, [](Settings_TMusicOnHoldPlaylist& w, std::uint32_t n, X_Settings_TMusicOnHoldFile* r) {
        w.files.NewState = sau_Changed;
        w.files.dynamic_array = {n, r};
      }, [](const KDB_Settings::TMusicOnHoldPlaylist& o) { return o.files->Count(); });
  expect_read_overflow<KDB_Settings::TAudioSettings, Settings_TAudioSettings, X_Settings_TMusicOnHoldPlaylist>(
      "playlists", 64, [](Settings_TAudioSettings& w, std::uint32_t n, X_Settings_TMusicOnHoldPlaylist* r) {
        w.play_lists.NewState = sau_Changed;
        w.play_lists.dynamic_array = {n, r};
      }, [](const KDB_Settings::TAudioSettings& o) { return o.play_lists->Count(); });
}

TEST(MiscellanyMirror, FileOrderCountsAndAnUnflaggedPlaylistIsLeftOut) {
  KDB_Settings::TMusicOnHoldPlaylist a(nullptr), b(nullptr);
  for (auto* p : {&a, &b})
    for (const char* n : {"one.wav", "two.wav"}) {
      auto* f = new KDB_Settings::TMusicOnHoldFile(p);
      // Playlist a takes the names as they come. For b each name is exchanged for the other:
      // strcmp gives 0 for "one.wav", so "two.wav" is stored first, and "one.wav" follows.
      f->name = QString::fromLatin1(p == &a ? n : (std::strcmp(n, "one.wav") ? "one.wav" : "two.wav"));
      p->files->Add(f);
    }
  EXPECT_FALSE(a.Equals(b));

  X_Settings_TMusicOnHoldPlaylist rows[3];
  std::memset(static_cast<void*>(rows), 0, sizeof rows);
  const char* names[] = {"Jazz", "Classic", "Pop"};
  for (int i = 0; i < 3; ++i) {
    // "Classic" in the middle is unflagged and is left out, so "Pop" moves from row 2 to item 1.
    rows[i].NewState = i == 1 ? sau_Same : sau_Changed;
    rows[i].val_.name = text(names[i]);
  }
  Settings_TAudioSettings w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  w.play_lists.NewState = sau_Changed;
  w.play_lists.dynamic_array = {3, rows};
  KDB_Settings::TAudioSettings s(nullptr);
  s.CopyFromX(w);
  ASSERT_EQ(s.play_lists->Count(), 2);
  EXPECT_EQ(s.play_lists->GetItem(0)->name, QStringLiteral("Jazz"));
  EXPECT_EQ(s.play_lists->GetItem(1)->name, QStringLiteral("Pop"));
}

TEST(MiscellanyMirror, ProxiesAreAssignedIntoTheirOwnChildrenAndSpeechUrlsCut) {
  KDB_Settings::TProxyConfig a(nullptr), b(nullptr);
  a.velm_proxy->address = QStringLiteral("proxy.example.org");
  a.velm_proxy->port = 3128;
  a.ui_proxy->enabled = true;
  // Both children of b are remembered before Assign. They must be the same objects afterwards and
  // hold a's values, so pointers to them that are held elsewhere stay valid.
  auto* velm = b.velm_proxy;
  auto* ui = b.ui_proxy;
  b.Assign(a);
  EXPECT_EQ(b.velm_proxy, velm);
  EXPECT_EQ(b.ui_proxy, ui);
  EXPECT_EQ(b.velm_proxy->address, QStringLiteral("proxy.example.org"));
  EXPECT_EQ(b.velm_proxy->port, 3128);
  EXPECT_TRUE(b.ui_proxy->enabled);
  KDB_Settings::TTSServer t(nullptr);
  // The address of a speech server is cut from 300 letters to 256 when it is written.
  t.url = QString(300, QLatin1Char('u'));
  Settings_TTSServer w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  t.CopyToX(w);
  EXPECT_EQ(std::strlen(w.url.val_), 256u);
  KDB_Settings::TTSServer::FreeToXMem(w);
}

}  // namespace
