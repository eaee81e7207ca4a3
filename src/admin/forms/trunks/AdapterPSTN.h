// PSTN adapters: one PSTN kind (FXS, FXO, PCM or BRI) of the local system and of every branch
// slave presented as one object, with editable copies of the nodes' configurations, node
// addressing by index or id, an optional filter to one node, the nodes' circuits and voice groups
// as single sequences when unfiltered, reboot tracking and queueing into a transaction.
#pragma once

#include "GlobalCircuits.h"
#include "PSTN.h"

#include <QString>
#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>

struct TransactionDescription;

namespace KDB_VelmSlaves {
class TVelmMaster;
}

// The FXO voice-group operations under their window-side names (the TFXOConfiguration members).
namespace PSTNGroups {
using namespace KDB_Circuits;
inline void FXODeleteVoiceGroup(TFXOConfiguration& config, int groupNo) {
  if (const t_fxo_voice_group* g = config.VoiceGroupByNum(groupNo)) config.DeleteVoiceGroup(*g);
}
inline int FXOVoiceGroupIndexByGroupNum(const TFXOConfiguration& config, int n) { return config.VoiceGroupIndexByGroupNum(n); }
inline t_fxo_voice_group* FXOVoiceGroupByNum(const TFXOConfiguration& config, int n) { return config.VoiceGroupByNum(n); }
inline QString FXOVoiceGroupNameByNum(const TFXOConfiguration& config, int n) { return config.VoiceGroupNameByNum(n); }
inline QString FXOGetVoiceGroupNameByNumber(const TFXOConfiguration& config, int n) { return config.GetVoiceGroupNameByNumber(n); }
inline int FXOGetVoiceGroupNumberByName(const TFXOConfiguration& config, const QString& name) {
  return config.GetVoiceGroupNumberByName(name);
}
inline int FXOGetNumOfCircuitsForGroup(const TFXOConfiguration& config, int n, bool presentOnly) {
  return config.GetNumOfCircuitsForGroup(n, presentOnly);
}
inline int FXOGetReservedIncChannelForGroup(const TFXOConfiguration& config, int n) { return config.GetReservedIncChannelForGroup(n); }
inline QList<QPair<QString, int>> FXOGetActiveFaxGroupNames(const TFXOConfiguration& config, bool inboundOnly) {
  return config.GetActiveFaxGroupNames(inboundOnly);
}
inline QString FXOGroupNameForRoute(const TFXOConfiguration& config, int n, bool forSource, bool raiseIfInvalid) {
  return config.GroupNameForRoute(n, forSource, raiseIfInvalid);
}
// Checks the changed group, or every group; `nodeId` is the configuration's node.
inline void FXOCheckErrors(TFXOConfiguration& config, t_fxo_voice_group* changed, int nodeId) {
  config.CheckGroupsOfNode(changed, nodeId);
}
}  // namespace PSTNGroups

class TCommonPSTNAdapter : public TKDBObject {
public:
  ~TCommonPSTNAdapter() override;
  const char* ClassName() const override { return "TCommonPSTNAdapter"; }

  TPSTNKind Kind() const { return FKind; }
  std::int32_t SystemType() const { return FSystemType; }
  // Stored for the slaves tree, which wants to know when the adapter has loaded.
  std::function<void()> OnLoad;

  bool Filtered() const { return FFiltered; }
  void SetFiltered(bool value);
  int FilterId() const { return FFilterId; }
  void SetFilterId(int id);

  // The branch slaves of the master's list; node indexes run from -1 (this system).
  int NodeCount() const;
  int GetNodeIdByIdx(int index) const;
  // The node's configuration of the adapter's kind (-1: this system).
  virtual TKDBObject* KDBObjectByNodeId(int id) const;
  TKDBObject* KDBObjectByIdx(int index) const { return KDBObjectByNodeId(GetNodeIdByIdx(index)); }
  // Whether the node has a configuration here (-1 always has).
  bool HasNode(int id) const;
  // The node of a circuit or voice group, from its parents alone.
  static int NodeIdByObj(const TKDBObject* obj);
  QString SystemNameByObj(const TKDBObject* obj) const { return NameWithLocation(NodeIdByObj(obj)); }
  QString NameWithLocation(int id) const;
  KDB_VelmSlaves::TVelmMaster* MasterConfig() const { return FVelmMasterConfig; }
  KDB_Circuits::TSlavesPSTNConfig* SlavePSTN() const { return FSlavePSTN; }

