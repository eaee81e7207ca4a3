// The start-up repair of the special dial plan against velmsim (127.0.160.1): plans needing each
// kind of mending are stored repaired, a plan in order (velmsim's own first state among them) is
// not committed, and errors during the repair are shown while the start-up goes on and nothing
// of the repair is stored.
#include <gtest/gtest.h>

#include "core/ServerRecords.h"

#include <QApplication>
#include <QProgressBar>

#include "core/AdminMain.h"
#include "core/CentralLists.h"
#include "core/DBMgrConnection.h"
#include "core/MessageDlg.h"
#include "core/VelmProfiles.h"
#include "core/SpecialDialPlan.h"
#include "core/StartupHooks.h"
#include "core/SystemServices.h"
#include "core/VelmUsers.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Model.h"
#include "sim/Velmsim.h"
#include "../../sim/SimTestSupport.h"
#include "../core/CoreTestEnvironment.h"
#include "CentralTestSupport.h"

#include "CallRouting.h"

#include <ostream>
#include <string>
#include <vector>

using namespace central_test;
using namespace KDB_CallRouting;

namespace {

constexpr const char* kPassword = "Special-Plan-Pw1";

::testing::Environment* const core_env = ::testing::AddGlobalTestEnvironment(new CoreTestEnvironment);

Velmsim_Options options() { return sim_options(160, 1, kPassword); }

// One entry of a special dial plan as the repair sees it: its first route's type and transform.
struct Entry {
  TRouteType type;
  std::string name, pattern, transform;
  bool operator==(const Entry&) const = default;
};
using Plan = std::vector<Entry>;

void PrintTo(const Entry& e, std::ostream* os) {
  *os << "{" << GetNameByRouteType(e.type).toStdString() << "#" << int(e.type) << " \"" << e.name << "\" \""
      << e.pattern << "\" \"" << e.transform << "\"}";
}

constexpr TRouteType P = TRouteType::rtParkServer, G = TRouteType::rtPageServer, I = TRouteType::rtIntercom,
                     N = TRouteType::rtInternal;

Plan entries(const TDialPlan& plan) {
  Plan out;
  for (int i = 0; i < plan.Plans()->Count(); ++i) {
    const TDialPlanEntry* e = plan.Plans()->GetItem(i);
    out.push_back({e->FirstRouteType(), e->name.toStdString(), e->Pattern().toStdString(),
                   e->RouteCount() > 0 ? e->DPRoute(0)->transform.toStdString() : std::string("-")});
  }
  return out;
}

void fill(TDialPlan& plan, const Plan& wanted) {
  plan.Plans()->Clear();
  for (const Entry& w : wanted) {
    TDialPlanEntry* e = plan.AddEntry();
    e->AddRoute()->route()->Set_type(w.type);
    e->name = QString::fromStdString(w.name);
    e->SetPattern(QString::fromStdString(w.pattern));
    e->DPRoute(0)->transform = QString::fromStdString(w.transform);
  }
}

class SpecialDialPlan : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallCentralLists();
    ASSERT_TRUE(login_to(QStringLiteral("127.0.160.1"), QLatin1String(kPassword)));
    // The module outlives the systems of earlier tests: read this one's.
    RegisterCallRoutingClasses();
    CallRoutingModule().RefreshAll();
  }
  void TearDown() override {
    ASSERT_TRUE(system.sim->configure("dm_fail", "0"));
    FreeGlobalClasses();
    disconnect_from_velm();
  }
  Sim_DataManager& dm() { return system.sim->datamanager(); }
  std::uint64_t calls(std::uint32_t id) { return system.sim->model().calls(id); }
  std::uint64_t commits() { return calls(IPC_DBMgr::Admin::call_CommitTransaction); }
  std::uint64_t starts() { return calls(IPC_DBMgr::Admin::call_StartTransaction); }

  // A park-server service with the extension, as another administrator adds it.
  void addParkServer(const std::string& extension) {
    TVelmSystemService s;
    s.ServiceType = stParkServer;
    s.PlanName = QStringLiteral("Park %1").arg(QString::fromStdString(extension));
    s.Extension = QString::fromStdString(extension);
    s.PlanID = NullDB_ID;
    SystemService r;
    s.InitStructure(r);
    Sim_DataManager::Row row;
    row.key1 = s.PlanName.toStdString();
    row.key2 = extension;
    row.value = sim_xdr_encode(&xdr_SystemService, &r);
    TVelmSystemService::FreeStructure(r);
    ASSERT_GT(other_admin(dm(), Sim_DataManager::kAdd, Sim_DataManager::kSystemService, row), 0);
  }
  // Stores `plan` as the special dial plan, as the special dial-plan window would.
  void store(const Plan& plan) {
    std::unique_ptr<TDialPlan> copy(CallRoutingModule().Clone_special_dial_plan());
    fill(*copy, plan);
    const TransactionDescription tx = StartTransaction();
    CallRoutingModule().QueueForUpdate(tx, {copy.get()});
    CommitTransaction();
  }
  // The special dial plan as the system holds it now.
  Plan stored() {
    std::unique_ptr<TDialPlan> plan(KDBCast<TDialPlan>(static_cast<TKDBObject*>(TDialPlan_Base::CreateInstance(nullptr))));
    Load_special_dial_plan(plan.get());
    return entries(*plan);
  }
  // The program's start-up after the login: the central lists, the repair, the lists loaded.
  // Returns the steps it advanced the start-up's splash by.
  int startUp() {
    ShowSplash(12);
    StartupHooks().InitCentralLists();
    int steps = -1;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("SplashScreenFrm"))
        if (auto* bar = w->findChild<QProgressBar*>(QStringLiteral("pb"))) steps = bar->value();
    HideSplash();
    return steps;
  }
  // The start-up loaded the lists (it went on after the repair).
  void expectListsLoaded() {
    ASSERT_NE(CentralLists().VelmUserProfiles, nullptr);
    EXPECT_GE(CentralLists().VelmUserProfiles->Count(), 1);
    EXPECT_GE(CentralLists().VelmAdminProfiles->Count(), 1);
  }

  Sim_Fixture system{options()};
};

