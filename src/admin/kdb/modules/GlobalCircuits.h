// The hand-written PSTN classes that the program uses in place of the generated circuits classes,
// and the circuits module with its options and change messages.
#pragma once

#include "KDBMirror_Circuits.h"
#include "common/ErrorProneObject.h"

#include <QList>
#include <QPair>

#include <array>
#include <functional>
#include <initializer_list>
#include <vector>

namespace KDB_Circuits {

class t_calibration_result : public t_calibration_result_Base {
  VELM_KDB_OBJECT(t_calibration_result)
  using t_calibration_result_Base::t_calibration_result_Base;
};

// Line calibration of an FXO port: the steps asked for and what a run found. Never stored.
enum class TCalibrAction { calaRxGA = 0, calaERA = 1 };
enum class TGAFailAction { gaf_Calibrate = 0, gaf_Skip = 1, gaf_Stop = 2 };

// A set of calibration steps.
class TCalibrActions {
public:
  TCalibrActions() = default;
  TCalibrActions(std::initializer_list<TCalibrAction> actions) {
    for (TCalibrAction a : actions) Include(a);
  }
  bool Contains(TCalibrAction a) const { return (FBits & Bit(a)) != 0; }
  void Include(TCalibrAction a) { FBits |= Bit(a); }
  void Exclude(TCalibrAction a) { FBits &= ~Bit(a); }
  bool operator==(const TCalibrActions& other) const { return FBits == other.FBits; }
  bool operator!=(const TCalibrActions& other) const { return FBits != other.FBits; }

private:
  static unsigned Bit(TCalibrAction a) { return 1u << unsigned(a); }
  unsigned FBits = 0;
};

struct TCalibrParams {
  TCalibrActions Action;  // the steps asked for
  QString strTone_Break;  // digits that break dial tone during the echo step
  QString strCall_Num;    // number called for the gain step
  TGAFailAction GA_Fail_Action = TGAFailAction::gaf_Calibrate;
  bool Has(TCalibrAction a) const { return Action.Contains(a); }
};

struct TCalibrRegSetting {
  std::int32_t reg_no = 0;
  std::int32_t val_len = 0;
  std::array<unsigned char, 16> data{};
};

struct TCalibrGAResult {
  std::vector<TCalibrRegSetting> regs_set;
  std::array<std::int32_t, 3> GLBefore{};
  std::array<std::int32_t, 3> GLAfter{};
  std::int32_t gain = 0;
};

struct TCalibrERAResult {
  std::vector<TCalibrRegSetting> regs_set;
  std::array<std::int32_t, 3> EchoLevels{};
};

// Calibration progress as the system reports it.
enum TCalibrProgr : std::int32_t {
  CLBR_WAIT = 0, RXGA_20_PRCNT = 1, RXGA_40_PRCNT = 2, RXGA_60_PRCNT = 3, RXGA_80_PRCNT = 4, RXGA_DONE = 5,
  ERA_20_PRCNT = 6, ERA_40_PRCNT = 7, ERA_60_PRCNT = 8, ERA_80_PRCNT = 9, ERA_DONE = 10, CLBR_NO_BTRY = 11, CLBR_NO_DT = 12, CLBR_CONTIN_DT = 13, CLBR_CALC_PRBL = 14,
  CLBR_CALL_PRBL = 15, CLBR_UNSTSF_RES = 16, CLBR_ERR = 17
};

// Whether an FXO voice group can be named in a route (as PCMGroupKosherForRoute), and whether an
// enabled and present port belongs to it.
bool FXOGroupKosherForRoute(const t_fxo_config_Base& config, const t_fxo_voice_group& group, bool forSource);
bool FXOGroupIsUsed(const t_fxo_config_Base& config, int groupNo);

class TFXOCircuit : public t_fxo_circuit_Base {
  VELM_KDB_OBJECT(TFXOCircuit)
  using t_fxo_circuit_Base::t_fxo_circuit_Base;

public:
  t_calibration_result* calibr() const {
    return KDBCast<t_calibration_result>(static_cast<TKDBObject*>(Base_calibr));
  }
  // The running calibration (lost on every reload).
  TCalibrParams CalibrParams;
  std::int32_t Calibr_Handle = 0;  // above 0 while a request runs on the system
  TCalibrAction Cur_Calibr_Action = TCalibrAction::calaRxGA;
  bool Accept_Cal_Res = false;
  std::int32_t Cal_Progress = CLBR_WAIT;
  TCalibrGAResult GA_Res;
  TCalibrERAResult ERA_Res;
};

class TFXOCircuitList : public t_fxo_circuitList_Base {
  VELM_KDB_LIST(TFXOCircuitList)
  using t_fxo_circuitList_Base::t_fxo_circuitList_Base;
  TFXOCircuit* GetItem(int index) const { return static_cast<TFXOCircuit*>(Items(index)); }
  TFXOCircuit* operator[](int index) const { return GetItem(index); }
};

// Input errors of an FXO voice group.
class TFXOUserError : public TSimpleUserInputError {
public:
  using TSimpleUserInputError::TSimpleUserInputError;
};

class TFXOConfiguration : public t_fxo_config_Base {
  VELM_KDB_OBJECT(TFXOConfiguration)
  using t_fxo_config_Base::t_fxo_config_Base;
  // Set by edits that need a restart of the node; never stored, cleared by every Assign.
  bool NeedReboot = false;
  void Assign(const TKDBObject& other) override;
  TFXOCircuitList* Circuits() const { return static_cast<TFXOCircuitList*>(Base_circuit); }

