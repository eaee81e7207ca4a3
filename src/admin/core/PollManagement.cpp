/*
 * Keeps one shared snapshot of circuit states and network interfaces, and answers questions about
 * it. A manager subscribes to the poller, which then fetches the phone circuit states, the
 * interface list and each interface's details, builds its indexes and notifies the forms. The
 * manager looks circuits up by number in the node chosen by FVelmnode_id and turns their state
 * into glyph colours; hardware failures come from the circuit configuration instead. References
 * and pointers into the snapshot hold only until the next poll.
 */
#include "core/PollManagement.h"

#include "core/InternMessages.h"
#include "core/VelmConnection.h"
#include "kdb/modules/GlobalCircuits.h"

#include "uilib/router/SWR_Exports.h"
#include "uilib/system/SystemExports.h"

#include <cstring>

namespace {

// Fit only for plain C records; a type with constructors or owning members would be corrupted.
// Zeroed records are what the Free functions here start from when a call has filled nothing.
template <class T>
void Zero(T& v) {
  std::memset(static_cast<void*>(&v), 0, sizeof v);
}

// Stands in for a node without a record. Its arrays have length zero, so each lookup in it finds
// nothing and the callers need no null test.
const NodePstnStatesToUi& EmptyNode() {
  static const NodePstnStatesToUi empty = [] {
    NodePstnStatesToUi n;
    Zero(n);
    return n;
  }();
  return empty;
}

// Releases what the record points to before the record itself; used as the deleter of the holders
// in FIfInfoList.
void FreeIfInfo(SWR::IfInfo* p) {
  SWR::IfInfo_Free(p);
  delete p;
}

// Works on any record with len and val. The first match wins, and the result points into the
// array, so it lasts no longer than the snapshot.
template <class Arr, class Key>
auto Find(const Arr& a, int n, Key key) -> decltype(a.val) {
  for (std::uint32_t i = 0; i < a.len; ++i)
    if (key(a.val[i]) == n) return &a.val[i];
  return nullptr;
}

constexpr int kWrenType = 2;

}  // namespace

// ---- the poller --------------------------------------------------------------------------------

void TPoller::Subscribe() {
  // Counted before polling, because Poll does nothing without subscribers.
  ++FSubscriberCount;
  Poll();
}

// Debug builds stop on an unmatched call; release builds keep the count from going below zero. The
// snapshot stays in memory after the last subscriber has left.
void TPoller::UnSubscribe() {
  Q_ASSERT(FSubscriberCount > 0);
  if (FSubscriberCount > 0) --FSubscriberCount;
}

void TPoller::Poll() {
  if (FSubscriberCount <= 0) return;
  // If this throws, the forms are not notified.
  DoPoll();
  NotifySubscribers();
}

void TCircuitStatePoller::InitSingleton() {
  TPoller::InitSingleton();
  // The first poll begins by releasing the previous snapshot, so the records must already be zero.
  Zero(FBriefIfaceList);
  Zero(PSTNStatuses_);
  FSlaveIndexes.fill(nullptr);
}

void TCircuitStatePoller::DoneSingleton() {
  ReleaseIfaces();
  ReleasePstn();
  TPoller::DoneSingleton();
}

void TCircuitStatePoller::ReleasePstn() {
  // These pointers lead into PSTNStatuses_, so they are dropped before the memory behind them is
  // freed.
  FSlaveIndexes.fill(nullptr);
  try {
    PstnStatesToUi_Free(&PSTNStatuses_);
  } catch (...) {
  }
  // Runs even if freeing threw, and keeps a second release from freeing the same memory again.
  Zero(PSTNStatuses_);
}

void TCircuitStatePoller::ReleaseIfaces() {
  FIfInfoList.clear();
  SWR::BriefIfList_Free(&FBriefIfaceList);
  Zero(FBriefIfaceList);
  // The type indexes are positions in the list just freed; at count zero they offer nothing to
  // read.
  FTypeIndexes = {};
}

