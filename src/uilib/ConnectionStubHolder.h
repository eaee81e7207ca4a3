// One connection of the library to one system: the direct system-controller connection, the
// tunnel, the application connections, the system's type and mode, the local database pipe and
// the lazily built per-area managers.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "esl/ESL_Containers.h"
#include "esl/ESL_String.h"
#include "velmnet/WinVelmNConnection.h"
#include "xrpc/XRPC_Interface.h"

class XRPC_Client_Connection;

class DBManager;
class SCConnMgr;
class FileMgr;
class FileInfoMgr;
class BcpServMgr;
class SCCertMgr;
class SCAppMgr;
class HwdMgr;
class RAIDMgr;
class SCCustomerSupport;
class SCSysMgmt;
class LEDMgr;
class SWRMgr;
class TTSMgr;
class CDRManager;
class ClstMgr;
class UpdateManagerWren;
class StatusManagerWren;
class SysMonMgr;
class VMManager;
class PatchMngr;
class SIP2UILogMgr;
class UpdateAgent;
class CGActivity;
class LDAPManager;
class VMSimpleServerManager;
class AdminConsole;
class LogServMgr;
class SMTPConnectionTester;
class SesCtrlManager;
class DAManager;
class EMPSService;
class OutbCampaignManager;

// The configuration modules' connectors (uilib/KDB_Connectors.h) handed out by the named
// connector getters.
#define VELM_HOLDER_CONNECTORS(X)                                                              \
  X(CallRouting) X(Settings) X(Circuits) X(VelmGroups) X(Acd) X(MfR2) X(Isdn) X(Cas)          \
  X(ConfServerSettings) X(Network) X(VelmSlaves) X(SPMDb) X(SipProfiles) X(Occ) X(Webchat)
#define VELM_HOLDER_CONNECTOR_DECLARE(M) class M##Connector;
VELM_HOLDER_CONNECTORS(VELM_HOLDER_CONNECTOR_DECLARE)
#undef VELM_HOLDER_CONNECTOR_DECLARE
class IPSwitchIface;
class PSTNMgr;
class UIPSTNManager;
class PhoneManager;
class GroupsManager;
class RedundancyManager;

class PipeVelmN_Proxy;
class SCSystemManager;
class UTCSupport;
class UTC_Test_Server;

class ConnectionStubHolder : public WinVelmN_ConnectionManager {
 public:
  explicit ConnectionStubHolder(std::uint32_t system_address);
  ~ConnectionStubHolder() override;

  // Version gate, tunnel, pipe, system type and mode. False on any failure; what was set up
  // stays until the holder is dropped. `no_tunnel` receives the reason when the process cannot
  // make any tunnel (no TLS context).
  bool Connect(unsigned char* compatible, bool check_only, bool any_version,
               ESL_String* no_tunnel = nullptr);

  // Asks the system controller directly for its version (into a 32-byte buffer), type and
  // readiness; never opens the tunnel. True only when the status is exactly "ready".
  static bool ConnectAndGetParam(std::uint32_t system_address, char* version,
                                 std::int32_t* system_type, unsigned char* reached);

  void SetUserName(const char* name);

  std::int32_t system_type() const { return system_type_.load(); }
  std::int32_t system_mode() const { return system_mode_.load(); }
  void set_system_type(std::int32_t t) { system_type_.store(t); }
  void set_system_mode(std::int32_t m) { system_mode_.store(m); }
  std::uint32_t system_address() const { return system_.address; }
  // The workstation's address and port on its direct link to the system controller.
  bool local_v4(std::uint32_t* addr, std::uint16_t* port);

