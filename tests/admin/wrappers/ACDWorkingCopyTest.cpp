// The call-group configuration's working copy against velmsim (127.0.154.3), whose Acd module
// holds the groups of services 100 ("Sales") and 101 ("Support"): load, edit and save in a
// transaction, and the merge after another administrator changed the configuration.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "ACDDef.h"
#include "ConfigurationModules.h"
#include "core/Login.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "../../sim/SimTestSupport.h"
#include "../core/CoreLogin.h"
#include "../core/CoreTestEnvironment.h"

// Checks the editable call-group configuration held by TVelmACDConfig, from load through local
// edits to save or merge. The tests change ACDConfig() directly through the small helpers below
// and compare it with OriginalACDConfig(), the snapshot that a merge uses to tell which side
// changed a group. Changes from the other side go through a clone of the module's configuration
// and a transaction of their own. The transaction functions come from a separate source file, and
// the commit refresh must be installed before a test relies on the module seeing a commit.
TransactionDescription AcdTestStartTransaction();
void AcdTestCommitTransaction();
void AcdTestInstallCommitRefresh();
std::vector<KDB_Acd::TACDServiceRef> AcdTestServiceRefs();

using namespace KDB_Acd;

namespace {

constexpr const char* kPassword = "Acd-Test-Pw1";

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

Velmsim_Options options() {
  Velmsim_Options o;
  o.address = loopback((154u << 8) | 3u);
  o.admin_password = kPassword;
  o.system_type = 1;
  return o;
}

::DB_ID service(int n) { return ::DB_ID{0, n}; }

// The result points into the configuration's own list, so the caller must not delete it. Only dbID
// is compared, and a service without a group gives nullptr.
TACDGroup* group(const TACDConfig& c, int serviceId) {
  for (int i = 0; i < c.groups->Count(); ++i)
    if (c.groups->GetItem(i)->sys_service_id.dbID == serviceId) return c.groups->GetItem(i);
  return nullptr;
}

void describe(const TACDConfig& c, int serviceId, const QString& text) {
  TACDGroup* g = group(c, serviceId);
  // A fatal assertion leaves only this helper. The calling test carries on, with the failure
  // recorded.
  ASSERT_NE(g, nullptr) << serviceId;
  g->general->description = text;
}

// The loop returns right after the deletion because the remaining indexes have shifted by then. A
// service without a group leaves the list as it is.
void remove(const TACDConfig& c, int serviceId) {
  for (int i = 0; i < c.groups->Count(); ++i)
    if (c.groups->GetItem(i)->sys_service_id.dbID == serviceId) return c.groups->Delete(i);
}

// The group for fromId must exist, since the lookup result is dereferenced directly. Assign copies
// the source's service id too, so the new id and text are set after it.
void addCopy(const TACDConfig& c, int fromId, int serviceId, const QString& text) {
  std::unique_ptr<TACDGroup> g(TACDGroup::CreateInstance(nullptr));
  g->Assign(*group(c, fromId));
  g->sys_service_id = service(serviceId);
  g->general->description = text;
  ASSERT_GE(c.groups->Add(g.get()), 0);
  // Ownership passes to the list only once Add has returned a valid index. If the assertion fails,
  // the unique_ptr still deletes the group.
  g.release();
}

std::vector<TACDServiceRef> services(std::initializer_list<std::pair<int, int>> list) {
  std::vector<TACDServiceRef> out;
  for (auto [id, kind] : list) out.push_back(TACDServiceRef{0, id, kind});
  return out;
}

class AcdWorkingCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAcdModule();
    AcdTestInstallCommitRefresh();
    // If the login fails, googletest skips the test body but still runs TearDown.
    ASSERT_TRUE(CoreLogin(QStringLiteral("127.0.154.3"), QStringLiteral("admin"), QLatin1String(kPassword)));
  }
  void TearDown() override { disconnect_from_velm(); }

  // Another administrator's change, committed on the system.
  static void elsewhere(const std::function<void(TACDConfig&)>& edit) {
    // The edit is made on a clone, so neither the module's own configuration nor a test's working
    // copy is touched directly. The clone is queued by raw pointer and outlives the commit.
    std::unique_ptr<TACDConfig> c(AcdModule().Clone_acd_groups());
    edit(*c);
    const TransactionDescription t = AcdTestStartTransaction();
    AcdModule().QueueForUpdate(t, {c.get()});
    AcdTestCommitTransaction();
  }
  // Reads into a fresh object instead of using AcdModule().acd_groups(), so a test can check the
  // system and the module's configuration separately.
  static std::unique_ptr<TACDConfig> onTheSystem() {
    std::unique_ptr<TACDConfig> c(TACDConfig::CreateInstance(nullptr));
    Load_acd_groups(c.get());
    return c;
  }

  Sim_Fixture system{options()};
};

