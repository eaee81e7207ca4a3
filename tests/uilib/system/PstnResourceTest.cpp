// The PSTN layout built from a system's module inventory: numbering per interface kind, physical
// and logical addresses per board model, the 26-entry limit, unknown board types, slot counts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "esl/ESL_Object_Manager.h"
#include "uilib/pstn/PSTN_Resource.h"

namespace {

// Builds the inventory in memory. Positions not in the list stay 0, which is an empty slot, and
// entries after the sixteenth are not copied.
t_pstn_system system_of(t_system_type type, std::vector<int> modules) {
  t_pstn_system s;
  std::memset(static_cast<void*>(&s), 0, sizeof s);
  s.system_type = type;
  s.n_modules = int(modules.size());
  for (std::size_t j = 0; j < modules.size() && j < 16; ++j) s.modules[j] = static_cast<t_pstn_board>(modules[j]);
  return s;
}

// Keeps an ESL_Object_Manager_Scope open for the length of each test. The layout is computed from
// plain data, so no simulator or connection takes part.
class PstnResource : public ::testing::Test {
  ESL_Object_Manager_Scope om_;
};

}  // namespace

TEST_F(PstnResource, InterfacesAreNumberedPerKindInSlotOrderAcrossNodes) {
  // A Heron node has four slots, so positions 0 to 3 belong to node 1 and position 4 becomes slot
  // 0 of node 2. The FXS checks below rely on this.
  PSTN_Resources r(system_of(VELM_HERON, {PSTN_PCM_HERON, PSTN_FXO_HERON, 0, 0, PSTN_FXS_HERON}));
  ASSERT_EQ(r.InterfaceCount(PSTN_PCM), 2);
  ASSERT_EQ(r.InterfaceCount(PSTN_FXO), 8);
  ASSERT_EQ(r.InterfaceCount(PSTN_FXS), 8);
  EXPECT_EQ(r.InterfaceCount(PSTN_BRI), 0);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(r.Entry(PSTN_PCM, i)->log.slot, 0);
    EXPECT_EQ(r.Entry(PSTN_PCM, i)->log.node, 1);
  }
  // Four channels per chip, counted downwards: interface 5 is on chip 5 / 4 = 1, channel 3 - 5 % 4
  // = 2.
  const int fxo_channels[] = {3, 2, 1, 0, 3, 2, 1, 0};
  const int fxo_chips[] = {0, 0, 0, 0, 1, 1, 1, 1};
  for (int i = 0; i < 8; ++i) {
    const PSTN_iface_entry* e = r.Entry(PSTN_FXO, i);
    EXPECT_EQ(+e->log.slot, 1) << i;
    EXPECT_EQ(+e->log.node, 1) << i;
    EXPECT_EQ(+e->log.iface, i);
    EXPECT_EQ(+e->phys.board, 1) << i;  // the slot, on every model but the Finch
    EXPECT_EQ(+e->phys.chip, fxo_chips[i]) << i;
    EXPECT_EQ(+e->phys.channel, fxo_channels[i]) << i;
    EXPECT_EQ(+e->N, i);
    EXPECT_EQ(+e->M, 255);
  }
  // FXS chips carry two channels, also counted downwards: interface 5 is chip 2, channel 0.
  const int fxs_chips[] = {0, 0, 1, 1, 2, 2, 3, 3};
  for (int i = 0; i < 8; ++i) {
    const PSTN_iface_entry* e = r.Entry(PSTN_FXS, i);
    EXPECT_EQ(+e->log.node, 2) << i;
    EXPECT_EQ(+e->log.slot, 0) << i;
    EXPECT_EQ(+e->phys.chip, fxs_chips[i]) << i;
    EXPECT_EQ(+e->phys.channel, 1 - i % 2) << i;
  }
  EXPECT_EQ(r.FindBySlot(PSTN_FXO, 1, 5), 5);
  EXPECT_EQ(r.FindByNode(PSTN_FXS, 2, 0, 3), 3);
  // Slot 0 exists on both nodes. On node 1 it holds the PCM board, so searching there for FXS
  // finds nothing.
  EXPECT_EQ(r.FindByNode(PSTN_FXS, 1, 0, 3), -1);
  EXPECT_EQ(r.FindBySlot(PSTN_FXO, 2, 0), -1);
}

TEST_F(PstnResource, PhysicalAddressesFollowEachBoardModel) {
  struct Case {
    int board;
    int k;
    int chip, channel;
  } cases[] = {
      {PSTN_TDM_CONDOR, 0, 1, 0}, {PSTN_TDM_CONDOR, 2, 0, 0}, {PSTN_TDM_CONDOR, 4, 1, 3},
      {PSTN_TDM_CONDOR, 7, 0, 2}, {PSTN_BRI_ST_HERON, 0, 0, 3}, {PSTN_BRI_ST_HERON, 3, 0, 0},
      {PSTN_2XO_HERON, 5, 5, 0},  {PSTN_FXO_LARK, 1, 0, 0},     {PSTN_QFXO_LARK, 3, 3, 0},
      {PSTN_P8FXO, 6, 6, 0},      {PSTN_FXS_CONDOR, 3, 1, 1},   {PSTN_P8FXS_VELM_FINCH, 5, 2, 1},
  };
  for (const Case& c : cases) {
    // The second argument is the module position. It comes back as the board number, except for
    // PSTN_TDM_CONDOR, which answers 0 wherever it sits.
    PSTN_phys_addr a = PSTN_board::ForType(c.board).Physical(c.k, 2);
    EXPECT_EQ(+a.chip, c.chip) << c.board << "/" << c.k;
    EXPECT_EQ(+a.channel, c.channel) << c.board << "/" << c.k;
    EXPECT_EQ(+a.valid, 1);
    EXPECT_EQ(+a.board, c.board == PSTN_TDM_CONDOR ? 0 : 2) << c.board;
  }
}