  DBManager* GetDb(const char* file, int line);
  SCConnMgr* GetSCConnMgr(const char* file, int line);
  SCSystemManager* GetSCSystemManager(const char* file, int line);
  // The managers of the server interfaces (each built on first use, kept until the holder goes).
  FileMgr* GetFileMgr(const char* file, int line);
  FileInfoMgr* GetFileInfoMgr(const char* file, int line);
  BcpServMgr* GetBcpServMgr(const char* file, int line);
  SCCertMgr* GetSCCertMgr(const char* file, int line);
  SCAppMgr* GetSCAppMgr(const char* file, int line);
  HwdMgr* GetHwdMgr(const char* file, int line);
  RAIDMgr* GetRAIDMgr(const char* file, int line);
  SCCustomerSupport* GetSCCustomerSupport(const char* file, int line);
  SCSysMgmt* GetSCSysMgmt(const char* file, int line);
  LEDMgr* GetLEDMgr(const char* file, int line);
  SWRMgr* GetSWRMgr(const char* file, int line);
  TTSMgr* GetTTSMgr(const char* file, int line);
  CDRManager* GetCDRManager(const char* file, int line);
  ClstMgr* GetClstMgr(const char* file, int line);
  UpdateManagerWren* GetUpdateManagerWren(const char* file, int line);
  StatusManagerWren* GetStatusManagerWren(const char* file, int line);
  SysMonMgr* GetSysMonMgr(const char* file, int line);
  VMManager* GetVMManager(const char* file, int line);
  PatchMngr* GetPatchMngr(const char* file, int line);
  SIP2UILogMgr* GetSIP2UILogMgr(const char* file, int line);
  UpdateAgent* GetUpdateAgent(const char* file, int line);
  CGActivity* GetCGActivity(const char* file, int line);
  LDAPManager* GetLDAPManager(const char* file, int line);
  VMSimpleServerManager* GetVMSimpleServerManager(const char* file, int line);
  AdminConsole* GetAdminConsole(const char* file, int line);
  LogServMgr* GetLogServMgr(const char* file, int line);
  SMTPConnectionTester* GetSMTPConnectionTester(const char* file, int line);
  SesCtrlManager* GetSesCtrlManager(const char* file, int line);
  DAManager* GetDAManager(const char* file, int line);
  EMPSService* GetEMPSService(const char* file, int line);
  OutbCampaignManager* GetOutbCampaignManager(const char* file, int line);
  IPSwitchIface* GetIPSwitchIface(const char* file, int line);
  PSTNMgr* GetPSTNMgr(const char* file, int line);
  UIPSTNManager* GetUIPSTNManager(const char* file, int line);
  PhoneManager* GetPhoneManager(const char* file, int line);
  GroupsManager* GetGroupsManager(const char* file, int line);
  RedundancyManager* GetRedundancyManager(const char* file, int line);

  // The UI-test server and the registration with the UI-test controller, built on first use.
  UTCSupport* GetUTCSupport(const char* file, int line);
  // The connector of each configuration module on the data-manager channel, built on first use
  // and kept in `var_Get<Module>Connector_` until the holder goes; asserts
  // "var_Get<Module>Connector_" (file and line are the caller's) when it cannot be built.
  CallRoutingConnector* GetCallRoutingConnector(const char* file, int line);
  SettingsConnector* GetSettingsConnector(const char* file, int line);
  CircuitsConnector* GetCircuitsConnector(const char* file, int line);
  VelmGroupsConnector* GetVelmGroupsConnector(const char* file, int line);
  AcdConnector* GetAcdConnector(const char* file, int line);
  MfR2Connector* GetMfR2Connector(const char* file, int line);
  IsdnConnector* GetIsdnConnector(const char* file, int line);
  CasConnector* GetCasConnector(const char* file, int line);
  ConfServerSettingsConnector* GetConfServerSettingsConnector(const char* file, int line);
  NetworkConnector* GetNetworkConnector(const char* file, int line);
  VelmSlavesConnector* GetVelmSlavesConnector(const char* file, int line);
  SPMDbConnector* GetSPMDbConnector(const char* file, int line);
  SipProfilesConnector* GetSipProfilesConnector(const char* file, int line);
  OccConnector* GetOccConnector(const char* file, int line);
  WebchatConnector* GetWebchatConnector(const char* file, int line);

  // The names of the owned objects in slot order ("UTCSupport", "UTCServer", then the getters'
  // names, "GetDb" first); the destructor deletes them in reverse order, "UTCSupport" last.
  static std::vector<const char*> slot_order();

