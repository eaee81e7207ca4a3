// The configuration database end to end: the library's read and update clients against velmsim's
// store, for every configuration module with generated records.
#include "TempFolder.h"
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "../uilib/AdminLoginSupport.h"
#include "ConfigTables.h"
#include "ConfigTestSupport.h"
#include "ConfigTransactions.h"
#include "IPC_DBLogon.h"
#include "SimProgram.h"
#include <filesystem>
#include "VelmConfigUnits.h"
#include "sim/Sim_Config_Store.h"
#include "sim/Sim_Fixture.h"
#include "sim/Velmsim.h"
#include "uilib/KDB_Clients.h"
#include "uilib/VelmUILibA.h"

using config_test::all_tables;
using config_test::encode;
using config_test::read_encoded;
using config_test::Table_Ops;
using config_test::Value;

namespace {

// The first test's second run of the system gets no password argument, yet the login with this
// constant must still succeed there.
constexpr const char* kPassword = "Config-Db-Pw1";

// Addresses of this executable's systems: 127.0.15.n.
std::uint32_t loopback(unsigned n) { return 0x7F000000u | (15u << 8) | n; }

struct Temp_Dir {
  std::string path;
  Temp_Dir() {
    std::string t_template = TempTemplate("configdb-test-XXXXXX");
    // mkdtemp replaces the XXXXXX in the buffer it is given, so it needs this writable copy and
    // not a literal or c_str().
    char* t = t_template.data();
    path = ::mkdtemp(t);
  }
  ~Temp_Dir() {
    // With an error_code, remove_all reports a failure there instead of throwing a filesystem
    // error, which would end the process if it left a destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

// Registered during static initialisation, so googletest runs SetUp before the first test and
// TearDown after the last. The framework owns the object and deletes it.
class Library_Environment : public ::testing::Environment {
 public:
  void SetUp() override { ADLL_Init(); }
  void TearDown() override { ADLL_Fini(); }
};
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Library_Environment);

// Collects what the library reports through its exception callback. The list is one per process
// and is shared by the tests that install the callback, so a test must drain it before it counts
// its own reports. The mutex lets a report arrive on another thread while a test is taking the
// list.
struct Reports {
  std::mutex lock;
  std::vector<std::pair<int, std::string>> items;
  static void callback(std::int32_t cls, const char* message, void*) {
    std::lock_guard<std::mutex> g(instance().lock);
    // A null message is stored as an empty text, because building a std::string from a null
    // pointer is undefined.
    instance().items.emplace_back(int(cls), message ? message : "");
  }
  static Reports& instance() {
    static Reports r;
    return r;
  }
  // Hands over the reports gathered since the last call and leaves the list empty, so calling it
  // and ignoring the result discards them. The clear is needed because a moved-from vector is only
  // guaranteed to be valid, not empty.
  std::vector<std::pair<int, std::string>> take() {
    std::lock_guard<std::mutex> g(lock);
    auto r = std::move(items);
    items.clear();
    return r;
  }
};

// One library connection, logged in as the administrator.
struct Connection : Admin_Connection {
  explicit Connection(const std::string& address) : Admin_Connection(address, kPassword) {}
};

}  // namespace

// Two runs of the system share one state file. The first run reads, changes and re-reads each
// table and is then killed; the second must return the same bytes for each table. An ASSERT leaves
// the whole test, so the second run is reached only with `expected` complete.
TEST(ConfigDb, EveryTableIsReadUpdatedAndKeptAcrossAKilledSystem) {
  ADLL_SetExceptionCallback(&Reports::callback);
  Temp_Dir dir;
  const std::string state = dir.path + "/sys.sqlite";
  const std::string address = "127.0.15.1";
  const std::vector<Table_Ops> tables = all_tables();
  ASSERT_FALSE(tables.empty());
  // One encoding per table, at the same index as in `tables`; the second run pairs them by that
  // index.
  std::vector<std::string> expected;
  {
    Program p({"--address", address, "--state", state, "--admin-password", kPassword});
    ASSERT_TRUE(p.wait_output("ready")) << p.output();
    Connection c(address);
    ASSERT_TRUE(c.ok());
    for (const Table_Ops& t : tables) {
      SCOPED_TRACE(std::string(t.module) + "." + t.table);
      Value v(t);
      t.read(v.get());
      // An implication: a table whose type has a change flag must arrive with the flag at 1, while
      // a table without one passes whatever flag() returns.
      EXPECT_EQ(config_test::flag(v.get()) == 1 || !config_test::change_flagged(t.type), true);
      // Taken now because the value is changed in place below.
      std::string before = v.encoded();
      std::string sent;
      if (!config_test::row_list(t.type)) {
        ASSERT_TRUE(config_test::mutate(v.get(), t.type));
        sent = v.encoded();
        EXPECT_EQ(t.update(v.get()), 0);
        EXPECT_EQ(v.encoded(), sent);  // the caller's value is untouched
      } else {
        // A table of rows: its first row is sent as changed; `v` is the whole table after.
        std::int32_t result = -1;
        // `result` starts at -1, so a call that never sets it cannot pass for the answer 0.
        ASSERT_TRUE(config_test::change_one(t, v, result));
        EXPECT_EQ(result, 0);
        sent = v.encoded();
      }
      // Guards the next check: if the change left the bytes as they were, reading them back would
      // also succeed on a system that ignored the update.
      EXPECT_NE(sent, before);
      EXPECT_EQ(read_encoded(t), sent);
      expected.push_back(sent);
    }
    EXPECT_TRUE(Reports::instance().take().empty());
    // SIGKILL cannot be caught, so the system gets no chance to save on exit. Whatever the second
    // run finds was stored while the updates were being answered.
    p.signal(SIGKILL);
    // A death by signal is expected as 128 plus the signal number, here 128 + 9 = 137.
    EXPECT_EQ(p.exit_code(5000), 128 + SIGKILL);
  }
  // Dropped here so that the check at the end of the second run sees only that run's reports.
  Reports::instance().take();  // the lost connection
  {
    Program p({"--address", address, "--state", state});
    ASSERT_TRUE(p.wait_output("ready")) << p.output();
    Connection c(address);
    ASSERT_TRUE(c.ok());
    for (std::size_t i = 0; i < tables.size(); ++i) {
      SCOPED_TRACE(std::string(tables[i].module) + "." + tables[i].table);
      EXPECT_EQ(read_encoded(tables[i]), expected[i]);
    }
    EXPECT_TRUE(Reports::instance().take().empty());
  }
  ADLL_DelExceptionCallback();
}

namespace {

struct System : Sim_Fixture {
  explicit System(std::uint32_t address) : Sim_Fixture(options(address)) {}
  // Static because it runs to build the base class's argument, before any part of this object
  // exists.
  static Velmsim_Options options(std::uint32_t address) {
    Velmsim_Options o;
    o.address = address;
    o.admin_password = kPassword;
    return o;
  }
};

}  // namespace

// Reads two seeded records into caller-owned memory and looks at the change flags as well as the
// values: a flag of sau_Same marks a field that was not carried, whose value means nothing.
TEST(ConfigDb, SeededAcdConfigurationIsReadInPlace) {
  System sys(loopback(2));
  Connection c(sys.address());
  ASSERT_TRUE(c.ok());
  X_Acd_TACDConfig r;
  // Decoding leaves the value of an uncarried field as it was, so the record must start zeroed:
  // flags then read as sau_Same and pointers as null. The cast to void* tells the compiler that
  // overwriting a class type bytewise is intended.
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  KDB_AcdGet_acd_groups(&r);
  // The unary plus yields a temporary copy. The googletest macros take their arguments by
  // reference, and a reference cannot bind to a member of a packed record.
  ASSERT_EQ(+r.NewState, sau_Changed);
  ASSERT_EQ(+r.val_.groups.NewState, sau_Changed);
  // An ASSERT, not an EXPECT, because the next line indexes the array.
  ASSERT_EQ(+r.val_.groups.dynamic_array.len, 2u);
  const Acd_TACDGroup& g = r.val_.groups.dynamic_array.val[0].val_;
  EXPECT_STREQ(+g.general.val_.description.val_, "Sales");
  EXPECT_EQ(+g.call_handling.val_.call_distrib_action.val_, xcdaRoundRobin);
  X_Acd_TACDConfig_Free(&r);
  // Free nulls the array pointer but need not reset the length: the codec profile test in
  // ConfigRecordsTest.cpp still finds a length of 2 afterwards. Judge a freed array by its
  // pointer.
  EXPECT_EQ(+r.val_.groups.dynamic_array.val, nullptr);
  // Fields the system did not send stay absent.
  X_Settings_TSIPSettings sip;
  std::memset(static_cast<void*>(&sip), 0, sizeof sip);
  KDB_SettingsGet_sip(&sip);
  ASSERT_EQ(+sip.NewState, sau_Changed);
  EXPECT_EQ(+sip.val_.TLS_Port.NewState, sau_Changed);
  EXPECT_EQ(+sip.val_.VMscript.NewState, sau_Same);
  X_Settings_TSIPSettings_Free(&sip);
}

TEST(ConfigDb, UpdateChangesOnlyTheFieldsItCarries) {
  System sys(loopback(3));
  Connection c(sys.address());
  ASSERT_TRUE(c.ok());
  X_Acd_TACDConfig before;
  std::memset(static_cast<void*>(&before), 0, sizeof before);
  KDB_AcdGet_acd_groups(&before);

  // Only the template list is carried: the groups stay as they were.
  Acd_Update_ArgList l;
  Acd_Update_ArgList_Construct(&l);
  Acd_Update_Arg a;
  Acd_Update_Arg_Construct(&a);
  a.varID = inst_Acd_acd_groups;
  a.acd_groups_val.NewState = sau_Changed;
  // Flagged as changed with no elements means "replace the list by an empty one". The groups keep
  // sau_Same, which means "leave what is stored".
  a.acd_groups_val.val_.templates.NewState = sau_Changed;  // an empty list
  l.list.len = 1;
  // The list points at a local variable, so it must not be passed to the library's free routines,
  // and `a` must outlive the call.
  l.list.val = &a;
  ASSERT_TRUE(config_test::start_transaction(&l.transaction_));
  ASSERT_EQ(+l.transaction_.ValType, trid_VALID);
  // Kept to show that the update call leaves the caller's transaction description as it was.
  const TransactionDescription sent = l.transaction_;
  EXPECT_EQ(KDB_AcdUpdate(&l), 0);
  // The answer 0 above only says that the list was taken. Its change shows in reads after this
  // commit, so the second read has to come later.
  EXPECT_EQ(config_test::commit_transaction(), OK_DB);
  EXPECT_EQ(+l.list.val, &a);
  EXPECT_EQ(std::memcmp(&sent, &l.transaction_, sizeof sent), 0);
  EXPECT_EQ(+a.acd_groups_val.val_.groups.NewState, sau_Same);

  X_Acd_TACDConfig after;
  std::memset(static_cast<void*>(&after), 0, sizeof after);
  KDB_AcdGet_acd_groups(&after);
  EXPECT_EQ(+after.val_.templates.NewState, sau_Changed);
  EXPECT_EQ(+after.val_.templates.dynamic_array.len, 0u);
  // Encodings are compared because the records hold pointers: two equal values read separately
  // differ in their raw memory.
  EXPECT_EQ(encode(xdr_X_Acd_TACDConfig_groups, &after.val_.groups),
            encode(xdr_X_Acd_TACDConfig_groups, &before.val_.groups));
  X_Acd_TACDConfig_Free(&before);
  X_Acd_TACDConfig_Free(&after);
}

// The list names no transaction, so it is applied at once and the store's failure comes back as
// the result of the update call itself.
TEST(ConfigDb, TransactionFailingHalfWayChangesNothing) {
  System sys(loopback(4));
  Connection c(sys.address());
  ASSERT_TRUE(c.ok());
  const std::vector<Table_Ops> tables = all_tables();
  std::vector<std::string> before;
  for (const Table_Ops& t : tables) before.push_back(read_encoded(t));

  // Two changes of one variable; the system fails after writing the first.
  ASSERT_TRUE(sys.sim->configure("config_fail_after", "1"));
  Acd_Update_Arg a[2];
  // Both arguments empty the group list. The seeded system has two groups, so a first write that
  // was not undone would show up as a changed Acd table below.
  for (auto& x : a) {
    Acd_Update_Arg_Construct(&x);
    x.varID = inst_Acd_acd_groups;
    x.acd_groups_val.NewState = sau_Changed;
    x.acd_groups_val.val_.groups.NewState = sau_Changed;  // no groups
  }
  Acd_Update_ArgList l;
  Acd_Update_ArgList_Construct(&l);
  l.list.len = 2;
  l.list.val = a;
  EXPECT_EQ(KDB_AcdUpdate(&l), -1);
  // Each table is compared, not just the one named in the list, so a stray change elsewhere is
  // caught too.
  for (std::size_t i = 0; i < tables.size(); ++i) EXPECT_EQ(read_encoded(tables[i]), before[i]);

  // Without the fault the same list is applied.
  ASSERT_TRUE(sys.sim->configure("config_fail_after", "-1"));
  // The same list can be sent again because the failed call left it intact.
  EXPECT_EQ(KDB_AcdUpdate(&l), 0);
  X_Acd_TACDConfig r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  KDB_AcdGet_acd_groups(&r);
  EXPECT_EQ(+r.val_.groups.dynamic_array.len, 0u);
  X_Acd_TACDConfig_Free(&r);
}

TEST(ConfigDb, UnknownVariableIsRefusedAndTheCallersListKept) {
  ADLL_SetExceptionCallback(&Reports::callback);
  // Discards what earlier tests left in the shared list, since the report counts below must be
  // exact.
  Reports::instance().take();
  System sys(loopback(5));
  std::string before;
  {
    Connection c(sys.address());
    ASSERT_TRUE(c.ok());
    before = read_encoded(all_tables()[0]);

    Acd_Update_Arg a;
    Acd_Update_Arg_Construct(&a);
    // The value 1 selects no arm of the update union, so encoding the argument fails on the
    // caller's side, before a complete request exists.
    a.varID = static_cast<Acd_Instances>(1);
    Acd_Update_ArgList l;
    Acd_Update_ArgList_Construct(&l);
    l.list.len = 1;
    l.list.val = &a;
    Acd_Update_ArgList copy = l;
    EXPECT_EQ(KDB_AcdUpdate(&l), -1);
    EXPECT_EQ(std::memcmp(&copy, &l, sizeof l), 0);
    auto reports = Reports::instance().take();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, 1);
    EXPECT_NE(reports[0].second.find("invalid_union"), std::string::npos) << reports[0].second;
    EXPECT_NE(reports[0].second.find("KDB_Acd.cpp"), std::string::npos) << reports[0].second;

    // The connection was dropped: a read reports it and leaves the record untouched.
    X_Acd_TACDConfig r;
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    // The read returns nothing, so a failure shows only in the callback's report and in the record
    // still being zeroed.
    KDB_AcdGet_acd_groups(&r);
    reports = Reports::instance().take();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, 1);
    // rfind with position 0 can match only at the start of the text, so a result of 0 means
    // "begins with".
    EXPECT_EQ(reports[0].second.rfind("No connection, reconnecting...", 0), 0u) << reports[0].second;
    EXPECT_EQ(+r.NewState, sau_Same);
    X_Acd_TACDConfig_Free(&r);
  }
  ADLL_DelExceptionCallback();

  // Nothing reached the system.
  Connection again(sys.address());
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(read_encoded(all_tables()[0]), before);
}

