// Servants of the simulated system and its module tables; generated records only.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "IPC_DBMgr.h"
#include "IPC_SC.h"
#include "IPC_UI_Update.h"
#include "sim/Sim_Config_Store.h"
#include "sim/Sim_Debugging.h"
#include "sim/Sim_Log_Server.h"
#include "sim/Sim_Login.h"
#include "sim/Sim_Model.h"
#include "sim/Sim_Update_Service.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Server.h"

namespace {

Sim_Model* model() {
  Sim_Model* m = sim_current_model();
  if (!m) throw_internal_error("velmsim", "no simulated system serves this call");
  return m;
}

class SC_System_Management : public IPC_SC::System_Management {
 public:
  t_system_type GetSystemType(xrpc_int32_t) override { return static_cast<t_system_type>(model()->system_type.load()); }
  bool IsSimulator() override { return true; }
  t_system_mode GetSystemMode() override { return static_cast<t_system_mode>(model()->system_mode.load()); }
  void release() override { delete this; }
};

class SC_Application_Management : public IPC_SC::Application_Management {
 public:
  void GetAppRegList(IPC_SC::t_app_reg_list* r) override {
    Sim_Model* m = model();
    auto status = static_cast<IPC_SC::t_app_status>(m->app_status.load());
    r->status = status;
    for (int j = 0; j < AT_TOTAL; ++j) {
      auto& item = r->items[j];
      std::memset(static_cast<void*>(&item), 0, sizeof item);
      item.type = static_cast<t_app_type>(j);
      item.address.ep.addr.version = 4;
      item.address.ep.addr.ip4 = m->address();
      item.address.ep.port = static_cast<std::uint16_t>(7100 + j);
      item.status = status;
      item.pid.pid = 1000 + j;
    }
  }
  void GetAppStatusList(IPC_SC::t_app_status_list* r) override {
    auto status = static_cast<IPC_SC::t_app_status>(model()->app_status.load());
    r->status = status;
    for (auto& s : r->items) s = status;
  }
  void release() override { delete this; }
};

class Velm_Info_Servant : public IPC_UI_Update::Velm_Info {
 public:
  void GetInfo(IPC_UI_Update::t_velm_info* r) override {
    Sim_Model* m = model();
    // Top-level "key=value" lines: software version, system type and readiness.
    std::string info = "Ver=" + m->software_version() + "\nSystem=" +
                       E2S_t_system_type(static_cast<t_system_type>(m->system_type.load())) +
                       "\nStatus=" + (m->app_status.load() == 9 ? "ready" : "starting") + "\n";
    r->value = m->system_type.load();
    r->info = XRPC_Strdup(info.c_str());
  }
  void release() override { delete this; }
};

class UI_Update_Servant : public IPC_UI_Update::UI_Update {
 public:
  // Every administration program is compatible with the simulated system.
  bool CheckClientVersion(IPC_UI_Update::t_client_version*) override {
    (void)model();
    return true;
  }
  void ReadFile(IPC_UI_Update::t_read_path*, IPC_UI_Update::t_read_data* r) override {
    (void)model();
    r->ok = false;
  }
  void release() override { delete this; }
};

template <class T>
XRPC_Interface* make(XRPC_Server_Context*) {
  return new T;
}

// Original member stubs by call id (flag bits removed).
std::map<std::uint32_t, XRPC_Member_Stub>& originals() {
  static std::map<std::uint32_t, XRPC_Member_Stub> m;
  return m;
}

void fault_stub(XRPC_Server_Context* context, XRPC_Interface* servant) {
  auto* d = dynamic_cast<XRPC_Server_Dispatcher*>(context);
  if (!d) throw_internal_error("velmsim", "no dispatcher");
  std::uint32_t call_id = d->request_header().call_id & ~0x100u;
  auto it = originals().find(call_id);
  if (it == originals().end()) throw_internal_error("velmsim", "unknown member");
  std::int32_t status = 0;
  if (!model()->before_call(call_id, status)) {
    if (!(d->request_header().call_id & 0x100u)) d->send_reply(nullptr, xdr_void, status);
    return;
  }
  it->second(context, servant);
}

// A copy of the generated tables whose members run through fault_stub.
struct Wrapped_Module {
  XRPC_Module_Def def{};
  std::vector<XRPC_Interface_Def> interfaces;
  std::vector<std::unique_ptr<std::vector<XRPC_Member_Def>>> members;

