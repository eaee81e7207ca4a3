// The Settings module the program uses, against velmsim (127.0.137.2): loading, the change
// messages, an edit committed and read back, and the music-on-hold playlist choices.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../../configdb/ConfigTransactions.h"
#include "../../uilib/AdminLoginSupport.h"
#include "GlobalSettings.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"

using namespace KDB_Settings;

namespace {

constexpr const char* kPassword = "Settings-Module-Pw1";

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Uilib_Environment);

struct System : Sim_Fixture {
  System() : Sim_Fixture(options()) {}
  static Velmsim_Options options() {
    Velmsim_Options o;
    o.address = 0x7F000000u | (137u << 8) | 2u;
    o.admin_password = kPassword;
    return o;
  }
};

std::vector<std::uint32_t>& Posted() {
  static std::vector<std::uint32_t> posted;
  return posted;
}

// One system and one logged-in connection for every test of this program: the module is a
// singleton that lives as long as the program.
class SettingsModuleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sys_ = new System;
    conn_ = new Admin_Connection(sys_->address(), kPassword);
    SetKDBNotifier([](std::uint32_t m) { Posted().push_back(m); });
    RegisterSettingsModule();
  }
  static void TearDownTestSuite() {
    SetKDBNotifier(nullptr);
    delete conn_;
    delete sys_;
  }
  static System* sys_;
  static Admin_Connection* conn_;
};
System* SettingsModuleTest::sys_ = nullptr;
Admin_Connection* SettingsModuleTest::conn_ = nullptr;

// Commits what was queued under `tx` and reloads what was sent, as the program's commit does.
void Commit() {
  ASSERT_EQ(config_test::commit_transaction(), 0);
  TKDBModulesList::Get().RefreshChanged();
}

}  // namespace

TEST_F(SettingsModuleTest, FirstUseLoadsEverythingAndAnnouncesFiveVariables) {
  ASSERT_TRUE(conn_->ok());
  Posted().clear();
  _TSettingsModule& m = SettingsModule();
  EXPECT_EQ(Posted(), (std::vector<std::uint32_t>{2367, 2352, 2254, 2368, 2369}));
  EXPECT_EQ(m.Options(), (TKDBUpdateOptions{kuoCompareB4Saving, kuoNotify}));
  EXPECT_EQ(m.sip()->TCP_Port, 5060);  // the system's seeded value
  Posted().clear();
  EXPECT_EQ(&SettingsModule(), &m);
  EXPECT_TRUE(Posted().empty());
}

TEST_F(SettingsModuleTest, PlaylistChoicesAndChecks) {
  QStringList items{"stale"};
  GetMusicOnHoldPlaylists(items);
  EXPECT_EQ(items, (QStringList{"Do not change", "Default"}));
  struct Case {
    const char* name;
    bool exists;
  };
  for (const Case& c : {Case{"", true}, Case{"Default", true}, Case{"default", false},
                        Case{"Do not change", false}, Case{"Jazz", false}})
    EXPECT_EQ(MoHPlaylistExists(QString::fromUtf8(c.name)), c.exists) << c.name;
}

TEST_F(SettingsModuleTest, EditedPlaylistsAreSentReloadedAndOffered) {
  _TSettingsModule& m = SettingsModule();
  std::unique_ptr<TMiscellany> misc(m.Clone_misc());
  auto* jazz = TMusicOnHoldPlaylist::CreateInstance(misc->audio_set->play_lists->Parent());
  jazz->name = "Jazz";
  misc->audio_set->play_lists->Add(jazz);
  // An unchanged copy of another variable is left out; the edited misc is sent alone.
  std::unique_ptr<TRTPSettings> rtp(m.Clone_rtp());
  TransactionDescription tx{};
  ASSERT_TRUE(config_test::start_transaction(&tx));
  Posted().clear();
  m.QueueForUpdate(tx, {misc.get(), rtp.get()});
  EXPECT_TRUE(m.Updated(var_misc));
  EXPECT_FALSE(m.Updated(var_rtp));
  Commit();
  EXPECT_TRUE(Posted().empty());  // misc has no change message, rtp was not sent
  EXPECT_FALSE(m.Updated(var_misc));
  QStringList items;
  GetMusicOnHoldPlaylists(items);
  EXPECT_EQ(items, (QStringList{"Do not change", "Default", "Jazz"}));
  EXPECT_TRUE(MoHPlaylistExists("Jazz"));
}

