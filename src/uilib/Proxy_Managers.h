// The per-area managers of one connection: each embeds the client stubs of its server interfaces,
// bound when it is built to the channel of the application that serves them. The stub holder
// builds a manager on the first use of its getter and keeps it until the connection goes.
#pragma once

#include <cstdint>
#include <memory>

#include "IPC_AUI2CG_Interfaces.h"
#include "IPC_AdminConsole_Interfaces.h"
#include "IPC_BackupDaemon_Interfaces.h"
#include "IPC_CdrSessionView_Interfaces.h"
#include "IPC_ClientGate2VM_Interfaces.h"
#include "IPC_DBMgrLDAP_Interfaces.h"
#include "IPC_File_Info_Interfaces.h"
#include "IPC_File_List_io_Interfaces.h"
#include "IPC_File_Transfer_io_Interfaces.h"
#include "IPC_File_io_Interfaces.h"
#include "IPC_RPM_Extract_Manager_Interfaces.h"
#include "IPC_SC.h"
#include "IPC_SIP2UI_DbgLog_Interfaces.h"
#include "IPC_SysMon_Stat_Interfaces.h"
#include "IPC_TTS_Mgr_Interfaces.h"
#include "IPC_UI_DeviceStatus_Interfaces.h"
#include "IPC_UpdateAgent_Interfaces.h"
#include "IPC_UpdateWren_Interfaces.h"
#include "IPC_VM_SimpleServer_Interfaces.h"
#include "SWR_Interfaces.h"

class ConnectionStubHolder;
class XRPC_Client_Connection;

// Application indices (t_app_type) of the channels the managers use.
enum Proxy_App : int {
  kProxyAppSC = 0,
  kProxyAppDataManager = 10,
  kProxyAppFileManager = 17,
  kProxyAppStreamer = 18,
  kProxyAppClientGate = 20,
  kProxyAppVoiceMail = 22,
  kProxyAppBackupDaemon = 31,
  kProxyAppSWR = 37,
  kProxyAppCDR = 38,
  kProxyAppTTS = 47,
  kProxyAppSysMon = 48,
  kProxyAppUPDWren = 51,
  kProxyAppCallControl = 9,
  kProxyAppDataArchive = 52,
  kProxyAppRtTts = 61,
  kProxyAppEMPS = 63,
  kProxyAppOCC = 67,
};

// The administrator console: a command line to the system controller and its answer.
class AdminConsole : public IPC_AdminConsole::ICommand_client_stub {
 public:
  explicit AdminConsole(ConnectionStubHolder* holder);
  void Inquiry(IPC_AdminConsole::TRequest* request, IPC_AdminConsole::TResponse* response) {
    ICommand_client_stub::Inquiry(request, response);
  }
};

// Files and transfers: every stub on the streamer first, then on the file manager.
class FileMgr {
 public:
  explicit FileMgr(ConnectionStubHolder* holder);
  // The application a file stub pair is asked for: the streamer or the file manager.
  IPC_File_io::IFile_client_stub& file(bool streamer) { return streamer ? m_fileStreamer : m_fileManager; }
  IPC_File_List_io::IFileList_client_stub& list(bool streamer) {
    return streamer ? m_listStreamer : m_listManager;
  }
  IPC_File_Transfer_io::IFileRW_client_stub& rw(bool streamer) { return streamer ? m_rwStreamer : m_rwManager; }
  IPC_File_Transfer_io::IFileWav_client_stub& wav() { return m_wavStreamer; }
  IPC_File_Transfer_io::IFileAutoAttendant_client_stub& autoAttendant(bool streamer) {
    return streamer ? m_aaStreamer : m_aaManager;
  }
  IPC_File_Transfer_io::IFileFirmwareUpdate_client_stub& firmware() { return m_firmware; }
  IPC_RPM_Extract_Manager::IRPMAsyncProcessing_client_stub& rpm() { return m_rpm; }

