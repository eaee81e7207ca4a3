#include "AdapterPSTN.h"
#include "PCMProvisioning.h"

#include "CallRouting.h"
#include "GlobalVelmSlaves.h"
#include "core/DBMgrConnection.h"
#include "core/SystemController.h"
#include "core/VelmConnection.h"

using namespace KDB_Circuits;

// ---- the common part -----------------------------------------------------------------------

TCommonPSTNAdapter::TCommonPSTNAdapter(TPSTNKind kind) : TKDBObject(nullptr), FKind(kind) {
  FVelmMasterConfig = KDB_VelmSlaves::TVelmMaster::CreateInstance(this);
  FSlavePSTN = TSlavesPSTNConfig::CreateInstance(this);
  FSystemType = GetSystemType();
}

TCommonPSTNAdapter::~TCommonPSTNAdapter() {
  delete FSlavePSTN;
  delete FVelmMasterConfig;
}

void TCommonPSTNAdapter::SetFiltered(bool value) {
  if (value == FFiltered) return;
  FFiltered = value;
  DoFiltered();
}

void TCommonPSTNAdapter::SetFilterId(int id) {
  if (id == FFilterId) return;
  DoSetFilterIndex(id);
  FFilterId = id;
}

int TCommonPSTNAdapter::NodeCount() const { return FVelmMasterConfig->Slaves()->Count(); }

int TCommonPSTNAdapter::GetNodeIdByIdx(int index) const {
  if (index == -1) return -1;
  KDBAssert(index >= 0 && index < NodeCount(), "Node index out of range");
  return FVelmMasterConfig->Slaves()->GetItem(index)->slave_id;
}

TSlavePSTN* TCommonPSTNAdapter::SlaveNode(int id) const {
  TSlavePSTNList* nodes = FSlavePSTN->nodes();
  for (int i = 0; i < nodes->Count(); ++i)
    if (nodes->GetItem(i)->slave_id == id) return nodes->GetItem(i);
  KDBAssertFailed("Not found slave PSTN config");
}

bool TCommonPSTNAdapter::HasNode(int id) const { return id == -1 || FSlavePSTN->nodes()->NodeById(id) != nullptr; }

TKDBObject* TCommonPSTNAdapter::KDBObjectByNodeId(int id) const {
  if (id == -1) return LocalCopy();
  return OfNode(*SlaveNode(id));
}

int TCommonPSTNAdapter::NodeIdByObj(const TKDBObject* obj) {
  const TKDBObject* parent = obj ? obj->KDBParent() : nullptr;
  if (!parent) KDBAssertFailed("obj.Parent cannot be nil");
  if (auto* node = dynamic_cast<const TSlavePSTN*>(parent->KDBParent())) return node->slave_id;
  if (dynamic_cast<const PCMConfRec_Base*>(parent) || dynamic_cast<const t_fxo_config_Base*>(parent) ||
      dynamic_cast<const t_fxs_config_Base*>(parent) || dynamic_cast<const t_bri_st_config_Base*>(parent))
    return -1;
  KDBAssertFailed("Unknow hierarchy");
}

QString TCommonPSTNAdapter::NameWithLocation(int id) const { return FVelmMasterConfig->SlaveNameWithLocation(id); }

void TCommonPSTNAdapter::AssignLocal(TKDBObject& copy) {
  if (TKDBObject* stored = StoredLocal()) copy.Assign(*stored);
}

void TCommonPSTNAdapter::LoadConfigs() {
  PSTNRefresh();
  if (auto* master = KDB_VelmSlaves::GlobalVelmMaster()) FVelmMasterConfig->Assign(*master);
  if (auto* slaves = CircuitsModule().slave_pstn()) FSlavePSTN->Assign(*slaves);
  if (NodeCount() == 0) {
    FFilterId = -1;
    FFiltered = true;
  }
  AssignLocal(*LocalCopy());
}

bool TCommonPSTNAdapter::Equals() const {
  const TKDBObject* stored = StoredLocal();
  const TKDBObject* slaves = CircuitsModule().slave_pstn();
  return stored && slaves && LocalCopy()->Equals(*stored) && FSlavePSTN->Equals(*slaves);
}

bool TCommonPSTNAdapter::EqualWithGlobal(int id) const {
  if (id == -1) {
    const TKDBObject* stored = StoredLocal();
    return stored && LocalCopy()->Equals(*stored);
  }
  TSlavePSTN* stored = CircuitsModule().slave_pstn()->nodes()->NodeById(id);
  if (!stored) return true;
  return KDBObjectByNodeId(id)->Equals(*OfNode(*stored));
}