// ---- plans needing repair ------------------------------------------------------------------------

struct RepairCase {
  const char* what;
  std::vector<std::string> parkServers;
  Plan before, after;
  // The repaired plan is in order for the next start-up.
  bool settles = true;
};

void PrintTo(const RepairCase& c, std::ostream* os) { *os << c.what; }

const Entry kPark700{P, "Park Server", "700", "DDD"};
const Entry kPage88{G, "Page Server", "88XX", "~"};
const Entry kIntercomAny{I, "Intercom", "@", "@"};
const Entry kIntercom88{I, "Intercom", "88@", "DD@"};

const RepairCase kRepairs[] = {
    {"an empty plan without a park server gets a park entry with no pattern and an intercom entry",
     {},
     {},
     {{P, "Park Server", "", ""}, {I, "Intercom", "@", "@"}}},
    {"a park entry for another extension stays and the park server's entry goes first",
     {"700"},
     {{P, "Park Server", "600", "DDD"}, kIntercomAny},
     {kPark700, {P, "Park Server", "600", "DDD"}, kIntercomAny}},
    {"a park entry with the right pattern but another transform is not the park entry",
     {"700"},
     {{P, "Parking", "700", "~"}, {I, "Intercom", "5@", "D@"}},
     {kPark700, {P, "Parking", "700", "~"}, {I, "Intercom", "5@", "D@"}}},
    {"the last park-server service gives the extension",
     {"700", "71"},
     {kPark700, kIntercomAny},
     {{P, "Park Server", "71", "DD"}, kPark700, kIntercomAny}},
    {"a missing intercom entry is appended for the page server",
     {"700"},
     {kPark700, kPage88},
     {kPark700, kPage88, kIntercom88}},
    {"an intercom pattern that is not the page server's is rewritten",
     {"700"},
     {kPark700, kPage88, {I, "Intercom", "5@", "D@"}},
     {kPark700, kPage88, kIntercom88}},
    {"an intercom entry that is not last is moved last",
     {"700"},
     {kIntercomAny, kPark700, {N, "Lobby", "1XX", "@"}},
     {kPark700, {N, "Lobby", "1XX", "@"}, kIntercomAny}},
    // The other intercom entry is the first one then: every start-up moves the first one last.
    {"only the first intercom entry is the intercom entry",
     {"700"},
     {kPark700, kIntercomAny, {I, "Second", "7@", "D@"}},
     {kPark700, {I, "Second", "7@", "D@"}, kIntercomAny},
     false},
    {"the page server's extension is cut to eight characters",
     {"700"},
     {kPark700, {G, "Page Server", "1234567890XX", "~"}, kIntercomAny},
     {kPark700, {G, "Page Server", "1234567890XX", "~"}, {I, "Intercom", "12345678@", "DDDDDDDD@"}}},
    {"all three mended at once",
     {"700"},
     {kIntercomAny, kPage88},
     {kPark700, kPage88, kIntercom88}},
};

class SpecialDialPlanRepair : public SpecialDialPlan, public ::testing::WithParamInterface<RepairCase> {};