// Node -1 selects the cluster's own record. An id outside the table, or one without a record in
// this poll, gives the empty node, so the result is always a valid reference.
const NodePstnStatesToUi& TCircuitStatePoller::NodeStates(int nodeId) const {
  if (nodeId == -1) return PSTNStatuses_.clusterPstnStates;
  if (nodeId < 0 || nodeId >= int(FSlaveIndexes.size()) || !FSlaveIndexes[std::size_t(nodeId)]) return EmptyNode();
  return *FSlaveIndexes[std::size_t(nodeId)];
}

// Records where each type starts in the list and how many entries follow: types 1, 1, 3 give {0,
// 2} for type 1 and {2, 1} for type 3, with the rest at {0, 0}. The entries of one type must stand
// together, since TypeState simply adds an offset to the start.
std::array<TIndexCountRec, 5> TCircuitStatePoller::IndexTypes(const SWR::BriefIfList& list) {
  std::array<TIndexCountRec, 5> out{};
  int prev = -1;
  for (std::uint32_t i = 0; i < list.ifs.len; ++i) {
    int type = int(list.ifs.val[i].type);
    // PPPoE entries count as Ethernet, so neighbouring entries of both kinds form a single run.
    if (type == SWR::IFT_PPPoE) type = SWR::IFT_ETHERNET;
    if (type < 0 || type >= 5) continue;
    if (type == prev) {
      ++out[std::size_t(type)].count;
    } else {
      out[std::size_t(type)] = {int(i), 1};
      prev = type;
    }
  }
  return out;
}

void TCircuitStatePoller::DoPoll() {
  ++FPollCount;
  // The previous snapshot goes first; a failing call leaves an empty one, never a stale half.
  ReleasePstn();
  SL_GetPSTNStatuses(&PSTNStatuses_);

  // Fetched into a local record, so the old list stays intact until the call has succeeded or
  // failed.
  SWR::BriefIfList list;
  Zero(list);
  try {
    SWR_Get_If_List(&list, SWR::IFT_ANY);
  } catch (...) {
    // Frees whatever the failed call had filled in, then drops the old list as well, so that no
    // outdated interfaces are shown.
    SWR::BriefIfList_Free(&list);
    ReleaseIfaces();
    throw;
  }
  ReleaseIfaces();
  // A shallow copy that passes ownership to the member; the local must not be freed after this.
  FBriefIfaceList = list;
  FIfInfoList.reserve(FBriefIfaceList.ifs.len);
  for (std::uint32_t i = 0; i < FBriefIfaceList.ifs.len; ++i) {
    std::unique_ptr<SWR::IfInfo, void (*)(SWR::IfInfo*)> info(new SWR::IfInfo, &FreeIfInfo);
    // The deleter runs on every way out, so the record has to be zero before anything can throw.
    Zero(*info);
    try {
      const char* name = FBriefIfaceList.ifs.val[i].ifname;
      SWR_Get_If_Info(info.get(), name ? name : "");
    } catch (...) {
      // One interface's details missing leaves its holder empty.
      SWR::IfInfo_Free(info.get());
      // The holder's deleter will free this record once more; without zeroing it would free the
      // same memory twice.
      Zero(*info);
    }
    // Also done for a failed interface, which keeps entry i here matched to entry i of the
    // interface list.
    FIfInfoList.push_back(std::move(info));
  }
  FTypeIndexes = IndexTypes(FBriefIfaceList);

  // Expansion units at their node ids; a later record of one id replaces an earlier one, and a
  // record outside the table's ids is not placed.
  FSlaveIndexes.fill(nullptr);
  for (std::uint32_t i = 0; i < PSTNStatuses_.slavePstnStates.len; ++i) {
    const NodePstnStatesToUi& n = PSTNStatuses_.slavePstnStates.val[i];
    if (n.slaveId >= 0 && n.slaveId < int(FSlaveIndexes.size())) FSlaveIndexes[std::size_t(n.slaveId)] = &n;
  }
}

void TCircuitStatePoller::NotifySubscribers() { NotifyAllForms(VELM_POLL_CIRCUIT, 0, 0); }

int PSTNTotalInterfaceCountByType(t_pstn_type kind) { return UIPSTN_GetTotalInterfaceCountByType(kind); }

// ---- the manager -------------------------------------------------------------------------------

