// The system controller's front-panel LED and RAID calls, kept apart from the program's own
// system-controller wrappers.
#pragma once

#include <cstdint>

struct TLED_LEDs_Status;
struct t_module_info_list;
namespace IPC_SC {
struct t_raid_state;
struct t_board_list;
struct t_csinfo;
}

// Library errors are raised as the program's exceptions (on the user-interface thread).
void MonitorsGetLEDStatus(TLED_LEDs_Status* status);
void MonitorsClearLEDStatus();
void MonitorsRaidGetState(IPC_SC::t_raid_state* state);
std::int32_t MonitorsRaidAddMember(std::int32_t slot);
std::int32_t MonitorsRaidRemoveMember(std::int32_t slot);
std::int32_t MonitorsRaidFormatDisk(std::int32_t slot);
std::int32_t MonitorsRaidCheckDisk(std::int32_t slot);
void MonitorsGetBoards(IPC_SC::t_board_list* list);
void MonitorsGetModules(t_module_info_list* list);
void MonitorsGetContactInfo(IPC_SC::t_csinfo* info);
