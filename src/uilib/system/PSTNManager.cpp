// PSTN module information from the connection's copy of the TDM application's module layout.
#include "uilib/CallFrame.h"
#include "uilib/ConnectionStubHolder.h"
#include "uilib/Proxy_Managers_System.h"
#include "uilib/system/SystemExports.h"

namespace {

constexpr const char* kFile = "PSTNManager.cpp";

const PSTN_Resources& layout(ConnectionStubHolder& h, int line) {
  return h.GetUIPSTNManager(kFile, line)->GetResources();
}

// Makes sure the layout copy exists (building the manager reads it); false, after the frame's
// one report, when it cannot be had.
bool have_layout(int line) {
  return run_in_call_frame(kFile, line, [&](ConnectionStubHolder& h) { (void)layout(h, line); });
}

template <class F>
std::int32_t counting(int line, F&& answer) {
  if (!have_layout(line)) return 0;
  return run_in_counting_frame(kFile, line, true,
                               [&](ConnectionStubHolder& h) { return answer(layout(h, line)); });
}

template <class F>
std::int32_t standard(int line, F&& answer) {
  std::int32_t result = 0;
  run_in_call_frame(kFile, line, [&](ConnectionStubHolder& h) { result = answer(layout(h, line)); });
  return result;
}

}  // namespace

VELM_EXTERN_C_API void UIPSTN_GetModulesInfo(t_module_info_list* info) {
  if (!info) return;
  run_in_call_frame(kFile, __LINE__, [&](ConnectionStubHolder& h) {
    h.GetUIPSTNManager(kFile, __LINE__)->GetModulesInfoList(info);
  });
}

VELM_EXTERN_C_API std::int32_t UIPSTN_GetInterfaceCountByType(t_pstn_type type) {
  return counting(__LINE__, [&](const PSTN_Resources& r) { return r.InterfaceCount(type); });
}

VELM_EXTERN_C_API std::int32_t UIPSTN_GetTotalInterfaceCountByType(t_pstn_type type) {
  return standard(__LINE__, [&](const PSTN_Resources& r) { return r.InterfaceCount(type); });
}

VELM_EXTERN_C_API std::int32_t UIPSTN_GetSlotCount() {
  return counting(__LINE__, [](const PSTN_Resources& r) { return r.GetSlotCount(); });
}

VELM_EXTERN_C_API std::int32_t UIPSTN_GetTotalSlotCount() {
  return standard(__LINE__, [](const PSTN_Resources& r) { return r.GetSlotCount(); });
}

VELM_EXTERN_C_API t_pstn_board UIPSTN_ModuleType(std::int32_t slot) {
  if (!have_layout(__LINE__)) return PSTN_NONE;
  return static_cast<t_pstn_board>(standard(__LINE__, [&](const PSTN_Resources& r) -> std::int32_t {
    return slot >= 0 && slot < r.GetSlotCount() ? r.GetModuleType(slot) : PSTN_NONE;
  }));
}

VELM_EXTERN_C_API std::int32_t UIPSTN_PanelToLog(t_pstn_type type, std::int32_t slot, std::int32_t panel) {
  return counting(__LINE__, [&](const PSTN_Resources& r) { return r.FindBySlot(type, slot, panel); });
}

VELM_EXTERN_C_API void UIPSTN_LogToPanel(t_pstn_type type, std::int32_t index, t_pstn_board* board,
                                         std::int32_t* slot, std::int32_t* panel) {
  t_pstn_board b = PSTN_NONE;
  std::int32_t s = 0, p = 0;
  if (have_layout(__LINE__)) {
    run_in_call_frame(kFile, __LINE__, [&](ConnectionStubHolder& h) {
      if (const PSTN_iface_entry* e = layout(h, __LINE__).Entry(type, index)) {
        b = static_cast<t_pstn_board>(e->log.board_type);
        s = e->log.slot;
        p = e->log.iface;
      }
    });
  }
  if (board) *board = b;
  if (slot) *slot = s;
  if (panel) *panel = p;
}

VELM_EXTERN_C_API std::int32_t UIPSTN_InterfacesPerBoard(t_pstn_board board, t_pstn_type type) {
  return counting(__LINE__, [&](const PSTN_Resources&) { return PSTN_Resources::InterfacesPerBoard(board, type); });
}

VELM_EXTERN_C_API std::int32_t UIPSTN_TotalInterfacesPerBoard(t_pstn_board board, t_pstn_type type) {
  return standard(__LINE__, [&](const PSTN_Resources&) { return PSTN_Resources::InterfacesPerBoard(board, type); });
}

VELM_EXTERN_C_API void UIPSTN_Refresh() {
  run_in_call_frame(kFile, __LINE__,
                    [](ConnectionStubHolder& h) { h.GetUIPSTNManager(kFile, __LINE__)->Refresh(); });
}
