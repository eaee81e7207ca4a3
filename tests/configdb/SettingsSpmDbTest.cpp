// The Settings and SPMDb modules against velmsim: the seeded configuration, row changes of the
// security policy tables through the library's update client (applied in order, refused whole),
// and two library hosts seeing each other's changes of both modules.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../uilib/AdminLoginSupport.h"
#include "ConfigRecordSupport.h"
#include "ConfigTables.h"
#include "ConfigTwoHosts.h"
#include "VelmConfigUnits.h"
#include "sim/Sim_Fixture.h"
#include "uilib/KDB_Clients.h"
#include "uilib/VelmUILibA.h"

using config_test::encode;
using config_test::zeroed;

namespace {

constexpr const char* kPassword = "Settings-Spm-Pw1";

// This executable's system: 127.0.125.1.
constexpr std::uint32_t kAddress = 0x7F000000u | (125u << 8) | 1u;

class Library_Environment : public ::testing::Environment {
 public:
  void SetUp() override { ADLL_Init(); }
  void TearDown() override { ADLL_Fini(); }
};
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Library_Environment);

struct Reports {
  static std::vector<std::string>& items() {
    static std::vector<std::string> v;
    return v;
  }
  static void callback(std::int32_t, const char* message, void*) { items().push_back(message ? message : ""); }
};

struct System : Sim_Fixture {
  System() : Sim_Fixture(options()) {}
  static Velmsim_Options options() {
    Velmsim_Options o;
    o.address = kAddress;
    o.admin_password = kPassword;
    return o;
  }
};

struct Session : Admin_Connection {
  explicit Session(const std::string& address) : Admin_Connection(address, kPassword) {}
};

// Sends one table variable of SPMDb: the firewall services table's rows.
std::int32_t send_services(SPMDb_TFwService* rows, std::uint32_t n) {
  SPMDb_Update_Arg a;
  SPMDb_Update_Arg_Construct(&a);
  a.varID = inst_SPMDb_TFwService_changes_;
  a.SPMDb_TFwService_changes__val.chlist.len = n;
  a.SPMDb_TFwService_changes__val.chlist.val = rows;
  SPMDb_Update_ArgList l;
  SPMDb_Update_ArgList_Construct(&l);
  l.list.len = 1;
  l.list.val = &a;
  return KDB_SPMDbUpdate(&l);
}

// (RecId, name) of every row of the services table.
std::vector<std::pair<int, std::string>> services() {
  SPMDb_TFwService_changes_ t;
  SPMDb_TFwService_changes__Construct(&t);
  KDB_SPMDbGet_TFwService(&t);
  std::vector<std::pair<int, std::string>> out;
  for (std::uint32_t i = 0; i < t.chlist.len; ++i) {
    const SPMDb_TFwService& r = t.chlist.val[i];
    EXPECT_EQ(+r._ctrl_.operation, xNoOp);
    out.emplace_back(+r.RecId.val_, r.Name.NewState == sau_Changed && r.Name.val_ ? r.Name.val_ : "");
  }
  SPMDb_TFwService_changes__Free(&t);
  return out;
}

SPMDb_TFwService service_row(int id, const char* name, KDBRecordOp op) {
  SPMDb_TFwService r;
  SPMDb_TFwService_Construct(&r);
  r.RecId.NewState = sau_Changed;
  r.RecId.val_ = id;
  if (name) {
    r.Name.NewState = sau_Changed;
    r.Name.val_ = const_cast<char*>(name);  // the caller's storage; the client never frees it
  }
  r._ctrl_.operation = op;
  return r;
}

}  // namespace

TEST(SettingsSpmDb, SeededConfigurationIsReal) {
  System sys;
  Session s(sys.address());
  ASSERT_TRUE(s.ok());
  X_Settings_TSIPSettings sip = zeroed<X_Settings_TSIPSettings>();
  KDB_SettingsGet_sip(&sip);
  ASSERT_EQ(+sip.NewState, sau_Changed);
  EXPECT_EQ(+sip.val_.UDP_Port.val_, 5060);
  EXPECT_EQ(+sip.val_.TLS_Port.val_, 5061);
  X_Settings_TSIPSettings_Free(&sip);

  X_Settings_TCompanyAddress c = zeroed<X_Settings_TCompanyAddress>();
  KDB_SettingsGet_company_addr(&c);
  EXPECT_STREQ(+c.val_.CompanyName.val_, "Example Company");
  X_Settings_TCompanyAddress_Free(&c);

  SPMDb_TFwChain_changes_ chains;
  SPMDb_TFwChain_changes__Construct(&chains);
  KDB_SPMDbGet_TFwChain(&chains);
  ASSERT_EQ(+chains.chlist.len, 5u);
  EXPECT_STREQ(+chains.chlist.val[0].Name.val_, "INPUT");
  ASSERT_EQ(+chains.chlist.val[0].Rules.val_.Items.dynamic_array.len, 1u);
  EXPECT_EQ(+chains.chlist.val[0].Rules.val_.Items.dynamic_array.val[0].val_.RecId.val_, 1);
  SPMDb_TFwChain_changes__Free(&chains);

  X_SPMDb_TSPMConfig cfg = zeroed<X_SPMDb_TSPMConfig>();
  KDB_SPMDbGet_SPMConfig(&cfg);
  EXPECT_TRUE(+cfg.val_.FirewallEnabled.val_);
  EXPECT_EQ(+cfg.val_.SPMModeId.val_, xspmmiFirewallAndNAT);
  EXPECT_EQ(services(), (std::vector<std::pair<int, std::string>>{{1, "SSH"}, {2, "HTTPS"}, {3, "SIP"}}));
}

