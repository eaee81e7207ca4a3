// The system-control exports of the application, hardware, certificate, customer-support and
// redundancy families against velmsim: each served export once with its answer, the frames'
// failure reports (no connection, remote failure, unreachable direct connection), and the
// certificate checks with real X.509 made by velmsim.
#include "TempFolder.h"
#include <gtest/gtest.h>

#include <cstring>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "AdminLoginSupport.h"
#include "IPC_SC.h"
#include "platform/Platform.h"
#include "sim/Sim_Control.h"
#include "sim/Sim_Log_Server.h"
#include "sim/Sim_Model.h"
#include "sim/Velmsim.h"
#include "uilib/Connection.h"
#include "uilib/ConnectionStubHolder.h"
#include "uilib/Proxy_Managers_Control.h"
#include "uilib/Update_Host_UI.h"
#include "uilib/control/ControlExports.h"
#include "velmnet/Sockets.h"
#include "xrpc/XRPC_Free.h"
#include "WaitFor.h"

namespace {

constexpr const char* kPassword = "Control-Pw1";
constexpr std::uint32_t kAddress = 0x7F008601u;  // 127.0.134.1
constexpr const char* kAddressText = "127.0.134.1";
constexpr const char* kNowhere = "127.0.134.250";  // nothing listens there

struct Report {
  int cls;
  std::string text;
};
std::mutex g_lock;
std::vector<Report> g_reports;
std::vector<std::string> g_boxes;

void on_report(std::int32_t cls, const char* message, void*) {
  std::lock_guard<std::mutex> g(g_lock);
  g_reports.push_back({cls, message ? message : ""});
}

std::int32_t on_box(void*, const char* text, const char* caption, std::uint32_t style) {
  std::lock_guard<std::mutex> g(g_lock);
  g_boxes.push_back(std::string(caption ? caption : "") + "|" + (text ? text : "") + "|" + std::to_string(style));
  return ADM_IDOK;
}

std::vector<Report> take_reports() {
  std::lock_guard<std::mutex> g(g_lock);
  return std::exchange(g_reports, {});
}

class Library_Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string t_template = TempTemplate("control-test-XXXXXX");
    char* t = t_template.data();
    dir_ = ::mkdtemp(t);
    ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    ADLL_Init();
    ADLL_SetExceptionCallback(&on_report);
    ADM_UpdateHostUI ui{nullptr, &on_box, nullptr, nullptr};
    ADM_SetUpdateHostUI(&ui);
  }
  void TearDown() override {
    ADM_SetUpdateHostUI(nullptr);
    ADLL_DelExceptionCallback();
    ADLL_Fini();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  std::string dir_;
};
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Library_Environment);

class Control : public ::testing::Test {
 public:
  Sim_Control& store() { return sim_->control(); }