// ---- the data manager's transactions ----

namespace {

// Addresses of the transaction tests: 127.0.115.n.
std::uint32_t tx_loopback(unsigned n) { return 0x7F000000u | (115u << 8) | n; }

// Returns a reference into `all`, so the vector must outlive it; do not pass a temporary. An
// unknown name throws, which googletest records as a failure of the running test.
const Table_Ops& table(const std::vector<Table_Ops>& all, const char* module, const char* name) {
  for (const Table_Ops& t : all)
    if (std::strcmp(t.module, module) == 0 && std::strcmp(t.table, name) == 0) return t;
  throw std::runtime_error(std::string("no table ") + module + "." + name);
}

// The table's stored value with one value changed, in storage released with it.
std::unique_ptr<Value> changed(const Table_Ops& t) {
  auto v = std::make_unique<Value>(t);
  t.read(v->get());
  // An EXPECT because ASSERT macros return without a value and so cannot be used in a function
  // that returns one.
  EXPECT_TRUE(config_test::mutate(v->get(), t.type)) << t.module << "." << t.table;
  return v;
}

// Sends changed dial plans (both in one list) and campaigns under `tx`: the two answers.
std::pair<std::int32_t, std::int32_t> send_changes(const std::vector<Table_Ops>& all,
                                                   const TransactionDescription& tx) {
  auto dial = changed(table(all, "CallRouting", "dial_plan"));
  auto special = changed(table(all, "CallRouting", "special_dial_plan"));
  CallRouting_Update_Arg cr[2];
  for (auto& a : cr) CallRouting_Update_Arg_Construct(&a);
  cr[0].varID = inst_CallRouting_dial_plan;
  // A shallow copy: the argument now shares texts and lists with `dial`. `dial` must live until
  // the update has been sent, and the argument must not be freed, or the blocks would be released
  // twice.
  std::memcpy(static_cast<void*>(&cr[0].dial_plan_val), dial->get(), sizeof cr[0].dial_plan_val);
  cr[1].varID = inst_CallRouting_special_dial_plan;
  std::memcpy(static_cast<void*>(&cr[1].special_dial_plan_val), special->get(),
              sizeof cr[1].special_dial_plan_val);
  CallRouting_Update_ArgList crl;
  CallRouting_Update_ArgList_Construct(&crl);
  crl.list.len = 2;
  crl.list.val = cr;
  crl.transaction_ = tx;

  auto campaigns = changed(table(all, "Occ", "Campaigns"));
  Occ_Update_Arg oc;
  Occ_Update_Arg_Construct(&oc);
  oc.varID = inst_Occ_Campaigns;
  std::memcpy(static_cast<void*>(&oc.Campaigns_val), campaigns->get(), sizeof oc.Campaigns_val);
  Occ_Update_ArgList ol;
  Occ_Update_ArgList_Construct(&ol);
  ol.list.len = 1;
  ol.list.val = &oc;
  ol.transaction_ = tx;
  // A braced list is evaluated left to right, so the CallRouting list goes out first. The Occ list
  // is sent even when the first one is refused.
  return {KDB_CallRoutingUpdate(&crl), KDB_OccUpdate(&ol)};
}

std::vector<std::string> read_all(const std::vector<Table_Ops>& all) {
  std::vector<std::string> v;
  for (const Table_Ops& t : all) v.push_back(read_encoded(t));
  return v;
}

// Which tables differ between two readings, as "Module.table" names.
std::vector<std::string> differing(const std::vector<Table_Ops>& all, const std::vector<std::string>& a,
                                   const std::vector<std::string>& b) {
  // The readings are matched by index, so both must come from read_all over this same `all`.
  std::vector<std::string> names;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (a[i] != b[i]) names.push_back(std::string(all[i].module) + "." + all[i].table);
  return names;
}

// Compared as whole vectors with the result of differing(), so the names must stand in the order
// of all_tables().
const std::vector<std::string> kSentTables = {"CallRouting.dial_plan", "CallRouting.special_dial_plan",
                                              "Occ.Campaigns"};

}  // namespace

