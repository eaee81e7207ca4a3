// The stub holder's managers against velmsim: each getter builds its manager once per connection,
// every embedded stub is bound to the application that serves its interface, and a member that
// velmsim does not model comes back as the clean "not served" answer on a connection that stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "IPC_Global.h"
#include "VelmConfigUnits.h"
#include "sim/Sim_Fixture.h"
#include "uilib/ConfigModuleIndex.h"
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
XRPC_Interface* no_connector(XRPC_Client_Connection*) { return nullptr; }
}  // namespace

TEST_F(Managers, EachNamedConnectorIsItsModulesConfigurationSlot) {
  ConnectionStubHolder& h = *holder_;
  std::vector<XRPC_Interface*> seen;
  // The named getter and the generic one by catalogue place hand out the same publisher stub: a
  // getter bound to another module's slot would send its reads with the wrong call ids.
#define CONNECTOR_CASE(M)                                                                        \
  {                                                                                              \
    auto* stub = h.Get##M##Connector(__FILE__, __LINE__);                                        \
    ASSERT_NE(stub, nullptr) << #M;                                                              \
    EXPECT_EQ(h.Get##M##Connector(__FILE__, __LINE__), stub) << #M;                              \
    XRPC_Interface* slot = h.GetConfigConnector(velm_config_module_index(#M), &no_connector,     \
                                                "var_Get" #M "Connector_", __FILE__, __LINE__);  \
    EXPECT_EQ(slot, static_cast<XRPC_Interface*>(stub)) << #M;                                   \
    EXPECT_NE(dynamic_cast<IPC__##M##_Publisher::M##_Write*>(slot), nullptr) << #M;              \
    seen.push_back(slot);                                                                        \
  }
  VELM_HOLDER_CONNECTORS(CONNECTOR_CASE)
#undef CONNECTOR_CASE
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
  EXPECT_EQ(seen.size(), 15u);
}
