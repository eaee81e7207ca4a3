// The query exports against velmsim: each served export once with its answer, the frame's
// behaviour without a connection, the managers of the stub holder, the messaging gateway's
// answers, and the mail and directory tests against real local servers.
#include "TempFolder.h"
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <netinet/in.h>
#include <arpa/inet.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AdminLoginSupport.h"
#include "IPC_EMPSAdminListener.h"
#include "sim/Sim_Fixture.h"
#include "sim/Sim_Queries.h"
#include "sim/Velmsim.h"
#include "uilib/Connection.h"
#include "uilib/ConnectionStubHolder.h"
#include "uilib/Proxy_Managers.h"
#include "uilib/Proxy_Managers_Queries.h"
#include "uilib/queries/QueryExports.h"
#include "xrpc/XRPC_Error.h"

using IPC_DBMgrLDAP::CE_None;
using IPC_DBMgrLDAP::auth_connect_status;
using IPC_DBMgrLDAP::auth_connect_status_Construct;
using IPC_DBMgrLDAP::auth_connect_status_Free;
using IPC_DBMgrLDAP::config_test_req;
using IPC_DBMgrLDAP::config_test_req_Construct;
using IPC_DBMgrLDAP::config_test_req_Free;
using IPC_DBMgrLDAP::connect_status;
using IPC_DBMgrLDAP::connect_status_Construct;
using IPC_DBMgrLDAP::connect_status_Free;

namespace {

constexpr const char* kPassword = "Queries-Test-Pw1";
constexpr std::uint32_t kSystem = 0x7F008301u;      // 127.0.131.1
constexpr const char* kSmtpHost = "127.0.131.2";
constexpr int kSmtpPort = 2525;
constexpr const char* kLdapHost = "127.0.131.3";
constexpr int kLdapPort = 3891;

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Uilib_Environment);

std::mutex g_lock;
std::vector<std::pair<int, std::string>> g_reports;
void on_report(std::int32_t cls, const char* message, void*) {
  std::lock_guard<std::mutex> g(g_lock);
  g_reports.emplace_back(cls, message ? message : "");
}
std::vector<std::pair<int, std::string>> reports() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_reports;
}
void clear_reports() {
  std::lock_guard<std::mutex> g(g_lock);
  g_reports.clear();
}

template <class F>
bool wait_until(F f, int ms = 10000) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    if (f()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return f();
}

std::string text(const char* s) { return s ? s : "<null>"; }

// A field of a packed record, copied out so that no reference binds to it.
template <class T>
T at(T value) {
  return value;
}

TOwnerID user(std::int32_t db) {
  TOwnerID o;
  TOwnerID_Construct(&o);
  o._Type = OT_USER;
  o.User._ID = {0, db};
  return o;
}

oc_changestate_request campaign(const char* id) {
  oc_changestate_request r{};
  std::strncpy(r.numeric_id, id, sizeof r.numeric_id - 1);
  r.initiator = {0, 1};
  return r;
}

// What the messaging gateway's callbacks saw.
struct Gateway_Seen {
  std::mutex lock;
  std::vector<std::string> answers;  // "services:..." / "registered:1:cond" / "login:0:cond"
  void add(std::string s) {
    std::lock_guard<std::mutex> g(lock);
    answers.push_back(std::move(s));
  }
  std::vector<std::string> get() {
    std::lock_guard<std::mutex> g(lock);
    return answers;
  }
};
Gateway_Seen g_gateway;

void on_services(void* record) {
  auto* r = static_cast<IPC_EMPSAdminListener::TServices*>(record);
  std::string s = "services:";
  for (std::uint32_t i = 0; i < r->services.len; ++i)
    s += text(r->services.val[i].type) + "|" + text(r->services.val[i].name) + "|" +
         text(r->services.val[i].category) + ";";
  g_gateway.add(s);
}
void on_registered(void* record) {
  auto* r = static_cast<IPC_EMPSAdminListener::TUserRegistrationDone*>(record);
  g_gateway.add(std::string("registered:") + (r->success ? "1:" : "0:") + text(r->condition.condition));
}
void on_login(void* record) {
  auto* r = static_cast<IPC_EMPSAdminListener::TUserLoginDone*>(record);
  g_gateway.add(std::string("login:") + (r->success ? "1:" : "0:") + text(r->condition.condition));
}

