// The call-routing module the program uses, against velmsim (127.0.137.4): the registered classes,
// the change messages, the two dial plans told apart by their source, and edits read back.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../../configdb/ConfigTransactions.h"
#include "../../uilib/AdminLoginSupport.h"
#include "CallRouting.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"

using namespace KDB_CallRouting;

namespace {

// Both the simulator and the connection in SetUpTestSuite take this constant, so the login keeps
// working if it is changed here.
constexpr const char* kPassword = "Call-Routing-Pw1";

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Uilib_Environment);

// options() has to be static because it runs to build the argument of the base class, before a
// System exists.
struct System : Sim_Fixture {
  System() : Sim_Fixture(options()) {}
  static Velmsim_Options options() {
    Velmsim_Options o;
    o.address = 0x7F000000u | (137u << 8) | 4u;
    o.admin_password = kPassword;
    return o;
  }
};

// The list is shared by the whole process and only grows, so a test clears it right before the
// step whose messages it wants to compare.
std::vector<std::uint32_t>& Posted() {
  static std::vector<std::uint32_t> posted;
  return posted;
}

// One simulator and one connection serve the whole suite. What a test commits stays for the tests
// after it, so edits are made relative to the values found, not to fixed ones.
class CallRoutingModuleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The order matters: the connection needs the simulator's address, and the notifier has to be
    // in place before the first test makes the module load, or those messages would be missed.
    sys_ = new System;
    conn_ = new Admin_Connection(sys_->address(), kPassword);
    SetKDBNotifier([](std::uint32_t m) { Posted().push_back(m); });
    RegisterCallRoutingClasses();
  }
  static void TearDownTestSuite() {
    // The reverse of the set-up: messages stop first, then the connection goes while the system it
    // talks to still exists.
    SetKDBNotifier(nullptr);
    delete conn_;
    delete sys_;
  }
  // Ends the transaction the test has started, then reloads what was flagged as changed. Messages
  // of an edit are therefore expected only after this call. A failed ASSERT leaves just this
  // helper, not the calling test.
  static void Commit() {
    ASSERT_EQ(config_test::commit_transaction(), 0);
    TKDBModulesList::Get().RefreshChanged();
  }
  static System* sys_;
  static Admin_Connection* conn_;
};
System* CallRoutingModuleTest::sys_ = nullptr;
Admin_Connection* CallRoutingModuleTest::conn_ = nullptr;

}  // namespace

TEST_F(CallRoutingModuleTest, FirstUseLoadsAndAnnouncesFiveVariables) {
  ASSERT_TRUE(conn_->ok());
  Posted().clear();
  TCallRoutingModule& m = CallRoutingModule();
  // The list is filled by the load on first use, so this holds only if no earlier test has touched
  // the module. Later tests tie 2347 to itsp, 2236 to dial_plan, 2255 to locations and 2361 to
  // special_dial_plan.
  EXPECT_EQ(Posted(), (std::vector<std::uint32_t>{2347, 2331, 2236, 2255, 2361}));
  EXPECT_EQ(m.Options(), (TKDBUpdateOptions{kuoCompareB4Saving, kuoNotify}));
  // The variables and the items the factory makes are the registered classes.
  EXPECT_NE(m.itsp(), nullptr);
  EXPECT_NE(m.locations(), nullptr);
  // With a null owner the result belongs to the test. The factory returns the base type, so the
  // cast shows whether the registered class was really made.
  std::unique_ptr<TLocation_Base> loc(TLocation_Base::CreateInstance(nullptr));
  EXPECT_NE(dynamic_cast<TLocation*>(loc.get()), nullptr);
  std::unique_ptr<TDialPlanEntryList_Base> entries(TDialPlanEntryList_Base::CreateInstance(nullptr, 4));
  EXPECT_NE(dynamic_cast<TDialPlanEntryList*>(entries.get()), nullptr);
}

TEST_F(CallRoutingModuleTest, SpecialDialPlanIsToldApartByItsSource) {
  TCallRoutingModule& m = CallRoutingModule();
  std::unique_ptr<TDialPlan> special(m.Clone_special_dial_plan());
  std::unique_ptr<TDialPlan> plain(m.Clone_dial_plan());
  // Both copies are TDialPlan, so the class cannot tell them apart. Each gets a change in a
  // different field, which would show if the two were stored the wrong way round.
  special->max_dialplan_id += 7;
  plain->max_route_id += 3;
  const std::int32_t special_id = special->max_dialplan_id, plain_id = plain->max_route_id;
  EXPECT_EQ(m.GetVariableID(special.get()), inst_CallRouting_special_dial_plan);
  EXPECT_EQ(m.GetVariableID(plain.get()), inst_CallRouting_dial_plan);
  TransactionDescription tx{};
  ASSERT_TRUE(config_test::start_transaction(&tx));
  // The special plan is queued first, yet its message is expected last, so the order checked below
  // cannot come from the queue.
  m.QueueForUpdate(tx, {special.get(), plain.get()});
  EXPECT_TRUE(m.Updated(var_special_dial_plan));
  EXPECT_TRUE(m.Updated(var_dial_plan));
  Posted().clear();
  Commit();
  EXPECT_EQ(Posted(), (std::vector<std::uint32_t>{2236, 2361}));  // reloads in variable order
  EXPECT_EQ(m.special_dial_plan()->max_dialplan_id, special_id);
  EXPECT_EQ(m.dial_plan()->max_route_id, plain_id);
}