  // The first group with that number: its index (-1 when none), the group (null), its name
  // ("<invalid group>"; GetVoiceGroupNameByNumber gives "" instead).
  int VoiceGroupIndexByGroupNum(int n) const;
  t_fxo_voice_group* VoiceGroupByNum(int n) const;
  QString VoiceGroupNameByNum(int n) const;
  QString GetVoiceGroupNameByNumber(int n) const;
  // The number of the first group of exactly that name (untrimmed); 0 when none.
  int GetVoiceGroupNumberByName(const QString& name) const;
  // An enabled, present port of the group.
  bool GroupIsUsed(int n) const { return FXOGroupIsUsed(*this, n); }
  // Enabled ports of the group (with presentOnly: also present).
  int GetNumOfCircuitsForGroup(int n, bool presentOnly) const;
  // Inbound: all its ports; outbound: none; bidirectional: as set. The group must exist.
  int GetReservedIncChannelForGroup(int n) const;
  // Used fax groups (not outbound ones with inboundOnly), each with its number, in list order.
  QList<QPair<QString, int>> GetActiveFaxGroupNames(bool inboundOnly) const;
  QList<QPair<QString, int>> GetActiveInboundFaxGroupNames() const { return GetActiveFaxGroupNames(true); }
  bool GroupKosherForRoute(const t_fxo_voice_group& group, bool forSource) const {
    return FXOGroupKosherForRoute(*this, group, forSource);
  }
  // The name of group n when it may be named on that side; else "<invalid group>" (raised as
  // EInvalidRoute when asked for).
  QString GroupNameForRoute(int n, bool forSource, bool exceptIfInvalid) const;
  // Removes the first group with the number of the one given; its ports belong to no group (-1).
  void DeleteVoiceGroup(const t_fxo_voice_group& group);
  // Checks the changed voice group, or every group (none on a node without FXO interfaces); the
  // errors are TFXOUserErrors filed on the groups.
  void CheckErrors(TErrorProneObject* childChanged) override;
  // The same for a configuration whose node is given: -1 this system, else a slave's id.
  void CheckGroupsOfNode(t_fxo_voice_group* changed, int nodeId);
  // The node the configuration belongs to: the slave that holds it, else -1.
  int NodeId() const;
};

class t_fxs_config : public t_fxs_config_Base {
  VELM_KDB_OBJECT(t_fxs_config)
  using t_fxs_config_Base::t_fxs_config_Base;
  // Set by edits that need a restart of the node; never stored, cleared by every Assign.
  bool NeedReboot = false;
  void Assign(const TKDBObject& other) override;
};

class TPCMCircuit : public PCMCircuitRec_Base {
  VELM_KDB_OBJECT(TPCMCircuit)
  using PCMCircuitRec_Base::PCMCircuitRec_Base;

public:
  // ISDN signalling for ISDN circuits, CAS for the others.
  void UpdateVoiceSignalingType();
  // The circuit's own errors afresh, by the check the PCM area installs (SetPCMCircuitCheck).
  void CheckErrors(TErrorProneObject* childChanged) override;
};

// The check behind TPCMCircuit::CheckErrors (it reads the model's features, which sit above this
// layer); without one, CheckErrors only clears the circuit's errors.
void SetPCMCircuitCheck(std::function<void(TPCMCircuit&)> check);

// Input errors of a PCM circuit.
class TPCMCircuitError : public TSimpleUserInputError {
public:
  using TSimpleUserInputError::TSimpleUserInputError;
};

class TPCMCircuitRecList : public PCMCircuitRecList_Base {
  VELM_KDB_LIST(TPCMCircuitRecList)
  using PCMCircuitRecList_Base::PCMCircuitRecList_Base;
  TPCMCircuit* GetItem(int index) const { return static_cast<TPCMCircuit*>(Items(index)); }
  TPCMCircuit* operator[](int index) const { return GetItem(index); }
};

class TPCMConfiguration : public PCMConfRec_Base {
  VELM_KDB_OBJECT(TPCMConfiguration)
  using PCMConfRec_Base::PCMConfRec_Base;
  // Set by edits that need a restart of the node; never stored, cleared by every Assign.
  bool NeedReboot = false;
  void Assign(const TKDBObject& other) override;
  TPCMCircuitRecList* pcms() const { return static_cast<TPCMCircuitRecList*>(Base_pcms); }

