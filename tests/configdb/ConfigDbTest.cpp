// The configuration database end to end: the library's read and update clients against velmsim's
// store, for every configuration module with generated records.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "../uilib/AdminLoginSupport.h"
#include "ConfigTables.h"
#include "ConfigTestSupport.h"
#include "IPC_DBLogon.h"
#include "SimProgram.h"
#include <filesystem>
#include "VelmConfigUnits.h"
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

constexpr const char* kPassword = "Config-Db-Pw1";

// Addresses of this executable's systems: 127.0.15.n.
std::uint32_t loopback(unsigned n) { return 0x7F000000u | (15u << 8) | n; }

struct Temp_Dir {
  std::string path;
  Temp_Dir() {
    char t[] = "/tmp/configdb-test-XXXXXX";
    path = ::mkdtemp(t);
  }
  ~Temp_Dir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

class Library_Environment : public ::testing::Environment {
 public:
  void SetUp() override { ADLL_Init(); }
  void TearDown() override { ADLL_Fini(); }
};
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Library_Environment);

struct Reports {
  std::mutex lock;
  std::vector<std::pair<int, std::string>> items;
  static void callback(std::int32_t cls, const char* message, void*) {
    std::lock_guard<std::mutex> g(instance().lock);
    instance().items.emplace_back(int(cls), message ? message : "");
  }
  static Reports& instance() {
    static Reports r;
    return r;
  }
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

TEST(ConfigDb, EveryTableIsReadUpdatedAndKeptAcrossAKilledSystem) {
  ADLL_SetExceptionCallback(&Reports::callback);
  Temp_Dir dir;
  const std::string state = dir.path + "/sys.sqlite";
  const std::string address = "127.0.15.1";
  const std::vector<Table_Ops> tables = all_tables();
  ASSERT_FALSE(tables.empty());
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
      EXPECT_EQ(config_test::flag(v.get()) == 1 || !config_test::change_flagged(t.type), true);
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
        ASSERT_TRUE(config_test::change_one(t, v, result));
        EXPECT_EQ(result, 0);
        sent = v.encoded();
      }
      EXPECT_NE(sent, before);
      EXPECT_EQ(read_encoded(t), sent);
      expected.push_back(sent);
    }
    EXPECT_TRUE(Reports::instance().take().empty());
    p.signal(SIGKILL);
    EXPECT_EQ(p.exit_code(5000), 128 + SIGKILL);
  }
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
  static Velmsim_Options options(std::uint32_t address) {
    Velmsim_Options o;
    o.address = address;
    o.admin_password = kPassword;
    return o;
  }
};

}  // namespace

TEST(ConfigDb, SeededAcdConfigurationIsReadInPlace) {
  System sys(loopback(2));
  Connection c(sys.address());
  ASSERT_TRUE(c.ok());
  X_Acd_TACDConfig r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  KDB_AcdGet_acd_groups(&r);
  ASSERT_EQ(+r.NewState, sau_Changed);
  ASSERT_EQ(+r.val_.groups.NewState, sau_Changed);
  ASSERT_EQ(+r.val_.groups.dynamic_array.len, 2u);
  const Acd_TACDGroup& g = r.val_.groups.dynamic_array.val[0].val_;
  EXPECT_STREQ(+g.general.val_.description.val_, "Sales");
  EXPECT_EQ(+g.call_handling.val_.call_distrib_action.val_, xcdaRoundRobin);
  // Fields the system did not send stay absent.
  EXPECT_EQ(+g.webchat.NewState, sau_Same);
  X_Acd_TACDConfig_Free(&r);
  EXPECT_EQ(+r.val_.groups.dynamic_array.val, nullptr);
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
  a.acd_groups_val.val_.templates.NewState = sau_Changed;  // an empty list
  l.list.len = 1;
  l.list.val = &a;
  l.transaction_.ValType = trid_VALID;
  l.transaction_.TransactionID_ = TransactionID{7, 2};
  EXPECT_EQ(KDB_AcdUpdate(&l), 0);
  EXPECT_EQ(+l.list.val, &a);
  EXPECT_EQ(+a.acd_groups_val.val_.groups.NewState, sau_Same);

  X_Acd_TACDConfig after;
  std::memset(static_cast<void*>(&after), 0, sizeof after);
  KDB_AcdGet_acd_groups(&after);
  EXPECT_EQ(+after.val_.templates.NewState, sau_Changed);
  EXPECT_EQ(+after.val_.templates.dynamic_array.len, 0u);
  EXPECT_EQ(encode(xdr_X_Acd_TACDConfig_groups, &after.val_.groups),
            encode(xdr_X_Acd_TACDConfig_groups, &before.val_.groups));
  X_Acd_TACDConfig_Free(&before);
  X_Acd_TACDConfig_Free(&after);
}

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
  for (std::size_t i = 0; i < tables.size(); ++i) EXPECT_EQ(read_encoded(tables[i]), before[i]);

  // Without the fault the same list is applied.
  ASSERT_TRUE(sys.sim->configure("config_fail_after", "-1"));
  EXPECT_EQ(KDB_AcdUpdate(&l), 0);
  X_Acd_TACDConfig r;
  std::memset(static_cast<void*>(&r), 0, sizeof r);
  KDB_AcdGet_acd_groups(&r);
  EXPECT_EQ(+r.val_.groups.dynamic_array.len, 0u);
  X_Acd_TACDConfig_Free(&r);
}

TEST(ConfigDb, UnknownVariableIsRefusedAndTheCallersListKept) {
  ADLL_SetExceptionCallback(&Reports::callback);
  Reports::instance().take();
  System sys(loopback(5));
  std::string before;
  {
    Connection c(sys.address());
    ASSERT_TRUE(c.ok());
    before = read_encoded(all_tables()[0]);

    Acd_Update_Arg a;
    Acd_Update_Arg_Construct(&a);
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
    KDB_AcdGet_acd_groups(&r);
    reports = Reports::instance().take();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].first, 1);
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