// A peer program started by a test, stopped (by its id) with the object.
class Child {
 public:
  explicit Child(std::vector<std::string> argv) {
    pid_ = ::fork();
    if (pid_ == 0) {
      std::vector<char*> a;
      for (auto& s : argv) a.push_back(s.data());
      a.push_back(nullptr);
      ::execvp(a[0], a.data());
      ::_exit(127);
    }
  }
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

bool port_open(const char* host, int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, host, &a.sin_addr);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

class Queries : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_reports();
    ADLL_SetExceptionCallback(&on_report);
    Velmsim_Options o;
    o.address = kSystem;
    o.admin_password = kPassword;
    system_ = std::make_unique<Sim_Fixture>(o);
    connection_ = std::make_unique<Admin_Connection>(system_->address(), kPassword);
    ASSERT_TRUE(connection_->ok());
  }
  void TearDown() override {
    connection_.reset();
    system_.reset();
    ADLL_DelExceptionCallback();
  }
  Sim_Queries& sim() { return system_->sim->queries(); }
  std::unique_ptr<Sim_Fixture> system_;
  std::unique_ptr<Admin_Connection> connection_;
};

}  // namespace

TEST_F(Queries, EachServedExportAnswers) {
  Sim_Queries::Mailbox box;
  box.unread = 3;
  box.messages = 5;
  sim().set_mailbox("user:0:7", box);
  sim().add_session({42, true, 1000, "Ann", "201", "Bob", "202"});
  sim().add_session({43, false, 1001, "Cy", "203", "Di", "204"});
  sim().add_client({"alice", "VelmIE", "1.0", "linux", 0x0A000005u, 4000, 1});
  sim().set_archive_status(true, 0x0A010101u, 7000, 12345);
  sim().add_campaign({"C1", 5, "spring", 1});
  sim().add_campaign({"C2", 6, "autumn", 2});

  struct Case {
    const char* name;
    std::function<std::string()> call;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"TTS_GetLanguageList",
       [] {
         IPC_TTS_Mgr::t_language_list l;
         IPC_TTS_Mgr::t_language_list_Construct(&l);
         TTS_GetLanguageList(&l);
         std::string s;
         for (std::uint32_t i = 0; i < l.items.len; ++i)
           s += std::to_string(l.items.val[i].id) + ":" + l.items.val[i].code + ";";
         IPC_TTS_Mgr::t_language_list_Free(&l);
         return s;
       },
       "1:en-US;2:de-DE;"},
      {"VM_GetNumberOfUnreadMessages",
       [] {
         TOwnerID o = user(7);
         TOwnerID other = user(8);
         return std::to_string(VM_GetNumberOfUnreadMessages(&o)) + "," +
                std::to_string(VM_GetNumberOfUnreadMessages(&other));
       },
       "3,0"},
      {"VMSS_GetUsageInfo",
       [] {
         vm_simple_server_usage_info_request req;
         vm_simple_server_usage_info_request_Construct(&req);
         TOwnerID owners[] = {user(7), user(99)};
         req.owners_.len = 2;
         req.owners_.val = owners;
         vm_simple_server_usage_info_response rsp;
         vm_simple_server_usage_info_response_Construct(&rsp);
         VMSS_GetUsageInfo(&rsp, &req);
         std::string s;
         for (std::uint32_t i = 0; i < rsp.infos_.len; ++i) {
           auto& e = rsp.infos_.val[i];
           s += e.body_.res_ == vmssuir_ok ? "ok:" + std::to_string(e.body_.info_.messages_count_) + "/" +
                                                 std::to_string(e.body_.info_.messages_max_) + ";"
                                           : std::string("error;");
         }
         vm_simple_server_usage_info_response_Free(&rsp);
         return s;
       },
       "ok:5/100;error;"},
      {"VMSS_ResetMailbox",
       [this] {
         vm_simple_server_reset r{};
         r.type_ = vmssrt_messages;
         r.id_ = user(7);
         VMSS_ResetMailbox(&r);
         Sim_Queries::Mailbox m;
         sim().mailbox("user:0:7", m);
         return std::to_string(m.messages) + "," + std::to_string(m.unread);
       },
       "0,0"},
      {"VM_SMTPConnectionStatus",
       [] {
         email_session_status s;
         email_session_status_Construct(&s);
         VM_SMTPConnectionStatus(&s);
         std::string r = text(s.errDescr);
         email_session_status_Free(&s);
         return r;
       },
       "No test yet"},
      {"AC_Inquiry",
       [] {
         std::string s;
         for (const char* line : {"version", "sessions", "reboot now"}) {
           IPC_AdminConsole::TRequest req{const_cast<char*>(line)};
           IPC_AdminConsole::TResponse rsp;
           IPC_AdminConsole::TResponse_Construct(&rsp);
           AC_Inquiry(&rsp, &req);
           s += text(rsp.Txt) + ";";
           IPC_AdminConsole::TResponse_Free(&rsp);
         }
         return s;
       },
       "14.0.6;2 active sessions;Unknown command: reboot;"},
      {"CDR_GetSessionNotifications",
       [] {
         using namespace IPC_CdrSessionView;
         SvNotification n;
         SvNotification_Construct(&n);
         CDR_GetSessionNotifications(&n, SV_FULL);
         std::string s = n.type == SV_FULL ? "full:" : "incremental:";
         for (std::uint32_t i = 0; i < n.updates.len; ++i) {
           auto& u = n.updates.val[i];
           s += u.operation == SV_OP_NEW ? "new " + std::to_string(u.newSession.sessionId) +
                                               (u.newSession.isEmergency ? "E " : " ") +
                                               u.newSession.originatingMember.extension + ";"
                                         : "del " + std::to_string(u.deletedSession.sessionId) + ";";
         }
         SvNotification_Free(&n);
         return s;
       },
       "full:new 42E 201;new 43 203;"},
      {"CDR_AreThereEmergencySessions", [] { return std::string(CDR_AreThereEmergencySessions() ? "yes" : "no"); },
       "yes"},
      {"CG_GetActivityClientList",
       [] {
         IPC_AUI2CG::t_active_client_list l;
         IPC_AUI2CG::t_active_client_list_Construct(&l);
         CG_GetActivityClientList(&l);
         std::string s;
         for (std::uint32_t i = 0; i < l.list.len; ++i) {
           auto& c = l.list.val[i];
           s += text(c.account_name) + "|" + text(c.agent_name) + "|" + text(c.platform) + "|" +
                std::to_string(c.ip.addr.ip4) + ":" + std::to_string(c.ip.port) + ";";
         }
         IPC_AUI2CG::t_active_client_list_Free(&l);
         return s;
       },
       "alice|VelmIE|linux|167772165:4000;"},
      {"DA_GetServiceStatus",
       [] {
         IPC_DA_External::t_da_status st{};
         DA_GetServiceStatus(&st);
         return std::to_string(st.connected) + " " + std::to_string(st.last_known_addr.addr.ip4) + ":" +
                std::to_string(st.last_known_addr.port) + " " + std::to_string(st.last_timestamp);
       },
       "1 167837953:7000 12345"},
      {"OCM_Info",
       [this] {
         oc_campaigninfo_response r;
         oc_campaigninfo_response_Construct(&r);
         OCM_Info(&r);
         std::string s;
         for (std::uint32_t i = 0; i < r.item.len; ++i)
           s += std::string(r.item.val[i].numeric_id) + ":" + std::to_string(r.item.val[i].state) + ":" +
                r.item.val[i].note + ";";
         oc_campaigninfo_response_Free(&r);
         auto t = sim().last_info_template();
         return s + " template " + std::to_string(t.first) + "/" + std::to_string(t.second);
       },
       "C1:1:spring;C2:2:autumn; template 0/-1"},
      {"OCM_Pause OCM_Resume OCM_Destroy",
       [this] {
         oc_changestate_request c1 = campaign("C1"), c2 = campaign("C2"), none = campaign("C9");
         std::string s = std::to_string(OCM_Pause(&c1));
         s += std::to_string(sim().campaign_state("C1"));
         s += std::to_string(OCM_Pause(&c1));  // already paused
         s += std::to_string(OCM_Resume(&c1));
         s += std::to_string(sim().campaign_state("C1"));
         s += std::to_string(OCM_Destroy(&c2));
         s += std::to_string(sim().campaign_state("C2"));
         s += std::to_string(OCM_Pause(&none));
         return s;
       },
       "022010-11"},
      {"LDAP_GetConnectStatus",
       [] {
         auth_connect_status st;
         auth_connect_status_Construct(&st);
         LDAP_GetConnectStatus(&st);
         std::string s = std::to_string(st.srv.len) + "/" + std::to_string(st.status.len);
         auth_connect_status_Free(&st);
         return s;
       },
       "0/0"},
      {"SesCtrlSessionDisconnect",
       [this] {
         SesCtrlSessionDisconnect(42);
         if (!wait_until([this] { return !sim().closed_sessions().empty(); })) return std::string("not sent");
         std::string s = std::to_string(sim().closed_sessions().at(0)) + (sim().has_session(42) ? " kept" : " closed");
         return s;
       },
       "42 closed"},
      {"EMPS_DescribeError",
       [] {
         return text(EMPS_DescribeError("item-not-found")) + ";" + text(EMPS_DescribeError("vedavo-bigbuffer")) +
                ";" + text(EMPS_DescribeError("Item-Not-Found")) + ";" + text(EMPS_DescribeError("unknown")) + ";" +
                text(EMPS_DescribeError(nullptr));
       },
       "Item Not Found;Too Big Stanza;<null>;<null>;<null>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(), c.want);
  }
  EXPECT_TRUE(reports().empty()) << reports().front().second;
}

