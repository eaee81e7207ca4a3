#include "uilib/Proxy_Managers.h"

#include "uilib/ConnectionStubHolder.h"
#include "uilib/NetGlue.h"
#include "uilib/applications.h"
#include "xrpc/XRPC_Error.h"

XRPC_Client_Connection* proxy_connection(ConnectionStubHolder* holder, int app) {
  return holder->get_connection(app);
}

AdminConsole::AdminConsole(ConnectionStubHolder* holder)
    : ICommand_client_stub(proxy_connection(holder, kProxyAppSC)) {}

VMManager::VMManager(ConnectionStubHolder* holder)
    : VM_AdminQueries_client_stub(proxy_connection(holder, kProxyAppVoiceMail)) {}

FileMgr::FileMgr(ConnectionStubHolder* holder)
    : m_fileStreamer(proxy_connection(holder, kProxyAppStreamer)),
      m_fileManager(proxy_connection(holder, kProxyAppFileManager)),
      m_listStreamer(proxy_connection(holder, kProxyAppStreamer)),
      m_listManager(proxy_connection(holder, kProxyAppFileManager)),
      m_rwStreamer(proxy_connection(holder, kProxyAppStreamer)),
      m_rwManager(proxy_connection(holder, kProxyAppFileManager)),
      m_wavStreamer(proxy_connection(holder, kProxyAppStreamer)),
      m_aaStreamer(proxy_connection(holder, kProxyAppStreamer)),
      m_aaManager(proxy_connection(holder, kProxyAppFileManager)),
      m_firmware(proxy_connection(holder, kProxyAppFileManager)),
      m_rpm(proxy_connection(holder, kProxyAppFileManager)) {}

ClstMgr::ClstMgr(ConnectionStubHolder*) {}

ClstMgr::~ClstMgr() {
  stub_.reset();
  connection_.reset();
}

void ClstMgr::Open(std::uint32_t address) {
  stub_.reset();
  connection_.reset();
  connection_ = open_direct_connection(address, app_port(kProxyAppSC), std::uint32_t(-1));
  stub_ = std::make_unique<IPC_SC::ClusterManagement_client_stub>(connection_.get());
}

IPC_SC::ClusterManagement_client_stub& ClstMgr::cluster() {
  if (!stub_) throw_logical_error("ClstMgr::cluster", "no cluster node connection is open");
  return *stub_;
}