TEST_F(AcdWorkingCopy, LoadsEditsAndSavesInTheCallersTransaction) {
  TVelmACDConfig wc;
  ASSERT_TRUE(wc.Velm_LoadConfig());
  ASSERT_EQ(wc.ACDConfig()->groups->Count(), 2);
  EXPECT_EQ(wc.GetACDGroupByServiceID(service(100))->general->description, QStringLiteral("Sales"));
  EXPECT_TRUE(wc.OriginalACDConfig()->Equals(*wc.ACDConfig()));
  EXPECT_NE(wc.ACDConfig(), AcdModule().acd_groups()) << "a copy of its own";
  EXPECT_EQ(wc.GetACDGroupByServiceID(service(5)), nullptr);

  describe(*wc.ACDConfig(), 101, QStringLiteral("Support desk"));
  EXPECT_FALSE(wc.OriginalACDConfig()->Equals(*wc.ACDConfig()));
  const TransactionDescription t = AcdTestStartTransaction();
  ASSERT_TRUE(wc.Velm_SaveConfig(t));
  // The snapshot moves forward on a successful save, before the caller has committed. The next
  // check shows that a separate read still gets the old text at that point.
  EXPECT_TRUE(wc.OriginalACDConfig()->Equals(*wc.ACDConfig()));
  EXPECT_EQ(group(*onTheSystem(), 101)->general->description, QStringLiteral("Support")) << "not before the commit";
  AcdTestCommitTransaction();
  EXPECT_EQ(group(*onTheSystem(), 101)->general->description, QStringLiteral("Support desk"));
  EXPECT_EQ(group(*AcdModule().acd_groups(), 101)->general->description, QStringLiteral("Support desk"));

  // Without a connection the save fails, is reported, and the snapshot stays.
  describe(*wc.ACDConfig(), 100, QStringLiteral("Sales team"));
  disconnect_from_velm();
  EXPECT_FALSE(wc.Velm_SaveConfig(t));
  EXPECT_FALSE(wc.OriginalACDConfig()->Equals(*wc.ACDConfig()));
  EXPECT_FALSE(wc.Velm_LoadConfig());
  // The failed load has not replaced the unsaved edit.
  EXPECT_EQ(wc.GetACDGroupByServiceID(service(100))->general->description, QStringLiteral("Sales team"));
}

