#include "uilib/Config_Update_Listeners.h"

#include <array>
#include <atomic>

#include "esl/ESL_Singleton.h"
#include "uilib/UIMessages.h"

namespace Config_Update {
namespace {

ESL_Debug_Group* group() { return ESL_Singleton<__ESL_UIServer_debug_group>::instance(); }

struct Listener {
  std::int32_t id;
  const char* module_name;
  XRPC_Servant_Factory factory;
};

std::array<std::atomic<std::uint64_t>, 256> g_received{};

template <std::int32_t Id>
XRPC_Interface* make_update(XRPC_Server_Context*) {
  return new Update(Id);
}

// The update list is left undecoded (see the header); the dispatcher drops the rest of the call.
void run_update_stub(XRPC_Server_Context*, XRPC_Interface* servant) {
  static_cast<Update*>(servant)->RunUpdate();
}

const XRPC_Member_Def kMembers[2] = {
    {nullptr, 0, nullptr},
    {&run_update_stub, 1, "RunUpdate"},
};

#define VELM_LISTENER(M) {M, "IPC__" #M "_Update", &make_update<M>}
const Listener kListeners[] = {
    VELM_LISTENER(Acd),        VELM_LISTENER(CallRouting),        VELM_LISTENER(Cas),
    VELM_LISTENER(Circuits),   VELM_LISTENER(ConfServerSettings), VELM_LISTENER(Isdn),
    VELM_LISTENER(VelmGroups), VELM_LISTENER(VelmSlaves),         VELM_LISTENER(MfR2),
    VELM_LISTENER(Network),    VELM_LISTENER(SPMDb),              VELM_LISTENER(Settings),
    VELM_LISTENER(SipProfiles), VELM_LISTENER(Occ),               VELM_LISTENER(Webchat),
};
#undef VELM_LISTENER
constexpr std::size_t kServed = 13;  // Occ and Webchat are defined, not served
constexpr std::size_t kCount = sizeof kListeners / sizeof kListeners[0];

struct Tables {
  XRPC_Interface_Def interfaces[kCount][2];
  XRPC_Module_Def modules[kCount];
  std::vector<const XRPC_Module_Def*> served;

  Tables() {
    for (std::size_t i = 0; i < kCount; ++i) {
      interfaces[i][0] = XRPC_Interface_Def{0, nullptr, nullptr, 0, nullptr};
      interfaces[i][1] = XRPC_Interface_Def{2, kListeners[i].factory, kMembers, 0, "Update"};
      modules[i] = XRPC_Module_Def{XRPC_MODULE_DEF_MAGIC, kListeners[i].id, 2, interfaces[i],
                                   kListeners[i].module_name};
      if (i < kServed) served.push_back(&modules[i]);
    }
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

}  // namespace

void Update::RunUpdate() {
  group()->print(3, "IPC__Update: RunUpdate for module %d\n", int(module_));
  g_received[std::size_t(module_) & 255].fetch_add(1, std::memory_order_relaxed);
}

const XRPC_Module_Def* module_def(std::int32_t module) {
  for (const XRPC_Module_Def& m : tables().modules)
    if (m.id_ == module) return &m;
  return nullptr;
}

const std::vector<const XRPC_Module_Def*>& served_module_defs() { return tables().served; }

std::uint64_t received(std::int32_t module) {
  if (module < 0 || module > 255) return 0;
  return g_received[std::size_t(module)].load(std::memory_order_relaxed);
}

}  // namespace Config_Update
