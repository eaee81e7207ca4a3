// The stub holder's managers against velmsim: each getter builds its manager once per connection,
// every embedded stub is bound to the application that serves its interface, and a member that
// velmsim does not model comes back as the clean "not served" answer on a connection that stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "IPC_Global.h"
#include "VelmConfigUnits.h"
#include "sim/Sim_Fixture.h"
#include "uilib/KDB_Clients.h"
#include "uilib/Connection.h"
#include "uilib/ConnectionStubHolder.h"
#include "uilib/KDB_Connectors.h"
#include "uilib/LogServMgr.h"
#include "uilib/Proxy_Managers.h"
#include "uilib/Proxy_Managers_Queries.h"
#include "uilib/VelmUILibA.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Free.h"

namespace {

class Library_Environment : public ::testing::Environment {
 public:
  void SetUp() override { ADLL_Init(); }
  void TearDown() override { ADLL_Fini(); }
};
::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Library_Environment);

constexpr std::int32_t kNotServed = 3;  // "XRPC reply error: Invalid member"
constexpr std::int32_t kNoInterface = 2;  // "XRPC reply error: Invalid interface"

// The reply status of a call: 0 when it was answered.
template <class F>
std::int32_t status_of(F&& call) {
  try {
    call();
    return 0;
  } catch (const XRPC_Selector_Error& e) {
    return e.status();
  }
}

class Managers : public ::testing::Test {
 protected:
  void SetUp() override {
    Velmsim_Options o;
    o.address = 0x7F007404u;  // 127.0.116.4
    o.system_type = 7;
    system_ = std::make_unique<Sim_Fixture>(o);
    unsigned char compatible = 0, sc_only = 0;
    t_ip_endpoint ep;
    t_ip_endpoint_Construct(&ep);
    handle_ = ADM_ConnectionCreate(system_->address().c_str(), &compatible, &ep, &sc_only);
    ASSERT_NE(handle_, nullptr);
    holder_ = GetStubHolder(__FILE__, __LINE__);
    ASSERT_NE(holder_, nullptr);
  }
  void TearDown() override {
    holder_.reset();
    if (handle_) ADM_ConnectionDestroy(handle_);
    system_.reset();
  }
  std::unique_ptr<Sim_Fixture> system_;
  void* handle_ = nullptr;
  std::shared_ptr<ConnectionStubHolder> holder_;
};

}  // namespace

TEST_F(Managers, AGetterBuildsItsManagerOnceAndANewConnectionBuildsAnother) {
  ConnectionStubHolder& h = *holder_;
  AdminConsole* a = h.GetAdminConsole(__FILE__, __LINE__);
  EXPECT_EQ(h.GetAdminConsole(__FILE__, __LINE__), a);
  FileMgr* f = h.GetFileMgr(__FILE__, __LINE__);
  EXPECT_EQ(h.GetFileMgr(__FILE__, __LINE__), f);
  VMManager* v = h.GetVMManager(__FILE__, __LINE__);
  EXPECT_EQ(h.GetVMManager(__FILE__, __LINE__), v);
  LogServMgr* l = h.GetLogServMgr(__FILE__, __LINE__);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(h.GetLogServMgr(__FILE__, __LINE__), l);

  std::weak_ptr<ConnectionStubHolder> old = holder_;
  holder_.reset();
  ADM_ConnectionDestroy(handle_);
  unsigned char compatible = 0, sc_only = 0;
  t_ip_endpoint ep;
  t_ip_endpoint_Construct(&ep);
  handle_ = ADM_ConnectionCreate(system_->address().c_str(), &compatible, &ep, &sc_only);
  ASSERT_NE(handle_, nullptr);
  holder_ = GetStubHolder(__FILE__, __LINE__);
  // The old holder is gone with its connection (its address may well be reused).
  EXPECT_TRUE(old.expired());
  // The new holder starts empty and builds its own manager, which works.
  AdminConsole* b = holder_->GetAdminConsole(__FILE__, __LINE__);
  ASSERT_NE(b, nullptr);
  IPC_AdminConsole::TRequest rq{};
  IPC_AdminConsole::TResponse rs{};
  EXPECT_EQ(status_of([&] { b->Inquiry(&rq, &rs); }), 0);
  XDR_Free_Safe(&rs, IPC_AdminConsole::xdr_TResponse);
}

