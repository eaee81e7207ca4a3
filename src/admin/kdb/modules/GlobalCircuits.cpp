#include "GlobalCircuits.h"

#include <mutex>

namespace KDB_Circuits {

TPCMConfiguration* TCircuitsModule::PCM() const { return KDBCast<TPCMConfiguration>(static_cast<TKDBObject*>(__PCM())); }
TPCMConfiguration* TCircuitsModule::Clone_PCM() const {
  return KDBCast<TPCMConfiguration>(static_cast<TKDBObject*>(__Clone_PCM()));
}
t_fxs_config* TCircuitsModule::fxs() const { return KDBCast<t_fxs_config>(static_cast<TKDBObject*>(__fxs())); }
t_fxs_config* TCircuitsModule::Clone_fxs() const {
  return KDBCast<t_fxs_config>(static_cast<TKDBObject*>(__Clone_fxs()));
}
TFXOConfiguration* TCircuitsModule::fxo() const { return KDBCast<TFXOConfiguration>(static_cast<TKDBObject*>(__fxo())); }
TFXOConfiguration* TCircuitsModule::Clone_fxo() const {
  return KDBCast<TFXOConfiguration>(static_cast<TKDBObject*>(__Clone_fxo()));
}
TBRIConfiguration* TCircuitsModule::bri() const { return KDBCast<TBRIConfiguration>(static_cast<TKDBObject*>(__bri())); }
TBRIConfiguration* TCircuitsModule::Clone_bri() const {
  return KDBCast<TBRIConfiguration>(static_cast<TKDBObject*>(__Clone_bri()));
}
TSlavesPSTNConfig* TCircuitsModule::slave_pstn() const { return KDBCast<TSlavesPSTNConfig>(static_cast<TKDBObject*>(__slave_pstn())); }
TSlavesPSTNConfig* TCircuitsModule::Clone_slave_pstn() const {
  return KDBCast<TSlavesPSTNConfig>(static_cast<TKDBObject*>(__Clone_slave_pstn()));
}

namespace {

bool ServesSide(PSTNDirectionEnum direction, bool forSource) {
  return direction != (forSource ? PSTNDirectionEnum::OUTBOUND : PSTNDirectionEnum::INBOUND);
}

template <class T>
T* ItemAt(const TKDBObjectList* list, int i) {
  return static_cast<T*>(list->Items(i));
}

}  // namespace

bool PCMDoesGroupHaveCircuits(const PCMConfRec_Base& config, int groupNo) {
  for (int i = 0; i < config.Base_pcms->Count(); ++i) {
    auto* c = ItemAt<PCMCircuitRec_Base>(config.Base_pcms, i);
    if (c->voiceGroupNo == groupNo && c->isEnabled && c->present) return true;
  }
  return false;
}

bool PCMGroupKosherForRoute(const PCMConfRec_Base& config, const PCMVoiceGroupRec& group, bool forSource) {
  if (!ServesSide(group.direction, forSource)) return false;
  return !group.name.trimmed().isEmpty() && PCMDoesGroupHaveCircuits(config, group.groupNo);
}

bool FXOGroupIsUsed(const t_fxo_config_Base& config, int groupNo) {
  for (int i = 0; i < config.Base_circuit->Count(); ++i) {
    auto* c = ItemAt<t_fxo_circuit_Base>(config.Base_circuit, i);
    if (c->voice_group_no == groupNo && c->enabled && c->present) return true;
  }
  return false;
}

bool FXOGroupKosherForRoute(const t_fxo_config_Base& config, const t_fxo_voice_group& group, bool forSource) {
  if (group.name.trimmed().isEmpty() || !FXOGroupIsUsed(config, group.group_no)) return false;
  return ServesSide(group.direction, forSource);
}

int BRICircuitCountForVoiceGroup(const t_bri_st_config_Base& config, int groupNo) {
  int n = 0;
  for (int i = 0; i < config.circuit->Count(); ++i) {
    auto* c = ItemAt<t_bri_st_circuit>(config.circuit, i);
    n += c->enabled && c->present && c->usage->GetItem(0) == ChannelUsageEnum::TS_VOICE && c->voiceGroupNo == groupNo;
  }
  return n;
}

bool BRIGroupKosherForRoute(const t_bri_st_config_Base& config, const t_bri_voice_group_Base& group, bool forSource) {
  if (!ServesSide(group.direction, forSource)) return false;
  return !group.name.trimmed().isEmpty() && BRICircuitCountForVoiceGroup(config, group.group_no) > 0;
}

namespace {
std::function<void()>& refreshHook() {
  static std::function<void()> hook;
  return hook;
}
}  // namespace

void SetCircuitsRefreshHook(std::function<void()> hook) { refreshHook() = std::move(hook); }

void TFXOConfiguration::Assign(const TKDBObject& other) {
  t_fxo_config_Base::Assign(other);
  NeedReboot = false;
}

void t_fxs_config::Assign(const TKDBObject& other) {
  t_fxs_config_Base::Assign(other);
  NeedReboot = false;
}

void TPCMConfiguration::Assign(const TKDBObject& other) {
  PCMConfRec_Base::Assign(other);
  NeedReboot = false;
}

TSlavePSTN* TSlavePSTNList::NodeById(int id) const {
  TSlavePSTN* found = nullptr;
  for (int i = 0; i < Count(); ++i)
    if (GetItem(i)->slave_id == id) found = GetItem(i);
  return found;
}

TPCMConfiguration* TCircuitsModule::pcm_config(int nodeId) const {
  if (nodeId == -1) return PCM();
  TSlavePSTNList* nodes = slave_pstn()->nodes();
  for (int i = 0; i < nodes->Count(); ++i)
    if (nodes->GetItem(i)->slave_id == nodeId) return nodes->GetItem(i)->pcm();
  KDBAssertFailed("Not found slaves PCM config");
}

void TCircuitsModule::RefreshChanged() {
  TCircuitsModuleBase::RefreshChanged();
  if (refreshHook()) refreshHook()();
}

void TCircuitsModule::InitSingleton() {
  TCircuitsModuleBase::InitSingleton();
  FOptions = {kuoCompareB4Saving, kuoNotify};
  FNotifyMsgs = kCircuitsNotifyMsgs;
}

TCircuitsModule& CircuitsModule() { return TSingleton::Instance<TCircuitsModule>(); }

void CircuitsExternalChange(const std::array<bool, 5>& changedKinds) {
  TCircuitsVarSet vars;
  for (int k = 0; k < 5; ++k)
    if (changedKinds[std::size_t(k)]) vars.Include(k);
  CircuitsModule().RefreshSet(vars);
}

bool RemoveJapaneseSettings(const ::TransactionDescription&) { return true; }

void RegisterCircuitsClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterKDBClass<t_calibration_result_Base, t_calibration_result>();
    RegisterKDBClass<t_fxo_config_Base, TFXOConfiguration>();
    RegisterKDBClass<t_fxo_circuit_Base, TFXOCircuit>();
    RegisterKDBClass<t_fxo_circuitList_Base, TFXOCircuitList>();
    RegisterKDBClass<t_fxs_config_Base, t_fxs_config>();
    RegisterKDBClass<TSlavePSTN_Base, TSlavePSTN>();
    RegisterKDBClass<TSlavePSTNList_Base, TSlavePSTNList>();
    RegisterKDBClass<TSlavesPSTNConfig_Base, TSlavesPSTNConfig>();
    RegisterKDBClass<PCMConfRec_Base, TPCMConfiguration>();
    RegisterKDBClass<PCMCircuitRec_Base, TPCMCircuit>();
    RegisterKDBClass<PCMCircuitRecList_Base, TPCMCircuitRecList>();
    RegisterKDBClass<t_bri_voice_group_Base, TBRIVoiceGroup>();
    RegisterKDBClass<t_bri_voice_groupList_Base, TBRIVoiceGroupList>();
    RegisterKDBClass<t_bri_st_config_Base, TBRIConfiguration>();
    TKDBModulesList::Get().RegisterModule<TCircuitsModule>();
  });
}

}  // namespace KDB_Circuits