  // This node's PCM interfaces as the hardware reports them.
  static int GetPCMCircuitsCount();
  // The last group with that number: its index (-1 when none), the group (null).
  int VoiceGroupIndexByGroupNum(int n) const;
  PCMVoiceGroupRec* VoiceGroupsByNum(int n) const;
  // An enabled, present circuit of the group.
  bool DoesGroupHaveCircuits(int groupNo) const;
  // The smallest group number from 1 up that no group has.
  int GetNextFreeVG_ID() const;
  PCMVoiceGroupRec* AddGroup();
  // Removes the group with the number of the one given (nothing when none has it); its circuits
  // belong to no group (-1) afterwards.
  void DeleteVoiceGroup(const PCMVoiceGroupRec& group);
  // An enabled circuit with ISDN signalling.
  bool HasActiveISDNCircuits() const;
  // Enabled data circuits among the first circuits the hardware has.
  int GetEnabledDataCircuitCount() const;
  // Whether the group may be named in a route (see PCMGroupKosherForRoute).
  bool GroupKosherForRoute(const PCMVoiceGroupRec& group, bool forSource) const;
  // The name of group n when it may be named on that side; else "<invalid group>" (raised as
  // EInvalidRoute when asked for).
  QString GroupNameForRoute(int n, bool forSource, bool exceptIfInvalid) const;
};

class TBRIVoiceGroup : public t_bri_voice_group_Base {
  VELM_KDB_OBJECT(TBRIVoiceGroup)
  using t_bri_voice_group_Base::t_bri_voice_group_Base;

public:
  std::int32_t TermOutFaxChannels() const { return outboundFaxChannels; }
  // An inbound group reserves both channels of each of its voice interfaces (an assertion when
  // it belongs to no configuration), an outbound one none; a bidirectional one keeps its value.
  void RecalcInChannels();
};

class TBRIVoiceGroupList : public t_bri_voice_groupList_Base {
  VELM_KDB_LIST(TBRIVoiceGroupList)
  using t_bri_voice_groupList_Base::t_bri_voice_groupList_Base;
  TBRIVoiceGroup* GetItem(int index) const { return static_cast<TBRIVoiceGroup*>(Items(index)); }
  TBRIVoiceGroup* operator[](int index) const { return GetItem(index); }
};

class TBRIConfiguration : public t_bri_st_config_Base {
  VELM_KDB_OBJECT(TBRIConfiguration)
  using t_bri_st_config_Base::t_bri_st_config_Base;
  // Set by edits that need a restart of the node; never stored. Unlike the other kinds it
  // survives Assign: a reloaded copy keeps it until the node equals its stored configuration.
  bool NeedReboot = false;
  TBRIVoiceGroupList* Groups() const { return static_cast<TBRIVoiceGroupList*>(Base_voice_group); }