 protected:
  void SetUp() override {
    std::string t_template = TempTemplate("control-sim-XXXXXX");
    char* t = t_template.data();
    dir_ = ::mkdtemp(t);
    Velmsim_Options o;
    o.address = kAddress;
    o.state_file = dir_ + "/state.sqlite";
    o.admin_password = kPassword;
    sim_ = std::make_unique<Velmsim>(o);
    sim_->start();
    take_reports();
    std::lock_guard<std::mutex> g(g_lock);
    g_boxes.clear();
  }
  void TearDown() override {
    conn_.reset();
    sim_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void connect() {
    conn_ = std::make_unique<Admin_Connection>(kAddressText, kPassword);
    ASSERT_TRUE(conn_->ok());
    ASSERT_TRUE(is_connected());
    take_reports();
  }
  std::string dir_;
  std::unique_ptr<Velmsim> sim_;
  std::unique_ptr<Admin_Connection> conn_;
};

// One row: a call of an export and the check of what it answered.
struct Row {
  const char* name;
  std::function<void(Control&)> call;
};

std::string text_or_empty(const char* p) { return p ? p : ""; }

// ---- every served export once ----------------------------------------------------------------------

TEST_F(Control, EveryServedExportAnswersAsTheSystemDoes) {
  connect();
  store().set_number("cs_info_required", 1);
  store().set_number("console_port", 1);
  store().set_number("raid_answer", 5);
  IPC_LoginUser_server::TEntitiesCnt foreign{};
  foreign.Entities[0] = 3;
  foreign.Entities[1] = 4;
  store().set_record("urm_foreigners_cnt", IPC_LoginUser_server::xdr_TEntitiesCnt, foreign);

  const std::vector<Row> rows = {
      {"SCAPPM_SystemUpdateRestart", [](Control& t) {
         SCAPPM_SystemUpdateRestart();
         EXPECT_EQ(t.store().count("update_restart"), 1);
       }},
      {"SCAPPM_DiskMaintenanceEnable", [](Control& t) {
         SCAPPM_DiskMaintenanceEnable();
         EXPECT_EQ(t.store().count("disk_maintenance"), 1);
       }},
      {"SCAPPM_GetSystemStatus", [](Control&) {
         IPC_SC::t_rt_sys_status s{};
         s.cond = IPC_SC::t_app_status(-1);
         SCAPPM_GetSystemStatus(&s);
         EXPECT_EQ(int(s.cond), 9);
         EXPECT_EQ(s.rt.state, IPC_SC::RTS_IDLE);
         IPC_SC::t_rt_sys_status_Free(&s);
       }},
      {"SCAPPM_GetNonReadySystemStatus", [](Control&) {
         IPC_SC::t_rt_sys_status s{};
         s.cond = IPC_SC::t_app_status(-1);
         SCAPPM_GetNonReadySystemStatus(&s);
         EXPECT_EQ(int(s.cond), 9);
         IPC_SC::t_rt_sys_status_Free(&s);
       }},
      {"SCAPPM_GetVelmSrvAddresses", [](Control&) {
         IPC_SC::t_velm_srv_address_list l;
         IPC_SC::t_velm_srv_address_list_Construct(&l);
         SCAPPM_GetVelmSrvAddresses(&l);
         for (const auto& kind : l.srv_addresses) {
           ASSERT_EQ(kind.addr.len, 1u);
           EXPECT_EQ(kind.addr.val[0].ip4, kAddress);
         }
         IPC_SC::t_velm_srv_address_list_Free(&l);
       }},
      {"SCAPPM_PrepareForCleanInstall", [](Control& t) {
         SCAPPM_PrepareForCleanInstall();
         EXPECT_TRUE(wait_for([&] { return t.store().count("prepare_clean_install") == 1; }));
       }},
      {"SC_GetHwdInfoList", [](Control&) {
         IPC_SC::t_board_list l;
         IPC_SC::t_board_list_Construct(&l);
         SC_GetHwdInfoList(&l);
         ASSERT_EQ(l.items.len, 1u);
         EXPECT_EQ(text_or_empty(l.items.val[0].info.serial_number), "SIM0001");
         IPC_SC::t_board_list_Free(&l);
       }},
      {"SCRAID_GetState", [](Control&) {
         IPC_SC::t_raid_state s;
         IPC_SC::t_raid_state_Construct(&s);
         SCRAID_GetState(&s);
         EXPECT_EQ(s.state, IPC_SC::RS_OPERATIONAL);
         IPC_SC::t_raid_state_Free(&s);
       }},
      {"SCRAID_Build", [](Control& t) {
         IPC_SC::t_raid_slots s{0, 1, 2};
         EXPECT_EQ(SCRAID_Build(&s), 5);
         EXPECT_EQ(t.store().last("raid_build"), "0 1 2");
       }},
      {"SCRAID_AddMember", [](Control&) { EXPECT_EQ(SCRAID_AddMember(1), 5); }},
      {"SCRAID_RemoveMember", [](Control&) { EXPECT_EQ(SCRAID_RemoveMember(9), -1); }},
      {"SCRAID_CheckDisk", [](Control& t) {
         EXPECT_EQ(SCRAID_CheckDisk(3), 5);
         EXPECT_EQ(t.store().last("raid_check"), "3");
       }},
      {"SCRAID_FormatDisk", [](Control&) { EXPECT_EQ(SCRAID_FormatDisk(-1), -1); }},
      {"SC_GetLEDstatus", [](Control&) {
         TLED_LEDs_Status s;
         TLED_LEDs_Status_Construct(&s);
         SC_GetLEDstatus(&s);
         EXPECT_EQ(s.pattern.Status, LED_PAT_GGGG);
         EXPECT_EQ(text_or_empty(s.description.szStatus), "System ready");
         TLED_LEDs_Status_Free(&s);
       }},
      {"SC_ClearLEDstatus", [](Control& t) {
         SC_ClearLEDstatus();
         EXPECT_EQ(t.store().count("led_clear"), 1);
       }},
      {"SC_IsConsolePort", [](Control&) { EXPECT_TRUE(SC_IsConsolePort()); }},
      {"SC_SetSpeakerSound and SC_GetSpeakerSound", [](Control&) {
         IPC_SC_Speaker::t_sound_list in;
         IPC_SC_Speaker::t_sound_list_Construct(&in);
         for (int i = 0; i < 9; ++i) in.items[i].name = XRPC_Strdup(("tone" + std::to_string(i)).c_str());
         SC_SetSpeakerSound(&in);
         IPC_SC_Speaker::t_sound_list out;
         IPC_SC_Speaker::t_sound_list_Construct(&out);
         SC_GetSpeakerSound(&out);
         for (int i = 0; i < 9; ++i) EXPECT_EQ(text_or_empty(out.items[i].name), "tone" + std::to_string(i));
         IPC_SC_Speaker::t_sound_list_Free(&in);
         IPC_SC_Speaker::t_sound_list_Free(&out);
       }},
      {"SC_SetDebugList and SC_GetDebugList", [](Control&) {
         IPC_SC::t_debug_list set;
         IPC_SC::t_debug_list_Construct(&set);
         set.node_id = -1;  // the system itself
         set.items.len = 1;
         set.items.val = static_cast<IPC_SC::t_debug_set*>(XRPC_Alloc(sizeof(IPC_SC::t_debug_set)));
         set.items.val[0].name = XRPC_Strdup("sip");
         set.items.val[0].active = true;
         EXPECT_TRUE(SC_SetDebugList(&set));
         XRPC_Free(set.items.val[0].name);
         set.items.val[0].name = XRPC_Strdup("no-such-switch");
         EXPECT_FALSE(SC_SetDebugList(&set));
         IPC_SC::t_debug_list_Free(&set);
         IPC_SC::t_debug_desc_list got;
         IPC_SC::t_debug_desc_list_Construct(&got);
         SC_GetDebugList(&got, -1);
         EXPECT_TRUE(got.ok);
         bool sip_on = false;
         for (std::uint32_t i = 0; i < got.items.len; ++i)
           if (text_or_empty(got.items.val[i].name) == "sip") sip_on = got.items.val[i].active;
         EXPECT_TRUE(sip_on);
         IPC_SC::t_debug_desc_list_Free(&got);
       }},
      {"SCCS_Connect", [](Control& t) {
         SCCS_Connect("localhost", 2);
         EXPECT_TRUE(wait_for([&] { return t.store().count("cs_connect") == 1; }));
         EXPECT_EQ(t.store().last("cs_connect"), "2 127.0.0.1");
       }},
      {"SCCS_Status", [](Control&) {
         IPC_SC::t_cs_status s{IPC_SC::CS_NOT_RUNNING};
         SCCS_Status(&s, 2);
         EXPECT_EQ(s.status, IPC_SC::CS_CONNECTED);
       }},
      {"SCCS_Status_Emerg", [](Control&) {
         IPC_SC::t_cs_status s{IPC_SC::CS_NOT_RUNNING};
         SCCS_Status_Emerg(kAddressText, &s, 2);
         EXPECT_EQ(s.status, IPC_SC::CS_CONNECTED);
       }},
      {"SCCS_Disconnect", [](Control& t) {
         SCCS_Disconnect(2);
         EXPECT_TRUE(wait_for([&] { return t.store().count("cs_disconnect") == 1; }));
         IPC_SC::t_cs_status s{IPC_SC::CS_CONNECTED};
         SCCS_Status(&s, 2);
         EXPECT_EQ(s.status, IPC_SC::CS_NOT_RUNNING);
       }},
      {"SCCS_Connect_Emerg", [](Control& t) {
         SCCS_Connect_Emerg(kAddressText, "10.1.2.3", 1);
         EXPECT_TRUE(wait_for([&] { return t.store().last("cs_connect") == "1 10.1.2.3"; }));
       }},
      {"SCCS_IsConnectionRequired", [](Control&) { EXPECT_FALSE(SCCS_IsConnectionRequired()); }},
      {"SCCS_IsInfoRequired", [](Control&) { EXPECT_TRUE(SCCS_IsInfoRequired()); }},
      {"SCCS_SetInfo and SCCS_GetInfo", [](Control&) {
         IPC_SC::t_csinfo in;
         IPC_SC::t_csinfo_Construct(&in);
         in.company = XRPC_Strdup("Example Ltd");
         in.primary_email = XRPC_Strdup("admin@example.org");
         SCCS_SetInfo(&in);
         IPC_SC::t_csinfo_Free(&in);
         IPC_SC::t_csinfo out;
         IPC_SC::t_csinfo_Construct(&out);
         SCCS_GetInfo(&out);
         EXPECT_EQ(text_or_empty(out.company), "Example Ltd");
         EXPECT_EQ(text_or_empty(out.primary_email), "admin@example.org");
         IPC_SC::t_csinfo_Free(&out);
         EXPECT_FALSE(SCCS_IsInfoRequired());  // answered by the information
       }},
      {"SCCS_ConnectionRejected", [](Control& t) {
         SCCS_ConnectionRejected();
         EXPECT_EQ(t.store().count("cs_connection_rejected"), 1);
       }},
      {"SCCS_InfoRejected", [](Control& t) {
         SCCS_InfoRejected();
         EXPECT_EQ(t.store().count("cs_info_rejected"), 1);
       }},
      {"SCCS_ConnectionPostponed", [](Control& t) {
         SCCS_ConnectionPostponed(7);
         EXPECT_EQ(t.store().last("cs_connection_postponed"), "7");
       }},
      {"SCCS_InfoPostponed", [](Control& t) {
         SCCS_InfoPostponed(7);
         EXPECT_EQ(t.store().last("cs_info_postponed"), "7");
       }},
      {"URM_GetForeignersCnt", [](Control&) {
         IPC_LoginUser_server::TEntitiesCnt c{};
         URM_GetForeignersCnt(&c);
         EXPECT_EQ(c.Entities[0], 3);
         EXPECT_EQ(c.Entities[1], 4);
       }},
      {"URM_GetProfileLogCnt", [](Control&) {
         IPC_LoginUser_server::TProfileUserCnt c;
         IPC_LoginUser_server::TProfileUserCnt_Construct(&c);
         URM_GetProfileLogCnt(&c);
         EXPECT_EQ(c.ProfileCnt.len, 0u);
         IPC_LoginUser_server::TProfileUserCnt_Free(&c);
       }},
      {"URM_GetByVelmCnt", [](Control&) {
         IPC_LoginUser_server::TByVelmNodesCnt c;
         IPC_LoginUser_server::TByVelmNodesCnt_Construct(&c);
         URM_GetByVelmCnt(&c);
         EXPECT_EQ(c.Nodes.len, 0u);
         IPC_LoginUser_server::TByVelmNodesCnt_Free(&c);
       }},
      {"URM_SwitchBoxByProfile", [](Control& t) {
         TSwitchBoxCmd cmd;
         TSwitchBoxCmd_Construct(&cmd);
         cmd._Cmd = SBC_MAKE_CURRENT_HERE;
         URM_SwitchBoxByProfile(&cmd);
         TSwitchBoxCmd_Free(&cmd);
         EXPECT_TRUE(wait_for([&] { return t.store().count("urm_switch_profile") == 1; }));
       }},
      {"URM_SwitchBoxByService", [](Control& t) {
         TSwitchBoxCmd cmd;
         TSwitchBoxCmd_Construct(&cmd);
         cmd._Cmd = SBC_MAKE_CURRENT_HERE;
         URM_SwitchBoxByService(&cmd);
         TSwitchBoxCmd_Free(&cmd);
         EXPECT_TRUE(wait_for([&] { return t.store().count("urm_switch_service") == 1; }));
       }},
      {"URM_SwitchBoxByNode", [](Control& t) {
         TSwitchBoxCmdAll cmd{};
         cmd.NodeID = 4;
         cmd.Cmd = SBC_RELOGIN_TO_HOME;
         URM_SwitchBoxByNode(&cmd);
         EXPECT_TRUE(wait_for([&] { return t.store().count("urm_switch_node") == 1; }));
         TSwitchBoxCmdAll got{};
         ASSERT_TRUE(t.store().record("last_record:urm_switch_node", xdr_TSwitchBoxCmdAll, &got));
         EXPECT_EQ(got.NodeID, 4);
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    r.call(*this);
    std::vector<Report> reports = take_reports();
    for (const Report& rep : reports) ADD_FAILURE() << r.name << " reported " << rep.cls << " " << rep.text;
    ASSERT_TRUE(is_connected()) << r.name << " lost the connection";
  }
}

// A restart in either mode is recorded, answered, and the system goes down and serves again.
TEST_F(Control, ARestartTakesTheSystemDownAndBack) {
  sim_->reboot_down_ms = 100;
  for (const t_stop_mode mode : {ST_GRACEFUL, ST_IMMEDIATE}) {
    SCOPED_TRACE(int(mode));
    connect();
    const std::uint32_t before = sim_->reboots();
    SCAPPM_SystemRestart(mode);
    EXPECT_TRUE(take_reports().empty());
    EXPECT_EQ(store().last("restart"), std::to_string(int(mode)));
    ASSERT_TRUE(wait_for([&] { return sim_->reboots() == before + 1; }));
    EXPECT_TRUE(sim_->running());
    conn_.reset();
  }
  EXPECT_EQ(store().count("restart"), 2);
}

// A shutdown in either mode is recorded and answered; the system goes down and stays down. Started
// again it serves as a new run: its start time is the new one.
TEST_F(Control, AShutdownTakesTheSystemDownUntilItIsStartedAgain) {
  sim_->reboot_down_ms = 100;
  for (const t_stop_mode mode : {ST_GRACEFUL, ST_IMMEDIATE}) {
    SCOPED_TRACE(int(mode));
    connect();
    const std::uint32_t before = sim_->shutdowns();
    const std::uint32_t runs = sim_->runs();
    const std::uint32_t reboots = sim_->reboots();
    const std::uint32_t started = sim_->log_server().start_time();
    SCAPPM_SystemShutdown(mode);
    EXPECT_TRUE(take_reports().empty());
    EXPECT_EQ(store().last("shutdown"), std::to_string(int(mode)));
    ASSERT_TRUE(wait_for([&] { return sim_->shutdowns() == before + 1; }));
    EXPECT_FALSE(sim_->running());
    // Longer than a reboot would stay down: it does not come back by itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_FALSE(sim_->running());
    EXPECT_EQ(sim_->reboots(), reboots);
    conn_.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the start time counts seconds
    sim_->start();
    EXPECT_TRUE(sim_->running());
    EXPECT_EQ(sim_->runs(), runs + 1);
    EXPECT_GT(sim_->log_server().start_time(), started);
  }
  EXPECT_EQ(store().count("shutdown"), 2);
  connect();
  EXPECT_TRUE(is_connected());
}

// ---- frames ------------------------------------------------------------------------------------------

// Every standard-frame export without a connection: one dxConnection report, no call, its
// failure value; the getters of the connection manager are not touched.
TEST_F(Control, WithoutConnectionEachCallMakesOneConnectionReport) {
  ASSERT_FALSE(is_connected());
  struct Case {
    const char* name;
    std::function<std::int64_t()> call;
    std::int64_t failure;
  };
  const std::vector<Case> cases = {
      {"SCAPPM_SystemShutdown", [] { SCAPPM_SystemShutdown(ST_GRACEFUL); return 0; }, 0},
      {"SCAPPM_GetSystemStatus", [] {
         IPC_SC::t_rt_sys_status s{};
         s.cond = IPC_SC::t_app_status(77);
         SCAPPM_GetSystemStatus(&s);
         return std::int64_t(s.cond);
       }, 77},
      {"SCRAID_CheckDisk", [] { return std::int64_t(SCRAID_CheckDisk(1)); }, -1},
      {"SCRAID_Build", [] {
         IPC_SC::t_raid_slots s{0, 1, 2};
         return std::int64_t(SCRAID_Build(&s));
       }, -1},
      {"SCCS_IsInfoRequired", [] { return std::int64_t(SCCS_IsInfoRequired()); }, 0},
      {"SCCS_IsConnectionRequired", [] { return std::int64_t(SCCS_IsConnectionRequired()); }, 0},
      {"SCCS_Connect", [] { SCCS_Connect("10.0.0.1", 1); return 0; }, 0},
      {"SCCS_Status", [] {
         IPC_SC::t_cs_status s{IPC_SC::CS_CONNECTING};
         SCCS_Status(&s, 1);
         return std::int64_t(s.status);
       }, IPC_SC::CS_CONNECTING},
      {"CERT_RemoveCertificateKey", [] { CERT_RemoveCertificateKey(); return 0; }, 0},
      {"URM_GetForeignersCnt", [] {
         IPC_LoginUser_server::TEntitiesCnt c{};
         c.Entities[0] = 42;
         URM_GetForeignersCnt(&c);
         return std::int64_t(c.Entities[0]);
       }, 42},
      {"URM_SwitchBoxByNode", [] {
         TSwitchBoxCmdAll cmd{};
         URM_SwitchBoxByNode(&cmd);
         return 0;
       }, 0},
      {"SC_GetLEDstatus", [] {
         TLED_LEDs_Status s;
         TLED_LEDs_Status_Construct(&s);
         SC_GetLEDstatus(&s);
         std::int64_t v = s.pattern.Power;
         TLED_LEDs_Status_Free(&s);
         return v;
       }, LED_PAT_TOTAL},
  };
  velm::platform::Debug_Output_Capture out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(), c.failure);
    std::vector<Report> reports = take_reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].cls, dxConnection);
    EXPECT_EQ(reports[0].text.rfind("No connection, reconnecting... [", 0), 0u) << reports[0].text;
  }
  // The manager writes its level-1 line only when it makes the call; entry lines of level 2
  // and above stay off with the default log settings.
  EXPECT_FALSE(out.contains("Shutdown\n"));
  EXPECT_FALSE(out.contains("SCCS_Status\n"));
  EXPECT_FALSE(out.contains("SCCS_Connect\n"));
  EXPECT_EQ(sim_->model().calls(0x0003000C), 0u);
  // Local: no connection needed.
  EXPECT_EQ(SCAPPM_GetApplPort(AT_UPDATE), 7134);
  EXPECT_TRUE(take_reports().empty());
}