bool TCommonPSTNAdapter::GetRebootParmByIdx(int index, bool forReboot) {
  const int id = GetNodeIdByIdx(index);
  if (!HasNode(id)) return false;  // a slave without PSTN data has nothing to restart for
  bool* flag = RebootFlagOf(KDBObjectByNodeId(id));
  if (!flag) return false;
  if (!forReboot && *flag && EqualWithGlobal(id)) *flag = false;
  return *flag;
}

bool TCommonPSTNAdapter::GetNeedRebootSystem() {
  for (int i = -1; i < NodeCount(); ++i)
    if (GetRebootParmByIdx(i, false)) return true;
  return false;
}

void TCommonPSTNAdapter::RebootingChangesSystems(const std::function<void(int nodeId)>& restart) {
  if (Is_Simulator()) return;
  for (int i = NodeCount() - 1; i >= -1; --i) {
    if (!GetRebootParmByIdx(i, true)) continue;
    const int node = GetNodeIdByIdx(i);
    if (restart)
      restart(node);
    else
      ImediateRestartIgnoreEverything(node);
  }
}

void TCommonPSTNAdapter::QueueForUpdate(const TransactionDescription& transaction) {
  CircuitsModule().QueueForUpdate(transaction, {LocalCopy(), FSlavePSTN});
}

bool TCommonPSTNAdapter::IsProfileUsed(const QString&) const { return false; }

bool TCommonPSTNAdapter::AnyCircuit(const std::function<bool(TKDBObject&)>& test) const {
  std::vector<TKDBObject*> configs{LocalCopy()};
  TSlavePSTNList* nodes = FSlavePSTN->nodes();
  for (int n = 0; nodes && n < nodes->Count(); ++n)
    if (TKDBObject* config = OfNode(*nodes->GetItem(n))) configs.push_back(config);
  for (TKDBObject* config : configs)
    if (TKDBObjectList* list = config ? CircuitsOf(config) : nullptr)
      for (int i = 0; i < list->Count(); ++i)
        if (list->Items(i) && test(*list->Items(i))) return true;
  return false;
}

int TCommonPSTNAdapter::NodeCircuitCount(int nodeId) const {
  const int hardware = PSTNInterfaceCountByType(FKind);
  if (hardware <= 0 || !HasNode(nodeId)) return 0;
  TKDBObjectList* list = CircuitsOf(KDBObjectByNodeId(nodeId));
  return list ? std::min(hardware, list->Count()) : 0;
}

int TCommonPSTNAdapter::NodeVoiceGroupCount(int nodeId) const {
  if (PSTNInterfaceCountByType(FKind) <= 0 || !HasNode(nodeId)) return 0;
  TKDBObjectList* list = GroupsOf(KDBObjectByNodeId(nodeId));
  KDBAssert(list != nullptr, "This kind of PSTN interface has no voice groups");
  return list->Count();
}

int TCommonPSTNAdapter::circuit_count() const { return FFiltered ? NodeCircuitCount(FFilterId) : AllNodesCircuitCount(); }

int TCommonPSTNAdapter::AllNodesCircuitCount() const {
  int n = 0;
  for (int i = -1; i < NodeCount(); ++i) n += NodeCircuitCount(GetNodeIdByIdx(i));
  return n;
}

int TCommonPSTNAdapter::CalcNodeIdByCircuitIndex(int& index) const {
  for (int i = -1; i < NodeCount(); ++i) {
    const int id = GetNodeIdByIdx(i);
    const int n = NodeCircuitCount(id);
    if (index < n) return id;
    index -= n;
  }
  return -1;
}

TKDBObject* TCommonPSTNAdapter::circuit(int index) const {
  int at = index;
  const int id = FFiltered ? FFilterId : CalcNodeIdByCircuitIndex(at);
  KDBAssert(at >= 0 && at < NodeCircuitCount(id), "Circuit index out of range");
  return CircuitsOf(KDBObjectByNodeId(id))->Items(at);
}

int TCommonPSTNAdapter::voice_group_count() const { return FFiltered ? NodeVoiceGroupCount(FFilterId) : GetTotalVoiceGroup(); }

int TCommonPSTNAdapter::GetTotalVoiceGroup() const {
  int n = 0;
  for (int i = -1; i < NodeCount(); ++i) n += NodeVoiceGroupCount(GetNodeIdByIdx(i));
  return n;
}

int TCommonPSTNAdapter::CalcNodeIdByVGIndex(int& index) const {
  for (int i = -1; i < NodeCount(); ++i) {
    const int id = GetNodeIdByIdx(i);
    const int c = NodeVoiceGroupCount(id);
    if (index < c) return id;
    index -= c;
  }
  return -1;
}

TKDBObject* TCommonPSTNAdapter::voice_group(int index) const {
  int at = index;
  const int id = FFiltered ? FFilterId : CalcNodeIdByVGIndex(at);
  KDBAssert(at >= 0 && at < NodeVoiceGroupCount(id), "Voice group index out of range");
  return GroupsOf(KDBObjectByNodeId(id))->Items(at);
}