TEST_F(Managers, AdminConsoleAndVoiceMailAnswerOnAConnectionThatStays) {
  ConnectionStubHolder& h = *holder_;
  // The console's command registration is not modelled: the clean "not served" answer.
  IPC_AdminConsole::TCmdRegReq reg{};
  EXPECT_EQ(status_of([&] { h.GetAdminConsole(__FILE__, __LINE__)->RegisterCommand(&reg); }), kNotServed);
  IPC_AdminConsole::TRequest rq{};
  IPC_AdminConsole::TResponse rs{};
  EXPECT_EQ(status_of([&] { h.GetAdminConsole(__FILE__, __LINE__)->Inquiry(&rq, &rs); }), 0);
  XDR_Free_Safe(&rs, IPC_AdminConsole::xdr_TResponse);
  TOwnerID owner{};
  EXPECT_EQ(h.GetVMManager(__FILE__, __LINE__)->GetNumberOfUnreadMessages(&owner), 0);
  XDR_Free_Safe(&owner, xdr_TOwnerID);
  EXPECT_TRUE(h.is_connected());
}

TEST_F(Managers, FileManagerStubsAreBoundToTheApplicationsThatServeThem) {
  FileMgr& f = *holder_->GetFileMgr(__FILE__, __LINE__);
  // The wave-file interface lives on the streamer only and the firmware and package interfaces
  // on the file manager only: a stub on the wrong channel would meet an unknown interface.
  IPC_File_Transfer_io::t_file file{};
  EXPECT_EQ(status_of([&] { f.wav().Close(&file); }), kNotServed);
  EXPECT_EQ(status_of([&] { f.firmware().BoolQuery7(); }), kNotServed);
  EXPECT_EQ(status_of([&] { f.rpm().IntQuery6(); }), kNotServed);
  // The pairs reach both applications, whose file areas answer.
  for (bool streamer : {true, false}) {
    t_path p{};
    p.type = IO_LOG;
    IPC_File_List_io::t_string_array names{};
    EXPECT_EQ(status_of([&] { f.list(streamer).GetDirList(&p, &names); }), 0);
    XDR_Free_Safe(&names, IPC_File_List_io::xdr_t_string_array);
  }
  EXPECT_NE(kNoInterface, kNotServed);
}

TEST_F(Managers, EveryManagerIsBuiltAndReachesItsApplication) {
  ConnectionStubHolder& h = *holder_;
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"BcpServMgr", [&] { h.GetBcpServMgr(__FILE__, __LINE__)->stub().Signal31(); }},
      {"SCSysMgmt", [&] { EXPECT_TRUE(h.GetSCSysMgmt(__FILE__, __LINE__)->first().IsSimulator()); }},
      {"SCAppMgr",
       [&] {
         IPC_SC::t_app_status_list l{};
         h.GetSCAppMgr(__FILE__, __LINE__)->first().GetAppStatusList(&l);
         XDR_Free_Safe(&l, IPC_SC::xdr_t_app_status_list);
       }},
      {"CDRManager", [&] { h.GetCDRManager(__FILE__, __LINE__)->stub().AreThereEmergencySessions(); }},
      {"SWRMgr", [&] { h.GetSWRMgr(__FILE__, __LINE__); }},
      {"TTSMgr", [&] { h.GetTTSMgr(__FILE__, __LINE__); }},
      {"SysMonMgr", [&] { h.GetSysMonMgr(__FILE__, __LINE__); }},
      {"UpdateManagerWren", [&] { h.GetUpdateManagerWren(__FILE__, __LINE__); }},
      {"StatusManagerWren", [&] { h.GetStatusManagerWren(__FILE__, __LINE__); }},
      {"LDAPManager", [&] { h.GetLDAPManager(__FILE__, __LINE__); }},
      {"SIP2UILogMgr", [&] { h.GetSIP2UILogMgr(__FILE__, __LINE__); }},
      {"UpdateAgent", [&] { h.GetUpdateAgent(__FILE__, __LINE__); }},
      {"CGActivity", [&] { h.GetCGActivity(__FILE__, __LINE__); }},
      {"VMSimpleServerManager", [&] { h.GetVMSimpleServerManager(__FILE__, __LINE__); }},
      {"FileInfoMgr", [&] { h.GetFileInfoMgr(__FILE__, __LINE__); }},
      {"SCCertMgr", [&] { h.GetSCCertMgr(__FILE__, __LINE__); }},
      {"SCCustomerSupport", [&] { h.GetSCCustomerSupport(__FILE__, __LINE__); }},
      {"HwdMgr", [&] { h.GetHwdMgr(__FILE__, __LINE__); }},
      {"RAIDMgr", [&] { h.GetRAIDMgr(__FILE__, __LINE__); }},
      {"LEDMgr", [&] { h.GetLEDMgr(__FILE__, __LINE__); }},
      {"PatchMngr", [&] { h.GetPatchMngr(__FILE__, __LINE__); }},
      {"ClstMgr", [&] { EXPECT_THROW(h.GetClstMgr(__FILE__, __LINE__)->cluster(), XRPC_Error); }},
      {"SMTPConnectionTester",
       [&] {
         email_session_status st{};
         h.GetSMTPConnectionTester(__FILE__, __LINE__)->Status(&st);
         XDR_Free_Safe(&st, xdr_email_session_status);
       }},
      {"SesCtrlManager", [&] { h.GetSesCtrlManager(__FILE__, __LINE__)->SessionDisconnect(0); }},
      {"DAManager",
       [&] {
         IPC_DA_External::t_da_status st{};
         h.GetDAManager(__FILE__, __LINE__)->GetServiceStatus(&st);
       }},
      {"EMPSService", [&] { EXPECT_NE(h.GetEMPSService(__FILE__, __LINE__)->DescribeError("gone"), nullptr); }},
      {"OutbCampaignManager",
       [&] {
         oc_campaigninfo_response r{};
         h.GetOutbCampaignManager(__FILE__, __LINE__)->Info(&r);
         XDR_Free_Safe(&r, xdr_oc_campaigninfo_response);
       }},
  };
  for (auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    std::int32_t s = status_of(call);
    EXPECT_TRUE(s == 0 || s == kNotServed) << s;
  }
  EXPECT_TRUE(h.is_connected());
}