TEST_P(SpecialDialPlanRepair, TheRepairedPlanIsStoredInOneCommit) {
  const RepairCase& c = GetParam();
  for (const std::string& ext : c.parkServers) addParkServer(ext);
  store(c.before);
  ASSERT_EQ(stored(), c.before);
  const std::uint64_t commitsBefore = commits(), startsBefore = starts();
  const int shown = SuppressedMessages().size();

  startUp();

  EXPECT_EQ(stored(), c.after);
  EXPECT_EQ(entries(*CallRoutingModule().special_dial_plan()), c.after);  // reloaded after the commit
  EXPECT_EQ(starts() - startsBefore, 1u);
  EXPECT_EQ(commits() - commitsBefore, 1u);
  EXPECT_EQ(SuppressedMessages().size(), shown);
  expectListsLoaded();

  // Repaired, the plan is in order: the next start-up stores nothing.
  if (!c.settles) return;
  FreeGlobalClasses();
  startUp();
  EXPECT_EQ(commits() - commitsBefore, 1u);
  EXPECT_EQ(stored(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpecialDialPlanRepair, ::testing::ValuesIn(kRepairs),
                         [](const ::testing::TestParamInfo<RepairCase>& info) {
                           return "case" + std::to_string(info.index);
                         });

// ---- plans in order ------------------------------------------------------------------------------

TEST_F(SpecialDialPlan, VelmsimsFirstStateIsInOrderAndNothingIsCommitted) {
  const Plan seeded = stored();
  ASSERT_FALSE(seeded.empty());
  const std::uint64_t commitsBefore = commits(), startsBefore = starts();
  // Its six of the twelve: one for the lists, one for each configuration module, one for the check.
  EXPECT_EQ(startUp(), 6);
  EXPECT_EQ(commits(), commitsBefore);
  EXPECT_EQ(starts(), startsBefore);
  EXPECT_EQ(stored(), seeded);
  expectListsLoaded();
}

TEST_F(SpecialDialPlan, PlansInOrderAreNotCommitted) {
  addParkServer("700");
  const Plan inOrder[] = {
      {kPark700, kPage88, kIntercom88},
      // The park and page-server entries are found wherever they stand.
      {kPage88, {N, "Lobby", "1XX", "@"}, kPark700, kIntercom88},
      // A park entry for the extension behind one for another extension.
      {{P, "Old park", "600", "DDD"}, kPark700, kIntercomAny},
      // Without a page server the intercom entry is left as it is.
      {kPark700, {I, "Intercom", "5@", "D@"}},
  };
  for (const Plan& plan : inOrder) {
    store(plan);
    const std::uint64_t commitsBefore = commits();
    FreeGlobalClasses();
    startUp();
    EXPECT_EQ(commits(), commitsBefore);
    EXPECT_EQ(stored(), plan);
  }
}

// ---- errors ----------------------------------------------------------------------------------------

TEST_F(SpecialDialPlan, ARefusedCommitIsShownTheStartUpGoesOnAndNothingIsStored) {
  addParkServer("700");
  const Plan before{kIntercomAny, {N, "Lobby", "1XX", "@"}};
  store(before);
  ASSERT_TRUE(system.sim->configure("dm_fail", "-22"));  // the first change or commit: the repair's
  const int shown = SuppressedMessages().size();
  const std::uint64_t commitsBefore = commits();
  EXPECT_EQ(startUp(), 6);  // a refused commit is the check's own: its step follows
  EXPECT_EQ(commits() - commitsBefore, 1u);
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("Database Synchronization Problem"));
  expectListsLoaded();
  EXPECT_EQ(stored(), before);

  // The session holds nothing of the repair: the next commit of another edit stores only that.
  ASSERT_TRUE(system.sim->configure("dm_fail", "0"));
  TVelmUserList work;
  CentralLists().VelmUsers->Clone(work);
  auto* u = new TVelmUser(&work);
  u->UserId = work.GetUniqFakeId();
  u->SetExtension(QStringLiteral("401"));
  u->Login = u->UniqueID = QStringLiteral("after");
  u->FirstName = u->LastName = QStringLiteral("After");
  u->ProfileID = id(Sim_DataManager::kDefaultUserProfile);
  u->SetInternalObjectState(iosNew);
  work.Add(u);
  TUserEditConflicts conflicts;
  ASSERT_TRUE(CommitUserEdits(nullptr, work, nullptr, conflicts));
  EXPECT_EQ(dm().list("", Sim_DataManager::kUser).size(), 1u);
  EXPECT_EQ(stored(), before);
}

TEST_F(SpecialDialPlan, AFullPlanIsShownAsAnErrorAndTheStartUpGoesOn) {
  Plan full;
  for (int i = 0; i < 1023; ++i)
    full.push_back({N, "Entry " + std::to_string(i), std::to_string(1000 + i), "@"});
  full.push_back(kIntercomAny);
  store(full);
  const std::uint64_t commitsBefore = commits();
  const int shown = SuppressedMessages().size();
  EXPECT_EQ(startUp(), 5);  // the check failed: its step is left out
  ASSERT_EQ(SuppressedMessages().size(), shown + 1);
  EXPECT_EQ(SuppressedMessages().last(), QStringLiteral("You cannot have more than 1024 dial plan entries."));
  EXPECT_EQ(commits(), commitsBefore);
  expectListsLoaded();
  EXPECT_EQ(stored().size(), 1024u);
}

}  // namespace
