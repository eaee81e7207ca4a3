#include "uilib/Config_Update_Listeners.h"

#include <array>

#include "VelmConfigUnits.h"
#include "esl/ESL_Debug.h"
#include "esl/ESL_Singleton.h"

namespace Config_Update {
namespace {

constexpr std::size_t kCount = std::size_t(velm_config_module_count);

std::size_t index_of(std::int32_t module) {
  for (std::size_t i = 0; i < kCount; ++i)
    if (velm_config_modules[i].number == module) return i;
  return kCount;
}

// Each module's debug group, `__ESL_<M>_debug_group`, is named after the module: enabled,
// level 1, flags 0x23, unless its section of the configuration file says otherwise.
#define VELM_LISTENER_GROUP(M) ESL_DEFINE_DEBUG_GROUP(M);
VELM_CONFIG_RECORD_MODULES(VELM_LISTENER_GROUP)
#undef VELM_LISTENER_GROUP

// The listener of module M: every connection's servant of interface `Update`, made by the
// factory on a connection's first notice and kept until the library stops (release leaves it).
// It holds nothing; a notice writes one line and the decoded list is left to the stub.
#define VELM_LISTENER_CLASS(M)                                                        \
  class M##_Listener : public IPC__##M##_Update::Update {                            \
   public:                                                                           \
    void release() override {}                                                       \
    void RunUpdate(::M##_Update_ArgList*) override {                                 \
      ESL_Singleton<__ESL_##M##_debug_group>::instance()->print(                     \
          1, #M "_Listener, RunUpdate arrived...\n");                                \
    }                                                                                \
  };                                                                                 \
  XRPC_Interface* M##_Listener_factory(XRPC_Server_Context*) {                      \
    ESL_Singleton<__ESL_##M##_debug_group>::instance()->print(                       \
        1, "Creating " #M "_Listener server...\n");                                  \
    return ESL_Singleton<M##_Listener>::instance();                                  \
  }
VELM_CONFIG_RECORD_MODULES(VELM_LISTENER_CLASS)
#undef VELM_LISTENER_CLASS

// Registration order of the served listeners.
constexpr std::int32_t kServedOrder[] = {Acd,        CallRouting, Cas,        Circuits, ConfServerSettings,
                                         Isdn,       VelmGroups,  VelmSlaves, MfR2,     Network,
                                         SPMDb,      Settings,    SipProfiles};

struct Tables {
  std::array<XRPC_Module_Def, kCount> modules{};  // magic 0: the module's records are not generated
  std::vector<const XRPC_Module_Def*> served;

  Tables() {
#define VELM_LISTENER_DEF(M)                                       \
    {                                                              \
      IPC__##M##_Update_factories f;                               \
      f.Update = &M##_Listener_factory;                            \
      IPC__##M##_Update_module_def(&modules[index_of(M##_config_module)], f); \
    }
    VELM_CONFIG_RECORD_MODULES(VELM_LISTENER_DEF)
#undef VELM_LISTENER_DEF
    for (std::int32_t id : kServedOrder)
      if (modules[index_of(id)].magic_ == XRPC_MODULE_DEF_MAGIC) served.push_back(&modules[index_of(id)]);
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

}  // namespace

const XRPC_Module_Def* module_def(std::int32_t module) {
  std::size_t i = index_of(module);
  if (i >= kCount || tables().modules[i].magic_ != XRPC_MODULE_DEF_MAGIC) return nullptr;
  return &tables().modules[i];
}

const std::vector<const XRPC_Module_Def*>& served_module_defs() { return tables().served; }

}  // namespace Config_Update