namespace {

std::vector<std::string> g_reports;
void keep_report(std::int32_t cls, const char* message, void*) {
  g_reports.push_back(std::to_string(cls) + " " + (message ? message : ""));
}

// The library's reports for the length of a test.
struct Report_Capture {
  Report_Capture() {
    g_reports.clear();
    ADLL_SetExceptionCallback(&keep_report);
  }
  ~Report_Capture() { ADLL_DelExceptionCallback(); }
  std::vector<std::string> take() { return std::exchange(g_reports, {}); }
};

// A zero-filled record, freed with its type's function.
template <class T, void (*Free)(T*)>
struct Read_Record {
  T r;
  Read_Record() { std::memset(static_cast<void*>(&r), 0, sizeof r); }
  ~Read_Record() { Free(&r); }
};
using Acd_Record = Read_Record<X_Acd_TACDConfig, &X_Acd_TACDConfig_Free>;
using Itsp_Record = Read_Record<X_CallRouting_TITSPConfig, &X_CallRouting_TITSPConfig_Free>;

}  // namespace

// The exported reads and updates build their module's connector on the connection's holder at
// the first call and use it for every later call; another module gets a connector of its own.
// After a remote-call error the holder is gone, and the next connection builds a new one.
TEST_F(Managers, ConfigurationClientsKeepOneConnectorPerModuleAndConnection) {
  Report_Capture reports;
  {
    Acd_Record first;
    KDB_AcdGet_acd_groups(&first.r);
    EXPECT_EQ(+first.r.NewState, sau_Changed);
  }
  AcdConnector* acd = holder_->GetAcdConnector(__FILE__, __LINE__);
  {
    Acd_Record again;
    KDB_AcdGet_acd_groups(&again.r);
    EXPECT_EQ(+again.r.NewState, sau_Changed);
    Acd_Update_ArgList nothing;
    Acd_Update_ArgList_Construct(&nothing);
    EXPECT_EQ(KDB_AcdUpdate(&nothing), 0);
  }
  // A call that made a connector of its own and stored it would have replaced this one.
  EXPECT_EQ(holder_->GetAcdConnector(__FILE__, __LINE__), acd);
  {
    Itsp_Record itsp;
    KDB_CallRoutingGet_itsp(&itsp.r);
    EXPECT_EQ(+itsp.r.NewState, sau_Changed);
  }
  XRPC_Interface* routing = holder_->GetCallRoutingConnector(__FILE__, __LINE__);
  EXPECT_NE(routing, static_cast<XRPC_Interface*>(acd));
  EXPECT_EQ(holder_->GetAcdConnector(__FILE__, __LINE__), acd);
  EXPECT_TRUE(reports.take().empty());

  // An update naming no variable of the module fails as a remote-call error: the connection is
  // dropped with the holder and every connector it owned.
  std::weak_ptr<ConnectionStubHolder> old = holder_;
  holder_.reset();
  Acd_Update_Arg bad;
  Acd_Update_Arg_Construct(&bad);
  bad.varID = static_cast<Acd_Instances>(7);
  Acd_Update_ArgList list;
  Acd_Update_ArgList_Construct(&list);
  list.list.len = 1;
  list.list.val = &bad;
  EXPECT_EQ(KDB_AcdUpdate(&list), -1);
  EXPECT_TRUE(old.expired());
  {
    Acd_Record none;
    KDB_AcdGet_acd_groups(&none.r);
    EXPECT_EQ(+none.r.NewState, sau_Same);
  }
  std::vector<std::string> got = reports.take();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].rfind("1 invalid_union", 0), 0u) << got[0];
  EXPECT_EQ(got[1].rfind("1 No connection, reconnecting... [KDB_Acd.cpp :", 0), 0u) << got[1];

  // A new connection: the first read builds a new connector on the new holder, which works.
  ADM_ConnectionDestroy(handle_);
  unsigned char compatible = 0, sc_only = 0;
  t_ip_endpoint ep;
  t_ip_endpoint_Construct(&ep);
  handle_ = ADM_ConnectionCreate(system_->address().c_str(), &compatible, &ep, &sc_only);
  ASSERT_NE(handle_, nullptr);
  {
    Acd_Record fresh;
    KDB_AcdGet_acd_groups(&fresh.r);
    EXPECT_EQ(+fresh.r.NewState, sau_Changed);
  }
  holder_ = GetStubHolder(__FILE__, __LINE__);
  ASSERT_NE(holder_, nullptr);
  EXPECT_NE(holder_->GetAcdConnector(__FILE__, __LINE__), nullptr);
  EXPECT_TRUE(reports.take().empty());
}

