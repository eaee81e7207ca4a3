#include "uilib/pstn/PSTN_Resource.h"

#include <cstdio>

#include "esl/ESL_Debug.h"
#include "esl/ESL_String.h"
#include "esl/ESL_Singleton.h"

namespace {

ESL_DEFINE_DEBUG_GROUP(pstn);
ESL_Debug_Group* pstn_group() { return ESL_Singleton<__ESL_pstn_debug_group>::instance(); }

using M = PSTN_board::Mapping;

constexpr PSTN_board kBoards[BP_TOTAL] = {
    {PSTN_NONE, PSTN_VARY, 0, 0, 0, M::Base},
    {PSTN_TDM_CONDOR, PSTN_PCM, 8, 2, 4, M::TdmCondor},
    {PSTN_SC_HERON, PSTN_FXS, 2, 1, 2, M::Base},
    {PSTN_FXS_CONDOR, PSTN_FXS, 4, 2, 2, M::Base},
    {PSTN_PCM_HERON, PSTN_PCM, 2, 2, 1, M::Base},
    {PSTN_FXO_HERON, PSTN_FXO, 8, 2, 4, M::Reversed4},
    {PSTN_NONE, PSTN_VARY, 0, 0, 0, M::Base},  // the U-interface BRI board carries none here
    {PSTN_BRI_ST_HERON, PSTN_BRI, 4, 1, 4, M::Reversed4},
    {PSTN_FXS_HERON, PSTN_FXS, 8, 4, 2, M::AlternateFxs},
    {PSTN_SC_WREN, PSTN_FXS, 0, 0, 0, M::Base},
    {PSTN_2XO_HERON, PSTN_FXO, 8, 8, 1, M::ChannelZero},
    {PSTN_BRI_ST_LARK, PSTN_BRI, 1, 1, 1, M::Base},
    {PSTN_FXO_LARK, PSTN_FXO, 2, 2, 2, M::ChannelZero},
    {PSTN_QFXO_LARK, PSTN_FXO, 4, 4, 1, M::ChannelZero},
    {PSTN_DBRI_ST_LARK, PSTN_BRI, 2, 2, 1, M::Base},
    {PSTN_PCM_LARK, PSTN_PCM, 1, 1, 1, M::Base},
    {PSTN_P8FXO, PSTN_FXO, 8, 8, 1, M::ChannelZero},
    {PSTN_SC_VELM_FINCH, PSTN_FXS, 0, 0, 0, M::Base},
    {PSTN_P4FXS_VELM_FINCH, PSTN_FXS, 4, 2, 2, M::Base},
    {PSTN_P8FXS_VELM_FINCH, PSTN_FXS, 8, 4, 2, M::Base},
    {PSTN_P2PCM_LARK, PSTN_PCM, 2, 2, 1, M::Base},
};

// {chip, channel} of the eight spans of the TDM board.
constexpr std::int32_t kTdmCondor[8][2] = {{1, 0}, {1, 1}, {0, 0}, {0, 1}, {1, 3}, {1, 2}, {0, 3}, {0, 2}};

const char* pstn_board_name(std::int32_t type) {
  const char* n = E2S_t_pstn_board(static_cast<t_pstn_board>(type));
  return n ? n : "?";
}

}  // namespace

const PSTN_board& PSTN_board::ForType(std::int32_t type) {
  if (type < 0 || type >= BP_TOTAL) {
    pstn_group()->print(0, "Unknown PSTN board type %d\n", type);
    return kBoards[PSTN_NONE];
  }
  return kBoards[type];
}

PSTN_phys_addr PSTN_board::Physical(std::int32_t k, std::int32_t board) const {
  PSTN_phys_addr a;
  a.board = board;
  if (per_chip_ > 0) {
    a.chip = k / per_chip_;
    a.channel = k % per_chip_;
  }
  switch (mapping_) {
    case Mapping::Base:
      break;
    case Mapping::TdmCondor:
      a.board = 0;
      if (k >= 0 && k < 8) {
        a.chip = kTdmCondor[k][0];
        a.channel = kTdmCondor[k][1];
      }
      break;
    case Mapping::Reversed4:
      a.channel = 3 - a.channel;
      break;
    case Mapping::AlternateFxs:
      a.channel = 1 - (k % 2);
      break;
    case Mapping::ChannelZero:
      a.channel = 0;
      break;
  }
  return a;
}

PSTN_log_addr PSTN_board::Logical(std::int32_t k, std::int32_t slot) const {
  PSTN_log_addr a;
  a.board_type = type_;
  a.slot = slot;
  a.board_type2 = type_;
  a.iface = k;
  return a;
}

PSTN_iface_list::PSTN_iface_list() {
  for (PSTN_iface_entry& e : entries_) {
    e.phys = PSTN_phys_addr{0, 0, 0, 1};
    e.log = PSTN_log_addr{};
    e.N = 0;
    e.M = 0;
  }
}

bool PSTN_iface_list::Add(PSTN_iface_entry entry) {
  pstn_group()->print(0, "PSTN_iface_list::Add  m_Count=%d \n", count_);
  if (count_ >= kMax) {
    pstn_group()->print(0, "Can Not add PSTN interface; Max amount reached \n");
    return false;
  }
  entry.N = count_;
  entries_[count_++] = entry;
  return true;
}

