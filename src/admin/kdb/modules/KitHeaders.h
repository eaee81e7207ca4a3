// The administration kit's address and text utilities for code that reads the generated server
// records. The kit names its own record ids and addresses like the generated ones; here its
// aliases are read under other names (they still stand for the kit's types, so the functions
// are the same), leaving the generated names to the generated records.
#pragma once

#include "KDB_CallRouting.h"

#define DB_ID KitDB_ID
#define t_ip_address Kit_t_ip_address
#define t_ethernet_address Kit_t_ethernet_address
#include "common/IPDomainUtils.h"
#include "grid/VelmUtils.h"
#undef DB_ID
#undef t_ip_address
#undef t_ethernet_address
