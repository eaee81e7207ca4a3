// One shared snapshot of the system's circuit and network-interface states: a poller that asks
// the system only while somebody subscribed, and the per-window manager that reads the snapshot
// for one node and turns states into circuit glyphs (with a blink phase for failures).
//
// Use: a window that shows states owns a TCircuitsStateManager (subscribing polls once), handles
// VELM_POLL_CIRCUIT by re-reading through it, and repaints blinking glyphs from OnBlinkTimer.
// The main window's display timer calls TCircuitsStateManager::Poll() about once a second.
#pragma once

#include "common/AdminGlyphs.h"
#include "common/Singleton.h"

#include "IPC_Monitor_Types.h"
#include "IPC_PSTN_resource.h"
#include "SWR.h"

#include <QImage>
#include <QObject>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <vector>

// Polls while the subscriber count is above 0.
class TPoller : public TSingleton {
public:
  void Subscribe();
  void UnSubscribe();
  // DoPoll and NotifySubscribers when somebody subscribed; otherwise nothing.
  void Poll();
  int SubscriberCount() const { return FSubscriberCount; }

protected:
  void InitSingleton() override { FSubscriberCount = 0; }
  virtual void DoPoll() = 0;
  virtual void NotifySubscribers() = 0;

private:
  int FSubscriberCount = 0;
};

struct TIndexCountRec {
  int idx = 0;
  int count = 0;
};

// The snapshot: PSTN states of every node and the interface list with each interface's details.
class TCircuitStatePoller : public TPoller {
public:
  static TCircuitStatePoller& Instance() { return TSingleton::Instance<TCircuitStatePoller>(); }

  const PstnStatesToUi& PSTNStates() const { return PSTNStatuses_; }
  // Node -1: the system itself; 0..32: the expansion unit of that id (an empty record when it
  // sent nothing).
  const NodePstnStatesToUi& NodeStates(int nodeId) const;
  const SWR::BriefIfList& BriefIfaceList() const { return FBriefIfaceList; }
  // Details of interface i (empty when they could not be read).
  const SWR::IfInfo& IfInfo(int i) const { return *FIfInfoList[std::size_t(i)]; }
  const TIndexCountRec& TypeIndex(int type) const { return FTypeIndexes[std::size_t(type)]; }
  // Snapshots taken (tests, benchmarks).
  int PollCount() const { return FPollCount; }

  // The type index table of an interface list (PPPoE counts as Ethernet, types 5 and up are
  // skipped; a type in a second run keeps only that run).
  static std::array<TIndexCountRec, 5> IndexTypes(const SWR::BriefIfList& list);

protected:
  TCircuitStatePoller() = default;
  void InitSingleton() override;
  void DoneSingleton() override;
  void DoPoll() override;
  void NotifySubscribers() override;

private:
  void ReleasePstn();
  void ReleaseIfaces();

  SWR::BriefIfList FBriefIfaceList{};
  std::vector<std::unique_ptr<SWR::IfInfo, void (*)(SWR::IfInfo*)>> FIfInfoList;
  PstnStatesToUi PSTNStatuses_{};
  std::array<TIndexCountRec, 5> FTypeIndexes{};
  std::array<const NodePstnStatesToUi*, 33> FSlaveIndexes{};
  int FPollCount = 0;
};

// Interfaces of the kind (PSTN_FXS, PSTN_FXO, PSTN_PCM, PSTN_BRI) in the whole system, as the
// library counts them.
int PSTNTotalInterfaceCountByType(t_pstn_type kind);

class TCircuitsStateManager : public QObject {
  Q_OBJECT
public:
  explicit TCircuitsStateManager(QObject* parent = nullptr);
  ~TCircuitsStateManager() override;

  // Polls the shared snapshot now (without subscribers: nothing).
  static void Poll();
  void Assign(const TCircuitsStateManager& other) { FVelmnode_id = other.FVelmnode_id; }

  int VelmNode_id() const { return FVelmnode_id; }
  void SetVelmNode_id(int id) { FVelmnode_id = id; }
  bool IsGlow() const { return FIsGlow; }
  // Called after every blink phase change (200 ms).
  std::function<void()> OnBlinkTimer;

  const NodePstnStatesToUi& PSTNStates() const;
  int AnyStatesCount() const;
  const SWR::BriefIfState& AnyStates(int i) const;
  const SWR::IfInfo& AnyInfo(int i) const;
  int GetStatesCount(int type) const;
  int EthernetStatesCount() const { return GetStatesCount(SWR::IFT_ETHERNET); }
  int SerialStatesCount() const { return GetStatesCount(SWR::IFT_SERIAL); }
  const SWR::BriefIfState& EthernetStates(int i) const { return TypeState(SWR::IFT_ETHERNET, i); }
  const SWR::BriefIfState& SerialStates(int i) const { return TypeState(SWR::IFT_SERIAL, i); }
  const SWR::BriefIfState& StackingStates(int i) const { return TypeState(SWR::IFT_STACKING, i); }
  const SWR::BriefIfState& VLANStates(int i) const { return TypeState(SWR::IFT_VLAN, i); }
  const SWR::BriefIfState& LoopbackStates(int i) const { return TypeState(SWR::IFT_LOOPBACK, i); }
  int GetSerialStateIndexByLogNum(int n) const;
  bool SerialStatesLogNumMap(int n) const { return GetSerialStateIndexByLogNum(n) >= 0; }
  const SWR::BriefIfState& SerialStatesByLogNum(int n) const;
  bool GetL2SocketStatus(int n) const;

  bool GetPCMState(int n, const PcmStateRecord*& out) const;
  bool GetISDNState(int n, const IsdnStateRecord*& out) const;
  bool GetBRIState(int n, const BriStateRecord*& out) const;
  bool GetFXOState(int n, const AnalogCircuitStateRecord*& out) const;
  bool GetFXSState(int n, const AnalogCircuitStateRecord*& out) const;
  bool GetFXSRegistr(int n, const FxsRegistryStatesRecord*& out) const;
  PCMCircuitStatusEnum GetPCMStatus(int n) const;
  ISDNDataLinkStatusEnum GetISDNStatus(int n) const;
  ISDNDataLinkStatusEnum GetBRIDataLinkStatus(int n) const;
  BRILayer1StatusEnum GetBRILayer1Status(int n) const;
  EnumAnalogStatus GetFXOStatus(int n) const;
  EnumAnalogStatus GetFXSStatus(int n) const;
  bool GetFXSRegistrStatus(int n) const;
  bool GetAudioInStatus() const { return PSTNStates().isAudioIn; }
  // The configured circuit's hardware state (0 OK, 1 failure) from the circuits module; OK for
  // other types and circuits the configuration lacks.
  int GetHwState(t_pstn_type type, int n) const;
  // The glyph colour of circuit n of that type, and its picture.
  TCircuitGlyphColor GetColorByIface(t_pstn_type type, int n) const;
  const QImage& GetImageByIface(t_pstn_type type, int n) const;
  // The circuit types whose boards have two states.
  static std::vector<t_pstn_type> DblStateBoars();

private:
  const SWR::BriefIfState& TypeState(int type, int i) const;

  int FVelmnode_id = -1;
  bool FIsGlow = false;
  QTimer FTimer;
};
