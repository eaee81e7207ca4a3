/*
 * Answers the calling system's DHCP, patch and inner-address calls from its system store, so the
 * servants hold no state of their own. Each call looks the store up afresh through
 * sim_system_store(), which throws when no system serves the call. The factories at the end hand
 * these servants to the call layer. Settings such as "dhcp_refuse" and "patch_busy" in the store
 * steer the refusals.
 */
#include "sim/Sim_System_Admin.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "sim/Sim_Installer.h"
#include "sim/Sim_Model.h"
#include "sim/Sim_System_Store.h"
#include "xrpc/XRPC_Error.h"

namespace {

constexpr std::uint32_t kDefaultInnerBase = 0x0A000001u;  // 10.0.0.1

class IPSwitch_Servant : public IPC_IPSwitch::Management_servant {
 public:
  void GetDhcpCfg(t_dhcp_cfg* r) override {
    // A stored configuration is answered as it was saved. The defaults below are set only when
    // there is none, and fields not named there keep what the caller's record held.
    if (sim_system_store().record("dhcp_cfg", xdr_t_dhcp_cfg, r)) return;
    r->is_used = false;
    r->internal_subnet_cfg.mask = r->vlan1cfg.mask = 0xFFFFFFFFu;
    r->internal_subnet_cfg.opt.time_offset = r->vlan1cfg.opt.time_offset = 0x7FFFFFFF;
    r->internal_subnet_cfg.opt.dns_default = r->vlan1cfg.opt.dns_default = true;
    r->internal_subnet_cfg.opt.ntp_default = r->vlan1cfg.opt.ntp_default = true;
  }
  // Counts a restart only after the configuration was accepted, so a refused change leaves both
  // the record and "dhcp_restarts" as they were.
  bool SetDhcpCfgAndRestartServer(t_dhcp_cfg* c) override {
    if (!store(c)) return false;
    Sim_System_Store& s = sim_system_store();
    s.set_number("dhcp_restarts", s.number("dhcp_restarts", 0) + 1);
    return true;
  }
  bool SetDhcpCfg(t_dhcp_cfg* c) override { return store(c); }
  bool IsSimulator() override { return sim_system_store().model()->simulator.load(); }
  // The servant frees itself, so it must come from new, as the factories here make it, and must
  // not be used after this call.
  void release() override { delete this; }

 private:
  static bool store(t_dhcp_cfg* c) {
    Sim_System_Store& s = sim_system_store();
    if (s.number("dhcp_refuse", 0) != 0) return false;
    s.set_record("dhcp_cfg", xdr_t_dhcp_cfg, c);
    return true;
  }
};

// Fills in code and text together. The text is duplicated because callers pass temporaries that
// end with the call.
void answer(IPC_SC::PAM_Err* r, IPC_SC::PAM_Err_Code code, const std::string& text) {
  r->code = code;
  r->descr = XRPC_Strdup(text.c_str());
}

class Patch_Servant : public IPC_SC::PatchManagement_servant {
 public:
  void GetPatchlist(IPC_SC::t_patchlist* r) override {
    auto list = sim_system_store().patches();
    answer(&r->err, IPC_SC::PAM_OK, "");
    std::size_t n = list.size();
    r->list.len = std::uint32_t(n);
    // With no patches the length is 0 and the array pointer is null.
    r->list.val = sim_answer_array<IPC_SC::t_patchinfo>(n);
    for (std::size_t i = 0; i < n; ++i) {
      IPC_SC::t_patchinfo& p = r->list.val[i];
      p.id = list[i].id;
      p.name = XRPC_Strdup(list[i].name.c_str());
      p.descr = XRPC_Strdup(list[i].descr.c_str());
      p.gmt_timestamp = std::int32_t(list[i].stamp);
      p.status = XRPC_Strdup(list[i].status.c_str());
    }
  }
  void Remove_Patch(xrpc_int32_t id, IPC_SC::PAM_Err* r) override {
    if (sim_system_store().remove_patch(id))
      answer(r, IPC_SC::PAM_OK, "");
    else
      answer(r, IPC_SC::PAM_ERROR, "No patch with id " + std::to_string(id));
  }
  void Precheck_Patch(const char* name, IPC_SC::PAM_Err* r) override {
    if (!sim_plain_file_name(name)) return answer(r, IPC_SC::PAM_SYNTAX_ERROR_1, "Invalid patch name");
    if (sim_system_store().patch_named(name)) return answer(r, IPC_SC::PAM_ERROR, "Patch already installed");
    answer(r, IPC_SC::PAM_OK, "");
  }
  // The name is checked first because it becomes part of a path below. The check for an installed
  // patch comes before add_patch, which throws on a duplicate name.
  void Install_Patch(const char* name, IPC_SC::PAM_Err* r) override {
    Sim_System_Store& s = sim_system_store();
    if (!sim_plain_file_name(name)) return answer(r, IPC_SC::PAM_SYNTAX_ERROR_1, "Invalid patch name");
    if (s.number("patch_busy", 0) != 0) return answer(r, IPC_SC::PAM_BUSY, "Patch manager is busy");
    if (s.patch_named(name)) return answer(r, IPC_SC::PAM_ERROR, "Patch already installed");
    // A patch uploaded into the package area is described by its package header.
    std::string descr = std::string("Patch ") + name;
    // A readable package header gives the description, so name "fix", version "1.2" and release
    // "3" become "fix-1.2-3". A file that opens but has no readable header is refused as damaged.
    // Without a file the patch is still installed, described as "Patch <name>".
    if (auto info = sim_rpm_read(s.package_dir() + "/" + name)) {
      descr = info->name + "-" + info->version + "-" + info->release;
    } else if (FILE* f = std::fopen((s.package_dir() + "/" + name).c_str(), "rb")) {
      std::fclose(f);
      return answer(r, IPC_SC::PAM_ERROR, "Patch file is damaged");
    }
    s.add_patch(name, descr);
    answer(r, IPC_SC::PAM_OK, "");
  }
  void Get_Patch_Info(xrpc_int32_t id, IPC_SC::PAM_Err* r) override {
    auto p = sim_system_store().patch(id);
    if (!p) return answer(r, IPC_SC::PAM_ERROR, "No patch with id " + std::to_string(id));
    // The description travels in the text field of a successful answer.
    answer(r, IPC_SC::PAM_OK, p->descr);
  }
  void release() override { delete this; }
};

template <class T>
XRPC_Interface* make(XRPC_Server_Context*) {
  return new T;
}

}  // namespace

std::uint32_t sim_inner_base_ip(Sim_System_Store& store) {
  return std::uint32_t(store.number("inner_base_ip", kDefaultInnerBase));
}

std::uint32_t sim_inner_base_ip() { return sim_inner_base_ip(sim_system_store()); }

IPC_IPSwitch::IPSwitch_Module_factories sim_ipswitch_factories() {
  // Starts from the default factories and replaces Management alone.
  auto f = IPC_IPSwitch::IPSwitch_Module_default_factories();
  f.Management = make<IPSwitch_Servant>;
  return f;
}

XRPC_Interface* sim_make_patch_management(XRPC_Server_Context*) { return new Patch_Servant; }