  // Reloads the hardware description, the slave list and every node's configuration.
  virtual void LoadConfigs();
  // Every copy equals what the circuits module holds.
  using TKDBObject::Equals;
  virtual bool Equals() const;
  virtual bool EqualWithGlobal(int id) const;
  // The node's reboot flag; unless asked for the reboot itself, a node equal to its stored
  // configuration again loses the flag first.
  virtual bool GetRebootParmByIdx(int index, bool forReboot);
  bool GetNeedRebootSystem();
  // Requests a restart for every node that needs one, slaves first and this system last (nothing
  // on a simulator). Each request restarts the connected system; `restart` stands in for it.
  void RebootingChangesSystems(const std::function<void(int nodeId)>& restart = {});
  virtual void QueueForUpdate(const TransactionDescription& transaction);
  virtual bool IsProfileUsed(const QString& name) const;

  // The circuits and voice groups shown: the filtered node's, or every node's in node order.
  int circuit_count() const;
  // The circuits of every node, whatever the filter shows.
  int AllNodesCircuitCount() const;
  TKDBObject* circuit(int index) const;
  int voice_group_count() const;
  TKDBObject* voice_group(int index) const;
  // Unfiltered addressing: the node of a shown index, the index becoming the position within the
  // node; -1 for this system (and for an index beyond every node).
  int CalcNodeIdByCircuitIndex(int& index) const;
  int CalcNodeIdByVGIndex(int& index) const;
  int GetTotalVoiceGroup() const;
  // The number of circuits of that node that the adapter shows: the hardware's interfaces of the
  // kind, but never more than the node's configuration holds (none for a slave on the master's
  // list that has no PSTN data; nor voice groups).
  int NodeCircuitCount(int nodeId) const;
  int NodeVoiceGroupCount(int nodeId) const;

protected:
  TCommonPSTNAdapter(TPSTNKind kind);
  // Hooks of the filter (none of the adapters uses them).
  virtual void DoFiltered() {}
  virtual void DoSetFilterIndex(int) {}
  // What each kind adds.
  virtual TKDBObject* LocalCopy() const = 0;
  virtual TKDBObject* StoredLocal() const = 0;
  virtual TKDBObject* OfNode(KDB_Circuits::TSlavePSTN& node) const = 0;
  virtual TKDBObjectList* CircuitsOf(TKDBObject* config) const = 0;
  virtual TKDBObjectList* GroupsOf(TKDBObject* config) const = 0;
  virtual bool* RebootFlagOf(TKDBObject* config) const = 0;
  void AssignLocal(TKDBObject& copy);
  // Whether some circuit of some node, whatever the filter shows, passes `test`.
  bool AnyCircuit(const std::function<bool(TKDBObject&)>& test) const;

private:
  KDB_Circuits::TSlavePSTN* SlaveNode(int id) const;
  TPSTNKind FKind;
  bool FFiltered = false;
  int FFilterId = -1;
  std::int32_t FSystemType = -1;
  KDB_VelmSlaves::TVelmMaster* FVelmMasterConfig = nullptr;
  KDB_Circuits::TSlavesPSTNConfig* FSlavePSTN = nullptr;
};

class TFXSAdapter : public TCommonPSTNAdapter {
public:
  TFXSAdapter();
  ~TFXSAdapter() override;
  KDB_Circuits::t_fxs_config* fxs_config(int id) const;
  // The configuration of the node that owns the object.
  KDB_Circuits::t_fxs_config* fxs_config(const TKDBObject* obj) const { return fxs_config(NodeIdByObj(obj)); }
  KDB_Circuits::t_fxs_circuit* Circuit(int index) const { return static_cast<KDB_Circuits::t_fxs_circuit*>(circuit(index)); }
  bool IsProfileUsed(const QString& name) const override;

protected:
  TKDBObject* LocalCopy() const override;
  TKDBObject* StoredLocal() const override;
  TKDBObject* OfNode(KDB_Circuits::TSlavePSTN& node) const override;
  TKDBObjectList* CircuitsOf(TKDBObject* config) const override;
  TKDBObjectList* GroupsOf(TKDBObject*) const override { return nullptr; }
  bool* RebootFlagOf(TKDBObject* config) const override;

private:
  KDB_Circuits::t_fxs_config* FMFXSConfig;
};

class TFXOAdapter : public TCommonPSTNAdapter {
public:
  TFXOAdapter();
  ~TFXOAdapter() override;
  KDB_Circuits::TFXOConfiguration* fxo_config(int id) const;
  KDB_Circuits::TFXOConfiguration* fxo_config(const TKDBObject* obj) const { return fxo_config(NodeIdByObj(obj)); }
  KDB_Circuits::TFXOConfiguration* GetFXOConfByIdx(int index) const { return fxo_config(GetNodeIdByIdx(index)); }
  KDB_Circuits::TFXOCircuit* Circuit(int index) const { return static_cast<KDB_Circuits::TFXOCircuit*>(circuit(index)); }
  KDB_Circuits::t_fxo_voice_group* VoiceGroup(int index) const {
    return static_cast<KDB_Circuits::t_fxo_voice_group*>(voice_group(index));
  }
  void DeleteVoiceGroup(KDB_Circuits::t_fxo_voice_group* group);
  // The FXO validation of every node, this system first.
  void CheckErrors(TErrorProneObject* child) override;

protected:
  TKDBObject* LocalCopy() const override;
  TKDBObject* StoredLocal() const override;
  TKDBObject* OfNode(KDB_Circuits::TSlavePSTN& node) const override;
  TKDBObjectList* CircuitsOf(TKDBObject* config) const override;
  TKDBObjectList* GroupsOf(TKDBObject* config) const override;
  bool* RebootFlagOf(TKDBObject* config) const override;

private:
  KDB_Circuits::TFXOConfiguration* FMFXOConfig;
};

