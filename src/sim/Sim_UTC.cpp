/*
 * Receives registrations over remote calls and stores them in one process-wide table keyed by the
 * model that serves the call. Register appends under a lock, and the query hands out a copy, so
 * callers never hold a reference into the table. A caller picks a registration from that copy and
 * passes it to sim_utc_connect for a connection back to the program.
 */
#include "sim/Sim_UTC.h"

#include <map>
#include <mutex>

#include "IPC_Global.h"
#include "IPC_UTC.h"
#include "sim/Sim_Model.h"
#include "velmnet/XRPC_LX_TCP_Client_Connection.h"
#include "xrpc/XRPC_Error.h"

namespace {

// registrations() takes no lock itself, so its callers hold this one.
std::mutex utc_lock;
std::map<const Sim_Model*, std::vector<Sim_UTC_Registration>>& registrations() {
  static std::map<const Sim_Model*, std::vector<Sim_UTC_Registration>> m;
  return m;
}

Sim_Model* utc_model() {
  Sim_Model* m = sim_current_model();
  if (!m) throw_internal_error("velmsim", "no simulated system serves this call");
  return m;
}

class UTC_Servant : public IPC_UTC::UTC_IF {
 public:
  void GetStat(IPC_UTC::t_UTC_stat* result) override { result->stat_text = XRPC_Strdup("ready"); }
  void Register(IPC_UTC::t_lreg* arg) override {
    // Looked up before the lock is taken; a call outside a model throws here and stores nothing.
    Sim_Model* m = utc_model();
    Sim_UTC_Registration r;
    r.app = arg->reg_app;
    r.address = arg->reg_address;
    r.port = arg->reg_port;
    r.pid = arg->reg_pid;
    r.instance = arg->reg_instance;
    r.active = arg->reg_active;
    r.mode = arg->reg_mode;
    r.description = arg->reg_description ? arg->reg_description : "";
    r.user_name = arg->reg_user_name ? arg->reg_user_name : "";
    std::lock_guard<std::mutex> g(utc_lock);
    // A program that registers twice is listed twice; nothing is merged.
    registrations()[m].push_back(std::move(r));
  }
  void SendRecord(IPC_UTC::t_lrec*) override {}
  xrpc_uint32_t UIntQuery4() override { return 0; }
  void release() override { delete this; }
};

XRPC_Interface* make_servant(XRPC_Server_Context*) { return new UTC_Servant; }

}  // namespace

const XRPC_Module_Def* sim_utc_module() {
  static const XRPC_Module_Def def = [] {
    XRPC_Module_Def d{};
    IPC_UTC::UTC_Module_factories f;
    f.UTC_IF = make_servant;
    IPC_UTC::UTC_Module_module_def(&d, f);
    return d;
  }();
  return &def;
}

std::vector<Sim_UTC_Registration> sim_utc_registrations(const Sim_Model* m) {
  std::lock_guard<std::mutex> g(utc_lock);
  auto it = registrations().find(m);
  // find, unlike operator[], leaves no empty list behind for an unknown model.
  return it == registrations().end() ? std::vector<Sim_UTC_Registration>{} : it->second;
}

void sim_utc_clear(const Sim_Model* m) {
  std::lock_guard<std::mutex> g(utc_lock);
  registrations().erase(m);
}

std::unique_ptr<XRPC_Client_Connection> sim_utc_connect(const Sim_UTC_Registration& r) {
  t_ip_endpoint ep(r.address, r.port);
  return std::make_unique<XRPC_LX_TCP_Client_Connection>(ep, 0, 0, 20000);
}