// Follows one transaction through its life with full readings: after sending nothing has changed,
// an independent update changes one table, and the commit changes the three that were sent.
TEST(ConfigTransactions, UpdatesOfATransactionAreAppliedAtItsCommit) {
  System sys(tx_loopback(1));
  Connection c(sys.address());
  ASSERT_TRUE(c.ok());
  const std::vector<Table_Ops> all = all_tables();
  const std::vector<std::string> before = read_all(all);

  TransactionDescription tx;
  ASSERT_TRUE(config_test::start_transaction(&tx));
  ASSERT_EQ(+tx.ValType, trid_VALID);
  EXPECT_EQ(send_changes(all, tx), std::make_pair(0, 0));
  EXPECT_TRUE(differing(all, before, read_all(all)).empty());  // held until the commit

  // An update outside any transaction is applied at once, the open one notwithstanding.
  const Table_Ops& misc = table(all, "CallRouting", "dial_misc");
  auto v = changed(misc);
  // update() names no transaction, unlike update_in(), which is why it takes effect while the
  // other lists are still held.
  EXPECT_EQ(misc.update(v->get()), 0);
  const std::vector<std::string> middle = read_all(all);
  EXPECT_EQ(differing(all, before, middle), std::vector<std::string>{"CallRouting.dial_misc"});

  EXPECT_EQ(config_test::commit_transaction(), OK_DB);
  // Measured against `middle`, not `before`, so that dial_misc drops out and only the effect of
  // the commit remains.
  EXPECT_EQ(differing(all, middle, read_all(all)), kSentTables);

  // The transaction is closed: neither a second commit nor an update naming it is taken.
  EXPECT_EQ(config_test::commit_transaction(true), TransactionNotFound);
  const std::vector<std::string> after = read_all(all);
  // `tx` still carries the old identifier. send_changes alters the values as now stored, so a list
  // wrongly accepted and applied would show in the comparison that follows.
  EXPECT_EQ(send_changes(all, tx), std::make_pair(int(TransactionNotFound), int(TransactionNotFound)));
  EXPECT_EQ(read_all(all), after);
}

