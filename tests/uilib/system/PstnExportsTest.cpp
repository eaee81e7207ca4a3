// PSTN module information against velmsim: the layout copy taken once per connection, counts and
// panel lookups, the failure values and reports without a connection, and the refresh.
#include <cstring>

#include "SystemTestSupport.h"
#include "sim/Sim_Pstn.h"
#include "uilib/control/ControlExports.h"
#include "xrpc/XRPC_Free.h"

using namespace system_test;

namespace {

::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new Environment);

class PstnExports : public Connected {
 protected:
  PstnExports() : Connected(1) {}
  // Position in the list is module position, and 0 means an empty one. The list must fit into
  // modules. Call this before the first lookup of a test: the library keeps the copy it takes
  // then, and a later change needs UIPSTN_Refresh to be seen.
  void set_layout(t_system_type type, std::vector<int> modules) {
    t_pstn_system s;
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    s.system_type = type;
    s.n_modules = int(modules.size());
    for (std::size_t j = 0; j < modules.size(); ++j) s.modules[j] = static_cast<t_pstn_board>(modules[j]);
    sim_pstn_set_layout(store(), s);
  }
  // Counts the layout request of the UIPSTN_ functions only. The PSTN_ functions use a different
  // request, which the hardware test counts separately.
  std::uint64_t layout_reads() { return sim().model().calls(0x2B010001u); }
};

}  // namespace

TEST_F(PstnExports, AnswersComeFromOneCopyOfTheLayout) {
  set_layout(VELM_HERON, {PSTN_PCM_HERON, PSTN_FXO_HERON, 0, 0, PSTN_FXS_HERON});
  // Four is the slot count of the Heron model, not the number of modules: the list above has five
  // positions.
  EXPECT_EQ(UIPSTN_GetSlotCount(), 4);
  EXPECT_EQ(UIPSTN_GetTotalSlotCount(), 4);
  EXPECT_EQ(UIPSTN_GetInterfaceCountByType(PSTN_FXO), 8);
  EXPECT_EQ(UIPSTN_GetTotalInterfaceCountByType(PSTN_FXS), 8);
  EXPECT_EQ(UIPSTN_GetInterfaceCountByType(PSTN_BRI), 0);
  EXPECT_EQ(UIPSTN_ModuleType(1), PSTN_FXO_HERON);
  EXPECT_EQ(UIPSTN_ModuleType(4), PSTN_NONE);  // slot count 4: position 4 is not a slot here
  EXPECT_EQ(UIPSTN_ModuleType(-1), PSTN_NONE);
  // The FXO board in slot 1 is the only one, so its panel number 6 is also logical number 6. The
  // LogToPanel call below goes the opposite way.
  EXPECT_EQ(UIPSTN_PanelToLog(PSTN_FXO, 1, 6), 6);
  t_pstn_board board = PSTN_NONE;
  std::int32_t slot = -1, panel = -1;
  UIPSTN_LogToPanel(PSTN_FXO, 6, &board, &slot, &panel);
  EXPECT_EQ(board, PSTN_FXO_HERON);
  EXPECT_EQ(slot, 1);
  EXPECT_EQ(panel, 6);
  // The eight FXO interfaces are numbered 0 to 7, so 8 is the first number past the end. The
  // outputs still hold the previous answer, which shows that they are overwritten.
  UIPSTN_LogToPanel(PSTN_FXO, 8, &board, &slot, &panel);  // past the table: zeros
  EXPECT_EQ(board, PSTN_NONE);
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(panel, 0);
  EXPECT_EQ(UIPSTN_InterfacesPerBoard(PSTN_FXO_HERON, PSTN_FXO), 8);
  EXPECT_EQ(UIPSTN_InterfacesPerBoard(PSTN_FXO_HERON, PSTN_FXS), 0);
  EXPECT_EQ(UIPSTN_TotalInterfacesPerBoard(PSTN_BRI_ST_HERON, PSTN_BRI), 4);
  EXPECT_TRUE(take_reports().empty());
  // All the lookups above were served by a single read of the layout.
  EXPECT_EQ(layout_reads(), 1u);
}

TEST_F(PstnExports, AMissingPanelIsOneLogicalReport) {
  // A panel that does not exist answers -1 with a dxLogical report. Without a connection the same
  // function answers 0 with a dxConnection report, so callers can tell the two apart.
  EXPECT_EQ(UIPSTN_PanelToLog(PSTN_FXO, 3, 0), -1);
  auto r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].cls, dxLogical);
  EXPECT_EQ(r[0].text, "Request to PSTN Manager failed");
}