TCircuitsStateManager::TCircuitsStateManager(QObject* parent) : QObject(parent) {
  // The phase flips every 200 ms, so a full blink takes 400 ms.
  FTimer.setInterval(200);
  connect(&FTimer, &QTimer::timeout, this, [this] {
    // Flipped before the callback, so a redraw from there already sees the new phase.
    FIsGlow = !FIsGlow;
    if (OnBlinkTimer) OnBlinkTimer();
  });
  FTimer.start();
  // Subscribing also polls at once, so the first states are there when construction ends.
  TCircuitStatePoller::Instance().Subscribe();
}

TCircuitsStateManager::~TCircuitsStateManager() {
  FTimer.stop();
  // The poller may already be gone when this manager ends, so it is asked for only while it
  // exists.
  if (TSingleton::InstanceCreated<TCircuitStatePoller>()) TCircuitStatePoller::Instance().UnSubscribe();
}

void TCircuitsStateManager::Poll() { TCircuitStatePoller::Instance().Poll(); }

const NodePstnStatesToUi& TCircuitsStateManager::PSTNStates() const {
  return TCircuitStatePoller::Instance().NodeStates(FVelmnode_id);
}

int TCircuitsStateManager::AnyStatesCount() const { return int(TCircuitStatePoller::Instance().BriefIfaceList().ifs.len); }

// No range check: i must be below AnyStatesCount(), and the reference ends with the next poll.
const SWR::BriefIfState& TCircuitsStateManager::AnyStates(int i) const {
  return TCircuitStatePoller::Instance().BriefIfaceList().ifs.val[i];
}

const SWR::IfInfo& TCircuitsStateManager::AnyInfo(int i) const { return TCircuitStatePoller::Instance().IfInfo(i); }

int TCircuitsStateManager::GetStatesCount(int type) const {
  if (type < 0 || type >= 5) return 0;
  return TCircuitStatePoller::Instance().TypeIndex(type).count;
}

// i counts within the type and must be below GetStatesCount(type). If type 3 has index {2, 1},
// then i = 0 reads list entry 2.
const SWR::BriefIfState& TCircuitsStateManager::TypeState(int type, int i) const {
  return AnyStates(TCircuitStatePoller::Instance().TypeIndex(type).idx + i);
}

// Turns an interface's own number into its position among the serial interfaces. The result is
// meant for SerialStates, not for AnyStates, whose positions run over all types.
int TCircuitsStateManager::GetSerialStateIndexByLogNum(int n) const {
  for (int i = 0; i < SerialStatesCount(); ++i)
    if (SerialStates(i).idx == n) return i;
  return -1;
}

const SWR::BriefIfState& TCircuitsStateManager::SerialStatesByLogNum(int n) const {
  const int i = GetSerialStateIndexByLogNum(n);
  Q_ASSERT(i >= 0);
  // A missing number (a caller's mistake) reads an empty state, never another entry.
  static const SWR::BriefIfState kNone{};
  return i < 0 ? kNone : SerialStates(i);
}

// The ISDN link must be up in each case. Without a serial interface of that number it decides
// alone; otherwise the interface must be up or disabled, so one that is enabled but not up gives
// false.
bool TCircuitsStateManager::GetL2SocketStatus(int n) const {
  const bool up = GetISDNStatus(n) == ISDN_DL_UP;
  const int i = GetSerialStateIndexByLogNum(n);
  if (i < 0) return up;
  const SWR::IfState s = SerialStates(i).state;
  return up && (s == SWR::IFS_DISABLED || s == SWR::IFS_UP);
}