class TPCMAdapter : public TCommonPSTNAdapter {
public:
  TPCMAdapter();
  ~TPCMAdapter() override;
  KDB_Circuits::TPCMConfiguration* pcm_config(int id) const;
  KDB_Circuits::TPCMConfiguration* pcm_config(const TKDBObject* obj) const { return pcm_config(NodeIdByObj(obj)); }
  KDB_Circuits::TPCMConfiguration* GetPCMConfByIdx(int index) const { return pcm_config(GetNodeIdByIdx(index)); }
  KDB_Circuits::TPCMCircuit* pcms(int index) const { return static_cast<KDB_Circuits::TPCMCircuit*>(circuit(index)); }
  KDB_Circuits::PCMVoiceGroupRec* VoiceGroup(int index) const {
    return static_cast<KDB_Circuits::PCMVoiceGroupRec*>(voice_group(index));
  }
  KDB_Circuits::TPCMConfiguration* GetPcmByCircuitIndex(int index) const;
  // T1 or E1 of the filtered node (an assertion when unfiltered).
  KDB_Circuits::PCMCircuitTypeEnum CircuitType() const;
  void SetCircuitType(KDB_Circuits::PCMCircuitTypeEnum type);
  int GetEnabledDataCircuitCount() const;
  bool IsProfileUsed(const QString& name) const override;
  // Validates every circuit of this system's copy (slaves' circuits are not validated).
  void CheckErrors(TErrorProneObject* child) override;

protected:
  TKDBObject* LocalCopy() const override;
  TKDBObject* StoredLocal() const override;
  TKDBObject* OfNode(KDB_Circuits::TSlavePSTN& node) const override;
  TKDBObjectList* CircuitsOf(TKDBObject* config) const override;
  TKDBObjectList* GroupsOf(TKDBObject* config) const override;
  bool* RebootFlagOf(TKDBObject* config) const override;

private:
  KDB_Circuits::TPCMConfiguration* FMPCMConfig;
};

class TBRIAdapter : public TCommonPSTNAdapter {
public:
  TBRIAdapter();
  ~TBRIAdapter() override;
  KDB_Circuits::TBRIConfiguration* bri_config(int id) const;
  KDB_Circuits::TBRIConfiguration* bri_config(const TKDBObject* obj) const { return bri_config(NodeIdByObj(obj)); }
  // Enabled, present voice interfaces of the group, and their channels, in the group's own node.
  int GetCircuitCountForVoiceGroup(const KDB_Circuits::t_bri_voice_group_Base& group) const;
  int GetChannelCountForVoiceGroup(const KDB_Circuits::t_bri_voice_group_Base& group) const;
  KDB_Circuits::TBRIConfiguration* GetBRIConfByIdx(int index) const { return bri_config(GetNodeIdByIdx(index)); }
  KDB_Circuits::t_bri_st_circuit* Circuit(int index) const {
    return static_cast<KDB_Circuits::t_bri_st_circuit*>(circuit(index));
  }
  KDB_Circuits::TBRIVoiceGroup* VoiceGroup(int index) const {
    return static_cast<KDB_Circuits::TBRIVoiceGroup*>(voice_group(index));
  }
  void DeleteVoiceGroup(KDB_Circuits::TBRIVoiceGroup* group);
  bool HasEnabledDataCircuits() const;
  bool HasEnabledVoiceCircuits() const;
  void RecalcInChannels();
  bool IsProfileUsed(const QString& name) const override;

protected:
  TKDBObject* LocalCopy() const override;
  TKDBObject* StoredLocal() const override;
  TKDBObject* OfNode(KDB_Circuits::TSlavePSTN& node) const override;
  TKDBObjectList* CircuitsOf(TKDBObject* config) const override;
  TKDBObjectList* GroupsOf(TKDBObject* config) const override;
  bool* RebootFlagOf(TKDBObject* config) const override;

private:
  bool AnyNode(KDB_Circuits::ChannelUsageEnum usage) const;
  KDB_Circuits::TBRIConfiguration* FMBRIConfig;
};
