#include "uilib/ConnectionStubHolder.h"

#include <cstring>
#include <vector>

#include "VelmConfigUnits.h"
#include "esl/ESL_Ini.h"
#include "esl/ESL_Singleton.h"
#include "uilib/Admin_Update_Info.h"
#include "uilib/Client_Update.h"
#include "uilib/Connection.h"
#include "uilib/DBMgr_Connection.h"
#include "uilib/KDB_Connectors.h"
#include "uilib/Debug_Server.h"
#include "uilib/LibAGlobal.h"
#include "uilib/LogServMgr.h"
#include "uilib/NetGlue.h"
#include "uilib/Proxy_Managers.h"
#include "uilib/Proxy_Managers_Queries.h"
#include "uilib/Proxy_Managers_System.h"
#include "uilib/Proxy_Managers_Control.h"
#include "uilib/SCConnMgr.h"
#include "uilib/UI_Test_Control.h"
#include "uilib/UIMessages.h"
#include "uilib/applications.h"
#include "velmnet/Pipe2VelmN_Proxy.h"
#include "velmnet/Sockets.h"

namespace {

ESL_Debug_Group* group() { return ESL_Singleton<__ESL_Connection_debug_group>::instance(); }

constexpr std::int32_t kAppSC = 0;

}  // namespace

ConnectionStubHolder::ConnectionStubHolder(std::uint32_t system_address)
    : WinVelmN_ConnectionManager(VelmN_Peer_Address{system_address, 0}, false) {
  group()->print(1, "ConnectionStubHolder created\n");
}

ConnectionStubHolder::~ConnectionStubHolder() {
  group()->print(1, "ConnectionStubHolder destroying\n");
  if (pipe_proxy_) {
    pipe2velmn_proxy_close(pipe_proxy_);
    pipe_proxy_ = nullptr;
  }
  SendMessage2UIReceiver(ADM_DLL_XRPC_CONNECTION_LOST, 0, 0);
  group()->print(1, "ConnectionStubHolder destroyed\n");
  const auto& all = slot_table();
  for (auto it = all.rbegin(); it != all.rend(); ++it) it->drop(*this);
}