TEST_F(Queries, LiveLogsPollConvertedBlocks) {
  // One SIP log packet in network order with a 4-byte message.
  std::vector<std::uint8_t> sip(32, 0);
  sip[3] = 2;                  // type
  sip[4] = 0x13, sip[5] = 0xC4;  // source port 5060
  sip[27] = 4;                 // length
  std::memcpy(sip.data() + 28, "INVI", 4);
  sim().push_sip_block(sip);
  std::vector<std::uint8_t> script(980, 0);
  script[7] = 9;  // call id 9
  sim().push_script_block(script);

  IPC_SIP2UI_DbgLog::t_sip_dbg_data block;
  IPC_SIP2UI_DbgLog::t_sip_dbg_data_Construct(&block);
  // Not started: an empty block.
  EXPECT_EQ(SIP2UI_Receive(&block), 0u);
  EXPECT_FALSE(block.ok);
  IPC_SIP2UI_DbgLog::t_sip_dbg_data_Free(&block);

  EXPECT_TRUE(SIP2UI_Start());
  EXPECT_TRUE(sim().sip_running());
  EXPECT_EQ(SIP2UI_Receive(&block), 32u);
  ASSERT_EQ(at(block.data.len), 32u);
  std::uint32_t type;
  std::uint16_t port;
  std::memcpy(&type, block.data.val, 4);
  std::memcpy(&port, block.data.val + 4, 2);
  EXPECT_EQ(type, 2u);
  EXPECT_EQ(port, 5060);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(block.data.val) + 28, 4), "INVI");
  IPC_SIP2UI_DbgLog::t_sip_dbg_data_Free(&block);
  EXPECT_TRUE(SIP2UI_Stop());
  EXPECT_FALSE(sim().sip_running());

  EXPECT_TRUE(IVS2UI_Start());
  EXPECT_EQ(IVS2UI_Receive(&block), 980u);
  std::uint64_t call;
  std::memcpy(&call, block.data.val, 8);
  EXPECT_EQ(call, 9u);
  IPC_SIP2UI_DbgLog::t_sip_dbg_data_Free(&block);
  EXPECT_TRUE(IVS2UI_Stop());
  EXPECT_TRUE(reports().empty());
}

