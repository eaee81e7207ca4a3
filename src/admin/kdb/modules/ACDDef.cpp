#include "ACDDef.h"

#include "ConfigurationModules.h"
#include "core/DllErrors.h"
#include "core/VelmExceptions.h"

namespace KDB_Acd {

namespace {

bool SameId(const ::DB_ID& a, const ::DB_ID& b) { return a.boxID == b.boxID && a.dbID == b.dbID; }

TACDGroup* GroupOf(const TACDConfig* config, const ::DB_ID& id) {
  if (!config) return nullptr;
  for (int i = 0; i < config->groups->Count(); ++i)
    if (TACDGroup* g = config->groups->GetItem(i); SameId(g->sys_service_id, id)) return g;
  return nullptr;
}

}  // namespace

bool IsACDServiceKind(int kind) {
  return kind == kServiceOperator || kind == kServiceACD || kind == kServiceHuntGroup || kind == kServiceAdvancedACD;
}

TVelmACDConfig::TVelmACDConfig()
    : FACDConfig(TACDConfig::CreateInstance(nullptr)), FOriginalACDConfig(TACDConfig::CreateInstance(nullptr)) {
  RegisterAcdModule();
}

TVelmACDConfig::~TVelmACDConfig() = default;

bool TVelmACDConfig::Velm_LoadConfig() {
  try {
    TAcdModule& module = AcdModule();
    module.RefreshAll();
    FACDConfig.reset(module.Clone_acd_groups());
    FOriginalACDConfig->Assign(*FACDConfig);
    return true;
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
}

bool TVelmACDConfig::Velm_SaveConfig(const TransactionDescription& transaction) {
  try {
    std::unique_ptr<TACDConfig> copy(TACDConfig::CreateCopy(*FACDConfig, nullptr));
    AcdModule().QueueForUpdate(transaction, {copy.get()});
    FOriginalACDConfig->Assign(*FACDConfig);
    return true;
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return false;
  }
}

void TVelmACDConfig::MergeACDConfigs(const std::vector<TACDServiceRef>& services) {
  std::unique_ptr<TACDConfig> current(TACDConfig::CreateInstance(nullptr));
  try {
    Load_acd_groups(current.get());
  } catch (const EVelmDllException& e) {
    ShowDLLException(e);
    return;
  }
  InternalMergeACDConfigs(*current, services);
}

void TVelmACDConfig::InternalMergeACDConfigs(const TACDConfig& newConfig, const std::vector<TACDServiceRef>& services) {
  DeleteUnreferencedGroups(services);
  for (int i = 0; i < newConfig.groups->Count(); ++i) {
    const TACDGroup* n = newConfig.groups->GetItem(i);
    TACDGroup* local = GetACDGroupByServiceID(n->sys_service_id);
    const TACDGroup* original = GetOriginalGroupByServiceID(n->sys_service_id);
    // The other side left the group as we last saw it: whatever is local stands.
    if (original && original->Equals(*n)) continue;
    if (local) {
      local->Assign(*n);
      continue;
    }
    std::unique_ptr<TACDGroup> added(TACDGroup::CreateInstance(nullptr));
    added->Assign(*n);
    if (FACDConfig->groups->Add(added.get()) >= 0) added.release();
  }
  FOriginalACDConfig->Assign(*FACDConfig);
}

void TVelmACDConfig::DeleteUnreferencedGroups(const std::vector<TACDServiceRef>& services) {
  TACDGroupList& groups = *FACDConfig->groups;
  for (int i = 0; i < groups.Count();) {
    const ::DB_ID id = groups.GetItem(i)->sys_service_id;
    bool referenced = false;
    for (const TACDServiceRef& s : services)
      if (s.boxID == id.boxID && s.dbID == id.dbID && IsACDServiceKind(s.kind)) {
        referenced = true;
        break;
      }
    if (referenced)
      ++i;
    else
      groups.Delete(i);
  }
}

TACDGroup* TVelmACDConfig::GetACDGroupByServiceID(const ::DB_ID& id) const { return GroupOf(FACDConfig.get(), id); }

TACDGroup* TVelmACDConfig::GetOriginalGroupByServiceID(const ::DB_ID& id) const {
  return GroupOf(FOriginalACDConfig.get(), id);
}

}  // namespace KDB_Acd
