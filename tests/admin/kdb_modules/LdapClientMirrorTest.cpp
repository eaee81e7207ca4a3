// The directory (LDAP) client settings of the mirror on their own: a new object written whole,
// texts cut to their own maxima, server order in equality, a read that flags one half only, and
// time stamps as unsigned 32-bit values.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "KDBMirror_Settings.h"

using namespace KDB_Settings;

namespace {

// Returns the wire record by value, with its pointers still leading to memory allocated by
// CopyToX. The caller must pass the result to FreeToXMem once, after the last use of its texts and
// lists.
Settings_TLDAPClientSettings written(TLDAPClientSettings& s) {
  Settings_TLDAPClientSettings w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  s.CopyToX(w);
  return w;
}

TEST(LdapClientMirror, ANewObjectIsEmptyAndWrittenWithEveryFlagSet) {
  TLDAPClientSettings s(nullptr);
  ASSERT_NE(s.auth, nullptr);
  ASSERT_NE(s.sync, nullptr);
  EXPECT_FALSE(s.auth->enabled);
  EXPECT_FALSE(s.sync->enabled);
  EXPECT_TRUE(s.auth->search_base.isEmpty() && s.auth->default_domain.isEmpty() && s.auth->search_filter.isEmpty());
  EXPECT_TRUE(s.auth->cred->name.isEmpty() && s.auth->cred->passwd.isEmpty());
  EXPECT_EQ(s.auth->srv->Count(), 0);
  EXPECT_EQ(s.sync->id_fld_candidate->Count(), 0);
  EXPECT_EQ(s.sync->contracts->Count(), 0);
  EXPECT_EQ(s.sync->last_used_sync_cfg_id, 0);

  Settings_TLDAPClientSettings w = written(s);
  // The outer flags come first: a half whose own flag is not set is skipped by a reader, whatever
  // its fields say.
  ASSERT_EQ(w.sync.NewState, sau_Changed);
  ASSERT_EQ(w.auth.NewState, sau_Changed);
  const Settings_TLDAPClientSync& y = w.sync.val_;
  // Empty and false fields are flagged as well, so a new object overwrites the stored settings
  // completely instead of leaving old values in place.
  for (StateAfterUpdate f : {y.enabled.NewState, y.ldap_record_id_fld.NewState, y.id_fld_candidate.NewState,
                             y.search_filter.NewState, y.default_search_filter.NewState, y.contracts.NewState,
                             y.last_used_sync_cfg_id.NewState})
    EXPECT_EQ(f, sau_Changed);
  // An empty list goes out flagged as changed with length 0, which says that the list is empty
  // rather than that it is untouched.
  EXPECT_EQ(y.id_fld_candidate.dynamic_array.len, 0u);
  EXPECT_EQ(y.contracts.dynamic_array.len, 0u);
  const Settings_TLDAPClientAuth& a = w.auth.val_;
  for (StateAfterUpdate f : {a.enabled.NewState, a.search_base.NewState, a.default_domain.NewState,
                             a.search_filter.NewState, a.cred.NewState, a.cred.val_.name.NewState,
                             a.cred.val_.passwd.NewState, a.srv.NewState})
    EXPECT_EQ(f, sau_Changed);
  EXPECT_EQ(a.srv.dynamic_array.len, 0u);
  TLDAPClientSettings::FreeToXMem(w);
}

// Each text is cut to its own maximum: the bind name to 1024 bytes, the authentication filter to
// 256, while the synchronisation filter of the same length goes whole.
TEST(LdapClientMirror, TextsAreCutToTheirOwnMaxima) {
  TLDAPClientSettings s(nullptr);
  s.auth->cred->name = QString(1100, QLatin1Char('n'));
  s.auth->search_filter = QString(300, QLatin1Char('f'));
  s.sync->search_filter = QString(300, QLatin1Char('f'));
  Settings_TLDAPClientSettings w = written(s);
  // The texts are plain ASCII, so bytes and characters count the same: 1100 becomes 1024, and 300
  // becomes 256 or stays 300.
  EXPECT_EQ(std::strlen(w.auth.val_.cred.val_.name.val_), 1024u);
  EXPECT_EQ(std::strlen(w.auth.val_.search_filter.val_), 256u);
  EXPECT_EQ(std::strlen(w.sync.val_.search_filter.val_), 300u);
  TLDAPClientSettings::FreeToXMem(w);
}

// Builds a server entry for the caller to add to a list, which then owns it. The timeout is the
// same for all, so entries differ by host and port alone.
TLDAPClientConnect* server(TKDBObject* owner, const char* host, int port) {
  auto* c = new TLDAPClientConnect(owner);
  c->host = QString::fromLatin1(host);
  c->port = port;
  c->timeout = 30;
  return c;
}

TEST(LdapClientMirror, ServersInAnotherOrderAreNotEqual) {
  TLDAPClientSettings a(nullptr), b(nullptr);
  a.auth->srv->Add(server(a.auth, "dir1", 636));
  a.auth->srv->Add(server(a.auth, "dir2", 389));
  b.auth->srv->Add(server(b.auth, "dir1", 636));
  b.auth->srv->Add(server(b.auth, "dir2", 389));
  // Equality is established first, so that the difference found below can come from the order
  // alone.
  EXPECT_TRUE(a.Equals(b));
  // Removing entry 0 and adding the same server again turns dir1, dir2 into dir2, dir1. The set of
  // servers is unchanged.
  b.auth->srv->Delete(0);
  b.auth->srv->Add(server(b.auth, "dir1", 636));
  EXPECT_FALSE(a.Equals(b));
}

// A reply that flags only the authentication half leaves the synchronisation half whole; the
// largest unsigned time stamps arrive unchanged.
TEST(LdapClientMirror, AReadFlaggingOneHalfLeavesTheOther) {
  TLDAPClientSettings s(nullptr);
  s.sync->search_filter = QStringLiteral("(objectClass=person)");
  auto* kept = new TLDAPClientSyncContract(s.sync);
  kept->cfg_name = QStringLiteral("Head office");
  s.sync->contracts->Add(kept);

  Settings_TLDAPClientSettings w;
  std::memset(static_cast<void*>(&w), 0, sizeof w);
  // The synchronisation half of the record is all zero. If it were read despite this flag, the
  // filter and the contract set above could be lost.
  w.sync.NewState = sau_Same;
  w.auth.NewState = sau_Changed;
  w.auth.val_.enabled = {sau_Changed, {true}};
  // A writable array, since the wire field takes a char pointer. The record points to local
  // variables, so it must not be given to FreeToXMem. The array also has to outlive the second
  // read, where the authentication half is still flagged.
  char base[] = "dc=example,dc=org";
  w.auth.val_.search_base = {sau_Changed, {base}};
  s.CopyFromX(w);
  EXPECT_TRUE(s.auth->enabled);
  EXPECT_EQ(s.auth->search_base, QStringLiteral("dc=example,dc=org"));
  EXPECT_EQ(s.sync->search_filter, QStringLiteral("(objectClass=person)"));
  ASSERT_EQ(s.sync->contracts->Count(), 1);
  EXPECT_EQ(s.sync->contracts->GetItem(0)->cfg_name, QStringLiteral("Head office"));

  X_Settings_TLDAPClientSyncContract contract;
  std::memset(static_cast<void*>(&contract), 0, sizeof contract);
  contract.NewState = sau_Changed;
  // 0xFFFFFFFF is 4294967295 and would turn into -1 in a signed 32-bit field. The other stamp is
  // one lower, so swapped fields would show.
  contract.val_.next_sync_tstamp = {sau_Changed, {0xFFFFFFFFul}};
  contract.val_.last_sync_tstamp = {sau_Changed, {0xFFFFFFFEul}};
  w.sync.NewState = sau_Changed;
  // A list of one element that points to the local contract, which must stay alive until CopyFromX
  // returns.
  w.sync.val_.contracts = {sau_Changed, {1, &contract}};
  s.CopyFromX(w);
  // The count stays 1 although a contract was there before: a changed list is not appended to the
  // old one.
  ASSERT_EQ(s.sync->contracts->Count(), 1);
  EXPECT_EQ(s.sync->contracts->GetItem(0)->next_sync_tstamp, 0xFFFFFFFFu);
  EXPECT_EQ(s.sync->contracts->GetItem(0)->last_sync_tstamp, 0xFFFFFFFEu);
  // Writes the object out again to check the unsigned value in the other direction. This record's
  // memory comes from CopyToX, so unlike w it is freed.
  Settings_TLDAPClientSettings back = written(s);
  EXPECT_EQ(back.sync.val_.contracts.dynamic_array.val[0].val_.next_sync_tstamp.val_, 0xFFFFFFFFul);
  TLDAPClientSettings::FreeToXMem(back);
}

}  // namespace