TEST_F(Queries, SessionViewChangesSinceTheLastRequest) {
  using namespace IPC_CdrSessionView;
  sim().add_session({7, false, 1, "A", "1", "B", "2"});
  SvNotification n;
  SvNotification_Construct(&n);
  CDR_GetSessionNotifications(&n, SV_FULL);
  EXPECT_EQ(at(n.updates.len), 1u);
  SvNotification_Free(&n);
  SesCtrlSessionDisconnect(7);
  ASSERT_TRUE(wait_until([this] { return !sim().has_session(7); }));
  SvNotification_Construct(&n);
  CDR_GetSessionNotifications(&n, SV_INCREMENTAL);
  EXPECT_EQ(at(n.type), SV_INCREMENTAL);
  ASSERT_EQ(at(n.updates.len), 1u);
  EXPECT_EQ(at(n.updates.val[0].operation), SV_OP_DEL);
  EXPECT_EQ(at(n.updates.val[0].deletedSession.sessionId), 7);
  SvNotification_Free(&n);
  EXPECT_FALSE(CDR_AreThereEmergencySessions());
}

TEST_F(Queries, EmergencyQueryFailsSilentlyAndKeepsTheConnection) {
  sim().add_session({5, true, 1, "A", "1", "B", "2"});
  ASSERT_TRUE(CDR_AreThereEmergencySessions());
  Sim_Fault f;
  f.call_id = IPC_CdrSessionView::CdrSessionViewServer::call_AreThereEmergencySessions;
  f.kind = SF_ERROR_REPLY;
  f.value = 3;
  system_->sim->model().add_fault(f);
  EXPECT_FALSE(CDR_AreThereEmergencySessions());
  EXPECT_TRUE(is_connected());
  EXPECT_TRUE(reports().empty());
  system_->sim->model().clear_faults();
  EXPECT_TRUE(CDR_AreThereEmergencySessions());
}

