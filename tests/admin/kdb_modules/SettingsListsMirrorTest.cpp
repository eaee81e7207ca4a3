// Records of the Settings and SIP-profile mirrors on their own: the web servers and the cluster
// white list, the CSTA accounts and the SIP profiles: what new objects hold and write, what a read
// takes, where texts are cut, the list maxima, and when two objects are equal.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "KDBMirror_Settings.h"
#include "KDBMirror_SipProfiles.h"

namespace {

// The union only borrows the text: the cast drops const to fit the field type, and nothing is
// allocated. Use it for records that are read with CopyFromX, and never pass such a record to
// FreeToXMem, which would try to release a string literal.
XStringUnion text(const char* s) { return {sau_Changed, {const_cast<char*>(s)}}; }

// ---- web servers and cluster white list ----

TEST(WebSettingsMirror, ANewObjectHasThreeDisabledServersAndIsWrittenWithEveryFlagSet) {
  KDB_Settings::TWebSettings s(nullptr);
  Settings_TWebSettings w;
  // Clearing the record first gives every field a known content before CopyToX runs. The cast to
  // void pointer keeps compilers from warning about memset on a class type.
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  s.CopyToX(w);
  // The two arrays run in parallel: index 0 is api, 1 is admin and 2 is phone in both. One loop
  // can so check the object and what was written for it, and the traced index tells which server
  // failed.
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
    ASSERT_EQ(written[i]->NewState, sau_Changed);
    const Settings_TWebServerConfig& c = written[i]->val_;
    // Flags exist on two levels, one for the server record and one for each field in it, and a
    // write of the whole object must set both.
    for (StateAfterUpdate f : {c.enabled.NewState, c.port.NewState, c.ssl.NewState, c.default_crt.NewState,
                               c.verify_client.NewState})
      EXPECT_EQ(f, sau_Changed);
    EXPECT_EQ(c.port.val_, 0);
  }
}

TEST(WebSettingsMirror, TheAdministrationPortAloneMakesTwoObjectsDiffer) {
  KDB_Settings::TWebSettings a(nullptr), b(nullptr);
  EXPECT_TRUE(a.Equals(b));
  // Everything else keeps its default, so the port, 0 against 8443, is the single difference. It
  // must be found from either side.
  b.admin->port = 8443;
  EXPECT_FALSE(a.Equals(b));
  EXPECT_FALSE(b.Equals(a));
}