TEST_F(Control, RemoteFailureDropsTheConnectionOnce) {
  connect();
  sim_->model().add_fault({0x000C0005, SF_ERROR_REPLY, 5});
  EXPECT_FALSE(SCCS_IsInfoRequired());
  std::vector<Report> reports = take_reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].cls, dxConnection);
  EXPECT_FALSE(is_connected());
  // The very next call of another family finds no connection.
  EXPECT_EQ(SCRAID_AddMember(0), -1);
  reports = take_reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].text.rfind("No connection, reconnecting...", 0), 0u);
}

TEST_F(Control, ManagerIsBuiltOncePerConnection) {
  connect();
  std::shared_ptr<ConnectionStubHolder> h = GetStubHolder(__FILE__, __LINE__);
  RedundancyManager* a = h->GetRedundancyManager(__FILE__, __LINE__);
  EXPECT_EQ(a, h->GetRedundancyManager(__FILE__, __LINE__));
}

TEST_F(Control, UnreachableDirectConnectionLeavesTheTunnel) {
  connect();
  IPC_SC::t_cs_status s{IPC_SC::CS_CONNECTED};
  SCCS_Status_Emerg(kNowhere, &s, 1);
  EXPECT_EQ(s.status, IPC_SC::CS_NOT_RUNNING);
  std::vector<Report> reports = take_reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].cls, dxConnection);
  EXPECT_NE(reports[0].text.find("SCCustomerSupport.cpp"), std::string::npos);
  SCCS_Connect_Emerg(kNowhere, "10.0.0.1", 1);
  reports = take_reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].cls, dxConnection);
  EXPECT_TRUE(is_connected());
}

