// The PSTN interface boards a system can carry and the numbering of their interfaces: per board
// model the interface kind, count and chip layout, and for a system's board inventory the list of
// interfaces of each kind with their physical (board, chip, channel) and logical (node, slot,
// interface) addresses. Local only: no connection, no locks.
#pragma once

#include <cstdint>

#include "IPC_PSTN_resource.h"

struct PSTN_phys_addr {
  std::int32_t board = 0;
  std::int32_t chip = 0;
  std::int32_t channel = 0;
  std::int32_t valid = 1;
};

struct PSTN_log_addr {
  std::int32_t node = 0;
  std::int32_t board_type = 0;
  std::int32_t slot = 0;
  std::int32_t board_type2 = 0;
  std::int32_t iface = 0;  // interface number on its board (the panel number)
};

struct PSTN_iface_entry {
  PSTN_phys_addr phys;
  PSTN_log_addr log;
  std::int32_t N = 0;    // its own position in the list
  std::int32_t M = 255;
};

// One board model. Every model but the two-port FXO one of the Lark carries chip count times
// interfaces per chip interfaces.
class PSTN_board {
 public:
  enum class Mapping { Base, TdmCondor, Reversed4, AlternateFxs, ChannelZero };

  constexpr PSTN_board(t_pstn_board type, t_pstn_type kind, std::int32_t ifaces, std::int32_t chips,
                       std::int32_t per_chip, Mapping mapping)
      : type_(type), kind_(kind), ifaces_(ifaces), chips_(chips), per_chip_(per_chip), mapping_(mapping) {}

  // The shared instance of a board type; a type outside the table is logged and served by the
  // board without interfaces.
  static const PSTN_board& ForType(std::int32_t type);

  t_pstn_board type() const { return type_; }
  t_pstn_type kind() const { return kind_; }
  std::int32_t InterfaceCount() const { return ifaces_; }
  std::int32_t InterfacesPerChip() const { return per_chip_; }
  std::int32_t ChipCount() const { return chips_; }
  std::int32_t ChipCountOfKind(t_pstn_type kind) const { return kind == kind_ ? chips_ : 0; }
  t_pstn_type InterfaceKind(std::int32_t) const { return kind_; }
  PSTN_phys_addr Physical(std::int32_t k, std::int32_t board) const;
  PSTN_log_addr Logical(std::int32_t k, std::int32_t slot) const;

 private:
  t_pstn_board type_;
  t_pstn_type kind_;
  std::int32_t ifaces_;
  std::int32_t chips_;
  std::int32_t per_chip_;
  Mapping mapping_;
};

class PSTN_iface_list {
 public:
  static constexpr std::int32_t kMax = 26;
  PSTN_iface_list();
  // False (and logged) when the list is full; the entry is then dropped.
  bool Add(PSTN_iface_entry entry);
  std::int32_t Count() const { return count_; }
  // The entry at `i`, or null outside the first Count() entries.
  const PSTN_iface_entry* At(std::int32_t i) const { return i >= 0 && i < count_ ? &entries_[i] : nullptr; }

 private:
  std::int32_t count_ = 0;
  PSTN_iface_entry entries_[kMax];
};

class PSTN_Resources {
 public:
  static constexpr std::int32_t kModules = 16;

  explicit PSTN_Resources(const t_pstn_system& system);

  const t_pstn_system& System() const { return system_; }
  // Slots per node by the system model; 0 for a model outside the table.
  std::int32_t GetSlotCount() const;
  static std::int32_t SlotCountOf(std::int32_t system_type);
  // The board type of module position `slot` (0-15); PSTN_NONE outside.
  t_pstn_board GetModuleType(std::int32_t slot) const;
  // Position of the first entry of `kind` with that logical slot and interface number, or -1.
  std::int32_t FindBySlot(std::int32_t kind, std::int32_t slot, std::int32_t number) const;
  std::int32_t FindByNode(std::int32_t kind, std::int32_t node, std::int32_t slot, std::int32_t number) const;
  // The previous board's interface count when its interfaces are of `kind`, else 0.
  static std::int32_t BoardOffset(std::int32_t previous_board_type, std::int32_t kind);
  // Interfaces of `kind` on one board of `board_type`; 0 for another kind or a type outside the
  // table (without a log line).
  static std::int32_t InterfacesPerBoard(std::int32_t board_type, std::int32_t kind);
  // 0 for a kind outside the five.
  std::int32_t InterfaceCount(std::int32_t kind) const;
  const PSTN_iface_entry* Entry(std::int32_t kind, std::int32_t index) const;
  // Kind and position of the first entry at `phys`; throws ESL_Exception when none is there.
  void PhysicalToLog(const PSTN_phys_addr& phys, std::int32_t* kind, std::int32_t* index) const;

 private:
  const PSTN_iface_list* List(std::int32_t kind) const;
  t_pstn_system system_;
  PSTN_iface_list lists_[PSTN_TYPE_TOTAL];
};