TEST(SessionControl, CloseMessageNamesTheSession) {
  TSESC_Message m;
  SesCtrlManager::BuildCloseMessage(&m, 42);
  // Packed record: every field is copied out before it is compared.
  int from = m.Header.FromApp, to = m.Header.ToApp, type = m.Body.MsgType, cause = m.Body.CloseSession.Cause;
  std::uint32_t w1 = m.Body.CloseSession.Session.Word1, w2 = m.Body.CloseSession.Session.Word2,
                w3 = m.Body.CloseSession.Session.Word3, w4 = m.Body.CloseSession.Session.Word4;
  EXPECT_EQ(from, 0);
  EXPECT_EQ(to, 9);
  EXPECT_EQ(type, SESC_CLOSE_SESSION);
  EXPECT_EQ(w1, 42u);
  EXPECT_EQ(w2 | w3 | w4, 0u);
  EXPECT_EQ(cause, 2);
}

TEST_F(Queries, ManagersAreBuiltOncePerConnection) {
  std::shared_ptr<ConnectionStubHolder> h = GetStubHolder(__FILE__, __LINE__);
  ASSERT_NE(h, nullptr);
  SMTPConnectionTester* smtp = h->GetSMTPConnectionTester(__FILE__, __LINE__);
  SesCtrlManager* ses = h->GetSesCtrlManager(__FILE__, __LINE__);
  DAManager* da = h->GetDAManager(__FILE__, __LINE__);
  EMPSService* emps = h->GetEMPSService(__FILE__, __LINE__);
  OutbCampaignManager* ocm = h->GetOutbCampaignManager(__FILE__, __LINE__);
  SIP2UILogMgr* sip = h->GetSIP2UILogMgr(__FILE__, __LINE__);
  for (void* p : {static_cast<void*>(smtp), static_cast<void*>(ses), static_cast<void*>(da),
                  static_cast<void*>(emps), static_cast<void*>(ocm), static_cast<void*>(sip)})
    EXPECT_NE(p, nullptr);
  EXPECT_EQ(h->GetSMTPConnectionTester(__FILE__, __LINE__), smtp);
  EXPECT_EQ(h->GetSesCtrlManager(__FILE__, __LINE__), ses);
  EXPECT_EQ(h->GetDAManager(__FILE__, __LINE__), da);
  EXPECT_EQ(h->GetEMPSService(__FILE__, __LINE__), emps);
  EXPECT_EQ(h->GetOutbCampaignManager(__FILE__, __LINE__), ocm);
  EXPECT_EQ(h->GetSIP2UILogMgr(__FILE__, __LINE__), sip);
  // Each manager's stubs reach their application: the data archive answers on its own channel.
  IPC_DA_External::t_da_status st{};
  da->GetServiceStatus(&st);
  email_session_status es;
  email_session_status_Construct(&es);
  smtp->Status(&es);
  EXPECT_STREQ(es.errDescr, "No test yet");
  email_session_status_Free(&es);

  // A new connection builds new managers.
  h.reset();
  connection_.reset();
  connection_ = std::make_unique<Admin_Connection>(system_->address(), kPassword);
  ASSERT_TRUE(connection_->ok());
  std::shared_ptr<ConnectionStubHolder> h2 = GetStubHolder(__FILE__, __LINE__);
  EXPECT_NE(h2->GetEMPSService(__FILE__, __LINE__), nullptr);
  EXPECT_EQ(h2->GetEMPSService(__FILE__, __LINE__), h2->GetEMPSService(__FILE__, __LINE__));
}

