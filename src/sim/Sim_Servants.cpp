// Servants of the simulated system and its module tables; generated records only.
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "IPC_DBMgr.h"
#include "IPC_SC.h"
#include "IPC_UI_Update.h"
#include "IPC_AUI2CG_Interfaces.h"
#include "IPC_AdminConsole_Interfaces.h"
#include "IPC_BackupDaemon_Interfaces.h"
#include "IPC_CdrSessionView_Interfaces.h"
#include "IPC_ClientGate2VM_Interfaces.h"
#include "IPC_CompactFlash_Interfaces.h"
#include "IPC_DBMgrLDAP_Interfaces.h"
#include "IPC_DBMgrVelmIE_Interfaces.h"
#include "IPC_File_Info_Interfaces.h"
#include "IPC_File_List_io_Interfaces.h"
#include "IPC_File_Transfer_io_Interfaces.h"
#include "IPC_File_io_Interfaces.h"
#include "IPC_InterfaceVersion_Interfaces.h"
#include "IPC_RPM_Extract_Manager_Interfaces.h"
#include "IPC_RPM_Maintenance_Interfaces.h"
#include "IPC_SC_Speaker_Interfaces.h"
#include "IPC_SIP2UI_DbgLog_Interfaces.h"
#include "IPC_SysMon_Stat_Interfaces.h"
#include "IPC_SystemInfo_Interfaces.h"
#include "IPC_TTS_Mgr_Interfaces.h"
#include "IPC_UI_DeviceStatus_Interfaces.h"
#include "IPC_Update_Interfaces.h"
#include "IPC_UpdateAgent_Interfaces.h"
#include "IPC_UpdateWren_Interfaces.h"
#include "IPC_VM_SimpleServer_Interfaces.h"
#include "IPC_VelmGroups_Interfaces.h"
#include "SWR_Interfaces.h"
#include "sim/Sim_Backup.h"
#include "sim/Sim_Cluster.h"
#include "sim/Sim_Config_Store.h"
#include "sim/Sim_DataManager.h"
#include "sim/Sim_Control.h"
#include "sim/Sim_Installer.h"
#include "sim/Sim_Debugging.h"
#include "sim/Sim_Files.h"
#include "sim/Sim_Log_Server.h"
#include "sim/Sim_Login.h"
#include "sim/Sim_Model.h"
#include "sim/Sim_Queries.h"
#include "sim/Sim_Packages.h"
#include "sim/Sim_Pstn.h"
#include "sim/Sim_System_Admin.h"
#include "sim/Sim_Monitor.h"
#include "sim/Sim_Swr.h"
#include "sim/Sim_SysMgmt.h"
#include "sim/Sim_Updater.h"
#include "sim/Sim_Update_Service.h"
#include "xrpc/XRPC_Error.h"
#include "xrpc/XRPC_Server.h"

