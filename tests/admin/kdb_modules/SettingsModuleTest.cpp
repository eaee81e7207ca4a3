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
  std::unique_ptr<TSIPSettings> a(m.Clone_sip()), b(m.Clone_sip());
  a->TCP_Port = 5070;
  b->TCP_Port = 5080;
  EXPECT_THROW(m.QueueForUpdate(tx, {a.get(), b.get()}), EKDBDuplicatedVariable);
}
