// The library's generated server records and exports for code that also uses the
// administration kit's record ids. The kit names its own two-word id `DB_ID` (and its address
// records likewise); the generated headers are read here with their names prefixed by
// `VelmGen_`, so both sets live side by side, and Id/Rec convert ids between them. Include this
// before any other header that reads the generated ones.
#pragma once

#define DB_ID VelmGen_DB_ID
#define t_ip_address VelmGen_t_ip_address
#define t_ethernet_address VelmGen_t_ethernet_address
#include "IPC_AdminUI.h"
#include "IPC_DBMgr.h"
#include "IPC_DBMgrVelmIE_Interfaces.h"
#include "IPC_DeviceTypes.h"
#include "IPC_Transaction.h"
#include "IPC_UserRights.h"
#include "IPC_VelmUser_Types.h"
#include "uilib/VelmUILibA.h"
#include "uilib/dbmgr/DMC_Exports.h"
#undef DB_ID
#undef t_ip_address
#undef t_ethernet_address

#include "common/LocalServerRecords.h"

using RecDB_ID = VelmGen_DB_ID;
static_assert(sizeof(RecDB_ID) == sizeof(DB_ID));

inline DB_ID Id(const RecDB_ID& r) { return DB_ID{r.boxID, r.dbID}; }
inline RecDB_ID Rec(const DB_ID& d) { return RecDB_ID{d.boxID, d.dbID}; }