// What the module held when each change message went out: the message, sip's TCP port and rtp's
// first port.
struct Announced {
  std::uint32_t message;
  int sip_port, rtp_port;
  bool operator==(const Announced&) const = default;
};
std::vector<Announced>& AnnouncedLog() {
  static std::vector<Announced> log;
  return log;
}

TEST_F(SettingsModuleTest, SipAndRtpSentTogetherAreEachAnnouncedRightAfterTheirOwnReload) {
  _TSettingsModule& m = SettingsModule();
  std::unique_ptr<TSIPSettings> sip(m.Clone_sip());
  std::unique_ptr<TRTPSettings> rtp(m.Clone_rtp());
  const int old_sip = sip->TCP_Port, old_rtp = rtp->first_port;
  sip->TCP_Port = old_sip + 1;
  rtp->first_port = old_rtp + 2;
  TransactionDescription tx{};
  ASSERT_TRUE(config_test::start_transaction(&tx));
  m.QueueForUpdate(tx, {sip.get(), rtp.get()});
  EXPECT_TRUE(m.Updated(var_sip));
  EXPECT_TRUE(m.Updated(var_rtp));
  AnnouncedLog().clear();
  SetKDBNotifier([](std::uint32_t msg) {
    AnnouncedLog().push_back({msg, SettingsModule().sip()->TCP_Port, SettingsModule().rtp()->first_port});
  });
  Commit();
  SetKDBNotifier([](std::uint32_t msg) { Posted().push_back(msg); });
  // The sip message finds sip reloaded and rtp not yet; the rtp message finds both.
  EXPECT_EQ(AnnouncedLog(), (std::vector<Announced>{{2367, old_sip + 1, old_rtp}, {2369, old_sip + 1, old_rtp + 2}}));
  EXPECT_FALSE(m.Updated(var_sip));
  EXPECT_FALSE(m.Updated(var_rtp));
}

TEST_F(SettingsModuleTest, ACdrChangeIsReloadedAloneAndSilently) {
  _TSettingsModule& m = SettingsModule();
  std::unique_ptr<TCDRSettings> cdr(m.Clone_cdr());
  cdr->receiver->endpoint->host = QStringLiteral("cdr.example.test");
  TransactionDescription tx{};
  ASSERT_TRUE(config_test::start_transaction(&tx));
  m.QueueForUpdate(tx, {cdr.get()});
  for (int v = var_sip; v <= var_cluster; ++v)
    EXPECT_EQ(m.Updated(TSettingsVar(v)), v == var_cdr) << "variable " << v;
  Posted().clear();
  Commit();
  EXPECT_TRUE(Posted().empty());
  EXPECT_EQ(m.cdr()->receiver->endpoint->host, QStringLiteral("cdr.example.test"));
  EXPECT_FALSE(m.Updated(var_cdr));
}

TEST_F(SettingsModuleTest, ObjectsOfNoVariableOrTwiceTheSameAreRefused) {
  _TSettingsModule& m = SettingsModule();
  TransactionDescription tx{};
  ASSERT_TRUE(config_test::start_transaction(&tx));
  std::unique_ptr<TRange> range(TRange::CreateInstance(nullptr));
  try {
    m.QueueForUpdate(tx, {range.get()});
    ADD_FAILURE() << "not refused";
  } catch (const EKDBNotAVariable& e) {
    EXPECT_STREQ(e.what(), "The object is not a variable in the module Settings.");
  }
  // A list item of a variable's object is no variable either.
  std::unique_ptr<TLDAPClientConnect> server(TLDAPClientConnect::CreateInstance(nullptr));
  EXPECT_THROW(m.QueueForUpdate(tx, {server.get()}), EKDBNotAVariable);
  std::unique_ptr<TSIPSettings> a(m.Clone_sip()), b(m.Clone_sip());
  a->TCP_Port = 5070;
  b->TCP_Port = 5080;
  EXPECT_THROW(m.QueueForUpdate(tx, {a.get(), b.get()}), EKDBDuplicatedVariable);
}