TEST_F(PstnExports, RefreshReadsTheNewLayout) {
  EXPECT_EQ(UIPSTN_GetInterfaceCountByType(PSTN_FXO), 8);  // velmsim's default layout
  set_layout(VELM_LARK, {PSTN_QFXO_LARK, PSTN_QFXO_LARK});
  EXPECT_EQ(UIPSTN_GetInterfaceCountByType(PSTN_FXO), 8);  // still the copy
  UIPSTN_Refresh();
  // Two boards with four interfaces each give 8 again, the same as the default layout, so this
  // line alone does not prove the refresh; the ones below do.
  EXPECT_EQ(UIPSTN_GetInterfaceCountByType(PSTN_FXO), 8);
  EXPECT_EQ(UIPSTN_GetInterfaceCountByType(PSTN_PCM), 0);
  EXPECT_EQ(UIPSTN_GetSlotCount(), 2);
  // Slot 0 holds numbers 0 to 3, so interface 3 of slot 1 is 4 + 3 = 7.
  EXPECT_EQ(UIPSTN_PanelToLog(PSTN_FXO, 1, 3), 7);
  // A system type the slot table does not know has 0 slots. Even position 0, which does hold a
  // board, then answers PSTN_NONE.
  set_layout(static_cast<t_system_type>(5), {PSTN_PCM_HERON});
  UIPSTN_Refresh();
  EXPECT_EQ(UIPSTN_GetSlotCount(), 0);
  EXPECT_EQ(UIPSTN_ModuleType(0), PSTN_NONE);  // no slot on a model outside the table
  EXPECT_TRUE(take_reports().empty());
}

TEST_F(PstnExports, ModuleDescriptionsFollowTheLayout) {
  set_layout(VELM_HERON, {PSTN_BRI_ST_HERON});
  t_module_info_list info;
  t_module_info_list_Construct(&info);
  UIPSTN_GetModulesInfo(&info);
  EXPECT_EQ(+info.info[0].type, PSTN_BRI_ST_HERON);
  EXPECT_STREQ(info.info[0].board, "PSTN_BRI_ST_HERON");
  // Empty positions are listed too: entry 3 keeps its slot number although only position 0 has a
  // module.
  EXPECT_EQ(+info.info[3].slot_id, 3);
  EXPECT_EQ(+info.info[3].type, PSTN_NONE);
  t_module_info_list_Free(&info);
}

TEST_F(PstnExports, WithoutAConnectionEachCallReportsOnceAndAnswersItsFailureValue) {
  disconnect();
  // Lambdas without captures convert to plain function pointers, so functions with different
  // parameters can share one table and one loop.
  struct Case {
    const char* name;
    std::int32_t (*call)();
    std::int32_t expected;
  } cases[] = {
      {"GetSlotCount", [] { return UIPSTN_GetSlotCount(); }, 0},
      {"GetTotalSlotCount", [] { return UIPSTN_GetTotalSlotCount(); }, 0},
      {"GetInterfaceCountByType", [] { return UIPSTN_GetInterfaceCountByType(PSTN_FXS); }, 0},
      {"GetTotalInterfaceCountByType", [] { return UIPSTN_GetTotalInterfaceCountByType(PSTN_FXS); }, 0},
      {"ModuleType", [] { return std::int32_t(UIPSTN_ModuleType(0)); }, 0},
      {"PanelToLog", [] { return UIPSTN_PanelToLog(PSTN_FXS, 0, 0); }, 0},
      {"InterfacesPerBoard", [] { return UIPSTN_InterfacesPerBoard(PSTN_FXS_HERON, PSTN_FXS); }, 0},
      {"TotalInterfacesPerBoard", [] { return UIPSTN_TotalInterfacesPerBoard(PSTN_FXS_HERON, PSTN_FXS); }, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), c.expected) << c.name;
    // Taking the reports inside the loop shows that each call reports by itself; an earlier
    // failure does not silence later ones.
    auto r = take_reports();
    ASSERT_EQ(r.size(), 1u) << c.name;
    EXPECT_EQ(r[0].cls, dxConnection) << c.name;
    EXPECT_TRUE(starts_with(r[0].text, "No connection, reconnecting... [PSTNManager.cpp :")) << r[0].text;
  }
  // The outputs start with values other than the expected ones, so the zeros below must have been
  // written by the call.
  t_pstn_board board = PSTN_FXS_HERON;
  std::int32_t slot = 7, panel = 7;
  UIPSTN_LogToPanel(PSTN_FXS, 0, &board, &slot, &panel);
  EXPECT_EQ(board, PSTN_NONE);
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(panel, 0);
  EXPECT_EQ(take_reports().size(), 1u);
}

