// The connection stub holder deletes what it owns in reverse slot order: the managers from the
// last getter back to the database manager, then the UI-test server, the UI-test support last.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uilib/ConnectionStubHolder.h"

TEST(StubHolder, SlotsInTheOrderOfTheGettersAfterTheUITestPair) {
  const std::vector<std::string> expected{
      "UTCSupport", "UTCServer", "GetDb", "GetFileMgr", "GetFileInfoMgr", "GetLogServMgr", "GetBcpServMgr",
      "GetSCConnMgr", "GetSCSystemManager", "GetSCCertMgr", "GetSCAppMgr", "GetHwdMgr", "GetRAIDMgr",
      "GetSCCustomerSupport", "GetSCSysMgmt", "GetLEDMgr", "GetIPSwitchIface", "GetSWRMgr", "GetTTSMgr", "GetPSTNMgr",
      "GetCallRoutingConnector", "GetSettingsConnector", "GetCircuitsConnector", "GetCDRManager", "GetPhoneManager",
      "GetSMTPConnectionTester", "GetSesCtrlManager", "GetClstMgr", "GetVelmGroupsConnector", "GetGroupsManager",
      "GetAcdConnector", "GetMfR2Connector", "GetIsdnConnector", "GetCasConnector", "GetConfServerSettingsConnector",
      "GetUpdateManagerWren", "GetStatusManagerWren", "GetDAManager", "GetNetworkConnector",
      "GetVelmSlavesConnector", "GetSPMDbConnector", "GetUIPSTNManager", "GetSysMonMgr", "GetSipProfilesConnector",
      "GetVMManager", "GetEMPSService", "GetPatchMngr", "GetSIP2UILogMgr", "GetUpdateAgent", "GetCGActivity",
      "GetLDAPManager", "GetVMSimpleServerManager", "GetAdminConsole", "GetOccConnector", "GetRedundancyManager",
      "GetOutbCampaignManager", "GetWebchatConnector"};
  std::vector<std::string> order;
  for (const char* n : ConnectionStubHolder::slot_order()) order.emplace_back(n);
  EXPECT_EQ(order, expected);
}
