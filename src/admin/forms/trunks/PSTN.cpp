#include "PSTN.h"

#include "uilib/control/ControlExports.h"
#include "uilib/system/SystemExports.h"

std::int32_t PSTNInterfaceCountByType(TPSTNKind kind) { return UIPSTN_GetInterfaceCountByType(t_pstn_type(kind)); }

std::int32_t PSTNTotalInterfaceCountByType(TPSTNKind kind) {
  return UIPSTN_GetTotalInterfaceCountByType(t_pstn_type(kind));
}

std::int32_t PSTNModuleType(std::int32_t slot) { return std::int32_t(UIPSTN_ModuleType(slot)); }

TPSTNPanelAddress PSTNLogToPanel(TPSTNKind kind, std::int32_t index) {
  TPSTNPanelAddress a;
  t_pstn_board board = PSTN_NONE;
  PSTN_LogToPanel(t_pstn_type(kind), index, &a.SystemNo, &board, &a.SlotNo, &a.IfInTheSlot);
  a.BoardType = std::int32_t(board);
  return a;
}

void PSTNRefresh() { UIPSTN_Refresh(); }

std::int32_t PSTNLogToNode(TPSTNKind kind, std::int32_t index) { return PSTN_LogToNode(t_pstn_type(kind), index); }