TEST(SettingsSpmDb, RowChangesApplyInOrderAndBadListsChangeNothing) {
  ADLL_SetExceptionCallback(&Reports::callback);
  System sys;
  Session s(sys.address());
  ASSERT_TRUE(s.ok());
  using Rows = std::vector<std::pair<int, std::string>>;

  char rdp[] = "RDP", secure[] = "SSH (secure)";
  SPMDb_TFwService rows[3] = {service_row(4, rdp, xInsertRecord), service_row(1, secure, xUpdateRecord),
                              service_row(2, nullptr, xDeleteRecord)};
  EXPECT_EQ(send_services(rows, 3), 0);
  EXPECT_EQ(+rows[0].Name.val_, rdp);  // the caller's rows are left as they were
  EXPECT_EQ(services(), (Rows{{1, "SSH (secure)"}, {3, "SIP"}, {4, "RDP"}}));

  // Refused whole: the first row would apply, the second names a row that is not there.
  SPMDb_TFwService bad[2] = {service_row(3, rdp, xUpdateRecord), service_row(9, nullptr, xDeleteRecord)};
  EXPECT_EQ(send_services(bad, 2), -1);
  SPMDb_TFwService twice[1] = {service_row(4, rdp, xInsertRecord)};
  EXPECT_EQ(send_services(twice, 1), -1);
  EXPECT_EQ(services(), (Rows{{1, "SSH (secure)"}, {3, "SIP"}, {4, "RDP"}}));
  // Each refusal reaches the host once, as the data manager's refusal.
  EXPECT_EQ(Reports::items().size(), 2u);
  Reports::items().clear();

  // Clearing the table.
  SPMDb_TFwService clear[1] = {service_row(0, nullptr, xClearTable)};
  EXPECT_EQ(send_services(clear, 1), 0);
  EXPECT_TRUE(services().empty());
  ADLL_DelExceptionCallback();
}

// An update naming a variable the module does not have is refused by the client before anything
// is sent: the host hears of it once, the caller's list stays as it was, the system is unchanged.
TEST(SettingsSpmDb, UnknownVariableIsRefused) {
  ADLL_SetExceptionCallback(&Reports::callback);
  Reports::items().clear();
  System sys;
  std::string before;
  {
    Session s(sys.address());
    ASSERT_TRUE(s.ok());
    X_Settings_TSIPSettings sip = zeroed<X_Settings_TSIPSettings>();
    KDB_SettingsGet_sip(&sip);
    before = encode(xdr_X_Settings_TSIPSettings, &sip);
    X_Settings_TSIPSettings_Free(&sip);

    Settings_Update_Arg a[2];
    Settings_Update_Arg_Construct(&a[0]);
    Settings_Update_Arg_Construct(&a[1]);
    a[0].varID = inst_Settings_sip;
    a[0].sip_val.NewState = sau_Changed;
    a[0].sip_val.val_.UDP_Port.NewState = sau_Changed;
    a[0].sip_val.val_.UDP_Port.val_ = 5070;
    a[1].varID = static_cast<Settings_Instances>(25);
    Settings_Update_ArgList l;
    Settings_Update_ArgList_Construct(&l);
    l.list.len = 2;
    l.list.val = a;
    Settings_Update_ArgList copy = l;
    EXPECT_EQ(KDB_SettingsUpdate(&l), -1);
    EXPECT_EQ(std::memcmp(&copy, &l, sizeof l), 0);
    ASSERT_EQ(Reports::items().size(), 1u);
    EXPECT_NE(Reports::items()[0].find("invalid_union"), std::string::npos) << Reports::items()[0];
  }
  ADLL_DelExceptionCallback();
  Session again(sys.address());
  ASSERT_TRUE(again.ok());
  X_Settings_TSIPSettings sip = zeroed<X_Settings_TSIPSettings>();
  KDB_SettingsGet_sip(&sip);
  EXPECT_EQ(encode(xdr_X_Settings_TSIPSettings, &sip), before);
  X_Settings_TSIPSettings_Free(&sip);
}

TEST(SettingsSpmDb, TwoHostsSeeEachOthersChangesOnce) {
  Two_Hosts h(kAddress);
  ASSERT_TRUE(h.logged_in());
  // Settings (module 22) table 0 from one side; SPMDb (56) table 9, a table of rows, from the other.
  Two_Hosts::update(h.a, h.b, "Settings", 0);
  Two_Hosts::update(h.b, h.a, "SPMDb", 9);
  h.settle();
  // Each list went once to the other program only, naming its table; the senders heard nothing
  // of their own.
  EXPECT_EQ(notices_sent(h.sim), (std::vector<std::string>{"22 0 -> 1", "56 9 -> 1"}));
  EXPECT_EQ(h.b.count_with("Settings_Listener, RunUpdate arrived..."), 1u);
  EXPECT_EQ(h.a.count_with("Settings_Listener"), 0u);
  EXPECT_EQ(h.a.count_with("SPMDb_Listener, RunUpdate arrived..."), 1u);
  EXPECT_EQ(h.b.count_with("SPMDb_Listener"), 0u);
  EXPECT_EQ(h.a.finish(), 0);
  EXPECT_EQ(h.b.finish(), 0);
}