TEST_F(AcdWorkingCopy, AMergeTakesTheGroupsTheOtherSideChanged) {
  // Service 102 has no group at the start. It is listed so that a group added for it on the other
  // side can pass the service check.
  const auto callGroups = services({{100, kServiceACD}, {101, kServiceHuntGroup}, {102, kServiceAdvancedACD}});
  const struct {
    const char* what;
    std::function<void(TACDConfig&)> here, there;
    std::vector<TACDServiceRef> services;
    // Services left out of the map are not checked; the last case, for example, says nothing about
    // 101.
    std::map<int, std::optional<QString>> expected;  // by service: description, or no group
  } cases[] = {
      {"changed there wins, untouched there keeps local edits, added there comes in",
       [](TACDConfig& c) {
         describe(c, 100, QStringLiteral("here-100"));
         describe(c, 101, QStringLiteral("here-101"));
       },
       [](TACDConfig& c) {
         describe(c, 100, QStringLiteral("there-100"));
         addCopy(c, 100, 102, QStringLiteral("there-102"));
       },
       callGroups,
       {{100, QStringLiteral("there-100")}, {101, QStringLiteral("here-101")}, {102, QStringLiteral("there-102")}}},
      {"a local deletion stands unless the other side changed the group",
       [](TACDConfig& c) {
         // Both groups are deleted here, but only 101 is edited on the other side. So 100 stays
         // deleted and 101 returns with the text "there-101".
         remove(c, 100);
         remove(c, 101);
       },
       [](TACDConfig& c) { describe(c, 101, QStringLiteral("there-101")); }, callGroups,
       {{100, std::nullopt}, {101, QStringLiteral("there-101")}}},
      {"groups whose service is gone or no call group leave, side by side", [](TACDConfig&) {}, [](TACDConfig&) {},
       services({{100, 2 /* auto attendant */}}), {{100, std::nullopt}, {101, std::nullopt}}},
      {"a group only here whose service went away leaves",
       [](TACDConfig& c) { addCopy(c, 100, 103, QStringLiteral("here-103")); }, [](TACDConfig&) {}, callGroups,
       {{100, QStringLiteral("Sales")}, {103, std::nullopt}}},
  };
  std::unique_ptr<TACDConfig> initial;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TVelmACDConfig wc;
    ASSERT_TRUE(wc.Velm_LoadConfig());
    // Taken once, in the first round and before any edit, because all cases run against the same
    // system and each must start from the same groups.
    if (!initial) initial.reset(TACDConfig::CreateCopy(*wc.ACDConfig(), nullptr));
    c.here(*wc.ACDConfig());
    elsewhere(c.there);
    // The order matters: the copy was loaded first, then both sides changed. In the first case 100
    // was edited on both sides and becomes "there-100", while 101 was edited only here and keeps
    // "here-101".
    wc.MergeACDConfigs(c.services);
    for (const auto& [id, text] : c.expected) {
      const TACDGroup* g = wc.GetACDGroupByServiceID(service(id));
      if (!text) {
        EXPECT_EQ(g, nullptr) << id;
        continue;
      }
      ASSERT_NE(g, nullptr) << id;
      EXPECT_EQ(g->general->description, *text) << id;
    }
    EXPECT_TRUE(wc.OriginalACDConfig()->Equals(*wc.ACDConfig())) << "the merge is the new snapshot";
    // The system goes back to the seeded configuration for the next case.
    elsewhere([&](TACDConfig& cfg) { cfg.Assign(*initial); });
  }
}

// The first merge finds 101 unchanged on the system, so the local text stays and becomes part of
// the new snapshot. Nothing is saved, so the system still holds "Support". The second merge sees
// that as different from the snapshot's "here-101", takes it for a change on the other side and
// replaces the local text.
TEST_F(AcdWorkingCopy, ASecondMergeComparesWithTheFirstMergesResult) {
  TVelmACDConfig wc;
  ASSERT_TRUE(wc.Velm_LoadConfig());
  describe(*wc.ACDConfig(), 101, QStringLiteral("here-101"));
  const auto callGroups = services({{100, kServiceACD}, {101, kServiceACD}});
  wc.MergeACDConfigs(callGroups);
  EXPECT_EQ(wc.GetACDGroupByServiceID(service(101))->general->description, QStringLiteral("here-101"));
  wc.MergeACDConfigs(callGroups);
  EXPECT_EQ(wc.GetACDGroupByServiceID(service(101))->general->description, QStringLiteral("Support"));
}

TEST_F(AcdWorkingCopy, TheCentralServiceListGivesIdsAndKinds) {
  // The list holds service 100 as an ACD and 101 as an auto attendant.
  const std::vector<TACDServiceRef> refs = AcdTestServiceRefs();
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(refs[1].dbID, 101);
  EXPECT_EQ(refs[1].kind, 2);
  TVelmACDConfig wc;
  ASSERT_TRUE(wc.Velm_LoadConfig());
  // The auto attendant is no call group, so the group of 101 leaves although its service is still
  // in the list.
  wc.MergeACDConfigs(refs);
  EXPECT_NE(wc.GetACDGroupByServiceID(service(100)), nullptr);
  EXPECT_EQ(wc.GetACDGroupByServiceID(service(101)), nullptr);
}

TEST_F(AcdWorkingCopy, AFailedReadLeavesTheCopyAsItWas) {
  TVelmACDConfig wc;
  ASSERT_TRUE(wc.Velm_LoadConfig());
  describe(*wc.ACDConfig(), 100, QStringLiteral("here-100"));
  disconnect_from_velm();
  // With a working connection an empty service list would remove both groups, so a count of two
  // shows that the merge stopped at the failed read.
  wc.MergeACDConfigs(services({}));
  EXPECT_EQ(wc.ACDConfig()->groups->Count(), 2) << "no group was dropped";
  EXPECT_EQ(wc.GetACDGroupByServiceID(service(100))->general->description, QStringLiteral("here-100"));
}

}  // namespace