// ---- FXS -----------------------------------------------------------------------------------

TFXSAdapter::TFXSAdapter() : TCommonPSTNAdapter(kPSTN_FXS), FMFXSConfig(t_fxs_config::CreateInstance(this)) {}
TFXSAdapter::~TFXSAdapter() { delete FMFXSConfig; }
TKDBObject* TFXSAdapter::LocalCopy() const { return FMFXSConfig; }
TKDBObject* TFXSAdapter::StoredLocal() const { return CircuitsModule().fxs(); }
TKDBObject* TFXSAdapter::OfNode(TSlavePSTN& node) const { return node.fxs(); }
TKDBObjectList* TFXSAdapter::CircuitsOf(TKDBObject* config) const { return static_cast<t_fxs_config*>(config)->circuit; }
bool* TFXSAdapter::RebootFlagOf(TKDBObject* config) const { return &static_cast<t_fxs_config*>(config)->NeedReboot; }
t_fxs_config* TFXSAdapter::fxs_config(int id) const { return static_cast<t_fxs_config*>(KDBObjectByNodeId(id)); }

// Profiles belong to the whole system: every node's circuits count, whichever node is shown.
bool TFXSAdapter::IsProfileUsed(const QString& name) const {
  return AnyCircuit([&](TKDBObject& o) {
    const auto& c = static_cast<const t_fxs_circuit&>(o);
    return c.enabled && c.ProfileName == name;
  });
}

// ---- FXO -----------------------------------------------------------------------------------

TFXOAdapter::TFXOAdapter() : TCommonPSTNAdapter(kPSTN_FXO), FMFXOConfig(TFXOConfiguration::CreateInstance(this)) {}
TFXOAdapter::~TFXOAdapter() { delete FMFXOConfig; }
TKDBObject* TFXOAdapter::LocalCopy() const { return FMFXOConfig; }
TKDBObject* TFXOAdapter::StoredLocal() const { return CircuitsModule().fxo(); }
TKDBObject* TFXOAdapter::OfNode(TSlavePSTN& node) const { return node.fxo(); }
TKDBObjectList* TFXOAdapter::CircuitsOf(TKDBObject* config) const {
  return static_cast<TFXOConfiguration*>(config)->Base_circuit;
}
TKDBObjectList* TFXOAdapter::GroupsOf(TKDBObject* config) const {
  return static_cast<TFXOConfiguration*>(config)->voice_group;
}
bool* TFXOAdapter::RebootFlagOf(TKDBObject* config) const { return &static_cast<TFXOConfiguration*>(config)->NeedReboot; }
TFXOConfiguration* TFXOAdapter::fxo_config(int id) const { return static_cast<TFXOConfiguration*>(KDBObjectByNodeId(id)); }

void TFXOAdapter::CheckErrors(TErrorProneObject*) {
  ClearOwnErrors();
  for (int i = -1; i < NodeCount(); ++i)
    if (HasNode(GetNodeIdByIdx(i))) GetFXOConfByIdx(i)->CheckErrors(nullptr);
}

void TFXOAdapter::DeleteVoiceGroup(t_fxo_voice_group* group) {
  fxo_config(NodeIdByObj(group))->DeleteVoiceGroup(*group);
}

// ---- PCM -----------------------------------------------------------------------------------

TPCMAdapter::TPCMAdapter() : TCommonPSTNAdapter(kPSTN_PCM), FMPCMConfig(TPCMConfiguration::CreateInstance(this)) {}
TPCMAdapter::~TPCMAdapter() { delete FMPCMConfig; }
TKDBObject* TPCMAdapter::LocalCopy() const { return FMPCMConfig; }
TKDBObject* TPCMAdapter::StoredLocal() const { return CircuitsModule().PCM(); }
TKDBObject* TPCMAdapter::OfNode(TSlavePSTN& node) const { return node.pcm(); }
TKDBObjectList* TPCMAdapter::CircuitsOf(TKDBObject* config) const { return static_cast<TPCMConfiguration*>(config)->Base_pcms; }
TKDBObjectList* TPCMAdapter::GroupsOf(TKDBObject* config) const {
  return static_cast<TPCMConfiguration*>(config)->voiceGroups;
}
bool* TPCMAdapter::RebootFlagOf(TKDBObject* config) const { return &static_cast<TPCMConfiguration*>(config)->NeedReboot; }
TPCMConfiguration* TPCMAdapter::pcm_config(int id) const { return static_cast<TPCMConfiguration*>(KDBObjectByNodeId(id)); }

