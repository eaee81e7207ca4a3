/*
 * Forwards each call to one control library function with its argument unchanged; the query
 * functions pass on a pointer to a structure the caller provides.
 */
#include "MonitorsControlCalls.h"

#include "uilib/control/ControlExports.h"

void MonitorsGetLEDStatus(TLED_LEDs_Status* status) { SC_GetLEDstatus(status); }
void MonitorsClearLEDStatus() { SC_ClearLEDstatus(); }
void MonitorsRaidGetState(IPC_SC::t_raid_state* state) { SCRAID_GetState(state); }
// The slot is not checked in these RAID functions, and the library's result goes back to the
// caller as it is.
std::int32_t MonitorsRaidAddMember(std::int32_t slot) { return SCRAID_AddMember(slot); }
std::int32_t MonitorsRaidRemoveMember(std::int32_t slot) { return SCRAID_RemoveMember(slot); }
std::int32_t MonitorsRaidFormatDisk(std::int32_t slot) { return SCRAID_FormatDisk(slot); }
std::int32_t MonitorsRaidCheckDisk(std::int32_t slot) { return SCRAID_CheckDisk(slot); }
void MonitorsGetBoards(IPC_SC::t_board_list* list) { SC_GetHwdInfoList(list); }
void MonitorsGetModules(t_module_info_list* list) { PSTN_GetModulesInfoList(list); }
void MonitorsGetContactInfo(IPC_SC::t_csinfo* info) { SCCS_GetInfo(info); }