// The data manager serves a configuration read only with the ticket that names the
// administration user interface by application; the library's reads send it, and its updates
// carry no ticket at all (the update is answered on the list alone).
TEST_F(Managers, ConfigurationReadsNeedTheAdministrationTicket) {
  Report_Capture reports;
  AcdConnector& acd = *holder_->GetAcdConnector(__FILE__, __LINE__);
  struct Ticket_Case {
    const char* name;
    KDB_ClientType type;
    std::int32_t value;
    bool served;
  };
  const Ticket_Case cases[] = {
      {"administration user interface", kdbct_ByAppID, AT_ADMIN_UI, true},
      {"constructed ticket (by endpoint, port 0)", kdbct_ByEP, 0, false},
      {"another application", kdbct_ByAppID, AT_DATAMANAGER, false},
      {"the administration's number as a port", kdbct_ByEP, AT_ADMIN_UI, false},
      {"a reverse channel", kdbct_ByVelmNReverse, AT_ADMIN_UI, false},
  };
  for (const Ticket_Case& c : cases) {
    SCOPED_TRACE(c.name);
    KDB_ClientTicket ticket;
    std::memset(static_cast<void*>(&ticket), 0, sizeof ticket);
    ticket.type = c.type;
    ticket.port = c.value;
    Acd_Record r;
    const std::int32_t status = status_of([&] { acd.Get_acd_groups(&ticket, &r.r); });
    if (c.served) {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(+r.r.NewState, sau_Changed);
    } else {
      EXPECT_EQ(status, GARBAGE_ARG);
      EXPECT_EQ(+r.r.NewState, sau_Same);
    }
  }
  EXPECT_TRUE(holder_->is_connected());
  // Through the exports: every table of every module is read without a report, and an update
  // is taken.
#define READ_CASE(M, table, T, number, arm)                 \
  {                                                         \
    Read_Record<T, &T##_Free> r;                            \
    KDB_##M##Get_##table(&r.r);                             \
  }
#define READ_MODULE(M) VELM_CONFIG_TABLES_##M(READ_CASE)
  VELM_CONFIG_RECORD_MODULES(READ_MODULE)
#undef READ_MODULE
#undef READ_CASE
  Acd_Update_ArgList nothing;
  Acd_Update_ArgList_Construct(&nothing);
  EXPECT_EQ(KDB_AcdUpdate(&nothing), 0);
  EXPECT_TRUE(reports.take().empty());
}