// In this group of lookups out is always set, to null when the number is unknown, and points into
// the snapshot.
bool TCircuitsStateManager::GetPCMState(int n, const PcmStateRecord*& out) const {
  out = Find(PSTNStates().pcmStates, n, [](const PcmStateRecord& r) { return r.pcmNo; });
  return out != nullptr;
}
bool TCircuitsStateManager::GetISDNState(int n, const IsdnStateRecord*& out) const {
  // ISDN records are keyed by the PCM number, so the same n serves GetPCMState and this lookup.
  out = Find(PSTNStates().isdnStates, n, [](const IsdnStateRecord& r) { return r.pcmNo; });
  return out != nullptr;
}
bool TCircuitsStateManager::GetBRIState(int n, const BriStateRecord*& out) const {
  out = Find(PSTNStates().briStates, n, [](const BriStateRecord& r) { return r.briNo; });
  return out != nullptr;
}
bool TCircuitsStateManager::GetFXOState(int n, const AnalogCircuitStateRecord*& out) const {
  out = Find(PSTNStates().fxoStates, n, [](const AnalogCircuitStateRecord& r) { return r.interfaceNo; });
  return out != nullptr;
}
bool TCircuitsStateManager::GetFXSState(int n, const AnalogCircuitStateRecord*& out) const {
  out = Find(PSTNStates().fxsStates, n, [](const AnalogCircuitStateRecord& r) { return r.interfaceNo; });
  return out != nullptr;
}
bool TCircuitsStateManager::GetFXSRegistr(int n, const FxsRegistryStatesRecord*& out) const {
  out = Find(PSTNStates().fxsRegistryStates, n, [](const FxsRegistryStatesRecord& r) { return r.interfaceNo; });
  return out != nullptr;
}

// A circuit without a record reads as LS_NONE, which GetColorByIface draws black. The getters
// below likewise answer a missing record with a fixed value instead of failing.
PCMCircuitStatusEnum TCircuitsStateManager::GetPCMStatus(int n) const {
  const PcmStateRecord* r = nullptr;
  return GetPCMState(n, r) ? r->pcmStatus : LS_NONE;
}
ISDNDataLinkStatusEnum TCircuitsStateManager::GetISDNStatus(int n) const {
  const IsdnStateRecord* r = nullptr;
  return GetISDNState(n, r) ? r->isdnStatus : ISDN_DL_DOWN;
}
ISDNDataLinkStatusEnum TCircuitsStateManager::GetBRIDataLinkStatus(int n) const {
  const BriStateRecord* r = nullptr;
  return GetBRIState(n, r) ? r->dlStatus : ISDN_DL_DOWN;
}
BRILayer1StatusEnum TCircuitsStateManager::GetBRILayer1Status(int n) const {
  const BriStateRecord* r = nullptr;
  return GetBRIState(n, r) ? r->l1Status : LAYER1_NOT_CONFIGURED;
}
EnumAnalogStatus TCircuitsStateManager::GetFXOStatus(int n) const {
  const AnalogCircuitStateRecord* r = nullptr;
  return GetFXOState(n, r) ? r->status : ANALOG_STATUS_PORT_NOT_CONFIGURED;
}
EnumAnalogStatus TCircuitsStateManager::GetFXSStatus(int n) const {
  const AnalogCircuitStateRecord* r = nullptr;
  return GetFXSState(n, r) ? r->status : ANALOG_STATUS_PORT_NOT_CONFIGURED;
}
bool TCircuitsStateManager::GetFXSRegistrStatus(int n) const {
  const FxsRegistryStatesRecord* r = nullptr;
  return GetFXSRegistr(n, r) && r->status;
}

