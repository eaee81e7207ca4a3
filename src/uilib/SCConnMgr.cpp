#include "uilib/SCConnMgr.h"

#include "IPC_SC.h"
#include "IPC_SystemTypes.h"
#include "IPC_UI_Update.h"
#include "uilib/ConnectionStubHolder.h"
#include "xrpc/XRPC_Free.h"

struct SCConnMgr::Stubs {
  explicit Stubs(XRPC_Client_Connection* c) : sys(c) {}
  IPC_SC::System_Management_client_stub sys;
};

SCConnMgr::SCConnMgr(ConnectionStubHolder* holder)
    : stubs_(std::make_unique<Stubs>(holder->get_connection(0))) {}

SCConnMgr::~SCConnMgr() = default;

std::int32_t SCConnMgr::GetSystemType() { return std::int32_t(stubs_->sys.GetSystemType(-1)); }
std::int32_t SCConnMgr::GetSystemMode() { return std::int32_t(stubs_->sys.GetSystemMode()); }
IPC_SC::System_Management_client_stub& SCConnMgr::sys() { return stubs_->sys; }

ESL_String sc_velm_info(XRPC_Client_Connection* connection) {
  IPC_UI_Update::Velm_Info_client_stub stub(connection);
  IPC_UI_Update::t_velm_info info;
  IPC_UI_Update::t_velm_info_Construct(&info);
  struct Free {
    IPC_UI_Update::t_velm_info* p;
    ~Free() { IPC_UI_Update::t_velm_info_Free(p); }
  } guard{&info};
  stub.GetInfo(&info);
  return ESL_String(info.info ? info.info : "");
}


const char* system_type_text(std::int32_t type) { return E2S_t_system_type(t_system_type(type)); }

bool system_type_from_text(const char* text, std::int32_t* type) {
  t_system_type t{};
  if (!text || !S2E_t_system_type(text, &t)) return false;
  *type = std::int32_t(t);
  return true;
}
