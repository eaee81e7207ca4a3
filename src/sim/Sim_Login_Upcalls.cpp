#include "sim/Sim_Login_Upcalls.h"

#include <cstdlib>
#include <ctime>

#include "IPC_AdminUI.h"
#include "IPC_EMPSAdminListener.h"
#include "IPC_Transaction.h"
#include "VelmConfigCatalogue.h"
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

// Bytes already in XDR form (a multiple of four), sent as they are.
void xdr_encoded(XDR_Stream* xdrs, void* value) {
  auto* s = static_cast<std::string*>(value);
  xdrs->XDR_opaque(s->data(), xrpc_uint32_t(s->size()));
}

// The hash of the change interface of configuration module `module`; 0 for an unknown module.
xrpc_uint32_t change_hash(std::int32_t module) {
  for (const Velm_Config_Module& m : velm_config_modules)
    if (m.number == module) return m.change_hash;
  return 0;
}

// A session whose login channel has gone with its tunnel (the program disconnected) cannot be
// reached: it fails here, and is forgotten, without asking the tunnel server for a way back.
std::unique_ptr<XRPC_Client_Connection> open(void* context, const std::string& address) {
  auto* sim = static_cast<Velmsim*>(context);
  const std::string prefix = "reverse:handle:";
  if (address.rfind(prefix, 0) == 0 && !sim->tunnel_of(std::atoi(address.c_str() + prefix.size())))
    throw ESL_Exception("%s", "the session has ended");
  return sim->open_channel(address);
}

}  // namespace

std::size_t velmsim_post_log_event(Velmsim& sim, std::int32_t id, std::int32_t severity,
                                   const std::string& text, std::uint32_t timestamp) {
  if (timestamp == 0) timestamp = static_cast<std::uint32_t>(std::time(nullptr));
  return sim_login_post_log_event(sim.login(), &open, &sim, id, severity, text, timestamp);
}

std::size_t velmsim_post_sysmon_changed(Velmsim& sim) {
  return sim_login_post_sysmon_changed(sim.login(), &open, &sim);
}

std::size_t velmsim_post_backup_files_ready(Velmsim& sim) {
  return sim_login_post_upcall(sim.login(), &open, &sim, [&](XRPC_Client_Connection* c) {
    IPC_AdminUI::IChangeNotification_client_stub stub(c);
    stub.BackupDaemonFilesReady();
  });
}

std::size_t velmsim_post_rollback_finished(Velmsim& sim, bool succeeded) {
  return sim_login_post_upcall(sim.login(), &open, &sim, [&](XRPC_Client_Connection* c) {
    IPC_AdminUI::IAdminUpdate_client_stub stub(c);
    stub.rollbackFinished(succeeded);
  });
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
  const xrpc_uint32_t hash = change_hash(module);
  return sim_login_post_upcall(sim.login(), &open, &sim, [&](XRPC_Client_Connection* c) {
    Empty_Update_List l;
    l.transaction.ValType = trid_NULL;
    c->call(call_id, hash, nullptr, &xdr_void, &l, &xdr_empty_update_list, 1);
  });
}

namespace {

// Calls `call` on the channel of every session that `pick` accepts; `pick` sees the session and
// whether it shares a tunnel with `session` (sessions are named after the channel that carried
// the login; a program's other calls come on other channels of the same tunnel). Unreachable
// sessions are forgotten.
template <class P, class F>
std::size_t for_each_session_picked(Velmsim& sim, const std::string& session, P&& pick, F&& call) {
  std::size_t reached = 0;
  const std::string prefix = "reverse:handle:";
  auto tunnel = [&](const std::string& name) -> const void* {
    if (name.rfind(prefix, 0) != 0) return nullptr;
    return sim.tunnel_of(std::atoi(name.c_str() + prefix.size()));
  };
  const void* from = tunnel(session);
  for (const std::string& name : sim.login().sessions()) {
    if (!pick(name == session || (from && tunnel(name) == from))) continue;
    reached += sim.login().upcall(name, &open, &sim, call);
  }
  return reached;
}

// Every session but the sender's program.
template <class F>
std::size_t for_each_other_session(Velmsim& sim, const std::string& sender, F&& call) {
  return for_each_session_picked(sim, sender, [](bool same) { return !same; }, call);
}

// The requester's program only: an answer to its own request.
template <class F>
std::size_t for_requester(Velmsim& sim, const std::string& requester, F&& call) {
  return for_each_session_picked(sim, requester, [](bool same) { return same; }, call);
}

}  // namespace

std::size_t velmsim_post_config_list(Velmsim& sim, std::int32_t module, const std::string& sender,
                                     const std::string& encoded_list) {
  const xrpc_uint32_t call_id = (xrpc_uint32_t(module) << 24) | 0x00010101u;
  const xrpc_uint32_t hash = change_hash(module);
  std::string list = encoded_list;
  return for_each_other_session(sim, sender, [&](XRPC_Client_Connection* c) {
    c->call(call_id, hash, nullptr, &xdr_void, &list, &xdr_encoded, 1);
  });
}

std::size_t velmsim_post_change_notification_from(Velmsim& sim, const std::string& sender,
                                                  TAdminUINotification* notification) {
  return for_each_other_session(sim, sender, [&](XRPC_Client_Connection* c) {
    IPC_AdminUI::IChangeNotification_client_stub stub(c);
    stub.NotifyAdminUI(notification);
  });
}

std::size_t velmsim_post_emps_services(Velmsim& sim, IPC_EMPSAdminListener::TServices* services) {
  return sim_login_post_upcall(sim.login(), &open, &sim, [&](XRPC_Client_Connection* c) {
    IPC_EMPSAdminListener::EMPS_AdminListener_client_stub(c).Services(services);
  });
}

std::size_t velmsim_post_emps_registration_done(Velmsim& sim,
                                                IPC_EMPSAdminListener::TUserRegistrationDone* done) {
  return sim_login_post_upcall(sim.login(), &open, &sim, [&](XRPC_Client_Connection* c) {
    IPC_EMPSAdminListener::EMPS_AdminListener_client_stub(c).UserRegistrationDone(done);
  });
}

std::size_t velmsim_post_emps_login_done(Velmsim& sim, IPC_EMPSAdminListener::TUserLoginDone* done) {
  return sim_login_post_upcall(sim.login(), &open, &sim, [&](XRPC_Client_Connection* c) {
    IPC_EMPSAdminListener::EMPS_AdminListener_client_stub(c).UserLoginDone(done);
  });
}

std::size_t velmsim_answer_emps_services(Velmsim& sim, const std::string& requester,
                                         IPC_EMPSAdminListener::TServices* services) {
  return for_requester(sim, requester, [&](XRPC_Client_Connection* c) {
    IPC_EMPSAdminListener::EMPS_AdminListener_client_stub(c).Services(services);
  });
}

std::size_t velmsim_answer_emps_registration_done(Velmsim& sim, const std::string& requester,
                                                  IPC_EMPSAdminListener::TUserRegistrationDone* done) {
  return for_requester(sim, requester, [&](XRPC_Client_Connection* c) {
    IPC_EMPSAdminListener::EMPS_AdminListener_client_stub(c).UserRegistrationDone(done);
  });
}

std::size_t velmsim_answer_emps_login_done(Velmsim& sim, const std::string& requester,
                                           IPC_EMPSAdminListener::TUserLoginDone* done) {
  return for_requester(sim, requester, [&](XRPC_Client_Connection* c) {
    IPC_EMPSAdminListener::EMPS_AdminListener_client_stub(c).UserLoginDone(done);
  });
}