  // This node's BRI interfaces as the hardware reports them.
  static int GetCircuitCount();
  int GetVoiceGroupCount() const { return Base_voice_group->Count(); }
  // An enabled interface of that use.
  bool HasEnabledCircuitsByType(ChannelUsageEnum usage) const;
  bool HasEnabledDataCircuits() const { return HasEnabledCircuitsByType(ChannelUsageEnum::TS_DATA); }
  bool HasEnabledVoiceCircuits() const { return HasEnabledCircuitsByType(ChannelUsageEnum::TS_VOICE); }
  // The first group with that number: its index (-1 when none), the group (null), its name
  // ("<invalid group>").
  int VoiceGroupIndexByGroupNum(int n) const;
  TBRIVoiceGroup* VoiceGroupsByNum(int n) const;
  QString VoiceGroupNameByNum(int n) const;
  // The number of the first group of exactly that name; -1 when none.
  int VoiceGroupNumByName(const QString& name) const;
  // The names of the groups whose name is not blank, each with its number, in list order.
  QList<QPair<QString, int>> GetGroupNames() const;
  // Enabled, present voice interfaces of the group, and their B channels (two each).
  int GetCircuitCountForVoiceGroup(const t_bri_voice_group_Base& group) const;
  int GetChannelCountForVoiceGroup(const t_bri_voice_group_Base& group) const { return 2 * GetCircuitCountForVoiceGroup(group); }
  // The smallest group number from 1 up that no group has.
  int GetNextFreeVG_ID() const;
  TBRIVoiceGroup* AddGroup();
  // Removes the group with the number of the one given; its interfaces belong to no group (-1).
  void DeleteVoiceGroup(const t_bri_voice_group_Base& group);
  // Whether the group may be named in a route: a source takes calls in (not an outbound group),
  // a target sends them out (not an inbound group); a name that is not blank and a voice
  // interface that is enabled and present.
  bool GroupKosherForRoute(const t_bri_voice_group_Base& group, bool forSource) const;
  // The name of group n when it may be named on that side; else "<invalid group>" (raised as
  // EInvalidRoute when asked for).
  QString GroupNameForRoute(int n, bool forSource, bool exceptIfInvalid) const;
};

class TSlavePSTN : public TSlavePSTN_Base {
  VELM_KDB_OBJECT(TSlavePSTN)
  using TSlavePSTN_Base::TSlavePSTN_Base;
  TPCMConfiguration* pcm() const { return KDBCast<TPCMConfiguration>(static_cast<TKDBObject*>(Base_pcm)); }
  t_fxs_config* fxs() const { return KDBCast<t_fxs_config>(static_cast<TKDBObject*>(Base_fxs)); }
  TFXOConfiguration* fxo() const { return KDBCast<TFXOConfiguration>(static_cast<TKDBObject*>(Base_fxo)); }
  TBRIConfiguration* bri() const { return KDBCast<TBRIConfiguration>(static_cast<TKDBObject*>(Base_bri)); }
};

class TSlavePSTNList : public TSlavePSTNList_Base {
  VELM_KDB_LIST(TSlavePSTNList)
  using TSlavePSTNList_Base::TSlavePSTNList_Base;
  TSlavePSTN* GetItem(int index) const { return static_cast<TSlavePSTN*>(Items(index)); }
  TSlavePSTN* operator[](int index) const { return GetItem(index); }
  // The last node with that slave id, or null.
  TSlavePSTN* NodeById(int id) const;
};

class TSlavesPSTNConfig : public TSlavesPSTNConfig_Base {
  VELM_KDB_OBJECT(TSlavesPSTNConfig)
  using TSlavesPSTNConfig_Base::TSlavesPSTNConfig_Base;
  TSlavePSTNList* nodes() const { return static_cast<TSlavePSTNList*>(Base_nodes); }
};

// The module the program uses: reloads of PCM, FXO and BRI are announced to all windows.
class TCircuitsModule : public TCircuitsModuleBase {
public:
  static constexpr const char* KDBClassName = "TCircuitsModule";
  TPCMConfiguration* PCM() const;
  TPCMConfiguration* Clone_PCM() const;
  t_fxs_config* fxs() const;
  t_fxs_config* Clone_fxs() const;
  TFXOConfiguration* fxo() const;
  TFXOConfiguration* Clone_fxo() const;
  TBRIConfiguration* bri() const;
  TBRIConfiguration* Clone_bri() const;
  TSlavesPSTNConfig* slave_pstn() const;
  TSlavesPSTNConfig* Clone_slave_pstn() const;
  // The PCM configuration of a node: -1 the local one, else the slave node with that id (an
  // assertion when none has it).
  TPCMConfiguration* pcm_config(int nodeId) const;
  // After a commit: the generated reload, then the hook of the shared PSTN adapters.
  void RefreshChanged() override;

protected:
  TCircuitsModule() = default;
  void InitSingleton() override;
};

// Run after every post-commit refresh of the module (the PSTN adapters shared by readers reload
// there); one hook, replaced by the next call.
void SetCircuitsRefreshHook(std::function<void()> hook);

// Change messages by variable, in variable order.
inline constexpr std::array<std::uint16_t, 5> kCircuitsNotifyMsgs = {2257, 0, 2340, 2320, 0};

// The module (made, and fully loaded, on first use).
TCircuitsModule& CircuitsModule();

// The system reported a change of configuration-data kinds: the five lowest kinds (PCM, analog,
// FXO, BRI, slave PSTN) are the module's variables in order; they are reloaded.
void CircuitsExternalChange(const std::array<bool, 5>& changedKinds);

// The system settings window's country clean-up of PSTN settings: nothing is left to clean; sends
// nothing and answers true.
bool RemoveJapaneseSettings(const ::TransactionDescription& transaction);

// Whether a voice group can be named in a route: calls come in from a source (an outbound-only
// group is none) and go out to a target (an inbound-only group is none); the name must not be
// blank and an enabled, present circuit must belong to the group.
bool PCMGroupKosherForRoute(const PCMConfRec_Base& config, const PCMVoiceGroupRec& group, bool forSource);
// An enabled and present circuit of the group.
bool PCMDoesGroupHaveCircuits(const PCMConfRec_Base& config, int groupNo);
// Registers the PSTN classes and the module (once).
void RegisterCircuitsClasses();

}  // namespace KDB_Circuits