TEST_F(PstnResource, FinchBoardsAreAddressedByModulePosition) {
  PSTN_Resources r(system_of(VELM_FINCH, {0, 0, 0, 0, 0, PSTN_P4FXS_VELM_FINCH}));
  ASSERT_EQ(r.InterfaceCount(PSTN_FXS), 4);
  // Position 5 is slot 1 of node 2 (5 = 4 + 1). The logical address uses that pair, but the
  // physical one keeps the plain position 5.
  EXPECT_EQ(r.Entry(PSTN_FXS, 0)->phys.board, 5);
  EXPECT_EQ(r.Entry(PSTN_FXS, 0)->log.slot, 1);
  EXPECT_EQ(r.Entry(PSTN_FXS, 0)->log.node, 2);
}

TEST_F(PstnResource, AListKeepsAtMostTwentySixInterfaces) {
  PSTN_Resources r(system_of(VELM_HERON, {PSTN_FXO_HERON, PSTN_FXO_HERON, PSTN_FXO_HERON, PSTN_FXO_HERON}));
  // Four boards with eight interfaces would make 32; the list stops at 26. The last entry, 25 = 3
  // * 8 + 1, is interface 1 of the board in slot 3, and the rest of that board is left out.
  EXPECT_EQ(r.InterfaceCount(PSTN_FXO), 26);
  EXPECT_EQ(r.Entry(PSTN_FXO, 25)->log.slot, 3);
  EXPECT_EQ(r.Entry(PSTN_FXO, 25)->log.iface, 1);
  EXPECT_EQ(r.Entry(PSTN_FXO, 26), nullptr);
}

TEST_F(PstnResource, UnknownAndEmptyBoardsCarryNoInterfaces) {
  // Mixes a known type without interfaces with values that are no known type, one of them
  // negative. Each must count as empty without disturbing the numbering.
  PSTN_Resources r(system_of(VELM_HERON, {PSTN_BRI_U_HERON, 21, 1000, -4}));
  for (int kind = 0; kind < PSTN_TYPE_TOTAL; ++kind) EXPECT_EQ(r.InterfaceCount(kind), 0) << kind;
  EXPECT_EQ(PSTN_board::ForType(21).InterfaceCount(), 0);
  EXPECT_EQ(r.GetModuleType(1), 21);  // the inventory is kept as reported
}

TEST_F(PstnResource, SlotCountsAndLookupsOutsideTheTables) {
  // A named model can have no slots, as VELM_WRENPLUS shows, and a number outside the table
  // answers 0 as well.
  const std::pair<int, int> slots[] = {{VELM_CONDOR, 3}, {VELM_HERON, 4}, {VELM_WREN, 4},    {VELM_LARK, 2},
                                       {ORRIN, 4},       {VELM_WRENPLUS, 0}, {VELM_LARKPLUS, 3}, {VELM_KITE, 3},
                                       {VELM_OWL, 1},    {VELM_FINCH, 4},  {-1, 0},          {42, 0}};
  for (auto [type, count] : slots) EXPECT_EQ(PSTN_Resources::SlotCountOf(type), count) << type;

  PSTN_Resources r(system_of(VELM_HERON, {PSTN_PCM_HERON}));
  EXPECT_EQ(r.InterfaceCount(-1), 0);
  EXPECT_EQ(r.InterfaceCount(PSTN_TYPE_TOTAL), 0);
  EXPECT_EQ(r.Entry(PSTN_PCM, -1), nullptr);
  // The PCM board brings two interfaces, so index 2 is the first one past the end and gives a null
  // pointer, not an exception.
  EXPECT_EQ(r.Entry(PSTN_PCM, 2), nullptr);
  EXPECT_EQ(r.Entry(7, 0), nullptr);
  EXPECT_EQ(r.FindBySlot(9, 0, 0), -1);
  EXPECT_EQ(r.GetModuleType(16), PSTN_NONE);
  EXPECT_EQ(r.GetModuleType(-1), PSTN_NONE);
  EXPECT_EQ(PSTN_Resources::BoardOffset(PSTN_FXO_HERON, PSTN_FXO), 8);
  EXPECT_EQ(PSTN_Resources::BoardOffset(PSTN_FXO_HERON, PSTN_FXS), 0);
}

TEST_F(PstnResource, PhysicalToLogFindsTheEntryOrNamesTheAddress) {
  PSTN_Resources r(system_of(VELM_HERON, {PSTN_PCM_HERON, PSTN_FXO_HERON}));
  std::int32_t kind = -1, index = -1;
  // Board 1, chip 1, channel 2 is the sixth FXO interface in the downward channel order, hence
  // index 5.
  r.PhysicalToLog(PSTN_phys_addr{1, 1, 2, 1}, &kind, &index);
  EXPECT_EQ(kind, PSTN_FXO);
  EXPECT_EQ(index, 5);
  try {
    // Position 3 is empty, so no entry matches. The exception text gives the address as board,
    // chip and channel.
    r.PhysicalToLog(PSTN_phys_addr{3, 0, 0, 1}, &kind, &index);
    FAIL() << "no exception";
  } catch (const ESL_Exception& e) {
    EXPECT_STREQ(e.what(), "PhysicalToLog: Can't map physical resource [3:0:0]");
  }
}