  explicit Wrapped_Module(const XRPC_Module_Def& src) {
    def = src;
    interfaces.assign(src.interfaces_, src.interfaces_ + src.count_);
    for (std::uint32_t i = 0; i < src.count_; ++i) {
      XRPC_Interface_Def& iff = interfaces[i];
      if (!iff.count_ || !iff.members_) continue;
      auto m = std::make_unique<std::vector<XRPC_Member_Def>>(iff.members_, iff.members_ + iff.count_);
      for (std::uint32_t k = 0; k < iff.count_; ++k) {
        XRPC_Member_Def& md = (*m)[k];
        if (!md.stub_) continue;
        std::uint32_t id = (std::uint32_t(src.id_) << 24) | (i << 16) | k;
        originals()[id] = md.stub_;
        md.stub_ = fault_stub;
      }
      iff.members_ = m->data();
      members.push_back(std::move(m));
    }
    def.interfaces_ = interfaces.data();
  }
};

struct Tables {
  std::unique_ptr<Wrapped_Module> mods[6];
  Tables() {
    XRPC_Module_Def d{};
    IPC_SC::SC_Module_factories sc;
    sc.System_Management = make<SC_System_Management>;
    sc.Application_Management = make<SC_Application_Management>;
    sc.Debugging = sim_make_sc_debugging;
    IPC_SC::SC_Module_module_def(&d, sc);
    mods[SIM_MOD_SC] = std::make_unique<Wrapped_Module>(d);

    IPC_UI_Update::Velm_Info_Module_factories vi;
    vi.Velm_Info = make<Velm_Info_Servant>;
    IPC_UI_Update::Velm_Info_Module_module_def(&d, vi);
    mods[SIM_MOD_VELM_INFO] = std::make_unique<Wrapped_Module>(d);

    IPC_UI_Update::UI_Update_Module_factories up;
    up.UI_Update = sim_update_make_ui_update;
    up.IIFVersion = sim_update_make_ifversion;
    up.IFileRW = sim_update_make_filerw;
    IPC_UI_Update::UI_Update_Module_module_def(&d, up);
    mods[SIM_MOD_UPDATE] = std::make_unique<Wrapped_Module>(d);

    IPC_DBMgr::AdminModule_factories db;
    db.Admin = sim_login_admin_servant;
    IPC_DBMgr::AdminModule_module_def(&d, db);
    mods[SIM_MOD_DBMGR] = std::make_unique<Wrapped_Module>(d);

    sim_login_logon_module_def(&d);
    mods[SIM_MOD_LOGON] = std::make_unique<Wrapped_Module>(d);

    mods[SIM_MOD_LOG_SERVER] = std::make_unique<Wrapped_Module>(sim_log_server_module_def());
  }
};

}  // namespace

const std::vector<const XRPC_Module_Def*>& sim_config_modules() {
  static std::vector<std::unique_ptr<Wrapped_Module>> wrapped;
  static const std::vector<const XRPC_Module_Def*> defs = [] {
    std::vector<const XRPC_Module_Def*> v;
    for (const XRPC_Module_Def& d : sim_config_module_defs()) {
      wrapped.push_back(std::make_unique<Wrapped_Module>(d));
      v.push_back(&wrapped.back()->def);
    }
    return v;
  }();
  return defs;
}

const XRPC_Module_Def* sim_module(Sim_Module which) {
  static Tables tables;
  return &tables.mods[which]->def;
}