TEST(ConfigTransactions, CommitFailingHalfWayChangesNothing) {
  System sys(tx_loopback(2));
  Connection c(sys.address());
  ASSERT_TRUE(c.ok());
  const std::vector<Table_Ops> all = all_tables();
  const std::vector<std::string> before = read_all(all);

  // Three tables of two modules in one transaction; the store fails after writing two.
  TransactionDescription tx;
  ASSERT_TRUE(config_test::start_transaction(&tx));
  EXPECT_EQ(send_changes(all, tx), std::make_pair(0, 0));
  // Set after the lists were sent: held lists write nothing to the store, so the fault strikes
  // during the commit. Two of the three tables are written, the third fails, and the first two
  // must be undone.
  ASSERT_TRUE(sys.sim->configure("config_fail_after", "2"));
  EXPECT_EQ(config_test::commit_transaction(), UnknownDBError);
  EXPECT_EQ(read_all(all), before);
  EXPECT_EQ(config_test::commit_transaction(), TransactionNotFound);  // gone with its updates

  // -1 switches the fault off again.
  ASSERT_TRUE(sys.sim->configure("config_fail_after", "-1"));
  ASSERT_TRUE(config_test::start_transaction(&tx));
  EXPECT_EQ(send_changes(all, tx), std::make_pair(0, 0));
  EXPECT_EQ(config_test::commit_transaction(), OK_DB);
  EXPECT_EQ(differing(all, before, read_all(all)), kSentTables);
}