TEST_F(Queries, WithoutConnectionTheFrameReportsAndAnswersItsStartValue) {
  connection_.reset();
  ASSERT_FALSE(is_connected());
  clear_reports();
  TOwnerID o = user(7);
  EXPECT_EQ(VM_GetNumberOfUnreadMessages(&o), 0);
  auto r = reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].first, dxConnection);
  EXPECT_EQ(r[0].second.rfind("No connection, reconnecting... [VMMananger.cpp :", 0), 0u) << r[0].second;

  clear_reports();
  EXPECT_FALSE(CDR_AreThereEmergencySessions());
  EXPECT_EQ(EMPS_DescribeError("gone"), nullptr);
  EXPECT_TRUE(reports().empty());

  struct Case {
    const char* name;
    std::function<void()> call;
  };
  IPC_SIP2UI_DbgLog::t_sip_dbg_data block;
  IPC_SIP2UI_DbgLog::t_sip_dbg_data_Construct(&block);
  oc_changestate_request c = campaign("C1");
  const Case cases[] = {
      {"SIP2UI_Start", [] { EXPECT_FALSE(SIP2UI_Start()); }},
      {"IVS2UI_Stop", [] { EXPECT_FALSE(IVS2UI_Stop()); }},
      {"SIP2UI_Receive", [&] { EXPECT_EQ(SIP2UI_Receive(&block), 0u); }},
      {"OCM_Pause", [&] { EXPECT_NE(OCM_Pause(&c), OCCRC_CommandAccepted); }},
      {"EMPS_LoginUser", [] { EMPS_LoginUser("bob", "secret"); }},
      {"SesCtrlSessionDisconnect", [] { SesCtrlSessionDisconnect(1); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    clear_reports();
    k.call();
    r = reports();
    ASSERT_EQ(r.size(), 1u);  // one report, from the outer frame
    EXPECT_EQ(r[0].first, dxConnection);
  }
}

TEST_F(Queries, GatewayAnswersReachTheHostsCallbacks) {
  EMPS_RegisterCallback(0, reinterpret_cast<void*>(&on_services));
  EMPS_RegisterCallback(1, reinterpret_cast<void*>(&on_registered));
  EMPS_RegisterCallback(2, reinterpret_cast<void*>(&on_login));
  sim().add_emps_service("icq", "ICQ", "gateway");
  auto expect_next = [](std::size_t n, const std::string& want) {
    ASSERT_TRUE(wait_until([n] { return g_gateway.get().size() >= n; })) << want;
    EXPECT_EQ(g_gateway.get().at(n - 1), want);
  };
  EMPS_ListServices();
  expect_next(1, "services:xmpp|Jabber|gateway;icq|ICQ|gateway;");
  EMPS_RegisterUser("bob", "Bob-Secret-1");
  expect_next(2, "registered:1:vedavo-success");
  EXPECT_TRUE(sim().emps_user_registered("bob"));
  EMPS_RegisterUser("bob", "other");
  expect_next(3, "registered:0:conflict");
  EMPS_LoginUser("bob", "wrong");
  expect_next(4, "login:0:not-authorized");
  EMPS_LoginUser("bob", "Bob-Secret-1");
  expect_next(5, "login:1:vedavo-success");
  EMPS_LoginUser("carol", "x");
  expect_next(6, "login:0:registration-required");
  EXPECT_TRUE(reports().empty());
  for (std::int32_t k = 0; k < 3; ++k) EMPS_RegisterCallback(k, nullptr);
}

TEST_F(Queries, MailServerTestTalksToARealListener) {
  std::string transcript = std::filesystem::temp_directory_path() / ("velm-smtp-" + std::to_string(::getpid()));
  std::filesystem::remove(transcript);
  Child listener({"python3", QUERIES_SMTP_LISTENER, kSmtpHost, std::to_string(kSmtpPort), "mailer@velm.test",
                  "Mail-Pw-9", transcript});
  ASSERT_TRUE(listener.started());
  ASSERT_TRUE(wait_until([] { return port_open(kSmtpHost, kSmtpPort); }));
  std::filesystem::remove(transcript);  // the readiness probe's connection

  auto run = [](const char* address, int port, const char* user, const char* password) {
    email_test_request req;
    email_test_request_Construct(&req);
    req.address = XRPC_Strdup(address);
    req.port = port;
    req.protocol = 0;
    req.needLogin = user != nullptr;
    req.username = XRPC_Strdup(user ? user : "");
    req.password = XRPC_Strdup(password ? password : "");
    email_session_info info;
    email_session_info_Construct(&info);
    VM_SMTPConnectionTest(&info, &req);
    std::string s = std::to_string(info.code) + ":" + text(info.errDescr);
    email_session_info_Free(&info);
    email_test_request_Free(&req);
    return s;
  };
  EXPECT_EQ(run(kSmtpHost, kSmtpPort, "mailer@velm.test", "Mail-Pw-9"), "0:OK");
  {
    std::ifstream in(transcript);
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_EQ(all.str(), "EHLO velmsim.localdomain\nAUTH PLAIN ok\nMAIL FROM:<mailer@velm.test>\nRSET\nQUIT\n");
  }
  EXPECT_EQ(run(kSmtpHost, kSmtpPort, "mailer@velm.test", "wrong").substr(0, 2), "2:");
  // A line break in a setting is refused before anything is sent.
  std::filesystem::remove(transcript);
  EXPECT_EQ(run(kSmtpHost, kSmtpPort, "mailer@velm.test\r\nRCPT TO:<x@y>", "Mail-Pw-9").substr(0, 2), "3:");
  EXPECT_FALSE(std::filesystem::exists(transcript));
  // Nobody listening.
  EXPECT_EQ(run(kSmtpHost, kSmtpPort + 1, nullptr, nullptr).substr(0, 2), "1:");

  email_session_status st;
  email_session_status_Construct(&st);
  VM_SMTPConnectionStatus(&st);
  EXPECT_NE(std::string(text(st.errDescr)).find("Cannot connect"), std::string::npos) << text(st.errDescr);
  email_session_status_Free(&st);
  EXPECT_TRUE(reports().empty());
  std::filesystem::remove(transcript);
}

namespace {

// slapd on the test's own address with a small directory: dc=velm,dc=test holding alice and bob.
class Directory {
 public:
  Directory() {
    std::string t_template = TempTemplate("velm-slapd-XXXXXX");
    char* t = t_template.data();
    dir_ = ::mkdtemp(t);
    std::filesystem::create_directory(dir_ + "/db");
    std::ofstream conf(dir_ + "/slapd.conf");
    conf << "include /etc/ldap/schema/core.schema\n"
            "include /etc/ldap/schema/cosine.schema\n"
            "include /etc/ldap/schema/nis.schema\n"
            "include /etc/ldap/schema/inetorgperson.schema\n"
            "modulepath /usr/lib/ldap\nmoduleload back_mdb\n"
         << "pidfile " << dir_ << "/slapd.pid\n"
         << "access to attrs=userPassword by anonymous auth by * none\n"
            "access to * by * read\n"
            "database mdb\nmaxsize 10485760\nsuffix \"dc=velm,dc=test\"\n"
            "rootdn \"cn=admin,dc=velm,dc=test\"\n"
         << "directory " << dir_ << "/db\n";
    conf.close();
    std::ofstream ldif(dir_ + "/data.ldif");
    ldif << "dn: dc=velm,dc=test\nobjectClass: dcObject\nobjectClass: organization\no: Velm\ndc: velm\n\n"
            "dn: ou=people,dc=velm,dc=test\nobjectClass: organizationalUnit\nou: people\n\n"
            "dn: uid=alice,ou=people,dc=velm,dc=test\nobjectClass: inetOrgPerson\nuid: alice\ncn: Alice\n"
            "sn: A\nuserPassword: Alice-Pw-1\n\n"
            "dn: uid=bob,ou=people,dc=velm,dc=test\nobjectClass: inetOrgPerson\nuid: bob\ncn: Bob\nsn: B\n"
            "userPassword: Bob-Pw-2\n\n";
    ldif.close();
    std::string add = "slapadd -q -f " + dir_ + "/slapd.conf -l " + dir_ + "/data.ldif >/dev/null 2>&1";
    loaded_ = std::system(add.c_str()) == 0;
    if (loaded_)
      server_ = std::make_unique<Child>(std::vector<std::string>{
          "/usr/sbin/slapd", "-d", "0", "-f", dir_ + "/slapd.conf", "-h",
          std::string("ldap://") + kLdapHost + ":" + std::to_string(kLdapPort) + "/"});
  }
  ~Directory() {
    server_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  bool ready() { return loaded_ && server_ && wait_until([] { return port_open(kLdapHost, kLdapPort); }); }

 private:
  std::string dir_;
  bool loaded_ = false;
  std::unique_ptr<Child> server_;
};

}  // namespace

TEST_F(Queries, DirectoryTestBindsWithARealServer) {
  Directory directory;
  ASSERT_TRUE(directory.ready());

  auto verify = [](const char* account, const char* password) {
    config_test_req req;
    config_test_req_Construct(&req);
    req.search_base = XRPC_Strdup("dc=velm,dc=test");
    req.default_domain = XRPC_Strdup("velm.test");
    req.account_name = XRPC_Strdup(account);
    req.account_passwd = XRPC_Strdup(password);
    req.srv.host = XRPC_Strdup(kLdapHost);
    req.srv.port = kLdapPort;
    req.srv.encryption = CE_None;
    req.srv.timeout = 5;
    connect_status st;
    connect_status_Construct(&st);
    LDAP_VerifyAuth(&st, &req);
    std::string s = std::string(st.success ? "1:" : "0:") + std::to_string(st.ldap_error_code);
    connect_status_Free(&st);
    config_test_req_Free(&req);
    return s;
  };
  struct Case {
    const char* account;
    const char* password;
    std::string want;
  };
  const Case cases[] = {
      {"alice", "Alice-Pw-1", "1:0"},
      {"Alice", "Alice-Pw-1", "1:0"},  // found by its common name too
      {"uid=bob,ou=people,dc=velm,dc=test", "Bob-Pw-2", "1:0"},
      {"alice", "Bob-Pw-2", "0:49"},
      {"alice", "", "0:49"},           // no unauthenticated bind
      {"*", "Alice-Pw-1", "0:49"},     // a filter character is a literal
      {"al*", "Alice-Pw-1", "0:49"},
      {"alice)(uid=*", "Alice-Pw-1", "0:34"},  // taken as a name, not a valid one
      {"nobody", "x", "0:49"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.account);
    EXPECT_EQ(verify(c.account, c.password), c.want);
  }

  sim().add_ldap_server(kLdapHost, kLdapPort, 0);
  sim().add_ldap_server(kLdapHost, kLdapPort + 1, 0);  // nobody there
  auth_connect_status st;
  auth_connect_status_Construct(&st);
  LDAP_GetConnectStatus(&st);
  ASSERT_EQ(at(st.srv.len), 2u);
  ASSERT_EQ(at(st.status.len), 2u);
  EXPECT_STREQ(st.srv.val[0].host, kLdapHost);
  EXPECT_TRUE(st.status.val[0].success);
  EXPECT_FALSE(st.status.val[1].success);
  EXPECT_NE(at(st.status.val[1].ldap_error_code), 0);
  auth_connect_status_Free(&st);
  EXPECT_TRUE(reports().empty());
}