void TPCMAdapter::CheckErrors(TErrorProneObject*) {
  ClearOwnErrors();
  TPCMCircuitRecList& circuits = *FMPCMConfig->pcms();
  for (int i = 0; i < circuits.Count(); ++i) circuits[i]->CheckErrors(nullptr);
}

TPCMConfiguration* TPCMAdapter::GetPcmByCircuitIndex(int index) const {
  int at = index;
  return pcm_config(Filtered() ? FilterId() : CalcNodeIdByCircuitIndex(at));
}

PCMCircuitTypeEnum TPCMAdapter::CircuitType() const {
  if (!Filtered()) KDBAssertFailed("Circuits type can be get only for one Velm system");
  return pcm_config(FilterId())->circuitType;
}

void TPCMAdapter::SetCircuitType(PCMCircuitTypeEnum type) {
  if (!Filtered()) KDBAssertFailed("Circuits type can be set for one Velm system.");
  pcm_config(FilterId())->circuitType = type;
}

int TPCMAdapter::GetEnabledDataCircuitCount() const {
  int n = 0;
  for (int i = -1; i < NodeCount(); ++i)
    if (HasNode(GetNodeIdByIdx(i))) n += GetPCMConfByIdx(i)->GetEnabledDataCircuitCount();
  return n;
}

bool TPCMAdapter::IsProfileUsed(const QString& name) const {
  return AnyCircuit([&](TKDBObject& o) { return static_cast<const TPCMCircuit&>(o).ProfileName == name; });
}

// ---- BRI -----------------------------------------------------------------------------------

TBRIAdapter::TBRIAdapter() : TCommonPSTNAdapter(kPSTN_BRI), FMBRIConfig(TBRIConfiguration::CreateInstance(this)) {}
TBRIAdapter::~TBRIAdapter() { delete FMBRIConfig; }
TKDBObject* TBRIAdapter::LocalCopy() const { return FMBRIConfig; }
TKDBObject* TBRIAdapter::StoredLocal() const { return CircuitsModule().bri(); }
TKDBObject* TBRIAdapter::OfNode(TSlavePSTN& node) const { return node.bri(); }
TKDBObjectList* TBRIAdapter::CircuitsOf(TKDBObject* config) const { return static_cast<TBRIConfiguration*>(config)->circuit; }
TKDBObjectList* TBRIAdapter::GroupsOf(TKDBObject* config) const {
  return static_cast<TBRIConfiguration*>(config)->Base_voice_group;
}
bool* TBRIAdapter::RebootFlagOf(TKDBObject* config) const { return &static_cast<TBRIConfiguration*>(config)->NeedReboot; }
TBRIConfiguration* TBRIAdapter::bri_config(int id) const { return static_cast<TBRIConfiguration*>(KDBObjectByNodeId(id)); }

int TBRIAdapter::GetCircuitCountForVoiceGroup(const t_bri_voice_group_Base& group) const {
  const TBRIConfiguration* config = bri_config(&group);
  return config ? config->GetCircuitCountForVoiceGroup(group) : 0;
}

int TBRIAdapter::GetChannelCountForVoiceGroup(const t_bri_voice_group_Base& group) const {
  const TBRIConfiguration* config = bri_config(&group);
  return config ? config->GetChannelCountForVoiceGroup(group) : 0;
}

void TBRIAdapter::DeleteVoiceGroup(TBRIVoiceGroup* group) { bri_config(NodeIdByObj(group))->DeleteVoiceGroup(*group); }

bool TBRIAdapter::AnyNode(ChannelUsageEnum usage) const {
  if (Filtered()) {
    if (usage == ChannelUsageEnum::TS_VOICE && PSTNInterfaceCountByType(kPSTN_BRI) <= 0) return false;
    if (!HasNode(FilterId())) return false;
    return bri_config(FilterId())->HasEnabledCircuitsByType(usage);
  }
  for (int i = -1; i < NodeCount(); ++i)
    if (PSTNInterfaceCountByType(kPSTN_BRI) > 0 && HasNode(GetNodeIdByIdx(i)) && GetBRIConfByIdx(i)->HasEnabledCircuitsByType(usage))
      return true;
  return false;
}

bool TBRIAdapter::HasEnabledDataCircuits() const { return AnyNode(ChannelUsageEnum::TS_DATA); }
bool TBRIAdapter::HasEnabledVoiceCircuits() const { return AnyNode(ChannelUsageEnum::TS_VOICE); }

void TBRIAdapter::RecalcInChannels() {
  for (int i = 0; i < voice_group_count(); ++i) VoiceGroup(i)->RecalcInChannels();
}

bool TBRIAdapter::IsProfileUsed(const QString& name) const {
  return AnyCircuit([&](TKDBObject& o) { return static_cast<const t_bri_st_circuit&>(o).ProfileName == name; });
}