TEST_F(Control, NonReadyStatusRestoresTheSocketTimeout) {
  connect();
  std::uint32_t before = tcp_socket_tss_data()->timeout;
  sim_->model().app_status.store(3);
  IPC_SC::t_rt_sys_status s{};
  SCAPPM_GetNonReadySystemStatus(&s);
  EXPECT_EQ(int(s.cond), 3);
  IPC_SC::t_rt_sys_status_Free(&s);
  EXPECT_EQ(tcp_socket_tss_data()->timeout, before);
  EXPECT_TRUE(take_reports().empty());
}

TEST_F(Control, SupportAddressThatDoesNotResolveIsSentAsItStands) {
  connect();
  SCCS_Connect("no-such-host.invalid", 3);
  EXPECT_TRUE(wait_for([&] { return store().count("cs_connect") == 1; }));
  EXPECT_EQ(store().last("cs_connect"), "3 no-such-host.invalid");
}

TEST_F(Control, DebugListWithoutHolderEndsWithOneReport) {
  ASSERT_FALSE(is_connected());
  IPC_SC::t_debug_list set;
  IPC_SC::t_debug_list_Construct(&set);
  EXPECT_FALSE(SC_SetDebugList(&set));
  EXPECT_EQ(take_reports().size(), 1u);
  EXPECT_FALSE(SC_IsConsolePort());
  EXPECT_EQ(take_reports().size(), 1u);
  IPC_SC::t_debug_list_Free(&set);
}

