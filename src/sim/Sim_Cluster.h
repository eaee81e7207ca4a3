// The simulated system's cluster member and group-of-systems state, kept in the system store:
// the cluster and member configurations the library sends, the answers tests set (test result,
// switchover status, refusals), the group role, members, orders and download progress.
#pragma once

#include "IPC_SC.h"
#include "IPC_VelmGroups_Interfaces.h"

XRPC_Interface* sim_make_cluster_management(XRPC_Server_Context* context);
IPC_VelmGroups::VelmGroups_Module_factories sim_groups_factories();
