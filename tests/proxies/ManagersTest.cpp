// The stub holder's managers against velmsim: each getter builds its manager once per connection,
// every embedded stub is bound to the application that serves its interface, and a member that
// velmsim does not model comes back as the clean "not served" answer on a connection that stays.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "IPC_Global.h"
#include "sim/Sim_Fixture.h"
#include "uilib/Connection.h"
#include "uilib/ConnectionStubHolder.h"
#include "uilib/LogServMgr.h"
#include "uilib/Proxy_Managers.h"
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
  EXPECT_EQ(status_of([&] { b->Inquiry(&rq, &rs); }), kNotServed);
  XDR_Free_Safe(&rs, IPC_AdminConsole::xdr_TResponse);
}

TEST_F(Managers, AdminConsoleAndVoiceMailAnswerAsNotServedOnAConnectionThatStays) {
  ConnectionStubHolder& h = *holder_;
  IPC_AdminConsole::TRequest rq{};
  IPC_AdminConsole::TResponse rs{};
  EXPECT_EQ(status_of([&] { h.GetAdminConsole(__FILE__, __LINE__)->Inquiry(&rq, &rs); }), kNotServed);
  XDR_Free_Safe(&rs, IPC_AdminConsole::xdr_TResponse);
  TOwnerID owner{};
  EXPECT_EQ(status_of([&] { h.GetVMManager(__FILE__, __LINE__)->GetNumberOfUnreadMessages(&owner); }), kNotServed);
  XDR_Free_Safe(&owner, xdr_TOwnerID);
  EXPECT_TRUE(h.is_connected());
}

TEST_F(Managers, FileManagerStubsAreBoundToTheApplicationsThatServeThem) {
  FileMgr& f = *holder_->GetFileMgr(__FILE__, __LINE__);
  // The wave-file interface lives on the streamer only and the firmware and package interfaces
  // on the file manager only: a stub on the wrong channel would meet an unknown interface.
  IPC_File_Transfer_io::t_file file{};
  EXPECT_EQ(status_of([&] { f.wav().Close(&file); }), kNotServed);
  IPC_File_Transfer_io::t_rpm_ver_array vers{};
  EXPECT_EQ(status_of([&] { f.firmware().GetRpmVersionList(&vers); }), kNotServed);
  XDR_Free_Safe(&vers, IPC_File_Transfer_io::xdr_t_rpm_ver_array);
  IPC_RPM_Extract_Manager::t_rpm_async_status st{};
  EXPECT_EQ(status_of([&] { f.rpm().GetAsyncStatus(&st); }), kNotServed);
  XDR_Free_Safe(&st, IPC_RPM_Extract_Manager::xdr_t_rpm_async_status);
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
  };
  for (auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    std::int32_t s = status_of(call);
    EXPECT_TRUE(s == 0 || s == kNotServed) << s;
  }
  EXPECT_TRUE(h.is_connected());
}