TEST(ConfigTransactions, UpdateNamingNoOpenTransactionIsRefused) {
  System sys(tx_loopback(3));
  Connection c(sys.address());
  ASSERT_TRUE(c.ok());
  const std::vector<Table_Ops> all = all_tables();
  const std::vector<std::string> before = read_all(all);
  // A copy typed as the answers are, so that make_pair yields a pair of integers and not one of
  // enumerators, which would not compare with the result of send_changes.
  const std::int32_t not_found = TransactionNotFound;

  TransactionDescription never;
  never.ValType = trid_VALID;
  // A made-up identifier; no transaction has been started on this system yet.
  never.TransactionID_ = TransactionID{4711, 1};
  EXPECT_EQ(send_changes(all, never), std::make_pair(not_found, not_found));

  TransactionDescription tx;
  ASSERT_TRUE(config_test::start_transaction(&tx));
  TransactionDescription other = tx;
  // The right transaction number with another client's number: both parts must match for an update
  // to be taken. The sum is an int, hence the cast back to short.
  other.TransactionID_.clientID = static_cast<short>(tx.TransactionID_.clientID + 1);
  EXPECT_EQ(send_changes(all, other), std::make_pair(not_found, not_found));
  // A new transaction replaces the open one.
  TransactionDescription next;
  ASSERT_TRUE(config_test::start_transaction(&next));
  EXPECT_NE(next.TransactionID_.TID, tx.TransactionID_.TID);
  EXPECT_EQ(next.TransactionID_.clientID, tx.TransactionID_.clientID);
  // The first transaction was neither committed nor cancelled, yet its identifier stops being
  // accepted once the second one starts.
  EXPECT_EQ(send_changes(all, tx), std::make_pair(not_found, not_found));
  EXPECT_EQ(config_test::commit_transaction(), OK_DB);  // empty
  EXPECT_EQ(read_all(all), before);
}