// ---- certificates --------------------------------------------------------------------------------------

std::unique_ptr<X509, decltype(&X509_free)> parse_pem(const char* pem) {
  BIO* b = BIO_new_mem_buf(pem ? pem : "", -1);
  X509* x = PEM_read_bio_X509(b, nullptr, nullptr, nullptr);
  BIO_free(b);
  return {x, &X509_free};
}

IPC_SC::t_certificate_content content(const char* host, int days) {
  IPC_SC::t_certificate_content c;
  IPC_SC::t_certificate_content_Construct(&c);
  c.Country_Code[0] = 'D';
  c.Country_Code[1] = 'E';
  c.Country_Code[2] = 0;
  c.Organization = XRPC_Strdup("Example");
  c.Hosts.len = 1;
  c.Hosts.val = static_cast<IPC_SC::t_certificate_host*>(XRPC_Alloc(sizeof(IPC_SC::t_certificate_host)));
  c.Hosts.val[0].identifier = IPC_SC::HOST_DNS;
  c.Hosts.val[0].name = XRPC_Strdup(host);
  c.Days = days;
  return c;
}

TEST_F(Control, CertificateLifeCycleWithRealCertificates) {
  connect();
  // Nothing yet: the pack says so without a report, and the question answers no silently.
  IPC_SC::t_certificate_pack pack;
  IPC_SC::t_certificate_pack_Construct(&pack);
  CERT_GetCertificatePack(&pack);
  EXPECT_EQ(pack.err, IPC_SC::CERT_NoCertificate);
  EXPECT_FALSE(pack.key_exists);
  IPC_SC::t_certificate_pack_Free(&pack);
  EXPECT_FALSE(CERT_CertificateExists());
  EXPECT_TRUE(take_reports().empty());

  // A certificate needs the key first.
  IPC_SC::t_certificate_content c = content("velm.example.org", 30);
  CERT_GenerateCertificate(&c);
  std::vector<Report> r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].cls, dxLogical);
  EXPECT_EQ(r[0].text, "No key on Velm. Please set or generate one.");

  velm::platform::Debug_Output_Capture out;
  CERT_GenerateCertificateKey();
  CERT_GenerateCertificate(&c);
  IPC_SC::t_certificate_content_Free(&c);
  EXPECT_TRUE(take_reports().empty());
  EXPECT_TRUE(CERT_CertificateExists());

  IPC_SC::t_cert_key_err key;
  IPC_SC::t_cert_key_err_Construct(&key);
  CERT_GetCertificateKey(&key);
  EXPECT_EQ(key.err, IPC_SC::CERT_OK);
  ASSERT_NE(key.body, nullptr);
  EXPECT_NE(std::string(key.body).find("PRIVATE KEY"), std::string::npos);

  IPC_SC::t_certificate_pack_Construct(&pack);
  CERT_GetCertificatePack(&pack);
  EXPECT_EQ(pack.err, IPC_SC::CERT_OK);
  EXPECT_TRUE(pack.key_exists);
  auto cert = parse_pem(pack.velm.body);
  ASSERT_TRUE(cert);
  BIO* kb = BIO_new_mem_buf(key.body, -1);
  EVP_PKEY* k = PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr);
  BIO_free(kb);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(X509_check_private_key(cert.get(), k), 1);
  EVP_PKEY_free(k);
  EXPECT_NE(text_or_empty(pack.velm.info).find("velm.example.org"), std::string::npos);

  // A second one replaces the first.
  c = content("other.example.org", 30);
  CERT_GenerateCertificate(&c);
  IPC_SC::t_certificate_content_Free(&c);
  EXPECT_TRUE(take_reports().empty());
  {
    IPC_SC::t_certificate_pack again;
    IPC_SC::t_certificate_pack_Construct(&again);
    CERT_GetCertificatePack(&again);
    EXPECT_NE(text_or_empty(again.velm.info).find("other.example.org"), std::string::npos);
    IPC_SC::t_certificate_pack_Free(&again);
  }
  IPC_SC::t_certificate chain{nullptr, XRPC_Strdup(pack.velm.body)};
  // The system's own self-signed certificate is no chain to it: a foreign certificate is.
  CERT_RemoveCertificate();
  CERT_RemoveCertificateKey();
  CERT_GenerateCertificateKey();
  c = content("velm2.example.org", 10);
  CERT_GenerateCertificate(&c);
  IPC_SC::t_certificate_content_Free(&c);
  take_reports();
  // A chain that did not issue the system's certificate is refused (no warning box: nothing is kept).
  CERT_SetCertificateChain(&chain);
  r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].text, "Certificate Error");
  {
    std::lock_guard<std::mutex> g(g_lock);
    EXPECT_TRUE(g_boxes.empty());
  }
  // A certificate made for another key is refused.
  CERT_SetCertificate(&chain);
  r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].cls, dxLogical);
  EXPECT_EQ(r[0].text, "Certificate Error");

  // Trusted list: add, list, refuse a duplicate, remove.
  CERT_AddTrusted(&chain);
  CERT_AddTrusted(&chain);
  r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].text, "Certificate already exists");
  IPC_SC::t_certificate_list list;
  IPC_SC::t_certificate_list_Construct(&list);
  CERT_GetTrustedList(&list);
  ASSERT_EQ(list.list.len, 1u);
  EXPECT_EQ(text_or_empty(list.list.val[0].name), "velm.example.org");
  IPC_SC::t_certificate_list_Free(&list);
  CERT_RemoveTrusted(0);
  CERT_RemoveTrusted(0);
  r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].text, "Certificate doesn't exists");
  IPC_SC::t_certificate_Free(&chain);

  // A request for the current key.
  IPC_SC::t_certificate_req_content rc;
  IPC_SC::t_certificate_req_content_Construct(&rc);  // sets the pointers only
  std::memcpy(rc.Country_Code, "DE", sizeof rc.Country_Code);
  rc.Hosts.len = 1;
  rc.Hosts.val = static_cast<IPC_SC::t_certificate_host*>(XRPC_Alloc(sizeof(IPC_SC::t_certificate_host)));
  rc.Hosts.val[0].identifier = IPC_SC::HOST_IP;
  rc.Hosts.val[0].name = XRPC_Strdup("10.0.0.5");
  IPC_SC::t_cert_req req;
  IPC_SC::t_cert_req_Construct(&req);
  CERT_GetCertificateRequest(&req, &rc);
  EXPECT_EQ(req.err, IPC_SC::CERT_OK);
  EXPECT_NE(text_or_empty(req.request).find("CERTIFICATE REQUEST"), std::string::npos);
  IPC_SC::t_cert_req_Free(&req);
  IPC_SC::t_certificate_req_content_Free(&rc);

  // Removing a key twice: the second time is one logical report.
  CERT_RemoveCertificateKey();
  CERT_RemoveCertificateKey();
  r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].text, "No key on Velm. Please set or generate one.");

  // The key body never reaches the log.
  std::string body = key.body;
  IPC_SC::t_cert_key_err_Free(&key);
  IPC_SC::t_certificate_pack_Free(&pack);
  EXPECT_FALSE(out.contains("PRIVATE KEY"));
  EXPECT_EQ(out.text().find(body.substr(40, 40)), std::string::npos);
}

TEST_F(Control, MalformedUploadsAreRefused) {
  connect();
  CERT_GenerateCertificateKey();
  IPC_SC::t_certificate junk{nullptr, XRPC_Strdup("-----BEGIN CERTIFICATE-----\nnot base64\n-----END CERTIFICATE-----\n")};
  CERT_SetCertificate(&junk);
  CERT_AddTrusted(&junk);
  IPC_SC::t_certificate_Free(&junk);
  IPC_SC::t_cert_key bad{XRPC_Strdup("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n")};
  CERT_SetCertificateKey(&bad);
  IPC_SC::t_cert_key_Free(&bad);
  std::vector<Report> r = take_reports();
  ASSERT_EQ(r.size(), 3u);
  for (const Report& rep : r) {
    EXPECT_EQ(rep.cls, dxLogical);
    EXPECT_EQ(rep.text, "Certificate Error");
  }
  EXPECT_TRUE(is_connected());
}

}  // namespace