TEST(ClusterWhiteListMirror, ANewListHoldsFiveZerosWrittenEachFlagged) {
  KDB_Settings::TClusterWhiteList l(nullptr);
  // The member count is fixed at five from the start, which is why the tests here use SetItem by
  // index and never Add.
  ASSERT_EQ(l.members->Count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(l.members->GetItem(i), 0u);
  Settings_TClusterWhiteList w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  l.CopyToX(w);
  ASSERT_EQ(w.members.NewState, sau_Changed);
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
  // The list as a whole is flagged, so that the flags of the single members decide what is taken.
  w.members.NewState = sau_Changed;
  // The unflagged members carry a conspicuous value. If the read took one of them anyway,
  // 0xFFFFFFFF would replace an address from before.
  for (auto& m : w.members.static_array_wrapper.static_array) m = {sau_Same, {0xFFFFFFFFu}};
  w.members.static_array_wrapper.static_array[2] = {sau_Changed, {0xC0A80001u}};
  l.CopyFromX(w);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(l.members->GetItem(i), i == 2 ? 0xC0A80001u : before[i]) << i;
}

TEST(ClusterWhiteListMirror, TheSameMembersInAnotherOrderAreNotEqual) {
  KDB_Settings::TClusterWhiteList a(nullptr), b(nullptr);
  // One list runs from 1 to 5 and the other from 5 to 1. The middle member is 3 in both, so the
  // difference lies in the other four positions.
  for (int i = 0; i < 5; ++i) {
    a.members->SetItem(i, std::uint32_t(i + 1));
    b.members->SetItem(i, std::uint32_t(5 - i));
  }
  EXPECT_FALSE(a.Equals(b));
  for (int i = 0; i < 5; ++i) b.members->SetItem(i, std::uint32_t(i + 1));
  EXPECT_TRUE(a.Equals(b));
}

// ---- CSTA accounts ----

KDB_Settings::TCSTAAccount* account(KDB_Settings::TCSTServerAccounts& owner, const QString& name) {
  // The caller must add the account to the owner's list, because passing the owner as parent does
  // not put it there.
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
  // An empty list is still flagged as changed. The record thereby says that there are no accounts,
  // which is different from saying nothing about them.
  EXPECT_EQ(w.account.NewState, sau_Changed);
  EXPECT_EQ(w.account.dynamic_array.len, 0u);
  KDB_Settings::TCSTServerAccounts::FreeToXMem(w);
}

// 32 accounts are read whole; a 33rd is the overflow with maximum 32 after the first 32.
TEST(CstaAccountsMirror, ThirtyTwoAccountsAreReadAndAThirtyThirdOverflows) {
  // The record below only points at these rows, so the vector has to outlive the reads.
  std::vector<X_Settings_TCSTAAccount> rows(33);
  std::memset(static_cast<void*>(rows.data()), 0, sizeof(X_Settings_TCSTAAccount) * rows.size());
  for (auto& r : rows) {
    r.NewState = sau_Changed;
    r.val_.name = text("crm");
  }
  Settings_TCSTServerAccounts w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  w.account.NewState = sau_Changed;
  // The same 33 rows serve both reads, and only the stated length differs: 32 here, 33 for the
  // second object.
  w.account.dynamic_array = {32, rows.data()};
  KDB_Settings::TCSTServerAccounts s(nullptr);
  s.CopyFromX(w);
  EXPECT_EQ(s.account->Count(), 32);
  w.account.dynamic_array = {33, rows.data()};
  KDB_Settings::TCSTServerAccounts t(nullptr);
  // A try block instead of EXPECT_THROW, because the limit carried by the exception is checked as
  // well. ADD_FAILURE covers the case in which nothing is thrown.
  try {
    t.CopyFromX(w);
    ADD_FAILURE() << "33 accounts read";
  } catch (const EKDBArrayOverflow& e) {
    EXPECT_EQ(e.ListLimit, 32);
  }
  // The overflow does not undo the read: the accounts added before it stay in the list.
  EXPECT_EQ(t.account->Count(), 32);
}

// A password is cut to 256 bytes, a name to 64 bytes: 40 two-byte characters go as the first 32.
TEST(CstaAccountsMirror, PasswordAndNameAreCutToTheirOwnMaxima) {
  KDB_Settings::TCSTServerAccounts s(nullptr);
  auto* a = account(s, QString(40, QChar(0x00E9)));
  a->password = QString(300, QLatin1Char('p'));
  s.account->Add(a);
  Settings_TCSTServerAccounts w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  s.CopyToX(w);
  ASSERT_EQ(w.account.dynamic_array.len, 1u);
  // This refers to memory that belongs to the written record, so it may be used only until
  // FreeToXMem is called below.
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
    // The middle row is the unflagged one, so that a gap or a wrong shift would show in the rows
    // after it.
    rows[i].NewState = i == 1 ? sau_Same : sau_Changed;
    rows[i].val_.name = text(names[i]);
  }
  Settings_TCSTServerAccounts w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  w.account.NewState = sau_Changed;
  w.account.dynamic_array = {3, rows};
  KDB_Settings::TCSTServerAccounts s(nullptr);
  s.CopyFromX(w);
  // The remaining accounts close up, with recorder moving from index 2 to 1. This differs from the
  // white list, where an unflagged member keeps its place and its old value.
  ASSERT_EQ(s.account->Count(), 2);
  EXPECT_EQ(s.account->GetItem(0)->name, QStringLiteral("crm"));
  EXPECT_EQ(s.account->GetItem(1)->name, QStringLiteral("recorder"));
}

// ---- SIP profiles ----

TEST(SipProfilesMirror, ThirtyThreeProfilesReadOverflowAtThirtyTwo) {
  std::vector<X_SipProfiles_TSIPProfile> rows(33);
  std::memset(static_cast<void*>(rows.data()), 0, sizeof(X_SipProfiles_TSIPProfile) * rows.size());
  for (auto& r : rows) {
    r.NewState = sau_Changed;
    r.val_.Name = text("p");
  }
  SipProfiles_TUserSIPProfiles w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  // The profile list follows the same rule as the accounts: 32 entries are kept and the next one
  // raises the overflow with limit 32.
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
  KDB_SipProfiles::TSIPProfile a(nullptr), b(nullptr);
  a.Name = QStringLiteral("Provider");
  b.Name = QStringLiteral("provider");
  EXPECT_FALSE(a.Equals(b));
  // With the names made the same, the objects are equal again, which shows that the letter case
  // was the only difference.
  b.Name = a.Name;
  EXPECT_TRUE(a.Equals(b));
  a.Display = QString(40, QLatin1Char('d'));
  SipProfiles_TSIPProfile w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  a.CopyToX(w);
  // The length is taken from the written text itself, before it is freed: 40 single-byte letters
  // become 32.
  EXPECT_EQ(std::strlen(w.Display.val_), 32u);
  KDB_SipProfiles::TSIPProfile::FreeToXMem(w);
}

}  // namespace
