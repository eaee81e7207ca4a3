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

// The module's debug group, named after the module: enabled, level 1, flags 0x23.
template <std::size_t I>
class Module_Group : public ESL_Debug_Group {
 public:
  Module_Group() : ESL_Debug_Group(velm_config_modules[I].name, true, 1, 0x23) {}
};

template <std::size_t... I>
ESL_Debug_Group* group_at(std::size_t i, std::index_sequence<I...>) {
  ESL_Debug_Group* g = nullptr;
  ((i == I ? (g = ESL_Singleton<Module_Group<I>>::instance(), 0) : 0), ...);
  return g;
}

std::size_t index_of(std::int32_t module) {
  for (std::size_t i = 0; i < kCount; ++i)
    if (velm_config_modules[i].number == module) return i;
  return kCount;
}

ESL_Debug_Group* group(std::int32_t module) {
  std::size_t i = index_of(module);
  return i < kCount ? group_at(i, std::make_index_sequence<kCount>{}) : nullptr;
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

// ---- the others: the notice is counted, the list left to the dispatcher ----

template <std::size_t I>
class Plain_Listener : public Update {
 public:
  Plain_Listener() : Update(velm_config_modules[I].number) {}
};

template <std::size_t I>
XRPC_Interface* make_plain(XRPC_Server_Context*) {
  std::int32_t m = velm_config_modules[I].number;
  group(m)->print(1, "Creating %s_Listener server...\n", name_of(m));
  return ESL_Singleton<Plain_Listener<I>>::instance();
}

void run_update_stub(XRPC_Server_Context*, XRPC_Interface* servant) {
  static_cast<Update*>(servant)->RunUpdate();
}

const XRPC_Member_Def kMembers[2] = {
    {nullptr, 0, nullptr},
    {&run_update_stub, 1, "RunUpdate"},
};

template <std::size_t... I>
XRPC_Servant_Factory plain_factory(std::size_t i, std::index_sequence<I...>) {
  XRPC_Servant_Factory f = nullptr;
  ((i == I ? (f = &make_plain<I>, 0) : 0), ...);
  return f;
}

// Registration order of the served listeners.
constexpr std::int32_t kServedOrder[] = {Acd,        CallRouting, Cas,        Circuits, ConfServerSettings,
                                         Isdn,       VelmGroups,  VelmSlaves, MfR2,     Network,
                                         SPMDb,      Settings,    SipProfiles};

struct Tables {
  XRPC_Interface_Def interfaces[kCount][2];
  std::array<XRPC_Module_Def, kCount> modules{};
  std::array<std::string, kCount> names;
  std::vector<const XRPC_Module_Def*> served;

  Tables() {
    for (std::size_t i = 0; i < kCount; ++i) {
      const Velm_Config_Module& c = velm_config_modules[i];
      names[i] = std::string("IPC__") + c.name + "_Update";
      interfaces[i][0] = XRPC_Interface_Def{0, nullptr, nullptr, 0, nullptr};
      interfaces[i][1] = XRPC_Interface_Def{2, plain_factory(i, std::make_index_sequence<kCount>{}),
                                            kMembers, c.change_hash, "Update"};
      modules[i] = XRPC_Module_Def{XRPC_MODULE_DEF_MAGIC, c.number, 2, interfaces[i], names[i].c_str()};
    }
#define VELM_LISTENER_DEF(M)                                       \
    {                                                              \
      IPC__##M##_Update_factories f;                               \
      f.Update = &M##_Listener_factory;                            \
      IPC__##M##_Update_module_def(&modules[index_of(M##_config_module)], f); \
    }
    VELM_CONFIG_RECORD_MODULES(VELM_LISTENER_DEF)
#undef VELM_LISTENER_DEF
    for (std::int32_t id : kServedOrder) served.push_back(&modules[index_of(id)]);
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

void Update::RunUpdate() { arrived({}); }

const XRPC_Module_Def* module_def(std::int32_t module) {
  std::size_t i = index_of(module);
  return i < kCount ? &tables().modules[i] : nullptr;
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