 private:
  IPC_File_io::IFile_client_stub m_fileStreamer;
  IPC_File_io::IFile_client_stub m_fileManager;
  IPC_File_List_io::IFileList_client_stub m_listStreamer;
  IPC_File_List_io::IFileList_client_stub m_listManager;
  IPC_File_Transfer_io::IFileRW_client_stub m_rwStreamer;
  IPC_File_Transfer_io::IFileRW_client_stub m_rwManager;
  IPC_File_Transfer_io::IFileWav_client_stub m_wavStreamer;
  IPC_File_Transfer_io::IFileAutoAttendant_client_stub m_aaStreamer;
  IPC_File_Transfer_io::IFileAutoAttendant_client_stub m_aaManager;
  IPC_File_Transfer_io::IFileFirmwareUpdate_client_stub m_firmware;
  IPC_RPM_Extract_Manager::IRPMAsyncProcessing_client_stub m_rpm;
};

// Voice mail: the number of unread messages of a mailbox.
class VMManager : public IPC_ClientGate2VM::VM_AdminQueries_client_stub {
 public:
  explicit VMManager(ConnectionStubHolder* holder);
  std::int32_t GetNumberOfUnreadMessages(TOwnerID* owner) {
    return VM_AdminQueries_client_stub::GetNumberOfUnreadMessages(owner);
  }
};

// A manager that embeds one stub of interface I on the channel of application App.
template <class I, int App>
class Single_Stub_Manager {
 public:
  explicit Single_Stub_Manager(ConnectionStubHolder* holder);
  I& stub() { return stub_; }

 private:
  I stub_;
};

// A manager that embeds two stubs, both on the channel of application App.
template <class A, class B, int App>
class Two_Stub_Manager {
 public:
  explicit Two_Stub_Manager(ConnectionStubHolder* holder);
  A& first() { return a_; }
  B& second() { return b_; }

 private:
  A a_;
  B b_;
};