PSTN_Resources::PSTN_Resources(const t_pstn_system& system) : system_(system) {
  pstn_group()->print(0, "Init PSTN resources obj: board %s, system = %s\n",
                 E2S_t_board_type(system.pstn_board_type) ? E2S_t_board_type(system.pstn_board_type) : "?",
                 E2S_t_system_type(system.system_type) ? E2S_t_system_type(system.system_type) : "?");
  for (std::int32_t j = 0; j < kModules; ++j) {
    const PSTN_board& board = PSTN_board::ForType(system.modules[j]);
    std::int32_t slot = j % 4;
    std::int32_t node = j / 4 + 1;
    pstn_group()->print(2, "PSTN board %s Node %d Slot %d Brd %d Rel %d \n", pstn_board_name(system.modules[j]), node, slot,
                   j, 0);
    for (std::int32_t k = 0; k < board.InterfaceCount(); ++k) {
      PSTN_iface_entry e;
      e.log = board.Logical(k, slot);
      e.log.node = node;
      e.phys = board.Physical(k, system.system_type == VELM_FINCH ? j : slot);
      e.M = 255;
      PSTN_iface_list& list = lists_[board.InterfaceKind(k)];
      std::int32_t position = list.Count();
      if (list.Add(e))
        pstn_group()->print(3, "   iface %d  ph brd %d chip %d ch %d   N %d %d m_num %d\n", k, e.phys.board,
                       e.phys.chip, e.phys.channel, position, 255, k);
    }
  }
}

std::int32_t PSTN_Resources::SlotCountOf(std::int32_t system_type) {
  switch (system_type) {
    case VELM_CONDOR: return 3;
    case VELM_HERON: return 4;
    case VELM_WREN: return 4;
    case VELM_LARK: return 2;
    case ORRIN: return 4;
    case VELM_LARKPLUS: return 3;
    case VELM_KITE: return 3;
    case VELM_OWL: return 1;
    case VELM_FINCH: return 4;
    default: return 0;
  }
}

std::int32_t PSTN_Resources::GetSlotCount() const { return SlotCountOf(system_.system_type); }

t_pstn_board PSTN_Resources::GetModuleType(std::int32_t slot) const {
  if (slot < 0 || slot >= kModules) return PSTN_NONE;
  return system_.modules[slot];
}

const PSTN_iface_list* PSTN_Resources::List(std::int32_t kind) const {
  return kind >= 0 && kind < PSTN_TYPE_TOTAL ? &lists_[kind] : nullptr;
}

std::int32_t PSTN_Resources::FindBySlot(std::int32_t kind, std::int32_t slot, std::int32_t number) const {
  const PSTN_iface_list* l = List(kind);
  if (!l) return -1;
  for (std::int32_t i = 0; i < l->Count(); ++i)
    if (l->At(i)->log.slot == slot && l->At(i)->log.iface == number) return i;
  return -1;
}

std::int32_t PSTN_Resources::FindByNode(std::int32_t kind, std::int32_t node, std::int32_t slot,
                                        std::int32_t number) const {
  const PSTN_iface_list* l = List(kind);
  if (!l) return -1;
  for (std::int32_t i = 0; i < l->Count(); ++i) {
    const PSTN_log_addr& a = l->At(i)->log;
    if (a.node == node && a.slot == slot && a.iface == number) return i;
  }
  return -1;
}

std::int32_t PSTN_Resources::BoardOffset(std::int32_t previous_board_type, std::int32_t kind) {
  const PSTN_board& b = PSTN_board::ForType(previous_board_type);
  return b.kind() == kind ? b.InterfaceCount() : 0;
}

std::int32_t PSTN_Resources::InterfacesPerBoard(std::int32_t board_type, std::int32_t kind) {
  if (board_type < 0 || board_type >= BP_TOTAL) return 0;
  const PSTN_board& b = PSTN_board::ForType(board_type);
  return b.InterfaceKind(0) == kind ? b.InterfaceCount() : 0;
}

std::int32_t PSTN_Resources::InterfaceCount(std::int32_t kind) const {
  const PSTN_iface_list* l = List(kind);
  return l ? l->Count() : 0;
}

const PSTN_iface_entry* PSTN_Resources::Entry(std::int32_t kind, std::int32_t index) const {
  const PSTN_iface_list* l = List(kind);
  return l ? l->At(index) : nullptr;
}

void PSTN_Resources::PhysicalToLog(const PSTN_phys_addr& phys, std::int32_t* kind, std::int32_t* index) const {
  for (std::int32_t t = 0; t < PSTN_TYPE_TOTAL; ++t)
    for (std::int32_t i = 0; i < lists_[t].Count(); ++i) {
      const PSTN_phys_addr& p = lists_[t].At(i)->phys;
      if (p.board == phys.board && p.chip == phys.chip && p.channel == phys.channel) {
        *kind = t;
        *index = i;
        return;
      }
    }
  char text[48];
  std::snprintf(text, sizeof text, "[%d:%d:%d]", phys.board, phys.chip, phys.channel);
  throw ESL_Exception("PhysicalToLog: Can't map physical resource %s", text);
}
