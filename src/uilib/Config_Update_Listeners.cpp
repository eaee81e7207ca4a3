#include "uilib/Config_Update_Listeners.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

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

ESL_Debug_Group* group(std::int32_t module) {
#define VELM_LISTENER_GROUP(M) \
  if (module == M##_config_module) return ESL_Singleton<__ESL_##M##_debug_group>::instance();
  VELM_CONFIG_RECORD_MODULES(VELM_LISTENER_GROUP)
#undef VELM_LISTENER_GROUP
  return nullptr;
}

const char* name_of(std::int32_t module) {
  std::size_t i = index_of(module);
  return i < kCount ? velm_config_modules[i].name : "?";
}

struct Received {
  std::mutex lock;
  std::uint64_t count = 0;
  std::vector<std::int32_t> tables;
};
std::array<Received, kCount> g_received;

// ---- modules whose records are generated: the list is decoded ----

template <class Arg_List>
std::vector<std::int32_t> tables_of(const Arg_List* list) {
  std::vector<std::int32_t> v;
  if (!list) return v;
  for (std::uint32_t i = 0; i < list->list.len; ++i) v.push_back(std::int32_t(list->list.val[i].varID));
  return v;
}

#define VELM_LISTENER_CLASS(M)                                                                   \
  class M##_Listener : public IPC__##M##_Update::Update, public Listener_Base {                 \
   public:                                                                                      \
    M##_Listener() : Listener_Base(M##_config_module) {}                                       \
    void release() override {}                                                                  \
    void RunUpdate(::M##_Update_ArgList* list) override { arrived(tables_of(list)); }           \
  };                                                                                            \
  XRPC_Interface* M##_Listener_factory(XRPC_Server_Context*) {                                 \
    group(M##_config_module)->print(1, "Creating " #M "_Listener server...\n");               \
    return ESL_Singleton<M##_Listener>::instance();                                           \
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

void Listener_Base::arrived(const std::vector<std::int32_t>& tables) {
  if (ESL_Debug_Group* g = group(module_)) g->print(1, "%s_Listener, RunUpdate arrived...\n", name_of(module_));
  std::size_t i = index_of(module_);
  if (i >= kCount) return;
  std::lock_guard<std::mutex> guard(g_received[i].lock);
  ++g_received[i].count;
  g_received[i].tables = tables;  // the last notice's only: nothing grows with the library's life
}

const XRPC_Module_Def* module_def(std::int32_t module) {
  std::size_t i = index_of(module);
  if (i >= kCount || tables().modules[i].magic_ != XRPC_MODULE_DEF_MAGIC) return nullptr;
  return &tables().modules[i];
}

const std::vector<const XRPC_Module_Def*>& served_module_defs() { return tables().served; }

std::uint64_t received(std::int32_t module) {
  std::size_t i = index_of(module);
  if (i >= kCount) return 0;
  std::lock_guard<std::mutex> guard(g_received[i].lock);
  return g_received[i].count;
}

std::vector<std::int32_t> received_tables(std::int32_t module) {
  std::size_t i = index_of(module);
  if (i >= kCount) return {};
  std::lock_guard<std::mutex> guard(g_received[i].lock);
  return g_received[i].tables;
}

}  // namespace Config_Update
