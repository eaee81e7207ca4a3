#include "sim/Sim_Login_Upcalls.h"

#include "IPC_AdminUI.h"
#include "IPC_Transaction.h"
#include "sim/Sim_Login.h"
#include "sim/Velmsim.h"
#include "xrpc/XRPC_Client.h"

namespace {

// An update list without variables: the count 0, then the transaction it belongs to. The same on
// the wire for every configuration module.
struct Empty_Update_List {
  xrpc_uint32_t count = 0;
  TransactionDescription transaction;
};

void xdr_empty_update_list(XDR_Stream* xdrs, void* value) {
  auto* l = static_cast<Empty_Update_List*>(value);
  xdr_u_int(xdrs, &l->count);
  xdr_TransactionDescription(xdrs, &l->transaction);
}

std::unique_ptr<XRPC_Client_Connection> open(void* context, const std::string& address) {
  return static_cast<Velmsim*>(context)->open_channel(address);
}

}  // namespace

std::size_t velmsim_post_log_event(Velmsim& sim, std::int32_t id, std::int32_t severity,
                                   const std::string& text) {
  return sim_login_post_log_event(sim.login(), &open, &sim, id, severity, text);
}

std::size_t velmsim_post_sysmon_changed(Velmsim& sim) {
  return sim_login_post_sysmon_changed(sim.login(), &open, &sim);
}

std::size_t velmsim_post_change_notification(Velmsim& sim, TAdminUINotification* notification) {
  return sim_login_post_upcall(sim.login(), &open, &sim, [&](XRPC_Client_Connection* c) {
    IPC_AdminUI::IChangeNotification_client_stub stub(c);
    stub.NotifyAdminUI(notification);
  });
}

std::size_t velmsim_post_config_update(Velmsim& sim, std::int32_t module) {
  // Interface 1, member 1, one-way.
  const xrpc_uint32_t call_id = (xrpc_uint32_t(module) << 24) | 0x00010101u;
  return sim_login_post_upcall(sim.login(), &open, &sim, [&](XRPC_Client_Connection* c) {
    Empty_Update_List l;
    l.transaction.ValType = trid_NULL;
    c->call(call_id, 0, nullptr, &xdr_void, &l, &xdr_empty_update_list, 1);
  });
}
