// The outbound dialer's vocabulary: the display tables (delays stored as chosen), the campaign
// type names, the call-list id scheme, the custom-field value checks, the id translation, and the
// manager change list against velmsim (127.0.0.241).
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QListWidget>
#include <QRadioButton>

#include "ODTypes.h"
#include "ScreenPicture.h"
#include "core/CentralLists.h"
#include "core/SystemServices.h"
#include "core/VelmUsers.h"
#include "core/VelmExceptions.h"
#include "sim/Sim_Fixture.h"
#include "../../central/CentralTestSupport.h"

using namespace central_test;

namespace {

// Each table is pinned by sample values, then walked as a whole, so an entry added later is
// covered by the loop without a new line here.
TEST(ODTypes, TablesNamesAndIds) {
  // Two and three days are their own delays and check periods.
  EXPECT_EQ(sODRedialDelay.TextOf(2880), QStringLiteral("Redial after 2 days"));
  // Redial delays count minutes (3 * 1440 = 4320), while the check periods below count seconds (3
  // * 86400 = 259200). A value moved between the two tables needs converting.
  EXPECT_EQ(sODRedialDelay.TextOf(4320), QStringLiteral("Redial after 3 days"));
  EXPECT_EQ(sODRedialDelay.TextOf(1440), QStringLiteral("Redial after 1 day"));
  EXPECT_EQ(sODCheckEvery.TextOf(259200), QStringLiteral("3 days"));
  EXPECT_EQ(sODCheckEvery.TextOf(172800), QStringLiteral("2 days"));
  // Looking up an entry's own value must give back its index. Two entries sharing a value would
  // fail, since one lookup cannot return both positions.
  for (const TODChoices* t : {&sODRedialDelay, &sODCheckEvery, &sODRemoveOlderThan, &sODAutoDestroyPeriodNames})
    for (int i = 0; i < t->Count; ++i) EXPECT_EQ(t->IndexOf(t->Items[i].Value), i) << t->Items[i].Text;
  EXPECT_EQ(sODCallResults.Texts().size(), 8);
  EXPECT_EQ(GetSystemServiceByTypeName(QStringLiteral("Single Instance")), 12);
  // An unknown name falls back to 11, the number of "Multi Instance", whereas an unknown number
  // gives an empty name, so the two directions are not symmetric for bad input.
  EXPECT_EQ(GetSystemServiceByTypeName(QStringLiteral("nonsense")), 11);
  EXPECT_EQ(GetTypeNameBySystemService(11), QStringLiteral("Multi Instance"));
  EXPECT_EQ(GetTypeNameBySystemService(3), QString());
  // The list number sits in the upper 16 bits of the second part: 7 << 16 | 3 is 0x70003, which
  // yields 7, and neither the low 3 nor the leading 5 matters.
  EXPECT_EQ(CallListNumberOf(DB_ID{5, 7 << 16 | 3}), 7);
  // With all bits set the upper half reads as unsigned 65535, not as -1.
  EXPECT_EQ(CallListNumberOf(DB_ID{0, -1}), 0xFFFF);
}

TEST(ODTypes, CustomFieldValueChecks) {
  // Doubles may lack digits ("+", "." and "-." pass) but not be empty, and take no exponent.
  // Integers must fit their range, so 99999999999 fails. Dates need two-digit month and day,
  // slashes and a real calendar day. For times, 123:4 passes but 100:59 does not, although its
  // minutes are in range.
  const struct {
    const char* text;
    int type;
    bool ok;
  } cases[] = {
      {"", odvft::VFT_STRING, true},      {"12", odvft::VFT_INTEGER, true},     {"-7", odvft::VFT_INTEGER, true},    {"0x1F", odvft::VFT_INTEGER, false},
      {"1 2", odvft::VFT_INTEGER, false}, {"99999999999", odvft::VFT_INTEGER, false},
      {"+", odvft::VFT_DOUBLE, true},     {".", odvft::VFT_DOUBLE, true},       {"12.5", odvft::VFT_DOUBLE, true},   {"-.", odvft::VFT_DOUBLE, true},
      {"1.2.3", odvft::VFT_DOUBLE, false}, {"1+2", odvft::VFT_DOUBLE, false},   {"", odvft::VFT_DOUBLE, false},      {"1e5", odvft::VFT_DOUBLE, false},
      {"02/29/2024", odvft::VFT_DATE, true}, {"02/30/2023", odvft::VFT_DATE, false}, {"2/3/2023", odvft::VFT_DATE, false},
      {"02-28-2023", odvft::VFT_DATE, false}, {"7:05", odvft::VFT_TIME, true},  {"123:4", odvft::VFT_TIME, true},    {"7:60", odvft::VFT_TIME, false},
      {":30", odvft::VFT_TIME, false},    {"12345", odvft::VFT_TIME, false},    {"100:59", odvft::VFT_TIME, false},  {"1", odvft::VFT_UNDEF, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CheckCustomFieldDataType(QString::fromUtf8(c.text), c.type), c.ok) << c.text << " as " << c.type;
}

// Old and new ids are paired through PlanName: "Sales" links {0, -5} to {1, 40}, while "Other" has
// no old partner and plays no part in the lookups.
TEST(ODTypes, IdTranslationByName) {
  TVelmSystemServiceList before, after;
  auto add = [](TVelmSystemServiceList& l, const char* name, DB_ID id) {
    auto* s = new TVelmSystemService;
    s->PlanName = QLatin1String(name);
    s->PlanID = id;
    l.Add(s);
  };
  add(before, "Sales", DB_ID{0, -5});
  add(before, "Renamed", DB_ID{0, -6});
  add(after, "Sales", DB_ID{1, 40});
  add(after, "Other", DB_ID{1, 41});
  TDBIDPairList pairs;
  pairs.LoadOldIds(before);
  pairs.LoadNewIds(after);
  EXPECT_TRUE(DB_IDEquals(pairs.GetNewId(DB_ID{0, -5}), DB_ID{1, 40}));
  // A known old id without a new partner gives {0, 0}, distinct from the FAKE_ID returned for an
  // id that was never loaded, so a caller can tell the two apart.
  EXPECT_TRUE(DB_IDEquals(pairs.GetNewId(DB_ID{0, -6}), DB_ID{0, 0}));  // name vanished
  EXPECT_TRUE(DB_IDEquals(pairs.GetNewId(DB_ID{0, -9}), FAKE_ID));      // never loaded
}

TEST(ODTypes, TheCallResultDialogEnablesTheListForSpecifiedResults) {
  TdlgCallResult d;
  EXPECT_EQ(d.clbCallResults->count(), 8);
  EXPECT_FALSE(d.clbCallResults->isEnabled());
  // Checking the button in code emits its toggled signal just as a click does, so the list's state
  // follows without a mouse event.
  d.rbSpecified->setChecked(true);
  EXPECT_TRUE(d.clbCallResults->isEnabled());
  d.SetChecked({1, 2});
  // The extra parentheses keep the preprocessor from splitting the macro's arguments at the comma
  // inside the braces.
  EXPECT_EQ(d.Checked(), (std::vector<int>{1, 2}));
  // The size is fixed before the window is shown, because the grabbed image is compared with a
  // stored picture.
  d.resize(300, 300);
  d.show();
  screenpicture::Settle(100);
  screenpicture::Compare(d.grab().toImage(), QStringLiteral(VELM_SCREENS_DIR), QStringLiteral("CallResultSelection"));
}

constexpr const char* kODPassword = "OD-Types-Pw-241";

// The simulator is a member, so it is running before SetUp and outlives TearDown, and each test
// starts with a new one holding no assignments from another test.
class ManagerChain : public ::testing::Test {
protected:
  void SetUp() override {
    Sim_DataManager& dm = system.sim->datamanager();
    // Users 301 to 303 (mgr0 to mgr2) are added before the login, so that the user list loaded
    // with it already contains them.
    for (int i = 0; i < 3; ++i)
      other_admin(dm, Sim_DataManager::kAdd, Sim_DataManager::kUser, user_row(std::to_string(301 + i), "mgr" + std::to_string(i)));
    ASSERT_TRUE(login_and_load(QStringLiteral("127.0.0.241"), QLatin1String(kODPassword)));
  }
  void TearDown() override {
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  // The password must be the one SetUp logs in with, and 241 matches the last part of its address.
  Sim_Fixture system{sim_options(0, 241, kODPassword)};
};

TEST_F(ManagerChain, PendingChangesUndoAndSubmit) {
  const TVelmUserList* users = CentralLists().VelmUsers;
  ASSERT_TRUE(users && users->Count() >= 2);
  const DB_ID campaign{0, 77}, u1 = users->VelmUsers(0)->UserId, u2 = users->VelmUsers(1)->UserId;
  TManagerActionChain chain;
  chain.LoadFromVelm();
  EXPECT_EQ(chain.Count(), 0);
  chain.Add(campaign, u1);
  chain.Add(campaign, u2);
  ASSERT_EQ(chain.Count(), 2);
  EXPECT_EQ(chain.Items(0).ActionType, matAdd);
  // Deleting a pending addition drops it; nothing goes to the system for it.
  chain.Delete(campaign, u2);
  EXPECT_EQ(chain.Count(), 1);
  chain.SubmitToVelm();
  // A new row carries FAKE_ID until the store gives it a real id.
  EXPECT_FALSE(DB_IDEquals(chain.Items(0).Id, FAKE_ID));
  chain.ResetActionType();

  TManagerActionChain loaded;
  loaded.LoadFromVelm();
  ASSERT_EQ(loaded.Count(), 1);
  EXPECT_EQ(loaded.Items(0).ActionType, matNone);
  EXPECT_TRUE(DB_IDEquals(loaded.Items(0).UserId, u1));
  EXPECT_TRUE(DB_IDEquals(loaded.Items(0).CampaignId, campaign));
  // Removing and adding again restores the stored assignment.
  loaded.Delete(campaign, u1);
  // Deleting a stored assignment only marks it. The row stays in the chain but no longer counts as
  // existing, which lets the following Add turn the same row back to matNone instead of appending
  // a second one.
  EXPECT_FALSE(loaded.CheckManagerExists(campaign, u1));
  loaded.Add(campaign, u1);
  EXPECT_EQ(loaded.Items(0).ActionType, matNone);
  loaded.Delete(campaign, u1);
  loaded.SubmitToVelm();
  loaded.ResetActionType();
  EXPECT_EQ(loaded.Count(), 0);
  // A fresh chain reads the system's own state, which proves the removal was stored and not merely
  // dropped locally.
  TManagerActionChain empty;
  empty.LoadFromVelm();
  EXPECT_EQ(empty.Count(), 0);

  // The user list decides who is listed: pending removals count as available.
  {
    const DB_ID u = users->VelmUsers(0)->UserId;
    // This chain is neither loaded nor submitted, so both filters are checked on pending changes
    // alone: one addition moves one user from the available side to the managers, and deleting it
    // moves the user back.
    TManagerActionChain c;
    c.Add(campaign, u);
    EXPECT_EQ(c.GetFilteredManagers(campaign).size(), 1u);
    EXPECT_EQ(int(c.GetFilteredUsers(campaign).size()), users->Count() - 1);
    c.Delete(campaign, u);
    EXPECT_EQ(c.GetFilteredManagers(campaign).size(), 0u);
    EXPECT_EQ(int(c.GetFilteredUsers(campaign).size()), users->Count());
  }
}


// A refused call stops the store where it happened: what went out before it stays done, what comes
// after stays pending; a failed read leaves the chain as it was.
TEST_F(ManagerChain, ARefusedCallStopsTheStoreAndAFailedReadKeepsTheChain) {
  const TVelmUserList* users = CentralLists().VelmUsers;
  ASSERT_TRUE(users && users->Count() >= 3);
  const DB_ID campaign{0, 78}, u1 = users->VelmUsers(0)->UserId, u2 = users->VelmUsers(1)->UserId,
              u3 = users->VelmUsers(2)->UserId;
  {
    TManagerActionChain stored;
    stored.Add(campaign, u1);
    stored.Add(campaign, u2);
    stored.SubmitToVelm();
  }
  TManagerActionChain chain;
  chain.LoadFromVelm();
  ASSERT_EQ(chain.Count(), 2);
  // The later checks address rows by index, so the order is confirmed first.
  ASSERT_TRUE(DB_IDEquals(chain.Items(0).UserId, u1));  // in the order they were stored
  // A second administrator removes u2's assignment meanwhile.
  {
    TManagerActionChain other;
    other.LoadFromVelm();
    other.Delete(campaign, u2);
    other.SubmitToVelm();
  }
  chain.Delete(campaign, u1);
  chain.Delete(campaign, u2);
  chain.Add(campaign, u3);
  // Both removals keep their rows, which puts u3's addition at index 2.
  ASSERT_EQ(chain.Count(), 3);
  // u1 goes, u2's removal is refused, u3 is never added and stays pending.
  EXPECT_THROW(chain.SubmitToVelm(), EVelmDllException);
  EXPECT_EQ(chain.Items(2).ActionType, matAdd);
  EXPECT_TRUE(DB_IDEquals(chain.Items(2).Id, FAKE_ID));
  TManagerActionChain after;
  after.LoadFromVelm();
  // Nothing is left: u1 was removed by this chain, u2 by the other administrator, and u3 was never
  // sent.
  EXPECT_EQ(after.Count(), 0);

  // Without the link the read fails and the pending changes stay.
  disconnect_from_velm();
  EXPECT_THROW(chain.LoadFromVelm(), EVelmDllException);
  ASSERT_EQ(chain.Count(), 3);
  // u1's removal did reach the system, yet its row keeps the mark because ResetActionType was not
  // called after the failed store. Finding all three rows also shows that a failed load does not
  // empty the chain first.
  EXPECT_EQ(chain.Items(0).ActionType, matRemove);
  EXPECT_EQ(chain.Items(2).ActionType, matAdd);
}

}  // namespace