 private:
  struct Slot {
    const char* name;
    void (*drop)(ConnectionStubHolder&);
  };
  static const std::vector<Slot>& slot_table();
  template <class M>
  M* get_manager(std::unique_ptr<M>& slot, const char* name, const char* file, int line);

  std::atomic<std::int32_t> system_type_{-1};
  std::atomic<std::int32_t> system_mode_{0};
  PipeVelmN_Proxy* pipe_proxy_ = nullptr;
  std::mutex managers_lock_;  // first use of a slot from two threads builds it once
  std::unique_ptr<DBManager> var_GetDb_;
  std::unique_ptr<SCConnMgr> var_GetSCConnMgr_;
  std::unique_ptr<SCSystemManager> var_GetSCSystemManager_;
  std::unique_ptr<UTC_Test_Server> var_UTCServer_;
  std::unique_ptr<UTCSupport> var_GetUTCSupport_;
#define VELM_HOLDER_CONNECTOR_MEMBER(M) ESL_Auto_Ptr<M##Connector> var_Get##M##Connector_;
  VELM_HOLDER_CONNECTORS(VELM_HOLDER_CONNECTOR_MEMBER)
#undef VELM_HOLDER_CONNECTOR_MEMBER
  std::unique_ptr<FileMgr> var_GetFileMgr_;
  std::unique_ptr<FileInfoMgr> var_GetFileInfoMgr_;
  std::unique_ptr<BcpServMgr> var_GetBcpServMgr_;
  std::unique_ptr<SCCertMgr> var_GetSCCertMgr_;
  std::unique_ptr<SCAppMgr> var_GetSCAppMgr_;
  std::unique_ptr<HwdMgr> var_GetHwdMgr_;
  std::unique_ptr<RAIDMgr> var_GetRAIDMgr_;
  std::unique_ptr<SCCustomerSupport> var_GetSCCustomerSupport_;
  std::unique_ptr<SCSysMgmt> var_GetSCSysMgmt_;
  std::unique_ptr<LEDMgr> var_GetLEDMgr_;
  std::unique_ptr<SWRMgr> var_GetSWRMgr_;
  std::unique_ptr<TTSMgr> var_GetTTSMgr_;
  std::unique_ptr<CDRManager> var_GetCDRManager_;
  std::unique_ptr<ClstMgr> var_GetClstMgr_;
  std::unique_ptr<UpdateManagerWren> var_GetUpdateManagerWren_;
  std::unique_ptr<StatusManagerWren> var_GetStatusManagerWren_;
  std::unique_ptr<SysMonMgr> var_GetSysMonMgr_;
  std::unique_ptr<VMManager> var_GetVMManager_;
  std::unique_ptr<LogServMgr> var_GetLogServMgr_;
  std::unique_ptr<PatchMngr> var_GetPatchMngr_;
  std::unique_ptr<SIP2UILogMgr> var_GetSIP2UILogMgr_;
  std::unique_ptr<UpdateAgent> var_GetUpdateAgent_;
  std::unique_ptr<CGActivity> var_GetCGActivity_;
  std::unique_ptr<LDAPManager> var_GetLDAPManager_;
  std::unique_ptr<VMSimpleServerManager> var_GetVMSimpleServerManager_;
  std::unique_ptr<AdminConsole> var_GetAdminConsole_;
  std::unique_ptr<SMTPConnectionTester> var_GetSMTPConnectionTester_;
  std::unique_ptr<SesCtrlManager> var_GetSesCtrlManager_;
  std::unique_ptr<DAManager> var_GetDAManager_;
  std::unique_ptr<EMPSService> var_GetEMPSService_;
  std::unique_ptr<OutbCampaignManager> var_GetOutbCampaignManager_;
  std::unique_ptr<IPSwitchIface> var_GetIPSwitchIface_;
  std::unique_ptr<PSTNMgr> var_GetPSTNMgr_;
  std::unique_ptr<UIPSTNManager> var_GetUIPSTNManager_;
  std::unique_ptr<PhoneManager> var_GetPhoneManager_;
  std::unique_ptr<GroupsManager> var_GetGroupsManager_;
  std::unique_ptr<RedundancyManager> var_GetRedundancyManager_;

};