TEST_F(PstnExports, AFailedLayoutReadDropsTheConnectionAndAnswersZero) {
  // The fault is set after the connection is up and still hits, because the layout is read at the
  // first lookup and not while connecting.
  sim().model().add_fault(Sim_Fault{0x2B010001u, SF_RESET, 0});
  EXPECT_EQ(UIPSTN_GetSlotCount(), 0);
  auto r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].cls, dxConnection);
  EXPECT_FALSE(is_connected());
}

// The hardware family's lookups on the same layout: node-aware panel search, module places
// bounded by the layout rather than the slot count, and the entry's physical board.
TEST_F(PstnExports, HardwareLookupsUseTheLayoutWithNodes) {
  set_layout(VELM_HERON, {PSTN_PCM_HERON, PSTN_FXO_HERON, 0, 0, PSTN_FXS_HERON});
  // Remembers the UIPSTN_ counter so that the check below can show the hardware lookups leave it
  // unchanged.
  const std::uint64_t member1 = layout_reads();
  EXPECT_EQ(PSTN_GetSlotCount(), 4);
  // The hardware family reads its layout with member 3 of the TDM interface, once.
  EXPECT_EQ(sim().model().calls(0x2B010003u), 1u);
  EXPECT_EQ(layout_reads(), member1);
  EXPECT_EQ(PSTN_GetInterfaceCountByType(PSTN_FXO), 8);
  EXPECT_EQ(PSTN_InterfacesPerBoard(PSTN_FXO_HERON, PSTN_FXO), 8);
  EXPECT_EQ(PSTN_InterfacesPerBoard(PSTN_FXO_HERON, PSTN_FXS), 0);
  EXPECT_EQ(PSTN_GetModuleType(1), PSTN_FXO_HERON);
  EXPECT_EQ(PSTN_GetModuleType(4), PSTN_FXS_HERON);  // beyond the slot count, inside the layout
  // The layout has positions 0 to 15. Position 15 is valid but empty and 16 lies outside; both
  // answer PSTN_NONE.
  EXPECT_EQ(PSTN_GetModuleType(15), PSTN_NONE);
  EXPECT_EQ(PSTN_GetModuleType(16), PSTN_NONE);
  EXPECT_EQ(PSTN_GetModuleType(-1), PSTN_NONE);
  std::int32_t node = -1, slot = -1, panel = -1;
  t_pstn_board board = PSTN_NONE;
  PSTN_LogToPanel(PSTN_FXO, 6, &node, &board, &slot, &panel);
  EXPECT_EQ(board, PSTN_FXO_HERON);
  EXPECT_EQ(slot, 1);
  EXPECT_EQ(panel, 6);
  // The test does not fix the node's number. It takes the one PSTN_LogToPanel gave and checks that
  // the other lookups agree with it, ending in a round trip from 6 back to 6.
  EXPECT_EQ(PSTN_LogToNode(PSTN_FXO, 6), node);
  EXPECT_EQ(PSTN_PanelToLog(PSTN_FXO, node, 1, 6), 6);
  // Starts with a board type that this layout does not contain, so a written answer differs from
  // an untouched variable.
  t_pstn_board physical = PSTN_BRI_ST_HERON;
  PSTN_LogToBordType(PSTN_FXO, 6, &physical);
  EXPECT_EQ(physical, PSTN_FXO_HERON);
  physical = PSTN_BRI_ST_HERON;
  PSTN_LogToBordType(PSTN_FXO, 8, &physical);  // no such entry: untouched
  EXPECT_EQ(physical, PSTN_BRI_ST_HERON);
  EXPECT_TRUE(take_reports().empty());

  // Slot and interface are right and only the node differs, so the node must take part in the
  // search.
  EXPECT_EQ(PSTN_PanelToLog(PSTN_FXO, node + 1, 1, 6), -1);  // the panel is on another node
  auto r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].cls, dxLogical);
  EXPECT_EQ(r[0].text, "Request to PSTN Manager failed");
}

TEST_F(PstnExports, HardwareLookupsWithoutAConnection) {
  disconnect();
  // The hardware family fails with -1 here, where UIPSTN_GetSlotCount answers 0.
  EXPECT_EQ(PSTN_GetSlotCount(), -1);
  EXPECT_EQ(take_reports().size(), 1u);
  // A position outside the layout is answered before any connection is needed; that is why nothing
  // is reported.
  EXPECT_EQ(PSTN_GetModuleType(16), PSTN_NONE);  // no call, no report
  EXPECT_TRUE(take_reports().empty());
  std::int32_t node = 7, slot = 7, panel = 7;
  t_pstn_board board = PSTN_FXS_HERON;
  PSTN_LogToPanel(PSTN_FXS, 0, &node, &board, &slot, &panel);
  EXPECT_EQ(node, 0);
  EXPECT_EQ(board, PSTN_NONE);
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(panel, 0);
  auto r = take_reports();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].cls, dxConnection);
}