// The owned objects in slot order: the UI-test support and server, then the managers in the
// order of their getters (the system manager beside the system-controller manager it uses).
#define VELM_SLOT(name, member) {name, [](ConnectionStubHolder& h) { h.member.reset(); }}
#define VELM_MANAGER_SLOT(getter) VELM_SLOT(#getter, var_##getter##_)
#define VELM_CONNECTOR_SLOT(module) \
  {"Get" #module "Connector", [](ConnectionStubHolder& h) { h.var_Get##module##Connector_.reset(); }}
const std::vector<ConnectionStubHolder::Slot>& ConnectionStubHolder::slot_table() {
  static const std::vector<Slot> all{
      VELM_SLOT("UTCSupport", var_GetUTCSupport_),
      VELM_SLOT("UTCServer", var_UTCServer_),
      VELM_MANAGER_SLOT(GetDb),
      VELM_MANAGER_SLOT(GetFileMgr),
      VELM_MANAGER_SLOT(GetFileInfoMgr),
      VELM_MANAGER_SLOT(GetLogServMgr),
      VELM_MANAGER_SLOT(GetBcpServMgr),
      VELM_MANAGER_SLOT(GetSCConnMgr),
      VELM_MANAGER_SLOT(GetSCSystemManager),
      VELM_MANAGER_SLOT(GetSCCertMgr),
      VELM_MANAGER_SLOT(GetSCAppMgr),
      VELM_MANAGER_SLOT(GetHwdMgr),
      VELM_MANAGER_SLOT(GetRAIDMgr),
      VELM_MANAGER_SLOT(GetSCCustomerSupport),
      VELM_MANAGER_SLOT(GetSCSysMgmt),
      VELM_MANAGER_SLOT(GetLEDMgr),
      VELM_MANAGER_SLOT(GetIPSwitchIface),
      VELM_MANAGER_SLOT(GetSWRMgr),
      VELM_MANAGER_SLOT(GetTTSMgr),
      VELM_MANAGER_SLOT(GetPSTNMgr),
      VELM_CONNECTOR_SLOT(CallRouting),
      VELM_CONNECTOR_SLOT(Settings),
      VELM_CONNECTOR_SLOT(Circuits),
      VELM_MANAGER_SLOT(GetCDRManager),
      VELM_MANAGER_SLOT(GetPhoneManager),
      VELM_MANAGER_SLOT(GetSMTPConnectionTester),
      VELM_MANAGER_SLOT(GetSesCtrlManager),
      VELM_MANAGER_SLOT(GetClstMgr),
      VELM_CONNECTOR_SLOT(VelmGroups),
      VELM_MANAGER_SLOT(GetGroupsManager),
      VELM_CONNECTOR_SLOT(Acd),
      VELM_CONNECTOR_SLOT(MfR2),
      VELM_CONNECTOR_SLOT(Isdn),
      VELM_CONNECTOR_SLOT(Cas),
      VELM_CONNECTOR_SLOT(ConfServerSettings),
      VELM_MANAGER_SLOT(GetUpdateManagerWren),
      VELM_MANAGER_SLOT(GetStatusManagerWren),
      VELM_MANAGER_SLOT(GetDAManager),
      VELM_CONNECTOR_SLOT(Network),
      VELM_CONNECTOR_SLOT(VelmSlaves),
      VELM_CONNECTOR_SLOT(SPMDb),
      VELM_MANAGER_SLOT(GetUIPSTNManager),
      VELM_MANAGER_SLOT(GetSysMonMgr),
      VELM_CONNECTOR_SLOT(SipProfiles),
      VELM_MANAGER_SLOT(GetVMManager),
      VELM_MANAGER_SLOT(GetEMPSService),
      VELM_MANAGER_SLOT(GetPatchMngr),
      VELM_MANAGER_SLOT(GetSIP2UILogMgr),
      VELM_MANAGER_SLOT(GetUpdateAgent),
      VELM_MANAGER_SLOT(GetCGActivity),
      VELM_MANAGER_SLOT(GetLDAPManager),
      VELM_MANAGER_SLOT(GetVMSimpleServerManager),
      VELM_MANAGER_SLOT(GetAdminConsole),
      VELM_CONNECTOR_SLOT(Occ),
      VELM_MANAGER_SLOT(GetRedundancyManager),
      VELM_MANAGER_SLOT(GetOutbCampaignManager),
      VELM_CONNECTOR_SLOT(Webchat)};
  return all;
}
#undef VELM_CONNECTOR_SLOT
#undef VELM_MANAGER_SLOT
#undef VELM_SLOT

std::vector<const char*> ConnectionStubHolder::slot_order() {
  std::vector<const char*> names;
  for (const Slot& s : slot_table()) names.push_back(s.name);
  return names;
}

bool ConnectionStubHolder::Connect(unsigned char* compatible, bool check_only, bool any_version,
                                   ESL_String* no_tunnel) {
  try {
    group()->print(2, "ConnectionStubHolder::Connect\n");
    UI_File_Info_Admin_Generic file(ADLL_Get_Version());
    UI_UI_Info_Admin ui(stub_holder_firmware_query(system_.address));
    t_ip_address address(system_.address);
    if (check_only) {
      ClientUpdateConnection update(address);
      *compatible = update.IsVersionCompatible(&file) ? 1 : 0;
    } else if (any_version) {
      *compatible = 1;
    } else {
      // A refusal clears the compatible flag; no answer of the update service fails the connect.
      bool ok = true;
      if (!CheckForSoftwareUpdate(address, &file, &ui, &ok, nullptr)) return false;
      *compatible = ok ? 1 : 0;
    }
    if (!*compatible) return false;

    reconnect(&connectionMgrDisconnectCallback);
    current_tunnel_id.store(tunnel_id());

    if (tunnel_id() >= 0) {
      if (pipe_proxy_) {
        PipeVelmN_Proxy* old = pipe_proxy_;
        pipe_proxy_ = nullptr;
        pipe2velmn_proxy_close(old);
      }
      try {
        pipe_proxy_ = pipe2velmn_proxy_create(
            "velm:0;port:3306", std::string("admproxy") + ConnectionManager::GetServerName().c_str());
      } catch (const PipeVelmN_Served_Elsewhere& e) {
        // Another administration program of this user serves the system's pipe: it stays theirs.
        group()->print(1, "ConnectionStubHolder::Connect: %s\n", e.what());
      }
    }

    SCConnMgr* sc = GetSCConnMgr(__FILE__, __LINE__);
    system_type_.store(sc->GetSystemType());
    system_mode_.store(sc->GetSystemMode());
    group()->print(2, "Connected to %s, Tunnel id is %i\n", system_type_text(system_type_.load()),
                   int(tunnel_id()));
    return true;
  } catch (const VelmN_TLS_Unavailable& e) {
    group()->print(0, "ConnectionStubHolder::Connect failed: %s\n", e.what());
    if (no_tunnel) *no_tunnel = e.what();
    return false;
  } catch (const ESL_Exception& e) {
    group()->print(1, "ConnectionStubHolder::Connect failed: %s\n", e.what());
    return false;
  }
}

bool ConnectionStubHolder::ConnectAndGetParam(std::uint32_t system_address, char* version,
                                              std::int32_t* system_type,
                                              unsigned char* reached) {
  group()->print(2, "ConnectionStubHolder::ConnectAndGetParam\n");
  Socket_Timeout_Scope timeout(600);
  try {
    *reached = 0;
    ESL_String info;
    {
      auto conn = open_direct_connection(system_address, app_port(kAppSC), std::uint32_t(-1));
      info = sc_velm_info(conn.get());
    }
    *reached = 1;
    if (info.empty()) return false;

    std::size_t size = info.length() + 2;
    std::unique_ptr<char[]> block(new char[size]());
    ESL_Ini_Memory_Buffer mem{info.c_str(), info.c_str() + info.length()};
    std::size_t n = ESL_ini_get_entries(&mem, block.get(), size);
    ESL_String_Vector entries;
    entries.assign_multi_sz(block.get(), n);
    if (entries.size() == 0) return false;

    // The callers' buffer holds 32 bytes; the text is cut to keep its terminator.
    ESL_String ver = ESL_ini_get_value(entries, "Ver");
    std::size_t len = ver.length() < 31 ? ver.length() : 31;
    std::memcpy(version, ver.c_str(), len);
    version[len] = 0;

    ESL_String sys = ESL_ini_get_value(entries, "System");
    if (!system_type_from_text(sys.c_str(), system_type)) *system_type = -1;

    return ESL_ini_get_value(entries, "Status") == "ready";
  } catch (const ESL_Exception& e) {
    group()->print(1, "ConnectionStubHolder::ConnectAndGetParam failed: %s\n", e.what());
    return false;
  }
}

void ConnectionStubHolder::SetUserName(const char* name) {
  set_client_name(std::string("adminui:") + (name ? name : ""));
}

bool ConnectionStubHolder::local_v4(std::uint32_t* addr, std::uint16_t* port) {
  VelmN_Peer_Address a;
  if (!local_endpoint(a)) return false;
  *addr = a.address;
  *port = a.port;
  return true;
}

template <class M>
M* ConnectionStubHolder::get_manager(std::unique_ptr<M>& slot, const char* name, const char* file,
                                     int line) {
  std::lock_guard<std::mutex> guard(managers_lock_);
  if (!slot) slot = std::make_unique<M>(this);
  if (!slot && ESL_assert_failed(file, line, name)) ESL_debug_break();
  return slot.get();
}

// The module's publisher client stub on the data-manager connection, made once per holder.
#define VELM_HOLDER_CONNECTOR_GETTER(M)                                                         \
  M##Connector* ConnectionStubHolder::Get##M##Connector(const char* file, int line) {           \
    constexpr int kAppDataManager = 10;                                                         \
    std::lock_guard<std::mutex> guard(managers_lock_);                                          \
    if (var_Get##M##Connector_.is_null())                                                       \
      var_Get##M##Connector_ = new M##Connector(get_connection(kAppDataManager));              \
    if (var_Get##M##Connector_.is_null()) {                                                     \
      if (ESL_assert_failed(file, line, "var_Get" #M "Connector_")) ESL_debug_break();          \
      throw ESL_Exception("%s", "var_Get" #M "Connector_");                                     \
    }                                                                                           \
    return var_Get##M##Connector_.operator->();                                                 \
  }
VELM_HOLDER_CONNECTORS(VELM_HOLDER_CONNECTOR_GETTER)
#undef VELM_HOLDER_CONNECTOR_GETTER

DBManager* ConnectionStubHolder::GetDb(const char* file, int line) {
  return get_manager(var_GetDb_, "var_GetDb_", file, line);
}

SCConnMgr* ConnectionStubHolder::GetSCConnMgr(const char* file, int line) {
  return get_manager(var_GetSCConnMgr_, "var_GetSCConnMgr_", file, line);
}

#define VELM_HOLDER_GETTER(Name)                                              \
  Name* ConnectionStubHolder::Get##Name(const char* file, int line) {        \
    return get_manager(var_Get##Name##_, "var_Get" #Name "_", file, line);  \
  }
VELM_HOLDER_GETTER(FileMgr)
VELM_HOLDER_GETTER(FileInfoMgr)
VELM_HOLDER_GETTER(BcpServMgr)
VELM_HOLDER_GETTER(SCCertMgr)
VELM_HOLDER_GETTER(SCAppMgr)
VELM_HOLDER_GETTER(HwdMgr)
VELM_HOLDER_GETTER(RAIDMgr)
VELM_HOLDER_GETTER(SCCustomerSupport)
VELM_HOLDER_GETTER(SCSysMgmt)
VELM_HOLDER_GETTER(LEDMgr)
VELM_HOLDER_GETTER(SWRMgr)
VELM_HOLDER_GETTER(TTSMgr)
VELM_HOLDER_GETTER(CDRManager)
VELM_HOLDER_GETTER(ClstMgr)
VELM_HOLDER_GETTER(UpdateManagerWren)
VELM_HOLDER_GETTER(StatusManagerWren)
VELM_HOLDER_GETTER(SysMonMgr)
VELM_HOLDER_GETTER(VMManager)
VELM_HOLDER_GETTER(PatchMngr)
VELM_HOLDER_GETTER(SIP2UILogMgr)
VELM_HOLDER_GETTER(UpdateAgent)
VELM_HOLDER_GETTER(CGActivity)
VELM_HOLDER_GETTER(LDAPManager)
VELM_HOLDER_GETTER(VMSimpleServerManager)
VELM_HOLDER_GETTER(AdminConsole)
VELM_HOLDER_GETTER(LogServMgr)
VELM_HOLDER_GETTER(SMTPConnectionTester)
VELM_HOLDER_GETTER(SesCtrlManager)
VELM_HOLDER_GETTER(DAManager)
VELM_HOLDER_GETTER(EMPSService)
VELM_HOLDER_GETTER(OutbCampaignManager)
VELM_HOLDER_GETTER(IPSwitchIface)
VELM_HOLDER_GETTER(PSTNMgr)
VELM_HOLDER_GETTER(UIPSTNManager)
VELM_HOLDER_GETTER(PhoneManager)
VELM_HOLDER_GETTER(GroupsManager)
VELM_HOLDER_GETTER(RedundancyManager)
#undef VELM_HOLDER_GETTER