// Returns 1 for a reported hardware failure and 0 otherwise, also when the node or circuit is not
// found. It reads the configuration objects, so a new poll alone does not change the answer.
int TCircuitsStateManager::GetHwState(t_pstn_type type, int n) const {
  using namespace KDB_Circuits;
  TCircuitsModule& m = CircuitsModule();
  TKDBObject* pcm = nullptr;
  TKDBObject* fxs = nullptr;
  TKDBObject* fxo = nullptr;
  TKDBObject* bri = nullptr;
  if (FVelmnode_id == -1) {
    pcm = m.PCM();
    fxs = m.fxs();
    fxo = m.fxo();
    bri = m.bri();
  } else if (TSlavesPSTNConfig* slaves = m.slave_pstn()) {
    for (int i = 0; i < slaves->Base_nodes->Count(); ++i) {
      auto* node = static_cast<TSlavePSTN_Base*>(slaves->Base_nodes->Items(i));
      // If no node matches, the four pointers stay null and the switch below falls through its
      // null tests to 0.
      if (node->slave_id != FVelmnode_id) continue;
      pcm = node->Base_pcm;
      fxs = node->Base_fxs;
      fxo = node->Base_fxo;
      bri = node->Base_bri;
      break;
    }
  }
  auto state = [](HardwareStateEnum s) { return s == HardwareStateEnum::hwsFAILURE ? 1 : 0; };
  switch (type) {
    case PSTN_PCM:
      if (auto* c = static_cast<PCMConfRec_Base*>(pcm))
        for (int i = 0; i < c->Base_pcms->Count(); ++i) {
          auto* r = static_cast<PCMCircuitRec_Base*>(c->Base_pcms->Items(i));
          if (r->pcmNo == n) return state(r->hw_state);
        }
      break;
    case PSTN_FXS:
      if (auto* c = static_cast<t_fxs_config_Base*>(fxs))
        for (int i = 0; i < c->circuit->Count(); ++i)
          if (c->circuit->GetItem(i)->fxs_no == n) return state(c->circuit->GetItem(i)->hw_state);
      break;
    case PSTN_FXO:
      if (auto* c = static_cast<t_fxo_config_Base*>(fxo))
        for (int i = 0; i < c->Base_circuit->Count(); ++i) {
          auto* r = static_cast<t_fxo_circuit_Base*>(c->Base_circuit->Items(i));
          if (r->fxo_no == n) return state(r->hw_state);
        }
      break;
    case PSTN_BRI:
      if (auto* c = static_cast<t_bri_st_config_Base*>(bri))
        for (int i = 0; i < c->circuit->Count(); ++i)
          if (c->circuit->GetItem(i)->interface_id == n) return state(c->circuit->GetItem(i)->hw_state);
      break;
    default:
      break;
  }
  return 0;
}

TCircuitGlyphColor TCircuitsStateManager::GetColorByIface(t_pstn_type type, int n) const {
  if (type == PSTN_FXS || type == PSTN_FXO || type == PSTN_PCM || type == PSTN_BRI) {
    // Tested first, so a failure hides the circuit's line state. It blinks between red and black
    // with the timer.
    if (GetHwState(type, n) == 1) return FIsGlow ? cgcBlack : cgcRed;
  }
  switch (type) {
    case PSTN_FXS:
    case PSTN_FXO:
      switch (type == PSTN_FXS ? GetFXSStatus(n) : GetFXOStatus(n)) {
        case ANALOG_STATUS_PORT_OPEN: return cgcRed;
        case ANALOG_STATUS_PORT_OFFHOOK: return cgcOrange;
        case ANALOG_STATUS_PORT_ONHOOK: return cgcLime;
        default: return cgcBlack;
      }
    case PSTN_PCM:
      switch (GetPCMStatus(n)) {
        case LS_OK: return cgcLime;
        case LS_LOS:
        case LS_LOF: return cgcRed;
        case LS_BLUE: return cgcBlue;
        case LS_YELLOW: return cgcYellow;
        // Blinks as well, in orange, so loopback is not taken for a steady state.
        case LS_LOOPBACK: return FIsGlow ? cgcBlack : cgcOrange;
        default: return cgcBlack;
      }
    case PSTN_BRI:
      switch (GetBRILayer1Status(n)) {
        case LAYER1_POLLING_OK: return cgcYellow;
        case LAYER1_ACTIVATED: return cgcLime;
        case LAYER1_DEACTIVATED: return cgcGray;
        case LAYER1_ACTIVATION_FAILED: return cgcRed;
        default: return cgcBlack;
      }
    default:
      return cgcBlack;
  }
}

const QImage& TCircuitsStateManager::GetImageByIface(t_pstn_type type, int n) const {
  return GetCircuitGlyph(cgkDown, GetColorByIface(type, n));
}

// The system type is asked on each call, so the answer follows the connected system.
std::vector<t_pstn_type> TCircuitsStateManager::DblStateBoars() {
  std::vector<t_pstn_type> out{PSTN_PCM, PSTN_BRI};
  if (GetSystemType() == kWrenType) out.push_back(PSTN_FXS);
  return out;
}
