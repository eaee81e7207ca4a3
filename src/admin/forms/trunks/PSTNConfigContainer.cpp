#include "PSTNConfigContainer.h"

#include <algorithm>

#include "AdapterPSTN.h"
#include "PSTN_Protocols.h"
#include "kdb/KDBChangeDispatch.h"
#include "kdb/KDBUtils.h"
#include "forms/callrules/RouteList.h"

#pragma push_macro("slots")
#undef slots
#include "IPC_AdminUI.h"
#include "IPC_DBDataKind.h"
#pragma pop_macro("slots")

namespace {

std::unique_ptr<TPSTNConfigContainer>& container() {
  static std::unique_ptr<TPSTNConfigContainer> c;
  return c;
}

// The outside-change dispatch reaches the shared adapters right after the circuits module has
// reloaded and before the groups module does; installed when the container is first made.
void InstallChangeHooks() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  KDBAfterModuleChange("Circuits", [](const std::vector<std::int32_t>& kinds) {
    if (container()) PSTNConfigExternalChanges(kinds);
  });
}

// What the route list reads of one shared adapter: its nodes and each node's groups that may
// be named in a route.
class TRouteAdapter : public IRoutePSTNAdapter {
public:
  explicit TRouteAdapter(KDB_CallRouting::TRouteType kind) : FKind(kind) {}
  int GetNodeCount() const override { return Adapter().NodeCount(); }
  std::int32_t GetNodeIdByIdx(int index) const override { return Adapter().GetNodeIdByIdx(index); }
  std::vector<Group> Groups(int nodeIndex) const override {
    using namespace PSTNGroups;
    std::vector<Group> out;
    TCommonPSTNAdapter& a = Adapter();
    if (nodeIndex >= a.NodeCount() || !a.HasNode(a.GetNodeIdByIdx(nodeIndex))) return out;  // a slave without PSTN data
    TKDBObject* config = a.KDBObjectByIdx(nodeIndex);
    if (auto* pcm = dynamic_cast<TPCMConfiguration*>(config)) {
      for (int i = 0; i < pcm->voiceGroups->Count(); ++i) {
        const PCMVoiceGroupRec& g = *pcm->voiceGroups->GetItem(i);
        out.push_back({g.groupNo, PCMGroupKosherForRoute(*pcm, g, true), PCMGroupKosherForRoute(*pcm, g, false)});
      }
    } else if (auto* fxo = dynamic_cast<TFXOConfiguration*>(config)) {
      for (int i = 0; i < fxo->voice_group->Count(); ++i) {
        const t_fxo_voice_group& g = *fxo->voice_group->GetItem(i);
        out.push_back({g.group_no, FXOGroupKosherForRoute(*fxo, g, true), FXOGroupKosherForRoute(*fxo, g, false)});
      }
    } else if (auto* bri = dynamic_cast<TBRIConfiguration*>(config)) {
      for (int i = 0; i < bri->Groups()->Count(); ++i) {
        const TBRIVoiceGroup& g = *bri->Groups()->GetItem(i);
        out.push_back({g.group_no, bri->GroupKosherForRoute(g, true), bri->GroupKosherForRoute(g, false)});
      }
    }
    return out;
  }

private:
  TCommonPSTNAdapter& Adapter() const {
    TPSTNConfigContainer& c = PSTNConfigModule();
    if (FKind == KDB_CallRouting::TRouteType::rtVoiceGroupPCM) return c.provi_PCM();
    if (FKind == KDB_CallRouting::TRouteType::rtVoiceGroupFXO) return c.provi_FXO();
    return c.provi_BRI();
  }
  KDB_CallRouting::TRouteType FKind;
};

const bool kRouteAdaptersSet = [] {
  // After a commit the modules have reloaded (the protocol modules before the circuits module):
  // the protocol lists and the shared adapters follow.
  KDB_Circuits::SetCircuitsRefreshHook([] {
    ReloadPSTNProtocols();
    if (container()) container()->LoadConfig();
  });
  // Likewise after a login to another system has read every loaded module anew.
  TKDBModulesList::OnReloadedAnew([] {
    ReloadPSTNProtocols();
    if (container()) container()->LoadConfig();
  });
  using KDB_CallRouting::TRouteType;
  for (TRouteType kind : {TRouteType::rtVoiceGroupPCM, TRouteType::rtVoiceGroupFXO, TRouteType::rtVoiceGroupBRI})
    SetRoutePSTNAdapter(kind, std::make_shared<TRouteAdapter>(kind));
  return true;
}();

}  // namespace

TPSTNConfigContainer::TPSTNConfigContainer()
    : FFXO(std::make_unique<TFXOAdapter>()), FBRI(std::make_unique<TBRIAdapter>()), FPCM(std::make_unique<TPCMAdapter>()) {}

TPSTNConfigContainer::~TPSTNConfigContainer() {
  FFXO.reset();
  FBRI.reset();
  FPCM.reset();
}

void TPSTNConfigContainer::Load(TCommonPSTNAdapter& adapter) {
  adapter.LoadConfigs();
  ++FLoads[adapter.Kind() == kPSTN_FXO ? 0 : adapter.Kind() == kPSTN_BRI ? 1 : 2];
}

void TPSTNConfigContainer::LoadConfig() {
  Load(*FFXO);
  Load(*FBRI);
  Load(*FPCM);
}

int TPSTNConfigContainer::Loads(const TCommonPSTNAdapter& adapter) const {
  return FLoads[adapter.Kind() == kPSTN_FXO ? 0 : adapter.Kind() == kPSTN_BRI ? 1 : 2];
}

TPSTNConfigContainer& PSTNConfigModule() {
  if (!container()) {
    InstallChangeHooks();
    container() = std::make_unique<TPSTNConfigContainer>();
    container()->LoadConfig();
  }
  return *container();
}

void FreePSTNConfigModule() { container().reset(); }

void PSTNConfigExternalChanges(const std::vector<std::int32_t>& kinds) {
  TPSTNConfigContainer& c = PSTNConfigModule();
  auto has = [&](std::int32_t k) { return std::find(kinds.begin(), kinds.end(), k) != kinds.end(); };
  if (has(dbdk_PCM)) c.Load(*c.FPCM);
  if (has(dbdk_FXO)) c.Load(*c.FFXO);
  if (has(dbdk_BRI)) c.Load(*c.FBRI);
}
