// The system-controller calls of the connection manager; generated records only.
#include <cstring>

#include "IPC_SC.h"
#include "velmnet/WinVelmNConnection.h"
#include "xrpc/XRPC_Free.h"

struct WinVelmN_App_Table {
  IPC_SC::t_app_reg_list list;
};

WinVelmN_App_Table* winvelmn_new_app_table() {
  auto* t = new WinVelmN_App_Table;
  winvelmn_table_reset(t);
  return t;
}

void winvelmn_delete_app_table(WinVelmN_App_Table* t) { delete t; }

void winvelmn_table_reset(WinVelmN_App_Table* t) {
  std::memset(static_cast<void*>(&t->list), 0, sizeof t->list);
}

std::int32_t winvelmn_sc_status(XRPC_Client_Connection* sc) {
  IPC_SC::Application_Management_client_stub stub(sc);
  IPC_SC::t_app_status_list l;
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  stub.GetAppStatusList(&l);
  return l.status;
}

void winvelmn_sc_read_table(XRPC_Client_Connection* sc, WinVelmN_App_Table* t, std::uint32_t address) {
  IPC_SC::Application_Management_client_stub stub(sc);
  stub.GetAppRegList(&t->list);
  for (auto& item : t->list.items) {
    item.address.ep.addr.version = 4;
    std::memset(item.address.ep.addr.ip6, 0, sizeof item.address.ep.addr.ip6);
    item.address.ep.addr.ip4 = address;
  }
}

void winvelmn_assume_table(WinVelmN_App_Table* t, std::uint32_t address) {
  for (int j = 0; j < AT_TOTAL; ++j) {
    auto& item = t->list.items[j];
    item.address.ep.addr.version = 4;
    item.address.ep.addr.ip4 = address;
    item.address.ep.port = static_cast<std::uint16_t>(7100 + j);
  }
  t->list.status = IPC_SC::AS_READY;
}

std::int32_t winvelmn_table_status(const WinVelmN_App_Table* t) { return t->list.status; }

void winvelmn_table_item(const WinVelmN_App_Table* t, int app, VelmN_Peer_Address& ep,
                         std::int32_t& status) {
  const auto& item = t->list.items[app];
  ep.address = item.address.ep.addr.version == 4 ? item.address.ep.addr.ip4 : 0;
  ep.port = item.address.ep.port;
  status = item.status;
}

const char* winvelmn_app_text(int app) { return E2S_t_app_type(static_cast<t_app_type>(app)); }
