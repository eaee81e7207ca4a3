// The stub holder's managers of the system areas: each getter builds its manager once per
// connection, on the application that serves it; a manager whose construction fails is not kept.
#include "SystemTestSupport.h"
#include "uilib/ConnectionStubHolder.h"
#include "uilib/Proxy_Managers_System.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Free.h"

using namespace system_test;

namespace {

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Environment);

// Passes 7 as the host number, so the simulator listens on 127.0.133.7. holder() asks for the stub
// holder anew on each call, which lets a test pick up the holder of the connection in use after a
// reconnect.
class SystemManagers : public Connected {
 protected:
  SystemManagers() : Connected(7) {}
  std::shared_ptr<ConnectionStubHolder> holder() { return GetStubHolder(__FILE__, __LINE__); }
};

}  // namespace

TEST_F(SystemManagers, EachGetterBuildsItsManagerOnceOnItsApplication) {
  auto h = holder();
  IPSwitchIface* ips = h->GetIPSwitchIface(__FILE__, __LINE__);
  EXPECT_EQ(h->GetIPSwitchIface(__FILE__, __LINE__), ips);
  EXPECT_TRUE(ips->stub().IsSimulator());

  PhoneManager* phone = h->GetPhoneManager(__FILE__, __LINE__);
  EXPECT_EQ(h->GetPhoneManager(__FILE__, __LINE__), phone);
  EXPECT_EQ(phone->stub().GetCalibrProgress(999), IPC_Phone::CLBR_ERR);

  GroupsManager* groups = h->GetGroupsManager(__FILE__, __LINE__);
  EXPECT_EQ(h->GetGroupsManager(__FILE__, __LINE__), groups);
  EXPECT_EQ(groups->group().GetRole(), VELM_GRP_NOT_MEMBER);
  IPC_VelmGroups::t_info_response_item info;
  // The item has to be constructed before the call fills it, and freed only after box_id has been
  // read.
  IPC_VelmGroups::t_info_response_item_Construct(&info);
  groups->operations().Slave_Get_Info(&info);
  EXPECT_EQ(+info.box_id, 1);
  IPC_VelmGroups::t_info_response_item_Free(&info);

  // The two copies read the layout through members 1 and 3.
  const std::uint64_t reads1 = sim().model().calls(0x2B010001u), reads3 = sim().model().calls(0x2B010003u);
  // The counters are sampled before these first calls, so the differences below cover the reads
  // made while the managers are built.
  UIPSTNManager* ui = h->GetUIPSTNManager(__FILE__, __LINE__);
  PSTNMgr* pstn = h->GetPSTNMgr(__FILE__, __LINE__);
  EXPECT_EQ(h->GetUIPSTNManager(__FILE__, __LINE__), ui);
  EXPECT_EQ(h->GetPSTNMgr(__FILE__, __LINE__), pstn);
  // The two pointer types differ, so both are cast to void* to compare bare addresses.
  EXPECT_NE(static_cast<void*>(ui), static_cast<void*>(pstn));  // two copies of the layout
  // Two getter calls but one read: the second call was answered by the kept manager.
  EXPECT_EQ(sim().model().calls(0x2B010001u) - reads1, 1u);
  EXPECT_EQ(sim().model().calls(0x2B010003u) - reads3, 1u);
  EXPECT_EQ(ui->GetSlotCount(), 4);
  EXPECT_EQ(pstn->InterfaceCount(PSTN_FXO), 8);
  EXPECT_EQ(PSTNMgr::BoardOffset(PSTN_PCM_HERON, PSTN_PCM), 2);
  // SetUp discards what connecting reported, so a report found here comes from the test's own
  // calls.
  EXPECT_TRUE(take_reports().empty());
}

TEST_F(SystemManagers, ANewConnectionBuildsNewManagers) {
  std::uint64_t reads = sim().model().calls(0x2B010001u);
  holder()->GetUIPSTNManager(__FILE__, __LINE__);
  // Drops the old connection before opening the next; a manager that outlived it would leave the
  // count below at 1 instead of 2.
  reconnect();
  holder()->GetUIPSTNManager(__FILE__, __LINE__);
  EXPECT_EQ(sim().model().calls(0x2B010001u) - reads, 2u);
}

TEST_F(SystemManagers, AManagerWhoseLayoutCannotBeReadIsNotKept) {
  // The fault is set on member 3, the one whose count rises when PSTNMgr is built.
  sim().model().add_fault(Sim_Fault{0x2B010003u, SF_ERROR_REPLY, 3});
  auto h = holder();
  EXPECT_THROW(h->GetPSTNMgr(__FILE__, __LINE__), XRPC_Error);
  sim().model().clear_faults();
  // Goes through the same holder as the failed call, so the retry needs no new connection.
  PSTNMgr* pstn = h->GetPSTNMgr(__FILE__, __LINE__);  // tried again
  ASSERT_NE(pstn, nullptr);
  EXPECT_EQ(pstn->GetSlotCount(), 4);
}
