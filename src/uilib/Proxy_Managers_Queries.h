// Managers of the query families: the mail server's connection test, call-session control, the
// data archive's status, the messaging gateway and the outbound campaigns. Each is built by its
// stub holder getter on first use and bound to its application's channel.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "IPC_DA_External_Interfaces.h"
#include "IPC_EMPSAdmin_Interfaces.h"
#include "IPC_EmailServer_Interfaces.h"
#include "IPC_OutbCampaign_Interfaces.h"
#include "IPC_SesCtrl_Interfaces.h"

class ConnectionStubHolder;

// The mail server's connection test (synchronous stub) and its last status (second stub), both
// on the RT_TTS channel.
class SMTPConnectionTester {
 public:
  explicit SMTPConnectionTester(ConnectionStubHolder* holder);
  void Test(email_test_request* request, email_session_info* info) {
    sync_.SMTPConnectionTest(request, info);
  }
  void Status(email_session_status* status) { requests_.SMTPConnectionStatus(status); }

 private:
  IPC_EmailServer::EmailRequestSync_client_stub sync_;
  IPC_EmailServer::EmailRequest_client_stub requests_;
};

// Call-session control of the call-control application.
class SesCtrlManager : public IPC_SesCtrl::ISessionControl_client_stub {
 public:
  explicit SesCtrlManager(ConnectionStubHolder* holder);
  using ISessionControl_client_stub::SessionDisconnect;
  // Asks, one-way, for call session `session` to be closed.
  void SessionDisconnect(std::int32_t session);
  // The close message for `session` as it is sent.
  static void BuildCloseMessage(TSESC_Message* message, std::int32_t session);
};

// The data archive's service status.
class DAManager {
 public:
  explicit DAManager(ConnectionStubHolder* holder);
  virtual ~DAManager();
  void GetServiceStatus(IPC_DA_External::t_da_status* status) { stub_.GetServiceStatus(status); }

 private:
  IPC_DA_External::Stat_client_stub stub_;
};

// The messaging gateway: one-way requests whose answers come back to the listener, and the
// display texts of the gateway's error conditions.
class EMPSService {
 public:
  explicit EMPSService(ConnectionStubHolder* holder);
  // Each request runs in a frame of its own: a failure is reported here, not thrown.
  void ListServices();
  void RegisterUser(const char* login, const char* password);
  void LoginUser(const char* login, const char* password);
  // The display text of a condition (exact, case-sensitive), or null.
  const char* DescribeError(const char* condition) const;
  IPC_EMPSAdmin::EMPS_AdminService_client_stub& stub() { return stub_; }

 private:
  IPC_EMPSAdmin::EMPS_AdminService_client_stub stub_;
  std::map<std::string, std::string> conditions_;
};

// Outbound campaigns: state commands and the list of every campaign.
class OutbCampaignManager : public IPC_OutbCampaign::CampaignControl_client_stub {
 public:
  explicit OutbCampaignManager(ConnectionStubHolder* holder);
  using CampaignControl_client_stub::Info;
  // Lists every campaign: the request always names the invalid template id.
  void Info(oc_campaigninfo_response* response);
};