// Fills one transaction up to the store's limit and sends one list more. The refusal must not
// close the transaction or drop the lists already held.
TEST(ConfigTransactions, TransactionHoldsABoundedNumberOfLists) {
  System sys(tx_loopback(4));
  Connection c(sys.address());
  ASSERT_TRUE(c.ok());
  const std::vector<Table_Ops> all = all_tables();
  const Table_Ops& misc = table(all, "CallRouting", "dial_misc");
  auto v = changed(misc);
  const std::string before = read_encoded(misc);
  TransactionDescription tx;
  ASSERT_TRUE(config_test::start_transaction(&tx));
  std::size_t taken = 0;
  // Each comparison adds 1 when true, so `taken` counts the accepted lists and must reach the
  // limit exactly.
  for (std::size_t i = 0; i < Sim_Config_Store::kMaxHeldLists; ++i)
    taken += misc.update_in(v->get(), tx) == OK_DB;
  EXPECT_EQ(taken, Sim_Config_Store::kMaxHeldLists);
  EXPECT_EQ(misc.update_in(v->get(), tx), TrOwerflow);
  EXPECT_EQ(read_encoded(misc), before);
  EXPECT_EQ(config_test::commit_transaction(), OK_DB);  // what was held is applied
  // The held lists all carry the same value, so this shows that they were applied but not in which
  // order.
  EXPECT_EQ(read_encoded(misc), v->encoded());
}