class BcpServMgr : public Single_Stub_Manager<IPC_BackupDaemon::BackupDaemon_client_stub, kProxyAppBackupDaemon> {
  using Single_Stub_Manager::Single_Stub_Manager;
};
class CDRManager
    : public Single_Stub_Manager<IPC_CdrSessionView::CdrSessionViewServer_client_stub, kProxyAppCDR> {
  using Single_Stub_Manager::Single_Stub_Manager;
};
class CGActivity : public Single_Stub_Manager<IPC_AUI2CG::Activity_client_stub, kProxyAppClientGate> {
  using Single_Stub_Manager::Single_Stub_Manager;
};
class SCSysMgmt : public Two_Stub_Manager<IPC_SC::System_Management_client_stub, IPC_SC::Debugging_client_stub,
                                          kProxyAppSC> {
  using Two_Stub_Manager::Two_Stub_Manager;
};
class SCAppMgr : public Two_Stub_Manager<IPC_SC::Application_Management_client_stub, IPC_SC::System_client_stub,
                                         kProxyAppSC> {
  using Two_Stub_Manager::Two_Stub_Manager;
};
class SCCertMgr : public Single_Stub_Manager<IPC_SC::Certificate_Management_client_stub, kProxyAppSC> {
  using Single_Stub_Manager::Single_Stub_Manager;
};
class SCCustomerSupport : public Single_Stub_Manager<IPC_SC::CustomerService_client_stub, kProxyAppSC> {
  using Single_Stub_Manager::Single_Stub_Manager;
};
class HwdMgr : public Single_Stub_Manager<IPC_SC::Board_Management_client_stub, kProxyAppSC> {
  using Single_Stub_Manager::Single_Stub_Manager;
};
class RAIDMgr : public Single_Stub_Manager<IPC_SC::RAID_Management_client_stub, kProxyAppSC> {
  using Single_Stub_Manager::Single_Stub_Manager;
};
class LEDMgr : public Single_Stub_Manager<IPC_SC::LED_Management_client_stub, kProxyAppSC> {
  using Single_Stub_Manager::Single_Stub_Manager;
};
class PatchMngr : public Single_Stub_Manager<IPC_SC::PatchManagement_client_stub, kProxyAppSC> {
  using Single_Stub_Manager::Single_Stub_Manager;
};
class FileInfoMgr : public Single_Stub_Manager<IPC_File_Info::IFileInfo_client_stub, kProxyAppFileManager> {
  using Single_Stub_Manager::Single_Stub_Manager;
};
class LDAPManager : public Single_Stub_Manager<IPC_DBMgrLDAP::Config_client_stub, kProxyAppDataManager> {
  using Single_Stub_Manager::Single_Stub_Manager;
};
class SIP2UILogMgr
    : public Two_Stub_Manager<IPC_SIP2UI_DbgLog::ISip2UiLogger_client_stub,
                              IPC_SIP2UI_DbgLog::IVS2_2UiLogger_client_stub, kProxyAppFileManager> {
  using Two_Stub_Manager::Two_Stub_Manager;
};
class StatusManagerWren
    : public Single_Stub_Manager<IPC_UI_DeviceStatus::DeviceStatus_client_stub, kProxyAppDataManager> {
  using Single_Stub_Manager::Single_Stub_Manager;
};
class SWRMgr : public Single_Stub_Manager<SWR::Ctl_client_stub, kProxyAppSWR> {
  using Single_Stub_Manager::Single_Stub_Manager;
};
class SysMonMgr : public Single_Stub_Manager<IPC_SysMon_Stat::Stat_client_stub, kProxyAppSysMon> {
  using Single_Stub_Manager::Single_Stub_Manager;
};
class TTSMgr : public Single_Stub_Manager<IPC_TTS_Mgr::TTS_client_stub, kProxyAppTTS> {
  using Single_Stub_Manager::Single_Stub_Manager;
};
class UpdateAgent
    : public Single_Stub_Manager<IPC_UpdateAgent::UpdateAgentServer_client_stub, kProxyAppFileManager> {
  using Single_Stub_Manager::Single_Stub_Manager;
};
class UpdateManagerWren : public Two_Stub_Manager<IPC_UpdateWren::ISystem_client_stub,
                                                  IPC_UpdateWren::IFile_client_stub, kProxyAppUPDWren> {
  using Two_Stub_Manager::Two_Stub_Manager;
};
class VMSimpleServerManager
    : public Single_Stub_Manager<IPC_VM_SimpleServer::Do_client_stub, kProxyAppVoiceMail> {
  using Single_Stub_Manager::Single_Stub_Manager;
};

// The cluster manager: the cluster interface of one node's system controller over a direct
// connection of its own, opened by Open and closed with the manager or the next Open.
class ClstMgr {
 public:
  explicit ClstMgr(ConnectionStubHolder* holder);
  ~ClstMgr();
  // Opens the direct connection to the system controller at `address` (host order); throws the
  // remote-call error of the connect.
  void Open(std::uint32_t address);
  // The stub on the open connection; throws a logical error when none is open.
  IPC_SC::ClusterManagement_client_stub& cluster();
  bool is_open() const { return stub_ != nullptr; }

 private:
  std::unique_ptr<XRPC_Client_Connection> connection_;
  std::unique_ptr<IPC_SC::ClusterManagement_client_stub> stub_;
};

// The channel of application `app` of the holder's connection.
XRPC_Client_Connection* proxy_connection(ConnectionStubHolder* holder, int app);

template <class I, int App>
Single_Stub_Manager<I, App>::Single_Stub_Manager(ConnectionStubHolder* holder)
    : stub_(proxy_connection(holder, App)) {}

template <class A, class B, int App>
Two_Stub_Manager<A, B, App>::Two_Stub_Manager(ConnectionStubHolder* holder)
    : a_(proxy_connection(holder, App)), b_(proxy_connection(holder, App)) {}