TEST_F(CallRoutingModuleTest, EditedLocationsAreReadBack) {
  TCallRoutingModule& m = CallRoutingModule();
  std::unique_ptr<TLocations> locs(m.Clone_locations());
  auto* loc = TLocation_Base::CreateInstance(locs.get());
  // Raises the counter and takes the new value as the id: with a maximum of 3, both become 4. The
  // counter has to move along with the list.
  loc->location_id = ++locs->max_location_id;
  loc->name = "Branch Nord";
  loc->timezone = "Europe/Berlin";
  locs->Base_locations->Add(loc);
  TransactionDescription tx{};
  ASSERT_TRUE(config_test::start_transaction(&tx));
  m.QueueForUpdate(tx, {locs.get()});
  Posted().clear();
  Commit();
  EXPECT_EQ(Posted(), (std::vector<std::uint32_t>{2255}));
  EXPECT_TRUE(m.locations()->Equals(*locs));
  const auto* list = m.locations()->Base_locations;
  ASSERT_GE(list->Count(), 1);
  EXPECT_NE(dynamic_cast<TLocation*>(list->GetItem(list->Count() - 1)), nullptr);
}

TEST_F(CallRoutingModuleTest, TwoCopiesOfTheDialPlanAreRefused) {
  TCallRoutingModule& m = CallRoutingModule();
  // Both copies are changed, and by different amounts, so neither equals the stored plan. They
  // still stand for one variable, which is what the queue refuses.
  std::unique_ptr<TDialPlan> a(m.Clone_dial_plan()), b(m.Clone_dial_plan());
  a->max_route_id += 1;
  b->max_route_id += 2;
  TransactionDescription tx{};
  ASSERT_TRUE(config_test::start_transaction(&tx));
  try {
    m.QueueForUpdate(tx, {a.get(), b.get()});
    ADD_FAILURE() << "not refused";
  } catch (const EKDBDuplicatedVariable& e) {
    EXPECT_NE(std::string(e.what()).find("CallRouting"), std::string::npos);
  }
}

// Accounting and the miscellaneous setting are told apart by class alone and go in one update;
// their texts reach the system cut to their byte maxima, and neither reload announces anything.
TEST_F(CallRoutingModuleTest, AccountingAndMiscellanyGoTogetherCutToTheirMaxima) {
  TCallRoutingModule& m = CallRoutingModule();
  m.RefreshChanged();  // what a refused queue of another test left flagged
  std::unique_ptr<TAccounting> acc(m.Clone_accounting());
  std::unique_ptr<TMiscSettings> misc(m.Clone_dial_misc());
  EXPECT_EQ(m.GetVariableID(acc.get()), inst_CallRouting_accounting);
  EXPECT_EQ(m.GetVariableID(misc.get()), inst_CallRouting_dial_misc);
  acc->acc_codes->policy = TAccountCodePolicy::acpList;
  auto* code = TAccountingCode::CreateInstance(acc->acc_codes);
  code->id = 900;
  // Forty characters go in and 32 come back; the code of twelve digits below comes back with its
  // first ten.
  code->name = QString(40, 'n');
  code->code = QStringLiteral("123456789012");
  acc->acc_codes->codes->Add(code);
  // Nine digits, of which the first eight are read back.
  misc->vm_on_zero_ext = QStringLiteral("987654321");
  TransactionDescription tx{};
  ASSERT_TRUE(config_test::start_transaction(&tx));
  m.QueueForUpdate(tx, {acc.get(), misc.get()});
  EXPECT_TRUE(m.Updated(var_accounting));
  EXPECT_TRUE(m.Updated(var_dial_misc));
  Posted().clear();
  Commit();
  EXPECT_TRUE(Posted().empty());
  EXPECT_EQ(m.dial_misc()->vm_on_zero_ext, QStringLiteral("98765432"));
  const TAccountingCodeList* codes = m.accounting()->acc_codes->codes;
  // Guards the index below: the new code was appended, so it is read at Count() - 1, which needs a
  // list that is not empty.
  ASSERT_GE(codes->Count(), 1);
  const TAccountingCode* back = codes->GetItem(codes->Count() - 1);
  EXPECT_EQ(back->id, 900);
  EXPECT_EQ(back->name, QString(32, 'n'));
  EXPECT_EQ(back->code, QStringLiteral("1234567890"));
  EXPECT_EQ(m.accounting()->acc_codes->policy, TAccountCodePolicy::acpList);
}

// A refresh of a set reloads it in variable order, announcing only the variables with messages.
TEST_F(CallRoutingModuleTest, RefreshOfASetAnnouncesInVariableOrder) {
  TCallRoutingModule& m = CallRoutingModule();
  Posted().clear();
  // The set names locations first, but the message of itsp comes first.
  m.RefreshSet({var_locations, var_itsp});
  EXPECT_EQ(Posted(), (std::vector<std::uint32_t>{2347, 2255}));
  Posted().clear();
  m.RefreshSet({var_ip_pipes, var_accounting, var_dial_misc});
  EXPECT_TRUE(Posted().empty());
}