namespace {

// Throws rather than returning null, so the servants and fault_stub use the result without
// checking it.
Sim_Model* model() {
  Sim_Model* m = sim_current_model();
  if (!m) throw_internal_error("velmsim", "no simulated system serves this call");
  return m;
}

class Velm_Info_Servant : public IPC_UI_Update::Velm_Info {
 public:
  void GetInfo(IPC_UI_Update::t_velm_info* r) override {
    Sim_Model* m = model();
    // Top-level "key=value" lines: software version, system type and readiness (or the text a
    // test chose).
    std::string info = m->info_answer();
    // An empty answer means that no text was chosen, so one is built from the model: application
    // status 9 gives "Status=ready", any other value "Status=starting". A chosen text replaces all
    // three lines, not just one of them.
    if (info.empty())
      info = "Ver=" + m->software_version() + "\nSystem=" +
                       E2S_t_system_type(static_cast<t_system_type>(m->system_type.load())) +
                       "\nStatus=" + (m->app_status.load() == 9 ? "ready" : "starting") + "\n";
    // The number comes from the model even when the text was chosen. The text is duplicated
    // because info ends with this method, while the result is still needed after it.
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

// The context is ignored and each call allocates a new servant, which pairs with a release() that
// deletes the object.
template <class T>
XRPC_Interface* make(XRPC_Server_Context*) {
  return new T;
}

// Original member stubs by the wrapped member table entry that replaces them: the same call id
// reaches different modules on different applications.
std::map<const XRPC_Member_Def*, XRPC_Member_Stub>& originals() {
  // The keys are addresses of entries inside wrapped copies and are never erased, so a wrapped
  // table has to live for as long as calls can reach it.
  static std::map<const XRPC_Member_Def*, XRPC_Member_Stub> m;
  return m;
}

// One hook for the whole process, shared by both stubs; null means that none is set.
std::atomic<Sim_Call_Hook>& call_hook() {
  static std::atomic<Sim_Call_Hook> hook{nullptr};
  return hook;
}

// Stands in for a member's own stub. The fault layer decides first, then the test hook, and last
// the original stub runs with the same context and servant, so a call stopped by a fault is never
// seen by the hook.
void fault_stub(XRPC_Server_Context* context, XRPC_Interface* servant) {
  auto* d = dynamic_cast<XRPC_Server_Dispatcher*>(context);
  if (!d) throw_internal_error("velmsim", "no dispatcher");
  // Bit 0x100 is masked off so that the fault layer sees one id for both forms of a call: 0x105
  // and 0x005 both give 0x005. The unmasked id is tested again before replying.
  std::uint32_t call_id = d->request_header().call_id & ~0x100u;
  auto it = originals().find(d->current_member());
  if (it == originals().end()) throw_internal_error("velmsim", "unknown member");
  std::int32_t status = 0;
  // False ends the call here. The reply then carries only the status filled in by before_call,
  // hence the null result with xdr_void. A call with bit 0x100 set is dropped without a reply.
  if (!model()->before_call(call_id, status)) {
    if (!(d->request_header().call_id & 0x100u)) d->send_reply(nullptr, xdr_void, status);
    return;
  }
  // Loaded once into a local, so the null test and the call use the same hook even if it is
  // changed in between. True from the hook means the call is dealt with and the original stub is
  // skipped.
  Sim_Call_Hook hook = call_hook().load();
  if (hook && hook(d)) return;
  it->second(context, servant);
}

// Only the test hook, no fault layer: for the modules whose calls the faults do not reach.
void hook_stub(XRPC_Server_Context* context, XRPC_Interface* servant) {
  // This stub does not ask model(), so unlike fault_stub it does not itself need a current
  // simulated system.
  auto* d = dynamic_cast<XRPC_Server_Dispatcher*>(context);
  if (!d) throw_internal_error("velmsim", "no dispatcher");
  auto it = originals().find(d->current_member());
  if (it == originals().end()) throw_internal_error("velmsim", "unknown member");
  Sim_Call_Hook hook = call_hook().load();
  if (hook && hook(d)) return;
  it->second(context, servant);
}

// A copy of the generated tables whose members run through fault_stub (or `stub`).
struct Wrapped_Module {
  // def is what callers get. Its interfaces_ points into interfaces, whose members_ point into the
  // vectors held by members, so all three have to live together.
  XRPC_Module_Def def{};
  std::vector<XRPC_Interface_Def> interfaces;
  std::vector<std::unique_ptr<std::vector<XRPC_Member_Def>>> members;

  explicit Wrapped_Module(const XRPC_Module_Def& src, XRPC_Member_Stub stub = fault_stub) {
    // Until the last line of the constructor redirects it, def still points at the source's
    // interfaces. The source is only read, so the same generated table can be wrapped again with
    // other factories or another stub.
    def = src;
    interfaces.assign(src.interfaces_, src.interfaces_ + src.count_);
    for (std::uint32_t i = 0; i < src.count_; ++i) {
      XRPC_Interface_Def& iff = interfaces[i];
      if (!iff.count_ || !iff.members_) continue;
      // Built at full size and never grown, because originals() and iff.members_ keep addresses
      // inside its buffer.
      auto m = std::make_unique<std::vector<XRPC_Member_Def>>(iff.members_, iff.members_ + iff.count_);
      for (std::uint32_t k = 0; k < iff.count_; ++k) {
        XRPC_Member_Def& md = (*m)[k];
        if (!md.stub_) continue;
        // The original is noted before the entry is overwritten. In the other order the map would
        // hold the replacement itself, and a call would run into the same stub again and again.
        originals()[&md] = md.stub_;
        md.stub_ = stub;
      }
      iff.members_ = m->data();
      members.push_back(std::move(m));
    }
    def.interfaces_ = interfaces.data();
  }
};

// `drop`: interface ids this application does not serve (they answer as unknown interfaces).
template <class Factories>
std::unique_ptr<Wrapped_Module> wrap(void (*module_def)(XRPC_Module_Def*, const Factories&),
                                     const Factories& f, std::initializer_list<std::uint32_t> drop = {}) {
  XRPC_Module_Def d{};
  module_def(&d, f);
  auto w = std::make_unique<Wrapped_Module>(d);
  // An interface id serves as its index in the table. Zeroing the count leaves the other
  // interfaces at their positions, which erasing one would shift; an id past the end is ignored.
  for (std::uint32_t id : drop)
    if (id < w->interfaces.size()) w->interfaces[id].count_ = 0;
  return w;
}

// Owns the tables behind sim_module, sim_app_modules and sim_installer_modules. mods and rest hold
// the objects, while by_app and installer hold only pointers to their def, so one module can stand
// in several lists, as the logon module does for the data manager and the client gate.
struct Tables {
  std::unique_ptr<Wrapped_Module> mods[6];
  // Every other module by the applications that serve it, members answering as not served.
  std::vector<std::unique_ptr<Wrapped_Module>> rest;
  std::vector<const XRPC_Module_Def*> by_app[AT_TOTAL];
  std::vector<const XRPC_Module_Def*> installer;

  const XRPC_Module_Def* add(std::unique_ptr<Wrapped_Module> m, std::initializer_list<int> apps) {
    // Growth of rest moves only the unique_ptrs and not the objects, so def pointers handed out
    // earlier stay valid.
    rest.push_back(std::move(m));
    for (int a : apps) by_app[a].push_back(&rest.back()->def);
    return &rest.back()->def;
  }

  Tables() {
    // Scratch table that is filled again for one module after another; each is wrapped, and so
    // copied, before the next fill.
    XRPC_Module_Def d{};
    // Starting from the default factories means that an interface not set below keeps its default
    // one.
    IPC_SC::SC_Module_factories sc = IPC_SC::SC_Module_default_factories();
    sc.System_Management = sim_make_system_management;
    sim_control_factories(sc);
    sc.Debugging = sim_make_sc_debugging;
    sc.ClusterManagement = sim_make_cluster_management;
    sc.PatchManagement = sim_make_patch_management;
    IPC_SC::SC_Module_module_def(&d, sc);
    mods[SIM_MOD_SC] = std::make_unique<Wrapped_Module>(d);

    IPC_UI_Update::Velm_Info_Module_factories vi;
    vi.Velm_Info = make<Velm_Info_Servant>;
    IPC_UI_Update::Velm_Info_Module_module_def(&d, vi);
    mods[SIM_MOD_VELM_INFO] = std::make_unique<Wrapped_Module>(d);

    IPC_UI_Update::UI_Update_Module_factories up;
    up.UI_Update = sim_update_make_ui_update;
    up.IFVersion = sim_update_make_ifversion;
    up.IFileBlocks = sim_update_make_filerw;
    IPC_UI_Update::UI_Update_Module_module_def(&d, up);
    mods[SIM_MOD_UPDATE] = std::make_unique<Wrapped_Module>(d);

    IPC_DBMgr::AdminModule_factories db;
    db.Admin = sim_datamanager_admin_servant;
    IPC_DBMgr::AdminModule_module_def(&d, db);
    mods[SIM_MOD_DBMGR] = std::make_unique<Wrapped_Module>(d);

    sim_login_logon_module_def(&d);
    mods[SIM_MOD_LOGON] = std::make_unique<Wrapped_Module>(d);

    mods[SIM_MOD_LOG_SERVER] = std::make_unique<Wrapped_Module>(sim_log_server_module_def());

    // These assignments replace a whole list, so they have to come before the add() calls, which
    // append. Placed later, they would throw away what add() had listed for the same application.
    by_app[AT_SC] = {&mods[SIM_MOD_SC]->def};
    by_app[AT_DATAMANAGER] = {&mods[SIM_MOD_DBMGR]->def, &mods[SIM_MOD_LOGON]->def};
    by_app[AT_FILE_MANAGER] = {&mods[SIM_MOD_UPDATE]->def};
    by_app[AT_CLIENT_GATE] = {&mods[SIM_MOD_LOGON]->def};
    by_app[AT_LOG_SERVER] = {&mods[SIM_MOD_LOG_SERVER]->def};

#define VELM_SIM_DEFAULT(NS, S, ...) \
  add(wrap(NS::S##_module_def, NS::S##_default_factories()), {__VA_ARGS__})
    add(wrap(IPC_SC_Speaker::SC_Speaker_Module_module_def, sim_speaker_factories()), {AT_SC});
    // This function returns a finished table, which is wrapped directly; wrap() is for modules
    // whose factories still have to be filled in.
    add(std::make_unique<Wrapped_Module>(sim_urm_module_def()), {AT_URM});
    add(wrap(IPC_AdminConsole::AdminConsole_Module_module_def, sim_queries_console_factories()), {AT_SC});
    add(wrap(IPC_DBMgrVelmIE::DBMgrVelmIE_Module_module_def, {sim_datamanager_regular_user_servant}), {AT_DATAMANAGER});
    add(wrap(IPC_DBMgrLDAP::DBMgrLDAP_Module_module_def, sim_queries_ldap_factories()), {AT_DATAMANAGER});
    add(wrap(IPC_UI_DeviceStatus::UI_DeviceStatus_Module_module_def, sim_device_status_factories()), {AT_DATAMANAGER});
    // Each of the two applications gets its own wrapped copy, with factories made for its number.
    // The copies share their call ids but have separate entries in originals(), so each call finds
    // the right stub.
    for (int app : {AT_FILE_MANAGER, AT_STREAMER}) {
      add(wrap(IPC_File_io::File_io_Module_module_def, sim_file_io_factories(app)), {app});
      add(wrap(IPC_File_List_io::File_List_io_Module_module_def, sim_file_list_factories(app)), {app});
    }
    // The wave-file interface only on the streamer, the firmware one only on the file manager.
    add(wrap(IPC_File_Transfer_io::File_Transfer_io_Module_module_def,
             sim_packages_factories(sim_file_transfer_factories(AT_FILE_MANAGER)),
             {IPC_File_Transfer_io::IFileWav::interface_id}),
        {AT_FILE_MANAGER});
    add(wrap(IPC_File_Transfer_io::File_Transfer_io_Module_module_def, sim_file_transfer_factories(AT_STREAMER),
             {IPC_File_Transfer_io::IFileFirmwareUpdate::interface_id}),
        {AT_STREAMER});
    add(wrap(IPC_File_Info::File_Info_Module_module_def, sim_file_info_factories()), {AT_FILE_MANAGER});
    add(wrap(IPC_UpdateAgent::UpdateAgent_Module_module_def, sim_update_agent_factories()), {AT_FILE_MANAGER});
    add(wrap(IPC_SIP2UI_DbgLog::SIP2UI_DbgLog_Module_module_def, sim_queries_sip2ui_factories()), {AT_FILE_MANAGER});
    add(wrap(IPC_AUI2CG::AUI2CG_Module_module_def, sim_queries_cg_factories()), {AT_CLIENT_GATE});
    add(wrap(IPC_ClientGate2VM::ClientGate2VM_Module_module_def, sim_queries_vm_factories()), {AT_VM});
    add(wrap(IPC_VM_SimpleServer::VM_SimpleServer_Module_module_def, sim_queries_vmss_factories()), {AT_VM});
    add(wrap(IPC_BackupDaemon::BackupDaemon_Module_module_def, sim_backup_factories()), {AT_BACKUP_DAEMON});
    add(wrap(SWR::SWR_Module_module_def, sim_swr_factories()), {AT_SWR});
    add(wrap(IPC_CdrSessionView::CdrSessionView_Module_module_def, sim_queries_cdr_factories()), {AT_CDR});
    add(wrap(IPC_VelmGroups::VelmGroups_Module_module_def, sim_groups_factories()), {AT_VELMGATE});
    add(wrap(IPC_PSTN_resource::PSTN_resource_Module_module_def, sim_pstn_factories()), {AT_TDM});
    add(wrap(IPC_IPSwitch::IPSwitch_Module_module_def, sim_ipswitch_factories()), {AT_IPSWITCH});
    add(wrap(IPC_Phone::Phone_Module_module_def, sim_calibration_factories()), {AT_CAS});
    add(wrap(IPC_TTS_Mgr::TTS_Mgr_Module_module_def, sim_queries_tts_factories()), {AT_TTS});
    add(wrap(IPC_EmailServer::EmailServer_Module_module_def, sim_queries_email_factories()), {AT_RT_TTS});
    add(wrap(IPC_EMPSAdmin::EMPSAdmin_Module_module_def, sim_queries_emps_factories()), {AT_EMPS});
    add(wrap(IPC_DA_External::DA_External_Module_module_def, sim_queries_da_factories()), {AT_DATAARCHIVE});
    add(wrap(IPC_OutbCampaign::OutbCampaign_Module_module_def, sim_queries_ocm_factories()), {AT_OCC});
    add(wrap(IPC_SesCtrl::SesCtrl_Module_module_def, sim_queries_sesctrl_factories()), {AT_CC});
    add(wrap(IPC_SysMon_Stat::SysMon_Stat_Module_module_def, sim_sysmon_factories()), {AT_SYSMON});
    add(wrap(IPC_UpdateWren::UpdateWren_Module_module_def, sim_update_wren_factories()), {AT_UPDWren});
    // The installer's direct port (7100 + AT_UPDATE); the package extraction is also reached
    // through the file manager's channel.
    for (const XRPC_Module_Def& def : sim_installer_module_defs())
      installer.push_back(add(std::make_unique<Wrapped_Module>(def), {}));
    installer.push_back(add(wrap(IPC_CompactFlash::CompactFlash_Module_module_def, sim_compact_flash_factories()), {}));
    installer.push_back(add(wrap(IPC_SystemInfo::SystemInfo_Module_module_def, sim_system_info_factories()), {}));
    add(wrap(IPC_RPM_Extract_Manager::RPM_Extract_Manager_Module_module_def,
             sim_rpm_extract_factories(IPC_RPM_Extract_Manager::RPM_Extract_Manager_Module_default_factories())),
        {AT_FILE_MANAGER});
    installer.push_back(add(std::make_unique<Wrapped_Module>(sim_installer_async_module_def()), {}));
#undef VELM_SIM_DEFAULT
  }
};

// Built on first use and only once, even when several threads arrive together, as the language
// guarantees for a local static.
Tables& tables() {
  static Tables t;
  return t;
}

}  // namespace

// Wraps the configuration modules on the first call and returns the same list from then on. Their
// members run through fault_stub, the default.
const std::vector<const XRPC_Module_Def*>& sim_config_modules() {
  // Owns the tables that defs points to. It is declared first because the initialiser of defs
  // fills it.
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

// Applies to calls that reach a stub from now on; null switches the hook off.
void sim_set_call_hook(Sim_Call_Hook hook) { call_hook().store(hook); }

// The value is used as an index without a check, so it has to be one of the slots filled in
// Tables. The SIM_MOD_VELM_INFO table is in no application list and is handed out only here.
const XRPC_Module_Def* sim_module(Sim_Module which) { return &tables().mods[which]->def; }

// A number outside 0..AT_TOTAL-1 gives an empty list and no error. That list is static because a
// reference to it is returned.
const std::vector<const XRPC_Module_Def*>& sim_app_modules(int app) {
  static const std::vector<const XRPC_Module_Def*> none;
  return app >= 0 && app < AT_TOTAL ? tables().by_app[app] : none;
}

const std::vector<const XRPC_Module_Def*>& sim_installer_modules() { return tables().installer; }

// Gives one wrapped copy per table address, so repeated calls for the same def return the same
// pointer. def must not be null. The lock covers both the lookup and the building, so two threads
// cannot wrap the same table twice.
const XRPC_Module_Def* sim_hooked_module(const XRPC_Module_Def* def) {
  static std::mutex lock;
  static std::map<const XRPC_Module_Def*, std::unique_ptr<Wrapped_Module>> wrapped;
  std::lock_guard<std::mutex> g(lock);
  std::unique_ptr<Wrapped_Module>& w = wrapped[def];
  // An empty slot marks a table not wrapped yet. If building throws, the slot stays empty and the
  // next call tries again.
  if (!w) w = std::make_unique<Wrapped_Module>(*def, hook_stub);
  return &w->def;
}
